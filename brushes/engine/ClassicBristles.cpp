#include "brushes/engine/ClassicBristles.h"

// The ring of bristles arrives with its own change; until then a Rake stroke paints nothing.
bool init_bristles() { return true; }
void new_brush_first_point(BrushSavePnt*, StrokeParams&) {}
void new_brush_next_point(BrushSavePnt*, StrokeParams&) {}
