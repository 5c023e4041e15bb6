// The running checks' program: the program itself, run through the same start-up, main loop,
// screen window and input road, with one option for each check that drives it by injected input
// and says what it saw. Built only with the tests; the shipped program carries none of this.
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
#include "tests/checks/ClipboardCheck.h"
#include "tests/checks/ColorManagementCheck.h"
#include "editing/selection/Clipboard.h"
#include "tests/checks/BrushControlsCheck.h"
#include "tests/checks/BrushSectionControlsCheck.h"
#include "tests/checks/VariantPreviewCheck.h"
#include "tests/checks/KindPopupsCheck.h"
#include "tests/checks/TrackerCheck.h"
#include "tests/checks/MediaControlsCheck.h"
#include "tests/checks/StrokeControlsCheck.h"
#include "tests/checks/ExpressionPopupsCheck.h"
#include "tests/checks/StoredStrokesCheck.h"
#include "tests/checks/BrushCreatorCheck.h"
#include "tests/checks/BrushCreatorWindowCheck.h"
#include "tests/checks/StrokeDesignerCheck.h"
#include "tests/checks/BrushCreatorViewsCheck.h"
#include "tests/checks/BrushKindsCheck.h"
#include "tests/checks/BrushLibraryCheck.h"
#include "tests/checks/FullRecordingCheck.h"
#include "app/startup/AppleEventHandlers.h"
#include "app/hosts/BrushDataSources.h"
#include "tests/checks/CloneCheck.h"
#include "tests/checks/StrokeCheck.h"
#include "app/hosts/StoredStrokeMenu.h"
#include "app/startup/EventDispatch.h"
#include "app/hosts/PluginsHost.h"
#include "app/files/FileCommands.h"
#include "app/hosts/ShellCommandOperations.h"
#include "app/workspace/Templates.h"
#include "commands/picks/HelpPages.h"
#include "app/resources/LocalizedResources.h"
#include "app/startup/MainLoop.h"
#include "tests/checks/PaintCheck.h"
#include "tests/checks/PenCheck.h"
#include "tests/checks/ShapeStructureCheck.h"
#include "tests/checks/QuickCurveCheck.h"
#include "tests/checks/ReplayedEditsCheck.h"
#include "tests/checks/SelectionPathCheck.h"
#include "app/startup/MenuLoading.h"
#include "app/workspace/PreferenceRecords.h"
#include "tests/checks/HandOverCheck.h"
#include "tests/checks/HookCheck.h"
#include "tests/checks/WorkspaceCheck.h"
#include "app/startup/QuitCheck.h"
#include "app/resources/ResourceFlippers.h"
#include "tests/checks/PaletteCheck.h"
#include "tests/checks/PaletteControlsCheck.h"
#include "tests/checks/ToolboxCheck.h"
#include "tests/checks/PaletteObjectsCheck.h"
#include "tests/checks/ColorSetCheck.h"
#include "tests/checks/CustomPalettesCheck.h"
#include "tests/checks/ColorsCheck.h"
#include "app/dialogs/ScriptLibraryDialog.h"
#include "document/layers/LayerPaths.h"
#include "tests/checks/ScriptPlayCheck.h"
#include "tests/checks/BucketCheck.h"
#include "tests/checks/CaptureCheck.h"
#include "tests/checks/PathCheck.h"
#include "tests/checks/SelectionPaletteCheck.h"
#include "tests/checks/SelectToolCheck.h"
#include "tests/checks/WandCheck.h"
#include "tests/checks/GhostCheck.h"
#include "tests/checks/TrackingCheck.h"
#include "tests/checks/PreviewCheck.h"
#include "tests/checks/EffectsCheck.h"
#include "tests/checks/ContextMenusCheck.h"
#include "tests/checks/FillCommandsCheck.h"
#include "tests/checks/CustomTileCheck.h"
#include "tests/checks/ExpressTextureCheck.h"
#include "tests/checks/GenerativeCheck.h"
#include "tests/checks/ReliefEffectsCheck.h"
#include "tests/checks/FileDialogsCheck.h"
#include "tests/checks/ImagePortfolioCheck.h"
#include "tests/checks/LibraryMoversCheck.h"
#include "tests/checks/LibraryBrowserCheck.h"
#include "tests/checks/DocumentPreviewsCheck.h"
#include "tests/checks/FiltersCheck.h"
#include "tests/checks/LightingCheck.h"
#include "tests/checks/SelectiveColourCheck.h"
#include "tests/checks/PrintEffectsCheck.h"
#include "tests/checks/SpotSketchCheck.h"
#include "tests/checks/PrintingCheck.h"
#include "tests/checks/DistortionsCheck.h"
#include "tests/checks/FocusBlursCheck.h"
#include "tests/checks/ElementEffectsCheck.h"
#include "tests/checks/MappedPlaybackCheck.h"
#include "tests/checks/NewImageCheck.h"
#include "tests/checks/CustomizeWorkspaceCheck.h"
#include "tests/checks/PrefsCheck.h"
#include "tests/checks/ShortcutKeysCheck.h"
#include "tests/checks/MarblingCheck.h"
#include "tests/checks/NamedPresetsCheck.h"
#include "tests/checks/ShapeCheck.h"
#include "tests/checks/TextCheck.h"
#include "tests/checks/TextHandlesCheck.h"
#include "tests/checks/TextMoveCheck.h"
#include "tests/checks/TextSettingsCheck.h"
#include "tests/checks/LegacyControlsCheck.h"
#include "tests/checks/ChannelsCheck.h"
#include "tests/checks/ScriptFramesCheck.h"
#include "tests/checks/ScriptsPaletteCheck.h"
#include "tests/checks/CloningCheck.h"
#include "tests/checks/ImageHoseCheck.h"
#include "tests/checks/NozzleFilesCheck.h"
#include "tests/checks/GradientEditorCheck.h"
#include "tests/checks/GradientsCheck.h"
#include "tests/checks/WeavesCheck.h"
#include "tests/checks/PatternCaptureCheck.h"
#include "tests/checks/RecordedItemsCheck.h"
#include "tests/checks/LibraryCheckoutCheck.h"
#include "tests/checks/PatternsCheck.h"
#include "tests/checks/PapersCheck.h"
#include "tests/checks/PatternPaletteCheck.h"
#include "tests/checks/SourceImageCheck.h"
#include "tests/checks/UnderpaintingCheck.h"
#include "tests/checks/AutoPaintingCheck.h"
#include "tests/checks/AutoPaintingPaletteCheck.h"
#include "tests/checks/CompositionGridsCheck.h"
#include "tests/checks/MethodsCheck.h"
#include "tests/checks/PictureFilesCheck.h"
#include "tests/checks/PSDFilesCheck.h"
#include "tests/checks/SmearCheck.h"
#include "tests/checks/AnnotationCheck.h"
#include "tests/checks/MosaicCheck.h"
#include "tests/checks/MosaicDialogCheck.h"
#include "tests/checks/TesselationCheck.h"
#include "tests/checks/DocWindowButtonsCheck.h"
#include "tests/checks/PaletteWebViewCheck.h"
#include "tests/checks/StraightLinesCheck.h"
#include "tests/checks/GridCheck.h"
#include "tests/checks/MixerCheck.h"
#include "tests/checks/FloatCheck.h"
#include "tests/checks/GIFCheck.h"
#include "tests/checks/JPEGCheck.h"
#include "tests/checks/FrameStackCheck.h"
#include "tests/checks/MovieMenuCheck.h"
#include "tests/checks/RenderCacheCheck.h"
#include "tests/checks/UnbuiltCommandsCheck.h"
#include "tests/checks/MenuCommandsCheck.h"
#include "tests/checks/ChromaScriptCheck.h"
#include "tests/checks/MatchColorCheck.h"
#include "tests/checks/NumberPatternsCheck.h"
#include "tests/checks/LensCheck.h"
#include "tests/checks/BuiltinLayersCheck.h"
#include "tests/checks/MissingPluginCheck.h"
#include "tests/checks/EdgeLayersCheck.h"
#include "tests/checks/LiquidLayersCheck.h"
#include "tests/checks/ArtSuitesCheck.h"
#include "tests/checks/VectorFormatCheck.h"
#include "tests/checks/PluginDialogCheck.h"
#include "tests/checks/PluginBrushCheck.h"
#include "tests/checks/BuiltinBrushCheck.h"
#include "tests/checks/PSShippedCheck.h"
#include "tests/checks/PluginsCheck.h"
#include "tests/checks/InputWaitCheck.h"
#include "plugins/host/PluginModules.h"
#include "tests/checks/TypingCheck.h"
#include "tests/checks/DialogControlsCheck.h"
#include "tests/checks/DocumentInfoCheck.h"
#include "tests/checks/LayersPanelCheck.h"
#include "tests/checks/ThumbnailBrowserCheck.h"
#include "tests/checks/EmailCheck.h"
#include "tests/checks/WelcomeCheck.h"
#include "app/web/WelcomeScreen.h"
#include "tests/checks/LayerCommitCheck.h"
#include "tests/checks/ReferenceCheck.h"
#include "tests/checks/LayersCheck.h"
#include "tests/checks/SectionPalettesCheck.h"
#include "tests/checks/PaletteLayoutsCheck.h"
#include "tests/checks/FrameworkCheck.h"
#include "tests/checks/PresetCheck.h"
#include "tests/checks/ImageListCheck.h"
#include "tests/checks/ThumbnailCheck.h"
#include "tests/checks/SelectionCheck.h"
#include "tests/checks/VariantPaintCheck.h"
#include "tests/checks/VariantStrokesCheck.h"
#include "tests/checks/TransformCheck.h"
#include "tests/checks/TransformToolCheck.h"
#include "tests/checks/CanvasEditsCheck.h"
#include "tests/checks/LayerTransformsCheck.h"
#include "tests/checks/NewLayerKindsCheck.h"
#include "tests/checks/ShapeColoursCheck.h"
#include "tests/checks/TextDropperCheck.h"
#include "tests/checks/TextPageCheck.h"
#include "tests/checks/CropCheck.h"
#include "tests/checks/SelectionScaleCheck.h"
#include "tests/checks/RulersCheck.h"
#include "tests/checks/SnapToShapeCheck.h"
#include "tests/checks/PerspectiveGridPageCheck.h"
#include "tests/checks/GridToolPagesCheck.h"
#include "tests/checks/DragOutCheck.h"
#include "tests/checks/RotatePageCheck.h"
#include "tests/checks/ToolPagesCheck.h"
#include "tests/checks/ResizeCheck.h"
#include "tests/checks/ImageSlicerCheck.h"
#include "app/startup/StartUp.h"
#include "app/resources/StringSubstitution.h"
#include "app/resources/ToolboxUtilities.h"
#include "app/workspace/RecentDocuments.h"
#include "app/workspace/WorkspaceCommands.h"
#include "brushes/controls/ColorVariability.h"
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
#include "editing/selection/SelectionPalette.h"
#include "editing/selection/SelectionState.h"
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
#include "palettes/panels/ChannelList.h"
#include "palettes/panels/LayerList.h"
#include "palettes/panels/MaskColor.h"
#include "commands/menus/PaletteContextMenu.h"
#include "palettes/panels/LayerAttributes.h"
#include "palettes/panels/LayerOptions.h"
#include "palettes/panels/LayerStacking.h"
#include "palettes/panels/LayerTraversal.h"
#include "palettes/panels/ThumbListSettings.h"
#include "palettes/panels/Thumbnails.h"
#include "platform/core/Ticks.h"
#include "platform/qd/Cursors.h"
#include "platform/resources/Resources.h"
#include "platform/system/PlatformApp.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/FileCalls.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/MenuTracking.h"
#include "platform/ui/Menus.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/WindowsInternal.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/files/ScriptFile.h"
#include "scripts/registry/ScriptHandlerRows.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/text/ScriptTextInput.h"
#include "painting-aids/grids/GridSnapping.h"
#include "tools/commands/CloneCommands.h"
#include "tools/cursor/CCursor.h"
#include "tools/shapes/CurveDrawing.h"
#include "window/display/MacEditArea.h"
#include "tools/stroke/PointSpooler.h"
#include "window/document/DocumentCreation.h"
#include "app/startup/ProgramRun.h"

namespace {

// The start-up trace: every step as it ends, with its time, and the main loop's first wait.
void trace_step(int stage, int number, const StartUpStep& step, bool ok, double seconds) {
    // Stage and number are printed as one label and the time is turned from seconds into
    // milliseconds: step 5 of stage 2 taking 0.0123456 seconds comes out as "step 2.5" and "12.346
    // ms". A step that failed gets the same line with the word failed, so the trace has no gap at
    // it.
    std::printf("Lumivar: step %d.%d %s: %s in %.3f ms\n", stage, number, step.name,
                ok ? "done" : "failed", seconds * 1000.0);
    // Standard output to a pipe or a file is buffered in blocks. Without the flush the lines of
    // the finished steps would still be in the process if a later step crashed or hung, which is
    // when the trace is wanted most.
    std::fflush(stdout);
}


// The start-up check: at its first wait the program sends itself the quit event, which the
// loop then dispatches to the quit check like any other.
void quit_at_first_wait(const EventRecord&) {
    // The observer is taken away before the quit is asked for. The loop may wait again before the
    // quit event is handled, and an observer still in place would then print the line and send the
    // event a second time.
    SetMainLoopWaitObserver(nullptr);
    // Said before the quit, so that a run that hangs while shutting down has still reported that
    // start-up reached the main loop.
    std::fputs("Lumivar: started; quitting at the main loop's first wait.\n", stdout);
    std::fflush(stdout);
    quit_program();
}

// The settings openings check: every opening of a file from before start-up's first reader of
// the settings to the end of its last step is recorded, and the settings file's are told.
FileCallRecorder* g_start_up_calls = nullptr;

// Runs as the option's callback before start-up, since an opening made before the recorder exists
// would be missing from the count. All of start-up lies between this call and
// tell_settings_openings(), so the recorder lives on the heap under a global pointer and is
// deleted there.
void record_start_up_openings() { g_start_up_calls = new FileCallRecorder; }

// Runs as the option's callback once start-up is done and uses the recorder without a test for
// null. It therefore needs record_start_up_openings() to have run first, and the table's row for
// the option names both functions for that reason.
void tell_settings_openings() {
    // Asked for only now, so the count is taken against the path the contents manager gives when
    // start-up is over.
    const std::string path = ContentsManager::GetInstance().GetLumivarSettingsPath();
    // Copied into a local before the recorder goes, since the line that prints it comes after the
    // delete.
    const size_t n = g_start_up_calls->Count("open", path);
    delete g_start_up_calls;
    // Set to null after the delete, so that the global does not keep pointing at freed memory for
    // the rest of the run.
    g_start_up_calls = nullptr;
    // The word follows the number: 1 prints "1 time", while 0 and 2 print "0 times" and "2 times".
    // The count is only reported; the option has no pass function, so no number fails the run.
    std::printf("Lumivar: start-up opened the settings file %zu %s.\n", n,
                n == 1 ? "time" : "times");
    std::fflush(stdout);
}

// The plug-ins' start-up benchmark: the plug-ins open with the work left for the first idle
// wait, so the program quits at the first wait after that work has run.
void quit_after_first_idle_work(const EventRecord& event) {
    // Until the deferred work has run this returns and leaves the observer in place, so the
    // question is put again at the next wait. Once it has run, quit_at_first_wait() takes over and
    // removes the observer itself.
    if (FirstInputWorkDone()) quit_at_first_wait(event);
}

// The display check: once the window system shows the screen window (within ten seconds), what
// the display shows is written to a PNG file and described in one line, then the program quits.
const char* g_show_file = nullptr;
// Becomes true only after the display was grabbed and the PNG file written. A window that never
// appeared, a failed grab and a failed write all leave it false, and the option's pass function
// returns it as it stands.
bool g_shown = false;

// Called at each wait of the main loop until it removes itself, and works as a small state machine
// over time: it returns early while the window is not shown and time is left, and again for a
// short while after the window first shows. Then it runs through once, reports and quits, whether
// or not the window was ever shown.
void show_at_wait(const EventRecord&) {
    // Both keep their values from one wait to the next. first is the tick of the first call and
    // shown_at the tick of the first sighting, with 0 for not seen yet. The ages are differences
    // of unsigned numbers, so they survive a wrap of the tick counter: from 0xFFFFFFF0 to 0x10 is
    // 32 ticks.
    static UInt32 first = TickCount(), shown_at = 0;
    std::string system;
    // Fills in system as well, which both the success line and the failure line print, so the call
    // is made before the waiting is decided.
    const bool shown = ScreenShownOnDisplay(&system);
    // Set at the first sighting only. If later waits moved it, the 30 ticks would start again each
    // time and the grab would never be made. At 60 ticks a second the pause is half a second, and
    // the 600 ticks allowed for the window to appear are ten seconds.
    if (shown && !shown_at) shown_at = TickCount();
    // A few waits after it is shown, so that it has drawn itself.
    if (shown ? TickCount() - shown_at < 30 : TickCount() - first < 600) return;
    // From here the function runs to its end exactly once. The observer goes before the slow work
    // of grabbing and writing, so no later wait can start the report again.
    SetMainLoopWaitObserver(nullptr);
    ScreenPixels pixels;
    // The order of the conditions matters. When the time has run out shown is false and nothing is
    // grabbed, and the file is written only from a grab that succeeded. Whichever of the three
    // fails, the other branch reports it and g_shown stays false.
    if (shown && GrabDisplay(&pixels) && WritePixelsPNG(pixels, g_show_file)) {
        // The titles are joined into one string with commas between them, so the report names the
        // menus that the menu bar holds at the moment of the grab.
        std::string titles;
        for (const std::string& t : ScreenMenuBarTitles()) titles += (titles.empty() ? "" : ", ") + t;
        // The colours of the menu bar strip: its background and the titles drawn over it.
        std::vector<UInt32> colours;
        // The rows stop at the smaller of the menu bar's height and the picture's, so no pixel is
        // read below a picture that is shorter than the menu bar. Each colour is kept once. A
        // strip of one flat colour gives a count of 1, which means that no title can be seen on
        // it, while drawn titles raise the count.
        for (int v = 0; v < std::min<int>(GetMBarHeight(), pixels.height); ++v)
            for (int h = 0; h < pixels.width; ++h)
                if (std::find(colours.begin(), colours.end(), pixels.at(h, v)) == colours.end())
                    colours.push_back(pixels.at(h, v));
        std::printf("Lumivar: shown on the display (%s): window %d x %d; menu bar: %s; its strip "
                    "shows %zu colours; written to %s.\n",
                    system.c_str(), pixels.width, pixels.height, titles.c_str(), colours.size(),
                    g_show_file);
        // Set before the placement of the window is looked at. What follows is a report for the
        // reader of the output and does not change whether the check passes.
        g_shown = true;
        // Whatever the window manager made of the screen window (less than the display below
        // its title bar, or the display's size placed below it), the desktop is what the display
        // shows of it, and every window lies wholly there.
        Rect client{}, display{}, desktop{};
        // Read whether or not the window's place is known, as the desktop's size is set against
        // what the display shows of it in the line printed below.
        GetAvailableWindowPositioningBounds(nullptr, &desktop);
        // Where the two rectangles cannot be had, only this second line of the report is left out;
        // the first one has been printed and the check has passed by then.
        if (ScreenWindowOnDisplay(&client, &display)) {
            // Turns the visible edge of the display into the coordinates of the window's own area,
            // in which the desktop is laid out. For a client area from (0, 30) to (1280, 1054) on
            // a 1280 x 1024 display, right is 1280 - 0 = 1280 and bottom is 1024 - 30 = 994, so
            // the lowest 30 rows of the area cannot be seen.
            const short right = short(std::min(client.right, display.right) - client.left),
                        bottom = short(std::min(client.bottom, display.bottom) - client.top);
            // Collects the windows whose outer frame reaches beyond that visible part. With a
            // visible part of 1280 x 994, a window ending at (1280, 1000) is listed with those two
            // numbers, and one ending at (1280, 994) is not, since the edge itself is allowed.
            std::string past;
            for (const WindowPaintInfo& w : WMVisibleWindowsBackToFront())
                if (w.structure.right > right || w.structure.bottom > bottom)
                    past += (past.empty() ? "" : ", ") +
                            ("\"" + w.title + "\" to (" + std::to_string(w.structure.right) + ", " +
                             std::to_string(w.structure.bottom) + ")");
            // Puts the sizes and positions side by side: the client area, its corner on the
            // display, the display's size, the visible part and the desktop. An empty list of
            // windows is printed as "none", so the line has the same shape in each case.
            std::printf(
                "Lumivar: the window manager put the screen window's %d x %d client area at "
                "(%d, %d) on the %d x %d display, which shows it to (%d, %d); the desktop reaches "
                "(%d, %d); windows past what the display shows: %s.\n",
                client.right - client.left, client.bottom - client.top, client.left, client.top,
                display.right - display.left, display.bottom - display.top, right, bottom,
                desktop.right, desktop.bottom, past.empty() ? "none" : past.c_str());
        }
    } else {
        // Covers the window that did not appear in time as well as a grab or a file that failed.
        // The text in brackets is what ScreenShownOnDisplay() put into system.
        std::printf("Lumivar: not shown on the display (%s).\n", system.c_str());
    }
    // Flushed before the quit so that the report is out even if the shut-down does not finish.
    std::fflush(stdout);
    // Both outcomes quit in the same way. What separates them is g_shown, which the option's pass
    // function reads.
    quit_program();
}

// The menu-pick check: at its first wait with nothing left to do the program clicks the title of
// a menu in its menu bar, and the menu that opens is answered with the item.
const char* g_pick_menu = nullptr;
// This and the menu's title are pointers to the option's values and not copies. The texts have to
// stay valid until report_pick() prints them, well after the callback that set them has returned.
const char* g_pick_item = nullptr;
// Null until the click is made. It cannot be a local of the function that makes it, because the
// injected click is handled only after that function has returned to the main loop. report_pick()
// deletes it.
DialogAnswerer* g_pick_answers = nullptr;

void pick_at_first_idle_wait(const EventRecord& event) {
    // The documents named on the command line are open and drawn once a wait finds nothing.
    if (event.what != nullEvent) return;
    // Removed at the first wait that found nothing, so the title is clicked once. Further down
    // another observer takes its place to end the run.
    SetMainLoopWaitObserver(nullptr);
    Rect title{};
    MenuRef menu = FindMenuBarMenuByTitle(g_pick_menu);
    // The menu has to be in the menu bar and its title has to have a place on the screen, since
    // the click below is aimed at that rectangle.
    if (!menu || !GetMenuTitleBounds(menu, &title)) {
        std::fprintf(stdout, "Lumivar: no menu \"%s\" in the menu bar.\n", g_pick_menu);
        std::fflush(stdout);
        // Ends the process here with what end_program(1) returns and does not go back to the main
        // loop for a quit. g_pick_answers is still null at this point, and report_pick() takes a
        // null pointer as nothing to complain of, so a normal quit would hide the missing menu.
        std::exit(end_program(1));
    }
    // Made only once the menu is known to exist, so a pointer that is not null means that a click
    // was really sent.
    g_pick_answers = new DialogAnswerer;
    // Queued before the click goes in, because the menu asks for its answer while the click is
    // being handled. The item is given as a list, which for this option is one name deep; the
    // plug-in menu check passes a submenu and an item.
    g_pick_answers->PickMenuItem(g_pick_menu, {g_pick_item});
    // Two pixels in from the left edge of the title and half-way down, a point that lies inside
    // even a short title. A title from top 0 to bottom 22 is clicked at row 11.
    const short h = short(title.left + 2), v = short((title.top + title.bottom) / 2);
    // InjectMouse() takes the horizontal coordinate before the vertical one, the other way round
    // from a Point's members.
    InjectMouse(kEventMouseDown, h, v);
    // The release goes in together with the press, at the same place, so the main loop finds a
    // complete click and the menu opens as it does for a painter who clicks and lets go.
    InjectMouse(kEventMouseUp, h, v);
    // A pick that does not end the program is followed by a quit once it has been handled.
    SetMainLoopWaitObserver([](const EventRecord& e) {
        // The waits that deliver the press and the release come here too, with events that are not
        // null, and must not quit. A null event means that the queue is empty, so the click has
        // been taken and the command picked has run.
        if (e.what != nullEvent) return;
        // Cleared before the quit for the same reason as in the start-up check: a further idle
        // wait would ask for it again.
        SetMainLoopWaitObserver(nullptr);
        quit_program();
    });
}

// Before the painter's first input the plug-ins have not loaded; the Layers menu opened from
// its title in the menu bar then (as a click on it does, here before that first input) loads
// them as its Dynamic Plugins submenu fills: the pick finds a built-in plug-in's kind there,
// enabled or greyed as the menu update left the others without a document.
bool g_plugin_menu_passed = false;

// Unlike the menu-pick check this one injects nothing. It calls MenuSelect() directly from the
// first wait, because an injected click would count as the first input, and that input is what the
// plug-ins' loading is otherwise left for.
void plugin_menu_at_first_wait(const EventRecord&) {
    // Taken away before the menu opens, so that the waits after this one do not run the whole
    // check again.
    SetMainLoopWaitObserver(nullptr);
    // Has to be read before MenuSelect(), since filling the submenu is what loads the plug-ins.
    // The check passes only if this is false and the same question asked afterwards gives true.
    const bool loaded_before = plugins_loaded();
    std::printf("Lumivar: the plug-ins had loaded before the first input: %s.\n",
                loaded_before ? "yes" : "no");
    Rect title{};
    // The result is tested before use further down. Without the menu no pick is made, the outcome
    // reads "not opened" and the check fails through its last condition.
    MenuRef menu = FindMenuBarMenuByTitle("Layers");
    // Can live on the stack, as MenuSelect() returns only when the menu is closed, so the answer
    // is used up before this function ends.
    DialogAnswerer answers;
    // Names the way down: first the submenu's title and then the item in it. Opening the submenu
    // makes it fill.
    answers.PickMenuItem("Layers", {"Dynamic Plugins", "Glass Distortion"});
    if (menu && GetMenuTitleBounds(menu, &title))
        MenuSelect(Point{short((title.top + title.bottom) / 2), short(title.left + 2)});
    // After a pick MenuSelect() leaves the title of the chosen menu highlighted until the caller
    // clears it, which is what menu 0 does. Its result is dropped here, so the picked command is
    // not run.
    HiliteMenu(0);
    // Each failure is printed by itself, which tells a menu that lacked the submenu from a submenu
    // that lacked the item.
    for (const std::string& f : answers.failures()) std::printf("Lumivar: %s\n", f.c_str());
    // back() of an empty vector is undefined, so the empty case is sorted out first. The last
    // entry is the one wanted, being the latest thing that was answered.
    const std::string outcome =
        answers.asked().empty() ? "not opened" : answers.asked().back().outcome;
    // Asks plugins_loaded() again after the menu has closed, so the two printed lines together
    // show the state before and after it opened.
    std::printf("Lumivar: Layers > Dynamic Plugins: %s; the plug-ins %s loaded.\n", outcome.c_str(),
                plugins_loaded() ? "have" : "have not");
    // Four things are required: nothing loaded beforehand, everything loaded now, no complaint
    // from the answerer, and the plug-in's name in the outcome. Loading too early fails the check
    // as surely as not loading at all. Whether the item was enabled is not asked.
    g_plugin_menu_passed = !loaded_before && plugins_loaded() && answers.failures().empty() &&
                           outcome.find("Glass Distortion") != std::string::npos;
    std::fflush(stdout);
    quit_program();
}

// How the pick went; false when the menu was not opened or not answered as asked.
bool report_pick() {
    // Null means that no click was sent or that the report was given before. Neither is counted
    // against the run here, as the case of a missing menu has already ended the process with its
    // own status.
    if (!g_pick_answers) return true;
    // An answer still pending means that the menu it was meant for never opened. The answerer may
    // have no failure to tell in that case, so both are asked.
    bool ok = g_pick_answers->pending() == 0 && g_pick_answers->failures().empty();
    // The failures are printed whatever ok says, so a failed pick shows its reason.
    for (const std::string& f : g_pick_answers->failures())
        std::fprintf(stdout, "Lumivar: %s\n", f.c_str());
    // What the menu showed as it opened: its items' enabling, marks and labels of the moment.
    for (const Asked& q : g_pick_answers->asked())
        for (const std::string& line : q.lines)
            std::fprintf(stdout, "Lumivar: %s shows: %s\n", q.title.c_str(), line.c_str());
    // Printed only when the pick went as asked. The two names are the ones given on the command
    // line.
    if (ok)
        std::fprintf(stdout, "Lumivar: picked %s > %s from the menu bar.\n", g_pick_menu,
                     g_pick_item);
    std::fflush(stdout);
    // Deleted after the loops above, which read the texts it owns. The pointer is cleared next, so
    // a second call returns true and does not touch the freed object.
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
    // Walks the tree depth first, a parent before its children, and adds to the one string passed
    // down through the recursion. An object of another class adds nothing itself, but its children
    // are still visited.
    if (auto* button = dynamic_cast<Button*>(object)) {
        // An empty string means that this is the first button, which gets the word in front; later
        // ones get a comma. Two buttons at 10 and 40 with the first one down give " buttons at 10
        // down, at 40".
        out += out.empty() ? " buttons" : ",";
        out += " at " + std::to_string(button->getObjectRect().x);
        // Only the down state is marked, so a button without the word is in one of its other
        // states.
        if (button->getState() == Button::kStateDown) out += " down";
    }
    // The object is used here without a test, so a null root or child must not be passed in.
    for (IFrameworkObject* child : object->getChildren()) describe_buttons(child, out);
}

// Listens to the item factory from before start-up on and so reports the first building of the
// objects and the one after the screen configuration changes, each with one line.
void report_layout(const std::string& message) {
    // The listener receives other messages too; these are dropped here without a word.
    if (message != "application-loaded") return;
    using Vexlo::Lumivar::Framework::ItemFactory;
    // One string is used for all the roots, so the heading word appears once and the commas run on
    // from one root to the next.
    std::string buttons;
    for (auto* root : ItemFactory::instance()->roots()) describe_buttons(root, buttons);
    // The colour is printed as six hexadecimal digits with zeros in front, so 0x1A2B comes out as
    // 001A2B. The text of the buttons brings its own leading space, and with no buttons the line
    // ends in ";.".
    std::printf("Lumivar: application-loaded reached %zu framework roots; palette background "
                "%06lX;%s.\n",
                ItemFactory::instance()->roots().size(),
                Vexlo::Lumivar::Framework::GetBackgroundColor(), buttons.c_str());
    // Flushed at each broadcast, so the lines stay in order with those of the later steps when one
    // of them fails.
    std::fflush(stdout);
}

// Has to run before start-up builds the framework's objects: it changes where their layout files
// are looked for and starts listening. The option's callback for the time before start-up calls
// it, after setting the folder's global.
void start_layout_check() {
    using namespace Vexlo::Lumivar::Framework;
    // Starts from a copy of the services in force, so that all of them but the layout folder stay
    // as they were when the copy is installed.
    FrameworkServices services = framework_services();
    // The lambda captures nothing, so the folder's name has to reach it through the global.
    services.layout_folder = [](FSRef* folder) {
        // snprintf() returns the length the whole text needs and not what it wrote, so comparing
        // it with the size of the field finds a path that was cut. In a field of 256 bytes a path
        // of 255 characters fits beside its final zero and gives true, and one of 256 gives false.
        return std::snprintf(folder->path, sizeof folder->path, "%s", g_layout_folder) <
               int(sizeof folder->path);
    };
    install_framework_services(&services);
    // Added before anything is built; a listener added after start-up would miss the first
    // "application-loaded" and report only the rebuilding.
    ItemFactory::instance()->addListener(report_layout);
}

// Needs two waits: the first sends the configuration event and the second quits. Between them the
// main loop can dispatch the event, which builds the objects again and brings a second report from
// report_layout().
void layout_check_at_wait(const EventRecord&) {
    // Remembers from one wait to the next that the event has been sent. It also decides which of
    // the two halves below runs.
    static bool changed = false;
    ProcessSerialNumber self;
    // Both events are addressed to the program's own process and so go through the same Apple
    // event handlers as ones from outside.
    GetCurrentProcess(&self);
    if (!changed) {
        // Set before the event is sent, so that a wait reached in the meantime goes on to the quit
        // and does not send the event again.
        changed = true;
        std::fputs("Lumivar: the screen configuration changes.\n", stdout);
        std::fflush(stdout);
        // The event carries no data, which typeNull with a null pointer and a size of 0 says.
        SendAppleEvent(kCoreEventClass, kAEDisplayConfiguration, self, typeNull, nullptr, 0);
        // Returns with the observer still in place; the quit belongs to the next wait. Sending
        // both events in one go would ask for the quit before the rebuilding had been seen.
        return;
    }
    // The work of this observer is done, and without this line each further wait before the quit
    // is handled would send another quit event.
    SetMainLoopWaitObserver(nullptr);
    SendAppleEvent(kCoreEventClass, kAEQuitApplication, self, typeNull, nullptr, 0);
}

// The preference check: once start-up is done, one persistent value is read through a data
// source of its name and said, and set when a text is given; quitting stores it.
void preference_check(const char* given) {
    using namespace Vexlo::Lumivar::Framework;
    const std::string option = given;
    // Only the first equals sign divides the option, so "NAME=a=b" sets NAME to "a=b". With none
    // the position is npos, and the value is read but not set.
    const size_t equals = option.find('=');
    // With npos as the length substr() takes the whole text, so a name given alone needs no case
    // of its own.
    const std::string name = option.substr(0, equals);
    // A source living under the name already is the one used; else a temporary persistent one.
    std::unique_ptr<DataSource<std::wstring>> temporary;
    // The cast gives null when no source has the name, and also when there is one that cannot be
    // read and written as text.
    auto* source = dynamic_cast<IDataSourceSerializable*>(DataSourceRegistry::instance()->find(name));
    // The pointer that owns the new source is declared outside the condition, so the source lives
    // until the function ends and can be read and set below. source itself is a plain pointer in
    // both cases and owns nothing.
    if (!source) source = (temporary = std::make_unique<DataSource<std::wstring>>(name, L"", true)).get();
    std::wstring text;
    source->toString(text);
    // Printed before a new value is set, so the run shows what was stored earlier even when it
    // changes it.
    std::printf("Lumivar: preference %s reads \"%s\".\n", name.c_str(), w_to_utf8(text).c_str());
    // Looks for the sign and not for a text after it: "NAME=" sets the value to an empty text,
    // while "NAME" alone leaves it as it is.
    if (equals != std::string::npos) {
        try {
            source->fromString(utf8_to_w(option.substr(equals + 1)));
            // Read back from the source instead of repeating what was given, so the line shows
            // what the source made of the text, for instance a number in its own way of writing
            // it.
            source->toString(text);
            std::printf("Lumivar: preference %s set to \"%s\".\n", name.c_str(),
                        w_to_utf8(text).c_str());
        } catch (const VxlPref::Detail::BadConversion&) {
            // A text that does not convert to the type of the source is said and the run goes on.
            // The option has no pass function, so this does not make the run fail.
            std::printf("Lumivar: preference %s cannot be \"%s\".\n", name.c_str(),
                        option.substr(equals + 1).c_str());
        }
    }
    std::fflush(stdout);
}

// The script library check: once start-up is done, every script of the library is said with
// whether it is a background recording and whether it is being recorded now.

void scripts_check() {
    // There may be no session file. The count is then 0, the first line says that the library
    // holds no scripts, and the loop does not run.
    scr_file* file = GetSessionScriptFile();
    const short count = file ? get_number_scripts(file) : 0;
    std::printf("Lumivar: the script library holds %d scripts.\n", int(count));
    for (short i = 0; i < count; ++i) {
        // i is a position in the file's order; the header is asked for by the slot found at that
        // position, and the two need not be equal.
        const short slot = get_scriptid_ind(file, i);
        dsf_script_header h{};
        // A script whose header cannot be read is passed over without a line, so fewer scripts may
        // be listed than the count printed above.
        if (!get_script_header(file, slot, &h)) continue;
        // The name is a Pascal string: its length is in the first byte and its characters follow
        // without a final zero. The length is held to 31, so a damaged length byte of 200 still
        // reads only 31 characters.
        const std::string name(reinterpret_cast<const char*>(h.name + 1), h.name[0] > 31 ? 31 : h.name[0]);
        // The two marks are independent of each other. A background recording in progress prints
        // as ", background, being recorded", and an ordinary finished script just as ", kept".
        std::printf("Lumivar: script \"%s\"%s%s.\n", name.c_str(),
                    (h.flags & kScriptIsBackgroundSession) ? ", background" : "",
                    (h.flags & kScriptBeingRecorded) ? ", being recorded" : ", kept");
    }
    std::fflush(stdout);
}

// The recorded operations check: once start-up has registered every operation, each token and
// parameter number that its subsystem left to a stand-in (which plays as nothing) is said by
// its handler's name, and any such fails the check.
bool g_stand_ins_found = false;

// Goes through the whole table of recorded operations and asks the registry which handler each
// number has now. It belongs after start-up, as before that the subsystems have not put their
// handlers in and nearly everything would be counted.
void stand_ins_check() {
    int left = 0;
    for (int i = 0; i < kScriptTableRowCount; ++i) {
        const script_table_row& r = kScriptTableRows[i];
        // Parameters and tokens are two sets of numbers with lookups of their own, so the row says
        // which to use. A token without an entry would give a null pointer, so the entry is tested
        // before its handler is taken.
        script_handler h = r.parameter ? script_parameter_handler(r.number, nullptr)
                                       : (script_token_entry(r.number) ? script_token_entry(r.number)->handler
                                                                       : nullptr);
        if (h && !is_stand_in_script_handler(h)) continue;
        // The handler's name comes from the table and not from the registry, so it can be printed
        // even for a number that has no handler.
        std::printf("Lumivar: %s %d (%s) plays as a stand-in.\n", r.parameter ? "parameter" : "token",
                    int(r.number), r.handler);
        ++left;
    }
    // Kept for the option's pass function, which is asked after this callback has returned.
    g_stand_ins_found = left > 0;
    // Printed also when the count is 0, so that the output shows that the table was gone through.
    std::printf("Lumivar: %d recorded operations play as stand-ins.\n", left);
    std::fflush(stdout);
}

// The operations check: the operations of other subsystems that the legacy dispatcher and the
// menu update reach by name, each of the type its caller gives; one that start-up leaves out
// makes its command or its control quietly do nothing.
struct OperationRow {
    // The name the operation is called by. It must match the caller's spelling exactly, or the row
    // asks about an operation that nobody uses.
    const char* name;
    // One instance of operation_installed for the function type in the row, so that the rows fit
    // one table although their types differ. The type belongs to the question: the same name with
    // another type is another question.
    bool (*installed)(const std::string&);
};
// The rows have no order that matters. When a caller's signature changes, its row has to change
// with it, or the check goes on asking for the old type. An operation that is not listed here is
// not checked, however it is used.
const OperationRow kNamedOperations[] = {
    {"enable_disable_palette_object", operation_installed<void (*)(bool, palette_obj*, bool)>},
    {"get_object_function", operation_installed<void (*)(palette_obj*, unsigned char*)>},
    {"temp_switch_palette_states", operation_installed<void (*)(palette*)>},
    {"SetBrushLabBackgroundImage", operation_installed<void (*)(short, canvas*)>},
    {"inval_all_buffers", operation_installed<void (*)()>},
    {"invalidate_edit_area", operation_installed<void (*)(LmvrEditArea*)>},
    {"prefs_color_layout", operation_installed<short (*)()>},
    {"set_floating_picture", operation_installed<void (*)(canvas*, cruiser*)>},
    {"set_palette_layout", operation_installed<void (*)(short)>},
    {"colorset_name_shown", operation_installed<bool (*)()>},
    {"colorset_grid_shown", operation_installed<bool (*)()>},
    {"get_palette_layout", operation_installed<short (*)()>},
    {"zoom_window", operation_installed<void (*)(long, LmvrEditArea*, bool)>},
    {"rotate_canvas", operation_installed<void (*)(double)>},
    {"brush_substitution_active", operation_installed<bool (*)()>},
    {"get_brush_opacity", operation_installed<double (*)(bool)>},
    {"get_brush_grain", operation_installed<double (*)(bool)>},
    {"delete_last_shapes_point", operation_installed<bool (*)()>},
    {"impasto_new_clone", operation_installed<void (*)()>},
    {"invalidate_floater", operation_installed<void (*)(cruiser*)>},
    {"new_layer_via", operation_installed<void (*)(EventRecord*, bool)>},
    {"redo_pp", operation_installed<void (*)()>},
};
// Starts as false, is set by operations_check() and is read by the option's pass function, which
// turns it round.
bool g_operations_missing = false;

// Belongs after start-up, when the subsystems have installed their operations. It goes on after a
// missing one, so one run names all that are missing and not only the first.
void operations_check() {
    int missing = 0;
    for (const OperationRow& row : kNamedOperations) {
        // Asks by name through the function for the row's type, and only a row that fails goes on
        // to the print and the count.
        if (row.installed(row.name)) continue;
        std::printf("Lumivar: operation %s is not installed.\n", row.name);
        ++missing;
    }
    g_operations_missing = missing > 0;
    // The second number is the size of the array divided by that of one row, so it follows the
    // table when rows are added or taken out.
    std::printf("Lumivar: %d of the %d named operations checked are not installed.\n", missing,
                int(sizeof kNamedOperations / sizeof kNamedOperations[0]));
    std::fflush(stdout);
}

// Every running check, by name: the one table the checks are found in.
const ProgramOption kCheckOptions[] = {
    {"--quit-after-start", "",
     "quit at the main loop's first wait (the start-up test)\n",
     true, nullptr,
     [](ProgramOptionValues) { SetMainLoopWaitObserver(quit_at_first_wait); },
     nullptr},
    {"--stand-ins-at-start", "",
     "once start-up is done, say every recorded operation whose playback is\n"
     "still a stand-in that performs nothing; any such fails\n",
     false, nullptr, [](ProgramOptionValues) { stand_ins_check(); },
     [] { return !g_stand_ins_found; }},
    {"--operations-at-start", "",
     "once start-up is done, say which operations of other subsystems that\n"
     "the legacy dispatcher and the menu update call by name are missing;\n"
     "any such fails\n",
     false, nullptr, [](ProgramOptionValues) { operations_check(); },
     [] { return !g_operations_missing; }},
    {"--settings-openings-at-start", "",
     "say how many times start-up opened the settings file, from before its\n"
     "first reader to the end of its last step\n",
     false, [](ProgramOptionValues) { record_start_up_openings(); },
     [](ProgramOptionValues) { tell_settings_openings(); },
     nullptr},
    {"--quit-after-first-idle-work", "",
     "quit at the main loop's first wait after the work left for its first\n"
     "idle wait or input (the plug-ins among it) has run\n",
     true, nullptr,
     [](ProgramOptionValues) { SetMainLoopWaitObserver(quit_after_first_idle_work); },
     nullptr},
    {"--input-waits-at-start", "",
     "from the first idle wait on, for two seconds, click the desktop at\n"
     "every idle wait with no click untaken, say the longest any waited\n"
     "for the main loop to take it, quit\n",
     true, nullptr,
     [](ProgramOptionValues) { start_input_wait_check(); },
     input_wait_check_passed},
    {"--trace-start-up", "",
     "print every start-up and shut-down step as it ends, with its time\n",
     false, [](ProgramOptionValues) { SetStartUpStepObserver(trace_step); },
     nullptr,
     nullptr},
    {"--show-at-start", "PNG",
     "once the display shows the window, write what it shows to PNG, say\n"
     "what it showed and quit\n",
     true, nullptr,
     [](ProgramOptionValues v) {
         // Set before the observer, because show_at_wait() takes the file's name from this global.
         // Only the pointer is kept, so the option's text has to outlast the run. The callback
         // stands in the place for after start-up, when the main loop is about to make the waits
         // that the observer needs.
         g_show_file = v[0];
         SetMainLoopWaitObserver(show_at_wait);
     },
     [] { return g_shown; }},
    {"--pick-at-start", "MENU ITEM",
     "at the first idle wait, click MENU in the menu bar, pick ITEM, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) {
         // The values come in the order of the names in the option's second field, here MENU and
         // then ITEM. As they arrive separately, either may hold spaces if the shell is given it
         // in quotes.
         g_pick_menu = v[0];
         g_pick_item = v[1];
         // Installed last, when both names are in place. The observer then works across several
         // waits, and report_pick(), the row's last field, tells at the end how the pick went.
         SetMainLoopWaitObserver(pick_at_first_idle_wait);
     },
     report_pick},
    {"--plugin-menu-at-start", "",
     "at the first wait, before any input, say whether the plug-ins have\n"
     "loaded, pick Layers > Dynamic Plugins > Glass Distortion from the menu\n"
     "bar (not run), say how the pick went, quit\n",
     true, nullptr,
     [](ProgramOptionValues) { SetMainLoopWaitObserver(plugin_menu_at_first_wait); },
     [] { return g_plugin_menu_passed; }},
    {"--paint-at-start", "DIR",
     "make a document, paint a pen and a mouse stroke in it, undo and\n"
     "redo, paint a small round brush stroke and undo, redo and undo it\n"
     "to the pixel, paint a stroke held still, press the right button,\n"
     "write its pixels and the screen to DIR, paint a grain variant on it\n"
     "and on a layer, show a brush ghost following pen points, say what\n"
     "was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_paint_check(v[0]); },
     paint_check_passed},
    {"--stroke-on-display-at-start", "DIR",
     "make a document, press the pen and move it a little, and one\n"
     "display frame after the picture holds the paint see the display\n"
     "itself show it before the pen is lifted; the grab goes to DIR; say\n"
     "what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_display_stroke_check(v[0]); },
     paint_check_passed},
    {"--select-at-start", "DIR",
     "make a document, select all and see the marching ants on the\n"
     "screen a phase apart, remove, reselect, hide and show them, undo,\n"
     "play a rectangle added in style 1 and see the ants follow it after\n"
     "a zoom and a scroll; the screen grabs go to DIR; say what was\n"
     "seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_selection_check(v[0]); },
     selection_check_passed},
    {"--transform-at-start", "DIR",
     "make a document, show the transform handles over it, see them on\n"
     "the screen over the document window, paint a mouse stroke from a\n"
     "handle through them; the screen grabs go to DIR; say what was seen,\n"
     "quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_transform_check(v[0]); },
     transform_check_passed},
    {"--select-tool-at-start", "DIR",
     "make and paint a document, drag rectangle selections (square, subtract),\n"
     "invert, float two layers, pick them by click and rubber band, nudge,\n"
     "drop all and undo, drag a circle with the oval tool and undo; the\n"
     "screen grabs go to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_select_tool_check(v[0]); },
     select_tool_check_passed},
    {"--wand-at-start", "DIR",
     "make and paint a document, select with magic wand clicks (Shift adds,\n"
     "Option subtracts, a Shift + Option drag limits), a lasso and a polygon,\n"
     "undoing each, play the recorded wand click, pick a colour with the\n"
     "dropper and drag and centre with the hand; the screen grabs go to DIR;\n"
     "say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_wand_check(v[0]); },
     wand_check_passed},
    {"--ghost-at-start", "DIR",
     "make a document, pick the brush and move the pointer over the document\n"
     "twice with the plain ghost preferred: its outline shows at the brush's\n"
     "size and leaves no trace; then paint a tablet stroke with a deformable\n"
     "brush whose head is shown, grabbing the head by the pen; the screen grabs\n"
     "go to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_ghost_check(v[0]); },
     ghost_check_passed},
    {"--tracking-at-start", "DIR",
     "open Edit > Preferences > Brush Tracking, draw a pen stroke on its pad,\n"
     "see the four sliders follow and press OK; run again, find the settings\n"
     "kept; the screen grabs go to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_tracking_check(v[0]); },
     tracking_check_passed},
    {"--color-management-at-start", "DIR",
     "make a document, open Canvas > Color Management > Color Management...,\n"
     "read the profiles it lists, pick another intent and press OK, then pick\n"
     "a third and press Cancel; the screen grabs go to DIR; say what was\n"
     "seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_color_management_check(v[0]); },
     color_management_check_passed},
    {"--preview-at-start", "DIR",
     "make and paint a document with a rectangle selected, open a test\n"
     "effect's dialog with its live preview, compare it with the effect of\n"
     "the area through the selection, pan it by a drag, pick a colour with\n"
     "the dropper, let a slow effect refresh it in strips while a click\n"
     "reaches the dialog, close it by OK; the screen grabs go to DIR; say\n"
     "what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_preview_check(v[0]); },
     preview_check_passed},
    {"--effects-at-start", "DIR",
     "make a document through File > New, paint it and select a feathered\n"
     "rectangle, pick Effects > Tonal Control > Posterize, look at its\n"
     "dialog's live preview, type a level count and press OK; undo, play\n"
     "the recording back, invert a selected channel with Negative, pull a\n"
     "red into range with Video Legal Colors and stop Negative by Escape;\n"
     "drag Brightness/Contrast's slider, Correct Colors' curves and\n"
     "Equalize's black marker, looking at the document shown through the\n"
     "tables, press OK (or Cancel) and play their recording back;\n"
     "the screen grabs go to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_effects_check(v[0]); },
     effects_check_passed},
    {"--context-menus-at-start", "DIR",
     "make a document through File > New with two overlapping layers, open the\n"
     "context menus of the magnifier, the brush, the rectangle selection and\n"
     "the layer adjuster by secondary clicks and pick their items, then pick\n"
     "items of the layers and channels lists' menus by control-clicks on\n"
     "their rows; the screen grabs go to DIR; say what was seen, quit\n",
     false, nullptr,
     [](ProgramOptionValues v) { start_context_menus_check(v[0]); },
     context_menus_check_passed},
    {"--fill-commands-at-start", "DIR",
     "make a document through File > New, paint it and select a rectangle,\n"
     "pick Edit > Fill, click its gradient button, look at the live preview\n"
     "and press OK; undo, play the recording back; run Effects > Focus >\n"
     "Super Soften and Select > Auto Select by luminance with their dialogs\n"
     "answered and play each recording back; the screen grabs go to DIR;\n"
     "say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_fill_commands_check(v[0]); },
     fill_commands_check_passed},
    {"--express-texture-at-start", "DIR",
     "make a document through File > New, paint it and give it a channel, pick\n"
     "Effects > Surface Control > Express Texture, drag its contrast slider,\n"
     "pick the channel in its texture pop-up and compare the preview and then\n"
     "the pixels with hand-worked values; undo, stop a second run by Escape,\n"
     "play the recorded token and its printed line back; the screen grabs go\n"
     "to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_express_texture_check(v[0]); },
     express_texture_check_passed},
    {"--generative-at-start", "DIR",
     "make a document through File > New and paint it, grow two trees with\n"
     "Effects > Esoterica > Growth by injected drags and Cancel, then two with\n"
     "OK and undo them; run Blobs with a seed, undo and play its recording,\n"
     "then Blobs with the clipboard's picture; the screen grabs go to DIR;\n"
     "say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_generative_check(v[0]); },
     generative_check_passed},
    {"--custom-tile-at-start", "DIR",
     "make a document through File > New, paint it and give it a channel, pick\n"
     "Effects > Esoterica > Custom Tile, pick each source in its pop-up and see\n"
     "the preview and its sliders change, OK and compare hand-worked bricks;\n"
     "undo, pick a source and cancel, stop a second run by Escape, play the\n"
     "recorded token and its printed line back; the screen grabs go to DIR;\n"
     "say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_custom_tile_check(v[0]); },
     custom_tile_check_passed},
    {"--marbling-at-start", "DIR",
     "make a document through File > New and paint it, pick Effects >\n"
     "Esoterica > Apply Marbling, add passes by clicks and watch the tine lines,\n"
     "save the list as a recipe, press OK and compare the pixels with the map's;\n"
     "undo, stop a second run by Escape, play the recording back; run again to\n"
     "open the recipe and delete it; the screen grabs go to DIR; say what was\n"
     "seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_marbling_check(v[0]); },
     marbling_check_passed},
    {"--relief-effects-at-start", "DIR",
     "make a document through File > New and paint it, pick Effects > Focus >\n"
     "Glass Distortion and compare its preview and result; undo and play its\n"
     "token; pick Effects > Surface Control > Apply Surface Texture, click its\n"
     "light sphere and see a light added and the preview follow; undo, play\n"
     "its token and an old token's line; relief a white sheet without the\n"
     "dialog; the screen grabs go to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_relief_effects_check(v[0]); },
     relief_effects_check_passed},
    {"--file-dialogs-at-start", "DIR",
     "write a JPEG picture into a folder, pick File > Open, enter the folder and\n"
     "click the picture in the dialog by injected clicks and read its lines;\n"
     "open it, pick File > Save As, pick PNG in its type pop-up and save; run\n"
     "again in the same home to see both dialogs start in the folders chosen;\n"
     "the screen grabs go to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_file_dialogs_check(v[0]); },
     file_dialogs_check_passed},
    {"--library-browser-at-start", "DIR",
     "make a folder of two paper libraries among other files, open Open Paper\n"
     "Library from the Papers palette's menu and see only the paper libraries\n"
     "listed; click one and move the selection by the Down and Up keys, the\n"
     "preview following; press New Library and save an empty library; open\n"
     "Open Brush Looks Library through the same browser; the screen grabs go\n"
     "to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_library_browser_check(v[0]); },
     library_browser_check_passed},
    {"--filters-at-start", "DIR",
     "make a document through File > New and paint it, pick Effects > Focus >\n"
     "Soften, compare its dialog's live preview with the square kernel, click\n"
     "Circular and the radius slider and compare again, press OK and compare\n"
     "the pixels; undo, play the recording back, Sharpen a rectangle selected,\n"
     "Highpass a selected channel with the disc and Soften a layer, each\n"
     "compared with its reference; the screen grabs go to DIR; say what was\n"
     "seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_filters_check(v[0]); },
     filters_check_passed},
    {"--document-previews-at-start", "DIR",
     "make a document through File > New, paint bands and a Broad Impasto\n"
     "stroke, open Brightness/Contrast, Sharpen, Adjust Colors and Glass\n"
     "Distortion from the Effects menu, drag each one's first slider and,\n"
     "the button held, read the document's window on the screen; Cancel and\n"
     "read it again; the screen grabs go to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_document_previews_check(v[0]); },
     document_previews_check_passed},
    {"--lighting-at-start", "DIR",
     "make a document through File > New and paint it, pick Effects > Surface\n"
     "Control > Apply Lighting, click a light into its preview, drag it, look at\n"
     "the grab and press OK; compare the pixels, undo and play the recording\n"
     "back; save a style under a name; run Pop Art Fill and Apply Screen with\n"
     "each source, compared with their references; run again in the same home\n"
     "to find the style listed with its thumbnail; the screen grabs go to DIR;\n"
     "say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_lighting_check(v[0]); },
     lighting_check_passed},
    {"--selective-colour-at-start", "DIR",
     "make a document through File > New and paint a red square on blue, pick\n"
     "Effects > Tonal Control > Adjust Selected Colors, click into the square\n"
     "and on the hue slider and press OK; Select > Color Select and Color Mask\n"
     "with a click on the square; Motion Blur at an angle, undone; the Soften,\n"
     "Sharpen and High Pass dialogs, their recorded tokens played back; the\n"
     "screen grabs go to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_selective_colour_check(v[0]); },
     selective_colour_check_passed},
    {"--printing-at-start", "DIR",
     "make a document through File > New and paint a pattern; answer File >\n"
     "Page Setup with A4; print the composite, grey and separations through\n"
     "File > Print to a private CUPS queue and render each job back with\n"
     "Ghostscript; print to a PDF file and render it with pdftoppm; print to a\n"
     "queue that does not exist; the screen grabs go to DIR; say what was seen,\n"
     "quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_printing_check(v[0]); },
     printing_check_passed},
    {"--printing-without-panel-at-start", "DIR",
     "make a document through File > New and print it to a PDF file through\n"
     "File > Print with no print-dialog module in the plug-ins folder; say\n"
     "what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_printing_without_panel_check(v[0]); },
     printing_without_panel_check_passed},
    {"--print-effects-at-start", "DIR",
     "make a document through File > New and paint bands of red, green, blue\n"
     "and white; click Printable Color Only in the Colors section with blue\n"
     "current and read the colour square, click it off; run Printable Colors,\n"
     "Distress and Woodcut from the Effects menu (saving a woodcut preset\n"
     "through the name dialog), each undone, and play their tokens back; a\n"
     "damaged printer settings file gets its alert; run again in the same\n"
     "home, restore the preset from the Woodcut dialog; the screen grabs go to\n"
     "DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_print_effects_check(v[0]); },
     print_effects_check_passed},
    {"--spot-sketch-at-start", "DIR",
     "make a document through File > New, red on the left and blue on the\n"
     "right; pick both colours in the document with Serigraphy open and make a\n"
     "layer of each; make one and Cancel; play a spot_color line; save a Sketch\n"
     "preset through the name dialog and apply Sketch, undone; run again in the\n"
     "same home, restore the preset from the Sketch dialog; the screen grabs go\n"
     "to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_spot_sketch_check(v[0]); },
     spot_sketch_check_passed},
    {"--distortions-at-start", "DIR",
     "make a document through File > New and paint it; pick Effects > Surface\n"
     "Control > Quick Warp, click Swirl and its slider and press OK; Image Warp\n"
     "with a drag in its preview; Camera Motion Blur with a pen stroke in the\n"
     "document while its dialog is up; each undone and played back; Auto\n"
     "Brushstroke on a Quick Clone of it with a cloner, undone, played back; the\n"
     "screen grabs go to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_distortions_check(v[0]); },
     distortions_check_passed},
    {"--focus-blurs-at-start", "DIR",
     "make a document through File > New, paint it and give it a channel; pick\n"
     "Effects > Focus > Depth of Field, drag its slider, pick the channel in its\n"
     "pop-up and press OK; Zoom Blur with a click in the document moving its\n"
     "centre; each undone and played back; both played onto a layer with\n"
     "transparency; the screen grabs go to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_focus_blurs_check(v[0]); },
     focus_blurs_check_passed},
    {"--element-effects-at-start", "DIR",
     "make and paint a document, Quick Clone it and choose a cloner; Auto Clone\n"
     "until an injected click, undone, played back; Place Elements answered,\n"
     "undone; Create Drop Shadow answered on a layer, merged, on a group, each\n"
     "undone; the screen grabs go to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_element_effects_check(v[0]); },
     element_effects_check_passed},
    {"--mapped-playback-at-start", "DIR",
     "make a 400 x 300 document, select all of it and record a pen stroke,\n"
     "a bucket click, a wand click and a nudged new layer; play the recording\n"
     "onto an 800 x 600 document with a selection of half its size and see\n"
     "each land at the mapped place; the screen grabs go to DIR; say what was\n"
     "seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_mapped_playback_check(v[0]); },
     mapped_playback_check_passed},
    {"--typing-at-start", "DIR",
     "make a document through File > New, typing its size over the fields'\n"
     "text selected by a triple click, Ctrl+A and Shift+Home; add a layer,\n"
     "ask Save As for a PNG file and read the flattening alert's lines in\n"
     "the screen grab, cancel it; zoom in with Ctrl+Shift+= and Ctrl+=; the\n"
     "screen grabs go to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_typing_check(v[0]); },
     typing_check_passed},
    {"--strokes-at-start", "DIR",
     "make a document, paint a pen stroke while recording and play it onto\n"
     "a second document to the same pixels, erase across it with the\n"
     "eraser, record a stroke and stamp it at two clicks with playback on,\n"
     "auto-play it in a selection and stroke a second selection; the screen\n"
     "grabs go to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_stroke_check(v[0]); },
     stroke_check_passed},
    {"--clone-at-start", "DIR",
     "make two documents, place three clone source points in the first and\n"
     "three destination points in the second with Option and Shift + Option\n"
     "clicks, paint a cloning stroke through the turned map, show the markers,\n"
     "paint three straight segments, Quick Clone with tracing paper, delete a\n"
     "rectangle selection and undo it, replay the recording; the screen grabs\n"
     "go to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_clone_check(v[0]); },
     clone_check_passed},
    {"--paths-at-start", "DIR",
     "make a document, play a path selection from its text, see its ants\n"
     "and, with the selection adjuster, its hotspots; click beside and on its\n"
     "outline, play moves of the selection and of the path, read the text\n"
     "back; the screen grabs go to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_path_check(v[0]); },
     path_check_passed},
    {"--canvas-edits-at-start", "DIR",
     "make a document with a layer and a channel, drag an oval selection,\n"
     "turn it into a path, flip the canvas, rotate it by 180 degrees and\n"
     "undo that once, add margins by Canvas Size and undo that, refuse an\n"
     "oversized Canvas Size, shift it as a pattern by a space-bar drag; the screen\n"
     "grabs go to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_canvas_edits_check(v[0]); },
     canvas_edits_check_passed},
    {"--layer-transforms-at-start", "DIR",
     "make a document with a blue layer whose layer mask hides half of it,\n"
     "turn it by Layers > Transform > Rotate, scale it by Scale and mirror it\n"
     "by Distort, undoing each, while recording, and play the recording; the\n"
     "screen grabs go to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_layer_transforms_check(v[0]); },
     layer_transforms_check_passed},
    {"--new-layer-kinds-at-start", "DIR",
     "make a document, make an image, a watercolour and a liquid-ink layer by\n"
     "the Layers menu, undoing each; stop a turn by Escape; drag a rectangle,\n"
     "open Set Shape Attributes, see its option pictures and click the square\n"
     "cap's; the screen grabs go to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_new_layer_kinds_check(v[0]); },
     new_layer_kinds_check_passed},
    {"--shape-colours-at-start", "DIR",
     "make a document with a blue block, drag a stroked rectangle, make the\n"
     "add-point tool current and Alt-click the blue block: the rectangle's\n"
     "stroke turns blue; undo that; the screen grabs go to DIR; say what was\n"
     "seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_shape_colours_check(v[0]); },
     shape_colours_check_passed},
    {"--text-dropper-at-start", "DIR",
     "make a document, type red text, make the brush current and black the\n"
     "main colour, and Alt-click a letter: the main colour becomes the text's\n"
     "red; the screen grabs go to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_text_dropper_check(v[0]); },
     text_dropper_check_passed},
    {"--text-page-at-start", "DIR",
     "make a document, see the property bar's text page show all its controls,\n"
     "type tracking 20, turn a red shadow on and type its offset, then type\n"
     "text: the grab shows the tracking and the red shadow at that offset, and\n"
     "the layer adjuster shows the text's handles; the screen grabs go to DIR;\n"
     "say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_text_page_check(v[0]); },
     text_page_check_passed},
    {"--crop-at-start", "DIR",
     "make a document with three layers, pick the crop tool in the toolbox,\n"
     "drag a crop rectangle and see its outline, drag a square with Shift,\n"
     "click inside it to crop and undo that, trim a layer by Layers > Trim\n"
     "and undo that, align the three layers through the Align dialog; the\n"
     "screen grabs go to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_crop_check(v[0]); },
     crop_check_passed},
    {"--selection-scale-at-start", "DIR",
     "make a document with bands and an impasto stroke across its Canvas,\n"
     "drag a rectangle selection, scale it to 50 % by Effects >\n"
     "Orientation > Scale... and commit it with Enter; read the hole it\n"
     "leaves on the screen, save a PNG file and read it again there; the\n"
     "screen grabs go to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_selection_scale_check(v[0]); },
     selection_scale_check_passed},
    {"--rulers-at-start", "DIR",
     "make a document, show the rulers and read their ticks, drag a vertical\n"
     "guide out of the left ruler, turn on snapping to guides, drag a rectangle\n"
     "selection that ends on the guide, drag the guide off the picture, drag\n"
     "a horizontal guide down from the top ruler and edit it by a double\n"
     "click on its marker, save, close and open the document; the screen\n"
     "grabs go to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_rulers_check(v[0]); },
     rulers_check_passed},
    {"--snap-to-shape-at-start", "DIR",
     "make a document with a shape layer holding a straight path, pick the\n"
     "brush, turn on snapping strokes to paths, paint a pen stroke beside\n"
     "the path and see the paint on it; the screen grabs go to DIR; say what\n"
     "was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_snap_to_shape_check(v[0]); },
     snap_to_shape_check_passed},
    {"--perspective-grid-page-at-start", "DIR",
     "make a document, show the perspective grid, set its spacing on its\n"
     "property-bar page, keep it as a preset, change it, pick the preset and\n"
     "delete it; the screen grabs go to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_perspective_grid_page_check(v[0]); },
     perspective_grid_page_check_passed},
    {"--grid-tool-pages-at-start", "DIR",
     "make a document and for the golden-ratio and the layout grid tools\n"
     "show the grid from its property-bar page, keep it as a preset, change\n"
     "it and pick the preset; the screen grabs go to DIR; say what was seen,\n"
     "quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_grid_tool_pages_check(v[0]); },
     grid_tool_pages_check_passed},
    {"--palette-web-view-at-start", "DIR",
     "make a document, put a web view in the Colors section and load a page\n"
     "into it; the screen grabs go to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_palette_web_view_check(v[0]); },
     palette_web_view_check_passed},
    {"--straight-lines-at-start", "DIR",
     "make a document, switch the brush to straight-line strokes, click and\n"
     "drag a second press; the screen grabs go to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_straight_lines_check(v[0]); },
     straight_lines_check_passed},
    {"--selection-palette-at-start", "DIR",
     "make a document, show the selection palette from the Window menu\n"
     "and read its texts, set the feather slider, drag a rectangle that\n"
     "takes its feather and undo, drag again, drag the slider, pick a mode\n"
     "button, clear with the palette and undo, record clicks on two mode\n"
     "buttons and play them; the screen grabs go to DIR; say what was seen,\n"
     "quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_selection_palette_check(v[0]); },
     selection_palette_check_passed},
    {"--frame-stacks-at-start", "DIR INPUT",
     "make a frame stack with File > New, step, paint, play and stop it\n"
     "from its window, import INPUT's numbered pictures in001.png to\n"
     "in003.png and export them to DIR/out; the screen grabs go to DIR;\n"
     "say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_frame_stack_check(v[0], v[1]); },
     frame_stack_check_passed},
    {"--movie-menu-at-start", "DIR",
     "make a frame stack with File > New, add, delete, insert and erase\n"
     "frames and apply the last stroke and a recorded script to every frame\n"
     "from the Movie menu, save it as numbered PNG frames into DIR/movie and\n"
     "as DIR/movie.mp4 and DIR/movie.webm, make a nozzle of it, open both\n"
     "movies as frame stacks and run Grab Video; the screen grabs go to\n"
     "DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_movie_menu_check(v[0]); },
     movie_menu_check_passed},
    {"--float-at-start", "DIR",
     "make and paint a document, select all, float and see the floater\n"
     "hold the pixels and paths over a paper hole, undo, float a copy\n"
     "and undo, float again and delete the floater read as the clone\n"
     "source; the screen grabs go to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_float_check(v[0]); },
     float_check_passed},
    {"--gif-at-start", "DIR",
     "make and paint a document, save it as GIF through the options dialog,\n"
     "choose four colours watching the preview, read the file with\n"
     "ImageMagick, Pillow and giftext, open a copy and a truncated copy,\n"
     "make a frame stack of three painted frames and save it as an animated\n"
     "GIF with a delay and looping; the screen grabs go to DIR; say what was\n"
     "seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_gif_check(v[0]); },
     gif_check_passed},
    {"--jpeg-at-start", "DIR",
     "make and paint a document with a resolution, a profile and a layer\n"
     "with a web address, save it as JPEG through the options dialog, turn\n"
     "the image maps on and drag the quality slider watching the preview,\n"
     "read the file with ImageMagick, Pillow, djpeg and exiftool, open a\n"
     "copy, save it natively and read its JPEG preview; the screen grabs go\n"
     "to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_jpeg_check(v[0]); },
     jpeg_check_passed},
    {"--render-cache-at-start", "DIR",
     "make a document with an open group over an opaque layer, mask the\n"
     "group's right half and see it shown masked, draw a rectangle shape\n"
     "and type a letter, save as a PNG file and read it back against the\n"
     "window; the screen grabs go to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_render_cache_check(v[0]); },
     render_cache_check_passed},
    {"--channels-at-start", "DIR",
     "make a document with a rectangle selected, open the channel list by\n"
     "its header, save the selection into a channel, show it from its eye,\n"
     "invert it twice and duplicate it from the list's menu, rename it by a\n"
     "double click, load it back by subtracting, make a layer from the\n"
     "menu, make, apply and delete a layer mask undoing each, and play the\n"
     "recording into a new document; the screen grabs go to DIR; say what\n"
     "was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_channels_check(v[0]); },
     channels_check_passed},
    {"--scripts-palette-at-start", "DIR",
     "make a document, show the scripts palette, record File > New and a\n"
     "stroke with its record and stop buttons, play, single-step, pause,\n"
     "resume and stop the script, edit its colour in the script list by a\n"
     "double click and play it, cut a row and paste it before the first;\n"
     "the screen grabs go to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_scripts_palette_check(v[0]); },
     scripts_palette_check_passed},
    {"--script-frames-at-start", "DIR",
     "make a frame stack, record two strokes with the scripts palette,\n"
     "check Save frames on playback in Script Options and play the script\n"
     "into frame after frame; the screen grabs go to DIR; say what was\n"
     "seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_script_frames_check(v[0]); },
     script_frames_check_passed},
    {"--cloning-at-start", "DIR",
     "make a document with a coloured block, stroke it with each shipped\n"
     "Cloner before there is a clone source and see one alert each, take it\n"
     "as the clone source and paint injected pen strokes with the Cloners\n"
     "through an offset, an affine and a perspective clone (undone), the\n"
     "clone types picked in the Cloning section, click its switches, smear\n"
     "the block with a well variant, load the well with Multi-Color Loading,\n"
     "raise lit relief with an impasto variant (undone), draw depth alone\n"
     "and pick a depth method in the Impasto section; the screen grabs go\n"
     "to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_cloning_check(v[0]); },
     cloning_check_passed},
    {"--image-hose-at-start", "DIR",
     "make a document, paint four cells into it and make them the image\n"
     "hose's nozzle, lay them turned along an injected diagonal stroke with\n"
     "the shipped Image Hose variant, undo it, and read the alert of a\n"
     "nozzle counting more cells than it holds, choose Pressure for the\n"
     "first rank and lay the cells by a pen stroke's pressure; the screen\n"
     "grabs go to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_image_hose_check(v[0]); },
     image_hose_check_passed},
    {"--nozzle-files-at-start", "DIR",
     "make a document and two PNG nozzle files, one described by its note;\n"
     "answer the caution of an Image Hose stroke without a nozzle by opening\n"
     "the described one and lay its items, load the other and give its grid\n"
     "in the dialog (a wrong width first), make a nozzle from a group of five\n"
     "layers, set the nozzle scale, play the recorded load_nozzle line from\n"
     "the remembered folder; the screen grabs go to DIR; say what was seen,\n"
     "quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_nozzle_files_check(v[0]); },
     nozzle_files_check_passed},
    {"--gradients-at-start", "DIR",
     "make a document, show the Gradients section with the shipped gradients,\n"
     "record while a gradient is picked from its selector, the bucket fills\n"
     "with it, the ring turns its angle, the type and order buttons switch and\n"
     "a gradient is captured from a selection; remove the library and play the\n"
     "recording back; the screen grabs go to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_gradients_check(v[0]); },
     gradients_check_passed},
    {"--image-portfolio-at-start", "DIR",
     "make a document, store three layers in the user's image portfolio, show\n"
     "the Image Portfolio section and see their previews listed, switch the\n"
     "list to names and click the second item to make it current; the screen\n"
     "grabs go to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_image_portfolio_check(v[0]); },
     image_portfolio_check_passed},
    {"--library-movers-at-start", "DIR",
     "make a document, store a layer in the image portfolio through Store Layer,\n"
     "then in each filled kind's mover make a new right library, drag the first item\n"
     "into it, rename and remove the copy, and compare the libraries; the\n"
     "screen grabs go to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_library_movers_check(v[0]); },
     library_movers_check_passed},
    {"--weaves-at-start", "DIR",
     "make a document, show the Weaves section with the shipped weave library,\n"
     "pick a weave from its selector and fill with the paint bucket, pick\n"
     "another and fill through Edit > Fill, edit its threading and tie-up in\n"
     "the weave editor, drag its sliders and switch on shaded fibres; the\n"
     "screen grabs go to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_weaves_check(v[0]); },
     weaves_check_passed},
    {"--patterns-at-start", "DIR",
     "make a document, pick a shipped pattern from the pattern selector's list\n"
     "and clone from it with a stroke, pick a shipped nozzle from the nozzle\n"
     "selector's list and paint it with the image hose; the screen grabs go to\n"
     "DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_patterns_check(v[0]); },
     patterns_check_passed},
    {"--pattern-capture-at-start", "DIR",
     "make a document, capture a pattern from a selection through the Capture\n"
     "Pattern dialog by injected clicks, record picking it and placing a portfolio\n"
     "item self-contained, remove both and play the recording; the screen grabs\n"
     "go to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_pattern_capture_check(v[0]); },
     pattern_capture_check_passed},
    {"--library-checkout-at-start", "DIR",
     "check the current pattern out from the patterns palette's menu, then add the\n"
     "document to the user's pattern library through the naming dialog by typed\n"
     "keys and a click on OK; the screen grabs go to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_library_checkout_check(v[0]); },
     library_checkout_check_passed},
    {"--pattern-capture-played-at-start", "DIR",
     "make a document and play the recording the pattern capture check kept in\n"
     "DIR as a script, in a home without its pattern or portfolio item; the screen\n"
     "grabs go to DIR/played; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_pattern_capture_played_check(v[0]); },
     pattern_capture_played_check_passed},
    {"--recorded-items-at-start", "DIR",
     "tick \"Save library items with scripts\" in Script Options, make a pattern,\n"
     "a weave and a path item, record a pattern fill, the path item placed and a\n"
     "weave fill inside it, and keep the recording and its pixels in DIR; say\n"
     "what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_recorded_items_check(v[0]); },
     recorded_items_check_passed},
    {"--recorded-items-played-at-start", "DIR",
     "make a document and play the recording the recorded items check kept in\n"
     "DIR, in a home without its items, and compare the pixels; the screen grabs\n"
     "go to DIR/played; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_recorded_items_played_check(v[0]); },
     recorded_items_played_check_passed},
    {"--gradient-editor-at-start", "DIR",
     "make a document, edit Ocean in the gradient editor by injected clicks and\n"
     "drags (a colour picked in the Colors section, OK, then Cancel), express the\n"
     "gradient in a selection and undo it, and copy, rename and remove a paper\n"
     "in the Paper Mover; the screen grabs go to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_gradient_editor_check(v[0]); },
     gradient_editor_check_passed},
    {"--pattern-palette-at-start", "DIR",
     "make a document, show the Patterns section and see the current pattern\n"
     "on the selector and in the pattern square, pick another pattern from the\n"
     "selector, drag the pattern square 10 pixels right, show the Image Hose\n"
     "section and see the current nozzle; the screen grabs go to DIR; say what\n"
     "was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_pattern_palette_check(v[0]); },
     pattern_palette_check_passed},
    {"--papers-at-start", "DIR",
     "make a document, show the Papers section with the shipped papers,\n"
     "record while a grain stroke is painted, another paper is picked from the\n"
     "selector and a stroke painted again, the contrast slider dragged, the\n"
     "papers picked back and forth and a paper captured from a selection;\n"
     "remove the captured paper and play the recording back; the screen grabs\n"
     "go to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_papers_check(v[0], false); },
     papers_check_passed},
    {"--papers-again-at-start", "DIR",
     "after --papers-at-start in the same home: show the Papers section, pick\n"
     "the paper whose contrast was changed and find it kept, and the captured\n"
     "paper listed; the screen grabs go to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_papers_check(v[0], true); },
     papers_check_passed},
    {"--source-image-at-start", "DIR",
     "make a document with a coloured block, show the Source Image section,\n"
     "embed the document itself by Use Open Image, show it through the\n"
     "tracing paper, undo, embed a picture file by Select Image, make a\n"
     "second document the clone source and the first current again, save,\n"
     "close and reopen the first, embed it while open in a third document\n"
     "by Select Image; the screen grabs go to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_source_image_check(v[0]); },
     source_image_check_passed},
    {"--auto-painting-at-start", "DIR",
     "make a document with a photograph, Quick Clone it, play the first\n"
     "shipped style, Undo, stop a slow run by Escape, restore the source,\n"
     "Undo, play smart strokes, save, close and reopen, embed a source\n"
     "image, choose a style; run again, see it chosen; the screen grabs go\n"
     "to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_auto_painting_check(v[0]); },
     auto_painting_check_passed},
    {"--auto-painting-palette-at-start", "DIR",
     "make a document with a photograph, Quick Clone it, show the\n"
     "Auto-Painting section, click Play, slow it by the Speed slider, stop a\n"
     "run by Stop, choose another style from the Style pop-up and play it;\n"
     "the screen grabs go to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_auto_painting_palette_check(v[0]); },
     auto_painting_palette_check_passed},
    {"--composition-grids-at-start", "DIR",
     "make a document, show the Divine Proportion and Layout Grid sections,\n"
     "turn each grid on by its box, drag it by its tool and flip the canvas\n"
     "horizontally, keep and restore a golden-ratio preset, save, close and\n"
     "reopen the document; the screen grabs go to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_composition_grids_check(v[0]); },
     composition_grids_check_passed},
    {"--underpainting-at-start", "DIR",
     "make a document with a photograph, show the Underpainting section,\n"
     "brighten it by its slider, Reset, brighten and Apply, match it to a\n"
     "second document's colours, fade an oval edge, keep a style, rerun a\n"
     "pending change by Select Image and commit one before Edit > Undo and\n"
     "Select > All; run again, choose the kept style; the screen grabs go\n"
     "to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_underpainting_check(v[0]); },
     underpainting_check_passed},
    {"--methods-at-start", "DIR",
     "make a document and paint pen strokes with shipped variants: a\n"
     "build-up stroke, the eraser over it and undo, a marker, a frisket\n"
     "into a channel and undo, the eraser on a layer and undo, a frisket\n"
     "into its layer mask and undo, and watercolour into a watercolour\n"
     "layer and undo; the screen grabs go to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_methods_check(v[0]); },
     methods_check_passed},
    {"--variant-strokes-at-start", "DIR",
     "make a document and stroke shipped variants: every opacity-driven\n"
     "variant at 20 %, Thick Impasto shown by F9, Digital Wet Diffuse on\n"
     "the canvas and on an image layer, and Wet Diffuse on the canvas; the\n"
     "screen grabs go to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_variant_strokes_check(v[0]); },
     variant_strokes_check_passed},
    {"--variant-paint-at-start", "DIR",
     "make a document and stroke shipped variants: the oil variants, whose\n"
     "paint must lie within reach of their paths, the grainy digital\n"
     "watercolours in grey, the Impasto variants before and after other\n"
     "categories' strokes, and a digital watercolour under a new Posterize\n"
     "layer; the screen grabs go to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_variant_paint_check(v[0]); },
     variant_paint_check_passed},
    {"--picture-files-at-start", "DIR",
     "make a document with colour stripes, save it through File > Save As as\n"
     "TIFF, BMP, PCX and Targa files and read each back, open a damaged BMP\n"
     "and read its alert, close the document and open a BMP and a TIFF\n"
     "ImageMagick made; the screen grabs go to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_picture_files_check(v[0]); },
     picture_files_check_passed},
    {"--psd-files-at-start", "DIR",
     "make a document with colour stripes and two layers (one in a group),\n"
     "save it through File > Save As as a PSD file, close it and open the file\n"
     "through File > Open; the screen grabs go to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_psd_files_check(v[0]); },
     psd_files_check_passed},
    {"--doc-buttons-at-start", "DIR",
     "make a document, click its grid and impasto buttons, hold its\n"
     "tracing-paper button for the opacity menu, drag in the navigator and\n"
     "close it, go full screen and back, drag a shape layer with the layer\n"
     "adjuster into a second document and drop a PNG file onto the screen\n"
     "window; the screen grabs go to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_doc_window_buttons_check(v[0]); },
     doc_window_buttons_check_passed},
    {"--grid-at-start", "DIR",
     "make a document, show the grid from the Canvas menu in each kind,\n"
     "zoomed in and turned, show the perspective grid and drag its\n"
     "vanishing point, start a straight line snapped to the grid, let a test\n"
     "dialog's delegate take a document click; the screen grabs go to DIR;\n"
     "say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_grid_check(v[0]); },
     grid_check_passed},
    {"--annotation-at-start", "DIR",
     "make a document, add an annotation by a drag with the Annotate dialog\n"
     "open, save, close and reopen the document; the screen grabs go to DIR;\n"
     "say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_annotation_check(v[0]); },
     annotation_check_passed},
    {"--mosaic-at-start", "DIR",
     "make a document, put three mosaic tiles into it, save, close and\n"
     "reopen it and see the same tiles; the screen grabs go to DIR; say what\n"
     "was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_mosaic_check(v[0]); },
     mosaic_check_passed},
    {"--mosaic-dialog-at-start", "DIR",
     "make a document, lay, erase, recolour and select tiles with the Mosaic\n"
     "dialog open, close it and undo; the screen grabs go to DIR; say what was\n"
     "seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_mosaic_dialog_check(v[0]); },
     mosaic_dialog_check_passed},
    {"--tesselation-at-start", "DIR",
     "make a document, place sites with Make Tesselation open, make its tiles\n"
     "and play the recording in a fresh document; the screen grabs go to DIR;\n"
     "say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_tesselation_check(v[0]); },
     tesselation_check_passed},
    {"--smear-at-start", "DIR",
     "make a document with colour stripes and paint pen strokes with shipped\n"
     "variants: a Blender dragging the stripes and undo, another Blender, and\n"
     "a bristle rake laying separate lines and undo; the screen grabs go to\n"
     "DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_smear_check(v[0]); },
     smear_check_passed},
    {"--clipboard-at-start", "DIR",
     "on a display with xclip: make and paint a document, select all, copy\n"
     "and see xclip list and get its PNG, clear, cut and undo, feather a\n"
     "dragged rectangle, paste xclip's PNG and paste it into a new image;\n"
     "the screen grabs go to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_clipboard_check(v[0]); },
     clipboard_check_passed},
    {"--hand-over-at-start", "DIR",
     "have a later start send half a picture's name into the hand-over\n"
     "socket, type a tool's key and see it taken, then send the rest and see\n"
     "the picture open; the picture goes to DIR; say what was seen, quit\n",
     true, nullptr, [](ProgramOptionValues v) { start_hand_over_check(v[0]); },
     hand_over_check_passed},
    {"--rotate-page-at-start", "DIR",
     "make a document, choose the rotate page tool, type an angle into its\n"
     "property-bar page and reset it; the screen grabs go to DIR; say what\n"
     "was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_rotate_page_check(v[0]); },
     rotate_page_check_passed},
    {"--tool-pages-at-start", "DIR",
     "make a document; on the property-bar pages of the magic wand, the\n"
     "golden-ratio and layout grid tools, the layer adjuster, the crop tool,\n"
     "the selection adjuster and the text tool click and type into their\n"
     "controls; the screen grabs go to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_tool_pages_check(v[0]); },
     tool_pages_check_passed},
    {"--drag-out-at-start", "DIR RECEIVER",
     "on a display with xdotool: make a document with a painted layer and\n"
     "drag it with the layer adjuster onto the desktop, where the receiving\n"
     "program RECEIVER takes it; the screen grabs go to DIR; say what was\n"
     "seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_drag_out_check(v[0], v[1]); },
     drag_out_check_passed},
    {"--layers-at-start", "DIR",
     "make a document of layers and a group, record the Layers menu's\n"
     "Move to Top, Move Down One Layer and Group, undo them and play the\n"
     "recording back; the screen grabs go to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_layers_check(v[0]); },
     layers_check_passed},
    {"--layers-palette-at-start", "DIR",
     "make a document of layers and a group, show the layers palette from\n"
     "the Window menu, make its rows large and scroll them with clicks on\n"
     "its scroll bar; the screen grabs go to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_layers_palette_check(v[0]); },
     layers_check_passed},
    {"--thumbnails-at-start", "DIR",
     "make a document, paint into a layer inside an open group and see\n"
     "its thumbnail and the document's show the stroke after the main\n"
     "loop's refresh; the thumbnails go to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_thumbnail_check(v[0]); },
     thumbnail_check_passed},
    {"--layer-commit-at-start", "DIR",
     "make a text, a shape and a watercolour layer in a new document and\n"
     "transform each after answering Yes to making it an image layer, then\n"
     "undo; drop a text layer; collapse a group with a masked layer; save,\n"
     "close and reopen it with a renamed text layer, a placed reference\n"
     "layer, paths, a chosen paper and played lighting; the screen grabs\n"
     "go to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_layer_commit_check(v[0]); },
     layer_commit_check_passed},
    {"--reference-at-start", "DIR",
     "paint a layer of a new document, make it a reference layer, undo,\n"
     "make it one again, commit and undo, then place a large picture with\n"
     "a pyramid at 25 %; compare the pixels with direct renders and the\n"
     "screen; drag its handles, set its transform, draw a rectangle shape\n"
     "and scale and turn it by its handles, undoing each; replay the\n"
     "recording; the screen grabs go to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_reference_check(v[0]); },
     reference_check_passed},
    {"--transform-tool-at-start", "DIR",
     "paint strokes into a layer of a new document, drag a corner of the\n"
     "transform tool's outline and see the preview, commit it with Enter\n"
     "and undo it; cancel a second drag with Escape; step the Scale and\n"
     "Rotate dialogs by the arrow keys; record a 50 % scale from the\n"
     "numeric dialog and play it on a fresh copy; switch tools\n"
     "while a transform is pending; the screen grabs go to DIR; say what\n"
     "was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_transform_tool_check(v[0]); },
     transform_tool_check_passed},
    {"--chroma-script-at-start", "DIR",
     "make a document through File > New and paint a red block; run the\n"
     "ChromaScript command through the dispatcher, build red = 1 - red in\n"
     "its editor by an Alt-click and drags, see a wrong edit's hint, Preview,\n"
     "Apply and save the line by name, then Edit > Undo; a line naming the\n"
     "second picture gets its alert; the screen grabs go to DIR; say what\n"
     "was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_chroma_script_check(v[0]); },
     chroma_script_check_passed},
    {"--number-patterns-at-start", "DIR",
     "make a document, draw the seed's maze through Effects > Esoterica >\n"
     "Maze, undo it and play its recording; make a fractal pattern from the\n"
     "patterns palette menu and play its recording; make a halftone paper;\n"
     "the screen grabs go to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_number_patterns_check(v[0]); },
     number_patterns_check_passed},
    {"--match-color-at-start", "DIR",
     "make two documents through File > New, paint them blue and orange,\n"
     "pick Effects > Tonal Control > Match Palette on the second with its\n"
     "dialog answered OK and read its mean colour, Edit > Undo; the screen\n"
     "grabs go to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_match_color_check(v[0]); },
     match_color_check_passed},
    {"--chroma-script-again-at-start", "DIR",
     "make a document and paint a red block; open the program saved by the\n"
     "ChromaScript check from the editor's Open and run it; the screen grabs\n"
     "go to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_chroma_script_again_check(v[0]); },
     chroma_script_check_passed},
    {"--unbuilt-commands-at-start", "DIR",
     "make and paint a document and select all of it, open Effects > Focus,\n"
     "Tonal Control and Orientation, Edit > Preferences and Window > Scripts\n"
     "from the menu bar and see the commands whose operations are missing\n"
     "greyed and the built ones offered, pick Flip Horizontal; the screen\n"
     "grabs go to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_unbuilt_commands_check(v[0]); },
     unbuilt_commands_check_passed},
    {"--menu-commands-at-start", "DIR",
     "make a document, hide and show the toolbox and the property bar from the\n"
     "Window menu, select a painted layer's content, convert a rectangle shape to\n"
     "a layer and undo it, all picked from the menu bar; the screen grabs go to\n"
     "DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_menu_commands_check(v[0]); },
     menu_commands_check_passed},
    {"--plugin-folder", "FOLDER",
     "open the plug-in modules listed in FOLDER instead of the program's own\n",
     false, [](ProgramOptionValues v) { set_plugin_folder_for_checks(v[0]); }, nullptr, nullptr},
    {"--plugins-at-start", "INSTALLATION DIR",
     "open the plug-in modules listed in INSTALLATION/plugins instead of\n"
     "the program's own, make a document, run, undo and replay the\n"
     "property-list filter of Effects > Lumivar Checks, pick Layers > Dynamic Plugins >\n"
     "Equalize, File > Acquire and File > Export > Test Picture from the\n"
     "menu bar and see the module's entries and its requests, open the\n"
     "same menus by clicks and click the entries while they show; acquire\n"
     "through the property-list module, add a red layer, export and save the\n"
     "layered document through its modules, open the saved file and play\n"
     "the recorded save back; see the\n"
     "alert log's notes of the entries left out; the screen grabs go to\n"
     "DIR; say what was seen, quit\n",
     false, [](ProgramOptionValues v) { prepare_plugins_check(v[0]); },
     [](ProgramOptionValues v) { start_plugins_check(v[1]); },
     plugins_check_passed},
    {"--ps-plugins-as-shipped", "DIR",
     "make a document, see that no property-list plug-in is listed and that\n"
     "a played filter step answers the alert of a filter not installed;\n"
     "grabs go to DIR; say what was seen, quit\n",
     false, nullptr, [](ProgramOptionValues v) { start_ps_shipped_check(v[0]); },
     ps_shipped_check_passed},
    {"--lens-layers-at-start", "INSTALLATION DIR",
     "open the plug-in modules listed in INSTALLATION/plugins, make a\n"
     "document, pick Layers > Dynamic Plugins > Test Lens, paint a stroke\n"
     "below the lens and see it rendered again there, undo, commit, save\n"
     "natively and open again; the screen grabs go to DIR; say what was\n"
     "seen, quit\n",
     false, [](ProgramOptionValues v) { prepare_lens_check(v[0]); },
     [](ProgramOptionValues v) { start_lens_check(v[1]); },
     lens_check_passed},
    {"--builtin-layers-at-start", "INSTALLATION DIR",
     "open the plug-in modules of INSTALLATION/plugins, make a grey\n"
     "document, see Layers > Dynamic Plugins list the built-in layers, pick\n"
     "Brightness and Contrast and drag its brightness slider, cancel an\n"
     "Equalize layer, reopen the first with Layers > Options, paint beneath\n"
     "it, keep an Equalize layer, save natively and open again; the screen\n"
     "grabs go to DIR; say what was seen, quit\n",
     false, [](ProgramOptionValues v) { prepare_builtin_layers_check(v[0]); },
     [](ProgramOptionValues v) { start_builtin_layers_check(v[1]); },
     builtin_layers_check_passed},
    {"--missing-plugin-at-start", "INSTALLATION DIR DOCUMENT",
     "without a document of the first run in DIR: leave the Posterize module\n"
     "out of INSTALLATION/plugins, open DOCUMENT, see its Posterize layer an\n"
     "image layer and save it into DIR; with one: open that with every\n"
     "module, see the layer dynamic again and open its options; the screen\n"
     "grabs go to DIR; say what was seen, quit\n",
     false, [](ProgramOptionValues v) { prepare_missing_plugin_check(v[0], v[1]); },
     [](ProgramOptionValues v) { start_missing_plugin_check(v[1], v[2]); },
     missing_plugin_check_passed},
    {"--edge-layers-at-start", "INSTALLATION DIR",
     "open the plug-in modules of INSTALLATION/plugins, float a painted\n"
     "document into a layer and make Burn, Tear and Bevel Edge layers\n"
     "from Layers > Dynamic Plugins, drag the bevel's highlight, save it\n"
     "as the default, cancel and keep its options, undo and redo; the\n"
     "screen grabs go to DIR; say what was seen, quit\n",
     false, [](ProgramOptionValues v) { prepare_edge_layers_check(v[0]); },
     [](ProgramOptionValues v) { start_edge_layers_check(v[1]); },
     edge_layers_check_passed},
    {"--liquid-layers-at-start", "INSTALLATION DIR",
     "open the plug-in modules of INSTALLATION/plugins, make a checkered\n"
     "document, pick Layers > Dynamic Plugins > Liquid Lens, twirl the\n"
     "picture from the dialog in the document window, OK, twirl again in\n"
     "Options and cancel, save natively and open again; the screen grabs go\n"
     "to DIR; say what was seen, quit\n",
     false, [](ProgramOptionValues v) { prepare_liquid_layers_check(v[0]); },
     [](ProgramOptionValues v) { start_liquid_layers_check(v[1]); },
     liquid_layers_check_passed},
    {"--art-suites-at-start", "INSTALLATION DIR",
     "open the plug-in modules listed in INSTALLATION/plugins, make a\n"
     "document, pick File > Acquire > Test Shapes, whose module builds a\n"
     "group and a compound path through the art suites, and see the layers,\n"
     "the shapes and their drawing; the screen grabs go to DIR; say what was\n"
     "seen, quit\n",
     false, [](ProgramOptionValues v) { prepare_art_suites_check(v[0]); },
     [](ProgramOptionValues v) { start_art_suites_check(v[1]); },
     art_suites_check_passed},
    {"--vector-format-at-start", "DIR",
     "make a document, pick File > Acquire > EPS Shapes on a hand-written\n"
     "EPS file, File > Export > EPS Shapes (rendered by Ghostscript), read\n"
     "the export back, and export where the file beside the target cannot\n"
     "be made; the screen grabs go to DIR; say what was seen, quit\n",
     false, nullptr, [](ProgramOptionValues v) { start_vector_format_check(v[0]); },
     vector_format_check_passed},
    {"--plugin-dialog-at-start", "INSTALLATION DIR",
     "open the plug-in modules listed in INSTALLATION/plugins, make a\n"
     "document, pick File > Acquire > Test Dialog, whose module runs its own\n"
     "modal dialog with a progress display; uncover the document, press a\n"
     "menu key, click the document and Cancel while it is up; the screen\n"
     "grabs go to DIR; say what was seen, quit\n",
     false, [](ProgramOptionValues v) { prepare_plugin_dialog_check(v[0]); },
     [](ProgramOptionValues v) { start_plugin_dialog_check(v[1]); },
     plugin_dialog_check_passed},
    {"--plugin-brush-at-start", "INSTALLATION DIR",
     "open the plug-in modules listed in INSTALLATION/plugins, make a\n"
     "document, pick the Plug-in method Test Dab in the General section,\n"
     "paint a pen stroke through the module's dab procedure and take another\n"
     "variant, pick the stroke type Test Strand in the Stroke Type pop-up,\n"
     "paint through it and open its options from the section's Options\n"
     "button; the screen grabs go to DIR; say what was seen, quit\n",
     false, [](ProgramOptionValues v) { prepare_plugin_brush_check(v[0]); },
     [](ProgramOptionValues v) { start_plugin_brush_check(v[1]); },
     plugin_brush_check_passed},
    {"--builtin-brushes-at-start", "BUILD DIR",
     "open the plug-in modules listed in BUILD/plugins, make a document,\n"
     "fill it grey with the paint bucket, pick the Plug-in method Glow in the\n"
     "General section, paint a red pen stroke with pressure and Undo it; the\n"
     "same with Hue and Saturation; paint Add Grain, Confusion over it, Undo\n"
     "that, Liquid over the grain, Undo that, Right Twirl over the grain and\n"
     "Undo both; take another variant; the screen grabs go to DIR; say what\n"
     "was seen, quit\n",
     false, [](ProgramOptionValues v) { prepare_plugin_brush_check(v[0]); },
     [](ProgramOptionValues v) { start_builtin_brush_check(v[1]); },
     builtin_brush_check_passed},
    {"--mixer-at-start", "DIR",
     "make a document, show the mixer from the Window menu, paint its pad\n"
     "with a pen drag, hold Ctrl for the knife and space to pan, take a pad\n"
     "colour with the dropper, store a colour in a swatch, paint impasto and\n"
     "drag a light in Canvas > Surface Lighting, Cancel, again and OK; run\n"
     "again, see the pad and swatch kept; the screen grabs go to DIR; say\n"
     "what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_mixer_check(v[0]); },
     mixer_check_passed},
    {"--layers-panel-at-start", "DIR",
     "make a document with two layers, run the Layers Panel command and find the\n"
     "Layers panel; click a layer's thumbnail and another's badge, paint a\n"
     "stroke and see the thumbnail follow a second later; pick Window > Library\n"
     "Panels > Show Papers and see the paper previews; the screen grabs go to\n"
     "DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_layers_panel_check(v[0]); },
     layers_panel_check_passed},
    {"--thumbnail-browser-at-start", "DIR",
     "write native documents, a JPEG picture and a text file into a folder,\n"
     "pick File > Open, enter the folder and click Browse...; see the grid of\n"
     "the pictures sorted by name with their previews and double-click a\n"
     "document's cell to open it; the screen grabs go to DIR; say what was\n"
     "seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_thumbnail_browser_check(v[0]); },
     thumbnail_browser_check_passed},
    {"--document-info-at-start", "DIR",
     "show the Info section, make a document and see the section draw its size\n"
     "and preview, open File > Document Info..., see its Note tab drawn\n"
     "from the tab pictures, click its Image tab and read the document's\n"
     "size, click back, type a note and OK; the screen grabs go to DIR; say\n"
     "what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_document_info_check(v[0]); },
     document_info_check_passed},
    {"--email-at-start", "DIR",
     "make a document, open File > Email Image..., refuse a name with \"/\",\n"
     "hand a JPEG copy to the mail helper first on the PATH, tell the program\n"
     "the displays changed, ask to quit while a movie plays; the screen\n"
     "grabs go to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_email_check(v[0]); },
     email_check_passed},
    {"--welcome-at-start", "DIR",
     "with the welcome preference on, see the welcome screen's two pages\n"
     "list the recent documents, click its new link, open it from the Help\n"
     "menu, click a web link and a recent document's link, open the about\n"
     "page from the application menu; the screen grabs go to DIR; say what\n"
     "was seen, quit\n",
     false, [](ProgramOptionValues v) { prepare_welcome_check(v[0]); },
     [](ProgramOptionValues v) { start_welcome_check(v[0]); },
     welcome_check_passed},
    {"--quit-when-welcome-shows", "",
     "with the welcome preference on, quit once the welcome screen shows\n"
     "its pages (the start-up benchmark)\n",
     true, [](ProgramOptionValues) { allow_welcome_at_start(true); },
     [](ProgramOptionValues) { quit_when_welcome_shown(); }, nullptr},
    {"--welcome-missing-at-start", "DIR",
     "with the welcome preference on and no web-window bundle, see the\n"
     "program start without the welcome screen; the screen grab goes to DIR;\n"
     "say what was seen, quit\n",
     false, [](ProgramOptionValues v) { prepare_welcome_check(v[0]); },
     [](ProgramOptionValues v) { start_welcome_missing_check(v[0]); },
     welcome_missing_check_passed},
    {"--bucket-at-start", "DIR",
     "make a document, paint a ring, take the paint bucket, click inside\n"
     "the ring and see the region filled, undo, fill within a dragged\n"
     "limit and undo; the screen grabs go to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_bucket_check(v[0]); },
     bucket_check_passed},
    {"--capture-at-start", "DIR",
     "make a document, paint a square, select it as a rectangle,\n"
     "capture it as the brush's dab and click with the brush; the\n"
     "screen grabs go to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_capture_check(v[0]); },
     capture_check_passed},
    {"--tracked-capture-at-start", "DIR HOME",
     "capture a dab as --capture-at-start does and paint with it; see it\n"
     "lead the recent brushes, lock it and save it as a variant from its\n"
     "pop-up menu, then move the recent brushes' file alone into HOME; the\n"
     "screen grabs go to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_tracked_capture_check(v[0], v[1]); },
     capture_check_passed},
    {"--moved-tracker-at-start", "DIR",
     "in the home a recent brushes' file was moved to: see the captured\n"
     "brush listed and its dab's picture made again, choose it from the\n"
     "recent brushes and paint its dab; the screen grabs go to DIR; say\n"
     "what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_moved_tracker_check(v[0]); },
     capture_check_passed},
    {"--brush-library-at-start", "DIR LEGACY",
     "open the shipped brush library; in a first run save a changed brush\n"
     "as a variant, copy it, make a look from a selection, apply, export\n"
     "and import it, and import the legacy library file LEGACY; in the run\n"
     "after it find the variant again, restore and delete it; the screen\n"
     "grabs go to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_brush_library_check(v[0], v[1]); },
     brush_library_check_passed},
    {"--shortcut-keys-at-start", "DIR",
     "first: File > New, Edit > Preferences > Customize Keys from the menu\n"
     "bar, Select > All given Ctrl+S (taken) then Shift+F6 by injected keys,\n"
     "the set exported, imported, deleted and imported back, the summary\n"
     "written and parsed, OK; the menu's key read and Shift+F6 pressed;\n"
     "again: the key, the set and a function key kept (grabs into DIR), quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_shortcut_keys_check(v[0]); },
     shortcut_keys_check_passed},
    {"--prefs-at-start", "DIR",
     "first: say what the workspace steps did, open Preferences > General\n"
     "from the menu bar, pick another brush cursor type, go to the Undo\n"
     "page, type the levels and press OK, quit keeping them; again: see\n"
     "both kept, do the same and press Cancel, see nothing changed (grabs\n"
     "into DIR), quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_prefs_check(v[0]); },
     prefs_check_passed},
    {"--new-image-at-start", "DIR",
     "first: File > New from the menu bar, the width unit set to inches,\n"
     "a width and a resolution typed, the summary read, OK; the next New\n"
     "read and cancelled; a picture opened through File > Open found in\n"
     "Open Recent, quit with it open; again: see it open and listed\n"
     "(grabs into DIR), quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_new_image_check(v[0]); },
     new_image_check_passed},
    {"--customize-workspace-at-start", "DIR",
     "Window > Workspace > Customize Workspace from the menu bar: Add\n"
     "answered in New Workspace, the pop-up switching back and forth,\n"
     "Delete confirmed, Done; see the workspace added, switched to and\n"
     "deleted; again by injected input: a variant's box clicked, another\n"
     "renamed, Done; see the variant selector follow (grabs into DIR), quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_customize_workspace_check(v[0]); },
     customize_workspace_check_passed},
    {"--named-presets-at-start", "DIR",
     "save two golden-ratio grid presets under names typed into the name\n"
     "dialog, see them listed, decline replacing one, restore it, delete\n"
     "it and list the presets file again (grabs into DIR); say what was\n"
     "seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_named_presets_check(v[0]); },
     named_presets_check_passed},
    {"--missing-brush-library-at-start", "DIR",
     "start from a copy of the install folder in DIR without its brush\n"
     "libraries; say the step that ends start-up, what it did and the\n"
     "alerts shown\n",
     true, [](ProgramOptionValues v) { start_missing_brush_library_check(v[0]); },
     [](ProgramOptionValues) { missing_brush_library_reached_the_main_loop(); },
     nullptr},
    {"--shapes-at-start", "DIR",
     "make a document, drag out a rectangle shape, see it filled, undo\n"
     "it, drag out a stroked oval under a recording and play it back,\n"
     "move its points with an arrow key, blend, set the blend's shape\n"
     "attributes in their dialog, set the pick distance on the shape\n"
     "preferences page; the screen grabs go to DIR; say what was seen,\n"
     "quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_shape_check(v[0]); },
     shape_check_passed},
    {"--text-at-start", "DIR",
     "make a document, click with the text tool, type two lines, drag to\n"
     "select the first, double-click a word, press the left arrow key\n"
     "and undo the last character, save, close and open it, convert the\n"
     "text to an image layer and play the recording into a new document;\n"
     "the screen grabs go to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_text_check(v[0]); },
     text_check_passed},
    {"--text-settings-at-start", "DIR",
     "make a document, type with the text tool, pick another font in the\n"
     "property bar, drag the size slider and undo it, blur the text, turn\n"
     "the main colour red, type a second text, pick a colour with an\n"
     "Alt-click, cut, clear and paste characters through the Edit menu,\n"
     "give a text a shadow and play the recording into a new document;\n"
     "the screen grabs go to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_text_settings_check(v[0]); },
     text_settings_check_passed},
    {"--text-handles-at-start", "DIR",
     "make a document, type with the text tool, drag its handles to scale,\n"
     "turn and skew it and across its corner, bend its path, drag its\n"
     "shadow with the layer adjuster, undo and redo each and play the\n"
     "recording into a new document;\n"
     "the screen grabs go to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_text_handles_check(v[0]); },
     text_handles_check_passed},
    {"--text-move-at-start", "DIR",
     "make a document, type with the text tool, drag the text with the\n"
     "layer adjuster and move it with the Down arrow, reading the window\n"
     "where its handles were and are;\n"
     "the screen grabs go to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_text_move_check(v[0]); },
     text_move_check_passed},
    {"--shape-structure-at-start", "DIR",
     "make a document with two rectangles, make them a compound and release\n"
     "it, join two open paths, average two anchors, set the duplicate\n"
     "transform and duplicate, undoing each, and play attribute lines;\n"
     "the screen grabs go to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_shape_structure_check(v[0]); },
     shape_structure_check_passed},
    {"--pen-at-start", "DIR",
     "make a document, draw a closed curve with the pen, make an anchor\n"
     "a corner, drag another, undo each step and play the recording;\n"
     "the screen grabs go to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_pen_check(v[0]); },
     pen_check_passed},
    {"--quick-curve-at-start", "DIR",
     "make a document, pick the quick-curve and point tools from their\n"
     "flyouts, draw a loop, a stroke and its extension, cut, add, remove\n"
     "and clear anchors, undo each step, make a lasso selection and play\n"
     "the recording; the screen grabs go to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_quick_curve_check(v[0]); },
     quick_curve_check_passed},
    {"--replayed-edits-at-start", "DIR",
     "make a document, draw two quick curves, delete an anchor with the\n"
     "add-point tool, clear one with the shape selection tool, change a text\n"
     "layer's font and play the recording under the brush into a new\n"
     "document; the screen grabs go to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_replayed_edits_check(v[0]); },
     replayed_edits_check_passed},
    {"--selection-paths-at-start", "DIR",
     "make a document, drag out two rectangle shapes, drag an anchor of\n"
     "the first and move the second with the layer adjuster, and play the\n"
     "recording into a new document; the screen grabs go to DIR; say what\n"
     "was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_selection_path_check(v[0]); },
     selection_path_check_passed},
    {"--legacy-controls-at-start", "DIR",
     "say which main palettes are shown, make a document and drag its\n"
     "zoom slider to see it catch on a zoom step, hide and show all\n"
     "palettes, hide all again; the screen grab goes to DIR; say what\n"
     "was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_legacy_controls_check(v[0]); },
     legacy_controls_check_passed},
    {"--layout-at-start", "DIR",
     "build the framework's objects from the layout files of DIR, say\n"
     "what each application-loaded reached, change the screen\n"
     "configuration once and quit\n",
     true, [](ProgramOptionValues v) {
         // This row uses the callback for the time before start-up, since the framework reads its
         // layout files during start-up. The folder is stored first, because the service that
         // start_layout_check() installs reads this global when it is asked for the folder.
         g_layout_folder = v[0];
         // Only the folder and the listener are set up this early. The observer that changes the
         // configuration and quits is installed by the row's other callback, once start-up is
         // done.
         start_layout_check();
     },
     [](ProgramOptionValues) { SetMainLoopWaitObserver(layout_check_at_wait); },
     nullptr},
    {"--preference", "NAME[=TEXT]",
     "once started, say the stored preference NAME and set it to TEXT;\n"
     "quitting stores it\n",
     false, nullptr,
     [](ProgramOptionValues v) { preference_check(v[0]); },
     nullptr},
    {"--hooks-at-start", "",
     "once started, say which of the service hooks start-up fills in are\n"
     "missing; fails when any is\n",
     false, nullptr,
     [](ProgramOptionValues) { hook_check(); },
     hook_check_passed},
    {"--workspace-at-start", "",
     "once started, say the current workspace, what its folders and the\n"
     "folders above them hold, the documents folder, and where the\n"
     "brush-library import dialog and File > Open start, answering each\n"
     "with a file\n",
     false, nullptr,
     [](ProgramOptionValues) { workspace_check(); },
     workspace_check_passed},
    {"--workspace-switch-at-start", "DIR",
     "make a workspace through Window > Workspace > New Workspace, switch\n"
     "back to Default, export it, import the archive, import a hostile\n"
     "archive and switch back; the screen grabs go to DIR; say what was\n"
     "seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_workspace_switch_check(v[0]); },
     workspace_switch_check_passed},
    {"--workspace-archive-at-start", "PATH",
     "write a workspace archive to PATH before start-up (name PATH on the\n"
     "command line too); once started, say whether it was imported and\n"
     "made current\n",
     false, [](ProgramOptionValues v) { workspace_archive_before(v[0]); },
     [](ProgramOptionValues v) { workspace_archive_check(v[0]); },
     workspace_archive_check_passed},
    {"--shift-reset-at-start", "",
     "lay out the current workspace and another with files of their own,\n"
     "hold Shift as the program starts and answer its question Reset; once\n"
     "started, say what the workspaces hold\n",
     false, [](ProgramOptionValues) { shift_reset_before(); },
     [](ProgramOptionValues) { shift_reset_check(); },
     shift_reset_check_passed},
    {"--scripts-at-start", "",
     "once started, say the scripts of the script library\n",
     false, nullptr,
     [](ProgramOptionValues) { scripts_check(); },
     nullptr},
    {"--play-script-at-start", "DIR",
     "record a script through Window > Scripts, name it, play it from\n"
     "the library dialog onto a smaller selection, compare, export,\n"
     "import and delete it; record a stroke at 20 % opacity, play it onto\n"
     "a fresh document through Playback Script and compare its pixels and\n"
     "the brush's property bar, then by its key;\n"
     "the screen grabs go to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_script_play_check(v[0]); },
     script_play_check_passed},
    {"--full-recording-at-start", "DIR",
     "in a first run change the colour, the paper and the variant, record\n"
     "a stroke as a script named \"Full\\F\" and keep what it recorded\n"
     "onto; in the run after it play the script by its key onto a new\n"
     "document and compare; the screen grabs go to DIR; say what was\n"
     "seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_full_recording_check(v[0]); },
     full_recording_check_passed},
    {"--palettes-at-start", "PNG",
     "once started, say where each classic palette is, its size, page\n"
     "and look, write the screen to PNG, say whether it shows them, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_palette_check(v[0]); },
     palette_check_passed},
    {"--palette-objects-at-start", "DIR",
     "make a document, pick the magnifier, open the zoom pop-up of the\n"
     "property bar and pick 200%, click the zoom-in button, pick the\n"
     "paint bucket and click its gradient square (grabs into DIR), quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_palette_objects_check(v[0]); },
     palette_objects_check_passed},
    {"--colors-at-start", "DIR",
     "say the colours it started with, make a document, find the Colors\n"
     "section in its section palette, drag on its ring, triangle and red\n"
     "slider, paint a stroke, swap the colours, drag the dropper over the\n"
     "stroke and double-click the current colour's square, the system\n"
     "picker answered (grabs into DIR), quit keeping the colours\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_colors_check(v[0]); },
     colors_check_passed},
    {"--custom-palettes-at-start", "DIR",
     "first: add Select > All through the tear-off dialog, drop a brush\n"
     "category on the desktop, click both buttons, rename, export, delete\n"
     "and import a palette in the organizer and quit; again: find both\n"
     "palettes back (grabs into DIR)\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_custom_palettes_check(v[0]); },
     custom_palettes_check_passed},
    {"--color-set-at-start", "DIR",
     "first: say the colour set it started with, open a colour-set file\n"
     "and save the set through the answered dialogs, append a file, add\n"
     "a colour and quit keeping the set; again: find that set back\n"
     "(files in DIR)\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_color_set_check(v[0]); },
     color_set_check_passed},
    {"--section-palettes-at-start", "DIR RUN",
     "first: see the default palettes, then move one, collapse the\n"
     "brush selector bar, show and hide a section from the Window menu,\n"
     "open, hide, reorder and tear off sections, resize and scroll a\n"
     "section palette (grabs into DIR) and quit; again: see every\n"
     "palette come back as left; damaged: damage the saved record first\n"
     "and see the defaults\n",
     true, [](ProgramOptionValues v) { start_section_palettes_check(v[0], v[1]); },
     [](ProgramOptionValues) { run_section_palettes_check(); },
     section_palettes_check_passed},
    {"--brush-controls-at-start", "DIR",
     "make a document, open the General and Size sections, drag the Size\n"
     "and Opacity sliders and paint after each, use the size key and the\n"
     "wheel, click through the dab preview, play the recording back\n"
     "(strokes and grabs into DIR), quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_brush_controls_check(v[0]); },
     brush_controls_check_passed},
    {"--brush-section-controls-at-start", "DIR",
     "make a document, drag the Size section's Min Size and the Spacing\n"
     "section's Damping sliders, pick the Color Variability type, click the\n"
     "Text section's Directional Blur and pick its justification, pick the\n"
     "General section's longest method variety and see it shown whole, scroll the\n"
     "palette to reveal controls and by its arrow and compare it with its\n"
     "redraw (grabs into DIR), quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_brush_section_controls_check(v[0]); },
     brush_section_controls_check_passed},
    {"--variant-previews-at-start", "DIR",
     "first: make a document, open the General and Size sections, see the\n"
     "dab preview of a round, a squeezed and a bar variant and the round\n"
     "one's size footprint, change its size and opacity by slider drags,\n"
     "choose another variant, record choosing it again and a stroke; after\n"
     "a restart: play that recording and compare the brush and the stroke\n"
     "(grabs and recording in DIR), quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_variant_preview_check(v[0]); },
     variant_preview_check_passed},
    {"--media-controls-at-start", "DIR",
     "make a document and a watercolour layer, open the Water and Mouse\n"
     "sections, take a watercolour brush, paint, drag the Wetness slider\n"
     "and paint again, drag on the wind dial, take a plain brush, paint\n"
     "with the mouse, drag the Mouse Pressure slider and paint, play the\n"
     "recording back (strokes and grabs into DIR), quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_media_controls_check(v[0]); },
     media_controls_check_passed},
    {"--kind-popups-at-start", "DIR",
     "make a document, open the General and Size sections, take a round\n"
     "brush and paint, pick the pointed tip and paint, pick the multi\n"
     "stroke type and paint, take a rendered dab and pick the gradient\n"
     "source, paint a mouse stroke with the airbrush, paint a translucent\n"
     "brush single and multi (strokes and grabs into DIR), quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_kind_popups_check(v[0]); },
     kind_popups_check_passed},
    {"--tracker-at-start", "DIR",
     "make a document, paint with eight brushes, lock two of the recent\n"
     "brushes, show the Tracker section in its three modes and scroll it,\n"
     "drag the Studio Oils Amount slider while recording (grabs into\n"
     "DIR), quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_tracker_check(v[0]); },
     tracker_check_passed},
    {"--stroke-controls-at-start", "DIR",
     "make a document, open the Spacing section, take a hard brush and\n"
     "paint, drag the Spacing slider and paint again, open the Angle\n"
     "section, drag the Angle slider, choose Pressure and then Direction\n"
     "in the angle's expression pop-up, open the General section, choose\n"
     "Pressure for the opacity, paint with a pen and choose Direction\n"
     "(strokes and grabs into DIR), quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_stroke_controls_check(v[0]); },
     stroke_controls_check_passed},
    {"--expression-popups-at-start", "DIR",
     "make a document, take a liquid-ink bristle brush, choose the feature\n"
     "size's and volume's expressions in their pop-ups and invert the feature\n"
     "size; paint pen strokes before and after Pressure for the volume of a\n"
     "shipped liquid-ink variant; take an image-hose brush, choose Direction\n"
     "for its second rank and invert it; paint pen strokes before and after\n"
     "Pressure for a shipped airbrush's feature size (grabs into DIR), quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_expression_popups_check(v[0]); },
     expression_popups_check_passed},
    {"--stored-strokes-at-start", "DIR",
     "in a home without a kept stroke: make a document, record a stroke\n"
     "and save it from the brush palette menu under a typed name; in a\n"
     "home that keeps it: choose it from the Strokes submenu, stamp it\n"
     "with Playback Stroke, switch Use Stroke Data on and off and delete\n"
     "it (grabs into DIR), quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_stored_strokes_check(v[0]); },
     stored_strokes_check_passed},
    {"--brush-kinds-at-start", "DIR",
     "make a document, open the General section, take the brush and read\n"
     "the property bar's brush fields, choose a method and a dab type in\n"
     "their pop-ups by clicks, type a size into the property bar, take the\n"
     "eraser, play the recording back (grabs into DIR), quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_brush_kinds_check(v[0]); },
     brush_kinds_check_passed},
    {"--brush-creator-at-start", "DIR",
     "make a document, choose a variant, paint a stroke, make blended and\n"
     "randomised variants current inside a preview scope, paint the stroke\n"
     "again and pick the first recent brush (grabs into DIR), quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_brush_creator_check(v[0]); },
     brush_creator_check_passed},
    {"--brush-creator-window-at-start", "DIR",
     "first: make a document, open the Brush Creator from the Window menu,\n"
     "click a randomizer cell, paint on the scratch pad, show the\n"
     "checkerboard, fill the transposer's column, bring the document forward\n"
     "and see its menus, tool, grid and tracing paper back; again: find the\n"
     "window at its tab and size (grabs into DIR), quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_brush_creator_window_check(v[0]); },
     brush_creator_window_check_passed},
    {"--stroke-designer-at-start", "DIR",
     "first: make a document, open the Brush Creator at its stroke designer,\n"
     "choose the Size tab, drag the first tab down, click the lent Size\n"
     "slider, bring the document forward; again: find the tab order left\n"
     "(grabs into DIR), quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_stroke_designer_check(v[0]); },
     stroke_designer_check_passed},
    {"--brush-creator-views-at-start", "DIR",
     "make a document and paint a stroke, show a window of the Brush\n"
     "Creator's views whose four preview cells fill one a turn, click a\n"
     "cell, drag the size slider, paint again and capture a brush category\n"
     "(grabs into DIR), quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_brush_creator_views_check(v[0]); },
     brush_creator_views_check_passed},
    {"--palette-layouts-at-start", "DIR",
     "save the palettes as a named layout from Window > Arrange Palettes,\n"
     "move and close palettes, apply the layout from the menu and see\n"
     "them back, remove it in its dialog, hide and show all palettes and\n"
     "the drawer, rest the pointer over a toolbox icon until its tooltip\n"
     "shows, turn the tooltips off from Help (grabs into DIR), quit\n",
     true, [](ProgramOptionValues v) { start_palette_layouts_check(v[0]); },
     [](ProgramOptionValues) { run_palette_layouts_check(); },
     palette_layouts_check_passed},
    {"--toolbox-at-start", "DIR",
     "see every tool's icon in the toolbox and the current tool selected,\n"
     "change the tool by its key and by a click on an icon, see the\n"
     "selection move (grabs into DIR), quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_toolbox_check(v[0]); },
     toolbox_check_passed},
    {"--palette-controls-at-start", "DIR",
     "pick tools in the toolbox and see the property bar's page follow,\n"
     "drag and step a slider, type into a field, drag palettes near the\n"
     "screen's edge, another palette and the top, see them snap and the\n"
     "property bar dock (grabs into DIR), quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_palette_controls_check(v[0]); },
     palette_controls_check_passed},
    {"--drawer-at-start", "DIR",
     "paint strokes with three brushes and see them in the drawer's\n"
     "recent brushes, see the brush drawer closed at the desktop's left\n"
     "edge, click its toggle and grab the screen at the start, middle\n"
     "and end of its slide on the stopped clock, work its tabs, list,\n"
     "recent brushes and favourites, press outside it to close it; the\n"
     "grabs go to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_drawer_check(v[0]); },
     framework_check_passed},
    {"--drawer-tabs-at-start", "DIR",
     "make a document, then open the brush drawer, click one of its tabs\n"
     "alone and close it again by a press outside, and paint a stroke with\n"
     "the mouse, for every tab in turn (grabs into DIR); say what was seen,\n"
     "quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_drawer_tabs_check(v[0]); },
     framework_check_passed},
    {"--drawer-variants-at-start", "DIR",
     "choose every variant of the library in turn from the brush drawer by\n"
     "clicks and paint a pen stroke with it on a fresh document, a cloner's\n"
     "from a striped clone source (a grab of each category into DIR); say\n"
     "what each changed, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_drawer_variants_check(v[0]); },
     framework_check_passed},
    {"--buttons-at-start", "DIR",
     "build the framework from the layout files of DIR, read its palette\n"
     "of push, bevel and iconic buttons back and press, hold, drag and\n"
     "double-press them on the stopped clock; say what was seen, quit\n",
     true, [](ProgramOptionValues v) { install_button_check_layouts(v[0]); },
     [](ProgramOptionValues) { start_button_check(); },
     framework_check_passed},
    {"--checkboxes-at-start", "DIR SHOTS",
     "build the framework from the layout files of DIR, click its check\n"
     "boxes, change the sources of its boxes and labels and rest the\n"
     "mouse for a tool tip on the stopped clock; the grabs go to SHOTS;\n"
     "say what was seen, quit\n",
     true, [](ProgramOptionValues v) { install_checkbox_check_layouts(v[0], v[1]); },
     [](ProgramOptionValues) { start_button_check(); },
     framework_check_passed},
    {"--sliders-at-start", "DIR SHOTS",
     "build the framework from the layout files of DIR, drag its curved\n"
     "slider and slider, type into its edit field and pick in its combo\n"
     "boxes on the stopped clock; the grabs go to SHOTS; say what was\n"
     "seen, quit\n",
     true, [](ProgramOptionValues v) { install_slider_check_layouts(v[0], v[1]); },
     [](ProgramOptionValues) { start_button_check(); },
     framework_check_passed},
    {"--presets-at-start", "DIR SHOTS",
     "build the framework from the layout files of DIR, add presets of its\n"
     "preset control through the Add Preset dialog by typing, end it with\n"
     "Cancel and with OK, change a slider and pick a preset; the grabs go\n"
     "to SHOTS; say what was seen, quit\n",
     false, [](ProgramOptionValues v) { install_preset_check_layouts(v[0], v[1]); },
     [](ProgramOptionValues) { start_preset_check(); },
     preset_check_passed},
    {"--windows-at-start", "DIR SHOTS",
     "build the framework from the layout files of DIR, grab its background\n"
     "window full and framed, open its flyout by a held press and pick a\n"
     "tool, read the menu bar's shortcuts, grabs into SHOTS; then quit\n",
     true, [](ProgramOptionValues v) { install_windows_check_layouts(v[0], v[1]); },
     [](ProgramOptionValues) { start_button_check(); },
     framework_check_passed},
    {"--custom-windows-at-start", "DIR SHOTS",
     "build the framework from the layout files of DIR, move and size its\n"
     "kept custom window, resize the main window under its docked palette\n"
     "and pop its temporal palette up at the pointer on the stopped clock;\n"
     "the grabs go to SHOTS; say what was seen, quit\n",
     true, [](ProgramOptionValues v) { install_custom_window_check_layouts(v[0], v[1]); },
     [](ProgramOptionValues) { start_button_check(); },
     framework_check_passed},
    {"--dialog-controls-at-start", "DIR SHOTS",
     "build the framework from the layout files of DIR, run its dialog to\n"
     "OK and to Cancel, pick a radio option, toggle a badge, select and\n"
     "double-click a list row and pick on the colour wheel by injected\n"
     "input on the stopped clock; the grabs go to SHOTS; say what was\n"
     "seen, quit\n",
     true, [](ProgramOptionValues v) { install_dialog_controls_check_layouts(v[0], v[1]); },
     [](ProgramOptionValues) { start_dialog_controls_check(); },
     dialog_controls_check_passed},
    {"--image-lists-at-start", "DIR SHOTS",
     "build the framework from the layout files of DIR, select, page, drag\n"
     "and remove entries of its image list by injected input on the stopped\n"
     "clock, run the file dialogs answered by the check's script and read\n"
     "an option element's switch; the grabs go to SHOTS; say what was\n"
     "seen, quit\n",
     true, [](ProgramOptionValues v) { install_image_list_check_layouts(v[0], v[1]); },
     [](ProgramOptionValues) { start_image_list_check(); },
     image_list_check_passed},
    {"--resize-at-start", "DIR",
     "make a document with a layer, its mask, a channel, a shape and a path,\n"
     "double it through Canvas > Resize and undo that, play a too-large and\n"
     "a halving resize_image, a scale_selection and a distort of the layer,\n"
     "each undone; the screen grabs go to DIR; say what was seen, quit\n",
     true, nullptr,
     [](ProgramOptionValues v) { start_resize_check(v[0]); },
     resize_check_passed},
    {"--image-slicer-at-start", "INSTALLATION DIR",
     "open the plug-in modules of INSTALLATION/plugins, make a painted\n"
     "document, pick Layers > Dynamic Plugins > Image Slicer, click a\n"
     "vertical and a horizontal line into the document, name and link a\n"
     "slice, OK; add a line through Layers > Options, undo and redo it, save\n"
     "natively and open again; the screen grabs go to DIR; say what was\n"
     "seen, quit\n",
     false, [](ProgramOptionValues v) { prepare_image_slicer_check(v[0]); },
     [](ProgramOptionValues v) { start_image_slicer_check(v[1]); },
     image_slicer_check_passed},
    {"--help", "",
     "print this and end\n",
     false, nullptr,
     nullptr,
     nullptr},
    {"-h", "", "", false, nullptr, nullptr, nullptr},
    {"--version", "", "print the version and end\n", false, nullptr, nullptr, nullptr},
    {"-platform", "NAME", "", false, nullptr, nullptr, nullptr},
};

}  // namespace

// Does little itself: it sets the default for the welcome screen and hands the command line and
// the table of checks to run_program(), which is the way into start-up and the main loop. From
// there a check takes part through its row's callbacks, one before start-up, one after it, and one
// asked whether it passed.
int main(int argc, char** argv) {
    // The checks of other things start without the welcome screen over them.
    allow_welcome_at_start(false);
    // The call comes after the welcome screen has been turned off, so an option that wants it can
    // turn it on again from its callback before start-up, as --quit-when-welcome-shows does; in
    // the other order this default would undo the option's choice. What run_program() returns
    // becomes the exit status of the process, which is how a failed check reaches whoever started
    // it.
    return run_program(argc, argv, kCheckOptions,
                       {"lumivar-checks", "Runs Lumivar with the running checks asked for, each driving it by\n"
                                          "injected input and saying what it saw.\n"});
}
