/*
 * Creates the shared record table on first request and nulls the pointer on release, so it can be
 * made again.
 */
#include "effects/generative/Mosaic.h"

#include "effects/mosaic/VlrTable.h"

bool doing_mosaic = false;
vlr_tab* mostab = nullptr;

bool init_mosaic_allocation() {
    if (!mostab) mostab = init_vlrtab(kMosaicChunkSize, kMosaicHoleSlots);
    return mostab != nullptr;
}

void free_mosaic_allocation() {
    term_vlrtab(mostab);
    mostab = nullptr;
}
