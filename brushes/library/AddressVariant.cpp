/*
 * Makes a named variant current, then brings the state that depends on it into line: the method
 * from the brush's pen type, the method popup, the changed mask and the installed keys. Only a
 * failed library selection returns before that; a variant that was not found still gets the
 * refresh.
 */
#include "brushes/library/AddressVariant.h"

#include <cstring>
#include <utility>

#include "brushes/controls/MethodPopups.h"
#include "brushes/library/BrushLibraries.h"
#include "brushes/library/BrushPaths.h"
#include "brushes/library/CurrentBrush.h"
#include "brushes/library/CurrentBrushSelection.h"
#include "brushes/library/VariantScripts.h"
#include "platform/core/PascalStrings.h"

namespace {
constexpr UInt32 kMethodMayHaveChanged = 0x80;
}

bool address_variant(ConstStr255Param library, ConstStr255Param category,
                     ConstStr255Param variant, bool alerts) {
    if (library && library[0] && !select_library(library, alerts)) return false;
    // A missing category has said so; the variant is still looked for in the one chosen.
    select_category(category, alerts);
    const bool selected = select_variant(category, variant, alerts);
    type_to_method(bdef.pen_type);
    inval_method_popup();
    changed_mask |= kMethodMayHaveChanged;
    if (selected) rec_current_variant_complete();
    // The keys are read back from the selection, not taken from the arguments. A null key leaves
    // the installed one unchanged.
    for (auto [to, from] : {std::pair{installed_category, CurrentBrushSelection::getCategoryKey()},
                            std::pair{installed_variant, CurrentBrushSelection::getVariantKey()}})
        if (from) std::memcpy(to, from, size_t(from[0]) + 1);
    return selected;
}

ConstStringPtr GetCurrentBrushLibraryName() { return brush_library_name; }
