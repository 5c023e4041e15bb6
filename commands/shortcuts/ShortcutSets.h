// Shortcut sets: saved copies of the active shortcut table in the settings resource file
// ('SCKT' sets by id with the user's names, 'SCKD' 1 the factory set, 'SCKS' 1 the id of the
// current set), and the text files users exchange them as (one "name,key code" line each,
// carriage-return ended, in ascending key order).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// What the sets and the function keys ask of the program above them, installed at start-up.
struct CommandSettingsServices {
    // The settings file made current for one read or write (-1: none), and closed again, with
    // what was written put on disk and the file current before made current again.
    short (*open_settings_file)(bool write, short* previous) = nullptr;
    void (*close_settings_file)(short file, short previous) = nullptr;
    // The text of an item of an interface string list; false when it has none.
    bool (*index_string)(std::string& text, short list, short index) = nullptr;
};
void install_command_settings_services(const CommandSettingsServices* services);
const CommandSettingsServices& command_settings_services();

constexpr uint32_t kSCKTType = 0x53434B54;  // 'SCKT'
constexpr uint32_t kSCKDType = 0x53434B44;  // 'SCKD'
constexpr uint32_t kSCKSType = 0x53434B53;  // 'SCKS'
constexpr size_t kKeyRecordSize = 68;
constexpr size_t kKeyRecordName = 64;
// The interface strings of the shortcut pages, and the item naming the first set.
constexpr short kShortcutStrings = 298;
constexpr short kFirstSetNameItem = 42;

using KeyMapping = std::pair<std::string, uint32_t>;  // command name, key code

// Key records in memory order, in ascending key order; a name that does not fit a record (64
// characters or more) is left out.
std::vector<uint8_t> pack_key_records(const std::vector<KeyMapping>& mappings);
// The mappings of stored records, in stored order: a trailing part shorter than a record is
// ignored, and so is a record whose name fills its 64 bytes without an end.
std::vector<KeyMapping> unpack_key_records(const uint8_t* data, size_t size);
// The mappings of a set text, in line order: lines end at a carriage return, a line longer
// than 511 characters ends the reading, and a line without a name of at most 36 characters
// before its comma and a number after it is skipped, as is a key code of 0.
std::vector<KeyMapping> read_set_text(const char* text, size_t size);
std::string write_set_text(const std::vector<KeyMapping>& mappings);

// A stored set as the settings file lists it, in the file's index order.
struct StoredSet {
    short id;
    std::string name;
};
std::vector<StoredSet> stored_sets();
// The id 'SCKS' 1 holds; 1 without one.
short current_set_id();
// Makes the id the current set.
void set_current_set_id(short id);
// Removes the set; false when it is not there.
bool delete_stored_set(short id);
// Removes every set, from the last to the first.
void DeleteAllSets();
// A workspace whose command names are from an older generation: its sets are gone and the
// factory keys are back.
void fall_back_to_factory_shortcuts();
