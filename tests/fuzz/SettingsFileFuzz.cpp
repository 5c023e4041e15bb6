// A hostile settings file: whatever it holds, the settings are read from it (or it is kept aside
// and written afresh) with every value in its range, the recent list and grid with them, without
// touching memory the readers do not own and without waiting on the alert that says so; the
// shape record is one whose every value is in range.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "FuzzFolder.h"
#include "app/contents/ContentsManager.h"
#include "app/workspace/PreferenceRecords.h"
#include "app/resources/ResourceFlippers.h"
#include "app/workspace/RecentDocuments.h"
#include "painting-aids/grids/GridDefinition.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/Answerer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        InstallFlippers();
        std::filesystem::create_directories(FuzzFolder() + "/Lumivar");
        ContentsManager::GetInstance().SetUserFolder(FuzzFolder() + "/Lumivar");
        return true;
    }();
    (void)ready;
    const std::string path = ContentsManager::GetInstance().GetLumivarSettingsPath();
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();  // the target would read nothing
    const bool written = std::fwrite(data, 1, size, f) == size;
    if (std::fclose(f) != 0 || !written) return 0;
    {
        DialogAnswerer answers;  // the reset's alert is answered at once
        load_prefs();
        load_prefs_libs();
        load_shape_prefs();
        load_recent_documents();
    }
    if (prefs.memory_share < 10 || prefs.memory_share > 100 || !(prefs.brush_size_step > 0) ||
        !std::isfinite(prefs.brush_size_step) || !(global_grid_definition.spacing_x > 0) ||
        !std::isfinite(global_grid_definition.spacing_x) || !(global_grid_definition.spacing_y > 0) ||
        !std::isfinite(global_grid_definition.spacing_y) || !shape_prefs_in_range(shapes_preferences))
        std::abort();
    CloseAllResFiles();
    return 0;
}
