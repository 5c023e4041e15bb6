#include "effects/colour/PopArtScreen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "LumivarRIPLib/Source/ColorConversions.h"

namespace {

SInt32 J_of(double contrast) { return SInt32(std::trunc(contrast * contrast * 65536.0 + 0.5)); }

TEST(PopArtFill, TheHalftoneRule) {
    const UInt32 dot = 0x00102030, bg = 0x00F0E0D0;
    struct Case {
        int v;
        UInt8 g;
        double contrast;
        UInt32 want;
    } cases[] = {
        {255, 255, 3.0, bg},                              // K = 2603: the background
        {0, 0, 3.0, dot},                                 // far below: the dot colour
        {100, 0, 0.0, mix_colors(dot, bg, 128 * 257)},    // no contrast: the half mix
        {245, 0, 1.0, mix_colors(dot, bg, 128 * 257)},    // v + G' = 245: K = 128
        {244, 0, 1.0, mix_colors(dot, bg, 127 * 257)},    // one below: floor(-1) + 128
    };
    for (const Case& c : cases)
        EXPECT_EQ(pop_art_pixel(0xAB000000, c.v, c.g, J_of(c.contrast), dot, bg), 0xAB000000u | c.want)
            << c.v << " " << int(c.g) << " " << c.contrast;
}

TEST(PopArtFill, ThePatternTilesAndInvertsWithinItsOwnRange) {
    // A 3 x 2 texture: header (width at 2, height at 4, data offset at 18) then its bytes.
    std::vector<UInt8> record(22 + 6, 0);
    const SInt16 w = 3, h = 2;
    const SInt32 offset = 22;
    std::memcpy(&record[2], &w, 2);
    std::memcpy(&record[4], &h, 2);
    std::memcpy(&record[18], &offset, 4);
    const UInt8 texels[6] = {10, 20, 30, 40, 50, 60};
    std::memcpy(&record[22], texels, 6);
    pop_art_inverted = false;
    ASSERT_TRUE(load_pop_art_pattern_from(record.data(), record.size()));
    UInt8 out[5];
    pop_art_grain_get(3, -1, 5, out);  // row 1, from column 2, wrapping
    EXPECT_EQ(std::vector<UInt8>(out, out + 5), (std::vector<UInt8>{60, 40, 50, 60, 40}));
    pop_art_inverted = true;
    ASSERT_TRUE(load_pop_art_pattern_from(record.data(), record.size()));
    pop_art_grain_get(0, 0, 3, out);
    EXPECT_EQ(std::vector<UInt8>(out, out + 3), (std::vector<UInt8>{60, 50, 40})) << "lo + hi - v";
    pop_art_inverted = false;
    // Sizes and offsets that the bytes do not hold are refused; the pattern stays.
    std::vector<UInt8> bad = record;
    const SInt16 tall = 3000;
    std::memcpy(&bad[4], &tall, 2);
    EXPECT_FALSE(load_pop_art_pattern_from(bad.data(), bad.size()));
    bad = record;
    const SInt32 far = 1 << 30;
    std::memcpy(&bad[18], &far, 4);
    EXPECT_FALSE(load_pop_art_pattern_from(bad.data(), bad.size()));
    EXPECT_FALSE(load_pop_art_pattern_from(record.data(), 21));
    pop_art_grain_get(0, 0, 1, out);
    EXPECT_EQ(out[0], 60) << "the inverted pattern loaded before stays";
}

TEST(ApplyScreen, ThreeColoursFromTwoThresholds) {
    // The defaults: t1 = 281, t2 = 204; with the image as screen J is about twice the brightness.
    const short t1 = 281, t2 = 204;
    const UInt32 c1 = 0xFFFFFF, c2 = 0x008000, c3 = 0;
    struct Case {
        UInt32 pixel;
        UInt8 s;
        UInt32 want;
    } cases[] = {
        {0x12969696, 150, 0x12FFFFFF},  // 300 > 281
        {0x34787878, 120, 0x34008000},  // 240
        {0x56505050, 80, 0x56000000},   // 160
        {0x00C8C8C8, 4, 0x00000000},    // 204: at the lower threshold, the third
    };
    for (const Case& c : cases) EXPECT_EQ(apply_screen_pixel(c.pixel, c.s, t1, t2, c1, c2, c3), c.want) << std::hex << c.pixel;
    // Thresholds above 510 put everything into the second or third colour.
    EXPECT_EQ(apply_screen_pixel(0xFFFFFF, 255, 600, 100, c1, c2, c3), c2);
}

}  // namespace
