/*
 * Fills, samples, merges and composites an 8-bit coverage mask. The samplers test their position
 * and read 0 outside, while the row loops test just for null or missing pixels, so the sizes of
 * the two buffers have to fit. Compositing hands each row to a scan routine with the matching
 * destination row. Pictures store the byte the other way round, as transparency, so InsertAlpha
 * turns coverage over.
 */
#include "LumivarRIPLib/Source/Untiled/CMask8.h"

#include <cmath>

#include "LumivarRIPLib/Source/Composite/ScanComposite.h"
#include "LumivarRIPLib/Source/Untiled/CPicture.h"
#include "core/FixedMath.h"

void CMask8::Fill(unsigned char v) {
    ForEachRow([&](UInt8* row, long) { std::memset(row, v, size_t(Width())); });
}

unsigned char CMask8::GetMPixelDirect(short x, short y) const {
    if (!HasPixels() || x < 0 || y < 0 || x >= Width() || y >= Height()) return 0;
    return Row(y)[x];
}

// Outside unless inside, so that a position that is no number reads 0 too.
bool CMask8::Inside(float x, float y) const {
    return HasPixels() && x >= 0 && y >= 0 && x < float(Width()) && y < float(Height());
}

unsigned char CMask8::GetMPixel(float x, float y) const {
    if (!Inside(x, y)) return 0;
    return Row(long(std::floor(y)))[long(std::floor(x))];
}

unsigned char CMask8::GetMPixelInterpolated(float x, float y) const {
    if (!Inside(x, y)) return 0;
    const long xi = long(std::floor(x)), yi = long(std::floor(y));
    // In the last column or row the neighbour is the pixel itself, so no read passes the edge.
    const long x2 = xi + 1 < Width() ? xi + 1 : xi;
    const long y2 = yi + 1 < Height() ? yi + 1 : yi;
    const long a = Row(yi)[xi], b = Row(yi)[x2], c = Row(y2)[xi], d = Row(y2)[x2];
    const long fx = DoubleToFixed(x - float(xi)), fy = DoubleToFixed(y - float(yi));
    const long left = a + FloorMul16(c - a, fy);
    const long right = b + FloorMul16(d - b, fy);
    return UInt8(left + FloorMul16(right - left, fx));
}

void CMask8::InsertAlpha(CPicture* p) const {
    if (!p || !p->HasPixels()) return;
    ForEachRow([&](const UInt8* row, long y) {
        CPixel* out = p->Row(y);
        // Coverage 200 gives mask byte 55 and full coverage 0. The picture must be at least as
        // large as the mask.
        for (long x = 0; x < Width(); ++x)
            out[x].Put((out[x].Get() & 0x00FFFFFF) | (UInt32(255 - row[x]) << 24));
    });
}

void CMask8::UnionProc(CMask8* other) {
    if (!HasPixels() || !other) return;
    other->ForEachRow([&](const UInt8* row, long y) {
        UInt8* mine = Row(y);
        for (long x = 0; x < other->Width(); ++x) {
            // Joins the two as o + (255 − o) × t / 255, with 257 / 65536 standing for 1 / 255: o =
            // 128 and t = 128 give 128 + 63 = 191. Zero and full values skip the arithmetic, and
            // the sum can't pass 255.
            const long o = row[x], t = mine[x];
            if (o == 0) continue;
            if (o == 255)
                mine[x] = 255;
            else if (t == 0)
                mine[x] = UInt8(o);
            else if (t != 255)
                mine[x] = UInt8(o + (255 - o) * t * 257 / 65536);
        }
    });
}

void CMask8::Composite(CPicture* dest, CPixel colour, short method, long opacity) const {
    if (!dest || !dest->HasPixels()) return;
    ForEachRow([&](const UInt8* row, long y) {
        composite_flat_color8(method, Fixed(opacity), dest->Row(y), colour, row, short(Width()));
    });
}

void CMask8::FrontToBackComposite(CPicture* dest, CPixel colour, short, long opacity) const {
    if (!dest || !dest->HasPixels()) return;
    ForEachRow([&](const UInt8* row, long y) {
        f2b_composite_flat_color8(Fixed(opacity), dest->Row(y), colour, row, short(Width()));
    });
}
