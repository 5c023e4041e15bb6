/*
 * Plug-in entries are kept twice, in circular queues by kind and as items of the menus, and the
 * two must stay in step because an entry is found by counting along its queue.
 * before_install_plugins looks up the menus and empties the queues, install_plugins starts the
 * built-in plug-ins, and add_AIplugin files each entry they register. after_install_plugins has to
 * come last, since it reads the queues and menus filled by then, attaches the filter submenus and
 * enables the Effects items.
 */
#include "plugins/host/PluginMenus.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "commands/menus/MenuBars.h"
#include "commands/shortcuts/SCKManager.h"
#include "commands/update/LegacyMenuTable.h"
#include "core/KVStringUTF8.h"
#include "plugins/host/HostState.h"
#include "plugins/host/PluginHost.h"
#include "plugins/host/Suites.h"

// An empty queue is a head that points to itself both ways, so walks start at next and stop at the
// head's own address. The casts from queue* back to AI_plugin_instance* need link to stay that
// struct's first member.
queue plugin_acquires = {&plugin_acquires, &plugin_acquires};
queue plugin_exports = {&plugin_exports, &plugin_exports};
queue plugin_floater_pcps = {&plugin_floater_pcps, &plugin_floater_pcps};
queue plugin_brushes = {&plugin_brushes, &plugin_brushes};
queue plugin_output_previews = {&plugin_output_previews, &plugin_output_previews};
MenuRef acquire_menuH = nullptr, export_menuH = nullptr, pfloater_menuH = nullptr,
        pmethodbrush_menuH = nullptr, pstrokebrush_menuH = nullptr, AIplugin_menuH = nullptr;
short nacquires = 0, acquire_start = 0, nexports = 0, export_start = 0, npfloater_pcps = 0,
      npoutput_previews = 0;
short max_filter_menu_id = kFirstFilterMenuID, nfilters = 0, start_illustrator_menus = 0,
      aiplugin_filter_menu_start = 0;
// These hold the next number to hand out, not a count from zero: the first method brush gets 100
// and the next 101, the first stroke brush 10.
short method_brush_menu_count = 100, stroke_brush_menu_count = 10;
short gPluginID = 0;
int32_t gPluginType = 0;
void (*plugins_started_hook)() = nullptr;
void (*plugins_needed_hook)() = nullptr;
std::wstring cur_pfloater_name;

namespace plugin_menus_state {
bool g_filter_menu_known = false;
short g_filter_menu_items = 0;
bool g_ai_filter_menu_known = false;
short g_ai_filter_menu_items = 0;
}  // namespace plugin_menus_state
using namespace plugin_menus_state;

namespace {

constexpr short kPluginReports = 27;
constexpr short kBrushMenuMissing = 7;

void set_text(MenuRef menu, MenuItemIndex item, const wchar_t* name) {
    TKVStringUTF8 text{std::wstring(name)};
    SetMenuItemTextWithCFString(menu, item, text.GetCFStringRef());
}

// Appends an item whose text is taken as it stands; its number.
MenuItemIndex append_item(MenuRef menu, const wchar_t* name) {
    TKVStringUTF8 text{std::wstring(name)};
    AppendMenuItemTextWithCFString(menu, text.GetCFStringRef(), 0, 0, nullptr);
    const MenuItemIndex item = CountMenuItems(menu);
    set_text(menu, item, name);
    return item;
}

void report(const std::string& text) {
    if (plugin_services().report_error) plugin_services().report_error(text);
}

std::string narrow(const wchar_t* name) { return std::string(TKVStringUTF8{std::wstring(name)}); }

// Empties the list along with finding the menu; a later call with the menu already found returns
// at once and so keeps the entries. With three items of its own in the menu, count becomes 3 and
// start 4, the number the first plug-in item will get. add_AIplugin goes on counting from there.
void list_menu(MenuRef* menu, queue* list, short* count, short* start, const char* name) {
    if (*menu) return;
    initqueue(list);
    MENU_INFO& info = GetMenuInfo(name);
    if (!info.menu) return;
    *menu = info.menu;
    *count = short(CountMenuItems(info.menu));
    *start = short(*count + 1);
    parse_a_menu(info.menu);
    // The menu's own items keep running their commands once the legacy table dispatches the
    // menu's picks: each is entered under its command's name.
    for (short i = 1; i <= *count; ++i) {
        const ItemData* data = GetMenuItemData(info.menu, MenuItemIndex(i));
        // A name over the limit is passed over, as its length must fit the single length byte of
        // the Pascal string built below.
        if (!data || data->name.empty() || data->name.size() > kMenuItemNameLength) continue;
        unsigned char command[256];
        command[0] = UInt8(data->name.size());
        std::memcpy(command + 1, data->name.data(), data->name.size());
        set_menu_item_rec_info(GetMenuID(info.menu), i, command);
    }
}

}  // namespace

std::string plugin_index_string(short list, short index) {
    auto f = plugin_services().index_string;
    return f ? f(list, index) : std::string();
}

// A second call keeps the lists whose menus were found, but plugin_output_previews and
// code_modules are emptied each time, so it belongs before the plug-ins start.
void before_install_plugins() {
    gBasicSuite = {zvtAcquireSuite, zvtReleaseSuite};
    list_menu(&acquire_menuH, &plugin_acquires, &nacquires, &acquire_start, "MenuFile|Acquire");
    list_menu(&export_menuH, &plugin_exports, &nexports, &export_start, "MenuFile|Export");
    if (!g_filter_menu_known) {
        g_filter_menu_known = true;
        g_filter_menu_items = 0;
    }
    if (!pfloater_menuH) {
        MENU_INFO& info = GetMenuInfo("MenuLayers|Dynamic_Plugins");
        if (info.menu) {
            pfloater_menuH = info.menu;
            initqueue(&plugin_floater_pcps);
            InsertMenu(info.menu, hierMenu);
        }
    }
    if (!pmethodbrush_menuH) {
        pmethodbrush_menuH = GetMenu(kMethodBrushMenuID);
        if (pmethodbrush_menuH) InsertMenu(pmethodbrush_menuH, hierMenu);
        pstrokebrush_menuH = GetMenu(kStrokeBrushMenuID);
        initqueue(&plugin_brushes);
    }
    initqueue(&plugin_output_previews);
    if (MenuRef effects = GetMenuInfo("MenuEffects|Effects").menu) {
        AIplugin_menuH = effects;
        start_illustrator_menus = short(CountMenuItems(effects) + 1);
        if (!g_ai_filter_menu_known) {
            g_ai_filter_menu_known = true;
            g_ai_filter_menu_items = 0;
        }
    }
    initqueue(&code_modules);
}

void install_plugins() {
    AI_Integrated_Plugin::AddInternalPlugins();
    if (plugins_started_hook) plugins_started_hook();
}

void after_install_plugins() {
    MenuRef effects = GetMenuInfo("MenuEffects|Effects").menu;
    // Counted before the loop below appends submenus, so that the items after this number are the
    // new ones.
    const UInt16 effects_before = effects ? CountMenuItems(effects) : 0;
    if (pfloater_menuH) {
        std::vector<unsigned long> flags;
        // Flags are gathered in queue order, which is the menu's item order because
        // add_plugin_floater inserts at the same position in both.
        for (queue* q = plugin_floater_pcps.next; q != &plugin_floater_pcps; q = q->next)
            flags.push_back(static_cast<unsigned long>(reinterpret_cast<AI_plugin_instance*>(q)->options));
        set_menu_items_rec_info_pfloater(pfloater_menuH, flags);
    }
    for (short id = kFirstFilterMenuID; id <= max_filter_menu_id; ++id) {
        MenuRef menu = GetMenuHandle(id);
        if (!menu) continue;
        parse_a_menu(menu);
        InsertMenu(menu, hierMenu);
        // The menu with the first ID is parsed and inserted but gets no item in Effects; those
        // above it become submenus there, each appended last so that the new count is its item
        // number.
        if (id > kFirstFilterMenuID && effects) {
            Str255 title;
            GetMenuTitle(menu, title);
            InsertMenuItem(effects, title, CountMenuItems(effects));
            const MenuItemIndex item = CountMenuItems(effects);
            SetMenuItemHierarchicalMenu(effects, item, menu);
        }
    }
    if (effects) {
        for (UInt16 i = UInt16(effects_before + 1); i <= CountMenuItems(effects); ++i) EnableMenuItem(effects, i);
        aiplugin_filter_menu_start = short(CountMenuItems(effects) + 1);
        for (UInt16 i = 1; i <= CountMenuItems(effects); ++i) EnableMenuItem(effects, i);
    }
}

// Finds the sorted place by reading the menu's items, then uses that one position for both queue
// and menu. With Blur and Glow listed, Fade stops at Glow with position 1, goes after the first
// queue entry and becomes menu item 2. Names compare byte by byte, so capitals sort before small
// letters, and a name equal to a listed one goes after it.
void add_plugin_floater(AI_plugin_instance* instance) {
    // Each listed kind has one item, so a different count means queue and menu no longer match;
    // the instance is then left out of both.
    if (pfloater_menuH && CountMenuItems(pfloater_menuH) != npfloater_pcps) {
        report("bad floater menu count");
        return;
    }
    ++npfloater_pcps;
    const std::string name = narrow(instance->menu_text);
    short position = 0;  // items before the kind
    if (pfloater_menuH) {
        const short count = short(CountMenuItems(pfloater_menuH));
        while (position < count) {
            Str255 text;
            GetMenuItemText(pfloater_menuH, MenuItemIndex(position + 1), text);
            if (std::string(reinterpret_cast<const char*>(text + 1), text[0]) > name) break;
            ++position;
        }
    }
    queue* after = &plugin_floater_pcps;
    // Stops at the last entry instead of stepping onto the head, in case the queue is shorter than
    // position.
    for (short i = 0; i < position && after->next != &plugin_floater_pcps; ++i) after = after->next;
    insqueue(after, &instance->link);
    if (pfloater_menuH) {
        TKVStringUTF8 text{std::wstring(instance->menu_text)};
        InsertMenuItemTextWithCFString(pfloater_menuH, text.GetCFStringRef(), MenuItemIndex(position), 0, 0);
        set_text(pfloater_menuH, MenuItemIndex(position + 1), instance->menu_text);
    }
    instance->in_menu = 1;
    plugin_floater_listed(instance);
}

short get_current_pfloater() {
    short position = 0;
    for (queue* q = plugin_floater_pcps.next; q != &plugin_floater_pcps; q = q->next, ++position) {
        auto* instance = reinterpret_cast<AI_plugin_instance*>(q);
        if (instance->in_menu && cur_pfloater_name == instance->menu_text) return position;
    }
    return -1;
}

// Entries without a menu item take no number: with a menu entry, a kEntryReadNoMenu entry and
// another menu entry queued, index 2 gives the third.
AI_plugin_instance* find_in_menu_entry(queue* list, short index) {
    if (!list || index < 1) return nullptr;
    // Has to come before the walk, since loading the plug-ins is what fills the list.
    need_plugins();
    short n = 0;
    for (queue* q = list->next; q != list; q = q->next) {
        auto* instance = reinterpret_cast<AI_plugin_instance*>(q);
        if (instance->in_menu && ++n == index) return instance;
    }
    return nullptr;
}

void add_AIplugin(short pluginID, int32_t pluginType, short kind, const wchar_t*, const wchar_t* name,
                  const unsigned char* identifier, short role, uint32_t fileType, void* pluginRef,
                  int32_t options) {
    if ((kind == kEntryFloater || kind == kEntryBrush) && (!identifier || !identifier[0])) {
        report("floater/brush plugin missing identifier");
        return;
    }
    added_plugin = true;
    // The zeroing matters: in_menu, brush_menu_number and the characters after a copied name stay
    // zero unless set below.
    auto* instance = static_cast<AI_plugin_instance*>(std::calloc(1, sizeof(AI_plugin_instance)));
    if (!instance) return;
    instance->plugin_id = pluginID;
    instance->plugin_type = pluginType;
    instance->reserved = 0;
    instance->role = role;
    instance->plugin_ref = pluginRef;
    instance->owner = gCodeModule;
    if (name) {
        const size_t n = std::min<size_t>(std::wcslen(name), 127);
        std::wmemcpy(instance->menu_text, name, n);
    }
    // Copies the length byte and at most 31 characters; the next line then writes the length
    // again, since a 40-character identifier would otherwise claim 40 with 31 copied.
    if (identifier) std::memcpy(instance->identifier, identifier, size_t(std::min<int>(identifier[0], 31)) + 1);
    instance->identifier[0] = identifier ? UInt8(std::min<int>(identifier[0], 31)) : 0;
    instance->file_type = fileType;
    instance->kind = kind;
    instance->options = options;
    switch (kind) {
        case kEntryAcquire:
        case kEntryExport: {
            const bool acquire = kind == kEntryAcquire;
            // Inserting after the head's previous entry appends, so the queue keeps the order of
            // registration.
            insqueue((acquire ? plugin_acquires : plugin_exports).previous, &instance->link);
            short& count = acquire ? nacquires : nexports;
            ++count;
            if (MenuRef menu = acquire ? acquire_menuH : export_menuH) {
                const MenuItemIndex item = append_item(menu, instance->menu_text);
                insert_menu_item_rec(GetMenuID(menu), short(item),
                                     acquire ? "Invoke Acquire Plugin" : "Invoke Export Plugin");
                // Set only when an item was made, which keeps find_in_menu_entry's numbers in step
                // with the plug-in items.
                instance->in_menu = 1;
            }
            break;
        }
        case kEntryReadNoMenu:
            // It shares the acquire list so that paste_entry can find it there, but adds nothing
            // to nacquires, which counts menu items.
            insqueue(plugin_acquires.previous, &instance->link);
            instance->in_menu = 0;
            break;
        case kEntryFloater:
            add_plugin_floater(instance);
            break;
        case kEntryBrush: {
            // The method bit is tested first, so an entry with both bits is a method brush;
            // append_stroke_brush_items leaves out such entries too. The number advances even when
            // there is no menu to append to.
            if (options & 1) {
                if (pmethodbrush_menuH) append_item(pmethodbrush_menuH, instance->menu_text);
                instance->brush_menu_number = method_brush_menu_count++;
            } else if (options & 2) {
                if (pstrokebrush_menuH) append_item(pstrokebrush_menuH, instance->menu_text);
                instance->brush_menu_number = stroke_brush_menu_count++;
            } else {
                std::string format = plugin_index_string(kPluginReports, kBrushMenuMissing);
                const size_t at = format.find("%s");
                if (at != std::string::npos) format.replace(at, 2, narrow(instance->menu_text));
                if (plugin_services().note_alert) plugin_services().note_alert(kBrushInitErr, format);
            }
            instance->in_menu = 1;
            insqueue(plugin_brushes.previous, &instance->link);
            break;
        }
        case kEntryOutputPreview:
            insqueue(plugin_output_previews.previous, &instance->link);
            ++npoutput_previews;
            break;
        default:
            // No suite registers another kind: kept off every list.
            break;
    }
}

void append_stroke_brush_items(MenuRef menu) {
    if (!menu) return;
    // Registration numbers them in list order, from 10.
    for (queue* q = plugin_brushes.next; q != &plugin_brushes; q = q->next) {
        auto* instance = reinterpret_cast<AI_plugin_instance*>(q);
        if (instance->options & kBrushIsStrokeType && !(instance->options & kBrushIsMethod))
            append_item(menu, instance->menu_text);
    }
}
