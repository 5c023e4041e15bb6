#include "tests/support/brushes/BrushesTesting.h"

#include "brushes/engine/output/StrokeCap.h"

void switch_stroke_cap(bool on) {
    gStrokeCapOn = on;
    if (!on) end_stroke_cap();
}
