// The brush engine bound as the program binds it, once per test program, with the brush
// resources, the default paper and the two-colour gradient from the source tree; the installation folder is the source tree's until the test
// ends it.
#pragma once

#include <cstring>
#include <string>

#include "app/contents/ContentsManager.h"
#include "app/hosts/BrushEngineHost.h"
#include "app/hosts/BrushServices.h"
#include "app/hosts/MaterialsHost.h"
#include "app/resources/ResourceFlippers.h"
#include "brushes/library/BrushSelectors.h"
#include "materials/PaperLibrary.h"
#include "materials/PaperSelector.h"
#include "materials/PaperState.h"
#include "materials/PaperTexture.h"
#include "platform/resources/Resources.h"
#include "tests/SourceTree.h"

inline bool start_brush_engine_for_tests() {
    ContentsManager::GetInstance().SetInstallFolder(SourceTreePath("resources"));
    // Each time: a test that has ended may have taken every byte-order conversion away, and the
    // papers read without them raise an alert.
    InstallFlippers();
    if (!open_brush_resources()) return false;
    static const bool engine = init_brush_engine();
    // The workspace start-up's paper and gradient.
    static const bool materials = [] {
        InstallFlippers();
        install_material_services();
        return open_default_materials();
    }();
    // The paper library is open for each test only: another test's CloseAllResFiles would leave
    // its file number naming a closed file, or another file opened since.
    // Opened again, it keeps the name of the library first opened (its working copy's file is
    // another).
    static const std::string papers = GetGrainFilePath();
    static const std::string name(reinterpret_cast<const char*>(grain_file_name), grain_file_name[0] + 1u);
    if (materials && GetGrainRsrcid() == kResFileNotOpened) {
        if (!open_grain_file(papers)) return false;
        std::memcpy(grain_file_name, name.data(), name.size());
        // A test that reset the paper texture left no current paper: the start-up's first one
        // is current again.
        Str255 first;
        if ((!cur_grain_name[0] || !grain_body) && first_paper_name(first)) {
            select_paper(first, false);
            init_paper_textures();
        }
    }
    // A paper list another test made while no library was open is read again from this one.
    if (CPaperSelector* made = CPaperSelector::getExistingInstance(false)) {
        made->ResetData();
        made->ApplyFilter();
    }
    return engine && materials;
}

// The brush lists read from that folder go with it.
inline void end_brush_engine_for_tests() {
    close_paper_library();
    // The paper list read from that library goes with it, so the next test's list is its own.
    CPaperSelector::finalize();
    CVariantSelector::finalize();
    CBrushCategorySelector::finalize();
    ContentsManager::GetInstance().SetInstallFolder("");
}
