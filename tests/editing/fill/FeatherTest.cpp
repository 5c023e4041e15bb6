#include "editing/fill/Feather.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "document/DocumentFixture.h"
#include "scripts/registry/ScriptRegistry.h"

namespace {

constexpr Fixed F(double v) { return Fixed(v * 65536); }

class Feathering : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        InstallRecorder();
        doc = Current(60, 60, 0xFF102030);
    }
    void TearDown() override {
        dispose_picture(doc);
        DocumentTest::TearDown();
    }
    UInt8 Mask(int x, int y) { return UInt8(Get(doc->pd, y, x) >> 24); }
    void Select(int left, int top, int right, int bottom) {
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) Put(doc->pd, y, x, 0x00102030);
    }
    canvas* doc = nullptr;
};

TEST(Feather1D, AveragesTheWindowAndKeepsTheColourBytes) {
    const long n = 3;
    std::vector<UInt8> table(size_t(n) * 256);
    for (size_t s = 0; s < table.size(); ++s) table[s] = UInt8(std::min<size_t>(s / n, 255));
    feather_table = table.data();
    const UInt32 in[6] = {0xFF000001, 0xFF000002, 0x00000003, 0x00000004, 0xFF000005, 0x30000006};
    UInt32 out[6];
    feather_1d(in, out, 6, n);
    const UInt32 want[6] = {0xFF000001, 0xAA000002, 0x55000003, 0x55000004, 0x65000005, 0x30000006};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], want[i]) << i;
    feather_table = nullptr;
}

TEST_F(Feathering, TheRectangleGrowsByTheRadiusAndBothPasses) {
    struct Case {
        Rect in;
        double radius;
        Rect out;
    } cases[] = {
        {{10, 10, 20, 20}, 4, {2, 2, 28, 28}},    // 4 + 2 + 2
        {{3, 3, 20, 20}, 4, {0, 0, 28, 28}},      // clipped to the plane
        {{10, 10, 20, 20}, 2.9, {6, 6, 24, 24}},  // one pass of 5 values
        {{10, 10, 20, 20}, 10, {0, 0, 44, 44}},   // two passes of 15
    };
    for (const Case& c : cases) {
        Rect r = c.in;
        feather_frisket_rendering(&r, F(c.radius), doc, false, false);
        EXPECT_EQ(r.top, c.out.top) << c.radius;
        EXPECT_EQ(r.left, c.out.left);
        EXPECT_EQ(r.bottom, c.out.bottom);
        EXPECT_EQ(r.right, c.out.right);
    }
}

TEST_F(Feathering, EdgesRepeatAndRadiusZeroChangesNothing) {
    Select(0, 0, 20, 60);  // touches the left edge
    Rect r{0, 0, 60, 20};
    feather_frisket_rendering(&r, 0, doc, false, false);
    EXPECT_EQ(Mask(19, 5), 0);
    EXPECT_EQ(Mask(20, 5), 255);
    r = {0, 0, 60, 20};
    feather_frisket_rendering(&r, F(5), doc, false, false);
    EXPECT_EQ(Mask(0, 30), 0);   // beyond the edge counts as selected too
    EXPECT_GT(Mask(19, 30), 0);  // the free edge softens
    EXPECT_LT(Mask(20, 30), 255);
    EXPECT_EQ(Get(doc->pd, 30, 19) & 0xFFFFFF, 0x102030u);
    EXPECT_TRUE(calls.alerts.empty());
}

TEST_F(Feathering, WideFeathersKeepUnselectedPixelsUnselected) {
    // A window of 569 values of 255 overflows a 16-bit sum.
    Rect r{20, 20, 40, 40};
    feather_frisket_rendering(&r, F(400), doc, false, false);
    for (int y = 0; y < 60; y += 7)
        for (int x = 0; x < 60; x += 7) EXPECT_EQ(Mask(x, y), 255) << x << "," << y;
    Select(28, 28, 32, 32);
    r = {28, 28, 32, 32};
    feather_frisket_rendering(&r, F(400), doc, false, false);
    EXPECT_GT(Mask(30, 30), 250);  // 16 pixels spread over the whole window
}

// The passes over a byte copy of the area against the plain form a run at a time through the
// plane: the same bytes and the same changed area, across tile edges, past the plane's edges, for
// windows that divide in 16 bits and the ones that do not, and when the progress display cancels.
class FeatherForms : public DocumentTest {
protected:
    static constexpr short kH = 300, kW = 500;  // more than one tile each way
    void SetUp() override {
        DocumentTest::SetUp();
        InstallRecorder();
        fast = make_picture(kH, kW, "", 0, false);
        plain = make_picture(kH, kW, "", 0, false);
    }
    void TearDown() override {
        dispose_picture(fast);
        dispose_picture(plain);
        DocumentTest::TearDown();
    }
    // Hard-edged blocks of selection with noise in them; colour bytes that must survive.
    void Fill(unsigned seed) {
        std::mt19937 random(seed);
        std::vector<UInt32> row(kW);
        for (short y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                const bool in = ((x / 37 + y / 23) % 3) == 0;
                const UInt32 m = in ? random() % 40 : 215 + random() % 41;
                row[size_t(x)] = m << 24 | (random() & 0xFFFFFF);
            }
            RIP_pb_put(fast->pd, y, 0, kW, row.data());
            RIP_pb_put(plain->pd, y, 0, kW, row.data());
        }
    }
    void ExpectSame(const char* what) {
        std::vector<UInt32> a(kW), b(kW);
        for (short y = 0; y < kH; ++y) {
            RIP_pb_get(fast->pd, y, 0, kW, a.data());
            RIP_pb_get(plain->pd, y, 0, kW, b.data());
            for (int x = 0; x < kW; ++x)
                if (a[size_t(x)] != b[size_t(x)]) {
                    ADD_FAILURE() << what << ": differs first at " << x << "," << y << ": "
                                  << std::hex << a[size_t(x)] << " against " << b[size_t(x)];
                    return;
                }
        }
    }
    canvas* fast = nullptr;
    canvas* plain = nullptr;
};

TEST_F(FeatherForms, TheWholeAreaPassesGiveThePlainRunsBytes) {
    struct Case {
        Rect r;
        double radius;
    } cases[] = {
        {{100, 150, 200, 350}, 1},       // one pass of 3
        {{100, 150, 200, 350}, 2.9},     // one pass of 5
        {{50, 200, 260, 480}, 3},        // two passes, across tile edges
        {{0, 0, kH, kW}, 7.5},           // the whole plane: every edge repeats
        {{-20, -30, 40, 60}, 12},        // partly outside the plane
        {{250, 420, 300, 500}, 30},      // the far corner
        {{120, 200, 180, 300}, 143},     // windows of 203: no exact 16-bit division
        {{120, 200, 180, 300}, 250},     // windows of 355: sums past 16 bits
        {{10, 10, 12, 12}, 0},           // radius 0
    };
    unsigned seed = 1;
    for (const Case& c : cases) {
        Fill(seed++);
        Rect a = c.r, b = c.r;
        ASSERT_TRUE(feather_plane(fast->pd, kH, kW, &a, F(c.radius)));
        ASSERT_TRUE(feather_plane_by_runs(plain->pd, kH, kW, &b, F(c.radius)));
        EXPECT_EQ(a.top, b.top) << c.radius;
        EXPECT_EQ(a.left, b.left) << c.radius;
        EXPECT_EQ(a.bottom, b.bottom) << c.radius;
        EXPECT_EQ(a.right, b.right) << c.radius;
        ExpectSame(("radius " + std::to_string(c.radius)).c_str());
    }
    EXPECT_TRUE(calls.alerts.empty());
}

// Small planes of odd sizes, inside one tile: areas touching each edge, windows as tall as the
// plane or taller, so that the column sweep reads repeated edge rows after it has written them.
TEST_F(FeatherForms, SmallOddPlanesGiveThePlainRunsBytes) {
    struct Case {
        short h, w;
        Rect r;
        double radius;
    } cases[] = {
        {7, 5, {0, 0, 7, 5}, 1},         // the whole of a tiny plane
        {7, 5, {2, 1, 5, 4}, 3},         // two passes wider than the plane
        {31, 19, {0, 3, 9, 19}, 4},      // top and right edges
        {31, 19, {25, 0, 31, 7}, 6},     // bottom and left edges
        {97, 61, {40, 20, 41, 21}, 20},  // one pixel, windows of 29
        {97, 61, {10, 11, 87, 50}, 9},
        {33, 1, {0, 0, 33, 1}, 5},       // one column
        {1, 45, {0, 0, 1, 45}, 5},       // one row
    };
    unsigned seed = 11;
    for (const Case& c : cases) {
        canvas* one = make_picture(c.h, c.w, "", 0, false);
        canvas* two = make_picture(c.h, c.w, "", 0, false);
        std::mt19937 random(seed++);
        std::vector<UInt32> row(size_t(c.w));
        for (short y = 0; y < c.h; ++y) {
            for (short x = 0; x < c.w; ++x) {
                const UInt32 m = (x * 3 + y * 5) % 11 < 4 ? random() % 30 : 225 + random() % 31;
                row[size_t(x)] = m << 24 | (random() & 0xFFFFFF);
            }
            RIP_pb_put(one->pd, y, 0, c.w, row.data());
            RIP_pb_put(two->pd, y, 0, c.w, row.data());
        }
        Rect a = c.r, b = c.r;
        ASSERT_TRUE(feather_plane(one->pd, c.h, c.w, &a, F(c.radius)));
        ASSERT_TRUE(feather_plane_by_runs(two->pd, c.h, c.w, &b, F(c.radius)));
        EXPECT_TRUE(a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right)
            << c.h << "x" << c.w << " radius " << c.radius;
        std::vector<UInt32> p(size_t(c.w)), q(size_t(c.w));
        for (short y = 0; y < c.h; ++y) {
            RIP_pb_get(one->pd, y, 0, c.w, p.data());
            RIP_pb_get(two->pd, y, 0, c.w, q.data());
            EXPECT_EQ(p, q) << c.h << "x" << c.w << " radius " << c.radius << " row " << y;
        }
        dispose_picture(one);
        dispose_picture(two);
    }
    EXPECT_TRUE(calls.alerts.empty());
}

TEST_F(FeatherForms, ACancelLeavesTheSameBytesAsThePlainRuns) {
    static int left = 0;
    DocumentServices s = document_services();
    s.wk_fraction = [](float) { return --left < 0; };
    install_document_services(&s);
    // Cancelled in each of the four passes: rows, columns, rows, columns.
    for (int after : {40, 300, 700, 1000}) {
        Fill(unsigned(after));
        Rect a{60, 100, 240, 400}, b = a;
        left = after;
        feather_plane(fast->pd, kH, kW, &a, F(20));
        EXPECT_TRUE(aborted) << after;
        left = after;
        feather_plane_by_runs(plain->pd, kH, kW, &b, F(20));
        EXPECT_TRUE(aborted) << after;
        ExpectSame(("cancelled after " + std::to_string(after)).c_str());
    }
    aborted = false;
}

}  // namespace
