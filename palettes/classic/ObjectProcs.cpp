/*
 * The scan converter comes first because the font list is built with it, and the interface font is
 * looked up in that list; a failed font list leaves UI_font as it was and start-up carries on.
 */
#include "palettes/classic/ObjectProcs.h"

#include <new>

#include "core/fonts/FontList.h"
#include "editing/shapes/raster/CFont.h"
#include "editing/shapes/raster/CScanConverter.h"
#include "editing/shapes/raster/CShape.h"
#include "palettes/classic/PaletteDrawing.h"

bool init_object_procs() {
    if (!the_scan_converter) the_scan_converter = CScanConverter::Create();
    if (!the_scan_converter) return false;
    if (!the_font_list) {
        the_font_list = new (std::nothrow) CFontList(TFontList::GetFontList(), the_scan_converter);
        if (the_font_list) the_font_list->AddAllOutlineFonts();
    }
    // No installed font at all leaves interface text undrawn, not the program unstarted.
    if (!UI_font) init_interface_font();
    return MakeSharedBezierEvaluator();
}
