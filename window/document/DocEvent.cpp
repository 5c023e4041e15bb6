/*
 * Builds the event the tools work with: one mouse position in global, window and picture
 * coordinates, with its modifiers, time, edit area and canvas. The constructors settle the area
 * first, from a window, the main canvas, a screen point or the current area, and
 * SetFromWindowPoint then derives the points. That order matters because the area itself computes
 * the picture point.
 */
#include "window/document/DocEvent.h"

#include "document/canvas/Canvas.h"
#include "platform/core/Ticks.h"
#include "platform/events/CarbonEvents.h"
#include "platform/qd/QDPorts.h"
#include "window/document/EditArea.h"
#include "window/objects/WindowObjects.h"

DocEvent::DocEvent(const EventRecord& record, bool isLocal, bool useMainCanvas) {
    Point p = record.where;
    // Converts by the current port, so a local record needs its own window's port to be current.
    if (isLocal) LocalToGlobal(&p);
    WindowRef w = nullptr;
    bool found = false;
    if (useMainCanvas) {
        if (canvas::main_buffer) {
            w = canvas::main_buffer->window;
            found = true;
        }
    } else {
        FindWindow(p, &w);
        // When FindWindow names no window, an edit area under the point can still supply one.
        if (!w) {
            if (LmvrEditArea* a = LmvrEditArea::GetFromPoint(p)) w = a->GetWindow();
        }
        found = w != nullptr;
    }
    window = w;
    WindowObject* object = found ? find_object(w) : nullptr;
    if (member(object, kWindowObjectEditWindow) && object->document() &&
        object->document()->edit_area) {
        canvas_ = object->document();
        area = canvas_->edit_area;
        SetFromWindowPoint(WinPoint(p), false);
    } else {
        winPoint = WinPoint(record.where);
        globalPoint = winPoint;
    }
    modifiers = record.modifiers;
    when = record.when;
}

DocEvent::DocEvent(WindowRef w, WinPoint point, bool isWindowPoint, unsigned long mods) {
    Initialize(w);
    // Without an area there is nothing to convert with, and the points keep their initial values.
    if (area) SetFromWindowPoint(point, isWindowPoint);
    modifiers = UInt32(mods);
}

DocEvent::DocEvent(WindowRef w) { Initialize(w); }

void DocEvent::Initialize(WindowRef w) {
    modifiers = 0;
    fromPlayback = false;
    when = TickCount();
    // A null window stands for the current edit area.
    area = w ? LmvrEditArea::GetFromWindow(w) : LmvrEditArea::GetCurrent();
    window = area ? area->GetWindow() : nullptr;
    canvas_ = area ? area->GetCanvas() : nullptr;
}

// Needs area and window to be set, as neither is checked here. The conversion goes through the
// window's port, and the caller's port is put back afterwards.
void DocEvent::SetFromWindowPoint(WinPoint point, bool isWindowPoint) {
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPortWindowPort(window);
    Point p = point;
    if (isWindowPoint) {
        winPoint = point;
        LocalToGlobal(&p);
        globalPoint = WinPoint(p);
    } else {
        globalPoint = point;
        GlobalToLocal(&p);
        winPoint = WinPoint(p);
    }
    SetPort(saved);
    const Point local = winPoint;
    Point picture;
    area->window_point_to_picture_point(&local, &picture);
    docPoint = DocPoint(picture);
}

void DocEvent::Export(EventRecord& record, bool local) const {
    record.what = EventKind(0);
    record.message = 0;
    record.where = local ? Point(winPoint) : Point(globalPoint);
    record.when = when;
    // The record holds 16 bits of modifiers, so higher ones are dropped: 0x10100 becomes 0x0100.
    record.modifiers = EventModifiers(modifiers & 0xFFFF);
}

LmvrDocWindow* DocEvent::GetDocWindow() const { return area ? area->GetDocWindow() : nullptr; }

OSStatus DocEvent::GetMouseFromEvent(EventRef event, Point& where, unsigned long& mods) {
    OSStatus err = GetEventParameter(event, kEventParamMouseLocation, typeQDPoint, nullptr,
                                     sizeof where, nullptr, &where);
    if (err != noErr) return err;
    UInt32 m = 0;
    err = GetEventParameter(event, kEventParamKeyModifiers, typeUInt32, nullptr, sizeof m,
                            nullptr, &m);
    // On failure mods keeps the caller's value, though where may already have been filled in.
    if (err == noErr) mods = m;
    return err;
}
