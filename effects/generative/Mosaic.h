// The mosaic's process-wide state that the rest of the program consults, and the record table
// its tiles, attribute records and outlines come from.
#pragma once

struct vlr_tab;

// True while the Mosaic dialog is open.
extern bool doing_mosaic;

// The table of the mosaic's records: 60,000-byte chunks with 300 hole descriptors each; null
// until start-up makes it.
extern vlr_tab* mostab;
constexpr long kMosaicChunkSize = 60000;
constexpr long kMosaicHoleSlots = 300;

// Makes mostab (once); false when memory can't be had.
bool init_mosaic_allocation();
// Releases mostab at the end of the run (no document may still hold mosaic records).
void free_mosaic_allocation();
