/*
 * Blends a row of pixels, or one colour, into a destination row in place. An entry point that
 * takes a mode first checks mode and opacity, then runs normal mode in a direct loop and hands the
 * rest to CompositeModes, a single switch that works with either kind of source and any of the
 * weight objects. The front-to-back group stands apart: it keeps the remaining transparency in the
 * destination's top byte from call to call, so its layers have to arrive topmost first.
 */
#include "LumivarRIPLib/Source/Composite/ScanComposite.h"

#include "LumivarRIPLib/Source/Blend/BlendChannels.h"
#include "LumivarRIPLib/Source/ColorConversions.h"
#include "LumivarRIPLib/Source/Composite/CompositeWeights.h"
#include "core/CRandom.h"

namespace {

using namespace rip_blend;

using rip_scan::ByteWeight;
using rip_scan::FixedWeight;
using rip_scan::kFullOpacity;
using rip_scan::NormalByByte;

CPixel Pixel(UInt32 w) { return CPixel{w}; }

// Converts pixel i on demand, so a mode pays only for the hue model it uses. CompositeModes takes
// this or FlatSource, so both must offer the same members.
struct RowSource {
    const CPixel* p;
    UInt32 operator()(int i) const { return p[i].value; }
    UInt32 Hsb(int i) const { return rgb2hsb(p[i].value); }
    UInt32 Hls(int i) const { return RGBToHSV(p[i]); }
    bool Grey(int i) const { return ((rgb2hsb(p[i].value) >> 16) & 0xFF) == 0; }
};

// A flat colour's conversions are made once per call.
struct FlatSource {
    // Members are initialised in declaration order and hsb is computed from c, so c has to stay
    // first.
    UInt32 c, hsb, hls;
    explicit FlatSource(CPixel color) : c(color.value), hsb(rgb2hsb(c)), hls(RGBToHSV(color)) {}
    UInt32 operator()(int) const { return c; }
    UInt32 Hsb(int) const { return hsb; }
    UInt32 Hls(int) const { return hls; }
    bool Grey(int) const { return ((hsb >> 16) & 0xFF) == 0; }
};

// A top byte of 0 gives the largest weight and 255 gives 0. At opacity 32768 a top byte of 127
// means coverage 128 and weight (16448 * 4096) >> 12 = 16448, about a quarter.
struct TransparencyWeight {
    const CPixel* p;
    Fixed opacity;
    SInt32 operator()(int i) const { return ByteWeight(255u - Top(p[i].value), opacity); }
};
struct MaskWeight {
    const unsigned char* m;
    Fixed opacity;
    SInt32 operator()(int i) const { return ByteWeight(m[i], opacity); }
};
struct InverseMaskWeight {
    const unsigned char* m;
    Fixed opacity;
    SInt32 operator()(int i) const { return ByteWeight(255u - m[i], opacity); }
};
// Full coverage at full opacity reaches 65536 here, not the 65534 of the byte weights, so the top
// byte of a mode's result can reach the destination.
struct CoverageWeight {
    const Fixed* c;
    Fixed opacity;
    SInt32 operator()(int i) const { return FixedWeight(c[i], opacity); }
};
struct OpacityWeight {
    Fixed opacity;
    SInt32 operator()(int) const { return opacity; }
};

// Runs before any mode is dispatched, so CompositeModes sees only 1 to 17 once its callers have
// dealt with 0.
bool ModeInRange(short mode, Fixed opacity) { return opacity != 0 && mode >= 0 && mode <= 17; }

// Every mode but normal. dissolve_keeps_top: a dissolve hit writes the colour's channels under
// the destination's top byte instead of the whole word.
template <class Src, class Weight>
void CompositeModes(short mode, CPixel* dst, const Src& src, const Weight& weight, int count,
                    bool dissolve_keeps_top = false) {
    // The result is computed from the destination word as it was before the write, then mixed in
    // by the pixel's weight; weight 0 leaves the pixel as it is.
    auto mix_toward = [&](auto result) {
        for (int i = 0; i < count; ++i)
            dst[i] = mix(dst[i], Pixel(result(dst[i].value, i)), weight(i));
    };
    // Channel formulas carry the source's top byte.
    auto separable = [&](auto channel) {
        mix_toward([&](UInt32 d, int i) {
            const UInt32 s = src(i);
            return (s & 0xFF000000u) | RGB(channel(Red(d), Red(s)), channel(Green(d), Green(s)),
                                           channel(Blue(d), Blue(s)));
        });
    };
    // The destination's hue-model bytes named by from_source replaced by the source's.
    auto hsb_take = [&](UInt32 from_source) {
        // The low byte of an HSB word carries the colour's top byte. None of the masks passed
        // below names it, so the destination's top byte survives the conversion there and back.
        mix_toward([&](UInt32 d, int i) {
            return hsb2rgb((src.Hsb(i) & from_source) | (rgb2hsb(d) & ~from_source));
        });
    };
    switch (mode) {
        case 1:
            mix_toward([&](UInt32 d, int i) {
                return hsv2rgb(Pixel((src.Hls(i) & 0xFFFF0000u) | (RGBToHSV(Pixel(d)) & 0xFFFFu)));
            });
            break;
        case 2:
            // All 32 bits are flipped, top byte included, and the source is not consulted; only
            // the weight matters.
            mix_toward([](UInt32 d, int) { return ~d; });
            break;
        case 3:
            for (int i = 0; i < count; ++i) {
                const UInt32 s = src(i);
                if (Luminance(s) > Luminance(dst[i].value))
                    dst[i] = mix(dst[i], Pixel(s), weight(i));
            }
            break;
        case 4:
            // Bits 8-15 of the source's word move up to 24-31, and the other three bytes stay the
            // destination's.
            mix_toward([&](UInt32 d, int i) {
                return hsv2rgb(
                    Pixel(((src.Hls(i) & 0xFF00u) << 16) | (RGBToHSV(Pixel(d)) & 0x00FFFFFFu)));
            });
            break;
        case 5:
            for (int i = 0; i < count; ++i) {
                // One number is drawn per pixel whatever its weight. Bits 12-27 give 0-65535, and
                // the pixel is replaced outright when that does not exceed the weight: at 32768,
                // 32769 of the 65536 possible values replace it. Nothing is mixed.
                const SInt32 r = SInt32((UInt32(eng_rnd()) >> 12) & 0xFFFFu);
                if (r > weight(i)) continue;
                const UInt32 s = src(i);
                dst[i].value =
                    dissolve_keeps_top ? (dst[i].value & 0xFF000000u) | (s & 0x00FFFFFFu) : s;
            }
            break;
        case 6:
            separable(Multiply);
            break;
        case 7:
            separable(Screen);
            break;
        case 8:
            separable(Overlay);
            break;
        case 9:
            separable(SoftLight);
            break;
        case 10:
            separable(HardLight);
            break;
        case 11:
            separable(Darken);
            break;
        case 12:
            separable(Lighten);
            break;
        case 13:
            for (int i = 0; i < count; ++i) {
                // Weights outside 0-65536 would push a channel out of its byte.
                const SInt32 w = weight(i) < 0 ? 0 : (weight(i) > 65536 ? 65536 : weight(i));
                const UInt32 s = src(i), d = dst[i].value;
                // The source is scaled by the weight before the subtraction and no mix follows.
                // With d 100 and s 200, weight 65536 gives 100, while 32768 scales s to 100 and
                // gives 0. Weight 0 leaves the channel unchanged.
                auto channel = [w](UInt32 dc, UInt32 sc) {
                    const SInt32 x = SInt32(dc) - ((SInt32(sc) * w + 32768) >> 16);
                    return UInt32(x < 0 ? -x : x);
                };
                dst[i].value =
                    (d & 0xFF000000u) | RGB(channel(Red(d), Red(s)), channel(Green(d), Green(s)),
                                            channel(Blue(d), Blue(s)));
            }
            break;
        case 14:
            hsb_take(0xFF000000u);
            break;
        case 15:
            for (int i = 0; i < count; ++i) {
                // A source of saturation 0 would turn the pixel grey, so it is passed over and the
                // destination keeps its colour.
                if (src.Grey(i)) continue;
                const UInt32 d = dst[i].value;
                const UInt32 r = hsb2rgb((src.Hsb(i) & 0x00FF0000u) | (rgb2hsb(d) & 0xFF00FFFFu));
                dst[i] = mix(dst[i], Pixel(r), weight(i));
            }
            break;
        case 16:
            hsb_take(0xFFFF0000u);
            break;
        case 17:
            hsb_take(0x0000FF00u);
            break;
        default:
            break;
    }
}

// Flat colours skip a grey saturation pass before touching anything.
template <class Weight>
void CompositeFlatModes(short mode, CPixel* dst, CPixel color, const Weight& weight, int count,
                        bool dissolve_keeps_top = false) {
    const FlatSource src(color);
    if (mode == 15 && src.Grey(0)) return;
    CompositeModes(mode, dst, src, weight, count, dissolve_keeps_top);
}

// Normal mode of a flat colour at full opacity through 16.16 coverage: truncating shortcuts.
void FlatColorFull(CPixel& d, UInt32 color, Fixed c) {
    const UInt32 top = d.value & 0xFF000000u;
    // The whole word is tested, so black with a nonzero top byte takes the general path. The paths
    // round differently: at coverage 2, h is 1, and a channel of 200 stays 200 in fade but becomes
    // 199 in toward, where -200 shifts down to -1.
    if (color == 0) {
        if (c >= 65536) {
            d.value = 0;
        } else if (c >= 0) {
            const UInt32 h = UInt32(c >> 1);
            auto fade = [h](UInt32 x) { return x - ((x * h) >> 15); };
            d.value = top | RGB(fade(Red(d.value)), fade(Green(d.value)), fade(Blue(d.value)));
        }
        return;
    }
    if (c <= 0) return;
    if (c >= 65536) {
        d.value = color;
        return;
    }
    const SInt32 h = c >> 1;
    auto toward = [h](UInt32 x, UInt32 k) {
        return UInt32(SInt32(x) + ((SInt32(k) - SInt32(x)) * h >> 15));
    };
    d.value = top | RGB(toward(Red(d.value), Red(color)), toward(Green(d.value), Green(color)),
                        toward(Blue(d.value), Blue(color)));
}

CPixel Mix(CPixel a, CPixel b, SInt32 w) { return mix(a, b, w); }
CPixel Replace(CPixel, CPixel s) { return s; }
// Keeps the destination's top byte at full coverage, as the mix does at partial coverage.
CPixel ColorUnderTop(CPixel d, CPixel s) {
    return Pixel((d.value & 0xFF000000u) | (s.value & 0x00FFFFFFu));
}

}  // namespace

void composite_scan32(short mode, Fixed opacity, CPixel* dst, const CPixel* src, short count) {
    if (!ModeInRange(mode, opacity)) return;
    if (mode != 0) {
        CompositeModes(mode, dst, RowSource{src}, TransparencyWeight{src, opacity}, count);
        return;
    }
    // Coverage 255 means a source top byte of 0, so at full opacity Replace also sets the
    // destination's top byte to 0.
    NormalByByte(
        opacity, dst, count, Mix, [src](int i) { return src[i]; },
        [src](int i) { return 255u - Top(src[i].value); }, Replace);
}

void composite_scan32_flat_color(short mode, Fixed opacity, CPixel* dst, const CPixel* src,
                                 short count, CPixel color) {
    if (!ModeInRange(mode, opacity)) return;
    if (mode != 0) {
        CompositeFlatModes(mode, dst, color, TransparencyWeight{src, opacity}, count);
        return;
    }
    NormalByByte(
        opacity, dst, count, Mix, [color](int) { return color; },
        [src](int i) { return 255u - Top(src[i].value); }, Replace);
}

void composite_scan8(short mode, Fixed opacity, CPixel* dst, const CPixel* src,
                     const unsigned char* mask, short count) {
    if (!ModeInRange(mode, opacity)) return;
    if (mode != 0) {
        CompositeModes(mode, dst, RowSource{src}, MaskWeight{mask, opacity}, count);
        return;
    }
    NormalByByte(
        opacity, dst, count, Mix, [src](int i) { return src[i]; },
        [mask](int i) { return UInt32(mask[i]); }, Replace);
}

void composite_scan(short mode, Fixed opacity, CPixel* dst, const CPixel* src,
                    const Fixed* coverage, short count) {
    if (!ModeInRange(mode, opacity)) return;
    if (mode != 0) {
        CompositeModes(mode, dst, RowSource{src}, CoverageWeight{coverage, opacity}, count);
        return;
    }
    // At full opacity the raw coverage is the mix weight and values of 0 or less are skipped.
    for (int i = 0; i < count; ++i) {
        const Fixed c = coverage[i];
        if (opacity != kFullOpacity) {
            dst[i] = mix(dst[i], src[i], FixedWeight(c, opacity));
        } else if (c >= 65536) {
            dst[i] = src[i];
        } else if (c > 0) {
            dst[i] = mix(dst[i], src[i], c);
        }
    }
}

void composite_flat_color(short mode, Fixed opacity, CPixel* dst, CPixel color,
                          const Fixed* coverage, short count) {
    if (!ModeInRange(mode, opacity)) return;
    if (mode != 0) {
        CompositeFlatModes(mode, dst, color, CoverageWeight{coverage, opacity}, count);
        return;
    }
    for (int i = 0; i < count; ++i) {
        if (opacity == kFullOpacity) {
            FlatColorFull(dst[i], color.value, coverage[i]);
        } else {
            dst[i] = mix(dst[i], color, FixedWeight(coverage[i], opacity));
        }
    }
}

void composite_flat_color8(short mode, Fixed opacity, CPixel* dst, CPixel color,
                           const unsigned char* mask, short count) {
    if (!ModeInRange(mode, opacity)) return;
    if (mode != 0) {
        // The final true makes dissolve hits keep the destination's top byte, matching what
        // ColorUnderTop does in normal mode.
        CompositeFlatModes(mode, dst, color, MaskWeight{mask, opacity}, count, true);
        return;
    }
    NormalByByte(
        opacity, dst, count, Mix, [color](int) { return color; },
        [mask](int i) { return UInt32(mask[i]); }, ColorUnderTop);
}

void composite_flat_color8_inverse(short mode, Fixed opacity, CPixel* dst, CPixel color,
                                   const unsigned char* mask, short count) {
    if (!ModeInRange(mode, opacity)) return;
    if (mode != 0) {
        CompositeFlatModes(mode, dst, color, InverseMaskWeight{mask, opacity}, count);
        return;
    }
    // Mask byte 0 is full coverage here, and Replace then stores the colour's own top byte as
    // well.
    NormalByByte(
        opacity, dst, count, Mix, [color](int) { return color; },
        [mask](int i) { return 255u - mask[i]; }, Replace);
}

void composite_overlay_flat_color(short mode, Fixed opacity, CPixel* dst, CPixel color,
                                  short count) {
    if (!ModeInRange(mode, opacity)) return;
    if (mode != 0) {
        CompositeFlatModes(mode, dst, color, OpacityWeight{opacity}, count);
        return;
    }
    for (int i = 0; i < count; ++i)
        dst[i] = opacity == kFullOpacity ? color : mix(dst[i], color, opacity);
}

void composite_flat_color_opacity(Fixed opacity, CPixel* dst, CPixel color, const Fixed* coverage,
                                  short count, const Boolean* pattern,
                                  unsigned short pattern_length, unsigned short pattern_phase) {
    // An empty pattern gates every pixel out (and would otherwise divide by zero).
    if (opacity == 0 || pattern_length == 0) return;
    for (int i = 0; i < count; ++i) {
        // The sum wraps at 65536 before the modulo. With length 3 and phase 2, pixels 0, 1 and 2
        // read entries 2, 0 and 1; coverage is still indexed by pixel.
        if (!pattern[((unsigned(pattern_phase) + unsigned(i)) & 0xFFFFu) % pattern_length])
            continue;
        if (opacity == kFullOpacity) {
            FlatColorFull(dst[i], color.value, coverage[i]);
        } else {
            dst[i] = mix(dst[i], color, FixedWeight(coverage[i], opacity));
        }
    }
}

namespace {

// Paints a source of coverage a_s (0-255) under destination pixel d.
void PaintUnder(CPixel& d, UInt32 source, UInt32 a_s) {
    const UInt32 a_d = 255u - Top(d.value);
    // Nothing is painted yet, so the source's channels are stored unmixed; a coverage of 100
    // leaves 155 in the top byte.
    if (a_d == 0u) {
        d.value = (source & 0x00FFFFFFu) | ((255u - a_s) << 24);
        return;
    }
    // An opaque source finishes the pixel but fills only what was left: a top byte of 200 gives
    // weight 257 * 200 = 51400, about 78 percent.
    if (a_s == 255u) {
        d.value = mix(d, Pixel(source), SInt32(257u * (255u - a_d))).value & 0x00FFFFFFu;
        return;
    }
    // Union of the two coverages. For 128 and 128 it is 256 - 64 = 192; the source's share is 64
    // of 192, so w is 21845, and 63 stays in the top byte. a is at least a_d, which is nonzero
    // here, so the division is defined.
    const UInt32 a = a_d + a_s - ((a_d * a_s * 257u) >> 16);
    const SInt32 w = SInt32(((a - a_d) << 16) / a);
    d.value = (mix(d, Pixel(source), w).value & 0x00FFFFFFu) | ((255u - a) << 24);
}

// The members whose coverage comes from a pixel or a mask: zero coverage paints nothing, and
// below full opacity the coverage is scaled by it.
template <class Coverage, class Source>
void FrontToBack(Fixed opacity, CPixel* dst, short count, Coverage coverage, Source source,
                 bool limit) {
    if (opacity == 0) return;
    for (int i = 0; i < count; ++i) {
        if (Top(dst[i].value) == 0u) continue;  // already opaque
        UInt32 a_s = coverage(i);
        if (a_s == 0u) continue;
        if (opacity != kFullOpacity) {
            // Coverage 255 at opacity 32768 becomes 127. A small coverage can reach 0 after the
            // zero test; an unpainted pixel then takes the source's channels but keeps top byte
            // 255.
            a_s = (a_s * UInt32(opacity)) >> 16;
            if (limit && a_s > 255u) a_s = 255u;
        }
        PaintUnder(dst[i], source(i), a_s);
    }
}

}  // namespace

void f2b_composite_scan32(Fixed opacity, CPixel* dst, const CPixel* src, short count) {
    FrontToBack(
        opacity, dst, count, [src](int i) { return 255u - Top(src[i].value); },
        [src](int i) { return src[i].value; }, false);
}

void f2b_composite_scan8(Fixed opacity, CPixel* dst, const CPixel* src, const unsigned char* mask,
                         short count) {
    FrontToBack(
        opacity, dst, count, [mask](int i) { return UInt32(mask[i]); },
        [src](int i) { return src[i].value; }, false);
}

void f2b_composite_flat_color8(Fixed opacity, CPixel* dst, CPixel color, const unsigned char* mask,
                               short count) {
    FrontToBack(
        opacity, dst, count, [mask](int i) { return UInt32(mask[i]); },
        [color](int) { return color.value; }, true);
}

void f2b_composite_flat_color(Fixed opacity, CPixel* dst, CPixel color, short count) {
    if (opacity == 0) return;
    // The opacity is the coverage itself: used unscaled and without the zero test.
    const UInt32 a_s = (UInt32(opacity) * 255u) >> 16;
    // Opacity 65536 makes a_s 255, so one such call finishes each pixel that is still open.
    for (int i = 0; i < count; ++i) {
        if (Top(dst[i].value) == 0u) continue;
        PaintUnder(dst[i], color.value, a_s);
    }
}
