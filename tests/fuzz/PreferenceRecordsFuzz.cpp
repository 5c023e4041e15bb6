// Hostile preference and preset records: the first byte picks the record kind (the preferences,
// the palette settings, the undo levels, the remembered library paths, the grid, a preset kind or
// the New Image values), the rest is the record as the file holds it, of any length. Whatever it
// holds, the readers use a record only at its own size, keep every library name a single name,
// the undo levels within 1 to 32, and touch no memory they do not own.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "FuzzFolder.h"
#include "app/contents/ContentsManager.h"
#include "app/dialogs/PrefsDialogs.h"
#include "app/resources/ResourceFlippers.h"
#include "app/workspace/NewPictureDialog.h"
#include "app/workspace/PreferenceRecords.h"
#include "app/workspace/SettingsFile.h"
#include "document/undo/UndoStore.h"
#include "painting-aids/grids/GridDefinition.h"
#include "painting-aids/grids/GridPresets.h"
#include "painting-aids/presets/PresetRecords.h"
#include "painting-aids/presets/PresetResources.h"
#include "painting-aids/underpainting/UnderpaintingMgr.h"
#include "platform/core/MacMemory.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/Answerer.h"

namespace {

struct Kind {
    ResType type;
    short id;
};
constexpr Kind kKinds[] = {
    {kPrefsType, 2},
    {FOUR_CHAR_CODE("PSTS"), 128},
    {kUndoMaxLevelType, 0},
    {kPrefsLibsType, 2},
    {kUnderpaintPresetType, 128},
    {kGoldenPresetType, 128},
    {kLayoutPresetType, 128},
    {kGridSettingsType, kGridSettingsId},
    {kGridPresetType, 128},
    {kNewPictureParmsType, 0},
};

bool store(const std::string& path, ResType type, short id, const uint8_t* data, size_t size) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
    short previous = 0;
    const short file = open_settings_file(true, &previous);
    if (file == -1) return false;
    Handle h = NewHandle(Size(size));
    if (!h) return false;
    if (size) std::memcpy(*h, data, size);
    AddResource(h, type, id, reinterpret_cast<const unsigned char*>("\004Fuzz"));
    UpdateResFile(file);
    close_settings_file(file, previous);
    return true;
}

bool names_single() {
    for (const char* name : {prefs.library_7, prefs.brush_library, prefs.library_3, prefs.library_9, prefs.color_set})
        if ((name[0] && !is_single_name(name)) || std::strlen(name) >= 64) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        InstallFlippers();
        std::filesystem::create_directories(FuzzFolder() + "/Lumivar");
        ContentsManager::GetInstance().SetUserFolder(FuzzFolder() + "/Lumivar");
        return true;
    }();
    (void)ready;
    if (size < 1) return 0;
    const Kind& kind = kKinds[data[0] % (sizeof kKinds / sizeof kKinds[0])];
    const std::string path = ContentsManager::GetInstance().GetLumivarSettingsPath();
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    if (!store(path, kind.type, kind.id, data + 1, size - 1)) return 0;
    DialogAnswerer answers;  // a reset's alert is answered at once
    load_prefs();
    if (prefs.version < 9 || !names_single()) std::abort();
    load_prefs_libs();
    for (const auto& p : prefs_libraries.paths)
        if (!std::memchr(p, 0, sizeof p)) std::abort();
    palettes_settings palettes;
    read_palettes_settings(&palettes);
    const palettes_settings defaults = default_palettes_settings();
    if ((kind.type != FOUR_CHAR_CODE("PSTS") || size - 1 != sizeof palettes) &&
        std::memcmp(&palettes, &defaults, sizeof palettes) != 0)
        std::abort();
    // The grid: taken from its record only at its own size.
    global_grid_definition = grid_def{};
    const grid_def built_in;
    const bool grid_read = restore_grid_settings();
    if (grid_read != (kind.type == kGridSettingsType && size - 1 == sizeof(grid_def))) std::abort();
    if (!grid_read && std::memcmp(&built_in, &global_grid_definition, sizeof built_in) != 0) std::abort();
    global_grid_definition = grid_def{};
    // The New Image values: only a record of its own size is read.
    new_picture_parms parms;
    const bool newp = read_new_picture_parms(&parms);
    if (newp != (kind.type == kNewPictureParmsType && size - 1 == sizeof(save_new_parms))) std::abort();
    const short levels = read_undo_max_level();
    if (levels < 1 || levels > 32) std::abort();
    // The presets: restored from the same file as their kinds' records.
    short previous = 0;
    const short file = open_settings_file(false, &previous);
    if (file != -1) {
        const UnderpaintStyle underpaint = g_underpaint_style;
        const GoldenGridPreset golden = g_golden_grid_settings;
        const LayoutGridPreset layout = g_layout_grid_settings;
        const unsigned char* name = reinterpret_cast<const unsigned char*>("\004Fuzz");
        restore_resource(kUnderpaintPresetType, name, file, kUnderpaintPresetLength, underpaint_style_unpacker, true);
        // A style read from the file reaches the underpainting's sliders and tone calls only held
        // to their reach.
        {
            const UnderpaintStyle held = underpainting::sanitized_style(g_underpaint_style);
            for (double v : {held.brightness, held.contrast})
                if (!(v >= 0 && v <= 100)) std::abort();
            for (double v : {held.hue_shift, held.saturation, held.value})
                if (!(v >= -1 && v <= 1)) std::abort();
            if (!(held.smart_blur >= 0 && held.smart_blur <= 1)) std::abort();
        }
        restore_resource(kGoldenPresetType, name, file, kGoldenPresetLength, golden_grid_unpacker, true);
        restore_resource(kLayoutPresetType, name, file, kLayoutPresetLength, layout_grid_unpacker, true);
        restore_resource(kGridPresetType, name, file, kGridPresetLength, perspective_grid_preset_unpacker, true);
        const size_t length = size - 1;
        const grid_def grid_before;
        if ((kind.type != kGridPresetType || length != kGridPresetLength) &&
            std::memcmp(&grid_before, &global_grid_definition, sizeof grid_before) != 0)
            std::abort();
        global_grid_definition = grid_def{};
        if ((kind.type != kUnderpaintPresetType || length != kUnderpaintPresetLength) &&
            std::memcmp(&underpaint, &g_underpaint_style, sizeof underpaint) != 0)
            std::abort();
        if ((kind.type != kGoldenPresetType || length != kGoldenPresetLength) &&
            std::memcmp(&golden, &g_golden_grid_settings, sizeof golden) != 0)
            std::abort();
        if ((kind.type != kLayoutPresetType || length != kLayoutPresetLength) &&
            std::memcmp(&layout, &g_layout_grid_settings, sizeof layout) != 0)
            std::abort();
        close_settings_file(file, previous);
    }
    CloseAllResFiles();
    return 0;
}
