/*
 * Turns Toolbox control events into calls on the edit-window handlers, so that drawing, cursor
 * changes and tool presses reach the right edit area. Create makes the control and records it in
 * one map keyed by ControlRef; ControlCallback and Track have just a control to go by and look the
 * area up there. A click runs from ControlCallback through Click to TrackToolPress, which sends
 * the mouse-down, follows the pointer in one of three ways and sends the mouse-up. The cursor
 * timer is armed again after a draw and after a press, and drawing_ puts it off in the middle of a
 * draw.
 */
#include "window/display/MacEditArea.h"

#include <map>

#include "color/management/CMDocument.h"
#include "document/canvas/Canvas.h"
#include "document/compositing/CompositeServices.h"
#include "platform/core/Ticks.h"
#include "platform/qd/QDRects.h"
#include "window/dispatch/MainDispatcher.h"
#include "window/document/DocEvent.h"
#include "window/document/EditWindow.h"
#include "window/document/EventDelegate.h"
#include "window/document/Zoom.h"
#include "window/objects/WindowObjects.h"

namespace {

// Built on first use, so it does not depend on the order in which static objects are constructed.
// An area is listed from a successful Create until its destructor.
std::map<ControlRef, LmvrMacEditArea*>& areas() {
    static std::map<ControlRef, LmvrMacEditArea*> m;
    return m;
}

const EditWindowServices& svc() { return edit_window_services(); }
// A service that was not installed counts as the answer no.
bool ask(bool (*f)()) { return f && f(); }

bool brush_tool_current() {
    return svc().current_tool && svc().current_tool() == kEditBrushTool;
}

// Rect takes its fields in the order top, left, bottom, right, and they are 16 bits wide, so the
// casts narrow the bounds.
Rect toolbox_rect(const TKVRect& r) {
    return Rect{SInt16(r.top), SInt16(r.left), SInt16(r.bottom), SInt16(r.right)};
}

Point global_mouse() {
    Point p;
    GetGlobalMouse(&p);
    return p;
}

}  // namespace

LmvrMacEditArea::LmvrMacEditArea(const TKVRect& bounds, canvas& doc, WindowRef window,
                                 bool brushCreator)
    : LmvrEditArea(bounds, doc, window, brushCreator) {}

LmvrMacEditArea::~LmvrMacEditArea() {
    // The timer holds this object's address as its data, so it has to go before the object does;
    // otherwise CursorUpdateTimer would run on freed memory.
    if (timer_) RemoveEventLoopTimer(timer_);
    // The control goes with the window; without its area it answers nothing.
    if (control_) areas().erase(control_);
}

// Uses find and not operator[], which would add a null entry for every unknown control asked
// about.
LmvrMacEditArea* LmvrMacEditArea::FromControl(ControlRef control) {
    auto it = areas().find(control);
    return it == areas().end() ? nullptr : it->second;
}

void LmvrMacEditArea::Create() {
    // Registered once for every edit area of the program.
    HIObjectClassRef cls = HIObjectFindClass(kClassID);
    if (!cls) {
        // The count of 4 passed to the registration below has to match this list.
        static const EventTypeSpec types[] = {{kEventClassControl, kEventControlDraw},
                                              {kEventClassControl, kEventControlSetCursor},
                                              {kEventClassControl, kEventControlClick},
                                              {kEventClassMouse, kEventMouseMoved}};
        if (HIObjectRegisterSubclass(kClassID, nullptr, 0, ControlCallback, 4, types, nullptr,
                                     &cls) != noErr)
            return;
    }
    // A second call keeps the control and timer already made.
    if (control_) return;
    ControlDefSpec def;
    def.classRef = cls;
    const Rect r = toolbox_rect(GetBounds());
    if (CreateCustomControl(GetWindow(), &r, &def, nullptr, &control_) != noErr) {
        // The other methods test control_ to learn whether there is a control, so a failed
        // creation must leave it null.
        control_ = nullptr;
        return;
    }
    areas()[control_] = this;
    // An interval of 0 makes the timer fire once, 0.1 s from now; after that it stays quiet until
    // its next fire time is set again.
    InstallEventLoopTimer(GetMainEventLoop(), 0.1, 0, CursorUpdateTimer, this, &timer_);
}

void LmvrMacEditArea::Show(bool show) {
    if (control_) {
        if (show)
            ShowControl(control_);
        else
            HideControl(control_);
    }
    LmvrEditArea::Show(show);
}

void LmvrMacEditArea::BoundsChanged() {
    if (!control_) return;
    const TKVRect& b = GetBounds();
    MoveControl(control_, short(b.left), short(b.top));
    SizeControl(control_, short(b.right - b.left), short(b.bottom - b.top));
}

// Setting the next fire time replaces the pending one, so a burst of calls gives a single firing,
// 0.1 s after the last call.
void LmvrMacEditArea::UpdateCursor() {
    if (timer_) SetEventLoopTimerNextFireTime(timer_, 0.1);
}

OSStatus LmvrMacEditArea::ControlCallback(EventHandlerCallRef, EventRef event, void*) {
    ControlRef control = nullptr;
    const OSStatus err = GetEventParameter(event, kEventParamDirectObject, typeControlRef,
                                           nullptr, sizeof control, nullptr, &control);
    if (err != noErr) return err;
    LmvrMacEditArea* area = FromControl(control);
    if (!area) return eventNotHandledErr;
    Point where{0, 0};
    unsigned long mods = 0;
    // The class is tested before the kind because kinds are numbered within their class, and a
    // mouse kind could share its number with a control kind.
    if (GetEventClass(event) == kEventClassMouse) {
        // A move with the button up, passed on by the document window.
        if (ask(svc().modal_dialog_up)) return noErr;
        if (OSStatus s = DocEvent::GetMouseFromEvent(event, where, mods)) return s;
        DocEvent e(area->GetWindow(), WinPoint(where), false, mods);
        if (e.IsValid()) EDI__null_event(e);
        return noErr;
    }
    switch (GetEventKind(event)) {
        case kEventControlDraw:
            // While this is set, CursorUpdateTimer does no cursor work and tries again later. The
            // ghost is erased before the canvas is updated, and the cursor timer is armed after
            // it.
            area->drawing_ = true;
            if (svc().erase_ghost) svc().erase_ghost(area);
            update_canvas(*area);
            area->UpdateCursor();
            area->drawing_ = false;
            return noErr;
        case kEventControlSetCursor: {
            if (edit_null_active()) return eventNotHandledErr;
            if (OSStatus s = DocEvent::GetMouseFromEvent(event, where, mods)) return s;
            Point local = where;
            // The window position is an optional parameter. When it is present the event is built
            // from window coordinates; otherwise the global point is used, and isLocal tells
            // DocEvent which of the two it got.
            const bool isLocal =
                GetEventParameter(event, kEventParamWindowMouseLocation, typeQDPoint, nullptr,
                                  sizeof local, nullptr, &local) == noErr;
            DocEvent e(area->GetWindow(), WinPoint(isLocal ? local : where), isLocal, mods);
            EDI__track_cursor(e);
            return noErr;
        }
        case kEventControlClick:
            return area->Click(event);
        default:
            return eventNotHandledErr;
    }
}

OSStatus LmvrMacEditArea::Click(EventRef event) {
    Point where{0, 0};
    unsigned long mods = 0;
    if (OSStatus s = DocEvent::GetMouseFromEvent(event, where, mods)) return s;
    DocEvent e(GetWindow(), WinPoint(where), false, mods);
    // The constructor stamped the event with the present time; the press needs the time it
    // happened, which is earlier if the event waited in the queue.
    e.when = UInt32(EventTimeToTicks(GetEventTime(event)));
    if (ask(svc().modal_dialog_up)) {
        // The dialog's filter sees the press; the tools never do. A dialog that takes clicks
        // in the document gets this one as its document event.
        PostEvent(mouseDown, 0);
        if (IEventDelegate* d = modalDelegate()) d->doMouseDown(e);
        return noErr;
    }
    TrackToolPress(e);
    return noErr;
}

// Sends mouse-down, tracking and mouse-up in that order. Tracking happens only if a tool is active
// after the mouse-down, but the mouse-up is sent either way. Works on a copy, since e is turned
// from the press into the release on the way.
void LmvrMacEditArea::TrackToolPress(const DocEvent& press) {
    DocEvent e = press;
    // Point stores v before h, so y comes first.
    const Point where{SInt16(e.globalPoint.y), SInt16(e.globalPoint.x)};
    if (svc().erase_ghost) svc().erase_ghost(this);
    if (svc().tool_stop_action) svc().tool_stop_action();
    EDI__mouse_down_event(e);
    if (ask(svc().tool_active)) {
        const bool held = brush_tool_current() && ask(svc().brush_holds_point);
        if (held) {
            FollowHeldPoint(e);
        } else if (brush_tool_current() && (!svc().freehand_strokes || svc().freehand_strokes())) {
            // The brush tool tracks the pen itself during its press.
            Track(control_, kControlButtonPart);
        } else {
            GrafPtr saved;
            GetPort(&saved);
            // GlobalToLocal converts by the current port, so the window's port is set for the
            // conversion and the earlier one put back. HandleControlClick then calls Track
            // repeatedly until the button is released.
            SetPortWindowPort(GetWindow());
            Point local = where;
            GlobalToLocal(&local);
            SetPort(saved);
            HandleControlClick(control_, local, EventModifiers(e.modifiers & 0xFFFF), Track);
        }
        // The release is where the mouse is now (a held point's: where it was let go).
        if (e.area && !held) e.SetFromWindowPoint(WinPoint(global_mouse()), false);
        e.when = TickCount();
        if (!held) e.modifiers = GetCurrentKeyModifiers();
    }
    EDI__mouse_up_event(e);
    UpdateCursor();
}

void LmvrMacEditArea::FollowHeldPoint(DocEvent& e) {
    // Each move is taken where the tracking read it, not where the mouse is by then: input
    // that came in a burst would otherwise move the point straight to the burst's last place,
    // which may be another click's.
    if (!e.area) return;
    GrafPtr port = GetWindowPort(GetWindow());
    WinPoint last = e.winPoint;
    DocEvent move = e;
    // The tool gets one null event at the press point before the first move is read.
    EDI__null_event(move);
    for (;;) {
        Point p{0, 0};
        UInt32 mods = 0;
        MouseTrackingResult r = kMouseTrackingMouseUp;
        TrackMouseLocationWithOptions(port, 0, kEventDurationForever, &p, &mods, &r);
        // Cancelling leaves e as the press, so the mouse-up that follows is sent at the press
        // point.
        if (r == kMouseTrackingUserCancelled) break;
        const WinPoint at(p);
        const bool released = r == kMouseTrackingMouseUp;
        // A release where the last move ended sends no further null event. With moves read at
        // (10,10) and (14,12), a release at (14,12) adds nothing, while one at (15,12) is sent as
        // a move first. In both cases e becomes the event at the release point.
        if (!released || at.x != last.x || at.y != last.y) {
            move = DocEvent(GetWindow(), at, true, mods);
            if (move.IsValid()) EDI__null_event(move);
            last = at;
        }
        if (released) {
            if (move.IsValid()) e = move;
            break;
        }
    }
}

// Called by HandleControlClick with nothing but the control, hence the map lookup. The mouse and
// modifiers are read afresh on each call.
void LmvrMacEditArea::Track(ControlRef control, ControlPartCode) {
    LmvrMacEditArea* area = FromControl(control);
    if (!area) return;
    DocEvent e(area->GetWindow(), WinPoint(global_mouse()), false, GetCurrentKeyModifiers());
    EDI__null_event(e);
    const bool dropper = svc().droppering && svc().droppering();
    // Pending window updates are left alone while the brush tool is current, unless the dropper is
    // in use.
    if (!brush_tool_current() || dropper) MainDispatcher::HandleOldUpdateEvents();
}

void LmvrMacEditArea::CursorUpdateTimer(EventLoopTimerRef timer, void* data) {
    auto* area = static_cast<LmvrMacEditArea*>(data);
    // Returning without a new fire time leaves the timer idle until UpdateCursor arms it.
    if (edit_null_active() || !brush_tool_current()) return;
    if (svc().ghost_visible && svc().ghost_visible(*area)) return;
    if (area->drawing_) {
        SetEventLoopTimerNextFireTime(timer, 0.05);
        return;
    }
    const Point mouse = global_mouse();
    Point local = mouse;
    GrafPtr saved;
    GetPort(&saved);
    SetPortWindowPort(area->GetWindow());
    GlobalToLocal(&local);
    SetPort(saved);
    Rect port;
    GetWindowPortBounds(area->GetWindow(), &port);
    // With the pointer outside the window's port the cursor is left alone.
    if (!PtInRect(local, &port)) return;
    // A null window makes the event take the current edit area. The validity test has to come
    // before SetFromWindowPoint, which uses the area without checking it.
    DocEvent e(nullptr);
    if (!e.IsValid()) return;
    e.SetFromWindowPoint(WinPoint(mouse), false);
    EDI__track_cursor(e);
}

void install_edit_area_composite_services(CompositeServices& s) {
    s.edit_area_canvas = [](const LmvrEditArea& area) { return area.GetCanvas(); };
    // A null canvas, or one without a window, gives a null port.
    s.window_port = [](canvas* c) { return c && c->window ? GetWindowPort(c->window) : nullptr; };
    // The picture is drawn inside the image area, beside the rulers' bands when they are shown.
    s.clip_image_area = [](const LmvrEditArea& area) {
        Rect r;
        clip_image_area(area, &r);
        // Clips the current port, so the caller must have set the port it draws in.
        ClipRect(&r);
    };
    // A managed document is shown through its transform; without one its pixels show as they are.
    s.apply_color_transform = [](canvas* c, UInt32* pixels, SInt32 row_bytes, short rows) {
        CMDocument* cm = c ? c->getCMDoc() : nullptr;
        // The sizes are cast to unsigned below, where a row_bytes of -1 would become 4294967295,
        // so zero and negative sizes leave the pixels untouched.
        if (!cm || !cm->enabled() || !pixels || row_bytes <= 0 || rows <= 0) return;
        CMSManager::ApplyTransform(cm->getCurrentTransform(), pixels, uint32_t(row_bytes),
                                   uint32_t(rows));
    };
}
