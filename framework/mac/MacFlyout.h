// The flyout on this platform: its row of tool buttons lives in a borderless utility window
// of its own over the parent window at the flyout's place, shown when the row opens and hidden
// when the window is deactivated or the mouse goes down anywhere outside it.
#pragma once

#include "framework/controls/Flyout.h"
#include "framework/mac/EventHandler.h"

namespace Vexlo::Lumivar::Framework::Mac {

class Flyout : public Framework::Flyout, public EventHandler {
public:
    static constexpr WindowAttributes kRowAttributes =
        kWindowNoTitleBarAttribute | kWindowHideOnSuspendAttribute | kWindowStandardHandlerAttribute;

    using Framework::Flyout::Flyout;
    // The row buttons go first, while the window they live in is still there.
    ~Flyout() override;

    void create() override;
    void show() override;
    void hide() override;
    void moveAndSize(long x, long y, long width, long height) override;
    using Framework::Flyout::moveAndSize;

    OSStatus windowEventHandler(EventHandlerCallRef call, EventRef event) override;
    OSStatus applicationEventHandler(EventHandlerCallRef call, EventRef event) override;
    WindowRef getWindowRef() override { return mWindow; }
    ControlRef getControlRef() override { return nullptr; }
    bool requiresEmbedding() override { return false; }

    // Where the row window goes: at the flyout's left edge, centred on its height, in global
    // coordinates over the parent window.
    ::Rect rowBounds();

private:
    WindowRef mWindow = nullptr;
};

}  // namespace Vexlo::Lumivar::Framework::Mac
