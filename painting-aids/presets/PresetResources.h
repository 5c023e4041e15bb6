// Named presets of palette settings: each preset is one resource of its kind's type in the
// presets resource file, named by the preset's key, holding the kind's fixed-length record. A
// palette's pop-up lists them under their display names; a per-type table maps those names back
// to the keys. What this needs of the palettes, the name dialog and the display names comes
// through services the application installs.
#pragma once

#include <cstddef>
#include <map>
#include <string>

#include "platform/core/MacTypes.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Menus.h"

// Display name -> stored name of one type's presets, refilled whenever its pop-up is built.
class CPresetLookup {
public:
    void add(const unsigned char* display, const unsigned char* key);
    // The key of a display name; the name itself when it is not listed.
    void getKey(const unsigned char* name, unsigned char* out) const;
    void convertToKey(unsigned char* buffer) const;
    void clear() { keys_.clear(); }
    size_t size() const { return keys_.size(); }

private:
    std::map<std::string, std::string> keys_;
};

struct PresetServices {
    // The menu of the pop-up registered under the category; null when there is none.
    MenuRef (*popup_menu)(short category) = nullptr;
    // Its value (zero-based item, -1 none); false when there is no pop-up or it has no value.
    bool (*popup_value)(short category, short* value) = nullptr;
    // The text of its current item (Pascal); false when there is no pop-up.
    bool (*popup_text)(short category, unsigned char* text) = nullptr;
    void (*set_popup_value)(short category, short value) = nullptr;
    // The display name of a stored name (Pascal strings); the name itself when none is given.
    void (*display_name)(const unsigned char* key, unsigned char* display) = nullptr;
    // Caution alert by number: the item that ended it.
    short (*caution_alert)(short id) = nullptr;
    // The name dialog: true with the typed name (at most 31 characters) in name.
    bool (*ask_name)(unsigned char* name, short dialog) = nullptr;
    // String list entry as a Pascal string.
    bool (*index_string)(unsigned char* out, short list, short index) = nullptr;
    // The presets resource file (-1 without one), and flushing its volume.
    short (*presets_file)() = nullptr;
    void (*flush_presets)() = nullptr;
};
void install_preset_services(const PresetServices& services);
const PresetServices& preset_services();

using PresetPacker = void (*)(Handle record);
using PresetUnpacker = void (*)(Handle record);
using PresetIdRoutine = short (*)(ResType type);

enum : UInt8 { kPresetStyleNone = 0, kPresetStyleDefault = 1, kPresetStyleNoneItem = 2 };
constexpr short kPresetNameDialog = 539, kPresetReplaceAlert = 538;

CPresetLookup& get_preset_lookup_table(ResType type);
void set_popup_style(short category, UInt8 style);
UInt8 get_popup_style(short category);
short get_cur_menu_selection(short category);

// The record of that name (looked up in the type's table with translate) handed to the
// unpacker when it is there at exactly length bytes; nothing otherwise.
void restore_resource(ResType type, const unsigned char* name, short file, size_t length,
                      PresetUnpacker unpacker, bool translate);
// A new record of the packer stored under the name; alert (non-zero) asks before a preset of that
// name is replaced. False when refused or not stored.
bool save_resource(ResType type, const unsigned char* name, short file, size_t length, PresetPacker packer,
                   PresetIdRoutine idRoutine, short alert);
bool remove_resource(ResType type, const unsigned char* key, short file);
// The palette's Add and Delete buttons, and its pop-up built from the file.
bool add_preset(short category, ResType type, size_t length, PresetPacker packer, PresetIdRoutine idRoutine,
                unsigned char* outName);
void delete_preset(short category, ResType type);
void build_preset_popup_menu(short category, ResType type, const unsigned char* selectName);
// Appends the type's presets in the presets file to menu under their display names, the type's
// table refilled; the item number of the one displayed as selectName, 0 when none is.
short append_preset_items(MenuRef menu, ResType type, const unsigned char* selectName);
// A dialog's own preset menu emptied and filled so.
void fill_preset_menu(MenuRef menu, ResType type);
// The ID routine of every preset kind.
short preset_unique_id(ResType type);

// The kinds this subsystem owns, with their record lengths and pop-up categories.
constexpr ResType kGridPresetType = FOUR_CHAR_CODE("PGPS"), kUnderpaintPresetType = FOUR_CHAR_CODE("UPPS"),
                  kGoldenPresetType = FOUR_CHAR_CODE("GGPS"), kLayoutPresetType = FOUR_CHAR_CODE("LGPS");
constexpr size_t kGridPresetLength = 36, kUnderpaintPresetLength = 48, kGoldenPresetLength = 56,
                 kLayoutPresetLength = 62;
constexpr short kGridPresetsCategory = 386, kUnderpaintStyleCategory = 422, kGoldenPresetsCategory = 441,
                kLayoutPresetsCategory = 455;
