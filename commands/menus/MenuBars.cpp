#include "commands/menus/MenuBars.h"

#include <set>
#include <vector>

#include "commands/labels/CommandLabels.h"
#include "commands/shortcuts/SCKManager.h"
#include "core/KVStringUTF8.h"
#include "framework/mac/MacMenu.h"
#include "platform/cf/CFString.h"

// The menus live as long as the program: the directory is never torn down.
std::map<std::string, MENU_INFO>& g_menuMap = *new std::map<std::string, MENU_INFO>;
int s_startingMenuID = kFirstBarMenuID;

namespace {

constexpr const char* kApplicationMenu = "MenuFile|Lumivar_Menu";

// Bounds on what one build makes, whatever the interface files say: menus nest far less deep,
// and the whole program has a few thousand items.
constexpr size_t kMostMenuDepth = 32;
constexpr size_t kMostBuiltItems = 20000;

// One build of menus from bars.
struct Build {
    // The bars on the path being built: a bar that opens itself again, directly or further
    // down, would otherwise build without end.
    std::vector<const BarData*> path;
    // Each bar is built once: another item flying out to it shares the menu built first.
    std::map<const BarData*, MENU_INFO> built;
    size_t items = 0;
};

std::wstring label(const std::string& name) {
    std::wstring text;
    GetUIItemString(name, text);
    return text;
}

using Vexlo::Lumivar::Framework::Menu;

// Every menu built here, also those whose directory entry a later menu of the same name took;
// the wrappers live as long as their menus.
std::vector<Menu*>& built_menus() {
    static auto* menus = new std::vector<Menu*>;
    return *menus;
}

Menu* create_menu(MenuID id, const std::wstring& title) {
    Menu* menu = Menu::create(id, title);
    if (!menu || !menu->getHandle()) {
        delete menu;
        return nullptr;
    }
    built_menus().push_back(menu);
    return menu;
}

MenuID take_menu_id() { return MenuID(s_startingMenuID++); }

}  // namespace

namespace {

void insert_top_menu(Build& build, const std::string& name, bool on_menu_bar, bool keep_off_list);
void insert_sub_menu(Build& build, Menu* menu, const BarData& bar);

}  // namespace

void InsertContainer(const std::string& bar_name, bool on_menu_bar, bool keep_off_list) {
    const BarData* bar = CSCKManager::GetBar(bar_name);
    if (!bar) return;
    Build build;
    for (const std::string& name : bar->items) insert_top_menu(build, name, on_menu_bar, keep_off_list);
}

void InsertTopMenu(const std::string& name, bool on_menu_bar, bool keep_off_list) {
    Build build;
    insert_top_menu(build, name, on_menu_bar, keep_off_list);
}

void InsertSubMenu(MenuRef menu, const BarData& bar) {
    if (!menu) return;
    // A menu made elsewhere: wrapped for the build, and left as it is afterwards.
    Build build;
    Vexlo::Lumivar::Framework::Mac::Menu wrapper(GetMenuID(menu), std::wstring(), menu);
    insert_sub_menu(build, &wrapper, bar);
}

namespace {

void insert_top_menu(Build& build, const std::string& name, bool on_menu_bar, bool keep_off_list) {
    const MenuID id = take_menu_id();
    Menu* menu = create_menu(id, label(name));
    if (!menu) return;
    ItemData* item = CSCKManager::GetItem(name);
    const BarData* bar = item && !item->flyout_bar.empty() ? CSCKManager::GetBar(item->flyout_bar) : nullptr;
    if (!bar) return;  // the menu stays unused
    insert_sub_menu(build, menu, *bar);
    if (!keep_off_list) Menu::addToMenuList(menu, on_menu_bar && name != kApplicationMenu);
    g_menuMap[item->name] = menu->getMenuInfo();
}

void insert_sub_menu(Build& build, Menu* menu, const BarData& bar) {
    auto& path = build.path;
    path.push_back(&bar);
    MenuItemIndex i = 0;
    for (const std::string& name : bar.items) {
        // Past the bound the rest of the bar is left out rather than the build running away.
        if (build.items >= kMostBuiltItems) break;
        ++build.items;
        const std::wstring text = label(name);
        if (name == kSeparatorName)
            menu->insertSeparator(i);
        else
            menu->insert(text, i);
        const MenuItemIndex at = ++i;
        ItemData* item = name == kSeparatorName ? nullptr : CSCKManager::GetItem(name);
        if (!item) continue;
        menu->setItemProperty(at, &item);
        menu->updateShortcutKey(at, CSCKManager::GetSCKey(name));
        if (item->flyout_bar.empty()) continue;
        const BarData* sub_bar = CSCKManager::GetBar(item->flyout_bar);
        SetMenuItemKeyGlyph(menu->getHandle(), at, kMenuNullGlyph);
        menu->setItemCmd(at, hMenuCmd);
        if (auto done = sub_bar ? build.built.find(sub_bar) : build.built.end(); done != build.built.end()) {
            menu->setItemMark(at, done->second.id);
            g_menuMap[item->name] = done->second;
            continue;
        }
        const MenuID sub_id = take_menu_id();
        Menu* sub = create_menu(sub_id, text);
        menu->setItemMark(at, sub_id);
        bool cycle = false;
        for (const BarData* on_path : path) cycle |= on_path == sub_bar;
        // A bar already on the path, or one too deep, is refused: the item stays a submenu item
        // with no menu.
        if (!sub || !sub_bar || cycle || path.size() >= kMostMenuDepth) continue;
        insert_sub_menu(build, sub, *sub_bar);
        Menu::addToMenuList(sub, false);
        build.built[sub_bar] = g_menuMap[item->name] = sub->getMenuInfo();
    }
    path.pop_back();
}

}  // namespace

bool AddMenuBar(const std::string& bar_name) {
    const BarData* bar = CSCKManager::GetBar(bar_name);
    if (!bar) return false;
    for (const std::string& name : bar->items) {
        if (name == kApplicationMenu) continue;
        MENU_INFO& info = GetMenuInfo(name);
        if (info.menu) InsertMenu(info.menu, 0);
    }
    return false;
}

bool RemoveMenuBar(const std::string& bar_name) {
    const BarData* bar = CSCKManager::GetBar(bar_name);
    if (!bar) return false;
    for (const std::string& name : bar->items) {
        if (name == kApplicationMenu) continue;
        MENU_INFO& info = GetMenuInfo(name);
        if (info.menu && IsMenuInMenuBar(info.menu)) DeleteMenu(info.id);
    }
    return false;
}

bool UpdateContainer(const std::string& bar_name, bool enable) {
    const BarData* bar = CSCKManager::GetBar(bar_name);
    if (!bar) return false;
    for (const std::string& name : bar->items) {
        auto it = g_menuMap.find(name);
        if (it == g_menuMap.end() || !it->second.menu) continue;
        if (enable)
            EnableMenuItem(it->second.menu, 0);
        else
            DisableMenuItem(it->second.menu, 0);
    }
    return false;
}

MENU_INFO& GetMenuInfo(const std::string& name) { return g_menuMap[name]; }

MENU_INFO& SetMenuInfo(const std::string& name, const MENU_INFO& info) {
    return g_menuMap[name] = info;
}

MenuRef GetPaletteMenuHandle(short palette) {
    static const std::map<short, const char*> names = {
        {17, "MenuPalettes|Colors"},          {18, "MenuPalettes|Papers"},
        {19, "MenuPalettes|Gradients"},       {22, "MenuPalettes|Weaves"},
        {28, "MenuPalettes|Layers"},          {31, "MenuPalettes|Scripts"},
        {35, "MenuPalettes|Mixer"},           {37, "MenuPalettes|Color_Info"},
        {38, "MenuPalettes|Color_Sets"},      {53, "MenuPalettes|Info"},
        {176, "MenuPalettes|Channels"},       {181, "MenuPalettes|Patterns"},
        {226, "MenuPalettes|Selection_Portfolio"}, {227, "MenuPalettes|Image_Portfolio"},
        {228, "MenuPalettes|Tracker"},
    };
    auto n = names.find(palette);
    if (n == names.end()) return nullptr;
    auto it = g_menuMap.find(n->second);
    return it == g_menuMap.end() ? nullptr : it->second.menu;
}

ItemData* GetMenuItemData(MenuRef menu, MenuItemIndex item) {
    ItemData* data = nullptr;
    UInt32 size = 0;
    if (GetMenuItemProperty(menu, item, kItemDataCreator, kItemDataTag, sizeof data, &size, &data) !=
            noErr ||
        size != sizeof data)
        return nullptr;
    return data;
}
