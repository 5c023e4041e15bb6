/*
 * Reads the attributes of dividers and groups, and gives a group without a full size one computed
 * from its children. The size is worked out in postCreate, once the children can report their
 * rectangles, and the loaded message goes out afterwards so that receivers find the final size.
 */
#include "framework/controls/Group.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "framework/events/EventResponder.h"

namespace Vexlo::Lumivar::Framework {

namespace {
// A decimal length; the field keeps its value for text that is not one.
void read_decimal(const std::string& text, long& field) {
    // Text after the digits is ignored, so "12px" gives 12, while "px" or a value outside the int
    // range leaves the field alone.
    if (text.empty()) return;
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || errno == ERANGE || value < INT_MIN || value > INT_MAX) return;
    field = value;
}
}  // namespace

void Divider::initializeAttributes(Attributes& a) {
    Object::initializeAttributes(a);
    mVertical = a["orientation"] != "horizontal";
    // Only the long side comes from "length"; the thickness is left as the base class read it.
    read_decimal(a["length"], mVertical ? mHeight : mWidth);
}

void Group::initializeAttributes(Attributes& a) {
    Object::initializeAttributes(a);
    mBorder = a["border"] == "true";
}

void Group::postCreate() {
    if (mWidth == kNotSet || mHeight == kNotSet) {
        long sum = 0, largest = 0, count = 0;
        const bool across = mFlowDirection == kFlowLeftToRight || mFlowDirection == kFlowRightToLeft;
        const bool down = mFlowDirection == kFlowTopToBottom;
        for (IFrameworkObject* child : mChildren) {
            ++count;
            if (!child->isFlowable()) continue;
            const Rect r = child->getObjectRect();
            // Sizes add up along the flow and the largest counts across it. Left to right with a
            // spacing of 5 and no offset, children of 40 by 20 and 60 by 25 give 105 by 25.
            sum += across ? r.width : r.height;
            largest = std::max(largest, across ? r.height : r.width);
        }
        const long gaps = count > 0 ? count - 1 : 0;
        long width = 0, height = 0;
        if (across) {
            width = sum + getInitialOffsetX() + getControlSpacingX() * gaps;
            height = largest + getInitialOffsetY();
        } else if (down) {
            width = largest + getInitialOffsetX();
            height = sum + getInitialOffsetY() + getControlSpacingY() * gaps;
        }
        moveAndSize(mX, mY, width, height);
    }
    notify(Messages::kGroup_FinishedLoading);
    Object::postCreate();
}

void Group::onParentSizeChanged() {
    Object::onParentSizeChanged();
    notify(Messages::kGroup_FinishedLoading);
}

}  // namespace Vexlo::Lumivar::Framework
