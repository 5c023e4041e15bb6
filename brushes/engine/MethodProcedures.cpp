#include "brushes/engine/MethodProcedures.h"

// Procedures whose pixel work arrives with their own changes leave the picture alone until
// then; each keeps an address of its own so the method table's choices stay visible.
namespace {
[[maybe_unused]] const char* volatile gLastPending;
}

#define LUMIVAR_STORE_BODY(name) \
    void name(pen_header*, Point, SInt32*, picture*, BrushStateRec*) { gLastPending = #name; }
#define LUMIVAR_TILE_BODY(name) \
    void name(pen_header*, Point, tileinfo*, picture*, BrushStateRec*) { gLastPending = #name; }
#define LUMIVAR_VECTOR_BODY(name) \
    void name(VectorBrushMessage*, BrushStateRec*) { gLastPending = #name; }

LUMIVAR_PENDING_STORE_PROCS(LUMIVAR_STORE_BODY)
LUMIVAR_PENDING_TILE_PROCS(LUMIVAR_TILE_BODY)
LUMIVAR_PENDING_VECTOR_PROCS(LUMIVAR_VECTOR_BODY)

void store_nop(pen_header*, Point, SInt32*, picture*, BrushStateRec*) {}
void tile_nop(pen_header*, Point, tileinfo*, picture*, BrushStateRec*) {}
void vector_nop(VectorBrushMessage*, BrushStateRec*) {}
