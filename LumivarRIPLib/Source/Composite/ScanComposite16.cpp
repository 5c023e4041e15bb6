/*
 * Blends a 16-bit row, or a single 16-bit colour, into a destination row in place. Each entry
 * point passes the Applies gate, then picks a route: multiply forms a product and mixes it in,
 * while normal mode stores the source whole at full coverage and opacity and mixes elsewhere. A
 * pixel is computed from its own old value, so nothing carries over from one pixel or call to the
 * next.
 */
#include "LumivarRIPLib/Source/Composite/ScanComposite16.h"

#include "LumivarRIPLib/Source/ColorConversions.h"
#include "LumivarRIPLib/Source/Composite/CompositeWeights.h"

namespace {

using rip_scan::ByteWeight;
using rip_scan::FixedWeight;
using rip_scan::kFullOpacity;
using rip_scan::NormalByByte;

constexpr short kNormal = 0;
constexpr short kMultiply = 6;

// Once this passes, a mode that is not multiply must be normal; the code below relies on that and
// tests only for multiply.
bool Applies(short mode, Fixed opacity) {
    return opacity != 0 && (mode == kNormal || mode == kMultiply);
}

// The source's alpha bit over the 5-bit channel products.
Pixel16 Product(Pixel16 d, Pixel16 s) {
    Pixel16 p;
    // Shifting by 5 divides by 32, so 16 times 16 gives 8 and 31 times 31 gives 30.
    p.Init(s.Alpha(), UInt16((d.Red() * s.Red()) >> 5), UInt16((d.Green() * s.Green()) >> 5),
           UInt16((d.Blue() * s.Blue()) >> 5));
    return p;
}

// Multiply for every pixel the member applies; a zero weight leaves a pixel as it was.
template <class Source, class Weight>
void MultiplyRow(Pixel16* dst, int count, Source source, Weight weight) {
    for (int i = 0; i < count; ++i) dst[i] = mix16(dst[i], Product(dst[i], source(i)), weight(i));
}

// Members that apply only where the source row's alpha bit is set, at the opacity.
template <class Source>
void ByAlphaBit(short mode, Fixed opacity, Pixel16* dst, const Pixel16* src, int count,
                Source source) {
    for (int i = 0; i < count; ++i) {
        // The bit is read from src even when source supplies a flat colour, so the row then acts
        // purely as a stencil.
        if (!src[i].Alpha()) continue;
        if (mode == kMultiply) {
            dst[i] = mix16(dst[i], Product(dst[i], source(i)), opacity);
        } else {
            dst[i] = opacity == kFullOpacity ? source(i) : mix16(dst[i], source(i), opacity);
        }
    }
}

Pixel16 Mix(Pixel16 a, Pixel16 b, SInt32 w) { return mix16(a, b, w); }
Pixel16 Replace(Pixel16, Pixel16 s) { return s; }
// Takes the colour at full coverage but keeps the destination's alpha bit, whereas Replace brings
// the source's bit along.
Pixel16 ColorUnderAlpha(Pixel16 d, Pixel16 s) {
    Pixel16 p = s;
    p.SetAlpha(d.Alpha());
    return p;
}

// Normal mode of a flat colour at full opacity through 16.16 coverage: truncating shortcuts.
Pixel16 FlatColorFull(Pixel16 d, Pixel16 color, Fixed c) {
    // The whole word is tested, so black with its alpha bit set takes the second path. The paths
    // truncate differently: at coverage 2, h is 1, and a channel of 20 stays 20 in fade but drops
    // to 19 in toward, because -20 shifted right rounds down to -1.
    if (color.Get() == 0) {
        if (c <= 0) return d;
        if (c >= 65536) return color;
        const UInt32 h = UInt32(c >> 1);
        auto fade = [h](UInt32 x) { return UInt16(x - ((x * h) >> 15)); };
        Pixel16 p;
        p.Init(d.Alpha(), fade(d.Red()), fade(d.Green()), fade(d.Blue()));
        return p;
    }
    if (c <= 0) return d;
    if (c >= 65536) return color;
    const SInt32 h = c >> 1;
    auto toward = [h](SInt32 x, SInt32 k) { return UInt16(x + (((k - x) * h) >> 15)); };
    Pixel16 p;
    p.Init(d.Alpha(), toward(d.Red(), color.Red()), toward(d.Green(), color.Green()),
           toward(d.Blue(), color.Blue()));
    return p;
}

}  // namespace

void composite_scan16(short mode, Fixed opacity, Pixel16* dst, const Pixel16* src,
                      const Fixed* coverage, short count) {
    if (!Applies(mode, opacity)) return;
    auto source = [src](int i) { return src[i]; };
    auto weight = [=](int i) { return FixedWeight(coverage[i], opacity); };
    if (mode == kMultiply) return MultiplyRow(dst, count, source, weight);
    // At full opacity the raw coverage is the mix weight and values of 0 or less are skipped; at
    // other opacities each pixel is mixed, with weight 0 where the coverage is 0.
    for (int i = 0; i < count; ++i) {
        const Fixed c = coverage[i];
        if (opacity != kFullOpacity) {
            dst[i] = mix16(dst[i], src[i], weight(i));
        } else if (c >= 65536) {
            dst[i] = src[i];
        } else if (c > 0) {
            dst[i] = mix16(dst[i], src[i], c);
        }
    }
}

void composite_scan8_16(short mode, Fixed opacity, Pixel16* dst, const Pixel16* src,
                        const unsigned char* mask, short count) {
    if (!Applies(mode, opacity)) return;
    auto source = [src](int i) { return src[i]; };
    auto coverage = [mask](int i) { return UInt32(mask[i]); };
    if (mode == kMultiply) {
        return MultiplyRow(dst, count, source,
                           [=](int i) { return ByteWeight(coverage(i), opacity); });
    }
    NormalByByte(opacity, dst, count, Mix, source, coverage, Replace);
}

void composite_scan16_alpha(short mode, Fixed opacity, Pixel16* dst, const Pixel16* src,
                            short count) {
    if (!Applies(mode, opacity)) return;
    ByAlphaBit(mode, opacity, dst, src, count, [src](int i) { return src[i]; });
}

void composite_scan16_flat_color(short mode, Fixed opacity, Pixel16* dst, const Pixel16* src,
                                 short count, Pixel16 color) {
    if (!Applies(mode, opacity)) return;
    ByAlphaBit(mode, opacity, dst, src, count, [color](int) { return color; });
}

void composite_flat_color16(short mode, Fixed opacity, Pixel16* dst, Pixel16 color,
                            const Fixed* coverage, short count) {
    if (!Applies(mode, opacity)) return;
    auto weight = [=](int i) { return FixedWeight(coverage[i], opacity); };
    if (mode == kMultiply)
        return MultiplyRow(
            dst, count, [color](int) { return color; }, weight);
    for (int i = 0; i < count; ++i) {
        // Full opacity uses the truncating arithmetic and any other opacity the mix, so changing
        // to 65536 switches the method as well as the weight.
        dst[i] = opacity == kFullOpacity ? FlatColorFull(dst[i], color, coverage[i])
                                         : mix16(dst[i], color, weight(i));
    }
}

void composite_flat_color8_16(short mode, Fixed opacity, Pixel16* dst, Pixel16 color,
                              const unsigned char* mask, short count) {
    if (!Applies(mode, opacity)) return;
    auto source = [color](int) { return color; };
    auto coverage = [mask](int i) { return UInt32(mask[i]); };
    if (mode == kMultiply) {
        return MultiplyRow(dst, count, source,
                           [=](int i) { return ByteWeight(coverage(i), opacity); });
    }
    // Where the mask is 255 at full opacity, ColorUnderAlpha lets the destination's alpha bit
    // survive.
    NormalByByte(opacity, dst, count, Mix, source, coverage, ColorUnderAlpha);
}

void composite_flat_color8_inverse16(short mode, Fixed opacity, Pixel16* dst, Pixel16 color,
                                     const unsigned char* mask, short count) {
    if (!Applies(mode, opacity)) return;
    auto source = [color](int) { return color; };
    // Mask byte 0 becomes full coverage; at full opacity Replace then stores the colour with its
    // own alpha bit.
    auto coverage = [mask](int i) { return 255u - mask[i]; };
    if (mode == kMultiply) {
        return MultiplyRow(dst, count, source,
                           [=](int i) { return ByteWeight(coverage(i), opacity); });
    }
    NormalByByte(opacity, dst, count, Mix, source, coverage, Replace);
}

void composite_overlay_flat_color16(short mode, Fixed opacity, Pixel16* dst, Pixel16 color,
                                    short count) {
    if (!Applies(mode, opacity)) return;
    if (mode == kMultiply) {
        return MultiplyRow(
            dst, count, [color](int) { return color; }, [opacity](int) { return opacity; });
    }
    for (int i = 0; i < count; ++i) {
        // With no coverage to scale, the opacity is itself the weight, and at 65536 the colour is
        // stored whole.
        dst[i] = opacity == kFullOpacity ? color : mix16(dst[i], color, opacity);
    }
}
