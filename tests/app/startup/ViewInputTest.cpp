// The view, the tools and the document keys through the program's own road: input as the
// screen gives it, waited for and dispatched as the main loop does, into a document window whose
// edit area is a live control, with the services installed as start-up installs them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "SourceTree.h"
#include "app/files/FileCommands.h"
#include "app/hosts/CloneHost.h"
#include "app/hosts/DocumentWindowServices.h"
#include "app/hosts/ShellCommandOperations.h"
#include "app/hosts/ViewToolServices.h"
#include "painting-aids/grids/GridPresets.h"
#include "palettes/panels/LayerAttributes.h"
#include "app/startup/EventDispatch.h"
#include "app/startup/MenuLoading.h"
#include "app/startup/StartUp.h"
#include "tests/support/app/AppTesting.h"
#include "app/workspace/PrefsDialogData.h"
#include "brushes/library/CurrentBrush.h"
#include "commands/legacy/FunctionDispatcher.h"
#include "commands/table/CommandTable.h"
#include "commands/legacy/LegacyOperations.h"
#include "commands/menus/WindowMenu.h"
#include "document/DocumentFixture.h"
#include "document/DocumentServices.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "editing/shapes/ShapeMaker.h"
#include "editing/shapes/ShapePoints.h"
#include "editing/shapes/ShapeWalker.h"
#include "document/undo/UndoPerform.h"
#include "fileio/movies/FrameStackFile.h"
#include "document/undo/UndoServices.h"
#include "editing/selection/Frisket.h"
#include "editing/selection/FrisketRender.h"
#include "editing/selection/SelectionState.h"
#include "editing/text/CText.h"
#include "framework/strings/StringTable.h"
#include "palettes/classic/ClassicPalettes.h"
#include "palettes/classic/PaletteObject.h"
#include "platform/core/Ticks.h"
#include "platform/events/CarbonEvents.h"
#include "platform/events/KeyCodes.h"
#include "platform/tablet/TabletEvents.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ProgramResources.h"
#include "tests/support/platform/TempFolder.h"
#include "tests/support/platform/WindowTesting.h"
#include "platform/ui/Controls.h"
#include "platform/ui/WindowsInternal.h"
#include "scripts/registry/ScriptRegistry.h"
#include "tests/app/startup/ProgramInterface.h"
#include "tools/cursor/CCursor.h"
#include "tools/selector/ToolSelection.h"
#include "editing/selection/PathDisplay.h"
#include "tools/selector/ToolSelector.h"
#include "tools/view/ViewTools.h"
#include "window/dispatch/MainDispatcher.h"
#include "window/display/LiveEditAreaFixture.h"
#include "window/display/Monitors.h"
#include "window/document/DocumentCreation.h"
#include "window/document/EditArea.h"
#include "window/document/EditWindow.h"
#include "window/document/Zoom.h"
#include "window/frame/DocControls.h"
#include "window/frame/DocWindow.h"

using Vexlo::Lumivar::Tools::CToolSelector;

namespace {

constexpr UInt32 kRed = 0x00FF0000;

class ViewInput : public LiveEditArea {
protected:
    void SetUp() override {
        LiveEditArea::SetUp();
        saved_brush_hooks_ = brush_install_hooks();
        SetMouseCoalescingEnabled(false);
        Monitors::instance().recalculate();
        ASSERT_NE(OpenProgramResourcesForTest(ProgramResourcesPath()), kResFileNotOpened);
        use_program_interface_files();
        ASSERT_TRUE(init_interface_tables());
        install_tool_edit_window_services();
        install_view_tool_services();
        install_main_dispatcher_services();
        // The Event Manager was reset for this test: the handler goes on again.
        ForgetApplicationEventHandlerForTests();
        InstallApplicationEventHandlerOnAppTarget();
        CToolSelector::Instance().SetNewTool(1);
        install_shell_command_operations();
        Open(400, 300);
        // A red square in the picture's corner.
        std::vector<UInt32> row(20, kRed);
        for (short y = 0; y < 20; ++y) RIP_pb_put(doc->pd, y, 0, 20, row.data());
        area->Invalidate();
        Pump();
    }
    void TearDown() override {
        CToolSelector::Instance().SetNewTool(1);
        // Before its services go: the area's brush ghost goes back through them.
        Close();
        install_dispatcher_services(nullptr);
        install_zoom_services(nullptr);
        install_tool_selection_services(nullptr);
        install_edit_area_services(nullptr);
        install_edit_window_services(nullptr);
        g_app_event_services.mouse_wheel = nullptr;
        for (short id : {31, 32, 33}) CToolSelector::RegisterToolClass(id, nullptr);
        dispose_classic_palettes();
        clear_script_handlers();
        forget_program_interface_files();
        CloseAllResFiles();
        // The brush engine's build and change hooks, when an earlier test of the process
        // installed them.
        install_brush_install_hooks(&saved_brush_hooks_);
        LiveEditArea::TearDown();
        // The Event Manager's reset took the handler away: the next test may install it again.
        ForgetApplicationEventHandlerForTests();
        if (saved_document_services_) install_document_services(&*saved_document_services_);
        if (saved_undo_services_) install_undo_services(&*saved_undo_services_);
    }
    BrushInstallHooks saved_brush_hooks_;
    // Services a test installed for the document's life, put back once it is gone.
    std::optional<DocumentServices> saved_document_services_;
    std::optional<UndoServices> saved_undo_services_;

    // Everything pending is waited for and dispatched, then one idle pass for the cursor.
    void Pump(UInt32 sleep = 0) {
        EventRecord e;
        for (int i = 0; i < 2000 && WaitNextEvent(everyEvent, &e, sleep, nullptr); ++i)
            MainDispatcher::instance().Dispatch(e, nullptr, false);
        MainDispatcher::instance().Dispatch(EventRecord{nullEvent, 0, TickCount(), Global(Point{200, 300}), 0},
                                            nullptr, false);
    }
    Point Global(Point local) const {
        GrafPtr saved;
        GetPort(&saved);
        SetPortWindowPort(window);
        LocalToGlobal(&local);
        SetPort(saved);
        return local;
    }
    // Where a picture point is shown in the window.
    Point WindowOf(short h, short v) const {
        const Point p{v, h};
        Point w;
        area->picture_point_to_window_point(&p, &w);
        return w;
    }
    void Mouse(UInt32 kind, Point local, UInt32 mods = 0, SInt32 wheel = 0) {
        const Point g = Global(local);
        MouseInput in;
        in.kind = kind;
        in.x = g.h;
        in.y = g.v;
        in.modifiers = mods;
        in.wheelDelta = wheel;
        InputMouse(in);
    }
    static void Key(UInt8 keyCode, UInt8 character, UInt32 mods = 0, UInt32 kind = kEventRawKeyDown) {
        KeyInput k;
        k.kind = kind;
        k.keyCode = keyCode;
        k.charCode = character;
        k.unicode = character;
        k.modifiers = mods;
        InputKey(k);
    }
    // The colour drawn in the window at a window point, 0x00RRGGBB.
    UInt32 Drawn(Point w) const {
        EXPECT_TRUE(w.h >= 0 && w.v >= 0 && w.h < 600 && w.v < 400) << w.h << "," << w.v;
        if (w.h < 0 || w.v < 0 || w.h >= 600 || w.v >= 400) return 0xFFFFFFFF;
        const PixMap& pm = **GetPortPixMap(GetWindowPort(window));
        const auto* row = reinterpret_cast<const UInt32*>(
            pm.baseAddr + SInt64(w.v) * (pm.rowBytes & kPixMapRowBytesMask));
        return row[w.h] & 0x00FFFFFF;
    }
    std::string Title() const {
        Str255 t;
        GetWTitle(window, t);
        return std::string(reinterpret_cast<const char*>(t + 1), t[0]);
    }

};

// The title is made from the window-title template of the general messages.
TEST_F(ViewInput, TheWindowTitleIsMadeFromTheProgramsTemplate) {
    using Vexlo::Lumivar::Framework::String::Table;
    const std::string name = doc->getFileName().StrGet();
    area->UpdateWindowTitle();
    EXPECT_EQ(Title(), name + " @ 100%");
    Table::instance().setString(L"Str#", L"1_369", L"{percent} of {name}");
    area->UpdateWindowTitle();
    EXPECT_EQ(Title(), "100% of " + name);
    Table::instance().setString(L"Str#", L"1_369", L"{name} @ {percent}");
}

// A long name is shortened in its middle; a document that shows a frame stack is titled by the
// stack's file and the frame shown, the new-frame slot counted as one frame more.
TEST_F(ViewInput, TheTitleShortensLongNamesAndNamesTheFrameOfAFrameStack) {
    const TKVStringUTF8 name = doc->getFileName();
    doc->setFileName(TKVStringUTF8("a-very-long-painting-name-indeed.lmv"));
    area->UpdateWindowTitle();
    EXPECT_EQ(Title(), "a-very-long...-indeed.lmv @ 100%");
    doc->setFileName(name);

    multiframe_file stack;
    stack.path = TKVStringUTF8("/stacks/walk %d cycle.frm");
    stack.header.frame_count = 12;
    const struct {
        SInt32 current;
        const char* title;
    } cases[] = {{0, "walk %d cycle.frm: frame 1 of 12"},
                 {11, "walk %d cycle.frm: frame 12 of 12"},
                 {12, "walk %d cycle.frm: frame 13 of 13"}};
    doc->frame_stack = &stack;
    for (const auto& c : cases) {
        stack.current_frame = c.current;
        area->UpdateWindowTitle();
        EXPECT_EQ(Title(), c.title) << c.current;
    }
    doc->frame_stack = nullptr;
    area->UpdateWindowTitle();
    EXPECT_EQ(Title(), std::string(name.StrGet()) + " @ 100%");
}

TEST_F(ViewInput, TheWheelZoomsAndTheViewIsDrawnAgainOrResizesTheBrush) {
    ASSERT_EQ(doc->view_scale, 0x10000);
    EXPECT_EQ(Drawn(WindowOf(5, 5)), kRed);
    Mouse(kEventMouseWheelMoved, WindowOf(200, 150), 0, 3);
    Pump();
    const Fixed expected = Fixed((SInt64(Fixed((SInt64(72817) * 10) / 9)) * 10) / 9);
    EXPECT_EQ(doc->view_scale, expected);
    EXPECT_NE(Title().find("137%"), std::string::npos) << Title();
    // The red square drawn at its new place and size, the paper beside it.
    EXPECT_EQ(Drawn(WindowOf(18, 18)), kRed);
    EXPECT_EQ(Drawn(WindowOf(22, 5)), 0x00FFFFFFu);

    // With Command and Option the wheel resizes the brush, until the pointer moves; then the
    // dab is built again for the new size.
    static int builds;
    builds = 0;  // afresh when the test runs again in the same process
    BrushInstallHooks hooks{};
    hooks.pdef_modified = [] { return true; };
    hooks.build_brush = [](const std::vector<UInt8>&, bool) -> short {
        ++builds;
        return 0;
    };
    install_brush_install_hooks(&hooks);
    bdef.radius = 10;
    Mouse(kEventMouseWheelMoved, WindowOf(200, 150), cmdKey | optionKey, 4);
    Pump();
    EXPECT_TRUE(gInBrushResizeScroll);
    EXPECT_EQ(bdef.radius, 10);
    Mouse(kEventMouseMoved, WindowOf(210, 150));
    Pump();
    EXPECT_FALSE(gInBrushResizeScroll);
    // Four notches of one screen pixel each, in picture pixels at this zoom, to the two decimals
    // the size controls keep.
    EXPECT_NEAR(bdef.radius, 10 + 4 * area->one_pixel() / 65536.0, 0.005);
    EXPECT_EQ(builds, 1);
}

TEST_F(ViewInput, ShiftWheelStepsThroughTheLayers) {
    // Two layers, hidden so that they draw nothing: the back one first in the list.
    layer back, front;
    for (cruiser* l : {&back, &front}) {
        l->flags |= kCruiserHidden;
        doc->AppendChild(l);
    }
    back.opacity = 0x4000;
    front.opacity = 0xC000;
    const Point at = WindowOf(200, 150);
    // The layer palette shows the layer stepped to.
    Mouse(kEventMouseWheelMoved, at, shiftKey, 1);
    Pump();
    EXPECT_EQ(doc->floating_picture, &front);
    EXPECT_EQ(long(floater_opacity), 0xC000);
    Mouse(kEventMouseWheelMoved, at, shiftKey, -1);
    Pump();
    EXPECT_EQ(doc->floating_picture, &back);
    EXPECT_FALSE(front.selected);
    EXPECT_EQ(long(floater_opacity), 0x4000);
    // Below the back layer is the canvas itself.
    Mouse(kEventMouseWheelMoved, at, shiftKey, -1);
    Pump();
    EXPECT_EQ(doc->floating_picture, nullptr);
    EXPECT_EQ(doc->view_scale, 0x10000);
    // Command and the wheel change the current layer's opacity by a hundredth a notch, at most
    // to full.
    Mouse(kEventMouseWheelMoved, at, shiftKey, 1);
    Pump();
    front.opacity = UInt16(0.99 * 65536);
    Mouse(kEventMouseWheelMoved, at, cmdKey, 2);
    Pump();
    EXPECT_EQ(front.opacity, 0xFFFF);
    Mouse(kEventMouseWheelMoved, at, cmdKey, -50);
    Pump();
    EXPECT_NEAR(front.opacity / 65536.0, 0.5, 1e-4);
    // Each turn of the wheel is a step that undoes.
    undo(false);
    EXPECT_EQ(front.opacity, 0xFFFF);
    for (cruiser* l : {&back, &front}) remqueue(&l->link);
}

TEST_F(ViewInput, TheMagnifierAndTheRotateToolThroughTheirClicks) {
    set_tool(31);
    ASSERT_EQ(CToolSelector::CurrentTool(), 31);
    const Point at = WindowOf(100, 100);
    Mouse(kEventMouseDown, at);
    Mouse(kEventMouseUp, at);
    Pump();
    EXPECT_EQ(doc->view_scale, 0x18000);
    // The clicked picture point stays under the pointer.
    Point under;
    area->window_point_to_picture_point(&at, &under);
    EXPECT_EQ(under.h, 100);
    EXPECT_EQ(under.v, 100);
    EXPECT_EQ(Drawn(WindowOf(10, 10)), kRed);
    // Option zooms out again.
    Mouse(kEventMouseDown, at, optionKey);
    Mouse(kEventMouseUp, at, optionKey);
    Pump();
    EXPECT_EQ(doc->view_scale, 0x10000);

    set_tool(33);
    const Point centre = WindowOf(200, 150);
    const Point from{centre.v, short(centre.h + 100)};
    Mouse(kEventMouseDown, from);
    TestAdvanceTicks(40);
    Mouse(kEventMouseDragged, Point{short(centre.v - 100), centre.h});
    Mouse(kEventMouseUp, Point{short(centre.v - 100), centre.h});
    Pump();
    EXPECT_NEAR(doc->view_angle / 65536.0, M_PI / 2, 1e-3);
    EXPECT_NEAR(fRotationAngle / 65536.0, M_PI / 2, 1e-3);
    // The red corner turned with the page, drawn where the view puts it now.
    EXPECT_EQ(Drawn(WindowOf(10, 10)), kRed);
    // A quick click straightens it.
    Mouse(kEventMouseDown, from);
    Mouse(kEventMouseUp, from);
    Pump();
    EXPECT_EQ(doc->view_angle, 0);
    EXPECT_EQ(Drawn(WindowOf(10, 10)), kRed);
    EXPECT_EQ(Drawn(WindowOf(30, 10)), 0x00FFFFFFu);
}

TEST_F(ViewInput, TheSpaceBarScrollsWithTheHand) {
    set_tool(4);
    zoom_window(0x40000, area, false, nullptr);
    Pump();
    const CFixedPoint2 before = doc->picture_anchor;
    Key(kVK_Space, ' ');
    // The pointer rests over the document while the space bar is held: the hand comes.
    Mouse(kEventMouseMoved, Point{200, 300});
    Pump(10);
    ASSERT_EQ(CToolSelector::CurrentTool(), 32);
    const Point at{200, 300};
    Mouse(kEventMouseDown, at);
    Mouse(kEventMouseDragged, Point{220, 340});
    Mouse(kEventMouseDragged, Point{230, 360});
    Mouse(kEventMouseUp, Point{230, 360});
    Pump();
    Key(kVK_Space, ' ', 0, kEventRawKeyUp);
    Mouse(kEventMouseMoved, Point{210, 300});
    Pump(10);
    // 60 window pixels right and 30 down at 4× move the view 15 and 7.5 picture pixels back.
    EXPECT_NEAR((doc->picture_anchor.x - before.x) / 65536.0, -15.0, 0.5);
    EXPECT_NEAR((doc->picture_anchor.y - before.y) / 65536.0, -7.5, 0.5);
    EXPECT_EQ(CToolSelector::CurrentTool(), 4);
}

TEST_F(ViewInput, ZoomKeysStepThroughTheZoomSteps) {
    Key(kVK_ANSI_Equal, '=', cmdKey);
    Pump();
    EXPECT_EQ(doc->view_scale, 0x18000);
    Key(kVK_ANSI_Equal, '=', cmdKey);
    Pump();
    EXPECT_EQ(doc->view_scale, 0x20000);
    EXPECT_EQ(zoom_index, 9);
    EXPECT_NE(Title().find("200%"), std::string::npos) << Title();
    Key(kVK_ANSI_Minus, '-', cmdKey);
    Pump();
    EXPECT_EQ(doc->view_scale, 0x18000);
    EXPECT_EQ(Drawn(WindowOf(19, 19)), kRed);
    EXPECT_EQ(Drawn(WindowOf(22, 19)), 0x00FFFFFFu);
}

TEST_F(ViewInput, BrushSizeKeysResizeTheBrushAndBuildItWhenTheyStop) {
    const float radius = bdef.radius = 20.0f;
    Key(kVK_ANSI_RightBracket, ']');
    Key(kVK_ANSI_RightBracket, ']');
    Key(kVK_ANSI_LeftBracket, '[');
    Key(kVK_ANSI_RightBracket, '}', shiftKey);
    Pump();
    EXPECT_NEAR(bdef.radius, radius + 11.0f, 1e-3);
    EXPECT_FALSE(get_build_brush_enabled());
    Pump(20);
    EXPECT_TRUE(get_build_brush_enabled());
    EXPECT_NEAR(bdef.radius, radius + 11.0f, 1e-3);
}

TEST_F(ViewInput, TypedTextReachesTheTextLayer) {
    text_cruiser* layer = new_text(10 << 16, 10 << 16, doc, nullptr);
    ASSERT_NE(layer, nullptr);
    layer->selected = 1;
    doc->floating_picture = layer;
    set_tool(15);
    for (char c : std::string("Hi!")) Key(0, UInt8(c), c == '!' ? shiftKey : 0);
    Key(kVK_Delete, 8);
    Key(kVK_Delete, 8);
    Key(0, 'o');
    Pump();
    EXPECT_EQ(layer->text->GetText(), "Ho");
    doc->floating_picture = nullptr;
    delete layer->text;
    layer->text = nullptr;
    dispose_cruiser(layer);
}

// Deleting and the frame keys ask whether the current tool selects points directly; the pen
// does so only with the Command key held.
TEST_F(ViewInput, TheCurrentToolSaysWhetherItSelectsPointsDirectly) {
    const struct {
        short tool, modifiers;
        bool direct;
    } cases[] = {{16, 0, true}, {34, 0, true}, {11, 0, false}, {11, 256, true}, {4, 256, false}};
    for (const auto& c : cases) {
        set_tool(c.tool);
        EXPECT_EQ(query_operation("using_direct_select_tool", false, c.modifiers), c.direct)
            << c.tool << " " << c.modifiers;
    }
}

// Under the shape selection tool the frame keys' commands step the one selected point along its
// shape: Page Down to the next, Page Up back, End to the last, Home to the first.
TEST_F(ViewInput, TheFrameKeysStepTheSelectedPointUnderTheShapeSelectionTool) {
    shape* s = shape_maker::Polygon({{10, 10}, {60, 10}, {60, 40}, {10, 40}}, true);
    shape_bounds(s);
    doc->AppendChild(s);
    control_point* cp = shape_points(s);
    cp[1].flags |= kCPSelected;
    set_tool(16);
    const struct {
        const char* command;
        short then;
    } cases[] = {{"MenuOther|Previous_FrameNode", 2}, {"MenuOther|Next_FrameNode", 1},
                 {"MenuOther|Last_FrameNode", 3}, {"MenuOther|First_FrameNode", 0}};
    for (const auto& c : cases) {
        execute_command(c.command, CMDParams{});
        for (short i = 0; i < s->count; ++i)
            EXPECT_EQ((cp[i].flags & kCPSelected) != 0, i == c.then) << c.command << " point " << i;
    }
    remqueue(&s->link);
    dispose_cruiser(s);
}

// Choosing the perspective grid tool, or its page coming back for another document, shows the
// grid's settings on its page.
int gGridControlUpdates = 0;
TEST_F(ViewInput, ThePerspectiveGridToolsPageShowsTheGridsSettings) {
    void (*const saved)() = PB_update_grid_controls;
    PB_update_grid_controls = [] { ++gGridControlUpdates; };
    gGridControlUpdates = 0;
    set_tool(25);
    EXPECT_EQ(CToolSelector::CurrentTool(), 25);
    EXPECT_EQ(gGridControlUpdates, 1);
    ASSERT_NE(CToolSelector::GetCurrentTool(), nullptr);
    EXPECT_TRUE(CToolSelector::GetCurrentTool()->ChangePaletteState());
    EXPECT_EQ(gGridControlUpdates, 2);
    set_tool(1);
    EXPECT_EQ(gGridControlUpdates, 2);
    PB_update_grid_controls = saved;
}

// Choosing the selection adjuster makes the document's paths its work: the marquee shows and the
// path tools follow the selection.
TEST_F(ViewInput, TheSelectionAdjusterShowsTheMarqueeAndTakesThePaths) {
    doc->selection_flags[kSelSelectionActive] = 0;
    doc->selection_flags[kSelMarqueeShown] = 0;
    set_tool(10);
    EXPECT_EQ(CToolSelector::CurrentTool(), 10);
    EXPECT_EQ(doc->selection_flags[kSelSelectionActive], 1);
    EXPECT_EQ(doc->selection_flags[kSelMarqueeShown], 1);
    // The pointer group's sub-tool chosen by script leaves the paths' handles shown.
    set_subtool(0);
    EXPECT_EQ(CToolSelector::CurrentTool(), 2);
    EXPECT_TRUE(frisket_hotspots_shown);
    set_frisket_hotspot_display(doc, false);
    set_tool(1);
    EXPECT_EQ(CToolSelector::CurrentTool(), 1);
    // The adjuster turned the selection into paths, which the fixture's close does not free.
    delete_all_friskets(doc);
}

TEST_F(ViewInput, ToolsChosenByTheToolboxAndByScript) {
    set_tool_toolbox(30);
    EXPECT_EQ(CToolSelector::CurrentTool(), 31);
    EXPECT_EQ(first_shown_group(CPaletteMgr::GetAt(1))->value, 30);
    EXPECT_EQ(CPaletteMgr::GetAt(3)->current_state_number, 1);
    // The script commands are the program's.
    ASSERT_TRUE(initialize_scripts());
    EXPECT_EQ(script_keyword_handler("new_tool", nullptr), proc_new_mode);
    EXPECT_EQ(script_keyword_handler("sub_tool", nullptr), proc_subtool);
    terminate_script_tables();
}

}  // namespace

namespace {

// Document windows as New makes them, with their scroll bars, and the view's services.
class ViewDocumentWindow : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        WMResetForTests();
        SetScreenSize(1280, 1024, 22);
        Monitors::instance().recalculate();
        ASSERT_NE(OpenProgramResourcesForTest(ProgramResourcesPath()), kResFileNotOpened);
        files_ = file_command_services();
        install_view_tool_services();
        install_document_window_services();
    }
    void TearDown() override {
        close_all_documents(false);
        for (short id : {31, 32, 33}) CToolSelector::RegisterToolClass(id, nullptr);
        install_zoom_services(nullptr);
        install_tool_selection_services(nullptr);
        install_edit_area_services(nullptr);
        install_doc_window_services(nullptr);
        install_document_creation_services(nullptr);
        install_file_command_services(&files_);
        dispose_classic_palettes();
        clear_script_handlers();
        LmvrEditArea::SetCurrent(nullptr);
        CloseAllResFiles();
        WMResetForTests();
        DocumentTest::TearDown();
    }
    static canvas* New() {
        return file_command_services().new_file(new_picture_request{320, 200, 72.0, 1, 1, 1, 0xFFFFFF, 0},
                                                nullptr);
    }
    FileCommandServices files_;
};

// Start-up ends at its classic interface step, with that step's stop alert, when the compiled
// palettes could not be read from the program's resources; with them it goes on.
TEST_F(ViewDocumentWindow, StartUpEndsWhenTheClassicPalettesCannotBeRead) {
    TestTempFolder tmp;
    const std::string empty = tmp.path() + "/No Palettes.rsrc";
    FSSpec spec{};
    std::snprintf(spec.parentPath, sizeof spec.parentPath, "%s", tmp.path().c_str());
    spec.name[0] = UInt8(std::strlen("No Palettes.rsrc"));
    std::memcpy(spec.name + 1, "No Palettes.rsrc", spec.name[0]);
    ASSERT_EQ(FSpCreateResFile(&spec, 'DED1', 'rsrc', 0), noErr);
    const std::span<const StartUpStep> all = main_init2_steps();
    const auto step = std::find_if(all.begin(), all.end(),
                                   [](const StartUpStep& s) { return std::string(s.name) == "classic interface data"; });
    ASSERT_NE(step, all.end());
    const struct {
        const char* name;
        bool program;
        bool goes_on;
    } cases[] = {
        {"a resource file without palettes", false, false},
        {"the program's resources", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dispose_classic_palettes();
        CloseAllResFiles();
        // The palettes are read from the bottom file of the chain; the alerts come from the
        // program's resources above it.
        if (!c.program) {
            FSRef ref;
            ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(empty.c_str()), &ref, nullptr), noErr);
            ASSERT_NE(FSOpenResFile(&ref, fsRdPerm), kResFileNotOpened);
        }
        ASSERT_NE(OpenProgramResourcesForTest(ProgramResourcesPath()), kResFileNotOpened);
        install_view_tool_services();
        DialogAnswerer answerer;
        answerer.PressButton(AskKind::Alert, 1);
        EXPECT_EQ(run_start_up_stage(2, std::span<const StartUpStep>(&*step, 1)), c.goes_on);
        if (c.goes_on) {
            EXPECT_TRUE(answerer.asked().empty());
        } else {
            ASSERT_EQ(answerer.asked().size(), 1u);
            EXPECT_EQ(answerer.asked()[0].title, "stop alert 288");
            std::string text;
            for (const std::string& line : answerer.asked()[0].lines) text += line + "\n";
            EXPECT_NE(text.find("interface data of Lumivar could not be read"), std::string::npos) << text;
        }
    }
}

TEST_F(ViewDocumentWindow, ScrollBarsAreShownAndHiddenForEveryDocument) {
    canvas* a = New();
    canvas* b = New();
    ASSERT_TRUE(a && b);
    auto bars = [](canvas* c) {
        LmvrDocWindow* frame = c->edit_area->GetDocWindow();
        return std::pair{frame->GetVerticalScrollBar()->GetControl(),
                         frame->GetHorizontalScrollBar()->GetControl()};
    };
    for (canvas* c : {a, b}) {
        EXPECT_TRUE(IsControlVisible(bars(c).first));
        EXPECT_TRUE(IsControlVisible(bars(c).second));
    }
    LmvrEditArea::EditAreasShowScrollBars(false);
    for (canvas* c : {a, b}) {
        EXPECT_FALSE(IsControlVisible(bars(c).first));
        EXPECT_FALSE(IsControlVisible(bars(c).second));
    }
    LmvrEditArea::EditAreasShowScrollBars(true);
    EXPECT_TRUE(IsControlVisible(bars(a).first));
    // The scroll-bar preference changing does the same for every window.
    {
        PrefsDialogData kept;
        auto* shown = dynamic_cast<Vexlo::Lumivar::Framework::DataSource<bool>*>(
            Vexlo::Lumivar::Framework::DataSourceRegistry::instance()->find("Dialog-Prefs-ShowScrolls"));
        ASSERT_NE(shown, nullptr);
        shown->setValue(true);
        shown->setValue(false);
        EXPECT_FALSE(IsControlVisible(bars(a).first));
        EXPECT_FALSE(IsControlVisible(bars(b).second));
        shown->setValue(true);
        EXPECT_TRUE(IsControlVisible(bars(b).second));
    }
    // The document window's zoom follows the view's; its zoom slider's logarithm decides the
    // scale, within the rounding of the round trip.
    zoom_window(0x20000, a->edit_area, false, nullptr);
    EXPECT_NEAR(a->view_scale, 0x20000, 8);
    EXPECT_EQ(a->zoom_log, 19728);
}

// A palette control holding one value, as the older interface hands it to the dispatcher.
struct ValueControl : palette_obj {
    short value = -1;
    long fixed = 0;
    bool HasShort() const override { return value >= 0; }
    short GetShort() const override { return value; }
    bool HasFixed() const override { return value < 0; }
    long GetFixed() const override { return fixed; }
};

TEST_F(ViewDocumentWindow, TheZoomPopUpAndTheRotationSliderRunThroughTheDispatcher) {
    canvas* c = New();
    ASSERT_NE(c, nullptr);
    LmvrEditArea::SetCurrent(c->edit_area);
    auto run = [](const char* name, palette_obj* object) {
        unsigned char p[64];
        p[0] = UInt8(std::strlen(name));
        std::memcpy(p + 1, name, p[0]);
        function_dispatcher(p, object, 0, 0);
    };
    ValueControl item;
    item.value = 10;  // the item of the step 3: 4.0
    run("Set Zoom Factor", &item);
    EXPECT_NEAR(c->view_scale, 0x40000, 8);
    EXPECT_EQ(zoom_index, 10);
    ValueControl angle;
    angle.fixed = Fixed(M_PI / 2 * 65536);
    run("Set Rotation Angle", &angle);
    EXPECT_EQ(c->view_matrix[1], 0x10000);
    run("Reset Rotate", nullptr);
    EXPECT_EQ(c->view_angle, 0);
    EXPECT_EQ(c->view_matrix[0], 0x10000);
}

// A picture that goes while it is the clone source leaves none behind, instead of a pointer to
// what was freed; another picture going leaves the source alone.
TEST(ViewDocumentServices, AClosedCloneSourceLeavesNoCloneSource) {
    const DocumentServices saved = document_services();
    DocumentServices s = saved;
    install_clone_document_services(s);
    install_document_services(&s);
    picture* was = clone_source;
    layer* source = make_picture_scrap(short(8), short(8), kRed);
    layer* other = make_picture_scrap(short(8), short(8), kRed);
    ASSERT_NE(source, nullptr);
    ASSERT_NE(other, nullptr);
    clone_source = source;
    dispose_picture_scrap(other);
    EXPECT_EQ(clone_source, source);
    dispose_picture_scrap(source);
    EXPECT_EQ(clone_source, nullptr);
    clone_source = was;
    install_document_services(&saved);
}

}  // namespace

// The arrow keys move the selected selection paths by one screen pixel, Shift by ten, each press
// one step that undoes; a path left unselected stays.
TEST_F(ViewInput, ArrowKeysMoveTheSelectedSelectionPaths) {
    saved_undo_services_ = undo_services();
    install_selection_undo_services();
    const DocumentServices saved = document_services();
    DocumentServices s = saved;
    s.free_frisket_queue = free_frisket_queue;
    install_document_services(&s);
    auto add = [&](int l, int t, int r, int b, bool selected) {
        const BPoint pts[4] = {{l << 16, t << 16}, {r << 16, t << 16}, {r << 16, b << 16}, {l << 16, b << 16}};
        frisket* f = make_polygon_frisket(pts, 4);
        if (!f) return (frisket*)nullptr;
        if (selected) f->flags |= kFrisketSelected;
        if (!doc->friskets.next) initqueue(&doc->friskets);
        insqueue(doc->friskets.previous, &f->link);
        return f;
    };
    ASSERT_NE(add(50, 40, 90, 80, true), nullptr);
    ASSERT_NE(add(10, 10, 20, 20, false), nullptr);
    auto nth = [&](int i) {
        queue* q = doc->friskets.next;
        while (i-- > 0) q = q->next;
        return frisket_of(q);
    };
    Key(kVK_RightArrow, kRightArrowCharCode);
    Pump();
    EXPECT_EQ(nth(0)->bounds.min_x, 51 << 16);
    EXPECT_EQ(nth(0)->bounds.min_y, 40 << 16);
    Key(kVK_DownArrow, kDownArrowCharCode, shiftKey);
    Pump();
    EXPECT_EQ(nth(0)->bounds.min_y, 50 << 16);
    EXPECT_EQ(nth(1)->bounds.min_x, 10 << 16);
    EXPECT_EQ(nth(1)->bounds.min_y, 10 << 16);
    undo(false);
    EXPECT_EQ(nth(0)->bounds.min_y, 40 << 16);
    EXPECT_EQ(nth(0)->bounds.min_x, 51 << 16);
    undo(false);
    EXPECT_EQ(nth(0)->bounds.min_x, 50 << 16);
    delete_all_friskets(doc);
    // The undo records' saved paths go with the document, while paths can still be freed.
    saved_document_services_ = saved;
}
