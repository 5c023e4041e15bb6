// The selection marquee: the marching ants around the active selection. Its outline is traced
// from the selection mask into axis-aligned edges on pixel boundaries (kept on the canvas, in
// pooled chunks of 1,000 records), drawn into a 1-bit map of the edit area whenever the view or
// the outline changes, and copied onto the window through an eight-phase stripe pattern at most
// once every 4 ticks.
//
// Main thread only: the maps, their up-to-date flag and the phase are process-wide.
#pragma once

#include "LumivarRIPLib/Source/PictureDatabaseHandle.h"
#include "core/Queue.h"
#include "platform/core/MacTypes.h"
#include "platform/qd/QDPorts.h"

class canvas;
struct edge_chunk;

// One boundary segment of the outline, in 16.16 picture coordinates.
struct edge {
    queue link{nullptr, nullptr};  // first
    Fixed start_x = 0, start_y = 0;
    Fixed end_x = 0, end_y = 0;
    edge_chunk* chunk = nullptr;
};

constexpr int kEdgesPerChunk = 1000;

struct edge_chunk {
    queue link{nullptr, nullptr};  // first
    UInt16 in_use = 0;
    edge edges[kEdgesPerChunk];
};

// The canvas's edge pool: empty lists of chunks and of free records; nothing for null.
void init_edges(canvas* c);
// Frees every chunk of the canvas, which empties whatever list held their records.
void cleanup_edges(canvas* c);

// Appends the boundary of the selected pixels (mask byte below 128) inside r to the list, taking
// records from the current document's pool, and answers the bounds of the pixels whose byte is
// not 255 (empty when none, or when the pool ran dry: then the pool is released and stop alert
// 11 shown).
Rect trace_marquee(IPictureDatabase* mask, const Rect& r, queue* edges);
// Gives every edge of the list back to the pool; a list never used is made an empty one.
void invalidate_marquee(const Rect* r, queue* edges);
// Moves the outline by whole pixels (a canvas size change that moved the picture).
void offset_mask_outline(canvas* c, short dh, short dv);
// The maps are built again at the next frame.
void inval_marquee_bits();
// The least time between two frames of the ants.
constexpr UInt32 kMarqueeFrameTicks = 4;

// One frame over the document's edit area: nothing within 4 ticks of the last one; maps built
// afresh when they are out of date (that frame does not move the phase); the phase moves on
// when advance is set.
void put_marquee(canvas* c, bool advance);

// The ants over r (window coordinates) drawn into target, the maps built first when they are
// out of date or were drawn for another view; false when there is no memory for them.
bool marquee_frame(canvas* c, const BitMap* target, const Rect& r);

// The phase of every marching outline (0 to 7), shared with the crop and rectangle outlines.
extern UInt16 tick_org;
// The tick of the last frame; 0 draws at the next call.
extern UInt32 last_marquee_ticks;
// The eight stripe rows.
extern const UInt32 initial_patterns[8];

// The current maps, for looking at: the outline (one bit per window pixel over the marquee
// rectangle) and whether it is up to date.
const BitMap& marquee_mask_bitmap();
bool marquee_rendered();
