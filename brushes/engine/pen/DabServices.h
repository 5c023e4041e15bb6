// What every store, tile and clone procedure needs of the dab in hand: its rectangle, its rows
// clipped to a rectangle, the paper grain under a run and the clone offsets of the moment.
#pragma once

#include "brushes/BrushDefinition.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/pen/PenRecords.h"

class picture;

// Called once before the rows with the clipped rectangle in the picture (r) and relative to the
// pen (pr, which it may shrink), the pen's top-left corner and hot spot.
typedef void (*PenRectProc)(Rect* r, Rect* pr, Point corner, SInt16 org_h, SInt16 org_v,
                            void* data);
typedef void (*PenRowProc)(SInt16 row, void* data);
// One run of a pen row: its coverage, count (0 or less: nothing), first column and row.
typedef void (*PenSpanProc)(UInt8* coverage, SInt16 count, SInt16 column, SInt16 row, void* data);

// Every store asks it for every dab, so it is answered without a call.
inline SInt32 get_pen_rect(const pen_header* pen, Point pt, Rect* out) {
    out->top = SInt16(pt.v - pen->org_v);
    out->left = SInt16(pt.h - pen->org_h);
    out->bottom = SInt16(out->top + pen->nrows);
    out->right = SInt16(out->left + pen->ncols);
    return 0;
}
SInt32 for_all_pen_spans(pen_header* pen, Point pt, const Rect* clip, void* data,
                         PenRectProc rectproc, PenRowProc rowproc, PenSpanProc spanproc);

// Where the dab in hand lands: normal_store finds the pen's rectangle and the picture's size,
// and the store procedure it calls takes them from here instead of asking the host again.
struct DabPlace {
    const pen_header* pen;
    const picture* pic;
    Rect rect;  // the pen's rectangle, not clipped
    Point pt;
    SInt16 height, width;
};
extern thread_local constinit const DabPlace* gDabPlace;
// The place of the dab in hand when it is this pen's at pt in pic; else null.
inline const DabPlace* placed_dab(const pen_header* pen, Point pt, const picture* pic) {
    const DabPlace* p = gDabPlace;
    return p && p->pen == pen && p->pic == pic && p->pt.h == pt.h && p->pt.v == pt.v ? p : nullptr;
}
// Makes place the dab in hand while it lives.
class DabPlacing {
public:
    explicit DabPlacing(const DabPlace& place) : outer_(gDabPlace) { gDabPlace = &place; }
    ~DabPlacing() { gDabPlace = outer_; }
    DabPlacing(const DabPlacing&) = delete;
    DabPlacing& operator=(const DabPlacing&) = delete;

private:
    const DabPlace* outer_;
};

// The grain offsets of this dab: random per dab for the RandomGrainLookup behaviour, else the
// paper's origin, which every dab takes inline.
void update_random_grain_offsets();
inline void update_grain_offsets() {
    constexpr UInt32 kRandomGrainLookup = 0x4;
    if (engine_bdef().behavior_flags & kRandomGrainLookup) {
        update_random_grain_offsets();
        return;
    }
    *glbLumivar.grain_x_offset = *glbLumivar.grain_col_org;
    *glbLumivar.grain_y_offset = *glbLumivar.grain_row_org;
}
// count grain bytes under a run starting at picture position (h, v). An empty paper is flat.
const UInt8* brush_get_grain(SInt16 h, SInt16 v, SInt16 count);

// Only a clone awaiting its first destination point or a moving dab changes the clone offsets;
// every other dab is answered inline.
SInt32 update_clone_offsets_for_dab(Point pt, bool moving);
inline SInt32 update_clone_offsets(Point pt, bool moving) {
    return *glbLumivar.clone_awaiting || moving ? update_clone_offsets_for_dab(pt, moving) : 0;
}
// The tick count of the last clone jitter; 0 until one happens.
extern UInt32 last_clone_jitter_time;

SInt32 get_clone_info(void** source, SInt16* dh, SInt16* dv, bool* wraps);
SInt32 get_brush_buffers(UInt32** clone_buf, SInt16* height, SInt16* width, UInt32** composite_buf,
                         SInt16* composite_width);
SInt32 get_stroke_direction();
SInt32 get_brush_radius();
// How far (16.16) the stroke moved from its last dab to the one being laid, or -1 for a dab no
// stroke spaces. Dab placement sets it around each dab it lays.
SInt32 get_dab_travel();
void set_dab_travel(SInt32 travel);
SInt32 set_wet_undo_context(void*);
