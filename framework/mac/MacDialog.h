// The dialog of the layout files' "dialog" element on this platform: a movable modal window
// titled with the caption and sized to the object, whose application-modal loop runs until
// its OK or Cancel command comes.
#pragma once

#include "framework/controls/Dialog.h"
#include "framework/mac/EventHandler.h"

namespace Vexlo::Lumivar::Framework::Mac {

class Dialog : public Framework::Dialog, public EventHandler {
public:
    using Framework::Dialog::Dialog;
    ~Dialog() override;

    void create() override;
    void show() override;
    void hide() override;
    void moveAndSize(long x, long y, long width, long height) override;
    using Framework::Dialog::moveAndSize;
    // The content less the padding on each side, and less the button group and a padding
    // below: the children stand above the buttons.
    Rect getClientRect() const override;
    void onParentSizeChanged() override;
    Framework::Button* performDoModal() override;
    // The row runs from the right edge leftwards: OK rightmost, Cancel to its left.
    FlowDirection getButtonDirection() const override { return kFlowRightToLeft; }
    // A click on a dialog button ends the modal loop as its command does, a field being edited
    // giving up the focus (and so its text) first.
    void buttonWasClicked(const Framework::Button* button) override;

    WindowRef getWindowRef() override { return mWindow; }
    ControlRef getControlRef() override { return nullptr; }
    bool requiresEmbedding() override { return false; }

    // A mouse-down goes to the application as well; the window's own handling goes on.
    OSStatus windowEventHandler(EventHandlerCallRef call, EventRef event) override;

    // The OK and Cancel commands end the modal loop with their buttons; others pass on.
    static OSStatus commandHandler(EventHandlerCallRef call, EventRef event, void* dialog);

private:
    WindowRef mWindow = nullptr;
};

}  // namespace Vexlo::Lumivar::Framework::Mac
