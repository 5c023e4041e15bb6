// A custom window on this platform: an overlay window as large as its type's maximum size, in
// a window group of its own under the floating windows' group, drawn through a composited view
// by its type, faded with the window's alpha, and docked against the main window's edges.
#pragma once

#include "framework/controls/CustomWindow.h"
#include "framework/mac/EventHandler.h"
#include "framework/mac/MacCustomType.h"

namespace Vexlo::Lumivar::Framework::Mac {

class CustomWindow : public Framework::CustomWindow, public EventHandler {
public:
    explicit CustomWindow(IFrameworkObject* parent);
    ~CustomWindow() override;

    void create() override;
    ICustomType* customType() override { return mCustomType.get(); }
    Mac::CustomType* macType() { return dynamic_cast<Mac::CustomType*>(mCustomType.get()); }
    void setCursor(WindowPart part) override;
    void updateDockPosition() override;
    void draw() override;
    void redrawAlpha() override;
    void showWindow() override;
    void hideWindow() override;
    void move(long x, long y) override;
    using Framework::CustomWindow::notify;
    void notify(const std::string& message, Attributes& arguments) override;

    WindowRef getWindowRef() override { return mWindow; }
    ControlRef getControlRef() override { return nullptr; }
    bool requiresEmbedding() override { return false; }
    OSStatus windowEventHandler(EventHandlerCallRef call, EventRef event) override;
    OSStatus applicationEventHandler(EventHandlerCallRef call, EventRef event) override;
    OSStatus drawEventHandler(CGContextRef context) override;

private:
    OSStatus mouseEvent(UInt32 kind, EventRef event);

    WindowRef mWindow = nullptr;
    WindowGroupRef mGroup = nullptr;
    ::Point mLastMouse{0, 0};  // global, while the button is down
    bool mTracking = false;
};

}  // namespace Vexlo::Lumivar::Framework::Mac
