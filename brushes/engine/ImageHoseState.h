// The image hose's nozzle and working state, one for the whole program: the nozzle picture, the
// grid of its cells, how the ranks index them, the three row buffers the hose composites
// through and the sequence position of each rank. Every stroke hands the engine a record of
// it; the rank positions persist across dabs and strokes.
#pragma once

#include "brushes/engine/BrushEngineTypes.h"

extern picture* structured_clone_source;  // the nozzle, or null; not owned here
extern SInt16 structured_clone_item_width, structured_clone_item_height;
extern SInt16 structured_clone_cols, structured_clone_rows;
extern SInt16 structured_clone_index_rank;
extern SInt16 structured_clone_rank_1_items, structured_clone_rank_2_items,
    structured_clone_rank_3_items;
extern UInt8 structured_clone_grid;
extern SInt16 structured_clone_buffer_width;
extern UInt32* structured_clone_buf;
extern UInt32* structured_clone_buf_2;
extern UInt32* structured_clone_buf_3;
extern SInt16 last_rank1, last_rank2, last_rank3;

// The record the engine is handed with every stroke point.
StructuredCloneParams image_hose_params();

// The nozzle's geometry: cell size, how many ranks index the cells and the cells along each.
struct NozzleGeometry {
    SInt16 item_width = 0, item_height = 0;
    SInt16 index_rank = 1;
    SInt16 rank_items[3] = {1, 1, 1};
    bool grid = false;
};
// The hose's cell geometry as it stands, and put back (reading a nozzle item or file writes it).
NozzleGeometry hose_geometry();
void put_hose_geometry(const NozzleGeometry& geometry);
// Makes the picture the nozzle with that geometry: its columns and rows of cells follow from
// its size, the row buffers hold one cell width and the rank positions start again at 0. The
// picture stays the caller's, who clears the nozzle before disposing of it. False, and no
// nozzle, when a cell size is not positive, a cell does not fit or the buffers cannot be had.
bool set_image_hose_nozzle(picture* nozzle, const NozzleGeometry& geometry);
// No nozzle any more; the row buffers are freed.
void clear_image_hose_nozzle();
