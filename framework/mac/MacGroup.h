// The divider and the group of the layout files ("divider", "group") on this platform: a
// horizontal divider is a separator control (a vertical one only takes its place), and a
// bordered group is a group box its controls are embedded in.
#pragma once

#include "framework/controls/Group.h"
#include "framework/mac/EventHandler.h"

namespace Vexlo::Lumivar::Framework::Mac {

class Divider : public Framework::Divider {
public:
    using Framework::Divider::Divider;
    ~Divider() override;

    void create() override;
    void moveAndSize(long x, long y, long width, long height) override;
    using Framework::Divider::moveAndSize;
    long getDefaultNormalWidth() const override { return mVertical ? 4 : 27; }
    long getDefaultNormalHeight() const override { return mVertical ? 42 : 11; }

    ControlRef getControlRef() const { return mControl; }

private:
    ControlRef mControl = nullptr;
};

class Group : public Framework::Group, public IMacObject {
public:
    using Framework::Group::Group;
    // The children go first: their controls live in the box.
    ~Group() override;

    void create() override;
    // A width or height not given (-1 or unset) keeps the box's size.
    void moveAndSize(long x, long y, long width, long height) override;
    using Framework::Group::moveAndSize;
    Point getChildOffset() const override;
    // Moves its box to the new place and has every child follow.
    void onParentSizeChanged() override;

    WindowRef getWindowRef() override;
    ControlRef getControlRef() override { return mControl; }
    bool requiresEmbedding() override { return true; }
    HIViewRef getContentView() override;

private:
    ControlRef mControl = nullptr;
};

}  // namespace Vexlo::Lumivar::Framework::Mac
