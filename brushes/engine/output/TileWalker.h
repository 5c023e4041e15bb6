// The tile walker: the one place where a picture rectangle becomes the tiles it touches, each
// made resident and locked while a tile procedure works on it; and the plain dab store.
#pragma once

#include "LumivarRIPLib/Source/PictureDatabaseHandle.h"
#include "brushes/engine/BrushEngineTypes.h"

class ITile;

// What a caller hands the walker.
struct contextinfo {
    picture* pic;
    SInt16 kind;  // which databases take part (kTileKind...)
    Rect* rect;   // picture pixels, bottom and right exclusive
    BrushStateRec* state;
    void* pen;  // the dab, or a caller's own record
};

// What the walker hands a tile procedure for each tile; reused from tile to tile.
struct tileinfo {
    IPictureDatabase* db[4];
    ITile* tile[4];
    SInt16 kind;
    SInt16 h_org, v_org;  // picture position of the tile's top-left pixel
    SInt16 width, height;
    SInt16 col, row;
};

enum : SInt16 {
    kTileKindColour = 0,
    kTileKindWet = 1,
    kTileKindMask = 2,
    kTileKindWetPlane = 3,
    kTileKindDepth = 4,
    kTileKindAllPlanes = 6,
};

typedef void (*TileWalkProc)(contextinfo* context, tileinfo* tile);

void for_all_tiles_touching_rect(contextinfo* context, TileWalkProc proc);
void pen_store_tile_proc(contextinfo* context, tileinfo* tile);
// Whether pen_store paints the plain small dab its own short way (on unless switched off) or
// through the walk like every other dab; both give the same pixels and undo saves. And how many
// dabs this thread has painted the short way.
void use_small_dab_path(bool on);
UInt64 small_dabs_painted();

// Reads up to count pixels of a row of the picture's colour plane, clipped to the picture;
// buffer pixels outside it keep what they held.
void clipped_pic_get(picture* pic, SInt16 row, SInt16 column, SInt16 count, UInt32* buffer);
// Read or write a rectangle of a database when it lies inside the picture that owns it.
void pb_get_rect(picture_database& db, Rect* r, UInt32* buffer);
void pb_put_rect(picture_database& db, Rect* r, UInt32* buffer);

// One row of the selection for the tile procedures.
extern UInt32 frisket_tile_row[960];
// The selection row under a tile row (count words from picture position (row, column)) read
// into frisket_tile_row while the stroke's target is limited by the selection; else null.
UInt32* selection_row(const BrushStateRec* state, SInt32 row, SInt16 column, SInt16 count);
