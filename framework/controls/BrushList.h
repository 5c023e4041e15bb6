// The brush drawer's list of the variants of the selected category. The rows are not kept
// here: they are read from the brush library each time they are drawn. It holds the row height,
// the name's offsets and the picture that marks the current brush's row; it rebuilds its rows
// whenever its bound short source changes.
#pragma once

#include "framework/objects/Object.h"

class NativePicture;

namespace Vexlo::Lumivar::Framework {

class BrushList : public Object {
public:
    explicit BrushList(IFrameworkObject* parent) : Object(parent) {}
    ~BrushList() override;

    void initializeAttributes(Attributes& attributes) override;
    void onParentSizeChanged() override;

    long getCellHeight() const { return mCellHeight; }
    long getTextOffsetX() const { return mTextOffsetX; }
    long getTextOffsetY() const { return mTextOffsetY; }
    const NativePicture* getSelectionPicture() const { return mSelectionPicture; }

protected:
    long mCellHeight = 0;
    long mTextOffsetX = 0;
    long mTextOffsetY = 0;
    NativePicture* mSelectionPicture = nullptr;  // owned
};

}  // namespace Vexlo::Lumivar::Framework
