// The perspective grid's named presets ('PGPS', nine 32-bit values): its two points, which of
// its line families show, its spacing and its two colours, packed from and unpacked into the
// grid definition; and the palette's Add, Delete, pop-up and selection of them.
#pragma once

#include "platform/core/MacTypes.h"

constexpr int kGridPresetValues = 9;

// The record's nine values in memory order (the resource layer turns them big-endian).
void perspective_grid_preset_packer(Handle record);
void perspective_grid_preset_unpacker(Handle record);

void PB_add_grid_preset();
void PB_delete_grid_preset();
void PB_build_grid_preset_menu();
// The named preset from the presets file into the grid; the window redrawn while it shows.
void PB_select_grid_preset(unsigned char* name);
// The controls refreshed from the grid; installed by the palettes.
extern void (*PB_update_grid_controls)();
// The shown grid's window redrawn; installed by the window.
extern void (*grid_invalidate_window)();
