/*
 * Checks the readout text of the scale slider and the size slider at chosen values, and three
 * points of the icon fade.
 */
#include <gtest/gtest.h>

#include <string>

#include "BrushLab/views/BLCommonTab.h"
#include "brushes/controls/MediaControls.h"

namespace {

std::string Text(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

TEST(BLWindowSliders, TheScaleAndSizeReadoutsSpanTheirRanges) {
    struct Case {
        long value;
        // Values are 16.16 powers of ten: 59179 / 65536 is about 0.903, and ten to that is about
        // 8, hence 800%.
        const char* scale;
    } cases[] = {{0, "100%"}, {59179, "800%"}, {-39321, "25%"}};
    unsigned char text[256];
    for (const Case& c : cases) {
        BLScaleSlider::report(c.value, text, true);
        EXPECT_EQ(Text(text), c.scale) << c.value;
    }
    resat_taper_report_proc(433848, text, true);
    EXPECT_EQ(Text(text), "749.9");
    resat_taper_report_proc(0, text, true);
    EXPECT_EQ(Text(text), "1.0");
}

TEST(BLTransposerIcons, TheFadeGrowsInThirteenthsOfTheLevel) {
    EXPECT_EQ(BLTransposerIcon::fadeAmount(0), 0);
    // Half of 13 steps is 6.5, cut to 6, and 6 * 4096 is 24576.
    EXPECT_EQ(BLTransposerIcon::fadeAmount(50), 24576);
    EXPECT_EQ(BLTransposerIcon::fadeAmount(100), 53248);
}

}  // namespace
