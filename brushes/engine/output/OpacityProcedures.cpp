// The overwrite and opacity methods: the brush colour laid over the pixels of a run with a
// weight from coverage, grain, opacity and mask.
#include <algorithm>
#include <cstring>
#include <optional>
#include <type_traits>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "LumivarRIPLib/Source/Blend/BlendChannels.h"
#include "LumivarRIPLib/Source/IRIP.h"
#include "LumivarRIPLib/Source/RandomData.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/MethodProcedures.h"
#include "brushes/engine/MethodTable.h"
#include "brushes/engine/output/PixelBlocks.h"
#include "brushes/engine/output/TransparencyCoding.h"
#include "core/VectorClones.h"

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

// What every eight pixels of one block share: the method's opacity form, the colour's channels,
// the dither table and the lane numbers.
struct WideRun {
    __m256i o, red, green, blue, lane;
    const SInt32* table;
    int size;
};

// blend() of one channel (at Shift) of eight pixels, in place.
template <int Shift>
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i blend_eight(__m256i p, __m256i t,
                                                                       __m256i w, __m256i token) {
    const __m256i v = _mm256_and_si256(_mm256_srli_epi32(p, Shift), _mm256_set1_epi32(0xFF));
    const __m256i d = _mm256_mullo_epi32(w, _mm256_sub_epi32(t, v));
    return _mm256_slli_epi32(_mm256_add_epi32(v, _mm256_srai_epi32(_mm256_add_epi32(d, token), 15)),
                             Shift);
}

// Which of eight coverage bytes (the low eight of c8) are not 0, one bit each.
[[gnu::target("avx2"), gnu::always_inline]] inline int covered_of(__m128i c8) {
    return ~_mm_movemask_epi8(_mm_cmpeq_epi8(c8, _mm_setzero_si128())) & 0xFF;
}

// The mask term of modes 2 and 3 for eight pixels whose mask is their own alpha byte.
template <int Mode>
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i mask_term(__m256i p) {
    const __m256i m = _mm256_srli_epi32(p, 24);
    return Mode == 3 ? _mm256_sub_epi32(_mm256_set1_epi32(255), m) : m;
}

// The weights of the opacity method's pixel loop in a mask mode, o its opacity form (16447 in
// mode 1, 516 in the others); every changed pixel takes a dither token.
template <int Mode>
struct OpacityWeights {
    static constexpr bool kDither = true;
    [[gnu::target("avx2"), gnu::always_inline]] static __m256i weight(__m256i c, __m256i, __m256i p,
                                                                      __m256i o, __m256i) {
        if constexpr (Mode == 1)
            return _mm256_srai_epi32(
                _mm256_add_epi32(_mm256_mullo_epi32(c, o), _mm256_set1_epi32(64)), 7);
        return _mm256_srai_epi32(
            _mm256_add_epi32(_mm256_mullo_epi32(_mm256_mullo_epi32(mask_term<Mode>(p), o), c),
                             _mm256_set1_epi32(512)),
            10);
    }
};

// The overwrite method's: one weight for every covered pixel (o its 16-bit opacity halved in
// mode 1, its 257 form in the others), and the middle token.
template <int Mode>
struct OverwriteWeights {
    static constexpr bool kDither = false;
    [[gnu::target("avx2"), gnu::always_inline]] static __m256i weight(__m256i, __m256i covered,
                                                                      __m256i p, __m256i o,
                                                                      __m256i) {
        if constexpr (Mode == 1) return _mm256_and_si256(covered, o);
        return _mm256_and_si256(covered,
                                _mm256_srai_epi32(_mm256_mullo_epi32(mask_term<Mode>(p), o), 1));
    }
};

// The flat grain method's in mode 1: each covered pixel's weight from its grain byte alone (o
// its 16447 opacity form), and the middle token.
struct GrainFlatWeights {
    static constexpr bool kDither = false;
    [[gnu::target("avx2"), gnu::always_inline]] static __m256i weight(__m256i, __m256i covered,
                                                                      __m256i, __m256i o,
                                                                      __m256i grain) {
        return _mm256_and_si256(
            covered, _mm256_srai_epi32(
                         _mm256_add_epi32(_mm256_mullo_epi32(grain, o), _mm256_set1_epi32(64)), 7));
    }
};

// Eight pixels p of a method's plain run, with the same integers as its pixel loop: the weight
// from coverage (the low eight bytes of c8, `changes` those not 0) and the mask term, the
// changing pixels' tokens taken from the table in their order (the table at least eight long)
// where the method dithers, the colour blended in. A pixel of coverage 0 comes out as it went
// in.
template <class Way>
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i paint_eight(
    __m256i p, __m128i c8, int changes, const WideRun& k, int& position,
    __m256i grain = _mm256_setzero_si256()) {
    const __m256i c = _mm256_cvtepu8_epi32(c8);
    const __m256i covered = _mm256_cmpgt_epi32(c, _mm256_setzero_si256());
    const __m256i w = Way::weight(c, covered, p, k.o, grain);
    __m256i token;
    if constexpr (!Way::kDither) {
        token = _mm256_and_si256(covered, _mm256_set1_epi32(16384));
    } else if (position + 8 <= k.size) {
        // Lane j takes the token as many places on as there are changing pixels before it.
        const __m256i before = _mm256_cvtepu8_epi32(
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kChangesBefore.n[changes])));
        token = _mm256_and_si256(
            _mm256_permutevar8x32_epi32(
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(k.table + position)), before),
            covered);
    } else {
        const __m256i before = _mm256_cvtepu8_epi32(
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kChangesBefore.n[changes])));
        __m256i at = _mm256_add_epi32(before, _mm256_set1_epi32(position));
        at = _mm256_sub_epi32(
            at, _mm256_and_si256(_mm256_cmpgt_epi32(at, _mm256_set1_epi32(k.size - 1)),
                                 _mm256_set1_epi32(k.size)));
        token = _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), k.table, at, covered, 4);
    }
    if constexpr (Way::kDither) {
        position += __builtin_popcount(unsigned(changes));
        if (position >= k.size) position -= k.size;
    }
    return _mm256_or_si256(_mm256_and_si256(p, _mm256_set1_epi32(SInt32(0xFF000000u))),
                           _mm256_or_si256(blend_eight<16>(p, k.red, w, token),
                                           _mm256_or_si256(blend_eight<8>(p, k.green, w, token),
                                                           blend_eight<0>(p, k.blue, w, token))));
}

// The lanes below n.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i lanes_below(int n, const WideRun& k) {
    return _mm256_cmpgt_epi32(_mm256_set1_epi32(n), k.lane);
}

// Eight pixels in a row at dest under c8, changes those covered: read and written whole where
// the memory runs on far enough (an uncovered pixel goes back as it was), otherwise only the
// first n.
template <class Way>
[[gnu::target("avx2"), gnu::always_inline]] inline void paint_row_eight(
    UInt32* dest, __m128i c8, int changes, int n, const UInt32* dest_end, const WideRun& k,
    int& position) {
    if (changes == 0) return;
    if (dest + 8 <= dest_end) {
        __m256i* d = reinterpret_cast<__m256i*>(dest);
        _mm256_storeu_si256(d, paint_eight<Way>(_mm256_loadu_si256(d), c8, changes, k, position));
        return;
    }
    int* d = reinterpret_cast<int*>(dest);
    const __m256i lanes = lanes_below(n, k);
    _mm256_maskstore_epi32(
        d, lanes, paint_eight<Way>(_mm256_maskload_epi32(d, lanes), c8, changes, k, position));
}

// Four pixels at each of two rows, the first row's in the low lanes; c8 holds their coverage
// in the same order, changes those covered. `second` may be `first` with no coverage in the
// high lanes: it is written first, so the first row's pixels win.
template <class Way>
[[gnu::target("avx2"), gnu::always_inline]] inline void paint_two_fours(
    UInt32* first, UInt32* second, __m128i c8, int changes, int n, const UInt32* dest_end,
    const WideRun& k, int& position) {
    if (changes == 0) return;
    if (second + 4 <= dest_end) {
        __m128i* a = reinterpret_cast<__m128i*>(first);
        __m128i* b = reinterpret_cast<__m128i*>(second);
        const __m256i p = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(a)),
                                                  _mm_loadu_si128(b), 1);
        const __m256i out = paint_eight<Way>(p, c8, changes, k, position);
        _mm_storeu_si128(b, _mm256_extracti128_si256(out, 1));
        _mm_storeu_si128(a, _mm256_castsi256_si128(out));
        return;
    }
    int* a = reinterpret_cast<int*>(first);
    int* b = reinterpret_cast<int*>(second);
    const __m128i lanes = _mm256_castsi256_si128(lanes_below(n, k));
    const __m256i p = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_maskload_epi32(a, lanes)),
                                              _mm_maskload_epi32(b, lanes), 1);
    const __m256i out = paint_eight<Way>(p, c8, changes, k, position);
    _mm_maskstore_epi32(b, lanes, _mm256_extracti128_si256(out, 1));
    _mm_maskstore_epi32(a, lanes, _mm256_castsi256_si128(out));
}

// Eight coverage bytes from memory that holds them.
[[gnu::target("avx2"), gnu::always_inline]] inline __m128i eight_bytes(const UInt8* p) {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}

[[gnu::target("avx2"), gnu::always_inline]] inline __m128i byte_numbers() {
    return _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
}

// The bytes of a block too small for one load of sixteen.
[[gnu::target("avx2"), gnu::noinline]] __m128i few_bytes(const UInt8* p, int n) {
    alignas(16) UInt8 bytes[16] = {};
    for (int j = 0; j < n; ++j) bytes[j] = p[j];
    return _mm_load_si128(reinterpret_cast<const __m128i*>(bytes));
}

// The n (at most 16) coverage bytes at p as the low bytes of a vector, the rest undefined,
// without reading outside [begin, end): sixteen from p, or sixteen ending at p + n moved down,
// or, in a block of fewer than sixteen bytes, byte by byte.
[[gnu::target("avx2"), gnu::always_inline]] inline __m128i up_to_sixteen(const UInt8* p, int n,
                                                                         const UInt8* begin,
                                                                         const UInt8* end) {
    if (end - p >= 16) return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if (p + n - begin >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 16));
        return _mm_shuffle_epi8(v, _mm_add_epi8(byte_numbers(), _mm_set1_epi8(char(16 - n))));
    }
    return few_bytes(p, n);
}

// Bytes from..from + n - 1 of v as its low bytes, the others 0.
[[gnu::target("avx2"), gnu::always_inline]] inline __m128i bytes_from(__m128i v, int from, int n) {
    const __m128i numbers = byte_numbers();
    const __m128i at = _mm_or_si128(_mm_add_epi8(numbers, _mm_set1_epi8(char(from))),
                                    _mm_cmpgt_epi8(numbers, _mm_set1_epi8(char(n - 1))));
    return _mm_shuffle_epi8(v, at);
}

// Which of 16 or 32 coverage bytes from p are not 0, one bit each.
[[gnu::target("avx2"), gnu::always_inline]] inline UInt32 covered16(const UInt8* p) {
    return ~UInt32(_mm_movemask_epi8(_mm_cmpeq_epi8(
               _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128()))) &
           0xFFFFu;
}
[[gnu::target("avx2"), gnu::always_inline]] inline UInt32 covered32(const UInt8* p) {
    return ~UInt32(_mm256_movemask_epi8(_mm256_cmpeq_epi8(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), _mm256_setzero_si256())));
}

// One bit for each byte of the n (16 to 256) coverage bytes from p that is not 0, into bits
// (zeroed, 8 bytes longer than n / 8 so that any 64 bits from a byte of it can be read).
[[gnu::target("avx2"), gnu::always_inline]] inline void map_covered(const UInt8* p, unsigned n,
                                                                   UInt8* bits) {
    if (n < 32) {
        const UInt32 m = covered16(p) | covered16(p + n - 16) << (n - 16);
        std::memcpy(bits, &m, 4);
        return;
    }
    unsigned k = 0;
    for (; k + 32 <= n; k += 32) {
        const UInt32 m = covered32(p + k);
        std::memcpy(bits + k / 8, &m, 4);
    }
    if (k == n) return;
    // The last 32 bytes overlap the chunks before them, whose bits they repeat.
    const unsigned at = n - 32;
    UInt64 w;
    std::memcpy(&w, bits + at / 8, 8);
    w |= UInt64(covered32(p + at)) << (at % 8);
    std::memcpy(bits + at / 8, &w, 8);
}

// The same for 16 to 64 bytes, as one word.
[[gnu::target("avx2"), gnu::always_inline]] inline UInt64 covered_word(const UInt8* p,
                                                                      unsigned n) {
    if (n < 32) return covered16(p) | UInt64(covered16(p + n - 16)) << (n - 16);
    return covered32(p) | UInt64(covered32(p + n - 32)) << (n - 32);
}

constexpr int kSmallSide = 16;
constexpr unsigned kMappedBytes = kSmallSide * kSmallSide;

// x / d for x below 64 and d from 1 to 16 by a multiply and a shift.
constexpr UInt32 kReciprocal[kSmallSide + 1] = {0,  1024, 512, 342, 256, 205, 171, 147, 128,
                                                114, 103, 94,  86,  79,  74,  69,  64};
constexpr unsigned quotient(unsigned x, unsigned d) { return (x * kReciprocal[d]) >> 10; }
constexpr bool quotient_exact() {
    for (unsigned d = 1; d <= kSmallSide; ++d)
        for (unsigned x = 0; x < 64; ++x)
            if (quotient(x, d) != x / d) return false;
    return true;
}
static_assert(quotient_exact());

// The first column, the width and the first and last rows of the part of a block that holds
// its covered pixels.
struct CoveredPart {
    int left, width, top, bottom;
};

// A whole pen of at most 64 bytes as one word: the covered columns are those of all its rows
// folded onto the first.
[[gnu::target("avx2"), gnu::always_inline]] inline bool pen_part(UInt64 covered, unsigned cols,
                                                                unsigned n, CoveredPart& part) {
    if (covered == 0) return false;
    UInt64 folded = covered;
    for (unsigned s = cols; s < n; s <<= 1) folded |= folded >> s;
    const unsigned any = unsigned(folded) & ((1u << cols) - 1);
    part.left = __builtin_ctz(any);
    part.width = 32 - __builtin_clz(any) - part.left;
    part.top = int(quotient(unsigned(__builtin_ctzll(covered)), cols));
    part.bottom = int(quotient(63u - unsigned(__builtin_clzll(covered)), cols));
    return true;
}

// Any other block, row by row: each row's covered pixels into rows[].
[[gnu::target("avx2")]] bool block_part(const PixelBlock& b, const UInt8* cov,
                                        const UInt8* begin, const UInt8* end, unsigned* rows,
                                        CoveredPart& part) {
    const unsigned in_block = (1u << b.cols) - 1;
    const unsigned n = unsigned(end - begin);
    unsigned any = 0, filled = 0;
    if (n <= kMappedBytes) {
        alignas(8) UInt8 bits[kMappedBytes / 8 + 8] = {};
        map_covered(begin, n, bits);
        unsigned at = unsigned(cov - begin);
        for (int r = 0; r < b.rows; ++r, at += unsigned(b.coverage_stride)) {
            UInt64 w;
            std::memcpy(&w, bits + at / 8, 8);
            rows[r] = unsigned(w >> (at % 8)) & in_block;
        }
    } else {
        for (int r = 0; r < b.rows; ++r, cov += b.coverage_stride)
            rows[r] = ~unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(
                          up_to_sixteen(cov, b.cols, begin, end),
                          _mm_setzero_si128()))) &
                      in_block;
    }
    for (int r = 0; r < b.rows; ++r) {
        any |= rows[r];
        filled |= unsigned(rows[r] != 0) << r;
    }
    if (any == 0) return false;
    part.left = __builtin_ctz(any);
    part.width = 32 - __builtin_clz(any) - part.left;
    part.top = __builtin_ctz(filled);
    part.bottom = 31 - __builtin_clz(filled);
    return true;
}

// The coverage bytes of a block's rows from one column on, as the low bytes of a vector, the
// bytes past the width 0: sixteen read from the row or, near the end of the readable bytes,
// from the last sixteen and moved down (there are at least sixteen).
struct RowBytes {
    const UInt8* last;  // the last sixteen readable bytes begin here
    __m128i pick;       // byte numbers, with bytes past the width marked to come out 0

    [[gnu::target("avx2"), gnu::always_inline]] RowBytes(const UInt8* end, int width)
        : last(end - 16) {
        // The mark stays set however far the numbers are moved on: at most 15 + 15.
        const __m128i numbers = byte_numbers();
        pick = _mm_or_si128(numbers,
                            _mm_and_si128(_mm_cmpgt_epi8(numbers, _mm_set1_epi8(char(width - 1))),
                                          _mm_set1_epi8(char(0x80))));
    }
    [[gnu::target("avx2"), gnu::always_inline]] __m128i at(const UInt8* p) const {
        const UInt8* q = std::min(p, last);
        return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q)),
                                _mm_add_epi8(pick, _mm_set1_epi8(char(p - q))));
    }
};

[[gnu::target("avx2"), gnu::always_inline]] inline WideRun wide_run(SInt32 o, UInt32 color,
                                                                    const SInt32* table, int size) {
    return {_mm256_set1_epi32(o),
            _mm256_set1_epi32(SInt32((color >> 16) & 0xFF)),
            _mm256_set1_epi32(SInt32((color >> 8) & 0xFF)),
            _mm256_set1_epi32(SInt32(color & 0xFF)),
            _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7),
            table,
            size};
}

// The covered part of a block whose coverage is cov (at least sixteen bytes readable before
// end), changes(r) giving which pixels of row r are covered from the part's first column on;
// when the part is at most four wide, two rows to each eight pixels.
template <class Way, class Changes>
[[gnu::target("avx2"), gnu::always_inline]] inline void paint_part(
    const PixelBlock& b, const UInt8* cov, const UInt8* end, const CoveredPart& part,
    Changes changes, SInt32 o, UInt32 color, const SInt32* table, int size, int& position) {
    const int left = part.left, width = part.width, top = part.top, bottom = part.bottom;
    const RowBytes bytes(end, width);
    const SInt32 cov_stride = b.coverage_stride, stride = b.dest_stride;
    cov += top * cov_stride + left;
    UInt32* dest = b.dest + top * stride + left;
    const UInt32* dest_end = b.dest_end;
    const WideRun k = wide_run(o, color, table, size);
    int at = position;
    if (width <= 4) {
        for (int r = top; r <= bottom; r += 2, dest += 2 * stride, cov += 2 * cov_stride) {
            const __m128i upper = bytes.at(cov);
            if (r < bottom)
                paint_two_fours<Way>(dest, dest + stride,
                                     _mm_unpacklo_epi32(upper, bytes.at(cov + cov_stride)),
                                     int(changes(r) | changes(r + 1) << 4), width, dest_end, k,
                                     at);
            else
                paint_two_fours<Way>(dest, dest, upper, int(changes(r)), width, dest_end, k, at);
        }
    } else {
        for (int r = top; r <= bottom; ++r, dest += stride, cov += cov_stride) {
            const __m128i v = bytes.at(cov);
            const unsigned m = changes(r);
            paint_row_eight<Way>(dest, v, int(m & 0xFF), width, dest_end, k, at);
            if (width > 8)
                paint_row_eight<Way>(dest + 8, _mm_srli_si128(v, 8), int(m >> 8), width - 8,
                                     dest_end, k, at);
        }
    }
    position = at;
}

// A block of at most 16 x 16 pixels: which of its pixels are covered found first, with a few
// wide loads where the block is a whole pen of at most 64 bytes, and the rows and columns at
// its edges without coverage left out (they neither change nor take a token).
template <class Way>
[[gnu::target("avx2")]] void paint_small_block(const PixelBlock& b, SInt32 o, UInt32 color,
                                               const SInt32* table, int size, int& position) {
    const UInt8* begin = b.readable_begin;
    const UInt8* end = b.readable_end;
    const UInt8* cov = b.coverage;
    const unsigned n = unsigned(end - begin);
    // Fewer than sixteen coverage bytes are read from a copy, with zeros after them.
    alignas(16) UInt8 spare[16];
    if (n < 16) {
        std::memset(spare, 0, sizeof spare);
        std::memcpy(spare, begin, n);
        cov = spare + (cov - begin);
        begin = spare;
        end = spare + 16;
    }
    CoveredPart part;
    if (n <= 64 && cov == begin && b.coverage_stride == b.cols &&
        unsigned(b.rows * b.cols) == n) {
        const unsigned cols = unsigned(b.cols);
        const UInt64 covered = covered_word(begin, unsigned(end - begin));
        if (!pen_part(covered, cols, n, part)) return;
        const unsigned wide = (1u << part.width) - 1, first = unsigned(part.left);
        paint_part<Way>(
            b, cov, end, part,
            [=](int r) { return unsigned(covered >> (unsigned(r) * cols + first)) & wide; }, o,
            color, table, size, position);
        return;
    }
    unsigned rows[kSmallSide];
    if (!block_part(b, cov, begin, end, rows, part)) return;
    const int first = part.left;
    paint_part<Way>(
        b, cov, end, part, [&](int r) { return rows[r] >> first; }, o, color, table, size,
        position);
}

// A larger block's rows one after the other; in each row the pixels from left to right.
template <class Way>
[[gnu::target("avx2")]] void paint_large_block(const PixelBlock& b, SInt32 o, UInt32 color,
                                               const SInt32* table, int size, int& position) {
    const WideRun k = wide_run(o, color, table, size);
    const int whole = b.cols & ~7, rest = b.cols - whole;
    UInt32* dest = b.dest;
    const UInt8* cov = b.coverage;
    for (int r = 0; r < b.rows; ++r, dest += b.dest_stride, cov += b.coverage_stride) {
        for (int i = 0; i < whole; i += 8) {
            const __m128i c8 = eight_bytes(cov + i);
            paint_row_eight<Way>(dest + i, c8, covered_of(c8), 8, b.dest_end, k, position);
        }
        if (rest) {
            const __m128i c8 = bytes_from(
                up_to_sixteen(cov + whole, rest, b.readable_begin, b.readable_end), 0, rest);
            paint_row_eight<Way>(dest + whole, c8, covered_of(c8), rest, b.dest_end, k,
                                 position);
        }
    }
}

// A block of one method's way, small or large.
template <class Way>
void wide_block(const PixelBlock& b, SInt32 o, UInt32 color, const SInt32* table, int size,
                int& position) {
    if (b.cols <= kSmallSide && b.rows <= kSmallSide)
        paint_small_block<Way>(b, o, color, table, size, position);
    else
        paint_large_block<Way>(b, o, color, table, size, position);
}

// The overwrite and opacity methods' pixels on the wider vector unit, where their pixel loop
// would take its plain path (no transparency layer) and the mask term of modes 2 and 3 is the
// pixels' own alpha byte (the destination's, or a mask that is the destination); false, with
// nothing painted, otherwise.
bool block_wide(BrushVectorProc proc, const PixelBlock& b, UInt16 flags, bool mask_is_dest,
                BrushStateRec* st) {
    static const bool avx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
    const int mode = flags & kVectorMaskModeBits;
    if (mode < 1 || mode > 3 || !avx2) return false;
    if (proc != pen_opacity && proc != flat_overwrite) return false;
    const bool trans = pBSR->write_transparency && gTransparencyCoding;
    if (trans || mode != 1) {
        const bool own = mask_from_destination();
        if (trans && (mode == 1 || !own)) return false;
        if (mode != 1 && !own && !mask_is_dest) return false;
    }
    if (proc == flat_overwrite) {
        int unused = 0;
        const SInt32 o = mode == 1 ? st->opacity_16 >> 1 : st->opacity_257;
        if (b.rows <= 0 || b.cols <= 0) return true;
        if (mode == 1) wide_block<OverwriteWeights<1>>(b, o, st->cur_color, nullptr, 0, unused);
        if (mode == 2) wide_block<OverwriteWeights<2>>(b, o, st->cur_color, nullptr, 0, unused);
        if (mode == 3) wide_block<OverwriteWeights<3>>(b, o, st->cur_color, nullptr, 0, unused);
        return true;
    }
    DitherTokens tokens;
    if (tokens.size() < 8) return false;
    if (b.rows <= 0 || b.cols <= 0) return true;
    const SInt32* table = tokens.table();
    const int size = tokens.size();
    int position = tokens.position();
    const SInt32 o = mode == 1 ? st->opacity_16447 : st->opacity_516;
    if (mode == 1) wide_block<OpacityWeights<1>>(b, o, st->cur_color, table, size, position);
    if (mode == 2) wide_block<OpacityWeights<2>>(b, o, st->cur_color, table, size, position);
    if (mode == 3) wide_block<OpacityWeights<3>>(b, o, st->cur_color, table, size, position);
    tokens.set_position(position);
    return true;
}

// A method's run on the wider vector unit; false where it does not apply.
bool run_wide(BrushVectorProc proc, VectorBrushMessage* msg, BrushStateRec* st) {
    if (msg->count <= 0) return false;
    const PixelBlock b{msg->dest,
                       0,
                       msg->dest + msg->count,
                       msg->coverage,
                       0,
                       1,
                       msg->count,
                       msg->coverage,
                       msg->coverage + msg->count};
    return block_wide(proc, b, msg->flags, msg->mask == msg->dest, st);
}

bool wide_unit() {
    static const bool avx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
    return avx2;
}

// The largest channel difference of eight pixels from eight others.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i distance_eight(__m256i a, __m256i b) {
    const __m256i diff = _mm256_or_si256(_mm256_subs_epu8(a, b), _mm256_subs_epu8(b, a));
    const __m256i two = _mm256_max_epu8(diff, _mm256_srli_epi32(diff, 8));
    return _mm256_and_si256(_mm256_max_epu8(two, _mm256_srli_epi32(two, 16)),
                            _mm256_set1_epi32(0xFF));
}

// The threshold method's in mode 1 without a transparency layer, for the capped run only: a
// covered pixel whose grain byte lies at most at its threshold (coverage times o, its 16-bit
// grain form, over 8192) takes the colour and keeps its alpha; no token.
struct ThresholdWay {
    static constexpr bool kDither = false;
};

// Eight pixels as Way paints them (see paint_eight).
template <class Way>
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i way_eight(__m256i p, __m128i c8,
                                                                     int changes, const WideRun& k,
                                                                     int& position, __m256i grain) {
    if constexpr (std::is_same_v<Way, ThresholdWay>) {
        const __m256i c = _mm256_cvtepu8_epi32(c8);
        const __m256i covered = _mm256_cmpgt_epi32(c, _mm256_setzero_si256());
        const __m256i t = _mm256_srai_epi32(_mm256_mullo_epi32(c, k.o), 13);
        const __m256i takes = _mm256_andnot_si256(_mm256_cmpgt_epi32(grain, t), covered);
        const __m256i color = _mm256_or_si256(
            _mm256_slli_epi32(k.red, 16), _mm256_or_si256(_mm256_slli_epi32(k.green, 8), k.blue));
        const __m256i out =
            _mm256_or_si256(_mm256_and_si256(p, _mm256_set1_epi32(SInt32(0xFF000000u))), color);
        return _mm256_blendv_epi8(p, out, takes);
    } else {
        return paint_eight<Way>(p, c8, changes, k, position, grain);
    }
}

// The others to the cap along the way they went: each channel of the start value s moved reach /
// d of the way toward dab (a 16.16 share), reach being cap - 1 and d (above reach) the dab's
// distance from s: the float quotient's whole part, as way_share finds it.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i toward_eight(__m256i s, __m256i dab,
                                                                        __m256i cap) {
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i reach = _mm256_sub_epi32(cap, one), d = distance_eight(dab, s);
    const __m256i f =
        _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(_mm256_slli_epi32(reach, 16)),
                                          _mm256_cvtepi32_ps(_mm256_max_epi32(d, one))));
    const __m256i bytes = _mm256_set1_epi32(0xFF), half = _mm256_set1_epi32(0x8000);
    __m256i toward = _mm256_setzero_si256();
    for (int shift = 0; shift < 32; shift += 8) {
        const __m128i n = _mm_cvtsi32_si128(shift);
        const __m256i from = _mm256_and_si256(_mm256_srl_epi32(s, n), bytes);
        const __m256i to = _mm256_and_si256(_mm256_srl_epi32(dab, n), bytes);
        const __m256i moved = _mm256_srai_epi32(
            _mm256_add_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(to, from), f), half), 16);
        toward = _mm256_or_si256(toward, _mm256_sll_epi32(_mm256_add_epi32(from, moved), n));
    }
    return toward;
}

// Eight pixels of a capped row (see paint_capped_rows) as lanes: their values, start values and
// caps (32 bits each).
struct CappedLanes {
    __m256i now, start, cap, grain;
    bool opened = false;
    // The lanes open for the full-cover pass.
    __m256i open = _mm256_setzero_si256();
};

// What the lanes of a row share: whether the dab is the last run's, the cap's scale and the
// hold's slack.
struct CapTerms {
    bool same;
    __m256i scale, extra;
    UInt8 generation;
    bool by_coverage;
};

// The eight lanes' start pass, dab, cap pass from the start values (its tokens from
// full_at; where the method dithers and full_at is below 0, from where the row's dab will leave
// the table, after(): the pixels the row covers after these) and hold, as the cap's separate
// passes do them, their coverage the low eight bytes of c8; false, with nothing changed, where
// none is covered.
template <class Way, class After>
[[gnu::target("avx2"), gnu::always_inline]] inline bool capped_eight(CappedLanes& l, __m128i c8,
                                                                     const CapTerms& t,
                                                                     const WideRun& k, int& dab_at,
                                                                     int& full_at, After after) {
    const int covered_bits = covered_of(c8);
    // A pixel the dab does not cover neither changes nor is held.
    if (covered_bits == 0) return false;
    const __m256i zero = _mm256_setzero_si256(), one = _mm256_set1_epi32(1);
    const __m256i cov = _mm256_cvtepu8_epi32(c8);
    const __m256i covered = _mm256_cmpgt_epi32(cov, zero);
    const __m256i p = l.now;
    __m256i s = l.start, c = l.cap;
    // First reached: the value before the dab is the start, the cap 1 (to be found).
    const __m256i fresh = _mm256_and_si256(covered, _mm256_cmpeq_epi32(c, zero));
    s = _mm256_blendv_epi8(s, p, fresh);
    c = _mm256_or_si256(c, _mm256_and_si256(fresh, one));
    // Open: the cap to be found, or (by coverage) covered only in part, a nearer dab may raise it.
    const __m256i part =
        t.by_coverage ? _mm256_cmpgt_epi32(_mm256_set1_epi32(255), cov) : _mm256_setzero_si256();
    const __m256i open =
        t.same ? _mm256_and_si256(covered, _mm256_or_si256(_mm256_cmpeq_epi32(c, one), part))
               : covered;
    const __m256i dab = way_eight<Way>(p, c8, covered_bits, k, dab_at, l.grain);
    const int open_bits = _mm256_movemask_ps(_mm256_castsi256_ps(open));
    // A pixel reached just now is open: with none open no start value nor cap changes.
    l.opened = open_bits != 0;
    l.open = open;
    if (open_bits) {
        if constexpr (Way::kDither)
            if (full_at < 0) full_at = (dab_at + after()) % k.size;
        const __m128i half =
            _mm_packs_epi32(_mm256_castsi256_si128(open), _mm256_extracti128_si256(open, 1));
        // The dab at full cover (by coverage: at its own) from the start values.
        const __m128i open8 = _mm_packs_epi16(half, half);
        const __m256i full = way_eight<Way>(s, t.by_coverage ? _mm_and_si128(c8, open8) : open8,
                                            open_bits, k, full_at, l.grain);
        // A distance of at most 255 times a scale of at most 1.0 (16.16) stays inside 32 bits.
        const __m256i found = _mm256_add_epi32(
            _mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(distance_eight(full, s), t.scale),
                                               _mm256_set1_epi32(0xFFFF)),
                              16),
            one);
        c = _mm256_blendv_epi8(c, _mm256_max_epi32(c, found), open);
    }
    l.start = s;
    l.cap = c;
    // Past: farther than reach + slack from the start, reach being cap - 1; back to the value
    // before the dab where that lay at its cap already.
    const __m256i past = _mm256_cmpgt_epi32(distance_eight(dab, s),
                                            _mm256_add_epi32(_mm256_sub_epi32(c, one), t.extra));
    const __m256i at_cap = _mm256_cmpgt_epi32(_mm256_add_epi32(distance_eight(p, s), t.extra),
                                              _mm256_sub_epi32(c, _mm256_set1_epi32(2)));
    l.now = _mm256_blendv_epi8(dab, p, _mm256_and_si256(past, at_cap));
    const __m256i rest = _mm256_andnot_si256(at_cap, past);
    if (_mm256_testz_si256(rest, rest)) return true;
    l.now = _mm256_blendv_epi8(l.now, toward_eight(s, dab, c), rest);
    return true;
}

// Eight lanes read whole from now, start and cap, painted under the cap and written back.
// Eight settled marks (see CappedBlock::settled) as the low eight bytes.
[[gnu::target("avx2"), gnu::always_inline]] inline __m128i marks_of(const UInt8* settled) {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(settled));
}

// The marks after eight lanes were painted: a covered lane that was not open and came out as it
// went in is settled, another covered lane not; an uncovered lane keeps its mark.
[[gnu::target("avx2"), gnu::always_inline]] inline void mark_eight(UInt8* settled, __m128i c8,
                                                                   __m256i before,
                                                                   const CappedLanes& l,
                                                                   UInt8 generation) {
    const __m256i kept = _mm256_andnot_si256(l.open, _mm256_cmpeq_epi32(l.now, before));
    // The lanes' all-ones or zero words to bytes (the packs keep them all-ones or zero).
    const __m128i k16 =
        _mm_packs_epi32(_mm256_castsi256_si128(kept), _mm256_extracti128_si256(kept, 1));
    const __m128i k8 = _mm_packs_epi16(k16, k16);
    const __m128i covered =
        _mm_xor_si128(_mm_cmpeq_epi8(c8, _mm_setzero_si128()), _mm_set1_epi8(char(-1)));
    const __m128i now = _mm_and_si128(k8, _mm_set1_epi8(char(generation)));
    const __m128i out = _mm_blendv_epi8(marks_of(settled), now, covered);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(settled), out);
}

// Whether every covered lane of eight is settled (see CappedBlock::settled).
[[gnu::target("avx2"), gnu::always_inline]] inline bool all_settled(const UInt8* settled,
                                                                    int covered_bits,
                                                                    UInt8 generation) {
    const int marked =
        _mm_movemask_epi8(_mm_cmpeq_epi8(marks_of(settled), _mm_set1_epi8(char(generation)))) &
        0xFF;
    return (covered_bits & ~marked) == 0;
}

template <class Way, class After>
[[gnu::target("avx2"), gnu::always_inline]] inline void capped_whole_eight(
    UInt32* now, UInt32* start, UInt16* cap, UInt8* settled, __m128i c8, __m256i grain,
    const CapTerms& t, const WideRun& k, int& dab_at, int& full_at, After after) {
    // Where the dab is the last run's, a group whose covered pixels are all settled comes out as
    // it went in.
    if (settled && t.same && all_settled(settled, covered_of(c8), t.generation)) return;
    __m256i* n = reinterpret_cast<__m256i*>(now);
    __m256i* s = reinterpret_cast<__m256i*>(start);
    __m128i* c = reinterpret_cast<__m128i*>(cap);
    CappedLanes l{_mm256_loadu_si256(n), _mm256_loadu_si256(s),
                  _mm256_cvtepu16_epi32(_mm_loadu_si128(c)), grain};
    const __m256i before = l.now;
    if (!capped_eight<Way>(l, c8, t, k, dab_at, full_at, after)) return;
    if (settled) mark_eight(settled, c8, before, l, t.generation);
    _mm256_storeu_si256(n, l.now);
    if (!l.opened) return;
    _mm256_storeu_si256(s, l.start);
    _mm_storeu_si128(
        c, _mm_packus_epi32(_mm256_castsi256_si128(l.cap), _mm256_extracti128_si256(l.cap, 1)));
}

// The pixels a row covers from its group at from on: its whole groups up to whole, then the tail's.
struct CoveredAfter {
    const UInt8* coverage;
    int from, whole;
    __m128i tail;
    [[gnu::target("avx2"), gnu::always_inline]] int operator()() const {
        int changes = __builtin_popcount(unsigned(covered_of(tail)));
        for (int i = from; i < whole; i += 8)
            changes += __builtin_popcount(unsigned(covered_of(eight_bytes(coverage + i))));
        return changes;
    }
};

// One row of n pixels at now under coverage (readable from cov_begin up to cov_end) and grain
// (null: none), their start values and caps at start and cap, as a run of its own.
template <class Way>
[[gnu::target("avx2"), gnu::always_inline]] inline void capped_row(
    UInt32* now, UInt32* start, UInt16* cap, UInt8* settled, const UInt8* coverage,
    const UInt8* grain, int n, const CappedBlock& b, const CapTerms& t, const WideRun& k,
    int& position) {
    const int whole = n & ~7, m = n - whole;
    __m128i tail = _mm_setzero_si128(), tail_grain = _mm_setzero_si128();
    if (m) {
        tail = bytes_from(
            up_to_sixteen(coverage + whole, m, b.pixels.readable_begin, b.pixels.readable_end), 0,
            m);
        if (grain) tail_grain = bytes_from(up_to_sixteen(grain + whole, m, grain, grain + n), 0, m);
    }
    // The cap pass draws on from where the whole row's dab leaves the table, found when a
    // pixel is first open: the pixels covered after it counted then.
    int dab_at = position, full_at = Way::kDither ? -1 : position;
    for (int i = 0; i < whole; i += 8)
        capped_whole_eight<Way>(
            now + i, start + i, cap + i, settled ? settled + i : nullptr, eight_bytes(coverage + i),
            grain ? _mm256_cvtepu8_epi32(eight_bytes(grain + i)) : _mm256_setzero_si256(), t, k,
            dab_at, full_at, CoveredAfter{coverage, i + 8, whole, tail});
    const CoveredAfter none_after{coverage, whole, whole, _mm_setzero_si128()};
    if (m) {
        // The last few, the lanes past the row uncovered.
        const __m256i g = _mm256_cvtepu8_epi32(tail_grain);
        if (b.pixels.dest_end - (now + whole) >= 8 && b.start_end - (start + whole) >= 8) {
            // Eight read and written whole: an uncovered pixel, its start and its cap go back as
            // they were.
            capped_whole_eight<Way>(now + whole, start + whole, cap + whole,
                                    settled ? settled + whole : nullptr, tail, g, t, k, dab_at,
                                    full_at, none_after);
        } else {
            const __m256i lanes = lanes_below(m, k);
            int* pixels = reinterpret_cast<int*>(now + whole);
            int* starts = reinterpret_cast<int*>(start + whole);
            alignas(32) SInt32 caps[8] = {};
            for (int j = 0; j < m; ++j) caps[j] = cap[whole + j];
            CappedLanes l{_mm256_maskload_epi32(pixels, lanes),
                          _mm256_maskload_epi32(starts, lanes),
                          _mm256_load_si256(reinterpret_cast<const __m256i*>(caps)), g};
            if (capped_eight<Way>(l, tail, t, k, dab_at, full_at, none_after)) {
                _mm256_maskstore_epi32(pixels, lanes, l.now);
                _mm256_maskstore_epi32(starts, lanes, l.start);
                _mm256_store_si256(reinterpret_cast<__m256i*>(caps), l.cap);
                for (int j = 0; j < m; ++j) cap[whole + j] = UInt16(caps[j]);
                // Painted without their marks: none of them settled.
                if (settled) std::memset(settled + whole, 0, size_t(m));
            }
        }
    }
    position = dab_at;
}

// The start values and caps lie cold where the stroke has not been lately: all the block's asked
// for first.
inline void prefetch_starts(const CappedBlock& b) {
    const PixelBlock& px = b.pixels;
    for (int r = 0; r < px.rows; ++r) {
        const char* starts = reinterpret_cast<const char*>(b.start + r * b.start_stride);
        const char* caps = reinterpret_cast<const char*>(b.cap + r * b.start_stride);
        for (int i = 0; i < px.cols * 4; i += 64) _mm_prefetch(starts + i, _MM_HINT_T0);
        _mm_prefetch(starts + px.cols * 4 - 1, _MM_HINT_T0);
        for (int i = 0; i < px.cols * 2; i += 64) _mm_prefetch(caps + i, _MM_HINT_T0);
        _mm_prefetch(caps + px.cols * 2 - 1, _MM_HINT_T0);
    }
}

template <class Way>
[[gnu::target("avx2")]] void capped_block(const CappedBlock& b, SInt32 o, UInt32 color,
                                          const SInt32* table, int size, int& position) {
    const WideRun k = wide_run(o, color, table, size);
    CapTerms t{b.same, _mm256_set1_epi32(b.scale), _mm256_set1_epi32(b.slack), b.generation,
               b.by_coverage};
    const PixelBlock& px = b.pixels;
    prefetch_starts(b);
    for (int r = 0; r < px.rows; ++r, t.same = true) {
        capped_row<Way>(px.dest + r * px.dest_stride, b.start + r * b.start_stride,
                        b.cap + r * b.start_stride,
                        b.settled ? b.settled + r * b.start_stride : nullptr,
                        px.coverage + r * px.coverage_stride,
                        b.grain ? b.grain(r, b.grain_data) : nullptr, px.cols, b, t, k, position);
    }
}

#if LUMIVAR_AVX512BW
// g++ 12's 512-bit intrinsics start their results from a register left unset on purpose.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
// The same capped rows sixteen pixels at a time on the 512-bit unit, each row's last pixels
// read and written under a mask: the same integers lane for lane, the tokens taken in the same
// order (each changing lane the next, expanded from the table).
#define CAP_WIDE [[gnu::always_inline]] inline LUMIVAR_AVX512VL_TARGET

// What sixteen pixels of one block share (see WideRun).
struct WideRun16 {
    __m512i o, red, green, blue;
    const SInt32* table;
    int size;
};

// blend() of one channel (at Shift) of sixteen pixels.
template <int Shift>
CAP_WIDE __m512i blend_sixteen(__m512i p, __m512i t, __m512i w, __m512i token) {
    const __m512i v = _mm512_and_si512(_mm512_srli_epi32(p, Shift), _mm512_set1_epi32(0xFF));
    const __m512i d = _mm512_mullo_epi32(w, _mm512_sub_epi32(t, v));
    return _mm512_slli_epi32(_mm512_add_epi32(v, _mm512_srai_epi32(_mm512_add_epi32(d, token), 15)),
                             Shift);
}

// The largest channel difference of sixteen pixels from sixteen others.
CAP_WIDE __m512i distance_sixteen(__m512i a, __m512i b) {
    const __m512i diff = _mm512_or_si512(_mm512_subs_epu8(a, b), _mm512_subs_epu8(b, a));
    const __m512i two = _mm512_max_epu8(diff, _mm512_srli_epi32(diff, 8));
    return _mm512_and_si512(_mm512_max_epu8(two, _mm512_srli_epi32(two, 16)),
                            _mm512_set1_epi32(0xFF));
}

// The tokens of the changing lanes (changes) of sixteen, from position on in the table (at
// least sixteen long), each the next in the lanes' order; position moves on past them.
CAP_WIDE __m512i tokens_sixteen(__mmask16 changes, const WideRun16& k, int& position) {
    const int n = __builtin_popcount(unsigned(changes));
    __m512i token;
    if (position + 16 <= k.size) {
        token = _mm512_maskz_expand_epi32(changes, _mm512_loadu_si512(k.table + position));
    } else {
        // The table ends among them: its last tokens for the first changing lanes, its first
        // for the others.
        const int r = k.size - position;
        const __mmask16 first = __mmask16(_pdep_u32((1u << r) - 1, changes));
        const __mmask16 then = __mmask16(changes & ~first);
        token = _mm512_or_si512(
            _mm512_maskz_expand_epi32(
                first, _mm512_maskz_loadu_epi32(__mmask16((1u << r) - 1), k.table + position)),
            _mm512_maskz_expand_epi32(then, _mm512_loadu_si512(k.table)));
    }
    position += n;
    if (position >= k.size) position -= k.size;
    return token;
}

// Sixteen pixels p as Way paints them (see way_eight): c their coverage (32 bits each), covered
// those not 0, grain their grain bytes.
template <class Way>
CAP_WIDE __m512i way_sixteen(__m512i p, __m512i c, __mmask16 covered, const WideRun16& k,
                             int& position, __m512i grain) {
    const __m512i alpha = _mm512_and_si512(p, _mm512_set1_epi32(SInt32(0xFF000000u)));
    if constexpr (std::is_same_v<Way, ThresholdWay>) {
        const __m512i t = _mm512_srai_epi32(_mm512_mullo_epi32(c, k.o), 13);
        const __mmask16 takes = _mm512_mask_cmple_epi32_mask(covered, grain, t);
        const __m512i color = _mm512_or_si512(
            _mm512_slli_epi32(k.red, 16), _mm512_or_si512(_mm512_slli_epi32(k.green, 8), k.blue));
        return _mm512_mask_mov_epi32(p, takes, _mm512_or_si512(alpha, color));
    } else {
        __m512i w;
        if constexpr (std::is_same_v<Way, OpacityWeights<1>>)
            w = _mm512_srai_epi32(
                _mm512_add_epi32(_mm512_mullo_epi32(c, k.o), _mm512_set1_epi32(64)), 7);
        else if constexpr (std::is_same_v<Way, OverwriteWeights<1>>)
            w = k.o;
        else
            w = _mm512_srai_epi32(
                _mm512_add_epi32(_mm512_mullo_epi32(grain, k.o), _mm512_set1_epi32(64)), 7);
        w = _mm512_maskz_mov_epi32(covered, w);
        __m512i token;
        if constexpr (Way::kDither)
            token = tokens_sixteen(covered, k, position);
        else
            token = _mm512_maskz_mov_epi32(covered, _mm512_set1_epi32(16384));
        return _mm512_or_si512(
            alpha, _mm512_or_si512(blend_sixteen<16>(p, k.red, w, token),
                                   _mm512_or_si512(blend_sixteen<8>(p, k.green, w, token),
                                                   blend_sixteen<0>(p, k.blue, w, token))));
    }
}

// What the lanes of a row share (see CapTerms).
struct CapTerms16 {
    bool same;
    __m512i scale, extra;
    UInt8 generation;
    bool by_coverage;
};

// Sixteen lanes of a capped row (see capped_eight): their values, start values and caps, their
// coverage c (covered those not 0) and grain; after(): the pixels the row covers after them.
struct CappedLanes16 {
    __m512i now, start, cap, grain;
    __mmask16 open = 0;
};

template <class Way, class After>
CAP_WIDE void capped_sixteen(CappedLanes16& l, __m512i c, __mmask16 covered, const CapTerms16& t,
                             const WideRun16& k, int& dab_at, int& full_at, After after) {
    const __m512i one = _mm512_set1_epi32(1);
    const __m512i p = l.now;
    __m512i s = l.start, cap = l.cap;
    // First reached: the value before the dab is the start, the cap 1 (to be found).
    const __mmask16 fresh = _mm512_mask_cmpeq_epi32_mask(covered, cap, _mm512_setzero_si512());
    s = _mm512_mask_mov_epi32(s, fresh, p);
    cap = _mm512_mask_mov_epi32(cap, fresh, one);
    // Open: the cap to be found, or (by coverage) covered only in part, a nearer dab may raise it.
    const __mmask16 part =
        t.by_coverage ? _mm512_mask_cmplt_epi32_mask(covered, c, _mm512_set1_epi32(255)) : 0;
    const __mmask16 open =
        t.same ? __mmask16(_mm512_mask_cmpeq_epi32_mask(covered, cap, one) | part) : covered;
    const __m512i dab = way_sixteen<Way>(p, c, covered, k, dab_at, l.grain);
    l.open = open;
    if (open) {
        if constexpr (Way::kDither)
            if (full_at < 0) full_at = (dab_at + after()) % k.size;
        // The dab at full cover (by coverage: at its own) from the start values.
        const __m512i cover =
            _mm512_maskz_mov_epi32(open, t.by_coverage ? c : _mm512_set1_epi32(255));
        const __m512i full = way_sixteen<Way>(s, cover, open, k, full_at, l.grain);
        // A distance of at most 255 times a scale of at most 1.0 (16.16) stays inside 32 bits.
        const __m512i found = _mm512_add_epi32(
            _mm512_srli_epi32(
                _mm512_add_epi32(_mm512_mullo_epi32(distance_sixteen(full, s), t.scale),
                                 _mm512_set1_epi32(0xFFFF)),
                16),
            one);
        cap = _mm512_mask_max_epi32(cap, open, cap, found);
    }
    l.start = s;
    l.cap = cap;
    const __m512i gone = distance_sixteen(dab, s);
    const __mmask16 past =
        _mm512_cmpgt_epi32_mask(gone, _mm512_add_epi32(_mm512_sub_epi32(cap, one), t.extra));
    const __mmask16 at_cap =
        _mm512_cmpgt_epi32_mask(_mm512_add_epi32(distance_sixteen(p, s), t.extra),
                                _mm512_sub_epi32(cap, _mm512_set1_epi32(2)));
    l.now = _mm512_mask_mov_epi32(dab, __mmask16(past & at_cap), p);
    const __mmask16 rest = __mmask16(past & ~at_cap);
    if (!rest) return;
    // The others to the cap along the way they went (see toward_eight).
    const __m512i reach = _mm512_sub_epi32(cap, one);
    const __m512i f =
        _mm512_cvttps_epi32(_mm512_div_ps(_mm512_cvtepi32_ps(_mm512_slli_epi32(reach, 16)),
                                          _mm512_cvtepi32_ps(_mm512_max_epi32(gone, one))));
    const __m512i bytes = _mm512_set1_epi32(0xFF), half = _mm512_set1_epi32(0x8000);
    __m512i toward = _mm512_setzero_si512();
    for (int shift = 0; shift < 32; shift += 8) {
        const __m128i n = _mm_cvtsi32_si128(shift);
        const __m512i from = _mm512_and_si512(_mm512_srl_epi32(s, n), bytes);
        const __m512i to = _mm512_and_si512(_mm512_srl_epi32(dab, n), bytes);
        const __m512i moved = _mm512_srai_epi32(
            _mm512_add_epi32(_mm512_mullo_epi32(_mm512_sub_epi32(to, from), f), half), 16);
        toward = _mm512_or_si512(toward, _mm512_sll_epi32(_mm512_add_epi32(from, moved), n));
    }
    l.now = _mm512_mask_mov_epi32(l.now, rest, toward);
}

// The covered lanes of sixteen coverage bytes.
CAP_WIDE __mmask16 covered_sixteen(__m128i c16) { return _mm_test_epi8_mask(c16, c16); }

// The lanes below n (at most 16).
CAP_WIDE __mmask16 lanes_to(int n) { return __mmask16((1u << n) - 1); }

// Sixteen words, caps or bytes of a row from p, the lanes past its end (those not in lanes) 0;
// and written back, only the covered lanes (the bytes: those in lanes) where the row ends among
// them (an uncovered lane comes out as it went in). A whole group takes the plain loads and
// stores, which cost less than the masked ones.
CAP_WIDE __m512i words_at(const UInt32* p, __mmask16 lanes) {
    return lanes == 0xFFFF ? _mm512_loadu_si512(p) : _mm512_maskz_loadu_epi32(lanes, p);
}
CAP_WIDE __m512i caps_at(const UInt16* p, __mmask16 lanes) {
    return _mm512_cvtepu16_epi32(lanes == 0xFFFF
                                     ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))
                                     : _mm256_maskz_loadu_epi16(lanes, p));
}
CAP_WIDE void put_words(UInt32* p, __mmask16 lanes, __mmask16 covered, __m512i v) {
    if (lanes == 0xFFFF)
        _mm512_storeu_si512(p, v);
    else
        _mm512_mask_storeu_epi32(p, covered, v);
}
CAP_WIDE __m128i bytes_at(const UInt8* p, __mmask16 lanes) {
    return lanes == 0xFFFF ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(p))
                           : _mm_maskz_loadu_epi8(lanes, p);
}
CAP_WIDE void put_bytes(UInt8* p, __mmask16 lanes, __m128i v) {
    if (lanes == 0xFFFF)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
    else
        _mm_mask_storeu_epi8(p, lanes, v);
}
CAP_WIDE void put_caps(UInt16* p, __mmask16 lanes, __mmask16 covered, __m512i v) {
    const __m256i words = _mm512_cvtepi32_epi16(v);
    if (lanes == 0xFFFF)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), words);
    else
        _mm256_mask_storeu_epi16(p, covered, words);
}

// The pixels a row of n covers from from on.
struct CoveredAfter16 {
    const UInt8* coverage;
    int from, n;
    CAP_WIDE int operator()() const {
        int changes = 0;
        for (int j = from; j < n; j += 16)
            changes += __builtin_popcount(unsigned(covered_sixteen(
                _mm_maskz_loadu_epi8(lanes_to(std::min(16, n - j)), coverage + j))));
        return changes;
    }
};

// One row of n pixels (see capped_row), sixteen at a time.
template <class Way>
CAP_WIDE void capped_row_sixteen(UInt32* now, UInt32* start, UInt16* cap, UInt8* settled,
                                 const UInt8* coverage, const UInt8* grain, int n,
                                 const CappedBlock& b, const CapTerms16& t, const WideRun16& k,
                                 int& position) {
    int dab_at = position, full_at = Way::kDither ? -1 : position;
    for (int i = 0; i < n; i += 16) {
        const int m = std::min(16, n - i);
        const __mmask16 lanes = lanes_to(m);
        // The lanes past the row read and written whole, as they were, where the memory runs
        // on far enough.
        const __mmask16 reach =
            m == 16 || (b.pixels.dest_end - (now + i) >= 16 && b.start_end - (start + i) >= 16)
                ? __mmask16(0xFFFF)
                : lanes;
        const __m128i c16 =
            b.pixels.readable_end - (coverage + i) >= 16
                ? _mm_maskz_mov_epi8(
                      lanes, _mm_loadu_si128(reinterpret_cast<const __m128i*>(coverage + i)))
                : _mm_maskz_loadu_epi8(lanes, coverage + i);
        const __mmask16 covered = covered_sixteen(c16);
        // A pixel the dab does not cover neither changes nor is held.
        if (!covered) continue;
        const __m128i marks = settled ? bytes_at(settled + i, reach) : _mm_setzero_si128();
        // Where the dab is the last run's, a group whose covered pixels are all settled comes
        // out as it went in.
        if (settled && t.same &&
            (covered & ~_mm_cmpeq_epi8_mask(marks, _mm_set1_epi8(char(t.generation)))) == 0)
            continue;
        CappedLanes16 l{words_at(now + i, reach), words_at(start + i, reach),
                        caps_at(cap + i, reach),
                        grain ? _mm512_cvtepu8_epi32(_mm_maskz_loadu_epi8(lanes, grain + i))
                              : _mm512_setzero_si512()};
        const __m512i before = l.now;
        capped_sixteen<Way>(l, _mm512_cvtepu8_epi32(c16), covered, t, k, dab_at, full_at,
                            CoveredAfter16{coverage, i + 16, n});
        if (settled) {
            // A covered lane that was not open and came out as it went in is settled, another
            // covered lane not (see mark_eight).
            const __mmask16 kept =
                __mmask16(_mm512_mask_cmpeq_epi32_mask(covered, l.now, before) & ~l.open);
            put_bytes(
                settled + i, reach,
                _mm_mask_mov_epi8(marks, covered,
                                  _mm_maskz_mov_epi8(kept, _mm_set1_epi8(char(t.generation)))));
        }
        put_words(now + i, reach, covered, l.now);
        if (!l.open) continue;
        put_words(start + i, reach, covered, l.start);
        put_caps(cap + i, reach, covered, l.cap);
    }
    position = dab_at;
}

template <class Way>
LUMIVAR_AVX512VL_TARGET void capped_block_sixteen(const CappedBlock& b, SInt32 o, UInt32 color,
                                                  const SInt32* table, int size, int& position) {
    const WideRun16 k{_mm512_set1_epi32(o),
                      _mm512_set1_epi32(SInt32((color >> 16) & 0xFF)),
                      _mm512_set1_epi32(SInt32((color >> 8) & 0xFF)),
                      _mm512_set1_epi32(SInt32(color & 0xFF)),
                      table,
                      size};
    CapTerms16 t{b.same, _mm512_set1_epi32(b.scale), _mm512_set1_epi32(b.slack), b.generation,
                 b.by_coverage};
    const PixelBlock& px = b.pixels;
    prefetch_starts(b);
    for (int r = 0; r < px.rows; ++r, t.same = true)
        capped_row_sixteen<Way>(
            px.dest + r * px.dest_stride, b.start + r * b.start_stride, b.cap + r * b.start_stride,
            b.settled ? b.settled + r * b.start_stride : nullptr,
            px.coverage + r * px.coverage_stride, b.grain ? b.grain(r, b.grain_data) : nullptr,
            px.cols, b, t, k, position);
}
#undef CAP_WIDE
#pragma GCC diagnostic pop
#endif

// The capped rows on the widest unit the machine has: the 512-bit one where there is one (and
// the table, where the method dithers, holds at least sixteen tokens), otherwise the 256-bit one.
template <class Way>
void capped_rows_on(const CappedBlock& b, SInt32 o, UInt32 color, const SInt32* table, int size,
                    int& position) {
#if LUMIVAR_AVX512BW
    if (gCapOnWidestUnit && lumivar_avx512vl() && (!Way::kDither || size >= 16))
        return capped_block_sixteen<Way>(b, o, color, table, size, position);
#endif
    capped_block<Way>(b, o, color, table, size, position);
}

bool capped_wide_rows(BrushVectorProc proc, const CappedBlock& b, UInt16 flags, BrushStateRec* st) {
    if (!wide_unit() || (flags & kVectorMaskModeBits) != 1) return false;
    if (pBSR->write_transparency && gTransparencyCoding) return false;
    if (proc == flat_overwrite) {
        int unused = 0;
        capped_rows_on<OverwriteWeights<1>>(b, st->opacity_16 >> 1, st->cur_color, nullptr, 0,
                                            unused);
        return true;
    }
    if (proc == grain_threshold_overwrite) {
        if (!b.grain || pBSR->write_transparency) return false;
        int unused = 0;
        capped_rows_on<ThresholdWay>(b, st->grain_16, st->cur_color & 0x00FFFFFF, nullptr, 0,
                                     unused);
        return true;
    }
    if (proc == grain_flat_opacity) {
        if (!b.grain) return false;
        int unused = 0;
        capped_rows_on<GrainFlatWeights>(b, st->opacity_16447, st->cur_color, nullptr, 0, unused);
        return true;
    }
    if (proc != pen_opacity) return false;
    DitherTokens tokens;
    if (tokens.size() < 8) return false;
    int position = tokens.position();
    capped_rows_on<OpacityWeights<1>>(b, st->opacity_16447, st->cur_color, tokens.table(),
                                      tokens.size(), position);
    tokens.set_position(position);
    return true;
}
#else
bool block_wide(BrushVectorProc, const PixelBlock&, UInt16, bool, BrushStateRec*) { return false; }
bool run_wide(BrushVectorProc, VectorBrushMessage*, BrushStateRec*) { return false; }
bool wide_unit() { return false; }
bool capped_wide_rows(BrushVectorProc, const CappedBlock&, UInt16, BrushStateRec*) { return false; }
#endif

}  // namespace

bool gCapOnWidestUnit = true;

bool paint_capped_rows(BrushVectorProc proc, const CappedBlock& block, UInt16 flags,
                       BrushStateRec* state) {
    return state && capped_wide_rows(proc, block, flags, state);
}

bool small_opacity_applies() {
    if (!wide_unit() || (pBSR->mask_mode & kVectorMaskModeBits) != 1) return false;
    if (pBSR->write_transparency && gTransparencyCoding) return false;
    const RIP::RRandomData* r = RIP::RRandomData::instance();
    return r && r->table && r->end - r->table >= 8;
}

void paint_small_opacity_block(const PixelBlock& b, const BrushStateRec* st) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (b.rows <= 0 || b.cols <= 0) return;
    DitherTokens tokens;
    int position = tokens.position();
    paint_small_block<OpacityWeights<1>>(b, st->opacity_16447, st->cur_color, tokens.table(),
                                         tokens.size(), position);
    tokens.set_position(position);
#else
    (void)b;
    (void)st;
#endif
}

void flat_overwrite(VectorBrushMessage* msg, BrushStateRec* st) {
    if (run_wide(flat_overwrite, msg, st)) return;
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
    if (run_wide(pen_opacity, msg, st)) return;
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

bool paint_block_in_place(BrushVectorProc proc, const PixelBlock& block, UInt16 flags,
                          BrushStateRec* state) {
    return block_wide(proc, block, flags, true, state);
}
