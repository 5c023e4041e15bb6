// The tool box's flyout: a main button that stands for a group of tools and a row of tool
// buttons (the flyout's children) that opens beside it while the main button is held. A pick
// in the row, or any other change of the current tool of its update category, gives the main
// button the look and command of the matching row button and closes the row. The platform half
// keeps the row in a window of its own.
#pragma once

#include "framework/events/EventResponder.h"
#include "framework/objects/Object.h"

namespace Vexlo::Lumivar::Framework {

class Button;

class Flyout : public Object, public EventResponder {
public:
    static constexpr const char* kOverlayImage = "toolbox/toolbox-flyout-overlay.png";

    explicit Flyout(IFrameworkObject* parent);

    // Object
    void create() override;
    void postCreate() override;
    void initializeAttributes(Attributes& attributes) override;
    // The parent's flow leaves the flyout where the layout put it.
    bool isFlowable() const override { return false; }
    void onSourceChanged(const IDataSource* source) override;
    long getInitialOffsetX() const override { return 3; }
    long getInitialOffsetY() const override { return 3; }
    long getControlSpacingX() const override { return 3; }
    long getControlSpacingY() const override { return 3; }
    long getDefaultNormalWidth() const override { return 48; }
    long getDefaultNormalHeight() const override { return 40; }

    // Opens the row when it is closed, closes it when it is open.
    virtual void onClickAndHold(const IEventSender* sender);
    void onClickAndHold(const IEventSender* sender, const IEventArguments*) override {
        onClickAndHold(sender);
    }

    Button* getMainButton() const { return mMainButton; }
    long getFlyoutWidth() const { return mFlyoutWidth; }
    long getFlyoutHeight() const { return mFlyoutHeight; }
    long getHoldTime() const { return mHoldTime; }
    short getDefaultIndex() const { return mDefaultIndex; }

protected:
    Button* mMainButton = nullptr;
    long mFlyoutWidth = 0;
    long mFlyoutHeight = 0;
    long mHoldTime = 500;
    short mDefaultIndex = 0;
};

}  // namespace Vexlo::Lumivar::Framework
