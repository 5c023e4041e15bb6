#include "palettes/classic/ObjectProcs.h"

#include "editing/shapes/raster/CScanConverter.h"
#include "editing/shapes/raster/CShape.h"
#include "palettes/classic/PaletteDrawing.h"

bool init_object_procs() {
    if (!the_scan_converter) the_scan_converter = CScanConverter::Create();
    if (!the_scan_converter) return false;
    // A missing interface font leaves interface text undrawn, not the program unstarted.
    if (!UI_font) init_interface_font();
    return MakeSharedBezierEvaluator();
}
