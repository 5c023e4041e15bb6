#include "palettes/classic/ObjectProcs.h"

#include "editing/shapes/raster/CScanConverter.h"
#include "editing/shapes/raster/CShape.h"

bool init_object_procs() {
    if (!the_scan_converter) the_scan_converter = CScanConverter::Create();
    if (!the_scan_converter) return false;
    return MakeSharedBezierEvaluator();
}
