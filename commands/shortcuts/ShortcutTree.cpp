/*
 * Numbers the commands of the program's bars into four trees, turns key codes into text, and joins
 * both into a printable HTML page. init_shortcut_maps fills the shared maps from the bars; until
 * it has run, FindItem finds nothing in them and the summary has no rows. The maps hold names and
 * positions but no keys: the summary looks each key up by command name while printing. Names of
 * keys and the page's pieces come through text_of from the interface string lists.
 */
#include "commands/shortcuts/ShortcutTree.h"

#include <cwctype>

#include "commands/labels/CommandLabels.h"
#include "commands/shortcuts/SCKManager.h"
#include "commands/shortcuts/ShortcutSets.h"
#include "core/HTMLText.h"
#include "core/KVStringUTF8.h"

namespace {

constexpr short kKeyNames = 400;
constexpr short kCommandName = 238, kOptionName = 239, kControlName = 240, kShiftName = 242;

ShortcutItemMap g_maps[4];

struct SpecialKey {
    uint32_t key;
    short item;
};
// Full 16-bit codes whose high byte is not zero, each with the item of list kKeyNames that names
// it: 0x7A10 reads item 160.
constexpr SpecialKey kSpecialKeys[] = {
    {0x7A10, 160}, {0x7810, 161}, {0x6310, 162}, {0x7610, 163}, {0x6010, 164}, {0x6110, 165},
    {0x6210, 166}, {0x6410, 167}, {0x6510, 168}, {0x6D10, 169}, {0x6710, 170}, {0x6F10, 171},
    {0x6910, 172}, {0x3009, 173}, {0x3308, 175}, {0x7205, 177}, {0x757F, 178}, {0x7301, 179},
    {0x7704, 180}, {0x740B, 181}, {0x790C, 182}, {0x7E1E, 183}, {0x7D1F, 184}, {0x7B1C, 185},
    {0x7C1D, 186}, {0x471B, 187}, {0x3120, 188},
};

std::string text_of(short list, short item) {
    std::string text;
    const auto& s = command_settings_services();
    // With no service installed, or no such item, the result is empty, so callers can join pieces
    // without testing them.
    if (!s.index_string || !s.index_string(text, list, item)) text.clear();
    return text;
}

std::wstring wide(const std::string& utf8) { return std::wstring(TKVStringUTF8(utf8)); }
std::string narrow(const std::wstring& w) { return std::string(TKVStringUTF8(w)); }

// At most n bytes, never cutting a character.
std::string cut(std::string s, size_t n) {
    if (s.size() <= n) return s;
    // s[end] is the first byte to be dropped. If it continues a character, the end moves back to
    // that character's lead byte, which is dropped too: "a" and a two-byte character cut to 2
    // bytes leave "a".
    size_t end = n;
    while (end > 0 && (uint8_t(s[end]) & 0xC0) == 0x80) --end;
    s.resize(end);
    return s;
}

// next is the number the new item gets, and one past it afterwards; the callers rely on next - 1
// being the item just stored.
void store(ShortcutItemMap& map, uint32_t& next, MyDataBrowserItem item) { map[next++] = std::move(item); }

void insert_sub(const BarData& bar, ShortcutItemMap& map, uint32_t& next, short level, int depth) {
    // Bars naming each other cannot recurse without end.
    if (depth > 16) return;
    // Must be read before the loop stores anything: at this point the last stored item is the one
    // whose flyout is being expanded.
    const uint32_t parent = next - 1;
    for (const std::string& name : bar.items) {
        const ItemData* data = CSCKManager::GetItem(name);
        // Skipped entries take no number, so the ids in a map run without gaps.
        if (!data || name == kSeparatorName || bar.not_customizable.count(name)) continue;
        const BarData* sub = nullptr;
        if (!data->flyout_bar.empty()) {
            sub = CSCKManager::GetBar(data->flyout_bar);
            // A flyout with an empty bar is left out, while one whose bar is missing is still
            // stored, as a plain item.
            if (sub && sub->items.empty()) continue;
        }
        store(map, next,
              {name, sub != nullptr, parent, short(level + 1), bar.read_only.count(name) != 0,
               bar.indented.count(name) != 0});
        // Expanding here, before the next sibling, gives the depth-first numbering: if A (2) holds
        // X and Y, these become 3 and 4 and the sibling after A becomes 5.
        if (sub) insert_sub(*sub, map, next, short(level + 1), depth + 1);
    }
}

}  // namespace

ShortcutItemMap& shortcut_group_map(short group) {
    return g_maps[group >= 1 && group <= 4 ? group - 1 : 0];
}

const char* shortcut_group_bar(short group) {
    switch (group) {
        case kPaletteMenusGroup: return "PaletteMenus";
        case kToolboxGroup: return "Toolbox";
        case kOtherGroup: return "MenuOtherMenuBar";
        default: return "MainLumivarMenuBar";
    }
}

void InitData(const std::string& bar_name, ShortcutItemMap& map) {
    map.clear();
    // Ids start at 1 because 0 means "no parent" and "not found".
    uint32_t next = 1;
    const BarData* bar = CSCKManager::GetBar(bar_name);
    if (!bar) return;
    for (const std::string& name : bar->items) {
        const ItemData* data = CSCKManager::GetItem(name);
        if (!data) continue;
        store(map, next,
              {name, false, 0, 0, bar->read_only.count(name) != 0, bar->indented.count(name) != 0});
        if (data->flyout_bar.empty()) continue;
        // A top item with a flyout name is a container even when that bar turns out to be missing
        // or empty, unlike the deeper items of insert_sub.
        map[next - 1].container = true;
        if (const BarData* sub = CSCKManager::GetBar(data->flyout_bar)) insert_sub(*sub, map, next, 0, 0);
    }
}

void init_shortcut_maps() {
    for (short g = 1; g <= 4; ++g) InitData(shortcut_group_bar(g), shortcut_group_map(g));
}

FoundItem FindItem(const std::string& name, short fallback_group) {
    for (short g : {kAppMenusGroup, kToolboxGroup, kPaletteMenusGroup, kOtherGroup})
        for (const auto& [id, item] : shortcut_group_map(g))
            if (item.name == name) return {id, g};
    return {0, fallback_group};
}

std::wstring ExpandKeyString(uint32_t key) {
    // A zero high byte marks a plain character: 0x61 gives "A". Bits above the low 16 play no part
    // in the name.
    if ((key & 0xFF00) == 0) return std::wstring(1, wchar_t(std::towupper(wchar_t(key & 0xFF))));
    for (const SpecialKey& k : kSpecialKeys)
        if (k.key == (key & 0xFFFF)) return wide(text_of(kKeyNames, k.item));
    return std::wstring();
}

std::wstring GetKeyString(uint32_t key) {
    // Only the low byte is tested, so modifiers without a key also show as the blank text.
    if ((key & 0xFF) == 0) return std::wstring(20, L' ');
    std::wstring out;
    auto piece = [&out](const std::wstring& p) {
        if (!out.empty()) out += L' ';
        out += p;
    };
    if (key & kSCKOption) piece(L"\u2325");
    if (key & kSCKControl) piece(L"\u2303");
    if (key & kSCKShift) piece(L"\u21E7");
    if (key & kSCKCommand) piece(L"\u2318");
    piece(ExpandKeyString(key));
    return out;
}

std::string GetKeyStringText(uint32_t key) {
    if (key == 0) return std::string();
    std::string out;
    // The order here is Command, Shift, Option, Control, not the order of the signs in
    // GetKeyString.
    if (key & kSCKCommand) out += text_of(kKeyNames, kCommandName);
    if (key & kSCKShift) out += text_of(kKeyNames, kShiftName);
    if (key & kSCKOption) out += text_of(kKeyNames, kOptionName);
    if (key & kSCKControl) out += text_of(kKeyNames, kControlName);
    out += narrow(ExpandKeyString(key));
    return cut(out, 255);
}

namespace {

std::string label_of(const MyDataBrowserItem& item) {
    std::wstring label;
    // The cut comes before the escaping, so that it cannot split an entity, and the indent is
    // added after it, so that its own entities are not escaped.
    std::string text = GetUIItemString(item.name, label) ? cut(narrow(label), 255) : std::string();
    text = html_escaped(text);
    return item.indented ? "&nbsp;&nbsp;&nbsp;" + text : text;
}

// The map's depth-first order puts each row under its parent without looking at parent ids. Keys
// are printed for level 1 items that are not containers and for level 2 items; deeper items are
// left out.
void dump_app_menus(std::string& out, const ShortcutItemMap& map) {
    auto s = [](short i) { return text_of(kShortcutStrings, i); };
    for (const auto& [id, item] : map) {
        const std::string label = label_of(item);
        const uint32_t key = CSCKManager::GetSCKey(item.name);
        const std::string keys = html_escaped(GetKeyStringText(key));
        if (item.level == 0) {
            out += s(20) + label + s(21);
        } else if (item.level == 1) {
            if (item.container)
                out += s(24) + label + s(25);
            else if (key)
                out += s(22) + label + s(32) + keys + s(21);
            else
                out += s(22) + label + s(23);
        } else if (item.level == 2) {
            out += key ? s(28) + label + s(29) + keys + s(21) : s(26) + label + s(27);
        }
    }
}

void dump_other(std::string& out, const ShortcutItemMap& map) {
    auto s = [](short i) { return text_of(kShortcutStrings, i); };
    for (const auto& [id, item] : map) {
        // The contents of flyouts are left out here; just the top items get a row.
        if (item.level != 0) continue;
        const std::string label = label_of(item);
        const uint32_t key = CSCKManager::GetSCKey(item.name);
        out += key ? s(22) + label + s(32) + html_escaped(GetKeyStringText(key)) + s(21)
                   : s(22) + label + s(23);
    }
}

}  // namespace

std::string shortcut_summary_html() {
    auto s = [](short i) { return text_of(kShortcutStrings, i); };
    std::string out;
    // Items 7 to 16 open the page. Each of the four sections then has its title, items 34 to 37,
    // between items 17 and 18, and item 31 ends the page.
    for (short i = 7; i <= 16; ++i) out += s(i);
    out += s(17) + s(34) + s(18) + s(19);
    dump_app_menus(out, shortcut_group_map(kAppMenusGroup));
    out += s(17) + s(35) + s(18) + s(19);
    dump_app_menus(out, shortcut_group_map(kPaletteMenusGroup));
    out += s(17) + s(36) + s(18) + s(33);
    dump_other(out, shortcut_group_map(kToolboxGroup));
    out += s(17) + s(37) + s(18) + s(19);
    dump_other(out, shortcut_group_map(kOtherGroup));
    out += s(31);
    return out;
}
