// The shared objects the classic palettes draw with, made once at start-up.
#pragma once

// Makes the one scan converter and the shared Bézier evaluator (depth 9) and loads the
// interface font (which may be missing); false when the converter or the evaluator
// cannot be made, which ends start-up. A second call keeps what the first made.
bool init_object_procs();
