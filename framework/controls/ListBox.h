// The list box's portable half: one column of texts from the layout ("items": a list split at
// ";", ":" and ",", a string-table group, or a data source of texts), its selected index bound
// to a numeric data source ("selected"), and responders for a double click and a right click.
#pragma once

#include <string>
#include <vector>

#include "framework/events/EventResponder.h"
#include "framework/objects/Object.h"

namespace Vexlo::Lumivar::Framework {

class ListBox : public Object, public IEventSender {
public:
    using Object::Object;

    void initializeAttributes(Attributes& attributes) override;
    // Binds the items' source (its list arrives at once), then fills and selects.
    void create() override;
    // A data source of texts replaces the items.
    void onSourceChanged(const IDataSource* source) override;

    virtual void fillList() = 0;
    virtual void loadFromStringTable(const std::wstring& key);
    virtual void setSelectedItem(short index) = 0;
    virtual short getSelectedItem() = 0;
    virtual void onDoubleClick();
    virtual void onRightClick();
    // The bound selection changed: the list shows it.
    virtual void onSelectionChanged(const IDataSource* source);

    // The user chose the row: the bound source takes it (and tells the list), else the list
    // keeps it.
    void notifySelectionChanged(long index);
    const std::vector<std::wstring>& getItems() const { return mItems; }
    long getSelectedIndex() const { return mSelectedIndex; }
    IEvent* doubleClickEvent() { return &mDoubleClickEvent; }
    IEvent* rightClickEvent() { return &mRightClickEvent; }

protected:
    std::vector<std::wstring> mItems;
    AttributeBinding<long, ListBox> mSelectionBinding;
    long mSelectedIndex = 0;
    EventDoubleClick mDoubleClickEvent;
    EventRightClick mRightClickEvent;
};

}  // namespace Vexlo::Lumivar::Framework
