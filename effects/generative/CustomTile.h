// Custom Tile: the target redrawn as flat-coloured tiles separated by grout. A one-bit grout
// map of the working rectangle comes from bricks, a vector tile shape, a channel, the clone
// source's luminance or the paper; the grout may be painted; every 4-connected region of tile
// pixels takes the average colour of the pixels under it; the grout areas are then smoothed a
// number of times. Main thread only; a run's working state is process-wide.
#pragma once

#include <cstddef>

#include "effects/frame/EffectFrame.h"
#include "platform/core/MacTypes.h"
#include "scripts/registry/ScriptRegistry.h"

class picture;
struct Rect;

enum : short { kCustomTileToken = 276 };

// Sources: 1 bricks, 2 hexagon, 3 square, 4 triangle, 5 cross, 6 12-6-4, 7 12s-6-4, 8 the clone
// source's luminance, 9 the paper, 10 + n entry n of the document's channel list.
enum : short { kTileBricks = 1, kTileHexagon, kTileSquare, kTileTriangle, kTileCross, kTileTwelve,
               kTileTwelveSplit, kTileClone, kTilePaper, kTileFirstChannel = 10, kTileLastSource = 42 };

// The settings, kept while the program runs; the 16.16 ones as the sliders hold them.
struct CustomTileSettings {
    short using_source = kTileBricks;
    bool use_grout = true;
    UInt32 grout_color = 0;  // 0x00RRGGBB
    SInt32 radius = 2 << 16, passes = 2 << 16, thickness = 1 << 16;
    SInt32 brick_width = 12 << 16, brick_height = 6 << 16;
    SInt32 angle = 0, scale = 10 << 16, threshold = 128 << 16;
};
extern CustomTileSettings ct_settings;
// A 16.16 setting as the whole number the rendering uses.
inline int ct_whole(SInt32 v) { return int(((long long)v + 0x8000) >> 16); }

// The grout map (one bit a pixel, rows of (width + 7) / 8 bytes, a set bit grout) of area of
// source for the settings' source; false when its rows cannot be had.
bool ct_draw_bitset(picture* source, const Rect& area, UInt8* map, short using_source);

// Whether a source setting names something there: a built-in source, or an entry of the
// current document's channel list (entry 0, the document itself, among them).
bool ct_source_exists(short value);

// The most spans the tile fill's list held in the last run: never more than 5,000, a tile of
// more being filled a second time.
size_t custom_tile_longest_span_list();

// The working rectangle: rect grown by 20 pixels each way and clipped to the picture.
Rect custom_tile_working_rect(const picture* p, const Rect& rect);

// The whole rendering over area of target. In the preview, area is the part in view: the
// rendering runs over it grown by 20 pixels into a scratch copy and the view is handed to the
// dialog's preview. Outside the preview a stop or a stage without memory puts back what was
// written (the open undo record rolled back, the memory alert for the latter). masked: rows are
// blended through the selection.
RowsEnd perform_custom_tile(picture* target, const Rect& area, bool preview, bool masked = false);

// false: the dialog first; true: the settings at once (a script's playback).
void do_custom_tile(bool played_back);
void rec_ct();
bool proc_custom_tile(short mode, session_channel* c, token_header* h, char** text, bool);
void install_custom_tile();

// While the dialog is open: the slider labels of the group the source brings (at most three);
// their count.
int custom_tile_group_labels(short* labels);
