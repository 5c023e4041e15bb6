#include "effects/generative/Mosaic.h"

#include <new>

namespace {
// One tile of the mosaic: its place, angle, size and colour.
struct MosaicTile {
    float x, y, angle, length, width;
    unsigned rgb;
};
MosaicTile* gTiles = nullptr;
}  // namespace

bool doing_mosaic = false;

bool init_mosaic_allocation() {
    if (!gTiles) gTiles = new (std::nothrow) MosaicTile[kMosaicTileCount]();
    return gTiles != nullptr;
}

void free_mosaic_allocation() {
    delete[] gTiles;
    gTiles = nullptr;
}
