// The framework's pop-up list: its items come from numbered attributes through the string
// tables, from a whole string-table group, or from a data source of texts that may change while
// the program runs; the choice is kept in its data source as an item number (DataSource<short>)
// or as the item's text (DataSource<std::wstring>). Its caption shows as a label above it.
// Item numbers are 0-based; -1 is no selection.
#pragma once

#include <string>
#include <vector>

#include "framework/objects/Object.h"

namespace Vexlo::Lumivar::Framework {

class ComboBox : public Object {
public:
    class DynamicEntriesListener : public IDataListener {
    public:
        explicit DynamicEntriesListener(ComboBox* combo) : mCombo(combo) {}
        void onSourceChanged(const IDataSource* source) override;

    private:
        ComboBox* mCombo;
    };

    explicit ComboBox(IFrameworkObject* parent) : Object(parent) {}

    void create() override;
    void initializeAttributes(Attributes& attributes) override;
    int getProxyType() override { return 2; }
    void onSourceChanged(const IDataSource* source) override;

    virtual void createChildren();
    virtual Rect getDefaultComboRect() = 0;
    virtual Rect getDefaultChildLabelRect() = 0;
    virtual void fillCombo() = 0;
    virtual void loadFromStringTable();
    virtual void setSelectedItem(short index) = 0;
    virtual short getSelectedItem() = 0;
    // The first item of that text, or no selection.
    virtual void setSelectedItem(const std::wstring& text);
    // Empty when nothing is selected.
    virtual std::wstring getSelectedLabel();

    // The user's pick, from the platform half.
    void notifySelectionChanged(short index);

    const std::vector<std::wstring>& getItems() const { return mItems; }
    IFrameworkObject* getLabel() const { return mLabel; }
    using Object::getDataSource;

protected:
    IFrameworkObject* mLabel = nullptr;
    std::vector<std::wstring> mItems;
    std::wstring mStringTableGroup;
    std::string mItemListSourceName;
    DynamicEntriesListener mEntriesListener{this};
};

}  // namespace Vexlo::Lumivar::Framework
