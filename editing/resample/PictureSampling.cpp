#include "editing/resample/PictureSampling.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "LumivarRIPLib/Source/Mip/PictureAccess.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/canvas/Canvas.h"
#include "document/compositing/Composite.h"
#include "document/undo/UndoStore.h"
#include "editing/resample/ResampleKernels.h"

namespace {

constexpr long kOne = 65536;
constexpr long kTile = kTileSize;
constexpr long kFit2x2 = 0x10001, kFit4x4 = 3 * kOne + 1;
constexpr PictureLayerType kWetPlane = 3, kWaterPlane = 1, kDepthPlane = 2;

long FloorDiv(long a, long b) {
    const long q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// What one sample needs of a picture and one of its planes.
struct Source {
    IPictureDatabase* db = nullptr;
    long w = 0, h = 0;
    PicturePattern pattern;
    bool wraps() const { return pattern.wrap && pattern.wrapMode >= 1 && pattern.wrapMode <= 3; }
};

bool SourceOf(picture* p, PictureLayerType plane, Source& s) {
    IPictureAccess* access = RIP_GetPictureAccess();
    if (!p || !access) return false;
    s.db = access->Plane(p, plane);
    if (!s.db || !s.db->IsValid()) return false;
    s.w = access->Width(p);
    s.h = access->Height(p);
    s.pattern = access->Pattern(p);
    return s.w > 0 && s.h > 0;
}

// The bounds positions are fitted to, in 16.16.
struct Bounds {
    long left, top, right, bottom, shift;
};

Bounds BoundsOf(const Source& s, const FixRect* r, long shift) {
    if (r) return {r->left, r->top, r->right, r->bottom, shift};
    return {0, 0, s.w * kOne, s.h * kOne, long(s.pattern.brickOffset) * kOne};
}

long WrapInto(long v, long low, long size, long& periods) {
    periods = FloorDiv(v - low, size);
    return v - periods * size;
}

// Brings (x, y) into b: clamped so that a neighbourhood reaching extent − 1/65536 beyond it
// stays inside, or wrapped by the pattern mode. Shifted rows and columns move back by the
// shift for every period, as the seams between tiles do, so that a pattern reads the same
// across its band edges.
void Fit(const Source& s, const Bounds& b, long extent, long& x, long& y) {
    const long W = b.right - b.left, H = b.bottom - b.top;
    if (!s.wraps() || W <= 0 || H <= 0) {
        // Pictures narrower or lower than the neighbourhood start it at their first pixel.
        x = std::max(std::min(std::max(x, b.left), b.right - extent), b.left);
        y = std::max(std::min(std::max(y, b.top), b.bottom - extent), b.top);
        return;
    }
    long k = 0, unused = 0;
    switch (s.pattern.wrapMode) {
        case 1:
            y = WrapInto(y, b.top, H, unused);
            x = WrapInto(x, b.left, W, unused);
            break;
        case 2:
            y = WrapInto(y, b.top, H, k);
            x = WrapInto(x - long(SInt16(k)) * b.shift, b.left, W, unused);
            break;
        case 3:
            x = WrapInto(x, b.left, W, k);
            y = WrapInto(y - long(SInt16(k)) * b.shift, b.top, H, unused);
            break;
    }
}

long Mod(long v, long n) {
    const long m = v % n;
    return m < 0 ? m + n : m;
}

// A block inside one tile. Pinned, the tile is held against another thread's taking it back
// while it is read (the bicubic samplers serve worker threads); otherwise a resident tile is
// read as it is, since only a load on the calling thread could take it back. A constant tile
// gives its value without being loaded. False when the tile cannot be had.
bool ReadBlock(IPictureDatabase* db, long row, long col, int rows, int cols, UInt32* out,
               bool pinned) {
    if (pinned) return db->GetTileBlock(short(row), short(col), short(rows), short(cols), out);
    if (row < 0 || col < 0) return false;
    const long tc = col / kTile, tr = row / kTile;
    if (tc >= db->GetXTiles() || tr >= db->GetYTiles()) return false;
    ITileControl* e = db->GetTileControl(int(tr * db->GetXTiles() + tc));
    if (e->IsConstant()) {
        std::fill_n(out, rows * cols, e->GetConstValue());
        return true;
    }
    ITile* t = db->GetLoadTile(short(tc), short(tr), false, nullptr);
    if (!t) return false;
    const UInt32* d = t->GetData() + (row % kTile) * kTile + col % kTile;
    for (int r = 0; r < rows; ++r, d += kTile, out += cols) std::copy(d, d + cols, out);
    return true;
}

// An n × n block at (col, row) inside the picture, read straight from its tile, or tile by
// tile where it crosses tile edges.
bool ReadSquare(IPictureDatabase* db, long row, long col, int n, UInt32* out, bool pinned) {
    const int rowsHere = int(std::min<long>(n, kTile - row % kTile));
    const int colsHere = int(std::min<long>(n, kTile - col % kTile));
    if (rowsHere == n && colsHere == n) return ReadBlock(db, row, col, n, n, out, pinned);
    const int rowSplit[2] = {rowsHere, n - rowsHere}, colSplit[2] = {colsHere, n - colsHere};
    UInt32 piece[16];
    for (int a = 0, r0 = 0; a < 2; r0 += rowSplit[a], ++a) {
        if (rowSplit[a] == 0) continue;
        for (int b = 0, c0 = 0; b < 2; c0 += colSplit[b], ++b) {
            if (colSplit[b] == 0) continue;
            if (!ReadBlock(db, row + r0, col + c0, rowSplit[a], colSplit[b], piece, pinned))
                return false;
            for (int r = 0; r < rowSplit[a]; ++r)
                std::copy(piece + r * colSplit[b], piece + (r + 1) * colSplit[b],
                          out + (r0 + r) * n + c0);
        }
    }
    return true;
}

// The 2 × 2 block whose upper-left pixel is (xi, yi): top-left, top-right, bottom-left,
// bottom-right; seams of a pattern and pictures narrower than the block pixel by pixel.
bool Fetch2x2(const Source& s, long xi, long yi, UInt32* px) {
    IPictureDatabase* db = s.db;
    const bool wraps = s.wraps();
    const bool seam = wraps && (xi >= s.w - 1 || yi >= s.h - 1);
    const bool narrow = !wraps && (xi + 1 >= s.w || yi + 1 >= s.h);
    if (!seam && !narrow) return ReadSquare(db, yi, xi, 2, px, false);
    long cx[4], cy[4];  // in the order of px
    if (narrow) {
        const long x1 = std::min(xi + 1, s.w - 1), y1 = std::min(yi + 1, s.h - 1);
        const long xs[4] = {xi, x1, xi, x1}, ys[4] = {yi, yi, y1, y1};
        std::copy(xs, xs + 4, cx);
        std::copy(ys, ys + 4, cy);
    } else {
        const long lastX = s.w - 1, lastY = s.h - 1, o = s.pattern.brickOffset;
        const long nextX = xi >= lastX ? 0 : xi + 1, nextY = yi >= lastY ? 0 : yi + 1;
        long xs[4] = {xi, nextX, xi, nextX}, ys[4] = {yi, yi, nextY, nextY};
        if (s.pattern.wrapMode == 2 && yi >= lastY) {
            const long x2 = Mod(xi - o, s.w);
            xs[2] = x2;
            xs[3] = x2 >= lastX ? 0 : x2 + 1;
        } else if (s.pattern.wrapMode == 3 && xi >= lastX) {
            const long y2 = Mod(yi - o, s.h);
            ys[1] = y2;
            ys[3] = y2 >= lastY ? 0 : y2 + 1;
        }
        std::copy(xs, xs + 4, cx);
        std::copy(ys, ys + 4, cy);
    }
    for (int i = 0; i < 4; ++i)
        if (!ReadBlock(db, cy[i], cx[i], 1, 1, px + i, false)) return false;
    return true;
}

// A fitted 2 × 2 sample: the block and the full 16-bit fractions.
struct Sample2x2 {
    UInt32 px[4];
    long fx16, fy16;
};

bool Take2x2(const Source& s, const FixRect* r, long shift, long x, long y, Sample2x2& out) {
    x -= kOne / 2;
    y -= kOne / 2;
    Fit(s, BoundsOf(s, r, shift), kFit2x2, x, y);
    out.fx16 = x & 0xFFFF;
    out.fy16 = y & 0xFFFF;
    return Fetch2x2(s, x >> 16, y >> 16, out.px);
}

bool Take2x2(picture* p, PictureLayerType plane, long x, long y, Sample2x2& out) {
    Source s;
    return SourceOf(p, plane, s) && Take2x2(s, nullptr, 0, x, y, out);
}

// a + ⌊(b − a)·f / 2^bits⌋ with ⌊ ⌋ toward minus infinity, exact for every field width.
inline SInt64 Lerp(SInt64 a, SInt64 b, SInt64 f, int bits) { return a + (((b - a) * f) >> bits); }

// The integer bilinear rule over the bit fields at shifts of the given width, columns first.
UInt32 BlendFields(const UInt32* px, long fx15, long fy15, const int* shifts, int count,
                   UInt32 mask) {
    UInt32 out = 0;
    for (int i = 0; i < count; ++i) {
        const int sh = shifts[i];
        auto f = [&](int t) { return SInt64((px[t] >> sh) & mask); };
        const SInt64 left = Lerp(f(0), f(2), fy15, 15), right = Lerp(f(1), f(3), fy15, 15);
        out |= UInt32(Lerp(left, right, fx15, 15) & mask) << sh;
    }
    return out;
}

constexpr int kBytes[4] = {0, 8, 16, 24}, kHalves[2] = {0, 16}, kDyes[3] = {20, 10, 0};

// BlendFields over all four bytes. With fractions below 2^15 (every neighbourhood's), the four
// channels of both columns go through at once: byte differences times such a fraction stay
// exact in 32 bits, and the arithmetic shift floors as Lerp does, so the bytes are the same.
UInt32 BlendBytes(const UInt32* px, long fx15, long fy15) {
#if defined(__SSE2__)
    if (UInt64(fx15) < 0x8000 && UInt64(fy15) < 0x8000) {
        const __m128i zero = _mm_setzero_si128();
        // 16-bit lanes 0 to 3 the first column's bytes, 4 to 7 the second's.
        const __m128i upper = _mm_unpacklo_epi8(
            _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(px[0])), _mm_cvtsi32_si128(int(px[1]))), zero);
        const __m128i lower = _mm_unpacklo_epi8(
            _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(px[2])), _mm_cvtsi32_si128(int(px[3]))), zero);
        const __m128i fy = _mm_set1_epi16(short(fy15)), fx = _mm_set1_epi16(short(fx15));
        // a + ((b - a) * f >> 15) in 32-bit lanes, from 16-bit differences.
        auto step = [](__m128i d, __m128i f, int high) {
            const __m128i lo = _mm_mullo_epi16(d, f), hi = _mm_mulhi_epi16(d, f);
            return _mm_srai_epi32(high ? _mm_unpackhi_epi16(lo, hi) : _mm_unpacklo_epi16(lo, hi), 15);
        };
        const __m128i down = _mm_sub_epi16(lower, upper);
        const __m128i left = _mm_add_epi32(_mm_unpacklo_epi16(upper, zero), step(down, fy, 0));
        const __m128i right = _mm_add_epi32(_mm_unpackhi_epi16(upper, zero), step(down, fy, 1));
        const __m128i across = _mm_packs_epi32(_mm_sub_epi32(right, left), zero);
        const __m128i out = _mm_add_epi32(left, step(across, fx, 0));
        const __m128i words = _mm_packs_epi32(out, zero);
        return UInt32(_mm_cvtsi128_si32(_mm_packus_epi16(words, zero)));
    }
#endif
    return BlendFields(px, fx15, fy15, kBytes, 4, 0xFF);
}

UInt32 Byte(UInt32 v, int shift) { return (v >> shift) & 0xFF; }

// One channel in 1/16 units: truncated, or rounded at both steps.
SInt64 Sixteenths(const UInt32* px, int shift, long fx15, long fy15, bool rounded) {
    auto c = [&](int t) { return SInt64(Byte(px[t], shift)); };
    const SInt64 fyRound = rounded ? 1024 : 0, fxRound = rounded ? 16384 : 0;
    const SInt64 left = 16 * c(0) + (((c(2) - c(0)) * fy15 + fyRound) >> 11);
    const SInt64 right = 16 * c(1) + (((c(3) - c(1)) * fy15 + fyRound) >> 11);
    return left + (((right - left) * fx15 + fxRound) >> 15);
}

// Transparency-aware blending of the colour channels: colour comes only from corners whose
// transparency byte is not the fully transparent one; the transparency byte blends plainly.
// sixteenths: results in rounded 1/16 units, else packed bytes.
struct ColourOut {
    SInt64 c[4];  // blue, green, red, transparency
};

ColourOut BlendTransparent(const UInt32* px, long fx15, long fy15, UInt32 transparent,
                           bool sixteenths) {
    const int unit = sixteenths ? 16 : 1;
    auto clear = [&](int t) { return (px[t] >> 24) == transparent; };
    auto blend = [&](SInt64 a, SInt64 b, long f) {
        return sixteenths ? a + (((b - a) * f + 16384) >> 15) : Lerp(a, b, f, 15);
    };
    ColourOut out{};
    for (int ch = 0; ch < 3; ++ch) {
        const int sh = kBytes[ch];
        // Each column, upper over lower, then across.
        SInt64 column[2];
        bool empty[2];
        for (int side = 0; side < 2; ++side) {
            const int up = side, down = side + 2;
            const SInt64 a = SInt64(Byte(px[up], sh)), b = SInt64(Byte(px[down], sh));
            empty[side] = clear(up) && clear(down);
            if (empty[side])
                column[side] = 0;
            else if (clear(up))
                column[side] = b * unit;
            else if (clear(down))
                column[side] = a * unit;
            else
                column[side] = sixteenths ? 16 * a + (((b - a) * fy15 + 1024) >> 11)
                                          : Lerp(a, b, fy15, 15);
        }
        if (empty[0] && empty[1])
            out.c[ch] = 0;
        else if (empty[0])
            out.c[ch] = column[1];
        else if (empty[1])
            out.c[ch] = column[0];
        else
            out.c[ch] = blend(column[0], column[1], fx15);
    }
    if (sixteenths) {
        out.c[3] = Sixteenths(px, 24, fx15, fy15, true);
    } else {
        const int sh[1] = {24};
        out.c[3] = BlendFields(px, fx15, fy15, sh, 1, 0xFF) >> 24;
    }
    return out;
}

UInt32 TransparentByte(picture* p) {
    IPictureAccess* access = RIP_GetPictureAccess();
    return access && access->Floating(p) && access->ItemMaskInverted(p) ? 0 : 255;
}

// ---- 4 × 4

bool Fetch4x4(picture* p, PictureLayerType plane, const Source& s, long xi, long yi,
              UInt32 (*rows)[4]) {
    IPictureDatabase* db = s.db;
    if (s.wraps() && (xi >= s.w - 3 || yi >= s.h - 3)) {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                rows[r][c] = load_pixel_layer(p, plane, SInt16(xi + c), SInt16(yi + r));
        return true;
    }
    if (!s.wraps() && (xi + 3 >= s.w || yi + 3 >= s.h)) {
        // Narrower or lower than the block: the edge pixels repeat.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                if (!ReadBlock(db, std::min(yi + r, s.h - 1), std::min(xi + c, s.w - 1), 1, 1,
                               &rows[r][c], true))
                    return false;
        return true;
    }
    return ReadSquare(db, yi, xi, 4, &rows[0][0], true);
}

bool Take4x4(picture* p, PictureLayerType plane, const Source& s, const FixRect* r, long shift,
             long x, long y, UInt32 (*rows)[4], long& fx16, long& fy16) {
    x -= 3 * kOne / 2;
    y -= 3 * kOne / 2;
    Fit(s, BoundsOf(s, r, shift), kFit4x4, x, y);
    fx16 = x & 0xFFFF;
    fy16 = y & 0xFFFF;
    return Fetch4x4(p, plane, s, x >> 16, y >> 16, rows);
}

// The separable bicubic sum of one channel read by value.
template <class T, class Value>
T Bicubic(const UInt32* const* rows, UInt16 fx, UInt16 fy, Value value) {
    if (!cubic_4x4_table) return 0;  // before start-up has built the weights
    const float* u = cubic_4x4_table[fy >> 4];
    const float* h = cubic_4x4_table[fx >> 4];
    T sum = 0;
    for (int j = 0; j < 4; ++j) {
        T column = 0;
        for (int i = 0; i < 4; ++i) column += T(u[i]) * T(value(rows[i][j]));
        sum += column * T(h[j]);
    }
    return sum;
}

template <class T>
T ClampRange(T v, T low, T high) {
    return v > high ? high : v < low ? low : v;
}

UInt32 FloatBits(float f) {
    UInt32 bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}
float AsFloat(UInt32 bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

UInt32 Cubic4x4ByType(IPictureDatabase* db, const UInt32* const* rows, UInt16 fx, UInt16 fy) {
    switch (db->GetType()) {
        case 0:
            return interpolate_4x4_neighborhood(rows[0], rows[1], rows[2], rows[3], fx, fy);
        case 2:
            return interpolate_4x4_neighborhood_long(db, rows[0], rows[1], rows[2], rows[3], fx,
                                                     fy);
        case 3:
            return interpolate_4x4_neighborhood_float(db, rows[0], rows[1], rows[2], rows[3], fx,
                                                      fy);
        case 5:
            return interpolate_4x4_neighborhood_dyes(rows[0], rows[1], rows[2], rows[3], fx, fy);
        default:
            return 0;
    }
}

// Empty pixels (clear black) read as white, so that a layer's edges fade towards paper.
constexpr UInt32 kEmptyPixel = 0xFF000000u, kPaperPixel = 0xFFFFFFFFu;
void EmptyAsPaper(UInt32* px, size_t n) {
    for (size_t i = 0; i < n; ++i) px[i] = px[i] == kEmptyPixel ? kPaperPixel : px[i];
}

UInt32 CubicPlane(picture* p, PictureLayerType plane, long x, long y, bool bytesOnly,
                  bool paper = false) {
    Source s;
    if (!SourceOf(p, plane, s) || !cubic_4x4_table) return 0;
    UInt32 block[4][4];
    long fx = 0, fy = 0;
    if (!Take4x4(p, plane, s, nullptr, 0, x, y, block, fx, fy)) return 0;
    if (paper) EmptyAsPaper(&block[0][0], 16);
    const UInt32* rows[4] = {block[0], block[1], block[2], block[3]};
    if (bytesOnly)
        return interpolate_4x4_neighborhood(rows[0], rows[1], rows[2], rows[3], UInt16(fx),
                                            UInt16(fy));
    return Cubic4x4ByType(s.db, rows, UInt16(fx), UInt16(fy));
}

// CubicPlane at count positions. Where no repeat wraps them and every 4 x 4 square lies clear
// of the picture's far edges, the squares come from one block read tile by tile for the run
// (a dab's samples crowd together); otherwise each is sampled by itself. The fitted positions,
// fractions and sums are CubicPlane's, so each value is the one it gives.
// A run's 4 x 4 squares in the block read for it: each square's upper-left pixel as its place
// in the block, and its fractions.
struct CubicRunSquares {
    const UInt32* block;
    long bw, bh;
    const SInt32* at;
    const UInt16 *fx, *fy;
    int count;
    // Or, where no position is clamped and the squares crowd together (at and the fractions
    // then null), the positions, from which each square's place in the block (top, left) and
    // fractions follow less half.
    const SInt32 *x = nullptr, *y = nullptr;
    SInt32 half = 0, top = 0, left = 0;
};
void (*cubic_bytes_run())(const CubicRunSquares&, UInt32*);
void cubic_bytes_run_base(const CubicRunSquares& q, UInt32* out);

// The least and greatest of a run's positions, and each square's place in a block (top, left,
// bw wide) and fractions where no position needs clamping: loops the compiler runs in vector
// lanes, compiled for the wide ones where the processor has them.
struct RunBounds {
    SInt32 loX, hiX, loY, hiY;
};
[[gnu::always_inline]] inline RunBounds run_bounds_body(const SInt32* x, const SInt32* y,
                                                        int count) {
    SInt32 loX = INT_MAX, hiX = INT_MIN, loY = INT_MAX, hiY = INT_MIN;
    for (int i = 0; i < count; ++i) {
        loX = std::min(loX, x[i]);
        hiX = std::max(hiX, x[i]);
        loY = std::min(loY, y[i]);
        hiY = std::max(hiY, y[i]);
    }
    return {loX, hiX, loY, hiY};
}
[[gnu::always_inline]] inline void run_squares_body(const SInt32* x, const SInt32* y, int count,
                                                    SInt32 half, SInt32 top, SInt32 left, SInt32 bw,
                                                    SInt32* __restrict at, UInt16* __restrict fx,
                                                    UInt16* __restrict fy) {
    for (int i = 0; i < count; ++i) {
        const SInt32 X = x[i] - half, Y = y[i] - half;
        fx[i] = UInt16(X & 0xFFFF);
        fy[i] = UInt16(Y & 0xFFFF);
        at[i] = ((Y >> 16) - top) * bw + ((X >> 16) - left);
    }
}
using RunBoundsOf = RunBounds (*)(const SInt32*, const SInt32*, int);
using RunSquaresOf = void (*)(const SInt32*, const SInt32*, int, SInt32, SInt32, SInt32, SInt32,
                              SInt32*, UInt16*, UInt16*);
RunBounds run_bounds_base(const SInt32* x, const SInt32* y, int count) {
    return run_bounds_body(x, y, count);
}
void run_squares_base(const SInt32* x, const SInt32* y, int count, SInt32 half, SInt32 top,
                      SInt32 left, SInt32 bw, SInt32* at, UInt16* fx, UInt16* fy) {
    run_squares_body(x, y, count, half, top, left, bw, at, fx, fy);
}
#if defined(__x86_64__)
[[gnu::target("avx2")]] RunBounds run_bounds_wide(const SInt32* x, const SInt32* y, int count) {
    return run_bounds_body(x, y, count);
}
[[gnu::target("avx2")]] void run_squares_wide(const SInt32* x, const SInt32* y, int count,
                                              SInt32 half, SInt32 top, SInt32 left, SInt32 bw,
                                              SInt32* at, UInt16* fx, UInt16* fy) {
    run_squares_body(x, y, count, half, top, left, bw, at, fx, fy);
}
#endif
// The two loops' forms for this processor, chosen together.
struct RunLoops {
    RunBoundsOf bounds;
    RunSquaresOf squares;
};
const RunLoops& run_loops() {
#if defined(__x86_64__)
    static const RunLoops chosen = __builtin_cpu_supports("avx2")
                                       ? RunLoops{run_bounds_wide, run_squares_wide}
                                       : RunLoops{run_bounds_base, run_squares_base};
#else
    static const RunLoops chosen{run_bounds_base, run_squares_base};
#endif
    return chosen;
}

void CubicPlaneRun(picture* p, PictureLayerType plane, bool bytesOnly, int count, const SInt32* x,
                   const SInt32* y, UInt32* out, bool paper = false) {
    constexpr long kMostPixels = 1 << 20;
    thread_local std::vector<long> xi, yi;
    thread_local std::vector<SInt32> at;
    thread_local std::vector<UInt16> fx, fy;
    thread_local std::vector<UInt32> block;
    Source s;
    bool read = count > 0 && SourceOf(p, plane, s) && cubic_4x4_table && !s.wraps();
    bool unclamped = false;
    long left = LONG_MAX, top = LONG_MAX, right = LONG_MIN, bottom = LONG_MIN;
    if (read) {
        at.resize(size_t(count));
        fx.resize(size_t(count));
        fy.resize(size_t(count));
        // Fit's clamp for a picture that does not repeat, with the bounds and arrays held.
        const Bounds b = BoundsOf(s, nullptr, 0);
        const long far_x = b.right - kFit4x4, far_y = b.bottom - kFit4x4;
        SInt32* AT = at.data();
        UInt16 *FX = fx.data(), *FY = fy.data();
        // Where no square of the run reaches the bounds (a dab inside the picture), no position
        // is clamped: the block's bounds follow from the positions alone, and each square's
        // place and fractions from its position, in loops the compiler runs in vector lanes.
        const RunBounds rb = run_loops().bounds(x, y, count);
        const SInt32 loX = rb.loX, hiX = rb.hiX, loY = rb.loY, hiY = rb.hiY;
        const long half = 3 * kOne / 2;
        if (long(loX) - half >= b.left && long(hiX) - half <= far_x && long(loY) - half >= b.top &&
            long(hiY) - half <= far_y && b.left >= 0 && b.top >= 0) {
            left = (long(loX) - half) >> 16;
            right = ((long(hiX) - half) >> 16) + 4;
            top = (long(loY) - half) >> 16;
            bottom = ((long(hiY) - half) >> 16) + 4;
            // Within [0, far] by the tests above, so in 32 bits; the squares follow below.
            unclamped = true;
        } else {
            xi.resize(size_t(count));
            yi.resize(size_t(count));
            long *XI = xi.data(), *YI = yi.data();
            for (int i = 0; i < count; ++i) {
                const long X = std::max(std::min(std::max(long(x[i]) - half, b.left), far_x), b.left);
                const long Y = std::max(std::min(std::max(long(y[i]) - half, b.top), far_y), b.top);
                FX[i] = UInt16(X & 0xFFFF);
                FY[i] = UInt16(Y & 0xFFFF);
                XI[i] = X >> 16;
                YI[i] = Y >> 16;
                left = std::min(left, XI[i]);
                right = std::max(right, XI[i] + 4);
                top = std::min(top, YI[i]);
                bottom = std::max(bottom, YI[i] + 4);
            }
            if ((right - left) * (bottom - top) <= kMostPixels)
                for (int i = 0; i < count; ++i)
                    AT[i] = SInt32((YI[i] - top) * (right - left) + (XI[i] - left));
        }
        read = left >= 0 && top >= 0 && right <= s.w && bottom <= s.h &&
               right <= kTile * s.db->GetXTiles() && bottom <= kTile * s.db->GetYTiles() &&
               (right - left) * (bottom - top) <= kMostPixels;
    }
    const long bw = read ? right - left : 0, bh = read ? bottom - top : 0;
    // A crowded run of colour squares on wide lanes works its squares out from the positions a
    // few at a time, as it samples; any other has them worked out here.
    const bool from_positions = read && unclamped && bytesOnly &&
                                cubic_bytes_run() != cubic_bytes_run_base &&
                                size_t(bw) * size_t(bh) <= 4 * size_t(count);
    if (read && unclamped && !from_positions)
        run_loops().squares(x, y, count, SInt32(3 * kOne / 2), SInt32(top), SInt32(left),
                            SInt32(bw), at.data(), fx.data(), fy.data());
    if (read) {
        // Inside the picture, so the whole block is read (each tile pinned once).
        block.resize(size_t(bw * (bottom - top)));
        s.db->pb_get_block(short(top), short(left), short(bottom - top), short(bw), block.data());
        if (paper) EmptyAsPaper(block.data(), block.size());
    }
    if (!read) {
        for (int i = 0; i < count; ++i) out[i] = CubicPlane(p, plane, x[i], y[i], bytesOnly, paper);
        return;
    }
    const SInt32* AT = at.data();
    const UInt16 *FX = fx.data(), *FY = fy.data();
    if (from_positions)
        return cubic_bytes_run()({block.data(), bw, bh, nullptr, nullptr, nullptr, count, x, y,
                                  SInt32(3 * kOne / 2), SInt32(top), SInt32(left)},
                                 out);
    if (bytesOnly) return cubic_bytes_run()({block.data(), bw, bh, AT, FX, FY, count}, out);
    for (int i = 0; i < count; ++i) {
        const UInt32* sq = block.data() + AT[i];
        const UInt32* rows[4] = {sq, sq + bw, sq + 2 * bw, sq + 3 * bw};
        out[i] = Cubic4x4ByType(s.db, rows, FX[i], FY[i]);
    }
}

void Split(const UInt32* src, UInt32* top, UInt32* bottom) {
    if (top) top[0] = src[0], top[1] = src[1];
    if (bottom) bottom[0] = src[2], bottom[1] = src[3];
}

}  // namespace

// ---- positions

void clip_pixel_coords(picture* p, long& x, long& y, FixRect* r, long shift) {
    IPictureAccess* access = RIP_GetPictureAccess();
    if (!p || !access) return;
    Source s;
    s.w = access->Width(p);
    s.h = access->Height(p);
    s.pattern = access->Pattern(p);
    Fit(s, BoundsOf(s, r, shift), 1, x, y);
}

void wrap_coord_fixed(picture* p, long& x, long& y) {
    IPictureAccess* access = RIP_GetPictureAccess();
    if (!p || !access) return;
    Source s;
    s.w = access->Width(p);
    s.h = access->Height(p);
    s.pattern = access->Pattern(p);
    if (s.wraps()) Fit(s, BoundsOf(s, nullptr, 0), 1, x, y);
}

void wrap_coord(picture* p, SInt16& x, SInt16& y) {
    IPictureAccess* access = RIP_GetPictureAccess();
    if (!p || !access) return;
    const long w = access->Width(p), h = access->Height(p);
    if (w <= 0 || h <= 0) return;
    const PicturePattern pattern = access->Pattern(p);
    long px = x, py = y;
    if (!pattern.wrap) {
        px = std::clamp(px, 0L, w - 1);
        py = std::clamp(py, 0L, h - 1);
    } else if (pattern.wrapMode == 1) {
        px = Mod(px, w);
        py = Mod(py, h);
    } else if (pattern.wrapMode == 2) {
        const long k = FloorDiv(py, h);
        py -= k * h;
        px = Mod(px - k * pattern.brickOffset, w);
    } else if (pattern.wrapMode == 3) {
        const long k = FloorDiv(px, w);
        px -= k * w;
        py = Mod(py - k * pattern.brickOffset, h);
    }
    x = SInt16(px);
    y = SInt16(py);
}

// ---- single pixels

namespace {

// The value stored at (x, y) of the plane, 0 where there is none.
UInt32 StoredPixel(picture* p, PictureLayerType plane, SInt16 x, SInt16 y) {
    Source s;
    if (!SourceOf(p, plane, s)) return 0;
    wrap_coord(p, x, y);
    if (x < 0 || y < 0 || x >= s.w || y >= s.h) return 0;
    return s.db->GetPixel(y, x);
}

}  // namespace

UInt32 load_pixel_layer(picture* p, PictureLayerType plane, SInt16 x, SInt16 y) {
    const UInt32 v = StoredPixel(p, plane, x, y);
    return plane == kWetPlane && v == 0 ? 0xFFFFFFFFu : v;
}

// A plug-in is handed the stored value as it is: the wet plane's 0 is not made "no paint".
UInt32 load_pixel_layer_plugin(picture* p, PictureLayerType plane, SInt16 x, SInt16 y) {
    return StoredPixel(p, plane, x, y);
}

UInt32 load_pixel(picture* p, SInt16 x, SInt16 y) { return load_pixel_layer(p, 0, x, y); }

// ---- neighbourhoods

void pb_get_tmap_neighborhood(picture* p, PictureLayerType plane, long x, long y, UInt32* top,
                              UInt32* bottom, unsigned short* fx, unsigned short* fy, FixRect* r,
                              long shift) {
    if (plane < 0 || plane > 4) return;
    Source s;
    if (!SourceOf(p, plane, s)) {
        const UInt32 none[4] = {0, 0, 0, 0};
        Split(none, top, bottom);
        if (fx) *fx = 0;
        if (fy) *fy = 0;
        return;
    }
    Sample2x2 a;
    if (!Take2x2(s, r, shift, x, y, a)) return;
    Split(a.px, top, bottom);
    if (fx) *fx = (unsigned short)(a.fx16 >> 1);
    if (fy) *fy = (unsigned short)(a.fy16 >> 1);
}

void pb_get_tmap_4x4_neighborhood(picture* p, PictureLayerType plane, long x, long y,
                                  UInt32* row0, UInt32* row1, UInt32* row2, UInt32* row3,
                                  UInt16* fx, UInt16* fy, FixRect* r, long shift) {
    if (plane < 0 || plane > 4) return;
    Source s;
    if (!SourceOf(p, plane, s)) return;
    UInt32 block[4][4];
    long fx16 = 0, fy16 = 0;
    if (!Take4x4(p, plane, s, r, shift, x, y, block, fx16, fy16)) return;
    UInt32* rows[4] = {row0, row1, row2, row3};
    for (int i = 0; i < 4; ++i)
        if (rows[i]) std::copy(block[i], block[i] + 4, rows[i]);
    if (fx) *fx = UInt16(fx16);
    if (fy) *fy = UInt16(fy16);
}

void pb_get_tmap_composited_neighborhood(canvas* c, long x, long y, UInt32* top, UInt32* bottom,
                                         unsigned short* fx, unsigned short* fy, FixRect* r,
                                         long shift) {
    pb_get_tmap_comp_neighborhood_below_floater(c, nullptr, x, y, top, bottom, fx, fy, r, shift);
}

void pb_get_tmap_composited_neighborhood_below_floater(canvas* c, cruiser* floater, long x,
                                                       long y, UInt32* top, UInt32* bottom,
                                                       unsigned short* fx, unsigned short* fy,
                                                       FixRect* r, long shift) {
    pb_get_tmap_comp_neighborhood_below_floater(c, floater, x, y, top, bottom, fx, fy, r, shift);
}

UInt32 interpolate_neighborhood(const UInt32* top, const UInt32* bottom, UInt16 fx, UInt16 fy) {
    const UInt32 px[4] = {top[0], top[1], bottom[0], bottom[1]};
    return BlendBytes(px, fx, fy);
}

// Flattened so that the blend is inlined into the loop rather than called per block.
#if defined(__GNUC__)
__attribute__((flatten))
#endif
void interpolate_neighborhoods(const UInt32* blocks, const UInt16* fx, const UInt16* fy,
                               SInt32 count, UInt32* out) {
    for (SInt32 i = 0; i < count; ++i) out[i] = BlendBytes(blocks + 4 * size_t(i), fx[i], fy[i]);
}

void interpolate_neighborhood_frac(const UInt32* top, const UInt32* bottom, UInt16 fx,
                                   UInt16 fy, UInt32* red, UInt32* green, UInt32* blue) {
    const UInt32 px[4] = {top[0], top[1], bottom[0], bottom[1]};
    UInt32* out[3] = {blue, green, red};
    for (int ch = 0; ch < 3; ++ch) {
        auto c = [&](int t) { return SInt64(Byte(px[t], kBytes[ch])); };
        const SInt64 left = 128 * c(0) + (((c(2) - c(0)) * fy) >> 8);
        const SInt64 right = 128 * c(1) + (((c(3) - c(1)) * fy) >> 8);
        if (out[ch]) *out[ch] = UInt32(left + (((right - left) * fx) >> 15));
    }
}

UInt32 interpolate_4x4_neighborhood(const UInt32* row0, const UInt32* row1, const UInt32* row2,
                                    const UInt32* row3, UInt16 fx, UInt16 fy) {
    const UInt32* rows[4] = {row0, row1, row2, row3};
#if defined(__SSE2__)
    // The four bytes in the four lanes, each lane through Bicubic's own products and sums in
    // its order (no fused multiply-add), so every value is the scalar one's.
    if (!cubic_4x4_table) return 0;
    const float* u = cubic_4x4_table[fy >> 4];
    const float* h = cubic_4x4_table[fx >> 4];
    const __m128 u0 = _mm_set1_ps(u[0]), u1 = _mm_set1_ps(u[1]), u2 = _mm_set1_ps(u[2]), u3 = _mm_set1_ps(u[3]);
    const __m128i zero = _mm_setzero_si128();
    auto lanes = [zero](UInt32 e) {
        const __m128i b = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(e)), zero);
        return _mm_cvtepi32_ps(_mm_unpacklo_epi16(b, zero));
    };
    __m128 sum = _mm_setzero_ps();
    for (int j = 0; j < 4; ++j) {
        __m128 column = _mm_setzero_ps();
        column = _mm_add_ps(column, _mm_mul_ps(u0, lanes(rows[0][j])));
        column = _mm_add_ps(column, _mm_mul_ps(u1, lanes(rows[1][j])));
        column = _mm_add_ps(column, _mm_mul_ps(u2, lanes(rows[2][j])));
        column = _mm_add_ps(column, _mm_mul_ps(u3, lanes(rows[3][j])));
        sum = _mm_add_ps(sum, _mm_mul_ps(column, _mm_set1_ps(h[j])));
    }
    // ClampRange's bounds (no lane is NaN), then truncation as the conversion to UInt32.
    const __m128 v = _mm_min_ps(_mm_max_ps(_mm_add_ps(sum, _mm_set1_ps(0.5f)), _mm_setzero_ps()), _mm_set1_ps(255.0f));
    const __m128i w = _mm_cvttps_epi32(v);
    return UInt32(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(w, zero), zero)));
#else
    UInt32 out = 0;
    for (int sh : kBytes) {
        const float v = Bicubic<float>(rows, fx, fy, [sh](UInt32 e) { return Byte(e, sh); });
        out |= UInt32(ClampRange(v + 0.5f, 0.0f, 255.0f)) << sh;
    }
    return out;
#endif
}

namespace {

#if defined(__x86_64__)
// interpolate_4x4_neighborhood with two columns in the eight lanes of each step, the two
// pixels of a row's step given by pair(i, k) (row i, columns 2k and 2k + 1) as floats: every lane
// takes the same products and sums in the same order, and the columns' weighted sums are added
// one after another as there, so every value is the same. No fused multiply-add. The sums start
// from their first product, not from 0 added to it: the two differ only in the sign of a zero,
// which the final half added and the clamp take away.
template <class Pair>
[[gnu::target("avx2")]] [[gnu::always_inline]] inline void cubic_columns(UInt16 fx, UInt16 fy,
                                                                         const Pair& pair,
                                                                         __m256* weighted) {
    // Each square's four weights read once and spread in the registers: the loads, not the
    // sums, are what a run of squares waits on.
    const __m256 U = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(cubic_4x4_table[fy >> 4]));
    const __m256 H = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(cubic_4x4_table[fx >> 4]));
    const __m256 u[4] = {_mm256_permute_ps(U, 0x00), _mm256_permute_ps(U, 0x55),
                         _mm256_permute_ps(U, 0xAA), _mm256_permute_ps(U, 0xFF)};
    const __m256i across[2] = {_mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1),
                               _mm256_setr_epi32(2, 2, 2, 2, 3, 3, 3, 3)};
    for (int k = 0; k < 2; ++k) {
        __m256 column = _mm256_mul_ps(u[0], pair(0, k));
        for (int i = 1; i < 4; ++i) column = _mm256_add_ps(column, _mm256_mul_ps(u[i], pair(i, k)));
        weighted[k] = _mm256_mul_ps(column, _mm256_permutevar_ps(H, across[k]));
    }
}

// A square's weighted columns added one after another.
[[gnu::target("avx2")]] [[gnu::always_inline]] inline __m128 cubic_sum(const __m256* weighted) {
    __m128 sum = _mm256_castps256_ps128(weighted[0]);
    sum = _mm_add_ps(sum, _mm256_extractf128_ps(weighted[0], 1));
    sum = _mm_add_ps(sum, _mm256_castps256_ps128(weighted[1]));
    return _mm_add_ps(sum, _mm256_extractf128_ps(weighted[1], 1));
}

// Two squares' sums at once, each added in cubic_sum's order, in the two halves.
[[gnu::target("avx2")]] [[gnu::always_inline]] inline __m256 cubic_sums_two(const __m256* a,
                                                                            const __m256* b) {
    __m256 sum = _mm256_add_ps(_mm256_permute2f128_ps(a[0], b[0], 0x20),
                               _mm256_permute2f128_ps(a[0], b[0], 0x31));
    sum = _mm256_add_ps(sum, _mm256_permute2f128_ps(a[1], b[1], 0x20));
    return _mm256_add_ps(sum, _mm256_permute2f128_ps(a[1], b[1], 0x31));
}

// A sum's lanes as bytes: the half added, ClampRange's bounds (no lane is NaN), then
// truncation as the conversion to UInt32.
[[gnu::target("avx2")]] [[gnu::always_inline]] inline UInt32 cubic_bytes_of(__m128 sum) {
    const __m128 v = _mm_min_ps(_mm_max_ps(_mm_add_ps(sum, _mm_set1_ps(0.5f)), _mm_setzero_ps()), _mm_set1_ps(255.0f));
    const __m128i w = _mm_cvttps_epi32(v), zero = _mm_setzero_si128();
    return UInt32(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(w, zero), zero)));
}

// count sums (four floats each) made pixels as cubic_bytes_of makes one, eight at a time. Here
// the sums are truncated first and the packs' saturation clamps them to 0..255: the same bytes,
// as a square of bytes under weights of about 1 sums to far inside the 32-bit range (the
// truncation's limit).
[[gnu::target("avx2")]] void cubic_sums_to_bytes(const float* sums, int count, UInt32* out) {
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        __m256i w[4];
        for (int k = 0; k < 4; ++k)
            w[k] = _mm256_cvttps_epi32(
                _mm256_add_ps(_mm256_loadu_ps(sums + 4 * i + 8 * k), _mm256_set1_ps(0.5f)));
        // The packs work within each half: the pixels come out as 0 2 4 6 1 3 5 7.
        const __m256i bytes =
            _mm256_packus_epi16(_mm256_packs_epi32(w[0], w[1]), _mm256_packs_epi32(w[2], w[3]));
        _mm256_storeu_si256(
            reinterpret_cast<__m256i*>(out + i),
            _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7)));
    }
    for (; i < count; ++i) out[i] = cubic_bytes_of(_mm_loadu_ps(sums + 4 * i));
}

// The pairs of a square's rows of bytes (row pixels a row; lambdas would not take the
// function's instruction set).
struct BytePairs {
    const UInt32* at;
    size_t row;
    [[gnu::target("avx2")]] [[gnu::always_inline]] __m256 operator()(int i, int k) const {
        const __m128i two =
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at + size_t(i) * row + 2 * size_t(k)));
        return _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(two));
    }
};
// The pairs of a square in a block of bytes made floats, four a pixel (row floats a row).
struct FloatPairs {
    const float* at;
    size_t row;
    [[gnu::target("avx2")]] [[gnu::always_inline]] __m256 operator()(int i, int k) const {
        return _mm256_loadu_ps(at + size_t(i) * row + 8 * size_t(k));
    }
};

// A run's squares, pair(i) giving square i's pairs: their sums two at a time, then made bytes
// eight at a time.
template <class PairOf>
[[gnu::target("avx2")]] [[gnu::always_inline]] inline void cubic_run_wide(const CubicRunSquares& q,
                                                                          const PairOf& pair,
                                                                          UInt32* out) {
    // The sums a step of squares at a time, so that they are made pixels while in the cache.
    constexpr int kStep = 64;
    alignas(32) float S[4 * kStep];
    // Held apart from the sums, so that the stores do not make the compiler reload them.
    const UInt16* __restrict fx = q.fx;
    const UInt16* __restrict fy = q.fy;
    for (int i0 = 0; i0 < q.count; i0 += kStep) {
        const int count = std::min(kStep, q.count - i0);
        int i = 0;
        for (; i + 2 <= count; i += 2) {
            __m256 a[2], b[2];
            cubic_columns(fx[i0 + i], fy[i0 + i], pair(i0 + i), a);
            cubic_columns(fx[i0 + i + 1], fy[i0 + i + 1], pair(i0 + i + 1), b);
            _mm256_store_ps(S + 4 * i, cubic_sums_two(a, b));
        }
        if (i < count) {
            __m256 a[2];
            cubic_columns(fx[i0 + i], fy[i0 + i], pair(i0 + i), a);
            _mm_store_ps(S + 4 * i, cubic_sum(a));
        }
        cubic_sums_to_bytes(S, count, out + i0);
    }
}
#endif

// Bicubic colour samples of a run over its block (bw wide), each at its square's upper-left
// pixel and fractions.
void cubic_bytes_run_base(const CubicRunSquares& q, UInt32* out) {
    for (int i = 0; i < q.count; ++i) {
        const UInt32* sq = q.block + q.at[i];
        out[i] = interpolate_4x4_neighborhood(sq, sq + q.bw, sq + 2 * q.bw, sq + 3 * q.bw, q.fx[i],
                                              q.fy[i]);
    }
}
#if defined(__x86_64__)
struct BytePairsOf {
    const CubicRunSquares& q;
    [[gnu::target("avx2")]] [[gnu::always_inline]] BytePairs operator()(int i) const {
        return {q.block + q.at[i], size_t(q.bw)};
    }
};
struct FloatPairsOf {
    const SInt32* at;
    const float* lanes;
    size_t row;
    [[gnu::target("avx2")]] [[gnu::always_inline]] FloatPairs operator()(int i) const {
        return {lanes + 4 * size_t(at[i]), row};
    }
};

[[gnu::target("avx2")]] void cubic_bytes_run_wide(const CubicRunSquares& q, UInt32* out) {
    // Where the run's squares crowd together (a dab's samples), each pixel of the block is in
    // about sixteen of them: its bytes are made floats once, not in every square.
    const size_t pixels = size_t(q.bw) * size_t(q.bh);
    if (pixels > 4 * size_t(q.count)) return cubic_run_wide(q, BytePairsOf{q}, out);
    thread_local std::vector<float> lanes;
    lanes.resize(pixels * 4 + 8);
    float* __restrict f = lanes.data();
    const UInt32* __restrict block = q.block;
    size_t p = 0;
    for (; p + 8 <= pixels; p += 8)
        for (size_t k = 0; k < 8; k += 2)
            _mm256_storeu_ps(f + 4 * (p + k),
                             _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_loadl_epi64(
                                 reinterpret_cast<const __m128i*>(block + p + k)))));
    for (; p < pixels; ++p)
        _mm_storeu_ps(f + 4 * p,
                      _mm_cvtepi32_ps(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(int(block[p])))));
    const size_t row = size_t(q.bw) * 4;
    if (!q.x) return cubic_run_wide(q, FloatPairsOf{q.at, f, row}, out);
    constexpr int kStep = 64;
    SInt32 at[kStep];
    UInt16 fx[kStep], fy[kStep];
    for (int i0 = 0; i0 < q.count; i0 += kStep) {
        const int n = std::min(kStep, q.count - i0);
        run_squares_body(q.x + i0, q.y + i0, n, q.half, q.top, q.left, SInt32(q.bw), at, fx, fy);
        cubic_run_wide({nullptr, q.bw, q.bh, at, fx, fy, n}, FloatPairsOf{at, f, row}, out + i0);
    }
}
#endif

// The bicubic colour run's form for this processor.
void (*cubic_bytes_run())(const CubicRunSquares&, UInt32*) {
#if defined(__x86_64__)
    static const auto chosen = __builtin_cpu_supports("avx2") ? cubic_bytes_run_wide : cubic_bytes_run_base;
    return chosen;
#else
    return cubic_bytes_run_base;
#endif
}

}  // namespace

UInt32 interpolate_4x4_neighborhood_dyes(const UInt32* row0, const UInt32* row1,
                                         const UInt32* row2, const UInt32* row3, UInt16 fx,
                                         UInt16 fy) {
    const UInt32* rows[4] = {row0, row1, row2, row3};
    UInt32 out = 0;
    for (int sh : kDyes) {
        const float v =
            Bicubic<float>(rows, fx, fy, [sh](UInt32 e) { return (e >> sh) & 0x3FF; });
        out |= UInt32(ClampRange(v + 0.5f, 0.0f, 1023.0f)) << sh;
    }
    return out;
}

UInt32 interpolate_4x4_neighborhood_long(IPictureDatabase* db, const UInt32* row0,
                                         const UInt32* row1, const UInt32* row2,
                                         const UInt32* row3, UInt16 fx, UInt16 fy) {
    const UInt32* rows[4] = {row0, row1, row2, row3};
    // Elements read as signed, as the bilinear rule reads them.
    const double v = Bicubic<double>(rows, fx, fy, [](UInt32 e) { return SInt32(e); }) + 0.5;
    const double low = db ? db->GetMinVal() : -2147483648.0;
    const double high = db ? db->GetMaxVal() : 2147483647.0;
    const double c = ClampRange(v, low, high);
    return UInt32(SInt32(ClampRange(c, -2147483648.0, 2147483647.0)));
}

UInt32 interpolate_4x4_neighborhood_float(IPictureDatabase* db, const UInt32* row0,
                                          const UInt32* row1, const UInt32* row2,
                                          const UInt32* row3, UInt16 fx, UInt16 fy) {
    const UInt32* rows[4] = {row0, row1, row2, row3};
    const float v = Bicubic<float>(rows, fx, fy, [](UInt32 e) { return AsFloat(e); });
    if (!db) return FloatBits(v);
    return FloatBits(ClampRange(v, float(db->GetMinVal()), float(db->GetMaxVal())));
}

// ---- samplers of the colour plane

namespace {

// pb_get_tmap of the colour plane s.
UInt32 TmapOf(const Source& s, long x, long y) {
    Sample2x2 a;
    if (!Take2x2(s, nullptr, 0, x, y, a)) return 0;
    const long fx15 = a.fx16 >> 1, fy15 = a.fy16 >> 1;
    switch (s.db->GetType()) {
        case 1:
            return BlendFields(a.px, fx15, fy15, kHalves, 2, 0xFFFF);
        case 2:
        case 3: {
            const bool integer = s.db->GetType() == 2;
            auto v = [&](int t) {
                return integer ? double(SInt32(a.px[t])) : double(AsFloat(a.px[t]));
            };
            const double fx = a.fx16 / 65536.0, fy = a.fy16 / 65536.0;
            const double left = v(0) + (v(2) - v(0)) * fy, right = v(1) + (v(3) - v(1)) * fy;
            if (integer)
                return UInt32(SInt32(
                    ClampRange(std::trunc(left + 0.5 + (right - left) * fx), -2147483648.0,
                               2147483647.0)));
            return FloatBits(float(left + (right - left) * fx));
        }
        case 5:
            return BlendFields(a.px, fx15, fy15, kDyes, 3, 0x3FF);
        default:
            return BlendFields(a.px, fx15, fy15, kBytes, 3, 0xFF);
    }
}

}  // namespace

UInt32 pb_get_tmap(picture* p, long x, long y) {
    Source s;
    return SourceOf(p, 0, s) ? TmapOf(s, x, y) : 0;
}

void pb_get_tmap_run(picture* p, long count, const long* x, const long* y, UInt32* out) {
    Source s;
    if (!SourceOf(p, 0, s)) {
        std::fill_n(out, count, 0u);
        return;
    }
    for (long i = 0; i < count; ++i) out[i] = TmapOf(s, x[i], y[i]);
}

UInt32 pb_get_tmap_alpha(picture* p, long x, long y) {
    Sample2x2 a;
    if (!Take2x2(p, 0, x, y, a)) return 0;
    return BlendBytes(a.px, a.fx16 >> 1, a.fy16 >> 1);
}

void pb_get_tmap_alpha_run(picture* p, int count, const SInt32* x, const SInt32* y, UInt32* out) {
    Source s;
    if (!SourceOf(p, 0, s)) {
        std::fill_n(out, count, 0u);
        return;
    }
    for (int i = 0; i < count; ++i) {
        Sample2x2 a;
        out[i] =
            Take2x2(s, nullptr, 0, x[i], y[i], a) ? BlendBytes(a.px, a.fx16 >> 1, a.fy16 >> 1) : 0;
    }
}

namespace {

// The near positions of one row of points (x, dy): the 16.16 scale taken into the coefficients
// and the row's own terms summed once.
struct NearRow {
    NearRow(const ProjectiveMap& m, double dy)
        : A(m.A * 65536.0),
          D(m.D * 65536.0),
          G(m.G),
          BC(std::fma(m.B * 65536.0, dy, m.C * 65536.0)),
          EF(std::fma(m.E * 65536.0, dy, m.F * 65536.0)),
          HI(std::fma(m.H, dy, m.I)) {}
    double A, D, G, BC, EF, HI;
};

// Where the denominator's single-precision quotient stays a normal number.
constexpr double kFloatLeast = 0x1p-60, kFloatMost = 0x1p60;

double near_reciprocal(double wh) {
    const double a = std::fabs(wh);
    if (!(a >= kFloatLeast && a <= kFloatMost)) return 1.0 / wh;
    const double r = double(1.0f / float(wh));
    return std::fma(r, std::fma(-wh, r, 1.0), r);
}

// The truncated 16.16 position of (dx, the row's y), and whether it lies from 0 below far_u and
// far_v (16.16): trunc(X) from 0 is X above -1, and a NaN fails.
bool near_position(const NearRow& n, double dx, double far_u, double far_v, SInt32& u, SInt32& v) {
    const double r = near_reciprocal(std::fma(n.G, dx, n.HI));
    const double X = std::fma(std::fma(n.A, dx, n.BC), r, 0.5),
                 Y = std::fma(std::fma(n.D, dx, n.EF), r, 0.5);
    const bool in = X > -1 && X < far_u && Y > -1 && Y < far_v;
    u = in ? SInt32(X) : 0;
    v = in ? SInt32(Y) : 0;
    return in;
}

// The nine points' offsets across a pixel, in single precision.
constexpr float kThirds[3] = {float(-1 / 3.0), 0.0f, float(1 / 3.0)};
// 16.16 units about the corners' positions, far beyond the positions' rounding.
constexpr double kRunMargin = 64;
// Pixels a run: the fewer, the smaller its positions' changes and their rounding.
constexpr int kRunPixels = 64;

}  // namespace

// A run of up to 64 pixels' positions, worked out from an anchor at the middle pixel's centre
// a, in each of the three rows of points: U(a + t) = U(a) + t ku / (1 + g t) exactly (and V so).
// The anchor's position is split into whole 16.16 units, kept as an integer, and the rest; the
// change is worked out in single precision with ku carried in two floats, so that the sum stays
// within about 0.1 of a unit, and floored. A position then lies a 1/65536 away from the divided
// one only where that lies that close to a unit's edge. A projective map takes the rectangle
// about the run's points onto the four-sided figure of its corners' positions, so those bound
// every position and tell whether all of them, or none, lie inside.
struct NineRun {
    int first = 0, count = 0, padded = 0, mid = 0;
    float g[3], ku[3], kv[3], ku_low[3], kv_low[3], fu[3], fv[3];
    SInt32 iu[3], iv[3], far_u = 0, far_v = 0;
    double lo_u = 0, lo_v = 0, hi_u = 0, hi_v = 0;
    bool none_inside = false, mixed = false;

    // False where the run's denominators change sign or leave a float's range, or its positions
    // span too far.
    bool plan(const ProjectiveMap& m, int from, double dy, int n, double w, double h) {
        first = from;
        count = n;
        padded = (n + 7) & ~7;
        mid = padded / 2;
        const NearRow rows[3] = {NearRow(m, dy + -1 / 3.0), NearRow(m, dy + 0 / 3.0),
                                 NearRow(m, dy + 1 / 3.0)};
        const double xs[2] = {double(first) + 0.5 + -1 / 3.0,
                              double(first + padded - 1) + 0.5 + 1 / 3.0};
        lo_u = lo_v = INFINITY;
        hi_u = hi_v = -INFINITY;
        int positive = 0;
        for (const NearRow* r : {&rows[0], &rows[2]})
            for (double x : xs) {
                const double wh = std::fma(r->G, x, r->HI), a = std::fabs(wh);
                if (!(a >= 0x1p-50 && a <= 0x1p50)) return false;
                positive += wh > 0;
                const double pu = std::fma(r->A, x, r->BC) / wh, pv = std::fma(r->D, x, r->EF) / wh;
                if (!std::isfinite(pu) || !std::isfinite(pv)) return false;
                lo_u = std::min(lo_u, pu);
                hi_u = std::max(hi_u, pu);
                lo_v = std::min(lo_v, pv);
                hi_v = std::max(hi_v, pv);
            }
        if (positive != 0 && positive != 4) return false;
        lo_u -= kRunMargin, lo_v -= kRunMargin, hi_u += kRunMargin, hi_v += kRunMargin;
        if (hi_u - lo_u > 0x1p24 || hi_v - lo_v > 0x1p24 || lo_u < -0x1p30 || lo_v < -0x1p30 ||
            hi_u > 0x1p31 || hi_v > 0x1p31)
            return false;
        far_u = SInt32(w * 65536.0);
        far_v = SInt32(h * 65536.0);
        none_inside =
            hi_u + 0.5 <= -1 || hi_v + 0.5 <= -1 || lo_u + 0.5 >= far_u || lo_v + 0.5 >= far_v;
        mixed = lo_u < 0 || lo_v < 0 || hi_u + 1 >= far_u || hi_v + 1 >= far_v;
        const double a = double(first + mid) + 0.5;
        for (int j = 0; j < 3; ++j) {
            const NearRow& r = rows[j];
            const double over = 1.0 / std::fma(r.G, a, r.HI);
            const double U = std::fma(r.A, a, r.BC) * over, V = std::fma(r.D, a, r.EF) * over;
            const double cu = (r.A - U * r.G) * over, cv = (r.D - V * r.G) * over;
            g[j] = float(r.G * over);
            ku[j] = float(cu);
            kv[j] = float(cv);
            ku_low[j] = float(cu - double(ku[j]));
            kv_low[j] = float(cv - double(kv[j]));
            iu[j] = SInt32(std::floor(U + 0.5));
            iv[j] = SInt32(std::floor(V + 0.5));
            fu[j] = float(U + 0.5 - iu[j]);
            fv[j] = float(V + 0.5 - iv[j]);
        }
        return true;
    }

    // The position of pixel k's sample i of row j; true inside. Truncation from (-1, 0) gives 0.
    bool position(int k, int j, int i, SInt32& u, SInt32& v) const {
        const float t = float(k - mid) + kThirds[i];
        const float q = t / std::fma(g[j], t, 1.0f);
        SInt32 X = SInt32(std::floor(std::fma(q, ku[j], std::fma(q, ku_low[j], fu[j])))) + iu[j];
        SInt32 Y = SInt32(std::floor(std::fma(q, kv[j], std::fma(q, kv_low[j], fv[j])))) + iv[j];
        X += X == -1;
        Y += Y == -1;
        const bool in = X >= 0 && X < far_u && Y >= 0 && Y < far_v;
        u = in ? X : 0;
        v = in ? Y : 0;
        return in;
    }
};

HeldColourPlane::HeldColourPlane(picture* p) {
    Source s;
    if (!SourceOf(p, 0, s) || s.wraps() || s.w < 2 || s.h < 2) return;
    IPictureDatabase* db = s.db;
    w_ = s.w;
    h_ = s.h;
    columns_ = db->GetXTiles();
    rows_ = db->GetYTiles();
    const size_t n = size_t(columns_) * size_t(rows_);
    data_.assign(n, nullptr);
    constants_.assign(n, 0);
    // Pinned tiles stay in the pool: a source that would hold more than half of it leaves the
    // others' tiles too little room, and is sampled one thread at a time as before.
    size_t varied = 0;
    for (size_t k = 0; k < n; ++k) varied += db->GetTileControl(int(k))->IsConstant() ? 0 : 1;
    if (varied > RIP_pool()->GetMaxTiles() / 2) return;
    held_.reserve(varied);
    for (long r = 0; r < rows_; ++r)
        for (long c = 0; c < columns_; ++c) {
            const size_t k = size_t(r * columns_ + c);
            if (const ITileControl* e = db->GetTileControl(int(k)); e->IsConstant()) {
                constants_[k] = e->GetConstValue();
                continue;
            }
            ITile* t = db->HoldTile(int(c), int(r), false);
            if (!t) return;
            held_.push_back(t);
            data_[k] = t->RGetData();
        }
    usable_ = true;
}

HeldColourPlane::~HeldColourPlane() {
    for (ITile* t : held_) t->Unpin();
}

bool HeldColourPlane::pixel(long xi, long yi, UInt32* v) const {
    const long tc = xi / kTile, tr = yi / kTile;
    if (xi < 0 || yi < 0 || tc >= columns_ || tr >= rows_) return false;
    const size_t k = size_t(tr * columns_ + tc);
    *v = data_[k] ? data_[k][(yi % kTile) * kTile + xi % kTile] : constants_[k];
    return true;
}

UInt32 HeldColourPlane::sample(long x, long y) const {
    // Take2x2's fit for a picture that does not repeat, and its block read from the held tiles.
    const long fx = std::max(std::min(std::max(x - kOne / 2, 0L), w_ * kOne - kFit2x2), 0L);
    const long fy = std::max(std::min(std::max(y - kOne / 2, 0L), h_ * kOne - kFit2x2), 0L);
    const long xi = fx >> 16, yi = fy >> 16, tc = xi / kTile, tr = yi / kTile;
    const long cx = xi % kTile, cy = yi % kTile;
    UInt32 px[4];
    if (cx + 1 < kTile && cy + 1 < kTile && tc < columns_ && tr < rows_) {
        const size_t k = size_t(tr * columns_ + tc);
        if (const UInt32* d = data_[k]) {
            d += cy * kTile + cx;
            px[0] = d[0];
            px[1] = d[1];
            px[2] = d[kTile];
            px[3] = d[kTile + 1];
        } else {
            px[0] = px[1] = px[2] = px[3] = constants_[k];
        }
    } else if (!pixel(xi, yi, &px[0]) || !pixel(xi + 1, yi, &px[1]) || !pixel(xi, yi + 1, &px[2]) ||
               !pixel(xi + 1, yi + 1, &px[3])) {
        return 0;
    }
    return BlendBytes(px, (fx & 0xFFFF) >> 1, (fy & 0xFFFF) >> 1);
}

void HeldColourPlane::tmap_alpha_run(int count, const SInt32* x, const SInt32* y,
                                     UInt32* out) const {
    for (int i = 0; i < count; ++i) out[i] = sample(x[i], y[i]);
}

void HeldColourPlane::add_run_base(int count, const SInt32* u, const SInt32* v, const UInt8* inside,
                                   SInt32 ox, SInt32 oy, UInt32 outside, UInt16* sums) const {
    for (int i = 0; i < count; ++i) {
        const UInt32 s = inside[i] ? sample(long(u[i]) + ox, long(v[i]) + oy) : outside;
        for (int b = 0; b < 4; ++b)
            sums[4 * i + b] = UInt16(sums[4 * i + b] + ((s >> (8 * b)) & 0xFF));
    }
}

#if defined(__x86_64__)
namespace {

// a + ⌊(b − a)·f / 2^15⌋ in 16-bit lanes, f below 2^15: the high half of 2(b − a) times f.
[[gnu::target("avx2")]] inline __m256i lerp15(__m256i a, __m256i b, __m256i f) {
    return _mm256_add_epi16(a, _mm256_mulhi_epi16(_mm256_slli_epi16(_mm256_sub_epi16(b, a), 1), f));
}

// BlendBytes of the blocks of samples 0, 1, 4, 5 (or, High, 2, 3, 6, 7), a byte a 16-bit lane;
// the fractions twice in each 32-bit lane.
// The same with the fractions already in the four 16-bit lanes of each sample's bytes.
template <bool High>
[[gnu::target("avx2")]] inline __m256i blend_spread(__m256i p0, __m256i p1, __m256i p2, __m256i p3,
                                                    __m256i fx, __m256i fy) {
    const __m256i zero = _mm256_setzero_si256();
    __m256i b[4] = {p0, p1, p2, p3};
    for (__m256i& p : b) p = High ? _mm256_unpackhi_epi8(p, zero) : _mm256_unpacklo_epi8(p, zero);
    return lerp15(lerp15(b[0], b[2], fy), lerp15(b[1], b[3], fy), fx);
}

template <bool High>
[[gnu::target("avx2")]] inline __m256i blend_lanes(__m256i p0, __m256i p1, __m256i p2, __m256i p3,
                                                   __m256i fx2, __m256i fy2) {
    const __m256i fy = High ? _mm256_unpackhi_epi32(fy2, fy2) : _mm256_unpacklo_epi32(fy2, fy2);
    const __m256i fx = High ? _mm256_unpackhi_epi32(fx2, fx2) : _mm256_unpacklo_epi32(fx2, fx2);
    return blend_spread<High>(p0, p1, p2, p3, fx, fy);
}

// The pixels at[pick[i]] of sixteen from at, pick[i] below 16 (second where it is above 7).
[[gnu::target("avx2")]] inline __m256i pick_of_sixteen(const UInt32* at, __m256i pick,
                                                       __m256i second) {
    const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 8));
    return _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(lo, pick),
                              _mm256_permutevar8x32_epi32(hi, pick), second);
}

}  // namespace

// Eight positions at a time: the fit and the tile's place in 32-bit lanes, the four pixels
// gathered from one held tile where all eight lie inside it, and BlendBytes's arithmetic on
// 16-bit lanes: a + ⌊(b − a)·f / 2^15⌋ is the high half of 2(b − a) times f, exactly.
[[gnu::target("avx2")]] void HeldColourPlane::add_run_wide(int count, const SInt32* u,
                                                           const SInt32* v, const UInt8* inside,
                                                           SInt32 ox, SInt32 oy, UInt32 outside,
                                                           UInt16* sums) const {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i right = _mm256_set1_epi32(int(w_ * kOne - kFit2x2)),
                  bottom = _mm256_set1_epi32(int(h_ * kOne - kFit2x2));
    const __m256i low = _mm256_set1_epi32(0xFFFF), side = _mm256_set1_epi32(int(kTile)),
                  last = _mm256_set1_epi32(int(kTile) - 2),
                  across = _mm256_set1_epi32(int(columns_)), down = _mm256_set1_epi32(int(rows_));
    // ⌊i / 240⌋ = ⌊i · 34953 / 2^23⌋ for every i below 2^15.
    const __m256i reciprocal = _mm256_set1_epi32(34953);
    const __m256i offsetX = _mm256_set1_epi32(ox - SInt32(kOne / 2)),
                  offsetY = _mm256_set1_epi32(oy - SInt32(kOne / 2));
    const __m256i background = _mm256_set1_epi32(int(outside));
    alignas(32) SInt32 xs[8], ys[8];
    alignas(32) UInt32 block[4][8];
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        __m256i x =
            _mm256_add_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(u + i)), offsetX);
        __m256i y =
            _mm256_add_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + i)), offsetY);
        x = _mm256_min_epi32(_mm256_max_epi32(x, zero), right);
        y = _mm256_min_epi32(_mm256_max_epi32(y, zero), bottom);
        const __m256i xi = _mm256_srli_epi32(x, 16), yi = _mm256_srli_epi32(y, 16);
        const __m256i tc = _mm256_srli_epi32(_mm256_mullo_epi32(xi, reciprocal), 23);
        const __m256i tr = _mm256_srli_epi32(_mm256_mullo_epi32(yi, reciprocal), 23);
        const __m256i cx = _mm256_sub_epi32(xi, _mm256_mullo_epi32(tc, side));
        const __m256i cy = _mm256_sub_epi32(yi, _mm256_mullo_epi32(tr, side));
        const __m256i tile = _mm256_add_epi32(_mm256_mullo_epi32(tr, across), tc);
        const __m256i in = _mm256_cmpgt_epi32(
            _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(inside + i))),
            zero);
        const int first = _mm256_cvtsi256_si32(tile);
        // All eight blocks inside one tile of the grid.
        const __m256i grid =
            _mm256_and_si256(_mm256_cmpgt_epi32(across, tc), _mm256_cmpgt_epi32(down, tr));
        const __m256i fits = _mm256_andnot_si256(
            _mm256_or_si256(_mm256_cmpgt_epi32(cx, last), _mm256_cmpgt_epi32(cy, last)),
            _mm256_and_si256(grid, _mm256_cmpeq_epi32(tile, _mm256_set1_epi32(first))));
        const UInt32* d = _mm256_movemask_epi8(fits) == -1 ? data_[size_t(first)] : nullptr;
        __m256i p0, p1, p2, p3;
        // Within one row of the tile and sixteen columns from the first lane's, as the samples
        // of neighbouring pixels most often are: the blocks are picked out of sixteen pixels read
        // in place of gathering each.
        const int row = _mm256_cvtsi256_si32(cy), column = _mm256_cvtsi256_si32(cx);
        const __m256i pick = _mm256_sub_epi32(cx, _mm256_set1_epi32(column));
        const __m256i close =
            _mm256_andnot_si256(_mm256_or_si256(_mm256_cmpgt_epi32(pick, _mm256_set1_epi32(15)),
                                                _mm256_cmpgt_epi32(zero, pick)),
                                _mm256_cmpeq_epi32(cy, _mm256_set1_epi32(row)));
        if (d && column + 17 <= int(kTile) && _mm256_movemask_epi8(close) == -1) {
            const UInt32* e = d + row * kTile + column;
            const __m256i second = _mm256_cmpgt_epi32(pick, _mm256_set1_epi32(7));
            p0 = pick_of_sixteen(e, pick, second);
            p1 = pick_of_sixteen(e + 1, pick, second);
            p2 = pick_of_sixteen(e + kTile, pick, second);
            p3 = pick_of_sixteen(e + kTile + 1, pick, second);
        } else if (d) {
            const __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(cy, side), cx);
            const int* e = reinterpret_cast<const int*>(d);
            p0 = _mm256_i32gather_epi32(e, at, 4);
            p1 = _mm256_i32gather_epi32(e + 1, at, 4);
            p2 = _mm256_i32gather_epi32(e + kTile, at, 4);
            p3 = _mm256_i32gather_epi32(e + kTile + 1, at, 4);
        } else {
            _mm256_store_si256(reinterpret_cast<__m256i*>(xs), xi);
            _mm256_store_si256(reinterpret_cast<__m256i*>(ys), yi);
            for (int k = 0; k < 8; ++k)
                if (!pixel(xs[k], ys[k], &block[0][k]) || !pixel(xs[k] + 1, ys[k], &block[1][k]) ||
                    !pixel(xs[k], ys[k] + 1, &block[2][k]) ||
                    !pixel(xs[k] + 1, ys[k] + 1, &block[3][k]))
                    block[0][k] = block[1][k] = block[2][k] = block[3][k] = 0;  // a sample of 0
            p0 = _mm256_load_si256(reinterpret_cast<const __m256i*>(block[0]));
            p1 = _mm256_load_si256(reinterpret_cast<const __m256i*>(block[1]));
            p2 = _mm256_load_si256(reinterpret_cast<const __m256i*>(block[2]));
            p3 = _mm256_load_si256(reinterpret_cast<const __m256i*>(block[3]));
        }
        // Outside the map, four pixels of the background blend to it.
        p0 = _mm256_blendv_epi8(background, p0, in);
        p1 = _mm256_blendv_epi8(background, p1, in);
        p2 = _mm256_blendv_epi8(background, p2, in);
        p3 = _mm256_blendv_epi8(background, p3, in);
        // The 15-bit fractions, each in the four 16-bit lanes of its sample's bytes.
        const __m256i fx = _mm256_srli_epi32(_mm256_and_si256(x, low), 1);
        const __m256i fy = _mm256_srli_epi32(_mm256_and_si256(y, low), 1);
        const __m256i fx2 = _mm256_or_si256(fx, _mm256_slli_epi32(fx, 16)),
                      fy2 = _mm256_or_si256(fy, _mm256_slli_epi32(fy, 16));
        // Samples 0, 1, 4, 5 (out[0]) and 2, 3, 6, 7 (out[1]), a byte a 16-bit lane.
        const __m256i out[2] = {blend_lanes<false>(p0, p1, p2, p3, fx2, fy2),
                                blend_lanes<true>(p0, p1, p2, p3, fx2, fy2)};
        __m256i* to = reinterpret_cast<__m256i*>(sums + 4 * i);
        _mm256_storeu_si256(to, _mm256_add_epi16(_mm256_loadu_si256(to),
                                                 _mm256_permute2x128_si256(out[0], out[1], 0x20)));
        _mm256_storeu_si256(to + 1,
                            _mm256_add_epi16(_mm256_loadu_si256(to + 1),
                                             _mm256_permute2x128_si256(out[0], out[1], 0x31)));
    }
    _mm256_zeroupper();
    add_run_base(count - i, u + i, v + i, inside + i, ox, oy, outside, sums + 4 * i);
}

namespace {

// Whether every at[i] less first lies from 0 to 15, that difference into pick.
[[gnu::target("avx2")]] inline bool within_sixteen(__m256i at, __m256i first, __m256i& pick) {
    pick = _mm256_sub_epi32(at, first);
    return _mm256_testz_si256(pick, _mm256_set1_epi32(~15)) != 0;
}

// A copy of the source around a run of pixels, its pixel 0 the source's start: across pixels a
// row, and every block the run's samples read inside it.
struct NineWindow {
    const UInt32* data;
    int across, start;
    SInt32 right, bottom, ox, oy;
    UInt32 outside;
};

// The window's numbers in every lane, made once for a run.
struct NineLanes {
    [[gnu::target("avx2")]] explicit NineLanes(const NineWindow& w)
        : across(_mm256_set1_epi32(w.across)),
          start(_mm256_set1_epi32(w.start)),
          right(_mm256_set1_epi32(w.right)),
          bottom(_mm256_set1_epi32(w.bottom)),
          outside(_mm256_set1_epi32(int(w.outside))) {}
    __m256i across, start, right, bottom, outside;
};

// The pixels of the window's blocks whose upper left pixels are at[i], the lower pair a row
// further on: picked out of sixteen read in place where all eight lie within sixteen of the
// first lane's or the nearest one's, else gathered.
[[gnu::target("avx2")]] inline void window_blocks(const NineWindow& win, __m256i at, __m256i* p) {
    __m256i pick, first = _mm256_broadcastd_epi32(_mm256_castsi256_si128(at));
    bool close = within_sixteen(at, first, pick);
    if (!close) {
        // Mirrored or turned maps.
        first = _mm256_min_epi32(at, _mm256_permute2x128_si256(at, at, 1));
        first = _mm256_min_epi32(first, _mm256_shuffle_epi32(first, 0x4E));
        first = _mm256_min_epi32(first, _mm256_shuffle_epi32(first, 0xB1));
        close = within_sixteen(at, first, pick);
    }
    if (close) {
        const UInt32* e = win.data + _mm256_cvtsi256_si32(first);
        if (_mm256_testz_si256(pick, _mm256_set1_epi32(~7))) {
            // Within eight, as at one sample a pixel or closer.
            const int offsets[4] = {0, 1, win.across, win.across + 1};
            for (int k = 0; k < 4; ++k)
                p[k] = _mm256_permutevar8x32_epi32(
                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(e + offsets[k])), pick);
            return;
        }
        const __m256i second = _mm256_cmpgt_epi32(pick, _mm256_set1_epi32(7));
        p[0] = pick_of_sixteen(e, pick, second);
        p[1] = pick_of_sixteen(e + 1, pick, second);
        p[2] = pick_of_sixteen(e + win.across, pick, second);
        p[3] = pick_of_sixteen(e + win.across + 1, pick, second);
        return;
    }
    const int* e = reinterpret_cast<const int*>(win.data);
    p[0] = _mm256_i32gather_epi32(e, at, 4);
    p[1] = _mm256_i32gather_epi32(e + 1, at, 4);
    p[2] = _mm256_i32gather_epi32(e + win.across, at, 4);
    p[3] = _mm256_i32gather_epi32(e + win.across + 1, at, 4);
}

// Adds the samples at the eight fitted 16.16 positions (x, y) (less half a pixel, with the data
// offset; inside where in, with Edge) to sums, samples 0, 1, 4, 5 into sum[0] and 2, 3, 6, 7
// into sum[1], a byte a 16-bit lane: the fit and BlendBytes's arithmetic as add_run_wide's.
// Without Edge every position is inside and needs no clamping.
template <bool Edge>
[[gnu::target("avx2")]] inline void add_eight(__m256i x, __m256i y, __m256i in,
                                              const NineWindow& win, const NineLanes& lanes,
                                              __m256i* sum) {
    const __m256i zero = _mm256_setzero_si256();
    if (Edge) {
        x = _mm256_min_epi32(_mm256_max_epi32(x, zero), lanes.right);
        y = _mm256_min_epi32(_mm256_max_epi32(y, zero), lanes.bottom);
    }
    __m256i at = _mm256_sub_epi32(
        _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srli_epi32(y, 16), lanes.across),
                         _mm256_srli_epi32(x, 16)),
        lanes.start);
    if (Edge) at = _mm256_and_si256(at, in);  // outside, a block of the window left unused
    __m256i p[4];
    window_blocks(win, at, p);
    if (Edge)
        for (__m256i& q : p) q = _mm256_blendv_epi8(lanes.outside, q, in);
    // The 15-bit fractions (the low halves' upper 15 bits), each into the four 16-bit lanes of
    // its sample's bytes: samples 0, 1, 4, 5 and 2, 3, 6, 7.
    const __m256i spread[2] = {
        _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5, 0, 1, 0, 1, 0, 1, 0, 1, 4,
                         5, 4, 5, 4, 5, 4, 5),
        _mm256_setr_epi8(8, 9, 8, 9, 8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13, 8, 9, 8, 9, 8, 9,
                         8, 9, 12, 13, 12, 13, 12, 13, 12, 13)};
    const __m256i fx = _mm256_srli_epi16(x, 1), fy = _mm256_srli_epi16(y, 1);
    sum[0] = _mm256_add_epi16(
        sum[0], blend_spread<false>(p[0], p[1], p[2], p[3], _mm256_shuffle_epi8(fx, spread[0]),
                                    _mm256_shuffle_epi8(fy, spread[0])));
    sum[1] = _mm256_add_epi16(
        sum[1], blend_spread<true>(p[0], p[1], p[2], p[3], _mm256_shuffle_epi8(fx, spread[1]),
                                   _mm256_shuffle_epi8(fy, spread[1])));
}

// The run's means, every sample read from win: the positions NineRun::position's, eight at a
// time in the same correctly rounded steps; the nine sums kept in registers, and ⌊n / 9⌋ the
// high half of n · 7282 for every n below 2^15.
template <bool Edge>
[[gnu::target("avx2,fma")]] void nine_in_window(const NineRun& run, const NineWindow& win,
                                                UInt32* out) {
    const NineLanes lanes(win);
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256i below = _mm256_set1_epi32(-1), far_u = _mm256_set1_epi32(run.far_u),
                  far_v = _mm256_set1_epi32(run.far_v);
    const __m256i to_x = _mm256_set1_epi32(win.ox - SInt32(kOne / 2)),
                  to_y = _mm256_set1_epi32(win.oy - SInt32(kOne / 2));
    for (int k = 0; k < run.padded; k += 8) {
        const int t0 = k - run.mid;
        const __m256 across = _mm256_cvtepi32_ps(
            _mm256_setr_epi32(t0, t0 + 1, t0 + 2, t0 + 3, t0 + 4, t0 + 5, t0 + 6, t0 + 7));
        __m256i sum[2] = {_mm256_set1_epi16(4), _mm256_set1_epi16(4)};
        for (int j = 0; j < 3; ++j) {
            const __m256 g = _mm256_set1_ps(run.g[j]), ku = _mm256_set1_ps(run.ku[j]),
                         kv = _mm256_set1_ps(run.kv[j]), ku_low = _mm256_set1_ps(run.ku_low[j]),
                         kv_low = _mm256_set1_ps(run.kv_low[j]), fu = _mm256_set1_ps(run.fu[j]),
                         fv = _mm256_set1_ps(run.fv[j]);
            // Without Edge, the bases and the offset in one.
            const __m256i base_u = _mm256_set1_epi32(Edge ? run.iu[j]
                                                          : run.iu[j] + win.ox - SInt32(kOne / 2)),
                          base_v = _mm256_set1_epi32(Edge ? run.iv[j]
                                                          : run.iv[j] + win.oy - SInt32(kOne / 2));
            for (int i = 0; i < 3; ++i) {
                const __m256 t = _mm256_add_ps(across, _mm256_set1_ps(kThirds[i]));
                const __m256 q = _mm256_div_ps(t, _mm256_fmadd_ps(g, t, one));
                __m256i x = _mm256_add_epi32(_mm256_cvttps_epi32(_mm256_floor_ps(_mm256_fmadd_ps(
                                                 q, ku, _mm256_fmadd_ps(q, ku_low, fu)))),
                                             base_u);
                __m256i y = _mm256_add_epi32(_mm256_cvttps_epi32(_mm256_floor_ps(_mm256_fmadd_ps(
                                                 q, kv, _mm256_fmadd_ps(q, kv_low, fv)))),
                                             base_v);
                __m256i in = below;
                if (Edge) {
                    x = _mm256_sub_epi32(x, _mm256_cmpeq_epi32(x, below));
                    y = _mm256_sub_epi32(y, _mm256_cmpeq_epi32(y, below));
                    in = _mm256_and_si256(_mm256_and_si256(_mm256_cmpgt_epi32(x, below),
                                                           _mm256_cmpgt_epi32(far_u, x)),
                                          _mm256_and_si256(_mm256_cmpgt_epi32(y, below),
                                                           _mm256_cmpgt_epi32(far_v, y)));
                    x = _mm256_add_epi32(x, to_x);
                    y = _mm256_add_epi32(y, to_y);
                }
                add_eight<Edge>(x, y, in, win, lanes, sum);
            }
        }
        // Samples 0, 1, 4, 5 and 2, 3, 6, 7: packed, the bytes of samples 0 to 7 in turn.
        const __m256i ninth = _mm256_set1_epi16(7282);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k),
                            _mm256_packus_epi16(_mm256_mulhi_epu16(sum[0], ninth),
                                                _mm256_mulhi_epu16(sum[1], ninth)));
    }
}

#if LUMIVAR_NINE_SIXTEEN
#define LUMIVAR_SIXTEEN "avx512f,avx512bw,avx512vl,fma"
// g++ 12's 512-bit intrinsics start their results from a register left unset on purpose.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// lerp15, blend_spread and window_blocks in sixteen lanes: the same arithmetic, so the same bytes.
[[gnu::target(LUMIVAR_SIXTEEN)]] inline __m512i lerp15_sixteen(__m512i a, __m512i b, __m512i f) {
    return _mm512_add_epi16(a, _mm512_mulhi_epi16(_mm512_slli_epi16(_mm512_sub_epi16(b, a), 1), f));
}

// Samples 0, 1, 4, 5, 8, 9, 12, 13 (or, High, the others).
template <bool High>
[[gnu::target(LUMIVAR_SIXTEEN)]] inline __m512i blend_sixteen(const __m512i* p, __m512i fx,
                                                              __m512i fy) {
    const __m512i zero = _mm512_setzero_si512();
    __m512i b[4];
    for (int k = 0; k < 4; ++k)
        b[k] = High ? _mm512_unpackhi_epi8(p[k], zero) : _mm512_unpacklo_epi8(p[k], zero);
    return lerp15_sixteen(lerp15_sixteen(b[0], b[2], fy), lerp15_sixteen(b[1], b[3], fy), fx);
}

// Within 32 pixels of the first lane's or the nearest one's: each block one two-register permute
// of 32 read in place; else gathered.
[[gnu::target(LUMIVAR_SIXTEEN)]] inline void window_blocks_sixteen(const NineWindow& win,
                                                                   __m512i at, __m512i* p) {
    int first = _mm_cvtsi128_si32(_mm512_castsi512_si128(at));
    __m512i pick = _mm512_sub_epi32(at, _mm512_set1_epi32(first));
    const __m512i reach = _mm512_set1_epi32(~31);
    __mmask16 far = _mm512_test_epi32_mask(pick, reach);
    if (far) {
        // Mirrored or turned maps.
        first = _mm512_reduce_min_epi32(at);
        pick = _mm512_sub_epi32(at, _mm512_set1_epi32(first));
        far = _mm512_test_epi32_mask(pick, reach);
    }
    const int offsets[4] = {0, 1, win.across, win.across + 1};
    if (!far) {
        const UInt32* e = win.data + first;
        for (int k = 0; k < 4; ++k)
            p[k] = _mm512_permutex2var_epi32(_mm512_loadu_si512(e + offsets[k]), pick,
                                             _mm512_loadu_si512(e + offsets[k] + 16));
        return;
    }
    for (int k = 0; k < 4; ++k) p[k] = _mm512_i32gather_epi32(at, win.data + offsets[k], 4);
}

// nine_in_window sixteen pixels at a time, its positions in the same correctly rounded steps. A
// run's last eight pixels take lanes 8 to 15 at its last pixel's place, and only eight are kept.
template <bool Edge>
[[gnu::target(LUMIVAR_SIXTEEN)]] void nine_in_window_sixteen(const NineRun& run,
                                                             const NineWindow& win, UInt32* out) {
    const __m512i zero = _mm512_setzero_si512(), below = _mm512_set1_epi32(-1),
                  far_u = _mm512_set1_epi32(run.far_u), far_v = _mm512_set1_epi32(run.far_v);
    const __m512i across = _mm512_set1_epi32(win.across), start = _mm512_set1_epi32(win.start),
                  right = _mm512_set1_epi32(win.right), bottom = _mm512_set1_epi32(win.bottom),
                  outside = _mm512_set1_epi32(int(win.outside));
    const __m512i to_x = _mm512_set1_epi32(win.ox - SInt32(kOne / 2)),
                  to_y = _mm512_set1_epi32(win.oy - SInt32(kOne / 2));
    const __m512 one = _mm512_set1_ps(1.0f);
    const __m512i lane = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    // The 15-bit fractions, each into the four 16-bit lanes of its sample's bytes.
    const __m512i spread[2] = {
        _mm512_broadcast_i32x4(_mm_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5)),
        _mm512_broadcast_i32x4(
            _mm_setr_epi8(8, 9, 8, 9, 8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13))};
    for (int k = 0; k < run.padded; k += 16) {
        const __m512i t_lane =
            _mm512_min_epi32(_mm512_add_epi32(_mm512_set1_epi32(k - run.mid), lane),
                             _mm512_set1_epi32(run.padded - 1 - run.mid));
        const __m512 t0 = _mm512_cvtepi32_ps(t_lane);
        __m512i sum[2] = {_mm512_set1_epi16(4), _mm512_set1_epi16(4)};
        for (int j = 0; j < 3; ++j) {
            const __m512 g = _mm512_set1_ps(run.g[j]), ku = _mm512_set1_ps(run.ku[j]),
                         kv = _mm512_set1_ps(run.kv[j]), ku_low = _mm512_set1_ps(run.ku_low[j]),
                         kv_low = _mm512_set1_ps(run.kv_low[j]), fu = _mm512_set1_ps(run.fu[j]),
                         fv = _mm512_set1_ps(run.fv[j]);
            const __m512i base_u = _mm512_set1_epi32(Edge ? run.iu[j]
                                                          : run.iu[j] + win.ox - SInt32(kOne / 2)),
                          base_v = _mm512_set1_epi32(Edge ? run.iv[j]
                                                          : run.iv[j] + win.oy - SInt32(kOne / 2));
            for (int i = 0; i < 3; ++i) {
                const __m512 t = _mm512_add_ps(t0, _mm512_set1_ps(kThirds[i]));
                const __m512 q = _mm512_div_ps(t, _mm512_fmadd_ps(g, t, one));
                constexpr int kDown = _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC;
                __m512i x = _mm512_add_epi32(
                    _mm512_cvttps_epi32(_mm512_roundscale_ps(
                        _mm512_fmadd_ps(q, ku, _mm512_fmadd_ps(q, ku_low, fu)), kDown)),
                    base_u);
                __m512i y = _mm512_add_epi32(
                    _mm512_cvttps_epi32(_mm512_roundscale_ps(
                        _mm512_fmadd_ps(q, kv, _mm512_fmadd_ps(q, kv_low, fv)), kDown)),
                    base_v);
                __mmask16 in = 0xFFFF;
                if (Edge) {
                    x = _mm512_mask_sub_epi32(x, _mm512_cmpeq_epi32_mask(x, below), x, below);
                    y = _mm512_mask_sub_epi32(y, _mm512_cmpeq_epi32_mask(y, below), y, below);
                    in = _mm512_cmpgt_epi32_mask(x, below) & _mm512_cmpgt_epi32_mask(far_u, x) &
                         _mm512_cmpgt_epi32_mask(y, below) & _mm512_cmpgt_epi32_mask(far_v, y);
                    x = _mm512_min_epi32(_mm512_max_epi32(_mm512_add_epi32(x, to_x), zero), right);
                    y = _mm512_min_epi32(_mm512_max_epi32(_mm512_add_epi32(y, to_y), zero), bottom);
                }
                __m512i at = _mm512_sub_epi32(
                    _mm512_add_epi32(_mm512_mullo_epi32(_mm512_srli_epi32(y, 16), across),
                                     _mm512_srli_epi32(x, 16)),
                    start);
                if (Edge) at = _mm512_maskz_mov_epi32(in, at);
                __m512i p[4];
                window_blocks_sixteen(win, at, p);
                if (Edge)
                    for (__m512i& b : p) b = _mm512_mask_blend_epi32(in, outside, b);
                const __m512i fx = _mm512_srli_epi16(x, 1), fy = _mm512_srli_epi16(y, 1);
                sum[0] = _mm512_add_epi16(
                    sum[0], blend_sixteen<false>(p, _mm512_shuffle_epi8(fx, spread[0]),
                                                 _mm512_shuffle_epi8(fy, spread[0])));
                sum[1] = _mm512_add_epi16(sum[1],
                                          blend_sixteen<true>(p, _mm512_shuffle_epi8(fx, spread[1]),
                                                              _mm512_shuffle_epi8(fy, spread[1])));
            }
        }
        const __m512i ninth = _mm512_set1_epi16(7282);
        const __m512i means = _mm512_packus_epi16(_mm512_mulhi_epu16(sum[0], ninth),
                                                  _mm512_mulhi_epu16(sum[1], ninth));
        _mm512_mask_storeu_epi32(out + k, k + 16 <= run.padded ? 0xFFFF : 0x00FF, means);
    }
}

// Chosen here, not in an AVX2 function's body, so that no 512-bit code is inlined there.
[[gnu::noinline]] void nine_sixteen(bool edge, const NineRun& run, const NineWindow& win,
                                    UInt32* out) {
    (edge ? nine_in_window_sixteen<true> : nine_in_window_sixteen<false>)(run, win, out);
}
#pragma GCC diagnostic pop
#endif

}  // namespace

#if LUMIVAR_NINE_SIXTEEN
int gNineLanes = [] {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("fma"))
        return 16;
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") ? 8 : 0;
}();
#elif defined(__x86_64__)
int gNineLanes = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") ? 8 : 0;
}();
#else
int gNineLanes = 0;
#endif

// The run's means where its samples read a region of the source small enough to copy: the
// region copied into window and the samples read from there, a tile's place worked out not a
// sample but a run. False, with nothing written, elsewhere.
[[gnu::target("avx2,fma")]] bool HeldColourPlane::nine_from_window(
    const NineRun& run, SInt32 ox, SInt32 oy, UInt32 outside, UInt32* out,
    std::vector<UInt32>& window) const {
    constexpr long kMost = 1 << 14;  // pixels of the window
    // The fitted blocks' upper left pixels, as sample() fits them; the window reaches a pixel
    // further.
    const long right = w_ * kOne - kFit2x2, bottom = h_ * kOne - kFit2x2;
    auto fit = [](double p, long most) {
        return long(std::max(std::min(p - double(kOne / 2), double(most)), 0.0)) >> 16;
    };
    const double lo_u = std::max(run.lo_u, 0.0) + ox,
                 hi_u = std::min(run.hi_u + 1, double(run.far_u)) + ox;
    const double lo_v = std::max(run.lo_v, 0.0) + oy,
                 hi_v = std::min(run.hi_v + 1, double(run.far_v)) + oy;
    const long x0 = fit(lo_u, right), x1 = fit(hi_u, right) + 1;
    const long y0 = fit(lo_v, bottom), y1 = fit(hi_v, bottom) + 1;
    const long across = x1 - x0 + 1, size = across * (y1 - y0 + 1);
    if (size > kMost) return false;
    // Up to 32 pixels are read in place from the last block's, past the window's end.
    window.resize(size_t(size + 33));
    copy_window(x0, y0, x1, y1, window.data());
    const NineWindow win{
        window.data(), int(across), int(y0 * across + x0), SInt32(right), SInt32(bottom), ox, oy,
        outside};
    // Clamped nowhere: every position inside, and its block's upper left pixel from 0 to the
    // last but one.
    const bool edge = run.mixed || lo_u - double(kOne / 2) < 0 ||
                      hi_v - double(kOne / 2) > double(bottom) ||
                      hi_u - double(kOne / 2) > double(right) || lo_v - double(kOne / 2) < 0;
    alignas(64) UInt32 means[64];
#if LUMIVAR_NINE_SIXTEEN
    if (gNineLanes >= 16)
        nine_sixteen(edge, run, win, means);
    else
#endif
        (edge ? nine_in_window<true> : nine_in_window<false>)(run, win, means);
    _mm256_zeroupper();
    std::copy_n(means, run.count, out);
    return true;
}
#endif

void HeldColourPlane::add_tmap_alpha_run(int count, const SInt32* u, const SInt32* v,
                                         const UInt8* inside, SInt32 ox, SInt32 oy, UInt32 outside,
                                         UInt16* sums) const {
#if defined(__x86_64__)
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide) return add_run_wide(count, u, v, inside, ox, oy, outside, sums);
#endif
    add_run_base(count, u, v, inside, ox, oy, outside, sums);
}

void HeldColourPlane::copy_window(long x0, long y0, long x1, long y1, UInt32* window) const {
    const long across = x1 - x0 + 1;
    for (long y = y0; y <= y1; ++y, window += across) {
        const long tr = y / kTile, cy = y % kTile;
        for (long x = x0; x <= x1;) {
            const long cx = x % kTile, n = std::min(x1 + 1 - x, kTile - cx);
            const size_t k = size_t(tr * columns_ + x / kTile);
            if (const UInt32* d = data_[k])
                std::copy_n(d + cy * kTile + cx, n, window + (x - x0));
            else
                std::fill_n(window + (x - x0), n, constants_[k]);
            x += n;
        }
    }
}

// The run's means one sample position at a time: the positions by the run's plan, or without
// one (null) by near_position; the samples by add_tmap_alpha_run.
void HeldColourPlane::nine_by_runs(const NineRun* run, const ProjectiveMap& m, int first, double dy,
                                   int count, double w, double h, SInt32 ox, SInt32 oy,
                                   UInt32 outside, UInt32* out) const {
    constexpr int kPiece = 64;
    SInt32 us[kPiece], vs[kPiece];
    UInt8 inside[kPiece];
    UInt16 sums[4 * kPiece];
    const int n = std::min(count, kPiece);
    // Each byte's nine samples and 4, for the rounded mean.
    std::fill_n(sums, 4 * n, UInt16(4));
    for (int j = 0; j < 3; ++j) {
        const NearRow row(m, dy + (j - 1) / 3.0);
        for (int i = 0; i < 3; ++i) {
            for (int k = 0; k < n; ++k)
                inside[k] = run ? run->position(k, j, i, us[k], vs[k])
                                : near_position(row, double(first + k) + 0.5 + (i - 1) / 3.0,
                                                w * 65536.0, h * 65536.0, us[k], vs[k]);
            add_tmap_alpha_run(n, us, vs, inside, ox, oy, outside, sums);
        }
    }
    for (int k = 0; k < n; ++k)
        out[k] = UInt32(sums[4 * k] / 9) | UInt32(sums[4 * k + 1] / 9) << 8 |
                 UInt32(sums[4 * k + 2] / 9) << 16 | UInt32(sums[4 * k + 3] / 9) << 24;
}

void HeldColourPlane::mean_of_nine(const ProjectiveMap& m, int first, double dy, int count,
                                   double w, double h, SInt32 ox, SInt32 oy, UInt32 outside,
                                   UInt32* out, std::vector<UInt32>& window) const {
#if defined(__x86_64__)
    const bool wide = gNineLanes >= 8;
#endif
    for (int k = 0; k < count; k += kRunPixels) {
        const int n = std::min(kRunPixels, count - k);
        NineRun run;
        if (!run.plan(m, first + k, dy, n, w, h)) {
            nine_by_runs(nullptr, m, first + k, dy, n, w, h, ox, oy, outside, out + k);
            continue;
        }
        if (run.none_inside) {
            std::fill_n(out + k, n, outside);  // every mean the background
            continue;
        }
#if defined(__x86_64__)
        if (wide && nine_from_window(run, ox, oy, outside, out + k, window)) continue;
#endif
        nine_by_runs(&run, m, first + k, dy, n, w, h, ox, oy, outside, out + k);
    }
}

UInt32 pb_get_tmap_alpha_transparent(picture* p, long x, long y) {
    Sample2x2 a;
    if (!Take2x2(p, 0, x, y, a)) return 0;
    const ColourOut c = BlendTransparent(a.px, a.fx16 >> 1, a.fy16 >> 1, TransparentByte(p), false);
    return UInt32(c.c[0]) | UInt32(c.c[1]) << 8 | UInt32(c.c[2]) << 16 | UInt32(c.c[3]) << 24;
}

void pb_get_tmap_color(picture* p, long x, long y, UInt16* red, UInt16* green, UInt16* blue) {
    Sample2x2 a;
    if (!Take2x2(p, 0, x, y, a)) return;
    const long fx15 = a.fx16 >> 1, fy15 = a.fy16 >> 1;
    if (red) *red = UInt16(Sixteenths(a.px, 16, fx15, fy15, false));
    if (green) *green = UInt16(Sixteenths(a.px, 8, fx15, fy15, false));
    if (blue) *blue = UInt16(Sixteenths(a.px, 0, fx15, fy15, false));
}

void pb_get_tmap_color_alpha(picture* p, long x, long y, UInt16* red, UInt16* green,
                             UInt16* blue, UInt16* alpha) {
    Sample2x2 a;
    if (!Take2x2(p, 0, x, y, a)) return;
    const long fx15 = a.fx16 >> 1, fy15 = a.fy16 >> 1;
    if (red) *red = UInt16(Sixteenths(a.px, 16, fx15, fy15, true));
    if (green) *green = UInt16(Sixteenths(a.px, 8, fx15, fy15, true));
    if (blue) *blue = UInt16(Sixteenths(a.px, 0, fx15, fy15, true));
    if (alpha) *alpha = UInt16(Sixteenths(a.px, 24, fx15, fy15, true));
}

void pb_get_tmap_color_alpha_transparent(picture* p, long x, long y, UInt16* red,
                                         UInt16* green, UInt16* blue, UInt16* alpha) {
    IPictureAccess* access = RIP_GetPictureAccess();
    if (!access || !p || !access->Floating(p) || !access->ItemMaskProtected(p)) {
        pb_get_tmap_color_alpha(p, x, y, red, green, blue, alpha);
        return;
    }
    Sample2x2 a;
    if (!Take2x2(p, 0, x, y, a)) return;
    const ColourOut c = BlendTransparent(a.px, a.fx16 >> 1, a.fy16 >> 1, TransparentByte(p), true);
    if (blue) *blue = UInt16(c.c[0]);
    if (green) *green = UInt16(c.c[1]);
    if (red) *red = UInt16(c.c[2]);
    if (alpha) *alpha = UInt16(c.c[3]);
}

UInt32 pb_get_tmap_undo(canvas* c, long x, long y) {
    undo_stack_entry* e = c ? newest_entry(&c->undo_queue) : nullptr;
    if (!e || !e->ud.valid() || c->width < 1 || c->height < 1) return 0;
    // The saved picture is never wrapped, and read whole: its 2 x 2 block straight from its
    // tiles, the last row and column repeated.
    e->ud->complete_partial_tiles();
    Source s;
    s.db = e->ud;
    s.w = c->width;
    s.h = c->height;
    Sample2x2 a;
    if (!Take2x2(s, nullptr, 0, x, y, a)) return 0;
    return BlendBytes(a.px, a.fx16 >> 1, a.fy16 >> 1);
}

// ---- bicubic samplers

UInt32 pb_get_cubic_tmap_alpha(picture* p, long x, long y) { return CubicPlane(p, 0, x, y, true); }
UInt32 pb_get_tmap_wd(picture* p, long x, long y) { return CubicPlane(p, kWaterPlane, x, y, false); }
UInt32 pb_get_tmap_fd(picture* p, long x, long y) { return CubicPlane(p, kWetPlane, x, y, false); }
UInt32 pb_get_tmap_dd(picture* p, long x, long y) { return CubicPlane(p, kDepthPlane, x, y, false); }

void pb_get_cubic_tmap_run(picture* p, PictureLayerType plane, int count, const SInt32* x, const SInt32* y,
                           UInt32* out) {
    CubicPlaneRun(p, plane, plane == 0, count, x, y, out);
}

UInt32 pb_get_cubic_tmap_over_paper(picture* p, long x, long y) {
    return CubicPlane(p, 0, x, y, true, true);
}

void pb_get_cubic_tmap_run_over_paper(picture* p, int count, const SInt32* x, const SInt32* y,
                                      UInt32* out) {
    CubicPlaneRun(p, 0, true, count, x, y, out, true);
}

// ---- the composited document

UInt32 pb_get_tmap_composited(canvas* c, long x, long y) {
    return pb_get_tmap_composited_below_floater(c, nullptr, x, y);
}

UInt32 pb_get_tmap_composited_below_floater(canvas* c, cruiser* floater, long x, long y) {
    UInt32 top[2] = {0, 0}, bottom[2] = {0, 0};
    unsigned short fx = 0, fy = 0;
    pb_get_tmap_comp_neighborhood_below_floater(c, floater, x, y, top, bottom, &fx, &fy);
    return interpolate_neighborhood(top, bottom, fx, fy) & 0x00FFFFFFu;
}

void pb_get_tmap_color_composited(canvas* c, long x, long y, UInt16* red, UInt16* green,
                                  UInt16* blue) {
    UInt32 top[2] = {0, 0}, bottom[2] = {0, 0};
    unsigned short fx = 0, fy = 0;
    pb_get_tmap_comp_neighborhood_below_floater(c, nullptr, x, y, top, bottom, &fx, &fy);
    UInt32 r = 0, g = 0, b = 0;
    interpolate_neighborhood_frac(top, bottom, fx, fy, &r, &g, &b);
    if (red) *red = UInt16(r >> 3);
    if (green) *green = UInt16(g >> 3);
    if (blue) *blue = UInt16(b >> 3);
}

void InstallPictureSampling() {
    RIP_SetMipResampling(
        MipResampling{clip_pixel_coords, pb_get_tmap_neighborhood, pb_get_tmap_alpha});
}

void install_sampling_composite_services(CompositeServices& s) {
    s.pb_get_tmap_neighborhood = pb_get_tmap_neighborhood;
}
