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

}  // namespace
