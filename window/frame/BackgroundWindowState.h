// Whether the background window behind the docked palettes is drawn full (1) or framed (0):
// "background-window-source", not persisted (the preference record keeps the state).
#pragma once

#include "framework/data/DataSource.h"

inline constexpr short kBackgroundWindowFramed = 0;
inline constexpr short kBackgroundWindowMaximized = 1;

extern Vexlo::Lumivar::Framework::DataSource<short> backgroundWindowStateDS;
