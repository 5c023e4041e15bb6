// View procedures: turn a tile (and up to four more at the same position) into the 32-bit
// pixels drawn in its place, for tracing paper over neighbouring frames, mask views and red
// mask overlays.
#pragma once

#include "platform/core/MacTypes.h"

class ITile;

// Tiles a procedure does not read may be null. The rectangle is the part of the tile to show,
// in tile pixels (0 to 240); the pixel step must be at least 1.
typedef void (*TileToViewProc)(ITile* t1, ITile* t2, ITile* t3, ITile* t4, ITile* t5, UInt32* dst,
                               short srcRowStep, short dstRowStep, short pixelStep, Rect* rect);

// Tracing paper: half of tile 1 plus the further tiles, which the caller has already divided
// per byte so the sums stay within 255 (by 2, 4, 6 and 8 for two to five tiles).
void tile_to_view_tracing(ITile*, ITile*, ITile*, ITile*, ITile*, UInt32*, short, short, short,
                          Rect*);
void tile_to_view_tracing3(ITile*, ITile*, ITile*, ITile*, ITile*, UInt32*, short, short, short,
                           Rect*);
void tile_to_view_tracing4(ITile*, ITile*, ITile*, ITile*, ITile*, UInt32*, short, short, short,
                           Rect*);
void tile_to_view_tracing5(ITile*, ITile*, ITile*, ITile*, ITile*, UInt32*, short, short, short,
                           Rect*);

// The top byte as grey, directly or through the alpha transfer table; colours through the
// transfer tables.
void tile_to_view_mask(ITile*, ITile*, ITile*, ITile*, ITile*, UInt32*, short, short, short, Rect*);
void tile_to_view_mask_transfer(ITile*, ITile*, ITile*, ITile*, ITile*, UInt32*, short, short,
                                short, Rect*);
void tile_to_view_transfer(ITile*, ITile*, ITile*, ITile*, ITile*, UInt32*, short, short, short,
                           Rect*);

// Red overlays following tile 1's top byte: "frisket" opaque, "tfrisket" at half strength;
// red grows as the byte falls, or as it rises for the inverted forms.
#define LUMIVAR_VIEW_PROC(name) \
    void name(ITile*, ITile*, ITile*, ITile*, ITile*, UInt32*, short, short, short, Rect*);
LUMIVAR_VIEW_PROC(tile_to_view_frisket)
LUMIVAR_VIEW_PROC(tile_to_view_tfrisket)
LUMIVAR_VIEW_PROC(tile_to_view_frisket_inverted)
LUMIVAR_VIEW_PROC(tile_to_view_tfrisket_inverted)
LUMIVAR_VIEW_PROC(tile_to_view_tracing_frisket)
LUMIVAR_VIEW_PROC(tile_to_view_tracing_tfrisket)
LUMIVAR_VIEW_PROC(tile_to_view_tracing_frisket_inverted)
LUMIVAR_VIEW_PROC(tile_to_view_tracing_tfrisket_inverted)
LUMIVAR_VIEW_PROC(tile_to_view_transfer_frisket)
LUMIVAR_VIEW_PROC(tile_to_view_transfer_tfrisket)
LUMIVAR_VIEW_PROC(tile_to_view_transfer_frisket_inverted)
LUMIVAR_VIEW_PROC(tile_to_view_transfer_tfrisket_inverted)
// Where the top byte is 255 the picture itself shows, where it is 0 its transferred colours.
LUMIVAR_VIEW_PROC(tile_to_view_btransfer_frisket_inverted)
#undef LUMIVAR_VIEW_PROC

// Four 256-entry byte tables in one zeroed block: red at 0, green 256, blue 512, alpha 768.
extern unsigned char transfer_table_red[1024];
extern unsigned char* transfer_table_green;
extern unsigned char* transfer_table_blue;
extern unsigned char* transfer_table_alpha;
Boolean RIP_setup_transfer_tables();
