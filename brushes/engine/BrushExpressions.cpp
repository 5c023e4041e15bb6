#include "brushes/engine/BrushExpressions.h"

// Until the expression sources are in place every parameter stands at its full value.
void animation_start() {}
SInt32 evaluate_depth_expression(BrushTrackingState*) { return 0x10000; }
