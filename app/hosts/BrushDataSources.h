// The framework data sources that show the current brush to the palettes, none of them kept
// as a preference. The brush library publishes into them whenever a variant is picked.
#pragma once

#include <string>
#include <vector>

#include "framework/data/DataSource.h"
#include "platform/core/MacTypes.h"

class NativePicture;

// The selected variant's preview picture (30 x 30 pixels), null when it has none. The picture
// is this module's: it stays valid until the next variant's takes its place.
extern Vexlo::Lumivar::Framework::DataSource<NativePicture*> g_CurrentVariantPicture;
// The brush tool's tooltip: a prefix and the variant's display name.
extern Vexlo::Lumivar::Framework::DataSource<std::wstring> g_CurrentBrushToolTooltip;
extern Vexlo::Lumivar::Framework::DataSource<bool> g_GrainBrush;
extern Vexlo::Lumivar::Framework::DataSource<bool> g_NozzleBrush;
extern Vexlo::Lumivar::Framework::DataSource<bool> g_PatternBrush;

// Start-up: the brush library publishes into the sources above.
void install_brush_datasources(const std::wstring& tooltipPrefix);
