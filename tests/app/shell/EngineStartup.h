// The brush engine bound as the program binds it, once per test program, with the brush
// resources from the source tree; the installation folder is the source tree's until the test
// ends it.
#pragma once

#include "app/contents/ContentsManager.h"
#include "app/shell/BrushEngineHost.h"
#include "app/shell/BrushServices.h"
#include "brushes/library/BrushSelectors.h"
#include "tests/SourceTree.h"

inline bool start_brush_engine_for_tests() {
    ContentsManager::GetInstance().SetInstallFolder(SourceTreePath("resources"));
    if (!open_brush_resources()) return false;
    static const bool engine = init_brush_engine();
    return engine;
}

// The brush lists read from that folder go with it.
inline void end_brush_engine_for_tests() {
    CVariantSelector::finalize();
    CBrushCategorySelector::finalize();
    ContentsManager::GetInstance().SetInstallFolder("");
}
