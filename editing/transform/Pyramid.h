// A picture at full size with successively halved copies of it, so that a reference layer that
// shows its source much smaller renders from a level close to the size shown instead of skipping
// over most source pixels. Shared and counted: each holder keeps one count, the last release
// frees it. Level 0 is the source itself, counted by whoever made the pyramid for it.
#pragma once

#include "document/layers/Cruiser.h"

struct DocumentServices;

constexpr int kPyramidLevels = 10;
// Levels are halved while a side exceeds this many pixels.
constexpr int kPyramidSmallest = 120;

struct pyramid_level {
    short height = 0, width = 0;
    short tiles_across = 0, tiles_down = 0;
    SInt32 first_tile = -1;  // no level is kept in a file
};

struct pyramid {
    short level_count = 0;
    short reference_count = 0;
    picture* levels[kPyramidLevels] = {};  // null: a level that is missing
    UInt8 file_backed = 0;
    short file_reference = 0;
    SInt32 tile_stride = 0;
    pyramid_level descriptors[kPyramidLevels];
    Fixed source_resolution = 0x480000;  // pixels per unit, 16.16
    short resolution_unit = 1;           // 1 pixels per inch, else per centimetre
};

// A pyramid of p, with one count; null when it cannot be made. Of the current document the
// composite of all its layers is level 0; of any other picture the picture itself. A level that
// cannot be made ends the halving with the levels already made.
pyramid* multi_res_image(picture* p);
// Gives back one count; the last frees the pyramid, level 0 through its counted disposal.
void dispose_pyramid(pyramid* p);
// The pyramid at the 16.16 level-0 position (x, y) and a 16.16 level that may lie between two
// levels: bilinear within a level, blended between the two; 0 for a missing level.
UInt32 pyr_get_tmap(pyramid* p, SInt32 x, SInt32 y, SInt32 level);

// Installs dispose_pyramid for the document model's layers.
void install_transform_document_services(DocumentServices& s);
