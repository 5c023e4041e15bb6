#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/KVStringUTF8.h"
#include "framework/data/DataSourceSerializer.h"
#include "framework/events/EventResponder.h"
#include "framework/items/ItemFactory.h"
#include "framework/mac/MacCustomWindow.h"
#include "framework/mac/MacButton.h"
#include "framework/mac/MacStandardPalette.h"
#include "framework/mac/MacTemporalPalette.h"
#include "platform/events/EventTestSupport.h"
#include "tests/support/platform/TempFolder.h"
#include "tests/framework/FrameworkTestServices.h"

using namespace Vexlo::Lumivar::Framework;
namespace F = Vexlo::Lumivar::Framework;

namespace {

// ---- timers and animations

struct Counter : ITimerClient {
    void Tick() override { ++ticks; }
    int ticks = 0;
};

// An owner of animations that notes each call.
struct Animated {
    bool tick(float v) {
        seen.push_back("tick " + std::to_string(int(v * 100 + 0.5f)));
        return true;
    }
    bool final(float v) {
        seen.push_back("final " + std::to_string(int(v * 100 + 0.5f)));
        return false;
    }
    std::vector<std::string> seen;
};

// A tracker whose pointer the test sets.
struct PointedTracker : MouseOverTracker {
    F::Point GetMousePosition() const override { return at; }
    bool IsLeftMouseButtonDown() const override { return down; }
    F::Point at;
    bool down = false;
};

struct Tracked : IMouseTrackedObject {
    explicit Tracked(std::string n, std::string* log) : name(std::move(n)), log(log) {}
    bool IsVisible() const override { return visible; }
    bool IsActivated() const override { return active; }
    void Hide() override { *log += name + " hide;"; }
    void RestoreVisibility() override { *log += name + " restore;"; }
    void Activate() override {
        active = true;
        *log += name + " on;";
    }
    void Deactivate() override {
        active = false;
        *log += name + " off;";
    }
    std::string name;
    std::string* log;
    bool visible = true, active = false;
};

class Timers : public EventsFixture {
protected:
    static void Pump() {
        EventRecord e;
        while (GetNextEvent(everyEvent, &e)) {
        }
    }
    // Moves the stopped clock on tick by tick, letting each tick's timers fire.
    static void Run(int ticks) {
        for (int i = 0; i < ticks; ++i) {
            TestAdvanceTicks(1);
            Pump();
        }
    }
};

}  // namespace

TEST_F(Timers, AClientIsCalledAtItsIntervalUntilItsTimerGoes) {
    Counter c;
    auto timer = std::make_unique<Timer>(c, 100);
    Run(5);  // 83 ms
    EXPECT_EQ(c.ticks, 0);
    Run(1);
    EXPECT_EQ(c.ticks, 1);
    Run(54);  // to one second
    EXPECT_EQ(c.ticks, 10);
    timer.reset();
    Run(30);
    EXPECT_EQ(c.ticks, 10);
}

TEST_F(Timers, AnAnimationTicksItsValuesAndEndsOnTheEndValue) {
    Animated owner;
    AnimationTimer<Animated, float> a(&owner, 2, &Animated::tick, &Animated::final);
    a.Animate(0, 1, 0.1f);  // 100 ms: fires at 41 and 82, finishes at 123
    EXPECT_TRUE(a.isRunning());
    Run(9);
    EXPECT_FALSE(a.isRunning());
    ASSERT_EQ(owner.seen.size(), 3u);
    EXPECT_EQ(owner.seen[0].substr(0, 5), "tick ");
    EXPECT_EQ(owner.seen[2], "final 100");

    // No time: the end at once, with no timer; a stopped one never finishes.
    owner.seen.clear();
    a.Animate(0.5f, 0.25f, 0);
    EXPECT_EQ(owner.seen, std::vector<std::string>{"final 25"});
    EXPECT_FALSE(a.isRunning());
    owner.seen.clear();
    a.Animate(0, 1, 1);
    a.Terminate();
    Run(90);
    EXPECT_TRUE(owner.seen.empty());
    // A new animation replaces the running one.
    a.Animate(0, 1, 1);
    a.Animate(0, 0.5f, 0.05f);
    Run(120);
    EXPECT_EQ(owner.seen.back(), "final 50");
    EXPECT_EQ(std::count(owner.seen.begin(), owner.seen.end(), "final 50"), 1);
    EXPECT_EQ(owner.seen.size(), 2u);  // one tick at 41 ms, the end at 82
}

TEST(MouseOverTracking, TheFirstWindowUnderThePointerIsActivatedAndThoseLeftDeactivated) {
    PointedTracker tracker;
    std::string log;
    Tracked a("a", &log), b("b", &log), c("c", &log);
    for (Tracked* t : {&a, &b, &c}) tracker.Register(*t);
    tracker.SetOccupiedRegion(a, F::Rect(0, 0, 100, 100));
    tracker.SetOccupiedRegion(b, F::Rect(50, 50, 100, 100));
    tracker.SetOccupiedRegion(c, F::Rect(300, 0, 10, 10));
    tracker.at = F::Point{60, 60};
    tracker.Tick();
    EXPECT_EQ(log, "a on;");
    // Right and bottom edges are inside; the pointer on b's alone leaves a.
    log.clear();
    tracker.at = F::Point{150, 150};
    tracker.Tick();
    EXPECT_EQ(log, "a off;b on;");
    // An active window that becomes invisible is left alone.
    log.clear();
    b.visible = false;
    tracker.at = F::Point{305, 5};
    tracker.Tick();
    EXPECT_EQ(log, "c on;");
    EXPECT_TRUE(b.active);
    // Never registered: nothing changes; unregistered: no longer followed.
    Tracked stranger("s", &log);
    tracker.UnRegister(stranger);
    tracker.UnRegister(c);
    log.clear();
    tracker.at = F::Point{0, 0};
    tracker.Tick();
    EXPECT_EQ(log, "a on;");
    EXPECT_EQ(tracker.entries().size(), 2u);
    EXPECT_FALSE(tracker.IsMouseDownOnObject(a));
    tracker.down = true;
    EXPECT_TRUE(tracker.IsMouseDownOnObject(a));
}

TEST(MouseOverTracking, WhileAToolDragsTheWindowsCrossedHideAndComeBackAfter) {
    PointedTracker tracker;
    std::string log;
    Tracked a("a", &log), b("b", &log);
    tracker.Register(a);
    tracker.Register(b);
    tracker.SetOccupiedRegion(a, F::Rect(0, 0, 10, 10));
    tracker.SetOccupiedRegion(b, F::Rect(100, 0, 10, 10));
    tracker.SetMode(MouseOverTracker::kHide);
    tracker.at = F::Point{5, 5};
    tracker.Tick();
    tracker.Tick();
    EXPECT_EQ(log, "a hide;a hide;");
    tracker.SetMode(MouseOverTracker::kActivateDeactivate);
    log.clear();
    tracker.RestoreHiddenObjects();
    tracker.RestoreHiddenObjects();
    EXPECT_EQ(log, "a restore;");
}

// ---- saved metrics

TEST(CustomWindowMetrics, SavedMetricsOfAnyFormGiveAPixelOrTheFallback) {
    FrameworkTestServices services;  // 1440 x 900 at 72 dpi
    struct Case {
        const wchar_t* text;
        long pixels;
    } const cases[] = {
        {L"", -7},           {L"abc", -7},       {L"%w", -7},     {L"nan", -7},
        {L"1e300", -7},      {L"-1e30%w", -7},   {L"1e400", -7},  {L"12", 12},
        {L"12.6", 13},       {L"12.4zz", 12},    {L"-3", -3},     {L"1in", 72},
        // 33.3333 percent of 1440 is 479.99952: to the nearest pixel, not one short.
        {L"33.3333%w", 480}, {L"20.6667%h", 186}, {L"50%h", 450},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CustomWindowProperties::readMetric(c.text, -7), c.pixels) << c.text;
}

// ---- sizes of the custom types

namespace {

// A custom window of a type, built and freed without a real window.
struct BareWindow : CustomWindow {
    using CustomWindow::CustomWindow;
    ICustomType* customType() override { return mCustomType.get(); }
    void setCursor(WindowPart) override {}
    void draw() override { ++draws; }
    void redrawAlpha() override {}
    void showWindow() override {}
    void hideWindow() override {}
    void setDockStyle(uint16_t style) { mDockStyle = style; }
    int draws = 0;
};

// The least type: the whole drawing is the resize bounds, and moves.
struct PlainType : CustomTypeWithAnimation {
    using CustomTypeWithAnimation::CustomTypeWithAnimation;
    bool dirty(bool force) override { return drawingChanged(force); }
    WindowPart hitTest(const F::Point&) override { return kPartMove; }
    F::Rect getResizeBounds() override { return insetDrawingBounds(0); }
    F::Rect getClientRect() override { return getResizeBounds(); }
    WindowPart findLocation(const F::Point&) override { return kPartNone; }
};

std::unique_ptr<BareWindow> Bare(IFrameworkObject::Attributes a) {
    auto w = std::make_unique<BareWindow>(nullptr);
    w->initializeAttributes(a);
    w->preCreate();
    return w;
}

}  // namespace

TEST(CustomTypes, SizesFollowTheScreenHeightWithinTheLimits) {
    FrameworkTestServices services;  // 900 high
    struct Case {
        const char* limit;
        long defaultSide, maximumSide, minimumSide;
    } const cases[] = {
        {"", 225, 450, 135},
        {"maximum:300", 225, 300, 135},
        {"minimum:200px;maximum:250", 225, 250, 200},
        // Conflicting limits: the maximum wins.
        {"maximum:100;minimum:300", 100, 100, 100},
        {"maximum:50%h", 225, 450, 135},
    };
    CustomWindow::TypeCreator<PlainType> creator("test-plain");
    for (const Case& c : cases) {
        auto w = Bare({{"type", "test-plain"}, {"limit", c.limit}});
        ICustomType* t = w->customType();
        ASSERT_TRUE(t);
        EXPECT_EQ(t->getDefaultSize().width, c.defaultSide) << c.limit;
        EXPECT_EQ(t->getDefaultSize().height, c.defaultSide) << c.limit;
        EXPECT_EQ(t->getMaximumSize().width, c.maximumSide) << c.limit;
        EXPECT_EQ(t->getMinimumSize().width, c.minimumSide) << c.limit;
        // The window is as large as the maximum; its drawing takes the default.
        EXPECT_EQ(w->getObjectRect().width, c.maximumSide) << c.limit;
        EXPECT_EQ(w->getDrawingWidth(), c.defaultSide) << c.limit;
    }
    // The scale attribute gives the factors.
    auto w = Bare({{"type", "test-plain"}, {"scale", "default:0.1;maximum:0.2;minimum:0.05"}});
    EXPECT_EQ(w->customType()->getDefaultSize().width, 90);
    EXPECT_EQ(w->customType()->getMaximumSize().width, 180);
    EXPECT_EQ(w->customType()->getMinimumSize().width, 45);
}

TEST(CustomTypes, AStandardPaletteFollowsTheMainWindowAlongItsEdge) {
    FrameworkTestServices services;
    FrameworkServices s = framework_services();
    s.main_screen = [](bool) { return ::Rect{0, 0, 800, 1200}; };
    install_framework_services(&s);
    auto w = Bare({{"type", "StandardPalette"}, {"dock", "top"}, {"default-aspect-ratio", "10"}});
    ICustomType* t = w->customType();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->getDefaultSize().width, 840);
    EXPECT_EQ(t->getDefaultSize().height, 84);
    EXPECT_EQ(t->getMaximumSize().width, 1080);
    EXPECT_EQ(t->getMaximumSize().height, 108);
    // The drawing keeps to the docked edge, centred along it.
    EXPECT_EQ(w->getDrawingBounds(), F::Rect(120, 0, 840, 84));
    unsigned long colour = 0;
    auto* traits = dynamic_cast<IDrawingTraits*>(t);
    ASSERT_TRUE(traits);
    EXPECT_TRUE(traits->getColor(colour, IDrawingTraits::kBackground));
    EXPECT_EQ(colour, 0xFFD8D8D8ul);
    EXPECT_FALSE(traits->getColor(colour, IDrawingTraits::kBorder));
    // The body answers 11 on the resize bounds' edge and nothing a pixel outside.
    const F::Rect r = t->getResizeBounds();
    EXPECT_EQ(t->findLocation(F::Point{r.x + r.width, r.y}), kPartBody);
    EXPECT_EQ(t->findLocation(F::Point{r.x + r.width + 1, r.y}), kPartNone);
    // A smaller main window, a smaller strip; one whose default would be narrower than the
    // screen's minimum takes the minimum.
    s.main_screen = [](bool) { return ::Rect{0, 0, 800, 600}; };
    install_framework_services(&s);
    EXPECT_EQ(t->getMaximumSize().width, 540);
    EXPECT_EQ(t->getMinimumSize().width, 180);
    auto narrow = Bare({{"type", "StandardPalette"}, {"dock", "left"},
                        {"default-aspect-ratio", "0.5"}, {"scale", "default:0.1"}});
    EXPECT_EQ(narrow->customType()->getDefaultSize().height, 240);
    EXPECT_EQ(narrow->customType()->getDefaultSize().width, 120);
}

TEST(CustomTypes, ATemporalPaletteFindsItsHandlesByThirds) {
    FrameworkTestServices services;
    auto w = Bare({{"type", "TemporalPalette"}});
    auto* t = dynamic_cast<TemporalPalette*>(w->customType());
    ASSERT_TRUE(t);
    EXPECT_EQ(t->getDefaultSize().width, 281);  // 0.3125 of 900
    EXPECT_EQ(t->getMaximumSize().width, 562);
    const F::Rect r = t->getResizeBounds();
    auto at = [&](float fx, float fy) {
        return int(t->findLocation(F::Point{r.x + long(fx * float(r.width)), r.y + long(fy * float(r.height))}));
    };
    EXPECT_EQ(at(0.1f, 0.1f), 5);
    EXPECT_EQ(at(0.1f, 0.5f), 1);
    EXPECT_EQ(at(0.1f, 0.9f), 6);
    EXPECT_EQ(at(0.5f, 0.1f), 3);
    EXPECT_EQ(at(0.5f, 0.5f), 255);
    EXPECT_EQ(at(0.5f, 0.9f), 2);
    EXPECT_EQ(at(0.9f, 0.1f), 7);
    EXPECT_EQ(at(0.9f, 0.5f), 4);
    EXPECT_EQ(at(0.9f, 0.9f), 8);
}

TEST(CustomTypes, DraggingAHandleResizesWithinTheLimitsKeepingTheAspect) {
    FrameworkTestServices services;
    FrameworkServices s = framework_services();
    s.main_screen = [](bool) { return ::Rect{0, 0, 800, 1200}; };  // sizes 200, 400, 120
    install_framework_services(&s);
    CustomWindow::TypeCreator<PlainType> creator("test-plain");
    // Square: the drawing follows twice the distance from the centre, held to the maximum.
    auto w = Bare({{"type", "test-plain"}, {"aspect", "square"}});
    w->beginSize();
    const F::Rect r = w->customType()->getResizeBounds();
    const F::Point centre{r.x + r.width / 2, r.y + r.width / 2};
    w->onMouseDrag(F::Point{centre.x + 150, centre.y});
    EXPECT_EQ(w->getDrawingWidth(), 300);
    EXPECT_EQ(w->getDrawingHeight(), 300);
    w->onMouseDrag(F::Point{centre.x + 1000, centre.y});
    EXPECT_EQ(w->getDrawingWidth(), 400);
    w->onMouseDrag(F::Point{centre.x, centre.y});
    EXPECT_EQ(w->getDrawingWidth(), 120);
    w->endSize();
    w->endSize();
    EXPECT_FALSE(w->isSizing());
    // Fixed on a floating window: nothing but the clamping; another case is no aspect.
    auto fixed = Bare({{"type", "test-plain"}, {"aspect", "fixed"}});
    fixed->beginSize();
    fixed->onMouseDrag(F::Point{0, 0});
    EXPECT_EQ(fixed->getDrawingWidth(), 200);
    auto other = Bare({{"type", "test-plain"}, {"aspect", "Square"}});
    EXPECT_EQ(other->getAspectMode(), 0);
}

TEST(CustomTypes, AttributesOfAnyFormLeaveTheDefaults) {
    FrameworkTestServices services;
    CustomWindow::TypeCreator<PlainType> creator("test-plain");
    auto w = Bare({{"type", "test-plain"}, {"alpha", "x"}, {"default-aspect-ratio", ""},
                   {"maximum-alpha", "--"}, {"scale", "default:;maximum:abc"},
                   {"limit", "maximum:;minimum:zz"}});
    auto* t = dynamic_cast<CustomTypeWithAnimation*>(w->customType());
    ASSERT_TRUE(t);
    EXPECT_FLOAT_EQ(w->getAspectRatio(), 1.0f);
    EXPECT_FLOAT_EQ(t->getMaximumAlpha(), 0.75f);
    EXPECT_EQ(t->getDefaultSize().width, 225);
    // The type sets the window's resting alpha.
    EXPECT_FLOAT_EQ(w->getAlpha(), 0.375f);
    // A name no creator has gives a window of a fixed size that draws nothing.
    auto none = Bare({{"type", "no-such-type"}, {"center", "x=50%w"}});
    EXPECT_FALSE(none->customType());
    EXPECT_EQ(none->getObjectRect().width, 100);
    EXPECT_EQ(none->getObjectRect().x, 720 - 50);
}

// ---- windows on the screen

namespace {

class CustomWindows : public EventsFixture {
protected:
    void SetUp() override {
        EventsFixture::SetUp();
        FrameworkServices s = framework_services();
        s.main_screen = [](bool) { return ::Rect{20, 0, 768, 1024}; };
        install_framework_services(&s);
        FrameworkTestServices::freshUserFolder();
        DataSourceRegistry::instance()->initialize();
        MouseOverTracker::Instance().restartPolling();
    }
    void TearDown() override {
        ItemFactory::finalize();
        DataSourceSerializer::FinalizeInstances();
        DataSourceRegistry::instance()->finalize();
        EventsFixture::TearDown();
    }
    Mac::CustomWindow* Load(const std::string& attributes) {
        const std::string path = folder_ / "Custom.xml";
        FILE* f = std::fopen(path.c_str(), "w");
        std::fprintf(f,
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<lumivar-ui><custom %s/>"
                     "</lumivar-ui>\n",
                     attributes.c_str());
        std::fclose(f);
        EXPECT_TRUE(ItemFactory::instance()->load(TKVStringUTF8(path), true));
        ItemFactory::instance()->notify(Messages::kApplication_FinishedLoading);
        Pump();
        return dynamic_cast<Mac::CustomWindow*>(ItemFactory::instance()->roots().back());
    }
    static void Pump() {
        EventRecord e;
        while (GetNextEvent(everyEvent, &e)) {
        }
    }
    static void Run(int ticks) {
        for (int i = 0; i < ticks; ++i) {
            TestAdvanceTicks(1);
            Pump();
        }
    }
    static void MoveTo(short h, short v) {
        Mouse(kEventMouseMoved, h, v);
        Pump();
    }
    static bool Shown(Mac::CustomWindow* w) { return IsWindowVisible(w->getWindowRef()); }

    FrameworkTestServices services_;
    TestTempFolder folder_;
};

}  // namespace

TEST_F(CustomWindows, ATemporalPalettePopsUpAtThePointerAndHidesAfterItLeaves) {
    DataSource<bool> visible("test-temporal-visible", false, false);
    Mac::CustomWindow* w = Load(R"(type="TemporalPalette" guid="test-temporal" x="100" y="100" )"
                                R"(visible="data-source:test-temporal-visible")");
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->getWindowRef());
    auto* palette = dynamic_cast<Mac::TemporalPalette*>(w->customType());
    ASSERT_TRUE(palette);
    EXPECT_FALSE(Shown(w));
    const F::Rect r = w->getObjectRect();
    EXPECT_EQ(r.width, 467);  // 0.625 of the 748 below the menu bar
    // The window group is its own, under the floating windows', its members moving and
    // layered together.
    EXPECT_EQ(GetWindowGroupParent(GetWindowGroup(w->getWindowRef())),
              GetWindowGroupOfClass(kFloatingWindowClass));
    UInt32 together = 0;
    ASSERT_EQ(GetWindowGroupAttributes(GetWindowGroup(w->getWindowRef()), &together), noErr);
    EXPECT_EQ(together, UInt32(kWindowGroupAttrMoveTogether | kWindowGroupAttrLayerTogether));

    // Pinned (as it starts), it shows in place at its resting alpha and stays.
    EXPECT_TRUE(palette->isPinned());
    MoveTo(900, 700);
    visible = true;
    Run(200);
    EXPECT_TRUE(Shown(w));
    EXPECT_EQ(w->getObjectRect().x, 100);
    EXPECT_FLOAT_EQ(w->getAlpha(), 0.375f);

    // Its pin button unpins it: a second after that release it hides, pointer over it or not.
    ASSERT_TRUE(palette->pinArea());
    const CGRect pin = CGPathGetBoundingBox(palette->pinArea());
    Click(::Point{short(r.y + long(pin.origin.y + pin.size.height / 2)),
                  short(r.x + long(pin.origin.x + pin.size.width / 2))});
    Pump();
    EXPECT_FALSE(palette->isPinned());
    Run(55);
    EXPECT_TRUE(visible.getValue());
    Run(10);
    EXPECT_FALSE(visible.getValue());
    Run(30);
    EXPECT_FALSE(Shown(w));

    // Shown again, it comes up centred on the pointer, active.
    MoveTo(500, 400);
    visible = true;
    Pump();
    EXPECT_TRUE(Shown(w));
    EXPECT_EQ(w->getObjectRect().x, 500 - r.width / 2);
    EXPECT_EQ(w->getObjectRect().y, 400 - r.height / 2);
    Run(20);
    EXPECT_FLOAT_EQ(w->getAlpha(), 0.75f);
    EXPECT_TRUE(w->IsActivated());
    // While the pointer stays, it stays; when it leaves, the tracker deactivates it, and a
    // second later it hides.
    Run(120);
    EXPECT_TRUE(visible.getValue());
    MoveTo(10, 760);
    Run(8);
    EXPECT_FALSE(w->IsActivated());
    EXPECT_TRUE(Shown(w));
    Run(60);
    EXPECT_FALSE(visible.getValue());
    Run(30);
    EXPECT_FALSE(Shown(w));
    // The pinned state is kept under the guid.
    ItemFactory::finalize();
    DataSource<bool> kept(TemporalPalette::pinnedSourceName("test-temporal"), true, true);
    EXPECT_FALSE(kept.getValue());
}

TEST_F(CustomWindows, ADockedStandardPaletteFollowsTheMainWindow) {
    DataSource<bool> visible("test-standard-visible", true, false);
    Mac::CustomWindow* w = Load(R"(type="StandardPalette" dock="top" default-aspect-ratio="10" )"
                                R"(visible="data-source:test-standard-visible")");
    ASSERT_TRUE(w);
    Run(20);
    EXPECT_TRUE(Shown(w));
    // 0.9 of the main window's width, at its top edge, centred.
    EXPECT_EQ(w->getObjectRect(), F::Rect(51, 20, 921, 92));
    ::Rect content = ContentOf(w->getWindowRef());
    EXPECT_EQ(content.left, 51);
    EXPECT_EQ(content.top, 20);
    // The frame's grey is drawn, the body is hit as 11, the grips as the side handles.
    auto* palette = dynamic_cast<Mac::StandardPalette*>(w->customType());
    ASSERT_TRUE(palette);
    const CGRect grip = palette->firstGrip();
    EXPECT_EQ(palette->hitTest(F::Point{long(grip.origin.x) + 2, long(grip.origin.y) + 5}), 1);
    const F::Rect client = palette->getClientRect();
    EXPECT_EQ(palette->hitTest(F::Point{client.x + client.width / 2, client.y + client.height / 2}),
              kPartBody);
    Pump();
    EXPECT_TRUE(palette->hasFrameImage());
    CGImageRef image = CreateWindowContentImage(w->getWindowRef());
    ASSERT_TRUE(image);
    const UInt32 pixel = CGImageGetPixelARGB(image, size_t(client.x + client.width / 2),
                                             size_t(client.y + client.height / 2));
    CGImageRelease(image);
    EXPECT_EQ(pixel & 0xFFFFFF, 0xD9D9D9u) << std::hex << pixel;

    // A narrower main window: the strip narrows and stays centred at its top.
    FrameworkServices s = framework_services();
    s.main_screen = [](bool) { return ::Rect{20, 0, 768, 800}; };
    install_framework_services(&s);
    ItemFactory::instance()->notify(Messages::kMainFrame_ResizeComplete);
    Pump();
    EXPECT_EQ(w->getObjectRect(), F::Rect(40, 20, 720, 72));
    content = ContentOf(w->getWindowRef());
    EXPECT_EQ(content.left, 40);
    EXPECT_EQ(content.right - content.left, 720);
}

TEST_F(CustomWindows, AWindowWithAGuidComesBackWhereItWasMovedAndSized) {
    DataSource<bool> visible("test-kept-visible", true, false);
    const std::string layout = R"(type="TemporalPalette" guid="test-kept" x="100" y="100" )"
                               R"(aspect="square" )"
                               R"(visible="data-source:test-kept-visible")";
    Mac::CustomWindow* w = Load(layout);
    ASSERT_TRUE(w);
    Run(20);
    const F::Rect before = w->getObjectRect();
    EXPECT_EQ(before.x, 100);
    EXPECT_EQ(before.y, 100);
    // Dragged by its body, then sized by its right-hand handle.
    const F::Rect d = w->getDrawingBounds();
    const short h = short(before.x + d.x + d.width / 2), v = short(before.y + d.y + d.height / 2);
    Click(::Point{v, h}, {::Point{short(v + 5), short(h + 10)}, ::Point{short(v + 30), short(h + 40)}});
    Pump();
    EXPECT_EQ(w->getObjectRect().x, 140);
    EXPECT_EQ(w->getObjectRect().y, 130);
    // Sized, keeping its square, by the handle on its right.
    // The handle is on the rim, outside the round content.
    const F::Rect rb = w->customType()->getResizeBounds();
    auto* disc = dynamic_cast<Mac::TemporalPalette*>(w->customType());
    ASSERT_TRUE(disc);
    const long off = long(disc->rimWidth()) / 2;
    const short rh = short(140 + rb.x + rb.width + off), rv = short(130 + rb.y + rb.height / 2);
    EXPECT_EQ(w->customType()->hitTest(F::Point{rb.x + rb.width + off, rb.y + rb.height / 2}), 4);
    EXPECT_EQ(w->customType()->hitTest(F::Point{rb.x + rb.width - 3, rb.y + rb.height / 2}), kPartMove);
    Click(::Point{rv, rh}, {::Point{rv, short(rh + 20)}});
    Pump();
    const long drawing = w->getDrawingWidth();
    EXPECT_GT(drawing, before.width / 2);
    // Twice the pointer's distance from the centre, 20 px further out than the press.
    EXPECT_EQ(drawing - d.width, long(2 * (float(rb.width) / 2 + float(off + 20))) - rb.height);
    EXPECT_EQ(w->getDrawingHeight(), drawing);
    EXPECT_EQ(w->getObjectRect().x, 140);
    ItemFactory::finalize();
    DataSourceSerializer::FinalizeInstances();

    w = Load(layout);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->getObjectRect().x, 140);
    EXPECT_EQ(w->getObjectRect().y, 130);
    EXPECT_EQ(w->getDrawingWidth(), drawing);
}

TEST(CustomTypes, ATemporalPaletteDrawsItsDiscAndHitsItsButtonsOnTheirCircles) {
    FrameworkTestServices services;
    auto w = Bare({{"type", "TemporalPalette"}, {"limit", "maximum:300"}});
    auto* t = dynamic_cast<Mac::TemporalPalette*>(w->customType());
    ASSERT_TRUE(t);
    ASSERT_EQ(t->getMaximumSize().width, 300);
    ASSERT_EQ(t->getMaximumSize().height, 300);
    // 0.12 of 300 is 35, not 36.
    EXPECT_EQ(Mac::TemporalPalette::buttonSquare(t->getMaximumSize()).size.width, 35);
    const F::Rect d = w->getDrawingBounds();
    // Before the first drawing there are no buttons to hit.
    EXPECT_FALSE(t->closeArea());
    EXPECT_FALSE(t->pinArea());
    EXPECT_NE(t->hitTest(F::Point{28 + 14, 51 + 14}), kPartClose);

    CGContextRef c = Mac::createBitmapContext(300, 300);
    ASSERT_TRUE(c);
    t->onDraw(c);
    ASSERT_TRUE(t->hasImages());
    const CGRect close = CGPathGetBoundingBox(t->closeArea());
    EXPECT_NEAR(close.origin.x, 24.5 + 3.5, 0.01);
    EXPECT_NEAR(close.origin.y, 47.6 + 3.5, 0.01);
    EXPECT_NEAR(close.size.width, 28, 0.01);
    const CGRect pin = CGPathGetBoundingBox(t->pinArea());
    EXPECT_NEAR(pin.origin.x + pin.size.width / 2, d.width / 2.0, 0.01);
    EXPECT_NEAR(pin.origin.y, 1.75 + 3.5, 0.01);
    const CGRect content = t->contentRect();
    EXPECT_EQ(t->hitTest(F::Point{long(content.origin.x + content.size.width / 2),
                                  long(content.origin.y + content.size.height / 2)}),
              kPartMove);
    EXPECT_EQ(t->hitTest(F::Point{long(close.origin.x + 14), long(close.origin.y + 14)}), kPartClose);
    EXPECT_EQ(t->hitTest(F::Point{long(pin.origin.x + 14), long(pin.origin.y + 14)}), kPartPin);
    // The disc: shaded grey, opaque, in the middle; clear in the corners.
    CGImageRef image = CGBitmapContextCreateImage(c);
    const UInt32 middle = CGImageGetPixelARGB(image, 150, 150);
    EXPECT_EQ(middle, 0xFFD9D9D9u) << std::hex << middle;
    EXPECT_EQ(CGImageGetPixelARGB(image, 299, 299) >> 24, 0u);
    CGImageRelease(image);
    CGContextRelease(c);
    // The client rectangle is the content square, whole pixels.
    const F::Rect client = t->getClientRect();
    EXPECT_EQ(client.x, long(content.origin.x));
    EXPECT_EQ(client.width, long(content.size.width));
    // Forced dirty, everything is dropped until it is drawn again.
    EXPECT_TRUE(t->dirty(true));
    EXPECT_FALSE(t->closeArea());
    EXPECT_FALSE(t->hasImages());
    unsigned long colour = 7;
    EXPECT_FALSE(t->getColor(colour, IDrawingTraits::kBorder));
    EXPECT_EQ(colour, 7u);
    EXPECT_TRUE(t->getColor(colour, IDrawingTraits::kForeground));
    EXPECT_EQ(colour, 0xFF3F3F3Fu);
}
