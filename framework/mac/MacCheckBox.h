// The check box of the layout files' "checkbox" element: a toolbox check box whose click flips
// its DataSource<bool> (without one the box toggles itself), and which shows every change of it.
#pragma once

#include "framework/controls/CheckBox.h"
#include "framework/mac/EventHandler.h"

namespace Vexlo::Lumivar::Framework::Mac {

class CheckBox : public Framework::CheckBox, public EventHandler {
public:
    using Framework::CheckBox::CheckBox;
    ~CheckBox() override;

    void create() override;
    void moveAndSize(long x, long y, long width, long height) override;
    using Framework::CheckBox::moveAndSize;
    long getDefaultSmallWidth() const override { return 100; }
    Size measureCaption() override;
    void onEnabledChanged(const IDataSource* source) override;
    void onSourceChanged(const IDataSource* source) override;
    OSStatus controlEventHandler(EventHandlerCallRef call, EventRef event) override;

    WindowRef getWindowRef() override;
    ControlRef getControlRef() override { return mControl; }
    bool requiresEmbedding() override { return false; }

private:
    ::Rect controlRect() const;

    ControlRef mControl = nullptr;
};

}  // namespace Vexlo::Lumivar::Framework::Mac
