/*
 * Tests the view tree from plain views up to native controls in a real window. Probe views write
 * what reaches them to one shared log, Ear listeners record the messages broadcasters send, and
 * Counted previews record the order in which the static preview queue computes them. The plain
 * view tests hand events straight to the root. The window tests post clicks and drags to the event
 * queue, and Press() takes the press off, turns it into window coordinates and passes it to the
 * root, leaving the rest of the drag for the control that follows it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BrushLab/views/BLBroadcaster.h"
#include "BrushLab/views/BLControls.h"
#include "BrushLab/views/BLPreviewButton.h"
#include "BrushLab/views/BLPreviews.h"
#include "BrushLab/views/BLView.h"
#include "palettes/classic/InterfacePictures.h"
#include "palettes/classic/LegacySlider.h"
#include "palettes/panels/PaletteUtilities.h"
#include "platform/core/MacMemory.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDRegions.h"
#include "tests/support/platform/ProgramResources.h"
#include "tests/SourceTree.h"
#include "tests/platform/events/EventTestSupport.h"

namespace {

// Shared by all probes, so that a test can compare the order of calls across views. Adding, hiding
// and drawing all write here, which is why tests clear it just before the step they check.
std::vector<std::string> gLog;

// A view that says what happens to it.
class Probe : public BLView {
public:
    Probe(const char* name, Rect r) : BLView(r), name_(name) {}
    bool mouseDownSelf(EventRecord*) override {
        gLog.push_back(name_ + " down");
        return true;
    }
    void mouseIn() override { gLog.push_back(name_ + " in"); }
    void mouseOut() override { gLog.push_back(name_ + " out"); }
    void updateSelf() override { gLog.push_back(name_ + " draw"); }
    void showSelf(bool on) override { gLog.push_back(name_ + (on ? " shown" : " hidden")); }
    bool trackCursorSelf(EventRecord*) override { return true; }

private:
    std::string name_;
};

// Takes h before v, while Point stores v first; the swap happens here so that the tests can write
// x, y.
EventRecord At(short h, short v) {
    EventRecord e{};
    e.what = mouseDown;
    e.where = Point{v, h};
    return e;
}

// Children made with new are handed to the tree and not deleted by these tests, except for one
// that is first taken out with removeView().
class BLViews : public ::testing::Test {
protected:
    void SetUp() override { gLog.clear(); }
    // Rect lists top, left, bottom, right, here and in every test below.
    BLView root{Rect{0, 0, 200, 200}};
};

TEST_F(BLViews, AChildFollowsItsParentsVisibilityUnlessHiddenOnItsOwn) {
    auto* parent = new Probe("parent", Rect{0, 0, 100, 100});
    auto* child = new Probe("child", Rect{10, 10, 50, 50});
    root.addView(parent);
    parent->addView(child);
    parent->show(false);
    // There are two off states, one for a view switched off itself and one for a view under an
    // ancestor that is off. Only the second is undone when the ancestor comes back.
    EXPECT_EQ(child->visibilityState(), BLView::kOffByAncestor);
    // A wish to show under a hidden parent is kept until the parent shows.
    child->show(true);
    EXPECT_FALSE(child->isVisible());
    parent->show(true);
    EXPECT_TRUE(child->isVisible());
    // Hidden on its own first: it stays hidden through the parent's hide and show.
    child->show(false);
    parent->show(false);
    parent->show(true);
    EXPECT_EQ(child->visibilityState(), BLView::kOffOwn);
    EXPECT_FALSE(child->isVisible());
    // A child added under a hidden parent starts hidden by it.
    parent->show(false);
    auto* late = new Probe("late", Rect{60, 60, 70, 70});
    parent->addView(late);
    EXPECT_EQ(late->visibilityState(), BLView::kOffByAncestor);
    // Enabling follows the same rules.
    parent->show(true);
    parent->enable(false);
    EXPECT_EQ(child->enabledState(), BLView::kOffByAncestor);
    // Switching the child off itself replaces the state it got from its parent. That is why
    // enabling the parent next does not bring it back, and only its own enable(true) does.
    child->enable(false);
    EXPECT_EQ(child->enabledState(), BLView::kOffOwn);
    parent->enable(true);
    EXPECT_FALSE(child->isEnabled());
    child->enable(true);
    EXPECT_TRUE(child->isEnabled());
}

TEST_F(BLViews, TheFirstChildAddedWinsAndADisabledOneSwallowsTheClick) {
    auto* first = new Probe("first", Rect{0, 0, 100, 100});
    auto* second = new Probe("second", Rect{50, 50, 150, 150});
    root.addView(first);
    root.addView(second);
    // The point (75, 75) lies in both rectangles, so the order of adding decides.
    EventRecord e = At(75, 75);
    EXPECT_TRUE(root.mouse_down_event(&e));
    EXPECT_EQ(gLog, std::vector<std::string>{"first down"});
    gLog.clear();
    first->enable(false);
    // The disabled view is still the one hit, and the search ends there: false comes back and the
    // enabled view beneath it never hears of the click.
    EXPECT_FALSE(root.mouse_down_event(&e));
    EXPECT_TRUE(gLog.empty());
    // A hidden child is not hit: the one under it is.
    first->show(false);
    // Hiding the view wrote an entry of its own, which must not be mixed with the click's.
    gLog.clear();
    EXPECT_TRUE(root.mouse_down_event(&e));
    EXPECT_EQ(gLog, std::vector<std::string>{"second down"});
}

TEST_F(BLViews, MouseOutComesBeforeMouseInAndNotWithinOneView) {
    auto* a = new Probe("a", Rect{0, 0, 50, 50});
    auto* b = new Probe("b", Rect{0, 60, 50, 110});
    root.addView(a);
    root.addView(b);
    EventRecord e = At(10, 10);
    root.track_cursor(&e);
    // Still inside the first view, so this move must add nothing to the log.
    e = At(20, 20);
    root.track_cursor(&e);
    e = At(70, 10);
    root.track_cursor(&e);
    EXPECT_EQ(gLog, (std::vector<std::string>{"a in", "a out", "b in"}));
    // A view that goes forgets it was last moused.
    root.removeView(b);
    // sLastMousedView is static and outlives this tree. Left pointing at the deleted view, it
    // would be used for a mouse-out at a later cursor move, perhaps in another test.
    delete b;
    EXPECT_EQ(BLView::sLastMousedView, nullptr);
}

TEST_F(BLViews, BindingsStretchOrMoveChildrenWithTheParent) {
    struct Case {
        // The order is left, right, top, bottom, and a set entry ties that edge to the parent's
        // matching one. With both left and right set, the child stretches from 10..20 to 10..50;
        // with right alone it keeps its width and moves to 40..50. With none set it stays where it
        // was.
        UInt8 bindings[4];
        Rect after;
    } cases[] = {
        {{0, 0, 0, 0}, Rect{10, 10, 20, 20}},
        {{1, 1, 0, 0}, Rect{10, 10, 20, 50}},
        {{0, 1, 0, 0}, Rect{10, 40, 20, 50}},
        {{0, 0, 1, 1}, Rect{10, 10, 25, 20}},
        {{0, 1, 0, 1}, Rect{15, 40, 25, 50}},
    };
    for (const Case& c : cases) {
        BLView parent(Rect{0, 0, 100, 100});
        auto* child = new BLView(Rect{10, 10, 20, 20});
        for (int i = 0; i < 4; ++i) child->getBindings()[i] = c.bindings[i];
        parent.addView(child);
        // The arguments are amounts to grow by, not a new size: the parent's right edge goes from
        // 100 to 130.
        parent.resize(30, 5);
        const Rect got = child->getViewRect();
        EXPECT_EQ(got.top, c.after.top);
        EXPECT_EQ(got.left, c.after.left);
        EXPECT_EQ(got.bottom, c.after.bottom);
        EXPECT_EQ(got.right, c.after.right);
        EXPECT_EQ(parent.getViewRect().right, 130);
    }
}

TEST_F(BLViews, UpdatesSkipHiddenChildrenAndClipUnderOpaqueOnes) {
    auto* under = new Probe("under", Rect{0, 0, 100, 100});
    auto* cover = new Probe("cover", Rect{0, 0, 100, 100});
    auto* hidden = new Probe("hidden", Rect{0, 0, 10, 10});
    root.addView(under);
    under->addView(cover);
    root.addView(hidden);
    hidden->show(false);
    // Hiding the third probe was logged, so the log is emptied before the update.
    gLog.clear();
    RgnHandle clip = NewRgn();
    SetRectRgn(clip, 0, 0, 200, 200);
    root.update_event(clip);
    // A parent draws before its child, and it draws even though this child has the same rectangle.
    EXPECT_EQ(gLog, (std::vector<std::string>{"under draw", "cover draw"}));
    // Nothing of the clip reaches a view: it does not draw.
    gLog.clear();
    // This clip lies inside the root but outside both 100 by 100 probes. The root is a plain view
    // and logs nothing.
    SetRectRgn(clip, 150, 150, 160, 160);
    root.update_event(clip);
    EXPECT_TRUE(gLog.empty());
    // An opaque child covers the parent's whole rectangle; a transparent one gives its children's.
    RgnHandle r = NewRgn();
    root.getOpaqueRgn(r);
    EXPECT_FALSE(EmptyRgn(r));
    under->setOpaque(false);
    cover->show(false);
    // The region still holds the root's area from the call above, so finding it empty also shows
    // that the call replaces the old contents instead of adding to them.
    under->getOpaqueRgn(r);
    EXPECT_TRUE(EmptyRgn(r));
    DisposeRgn(r);
    DisposeRgn(clip);
}

TEST_F(BLViews, AToolTipIsACopyAndNullClearsIt) {
    // A writable array, because the change made to it after the call would show through if the
    // view had kept the pointer.
    unsigned char text[] = "\x04Size";
    root.setToolTip(text);
    text[1] = 'X';
    ASSERT_NE(root.toolTip(), nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(root.toolTip() + 1), 4), "Size");
    root.setToolTip(nullptr);
    EXPECT_EQ(root.toolTip(), nullptr);
}

// ---- messages

class Ear : public BLListener {
public:
    void listenToMessage(int message, void* data) override {
        heard.push_back(message);
        // The message is recorded before the hook runs, so a hook may change the listeners and the
        // record still stands. An unset hook is skipped, since calling an empty std::function
        // throws.
        if (then) then(data);
    }
    std::vector<int> heard;
    std::function<void(void*)> then;
};

TEST(BLMessages, ListenersAddedTwiceHearTwiceAndEitherSideMayGoFirst) {
    BLBroadcaster sender;
    Ear ear;
    sender.addListener(&ear);
    sender.addListener(&ear);
    // A null listener is accepted and ignored: the next broadcast is heard exactly twice, once for
    // each time the ear was added.
    sender.addListener(nullptr);
    sender.broadcastMessage(4, nullptr);
    EXPECT_EQ(ear.heard, (std::vector<int>{4, 4}));
    // Takes away one of the two registrations, not both.
    sender.removeListener(&ear);
    ear.heard.clear();
    sender.broadcastMessage(4, nullptr);
    EXPECT_EQ(ear.heard, (std::vector<int>{4}));
    // No value message: nothing goes out.
    sender.broadcastValueMessage(nullptr);
    EXPECT_EQ(ear.heard.size(), 1u);
    sender.setValueMessage(9);
    sender.broadcastValueMessage(&sender);
    EXPECT_EQ(ear.heard.back(), 9);
    {
        // This ear dies while still registered, so its destructor has to take it off the sender's
        // list; otherwise the broadcast below would call a destroyed object.
        auto gone = std::make_unique<Ear>();
        sender.addListener(gone.get());
    }
    ear.heard.clear();
    sender.broadcastMessage(3, nullptr);  // the dead listener is not called
    EXPECT_EQ(ear.heard, (std::vector<int>{3}));
    {
        // The other way round: a broadcaster that dies has to strike itself from its listeners'
        // lists, so the count falls from 2 back to 1.
        BLBroadcaster brief;
        brief.addListener(&ear);
        EXPECT_EQ(ear.broadcasters().size(), 2u);
    }
    EXPECT_EQ(ear.broadcasters().size(), 1u);
}

TEST(BLMessages, AListenerRemovingAnotherWhileHearingSparesIt) {
    BLBroadcaster sender;
    Ear first, second;
    // The removal happens in the middle of the broadcast. The second ear was registered when it
    // began and must still not be called, so walking an untouched copy of the list would fail
    // here.
    first.then = [&](void*) { sender.removeListener(&second); };
    sender.addListener(&first);
    sender.addListener(&second);
    sender.broadcastMessage(2, nullptr);
    EXPECT_EQ(first.heard.size(), 1u);
    EXPECT_TRUE(second.heard.empty());
}

// ---- previews

// A preview whose stroke is counted, not played.
class Counted : public BLPreviewButton {
public:
    explicit Counted(Rect r, std::vector<Counted*>* order) : BLPreviewButton(r), order_(order) {}
    // Recording the object itself gives both how often and in what order the previews were
    // computed.
    void calculateStroke() override { order_->push_back(this); }

private:
    std::vector<Counted*>* order_;
};

TEST(BLPreviews, TheQueueComputesEachOnceInOrderAndHiddenOnesWait) {
    BLView root(Rect{0, 0, 200, 200});
    std::vector<Counted*> done;
    Counted* p[3];
    for (int i = 0; i < 3; ++i) {
        // Tops at 0, 40 and 80 with a height of 30 keep the three apart.
        p[i] = new Counted(Rect{short(i * 40), 0, short(i * 40 + 30), 100}, &done);
        root.addView(p[i]);
    }
    p[0]->recalculatePreview();
    p[0]->recalculatePreview();
    p[1]->recalculatePreview();
    p[2]->recalculatePreview();
    // Four requests leave three entries, because asking again for a queued preview adds nothing.
    // The queue is static, so this count also needs earlier tests to have left it empty.
    ASSERT_EQ(BLPreviewButton::dirtyPreviews().size(), 3u);
    // Hidden while queued: pending, and back at the end of the queue when shown.
    p[0]->show(false);
    EXPECT_TRUE(p[0]->isPending());
    EXPECT_EQ(BLPreviewButton::dirtyPreviews().size(), 2u);
    p[0]->show(true);
    EXPECT_FALSE(p[0]->isPending());
    EXPECT_EQ(BLPreviewButton::dirtyPreviews().back(), p[0]);
    // There is one turn more than there are previews waiting, so a turn that finds the queue empty
    // must do no harm. The first preview comes out last because hiding it cost it its place.
    for (int i = 0; i < 4; ++i) BLPreviewButton::DrawNextTimer(nullptr, nullptr);
    EXPECT_EQ(done, (std::vector<Counted*>{p[1], p[2], p[0]}));
    EXPECT_TRUE(BLPreviewButton::dirtyPreviews().empty());
    // Hiding an idle one and showing it again computes nothing.
    p[1]->show(false);
    p[1]->show(true);
    EXPECT_TRUE(BLPreviewButton::dirtyPreviews().empty());
    // A hidden one asked waits as pending; one that goes leaves the queue.
    p[2]->show(false);
    p[2]->recalculatePreview();
    EXPECT_TRUE(BLPreviewButton::dirtyPreviews().empty());
    EXPECT_TRUE(p[2]->isPending());
    p[1]->recalculatePreview();
    // The queue holds pointers and outlives this test, so a deleted preview left in it would be
    // reached by a later timer turn. The hidden one stays pending and out of the queue throughout.
    delete p[1];
    EXPECT_TRUE(BLPreviewButton::dirtyPreviews().empty());
}

TEST(BLPreviews, TheMaskFadesFromTheRingInward) {
    pic_handle mask = BLPreviewButton::createMask(100, 40, 6);
    ASSERT_NE(mask, nullptr);
    const UInt32* px = pic_pixels(mask);
    // The top byte of each pixel is masked off, so only the colour is compared.
    auto at = [&](int x, int y) { return px[y * 100 + x] & 0xFFFFFF; };
    // Each pixel inward from the edge takes off one step of 255 / 6, cut to 42. Column 0 has 6 *
    // 42 = 252 and column 3 has 3 * 42 = 126, which is 0x7E; from six pixels in, the mask is 0.
    // Near the corners it is full white, 255, rather than 252.
    EXPECT_EQ(at(3, 20), 0x7E7E7Eu);
    EXPECT_EQ(at(1, 1), 0xFFFFFFu);
    EXPECT_EQ(at(0, 20), 6u * 42u * 0x010101u);
    EXPECT_EQ(at(50, 20), 0u);
    EXPECT_EQ(at(98, 38), 0xFFFFFFu);
    dispose_pic(mask);
    pic_handle thin = BLPreviewButton::createMask(10, 10, 1);
    ASSERT_NE(thin, nullptr);
    EXPECT_EQ(pic_pixels(thin)[0] & 0xFFFFFF, 0xFFFFFFu);
    // Row 2, column 1: with a ring one pixel wide, the next pixel in is already 0.
    EXPECT_EQ(pic_pixels(thin)[2 * 10 + 1] & 0xFFFFFF, 0u);
    dispose_pic(thin);
    // A width of zero gives no picture at all rather than an empty one.
    EXPECT_EQ(BLPreviewButton::createMask(0, 10, 6), nullptr);
}

// ---- controls in a window

class BLControlsInWindow : public EventsFixture {
protected:
    void SetUp() override {
        EventsFixture::SetUp();
        w = Window(kDocumentWindowClass, Rect{100, 100, 400, 500}, kWindowStandardDocumentAttributes);
        EventRecord e;
        // Takes the new window's own update and activate events off the queue so that the tests
        // meet only the events they post. BeginUpdate and EndUpdate clear the window's update
        // region; without them the same update event would be reported again and this loop would
        // not end.
        while (GetNextEvent(updateMask | activMask, &e))
            if (e.what == updateEvt) {
                BeginUpdate(reinterpret_cast<WindowRef>(e.message));
                EndUpdate(reinterpret_cast<WindowRef>(e.message));
            }
        SetPortWindowPort(w);
        root = std::make_unique<BLWindow>(w);
    }
    void TearDown() override {
        // The views go while the window and its native controls still exist. Were the window
        // disposed of first, the views would be left holding controls that had gone with it.
        root.reset();
        KillControls(w);
        DisposeWindow(w);
        EventsFixture::TearDown();
    }
    // The window's content starts at (100, 100) global.
    static Point G(short h, short v) { return Point{short(v + 100), short(h + 100)}; }
    WindowRef w = nullptr;
    // The press from the queue, in window coordinates, handed to the tree.
    bool Press() {
        // Only the press is taken off. The moves and the release stay queued for the control that
        // follows the mouse inside mouse_down_event().
        EventRecord e = Next(mDownMask);
        // GlobalToLocal converts for the current port, so the port has to be set before it: global
        // (150, 130) becomes (50, 30) in this window.
        SetPortWindowPort(w);
        GlobalToLocal(&e.where);
        return root->mouse_down_event(&e);
    }
    std::unique_ptr<BLWindow> root;
};

// A drawing of the window schedules the next waiting preview only while the window is active.
TEST_F(BLControlsInWindow, PreviewsWaitWhileTheWindowIsInactive) {
    std::vector<Counted*> done;
    auto* preview = new Counted(Rect{10, 10, 40, 100}, &done);
    root->addView(preview);
    // Without this the draw-content event sent below would not reach the tree.
    root->installEventHandler();
    preview->recalculatePreview();
    auto draw = [&] {
        EventRef e = nullptr;
        ASSERT_EQ(CreateEvent(nullptr, kEventClassWindow, kEventWindowDrawContent, 0, 0, &e), noErr);
        SetEventParameter(e, kEventParamDirectObject, typeWindowRef, sizeof w, &w);
        // The event goes straight to the window's target, so its handlers have finished when the
        // call returns, whether or not the window has anything to update.
        SendEventToEventTarget(e, GetWindowEventTarget(w));
        ReleaseEvent(e);
        EventRecord any;
        GetNextEvent(everyEvent, &any);  // the scheduling timer's turn
    };
    WindowRef other = Window(kDocumentWindowClass, Rect{150, 150, 300, 300}, kWindowStandardDocumentAttributes);
    // Bringing another window to the front makes the tested one inactive.
    SelectWindow(other);
    draw();
    EXPECT_TRUE(done.empty());
    // The request is kept, not dropped, so the drawing after the window is active again can still
    // serve it.
    EXPECT_EQ(BLPreviewButton::dirtyPreviews().size(), 1u);
    SelectWindow(w);
    DisposeWindow(other);
    draw();
    EXPECT_EQ(done.size(), 1u);
    EXPECT_TRUE(BLPreviewButton::dirtyPreviews().empty());
}

TEST_F(BLControlsInWindow, TabsShowOnePageAndTellOnlyAChange) {
    auto* tabs = new BLTabControl(Rect{10, 10, 200, 380});
    root->addView(tabs);
    ASSERT_NE(tabs->getControl(), nullptr);
    Ear ear;
    tabs->setValueMessage(7);
    tabs->addListener(&ear);
    auto* one = new BLView(Rect{40, 20, 190, 370});
    auto* two = new BLView(Rect{40, 20, 190, 370});
    tabs->addTab(reinterpret_cast<const unsigned char*>("\x03One"), one);
    tabs->addTab(reinterpret_cast<const unsigned char*>("\x03Two"), two);
    // The first page added becomes the current one, and pages added later start hidden.
    EXPECT_TRUE(one->isVisible());
    EXPECT_FALSE(two->isVisible());
    // Tab 0 is already the current one and tab 5 does not exist, so neither call sends a message.
    tabs->setCurrentTab(0);
    tabs->setCurrentTab(5);
    EXPECT_TRUE(ear.heard.empty());
    // A click on the second tab.
    short h = 0;
    // The width of a tab depends on its title and font, so the native control is asked for the
    // first point on row 15 that belongs to its second part. Parts count from 1, while the index
    // told to listeners counts from 0.
    for (short x = 10; x < 380 && !h; ++x)
        if (TabAtPoint(tabs->getControl(), Point{15, x}) == 2) h = x;
    ASSERT_NE(h, 0);
    int* index = nullptr;
    // The message carries a pointer to the index, which is read only after Press() returns, so the
    // number has to live longer than the broadcast.
    ear.then = [&](void* data) { index = static_cast<int*>(data); };
    Click(G(h, 15));
    EXPECT_TRUE(Press());
    ASSERT_EQ(ear.heard, std::vector<int>{7});
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(*index, 1);
    EXPECT_FALSE(one->isVisible());
    EXPECT_TRUE(two->isVisible());
    // The area for pages starts below the control's top of 10, leaving room for the row of tabs.
    EXPECT_GT(tabs->getInternalRect().top, 10);
}

TEST_F(BLControlsInWindow, APushButtonTellsOnlyAReleaseInside) {
    // The literal is split because C is a hexadecimal digit: written in one piece, the escape
    // would take it in and become the single byte 0x5C.
    auto* button = new BLPushButton(Rect{20, 20, 40, 100}, reinterpret_cast<const unsigned char*>("\x05" "Clear"));
    button->setValueMessage(6);
    Ear ear;
    button->addListener(&ear);
    root->addView(button);
    ASSERT_NE(button->getControl(), nullptr);
    // Pressed inside the button and released far outside it: the press counts as handled, but no
    // message goes out.
    Click(G(50, 30), {G(250, 200)});
    EXPECT_TRUE(Press());
    EXPECT_TRUE(ear.heard.empty());
    Click(G(50, 30));
    EXPECT_TRUE(Press());
    EXPECT_EQ(ear.heard, std::vector<int>{6});
    // Hidden with its view: the native control too.
    button->show(false);
    EXPECT_FALSE(IsControlVisible(button->getControl()));
}

TEST_F(BLControlsInWindow, SlidersCentreTheirBarAndKeepSixteenSixteenValues) {
    BLSlider s(Rect{0, 0, 30, 200});
    // The bar is 14 high and centred in the view: (30 - 14) / 2 = 8, so it runs from 8 to 22.
    EXPECT_EQ(s.getSliderRect().bottom - s.getSliderRect().top, 14);
    EXPECT_EQ(s.getSliderRect().top, 8);
    s.setFloatValue(0.5f);
    EXPECT_EQ(s.getValue(), 32768);
    s.setShortValue(-1);
    EXPECT_EQ(s.getValue(), -65536);
    EXPECT_EQ(s.getShortValue(), -1);
    // The range and the start value are given as whole numbers and kept in 16.16, so 3 becomes 3 *
    // 65536.
    BLSlider ranged(Rect{0, 0, 14, 200}, 0, 10, 3);
    EXPECT_EQ(ranged.getMax(), 10 * 65536);
    EXPECT_EQ(ranged.getValue(), 3 * 65536);
    s.setTicks(10);
    // Ticks push the bar down from 8 to 13.
    EXPECT_EQ(s.getSliderRect().top, 13);
    const std::vector<short> ticks = s.tickPositions();
    ASSERT_EQ(ticks.size(), 10u);
    // The two end ticks come first in the list, 9 pixels in from either side of the 200 wide view,
    // and the ones between follow.
    EXPECT_EQ(ticks[0], 9);
    EXPECT_EQ(ticks[1], 191);
    // Ten ticks leave nine gaps over 182 pixels. The step is rounded up, (182 + 8) / 9 = 21, which
    // puts the third entry at 30.
    EXPECT_EQ(ticks[2], 9 + (182 + 8) / 9);
    s.setTicks(2);
    // With two ticks there are only the ends, and nothing is placed between them.
    EXPECT_EQ(s.tickPositions().size(), 2u);
}

TEST_F(BLControlsInWindow, ADragThatEndsWhereItStartedTellsNothing) {
    auto* s = new BLSlider(Rect{50, 20, 70, 320}, 0, 100, 50);
    s->setValueMessage(5);
    Ear ear;
    s->addListener(&ear);
    root->addView(s);
    ASSERT_NE(s->getSlider(), nullptr);
    const Rect bar = s->getSlider()->bar_rect;
    // The press lands where the current value is shown, so that the drag and not the press
    // accounts for a change.
    const short h = short(bar.left + slider_position_of(s->getSlider(), s->getValue()));
    const short v = short((bar.top + bar.bottom) / 2);
    // 40 pixels to the right and back again: the value ends as it began, and listeners hear
    // nothing although the press was handled.
    Click(G(h, v), {G(short(h + 40), v), G(h, v)});
    EXPECT_TRUE(Press());
    EXPECT_TRUE(ear.heard.empty());
    Click(G(h, v), {G(short(h + 40), v)});
    EXPECT_TRUE(Press());
    ASSERT_EQ(ear.heard, std::vector<int>{5});
    EXPECT_GT(s->getValue(), 50 * 65536);
}

TEST_F(BLControlsInWindow, AGridCellTellsAReleaseInsideEvenAfterLeavingAndComingBack) {
    auto* cell = new BLGridItem(Rect{20, 20, 80, 110});
    cell->setValueMessage(4);
    Ear ear;
    void* sender = nullptr;
    ear.then = [&](void* data) { sender = data; };
    cell->addListener(&ear);
    root->addView(cell);
    // Without a brush a click is taken and nothing is told.
    Click(G(60, 50));
    EXPECT_TRUE(Press());
    EXPECT_TRUE(ear.heard.empty());
    Next(mUpMask);  // the release the cell did not follow
    // Any brush will do here; having one is what makes the cell follow a press up to its release.
    BrushDefinition brush;
    brush.radius = 9.0f;
    cell->setBrush(brush);
    Click(G(60, 50), {G(300, 250)});
    EXPECT_TRUE(Press());
    EXPECT_TRUE(ear.heard.empty());
    Click(G(60, 50), {G(300, 250), G(62, 52)});
    EXPECT_TRUE(Press());
    EXPECT_EQ(ear.heard, std::vector<int>{4});
    // The message's data is the cell itself, which lets one listener tell many cells apart.
    EXPECT_EQ(sender, static_cast<void*>(cell));
    // Going with the window, the cell leaves the queue it joined.
}

}  // namespace

// The colour drawn at a point of the window.
UInt32 ShownAt(WindowRef window, short h, short v) {
    // GetCPixel reads from the current port, so the port must be set first. Each 16-bit component
    // gives its high byte to a 0xRRGGBB value.
    SetPortWindowPort(window);
    RGBColor c{};
    GetCPixel(h, v, &c);
    return UInt32(c.red >> 8) << 16 | UInt32(c.green >> 8) << 8 | UInt32(c.blue >> 8);
}

// The toolkit's pictures are the program's: a bevel button draws its icon over its face, and the
// sliders' pictures are there at their sizes.
TEST_F(BLControlsInWindow, BevelButtonsAndSlidersShowThePicturesThatShip) {
    const ResFileRefNum file = OpenProgramResourcesForTest(ProgramResourcesPath());
    ASSERT_NE(file, kResFileNotOpened);
    struct Case {
        short id, side;
    };
    for (const Case c : {Case{800, 14}, Case{801, 14}, Case{802, 14}, Case{803, 22}, Case{804, 22}}) {
        Handle h = GetResource(FOUR_CHAR_CODE("PIKT"), c.id);
        ASSERT_NE(h, nullptr) << c.id;
        // The file's byte order is turned into the host's first; the record starts with its Rect,
        // which is then read as plain host values.
        ByteSwapPIKT(h, true);
        Rect r{};
        std::memcpy(&r, *h, sizeof r);
        EXPECT_EQ(r.right - r.left, c.side) << c.id;
        EXPECT_EQ(r.bottom - r.top, c.side) << c.id;
        // The swap changed the loaded resource in place. Releasing it makes the next GetResource
        // read the file afresh, so the button below does not start from bytes already swapped.
        ReleaseResource(h);
    }
    // An id of 0 means no picture, which makes this button the bare face to compare against.
    auto* plain = new BLBevelButton(Rect{20, 20, 50, 50}, nullptr, 0);
    auto* icon = new BLBevelButton(Rect{20, 60, 50, 90}, nullptr, 803);
    root->addView(plain);
    root->addView(icon);
    EXPECT_EQ(plain->getIcon(), nullptr);
    ASSERT_NE(icon->getIcon(), nullptr);
    // Both buttons are drawn directly, since the pixels are read back next without waiting for an
    // update event.
    plain->updateSelf();
    icon->updateSelf();
    // The dice's dark frame crosses the button's face where a plain bevel is one colour.
    int differing = 0;
    // Compares the same 26 by 26 points of both faces, leaving out a border of two pixels; more
    // than 40 of these 676 have to differ.
    for (short y = 22; y < 48; ++y)
        for (short x = 2; x < 28; ++x) differing += ShownAt(w, short(20 + x), y) != ShownAt(w, short(60 + x), y);
    EXPECT_GT(differing, 40);
    CloseResFile(file);
}

// Sliders and buttons showing one picture each keep a copy of their own in host order: the
// resource they were made from stays as the file has it, whoever goes first.
TEST_F(BLControlsInWindow, ControlsShowingOnePictureLeaveTheResourceAsTheFileHasIt) {
    const ResFileRefNum file = OpenProgramResourcesForTest(ProgramResourcesPath());
    ASSERT_NE(file, kResFileNotOpened);
    constexpr short kPicture = 803;
    Handle shared = GetResource(FOUR_CHAR_CODE("PIKT"), kPicture);
    ASSERT_NE(shared, nullptr);
    // A copy of the bytes, taken before any control loads the picture.
    const std::vector<char> as_filed(*shared, *shared + GetHandleSize(shared));
    auto side_of = [](Handle h) {
        Rect r{};
        // A null or short handle gives -1, so a picture that failed to load shows up as a wrong
        // size instead of a bad read. Bytes in the wrong order show up too: a 22 read that way is
        // 5632.
        if (!h || GetHandleSize(h) < Size(sizeof r)) return -1;
        std::memcpy(&r, *h, sizeof r);
        return r.right - r.left;
    };
    auto* first = new BLSlider(Rect{10, 10, 40, 200}, 0, 100, 50);
    auto* second = new BLSlider(Rect{50, 10, 80, 200}, 0, 100, 50);
    auto* button = new BLBevelButton(Rect{90, 10, 120, 40}, nullptr, kPicture);
    // All three controls ask for the same resource. If each swapped the shared bytes in place, the
    // second would undo the work of the first.
    first->setPictureID(kPicture);
    second->setPictureID(kPicture);
    root->addView(first);
    root->addView(second);
    root->addView(button);
    for (Handle h : {first->getPicture(), second->getPicture(), button->getIcon()})
        EXPECT_EQ(side_of(h), 22);
    // While the resource is loaded this gives the same handle as before, so any change made in
    // place would show in the comparison.
    Handle now = GetResource(FOUR_CHAR_CODE("PIKT"), kPicture);
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(std::vector<char>(*now, *now + GetHandleSize(now)), as_filed);
    // One going leaves the others' pictures whole.
    root->removeView(first);
    // Whatever this slider frees must be its own copy, or the two controls left would be holding a
    // handle that is gone.
    delete first;
    EXPECT_EQ(side_of(second->getPicture()), 22);
    EXPECT_EQ(side_of(button->getIcon()), 22);
    // Closing the file drops the resources loaded from it, while two controls live on until
    // TearDown with copies that do not depend on it.
    CloseResFile(file);
}
