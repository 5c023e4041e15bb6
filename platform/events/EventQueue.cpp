// The classic event queue over the raw events of the window system.
//
// Input is kept raw until a wait takes it: the wait sends each raw event to its target's handlers
// and queues the classic record of what they leave, one at a time, so that tracking loops that
// follow a press still find the moves and the release after it. EventAvail only looks.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <deque>
#include <thread>

#include "platform/core/MacErrors.h"
#include "platform/core/Ticks.h"
#include "platform/events/CarbonEvents.h"
#include "platform/events/EventInput.h"
#include "platform/events/Events.h"
#include "platform/events/EventsInternal.h"
#include "platform/events/KeyCodes.h"
#include "platform/qd/Cursors.h"
#include "platform/ui/WindowsInternal.h"

namespace {

struct Raw {
    EventRef event;
    EventTargetRef target;
};

struct State {
    std::deque<Raw> raw;
    std::deque<EventRecord> queue;
    EventMask systemMask = everyEvent & ~keyUpMask;
    double mouseX = 0, mouseY = 0;
    bool onScreen = false;
    bool button = false;
    UInt32 modifiers = 0;
    KeyMapByteArray keys = {};
    UInt32 lastDownTicks = 0;
    Point lastDownWhere = {-32768, -32768};
    UInt32 clickCount = 0;
    Point taken = {0, 0};  // where the last mouse event that the program took was
    // When the last press handed to the program happened; a slow answer to one click must not
    // part it from the next.
    bool pressHanded = false;
    UInt32 pressTicks = 0;
    void (*pump)(double) = nullptr;
    int pumping = 0;
    // The screen is held until then (steady seconds); 0 when it is not.
    double heldUntil = 0;
    // Input still waiting when the program ends goes with it.
    ~State() {
        for (Raw& r : raw) ReleaseEvent(r.event);
    }
};

State& S() {
    static State s;
    return s;
}

constexpr EventModifiers kKeyModifierBits = cmdKey | shiftKey | alphaLock | optionKey |
                                            controlKey | rightShiftKey | rightOptionKey |
                                            rightControlKey;

Point MousePoint() {
    Point p;
    p.h = SInt16(std::clamp(std::floor(S().mouseX), -32768.0, 32767.0));
    p.v = SInt16(std::clamp(std::floor(S().mouseY), -32768.0, 32767.0));
    return p;
}

EventModifiers RecordModifiers(UInt32 keyMods, bool buttonDown) {
    return EventModifiers((keyMods & kKeyModifierBits) | (buttonDown ? 0 : btnState));
}

bool InMask(EventKind kind, EventMask mask) {
    if (kind == kHighLevelEvent) return mask & highLevelEventMask;
    return kind < 16 && (mask & (1u << kind));
}

double SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool ScreenHeld() {
    State& s = S();
    if (s.heldUntil > 0 && SteadySeconds() >= s.heldUntil) s.heldUntil = 0;
    return s.heldUntil > 0;
}

void RunPump(double maxWait) {
    State& s = S();
    if (maxWait <= 0 && ScreenHeld()) return;
    if (s.pump && !s.pumping) {
        ++s.pumping;
        s.pump(maxWait);
        --s.pumping;
    } else if (maxWait > 0 && !ClockIsManual()) {
        std::this_thread::sleep_for(std::chrono::duration<double>(std::min(maxWait, 0.05)));
    }
}

template <typename T>
bool Param(EventRef e, EventParamName name, EventParamType type, T* out) {
    return GetEventParameter(e, name, type, nullptr, sizeof(T), nullptr, out) == noErr;
}

// The whole characters of the last key records made, by record.
struct KeyCharacter {
    EventKind what = nullEvent;
    UInt32 when = 0;
    UInt64 message = 0;
    UInt32 character = 0;
};
constexpr size_t kKeyCharacters = 256;
KeyCharacter gKeyCharacters[kKeyCharacters];
size_t gNextKeyCharacter = 0;

// The code point a raw key event carries as UTF-16; 0 when none.
UInt32 CharacterOf(EventRef e) {
    UInt16 units[2] = {0, 0};
    UInt32 size = 0;
    if (GetEventParameter(e, kEventParamKeyUnicodes, typeUnicodeText, nullptr, sizeof units, &size,
                          units) != noErr)
        return 0;
    if (size >= 4 && units[0] >= 0xD800 && units[0] < 0xDC00 && units[1] >= 0xDC00 && units[1] < 0xE000)
        return 0x10000 + ((UInt32(units[0]) - 0xD800) << 10) + (UInt32(units[1]) - 0xDC00);
    return size >= 2 ? units[0] : 0;
}

// The classic record a raw event becomes when no handler takes it; false for none.
bool ClassicOf(EventRef e, EventRecord* r) {
    UInt32 cls = GetEventClass(e), kind = GetEventKind(e);
    *r = EventRecord{nullEvent, 0, UInt32(EventTimeToTicks(GetEventTime(e))), {0, 0}, 0};
    UInt32 mods = 0;
    Param(e, kEventParamKeyModifiers, typeUInt32, &mods);
    if (cls == kEventClassMouse && (kind == kEventMouseDown || kind == kEventMouseUp)) {
        Param(e, kEventParamMouseLocation, typeQDPoint, &r->where);
        r->what = kind == kEventMouseDown ? mouseDown : mouseUp;
        r->modifiers = RecordModifiers(mods, kind == kEventMouseDown);
        return true;
    }
    if (cls == kEventClassKeyboard &&
        (kind == kEventRawKeyDown || kind == kEventRawKeyRepeat || kind == kEventRawKeyUp)) {
        UInt32 code = 0;
        char ch = 0;
        Param(e, kEventParamKeyCode, typeUInt32, &code);
        Param(e, kEventParamKeyMacCharCodes, typeChar, &ch);
        r->what = kind == kEventRawKeyDown ? keyDown : kind == kEventRawKeyRepeat ? autoKey : keyUp;
        r->message = ((code & 0xFF) << 8) | UInt8(ch);
        r->where = MousePoint();
        r->modifiers = RecordModifiers(mods, S().button);
        gKeyCharacters[gNextKeyCharacter++ % kKeyCharacters] =
            KeyCharacter{r->what, r->when, r->message, CharacterOf(e)};
        return true;
    }
    if (cls == kEventClassWindow &&
        (kind == kEventWindowActivated || kind == kEventWindowDeactivated)) {
        WindowRef w = nullptr;
        if (!Param(e, kEventParamDirectObject, typeWindowRef, &w) || !IsValidWindowPtr(w))
            return false;
        r->what = activateEvt;
        r->message = UInt64(reinterpret_cast<uintptr_t>(w));
        r->where = MousePoint();
        r->modifiers = EventModifiers(RecordModifiers(S().modifiers, S().button) |
                                      (kind == kEventWindowActivated ? activeFlag : 0));
        return true;
    }
    return false;
}

// Sends one raw event to its handlers; what they leave joins the classic queue.
void DispatchRaw(const Raw& raw) {
    EventRecord r;
    if (GetEventClass(raw.event) == kEventClassMouse) {
        Param(raw.event, kEventParamMouseLocation, typeQDPoint, &S().taken);
        if (GetEventKind(raw.event) == kEventMouseDown) {
            S().pressHanded = true;
            S().pressTicks = UInt32(EventTimeToTicks(GetEventTime(raw.event)));
        }
    }
    if (SendEventToEventTarget(raw.event, raw.target) == eventNotHandledErr &&
        ClassicOf(raw.event, &r) && InMask(r.what, S().systemMask))
        S().queue.push_back(r);
}

// The first queued record of the mask; with remove set it is taken out.
bool TakeQueued(EventMask mask, bool remove, EventRecord* out) {
    auto& q = S().queue;
    for (auto it = q.begin(); it != q.end(); ++it) {
        if (!InMask(it->what, mask)) continue;
        if (out) *out = *it;
        if (remove) q.erase(it);
        return true;
    }
    return false;
}

// Dispatches raw events until one leaves a record of the mask (or none is left). A look for
// kinds that no raw input becomes (updates drawn during mouse tracking) leaves the input alone.
void DispatchUntil(EventMask mask) {
    State& s = S();
    constexpr EventMask kFromInput =
        mDownMask | mUpMask | keyDownMask | keyUpMask | autoKeyMask | activMask;
    if (mask && !(mask & kFromInput)) return;
    while (!s.raw.empty() && !TakeQueued(mask, false, nullptr)) {
        Raw raw = s.raw.front();
        s.raw.pop_front();
        DispatchRaw(raw);
        ReleaseEvent(raw.event);
    }
}

void NullRecord(EventRecord* e) {
    *e = EventRecord{nullEvent, 0, TickCount(), MousePoint(),
                     RecordModifiers(S().modifiers, S().button)};
}

bool MouseMovedOut(EventMask mask, RgnHandle mouseRgn, EventRecord* e) {
    if (!(mask & osMask) || !(S().systemMask & osMask) || !mouseRgn || EmptyRgn(mouseRgn) ||
        PtInRgn(MousePoint(), mouseRgn))
        return false;
    NullRecord(e);
    e->what = osEvt;
    e->message = UInt64(mouseMovedMessage) << 24;
    return true;
}

// One look for an event: queued records, then updates, then a mouse outside the region.
bool Take(EventMask mask, bool remove, RgnHandle mouseRgn, EventRecord* e) {
    if (remove) DispatchUntil(mask);
    if (TakeQueued(mask, remove, e)) return true;
    if (!remove) {
        // What the raw events would become, without running their handlers.
        for (const Raw& raw : S().raw) {
            EventRecord r;
            if (ClassicOf(raw.event, &r) && InMask(r.what, mask) &&
                InMask(r.what, S().systemMask)) {
                *e = r;
                return true;
            }
        }
    }
    if (WMNextUpdate(mask, remove, e)) return true;
    return MouseMovedOut(mask, mouseRgn, e);
}

// The time base of waits: ticks as seconds, so a stopped clock moves waits and timers alike.
void MoveStoppedClockTo(double seconds) {
    UInt32 ticks = UInt32(std::ceil(seconds * 60.0 - kClockSlack)) + 1;
    if (ticks > TickCount()) StopClockAt(ticks);
}

// Runs input, timers and the screen until the deadline or until done() holds.
template <typename Done>
bool RunUntil(double deadline, Done done) {
    for (;;) {
        WMShowFlushed();
        RunPump(0);
        EventsFireTimers();
        if (done()) return true;
        const double now = ClockSeconds();
        if (deadline >= 0 && now >= deadline - kClockSlack) return false;
        double until = deadline;
        const double timer = EventsNextTimerDue();
        if (timer >= 0 && (until < 0 || timer < until)) until = timer;
        if (ClockIsManual()) {
            // Nothing can arrive while the clock stands: time moves to the next thing due.
            if (until < 0) return false;
            MoveStoppedClockTo(until);
            continue;
        }
        RunPump(until < 0 ? 0.25 : std::max(0.0, until - now));
    }
}

bool IsCancelKey(const EventRecord& r) {
    if (r.what != keyDown) return false;
    const UInt8 ch = UInt8(r.message & charCodeMask);
    return ((r.modifiers & cmdKey) && ch == '.') ||
           ((r.message & keyCodeMask) >> 8) == kVK_Escape;
}

void SetKeyBit(UInt8 code, bool down) {
    UInt8& byte = S().keys[code >> 3];
    const UInt8 bit = UInt8(1u << (code & 7));
    byte = down ? UInt8(byte | bit) : UInt8(byte & ~bit);
}

// The modifier keys' own bits in the key map follow the modifiers.
void SetModifierKeyBits(UInt32 mods) {
    SetKeyBit(kVK_Command, mods & cmdKey);
    SetKeyBit(kVK_Shift, mods & shiftKey);
    SetKeyBit(kVK_CapsLock, mods & alphaLock);
    SetKeyBit(kVK_Option, mods & optionKey);
    SetKeyBit(kVK_Control, mods & controlKey);
}

EventTargetRef MouseTarget(Point where) {
    WindowRef w = nullptr;
    FindWindow(where, &w);
    return w ? GetWindowEventTarget(w) : GetApplicationEventTarget();
}

// The time of input: the stamp the window system's side took as it took the event, else now.
double StampOf(double stamp) { return stamp >= 0 ? stamp : ClockSeconds(); }

void QueueRaw(EventRef e, EventTargetRef target) {
    EventsQueueRaw(e, target);
    ReleaseEvent(e);
}

}  // namespace

Boolean ConvertEventRefToEventRecord(EventRef event, EventRecord* record) {
    return event && record && ClassicOf(event, record);
}

// ---- the window system's side

void EventsQueueRaw(EventRef event, EventTargetRef target) {
    State& s = S();
    RetainEvent(event);
    // With coalescing on, a move replaces the move before it that nothing has seen yet.
    const UInt32 kind = GetEventKind(event);
    if (GetEventClass(event) == kEventClassMouse &&
        (kind == kEventMouseMoved || kind == kEventMouseDragged) && IsMouseCoalescingEnabled() &&
        !s.raw.empty() && GetEventClass(s.raw.back().event) == kEventClassMouse &&
        GetEventKind(s.raw.back().event) == kind && s.raw.back().target == target) {
        ReleaseEvent(s.raw.back().event);
        s.raw.back() = Raw{event, target};
        return;
    }
    s.raw.push_back(Raw{event, target});
}

void EventsForgetTarget(EventTargetRef target) {
    auto& raw = S().raw;
    EventTargetRef application = GetApplicationEventTarget();
    for (auto it = raw.begin(); it != raw.end();) {
        // Keys typed while their window closes are the user's still (a Command-period or Escape
        // meant for the work the closing dialog starts): they go on to the application.
        if (it->target == target && target != application && GetEventClass(it->event) == kEventClassKeyboard) {
            it->target = application;
            ++it;
        } else if (it->target == target) {
            ReleaseEvent(it->event);
            it = raw.erase(it);
        } else {
            ++it;
        }
    }
}

void EventsForgetWindowRecords(UInt64 window) {
    std::erase_if(S().queue, [&](const EventRecord& r) {
        return (r.what == updateEvt || r.what == activateEvt) && r.message == window;
    });
}

void InputMouse(const MouseInput& in) {
    State& s = S();
    s.mouseX = in.x;
    s.mouseY = in.y;
    s.onScreen = true;
    s.modifiers = in.modifiers & kKeyModifierBits;
    const Point where = MousePoint();
    const UInt32 now = TickCount();
    if (in.kind == kEventMouseDown && in.button == kEventMouseButtonPrimary) {
        const int dh = where.h - s.lastDownWhere.h, dv = where.v - s.lastDownWhere.v;
        const bool again =
            now - s.lastDownTicks <= GetDblTime() && std::abs(dh) <= 4 && std::abs(dv) <= 4;
        s.clickCount = again ? s.clickCount + 1 : 1;
        s.lastDownTicks = now;
        s.lastDownWhere = where;
        s.button = true;
    } else if (in.kind == kEventMouseUp && in.button == kEventMouseButtonPrimary) {
        s.button = false;
    }
    NoteTabletInputButton(s.button);
    if (in.kind == kEventMouseMoved || in.kind == kEventMouseDragged) CursorNoteMouseMoved();
    WMMouseAt(where, true);
    // Another button asks the window under it for its context menu and is no press or release:
    // tools never see it.
    if ((in.kind == kEventMouseDown || in.kind == kEventMouseUp) &&
        in.button != kEventMouseButtonPrimary) {
        WindowRef under = nullptr;
        if (in.kind == kEventMouseDown && FindWindow(where, &under) == inContent && under) {
            EventRef context;
            CreateEvent(nullptr, kEventClassWindow, kEventWindowContextualMenuSelect,
                        StampOf(in.time), 0, &context);
            SetEventParameter(context, kEventParamDirectObject, typeWindowRef, sizeof under, &under);
            SetEventParameter(context, kEventParamMouseLocation, typeQDPoint, sizeof where, &where);
            UInt32 mods = s.modifiers;
            SetEventParameter(context, kEventParamKeyModifiers, typeUInt32, sizeof mods, &mods);
            QueueRaw(context, GetWindowEventTarget(under));
        }
        return;
    }
    EventRef e;
    CreateEvent(nullptr, kEventClassMouse, in.kind, StampOf(in.time), 0, &e);
    SetEventParameter(e, kEventParamMouseLocation, typeQDPoint, sizeof where, &where);

    UInt32 mods = s.modifiers;
    SetEventParameter(e, kEventParamKeyModifiers, typeUInt32, sizeof mods, &mods);
    if (in.kind == kEventMouseWheelMoved) {
        SetEventParameter(e, kEventParamMouseWheelAxis, typeMouseWheelAxis, 2, &in.wheelAxis);
        SetEventParameter(e, kEventParamMouseWheelDelta, typeSInt32, 4, &in.wheelDelta);
    } else {
        SetEventParameter(e, kEventParamMouseButton, typeMouseButton, 2, &in.button);
        UInt32 clicks = in.kind == kEventMouseDown ? s.clickCount : 0;
        SetEventParameter(e, kEventParamClickCount, typeUInt32, 4, &clicks);
    }
    if (in.pen) {
        UInt32 type = kEventTabletPoint;
        SetEventParameter(e, kEventParamTabletEventType, typeUInt32, 4, &type);
        SetEventParameter(e, kEventParamTabletPointRec, typeTabletPointRec, sizeof *in.pen,
                          in.pen);
    }
    WindowRef w = nullptr;
    FindWindow(where, &w);
    // Where the mouse is in the window under it; over no window, on the screen.
    const HIPoint hi = w ? WMWindowMouseLocation(w, in.x, in.y) : HIPoint{in.x, in.y};
    SetEventParameter(e, kEventParamWindowMouseLocation, typeHIPoint, sizeof hi, &hi);
    if (w) SetEventParameter(e, kEventParamWindowRef, typeWindowRef, sizeof w, &w);
    QueueRaw(e, MouseTarget(where));
}

void InputMouseLeftScreen() {
    S().onScreen = false;
    WMMouseAt(MousePoint(), false);
}

void InputHeldModifiers(UInt32 modifiers) {
    State& s = S();
    s.modifiers = modifiers & kKeyModifierBits;
    SetModifierKeyBits(s.modifiers);
}

void InputKey(const KeyInput& in) {
    State& s = S();
    s.modifiers = in.modifiers & kKeyModifierBits;
    SetModifierKeyBits(s.modifiers);
    if (in.kind == kEventRawKeyDown || in.kind == kEventRawKeyRepeat)
        SetKeyBit(in.keyCode, true);
    else if (in.kind == kEventRawKeyUp)
        SetKeyBit(in.keyCode, false);
    EventRef e;
    CreateEvent(nullptr, kEventClassKeyboard, in.kind, StampOf(in.time), 0, &e);
    UInt32 mods = s.modifiers;
    SetEventParameter(e, kEventParamKeyModifiers, typeUInt32, 4, &mods);
    if (in.kind != kEventRawKeyModifiersChanged) {
        UInt32 code = in.keyCode;
        char ch = char(in.charCode);
        SetEventParameter(e, kEventParamKeyCode, typeUInt32, 4, &code);
        SetEventParameter(e, kEventParamKeyMacCharCodes, typeChar, 1, &ch);
        if (in.unicode) {
            // The whole character in UTF-16: one beyond U+FFFF is its surrogate pair.
            UInt16 u[2] = {UInt16(in.unicode), 0};
            UInt32 units = 1;
            if (in.unicode > 0x10FFFF || (in.unicode >= 0xD800 && in.unicode <= 0xDFFF)) {
                u[0] = 0xFFFD;
            } else if (in.unicode > 0xFFFF) {
                u[0] = UInt16(0xD800 + ((in.unicode - 0x10000) >> 10));
                u[1] = UInt16(0xDC00 + ((in.unicode - 0x10000) & 0x3FF));
                units = 2;
            }
            SetEventParameter(e, kEventParamKeyUnicodes, typeUnicodeText, units * sizeof(UInt16), u);
        }
    }
    QueueRaw(e, GetUserFocusEventTarget());
}

void InputApplicationActive(bool active) {
    WMApplicationActive(active);
    EventRef e;
    CreateEvent(nullptr, kEventClassApplication,
                active ? UInt32(kEventAppActivated) : UInt32(kEventAppDeactivated), ClockSeconds(),
                0, &e);
    QueueRaw(e, GetApplicationEventTarget());
    EventRecord r;
    NullRecord(&r);
    r.what = osEvt;
    r.message = (UInt64(suspendResumeMessage) << 24) | (active ? UInt64(resumeFlag) : 0);
    PostEventRecord(r);
}

void SetWindowSystemPump(void (*pump)(double)) { S().pump = pump; }
void PumpWindowSystem() {
    if (ScreenHeld()) return;
    WMShowFlushed();
    RunPump(0);
}

// ---- the program's side

void HoldScreenUntilIdle(double mostSeconds) {
    S().heldUntil = mostSeconds > 0 ? SteadySeconds() + mostSeconds : 0;
}

bool ScreenIsHeld() { return ScreenHeld(); }

Boolean WaitNextEvent(EventMask mask, EventRecord* event, UInt32 sleep, RgnHandle mouseRgn) {
    if (!event) return false;
    const double deadline = ClockSeconds() + double(sleep) / 60.0;
    bool got = false;
    if (ScreenHeld()) {
        EventsFireTimers();
        got = Take(mask, true, mouseRgn, event);
        // Nothing left to draw: what was drawn goes to the screen now.
        if (!got) S().heldUntil = 0;
    }
    if (!got) got = RunUntil(deadline, [&] { return Take(mask, true, mouseRgn, event); });
    if (!got) NullRecord(event);
    if (got && event->what == mouseDown) {
        S().pressHanded = true;
        S().pressTicks = event->when;
    }
    return got;
}

Boolean GetNextEvent(EventMask mask, EventRecord* event) {
    return WaitNextEvent(mask, event, 0, nullptr);
}

Boolean EventAvail(EventMask mask, EventRecord* event) {
    RunPump(0);
    EventRecord r;
    if (Take(mask, false, nullptr, &r)) {
        if (event) *event = r;
        return true;
    }
    if (event) NullRecord(event);
    return false;
}

void FlushEvents(EventMask mask, EventMask stopMask) {
    RunPump(0);
    // The raw input becomes records first, so that input not yet looked at is flushed too.
    DispatchUntil(0);
    auto& q = S().queue;
    for (auto it = q.begin(); it != q.end();) {
        if (InMask(it->what, stopMask)) break;
        it = InMask(it->what, mask) ? q.erase(it) : it + 1;
    }
}

OSErr PostEvent(EventKind kind, UInt64 message) {
    EventRecord r;
    NullRecord(&r);
    r.what = kind;
    r.message = message;
    return PostEventRecord(r);
}

OSErr PostEventRecord(const EventRecord& event) {
    if (!InMask(event.what, S().systemMask)) return 1;  // evtNotEnb
    S().queue.push_back(event);
    return noErr;
}

void SetEventMask(EventMask mask) { S().systemMask = mask; }
EventMask GetEventMask() { return S().systemMask; }

void GetGlobalMouse(Point* where) {
    if (where) *where = MousePoint();
}

void GetMouse(Point* where) {
    if (!where) return;
    *where = MousePoint();
    GlobalToLocal(where);
}

Boolean Button() {
    RunPump(0);
    return S().button;
}

namespace {
bool ReleaseWaiting(bool remove) {
    if (TakeQueued(mUpMask, remove, nullptr)) return true;
    auto& raw = S().raw;
    for (auto it = raw.begin(); it != raw.end(); ++it) {
        if (GetEventClass(it->event) == kEventClassMouse &&
            GetEventKind(it->event) == kEventMouseUp) {
            if (remove) {
                ReleaseEvent(it->event);
                raw.erase(it);
            }
            return true;
        }
    }
    return false;
}
}  // namespace

Boolean StillDown() {
    RunPump(0);
    return !ReleaseWaiting(false) && S().button;
}

Boolean WaitMouseUp() {
    RunPump(0);
    if (ReleaseWaiting(true)) return false;
    return S().button;
}

void GetKeys(KeyMap keys) {
    if (keys) std::memcpy(keys, S().keys, sizeof(KeyMapByteArray));
}

UInt32 GetCurrentKeyModifiers() { return S().modifiers; }

UInt32 GetCurrentEventKeyModifiers() {
    UInt32 mods;
    if (EventRef e = GetCurrentEvent();
        e && GetEventParameter(e, kEventParamKeyModifiers, typeUInt32, nullptr, 4, nullptr,
                               &mods) == noErr)
        return mods;
    return S().modifiers;
}

UInt32 GetPressTicks() { return S().pressHanded ? S().pressTicks : TickCount(); }

UInt32 GetDblTime() { return 30; }
UInt32 GetCaretTime() { return 32; }

void Delay(UInt32 ticks, UInt32* finalTicks) {
    RunUntil(ClockSeconds() + double(ticks) / 60.0, [] { return false; });
    if (finalTicks) *finalTicks = TickCount();
}

Boolean CheckEventQueueForUserCancel() {
    RunPump(0);
    auto& raw = S().raw;
    for (auto it = raw.begin(); it != raw.end(); ++it) {
        EventRecord r;
        if (ClassicOf(it->event, &r) && IsCancelKey(r)) {
            ReleaseEvent(it->event);
            raw.erase(it);
            return true;
        }
    }
    auto& q = S().queue;
    auto it = std::find_if(q.begin(), q.end(), IsCancelKey);
    if (it == q.end()) return false;
    q.erase(it);
    return true;
}

// ---- mouse tracking

namespace {

// The next change of the mouse, global; moves and the release are taken out of the raw input
// (a release is left when keepRelease), other input stays for the program's next wait.
OSStatus TrackGlobal(bool keepRelease, double timeout, Point* where, UInt32* modifiers,
                     MouseTrackingResult* result) {
    State& s = S();
    const Point last = s.taken;
    const double deadline = timeout < 0 ? -1 : ClockSeconds() + timeout;
    MouseTrackingResult found = 0;
    Point at = last;
    UInt32 mods = s.modifiers;
    auto look = [&]() -> bool {
        EventRecord r;
        if (TakeQueued(mUpMask, !keepRelease, &r)) {
            found = kMouseTrackingMouseUp;
            at = r.where;
            mods = r.modifiers & kKeyModifierBits;
            return true;
        }
        for (auto it = s.raw.begin(); it != s.raw.end();) {
            EventRef e = it->event;
            const UInt32 cls = GetEventClass(e), kind = GetEventKind(e);
            EventRecord rec;
            if (cls == kEventClassKeyboard && ClassicOf(e, &rec) && IsCancelKey(rec)) {
                found = kMouseTrackingUserCancelled;
            } else if (cls == kEventClassKeyboard && kind == kEventRawKeyModifiersChanged) {
                found = kMouseTrackingKeyModifiersChanged;
            } else if (cls == kEventClassMouse &&
                       (kind == kEventMouseMoved || kind == kEventMouseDragged ||
                        kind == kEventMouseDown || kind == kEventMouseUp)) {
                Param(e, kEventParamMouseLocation, typeQDPoint, &at);
                found = kind == kEventMouseUp        ? kMouseTrackingMouseUp
                        : kind == kEventMouseDown    ? kMouseTrackingMouseDown
                        : kind == kEventMouseDragged ? kMouseTrackingMouseDragged
                                                     : kMouseTrackingMouseMoved;
            } else {
                ++it;  // not the tracking's: left for the program's next wait
                continue;
            }
            Param(e, kEventParamKeyModifiers, typeUInt32, &mods);
            const bool inPlace =
                (found == kMouseTrackingMouseDragged || found == kMouseTrackingMouseMoved) &&
                at.h == last.h && at.v == last.v;
            if (found == kMouseTrackingMouseUp && keepRelease) return true;
            ReleaseEvent(e);
            it = s.raw.erase(it);
            if (!inPlace) return true;
        }
        if (!s.button) {
            // No release is waiting and the button is up: it was released where it is now.
            found = kMouseTrackingMouseUp;
            at = MousePoint();
            return true;
        }
        return false;
    };
    if (!RunUntil(deadline, look)) {
        // With the clock stopped and nothing left to come, the button counts as released.
        found = deadline < 0 ? kMouseTrackingMouseUp : kMouseTrackingTimedOut;
        at = MousePoint();
    }
    s.taken = at;
    if (where) *where = at;
    if (modifiers) *modifiers = mods & kKeyModifierBits;
    if (result) *result = found;
    return noErr;
}

void ToPortLocal(GrafPtr port, Point* p) {
    GrafPtr saved = CurrentPort();
    if (port) SetPort(port);
    GlobalToLocal(p);
    SetPort(saved);
}

}  // namespace

OSStatus TrackMouseLocationWithOptions(GrafPtr port, OptionBits options, double timeout,
                                       Point* where, UInt32* modifiers,
                                       MouseTrackingResult* result) {
    Point p;
    OSStatus err = TrackGlobal(options & kTrackMouseLocationOptionDontConsumeMouseUp, timeout,
                               &p, modifiers, result);
    ToPortLocal(port, &p);
    if (where) *where = p;
    return err;
}

OSStatus TrackMouseLocation(GrafPtr port, Point* where, MouseTrackingResult* result) {
    return TrackMouseLocationWithOptions(port, 0, kEventDurationForever, where, nullptr, result);
}

OSStatus TrackMouseRegion(GrafPtr port, RgnHandle region, Boolean* wasInRegion,
                          MouseTrackingResult* result) {
    if (!region || !wasInRegion || !result) return paramErr;
    for (;;) {
        Point p;
        MouseTrackingResult r;
        TrackMouseLocation(port, &p, &r);
        const bool in = PtInRgn(p, region);
        if (r == kMouseTrackingMouseUp || r == kMouseTrackingUserCancelled) {
            *result = r;
            *wasInRegion = in;
            return noErr;
        }
        if (in != bool(*wasInRegion)) {
            *wasInRegion = in;
            *result = in ? kMouseTrackingMouseEntered : kMouseTrackingMouseExited;
            return noErr;
        }
    }
}

Boolean WaitMouseMoved(Point start) {
    for (;;) {
        Point p;
        MouseTrackingResult r;
        TrackGlobal(true, kEventDurationForever, &p, nullptr, &r);
        if (r == kMouseTrackingMouseUp || r == kMouseTrackingUserCancelled) return false;
        if (std::abs(p.h - start.h) > 2 || std::abs(p.v - start.v) > 2) return true;
    }
}

// ---- a clean start

void EventsResetAll() {
    State& s = S();
    for (Raw& r : s.raw) ReleaseEvent(r.event);
    s.raw.clear();
    s.queue.clear();
    s.systemMask = everyEvent & ~keyUpMask;
    s.mouseX = s.mouseY = 0;
    s.button = false;
    s.modifiers = 0;
    std::fill(std::begin(s.keys), std::end(s.keys), 0);
    s.lastDownTicks = 0;
    s.lastDownWhere = {-32768, -32768};
    s.clickCount = 0;
    s.taken = {0, 0};
    s.pressHanded = false;
    s.pressTicks = 0;
    s.heldUntil = 0;
    EventsForgetHandlersAndTimers();
    SetMouseCoalescingEnabled(true);
}

size_t EventsPendingRaw() { return S().raw.size(); }

void (*EventsWindowSystemPump())(double) { return S().pump; }

UInt32 KeyRecordCharacter(const EventRecord& record) {
    for (size_t i = 0; i < kKeyCharacters; ++i) {
        const KeyCharacter& k = gKeyCharacters[(gNextKeyCharacter + kKeyCharacters - 1 - i) % kKeyCharacters];
        if (k.what == record.what && k.when == record.when && k.message == record.message && k.character)
            return k.character;
    }
    const UInt8 c = UInt8(record.message & charCodeMask);
    return c < 0x80 ? c : 0;
}
