/*
 * Checks colour matching by its statistics rather than by exact pixels. A picture is coded to
 * YCbCr, the mean and deviation of each channel are taken, the matching under test runs, and the
 * statistics are taken again and compared with the expected ones. The lower-level tests pin the
 * coding itself and the channel arithmetic with small worked numbers, on which the later
 * tolerances rest. Channel indices run from the top byte down: 0 is the top byte, 1 is Y, 2 is Cb
 * and 3 is Cr.
 */
#include "painting-aids/underpainting/ColourMatch.h"

#include "UnderpaintingFixture.h"

using namespace underpainting;

namespace {

using ColourMatching = UnderpaintingDocument;

// Codes the whole picture into a scratch database of the same size and measures that, so the
// picture itself is only read. The scratch database is disposed before returning; the statistics
// are returned by value and don't depend on it.
ChannelStats CodedStats(picture* p) {
    picture_database coded;
    picture_database::new_database(coded, p, p->width, p->height, 0xFF000000u, 0, false, 0, 0);
    const Rect a{0, 0, p->height, p->width};
    RGB2YCbCr(p->pd, coded, a);
    ChannelStats s;
    // Index 0, the top byte, is left out because it carries no colour.
    const bool use[4] = {false, true, true, true};
    GetChannelStatistics(coded, a, use, s);
    RIP_dispose_database(coded);
    return s;
}

}  // namespace

TEST(YCbCrCoding, CodesWithTheStudioRangeAndTruncation) {
    const struct {
        UInt32 rgb, ycbcr;
    } cases[] = {
        {0x00FFFFFF, 0x00EB8080},  // white: Y 235, no colour
        {0x00000000, 0x00108080},  // black: Y 16
        {0x7FFF0000, 0x7F515BF0},  // red, its top byte carried through
        {0x000000FF, 0x0029F06F},  // blue
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rgb_to_ycbcr(c.rgb), c.ycbcr) << std::hex << c.rgb;
        // The way back is compared within 2 for each colour byte because coding to whole bytes
        // loses fractions; the top byte takes no part in the arithmetic and must return exactly.
        const UInt32 back = ycbcr_to_rgb(c.ycbcr);
        EXPECT_EQ(back >> 24, c.rgb >> 24);
        for (int s = 0; s < 24; s += 8) EXPECT_NEAR(int((back >> s) & 0xFF), int((c.rgb >> s) & 0xFF), 2) << std::hex << c.rgb;
    }
}

TEST_F(ColourMatching, StatisticsAndMatchingOfChosenChannels) {
    picture_database db;
    picture_database::new_database(db, doc, W, H, 0xFF000000u, 0, false, 0, 0);
    // Two values, 100 and 200, in the Y byte; the others constant.
    const Rect a{0, 0, 2, 2};
    // Y is the second byte: 0x64 is 100 and 0xC8 is 200, so the mean is 150 and each value lies 50
    // away from it.
    const UInt32 px[4] = {0x11648080, 0x11C88080, 0x11648080, 0x11C88080};
    for (int i = 0; i < 4; ++i) RIP_pb_put(db, short(i / 2), short(i % 2), 1, &px[i]);
    const bool y_only[4] = {false, true, false, false};
    ChannelStats s;
    s.mean[2] = -7;  // not chosen: left alone
    GetChannelStatistics(db, a, y_only, s);
    EXPECT_DOUBLE_EQ(s.mean[1], 150);
    EXPECT_DOUBLE_EQ(s.dev[1], 50);
    EXPECT_DOUBLE_EQ(s.mean[2], -7);
    ChannelStats goal;
    goal.mean[1] = 100, goal.dev[1] = 10;
    // Each value is taken relative to the source mean, scaled by the ratio of deviations and set
    // on the goal mean: (100 - 150) * 10 / 50 + 100 = 90, and 200 gives 110. The other bytes, 0x11
    // and 0x80, must come through untouched.
    ASSERT_TRUE(MatchChannels(db, a, y_only, goal, s));
    UInt32 out[2];
    RIP_pb_get(db, 0, 0, 2, out);
    EXPECT_EQ(out[0], 0x115A8080u);  // 90
    EXPECT_EQ(out[1], 0x116E8080u);  // 110
    // A source without spread divides by 1, not by its deviation.
    ChannelStats flat;
    // The database now holds 90 and 110 from the match above. With a divisor of 1 they become (90
    // - 90) * 2 + 0 = 0 and (110 - 90) * 2 + 0 = 40.
    flat.mean[1] = 90, flat.dev[1] = 0;
    goal.mean[1] = 0, goal.dev[1] = 2;
    ASSERT_TRUE(MatchChannels(db, a, y_only, goal, flat));
    RIP_pb_get(db, 0, 0, 2, out);
    EXPECT_EQ((out[0] >> 16) & 0xFF, 0u);
    EXPECT_EQ((out[1] >> 16) & 0xFF, 40u);
    RIP_dispose_database(db);
}

TEST_F(ColourMatching, FullWeightSchemeGivesItsStatistics) {
    const UnderpaintingColorScheme& five = color_scheme(5);
    ASSERT_TRUE(MatchColourToPreset(five, doc, Rect{0, 0, H, W}, true));
    const ChannelStats s = CodedStats(doc);
    // The results are rounded to bytes and coded once more for measuring, so the scheme's numbers
    // can only be met within a tolerance.
    EXPECT_NEAR(s.mean[1], five.y_mean, 1.5);
    EXPECT_NEAR(s.dev[1], five.y_dev, 1.5);
    EXPECT_NEAR(s.mean[2], five.cb_mean, 1.5);
    EXPECT_NEAR(s.dev[2], five.cb_dev, 1.5);
    EXPECT_NEAR(s.mean[3], five.cr_mean, 1.5);
    EXPECT_NEAR(s.dev[3], five.cr_dev, 1.5);
}

// The Plain scheme keeps the picture's own colours: its statistics stay, and no channel is
// flattened to its mean.
TEST_F(ColourMatching, ThePlainSchemeKeepsThePicture) {
    const ChannelStats before = CodedStats(doc);
    const std::vector<UInt32> was = Pixels();
    ASSERT_TRUE(MatchColourToPreset(color_scheme(1), doc, Rect{0, 0, H, W}, true));
    const ChannelStats after = CodedStats(doc);
    for (int c = 1; c < 4; ++c) {
        EXPECT_NEAR(after.mean[c], before.mean[c], 1.0) << c;
        EXPECT_NEAR(after.dev[c], before.dev[c], 1.0) << c;
    }
    // Equal statistics alone would not prove that pixels kept their places and colours, so a
    // sample of pixels is compared too.
    const std::vector<UInt32> now = Pixels();
    for (size_t i = 0; i < now.size(); i += 13)
        for (int s = 0; s < 24; s += 8)
            EXPECT_NEAR(int((now[i] >> s) & 0xFF), int((was[i] >> s) & 0xFF), 3) << i;
}

TEST_F(ColourMatching, AnotherPictureDrawsTheMeansTowardItsOwn) {
    // make_picture takes the height first: this is 20 high and 30 wide, a different size from the
    // document, since only the statistics of the source matter here.
    picture* other = make_picture(20, 30, "", 0xFFFFFFFF, false);
    ASSERT_NE(other, nullptr);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) Put(other, x, y, 0x00C02010 + UInt32(x));
    const ChannelStats before = CodedStats(doc), goal = CodedStats(other);
    ASSERT_TRUE(MatchColour(other, doc, Rect{0, 0, H, W}, true, 1, 1, 0.5, 0.5));
    const ChannelStats after = CodedStats(doc);
    for (int c = 1; c < 4; ++c) {
        // Half of the distance should remain; 0.6 plus 1 leaves room for rounding, also where the
        // two means lie close together from the start.
        EXPECT_LT(std::abs(after.mean[c] - goal.mean[c]), std::abs(before.mean[c] - goal.mean[c]) * 0.6 + 1) << c;
        EXPECT_NEAR(after.mean[c], (before.mean[c] + goal.mean[c]) / 2, 2.0) << c;
    }
    // The effect's form: intensity 0 leaves the picture as it was, up to the coding's rounding.
    const std::vector<UInt32> now = Pixels();
    // The last argument is the intensity. At 0 it cancels the two sliders set to 1, so the pixels
    // just matched must stay.
    ASSERT_TRUE(DoColorMatchEffect(other, doc, Rect{0, 0, H, W}, true, nullptr, false, 1, 0, 1, 0, 0));
    const std::vector<UInt32> again = Pixels();
    for (size_t i = 0; i < now.size(); i += 37)
        for (int s = 0; s < 24; s += 8) EXPECT_NEAR(int((now[i] >> s) & 0xFF), int((again[i] >> s) & 0xFF), 3);
    dispose_picture(other);
}

// The Match Color effect's statistics: each channel's mean and spread move toward the source's by
// the slider's amount times the intensity, and the spread is then scaled by one plus the variance
// slider times the intensity; brightness and colour go separately.
TEST_F(ColourMatching, MatchColorMovesEachChannelsMeanAndSpreadByItsSliders) {
    // Eight steps across, down and diagonally give each channel a spread of its own. The largest
    // value painted is 150 + 7 * 6 = 192, so no channel spills into its neighbour.
    auto paint = [](picture* p, int r0, int g0, int b0, int step) {
        for (int y = 0; y < p->height; ++y)
            for (int x = 0; x < p->width; ++x)
                Put(p, x, y,
                    UInt32(r0 + (x % 8) * step) << 16 | UInt32(g0 + (y % 8) * step) << 8 |
                        UInt32(b0 + ((x + y) % 8) * step));
    };
    struct Case {
        double Y, Y_std, CbCr, CbCr_std, intensity;
    } cases[] = {{0, 0, 0, 0, 1},      {1, 0, 0, 0, 1},   {0, 0, 1, 0, 1},
                 {1, 0.5, 1, -0.5, 1}, {1, 1, 1, 1, 0.5}, {0.5, 0, 0.25, 0, 1}};
    picture* source = make_picture(24, 24, "", 0xFFFFFFFF, false);
    ASSERT_NE(source, nullptr);
    paint(source, 150, 70, 110, 6);
    const ChannelStats goal = CodedStats(source);
    for (const Case& c : cases) {
        // A fresh target for each case, because the effect changes the picture and the expected
        // values are reckoned from unadjusted statistics.
        picture* target = make_picture(24, 32, "", 0xFFFFFFFF, false);
        ASSERT_NE(target, nullptr);
        paint(target, 90, 120, 80, 3);
        const ChannelStats own = CodedStats(target);
        ASSERT_TRUE(DoColorMatchEffect(source, target, Rect{0, 0, 24, 32}, true, nullptr, false,
                                       c.Y, c.Y_std, c.CbCr, c.CbCr_std, c.intensity));
        const ChannelStats now = CodedStats(target);
        for (int ch = 1; ch < 4; ++ch) {
            // Channel 1 follows the Y sliders, 2 and 3 the CbCr ones. For {1, 1, 1, 1, 0.5} the
            // weight is 0.5 and the spread factor 1.5: the mean goes half way, and the half-way
            // deviation is then widened by half.
            const double w = (ch == 1 ? c.Y : c.CbCr) * c.intensity,
                         spread = 1 + (ch == 1 ? c.Y_std : c.CbCr_std) * c.intensity;
            EXPECT_NEAR(now.mean[ch], own.mean[ch] + (goal.mean[ch] - own.mean[ch]) * w, 1.5)
                << "channel " << ch << " Y " << c.Y << " colour " << c.CbCr << " intensity "
                << c.intensity;
            EXPECT_NEAR(now.dev[ch], (own.dev[ch] + (goal.dev[ch] - own.dev[ch]) * w) * spread, 1.5)
                << "channel " << ch << " Y " << c.Y << " colour " << c.CbCr << " intensity "
                << c.intensity;
        }
        dispose_picture(target);
    }
    dispose_picture(source);
}
