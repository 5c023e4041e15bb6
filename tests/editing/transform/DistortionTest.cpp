// The forward distortion: the grid geometry, identity and enlargement, the later cell on shared
// edges, degenerate outlines, the final path's selection and blending, the same pixels on any
// number of threads, and a commit found pixel by pixel writing what the cell loop writes.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "LumivarRIPLib/Source/TileStoreFixture.h"
#include "LumivarRIPLib/Source/Tiles/TileGeometry.h"
#include "editing/transform/Distortion.h"

namespace {

constexpr UInt32 kEmpty = 0xFF000000u;

// A source of w x h pixels drawn onto an outline at cells of `cell` pixels.
struct ZoomedOutline {
    const char* what;
    short w, h;
    CDoublePoint corners[4];
    long cell;
};

class DistortionTest : public TileStoreTest {
protected:
    void SetUp() override { UsePool(60); }

    // A source of w × h pixels whose every pixel differs, placed at (left, top) of the document.
    void MakeSource(short left, short top, short w, short h) {
        source = Make(w, h);
        mask = Make(w, h, 0);
        FillPattern(source, w, h, 7);
        job = DistortJob{};
        job.bounds = Rect{top, left, short(top + h), short(left + w)};
        job.source = {source, 0, 0, h, w};
        job.mask = {mask, 0, 0, h, w};
        job.corners[0] = {double(left), double(top)};
        job.corners[1] = {double(left + w), double(top)};
        job.corners[2] = {double(left + w), double(top + h)};
        job.corners[3] = {double(left), double(top + h)};
    }
    void Corners(std::initializer_list<CDoublePoint> c) {
        int i = 0;
        for (const CDoublePoint& p : c) job.corners[i++] = p;
    }
    // Renders into a fresh preview picture of w × h and returns its pixels.
    std::vector<UInt32> Preview(short w, short h, int threads = 1) {
        IPictureDatabase* out = Make(w, h, kEmpty);
        job.preview = {out, 0, 0, h, w};
        ApplyDistort(job, threads);
        std::vector<UInt32> px(size_t(w) * size_t(h));
        for (short y = 0; y < h; ++y) out->pb_get(y, 0, w, &px[size_t(y) * size_t(w)]);
        Dispose(out);
        return px;
    }
    // Renders into a fresh layer over a background of w × h with a canvas selection; the
    // layer's pixels and the canvas's, one after the other.
    std::vector<UInt32> Final(short w, short h, int threads) {
        IPictureDatabase* target = Make(w, h, kEmpty);
        IPictureDatabase* depth = Make(w, h, 0x8000);
        IPictureDatabase* canvas = Make(w, h, 0xFF808080u);
        IPictureDatabase* under = Make(w + 100, h + 100, 0);
        IPictureDatabase* underDepth = Make(w + 100, h + 100, 0x8100);
        FillPattern(under, w + 100, h + 100, 3);
        job.target = {target, 0, 0, h, w};
        job.target_depth = {depth, 0, 0, h, w};
        job.canvas_colour = {canvas, 0, 0, h, w};
        job.canvas_height = h;
        job.canvas_width = w;
        job.destination = {under, 50, 50, short(h + 100), short(w + 100)};
        job.destination_depth = {underDepth, 50, 50, short(h + 100), short(w + 100)};
        job.has_selection = true;
        job.depth_method = 1;
        job.sample_depth = [](void*, long x, long y) { return UInt32(0x8000 + ((x + y) >> 16)); };
        ApplyDistort(job, threads);
        std::vector<UInt32> px;
        std::vector<UInt32> row(static_cast<size_t>(w));
        for (IPictureDatabase* db : {target, depth, canvas})
            for (short y = 0; y < h; ++y) {
                db->pb_get(y, 0, w, row.data());
                px.insert(px.end(), row.begin(), row.end());
            }
        for (IPictureDatabase* db : {target, depth, canvas, under, underDepth}) Dispose(db);
        job.target = {};
        return px;
    }
    UInt32 Src(int i, int j) const { return Pattern(j, i, 7); }

    IPictureDatabase* source = nullptr;
    IPictureDatabase* mask = nullptr;
    DistortJob job;
};

TEST(DistortionGeometry, PerspectiveParameterLinesAndBlend) {
    EXPECT_DOUBLE_EQ(PerspectifyNormalizedCoordinate(2, 1, 0.5), 2.0 / 3.0);
    EXPECT_DOUBLE_EQ(PerspectifyNormalizedCoordinate(3, 3, 0.25), 0.25);
    EXPECT_DOUBLE_EQ(PerspectifyNormalizedCoordinate(2, 1, 1.5), 1.5);
    // A vanishing edge keeps the parameter linear instead of dividing by zero.
    EXPECT_DOUBLE_EQ(PerspectifyNormalizedCoordinate(0, 5, 0.5), 0.5);
    EXPECT_DOUBLE_EQ(PerspectifyNormalizedCoordinate(5, 0, 0.5), 0.5);

    CDoubleLine l;
    l.GetThruFloatPoints({1, 1}, {1, 1});
    EXPECT_TRUE(l.invalid);
    l.GetThruFloatPoints({NAN, 0}, {1, 1});
    EXPECT_TRUE(l.invalid) << "a line through a non-finite point is no line";
    CDoubleLine h;
    h.GetThruFloatPoints({0, 2}, {4, 2});
    EXPECT_TRUE(l.FixInvalid(h, {0, 5}));
    EXPECT_NEAR(l.At(17, 5), 0, 1e-12);
    EXPECT_FALSE(h.FixInvalid(l, {0, 0})) << "a valid line is left alone";
    CDoubleLine v;
    v.GetThruFloatPoints({3, 0}, {3, 9});
    CDoublePoint p{-1, -1};
    ASSERT_TRUE(p.LinesIntersect(v, h));
    EXPECT_DOUBLE_EQ(p.x, 3);
    EXPECT_DOUBLE_EQ(p.y, 2);
    CDoubleLine h2;
    h2.GetThruFloatPoints({0, 7}, {4, 7});
    EXPECT_FALSE(p.LinesIntersect(h, h2));
    EXPECT_DOUBLE_EQ(p.x, 3) << "parallel lines leave the point";

    SInt32 bottom, top, left, right;
    GetBoundingBoxOf4FloatPoints(&bottom, &top, &left, &right, {2.9, 3.9}, {5.9, 3.9}, {5.9, 6.9},
                                 {2.9, 6.9});
    EXPECT_EQ(left, 2);
    EXPECT_EQ(top, 3);
    EXPECT_EQ(right, 6) << "an eighth of a pixel of slack past the first point";
    EXPECT_EQ(bottom, 7);

    UInt32 a = 0xFF123456u;
    AlphaBlend(&a, 0xFF654321u);
    EXPECT_EQ(a, 0xFF000000u);
    UInt32 half = 0x80FF0000u;  // red, about half transparent, over opaque blue
    AlphaBlend(&half, 0x000000FFu);
    EXPECT_EQ(half >> 24, 0u);
    EXPECT_NEAR(double((half >> 16) & 0xFF), 127, 1);
    EXPECT_NEAR(double(half & 0xFF), 128, 1);

    EXPECT_NEAR(distort_cos(0), 1.0, 1e-4);
    EXPECT_NEAR(distort_sin(M_PI / 2), 1.0, 1e-4);
    EXPECT_NEAR(distort_atan2(1, 0), M_PI / 2, 1e-4);
    EXPECT_EQ(distort_atan2(1, 1) * 65536, std::trunc(distort_atan2(1, 1) * 65536))
        << "results are quantised to 16.16";
}

TEST_F(DistortionTest, IdentityReproducesTheSourceAndEnlargementLeavesNoHoles) {
    MakeSource(7, 5, 37, 23);
    const std::vector<UInt32> same = Preview(60, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) {
            const bool in = x >= 7 && x < 44 && y >= 5 && y < 28;
            ASSERT_EQ(same[size_t(y) * 60 + size_t(x)], in ? Src(x - 7, y - 5) : kEmpty)
                << "at " << x << ", " << y;
        }

    // Three times larger: every pixel is written, and a pixel on the edge two cells share takes
    // the later cell (3 belongs to the second column of cells, not the first).
    MakeSource(0, 0, 10, 8);
    Corners({{0, 0}, {30, 0}, {30, 24}, {0, 24}});
    const std::vector<UInt32> big = Preview(40, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const bool in = x < 30 && y < 24;
            ASSERT_EQ(big[size_t(y) * 40 + size_t(x)], in ? Src(x / 3, y / 3) : kEmpty)
                << "at " << x << ", " << y;
        }
}

TEST_F(DistortionTest, DegenerateOutlinesDrawWhatTheyCanAndNeverFromNaN) {
    // Corners 0 and 1 on one point: a triangle, still drawn, its apex row from the first row.
    MakeSource(0, 0, 20, 20);
    Corners({{10, 0}, {10, 0}, {20, 20}, {0, 20}});
    std::vector<UInt32> tri = Preview(30, 30);
    int written = 0;
    for (UInt32 p : tri) written += p != kEmpty;
    EXPECT_GT(written, 150);
    EXPECT_EQ(tri[size_t(19) * 30 + 10], Src(10, 19));
    EXPECT_EQ(tri[size_t(25) * 30 + 10], kEmpty);

    // Every band's lines undefined, and outlines of NaN or far out: nothing at all.
    for (CDoublePoint c : {CDoublePoint{5, 5}, CDoublePoint{NAN, 5}, CDoublePoint{5, INFINITY}}) {
        MakeSource(0, 0, 8, 8);
        Corners({c, c, c, c});
        for (UInt32 p : Preview(16, 16)) ASSERT_EQ(p, kEmpty);
    }
}

TEST_F(DistortionTest, FinalPathBlendsOverWhatLayUnderAndFollowsTheSelection) {
    MakeSource(2, 2, 6, 6);
    // The right half is outside the selection, the left half half-transparent.
    for (short y = 0; y < 6; ++y) {
        UInt32 m[6] = {0, 0, 0, 0xFF000000u, 0xFF000000u, 0xFF000000u};
        mask->pb_put(y, 0, 6, m);
        UInt32 s[6];
        source->pb_get(y, 0, 6, s);
        for (UInt32& v : s) v = (v & 0x00FFFFFFu) | 0x80000000u;
        source->pb_put(y, 0, 6, s);
    }
    const std::vector<UInt32> px = Final(12, 12, 1);
    const size_t plane = 144;
    for (int y = 2; y < 8; ++y)
        for (int x = 2; x < 8; ++x) {
            const size_t at = size_t(y) * 12 + size_t(x);
            // Column 5 is the shared edge of the last selected cell, which keeps it.
            if (x == 5) continue;
            if (x > 5) {
                EXPECT_EQ(px[at], kEmpty) << "unselected pixels are not written";
                EXPECT_EQ(px[plane + at], 0x8000u) << "nor their depth";
                EXPECT_EQ(px[2 * plane + at], 0xFF808080u);
                continue;
            }
            UInt32 expect = (Src(x - 2, y - 2) & 0x00FFFFFFu) | 0x80000000u;
            AlphaBlend(&expect, Pattern(y + 50, x + 50, 3));
            EXPECT_EQ(px[at], expect) << "blended over its own background at " << x << ", " << y;
            EXPECT_EQ(px[2 * plane + at], 0x00808080u) << "the selection moves with the pixels";
            EXPECT_NE(px[plane + at], 0x8000u) << "depth combined";
        }
}

// The team writes exactly what one thread writes, for every kind of outline, also with more
// workers than bands or rows, on the preview and on the final path.
TEST_F(DistortionTest, EveryThreadCountGivesTheSamePixels) {
    struct Outline {
        const char* what;
        short w, h;
        std::vector<CDoublePoint> corners;
        long cell;
    };
    const double c = std::cos(0.5), s = std::sin(0.5);
    auto turned = [&](double x, double y) {
        return CDoublePoint{60 + c * (x - 30) - s * (y - 20), 60 + s * (x - 30) + c * (y - 20)};
    };
    const Outline outlines[] = {
        {"enlarged", 40, 30, {{3, 2}, {117, 2}, {117, 95}, {3, 95}}, 1},
        {"strongly reduced (one band under a row)", 240, 200, {{10, 10}, {34, 10}, {34, 30}, {10, 30}}, 1},
        {"rotated", 60, 40, {turned(0, 0), turned(60, 0), turned(60, 40), turned(0, 40)}, 1},
        {"perspective", 80, 60, {{40, 5}, {80, 5}, {118, 110}, {2, 110}}, 1},
        {"preview cells", 80, 60, {{4, 8}, {110, 2}, {100, 115}, {9, 100}}, 4},
        {"fewer bands than workers", 50, 3, {{0, 10}, {120, 0}, {110, 60}, {5, 50}}, 1},
        {"folded", 60, 60, {{10, 10}, {110, 110}, {110, 10}, {10, 110}}, 1},
    };
    std::vector<int> counts = {2, 3, 8, omp_get_max_threads()};
    for (const Outline& o : outlines) {
        MakeSource(0, 0, o.w, o.h);
        job.cell_size = o.cell;
        for (int i = 0; i < 4; ++i) job.corners[i] = o.corners[size_t(i)];
        const std::vector<UInt32> one = Preview(120, 120, 1);
        const std::vector<UInt32> oneFinal = Final(120, 120, 1);
        int written = 0;
        for (UInt32 p : one) written += p != kEmpty;
        EXPECT_GT(written, 100) << o.what;
        for (int n : counts) {
            EXPECT_TRUE(Preview(120, 120, n) == one) << o.what << " on " << n << " threads";
            EXPECT_TRUE(Final(120, 120, n) == oneFinal) << o.what << " on " << n << " threads";
        }
        // The cells' pixels kept from one run serve the next, and are read again for another
        // cell size.
        DistortCells kept;
        for (long cell : {o.cell, o.cell + 1}) {
            job.cell_size = cell;
            job.cells = nullptr;
            const std::vector<UInt32> plain = Preview(120, 120, 3), plainFinal = Final(120, 120, 3);
            job.cells = &kept;
            for (int run = 0; run < 2; ++run) {
                EXPECT_TRUE(Preview(120, 120, 3) == plain) << o.what << " cells of " << cell << ", run " << run;
                EXPECT_TRUE(Final(120, 120, 3) == plainFinal) << o.what << " cells of " << cell << ", run " << run;
            }
            EXPECT_EQ(kept.cell_size, cell);
        }
        job.cells = nullptr;
    }
}

// The runs of rows go to the program's chunk team: on every number of its workers, up to more
// than the machine has, each run is drawn once and the frame is the one thread's.
TEST_F(DistortionTest, EveryWorkerCountOfTheChunkTeamGivesTheOneThreadsPixels) {
    MakeSource(0, 0, 80, 60);
    Corners({{4, 8}, {110, 2}, {100, 115}, {9, 100}});
    const int most = omp_get_num_procs() + 2;
    for (long cell : {1L, 4L}) {
        job.cell_size = cell;
        job.by_pixel = false;
        const std::vector<UInt32> one = Preview(120, 120, 1), oneFinal = Final(120, 120, 1);
        for (int n = 2; n <= most; ++n) {
            ASSERT_TRUE(Preview(120, 120, n) == one)
                << "cells of " << cell << " on " << n << " workers";
            ASSERT_TRUE(Final(120, 120, n) == oneFinal)
                << "cells of " << cell << " on " << n << " workers";
        }
    }
}

// A commit onto the canvas without a selection or depth writes the pixels the preview shows,
// clipped to the canvas, on any number of threads; under a wholly hidden mask it writes none.
TEST_F(DistortionTest, ACommitOntoTheCanvasWritesThePreviewsPixelsWithinTheCanvas) {
    const std::vector<CDoublePoint> outlines[] = {
        {{40, 5}, {80, 5}, {118, 110}, {2, 110}},
        {{-10, -7}, {130, 3}, {125, 128}, {-3, 115}},
        {{3, 2}, {117, 2}, {117, 95}, {3, 95}},
    };
    constexpr short kSide = 120, kCanvasW = 110, kCanvasH = 100;
    for (const std::vector<CDoublePoint>& o : outlines) {
        MakeSource(0, 0, 80, 60);
        for (int i = 0; i < 4; ++i) job.corners[i] = o[size_t(i)];
        const std::vector<UInt32> shown = Preview(kSide, kSide, 1);
        auto commit = [&](int threads) {
            IPictureDatabase* target = Make(kSide, kSide, kEmpty);
            job.target = {target, 0, 0, kSide, kSide};
            job.target_is_canvas = true;
            job.canvas_height = kCanvasH;
            job.canvas_width = kCanvasW;
            ApplyDistort(job, threads);
            std::vector<UInt32> px(size_t(kSide) * kSide);
            for (short y = 0; y < kSide; ++y) target->pb_get(y, 0, kSide, &px[size_t(y) * kSide]);
            Dispose(target);
            job.target = {};
            job.target_is_canvas = false;
            return px;
        };
        for (int threads : {1, 3}) {
            const std::vector<UInt32> made = commit(threads);
            for (int y = 0; y < kSide; ++y)
                for (int x = 0; x < kSide; ++x) {
                    const size_t at = size_t(y) * kSide + size_t(x);
                    ASSERT_EQ(made[at], x < kCanvasW && y < kCanvasH ? shown[at] : kEmpty)
                        << "at " << x << ", " << y << " on " << threads << " threads";
                }
        }
        IPictureDatabase* hidden = Make(80, 60, 0xFF000000u);
        job.mask = {hidden, 0, 0, 60, 80};
        for (UInt32 p : commit(2)) ASSERT_EQ(p, kEmpty);
        Dispose(hidden);
    }
}

// The commit onto the canvas at cells of one pixel, cell by cell in the plainest order: each
// cell's corners are its column and row lines' intersections, its box the corners' integer
// bounds, and a box pixel whose four line values straddle both line pairs takes the cell's
// source pixel, the later cell on top. Sums along a box row start at the box's left column.
std::vector<UInt32> CommitCellByCell(const DistortJob& job, const std::vector<UInt32>& source,
                                     int side, int canvasW, int canvasH) {
    constexpr double kTiny = 1e-5;
    const long w = long(job.bounds.right) - job.bounds.left,
               h = long(job.bounds.bottom) - job.bounds.top;
    const CDoublePoint* c = job.corners;
    auto along = [](CDoublePoint p, CDoublePoint q, CDoublePoint r, double s) {
        return CDoublePoint{p.x + s * (q.x - r.x), p.y + s * (q.y - r.y)};
    };
    auto length = [](CDoublePoint p, CDoublePoint q) {
        return std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y));
    };
    const double topLen = length(c[1], c[0]), bottomLen = length(c[2], c[3]);
    const double leftLen = length(c[3], c[0]), rightLen = length(c[2], c[1]);
    struct Grid {
        CDoubleLine line;
        double s;
        CDoublePoint p1;
    };
    auto row = [&](double v) {
        const double s = PerspectifyNormalizedCoordinate(topLen, bottomLen, v);
        Grid g{{}, s, along(c[0], c[3], c[0], s)};
        g.line.GetThruFloatPoints(g.p1, along(c[1], c[2], c[1], s));
        return g;
    };
    auto column = [&](double u) {
        const double s = PerspectifyNormalizedCoordinate(leftLen, rightLen, u);
        Grid g{{}, s, along(c[0], c[1], c[0], s)};
        g.line.GetThruFloatPoints(g.p1, along(c[3], c[2], c[3], s));
        return g;
    };
    std::vector<std::pair<Grid, Grid>> columns;
    for (Grid left = column(0); long(columns.size()) < w;) {
        Grid right = column(std::min(1.0, double(columns.size() + 1) / double(w)));
        if (!right.line.FixInvalid(left.line, right.p1)) left.line.FixInvalid(right.line, left.p1);
        columns.push_back({left, right});
        left = right;
    }
    auto straddles = [&](double p, double q) {
        return ((p > kTiny) != (q > kTiny)) || std::fabs(p) < kTiny || std::fabs(q) < kTiny;
    };
    const CDoublePoint start =
        along(c[0], c[3], c[0], PerspectifyNormalizedCoordinate(topLen, bottomLen, 0));
    std::vector<UInt32> out(size_t(side) * size_t(side), kEmpty);
    for (long j = 0; j < h; ++j) {
        Grid top = row(std::min(1.0, double(j) / double(h))),
             bottom = row(std::min(1.0, double(j + 1) / double(h)));
        if (!top.line.FixInvalid(bottom.line, start)) bottom.line.FixInvalid(top.line, bottom.p1);
        if (top.line.invalid || bottom.line.invalid) continue;
        for (long i = 0; i < w; ++i) {
            const CDoubleLine &L = columns[size_t(i)].first.line,
                              &R = columns[size_t(i)].second.line;
            const CDoubleLine &T = top.line, &B = bottom.line;
            if (L.invalid || R.invalid) continue;
            CDoublePoint tl, tr, br, bl;
            if (!tl.LinesIntersect(L, T) || !tr.LinesIntersect(R, T) || !br.LinesIntersect(R, B) ||
                !bl.LinesIntersect(L, B))
                continue;
            SInt32 boxBottom, boxTop, boxLeft, boxRight;
            GetBoundingBoxOf4FloatPoints(&boxBottom, &boxTop, &boxLeft, &boxRight, tl, tr, br, bl);
            const SInt32 yEnd = bottom.s == 1.0 ? boxBottom - 1 : boxBottom;
            const SInt32 xEnd = columns[size_t(i)].second.s == 1.0 ? boxRight - 1 : boxRight;
            for (SInt32 y = boxTop; y <= yEnd; ++y) {
                double vt = T.At(boxLeft, y), vb = B.At(boxLeft, y), vl = L.At(boxLeft, y),
                       vr = R.At(boxLeft, y);
                for (SInt32 x = boxLeft; x <= xEnd; ++x) {
                    if (straddles(vt, vb) && straddles(vl, vr) && x >= 0 && y >= 0 && x < canvasW &&
                        y < canvasH)
                        out[size_t(y) * size_t(side) + size_t(x)] =
                            source[size_t(j) * size_t(w) + size_t(i)];
                    vt += T.a;
                    vb += B.a;
                    vl += L.a;
                    vr += R.a;
                }
            }
        }
    }
    return out;
}

// The commit onto the canvas writes exactly the pixels of the cell-by-cell rendering, whatever
// the team: sources of odd sizes, outlines across tile seams, off the canvas, and near-degenerate
// ones (a side of nearly no length, nearly parallel sides, a sliver, a near-triangle).
TEST_F(DistortionTest, ACommitWritesTheCellByCellRenderingsPixels) {
    constexpr int kSide = 2 * kTileSize + 37, kCanvas = kSide - 9;
    const double e = kTileSize;
    struct Case {
        const char* what;
        short w, h;
        CDoublePoint corners[4];
    };
    const Case cases[] = {
        {"perspective across seams",
         301,
         197,
         {{e - 60, e - 40}, {e + 120, e - 55}, {2 * e + 20, e + 130}, {e - 90, e + 100}}},
        {"reduced and turned",
         333,
         211,
         {{e - 7, e - 90}, {e + 95, e - 3}, {e + 12, e + 99}, {e - 88, e + 10}}},
        {"enlarged past the canvas",
         47,
         31,
         {{-13.3, -7.9}, {kSide + 3.5, 2.25}, {kSide - 1.0, kSide + 11.0}, {-4.5, kSide - 2.0}}},
        {"a side of nearly no length",
         63,
         45,
         {{e, e - 50}, {e + 1e-6, e - 50}, {e + 70, e + 60}, {e - 70, e + 40}}},
        {"nearly parallel sides",
         91,
         59,
         {{e - 80, e}, {e + 80, e + 1e-4}, {e + 80, e + 3}, {e - 80, e + 3.0001}}},
        {"a sliver",
         129,
         3,
         {{7.5, e + 0.5}, {2 * e + 15.25, e + 1.75}, {2 * e + 15.5, e + 4.0}, {7.25, e + 2.75}}},
        {"on pixel edges",
         61,
         43,
         {{e - 30, e - 20}, {e + 31, e - 20}, {e + 31, e + 23}, {e - 30, e + 23}}},
    };
    for (const Case& c : cases) {
        MakeSource(0, 0, c.w, c.h);
        for (int i = 0; i < 4; ++i) job.corners[i] = c.corners[i];
        std::vector<UInt32> pixels(size_t(c.w) * size_t(c.h));
        for (short y = 0; y < c.h; ++y) source->pb_get(y, 0, c.w, &pixels[size_t(y) * size_t(c.w)]);
        const std::vector<UInt32> want = CommitCellByCell(job, pixels, kSide, kCanvas, kCanvas);
        int written = 0;
        for (UInt32 p : want) written += p != kEmpty;
        EXPECT_GT(written, 100) << c.what;
        for (int threads : {1, 4}) {
            IPictureDatabase* target = Make(kSide, kSide, kEmpty);
            job.target = {target, 0, 0, kSide, kSide};
            job.target_is_canvas = true;
            job.canvas_height = job.canvas_width = kCanvas;
            ApplyDistort(job, threads);
            std::vector<UInt32> got(size_t(kSide) * kSide);
            for (short y = 0; y < kSide; ++y) target->pb_get(y, 0, kSide, &got[size_t(y) * kSide]);
            Dispose(target);
            job.target = {};
            int wrong = 0, first = -1;
            for (size_t k = 0; k < got.size(); ++k)
                if (got[k] != want[k] && wrong++ == 0) first = int(k);
            EXPECT_EQ(wrong, 0) << c.what << " on " << threads << " threads, first at "
                                << first % kSide << ", " << first / kSide;
        }
    }
}

// A commit at cells of one pixel found pixel by pixel writes what the cell loop writes, on the
// canvas and on a layer with a selection and depth, on one thread and on several: outlines
// turned every way (the lines' sides reversed), mirrored, reduced, enlarged, in perspective,
// with pixels lying on cell edges, and past the canvas.
TEST_F(DistortionTest, ACommitPixelByPixelWritesWhatTheCellLoopWrites) {
    struct Outline {
        const char* what;
        short w, h;
        double turn;  // radians about (60, 60)
        CDoublePoint corners[4];
    };
    const Outline outlines[] = {
        {"perspective", 90, 70, 0, {{12.3, 8.1}, {101.7, 3.4}, {110.2, 97.9}, {4.6, 88.2}}},
        {"a quarter turn",
         90,
         70,
         1.5707963267948966,
         {{12.3, 8.1}, {101.7, 3.4}, {110.2, 97.9}, {4.6, 88.2}}},
        {"turned past a half",
         90,
         70,
         3.7,
         {{12.3, 8.1}, {101.7, 3.4}, {110.2, 97.9}, {4.6, 88.2}}},
        {"turned three quarters and a bit",
         90,
         70,
         4.8,
         {{20.5, 20.25}, {99.5, 22.0}, {97.0, 99.75}, {21.0, 98.0}}},
        {"mirrored", 90, 70, 0, {{101.7, 3.4}, {12.3, 8.1}, {4.6, 88.2}, {110.2, 97.9}}},
        {"upside down", 90, 70, 0, {{4.6, 88.2}, {110.2, 97.9}, {101.7, 3.4}, {12.3, 8.1}}},
        {"reduced", 200, 150, 0.3, {{20.1, 30.2}, {90.7, 25.3}, {95.5, 80.8}, {22.2, 85.1}}},
        {"enlarged on whole pixels", 30, 20, 0, {{10, 10}, {100, 10}, {100, 100}, {10, 100}}},
        {"enlarged by a half and a little",
         70,
         60,
         0,
         {{7.0, 5.0}, {112.0 + 1e-7, 5.0}, {112.0, 95.0}, {7.0, 95.0 + 1e-9}}},
        {"on pixel edges, moved", 80, 80, 0, {{20, 20}, {100, 20}, {100, 100}, {20, 100}}},
        {"past the canvas",
         90,
         70,
         0.2,
         {{-30.5, -10.25}, {140.0, 5.5}, {130.25, 150.0}, {-5.0, 125.75}}},
    };
    for (const Outline& o : outlines) {
        MakeSource(0, 0, o.w, o.h);
        const double c = std::cos(o.turn), s = std::sin(o.turn);
        for (int i = 0; i < 4; ++i) {
            const CDoublePoint p = o.corners[i];
            job.corners[i] = {60 + c * (p.x - 60) - s * (p.y - 60),
                              60 + s * (p.x - 60) + c * (p.y - 60)};
        }
        // The canvas without a selection or depth, its sides 110: pixels past it are dropped.
        auto onCanvas = [&](int threads) {
            IPictureDatabase* target = Make(120, 120, kEmpty);
            const DistortJob outline = job;
            job = DistortJob{};
            std::copy(outline.corners, outline.corners + 4, job.corners);
            job.bounds = Rect{0, 0, o.h, o.w};
            job.source = {source, 0, 0, o.h, o.w};
            job.mask = {mask, 0, 0, o.h, o.w};
            job.target = {target, 0, 0, 120, 120};
            job.target_is_canvas = true;
            job.canvas_height = job.canvas_width = 110;
            job.by_pixel = threads > 0;
            ApplyDistort(job, std::max(1, threads));
            std::vector<UInt32> px(120 * 120);
            for (short y = 0; y < 120; ++y) target->pb_get(y, 0, 120, &px[size_t(y) * 120]);
            Dispose(target);
            job.target = {};
            return px;
        };
        // A layer, or the canvas, with a selection and depth.
        auto selected = [&](int threads, bool toCanvas) {
            job.by_pixel = threads > 0;
            job.target_is_canvas = toCanvas;
            return Final(120, 120, std::max(1, threads));
        };
        const std::vector<UInt32> canvas = onCanvas(0), layer = selected(0, false),
                                  canvasSelected = selected(0, true);
        int written = 0;
        for (UInt32 p : canvas) written += p != kEmpty;
        EXPECT_GT(written, 1000) << o.what;
        // Odd teams too: the workers take short runs of rows, their seams anywhere.
        for (int threads : {1, 3, 4, 5}) {
            const std::vector<UInt32> gotCanvas = onCanvas(threads), got = selected(threads, false),
                                      gotSelected = selected(threads, true);
            int wrong = 0, wrongCanvas = 0, wrongSelected = 0;
            for (size_t k = 0; k < got.size(); ++k) wrong += got[k] != layer[k];
            for (size_t k = 0; k < canvas.size(); ++k) wrongCanvas += gotCanvas[k] != canvas[k];
            for (size_t k = 0; k < gotSelected.size(); ++k)
                wrongSelected += gotSelected[k] != canvasSelected[k];
            EXPECT_EQ(wrongCanvas, 0) << o.what << " on the canvas, " << threads << " threads";
            EXPECT_EQ(wrong, 0) << o.what << " on a layer, " << threads << " threads";
            EXPECT_EQ(wrongSelected, 0)
                << o.what << " on the canvas with a selection, " << threads << " threads";
        }
    }
}

// A preview at cells of S pixels writes S x S blocks from multiples of S, each all of the colour
// and depth that the full-resolution rendering gives the block's first pixel (or left clear);
// at the view's scale it writes that block as one pixel.
TEST_F(DistortionTest, AZoomedOutPreviewWritesBlocksOfTheFullRenderingsSamples) {
    const ZoomedOutline cases[] = {
        {"enlarged at 50 %", 40, 30, {{3, 2}, {117, 2}, {117, 95}, {3, 95}}, 2},
        {"perspective at 33 %", 80, 60, {{40, 5}, {80, 5}, {118, 110}, {2, 110}}, 3},
        {"tilted at 25 %", 80, 60, {{4, 8}, {110, 2}, {100, 115}, {9, 100}}, 4},
        {"off the picture's top-left at 20 %", 90, 90, {{-13, -7}, {100, -3}, {95, 110}, {-9, 101}}, 5},
    };
    constexpr short kSide = 120;
    for (const ZoomedOutline& c : cases) {
        MakeSource(0, 0, c.w, c.h);
        for (int i = 0; i < 4; ++i) job.corners[i] = c.corners[i];
        job.cell_size = c.cell;
        job.sample_depth = [](void*, long x, long y) { return UInt32(0x8000 + ((x + 3 * y) >> 16)); };
        // The full rendering: the final path onto a canvas, which stores the cells' pixels as
        // they are.
        IPictureDatabase* full = Make(kSide, kSide, kEmpty);
        IPictureDatabase* fullDepth = Make(kSide, kSide, 0);
        job.target = {full, 0, 0, kSide, kSide};
        job.target_depth = {fullDepth, 0, 0, kSide, kSide};
        job.target_is_canvas = true;
        job.canvas_height = job.canvas_width = kSide;
        ApplyDistort(job, 1);
        job.target = job.target_depth = {};
        job.target_is_canvas = false;
        IPictureDatabase* shown = Make(kSide, kSide, kEmpty);
        IPictureDatabase* shownDepth = Make(kSide, kSide, 0);
        job.preview = {shown, 0, 0, kSide, kSide};
        job.preview_depth = {shownDepth, 0, 0, kSide, kSide};
        ApplyDistort(job, 3);
        int blocks = 0;
        for (short y = 0; y < kSide; ++y)
            for (short x = 0; x < kSide; ++x) {
                const short sy = short(y - y % c.cell), sx = short(x - x % c.cell);
                UInt32 want = 0, got = 0, wantDepth = 0, gotDepth = 0;
                full->pb_get(sy, sx, 1, &want);
                shown->pb_get(y, x, 1, &got);
                fullDepth->pb_get(sy, sx, 1, &wantDepth);
                shownDepth->pb_get(y, x, 1, &gotDepth);
                ASSERT_EQ(got, want) << c.what << " at " << x << ", " << y;
                ASSERT_EQ(gotDepth, wantDepth) << c.what << " depth at " << x << ", " << y;
                blocks += x == sx && y == sy && want != kEmpty;
            }
        EXPECT_GT(blocks, 100) << c.what;
        // At the view's scale each block is one pixel, the one the blocks above start with.
        const short side = short((kSide + c.cell - 1) / c.cell);
        IPictureDatabase* scaled = Make(side, side, kEmpty);
        IPictureDatabase* scaledDepth = Make(side, side, 0);
        job.preview = {scaled, 0, 0, side, side};
        job.preview_depth = {scaledDepth, 0, 0, side, side};
        job.preview_at_view_scale = true;
        ApplyDistort(job, 3);
        job.preview_at_view_scale = false;
        for (short by = 0; by < side; ++by)
            for (short bx = 0; bx < side; ++bx) {
                UInt32 want = 0, got = 0, wantDepth = 0, gotDepth = 0;
                shown->pb_get(short(by * c.cell), short(bx * c.cell), 1, &want);
                scaled->pb_get(by, bx, 1, &got);
                shownDepth->pb_get(short(by * c.cell), short(bx * c.cell), 1, &wantDepth);
                scaledDepth->pb_get(by, bx, 1, &gotDepth);
                ASSERT_EQ(got, want) << c.what << " at block " << bx << ", " << by;
                ASSERT_EQ(gotDepth, wantDepth) << c.what << " depth at block " << bx << ", " << by;
            }
        for (IPictureDatabase* db : {full, fullDepth, shown, shownDepth, scaled, scaledDepth})
            Dispose(db);
        job.preview = job.preview_depth = {};
        job.sample_depth = nullptr;
    }
}

// The tool's zoomed-out preview on a team (no depth, onto the canvas: the cells' pixels without
// their transparency) shows in every S x S block the full rendering's pixel at the block's first
// position, on pictures across tile seams: rotated, skewed, in perspective, mirrored, folded, and
// with corners on whole pixels, where many samples lie on the lines.
TEST_F(DistortionTest, TheToolsZoomedOutPreviewShowsTheFullRenderingsSamplesOnEveryOutline) {
    struct Case {
        const char* what;
        short w, h;
        CDoublePoint corners[4];
        long cell;
        bool folded;
    };
    const Case cases[] = {
        {"rotated by 30 degrees", 300, 200, {{150, 10}, {409.8, 160}, {309.8, 333.2}, {50, 183.2}}, 4, false},
        {"skewed", 320, 240, {{60.3, 20.7}, {470.1, 60.2}, {420.6, 500.9}, {10.2, 460.4}}, 4, false},
        {"in perspective", 400, 300, {{200, 15}, {330, 15}, {515, 510}, {5, 510}}, 3, false},
        {"mirrored", 260, 260, {{500.5, 8.25}, {12.75, 30.5}, {40.125, 505.5}, {470.5, 490.25}}, 4, false},
        {"folded", 300, 300, {{10, 10}, {505, 500}, {500, 12}, {8, 495}}, 4, true},
        {"on whole pixels", 128, 128, {{0, 0}, {512, 0}, {512, 512}, {0, 512}}, 4, false},
        {"reduced to a third", 480, 360, {{2.5, 3.5}, {162.5, 3.5}, {162.5, 123.5}, {2.5, 123.5}}, 8, false},
    };
    constexpr short kSide = 520;
    for (const Case& c : cases) {
        MakeSource(0, 0, c.w, c.h);
        for (int i = 0; i < 4; ++i) job.corners[i] = c.corners[i];
        job.cell_size = c.cell;
        job.convoluted = c.folded;
        IPictureDatabase* full = Make(kSide, kSide, kEmpty);
        job.target = {full, 0, 0, kSide, kSide};
        job.target_is_canvas = true;
        job.canvas_height = job.canvas_width = kSide;
        ApplyDistort(job, 1);
        job.target = {};
        std::vector<UInt32> want(size_t(kSide) * kSide), row(kSide);
        for (short y = 0; y < kSide; ++y) full->pb_get(y, 0, kSide, &want[size_t(y) * kSide]);
        Dispose(full);
        int blocks = 0;
        for (int threads : {1, 6}) {
            IPictureDatabase* shown = Make(kSide, kSide, kEmpty);
            job.preview = {shown, 0, 0, kSide, kSide};
            ApplyDistort(job, threads);
            for (short y = 0; y < kSide; ++y) {
                shown->pb_get(y, 0, kSide, row.data());
                for (short x = 0; x < kSide; ++x) {
                    const UInt32 sample =
                        want[size_t(y - y % c.cell) * kSide + size_t(x - x % c.cell)];
                    ASSERT_EQ(row[size_t(x)], sample == kEmpty ? kEmpty : sample & 0x00FFFFFFu)
                        << c.what << " at " << x << ", " << y << " on " << threads << " threads";
                    blocks += threads == 1 && x % c.cell == 0 && y % c.cell == 0 && sample != kEmpty;
                }
            }
            Dispose(shown);
            job.preview = {};
        }
        EXPECT_GT(blocks, 250) << c.what;
        job.target_is_canvas = false;
        job.convoluted = false;
    }
}

// The positions a view-scale preview is given to clear take the clear value before the run
// draws, cleared by the workers that then draw their rows: the same blocks as clearing first
// and drawing after, on any team, and a run that draws nothing still clears.
TEST_F(DistortionTest, AViewScalePreviewClearsItsGivenPositionsAndThenDraws) {
    struct Case {
        const char* what;
        CDoublePoint corners[4];
        Rect clear;  // top, left, bottom, right, in blocks
    };
    const Case cases[] = {
        {"over the drawing", {{10, 10}, {330, 20}, {320, 250}, {0, 240}}, {0, 0, 70, 90}},
        {"past the drawing's rows on both sides", {{40, 100}, {300, 110}, {290, 170}, {50, 160}}, {2, 5, 95, 60}},
        {"away from the drawing", {{200, 200}, {380, 200}, {380, 380}, {200, 380}}, {1, 1, 30, 40}},
        {"of an outline of nothing", {{NAN, 0}, {100, 0}, {100, 100}, {0, 100}}, {3, 4, 50, 66}},
    };
    constexpr short kSide = 100;  // blocks of 4
    constexpr UInt32 kClearValue = 0xFF000000u, kOld = 0x00ABCDEFu;
    for (const Case& c : cases) {
        MakeSource(0, 0, 300, 220);
        for (int i = 0; i < 4; ++i) job.corners[i] = c.corners[i];
        job.cell_size = 4;
        job.preview_at_view_scale = true;
        // Cleared first by hand, then drawn cell by cell.
        IPictureDatabase* want = Make(kSide, kSide, kOld);
        std::vector<UInt32> row(size_t(c.clear.right - c.clear.left), kClearValue);
        for (short y = c.clear.top; y < c.clear.bottom; ++y)
            want->pb_put(y, c.clear.left, short(row.size()), row.data());
        job.preview = {want, 0, 0, kSide, kSide};
        job.by_pixel = false;
        ApplyDistort(job, 1);
        job.by_pixel = true;
        for (int threads : {1, 3, 7}) {
            IPictureDatabase* got = Make(kSide, kSide, kOld);
            job.preview = {got, 0, 0, kSide, kSide};
            job.preview_clear = c.clear;
            job.preview_clear_value = kClearValue;
            ApplyDistort(job, threads);
            job.preview_clear = Rect{0, 0, 0, 0};
            for (short y = 0; y < kSide; ++y)
                for (short x = 0; x < kSide; ++x) {
                    UInt32 a = 0, b = 0;
                    want->pb_get(y, x, 1, &a);
                    got->pb_get(y, x, 1, &b);
                    ASSERT_EQ(b, a) << c.what << " on " << threads << " threads at " << x << ", " << y;
                }
            Dispose(got);
        }
        Dispose(want);
        job.preview = {};
    }
}

// The tool's zoomed-out frames of kept cells (neither selection nor depth), at the view's scale
// and at full size, are the blocks the cell loop draws, onto the canvas (without the cells'
// transparency) and onto a layer, on any team, the first frame and the next, over outlines
// whose blocks cross tile seams.
TEST_F(DistortionTest, AZoomedOutFrameOfKeptCellsDrawsTheCellLoopsBlocks) {
    const ZoomedOutline cases[] = {
        {"in perspective", 1200, 200, {{30.5, 20.25}, {1150.75, 5.5}, {1230.2, 300.6}, {2.1, 260.3}}, 4},
        {"rotated by 30 degrees", 600, 200, {{150.3, 10.7}, {669.9, 310.7}, {569.9, 483.9}, {50.3, 183.9}}, 2},
        {"mirrored", 260, 260, {{550.5, 8.25}, {12.75, 30.5}, {40.125, 555.5}, {520.5, 540.25}}, 2},
        {"enlarged", 200, 150, {{1700.5, 3.25}, {2100.5, 40.5}, {2050.7, 400.2}, {1690.1, 380.6}}, 8},
        {"at cells of three", 400, 300, {{10.5, 12.25}, {760.5, 30.75}, {740.2, 590.4}, {20.6, 570.3}}, 3},
    };
    for (const ZoomedOutline& c : cases) {
        MakeSource(0, 0, c.w, c.h);
        for (int i = 0; i < 4; ++i) job.corners[i] = c.corners[i];
        double right = 0, bottom = 0;
        for (const CDoublePoint& p : c.corners) {
            right = std::max(right, p.x);
            bottom = std::max(bottom, p.y);
        }
        job.cell_size = c.cell;
        // At the view's scale or at full size, onto the canvas or onto a layer.
        const std::pair<bool, bool> roads[] = {{true, true}, {true, false}, {false, true}, {false, false}};
        for (const auto& [atViewScale, canvas] : roads) {
            const double side = atViewScale ? double(c.cell) : 1.0;
            const short bw = short(right / side + 4), bh = short(bottom / side + 4);
            ASSERT_GT(bw, kTileSize) << c.what;
            job.preview_at_view_scale = atViewScale;
            job.target_is_canvas = canvas;
            IPictureDatabase* want = Make(bw, bh, kEmpty);
            job.preview = {want, 0, 0, bh, bw};
            job.by_pixel = false;
            ApplyDistort(job, 1);
            job.by_pixel = true;
            std::vector<UInt32> a(static_cast<size_t>(bw)), b(a.size());
            DistortCells kept;
            job.cells = &kept;
            for (int threads : {1, 5})
                for (int frame = 0; frame < 2; ++frame) {
                    IPictureDatabase* got = Make(bw, bh, kEmpty);
                    job.preview = {got, 0, 0, bh, bw};
                    ApplyDistort(job, threads);
                    int drawn = 0;
                    for (short y = 0; y < bh; ++y) {
                        want->pb_get(y, 0, bw, a.data());
                        got->pb_get(y, 0, bw, b.data());
                        const auto [wanted, found] = std::mismatch(a.begin(), a.end(), b.begin());
                        ASSERT_TRUE(wanted == a.end())
                            << c.what << (atViewScale ? " at the view's scale" : " at full size")
                            << (canvas ? " onto the canvas" : " onto a layer") << " on " << threads
                            << " threads, frame " << frame << ", at " << (wanted - a.begin()) << ", "
                            << y << ": " << std::hex << *found << " for " << *wanted;
                        drawn += int(a.size()) - int(std::count(a.begin(), a.end(), kEmpty));
                    }
                    EXPECT_GT(drawn, 2000) << c.what;
                    Dispose(got);
                }
            job.cells = nullptr;
            Dispose(want);
        }
        job.preview = {};
        job.preview_at_view_scale = false;
    }
}

TEST_F(DistortionTest, InsideAnotherParallelRegionTheCallerRendersAlone) {
    MakeSource(0, 0, 30, 30);
    Corners({{0, 0}, {60, 5}, {55, 70}, {3, 60}});
    const std::vector<UInt32> one = Preview(80, 80, 1);
    IPictureDatabase* out = Make(80, 80, kEmpty);
    job.preview = {out, 0, 0, 80, 80};
    int team = 0;
#pragma omp parallel num_threads(2)
    {
#pragma omp single
        {
            team = omp_get_num_threads();
            ApplyDistort(job, 4);
        }
    }
    std::vector<UInt32> px(80 * 80);
    for (short y = 0; y < 80; ++y) out->pb_get(y, 0, 80, &px[size_t(y) * 80]);
    EXPECT_TRUE(px == one) << "in a team of " << team;
}

}  // namespace
