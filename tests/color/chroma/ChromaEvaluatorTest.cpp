#include "color/chroma/ChromaEvaluator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "LumivarRIPLib/Source/ColorConversions.h"
#include "color/chroma/ChromaFixture.h"
#include "scripts/registry/ScriptRegistry.h"

using namespace chroma_test;

namespace {

// The vector operations on values worked by hand: 4096 is 1.0.
TEST(ChromaOps, ArithmeticSaturatesAndTheFunctionsKeepTheirRanges) {
    struct Case {
        short opcode;
        SInt16 a, b, t, expected;
    } cases[] = {
        {3, 30000, 30000, 0, 32767},    // add saturates
        {4, -30000, 30000, 0, -32768},  // subtract saturates
        {5, 4096, 4096, 0, 4096},       // 1 x 1
        {5, 32767, 32767, 0, 32767},    // saturated
        {5, 2048, 3, 0, 2},             // (6144 + 2048) >> 12
        {5, -2048, 3, 0, -1},           // arithmetic shift: (-6144 + 2048) >> 12
        {6, 2048, 4096, 0, 2048},
        {6, 4096, 3, 0, 32767},         // 5592405 saturated
        {6, -4096, 12288, 0, -1365},    // truncated toward zero
        {6, 5, 0, 0, 32767},            // by zero, non-negative numerator
        {6, 0, 0, 0, 32767},
        {6, -5, 0, 0, -32768},
        {7, 4096, 0, 2048, 2048},       // lerp half-way from b to a
        {7, 4096, 1000, 0, 1000},       // t = 0 gives b
        {7, 4096, 1000, 4096, 4096},    // t = 1 gives a
        {8, -3, 7, 0, -3},
        {9, -3, 7, 0, 7},
        {11, 16384, 0, 0, 8192},        // sqrt 4 = 2
        {11, 1024, 0, 0, 2048},         // sqrt 1/4 = 1/2
        {11, -1, 0, 0, 0},
        {12, 8192, 12288, 0, 32767},    // 2^3 = 8 is past the range
        {12, 8192, 8192, 0, 16384},     // 2^2
        {12, -4096, 2048, 0, 0},        // (-1)^0.5 is undefined
        {13, 4096, 0, 0, 0},            // ln 1
        {13, 0, 0, 0, 0},
        {13, -5, 0, 0, 0},
        {13, 2048, 0, 0, -2839},        // ln 0.5 = -0.693147... x 4096 = -2839.1
        {14, 0, 0, 0, 4096},
        {14, 12288, 0, 0, 32767},       // e^3 is past the range
        {15, 0, 0, 0, 0},
        {16, 0, 0, 0, 4096},
        {17, 4096, 0, 0, 6433},         // atan2(1, 0) = pi/2 = 1.5708 x 4096
        {18, 1024, 0, 0, 4096},         // a quarter turn
        {18, 3072, 0, 0, 0},
        {19, 2048, 0, 0, 0},            // half a turn
        {20, 4096, 0, 0, 1024},         // straight up is a quarter turn
        {20, -4096, 0, 0, 3072},        // straight down, negative angle wrapped
        {20, 0, -4096, 0, 2048},
        {25, 1, 2, 0, 0},
        {25, 2, 2, 0, 4096},
        {26, -5, 0, 0, 0},
        {26, 5000, 0, 0, 4096},
        {28, -32768, 0, 0, -32768},
        {28, -7, 0, 0, 7},
        {29, -1, 0, 0, 4095},
        {29, 4097, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SInt16 r = 12345;
        chroma_ops::run(c.opcode, 1, &c.a, &c.b, &c.t, &r);
        EXPECT_EQ(r, c.expected) << "opcode " << c.opcode << " a " << c.a << " b " << c.b;
    }
    // s(v): 4096 and above give 255, 0 and below 0.
    EXPECT_EQ(chroma_ops::store_byte(4096), 255);
    EXPECT_EQ(chroma_ops::store_byte(32767), 255);
    EXPECT_EQ(chroma_ops::store_byte(-1), 0);
    EXPECT_EQ(chroma_ops::store_byte(2048), 128);  // (522240 + 2048) >> 12
}

TEST(ChromaOps, ResamplingAveragesTheIntervals) {
    // Four samples; positions 0, 1/2, 1/2, 1: the first interval is the mean of the first two.
    const SInt16 a[4] = {0, 4096, 2048, 1000};
    const SInt16 p[4] = {0, 2048, 2048, 4095};
    SInt16 r[4] = {};
    chroma_ops::run(27, 4, a, p, nullptr, r);
    EXPECT_EQ(r[0], 2048);  // (0 + 4096) x 4096 / 8192
    EXPECT_EQ(r[1], 2048);  // an empty interval is its sample
    // From sample 2 to 4092/4096 into sample 3: (2048 + 999) x 4096 / 8188 = 1524.
    EXPECT_EQ(r[2], 1524);
    EXPECT_EQ(r[3], 1000);
}

class Evaluating : public ChromaTest {};

// Channels through the 256-entry table and back, worked by hand: 200 reads 51400 >> 4 = 3212.
TEST_F(Evaluating, ChannelsConvertAsWorkedByHand) {
    struct Case {
        const char* what;
        std::vector<element> line;
        UInt32 before, after;
    } cases[] = {
        {"red = green", {E(Red), E(Assign), E(Green)}, 0xFF0AC81E, 0xFFC8C81E},
        // 3212 x 2048: (6578176 + 2048) >> 12 = 1606, stored (409530 + 2048) >> 12 = 100.
        {"red = green * 1/2", {E(Red), E(Assign), E(Green), E(Mul), C(2048)}, 0xFF0AC81E, 0xFF64C81E},
        {"blue = green + green saturates", {E(Blue), E(Assign), E(Green), E(Add), E(Green)}, 0xFF0AC81E, 0xFF0AC8FF},
        {"blue = red - green goes to 0", {E(Blue), E(Assign), E(Red), E(Sub), E(Green)}, 0xFF0AC81E, 0xFF0AC800},
        // Cyan is 255 minus red: 55 reads 883, stored back as 55, so red becomes 200.
        {"cyan = red", {E(Cyan), E(Assign), E(Red)}, 0x80370000, 0x80C80000},
        {"yellow = 1", {E(Yellow), E(Assign), C(4096)}, 0x00123456, 0x00123400},
        {"alpha = 1/2", {E(Alpha), E(Assign), C(2048)}, 0xFF000000, 0x80000000},
        {"red += 1/4", {E(Red), E(AddAssign), C(1024)}, 0x00100000, 0x00500000},  // 64 + 16 = 80
        {"exchange red and blue", {E(Exchange), E(Open), E(Red), E(Comma), E(Blue), E(Close)}, 0x00112233, 0x00332211},
        {"temporaries", {T("t"), E(Assign), E(Green), E(Semi), E(Red), E(Assign), T("t"), E(Mul), T("t")},
         0x00008000, 0x00408000},  // 128 reads 2056; 2056 x 2056 -> 1032 -> 64
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        canvas* doc = Solid(2, 3, c.before);
        pic_slice s = whole_slice(doc);
        ASSERT_TRUE(Run(c.line, &s));
        EXPECT_EQ(At(doc, 0, 0), c.after);
        EXPECT_EQ(At(doc, 1, 2), c.after);
    }
}

// Hue goes round the colour circle; saturation and lightness are held to 0 ... 255.
TEST_F(Evaluating, HueWrapsWhereSaturationHolds) {
    const UInt32 start = 0xFF3080C0;
    auto with_byte = [&](int shift, UInt32 byte) {
        const UInt32 hsv = (rgb2hsv(start) & ~(0xFFu << shift)) | byte << shift;
        return (start & 0xFF000000u) | (hsv2rgb(hsv) & 0x00FFFFFFu);
    };
    struct Case {
        SInt16 code, value;
        int shift;
        UInt32 byte;
    } cases[] = {
        {Hue, 4105, 24, 0},    // (4105 x 255 + 2048) >> 12 = 256: low 8 bits 0
        {Hue, -16, 24, 255},   // -2032 >> 12 = -1: 255
        {Hue, 2048, 24, 128},
        {Sat, 4105, 16, 255},  // held
        {Sat, -16, 16, 0},
        {Light, 4105, 8, 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << " = " << c.value);
        canvas* doc = Solid(1, 2, start);
        pic_slice s = whole_slice(doc);
        ASSERT_TRUE(Run({E(c.code), E(Assign), C(c.value)}, &s));
        EXPECT_EQ(At(doc, 0, 1), with_byte(c.shift, c.byte));
    }
    // Reading the hue: the table of its byte.
    canvas* doc = Solid(1, 1, start);
    pic_slice s = whole_slice(doc);
    ASSERT_TRUE(Run({E(Red), E(Assign), E(Hue)}, &s));
    EXPECT_EQ((At(doc, 0, 0) >> 16) & 0xFF, (rgb2hsv(start) >> 24) & 0xFF);
}

TEST_F(Evaluating, PositionsAndRandomSources) {
    // Four columns: X reads 0, 1024, 2048, 3072, stored 0, 64, 128, 191.
    canvas* doc = Solid(4, 4, 0);
    pic_slice s = whole_slice(doc);
    ASSERT_TRUE(Run({E(Red), E(Assign), E(X), E(Semi), E(Green), E(Assign), E(Y)}, &s));
    const UInt32 reds[4] = {0, 64, 128, 191};
    for (int x = 0; x < 4; ++x) EXPECT_EQ((At(doc, 2, x) >> 16) & 0xFF, reds[x]);
    for (int y = 0; y < 4; ++y) EXPECT_EQ((At(doc, y, 1) >> 8) & 0xFF, reds[y]);

    // The per-column values are the same on every row; the per-row one along a row; the
    // per-pixel ones differ.
    doc = Solid(6, 40, 0);
    s = whole_slice(doc);
    ASSERT_TRUE(Run({E(Red), E(Assign), E(ColumnRandom), E(Semi), E(Green), E(Assign), E(RowRandom), E(Semi),
                     E(Blue), E(Assign), E(PixelRandom)},
                    &s));
    std::set<UInt32> blues;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 40; ++x) {
            const UInt32 p = At(doc, y, x);
            EXPECT_EQ(p & 0xFF0000, At(doc, 0, x) & 0xFF0000);
            EXPECT_EQ(p & 0xFF00, At(doc, y, 0) & 0xFF00);
            blues.insert(p & 0xFF);
        }
    EXPECT_GT(blues.size(), 20u);

    // The distance reads 4096 at the radius, half the larger side: the middle row's first column.
    doc = Solid(10, 20, 0);
    s = whole_slice(doc);
    ASSERT_TRUE(Run({E(Red), E(Assign), E(Distance)}, &s));
    EXPECT_EQ((At(doc, 5, 10) >> 16) & 0xFF, 0u);
    EXPECT_GE((At(doc, 5, 0) >> 16) & 0xFF, 254u);
    EXPECT_EQ((At(doc, 0, 0) >> 16) & 0xFF, 255u);  // beyond the radius, held
}

TEST_F(Evaluating, FailuresChangeNothing) {
    canvas* doc = Solid(3, 3, 0x00102030);
    pic_slice s = whole_slice(doc);
    // The second picture named without one: error 13 before any row.
    EXPECT_FALSE(Run({E(Red), E(Assign), E(Red2)}, &s));
    ASSERT_FALSE(chroma_errors().empty());
    EXPECT_EQ(chroma_errors().back().number, kErrNoSecondPicture);
    // A temporary read before it is assigned: error 14.
    EXPECT_FALSE(Run({E(Red), E(Assign), T("never")}, &s));
    EXPECT_EQ(chroma_errors().back().number, kErrTemporaryUnset);
    // A separation without a separation model.
    EXPECT_FALSE(Run({E(Red), E(Assign), E(CyanSep)}, &s));
    EXPECT_EQ(At(doc, 1, 1), 0x00102030u);
    // A slice of no height succeeds and changes nothing; no slice or no width fails.
    pic_slice flat = make_slice(doc, 1, 0, 1, 3);
    EXPECT_TRUE(Run({E(Red), E(Assign), C(4096)}, &flat));
    pic_slice narrow = make_slice(doc, 0, 2, 3, 2);
    EXPECT_FALSE(Run({E(Red), E(Assign), C(4096)}, &narrow));
    EXPECT_FALSE(evaluate(nullptr, nullptr, nullptr, 0));
    EXPECT_EQ(At(doc, 1, 1), 0x00102030u);
}

// The separation operands go through the installed separation model, set up for the run.
TEST_F(Evaluating, SeparationsComeFromTheInstalledModel) {
    static int setups = 0, ends = 0;
    setups = ends = 0;
    ChromaServices services;
    services.separation_setup = [](const unsigned char* name) {
        ++setups;
        return name[0] == 8 && std::memcmp(name + 1, "Standard", 8) == 0;
    };
    services.separation_terminate = [] { ++ends; };
    services.colorconvertcomponent = [](const UInt32* src, UInt8* dst, long n, short component) {
        for (long i = 0; i < n; ++i) dst[i] = component == 0 ? UInt8(255 - ((src[i] >> 16) & 0xFF)) : 0;
    };
    services.current_colour = [] { return UInt32(0x00FF8000); };
    services.background_colour = [] { return UInt32(0x000000FF); };
    install_chroma_services(&services);
    canvas* doc = Solid(2, 2, 0x00400000);
    pic_slice s = whole_slice(doc);
    ASSERT_TRUE(Run({E(Green), E(Assign), E(CyanSep)}, &s));
    EXPECT_EQ(At(doc, 0, 0), 0x0040BF00u);
    EXPECT_EQ(setups, 1);
    EXPECT_EQ(ends, 1);
    // The painting colours read as component x 16: 255 is 4080, stored as 254.
    ASSERT_TRUE(Run({E(Red), E(Assign), E(FgRed), E(Semi), E(Blue), E(Assign), E(BgBlue)}, &s));
    EXPECT_EQ(At(doc, 1, 1), 0x00FEBFFEu);
    install_chroma_services(nullptr);
}

// The second picture pairs row for row from its slice's top; a smaller one is read and written
// only inside itself, what lies beyond it reading 0.
TEST_F(Evaluating, ASmallerSecondSliceStaysInsideItsPicture) {
    canvas* big = Solid(6, 6, 0x00800000);
    canvas* small = Doc(3, 2, 0x00200000);
    pic_slice first = whole_slice(big), second = whole_slice(small);
    ASSERT_TRUE(Run({E(Green), E(Assign), E(Red2), E(Semi), E(Red2), E(Assign), E(Red)}, &first, &second));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(At(big, y, x), (y < 3 && x < 2) ? 0x00802000u : 0x00800000u) << y << x;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x) EXPECT_EQ(At(small, y, x), 0x00800000u);
    // A second slice reaching past its picture is held to it.
    pic_slice past = make_slice(small, 1, 1, 40, 40);
    ASSERT_TRUE(Run({E(Red2), E(Assign), C(0)}, &first, &past));
    EXPECT_EQ(At(small, 0, 0), 0x00800000u);
    EXPECT_EQ(At(small, 2, 1), 0x00000000u);
}

TEST_F(Evaluating, AStopEndsTheRunWithTheRowsDoneChanged) {
    static int reports = 0;
    reports = 0;
    DocumentServices s{};
    s.wk_fraction = [](float) { return ++reports == 2; };
    install_document_services(&s);
    canvas* doc = Solid(5, 2, 0);
    pic_slice slice = whole_slice(doc);
    aborted = false;
    EXPECT_FALSE(Run({E(Red), E(Assign), C(4096)}, &slice));
    EXPECT_TRUE(aborted);
    aborted = false;
    EXPECT_EQ(At(doc, 1, 0), 0x00FF0000u);
    EXPECT_EQ(At(doc, 2, 0), 0u);
}

}  // namespace
