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

// MixChannel: d + ((b - d) * half + 16383) >> 15, which is d - ((d - b) * half + 16384) >> 15,
// the rounding multiply's own rounding.
RIP_WIDE Lanes Mix(Lanes d, Lanes b, Lanes half) {
    return _mm256_sub_epi16(d, _mm256_mulhrs_epi16(_mm256_sub_epi16(d, b), half));
}

// Overlay with the roles of the two channels given: the doubled one decides the branch. Both
// branches are one product: 2d * s below 128, (511 - 2d) * (255 - s) above, then 255 minus.
RIP_WIDE Lanes OverlayOf(Lanes d, Lanes s) {
    const Lanes high = _mm256_cmpgt_epi16(d, Splat(127));
    const Lanes a = _mm256_xor_si256(_mm256_add_epi16(d, d), _mm256_and_si256(high, Splat(511)));
    const Lanes flip = _mm256_and_si256(high, Splat(255));
    const Lanes p = Div255(_mm256_mullo_epi16(a, _mm256_xor_si256(s, flip)));
    return _mm256_xor_si256(p, flip);
}

// The blend channel of each separable family, on channels 0-255.
template <UInt32 (*Blend)(UInt32, UInt32)>
RIP_WIDE Lanes Channel(Lanes d, Lanes s) {
    if constexpr (Blend == Source) {
        return s;
    } else if constexpr (Blend == Multiply) {
        return _mm256_srli_epi16(_mm256_mullo_epi16(d, s), 8);
    } else if constexpr (Blend == Screen) {
        const Lanes full = Splat(255);
        return _mm256_sub_epi16(
            full, Div255(_mm256_mullo_epi16(_mm256_sub_epi16(full, s), _mm256_sub_epi16(full, d))));
    } else if constexpr (Blend == Overlay) {
        return OverlayOf(d, s);
    } else if constexpr (Blend == HardLight) {
        return OverlayOf(s, d);
    } else if constexpr (Blend == SoftLight) {
        // d plus or minus half of |s - 128| times (255 - d) or d, by the sign of s - 128.
        const Lanes t = _mm256_sub_epi16(s, Splat(128));
        const Lanes high = _mm256_cmpgt_epi16(t, Splat(-1));
        const Lanes b = _mm256_xor_si256(d, _mm256_and_si256(high, Splat(255)));
        const Lanes p = HalfDiv255(_mm256_mullo_epi16(_mm256_abs_epi16(t), b));
        return _mm256_add_epi16(d, _mm256_sign_epi16(p, t));
    } else if constexpr (Blend == Darken) {
        return _mm256_min_epu16(d, s);
    } else if constexpr (Blend == Lighten) {
        return _mm256_max_epu16(d, s);
    } else {
        static_assert(Blend == Invert);
        return _mm256_sub_epi16(Splat(255), d);
    }
}

// Difference scales the source by the weight itself; the others mix by half of it.
template <class F>
inline constexpr bool kMixes = !std::is_same_v<F, Difference>;

// k: the weight, or half of it for the families that mix.
template <class F>
RIP_WIDE Lanes Apply(Lanes d, Lanes s, Lanes k) {
    if constexpr (kMixes<F>) {
        return Mix(d, Channel<F::kBlend>(d, s), k);
    } else {
        return _mm256_abs_epi16(_mm256_sub_epi16(d, _mm256_mulhi_epu16(s, k)));
    }
}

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
    const Lanes zero = _mm256_setzero_si256();
    const Lanes low = Apply<F>(_mm256_unpacklo_epi8(d, zero), _mm256_unpacklo_epi8(s, zero),
                               _mm256_shuffle_epi8(k, first));
    const Lanes high = Apply<F>(_mm256_unpackhi_epi8(d, zero), _mm256_unpackhi_epi8(s, zero),
                                _mm256_shuffle_epi8(k, second));
    return _mm256_packus_epi16(low, high);
}

template <class F, Variant V>
[[gnu::target("avx2")]] void Run(UInt32* dst, const UInt32* src, int count) {
    static_assert(!F::kSkipTransparent);
    const UInt32 op = CombineSelection::opacity;
    const int head = AlignedStart(dst, count);
    Span<F, V>(dst, src, 0, head, op);
    const Lanes opLanes = Splat(int(op));
    int i = head;
    for (; i + 8 <= count; i += 8) {
        const Lanes d = _mm256_load_si256(reinterpret_cast<const Lanes*>(dst + i));
        const Lanes s = _mm256_loadu_si256(reinterpret_cast<const Lanes*>(src + i));
        _mm256_store_si256(reinterpret_cast<Lanes*>(dst + i), Eight<F, V>(d, s, opLanes));
    }
    Span<F, V>(dst, src, i, count, op);
}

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
