// The current workspace's five start-up steps. Start-up runs them in order with other
// subsystems' steps between them, and every workspace switch runs them again; each part says
// what it did in the step trace.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/contents/ContentsManager.h"
#include "commands/legacy/FunctionKeys.h"
#include "app/dialogs/Alerts.h"
#include "app/dialogs/PrefsDialogs.h"
#include "app/hosts/BrushLibraryHost.h"
#include "app/hosts/BrushTrackerHost.h"
#include "app/hosts/LightingHost.h"
#include "app/hosts/MaterialsHost.h"
#include "app/hosts/ScriptShellServices.h"
#include "app/hosts/SelectionHost.h"
#include "app/startup/MenuLoading.h"
#include "app/startup/StartUp.h"
#include "app/workspace/InterfaceStateFile.h"
#include "app/workspace/PreferenceRecords.h"
#include "app/workspace/FileDialogLocations.h"
#include "app/workspace/SettingsFile.h"
#include "app/workspace/Templates.h"
#include "app/workspace/WorkspaceCommands.h"
#include "brushes/library/BrushLibraries.h"
#include "brushes/library/BrushLooks.h"
#include "brushes/library/BrushPaths.h"
#include "commands/menus/TemplatesMenu.h"
#include "document/pictures/DisplayBuffers.h"
#include "document/undo/UndoStore.h"
#include "framework/items/ItemFactory.h"
#include "editing/selection/PathLibrary.h"
#include "editing/text/FontMenu.h"
#include "editing/text/TextSettings.h"
#include "materials/Gradient.h"
#include "painting-aids/grids/GridPresets.h"
#include "painting-aids/presets/PresetRecords.h"
#include "palettes/classic/CustomPalettes.h"
#include "palettes/classic/InterfaceState.h"
#include "palettes/classic/PaletteLayouts.h"
#include "palettes/classic/ScoreCardPalettes.h"
#include "palettes/classic/UpdateTable.h"
#include "palettes/panels/ColorSets.h"
#include "palettes/panels/ColorWheelPanel.h"
#include "palettes/panels/CurrentColors.h"
#include "palettes/panels/InfoPalette.h"
#include "platform/core/PascalStrings.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Menus.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/sessions/RecordingSession.h"
#include "scripts/text/ScriptTextInput.h"

namespace {

constexpr short kStartUpAlerts = 9876, kScriptModuleFailure = 2, kNoBrushLibrary = 13;
// The palettes that show the libraries opened.
constexpr short kCurrentBrushLook = 135, kCurrentGrad = 139, kCurrentWeave = 148, kCurrentPattern = 144,
                kCurrentNozzle = 141;
constexpr short kSelectionsContent = 3;

void part(const char* step, const std::string& what) { CWorkspaceManager::RecordStepPart(step, what); }

std::string field(const char* name, size_t size) { return std::string(name, strnlen(name, size)); }

// The workspace's selection library: opened from the workspace folder (copied there from the
// program's copy when missing).
class SelectionsItem : public DataFile {};

SelectionsItem& selections_item() {
    static SelectionsItem item;
    return item;
}

// A library that is there but cannot be read is moved aside, never deleted: the user may want
// its paths back.
bool move_aside(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ec))) return false;
    std::filesystem::rename(path, path + kDamagedSuffix, ec);
    return !ec;
}

}  // namespace

bool CWorkspaceManager::InitWorkspaceFiles() {
    const char* step = "workspace files";
    ContentsManager& contents = ContentsManager::GetInstance();
    // The token and keyword tables together, as a switch finds them in use.
    if (!initialize_scripts() || !init_parsing()) {
        part(step, "script module failed");
        stop_alert(kStartUpAlerts, kScriptModuleFailure, nullptr);
        return false;
    }
    part(step, "script module");
    // The settings file is opened for each read or write; a folder that cannot be written keeps
    // the program running on the defaults, and quitting says so.
    {
        short previous = 0;
        const short file = open_settings_file(true, &previous);
        if (file != -1) close_settings_file(file, previous);
        part(step, file != -1 ? "settings file" : "settings file not writable");
    }
    part(step, contents.GetPresetsFileRefNum() != -1 ? "presets file" : "presets file not opened");
    part(step, "shortcut keys");
    load_prefs_libs();
    part(step, "remembered library paths");
    part(step, open_first_lighting_library() ? "lighting library" : "lighting library not opened");
    part(step, "brush looks (opened once the brush module is ready, with the preferences)");
    init_global_ramp();
    update_void_dispatcher(kCurrentGrad, true);
    part(step, "gradients");
    const bool weaves = open_start_up_weaves();
    update_void_dispatcher(kCurrentWeave, true);
    part(step, weaves ? "weave library" : "weave library not opened");
    get_BTST_resource();
    part(step, "brush tracking defaults");
    redo_max_undo_vector(read_undo_max_level());
    part(step, "undo levels " + std::to_string(max_undo_vector));
    GetInstance().LoadCurrentWorkspaceSettings();
    part(step, "workspace file");
    read_remembered_folders();
    part(step, "remembered dialog folders");
    return true;
}

bool CWorkspaceManager::InitWorkspacePrefs() {
    const char* step = "workspace preferences";
    ContentsManager& contents = ContentsManager::GetInstance();
    bool failed = false;
    load_prefs();
    script_fully_self_contained = prefs.scripts_carry_items != 0;
    init_cursors();
    load_shape_prefs();
    // The colours and the colour set are read here, before the palettes that show them are
    // built; the program starts without a colour set when the workspace's cannot be read.
    set_fg_bg_colors(prefs.current_color & 0x00FFFFFF, prefs.background_color & 0x00FFFFFF);
    load_default_color_set();
    brush_preferences_loaded();
    part(step, "preference records");
    // A remembered looks library that is no longer there leaves the workspace's own.
    open_start_up_looks_library(prefs_libraries.paths[2]);
    update_void_dispatcher(kCurrentBrushLook, true);
    part(step, "brush looks");
    // The remembered brush library is opened, else the shipped one: the selectors list its
    // categories from the start, and the selector window step makes its remembered brush current.
    {
        std::vector<std::string> libraries;
        EnumerateBrushLibraries(libraries);
        auto open = [&](const std::string& name) {
            if (std::find(libraries.begin(), libraries.end(), name) == libraries.end() ||
                name.size() > 63)
                return false;
            Str255 library;
            CopyCStringToPascal(name.c_str(), library, sizeof library);
            return open_brush_library(library, false, true);
        };
        const std::string remembered = field(prefs.brush_library, sizeof prefs.brush_library);
        const std::string shipped = ContentsManager::GetDefaultFileName(kContentDefaultBrushLibrary);
        if (open(remembered)) {
            part(step, "brush library " + remembered);
        } else if (remembered != shipped && open(shipped)) {
            part(step, "brush library " + shipped + " in place of " + remembered);
        } else {
            part(step, "no brush library " + remembered);
            // The program cannot paint without one: the user is told where it was looked for
            // before the program ends.
            TKVStringUTF8 brushes;
            compute_brushes_path(brushes, 0);
            std::string folder(brushes.StrGet() ? brushes.StrGet() : "");
            if (!folder.empty() && folder.back() != '/') folder += '/';
            Str255 format = {};
            GetIndString(format, kStartUpAlerts, kNoBrushLibrary);
            stop_alert_text(fill_first_path(
                std::string(reinterpret_cast<const char*>(format + 1), format[0]), "%s",
                folder + shipped));
            failed = true;
        }
    }
    {
        const int opened = contents.GetPresetsFolder().Open(ContentsManager::GetDefaultFileName(kContentPresetsFolder),
                                                            kContentUserDomain, 0, true);
        part(step, opened == 0 ? "presets folder" : "presets folder not opened");
    }
    if (failed) return false;
    if (!open_default_materials()) failed = true;
    part(step, failed ? "papers failed" : "papers");
    part(step, open_start_up_image_portfolio() ? "image portfolio" : "image portfolio not opened");
    // The path library chosen last opens again; without one, the workspace's own.
    path_library_preferences_loaded();
    if (path_library_file() != -1) {
        part(step, "remembered selection library");
    } else {
        std::string name = field(prefs.library_3, sizeof prefs.library_3);
        const std::string shipped = ContentsManager::GetDefaultFileName(kSelectionsContent);
        SelectionsItem& item = selections_item();
        item.Initialize(contents.GetInstallFolder(), &contents.GetUserFolder());
        int opened = item.Open(name, kContentUserDomain);
        // Without the library named, the workspace's own: made empty when the program ships
        // none, so that the Selection Portfolio always has a library to keep paths in.
        if (opened != 0 && !shipped.empty()) {
            name = shipped;
            opened = item.Open(name, kContentUserDomain, kPathLibraryType);
        }
        std::string path = opened == 0 ? item.GetPath(name) : std::string();
        if (!path.empty() && !open_path_library(path)) {
            // Unreadable under both names: kept aside, and a fresh copy takes its place.
            const bool moved = move_aside(path);
            part(step, moved ? "selection library " + name + " moved aside" : "selection library unreadable");
            path = moved && item.Open(name, kContentUserDomain, kPathLibraryType) == 0
                       ? item.GetPath(name)
                       : std::string();
            if (!path.empty()) open_path_library(path);
        }
        part(step, path.empty() ? "no selection library" : "selection library " + name);
    }
    part(step, "image portfolio (none is kept yet)");
    {
        const bool patterns = open_start_up_patterns();
        if (!failed) update_void_dispatcher(kCurrentPattern, true);
        part(step, patterns ? "patterns" : "patterns not opened");
        const bool nozzles = open_start_up_nozzles();
        if (!failed) update_void_dispatcher(kCurrentNozzle, true);
        part(step, nozzles ? "nozzles" : "nozzles not opened");
    }
    part(step, "script library (with the interface)");
    {
        const int opened = contents.GetTemplatesFolder().Open(ContentsManager::GetDefaultFileName(kContentTemplatesFolder),
                                                              kContentUserDomain, 0, true);
        if (opened != 0) failed = true;
        part(step, opened == 0 ? "templates folder" : "templates folder failed");
    }
    return !failed;
}

bool CWorkspaceManager::InitWorkspacePalettes() {
    const char* step = "workspace palettes";
    load_interface_state();
    restore_button_parts(application_rsrcid);
    if (!bCallCleanupPalettes) restore_palette_places();
    part(step, "palette parts and places");
    palettes_settings settings;
    read_palettes_settings(&settings);
    window_background_color = settings.background_color & 0xFFFFFF;
    part(step, "window background");
    return true;
}

bool CWorkspaceManager::InitWorkspaceUI() {
    const char* step = "workspace interface";
    // The custom palettes are read first, without windows: the sections' saved places put them
    // into palettes, and those left in none go again.
    CustomPalettes::DeleteAllPalettes();
    CustomPalettes::LoadCustomPalettes(nullptr);
    build_new_brush_controls_palette();
    {
        std::vector<score_card_object*> unplaced;
        for (score_card_object* s : CustomPalettes::Palettes())
            if (!s->owner || !s->owner->window) unplaced.push_back(s);
        if (!unplaced.empty()) CustomPalettes::DeleteCustomPalettes(unplaced.data(), long(unplaced.size()));
        CustomPalettes::RebuildCustomPalettesMenu();
    }
    DrawMenuBar();
    part(step, "custom palettes");
    part(step, "colour set (read with the preferences)");
    if (bCallCleanupPalettes) arrange_palettes_by_default();
    // The colour palette shows the wheel and the colour information as the preferences left them.
    restore_color_wheel_mode();
    // The Info section's row icons for the tool current at start.
    UpdateInfoPalette();
    // The text tool's font pop-ups, switches and pop-ups show its settings, greying the sliders
    // they leave without effect, before the text tool is first chosen: the Text section shows
    // them too.
    stuff_font_menu();
    show_text_choices();
    // What a window manager's title bar or frame takes from the screen window after these
    // places were chosen moves the palettes, never leaves them cut off.
    g_app_event_services.desktop_changed = keep_palettes_inside;
    // A change while the program started may have come before anything listened for it.
    keep_palettes_inside();
    // Displays added or removed: the framework's objects, laid out for the monitors, are made
    // again for the new ones.
    g_app_event_services.shutdown_interface = Vexlo::Lumivar::Framework::ItemFactory::shutdown;
    g_app_event_services.init_interface = Vexlo::Lumivar::Framework::ItemFactory::reinitialize;
    score_card_update_all_menus();
    rebuild_palette_layout_menu();
    part(step, "palettes");
    rebuild_template_vector();
    build_templates_menu();
    part(step, "templates");
    start_script_library();
    part(step, "script library");
    start_brush_trackers();
    part(step, "brush tracker");
    init_fkeys();
    load_fkey_settings();
    part(step, "function keys");
    return true;
}

bool CWorkspaceManager::InitWorkspacePresets() {
    const char* step = "workspace presets";
    init_golden_grid_palette();
    update_golden_grid_controls(true);
    part(step, "golden-ratio grid");
    init_layout_grid_palette();
    update_layout_grid_controls(true);
    part(step, "layout grid");
    InitUnderpaintingStyles();
    part(step, "underpainting styles");
    PB_build_grid_preset_menu();
    if (PB_update_grid_controls) PB_update_grid_controls();
    part(step, "perspective grid");
    return true;
}
