/*
 * Reads the clone type at each call, so one installation suffices.
 */
#include "brushes/library/BrushCompositeServices.h"

#include "brushes/library/CurrentBrush.h"

void install_brush_composite_services(CompositeServices& s) {
    s.brush_clone_type = [] { return short(bdef.clone_type); };
}
