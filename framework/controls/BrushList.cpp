/*
 * Reads the row height and text offsets from the attributes and owns the picture that marks the
 * selected row.
 */
#include "framework/controls/BrushList.h"

#include <cstdlib>

#include "framework/FrameworkServices.h"

namespace Vexlo::Lumivar::Framework {

namespace {
void read_int(const std::string& text, long& field) {
    if (text.empty()) return;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    // Text without a leading number leaves the field as it was: "12px" gives 12, "abc" changes
    // nothing.
    if (end != text.c_str()) field = v;
}
}  // namespace

BrushList::~BrushList() { free_picture(mSelectionPicture); }

void BrushList::initializeAttributes(Attributes& a) {
    Object::initializeAttributes(a);
    read_int(a["cell-height"], mCellHeight);
    read_int(a["text-offset-x"], mTextOffsetX);
    read_int(a["text-offset-y"], mTextOffsetY);
    // Frees the earlier picture, so reading the attributes again does not leak it.
    free_picture(mSelectionPicture);
    mSelectionPicture = load_picture(getImagePath(std::string("selected-brush.png")), 0);
}

void BrushList::onParentSizeChanged() {
    Object::onParentSizeChanged();
    move(mX, mY);
}

}  // namespace Vexlo::Lumivar::Framework
