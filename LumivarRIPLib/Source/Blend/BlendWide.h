// The channel-wise integer families in 16-bit lanes, for processors with 256- or 512-bit integer
// units: every channel, weight and product of the common loop fits 16 bits, and the compiler's
// own vectorisation of that loop keeps 32-bit lanes. Results are those of the common loop, bit
// for bit; the procedures choose the widest path once, when the program loads.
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

// The widest path the processor has, set at start-up: 0 the common loop, 1 256-bit registers,
// 2 512-bit ones. Until it is set (and elsewhere) the common loop runs.
extern int gLevel;

// Difference scales the source by the weight itself; the others mix by half of it.
template <class F>
inline constexpr bool kMixes = !std::is_same_v<F, Difference>;

// Plain normal blending waits on memory more than on its few lane steps: its 256-bit loop
// measured 5-15 % faster than the 512-bit one over a 20-layer stack, where the heavier families
// gain from the wider lanes; so it stops at 256 bits.
template <class F>
inline constexpr bool kWidestPays = !std::is_same_v<F, Opacity> && !std::is_same_v<F, FullOpacity>;

// How far ahead of the pixels being blended both rows are fetched. The processor's own prefetching
// keeps up with the light families but leaves the heavier ones waiting on memory along long rows.
inline constexpr int kFetchAheadBytes = 4096;

#if RIP_BLEND_WIDE
// Only these functions use the wider instructions; the program as a whole keeps the baseline.
// The pixel loop starts on a cache line: where it happened to start elsewhere in a line, the
// light modes ran up to a tenth slower on long rows.
#if defined(__clang__)
#define RIP_WIDE_LOOP_ALIGN
#else
#define RIP_WIDE_LOOP_ALIGN , gnu::optimize("align-loops=64")
#endif

namespace w256 {
#define RIP_WIDE [[gnu::always_inline, gnu::target("avx2")]] inline
#define RIP_WIDE_RUN [[gnu::target("avx2") RIP_WIDE_LOOP_ALIGN]]
using Lanes = __m256i;
inline constexpr int kPixels = 8;
RIP_WIDE Lanes Splat(int v) { return _mm256_set1_epi16(short(v)); }
RIP_WIDE Lanes Bytes(char c) { return _mm256_set1_epi8(c); }
RIP_WIDE Lanes Zero() { return _mm256_setzero_si256(); }
RIP_WIDE Lanes Add16(Lanes a, Lanes b) { return _mm256_add_epi16(a, b); }
RIP_WIDE Lanes Sub16(Lanes a, Lanes b) { return _mm256_sub_epi16(a, b); }
RIP_WIDE Lanes Add8(Lanes a, Lanes b) { return _mm256_add_epi8(a, b); }
RIP_WIDE Lanes Sub8(Lanes a, Lanes b) { return _mm256_sub_epi8(a, b); }
RIP_WIDE Lanes MulLo16(Lanes a, Lanes b) { return _mm256_mullo_epi16(a, b); }
RIP_WIDE Lanes MulHiU16(Lanes a, Lanes b) { return _mm256_mulhi_epu16(a, b); }
RIP_WIDE Lanes MulHrs16(Lanes a, Lanes b) { return _mm256_mulhrs_epi16(a, b); }
RIP_WIDE Lanes MinU16(Lanes a, Lanes b) { return _mm256_min_epu16(a, b); }
RIP_WIDE Lanes MaxU16(Lanes a, Lanes b) { return _mm256_max_epu16(a, b); }
RIP_WIDE Lanes Abs8(Lanes a) { return _mm256_abs_epi8(a); }
RIP_WIDE Lanes Abs16(Lanes a) { return _mm256_abs_epi16(a); }
RIP_WIDE Lanes Xor(Lanes a, Lanes b) { return _mm256_xor_si256(a, b); }
RIP_WIDE Lanes And(Lanes a, Lanes b) { return _mm256_and_si256(a, b); }
template <int kBits>
RIP_WIDE Lanes ShiftRight16(Lanes a) {
    return _mm256_srli_epi16(a, kBits);
}
template <int kBits>
RIP_WIDE Lanes ShiftRight32(Lanes a) {
    return _mm256_srli_epi32(a, kBits);
}
RIP_WIDE Lanes NegativeBytes(Lanes x) { return _mm256_cmpgt_epi8(_mm256_setzero_si256(), x); }
RIP_WIDE Lanes Sign16(Lanes p, Lanes s) { return _mm256_sign_epi16(p, s); }
struct Table {
    char b[16];
};
RIP_WIDE Lanes PerLane(Table t) {
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t.b)));
}
RIP_WIDE Lanes Shuffle(Lanes x, Lanes table) { return _mm256_shuffle_epi8(x, table); }
RIP_WIDE Lanes UnpackLow8(Lanes a, Lanes b) { return _mm256_unpacklo_epi8(a, b); }
RIP_WIDE Lanes UnpackHigh8(Lanes a, Lanes b) { return _mm256_unpackhi_epi8(a, b); }
RIP_WIDE Lanes PackUS16(Lanes a, Lanes b) { return _mm256_packus_epi16(a, b); }
RIP_WIDE Lanes WhereZero16(Lanes w, Lanes v, Lanes x) {
    return _mm256_blendv_epi8(w, v, _mm256_cmpeq_epi16(x, _mm256_setzero_si256()));
}
RIP_WIDE Lanes Load(const UInt32* p) {
    return _mm256_loadu_si256(reinterpret_cast<const Lanes*>(p));
}
RIP_WIDE void Store(UInt32* p, Lanes v) { _mm256_store_si256(reinterpret_cast<Lanes*>(p), v); }
#include "LumivarRIPLib/Source/Blend/BlendWideLanes.h"
#undef RIP_WIDE_RUN
#undef RIP_WIDE
}  // namespace w256

// g++ 12's own 512-bit intrinsics trip its uninitialised-value warning.
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
namespace w512 {
#define RIP_WIDE [[gnu::always_inline, gnu::target("avx512f,avx512bw")]] inline
#define RIP_WIDE_RUN [[gnu::target("avx512f,avx512bw") RIP_WIDE_LOOP_ALIGN]]
using Lanes = __m512i;
inline constexpr int kPixels = 16;
RIP_WIDE Lanes Splat(int v) { return _mm512_set1_epi16(short(v)); }
RIP_WIDE Lanes Bytes(char c) { return _mm512_set1_epi8(c); }
RIP_WIDE Lanes Zero() { return _mm512_setzero_si512(); }
RIP_WIDE Lanes Add16(Lanes a, Lanes b) { return _mm512_add_epi16(a, b); }
RIP_WIDE Lanes Sub16(Lanes a, Lanes b) { return _mm512_sub_epi16(a, b); }
RIP_WIDE Lanes Add8(Lanes a, Lanes b) { return _mm512_add_epi8(a, b); }
RIP_WIDE Lanes Sub8(Lanes a, Lanes b) { return _mm512_sub_epi8(a, b); }
RIP_WIDE Lanes MulLo16(Lanes a, Lanes b) { return _mm512_mullo_epi16(a, b); }
RIP_WIDE Lanes MulHiU16(Lanes a, Lanes b) { return _mm512_mulhi_epu16(a, b); }
RIP_WIDE Lanes MulHrs16(Lanes a, Lanes b) { return _mm512_mulhrs_epi16(a, b); }
RIP_WIDE Lanes MinU16(Lanes a, Lanes b) { return _mm512_min_epu16(a, b); }
RIP_WIDE Lanes MaxU16(Lanes a, Lanes b) { return _mm512_max_epu16(a, b); }
RIP_WIDE Lanes Abs8(Lanes a) { return _mm512_abs_epi8(a); }
RIP_WIDE Lanes Abs16(Lanes a) { return _mm512_abs_epi16(a); }
RIP_WIDE Lanes Xor(Lanes a, Lanes b) { return _mm512_xor_si512(a, b); }
RIP_WIDE Lanes And(Lanes a, Lanes b) { return _mm512_and_si512(a, b); }
template <int kBits>
RIP_WIDE Lanes ShiftRight16(Lanes a) {
    return _mm512_srli_epi16(a, kBits);
}
template <int kBits>
RIP_WIDE Lanes ShiftRight32(Lanes a) {
    return _mm512_srli_epi32(a, kBits);
}
RIP_WIDE Lanes NegativeBytes(Lanes x) { return _mm512_movm_epi8(_mm512_movepi8_mask(x)); }
// There is no 512-bit sign instruction: negate where s is negative, clear where it is 0.
RIP_WIDE Lanes Sign16(Lanes p, Lanes s) {
    const Lanes negated = _mm512_mask_sub_epi16(p, _mm512_movepi16_mask(s), Zero(), p);
    return _mm512_maskz_mov_epi16(_mm512_test_epi16_mask(s, s), negated);
}
struct Table {
    char b[16];
};
RIP_WIDE Lanes PerLane(Table t) {
    return _mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t.b)));
}
RIP_WIDE Lanes Shuffle(Lanes x, Lanes table) { return _mm512_shuffle_epi8(x, table); }
RIP_WIDE Lanes UnpackLow8(Lanes a, Lanes b) { return _mm512_unpacklo_epi8(a, b); }
RIP_WIDE Lanes UnpackHigh8(Lanes a, Lanes b) { return _mm512_unpackhi_epi8(a, b); }
RIP_WIDE Lanes PackUS16(Lanes a, Lanes b) { return _mm512_packus_epi16(a, b); }
RIP_WIDE Lanes WhereZero16(Lanes w, Lanes v, Lanes x) {
    return _mm512_mask_blend_epi16(_mm512_testn_epi16_mask(x, x), w, v);
}
RIP_WIDE Lanes Load(const UInt32* p) { return _mm512_loadu_si512(p); }
RIP_WIDE void Store(UInt32* p, Lanes v) { _mm512_store_si512(p, v); }
#include "LumivarRIPLib/Source/Blend/BlendWideLanes.h"
#undef RIP_WIDE_RUN
#undef RIP_WIDE
}  // namespace w512
#pragma GCC diagnostic pop
#undef RIP_WIDE_LOOP_ALIGN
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

// Defines the nine procedures of a channel-wise family with the 16-bit-lane path, each with its
// form at a given opacity (CombineAtProc).
#if RIP_BLEND_WIDE
#define RIP_FC_DEFINE_WIDE(family, variant)                                            \
    void RIP_fc_##family##_##variant##_at(UInt32* dst, const UInt32* src, short count, \
                                          unsigned short op) {                         \
        using F = RIP_FC_FAMILY_##family;                                              \
        constexpr auto v = rip_blend::Variant::variant;                                \
        if (rip_blend::wide::gLevel >= 2 && rip_blend::wide::kWidestPays<F>)           \
            rip_blend::wide::w512::Run<F, v>(dst, src, count, op);                     \
        else if (rip_blend::wide::gLevel >= 1)                                         \
            rip_blend::wide::w256::Run<F, v>(dst, src, count, op);                     \
        else                                                                           \
            rip_blend::RunAt<F, v>(dst, src, count, op);                               \
    }                                                                                  \
    void RIP_fc_##family##_##variant(UInt32* dst, UInt32* src, short count) {          \
        RIP_fc_##family##_##variant##_at(dst, src, count, CombineSelection::opacity);  \
    }
#else
#define RIP_FC_DEFINE_WIDE RIP_FC_DEFINE_INT_AT
#endif
