// The pixels of the pool's tiles, nine to a block of one large page (2 MB, aligned to it, the
// system asked to back it with one large page). A display or composite reads the same rows of
// many tiles at once; over small pages every few rows of each is a new page, a new translation
// and a stop for the processor's prefetching, which large pages take away. Where the system
// gives no aligned block or no large pages the blocks are ordinary pages and work the same.
//
// A new block's pages are asked of the system in one batch, save the block of a pool that has
// none, whose pages fault in as its few tiles touch them. Tiles given back keep their pages
// in a bounded reserve for the next Take (an edit's undo copies give back and take again whole
// planes of tiles, and pages the system supplies afresh cost it a fault and a clearing each);
// past the bound, and when the program is idle (ReturnReserve), the pages go back.
#pragma once

#include <string_view>

#include "platform/core/MacTypes.h"

namespace TileMemory {

// One tile's pixels (kTileBytes, on a cache line, all zero), counted against the Memory
// Manager's limit like a block from NewPtr; null when there is no memory.
UInt32* Take();
// Gives back pixels from Take (null is ignored): into the reserve while it is below its bound,
// otherwise their pages go back to the system, and a block with none taken or kept is unmapped.
void Give(UInt32* pixels);

// The reserve's tiles go back to the system (blocks left with none taken are unmapped), and
// every other store of pages kept for the next edit that was named to AlsoReturn is emptied.
void ReturnReserve();
// A subsystem's own kept pages (planes kept from edit to edit), emptied by give_back on the
// main thread with the reserve; installed at start-up.
void AlsoReturn(void (*give_back)());
// Tiles now kept in the reserve, and its bound (in tiles; the old bound returned, the reserve
// brought within the new one).
int ReservedTiles();
int KeepAtMost(int tiles);

// Blocks now mapped. A block whose aligned mapping is refused ("aligned tile block", see
// AllocationRefused) is mapped as ordinary pages wherever the system puts them; with "free large
// page" refused, a block is filled as where the system lists none free.
int MappedBlocks();

// The system's settings that choose how a new block is asked for large pages. Whether the
// large-page defrag setting (its chosen word in brackets) makes the system compact memory on
// the spot for pages the program advised large (unreadable text counts as yes), and the free
// large pages a buddy table lists outside the DMA zone.
bool CompactsForAdvisedPages(std::string_view defrag);
long FreeLargePages(std::string_view buddyinfo);

}  // namespace TileMemory
