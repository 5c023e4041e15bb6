/*
 * Keeps small settings records in the settings file as raw bytes, found by a four-character type
 * and an id, and gives the drop-down lists and list panels a store each to reach them. Both stores
 * pass through read_setting and write_setting, differing in type and record size.
 * install_drop_down_host hands over pointers to the two stores, which are static and so outlast
 * the call.
 */
#include "app/hosts/DropDownSettingsHost.h"

#include <cstring>
#include <vector>

#include "app/resources/ResourceFiles.h"
#include "app/resources/StringSubstitution.h"
#include "app/workspace/SettingsFile.h"
#include "commands/picks/MenuPicks.h"
#include "palettes/classic/DropDownList.h"
#include "palettes/panels/ListBuddy.h"
#include "platform/core/MacMemory.h"
#include "platform/resources/Resources.h"

namespace {

// A settings record of the type and id; one of another size is none.
bool read_setting(ResType type, short id, void* out, size_t size) {
    std::vector<UInt8> record;
    // The size test guards the copy. For the list panels' two-byte mode, a record of four bytes is
    // refused and *out keeps what the caller put there.
    if (!read_settings_record(type, id, &record) || record.size() != size) return false;
    std::memcpy(out, record.data(), size);
    return true;
}

// The record stored under the type's own name, in place of an earlier one.
bool write_setting(ResType type, short id, const void* record, size_t size) {
    short previous = -1;
    const short file = open_settings_file(true, &previous);
    if (file == -1) return false;
    std::vector<UInt8> copy(static_cast<const UInt8*>(record), static_cast<const UInt8*>(record) + size);
    short at = id;
    // A Pascal string: the length 4, then the type's bytes from the high one down, so 'DDSS' gives
    // 4, D, D, S, S whatever the machine's byte order.
    unsigned char name[5] = {4, UInt8(type >> 24), UInt8(type >> 16), UInt8(type >> 8), UInt8(type)};
    const bool written = add_resource(file, long(size), copy.data(), type, at, name, true);
    UpdateResFile(file);
    close_settings_file(file, previous);
    return written;
}

constexpr ResType kDropDownType = FOUR_CHAR_CODE("DDSS"), kListPanelType = FOUR_CHAR_CODE("PRTS");

const DropDownSettingsStore kStore{
    [](short id, CDropDownListControl::ControlState* state) {
        return read_setting(kDropDownType, id, state, sizeof *state);
    },
    [](short id, const CDropDownListControl::ControlState& state) {
        return write_setting(kDropDownType, id, &state, sizeof state);
    }};
// The list panels' display mode: one short.
const ListPanelSettingsStore kListStore{
    [](short id, short* mode) { return read_setting(kListPanelType, id, mode, sizeof *mode); },
    [](short id, short mode) { return write_setting(kListPanelType, id, &mode, sizeof mode); }};

}  // namespace

void install_drop_down_host() {
    install_drop_down_settings(&kStore);
    install_list_panel_settings(&kListStore);
    install_drop_down_menu_command([](long pick) { do_menu(pick, 0, nullptr); });
    install_drop_down_display_string(display_string_of);
}
