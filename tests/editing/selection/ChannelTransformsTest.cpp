/*
 * Checks the operations that move a channel's values about: shifting a row by a fraction,
 * flipping, and rotating. The row shift is tried on plain arrays. The flips and rotations run on a
 * mask plane whose values encode their own positions, so an expected result can be worked out from
 * the coordinates alone. Rotation also rewrites the rectangle it is given, and the tests read the
 * new plane size back from it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "document/DocumentFixture.h"
#include "editing/selection/SelectionRecords.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// The row of 3 lands in a row of 6 at offset o, and uncovered places take the fill 9. At 2.5 the
// values spread over four places: 0, (0+100)/2 = 50, (100+200)/2 = 150, 200. The two ends are not
// blended with the fill. Whatever falls outside the row is dropped, as at -1.0 and 4.0.
TEST(SkewMask, ShiftsByWholeAndFractionalOffsets) {
    const UInt8 v[3] = {0, 100, 200};
    struct Case {
        double o;
        std::vector<int> out;
    } cases[] = {
        {2.5, {9, 9, 0, 50, 150, 200}},
        {0.0, {0, 100, 200, 9, 9, 9}},
        {-1.0, {100, 200, 9, 9, 9, 9}},
        {4.0, {9, 9, 9, 9, 0, 100}},
        {7.0, {9, 9, 9, 9, 9, 9}},
        {-5.0, {9, 9, 9, 9, 9, 9}},
    };
    for (const Case& c : cases) {
        UInt8 d[6];
        skew_mask(v, 3, 6, c.o, d, 9);
        EXPECT_EQ(std::vector<int>(d, d + 6), c.out) << c.o;
    }
}

class Channels : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        doc = Current(H, W, 0xFF000000);
        ASSERT_TRUE(new_mask_plane(m.pixels, W, H, 0));
        // x stays below 16, so y * 16 + x differs at each place, and its largest value, 70, cannot
        // be confused with the fill of 255.
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) Set(x, y, UInt8(y * 16 + x));
    }
    void TearDown() override {
        // m is destroyed only after TearDown, so its plane is replaced by an empty one while the
        // document and the base fixture still exist.
        m.pixels = picture_database();
        dispose_picture(doc);
        DocumentTest::TearDown();
    }
    void Set(int x, int y, UInt8 v) { RIP_pb_put_mask_packed(m.pixels, short(y), short(x), 1, &v); }
    int At(int x, int y) {
        UInt8 v = 0;
        RIP_pb_get_mask_packed(m.pixels, short(y), short(x), 1, &v, false);
        return v;
    }
    static constexpr short H = 5, W = 7;
    canvas* doc = nullptr;
    user_mask m;
};

TEST_F(Channels, FlipsMirrorOverTheDocument) {
    ASSERT_TRUE(m.FlipHorizontal());
    EXPECT_EQ(At(0, 2), 2 * 16 + 6);
    EXPECT_EQ(At(6, 2), 2 * 16);
    ASSERT_TRUE(m.FlipVertical());
    // After both flips the corner holds what was at (6, 4): 4 * 16 + 6 = 70.
    EXPECT_EQ(At(0, 0), 4 * 16 + 6);
    EXPECT_EQ(At(3, 2), 2 * 16 + 3);  // the middle stays
}

TEST_F(Channels, RotationByNothingOrAHalfTurnMovesNoValueBetweenPlaces) {
    Rect r{10, 20, 10 + H, 20 + W};
    ASSERT_TRUE(m.Rotate(0, r, 255));
    // The new side is the old one plus 1, rounded down to even: 5 becomes 6, and 7 becomes 8.
    EXPECT_EQ(r.bottom - r.top, H + 1 - (H + 1) % 2);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) ASSERT_EQ(At(x, y), y * 16 + x);
    EXPECT_EQ(At(W, 0), 255);  // the extra column and row are fill
    EXPECT_EQ(At(0, H), 255);

    user_mask turned;
    ASSERT_TRUE(new_mask_plane(turned.pixels, W, H, 0));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const UInt8 v = UInt8(y * 16 + x);
            RIP_pb_put_mask_packed(turned.pixels, short(y), short(x), 1, &v);
        }
    Rect q{0, 0, H, W};
    ASSERT_TRUE(turned.Rotate(kPi, q, 255));
    UInt8 v = 0;
    RIP_pb_get_mask_packed(turned.pixels, 0, 0, 1, &v, false);
    // A half turn brings the opposite corner here, (6, 4), with its value 70.
    EXPECT_EQ(v, (H - 1) * 16 + (W - 1));
    RIP_pb_get_mask_packed(turned.pixels, short(H - 1), short(W - 1), 1, &v, false);
    EXPECT_EQ(v, 0);
}

TEST_F(Channels, TurnedCornersHoldTheFillAndEquivalentAnglesAgree) {
    // A uniform plane turned by 30 degrees: the turned block is whole inside, its corners fill.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) Set(x, y, 100);
    Rect r{0, 0, H, W};
    ASSERT_TRUE(m.Rotate(kPi / 6, r, 255));
    // For 30 degrees the height is int(3.5 + 4.33 + 1) = 8, already even.
    const int h2 = int(W * std::sin(kPi / 6) + H * std::cos(kPi / 6) + 1);
    const int w2 = int(W * std::cos(kPi / 6) + H * std::sin(kPi / 6) + 1);
    EXPECT_EQ(r.bottom - r.top, h2 - h2 % 2);
    EXPECT_EQ(At(0, 0), 255);
    EXPECT_EQ(At(w2 - 1, h2 - 1), 255);
    EXPECT_EQ(At(w2 / 2, h2 / 2), 100);

    user_mask a, b;
    for (user_mask* u : {&a, &b}) {
        ASSERT_TRUE(new_mask_plane(u->pixels, W, H, 0));
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const UInt8 v = UInt8(y * 16 + x);
                RIP_pb_put_mask_packed(u->pixels, short(y), short(x), 1, &v);
            }
    }
    Rect ra{0, 0, H, W}, rb{0, 0, H, W};
    // These angles differ by a full turn, so both planes must match value for value.
    ASSERT_TRUE(a.Rotate(3 * kPi / 2, ra, 0));
    ASSERT_TRUE(b.Rotate(-kPi / 2, rb, 0));
    for (int y = 0; y < ra.bottom - ra.top; ++y)
        for (int x = 0; x < ra.right - ra.left; ++x) {
            UInt8 va = 0, vb = 0;
            RIP_pb_get_mask_packed(a.pixels, short(y), short(x), 1, &va, false);
            RIP_pb_get_mask_packed(b.pixels, short(y), short(x), 1, &vb, false);
            ASSERT_EQ(va, vb) << x << "," << y;
        }
}

}  // namespace
