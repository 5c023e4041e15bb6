/*
 * Carries events from their senders to handlers, and keeps the timers and object classes, with the
 * shared lists in S(). SendEventToEventTarget asks a target's handlers, newest first, then those
 * of its parents, until one returns something other than eventNotHandledErr; a handler can run the
 * rest of that walk itself through CallNextEventHandler. Event parameters are stored as typed
 * bytes and converted when read. Timers fire inside EventsFireTimers, and EventsNextTimerDue gives
 * the earliest time one is due. Nothing here takes a lock, so calls from several threads must not
 * overlap.
 */
#include "platform/events/CarbonEvents.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/core/MacErrors.h"
#include "platform/core/Ticks.h"
#include "platform/events/EventsInternal.h"

struct OpaqueEventRef {
    // The creator holds this first reference; ReleaseEvent deletes the event when the count
    // reaches zero.
    int refs = 1;
    UInt32 eventClass = 0;
    UInt32 kind = 0;
    EventTime when = 0;
    struct Param {
        EventParamType type;
        std::vector<UInt8> bytes;
    };
    std::map<EventParamName, Param> params;
};

struct OpaqueEventHandlerRef {
    EventTargetRef target;
    EventHandlerUPP proc;
    std::vector<EventTypeSpec> types;
    void* userData;
};

struct OpaqueEventTargetRef {
    // Not owned. A chain of parents has to end in null, since a declined event walks it to the
    // end.
    EventTargetRef parent = nullptr;
    void* owner = nullptr;
    std::vector<std::unique_ptr<OpaqueEventHandlerRef>> handlers;  // oldest first
};

// Where CallNextEventHandler goes on from.
struct OpaqueEventHandlerCallRef {
    // CallNextEventHandler points this at the application target to tell the outer send that the
    // parents have already run.
    EventTargetRef target;
    std::vector<OpaqueEventHandlerRef*> rest;  // the handlers still to be asked, in order
    size_t next;
};

struct OpaqueEventLoopRef {};

struct OpaqueEventLoopTimerRef {
    EventLoopTimerUPP proc;
    void* userData;
    // 0 for a timer that fires once.
    EventTimerInterval interval;
    EventTime due;  // negative: not armed
};

struct OpaqueHIObjectClassRef {
    std::string id;
    EventHandlerUPP handler;
    std::vector<EventTypeSpec> types;
    void* classData;
};

namespace {

struct State {
    OpaqueEventTargetRef application;
    OpaqueEventLoopRef mainLoop;
    std::vector<std::unique_ptr<OpaqueEventLoopTimerRef>> timers;
    std::vector<std::unique_ptr<OpaqueHIObjectClassRef>> classes;
    std::set<EventTargetRef> targets;  // made by NewEventTarget and not yet disposed of
    // Bare pointers: SendEventToEventTarget pushes and pops them without retaining, so the
    // sender's reference must last through the send.
    std::vector<EventRef> current;  // the events being handled, innermost last
    int firingTimers = 0;
};

State& S() {
    static State s;
    return s;
}

bool Wants(const OpaqueEventHandlerRef& h, UInt32 cls, UInt32 kind) {
    // Class and kind must both match exactly; a handler with an empty type list is never called.
    return std::any_of(h.types.begin(), h.types.end(), [&](const EventTypeSpec& t) {
        return t.eventClass == cls && t.eventKind == kind;
    });
}

bool Present(EventTargetRef target, OpaqueEventHandlerRef* h) {
    // Compares addresses and does not read through h, which may have been freed by then.
    return std::any_of(target->handlers.begin(), target->handlers.end(),
                       [&](const auto& p) { return p.get() == h; });
}

OSStatus RunChain(OpaqueEventHandlerCallRef& call, EventRef event) {
    while (call.next < call.rest.size()) {
        // next moves on before the call, so a CallNextEventHandler from inside this handler starts
        // with the one after it.
        OpaqueEventHandlerRef* h = call.rest[call.next++];
        // A handler may remove others while the event runs; those are skipped.
        if (!Present(call.target, h) || !Wants(*h, event->eventClass, event->kind)) continue;
        OSStatus r = h->proc(&call, event, h->userData);
        // An error code ends the chain just as noErr does; eventNotHandledErr alone passes the
        // event on.
        if (r != eventNotHandledErr) return r;
    }
    return eventNotHandledErr;
}

OSStatus SendToOne(EventRef event, EventTargetRef target) {
    OpaqueEventHandlerCallRef call{target, {}, 0};
    // Copied to a list of its own, newest first: a handler installed while the event runs is not
    // asked, and a removal does not upset the walk.
    for (auto it = target->handlers.rbegin(); it != target->handlers.rend(); ++it)
        call.rest.push_back(it->get());
    return RunChain(call, event);
}

bool ReadPoint(const OpaqueEventRef::Param& p, double* x, double* y) {
    // The type is just the setter's label, so the byte count is checked as well before the copy
    // into a Point.
    if (p.type == typeQDPoint && p.bytes.size() == sizeof(Point)) {
        Point q;
        std::memcpy(&q, p.bytes.data(), sizeof q);
        *x = q.h;
        *y = q.v;
        return true;
    }
    if (p.type == typeHIPoint && p.bytes.size() == sizeof(HIPoint)) {
        HIPoint q;
        std::memcpy(&q, p.bytes.data(), sizeof q);
        *x = q.x;
        *y = q.y;
        return true;
    }
    return false;
}

bool ReadInteger(const OpaqueEventRef::Param& p, SInt64* v) {
    switch (p.bytes.size()) {
        case 1:
            *v = p.bytes[0];
            return true;
        case 2: {
            // The type decides the sign: bytes 0xFFFF read as 65535 under typeUInt16, but as -1
            // under typeSInt32.
            UInt16 u;
            std::memcpy(&u, p.bytes.data(), 2);
            *v = p.type == typeUInt16 || p.type == typeMouseButton || p.type == typeMouseWheelAxis
                     ? SInt64(u)
                     : SInt64(SInt16(u));
            return true;
        }
        case 4: {
            // 0xFFFFFFFF is -1 as typeSInt32 and 4294967295 under the other types.
            UInt32 u;
            std::memcpy(&u, p.bytes.data(), 4);
            *v = p.type == typeSInt32 ? SInt64(SInt32(u)) : SInt64(u);
            return true;
        }
        default:
            return false;
    }
}

bool IsIntegerType(EventParamType t) {
    return t == typeUInt16 || t == typeUInt32 || t == typeSInt32 || t == typeMouseButton ||
           t == typeMouseWheelAxis || t == typeClickActivationResult;
}

UInt32 IntegerSize(EventParamType t) {
    // Width in bytes of what GetEventParameter hands out. A new 2-byte type has to be added here,
    // in IsIntegerType and, when unsigned, in ReadInteger.
    return t == typeUInt16 || t == typeMouseButton || t == typeMouseWheelAxis ? 2 : 4;
}

}  // namespace

// ---- events

OSStatus CreateEvent(void*, UInt32 eventClass, UInt32 kind, EventTime when, EventAttributes,
                     EventRef* outEvent) {
    if (!outEvent) return paramErr;
    auto* e = new OpaqueEventRef;
    e->eventClass = eventClass;
    e->kind = kind;
    // A time of zero or less stands for now.
    e->when = when > 0 ? when : GetCurrentEventTime();
    *outEvent = e;
    return noErr;
}

EventRef RetainEvent(EventRef event) {
    if (event) ++event->refs;
    return event;
}

void ReleaseEvent(EventRef event) {
    if (event && --event->refs == 0) delete event;
}

EventRef CopyEvent(EventRef event) {
    if (!event) return nullptr;
    auto* e = new OpaqueEventRef(*event);
    // The copy constructor takes over the count too; the copy has one holder, whatever the
    // original had. Its parameters are its own.
    e->refs = 1;
    return e;
}

UInt32 GetEventClass(EventRef event) { return event ? event->eventClass : 0; }
UInt32 GetEventKind(EventRef event) { return event ? event->kind : 0; }
EventTime GetEventTime(EventRef event) { return event ? event->when : 0; }

OSStatus SetEventParameter(EventRef event, EventParamName name, EventParamType type, UInt32 size,
                           const void* data) {
    if (!event || (size && !data)) return paramErr;
    // Setting a name again replaces both its type and its bytes; an event holds one value per
    // name.
    auto& p = event->params[name];
    p.type = type;
    p.bytes.assign(static_cast<const UInt8*>(data), static_cast<const UInt8*>(data) + size);
    return noErr;
}

OSStatus GetEventParameter(EventRef event, EventParamName name, EventParamType desiredType,
                           EventParamType* actualType, UInt32 bufferSize, UInt32* actualSize,
                           void* data) {
    if (!event) return paramErr;
    auto it = event->params.find(name);
    if (it == event->params.end()) return eventParameterNotFoundErr;
    const auto& p = it->second;
    auto give = [&](EventParamType type, const void* bytes, UInt32 size) -> OSStatus {
        if (actualType) *actualType = type;
        // The full size is reported even when the copy is cut: a 10-byte value with a 4-byte
        // buffer copies 4 and reports 10. With null data a caller can thus ask for the size first.
        if (actualSize) *actualSize = size;
        if (data) std::memcpy(data, bytes, std::min(size, bufferSize));
        return noErr;
    };
    // The stored bytes go out unconverted here; the conversions below are reached when the types
    // differ.
    if (desiredType == typeWildCard || desiredType == p.type)
        return give(p.type, p.bytes.data(), UInt32(p.bytes.size()));
    double x, y;
    if (desiredType == typeQDPoint && ReadPoint(p, &x, &y)) {
        // floor, not a cast, so that -0.5 becomes -1 and points left of or above zero do not fall
        // together with those at 0. The clamp keeps the SInt16 conversion in range: 40000 becomes
        // 32767.
        Point q{SInt16(std::clamp(std::floor(y), -32768.0, 32767.0)),
                SInt16(std::clamp(std::floor(x), -32768.0, 32767.0))};
        return give(typeQDPoint, &q, sizeof q);
    }
    if (desiredType == typeHIPoint && ReadPoint(p, &x, &y)) {
        HIPoint q{x, y};
        return give(typeHIPoint, &q, sizeof q);
    }
    SInt64 v;
    if (IsIntegerType(desiredType) && IsIntegerType(p.type) && ReadInteger(p, &v)) {
        if (IntegerSize(desiredType) == 2) {
            // Keeps the low 16 bits: 65537 comes out as 1, with no error.
            UInt16 u = UInt16(v);
            return give(desiredType, &u, 2);
        }
        UInt32 u = UInt32(v);
        return give(desiredType, &u, 4);
    }
    // The parameter is there but cannot become the wanted type, unlike eventParameterNotFoundErr
    // for a missing name.
    return kEventParameterCoercionErr;
}

EventTime GetCurrentEventTime() { return ClockSeconds(); }
EventTime TicksToEventTime(UInt32 ticks) { return double(ticks) / 60.0; }
// Adding 0.5 rounds to the nearest tick, so the way back from TicksToEventTime loses none to
// fractions: 90 ticks are 1.5 seconds, and 90.5 is cut to 90.
UInt32 EventTimeToTicksUnsigned(EventTime t) { return UInt32(SInt64(t * 60.0 + 0.5)); }

EventRef GetCurrentEvent() { return S().current.empty() ? nullptr : S().current.back(); }

// Inside a handler this is the time of the event being handled, which may be earlier than the
// clock; outside any send it is the clock.
EventTime GetCauseEventTime() {
    EventRef cause = GetCurrentEvent();
    return cause ? GetEventTime(cause) : GetCurrentEventTime();
}

// ---- targets and handlers

EventTargetRef GetApplicationEventTarget() { return &S().application; }
// The same object as the application target, so an event sent here meets the application's
// handlers and no others, unless that target is given a parent.
EventTargetRef GetEventDispatcherTarget() { return &S().application; }

EventTargetRef NewEventTarget(EventTargetRef parent, void* owner) {
    auto* t = new OpaqueEventTargetRef;
    t->parent = parent;
    t->owner = owner;
    S().targets.insert(t);
    return t;
}

void DisposeEventTarget(EventTargetRef target) {
    // Leaving the set comes first and doubles as the check: a second disposal, or one of the
    // application target, finds nothing and returns. The handlers are freed with the target.
    if (!target || !S().targets.erase(target)) return;
    EventsForgetTarget(target);
    delete target;
}

// False for the application target, which NewEventTarget did not make; callers that accept it have
// to test for it separately.
bool EventsTargetAlive(EventTargetRef target) { return S().targets.count(target) != 0; }

void SetEventTargetParent(EventTargetRef target, EventTargetRef parent) {
    if (target) target->parent = parent;
}

void* GetEventTargetOwner(EventTargetRef target) { return target ? target->owner : nullptr; }

OSStatus InstallEventHandler(EventTargetRef target, EventHandlerUPP handler, UInt32 numTypes,
                             const EventTypeSpec* list, void* userData,
                             EventHandlerRef* outRef) {
    if (!target || !handler || (numTypes && !list)) return paramErr;
    auto h = std::make_unique<OpaqueEventHandlerRef>();
    h->target = target;
    h->proc = handler;
    h->types.assign(list, list + numTypes);
    h->userData = userData;
    if (outRef) *outRef = h.get();
    // Added at the back, which puts it first in line, as sends walk the list from the end. The
    // target owns the handler; outRef is a borrowed reference, good until the handler is removed
    // or its target goes.
    target->handlers.push_back(std::move(h));
    return noErr;
}

namespace {
// The handler's target, found by looking: a handler knows its target, but a stale reference
// must not be followed.
bool Locate(EventHandlerRef ref, EventTargetRef* target) {
    if (!ref) return false;
    EventTargetRef t = ref->target;
    // Only targets still alive can hold it; the application target always is.
    if (t == &S().application || EventsTargetAlive(t)) {
        if (Present(t, ref)) {
            *target = t;
            return true;
        }
    }
    return false;
}
}  // namespace

OSStatus RemoveEventHandler(EventHandlerRef ref) {
    EventTargetRef t;
    if (!Locate(ref, &t)) return paramErr;
    auto& hs = t->handlers;
    // Frees the handler. One may remove itself while it runs, because RunChain does not touch it
    // again after its call returns.
    hs.erase(std::find_if(hs.begin(), hs.end(), [&](const auto& h) { return h.get() == ref; }));
    return noErr;
}

OSStatus AddEventTypesToHandler(EventHandlerRef ref, UInt32 numTypes, const EventTypeSpec* list) {
    EventTargetRef t;
    if (!Locate(ref, &t) || (numTypes && !list)) return paramErr;
    // Works on a running event too, since RunChain looks at the types when the handler's turn
    // comes. A type listed twice does not call the handler twice.
    ref->types.insert(ref->types.end(), list, list + numTypes);
    return noErr;
}

OSStatus RemoveEventTypesFromHandler(EventHandlerRef ref, UInt32 numTypes,
                                     const EventTypeSpec* list) {
    EventTargetRef t;
    if (!Locate(ref, &t) || (numTypes && !list)) return paramErr;
    // Drops every entry equal to a listed pair, duplicates included; a pair the handler does not
    // have is passed over without error.
    for (UInt32 i = 0; i < numTypes; ++i)
        std::erase_if(ref->types, [&](const EventTypeSpec& s) {
            return s.eventClass == list[i].eventClass && s.eventKind == list[i].eventKind;
        });
    return noErr;
}

OSStatus CallNextEventHandler(EventHandlerCallRef call, EventRef event) {
    if (!call || !event) return paramErr;
    // Continues in the outer send's own call record, so handlers asked here are not asked again
    // when control returns there.
    OSStatus r = RunChain(*call, event);
    if (r != eventNotHandledErr) return r;
    // The rest of this target's chain declined: the parents come next. Nothing is left for the
    // outer send to do, so it is told by emptying its list.
    call->next = call->rest.size();
    for (EventTargetRef t = call->target->parent; t; t = t->parent) {
        r = SendToOne(event, t);
        if (r != eventNotHandledErr) break;
    }
    // Has to follow the loop above, which starts from the old target. SendEventToEventTarget sees
    // that the target changed and does not climb to the parents a second time.
    call->target = &S().application;
    call->rest.clear();
    call->next = 0;
    return r;
}

OSStatus SendEventToEventTarget(EventRef event, EventTargetRef target) {
    if (!event || !target) return paramErr;
    // Pushed for the length of the send, so that GetCurrentEvent gives the innermost event when a
    // handler sends another one.
    S().current.push_back(event);
    OSStatus r = eventNotHandledErr;
    EventTargetRef t = target;
    while (t) {
        // A fresh record for each target on the way up, listing its handlers as they are when the
        // event arrives there.
        OpaqueEventHandlerCallRef call{t, {}, 0};
        for (auto it = t->handlers.rbegin(); it != t->handlers.rend(); ++it)
            call.rest.push_back(it->get());
        r = RunChain(call, event);
        if (r != eventNotHandledErr) break;
        // A handler that called CallNextEventHandler has already run the parents.
        if (call.target != t) break;
        t = t->parent;
    }
    S().current.pop_back();
    return r;
}

OSStatus PostEventToQueue(EventRef event, EventTargetRef target) {
    if (!event) return paramErr;
    // A null target means the application's.
    EventsQueueRaw(event, target ? target : GetApplicationEventTarget());
    return noErr;
}

// ---- object classes

OSStatus HIObjectRegisterSubclass(const char* classID, const char*, OptionBits,
                                  EventHandlerUPP handler, UInt32 numTypes,
                                  const EventTypeSpec* list, void* classData,
                                  HIObjectClassRef* outClass) {
    if (!classID || !handler || (numTypes && !list)) return paramErr;
    // An ID can be registered once; a second try leaves the first class as it was.
    if (HIObjectFindClass(classID)) return eventHandlerAlreadyInstalledErr;
    auto c = std::make_unique<OpaqueHIObjectClassRef>();
    c->id = classID;
    c->handler = handler;
    c->types.assign(list, list + numTypes);
    c->classData = classData;
    if (outClass) *outClass = c.get();
    S().classes.push_back(std::move(c));
    return noErr;
}

HIObjectClassRef HIObjectFindClass(const char* classID) {
    if (!classID) return nullptr;
    for (auto& c : S().classes)
        if (c->id == classID) return c.get();
    return nullptr;
}

OSStatus HIObjectInstallClassHandler(HIObjectClassRef cls, EventTargetRef target, void* userData,
                                     EventHandlerRef* outRef) {
    if (!cls) return paramErr;
    // The handler gets the userData given here, one per object, and its own copy of the class's
    // types. A null target is refused by InstallEventHandler.
    return InstallEventHandler(target, cls->handler, UInt32(cls->types.size()), cls->types.data(),
                               userData, outRef);
}

// ---- timers

EventLoopRef GetMainEventLoop() { return &S().mainLoop; }
EventLoopRef GetCurrentEventLoop() { return &S().mainLoop; }

OSStatus InstallEventLoopTimer(EventLoopRef, EventTimerInterval fireDelay,
                               EventTimerInterval interval, EventLoopTimerUPP proc, void* userData,
                               EventLoopTimerRef* outTimer) {
    if (!proc || !outTimer) return paramErr;
    auto t = std::make_unique<OpaqueEventLoopTimerRef>();
    t->proc = proc;
    t->userData = userData;
    t->interval = interval > 0 ? interval : 0;
    // A negative delay installs the timer unarmed, waiting for SetEventLoopTimerNextFireTime. The
    // due time is absolute: a delay of 0.5 at time 10 gives 10.5.
    t->due = fireDelay < 0 ? -1 : GetCurrentEventTime() + fireDelay;
    *outTimer = t.get();
    S().timers.push_back(std::move(t));
    return noErr;
}

namespace {
OpaqueEventLoopTimerRef* FindTimer(EventLoopTimerRef timer) {
    // Looks the address up without reading through it, so a timer already removed gives null.
    for (auto& t : S().timers)
        if (t.get() == timer) return t.get();
    return nullptr;
}
}  // namespace

OSStatus RemoveEventLoopTimer(EventLoopTimerRef timer) {
    auto& ts = S().timers;
    auto it = std::find_if(ts.begin(), ts.end(), [&](const auto& t) { return t.get() == timer; });
    if (it == ts.end()) return paramErr;
    // Frees the timer. One that fired once stays in the list unarmed until it is removed here or
    // the whole list is cleared.
    ts.erase(it);
    return noErr;
}

OSStatus SetEventLoopTimerNextFireTime(EventLoopTimerRef timer, EventTimerInterval nextFire) {
    OpaqueEventLoopTimerRef* t = FindTimer(timer);
    if (!t) return paramErr;
    t->due = nextFire < 0 ? -1 : GetCurrentEventTime() + nextFire;
    return noErr;
}

EventTime EventsNextTimerDue() {
    // Stays -1 when no timer is armed, which a caller must tell apart from a time.
    EventTime best = -1;
    for (auto& t : S().timers)
        if (t->due >= 0 && (best < 0 || t->due < best)) best = t->due;
    return best;
}

bool EventsFireTimers() {
    // A timer procedure that waits for events must not fire the timers again from inside.
    if (S().firingTimers) return false;
    ++S().firingTimers;
    bool fired = false;
    // One reading serves the whole pass, so a timer that becomes due while others run waits for
    // the next pass.
    const EventTime now = GetCurrentEventTime();
    // Gathered before any call, because a procedure may install or remove timers and so change the
    // list being walked.
    std::vector<EventLoopTimerRef> due;
    for (auto& t : S().timers)
        if (t->due >= 0 && t->due <= now + kClockSlack) due.push_back(t.get());
    for (EventLoopTimerRef t : due) {
        if (!FindTimer(t)) continue;  // removed by an earlier one
        // Re-arm before the call, so that the procedure may set its own next firing.
        t->due = t->interval > 0 ? now + t->interval : -1;
        // The timer is not touched after this call, so its procedure may remove it.
        t->proc(t, t->userData);
        fired = true;
    }
    --S().firingTimers;
    return fired;
}

// References to these timers, classes and application handlers are dead afterwards. Targets from
// NewEventTarget keep their handlers and still need DisposeEventTarget.
void EventsForgetHandlersAndTimers() {
    S().application.handlers.clear();
    S().timers.clear();
    S().classes.clear();
}
