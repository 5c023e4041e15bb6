#include "editing/transform/Rotate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "LumivarRIPLib/Source/Tiles/TileMemory.h"
#include "SetUpFault.h"
#include "core/VectorClones.h"
#include "document/canvas/Canvas.h"
#include "document/compositing/Composite.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoServices.h"
#include "document/undo/UndoStore.h"
#include "editing/fill/FeatherMask.h"
#include "editing/selection/FloaterMoves.h"
#include "editing/selection/Frisket.h"
#include "editing/selection/SelectionCommands.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/selection/SelectionState.h"
#include "editing/shapes/ShapeMaker.h"
#include "editing/shapes/ShapeWalker.h"
#include "editing/transform/CanvasSize.h"
#include "tests/support/platform/MemoryTesting.h"
#include "scripts/ScriptTestSupport.h"
#include "scripts/ScriptTokenTesting.h"

namespace {

constexpr UInt32 kFill = 0xFF000000u, kBack = 0x00C0B0A0;

// Skews of a three-value run into six places: whole shifts copy, a half shift blends
// neighbours and fades the ends through transparency only, a negative shift drops what falls
// before the start.
TEST(Skew, ShiftsRunsByWholeAndFractionalOffsets) {
    const UInt32 run[3] = {0x00100000, 0x00200000, 0x00300000};
    struct Case {
        double offset;
        std::vector<UInt32> want;
    };
    const Case cases[] = {
        {0, {0x00100000, 0x00200000, 0x00300000, kFill, kFill, kFill}},
        {2, {kFill, kFill, 0x00100000, 0x00200000, 0x00300000, kFill}},
        {-1, {0x00200000, 0x00300000, kFill, kFill, kFill, kFill}},
        {5, {kFill, kFill, kFill, kFill, kFill, 0x00100000}},
        {7, {kFill, kFill, kFill, kFill, kFill, kFill}},
        {1.5, {kFill, 0x7F100000, 0x00180000, 0x00280000, 0x7F300000, kFill}},
    };
    for (const Case& c : cases) {
        std::vector<UInt32> out(6, 0x12345678);
        skew(run, 3, 6, c.offset, out.data(), kFill, false);
        EXPECT_EQ(out, c.want) << c.offset;
    }
    // Depth keeps its ends and blends inside as whole numbers.
    const UInt32 depth[2] = {100, 200};
    std::vector<UInt32> out(4, 9);
    skew_depth(depth, 2, 4, 0.25, out.data(), 7);
    EXPECT_EQ(out, (std::vector<UInt32>{100, 175, 200, 7}));
}

// One shifted run worked a destination value at a time: the offset's whole part places the
// run, the later value's weight is (1 - fraction) in 1/65536; colours mix every byte with
// rounding 16383 in 1/32768, depth values in doubles truncated.
enum class SkewKind { Colour, Wet, Depth };
std::vector<UInt32> reference_skew(const std::vector<UInt32>& v, long m, double d, UInt32 fill,
                                   SkewKind kind) {
    const double near = std::nearbyint(d);
    if (std::abs(d - near) < 1e-7) d = near;
    const double whole = std::floor(std::clamp(d, -1e9, 1e9)), f = d - whole;
    const int half = int(std::min(65535.0, std::trunc((1.0 - f) * 65536.0))) >> 1;
    auto bytes = [half](UInt32 a, UInt32 b) {
        UInt32 out = 0;
        for (int s = 0; s < 32; s += 8) {
            const int p = int((a >> s) & 255), q = int((b >> s) & 255);
            out |= UInt32((p + (((q - p) * half + 16383) >> 15)) & 255) << s;
        }
        return out;
    };
    auto mix = [&](UInt32 a, UInt32 b) -> UInt32 {
        if (kind == SkewKind::Depth)
            return UInt32(std::trunc(double(b) + (double(a) - double(b)) * f));
        if (kind == SkewKind::Wet) {
            if (a == 0 && b == 0) return 0;
            return bytes(a ? a : 0xFFFFFFFFu, b ? b : 0xFFFFFFFFu);
        }
        return bytes(a, b);
    };
    const long skip = whole < 0 ? std::min(long(-whole), long(v.size())) : 0,
               start = whole < 0 ? 0 : long(whole);
    const long n = long(v.size()) - skip;
    std::vector<UInt32> out(size_t(std::max(m, 0L)), fill);
    for (long k = start; k < m && n > 0; ++k) {
        const long i = k - start;
        const UInt32 at = i < n ? v[size_t(skip + i)] : 0;
        if (f == 0) {
            if (i < n) out[size_t(k)] = at;
        } else if (i == 0) {
            out[size_t(k)] =
                kind == SkewKind::Depth ? at : (at & 0x00FFFFFFu) | (bytes(fill, at) & 0xFF000000u);
        } else if (i < n) {
            out[size_t(k)] = mix(v[size_t(skip + i - 1)], at);
        } else if (i == n) {
            const UInt32 last = v[size_t(skip + n - 1)];
            out[size_t(k)] = kind == SkewKind::Depth
                                 ? last
                                 : (last & 0x00FFFFFFu) | (bytes(last, fill) & 0xFF000000u);
        }
    }
    return out;
}

// Runs of odd lengths, of noise with clear and whole values and depths past 2^31, shifted by
// whole, fractional and negative offsets into shorter and longer places, match the reference.
TEST(Skew, LongRunsMatchTheValueByValueReference) {
    UInt32 seed = 12345;
    for (const long n : {1L, 2L, 3L, 7L, 9L, 17L, 33L, 101L}) {
        std::vector<UInt32> v(static_cast<size_t>(n));
        for (UInt32& x : v) {
            seed = seed * 1664525u + 1013904223u;
            x = seed % 5 == 0 ? 0u : seed % 7 == 0 ? 0xFFFFFFFFu : seed;
        }
        for (const long m : {n - 1, n + 1, n + 6, 2 * n + 3})
            for (const double d :
                 {0.0, 0.25, 1.5, -2.75, 3.9999999, 0.5 + 1e-9, -0.3, 7.7, 2.0 - 1e-12})
                for (const SkewKind kind : {SkewKind::Colour, SkewKind::Wet, SkewKind::Depth}) {
                    SCOPED_TRACE(testing::Message()
                                 << n << " into " << m << " by " << d << " kind " << int(kind));
                    std::vector<UInt32> out(size_t(std::max(m, 0L)), 0x12345678u);
                    if (kind == SkewKind::Depth)
                        skew_depth(v.data(), n, m, d, out.data(), 0x0BADF00Du);
                    else
                        skew(v.data(), n, m, d, out.data(), 0x40302010u, kind == SkewKind::Wet);
                    ASSERT_EQ(out, reference_skew(
                                       v, m, d, kind == SkewKind::Depth ? 0x0BADF00Du : 0x40302010u,
                                       kind));
                }
    }
}

// The skews' runs give the same values in every width they have (sixteen lanes where the
// processor has AVX-512, eight with AVX2, a value at a time): runs of noise, colours and depths,
// of lengths about the lanes' steps, by fractional offsets either way, and planes of colours and
// of a mask's bytes turned by angles near none and past an eighth, so that the widest form
// changes no pixel.
TEST(Skew, RunsAreTheSameInEveryLaneWidth) {
    const int widest = gSkewLanes;
    if (LUMIVAR_AVX512BW && widest < 16)
        SKIP_OR_FAIL_UNDER_CI("the processor lacks AVX-512 (F and BW) for the sixteen-lane form");
    std::vector<int> widths = {1};
    for (int lanes : {8, 16})
        if (lanes <= widest) widths.push_back(lanes);
    UInt32 seed = 4321;
    std::vector<UInt32> plane(size_t(203) * 71), mask(plane.size());
    for (UInt32& v : plane) v = seed = seed * 1664525u + 1013904223u;
    for (size_t i = 0; i < mask.size(); ++i) mask[i] = plane[i] >> 24;
    auto everything = [&] {
        std::vector<UInt32> all;
        for (const long n : {1L, 15L, 16L, 17L, 31L, 33L, 47L, 130L})
            for (const double d : {0.5, 0.0001, 0.9999, -3.3, 7.71})
                for (const int kind : {0, 1, 2}) {
                    std::vector<UInt32> out(size_t(n + 9));
                    if (kind == 2)
                        skew_depth(plane.data(), n, n + 9, d, out.data(), 0x0BADF00Du);
                    else
                        skew(plane.data(), n, n + 9, d, out.data(), 0x80402010u, kind == 1);
                    all.insert(all.end(), out.begin(), out.end());
                }
        for (const double degrees : {0.3, 30.0, -61.0})
            for (const bool bytes : {false, true}) {
                std::vector<UInt32> turned;
                EXPECT_TRUE(rotate_values(plan_rotation(203, 71, degrees * M_PI / 180),
                                          bytes ? mask : plane,
                                          bytes ? PlaneKind::Mask : PlaneKind::Colour,
                                          bytes ? 77u : 0x80402010u, turned, nullptr, 3));
                all.insert(all.end(), turned.begin(), turned.end());
            }
        return all;
    };
    std::vector<UInt32> first;
    for (const int lanes : widths) {
        gSkewLanes = lanes;
        const std::vector<UInt32> got = everything();
        gSkewLanes = widest;
        if (first.empty()) {
            first = got;
            continue;
        }
        ASSERT_EQ(got.size(), first.size());
        size_t wrong = 0, at = 0;
        for (size_t i = 0; i < got.size(); ++i)
            if (got[i] != first[i] && wrong++ == 0) at = i;
        EXPECT_EQ(wrong, 0u) << lanes << " lanes, first at " << at << ": " << std::hex << got[at]
                             << " not " << first[at];
    }
}

// A plane of noise turned on one worker and on several gives the same values for every kind
// and for angles either way and past a quarter turn; a team stopped by its progress stops
// after the report that asked.
TEST(Skew, EveryWorkerCountTurnsToTheSameValues) {
    constexpr long w = 301, h = 157;
    std::vector<UInt32> plane(static_cast<size_t>(w * h));
    UInt32 seed = 99;
    for (UInt32& v : plane) v = seed = seed * 1664525u + 1013904223u;
    for (const double degrees : {30.0, -17.5, 123.0, -160.0})
        for (const PlaneKind kind :
             {PlaneKind::Colour, PlaneKind::Wet, PlaneKind::Depth, PlaneKind::Mask}) {
            SCOPED_TRACE(testing::Message() << degrees << " kind " << int(kind));
            const ShearPlan plan = plan_rotation(w, h, degrees * M_PI / 180);
            std::vector<UInt32> one, many;
            ASSERT_TRUE(rotate_values(plan, plane, kind, 0x80402010u, one, nullptr, 1));
            for (int threads : {2, 3, 8}) {
                ASSERT_TRUE(rotate_values(plan, plane, kind, 0x80402010u, many, nullptr, threads));
                ASSERT_TRUE(many == one) << threads << " workers";
            }
        }
    // A team's first report is made before its workers start; how many follow on a plane this
    // small depends on their pace (the fused form's workers may finish before another comes), so
    // the stop is asked at the first.
    static int reports;
    reports = 0;
    TurnProgress progress;
    progress.report = [](float) { return ++reports == 1; };
    std::vector<UInt32> out;
    EXPECT_FALSE(
        rotate_values(plan_rotation(w, h, 0.5), plane, PlaneKind::Colour, 0, out, &progress, 4));
    EXPECT_TRUE(progress.stopped);
    EXPECT_EQ(reports, 1);
}

// A stop already asked when a turn begins (Escape waiting in the queue) ends it on any team,
// also when the calling thread would take none of a pass's rows: workers already awake take a
// small plane's few steps before it arrives.
TEST(Skew, AStopAskedBeforeTheTurnEndsItOnAnyTeam) {
    constexpr long w = 9, h = 3;
    const std::vector<UInt32> plane(static_cast<size_t>(w * h), 0xFF102030u);
    for (int threads : {1, 2, 8})
        for (int run = 0; run < 40; ++run) {
            TurnProgress progress;
            progress.report = [](float) { return true; };
            std::vector<UInt32> out;
            ASSERT_FALSE(rotate_values(plan_rotation(w, h, 0.5), plane, PlaneKind::Colour, 0, out,
                                       &progress, threads))
                << threads << " workers, run " << run;
            EXPECT_TRUE(progress.stopped);
        }
}

// A turn made as three whole shears, a row or column at a time through the value-by-value
// reference: the rows (from the bottom, each reversed, after a half turn), the columns, the rows.
std::vector<UInt32> reference_turn(const ShearPlan& p, const std::vector<UInt32>& plane,
                                   PlaneKind kind, UInt32 fill) {
    const SkewKind k = kind == PlaneKind::Colour ? SkewKind::Colour
                       : kind == PlaneKind::Wet  ? SkewKind::Wet
                                                 : SkewKind::Depth;
    const long W = p.w, H = p.h, W1 = p.w1, H2 = p.h2, W3 = p.w3;
    const double t = p.t, s = p.s, at = std::abs(t);
    const bool positive = p.r >= 0;
    std::vector<UInt32> one(size_t(W1 * H)), two(size_t(W1 * H2)), out(size_t(W3 * H2));
    for (long j = 0; j < H; ++j) {
        const long from = p.half_turn ? H - 1 - j : j;
        std::vector<UInt32> row(plane.begin() + from * W, plane.begin() + (from + 1) * W);
        if (p.half_turn) std::reverse(row.begin(), row.end());
        const double o = positive ? double(j) * t : double(H - 1) * at + double(j) * t;
        const std::vector<UInt32> r = reference_skew(row, W1, o, fill, k);
        std::copy(r.begin(), r.end(), one.begin() + j * W1);
    }
    const double first = positive ? double(W - 1) * s : double(H - 1) * at * s;
    for (long i = 0; i < W1; ++i) {
        std::vector<UInt32> column(static_cast<size_t>(H));
        for (long j = 0; j < H; ++j) column[size_t(j)] = one[size_t(j * W1 + i)];
        const std::vector<UInt32> c = reference_skew(column, H2, first - double(i) * s, fill, k);
        for (long r = 0; r < H2; ++r) two[size_t(r * W1 + i)] = c[size_t(r)];
    }
    double o = positive ? -double(W - 1) * s * t : double(H2 - 1) * at - double(W - 1) * s * t;
    for (long r = 0; r < H2; ++r, o += t) {
        const std::vector<UInt32> row(two.begin() + r * W1, two.begin() + (r + 1) * W1);
        const std::vector<UInt32> q = reference_skew(row, W3, o, fill, k);
        std::copy(q.begin(), q.end(), out.begin() + r * W3);
    }
    return out;
}

// Planes of odd sizes, wider and taller than the workers' bands and blocks of rows and columns
// and not a whole number of them, turned by angles either way, near and past a quarter turn,
// give the three whole shears' values on one worker and on several, for every kind.
TEST(Skew, TurnsMatchThreeWholeShears) {
    struct Case {
        long w, h;
        double degrees;
    };
    const Case cases[] = {{37, 23, 30},   {101, 67, -17.5}, {67, 101, 123}, {45, 90, -160},
                          {83, 41, 89.9}, {50, 33, 45},     {19, 130, -75}, {1, 9, 30},
                          {9, 1, -30},    {64, 48, 0.3}};
    for (const Case& c : cases) {
        std::vector<UInt32> plane(static_cast<size_t>(c.w * c.h));
        UInt32 seed = UInt32(c.w * 131 + c.h);
        for (UInt32& v : plane) {
            seed = seed * 1664525u + 1013904223u;
            v = seed % 5 == 0 ? 0u : seed % 7 == 0 ? 0xFFFFFFFFu : seed;
        }
        const ShearPlan plan = plan_rotation(c.w, c.h, c.degrees * M_PI / 180);
        for (const PlaneKind kind :
             {PlaneKind::Colour, PlaneKind::Wet, PlaneKind::Depth, PlaneKind::Mask}) {
            const std::vector<UInt32> want = reference_turn(plan, plane, kind, 0x80402010u);
            for (int threads : {1, 3}) {
                SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " by " << c.degrees
                                                << " kind " << int(kind) << " on " << threads);
                std::vector<UInt32> got;
                ASSERT_TRUE(rotate_values(plan, plane, kind, 0x80402010u, got, nullptr, threads));
                ASSERT_EQ(got.size(), want.size());
                for (size_t i = 0; i < want.size(); ++i)
                    ASSERT_EQ(got[i], want[i])
                        << "at " << i % size_t(plan.w3) << ", " << i / size_t(plan.w3);
            }
        }
    }
}

// Masks and depths of byte values (a layer mask's) turn to the three whole shears' values in
// doubles: by angles whose shears fall on simple fractions (tan 26.57° is 1/2, sin 53.13° is
// 4/5) and by angles whose shears do not, on one worker and on several.
TEST(Skew, ByteMasksAndDepthsTurnToTheWholeShearsValues) {
    struct Case {
        long w, h;
        double degrees;
    };
    const double half_tangent = 2 * std::atan(0.5) * 180 / M_PI;
    const Case cases[] = {{97, 61, 30},  {61, 97, -17.5},         {83, 41, half_tangent},
                          {40, 77, 123}, {57, 57, -half_tangent}, {70, 33, 89.9},
                          {33, 70, 45},  {120, 9, 7.25},          {9, 120, -61}};
    for (const Case& c : cases) {
        std::vector<UInt32> plane(static_cast<size_t>(c.w * c.h));
        UInt32 seed = UInt32(c.w * 71 + c.h);
        for (UInt32& v : plane) {
            seed = seed * 1664525u + 1013904223u;
            const UInt32 r = seed >> 24;
            v = r < 40 ? 0u : r < 80 ? 255u : r;  // runs of the ends as a mask has them
        }
        const ShearPlan plan = plan_rotation(c.w, c.h, c.degrees * M_PI / 180);
        for (const PlaneKind kind : {PlaneKind::Mask, PlaneKind::Depth})
            for (const UInt32 fill : {0u, 255u, 77u}) {
                const std::vector<UInt32> want = reference_turn(plan, plane, kind, fill);
                for (int threads : {1, 3}) {
                    SCOPED_TRACE(testing::Message()
                                 << c.w << " x " << c.h << " by " << c.degrees << " kind "
                                 << int(kind) << " fill " << fill << " on " << threads);
                    std::vector<UInt32> got;
                    ASSERT_TRUE(rotate_values(plan, plane, kind, fill, got, nullptr, threads));
                    ASSERT_EQ(got.size(), want.size());
                    for (size_t i = 0; i < want.size(); ++i)
                        ASSERT_EQ(got[i], want[i])
                            << "at " << i % size_t(plan.w3) << ", " << i / size_t(plan.w3);
                }
            }
    }
}

// The fused form (each worker makes the first shear's rows where the column shear reads them)
// gives the three passes' values: planes of odd sizes that cross the workers' bands and column
// blocks, by angles near none, an eighth, a quarter and a half turn either way, for every kind,
// of byte values (a mask's, mixed in integers) and of words, on one worker and on several.
TEST(Skew, FusedTurnsGiveTheThreePassesValues) {
    struct Case {
        long w, h;
        double degrees;
    };
    const Case cases[] = {{67, 33, 0.01},  {33, 67, -0.3},  {129, 47, 44.99}, {47, 129, 45},
                          {95, 70, -45},   {70, 95, 89.99}, {81, 40, 90},     {40, 81, -90},
                          {65, 66, 135.5}, {66, 65, 179.9}, {50, 31, 180},    {31, 50, -179.5},
                          {200, 17, 7.5},  {17, 200, -61}};
    for (const Case& c : cases) {
        const ShearPlan plan = plan_rotation(c.w, c.h, c.degrees * M_PI / 180);
        for (const bool bytes : {false, true}) {
            std::vector<UInt32> plane(static_cast<size_t>(c.w * c.h));
            UInt32 seed = UInt32(c.w * 977 + c.h) + bytes;
            for (UInt32& v : plane) {
                seed = seed * 1664525u + 1013904223u;
                const UInt32 r = seed >> 24;
                v = bytes ? (r < 50 ? 0u : r < 90 ? 255u : r) : seed % 5 == 0 ? 0u : seed;
            }
            const UInt32 fill = bytes ? 77u : 0x80402010u;
            const std::vector<PlaneKind> kinds =
                bytes ? std::vector<PlaneKind>{PlaneKind::Mask, PlaneKind::Depth}
                      : std::vector<PlaneKind>{PlaneKind::Colour, PlaneKind::Wet, PlaneKind::Depth,
                                               PlaneKind::Mask};
            for (const PlaneKind kind : kinds)
                for (int threads : {1, 3}) {
                    SCOPED_TRACE(testing::Message()
                                 << c.w << " x " << c.h << " by " << c.degrees << " kind "
                                 << int(kind) << " bytes " << bytes << " on " << threads);
                    std::vector<UInt32> want, got;
                    ASSERT_TRUE(rotate_values(plan, plane, kind, fill, want, nullptr, threads,
                                              ShearForm::ThreePasses));
                    ASSERT_TRUE(rotate_values(plan, plane, kind, fill, got, nullptr, threads,
                                              ShearForm::Fused));
                    ASSERT_EQ(got.size(), want.size());
                    const auto at = std::mismatch(got.begin(), got.end(), want.begin()).first;
                    ASSERT_TRUE(at == got.end())
                        << "at " << size_t(at - got.begin()) % size_t(plan.w3) << ", "
                        << size_t(at - got.begin()) / size_t(plan.w3);
                }
        }
    }
}

TEST(Skew, PlansNormaliseTheAngleAndSizeTheResult) {
    constexpr double kPi = 3.14159265358979323846;
    const ShearPlan zero = plan_rotation(40, 30, 0);
    EXPECT_EQ(zero.w1, 40);
    EXPECT_EQ(zero.h2, 30);
    EXPECT_EQ(zero.w3, 40);
    EXPECT_FALSE(zero.half_turn);
    const ShearPlan quarter = plan_rotation(40, 30, kPi / 2);  // no half turn: the shears do it
    EXPECT_FALSE(quarter.half_turn);
    EXPECT_EQ(quarter.w1, 70);
    EXPECT_EQ(quarter.h2, 40);
    EXPECT_EQ(quarter.w3, 30);
    const ShearPlan half = plan_rotation(40, 30, kPi);
    EXPECT_TRUE(half.half_turn);
    EXPECT_NEAR(half.r, 0, 1e-12);
    EXPECT_EQ(half.h2, 30);
    const ShearPlan back = plan_rotation(40, 30, -200 * kPi / 180);  // 160: half turn, then -20
    EXPECT_TRUE(back.half_turn);
    EXPECT_NEAR(back.r * 180 / kPi, -20, 1e-9);
}

// Quarter and half turns move whole pixels: a 3 x 2 picture's values land where the turn says.
TEST(Skew, QuarterAndHalfTurnsMoveWholePixels) {
    constexpr double kPi = 3.14159265358979323846;
    const std::vector<UInt32> in = {1, 2, 3, 4, 5, 6};  // rows {1 2 3} {4 5 6}, opaque
    struct Case {
        double degrees;
        long w, h;
        std::vector<UInt32> want;
    };
    const Case cases[] = {
        {0, 3, 2, {1, 2, 3, 4, 5, 6}},
        {90, 2, 3, {3, 6, 2, 5, 1, 4}},  // counter-clockwise
        {-90, 2, 3, {4, 1, 5, 2, 6, 3}},
        {270, 2, 3, {4, 1, 5, 2, 6, 3}},
        {180, 3, 2, {6, 5, 4, 3, 2, 1}},
    };
    for (const Case& c : cases) {
        const ShearPlan p = plan_rotation(3, 2, c.degrees * kPi / 180);
        std::vector<UInt32> out;
        ASSERT_TRUE(rotate_values(p, in, PlaneKind::Colour, kFill, out)) << c.degrees;
        EXPECT_EQ(p.w3, c.w) << c.degrees;
        EXPECT_EQ(p.h2, c.h) << c.degrees;
        EXPECT_EQ(out, c.want) << c.degrees;
    }
}

char gEditArea;
std::vector<short> gAlerts;
bool gCommitAnswer = true;

// A current 40 x 60 document with a view, undo and the two script commands.
class Rotating : public ScriptLibraryFile {
protected:
    void SetUp() override {
        ScriptLibraryFile::SetUp();
        TestSetPhysicalMemorySize(512L << 20);
        ITileManager::finalize();
        ASSERT_TRUE(ITileManager::instance()->init_tiles());
        ITileManager::instance()->SetPhysicalMemoryUsage(20);
        DocumentServices s{};
        install_selection_document_services(s);
        s.stop_alert = [](short n) -> short {
            gAlerts.push_back(n);
            return 1;
        };
        install_document_services(&s);
        install_channel_undo_services();
        UndoServices u = undo_services();
        u.copy_frisket_queue = copy_frisket_queue;
        install_undo_services(&u);
        doc = make_picture(H, W, "", 0xFFFFFFFF, false);
        ASSERT_NE(doc, nullptr);
        doc->paper_color = 0x00FFFFFF;
        doc->edit_area = reinterpret_cast<LmvrEditArea*>(&gEditArea);
        doc->view_rect = {0, 0, H, W};
        canvas::main_buffer = doc;
        gAlerts.clear();
        gCommitAnswer = true;
        rotate_background_colour = [] { return kBack; };
        commit_for_rotate = [](canvas*, bool) { return gCommitAnswer; };
        clear_script_handlers();
        install_canvas_size();
        install_rotate();
        ASSERT_TRUE(initialize_scripts());
        ASSERT_TRUE(init_parsing());
    }
    void TearDown() override {
        rotate_background_colour = nullptr;
        commit_for_rotate = nullptr;
        dispose_undo_queue(&doc->undo_queue);
        dispose_undo_queue(&doc->redo_queue);
        install_undo_services(nullptr);
        clear_script_handlers();
        terminate_script_tables();
        canvas::main_buffer = nullptr;
        doc->edit_area = nullptr;
        delete_all_friskets(doc);
        dispose_picture(doc);
        install_document_services(nullptr);
        ITileManager::instance()->cleanupTiles();
        ITileManager::finalize();
        TestSetPhysicalMemorySize(-1);
        ScriptLibraryFile::TearDown();
    }
    static UInt32 Get(picture_database& db, int x, int y) {
        UInt32 v = 0;
        RIP_pb_get(db, short(y), short(x), 1, &v);
        return v;
    }
    static void Put(picture_database& db, int x, int y, UInt32 v) { RIP_pb_put(db, short(y), short(x), 1, &v); }
    static int Channel(user_mask* m, int x, int y) {
        UInt8 v = 0;
        RIP_pb_get_mask_packed(m->pixels, short(y), short(x), 1, &v, false);
        return v;
    }
    layer* AddLayer(short left, short top, short w, short h, UInt32 colour) {
        layer* l = make_picture_scrap(h, w, 0xFF000000u);
        l->bounds = {top, left, short(top + h), short(left + w)};
        l->origin_h = left;
        l->origin_v = top;
        std::vector<UInt32> row(size_t(w), colour);
        for (short y = 0; y < h; ++y) RIP_pb_put(l->pd, y, 0, w, row.data());
        doc->AppendChild(l);
        return l;
    }
    layer* First() { return dynamic_cast<layer*>(cruiser::FromLink(doc->children.next)); }
    // Noise from seed on the layer's colours (its bounds' size, from its planes' first value),
    // and on its mask a byte of it each; clear in a margin when asked. The values in colour
    // and mask, a row after another.
    static void PaintNoise(layer* l, UInt32 seed, bool margin, std::vector<UInt32>& colour,
                           std::vector<UInt32>& mask) {
        const short w = short(l->bounds.right - l->bounds.left);
        const short h = short(l->bounds.bottom - l->bounds.top);
        colour.assign(size_t(w) * size_t(h), 0);
        mask.assign(colour.size(), 0);
        std::vector<UInt8> bytes(static_cast<size_t>(w));
        for (short y = 0; y < h; ++y) {
            UInt32* row = &colour[size_t(y) * size_t(w)];
            for (short x = 0; x < w; ++x) {
                row[x] = seed = seed * 1664525u + 1013904223u;
                if (margin && (x < 20 || y < 30 || x >= w - 15 || y >= h - 25))
                    row[x] |= 0xFF000000u;
                bytes[size_t(x)] = UInt8(seed >> 13);
                mask[size_t(y) * size_t(w) + size_t(x)] = bytes[size_t(x)];
            }
            RIP_pb_put(l->pd, y, 0, w, row);
            RIP_pb_put_mask_packed(l->mask->pixels, y, 0, w, bytes.data());
        }
    }
    // A turned layer's colours and mask, row by row, against the values wanted on the turned
    // rectangle; the mask is read in the document's places, as it may have grown to cover the
    // canvas.
    static void ExpectTurned(layer* n, const ShearPlan& plan, const std::vector<UInt32>& colour,
                             const std::vector<UInt32>& mask) {
        ASSERT_NE(n->mask, nullptr);
        std::vector<UInt32> row(size_t(plan.w3));
        std::vector<UInt8> mask_row(size_t(plan.w3));
        const long ox = n->data_left + n->origin_h, oy = n->data_top + n->origin_v;
        for (long y = 0; y < plan.h2; ++y) {
            RIP_pb_get(n->pd, short(n->data_top + y), n->data_left, short(plan.w3), row.data());
            ASSERT_TRUE(std::equal(row.begin(), row.end(), colour.begin() + y * plan.w3))
                << "row " << y;
            n->mask->GetRow(short(oy + y), short(ox), short(plan.w3), mask_row.data());
            for (long x = 0; x < plan.w3; ++x)
                ASSERT_EQ(mask_row[size_t(x)], mask[size_t(y * plan.w3 + x)]) << x << ", " << y;
        }
    }
    static UInt32 LayerAt(layer* l, int x, int y) {
        UInt32 v = 0;
        RIP_pb_get(l->pd, short(y - l->origin_v), short(x - l->origin_h), 1, &v);
        return v;
    }
    std::vector<UInt32> Pixels() {
        std::vector<UInt32> v(size_t(doc->width) * size_t(doc->height));
        for (short y = 0; y < doc->height; ++y) RIP_pb_get(doc->pd, y, 0, doc->width, &v[size_t(y) * size_t(doc->width)]);
        return v;
    }
    int Records() {
        int n = 0;
        for (queue* q = doc->undo_queue.next; q && q != &doc->undo_queue; q = q->next) ++n;
        return n;
    }
    // The marks of a channel over a turned area of width x height against the turned pixels of
    // a green square on black: they agree to within the blending at the square's edges (exactly
    // when whole values moved), and their centres and amounts agree.
    static void ExpectMarksInRegister(long width, long height, bool whole,
                                      const std::function<UInt32(int, int)>& pixel,
                                      const std::function<int(int, int)>& mark) {
        double green = 0, gx = 0, gy = 0, marked = 0, mx = 0, my = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const UInt32 c = pixel(x, y);
                const double g = double((c >> 8) & 0xFF);
                const double m = mark(x, y);
                green += g, gx += g * x, gy += g * y;
                marked += m, mx += m * x, my += m * y;
                if ((c & 0xFFFFFF) == 0x00FF00) EXPECT_GE(m, whole ? 255 : 250) << x << ", " << y;
                if ((c & 0xFFFFFF) == 0) EXPECT_LE(m, whole ? 0 : 63) << x << ", " << y;
            }
        ASSERT_GT(green, 0);
        ASSERT_GT(marked, 0);
        EXPECT_NEAR(mx / marked, gx / green, 0.3);
        EXPECT_NEAR(my / marked, gy / green, 0.3);
        EXPECT_NEAR(marked / green, 1, 0.1);
    }
    // A current document of w x h in place of the fixture's (which Restore brings back).
    void Fresh(short w, short h) {
        small = doc;
        doc = make_picture(h, w, "", 0xFFFFFFFF, false);
        ASSERT_NE(doc, nullptr);
        doc->paper_color = 0x00FFFFFF;
        doc->edit_area = small->edit_area;
        doc->view_rect = {0, 0, h, w};
        canvas::main_buffer = doc;
    }
    void Restore() {
        dispose_undo_queue(&doc->undo_queue);
        dispose_undo_queue(&doc->redo_queue);
        doc->edit_area = nullptr;
        dispose_picture(doc);
        doc = small;
        canvas::main_buffer = doc;
    }
    static constexpr short H = 40, W = 60;
    canvas* doc = nullptr;
    canvas* small = nullptr;
};

// A quarter turn: the canvas swaps its sides, the background, layer, path and channel turn
// counter-clockwise; undo gives back the very pixels and places, redo the turn again.
TEST_F(Rotating, AQuarterTurnTurnsEverythingAndUndoRestoresIt) {
    Put(doc->pd, W - 1, 0, 0xFF112233);  // top right goes to top left
    layer* l = AddLayer(10, 4, 10, 6, 0x002040D0);
    user_mask* channel = new_user_mask(doc, doc, nullptr);
    ASSERT_NE(channel, nullptr);
    const UInt8 v = 200;
    RIP_pb_put_mask_packed(channel->pixels, 0, W - 1, 1, &v);
    const BPoint sq[4] = {{2 << 16, 3 << 16}, {7 << 16, 3 << 16}, {7 << 16, 8 << 16}, {2 << 16, 8 << 16}};
    frisket* f = make_polygon_frisket(sq, 4);
    f->flags = kFrisketRendered;
    insqueue(doc->friskets.previous, &f->link);
    const std::vector<UInt32> before = Pixels();
    // Both composition grids centred on the layer's middle, which turns to (7, W - 15).
    doc->golden_grid.shown = doc->layout_grid.shown = 1;
    doc->golden_grid.offset_x = doc->layout_grid.offset_x = 15.0 / W - 0.5;
    doc->golden_grid.offset_y = doc->layout_grid.offset_y = 7.0 / H - 0.5;

    ASSERT_TRUE(do_rotate_document(90, true));
    ASSERT_EQ(doc->width, H);
    ASSERT_EQ(doc->height, W);
    EXPECT_EQ(Get(doc->pd, 0, 0), 0xFF112233u);
    for (auto [x, y] : {std::pair{doc->golden_grid.offset_x, doc->golden_grid.offset_y},
                        {doc->layout_grid.offset_x, doc->layout_grid.offset_y}}) {
        EXPECT_NEAR((x + 0.5) * H, 7, 0.01);
        EXPECT_NEAR((y + 0.5) * W, W - 15, 0.01);
    }
    EXPECT_EQ(Channel(channel, 0, 0), 200);
    layer* n = First();
    ASSERT_NE(n, nullptr);
    EXPECT_NE(n, l);  // replaced, the old one kept for undo
    EXPECT_EQ(n->bounds.left, 4);
    EXPECT_EQ(n->bounds.top, W - 20);
    EXPECT_EQ(n->bounds.right, 10);
    EXPECT_EQ(n->bounds.bottom, W - 10);
    EXPECT_EQ(LayerAt(n, 4, W - 20) & 0xFFFFFF, 0x2040D0u);
    const Bounds& b = frisket_of(doc->friskets.next)->bounds;
    EXPECT_NEAR(b.min_x / 65536.0, 3, 0.01);
    EXPECT_NEAR(b.min_y / 65536.0, W - 7, 0.01);
    EXPECT_EQ(Records(), 1);

    undo(false);
    ASSERT_EQ(doc->width, W);
    ASSERT_EQ(doc->height, H);
    EXPECT_EQ(Pixels(), before);
    EXPECT_EQ(First(), l);
    EXPECT_EQ(l->bounds.left, 10);
    EXPECT_EQ(l->bounds.top, 4);
    EXPECT_EQ(Channel(channel, W - 1, 0), 200);
    EXPECT_NEAR(frisket_of(doc->friskets.next)->bounds.min_x / 65536.0, 2, 0.01);
    EXPECT_NEAR((doc->golden_grid.offset_x + 0.5) * W, 15, 0.01);
    EXPECT_NEAR((doc->layout_grid.offset_y + 0.5) * H, 7, 0.01);

    redo();
    EXPECT_EQ(doc->width, H);
    EXPECT_EQ(First(), n);
    EXPECT_EQ(n->bounds.left, 4);
    EXPECT_EQ(Get(doc->pd, 0, 0), 0xFF112233u);
}

// Any angle: the canvas grows to hold the turned picture, the new corners in the background
// colour, the middle kept; the layer's bounds hold only what shows.
TEST_F(Rotating, AnArbitraryAngleGrowsTheCanvasIntoTheBackgroundColour) {
    for (int y = H / 2 - 4; y < H / 2 + 4; ++y)
        for (int x = W / 2 - 4; x < W / 2 + 4; ++x) Put(doc->pd, x, y, 0xFF00FF00);  // blends only at its edges
    AddLayer(25, 15, 10, 10, 0x00FF0000);
    ASSERT_TRUE(do_rotate_document(30, true));
    const ShearPlan p = plan_rotation(W, H, 30 * 3.14159265358979323846 / 180);
    EXPECT_EQ(doc->width, p.w3);
    EXPECT_EQ(doc->height, p.h2);
    EXPECT_GT(doc->width, W);
    EXPECT_EQ(Get(doc->pd, 0, 0), kBack | 0xFF000000u);
    EXPECT_EQ(Get(doc->pd, doc->width - 1, doc->height - 1), kBack | 0xFF000000u);
    EXPECT_EQ(Get(doc->pd, doc->width / 2, doc->height / 2) & 0xFFFFFF, 0x00FF00u);
    layer* n = First();
    const int cx = (n->bounds.left + n->bounds.right) / 2, cy = (n->bounds.top + n->bounds.bottom) / 2;
    EXPECT_NEAR(cx, doc->width / 2, 1);
    EXPECT_NEAR(cy, doc->height / 2, 1);
    const int side = n->bounds.right - n->bounds.left;
    EXPECT_GE(side, 13);  // 10·cos 30 + 10·sin 30 = 13.7
    EXPECT_LE(side, 15);
    EXPECT_EQ(LayerAt(n, cx, cy) & 0xFFFFFF, 0xFF0000u);
    // Its corners are clear, and drawn so: the canvas shows through them.
    EXPECT_EQ(LayerAt(n, n->bounds.left, n->bounds.top) >> 24, 0xFFu);
    UInt32 shown = 0;
    pb_get_composited(doc, n->bounds.top, n->bounds.left, 1, &shown, false, false, true);
    EXPECT_EQ(shown & 0xFFFFFF, Get(doc->pd, n->bounds.left, n->bounds.top) & 0xFFFFFF);
    undo(false);
    EXPECT_EQ(doc->width, W);
    EXPECT_EQ(Get(doc->pd, W / 2, H / 2), 0xFF00FF00u);
}

// Refusals change and record nothing: a side past 32,767 (the size alert), a refused commit.
// A canvas of noise large enough for a team, turned whole by angles either way, near none and
// past a quarter turn, holds the values the three whole passes give its rows, its corners the
// background colour: its plane is read straight from its tiles and the first shear made where
// the columns read it.
TEST_F(Rotating, ACanvasTurnsToTheThreePassesValues) {
    constexpr short w = 271, h = 253;
    for (const double degrees : {0.3, 30.0, -45.0, 120.0, 180.0}) {
        SCOPED_TRACE(degrees);
        Fresh(w, h);
        UInt32 seed = 11;
        std::vector<UInt32> pixels(size_t(w) * h);
        for (short y = 0; y < h; ++y) {
            for (short x = 0; x < w; ++x)
                pixels[size_t(y) * w + size_t(x)] = seed = seed * 1664525u + 1013904223u;
            RIP_pb_put(doc->pd, y, 0, w, &pixels[size_t(y) * w]);
        }
        ASSERT_TRUE(do_rotate_document(degrees, true));
        const ShearPlan plan = plan_rotation(w, h, degrees * M_PI / 180);
        std::vector<UInt32> want;
        ASSERT_TRUE(rotate_values(plan, pixels, PlaneKind::Colour, kBack | 0xFF000000u, want,
                                  nullptr, 1, ShearForm::ThreePasses));
        ASSERT_EQ(doc->width, plan.w3);
        ASSERT_EQ(doc->height, plan.h2);
        std::vector<UInt32> row(size_t(plan.w3));
        for (long y = 0; y < plan.h2; ++y) {
            RIP_pb_get(doc->pd, short(y), 0, short(plan.w3), row.data());
            ASSERT_TRUE(std::equal(row.begin(), row.end(), want.begin() + y * plan.w3))
                << "row " << y;
        }
        Restore();
    }
}

// A channel turns by its own rotation: the canvas's channel holds, row by row, what the channel
// turned by itself holds over the turned canvas, and where no value lands it is clear, also in
// a channel whose untouched places were all set.
TEST_F(Rotating, ChannelsTurnByTheirOwnRotationIntoClearCorners) {
    for (const double degrees : {30.0, 120.0, -45.0}) {
        SCOPED_TRACE(degrees);
        Fresh(W, H);
        user_mask* channel = new_user_mask(doc, doc, nullptr);
        ASSERT_NE(channel, nullptr);
        ASSERT_TRUE(new_mask_plane(channel->pixels, W, H, 0xFFFFFFFFu));
        user_mask alone;
        ASSERT_TRUE(new_mask_plane(alone.pixels, W, H, 0xFFFFFFFFu));
        UInt32 seed = 5;
        std::vector<UInt8> row(static_cast<size_t>(W));
        for (short y = 0; y < H; ++y) {
            for (UInt8& v : row) v = UInt8((seed = seed * 1664525u + 1013904223u) >> 24);
            RIP_pb_put_mask_packed(channel->pixels, y, 0, W, row.data());
            RIP_pb_put_mask_packed(alone.pixels, y, 0, W, row.data());
        }
        ASSERT_TRUE(do_rotate_document(degrees, true));
        Rect r{0, 0, H, W};
        ASSERT_TRUE(alone.Rotate(degrees * M_PI / 180, r, 0));
        EXPECT_EQ(Channel(channel, 0, 0), 0);
        EXPECT_EQ(Channel(channel, doc->width - 1, doc->height - 1), 0);
        std::vector<UInt8> got(size_t(doc->width)), want(size_t(doc->width));
        for (short y = 0; y < doc->height; ++y) {
            RIP_pb_get_mask_packed(channel->pixels, y, 0, doc->width, got.data(), false);
            RIP_pb_get_mask_packed(alone.pixels, y, 0, doc->width, want.data(), false);
            ASSERT_EQ(got, want) << "row " << y;
        }
        Restore();
    }
}

// A channel marking a square of the canvas's pixels marks the same turned pixels, to within
// the blending at the square's edges, whatever the canvas's sizes (odd ones round the turned
// sizes the other way) and the angle's sense.
TEST_F(Rotating, ChannelsStayInRegisterWithTheTurnedPixels) {
    constexpr UInt32 kSquare = 0xFF00FF00u, kOff = 0xFF000000u;
    rotate_background_colour = [] { return kOff; };  // the grown corners are off the square too
    for (const auto& [w, h] : {std::pair<short, short>{W, H}, {61, 41}}) {
        for (const double degrees : {90.0, 30.0, 180.0, 270.0, -30.0}) {
            SCOPED_TRACE(testing::Message() << w << " x " << h << ", " << degrees);
            Fresh(w, h);
            user_mask* channel = new_user_mask(doc, doc, nullptr);
            ASSERT_NE(channel, nullptr);
            std::vector<UInt32> pixels(static_cast<size_t>(w));
            std::vector<UInt8> marks(static_cast<size_t>(w));
            for (short y = 0; y < h; ++y) {
                for (short x = 0; x < w; ++x) {
                    const bool in = x >= 9 && x < 17 && y >= 5 && y < 12;  // off the middle
                    pixels[size_t(x)] = in ? kSquare : kOff;
                    marks[size_t(x)] = in ? 255 : 0;
                }
                RIP_pb_put(doc->pd, y, 0, w, pixels.data());
                RIP_pb_put_mask_packed(channel->pixels, y, 0, w, marks.data());
            }
            ASSERT_TRUE(do_rotate_document(degrees, true));
            ExpectMarksInRegister(
                doc->width, doc->height, std::fmod(degrees, 90) == 0, [&](int x, int y) { return Get(doc->pd, x, y); },
                [&](int x, int y) { return Channel(channel, x, y); });
            Restore();
        }
    }
}

TEST_F(Rotating, RefusalsChangeNothing) {
    gCommitAnswer = false;
    EXPECT_FALSE(do_rotate_document(90, true));
    EXPECT_EQ(doc->width, W);
    EXPECT_EQ(Records(), 0);
    EXPECT_TRUE(gAlerts.empty());
    gCommitAnswer = true;
    canvas_size(true, short(24000 - H), 0, 0, short(24000 - W));
    ASSERT_EQ(doc->width, 24000);
    ASSERT_EQ(doc->height, 24000);
    const int records = Records();
    gAlerts.clear();
    EXPECT_FALSE(do_rotate_document(45, true));  // 33,941 on a side
    EXPECT_EQ(gAlerts, std::vector<short>{20});
    EXPECT_EQ(doc->width, 24000);
    EXPECT_EQ(Records(), records);
}

// A layer's channel goes with the turned layer, marking the same turned pixels.
TEST_F(Rotating, ALayersChannelsTurnWithItInRegister) {
    for (const double degrees : {90.0, 30.0, 180.0, -30.0}) {
        SCOPED_TRACE(degrees);
        layer* l = AddLayer(10, 4, 21, 13, 0x00000000);
        user_mask* channel = new_user_mask(doc, l, nullptr);
        ASSERT_NE(channel, nullptr);
        channel->name = TKVStringUTF8("Kept");
        const std::vector<UInt32> square(5, 0x0000FF00u);
        const std::vector<UInt8> marks(5, 255);
        for (short y = 3; y < 9; ++y) {
            RIP_pb_put(l->pd, short(y + l->bounds.top - l->origin_v), short(l->bounds.left + 4 - l->origin_h), 5,
                       square.data());
            RIP_pb_put_mask_packed(channel->pixels, short(y + l->bounds.top - l->origin_v),
                                   short(l->bounds.left + 4 - l->origin_h), 5, marks.data());
        }
        ASSERT_TRUE(do_rotate_document(degrees, true));
        layer* n = First();
        ASSERT_NE(n, l);
        ASSERT_NE(n->masks.next, nullptr);
        ASSERT_NE(n->masks.next, &n->masks);
        auto* turned = reinterpret_cast<user_mask*>(n->masks.next);
        EXPECT_EQ(turned->name, TKVStringUTF8("Kept"));
        EXPECT_EQ(turned->link.next, &n->masks);  // one channel, as the layer had
        const ShearPlan plan = plan_rotation(21, 13, degrees * M_PI / 180);
        ExpectMarksInRegister(
            plan.w3, plan.h2, std::fmod(degrees, 90) == 0,
            [&](int x, int y) { return Get(n->pd, n->data_left + x, n->data_top + y); },
            [&](int x, int y) { return Channel(turned, n->data_left + x, n->data_top + y); });
        undo(false);
        ASSERT_EQ(First(), l);
        EXPECT_EQ(reinterpret_cast<user_mask*>(l->masks.next), channel);
        dispose_undo_queue(&doc->redo_queue);
        set_floating_picture(doc, nullptr);
        remqueue(&l->link);
        dispose_picture(l);
    }
}

// A layer mask turns with its layer's pixels and in register with them, the marker-wet plane
// with them too; undo gives the old layer back with its own mask.
TEST_F(Rotating, AMaskedLayerTurnsWithItsMaskAndMarkerWetPlane) {
    struct Case {
        double degrees;
        int shown_x, shown_y, hidden_x, hidden_y;  // offsets from the new bounds' middle
    };
    // The mask shows the layer's left half: a quarter turn counter-clockwise takes it to the
    // bottom, a half turn to the right, 30 degrees to the lower left.
    const Case cases[] = {{90, 0, 6, 0, -6}, {180, 6, 0, -6, 0}, {30, -5, 3, 5, -3}};
    for (const Case& c : cases) {
        layer* l = AddLayer(10, 10, 24, 12, 0x00336699);
        ASSERT_TRUE(initialize_layer_mask(l, l->bounds, l->bounds, 0));
        std::vector<UInt8> half(24, 0);
        std::fill(half.begin(), half.begin() + 12, UInt8(255));
        for (short y = 0; y < 12; ++y) RIP_pb_put_mask_packed(l->mask->pixels, y, 0, 24, half.data());
        picture_database::new_database(l->td, l, l->width, l->height, 0, 0, true, 0, 4294967295.0);
        ASSERT_TRUE(l->td.valid());
        const UInt32 wet = 0x01020304;
        for (short y = 0; y < 12; ++y)
            for (short x = 0; x < 24; ++x) Put(l->td, x, y, wet);
        l->selected = 1;
        set_floating_picture(doc, l);
        ASSERT_TRUE(perform_rotate(c.degrees)) << c.degrees;
        layer* n = First();
        ASSERT_NE(n, l);
        ASSERT_NE(n->mask, nullptr) << c.degrees;
        const int mx = (n->bounds.left + n->bounds.right) / 2, my = (n->bounds.top + n->bounds.bottom) / 2;
        UInt8 shown = 0, hidden = 1;
        n->mask->GetRow(short(my + c.shown_y), short(mx + c.shown_x), 1, &shown);
        n->mask->GetRow(short(my + c.hidden_y), short(mx + c.hidden_x), 1, &hidden);
        EXPECT_EQ(shown, 255) << c.degrees;
        EXPECT_EQ(hidden, 0) << c.degrees;
        // In register: wherever the turned layer is opaque and the mask's edge is not near, the
        // mask is whole; the turned mask reaches the whole canvas.
        const Rect f = n->mask->GetFullRect();
        EXPECT_LE(f.left, 0);
        EXPECT_GE(f.right, W);
        ASSERT_TRUE(n->td.valid()) << c.degrees;
        EXPECT_EQ(LayerAt(n, mx, my) >> 24, 0u);
        UInt32 turned_wet = 0;
        RIP_pb_get(n->td, short(my - n->origin_v), short(mx - n->origin_h), 1, &turned_wet);
        EXPECT_EQ(turned_wet, wet) << c.degrees;
        undo(false);
        ASSERT_EQ(First(), l);
        UInt8 left = 0;
        l->mask->GetRow(12, 12, 1, &left);
        EXPECT_EQ(left, 255);
        dispose_undo_queue(&doc->redo_queue);
        set_floating_picture(doc, nullptr);
        remqueue(&l->link);
        dispose_picture(l);
    }
}

std::vector<float> gReports;
int gStopAfter = 0;
std::vector<UInt32> gDelays;  // of each progress display the turns started

// A turn stopped at the progress display leaves the document as it was, records nothing and
// shows no alert; left to run, its reports climb to the end.
// A layer of noise in a clear margin, taller and wider than a tile, with a mask of noise, placed
// off the tiles' rows, turns to the values its planes' rows read one by one give when turned
// (its planes are read and written whole across the tiles' seams), bounded by what shows. Turned
// again with other pixels, on the planes the turn before kept, and after those went back with
// the tile memory's reserve, it turns to its own values alone.
TEST_F(Rotating, ALayerAcrossTileSeamsTurnsToItsRowsTurnedValues) {
    constexpr short w = 310, h = 500;
    layer* l = AddLayer(7, 5, w, h, 0);
    ASSERT_TRUE(initialize_layer_mask(l, l->bounds, l->bounds, 0));
    for (const UInt32 start : {4321u, 77u, 5u}) {
        SCOPED_TRACE(start);
        if (start == 5u) TileMemory::ReturnReserve();
        std::vector<UInt32> colour, mask;
        // A clear margin, so that the turned bounds lie inside the turned rectangle.
        PaintNoise(l, start, true, colour, mask);
        l->selected = 1;
        set_floating_picture(doc, l);
        ASSERT_TRUE(perform_rotate(30));
        const ShearPlan plan = plan_rotation(w, h, 30 * M_PI / 180);
        std::vector<UInt32> want_colour, want_mask;
        ASSERT_TRUE(
            rotate_values(plan, colour, PlaneKind::Colour, 0xFF000000u, want_colour, nullptr, 1));
        ASSERT_TRUE(rotate_values(plan, mask, PlaneKind::Mask, 0, want_mask, nullptr, 1));
        layer* n = First();
        ASSERT_NE(n, l);
        ASSERT_NE(n->mask, nullptr);
        ASSERT_NO_FATAL_FAILURE(ExpectTurned(n, plan, want_colour, want_mask));
        // The bounds hold the turned pixels whose transparency differs from the layer's clear.
        long top = plan.h2, left = plan.w3, bottom = -1, right = -1;
        for (long y = 0; y < plan.h2; ++y)
            for (long x = 0; x < plan.w3; ++x)
                if ((want_colour[size_t(y * plan.w3 + x)] ^ 0xFF000000u) & 0xFF000000u) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        const long ox = n->data_left + n->origin_h, oy = n->data_top + n->origin_v;
        EXPECT_EQ(n->bounds.left - ox, left);
        EXPECT_EQ(n->bounds.right - ox, right + 1);
        EXPECT_EQ(n->bounds.top - oy, top);
        EXPECT_EQ(n->bounds.bottom - oy, bottom + 1);
        undo(false);
        ASSERT_EQ(First(), l);
        dispose_undo_queue(&doc->redo_queue);
    }
}

TEST_F(Rotating, AStoppedTurnLeavesTheDocumentAsItWas) {
    DocumentServices s = document_services();
    s.wk_fraction = [](float f) {
        gReports.push_back(f);
        return gStopAfter > 0 && int(gReports.size()) >= gStopAfter;
    };
    // The display shows after half a second, not the usual delay, so that a turn can be stopped.
    gDelays.clear();
    s.wk_start_after = [](const unsigned char*, UInt32 delay) { gDelays.push_back(delay); };
    install_document_services(&s);
    Put(doc->pd, 3, 3, 0xFF123456);
    const std::vector<UInt32> before = Pixels();
    layer* l = AddLayer(5, 5, 30, 20, 0x00AA0000);
    for (auto [stop_after, canvas_too] : {std::pair{1, true}, {4, true}, {3, false}}) {
        gReports.clear();
        gStopAfter = stop_after;
        l->selected = 1;
        set_floating_picture(doc, l);
        EXPECT_FALSE(canvas_too ? do_rotate_document(30, true) : perform_rotate(30)) << stop_after;
        EXPECT_EQ(int(gReports.size()), stop_after);
        EXPECT_EQ(doc->width, W);
        EXPECT_EQ(Pixels(), before);
        EXPECT_EQ(First(), l);
        EXPECT_EQ(l->bounds.left, 5);
        EXPECT_EQ(Records(), 0);
        EXPECT_TRUE(gAlerts.empty());
    }
    gReports.clear();
    gStopAfter = 0;
    ASSERT_TRUE(do_rotate_document(30, true));
    ASSERT_GT(gReports.size(), 2u);
    EXPECT_TRUE(std::is_sorted(gReports.begin(), gReports.end()));
    EXPECT_LE(gReports.back(), 1.0f);
    EXPECT_GT(gReports.back(), 0.5f);
    EXPECT_EQ(gDelays, std::vector<UInt32>(4, 30u));
}

// A layer of noise with a mask of noise, both across the tiles' seams and large enough for a team,
// turned by angles near none, an eighth, a quarter and a half turn either way, turns to the
// values the three whole passes give its rows: the turn reads its planes straight from their
// tiles and makes the first shear where the columns read it. A stop asked part way through
// leaves the document as it was.
TEST_F(Rotating, ALayerTurnsToTheThreePassesValuesAtAnyAngle) {
    constexpr short w = 263, h = 251;
    layer* l = AddLayer(3, 2, w, h, 0);
    ASSERT_TRUE(initialize_layer_mask(l, l->bounds, l->bounds, 0));
    std::vector<UInt32> colour, mask;
    PaintNoise(l, 2027, false, colour, mask);
    for (const double degrees : {0.2, 45.0, -45.0, 90.0, -89.9, 135.0, 180.0, -179.5}) {
        SCOPED_TRACE(degrees);
        l->selected = 1;
        set_floating_picture(doc, l);
        ASSERT_TRUE(perform_rotate(degrees));
        const ShearPlan plan = plan_rotation(w, h, degrees * M_PI / 180);
        std::vector<UInt32> want_colour, want_mask;
        ASSERT_TRUE(rotate_values(plan, colour, PlaneKind::Colour, 0xFF000000u, want_colour,
                                  nullptr, 1, ShearForm::ThreePasses));
        ASSERT_TRUE(rotate_values(plan, mask, PlaneKind::Mask, 0, want_mask, nullptr, 1,
                                  ShearForm::ThreePasses));
        layer* n = First();
        ASSERT_NE(n, l);
        ASSERT_NE(n->mask, nullptr);
        ASSERT_NO_FATAL_FAILURE(ExpectTurned(n, plan, want_colour, want_mask));
        undo(false);
        ASSERT_EQ(First(), l);
        dispose_undo_queue(&doc->redo_queue);
    }
    DocumentServices s = document_services();
    s.wk_fraction = [](float f) {
        gReports.push_back(f);
        return gStopAfter > 0 && int(gReports.size()) >= gStopAfter;
    };
    s.wk_start_after = [](const unsigned char*, UInt32) {};
    install_document_services(&s);
    gReports.clear();
    // A team reports as its first worker finds rows done, so that how many reports come within
    // a plane depends on the workers' pace; each plane reports once before its team starts: the
    // second report comes within the colours or as the mask begins.
    gStopAfter = 2;
    const std::vector<UInt32> before = Pixels();
    l->selected = 1;
    set_floating_picture(doc, l);
    EXPECT_FALSE(perform_rotate(30));
    gStopAfter = 0;
    EXPECT_EQ(int(gReports.size()), 2);
    EXPECT_EQ(First(), l);
    EXPECT_EQ(Records(), 0);
    EXPECT_TRUE(gAlerts.empty());
    EXPECT_EQ(Pixels(), before);
    std::vector<UInt32> row(w);
    for (short y = 0; y < h; ++y) {
        RIP_pb_get(l->pd, y, 0, w, row.data());
        ASSERT_TRUE(std::equal(row.begin(), row.end(), colour.begin() + y * w)) << "row " << y;
    }
}

TEST_F(Rotating, SelectedLayersTurnAboutTheCurrentOne) {
    layer* l = AddLayer(10, 4, 20, 6, 0x00AA0000);
    l->selected = 1;
    l->nest_level = 2;
    set_floating_picture(doc, l);
    ASSERT_TRUE(perform_rotate(-90));
    layer* n = First();
    ASSERT_NE(n, l);
    EXPECT_EQ(n->nest_level, 2);  // its depth in the stack kept
    EXPECT_EQ(doc->floating_picture, n);
    EXPECT_EQ(doc->width, W);  // the canvas stays
    EXPECT_EQ(n->bounds.right - n->bounds.left, 6);
    EXPECT_EQ(n->bounds.bottom - n->bounds.top, 20);
    EXPECT_EQ(n->bounds.left + n->bounds.right, 10 + 30);
    EXPECT_EQ(n->bounds.top + n->bounds.bottom, 4 + 10);
    undo(false);
    EXPECT_EQ(First(), l);
    EXPECT_EQ(l->bounds.right, 30);
}

// Shapes turn about the mean of their exact centres: a square from 10.25 to 20.25 turned half
// round lands on itself.
TEST_F(Rotating, ShapesTurnAboutTheirExactCentres) {
    shape* s = shape_maker::Polygon({{10.25, 10.25}, {20.25, 10.25}, {20.25, 20.25}, {10.25, 20.25}});
    shape_bounds(s);
    s->selected = 1;
    doc->AppendChild(s);
    set_floating_picture(doc, s);
    ASSERT_TRUE(perform_rotate(180));
    const control_point* cp = shape_points(s);
    EXPECT_NEAR(cp[0].anchor.x / 65536.0, 20.25, 0.01);
    EXPECT_NEAR(cp[0].anchor.y / 65536.0, 20.25, 0.01);
    EXPECT_NEAR(cp[2].anchor.x / 65536.0, 10.25, 0.01);
    EXPECT_NEAR(cp[2].anchor.y / 65536.0, 10.25, 0.01);
    undo(false);
    EXPECT_NEAR(shape_points(s)[0].anchor.x / 65536.0, 10.25, 0.01);
}

TEST_F(Rotating, TokensRoundTripPlayAndRefuseBadOnes) {
    EXPECT_EQ(round_trip_script_line(proc_canvas_rotate, kCanvasRotateToken, "canvas_rotate 30"), "canvas_rotate  30.00\n");
    EXPECT_EQ(round_trip_script_line(proc_rotate, kRotateLayersToken, "rotate -12.5"), "rotate -12.50\n");
    for (const char* line : {"canvas_rotate 400", "canvas_rotate", "canvas_rotate 1 2", "canvas_rotate x"})
        EXPECT_EQ(round_trip_script_line(proc_canvas_rotate, kCanvasRotateToken, line), "(refused)") << line;
    EXPECT_TRUE(play_script_line(proc_canvas_rotate, kCanvasRotateToken, "canvas_rotate 270", nullptr));
    EXPECT_EQ(doc->width, H);
    EXPECT_EQ(doc->height, W);
    EXPECT_EQ(Records(), 1);
    // The layers' turn is passed over without a selection or a current layer; the canvas turns
    // whenever there is a document.
    EXPECT_EQ(script_token_entry(kRotateLayersToken)->requirements, kTokenNeedsDocument | kTokenNeedsSelectionOrLayer);
    EXPECT_EQ(script_token_entry(kCanvasRotateToken)->requirements, kTokenNeedsDocument);
}

}  // namespace
