#include "framework/controls/ListBox.h"

#include <cstdlib>

#include "core/KVCharacters.h"
#include "framework/strings/StringTable.h"
#include "framework/strings/Tokenizer.h"

namespace Vexlo::Lumivar::Framework {

namespace {
constexpr char kStringTableTag[] = "string-table:";
}  // namespace

void ListBox::initializeAttributes(Attributes& a) {
    Object::initializeAttributes(a);
    const std::string& items = a["items"];
    if (items.find(kStringTableTag) != std::string::npos) {
        loadFromStringTable(utf8_to_w(items.substr(items.find(':') + 1)));
    } else if (items.find(kDataSourceTag) != std::string::npos) {
        mDataSourceName = items.substr(items.find(':') + 1);
    } else if (!items.empty()) {
        std::vector<std::wstring> tokens;
        String::Tokenizer<wchar_t>(utf8_to_w(items), L";:,").getTokens(tokens);
        mItems.insert(mItems.end(), tokens.begin(), tokens.end());
    }

    const std::string& selected = a["selected"];
    if (AttributeBinding<long, ListBox>::isTaggedDataSource(selected)) {
        const std::string name = selected.size() > kDataSourceTagLength
                                     ? selected.substr(kDataSourceTagLength)
                                     : std::string();
        mSelectionBinding.bind(name, &mSelectedIndex, this, &ListBox::onSelectionChanged);
    } else if (!selected.empty()) {
        char* end = nullptr;
        const long v = std::strtol(selected.c_str(), &end, 10);
        if (end != selected.c_str()) mSelectedIndex = v;
    }

    EventResponderRegistry* responders = EventResponderRegistry::instance();
    if (!a["onDoubleClick"].empty()) responders->bind(a["onDoubleClick"], &mDoubleClickEvent);
    if (!a["onRightClick"].empty()) responders->bind(a["onRightClick"], &mRightClickEvent);
}

void ListBox::create() {
    Object::create();
    fillList();
    setSelectedItem(short(mSelectedIndex));
}

void ListBox::loadFromStringTable(const std::wstring& key) {
    String::Table::instance().appendStrings(key, mItems);
}

void ListBox::onSourceChanged(const IDataSource* source) {
    auto* texts = dynamic_cast<const DataSource<std::vector<std::wstring>>*>(source);
    if (!texts) return;
    mItems = texts->getValue();
    fillList();
}

void ListBox::onSelectionChanged(const IDataSource* source) {
    if (auto* index = dynamic_cast<const DataSource<long>*>(source))
        setSelectedItem(short(index->getValue()));
}

void ListBox::notifySelectionChanged(long index) {
    if (mSelectionBinding.hasDataSource())
        mSelectionBinding.update(index);
    else
        mSelectedIndex = index;
}

void ListBox::onDoubleClick() { mDoubleClickEvent.fireEvent(this); }

void ListBox::onRightClick() { mRightClickEvent.fireEvent(this); }

}  // namespace Vexlo::Lumivar::Framework
