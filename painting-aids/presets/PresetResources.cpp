/*
 * Stores palette presets as named resources and keeps the pop-up menus in step with the file.
 * Adding asks for a name, turns it into a key, saves the record and rebuilds the menu; deleting
 * goes from the menu text through the key to the resource and rebuilds too. Rebuilding refills the
 * type's lookup table, which later name-to-key steps depend on. Palettes, dialogs and the presets
 * file are reached through g_services, whose entries may be null and are tested before use.
 */
#include "painting-aids/presets/PresetResources.h"

#include <algorithm>
#include <cstring>

#include "painting-aids/presets/PresetRecords.h"
#include "platform/core/MacMemory.h"
#include "platform/ui/Dialogs.h"

namespace {

PresetServices g_services;

std::string text_of(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

void copy_pascal(unsigned char* out, const std::string& text) {
    const size_t n = std::min<size_t>(text.size(), 255);
    out[0] = UInt8(n);
    std::memcpy(out + 1, text.data(), n);
}

// Map nodes stay put when other types are added, so a reference from get_preset_lookup_table
// remains valid; a type asked for the first time gets an empty table.
std::map<ResType, CPresetLookup>& lookups() {
    static std::map<ResType, CPresetLookup> tables;
    return tables;
}

std::map<short, UInt8>& styles() {
    static std::map<short, UInt8> map;
    return map;
}

// Makes a file current for as long as it lives, the one before current again after.
class CurrentFile {
public:
    explicit CurrentFile(short file) : previous_(CurResFile()) { UseResFile(file); }
    ~CurrentFile() { UseResFile(previous_); }
    CurrentFile(const CurrentFile&) = delete;
    CurrentFile& operator=(const CurrentFile&) = delete;

private:
    short previous_;
};

short presets_file() { return g_services.presets_file ? g_services.presets_file() : -1; }

void flush_presets() {
    if (g_services.flush_presets) g_services.flush_presets();
}

// Once removed, the handle is plain memory and has to be disposed of. If the removal failed it
// still belongs to the resource file, so it is released instead.
void remove_and_dispose(Handle h) {
    RemoveResource(h);
    if (ResError() == noErr)
        DisposeHandle(h);
    else
        ReleaseResource(h);
}

}  // namespace

void CPresetLookup::add(const unsigned char* display, const unsigned char* key) {
    // Two presets shown under the same name share one entry, and the one added last wins.
    keys_[text_of(display)] = text_of(key);
}

void CPresetLookup::getKey(const unsigned char* name, unsigned char* out) const {
    const auto it = keys_.find(text_of(name));
    copy_pascal(out, it == keys_.end() ? text_of(name) : it->second);
}

void CPresetLookup::convertToKey(unsigned char* buffer) const {
    Str255 key;
    getKey(buffer, key);
    std::memcpy(buffer, key, size_t(key[0]) + 1);
}

void install_preset_services(const PresetServices& services) { g_services = services; }
const PresetServices& preset_services() { return g_services; }

CPresetLookup& get_preset_lookup_table(ResType type) { return lookups()[type]; }

void set_popup_style(short category, UInt8 style) { styles()[category] = style; }

UInt8 get_popup_style(short category) {
    const auto it = styles().find(category);
    return it == styles().end() ? kPresetStyleNone : it->second;
}

short get_cur_menu_selection(short category) {
    short value = -1;
    if (!g_services.popup_value || !g_services.popup_value(category, &value)) return -1;
    return value;
}

short preset_unique_id(ResType type) { return UniqueID(type); }

void restore_resource(ResType type, const unsigned char* name, short file, size_t length,
                      PresetUnpacker unpacker, bool translate) {
    if (!name || file == -1) return;
    Str255 key;
    if (translate)
        get_preset_lookup_table(type).getKey(name, key);
    else
        std::memcpy(key, name, size_t(name[0]) + 1);
    Handle h = nullptr;
    {
        // The lookup alone runs with this file current; the scope ends before the unpacker is
        // called.
        CurrentFile current(file);
        h = Get1NamedResource(type, key);
    }
    if (!h) return;
    // A record of another length is no record of this kind: the settings stay as they are.
    if (*h && GetHandleSize(h) == Size(length) && unpacker) unpacker(h);
    ReleaseResource(h);
}

bool save_resource(ResType type, const unsigned char* name, short file, size_t length, PresetPacker packer,
                   PresetIdRoutine idRoutine, short alert) {
    if (!name || file == -1 || !packer) return false;
    const short previous = CurResFile();
    UseResFile(file);
    Handle existing = Get1NamedResource(type, name);
    // The earlier file is current again while the alert and the packer run.
    UseResFile(previous);
    if (existing && alert && g_services.caution_alert) {
        ParamText(name, nullptr, nullptr, nullptr);
        if (g_services.caution_alert(alert) == 2) {
            ReleaseResource(existing);
            return false;
        }
    }
    // The new record is allocated and packed before the old one is removed, so running out of
    // memory here leaves the stored preset in place.
    Handle h = NewHandle(Size(length));
    if (!h) {
        if (existing) ReleaseResource(existing);
        return false;
    }
    std::memset(*h, 0, length);
    packer(h);
    UseResFile(file);
    if (existing) remove_and_dispose(existing);
    // The ID is picked after the old record is removed and while the presets file is current, as
    // Unique1ID looks at the current file.
    const short id = idRoutine ? idRoutine(type) : Unique1ID(type);
    AddResource(h, type, id, name);
    if (ResError() != noErr) {
        DisposeHandle(h);
        UseResFile(previous);
        return false;
    }
    WriteResource(h);
    if (ResError() != noErr) {
        UseResFile(previous);
        return false;
    }
    // The data is already written, so the handle can be cut loose from the resource map; disposing
    // of it while still attached would leave the map pointing at freed memory.
    DetachResource(h);
    DisposeHandle(h);
    UpdateResFile(file);
    flush_presets();
    UseResFile(previous);
    return true;
}

bool remove_resource(ResType type, const unsigned char* key, short file) {
    if (!key || file == -1) return false;
    CurrentFile current(file);
    Handle h = Get1NamedResource(type, key);
    if (!h) return false;
    remove_and_dispose(h);
    UpdateResFile(file);
    flush_presets();
    return true;
}

bool add_preset(short category, ResType type, size_t length, PresetPacker packer, PresetIdRoutine idRoutine,
                unsigned char* outName) {
    Str255 name = {0};
    if (!g_services.index_string || !g_services.index_string(name, 1, 6)) name[0] = 0;
    if (!g_services.ask_name || !g_services.ask_name(name, kPresetNameDialog)) return false;
    // A shown name typed again names the preset it shows.
    get_preset_lookup_table(type).convertToKey(name);
    if (!save_resource(type, name, presets_file(), length, packer, idRoutine, kPresetReplaceAlert)) return false;
    build_preset_popup_menu(category, type, name);
    if (outName) std::memcpy(outName, name, size_t(name[0]) + 1);
    return true;
}

void delete_preset(short category, ResType type) {
    Str255 text;
    if (!g_services.popup_text || !g_services.popup_text(category, text)) return;
    Str255 key;
    // The text of a fixed item is not in the table unless a preset is shown under it, so it serves
    // as its own key and usually finds nothing to remove.
    get_preset_lookup_table(type).getKey(text, key);
    if (!remove_resource(type, key, presets_file())) return;
    build_preset_popup_menu(category, type, nullptr);
    if (g_services.set_popup_value) g_services.set_popup_value(category, 0);
}

short append_preset_items(MenuRef menu, ResType type, const unsigned char* selectName) {
    short match = 0;
    CPresetLookup& table = get_preset_lookup_table(type);
    // Cleared before the early return, so without a menu or a file no old names remain.
    table.clear();
    const short file = presets_file();
    if (!menu || file == -1) return 0;
    CurrentFile current(file);
    const short count = Count1Resources(type);
    // Names are enough here, so the records are not read in. The switch is global to the Resource
    // Manager: the loop has to end at SetResLoad(true) below, hence break and not return.
    SetResLoad(false);
    for (short index = 1; index <= count; ++index) {
        Handle h = Get1IndResource(type, index);
        if (!h) break;
        short id = 0;
        ResType got = 0;
        Str255 key = {0};
        GetResInfo(h, &id, &got, key);
        Str255 display = {0};
        if (g_services.display_name)
            g_services.display_name(key, display);
        else
            std::memcpy(display, key, size_t(key[0]) + 1);
        table.add(display, key);
        // AppendMenu would treat characters such as / or ( in a name as commands, so a blank item
        // is added first and its text then set literally.
        AppendMenu(menu, reinterpret_cast<const unsigned char*>("\001 "));
        SetMenuItemText(menu, CountMenuItems(menu), display);
        if (selectName && selectName[0] == display[0] && std::memcmp(selectName + 1, display + 1, display[0]) == 0)
            match = short(CountMenuItems(menu));
        ReleaseResource(h);
    }
    SetResLoad(true);
    return match;
}

void fill_preset_menu(MenuRef menu, ResType type) {
    if (!menu) return;
    // Counts down because deleting an item renumbers those after it.
    for (UInt16 n = CountMenuItems(menu); n > 0; --n) DeleteMenuItem(menu, n);
    append_preset_items(menu, type, nullptr);
}

void build_preset_popup_menu(short category, ResType type, const unsigned char* selectName) {
    MenuRef menu = g_services.popup_menu ? g_services.popup_menu(category) : nullptr;
    // With no pop-up the function stops here and the lookup table keeps its earlier contents.
    if (!menu) return;
    for (UInt16 n = CountMenuItems(menu); n > 0; --n) DeleteMenuItem(menu, n);
    const UInt8 style = get_popup_style(category);
    if (style == kPresetStyleDefault || style == kPresetStyleNoneItem) {
        Str255 fixed = {0};
        if (!g_services.index_string || !g_services.index_string(fixed, 33, style == kPresetStyleDefault ? 4 : 5))
            fixed[0] = 0;
        AppendMenu(menu, reinterpret_cast<const unsigned char*>("\001 "));
        SetMenuItemText(menu, CountMenuItems(menu), fixed);
    }
    const short match = append_preset_items(menu, type, selectName);
    // Menu items count from 1 and pop-up values from 0. With a fixed item and presets A and B,
    // selecting B matches item 3 and gives 2; no match selects the first item.
    const short selection = match > 0 ? short(match - 1) : 0;
    if (g_services.set_popup_value) g_services.set_popup_value(category, selection);
}
