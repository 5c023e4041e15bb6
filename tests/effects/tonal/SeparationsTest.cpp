#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/Extended80.h"
#include "effects/tonal/Separations.h"
#include "platform/files/Files.h"
#include "platform/resources/Resources.h"
#include "tests/support/effects/ShippedPrinterSettings.h"
#include "tests/support/platform/MemoryTesting.h"
#include "tests/SourceTree.h"

namespace {

void put16(std::vector<UInt8>& r, size_t at, int v) {
    r[at] = UInt8(UInt16(v) >> 8);
    r[at + 1] = UInt8(v);
}
void put_ext(std::vector<UInt8>& r, size_t at, double v) { double_to_extended80(v, r.data() + at); }

// A curve of 21 values over 0 ... 1 that maps x to x.
void identity_curve(std::vector<UInt8>& r, size_t at) {
    put16(r, at, 21);
    put_ext(r, at + 2, 0.0);
    put_ext(r, at + 26, 0.05);
    for (int i = 0; i < 21; ++i) put_ext(r, at + 42 + 12 * size_t(i), i * 0.05);
}

// A four-ink setting with the cyan curve for every ink, straight coverage tables and limits.
std::vector<UInt8> setting(int flags = 0x0008, const int limits[8] = nullptr) {
    std::vector<UInt8> r(kSepSettingSize, 0);
    put16(r, 0, flags);
    static const int full[8] = {0, 100, 0, 100, 0, 100, 0, 100};
    for (int i = 0; i < 8; ++i) put16(r, 104 + 2 * size_t(i), (limits ? limits : full)[i]);
    std::memcpy(r.data() + kSepMatrixNameAt, "Matrix", 6);
    for (int k = 0; k < 4; ++k) identity_curve(r, 1174 + 294 * size_t(k));
    for (int k = 0; k < 4; ++k)
        for (int b = 0; b < 256; ++b) put16(r, 2350 + 512 * size_t(k) + 2 * size_t(b), b * 32767 / 255);
    return r;
}

// A matrix of edge n whose cube holds 1 - channel for cyan, magenta and yellow and no black; the
// display is linear, the paper reads as its white and each ink has a colour of its own.
std::vector<UInt8> matrix(int n = 3, int flags = 0x0004) {
    std::vector<UInt8> r(kSepMatrixHeader + size_t(n * n * n) * 8, 0);
    put16(r, 0, flags);
    put16(r, 2, n);
    const double measured[16][3] = {{0.9, 0.3127, 0.329}, {0.2, 0.16, 0.24}, {0.15, 0.47, 0.23}, {0.03, 0.19, 0.13},
                                    {0.8, 0.43, 0.5},     {0.15, 0.21, 0.52}, {0.14, 0.59, 0.33}, {0.02, 0.33, 0.33},
                                    {0.015, 0.31, 0.32},  {0.01, 0.25, 0.3},  {0.01, 0.36, 0.3},  {0.006, 0.28, 0.29},
                                    {0.014, 0.36, 0.37},  {0.008, 0.3, 0.36}, {0.008, 0.37, 0.32}, {0.004, 0.31, 0.32}};
    for (int k = 0; k < 16; ++k)
        for (int i = 0; i < 3; ++i) put_ext(r, 204 + 36 * size_t(k) + 12 * size_t(i), measured[k][i]);
    const double display[4][3] = {{0.2126, 0.64, 0.33}, {0.7152, 0.3, 0.6}, {0.0722, 0.15, 0.06}, {1.0, 0.3127, 0.329}};
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 3; ++i) put_ext(r, 780 + 36 * size_t(k) + 12 * size_t(i), display[k][i]);
    put_ext(r, 932, 2.2);
    size_t at = kSepMatrixHeader;
    for (int red = 0; red < n; ++red)
        for (int g = 0; g < n; ++g)
            for (int b = 0; b < n; ++b) {
                const int v[4] = {4096 - red * 4096 / (n - 1), 4096 - g * 4096 / (n - 1), 4096 - b * 4096 / (n - 1), 0};
                for (int i = 0; i < 4; ++i) put16(r, at + 2 * size_t(i), v[i]);
                at += 8;
            }
    return r;
}

bool setup(const std::vector<UInt8>& s, const std::vector<UInt8>& m, short* alert = nullptr) {
    short a = 0;
    const bool ok = setup_seps_records(s.data(), s.size(), m.data(), m.size(), &a);
    if (alert) *alert = a;
    return ok;
}

class Separations : public ::testing::Test {
protected:
    void TearDown() override {
        separation_terminate();
        TestResetAllocationFailures();
        install_separation_services(nullptr);
    }
};

}  // namespace

TEST_F(Separations, BarePaperReadsBackThroughTheLinearMapAsTheWhiteMatchEntry) {
    // Scaled to white and forced white: the paper entry is 4096 in every channel.
    ASSERT_TRUE(setup(setting(), matrix(3, 0x0004)));
    EXPECT_EQ(Neugebauer4(0, 0, 0, 0), 0xFDFDFDu);  // 253 each: (32767 x 4096) >> 15 = 4095 -> 1019
    UInt32 white = 0xFFFFFF, inks = 0;
    colorconvert(&white, &inks, 1);
    EXPECT_EQ(inks, 0u);  // no ink on white
}

TEST_F(Separations, ForwardInterpolatesTheCubeAndServesRepeatsFromTheCache) {
    ASSERT_TRUE(setup(setting(), matrix(3)));
    UInt32 in[3] = {0xFF000000u, 0x00FF0000u, 0x12FF0000u}, out[3] = {0, 0, 0};
    colorconvert(in, out, 3);
    EXPECT_EQ(out[0], 0xFFFFFF00u);  // black: full cyan, magenta and yellow (4096 >> 4 limited to 255)
    // Red 255 lies in the last cell at 32735 / 32768: cyan nearly gone, magenta and yellow full.
    EXPECT_EQ(out[1] >> 24, 0u);
    EXPECT_EQ((out[1] >> 16) & 0xFF, 255u);
    EXPECT_EQ(out[2], out[1]);  // the top byte is not the colour's
    // One ink at a time; another separation clears its cache.
    UInt8 cyan[1] = {0}, magenta[1] = {0};
    colorconvertcomponent(in, cyan, 1, 0);
    colorconvertcomponent(in, magenta, 1, 1);
    EXPECT_EQ(cyan[0], 255);
    EXPECT_EQ(magenta[0], 255);
}

TEST_F(Separations, InconsistentInkLimitsFallBackToTheFullRange) {
    const int bad[8] = {20, 20, 0, 100, 0, 100, 0, 100};
    ASSERT_TRUE(setup(setting(0x0008, bad), matrix(3)));
    UInt32 black = 0, out = 0;
    colorconvert(&black, &out, 1);
    EXPECT_EQ(out >> 24, 255u);  // cyan not held to 20 percent
    const int limited[8] = {0, 50, 0, 100, 0, 100, 0, 100};
    ASSERT_TRUE(setup(setting(0x0008, limited), matrix(3)));
    colorconvert(&black, &out, 1);
    EXPECT_EQ(out >> 24, UInt32(((50 * 4096 + 50) / 100) >> 4));
}

TEST_F(Separations, ThreeInksWithCurvesOfTheirOwnLeaveBlackAtZero) {
    ASSERT_TRUE(setup(setting(0x0010), matrix(3)));
    UInt32 black = 0, out = 0xFFFFFFFFu;
    colorconvert(&black, &out, 1);
    EXPECT_EQ(out & 0xFF, 0u);
    UInt8 k = 99;
    colorconvertcomponent(&black, &k, 1, 3);
    EXPECT_EQ(k, 0);
}

TEST_F(Separations, ThePrintableColourOfASaturatedColourIsWhatItsInksPredict) {
    ASSERT_TRUE(setup(setting(), matrix(5)));
    UInt32 red = 0xFF0000, inks = 0, predicted = 0;
    colorconvert(&red, &inks, 1);
    colorunconvert(&inks, &predicted, 1);
    UInt32 clamped = 0xAAFF0000u;
    separation_printable(&clamped);
    EXPECT_EQ(clamped, predicted);
    EXPECT_NE(clamped, red);  // the ink set cannot print full red
    EXPECT_GT((clamped >> 16) & 0xFF, (clamped >> 8) & 0xFF);  // still red
}

// Damaged records are refused with the alert that names them, and leave nothing going.
TEST_F(Separations, DamagedRecordsAreRefused) {
    struct Damage {
        const char* what;
        void (*spoil)(std::vector<UInt8>& s, std::vector<UInt8>& m);
        short alert;
    };
    const Damage cases[] = {
        {"short setting", [](std::vector<UInt8>& s, std::vector<UInt8>&) { s.resize(100); }, 158},
        {"matrix name without its end", [](std::vector<UInt8>& s, std::vector<UInt8>&) {
             std::memset(s.data() + kSepMatrixNameAt, 'x', kSepMatrixNameEnd - kSepMatrixNameAt); }, 158},
        {"curve count past its field", [](std::vector<UInt8>& s, std::vector<UInt8>&) { put16(s, 1174, 400); }, 158},
        {"curve step of zero", [](std::vector<UInt8>& s, std::vector<UInt8>&) { put_ext(s, 1174 + 26, 0.0); }, 158},
        {"edge of one", [](std::vector<UInt8>&, std::vector<UInt8>& m) { put16(m, 2, 1); }, 157},
        {"edge past the bound", [](std::vector<UInt8>&, std::vector<UInt8>& m) { put16(m, 2, 2000); }, 157},
        {"cube shorter than its edge", [](std::vector<UInt8>&, std::vector<UInt8>& m) { m.resize(m.size() - 8); }, 157},
        {"short matrix", [](std::vector<UInt8>&, std::vector<UInt8>& m) { m.resize(1000); }, 157},
    };
    for (const Damage& d : cases) {
        ASSERT_TRUE(setup(setting(), matrix(3)));
        std::vector<UInt8> s = setting(), m = matrix(3);
        d.spoil(s, m);
        short alert = 0;
        EXPECT_FALSE(setup(s, m, &alert)) << d.what;
        EXPECT_EQ(alert, d.alert) << d.what;
        EXPECT_FALSE(seps_going()) << d.what;
    }
}

TEST_F(Separations, CubeAmountsPastTheCurveAreHeldToIt) {
    std::vector<UInt8> m = matrix(3);
    put16(m, kSepMatrixHeader, 30000);   // cyan of the black corner far past 100 percent
    put16(m, kSepMatrixHeader + 2, -500);  // magenta below 0
    ASSERT_TRUE(setup(setting(), m));
    UInt32 black = 0, out = 0;
    colorconvert(&black, &out, 1);
    EXPECT_EQ(out >> 24, 255u);
    EXPECT_EQ((out >> 16) & 0xFF, 0u);
}

TEST_F(Separations, AFailedTableBuildLeavesNothingGoing) {
    ASSERT_TRUE(setup(setting(), matrix(3)));
    TestSetAllocationFailure("separation tables");
    short alert = -1;
    EXPECT_FALSE(setup(setting(), matrix(3), &alert));
    EXPECT_EQ(alert, 0);
    EXPECT_FALSE(seps_going());
    UInt32 w = 0x123456, out = 0xDEADBEEF;
    colorconvert(&w, &out, 1);  // nothing converts through freed tables
    EXPECT_EQ(out, 0xDEADBEEFu);
}

TEST_F(Separations, ABorrowedSetupIsLeftInForce) {
    ASSERT_TRUE(setup(setting(), matrix(3)));
    bool did = true;
    EXPECT_TRUE(temp_separation_setup(reinterpret_cast<const unsigned char*>("\x08Standard"), &did));
    EXPECT_FALSE(did);
    temp_separation_terminate(did);
    EXPECT_TRUE(seps_going());
}

namespace {
std::vector<short> g_alerts;
}  // namespace

// The shipped printer settings, read through the resource file as the program reads them.
TEST_F(Separations, TheShippedSettingsSetUpByName) {
    SeparationServices s;
    s.open_settings = OpenShippedPrinterSettings;
    s.close_settings = [](short f) { CloseResFile(f); };
    s.stop_alert = [](short id) { g_alerts.push_back(id); };
    install_separation_services(&s);
    g_alerts.clear();
    ASSERT_TRUE(separation_setup(reinterpret_cast<const unsigned char*>("\x08Standard")));
    UInt32 colours[3] = {0xFF0000, 0x00FF00, 0x0000FF};
    for (UInt32 c : colours) {
        UInt32 p = c;
        separation_printable(&p);
        EXPECT_NE(p, c);
    }
    EXPECT_FALSE(separation_setup(reinterpret_cast<const unsigned char*>("\x07Missing")));
    EXPECT_EQ(g_alerts, std::vector<short>{158});
    EXPECT_TRUE(separation_setup_told());
    EXPECT_TRUE(separation_setup(reinterpret_cast<const unsigned char*>("\x0aThree Inks")));
}
