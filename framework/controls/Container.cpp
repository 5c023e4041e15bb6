/*
 * Works out where grouped children stand, by adding up the offsets of nested containers, and reads
 * a container's own indent and spacing.
 */
#include "framework/controls/Container.h"

#include "framework/layout/Units.h"

namespace Vexlo::Lumivar::Framework {

Point offset_by_parent(const IFrameworkObject* parent, long x, long y) {
    // A container at (10, 20) inside a parent whose child offset is (5, 5) gives its children (15,
    // 25).
    const Point base = parent ? parent->getChildOffset() : Point{};
    return Point{base.x + x, base.y + y};
}

void GroupBox::create(const Rect& rect, const std::wstring* caption, bool flag) {
    mX = rect.x;
    mY = rect.y;
    if (rect.width > 0) mWidth = rect.width;
    if (rect.height > 0) mHeight = rect.height;
    if (caption) mCaption = *caption;
    // The fields are set before create(), which takes no arguments.
    mFlag = flag;
    create();
}

void Container::initializeAttributes(Attributes& a) {
    Object::initializeAttributes(a);
    const float screenWidth = float(Rect::getScreenRect().width);
    const std::string& indent = a["indent"];
    if (!indent.empty()) {
        mIndentGiven = true;
        // The percentage is a plain factor: 0.01 of a screen 1920 wide gives 19, the fraction
        // being dropped.
        mIndent = indent == "true" ? long(screenWidth * getIndentPercent())
                                   : Units<long>::toPixels(indent);
    }
    const std::string& spacing = a["spacing"];
    if (!spacing.empty()) {
        mSpacingGiven = true;
        mSpacing = spacing == "default" ? long(screenWidth * getSpacingPercent())
                                        : Units<long>::toPixels(spacing);
    }
}

Point Container::getChildOffset() const { return offset_by_parent(mParent, mX, mY); }

}  // namespace Vexlo::Lumivar::Framework
