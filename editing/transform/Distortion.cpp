#include "editing/transform/Distortion.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "LumivarRIPLib/Source/PicDB/IPictureDatabase.h"
#include "LumivarRIPLib/Source/PicDB/ITileControl.h"
#include "LumivarRIPLib/Source/Threads/ChunkTeam.h"
#include "LumivarRIPLib/Source/Threads/WorkerTeam.h"
#include "LumivarRIPLib/Source/Tiles/ITile.h"
#include "LumivarRIPLib/Source/Tiles/TileGeometry.h"
#include "platform/core/FixMath.h"
#include "platform/frameworks/ZoziruvaLighting.h"

namespace {

constexpr double kTiny = 1e-5;

bool Finite(const CDoubleLine& l) {
    return std::isfinite(l.a) && std::isfinite(l.b) && std::isfinite(l.c);
}

}  // namespace

bool CDoublePoint::LinesIntersect(const CDoubleLine& l1, const CDoubleLine& l2) {
    const double d = l1.a * l2.b - l1.b * l2.a;
    if (!(std::fabs(d) >= kTiny)) return false;
    x = (l1.b * l2.c - l2.b * l1.c) / d;
    y = (l2.a * l1.c - l1.a * l2.c) / d;
    return true;
}

void CDoubleLine::GetThruFloatPoints(const CDoublePoint& p1, const CDoublePoint& p2) {
    a = p2.y - p1.y;
    b = p1.x - p2.x;
    c = p2.x * p1.y - p1.x * p2.y;
    // A line from a NaN or infinite point would make boxes of nothing: it is no line.
    invalid = (std::fabs(a) < kTiny && std::fabs(b) < kTiny) || !Finite(*this);
}

bool CDoubleLine::FixInvalid(const CDoubleLine& other, const CDoublePoint& p) {
    if (!invalid || other.invalid) return false;
    a = other.a;
    b = other.b;
    c = -(a * p.x + b * p.y);
    invalid = !Finite(*this);
    return true;
}

double PerspectifyNormalizedCoordinate(double a, double b, double t) {
    // A vanishing edge (a triangle) would divide by zero: its parameters stay linear.
    if (t < 0 || t > 1 || std::fabs(a - b) < kTiny || a < kTiny || b < kTiny) return t;
    const double r = (1.0 / ((1.0 / b - 1.0 / a) * t + 1.0 / a) - a) / (b - a);
    return std::clamp(r, 0.0, 1.0);
}

void GetBoundingBoxOf4FloatPoints(SInt32* bottom, SInt32* top, SInt32* left, SInt32* right,
                                  const CDoublePoint& p0, const CDoublePoint& p1,
                                  const CDoublePoint& p2, const CDoublePoint& p3) {
    *left = *right = SInt32(p0.x);
    *top = *bottom = SInt32(p0.y);
    for (const CDoublePoint* p : {&p1, &p2, &p3}) {
        if (SInt32(p->x) < *left)
            *left = SInt32(p->x);
        else
            *right = std::max(*right, SInt32(p->x + 0.125));
        if (SInt32(p->y) < *top)
            *top = SInt32(p->y);
        else
            *bottom = std::max(*bottom, SInt32(p->y + 0.125));
    }
}

void AlphaBlend(UInt32* p, UInt32 q) {
    const float ap = 1.0f - float(*p >> 24) / 255.0f;
    const float aq = 1.0f - float(q >> 24) / 255.0f;
    const float A = ap + aq * (1.0f - ap);
    UInt32 out = UInt32(SInt32((1.0f - A) * 255.0f)) << 24;
    for (int s = 0; s < 24; s += 8) {
        const float cp = float((*p >> s) & 0xFF) / 255.0f, cq = float((q >> s) & 0xFF) / 255.0f;
        const float v = A > 0 ? (cp * ap + cq * aq * (1.0f - ap)) * 255.0f / A : 0.0f;
        out |= (UInt32(SInt32(v)) & 0xFF) << s;
    }
    *p = out;
}

namespace {

Fixed ToFixed(double v) { return Fixed(std::trunc(v * 65536.0 + 0.5)); }

}  // namespace

double distort_cos(double x) { return double(FracCos(ToFixed(x)) >> 14) / 65536.0; }
double distort_sin(double x) { return double(FracSin(ToFixed(x)) >> 14) / 65536.0; }
double distort_atan2(double a, double b) {
    return double(FixATan2(ToFixed(b), ToFixed(a))) / 65536.0;
}

namespace {

struct Settings {
    CDoublePoint h[4];
    CDoublePoint leftEdge, rightEdge, topEdge, bottomEdge;
    int clippedTop = 0, clippedLeft = 0, clippedBottom = 0, clippedRight = 0;
    long width = 0, height = 0;
    double topLen = 0, bottomLen = 0, leftLen = 0, rightLen = 0;
    CDoublePoint start;
};

CDoublePoint Along(const CDoublePoint& p, const CDoublePoint& v, double s) {
    return {p.x + s * v.x, p.y + s * v.y};
}

double Length(const CDoublePoint& v) { return std::sqrt(v.x * v.x + v.y * v.y); }

Settings MakeSettings(const DistortJob& job) {
    Settings s;
    for (int i = 0; i < 4; ++i) s.h[i] = job.corners[i];
    const CDoublePoint* h = s.h;
    s.leftEdge = {h[3].x - h[0].x, h[3].y - h[0].y};
    s.rightEdge = {h[2].x - h[1].x, h[2].y - h[1].y};
    s.topEdge = {h[1].x - h[0].x, h[1].y - h[0].y};
    s.bottomEdge = {h[2].x - h[3].x, h[2].y - h[3].y};
    const Rect& b = job.bounds;
    s.width = long(b.right) - b.left;
    s.height = long(b.bottom) - b.top;
    s.clippedTop = b.top >= 0 ? b.top : 0;
    s.clippedLeft = b.left >= 0 ? b.left : 0;
    s.clippedBottom = b.top >= 0 ? b.bottom : int(s.height);
    s.clippedRight = b.left >= 0 ? b.right : int(s.width);
    s.topLen = Length(s.topEdge);
    s.bottomLen = Length(s.bottomEdge);
    s.leftLen = Length(s.leftEdge);
    s.rightLen = Length(s.rightEdge);
    s.start = Along(h[0], s.leftEdge, PerspectifyNormalizedCoordinate(s.topLen, s.bottomLen, 0.0));
    return s;
}

// A grid line with the corrected parameter it was made at and its two defining points.
struct GridLine {
    CDoubleLine line;
    double s = 0;
    CDoublePoint p1, p2;
};

GridLine RowLine(const Settings& st, double v) {
    GridLine g;
    g.s = PerspectifyNormalizedCoordinate(st.topLen, st.bottomLen, v);
    g.p1 = Along(st.h[0], st.leftEdge, g.s);
    g.p2 = Along(st.h[1], st.rightEdge, g.s);
    g.line.GetThruFloatPoints(g.p1, g.p2);
    return g;
}

GridLine ColumnLine(const Settings& st, double u) {
    GridLine g;
    g.s = PerspectifyNormalizedCoordinate(st.leftLen, st.rightLen, u);
    g.p1 = Along(st.h[0], st.topEdge, g.s);
    g.p2 = Along(st.h[3], st.bottomEdge, g.s);
    g.line.GetThruFloatPoints(g.p1, g.p2);
    return g;
}

bool SameLine(const CDoubleLine& p, const CDoubleLine& q) {
    return std::memcmp(&p.a, &q.a, sizeof p.a) == 0 && std::memcmp(&p.b, &q.b, sizeof p.b) == 0 &&
           std::memcmp(&p.c, &q.c, sizeof p.c) == 0;
}

// The column lines of every cell, the same for every band, made once before the workers start.
struct CellColumns {
    long i0;
    CDoubleLine left, right;
    bool rightOnEdge;  // the cell touches the source's right edge
    // The columns of the document the column of cells lies across (between its lines' ends on
    // the outline's top and bottom edges).
    double xLo, xHi;
    // The left line is the cell before's right one (no repair told them apart): the cells
    // share their corners on it.
    bool sharesLeft = false;
};

std::vector<CellColumns> MakeColumns(const Settings& st, long S) {
    std::vector<CellColumns> cells;
    if (st.width <= 0) return cells;
    GridLine left = ColumnLine(st, 0.0);
    for (long i0 = 0; i0 < st.width; i0 += S) {
        GridLine right = ColumnLine(st, std::min(1.0, double(i0 + S) / double(st.width)));
        if (!right.line.FixInvalid(left.line, right.p1)) left.line.FixInvalid(right.line, left.p1);
        const double xs[4] = {left.p1.x, left.p2.x, right.p1.x, right.p2.x};
        const bool shares = !cells.empty() && SameLine(cells.back().right, left.line);
        cells.push_back({i0, left.line, right.line, right.s == 1.0, *std::min_element(xs, xs + 4),
                         *std::max_element(xs, xs + 4), shares});
        left = right;
    }
    return cells;
}

// The tiles of one plane that a run writes or reads, pinned for the whole run so that workers
// reach the elements directly. A position whose tile could not be had goes through the
// database's own (thread-safe) element calls.
class HeldTiles {
public:
    HeldTiles(const DistortPlane& p, int y0, int y1, int x0, int x1, bool write) : plane_(p) {
        if (!p.db || p.height <= 0 || p.width <= 0) return;
        const int r0 = std::max(0, y0 + p.row), r1 = std::min(p.height - 1, y1 + p.row);
        const int c0 = std::max(0, x0 + p.column), c1 = std::min(p.width - 1, x1 + p.column);
        if (r0 > r1 || c0 > c1) return;
        tr0_ = r0 / kTileSize;
        tc0_ = c0 / kTileSize;
        rows_ = r1 / kTileSize - tr0_ + 1;
        cols_ = c1 / kTileSize - tc0_ + 1;
        tiles_.assign(size_t(rows_) * size_t(cols_), nullptr);
        if (!write) {
            constants_.assign(tiles_.size(), 0);
            isConstant_.assign(tiles_.size(), 0);
        }
        for (int r = 0; r < rows_; ++r)
            for (int c = 0; c < cols_; ++c) {
                const size_t k = size_t(r) * size_t(cols_) + size_t(c);
                // A constant tile read is its value: it is not made into pixels.
                if (!write) {
                    const int index = (tr0_ + r) * p.db->GetXTiles() + (tc0_ + c);
                    if (const ITileControl* e = p.db->GetTileControl(index); e->IsConstant()) {
                        constants_[k] = e->GetConstValue();
                        isConstant_[k] = 1;
                        continue;
                    }
                }
                tiles_[k] = p.db->HoldTile(tc0_ + c, tr0_ + r, write);
            }
    }
    ~HeldTiles() {
        for (ITile* t : tiles_)
            if (t) t->Unpin();
    }
    HeldTiles(const HeldTiles&) = delete;
    HeldTiles& operator=(const HeldTiles&) = delete;

    bool Present() const { return plane_.db != nullptr; }
    int RowOffset() const { return plane_.row; }
    int ColumnOffset() const { return plane_.column; }
    // Whether every position of [0, w) x [0, h) lies in the plane within tiles held as one
    // constant, *v.
    bool Uniform(int w, int h, UInt32* v) const {
        if (!Inside(0, 0) || !Inside(w - 1, h - 1) || isConstant_.empty()) return false;
        for (size_t k = 0; k < isConstant_.size(); ++k)
            if (!isConstant_[k] || constants_[k] != constants_[0]) return false;
        *v = constants_[0];
        return true;
    }
    // Whether (x, y) is a position of the plane.
    bool Inside(int x, int y) const {
        const int r = y + plane_.row, c = x + plane_.column;
        return plane_.db && r >= 0 && c >= 0 && r < plane_.height && c < plane_.width;
    }
    // The plane's values at count positions along row y from x0, step apart, into out: 0
    // outside the plane, as a row read into a cleared row gives. A held tile's run of them is
    // taken in one loop.
    void Gather(int y, int x0, int step, int count, UInt32* out) const {
        const int r = y + plane_.row;
        for (int k = 0; k < count;) {
            const int c = x0 + k * step + plane_.column;
            if (!plane_.db || r < 0 || r >= plane_.height || c < 0 || c >= plane_.width) {
                out[k++] = 0;
                continue;
            }
            const int tr = r / kTileSize - tr0_, tc = c / kTileSize - tc0_;
            const bool held = tr >= 0 && tc >= 0 && tr < rows_ && tc < cols_;
            const size_t t = held ? size_t(tr) * size_t(cols_) + size_t(tc) : 0;
            // The positions left in this tile and the plane.
            const int end = std::min(plane_.width, (c / kTileSize + 1) * kTileSize);
            const int n = std::min(count - k, (end - c + step - 1) / step);
            if (held && tiles_[t]) {
                const UInt32* e = tiles_[t]->RGetData() + (r % kTileSize) * kTileSize + (c % kTileSize);
                for (int i = 0; i < n; ++i) out[k + i] = e[i * step];
                k += n;
            } else if (held && !isConstant_.empty() && isConstant_[t]) {
                std::fill(out + k, out + k + n, constants_[t]);
                k += n;
            } else {
                out[k] = 0;
                plane_.db->pb_get(short(r), short(c), 1, &out[k]);
                ++k;
            }
        }
    }
    // The positions along row y from x within one held tile: the first's element, and how many
    // follow it in the tile and the plane (*count), a step of 1 (0 for a constant tile, whose
    // one value they all are); null when the position is outside the plane or its tile not held.
    const UInt32* Span(int x, int y, int* count, int* step) const {
        const int r = y + plane_.row, c = x + plane_.column;
        if (!plane_.db || r < 0 || c < 0 || r >= plane_.height || c >= plane_.width) return nullptr;
        const int tr = r / kTileSize - tr0_, tc = c / kTileSize - tc0_;
        if (tr < 0 || tc < 0 || tr >= rows_ || tc >= cols_) return nullptr;
        const size_t k = size_t(tr) * size_t(cols_) + size_t(tc);
        *count = std::min(kTileSize - c % kTileSize, plane_.width - c);
        if (ITile* t = tiles_[k]) {
            *step = 1;
            return t->RGetData() + (r % kTileSize) * kTileSize + (c % kTileSize);
        }
        if (isConstant_.empty() || !isConstant_[k]) return nullptr;
        *step = 0;
        return &constants_[k];
    }
    // Callers test Inside first.
    UInt32 Load(int x, int y) const {
        const int r = y + plane_.row, c = x + plane_.column;
        if (UInt32* e = Element(r, c)) return *e;
        UInt32 v = 0;
        plane_.db->pb_get(short(r), short(c), 1, &v);
        return v;
    }
    void Store(int x, int y, UInt32 v) const {
        const int r = y + plane_.row, c = x + plane_.column;
        if (UInt32* e = Element(r, c))
            *e = v;
        else
            plane_.db->pb_put(short(r), short(c), 1, &v);
    }
    // One worker's last tile: its neighbouring positions are stored without finding the tile.
    struct Cursor {
        int r0 = 0, c0 = 0, r1 = 0, c1 = 0;
        UInt32* data = nullptr;
    };
    // As Store, through the worker's cursor.
    void Store(int x, int y, UInt32 v, Cursor& k) const {
        const int r = y + plane_.row, c = x + plane_.column;
        if (r >= k.r0 && r < k.r1 && c >= k.c0 && c < k.c1) {
            k.data[(r - k.r0) * kTileSize + (c - k.c0)] = v;
            return;
        }
        if (UInt32* e = Element(r, c)) {
            *e = v;
            const int dr = r % kTileSize, dc = c % kTileSize;
            k = Cursor{r - dr, c - dc, r - dr + kTileSize, c - dc + kTileSize,
                       e - (dr * kTileSize + dc)};
        } else {
            plane_.db->pb_put(short(r), short(c), 1, &v);
        }
    }
    // As Store through the cursor, the element stored past the caches: a row written along
    // fills whole lines without reading them first (the run ends with a fence).
    void StoreStreaming(int x, int y, UInt32 v, Cursor& k) const {
        const int r = y + plane_.row, c = x + plane_.column;
        if (r >= k.r0 && r < k.r1 && c >= k.c0 && c < k.c1) {
#if defined(__SSE2__)
            _mm_stream_si32(reinterpret_cast<int*>(&k.data[(r - k.r0) * kTileSize + (c - k.c0)]),
                            int(v));
#else
            k.data[(r - k.r0) * kTileSize + (c - k.c0)] = v;
#endif
            return;
        }
        Store(x, y, v, k);
    }
    // The n x n positions from (x, y) take v; those outside the plane are skipped. The block's
    // tile is found through the worker's cursor when it holds the block.
    void FillBlock(int x, int y, int n, UInt32 v, Cursor& k) const {
        const int r = y + plane_.row, c = x + plane_.column;
        const bool inside = r >= 0 && c >= 0 && r + n <= plane_.height && c + n <= plane_.width;
        UInt32* e = nullptr;
        if (inside && r >= k.r0 && r + n <= k.r1 && c >= k.c0 && c + n <= k.c1) {
            e = k.data + (r - k.r0) * kTileSize + (c - k.c0);
        } else if (inside && r / kTileSize == (r + n - 1) / kTileSize &&
                   c / kTileSize == (c + n - 1) / kTileSize) {
            e = Element(r, c);
            if (e) {
                const int dr = r % kTileSize, dc = c % kTileSize;
                k = Cursor{r - dr, c - dc, r - dr + kTileSize, c - dc + kTileSize,
                           e - (dr * kTileSize + dc)};
            }
        }
        if (e) {
#if defined(__SSE2__)
            // Blocks of four from a multiple of four fill whole 16-byte units; they are stored
            // past the caches, which would otherwise first read every line of the frame only to
            // overwrite it (the run ends with a fence).
            if (n == 4 && (reinterpret_cast<uintptr_t>(e) & 15) == 0) {
                const __m128i q = _mm_set1_epi32(int(v));
                for (int i = 0; i < 4; ++i, e += kTileSize)
                    _mm_stream_si128(reinterpret_cast<__m128i*>(e), q);
                return;
            }
#endif
            for (int i = 0; i < n; ++i, e += kTileSize) std::fill_n(e, n, v);
            return;
        }
        for (int i = 0; i < n; ++i) Fill(x, y + i, n, v);
    }
    // count positions from (x, y) along the row take v; those outside the plane are skipped.
    void Fill(int x, int y, int count, UInt32 v) const {
        const int r = y + plane_.row;
        if (!plane_.db || r < 0 || r >= plane_.height) return;
        int c = std::max(0, x + plane_.column);
        const int end = std::min(plane_.width, x + plane_.column + count);
        while (c < end) {
            const int run = std::min(end, (c / kTileSize + 1) * kTileSize) - c;
            if (UInt32* e = Element(r, c)) {
                std::fill_n(e, run, v);
            } else {
                for (int i = 0; i < run; ++i) plane_.db->pb_put(short(r), short(c + i), 1, &v);
            }
            c += run;
        }
    }

private:
    UInt32* Element(int r, int c) const {
        const int tr = r / kTileSize - tr0_, tc = c / kTileSize - tc0_;
        if (tr < 0 || tc < 0 || tr >= rows_ || tc >= cols_) return nullptr;
        const size_t k = size_t(tr) * size_t(cols_) + size_t(tc);
        ITile* t = tiles_[k];
        // Only a plane held for reading has constants, and it is never stored into.
        if (!t) return isConstant_.empty() || !isConstant_[k] ? nullptr : const_cast<UInt32*>(&constants_[k]);
        return t->RGetData() + (r % kTileSize) * kTileSize + (c % kTileSize);
    }

    DistortPlane plane_;
    int tr0_ = 0, tc0_ = 0, rows_ = 0, cols_ = 0;
    std::vector<ITile*> tiles_;
    std::vector<UInt32> constants_;
    std::vector<char> isConstant_;
};

struct BandLines;

// Document columns from lo to hi; a span of nothing finite covers every column.
struct ColumnSpan {
    double lo, hi;
    bool finite;
};

constexpr size_t kColumnBlock = 32;

// The spans of the column blocks, the block's columns' least lo to greatest hi.
std::vector<ColumnSpan> MakeColumnBlocks(const std::vector<CellColumns>& columns) {
    std::vector<ColumnSpan> blocks;
    for (size_t first = 0; first < columns.size(); first += kColumnBlock) {
        ColumnSpan b{columns[first].xLo, columns[first].xHi, true};
        for (size_t ci = first; ci < std::min(columns.size(), first + kColumnBlock); ++ci) {
            const CellColumns& c = columns[ci];
            b.finite = b.finite && std::isfinite(c.xLo) && std::isfinite(c.xHi);
            b.lo = std::min(b.lo, c.xLo);
            b.hi = std::max(b.hi, c.xHi);
        }
        blocks.push_back(b);
    }
    return blocks;
}

struct Run {
    const DistortJob& job;
    const Settings& st;
    const std::vector<CellColumns>& columns;
    const std::vector<BandLines>& bands;
    HeldTiles& preview;
    HeldTiles& previewDepth;
    HeldTiles& target;
    HeldTiles& targetDepth;
    HeldTiles& canvas;
    HeldTiles& destination;
    HeldTiles& destinationDepth;
    HeldTiles& source;
    HeldTiles& mask;
    // Whether a cell's mask pixel is used: for a selection, depth, or a commit.
    bool usesMask;
    // The cells' pixels of every band, kept between runs; null: each band gathers its own.
    const DistortCells* cells;
    // The document columns each kColumnBlock columns of cells lie across together.
    const std::vector<ColumnSpan>& blocks;
};

// The cells' source and mask pixels of a band's row, count of them from the cell first.
void GatherCells(const Run& run, long band, size_t first, size_t count, UInt32* source, UInt32* mask) {
    const long S = run.job.cell_size;
    const int j = int(std::min(band * S, run.st.height - 1));
    run.source.Gather(j, int(long(first) * S), int(S), int(count), source);
    if (run.usesMask) run.mask.Gather(j, int(long(first) * S), int(S), int(count), mask);
}

inline bool Straddles(double p, double q) {
    return ((p > kTiny) != (q > kTiny)) || std::fabs(p) < kTiny || std::fabs(q) < kTiny;
}

void WritePixel(const Run& run, int x, int y, UInt32 src, UInt32 maskPixel, UInt32 depth) {
    const DistortJob& job = run.job;
    const bool hasDepth = job.sample_depth != nullptr;
    const UInt32 maskTop = maskPixel >> 24;
    if (!run.target.Present()) {
        if (!run.preview.Inside(x, y)) return;
        run.preview.Store(x, y, src);
        if (hasDepth && maskTop == 0 && run.previewDepth.Inside(x, y))
            run.previewDepth.Store(x, y, depth);
        return;
    }
    const bool onCanvas = y >= 0 && x >= 0 && y < job.canvas_height && x < job.canvas_width;
    if (maskTop < 255 && onCanvas && run.target.Inside(x, y)) {
        if (!job.target_is_canvas) {
            if (run.destination.Inside(x, y)) {
                UInt32 v = src;
                AlphaBlend(&v, run.destination.Load(x, y));
                run.target.Store(x, y, v);
            }
        } else if (!job.has_selection) {
            run.target.Store(x, y, src);
        } else if (run.destination.Inside(x, y)) {
            UInt32 v = (run.destination.Load(x, y) & 0x00FFFFFFu) | ((255 - maskTop) << 24);
            AlphaBlend(&v, src);
            run.target.Store(x, y, v | 0xFF000000u);
        }
    }
    if (job.has_selection && maskTop < 255 && run.canvas.Inside(x, y))
        run.canvas.Store(x, y, (run.canvas.Load(x, y) & 0x00FFFFFFu) | (maskTop << 24));
    if (hasDepth && maskTop == 0 && onCanvas && run.targetDepth.Inside(x, y)) {
        if (job.target_is_canvas) {
            run.targetDepth.Store(x, y, depth);
        } else if (run.destinationDepth.Inside(x, y)) {
            UInt32 existing = run.destinationDepth.Load(x, y);
            Zoziruva::call_depth_combine_proc(&existing, &depth, &maskPixel, 0x78000, 1);
            run.targetDepth.Store(x, y, existing);
        }
    }
}

// The preview at cells of S > 1 pixels writes at the view's scale: the document is taken in
// blocks of S x S pixels from multiples of S, one sample each at the block's first pixel, and
// the block takes the cell that the full-resolution rendering gives that pixel. The block grid
// is the one the zoomed-out view reduces, so the screen shows the block's one colour.
inline bool Scaled(const Run& run) { return !run.target.Present() && run.job.cell_size > 1; }

// The least multiple of S not below v.
inline SInt32 UpToMultiple(SInt32 v, long S) {
    const SInt32 n = SInt32(S);
    // The cell sides of the usual zooms are powers of two, whose remainder is a mask (also of
    // a negative v, in two's complement); others take one division, a negative remainder
    // brought into [0, n) by one addition.
    SInt32 m;
    if ((n & (n - 1)) == 0) {
        m = SInt32(UInt32(v) & UInt32(n - 1));
    } else {
        m = v % n;
        if (m < 0) m += n;
    }
    return m == 0 ? v : v + (n - m);
}

[[gnu::always_inline]] inline void WriteBlock(const Run& run, int x, int y, UInt32 src,
                                              UInt32 maskPixel, UInt32 depth,
                                              HeldTiles::Cursor& at, HeldTiles::Cursor& depthAt) {
    const int S = int(run.job.cell_size);
    const bool withDepth = run.job.sample_depth != nullptr && (maskPixel >> 24) == 0 &&
                           run.previewDepth.Present();
    if (run.job.preview_at_view_scale) {
        // x and y are multiples of S: the divisions are exact, also left of or above 0. The
        // usual sides are powers of two, a shift each (arithmetic on a negative multiple).
        int bx, by;
        if ((S & (S - 1)) == 0) {
            const int k = __builtin_ctz(unsigned(S));
            bx = x >> k;
            by = y >> k;
        } else {
            bx = x / S;
            by = y / S;
        }
        if (run.preview.Inside(bx, by)) run.preview.Store(bx, by, src, at);
        if (withDepth && run.previewDepth.Inside(bx, by)) run.previewDepth.Store(bx, by, depth);
        return;
    }
    run.preview.FillBlock(x, y, S, src, at);
    if (withDepth) run.previewDepth.FillBlock(x, y, S, depth, depthAt);
}

// The band's rows of the document: every pixel any of its cells writes lies within them, for
// an outline that does not fold (each cell's corners lie on the band's two chords).
void BandRows(const GridLine& top, const GridLine& bottom, int* y0, int* y1) {
    const double ys[4] = {top.p1.y, top.p2.y, bottom.p1.y, bottom.p2.y};
    const double lo = *std::min_element(ys, ys + 4), hi = *std::max_element(ys, ys + 4);
    *y0 = int(std::max(double(INT_MIN / 2), std::floor(lo) - 2));
    *y1 = int(std::min(double(INT_MAX / 2), std::ceil(hi) + 2));
}

// A band's two row lines and the document rows it can write, the same for every worker, made
// once before the workers start.
struct BandLines {
    GridLine top, bottom;
    bool usable = false;
    int rowsFrom = 0, rowsTo = 0;
};

std::vector<BandLines> MakeBands(const Settings& st, long S, long bands) {
    std::vector<BandLines> out(static_cast<size_t>(bands));
    if (st.height <= 0 || st.width <= 0) return out;
    for (long band = 0; band < bands; ++band) {
        const long j0 = band * S;
        if (st.clippedTop + j0 > st.clippedBottom) continue;
        BandLines& b = out[size_t(band)];
        b.top = RowLine(st, std::min(1.0, double(j0) / double(st.height)));
        b.bottom = RowLine(st, std::min(1.0, double(j0 + S) / double(st.height)));
        if (!b.top.line.FixInvalid(b.bottom.line, st.start))
            b.bottom.line.FixInvalid(b.top.line, b.bottom.p1);
        if (b.top.line.invalid || b.bottom.line.invalid) continue;
        b.usable = true;
        BandRows(b.top, b.bottom, &b.rowsFrom, &b.rowsTo);
    }
    return out;
}

// A cell corner: where a column line meets a row line, with the integer parts the cells'
// boxes take of it, made once for the two cells and two bands that share it.
struct Corner {
    double x = 0, y = 0;
    SInt32 ix = 0, iy = 0;    // SInt32(x), SInt32(y)
    SInt32 ix8 = 0, iy8 = 0;  // SInt32(x + 0.125), SInt32(y + 0.125)
    bool ok = false;          // the lines are not nearly parallel
};

// Where a column line meets a row line: LinesIntersect(column, row), both quotients in one
// vector division where there is one (the same quotients).
inline void MeetAt(const CDoubleLine& c, const CDoubleLine& line, Corner& out) {
    const double d = c.a * line.b - c.b * line.a;
    out.ok = std::fabs(d) >= kTiny;
    if (!out.ok) return;
#if defined(__SSE2__)
    const __m128d num = _mm_set_pd(line.a * c.c - c.a * line.c, c.b * line.c - line.b * c.c);
    const __m128d q = _mm_div_pd(num, _mm_set1_pd(d));
    out.x = _mm_cvtsd_f64(q);
    out.y = _mm_cvtsd_f64(_mm_unpackhi_pd(q, q));
#else
    out.x = (c.b * line.c - line.b * c.c) / d;
    out.y = (line.a * c.c - c.a * line.c) / d;
#endif
    out.ix = SInt32(out.x);
    out.iy = SInt32(out.y);
    out.ix8 = SInt32(out.x + 0.125);
    out.iy8 = SInt32(out.y + 0.125);
}

// The corners of cells [from, to) on one row line: at each cell's right line, and at its own
// left line where it does not share the cell before's. Every corner is the line pair's
// LinesIntersect, two at a time in vector lanes where there are (the same quotients).
struct CornerRow {
    std::vector<Corner> right, left;
    CDoubleLine line;
    size_t from = 0, to = 0;  // the cells whose corners are known

    void Make(const std::vector<CellColumns>& columns, const CDoubleLine& l, size_t first,
              size_t last, bool reuse) {
        // The first cell's left corner may be the cell before's right one.
        if (first > 0 && first < last && columns[first].sharesLeft) --first;
        // Corners already found on the same line are kept.
        const bool keep = reuse && SameLine(line, l) && right.size() == columns.size();
        const size_t knownFrom = keep ? from : 0, knownTo = keep ? to : 0;
        right.resize(columns.size());
        left.resize(columns.size());
        line = l;
        for (size_t ci = first; ci < last; ++ci) {
            if (ci >= knownFrom && ci < knownTo) continue;
            const CellColumns& cell = columns[ci];
            Intersect(cell.right, right[ci]);
            if (!cell.sharesLeft) Intersect(cell.left, left[ci]);
        }
        from = first;
        to = last;
        if (keep && knownFrom < knownTo && knownFrom <= last && first <= knownTo) {
            from = std::min(from, knownFrom);
            to = std::max(to, knownTo);
        }
    }
    // The corner on the cell's left line.
    const Corner& LeftOf(const std::vector<CellColumns>& columns, size_t ci) const {
        return columns[ci].sharesLeft ? right[ci - 1] : left[ci];
    }

private:
    void Intersect(const CDoubleLine& c, Corner& out) const { MeetAt(c, line, out); }
};

// GetBoundingBoxOf4FloatPoints of the four corners from their integer parts.
inline void CellBox(const Corner& p0, const Corner& p1, const Corner& p2, const Corner& p3,
                    SInt32* bottom, SInt32* top, SInt32* left, SInt32* right) {
    *left = *right = p0.ix;
    *top = *bottom = p0.iy;
    for (const Corner* p : {&p1, &p2, &p3}) {
        if (p->ix < *left)
            *left = p->ix;
        else
            *right = std::max(*right, p->ix8);
        if (p->iy < *top)
            *top = p->iy;
        else
            *bottom = std::max(*bottom, p->iy8);
    }
}

// What one worker keeps from band to band: the cells' source pixels, and the corners on the
// band's bottom line, which is most often the next band's top line, so that a band finds its
// upper corners without intersecting again.
struct BandScratch {
    std::vector<UInt32> srcRow, maskRow;  // a pixel for each column of cells
    CornerRow upper, lower;
    HeldTiles::Cursor previewAt, previewDepthAt, targetAt;
};

// One band, writing only the document rows [rowFrom, rowTo].
void DistortPerform(const Run& run, long band, int rowFrom, int rowTo, bool cull,
                    BandScratch& scratch) {
    std::vector<UInt32>& srcRow = scratch.srcRow;
    std::vector<UInt32>& maskRow = scratch.maskRow;
    const DistortJob& job = run.job;
    const long S = job.cell_size;
    const long j0 = band * S;
    const BandLines& lines = run.bands[size_t(band)];
    if (!lines.usable) return;
    if (cull && (lines.rowsTo < rowFrom || lines.rowsFrom > rowTo)) return;
    const GridLine& top = lines.top;
    const GridLine& bottom = lines.bottom;
    // A worker whose rows the band only partly reaches passes over the cells wholly above or
    // below them before finding their corners: a cell's corners lie on the band's two lines
    // within its column's document columns. Lines near upright bound nothing and pass none.
    double topK = 0, topM = 0, bottomK = 0, bottomM = 0;
    bool passOver = false;
    if (cull && (lines.rowsFrom < rowFrom || lines.rowsTo > rowTo)) {
        const CDoubleLine& T = top.line;
        const CDoubleLine& B = bottom.line;
        if (std::fabs(T.b) > 1e-3 * std::fabs(T.a) && std::fabs(B.b) > 1e-3 * std::fabs(B.a)) {
            topK = -T.a / T.b;
            topM = -T.c / T.b;
            bottomK = -B.a / B.b;
            bottomM = -B.c / B.b;
            passOver = std::isfinite(topK + topM + bottomK + bottomM);
        }
    }
    auto passedOverSpan = [&](double xLo, double xHi) {
        if (!passOver) return false;
        const double ys[4] = {topK * xLo + topM, topK * xHi + topM, bottomK * xLo + bottomM,
                              bottomK * xHi + bottomM};
        // A cell's box reaches a pixel and its eighth past its corners.
        constexpr double kSlack = 4.0;
        return *std::max_element(ys, ys + 4) + kSlack < double(rowFrom) ||
               *std::min_element(ys, ys + 4) - kSlack > double(rowTo);
    };
    auto passedOver = [&](const CellColumns& cell) { return passedOverSpan(cell.xLo, cell.xHi); };
    // A block whose span is passed over holds only cells passed over: the lines' values at the
    // span's ends are (rounded monotonically) the bounds of theirs at every cell's ends.
    auto blockPassedOver = [&](size_t block) {
        const ColumnSpan& b = run.blocks[block];
        return b.finite && passedOverSpan(b.lo, b.hi);
    };
    // The cells' source and mask pixels of the band's row: kept from an earlier run, or read
    // from the tiles held for this one between the first and last cells the worker reaches.
    const size_t columns = run.columns.size();
    size_t cellFrom = 0, cellTo = columns;
    while (cellFrom < cellTo) {
        if (passOver && cellFrom % kColumnBlock == 0 && cellFrom + kColumnBlock <= cellTo &&
            blockPassedOver(cellFrom / kColumnBlock)) {
            cellFrom += kColumnBlock;
            continue;
        }
        if (!passedOver(run.columns[cellFrom])) break;
        ++cellFrom;
    }
    while (cellTo > cellFrom) {
        if (passOver && cellTo % kColumnBlock == 0 && cellTo >= cellFrom + kColumnBlock &&
            blockPassedOver(cellTo / kColumnBlock - 1)) {
            cellTo -= kColumnBlock;
            continue;
        }
        if (!passedOver(run.columns[cellTo - 1])) break;
        --cellTo;
    }
    const UInt32 *cellSource, *cellMask;
    if (run.cells) {
        cellSource = run.cells->source.data() + size_t(band) * columns;
        cellMask = run.cells->mask.data() + size_t(band) * columns;
    } else {
        srcRow.resize(columns);
        // Unused, the mask pixels stay 0.
        if (maskRow.size() != columns) maskRow.assign(columns, 0);
        if (cellFrom < cellTo)
            GatherCells(run, band, cellFrom, cellTo - cellFrom, srcRow.data() + cellFrom, maskRow.data() + cellFrom);
        cellSource = srcRow.data();
        cellMask = maskRow.data();
    }
    const bool bottomOnEdge = bottom.s == 1.0;
    const bool scaled = Scaled(run);
    // The band before's lower corners are this band's upper ones when its bottom line is this
    // top line: the same lines intersected give the same points.
    std::swap(scratch.upper, scratch.lower);
    CornerRow& upper = scratch.upper;
    CornerRow& lower = scratch.lower;
    upper.Make(run.columns, top.line, cellFrom, cellTo, true);
    lower.Make(run.columns, bottom.line, cellFrom, cellTo, true);
    // The canvas taking the source's pixels as they are (no selection, no depth): the writes
    // WritePixel would make, made in the cell loop through the worker's last target tile, on
    // the rows and columns both the canvas and the target have.
    const bool plain =
        run.target.Present() && job.target_is_canvas && !job.has_selection && !job.sample_depth;
    const DistortPlane& tp = job.target;
    const SInt32 plainRows[2] = {std::max(0, -tp.row),
                                 std::min(job.canvas_height, tp.height - tp.row) - 1};
    const SInt32 plainColumns[2] = {std::max(0, -tp.column),
                                    std::min(job.canvas_width, tp.width - tp.column) - 1};
    for (size_t ci = cellFrom; ci < cellTo; ++ci) {
        const CellColumns& cell = run.columns[ci];
        if (cell.left.invalid || cell.right.invalid) continue;
        if (passedOver(cell)) continue;
        const Corner& tl = upper.LeftOf(run.columns, ci);
        const Corner& tr = upper.right[ci];
        const Corner& br = lower.right[ci];
        const Corner& bl = lower.LeftOf(run.columns, ci);
        if (!tl.ok || !tr.ok || !br.ok || !bl.ok) continue;
        SInt32 boxBottom, boxTop, boxLeft, boxRight;
        CellBox(tl, tr, br, bl, &boxBottom, &boxTop, &boxLeft, &boxRight);
        if (boxLeft > boxRight || boxTop > boxBottom) continue;
        const SInt32 yEnd = bottomOnEdge ? boxBottom - 1 : boxBottom;
        const SInt32 xEnd = cell.rightOnEdge ? boxRight - 1 : boxRight;
        const SInt32 yFirst = std::max<SInt32>(boxTop, rowFrom);
        const SInt32 yLast = std::min<SInt32>(yEnd, rowTo);
        if (yFirst > yLast || boxLeft > xEnd) continue;
        const SInt32 sampleY = scaled ? UpToMultiple(yFirst, S) : yFirst;
        const SInt32 sampleX = scaled ? UpToMultiple(boxLeft, S) : boxLeft;
        if (sampleY > yLast || sampleX > xEnd) continue;

        UInt32 src = cellSource[ci];
        const UInt32 maskPixel = cellMask[ci];
        UInt32 depth = 0;
        if (job.sample_depth)
            depth = job.sample_depth(job.depth_context, long(cell.i0 + job.source.column) << 16,
                                     long(j0 + job.source.row) << 16);
        if (job.has_selection) {
            const double opacity = ((255.0 - (maskPixel >> 24)) / 255.0) *
                                   ((255.0 - (src >> 24)) / 255.0);
            src = (src & 0x00FFFFFFu) | (UInt32(SInt32(255.0 - opacity * 255.0)) << 24);
        } else if (!run.target.Present() && job.target_is_canvas) {
            src &= 0x00FFFFFFu;
        }
        const CDoubleLine& L = cell.left;
        const CDoubleLine& R = cell.right;
        const CDoubleLine& T = top.line;
        const CDoubleLine& B = bottom.line;
        if (scaled) {
            // Only the sample rows and columns; the sums run as in the full rendering so that
            // each sample is decided exactly as its pixel is there.
            for (SInt32 y = sampleY; y <= yLast; y += SInt32(S)) {
                double vt = T.At(boxLeft, y), vb = B.At(boxLeft, y);
                double vl = L.At(boxLeft, y), vr = R.At(boxLeft, y);
                SInt32 next = sampleX;
                for (SInt32 x = boxLeft; x <= xEnd; ++x) {
                    if (x == next) {
                        if (Straddles(vt, vb) && Straddles(vl, vr))
                            WriteBlock(run, x, y, src, maskPixel, depth, scratch.previewAt,
                                       scratch.previewDepthAt);
                        next += SInt32(S);
                        if (next > xEnd) break;
                    }
                    vt += T.a;
                    vb += B.a;
                    vl += L.a;
                    vr += R.a;
                }
            }
            continue;
        }
        if (plain) {
            if ((maskPixel >> 24) == 255) continue;
            // Rows off the canvas take nothing; each row's sums start afresh.
            const SInt32 rowLo = std::max(yFirst, plainRows[0]),
                         rowHi = std::min(yLast, plainRows[1]);
            for (SInt32 y = rowLo; y <= rowHi; ++y) {
                double vt = T.At(boxLeft, y), vb = B.At(boxLeft, y);
                double vl = L.At(boxLeft, y), vr = R.At(boxLeft, y);
                for (SInt32 x = boxLeft; x <= xEnd; ++x) {
                    if (Straddles(vt, vb) && Straddles(vl, vr) && x >= plainColumns[0] &&
                        x <= plainColumns[1])
                        run.target.Store(x, y, src, scratch.targetAt);
                    vt += T.a;
                    vb += B.a;
                    vl += L.a;
                    vr += R.a;
                }
            }
            continue;
        }
        for (SInt32 y = yFirst; y <= yLast; ++y) {
            double vt = T.At(boxLeft, y), vb = B.At(boxLeft, y);
            double vl = L.At(boxLeft, y), vr = R.At(boxLeft, y);
            for (SInt32 x = boxLeft; x <= xEnd; ++x) {
                if (Straddles(vt, vb) && Straddles(vl, vr)) {
                    WritePixel(run, x, y, src, maskPixel, depth);
                }
                vt += T.a;
                vb += B.a;
                vl += L.a;
                vr += R.a;
            }
        }
    }
}

// The commit at cells of one pixel, pixel by pixel. For an outline whose grid lines keep their
// order over the written area, a pixel well inside one cell (each of the cell's four lines
// further from it than any rounding of the cell-by-cell sums can reach, and every other line
// further still) is written by that cell alone, whatever the order of the cells; so each such
// pixel takes its one cell's writing. A pixel nearly on a line is decided by the cell-by-cell
// rule itself, for each cell whose lines it lies near, in the cells' order. Every pixel thus
// gets the writes the cell-by-cell rendering gives it, found from the pixel instead of from
// each cell's box.
struct PixelGrid {
    long W = 0, H = 0;
    // Column lines 0..W and row lines 0..H: coefficients, and the margin of each: a value of
    // the line beyond it is on the same side in every rounding of every cell's sums, with room
    // for the line's neighbours (the values are the distance times the line's length).
    std::vector<double> ca, cb, cc, cm, ra, rb, rc, rm;
    // The sign of a line's value on the side of the higher cells.
    double cSide = 1, rSide = 1;
    // The rows and columns written: the outline's box and its cells' slack.
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    // Column lines that cross every row steeply, all the same way (scanSide, the sign of their
    // a): line m crosses row y at alpha + beta y, and a pixel further than delta from that
    // (in columns, with room for the crossing's rounding) is certainly on one side.
    bool scan = false;
    double scanSide = 1;
    std::vector<double> alpha, beta, delta;
    // alpha + delta and alpha - delta; for a row crossed leftwards -alpha + delta, -alpha -
    // delta and -beta.
    std::vector<double> pastAt, shortAt, pastAtBack, shortAtBack, betaBack;
};

// Whether the lines cross nowhere within the rectangle widened by 4 pixels.
bool ApartWithin(const std::vector<double>& a, const std::vector<double>& b,
                 const std::vector<double>& c, double x0, double x1, double y0, double y1) {
    for (size_t m = 0; m + 1 < a.size(); ++m) {
        const double d = a[m] * b[m + 1] - b[m] * a[m + 1];
        if (d == 0) continue;  // parallel: the strictly increasing parameters keep them apart
        const double x = (b[m] * c[m + 1] - b[m + 1] * c[m]) / d;
        const double y = (a[m + 1] * c[m] - a[m] * c[m + 1]) / d;
        if (!(x < x0 - 4 || x > x1 + 4 || y < y0 - 4 || y > y1 + 4)) return false;
    }
    return true;
}

// The grid of a commit that can be rendered pixel by pixel, or false.
bool MakePixelGrid(const Run& run, int x0, int x1, int y0, int y1, PixelGrid& g) {
    const DistortJob& job = run.job;
    const Settings& st = run.st;
    // A commit at cells of one pixel, or a zoomed-out preview, whose samples are pixels too.
    const long S = job.cell_size;
    if (!(S == 1 && run.target.Present()) && !Scaled(run)) return false;
    const long W = long(run.columns.size()), H = long(run.bands.size());
    if (W < 2 || H < 2) return false;
    g.W = W;
    g.H = H;
    g.x0 = x0;
    g.x1 = x1;
    g.y0 = y0;
    g.y1 = y1;
    // Every line the plain one through its two points, shared by the cells on either side, at
    // strictly increasing parameters: no line was repaired, and the lines' coefficients are
    // affine in their parameters.
    double last = -1;
    for (long m = 0; m <= W; ++m) {
        const GridLine fresh = ColumnLine(st, std::min(1.0, double(m * S) / double(st.width)));
        const CDoubleLine& l = m == 0 ? run.columns[0].left : run.columns[size_t(m - 1)].right;
        if (fresh.line.invalid || l.invalid || !SameLine(fresh.line, l) || !(fresh.s > last))
            return false;
        if (m > 0 && m < W && !run.columns[size_t(m)].sharesLeft) return false;
        last = fresh.s;
        g.ca.push_back(l.a);
        g.cb.push_back(l.b);
        g.cc.push_back(l.c);
    }
    last = -1;
    for (long n = 0; n <= H; ++n) {
        const BandLines& b = run.bands[size_t(std::min(n, H - 1))];
        if (!b.usable) return false;
        const GridLine& l = n < H ? b.top : b.bottom;
        const GridLine fresh = RowLine(st, std::min(1.0, double(n * S) / double(st.height)));
        if (fresh.line.invalid || !SameLine(fresh.line, l.line) || !(fresh.s > last)) return false;
        if (n > 0 && n < H && !SameLine(run.bands[size_t(n - 1)].bottom.line, l.line)) return false;
        last = fresh.s;
        g.ra.push_back(l.line.a);
        g.rb.push_back(l.line.b);
        g.rc.push_back(l.line.c);
    }
    if (!ApartWithin(g.ca, g.cb, g.cc, x0, x1, y0, y1) ||
        !ApartWithin(g.ra, g.rb, g.rc, x0, x1, y0, y1))
        return false;
    // Every column line meets every row line: the determinant is bilinear in the two
    // parameters, so it keeps the sign of its four extremes and is at least the least of them.
    double dets[4];
    int k = 0;
    for (long m : {0L, W})
        for (long n : {0L, H})
            dets[k++] = g.ca[size_t(m)] * g.rb[size_t(n)] - g.cb[size_t(m)] * g.ra[size_t(n)];
    for (double d : dets)
        if (!(std::fabs(d) >= 1.0) || (d > 0) != (dets[0] > 0)) return false;
    // The margins: the sums of the cell-by-cell rule and these values each stay within eps of
    // the true value (generously: a thousand roundings of the largest term).
    const double X = std::max(std::fabs(double(x0)), std::fabs(double(x1))) + 64;
    const double Y = std::max(std::fabs(double(y0)), std::fabs(double(y1))) + 64;
    auto margins = [&](const std::vector<double>& a, const std::vector<double>& b,
                       const std::vector<double>& c, std::vector<double>& out) {
        double minLen = HUGE_VAL, maxEps = 0;
        std::vector<double> eps(a.size()), len(a.size());
        for (size_t m = 0; m < a.size(); ++m) {
            eps[m] = 1e-13 * (std::fabs(a[m]) * X + std::fabs(b[m]) * Y + std::fabs(c[m]));
            len[m] = std::sqrt(a[m] * a[m] + b[m] * b[m]);
            minLen = std::min(minLen, len[m]);
            maxEps = std::max(maxEps, eps[m]);
        }
        if (!(minLen >= 1e-3) || !std::isfinite(maxEps)) return false;
        out.resize(a.size());
        for (size_t m = 0; m < a.size(); ++m)
            out[m] = std::max(kTiny + 2 * eps[m], len[m] * (kTiny + 2 * maxEps) / minLen);
        // Two pixels from the written area no line comes nearer than its margin.
        return 2 * minLen > kTiny + 2 * maxEps;
    };
    if (!margins(g.ca, g.cb, g.cc, g.cm) || !margins(g.ra, g.rb, g.rc, g.rm)) return false;
    // The sides: the outline's middle lies after line 0 and before the last line of each kind.
    double cx = 0, cy = 0;
    for (const CDoublePoint& p : st.h) {
        cx += p.x / 4;
        cy += p.y / 4;
    }
    auto side = [&](const std::vector<double>& a, const std::vector<double>& b,
                    const std::vector<double>& c, double* out) {
        const double first = a.front() * cx + b.front() * cy + c.front();
        const double end = a.back() * cx + b.back() * cy + c.back();
        if (!(first != 0) || !(end != 0) || (first > 0) == (end > 0)) return false;
        *out = first > 0 ? 1.0 : -1.0;
        return true;
    };
    if (!side(g.ca, g.cb, g.cc, &g.cSide) || !side(g.ra, g.rb, g.rc, &g.rSide)) return false;
    // Each line's coefficients times its side (exact): positive values lie after it.
    for (std::vector<double>* v : {&g.ca, &g.cb, &g.cc})
        for (double& e : *v) e *= g.cSide;
    for (std::vector<double>* v : {&g.ra, &g.rb, &g.rc})
        for (double& e : *v) e *= g.rSide;
    g.scan = true;
    g.scanSide = g.ca[0] > 0 ? 1.0 : -1.0;
    for (size_t m = 0; m < g.ca.size() && g.scan; ++m) {
        const double a = g.ca[m], len = std::sqrt(a * a + g.cb[m] * g.cb[m]);
        if (!(std::fabs(a) >= 0.05 * len) || (a > 0) != (g.scanSide > 0)) g.scan = false;
    }
    if (g.scan) {
        const size_t n = g.ca.size();
        g.alpha.resize(n);
        g.beta.resize(n);
        g.delta.resize(n);
        const double reach = std::max(std::fabs(double(y0)), std::fabs(double(y1))) + 64;
        for (size_t m = 0; m < n; ++m) {
            const double a = g.ca[m];
            g.alpha[m] = -g.cc[m] / a;
            g.beta[m] = -g.cb[m] / a;
            // The value is a (x - X): past delta it clears the margin, with the line's own
            // rounding and the crossing's (a few roundings of its terms, taken a thousand-fold).
            const double eps =
                1e-13 * (std::fabs(a) * (std::fabs(g.alpha[m]) + std::fabs(g.beta[m]) * reach) +
                         std::fabs(g.cb[m]) * reach + std::fabs(g.cc[m]));
            g.delta[m] = (g.cm[m] + eps) / std::fabs(a) +
                         1e-12 * (std::fabs(g.alpha[m]) + std::fabs(g.beta[m]) * reach + 1);
            if (!std::isfinite(g.alpha[m] + g.beta[m] + g.delta[m])) g.scan = false;
        }
        for (size_t m = 0; m < n; ++m) g.betaBack.push_back(-g.beta[m]);
        // The margins taken into the crossings' constant terms (a rounding well within the
        // crossings' slack); after the last line, a crossing beyond every pixel.
        for (size_t m = 0; m < n; ++m) {
            g.pastAt.push_back(g.alpha[m] + g.delta[m]);
            g.shortAt.push_back(g.alpha[m] - g.delta[m]);
            g.pastAtBack.push_back(-g.alpha[m] + g.delta[m]);
            g.shortAtBack.push_back(-g.alpha[m] - g.delta[m]);
        }
        for (std::vector<double>* v : {&g.pastAt, &g.shortAt, &g.pastAtBack, &g.shortAtBack})
            v->push_back(HUGE_VAL);
        g.beta.push_back(0);
        g.betaBack.push_back(0);
    }
    return true;
}

// Whether cell (i, j) writes (x, y) by the cell-by-cell rule: its corners, its box, and its
// line values summed along the box row from the box's left column.
bool CellWrites(const Run& run, long i, long j, SInt32 x, SInt32 y) {
    const CellColumns& cell = run.columns[size_t(i)];
    const BandLines& band = run.bands[size_t(j)];
    if (!band.usable || cell.left.invalid || cell.right.invalid) return false;
    const CDoubleLine &T = band.top.line, &B = band.bottom.line, &L = cell.left, &R = cell.right;
    Corner tl, tr, br, bl;
    MeetAt(L, T, tl);
    MeetAt(R, T, tr);
    MeetAt(R, B, br);
    MeetAt(L, B, bl);
    if (!tl.ok || !tr.ok || !br.ok || !bl.ok) return false;
    SInt32 boxBottom, boxTop, boxLeft, boxRight;
    CellBox(tl, tr, br, bl, &boxBottom, &boxTop, &boxLeft, &boxRight);
    if (boxLeft > boxRight || boxTop > boxBottom) return false;
    const SInt32 yEnd = band.bottom.s == 1.0 ? boxBottom - 1 : boxBottom;
    const SInt32 xEnd = cell.rightOnEdge ? boxRight - 1 : boxRight;
    if (y < boxTop || y > yEnd || x < boxLeft || x > xEnd) return false;
    double vt = T.At(boxLeft, y), vb = B.At(boxLeft, y);
    double vl = L.At(boxLeft, y), vr = R.At(boxLeft, y);
    for (SInt32 k = boxLeft; k < x; ++k) {
        vt += T.a;
        vb += B.a;
        vl += L.a;
        vr += R.a;
    }
    return Straddles(vt, vb) && Straddles(vl, vr);
}

// A plane's pixels along one row of cells, as far as one tile holds them; the next row of cells
// lies down rows below.
struct CellSpan {
    long j = -1, iFrom = 0, iTo = 0;
    const UInt32* at = nullptr;
    int step = 0;
    bool next = false;
    UInt32 Get(const HeldTiles& plane, long i, long jj, int down = 1) {
        if (jj != j || i < iFrom || i >= iTo) {
            int count = 0;
            at = plane.Span(int(i), int(jj), &count, &step);
            if (!at) {
                // Outside the plane (0, as a row read into a cleared row gives) or unheld.
                j = -1;
                return plane.Inside(int(i), int(jj)) ? plane.Load(int(i), int(jj)) : 0;
            }
            j = jj;
            iFrom = i;
            iTo = i + count;
            // The rows' bounds: the next row of cells in the tile, if it has one.
            next = (jj + plane.RowOffset()) % kTileSize < kTileSize - down && step == 1;
        }
        const UInt32* p = at + (i - iFrom) * step;
        // The next row of cells is read about a row of pixels (or samples) later: its line is
        // fetched now, once a line.
        if (next && (reinterpret_cast<uintptr_t>(p) & 63) == 0)
            __builtin_prefetch(p + down * kTileSize);
        return *p;
    }
};

// What one worker keeps from row to row.
struct PixelScratch {
    long i = 0, j = 0;  // the cell the row before first reached
    HeldTiles::Cursor targetAt, previewAt, previewDepthAt;
    CellSpan source, mask;
    // Pixels found, and those of them nearly on a line.
    long uncertain = 0, pixels = 0;
};

// The canvas rows and columns the plain commit writes.
struct PlainLimits {
    int rowLo, rowHi, columnLo, columnHi;
};

// Cell (i, j)'s writing of (x, y), as the cell loop makes it.
[[gnu::always_inline]] inline void WriteCell(const Run& run, long i, long j, SInt32 x, SInt32 y,
                                             PixelScratch& scratch, const PlainLimits* plain) {
    const DistortJob& job = run.job;
    // The cell's first source pixel (the last row for a band past the source's).
    const long S = job.cell_size, si = i * S, sj = j * S;
    UInt32 src, maskPixel = 0;
    if (run.cells) {
        src = run.cells->source[size_t(j) * run.columns.size() + size_t(i)];
        maskPixel = run.cells->mask[size_t(j) * run.columns.size() + size_t(i)];
    } else {
        const long row = std::min(sj, run.st.height - 1);
        src = scratch.source.Get(run.source, si, row, int(S));
        if (run.usesMask) maskPixel = scratch.mask.Get(run.mask, si, row, int(S));
    }
    if (plain) {
        if ((maskPixel >> 24) == 255) return;
        if (y < plain->rowLo || y > plain->rowHi || x < plain->columnLo || x > plain->columnHi)
            return;
        run.target.StoreStreaming(x, y, src, scratch.targetAt);
        return;
    }
    UInt32 depth = 0;
    if (job.sample_depth)
        depth = job.sample_depth(job.depth_context, long(si + job.source.column) << 16,
                                 long(sj + job.source.row) << 16);
    if (job.has_selection) {
        const double opacity =
            ((255.0 - (maskPixel >> 24)) / 255.0) * ((255.0 - (src >> 24)) / 255.0);
        src = (src & 0x00FFFFFFu) | (UInt32(SInt32(255.0 - opacity * 255.0)) << 24);
    } else if (!run.target.Present() && job.target_is_canvas) {
        src &= 0x00FFFFFFu;
    }
    if (!run.target.Present()) {
        // A zoomed-out preview's sample: its block.
        WriteBlock(run, x, y, src, maskPixel, depth, scratch.previewAt, scratch.previewDepthAt);
        return;
    }
    WritePixel(run, x, y, src, maskPixel, depth);
}

// Rows [from, to] of the pixel-by-pixel commit. False when too many of the pixels lay nearly on
// lines (an outline on whole pixels): the cell loop is then quicker.
bool PixelRows(const Run& run, const PixelGrid& g, int from, int to, PixelScratch& scratch) {
    const DistortJob& job = run.job;
    const DistortPlane& tp = job.target;
    const PlainLimits limits{
        std::max(0, -tp.row), std::min(job.canvas_height, tp.height - tp.row) - 1,
        std::max(0, -tp.column), std::min(job.canvas_width, tp.width - tp.column) - 1};
    // A zoomed-out preview visits only its samples, the pixels at multiples of S.
    const bool samples = !run.target.Present();
    const int S = samples ? int(job.cell_size) : 1;
    const PlainLimits* plain =
        !samples && job.target_is_canvas && !job.has_selection && !job.sample_depth ? &limits
                                                                                   : nullptr;
    const long W = g.W, H = g.H;
    const double *ca = g.ca.data(), *cb = g.cb.data(), *cc = g.cc.data(), *cm = g.cm.data();
    const double *ra = g.ra.data(), *rb = g.rb.data(), *rc = g.rc.data(), *rm = g.rm.data();
    long i = std::clamp(scratch.i, 0L, W - 1), j = std::clamp(scratch.j, 0L, H - 1);
    double yd = 0;
    // A line's value at (x, the row), positive after it (towards the higher cells).
    auto column = [&](long m, double xd) { return ca[m] * xd + cb[m] * yd + cc[m]; };
    auto row = [&](long n, double xd) { return ra[n] * xd + rb[n] * yd + rc[n]; };
    // Walks index k to the cells between lines k and k + 1 that hold a point, given the lines'
    // values there (after line k or nearly on it, before line k + 1 or nearly on it): false when
    // the point lies certainly before or after them all.
    auto walk = [](long& k, long last, const double* margin, auto value, double* lowOut,
                   double* highOut) {
        double high = value(k + 1), low;
        if (high > margin[k + 1]) {
            do {
                if (k == last) return false;
                ++k;
                low = high;
                high = value(k + 1);
            } while (high > margin[k + 1]);
        } else {
            low = value(k);
            while (low < -margin[k]) {
                if (k == 0) return false;
                --k;
                high = low;
                low = value(k);
            }
        }
        *lowOut = low;
        *highOut = high;
        return true;
    };
    // The row of cells (x, y) lies in.
    auto walkRows = [&](double xd, double* vtOut, double* vbOut) {
        return walk(j, H - 1, rm, [&](long n) { return row(n, xd); }, vtOut, vbOut);
    };
    // Cell (i, j) alone can write (x, y): on the source's right or bottom edge its box may
    // leave it out.
    auto writeOne = [&](long ci, long cj, int x, int y) {
        if ((ci == W - 1 || cj == H - 1) && !CellWrites(run, ci, cj, x, y)) return;
        WriteCell(run, ci, cj, x, y, scratch, plain);
    };
    // Any pixel: found by walking from the cell the last one lay in.
    auto onePixel = [&](int x, int y) {
        const double xd = double(x);
        double vl, vr;
        if (!walk(i, W - 1, cm, [&](long m) { return column(m, xd); }, &vl, &vr)) return;
        double vt, vb;
        if (!walkRows(xd, &vt, &vb)) return;
        ++scratch.pixels;
        if (vl > cm[i] && vr < -cm[i + 1] && vt > rm[j] && vb < -rm[j + 1]) {
            writeOne(i, j, x, y);
            return;
        }
        // Nearly on a line: the cells beside each such line, in the cells' order.
        ++scratch.uncertain;
        auto near = [](double v, double margin) { return !(v > margin || v < -margin); };
        long iLo = i, iHi = i, jLo = j, jHi = j;
        while (iLo > 0 && near(column(iLo, xd), cm[iLo])) --iLo;
        while (iHi < W - 1 && near(column(iHi + 1, xd), cm[iHi + 1])) ++iHi;
        while (jLo > 0 && near(row(jLo, xd), rm[jLo])) --jLo;
        while (jHi < H - 1 && near(row(jHi + 1, xd), rm[jHi + 1])) ++jHi;
        for (long n = jLo; n <= jHi; ++n)
            for (long m = iLo; m <= iHi; ++m)
                if (CellWrites(run, m, n, x, y)) WriteCell(run, m, n, x, y, scratch, plain);
    };
    // The columns [lo, hi] around x where (x, y) lies certainly within row of cells jj: where
    // both its lines' values clear their margins at the two ends (the values are linear along
    // the row, so they clear them between), else x alone.
    auto bandSpan = [&](long jj, int x, int* lo, int* hi) {
        double from_ = g.x0, to_ = g.x1;
        // Each line asks A * x > Bv.
        const double As[2] = {ra[jj], -ra[jj + 1]};
        const double Bs[2] = {rm[jj] - (rb[jj] * yd + rc[jj]),
                              rm[jj + 1] + (rb[jj + 1] * yd + rc[jj + 1])};
        for (int k = 0; k < 2; ++k) {
            if (As[k] > 0)
                from_ = std::max(from_, Bs[k] / As[k]);
            else if (As[k] < 0)
                to_ = std::min(to_, Bs[k] / As[k]);
        }
        auto clears = [&](int at) {
            const double xd = double(at);
            return row(jj, xd) > rm[jj] && row(jj + 1, xd) < -rm[jj + 1];
        };
        *lo = *hi = x;
        if (!(from_ <= to_)) return;
        int l = int(std::ceil(std::max(from_, double(g.x0)))),
            h = int(std::floor(std::min(to_, double(g.x1))));
        for (int tries = 0; tries < 2 && l <= x && !clears(l); ++tries) ++l;
        for (int tries = 0; tries < 2 && h >= x && !clears(h); ++tries) --h;
        if (l <= x && x <= h && clears(l) && clears(h)) {
            *lo = l;
            *hi = h;
        }
    };
    // A plain commit reading the source's tiles under a mask of one value that is not wholly
    // hidden: runs of pixels are copied from tile to tile.
    UInt32 maskValue = 0;
    const bool quick = plain && !run.cells &&
                       (!run.usesMask ||
                        (run.mask.Uniform(int(W), int(H), &maskValue) && (maskValue >> 24) != 255));
    // The plain commit writes nothing off the canvas or the target.
    const int xLo = plain ? std::max(g.x0, plain->columnLo) : g.x0;
    const int xHi = plain ? std::min(g.x1, plain->columnHi) : g.x1;
    if (plain) {
        from = std::max(from, plain->rowLo);
        to = std::min(to, plain->rowHi);
    }
    // A zoomed-out preview of kept cells with neither selection nor depth (at the view's scale
    // at a side that is a power of two): a sample certainly in one cell off the source's edges
    // takes that cell's kept pixel (without its transparency onto the canvas) at its block, as
    // WriteCell gives.
    const bool atViewScale = job.preview_at_view_scale;
    const bool sampleRun = samples && run.cells && !job.has_selection && !job.sample_depth &&
                           (!atViewScale || (S & (S - 1)) == 0);
    const int shift = sampleRun && atViewScale ? __builtin_ctz(unsigned(S)) : 0;
    const UInt32 keep = job.target_is_canvas ? 0x00FFFFFFu : 0xFFFFFFFFu;
    // The first and last sample columns.
    const int xFirst = int(UpToMultiple(xLo, S)), xLast = int(UpToMultiple(xHi - S + 1, S));
    for (int y = int(UpToMultiple(from, S)); y <= to; y += S) {
        yd = double(y);
        // Each row's walk starts from the cell the row before first reached.
        i = std::clamp(scratch.i, 0L, W - 1);
        j = std::clamp(scratch.j, 0L, H - 1);
        bool started = false;
        auto startFrom = [&](long ci) {
            if (started) return;
            started = true;
            scratch.i = ci;
            scratch.j = j;
        };
        if (!g.scan) {
            for (int x = xFirst; x <= xLast; x += S) {
                const long before = scratch.pixels;
                onePixel(x, y);
                if (scratch.pixels != before) startFrom(i);
            }
        } else {
            // Along the row in the direction that crosses the column lines in order (t = d x
            // rises with the lines' crossings T_m = d X_m); each column line's crossing with its
            // margin, so that a pixel more than its margin from every crossing lies certainly
            // in one column of cells.
            const double d = g.scanSide;
            // Each line's crossing past its margin and short of it, found where asked; after
            // the last line a bound beyond every pixel, where a walk stops.
            const double* const pastAt = d > 0 ? g.pastAt.data() : g.pastAtBack.data();
            const double* const shortAt = d > 0 ? g.shortAt.data() : g.shortAtBack.data();
            const double* const dBeta = d > 0 ? g.beta.data() : g.betaBack.data();
            auto past = [&](long m) { return pastAt[m] + dBeta[m] * yd; };
            auto shortOf = [&](long m) { return shortAt[m] + dBeta[m] * yd; };
            long m = 0;
            int bandLo = 1, bandHi = 0;  // the columns where row of cells j is certain
            const int n = (xLast - xFirst) / S;
            for (int step = 0; step <= n; ++step) {
                const int x = d > 0 ? xFirst + step * S : xLast - step * S;
                const double t = d * double(x);
                while (m <= W && past(m) < t) ++m;
                if (m <= W && shortOf(m) <= t) {
                    i = std::clamp(m - 1, 0L, W - 1);
                    const long before = scratch.pixels;
                    onePixel(x, y);
                    if (scratch.pixels != before) startFrom(i);
                    bandHi = bandLo - 1;
                    continue;
                }
                if (m == 0 || m > W) continue;  // before the first line or after the last
                ++scratch.pixels;
                const long ci = m - 1;
                if (x < bandLo || x > bandHi) {
                    double vt, vb;
                    if (!walkRows(double(x), &vt, &vb)) {
                        bandHi = bandLo - 1;
                        continue;
                    }
                    if (!(vt > rm[j] && vb < -rm[j + 1])) {
                        --scratch.pixels;
                        i = ci;
                        onePixel(x, y);
                        bandHi = bandLo - 1;
                        continue;
                    }
                    bandSpan(j, x, &bandLo, &bandHi);
                }
                startFrom(ci);
                writeOne(ci, j, x, y);
                if (sampleRun && ci < W - 1 && j < H - 1) {
                    // The samples that follow in row of cells j, each certainly in one cell off
                    // the source's edges: the cell's kept pixel straight into its block.
                    const UInt32* const cellRow = run.cells->source.data() + size_t(j) * size_t(W);
                    const int by = y >> shift, r = by + run.preview.RowOffset();
                    const int cOff = run.preview.ColumnOffset();
                    int at = x;
                    while (step < n) {
                        const int nx = at + int(d) * S;
                        if (nx < bandLo || nx > bandHi) break;
                        const double nt = d * double(nx);
                        while (past(m) < nt) ++m;
                        if (m > W || shortOf(m) <= nt || m - 1 >= W - 1) break;
                        const UInt32 v = cellRow[m - 1] & keep;
                        if (!atViewScale) {
                            run.preview.FillBlock(nx, y, S, v, scratch.previewAt);
                        } else {
                            const int bx = nx >> shift, c = bx + cOff;
                            const HeldTiles::Cursor& k = scratch.previewAt;
                            if (r >= k.r0 && r < k.r1 && c >= k.c0 && c < k.c1)
                                k.data[(r - k.r0) * kTileSize + (c - k.c0)] = v;
                            else if (run.preview.Inside(bx, by))
                                run.preview.Store(bx, by, v, scratch.previewAt);
                        }
                        ++scratch.pixels;
                        ++step;
                        at = nx;
                    }
                    continue;
                }
                if (!quick || ci == W - 1 || j == H - 1 || scratch.source.j != j) continue;
                // The pixels that follow in the target's tile, each certainly in one cell (of
                // the source row's tile, off the source's edges): the same writing, straight
                // from the source tile into the target tile, from one row of cells to the next.
                const HeldTiles::Cursor& k = scratch.targetAt;
                const int r = y + run.target.RowOffset(), cOff = run.target.ColumnOffset();
                if (r < k.r0 || r >= k.r1) continue;
                UInt32* const targetRow = k.data + (r - k.r0) * kTileSize - k.c0 - cOff;
                const CellSpan& span = scratch.source;
                if (span.step != 1) continue;
                const int tileFirst = k.c0 - cOff, tileLast = k.c1 - 1 - cOff;
                int runX = x;
                double runT = t;
                for (;;) {
                    const UInt32* const sourceRow = span.at - span.iFrom;
                    const long mLo = span.iFrom + 1, mHi = std::min(span.iTo, W - 1);
                    const int first = std::max({bandLo, tileFirst, xLo});
                    const int last = std::min({bandHi, tileLast, xHi});
                    // The pixels the run may reach: those left in the row, the band's and the
                    // target tile's columns; the lines m may stand before: those of the source
                    // tile's columns of cells (m - 1 within [iFrom, iTo)).
                    const int left =
                        d > 0 ? std::min(n - step, last - runX) : std::min(n - step, runX - first);
                    UInt32* at = targetRow + runX;
                    int ahead = 1;
                    // Line m's bounds, found again only when m moves.
                    double pastM = past(m), shortM = shortOf(m);
                    double tAt = runT;
                    const bool prefetchNext = span.next;
                    for (; ahead <= left; ++ahead) {
#if defined(__SSE2__)
                        // Four pixels at once where each lies certainly in the cell after the
                        // one before (the usual step, a source column a pixel): pixel k past
                        // line m + k and short of line m + k + 1, the same bounds the walk
                        // takes one at a time.
                        if (ahead + 3 <= left && m + 1 >= mLo && m + 4 <= mHi) {
                            const __m128d y2 = _mm_set1_pd(yd);
                            const __m128d t01 = _mm_add_pd(_mm_set1_pd(tAt), _mm_set_pd(2.0, 1.0));
                            const __m128d t23 = _mm_add_pd(_mm_set1_pd(tAt), _mm_set_pd(4.0, 3.0));
                            const __m128d p01 = _mm_add_pd(_mm_loadu_pd(pastAt + m),
                                                           _mm_mul_pd(_mm_loadu_pd(dBeta + m), y2));
                            const __m128d p23 =
                                _mm_add_pd(_mm_loadu_pd(pastAt + m + 2),
                                           _mm_mul_pd(_mm_loadu_pd(dBeta + m + 2), y2));
                            const __m128d s01 =
                                _mm_add_pd(_mm_loadu_pd(shortAt + m + 1),
                                           _mm_mul_pd(_mm_loadu_pd(dBeta + m + 1), y2));
                            const __m128d s23 =
                                _mm_add_pd(_mm_loadu_pd(shortAt + m + 3),
                                           _mm_mul_pd(_mm_loadu_pd(dBeta + m + 3), y2));
                            const __m128d in01 =
                                _mm_and_pd(_mm_cmplt_pd(p01, t01), _mm_cmplt_pd(t01, s01));
                            const __m128d in23 =
                                _mm_and_pd(_mm_cmplt_pd(p23, t23), _mm_cmplt_pd(t23, s23));
                            if (_mm_movemask_pd(_mm_and_pd(in01, in23)) == 3) {
                                const UInt32* from_ = sourceRow + m;
                                if (prefetchNext &&
                                    ((reinterpret_cast<uintptr_t>(from_ + 3) & 63) < 16))
                                    __builtin_prefetch(
                                        from_ + 3 + kTileSize -
                                        ((reinterpret_cast<uintptr_t>(from_ + 3) & 63) >> 2));
                                const int step_ = int(d);
                                _mm_stream_si32(reinterpret_cast<int*>(at + step_), int(from_[0]));
                                _mm_stream_si32(reinterpret_cast<int*>(at + 2 * step_),
                                                int(from_[1]));
                                _mm_stream_si32(reinterpret_cast<int*>(at + 3 * step_),
                                                int(from_[2]));
                                _mm_stream_si32(reinterpret_cast<int*>(at + 4 * step_),
                                                int(from_[3]));
                                at += 4 * step_;
                                tAt += 4.0;
                                m += 4;
                                pastM = past(m);
                                shortM = shortOf(m);
                                ahead += 3;
                                continue;
                            }
                        }
#endif
                        tAt += 1.0;  // whole columns: exact
                        // The walk stops at the bound beyond every pixel after the row's last
                        // line.
                        while (pastM < tAt) {
                            ++m;
                            pastM = past(m);
                            shortM = shortOf(m);
                        }
                        if ((shortM <= tAt) | (m < mLo) | (m > mHi)) break;
                        const UInt32* from_ = sourceRow + (m - 1);
                        if (span.next && (reinterpret_cast<uintptr_t>(from_) & 63) == 0)
                            __builtin_prefetch(from_ + kTileSize);
                        at += int(d);
#if defined(__SSE2__)
                        _mm_stream_si32(reinterpret_cast<int*>(at), int(*from_));
#else
                        *at = *from_;
#endif
                    }
                    scratch.pixels += ahead - 1;
                    step += ahead - 1;
                    runX += int(d) * (ahead - 1);
                    runT += double(ahead - 1);
                    // Past the row of cells' columns, within the row and the target tile: the
                    // next row of cells goes on in the run when the next pixel lies certainly
                    // in one cell of it, not on the source's edge.
                    if (ahead <= left || step >= n) break;
                    const int nx = runX + int(d);
                    if (nx < tileFirst || nx > tileLast || nx < xLo || nx > xHi) break;
                    if (nx >= bandLo && nx <= bandHi) break;
                    const double nt = runT + 1;
                    while (past(m) < nt) ++m;
                    if (m == 0 || m > W - 1 || shortOf(m) <= nt) break;
                    double vt, vb;
                    if (!walkRows(double(nx), &vt, &vb) || j == H - 1 ||
                        !(vt > rm[j] && vb < -rm[j + 1])) {
                        bandHi = bandLo - 1;
                        break;
                    }
                    bandSpan(j, nx, &bandLo, &bandHi);
                    const UInt32 v = scratch.source.Get(run.source, m - 1, j);
                    if (scratch.source.j != j || span.step != 1) {
                        // Not a held tile's row: the pixel as any other.
                        ++scratch.pixels;
                        WriteCell(run, m - 1, j, nx, y, scratch, plain);
                        ++step;
                        break;
                    }
                    ++scratch.pixels;
#if defined(__SSE2__)
                    _mm_stream_si32(reinterpret_cast<int*>(targetRow + nx), int(v));
#else
                    targetRow[nx] = v;
#endif
                    ++step;
                    runX = nx;
                    runT = nt;
                }
            }
        }
        if (scratch.pixels > 4096 && scratch.uncertain * 16 > scratch.pixels) return false;
    }
    return true;
}

// The stores made past the caches are seen by every thread after this.
inline void StoreFence() {
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

// Whether the outline is strictly convex, so that a band's pixels lie within its chords.
bool StrictlyConvex(const CDoublePoint* h) {
    int sign = 0;
    for (int i = 0; i < 4; ++i) {
        const CDoublePoint& a = h[i];
        const CDoublePoint& b = h[(i + 1) % 4];
        const CDoublePoint& c = h[(i + 2) % 4];
        const double cross = (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
        if (!std::isfinite(cross) || std::fabs(cross) < 1e-6) return false;
        const int s = cross > 0 ? 1 : -1;
        if (sign != 0 && s != sign) return false;
        sign = s;
    }
    return true;
}

// A view-scale preview's positions to clear, cleared alone, for a run that draws nothing.
void ClearOnly(const DistortJob& job) {
    const Rect& c = job.preview_clear;
    if (job.target.db || !job.preview.db || !job.preview_at_view_scale || job.cell_size <= 1 ||
        c.top >= c.bottom || c.left >= c.right)
        return;
    HeldTiles t(job.preview, c.top, c.bottom - 1, c.left, c.right - 1, true);
    for (int r = c.top; r < c.bottom; ++r) t.Fill(c.left, r, c.right - c.left, job.preview_clear_value);
}

}  // namespace

void ApplyDistort(const DistortJob& job, int threads) {
    if (job.cell_size <= 0) return;
    const Settings st = MakeSettings(job);
    if (st.width <= 0 || st.height <= 0) return ClearOnly(job);
    const long S = job.cell_size;
    const long bands = (st.height + S - 1) / S;
    // Every band used to set the combine method from its worker; it is one choice for the run.
    if (job.sample_depth && job.target.db) Zoziruva::depth_combine_setup(job.depth_method);
    const std::vector<CellColumns> columns = MakeColumns(st, S);
    const std::vector<ColumnSpan> columnBlocks = MakeColumnBlocks(columns);

    // The rows and columns the run can write, for the tiles it holds.
    double minX = st.h[0].x, maxX = minX, minY = st.h[0].y, maxY = minY;
    for (const CDoublePoint& p : st.h) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    const bool bounded = std::isfinite(minX + maxX + minY + maxY) &&
                         std::fabs(minX) < 1e6 && std::fabs(maxX) < 1e6 &&
                         std::fabs(minY) < 1e6 && std::fabs(maxY) < 1e6;
    if (!bounded) return ClearOnly(job);
    const int x0 = int(std::floor(minX)) - 2, x1 = int(std::ceil(maxX)) + 2;
    const int y0 = int(std::floor(minY)) - 2, y1 = int(std::ceil(maxY)) + 2;
    const bool preview = job.target.db == nullptr;
    // A view-scale preview's positions are the blocks'.
    const bool atViewScale = preview && job.preview_at_view_scale && S > 1;
    auto block = [&](int v) { return atViewScale ? int(std::floor(double(v) / double(S))) : v; };
    // The positions to clear first, a view-scale preview's; its held tiles reach them too.
    const Rect& clear = job.preview_clear;
    const bool clears = atViewScale && clear.top < clear.bottom && clear.left < clear.right;
    const int heldTop = clears ? std::min(block(y0), int(clear.top)) : block(y0);
    const int heldBottom = clears ? std::max(block(y1), clear.bottom - 1) : block(y1);
    const int heldLeft = clears ? std::min(block(x0), int(clear.left)) : block(x0);
    const int heldRight = clears ? std::max(block(x1), clear.right - 1) : block(x1);
    HeldTiles previewTiles(preview ? job.preview : DistortPlane{}, heldTop, heldBottom, heldLeft,
                           heldRight, true);
    // The cleared positions of document rows [from, to] (INT_MIN and INT_MAX: without end),
    // bounds that are multiples of the cell side but for those.
    auto clearRows = [&](int from, int to) {
        if (!clears) return;
        const int lo = from == INT_MIN ? clear.top : std::max(int(clear.top), from / int(S));
        const int hi = to == INT_MAX ? clear.bottom - 1 : std::min(clear.bottom - 1, (to + 1) / int(S) - 1);
        for (int r = lo; r <= hi; ++r)
            previewTiles.Fill(clear.left, r, clear.right - clear.left, job.preview_clear_value);
    };
    HeldTiles previewDepth(preview && job.sample_depth ? job.preview_depth : DistortPlane{},
                           block(y0), block(y1), block(x0), block(x1), true);
    HeldTiles target(job.target, y0, y1, x0, x1, true);
    HeldTiles targetDepth(!preview && job.sample_depth ? job.target_depth : DistortPlane{}, y0, y1,
                          x0, x1, true);
    HeldTiles canvas(!preview && job.has_selection ? job.canvas_colour : DistortPlane{}, y0, y1, x0,
                     x1, true);
    HeldTiles destination(!preview ? job.destination : DistortPlane{}, y0, y1, x0, x1, false);
    HeldTiles destinationDepth(!preview && job.sample_depth ? job.destination_depth : DistortPlane{},
                               y0, y1, x0, x1, false);
    // The source and mask held for reading: workers read their cells' pixels without taking
    // the tile store's locks (a row read each band held them up on one another). Kept cells
    // need neither.
    DistortCells* cells = job.cells;
    const bool keptCells = cells && cells->cell_size == S && cells->width == st.width && cells->height == st.height;
    const bool usesMask = job.has_selection || job.sample_depth != nullptr || !preview || (cells && !keptCells);
    HeldTiles source(keptCells ? DistortPlane{} : job.source, 0, int(st.height) - 1, 0, int(st.width) - 1, false);
    HeldTiles mask(keptCells || !usesMask ? DistortPlane{} : job.mask, 0, int(st.height) - 1, 0, int(st.width) - 1,
                   false);
    const std::vector<BandLines> bandLines = MakeBands(st, S, bands);
    Run run{job,    st,          columns, bandLines,   previewTiles,     previewDepth,
            target, targetDepth, canvas,  destination, destinationDepth, source,
            mask,   usesMask,    nullptr, columnBlocks};
    // The team WorkerTeam gives; one asked for by number is given it whole.
    int team = threads > 0 ? threads : WorkerTeam();
    if (omp_in_parallel()) team = 1;
    const WorkerTeamHold team_hold(team);
    if (cells && !keptCells) {
        // Every band's cells, each band its own slot: the same pixels the bands would read.
        cells->source.assign(size_t(bands) * columns.size(), 0);
        cells->mask.assign(size_t(bands) * columns.size(), 0);
#pragma omp parallel for num_threads(std::max(1, team)) schedule(static)
        for (long n = 0; n < bands; ++n)
            GatherCells(run, n, 0, columns.size(), cells->source.data() + size_t(n) * columns.size(),
                        cells->mask.data() + size_t(n) * columns.size());
        cells->cell_size = S;
        cells->width = st.width;
        cells->height = st.height;
    }
    if (cells) run.cells = cells;

    // A commit at cells of one pixel, or a zoomed-out preview, over an outline whose lines keep
    // their order is found pixel by pixel (sample by sample), on any team (each pixel has one
    // writer).
    if (PixelGrid grid; job.by_pixel && !job.convoluted && StrictlyConvex(st.h) &&
                        !omp_in_parallel() && MakePixelGrid(run, x0, x1, y0, y1, grid)) {
        const int pixelTeam = std::max(1, std::min(team, y1 - y0 + 1));
        // Runs of eight rows, handed out in shrinking blocks of neighbouring runs: a worker
        // goes on down the rows it just read beside (their source rows and walks), and a worker
        // the machine's other work holds up keeps the rest waiting for a few rows only.
        const int chunks = pixelTeam == 1 ? 1 : int(std::max(1L, (long(y1) - y0 + 1) / 8));
        std::atomic<bool> given_up{false};
        if (preview) {
            // A preview's frame: runs of eight sample rows to a chunk team, taken by whichever
            // worker is free, so that the frame ends when its last run is drawn, without
            // waiting for a worker the kernel has not yet given a core. Each run clears its
            // blocks first, as in the cell loop; their bounds are multiples of the cell side.
            const long rows = long(y1) - y0 + 1;
            const int runs = pixelTeam == 1 ? 1 : int(std::max(1L, rows / (8 * S)));
            auto boundary = [&](int k) { return int(UpToMultiple(SInt32(y0 + rows * k / runs), S)); };
            std::vector<PixelScratch> scratches(static_cast<size_t>(pixelTeam));
            RunChunks(pixelTeam, runs, [&](int k, int worker) {
                if (given_up.load(std::memory_order_relaxed)) return;
                const int from = k == 0 ? INT_MIN : boundary(k);
                const int to = k == runs - 1 ? INT_MAX : boundary(k + 1) - 1;
                clearRows(from, to);
                if (!PixelRows(run, grid, std::max(from, y0), std::min(to, y1),
                               scratches[size_t(worker)]))
                    given_up.store(true, std::memory_order_relaxed);
                StoreFence();
            });
            if (!given_up.load()) return;
        } else {
#pragma omp parallel num_threads(pixelTeam)
        {
            PixelScratch scratch;
#pragma omp for schedule(guided)
            for (int k = 0; k < chunks; ++k) {
                if (given_up.load(std::memory_order_relaxed)) continue;
                const int from = int(y0 + (long(y1) - y0 + 1) * k / chunks);
                const int to = int(y0 + (long(y1) - y0 + 1) * (k + 1) / chunks) - 1;
                if (!PixelRows(run, grid, from, to, scratch))
                    given_up.store(true, std::memory_order_relaxed);
            }
            StoreFence();
        }
        }
        // The pixels written so far are the ones the cell loop writes, with its values.
        if (!given_up.load()) return;
    }

    // The document rows are cut into runs, each rendered by one worker taking every band that
    // reaches them, in band order: every pixel has one writer and the later cell lies on top,
    // as on one thread.
    if (job.convoluted || !StrictlyConvex(st.h)) team = 1;
    team = std::max(1, std::min(team, y1 - y0 + 1));
    if (team == 1) {
        BandScratch scratch;
        clearRows(INT_MIN, INT_MAX);
        for (long n = 0; n < bands; ++n) DistortPerform(run, n, INT_MIN, INT_MAX, false, scratch);
        StoreFence();
        return;
    }
    const long rows = long(y1) - y0 + 1;
    // A scaled preview's blocks are whole within one worker's rows.
    const long align = preview && S > 1 ? S : 1;
    // Two runs a worker, taken by whichever is free: a worker the machine's other work holds up
    // delays the frame by a run, not by a whole share of it. (Four a worker measured slower on a
    // busy machine: each run passes over every band that reaches it again.)
    const int runs = int(std::max(1L, std::min(long(team) * 2, rows / std::max(align, 16L))));
    auto boundary = [&](int k) { return UpToMultiple(SInt32(y0 + rows * k / runs), align); };
    // The runs go to a chunk team, not a parallel region: the frame ends when its last run is
    // drawn, without waiting for a worker the kernel has not yet given a core.
    std::vector<BandScratch> scratches(static_cast<size_t>(team));
    RunChunks(team, runs, [&](int k, int worker) {
        const int from = k == 0 ? INT_MIN : int(boundary(k));
        const int to = k == runs - 1 ? INT_MAX : int(boundary(k + 1) - 1);
        clearRows(from, to);
        for (long n = 0; n < bands; ++n)
            DistortPerform(run, n, from, to, true, scratches[size_t(worker)]);
        StoreFence();
    });
}
