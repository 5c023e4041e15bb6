#include "editing/fill/Feather.h"

#include <gtest/gtest.h>

#include <vector>

#include "document/DocumentFixture.h"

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

// The passes of a column at a time, as single runs through feather_1d with the plane's edges
// repeated: what feathering by strips must give to the bit.
void feather_by_single_runs(picture_database& plane, short height, short width, Rect r, long C) {
    long r1 = C, r2 = 0;
    if (C > 2) r1 = r2 = C * 71 / 100;
    const long At = r.top - C, Al = r.left - C, Ab = r.bottom + C, Ar = r.right + C;
    const long Bt = At - r1, Bl = Al - r1, Bb = Ab + r1, Br = Ar + r1;
    const long Dt = Bt - r2, Dl = Bl - r2, Dr = Br + r2;
    const long W = Ar - Al, H = Ab - At;
    std::vector<UInt32> one(size_t(std::max(W, H) + 2 * r1 + 2 * r2) + 16), two(one.size());
    std::vector<UInt8> table;
    auto pass = [&](long window, long rt, long rb, long rl, long rowlen, long cl, long cr, long ct,
                    long collen) {
        table.assign(size_t(window) * 256, 0);
        for (size_t s = 0; s < table.size(); ++s) table[s] = UInt8(std::min<size_t>(s / size_t(window), 255));
        feather_table = table.data();
        for (long y = rt; y < rb; ++y) {
            xpb_get(plane, height, width, y, rl, rowlen, one.data());
            feather_1d(one.data(), two.data(), rowlen, window);
            xpb_put(plane, height, width, y, rl, rowlen, two.data());
        }
        for (long x = cl; x < cr; ++x) {
            xpb_get_column(plane, height, width, ct, x, collen, one.data());
            feather_1d(one.data(), two.data(), collen, window);
            xpb_put_column(plane, height, width, ct, x, collen, two.data());
        }
        feather_table = nullptr;
    };
    pass(2 * r1 + 1, At, Ab, Bl, W + 2 * r1, Bl, Br, Bt, H + 2 * r1);
    if (r2 > 0) pass(2 * r2 + 1, Bt, Bb, Dl, W + 2 * r1 + 2 * r2, Dl, Dr, Dt, H + 2 * r1 + 2 * r2);
}

TEST_F(Feathering, StripsGiveWhatSingleColumnsGive) {
    const short h = 131, w = 203;  // strips of 64 columns end short of the plane's width
    canvas* ours = Current(h, w, 0);
    canvas* theirs = Current(h, w, 0);
    UInt32 seed = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            seed = seed * 1103515245u + 12345u;
            // Blocks of selection with noise, and colour bytes that must come through unchanged.
            const UInt32 top = ((x / 17 + y / 13) % 3 == 0) ? 255u : (seed >> 16) & 0x3F;
            const UInt32 v = top << 24 | (seed & 0xFFFFFF);
            Put(ours->pd, y, x, v);
            Put(theirs->pd, y, x, v);
        }
    const struct {
        Rect r;
        int radius;
    } cases[] = {{{40, 50, 90, 150}, 1}, {{40, 50, 90, 150}, 2},  {{0, 0, 30, 203}, 3},
                 {{60, 180, 131, 203}, 9}, {{20, 20, 40, 40}, 40}, {{50, 60, 70, 80}, 150}};
    for (const auto& c : cases) {
        Rect r = c.r;
        ASSERT_TRUE(feather_plane(ours->pd, h, w, &r, F(c.radius)));
        feather_by_single_runs(theirs->pd, h, w, c.r, c.radius);
        int differing = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) differing += Get(ours->pd, y, x) != Get(theirs->pd, y, x);
        EXPECT_EQ(differing, 0) << "radius " << c.radius;
    }
    dispose_picture(ours);
    dispose_picture(theirs);
}

}  // namespace
