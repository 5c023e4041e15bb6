// How a framework object on this platform hears the toolbox: one handler on its control, one on
// its window, one on the application and one on a composited drawing view of its own, each
// turned into a call of the object's own operation. A platform object also tells its children
// where they live (IMacObject): its window, its control, whether they embed in it, its view.
#pragma once

#include "framework/objects/FrameworkObject.h"
#include "platform/cg/CGContext.h"
#include "platform/events/CarbonEvents.h"
#include "platform/ui/HIView.h"

namespace Vexlo::Lumivar::Framework::Mac {

class IMacObject {
public:
    virtual ~IMacObject() = default;
    virtual WindowRef getWindowRef() = 0;
    virtual ControlRef getControlRef() = 0;
    virtual bool requiresEmbedding() = 0;
    virtual HIViewRef getContentView() = 0;
};

// Belongs to a framework object: the handlers reach it through that object.
class EventHandler : public IMacObject {
public:
    EventHandler() = default;
    EventHandler(const EventHandler&) = delete;
    EventHandler& operator=(const EventHandler&) = delete;
    // Takes away every handler it installed; the view stays in its window.
    ~EventHandler() override;

    HIViewRef getContentView() override { return mContentView; }
    // Each answers eventNotHandledErr unless a control takes the event.
    virtual OSStatus controlEventHandler(EventHandlerCallRef call, EventRef event);
    virtual OSStatus windowEventHandler(EventHandlerCallRef call, EventRef event);
    virtual OSStatus applicationEventHandler(EventHandlerCallRef call, EventRef event);
    virtual OSStatus drawEventHandler(CGContextRef context);

    // One control handler whatever the number of calls: later calls add their event types.
    OSStatus installControlEventHandler(UInt32 count, const EventTypeSpec* specs);
    OSStatus installWindowEventHandler(UInt32 count, const EventTypeSpec* specs);
    OSStatus installApplicationEventHandler(UInt32 count, const EventTypeSpec* specs);
    // A view of its own on the window's root at the frame, drawn through drawEventHandler; the
    // first failing step's status.
    OSStatus installCompositedDrawHandler(WindowRef window, const Rect& frame);
    // Takes the handler away before its control or window is disposed of (which takes its
    // handlers with it).
    void removeControlEventHandler();
    // Takes those event types out of the control handler; nothing without one.
    OSStatus removeControlEventTypes(UInt32 count, const EventTypeSpec* specs);
    void removeWindowEventHandler();
    // The view's handler, before the window that holds the view is disposed of.
    void removeDrawEventHandler();

    // The object's parent as that platform interface, or null.
    template <typename T>
    T* getParent() const {
        const auto* self = dynamic_cast<const IFrameworkObject*>(this);
        return self ? dynamic_cast<T*>(self->getParentPtr()) : nullptr;
    }
    // A mouse event's window location (the structure's) in the window's content.
    static bool contentMouseLocation(WindowRef window, EventRef event, HIPoint* at);
    static CGRect toCGRect(const Rect& r) {
        return CGRectMake(CGFloat(r.x), CGFloat(r.y), CGFloat(r.width), CGFloat(r.height));
    }

    bool hasControlHandler() const { return mControlHandler != nullptr; }
    bool hasWindowHandler() const { return mWindowHandler != nullptr; }
    bool hasApplicationHandler() const { return mApplicationHandler != nullptr; }
    bool hasDrawHandler() const { return mDrawHandler != nullptr; }

private:
    OSStatus install(EventTargetRef target, EventHandlerProcPtr trampoline, UInt32 count,
                     const EventTypeSpec* specs, EventHandlerUPP& procedure,
                     EventHandlerRef& handler);

    EventHandlerUPP mControlProcedure = nullptr;
    EventHandlerRef mControlHandler = nullptr;
    EventHandlerUPP mWindowProcedure = nullptr;
    EventHandlerRef mWindowHandler = nullptr;
    EventHandlerUPP mApplicationProcedure = nullptr;
    EventHandlerRef mApplicationHandler = nullptr;
    EventHandlerUPP mDrawProcedure = nullptr;
    EventHandlerRef mDrawHandler = nullptr;
    HIViewRef mContentView = nullptr;
};

}  // namespace Vexlo::Lumivar::Framework::Mac
