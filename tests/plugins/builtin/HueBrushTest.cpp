// The hue module's conversions and dab procedures against values worked by hand from their
// integer rules.
#include <gtest/gtest.h>

#include <vector>

#include "plugins/builtin/HueBrush/HueVectors.h"

namespace {

using namespace hue_brush;

TEST(HueBrush, PureColoursGoToHueAndBackExactly) {
    const UInt32 pure[][2] = {{0x00FF0000, 0}, {0x0000FF00, 85}, {0x000000FF, 170}};
    for (const auto& p : pure) {
        // The packed result holds hue in the top byte, then S, then V, with the pixel's own top
        // byte moved to the bottom; 0x5A stands in there to show that it survives both ways.
        const UInt32 hsv = rgb_hsv(p[0] | 0x5A000000u);
        EXPECT_EQ(hsv >> 24, p[1]) << std::hex << p[0];
        EXPECT_EQ(hsv & 0xFF, 0x5Au);  // the top byte is carried
        EXPECT_EQ(hsv_rgb(hsv), p[0] | 0x5A000000u);
    }
    // (100, 50, 50): S = 127, V = 100; back at V 114 as (114, 57, 57).
    EXPECT_EQ(rgb_hsv(0x00643232), 0x007F6400u);
    EXPECT_EQ(hsv_rgb(0x007F7200), 0x00723939u);
    // The short way round: 250 towards 5 goes forwards through 0.
    EXPECT_EQ(hue_step(250, 5, 65536), 5);
    // Forwards from 250 to 5 is 5 + 256 − 250 = 11; half of that, 5.5, loses its fraction, giving
    // 250 + 5.
    EXPECT_EQ(hue_step(250, 5, 32768), 255);
    // Backwards, 5 − 11 = −6 wraps to 250.
    EXPECT_EQ(hue_step(5, 250, 65536), 250);
}

TEST(HueBrush, EachProcedureMovesItsComponentsByItsStep) {
    // As w falls just short of 65536 and fractions are dropped, a full move ends one short: 255 ×
    // 65280 / 65536 gives 254, and 5 gives 4.
    struct row {
        BrushVectorProc proc;
        SInt32 opacity, grain;
        UInt32 colour, pixel, want;
        const char* what;
    } rows[] = {
        // Full opacity and coverage give w = 65280.
        {val_add_vector, 0x10000, 0x10000, 0, 0x11643232, 0x11723939, "V 100 + 14"},
        {val_add_vector, 0x10000, 0x10000, 0, 0x00FAFAFA, 0x00FEFEFE, "the target stops at 255: V 250 + 4"},
        {val_add_sat_sub_vector, 0x10000, 0x10000, 0, 0x00643232, 0x006A3B3B, "V 100 + 6, S 127 - 15"},
        {sat_add_vector, 0x10000, 0, 0, 0x00643232, 0x00643838, "grain 0: S 127 - 16"},
        {hue_vector, 0x10000, 0x10000, 0x0000FF00, 0x00808080, 0x00808080, "a grey stays grey"},
        {hue_sat_vector, 0x10000, 0x10000, 0x00FF0000, 0x00808080, 0x00800000, "S 0 + 254 tints the grey"},
        {hue_add_vector, 0x10000, 0x10000, 0, 0x00FF0000, 0x00FFB400, "hue 0 + 30"},
    };
    for (const row& r : rows) {
        // Two equal pixels, the second at coverage 0, so that one call shows both the change and
        // the pixel left alone.
        std::vector<UInt32> dest{r.pixel, r.pixel};
        std::vector<UInt8> cov{255, 0};
        VectorBrushMessage m{};
        // Without kVectorGrainPresent and with m.grain null, the grain comes from s.grain alone.
        m.flags = 1;
        m.count = 2;
        m.dest = dest.data();
        m.coverage = cov.data();
        // The mask bytes are the pixels' own top bytes.
        m.mask = dest.data();
        BrushStateRec s;
        s.opacity = r.opacity;
        s.grain = r.grain;
        s.cur_color = r.colour;
        r.proc(&m, &s);
        EXPECT_EQ(dest[0], r.want) << r.what << std::hex << " got " << dest[0];
        EXPECT_EQ(dest[1], r.pixel) << r.what << ": an uncovered pixel changed";
    }
}

}  // namespace
