/*
 * Keeps the image hose's nozzle, cell grid, row buffers and rank positions as globals.
 * set_image_hose_nozzle clears the old nozzle, checks the new one and allocates, and installs it
 * only once all three buffers exist. image_hose_params packs the state into a record that points
 * back at the buffers and rank positions, so what is written through it lasts beyond the dab.
 */
#include "brushes/engine/ImageHoseState.h"

#include <cstdlib>

#include "document/layers/Cruiser.h"

picture* structured_clone_source = nullptr;
SInt16 structured_clone_item_width = 0, structured_clone_item_height = 0;
SInt16 structured_clone_cols = 0, structured_clone_rows = 0;
SInt16 structured_clone_index_rank = 1;
SInt16 structured_clone_rank_1_items = 1, structured_clone_rank_2_items = 1,
       structured_clone_rank_3_items = 1;
UInt8 structured_clone_grid = 0;
SInt16 structured_clone_buffer_width = 0;
UInt32* structured_clone_buf = nullptr;
UInt32* structured_clone_buf_2 = nullptr;
UInt32* structured_clone_buf_3 = nullptr;
SInt16 last_rank1 = 0, last_rank2 = 0, last_rank3 = 0;

namespace {

void free_buffers() {
    std::free(structured_clone_buf);
    std::free(structured_clone_buf_2);
    std::free(structured_clone_buf_3);
    // Nulling the pointers makes a second call harmless, as free accepts null.
    structured_clone_buf = structured_clone_buf_2 = structured_clone_buf_3 = nullptr;
    structured_clone_buffer_width = 0;
}

}  // namespace

StructuredCloneParams image_hose_params() {
    // The values go in by position, and neighbours share a type, so two swapped entries would
    // still compile.
    return StructuredCloneParams{structured_clone_cols,
                                 structured_clone_item_width,
                                 structured_clone_item_height,
                                 structured_clone_rank_1_items,
                                 structured_clone_rank_2_items,
                                 structured_clone_rank_3_items,
                                 structured_clone_index_rank,
                                 structured_clone_grid,
                                 &structured_clone_buffer_width,
                                 &structured_clone_buf,
                                 &structured_clone_buf_2,
                                 &structured_clone_buf_3,
                                 &last_rank1,
                                 &last_rank2,
                                 &last_rank3,
                                 structured_clone_source};
}

NozzleGeometry hose_geometry() {
    NozzleGeometry g;
    g.item_width = structured_clone_item_width;
    g.item_height = structured_clone_item_height;
    g.index_rank = structured_clone_index_rank;
    g.rank_items[0] = structured_clone_rank_1_items;
    g.rank_items[1] = structured_clone_rank_2_items;
    g.rank_items[2] = structured_clone_rank_3_items;
    g.grid = structured_clone_grid != 0;
    return g;
}

// Leaves the columns, rows and row buffers as they are; set_image_hose_nozzle works those out
// itself.
void put_hose_geometry(const NozzleGeometry& g) {
    structured_clone_item_width = g.item_width;
    structured_clone_item_height = g.item_height;
    structured_clone_index_rank = g.index_rank;
    structured_clone_rank_1_items = g.rank_items[0];
    structured_clone_rank_2_items = g.rank_items[1];
    structured_clone_rank_3_items = g.rank_items[2];
    structured_clone_grid = g.grid ? 1 : 0;
}

bool set_image_hose_nozzle(picture* nozzle, const NozzleGeometry& g) {
    // Clearing comes first, so a refused nozzle leaves none installed. A geometry from
    // hose_geometry is a copy and survives it.
    clear_image_hose_nozzle();
    if (!nozzle || g.item_width <= 0 || g.item_height <= 0 || g.item_width > nozzle->width ||
        g.item_height > nozzle->height)
        return false;
    const size_t bytes = size_t(g.item_width) * sizeof(UInt32);
    structured_clone_buf = static_cast<UInt32*>(std::malloc(bytes));
    structured_clone_buf_2 = static_cast<UInt32*>(std::malloc(bytes));
    structured_clone_buf_3 = static_cast<UInt32*>(std::malloc(bytes));
    // One failed allocation gives up all three, so the buffers exist together or not at all.
    if (!structured_clone_buf || !structured_clone_buf_2 || !structured_clone_buf_3) {
        free_buffers();
        return false;
    }
    structured_clone_buffer_width = g.item_width;
    structured_clone_source = nozzle;
    put_hose_geometry(g);
    // Counts whole cells: a nozzle 100 wide with cells of 30 has 3 columns, and the last 10 pixels
    // belong to none. The fit check above guarantees at least one.
    structured_clone_cols = SInt16(nozzle->width / g.item_width);
    structured_clone_rows = SInt16(nozzle->height / g.item_height);
    last_rank1 = last_rank2 = last_rank3 = 0;
    return true;
}

// Rank counts and positions stay as they were until the next successful nozzle sets them.
void clear_image_hose_nozzle() {
    free_buffers();
    structured_clone_source = nullptr;
    structured_clone_cols = structured_clone_rows = 0;
    structured_clone_item_width = structured_clone_item_height = 0;
}
