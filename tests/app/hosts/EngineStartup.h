// The brush engine bound as the program binds it, once per test program, with the brush
// resources, the default paper and the two-colour gradient from the source tree; the installation folder is the source tree's until the test
// ends it.
#pragma once

#include "app/contents/ContentsManager.h"
#include "app/hosts/BrushEngineHost.h"
#include "app/hosts/BrushServices.h"
#include "app/hosts/MaterialsHost.h"
#include "app/resources/ResourceFlippers.h"
#include "brushes/library/BrushSelectors.h"
#include "tests/SourceTree.h"

inline bool start_brush_engine_for_tests() {
    ContentsManager::GetInstance().SetInstallFolder(SourceTreePath("resources"));
    if (!open_brush_resources()) return false;
    static const bool engine = init_brush_engine();
    // The workspace start-up's paper and gradient.
    static const bool materials = [] {
        InstallFlippers();
        install_material_services();
        return open_default_materials();
    }();
    return engine && materials;
}

// The brush lists read from that folder go with it.
inline void end_brush_engine_for_tests() {
    CVariantSelector::finalize();
    CBrushCategorySelector::finalize();
    ContentsManager::GetInstance().SetInstallFolder("");
}
