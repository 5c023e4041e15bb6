/*
 * Fills, tints, samples and composites pixels of three 5-bit channels and one alpha bit, where 1
 * means opaque. Colour arithmetic works on separate channels: Channel takes a pixel apart and Make
 * packs it again. The Collapse methods blend through an 8-bit mask with CollapsePixel16, which has
 * to settle partial coverage into a single bit, and the Composite methods pass matching rows to
 * scan routines. Buffer sizes aren't compared, so the other buffers must cover the area a loop
 * walks.
 */
#include "LumivarRIPLib/Source/Untiled/CPicture16.h"

#include <cmath>

#include "LumivarRIPLib/Source/Composite/ScanComposite16.h"
#include "core/KVMemCopy.h"

namespace {

Pixel16 Make(long a, long r, long g, long b) {
    Pixel16 p;
    // The masks cut rather than clamp: 32 would become 0, so callers keep channels within 0 to 31.
    p.Init(UInt16(a & 1), UInt16(r & 31), UInt16(g & 31), UInt16(b & 31));
    return p;
}

// Takes the pixel by value, so the caller's colour keeps its own alpha.
Pixel16 WithAlpha(Pixel16 colour, long a) {
    colour.SetAlpha(UInt16(a));
    return colour;
}

long Channel(Pixel16 p, int i) { return i == 0 ? p.Red() : i == 1 ? p.Green() : p.Blue(); }

void CollapsePixel16(Pixel16& px, long m, long opacity, Pixel16 colour) {
    long e = (opacity * m + 32768) >> 16;
    e = e < 0 ? 0 : e > 255 ? 255 : e;
    if (e == 0) return;
    if (e == 255) {
        px = WithAlpha(colour, 1);
    } else if (px.Alpha()) {
        long c[3];
        for (int i = 0; i < 3; ++i) {
            const long v = Channel(px, i), k = Channel(colour, i);
            // e × 257 / 65536 stands for e / 255, rounded: v = 0 toward k = 31 at e = 128 gives
            // 16.
            c[i] = v + ((e * 257 * (k - v) + 32768) >> 16);
        }
        px = Make(1, c[0], c[1], c[2]);
    } else {
        // With one bit for coverage, an empty pixel turns opaque from e = 128 upward. Below that
        // it still takes the colour but stays transparent.
        px = WithAlpha(colour, e > 127 ? 1 : 0);
    }
}

}  // namespace

Pixel16 CPicture16::GetPixelDirect(short x, short y) const {
    return HasPixels() ? Row(y)[x] : Make(0, 0, 0, 0);
}

Pixel16 CPicture16::GetPixel(float x, float y) const {
    return HasPixels() ? Row(long(std::floor(y)))[long(std::floor(x))] : Make(0, 0, 0, 0);
}

void CPicture16::Fill(Pixel16 value) {
    ForEachRow([&](Pixel16* row, long) { KVmemfill16(value.Get(), row, UInt32(Width())); });
}

void CPicture16::FillMask(short value) {
    ForEachRow([&](Pixel16* row, long) {
        // Just the lowest bit counts: 255 sets alpha, 2 clears it.
        for (long x = 0; x < Width(); ++x) row[x].SetAlpha(UInt16(value & 1));
    });
}

void CPicture16::Overlay(Pixel16 colour, long opacity) {
    // 65535 is the largest weight the type holds, and the rounding in mix_colors16 still lands on
    // colour exactly.
    const unsigned short w = opacity >= 65536 ? 65535 : opacity <= 0 ? 0 : (unsigned short)opacity;
    ForEachRow([&](Pixel16* row, long) {
        for (long x = 0; x < Width(); ++x) row[x] = mix_colors16(row[x], colour, w);
    });
}

void CPicture16::OverlayGradation(Pixel16 colour, short direction, double weak, double strong,
                                  short kind) {
    CRect all(0, 0, SInt32(Height()), SInt32(Width()));
    OverlayGradation(colour, direction, weak, strong, kind, all, all);
}

void CPicture16::OverlayGradation(Pixel16 colour, short direction, double weak, double strong,
                                  short kind, CRect& area, CRect& span) {
    if (!HasPixels()) return;
    const auto move = [&](Pixel16& px, long w) {
        long c[3];
        for (int i = 0; i < 3; ++i) {
            const long v = Channel(px, i);
            // 4096 is the full weight: 10 toward 30 at 2048 gives 20. With 5-bit channels, small
            // weights vanish on the way up: 0 toward 31 first moves at 133.
            c[i] = v + ((w * (Channel(colour, i) - v)) >> 12);
        }
        // The pixel's own alpha bit is carried over, so a gradation doesn't change what is opaque.
        px = Make(px.Alpha(), c[0], c[1], c[2]);
    };
    ForGradationWeights(direction, weak, strong, kind, area, span, Width(), Height(),
                        [&](bool rows, long i, long w) {
                            if (rows) {
                                Pixel16* row = Row(i);
                                for (long x = 0; x < Width(); ++x) move(row[x], w);
                            } else {
                                for (long y = 0; y < Height(); ++y) move(Row(y)[i], w);
                            }
                        });
}

void CPicture16::ExtractMask(CMask8* mask) const {
    if (!mask || !mask->HasPixels()) return;
    ForEachRow([&](const Pixel16* row, long y) {
        UInt8* out = mask->Row(y);
        // One bit can give just full coverage or none.
        for (long x = 0; x < Width(); ++x) out[x] = row[x].Alpha() ? 255 : 0;
    });
}

void CPicture16::CollapseShadow(CMask8* mask, long opacity, Pixel16 colour) {
    // The loop follows the mask's size, so this picture's own pixels are checked separately before
    // Row is called.
    if (!HasPixels() || !mask) return;
    mask->ForEachRow([&](const UInt8* m, long y) {
        Pixel16* row = Row(y);
        for (long x = 0; x < mask->Width(); ++x) CollapsePixel16(row[x], m[x], opacity, colour);
    });
}

void CPicture16::CollapseProc(CPicture16* source, CMask8* mask, long opacity) {
    if (!source || !source->HasPixels() || !mask || !mask->HasPixels()) return;
    ForEachRow([&](Pixel16* row, long y) {
        const UInt8* m = mask->Row(y);
        const Pixel16* s = source->Row(y);
        // Just the colour of s[x] is used; its alpha bit is replaced or ignored.
        for (long x = 0; x < Width(); ++x) CollapsePixel16(row[x], m[x], opacity, s[x]);
    });
}

void CPicture16::Composite16(CPicture16* dest, short method, long opacity) const {
    if (!dest || !dest->HasPixels()) return;
    ForEachRow([&](const Pixel16* row, long y) {
        composite_scan16_alpha(method, Fixed(opacity), dest->Row(y), row, short(Width()));
    });
}

void CPicture16::Composite8(CMask8* mask, CPicture16* dest, short method, long opacity) const {
    if (!dest || !dest->HasPixels() || !mask || !mask->HasPixels()) return;
    ForEachRow([&](const Pixel16* row, long y) {
        composite_scan8_16(method, Fixed(opacity), dest->Row(y), row, mask->Row(y), short(Width()));
    });
}

void CPicture16::Composite16FlatColor(CPicture16* dest, short method, long opacity,
                                      Pixel16 colour) const {
    if (!dest || !dest->HasPixels()) return;
    ForEachRow([&](const Pixel16* row, long y) {
        composite_scan16_flat_color(method, Fixed(opacity), dest->Row(y), row, short(Width()),
                                    colour);
    });
}

Pixel16 CPicture16::GetPixelInterpolated(float x, float y) const {
    if (!HasPixels()) return Make(0, 0, 0, 0);
    const long xi = long(std::floor(x)), yi = long(std::floor(y));
    // Past the last column or row the neighbour is the first one, as when the picture is tiled.
    const long x2 = xi + 1 == Width() ? 0 : xi + 1, y2 = yi + 1 == Height() ? 0 : yi + 1;
    long a[4], b[4], c[4], d[4], out[4];
    Picture16BlurFormat::Split(Row(yi)[xi], a);
    Picture16BlurFormat::Split(Row(yi)[x2], b);
    Picture16BlurFormat::Split(Row(y2)[xi], c);
    Picture16BlurFormat::Split(Row(y2)[x2], d);
    const long fy = long((y - float(yi)) * 32767), fx = long((x - float(xi)) * 32767);
    const auto mix = [](long from, long to, long f) {
        return from + (((to - from) * f + 16384) >> 15);
    };
    // Blends down the left and right columns, then across, for the four parts of the split pixel.
    for (int i = 0; i < 4; ++i) out[i] = mix(mix(a[i], c[i], fy), mix(b[i], d[i], fy), fx);
    return Picture16BlurFormat::Join(out);
}

Pixel16 mix_colors16(Pixel16 a, Pixel16 b, unsigned short weight) {
    const long d = weight >> 1;
    long c[3];
    for (int i = 0; i < 3; ++i) {
        const long from = Channel(a, i);
        // d is a 15-bit weight and 16384 rounds to nearest: 0 toward 31 at weight 32768 gives 16.
        c[i] = from + (((Channel(b, i) - from) * d + 16384) >> 15);
    }
    return Make(0, c[0], c[1], c[2]);
}
