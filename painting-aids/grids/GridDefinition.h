// The grid shown over a document: one process-wide definition of the rectangular and the
// perspective grid, kept in the settings file as one 68-byte record between runs.
#pragma once

#include <cstddef>

#include "platform/core/MacTypes.h"

#pragma pack(push, 1)
struct grid_def {
    float origin_x = 0;               // 0
    float origin_y = 0;               // 4
    float spacing_x = 12;             // 8
    float spacing_y = 12;             // 12
    float thickness = 1;              // 16
    UInt32 line_color = 0x008080FF;   // 20
    UInt32 background_color = 0x00FFFFFF;  // 24
    SInt16 kind = 1;                  // 28: 1 lines both ways, 2 vertical, 3 horizontal, 4 dots
    SInt16 spacing_x_unit = 1;        // 30
    SInt16 spacing_y_unit = 1;        // 32
    SInt16 thickness_unit = 1;        // 34
    UInt8 transparent_background = 0;  // 36
    UInt8 perspective_shown = 0;      // 37
    SInt16 point1_a = 100;            // 38: the perspective grid's control points
    SInt16 point1_b = 400;            // 40
    SInt16 point2_a = 400;            // 42
    SInt16 point2_b = 100;            // 44
    UInt8 show_horizontal = 1;        // 46
    UInt8 show_vertical = 1;          // 47
    UInt8 drawing_option = 0;         // 48
    UInt8 reserved_49 = 0;
    SInt16 spacing = 100;             // 50: the perspective spacing (0 drawn as 10)
    UInt32 horizontal_color = 0x008080FF;  // 52
    UInt32 vertical_color = 0x008000FF;    // 56
    UInt8 drawing_state[2] = {6, 255};     // 60
    UInt8 reset_position = 1;         // 62: the control points are placed anew when next drawn
    UInt8 reserved_63 = 0;
    SInt16 drawing_state_64 = 1;      // 64
    UInt8 reserved_66[2] = {0, 0};
};
#pragma pack(pop)

static_assert(sizeof(grid_def) == 68);
static_assert(offsetof(grid_def, spacing) == 50);
static_assert(offsetof(grid_def, reset_position) == 62);

extern grid_def global_grid_definition;

// The grid overlay's vertical and horizontal line colours (0x00RRGGBB).
UInt32 get_vertical_grid_color();
UInt32 get_horizontal_grid_color();
void set_vertical_grid_color(UInt32 colour);
void set_horizontal_grid_color(UInt32 colour);

// The record's image as the settings file keeps it (in memory order; the resource layer turns
// it big-endian), and back.
void grid_def_packer(void* record);
void grid_def_unpacker(const void* record);
