/*
 * Routes each event record to the object or service that handles it, and runs the idle work when
 * there is nothing to route. Dispatch first settles the idle bookkeeping, then sends presses,
 * keys, updates and activations to the helpers here; null and mouse-moved events end in idle_path,
 * which tracks the cursor and sets the next sleep. do_mouse_down records the pressed object in
 * mouse_up_object, and a later mouse-up goes to it. While a dialog is up, process_modal_event does
 * the routing with narrower rules. Both paths share the installed service table and the
 * process-wide flags, chiefly active_layer and in_moveable_modal.
 */
#include "window/dispatch/MainDispatcher.h"

#include <new>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/TileMemory.h"
#include "brushes/library/CurrentBrush.h"
#include "brushes/wet/WaterColorCommands.h"
#include "core/tablet/MacKVTablet.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/ObeyFrisket.h"
#include "palettes/panels/ChangesBool.h"
#include "platform/ae/AppleEvents.h"
#include "platform/core/Ticks.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDRegions.h"
#include "platform/resources/Resources.h"
#include "platform/system/Sound.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/Menus.h"
#include "scripts/playback/Playback.h"
#include "scripts/registry/ScriptRegistry.h"
#include "window/document/DocumentCreation.h"
#include "window/document/EditArea.h"
#include "window/document/EditWindow.h"
#include "window/frame/DocWindow.h"
#include "window/objects/WindowObjects.h"

UInt8 active_layer = 1;
UInt8 marquee_animate = 0;
UInt8 in_moveable_modal = 0;
Point cursor_point = {0, 0};
UInt8 can_quit = 0;
UInt8 were_done = 0;

MainDispatcher* MainDispatcher::sInstance = nullptr;

namespace {

// A copy of the installed table. Entries may be null, so each use tests its pointer first or goes
// through call().
DispatcherServices g_services;
// The window under the pointer at the last track_cursor. It is only compared, never dereferenced,
// so it may outlive its window.
WindowRef g_lastCursorWindow = nullptr;

constexpr short kCropTool = 9;
// Function keys share this character code, so key_down needs the key code as well to recognise F4.
constexpr UInt8 kFunctionKeyChar = 16;
constexpr UInt8 kF4KeyCode = 0x76;

// Meaningful only for update and activate events, whose message field carries the window pointer;
// in other events the field holds key codes or flags.
WindowRef window_of(const EventRecord& e) {
    return reinterpret_cast<WindowRef>(static_cast<uintptr_t>(e.message));
}

void arrow() {
    if (document_services().set_cursor) document_services().set_cursor(-1);
}

void erase_ghost(LmvrEditArea* area) {
    if (edit_window_services().erase_ghost) edit_window_services().erase_ghost(area);
}

short current_tool() {
    // Without the service the answer is 0, which is not kCropTool, so track_cursor takes its
    // non-crop branch.
    return document_services().current_tool ? document_services().current_tool() : 0;
}

void stop_alert(short id) {
    if (document_services().stop_alert) document_services().stop_alert(id);
}

void call(void (*f)()) {
    if (f) f();
}

// The document window follows its activation; an area without one makes its document the
// current one when activated.
void activate_document_window(LmvrEditArea* area, bool active) {
    if (!area) return;
    // The first route that exists wins: the installed service, then the document window, then the
    // canvas. Deactivating an area that has neither of the first two does nothing.
    if (g_services.activate_document_window)
        g_services.activate_document_window(area, active);
    else if (LmvrDocWindow* frame = area->GetDocWindow())
        frame->OnActivate(active);
    else if (active)
        make_buffer_active(area->GetCanvas());
}

void drain_tablet_proximity(EventRecord& event) {
    while (TMAC_KVTablet::HasNewProximityEvent()) {
        TKVTabletEventData data;
        // A record the hook declines ends the drain even if others are waiting; they are left for
        // the next null or mouse-moved event.
        if (!TMAC_KVTablet::ProximityChangeHook(event, data)) break;
        if (g_services.process_tablet_event) g_services.process_tablet_event(data);
    }
}

void playback_step_end(bool ok) {
    // The stop comes before global_pbs is read, so a stop that clears it finishes the session in
    // this same call.
    if (!ok) playback_stop(true);
    if (!global_pbs)
        session_finished();
    else if (single_stepping && !single_stepping_continue)
        session_exit_playback_single_step();
}

// Draws one update between the system's begin and end, with the window's port current.
void draw_update(WindowRef w, EventRecord* event) {
    // BeginUpdate limits drawing to the damaged region and empties the window's update region. The
    // pair therefore runs even for a window without an object; otherwise the system would keep
    // sending the same update.
    BeginUpdate(w);
    GrafPtr saved;
    GetPort(&saved);
    SetPortWindowPort(w);
    if (WindowObject* object = find_object(w)) object->update_event(event);
    SetPort(saved);
    EndUpdate(w);
}

void make_local(WindowRef w, Point* p) {
    GrafPtr saved;
    GetPort(&saved);
    // GlobalToLocal converts with the origin of the current port, so the window's port must be
    // current for the conversion and the caller's is put back afterwards.
    SetPortWindowPort(w);
    GlobalToLocal(p);
    SetPort(saved);
}

void key_down(EventRecord& event) {
    if (edit_null_active()) return;
    const UInt8 ch = UInt8(event.message & charCodeMask);
    const UInt8 code = UInt8((event.message & keyCodeMask) >> 8);
    // During full playback only Command-period acts, by aborting the script. Other keys beep and
    // go no further, so typing cannot mix with the recorded steps.
    if (full_playback) {
        if ((event.modifiers & cmdKey) && ch == '.') {
            aborted = true;
            playback_step_end(false);
        } else {
            SysBeep(1);
        }
        return;
    }
    // Command keys and F4 may lead to a clipboard command, so the private clipboard is brought up
    // to date before any handler below sees the key.
    if ((event.modifiers & cmdKey) || (ch == kFunctionKeyChar && code == kF4KeyCode))
        call(g_services.update_private_scrap);
    // The selector pop-up, while it is up, is offered the key first.
    if (WindowRef w = visible_selector_window())
        if (SRW__key_down_event(find_object(w), &event)) return;
    // A palette field being typed into takes its keys.
    if (g_services.focus_key && g_services.focus_key(event)) return;
    // Documents come last: they get only the keys that neither the selector nor a focused palette
    // field took.
    if (g_services.edit_key) g_services.edit_key(event);
}

void suspend_resume(const EventRecord& event) {
    if (event.message & resumeFlag) {
        active_layer = 1;
        if (event.message & convertClipboardFlag) call(g_services.update_private_scrap);
        if (g_services.show_palettes) g_services.show_palettes(false);
        activate_document_window(LmvrEditArea::GetCurrent(), true);
        return;
    }
    active_layer = 0;
    if (g_services.private_scrap_write && g_services.private_scrap_write() &&
        g_services.write_mac_scrap && g_services.write_mac_scrap()) {
        active_layer = 1;
        return;
    }
    if (g_services.hide_palettes) g_services.hide_palettes(false);
    // Suspending deactivates every window that has an edit area, whereas resuming activates only
    // the current one.
    for (WindowRef w = FrontWindow(); w; w = GetNextWindow(w))
        if (LmvrEditArea* area = LmvrEditArea::GetFromWindow(w))
            activate_document_window(area, false);
}

void activate(EventRecord& event) {
    WindowRef w = window_of(event);
    if (WindowObject* object = find_object(w)) object->activate_event(&event);
    const bool on = event.modifiers & activeFlag;
    if (LmvrEditArea* area = LmvrEditArea::GetFromWindow(w)) activate_document_window(area, on);
    WindowRef front = FrontWindow();
    // Activating another window, such as a palette, must not leave the current document looking
    // inactive, so it is activated again. A front window with a negative kind belongs to the
    // system, and then the document is left alone.
    if (LmvrEditArea* current = LmvrEditArea::GetCurrent();
        current && on && front && GetWindowKind(front) > 0 && current->GetWindow() != w)
        activate_document_window(current, true);
    call(g_services.menu_update);
}

// A runs the playback step and the check for a wait cut short before the common work; D goes
// straight to the common work and relies on the caller to have set the sleep.
enum class From { A, D };

// The idle path of null events, deferred updates and mouse-moved events.
short idle_path(EventRecord& event, IdleStateParams* idle, From from) {
    const UInt32 now = TickCount();
    if (from == From::A) {
        if (idle) idle->sleep = kIdlePassSleep;
        // Playback advances one step for each pass and returns at once, so no cursor tracking,
        // tile writing or text idling runs between steps.
        if (full_playback) {
            erase_ghost(LmvrEditArea::GetCurrent());
            playback_step_end(playback_step(global_pbs, false));
            return 0;
        }
        // An early wake-up only works out the rest of the wait. With waitStart 1000, waitLength 30
        // and now 1012, the sleep becomes 18 and the answer is 1.
        if (idle && now < idle->waitStart + idle->waitLength) {
            idle->sleep = idle->waitStart + idle->waitLength - now;
            return 1;
        }
        if (idle) idle->sleep = kIdlePassSleep;
    }
    if (!were_done && active_layer) {
        const short t = track_cursor(&event);
        // The tracking's answer can only shorten the sleep: 2 over a document replaces 30, while
        // 100 at rest leaves 30 standing.
        if (idle && UInt32(SInt32(t)) < idle->sleep) idle->sleep = UInt32(SInt32(t));
    }
    if (RIP_GetDiskError()) {
        stop_alert(kAlertDiskError);
        // Resetting the flag keeps the next idle pass from raising the same alert again.
        RIP_SetDiskError(false);
    }
    if (water_color_idle_step()) erase_ghost(LmvrEditArea::GetCurrent());
    if (idle) {
        // In the background the housekeeping starts at once; in front it waits for more than 150
        // ticks of quiet, so input at tick 1000 allows it from 1151. The unsigned subtraction
        // stays right when the tick count wraps. Once set, idle holds until Dispatch clears it
        // around a busy event.
        if (!active_layer || now - idle->lastEventTime > kWriteAheadTicks) idle->idle = 1;
        // Ten seconds without input: the freed tiles' pages kept for the next edit go back.
        if (now - idle->lastEventTime > kReturnReserveTicks) TileMemory::ReturnReserve();
        if (idle->idle) {
            resume_mem_with_mainbuf();
            const UInt8 flags = g_services.prefs_flags ? g_services.prefs_flags() : 0;
            // A true answer in the foreground sets the sleep to 0, so the loop comes straight back
            // to go on writing; in the background the sleep is kept, leaving time to other
            // programs. The overflow flag is looked at only when writing ahead is off or answered
            // false.
            if (!(flags & kPrefsNoWriteAhead) && RIP_write_dirty_buffer()) {
                if (active_layer) idle->sleep = 0;
            } else if (RIP_GetTempFileOverflow()) {
                RIP_SetTempFileOverflow(false);
                stop_alert(kAlertTempFileOverflow);
            }
        }
    }
    call(g_services.focus_caret_idle);
    // A sleep of 0 here means that tile writing is going on, since the cursor tracking never
    // answers less than 1; text idling waits until it is done.
    if (!were_done && idle && idle->sleep != 0 && canvas::main_buffer && g_services.text_loop)
        g_services.text_loop(canvas::main_buffer);
    return 0;
}

}  // namespace

void install_dispatcher_services(const DispatcherServices* services) {
    // The table is copied, so the caller's may go away afterwards. Passing null empties every
    // entry.
    g_services = services ? *services : DispatcherServices{};
}
const DispatcherServices& dispatcher_services() { return g_services; }

MainDispatcher& MainDispatcher::instance() {
    if (!sInstance) sInstance = new MainDispatcher;
    return *sInstance;
}

// References from instance() are dead after this. A later instance() call makes a new dispatcher,
// because the pointer is reset.
void MainDispatcher::finalize() {
    delete sInstance;
    sInstance = nullptr;
}

// The record comes by value, so handlers that turn its point into window coordinates change only
// this copy.
short MainDispatcher::Dispatch(EventRecord event, IdleStateParams* idle, bool) {
    can_quit = 0;
    // The kind of an osEvt is in bits 24 to 31 of the message; the cast drops anything above them.
    const bool mouseMoved =
        event.what == osEvt && UInt8(event.message >> 24) == mouseMovedMessage;
    if (idle) {
        idle->sleep = 0;
        const bool busy = event.what != nullEvent && !mouseMoved;
        const bool wasBusy = idle->busy;
        idle->busy = busy;
        // The first quiet event after a busy one restamps the time too. A long drag handled inside
        // one mouse-down thus does not count as inactivity once it ends.
        if (busy || wasBusy) {
            // Null, update and system events leave the ghost on the screen; other input removes it
            // before its handler runs.
            if (event.what != nullEvent && event.what != updateEvt && event.what != osEvt)
                erase_ghost(LmvrEditArea::GetCurrent());
            idle->idle = 0;
            marquee_animate = 0;
            idle->lastEventTime = TickCount();
        }
    }
    switch (event.what) {
        case nullEvent:
            drain_tablet_proximity(event);
            // A stroke drawn straight into its window leaves no update to wait for.
            update_thumbnails();
            return idle_path(event, idle, From::A);
        case mouseDown:
            if (full_playback)
                session_mouse_event(&event);
            else
                do_mouse_down(&event, false);
            break;
        case mouseUp:
            // The release goes to the object that took the press, wherever the pointer is by now.
            // The record's point is still in global coordinates.
            if (mouse_up_object) mouse_up_object->mouse_up_event(&event);
            break;
        case keyDown:
        case autoKey:
            key_down(event);
            break;
        case updateEvt: {
            update_thumbnails();
            WindowRef w = window_of(event);
            // A document's update is put off while edit_null_active() holds, and the event serves
            // as an idle pass. Without a BeginUpdate the update region stays, so the system sends
            // the event again.
            if (member(find_object(w), kWindowObjectEditWindow) && edit_null_active())
                return idle_path(event, idle, From::A);
            draw_update(w, &event);
            break;
        }
        case activateEvt:
            activate(event);
            break;
        case osEvt:
            if (UInt8(event.message >> 24) == suspendResumeMessage) {
                suspend_resume(event);
            } else if (mouseMoved) {
                drain_tablet_proximity(event);
                // A wait of 0 means the last pass wanted to go on at once, as tile writing does,
                // so the mouse movement counts as a null event and does not hold that work up.
                if (idle && idle->waitLength == 0) return idle_path(event, idle, From::A);
                if (idle) idle->sleep = kIdlePassSleep;
                return idle_path(event, idle, From::D);
            }
            break;
        case kHighLevelEvent:
            AEProcessAppleEvent(&event);
            break;
        default:
            break;
    }
    return 0;
}

bool MainDispatcher::HandleOldUpdateEvents() {
    WindowRef drawn = nullptr;
    EventRecord e;
    bool got = GetNextEvent(updateMask, &e);
    // Two updates in a row for one window end the loop, so a window that invalidates itself while
    // drawing cannot hold up the mouse tracking. The second event has been taken from the queue
    // and is not drawn here; the answer is then true.
    while (got && window_of(e) != drawn) {
        drawn = window_of(e);
        // No event record goes with these updates, so an object's update_event has to accept null.
        draw_update(drawn, nullptr);
        got = GetNextEvent(updateMask, &e);
    }
    return got;
}

short track_cursor(EventRecord* event) {
    WindowRef front = FrontWindow();
    // A system window in front that was also under the pointer last time keeps control of the
    // cursor; marquee, tool tips and tracking all pause.
    if (front && GetWindowKind(front) < 0 && front == g_lastCursorWindow) return kSleepAtRest;
    // Later assignments override earlier ones. With a selection and a tool tip showing, r goes
    // from 100 to 3 to 1, and ends at 2 if the pointer is over the document's content.
    short r = kSleepAtRest;
    LmvrEditArea* area = LmvrEditArea::GetCurrent();
    canvas* doc = area ? area->GetCanvas() : nullptr;
    if (doc) {
        if (g_services.is_selection && g_services.is_selection(doc)) {
            // Dispatch clears marquee_animate around input, so the first pass after it gets false
            // here and the following passes get true.
            if (g_services.put_marquee) g_services.put_marquee(area, marquee_animate);
            marquee_animate = 1;
            r = kSleepMarchingAnts;
        }
        SetPortWindowPort(area->GetWindow());
    }
    WindowRef w = nullptr;
    const WindowPartCode part = FindWindow(event->where, &w);
    const bool overArea = area && w && w == area->GetWindow();
    // The ghost belongs to the current document's content, so it goes as soon as the pointer is
    // over a title bar, another window or the desktop.
    if (area && !(overArea && part == inContent)) erase_ghost(area);
    if (g_services.tool_tips_on && g_services.tool_tips_on()) {
        if (!w || w != g_lastCursorWindow) call(g_services.remove_tool_tip);
        if (g_services.tool_tip_shown && g_services.tool_tip_shown()) r = kSleepToolTip;
    }
    if (area) {
        if (current_tool() == kCropTool) {
            if (g_services.animate_crop) g_services.animate_crop(area);
            if (g_services.crop_shown && g_services.crop_shown(doc)) r = kSleepToolTip;
        } else if (g_services.remove_crop_rect) {
            g_services.remove_crop_rect(area);
        }
    }
    // Saved before make_local below turns the event's point into window coordinates.
    cursor_point = event->where;
    if (part == inContent || part == inGrow) {
        if (overArea) r = kSleepOverDocument;
        if (WindowObject* object = find_object(w)) {
            make_local(w, &event->where);
            object->track_cursor(event);
        } else {
            arrow();
        }
    } else {
        arrow();
    }
    g_lastCursorWindow = w;
    return r;
}

void do_mouse_down(EventRecord* event, bool) {
    WindowRef w = nullptr;
    const WindowPartCode part = FindWindow(event->where, &w);
    WindowObject* object = find_object(w);
    // Cleared first, so that a press in a menu, a title bar or empty space leaves no earlier
    // object waiting for the release.
    mouse_up_object = nullptr;
    // A press on any other object's window dismisses the selector pop-up before the press itself
    // is handled.
    if (object && !member(object, kWindowObjectSelector))
        if (WindowRef selector = visible_selector_window()) deactivate_selector_window(selector);
    switch (part) {
        case inMenuBar:
            arrow();
            // These must come before MenuSelect, which holds control until the button is released:
            // the menus are shown in the state they have at that moment.
            call(g_services.update_private_scrap);
            call(g_services.undo_paste_enables);
            call(g_services.deactivate_obj_with_focus);
            {
                const long pick = MenuSelect(event->where);
                // A pick of 0, when nothing was chosen, is handed on as well, so do_menu has to
                // cope with it.
                if (g_services.do_menu) g_services.do_menu(pick, short(event->modifiers));
            }
            break;
        case inContent:
            if (object) {
                SetPortWindowPort(w);
                // Changes the caller's record: from here on the object sees the point in its own
                // window's coordinates.
                GlobalToLocal(&event->where);
                mouse_up_object = object;
                object->mouse_down_event(event);
            }
            break;
        case inDrag:
            if (object) object->drag(event);
            break;
        case inGrow:
            if (object) object->grow(event);
            break;
        case inGoAway:
            arrow();
            // TrackGoAway answers true only if the button is released inside the box, so sliding
            // off it cancels the close.
            if (TrackGoAway(w, event->where) && object) object->go_away();
            break;
        case inZoomIn:
        case inZoomOut:
            arrow();
            if (TrackBox(w, event->where, part) && object) object->zoom(part == inZoomOut);
            break;
        // A floating palette's collapse box folds it as its zoom box would.
        case inCollapseBox:
            arrow();
            if (TrackBox(w, event->where, part) && object) object->zoom(false);
            break;
        default:
            break;
    }
}

void update_thumbnails() {
    // While the button is down the change stays pending, so a whole drag costs one refresh after
    // the release and not one for each pass.
    if (!CChangesBool::m_MainLoopChange || Button()) return;
    auto update = document_services().update_void_dispatcher;
    if (CChangesBool::m_WasTracking) {
        call(g_services.refresh_mask_list);
        call(g_services.refresh_flo_list);
    } else if (update) {
        update(192, false);
        update(222, false);
    }
    if (update) update(355, false);
    CChangesBool::m_MainLoopChange = false;
    CChangesBool::m_WasTracking = false;
}

namespace {

void modal_mouse_down(EventRecord* event, DialogRef dialog, WindowRef dialogWindow) {
    WindowRef w = nullptr;
    const WindowPartCode part = FindWindow(event->where, &w);
    // The dialog's own window gets no object here, so that the cases below treat it as the dialog
    // and not as a palette. dialogWindow is null when no dialog was given, hence their separate
    // tests of w.
    WindowObject* object = w != dialogWindow ? find_object(w) : nullptr;
    switch (part) {
        case inMenuBar: {
            arrow();
            const long pick = MenuSelect(event->where);
            // MenuSelect leaves the chosen menu's title highlighted, and the refused picks below
            // never reach do_menu.
            HiliteMenu(0);
            if (pick == 0) break;
            // The menu id is in the high half and the item in the low half. Only menu 1 works
            // during a dialog, without its first item: 0x00010002 goes through, while 0x00010001
            // and 0x00020003 beep.
            if ((pick >> 16) == 1 && (pick & 0xFFFF) != 1 && g_services.do_menu)
                g_services.do_menu(pick, short(event->modifiers));
            else
                SysBeep(1);
            break;
        }
        case inSysWindow:
            SysBeep(1);
            break;
        case inContent:
            if (object) {
                // A press on a document is swallowed silently, one on a frame stack beeps, and
                // other objects such as palettes stay usable.
                if (member(object, kWindowObjectEditWindow)) break;
                if (member(object, kWindowObjectFrameStack)) {
                    SysBeep(1);
                    break;
                }
                SetPortWindowPort(w);
                GlobalToLocal(&event->where);
                mouse_up_object = object;
                // Within this code the flag is up only while an object handles a press or tracks
                // the cursor. The drag, grow and zoom cases act on objects only when reached
                // during such a call.
                in_moveable_modal = 1;
                object->mouse_down_event(event);
                in_moveable_modal = 0;
                call(g_services.preview_inval);
            } else if (w && w == dialogWindow) {
                if (g_services.preview_mouse_down) g_services.preview_mouse_down(event);
            } else {
                SysBeep(1);
            }
            break;
        case inDrag:
            if (in_moveable_modal && object) {
                object->drag(event);
            } else if (w && w == dialogWindow) {
                DragWindow(w, event->where, nullptr);
                // The drag may have taken the dialog to another place or screen, so what depends
                // on its position is worked out again.
                call(g_services.compute_slider_screens);
                if (g_services.hilite_default) g_services.hilite_default(dialog);
            } else {
                SysBeep(1);
            }
            in_moveable_modal = 0;
            break;
        case inGrow:
            if (in_moveable_modal && object) object->grow(event);
            in_moveable_modal = 0;
            break;
        case inGoAway:
            arrow();
            SysBeep(1);
            break;
        case inZoomIn:
        case inZoomOut:
            if (in_moveable_modal) {
                arrow();
                if (TrackBox(w, event->where, part) && object) object->zoom(part == inZoomOut);
            }
            in_moveable_modal = 0;
            break;
        default:
            SysBeep(1);
            break;
    }
}

void modal_null(EventRecord* event, WindowRef dialogWindow) {
    const bool preview = g_services.preview_shown && g_services.preview_shown();
    WindowRef w = nullptr;
    const WindowPartCode part = FindWindow(event->where, &w);
    // Over the dialog with a preview showing, the preview takes the event and the cursor handling
    // below is skipped.
    if (w == dialogWindow && part == inContent && preview) {
        if (g_services.preview_null_event) g_services.preview_null_event(event);
        return;
    }
    // The preview goes on rendering while the mouse is elsewhere.
    if (preview && event->what == nullEvent) call(g_services.preview_idle);
    if (part != inContent || !w) {
        arrow();
        return;
    }
    WindowObject* object = find_object(w);
    if (!object) {
        arrow();
    } else if (member(object, kWindowObjectEditWindow | kWindowObjectFrameStack)) {
        // Documents and frame stacks refuse presses while the dialog is up, so they show this
        // cursor in place of their own tracking.
        if (document_services().set_cursor) document_services().set_cursor(154);
    } else {
        make_local(w, &event->where);
        in_moveable_modal = 1;
        object->track_cursor(event);
        in_moveable_modal = 0;
    }
}

}  // namespace

void modal_suspend_resume(const EventRecord& event, DialogRef dialog) {
    if (event.message & resumeFlag) {
        active_layer = 1;
        if (event.message & convertClipboardFlag) call(g_services.update_private_scrap);
        if (g_services.show_palettes) g_services.show_palettes(false);
        // The dialog stays in front.
        if (LmvrEditArea* current = LmvrEditArea::GetCurrent()) activate_document_window(current, false);
        if (g_services.hilite_default) g_services.hilite_default(dialog);
    } else {
        // Suspending is the same with or without a dialog; only the resume differs, since it must
        // not activate the document.
        suspend_resume(event);
    }
}

void modal_tablet_proximity(EventRecord& event) { drain_tablet_proximity(event); }

void modal_activate(const EventRecord& event) {
    LmvrEditArea* current = LmvrEditArea::GetCurrent();
    // The active flag is not looked at: an activation or deactivation of any other window leaves
    // the current document inactive, the reverse of what activate() does.
    if (current && window_of(event) != current->GetWindow()) activate_document_window(current, false);
}

void modal_draw_update(WindowRef window, EventRecord* event) { draw_update(window, event); }

bool process_modal_event(EventRecord* event, DialogRef dialog, bool,
                         void (*update)(LmvrEditArea&)) {
    // The application's resource file is current only while the event is handled. The caller's is
    // restored at the end, so a return added in between would leave the wrong file current.
    const short savedResFile = CurResFile();
    if (g_services.app_res_file) UseResFile(g_services.app_res_file());
    if (g_services.tool_tips_on && g_services.tool_tips_on()) call(g_services.remove_tool_tip);
    changed_mask = 0;
    WindowRef dialogWindow = dialog ? GetDialogWindow(dialog) : nullptr;
    LmvrEditArea* current = LmvrEditArea::GetCurrent();
    switch (event->what) {
        case osEvt:
            if (UInt8(event->message >> 24) == suspendResumeMessage) {
                modal_suspend_resume(*event, dialog);
            } else if (UInt8(event->message >> 24) == mouseMovedMessage) {
                drain_tablet_proximity(*event);
                modal_null(event, dialogWindow);
            }
            break;
        case activateEvt:
            modal_activate(*event);
            break;
        case updateEvt: {
            WindowRef w = window_of(*event);
            if (IsDialogEvent(event)) {
                GrafPtr saved;
                GetPort(&saved);
                SetPortWindowPort(dialogWindow);
                DialogRef hit = nullptr;
                DialogItemIndex item = 0;
                // DialogSelect does its own BeginUpdate and EndUpdate, which is why this branch
                // has neither.
                DialogSelect(event, &hit, &item);
                if (w == dialogWindow && g_services.hilite_default)
                    g_services.hilite_default(dialog);
                SetPort(saved);
            } else {
                BeginUpdate(w);
                SetPortWindowPort(w);
                if (WindowObject* object = find_object(w)) object->update_event(event);
                // The document drawn while a dialog is up shows what the dialog laid into it
                // (an effect's preview, the mosaic's tiles), whoever hands its update on.
                if (current && w == current->GetWindow()) {
                    // Drawn after the object's own update and before EndUpdate, so it lies on top
                    // and stays within the damaged region. A caller without a drawing function
                    // gets update_canvas.
                    if (update)
                        update(*current);
                    else
                        update_canvas(*current);
                }
                EndUpdate(w);
            }
            break;
        }
        case mouseDown:
            modal_mouse_down(event, dialog, dialogWindow);
            break;
        case nullEvent:
            modal_null(event, dialogWindow);
            break;
        default:
            break;
    }
    // Handling the event may have brought a palette or document forward or dimmed the dialog; it
    // is selected again only then, which avoids needless activation events.
    if (dialogWindow && (FrontWindow() != dialogWindow || !IsWindowHilited(dialogWindow)))
        SelectWindow(dialogWindow);
    // The handlers above may leave another window's port current, while the dialog's code expects
    // to draw in its own.
    if (dialogWindow) SetPortWindowPort(dialogWindow);
    UseResFile(savedResFile);
    return true;
}

void modal_document_update(const EventRecord& null_event, DialogRef dialog, WindowRef document) {
    if (!document) return;
    RgnHandle pending = NewRgn();
    GetWindowRegion(document, kWindowUpdateRgn, pending);
    const bool waiting = !EmptyRgn(pending);
    // The region is only needed for the test, so it is disposed of before the early return.
    DisposeRgn(pending);
    if (!waiting) return;
    // The made-up update keeps the null event's time, point and modifiers; only the kind and the
    // window pointer in the message change.
    EventRecord update = null_event;
    update.what = updateEvt;
    update.message = UInt64(reinterpret_cast<uintptr_t>(document));
    // The update branch empties the document's update region through BeginUpdate, so the next null
    // event finds nothing waiting and returns early.
    process_modal_event(&update, dialog, false, [](LmvrEditArea& area) { update_canvas(area); });
}
