// The channel-wise integer families in 16-bit lanes, for processors with 256-bit integer units:
// every channel, weight and product of the common loop fits 16 bits, and the compiler's own
// vectorisation of that loop keeps 32-bit lanes. Results are those of the common loop, bit for
// bit; the procedures choose this path once, when the program loads.
#pragma once

#include <type_traits>

#include "LumivarRIPLib/Source/Blend/BlendKernel.h"

#if defined(__x86_64__) && defined(__GNUC__)
#define RIP_BLEND_WIDE 1
#include <immintrin.h>
#else
#define RIP_BLEND_WIDE 0
#endif

namespace rip_blend::wide {

// Set at start-up where the processor has the 256-bit integer instructions; until then (and
// elsewhere) the common loop runs.
extern bool gAvailable;

#if RIP_BLEND_WIDE
// Only these functions use the wider instructions; the program as a whole keeps the baseline.
#define RIP_WIDE [[gnu::always_inline, gnu::target("avx2")]] inline

using Lanes = __m256i;

RIP_WIDE Lanes Splat(int v) { return _mm256_set1_epi16(short(v)); }

// Div255Short on lanes below 65280, by the multiply-shift that is exact for every 16-bit x.
RIP_WIDE Lanes Div255(Lanes x) {
    return _mm256_srli_epi16(_mm256_mulhi_epu16(x, Splat(0x8081)), 7);
}
// Div255(x) >> 1.
RIP_WIDE Lanes HalfDiv255(Lanes x) {
    return _mm256_srli_epi16(_mm256_mulhi_epu16(x, Splat(0x8081)), 8);
}

// The bytes of one half of a register widened to 16-bit lanes; kDoubled repeats each byte in the
// top half, so that the lane is negative exactly where the byte is 128 or more, and zero only
// where it is 0.
template <bool kHigh, bool kDoubled = false>
RIP_WIDE Lanes Widen(Lanes bytes) {
    const Lanes top = kDoubled ? bytes : _mm256_setzero_si256();
    return kHigh ? _mm256_unpackhi_epi8(bytes, top) : _mm256_unpacklo_epi8(bytes, top);
}

// The separable families as the step they share: d - b for the blend channel b, which MixChannel
// mixes in as d - ((d - b) * half + 16384) >> 15, the rounding multiply's own rounding
// (d + ((b - d) * half + 16383) >> 15 in the common loop). Each family first works out what it
// can on all 32 bytes at once (Prepare), then the gap on each half's 16-bit lanes.
template <UInt32 (*Blend)(UInt32, UInt32)>
struct Lanewise {
    struct Bytes {
        Lanes s;
    };
    RIP_WIDE static Bytes Prepare(Lanes, Lanes s) { return {s}; }
    template <bool kHigh>
    RIP_WIDE static Lanes Gap(Lanes d, const Bytes& b) {
        const Lanes s = Widen<kHigh>(b.s);
        if constexpr (Blend == Source) {
            return _mm256_sub_epi16(d, s);
        } else if constexpr (Blend == Multiply) {
            return _mm256_sub_epi16(d, _mm256_srli_epi16(_mm256_mullo_epi16(d, s), 8));
        } else if constexpr (Blend == Darken) {
            return _mm256_sub_epi16(d, _mm256_min_epu16(d, s));
        } else if constexpr (Blend == Lighten) {
            return _mm256_sub_epi16(d, _mm256_max_epu16(d, s));
        } else {
            static_assert(Blend == Invert);
            return _mm256_sub_epi16(_mm256_add_epi16(d, d), Splat(255));
        }
    }
};

// Screen: b = 255 - (255 - s)(255 - d) / 255, so d - b = (255 - s)(255 - d) / 255 - (255 - d).
template <>
struct Lanewise<Screen> {
    struct Bytes {
        Lanes inverse;
    };
    RIP_WIDE static Bytes Prepare(Lanes, Lanes s) {
        return {_mm256_xor_si256(s, _mm256_set1_epi8(-1))};
    }
    template <bool kHigh>
    RIP_WIDE static Lanes Gap(Lanes d, const Bytes& b) {
        const Lanes dInverse = _mm256_sub_epi16(Splat(255), d);
        return _mm256_sub_epi16(Div255(_mm256_mullo_epi16(Widen<kHigh>(b.inverse), dInverse)),
                                dInverse);
    }
};

// Overlay with the deciding channel x (the destination; the source for hard light) and the
// other y. Both branches are one product: 2x * y below 128, and (511 - 2x) * (255 - y) above,
// then 255 minus; on bytes, x at 128 or more is flipped to 255 - x, which makes 511 - 2x twice
// that plus one, and 255 - y is y flipped alike.
template <bool kSourceDecides>
struct Light {
    struct Bytes {
        Lanes factor, other, flip;
    };
    RIP_WIDE static Bytes Prepare(Lanes d, Lanes s) {
        const Lanes x = kSourceDecides ? s : d, y = kSourceDecides ? d : s;
        const Lanes flip = _mm256_cmpgt_epi8(_mm256_setzero_si256(), x);
        const Lanes e = _mm256_xor_si256(x, flip);
        return {_mm256_sub_epi8(_mm256_add_epi8(e, e), flip), _mm256_xor_si256(y, flip), flip};
    }
    template <bool kHigh>
    RIP_WIDE static Lanes Gap(Lanes d, const Bytes& b) {
        const Lanes p = Div255(_mm256_mullo_epi16(Widen<kHigh>(b.factor), Widen<kHigh>(b.other)));
        return _mm256_sub_epi16(d, _mm256_xor_si256(p, Widen<kHigh>(b.flip)));
    }
};
template <>
struct Lanewise<Overlay> : Light<false> {};
template <>
struct Lanewise<HardLight> : Light<true> {};

// Soft light: b = d plus or minus p, half of |s - 128| times (255 - d) or d over 255, by the
// sign of s - 128; so d - b is p with the opposite sign. s ^ 127 is negative as a byte exactly
// where s is 128 or more; it is 0 only at s = 127, where p is 0.
template <>
struct Lanewise<SoftLight> {
    struct Bytes {
        Lanes base, distance, sign;
    };
    RIP_WIDE static Bytes Prepare(Lanes d, Lanes s) {
        const Lanes high = _mm256_cmpgt_epi8(_mm256_setzero_si256(), s);
        const Lanes distance = _mm256_abs_epi8(_mm256_xor_si256(s, _mm256_set1_epi8(-128)));
        return {_mm256_xor_si256(d, high), distance, _mm256_xor_si256(s, _mm256_set1_epi8(127))};
    }
    template <bool kHigh>
    RIP_WIDE static Lanes Gap(Lanes, const Bytes& b) {
        const Lanes p =
            HalfDiv255(_mm256_mullo_epi16(Widen<kHigh>(b.base), Widen<kHigh>(b.distance)));
        return _mm256_sign_epi16(p, Widen<kHigh, true>(b.sign));
    }
};

// Difference scales the source by the weight itself; the others mix by half of it.
template <class F>
inline constexpr bool kMixes = !std::is_same_v<F, Difference>;

// Each word's top byte T as T * 257 in the low half of its 32 bits, the high half 0.
RIP_WIDE Lanes Top257(Lanes w) {
    const char z = char(0x80);
    return _mm256_shuffle_epi8(
        w, _mm256_setr_epi8(3, 3, z, z, 7, 7, z, z, 11, 11, z, z, 15, 15, z, z, 3, 3, z, z, 7, 7, z,
                            z, 11, 11, z, z, 15, 15, z, z));
}

// The mask factor of Weight<V> from the source and destination words, in the low half of each
// pixel's 32 bits; 257 * (255 - T) is the complement of 257 * T.
template <Variant V>
RIP_WIDE Lanes MaskFactor(Lanes s, Lanes d) {
    using enum Variant;
    const Lanes ones = Splat(-1);
    const Lanes full = Splat(255);
    const Lanes S = _mm256_srli_epi32(s, 24), D = _mm256_srli_epi32(d, 24);
    if constexpr (V == unmask_norm) return Top257(d);
    if constexpr (V == unmask_inv) return _mm256_xor_si256(Top257(d), ones);
    if constexpr (V == invmask_flat) return Top257(s);
    if constexpr (V == invmask_norm) return _mm256_mullo_epi16(S, D);
    if constexpr (V == invmask_inv) return _mm256_mullo_epi16(S, _mm256_sub_epi16(full, D));
    if constexpr (V == mask_flat) return _mm256_xor_si256(Top257(s), ones);
    if constexpr (V == mask_norm) return _mm256_mullo_epi16(_mm256_sub_epi16(full, S), D);
    if constexpr (V == mask_inv)
        return _mm256_mullo_epi16(_mm256_sub_epi16(full, S), _mm256_sub_epi16(full, D));
}

// Weight<V> or FullWeight<V> on lanes.
template <class F, Variant V>
RIP_WIDE Lanes WeightOf(Lanes op, Lanes s, Lanes d) {
    if constexpr (V == Variant::unmask_flat) {
        return F::kFullOpacity ? Splat(-1) : op;
    } else {
        const Lanes factor = MaskFactor<V>(s, d);
        Lanes w = F::kFullOpacity ? factor : _mm256_mulhi_epu16(op, factor);
        if constexpr (V == Variant::mask_flat && F::kOpaqueTakesOpacity) {
            w = _mm256_blendv_epi8(w, op, _mm256_cmpeq_epi16(Top257(s), _mm256_setzero_si256()));
        }
        return w;
    }
}

// Eight pixels: the weights are worked out once in the low half of each pixel's 32 bits, then
// spread over the colour lanes of each pixel as the bytes are widened. The mask lane gets weight
// 0, which leaves the destination's mask byte as it is.
template <class F, Variant V>
RIP_WIDE Lanes Eight(Lanes d, Lanes s, Lanes op) {
    Lanes k = WeightOf<F, V>(op, s, d);
    if constexpr (kMixes<F>) k = _mm256_srli_epi16(k, 1);
    const char z = char(0x80);
    const Lanes first = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, z, z, 4, 5, 4, 5, 4, 5, z, z,  //
                                         0, 1, 0, 1, 0, 1, z, z, 4, 5, 4, 5, 4, 5, z, z);
    const Lanes second = _mm256_setr_epi8(8, 9, 8, 9, 8, 9, z, z, 12, 13, 12, 13, 12, 13, z, z,  //
                                          8, 9, 8, 9, 8, 9, z, z, 12, 13, 12, 13, 12, 13, z, z);
    const Lanes wLow = _mm256_shuffle_epi8(k, first), wHigh = _mm256_shuffle_epi8(k, second);
    const Lanes dLow = Widen<false>(d), dHigh = Widen<true>(d);
    Lanes low, high;
    if constexpr (kMixes<F>) {
        using L = Lanewise<F::kBlend>;
        const typename L::Bytes b = L::Prepare(d, s);
        low = _mm256_sub_epi16(dLow, _mm256_mulhrs_epi16(L::template Gap<false>(dLow, b), wLow));
        high = _mm256_sub_epi16(dHigh, _mm256_mulhrs_epi16(L::template Gap<true>(dHigh, b), wHigh));
    } else {
        low = _mm256_abs_epi16(_mm256_sub_epi16(dLow, _mm256_mulhi_epu16(Widen<false>(s), wLow)));
        high = _mm256_abs_epi16(_mm256_sub_epi16(dHigh, _mm256_mulhi_epu16(Widen<true>(s), wHigh)));
    }
    return _mm256_packus_epi16(low, high);
}

// How far ahead of the pixels being blended both rows are fetched. The processor's own prefetching
// keeps up with the light families but leaves the heavier ones waiting on memory along long rows.
inline constexpr int kFetchAheadBytes = 1024;

RIP_WIDE Lanes Load(const UInt32* p) {
    return _mm256_loadu_si256(reinterpret_cast<const Lanes*>(p));
}

// The pixel loop starts on a cache line: where it happened to start elsewhere in a line, the
// light modes ran up to a tenth slower on long rows.
#if defined(__clang__)
#define RIP_WIDE_RUN [[gnu::target("avx2")]]
#else
#define RIP_WIDE_RUN [[gnu::target("avx2"), gnu::optimize("align-loops=64")]]
#endif

template <class F, Variant V>
RIP_WIDE_RUN void Run(UInt32* dst, const UInt32* src, int count) {
    static_assert(!F::kSkipTransparent);
    const UInt32 op = CombineSelection::opacity;
    const int head = AlignedStart(dst, count);
    Span<F, V>(dst, src, 0, head, op);
    const Lanes opLanes = Splat(int(op));
    int i = head;
    // One destination cache line a step.
    for (; i + 16 <= count; i += 16) {
        _mm_prefetch(reinterpret_cast<const char*>(dst + i) + kFetchAheadBytes, _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(src + i) + kFetchAheadBytes, _MM_HINT_T0);
        const Lanes first = Eight<F, V>(Load(dst + i), Load(src + i), opLanes);
        const Lanes second = Eight<F, V>(Load(dst + i + 8), Load(src + i + 8), opLanes);
        _mm256_store_si256(reinterpret_cast<Lanes*>(dst + i), first);
        _mm256_store_si256(reinterpret_cast<Lanes*>(dst + i + 8), second);
    }
    if (i + 8 <= count) {
        _mm256_store_si256(reinterpret_cast<Lanes*>(dst + i),
                           Eight<F, V>(Load(dst + i), Load(src + i), opLanes));
        i += 8;
    }
    Span<F, V>(dst, src, i, count, op);
}

#undef RIP_WIDE_RUN
#undef RIP_WIDE
#endif

}  // namespace rip_blend::wide

// The families with the 16-bit-lane path; max is normal blending at full opacity.
using RIP_FC_FAMILY_opacity = rip_blend::Opacity;
using RIP_FC_FAMILY_max = rip_blend::FullOpacity;
using RIP_FC_FAMILY_mul = rip_blend::Separable<rip_blend::Multiply>;
using RIP_FC_FAMILY_screen = rip_blend::Separable<rip_blend::Screen>;
using RIP_FC_FAMILY_overlay = rip_blend::Separable<rip_blend::Overlay>;
using RIP_FC_FAMILY_soft_light = rip_blend::Separable<rip_blend::SoftLight>;
using RIP_FC_FAMILY_hard_light = rip_blend::Separable<rip_blend::HardLight>;
using RIP_FC_FAMILY_darken = rip_blend::Separable<rip_blend::Darken>;
using RIP_FC_FAMILY_lighten = rip_blend::Separable<rip_blend::Lighten>;
using RIP_FC_FAMILY_rev = rip_blend::Separable<rip_blend::Invert>;
using RIP_FC_FAMILY_difference = rip_blend::Difference;
#define RIP_FC_WIDE_FAMILIES(X) \
    X(opacity)                  \
    X(max)                      \
    X(mul)                      \
    X(screen) X(overlay) X(soft_light) X(hard_light) X(darken) X(lighten) X(rev) X(difference)

// Defines the nine procedures of a channel-wise family with the 16-bit-lane path.
#if RIP_BLEND_WIDE
#define RIP_FC_DEFINE_WIDE(family, variant)                                        \
    void RIP_fc_##family##_##variant(UInt32* dst, UInt32* src, short count) {      \
        using F = RIP_FC_FAMILY_##family;                                          \
        if (rip_blend::wide::gAvailable)                                           \
            rip_blend::wide::Run<F, rip_blend::Variant::variant>(dst, src, count); \
        else                                                                       \
            rip_blend::Run<F, rip_blend::Variant::variant>(dst, src, count);       \
    }
#else
#define RIP_FC_DEFINE_WIDE RIP_FC_DEFINE_INT
#endif
