// The records that travel between the tools, the stroke entries and the per-method procedures,
// and the signatures of the engine's procedure slots.
#pragma once

#include "platform/core/MacTypes.h"

// Document and media objects the engine only carries about: their fields are the application's,
// reached through the host function table.
class picture;
class canvas;
class cruiser;
class layer;
struct mask_entry;
struct user_mask;
class DigitalWet;
class IPictureDatabase;
class IRIP;
struct BrushStateRec;
struct BrushDefinition;
struct pen_header;
struct tileinfo;
struct VectorBrushMessage;
struct FixRect;
class CBrushGlobals;
class CBrush;

typedef SInt16 PictureLayerType;

// One pen point; the same 32 bytes are stored in recorded strokes.
struct BrushSavePnt {
    SInt32 h, v;      // 16.16 document position
    SInt32 time;      // ticks
    SInt32 pressure;  // 16.16, 0..1.0
    SInt32 tilt;      // 16.16, 1.0 = 90 degrees from vertical
    SInt32 bearing;   // 16.16 fraction of a turn, wraps
    SInt32 wheel;     // 16.16, 0..1.0
    SInt32 rotation;  // 16.16 fraction of a turn, wraps
};
static_assert(sizeof(BrushSavePnt) == 32);

// One dab or segment as the stroke handlers see it.
struct BrushTrackingState {
    BrushSavePnt* pnt;
    SInt32 velocity;      // 16.16 pixels between the last two input points
    SInt32 dir_h, dir_v;  // 16.16 unit direction; both 0 when the pen has not moved
};

// The per-stroke options the tools pass with every point.
struct StrokeParams {
    SInt32 ox, oy;  // 16.16 offset of a stroke played back at another place
    SInt32 px, py;  // 16.16 dab offset of a replayed stroke, in brush radii
    UInt32 color;   // dab colour of a replayed stroke
    SInt32* direc;  // receives the 16.16 direction of every segment
    bool playback;
    bool replaying;
    bool stroking_selections;  // the caller owns the undo record
};

// The image hose's nozzle description; the entries only pass it on. The buffer fields are the
// addresses of the program's own row buffers (allocated with malloc), which the hose may grow.
struct StructuredCloneParams {
    SInt16 cols;
    SInt16 item_width, item_height;
    SInt16 rank_1_items, rank_2_items, rank_3_items;
    SInt16 index_rank;
    UInt8 grid;
    SInt16* structured_clone_buffer_width;
    UInt32** structured_clone_buf;
    UInt32** structured_clone_buf_2;
    UInt32** structured_clone_buf_3;
    SInt16* last_rank1;
    SInt16* last_rank2;
    SInt16* last_rank3;
    picture* structured_clone_source;
};

// One run of dab pixels inside one tile row: the argument of every vector procedure.
struct VectorBrushMessage {
    UInt16 flags;  // bits 0-3 mask mode; 0x8000 grain, 0x4000 clone, 0x2000 wet
    SInt16 count;
    UInt32* dest;
    UInt8* coverage;
    UInt8* grain;
    UInt32* clone;
    UInt32* depth;
    UInt32* wet;
    UInt32* mask;
    SInt16 x, y;
};

enum : UInt16 {
    kVectorMaskModeBits = 0x000F,
    kVectorGrainPresent = 0x8000,
    kVectorClonePresent = 0x4000,
    kVectorWetRun = 0x2000,
};

typedef void (*BrushStoreProc)(pen_header* pen, Point origin, SInt32* location, picture* pic,
                               BrushStateRec* state);
typedef void (*BrushTileProc)(pen_header* pen, Point origin, tileinfo* tile, picture* pic,
                              BrushStateRec* state);
typedef void (*BrushVectorProc)(VectorBrushMessage* message, BrushStateRec* state);
typedef bool (*BrushColorModifyProc)(SInt32 message, BrushTrackingState* state, UInt32* color);
typedef void (*BrushLocModifyProc)(SInt32* location, BrushTrackingState* state);
typedef void (*BrushFirstPointProc)(picture* pic, BrushTrackingState* state);
typedef void (*BrushNextPointProc)(BrushTrackingState* state);
typedef void (*BrushEndProc)();
typedef void (*BrushUpdateProc)(picture* pic, Rect* rect, void* region);
