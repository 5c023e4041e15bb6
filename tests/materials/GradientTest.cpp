/*
 * Checks the gradient code from the arithmetic on one fraction up to scanned rows and preview
 * pictures. Helpers build raw ramp blocks and make them current. The fill tests then set totrect
 * and the seed, call an extents function and compare scanned pixels with entries of the lookup
 * table. Entry 0 of that table is the start of the gradient and entry 4096 its end, so a fraction
 * f of 65536 is expected at entry f / 16. Ramp, seed and extents are globals shared by these
 * steps, which is why the fixture resets them around each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/ColorConversions.h"
#include "editing/fill/FillState.h"
#include "commands/legacy/LegacyOperations.h"
#include "commands/menus/WindowMenu.h"
#include "commands/update/MenuUpdateTable.h"
#include "materials/FillPreview.h"
#include "materials/Gradient.h"
#include "palettes/classic/ClassicPalettes.h"
#include "palettes/classic/PaletteModel.h"
#include "palettes/classic/UpdateTable.h"
#include "platform/core/FixMath.h"
#include "platform/core/MacMemory.h"

namespace {

// The service lambdas in SetUp read these at call time, so a test changes a current colour by
// plain assignment and the gradient code gets no notice of it.
UInt32 gFore = 0x00FF0000, gBack = 0x000000FF;

// The colours follow the record header directly as 32-bit words: three colours take 32 + 12 = 44
// bytes. The caller owns the returned block until set_ramp accepts it.
Handle colour_list(std::vector<UInt32> colours, SInt16 order = 0, SInt16 type = 0) {
    Handle h = NewHandleClear(Size(sizeof(RampRecord) + 4 * colours.size()));
    auto* r = reinterpret_cast<RampRecord*>(*h);
    r->kind = kRampColorList;
    r->type = type;
    r->count = SInt16(colours.size());
    r->order = order;
    // An empty vector may give a null data pointer, which memcpy does not accept even for zero
    // bytes.
    if (!colours.empty()) std::memcpy(r + 1, colours.data(), 4 * colours.size());
    return h;
}

// Position and slope both count 65536 as one, so a slope of 196608 means 3.
struct Stop {
    SInt32 position;
    UInt32 colour;
    SInt32 slope;
};
struct Segment {
    UInt16 flags, mix;
};
// Lays out the header, then n points, then the n - 1 segments between them. The segments vector is
// indexed without a check, so it must hold at least n - 1 items.
Handle point_gradient(const std::vector<Stop>& points, const std::vector<Segment>& segments,
                      SInt16 order = 0) {
    const SInt16 n = SInt16(points.size());
    // 32 header bytes, 16 for each point and 8 for each segment: 32 + 16n + 8(n - 1) = 24n + 24,
    // which is 72 for two points.
    Handle h = NewHandleClear(24 * Size(n) + 24);
    auto* r = reinterpret_cast<RampRecord*>(*h);
    r->kind = kRampPointGradient;
    r->count = n;
    r->order = order;
    auto* p = reinterpret_cast<RampPoint*>(r + 1);
    for (SInt16 i = 0; i < n; ++i) p[i] = {0, 0, points[size_t(i)].position, points[size_t(i)].colour, points[size_t(i)].slope};
    auto* s = reinterpret_cast<RampInterp*>(p + n);
    for (SInt16 i = 0; i + 1 < n; ++i) s[i] = {segments[size_t(i)].flags, segments[size_t(i)].mix, 32768};
    return h;
}

// After success the gradient keeps the handle, so callers do not dispose of it. A failed ASSERT
// here leaves this helper alone: the test is marked failed but runs on with whatever gradient was
// there. The name is a Pascal string with its length byte written as an escape.
void make_current(Handle h) { ASSERT_TRUE(set_ramp(h, reinterpret_cast<const unsigned char*>("\x04Test"))); }

UInt32 entry(int i) { return sample_ramp_table()[i]; }

// Gives back the hue alone, on the same scale as the hues handed to hsv2rgb2, so that a test can
// tell which way round the circle a mix went.
int hue_of(UInt32 c) {
    short hsl[3];
    rgb2hsv2(c, hsl);
    return hsl[0];
}

// Gives each test a gradient in its reset state, red as the fore colour and blue as the back
// colour.
class Gradient : public ::testing::Test {
protected:
    void SetUp() override {
        reset_gradient();
        static const GradientServices services{[] { return gFore; }, [] { return gBack; }, nullptr};
        install_gradient_services(&services);
        gFore = 0x00FF0000;
        gBack = 0x000000FF;
    }
    // totrect, the seed and the bit set are inputs of the extents functions that some tests set
    // directly; they are cleared here so that the next test does not measure a leftover shape.
    void TearDown() override {
        reset_gradient();
        install_gradient_services(nullptr);
        totrect = {0, 0, 0, 0};
        gseedx = gseedy = 0;
        bitset = nullptr;
        bitrowbytes = 0;
    }
};

// Order 1 runs up and back: 40000 is past the middle and gives 2 x (65536 - 40000) = 51072. Order
// 2 runs twice: 80000 - 65536 = 14464. Orders 3 to 5 are orders 0 to 2 taken from 65535, so order
// 5 gives 65535 - 14464 = 51071 and order 3 gives -1 at 65536. Orders outside 0 to 5, here 9 and
// -1, leave the fraction as it is.
TEST_F(Gradient, OrdersRemapTheFraction) {
    struct Case {
        SInt16 order;
        SInt32 f, want;
    } cases[] = {
        {0, 1000, 1000},   {1, 1000, 2000},   {1, 40000, 51072}, {2, 40000, 14464},
        {3, 0, 65535},     {3, 65536, -1},    {4, 1000, 63535},  {5, 40000, 51071},
        {9, 1234, 1234},   {-1, 4321, 4321},
    };
    for (const Case& k : cases) EXPECT_EQ(ramp_order(k.f, k.order), k.want) << k.order << " " << k.f;
}

TEST_F(Gradient, TheTwoColourGradientFollowsTheCurrentColours) {
    init_global_ramp();
    ASSERT_TRUE(global_ramp);
    // The count holds a marker here, not a number of stored colours: this gradient takes its ends
    // from the current colours.
    EXPECT_EQ(reinterpret_cast<RampRecord*>(*global_ramp)->count, kRampTwoColors);
    test_update_ramp();
    EXPECT_TRUE(ramp_redone);
    EXPECT_EQ(entry(0), gBack);
    EXPECT_EQ(entry(4096), gFore);
    EXPECT_EQ(entry(8191), gFore);
    // Unchanged colours rebuild nothing; new ones do, even without a notice.
    ramp_redone = false;
    // This call must find that neither colour has moved since the table was made.
    test_update_ramp();
    EXPECT_FALSE(ramp_redone);
    gFore = 0x0000FF00;
    test_update_ramp();
    EXPECT_TRUE(ramp_redone);
    EXPECT_EQ(entry(4096), 0x0000FF00u);
    // Reversed, it starts with the fore colour; the end (65536 read as -1) is the back colour.
    external_set_ramp_grad_order(3);
    EXPECT_EQ(get_global_ramp_grad_order(), 3);
    EXPECT_EQ(last_update_value(kRampOrderCategory), 3);
    EXPECT_EQ(fill_with, kFillWithGradient);
    test_update_ramp();
    EXPECT_EQ(entry(0), 0x0000FF00u);
    EXPECT_EQ(entry(4096), gBack);
    update_global_ramp();
    EXPECT_TRUE(ramp_changed);
}

// Writes down what the palettes are told about the gradient.
struct Listener : palette_obj {
    explicit Listener(std::vector<std::string>& log, short category) : log(log), category(category) {}
    void Update(bool redraw) override { log.push_back(std::to_string(category) + (redraw ? " now" : " later")); }
    void SetString(const unsigned char* s, bool) override {
        log.push_back(std::to_string(category) + " text " + std::string(reinterpret_cast<const char*>(s + 1), s[0]));
    }
    // A reference, so the log has to be declared before the listeners and outlive them.
    std::vector<std::string>& log;
    short category;
};
// The installed operation is a plain function pointer and can capture nothing, so it reaches the
// test's log through this pointer.
std::vector<std::string>* gMenuLog = nullptr;

// Follows four changes through both notice tables. Making or recolouring the gradient sends the
// name and a later redraw of the square; changing type or order redraws the square at once and
// updates the button, without sending the name.
TEST_F(Gradient, ChangesTellTheNameAndRedrawTheSquare) {
    init_update_table();
    std::vector<std::string> log;
    Listener name(log, 205), square(log, kGradSquareCategory);
    insert_into_update_array(205, &name);
    insert_into_update_array(kGradSquareCategory, &square);
    // A gradient button that greys with the gradient menu category.
    clear_menu_update_table();
    Listener button(log, 98);
    insert_item_in_menu_update_table(98, create_menu_updt_table_item(nullptr, 0, 0, 2, &button));
    gMenuLog = &log;
    install_operation("enable_disable_palette_object", +[](bool enable, palette_obj*, bool) {
        gMenuLog->push_back(enable ? "98 enable" : "98 disable");
    });
    // The rows run in order on one gradient: the first makes it and the others change it, so they
    // cannot be reordered freely.
    struct Case {
        const char* what;
        void (*change)();
        std::vector<std::string> want;  // what the name and the square hear, in order
    } cases[] = {
        {"made", init_global_ramp, {"name", "207 later"}},
        {"recoloured", update_global_ramp, {"name", "207 later"}},
        {"typed", [] { external_set_ramp_type(kRampRadial); }, {"207 now", "98 disable"}},
        {"ordered", [] { external_set_ramp_grad_order(2); }, {"207 now", "98 disable"}},
    };
    for (const Case& k : cases) {
        log.clear();
        k.change();
        std::vector<std::string> want;
        // The word "name" stands for the text notice, which is put together only after the change
        // because global_ramp_name may be set by it.
        for (const std::string& w : k.want)
            want.push_back(w == "name" ? "205 text " + std::string(reinterpret_cast<const char*>(global_ramp_name + 1),
                                                                   global_ramp_name[0])
                                       : w);
        EXPECT_EQ(log, want) << k.what;
    }
    // The listeners and the log live on this test's stack, so the tables that point to them and
    // the operation that writes to the log are reset before returning.
    clear_menu_update_table();
    legacy_operations::clear();
    gMenuLog = nullptr;
    init_update_table();
}

// With n colours the fraction is spread over n - 1 equal steps. For three colours 16384 x 2 /
// 65536 is 0.5, half way from the first to the second, and 32768 lands exactly on the second.
TEST_F(Gradient, ColourListsMixNeighbouringColours) {
    make_current(colour_list({0x00000000, 0x00FFFFFF, 0x00FF0000}));
    EXPECT_EQ(ramp_from_frac(0), 0u);
    EXPECT_EQ(ramp_from_frac(32768), 0x00FFFFFFu);
    EXPECT_EQ(ramp_from_frac(65536), 0x00FF0000u);
    EXPECT_EQ(ramp_from_frac(16384), mix_colors(0, 0x00FFFFFF, 32768) & 0x00FFFFFF);
    // A single colour has no neighbour to mix with and fills the whole table; the top byte, 0xAB,
    // does not reach the entries.
    make_current(colour_list({0xAB123456}));
    test_update_ramp();
    for (int i : {0, 1000, 4096, 8000}) EXPECT_EQ(entry(i), 0x00123456u);
    // Reversed, the end reads -1: the first colour.
    make_current(colour_list({0x00000011, 0x00000022}, 3));
    EXPECT_EQ(ramp_from_frac(65536), 0x11u);
    EXPECT_EQ(ramp_from_frac(0), 0x22u);
}

TEST_F(Gradient, PointGradientsShapeTheirSegments) {
    const UInt32 black = 0, white = 0x00FFFFFF;
    // Curved with both slopes 0: half way at the middle; linear: the mix fraction is x.
    make_current(point_gradient({{0, black, 0}, {65536, white, 0}}, {{0, 1}}));
    EXPECT_EQ(new_ramp_from_frac(32768), mix_colors(black, white, 32768) & white);
    // The curve gives 3 x 0.25² - 2 x 0.25³ = 0.156 here, a grey of about 40, where a straight
    // line would give about 64.
    EXPECT_LT(new_ramp_from_frac(16384) & 0xFF, 64u);
    make_current(point_gradient({{0, black, 0}, {65536, white, 0}}, {{kInterpLinear, 1}}));
    EXPECT_EQ(new_ramp_from_frac(16384), mix_colors(black, white, 16384) & white);
    // Steep slopes at both ends pass 32 bits in the cubic; the result follows the curve.
    make_current(point_gradient({{0, black, 196608}, {65536, white, 196608}}, {{0, 1}}));
    for (SInt32 x : {8192, 20000, 45000}) {
        const double t = x / 65536.0, curve = 3 * t + (3 - 6 - 3) * t * t + 4 * t * t * t;
        const double got = (new_ramp_from_frac(x) & 0xFF) / 255.0;
        EXPECT_NEAR(got, curve, 0.02) << x;
    }
    // A segment of an unknown mix is black; three points pick their segment.
    make_current(point_gradient({{0, white, 0}, {30000, white, 0}, {65536, white, 0}},
                                {{kInterpLinear, 1}, {kInterpLinear, 4}}));
    EXPECT_EQ(new_ramp_from_frac(20000), white);
    EXPECT_EQ(new_ramp_from_frac(40000), 0u);
    // The last point's own colour answers at 65536, although the segment leading to it has the
    // unknown mix.
    EXPECT_EQ(new_ramp_from_frac(65536), white);
    // The order is read from the record; the orderless colour ignores it.
    make_current(point_gradient({{0, black, 0}, {65536, white, 0}}, {{kInterpLinear, 1}}, 3));
    EXPECT_EQ(new_ramp_from_frac(0), white);
    EXPECT_EQ(orderless_new_ramp_from_frac(0), black);
    test_update_ramp();
    EXPECT_EQ(entry(0), white);
}

// Hue is a circle, so a mix of two hues can go either way round. The ranges below are loose
// because the hues pass through RGB and back.
TEST_F(Gradient, HsvMixesTurnTheChosenWay) {
    EXPECT_EQ(mix_hsv_colors(0x00FF0000, 0x00FF0000, 30000, false), 0x00FF0000u);
    // Hue 4000 to 100: increasing passes 0, decreasing the long way through green and blue.
    short a[3] = {4000, 4095, 2048}, b[3] = {100, 4095, 2048};
    const UInt32 from = hsv2rgb2(a), to = hsv2rgb2(b);
    // Going up from 4000 across the wrap to 100 is a short way of about 200 steps, so its middle
    // lies close to 0.
    const int up = hue_of(mix_hsv_colors(from, to, 32768, false));
    EXPECT_TRUE(up >= 4000 || up <= 100) << up;
    // Going down, the middle is (4000 + 100) / 2 = 2050.
    const int down = hue_of(mix_hsv_colors(from, to, 32768, true));
    EXPECT_GT(down, 1500);
    EXPECT_LT(down, 2600);
    // A segment with mix 3 must give the same colour as the decreasing mix called directly.
    make_current(point_gradient({{0, from, 0}, {65536, to, 0}}, {{kInterpLinear, 3}}));
    EXPECT_EQ(new_ramp_from_frac(32768), mix_hsv_colors(from, to, 32768, true));
}

TEST_F(Gradient, RecordsWhoseCountAndSizeDisagreeAreRefused) {
    // Makes a block whose kind, count and size are chosen separately, so that each row can break
    // one rule.
    auto sized = [](SInt16 kind, SInt16 count, Size size) {
        Handle h = NewHandleClear(size);
        auto* r = reinterpret_cast<RampRecord*>(*h);
        r->kind = kind;
        r->count = count;
        // Spreads the points evenly from 0 to 65536 so that bad positions are not what gets a row
        // refused. The size test keeps these writes inside the block.
        if (kind == kRampPointGradient && count > 1 && size >= 32 + 16 * count) {
            auto* p = reinterpret_cast<RampPoint*>(r + 1);
            for (SInt16 i = 0; i < count; ++i) p[i].position = 65536 * i / (count - 1);
        }
        return h;
    };
    // Sizes follow the layouts above: four colours need 32 + 16 = 48 bytes and do not fit in 44,
    // and three points need 96, not 100. The rows for 1 and 25 points have the size that fits
    // their count, so it is the count itself that is refused.
    struct Case {
        const char* what;
        Handle record;
        bool valid;
    } cases[] = {
        {"two colours", sized(1, -1, 40), true},
        {"captured list", sized(2, 3, 44), true},
        {"colours past the block", sized(1, 4, 44), false},
        {"no colours", sized(1, 0, 40), false},
        {"negative count", sized(2, -2, 40), false},
        {"header cut short", sized(1, 1, 20), false},
        {"two points", sized(3, 2, 72), true},
        {"24 points", sized(3, 24, 24 * 24 + 24), true},
        {"25 points", sized(3, 25, 25 * 24 + 24), false},
        {"one point", sized(3, 1, 48), false},
        {"point block of the wrong size", sized(3, 3, 100), false},
        {"unknown kind", sized(4, 1, 36), false},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(ramp_record_valid(k.record), k.valid) << k.what;
        DisposeHandle(k.record);
    }
    // The size fits two points, but position 70000 lies beyond 65536. The refused handle stays
    // with the caller, who disposes of it below.
    Handle out_of_range = point_gradient({{0, 0, 0}, {70000, 0, 0}}, {{0, 1}});
    EXPECT_FALSE(set_ramp(out_of_range, nullptr));
    EXPECT_EQ(global_ramp, nullptr);
    DisposeHandle(out_of_range);
    EXPECT_FALSE(ramp_record_valid(nullptr));
}

TEST_F(Gradient, NamesAreCutAt63Bytes) {
    // One length byte and 100 characters, with no terminator; the length byte alone tells where
    // the name ends.
    unsigned char name[101];
    name[0] = 100;
    std::memset(name + 1, 'a', 100);
    ASSERT_TRUE(set_ramp(colour_list({1, 2}), name));
    EXPECT_EQ(global_ramp_name[0], 63);
}

// Scans row y from column x0 over n pixels.
std::vector<UInt32> scan(SInt16 x0, SInt16 y, SInt16 n) {
    std::vector<UInt32> row(static_cast<size_t>(n));
    ramp_scan(row.data(), x0, y, n);
    return row;
}

// Rect fields run top, left, bottom, right, so the first span covers columns 20 to 120. Column 70
// is 50 / 100 of the way and reads entry 2048.
TEST_F(Gradient, LinearFillsSpanTheirExtents) {
    make_current(colour_list({0x00000000, 0x00FFFFFF}));
    totrect = {10, 20, 30, 120};
    // The extents are measured from totrect when this is called, so it has to run again after each
    // change of totrect and before the scan.
    rectextents();
    test_update_ramp();
    const std::vector<UInt32> row = scan(20, 10, 101);
    EXPECT_EQ(row[0], entry(0));
    EXPECT_EQ(row[100], entry(4096));
    EXPECT_EQ(row[50], entry(2048));
    for (size_t i = 1; i < row.size(); ++i) EXPECT_GE(row[i] & 0xFF, row[i - 1] & 0xFF);
    // Past the measured span the end colour holds, on both sides.
    EXPECT_EQ(scan(140, 10, 1)[0], entry(4096));
    EXPECT_EQ(scan(10, 10, 1)[0], entry(8191));
    // A span collapsed to a line gives the first colour everywhere.
    totrect = {10, 20, 30, 20};
    rectextents();
    EXPECT_EQ(ramp_c1, 0);
    EXPECT_EQ(scan(20, 15, 3), std::vector<UInt32>(3, entry(0)));
    // At a quarter turn the gradient runs up the rows.
    set_ramp(colour_list({0x00000000, 0x00FFFFFF}), nullptr);
    // With the angle at a quarter turn the start lies at the bottom row, 100, and the end at row
    // 0.
    ramp_angle = kFixedPiOver2;
    totrect = {0, 0, 100, 10};
    rectextents();
    test_update_ramp();
    EXPECT_EQ(scan(0, 100, 1)[0], entry(0));
    EXPECT_NEAR(double(scan(0, 0, 1)[0] & 0xFF), 255.0, 1.0);
}

TEST_F(Gradient, BitSetExtentsMeasureTheRunsOfSetBits) {
    make_current(colour_list({0x00000000, 0x00FFFFFF}));
    // Two rows, 16 columns: a run from 4 to 7 in the first, none in the second.
    static const UInt8 bits[] = {0x0F, 0x00, 0x00, 0x00};
    bitset = bits;
    bitrowbytes = 2;
    totrect = {0, 0, 2, 16};
    bitsetextents();
    test_update_ramp();
    EXPECT_EQ(scan(4, 0, 1)[0], entry(0));
    EXPECT_EQ(scan(8, 0, 1)[0], entry(4096));
}

// In a circular gradient the angle round the seed picks the colour: right of the seed is 0,
// straight below a quarter turn (entry 1024), left a half turn (entry 2048). Radial uses the
// distance from the seed, and spiral joins angle and distance.
TEST_F(Gradient, CircularRadialAndSpiralScansMapAroundTheSeed) {
    make_current(colour_list({0x00000000, 0x00FFFFFF}, 0, kRampCircular));
    test_update_ramp();
    gseedx = 50;
    gseedy = 40;
    totrect = {0, 0, 100, 100};
    rectextents();
    EXPECT_EQ(scan(60, 40, 1)[0], entry(0));
    EXPECT_EQ(scan(50, 50, 1)[0], entry(1024));
    EXPECT_EQ(scan(40, 40, 1)[0], entry(2048));

    external_set_ramp_type(kRampRadial);
    EXPECT_EQ(get_global_ramp_type(), kRampRadial);
    EXPECT_EQ(last_update_value(kRampTypeCategory), kRampRadial);
    totrect = {40, 50, 60, 70};  // the farthest corner (70, 60) is the end
    rectextents();
    test_update_ramp();
    EXPECT_EQ(scan(50, 40, 1)[0], entry(0));
    EXPECT_EQ(scan(70, 60, 1)[0], entry(4096));
    EXPECT_EQ(scan(120, 40, 1)[0], entry(4096));
    // A fill measured at its centre alone: the first colour, not a division by zero.
    totrect = {40, 50, 40, 50};
    rectextents();
    EXPECT_EQ(ramp_maxlength, 0);
    EXPECT_EQ(scan(45, 40, 3), std::vector<UInt32>(3, entry(0)));

    external_set_ramp_type(kRampSpiral);
    totrect = {0, 0, 100, 100};
    rectextents();
    EXPECT_EQ(scan(50, 40, 1)[0], entry(0));
    // One turn per radius: half way out along +x is half way round.
    const SInt16 half = SInt16(ramp_maxlength / 65536 / 2);
    EXPECT_NEAR(double(scan(SInt16(50 + half), 40, 1)[0] & 0xFF), 128.0, 4.0);
    totrect = {40, 50, 40, 50};
    rectextents();
    EXPECT_EQ(scan(60, 40, 1)[0], entry(0));
}

// A full turn is 65536. The wanted angle is taken from the rounded x and y, so rounding them adds
// no error of its own, and 40 units is about 0.22 degrees.
TEST_F(Gradient, TheArcTangentCoversEveryOctant) {
    for (int deg = 0; deg < 360; deg += 7) {
        const double a = deg * M_PI / 180;
        const SInt16 x = SInt16(std::lround(1000 * std::cos(a))), y = SInt16(std::lround(1000 * std::sin(a)));
        double want = std::atan2(double(y), double(x)) / (2 * M_PI) * 65536;
        if (want < 0) want += 65536;
        const double got = frac_atan2(y, x);
        const double diff = std::fabs(got - want);
        // Angles just below a full turn and just above 0 are neighbours, so the shorter way round
        // is what counts.
        EXPECT_LT(std::min(diff, 65536 - diff), 40.0) << deg;
    }
    EXPECT_EQ(frac_atan2(0, -5), 32768);
    EXPECT_EQ(frac_atan2(7, 0), 16384);
    EXPECT_EQ(frac_atan2(-7, 0), 49152);
    EXPECT_EQ(frac_atan2(0, 0), 0);
}

// A preview picture is a Rect followed directly by its rows of 32-bit pixels, w to a row and
// without padding.
Handle picture_block(SInt16 w, SInt16 h) {
    Handle pic = NewHandleClear(Size(sizeof(Rect) + 4 * size_t(w) * size_t(h)));
    const Rect r{0, 0, h, w};
    std::memcpy(*pic, &r, sizeof r);
    return pic;
}
const UInt32* pixels(Handle pic) { return reinterpret_cast<const UInt32*>(*pic + sizeof(Rect)); }

TEST_F(Gradient, PreviewsDrawTheRampInItsType) {
    make_current(colour_list({0x00000000, 0x00FFFFFF}));
    Handle strip = picture_block(8, 2);
    compute_linear_grad(strip, nullptr, 1, false);  // not status 2: nothing
    // The last column is looked at because a drawn strip would be grey there, while column 0 is
    // black either way.
    EXPECT_EQ(pixels(strip)[7], 0u);
    compute_linear_grad(strip, nullptr, 2, false);
    // Reads the second row. Column j shows the fraction j / 8, so the last column holds entry 3584
    // and not the end colour.
    for (int j = 0; j < 8; ++j) EXPECT_EQ(pixels(strip)[8 + j], entry(j * 4096 / 8));
    DisposeHandle(strip);

    struct Case {
        SInt16 type, h;
        int x, y;
        int want;  // the entry at that pixel
    } cases[] = {
        {kRampLinear, 64, 0, 0, 0},      {kRampCircular, 64, 63, 32, 0},
        {kRampCircular, 32, 32, 31, 1024}, {kRampRadial, 64, 32, 32, 0},
        {kRampRadial, 64, 0, 0, 4096},   {kRampSpiral, 64, 32, 32, 0},
    };
    for (const Case& k : cases) {
        // The index is set directly so that no palette notices are sent.
        ramp_type_index = k.type;
        Handle sq = picture_block(64, k.h);
        compute_grad_square(sq, nullptr, 2, false);
        const UInt32 got = pixels(sq)[size_t(k.y) * 64 + size_t(k.x)];
        EXPECT_NEAR(double(got & 0xFF), double(entry(k.want) & 0xFF), 2.0) << k.type << " " << k.h;
        DisposeHandle(sq);
    }
    ramp_type_index = kRampLinear;
    Handle linear = picture_block(64, 64);
    compute_grad_square(linear, nullptr, 2, false);
    EXPECT_GT(pixels(linear)[63] & 0xFF, 250u);
    DisposeHandle(linear);
    // Only 64 x 64 and 64 x 32 squares are drawn.
    Handle odd = picture_block(64, 48);
    compute_grad_square(odd, nullptr, 2, false);
    EXPECT_EQ(pixels(odd)[64 * 47 + 63], 0u);
    DisposeHandle(odd);
}

// The bucket's fill-source preview shows what a fill would paint from each source.
TEST_F(Gradient, TheFillPreviewShowsTheSourceAFillPaints) {
    make_current(colour_list({0x00000000, 0x00FFFFFF}));
    ramp_type_index = kRampLinear;
    Handle square = picture_block(64, 64);
    compute_grad_square(square, nullptr, 2, false);
    Handle pic = picture_block(24, 20);
    // fill_with and clone_source are program-wide, so the test puts back what it found.
    const SInt16 kept_with = fill_with;
    fill_with = kFillWithGradient;
    compute_fill_with(pic, nullptr, 1, nullptr);  // not status 2: nothing
    EXPECT_EQ(pixels(pic)[0], 0u);
    compute_fill_with(pic, nullptr, 2, nullptr);
    // The square's middle: from column 32 - 12 and row 32 - 10.
    for (int y : {0, 19})
        for (int x : {0, 23}) EXPECT_EQ(pixels(pic)[y * 24 + x], pixels(square)[(22 + y) * 64 + 20 + x] & 0xFFFFFF);
    // Without a clone source the picture is left as it was.
    fill_with = kFillWithClone;
    picture* kept_clone = clone_source;
    clone_source = nullptr;
    std::memset(*pic + sizeof(Rect), 0, 24 * 20 * 4);
    compute_fill_with(pic, nullptr, 2, nullptr);
    EXPECT_EQ(pixels(pic)[5], 0u);
    clone_source = kept_clone;
    // The paper colour without a document is white.
    fill_with = kFillWithPaperColour;
    compute_fill_with(pic, nullptr, 2, nullptr);
    EXPECT_EQ(pixels(pic)[24 * 20 - 1], 0x00FFFFFFu);
    // The colour goes through the colour palettes' flat square.
    static int flat = 0;
    install_operation("compute_flat_color", +[](char**, Rect*, short, bool*) { ++flat; });
    fill_with = 0;
    compute_fill_with(pic, nullptr, 2, nullptr);
    EXPECT_EQ(flat, 1);
    fill_with = kept_with;
    DisposeHandle(pic);
    DisposeHandle(square);
}

}  // namespace
