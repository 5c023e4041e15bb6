// Cutting one tile outline back by another: the parts of A outside B, found by tracing both
// boundaries between their crossings. Each crossing is a pair of records, one on each outline,
// kept in a list per outline ordered along it. Main thread only; not reentrant.
#pragma once

#include "core/Queue.h"
#include "platform/core/MacTypes.h"

struct tile_boundary;

// A and B have valid bounds; results is set empty and receives the pieces (orientation 0,
// bounds computed, each from the mosaic's table). 1 on success; 0 on failure (memory: alert 11),
// with no piece left in results and *crossed false. B is reversed while it runs and restored
// before every return; A is not changed.
short tile_subtract(tile_boundary* a, tile_boundary* b, queue* results, bool* crossed);

// Frees every outline of a result list and leaves it empty.
void free_tile_boundary_list(queue* results);
