// The list box of the layout files' "list" element on this platform: a data browser list
// without a header, with one text column and a vertical scroll bar, holding exactly one
// selected row once one is chosen. Items are numbered from 1 in list order.
#pragma once

#include "framework/controls/ListBox.h"
#include "framework/mac/EventHandler.h"
#include "platform/ui/DataBrowser.h"

namespace Vexlo::Lumivar::Framework::Mac {

class ListBox : public Framework::ListBox, public EventHandler {
public:
    // The column's property.
    static constexpr DataBrowserPropertyID kColumn = FOUR_CHAR_CODE("lbci");

    using Framework::ListBox::ListBox;
    ~ListBox() override;

    void create() override;
    void enable() override;
    void disable() override;
    void moveAndSize(long x, long y, long width, long height) override;
    using Framework::ListBox::moveAndSize;
    long getDefaultNormalWidth() const override { return 150; }
    long getDefaultSmallWidth() const override { return 70; }
    long getDefaultNormalHeight() const override { return 150; }
    // The browser's items are rebuilt only when their number changed; their texts always.
    void fillList() override;
    void setSelectedItem(short index) override;
    short getSelectedItem() override;

    // The location relative to the parent, with the object's size.
    Framework::Rect getDefaultListRect() const;
    ControlRef getControlRef() override { return mControl; }
    WindowRef getWindowRef() override;
    bool requiresEmbedding() override { return false; }

    static OSStatus itemData(ControlRef browser, DataBrowserItemID item,
                             DataBrowserPropertyID property, DataBrowserItemDataRef data,
                             Boolean setValue);
    static void itemNotification(ControlRef browser, DataBrowserItemID item,
                                 DataBrowserItemNotification message);

private:
    void configure();

    ControlRef mControl = nullptr;
};

}  // namespace Vexlo::Lumivar::Framework::Mac
