/*
 * Ties toolbox controls to the views of a document window. A Create makes the control and stores
 * the view's pointer as the control's reference; control_view turns that reference back, and the
 * toolbox callbacks use it to reach OnDraw, OnClick, OnSetCursor or the scroll bar. A view whose
 * Create failed keeps a null control_, which the showing, moving and invalidating methods test
 * for. Scroll positions travel both ways: UpdateBarPosition copies the canvas's visible part into
 * the bar, and ScrollBarActionProcPtr turns a movement of the bar into MoveViewport.
 */
#include "window/frame/DocControls.h"

#include <algorithm>

#include "document/canvas/Canvas.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "window/document/DocEvent.h"
#include "window/document/EditArea.h"
#include "window/frame/DocWindow.h"

namespace {

// The program's own control class (not the edit area's).
constexpr const char* kCustomControlClass = "com.lumivar.docwindow.customcontrol";

// QuickDraw's Rect holds 16-bit numbers, so a larger coordinate is pinned to the limit; a plain
// cast would wrap 40000 to -25536.
short clamp16(SInt32 v) { return short(std::clamp<SInt32>(v, -32768, 32767)); }

}  // namespace

LmvrControl* control_view(ControlRef control) {
    return control ? reinterpret_cast<LmvrControl*>(GetControlReference(control)) : nullptr;
}

// ---- LmvrControl

WindowRef LmvrControl::GetWindowRef() {
    LmvrWindow* w = GetLmvrWindow();
    return w ? w->GetWindowRef() : nullptr;
}

Rect LmvrControl::QDBounds() const {
    return Rect{clamp16(bounds_.top), clamp16(bounds_.left), clamp16(bounds_.bottom),
                clamp16(bounds_.right)};
}

void LmvrControl::Invalidate() {
    if (!control_) return;
    const Rect r = QDBounds();
    InvalWindowRect(GetControlOwner(control_), &r);
}

void LmvrControl::Show(bool show) {
    if (control_) {
        if (show)
            ShowControl(control_);
        else
            HideControl(control_);
    }
    // The base hears of it even without a control, as with the size box, which makes none.
    LmvrView::Show(show);
}

void LmvrControl::BoundsChanged() {
    if (!control_) return;
    MoveControl(control_, clamp16(bounds_.left), clamp16(bounds_.top));
    SizeControl(control_, clamp16(bounds_.right - bounds_.left),
                clamp16(bounds_.bottom - bounds_.top));
}

LmvrDocWindow* LmvrDocControl::GetDocWindow() {
    return dynamic_cast<LmvrDocWindow*>(GetLmvrWindow());
}

// ---- custom controls

void LmvrDocCustomControl::Create() {
    HIObjectClassRef cls = HIObjectFindClass(kCustomControlClass);
    // The first custom control made registers the class; later ones find it by name. If
    // registering fails, control_ stays null and the view has no control.
    if (!cls) {
        static const EventTypeSpec kEvents[] = {{kEventClassControl, kEventControlDraw},
                                                {kEventClassControl, kEventControlSetCursor},
                                                {kEventClassControl, kEventControlClick}};
        if (HIObjectRegisterSubclass(kCustomControlClass, nullptr, 0, ControlCallback, 3, kEvents,
                                     nullptr, &cls) != noErr)
            return;
    }
    WindowRef window = GetWindowRef();
    if (!window) return;
    const Rect r = QDBounds();
    ControlDefSpec def;
    def.classRef = cls;
    if (CreateCustomControl(window, &r, &def, nullptr, &control_) != noErr) {
        control_ = nullptr;
        return;
    }
    // The cast to LmvrControl comes before the pointer loses its type, because control_view reads
    // it back as exactly that type. Until this line an event for the new control finds no view,
    // and ControlCallback declines it.
    SetControlReference(control_, long(reinterpret_cast<intptr_t>(static_cast<LmvrControl*>(this))));
}

OSStatus LmvrDocCustomControl::ControlCallback(EventHandlerCallRef, EventRef event, void*) {
    ControlRef control = nullptr;
    const OSStatus err = GetEventParameter(event, kEventParamDirectObject, typeControlRef, nullptr,
                                           sizeof control, nullptr, &control);
    if (err != noErr) return err;
    LmvrControl* view = control_view(control);
    if (!control || !view) return eventNotHandledErr;
    switch (GetEventKind(event)) {
        case kEventControlDraw:
            view->OnDraw();
            return noErr;
        case kEventControlSetCursor:
        case kEventControlClick: {
            Point where;
            unsigned long modifiers = 0;
            if (const OSStatus e = DocEvent::GetMouseFromEvent(event, where, modifiers)) return e;
            const bool cursor = GetEventKind(event) == kEventControlSetCursor;
            DocEvent doc(GetControlOwner(control), WinPoint(where), cursor, modifiers);
            if (cursor) {
                view->OnSetCursor(&doc);
            } else {
                if (doc_window_services().remove_global_tooltip)
                    doc_window_services().remove_global_tooltip();
                view->OnClick(&doc);
            }
            return noErr;
        }
        default:
            return eventNotHandledErr;
    }
}

// ---- scroll bars

void LmvrDocScrollBar::Create() {
    WindowRef window = GetWindowRef();
    if (!window) return;
    const Rect r = QDBounds();
    // The starting numbers hold until UpdateBarPosition reads the canvas. Live tracking is on, so
    // the action procedure also runs while the thumb is dragged.
    if (CreateScrollBarControl(window, &r, 50, 0, 100, 100, true, ScrollBarActionProcPtr,
                               &control_) != noErr) {
        control_ = nullptr;
        return;
    }
    SetControlReference(control_, long(reinterpret_cast<intptr_t>(static_cast<LmvrControl*>(this))));
}

void LmvrDocScrollBar::UpdateBarPosition() {
    LmvrDocWindow* w = GetDocWindow();
    LmvrEditArea* area = w ? w->GetEditArea() : nullptr;
    if (!control_ || !area) return;
    const canvas& c = *area->GetCanvas();
    const SInt32 step = std::max<SInt32>(c.raster_scroll_divisor, 1);
    const long_rect& e = c.raster_frame;
    const long_rect& v = c.raster_visible;
    const SInt32 far = vertical_ ? e.bottom : e.right;
    const SInt32 nearV = vertical_ ? v.top : v.left;
    const SInt32 farV = vertical_ ? v.bottom : v.right;
    // Both numbers count in steps. With the frame ending at 1000, 200 to 600 visible and a step of
    // 2, the maximum is (1000 + 200 - 600) / 2 = 300 and the value 100.
    const SInt32 maximum = std::max<SInt32>(0, (far + nearV - farV) / step);
    const SInt32 value = nearV / step;
    if (maximum != GetControl32BitMaximum(control_)) {
        // The maximum goes first, since the toolbox pins a value to the control's present range.
        SetControl32BitMaximum(control_, maximum);
        SetControl32BitValue(control_, value);
    } else if (value != GetControl32BitValue(control_)) {
        SetControl32BitValue(control_, value);
    }
    // Read back rather than copied, so position_ holds what the control accepted.
    position_ = GetControl32BitValue(control_);
}

void LmvrDocScrollBar::ScrollBarActionProcPtr(ControlRef control, ControlPartCode part) {
    auto* bar = dynamic_cast<LmvrDocScrollBar*>(control_view(control));
    if (!bar) return;
    LmvrDocWindow* w = bar->GetDocWindow();
    LmvrEditArea* area = w ? w->GetEditArea() : nullptr;
    if (!area) return;
    const Rect& edit = area->GetCanvas()->view_rect;
    const SInt32 p = bar->vertical_ ? edit.bottom - edit.top : edit.right - edit.left;
    // Half the visible extent, or 16 when that extent is under 34 pixels: 400 gives 200, 33 gives
    // 16.
    const SInt32 page = p < 34 ? 16 : p / 2;
    SInt32 v = bar->position_;
    switch (part) {
        case kControlUpButtonPart: v -= 8; break;
        case kControlDownButtonPart: v += 8; break;
        case kControlPageUpPart: v -= page; break;
        case kControlPageDownPart: v += page; break;
        // During a drag the control already holds its new value; the old one is known from
        // position_.
        case kControlIndicatorPart: v = GetControl32BitValue(control); break;
        default: break;
    }
    // The inner max keeps the upper bound from falling below the lower, which std::clamp requires.
    v = std::clamp(v, GetControl32BitMinimum(control),
                   std::max(GetControl32BitMinimum(control), GetControl32BitMaximum(control)));
    if (v == bar->position_) return;
    SetControl32BitValue(control, v);
    // Old minus new: the down arrow passes -8 unless the range ends sooner.
    const int d = int(bar->position_ - v);
    bar->position_ = v;
    if (bar->vertical_)
        area->MoveViewport(0, d);
    else
        area->MoveViewport(d, 0);
}

// ---- separators

void LmvrDocSeparator::OnDraw() {
    WindowRef window = GetWindowRef();
    if (!window) return;
    GrafPtr saved;
    GetPort(&saved);
    SetPortWindowPort(window);
    PenNormal();
    // Times 257 spreads 8 bits over 16: 0x7E becomes 0x7E7E and 255 becomes 65535.
    const RGBColor c{UInt16(red_ * 257), UInt16(green_ * 257), UInt16(blue_ * 257)};
    RGBForeColor(&c);
    const Rect r = QDBounds();
    PaintRect(&r);
    // The colour belongs to the port, so black is put back for whoever draws there next.
    const RGBColor black{0, 0, 0};
    RGBForeColor(&black);
    SetPort(saved);
}
