// Halftone tiles: the cell geometry, the record, every cell position's level used equally often,
// the ordering of equal spot values, the angle snapping when memory is short and the spot
// indexes that make nothing.
#include "materials/halftone/Halftone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "document/DocumentServices.h"
#include "platform/core/MacMemory.h"
#include "tests/support/platform/MemoryTesting.h"

namespace {

std::vector<short> gAlerts;

class Halftone : public ::testing::Test {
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
    void TearDown() override {
        TestSetMemoryLimit(-1);
        install_document_services(nullptr);
    }
    template <typename T>
    static T At(Handle h, Size offset) {
        T v;
        std::memcpy(&v, *h + offset, sizeof v);
        return v;
    }
    static std::vector<UInt8> Texels(Handle h) {
        const int side = At<SInt16>(h, 2);
        const auto* p = reinterpret_cast<const UInt8*>(*h + 22);
        return std::vector<UInt8>(p, p + size_t(side) * size_t(side));
    }
};

}  // namespace

TEST(HalftoneGeometry, RoundsTheCellVectorAndSizesTheTile) {
    struct Case {
        float wavelength, angle;
        int a, b, n, g, side;
    } cases[] = {
        {5, 0, 5, 0, 25, 5, 5},
        {5, float(M_PI / 4), 4, 4, 32, 4, 8},  // 3.5355 rounds to 4
        {5, std::atan2(3.0f, 4.0f), 4, 3, 25, 1, 25},
        {0.2f, 0, 1, 0, 1, 1, 1},  // a cell vector of (0, 0) becomes (1, 0)
        {6, float(M_PI), -6, 0, 36, 6, 6},
    };
    for (const Case& c : cases) {
        const halftone_cell h = halftone_geometry(c.wavelength, c.angle);
        EXPECT_EQ(h.a, c.a) << c.wavelength << " " << c.angle;
        EXPECT_EQ(h.b, c.b);
        EXPECT_EQ(h.n, c.n);
        EXPECT_EQ(h.g, c.g);
        EXPECT_EQ(h.side, c.side);
    }
    EXPECT_EQ(sdrnd(2.5), 3);
    EXPECT_EQ(sdrnd(-2.5), -3);
    EXPECT_EQ(halftone_gcd(0, -6), 6);
    EXPECT_EQ(halftone_gcd(-12, 18), 6);
}

TEST_F(Halftone, AFlatScreenHoldsEachOfItsLevelsOnceUnderThePaperHeader) {
    Handle h = make_halftone(5, 0, 1);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GetHandleSize(h), 22 + 25);
    EXPECT_EQ(At<SInt16>(h, 0), 2);
    EXPECT_EQ(At<SInt16>(h, 2), 5);
    EXPECT_EQ(At<SInt16>(h, 4), 5);
    EXPECT_EQ(At<SInt16>(h, 6), 0);
    EXPECT_EQ(At<SInt16>(h, 8), 1);
    EXPECT_EQ(At<SInt32>(h, 10), 0x00480000);
    EXPECT_EQ(At<SInt32>(h, 18), 22);
    std::map<int, int> seen;
    for (UInt8 v : Texels(h)) ++seen[v];
    EXPECT_EQ(seen.size(), 25u);
    EXPECT_EQ(seen.begin()->first, 9);     // (256 x 1) / 26
    EXPECT_EQ(seen.rbegin()->first, 246);  // (256 x 25) / 26
    DisposeHandle(h);
}

// Every cell position lies t = N / g^2 times in the tile: each level is used equally often.
TEST_F(Halftone, EveryCellPositionLiesInTheTileEquallyOften) {
    for (float angle : {0.0f, float(M_PI / 4), std::atan2(3.0f, 4.0f), 0.3f, 2.0f})
        for (SInt16 spot = 1; spot <= 8; ++spot) {
            Handle h = make_halftone(5, angle, spot);
            ASSERT_NE(h, nullptr);
            const halftone_cell cell = halftone_geometry(5, angle);
            std::map<int, long> seen;
            for (UInt8 v : Texels(h)) ++seen[v];
            EXPECT_EQ(long(seen.size()), cell.n) << angle << " spot " << spot;
            for (auto [level, count] : seen) ASSERT_EQ(count, cell.side * cell.side / cell.n) << angle;
            DisposeHandle(h);
        }
}

// The line spot is equal along a row of the cell: those positions are ranked by their angle about
// the cell's centre, which falls along a row above the centre and rises along one below it.
TEST_F(Halftone, EqualSpotValuesAreRankedByTheirAngleAboutTheCentre) {
    Handle h = make_halftone(5, 0, 3);
    ASSERT_NE(h, nullptr);
    const std::vector<UInt8> t = Texels(h);
    int rising = 0, falling = 0;
    for (int row = 0; row < 5; ++row) {
        bool up = true, down = true;
        for (int x = 0; x + 1 < 5; ++x) {
            const int a = t[size_t(row) * 5 + size_t(x)], b = t[size_t(row) * 5 + size_t(x) + 1];
            up = up && b > a;
            down = down && b < a;
        }
        rising += up;
        falling += down;
    }
    // The centre row's ties (angles 0 and pi only) may fall too.
    EXPECT_EQ(rising, 2);
    EXPECT_GE(falling, 2);
    DisposeHandle(h);
}

TEST_F(Halftone, WhenMemoryIsShortTheAngleSnapsAndTheTileShrinks) {
    // Cell vector (99, 14) is coprime: a tile of side 9997.
    const float wavelength = std::sqrt(9997.0f), angle = std::atan2(14.0f, 99.0f);
    ASSERT_EQ(halftone_geometry(wavelength, angle).side, 9997);
    // Room for 10 MB more on the heap.
    TestSetMemoryLimit(TestAllocatedBytes() + (10 << 20));
    Handle h = make_halftone(wavelength, angle, 6);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(At<SInt16>(h, 2), 100);
    EXPECT_EQ(last_halftone().angle, 0.0f);
    DisposeHandle(h);
    EXPECT_TRUE(gAlerts.empty());
    // With no room at all even a flat screen does not fit: nothing, after the memory alert.
    TestSetMemoryLimit(TestAllocatedBytes());
    EXPECT_EQ(make_halftone(5, 0.5f, 1), nullptr);
    EXPECT_EQ(gAlerts, std::vector<short>{11});
}

TEST_F(Halftone, ASpotIndexOutsideOneToEightMakesNothingAndSaysNothing) {
    for (SInt16 spot : {0, 9, -1}) EXPECT_EQ(make_halftone(5, 0, spot), nullptr) << spot;
    EXPECT_TRUE(gAlerts.empty());
}
