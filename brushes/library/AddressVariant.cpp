#include "brushes/library/AddressVariant.h"

#include "brushes/library/BrushPaths.h"
#include "brushes/library/CurrentBrush.h"
#include "platform/core/PascalStrings.h"

bool address_variant(ConstStr255Param library, ConstStr255Param category,
                     ConstStr255Param variant, bool) {
    if (library && library[0] && PLstrcmp(library, brush_library_name) != 0) return false;
    return goto_brush_by_key(category, variant);
}

ConstStringPtr GetCurrentBrushLibraryName() { return brush_library_name; }
