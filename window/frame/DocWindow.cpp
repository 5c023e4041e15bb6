/*
 * Builds a document window and carries it from creation to closing. LmvrMacDocWindow installs the
 * event handler and the tool tip timer, then CreateControls puts the edit area, scroll bars and
 * buttons in place; handle passes window, keyboard and mouse events to the methods. After a change
 * of size, resize_window fits the canvas's view rectangle to the port before the transforms are
 * rebuilt. Work outside the window goes through g_services, where an unset entry is skipped or has
 * a default answer. Closing runs CloseFile, then Dispose, which deletes the object, so nothing may
 * use it afterwards.
 */
#include "window/frame/DocWindow.h"

#include <algorithm>

#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "platform/core/Ticks.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDRegions.h"
#include "platform/tablet/TabletEvents.h"
#include "scripts/registry/ScriptRegistry.h"
#include "window/document/DocDrop.h"
#include "window/document/DocEvent.h"
#include "window/document/DocumentCreation.h"
#include "window/document/EditArea.h"
#include "window/display/MacEditArea.h"
#include "window/frame/BackgroundWindowState.h"
#include "window/frame/DocButtons.h"
#include "window/frame/DocControls.h"
#include "window/frame/DocSlider.h"
#include "window/objects/WindowObjects.h"

// Made with the document windows it follows, at program start.
Vexlo::Lumivar::Framework::DataSource<short> backgroundWindowStateDS(
    Vexlo::Lumivar::Framework::DataSourceNames::kBackgroundWindowSource,
    kBackgroundWindowMaximized, false);

namespace {

DocWindowServices g_services;
// The two buttons and the zoom slider at the left of the horizontal scroll bar.
constexpr SInt32 kZoomRowWidth = 222;
// The four buttons above the vertical scroll bar.
constexpr SInt32 kButtonColumnHeight = 59;

const DocWindowServices& svc() { return g_services; }

void reset_action() {
    if (svc().reset_action) svc().reset_action();
}

void erase_ghost(LmvrEditArea* area, bool invalidate) {
    if (svc().erase_ghost && area) svc().erase_ghost(area, invalidate);
}

void remove_overlay(LmvrEditArea* area) {
    if (svc().remove_overlay && area) svc().remove_overlay(area);
}

void arrow_cursor() {
    if (svc().set_arrow_cursor) svc().set_arrow_cursor();
}

bool in_modal() { return svc().in_modal_menu_state && svc().in_modal_menu_state(); }

// The current tool's say over a state change, held for the length of the change.
class StateChange {
public:
    // The constructor opens the change and the destructor ends it, so the early returns of
    // CloseFile end it too. The destructor uses change_ and the services alone, which lets it run
    // after the window object is gone.
    StateChange() : change_(svc().state_change_begin ? svc().state_change_begin() : nullptr) {}
    ~StateChange() {
        if (svc().state_change_end) svc().state_change_end(change_);
    }
    StateChange(const StateChange&) = delete;
    StateChange& operator=(const StateChange&) = delete;
    // Without a service the change is accepted.
    bool Accept() { return !svc().state_change_accept || svc().state_change_accept(change_); }

private:
    void* change_;
};

template <typename T>
OSStatus param(EventRef e, EventParamName name, EventParamType type, T* out) {
    return GetEventParameter(e, name, type, nullptr, sizeof(T), nullptr, out);
}

// Caps lock is not among them, so pressing it sends no key report from modifiers_changed.
constexpr UInt32 kWatchedModifiers = optionKey | cmdKey | shiftKey | controlKey;

}  // namespace

// The table is copied, so the caller's need not stay alive; null puts back the empty one.
void install_doc_window_services(const DocWindowServices* services) {
    g_services = services ? *services : DocWindowServices{};
}

const DocWindowServices& doc_window_services() { return g_services; }

// ---- LmvrWindow

namespace {
TKVRect port_bounds(WindowRef window) {
    Rect r{0, 0, 0, 0};
    GetWindowPortBounds(window, &r);
    return TKVRect(r.left, r.top, r.right, r.bottom);
}
}  // namespace

LmvrWindow::LmvrWindow(WindowRef window) : LmvrView(port_bounds(window)), window_(window) {}

// The toolbox converts with the current port, so this window's is set for the call and the
// caller's put back.
void LmvrWindow::GlobalToLocal(Point& p) const {
    GrafPtr saved;
    GetPort(&saved);
    SetPortWindowPort(window_);
    ::GlobalToLocal(&p);
    SetPort(saved);
}

void LmvrWindow::LocalToGlobal(Point& p) const {
    GrafPtr saved;
    GetPort(&saved);
    SetPortWindowPort(window_);
    ::LocalToGlobal(&p);
    SetPort(saved);
}

// ---- LmvrDocWindow

void LmvrDocWindow::CreateControls(canvas& doc, bool brushCreator) {
    const TKVRect b = bounds_;
    const PadMargins& p = PadArray[brushCreator ? 1 : 0];
    const SInt32 band = kScrollBarBand;
    // Inside the pads, the area leaves a band free at the right and the bottom for the bars.
    area_ = new LmvrMacEditArea(TKVRect(b.left + p.left, b.top + p.top,
                                        b.right - p.right - band, b.bottom - p.bottom - band),
                                doc, window_, brushCreator);
    area_->SetDocWindow(this);
    area_->BindAll();
    AddChild(*area_);
    // The vertical bar stretches down and follows the right edge, the horizontal one stretches
    // across and follows the bottom.
    vertical_ = new LmvrDocScrollBar(TKVRect(b.right - p.right - band, b.top + p.top,
                                             b.right - p.right + 1, b.bottom - p.bottom - band + 1));
    vertical_->BindRightStretch();
    AddChild(*vertical_);
    // Without the Brush Creator the zoom slider takes the bar's left end.
    const SInt32 zoomRow = brushCreator ? 0 : kZoomRowWidth;
    // The bar begins 222 pixels in, where the row of buttons and slider ends.
    horizontal_ = new LmvrDocScrollBar(TKVRect(b.left + p.left + zoomRow, b.bottom - p.bottom - band,
                                               b.right - p.right - band + 1,
                                               b.bottom - p.bottom + 1));
    horizontal_->BindBottomStretch();
    AddChild(*horizontal_);
    // The Brush Creator's window gets the two bars alone, with no buttons, slider or size box.
    if (brushCreator) return;
    const SInt32 L = b.left, T = b.top, R = b.right, B = b.bottom;
    auto top_right = [&](LmvrView* v) {
        v->BindTopRight();
        AddChild(*v);
    };
    auto bottom_left = [&](LmvrView* v) {
        v->BindBottomLeft();
        AddChild(*v);
    };
    // The column of buttons above the vertical bar, each 14 high with a dark line below it.
    top_right(new LmvrTracingPaperButton(TKVRect(R - 14, T, R, T + 14)));
    top_right(new LmvrDocSeparator(TKVRect(R - 14, T + 14, R, T + 15), 0));
    top_right(new LmvrGridButton(TKVRect(R - 14, T + 15, R, T + 29)));
    top_right(new LmvrDocSeparator(TKVRect(R - 14, T + 29, R, T + 30), 0));
    top_right(color_button_ = new LmvrColorManagementButton(TKVRect(R - 14, T + 30, R, T + 44)));
    top_right(new LmvrDocSeparator(TKVRect(R - 14, T + 44, R, T + 45), 0));
    top_right(impasto_button_ = new LmvrImpastoButton(TKVRect(R - 14, T + 45, R, T + 59)));
    top_right(new LmvrDocSeparator(TKVRect(R - 15, T, R - 14, T + 59), 0x7E7E7E));
    // The column's four buttons of 14 and the three lines of 1 between them make these 59 pixels.
    vertical_->Resize(0, kButtonColumnHeight, true, false);
    // The row at the left of the horizontal bar: selection mode, navigator, zoom slider.
    bottom_left(frisket_button_ = new LmvrFrisketSelectButton(TKVRect(L + 1, B - 14, L + 16, B)));
    bottom_left(new LmvrDocSeparator(TKVRect(L + 16, B - 14, L + 17, B), 0));
    bottom_left(new LmvrNavigatorButton(TKVRect(L + 17, B - 14, L + 33, B)));
    bottom_left(new LmvrDocSeparator(TKVRect(L + 33, B - 14, L + 34, B), 0));
    scale_slider_ = new LmvrDocScaleSlider(TKVRect(L + 34, B - 14, L + kZoomRowWidth, B));
    bottom_left(scale_slider_);
    bottom_left(new LmvrDocSeparator(TKVRect(L, B - 15, L + kZoomRowWidth, B - 14), 0x7E7E7E));
    auto* grow = new LmvrDocSizeBox(TKVRect(R - band, B - band, R, B));
    grow->SetBindings({false, true, false, true});
    AddChild(*grow);
}

void LmvrDocWindow::ShowControls(bool show) {
    if (!area_) return;
    for (LmvrView* child : GetChildren())
        if (child != area_) child->Show(show);
    const PadMargins& p = area_->GetPad();
    // Hidden bars give their band to the picture.
    const SInt32 band = show ? kScrollBarBand : 0;
    const TKVRect was = area_->GetBounds();
    const TKVRect now(bounds_.left + p.left, bounds_.top + p.top, bounds_.right - p.right - band,
                      bounds_.bottom - p.bottom - band);
    if (now.left != was.left || now.top != was.top || now.right != was.right ||
        now.bottom != was.bottom) {
        area_->SetBounds(now);
        area_->BoundsChanged();
        resize_window();
        area_->set_view_transform();
    }
    Rect port{0, 0, 0, 0};
    GetWindowPortBounds(window_, &port);
    // The whole port is repainted, since the places the controls left or took are stale.
    InvalWindowRect(window_, &port);
}

void LmvrDocWindow::ShowScrollBars(bool show) {
    // Brought up to date first, so the bars do not appear at an old position.
    if (show) UpdateScrollBarPositions();
    ShowControls(show);
    if (area_) area_->compute_edit_rect();
}

namespace {
// Going into full screen clears these and coming out sets them again, so both ways must use the
// same list.
constexpr WindowAttributes kFramedAttributes = kWindowHorizontalZoomAttribute |
                                               kWindowVerticalZoomAttribute |
                                               kWindowCollapseBoxAttribute | kWindowResizableAttribute;
}

void LmvrDocWindow::window_into_full_screen() {
    if (full_screen_ || !area_) return;
    Rect global{0, 0, 0, 0};
    GetWindowBounds(window_, kWindowContentRgn, &global);
    // The record of the old place, taken before the attributes and bounds change;
    // window_out_of_full_screen restores from it.
    saved_window_rect_ = global;
    // The screen window's desktop is the one screen there is; the menu bar stays in sight.
    Rect screen{0, 0, 0, 0};
    GetRegionBounds(GetGrayRgn(), &screen);
    // With a menu bar 22 high, a screen starting at 0 is used from 22 down.
    screen.top = short(std::max<int>(screen.top, GetMBarHeight()));
    // Nothing has been switched yet, so a screen without room leaves the window as it was.
    if (screen.bottom <= screen.top || screen.right <= screen.left) return;
    ChangeWindowAttributes(window_, kWindowNoTitleBarAttribute, kFramedAttributes);
    // Set before the bounds change, because the event that SetWindowBounds raises can reach
    // resize_window, which reads the flag to decide about pads and bars.
    full_screen_ = true;
    SetWindowBounds(window_, kWindowContentRgn, &screen);
    ShowControls(false);
    area_->compute_edit_rect();
}

void LmvrDocWindow::window_out_of_full_screen() {
    if (!full_screen_ || !area_) return;
    ChangeWindowAttributes(window_, kFramedAttributes, kWindowNoTitleBarAttribute);
    // Cleared before the bounds change for the same reason, so the refit leaves room for pads and
    // bars again.
    full_screen_ = false;
    SetWindowBounds(window_, kWindowContentRgn, &saved_window_rect_);
    UpdateScrollBarPositions();
    ShowControls(true);
    area_->compute_edit_rect();
}

void LmvrDocWindow::resize_window() {
    if (!area_) return;
    canvas& c = *area_->GetCanvas();
    Rect port{0, 0, 0, 0};
    GetWindowPortBounds(window_, &port);
    short w = short(port.right - port.left), h = short(port.bottom - port.top);
    const PadMargins& p = area_->GetPad();
    // In full screen the whole port counts as picture space; otherwise the pads and the bar band
    // come off.
    if (!full_screen_) {
        w = short(w - (p.left + p.right + kScrollBarBand));
        h = short(h - (p.top + p.bottom + kScrollBarBand));
    }
    c.view_rect = Rect{p.top, p.left, short(p.top + h), short(p.left + w)};
    // The middle of the view in 16.16: multiplying by 32768 halves and converts at once, so an odd
    // width keeps its half pixel. Left 10 and width 801 give 821 × 32768, which is 410.5.
    c.window_anchor =
        CFixedPoint2(Fixed((2 * p.left + w) * 32768), Fixed((2 * p.top + h) * 32768));
    // The rectangle and the anchor must be in place before the transforms are rebuilt.
    c.BuildTransforms();
    area_->compute_edit_rect();
}

void LmvrDocWindow::BoundsChanged() {
    if (!area_) return;
    resize_window();
    area_->set_view_transform();
    Rect port;
    GetWindowPortBounds(window_, &port);
    InvalWindowRect(window_, &port);
    // Last, because the bars read the canvas's visible rectangle.
    UpdateScrollBarPositions();
}

void LmvrDocWindow::UpdateScrollBarPositions() {
    if (vertical_) vertical_->UpdateBarPosition();
    if (horizontal_) horizontal_->UpdateBarPosition();
}

void LmvrDocWindow::BringWindowToFront() {
    WindowObject* object = find_object(window_);
    if (!object) return;
    // The object is taken out and put in again just ahead of the first edit object, so the list
    // follows the windows' front order.
    unlink_object(object);
    link_before_first_edit_object(object);
}

void LmvrDocWindow::Dispose() {
    // A tool tip timer that still fires sees this and returns.
    disposing_ = true;
    reset_action();
    // The canvas and the window object are looked up now, while the window still exists.
    canvas* doc = area_ ? area_->GetCanvas() : nullptr;
    WindowObject* object = find_object(window_);
    // A ghost still shown is erased in the window, which must still be there for it.
    if (area_) area_->dropBrushGhost();
    DisposeWindow(window_);
    if (svc().remove_from_window_menu && area_) svc().remove_from_window_menu(area_);
    if (object) {
        attach_object(window_, nullptr);
        delete object;
    }
    // The canvas leaves the list before it is disposed of, so a search of the list cannot meet a
    // dead one.
    std::erase(buffers, doc);
    // The edit area reads its document as it goes: it goes first.
    if (area_) {
        RemoveChild(area_);
        area_ = nullptr;
    }
    if (doc) {
        // main_buffer would otherwise keep pointing at the disposed canvas.
        if (canvas::main_buffer == doc) canvas::main_buffer = nullptr;
        dispose_picture(doc);
    }
    if (svc().clear_drawing_buffer) svc().clear_drawing_buffer();
    // The object must have been made with new, and callers may not touch it after Dispose.
    delete this;
}

// Returns false when the window stays open: there is no area, the current tool refuses the change,
// or test_changes turns it down. After true the object is gone.
bool LmvrDocWindow::CloseFile(bool ask) {
    if (!area_) return false;
    canvas* doc = area_->GetCanvas();
    StateChange change;
    if (!change.Accept()) return false;
    // An underpainting still previewed becomes the picture: the question and the saving see it.
    if (svc().apply_underpainting) svc().apply_underpainting();
    // A frame stack keeps its frame without a question; a script playing back closes without
    // one.
    if (!full_playback && !(svc().store_frame_stack_frame && svc().store_frame_stack_frame(doc)) &&
        ask && svc().test_changes && !svc().test_changes(doc))
        return false;
    // Everything the closing reports of the document is taken while it is there.
    const TKVStringUTF8 name = doc->getFileName();
    // A canvas flagged as a clone source closes quietly, with no closing report, menu rebuild or
    // record. These answers are read into locals because some are needed after the canvas is gone.
    const bool hidden = (doc->flags & kCruiserCloneSource) != 0;
    const bool wasCloneSource = svc().is_clone_source && svc().is_clone_source(doc);
    // Asked before another document is made current, which would change the answer.
    const bool notCurrent = !area_->IsCurrent();
    if (!hidden && svc().document_closing) svc().document_closing(doc->getFullPathPOSIX(), doc->getFrame());
    if (doc->brush_lab_canvas && svc().brush_creator_closing) svc().brush_creator_closing(doc);
    if (IsWindowHilited(window_) || area_->IsCurrent()) {
        canvas* next = nullptr;
        // Walks back through the windows behind this one and takes the first ordinary document,
        // passing over windows without an edit area and canvases flagged as clone sources.
        for (WindowRef w = GetNextWindow(window_); w && !next; w = GetNextWindow(w)) {
            LmvrEditArea* a = LmvrEditArea::GetFromWindow(w);
            if (a && a != area_ && !(a->GetCanvas()->flags & kCruiserCloneSource))
                next = a->GetCanvas();
        }
        if (next) {
            // The next document takes over before Dispose, while both documents still exist.
            SelectWindow(next->window);
            make_buffer_active(next);
        } else {
            goto_buffer(nullptr);
        }
    }
    Dispose();  // this object is gone from here on
    // After Dispose the code uses locals and services alone; name was taken while the canvas
    // existed.
    if (!hidden && svc().rebuild_window_menu) svc().rebuild_window_menu();
    if (wasCloneSource && svc().clone_source_closed) svc().clone_source_closed();
    if (!hidden && svc().record_close) svc().record_close(notCurrent, name);
    return true;
}

void LmvrDocWindow::OnActivate(bool active) {
    if (!area_) return;
    if (active) {
        area_->UpdateCursor();
        if (!area_->IsCurrent()) make_buffer_active(area_->GetCanvas());
        // A document that carries its own source image clones from it again.
        canvas* doc = area_->GetCanvas();
        if (doc && !(doc->flags & kCruiserCloneSource)) doc->SwitchCloneSource(true);
    } else {
        erase_ghost(area_, false);
    }
    // The document's own settings (auto-painting's, the composition grids' palettes) follow it.
    area_->OnActivate(active);
    if (svc().menu_update) svc().menu_update();
}

std::wstring LmvrDocWindow::ToolTipTextAt(Point local) const {
    for (LmvrView* v : GetChildren()) {
        // Over the picture there is no text; the first other child that holds the point answers,
        // its right and bottom edges excluded.
        if (v == area_) continue;
        const TKVRect& b = v->GetBounds();
        if (local.h >= b.left && local.h < b.right && local.v >= b.top && local.v < b.bottom)
            return v->GetToolTipString();
    }
    return {};
}

Point LmvrDocWindow::GetIdealSize() const {
    if (!area_) return Point{0, 0};
    const canvas& c = *area_->GetCanvas();
    const PadMargins& p = area_->GetPad();
    // 64 bits because the product can pass 32: 3000 pixels at 1600 % is 3000 × 1048576, over 3.1
    // billion.
    const SInt64 w = (SInt64(c.width) * c.view_scale) >> 16;
    const SInt64 h = (SInt64(c.height) * c.view_scale) >> 16;
    SInt64 width = w + kScrollBarBand + p.left + p.right;
    SInt64 height = h + kScrollBarBand + p.top + p.bottom;
    if (!c.brush_lab_canvas) {
        // No larger than the content of a window on the space documents may take.
        Rect space;
        GetMaxEditWindowRect(space);
        const WindowFrameMetrics m = GetWindowFrameMetrics(kDocumentWindowClass);
        // Frame and title bar come off the space, since the result is the size of the content.
        width = std::min<SInt64>(width, space.right - space.left - m.left - m.right - 2);
        height = std::min<SInt64>(height, space.bottom - space.top - m.titleBar - m.bottom - 2);
    }
    // Point puts v first, so height comes before width; both are held to what a short can take.
    return Point{short(std::clamp<SInt64>(height, 0, 32767)),
                 short(std::clamp<SInt64>(width, 0, 32767))};
}

LmvrDocWindow* LmvrDocWindow::GetCurrent() {
    LmvrEditArea* area = LmvrEditArea::GetCurrent();
    return area ? area->GetDocWindow() : nullptr;
}

// ---- LmvrMacDocWindow

namespace {
// handle sees just the kinds listed here, so a new case there needs its entry. Update, content
// clicks and the tablet kinds have no case and go back as not handled.
const EventTypeSpec kWindowEvents[] = {
    {kEventClassWindow, kEventWindowBoundsChanged},
    {kEventClassWindow, kEventWindowCollapse},
    {kEventClassWindow, kEventWindowDragCompleted},
    {kEventClassWindow, kEventWindowGetMinimumSize},
    {kEventClassWindow, kEventWindowClose},
    {kEventClassWindow, kEventWindowGetClickActivation},
    {kEventClassWindow, kEventWindowActivated},
    {kEventClassWindow, kEventWindowDeactivated},
    {kEventClassWindow, kEventWindowCursorChange},
    {kEventClassWindow, kEventWindowGetIdealSize},
    {kEventClassWindow, kEventWindowUpdate},
    {kEventClassWindow, kEventWindowClickContentRgn},
    {kEventClassWindow, kEventWindowContextualMenuSelect},
    {kEventClassKeyboard, kEventRawKeyUp},
    {kEventClassKeyboard, kEventRawKeyDown},
    {kEventClassKeyboard, kEventRawKeyModifiersChanged},
    {kEventClassMouse, kEventMouseExited},
    {kEventClassMouse, kEventMouseMoved},
    {kEventClassMouse, kEventMouseDragged},
    {kEventClassMouse, kEventMouseDown},
    {kEventClassMouse, kEventMouseUp},
    {kEventClassTablet, kEventTabletPoint},
    {kEventClassTablet, kEventTabletProximity},
};
}  // namespace

LmvrMacDocWindow::LmvrMacDocWindow(WindowRef window, canvas& doc, bool brushCreator)
    : LmvrDocWindow(window) {
    // The background window takes the kept state from the first document on.
    if (svc().background_window_state) backgroundWindowStateDS = svc().background_window_state();
    // Events can arrive from here on, before CreateControls has set area_, so code they reach has
    // to allow for a null one.
    InstallEventHandler(GetWindowEventTarget(window), WindowEventHandler,
                        UInt32(std::size(kWindowEvents)), kWindowEvents, this, &handler_);
    // An interval of 0 fires once; cursor_change arms the timer again when the pointer moves.
    InstallEventLoopTimer(GetMainEventLoop(), ToolTipDelay(), 0, ToolTipTimer, this,
                          &tooltip_timer_);
    CreateControls(doc, brushCreator);
    // Needs the edit area's bounds, so it follows CreateControls.
    SetTrackingArea();
    InstallDragHandlers();
}

void LmvrMacDocWindow::InstallDragHandlers() { install_edit_win_drag_handlers(window_, this); }
void LmvrMacDocWindow::RemoveDragHandlers() { remove_edit_win_drag_handlers(window_); }

LmvrMacDocWindow::~LmvrMacDocWindow() {
    // The timer's data is this object, so the timer must not outlive it.
    if (tooltip_timer_) RemoveEventLoopTimer(tooltip_timer_);
    if (tracking_) ReleaseMouseTrackingRegion(tracking_);
}

void LmvrMacDocWindow::BringWindowToFront() {
    // The real window order and the object list are changed together to stay in step.
    BringToFront(window_);
    LmvrDocWindow::BringWindowToFront();
}

void LmvrMacDocWindow::Dispose() {
    // The window's handlers and regions go with the window itself.
    RemoveDragHandlers();
    // Removed before the base class disposes of the window, so events from that do not reach an
    // object being taken apart.
    if (handler_) RemoveEventHandler(handler_);
    handler_ = nullptr;
    if (tracking_) ReleaseMouseTrackingRegion(tracking_);
    // Null, so the destructor, which runs inside the base's Dispose, does not release the region
    // again.
    tracking_ = nullptr;
    LmvrDocWindow::Dispose();
}

void LmvrMacDocWindow::ToolTipTimer(EventLoopTimerRef, void* data) {
    auto* w = static_cast<LmvrMacDocWindow*>(data);
    if (!w || w->disposing_) return;
    Point p;
    GetGlobalMouse(&p);
    w->GlobalToLocal(p);
    if (svc().show_tooltip) svc().show_tooltip(w, p);
}

void LmvrMacDocWindow::SetTrackingArea() {
    // The region does not follow the edit area; after a resize the old one is released and a new
    // one made.
    if (tracking_) ReleaseMouseTrackingRegion(tracking_);
    tracking_ = nullptr;
    if (!area_) return;
    const TKVRect& b = area_->GetBounds();
    RgnHandle rgn = NewRgn();
    SetRectRgn(rgn, short(b.left), short(b.top), short(b.right), short(b.bottom));
    CreateMouseTrackingRegion(window_, rgn, nullptr, 0,
                              MouseTrackingRegionID{kLumivarTrackingSignature, kEditAreaTrackingId},
                              nullptr, nullptr, &tracking_);
    DisposeRgn(rgn);
}

OSStatus LmvrMacDocWindow::onBoundsChanged(EventRef event) {
    Rect r;
    if (const OSStatus e = param(event, kEventParamCurrentBounds, typeQDRectangle, &r)) return e;
    // Sizes alone are compared, because the event's rectangle is on the screen and bounds_ in the
    // window: 800 wide becoming 860 gives 60, and a plain move gives 0.
    const int dw = (r.right - r.left) - (bounds_.right - bounds_.left);
    const int dh = (r.bottom - r.top) - (bounds_.bottom - bounds_.top);
    Resize(dw, dh, true, true);
    SetTrackingArea();
    return noErr;
}

OSStatus LmvrMacDocWindow::WindowEventHandler(EventHandlerCallRef, EventRef event, void* data) {
    auto* w = static_cast<LmvrMacDocWindow*>(data);
    return w ? w->handle(event) : eventNotHandledErr;
}

OSStatus LmvrMacDocWindow::modifiers_changed(EventRef event) {
    // A modifier change has no classic record of its own: the pointer where it is now.
    EventRecord record{nullEvent, 0, TickCount(), {0, 0}, 0};
    GetGlobalMouse(&record.where);
    UInt32 now = 0;
    const OSStatus read = param(event, kEventParamKeyModifiers, typeUInt32, &now);
    record.modifiers = EventModifiers(now);
    DocEvent doc(record, false, false);
    if (!doc.IsValid()) return eventNotHandledErr;
    if (read != noErr) return read;
    const UInt32 was = saved_modifiers_ & kWatchedModifiers, is = now & kWatchedModifiers;
    // Bits that went away are reported as a release, then new ones as a press. Shift pressed while
    // option is held gives one press; shift traded for option in one event gives a release and
    // then a press.
    if (was & ~is && svc().key) svc().key(doc, false);
    if (is & ~was && svc().key) svc().key(doc, true);
    // Stored after a complete report; the early returns leave the old state for the next
    // comparison.
    saved_modifiers_ = now;
    return noErr;
}

OSStatus LmvrMacDocWindow::click_activation(EventRef event) {
    // A disabled window leaves the event's answer unset.
    if (!enabled_) return noErr;
    Point where;
    unsigned long modifiers = 0;
    if (const OSStatus e = DocEvent::GetMouseFromEvent(event, where, modifiers)) return e;
    EventRecord record{mouseDown, 0, TickCount(), where, EventModifiers(modifiers)};
    DocEvent doc(record, false, false);
    // This answer stands while a modal menu state is on. Otherwise click_activate chooses, and
    // without that service the click activates the window and is used up.
    ClickActivationResult result = kDoNotActivateAndHandleClick;
    if (!in_modal())
        result = !svc().click_activate || svc().click_activate(doc) ? kActivateAndIgnoreClick
                                                                     : kDoNotActivateAndHandleClick;
    SetEventParameter(event, kEventParamClickActivation, typeClickActivationResult,
                      sizeof result, &result);
    return noErr;
}

OSStatus LmvrMacDocWindow::cursor_change(EventRef event) {
    Point where;
    unsigned long modifiers = 0;
    if (const OSStatus e = DocEvent::GetMouseFromEvent(event, where, modifiers)) return e;
    // A pointer that rests lets the timer run out; a move takes the tip down and starts the wait
    // anew.
    if (where.h != last_mouse_.h || where.v != last_mouse_.v) {
        if (svc().remove_global_tooltip) svc().remove_global_tooltip();
        last_mouse_ = where;
        if (tooltip_timer_) SetEventLoopTimerNextFireTime(tooltip_timer_, ToolTipDelay());
    }
    Point local = where;
    GlobalToLocal(local);
    ControlPartCode part = 0;
    // Controls are found in window coordinates. One that sets a cursor ends the matter; otherwise
    // the ghost goes from the current area, which may belong to another window, and the arrow
    // returns.
    if (ControlRef control = FindControlUnderMouse(local, window_, &part)) {
        Boolean set = false;
        if (HandleControlSetCursor(control, local, EventModifiers(modifiers), &set) == noErr &&
            set)
            return noErr;
    }
    erase_ghost(LmvrEditArea::GetCurrent(), false);
    arrow_cursor();
    return noErr;
}

// noErr stops an event here; eventNotHandledErr lets the standard handlers go on with it, even
// where this code has already acted on it, as with keys.
OSStatus LmvrMacDocWindow::handle(EventRef event) {
    const UInt32 cls = GetEventClass(event), kind = GetEventKind(event);
    if (cls == kEventClassKeyboard) {
        if (kind == kEventRawKeyModifiersChanged) return modifiers_changed(event);
        EventRecord record;
        if (ConvertEventRefToEventRecord(event, &record)) {
            DocEvent doc(record, false, false);
            if (doc.IsValid() && svc().key) svc().key(doc, kind == kEventRawKeyDown);
        }
        return eventNotHandledErr;
    }
    if (cls == kEventClassMouse) {
        if (kind == kEventMouseExited) {
            erase_ghost(area_, true);
            arrow_cursor();
            return noErr;
        }
        // Moves with the button up go to the edit area's control; the tablet layer listens
        // further along.
        if (kind == kEventMouseMoved)
            if (auto* live = dynamic_cast<LmvrMacEditArea*>(area_); live && live->GetControlRef()) {
                // The event is addressed to the control before it is sent on, since a control's
                // handler reads its control from the direct object.
                ControlRef control = live->GetControlRef();
                SetEventParameter(event, kEventParamDirectObject, typeControlRef, sizeof control,
                                  &control);
                SendEventToEventTarget(event, GetControlEventTarget(control));
            }
        return eventNotHandledErr;
    }
    if (cls != kEventClassWindow) return eventNotHandledErr;
    switch (kind) {
        case kEventWindowActivated:
            // An activation that a later one has overtaken (windows opened one after another)
            // is over: acting on it would bring this window forward again, and the other one
            // after it, for ever.
            if (!IsWindowActive(window_)) return noErr;
            if (enabled_) {
                OnActivate(true);
            } else if (LmvrEditArea* current = LmvrEditArea::GetCurrent();
                       current && current->GetWindow() != window_) {
                // A disabled window may not stay in front: it loses its highlight and the current
                // document's window is selected.
                HiliteWindow(window_, false);
                SelectWindow(current->GetWindow());
            }
            return noErr;
        case kEventWindowDeactivated:
            OnActivate(false);
            erase_ghost(area_, true);
            remove_overlay(area_);
            return noErr;
        case kEventWindowGetClickActivation:
            return click_activation(event);
        case kEventWindowBoundsChanged: {
            const OSStatus r = onBoundsChanged(event);
            remove_overlay(area_);
            return r;
        }
        case kEventWindowDragCompleted:
            if (svc().draw_overlay && area_) svc().draw_overlay(area_);
            return eventNotHandledErr;
        case kEventWindowCursorChange:
            return cursor_change(event);
        case kEventWindowCollapse:
            remove_overlay(area_);
            return eventNotHandledErr;
        case kEventWindowClose:
            // noErr goes back even when the document stays open, because the standard handler
            // would otherwise close the window itself. No member may be used after this call.
            if (!in_modal()) CloseFile(true);  // may dispose of this object
            return noErr;
        case kEventWindowContextualMenuSelect: {
            // The press that asked for it, as a record of the place and the keys held.
            EventRecord record{mouseDown, 0, TickCount(), {0, 0}, 0};
            UInt32 modifiers = 0;
            GetEventParameter(event, kEventParamMouseLocation, typeQDPoint, nullptr,
                              sizeof record.where, nullptr, &record.where);
            GetEventParameter(event, kEventParamKeyModifiers, typeUInt32, nullptr,
                              sizeof modifiers, nullptr, &modifiers);
            record.modifiers = EventModifiers(modifiers);
            if (svc().context_click) {
                DocEvent doc(record, false, false);
                svc().context_click(doc);
            }
            return noErr;
        }
        case kEventWindowGetIdealSize: {
            const Point ideal = GetIdealSize();
            SetEventParameter(event, kEventParamDimensions, typeQDPoint, sizeof ideal, &ideal);
            return noErr;
        }
        case kEventWindowGetMinimumSize: {
            const bool bc = area_ && area_->GetCanvas()->brush_lab_canvas;
            // Point again holds v first: 557 high and 737 wide for the Brush Creator, 32 by 32 for
            // other documents.
            const Point least = bc ? Point{557, 737} : Point{32, 32};
            SetEventParameter(event, kEventParamDimensions, typeQDPoint, sizeof least, &least);
            return noErr;
        }
        default:
            // The Brush Creator's own drawing and clicks are not made here.
            return eventNotHandledErr;
    }
}
