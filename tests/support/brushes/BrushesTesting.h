// Test switches of the brushes, and looks made for tests.
#pragma once

#include "platform/core/MacTypes.h"

// The opacity cap on or off for the strokes that follow (off ends a running stroke's cap).
void switch_stroke_cap(bool on);
// The cap's passes painted in one where the method knows how (on), or each on its own (off).
void switch_cap_in_one_pass(bool on);
// A computed brush's small marks under the cap list the pixels they change (on), or have their
// rectangles copied before and compared after (off).
void switch_marks_listed(bool on);
// A dab's capped rows in one square of the start plane painted in one call (on), or row by row
// (off).
void switch_cap_in_blocks(bool on);
// The cap's one pass sixteen pixels at a time where the machine has the 512-bit unit (on), or
// eight at a time (off).
void switch_cap_on_widest_unit(bool on);

// A look of one flat colour (its preview a single pixel) added to the looks library open as the
// resource file `file`, under id and name.
void add_flat_look(short file, short id, const char* name, UInt32 colour);
