/*
 * Drives the gradient editor's working arrays (eg_points, eg_interps, eg_npoints and
 * point_selected) and compares them with the packed record behind global_ramp. Fixture tests start
 * from open_on, which installs a record, loads it into the arrays, writes it back and refreshes
 * the ramp before an edit is tried. The remaining tests look pixels up in a colour table by
 * luminance plus a bias, first on raw pixels and then through script tokens. Editor and script
 * state is global, so both fixtures reset it before and after each test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "materials/Gradient.h"
#include "materials/GradientEditor.h"
#include "materials/GradientExpress.h"
#include "platform/core/FixMath.h"
#include "platform/core/MacMemory.h"

namespace {

// The installed services read these on each call. Red for primary and blue for secondary make a
// swapped pair show up at once.
UInt32 gFore = 0x00FF0000, gBack = 0x000000FF;

// Packs the colours straight after the record header, 4 bytes each. The block starts zeroed, so
// type, order and angle read 0 unless a test sets them.
Handle colour_list(const std::vector<UInt32>& colours) {
    Handle h = NewHandleClear(Size(sizeof(RampRecord) + 4 * colours.size()));
    auto* r = reinterpret_cast<RampRecord*>(*h);
    r->kind = kRampColorList;
    r->count = SInt16(colours.size());
    std::memcpy(r + 1, colours.data(), 4 * colours.size());
    return h;
}

// Lays out the header, then n points, then n - 1 segments, the order the record needs. The size
// 24n + 24 is a 32-byte header, 16 bytes a point and 8 a segment; three points take 96 bytes.
Handle point_gradient(const std::vector<SInt32>& positions, SInt16 type = 0, SInt16 order = 0) {
    const SInt16 n = SInt16(positions.size());
    Handle h = NewHandleClear(24 * Size(n) + 24);
    auto* r = reinterpret_cast<RampRecord*>(*h);
    r->kind = kRampPointGradient;
    r->count = n;
    r->type = type;
    r->order = order;
    // An easily recognised angle, so a test can tell that writing back carried it through.
    r->angle = 12345;
    auto* p = reinterpret_cast<RampPoint*>(r + 1);
    // Each point gets a colour of its own, 0x101010 times its one-based index, so it can be
    // followed when points change places.
    for (SInt16 i = 0; i < n; ++i) p[i] = {0, 0, positions[size_t(i)], UInt32(0x101010 * (i + 1)), 0};
    auto* s = reinterpret_cast<RampInterp*>(p + n);
    // Only the first segment is linear, and the mix is the segment's one-based index. A test can
    // therefore tell which segment survived a deletion or stayed in place during a drag.
    for (SInt16 i = 0; i + 1 < n; ++i) s[i] = {UInt16(i == 0 ? kInterpLinear : 0), UInt16(i + 1), 32768};
    return h;
}

// Dereferences global_ramp afresh on each call, so no test keeps a pointer across an edit that
// writes the record again.
const RampRecord* record() { return reinterpret_cast<const RampRecord*>(*global_ramp); }

class GradientEditor : public ::testing::Test {
protected:
    void SetUp() override {
        reset_gradient();
        // Static storage keeps the table alive while its address is installed, which lasts until
        // TearDown passes null.
        static const GradientServices services{[] { return gFore; }, [] { return gBack; }, nullptr};
        install_gradient_services(&services);
    }
    void TearDown() override {
        reset_gradient();
        install_gradient_services(nullptr);
    }
    // The ASSERT macros return from the enclosing function, so this helper has to return void. The
    // name is a Pascal string: a length byte of 4, then the letters.
    void open_on(Handle h) {
        ASSERT_TRUE(set_ramp(h, reinterpret_cast<const unsigned char*>("\x04Test")));
        ASSERT_TRUE(load_new_ramp());
        // After these steps the record is a point gradient even when a colour list went in, so
        // tests can edit both kinds alike.
        save_new_ramp_definition();
        test_update_ramp();
    }
};

TEST_F(GradientEditor, OpeningConvertsEachKindIntoPoints) {
    // The two-colour gradient: secondary on the left, primary on the right, one linear segment.
    init_global_ramp();
    ASSERT_TRUE(load_new_ramp());
    ASSERT_EQ(eg_npoints, 2);
    EXPECT_EQ(eg_points[0].color, gBack);
    EXPECT_EQ(eg_points[1].color, gFore);
    // Positions are 16.16 fixed point from 0 to 65536, so 65536 is the right end.
    EXPECT_EQ(eg_points[1].position, 65536);
    EXPECT_EQ(eg_interps[0].flags & kInterpLinear, kInterpLinear);
    // Five colours: evenly spaced points with linear RGB segments.
    open_on(colour_list({1, 2, 3, 4, 5}));
    ASSERT_EQ(eg_npoints, 5);
    for (short i = 0; i < 5; ++i) {
        // Five colours leave four equal gaps: 65536 / 4 = 16384, which puts the last point exactly
        // at 65536.
        EXPECT_EQ(eg_points[i].position, 16384 * i);
        EXPECT_EQ(eg_points[i].color, UInt32(i + 1));
    }
    for (short i = 0; i < 4; ++i) EXPECT_EQ(eg_interps[i].mix, 1);
    EXPECT_EQ(record()->kind, kRampPointGradient);
    // A gradient of 24 points is kept whole.
    std::vector<SInt32> many;
    // The division truncates, so point 1 lands at 2849, but point 23 still comes out at exactly
    // 65536 and the last point sits on the end.
    for (int i = 0; i < 24; ++i) many.push_back(i * 65536 / 23);
    open_on(point_gradient(many));
    EXPECT_EQ(eg_npoints, 24);
    EXPECT_EQ(record()->count, 24);
}

TEST_F(GradientEditor, WritingBackKeepsTheRecordsOptions) {
    open_on(point_gradient({0, 30000, 65536}, kRampRadial, 3));
    // Changes a colour in the working array only; the record sees it after
    // save_new_ramp_definition. Type, order and angle must come through that write unchanged.
    eg_points[1].color = 0x00ABCDEF;
    save_new_ramp_definition();
    EXPECT_EQ(record()->type, kRampRadial);
    EXPECT_EQ(record()->order, 3);
    EXPECT_EQ(record()->angle, 12345);
    EXPECT_EQ(reinterpret_cast<const RampPoint*>(record() + 1)[1].color, 0x00ABCDEFu);
    EXPECT_TRUE(ramp_record_valid(global_ramp));
}

TEST_F(GradientEditor, AClickInsertsAPointOfTheStripsOwnColour) {
    open_on(colour_list({0x000000, 0xFFFFFF}));
    const SInt32 g = eg_position(60);
    // Sampled before the insertion, so the expected colour comes from the gradient with two
    // points.
    const UInt32 shown = orderless_new_ramp_from_frac(g);
    const short i = eg_insert_point(g, false);
    // The result is the new point's index, 1 between the two ends, or -1 when the insertion is
    // refused.
    ASSERT_EQ(i, 1);
    EXPECT_EQ(eg_npoints, 3);
    EXPECT_EQ(point_selected, 1);
    EXPECT_EQ(eg_points[1].color, shown);
    // The look stays: the middle of each half is as before.
    test_update_ramp();
    EXPECT_EQ(orderless_new_ramp_from_frac(g), shown);
    // The first half's handle sits at 32768, the middle of its segment, and the second half takes
    // over the linear flag of the segment that was split.
    EXPECT_EQ(eg_interps[0].handle, 32768);
    EXPECT_EQ(eg_interps[1].flags & kInterpLinear, kInterpLinear);
    // With the option key the point takes the primary colour.
    EXPECT_EQ(eg_points[eg_insert_point(eg_position(150), true)].color, gFore);
    // Refused: the ends, and a 25th point.
    EXPECT_EQ(eg_insert_point(0, false), -1);
    EXPECT_EQ(eg_insert_point(65536, false), -1);
    while (eg_npoints < kRampMaxPoints) ASSERT_GE(eg_insert_point(eg_points[0].position + 10 * eg_npoints, false), 0);
    // The array now holds kRampMaxPoints points, so even a position well inside the gradient is
    // refused.
    EXPECT_EQ(eg_insert_point(40000, false), -1);
}

TEST_F(GradientEditor, DeletingAPointKeepsTheSegmentBefore) {
    open_on(point_gradient({0, 30000, 65536}));
    EXPECT_FALSE(eg_delete_point(0));
    EXPECT_FALSE(eg_delete_point(2));
    // The segments around point 1 have mixes 1 and 2. The merged segment keeps mix 1 and its
    // linear flag, those of the left one.
    ASSERT_TRUE(eg_delete_point(1));
    ASSERT_EQ(eg_npoints, 2);
    EXPECT_EQ(eg_interps[0].mix, 1);
    EXPECT_EQ(eg_interps[0].flags & kInterpLinear, kInterpLinear);
    // Nothing here saves explicitly: the deletion itself brings the record's count from 3 to 2.
    EXPECT_EQ(record()->count, 2);
}

TEST_F(GradientEditor, DraggingPastANeighbourExchangesThePointsNotTheSegments) {
    open_on(point_gradient({0, 20000, 40000, 65536}));
    select_eg_point(1);
    const UInt32 dragged = eg_points[1].color;
    // Moving from 20000 to 50000 passes the neighbour at 40000, so the dragged point becomes index
    // 2 and the selection follows it. The neighbour drops to index 1.
    const short now = eg_drag_point(1, 50000);
    EXPECT_EQ(now, 2);
    EXPECT_EQ(point_selected, 2);
    EXPECT_EQ(eg_points[2].color, dragged);
    EXPECT_EQ(eg_points[1].position, 40000);
    // The segments' mixes stay in their places between points.
    EXPECT_EQ(eg_interps[0].mix, 1);
    EXPECT_EQ(eg_interps[1].mix, 2);
    EXPECT_EQ(eg_interps[2].mix, 3);
    // The end points never move.
    EXPECT_EQ(eg_drag_point(0, 30000), 0);
    EXPECT_EQ(eg_points[0].position, 0);
}

TEST_F(GradientEditor, KeysSelectMoveAndDelete) {
    open_on(point_gradient({0, 30000, 30200, 65536}));
    select_eg_point(1);
    // The arrow moves it past its neighbour without reordering.
    EXPECT_TRUE(eg_key(29));
    EXPECT_TRUE(eg_key(29));
    // Each press adds one kRampSpan-th of the full range. Two presses carry the point past 30200,
    // yet it keeps index 1, so unlike a drag the arrow can leave positions out of order.
    EXPECT_EQ(eg_points[1].position, 30000 + 2 * FixRatio(1, short(kRampSpan)));
    EXPECT_GT(eg_points[1].position, eg_points[2].position);
    // Code 4 selects the last point; code 9 then steps to the next one and wraps round to 0.
    EXPECT_TRUE(eg_key(4));
    EXPECT_EQ(point_selected, 3);
    EXPECT_TRUE(eg_key(9));
    EXPECT_EQ(point_selected, 0);
    // True means the key was handled, not that a point was removed. A key the editor does not use,
    // such as a letter, returns false.
    EXPECT_TRUE(eg_key(127));  // an end stays
    EXPECT_EQ(eg_npoints, 4);
    EXPECT_FALSE(eg_key('a'));
}

TEST_F(GradientEditor, TheLinearBoxAndTheSlopeSliderSetTheSegmentsAndSlope) {
    open_on(point_gradient({0, 30000, 65536}));
    eg_set_linear(true);
    for (short i = 0; i < 2; ++i) EXPECT_EQ(eg_interps[i].flags & kInterpLinear, kInterpLinear);
    eg_set_linear(false);
    for (short i = 0; i < 2; ++i) EXPECT_EQ(eg_interps[i].flags & kInterpLinear, 0);
    select_eg_point(1);
    // The slider's left end is slope 3, its right end slope 0.
    eg_set_slope_value(0);
    // The scale runs backwards: slider 0 gives 3 * 65536 = 196608 and slider 65536 gives 0.
    EXPECT_EQ(eg_points[1].slope, 196608);
    eg_set_slope_value(65536);
    EXPECT_EQ(eg_points[1].slope, 0);
    select_eg_interp(0);
    // Selecting a segment clears the point selection to -1, and eg_set_mix then acts on that
    // segment.
    EXPECT_EQ(point_selected, -1);
    eg_set_mix(3);
    EXPECT_EQ(eg_interps[0].mix, 3);
}

TEST_F(GradientEditor, TheStripShowsTheGradientAndItsMarkers) {
    open_on(colour_list({0x000000, 0xFFFFFF}));
    select_eg_point(0);
    std::vector<UInt32> px;
    const short w = 200, h = 40;
    draw_grad_editor_pixels(px, w, h);
    // Pixels are stored row by row, so row y starts at y * 200. The coordinates are not
    // range-checked.
    auto at = [&](int x, int y) { return px[size_t(y) * w + size_t(x)]; };
    const short L = kRampRect.left, T = kRampRect.top, B = kRampRect.bottom;
    EXPECT_EQ(at(L + 92, T + 2), orderless_new_ramp_from_frac(eg_position(L + 92)));
    // The first point's house: its tick, its tip white and its selected fill.
    EXPECT_EQ(at(L, T - 8), 0u);
    EXPECT_EQ(at(L, B - 4), 0xFFFFFFu);
    // The selected house is filled with the darker grey 0x606060; the unselected last one shows
    // 0xB0B0B0.
    EXPECT_EQ(at(L, B), 0x606060u);
    // The last point's house is not selected.
    EXPECT_EQ(at(kRampRect.right - 1, B), 0xB0B0B0u);
    EXPECT_EQ(at(eg_interp_column(0) + 3, T - 11), 0u);
}

TEST(ExpressInImage, LuminanceIndexesTheTableWithTheBiasWrapping) {
    // Luminance scales to 0 to 4096 and a bias of 0.5 adds 2048. For 0x808080 that is 2056 + 2048
    // = 4104, which wraps to 8, while 0x7F7F7F gives 2039 + 2048 = 4087 and stays. A sum of
    // exactly 4096 is not wrapped, as white without bias shows.
    struct Case {
        UInt32 pixel;
        double bias;
        UInt32 index;
    } cases[] = {
        {0x000000, 0, 0},      {0xFFFFFF, 0, 4096},   {0x000000, 0.5, 2048},
        {0xFFFFFF, 0.5, 2048}, {0x7F7F7F, 0.5, 4087}, {0x808080, 0.5, 8},
    };
    for (const Case& k : cases) EXPECT_EQ(express_index(k.pixel, express_bias(k.bias)), k.index) << std::hex << k.pixel;
    std::vector<UInt32> table(8192);
    // Each entry holds its own index, so the written pixel reveals which entry was looked up.
    for (size_t i = 0; i < table.size(); ++i) table[i] = UInt32(i);
    // Different top bytes show that only the low 24 bits are replaced: black becomes entry 0 and
    // white entry 4096, each under its old top byte.
    UInt32 row[2] = {0xAB000000u, 0x12FFFFFFu};
    express_pixels(table.data(), 0, row, 2);
    EXPECT_EQ(row[0], 0xAB000000u);
    EXPECT_EQ(row[1], 0x12000000u | 4096u);
}

}  // namespace

// The tokens' text and played forms.
#include "scripts/text/ScriptTextInput.h"
#include "tests/scripts/ScriptTestSupport.h"

namespace {

// Plays the tokens against the script tables. The handlers are installed before
// initialize_scripts, and ei_thresh1 is cleared on both sides because playing a token leaves its
// bias there.
class ExpressTokens : public ScriptLibraryFile {
protected:
    void SetUp() override {
        ScriptLibraryFile::SetUp();
        clear_script_handlers();
        install_express_in_image_scripts();
        ASSERT_TRUE(initialize_scripts());
        ASSERT_TRUE(init_parsing());
        ei_thresh1 = 0;
    }
    void TearDown() override {
        clear_script_handlers();
        terminate_script_tables();
        ei_thresh1 = 0;
        ScriptLibraryFile::TearDown();
    }
};

TEST_F(ExpressTokens, TheBiasTravelsAndOneOutsideItsRangeIsRefused) {
    const std::vector<UInt8> t = ToToken("new_express_in_image bias 0.25");
    // An 8-byte header plus 12 bytes for the bias. The plain express_in_image token below is the
    // header alone.
    ASSERT_EQ(t.size(), 20u);
    // Played without a document it sets the bias and changes nothing else.
    EXPECT_TRUE(Run(t, kScriptPlay));
    EXPECT_DOUBLE_EQ(ei_thresh1, 0.25);
    ASSERT_EQ(ToToken("express_in_image").size(), 8u);
    EXPECT_TRUE(ToToken("new_express_in_image").empty());
    // A token carrying 1.5 (written past the text's range) is refused when played.
    std::vector<UInt8> wide = t;
    // Writes the parameter by hand, since the aim is a token whose value the text form does not
    // allow.
    session_channel* c = token_start(0, 1);
    const double big = 1.5;
    token_put_inner(c, reinterpret_cast<const char*>(&big), 8, kElementExtended);
    const std::vector<UInt8> body = written_bytes(c);
    token_end(c);
    session_free(c);
    ASSERT_EQ(body.size(), 12u);
    // Replaces only the bytes after the header. The new parameter is also 12 bytes, so the length
    // in the header still holds.
    std::copy(body.begin(), body.end(), wide.begin() + 8);
    EXPECT_FALSE(Run(wide, kScriptPlay));
    EXPECT_DOUBLE_EQ(ei_thresh1, 0.25);
    // A token of another length is refused.
    std::vector<UInt8> short_one(t.begin(), t.begin() + 8);
    // Byte 7 is the low byte of the token's length. Setting it to 8 makes the header agree with
    // the shortened data, so the refusal is due to the missing parameter and not to a mismatch.
    short_one[7] = 8;
    EXPECT_FALSE(Run(short_one, kScriptPlay));
}

}  // namespace
