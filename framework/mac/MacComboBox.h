// The combo box of the layout files' "combo" element on this platform: a pop-up button whose
// owned menu lists the items (each item's command is its number), its caption a label in a
// 14-pixel strip above it. The control's value is the item number + 1, 0 for no selection.
#pragma once

#include "framework/controls/ComboBox.h"
#include "framework/mac/EventHandler.h"
#include "platform/ui/Controls.h"

namespace Vexlo::Lumivar::Framework::Mac {

class ComboBox : public Framework::ComboBox, public EventHandler {
public:
    using Framework::ComboBox::ComboBox;
    ~ComboBox() override;

    void create() override;
    void enable() override;
    void disable() override;
    void moveAndSize(long x, long y, long width, long height) override;
    using Framework::ComboBox::moveAndSize;
    bool validateRect(Rect& r) override;
    long getDefaultNormalWidth() const override { return 150; }
    long getDefaultSmallWidth() const override { return 70; }
    long getDefaultNormalHeight() const override { return 35; }
    Rect getDefaultComboRect() override;
    Rect getDefaultChildLabelRect() override;
    void fillCombo() override;
    using Framework::ComboBox::setSelectedItem;
    void setSelectedItem(short index) override;
    short getSelectedItem() override;
    OSStatus controlEventHandler(EventHandlerCallRef call, EventRef event) override;

    WindowRef getWindowRef() override;
    ControlRef getControlRef() override { return mControl; }
    bool requiresEmbedding() override { return false; }

private:
    ControlRef mControl = nullptr;
};

}  // namespace Vexlo::Lumivar::Framework::Mac
