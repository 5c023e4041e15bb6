// Raw events with typed parameters, event targets with their handler chains, and event-loop
// timers. Handlers of a target are called newest first; one that answers eventNotHandledErr
// passes the event on to the next, and after the last to the target's parent (a window's is the
// application). Timers fire only inside the Event Manager's waits and tracking loops.
#pragma once

#include "platform/ae/AEDataModel.h"  // the data types parameters share with descriptors
#include "platform/core/MacTypes.h"
#include "platform/events/Events.h"
#include "platform/tablet/TabletEvents.h"  // event classes, EventTypeSpec, the handler errors

typedef struct OpaqueEventRef* EventRef;
typedef struct OpaqueEventTargetRef* EventTargetRef;
typedef struct OpaqueEventHandlerRef* EventHandlerRef;
typedef struct OpaqueEventHandlerCallRef* EventHandlerCallRef;
typedef struct OpaqueEventLoopRef* EventLoopRef;
typedef struct OpaqueEventLoopTimerRef* EventLoopTimerRef;

typedef double EventTime;  // seconds on the tick clock
typedef double EventTimeout;
typedef double EventTimerInterval;
typedef UInt32 EventParamName;
typedef UInt32 EventParamType;
typedef UInt32 EventAttributes;

typedef OSStatus (*EventHandlerProcPtr)(EventHandlerCallRef call, EventRef event, void* userData);
typedef EventHandlerProcPtr EventHandlerUPP;
inline EventHandlerUPP NewEventHandlerUPP(EventHandlerProcPtr p) { return p; }
inline void DisposeEventHandlerUPP(EventHandlerUPP) {}
typedef void (*EventLoopTimerProcPtr)(EventLoopTimerRef timer, void* userData);
typedef EventLoopTimerProcPtr EventLoopTimerUPP;
inline EventLoopTimerUPP NewEventLoopTimerUPP(EventLoopTimerProcPtr p) { return p; }
inline void DisposeEventLoopTimerUPP(EventLoopTimerUPP) {}

constexpr UInt32 kEventClassKeyboard = FOUR_CHAR_CODE("keyb");
constexpr UInt32 kEventClassWindow = FOUR_CHAR_CODE("wind");
constexpr UInt32 kEventClassControl = FOUR_CHAR_CODE("cntl");
constexpr UInt32 kEventClassMenu = FOUR_CHAR_CODE("menu");
constexpr UInt32 kEventClassCommand = FOUR_CHAR_CODE("cmds");
constexpr UInt32 kEventClassAppleEvent = FOUR_CHAR_CODE("eppc");

enum : UInt32 {
    kEventMouseEntered = 8,
    kEventMouseExited = 9,
    kEventMouseWheelMoved = 10,
};
enum : UInt32 {
    kEventRawKeyDown = 1,
    kEventRawKeyRepeat = 2,
    kEventRawKeyUp = 3,
    kEventRawKeyModifiersChanged = 4,
};
enum : UInt32 {
    kEventWindowUpdate = 1,
    kEventWindowDrawContent = 2,
    kEventWindowActivated = 5,
    kEventWindowDeactivated = 6,
    kEventWindowGetClickActivation = 7,
    kEventWindowShown = 24,
    kEventWindowHidden = 25,
    kEventWindowBoundsChanging = 26,
    kEventWindowBoundsChanged = 27,
    kEventWindowDragStarted = 30,
    kEventWindowDragCompleted = 31,
    kEventWindowClosed = 73,
    kEventWindowClickContentRgn = 37,
    kEventWindowCursorChange = 40,
    kEventWindowCollapse = 66,
    kEventWindowClose = 72,
    kEventWindowContextualMenuSelect = 78,
    kEventWindowGetIdealSize = 80,
    kEventWindowGetMinimumSize = 81,
    kEventWindowGetMaximumSize = 82,
    // Paint the whole invalid part of the window: sent before its update, with the port's
    // drawing limited to what is invalid.
    kEventWindowPaint = 1013,
};
constexpr UInt32 kEventClassHIObject = FOUR_CHAR_CODE("hiob");
enum : UInt32 {
    kEventHIObjectConstruct = 1,
    kEventHIObjectInitialize = 2,
    kEventHIObjectDestruct = 3,
};
enum : UInt32 {
    kEventControlHitTest = 3,
    kEventControlDraw = 4,
    kEventControlSetCursor = 11,
    kEventControlClick = 13,
    // An automatic check box asks before it toggles itself (a handler that answers noErr has
    // dealt with the value); an automatic radio button tells of its pick the same way.
    kEventControlGetAutoToggleValue = 15,
    // The keyboard focus comes or goes: kEventParamControlPart is the part focused, or
    // kControlFocusNoPart (gone), kControlFocusNextPart (Tab), kControlFocusPrevPart (Shift-Tab).
    kEventControlSetFocusPart = 7,
    // A drag over a control whose drag tracking is on: entering (answer with
    // kEventParamControlWouldAcceptDrop), moving within, leaving, and the drop on it.
    kEventControlDragEnter = 38,
    kEventControlDragWithin = 39,
    kEventControlDragLeave = 40,
    kEventControlDragReceive = 41,
};
// Commands: a menu item's or a control's command, as an HICommand in kEventParamDirectObject.
enum : UInt32 { kEventCommandProcess = 1 };
constexpr UInt32 kHICommandOK = FOUR_CHAR_CODE("ok  ");
constexpr UInt32 kHICommandCancel = FOUR_CHAR_CODE("not!");
enum : UInt32 { kHICommandFromMenu = 1 << 0, kHICommandFromControl = 1 << 1,
                kHICommandFromWindow = 1 << 2 };
struct HICommand {
    UInt32 attributes = 0;
    UInt32 commandID = 0;
    struct {
        struct OpaqueMenuRef* menuRef = nullptr;
        UInt16 menuItemIndex = 0;
    } menu;
    struct OpaqueControlRef* control = nullptr;  // the control, for a command from one
};
constexpr EventParamType typeHICommand = FOUR_CHAR_CODE("hcmd");
enum : UInt32 {
    kEventAppDeactivated = 2,
    kEventAppActiveWindowChanged = 5,
    kEventAppAvailableWindowBoundsChanged = 110,
};
enum : UInt32 { kEventAppleEvent = 1 };

// Parameter names and types.
constexpr EventParamName kEventParamDirectObject = FOUR_CHAR_CODE("----");
constexpr EventParamName kEventParamWindowRef = FOUR_CHAR_CODE("wind");
constexpr EventParamName kEventParamControlRef = FOUR_CHAR_CODE("ctrl");
constexpr EventParamName kEventParamMouseLocation = FOUR_CHAR_CODE("mloc");
constexpr EventParamName kEventParamWindowMouseLocation = FOUR_CHAR_CODE("wmou");
constexpr EventParamName kEventParamMouseButton = FOUR_CHAR_CODE("mbtn");
constexpr EventParamName kEventParamClickCount = FOUR_CHAR_CODE("ccnt");
constexpr EventParamName kEventParamMouseWheelAxis = FOUR_CHAR_CODE("mwax");
constexpr EventParamName kEventParamMouseWheelDelta = FOUR_CHAR_CODE("mwdl");
constexpr EventParamName kEventParamMouseChord = FOUR_CHAR_CODE("chor");
constexpr EventParamName kEventParamKeyModifiers = FOUR_CHAR_CODE("kmod");
constexpr EventParamName kEventParamKeyCode = FOUR_CHAR_CODE("kcod");
constexpr EventParamName kEventParamKeyMacCharCodes = FOUR_CHAR_CODE("kchr");
constexpr EventParamName kEventParamKeyUnicodes = FOUR_CHAR_CODE("kuni");
constexpr EventParamName kEventParamTabletEventType = FOUR_CHAR_CODE("tblt");
constexpr EventParamName kEventParamTabletPointRec = FOUR_CHAR_CODE("tbrc");
constexpr EventParamName kEventParamTabletProximityRec = FOUR_CHAR_CODE("tbpx");
constexpr EventParamName kEventParamAttributes = FOUR_CHAR_CODE("attr");
constexpr EventParamName kEventParamOriginalBounds = FOUR_CHAR_CODE("obnd");
constexpr EventParamName kEventParamPreviousBounds = FOUR_CHAR_CODE("pbnd");
constexpr EventParamName kEventParamCurrentBounds = FOUR_CHAR_CODE("crct");
constexpr EventParamName kEventParamDimensions = FOUR_CHAR_CODE("dims");
constexpr EventParamName kEventParamClickActivation = FOUR_CHAR_CODE("clac");
constexpr EventParamName kEventParamReason = FOUR_CHAR_CODE("why?");
constexpr EventParamName kEventParamAEEventClass = FOUR_CHAR_CODE("evcl");
constexpr EventParamName kEventParamAEEventID = FOUR_CHAR_CODE("evti");
constexpr EventParamName kEventParamCGContextRef = FOUR_CHAR_CODE("cntx");
constexpr EventParamName kEventParamMouseTrackingRef = FOUR_CHAR_CODE("mtrf");
constexpr EventParamName kEventParamControlPart = FOUR_CHAR_CODE("cprt");
constexpr EventParamName kEventParamDragRef = FOUR_CHAR_CODE("drag");
constexpr EventParamName kEventParamControlWouldAcceptDrop = FOUR_CHAR_CODE("cldg");

constexpr EventParamType typeHIPoint = FOUR_CHAR_CODE("hipt");
constexpr EventParamType typeWindowRef = FOUR_CHAR_CODE("wind");
constexpr EventParamType typeControlRef = FOUR_CHAR_CODE("ctrl");
constexpr EventParamType typeMenuRef = FOUR_CHAR_CODE("menu");
constexpr EventParamType typeMouseButton = FOUR_CHAR_CODE("mbtn");
constexpr EventParamType typeMouseWheelAxis = FOUR_CHAR_CODE("mwax");
constexpr EventParamType typeTabletPointRec = FOUR_CHAR_CODE("tbnt");
constexpr EventParamType typeTabletProximityRec = FOUR_CHAR_CODE("tbpx");
constexpr EventParamType typeClickActivationResult = FOUR_CHAR_CODE("clac");
constexpr EventParamType typeCGContextRef = FOUR_CHAR_CODE("cntx");
constexpr EventParamType typeMouseTrackingRef = FOUR_CHAR_CODE("mtrf");
constexpr EventParamType typeControlPartCode = FOUR_CHAR_CODE("cprt");
constexpr EventParamType typeDragRef = FOUR_CHAR_CODE("drag");

// A point in floating-point pixels (typeHIPoint); typeQDPoint parameters also read as one.
struct HIPoint {
    double x;
    double y;
};

enum : UInt16 { kEventMouseButtonPrimary = 1, kEventMouseButtonSecondary = 2 };
enum : UInt16 { kEventMouseWheelAxisX = 0, kEventMouseWheelAxisY = 1 };
// Bits of a bounds change's attributes.
enum : UInt32 {
    kWindowBoundsChangeUserDrag = 1 << 0,
    kWindowBoundsChangeUserResize = 1 << 1,
    kWindowBoundsChangeSizeChanged = 1 << 2,
    kWindowBoundsChangeOriginChanged = 1 << 3,
};
typedef UInt32 ClickActivationResult;
enum : ClickActivationResult {
    kDoNotActivateAndIgnoreClick = 0,
    kDoNotActivateAndHandleClick = 1,
    kActivateAndIgnoreClick = 2,
    kActivateAndHandleClick = 3,
};

constexpr OSStatus eventInternalErr = -9868;
constexpr OSStatus eventKindIncorrectErr = -9869;
constexpr OSStatus eventLoopTimedOutErr = -9875;
constexpr OSStatus eventNotInQueueErr = -9877;
// A parameter asked for as a type it cannot be read as (the Apple Event Manager's coercion error).
constexpr OSStatus kEventParameterCoercionErr = -1700;

// Events.
OSStatus CreateEvent(void* allocator, UInt32 eventClass, UInt32 kind, EventTime when,
                     EventAttributes flags, EventRef* outEvent);
EventRef RetainEvent(EventRef event);
void ReleaseEvent(EventRef event);
EventRef CopyEvent(EventRef event);
UInt32 GetEventClass(EventRef event);
UInt32 GetEventKind(EventRef event);
EventTime GetEventTime(EventRef event);
OSStatus SetEventParameter(EventRef event, EventParamName name, EventParamType type, UInt32 size,
                           const void* data);
// eventParameterNotFoundErr when absent; a type other than the stored one is converted where a
// conversion exists (QD and HI points, 16- and 32-bit integers), else a type error.
OSStatus GetEventParameter(EventRef event, EventParamName name, EventParamType desiredType,
                           EventParamType* actualType, UInt32 bufferSize, UInt32* actualSize,
                           void* data);
EventTime GetCurrentEventTime();
EventTime TicksToEventTime(UInt32 ticks);
UInt32 EventTimeToTicksUnsigned(EventTime t);
// The raw event being handled (null outside a handler).
EventRef GetCurrentEvent();
// The time for an event made while another is handled: that one's, so that a click made of a
// press has the press's time; now outside a handler.
EventTime GetCauseEventTime();

// Targets and handlers.
EventTargetRef GetApplicationEventTarget();
EventTargetRef GetEventDispatcherTarget();
// A target for an object of the layer (a window, a control); its events go on to parent.
EventTargetRef NewEventTarget(EventTargetRef parent, void* owner);
void DisposeEventTarget(EventTargetRef target);  // removes its handlers; accepts null
void SetEventTargetParent(EventTargetRef target, EventTargetRef parent);
void* GetEventTargetOwner(EventTargetRef target);
OSStatus InstallEventHandler(EventTargetRef target, EventHandlerUPP handler, UInt32 numTypes,
                             const EventTypeSpec* list, void* userData,
                             EventHandlerRef* outRef);
inline OSStatus InstallApplicationEventHandler(EventHandlerUPP handler, UInt32 numTypes,
                                               const EventTypeSpec* list, void* userData,
                                               EventHandlerRef* outRef) {
    return InstallEventHandler(GetApplicationEventTarget(), handler, numTypes, list, userData,
                               outRef);
}
OSStatus RemoveEventHandler(EventHandlerRef ref);
OSStatus AddEventTypesToHandler(EventHandlerRef ref, UInt32 numTypes, const EventTypeSpec* list);
OSStatus RemoveEventTypesFromHandler(EventHandlerRef ref, UInt32 numTypes,
                                     const EventTypeSpec* list);
// Passes the event to the handlers after the calling one (and on to the parents).
OSStatus CallNextEventHandler(EventHandlerCallRef call, EventRef event);
OSStatus SendEventToEventTarget(EventRef event, EventTargetRef target);
// Queues a raw event for the next wait, which sends it to its target (the window or application
// named by SetEventTarget, else the application).
OSStatus PostEventToQueue(EventRef event, EventTargetRef target);

// A class of objects whose instances share one handler (registered once per process); an
// instance's target gets the handler when made with NewObjectOfClass.
typedef struct OpaqueHIObjectClassRef* HIObjectClassRef;
OSStatus HIObjectRegisterSubclass(const char* classID, const char* baseClassID, OptionBits options,
                                  EventHandlerUPP handler, UInt32 numTypes,
                                  const EventTypeSpec* list, void* classData,
                                  HIObjectClassRef* outClass);
HIObjectClassRef HIObjectFindClass(const char* classID);
// Installs the class's handler on target, with userData as the handler's data.
OSStatus HIObjectInstallClassHandler(HIObjectClassRef cls, EventTargetRef target, void* userData,
                                     EventHandlerRef* outRef);

// Event-loop timers: a delay before the first firing and an interval (0 for one firing).
EventLoopRef GetMainEventLoop();
EventLoopRef GetCurrentEventLoop();
OSStatus InstallEventLoopTimer(EventLoopRef loop, EventTimerInterval fireDelay,
                               EventTimerInterval interval, EventLoopTimerUPP proc, void* userData,
                               EventLoopTimerRef* outTimer);
OSStatus RemoveEventLoopTimer(EventLoopTimerRef timer);
OSStatus SetEventLoopTimerNextFireTime(EventLoopTimerRef timer, EventTimerInterval nextFire);

// Mouse tracking regions of a window: the window's target gets kEventMouseEntered and
// kEventMouseExited as the mouse crosses a region's edge (region local to the window).
typedef struct OpaqueMouseTrackingRef* MouseTrackingRef;
struct MouseTrackingRegionID {
    OSType signature;
    SInt32 id;
};
OSStatus CreateMouseTrackingRegion(struct OpaqueWindowPtr* window, RgnHandle region,
                                   RgnHandle clip, UInt32 options, MouseTrackingRegionID id,
                                   void* refCon, EventTargetRef target, MouseTrackingRef* outRef);
OSStatus ReleaseMouseTrackingRegion(MouseTrackingRef ref);
OSStatus ChangeMouseTrackingRegion(MouseTrackingRef ref, RgnHandle region, RgnHandle clip);
OSStatus GetMouseTrackingRegionID(MouseTrackingRef ref, MouseTrackingRegionID* id);

// The classic record of a mouse, key or activation event (the record the queue would get);
// false for other events.
struct EventRecord;
Boolean ConvertEventRefToEventRecord(EventRef event, EventRecord* record);
