#include "app/hosts/DropDownSettingsHost.h"

#include <cstring>

#include "app/resources/ResourceFiles.h"
#include "app/resources/StringSubstitution.h"
#include "app/workspace/SettingsFile.h"
#include "commands/picks/MenuPicks.h"
#include "palettes/classic/DropDownList.h"
#include "platform/core/MacMemory.h"
#include "platform/resources/Resources.h"

namespace {

constexpr ResType kSettingsType = FOUR_CHAR_CODE("DDSS");
constexpr size_t kStateSize = sizeof(CDropDownListControl::ControlState);

bool read_state(short id, CDropDownListControl::ControlState* state) {
    short previous = -1;
    const short file = open_settings_file(false, &previous);
    if (file == -1) return false;
    bool found = false;
    if (Handle h = Get1Resource(kSettingsType, id)) {
        // A record of another size is none.
        if (*h && size_t(GetHandleSize(h)) == kStateSize) {
            std::memcpy(state, *h, kStateSize);
            found = true;
        }
        ReleaseResource(h);
    }
    close_settings_file(file, previous);
    return found;
}

bool write_state(short id, const CDropDownListControl::ControlState& state) {
    short previous = -1;
    const short file = open_settings_file(true, &previous);
    if (file == -1) return false;
    CDropDownListControl::ControlState copy = state;
    short at = id;
    unsigned char name[] = "\x04" "DDSS";
    const bool written = add_resource(file, long(kStateSize), &copy, kSettingsType, at, name, true);
    UpdateResFile(file);
    close_settings_file(file, previous);
    return written;
}

const DropDownSettingsStore kStore{read_state, write_state};

}  // namespace

void install_drop_down_host() {
    install_drop_down_settings(&kStore);
    install_drop_down_menu_command([](long pick) { do_menu(pick, 0, nullptr); });
    install_drop_down_display_string(display_string_of);
}
