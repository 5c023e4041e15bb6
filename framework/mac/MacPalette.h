// The palette of the layout files' "palette" element on this platform: a floating window that
// holds the palette's controls. A free palette's window has a close box and stands where its
// layout places it on the screen; a docked or child palette's is borderless and placed from the
// main screen's top-left. Its controls are made straight in its window.
#pragma once

#include "framework/controls/Palette.h"
#include "framework/mac/EventHandler.h"

namespace Vexlo::Lumivar::Framework::Mac {

class Palette : public Framework::Palette, public EventHandler {
public:
    using Framework::Palette::Palette;
    // The controls go first, while the window they live in is still there.
    ~Palette() override;

    void create() override;
    // Show and hide the window only; the object's visibility stays as it is.
    void show() override;
    void hide() override;
    void onParentSizeChanged() override;
    long getDefaultNormalWidth() const override { return 48; }
    long getDefaultNormalHeight() const override { return 44; }

    WindowRef getWindowRef() override { return mWindow; }
    ControlRef getControlRef() override { return nullptr; }
    bool requiresEmbedding() override { return false; }
    OSStatus windowEventHandler(EventHandlerCallRef call, EventRef event) override;

private:
    bool placedFromScreen() const { return getDockStyle() != 0 || mChild; }

    WindowRef mWindow = nullptr;
};

}  // namespace Vexlo::Lumivar::Framework::Mac
