// How a container places its children: along a line, on a circle, in weighted shares of its
// client area, or by growing itself until they fit; and how a caption shapes the rectangle a
// control accepts.
#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/objects/Object.h"

namespace Vexlo::Lumivar::Framework {

namespace {

// The children a flow considers: objects that are not anchored in their container.
std::vector<Object*> flowed_children(IFrameworkObject::Children& children) {
    std::vector<Object*> list;
    // Children that are not Objects are dropped as well; non-flowable ones stay, so callers test
    // isFlowable themselves.
    for (IFrameworkObject* child : children)
        if (auto* object = dynamic_cast<Object*>(child))
            if (object->getAnchorStyle() == 0) list.push_back(object);
    return list;
}

}  // namespace

// Numbers the flowable children from 1 and hands each the container's direction and circle
// settings. The container's own index ends as their count, from which flow sees that the numbering
// was done.
void Object::preFlow() {
    if (!isCircularFlow()) return;
    mCircularFlow.index = 0;
    for (Object* child : flowed_children(mChildren)) {
        if (!child->isFlowable()) continue;
        ++mCircularFlow.index;
        child->mFlowDirection = mFlowDirection;
        child->mCircularFlow = mCircularFlow;
        child->mCircularFlow.index = mCircularFlow.index;
    }
    // Raised but not lowered: 8 divisions with 5 children leave part of the circle empty, while 10
    // children make it 10.
    mCircularFlow.divisions = short(std::max<long>(mCircularFlow.divisions, mCircularFlow.index));
    mSuggestedChildWidth = double(float(getClientRect().width) * 0.5f) * mCircularFlow.radiusFactor;
}

// Places children one after another without resizing them in the line and circle directions; the
// auto direction grows the container until layout accepts it. Fill and equal directions fall to
// the default, since layout does their work.
void Object::flow() {
    const Rect c = getClientRect();
    const std::vector<Object*> children = flowed_children(mChildren);
    const long n = long(children.size());
    const long offX = getInitialOffsetX(), offY = getInitialOffsetY();
    const long spX = getControlSpacingX(), spY = getControlSpacingY();

    switch (mFlowDirection) {
        case kFlowLeftToRight:
        case kFlowRightToLeft: {
            // With no children there is nothing to share the width among.
            if (mChildrenSizeToContainer && n > 0)
                mSuggestedChildWidth = double((c.width - 2 * offX - (n - 1) * spX) / n);
            const bool forward = mFlowDirection == kFlowLeftToRight;
            // The next child's left edge going forward, its right edge going backward: from 290 a
            // child 50 wide lands at 240 and, with spacing 5, the following one ends at 235.
            long p = forward ? offX : c.x + c.width - offX;
            for (Object* child : children) {
                const Rect r = child->getObjectRect();
                const long y = (c.height - r.height) / 2;
                if (!child->isFlowable()) continue;
                if (forward) {
                    child->move(p, y);
                    p += r.width + spX;
                } else {
                    p -= r.width;
                    child->move(p, y);
                    p -= spX;
                }
            }
            break;
        }
        case kFlowTopToBottom: {
            if (mChildrenSizeToContainer && n > 0)
                mSuggestedChildWidth = float(c.width) - float((n - 1) * spY + 2 * offY) / float(n);
            long p = offY;
            for (Object* child : children) {
                const Rect r = child->getObjectRect();
                const long x = (c.width - r.width) / 2;
                if (!child->isFlowable()) continue;
                child->move(x, p);
                p += r.height + spY;
            }
            break;
        }
        case kFlowCounterClockwise:
        case kFlowClockwise: {
            // Runs the numbering only while the count or the suggested width is not set; a child
            // added later does not trigger it.
            if (mCircularFlow.index <= 0 || mSuggestedChildWidth <= 0) preFlow();
            const double step = 2 * M_PI / std::max<short>(mCircularFlow.divisions, 1);
            const double increment = mFlowDirection == kFlowClockwise ? step : -step;
            const double cx = c.width * 0.5, cy = c.height * 0.5;
            // Keeps a child of the suggested width inside the client area: width 200 and child 50
            // give 75, so a child at the far right spans 150 to 200.
            const double radius = c.width * 0.5 - mSuggestedChildWidth * 0.5;
            // Degrees run anticlockwise from the right-hand side, because y grows downward: 90
            // becomes minus a quarter turn, the top.
            double a = -(mCircularFlow.startAngle * 2 * M_PI / 360);
            for (Object* child : children) {
                if (!child->isFlowable()) continue;
                const Rect r = child->getObjectRect();
                child->move(long(radius * std::cos(a) - r.width * 0.5 + cx),
                            long(radius * std::sin(a) - r.height * 0.5 + cy));
                a += increment;
            }
            break;
        }
        case kFlowAuto: {
            // Five percent of the starting size, fixed before the loop so that the steps do not
            // compound; a side under 20 truncates to 0 and does not grow.
            const long dx = long(mWidth * 0.05), dy = long(mHeight * 0.05);
            // Starts at 1 for the layout tried before any growth: a retry limit of 10 allows ten
            // layouts and nine growths.
            long attempts = 1;
            if (layout()) break;
            for (; attempts < mFlowRetry; ++attempts) {
                Rect r = getObjectRect();
                r.inflate(dx, dy);
                moveAndSize(r);
                if (layout()) break;
            }
            break;
        }
        default:
            break;
    }
}

// Sizes the flowable children in the auto, fill and equal directions, then lets every child lay
// out its own. False means that something did not fit, which the auto flow answers by growing.
bool Object::layout() {
    const Rect c = getClientRect();
    float total = 0;
    if (mFlowDirection == kFlowEqualVertical || mFlowDirection == kFlowEqualHorizontal)
        for (IFrameworkObject* child : mChildren) total += child->getFlowWeight();

    const float aw = float(c.width - 2 * getInitialOffsetX());
    const float ah = float(c.height - 2 * getInitialOffsetY());
    const float spX = float(getControlSpacingX()), spY = float(getControlSpacingY());
    float ox = float(getInitialOffsetX()), oy = float(getInitialOffsetY());
    // Weights that add up to nothing give every child an empty share rather than a division
    // by zero.
    auto unit_of = [total](float available) { return total > 0 ? available / total : 0.0f; };

    bool result = true;
    for (IFrameworkObject* child : mChildren) {
        if (!child->isFlowable()) continue;
        Rect r;
        switch (mFlowDirection) {
            case kFlowAuto:
            case kFlowFill:
                r = Rect(long(ox + spX), long(oy + spY), long(aw - 2 * spX), long(ah - 2 * spY));
                break;
            case kFlowEqualVertical: {
                // Weights 1 and 2 over 300 pixels get 100 and 200; spacing 5 at both ends leaves
                // heights of 90 and 190.
                const float s = child->getFlowWeight() * unit_of(ah);
                r = Rect(long(ox + spX), long(oy + spY), long(aw - 2 * spX), long(s - 2 * spY));
                oy += s;
                break;
            }
            case kFlowEqualHorizontal: {
                const float s = child->getFlowWeight() * unit_of(aw);
                r = Rect(long(ox + spX), long(oy + spY), long(s - 2 * spX), long(ah - 2 * spY));
                ox += s;
                break;
            }
            default:
                continue;
        }
        // The child may reshape the rectangle and is given it even when it refuses. The first
        // refusal ends the pass, with later children unplaced and nested layouts not run.
        const bool accepted = child->validateRect(r);
        child->moveAndSize(r);
        if (!accepted) return false;
    }
    for (IFrameworkObject* child : mChildren)
        if (!child->layout()) result = false;
    return result;
}

// Shapes the rectangle to the caption. Only width can be refused, and only with fit: a caption 120
// wide in 100 widens the rectangle to 120 and answers false.
bool Object::validateRect(Rect& r) {
    if (!needsRectValidation()) return true;
    const Size caption = measureCaption();
    const TextAlignment ta = getTextAlignment();
    long h = std::max(r.height, caption.height);
    const long width = ta.isFit() ? std::max(r.width, caption.width) : r.width;
    if (ta.isTruncate() || ta.isEllipsis()) h = std::min(h, caption.height);
    long y;
    if (ta.isTop())
        y = 0;
    else if (ta.isBottom())
        y = h - caption.height;
    else if (!ta.isWrap())
        y = r.y + (r.height - caption.height) / 2;
    else
        y = r.y;
    // Without wrap the height becomes the caption's: a rectangle at y 10, 40 high, with a caption
    // 20 high and no vertical flag ends at y 20, 20 high.
    const long height = ta.isWrap() ? std::max(h, caption.height) : caption.height;
    const bool fits = width <= r.width;
    r = Rect(r.x, y, width, height);
    return fits;
}

}  // namespace Vexlo::Lumivar::Framework
