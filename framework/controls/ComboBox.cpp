/*
 * Fills a pop-up list from one of three places and ties its selection to a data source. The
 * attributes are read first, then create fills the platform list, registers for changes of the
 * entries and shows the source's value. Values come in through onSourceChanged, and the user's
 * picks go out through notifySelectionChanged, as a number or a text according to the source's
 * type.
 */
#include "framework/controls/ComboBox.h"

#include "core/KVCharacters.h"
#include "framework/controls/Label.h"
#include "framework/data/DataSourceRegistry.h"
#include "framework/items/ItemFactory.h"
#include "framework/strings/StringTable.h"

namespace Vexlo::Lumivar::Framework {

namespace {
using Texts = DataSource<std::vector<std::wstring>>;
constexpr int kMostItems = 256;
}  // namespace

void ComboBox::initializeAttributes(Attributes& attributes) {
    Object::initializeAttributes(attributes);
    // A string table wins over "items", and a data source named there wins over the numbered
    // attributes.
    const std::string& group = attributes["string-table"];
    if (!group.empty()) {
        mStringTableGroup = utf8_to_w(group);
        loadFromStringTable();
        return;
    }
    const std::wstring items = utf8_to_w(attributes["items"]);
    if (items.find(L"data-source:") != std::wstring::npos) {
        // The name is what follows the first colon: "data-source:units" gives "units".
        mItemListSourceName = w_to_utf8(items.substr(items.find(L':') + 1));
        if (auto* texts = dynamic_cast<Texts*>(DataSourceRegistry::instance()->find(mItemListSourceName)))
            mItems.insert(mItems.end(), texts->getValue().begin(), texts->getValue().end());
        return;
    }
    for (int i = 0; i < kMostItems; ++i) {
        const auto it = attributes.find("item_" + std::to_string(i));
        // The first gap ends the list, so item_0, item_1 and item_3 give two items.
        if (it == attributes.end() || it->second.empty()) break;
        mItems.push_back(String::Table::instance().getString(it->second));
    }
}

void ComboBox::loadFromStringTable() {
    String::Table::instance().appendStrings(mStringTableGroup, mItems);
}

void ComboBox::create() {
    Object::create();
    fillCombo();
    const std::string& name = mItemListSourceName.empty() ? mDataSourceName : mItemListSourceName;
    if (!name.empty())
        if (IDataSource* source = DataSourceRegistry::instance()->find(name))
            source->registerForChangeNotifications(&mEntriesListener, false);
    createChildren();
    // This comes after fillCombo, because the selection needs the items in place.
    onSourceChanged(getDataSource());
}

void ComboBox::createChildren() {
    if (mCaption.empty()) return;
    mLabel = ItemFactory::instance()->createObject("label", this);
    if (auto* label = dynamic_cast<Label*>(mLabel)) {
        label->setFlowable(false);
        label->create(mCaption, getDefaultChildLabelRect());
    }
}

void ComboBox::onSourceChanged(const IDataSource* source) {
    if (auto* number = dynamic_cast<const DataSource<short>*>(source))
        setSelectedItem(number->getValue());
    else if (auto* text = dynamic_cast<const DataSource<std::wstring>*>(source))
        setSelectedItem(text->getValue());
}

void ComboBox::setSelectedItem(const std::wstring& text) {
    // With duplicate texts the lowest index is selected.
    for (size_t i = 0; i < mItems.size(); ++i)
        if (mItems[i] == text) return setSelectedItem(short(i));
    setSelectedItem(short(-1));
}

std::wstring ComboBox::getSelectedLabel() {
    const short index = getSelectedItem();
    return index >= 0 && size_t(index) < mItems.size() ? mItems[size_t(index)] : std::wstring();
}

void ComboBox::notifySelectionChanged(short index) {
    IDataSource* source = getDataSource();
    // The item shown picked again is still a pick: its listeners are told, as of a change (a
    // pick may choose more than the value, such as the option the list belongs to).
    if (auto* number = dynamic_cast<DataSource<short>*>(source)) {
        // The comparison must come before the assignment, after which the two values would be
        // equal for every pick.
        if (number->getValue() == index) number->notify();
        *number = index;
    } else if (auto* text = dynamic_cast<DataSource<std::wstring>*>(source)) {
        // An index outside the items, -1 included, stores an empty text.
        const std::wstring picked =
            index >= 0 && size_t(index) < mItems.size() ? mItems[size_t(index)] : std::wstring();
        if (text->getValue() == picked) text->notify();
        *text = picked;
    }
}

void ComboBox::DynamicEntriesListener::onSourceChanged(const IDataSource* source) {
    auto* texts = dynamic_cast<const Texts*>(source);
    if (!texts) return;
    mCombo->mItems = texts->getValue();
    mCombo->fillCombo();
    // The selection is applied again to the new items. A text follows its item: "B" moves from 1
    // to 0 when A, B becomes B, C. A number keeps its position.
    if (IDataSource* selection = mCombo->getDataSource()) mCombo->onSourceChanged(selection);
}

}  // namespace Vexlo::Lumivar::Framework
