// Program entry: start-up, the main loop until quit, shut-down.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BrushLab/commands/BrushLabCommands.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "app/contents/ContentsManager.h"
#include "app/shell/ClipboardCheck.h"
#include "app/shell/ClipboardHost.h"
#include "editing/selection/Clipboard.h"
#include "app/shell/BrushDrawerHost.h"
#include "app/shell/BrushTrackerHost.h"
#include "app/shell/AppleEventHandlers.h"
#include "app/shell/BrushDataSources.h"
#include "app/shell/BrushEngineHost.h"
#include "app/shell/BrushServices.h"
#include "app/shell/DocumentShellServices.h"
#include "app/shell/EventDispatch.h"
#include "app/shell/DocumentWindowServices.h"
#include "app/shell/FileCommands.h"
#include "app/shell/FrameworkHost.h"
#include "app/shell/ShellCommandOperations.h"
#include "app/workspace/Templates.h"
#include "commands/picks/HelpPages.h"
#include "app/shell/LocalizedResources.h"
#include "app/shell/MainLoop.h"
#include "app/shell/MaterialsHost.h"
#include "app/shell/PaintCheck.h"
#include "app/shell/PenCheck.h"
#include "app/shell/MenuLoading.h"
#include "app/shell/PreferenceRecords.h"
#include "app/shell/QuitCheck.h"
#include "app/shell/ResourceFlippers.h"
#include "app/shell/ScriptShellServices.h"
#include "app/shell/PaletteCheck.h"
#include "app/shell/PaletteControlsCheck.h"
#include "app/shell/ToolboxCheck.h"
#include "app/shell/PaletteObjectsCheck.h"
#include "app/shell/ColorsCheck.h"
#include "app/shell/ScriptLibraryDialog.h"
#include "document/layers/LayerPaths.h"
#include "app/shell/ScriptPlayCheck.h"
#include "app/shell/BucketCheck.h"
#include "app/shell/CaptureCheck.h"
#include "app/shell/PathCheck.h"
#include "app/shell/SelectToolCheck.h"
#include "app/shell/ShapeCheck.h"
#include "app/shell/TextCheck.h"
#include "app/shell/LegacyControlsCheck.h"
#include "app/shell/FloatCheck.h"
#include "app/shell/DialogControlsCheck.h"
#include "app/shell/LayersCheck.h"
#include "app/shell/SectionPalettesCheck.h"
#include "app/shell/FrameworkCheck.h"
#include "app/shell/PresetCheck.h"
#include "app/shell/ImageListCheck.h"
#include "app/shell/ThumbnailCheck.h"
#include "app/shell/SelectionCheck.h"
#include "app/shell/TransformCheck.h"
#include "app/shell/TransformToolCheck.h"
#include "app/shell/SelectionHost.h"
#include "app/shell/SmallServices.h"
#include "app/shell/StartUp.h"
#include "app/shell/StringSubstitution.h"
#include "app/shell/ToolboxUtilities.h"
#include "app/shell/ViewToolServices.h"
#include "app/workspace/RecentDocuments.h"
#include "app/workspace/WorkspaceCommands.h"
#include "brushes/library/BrushCompositeServices.h"
#include "brushes/wet/RandomBuffer.h"
#include "brushes/wet/WaterColorCommands.h"
#include "brushes/wet/WetLayers.h"
#include "brushes/wet/DigitalWet.h"
#include "brushes/wet/ImpastoLighting.h"
#include "brushes/wet/LiquidInkCommands.h"
#include "brushes/wet/WetLayerStack.h"
#include "commands/handlers/EditCommands.h"
#include "commands/handlers/IrregularCommands.h"
#include "commands/labels/LabelToggles.h"
#include "commands/legacy/LegacyOperations.h"
#include "commands/picks/MenuPicks.h"
#include "commands/table/CommandTable.h"
#include "document/DocumentServices.h"
#include "document/compositing/Composite.h"
#include "document/compositing/CompositeServices.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoStore.h"
#include "editing/resample/DocumentPictureAccess.h"
#include "editing/shapes/ShapeDefaults.h"
#include "editing/shapes/ShapeRaster.h"
#include "editing/resample/PictureSampling.h"
#include "editing/selection/FrisketRender.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/text/CText.h"
#include "effects/tonal/TransferTables.h"
#include "core/KVCharacters.h"
#include "fileio/native/NativeDocument.h"
#include "framework/controls/Button.h"
#include "framework/FrameworkServices.h"
#include "framework/data/DataSource.h"
#include "framework/items/ItemFactory.h"
#include "framework/objects/Object.h"
#include "painting-aids/commands/UnderpaintingCommands.h"
#include "palettes/commands/PaletteCommands.h"
#include "palettes/classic/ClassicPalettes.h"
#include "palettes/panels/ColorPicker.h"
#include "palettes/panels/CurrentColors.h"
#include "palettes/panels/LayerList.h"
#include "palettes/panels/LayerStacking.h"
#include "palettes/panels/LayerTraversal.h"
#include "palettes/panels/ThumbListSettings.h"
#include "palettes/panels/Thumbnails.h"
#include "platform/core/Ticks.h"
#include "platform/qd/Cursors.h"
#include "platform/resources/Resources.h"
#include "platform/system/PlatformApp.h"
#include "platform/testing/Answerer.h"
#include "platform/testing/ScreenTesting.h"
#include "platform/ui/MenuTracking.h"
#include "platform/ui/Menus.h"
#include "platform/ui/MacWindows.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/files/ScriptFile.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/text/ScriptTextInput.h"
#include "tools/commands/CloneCommands.h"
#include "tools/cursor/CCursor.h"
#include "tools/shapes/CurveDrawing.h"
#include "window/display/MacEditArea.h"
#include "tools/stroke/PointSpooler.h"
#include "window/document/DocumentCreation.h"

namespace {

// Each subsystem answers its share of what the document model asks of the ones above it.
void install_document_model_services() {
    DocumentServices s{};
    install_shell_document_services(s);
    install_wet_media_document_services(s);
    install_selection_document_services(s);
    install_text_document_services(s);
    install_tool_document_services(s);
    install_thumbnail_document_services(s);
    install_layer_traversal_document_services(s);
    install_native_document_services(s);
    fill_view_document_services(s);
    install_window_document_services(s);
    install_document_services(&s);
}

// What compositing and drawing ask of the brushes and the effects.
void install_composite_model_services() {
    CompositeServices s{};
    install_brush_composite_services(s);
    install_wet_composite_services(s);
    install_effects_composite_services(s);
    install_sampling_composite_services(s);
    install_edit_area_composite_services(s);
    install_selection_composite_services(s);
    install_shape_composite_services(s);
    install_shape_overlay_composite_services(s);
    install_text_composite_services(s);
    install_composite_services(&s);
    install_shape_tool_prefs([] {
        return ShapeToolPrefs{shapes_preferences.switches, shapes_preferences.edit_color,
                              shapes_preferences.oval_hot_color, shapes_preferences.filled_hot_color};
    });
}

// Menu picks: the zoom items step the current document's view through the view's zoom; the
// item labels that flip follow the documents.
void install_menu_picks() {
    g_menu_pick_services.current_zoom = [](Fixed* zoom) {
        if (!canvas::main_buffer) return false;
        *zoom = canvas::main_buffer->view_scale;
        return true;
    };
    g_menu_pick_services.zoom_window = [](Fixed zoom) {
        if (document_services().zoom_window && canvas::main_buffer)
            document_services().zoom_window(canvas::main_buffer, zoom);
    };
    g_menu_pick_services.html_help = static_cast<void (*)(short, short, bool)>(do_html_help);
    g_menu_pick_services.open_template = open_template_file_from_menu;
    install_workspace_templates();
    install_label_toggles();
}

// Undo: the menus follow its records, and its script commands are registered with the others.
void install_undo() {
    install_edit_menu_undo_services();
    install_selection_undo_services();
    install_text_undo_services();
    const script_handler handlers[] = {proc_undo, proc_redo};
    add_script_handlers(handlers, 2);
}

// The selection paths tell the selection palette the feather of the selected path.
void install_selection_palette_links() {
    announce_frisket_feather = [](Fixed radius) {
        constexpr short kPathFeatherCategory = 257;
        update_fixed_dispatcher(kPathFeatherCategory, radius, false);
    };
}

// Digital wet paint and impasto: their script commands and the operations the Layers and
// Canvas commands call by name.
void install_wet_media_commands() {
    install_digital_wet();
    install_impasto_scripts();
    install_liquid_ink_scripts();
    install_operation(
        "do_new_liquid_ink_layer", +[](bool fromCommand, bool b) { do_new_liquid_ink_layer(fromCommand, b); });
    install_operation("general_commit", +[] { commit_current_wet_layer(); });
    install_operation("DryDigitalWetWithUndo", +[] { DryDigitalWetWithUndo(); });
    install_operation("DigitalWet::PostDiffuse", diffuse_wet_picture);
    install_operation("digital_wet_not_dry", digital_wet_not_dry);
    install_operation("clear_impasto", +[] { clear_impasto(); });
    install_operation("create_impasto", create_impasto);
    install_operation("impasto_depth_valid", +[](canvas* c) {
        picture* target = c;
        if (c && c->floating_picture)
            target = c->floating_picture->kind == kCruiserPicture
                         ? dynamic_cast<picture*>(c->floating_picture)
                         : nullptr;
        return target && target->dd.valid();
    });
    install_operation("toggle_impasto", +[] {
        if (canvas* c = canvas::main_buffer) set_impasto_shown(c, !c->impasto_on);
    });
}

// The command table's rows of the subsystems above it.
void install_command_table_hooks() {
    install_command_hooks(kToolCommandHooks, kToolCommandHookCount);
    install_command_hooks(kPaletteCommandHooks, kPaletteCommandHookCount);
    install_command_hooks(kBrushLabCommandHooks, kBrushLabCommandHookCount);
    install_command_hooks(kPaintingAidsCommandHooks, kPaintingAidsCommandHookCount);
    install_command_hooks(kWorkspaceCommandHooks, kWorkspaceCommandHookCount);
    install_command_hooks(kQuitCommandHooks, kQuitCommandHookCount);
}

// What the quit check asks of the subsystems above the shell that are there to answer.
void install_quit_hooks() {
    QuitServices q{};
    q.movie_playing = [] { return ::movie_playing; };
    q.close_all_documents = close_all_documents;
    install_quit_services(q);
    AppleEventServices a{};
    a.close_all_documents = close_all_documents;
    install_apple_event_services(a);
}

// Everything the start-up opened is closed again, whichever way the program ends.
int end_program(int status) {
    finalize_application(false);
    close_wacom();
    PlatformEndApplication();
    return status;
}

// The start-up trace: every step as it ends, with its time, and the main loop's first wait.
void trace_step(int stage, int number, const StartUpStep& step, bool ok, double seconds) {
    std::printf("Lumivar: step %d.%d %s: %s in %.3f ms\n", stage, number, step.name,
                ok ? "done" : "failed", seconds * 1000.0);
    std::fflush(stdout);
}

// The program sends itself the quit event, which the loop then dispatches to the quit check like
// any other.
void quit_program() {
    ProcessSerialNumber self;
    GetCurrentProcess(&self);
    SendAppleEvent(kCoreEventClass, kAEQuitApplication, self, typeNull, nullptr, 0);
}

// The start-up check: at its first wait the program sends itself the quit event, which the
// loop then dispatches to the quit check like any other.
void quit_at_first_wait(const EventRecord&) {
    SetMainLoopWaitObserver(nullptr);
    std::fputs("Lumivar: started; quitting at the main loop's first wait.\n", stdout);
    std::fflush(stdout);
    quit_program();
}

// The display check: once the window system shows the screen window (within ten seconds), what
// the display shows is written to a PNG file and described in one line, then the program quits.
const char* g_show_file = nullptr;
bool g_shown = false;

void show_at_wait(const EventRecord&) {
    static UInt32 first = TickCount(), shown_at = 0;
    std::string system;
    const bool shown = ScreenShownOnDisplay(&system);
    if (shown && !shown_at) shown_at = TickCount();
    // A few waits after it is shown, so that it has drawn itself.
    if (shown ? TickCount() - shown_at < 30 : TickCount() - first < 600) return;
    SetMainLoopWaitObserver(nullptr);
    ScreenPixels pixels;
    if (shown && GrabDisplay(&pixels) && WritePixelsPNG(pixels, g_show_file)) {
        std::string titles;
        for (const std::string& t : ScreenMenuBarTitles()) titles += (titles.empty() ? "" : ", ") + t;
        // The colours of the menu bar strip: its background and the titles drawn over it.
        std::vector<UInt32> colours;
        for (int v = 0; v < std::min<int>(GetMBarHeight(), pixels.height); ++v)
            for (int h = 0; h < pixels.width; ++h)
                if (std::find(colours.begin(), colours.end(), pixels.at(h, v)) == colours.end())
                    colours.push_back(pixels.at(h, v));
        std::printf("Lumivar: shown on the display (%s): window %d x %d; menu bar: %s; its strip "
                    "shows %zu colours; written to %s.\n",
                    system.c_str(), pixels.width, pixels.height, titles.c_str(), colours.size(),
                    g_show_file);
        g_shown = true;
    } else {
        std::printf("Lumivar: not shown on the display (%s).\n", system.c_str());
    }
    std::fflush(stdout);
    quit_program();
}

// The menu-pick check: at its first wait with nothing left to do the program clicks the title of
// a menu in its menu bar, and the menu that opens is answered with the item.
const char* g_pick_menu = nullptr;
const char* g_paint_folder = nullptr;
const char* g_display_stroke_folder = nullptr;
const char* g_select_folder = nullptr;
const char* g_script_play_folder = nullptr;
const char* g_transform_folder = nullptr;
const char* g_palettes_png = nullptr;
const char* g_toolbox_folder = nullptr;
const char* g_palette_controls_folder = nullptr;
const char* g_palette_objects_folder = nullptr;
const char* g_colors_folder = nullptr;
const char* g_section_palettes_folder = nullptr;
const char* g_section_palettes_run = nullptr;
// The drawer check's folder of screen grabs (app/shell/FrameworkCheck.h).
const char* g_drawer_folder = nullptr;
// The button check's layout folder.
const char* g_buttons_folder = nullptr;
const char* g_float_folder = nullptr;
const char* g_clipboard_folder = nullptr;
const char* g_layers_folder = nullptr;
const char* g_layers_palette_folder = nullptr;
const char* g_thumbnail_folder = nullptr;
const char* g_transform_tool_folder = nullptr;
// The check box check's layout folder and its folder of screen grabs.
const char* g_checkboxes_folder = nullptr;
const char* g_checkboxes_shots = nullptr;
// The slider check's layout folder and its folder of screen grabs.
const char* g_sliders_folder = nullptr;
const char* g_custom_folder = nullptr;
const char* g_custom_shots = nullptr;
// The preset check's layout folder and its folder of screen grabs.
const char* g_presets_folder = nullptr;
const char* g_presets_shots = nullptr;
// The windows check's layout folder and its folder of screen grabs.
const char* g_windows_folder = nullptr;
const char* g_windows_shots = nullptr;
const char* g_dialog_controls_folder = nullptr;
const char* g_dialog_controls_shots = nullptr;
const char* g_image_list_folder = nullptr;
const char* g_image_list_shots = nullptr;
const char* g_sliders_shots = nullptr;
const char* g_bucket_folder = nullptr;
const char* g_capture_folder = nullptr;
const char* g_shape_folder = nullptr;
const char* g_text_folder = nullptr;
const char* g_pen_folder = nullptr;
const char* g_select_tool_folder = nullptr;
const char* g_path_folder = nullptr;
const char* g_legacy_controls_folder = nullptr;
const char* g_pick_item = nullptr;
DialogAnswerer* g_pick_answers = nullptr;

void pick_at_first_idle_wait(const EventRecord& event) {
    // The documents named on the command line are open and drawn once a wait finds nothing.
    if (event.what != nullEvent) return;
    SetMainLoopWaitObserver(nullptr);
    Rect title{};
    MenuRef menu = FindMenuBarMenuByTitle(g_pick_menu);
    if (!menu || !GetMenuTitleBounds(menu, &title)) {
        std::fprintf(stdout, "Lumivar: no menu \"%s\" in the menu bar.\n", g_pick_menu);
        std::fflush(stdout);
        std::exit(end_program(1));
    }
    g_pick_answers = new DialogAnswerer;
    g_pick_answers->PickMenuItem(g_pick_menu, {g_pick_item});
    const short h = short(title.left + 2), v = short((title.top + title.bottom) / 2);
    InjectMouse(kEventMouseDown, h, v);
    InjectMouse(kEventMouseUp, h, v);
    // A pick that does not end the program is followed by a quit once it has been handled.
    SetMainLoopWaitObserver([](const EventRecord& e) {
        if (e.what != nullEvent) return;
        SetMainLoopWaitObserver(nullptr);
        quit_program();
    });
}

// How the pick went; false when the menu was not opened or not answered as asked.
bool report_pick() {
    if (!g_pick_answers) return true;
    bool ok = g_pick_answers->pending() == 0 && g_pick_answers->failures().empty();
    for (const std::string& f : g_pick_answers->failures())
        std::fprintf(stdout, "Lumivar: %s\n", f.c_str());
    // What the menu showed as it opened: its items' enabling, marks and labels of the moment.
    for (const Asked& q : g_pick_answers->asked())
        for (const std::string& line : q.lines)
            std::fprintf(stdout, "Lumivar: %s shows: %s\n", q.title.c_str(), line.c_str());
    if (ok)
        std::fprintf(stdout, "Lumivar: picked %s > %s from the menu bar.\n", g_pick_menu,
                     g_pick_item);
    std::fflush(stdout);
    delete g_pick_answers;
    g_pick_answers = nullptr;
    return ok;
}

// The layout check: the framework's objects come from the layout files of DIR; every
// "application-loaded" broadcast says how many roots it reached. At the first wait the program
// sends itself the display-configuration event, which builds them again, and then it quits.
const char* g_layout_folder = nullptr;

// The buttons of a tree, in order, each as its x and whether it is down.
void describe_buttons(Vexlo::Lumivar::Framework::IFrameworkObject* object, std::string& out) {
    using Vexlo::Lumivar::Framework::Button;
    using Vexlo::Lumivar::Framework::IFrameworkObject;
    if (auto* button = dynamic_cast<Button*>(object)) {
        out += out.empty() ? " buttons" : ",";
        out += " at " + std::to_string(button->getObjectRect().x);
        if (button->getState() == Button::kStateDown) out += " down";
    }
    for (IFrameworkObject* child : object->getChildren()) describe_buttons(child, out);
}

void report_layout(const std::string& message) {
    if (message != "application-loaded") return;
    using Vexlo::Lumivar::Framework::ItemFactory;
    std::string buttons;
    for (auto* root : ItemFactory::instance()->roots()) describe_buttons(root, buttons);
    std::printf("Lumivar: application-loaded reached %zu framework roots; palette background "
                "%06lX;%s.\n",
                ItemFactory::instance()->roots().size(),
                Vexlo::Lumivar::Framework::GetBackgroundColor(), buttons.c_str());
    std::fflush(stdout);
}

void start_layout_check() {
    using namespace Vexlo::Lumivar::Framework;
    FrameworkServices services = framework_services();
    services.layout_folder = [](FSRef* folder) {
        return std::snprintf(folder->path, sizeof folder->path, "%s", g_layout_folder) <
               int(sizeof folder->path);
    };
    install_framework_services(&services);
    ItemFactory::instance()->addListener(report_layout);
}

void layout_check_at_wait(const EventRecord&) {
    static bool changed = false;
    ProcessSerialNumber self;
    GetCurrentProcess(&self);
    if (!changed) {
        changed = true;
        std::fputs("Lumivar: the screen configuration changes.\n", stdout);
        std::fflush(stdout);
        SendAppleEvent(kCoreEventClass, kAEDisplayConfiguration, self, typeNull, nullptr, 0);
        return;
    }
    SetMainLoopWaitObserver(nullptr);
    SendAppleEvent(kCoreEventClass, kAEQuitApplication, self, typeNull, nullptr, 0);
}

// The preference check: once start-up is done, one persistent value is read through a data
// source of its name and said, and set when a text is given; quitting stores it.
const char* g_preference = nullptr;

void preference_check() {
    using namespace Vexlo::Lumivar::Framework;
    const std::string option = g_preference;
    const size_t equals = option.find('=');
    const std::string name = option.substr(0, equals);
    // A source living under the name already is the one used; else a temporary persistent one.
    std::unique_ptr<DataSource<std::wstring>> temporary;
    auto* source = dynamic_cast<IDataSourceSerializable*>(DataSourceRegistry::instance()->find(name));
    if (!source) source = (temporary = std::make_unique<DataSource<std::wstring>>(name, L"", true)).get();
    std::wstring text;
    source->toString(text);
    std::printf("Lumivar: preference %s reads \"%s\".\n", name.c_str(), w_to_utf8(text).c_str());
    if (equals != std::string::npos) {
        try {
            source->fromString(utf8_to_w(option.substr(equals + 1)));
            source->toString(text);
            std::printf("Lumivar: preference %s set to \"%s\".\n", name.c_str(),
                        w_to_utf8(text).c_str());
        } catch (const VxlPref::Detail::BadConversion&) {
            std::printf("Lumivar: preference %s cannot be \"%s\".\n", name.c_str(),
                        option.substr(equals + 1).c_str());
        }
    }
    std::fflush(stdout);
}

// The script library check: once start-up is done, every script of the library is said with
// whether it is a background recording and whether it is being recorded now.
bool g_scripts_check = false;

void scripts_check() {
    scr_file* file = GetSessionScriptFile();
    const short count = file ? get_number_scripts(file) : 0;
    std::printf("Lumivar: the script library holds %d scripts.\n", int(count));
    for (short i = 0; i < count; ++i) {
        const short slot = get_scriptid_ind(file, i);
        dsf_script_header h{};
        if (!get_script_header(file, slot, &h)) continue;
        const std::string name(reinterpret_cast<const char*>(h.name + 1), h.name[0] > 31 ? 31 : h.name[0]);
        std::printf("Lumivar: script \"%s\"%s%s.\n", name.c_str(),
                    (h.flags & kScriptIsBackgroundSession) ? ", background" : "",
                    (h.flags & kScriptBeingRecorded) ? ", being recorded" : ", kept");
    }
    std::fflush(stdout);
}

constexpr const char* kUsage =
    "Usage: Lumivar [--quit-after-start] [--trace-start-up] [--pick-at-start MENU ITEM]\n"
    "              [--show-at-start PNG] [--paint-at-start DIR] [--select-at-start DIR]\n"
    "              [--float-at-start DIR] [--bucket-at-start DIR] [--capture-at-start DIR]\n"
    "              [--clipboard-at-start DIR]\n"
    "              [--shapes-at-start DIR] [--pen-at-start DIR]\n"
    "              [--select-tool-at-start DIR] [--layers-at-start DIR]\n"
    "              [--paths-at-start DIR] [--layers-palette-at-start DIR]\n"
    "              [--layout-at-start DIR]\n"
    "              [--preference NAME[=TEXT]] [--scripts-at-start]\n"
    "              [--play-script-at-start DIR] [--transform-at-start DIR]\n"
    "              [--transform-tool-at-start DIR] [--palettes-at-start PNG]\n"
    "              [--drawer-at-start DIR] [--buttons-at-start DIR]\n"
    "              [--checkboxes-at-start DIR SHOTS] [--sliders-at-start DIR SHOTS]\n"
    "              [--custom-windows-at-start DIR SHOTS] [--presets-at-start DIR SHOTS]\n"
    "              [--windows-at-start DIR SHOTS]\n"
    "              [--dialog-controls-at-start DIR SHOTS] [--image-lists-at-start DIR SHOTS]\n"
    "              [--stroke-on-display-at-start DIR] [--toolbox-at-start DIR]\n"
    "              [--legacy-controls-at-start DIR] [--palette-controls-at-start DIR]\n"
    "              [--palette-objects-at-start DIR] [--colors-at-start DIR]\n"
    "              [--section-palettes-at-start DIR first|again|damaged]\n"
    "              [--help] [FILE...]\n"
    "Starts Lumivar and runs it until it is quit.\n"
    "Without DISPLAY or WAYLAND_DISPLAY it says so and ends, unless QT_QPA_PLATFORM=offscreen\n"
    "or -platform offscreen asks for running off screen.\n"
    "  --quit-after-start  quit at the main loop's first wait (the start-up test)\n"
    "  --trace-start-up    print every start-up and shut-down step as it ends, with its time\n"
    "  --show-at-start PNG once the display shows the window, write what it shows to PNG, say\n"
    "                      what it showed and quit\n"
    "  --pick-at-start MENU ITEM\n"
    "                      at the first idle wait, click MENU in the menu bar, pick ITEM, quit\n"
    "  --paint-at-start DIR\n"
    "                      make a document, paint a pen and a mouse stroke in it, undo and\n"
    "                      redo, paint a stroke held still, press the right button, write its\n"
    "                      pixels and the screen to DIR, paint a grain variant on it and on a\n"
    "                      layer, show a brush ghost following pen points, say what was seen,\n"
    "                      quit\n"
    "  --stroke-on-display-at-start DIR\n"
    "                      make a document, press the pen and move it a little, and one\n"
    "                      display frame after the picture holds the paint see the display\n"
    "                      itself show it before the pen is lifted; the grab goes to DIR; say\n"
    "                      what was seen, quit\n"
    "  --select-at-start DIR\n"
    "                      make a document, select all and see the marching ants on the\n"
    "                      screen a phase apart, remove, reselect, hide and show them, undo,\n"
    "                      play a rectangle added in style 1 and see the ants follow it after\n"
    "                      a zoom and a scroll; the screen grabs go to DIR; say what was\n"
    "                      seen, quit\n"
    "  --transform-at-start DIR\n"
    "                      make a document, show the transform handles over it, see them on\n"
    "                      the screen over the document window, paint a mouse stroke from a\n"
    "                      handle through them; the screen grabs go to DIR; say what was seen,\n"
    "                      quit\n"
    "  --select-tool-at-start DIR\n"
    "                      make and paint a document, drag rectangle selections (square, subtract),\n"
    "                      invert, float two layers, pick them by click and rubber band, nudge,\n"
    "                      drop all and undo, drag a circle with the oval tool and undo; the\n"
    "                      screen grabs go to DIR; say what was seen, quit\n"
    "  --paths-at-start DIR\n"
    "                      make a document, play a path selection from its text, see its ants\n"
    "                      and, with the selection adjuster, its hotspots; click beside and on its\n"
    "                      outline, play moves of the selection and of the path, read the text\n"
    "                      back; the screen grabs go to DIR; say what was seen, quit\n"
    "  --float-at-start DIR\n"
    "                      make and paint a document, select all, float and see the floater\n"
    "                      hold the pixels and paths over a paper hole, undo, float a copy\n"
    "                      and undo; the screen grabs go to DIR; say what was seen, quit\n"
    "  --clipboard-at-start DIR\n"
    "                      on a display with xclip: make and paint a document, select all, copy\n"
    "                      and see xclip list and get its PNG, clear, cut and undo, feather a\n"
    "                      dragged rectangle, paste xclip's PNG and paste it into a new image;\n"
    "                      the screen grabs go to DIR; say what was seen, quit\n"
    "  --layers-at-start DIR\n"
    "                      make a document of layers and a group, record the Layers menu's\n"
    "                      Move to Top, Move Down One Layer and Group, undo them and play the\n"
    "                      recording back; the screen grabs go to DIR; say what was seen, quit\n"
    "  --layers-palette-at-start DIR\n"
    "                      make a document of layers and a group, show the layers palette from\n"
    "                      the Window menu, make its rows large and scroll them with clicks on\n"
    "                      its scroll bar; the screen grabs go to DIR; say what was seen, quit\n"
    "  --thumbnails-at-start DIR\n"
    "                      make a document, paint into a layer inside an open group and see\n"
    "                      its thumbnail and the document's show the stroke after the main\n"
    "                      loop's refresh; the thumbnails go to DIR; say what was seen, quit\n"
    "  --transform-tool-at-start DIR\n"
    "                      paint strokes into a layer of a new document, drag a corner of the\n"
    "                      transform tool's outline and see the preview, commit it with Enter\n"
    "                      and undo it; cancel a second drag with Escape; record a 50 % scale\n"
    "                      from the numeric dialog and play it on a fresh copy; switch tools\n"
    "                      while a transform is pending; the screen grabs go to DIR; say what\n"
    "                      was seen, quit\n"
    "  --bucket-at-start DIR\n"
    "                      make a document, paint a ring, take the paint bucket, click inside\n"
    "                      the ring and see the region filled, undo, fill within a dragged\n"
    "                      limit and undo; the screen grabs go to DIR; say what was seen, quit\n"
    "  --capture-at-start DIR\n"
    "                      make a document, paint a square, select it as a rectangle,\n"
    "                      capture it as the brush's dab and click with the brush; the\n"
    "                      screen grabs go to DIR; say what was seen, quit\n"
    "  --shapes-at-start DIR\n"
    "                      make a document, drag out a rectangle shape, see it filled, undo\n"
    "                      it, drag out a stroked oval under a recording and play it back;\n"
    "                      the screen grabs go to DIR; say what was seen, quit\n"
    "  --text-at-start DIR\n"
    "                      make a document, click with the text tool, type two lines, drag to\n"
    "                      select the first, double-click a word, press the left arrow key\n"
    "                      and undo the last character; the screen grabs go to DIR; say what\n"
    "                      was seen, quit\n"
    "  --pen-at-start DIR\n"
    "                      make a document, draw a closed curve with the pen, make an anchor\n"
    "                      a corner, drag another, undo each step and play the recording;\n"
    "                      the screen grabs go to DIR; say what was seen, quit\n"
    "  --legacy-controls-at-start DIR\n"
    "                      say which main palettes are shown, make a document and drag its\n"
    "                      zoom slider to see it catch on a zoom step, hide and show all\n"
    "                      palettes, hide all again; the screen grab goes to DIR; say what\n"
    "                      was seen, quit\n"
    "  --layout-at-start DIR\n"
    "                      build the framework's objects from the layout files of DIR, say\n"
    "                      what each application-loaded reached, change the screen\n"
    "                      configuration once and quit\n"
    "  --preference NAME[=TEXT]\n"
    "                      once started, say the stored preference NAME and set it to TEXT;\n"
    "                      quitting stores it\n"
    "  --scripts-at-start  once started, say the scripts of the script library\n"
    "  --play-script-at-start DIR\n"
    "                      record a script through the record command, name it, play it from\n"
    "                      the library dialog onto a smaller selection, compare, export,\n"
    "                      import and delete it; the screen grabs go to DIR; say what was\n"
    "                      seen, quit\n"
    "  --palettes-at-start PNG\n"
    "                      once started, say where each classic palette is, its size, page\n"
    "                      and look, write the screen to PNG, say whether it shows them, quit\n"
    "  --palette-objects-at-start DIR\n"
    "                      make a document, pick the magnifier, open the zoom pop-up of the\n"
    "                      property bar and pick 200%, click the zoom-in button, pick the\n"
    "                      paint bucket and click its gradient square (grabs into DIR), quit\n"
    "  --colors-at-start DIR\n"
    "                      say the colours it started with, make a document, find the Colors\n"
    "                      section in its section palette, drag on its ring, triangle and red\n"
    "                      slider, paint a stroke, swap the colours, drag the dropper over the\n"
    "                      stroke and double-click the current colour's square, the system\n"
    "                      picker answered (grabs into DIR), quit keeping the colours\n"
    "  --section-palettes-at-start DIR RUN\n"
    "                      first: see the default palettes, then move one, collapse the\n"
    "                      brush selector bar, show and hide a section from the Window menu,\n"
    "                      open, hide, reorder and tear off sections, resize and scroll a\n"
    "                      section palette (grabs into DIR) and quit; again: see every\n"
    "                      palette come back as left; damaged: damage the saved record first\n"
    "                      and see the defaults\n"
    "  --toolbox-at-start DIR\n"
    "                      see every tool's icon in the toolbox and the current tool selected,\n"
    "                      change the tool by its key and by a click on an icon, see the\n"
    "                      selection move (grabs into DIR), quit\n"
    "  --palette-controls-at-start DIR\n"
    "                      pick tools in the toolbox and see the property bar's page follow,\n"
    "                      drag and step a slider, type into a field, drag palettes near the\n"
    "                      screen's edge, another palette and the top, see them snap and the\n"
    "                      property bar dock (grabs into DIR), quit\n"
    "  --drawer-at-start DIR\n"
    "                      paint strokes with three brushes and see them in the drawer's\n"
    "                      recent brushes, see the brush drawer closed at the desktop's left\n"
    "                      edge, click its toggle and grab the screen at the start, middle\n"
    "                      and end of its slide on the stopped clock, work its tabs, list,\n"
    "                      recent brushes and favourites, press outside it to close it; the\n"
    "                      grabs go to DIR; say what was seen, quit\n"
    "  --buttons-at-start DIR\n"
    "                      build the framework from the layout files of DIR, read its palette\n"
    "                      of push, bevel and iconic buttons back and press, hold, drag and\n"
    "                      double-press them on the stopped clock; say what was seen, quit\n"
    "  --checkboxes-at-start DIR SHOTS\n"
    "                      build the framework from the layout files of DIR, click its check\n"
    "                      boxes, change the sources of its boxes and labels and rest the\n"
    "                      mouse for a tool tip on the stopped clock; the grabs go to SHOTS;\n"
    "                      say what was seen, quit\n"
    "  --sliders-at-start DIR SHOTS\n"
    "                      build the framework from the layout files of DIR, drag its curved\n"
    "                      slider and slider, type into its edit field and pick in its combo\n"
    "                      boxes on the stopped clock; the grabs go to SHOTS; say what was\n"
    "                      seen, quit\n"
    "  --presets-at-start DIR SHOTS\n"
    "                      build the framework from the layout files of DIR, add presets of its\n"
    "                      preset control through the Add Preset dialog by typing, end it with\n"
    "                      Cancel and with OK, change a slider and pick a preset; the grabs go\n"
    "                      to SHOTS; say what was seen, quit\n"
    "  --windows-at-start DIR SHOTS\n"
    "                      build the framework from the layout files of DIR, grab its background\n"
    "                      window full and framed, open its flyout by a held press and pick a\n"
    "                      tool, read the menu bar's shortcuts, grabs into SHOTS; then quit\n"
    "  --custom-windows-at-start DIR SHOTS\n"
    "                      build the framework from the layout files of DIR, move and size its\n"
    "                      kept custom window, resize the main window under its docked palette\n"
    "                      and pop its temporal palette up at the pointer on the stopped clock;\n"
    "                      the grabs go to SHOTS; say what was seen, quit\n"
    "  --dialog-controls-at-start DIR SHOTS\n"
    "                      build the framework from the layout files of DIR, run its dialog to\n"
    "                      OK and to Cancel, pick a radio option, toggle a badge, select and\n"
    "                      double-click a list row and pick on the colour wheel by injected\n"
    "                      input on the stopped clock; the grabs go to SHOTS; say what was\n"
    "                      seen, quit\n"
    "  --image-lists-at-start DIR SHOTS\n"
    "                      build the framework from the layout files of DIR, select, page, drag\n"
    "                      and remove entries of its image list by injected input on the stopped\n"
    "                      clock, run the file dialogs answered by the check's script and read\n"
    "                      an option element's switch; the grabs go to SHOTS; say what was\n"
    "                      seen, quit\n"
    "  FILE...             open these files once the program runs\n"
    "  --help              print this and end\n";

// The options above with the number of values each takes: the one table both this parser and
// the launch event's go by, so that no option's value is ever taken for a document.
constexpr LaunchOption kOptions[] = {
    {"--quit-after-start", 0}, {"--trace-start-up", 0}, {"--help", 0},        {"-h", 0},
    {"--show-at-start", 1},    {"--paint-at-start", 1}, {"--select-at-start", 1},
    {"--float-at-start", 1},   {"--select-tool-at-start", 1}, {"--clipboard-at-start", 1},
    {"--paths-at-start", 1},
    {"--thumbnails-at-start", 1}, {"--bucket-at-start", 1},
    {"--capture-at-start", 1}, {"--shapes-at-start", 1}, {"--text-at-start", 1},
    {"--pen-at-start", 1},
    {"--layers-at-start", 1}, {"--layers-palette-at-start", 1}, {"--layout-at-start", 1},
    {"--pick-at-start", 2},  {"-platform", 1},
    {"--preference", 1},       {"--scripts-at-start", 0}, {"--play-script-at-start", 1},
    {"--transform-at-start", 1}, {"--transform-tool-at-start", 1}, {"--palettes-at-start", 1},
    {"--drawer-at-start", 1},  {"--buttons-at-start", 1}, {"--checkboxes-at-start", 2},
    {"--sliders-at-start", 2}, {"--stroke-on-display-at-start", 1}, {"--toolbox-at-start", 1},
    {"--legacy-controls-at-start", 1}, {"--custom-windows-at-start", 2}, {"--presets-at-start", 2},
    {"--windows-at-start", 2}, {"--palette-controls-at-start", 1},
    {"--dialog-controls-at-start", 2}, {"--image-lists-at-start", 2}, {"--palette-objects-at-start", 1},
    {"--colors-at-start", 1}, {"--section-palettes-at-start", 2},
    {nullptr, 0}};

int values_of(const char* option) {
    for (const LaunchOption* o = kOptions; o->name; ++o)
        if (std::strcmp(option, o->name) == 0) return o->values;
    return -1;
}

// Run by a test entry point, with nobody to answer: an alert or dialog is answered at once by
// the test answerer (as cancelled) and said on the output, instead of waiting for ever.
DialogAnswerer* g_headless_answers = nullptr;

void report_headless_questions() {
    if (!g_headless_answers) return;
    for (const std::string& f : g_headless_answers->failures())
        std::fprintf(stdout, "Lumivar: %s\n", f.c_str());
    std::fflush(stdout);
    delete g_headless_answers;
    g_headless_answers = nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    bool quit_after_start = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) break;
        const int values = values_of(argv[i]);
        if (values < 0) continue;
        if (i + values >= argc) break;  // its values are missing: nothing more is an option
        const char* option = argv[i];
        const char* const* value = argv + i + 1;
        i += values;
        if (std::strcmp(option, "--help") == 0 || std::strcmp(option, "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(option, "--quit-after-start") == 0) quit_after_start = true;
        if (std::strcmp(option, "--trace-start-up") == 0) SetStartUpStepObserver(trace_step);
        if (std::strcmp(option, "--show-at-start") == 0) g_show_file = value[0];
        if (std::strcmp(option, "--paint-at-start") == 0) g_paint_folder = value[0];
        if (std::strcmp(option, "--stroke-on-display-at-start") == 0)
            g_display_stroke_folder = value[0];
        if (std::strcmp(option, "--select-at-start") == 0) g_select_folder = value[0];
        if (std::strcmp(option, "--play-script-at-start") == 0) g_script_play_folder = value[0];
        if (std::strcmp(option, "--transform-at-start") == 0) g_transform_folder = value[0];
        if (std::strcmp(option, "--float-at-start") == 0) g_float_folder = value[0];
        if (std::strcmp(option, "--clipboard-at-start") == 0) g_clipboard_folder = value[0];
        if (std::strcmp(option, "--layers-at-start") == 0) g_layers_folder = value[0];
        if (std::strcmp(option, "--layers-palette-at-start") == 0) g_layers_palette_folder = value[0];
        if (std::strcmp(option, "--thumbnails-at-start") == 0) g_thumbnail_folder = value[0];
        if (std::strcmp(option, "--transform-tool-at-start") == 0) g_transform_tool_folder = value[0];
        if (std::strcmp(option, "--bucket-at-start") == 0) g_bucket_folder = value[0];
        if (std::strcmp(option, "--capture-at-start") == 0) g_capture_folder = value[0];
        if (std::strcmp(option, "--shapes-at-start") == 0) g_shape_folder = value[0];
        if (std::strcmp(option, "--text-at-start") == 0) g_text_folder = value[0];
        if (std::strcmp(option, "--pen-at-start") == 0) g_pen_folder = value[0];
        if (std::strcmp(option, "--select-tool-at-start") == 0) g_select_tool_folder = value[0];
        if (std::strcmp(option, "--paths-at-start") == 0) g_path_folder = value[0];
        if (std::strcmp(option, "--legacy-controls-at-start") == 0) g_legacy_controls_folder = value[0];
        if (std::strcmp(option, "--layout-at-start") == 0) g_layout_folder = value[0];
        if (std::strcmp(option, "--preference") == 0) g_preference = value[0];
        if (std::strcmp(option, "--scripts-at-start") == 0) g_scripts_check = true;
        if (std::strcmp(option, "--palettes-at-start") == 0) g_palettes_png = value[0];
        if (std::strcmp(option, "--toolbox-at-start") == 0) g_toolbox_folder = value[0];
        if (std::strcmp(option, "--palette-controls-at-start") == 0) g_palette_controls_folder = value[0];
        if (std::strcmp(option, "--palette-objects-at-start") == 0) g_palette_objects_folder = value[0];
        if (std::strcmp(option, "--colors-at-start") == 0) g_colors_folder = value[0];
        if (std::strcmp(option, "--section-palettes-at-start") == 0) {
            g_section_palettes_folder = value[0];
            g_section_palettes_run = value[1];
        }
        if (std::strcmp(option, "--drawer-at-start") == 0) g_drawer_folder = value[0];
        if (std::strcmp(option, "--buttons-at-start") == 0) g_buttons_folder = value[0];
        if (std::strcmp(option, "--checkboxes-at-start") == 0) {
            g_checkboxes_folder = value[0];
            g_checkboxes_shots = value[1];
        }
        if (std::strcmp(option, "--sliders-at-start") == 0) {
            g_sliders_folder = value[0];
            g_sliders_shots = value[1];
        }
        if (std::strcmp(option, "--presets-at-start") == 0) {
            g_presets_folder = value[0];
            g_presets_shots = value[1];
        }
        if (std::strcmp(option, "--custom-windows-at-start") == 0) {
            g_custom_folder = value[0];
            g_custom_shots = value[1];
        }
        if (std::strcmp(option, "--windows-at-start") == 0) {
            g_windows_folder = value[0];
            g_windows_shots = value[1];
        }
        if (std::strcmp(option, "--dialog-controls-at-start") == 0) {
            g_dialog_controls_folder = value[0];
            g_dialog_controls_shots = value[1];
        }
        if (std::strcmp(option, "--image-lists-at-start") == 0) {
            g_image_list_folder = value[0];
            g_image_list_shots = value[1];
        }
        if (std::strcmp(option, "--pick-at-start") == 0) {
            g_pick_menu = value[0];
            g_pick_item = value[1];
        }
    }
    if (quit_after_start || g_pick_menu || g_show_file || g_paint_folder || g_select_folder ||
        g_layout_folder || g_script_play_folder || g_transform_folder || g_transform_tool_folder ||
        g_palettes_png || g_drawer_folder || g_buttons_folder || g_float_folder || g_clipboard_folder || g_thumbnail_folder ||
        g_checkboxes_folder || g_sliders_folder || g_custom_folder || g_windows_folder ||
        g_bucket_folder || g_display_stroke_folder || g_capture_folder || g_toolbox_folder || g_shape_folder ||
        g_text_folder || g_pen_folder || g_select_tool_folder || g_path_folder || g_legacy_controls_folder ||
        g_palette_controls_folder ||
        g_dialog_controls_folder || g_image_list_folder || g_layers_folder || g_layers_palette_folder ||
        g_palette_objects_folder || g_colors_folder || g_section_palettes_folder)
        g_headless_answers = new DialogAnswerer;
    if (!PlatformStartApplication(argc, argv)) return 1;
    InstallFlippers();
    // The program's own resources are the current resource file when its code starts; without
    // them it has no alert to say so with.
    if (OpenProgramResFile() == kResFileNotOpened) {
        std::fprintf(stderr, "Lumivar: the program's resource file \"%s/%s\" cannot be opened (%d).\n",
                     ProgramFolderPath().c_str(), kProgramResourceFileName, int(ResError()));
        PlatformEndApplication();
        return 1;
    }
    // The screen window: the menu bar strip and the desktop the program's windows go on.
    InitWindows();
    InitMenus();
    PlatformSetQuitRequestProc(application_should_terminate);
    // The command line arrives as the launch event once the main loop runs.
    AESendLaunchEvent(argc, argv, kOptions);
    // What each subsystem asks of those above it, before any of them starts.
    install_brush_services();
    install_material_services();
    install_document_model_services();
    install_tool_edit_window_services();
    install_composite_model_services();
    InstallMipServices();
    install_contents_services();
    install_framework_host_services();
    if (g_layout_folder) start_layout_check();
    if (g_buttons_folder) install_button_check_layouts(g_buttons_folder);
    if (g_checkboxes_folder) install_checkbox_check_layouts(g_checkboxes_folder, g_checkboxes_shots);
    if (g_sliders_folder) install_slider_check_layouts(g_sliders_folder, g_sliders_shots);
    if (g_custom_folder) install_custom_window_check_layouts(g_custom_folder, g_custom_shots);
    if (g_presets_folder) install_preset_check_layouts(g_presets_folder, g_presets_shots);
    if (g_windows_folder) install_windows_check_layouts(g_windows_folder, g_windows_shots);
    if (g_dialog_controls_folder)
        install_dialog_controls_check_layouts(g_dialog_controls_folder, g_dialog_controls_shots);
    if (g_image_list_folder) install_image_list_check_layouts(g_image_list_folder, g_image_list_shots);
    install_localized_resources();
    install_command_table_hooks();
    install_undo();
    install_selection_palette_links();
    // The layer list's helper is made as the palettes are read.
    install_layer_list_operations();
    // The colour palette's procedures, in place before the palettes are read.
    install_current_color_operations();
    install_color_picker_procedures();
    // The view zoom, the tool palettes and the tool changes with their script commands.
    install_view_tool_services();
    install_script_shell_services();
    install_script_commands();
    install_color_scripts();
    install_layer_path_scripts();
    install_water_color_scripts();
    install_wet_media_commands();
    install_file_commands();
    install_change_file_script();
    install_operation("can_reselect", can_reselect);
    install_selection_host();
    install_clipboard_host();
    install_dropper_host();
    install_layer_traversal_operations();
    install_layer_stacking_scripts();
    install_layer_stacking_operations();
    install_thumb_list_operations();
    install_shell_command_operations();
    install_document_window_services();
    install_menu_picks();
    install_main_dispatcher_services();
    install_brush_tracker_host();
    install_brush_drawer_host();
    install_quit_hooks();
    if (g_section_palettes_folder) start_section_palettes_check(g_section_palettes_folder, g_section_palettes_run);
    wk_suppress_progress = 1;
    if (!main_init1()) {
        report_headless_questions();
        PlatformEndApplication();
        return 1;
    }
    // A start-up that stopped at a failing step ends with failure, once its alert was shown.
    if (!main_init2()) {
        report_headless_questions();
        return end_program(1);
    }
    wk_suppress_progress = 0;
    // A picture another program left on the clipboard is the scrap from the start.
    update_private_scrap();
    if (g_preference) preference_check();
    if (g_scripts_check) scripts_check();
    if (quit_after_start) SetMainLoopWaitObserver(quit_at_first_wait);
    if (g_pick_menu) SetMainLoopWaitObserver(pick_at_first_idle_wait);
    if (g_show_file) SetMainLoopWaitObserver(show_at_wait);
    if (g_paint_folder) start_paint_check(g_paint_folder);
    if (g_display_stroke_folder) start_display_stroke_check(g_display_stroke_folder);
    if (g_select_folder) start_selection_check(g_select_folder);
    if (g_script_play_folder) start_script_play_check(g_script_play_folder);
    if (g_transform_folder) start_transform_check(g_transform_folder);
    if (g_transform_tool_folder) start_transform_tool_check(g_transform_tool_folder);
    if (g_drawer_folder) start_drawer_check(g_drawer_folder);
    if (g_buttons_folder || g_checkboxes_folder || g_sliders_folder || g_custom_folder ||
        g_windows_folder)
        start_button_check();
    if (g_presets_folder) start_preset_check();
    if (g_dialog_controls_folder) start_dialog_controls_check();
    if (g_image_list_folder) start_image_list_check();
    if (g_float_folder) start_float_check(g_float_folder);
    if (g_clipboard_folder) start_clipboard_check(g_clipboard_folder);
    if (g_layers_folder) start_layers_check(g_layers_folder);
    if (g_layers_palette_folder) start_layers_palette_check(g_layers_palette_folder);
    if (g_thumbnail_folder) start_thumbnail_check(g_thumbnail_folder);
    if (g_bucket_folder) start_bucket_check(g_bucket_folder);
    if (g_capture_folder) start_capture_check(g_capture_folder);
    if (g_shape_folder) start_shape_check(g_shape_folder);
    if (g_text_folder) start_text_check(g_text_folder);
    if (g_pen_folder) start_pen_check(g_pen_folder);
    if (g_select_tool_folder) start_select_tool_check(g_select_tool_folder);
    if (g_path_folder) start_path_check(g_path_folder);
    if (g_legacy_controls_folder) start_legacy_controls_check(g_legacy_controls_folder);
    if (g_layout_folder) SetMainLoopWaitObserver(layout_check_at_wait);
    if (g_palettes_png) start_palette_check(g_palettes_png);
    if (g_toolbox_folder) start_toolbox_check(g_toolbox_folder);
    if (g_palette_controls_folder) start_palette_controls_check(g_palette_controls_folder);
    if (g_palette_objects_folder) start_palette_objects_check(g_palette_objects_folder);
    if (g_colors_folder) start_colors_check(g_colors_folder);
    if (g_section_palettes_folder) run_section_palettes_check();
    main_loop(true);
    const bool picked = report_pick();
    report_headless_questions();
    const bool painted = !paint_check_started() || paint_check_passed();
    const bool selected = !selection_check_started() || selection_check_passed();
    const bool played = !script_play_check_started() || script_play_check_passed();
    const bool transformed = (!transform_check_started() || transform_check_passed()) &&
                             (!transform_tool_check_started() || transform_tool_check_passed());
    const bool palettes = (!palette_check_started() || palette_check_passed()) &&
                          (!toolbox_check_started() || toolbox_check_passed());
    const bool checked = !framework_check_started() || framework_check_passed();
    const bool floated = (!float_check_started() || float_check_passed()) &&
                         (!clipboard_check_started() || clipboard_check_passed()) &&
                         (!layers_check_started() || layers_check_passed());
    const bool thumbnails = !thumbnail_check_started() || thumbnail_check_passed();
    const bool filled = !bucket_check_started() || bucket_check_passed();
    const bool captured = !capture_check_started() || capture_check_passed();
    const bool shaped = (!shape_check_started() || shape_check_passed()) &&
                        (!pen_check_started() || pen_check_passed()) &&
                        (!select_tool_check_started() || select_tool_check_passed()) &&
                        (!path_check_started() || path_check_passed());
    const bool controls = (!legacy_controls_check_started() || legacy_controls_check_passed()) &&
                          (!dialog_controls_check_started() || dialog_controls_check_passed()) &&
                          (!image_list_check_started() || image_list_check_passed()) &&
                          (!palette_objects_check_started() || palette_objects_check_passed()) &&
                          (!colors_check_started() || colors_check_passed());
    const bool presets = !preset_check_started() || preset_check_passed();
    const bool paletteControls = (!palette_controls_check_started() || palette_controls_check_passed()) &&
                                 (!section_palettes_check_started() || section_palettes_check_passed());
    const bool checks = picked && painted && selected && played && transformed && palettes &&
                        checked && floated && thumbnails && filled && captured && shaped &&
                        controls && presets && paletteControls;
    return end_program(checks && (!g_show_file || g_shown) ? 0 : 1);
}
