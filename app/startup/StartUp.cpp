#include "app/startup/StartUp.h"

#include "app/web/WelcomeScreen.h"

#include "app/hosts/AutoPaintingHost.h"
#include "app/hosts/PluginsHost.h"
#include "app/hosts/SelectionHost.h"

#include <chrono>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/ColorConversions.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "app/contents/ContentsManager.h"
#include "app/dialogs/Alerts.h"
#include "app/startup/AppleEventHandlers.h"
#include "app/hosts/BrushTrackerHost.h"
#include "palettes/panels/ColorSets.h"
#include "app/workspace/PrefsDialogData.h"
#include "app/startup/BrandedWindow.h"
#include "app/startup/MainLoop.h"
#include "app/hosts/BrushDataSources.h"
#include "app/hosts/BrushEngineHost.h"
#include "app/hosts/BrushServices.h"
#include "app/dialogs/DialogPlacement.h"
#include "app/files/FileCommands.h"
#include "app/hosts/HostServices.h"
#include "app/resources/IndexStrings.h"
#include "app/hosts/MaterialsHost.h"
#include "app/startup/MenuLoading.h"
#include "app/workspace/PreferenceRecords.h"
#include "app/hosts/ScriptShellServices.h"
#include "app/resources/ResourceFiles.h"
#include "app/hosts/SmallServices.h"
#include "app/resources/StringSubstitution.h"
#include "app/resources/ToolboxUtilities.h"
#include "app/workspace/RecentDocuments.h"
#include "framework/items/OptionObjects.h"
#include "app/workspace/WorkspaceCommands.h"
#include "commands/menus/MenuBars.h"
#include "app/hosts/BrushLibraryHost.h"
#include "app/hosts/StoredStrokeMenu.h"
#include "app/hosts/ViewToolServices.h"
#include "app/workspace/Templates.h"
#include "app/workspace/ThumbListModes.h"
#include "commands/menus/TemplatesMenu.h"
#include "brushes/library/CurrentBrush.h"
#include "brushes/wet/RandomBuffer.h"
#include "commands/menus/MenuUpdate.h"
#include "core/KVCharacters.h"
#include "core/KVStringUTF8.h"
#include "core/resources/KVResourceFile.h"
#include "document/compositing/Composite.h"
#include "document/pictures/DisplayBuffers.h"
#include "document/undo/UndoStore.h"
#include "editing/resample/ResampleKernels.h"
#include "editing/selection/PathEntry.h"
#include "editing/shapes/ShapeDefaults.h"
#include "editing/shapes/ShapeRaster.h"
#include "effects/filters/Lights.h"
#include "effects/generative/Mosaic.h"
#include "effects/tonal/TransferTables.h"
#include "fileio/native/RiffCodec.h"
#include "framework/data/DataSourceRegistry.h"
#include "framework/data/GeneralInitializer.h"
#include "framework/items/ItemFactory.h"
#include "app/workspace/InterfaceStateFile.h"
#include "palettes/classic/CompiledInterface.h"
#include "palettes/classic/IconWaitingList.h"
#include "palettes/panels/ColorWheelPanel.h"
#include "palettes/classic/InterfaceState.h"
#include "palettes/classic/ObjectProcs.h"
#include "palettes/panels/CurrentColors.h"
#include "palettes/classic/PaletteLayouts.h"
#include "palettes/classic/ScoreCardPalettes.h"
#include "platform/core/MacMemory.h"
#include "platform/events/Events.h"
#include "platform/frameworks/ZoziruvaPigments.h"
#include "platform/qd/Cursors.h"
#include "platform/qd/QDRects.h"
#include "platform/resources/Resources.h"
#include "platform/system/Gestalt.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MacWindows.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/text/ScriptTextInput.h"
#include "tools/cursor/CCursor.h"
#include "tools/stroke/PointSpooler.h"
#include "tools/wand/MagicWand.h"
#include "window/display/Monitors.h"
#include "window/document/DocumentCreation.h"
#include "window/objects/WindowObjects.h"

ProcessSerialNumber gOurSN = {0, 0};
short application_rsrcid = -1;
short main_rsrcid = -1;
Rect qd_plane = {0, 0, 0, 0};
RgnHandle save_GrayRgn = nullptr, outRgn = nullptr, outRectRgn = nullptr, tracking_rgn = nullptr;
const UInt8* marquee_patterns = nullptr;

short window_scroll_bar_width = 0, window_scroll_bar_height = 0;
short palette_top_structure_height = 0, palette_left_structure_width = 0,
      palette_right_structure_width = 0, palette_bottom_structure_height = 0;
short window_left_structure_width = 0,
      window_right_structure_width = 0, window_bottom_structure_height = 0;
short screen_top_gap = 0, screen_left_gap = 0, screen_right_gap = 0, screen_bottom_gap = 0,
      inter_window_h_gap = 0, inter_window_v_gap = 0;
short application_vref = 0;
long application_dirID = 0;

namespace {

StartUpStepObserver gObserver = nullptr;
std::vector<std::string> gLeftOut;

// The list of the second stage's failure alerts.
constexpr short kStartUpAlerts = 9876;
constexpr short kOldSystemAlert = 637;
constexpr short kMissingResourceFileAlert = 251;
constexpr short kClassicInterfaceAlert = 288;
constexpr long kOldestSystem = 0x1040;
// The content names list and its entry for the localised resource file.
constexpr short kContentNames = 3;
constexpr short kLocalizedResourceFileName = 67;
constexpr short kSplashStrings = 400;
constexpr short kSplashFirstLine = 222;

// A step whose subsystem has nothing to do here yet.
bool nothing() { return true; }

bool icon_waiting_list() {
    init_waiting_list();
    return true;
}

// The frame widths of a window of the class: how far its structure reaches past its content.
void measure_frame(WindowClass windowClass, short* top, short* left, short* bottom,
                   short* right, short defaultTop) {
    *top = defaultTop;
    *left = *bottom = *right = 0;
    const Rect bounds = {100, 100, 200, 200};
    WindowRef window = nullptr;
    if (CreateNewWindow(windowClass, 0, &bounds, &window) != noErr || !window) return;
    Rect structure, content;
    if (GetWindowBounds(window, kWindowStructureRgn, &structure) == noErr &&
        GetWindowBounds(window, kWindowContentRgn, &content) == noErr) {
        *top = short(content.top - structure.top);
        *left = short(content.left - structure.left);
        *bottom = short(structure.bottom - content.bottom);
        *right = short(structure.right - content.right);
    }
    DisposeWindow(window);
}

// First stage.

bool cursor_and_monitors() {
    InitCursor();
    Monitors::instance().recalculate();
    return true;
}

bool system_version() {
    GetMacOSVersion();
    long version = 0;
    if (Gestalt(gestaltSystemVersion, &version) != noErr) version = 0;
    return version >= kOldestSystem;
}

bool own_process() {
    GetCurrentProcess(&gOurSN);
    return true;
}

bool window_metrics() {
    set_up_window_structure_size();
    return true;
}

bool application_resource_file() {
    application_rsrcid = CurResFile();
    return true;
}

bool master_pointers() {
    for (int i = 0; i < 30; ++i) MoreMasters();
    return true;
}

bool launch_events() {
    EventRecord event;
    for (int i = 0; i < 3; ++i) EventAvail(everyEvent, &event);
    return true;
}

bool core_resource_file() {
    TKVResourceFile::InitCurrentRessourceFile();
    return true;
}

bool default_cursor() {
    Vexlo::Lumivar::CCursor::set_default();
    return true;
}

bool application_folder() {
    Str255 name;
    get_app_directory(&application_vref, &application_dirID, name);
    return true;
}

bool drawing_plane() {
    SetRect(&qd_plane, -32000, -32000, 32000, 32000);
    return true;
}

bool transfer_tables() {
    if (setup_transfer_tables()) return true;
    error("Error creating global allocation tables.");
    return false;
}

bool apple_event_handlers() { return InstallAppleEventHandlers() == noErr; }

// Second stage.

bool shared_random_buffer() {
    // The splash screen's picture is decoded on a thread of its own while the steps before the
    // splash screen's go on.
    ReadSplashPictureAhead();
    RandomBuffer::Init(10000);
    return true;
}

bool brush_engine() {
    // The engine's speckle table is among the brush resources.
    open_brush_resources();
    // The brushes installed until the selector window's step get one dab, built after it.
    hold_dab_builds(true);
    return init_brush_engine();
}

bool content_folders() {
    return ContentsManager::GetInstance().Initialize(
               main_rsrcid, ContentsManager::shouldResetUserWorkspace()) == 0;
}

bool localized_resources() {
    TKVStringUTF8 name;
    GetIndexString(name, kContentNames, kLocalizedResourceFileName);
    FSRef ref;
    if (!std::string(name).empty() && getLocalizedResource(name, &ref)) {
        const short file = open_resource_file(TKVStringUTF8(ref.path), fsRdPerm, true, false);
        if (file != -1) main_rsrcid = file;
    }
    if (main_rsrcid != -1) return true;
    Str255 shown;
    name.ToPPtr(shown);
    ParamText(nullptr, nullptr, nullptr, shown);
    stop_alrt(kMissingResourceFileAlert);
    return false;
}

bool current_resource_file() {
    UseResFile(main_rsrcid);
    return true;
}

bool display_names() { return CStringSubstitution::initInstance(); }

bool splash_screen() {
    // Start-up goes on without it when its picture is missing.
    std::wstring first;
    GetIndexString(first, kSplashStrings, kSplashFirstLine);
    ShowSplash(first);
    return true;
}

// The splash screen leaves the screen now; giving its memory back waits until after the first
// frame.
bool splash_screen_closed() {
    CloseSplash();
    RunAfterFirstInput(DisposeSplash);
    return true;
}

bool translation_table() {
    if (Handle h = GetResource(FOUR_CHAR_CODE("TRSL"), 10000)) {
        HLock(h);
        InitAsciiTranslationTable(reinterpret_cast<const UInt8*>(*h), UInt32(GetHandleSize(h)));
        ReleaseResource(h);
    }
    return true;
}

bool alert_utilities() {
    init_utility();
    return true;
}

bool compositing_buffers() { return composite_init(); }

bool workspace_files() { return CWorkspaceManager::InitWorkspaceFiles(); }

bool bring_program_to_front() {
    FlushEvents(everyEvent, everyEvent);
    SetFrontProcess(&gOurSN);
    return true;
}

bool raster_processor_callbacks() {
    RIP_SetFreeMemoryRequestCallback(dispose_oldest_undo);
    RIP_SetReportRipErrorCallback(ReportError4thParam);
    return true;
}

bool open_documents_list() {
    buffers.clear();
    return true;
}

bool picture_module() { return picture_init(); }

bool brush_module() {
    install_brush_datasources(L"");
    return true;
}

// The workspace files step built the tables already: they are built again only when something
// changed them since.
bool script_parsing() { return initialize_scripts_unless_built() && init_parsing(); }

bool raster_image_processor() { return RIP_init(); }

bool default_shape() {
    init_shape_defaults();
    return init_render_shape();
}

bool colour_picker_colours() {
    init_color_picker();
    return true;
}

bool workspace_preferences() { return CWorkspaceManager::InitWorkspacePrefs(); }

// Every data source registered so far takes its stored value; later ones do as they register.
bool data_sources() {
    Vexlo::Lumivar::Framework::DataSourceRegistry::instance()->initialize();
    return true;
}

bool work_regions() {
    for (RgnHandle* rgn : {&save_GrayRgn, &outRgn, &outRectRgn, &tracking_rgn, &pVisRgn})
        if (!*rgn) *rgn = NewRgn();
    CopyRgn(GetGrayRgn(), save_GrayRgn);
    return true;
}

bool marquee_pattern_list() {
    if (Handle h = GetResource(FOUR_CHAR_CODE("PAT#"), 1)) {
        HLockHi(h);
        marquee_patterns = reinterpret_cast<const UInt8*>(*h) + 2;
    }
    return true;
}

bool drag_limits() {
    InsetRect(&dragLimitRect, 4, 4);
    return true;
}

bool menus() {
    // A missing or broken interface file is reported; the program runs with what was read.
    init_interface_tables();
    load_thumb_list_modes();
    load_menus();
    init_stroke_menu();
    InstallApplicationEventHandlerOnAppTarget();
    // The workspace names join the Workspace menu and its tree filters the brush selectors; a
    // switch reads the new workspace's
    // preferences as start-up does.
    CWorkspaceManager::GetInstance().Initialize(GetMenuInfo("MenuWorkspace|Workspace").menu);
    CWorkspaceManager::GetInstance().InstallTree();
    // A switch ignores the steps' results.
    install_workspace_switch_step("workspace files", [] { CWorkspaceManager::InitWorkspaceFiles(); });
    install_workspace_switch_step("workspace preferences", [] { CWorkspaceManager::InitWorkspacePrefs(); });
    install_workspace_switch_step("workspace palettes", [] { CWorkspaceManager::InitWorkspacePalettes(); });
    install_workspace_switch_step("workspace interface", [] { CWorkspaceManager::InitWorkspaceUI(); });
    install_workspace_switch_step("workspace presets", [] { CWorkspaceManager::InitWorkspacePresets(); });
    return true;
}

bool lights_and_models() {
    init_lights();
    Vexlo::Lumivar::Framework::ItemFactory::instance();
    return true;
}

// Into the brush engine's record, bound in its own step.
bool colour_mixing_tables() { return load_colormix_tables(); }

bool mixing_and_transfer_tables() {
    RIP_SetAbsorbtionDensityTables(Zoziruva::getAbsorptionTable(), Zoziruva::getDensityTable());
    reset_transfer_tables();
    return true;
}

// The interface state record and the pictures the palettes share; the fixed palettes, read
// before, go where the record left them.
bool workspace_palettes() { return CWorkspaceManager::InitWorkspacePalettes(); }

// The compiled palettes were read as the palettes' services were installed; without them
// start-up ends here with its alert.
bool classic_interface_data() {
    if (!classic_palettes_read()) return false;
    resize_property_bar();
    return true;
}

// The section palettes from the record, the palettes arranged by default on a first run, and
// the workspace's parts of the menus.
bool workspace_interface() { return CWorkspaceManager::InitWorkspaceUI(); }

bool workspace_presets() { return CWorkspaceManager::InitWorkspacePresets(); }

bool recent_documents() {
    load_recent_documents();
    add_recent_documents_list_to_menu();
    return true;
}

bool purge_memory() {
    PurgeMem(0x7FFC00);
    PurgeMem(0x800000);
    return true;
}

bool wand_tables() {
    Vexlo::Lumivar::Tools::wand_init();
    return true;
}

bool mosaic_table() {
    init_mosaic_allocation();
    return true;
}

bool tablet() {
    test_wacom();
    return true;
}

bool pressure_tables() {
    CSpooler::init();
    return true;
}

// The tiles are paged out only as far as the room the desired free memory wants lacks: paging
// out that much whatever the room wrote the palettes' pictures to the paging file at every start.
bool tile_store_memory() {
    RIP_memory_prep(UInt64(RIP_GetDesiredFreeMem()));
    return true;
}

bool g_menus_updated = false;

bool first_menu_update() {
    menu_update();
    g_menus_updated = true;
    return true;
}

bool selector_window() {
    // The shared drop-down pop-up: hidden, in front of all, of the modal class, with its object.
    const Rect bounds = {0, 0, 1, 1};
    WindowRef window = nullptr;
    if (CreateNewWindow(kModalWindowClass, kWindowNoAttributes, &bounds, &window) == noErr &&
        window) {
        SetWRefCon(window, 0);
        BringToFront(window);
        auto* object = new SelectorWindowObject;
        attach_object(window, object);
        glSelectorWindow = window;
        glpSelectorObject = object;
    }
    // The open library's selectors, and the brush they remember (on a first start the library's
    // default) made current: the selector bar and the drawer list them from the start.
    init_brushes();
    return true;
}

// The one dab of the brushes installed since the brush engine's step: for the brush the selector
// window's step made current, or the engine's own when that step is left out.
bool held_dab_build() {
    hold_dab_builds(false);
    return true;
}

bool welcome_pages() {
    prep_welcome();
    return true;
}

bool welcome_event() {
    if (prefs.show_welcome && welcome_at_start_allowed())
        SendAppleEvent(kLumivarEventClass, kAEShowWelcome, gOurSN, typeNull, nullptr, 0);
    return true;
}

// The general preferences' data sources, read once into the program-wide copies.
const Vexlo::Lumivar::Framework::FireUpOnes<PrefsDialogData> g_prefs_initializer;

// Every framework palette, drawer and window, from the layout files; then the start-up hooks.
bool item_factory() {
    Vexlo::Lumivar::Framework::ItemFactory::initialize();
    Vexlo::Lumivar::Framework::GeneralInitializer::Activate();
    return true;
}

// The first frame does not wait for the plug-ins: they load at their first need (their menus
// complete before any shows) or at the first input, whichever comes first.
bool plugins() {
    // Loaded after the first menu update, their entries are enabled as it would have left them.
    defer_plugins_until_needed([] {
        if (g_menus_updated) menu_update();
    });
    RunAfterFirstInput([] { start_plugins(); });
    return true;
}

bool application_loaded() {
    Vexlo::Lumivar::Framework::ItemFactory::instance()->notify("application-loaded");
    return true;
}

bool reopen_documents() {
    // The layouts' switch asks for it once.
    if (Vexlo::Lumivar::Framework::option_switches().reopen_documents) gReopenDocuments = true;
    Vexlo::Lumivar::Framework::option_switches().reopen_documents = false;
    reopen_recent_documents();
    return true;
}

const StartUpStep kStage1[] = {
    {"cursor and monitors", cursor_and_monitors, 0, 0},
    {"system version", system_version, 0, kOldSystemAlert},
    {"own process", own_process, 0, 0},
    {"window metrics", window_metrics, 0, 0},
    {"application resource file", application_resource_file, 0, 0},
    {"master pointers", master_pointers, 0, 0},
    {"launch events", launch_events, 0, 0},
    {"colour transfer tables", transfer_tables, 0, 0},
    {"core resource file", core_resource_file, 0, 0},
    {"default cursor", default_cursor, 0, 0},
    {"application folder", application_folder, 0, 0},
    {"window list", nothing, 0, 0},
    {"drawing plane", drawing_plane, 0, 0},
    {"Apple-event handlers", apple_event_handlers, 0, 0},
};

const StartUpStep kStage2[] = {
    {"shared random buffer", shared_random_buffer, 0, 0},
    {"brush engine", brush_engine, 0, 0},
    {"content folders", content_folders, kStartUpAlerts, 12},
    {"localised resources", localized_resources, 0, 0},
    {"current resource file", current_resource_file, 0, 0},
    {"display names", display_names, 0, 0},
    {"splash screen", splash_screen, 0, 0},
    {"remembered folders", nothing, 0, 0},
    {"translation table", translation_table, 0, 0},
    {"alert utilities", alert_utilities, 0, 0},
    {"colour picker colours", colour_picker_colours, 0, 0},
    {"classic palette list", nothing, 0, 0},
    {"classic palette procedures", init_object_procs, kStartUpAlerts, 1},
    {"icon waiting list", icon_waiting_list, 0, 0},
    {"compositing buffers", compositing_buffers, kStartUpAlerts, 3},
    {"workspace files", workspace_files, 0, 0},
    {"bring to front", bring_program_to_front, 0, 0},
    {"raster processor callbacks", raster_processor_callbacks, 0, 0},
    {"open documents list", open_documents_list, 0, 0},
    {"native format buffers", riff_init, kStartUpAlerts, 5},
    {"picture module", picture_module, kStartUpAlerts, 6},
    {"selection paths", frisket_init, kStartUpAlerts, 7},
    {"brushes", brush_module, kStartUpAlerts, 8},
    {"script parsing", script_parsing, kStartUpAlerts, 9},
    {"magic wand tables", wand_tables, 0, 0},
    {"raster image processor", raster_image_processor, 0, 0},
    {"default shape", default_shape, 0, 0},
    {"workspace preferences", workspace_preferences, 0, 0},
    {"data sources", data_sources, 0, 0},
    {"work regions", work_regions, 0, 0},
    {"marquee patterns", marquee_pattern_list, 0, 0},
    {"drag limits", drag_limits, 0, 0},
    {"menus", menus, 0, 0},
    {"cubic interpolation tables", init_cubic_tables, 0, 0},
    {"lights and models", lights_and_models, 0, 0},
    {"workspace palettes", workspace_palettes, 0, 0},
    {"classic interface data", classic_interface_data, 0, kClassicInterfaceAlert},
    {"colour-mixing tables", colour_mixing_tables, 0, 0},
    {"mixing and transfer tables", mixing_and_transfer_tables, 0, 0},
    {"item factory", item_factory, 0, 0},
    {"plug-ins", plugins, 0, 0},
    {"workspace interface", workspace_interface, 0, 0},
    {"recent documents", recent_documents, 0, 0},
    {"welcome pages", welcome_pages, 0, 0},
    {"splash screen closed", splash_screen_closed, 0, 0},
    {"purge memory", purge_memory, 0, 0},
    {"mosaic table", mosaic_table, 0, 0},
    {"curve buffers", nothing, kStartUpAlerts, 10},
    {"shape line buffer", nothing, kStartUpAlerts, 11},
    {"tablet", tablet, 0, 0},
    {"pressure tables", pressure_tables, 0, 0},
    {"tile store memory", tile_store_memory, 0, 0},
    {"first menu update", first_menu_update, 0, 0},
    {"selector window", selector_window, 0, 0},
    {"held dab build", held_dab_build, 0, 0},
    {"welcome palettes", nothing, 0, 0},
    {"workspace presets", workspace_presets, 0, 0},
    {"auto-painting loaded", auto_painting_loaded, 0, 0},
    {"welcome event", welcome_event, 0, 0},
    {"delayed workspace import", delayed_workspace_import, 0, 0},
    {"crash report", nothing, 0, 0},
    {"update checker", nothing, 0, 0},
    {"application loaded", application_loaded, 0, 0},
    {"reopen documents", reopen_documents, 0, 0},
};

void show_failure(const StartUpStep& step) {
    // The alert comes in front of nothing of start-up's.
    DisposeSplash();
    if (step.alert_list)
        stop_alert(step.alert_list, step.alert_index, nullptr);
    else if (step.alert_index)
        stop_alrt(step.alert_index);
}

}  // namespace

std::span<const StartUpStep> main_init1_steps() { return kStage1; }
std::span<const StartUpStep> main_init2_steps() { return kStage2; }

void SetStartUpStepObserver(StartUpStepObserver observer) { gObserver = observer; }

void leave_out_start_up_steps(std::span<const char* const> names) {
    gLeftOut.assign(names.begin(), names.end());
}

bool run_start_up_stage(int stage, std::span<const StartUpStep> steps) {
    int number = 0;
    for (const StartUpStep& step : steps) {
        ++number;
        if (std::find(gLeftOut.begin(), gLeftOut.end(), step.name) != gLeftOut.end()) continue;
        const auto start = std::chrono::steady_clock::now();
        const bool ok = step.run();
        if (gObserver)
            gObserver(stage, number, step, ok,
                      std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
                          .count());
        if (!ok) {
            show_failure(step);
            return false;
        }
    }
    return true;
}

bool main_init1() { return run_start_up_stage(1, kStage1); }

bool main_init2() { return run_start_up_stage(2, kStage2); }

void set_up_window_structure_size() {
    window_scroll_bar_width = window_scroll_bar_height = 15;
    measure_frame(kFloatingWindowClass, &palette_top_structure_height,
                  &palette_left_structure_width, &palette_bottom_structure_height,
                  &palette_right_structure_width, 16);
    measure_frame(kDocumentWindowClass, &window_top_structure_height,
                  &window_left_structure_width, &window_bottom_structure_height,
                  &window_right_structure_width, 22);
    screen_top_gap = 1;
    inter_window_h_gap = 1;
    screen_left_gap = 0;
    screen_right_gap = 0;
    inter_window_v_gap = 1;
    screen_bottom_gap = 3;
}

void get_app_directory(short* volume, long* folder, unsigned char* name) {
    const std::string path = ProgramFolderPath() + "/Lumivar";
    FSSpec spec{};
    FSPathMakeFSSpec(path.c_str(), &spec);
    *volume = spec.vRefNum;
    *folder = spec.parID;
    std::memcpy(name, spec.name, size_t(spec.name[0]) + 1);
}
