// The overwrite and opacity methods: the brush colour laid over the pixels of a run with a
// weight from coverage, grain, opacity and mask.
#include <algorithm>
#include <cstring>
#include <optional>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "LumivarRIPLib/Source/Blend/BlendChannels.h"
#include "LumivarRIPLib/Source/IRIP.h"
#include "LumivarRIPLib/Source/RandomData.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/MethodProcedures.h"
#include "brushes/engine/MethodTable.h"
#include "brushes/engine/output/TransparencyCoding.h"

namespace {

constexpr SInt32 kSkip = -1;

// What one pixel's weight gives: the 15-bit weight and the 8-bit amount of a transparency
// layer, or kSkip to leave the pixel alone.
struct Weight {
    SInt32 w;
    SInt32 amount;
};

inline SInt32 blend(SInt32 c, SInt32 t, SInt32 w, SInt32 token) {
    return c + ((w * (t - c) + token) >> 15);
}

inline UInt32 blend_pixel(UInt32 p, UInt32 color, SInt32 w, SInt32 token) {
    const SInt32 r = blend((p >> 16) & 0xFF, (color >> 16) & 0xFF, w, token);
    const SInt32 g = blend((p >> 8) & 0xFF, (color >> 8) & 0xFF, w, token);
    const SInt32 b = blend(p & 0xFF, color & 0xFF, w, token);
    return (p & 0xFF000000u) | UInt32(r) << 16 | UInt32(g) << 8 | UInt32(b);
}

// Whether the mask byte of modes 2 and 3 is the destination's own: painting the buffer itself.
inline bool mask_from_destination() {
    return *glbLumivar.main_drawing_picture == *glbLumivar.main_drawing_buffer;
}

// The dither tokens of one run, drawn in the table's order as get_airrand_token draws them but
// without a call per pixel; the table's position is handed back at the end of the run. Without
// a table every token is the middle one, as get_airrand_token answers then.
class DitherTokens {
public:
    DitherTokens() : table_(RIP::RRandomData::instance()) {
        if (!table_ || !table_->table) return;
        next_ = table_->next;
        start_ = table_->table;
        end_ = table_->end;
    }
    ~DitherTokens() {
        if (start_ != &kMiddle) table_->next = next_;
    }
    DitherTokens(const DitherTokens&) = delete;
    DitherTokens& operator=(const DitherTokens&) = delete;
    SInt32 take() { return take_if(true); }
    // The table as an array, for loops that draw several tokens at once.
    const SInt32* table() const { return start_; }
    int size() const { return int(end_ - start_); }
    int position() const { return int(next_ - start_); }
    void set_position(int k) { next_ = start_ + k; }
    // The next token for a pixel that changes, 0 (and the table stays) for one that does not.
    SInt32 take_if(bool changes) {
        const SInt32 token = *next_;
        next_ += changes;
        if (next_ == end_) next_ = start_;
        return changes ? token : 0;
    }

private:
    static inline SInt32 kMiddle = 16384;
    RIP::RRandomData* table_;
    SInt32* next_ = &kMiddle;
    SInt32* start_ = &kMiddle;
    SInt32* end_ = &kMiddle + 1;
};

// The colour laid over a run once each pixel's weight and token are known. A pixel of weight 0
// and token 0 comes out as it went in, so the loop has no branch and is built for the wider
// vector units too.
RIP_BLEND_LOOP void blend_weighted(UInt32* dest, const SInt32* w, const SInt32* token, int n,
                                   UInt32 color) {
    for (int i = 0; i < n; ++i) dest[i] = blend_pixel(dest[i], color, w[i], token[i]);
}

// Runs the pixel loop of one procedure. F answers the weight of a pixel from its coverage,
// grain byte and mask term; Dither draws a token per changed pixel in place of 16384.
template <int Mode, bool Trans, bool Dither, class F>
void run_pixels(VectorBrushMessage* msg, BrushStateRec* st, bool own_mask, F weight) {
    UInt32* dest = msg->dest;
    const UInt8* cov = msg->coverage;
    const UInt8* grain = msg->grain;
    const UInt32* mask = msg->mask;
    const UInt32 color = st->cur_color;
    std::optional<DitherTokens> tokens;
    if constexpr (Dither) tokens.emplace();
    const int n = msg->count;
    if constexpr (!Trans) {
        // Weights and tokens first, in the pixels' order, then the blend of the whole run; the
        // mask byte is read before the blend, which never changes it.
        constexpr int kChunk = 256;
        SInt32 w[kChunk], token[kChunk];
        for (int start = 0; start < n; start += kChunk) {
            const int end = std::min(n, start + kChunk);
            for (int i = start; i < end; ++i) {
                const SInt32 c = cov[i];
                Weight wt{kSkip, 0};
                if (c != 0) {
                    SInt32 m = 255;
                    if constexpr (Mode != 1) {
                        m = SInt32((own_mask ? dest[i] : mask[i]) >> 24);
                        if constexpr (Mode == 3) m = 255 - m;
                    }
                    wt = weight(c, grain ? SInt32(grain[i]) : 255, m);
                }
                const bool changes = wt.w != kSkip;
                w[i - start] = changes ? wt.w : 0;
                if constexpr (Dither)
                    token[i - start] = tokens->take_if(changes);
                else
                    token[i - start] = changes ? 16384 : 0;
            }
            blend_weighted(dest + start, w, token, end - start, color);
        }
        return;
    }
    for (int i = 0; i < n; ++i) {
        const SInt32 c = cov[i];
        if (c == 0) continue;
        SInt32 m = 255;
        if constexpr (Mode != 1) {
            m = SInt32((own_mask ? dest[i] : mask[i]) >> 24);
            if constexpr (Mode == 3) m = 255 - m;
        }
        const Weight wt = weight(c, grain ? SInt32(grain[i]) : 255, m);
        if (wt.w == kSkip) continue;
        short t, r, g, b;
        if (!gTransparencyCoding->load(dest[i], wt.amount, t, r, g, b)) continue;
        const SInt32 token = Dither ? tokens->take() : 16384;
        r = short(blend(r, (color >> 16) & 0xFF, wt.w, token));
        g = short(blend(g, (color >> 8) & 0xFF, wt.w, token));
        b = short(blend(b, color & 0xFF, wt.w, token));
        gTransparencyCoding->store(&dest[i], t, r, g, b);
    }
}

// Chooses the loop for the message's mask mode and the transparency path; the mode-1 weight
// and the masked weight are separate functions so that each loop holds one formula.
template <bool Dither, class F1, class F23>
void run_procedure(VectorBrushMessage* msg, BrushStateRec* st, F1 plain, F23 masked) {
    if (msg->count <= 0) return;
    const int mode = msg->flags & kVectorMaskModeBits;
    const bool own = mask_from_destination();
    const bool trans = pBSR->write_transparency && gTransparencyCoding;
    switch (mode) {
        case 1:
            if (trans) return run_pixels<1, true, Dither>(msg, st, own, plain);
            return run_pixels<1, false, Dither>(msg, st, own, plain);
        case 2:
            if (trans && !own) return run_pixels<2, true, Dither>(msg, st, own, masked);
            return run_pixels<2, false, Dither>(msg, st, own, masked);
        case 3:
            if (trans && !own) return run_pixels<3, true, Dither>(msg, st, own, masked);
            return run_pixels<3, false, Dither>(msg, st, own, masked);
        default:
            return;
    }
}

Weight by_weight(SInt32 w) { return {w, w >> 7}; }

#if defined(__x86_64__) && defined(__GNUC__)
// For each set of changing pixels among eight (one bit each), how many change before each one.
struct ChangesBefore {
    UInt8 n[256][8];
    constexpr ChangesBefore() : n{} {
        for (int m = 0; m < 256; ++m)
            for (int j = 0, k = 0; j < 8; ++j) {
                n[m][j] = UInt8(k);
                k += (m >> j) & 1;
            }
    }
};
constexpr ChangesBefore kChangesBefore{};

// blend() of one channel (at Shift) of eight pixels, in place.
template <int Shift>
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i blend_eight(__m256i p, __m256i rgb,
                                                                     __m256i w, __m256i token) {
    const __m256i bytes = _mm256_set1_epi32(0xFF);
    const __m256i v = _mm256_and_si256(_mm256_srli_epi32(p, Shift), bytes);
    const __m256i t = _mm256_and_si256(_mm256_srli_epi32(rgb, Shift), bytes);
    const __m256i d = _mm256_mullo_epi32(w, _mm256_sub_epi32(t, v));
    return _mm256_slli_epi32(
        _mm256_add_epi32(v, _mm256_srai_epi32(_mm256_add_epi32(d, token), 15)), Shift);
}

// Eight pixels of the opacity method's plain run, with the same integers as the pixel loop:
// the weight from coverage, the changing pixels' tokens gathered from the table in their
// order (the table at least eight long), the colour blended in. Eight uncovered pixels are
// left as they are.
[[gnu::target("avx2"), gnu::always_inline]] inline void opacity_eight(
    UInt32* dest, const UInt8* cov, __m256i o, __m256i rgb, const SInt32* table, int size,
    int& position) {
    const __m256i zero = _mm256_setzero_si256();
    const __m128i c8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cov));
    const int changes = ~_mm_movemask_epi8(_mm_cmpeq_epi8(c8, _mm_setzero_si128())) & 0xFF;
    if (changes == 0) return;
    const __m256i c = _mm256_cvtepu8_epi32(c8);
    const __m256i w = _mm256_srai_epi32(
        _mm256_add_epi32(_mm256_mullo_epi32(c, o), _mm256_set1_epi32(64)), 7);
    __m256i at = _mm256_add_epi32(
        _mm256_cvtepu8_epi32(
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kChangesBefore.n[changes]))),
        _mm256_set1_epi32(position));
    at = _mm256_sub_epi32(
        at, _mm256_and_si256(_mm256_cmpgt_epi32(at, _mm256_set1_epi32(size - 1)),
                             _mm256_set1_epi32(size)));
    const __m256i token =
        _mm256_mask_i32gather_epi32(zero, table, at, _mm256_cmpgt_epi32(c, zero), 4);
    position += __builtin_popcount(unsigned(changes));
    if (position >= size) position -= size;
    const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dest));
    const __m256i out = _mm256_or_si256(
        _mm256_and_si256(p, _mm256_set1_epi32(SInt32(0xFF000000u))),
        _mm256_or_si256(blend_eight<16>(p, rgb, w, token),
                        _mm256_or_si256(blend_eight<8>(p, rgb, w, token),
                                        blend_eight<0>(p, rgb, w, token))));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dest), out);
}

[[gnu::target("avx2")]] void opacity_run_avx2(UInt32* dest, const UInt8* cov, int n, SInt32 o,
                                              UInt32 color, DitherTokens& tokens) {
    const __m256i vo = _mm256_set1_epi32(o), rgb = _mm256_set1_epi32(SInt32(color));
    const SInt32* table = tokens.table();
    const int size = tokens.size();
    int position = tokens.position();
    int i = 0;
    for (; i + 8 <= n; i += 8) opacity_eight(dest + i, cov + i, vo, rgb, table, size, position);
    if (i < n) {
        // The last few pixels padded with pixels of no coverage, which neither change nor
        // take a token.
        const int k = n - i;
        UInt8 c[8] = {};
        UInt32 d[8] = {};
        std::memcpy(c, cov + i, size_t(k));
        std::memcpy(d, dest + i, size_t(k) * sizeof(UInt32));
        opacity_eight(d, c, vo, rgb, table, size, position);
        std::memcpy(dest + i, d, size_t(k) * sizeof(UInt32));
    }
    tokens.set_position(position);
}

// The plain run of the opacity method on the wider vector unit; false where it does not apply.
bool opacity_run_wide(VectorBrushMessage* msg, BrushStateRec* st, SInt32 o16447) {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (!avx2 || msg->count <= 0 || (msg->flags & kVectorMaskModeBits) != 1) return false;
    if (pBSR->write_transparency && gTransparencyCoding) return false;
    DitherTokens tokens;
    if (tokens.size() < 8) return false;
    opacity_run_avx2(msg->dest, msg->coverage, msg->count, o16447, st->cur_color, tokens);
    return true;
}
#else
bool opacity_run_wide(VectorBrushMessage*, BrushStateRec*, SInt32) { return false; }
#endif

}  // namespace

void flat_overwrite(VectorBrushMessage* msg, BrushStateRec* st) {
    const SInt32 o16 = st->opacity_16, o257 = st->opacity_257;
    run_procedure<false>(
        msg, st,
        [=](SInt32, SInt32, SInt32) {
            return Weight{o16 >> 1, o16 >> 8};
        },
        [=](SInt32, SInt32, SInt32 m) { return by_weight((m * o257) >> 1); });
}

void pen_opacity(VectorBrushMessage* msg, BrushStateRec* st) {
    const SInt32 o16447 = st->opacity_16447, o516 = st->opacity_516;
    if (opacity_run_wide(msg, st, o16447)) return;
    run_procedure<true>(
        msg, st, [=](SInt32 c, SInt32, SInt32) { return by_weight((c * o16447 + 64) >> 7); },
        [=](SInt32 c, SInt32, SInt32 m) { return by_weight((m * o516 * c + 512) >> 10); });
}

void grain_flat_opacity(VectorBrushMessage* msg, BrushStateRec* st) {
    const SInt32 o16447 = st->opacity_16447, o516 = st->opacity_516;
    run_procedure<false>(
        msg, st, [=](SInt32, SInt32 g, SInt32) { return by_weight((g * o16447 + 64) >> 7); },
        [=](SInt32, SInt32 g, SInt32 m) { return by_weight((g * o516 * m + 512) >> 10); });
}

void grain_pen_opacity(VectorBrushMessage* msg, BrushStateRec* st) {
    const SInt32 o516 = st->opacity_516, o257 = st->opacity_257, ga = st->grain;
    run_procedure<false>(
        msg, st,
        [=](SInt32 c, SInt32 g, SInt32) {
            const SInt32 e = grain_effect(UInt8(g), ga);
            return by_weight((c * o516 * e + 512) >> 10);
        },
        [=](SInt32 c, SInt32 g, SInt32 m) {
            const SInt64 p = SInt64(c) * o257 * m * grain_effect(UInt8(g), ga);
            return Weight{SInt32(p >> 17), SInt32(p >> 24)};
        });
}

void grain_bandpass_opacity(VectorBrushMessage* msg, BrushStateRec* st) {
    const SInt32 g16 = st->grain_16, g257 = st->grain_257, o257 = st->opacity_257;
    auto band = [=](SInt32 level) {
        if (level <= 0) return Weight{kSkip, 0};
        const SInt32 b = level * 8 > 255 ? 255 : level * 8;
        return by_weight((b * o257) >> 1);
    };
    run_procedure<false>(
        msg, st, [=](SInt32 c, SInt32 g, SInt32) { return band(((c * g16) >> 16) - (g >> 3)); },
        [=](SInt32 c, SInt32 g, SInt32 m) {
            return band(SInt32((SInt64(c) * g257 * m) >> 16) - (g >> 3));
        });
}

void grain_threshold_overwrite(VectorBrushMessage* msg, BrushStateRec* st) {
    if (msg->count <= 0) return;
    const int mode = msg->flags & kVectorMaskModeBits;
    if (mode < 1 || mode > 3) return;
    const bool own = mask_from_destination();
    const bool trans = pBSR->write_transparency && !(mode != 1 && own);
    const SInt32 g16 = st->grain_16, g257 = st->grain_257;
    const UInt32 color = st->cur_color & 0x00FFFFFF;
    UInt32* dest = msg->dest;
    for (int i = 0; i < msg->count; ++i) {
        const SInt32 c = msg->coverage[i];
        if (c == 0) continue;
        SInt32 t;
        if (mode == 1) {
            t = (c * g16) >> 13;
        } else {
            SInt32 m = SInt32((own ? dest[i] : msg->mask[i]) >> 24);
            if (mode == 3) m = 255 - m;
            if (m == 0) continue;
            t = SInt32((SInt64(c) * g257 * m) >> 13);
        }
        if (msg->grain[i] > t) continue;
        dest[i] = trans ? color : (dest[i] & 0xFF000000u) | color;
    }
}
