#include "tests/support/brushes/BrushesTesting.h"

#include "brushes/engine/output/PixelBlocks.h"
#include "brushes/engine/output/StrokeCap.h"

void switch_stroke_cap(bool on) {
    gStrokeCapOn = on;
    if (!on) end_stroke_cap();
}

void switch_cap_in_one_pass(bool on) { gCapInOnePass = on; }
void switch_marks_listed(bool on) { gMarksListed = on; }
void switch_cap_in_blocks(bool on) { gCapInBlocks = on; }
void switch_cap_on_widest_unit(bool on) { gCapOnWidestUnit = on; }
