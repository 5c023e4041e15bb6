/*
 * Keeps the names assigned to the function keys in fkeys and moves them to and from the settings
 * file and the fkeys_settings record. Each key has one resource, numbered from 1, with its slots
 * end to end as Pascal strings; key 1 is fkeys[0]. Loading skips a key whose resource is missing
 * or of the wrong size, so that key keeps its earlier content.
 */
#include "commands/legacy/FunctionKeys.h"

#include <algorithm>
#include <cstring>

#include "commands/shortcuts/ShortcutSets.h"
#include "platform/core/MacMemory.h"
#include "platform/resources/Resources.h"

FunctionKeyNames fkeys = {};
short new_menu_id = 0, new_menu_item_id = 0;

namespace {

// Caps the length at the slot size less one and clears the rest, so no old bytes remain. The slots
// must not overlap, since the target is cleared first.
void copy_slot(unsigned char* to, const unsigned char* from) {
    const size_t n = std::min<size_t>(from[0], kFunctionKeySlotSize - 1);
    std::memset(to, 0, kFunctionKeySlotSize);
    to[0] = static_cast<unsigned char>(n);
    std::memcpy(to + 1, from + 1, n);
}

}  // namespace

void init_fkeys() { std::memset(fkeys, 0, sizeof fkeys); }

bool read_fkey_resource(const unsigned char* data, size_t size,
                        unsigned char slots[kFunctionKeySlots][kFunctionKeySlotSize]) {
    // Any other size leaves the slots untouched.
    if (!data || size != kFunctionKeyResourceSize) return false;
    for (int s = 0; s < kFunctionKeySlots; ++s) copy_slot(slots[s], data + s * kFunctionKeySlotSize);
    return true;
}

void write_fkey_resource(const unsigned char slots[kFunctionKeySlots][kFunctionKeySlotSize], unsigned char* out) {
    std::memset(out, 0, kFunctionKeyResourceSize);
    for (int s = 0; s < kFunctionKeySlots; ++s) copy_slot(out + s * kFunctionKeySlotSize, slots[s]);
}

void load_fkey_settings() {
    const auto& services = command_settings_services();
    if (!services.open_settings_file) return;
    short previous = -1;
    const short file = services.open_settings_file(false, &previous);
    if (file < 0) return;
    for (int key = 1; key <= kFunctionKeys; ++key) {
        Handle h = Get1Resource(kPFKYType, short(key));
        if (!h) continue;
        if (*h) read_fkey_resource(reinterpret_cast<const unsigned char*>(*h), size_t(GetHandleSize(h)), fkeys[key - 1]);
        ReleaseResource(h);
    }
    services.close_settings_file(file, previous);
}

void save_fkey_settings() {
    const auto& services = command_settings_services();
    if (!services.open_settings_file) return;
    short previous = -1;
    const short file = services.open_settings_file(true, &previous);
    if (file < 0) return;
    for (int key = 1; key <= kFunctionKeys; ++key) {
        Handle h = Get1Resource(kPFKYType, short(key));
        // An existing resource is reused only at the exact size, on disk and in memory; otherwise
        // a new one replaces it.
        if (h && GetResourceSizeOnDisk(h) == long(kFunctionKeyResourceSize) && GetHandleSize(h) == Size(kFunctionKeyResourceSize)) {
            ChangedResource(h);
        } else {
            if (h) {
                RemoveResource(h);
                // RemoveResource only detaches the handle, so its memory must be freed here.
                DisposeHandle(h);
            }
            h = NewHandle(Size(kFunctionKeyResourceSize));
            if (!h) break;
            AddResource(h, kPFKYType, short(key), reinterpret_cast<const unsigned char*>("\0"));
            if (ResError() != noErr) {
                // Until AddResource succeeds, the handle is still ours to free.
                DisposeHandle(h);
                break;
            }
        }
        // Filled before WriteResource, which writes because ChangedResource or AddResource has
        // marked the resource as changed.
        write_fkey_resource(fkeys[key - 1], reinterpret_cast<unsigned char*>(*h));
        WriteResource(h);
        ReleaseResource(h);
    }
    services.close_settings_file(file, previous);
}

void read_fkeys_settings(fkeys_settings* record) {
    if (!record) return;
    for (int k = 0; k < kFunctionKeys; ++k)
        for (int s = 0; s < kFunctionKeySlots; ++s) copy_slot(record->names[k][s], fkeys[k][s]);
    record->current_key = 1;
}

void write_fkeys_settings(const fkeys_settings* record) {
    if (!record) return;
    for (int k = 0; k < kFunctionKeys; ++k)
        for (int s = 0; s < kFunctionKeySlots; ++s) copy_slot(fkeys[k][s], record->names[k][s]);
    // Saves at once, so memory and file change together.
    save_fkey_settings();
}

void set_new_fkey_mitem(short menu, short item) {
    new_menu_id = menu;
    new_menu_item_id = item;
}
