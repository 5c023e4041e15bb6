// The radix-2 transform against a direct sum, and the synthesis: the same generator state gives
// the same pixels, the pattern wraps at its edges, a band that keeps nothing, the three kinds,
// refused edges and missing memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <utility>
#include <vector>

#include "core/CRandom.h"
#include "document/DocumentServices.h"
#include "effects/patterns/FractalSynthesis.h"
#include "tests/support/platform/MemoryTesting.h"

namespace {

// The alert lambda in SetUp captures nothing, so the numbers it receives go to this
// namespace-scope list. SetUp empties it, which lets a test compare the whole list with the alerts
// it expects.
std::vector<short> gAlerts;

class FractalSynthesis : public ::testing::Test {
protected:
    void SetUp() override {
        gAlerts.clear();
        DocumentServices s{};
        s.stop_alert = [](short n) -> short {
            gAlerts.push_back(n);
            return 1;
        };
        install_document_services(&s);
    }
    // The missing-memory test ends with a failure still armed, so the reset here keeps it from
    // reaching the allocations of whatever test runs next.
    void TearDown() override {
        TestResetAllocationFailures();
        install_document_services(nullptr);
    }
    // Seeding directly before the call makes the pixels depend on the arguments alone, however
    // many numbers earlier calls drew from the shared generator.
    static std::vector<UInt32> Make(SInt32 seed, short n, short kind, float power = -1.5f, float fs = 1,
                                    float angle = 0, float thinness = 1, float softness = 0) {
        // The fill is not a value the synthesis should produce: a pixel left untouched keeps the
        // top byte 0x12 and fails the 0xFF check in TheKindsComposeTheirChannels.
        std::vector<UInt32> out(size_t(n) * size_t(n), 0x12345678);
        set_rnd_seed(seed);
        // EXPECT rather than ASSERT, because a fatal gtest check returns void and cannot stand in
        // a function that returns a vector.
        EXPECT_TRUE(make_fractal(power, fs, angle, thinness, softness, n, nullptr, true, out.data(), kind));
        return out;
    }
    // The shift binds tighter than the mask, so 0x12345678 with shift 8 gives 0x56. The result is
    // a signed int so that callers can subtract channels and take the absolute value.
    static int Channel(UInt32 p, int shift) { return int(p >> shift & 0xFF); }
};

}  // namespace

TEST(FourierTransform, MatchesTheDirectSumWithAPositiveExponentAndUnitaryScaling) {
    for (int n : {2, 8, 64}) {
        // Complex points lie interleaved: the real part of point j at 2j, the imaginary part at 2j
        // + 1. The double copy in x stays as the input, since four1 overwrites data with its
        // result.
        std::vector<float> data(2 * size_t(n));
        std::vector<std::complex<double>> x(static_cast<size_t>(n));
        for (int j = 0; j < n; ++j) {
            x[size_t(j)] = {std::sin(j * 1.7) + 0.25, std::cos(j * 0.3) * 0.5};
            data[2 * size_t(j)] = float(x[size_t(j)].real());
            data[2 * size_t(j) + 1] = float(x[size_t(j)].imag());
        }
        ASSERT_TRUE(four1(data.data(), n));
        for (int k = 0; k < n; ++k) {
            std::complex<double> sum = 0;
            // The product starts with a double, so j * k / n is never cut to an integer. For n =
            // 8, j = 1, k = 2 the angle is +pi/2 and the factor is i; the opposite sign convention
            // would give -i.
            for (int j = 0; j < n; ++j) sum += x[size_t(j)] * std::polar(1.0, 2 * M_PI * j * k / n);
            // Dividing by the root of n, 8 for 64 points, keeps the signal's energy the same on
            // both sides.
            sum /= std::sqrt(double(n));
            EXPECT_NEAR(data[2 * size_t(k)], sum.real(), 1e-4) << n << " " << k;
            EXPECT_NEAR(data[2 * size_t(k) + 1], sum.imag(), 1e-4) << n << " " << k;
        }
    }
    // Twelve points are no power of two: the call must report failure and leave the data alone,
    // sampled here at the imaginary part of point 1.
    std::vector<float> odd(2 * 12, 1.0f);
    EXPECT_FALSE(four1(odd.data(), 12));
    EXPECT_EQ(odd[3], 1.0f);
}

TEST(FourierTransform, TheTwoDimensionalTransformIsEveryRowThenEveryColumnBitForBit) {
    // Rows first, then columns, each through the one-dimensional transform: the plain form. The
    // larger edges take the stages beyond the first blocks two at a time (1024) and one alone
    // (512).
    for (int n : {4, 8, 64, 256, 512, 1024}) {
        std::vector<float> data(2 * size_t(n) * size_t(n));
        unsigned state = 12345u + unsigned(n);
        for (float& v : data) {
            // Unsigned arithmetic wraps at 32 bits, so the sequence is well defined and the same
            // on each run.
            state = state * 1103515245u + 12345u;
            // Bits 8 to 23 give -32768 to 32767, and dividing by 1024 gives -32 to just under 32.
            // These values are exact in a float, so the input itself brings in no rounding.
            v = float(int(state >> 8 & 0xFFFF) - 32768) / 1024.0f;
        }
        std::vector<float> plain = data, column(2 * size_t(n));
        for (int r = 0; r < n; ++r) ASSERT_TRUE(four1(plain.data() + 2 * size_t(r) * size_t(n), n));
        for (int c = 0; c < n; ++c) {
            // A column is not contiguous, so it is gathered, transformed and scattered back. With
            // n = 4, row 2 of column 1 sits at 2 * (2 * 4 + 1) = 18 and 19.
            for (int k = 0; k < n; ++k)
                for (int p : {0, 1}) column[2 * size_t(k) + p] = plain[2 * (size_t(k) * n + c) + p];
            ASSERT_TRUE(four1(column.data(), n));
            for (int k = 0; k < n; ++k)
                for (int p : {0, 1}) plain[2 * (size_t(k) * n + c) + p] = column[2 * size_t(k) + p];
        }
        ASSERT_TRUE(fft2d(data.data(), n, true));
        // Counting the differences gives one failure message per edge instead of up to two million
        // at edge 1024. No tolerance is allowed, so even a changed order of additions counts.
        size_t differ = 0;
        for (size_t i = 0; i < data.size(); ++i) differ += data[i] != plain[i];
        EXPECT_EQ(differ, 0u) << "edge " << n;
    }
}

TEST(FractalDirection, TheDirectionByteIsTheSinglePrecisionArcTangentsEverywhere) {
    // The reference takes the arc tangent in double, narrows it to float, then scales a full turn
    // to 255 and truncates. For (-1, 0) the angle is pi, which scales to 127.5 and gives 127.
    auto plain = [](float dl, float du) {
        float phi = float(std::atan2(double(du), double(dl)));
        // Without this turn the lower half plane would be negative and clamp to 0. For (0, -1) the
        // angle -pi/2 becomes 3pi/2, scales to 191.25 and gives 191.
        if (phi < 0) phi = phi + 6.2831854820251465f;
        return std::clamp(int(std::trunc(phi * 255.0f / 6.2831854820251465f)), 0, 255);
    };
    std::vector<std::pair<float, float>> cases = {{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1},
                                                  {-1, -1}, {1e-30f, 1}, {3e38f, 1}, {1, -1e-7f}};
    // Every step's edges, approached from both sides, and a spread of slopes of every size.
    for (int step = 0; step <= 255; ++step) {
        // The byte changes where the scaled angle is a whole number, so the circle is cut into 255
        // parts, not 256. The small offsets land where float rounding decides between two
        // neighbouring bytes.
        const double angle = step * 2 * M_PI / 255;
        for (double off : {-1e-6, -1e-7, 0.0, 1e-7, 1e-6})
            cases.emplace_back(float(std::cos(angle + off)), float(std::sin(angle + off)));
    }
    unsigned state = 99;
    for (int i = 0; i < 200000; ++i) {
        state = state * 1103515245u + 12345u;
        // The low four bits pick a divisor from 1 to 32768 and bits 8 to 23 the numerator, so
        // slopes of very different sizes meet in one pair.
        const float dl = float(int(state >> 8 & 0xFFFF) - 32768) / float(1 << (state & 15));
        state = state * 1103515245u + 12345u;
        const float du = float(int(state >> 8 & 0xFFFF) - 32768) / float(1 << (state & 15));
        cases.emplace_back(dl, du);
    }
    for (const auto& [dl, du] : cases) ASSERT_EQ(slope_direction(dl, du), plain(dl, du)) << dl << " " << du;
}

TEST_F(FractalSynthesis, OneGeneratorStateGivesOnePatternAndAnotherADifferentOne) {
    for (short kind : {kFractalHeight, kFractalHeightAndDirection, kFractalSlopes}) {
        EXPECT_EQ(Make(77, 64, kind), Make(77, 64, kind)) << kind;
        EXPECT_NE(Make(77, 64, kind), Make(78, 64, kind)) << kind;
    }
}

// Opposite edges join: the step across the wrap is like the steps inside, in every kind and
// channel, stretched and banded or not.
TEST_F(FractalSynthesis, OppositeEdgesJoinSeamlessly) {
    struct Case {
        short kind;
        float fs, angle, thinness, softness;
    } cases[] = {{kFractalHeight, 1, 0, 1, 0},
                 {kFractalHeight, 0.1f, 0.7f, 0.3f, 0.5f},
                 {kFractalHeightAndDirection, 1, 0, 1, 0},
                 {kFractalSlopes, 0.2f, 0, 0.5f, 0.2f}};
    const int n = 128;
    for (const Case& c : cases) {
        const std::vector<UInt32> p = Make(5, short(n), c.kind, -2.0f, c.fs, c.angle, c.thinness, c.softness);
        for (int shift : {0, 8, 16}) {
            auto at = [&](int x, int y) { return Channel(p[size_t(y) * n + size_t(x)], shift); };
            double inside = 0, across = 0;
            for (int y = 0; y < n; ++y) {
                for (int x = 0; x + 1 < n; ++x) inside += std::abs(at(x + 1, y) - at(x, y));
                across += std::abs(at(0, y) - at(n - 1, y));
            }
            for (int x = 0; x < n; ++x) {
                for (int y = 0; y + 1 < n; ++y) inside += std::abs(at(x, y + 1) - at(x, y));
                across += std::abs(at(x, 0) - at(x, n - 1));
            }
            // The inner sum holds 2 * 128 * 127 = 32512 steps and the wrap only 2 * 128 = 256, so
            // each is divided by its own count before they are compared.
            inside /= 2.0 * n * (n - 1);
            across /= 2.0 * n;
            // The added 2 leaves room for rounding in nearly flat channels, where twice the inner
            // mean would be close to zero. An inner mean of 1.5 allows a wrap mean below 5.
            EXPECT_LT(across, 2.0 * inside + 2.0) << c.kind << " channel " << shift << " fs " << c.fs;
        }
    }
}

TEST_F(FractalSynthesis, TheKindsComposeTheirChannels) {
    const std::vector<UInt32> grey = Make(9, 64, kFractalHeight);
    // The same seed gives the same heights, which is what allows the two kinds to be compared
    // pixel by pixel.
    const std::vector<UInt32> direction = Make(9, 64, kFractalHeightAndDirection);
    int lo = 255, hi = 0;
    for (size_t i = 0; i < grey.size(); ++i) {
        const UInt32 g = grey[i];
        ASSERT_EQ(g >> 24, 0xFFu);
        ASSERT_EQ(Channel(g, 16), Channel(g, 0));
        ASSERT_EQ(Channel(g, 8), Channel(g, 0));
        // The height moves into green and blue; red holds the direction.
        ASSERT_EQ(direction[i] & 0xFFFF, g & 0xFFFF);
        lo = std::min(lo, Channel(g, 0));
        hi = std::max(hi, Channel(g, 0));
    }
    // Normalised: the lowest point black, the highest white.
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 255);
}

TEST_F(FractalSynthesis, ABandThatKeepsNothingGivesBlackAndAZeroThinnessStillDraws) {
    // An empty band leaves a flat field with no range to stretch; opaque black is expected.
    for (UInt32 p : Make(3, 64, kFractalSlopes, -1.5f, 0.001f, 0, 1, 0.5f)) ASSERT_EQ(p, 0xFF000000u);
    const std::vector<UInt32> thin = Make(3, 64, kFractalHeight, -1.5f, 0.5f, 1.0f, 0.0f, 0.0f);
    // Thinness 0 must draw exactly what 0.02 draws. The angle and the narrowed fs keep this from
    // being a comparison of plain unstretched patterns.
    EXPECT_EQ(thin, Make(3, 64, kFractalHeight, -1.5f, 0.5f, 1.0f, 0.02f, 0.0f));
    EXPECT_TRUE(gAlerts.empty());
}

TEST_F(FractalSynthesis, AnEdgeThatIsNoPowerOfTwoOrMissingMemoryDrawsNothingAfterTheAlert) {
    // One buffer serves all three refused calls, being larger than the 64 x 64 of the later two.
    // The loop at the end therefore finds a write by any of them.
    std::vector<UInt32> out(100 * 100, 7);
    EXPECT_FALSE(make_fractal(-1.5f, 1, 0, 1, 0, 100, nullptr, true, out.data(), 1));
    EXPECT_EQ(gAlerts, std::vector<short>{11});
    TestSetAllocationFailure("fractal working storage");
    EXPECT_FALSE(make_fractal(-1.5f, 1, 0, 1, 0, 64, nullptr, true, out.data(), 1));
    EXPECT_EQ(gAlerts, (std::vector<short>{11, 11}));
    // Without the transform's buffers the spectrum is not drawn as noise either.
    TestResetAllocationFailures();
    // The earlier failure is cleared first; otherwise the working storage would fail again and the
    // transform's buffers would never be asked for.
    TestSetAllocationFailure("fractal transform");
    EXPECT_FALSE(make_fractal(-1.5f, 1, 0, 1, 0, 64, nullptr, true, out.data(), 1));
    EXPECT_EQ(gAlerts, (std::vector<short>{11, 11, 11}));
    for (UInt32 p : out) ASSERT_EQ(p, 7u);
}
TEST_F(FractalSynthesis, OneGeneratorStateGivesTheSamePixelsBitForBitAsEver) {
    // Hashes of the pixels the synthesis has always made from this state: any change of its
    // arithmetic (order of sums, rounding, the transform's strips) shows here.
    struct Case {
        short kind;
        float thinness;
        unsigned long long hash;
    };
    // Fs, angle and softness are all off their defaults in the call below, so the pinned hashes
    // cover the stretched and softened band as well as each kind.
    for (const Case& c : {Case{1, 1.0f, 0xf493612210578b53ull}, Case{1, 0.5f, 0x55a79765e2b33ef8ull},
                          Case{2, 1.0f, 0x9d71aaa8a5038b53ull}, Case{2, 0.5f, 0xe75abd4ce9633ef8ull},
                          Case{3, 1.0f, 0x64eb7eb17da2af81ull}, Case{3, 0.5f, 0x5e5d6b1ecfd215f1ull}}) {
        unsigned long long h = 1469598103934665603ull;
        // The multiplier is odd and the product wraps at 64 bits, so each step is reversible: a
        // change in a single pixel always changes the final hash. The order of the pixels counts
        // too.
        for (UInt32 p : Make(4242, 256, c.kind, -1.5f, 0.25f, 0.3f, c.thinness, 0.2f))
            h = (h ^ p) * 1099511628211ull;
        EXPECT_EQ(h, c.hash) << "kind " << c.kind << ", thinness " << c.thinness;
    }
}
