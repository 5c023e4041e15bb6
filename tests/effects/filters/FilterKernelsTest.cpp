/*
 * Checks the picture filters against slow references written out here or against a second form of
 * the same code. The fixture builds a small tile pool and hands out pictures; a test fills one
 * with known words or floats, runs a filter in place, reads the picture back and compares. Float
 * planes live in the same 32-bit words as colours, so the helpers only move bits between the two
 * views. Tests that switch the kernels' form, the team size or the installed services set them
 * back afterwards, since that state is global and outlives a test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "tests/support/effects/EffectsTesting.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "document/pictures/PictureMaker.h"
#include "effects/filters/DiscFilter.h"
#include "effects/filters/FloatKernels.h"
#include "effects/filters/LevelPlan.h"
#include "effects/filters/PictureOps.h"
#include "effects/filters/PixelKernels.h"
#include "effects/filters/PixelRunForms.h"
#include "platform/core/ComputeLimits.h"
#include "tests/support/platform/MemoryTesting.h"
#include "LumivarRIPLib/Source/ColorConversions.h"
#include "effects/tonal/TransferTables.h"
#include "document/DocumentServices.h"
#include "scripts/registry/ScriptRegistry.h"
#include "tests/effects/frame/ProgressRecord.h"

namespace {

// Small pictures on a fresh tile pool; a picture is addressed as rows of words.
class Kernels : public ::testing::Test {
protected:
    // The memory size is set before the pool is made, and any pool left over is finalized first,
    // so that init_tiles works on a new instance with this budget. ASSERT_TRUE ends SetUp early if
    // the pool cannot start.
    void SetUp() override {
        TestSetPhysicalMemorySize(256L << 20);
        ITileManager::finalize();
        ASSERT_TRUE(ITileManager::instance()->init_tiles());
        ITileManager::instance()->SetPhysicalMemoryUsage(20);
    }
    // The pictures are disposed of first, while the pool that holds their tiles still stands; only
    // then are the tiles cleaned up and the instance dropped.
    void TearDown() override {
        for (layer* l : made) dispose_picture_scrap(l);
        ITileManager::instance()->cleanupTiles();
        ITileManager::finalize();
        TestSetPhysicalMemorySize(-1);
    }
    // Takes width before height, while make_picture_scrap wants height first, hence the swap. Both
    // must fit in a short. The fixture owns the picture and disposes of it in TearDown, so a test
    // must not do so itself. EXPECT is used because ASSERT cannot return from a function that
    // gives back a value.
    layer* Make(int w, int h, UInt32 fill = 0) {
        layer* l = make_picture_scrap(short(h), short(w), fill);
        EXPECT_NE(l, nullptr);
        made.push_back(l);
        return l;
    }
    // Copies the picture into one packed vector, row y starting at y * width, so a test finds
    // pixel (x, y) at index y * w + x. The sizes are widened to size_t before they are multiplied.
    static std::vector<UInt32> Words(picture* p) {
        std::vector<UInt32> out(size_t(p->width) * size_t(p->height));
        for (short y = 0; y < p->height; ++y) RIP_pb_get(p->pd, y, 0, p->width, out.data() + size_t(y) * size_t(p->width));
        return out;
    }
    // The inverse of Words: v must hold at least width * height words, because each row is read
    // from it without a check. The const_cast is there because RIP_pb_put takes a pointer to
    // non-const words.
    static void Set(picture* p, const std::vector<UInt32>& v) {
        for (short y = 0; y < p->height; ++y)
            RIP_pb_put(p->pd, y, 0, p->width, const_cast<UInt32*>(v.data()) + size_t(y) * size_t(p->width));
    }
    // The words are reinterpreted, not converted: memcpy keeps the bits and avoids reading a
    // UInt32 through a float pointer, which the language does not allow.
    static std::vector<float> Floats(picture* p) {
        std::vector<float> out(size_t(p->width) * size_t(p->height));
        const std::vector<UInt32> w = Words(p);
        std::memcpy(out.data(), w.data(), w.size() * 4);
        return out;
    }
    // Stores the floats' bits as picture words. f needs a value for each pixel of the picture,
    // since Set reads width * height words from the copy.
    static void SetFloats(picture* p, const std::vector<float>& f) {
        std::vector<UInt32> w(f.size());
        std::memcpy(w.data(), f.data(), f.size() * 4);
        Set(p, w);
    }
    // Deterministic colours, the mask byte included.
    static std::vector<UInt32> Noise(int n, UInt32 seed) {
        // A linear congruential step in which unsigned overflow wraps modulo 2^32, so a seed gives
        // the same words on each run. The seed is advanced before it is stored, so the first word
        // is already mixed and is not the seed itself.
        std::vector<UInt32> v(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) v[size_t(i)] = (seed = seed * 1664525u + 1013904223u);
        return v;
    }
    // The pictures Make has handed out, in order, kept until TearDown disposes of them.
    std::vector<layer*> made;
};

// Plain references: a [1 2 1] / 4 pass at spacing s down the columns and then along the rows,
// the edges repeated, each byte rounded.
std::vector<UInt32> binomial(const std::vector<UInt32>& in, int w, int h, int s, UInt32 lanes) {
    // Clamping both coordinates repeats the edge pixels, so the passes can ask for x - s or y + s
    // without a bounds test of their own.
    auto at = [&](const std::vector<UInt32>& v, int x, int y) {
        return v[size_t(std::clamp(y, 0, h - 1) * w + std::clamp(x, 0, w - 1))];
    };
    // Works on one byte at a time and copies from b the bytes that lanes leaves out. The + 2
    // before the shift rounds to nearest: 0, 255, 0 gives (510 + 2) >> 2 = 128, where a plain
    // shift would give 127.
    auto mix = [&](UInt32 a, UInt32 b, UInt32 c) {
        UInt32 out = b & ~lanes;
        for (int k = 0; k < 32; k += 8)
            if (lanes >> k & 0xFF) out |= (((a >> k & 0xFF) + 2 * (b >> k & 0xFF) + (c >> k & 0xFF) + 2) >> 2) << k;
        return out;
    };
    // The column pass is written whole to mid before the row pass reads it. The order matters to
    // the exact words, because each pass rounds to bytes: swapping the two could change a value by
    // one.
    std::vector<UInt32> mid(in.size()), out(in.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) mid[size_t(y * w + x)] = mix(at(in, x, y - s), at(in, x, y), at(in, x, y + s));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) out[size_t(y * w + x)] = mix(at(mid, x - s, y), at(mid, x, y), at(mid, x + s, y));
    return out;
}

// Moves the chosen bytes of a towards b by f, in 16.16 fixed point with rounding. f may exceed 1,
// in which case the result overshoots b and is clamped: from 255 towards 159 by 3 gives 255 - 288
// = -33, stored as 0. The bytes outside lanes stay those of a.
UInt32 toward(UInt32 a, UInt32 b, float f, UInt32 lanes) {
    const SInt64 F = SInt64(double(f) * 65536.0 + 0.5);
    UInt32 out = a & ~lanes;
    for (int k = 0; k < 32; k += 8) {
        if (!(lanes >> k & 0xFF)) continue;
        const int x = int(a >> k & 0xFF), y = int(b >> k & 0xFF);
        out |= UInt32(std::clamp(x + int((SInt64(y - x) * F + 32768) >> 16), 0, 255)) << k;
    }
    return out;
}

// The plan splits log2 of the radius into whole levels and a fraction for the blend: radius 3 has
// log2 1.585, so one level and 0.585, and radius 40 has log2 5.322, so five levels and 0.322. A
// side of 1, a radius of 0 or less and NaN run nothing. The infinite radius gives 5 + 25, so its
// log counts as 30.
TEST(LevelPlan, RadiiGiveTheirPassesAndSmallRectanglesNone) {
    struct Case {
        int w, h;
        float radius;
        bool runs;
        short levels;
        float fraction;
    } cases[] = {
        {64, 64, 0.0f, false, 0, 0},        {64, 64, 1.0f, true, 0, 0.0f},  {64, 64, 0.5f, true, 0, 0.0f},
        {64, 64, 2.0f, true, 1, 0.0f},      {64, 64, 3.0f, true, 1, 0.5849625f}, {64, 64, 40.0f, true, 5, 0.321928f},
        // 2 x 2: no plain pass, the one pass extrapolates by log2 of the radius.
        {2, 2, 4.0f, true, 0, 2.0f},        {1, 30, 5.0f, false, 0, 0},      {30, 1, 5.0f, false, 0, 0},
        {64, 64, -3.0f, false, 0, 0},       {64, 64, NAN, false, 0, 0},      {64, 64, INFINITY, true, 5, 25.0f},
    };
    for (const Case& c : cases) {
        const LevelPlan p = level_plan(c.w, c.h, c.radius);
        EXPECT_EQ(p.runs, c.runs) << c.w << "x" << c.h << " r " << c.radius;
        // A plan that does not run has no levels or fraction worth checking, so the zeros in those
        // cases are only fillers.
        if (!c.runs) continue;
        EXPECT_EQ(p.levels, c.levels) << c.radius;
        EXPECT_NEAR(p.fraction, c.fraction, 1e-5) << c.radius;
    }
    EXPECT_EQ(soften_sidebearing(0), 0);
    EXPECT_EQ(soften_sidebearing(1), 2);
    EXPECT_EQ(soften_sidebearing(4), 6);
}

// The float soften is compared with a float version of the [1 2 1] / 4 passes, at no level, one
// level, and one level blended with the next. The tolerance of 1e-5 allows for another order of
// the additions.
TEST_F(Kernels, FloatSoftenFollowsTheLevelPlanAndHighpassCentresOnHalf) {
    const int w = 9, h = 7;
    layer* p = Make(w, h);
    layer* work = Make(w, h);
    layer* copy = Make(w, h);
    std::vector<float> v(size_t(w * h));
    for (int i = 0; i < w * h; ++i) v[size_t(i)] = float((i * 37) % 17) / 16.0f;
    // A Rect lists top, left, bottom, right, so the height comes before the width; bottom and
    // right lie one past the last row and column.
    const Rect r{0, 0, short(h), short(w)};
    auto blurred = [&](const std::vector<float>& in, int s) {
        auto at = [&](const std::vector<float>& a, int x, int y) {
            return a[size_t(std::clamp(y, 0, h - 1) * w + std::clamp(x, 0, w - 1))];
        };
        std::vector<float> mid(in.size()), out(in.size());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                mid[size_t(y * w + x)] = (at(in, x, y - s) + 2 * at(in, x, y) + at(in, x, y + s)) * 0.25f;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                out[size_t(y * w + x)] = (at(mid, x - s, y) + 2 * at(mid, x, y) + at(mid, x + s, y)) * 0.25f;
        return out;
    };
    CFloatDatabase k;
    struct Case {
        float radius;
        std::function<std::vector<float>()> expected;
    } cases[] = {
        {1.0f, [&] { return v; }},
        {2.0f, [&] { return blurred(v, 1); }},
        {3.0f, [&] {
             // The second blur runs on the result of the first, at spacing 2. Radius 3 lies log2 3
             // - 1 = 0.585 of the way from that first level to the second, and each value moves by
             // that share.
             std::vector<float> one = blurred(v, 1), two = blurred(one, 2);
             const float f = std::log2(3.0f) - 1.0f;
             for (size_t i = 0; i < one.size(); ++i) one[i] += (two[i] - one[i]) * f;
             return one;
         }},
    };
    for (const Case& c : cases) {
        // The filter works in place, so the plane is loaded again for each radius; otherwise a
        // case would start from the previous one's result.
        SetFloats(p, v);
        k.Soften(p->pd, work->pd, &r, c.radius, nullptr);
        const std::vector<float> got = Floats(p), want = c.expected();
        for (size_t i = 0; i < got.size(); ++i) ASSERT_NEAR(got[i], want[i], 1e-5) << "radius " << c.radius << " at " << i;
    }
    // A constant plane stays constant at any radius; its high-pass is c + a (0.5 - c).
    SetFloats(p, std::vector<float>(size_t(w * h), 0.8f));
    k.Soften(p->pd, work->pd, &r, 13.0f, nullptr);
    for (float f : Floats(p)) ASSERT_NEAR(f, 0.8f, 1e-6);
    // With c = 0.8 and a = 2 the expected value is 0.8 + 2 * (0.5 - 0.8) = 0.2. The plane still
    // holds 0.8 from the soften above, so the high-pass needs no reload, and copy must come back
    // holding that input.
    k.Highpass(p->pd, work->pd, copy->pd, &r, 5.0f, 2.0f, nullptr);
    for (float f : Floats(p)) ASSERT_NEAR(f, 0.8f + 2.0f * (0.5f - 0.8f), 1e-5);
    for (float f : Floats(copy)) ASSERT_NEAR(f, 0.8f, 1e-6) << "the copy holds the unfiltered plane";
}

// The flat plane's soften, made a row at a time and put back in place, gives the database
// soften's bits at every radius (none, one level blended, several) and on planes of a few rows,
// where a row put back too soon would still be read.
TEST_F(Kernels, ThePlaneSoftenGivesTheDatabaseSoftensBits) {
    struct Size {
        int w, h;
    } sizes[] = {{9, 7}, {23, 17}, {6, 2}, {5, 3}, {40, 30}};
    const float radii[] = {0.0f, 1.0f, 1.5f, 2.0f, 3.0f, 6.0f, 13.0f};
    for (const Size& z : sizes) {
        layer* p = Make(z.w, z.h);
        layer* work = Make(z.w, z.h);
        std::vector<float> v(size_t(z.w * z.h));
        // The row term i / w * 11 shifts the sequence from row to row, so that neither rows nor
        // columns are constant and an error in either direction shows up in the values.
        for (int i = 0; i < z.w * z.h; ++i)
            v[size_t(i)] = float((i * 37 + i / z.w * 11) % 29) / 28.0f;
        const Rect r{0, 0, short(z.h), short(z.w)};
        for (float radius : radii) {
            SetFloats(p, v);
            CFloatDatabase k;
            k.Soften(p->pd, work->pd, &r, radius, nullptr);
            std::vector<float> plane = v;
            ASSERT_TRUE(soften_plane(FloatPlanes{z.w, z.h}, plane.data(), radius, nullptr));
            const std::vector<float> want = Floats(p);
            // memcmp compares the bits, so a difference in the last place or between 0 and -0
            // fails too. The two forms therefore have to do the same float operations in the same
            // order, not merely agree closely.
            EXPECT_EQ(std::memcmp(plane.data(), want.data(), plane.size() * 4), 0)
                << z.w << " x " << z.h << " radius " << radius;
        }
    }
}

// The edge filter gives 1 plus the scaled Laplacian, limited to 0 ... 1. The threshold raises a
// pixel to 1 when it is above the high limit and its neighbours are all above the low one;
// otherwise the pixel keeps its value.
TEST_F(Kernels, FloatEdgesAndThresholdsReadUnfilteredNeighbours) {
    const int w = 5, h = 4;
    layer* p = Make(w, h);
    const Rect r{0, 0, short(h), short(w)};
    CFloatDatabase k;
    SetFloats(p, std::vector<float>(size_t(w * h), 0.3f));
    k.EdgeDetect(p->pd, &r, 2.0f, nullptr);
    for (float f : Floats(p)) EXPECT_FLOAT_EQ(f, 1.0f) << "flat areas are white";
    // One bright pixel: its own Laplacian is strongly positive, its neighbours' negative.
    std::vector<float> spot(size_t(w * h), 0.0f);
    spot[size_t(1 * w + 2)] = 1.0f;
    SetFloats(p, spot);
    k.EdgeDetect(p->pd, &r, 1.0f, nullptr);
    std::vector<float> e = Floats(p);
    EXPECT_FLOAT_EQ(e[size_t(1 * w + 2)], 1.0f);          // 8, limited to 1
    EXPECT_FLOAT_EQ(e[size_t(1 * w + 1)], 0.0f);          // -1 + 1
    EXPECT_FLOAT_EQ(e[size_t(2 * w + 3)], 0.0f) << "a diagonal neighbour of the unfiltered spot";
    // The threshold: a peak above both limits among neighbours above the low one.
    std::vector<float> t(size_t(w * h), 0.5f);
    // Two peaks pass the high limit of 0.8. The one at (2, 2) has 0.5 all around it, above the low
    // limit of 0.4, and becomes 1; the one at (0, 1) touches the 0.1 in the corner and stays 0.95.
    t[size_t(2 * w + 2)] = 0.9f;
    t[size_t(1 * w + 0)] = 0.95f;
    t[size_t(0 * w + 0)] = 0.1f;
    SetFloats(p, t);
    k.HysteresisThreshold(p->pd, &r, 0.8f, 0.4f, nullptr);
    e = Floats(p);
    EXPECT_FLOAT_EQ(e[size_t(2 * w + 2)], 1.0f);
    EXPECT_FLOAT_EQ(e[size_t(1 * w + 0)], 0.95f) << "a neighbour at or below the low limit keeps it";
    layer* one = Make(1, 1);
    const Rect r1{0, 0, 1, 1};
    SetFloats(one, {0.6f});
    // Here the low limit is above the high one, which shows that the neighbours are tested apart
    // from the pixel: 0.6 passes 0.5 but not 0.7. With the low limit at 0.55 it passes both and
    // becomes 1.
    k.HysteresisThreshold(one->pd, &r1, 0.5f, 0.7f, nullptr);
    EXPECT_FLOAT_EQ(Floats(one)[0], 0.6f) << "its neighbours are itself, below the low limit";
    k.HysteresisThreshold(one->pd, &r1, 0.5f, 0.55f, nullptr);
    EXPECT_FLOAT_EQ(Floats(one)[0], 1.0f);
}

TEST_F(Kernels, ExtendedAccessRepeatsTheEdgeOrWrapsOnAPattern) {
    const int w = 6, h = 5;
    layer* p = Make(w, h);
    std::vector<UInt32> v(size_t(w * h));
    // Each word holds its own index, so the value read back tells which pixel it came from.
    for (int i = 0; i < w * h; ++i) v[size_t(i)] = UInt32(i);
    Set(p, v);
    UInt32 got[4];
    for (int wrap = 0; wrap < 2; ++wrap) {
        p->pattern_flag = UInt8(wrap);
        // The arguments are row, then column, then count. Row -3 and column -2 lie off the top
        // left corner: wrapped they become row 2 and columns 4, 5, 0, 1, giving 16, 17, 12, 13;
        // clamped they give 0, 0, 0, 1.
        CPixelDatabase::PBGetExtended(p, p->pd, -3, -2, 4, got);
        const int row = wrap ? h - 3 : 0;
        const std::vector<UInt32> want = wrap ? std::vector<UInt32>{UInt32(row * w + 4), UInt32(row * w + 5), UInt32(row * w), UInt32(row * w + 1)}
                                              : std::vector<UInt32>{0, 0, 0, 1};
        EXPECT_EQ(std::vector<UInt32>(got, got + 4), want) << "wrap " << wrap;
        // Four words down from row 3 in column 7. Wrapped, that is column 1 and rows 3, 4, 0, 1,
        // so 19, 25, 1, 7; clamped, it is column 5, with the last row's 29 repeated after 23.
        CPixelDatabase::PBGetExtendedColumn(p, p->pd, 3, 7, 4, got);
        const int column = wrap ? 1 : w - 1;
        const std::vector<UInt32> down = wrap ? std::vector<UInt32>{UInt32(3 * w + column), UInt32(4 * w + column), UInt32(column), UInt32(w + column)}
                                              : std::vector<UInt32>{UInt32(3 * w + column), UInt32(4 * w + column), UInt32(4 * w + column), UInt32(4 * w + column)};
        EXPECT_EQ(std::vector<UInt32>(got, got + 4), down) << "wrap " << wrap;
    }
    p->pattern_flag = 0;
    // Writes clip to the picture: a column at -1 or at W writes nothing, a run from -5 writes
    // columns 0 ... 4 from the buffer's sixth word.
    const UInt32 ones[10] = {100, 101, 102, 103, 104, 105, 106, 107, 108, 109};
    CPixelDatabase::PBPutExtendedColumn(p, p->pd, 0, -1, 5, ones);
    CPixelDatabase::PBPutExtendedColumn(p, p->pd, 0, w, 5, ones);
    CPixelDatabase::PBPutExtended(p, p->pd, h, 0, 5, ones);
    EXPECT_EQ(Words(p), v);
    // The run covers columns -5 ... 4, so its first five words fall outside and 105 lands in
    // column 0. Column 5 is past the run's end and keeps its word, 17.
    CPixelDatabase::PBPutExtended(p, p->pd, 2, -5, 10, ones);
    for (int x = 0; x < w; ++x) EXPECT_EQ(Words(p)[size_t(2 * w + x)], x < 5 ? 105u + UInt32(x) : UInt32(2 * w + x));
}

TEST_F(Kernels, PixelSoftenMatchesThePlainPassesAndSeesNeighboursPastItsRectangle) {
    const int w = 12, h = 10;
    layer* p = Make(w, h);
    layer* work = Make(w, h);
    const std::vector<UInt32> v = Noise(w * h, 7);
    const Rect all{0, 0, short(h), short(w)};
    CPixelDatabase k;
    // Radius 2: one plain pass; the colour bytes change, the mask byte never.
    Set(p, v);
    // The last argument chooses the bytes: false leaves byte 3 alone, which the lanes 0x00FFFFFF
    // mirror in the reference.
    k.Soften(p, p->pd, work->pd, &all, 2.0f, nullptr, false);
    const std::vector<UInt32> two = binomial(v, w, h, 1, 0x00FFFFFF);
    EXPECT_EQ(Words(p), two);
    // Radius 3: then the spacing-2 pass blended in by log2 3 - 1.
    Set(p, v);
    k.Soften(p, p->pd, work->pd, &all, 3.0f, nullptr, false);
    const std::vector<UInt32> four = binomial(two, w, h, 2, 0x00FFFFFF);
    std::vector<UInt32> three(two.size());
    const float f = level_plan(w, h, 3.0f).fraction;
    for (size_t i = 0; i < two.size(); ++i) three[i] = toward(two[i], four[i], f, 0x00FFFFFF);
    EXPECT_EQ(Words(p), three);
    // Inside a smaller rectangle the plain pass reads the true neighbours outside it.
    Set(p, v);
    // Equal to the whole picture's result inside the rectangle only because radius 2 is a single
    // level. It also requires the column pass to cover a column on either side of the rectangle,
    // since the row pass reads those values at the left and right edges.
    const Rect inner{2, 3, 7, 9};
    k.Soften(p, p->pd, work->pd, &inner, 2.0f, nullptr, false);
    const std::vector<UInt32> now = Words(p);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool in = y >= 2 && y < 7 && x >= 3 && x < 9;
            ASSERT_EQ(now[size_t(y * w + x)], in ? two[size_t(y * w + x)] : v[size_t(y * w + x)]) << x << "," << y;
        }
    // Radius 1 or less and 0 change nothing; the alpha form changes only byte 3.
    for (float radius : {0.0f, 0.5f, 1.0f}) {
        Set(p, v);
        k.Soften(p, p->pd, work->pd, &all, radius, nullptr, true);
        EXPECT_EQ(Words(p), v) << radius;
    }
    Set(p, v);
    k.SoftenAlpha(p, p->pd, work->pd, &all, 2.0f, nullptr);
    EXPECT_EQ(Words(p), binomial(v, w, h, 1, 0xFF000000));
}

// Covers the sizes at which the level plan degenerates, and the wrapped reads of a picture whose
// pattern_flag is set.
TEST_F(Kernels, PixelKernelsOnTinyAndPatternPictures) {
    CPixelDatabase k;
    // A side of 1 runs no pass; a 2 x 2 runs the one pass, extrapolating and saturating.
    layer* line = Make(7, 1);
    layer* line_work = Make(7, 1);
    const std::vector<UInt32> v = Noise(7, 3);
    Set(line, v);
    const Rect r1{0, 0, 1, 7};
    k.Soften(line, line->pd, line_work->pd, &r1, 9.0f, nullptr, true);
    EXPECT_EQ(Words(line), v);
    layer* sq = Make(2, 2);
    layer* sq_work = Make(2, 2);
    // Magenta and green on the diagonals. Radius 8 on a side of 2 leaves no whole level, so the
    // whole log2 8 = 3 becomes the blend fraction. For the first pixel red blurs from 255 to 159
    // and green from 0 to 96; three times the change gives -33 and 288, which clamp to 0 and 255.
    const std::vector<UInt32> checker{0x00FF00FF, 0x0000FF00, 0x0000FF00, 0x00FF00FF};
    Set(sq, checker);
    const Rect r2{0, 0, 2, 2};
    k.Soften(sq, sq->pd, sq_work->pd, &r2, 8.0f, nullptr, false);
    const std::vector<UInt32> blur = binomial(checker, 2, 2, 1, 0x00FFFFFF);
    std::vector<UInt32> want(4);
    for (size_t i = 0; i < 4; ++i) want[i] = toward(checker[i], blur[i], 3.0f, 0x00FFFFFF);
    EXPECT_EQ(Words(sq), want) << "the fraction 3 overshoots and saturates at 0 and 255";
    EXPECT_EQ(Words(sq)[0], 0x0000FF00u) << "magenta overshoots past grey to green, saturated";
    // On a pattern the soften wraps: a constant-by-column stripe shifted by one column blurs the
    // same in every column of its period.
    const int w = 8, h = 8;
    layer* pat = Make(w, h);
    layer* pat_work = Make(w, h);
    pat->pattern_flag = 1;
    std::vector<UInt32> stripes(size_t(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) stripes[size_t(y * w + x)] = x % 4 == 0 ? 0x00FFFFFFu : 0u;
    Set(pat, stripes);
    const Rect all{0, 0, short(h), short(w)};
    k.Soften(pat, pat->pd, pat_work->pd, &all, 2.0f, nullptr, false);
    const std::vector<UInt32> got = Words(pat);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) ASSERT_EQ(got[size_t(y * w + x)], got[size_t(y * w + x % 4)]) << x << "," << y;
    EXPECT_EQ(got[size_t(w - 1)], got[1]) << "the last column sees the first across the wrap";
}

// The passes in their faster forms give what they gave as they once ran: odd
// sizes, rectangles inside and at each edge, several levels with the blend, colour and every
// byte, a pattern that wraps, the soften and the sharpen.
TEST_F(Kernels, RowOrderColumnPassesGiveTheColumnReadsPixels) {
    // Runs each case twice on the same noise, once in the default form and once with the column
    // reads switched on, and wants identical words. The sides are odd so that rows end part of the
    // way through a vector step.
    const int w = 37, h = 29;
    struct Case {
        Rect r;
        float radius;
        bool pattern, alpha, sharpen;
    } cases[] = {
        {{0, 0, short(h), short(w)}, 2.0f, false, false, false},
        {{0, 0, short(h), short(w)}, 11.0f, false, true, false},
        {{3, 5, 20, 31}, 6.5f, false, false, false},
        {{0, 17, 9, short(w)}, 3.0f, false, false, true},
        {{21, 0, short(h), 4}, 8.0f, false, true, false},
        {{0, 0, short(h), short(w)}, 5.0f, true, false, false},
        {{2, 1, 27, 36}, 4.0f, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "rect " << c.r.top << "," << c.r.left << "," << c.r.bottom << ","
                     << c.r.right << " radius " << c.radius << (c.pattern ? " pattern" : ""));
        const std::vector<UInt32> v = Noise(w * h, 11);
        std::vector<UInt32> results[2];
        for (int by_columns = 0; by_columns < 2; ++by_columns) {
            layer* p = Make(w, h);
            layer* work = Make(w, h);
            layer* copy = Make(w, h);
            p->pattern_flag = c.pattern ? 1 : 0;
            Set(p, v);
            // A global switch, set just before the kernel runs and cleared straight after it, so
            // that the following run and later tests get the default form.
            pixel_kernels_by_columns(by_columns != 0);
            CPixelDatabase k;
            if (c.sharpen)
                k.Sharpen(p, p->pd, work->pd, copy->pd, &c.r, c.radius, 0.75f, 0.5f, true, true,
                          true, nullptr, c.alpha);
            else
                k.Soften(p, p->pd, work->pd, &c.r, c.radius, nullptr, c.alpha);
            pixel_kernels_by_columns(false);
            results[by_columns] = Words(p);
        }
        // Guards the comparison below: two runs that both did nothing would agree as well.
        EXPECT_NE(results[1], v);
        EXPECT_EQ(results[0], results[1]);
    }
}

// The whole picture's blur in row rings, on any number of workers, gives what the plane passes
// give as they once ran: pictures of one and of several tile rows, levels with and without the
// blend, colour and every byte, the soften, the sharpen (its copy the unfiltered picture) and
// the high-pass.
TEST_F(Kernels, TheWholePictureBlurGivesThePlanePassesOnAnyTeam) {
    enum Op { Soften, Sharpen, Highpass };
    struct Case {
        int w, h;
        float radius;
        bool alpha;
        Op op;
        float above = 0.75f, below = 0.5f;  // the sharpen's strengths
    } cases[] = {
        {37, 29, 2.0f, false, Soften},
        {37, 29, 5.5f, true, Soften},
        {13, 733, 8.0f, false, Soften},
        {13, 733, 11.0f, true, Soften},
        {61, 487, 3.0f, false, Sharpen},
        {61, 487, 6.5f, true, Sharpen, 2.5f, 0.2f},
        {61, 487, 1.0f, false, Sharpen},
        {45, 243, 4.0f, false, Sharpen, -0.3f, 1.0f},
        {19, 251, 4.0f, false, Highpass},
        {3, 255, 2.5f, false, Soften},
        // The blend past a whole step: the sides too short for the radius's level.
        {21, 263, 28.0f, true, Soften},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " radius " << c.radius << " op "
                                        << int(c.op) << (c.alpha ? " alpha" : ""));
        const std::vector<UInt32> v = Noise(c.w * c.h, 23);
        const Rect all{0, 0, short(c.h), short(c.w)};
        // Builds new pictures for each run, so that nothing left in work or copy by another form
        // can reach the result. Both the kernel form and the team size are put back before it
        // returns.
        auto run = [&](bool by_columns, int team, std::vector<UInt32>* copied) {
            layer* p = Make(c.w, c.h);
            layer* work = Make(c.w, c.h);
            layer* copy = Make(c.w, c.h);
            Set(p, v);
            pixel_kernels_by_columns(by_columns);
            SetTeamSize(team);
            CPixelDatabase k;
            if (c.op == Soften)
                k.Soften(p, p->pd, work->pd, &all, c.radius, nullptr, c.alpha);
            else if (c.op == Sharpen)
                k.Sharpen(p, p->pd, work->pd, copy->pd, &all, c.radius, c.above, c.below, true,
                          false, true, nullptr, c.alpha);
            else
                k.Highpass(p, p->pd, work->pd, copy->pd, &all, c.radius, nullptr, c.alpha);
            pixel_kernels_by_columns(false);
            SetTeamSize(0);
            if (copied) *copied = Words(copy);
            return Words(p);
        };
        const std::vector<UInt32> expected = run(true, 1, nullptr);
        // At radius 1 the blur changes nothing, so the sharpen finds no difference to add and may
        // well return its input. That case is left out of the check that something changed.
        if (c.radius > 1.0f) {
            EXPECT_NE(expected, v);
        }
        // Every team (the runs' narrower forms are compared with each other below).
        for (const int team : {1, 2, 3, 5}) {
            std::vector<UInt32> copied;
            const std::vector<UInt32> got = run(false, team, &copied);
            EXPECT_EQ(got, expected) << team << " workers";
            if (c.op != Soften) {
                EXPECT_EQ(copied, v) << team << " workers: the copy holds the unfiltered picture";
            }
        }
    }
}

// Each run's vector forms this processor has give the words of its form a word at a time: rows
// shorter and longer than a step of lanes, spacings past half the row (all of it clamped) and
// within, every byte and some of them, blends at weights either side of a whole step.
TEST_F(Kernels, EveryFormOfTheRunsGivesTheWordsOfTheOneAtATime) {
    using namespace pixel_runs;
    // Whole words, colour only, the top byte only, and two bytes that are not adjacent, so that a
    // form which handles just the usual masks is caught.
    const UInt32 lanes_cases[] = {0xFFFFFFFFu, 0x00FFFFFFu, 0xFF000000u, 0x00FF00FFu};
    // Lengths on, just under and just over 8, 16 and 32 exercise the remainder after the last full
    // vector step, and 0 checks that an empty row is accepted.
    const long lengths[] = {0, 1, 2, 7, 8, 9, 15, 16, 17, 31, 33, 47, 64, 101};
    using Row = void (*)(const UInt32*, UInt32*, long, long, UInt32);
    using Column = void (*)(const UInt32*, const UInt32*, const UInt32*, UInt32*, long, UInt32);
    using Interpolate = void (*)(const UInt32*, UInt32*, long, int, UInt32);
    using Combine = void (*)(bool, const UInt32*, UInt32*, long, int, int, UInt32);
    struct Forms {
        const char* name;
        Row row;
        Column column;
        Interpolate interpolate;
        Combine combine;
    };
    std::vector<Forms> forms;
#if defined(__x86_64__) || defined(__i386__)
    // The processor is asked at run time, since calling a form whose instructions it lacks would
    // stop the program. The 512-bit entry has no interpolate or combine, so those pointers are
    // null and are tested before each use.
    if (wide_lanes())
        forms.push_back({"256-bit", row_run_wide, column_run_wide, interpolate_wide, combine_wide});
    if (widest_lanes()) forms.push_back({"512-bit", row_run_512, column_run_512, nullptr, nullptr});
#endif
    if (forms.empty()) GTEST_SKIP() << "the processor has no vector lanes the runs take";
    for (const Forms& f : forms)
        for (const long n : lengths)
            for (const UInt32 lanes : lanes_cases) {
                SCOPED_TRACE(testing::Message()
                             << f.name << ", " << n << " words, lanes " << std::hex << lanes);
                const std::vector<UInt32> a = Noise(int(n), 3), b = Noise(int(n), 5),
                                          c = Noise(int(n), 7);
                std::vector<UInt32> want(static_cast<size_t>(n)), got(static_cast<size_t>(n));
                for (const long s : {1L, 2L, 3L, 8L, 17L, 60L}) {
                    row_run_base(b.data(), want.data(), n, s, lanes);
                    f.row(b.data(), got.data(), n, s, lanes);
                    EXPECT_EQ(got, want) << "row run at spacing " << s;
                }
                column_run_base(a.data(), b.data(), c.data(), want.data(), n, lanes);
                f.column(a.data(), b.data(), c.data(), got.data(), n, lanes);
                EXPECT_EQ(got, want) << "column run";
                if (f.interpolate)
                    for (const int F : {-(1 << 21) + 1, -40000, 1, 32768, 65536, 200000}) {
                        // These runs update their output in place, so both buffers have to start
                        // from the same words, c, before the two forms are compared.
                        want = c, got = c;
                        interpolate_base(a.data(), want.data(), n, F, lanes);
                        f.interpolate(a.data(), got.data(), n, F, lanes);
                        EXPECT_EQ(got, want) << "interpolation by " << F;
                    }
                if (f.combine)
                    for (const bool highpass : {false, true})
                        for (const auto& [u, d] :
                             {std::pair{49152, 32768}, std::pair{163840, 13107},
                              std::pair{(1 << 22) - 1, 0}}) {
                            want = c, got = c;
                            combine_narrow(highpass, a.data(), want.data(), n, u, d, lanes);
                            f.combine(highpass, a.data(), got.data(), n, u, d, lanes);
                            EXPECT_EQ(got, want) << (highpass ? "high-pass" : "sharpen")
                                                 << " blend " << u << ", " << d;
                        }
            }
}

// Rebuilds the sharpen and the high-pass byte by byte from the reference blur and the original,
// which pins down the rounding and the choice between the two amounts.
TEST_F(Kernels, SharpenAndHighpassCombineTheBlurWithTheCopy) {
    const int w = 10, h = 8;
    layer* p = Make(w, h);
    layer* work = Make(w, h);
    layer* copy = Make(w, h);
    const std::vector<UInt32> v = Noise(w * h, 11);
    const Rect all{0, 0, short(h), short(w)};
    const std::vector<UInt32> b = binomial(v, w, h, 1, 0xFFFFFFFF);
    CPixelDatabase k;
    // Only green, amounts 0.5 above and 1 below.
    Set(p, v);
    k.Sharpen(p, p->pd, work->pd, copy->pd, &all, 2.0f, 0.5f, 1.0f, false, true, false, nullptr, false);
    std::vector<UInt32> got = Words(p);
    for (size_t i = 0; i < v.size(); ++i) {
        const int o = int(v[i] >> 8 & 0xFF), bl = int(b[i] >> 8 & 0xFF), d = o - bl;
        // The amount above applies where the original is brighter than its blur, the amount below
        // elsewhere. The shift rounds down rather than to nearest: original 100 and blur 97 at 0.5
        // give 1.5, so 101; original 100 and blur 107 at 1 give 93.
        const SInt64 U = SInt64(0.5 * 65536 + 0.5), N = 65536;
        const int g = std::clamp(o + int(((bl < o ? U : N) * d) >> 16), 0, 255);
        ASSERT_EQ(got[i], (v[i] & 0xFFFF00FFu) | UInt32(g) << 8) << i;
    }
    EXPECT_EQ(Words(copy), v) << "the copy holds the unfiltered picture";
    Set(p, v);
    k.Sharpen(p, p->pd, work->pd, copy->pd, &all, 2.0f, 1.0f, 1.0f, false, false, false, nullptr, false);
    EXPECT_EQ(Words(p), v) << "every switch off rewrites the unfiltered values";
    Set(p, v);
    k.Highpass(p, p->pd, work->pd, copy->pd, &all, 2.0f, nullptr, false);
    got = Words(p);
    for (size_t i = 0; i < v.size(); ++i) {
        UInt32 want = v[i] & 0xFF000000u;
        // High-pass is original minus blur plus 128, clamped to a byte: 200 over a blur of 30
        // would be 298 and is stored as 255. Byte 3 is kept from the original.
        for (int s = 0; s < 24; s += 8)
            want |= UInt32(std::clamp(int(v[i] >> s & 0xFF) - int(b[i] >> s & 0xFF) + 128, 0, 255)) << s;
        ASSERT_EQ(got[i], want) << i;
    }
    // The alpha form filters the top byte too: 0x40 - 0x40 + 128 is 0x80, while the three colour
    // bytes keep 0x123456, although they are just as flat.
    Set(p, std::vector<UInt32>(v.size(), 0x40123456u));
    k.HighpassAlpha(p, p->pd, work->pd, copy->pd, &all, 7.0f, nullptr);
    for (UInt32 x : Words(p)) ASSERT_EQ(x, 0x80123456u) << "a flat area high-passes to 128";
}

TEST_F(Kernels, TheTransparencyWeightedSoftenSpreadsTransparency) {
    // Byte 3 is transparency, 0xFF being fully clear, and a pixel's opacity weights its colour.
    // With three clear pixels no colour has weight and the result is clear black. In the third
    // case transparency averages to (255 + 0 + 0 + 255) / 4, rounded to 0x80, and the colour comes
    // from the middle pixel alone.
    EXPECT_EQ(CPixelDatabase::PixelAvg121(0xFF123456, 0xFF000000, 0xFFFFFFFF), 0xFF000000u);
    EXPECT_EQ(CPixelDatabase::PixelAvg121(0x00000000, 0x00FF0000, 0x00FFFFFF), 0x00BF4040u);
    // A transparent neighbour lends no colour: the average of the opaque ones, half the weight.
    EXPECT_EQ(CPixelDatabase::PixelAvg121(0xFF0000FF, 0x00FF0000, 0xFF0000FF), 0x80FF0000u);
    const int w = 8, h = 8;
    layer* p = Make(w, h, 0x00336699);
    layer* work = Make(w, h);
    const Rect all{0, 0, short(h), short(w)};
    CPixelDatabase k;
    // Opaque throughout, so any transparency in the corner must come from beyond the edge; the
    // plain soften repeats the edge there instead. Pixel (3, 3) is too far inside for the one pass
    // at spacing 1 to reach the outside.
    k.MaskedSoften(p, p->pd, work->pd, &all, 2.0f, nullptr);
    const std::vector<UInt32> got = Words(p);
    EXPECT_EQ(got[size_t(3 * w + 3)], 0x00336699u) << "inside stays opaque";
    EXPECT_GT(got[0] >> 24, 0u) << "the outside counts as transparent";
    EXPECT_EQ(got[0] & 0xFFFFFF, 0x336699u) << "and lends no colour";
    Set(p, std::vector<UInt32>(size_t(w * h), 0xFF000000u));
    k.MaskedSoften(p, p->pd, work->pd, &all, 5.0f, nullptr);
    for (UInt32 x : Words(p)) ASSERT_EQ(x, 0xFF000000u);
}

// A plain reference of the colour average: each pixel of rect the rounded mean of its kernel's
// pixels (the edges repeated), its fourth byte kept; the rest as it was.
std::vector<UInt32> disc_average(const std::vector<UInt32>& v, int w, int h, const Rect& rect,
                                 float radius, float angle, float ratio) {
    // Room for the rows of a full disc, int(radius) above and below the centre and the centre row
    // itself. disc_kernel gets this size as its limit.
    std::vector<DiscSpan> spans(size_t(2 * int(radius) + 1));
    short first = 0, count = 0;
    EXPECT_TRUE(disc_kernel(radius, angle, ratio, &first, spans.data(), &count, short(spans.size())));
    std::vector<UInt32> out = v;
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x) {
            long sum[3] = {0, 0, 0}, n = 0;
            for (int k = 0; k < count; ++k)
                for (int dx = spans[size_t(k)].start; dx < spans[size_t(k)].start + spans[size_t(k)].length; ++dx, ++n) {
                    // Reads from v while results go to out, so that pixels already averaged do not
                    // feed into later ones. A span's start is relative to x, and row k of the
                    // kernel lies first + k rows from y.
                    const UInt32 q = v[size_t(std::clamp(y + first + k, 0, h - 1) * w + std::clamp(x + dx, 0, w - 1))];
                    for (int c = 0; c < 3; ++c) sum[c] += q >> (8 * c) & 0xFF;
                }
            UInt32 want = v[size_t(y * w + x)] & 0xFF000000u;
            // Adding n / 2 before the division rounds the mean to nearest: a sum of 7 over 4
            // pixels gives (7 + 2) / 4 = 2.
            for (int c = 0; c < 3; ++c) want |= UInt32((sum[c] + n / 2) / n) << (8 * c);
            out[size_t(y * w + x)] = want;
        }
    return out;
}

TEST_F(Kernels, TheDiscKernelFloorsItsSpansAndRefusesAnUnreadableEllipse) {
    DiscSpan spans[41];
    short first = 0, count = 0;
    // Both ends of a span are floored. At radius 0.5 the row runs from -0.5 to 0.5, which floors
    // to -1 and 0, so it is two pixels long and leans to the left.
    ASSERT_TRUE(disc_kernel(0.5f, 0, 1, &first, spans, &count, 41));
    EXPECT_EQ(first, 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(spans[0].start, -1);
    EXPECT_EQ(spans[0].length, 2);
    ASSERT_TRUE(disc_kernel(3.0f, 0, 1, &first, spans, &count, 41));
    EXPECT_EQ(first, -3);
    // Index 4 is row -3 + 4 = 1. There the disc reaches sqrt(9 - 1) = 2.83 to each side, floored
    // to -3 and 2, which makes six pixels.
    EXPECT_EQ(spans[4].start, -3) << "row y = 1";
    EXPECT_EQ(spans[4].length, 6);
    // The ratio flattens the ellipse to a half height of 0.1, so only the row through the centre
    // remains, with columns -10 ... 10.
    ASSERT_TRUE(disc_kernel(10.0f, 0, 0.01f, &first, spans, &count, 41));
    EXPECT_EQ(count, 1) << "motion blur at angle 0 is one row";
    EXPECT_EQ(spans[0].start, -10);
    EXPECT_EQ(spans[0].length, 21);
    for (float bad : {NAN, INFINITY}) {
        EXPECT_FALSE(disc_kernel(3.0f, bad, 0.5f, &first, spans, &count, 41));
        EXPECT_FALSE(disc_kernel(3.0f, 0.3f, bad, &first, spans, &count, 41));
        EXPECT_FALSE(disc_kernel(bad, 0.3f, 0.5f, &first, spans, &count, 41));
    }
    EXPECT_FALSE(disc_kernel(3.0f, 0.3f, 0.0f, &first, spans, &count, 41));
    // A disc of radius 30 spans rows -30 ... 30, which is 61 spans where the array has 41. The
    // kernel must refuse rather than write past the end.
    EXPECT_FALSE(disc_kernel(30.0f, 0, 1, &first, spans, &count, 41)) << "more rows than room";
}

TEST_F(Kernels, TheDiscFilterAveragesItsKernelAndHighpassesLightness) {
    const int w = 11, h = 9;
    layer* p = Make(w, h);
    const std::vector<UInt32> v = Noise(w * h, 5);
    Set(p, v);
    const Rect inner{1, 2, 8, 10};
    // Angle and ratio are passed as 0 and yet the result has to match a round disc, ratio 1. The
    // soften therefore cannot hand its ratio on to disc_kernel, which refuses 0.
    ASSERT_TRUE(apply_disc_filter(kDiscSoften, p, &inner, 2.5f, 0, 0, false, false));
    EXPECT_EQ(Words(p), disc_average(v, w, h, inner, 2.5f, 0, 1));
    // A flat area high-passes to lightness 128 with its hue and saturation kept.
    Set(p, std::vector<UInt32>(size_t(w * h), 0x00C04020u));
    const Rect all{0, 0, short(h), short(w)};
    ASSERT_TRUE(apply_disc_filter(kDiscHighpass, p, &all, 4.0f, 0, 0, false, false));
    const UInt32 hsl = rgb2hsv(Words(p)[size_t(4 * w + 5)]), was = rgb2hsv(0x00C04020u);
    EXPECT_NEAR(double(hsl >> 8 & 0xFF), 128.0, 1.0);
    EXPECT_NEAR(double(hsl >> 24), double(was >> 24), 1.0);
    EXPECT_FALSE(apply_disc_filter(kDiscMotionBlur, p, &all, 4.0f, 0.3f, NAN, false, false));
}

// Larger than a tile each way, so that the tiles' parts meet and read past each other: soften
// and motion blur over the whole picture and over a part, on teams of several sizes, each give
// the plain reference's pixels.
TEST_F(Kernels, TheColourAverageOnAnyTeamGivesThePlainKernelsPixels) {
    const int w = 300, h = 250;
    layer* p = Make(w, h);
    const std::vector<UInt32> v = Noise(w * h, 11);
    struct Case {
        short kind;
        float radius, angle, ratio;
        Rect rect;
    } cases[] = {
        {kDiscSoften, 3, 0, 1, {0, 0, short(h), short(w)}},
        {kDiscSoften, 17, 0, 1, {3, 221, 247, 297}},
        {kDiscMotionBlur, 14, 0.6f, 0.35f, {0, 0, short(h), short(w)}},
    };
    for (const Case& c : cases) {
        const std::vector<UInt32> want = disc_average(v, w, h, c.rect, c.radius, c.angle, c.ratio);
        for (int team : {1, 3, 7}) {
            SCOPED_TRACE("radius " + std::to_string(c.radius) + ", team of " + std::to_string(team));
            SetTeamSize(team);
            Set(p, v);
            ASSERT_TRUE(apply_disc_filter(c.kind, p, &c.rect, c.radius, c.angle, c.ratio, false, false));
            const std::vector<UInt32> got = Words(p);
            int differ = 0;
            // Counting the pixels that differ keeps a failure readable; comparing the vectors
            // directly could print up to 75000 words.
            for (size_t i = 0; i < got.size(); ++i) differ += got[i] != want[i];
            EXPECT_EQ(differ, 0);
        }
    }
    SetTeamSize(0);
}

// On a team the calling thread reports the rows done in order (its last report comes as the
// last part is taken), and a stop ends the run as a stopped one.
TEST_F(Kernels, TheColourAverageOnATeamReportsItsRowsAndStops) {
    const int w = 490, h = 260;
    layer* p = Make(w, h);
    Set(p, Noise(w * h, 3));
    ProgressRecord::install();
    SetTeamSize(3);
    const Rect all{0, 0, short(h), short(w)};
    ASSERT_TRUE(apply_disc_filter(kDiscSoften, p, &all, 5, 0, 0, false, false));
    // Copied before the record is cleared, because the stopped run below is judged by making fewer
    // reports than this full one.
    const std::vector<float> full = ProgressRecord::fractions;
    ASSERT_FALSE(full.empty());
    EXPECT_TRUE(std::is_sorted(full.begin(), full.end()));
    // The last report comes when the last part is taken, not when it is finished, so the test asks
    // for more than half rather than for a value near 1.
    EXPECT_GT(full.back(), 0.5f);
    ProgressRecord::fractions.clear();
    ProgressRecord::stop_from = 0.3f;
    EXPECT_FALSE(apply_disc_filter(kDiscSoften, p, &all, 5, 0, 0, false, false));
    EXPECT_LT(ProgressRecord::fractions.size(), full.size());
    EXPECT_FALSE(aborted);
    SetTeamSize(0);
    // Takes the recorder out again, so that later tests do not report into it.
    install_document_services(nullptr);
}

// Kept at file level so that the lambda that fills it needs no capture and can be passed as a
// plain function. It outlives a test, so it is cleared before each use.
std::vector<float> gReports;

TEST_F(Kernels, DatabaseOperationsConvertAndReportRowByRow) {
    const int w = 4, h = 3;
    layer* a = Make(w, h);
    layer* b = Make(w, h);
    const Rect all{0, 0, short(h), short(w)};
    gReports.clear();
    auto note = [](float f) { gReports.push_back(f); };
    const std::vector<UInt32> va = Noise(w * h, 1), vb = Noise(w * h, 2);
    Set(a, va);
    Set(b, vb);
    swap_databases(a->pd, b->pd, &all, note);
    EXPECT_EQ(Words(a), vb);
    EXPECT_EQ(Words(b), va);
    // The report after row y is y / h, the row's own index and not the number of rows done, so
    // three rows give 0, 1/3 and 2/3.
    EXPECT_EQ(gReports, (std::vector<float>{0.0f, 1.0f / 3, 2.0f / 3})) << "after each row, never 1";
    copy_database(b->pd, a->pd, &all, nullptr);
    EXPECT_EQ(Words(a), va);
    gReports.clear();
    // Top and bottom are both 2, so the rectangle has columns but no rows.
    const Rect none{2, 0, 2, 4};
    copy_database(b->pd, a->pd, &none, note);
    EXPECT_TRUE(gReports.empty()) << "an empty rectangle makes no call";
    // Overlay with white keeps (c * 255) >> 8 and the first mask byte.
    Set(a, std::vector<UInt32>(size_t(w * h), 0x7FFF8001u));
    Set(b, std::vector<UInt32>(size_t(w * h), 0x00FFFFFFu));
    overlay_database(a->pd, b->pd, &all, nullptr);
    // Multiplying by 255 and shifting by 8 is not quite neutral: 0xFF becomes 0xFE, 0x80 becomes
    // 0x7F and 0x01 becomes 0.
    EXPECT_EQ(Words(a)[0], 0x7FFE7F00u);
    // Luminance and affinity, then the float plane back to grey.
    std::vector<UInt32> colours{0x00FFFFFF, 0x00000000, 0x00FF0000, 0x000000FF};
    colours.resize(size_t(w * h), 0x00808080);
    Set(a, colours);
    // Converts in place: the same words hold colours before the call and float bits after it, so
    // from here on the picture has to be read with Floats until it is turned back into pixels.
    convert_to_luminance(a->pd, &all, nullptr);
    std::vector<float> f = Floats(a);
    EXPECT_NEAR(f[0], 1.0f, 1e-6);
    EXPECT_EQ(f[1], 0.0f);
    EXPECT_NEAR(f[2], 0.30f, 1e-6);
    EXPECT_NEAR(f[3], 0.11f, 1e-6);
    convert_to_pixel_classic(a->pd, &all, nullptr);
    EXPECT_EQ(Words(a)[0], 0x00FFFFFFu);
    EXPECT_EQ(Words(a)[2], 0x004D4D4Du) << "0.30 x 255 rounds to 77";
    Set(a, colours);
    convert_to_affinity(a->pd, &all, 0x00FFFFFF, nullptr);
    f = Floats(a);
    EXPECT_EQ(f[0], 0.0f);
    // Measured against white, white itself gives 0 and black gives 3, a full step of 1 in each of
    // the three channels.
    EXPECT_NEAR(f[1], 3.0f, 1e-5);
    // The transfer: 0.3 -> 0, 0.425 -> 0.5, 0.55 and above -> 1, below -> 0.
    SetFloats(a, {0.3f, 0.425f, 0.55f, 0.9f, 0.1f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f});
    // The transfer is linear between the two limits and clamped outside them: (0.425 - 0.3) /
    // (0.55 - 0.3) = 0.5.
    transfer_database(a->pd, &all, 0.3f, 0.55f, nullptr);
    f = Floats(a);
    EXPECT_EQ(f[0], 0.0f);
    EXPECT_NEAR(f[1], 0.5f, 1e-6);
    EXPECT_EQ(f[2], 1.0f);
    EXPECT_EQ(f[3], 1.0f);
    EXPECT_EQ(f[4], 0.0f);
}

// A pixel's coverage is the part of the square between four neighbouring samples that lies above
// the threshold. Only values strictly above it count as inside, so a plane equal to the threshold
// comes out black.
TEST_F(Kernels, ContourConversionsAntialiasTheThresholdCrossing) {
    const int w = 4, h = 3;
    layer* a = Make(w, h);
    const Rect all{0, 0, short(h), short(w)};
    SetFloats(a, std::vector<float>(size_t(w * h), 0.9f));
    convert_to_pixel(a->pd, &all, 0.5f, nullptr);
    for (UInt32 x : Words(a)) ASSERT_EQ(x, 0x00FFFFFFu) << "all above: 255, the last row and column too";
    SetFloats(a, std::vector<float>(size_t(w * h), 0.5f));
    convert_to_pixel(a->pd, &all, 0.5f, nullptr);
    for (UInt32 x : Words(a)) ASSERT_EQ(x, 0u) << "at the threshold is outside";
    // A vertical step between columns 1 and 2.
    std::vector<float> step(size_t(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) step[size_t(y * w + x)] = x < 2 ? 0.0f : 1.0f;
    SetFloats(a, step);
    convert_to_pixel(a->pd, &all, 0.5f, nullptr);
    std::vector<UInt32> got = Words(a);
    for (int y = 0; y < h; ++y) {
        EXPECT_EQ(got[size_t(y * w + 0)], 0u);
        // Column 1 lies between the samples 0 and 1, and the threshold of 0.5 crosses halfway. The
        // coverage of 0.5 becomes 127.5, rounded to 128, which is 0x80.
        EXPECT_EQ(got[size_t(y * w + 1)], 0x00808080u) << "coverage 0.5 left of the step";
        EXPECT_EQ(got[size_t(y * w + 3)], 0x00FFFFFFu);
    }
    SetFloats(a, step);
    convert_to_masked_pixel(a->pd, &all, 0.5f, 0x12345678u, nullptr);
    got = Words(a);
    // In the masked form coverage goes to the top byte and the low three bytes come from the given
    // colour. That colour's own top byte, 0x12, is replaced.
    for (UInt32 x : got) ASSERT_EQ(x & 0xFFFFFF, 0x345678u);
    EXPECT_EQ(got[1] >> 24, 0x80u);
    // The values are signed distances from the threshold at the four corners. With 1 against -1
    // the edge is crossed at its middle, so the inside is a triangle with sides of a half and an
    // area of 0.5 * 0.5 / 2 = 0.125.
    EXPECT_FLOAT_EQ(contour_coverage(1, -1, -1, -1), 0.125f) << "one corner: a triangle of half by half";
    EXPECT_FLOAT_EQ(contour_coverage(1, -1, -1, 1), 0.25f) << "two corner triangles across the diagonal";
}

TEST_F(Kernels, TheColourSetFindsTheImagesColoursAndFracprocMapsItsStep) {
    const int w = 6, h = 4;
    layer* a = Make(w, h);
    std::vector<UInt32> two(size_t(w * h));
    for (int i = 0; i < w * h; ++i) two[size_t(i)] = i % 2 ? 0x00F80000u : 0x000000F8u;
    Set(a, two);
    const Rect all{0, 0, short(h), short(w)};
    UInt32 set[2] = {1, 1};
    compute_color_set_database(a->pd, &all, 2, set, nullptr);
    // Sorting makes the check independent of the order in which the two colours are found, and the
    // mask 0xF8F8F8 ignores the low three bits of each channel.
    std::sort(set, set + 2);
    EXPECT_EQ(set[0] & 0xF8F8F8, 0x0000F8u);
    EXPECT_EQ(set[1] & 0xF8F8F8, 0xF80000u);
    UInt32 untouched = 7;
    compute_color_set_database(a->pd, &all, 0, &untouched, nullptr);
    compute_color_set_database(a->pd, &all, 300, &untouched, nullptr);
    EXPECT_EQ(untouched, 7u) << "a count no colour table holds is refused";
    // Static, so that the lambda below can write to it without a capture. It starts at -1, which
    // fails the check if the service is not called.
    static float seen = -1;
    DocumentServices s{};
    s.wk_fraction = [](float f) {
        seen = f;
        return false;
    };
    install_document_services(&s);
    wk_stepfactor = 0.25f;
    wk_offset = 0.5f;
    fracproc(0.5f);
    // The fraction is mapped to wk_offset + f * wk_stepfactor, here 0.5 + 0.5 * 0.25 = 0.625.
    EXPECT_NEAR(seen, 0.625f, 1e-4);
    // The services are a local handed over by address, so they are uninstalled before the test
    // returns. Step factor 1 and offset 0 make the mapping neutral again for later tests.
    install_document_services(nullptr);
    wk_stepfactor = 1;
    wk_offset = 0;
}

}  // namespace
