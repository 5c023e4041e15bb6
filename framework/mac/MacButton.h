// The button of the layout files' "button" element on this platform: the portable button with
// its platform steps. Mouse steps arrive through directDispatch; the hold timer is a flag the
// platform's timer reads.
#pragma once

#include "framework/controls/Button.h"

namespace Vexlo::Lumivar::Framework::Mac {

class Button : public Framework::Button {
public:
    using Framework::Button::Button;
    using Framework::Button::create;
    void create() override;
    void startHoldTimer() override { mHoldTimerRunning = true; }
    void stopHoldTimer() override { mHoldTimerRunning = false; }
    void updatePicture() override { invalidate(); }
    void createCropImage() override {}
    void createThumbnailOutlines() override {}
    void directDispatch(ButtonDirectEvent event) override;
    void postDestroyButton() override {}
    bool isHoldTimerRunning() const { return mHoldTimerRunning; }

private:
    bool mHoldTimerRunning = false;
};

}  // namespace Vexlo::Lumivar::Framework::Mac
