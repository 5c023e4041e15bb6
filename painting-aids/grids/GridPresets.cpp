/*
 * Moves the perspective part of global_grid_definition to and from preset records of 32-bit
 * values, and ties the preset pop-up's actions to the shared preset routines. The packer and
 * unpacker are passed as callbacks and work directly on the global definition. After a selection,
 * the controls and then the window are told through optional hooks.
 */
#include "painting-aids/grids/GridPresets.h"

#include <algorithm>

#include "painting-aids/grids/GridDefinition.h"
#include "painting-aids/grids/GridSnapping.h"
#include "painting-aids/presets/PresetResources.h"
#include "platform/core/MacMemory.h"

void (*PB_update_grid_controls)() = nullptr;
void (*grid_invalidate_window)() = nullptr;

void perspective_grid_preset_packer(Handle record) {
    if (!record || !*record || GetHandleSize(record) < Size(kGridPresetLength)) return;
    const grid_def& g = global_grid_definition;
    // This order is the record's layout and must match the unpacker's indices; each point stores
    // its b before its a.
    const SInt32 v[kGridPresetValues] = {g.point1_b, g.point1_a, g.point2_b, g.point2_a,
                                         g.show_horizontal ? 1 : 0, g.show_vertical ? 1 : 0,
                                         g.spacing, SInt32(g.horizontal_color), SInt32(g.vertical_color)};
    std::copy(v, v + kGridPresetValues, reinterpret_cast<SInt32*>(*record));
}

void perspective_grid_preset_unpacker(Handle record) {
    // A missing or short record leaves the current grid as it is.
    if (!record || !*record || GetHandleSize(record) < Size(kGridPresetLength)) return;
    const SInt32* v = reinterpret_cast<const SInt32*>(*record);
    // Coordinates and spacing are 16-bit in the grid: a stored value beyond them is held at
    // their ends rather than wrapped.
    auto s16 = [](SInt32 x) { return SInt16(std::clamp<SInt32>(x, -32768, 32767)); };
    // With s16, a stored 40000 becomes 32767.
    grid_def& g = global_grid_definition;
    g.point1_b = s16(v[0]);
    g.point1_a = s16(v[1]);
    g.point2_b = s16(v[2]);
    g.point2_a = s16(v[3]);
    g.show_horizontal = v[4] ? 1 : 0;
    g.show_vertical = v[5] ? 1 : 0;
    g.spacing = s16(v[6]);
    g.horizontal_color = UInt32(v[7]);
    g.vertical_color = UInt32(v[8]);
}

void PB_add_grid_preset() {
    unsigned char name[256] = {0};
    add_preset(kGridPresetsCategory, kGridPresetType, kGridPresetLength, perspective_grid_preset_packer,
               preset_unique_id, name);
}

void PB_delete_grid_preset() { delete_preset(kGridPresetsCategory, kGridPresetType); }

void PB_build_grid_preset_menu() { build_preset_popup_menu(kGridPresetsCategory, kGridPresetType, nullptr); }

// The restore comes first, so that the hooks find the new values in place. The window is
// invalidated only while grid_tracing is on.
void PB_select_grid_preset(unsigned char* name) {
    const short file = preset_services().presets_file ? preset_services().presets_file() : -1;
    restore_resource(kGridPresetType, name, file, kGridPresetLength, perspective_grid_preset_unpacker, true);
    if (PB_update_grid_controls) PB_update_grid_controls();
    if (grid_tracing && grid_invalidate_window) grid_invalidate_window();
}
