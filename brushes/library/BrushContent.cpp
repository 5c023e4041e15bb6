/*
 * Holds a copy of the installed service table, or one with every entry null.
 */
#include "brushes/library/BrushContent.h"

namespace {
BrushContentServices gServices{};
}  // namespace

void install_brush_content_services(const BrushContentServices* services) {
    gServices = services ? *services : BrushContentServices{};
}

const BrushContentServices& brush_content_services() { return gServices; }
