#include <cmath>
#include <vector>

#include "brushes/engine/CloneMapping.h"
#include "brushes/engine/MethodProcedures.h"
#include "tests/brushes/engine/EngineTestHost.h"

namespace {

struct Fetch {
    SInt32 x, y;
};
std::vector<Fetch> gFetches;

// A source whose interpolated pixel tells where it was sampled: x in the low 16 bits, y above.
void fake_neighborhood(picture*, PictureLayerType, SInt32 x, SInt32 y, UInt32* upper, UInt32*,
                       UInt16*, UInt16*, FixRect*, SInt32) {
    gFetches.push_back({x, y});
    upper[0] = UInt32((x >> 16) & 0xFF) | UInt32((y >> 16) & 0xFF) << 8;
}
UInt32 fake_interpolate(UInt32* upper, UInt32*, UInt16, UInt16) { return upper[0]; }
void fake_interpolate_run(const UInt32* blocks, const UInt16*, const UInt16*, SInt32 n, UInt32* out) {
    for (SInt32 i = 0; i < n; ++i) out[i] = blocks[4 * i];
}

class CloneMap : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        gFetches.clear();
        glbFunc.pb_get_tmap_neighborhood = fake_neighborhood;
        glbFunc.interpolate_neighborhood = fake_interpolate;
        host.clone_source = reinterpret_cast<picture*>(&marker);
        host.picture_height = 200;
        host.picture_width = 200;
    }
    // Destination and source control points, k from 0.
    void points(UInt8 type, std::initializer_list<std::pair<Point, Point>> pairs) {
        host.bdef.clone_type = type;
        SInt16 k = 0;
        for (const auto& [dest, src] : pairs) {
            host.clone_points[2][k] = dest.h;
            host.clone_points[3][k] = dest.v;
            host.clone_points[0][k] = src.h;
            host.clone_points[1][k] = src.v;
            ++k;
        }
        cnt() = max() = k;
        refigure_clone_mapping();
    }
    void quads(UInt8 type, const double dest[8], const double src[8]) {
        host.bdef.clone_type = type;
        for (int i = 0; i < 8; ++i) {
            host.clone_dest[i] = dest[i];
            host.clone_src[i] = src[i];
        }
        cnt() = max() = 4;
        refigure_clone_mapping();
    }
    Point map(SInt16 h, SInt16 v) { return map_clone_point(Point{v, h}); }
    SInt16& awaiting() { return host.shorts[6]; }
    SInt16& cnt() { return host.shorts[15]; }
    SInt16& max() { return host.shorts[16]; }
    int marker = 0;
};

Point P(SInt16 h, SInt16 v) { return Point{v, h}; }

#define EXPECT_POINT(p, H, V) \
    do {                      \
        const Point q = (p);  \
        EXPECT_EQ(q.h, H);    \
        EXPECT_EQ(q.v, V);    \
    } while (0)

TEST_F(CloneMap, OnePairIsAConstantOffsetKeptAsTheMasterOffset) {
    points(1, {{P(10, 20), P(100, 50)}});
    EXPECT_EQ(host.shorts[7], 90);
    EXPECT_EQ(host.shorts[8], 30);
    EXPECT_EQ(host.shorts[13], 90);
    EXPECT_EQ(host.shorts[14], 30);
    EXPECT_POINT(map(0, 0), 90, 30);
    const SInt32 in[2] = {(5 << 16) + 7, -(3 << 16)};
    SInt32 out[2];
    map_clone_fixed(in, out);
    EXPECT_EQ(out[0], (95 << 16) + 7);
    EXPECT_EQ(out[1], 27 << 16);
}

TEST_F(CloneMap, TwoAndThreePointTypesMapByHand) {
    // The destination pair runs right 10 pixels; the source pair runs down 20 from (100, 100).
    struct Case {
        UInt8 type;
        Point along, across;  // where (10, 0) and (0, 10) land
    } cases[] = {
        {2, P(100, 120), P(80, 100)},   // quarter turn, twice the size
        {3, P(120, 100), P(100, 120)},  // twice the size, no turn
        {4, P(100, 110), P(90, 100)},   // quarter turn, same size
        {5, P(100, 110), P(110, 100)},  // a reflection across the diagonal
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        points(c.type, {{P(0, 0), P(100, 100)}, {P(10, 0), P(100, 120)}});
        EXPECT_POINT(map(0, 0), 100, 100);
        EXPECT_POINT(map(10, 0), c.along.h, c.along.v);
        EXPECT_POINT(map(0, 10), c.across.h, c.across.v);
    }
    points(6, {{P(0, 0), P(5, 5)}, {P(10, 0), P(25, 5)}, {P(0, 10), P(5, 15)}});
    EXPECT_POINT(map(3, 4), 11, 9);
    const SInt32 in[2] = {3 << 16, 4 << 16};
    SInt32 out[2];
    map_clone_fixed(in, out);
    EXPECT_EQ(out[0], 11 << 16);
    EXPECT_EQ(out[1], 9 << 16);
}

TEST_F(CloneMap, TheMirrorReversesOrientation) {
    points(5, {{P(0, 0), P(50, 50)}, {P(10, 0), P(60, 50)}});
    // A clockwise triangle on the screen (y down) comes out counter-clockwise.
    const Point a = map(0, 0), b = map(10, 0), c = map(0, 10);
    const long cross = long(b.h - a.h) * (c.v - a.v) - long(b.v - a.v) * (c.h - a.h);
    EXPECT_LT(cross, 0);
}

TEST_F(CloneMap, UnfinishedOrDegenerateControlPointsMapPointsToThemselves) {
    points(6, {{P(0, 0), P(5, 5)}, {P(10, 0), P(25, 5)}, {P(0, 10), P(5, 15)}});
    awaiting() = 1;
    refigure_clone_mapping();
    EXPECT_POINT(map(3, 4), 3, 4);
    awaiting() = 0;
    // Collinear destination points have no affine map.
    points(6, {{P(0, 0), P(5, 5)}, {P(10, 10), P(25, 5)}, {P(20, 20), P(5, 15)}});
    EXPECT_POINT(map(3, 4), 3, 4);
    // Coincident destination points of a turn.
    points(2, {{P(7, 7), P(50, 50)}, {P(7, 7), P(60, 70)}});
    EXPECT_POINT(map(3, 4), 3, 4);
    // Points still missing.
    points(1, {{P(10, 20), P(100, 50)}});
    cnt() = 0;
    refigure_clone_mapping();
    EXPECT_POINT(map(1, 1), 1, 1);
}

TEST_F(CloneMap, FourPointQuadsMapCornersAndTileWhenAsked) {
    const double dest[8] = {0, 0, 10, 0, 10, 10, 0, 10};
    const double src[8] = {100, 100, 120, 100, 120, 120, 100, 120};
    for (UInt8 type : {UInt8(7), UInt8(8)}) {
        SCOPED_TRACE(int(type));
        host.bdef.clone_flags = 0;
        quads(type, dest, src);
        EXPECT_POINT(map(5, 5), 110, 110);
        EXPECT_POINT(map(15, 2), 130, 104);  // extrapolated past the source quad
        host.bdef.clone_flags = 4;           // tiling
        EXPECT_POINT(map(15, 2), 110, 104);
        EXPECT_POINT(map(-5, 25), 110, 110);
    }
    // A real perspective: every destination corner lands on its source corner.
    const double wide[8] = {0, 0, 100, 0, 100, 100, 0, 100};
    const double keystone[8] = {40, 10, 60, 10, 90, 90, 10, 90};
    host.bdef.clone_flags = 0;
    quads(8, wide, keystone);
    for (int k = 0; k < 4; ++k) {
        const SInt32 in[2] = {SInt32(wide[2 * k] * 65536), SInt32(wide[2 * k + 1] * 65536)};
        SInt32 out[2];
        map_clone_fixed(in, out);
        EXPECT_NEAR(out[0] / 65536.0, keystone[2 * k], 1e-4);
        EXPECT_NEAR(out[1] / 65536.0, keystone[2 * k + 1], 1e-4);
    }
}

// A perspective run samples each pixel where the point map puts its centre, across the blocks
// the run is mapped in and from runs that start off the picture.
TEST_F(CloneMap, PerspectiveRunsSampleWhereThePointMapPutsEachCentre) {
    const double wide[8] = {0, 0, 400, 0, 400, 300, 0, 300};
    const double keystone[8] = {1200, 900, 2300, 1000, 3600, 3400, 700, 2900};
    quads(8, wide, keystone);
    host.picture_height = host.picture_width = 4000;
    struct Run {
        SInt16 h, v, count;
    } runs[] = {{0, 0, 1}, {3, 7, 127}, {-20, 150, 129}, {5, 299, 400}, {-300, -40, 700}, {120, 64, 255}, {-1, 300, 256}};
    // Blended one at a time and as a run, each pixel is its own sample's.
    for (auto run : {decltype(glbFunc.interpolate_neighborhoods){}, fake_interpolate_run}) {
        glbFunc.interpolate_neighborhoods = run;
        for (const Run& r : runs) {
            SCOPED_TRACE(r.h);
            gFetches.clear();
            std::vector<UInt32> out(size_t(r.count));
            get_perspective_clone_span(r.h, r.v, r.count, out.data());
            ASSERT_EQ(gFetches.size(), size_t(r.count));
            for (SInt16 k = 0; k < r.count; ++k) {
                const SInt32 centre[2] = {SInt32((r.h + k) * 65536 + 32768), SInt32(r.v * 65536 + 32768)};
                SInt32 at[2];
                map_clone_fixed(centre, at);
                ASSERT_EQ(gFetches[size_t(k)].x, at[0]) << k;
                ASSERT_EQ(gFetches[size_t(k)].y, at[1]) << k;
                ASSERT_EQ(out[size_t(k)], UInt32((at[0] >> 16) & 0xFF) | UInt32((at[1] >> 16) & 0xFF) << 8) << k;
            }
        }
    }
    glbFunc.interpolate_neighborhoods = nullptr;
}

// Runs across a perspective's horizon, far past its quads and on odd lengths sample where the
// point map puts each centre, or mark the pixel outside when it puts it off the source.
TEST_F(CloneMap, PerspectiveRunsPastTheHorizonFollowThePointMap) {
    struct Quads {
        double dest[8], src[8];
    } table[] = {
        // The destination's sides meet just below it: the runs under it cross the horizon.
        {{0, 0, 400, 0, 210, 100, 190, 100}, {0, 0, 300, 0, 300, 300, 0, 300}},
        // A source keystone that narrows to a point, and a turned destination.
        {{50, -20, 350, 40, 300, 330, -10, 280}, {100, 100, 2000, 120, 1010, 1500, 990, 1500}},
    };
    host.picture_height = host.picture_width = 2500;
    struct Run {
        SInt16 h, v, count;
    } runs[] = {{-3, 0, 5},   {-250, 99, 901},   {0, 101, 403},
                {7, 104, 33}, {-31000, 150, 63}, {-9, 3000, 11}};
    for (const Quads& q : table) {
        quads(8, q.dest, q.src);
        for (const Run& r : runs) {
            SCOPED_TRACE(r.h * 10000 + r.v);
            gFetches.clear();
            std::vector<UInt32> out(size_t(r.count), 0);
            get_perspective_clone_span(r.h, r.v, r.count, out.data());
            size_t fetched = 0;
            for (SInt16 k = 0; k < r.count; ++k) {
                const SInt32 centre[2] = {SInt32((r.h + k) * 65536 + 32768),
                                          SInt32(r.v * 65536 + 32768)};
                SInt32 at[2];
                map_clone_fixed(centre, at);
                if (at[0] < 0 || at[1] < 0 || (at[0] >> 16) >= 2500 || (at[1] >> 16) >= 2500) {
                    ASSERT_EQ(out[size_t(k)], 0xFF000000u) << k;
                    continue;
                }
                ASSERT_LT(fetched, gFetches.size()) << k;
                ASSERT_EQ(gFetches[fetched].x, at[0]) << k;
                ASSERT_EQ(gFetches[fetched].y, at[1]) << k;
                ++fetched;
            }
            EXPECT_EQ(fetched, gFetches.size());
        }
    }
}

TEST_F(CloneMap, RunsSampleAtPixelCentresAndMarkPixelsOutsideTheSource) {
    points(6, {{P(0, 0), P(0, 0)}, {P(10, 0), P(10, 0)}, {P(0, 10), P(0, 10)}});
    // Scale 1 without a turn: the run's sources are half a pixel right of and below the
    // points' mapped corners.
    host.picture_width = 4;
    UInt32 run[6];
    for (auto blend_run : {decltype(glbFunc.interpolate_neighborhoods){}, fake_interpolate_run}) {
        glbFunc.interpolate_neighborhoods = blend_run;
        gFetches.clear();
        for (int i = 0; i < 6; ++i) run[i] = UInt32(i + 1);
        get_affine_clone_span(0, 2, 6, run);
        ASSERT_EQ(gFetches.size(), 4u);
        EXPECT_EQ(gFetches[0].x, 0x8000);
        EXPECT_EQ(gFetches[0].y, 0x28000);
        EXPECT_EQ(gFetches[3].x, 0x38000);
        EXPECT_EQ(run[3], 0x0203u);
        EXPECT_EQ(run[4], 0xFF000005u);
        EXPECT_EQ(run[5], 0xFF000006u);
    }
    glbFunc.interpolate_neighborhoods = nullptr;
    EXPECT_POINT(map(2, 2), 2, 2);
    // A tiled source has no outside.
    host.pattern_on = true;
    gFetches.clear();
    get_affine_clone_span(0, 2, 6, run);
    EXPECT_EQ(gFetches.size(), 6u);
    // Without a source nothing is written.
    host.clone_source = nullptr;
    UInt32 keep[2] = {7, 8};
    get_affine_clone_span(0, 0, 2, keep);
    EXPECT_EQ(keep[0], 7u);
}

TEST_F(CloneMap, WarpsCopyTheDestinationThenSampleTheirType) {
    const double dest[8] = {0, 0, 10, 0, 10, 10, 0, 10};
    const double src[8] = {20, 20, 40, 20, 40, 40, 20, 40};
    struct Case {
        UInt8 type;
        BrushVectorProc warp;
    } cases[] = {{7, bilinear_warpproc}, {8, perspective_warpproc}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        quads(c.type, dest, src);
        host.picture_width = 41;
        gFetches.clear();
        UInt32 pixels[3] = {0x00AA0000, 0x00BB0000, 0x00CC0000}, clone[3] = {};
        VectorBrushMessage m{};
        m.count = 3;
        m.dest = pixels;
        m.clone = clone;
        m.x = 9;
        m.y = 1;
        c.warp(&m, &host.BSR);
        // (9.5, 1.5) maps to (39, 23): inside; (10.5, ...) to (41, ...): outside.
        ASSERT_EQ(gFetches.size(), 1u);
        EXPECT_EQ(gFetches[0].x, 39 << 16);
        EXPECT_EQ(gFetches[0].y, 23 << 16);
        EXPECT_EQ(clone[0], UInt32(39 | 23 << 8));
        EXPECT_EQ(clone[1], 0xFFBB0000u);
        EXPECT_EQ(clone[2], 0xFFCC0000u);
    }
    points(6, {{P(0, 0), P(1, 0)}, {P(10, 0), P(11, 0)}, {P(0, 10), P(1, 10)}});
    UInt32 pixels[2] = {0x00000001, 0x00000002}, clone[2] = {};
    VectorBrushMessage m{};
    m.count = 2;
    m.dest = pixels;
    m.clone = clone;
    m.x = 3;
    m.y = 4;
    affine_warpproc(&m, &host.BSR);
    EXPECT_EQ(clone[0], UInt32(4 | 4 << 8));
    EXPECT_EQ(clone[1], UInt32(5 | 4 << 8));
}

}  // namespace
