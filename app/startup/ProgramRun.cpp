// The program's whole run: every subsystem's services installed in order, start-up, the main loop
// and shut-down, for whichever table of options the entry gives.
#include "app/startup/ProgramRun.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BrushLab/commands/BrushLabCommands.h"
#include "BrushLab/tracker/BrushTracker.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "app/contents/ContentsManager.h"
#include "app/dialogs/CustomPaletteDialogs.h"
#include "app/dialogs/ImpastoDialog.h"
#include "app/dialogs/NumericFields.h"
#include "app/dialogs/ScriptLibraryDialog.h"
#include "app/files/FileCommands.h"
#include "app/files/SendEmail.h"
#include "app/hosts/AnnotationHost.h"
#include "app/hosts/AppliedTexturePreviews.h"
#include "app/hosts/AutoPaintingHost.h"
#include "app/hosts/BrushControlsHost.h"
#include "app/hosts/BrushCreatorHost.h"
#include "app/hosts/BrushDataSources.h"
#include "app/hosts/BrushDrawerHost.h"
#include "app/hosts/BrushEngineHost.h"
#include "app/hosts/BrushLibraryHost.h"
#include "app/hosts/BrushServices.h"
#include "app/hosts/BrushTrackerHost.h"
#include "app/hosts/CanvasEditsHost.h"
#include "app/hosts/ChromaScriptHost.h"
#include "app/hosts/ClipboardHost.h"
#include "app/hosts/CloneHost.h"
#include "app/hosts/ColorSetHost.h"
#include "app/hosts/CompositionGridsHost.h"
#include "app/hosts/DocButtonsHost.h"
#include "app/hosts/DocumentShellServices.h"
#include "app/hosts/DocumentWindowServices.h"
#include "app/hosts/DropDownSettingsHost.h"
#include "app/hosts/EffectsHost.h"
#include "app/hosts/FillCommandsHost.h"
#include "app/hosts/FrameworkHost.h"
#include "app/hosts/GridHost.h"
#include "app/hosts/LayerCommit.h"
#include "app/hosts/MaterialsHost.h"
#include "app/hosts/MixerHost.h"
#include "app/hosts/MoviesHost.h"
#include "app/hosts/NozzleHost.h"
#include "app/hosts/PatternsHost.h"
#include "app/hosts/PluginsHost.h"
#include "app/hosts/PresetsHost.h"
#include "app/hosts/RulersHost.h"
#include "app/hosts/ScriptPaletteHost.h"
#include "app/hosts/ScriptShellServices.h"
#include "app/hosts/SelectionHost.h"
#include "app/hosts/ShellCommandOperations.h"
#include "app/hosts/ShortcutsHost.h"
#include "app/hosts/SmallServices.h"
#include "app/hosts/StoredStrokeMenu.h"
#include "app/hosts/StrokeHost.h"
#include "app/hosts/TextSettingsHost.h"
#include "app/hosts/UnderpaintingHost.h"
#include "app/hosts/ViewToolServices.h"
#include "app/resources/LocalizedResources.h"
#include "app/resources/ResourceFlippers.h"
#include "app/resources/StringSubstitution.h"
#include "app/resources/ToolboxUtilities.h"
#include "app/startup/AppleEventHandlers.h"
#include "app/startup/DesktopGlue.h"
#include "app/startup/EventDispatch.h"
#include "app/startup/MainLoop.h"
#include "app/startup/MenuLoading.h"
#include "app/startup/QuitCheck.h"
#include "app/startup/StartUp.h"
#include "app/web/WelcomeScreen.h"
#include "app/workspace/PreferenceRecords.h"
#include "app/workspace/RecentDocuments.h"
#include "app/workspace/SettingsFile.h"
#include "app/workspace/Templates.h"
#include "app/workspace/WorkspaceCommands.h"
#include "brushes/controls/ColorVariability.h"
#include "brushes/library/BrushCompositeServices.h"
#include "brushes/wet/DigitalWet.h"
#include "brushes/wet/ImpastoLighting.h"
#include "brushes/wet/LiquidInkCommands.h"
#include "brushes/wet/RandomBuffer.h"
#include "brushes/wet/WaterColorCommands.h"
#include "brushes/wet/WetLayerStack.h"
#include "brushes/wet/WetLayers.h"
#include "color/management/CMDocument.h"
#include "color/management/ColorProfiles.h"
#include "commands/handlers/EditCommands.h"
#include "commands/handlers/IrregularCommands.h"
#include "commands/labels/LabelToggles.h"
#include "commands/legacy/LegacyOperations.h"
#include "commands/menus/PaletteContextMenu.h"
#include "commands/picks/HelpPages.h"
#include "commands/picks/MenuPicks.h"
#include "commands/table/CommandTable.h"
#include "core/KVCharacters.h"
#include "document/DocumentServices.h"
#include "document/compositing/Composite.h"
#include "document/compositing/CompositeServices.h"
#include "document/layers/LayerPaths.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoStore.h"
#include "editing/resample/DocumentPictureAccess.h"
#include "editing/resample/PictureSampling.h"
#include "editing/selection/Clipboard.h"
#include "editing/selection/FrisketRender.h"
#include "editing/selection/NewLayer.h"
#include "editing/selection/SelectionPalette.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/selection/SelectionState.h"
#include "editing/shapes/ShapeDefaults.h"
#include "editing/shapes/ShapeRaster.h"
#include "editing/text/CText.h"
#include "editing/transform/Pyramid.h"
#include "effects/mosaic/MosaicRecords.h"
#include "effects/tonal/TransferTables.h"
#include "fileio/native/NativeDocument.h"
#include "fileio/print/Printing.h"
#include "framework/FrameworkServices.h"
#include "framework/controls/Button.h"
#include "framework/data/DataSource.h"
#include "framework/items/ItemFactory.h"
#include "framework/objects/Object.h"
#include "materials/GradientExpress.h"
#include "materials/GradientScripts.h"
#include "materials/PaperScripts.h"
#include "materials/PatternBodies.h"
#include "materials/PatternCapture.h"
#include "materials/PatternScripts.h"
#include "materials/PortfolioScripts.h"
#include "materials/WeaveScripts.h"
#include "painting-aids/commands/UnderpaintingCommands.h"
#include "painting-aids/grids/GridSnapping.h"
#include "palettes/classic/ClassicPalettes.h"
#include "palettes/classic/PaletteToolTips.h"
#include "palettes/classic/Sliders.h"
#include "palettes/commands/PaletteCommands.h"
#include "palettes/panels/BrushCategoryList.h"
#include "palettes/panels/ChannelList.h"
#include "palettes/panels/ColorMixerPanel.h"
#include "palettes/panels/ColorPicker.h"
#include "palettes/panels/ColorSelectors.h"
#include "palettes/panels/ColorSets.h"
#include "palettes/panels/ColorSwatchPanel.h"
#include "palettes/panels/ColorWheelPanel.h"
#include "palettes/panels/CurrentColors.h"
#include "palettes/panels/InfoPalette.h"
#include "palettes/panels/LayerAttributes.h"
#include "palettes/panels/LayerList.h"
#include "palettes/panels/LayerOptions.h"
#include "palettes/panels/LayerStacking.h"
#include "palettes/panels/LayerTraversal.h"
#include "palettes/panels/LayersPanel.h"
#include "palettes/panels/LookSelector.h"
#include "palettes/panels/MaskColor.h"
#include "palettes/panels/ScriptSelector.h"
#include "palettes/panels/ThumbListSettings.h"
#include "palettes/panels/Thumbnails.h"
#include "platform/ae/DocumentHandOver.h"
#include "platform/core/Ticks.h"
#include "platform/files/FileReplacement.h"
#include "platform/files/Folders.h"
#include "platform/fonts/PlatformFonts.h"
#include "platform/qd/Cursors.h"
#include "platform/resources/Resources.h"
#include "platform/system/PlatformApp.h"
#include "platform/ui/DialogAnswering.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/MenuTracking.h"
#include "platform/ui/Menus.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/files/ScriptFile.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/text/ScriptTextInput.h"
#include "tools/commands/CloneCommands.h"
#include "tools/cursor/CCursor.h"
#include "tools/shapes/CurveDrawing.h"
#include "tools/stroke/PointSpooler.h"
#include "window/display/MacEditArea.h"
#include "window/document/DocumentCreation.h"
#include "editing/transform/Pyramid.h"
#include "app/startup/ProgramRun.h"

#include "app/web/WebControl.h"
#include "app/web/WelcomeScreen.h"
#include "app/hosts/ShortcutsHost.h"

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
    // Thumbnails show the document as its window does: through the transfer tables, then its
    // colour transform.
    thumbnail_display_rows = [](canvas* doc, UInt32* pixels, long count) {
        if (!unity_transfer) transfer_pixels(pixels, pixels, count);
        CMDocument* cm = doc ? doc->getCMDoc() : nullptr;
        if (cm && cm->enabled())
            CMSManager::ApplyTransform(cm->getCurrentTransform(), pixels, UInt32(count) * 4, 1);
    };
    install_layer_traversal_document_services(s);
    install_clone_document_services(s);
    install_native_document_services(s);
    install_transform_document_services(s);
    fill_mosaic_document_services(s);
    s.snap_point_to_grid = snap_point_to_grid;
    // The layer list enables the align-to-path switch when a shape layer can be followed.
    s.can_align_to_path = can_align_to_path;
    fill_view_document_services(s);
    install_plugin_floater_document_services(s);
    install_window_document_services(s);
    install_document_services(&s);
}

}  // namespace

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
    install_clone_composite_services(s);
    install_grid_composite_services(s);
    install_rulers_composite_services(s);
    install_annotation_composite_services(s);
    install_composite_services(&s);
    install_shape_tool_prefs([] {
        return ShapeToolPrefs{shapes_preferences.switches, shapes_preferences.edit_color,
                              shapes_preferences.oval_hot_color, shapes_preferences.filled_hot_color};
    });
}

namespace {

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
    // The welcome page from the Help menu, the about page from the application menu.
    g_menu_pick_services.welcome_screen = do_welcome_screen;
    install_operation("welcome_preload", +[] { preload_welcome_screen(); });
    // The Help menu's item turns the palettes' tooltips off and on, its text following.
    g_menu_pick_services.toggle_tooltips = toggle_tooltips;
    g_menu_pick_services.tooltips_on = get_tool_tips_on;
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

// The selection paths tell the selection palette the feather of the selected path; the
// palette's swatch draws and picks the mask colour.
void install_selection_palette_links() {
    announce_frisket_feather = [](Fixed radius) { update_fixed_dispatcher(kPathFeatherCategory, radius, false); };
    install_mask_color_swatch();
    install_selection_slider_procedures();
}

// Digital wet paint and impasto: their script commands and the operations the Layers and
// Canvas commands call by name.
void install_wet_media_commands() {
    install_digital_wet();
    install_impasto_scripts();
    install_liquid_ink_scripts();
    install_operation(
        "do_new_liquid_ink_layer", +[](bool fromCommand, bool b) { do_new_liquid_ink_layer(fromCommand, b); });
    // Text, shape, wet and reference layers commit to image layers of their pixels.
    install_layer_commit();
    install_operation("convert_text_to_shapes", +[] { convert_text_to_shapes(); });
    install_operation("text_blur_test", text_blur_test);
    install_operation("DryDigitalWetWithUndo", +[] { DryDigitalWetWithUndo(); });
    install_operation("DigitalWet::PostDiffuse", diffuse_wet_picture);
    install_operation("digital_wet_not_dry", digital_wet_not_dry);
    install_operation("clear_impasto", +[] { clear_impasto(); });
    install_operation("create_impasto", create_impasto);
    install_operation("impasto_new_clone", impasto_new_clone);
    install_operation("impasto_depth_valid", +[](canvas* c) {
        picture* target = c;
        if (c && c->floating_picture)
            target = c->floating_picture->kind == kCruiserPicture
                         ? dynamic_cast<picture*>(c->floating_picture)
                         : nullptr;
        return target && target->dd.valid();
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
    // A changed colour set is kept in the default file without asking.
    q.confirm_colour_sets = test_color_set_changes;
    q.save_before_quit_data = save_mixer_at_quit;
    q.save_auto_painting = save_auto_painting;
    q.shut_down = remove_email_copies;
    q.close_welcome_screen = [] { dispose_welcome_screen(); };
    install_quit_services(q);
    AppleEventServices a{};
    a.close_all_documents = close_all_documents;
    a.show_welcome_screen = [] { do_welcome_screen(0, true); };
    a.close_welcome_screen = [] { dispose_welcome_screen(); };
    a.run_queued_action = CWelcomeDialog::DoQueuedAction;
    a.set_show_welcome_at_start = [](bool show) { prefs.show_welcome = show ? 1 : 0; };
    install_apple_event_services(a);
}

// Run by a running check, with nobody to answer: an alert or dialog is answered at once (as
// cancelled) and said on the output, instead of waiting for ever.
class UnattendedAnswers final : public DialogAnswering {
public:
    const Answer* Peek() const override { return nullptr; }
    bool MenusByInput() const override { return false; }
    bool Take(const Asked& question, Answer*) override {
        last_ = question;
        asked_ = true;
        Fail("nobody is there to answer");
        return false;
    }
    void Fail(const std::string& why) override {
        if (!asked_) {
            failures_.push_back(why);
            return;
        }
        last_.outcome = "unanswered: " + why;
        failures_.push_back(DescribeAsked(last_));
    }
    void Note(const std::string& outcome) override { last_.outcome = outcome; }
    void ShownAfter(const std::vector<std::string>&) override {}
    const std::vector<std::string>& failures() const override { return failures_; }

private:
    Asked last_;
    bool asked_ = false;
    std::vector<std::string> failures_;
};

UnattendedAnswers* g_headless_answers = nullptr;

void report_headless_questions() {
    if (!g_headless_answers) return;
    for (const std::string& f : g_headless_answers->failures())
        std::fprintf(stdout, "Lumivar: %s\n", f.c_str());
    std::fflush(stdout);
    delete g_headless_answers;
    g_headless_answers = nullptr;
}

int values_of(const ProgramOption& o) {
    int n = 0;
    for (const char* c = o.args; *c; ++c)
        if (*c != ' ' && (c == o.args || c[-1] == ' ')) ++n;
    return n;
}

const ProgramOption* program_option(std::span<const ProgramOption> options, const char* name) {
    for (const ProgramOption& o : options)
        if (std::strcmp(name, o.name) == 0) return &o;
    return nullptr;
}

// The one table of options and their value counts both this parser and the launch event's go
// by, so that no option's value is ever taken for a document.
std::vector<LaunchOption> launch_options(std::span<const ProgramOption> options) {
    std::vector<LaunchOption> out;
    for (const ProgramOption& o : options) out.push_back({o.name, values_of(o)});
    out.push_back({nullptr, 0});
    return out;
}

void print_usage(std::span<const ProgramOption> options, const ProgramUsage& program) {
    std::string usage = std::string("Usage: ") + program.program, line = usage;
    const ProgramOption* help = nullptr;
    for (const ProgramOption& o : options) {
        if (!*o.help) continue;
        if (std::strcmp(o.name, "--help") == 0) help = &o;
        const std::string item = std::string(" [") + o.name + (*o.args ? " " : "") + o.args + "]";
        if (line.size() + item.size() > 90) {
            usage += "\n";
            line = std::string(13, ' ');
            usage += line;
        }
        usage += item;
        line += item;
    }
    usage += std::string(" [FILE...]\n") + program.summary +
             "Without DISPLAY or WAYLAND_DISPLAY it says so and ends, unless QT_QPA_PLATFORM=offscreen\n"
             "or -platform offscreen asks for running off screen.\n";
    const auto describe = [&](const std::string& head, const char* text) {
        usage += "  " + head;
        if (head.size() + 2 < 22) {
            usage += std::string(20 - head.size(), ' ');
        } else {
            usage += "\n" + std::string(22, ' ');
        }
        for (const char* c = text; *c; ++c) {
            usage += *c;
            if (*c == '\n' && c[1]) usage += std::string(22, ' ');
        }
    };
    for (const ProgramOption& o : options) {
        if (!*o.help || &o == help) continue;
        describe(std::string(o.name) + (*o.args ? " " : "") + o.args, o.help);
    }
    describe("FILE...", "open these files once the program runs\n");
    if (help) describe("--help", help->help);
    std::fputs(usage.c_str(), stdout);
}

}  // namespace

// The settings folder a start of the program uses: one running program per folder.
std::string settings_folder_for_hand_over() {
    // Made if missing, as start-up makes it, so that every start names the same folder.
    FSRef ref;
    if (FSFindFolder(kUserDomain, kPreferencesFolderType, kCreateFolder, &ref) != noErr) {
        const char* config = std::getenv("XDG_CONFIG_HOME");
        const char* home = std::getenv("HOME");
        return config && config[0] == '/' ? std::string(config) + "/Lumivar"
                                          : std::string(home ? home : "") + "/.config/Lumivar";
    }
    return std::string(ref.path) + "/Lumivar";
}

int end_program(int status) {
    finish_opening_web_bundle();
    AEStopListeningForHandedDocuments();
    finalize_application(false);
    FSFlushFreshInstalls();
    close_wacom();
    // A check's questions are answered until here: the settings not kept are told at the end.
    report_headless_questions();
    PlatformEndApplication();
    return status;
}

void quit_program() {
    ProcessSerialNumber self;
    GetCurrentProcess(&self);
    SendAppleEvent(kCoreEventClass, kAEQuitApplication, self, typeNull, nullptr, 0);
}

int run_program(int argc, char** argv, std::span<const ProgramOption> options, const ProgramUsage& usage) {
    struct Given {
        const ProgramOption* option;
        ProgramOptionValues values;
    };
    std::vector<Given> given;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) break;
        const ProgramOption* option = program_option(options, argv[i]);
        if (!option) continue;
        const int values = values_of(*option);
        if (i + values >= argc) break;  // its values are missing: nothing more is an option
        given.push_back({option, argv + i + 1});
        i += values;
        if (std::strcmp(option->name, "--help") == 0 || std::strcmp(option->name, "-h") == 0) {
            print_usage(options, usage);
            return 0;
        }
        if (std::strcmp(option->name, "--version") == 0) {
            std::printf("%s %s\n", usage.program, LUMIVAR_VERSION);
            return 0;
        }
    }
    if (std::any_of(given.begin(), given.end(), [](const Given& g) { return g.option->answered; }))
        g_headless_answers = new UnattendedAnswers;
    leave_out_start_up_steps(usage.left_out);
    const std::vector<LaunchOption> launch = launch_options(options);
    const std::vector<std::string> given_documents = AELaunchDocuments(argc, argv, launch.data());
    // A program already running with these settings takes the files, and this start ends.
    const std::string settings_folder = settings_folder_for_hand_over();
    if (usage.hands_documents_over && AEHandDocumentsToRunningProgram(settings_folder, given_documents))
        return 0;
    // The welcome screen's web bundle loads while the toolkit connects to the display and the
    // program starts, the font configuration once there is a display to draw text on; their
    // first users wait for them.
    // The steps' large XML files are tokenised meanwhile too: first, as a thread made while the
    // bundle opens waits for the opening.
    read_start_up_resources_meanwhile();
    start_opening_web_bundle();
    if (!PlatformStartApplication(argc, argv)) {
        finish_opening_web_bundle();
        return 1;
    }
    PlatformLoadFontConfigurationMeanwhile();
    AEListenForHandedDocuments(settings_folder);
    InstallFlippers();
    // The program's own resources are the current resource file when its code starts; without
    // them it has no alert to say so with.
    if (OpenProgramResFile() == kResFileNotOpened) {
        std::fprintf(stderr, "Lumivar: the program's resource file \"%s/%s\" cannot be opened (%d).\n",
                     ProgramDataFolderPath().c_str(), kProgramResourceFileName, int(ResError()));
        finish_opening_web_bundle();
        AEStopListeningForHandedDocuments();
        PlatformEndApplication();
        return 1;
    }
    // The screen window: the menu bar strip and the desktop the program's windows go on.
    InitWindows();
    InitMenus();
    initializeNSApplication();
    // The command line arrives as the launch event once the main loop runs.
    // A workspace archive waits for the end of start-up, which imports it and switches to it.
    std::vector<std::string> documents;
    for (const std::string& d : given_documents) {
        std::string unused;
        if (IsWorkspaceArchiveName(d))
            CWorkspaceManager::GetInstance().ImportWorkspace(d, unused);
        else
            documents.push_back(d);
    }
    AESendLaunchDocuments(documents);
    // From the first of start-up's many readers of the settings file (a palette's saved state as
    // the services below read the interface) to the last step, they take one opening of it.
    hold_settings_file();
    // What each subsystem asks of those above it, before any of them starts.
    install_brush_services();
    install_material_services();
    install_document_model_services();
    install_tool_edit_window_services();
    install_composite_model_services();
    InstallMipServices();
    install_contents_services();
    install_framework_host_services();
    for (const Given& g : given)
        if (g.option->before) g.option->before(g.values);
    install_localized_resources();
    install_command_table_hooks();
    // The shortcut sets are stored as the menus are read.
    install_shortcuts_host();
    install_undo();
    install_selection_palette_links();
    // The layer list's helper and the layer controls' procedures are found as the palettes are
    // read.
    install_layer_list_operations();
    install_channel_list_operations();
    install_layer_attribute_operations();
    install_look_selector_operations();
    install_category_selector_operations();
    install_color_selectors();
    install_script_selector_operations();
    install_drop_down_host();
    // The colour palette's procedures, in place before the palettes are read.
    install_current_color_operations();
    install_color_picker_procedures();
    install_color_wheel_panel();
    install_color_swatch_panel();
    install_color_mixer_panel();
    static const ColorWheelServices wheel{[] { return prefs.wheel_mode; },
                                          [](short mode) { prefs.wheel_mode = mode; },
                                          [] { return prefs.color_tooltip != 0; },
                                          [](bool on) { prefs.color_tooltip = on ? 1 : 0; }, nullptr};
    install_color_wheel_services(&wheel);
    install_info_palette();
    static const InfoPaletteServices info{[] { return prefs.units; },
                                          [](double pixels, short unit, double resolution) {
                                              return pixels2units(pixels, unit, resolution, 0);
                                          },
                                          [](InfoPageFormat& format) {
                                              return info_page_format(print_page_format(),
                                                                      GetSizeToFit(), &format);
                                          }};
    install_info_palette_services(&info);
    install_color_set_host();
    // The brush controls' procedures and script handlers, before the palettes and scripts.
    install_brush_controls_host();
    // The text tool's settings and font menu, whose pop-ups are stuffed as the palettes are read.
    install_text_settings_host();
    // The perspective grid's slider and controls, bound as the palettes are read.
    install_grid_controls();
    // The brush tracker's palette object makes its helper as the palettes are read.
    install_brush_tracker_display();
    // The view zoom, the tool palettes and the tool changes with their script commands.
    install_view_tool_services();
    // The stroke commands, their script commands and the tools with brushes of their own.
    install_stroke_host();
    install_stored_stroke_menu();
    // Cloning, the straight-line style and the edit window's document commands.
    install_clone_host();
    // The grid overlay's toggles and the perspective tool's handles.
    install_grid_host();
    // Make Fractal Pattern, Make Paper and Maze with their dialogs and tokens.
    install_patterns_host();
    // The rulers' toggles, their presses and the guides they make.
    install_rulers_host();
    // The plug-in host's alerts and refreshes, and the picks of the plug-ins' menu items.
    install_plugins_host();
    // Annotations: the annotate dialog, their display and token 87.
    install_annotation_host();
    install_custom_palette_dialogs();
    install_script_shell_services();
    install_script_commands();
    // The scripts palette's controls, list and their dialogs, after the record command.
    install_script_palette_host();
    install_color_scripts();
    install_paper_scripts();
    install_pattern_scripts();
    install_weave_scripts();
    install_pattern_body_scripts();
    install_portfolio_scripts();
    install_pattern_capture_scripts();
    install_gradient_scripts();
    install_express_in_image_scripts();
    install_layer_path_scripts();
    install_water_color_scripts();
    // A played "create_water_color" makes the watercolour layer the command makes.
    make_water_color_floater = [](bool above_current) -> layer* {
        return do_new_water_color_layer(false, above_current) ? usable_water_color_layer()
                                                              : nullptr;
    };
    install_wet_media_commands();
    install_mixer_host();
    install_impasto_dialog();
    install_file_commands();
    install_change_file_script();
    install_operation("can_reselect", can_reselect);
    install_selection_host();
    install_canvas_edits_host();
    install_effects_host();
    install_chroma_script_host();
    install_fill_commands_host();
    install_clipboard_host();
    install_dropper_host();
    install_layer_traversal_operations();
    install_layer_stacking_scripts();
    install_layer_stacking_operations();
    install_layer_attribute_scripts();
    install_layer_option_scripts();
    install_layer_option_operations();
    install_palette_context_menus();
    // The painting switches are the preference record's.
    static const PaintingSwitches switches{&prefs.pick_up_underlying, &prefs.preserve_transparency,
                                           &prefs.auto_select_layer, nullptr};
    install_painting_switches(&switches);
    install_thumb_list_operations();
    install_shell_command_operations();
    install_document_window_services();
    install_doc_buttons_host();
    install_palette_web_views();
    install_movies_host();
    install_nozzle_host();
    install_menu_picks();
    install_main_dispatcher_services();
    install_brush_tracker_host();
    install_brush_creator_host();
    install_brush_drawer_host();
    install_brush_library_host();
    install_presets_host();
    install_underpainting_host();
    install_auto_painting_host();
    install_composition_grids_host();
    bind_slider_variables();
    install_quit_hooks();
    install_send_email();
    wk_suppress_progress = 1;
    // What start-up makes afresh from the program's own data waits for no disk until the
    // first input (see below).
    FSOpenFreshInstalls();
    if (!main_init1()) {
        report_headless_questions();
        AEStopListeningForHandedDocuments();
        PlatformEndApplication();
        return 1;
    }
    // A start-up that stopped at a failing step ends with failure, once its alert was shown.
    if (!main_init2()) {
        report_headless_questions();
        return end_program(1);
    }
    end_settings_file_hold();
    wk_suppress_progress = 0;
    // After the plug-ins have loaded, at the first input: never from inside what first needed
    // them (a menu opening), and over the first frame rather than before it.
    RunAfterFirstInput(alert_plugins_left_out);
    // The papers' texture previews, once the paper library is open. Their list renders every
    // preview it has room for even while its palette is hidden, as it is at start, so they are
    // made after the first frame, a preview at a time; anything asking sooner makes them then.
    RunAfterFirstInputInSteps(AppliedTexturePreviews::makeAheadStep);
    // What start-up installed afresh (a first start's default libraries and settings) reaches
    // the disk on a thread of its own, off the first frame's road.
    // Their changes left in the open files (a fresh library copy's icons) are written first.
    RunAfterFirstInput(UpdateFreshResFiles);
    RunAfterFirstInput(FSFlushFreshInstallsMeanwhile);
    Layers::getInstance();
    // A picture another program left on the clipboard is the scrap from the painter's first
    // input on (a command key and a click in the menu bar read it again anyway): reading it asks
    // the clipboard's owner what it holds, over the first frame rather than before it.
    RunAfterFirstInput(update_private_scrap);
    for (const Given& g : given)
        if (g.option->after) g.option->after(g.values);
    main_loop(true);
    // Every check given has its say, passed or not, before the questions nobody answered.
    bool passed = true;
    for (const Given& g : given)
        if (g.option->passed && !g.option->passed()) passed = false;
    return end_program(passed ? 0 : 1);
}
