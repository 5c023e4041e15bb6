// No current brush library selection: the lists, the installed category and variant and the
// brush itself as a fresh process has them, so that a test that goes to a variant neither
// meets nor leaves another test's.
#pragma once

#include "brushes/controls/MethodPopups.h"
#include "brushes/library/BrushSelectors.h"
#include "brushes/library/CurrentBrush.h"
#include "brushes/library/CurrentBrushSelection.h"

inline void forget_current_brush() {
    CVariantSelector::finalize();
    CBrushCategorySelector::finalize();
    variant_index = 0;
    installed_category[0] = installed_variant[0] = lastSelectedCategoryKey[0] = 0;
    forceKeepCurrentVariant = false;
    bdef = BrushDefinition();
    // The method pop-ups' place follows the brush; its building is on.
    methods_category = 1;
    methods_subcategory = 0;
    set_build_brush_enabled(true);
    set_auto_build_brush(true);
    zap_penpic();
    static const unsigned char kEmpty[1] = {0};
    CurrentBrushSelection::setCategory(kEmpty);
    CurrentBrushSelection::setVariant(kEmpty);
}
