// Two small layout elements: the divider, a separator line between controls, and the group, a
// run of controls laid out with its own spacing, sized to them when the layout gives it no
// size, and framed by a box when it has a border.
#pragma once

#include "framework/objects/Object.h"

namespace Vexlo::Lumivar::Framework {

class Divider : public Object {
public:
    using Object::Object;
    // "orientation" "horizontal" makes it horizontal with "length" its width; anything else
    // makes it vertical with "length" its height.
    void initializeAttributes(Attributes& attributes) override;
    bool isVertical() const { return mVertical; }

protected:
    bool mVertical = false;
};

class Group : public Object {
public:
    using Object::Object;
    void initializeAttributes(Attributes& attributes) override;
    // Without a width or height it takes the size of its flowable children along its flow;
    // then it tells its subtree "group-loaded".
    void postCreate() override;
    void onParentSizeChanged() override;
    long getInitialOffsetX() const override { return 0; }
    long getInitialOffsetY() const override { return 0; }
    long getControlSpacingX() const override { return mControlSpacing.width; }
    long getControlSpacingY() const override { return mControlSpacing.height; }
    virtual void setControlSpacingX(long spacing) { mControlSpacing.width = spacing; }
    virtual void setControlSpacingY(long spacing) { mControlSpacing.height = spacing; }
    bool hasBorder() const { return mBorder; }

protected:
    Size mControlSpacing{0, 0};
    bool mBorder = false;
};

}  // namespace Vexlo::Lumivar::Framework
