/*
 * Moves palette state between the running program and resources in the settings file. At start-up
 * the stored bytes are copied out, the file is closed, and only then is the state applied, with
 * the defaults standing in for a missing or refused record. At quit the current state is packed
 * and written back. Icons are stored the same way, after a comparison that avoids needless writes.
 * Each successful open is paired with a close that receives the previous file.
 */
#include "app/workspace/InterfaceStateFile.h"

#include <cstring>
#include <vector>

#include "app/resources/ResourceFiles.h"
#include "app/resources/ToolboxUtilities.h"
#include "app/workspace/SettingsFile.h"
#include "fileio/formats/Movies.h"
#include "palettes/classic/InterfaceState.h"
#include "palettes/classic/ScoreCardPalettes.h"
#include "platform/core/MacMemory.h"
#include "platform/resources/Resources.h"

namespace {

// Looks in the current resource file alone and returns a copy, so the bytes outlive both the
// release here and the closing of the file. A missing and an empty resource both give an empty
// vector; has_resource tells them apart.
std::vector<char> resource_bytes(ResType type, short id) {
    std::vector<char> out;
    Handle h = Get1Resource(type, id);
    if (!h) return out;
    if (*h) out.assign(*h, *h + GetHandleSize(h));
    ReleaseResource(h);
    return out;
}

bool has_resource(short file, ResType type, short id) {
    if (file == -1) return false;
    // With loading off, the test does not read the resource's data. The switch is global to the
    // Resource Manager, so it has to go back on before anything else asks for a resource.
    SetResLoad(false);
    Handle h = Get1Resource(type, id);
    SetResLoad(true);
    if (h) ReleaseResource(h);
    return h != nullptr;
}

// A record the reader refused goes from the file, so that the next start does not meet it.
void remove_record() {
    short previous = -1;
    const short file = open_settings_file(true, &previous);
    if (file == -1) return;
    if (Handle h = Get1Resource(kInterfaceStateType, kInterfaceStateId)) {
        // Once removed, the handle no longer belongs to the resource file, so it is freed with
        // DisposeHandle, not ReleaseResource.
        RemoveResource(h);
        DisposeHandle(h);
        UpdateResFile(file);
    }
    close_settings_file(file, previous);
}

}  // namespace

void load_interface_state() {
    short previous = -1;
    const short file = open_settings_file(false, &previous);
    std::vector<char> record, drawer;
    const bool present = has_resource(file, kInterfaceStateType, kInterfaceStateId);
    if (present) record = resource_bytes(kInterfaceStateType, kInterfaceStateId);
    if (file != -1) {
        drawer = resource_bytes('L3BP', drawer_bottom_resource_id(systemX));
        close_settings_file(file, previous);
    }
    const bool used = load_interface_data(present ? record.data() : nullptr, record.size());
    // A missing record is no refusal, so the file is opened for writing only when there is
    // something to remove.
    if (present && !used) remove_record();
    if (!drawer.empty()) restore_drawer_bottom(drawer.data(), drawer.size());
    Rect stack{0, 0, 0, 0};
    get_frame_stack_rect(&stack);
    init_movies(&stack);
}

bool save_interface_state() {
    // The standard arrangement of the colour sections is the one kept.
    const auto& services = interface_state_services();
    const bool compact = services.color_palette_kind && (services.color_palette_kind() & 0x60);
    // The toggle changes the live palette, so it is made before packing and undone straight after.
    // The answer is kept in compact because asking again in between would see the changed state.
    if (compact) ToggleColorPalType(false);
    std::vector<char> record = pack_interface_data();
    if (compact) ToggleColorPalType(false);
    // Nothing to pack counts as success, and the file keeps the record it had.
    if (record.empty()) return true;
    short previous = -1;
    const short file = open_settings_file(true, &previous);
    if (file == -1) return false;
    short id = kInterfaceStateId;
    unsigned char name[1] = {0};
    const bool written = add_resource(file, long(record.size()), record.data(), kInterfaceStateType, id, name, true);
    UpdateResFile(file);
    close_settings_file(file, previous);
    return written;
}

bool store_waiting_icon(Handle icon, short id, const unsigned char* name) {
    // A null or purged handle counts as size 0 and is turned away before its bytes are touched.
    const long size = icon && *icon ? GetHandleSize(icon) : 0;
    if (size <= 0 || !name) return false;
    constexpr ResType kIconType = FOUR_CHAR_CODE("FSBI");
    short previous = -1;
    short file = open_settings_file(false, &previous);
    if (file != -1) {
        Str255 stored{0};
        bool same = false;
        if (Handle h = Get1Resource(kIconType, id)) {
            ResID stored_id = 0;
            ResType stored_type = 0;
            GetResInfo(h, &stored_id, &stored_type, stored);
            // Sizes are compared first, so memcmp never runs past the shorter block. The name is
            // compared with its length byte: a name of 5 characters takes 6 bytes.
            same = GetHandleSize(h) == size && std::memcmp(*h, *icon, size_t(size)) == 0 &&
                   std::memcmp(stored, name, size_t(name[0]) + 1) == 0;
            ReleaseResource(h);
        }
        close_settings_file(file, previous);
        if (same) return true;
    }
    file = open_settings_file(true, &previous);
    if (file == -1) return false;
    Str255 label{0};
    std::memcpy(label, name, size_t(name[0]) + 1);
    // Handle blocks can move when memory is allocated, so the bytes are copied to a fixed place
    // before the resource calls.
    std::vector<char> bytes(*icon, *icon + size);
    bool written = add_resource(file, size, bytes.data(), kIconType, id, label, true);
    UpdateResFile(file);
    // ResError tells of the latest resource call, so it is read right after the update and before
    // closing can replace it.
    written = written && ResError() == noErr;
    close_settings_file(file, previous);
    return written;
}
