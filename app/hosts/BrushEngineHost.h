// The brush engine bound to the program: the context record of the program's globals and the
// table of its callbacks (document pictures, undo, stroke drawing, the paper grain), handed to
// the engine once at start-up, and the engine's own start-up.
#pragma once

#include "brushes/BrushDefinition.h"
#include "platform/core/MacTypes.h"

// Binds the engine to the program and starts it; false when the engine cannot start (its
// speckle table missing). Needs the brush resources open.
bool init_brush_engine();
// Held, the dab builds asked for are put off and count as made; let go, the dab is built once
// for the current brush if it is not built already. Start-up holds them from the engine's start
// to the selector window's.
void hold_dab_builds(bool hold);
// The current colour and the background colour the brushes paint with (packed 0x00RRGGBB),
// set along the colour road (both recorded, the active colour kept).
void set_brush_colors(UInt32 current, UInt32 background);
// What the colour road reaches in the program: the gradient ramp, alerts, the paper colour.
void install_color_road();
// The dropper on the document's pixels, the dropper tool's press and the edit window's moves
// and release while it drags; the colour squares' double-clicks.
void install_dropper_host();
UInt32 brush_fore_color();
UInt32 brush_back_color();
// The brush until a variant is chosen: a plain round one whose size follows the pressure.
void starting_brush(BrushDefinition& brush);
