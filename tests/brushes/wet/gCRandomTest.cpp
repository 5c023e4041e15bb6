// The lattice noise generator against worked values.
#include <gtest/gtest.h>

#include "brushes/wet/gCRandom.h"

namespace {

TEST(gCRandom, LatticeAndNoiseValues) {
    const gCRandom r(0);
    EXPECT_EQ(r.Rand(0), 13619u);
    EXPECT_EQ(r.Rand(1), 40156u);
    EXPECT_EQ(r.Rand(0, 0), 17236u);
    EXPECT_EQ(r.Rand(1, 0), 62336u);
    EXPECT_EQ(r.Rand(0, 1), 23151u);
    EXPECT_EQ(r.Noise(0), 13619u);
    // Coordinates carry 16 fraction bits, so 0x8000 is halfway between cells 0 and 1: 13619 +
    // (40156 - 13619) / 2 = 26887.5, cut to 26887.
    EXPECT_EQ(r.Noise(0x8000), 26887u);
    EXPECT_EQ(r.Noise(0x10000), 40156u);
    EXPECT_EQ(r.Noise(0xFFFF), 40155u);
    EXPECT_EQ(r.SNoise(0x8000u), r.Noise(0x8000));
    EXPECT_EQ(r.SNoise(0, 0), 17236u);
    EXPECT_EQ(r.SNoise(0x8000, 0x8000), 29541u);
    // Negative coordinates reach negative cells.
    EXPECT_EQ(r.SNoise(-65536, 0), 46405u);
    EXPECT_EQ(r.SNoise(-65536, 0), r.Rand(UInt32(-1), 0));
    // Whole multiples of 65536 have no fraction, so the noise equals the lattice value itself; i =
    // -3 must reach cell 0xFFFFFFFD.
    for (SInt32 i = -3; i < 4; ++i)
        EXPECT_EQ(r.SNoise(i * 65536, 2 * 65536), r.Rand(UInt32(i), 2)) << i;
}

TEST(gCRandom, SmoothingLerpAndSeeds) {
    struct Case {
        UInt32 t, smooth;
    };
    // The values follow 3t^2 - 2t^3 scaled by 65536: a quarter, 16384, gives 0.1875 - 0.03125 =
    // 0.15625, which is 10240.
    for (const Case& c : {Case{0, 0}, {16384, 10240}, {32768, 32768}, {49152, 55296}, {65535, 65535}})
        EXPECT_EQ(gCRandom::Smooth(c.t), c.smooth) << c.t;
    EXPECT_EQ(gCRandom::Lerp(7, 9000, 0), 7u);
    // The largest weight is 65535/65536, so the result falls just short of the end value: 65535 *
    // 65535 / 65536 is cut to 65534.
    EXPECT_EQ(gCRandom::Lerp(0, 65535, 65535), 65534u);
    EXPECT_EQ(gCRandom::Lerp(60000, 100, 32768), 30050u);  // towards a smaller value
    gCRandom r(1);
    EXPECT_EQ(r.Rand(0), 28218u);
    r.SetSeed(0xFFFFFFFF00000000ull);  // only the high word differs from seed 0
    EXPECT_EQ(r.Rand(0), 13619u);
    // -1 widens to 64 set bits, so both halves read back as all ones.
    r.Reset(-1);
    EXPECT_EQ(r.LowSeed(), 0xFFFFFFFFu);
    EXPECT_EQ(r.HighSeed(), 0xFFFFFFFFu);
    const gCRandom a(5), b(5);
    EXPECT_EQ(a.SNoise(123456, -98765), b.SNoise(123456, -98765));
    EXPECT_EQ(a.SNoise(123456, -98765), a.SNoise(123456, -98765));
}

}  // namespace
