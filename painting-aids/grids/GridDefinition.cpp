/*
 * Holds the one grid definition, copies it whole to and from a record of the same size, replaces
 * unusable spacings and thickness after reading, and limits colours to their low 24 bits on both
 * reading and setting.
 */
#include "painting-aids/grids/GridDefinition.h"

#include <cmath>
#include <cstring>
#include <utility>

grid_def global_grid_definition;

void grid_def_packer(void* record) {
    std::memcpy(record, &global_grid_definition, sizeof global_grid_definition);
}

void grid_def_unpacker(const void* record) {
    std::memcpy(&global_grid_definition, record, sizeof global_grid_definition);
    // A record from a file may hold any bits: a spacing of 0 or NaN would draw without end.
    const grid_def defaults;
    for (auto [field, fallback] : {std::pair{&grid_def::spacing_x, defaults.spacing_x},
                                   std::pair{&grid_def::spacing_y, defaults.spacing_y}}) {
        float& v = global_grid_definition.*field;
        if (!std::isfinite(v) || v <= 0) v = fallback;
    }
    // A thickness of 0 is kept, unlike a spacing of 0. isfinite is needed because NaN would pass
    // the comparison.
    float& thickness = global_grid_definition.thickness;
    if (!std::isfinite(thickness) || thickness < 0) thickness = defaults.thickness;
}

UInt32 get_vertical_grid_color() { return global_grid_definition.vertical_color & 0xFFFFFF; }
UInt32 get_horizontal_grid_color() { return global_grid_definition.horizontal_color & 0xFFFFFF; }
void set_vertical_grid_color(UInt32 colour) { global_grid_definition.vertical_color = colour & 0xFFFFFF; }
void set_horizontal_grid_color(UInt32 colour) { global_grid_definition.horizontal_color = colour & 0xFFFFFF; }
