// The pixels of the pool's tiles, nine to a block of one large page (2 MB, aligned to it, the
// system asked to back it with one large page). A display or composite reads the same rows of
// many tiles at once; over small pages every few rows of each is a new page, a new translation
// and a stop for the processor's prefetching, which large pages take away. Where the system
// gives no aligned block or no large pages the blocks are ordinary pages and work the same.
#pragma once

#include "platform/core/MacTypes.h"

namespace TileMemory {

// One tile's pixels (kTileBytes, on a cache line), counted against the Memory Manager's limit
// like a block from NewPtr; null when there is no memory.
UInt32* Take();
// Gives back pixels from Take (null is ignored): their pages go back to the system, and a block
// with none taken is unmapped.
void Give(UInt32* pixels);

// Blocks now mapped. A block whose aligned mapping is refused ("aligned tile block", see
// AllocationRefused) is mapped as ordinary pages wherever the system puts them.
int MappedBlocks();

}  // namespace TileMemory
