/*
 * Draws a strip of three square cells once and gives it to the image hose as a nozzle of three
 * items, unless a nozzle is loaded already.
 */
#include "tools/brush/DefaultNozzle.h"

#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "brushes/engine/ImageHoseState.h"
#include "document/pictures/PictureMaker.h"

namespace {
constexpr SInt16 kSide = 12, kCells = 3;
constexpr UInt32 kColours[kCells] = {0x00C83C28, 0x003C9646, 0x00324BB4};
}  // namespace

layer* default_image_hose_nozzle() {
    // A failed first attempt is kept too, as null.
    static layer* nozzle = [] {
        layer* made = make_picture_scrap(kSide, SInt16(kSide * kCells), 0);
        if (!made) return made;
        std::vector<UInt32> row(size_t(kSide) * kCells);
        // The last 4 of each cell's 12 columns halve the channels; the mask removes bits shifted
        // in from the neighbouring channel.
        for (size_t c = 0; c < row.size(); ++c)
            row[c] = c % kSide < size_t(kSide) * 2 / 3 ? kColours[c / kSide] : (kColours[c / kSide] >> 1) & 0x007F7F7F;
        for (short r = 0; r < kSide; ++r) RIP_pb_put(made->pd, r, 0, short(row.size()), row.data());
        return made;
    }();
    return nozzle;
}

bool load_default_image_hose_nozzle() {
    if (structured_clone_source) return true;
    layer* nozzle = default_image_hose_nozzle();
    if (!nozzle) return false;
    NozzleGeometry g;
    g.item_width = kSide;
    g.item_height = kSide;
    g.rank_items[0] = kCells;
    return set_image_hose_nozzle(nozzle, g);
}
