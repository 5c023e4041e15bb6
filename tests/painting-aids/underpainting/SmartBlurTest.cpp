#include "painting-aids/underpainting/SmartBlur.h"

#include <cmath>
#include <cstring>

#include "UnderpaintingFixture.h"
#include "painting-aids/underpainting/ColourMatch.h"

using namespace underpainting;

namespace {

float FloatAt(IPictureDatabase* db, int x, int y) {
    UInt32 c = 0;
    RIP_pb_get(db, short(y), short(x), 1, &c);
    float f;
    std::memcpy(&f, &c, sizeof f);
    return f;
}
void PutFloat(IPictureDatabase* db, int x, int y, float f) {
    UInt32 c;
    std::memcpy(&c, &f, sizeof c);
    RIP_pb_put(db, short(y), short(x), 1, &c);
}

using SmartBlurPlanes = UnderpaintingDocument;

}  // namespace

TEST(SmartBlurSchedule, IterationsAndStepFollowTheAmount) {
    const struct {
        float amount;
        int n;
        float dt;
    } cases[] = {{0.05f, 4, 0.4f}, {1.0f, 32, 1.0f}, {0.2f, 7, 6.4f / 7}, {0.0f, 0, 0.0f}, {-1.0f, 0, 0.0f}};
    for (const auto& c : cases) {
        EXPECT_EQ(smart_blur_iterations(c.amount), c.n) << c.amount;
        EXPECT_NEAR(smart_blur_step(c.amount), c.dt, 1e-5) << c.amount;
    }
}

TEST_F(SmartBlurPlanes, LuminanceAndGradientsOverAnArea) {
    picture_database y, g;
    picture_database::new_database(y, doc, W, H, 0xFF000000u, 0, false, 0, 0);
    picture_database::new_database(g, doc, W, H, 0xFF000000u, 0, false, 0, 0);
    ASSERT_TRUE(y.valid() && g.valid());
    Put(doc, 3, 2, 0x00FFFFFF);
    Put(doc, 4, 2, 0x00FF0000);
    const Rect a{0, 0, H, W};
    ASSERT_TRUE(ConvertRGB2Y(doc->pd, y, a));
    EXPECT_NEAR(FloatAt(y, 3, 2), 219.0f, 0.01f);
    EXPECT_NEAR(FloatAt(y, 4, 2), 65.481f, 0.01f);
    // A row 0, 1, 4, 9: the middle differences halved, the ends one-sided.
    for (int x = 0; x < 4; ++x) PutFloat(y, x, 10, float(x * x));
    const Rect row{10, 0, 11, 4};
    ASSERT_TRUE(GradientX(y, g, row));
    EXPECT_FLOAT_EQ(FloatAt(g, 0, 10), 1.0f);
    EXPECT_FLOAT_EQ(FloatAt(g, 1, 10), 2.0f);
    EXPECT_FLOAT_EQ(FloatAt(g, 2, 10), 4.0f);
    EXPECT_FLOAT_EQ(FloatAt(g, 3, 10), 5.0f);
    // Across an area one pixel wide or high there is no gradient.
    const Rect column{5, 7, 9, 8};
    ASSERT_TRUE(GradientX(y, g, column));
    for (int v = 5; v < 9; ++v) EXPECT_EQ(FloatAt(g, 7, v), 0.0f);
    ASSERT_TRUE(GradientY(y, g, row));
    for (int x = 0; x < 4; ++x) EXPECT_EQ(FloatAt(g, x, 10), 0.0f);
    // Down a column 0, 1, 4, 9.
    for (int v = 0; v < 4; ++v) PutFloat(y, 20, v, float(v * v));
    const Rect col{0, 20, 4, 21};
    ASSERT_TRUE(GradientY(y, g, col));
    EXPECT_FLOAT_EQ(FloatAt(g, 20, 0), 1.0f);
    EXPECT_FLOAT_EQ(FloatAt(g, 20, 1), 2.0f);
    EXPECT_FLOAT_EQ(FloatAt(g, 20, 3), 5.0f);
    // The column gradient cannot write into its own source.
    EXPECT_FALSE(GradientY(y, y, col));
    RIP_dispose_database(y);
    RIP_dispose_database(g);
}

TEST_F(SmartBlurPlanes, RebuildingFromTheSameLuminanceKeepsThePixel) {
    picture_database y;
    picture_database::new_database(y, doc, W, H, 0xFF000000u, 0, false, 0, 0);
    const Rect a{0, 0, H, W};
    ASSERT_TRUE(ConvertRGB2Y(doc->pd, y, a));
    ASSERT_TRUE(ConvertYCbCr2RGB(doc->pd, y, a));
    for (int v = 0; v < H; v += 7)
        for (int x = 0; x < W; x += 9) {
            const UInt32 was = Get(doc, x, v), now = [&] {
                UInt32 c = 0;
                RIP_pb_get(y, short(v), short(x), 1, &c);
                return c;
            }();
            for (int s = 0; s < 24; s += 8) EXPECT_NEAR(int((was >> s) & 0xFF), int((now >> s) & 0xFF), 1) << x << "," << v;
            EXPECT_EQ(was >> 24, now >> 24);
        }
    RIP_dispose_database(y);
}

TEST_F(SmartBlurPlanes, FlatAreaStaysAndALonePointFades) {
    // The document's top bytes (255, as a new document keeps them) are kept, not read as a mask.
    for (int v = 0; v < H; ++v)
        for (int x = 0; x < W; ++x) Put(doc, x, v, 0xFF406080);
    const std::vector<UInt32> flat = Pixels();
    ASSERT_TRUE(SmartBlur(doc, Rect{0, 0, H, W}, true, nullptr, false, 0.5f));
    EXPECT_EQ(Pixels(), flat);
    // A bright point's level lines are small circles: the flow shrinks them, the point fades
    // toward its surroundings and its hue stays. Four short steps reach a few pixels only.
    Put(doc, 30, 20, 0xFFC0E0FF);
    ASSERT_TRUE(SmartBlur(doc, Rect{0, 0, H, W}, true, nullptr, false, 0.05f));
    const UInt32 p = Get(doc, 30, 20);
    EXPECT_LT((p >> 8) & 0xFF, 0xE0u);
    EXPECT_GT((p >> 8) & 0xFF, 0x60u);
    EXPECT_GT(p & 0xFF, (p >> 16) & 0xFF);  // still bluer than red
    EXPECT_EQ(p >> 24, 0xFFu);
    // Far from the point nothing moved.
    EXPECT_EQ(Get(doc, 2, 2) & 0x00FFFFFFu, 0x00406080u);
}

TEST_F(SmartBlurPlanes, EmptyAreaOrAmountChangesNothing) {
    const std::vector<UInt32> before = Pixels();
    EXPECT_FALSE(SmartBlur(doc, Rect{5, 5, 5, 20}, true, nullptr, false, 1.0f));
    EXPECT_FALSE(SmartBlur(doc, Rect{0, 0, H, W}, true, nullptr, false, 0.0f));
    EXPECT_FALSE(SmartBlur(doc, Rect{0, 0, H, W}, true, nullptr, false, std::nanf("")));
    EXPECT_EQ(Pixels(), before);
}
