// Hostile pictures from the system clipboard through the reader that makes them the scrap: a
// PNG is refused from its header past 32,767 pixels a side or 64,000,000 in all, or below two
// a side, and otherwise becomes a scrap of exactly its size whose every pixel is opaque.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "editing/selection/Clipboard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool tiles = ITileManager::instance()->init_tiles();
    if (!tiles) return 0;
    layer* scrap = read_scrap_png(data, size);
    if (!scrap) return 0;
    const long w = scrap->width, h = scrap->height;
    if (w < 2 || h < 2 || w > kLargestClipboardSide || h > kLargestClipboardSide ||
        (long long)w * h > kLargestClipboardPixels)
        std::abort();
    if (scrap->bounds.right != w || scrap->bounds.bottom != h || scrap->origin_h || scrap->origin_v)
        std::abort();
    UInt32 row[64];
    const short n = short(w < 64 ? w : 64);
    for (short y = 0; y < h; y = short(y + (h > 64 ? h / 64 : 1))) {
        RIP_pb_get(scrap->pd, y, 0, n, row);
        for (short x = 0; x < n; ++x)
            if (row[x] >> 24) std::abort();
    }
    dispose_picture_scrap(scrap);
    return 0;
}
