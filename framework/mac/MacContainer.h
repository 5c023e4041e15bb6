// The group box and the container of the layout files ("groupbox", "container") on this
// platform: a titled toolbox group box that is also a drop area, and a container that draws
// nothing and lets its children live in its parent's window.
#pragma once

#include "framework/controls/Container.h"
#include "framework/mac/DragDrop.h"

namespace Vexlo::Lumivar::Framework::Mac {

class GroupBox : public Framework::GroupBox, public DragDrop::Mac::DragArea {
public:
    explicit GroupBox(IFrameworkObject* parent)
        : Framework::GroupBox(parent), DragDrop::Mac::DragArea(this) {}
    ~GroupBox() override;

    using Framework::GroupBox::create;
    void create() override;
    void moveAndSize(long x, long y, long width, long height) override;
    using Framework::GroupBox::moveAndSize;
    Point getChildOffset() const override { return offset_by_parent(mParent, mX, mY); }

    WindowRef getWindowRef() override;
    ControlRef getControlRef() override { return mControl; }
    bool requiresEmbedding() override { return false; }

private:
    ControlRef mControl = nullptr;
};

class Container : public Framework::Container, public IMacObject {
public:
    using Framework::Container::Container;
    float getIndentPercent() const override { return 0.01f; }
    float getSpacingPercent() const override { return 0.005f; }

    // The parent's: controls made inside a container go into its parent's window.
    WindowRef getWindowRef() override;
    ControlRef getControlRef() override;
    bool requiresEmbedding() override;
    HIViewRef getContentView() override;
};

}  // namespace Vexlo::Lumivar::Framework::Mac
