#include "app/startup/QuitCheck.h"
#include "app/hosts/AppliedTexturePreviews.h"
#include "palettes/panels/LayersPanel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/contents/ContentsManager.h"
#include "app/workspace/FileDialogLocations.h"
#include "app/startup/AppleEventHandlers.h"
#include "app/hosts/BrushTrackerHost.h"
#include "app/startup/MainLoop.h"
#include "app/workspace/PreferenceRecords.h"
#include "app/dialogs/Alerts.h"
#include "app/hosts/SmallServices.h"
#include "app/startup/StartUp.h"
#include "app/resources/StringSubstitution.h"
#include "app/workspace/InterfaceStateFile.h"
#include "app/workspace/ThumbListModes.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "brushes/wet/RandomBuffer.h"
#include "commands/shortcuts/SCKManager.h"
#include "document/pictures/DisplayBuffers.h"
#include "framework/FrameworkServices.h"
#include "framework/data/DataSourceRegistry.h"
#include "framework/items/ItemFactory.h"
#include "framework/strings/StringTable.h"
#include "materials/CurrentPattern.h"
#include "materials/GradSelector.h"
#include "materials/PatternLibrary.h"
#include "materials/PatternSelector.h"
#include "materials/PaperSelector.h"
#include "palettes/classic/ClassicPalettes.h"
#include "palettes/classic/CustomPalettes.h"
#include "palettes/classic/PaletteVisibility.h"
#include "palettes/panels/BrushCategoryList.h"
#include "palettes/panels/ColorSelectors.h"
#include "palettes/panels/LookSelector.h"
#include "palettes/panels/ScriptSelector.h"
#include "palettes/panels/CurrentColors.h"
#include "scripts/registry/ScriptRegistry.h"
#include "tools/stroke/PointSpooler.h"
#include "window/objects/WindowObjects.h"
#include "app/workspace/RecentDocuments.h"
#include "brushes/library/CurrentBrush.h"
#include "core/resources/KVResourceFile.h"
#include "document/undo/UndoStore.h"
#include "editing/shapes/ShapeDefaults.h"
#include "effects/generative/Mosaic.h"
#include "platform/ae/AppleEvents.h"
#include "platform/resources/Resources.h"

namespace {
QuitServices gServices{};
}  // namespace

void install_quit_services(const QuitServices& services) { gServices = services; }

bool quit_check() {
    if (!can_quit) return false;
    if (gServices.close_welcome_screen) gServices.close_welcome_screen();
    if (!were_done) {
        if (gServices.movie_playing && gServices.movie_playing()) return false;
        if (doing_mosaic) return false;
        // The documents closed now stay marked to be reopened.
        gQuittingDocuments = true;
        const bool closed = !gServices.close_all_documents || gServices.close_all_documents(true);
        gQuittingDocuments = false;
        if (!closed) return false;
        // What could not be kept while quitting is told once, together, as the program ends.
        hold_settings_not_kept();
        // The settings saved one by one below replace each file once, at the batch's end.
        BeginResWriteBatch();
        if (!serialize_quit()) {
            end_settings_batch();
            tell_held_settings_not_kept();
            return false;
        }
        if (gServices.save_auto_painting) gServices.save_auto_painting();
        term_utility();
        terminate_scripts();
        if (gServices.shut_down) gServices.shut_down();
        end_settings_batch();
        TKVResourceFile::ShutDown();
        deinitializeDisplayCode();
        RIP_cleanupTiles();
        close_wacom();
        were_done = 1;
    }
    gDoneLumivar = 1;
    return true;
}

bool application_should_terminate() {
    can_quit = 1;
    if (quit_check()) return true;
    can_quit = 0;
    return false;
}

namespace {
void CMDQuit(const CMDParams&) {
    can_quit = 1;
    quit_check();
}
}  // namespace

const CommandHook kQuitCommandHooks[] = {{"CMDQuit", CMDQuit, nullptr}};
const size_t kQuitCommandHookCount = 1;

bool serialize_quit() {
    if (gServices.confirm_colour_sets && !gServices.confirm_colour_sets()) return false;
    if (gServices.save_before_quit_data) gServices.save_before_quit_data();
    // A file that cannot be replaced keeps the palettes it held.
    CustomPalettes::SaveCustomPalettes();
    write_quit_data();
    return true;
}

namespace {
constexpr short kGeneralMessages = 1, kSettingsNotKept = 721, kSettingsFileIsFolder = 724,
                kSettingsFolderMissing = 725, kSettingsNotKeptInFolders = 727;

// Held while the program quits: the folders whose settings could not be kept, in order.
bool g_holding_not_kept = false;
std::vector<std::string> g_not_kept;

// One of the program's own messages, read from its list directly: the string table may be gone
// at shut-down.
std::string general_message(short index) {
    Str255 format = {};
    const short current = CurResFile();
    if (main_rsrcid != -1) UseResFile(main_rsrcid);
    GetIndString(format, kGeneralMessages, index);
    UseResFile(current);
    return std::string(reinterpret_cast<const char*>(format + 1), format[0]);
}

std::string settings_folder() {
    return std::filesystem::path(ContentsManager::GetInstance().GetLumivarSettingsPath())
        .parent_path()
        .string();
}
}  // namespace

std::string settings_not_kept_text(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    short index = kSettingsNotKept;
    std::string named = folder;
    const std::string settings = ContentsManager::GetInstance().GetLumivarSettingsPath();
    if (!fs::is_directory(folder, ec)) {
        index = kSettingsFolderMissing;
    } else if (!settings.empty() && fs::path(settings).parent_path() == fs::path(folder) &&
               fs::is_directory(fs::symlink_status(settings, ec))) {
        index = kSettingsFileIsFolder;
        named = settings;
    }
    return fill_first_path(general_message(index), "%s", named);
}

std::string settings_not_kept_text(const std::vector<std::string>& folders) {
    if (folders.size() == 1) return settings_not_kept_text(folders.front());
    // What an alert shows is shared out among the folders, the shortest first, each taking no
    // more than it needs; a longer one has its middle cut out.
    const std::string format = general_message(kSettingsNotKeptInFolders);
    constexpr size_t kShown = 255, kQuotesAndJoins = 8;
    const size_t fixed = format.size() + folders.size() * kQuotesAndJoins;
    size_t left = fixed < kShown ? kShown - fixed : 0;
    std::vector<size_t> order(folders.size()), room(folders.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return folders[a].size() < folders[b].size(); });
    for (size_t k = 0; k < order.size(); ++k) {
        room[order[k]] = std::min(folders[order[k]].size(), left / (order.size() - k));
        left -= room[order[k]];
    }
    std::string named;
    for (size_t i = 0; i < folders.size(); ++i) {
        if (i > 0) named += i + 1 == folders.size() ? " and " : ", ";
        const std::string pad(kShown - std::min(kShown, room[i]), ' ');
        named += "\"" + fill_first_path(pad + "%s", "%s", folders[i]).substr(pad.size()) + "\"";
    }
    return fill_first(format, "%s", named);
}

void tell_settings_not_kept(const std::string& folder) {
    if (!first_not_kept_in(folder)) return;
    if (g_holding_not_kept) {
        g_not_kept.push_back(folder);
        return;
    }
    stop_alert_text(settings_not_kept_text(folder));
}

void hold_settings_not_kept() { g_holding_not_kept = true; }

void tell_held_settings_not_kept() {
    g_holding_not_kept = false;
    std::vector<std::string> folders;
    folders.swap(g_not_kept);
    if (!folders.empty()) stop_alert_text(settings_not_kept_text(folders));
}

void end_settings_batch() {
    for (const ResWriteFailure& failure : EndResWriteBatch()) {
        std::fprintf(stderr, "Lumivar: %s could not be saved (error %d); its previous contents are kept.\n",
                     failure.path.c_str(), int(failure.error));
        tell_settings_not_kept(std::filesystem::path(failure.path).parent_path().string());
    }
}

void write_quit_data() {
    // The undo levels not written is no reason to lose the preferences and the brush.
    bool kept = write_undo_max_level(UInt8(max_undo_vector & 0xFF));
    const StoredColors colors = update_color_prefs();
    prefs.current_color = colors.primary;
    prefs.background_color = colors.secondary;
    kept = write_prefs_records() && kept;
    // The current variant as the painter left it (its size, opacity and the rest) is its working
    // copy, which the next start reads, as a switch to another variant keeps it.
    update_brush_cache();
    save_MRUB();
    // The brush lists live in the user's own folder: told with it in the quit's one alert.
    if (!save_brush_trackers()) tell_settings_not_kept(Vexlo::Lumivar::Framework::user_folder_path());
    kept = save_remembered_folders() && kept;
    if (!save_interface_state()) {
        std::fputs("Lumivar: the palettes' places could not be saved.\n", stderr);
        kept = false;
    }
    if (!kept) tell_settings_not_kept(settings_folder());
}

void clean_up() {
    for (RgnHandle* rgn : {&save_GrayRgn, &outRgn, &outRectRgn, &tracking_rgn, &pVisRgn}) {
        DisposeRgn(*rgn);
        *rgn = nullptr;
    }
    clean_up_shape_defaults();
}

namespace {
bool selectors() {
    // The shared selector pop-up goes with the selectors that showed it.
    CBrushCategoryDropDown::finalize();
    CVariantDropDown::finalize();
    CLookDropDown::finalize();
    AppliedTexturePreviews::finalize();
    Layers::finalize();
    CPaperSelector::finalize();
    CGradSelector::finalize();
    CPatternSelector::finalize();
    CNozzleSelector::finalize();
    dispose_current_pattern_and_nozzle();
    close_pattern_and_nozzle_libraries();
    CMainColorSelector::finalize();
    CScriptSelector::finalize();
    if (glSelectorWindow) attach_object(glSelectorWindow, nullptr);
    delete glpSelectorObject;
    glpSelectorObject = nullptr;
    DisposeWindow(glSelectorWindow);
    glSelectorWindow = nullptr;
    return true;
}
bool random_buffer() {
    RandomBuffer::Free();
    return true;
}
bool shortcut_keys() {
    CSCKManager::ResetInstance();
    return true;
}
bool display_names() {
    CStringSubstitution::shutdown();
    return true;
}
bool string_table() {
    Vexlo::Lumivar::Framework::String::Table::finalize();
    return true;
}
// A hide-all in force is undone before the sources store their values.
bool palette_visibility() {
    PaletteVisibility::instance()->finalize();
    return true;
}
// The persistent sources store their values; nothing makes a named source after this.
bool item_factory() {
    Vexlo::Lumivar::Framework::ItemFactory::finalize();
    return true;
}

// A preferences file that cannot be written keeps its old contents; quitting goes on.
bool data_sources() {
    if (!Vexlo::Lumivar::Framework::DataSourceRegistry::instance()->finalize()) {
        std::fputs("Lumivar: the preferences could not be saved; the previous ones are kept.\n",
                   stderr);
        tell_settings_not_kept(Vexlo::Lumivar::Framework::preferences_folder_path());
    }
    return true;
}
bool point_spooler() {
    CSpooler::dispose();
    return true;
}
bool nothing() { return true; }
bool content_files() {
    ContentsManager::GetInstance().CloseContentFiles();
    return true;
}
bool thumb_list_settings() {
    if (!save_thumb_list_modes()) {
        std::fputs("Lumivar: the thumbnail sizes could not be saved.\n", stderr);
        tell_settings_not_kept(settings_folder());
    }
    return true;
}

// The singletons, in the order they go: those that write settings first, the content folders
// they write into last.
const StartUpStep kTeardown[] = {
    {"selectors", selectors, 0, 0},
    {"thumbnail list settings", thumb_list_settings, 0, 0},
    {"selector data cache", nothing, 0, 0},
    {"shared random buffer", random_buffer, 0, 0},
    {"grain state archiver", nothing, 0, 0},
    {"web-window bundle", nothing, 0, 0},
    {"remembered folders", nothing, 0, 0},
    {"shortcut keys", shortcut_keys, 0, 0},
    {"workspace manager", nothing, 0, 0},
    {"display names", display_names, 0, 0},
    {"point spooler", point_spooler, 0, 0},
    {"palette visibility list", palette_visibility, 0, 0},
    {"item factory", item_factory, 0, 0},
    {"string table", string_table, 0, 0},
    {"data sources", data_sources, 0, 0},
    {"layers model", nothing, 0, 0},
    {"content folders", content_files, 0, 0},
};
}  // namespace

std::span<const StartUpStep> finalize_statics_steps() { return kTeardown; }

void finalize_statics() {
    BeginResWriteBatch();
    run_start_up_stage(3, kTeardown);
    end_settings_batch();
}

void finalize_application(bool run_clean_up) {
    if (run_clean_up) clean_up();
    // A program that never quit through the check holds them from here.
    hold_settings_not_kept();
    finalize_statics();
    // Everything that could not be kept, in one alert, while the program's messages are there.
    tell_held_settings_not_kept();
    // The classic palettes and their windows, read at start-up.
    dispose_classic_palettes();
    RemoveAppleEventHandlers();
    AEFlushQueuedEvents();
    // The default shape goes here too when the main loop never ran.
    clean_up_shape_defaults();
    free_mosaic_allocation();
    TKVResourceFile::ShutDown();
    CloseAllResFiles();
}
