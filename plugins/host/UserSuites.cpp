/*
 * Gives plug-ins their user services: a progress display, conversion between 16.16 numbers and
 * Pascal text, and event handling while a plug-in's dialog is open. Both zvtModalFilterProc and
 * zvtProcessModalEvent go through modal_event, which sends each event to a handler by its kind;
 * only the second lets the program's windows take clicks and reports what changed. The handlers
 * switch the current port and resource file, so modal_event sets both again before it returns.
 * zvtEnterModalMenuState and zvtExitModalMenuState are meant as a pair around such a dialog.
 */
#include "plugins/host/UserSuites.h"

#include <cstring>
#include <new>
#include <string>

#include "brushes/library/CurrentBrush.h"
#include "commands/legacy/LegacyOperations.h"
#include "commands/menus/MenuUpdate.h"
#include "document/canvas/Canvas.h"
#include "document/undo/UndoStore.h"
#include "platform/core/MacTypes.h"
#include "platform/qd/QDPorts.h"
#include "platform/resources/Resources.h"
#include "platform/system/Sound.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/Menus.h"
#include "plugins/host/ArtSuites.h"
#include "plugins/host/HostState.h"
#include "plugins/host/PluginHost.h"
#include "plugins/host/PluginMenus.h"
#include "tools/cursor/CCursor.h"
#include "window/dispatch/MainDispatcher.h"
#include "window/document/EditArea.h"
#include "window/document/EditWindow.h"
#include "window/objects/WindowObjects.h"

namespace user_suites_state {
// The last progress step sent to the display, 0 to 65535. It is reset when a display starts, not
// when it closes.
uint16_t g_last_step = 0;
// One flag for each unsupported call, so that its notice appears once and not at every repeat.
bool g_swatch_noted = false, g_preview_mode_noted = false;
}  // namespace user_suites_state
using namespace user_suites_state;

namespace {

constexpr int kPaintingOverWindowCursor = 154;
// A window whose kind has either of these bits takes no clicks or mouse-overs during a plug-in's
// dialog.
constexpr long kNoPluginClicks = kWindowObjectEditWindow | kWindowObjectFrameStack;
constexpr UInt8 kBackspace = 8, kFunctionKeyChar = 0x10, kF4KeyCode = 0x76;
constexpr UInt8 kTabletProximityMessage = 250;
// The progress title: string list 27, item 8.
constexpr short kPluginStrings = 27, kProgressTitle = 8;

plugin_host_services& host() { return plugin_services(); }
const DispatcherServices& dispatcher() { return dispatcher_services(); }
// The services are optional function pointers; one that is not installed is skipped.
void call(void (*f)()) {
    if (f) f();
}
void beep() { SysBeep(1); }
void standard_cursor() { Vexlo::Lumivar::set_arrow_cursor(); }

// Pascal text of at most 255 bytes.
void to_pascal(const std::string& text, unsigned char* out) {
    // The length byte can count no further than 255, so longer text is cut. The buffer needs room
    // for n + 1 bytes, 256 at most.
    const size_t n = text.size() < 255 ? text.size() : 255;
    out[0] = static_cast<unsigned char>(n);
    std::memcpy(out + 1, text.data(), n);
}

// The whole number nearest the 16.16 value, halves rounded up.
long rounded(int32_t value) { return long((int64_t(value) + 0x8000) >> 16); }

// The text up to the first character that is no sign or digit, read as a whole number: one
// leading sign, then digits until the first other character. Numbers beyond what 16.16 holds
// stop at its limits rather than wrapping.
int32_t text_to_fixed(const unsigned char* text) {
    if (!text) return 0;
    const size_t n = text[0];
    size_t end = 0;
    // Finds the stretch of signs and digits first; the number is then read from its start. "12.5"
    // stops at the point and gives 12, while "3-4" passes whole here but gives 3, as the digit
    // loop below ends at the inner sign.
    while (end < n) {
        const unsigned char c = text[1 + end];
        if (c != '+' && c != '-' && (c < '0' || c > '9')) break;
        ++end;
    }
    size_t at = 0;
    bool negative = false;
    if (at < end && (text[1] == '+' || text[1] == '-')) {
        negative = text[1] == '-';
        ++at;
    }
    int64_t whole = 0;
    for (; at < end && text[1 + at] >= '0' && text[1 + at] <= '9'; ++at) {
        whole = whole * 10 + (text[1 + at] - '0');
        // Holding the value here keeps a long row of digits from overflowing. The limit is 0x8000
        // and not 0x7FFF because -32768 still fits 16.16: "-40000" gives -32768, and "40000" is
        // brought down to 32767 after the sign is applied.
        if (whole > 0x8000) whole = 0x8000;
    }
    if (negative) whole = -whole;
    if (whole > 0x7FFF) whole = 0x7FFF;
    // Shifted as unsigned because a left shift of a negative number is not defined in older C++
    // standards.
    return int32_t(uint32_t(int32_t(whole)) << 16);
}

AIErr set_progress_text(const unsigned char*) { return kNoErr; }
AIErr any(...) { return kNoErr; }

AIErr notice_once(bool& noted, const char* operation) {
    if (!noted) {
        // Set before the notice is shown, so a call arriving while it is up does not raise a
        // second one. The error is returned every time.
        noted = true;
        plugin_not_implemented(operation);
    }
    return kNotImplementedErr;
}
AIErr preview_color_swatch(void*, const void*, const void*) {
    return notice_once(g_swatch_noted, "zvtPreviewColorSwatch");
}
AIErr set_output_preview_mode(uint8_t) { return notice_once(g_preview_mode_noted, "zvtSetOutputPreviewMode"); }

// Meaningful only for events whose message carries a window, as update events do; for keys the
// same field holds character and key code.
WindowRef window_of(const EventRecord& e) { return reinterpret_cast<WindowRef>(static_cast<uintptr_t>(e.message)); }

void remove_tool_tip() {
    if (dispatcher().tool_tips_on && dispatcher().tool_tips_on()) call(dispatcher().remove_tool_tip);
}

// A point made local to the window, its port made current.
void to_local(WindowRef w, Point* where) {
    // The port has to be set first, since GlobalToLocal converts by the current port. The event's
    // own point is overwritten, so the caller gets it back in local coordinates.
    SetPortWindowPort(w);
    GlobalToLocal(where);
}

void null_event(EventRecord* e, WindowRef dialog_window, bool process) {
    WindowRef w = nullptr;
    const WindowPartCode part = FindWindow(e->where, &w);
    // The plug-in's dialog, the menu bar, window frames and windows without a window object all
    // end up null here and get the arrow.
    WindowObject* object = w && w != dialog_window && part == inContent ? find_object(w) : nullptr;
    if (!object) {
        standard_cursor();
        return;
    }
    if (!process || (object->kind() & kNoPluginClicks)) {
        Vexlo::Lumivar::CCursor::set_cursor(kPaintingOverWindowCursor);
        return;
    }
    to_local(w, &e->where);
    // The flag is raised only while the window's own handler runs, and is set to 0 afterwards
    // rather than to its former value.
    in_moveable_modal = 1;
    object->track_cursor(e);
    in_moveable_modal = 0;
}

// A menu pick during the dialog: only the first menu's items run, its first item is refused.
void menu_pick(long pick, short modifiers, bool process, int16_t* menu_item) {
    // MenuSelect and MenuKey leave the chosen menu's title highlighted; this clears it, also when
    // nothing was picked.
    HiliteMenu(0);
    if (pick == 0) return;
    // The menu is in the high word and the item in the low one: 0x00010003 is item 3 of menu 1.
    const short menu = short(pick >> 16), item = short(pick & 0xFFFF);
    if (!process) {
        if (menu == 1) {
            if (item == 1) beep();
            else if (dispatcher().do_menu) dispatcher().do_menu(pick, modifiers);
        }
        beep();
        return;
    }
    // From here on menu_item is written for menu 1 only. A pick in another menu leaves the -1 that
    // modal_event put there, so the plug-in can tell that no item was taken.
    if (menu != 1) {
        beep();
        return;
    }
    if (item == 1) {
        beep();
        if (menu_item) *menu_item = 1;
        return;
    }
    if (dispatcher().do_menu) dispatcher().do_menu(pick, modifiers);
    // Reported after the command has run, so the plug-in learns of an item whose work is already
    // done.
    if (menu_item) *menu_item = item;
}

void mouse_down(EventRecord* e, DialogRef dialog, WindowRef dialog_window, bool process, int16_t* menu_item) {
    WindowRef w = nullptr;
    const WindowPartCode part = FindWindow(e->where, &w);
    // Null for the plug-in's dialog and for windows without a window object; the cases below rely
    // on that to tell the program's windows from the rest.
    WindowObject* object = w != dialog_window ? find_object(w) : nullptr;
    switch (part) {
        case inMenuBar: {
            standard_cursor();
            // Both calls come before MenuSelect, because the menu is tracked inside it and a later
            // update would miss the menu the user sees.
            call(dispatcher().update_private_scrap);
            call(dispatcher().undo_paste_enables);
            menu_pick(MenuSelect(e->where), short(e->modifiers), process, menu_item);
            break;
        }
        case inContent:
            if (!process || !object || (object->kind() & kNoPluginClicks)) {
                beep();
                break;
            }
            to_local(w, &e->where);
            // Noted before the handler runs; the mouseUp case of modal_event clears it again.
            mouse_up_object = object;
            in_moveable_modal = 1;
            object->mouse_down_event(e);
            in_moveable_modal = 0;
            break;
        case inDrag:
            if (object) {
                // The program's windows drag themselves. The plug-in's dialog has no window object
                // and is moved by DragWindow, after which the slider screens are computed anew and
                // the default button is highlighted again.
                object->drag(e);
            } else if (w && w == dialog_window) {
                DragWindow(w, e->where, &dragLimitRect);
                call(dispatcher().compute_slider_screens);
                if (dispatcher().hilite_default) dispatcher().hilite_default(dialog);
            } else {
                beep();
            }
            break;
        case inGrow:
            if (object) object->grow(e);
            break;
        case inGoAway:
            standard_cursor();
            beep();
            break;
        case inZoomIn:
        case inZoomOut:
            standard_cursor();
            // TrackBox follows the mouse until release and is true only if it was let go inside
            // the box. Without a window object the box is tracked but nothing zooms.
            if (TrackBox(w, e->where, part) && object) object->zoom(part == inZoomOut);
            break;
        default:
            beep();
            break;
    }
}

void key_down(EventRecord* e, bool process, int16_t* menu_item) {
    if (!process) {
        beep();
        return;
    }
    // The low byte is the character, the one above it the key code. A message of 0x7610 gives 0x10
    // and 0x76, the F4 key; the character alone would not do, as function keys share it.
    const UInt8 ch = UInt8(e->message & charCodeMask), code = UInt8((e->message & keyCodeMask) >> 8);
    if ((e->modifiers & cmdKey) || (ch == kFunctionKeyChar && code == kF4KeyCode))
        call(dispatcher().update_private_scrap);
    // Only Command without Shift or Option reaches the menus; any other key falls through to the
    // beep.
    if ((e->modifiers & cmdKey) && !(e->modifiers & (shiftKey | optionKey))) {
        // A held key would otherwise run its menu command again at each repeat.
        if (e->what == autoKey) return;
        if (ch == kBackspace) {
            beep();
            return;
        }
        call(dispatcher().undo_paste_enables);
        // Passes true outright, since key_down has already returned when process is false.
        menu_pick(MenuKey(CharParameter(ch)), short(e->modifiers), true, menu_item);
        return;
    }
    beep();
}

void update_event(EventRecord* e, DialogRef dialog, WindowRef dialog_window, short plugin_file) {
    WindowRef w = window_of(*e);
    if (w && w == dialog_window) {
        SetPortWindowPort(dialog_window);
        // modal_event has switched to the program's resource file; the dialog's items may need the
        // plug-in's own, so that is current while DialogSelect draws them.
        UseResFile(plugin_file);
        DialogRef hit = nullptr;
        DialogItemIndex item = 0;
        if (DialogSelect(e, &hit, &item) && dispatcher().hilite_default) dispatcher().hilite_default(dialog);
        if (dispatcher().app_res_file) UseResFile(dispatcher().app_res_file());
        return;
    }
    if (!w) return;
    // The program's own dialogs (the progress display) have no window object: drawn as dialogs.
    if (DialogRef other = find_object(w) ? nullptr : GetDialogFromWindow(w)) {
        BeginUpdate(w);
        DrawDialog(other);
        EndUpdate(w);
        return;
    }
    // Begun and ended whatever the window, so that no update stays pending for ever.
    modal_draw_update(w, e);
}

// The modal filter and the modal event processing: the same road, the second letting the
// program's windows take clicks and mouse-overs and answering menu keys.
uint8_t modal_event(EventRecord* e, DialogRef dialog, bool process, int16_t* menu_item) {
    // Done before the null check, so that even a call without an event leaves no result of an
    // earlier one in menu_item or changed_mask.
    if (process) {
        if (menu_item) *menu_item = -1;
        changed_mask = 0;
    }
    if (!e) return 0;
    // The plug-in's resource file is remembered before the program's own is made current for the
    // handlers, and is put back at the end.
    const short plugin_file = CurResFile();
    remove_tool_tip();
    if (dispatcher().app_res_file) UseResFile(dispatcher().app_res_file());
    WindowRef dialog_window = dialog ? GetDialogWindow(dialog) : nullptr;
    switch (e->what) {
        case nullEvent:
            null_event(e, dialog_window, process);
            break;
        case mouseDown:
            mouse_down(e, dialog, dialog_window, process, menu_item);
            break;
        case mouseUp:
            mouse_up_object = nullptr;
            break;
        case keyDown:
        case autoKey:
            key_down(e, process, menu_item);
            break;
        case updateEvt:
            update_event(e, dialog, dialog_window, plugin_file);
            break;
        case activateEvt:
            modal_activate(*e);
            break;
        case osEvt: {
            // The top byte of the message tells the kinds of osEvt apart: 0xFA000000 gives 250,
            // tablet proximity.
            const UInt8 subtype = UInt8(e->message >> 24);
            if (subtype == suspendResumeMessage) {
                modal_suspend_resume(*e, dialog);
            } else if (subtype == kTabletProximityMessage) {
                modal_tablet_proximity(*e);
                // Passing false limits this to choosing the cursor; no window gets to track the
                // pen, even when process is true.
                null_event(e, dialog_window, false);
            }
            break;
        }
        default:
            break;
    }
    // A handler may have brought another window forward or taken the highlight from the dialog. It
    // goes back to the front before control returns to the plug-in.
    if (dialog_window && (FrontWindow() != dialog_window || !IsWindowHilited(dialog_window)))
        SelectWindow(dialog_window);
    // Needed even when the dialog never lost the front, because to_local makes the clicked
    // window's port current.
    if (dialog_window) SetPortWindowPort(dialog_window);
    UseResFile(plugin_file);
    return 1;
}

AIErr switch_to_brush_tool() {
    call_operation("set_tool", short(1));
    return kNoErr;
}

AIErr painting_cursor() {
    set_painting_cursor();
    return kNoErr;
}

AIPluginSuite* g_plugin = nullptr;
AIMacPluginSuite* g_mac_plugin = nullptr;
AIUserSuite* g_user = nullptr;
AIMacUserSuite* g_mac_user = nullptr;
ZVTUserSuite* g_zvt_user = nullptr;

}  // namespace

AIErr zvtUpdateProgress(int32_t current, int32_t maximum) {
    // The first call only opens the display; its amounts are not shown. The flag is set even
    // without a start_progress service, so the next call goes on to the fraction.
    if (!gProgressActive) {
        const std::string title = plugin_index_string(kPluginStrings, kProgressTitle);
        unsigned char pascal[256];
        to_pascal(title, pascal);
        if (host().start_progress) host().start_progress(pascal);
        gProgressActive = 1;
        g_last_step = 0;
        return kNoErr;
    }
    // A maximum of 0 shows nothing rather than dividing by it.
    if (maximum == 0) return kNoErr;
    // Scales to the 16-bit range: 1 of 4 is 16383.75, cut to 16383. Results outside the range are
    // held at 0 or 65535 below, since converting them to uint16_t directly would be undefined.
    const double fraction = double(current) / double(maximum) * 65535.0;
    const uint16_t step = fraction <= 0 ? 0 : fraction >= 65535.0 ? 65535 : uint16_t(fraction);
    // Draws only when the step has grown by more than 2: after 100, a step of 102 is skipped and
    // 103 is shown. Smaller steps than the last are ignored too, so the bar never runs backwards.
    if (int32_t(step) > int32_t(g_last_step) + 2) {
        if (host().progress_fraction) host().progress_fraction(step, true);
        g_last_step = step;
    }
    return kNoErr;
}

AIErr zvtCloseProgress() {
    // A second close, or one without a display, ends nothing; the flag is cleared either way and
    // the next update starts a new display.
    if (gProgressActive) call(host().end_progress);
    gProgressActive = 0;
    return kNoErr;
}

// Without a test_abort service the answer is that nothing was cancelled.
uint8_t zvtCancel() { return host().test_abort && host().test_abort() ? 1 : 0; }

AIErr zvtFixedToString(int32_t value, int16_t, unsigned char* out) {
    // The precision argument is not used. 0x00018000 (1.5) gives "2", and -1.5 gives "-1", as
    // halves go up.
    if (out) to_pascal(std::to_string(rounded(value)), out);
    return kNoErr;
}

// Every precision gives the whole number: the text holds no length byte of its own.
AIErr zvtIUFixedToString(int32_t value, int16_t, unsigned char* out) { return zvtFixedToString(value, 0, out); }

AIErr zvtIUFixedToStringUnits(int32_t value, unsigned char* out) {
    if (out) to_pascal(std::to_string(rounded(value)) + " pt", out);
    return kNoErr;
}

AIErr zvtStringToFixed(const unsigned char* text, int32_t* out) {
    if (out) *out = text_to_fixed(text);
    return kNoErr;
}
AIErr zvtIUStringToFixed(const unsigned char* text, int32_t* out) { return zvtStringToFixed(text, out); }
// The unit needs no handling of its own: in "12 pt" the reading stops at the blank and gives 12.
AIErr zvtIUStringUnitsToFixed(const unsigned char* text, int32_t* out) { return zvtStringToFixed(text, out); }

AIErr zvtGetUnitsString(int16_t units, unsigned char* out) {
    static const char* const kUnits[] = {" pt", " point", " points"};
    // A number outside 0 to 2 leaves the buffer as it was, still with kNoErr. Each text begins
    // with a blank, so it can be put straight after a number.
    if (out && units >= 0 && units <= 2) to_pascal(kUnits[units], out);
    return kNoErr;
}

uint8_t zvtModalFilterProc(void* dialog, void* event, int16_t*) {
    return modal_event(static_cast<EventRecord*>(event), static_cast<DialogRef>(dialog), false, nullptr);
}

uint8_t zvtProcessModalEvent(void* event, void* dialog, int16_t* menu_item, int32_t* changed) {
    const uint8_t handled = modal_event(static_cast<EventRecord*>(event), static_cast<DialogRef>(dialog), true, menu_item);
    // modal_event clears the mask at its start, so the value covers this one event.
    if (changed) *changed = int32_t(changed_mask);
    return handled;
}

uint8_t zvtProcessAppUpdate(void* event) {
    auto* e = static_cast<EventRecord*>(event);
    if (!e) return 0;
    remove_tool_tip();
    WindowRef w = window_of(*e);
    WindowObject* object = find_object(w);
    // Returns before BeginUpdate, so the window's update region is left as it is.
    if (object && (object->kind() & kWindowObjectEditWindow) && edit_null_active()) return 1;
    // The port is saved because drawing makes the updated window's port current; the plug-in gets
    // its own back.
    GrafPtr saved;
    GetPort(&saved);
    BeginUpdate(w);
    SetPortWindowPort(w);
    if (object) object->update_event(e);
    EndUpdate(w);
    SetPort(saved);
    // A window without a window object has its update begun and ended all the same, but 0 tells
    // the plug-in that nothing was drawn.
    return object ? 1 : 0;
}

AIErr zvtEnterModalMenuState(uint8_t with_limits) {
    modal_menu_state(true);
    if (with_limits) {
        // Notes the newest undo and redo entries as they stand at entry. Without a main buffer
        // both limits keep the values they had.
        if (canvas* c = canvas::main_buffer) {
            undo_plugin_limit = newest_entry(&c->undo_queue);
            redo_plugin_limit = newest_entry(&c->redo_queue);
        }
        DrawMenuBar();
    }
    return kNoErr;
}

AIErr zvtExitModalMenuState() {
    // Cleared whether or not the entry set them, so one exit serves both forms of
    // zvtEnterModalMenuState.
    undo_plugin_limit = nullptr;
    redo_plugin_limit = nullptr;
    modal_menu_state(false);
    return kNoErr;
}

uint16_t user_progress_step() { return g_last_step; }

const AIPluginSuite* zvtPluginInit() {
    // All twelve calls take any arguments, do nothing and answer kNoErr.
    if (!g_plugin) g_plugin = new (std::nothrow) AIPluginSuite{any, any, any, any, any, any, any, any, any, any, any, any};
    return g_plugin;
}

const AIMacPluginSuite* zvtMacPluginInit() {
    if (!g_mac_plugin) g_mac_plugin = new (std::nothrow) AIMacPluginSuite{any, any};
    return g_mac_plugin;
}

const AIUserSuite* zvtUserInit() {
    // Filled by position, so the order must follow the fields of AIUserSuite. Several of these
    // functions have the same type, such as zvtFixedToString and zvtIUFixedToString; the compiler
    // would not notice two of them swapped.
    if (!g_user)
        g_user = new (std::nothrow) AIUserSuite{zvtCancel,          zvtUpdateProgress,    set_progress_text,
                                                zvtCloseProgress,   zvtFixedToString,     zvtStringToFixed,
                                                zvtIUFixedToString, zvtIUStringToFixed,   zvtIUFixedToStringUnits,
                                                zvtIUStringUnitsToFixed, zvtGetUnitsString};
    return g_user;
}

const AIMacUserSuite* zvtMacUserInit() {
    if (!g_mac_user)
        g_mac_user = new (std::nothrow)
            AIMacUserSuite{zvtModalFilterProc, preview_color_swatch, zvtProcessAppUpdate, set_output_preview_mode};
    return g_mac_user;
}

const ZVTUserSuite* zvtZVTUserInit() {
    // By position as well: the last three share one type, so a wrong order among them would
    // compile and run the wrong call.
    if (!g_zvt_user)
        g_zvt_user = new (std::nothrow) ZVTUserSuite{zvtProcessModalEvent, zvtEnterModalMenuState,
                                                     zvtExitModalMenuState, switch_to_brush_tool, painting_cursor};
    return g_zvt_user;
}
