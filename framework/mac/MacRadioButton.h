// The radio button of the layout files' "radio" element on this platform: a toolbox radio
// button that toggles itself, whose caption is cut at its end to the width beside the mark.
#pragma once

#include "framework/controls/RadioButton.h"
#include "framework/mac/EventHandler.h"

namespace Vexlo::Lumivar::Framework::Mac {

class RadioButton : public Framework::RadioButton, public EventHandler {
public:
    using Framework::RadioButton::RadioButton;
    ~RadioButton() override;

    void create() override;
    void moveAndSize(long x, long y, long width, long height) override;
    using Framework::RadioButton::moveAndSize;
    Size measureCaption() override;
    void setCheck(bool checked) override;
    bool isChecked() override;
    // The toolbox asks for the value a click gives: the option is picked, and the toolbox's
    // own handling still checks the button.
    OSStatus controlEventHandler(EventHandlerCallRef call, EventRef event) override;

    WindowRef getWindowRef() override;
    ControlRef getControlRef() override { return mControl; }
    bool requiresEmbedding() override { return false; }

private:
    ::Rect controlRect() const;
    // The caption cut to the width beside the mark; null for an empty caption. The caller
    // releases it.
    CFStringRef copyAdjustedCaption() const;

    ControlRef mControl = nullptr;
};

}  // namespace Vexlo::Lumivar::Framework::Mac
