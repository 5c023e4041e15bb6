/*
 * Connects Carbon events to virtual methods of framework objects. Each install method hands the
 * toolbox a static function with the object as user data; when an event arrives, that function
 * finds the object's EventHandler half and calls the matching virtual. Procedure and handler
 * references are kept in pairs, one pair each for control, window, application and draw events,
 * and take_away clears a pair. Installing control, window or application events again extends the
 * existing handler, while the draw handler is replaced along with its view.
 */
#include "framework/mac/EventHandler.h"

#include "platform/ui/MacWindows.h"

namespace Vexlo::Lumivar::Framework::Mac {

namespace {

// The user data is the framework object; its platform half takes the event.
EventHandler* handler_of(void* data) {
    // The pointer must come out of void* as the type install put in, IFrameworkObject*; the
    // dynamic_cast then crosses to the EventHandler half and gives null for an object without one.
    return dynamic_cast<EventHandler*>(static_cast<IFrameworkObject*>(data));
}

OSStatus baseControlEventHandler(EventHandlerCallRef call, EventRef event, void* data) {
    EventHandler* h = handler_of(data);
    // eventNotHandledErr lets the event go on to the next handler or the toolbox's default.
    return h ? h->controlEventHandler(call, event) : eventNotHandledErr;
}

OSStatus baseWindowEventHandler(EventHandlerCallRef call, EventRef event, void* data) {
    EventHandler* h = handler_of(data);
    return h ? h->windowEventHandler(call, event) : eventNotHandledErr;
}

OSStatus baseAppEventHandler(EventHandlerCallRef call, EventRef event, void* data) {
    EventHandler* h = handler_of(data);
    return h ? h->applicationEventHandler(call, event) : eventNotHandledErr;
}

OSStatus baseDrawEventHandler(EventHandlerCallRef, EventRef event, void* data) {
    EventHandler* h = handler_of(data);
    CGContextRef context = nullptr;
    if (!h || GetEventParameter(event, kEventParamCGContextRef, typeCGContextRef, nullptr,
                                sizeof context, nullptr, &context) != noErr ||
        !context)
        return eventNotHandledErr;
    return h->drawEventHandler(context);
}

// The handler goes first because it still refers to the procedure. Both references end up null, so
// a second call does nothing.
void take_away(EventHandlerUPP& procedure, EventHandlerRef& handler) {
    if (handler) RemoveEventHandler(handler);
    if (procedure) DisposeEventHandlerUPP(procedure);
    handler = nullptr;
    procedure = nullptr;
}

}  // namespace

// Events must stop before the object is gone, since the toolbox holds its bare pointer as user
// data.
EventHandler::~EventHandler() {
    take_away(mControlProcedure, mControlHandler);
    take_away(mWindowProcedure, mWindowHandler);
    take_away(mApplicationProcedure, mApplicationHandler);
    take_away(mDrawProcedure, mDrawHandler);
}

void EventHandler::removeControlEventHandler() { take_away(mControlProcedure, mControlHandler); }
OSStatus EventHandler::removeControlEventTypes(UInt32 count, const EventTypeSpec* specs) {
    // The handler stays installed even with no types left, so a later install adds types to it
    // again.
    return mControlHandler ? RemoveEventTypesFromHandler(mControlHandler, count, specs) : noErr;
}
void EventHandler::removeWindowEventHandler() { take_away(mWindowProcedure, mWindowHandler); }
void EventHandler::removeDrawEventHandler() {
    take_away(mDrawProcedure, mDrawHandler);
    mContentView = nullptr;
}

OSStatus EventHandler::controlEventHandler(EventHandlerCallRef, EventRef) { return eventNotHandledErr; }
OSStatus EventHandler::windowEventHandler(EventHandlerCallRef, EventRef) { return eventNotHandledErr; }
OSStatus EventHandler::applicationEventHandler(EventHandlerCallRef, EventRef) {
    return eventNotHandledErr;
}
OSStatus EventHandler::drawEventHandler(CGContextRef) { return eventNotHandledErr; }

OSStatus EventHandler::install(EventTargetRef target, EventHandlerProcPtr trampoline, UInt32 count,
                               const EventTypeSpec* specs, EventHandlerUPP& procedure,
                               EventHandlerRef& handler) {
    // Fails with paramErr if the derived class is not also an IFrameworkObject, or if the target
    // is null, as it is for a control or window that does not exist yet.
    auto* object = dynamic_cast<IFrameworkObject*>(this);
    if (!target || !object) return paramErr;
    procedure = NewEventHandlerUPP(trampoline);
    const OSStatus status = InstallEventHandler(target, procedure, count, specs, object, &handler);
    if (status != noErr) {
        // A failed install leaves nothing to be delivered.
        DisposeEventHandlerUPP(procedure);
        procedure = nullptr;
        handler = nullptr;
    }
    return status;
}

OSStatus EventHandler::installControlEventHandler(UInt32 count, const EventTypeSpec* specs) {
    if (mControlHandler) return AddEventTypesToHandler(mControlHandler, count, specs);
    ControlRef control = getControlRef();
    return install(control ? GetControlEventTarget(control) : nullptr, baseControlEventHandler,
                   count, specs, mControlProcedure, mControlHandler);
}

bool EventHandler::contentMouseLocation(WindowRef window, EventRef event, HIPoint* at) {
    if (GetEventParameter(event, kEventParamWindowMouseLocation, typeHIPoint, nullptr,
                          sizeof *at, nullptr, at) != noErr)
        return false;
    ::Rect structure, content;
    if (window && GetWindowBounds(window, kWindowStructureRgn, &structure) == noErr &&
        GetWindowBounds(window, kWindowContentRgn, &content) == noErr) {
        // The event's location counts from the structure's corner, title bar included. With the
        // structure's top at 100 and the content's at 122, a y of 40 becomes 18. If the bounds
        // cannot be read, the location stays as delivered and the result is still true.
        at->x -= content.left - structure.left;
        at->y -= content.top - structure.top;
    }
    return true;
}

OSStatus EventHandler::installWindowEventHandler(UInt32 count, const EventTypeSpec* specs) {
    if (mWindowHandler) return AddEventTypesToHandler(mWindowHandler, count, specs);
    WindowRef window = getWindowRef();
    return install(window ? GetWindowEventTarget(window) : nullptr, baseWindowEventHandler, count,
                   specs, mWindowProcedure, mWindowHandler);
}

OSStatus EventHandler::installApplicationEventHandler(UInt32 count, const EventTypeSpec* specs) {
    if (mApplicationHandler) return AddEventTypesToHandler(mApplicationHandler, count, specs);
    return install(GetApplicationEventTarget(), baseAppEventHandler, count, specs,
                   mApplicationProcedure, mApplicationHandler);
}

OSStatus EventHandler::installCompositedDrawHandler(WindowRef window, const Rect& frame) {
    EventRef init = nullptr;
    OSStatus status = CreateEvent(nullptr, kEventClassHIObject, kEventHIObjectInitialize,
                                  GetCurrentEventTime(), 0, &init);
    if (status != noErr) return status;
    HIObjectRef view = nullptr;
    status = HIObjectCreate(kHIViewClassID, init, &view);
    ReleaseEvent(init);
    if (status != noErr) return status;
    HIViewRef root = window ? HIViewGetRoot(window) : nullptr;
    status = root ? HIViewAddSubview(root, view) : OSStatus(errInvalidWindowRef);
    if (status != noErr) {
        // A view that no window holds would be lost.
        DisposeControl(view);
        return status;
    }
    // Stored before the remaining steps, so after a failure in one of them mContentView still
    // names the view now in the window.
    mContentView = view;
    const HIRect bounds = toCGRect(frame);
    if ((status = HIViewSetFrame(mContentView, &bounds)) != noErr) return status;
    const EventTypeSpec draw{kEventClassControl, kEventControlDraw};
    // install overwrites both references, so the handler on the former view has to be removed
    // first.
    if (mDrawHandler) take_away(mDrawProcedure, mDrawHandler);
    if ((status = install(GetControlEventTarget(mContentView), baseDrawEventHandler, 1, &draw,
                          mDrawProcedure, mDrawHandler)) != noErr)
        return status;
    // A new view starts hidden; it is shown once its frame and handler are set.
    return HIViewSetVisible(mContentView, true);
}

}  // namespace Vexlo::Lumivar::Framework::Mac
