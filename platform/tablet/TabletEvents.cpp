/*
 * Passes each input event to the installed handlers and remembers what later callers ask about:
 * the last proximity event and the primary button. Pump, wait and coalescing reach the window
 * system through function pointers it installs; while these are null, the calls do no outside
 * work. All of it sits in one shared state without locking.
 */
#include "platform/tablet/TabletEvents.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/core/MacErrors.h"
#include "platform/tablet/TabletSource.h"

// The handle callers hold is the address of this record, which the handler list owns.
struct OpaqueTabletInputHandlerRef {
    TabletInputHandlerProcPtr proc;
    std::vector<EventTypeSpec> types;
    void* userData;
};

namespace {

struct State {
    std::vector<std::unique_ptr<OpaqueTabletInputHandlerRef>> handlers;  // oldest first
    bool haveProximity = false;
    TabletInputEvent lastProximity;
    void (*pump)() = nullptr;
    void (*wait)(double) = nullptr;
    void (*coalescingHook)(bool) = nullptr;
    bool coalescing = true;
    bool buttonDown = false;
};

State& S() {
    static State s;
    return s;
}

bool Wants(const OpaqueTabletInputHandlerRef& h, const TabletInputEvent& e) {
    return std::any_of(h.types.begin(), h.types.end(), [&](const EventTypeSpec& t) {
        return t.eventClass == e.eventClass && t.eventKind == e.eventKind;
    });
}

// Goes by the record the event carries, not by its event class.
bool IsProximity(const TabletInputEvent& e) {
    return e.hasTabletEventType && e.tabletEventType == kEventTabletProximity;
}

}  // namespace

OSStatus InstallTabletInputHandler(TabletInputHandlerProcPtr proc, const EventTypeSpec* types,
                                   int typeCount, void* userData, TabletInputHandlerRef* outRef) {
    if (!proc || (typeCount > 0 && !types) || typeCount < 0) return paramErr;
    StartWindowSystemTabletInput();
    auto h = std::make_unique<OpaqueTabletInputHandlerRef>();
    h->proc = proc;
    h->types.assign(types, types + typeCount);
    h->userData = userData;
    // The address stays good after the move below, since moving a unique_ptr leaves its object in
    // place.
    if (outRef) *outRef = h.get();
    S().handlers.push_back(std::move(h));
    return noErr;
}

OSStatus RemoveTabletInputHandler(TabletInputHandlerRef ref) {
    auto& hs = S().handlers;
    auto it = std::find_if(hs.begin(), hs.end(), [&](const auto& h) { return h.get() == ref; });
    if (it == hs.end()) return paramErr;
    // Destroys the record, so the handle must not be used again.
    hs.erase(it);
    return noErr;
}

OSStatus DispatchTabletInputEvent(const TabletInputEvent& event) {
    State& s = S();
    // Both notes are taken before handlers run, so a handler asking for the button or a resend
    // sees this event already counted.
    if (IsProximity(event)) {
        s.lastProximity = event;
        s.haveProximity = true;
    }
    if (event.eventClass == kEventClassMouse) {
        // Drags and plain moves set the state too, so a press or release that never arrived is
        // made good by the next movement.
        if (event.eventKind == kEventMouseDown || event.eventKind == kEventMouseDragged)
            s.buttonDown = true;
        else if (event.eventKind == kEventMouseUp || event.eventKind == kEventMouseMoved)
            s.buttonDown = false;
    }
    // A handler may install or remove handlers; walk a snapshot of the ones present now.
    std::vector<OpaqueTabletInputHandlerRef*> snapshot;
    // Walked backwards because the list is oldest first and the newest handler goes first.
    for (auto it = s.handlers.rbegin(); it != s.handlers.rend(); ++it)
        snapshot.push_back(it->get());
    for (OpaqueTabletInputHandlerRef* h : snapshot) {
        // An earlier handler may have removed this one and freed its record; the pointer is
        // compared with the live list before it is followed. Handlers installed during the walk
        // wait for the next event.
        bool present = std::any_of(s.handlers.begin(), s.handlers.end(),
                                   [&](const auto& p) { return p.get() == h; });
        if (!present || !Wants(*h, event)) continue;
        OSStatus r = h->proc(event, h->userData);
        // Any other result, noErr or an error, ends the walk and becomes the caller's result.
        if (r != eventNotHandledErr) return r;
    }
    return eventNotHandledErr;
}

bool ResendLastTabletProximity() {
    State& s = S();
    if (!s.haveProximity) return false;
    // Dispatched from a copy, because a handler that dispatches another proximity event overwrites
    // lastProximity while this one is still being read.
    TabletInputEvent copy = s.lastProximity;
    DispatchTabletInputEvent(copy);
    return true;
}

void PumpTabletInput() {
    if (S().pump) S().pump();
}
void SetTabletInputPump(void (*pump)()) { S().pump = pump; }
void (*GetTabletInputPump())() { return S().pump; }
void WaitForTabletInput(double maxSeconds) {
    // Zero or negative times return at once without reaching the window system.
    if (S().wait && maxSeconds > 0) S().wait(maxSeconds);
}
void SetTabletInputWait(void (*wait)(double)) { S().wait = wait; }
void (*GetTabletInputWait())(double) { return S().wait; }

void SetMouseCoalescingEnabled(bool enabled) {
    // Stored even without a hook, so IsMouseCoalescingEnabled reports the latest request.
    S().coalescing = enabled;
    if (S().coalescingHook) S().coalescingHook(enabled);
}
bool IsMouseCoalescingEnabled() { return S().coalescing; }
// Installing a hook does not call it; it hears of later settings only.
void SetMouseCoalescingHook(void (*hook)(bool)) { S().coalescingHook = hook; }

bool TabletInputButtonDown() { return S().buttonDown; }
// Sets the state without an event; the next mouse event of a known kind overrides it.
void NoteTabletInputButton(bool down) { S().buttonDown = down; }
