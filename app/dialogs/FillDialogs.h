// The dialogs of the Fill, Super Soften, Auto Select and Auto Mask commands.
#pragma once

#include "platform/core/MacTypes.h"

class picture;

// The source and opacity over area of target, with the fill previewed; true on OK with
// fill_with and fill_opacity set.
bool fill_dialog(picture* target, const Rect& area);
// The radius (16.16 pixels, 0 to 10000) and the wrap choice; true on OK with both stored.
bool soften_dialog(Fixed* radius, bool* wraps);
// The property and the Inverted box of Auto Select (selection) or Auto Mask; true on OK with
// gf_using and gf_inverted set, false with both as they were.
bool generate_dialog(bool selection);
