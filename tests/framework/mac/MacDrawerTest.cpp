/*
 * Loads a drawer with one listening child from a small XML file and checks its window, its slide
 * between closed and open, and the events that open, close or hide it. A Boolean data source named
 * in the layout drives most tests: setting it moves the drawer, and clicks have to come back
 * through it. Delay lets the animation's timer fire and Pump delivers queued events, so a state is
 * checked after the matching one has run. The services installed in SetUp report a fixed screen
 * and note tool calls in a global string.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/KVStringUTF8.h"
#include "framework/events/EventResponder.h"
#include "framework/items/ItemFactory.h"
#include "framework/mac/MacDrawer.h"
#include "framework/strings/StringTable.h"
#include "platform/dnd/Drag.h"
#include "platform/events/EventTestSupport.h"
#include "tests/support/platform/TempFolder.h"
#include "tests/framework/FrameworkTestServices.h"

using namespace Vexlo::Lumivar::Framework;

namespace {

// What the services report as the selector window; null unless a test creates one. It is global
// because the service's lambda captures nothing.
WindowRef gSelector = nullptr;
std::string gTools;  // what the drawer asked of the tools, in order

// A child of the drawer that notes the toggles its drawer sends down.
struct Listener : Object {
    using Object::Object;
    // Adds the toggle's value and a semicolon, so order and number can be compared: opening and
    // then closing gives "open;close;". The base class still receives the message.
    void notify(const std::string& message, Attributes& arguments) override {
        if (message == Vexlo::Lumivar::Framework::Messages::kDrawer_Toggle) heard += arguments[Vexlo::Lumivar::Framework::Messages::kDrawer_Toggle] + ";";
        Object::notify(message, arguments);
    }
    std::string heard;
};
// Ties the class to the element name used in Load's XML; as a global it is set up before the tests
// run.
ObjectCreator<Listener> gListenerCreator("drawer-test-listener");

class MacDrawers : public EventsFixture {
protected:
    void SetUp() override {
        EventsFixture::SetUp();
        FrameworkServices s = framework_services();
        s.main_screen = [](bool) { return ::Rect{20, 0, 768, 1024}; };
        s.selector_window = [] { return gSelector; };
        s.erase_tool_ghost = [] { gTools += "ghost;"; };
        s.set_arrow_cursor = [] { gTools += "arrow;"; };
        // The global still holds what an earlier test noted.
        gTools.clear();
        install_framework_services(&s);
        String::Table::instance().setString(L"Toolbox Tooltips", L"Open Brush Drawer", L"Open it");
        String::Table::instance().setString(L"Toolbox Tooltips", L"Close Brush Drawer", L"Close it");
    }
    void TearDown() override {
        ItemFactory::finalize();
        String::Table::finalize();
        // Clears the pointer only; the test that created the window disposes of it.
        gSelector = nullptr;
        EventsFixture::TearDown();
    }
    // The pointer returned belongs to the factory's tree and must not be used after
    // ItemFactory::finalize. It is null if the newest root is not a Mac drawer, and the listener
    // then keeps its former value.
    Mac::Drawer* Load(const std::string& attributes) {
        const std::string path = folder_ / "Drawer.xml";
        FILE* f = std::fopen(path.c_str(), "w");
        std::fprintf(f,
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<lumivar-ui><drawer %s>"
                     "<drawer-test-listener/></drawer></lumivar-ui>\n",
                     attributes.c_str());
        std::fclose(f);
        EXPECT_TRUE(ItemFactory::instance()->load(TKVStringUTF8(path), true));
        ItemFactory::instance()->notify(Vexlo::Lumivar::Framework::Messages::kApplication_FinishedLoading);
        auto* drawer = dynamic_cast<Mac::Drawer*>(ItemFactory::instance()->roots().back());
        if (drawer) listener = dynamic_cast<Listener*>(drawer->getChildren().front());
        Pump();
        return drawer;
    }
    // Runs until the queue is empty. The records are dropped because fetching an event is what
    // gets its handlers run.
    static void Pump() {
        EventRecord e;
        while (GetNextEvent(everyEvent, &e)) {
        }
    }
    static ::Rect Content(WindowRef w) {
        ::Rect r;
        GetWindowBounds(w, kWindowContentRgn, &r);
        return r;
    }
    // The overlay's pixel as 0xAARRGGBB.
    static UInt32 OverlayPixel(const Mac::Drawer* d, size_t h, size_t v) {
        CGImageRef image = CreateWindowContentImage(d->getAnimation().overlay);
        // Without an image the result is 0, the same as a clear pixel, so the tests pair a check
        // for clear with one for a painted pixel.
        const UInt32 pixel = image ? CGImageGetPixelARGB(image, h, v) : 0;
        CGImageRelease(image);
        return pixel;
    }

    FrameworkTestServices services_;
    TestTempFolder folder_;
    Listener* listener = nullptr;
    // A test's data source must carry the same name and be created before the load. The closing
    // space lets more attributes be appended.
    const std::string bound_ = "x=\"0\" y=\"100\" width=\"366\" height=\"300\" visible=\"true\" "
                               "data-source=\"drawer-test-open\" ";
};

}  // namespace

TEST_F(MacDrawers, AttributesGiveTheStateAndWidths) {
    Mac::Drawer* d = Load(R"(width="300" state="open")");
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->isOpen());
    EXPECT_EQ(d->getObjectRect().width, 300);
    EXPECT_EQ(d->getClosedWidth(), 51);
    // Ends the life of the drawer d points to, so d has to be assigned again before its next use.
    ItemFactory::finalize();
    // Only "open" opens; an empty closed width is 51.
    d = Load(R"(width="300" state="Open" closed-width="")");
    ASSERT_TRUE(d);
    EXPECT_FALSE(d->isOpen());
    // The object's rectangle has the current width, 51 while closed; the 300 from the layout is
    // kept apart as the open width.
    EXPECT_EQ(d->getOpenWidth(), 300);
    EXPECT_EQ(d->getObjectRect().width, 51);
    ItemFactory::finalize();
    d = Load(R"(width="300" closed-width="40")");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->getObjectRect().width, 40);
}

TEST_F(MacDrawers, TheClosedDrawerStandsAtItsPlaceInTheFloatingGroup) {
    DataSource<bool> open("drawer-test-open", false, false);
    Mac::Drawer* d = Load(bound_ + "closed-width=\"51\" animation-time=\"250\"");
    ASSERT_TRUE(d);
    WindowRef w = d->getWindowRef();
    ASSERT_TRUE(w);
    WindowClass cls = 0;
    GetWindowClass(w, &cls);
    EXPECT_EQ(cls, kOverlayWindowClass);
    // The window is of the overlay class but is layered with the floating windows.
    EXPECT_EQ(GetWindowGroup(w), GetWindowGroupOfClass(kFloatingWindowClass));
    EXPECT_TRUE(IsWindowVisible(w));
    // Its window follows drags over its controls, whatever the children are.
    Boolean drags = false;
    ASSERT_EQ(IsAutomaticControlDragTrackingEnabledForWindow(w, &drags), noErr);
    EXPECT_TRUE(drags);
    const ::Rect r = Content(w);
    EXPECT_EQ(r.left, 0);
    // The screen's top of 20 is added to y: 20 + 100 = 120, and 120 + 300 = 420 is the bottom. The
    // right side is the closed width, not the layout's 366.
    EXPECT_EQ(r.top, 120);
    EXPECT_EQ(r.right, 51);
    EXPECT_EQ(r.bottom, 420);
    // The background is painted: grey inside, clear above its top edge.
    CGImageRef image = CreateWindowContentImage(w);
    EXPECT_EQ(CGImageGetPixelARGB(image, 20, 150), 0xFFF0F0F0u);
    // The shift leaves only the alpha byte, and 0 means fully clear.
    EXPECT_EQ(CGImageGetPixelARGB(image, 50, 1) >> 24, 0u);
    CGImageRelease(image);
    // Tooltip and caption name what a press would do next, not the present state.
    EXPECT_EQ(DrawerOpenCloseButtonTooltip().getValue(), L"Open it");
    EXPECT_EQ(DrawerOpenCloseButtonCaption().getValue(), L">");
}

TEST_F(MacDrawers, OpeningSlidesOneSnapshotAtSixtyFramesASecond) {
    DataSource<bool> open("drawer-test-open", false, false);
    Mac::Drawer* d = Load(bound_ + "animation-time=\"250\"");
    ASSERT_TRUE(d);
    WindowRef w = d->getWindowRef();
    // Setting the source starts the slide; the drawer follows it and tells its child.
    open.setValue(true);
    // The live window waits off screen, at its open size, while the overlay shows the slide.
    EXPECT_TRUE(d->isOpen());
    EXPECT_FALSE(IsWindowVisible(w));
    EXPECT_EQ(Content(w).right - Content(w).left, 366);
    EXPECT_LT(Content(w).left, -10000);
    // A reference, so the checks below see the animation as it stands at that moment, also after a
    // Delay.
    const auto& a = d->getAnimation();
    ASSERT_TRUE(a.overlay);
    // 250 ms at 60 frames a second make 15 frames, so a frame advances the progress by 1/15 and
    // lasts 0.25 / 15 s.
    EXPECT_FLOAT_EQ(a.step, 1.0f / 15);
    EXPECT_FLOAT_EQ(a.frameInterval, 0.25f / 15);
    EXPECT_FLOAT_EQ(a.travel, 366 - 51);
    // The overlay has the full open width from the start; the picture moves inside it.
    EXPECT_EQ(Content(a.overlay).right - Content(a.overlay).left, 366);
    EXPECT_EQ(listener->heard, "open;");
    EXPECT_EQ(DrawerOpenCloseButtonTooltip().getValue(), L"Close it");
    // The toggle's arrow turns to point the way the drawer will slide next.
    EXPECT_EQ(DrawerOpenCloseButtonCaption().getValue(), L"<");
    // The first frame shows only the drawer's right-hand part, at the left.
    Delay(1, nullptr);
    EXPECT_EQ(OverlayPixel(d, 20, 150), 0xFFF0F0F0u);
    EXPECT_EQ(OverlayPixel(d, 200, 150) >> 24, 0u);
    Delay(7, nullptr);
    // Eight ticks have passed, and 8 / 15 is about 0.53. The limits leave room for a frame more or
    // less, 7 / 15 = 0.47 to 9 / 15 = 0.6.
    EXPECT_GT(a.progress, 0.45f);
    EXPECT_LT(a.progress, 0.65f);
    // An even slide shows 51 + 315 * 8 / 15 = 219 pixels by now, so 150 is painted and 300 still
    // clear.
    EXPECT_EQ(OverlayPixel(d, 150, 150), 0xFFF0F0F0u);
    EXPECT_EQ(OverlayPixel(d, 300, 150) >> 24, 0u);
    // Makes 18 ticks in all, past the 15 frames of the slide.
    Delay(10, nullptr);
    // Finished: the live window is back, at its open place, and the overlay is gone.
    EXPECT_FALSE(a.overlay);
    EXPECT_FALSE(a.timer);
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_EQ(Content(w).left, 0);
    EXPECT_EQ(Content(w).right, 366);
    // Lets the window that has just come back draw itself before its picture is taken.
    Pump();
    CGImageRef image = CreateWindowContentImage(w);
    EXPECT_EQ(CGImageGetPixelARGB(image, 300, 150), 0xFFF0F0F0u);
    CGImageRelease(image);
    // Opening an open drawer does nothing.
    d->open();
    EXPECT_FALSE(a.overlay);
}

TEST_F(MacDrawers, ASlideOfNoLengthIsOneFrameThatFinishes) {
    DataSource<bool> open("drawer-test-open", false, false);
    Mac::Drawer* d = Load(bound_);
    ASSERT_TRUE(d);
    open.setValue(true);
    // Even with no animation-time the change does not finish inside setValue; a timer is set and
    // one tick completes it.
    ASSERT_TRUE(d->getAnimation().timer);
    Delay(1, nullptr);
    EXPECT_FALSE(d->getAnimation().overlay);
    EXPECT_FALSE(d->getAnimation().timer);
    EXPECT_TRUE(IsWindowVisible(d->getWindowRef()));
    EXPECT_EQ(Content(d->getWindowRef()).right, 366);
}

TEST_F(MacDrawers, APressOutsideHidesTheSelectorAndClosesTheDrawerThroughItsSource) {
    DataSource<bool> open("drawer-test-open", false, false);
    Mac::Drawer* d = Load(bound_ + "animation-time=\"100\"");
    ASSERT_TRUE(d);
    ::Rect bounds{400, 600, 500, 700};
    CreateNewWindow(kFloatingWindowClass, kWindowNoAttributes, &bounds, &gSelector);
    ShowWindow(gSelector);
    open.setValue(true);
    // A slide of 100 ms is 6 frames, so 10 ticks see it through.
    Delay(10, nullptr);
    ASSERT_FALSE(d->getAnimation().overlay);
    // A press inside the drawer leaves it open.
    Click(::Point{200, 100});
    Pump();
    EXPECT_TRUE(open.getValue());
    // A press inside the drawer hides the selector as well; where the press falls decides only
    // whether the drawer closes.
    EXPECT_FALSE(IsWindowVisible(gSelector));
    ShowWindow(gSelector);
    // A Point is vertical first: 600 down and 900 across is outside the drawer, which ends at 420
    // and 366, and outside the selector.
    Click(::Point{600, 900});
    Pump();
    // The drawer closes by setting its source to false, so the two stay in agreement.
    EXPECT_FALSE(open.getValue());
    EXPECT_FALSE(d->isOpen());
    EXPECT_FALSE(IsWindowVisible(gSelector));
    EXPECT_EQ(listener->heard, "open;close;");
    // Closing slides too, the live window already at its closed size while hidden.
    EXPECT_TRUE(d->getAnimation().overlay);
    EXPECT_EQ(Content(d->getWindowRef()).right, 51);
    Delay(10, nullptr);
    EXPECT_FALSE(d->getAnimation().overlay);
    EXPECT_TRUE(IsWindowVisible(d->getWindowRef()));
    DisposeWindow(gSelector);
}

TEST_F(MacDrawers, TheApplicationGoingBehindHidesTheDrawerAndComingBackShowsIt) {
    Mac::Drawer* d = Load(R"(width="300" height="200" visible="true")");
    ASSERT_TRUE(d);
    InputApplicationActive(false);
    Pump();
    EXPECT_FALSE(IsWindowVisible(d->getWindowRef()));
    // Hiding the drawer while the application is behind does not keep it hidden; coming back shows
    // it all the same.
    d->hide();
    InputApplicationActive(true);
    Pump();
    EXPECT_TRUE(IsWindowVisible(d->getWindowRef()));
    // The pointer over the drawer takes the brush ghost away and shows the arrow.
    EventRef cursor = nullptr;
    CreateEvent(nullptr, kEventClassWindow, kEventWindowCursorChange, GetCurrentEventTime(), 0,
                &cursor);
    SendEventToEventTarget(cursor, GetWindowEventTarget(d->getWindowRef()));
    ReleaseEvent(cursor);
    // One cursor event gives one call of each tool, the ghost erased before the arrow is set.
    EXPECT_EQ(gTools, "ghost;arrow;");
    // Without a Boolean source, deactivation does nothing.
    EventRef e = nullptr;
    CreateEvent(nullptr, kEventClassWindow, kEventWindowDeactivated, GetCurrentEventTime(), 0, &e);
    // This layout names no data source, so there is nothing to set to false, and the drawer stays
    // closed as it was.
    SendEventToEventTarget(e, GetWindowEventTarget(d->getWindowRef()));
    ReleaseEvent(e);
    EXPECT_FALSE(d->isOpen());
}

// The closed drawer's whole strip is its handle: a click on it, off its buttons, opens the
// drawer through its source, and so does a pull out past its edge.
TEST_F(MacDrawers, AClickOrAPullAnywhereOnTheClosedStripOpensIt) {
    DataSource<bool> open("drawer-test-open", false, false);
    Mac::Drawer* d = Load(bound_ + "closed-width=\"51\" animation-time=\"100\"");
    ASSERT_TRUE(d);
    ASSERT_EQ(Content(d->getWindowRef()).right, 51);
    // 300 down lies between 120 and 420, and 20 across lies within the strip's 51.
    Click(::Point{300, 20});
    Pump();
    EXPECT_TRUE(open.getValue());
    open.setValue(false);
    Delay(10, nullptr);
    Pump();
    ASSERT_FALSE(d->isOpen());
    // The pull starts 10 across, on the strip, passes 30 and ends at 80, beyond the edge at 51.
    Click(::Point{160, 10}, {::Point{162, 30}, ::Point{165, 80}});
    Pump();
    EXPECT_TRUE(open.getValue());
    open.setValue(false);
    // Sees the closing slide through, so none is still running when the test ends.
    Delay(10, nullptr);
    Pump();
}
