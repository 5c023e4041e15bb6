/*
 * Drives a framework object through real windows, views and events to show which event handlers it
 * gets and how long they last. Heard supplies the window and the view as targets and records what
 * arrives, while Parent supplies no target at all. The first test needs its installs in order: the
 * draw handler comes first because it brings the content view that control events are then aimed
 * at. Send delivers one made-up event straight to a target, and Settle empties the queue so that
 * pending painting is done before pixels are read.
 */
#include <gtest/gtest.h>

#include <vector>

#include "framework/mac/EventHandler.h"
#include "framework/objects/Object.h"
#include "platform/events/EventTestSupport.h"
#include "platform/qd/QDDrawing.h"

using namespace Vexlo::Lumivar::Framework;
using FRect = Vexlo::Lumivar::Framework::Rect;

namespace {

// A framework object of a test window that notes every event it hears and paints its view.
struct Heard : Object, Mac::EventHandler {
    Heard(IFrameworkObject* parent, WindowRef w) : Object(parent), window(w) {}
    WindowRef getWindowRef() override { return window; }
    // Control events are aimed at the content view, so this has a view to give only after
    // installCompositedDrawHandler has made one.
    ControlRef getControlRef() override { return getContentView(); }
    bool requiresEmbedding() override { return false; }
    OSStatus controlEventHandler(EventHandlerCallRef, EventRef e) override {
        controlKinds.push_back(GetEventKind(e));
        // Only a click counts as handled, so the status that Send returns shows whether the answer
        // given here travels back to the sender.
        return GetEventKind(e) == kEventControlClick ? OSStatus(noErr) : eventNotHandledErr;
    }
    OSStatus windowEventHandler(EventHandlerCallRef, EventRef e) override {
        windowKinds.push_back(GetEventKind(e));
        return eventNotHandledErr;
    }
    OSStatus drawEventHandler(CGContextRef cg) override {
        ++draws;
        CGContextSetRGBFillColor(cg, 0, 0.5, 1, 1);
        // Half of the 10..40 columns stay unpainted on purpose: the view is 30 wide, so the test
        // finds colour at window column 10 and white at 15, the first column past the 5 painted.
        CGContextFillRect(cg, CGRectMake(0, 0, 5, 3));
        return noErr;
    }
    WindowRef window;
    std::vector<UInt32> controlKinds, windowKinds;
    int draws = 0;
};

struct Parent : Object, Mac::EventHandler {
    using Object::Object;
    WindowRef getWindowRef() override { return nullptr; }
    ControlRef getControlRef() override { return nullptr; }
    bool requiresEmbedding() override { return true; }
};

OSStatus Send(UInt32 eventClass, UInt32 kind, EventTargetRef target, bool withContext = false) {
    EventRef e = nullptr;
    CreateEvent(nullptr, eventClass, kind, GetCurrentEventTime(), 0, &e);
    if (withContext) {
        CGContextRef none = nullptr;
        SetEventParameter(e, kEventParamCGContextRef, typeCGContextRef, sizeof none, &none);
    }
    // The event goes directly to the target and not through the queue, so the handlers have run by
    // the time this returns. CreateEvent gave a reference of our own, released afterwards.
    const OSStatus status = SendEventToEventTarget(e, target);
    ReleaseEvent(e);
    return status;
}

class EventHandlers : public EventsFixture {
protected:
    static void Settle() {
        EventRecord e;
        while (GetNextEvent(updateMask | activMask, &e))
            if (e.what == updateEvt) {
                // An update event comes back for as long as the window has an update region. The
                // BeginUpdate and EndUpdate pair empties it, and without the pair this loop would
                // not end.
                BeginUpdate(reinterpret_cast<WindowRef>(e.message));
                EndUpdate(reinterpret_cast<WindowRef>(e.message));
            }
    }
};

}  // namespace

TEST_F(EventHandlers, AnObjectHearsItsControlWindowAndDrawEvents) {
    WindowRef w = Window(kDocumentWindowClass, ::Rect{100, 100, 200, 300},
                         kWindowCompositingAttribute | kWindowStandardHandlerAttribute);
    Parent parent(nullptr);
    // On the heap, unlike its parent, because the test deletes it halfway through.
    auto* object = new Heard(&parent, w);
    EXPECT_EQ(object->getParent<Mac::IMacObject>(), &parent);
    EXPECT_EQ(parent.getParent<Mac::IMacObject>(), nullptr);

    ASSERT_EQ(object->installCompositedDrawHandler(w, FRect(10, 20, 30, 40)), noErr);
    HIViewRef view = object->getContentView();
    ASSERT_TRUE(view);
    EXPECT_EQ(HIViewGetSuperview(view), HIViewGetRoot(w));
    HIRect frame;
    HIViewGetFrame(view, &frame);
    EXPECT_EQ(frame.origin.x, 10);
    EXPECT_EQ(frame.size.height, 40);
    HIViewSetNeedsDisplay(view, true);
    Settle();
    // At least one, as the number of paint passes is not fixed. The colour 0, 0.5, 1 comes back
    // below as 0x0080FF, the half rounding up from 127.5 to 0x80.
    EXPECT_GE(object->draws, 1);
    // The view's top-left corner in the window's port took the paint.
    EXPECT_EQ(GetPixel32(*GetPortPixMap(GetWindowPort(w)), 10, 20) & 0xFFFFFF, 0x0080FFu);
    EXPECT_EQ(GetPixel32(*GetPortPixMap(GetWindowPort(w)), 15, 20) & 0xFFFFFF, 0xFFFFFFu);
    // A draw event without a context is not handled.
    const int draws = object->draws;
    EXPECT_EQ(Send(kEventClassControl, kEventControlDraw, GetControlEventTarget(view)),
              eventNotHandledErr);
    EXPECT_EQ(object->draws, draws);

    // Two installs make one control handler that hears both kinds.
    const EventTypeSpec click{kEventClassControl, kEventControlClick};
    const EventTypeSpec cursor{kEventClassControl, kEventControlSetCursor};
    ASSERT_EQ(object->installControlEventHandler(1, &click), noErr);
    ASSERT_EQ(object->installControlEventHandler(1, &cursor), noErr);
    EXPECT_EQ(Send(kEventClassControl, kEventControlClick, GetControlEventTarget(view)), noErr);
    Send(kEventClassControl, kEventControlSetCursor, GetControlEventTarget(view));
    // The exact list matters: a second install that replaced the first would lose the click, and
    // one that listened twice would note an event twice.
    EXPECT_EQ(object->controlKinds, (std::vector<UInt32>{kEventControlClick, kEventControlSetCursor}));

    const EventTypeSpec activated{kEventClassWindow, kEventWindowActivated};
    ASSERT_EQ(object->installWindowEventHandler(1, &activated), noErr);
    Send(kEventClassWindow, kEventWindowActivated, GetWindowEventTarget(w));
    EXPECT_EQ(object->windowKinds, std::vector<UInt32>{kEventWindowActivated});
    EXPECT_TRUE(object->hasControlHandler() && object->hasWindowHandler() &&
                object->hasDrawHandler());

    // Gone with its object: the view stays in the window but hears nothing more.
    parent.removeChild(object);
    delete object;
    EXPECT_EQ(HIViewGetSuperview(view), HIViewGetRoot(w));
    // The handler's object is already deleted, so a handler left installed on the view would be
    // called with a dangling pointer here.
    Send(kEventClassControl, kEventControlClick, GetControlEventTarget(view));
    DisposeWindow(w);
}

TEST_F(EventHandlers, WithoutTargetsNothingIsInstalledAndNothingIsRemoved) {
    // Both of its refs are null, so there is no control or window to attach to. Deleting it at the
    // end runs the destructor with nothing installed.
    auto* bare = new Parent(nullptr);
    const EventTypeSpec click{kEventClassControl, kEventControlClick};
    EXPECT_NE(bare->installControlEventHandler(1, &click), noErr);
    EXPECT_NE(bare->installWindowEventHandler(1, &click), noErr);
    EXPECT_FALSE(bare->hasControlHandler() || bare->hasWindowHandler());
    EXPECT_NE(bare->installCompositedDrawHandler(nullptr, FRect(0, 0, 1, 1)), noErr);
    delete bare;
}
