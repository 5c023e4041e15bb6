/*
 * Fills, tints, samples and composites 32-bit pixels whose top byte is transparency: 0 is opaque,
 * 255 empty. The Collapse methods blend through a mask with CollapsePixel, and the Composite
 * methods pass matching rows to scan routines. Buffer sizes aren't compared, so the other buffers
 * must cover the area a loop walks. The interpolating samplers gather four neighbouring pixels and
 * blend them channel by channel, differing in precision and in what they take beyond the last
 * column and row.
 */
#include "LumivarRIPLib/Source/Untiled/CPicture.h"

#include <cmath>

#include "LumivarRIPLib/Source/Composite/ScanComposite.h"
#include "core/KVUtils.h"

namespace {

CPixel Word(UInt32 v) {
    CPixel p;
    p.Put(v);
    return p;
}

UInt32 Byte(UInt32 word, int shift) { return (word >> shift) & 0xFF; }

// Lays colour over px with coverage m through opacity: source-over with px's mask byte as the
// transparency left.
void CollapsePixel(CPixel& px, long m, long opacity, CPixel colour) {
    // Coverage times opacity, rounded, with 65536 as full opacity: m = 255 at 32768 gives 128. The
    // clamp keeps opacities outside 0 to 65536 from leaving the byte range.
    long e = (opacity * m + 32768) >> 16;
    e = e < 0 ? 0 : e > 255 ? 255 : e;
    if (e == 0) return;
    const long t = px.Mask();
    // Full coverage hides px, and an empty px has no colour to mix in, so both cases take colour
    // whole.
    if (e == 255 || t == 255) {
        px.Put((colour.Get() & 0x00FFFFFF) | (UInt32(255 - e) << 24));
        return;
    }
    long g, w;
    // Over an opaque pixel the result stays opaque, and the weight is e / 255 in 16 bits, or 257 ×
    // e.
    if (t == 0) {
        g = 255;
        w = 257 * e;
    } else {
        // g is the joint coverage and w the new colour's share of it. With t = 127 and e = 128, g
        // = 128 + 63 = 191, w = 43919 (about two thirds) and the mask byte becomes 64. e is at
        // least 1 here, so g is never zero.
        g = e + (255 - t) * (255 - e) * 257 / 65536;
        w = 65536 * e / g;
    }
    UInt32 out = UInt32(255 - g) << 24;
    for (int shift = 0; shift < 24; shift += 8) {
        const long c = Byte(px.Get(), shift), k = Byte(colour.Get(), shift);
        out |= UInt32((c + ((w * (k - c) + 32768) >> 16)) & 0xFF) << shift;
    }
    px.Put(out);
}

}  // namespace

CPixel CPicture::GetPixelDirect(short x, short y) const {
    return HasPixels() ? Row(y)[x] : Word(0);
}

CPixel CPicture::GetPixel(float x, float y) const {
    return HasPixels() ? Row(long(std::floor(y)))[long(std::floor(x))] : Word(0);
}

void CPicture::Fill(CPixel colour) {
    ForEachRow(
        [&](CPixel* row, long) { eng_filllong(row, UInt16(Width()), SInt32(colour.Get())); });
}

void CPicture::FillMask(short value) {
    // Just the low byte of value counts, so 256 acts as 0.
    const UInt32 mask = UInt32(UInt8(value)) << 24;
    ForEachRow([&](CPixel* row, long) {
        for (long x = 0; x < Width(); ++x) row[x].Put((row[x].Get() & 0x00FFFFFF) | mask);
    });
}

void CPicture::Invert() {
    ForEachRow([&](CPixel* row, long) {
        // The XOR turns each colour channel c into 255 − c and leaves the mask byte alone.
        for (long x = 0; x < Width(); ++x) row[x].Put(row[x].Get() ^ 0x00FFFFFF);
    });
}

void CPicture::Overlay(CPixel colour, long opacity) {
    // 65536 doesn't fit an unsigned short; 65535 still reaches colour exactly, because mix_colors
    // rounds.
    const unsigned short w = opacity >= 65536 ? 65535 : opacity <= 0 ? 0 : (unsigned short)opacity;
    ForEachRow([&](CPixel* row, long) {
        for (long x = 0; x < Width(); ++x) row[x] = mix_colors(row[x], colour, w);
    });
}

void CPicture::FrontToBackOverlay(CPixel colour, long opacity) {
    ForEachRow([&](CPixel* row, long) {
        f2b_composite_flat_color(Fixed(opacity), row, colour, short(Width()));
    });
}

void CPicture::OverlayGradation(CPixel colour, short direction, double weak, double strong,
                                short kind) {
    // The sides go in as top, left, bottom, right. Passing the same rectangle as area and span
    // makes the gradation run over exactly this picture.
    CRect all(0, 0, SInt32(Height()), SInt32(Width()));
    OverlayGradation(colour, direction, weak, strong, kind, all, all);
}

void CPicture::OverlayGradation(CPixel colour, short direction, double weak, double strong,
                                short kind, CRect& area, CRect& span) {
    if (!HasPixels()) return;
    const auto move = [&](CPixel& px, long w) {
        UInt32 out = px.Get() & 0xFF000000;
        for (int shift = 0; shift < 24; shift += 8) {
            const long c = Byte(px.Get(), shift), k = Byte(colour.Get(), shift);
            // 4096 is the full weight: c = 100 toward k = 200 at 2048 gives 150. The shift rounds
            // down, so a falling channel drops by at least 1 for a positive weight, while a rising
            // one may stay put.
            out |= UInt32((c + ((w * (k - c)) >> 12)) & 0xFF) << shift;
        }
        px.Put(out);
    };
    ForGradationWeights(direction, weak, strong, kind, area, span, Width(), Height(),
                        [&](bool rows, long i, long w) {
                            // One weight serves a whole line: row i when rows is set, otherwise
                            // column i, walked down through the rows.
                            if (rows) {
                                CPixel* row = Row(i);
                                for (long x = 0; x < Width(); ++x) move(row[x], w);
                            } else {
                                for (long y = 0; y < Height(); ++y) move(Row(y)[i], w);
                            }
                        });
}

void CPicture::ExtractMask(CMask8* mask) const {
    if (!mask || !mask->HasPixels()) return;
    ForEachRow([&](const CPixel* row, long y) {
        UInt8* out = mask->Row(y);
        for (long x = 0; x < Width(); ++x) out[x] = UInt8(255 - row[x].Mask());
    });
}

void CPicture::CollapseShadow(CMask8* mask, long opacity, CPixel colour) {
    if (!HasPixels() || !mask) return;
    mask->ForEachRow([&](const UInt8* m, long y) {
        CPixel* row = Row(y);
        for (long x = 0; x < mask->Width(); ++x) CollapsePixel(row[x], m[x], opacity, colour);
    });
}

void CPicture::CollapseProc(CPicture* source, CMask8* mask, long opacity) {
    if (!source || !source->HasPixels() || !mask || !mask->HasPixels()) return;
    ForEachRow([&](CPixel* row, long y) {
        const UInt8* m = mask->Row(y);
        const CPixel* s = source->Row(y);
        // Each source pixel serves as a plain colour; CollapsePixel ignores its mask byte.
        for (long x = 0; x < Width(); ++x) CollapsePixel(row[x], m[x], opacity, s[x]);
    });
}

void CPicture::Composite32(CPicture* dest, short method, long opacity) const {
    if (!dest || !dest->HasPixels()) return;
    ForEachRow([&](const CPixel* row, long y) {
        composite_scan32(method, Fixed(opacity), dest->Row(y), row, short(Width()));
    });
}

void CPicture::Composite8(CMask8* mask, CPicture* dest, short method, long opacity) const {
    if (!dest || !dest->HasPixels() || !mask || !mask->HasPixels()) return;
    ForEachRow([&](const CPixel* row, long y) {
        composite_scan8(method, Fixed(opacity), dest->Row(y), row, mask->Row(y), short(Width()));
    });
}

void CPicture::Composite32FlatColor(CPicture* dest, short method, long opacity,
                                    CPixel colour) const {
    if (!dest || !dest->HasPixels()) return;
    ForEachRow([&](const CPixel* row, long y) {
        composite_scan32_flat_color(method, Fixed(opacity), dest->Row(y), row, short(Width()),
                                    colour);
    });
}

void CPicture::FrontToBackComposite32(CPicture* dest, short, long opacity) const {
    if (!dest || !dest->HasPixels()) return;
    ForEachRow([&](const CPixel* row, long y) {
        f2b_composite_scan32(Fixed(opacity), dest->Row(y), row, short(Width()));
    });
}

void CPicture::FrontToBackComposite8(CMask8* mask, CPicture* dest, short, long opacity) const {
    if (!dest || !dest->HasPixels() || !mask || !mask->HasPixels()) return;
    ForEachRow([&](const CPixel* row, long y) {
        f2b_composite_scan8(Fixed(opacity), dest->Row(y), row, mask->Row(y), short(Width()));
    });
}

template <class Sample>
CPixel CPicture::FixedSample(const CFixedPoint2& p, Sample sample) const {
    if (!HasPixels()) return Word(0);
    // The whole part picks the pixel and the top 8 bits of the fraction give the weight: 0x28000
    // (2.5) is pixel 2 with weight 128.
    const long xi = p.x >> 16, yi = p.y >> 16;
    const long x2 = xi + 1 < Width() ? xi + 1 : xi, y2 = yi + 1 < Height() ? yi + 1 : yi;
    const UInt32 a = Row(yi)[xi].Get(), b = Row(yi)[x2].Get();
    const UInt32 c = Row(y2)[xi].Get(), d = Row(y2)[x2].Get();
    // Four equal pixels come back unchanged. This is more than a shortcut: the quick blend would
    // turn a flat 255 channel into 252.
    if (a == b && c == d && a == c) return Word(a);
    return Word(sample(a, b, c, d, (UInt32(p.x) >> 8) & 255, (UInt32(p.y) >> 8) & 255));
}

CPixel CPicture::GetPixelInterpolated(CFixedPoint2& p) const {
    return FixedSample(p, InterpolatePixels);
}

CPixel CPicture::QuickGetPixelInterpolated(CFixedPoint2& p) const {
    return FixedSample(p, QuickInterpolatePixels);
}

CPixel CPicture::GetPixelInterpolated(float x, float y) const {
    if (!HasPixels()) return Word(0);
    const long xi = long(std::floor(x)), yi = long(std::floor(y));
    // The neighbour of the last column or row is the first one, so a repeating pattern is sampled
    // across its seam.
    const long x2 = xi + 1 == Width() ? 0 : xi + 1, y2 = yi + 1 == Height() ? 0 : yi + 1;
    const UInt32 a = Row(yi)[xi].Get(), b = Row(yi)[x2].Get();
    const UInt32 c = Row(y2)[xi].Get(), d = Row(y2)[x2].Get();
    const long fy = long((y - float(yi)) * 32767), fx = long((x - float(xi)) * 32767);
    const auto mix = [](long from, long to, long f) {
        return from + (((to - from) * f + 16384) >> 15);
    };
    UInt32 out = 0;
    // The loop covers all four bytes, so transparency is blended along with the colours.
    for (int shift = 0; shift < 32; shift += 8) {
        const long left = mix(Byte(a, shift), Byte(c, shift), fy);
        const long right = mix(Byte(b, shift), Byte(d, shift), fy);
        out |= UInt32(mix(left, right, fx) & 0xFF) << shift;
    }
    return Word(out);
}

CPixel mix_colors(CPixel a, CPixel b, unsigned short weight) {
    // The weight is halved to 15 bits: 32768 becomes 16384, which takes a channel from 0 to 128
    // when b has 255. The loop below leaves the top byte of out at 0, so a's transparency is
    // dropped.
    const long d = weight >> 1;
    UInt32 out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const long from = Byte(a.Get(), shift), to = Byte(b.Get(), shift);
        out |= UInt32((from + (((to - from) * d + 16384) >> 15)) & 0xFF) << shift;
    }
    return Word(out);
}

UInt32 InterpolatePixels(unsigned long topLeft, unsigned long topRight, unsigned long bottomLeft,
                         unsigned long bottomRight, unsigned long fx, unsigned long fy) {
    UInt32 out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const long a = Byte(UInt32(topLeft), shift), b = Byte(UInt32(topRight), shift);
        const long c = Byte(UInt32(bottomLeft), shift), d = Byte(UInt32(bottomRight), shift);
        // The shifts round down: 0 toward 255 at fx = 255 gives 254, but 255 toward 0 already
        // gives 0.
        const long top = a + (((b - a) * long(fx)) >> 8);
        const long bottom = c + (((d - c) * long(fx)) >> 8);
        out |= UInt32((top + (((bottom - top) * long(fy)) >> 8)) & 0xFF) << shift;
    }
    return out;
}

UInt32 QuickInterpolatePixels(unsigned long topLeft, unsigned long topRight,
                              unsigned long bottomLeft, unsigned long bottomRight, unsigned long fx,
                              unsigned long fy) {
    const UInt32 e = UInt32(fx >> 6) & 3, g = UInt32(fy >> 6) & 3;
    UInt32 out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const UInt32 a = Byte(UInt32(topLeft), shift) >> 2, b = Byte(UInt32(topRight), shift) >> 2;
        const UInt32 c = Byte(UInt32(bottomLeft), shift) >> 2;
        const UInt32 d = Byte(UInt32(bottomRight), shift) >> 2;
        // The row blends divide by 4 but the final one doesn't, which scales the 6-bit values back
        // to 8 bits, with 252 as the top. Channels 0 and 255 at fx = 128, fy = 0 give top = 31 and
        // a result of 124.
        const UInt32 top = (e * b + (4 - e) * a) >> 2, bottom = (e * d + (4 - e) * c) >> 2;
        out |= ((g * bottom + (4 - g) * top) & 0xFF) << shift;
    }
    return out;
}
