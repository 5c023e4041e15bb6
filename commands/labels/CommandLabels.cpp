/*
 * Reads and sets command labels in one shared string table and passes shortcut keys on to the menu
 * code. The table is filled from the label file when instance() is first called, and the label
 * functions all go through that instance, so a reload or a clear affects every later lookup.
 */
#include "commands/labels/CommandLabels.h"

#include "commands/shortcuts/SCKManager.h"
#include "commands/table/CommandTable.h"
#include "core/KVCharacters.h"
#include "core/KVStringUTF8.h"
#include "framework/XMLFileReading.h"
#include "framework/mac/MacMenu.h"

UIItemResourceMap::UIItemResourceMap() { load(); }

void UIItemResourceMap::load() {
    // Cleared before the file is looked for, so a failed lookup leaves no labels rather than the
    // old ones.
    table_.clear();
    TKVStringUTF8 path;
    if (getLocalizedResource(TKVStringUTF8(std::wstring(L"MenuStrings.xml")), path))
        table_.load(path, false, true);
}

UIItemResourceMap* UIItemResourceMap::instance() {
    static UIItemResourceMap map;
    return &map;
}

bool GetUIItemString(const std::string& name, std::wstring& label) {
    // A renamed item's old key, as older settings and layouts hold it, reads the new one's label.
    label = UIItemResourceMap::instance()->strings().table().getString(current_command_name(name));
    // False only when both the label and the name are empty (the name converted only then).
    return !label.empty() || !mb_to_w(name).empty();
}

bool GetUIItemString_NoMnemonic(const std::string& name, std::wstring& label) {
    return GetUIItemString(name, label);
}

void SetUIItemString(const std::string& name, const std::wstring& label) {
    const std::wstring wide = mb_to_w(name);
    // The first bar splits group from item: "A|B|C" gives "A" and "B|C". A name without a bar is
    // ignored.
    const size_t bar = wide.find(L'|');
    if (bar == std::wstring::npos) return;
    UIItemResourceMap::instance()->table().setString(wide.substr(0, bar), wide.substr(bar + 1),
                                                     label);
}

void ClearUIItemStrings() { UIItemResourceMap::instance()->table().clear(); }

void ReloadUIItemStrings() { UIItemResourceMap::instance()->load(); }

void update_menu_sck(MenuRef menu, short item, const std::string& name) {
    update_menu_key(menu, item, CSCKManager::GetSCKey(name));
}

// Key codes are passed to showShortcutKey unconverted, so the modifier bits on both sides must
// agree.
static_assert(kSCKCommand == Vexlo::Lumivar::Framework::kShortcutCommand &&
              kSCKShift == Vexlo::Lumivar::Framework::kShortcutShift &&
              kSCKOption == Vexlo::Lumivar::Framework::kShortcutOption &&
              kSCKControl == Vexlo::Lumivar::Framework::kShortcutControl);

void update_menu_key(MenuRef menu, short item, uint32_t key) {
    Vexlo::Lumivar::Framework::Mac::Menu::showShortcutKey(menu, item, key);
}
