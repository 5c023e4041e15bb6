/*
 * Carries drawing, mouse and state changes through a tree of views that share one window's
 * coordinates. A draw event enters at the root, which paints itself and then hands its clipped
 * region down to the visible children; clicks and pointer moves descend through hitChild to the
 * deepest view under the pointer. Show and enable states pass down as well, but a view switched
 * off on its own stays off when an ancestor comes back. A parent owns its children and deletes
 * them. BLWindow, the root, supplies the window, the Carbon event handler and the background
 * colour.
 */
#include "BrushLab/views/BLView.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "BrushLab/views/BLPreviewButton.h"
#include "core/KVStringUTF8.h"
#include "palettes/classic/PaletteToolTips.h"
#include "palettes/panels/PaletteUtilities.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDRects.h"
#include "platform/core/Ticks.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Controls.h"
#include "tools/cursor/CCursor.h"

BLView* BLView::sLastMousedView = nullptr;

BLView::BLView() : mUpdateRgn(NewRgn()) {}

BLView::BLView(const Rect& r) : mRect(r), mUpdateRgn(NewRgn()) {}

BLView::~BLView() {
    DisposeRgn(mUpdateRgn);
    delete[] mToolTip;
    if (sLastMousedView == this) sLastMousedView = nullptr;
    // A dying child must not try to leave the parent being destroyed.
    std::vector<BLView*> children;
    children.swap(mChildren);
    for (BLView* child : children) {
        child->mParent = nullptr;
        delete child;
    }
    if (mParent) mParent->removeView(this);
}

// Takes ownership, since the destructor deletes what is in mChildren. The view must be in no list
// yet: an earlier parent is not told, and a second entry would be deleted twice.
void BLView::addView(BLView* view) {
    if (!view) return;
    mChildren.push_back(view);
    view->putInside(this);
}

// Detaches without deleting, so the caller owns the view afterwards. A view that is not a child is
// left alone.
void BLView::removeView(BLView* view) {
    auto it = std::find(mChildren.begin(), mChildren.end(), view);
    if (it == mChildren.end()) return;
    mChildren.erase(it);
    if (view->mParent == this) view->mParent = nullptr;
}

// A view that is off on its own stays so; one that is on under a hidden or disabled parent becomes
// kOffByAncestor. create runs last, when the parent and the states are set.
void BLView::putInside(BLView* parent) {
    mParent = parent;
    if (parent) {
        mActive = parent->mActive;
        if (mVisible == kOn && !parent->isVisible()) mVisible = kOffByAncestor;
        if (mEnabled == kOn && !parent->isEnabled()) mEnabled = kOffByAncestor;
    }
    create();
}

WindowRef BLView::getWindow() {
    if (!mParent) return nullptr;
    // BLWindow overrides this and answers with its window. A tree whose top is a plain BLView ends
    // at the null return above.
    return getTopView()->getWindow();
}

BLView* BLView::getTopView() {
    BLView* v = this;
    while (v->mParent) v = v->mParent;
    return v;
}

void BLView::show(bool flag) {
    // Under a hidden parent just the wish is recorded: show(true) turns state 2 into 1, and the
    // parent's own return later turns 1 into 0 through showSuper.
    if (mParent && !mParent->isVisible()) {
        mVisible = flag ? kOffByAncestor : kOffOwn;
        return;
    }
    if (isVisible() == flag) return;
    mVisible = flag ? kOn : kOffOwn;
    invalidate();
    showSelf(flag);
    // A copy of the list is walked, so a showSelf hook may add or remove children, but it must not
    // delete a view the loop has still to reach.
    for (BLView* child : std::vector<BLView*>(mChildren)) child->showSuper(flag);
}

void BLView::showSuper(bool flag) {
    if (mVisible == kOffOwn || isVisible() == flag) return;
    mVisible = flag ? kOn : kOffByAncestor;
    showSelf(flag);
    for (BLView* child : std::vector<BLView*>(mChildren)) child->showSuper(flag);
}

// Works like show, but without invalidating: any repaint is left to enableSelf.
void BLView::enable(bool flag) {
    if (mParent && !mParent->isEnabled()) {
        mEnabled = flag ? kOffByAncestor : kOffOwn;
        return;
    }
    if (isEnabled() == flag) return;
    mEnabled = flag ? kOn : kOffOwn;
    enableSelf(flag);
    for (BLView* child : std::vector<BLView*>(mChildren)) child->enableSuper(flag);
}

void BLView::enableSuper(bool flag) {
    if (mEnabled == kOffOwn || isEnabled() == flag) return;
    mEnabled = flag ? kOn : kOffByAncestor;
    enableSelf(flag);
    for (BLView* child : std::vector<BLView*>(mChildren)) child->enableSuper(flag);
}

void BLView::getStructRgn(RgnHandle r) { RectRgn(r, &mRect); }

void BLView::getOpaqueRgn(RgnHandle r) {
    if (mOpaque) RectRgn(r, &mRect);
    else getChildsOpaqueRgn(r);
}

void BLView::getChildsOpaqueRgn(RgnHandle r) {
    SetEmptyRgn(r);
    RgnHandle one = NewRgn();
    for (BLView* child : mChildren) {
        if (!child->isVisible()) continue;
        child->getOpaqueRgn(one);
        UnionRgn(r, one, r);
    }
    DisposeRgn(one);
}

void BLView::activate_event(bool active, bool b) {
    if (active == mActive) return;
    mActive = active;
    activateSelf(active);
    for (BLView* child : std::vector<BLView*>(mChildren)) child->activate_event(active, b);
}

void BLView::update_event(RgnHandle clip) {
    getStructRgn(mUpdateRgn);
    // A null clip means the whole view. mUpdateRgn stays filled until the children are drawn,
    // because it is the clip they receive.
    if (clip) SectRgn(mUpdateRgn, clip, mUpdateRgn);
    if (!EmptyRgn(mUpdateRgn)) {
        if (mClipChildren && !mChildren.empty()) {
            RgnHandle mine = NewRgn();
            getChildsOpaqueRgn(mine);
            // The view paints only outside its opaque children: for a view from 0 to 100 with a
            // full-height opaque child from 20 to 60, the clip is 0 to 20 and 60 to 100.
            DiffRgn(mUpdateRgn, mine, mine);
            SetClip(mine);
            DisposeRgn(mine);
        } else {
            SetClip(mUpdateRgn);
        }
        updateSelf();
        for (BLView* child : std::vector<BLView*>(mChildren))
            if (child->isVisible()) child->update_event(mUpdateRgn);
    }
    SetEmptyRgn(mUpdateRgn);
}

void BLView::drawBackOrder(RgnHandle r) {
    RgnHandle opaque = NewRgn();
    // Goes from this view up to the root, taking each opaque region out of r, so an ancestor
    // paints only what nothing nearer has covered. The walk ends early once r is empty.
    for (BLView* v = this; v && !EmptyRgn(r); v = v->mParent) {
        SetClip(r);
        v->updateSelf();
        v->getOpaqueRgn(opaque);
        DiffRgn(r, opaque, r);
    }
    DisposeRgn(opaque);
    SetEmptyRgn(r);
}

BLView* BLView::hitChild(Point p) const {
    for (BLView* child : mChildren)
        if (child->isVisible() && PtInRect(p, &child->mRect)) return child;
    return nullptr;
}

bool BLView::mouse_down_event(EventRecord* e) {
    if (!e) return false;
    // A disabled child ends the search with false and the view behind it is not offered the click,
    // whereas a hidden child is passed over by hitChild.
    if (BLView* child = hitChild(e->where)) return child->isEnabled() ? child->mouse_down_event(e) : false;
    dispose_global_tool_tip();
    return mouseDownSelf(e);
}

bool BLView::mouse_up_event(EventRecord* e) {
    if (!e) return false;
    if (BLView* child = hitChild(e->where)) {
        if (!child->isEnabled()) return false;
        return child->mouse_up_event(e);
    }
    mouseUpSelf(e);
    return true;
}

bool BLView::track_cursor(EventRecord* e) {
    if (!e || !isVisible()) return false;
    if (BLView* child = hitChild(e->where)) return child->track_cursor(e);
    // mouseOut reaches the old view before mouseIn reaches the new one. Disabled views are tracked
    // too, unlike with clicks.
    if (sLastMousedView != this) {
        if (sLastMousedView) sLastMousedView->mouseOut();
        sLastMousedView = this;
        mouseIn();
    }
    return trackCursorSelf(e);
}

bool BLView::trackCursorSelf(EventRecord*) {
    Vexlo::Lumivar::CCursor::set_cursor(Vexlo::Lumivar::CCursor::kArrow, false, nullptr);
    return true;
}

void BLView::applyForeBackColor() {
    if (mParent) mParent->applyForeBackColor();
}

void BLView::ShowToolTip(Point p) {
    if (!mToolTip || mToolTip[0] == 0) return;
    // The first byte is the length, so the bytes 3, a, b, c give the text abc.
    const std::string text(reinterpret_cast<const char*>(mToolTip + 1), mToolTip[0]);
    WindowRef tip = create_tool_tip(TKVStringUTF8(text.c_str()), p, getWindow());
    if (tip) set_global_tool_tip(tip);
}

// Rectangles are in window coordinates, so the children have to be shifted along with their
// parent.
void BLView::move(int dx, int dy) {
    moveSelf(dx, dy);
    for (BLView* child : std::vector<BLView*>(mChildren)) child->move(dx, dy);
}

void BLView::moveSelf(int dx, int dy) {
    // Invalidated before and after the shift, since both the place left and the place taken need
    // repainting.
    invalidate();
    OffsetRect(&mRect, short(dx), short(dy));
    invalidate();
}

void BLView::resizeSelf(int dx, int dy) {
    // A shrinking view invalidates its old, larger rectangle before the change, a growing one its
    // new rectangle after it; when one side shrinks and the other grows, both happen.
    if ((dx < 0 || dy < 0) && isVisible()) invalidate();
    mRect.right = short(mRect.right + dx);
    mRect.bottom = short(mRect.bottom + dy);
    if ((dx > 0 || dy > 0) && isVisible()) invalidate();
}

void BLView::resize(int dx, int dy) {
    resizeSelf(dx, dy);
    for (BLView* child : std::vector<BLView*>(mChildren)) {
        const UInt8* b = child->mBindings;
        // Stretch counts only together with follow on the same axis. For dx = 30 a child that just
        // follows moves 30 to the right, while one that also stretches keeps its left edge and
        // gets 30 wider.
        if (!b[kFollowH] && !b[kFollowV]) continue;
        int mx = 0, my = 0, rx = 0, ry = 0;
        if (b[kFollowH]) (b[kStretchH] ? rx : mx) = dx;
        if (b[kFollowV]) (b[kStretchV] ? ry : my) = dy;
        if (mx || my) child->move(mx, my);
        if (rx || ry) child->resize(rx, ry);
    }
}

void BLView::invalidate() { invalidate(mRect); }

void BLView::invalidate(const Rect& r) {
    if (WindowRef w = getWindow()) InvalWindowRect(w, &r);
}

void BLView::setToolTip(const unsigned char* text) {
    delete[] mToolTip;
    mToolTip = nullptr;
    if (!text) return;
    mToolTip = new unsigned char[size_t(text[0]) + 1];
    std::memcpy(mToolTip, text, size_t(text[0]) + 1);
}

void BLView::setToolTip(short list, short index) {
    Str255 text{0};
    GetIndString(text, list, index);
    // A missing string leaves the length at 0, which clears the tip.
    setToolTip(text[0] ? text : nullptr);
}

BLWindow::BLWindow(WindowRef window) : mWindow(window) {
    if (!window) return;
    SetPortWindowPort(window);
    GetWindowPortBounds(window, &mRect);
    SetThemeWindowBackground(window, kThemeBrushDialogBackgroundActive, false);
}

BLWindow::~BLWindow() {
    // The handler holds a plain pointer to this object, so it must not outlive it.
    if (mHandler) RemoveEventHandler(mHandler);
}

namespace {

OSStatus WindowEvents(EventHandlerCallRef, EventRef event, void* data) {
    auto* root = static_cast<BLWindow*>(data);
    WindowRef w = root->getWindow();
    if (!w) return eventNotHandledErr;
    if (GetEventClass(event) == kEventClassWindow && GetEventKind(event) == kEventWindowDrawContent) {
        DrawControls(w);
        root->update_event(nullptr);
        // While another window is in front the previews wait: their strokes are computed for
        // the window the painter works in.
        if (IsWindowActive(w)) BLPreviewButton::processNextPreview();
        return noErr;
    }
    // These defaults stay when the event does not carry the parameter.
    Point where{0, 0};
    UInt32 modifiers = 0;
    GetEventParameter(event, kEventParamMouseLocation, typeQDPoint, nullptr, sizeof where, nullptr, &where);
    GetEventParameter(event, kEventParamKeyModifiers, typeUInt32, nullptr, sizeof modifiers, nullptr, &modifiers);
    GrafPtr saved = CurrentPort();
    // GlobalToLocal converts by the current port, so the window's port is set first; the previous
    // one is put back at the end.
    SetPortWindowPort(w);
    GlobalToLocal(&where);
    EventRecord e{};
    e.what = mouseDown;
    e.where = where;
    e.modifiers = EventModifiers(modifiers);
    e.when = TickCount();
    OSStatus result = eventNotHandledErr;
    if (GetEventClass(event) == kEventClassWindow && GetEventKind(event) == kEventWindowClickContentRgn) {
        // What no view takes goes on to the window's own handling.
        result = root->mouse_down_event(&e) ? OSStatus(noErr) : OSStatus(eventNotHandledErr);
    } else if (GetEventClass(event) == kEventClassWindow && GetEventKind(event) == kEventWindowCursorChange) {
        result = root->track_cursor(&e) ? OSStatus(noErr) : OSStatus(eventNotHandledErr);
    }
    SetPort(saved);
    return result;
}

}  // namespace

void BLWindow::installEventHandler() {
    if (!mWindow || mHandler) return;
    static const EventTypeSpec kTypes[] = {{kEventClassWindow, kEventWindowDrawContent},
                                           {kEventClassWindow, kEventWindowClickContentRgn},
                                           {kEventClassWindow, kEventWindowCursorChange}};
    InstallEventHandler(GetWindowEventTarget(mWindow), WindowEvents, UInt32(std::size(kTypes)), kTypes, this,
                        &mHandler);
}

void BLWindow::update_event(RgnHandle clip) {
    if (!mWindow) return;
    SetPortWindowPort(mWindow);
    BLView::update_event(clip);
    NormalizeQDColors();
    PenNormal();
    // Drawing the tree leaves the clip at the last view painted, so it is opened to the whole
    // window again.
    ClipRect(&mRect);
}

void BLWindow::applyForeBackColor() {
    NormalizeQDColors();
    UInt32 rgb = 0xECECEC;
    ThemeBrushColour(kThemeBrushDialogBackgroundActive, &rgb);
    // Multiplying by 0x101 widens 8 bits to 16: 0xEC becomes 0xECEC.
    const RGBColor back{UInt16(((rgb >> 16) & 0xFF) * 0x101), UInt16(((rgb >> 8) & 0xFF) * 0x101),
                        UInt16((rgb & 0xFF) * 0x101)};
    RGBBackColor(&back);
}

void BLWindow::updateSelf() {
    applyForeBackColor();
    EraseRect(&mRect);
}
