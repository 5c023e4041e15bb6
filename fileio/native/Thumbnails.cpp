/*
 * Reduces a document to a small picture by taking every f-th pixel, and writes a larger JPEG
 * preview into a memory buffer. createThumbnail gets its size and exact scale from thumbnail_size,
 * allocates the record and lets draw_thumbnail paint straight into it. The scale passed between
 * them stands for the factor f: getTileFactor must turn it back into the same f that sized the
 * picture. Pixels are 32-bit words with the mask in the top byte.
 */
#include "fileio/native/Thumbnails.h"

#include <algorithm>
#include <new>
#include <ostream>
#include <vector>

#include "LumivarRIPLib/Source/Tiles/TileGeometry.h"
#include "document/compositing/Composite.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "fileio/formats/jpeg/JPEGFormat.h"
#include "platform/core/FixMath.h"
#include "platform/core/MacMemory.h"

const short kTileFactors[18] = {1, 2, 3, 4, 5, 6, 8, 10, 12, 15, 20, 24, 30, 40, 60, 80, 120, 240};

namespace {

constexpr int kFactorCount = 18;
constexpr UInt32 kCheckerDark = 0xCCCCCC;
constexpr UInt32 kCheckerLight = 0xFFFFFF;

// The cap keeps the sum inside a short without changing the count: 32767 at f = 240 would round to
// 32880, and the capped 32767 still gives (32767 - 1) / 240 + 1 = 137 rows.
short round_up(short value, short f) {
    return short(std::min<long>(32767, (long(value) + f - 1) / f * f));
}

// A hidden document shows a checkerboard of 8 × 8 squares under its layers; the composite kept
// its transparency in the mask byte (255 clear).
UInt32 over_checkerboard(UInt32 pixel, long x, long y) {
    const UInt32 back = ((x / 8 + y / 8) & 1) ? kCheckerLight : kCheckerDark;
    const UInt32 clear = pixel >> 24;
    UInt32 out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const UInt32 p = (pixel >> shift) & 0xFF, b = (back >> shift) & 0xFF;
        // Adding 127 rounds the division by 255 to the nearest value. A mask of 0 returns the
        // pixel's colour, 255 the square's; the result's own mask byte is 0.
        out |= ((p * (255 - clear) + b * clear + 127) / 255) << shift;
    }
    return out;
}

}  // namespace

short getTileFactor(long scale) {
    if (scale >= fixed1) return 1;
    // Searches from the smallest ratio up. A scale of 0.12 is not below 1/10 but is below 1/8, so
    // the entry after 8 is returned: 10. The strict comparison leaves a scale of exactly 1/8 at 8.
    // Below 1/240 the factor stays 240.
    for (int i = kFactorCount - 1; i >= 0; --i)
        if (scale < FixRatio(1, kTileFactors[i]))
            return i == kFactorCount - 1 ? kTileFactors[i] : kTileFactors[i + 1];
    return 1;
}

void adjustBoundsByScale(short height, short width, short& rows, short& columns, long& scale) {
    const short f = getTileFactor(scale);
    if (f > 1) {
        height = round_up(height, f);
        width = round_up(width, f);
    }
    // With f = 10, a document of 1000 × 605 is widened to 1000 × 610 and gives 100 rows and 61
    // columns, so the last partial step keeps a pixel.
    rows = short((height - 1) / f + 1);
    columns = short((width - 1) / f + 1);
    // Fixed ratios of plain counts: the rounded sides may not fit FixRatio's 16 bits.
    scale = width < height ? FixDiv(rows, height) : FixDiv(columns, width);
}

void sample_tile(const UInt32* tile, UInt32* out, short f) {
    // Any other factor would not divide the tile into whole steps; out is then left untouched.
    if (f <= 0 || kTileSize % f) return;
    const int n = kTileSize / f;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) out[i * n + j] = tile[(i * f) * kTileSize + j * f];
}

short draw_thumbnail(canvas* doc, const Rect* target, PixMap** destination, long scale) {
    if (!doc || !target || !destination || !*destination || !(*destination)->baseAddr) return 0;
    if (doc->height <= 0 || doc->width <= 0) return 0;
    PixMap& pm = **destination;
    const short f = getTileFactor(scale);
    const int n = kTileSize / f;
    std::vector<UInt32> tile, sampled;
    try {
        tile.assign(size_t(kTileElements), 0xFFFFFFFFu);
        sampled.assign(size_t(n) * n, 0xFFFFFFFFu);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    const bool hidden = doc->IsHidden();

    // Centring uses the reduced size: a 1000 × 600 document at f = 10 in a 120 × 120 target starts
    // 10 down and 30 across. The lower bound of 0 keeps a document larger than the target at its
    // corner.
    long offset_h = target->left, offset_v = target->top;
    if (target->top == 0 && target->left == 0) {
        offset_h = std::max<long>(0, (target->right - doc->width / f) / 2);
        offset_v = std::max<long>(0, (target->bottom - doc->height / f) / 2);
    }
    const long row_pixels = (pm.rowBytes & kPixMapRowBytesMask) / 4;
    const Rect& pb = pm.bounds;
    const long limit_bottom = std::min<long>(target->bottom, pb.bottom);
    const long limit_right = std::min<long>(target->right, pb.right);
    UInt32* const base = reinterpret_cast<UInt32*>(pm.baseAddr);

    const int tile_rows = (doc->height + kTileSize - 1) / kTileSize;
    const int tile_columns = (doc->width + kTileSize - 1) / kTileSize;
    for (int tr = 0; tr < tile_rows; ++tr) {
        for (int tc = 0; tc < tile_columns; ++tc) {
            const long top = long(tr) * kTileSize, left = long(tc) * kTileSize;
            // The tile's part inside the document, widened to whole steps of f.
            const long bottom = std::min<long>(top + kTileSize, doc->height);
            const long right = std::min<long>(left + kTileSize, doc->width);
            // Stays within the tile because f divides its side. Five remaining rows at f = 10
            // become 10, which yields one sampled row.
            const long part_rows = (bottom - top + f - 1) / f * f;
            const long part_columns = (right - left + f - 1) / f * f;
            std::fill(tile.begin(), tile.end(), 0xFFFFFFFFu);
            const short count = short(right - left);
            // Only the rows that are sampled are composited.
            for (long r = 0; r < part_rows && top + r < bottom; r += f) {
                UInt32* row = tile.data() + r * kTileSize;
                pb_get_composited(doc, short(top + r), short(left), count, row, false, hidden,
                                  false);
                // Document coordinates, not tile ones, place the squares, so the pattern runs on
                // across tile borders.
                if (hidden)
                    for (long x = 0; x < count; ++x)
                        row[x] = over_checkerboard(row[x], left + x, top + r);
            }
            sample_tile(tile.data(), sampled.data(), f);

            const long sampled_rows = part_rows / f, sampled_columns = part_columns / f;
            // The division of top and left is exact, so neighbouring tiles meet without gap or
            // overlap: at f = 10 the second tile starts 24 pixels on.
            const long dest_top = top / f + offset_v, dest_left = left / f + offset_h;
            for (long i = 0; i < sampled_rows; ++i) {
                const long y = dest_top + i;
                if (y < pb.top || y < target->top || y >= limit_bottom) continue;
                for (long j = 0; j < sampled_columns; ++j) {
                    const long x = dest_left + j;
                    if (x < pb.left || x < target->left || x >= limit_right) continue;
                    base[(y - pb.top) * row_pixels + (x - pb.left)] = sampled[size_t(i) * n + j];
                }
            }
        }
    }
    // Covers the whole target inside the pixel map, including margins that no tile reached.
    for (long y = std::max<long>(target->top, pb.top); y < limit_bottom; ++y)
        for (long x = std::max<long>(target->left, pb.left); x < limit_right; ++x)
            base[(y - pb.top) * row_pixels + (x - pb.left)] &= 0x00FFFFFFu;
    return 0;
}

void thumbnail_size(short h, short w, short& rows, short& columns, long& scale) {
    if (h > w) {
        rows = kThumbnailSide;
        columns = short(long(w) * kThumbnailSide / h);
    } else {
        rows = short(long(h) * kThumbnailSide / w);
        columns = kThumbnailSide;
    }
    // A document smaller than the thumbnail gets a scale above 1.0, hence factor 1: 50 × 50 stays
    // 50 × 50 and is not enlarged.
    scale = FixDiv(kThumbnailSide, std::max(h, w));
    adjustBoundsByScale(h, w, rows, columns, scale);
}

Handle createThumbnail(canvas* doc) {
    if (!doc || doc->height <= 0 || doc->width <= 0) return nullptr;
    short rows, columns;
    long scale;
    thumbnail_size(doc->height, doc->width, rows, columns, scale);

    // A picture of 100 × 60 takes 8 + 24000 bytes. The caller owns the handle.
    Handle pic = NewHandle(Size(8 + 4 * long(rows) * columns));
    if (!pic) return nullptr;
    SInt16 rect[4] = {0, 0, rows, columns};
    std::copy_n(reinterpret_cast<const char*>(rect), 8, *pic);
    UInt32* pixels = reinterpret_cast<UInt32*>(*pic + 8);
    // White from the start, so the picture has defined pixels even if draw_thumbnail returns
    // without drawing.
    std::fill(pixels, pixels + long(rows) * columns, 0xFFFFFFFFu);

    PixMap pm;
    pm.baseAddr = reinterpret_cast<Ptr>(pixels);
    pm.rowBytes = SInt32(4 * columns);
    pm.bounds = Rect{0, 0, rows, columns};
    PixMap* p = &pm;
    draw_thumbnail(doc, &pm.bounds, &p, scale);
    return pic;
}

bool createJPEGPreview(canvas* doc, mystringbuf& out) {
    if (!doc) return false;
    canvas* preview = doc->getPreview(kJPEGPreviewSide);
    if (!preview) return false;
    std::ostream stream(&out);
    const bool written = create_JPEG(stream, preview, kJPEGPreviewQuality, kJPEGPreviewQuality) == 0;
    // The preview belongs to this function and is disposed of whether or not the JPEG was written.
    dispose_picture(preview);
    return written;
}
