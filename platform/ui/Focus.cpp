// The keyboard focus of each window, its default and cancel buttons, commands sent from
// controls, and the modal loop run for a window.
#include <map>
#include <string>
#include <vector>

#include "platform/core/Ticks.h"
#include "platform/events/EventsInternal.h"
#include "platform/events/KeyCodes.h"
#include "platform/system/Sound.h"
#include "platform/ui/ControlsInternal.h"
#include "platform/ui/DialogAnswering.h"
#include "platform/ui/WindowsInternal.h"

namespace {

// Null in a field means the window has no such control. The references are not owned, so
// ForgetWindowFocus must clear them when a control or its window goes away.
struct WindowKeys {
    ControlRef focus = nullptr;
    ControlRef defaultButton = nullptr;
    ControlRef cancelButton = nullptr;
};

// Indexing this map with a window adds an empty entry, which is why the lookups that must not add
// one use find or count first. Adding an entry leaves references to the others valid.
std::map<WindowRef, WindowKeys>& keys() {
    static std::map<WindowRef, WindowKeys> k;
    return k;
}

// One entry for each running modal loop. Setting quit stops nothing by itself; the loop reads it
// between events.
struct ModalLoop {
    WindowRef window;
    bool quit;
};
// Used as a stack: a loop started inside another is pushed after it, so the last entry is the
// innermost.
std::vector<ModalLoop>& loops() {
    static std::vector<ModalLoop> l;
    return l;
}

// Judged afresh at each call, since a control may be hidden or disabled at any time. Tab skips a
// control that fails, and SetKeyboardFocus refuses it with errCouldNotFocus.
bool focusable(ControlRef c) {
    ControlKind* k = KindOf(c);
    return k && k->TakesFocus() && IsControlVisible(c) && IsControlActive(c) &&
           IsControlEnabled(c);
}

void send_focus_part(ControlRef c, ControlPartCode part) {
    if (ControlKind* k = KindOf(c)) k->Focus(c, part > 0);
    EventRef e = nullptr;
    if (CreateEvent(nullptr, kEventClassControl, kEventControlSetFocusPart, GetCurrentEventTime(),
                    0, &e) != noErr)
        return;
    SetEventParameter(e, kEventParamDirectObject, typeControlRef, sizeof c, &c);
    SetEventParameter(e, kEventParamControlPart, typeControlPartCode, sizeof part, &part);
    SendEventToEventTarget(e, GetControlEventTarget(c));
    ReleaseEvent(e);
}

// Moves the focus: the old control hears why it goes, the new one its part.
OSErr move_focus(WindowRef w, ControlRef to, ControlPartCode leaving, ControlPartCode coming) {
    WindowKeys& k = keys()[w];
    ControlRef from = k.focus;
    if (from == to) return noErr;
    // Stored before either control hears of the change, so a handler that calls GetKeyboardFocus
    // already gets the new focus.
    k.focus = to;
    // Keys follow a field of a palette there (a document's follow the front window anyway); a
    // field's window that loses it gives them back.
    WindowClass cls = 0;
    GetWindowClass(w, &cls);
    if (to && (cls == kFloatingWindowClass || cls == kUtilityWindowClass ||
               cls == kToolbarWindowClass))
        SetUserFocusWindow(w);
    else if (GetUserFocusWindow() == w)
        SetUserFocusWindow(nullptr);
    if (from) {
        send_focus_part(from, leaving);
        RedrawControl(from);
    }
    // The handlers of the old control may have moved the focus again or forgotten the window. The
    // entry is therefore looked up anew instead of through k, and a control that no longer holds
    // the focus is not told that it gained it.
    if (to && keys()[w].focus == to) {
        send_focus_part(to, coming);
        RedrawControl(to);
    }
    return noErr;
}

OSErr step_focus(WindowRef w, bool forward) {
    if (!IsValidWindowPtr(w)) return errInvalidWindowRef;
    const UInt16 n = CountControls(w);
    ControlRef now = keys()[w].focus;
    // Stays -1 when nothing has the focus; a forward search then starts at the first control and a
    // backward one at the last.
    int at = -1;
    for (UInt16 i = 1; i <= n; ++i)
        if (GetIndexedControl(w, i) == now) at = i - 1;
    for (int step = 1; step <= n; ++step) {
        // Adding n keeps the left side of % from going negative. With 4 controls, forward from
        // index 3 gives (3 + 1 + 4) % 4 = 0, and backward from index 0 gives (0 - 1 + 4) % 4 = 3.
        // Step n comes back to the start, so each control is looked at once.
        int i = at < 0 ? (forward ? step - 1 : n - step) : (at + (forward ? step : -step) + n) % n;
        ControlRef c = GetIndexedControl(w, UInt16(i + 1));
        if (c != now && focusable(c))
            return move_focus(w, c, forward ? kControlFocusNextPart : kControlFocusPrevPart,
                              forward ? kControlFocusNextPart : kControlFocusPrevPart);
    }
    // With no other control to go to, the focus stays where it is and this still counts as
    // success.
    return noErr;
}

// A button pressed by its key: shown pressed a moment, then its command.
bool press(ControlRef c) {
    // Checked at each press because the button may have been disabled or hidden since it was set.
    // False lets ControlWindowKey report the key as not handled.
    if (!c || !IsControlVisible(c) || !IsControlActive(c) || !IsControlEnabled(c)) return false;
    HiliteControl(c, kControlButtonPart);
    HiliteControl(c, kControlNoPart);
    SendControlCommand(c);
    // True says that the button was pressed, whether or not its command was handled. The control
    // is not touched after the command, which may have disposed of it.
    return true;
}

std::string title_of(WindowRef w) {
    Str255 t{};
    GetWTitle(w, t);
    // The first byte of a Pascal string is its length: 4 followed by "Save" gives a string of 4
    // bytes. The zeroed buffer reads as an empty title.
    return std::string(reinterpret_cast<const char*>(t + 1), t[0]);
}

// The loop answered from the test's script, as a dialog would be; false when the answer leaves
// it to the input the test injects, so that the real loop runs.
bool answer_loop(WindowRef w, DialogAnswering* answerer) {
    Asked q;
    q.kind = AskKind::Dialog;
    q.title = title_of(w);
    for (UInt16 i = 1; i <= CountControls(w); ++i)
        q.lines.push_back(std::to_string(i) + " \"" + ControlTitleUTF8(GetIndexedControl(w, i)) +
                          "\"");
    Answer a;
    // True here keeps the real loop from running; RunAppModalLoopForWindow then records a failure
    // if nothing has ended the loop.
    if (!answerer->Take(q, &a)) return true;
    if (a.byInput) {
        answerer->Note("left to the injected input");
        return false;
    }
    const WindowKeys k = keys()[w];
    // 1 and 2 name roles, not places in the list above: answer 1 presses the default button even
    // if it was listed as control 5. Other numbers are the listed ones, so 3 is the third control.
    ControlRef c = a.cancel || a.button == 2 ? k.cancelButton
                   : a.button == 1          ? k.defaultButton
                                            : GetIndexedControl(w, UInt16(a.button));
    if (!c) {
        answerer->Fail("no control " + std::to_string(a.button) + " to end the modal loop");
        return true;
    }
    // Noted before the press, while the control is sure to exist to give its title.
    answerer->Note("pressed \"" + ControlTitleUTF8(c) + "\"");
    press(c);
    return true;
}

}  // namespace

// ---- focus

OSErr SetKeyboardFocus(WindowRef w, ControlRef c, ControlFocusPart part) {
    if (!IsValidWindowPtr(w)) return errInvalidWindowRef;
    if (!c) return ClearKeyboardFocus(w);
    if (GetControlOwner(c) != w) return errUnknownControl;
    // Asking for no part takes the focus away only from the control that has it; for another
    // control nothing changes.
    if (part == kControlFocusNoPart) {
        if (keys()[w].focus == c) return ClearKeyboardFocus(w);
        return noErr;
    }
    if (!focusable(c)) return errCouldNotFocus;
    // A negative part is a request for the next or previous part, not a real one, so it becomes
    // the edit text part.
    return move_focus(w, c, kControlFocusNoPart,
                      part < 0 ? ControlPartCode(kControlEditTextPart) : part);
}

OSErr GetKeyboardFocus(WindowRef w, ControlRef* c) {
    if (!c) return paramErr;
    *c = nullptr;
    if (!IsValidWindowPtr(w)) return errInvalidWindowRef;
    // find is used so that merely asking about a window does not add an entry for it.
    auto it = keys().find(w);
    if (it != keys().end()) *c = it->second.focus;
    return noErr;
}

OSErr ClearKeyboardFocus(WindowRef w) {
    if (!IsValidWindowPtr(w)) return errInvalidWindowRef;
    return move_focus(w, nullptr, kControlFocusNoPart, kControlFocusNoPart);
}

OSErr AdvanceKeyboardFocus(WindowRef w) { return step_focus(w, true); }
OSErr ReverseKeyboardFocus(WindowRef w) { return step_focus(w, false); }

// Null removes the default button. The control must belong to w, because the Return key of w will
// press it.
OSStatus SetWindowDefaultButton(WindowRef w, ControlRef c) {
    if (!IsValidWindowPtr(w)) return errInvalidWindowRef;
    if (c && GetControlOwner(c) != w) return errUnknownControl;
    keys()[w].defaultButton = c;
    return noErr;
}
OSStatus SetWindowCancelButton(WindowRef w, ControlRef c) {
    if (!IsValidWindowPtr(w)) return errInvalidWindowRef;
    if (c && GetControlOwner(c) != w) return errUnknownControl;
    keys()[w].cancelButton = c;
    return noErr;
}
OSStatus GetWindowDefaultButton(WindowRef w, ControlRef* c) {
    if (!c) return paramErr;
    *c = IsValidWindowPtr(w) && keys().count(w) ? keys()[w].defaultButton : nullptr;
    return IsValidWindowPtr(w) ? noErr : errInvalidWindowRef;
}
OSStatus GetWindowCancelButton(WindowRef w, ControlRef* c) {
    if (!c) return paramErr;
    *c = IsValidWindowPtr(w) && keys().count(w) ? keys()[w].cancelButton : nullptr;
    return IsValidWindowPtr(w) ? noErr : errInvalidWindowRef;
}

// A null c forgets the whole window. Otherwise each role is tested separately, as one control may
// be both the focus and a button. Unlike ClearKeyboardFocus, this sends no event and redraws
// nothing, so it does not call on a control that is going away.
void ForgetWindowFocus(WindowRef w, ControlRef c) {
    auto it = keys().find(w);
    if (it == keys().end()) return;
    WindowKeys& k = it->second;
    if (!c || k.focus == c) k.focus = nullptr;
    if (!c || k.defaultButton == c) k.defaultButton = nullptr;
    if (!c || k.cancelButton == c) k.cancelButton = nullptr;
    if (!c) keys().erase(it);
}

// The focused control gets first refusal of every key but Tab, so a field can keep Return or
// Escape for itself; only what it declines reaches the default and cancel buttons.
bool ControlWindowKey(WindowRef w, UInt8 keyCode, UInt8 charCode, UInt32 unicode,
                      UInt32 modifiers) {
    const WindowKeys k = keys()[w];
    // Shift is left out of the test because it only reverses the direction. Tab with command,
    // control or option goes to the focused control like other keys.
    const bool tab = charCode == '\t' && !(modifiers & (cmdKey | controlKey | optionKey));
    if (k.focus && !tab && KindOf(k.focus) &&
        KindOf(k.focus)->Key(k.focus, keyCode, charCode, unicode, EventModifiers(modifiers)))
        return true;
    if (tab) {
        // Tab is the program's own in a window with no field to move between.
        ControlRef before = k.focus;
        step_focus(w, !(modifiers & shiftKey));
        ControlRef after = nullptr;
        GetKeyboardFocus(w, &after);
        // A window with a single field keeps its focus and still uses up the Tab; with no focus
        // before or after, the key is left to the caller.
        return before || after;
    }
    if (charCode == '\r' || charCode == 0x03) return press(k.defaultButton);
    if (keyCode == kVK_Escape || ((modifiers & cmdKey) && charCode == '.'))
        return press(k.cancelButton);
    return false;
}

// ---- commands

OSStatus SendCommandToTarget(const HICommand& command, EventTargetRef target) {
    EventRef e = nullptr;
    if (CreateEvent(nullptr, kEventClassCommand, kEventCommandProcess, GetCurrentEventTime(), 0,
                    &e) != noErr)
        return eventNotHandledErr;
    SetEventParameter(e, kEventParamDirectObject, typeHICommand, sizeof command, &command);
    const OSStatus s = SendEventToEventTarget(e, target);
    ReleaseEvent(e);
    return s;
}

// A control without a command ID, or with ID 0, sends nothing and gives eventNotHandledErr, the
// same result as a command nobody took.
OSStatus SendControlCommand(ControlRef c) {
    HICommand command{};
    if (GetControlCommandID(c, &command.commandID) != noErr || !command.commandID)
        return eventNotHandledErr;
    command.attributes = kHICommandFromControl;
    command.control = c;
    return SendCommandToTarget(command, GetControlEventTarget(c));
}

OSStatus ProcessHICommand(const HICommand* command) {
    if (!command) return paramErr;
    // A command from elsewhere than a control starts at the window with the user focus.
    return SendCommandToTarget(*command, GetUserFocusEventTarget());
}

// ---- modal loops

OSStatus RunAppModalLoopForWindow(WindowRef w) {
    if (!IsValidWindowPtr(w)) return errInvalidWindowRef;
    loops().push_back(ModalLoop{w, false});
    // Searches by window at each call instead of keeping a reference, since a nested loop's push
    // may move the vector's storage. A window disposed of meanwhile also ends the loop.
    auto quit = [&] {
        for (const ModalLoop& l : loops())
            if (l.window == w) return l.quit || !IsValidWindowPtr(w);
        return true;
    };
    OSStatus result = noErr;
    DialogAnswering* answerer = DialogAnswering::Current();
    if (answerer && answer_loop(w, answerer)) {
        if (!quit()) answerer->Fail("the window's modal loop went on after its answer");
    } else {
        double lastEvent = ClockSeconds();
        while (!quit()) {
            EventRecord e;
            // The wait is at most 6 ticks, a tenth of a second, so a quit or a closed window is
            // noticed soon even without input.
            if (WaitNextEvent(everyEvent, &e, 6, nullptr)) {
                lastEvent = ClockSeconds();
                if (e.what == updateEvt) {
                    WindowRef u = reinterpret_cast<WindowRef>(e.message);
                    // The empty pair marks the window as updated; without it the same update event
                    // would keep coming back.
                    BeginUpdate(u);
                    EndUpdate(u);
                }
                continue;
            }
            // A stopped clock with no timer to run brings no more input, and a minute of it
            // with timers alone (a caret's blinking) none either: nothing could end the loop.
            if (!quit() && ClockIsManual() &&
                (EventsNextTimerDue() < 0 || ClockSeconds() - lastEvent > 60)) {
                // With the last event at 100 seconds and only timers left, the loop gives up once
                // the manual clock passes 160. A running clock never gets here.
                result = eventLoopTimedOutErr;
                break;
            }
        }
    }
    for (auto it = loops().begin(); it != loops().end(); ++it)
        if (it->window == w) {
            // Reached however the loop ended, so no entry outlives its call. The erase invalidates
            // the iterator, hence the break.
            loops().erase(it);
            break;
        }
    return result;
}

// Only sets the flag: the loop returns once the current event is dealt with, and an outer loop not
// before those nested in it have ended. With no loop running for w the result is
// errInvalidWindowRef.
OSStatus QuitAppModalLoopForWindow(WindowRef w) {
    for (ModalLoop& l : loops())
        if (l.window == w) {
            l.quit = true;
            return noErr;
        }
    return errInvalidWindowRef;
}

WindowRef GetModalLoopWindow() { return loops().empty() ? nullptr : loops().back().window; }
