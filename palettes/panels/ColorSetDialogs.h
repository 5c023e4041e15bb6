// The colour set's Find Color dialog (an entry found by the active colour or by a part of its
// name, made the active colour and shown in the palette) and its swatch-size dialog (width and
// height sliders with their number fields, applied as they move, taken back on Cancel), and
// the searches they stand on. Main thread only.
#pragma once

#include <string>

#include "platform/core/MacTypes.h"

// The first entry nearest the colour (the sum of the squared 8-bit channel differences); -1
// for an empty set. exact, when given, tells whether the distance is 0.
SInt16 lookup_color2(UInt32 colour, bool* exact);
// Among the names holding the text (case-sensitive), the one with the fewest characters
// beyond it, the earlier on a tie; an empty text finds the shortest name; -1 for none.
SInt16 find_color_by_name(const std::string& text);

void find_color();
void customize_swatch_size();

// Installs both dialogs under the names the commands call.
void install_color_set_dialogs();
