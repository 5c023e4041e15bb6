/*
 * Drives BLEventHandler into and out of its mode over a window, picture and edit area, and checks
 * what it builds, switches off, gives back and redraws. The handler reaches the displays through
 * fake services, which flip flags and append a word to a log in one Displays object, so a test can
 * compare both the end state and the order of calls. The fixture points gShown at that object
 * before the services are installed and clears it after they are removed. Controls that the mode
 * dims are registered in the update table by the test itself and taken out again before they are
 * destroyed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BrushLab/creator/BLBrushController.h"
#include "BrushLab/panels/BLRandomizer.h"
#include "BrushLab/views/BLControls.h"
#include "BrushLab/window/BLEventHandler.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "palettes/classic/UpdateTable.h"
#include "palettes/classic/PaletteMenus.h"
#include "platform/ui/Menus.h"
#include "BrushLab/views/BLEmbeddedPalette.h"
#include "platform/qd/QDRegions.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/Controls.h"
#include "tests/platform/events/EventTestSupport.h"
#include "window/document/EditArea.h"

namespace {

// The program's displays as the fake services keep them, and what was done to them.
struct Displays {
    bool grid = false, perspective = false, tracing = false;
    short drawStyle = 0;
    std::vector<std::string> log;
};
// The service lambdas capture nothing and read the displays through this pointer, so it must be
// set whenever a service may run.
Displays* gShown = nullptr;

BrushCreatorModeServices FakeServices() {
    BrushCreatorModeServices s;
    s.grid_shown = [] { return gShown->grid; };
    s.grid_perspective = [] { return gShown->perspective; };
    s.toggle_grid = [] {
        gShown->grid = !gShown->grid;
        gShown->log.push_back("grid");
    };
    // Moves both flags together, unlike toggle_grid, which leaves perspective alone. From grid and
    // perspective both on, one call clears both and a second brings both back, so a perspective
    // grid can be restored only through this service.
    s.toggle_perspective_grid = [] {
        gShown->grid = !gShown->grid;
        gShown->perspective = gShown->grid;
        gShown->log.push_back("perspective");
    };
    s.tracing_on = [] { return gShown->tracing; };
    s.toggle_tracing_paper = [](bool) {
        gShown->tracing = !gShown->tracing;
        gShown->log.push_back("tracing");
    };
    s.track_current_brush = [] { gShown->log.push_back("tracked"); };
    s.draw_style_brush = [] { return gShown->drawStyle; };
    s.dry_wet_paint = [](canvas*) { gShown->log.push_back("dried"); };
    return s;
}

class BLEventHandlerWindow : public EventsFixture {
protected:
    void SetUp() override {
        EventsFixture::SetUp();
        BLBrushController::finalize();
        gShown = &shown;
        const BrushCreatorModeServices s = FakeServices();
        install_brush_creator_mode_services(&s);
        w = Window(kDocumentWindowClass, Rect{60, 40, 660, 880}, kWindowStandardDocumentAttributes);
        SetPortWindowPort(w);
        doc = make_picture(500, 360, "/tmp/bl-event-handler.lmv", 0x00FFFFFF, false);
        area = new LmvrEditArea(TKVRect{0, 0, 840, 600}, *doc, w, true);
    }
    // Takes things down against the order of SetUp: the edit area was built on the picture and the
    // window, so it goes first. The services are removed before gShown is cleared because they
    // dereference it.
    void TearDown() override {
        delete area;
        dispose_picture(doc);
        KillControls(w);
        DisposeWindow(w);
        install_brush_creator_mode_services(nullptr);
        BLBrushController::finalize();
        gShown = nullptr;
        EventsFixture::TearDown();
    }
    Displays shown;
    WindowRef w = nullptr;
    canvas* doc = nullptr;
    LmvrEditArea* area = nullptr;
};

TEST_F(BLEventHandlerWindow, ItBuildsItsPanelsAndAFirstStartShowsTheStrokeDesigner) {
    BLEventHandler h(*area, false);
    ASSERT_NE(h.tabControl(), nullptr);
    EXPECT_EQ(h.tabControl()->children().size(), 3u);
    EXPECT_EQ(h.tabControl()->getCurrentTab(), 2);
    ASSERT_NE(h.randomizer(), nullptr);
    EXPECT_FALSE(h.randomizer()->items().empty());
    EXPECT_NE(h.mainPreview(), nullptr);
    EXPECT_NE(h.GetScaleSlider(), nullptr);
}

// Each row gives the displays before entering and the exact calls expected each way. A grid in
// perspective must go through the perspective toggle, a plain one through the grid toggle, and a
// display that was off is not touched. Leaving undoes the toggles in reverse: grid then tracing on
// the way in, tracing then grid on the way out.
TEST_F(BLEventHandlerWindow, EnteringAndLeavingRunOnceEachAndGiveTheDisplaysBack) {
    struct Case {
        bool grid, perspective, tracing;
        std::vector<std::string> entering, leaving;
    } cases[] = {
        {true, true, true, {"perspective", "tracing", "tracked"}, {"tracing", "perspective"}},
        {true, false, false, {"grid", "tracked"}, {"grid"}},
        {false, false, false, {"tracked"}, {}},
    };
    for (const Case& c : cases) {
        // Assigns into the object gShown already points to. The last {} is drawStyle's zero; the
        // log has no initializer and starts empty.
        shown = Displays{c.grid, c.perspective, c.tracing, {}};
        BLEventHandler h(*area, false);
        h.activate_event(true, true);
        // A second request to enter: the log below must still hold one set of calls, or a display
        // would be toggled back on.
        h.activate_brush_lab_ui();
        EXPECT_TRUE(h.interfaceActive());
        EXPECT_FALSE(shown.grid || shown.tracing) << c.grid << c.perspective << c.tracing;
        EXPECT_EQ(shown.log, c.entering);
        // Emptied so that the comparison after leaving sees only the calls made by leaving.
        shown.log.clear();
        h.activate_event(false, false);
        h.deactivate_brush_lab_ui();
        // Leaving again must add nothing to the log; a repeated toggle would switch the restored
        // displays off.
        h.deactivate_brush_lab_ui();
        EXPECT_FALSE(h.interfaceActive());
        EXPECT_EQ(shown.log, c.leaving);
        EXPECT_EQ(shown.grid, c.grid);
        EXPECT_EQ(shown.perspective, c.perspective);
        EXPECT_EQ(shown.tracing, c.tracing);
    }
}

TEST_F(BLEventHandlerWindow, AHandlerGoingAwayInTheModeLeavesIt) {
    shown = Displays{true, false, true, {}};
    {
        // No call leaves the mode here: the handler's destruction at the end of this block has to
        // give the displays back.
        BLEventHandler h(*area, false);
        h.activate_event(true, true);
        EXPECT_FALSE(shown.grid);
    }
    EXPECT_TRUE(shown.grid);
    EXPECT_TRUE(shown.tracing);
}

// A palette object that keeps whether the table last enabled it.
struct EnabledProbe : palette_obj {
    void Enable(bool on, bool) override { enabled = on; }
    bool enabled = true;
};

// Style 0 must leave the control dimmed after the mode ends and style 1 must enable it, while
// inside the mode it is dimmed for both.
TEST_F(BLEventHandlerWindow, LeavingTheModeUndimsTheSegmentControlsOnlyForSegmentedStrokes) {
    for (short style : {short(0), short(1)}) {
        EnabledProbe segmentControl;
        update_table_manager(true, 396, &segmentControl);
        shown = Displays{};
        shown.drawStyle = style;
        {
            BLEventHandler h(*area, false);
            h.activate_event(true, true);
            EXPECT_FALSE(segmentControl.enabled) << style;
            h.activate_event(false, false);
            h.deactivate_brush_lab_ui();
            EXPECT_EQ(segmentControl.enabled, style != 0) << style;
        }
        // The probe lives for one pass of the loop, so it is taken out of the table before it is
        // destroyed. The handler is already gone by then.
        update_table_manager(false, 396, &segmentControl);
    }
}

TEST_F(BLEventHandlerWindow, ClearingThePadDriesItsWetPaint) {
    BLEventHandler h(*area, false);
    // Drops whatever building the handler logged, so that the comparison sees the message's calls
    // alone.
    shown.log.clear();
    h.listenToMessage(6, nullptr);
    EXPECT_EQ(shown.log, (std::vector<std::string>{"dried"}));
}

// The tabs dim the pages whose controls the brush leaves without use: a new brush, or a variant
// chosen in the row above, draws them again.
TEST_F(BLEventHandlerWindow, TheStrokeDesignersTabsAreDrawnAgainForANewBrushOrVariant) {
    BLEventHandler h(*area, false);
    BLStrokeDesigner* designer = h.strokeDesigner();
    ASSERT_NE(designer, nullptr);
    ASSERT_NE(designer->tabs(), nullptr);
    const Rect tabs = designer->tabs()->getViewRect();
    // Point holds the vertical coordinate first, hence top and bottom before left and right.
    const Point inside{short((tabs.top + tabs.bottom) / 2), short((tabs.left + tabs.right) / 2)};
    for (int message : {3, 9}) {
        const Rect all{-32768, -32768, 32767, 32767};
        // Empties the window's update region, so that the point can be found in it only if the
        // message asked for a redraw.
        ValidWindowRect(w, &all);
        designer->listenToMessage(message, nullptr);
        RgnHandle update = NewRgn();
        GetWindowRegion(w, kWindowUpdateRgn, update);  // global
        Rect content;
        GetWindowBounds(w, kWindowContentRgn, &content);
        // Brings the global region into the window's local coordinates, in which the tabs'
        // rectangle is given: with the content's left edge at 40, a global 100 becomes 60.
        OffsetRgn(update, short(-content.left), short(-content.top));
        EXPECT_TRUE(PtInRgn(inside, update)) << message;
        DisposeRgn(update);
    }
}

// In the mode the zoom-factor pop-up offers only the steps the scratch pad's scale reaches.
TEST_F(BLEventHandlerWindow, TheModeDimsTheZoomStepsThePadDoesNotReach) {
    // Pascal strings: the first byte is the length, 4, and no terminator follows.
    static const unsigned char kName[] = {4, 'Z', 'o', 'o', 'm'}, kStep[] = {4, 'S', 't', 'e', 'p'};
    const Rect r{0, 0, 20, 80};
    popup_object zoom(1, kTypePopup, 0, nullptr, nullptr, &r, kName);
    zoom.record.menu = NewMenu(4322, kName);
    ASSERT_NE(zoom.record.menu, nullptr);
    for (int i = 0; i < 17; ++i) AppendMenu(zoom.record.menu, kStep);
    update_table_manager(true, 348, &zoom);
    // Collects the numbers of the enabled items; menu items count from 1, so the seventeen steps
    // are 1 to 17.
    auto enabled = [&] {
        std::vector<MenuItemIndex> out;
        for (MenuItemIndex i = 1; i <= 17; ++i)
            if (IsMenuItemEnabled(zoom.record.menu, i)) out.push_back(i);
        return out;
    };
    {
        BLEventHandler h(*area, false);
        h.activate_event(true, true);
        // Twelve of the seventeen steps stay: 1, 2 and 15 to 17 are dimmed. Leaving must enable
        // all of them again.
        EXPECT_EQ(enabled(), (std::vector<MenuItemIndex>{3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
        h.activate_event(false, false);
        h.deactivate_brush_lab_ui();
        EXPECT_EQ(enabled().size(), 17u);
    }
    update_table_manager(false, 348, &zoom);
    DisposeMenu(zoom.record.menu);
    // Cleared so that the pop-up does not still hold the disposed menu when it is destroyed.
    zoom.record.menu = nullptr;
}

}  // namespace
