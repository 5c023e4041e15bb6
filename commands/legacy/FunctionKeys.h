// The function-key assignments: twelve keys of four slots, each an interface item name (a
// Pascal string of up to 63 characters, empty when unassigned), kept as 'PFKY' 1 to 12 of the
// settings file. They are stored and edited; nothing runs them.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kFunctionKeys = 12, kFunctionKeySlots = 4, kFunctionKeySlotSize = 64;
constexpr size_t kFunctionKeyResourceSize = 256;
constexpr uint32_t kPFKYType = 0x50464B59;  // 'PFKY'

using FunctionKeyNames = unsigned char[kFunctionKeys][kFunctionKeySlots][kFunctionKeySlotSize];

struct fkeys_settings {
    FunctionKeyNames names;
    short current_key;  // 1 to 12
};

// The live table, keys 1 to 12 at [0] to [11].
extern FunctionKeyNames fkeys;
// The tear-off pick: the menu id and item of the legacy menu item picked last.
extern short new_menu_id, new_menu_item_id;

void init_fkeys();
// Reads the keys' resources; a key without one, or whose resource is not 256 bytes, keeps
// its slots.
void load_fkey_settings();
// Writes all twelve resources, replacing one of any other size.
void save_fkey_settings();
void read_fkeys_settings(fkeys_settings* record);
void write_fkeys_settings(const fkeys_settings* record);
void set_new_fkey_mitem(short menu, short item);

// One key's four slots from a stored resource; false (the slots untouched) unless it is 256
// bytes. A slot whose length byte claims more than 63 characters keeps its first 63.
bool read_fkey_resource(const unsigned char* data, size_t size, unsigned char slots[kFunctionKeySlots][kFunctionKeySlotSize]);
void write_fkey_resource(const unsigned char slots[kFunctionKeySlots][kFunctionKeySlotSize], unsigned char* out);
