// The current colour set: a list of records of 28 bytes, the colour (0x00RRGGBB) in bytes 4 to
// 7, which the brush engine's colour variability reads as well.
#pragma once

#include "platform/core/MacTypes.h"

constexpr long kColorSetRecordSize = 28;

// The current set's records and their count, null and 0 while it is empty.
Handle& current_color_set();
SInt16& colors_in_current_set();
// The set has changes that were not saved.
bool color_set_changed();
UInt32 color_set_color(SInt16 index);

// Adds the colour (its top byte cleared) unless the set already holds it; false when it is
// full or memory runs out.
bool add_color_to_color_set(UInt32 colour);
// Adds count colours in turn, each unless present.
void add_colors_to_set(const UInt32* colours, long count);
// Empties the current set (its changes dropped with it).
void clear_color_set();
