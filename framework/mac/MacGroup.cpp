/*
 * Places dividers and groups in the parent's window and gives them a control where they need one:
 * a separator for a horizontal divider, a box for a bordered group. Creating and moving compute
 * window coordinates through the same helper, so both put the control in the same place. A group
 * has no window of its own; it hands on its parent's, which lets its children reach the window
 * through nested groups.
 */
#include "framework/mac/MacGroup.h"

#include "framework/items/ItemFactory.h"
#include "platform/ui/Controls.h"

namespace Vexlo::Lumivar::Framework::Mac {

namespace {
ObjectCreator<Divider> gDividerCreator("divider");
ObjectCreator<Group> gGroupCreator("group");

IMacObject* mac_parent(IFrameworkObject* parent) { return dynamic_cast<IMacObject*>(parent); }

short clamp16(long v) { return short(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }
// An unset coordinate or size counts as zero, so the marker value stays out of the arithmetic.
long known(long v) { return v == kNotSet ? 0 : v; }

// The rectangle in the window of an object placed in its parent.
::Rect window_rect(const Object& object, const IFrameworkObject* parent) {
    // An object at (10, 20) with width 100 and height unset gives left 10, top 20, right 110 and
    // bottom 20.
    const Framework::Point at = object.getLocationRelativeToObject(parent);
    const Framework::Rect r = object.getObjectRect();
    return ::Rect{clamp16(at.y), clamp16(at.x), clamp16(at.y + known(r.height)),
                  clamp16(at.x + known(r.width))};
}
}  // namespace

Divider::~Divider() {
    if (mControl) DisposeControl(mControl);
    mControl = nullptr;
}

void Divider::create() {
    IMacObject* parent = mac_parent(mParent);
    WindowRef window = parent ? parent->getWindowRef() : nullptr;
    if (!mVertical && window) {
        const ::Rect bounds = window_rect(*this, mParent);
        if (CreateSeparatorControl(window, &bounds, &mControl) != noErr) mControl = nullptr;
        if (mControl) {
            // Both tests count: a borderless group asks for embedding but has no control to embed
            // in, and the separator then stays where its creation put it in the window.
            if (parent->requiresEmbedding() && parent->getControlRef())
                EmbedControl(mControl, parent->getControlRef());
            SetControlVisibility(mControl, true, false);
        }
    }
    Object::create();
}

void Divider::moveAndSize(long x, long y, long width, long height) {
    Object::moveAndSize(x, y, width, height);
    if (!mControl) return;
    const ::Rect r = window_rect(*this, mParent);
    MoveControl(mControl, r.left, r.top);
    SizeControl(mControl, short(r.right - r.left), short(r.bottom - r.top));
}

Group::~Group() {
    for (IFrameworkObject* child : mChildren) delete child;
    mChildren.clear();
    // Disposing of a control disposes of those embedded in it, so a child deleted after this would
    // hold a control already gone.
    if (mControl) DisposeControl(mControl);
    mControl = nullptr;
}

WindowRef Group::getWindowRef() {
    IMacObject* parent = mac_parent(mParent);
    return parent ? parent->getWindowRef() : nullptr;
}

HIViewRef Group::getContentView() {
    IMacObject* parent = mac_parent(mParent);
    return parent ? parent->getContentView() : nullptr;
}

void Group::create() {
    if (mBorder) {
        IMacObject* parent = mac_parent(mParent);
        if (WindowRef window = parent ? parent->getWindowRef() : nullptr) {
            const ::Rect bounds = window_rect(*this, mParent);
            if (CreateGroupBoxControl(window, &bounds, nullptr, true, &mControl) != noErr)
                mControl = nullptr;
            if (mControl) {
                if (parent->requiresEmbedding() && parent->getControlRef())
                    EmbedControl(mControl, parent->getControlRef());
                SetControlVisibility(mControl, true, false);
            }
        }
    }
    Object::create();
}

void Group::moveAndSize(long x, long y, long width, long height) {
    Object::moveAndSize(x, y, width, height);
    if (!mControl) return;
    const ::Rect r = window_rect(*this, mParent);
    MoveControl(mControl, r.left, r.top);
    // The box is sized only when both are given; with one missing it just moves, since window_rect
    // turns an unset size into zero.
    if (width != -1 && height != -1 && width != kNotSet && height != kNotSet)
        SizeControl(mControl, short(r.right - r.left), short(r.bottom - r.top));
}

// Offsets add up through the parents: a parent offset of (10, 20) and a group at (5, 7) give (15,
// 27).
Framework::Point Group::getChildOffset() const {
    const Framework::Point base = mParent ? mParent->getChildOffset() : Framework::Point{};
    return Framework::Point{base.x + known(mX), base.y + known(mY)};
}

void Group::onParentSizeChanged() {
    Framework::Group::onParentSizeChanged();
    moveAndSize(mX, mY, mWidth, mHeight);
    for (IFrameworkObject* child : mChildren) child->onParentSizeChanged();
}

}  // namespace Vexlo::Lumivar::Framework::Mac
