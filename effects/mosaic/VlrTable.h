// The allocator of many small records of varying size (mosaic tiles, their attribute records and
// outlines, subdivision edges): records are cut from large chunks by a roving first-fit search
// over each chunk's address-ordered ring of holes, and a freed record is merged with the holes
// beside it at once. Chunks are only given back when the table goes. Main thread only.
#pragma once

#include <vector>

#include "platform/core/MacTypes.h"

struct vlr_tab;

// Every record is preceded by this header: use count, total size (the rounded request plus the
// header) and the chunk holding it. It is as wide as a pointer-aligned triple, so records keep
// the alignment their pointers need.
constexpr long kVlrHeaderSize = 16;
constexpr long kVlrRecordAlignment = 8;

// A new table with one chunk of chunk_size bytes of record space and hole_slots descriptors;
// null when memory can't be had.
vlr_tab* init_vlrtab(long chunk_size, long hole_slots);
// A record of at least size bytes (not cleared); null for a negative size, for one that does not
// fit a chunk (reported as "Corrupt hole size in VLRALLOC"), or when no chunk has room and none
// may or can be added.
void* vlralloc(vlr_tab* table, long size);
// Gives a record back; one from another table is reported ("Bad Table Address in VLRFREE") and
// left alone.
void vlrfree(vlr_tab* table, void* record);
// Releases every chunk and the table.
void term_vlrtab(vlr_tab* table);

// How the table reports a corrupt request or a foreign record (the program's error report);
// null keeps them silent.
void set_vlr_error_report(void (*report)(const char* text));

// For inspection: the chunks in ring order, each with its holes in address order as offsets
// from the chunk's record space and sizes; and the number of chunks that may still be added.
struct vlr_hole_view {
    long offset, size;
    bool operator==(const vlr_hole_view&) const = default;
};
std::vector<std::vector<vlr_hole_view>> vlr_layout(const vlr_tab* table);
long vlr_record_offset(const vlr_tab* table, const void* record, int* chunk);
void vlr_set_chunks_allowed(vlr_tab* table, SInt32 allowed);
