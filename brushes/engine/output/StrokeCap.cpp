#include "brushes/engine/output/StrokeCap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "LumivarRIPLib/Source/RandomData.h"
#include "brushes/BrushDefinition.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/MethodProcedures.h"
#include "brushes/engine/output/PixelBlocks.h"
#include "brushes/engine/pen/DabServices.h"
#include "brushes/engine/pen/DabShapes.h"

namespace {

// The families whose strokes build up: build-up, wet, digital wet and marker.
bool builds_up_family(short category) {
    return category == 0 || category == 6 || category == 7 || category == 8;
}

short category_of(SInt16 method) {
    struct Row {
        short category;
        std::vector<short> methods;
    };
    static const std::vector<Row> rows = {
#define METHODS(category, ...) {category, {__VA_ARGS__}},
#define MASK_SHOWN_AS(...)
#include "resources/brushes/method-categories.txt"
#undef METHODS
#undef MASK_SHOWN_AS
    };
    for (const Row& r : rows)
        for (short m : r.methods)
            if (m == method) return r.category;
    return -1;
}

// The vector procedures that lay paint with the stroke's opacity: those of the cover, eraser,
// mask and cloner methods. The wet planes an eraser also works on keep their own way.
bool paints_with_opacity(BrushVectorProc p) {
    static const BrushVectorProc capped[] = {flat_overwrite,
                                             pen_opacity,
                                             grain_flat_opacity,
                                             grain_pen_opacity,
                                             grain_bandpass_opacity,
                                             pen_remove_density,
                                             pen_increase_density,
                                             pen_mask,
                                             mask_eraser,
                                             flat_mask_overwrite,
                                             grain_pen_opacity_mask,
                                             grain_bandpass_opacity_mask,
                                             pen_zbuf_mask,
                                             grain_threshold_overwrite,
                                             grain_threshold_overwrite_mask,
                                             grain_colorize,
                                             mask_colorize,
                                             pen_eraser,
                                             clone_flat_overwrite,
                                             clone_pen_opacity,
                                             grain_clone_opacity,
                                             grain_clone_bandpass_opacity};
    for (BrushVectorProc c : capped)
        if (c == p) return true;
    return false;
}

constexpr int kSide = 240;
constexpr int kCells = kSide * kSide;

// One square of the stroke's start plane: each pixel's value when the stroke first reached it,
// and its cap: how far from there a dab of the stroke at full cover (a soft eraser's: at its
// own coverage) would take it (the farthest
// of the stroke's dabs), plus one; 0: not reached yet.
struct StartSquare {
    std::unique_ptr<UInt32[]> start{new UInt32[kCells]};
    std::unique_ptr<UInt16[]> cap{new UInt16[kCells]()};
    // The flat overwrite's settled marks (see CappedBlock::settled), of the plane's generation.
    std::unique_ptr<UInt8[]> settled{new UInt8[kCells]()};
};

// What a dab's cap follows from besides the pixel's start value and the grain and mask under it:
// while it stays, a pixel whose cap is known keeps it (a soft eraser's: under a dab that covers it
// wholly).
struct DabKey {
    SInt32 opacity, grain;
    UInt32 color;
    bool clone;
    bool operator==(const DabKey&) const = default;
};

// The threshold procedures take a pixel the whole way wherever the grain lets them, whatever
// the opacity: their cap is the opacity's share of that way.
bool ignores_opacity(BrushVectorProc p) {
    return p == grain_threshold_overwrite || p == grain_threshold_overwrite_mask;
}

struct StrokePlane {
    bool active = false;
    // The stroke's computed marks are held too (see hold_computed_marks).
    bool computed = false;
    // The stroke's opacity, 16.16, and the share of a full-cover dab's way a pixel may go.
    SInt32 opacity = 0, scale = 0x10000;
    // The caps follow the dabs' coverage: a soft eraser's stroke.
    bool by_coverage = false;
    std::unordered_map<UInt64, std::unique_ptr<StartSquare>> squares;
    // Squares of earlier strokes, cleared, for the next ones.
    std::vector<std::unique_ptr<StartSquare>> spare;
    UInt64 last_key = ~UInt64(0);
    StartSquare* last = nullptr;
    bool dab_known = false;
    DabKey dab{};
    std::vector<UInt32> before, painted;
    // A run's start values and caps side by side, for a run across squares.
    std::vector<UInt32> starts;
    std::vector<UInt16> caps;
    std::vector<UInt8> full_cover;
    // The settled marks' generation (1 to 255; marks of another are void) and the dab they hold
    // for: the flat overwrite's opacity and colour.
    UInt8 generation = 1;
    bool settled_known = false;
    UInt64 settled_for = 0;
    // The computed marks' key, and the last start value a cap was found for under it and that
    // cap (0: none; see MarkHolder).
    UInt64 mark_key = 0;
    UInt32 mark_start = 0;
    UInt16 mark_cap = 0;

    StartSquare* square(SInt32 col, SInt32 row) {
        const UInt64 key = UInt64(UInt32(col)) << 32 | UInt32(row);
        if (key == last_key) return last;
        std::unique_ptr<StartSquare>& s = squares[key];
        if (!s) {
            if (!spare.empty()) {
                s = std::move(spare.back());
                spare.pop_back();
            } else {
                s = std::make_unique<StartSquare>();
            }
        }
        last_key = key;
        last = s.get();
        return last;
    }
    // Every settled mark void, as when a pixel changes in a way they do not follow: the next
    // marks handed out are of a new generation.
    void renew() { settled_known = false; }
    // The marks of the square s at offset at for proc's dab with state, or null where the
    // method's pixels do not follow from their values alone.
    UInt8* settled(StartSquare* s, SInt32 at, BrushVectorProc proc, const BrushStateRec* state) {
        if (proc != flat_overwrite || !state) return nullptr;
        const UInt64 key = UInt64(state->opacity_16) << 32 | state->cur_color;
        if (!settled_known || key != settled_for) {
            if (++generation == 0) {
                // Marks of every generation lie about: all cleared before the first again.
                for (auto& [k, q] : squares) std::memset(q->settled.get(), 0, kCells);
                for (auto& q : spare) std::memset(q->settled.get(), 0, kCells);
                generation = 1;
            }
            settled_known = true;
            settled_for = key;
        }
        return s->settled.get() + at;
    }
    void forget() {
        renew();
        for (auto& [key, s] : squares) {
            std::memset(s->cap.get(), 0, kCells * sizeof(UInt16));
            spare.push_back(std::move(s));
        }
        squares.clear();
        last_key = ~UInt64(0);
        last = nullptr;
        dab_known = false;
        mark_cap = 0;
    }
};

StrokePlane& plane() {
    static StrokePlane p;
    return p;
}

SInt32 floor_div(SInt32 a, SInt32 b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// How far a value lies from another: its largest channel difference (bytes: their difference).
inline int distance(UInt32 a, UInt32 b) {
#if defined(__x86_64__) && defined(__GNUC__)
    // The channels' differences side by side, then the largest of the four.
    const __m128i x = _mm_cvtsi32_si128(int(a)), y = _mm_cvtsi32_si128(int(b));
    __m128i d = _mm_or_si128(_mm_subs_epu8(x, y), _mm_subs_epu8(y, x));
    d = _mm_max_epu8(d, _mm_srli_epi32(d, 16));
    d = _mm_max_epu8(d, _mm_srli_epi32(d, 8));
    return _mm_cvtsi128_si32(d) & 0xFF;
#else
    int d = 0;
    for (int k = 0; k < 32; k += 8)
        d = std::max(d, std::abs(int((a >> k) & 0xFF) - int((b >> k) & 0xFF)));
    return d;
#endif
}

// The point reach of the way from start toward v, d (above reach) being v's distance from start.
inline UInt32 toward(UInt32 start, UInt32 v, int reach, int d) {
    const int f = way_share(reach, d);
    UInt32 out = 0;
    for (int k = 0; k < 32; k += 8) {
        const int s = int((start >> k) & 0xFF), t = int((v >> k) & 0xFF);
        out |= UInt32(s + (((t - s) * f + 0x8000) >> 16)) << k;
    }
    return out;
}

// The elements of a run: pixels, or bytes Step apart (0: the step of the run).
struct Words {
    UInt32* d;
    UInt32 get(int i) const { return d[i]; }
    void set(int i, UInt32 v) const { d[i] = v; }
    UInt32* at(int i) const { return d + i; }
};
struct Bytes {
    UInt8* d;
    int step;
    UInt32 get(int i) const { return d[i * step]; }
    void set(int i, UInt32 v) const { d[i * step] = UInt8(v); }
    UInt32* at(int i) const { return reinterpret_cast<UInt32*>(d + i * step); }
};

}  // namespace

bool method_caps_stroke(SInt16 method) {
    const short category = category_of(method);
    return category >= 0 && !builds_up_family(category);
}

void begin_stroke_cap() {
    StrokePlane& p = plane();
    p.forget();
    const BrushDefinition& b = engine_bdef();
    // At full opacity the cap is the paint itself: nothing is held back.
    // The eraser's dab erases with its own procedures whatever method it names (the eraser
    // tool's brushes name the wet density removal, which only a watercolour layer takes).
    p.active = gStrokeCapOn && b.opacity < 1.0f && (b.is_eraser() || method_caps_stroke(b.pen_type));
    p.by_coverage = p.active && soft_eraser_tip(b);
    p.opacity = SInt32(std::max(b.opacity, 0.0f) * 65536.0f + 0.5f);
    // A computed brush that lays the main colour; the knives smear, the blending dabs and the
    // oil tool move and build up paint their own way, and the drip methods move paint.
    constexpr short kDripFamily = 3;
    p.computed = p.active && b.is_computed_brush() && !b.is_palette_knife() &&
                 !b.is_digital_oil_brush() && category_of(b.pen_type) != kDripFamily &&
                 b.brush_source == 0 && !b.clone_sample;
}

void end_stroke_cap() {
    StrokePlane& p = plane();
    p.active = false;
    p.forget();
}

bool stroke_cap_active() { return plane().active; }

bool computed_marks_capped() {
    const StrokePlane& p = plane();
    return p.active && p.computed;
}

bool gStrokeCapOn = true;
bool gCapInOnePass = true;
bool gCapInBlocks = true;
bool gMarksListed = true;

namespace {

// A pixel the dab took more than slack past its cap: back to where it was before the dab when
// that lay at its cap already (the usual case once the stroke has reached it), otherwise to the
// cap along the way it went.
inline UInt32 held(UInt32 now, UInt32 before, UInt32 start, int cap, int slack) {
    const int reach = cap - 1, d = distance(now, start);
    if (d <= reach + slack) return now;
    if (distance(before, start) + slack >= reach) return before;
    return toward(start, now, reach, d);
}

#if defined(__x86_64__) && defined(__GNUC__)
bool wide_unit() {
    static const bool avx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
    return avx2;
}

// distance() of eight pixels from eight others.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i distance_eight(__m256i a, __m256i b) {
    const __m256i diff = _mm256_or_si256(_mm256_subs_epu8(a, b), _mm256_subs_epu8(b, a));
    const __m256i two = _mm256_max_epu8(diff, _mm256_srli_epi32(diff, 8));
    return _mm256_and_si256(_mm256_max_epu8(two, _mm256_srli_epi32(two, 16)),
                            _mm256_set1_epi32(0xFF));
}

// held() for the first pixels of a run in groups of eight; the number done.
[[gnu::target("avx2")]] int hold_wide(UInt32* now, const UInt32* before, const UInt32* start,
                                      const UInt16* cap, int n, int slack) {
    const __m256i extra = _mm256_set1_epi32(slack), one = _mm256_set1_epi32(1);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i c =
            _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cap + i)));
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(now + i));
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(start + i));
        // Past: farther than reach + slack from the start, reach being cap - 1 (a pixel the
        // stroke has not reached, cap 0, never is).
        const __m256i past = _mm256_andnot_si256(
            _mm256_cmpeq_epi32(c, _mm256_setzero_si256()),
            _mm256_cmpgt_epi32(distance_eight(p, s),
                               _mm256_add_epi32(_mm256_sub_epi32(c, one), extra)));
        if (_mm256_testz_si256(past, past)) continue;
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(before + i));
        const __m256i at_cap = _mm256_cmpgt_epi32(_mm256_add_epi32(distance_eight(b, s), extra),
                                                  _mm256_sub_epi32(c, _mm256_set1_epi32(2)));
        const __m256i back = _mm256_and_si256(past, at_cap);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(now + i), _mm256_blendv_epi8(p, b, back));
        int rest = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_andnot_si256(at_cap, past)));
        for (; rest; rest &= rest - 1) {
            const int j = i + __builtin_ctz(unsigned(rest));
            now[j] = held(now[j], before[j], start[j], cap[j], slack);
        }
    }
    return i;
}

// The run's start pass for its first pixels in groups of eight, as capped_run's plain loop does
// it: each value kept before the dab, a covered pixel not reached before keeps its value as its
// start (its cap 1: to be found), and the open pixels (covered, and with their cap to be found
// unless the dab differs from the last) widen lo .. hi. The number done.
[[gnu::target("avx2")]] int start_wide(const UInt32* now, UInt32* before, const UInt8* coverage,
                                       UInt32* start, UInt16* cap, int n, bool same,
                                       bool by_coverage, int base, int& lo, int& hi) {
    const __m256i zero = _mm256_setzero_si256(), one16 = _mm256_set1_epi16(1);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(now + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(before + i), p);
        long long cov8;
        std::memcpy(&cov8, coverage + i, 8);
        if (cov8 == 0) continue;
        const __m256i cov = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(cov8));
        const __m256i covered =
            _mm256_xor_si256(_mm256_cmpeq_epi32(cov, zero), _mm256_set1_epi32(-1));
        const __m128i c16 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cap + i));
        const __m256i c = _mm256_cvtepu16_epi32(c16);
        const __m256i fresh = _mm256_and_si256(covered, _mm256_cmpeq_epi32(c, zero));
        if (!_mm256_testz_si256(fresh, fresh)) {
            __m256i* s = reinterpret_cast<__m256i*>(start + i);
            _mm256_storeu_si256(s, _mm256_blendv_epi8(_mm256_loadu_si256(s), p, fresh));
            // The fresh lanes' caps become 1 (the 32-bit lanes packed back to 16 bits).
            const __m128i f16 =
                _mm_packs_epi32(_mm256_castsi256_si128(fresh), _mm256_extracti128_si256(fresh, 1));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(cap + i),
                             _mm_or_si128(c16, _mm_and_si128(f16, _mm256_castsi256_si128(one16))));
        }
        __m256i open = covered;
        if (same) {
            // Open: reached before with its cap still 1, reached just now, or (by coverage)
            // covered only in part, a nearer dab may raise its cap.
            const __m256i at_one = _mm256_cmpeq_epi32(c, _mm256_set1_epi32(1));
            const __m256i part = by_coverage ? _mm256_cmpgt_epi32(_mm256_set1_epi32(255), cov)
                                             : _mm256_setzero_si256();
            open = _mm256_and_si256(covered, _mm256_or_si256(_mm256_or_si256(at_one, fresh), part));
        }
        const int bits = _mm256_movemask_ps(_mm256_castsi256_ps(open));
        if (!bits) continue;
        lo = std::min(lo, base + i + __builtin_ctz(unsigned(bits)));
        hi = base + i + 31 - __builtin_clz(unsigned(bits));
    }
    return i;
}

// Eight bytes of the cap pass's cover (the dab's coverage where open, 0 not) as all-ones or
// zero lanes; false when none is open.
[[gnu::target("avx2"), gnu::always_inline]] inline bool open_lanes(const UInt8* cover,
                                                                   __m256i& open) {
    long long c8;
    std::memcpy(&c8, cover, 8);
    open = _mm256_cmpgt_epi32(_mm256_cvtepu8_epi32(_mm_cvtsi64_si128(c8)),
                              _mm256_setzero_si256());
    return c8 != 0;
}

// The cap pass's first step for the first pixels in groups of eight: each open pixel
// (cover not 0) keeps what the dab painted and takes its start value. The number done.
[[gnu::target("avx2")]] int open_wide(UInt32* now, UInt32* painted, const UInt8* cover,
                                      const UInt32* start, int n) {
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256i open;
        if (!open_lanes(cover + i, open)) continue;
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(now + i));
        __m256i* kept = reinterpret_cast<__m256i*>(painted + i);
        _mm256_storeu_si256(kept, _mm256_blendv_epi8(_mm256_loadu_si256(kept), p, open));
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(start + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(now + i), _mm256_blendv_epi8(p, s, open));
    }
    return i;
}

// Its last step: each open pixel's cap from how far the cap pass's dab took it (scaled),
// the farthest of the stroke's, and what the dab painted put back. The number done.
[[gnu::target("avx2")]] int cap_wide(UInt32* now, const UInt32* painted, const UInt8* cover,
                                     const UInt32* start, UInt16* cap, int n, SInt32 scale) {
    const __m256i k = _mm256_set1_epi32(scale), round = _mm256_set1_epi32(0xFFFF),
                  one = _mm256_set1_epi32(1);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256i open;
        if (!open_lanes(cover + i, open)) continue;
        const __m256i full = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(now + i));
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(start + i));
        // A distance of at most 255 times a scale of at most 1.0 (16.16) stays inside 32 bits.
        const __m256i c = _mm256_add_epi32(
            _mm256_srli_epi32(
                _mm256_add_epi32(_mm256_mullo_epi32(distance_eight(full, s), k), round), 16),
            one);
        __m128i* cp = reinterpret_cast<__m128i*>(cap + i);
        const __m256i old = _mm256_cvtepu16_epi32(_mm_loadu_si128(cp));
        const __m256i now_cap = _mm256_blendv_epi8(old, _mm256_max_epi32(old, c), open);
        _mm_storeu_si128(cp, _mm_packus_epi32(_mm256_castsi256_si128(now_cap),
                                              _mm256_extracti128_si256(now_cap, 1)));
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(painted + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(now + i), _mm256_blendv_epi8(full, p, open));
    }
    return i;
}
#else
bool wide_unit() { return false; }
int hold_wide(UInt32*, const UInt32*, const UInt32*, const UInt16*, int, int) { return 0; }
int start_wide(const UInt32*, UInt32*, const UInt8*, UInt32*, UInt16*, int, bool, bool, int, int&,
               int&) {
    return 0;
}
int open_wide(UInt32*, UInt32*, const UInt8*, const UInt32*, int) { return 0; }
int cap_wide(UInt32*, const UInt32*, const UInt8*, const UInt32*, UInt16*, int, SInt32) {
    return 0;
}
#endif

// What the cap follows from besides the pixel's start value (see DabKey), and whether it is
// the last run's.
DabKey dab_key(const BrushStateRec* state, bool clone) {
    return {state ? state->opacity : 0, state ? state->grain : 0, state ? state->cur_color : 0,
            clone};
}
bool same_dab(const StrokePlane& p, const DabKey& key) {
    return p.dab_known && key == p.dab && !key.clone;
}

// A grain row that is the same for every row: the one run's.
const UInt8* run_grain(int, const void* grain) { return static_cast<const UInt8*>(grain); }

// A run's passes in one where the method knows how (paint_capped_rows): count pixels at dest
// (which may be read and written back unchanged up to dest_end) along the row from picture position
// x, y under coverage (and grain, null for none). The start values and caps of a run across squares
// are gathered side by side and put back. False, with nothing done, where the method does not know
// how.
bool capped_in_one_pass(StrokePlane& p, BrushVectorProc proc, UInt32* dest, const UInt32* dest_end,
                        const UInt8* coverage, const UInt8* grain, int n, SInt32 x, SInt32 y,
                        UInt16 flags, BrushStateRec* state, bool same) {
    constexpr int slack = 1;
    const SInt32 row = floor_div(y, kSide), v = y - row * kSide;
    const SInt32 col = floor_div(x, kSide), h = x - col * kSide;
    CappedBlock run{
        {dest, 0, const_cast<UInt32*>(dest_end), coverage, 0, 1, n, coverage, coverage + n},
        nullptr,
        nullptr,
        0,
        nullptr,
        same,
        p.scale,
        slack,
        grain ? run_grain : nullptr,
        grain};
    run.by_coverage = p.by_coverage;
    if (h + n <= kSide) {
        StartSquare* s = p.square(col, row);
        run.start = s->start.get() + v * kSide + h;
        run.cap = s->cap.get() + v * kSide + h;
        run.start_end = s->start.get() + kCells;
        run.settled = p.settled(s, v * kSide + h, proc, state);
        run.generation = p.generation;
        if (paint_capped_rows(proc, run, flags, state)) return true;
        p.renew();
        return false;
    }
    if (p.starts.size() < size_t(n)) {
        p.starts.resize(size_t(n));
        p.caps.resize(size_t(n));
    }
    run.start = p.starts.data();
    run.cap = p.caps.data();
    run.start_end = run.start + n;
    // Each piece of one square: to the side-by-side values (put back) or from them (get).
    const auto pieces = [&](bool put_back) {
        for (int i = 0; i < n;) {
            const SInt32 c = floor_div(x + i, kSide), at = x + i - c * kSide;
            const int k = std::min(n - i, int(kSide - at));
            StartSquare* q = p.square(c, row);
            UInt32* start = q->start.get() + v * kSide + at;
            UInt16* cap = q->cap.get() + v * kSide + at;
            if (put_back) {
                std::memcpy(start, run.start + i, size_t(k) * sizeof(UInt32));
                std::memcpy(cap, run.cap + i, size_t(k) * sizeof(UInt16));
            } else {
                std::memcpy(run.start + i, start, size_t(k) * sizeof(UInt32));
                std::memcpy(run.cap + i, cap, size_t(k) * sizeof(UInt16));
            }
            i += k;
        }
    };
    // Painted without the marks, which the pixels no longer follow.
    p.renew();
    pieces(false);
    if (!paint_capped_rows(proc, run, flags, state)) return false;
    pieces(true);
    return true;
}

template <class E>
void capped_run(StrokePlane& p, BrushVectorProc proc, VectorBrushMessage* msg, BrushStateRec* state,
                const E& e) {
    const int n = msg->count;
    const UInt8* coverage = msg->coverage;
    // The run in pieces of one square each.
    const SInt32 y = msg->y, row = floor_div(y, kSide), v = y - row * kSide;
    const auto pieces = [&](int from, int to, auto&& f) {
        for (int i = from; i < to;) {
            const SInt32 x = msg->x + i, col = floor_div(x, kSide), h = x - col * kSide;
            const int k = std::min(to - i, int(kSide - h));
            StartSquare* s = p.square(col, row);
            f(i, k, s->start.get() + v * kSide + h - i, s->cap.get() + v * kSide + h - i);
            i += k;
        }
    };
    const auto each_piece = [&](auto&& f) { pieces(0, n, f); };
    // What the cap follows from besides the pixel's start value; a pixel whose cap is known
    // keeps it while that stays. A clone's source may move under the pixels from dab to dab.
    const DabKey key = dab_key(state, msg->clone != nullptr);
    const bool same = same_dab(p, key);
    p.dab = key;
    p.dab_known = true;
    if constexpr (std::is_same_v<E, Words>)
        if (gCapInOnePass &&
            capped_in_one_pass(p, proc, msg->dest, msg->dest + n, coverage, msg->grain, n, msg->x,
                               msg->y, msg->flags, state, same))
            return;
    // Painted by the separate passes, which keep no settled marks.
    p.renew();
    // A pixel the stroke covers for the first time keeps its value as its start. The pixels
    // whose cap is to be found are open.
    if (p.before.size() < size_t(n)) {
        p.before.resize(size_t(n));
        p.painted.resize(size_t(n));
        p.full_cover.resize(size_t(n));
    }
    UInt32* before = p.before.data();
    int lo = n, hi = -1;
    constexpr bool words = std::is_same_v<E, Words>;
    const bool wide = words && wide_unit();
    each_piece([&](int i, int k, UInt32* start, UInt16* cap) {
        int from = i;
        if constexpr (words)
            if (wide)
                from += start_wide(e.d + i, before + i, coverage + i, start + i, cap + i, k, same,
                                   p.by_coverage, i, lo, hi);
        for (int j = from; j < i + k; ++j) {
            before[j] = e.get(j);
            if (!coverage[j]) continue;
            if (cap[j] == 0) {
                start[j] = e.get(j);
                cap[j] = 1;
            }
            if (same && cap[j] != 1 && (!p.by_coverage || coverage[j] == 255)) continue;
            lo = std::min(lo, j);
            hi = j;
        }
    });
    // The dab as it paints uncapped.
    proc(msg, state);
    if (hi >= lo) {
        // The cap of the open pixels: the same dab at full cover (by coverage: at its own), with
        // the grain and mask it meets there, painted from their start values without moving the
        // dither table on; only the part of the run that holds them.
        UInt32* painted = p.painted.data();
        UInt8* cover = p.full_cover.data();
        pieces(lo, hi + 1, [&](int i, int k, UInt32* start, UInt16* cap) {
            for (int j = i; j < i + k; ++j) {
                const bool known = same && cap[j] != 1 && (!p.by_coverage || coverage[j] == 255);
                cover[j] = !coverage[j] || known ? UInt8(0) : p.by_coverage ? coverage[j] : UInt8(255);
            }
            int j = i;
            if constexpr (words)
                if (wide) j += open_wide(e.d + i, painted + i, cover + i, start + i, k);
            for (; j < i + k; ++j) {
                if (!cover[j]) continue;
                painted[j] = e.get(j);
                e.set(j, start[j]);
            }
        });
        VectorBrushMessage full = *msg;
        full.count = SInt16(hi + 1 - lo);
        full.x = SInt16(msg->x + lo);
        full.dest = e.at(lo);
        full.coverage = cover + lo;
        if (full.grain) full.grain += lo;
        for (UInt32** q : {&full.clone, &full.depth, &full.wet, &full.mask})
            if (*q) *q += lo;
        RIP::RRandomData* random = RIP::RRandomData::instance();
        SInt32* next = random ? random->next : nullptr;
        proc(&full, state);
        if (random) random->next = next;
        pieces(lo, hi + 1, [&](int i, int k, UInt32* start, UInt16* cap) {
            int from = i;
            if constexpr (words)
                if (wide)
                    from +=
                        cap_wide(e.d + i, painted + i, cover + i, start + i, cap + i, k, p.scale);
            for (int j = from; j < i + k; ++j) {
                if (!cover[j]) continue;
                const int c =
                    int((SInt64(distance(e.get(j), start[j])) * p.scale + 0xFFFF) >> 16) + 1;
                if (c > cap[j]) cap[j] = UInt16(c);
                e.set(j, painted[j]);
            }
        });
    }
    // Each pixel the dab took past its cap (by more than the rounding of one step) is held
    // there.
    constexpr int slack = 1;
    each_piece([&](int i, int k, UInt32* start, UInt16* cap) {
        int j = i;
        if constexpr (words)
            if (wide) j += hold_wide(e.d + i, before + i, start + i, cap + i, k, slack);
        for (; j < i + k; ++j)
            if (coverage[j] && cap[j]) e.set(j, held(e.get(j), before[j], start[j], cap[j], slack));
    });
}

}  // namespace

void paint_run(BrushVectorProc proc, VectorBrushMessage* msg, BrushStateRec* state, int byte_step) {
    StrokePlane& p = plane();
    // The stroke's runs mostly come with the same procedure.
    static BrushVectorProc last_proc = nullptr;
    static bool last_capped = false, last_scaled = false;
    if (p.active && proc != last_proc) {
        last_proc = proc;
        last_capped = paints_with_opacity(proc);
        last_scaled = ignores_opacity(proc);
    }
    p.scale = last_scaled ? p.opacity : 0x10000;
    if (!p.active || msg->count <= 0 || !last_capped) {
        // Paint the cap does not hold changes pixels as the settled marks do not follow.
        if (p.active && msg->count > 0) p.renew();
        proc(msg, state);
        return;
    }
    if (byte_step)
        capped_run(p, proc, msg, state, Bytes{reinterpret_cast<UInt8*>(msg->dest), byte_step});
    else
        capped_run(p, proc, msg, state, Words{msg->dest});
}

namespace {

// A computed mark's pixel held by the cap: now, the mark's value of a pixel that was was before
// it, whose start value and cap are start and cap.
struct MarkHolder {
    StrokePlane& plane;
    UInt32 (*full)(UInt32 start, const void* data);
    const void* data;
    // The last start value a cap was found for and that cap (0: none), kept from mark to mark
    // while the key stays.
    UInt32 known_start;
    UInt16 known_cap;

    MarkHolder(StrokePlane& p, UInt32 (*f)(UInt32, const void*), const void* d, UInt64 key)
        : plane(p),
          full(f),
          data(d),
          known_start(p.mark_start),
          known_cap(key == p.mark_key ? p.mark_cap : 0) {
        p.mark_key = key;
    }
    ~MarkHolder() {
        plane.mark_start = known_start;
        plane.mark_cap = known_cap;
    }

    UInt32 hold(UInt32& start, UInt16& cap, UInt32 now, UInt32 was) {
        constexpr int slack = 1;
        // A pixel first reached keeps its value before as its start, chosen by a mask: half the
        // pixels of a spray are fresh, in no order a branch could foresee.
        const bool fresh = cap == 0;
        const UInt32 pick = 0u - UInt32(fresh);
        // Neighbours mostly start alike: the last start's cap serves again (the start sought
        // chosen by the mask too, so that only a new one is branched on).
        const UInt32 sought = (was & pick) | (known_start & ~pick);
        if ((sought != known_start) | (fresh & (known_cap == 0))) {
            known_start = was;
            known_cap = UInt16(distance(full(was, data), was) + 1);
        }
        const UInt32 first = (was & pick) | (start & ~pick);
        const UInt16 most = UInt16((known_cap & pick) | (cap & ~pick));
        start = first;
        cap = most;
        return held(now, was, first, most, slack);
    }
};

}  // namespace

namespace {

// hold_computed_marks over pixels of either kind: 32-bit words, or a mask's bytes (a byte's
// value its word's, the others 0).
template <typename Pixel>
void hold_marks(Pixel* pixels, int row_stride, SInt32 x, SInt32 y, int width, int height,
                const Pixel* before, UInt32 (*full)(UInt32 start, const void* data), const void* data,
                UInt64 key) {
    StrokePlane& p = plane();
    if (!p.active || !p.computed) return;
    MarkHolder holder(p, full, data, key);
    for (int r = 0; r < height; ++r) {
        Pixel* now = pixels + r * row_stride;
        const Pixel* was = before + r * width;
        const SInt32 py = y + r, row = floor_div(py, kSide), v = py - row * kSide;
        for (int i = 0; i < width;) {
            const SInt32 px = x + i, col = floor_div(px, kSide), h = px - col * kSide;
            const int k = std::min(width - i, int(kSide - h));
            StartSquare* s = p.square(col, row);
            UInt32* start = s->start.get() + v * kSide + h - i;
            UInt16* cap = s->cap.get() + v * kSide + h - i;
            for (int j = i; j < i + k; ++j) {
                // A mark covers little of its rectangle: eight pixels it left alone at a time.
                if ((j - i) % 8 == 0 && j + 8 <= i + k &&
                    std::memcmp(now + j, was + j, 8 * sizeof(Pixel)) == 0) {
                    j += 7;
                    continue;
                }
                if (now[j] != was[j]) now[j] = Pixel(holder.hold(start[j], cap[j], now[j], was[j]));
            }
            i += k;
        }
    }
}

}  // namespace

void hold_computed_marks(UInt32* pixels, int row_words, SInt32 x, SInt32 y, int width, int height,
                         const UInt32* before, UInt32 (*full)(UInt32 start, const void* data),
                         const void* data, UInt64 key) {
    hold_marks(pixels, row_words, x, y, width, height, before, full, data, key);
}

void hold_computed_mask_marks(UInt8* bytes, int row_bytes, SInt32 x, SInt32 y, int width, int height,
                              const UInt8* before, UInt32 (*full)(UInt32 start, const void* data),
                              const void* data, UInt64 key) {
    hold_marks(bytes, row_bytes, x, y, width, height, before, full, data, key);
}

bool ask_for_mark_starts(SInt32 x, SInt32 y, MarkChanges& changes) {
    StrokePlane& p = plane();
    if (!p.active || !p.computed) return false;
    // The tile lies in one square.
    StartSquare* s = p.square(floor_div(x, kSide), floor_div(y, kSide));
    changes.start = s->start.get();
    changes.cap = s->cap.get();
#if defined(__x86_64__) && defined(__GNUC__)
    // Asked for now, they arrive while the mark paints.
    for (int r = changes.top; r < changes.bottom; ++r) {
        const int first = r * kSide + changes.left, last = r * kSide + changes.right - 1;
        for (int at : {first, last}) {
            _mm_prefetch(reinterpret_cast<const char*>(changes.start + at), _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(changes.cap + at), _MM_HINT_T0);
        }
    }
#endif
    return true;
}

void hold_listed_marks(UInt32* pixels, const MarkChanges& changes,
                       UInt32 (*full)(UInt32 start, const void* data), const void* data,
                       UInt64 key) {
    if (changes.count == 0 || !changes.start) return;
    MarkHolder holder(plane(), full, data, key);
    // Kept apart from the memory the hold writes, so not read again at every pixel.
    UInt32* start = changes.start;
    UInt16* cap = changes.cap;
    const int n = changes.count;
    for (int k = 0; k < n; ++k) {
        const int at = changes.at[k];
        pixels[at] = holder.hold(start[at], cap[at], pixels[at], changes.was[k]);
    }
}

namespace {

// Where a block's grain rows come from: the paper under each row, asked for as the row is painted.
struct BlockGrain {
    SInt32 x, y;
    int cols;
};
const UInt8* block_grain(int r, const void* data) {
    const BlockGrain& g = *static_cast<const BlockGrain*>(data);
    return brush_get_grain(SInt16(g.x), SInt16(g.y + r), SInt16(g.cols));
}

}  // namespace

bool paint_capped_block(BrushVectorProc proc, const PixelBlock& block, SInt32 x, SInt32 y,
                        UInt16 flags, BrushStateRec* state) {
    StrokePlane& p = plane();
    const bool grain = flags & kVectorGrainPresent;
    const bool knows = grain ? proc == grain_flat_opacity || proc == grain_threshold_overwrite
                             : proc == pen_opacity || proc == flat_overwrite;
    if (!p.active || !gCapInOnePass || !knows) return false;
    if (block.rows <= 0 || block.cols <= 0) return true;
    p.scale = ignores_opacity(proc) ? p.opacity : 0x10000;
    const DabKey key = dab_key(state, false);
    // Only the first row can meet a dab other than the last run's.
    bool same = same_dab(p, key);
    const SInt32 row = floor_div(y, kSide), col = floor_div(x, kSide);
    if (gCapInBlocks && row == floor_div(y + block.rows - 1, kSide) &&
        col == floor_div(x + block.cols - 1, kSide)) {
        // The block inside one square of the start plane: its rows in one call.
        constexpr int slack = 1;
        StartSquare* s = p.square(col, row);
        const SInt32 at = (y - row * kSide) * kSide + (x - col * kSide);
        const BlockGrain rows{x, y, block.cols};
        CappedBlock capped{block,
                           s->start.get() + at,
                           s->cap.get() + at,
                           kSide,
                           s->start.get() + kCells,
                           same,
                           p.scale,
                           slack,
                           grain ? block_grain : nullptr,
                           &rows};
        capped.settled = p.settled(s, at, proc, state);
        capped.generation = p.generation;
        capped.by_coverage = p.by_coverage;
        if (!paint_capped_rows(proc, capped, flags, state)) {
            p.renew();
            return false;
        }
    } else {
        for (int r = 0; r < block.rows; ++r, same = true)
            if (!capped_in_one_pass(
                    p, proc, block.dest + r * block.dest_stride, block.dest_end,
                    block.coverage + r * block.coverage_stride,
                    grain ? brush_get_grain(SInt16(x), SInt16(y + r), SInt16(block.cols)) : nullptr,
                    block.cols, x, y + r, flags, state, same))
                // The method's way is the same for every row: none is painted when the first is
                // not.
                return false;
    }
    p.dab = key;
    p.dab_known = true;
    return true;
}
