/*
 * Runs the Photoshop-style filter host against a filter that lives in this process and checks the
 * calls it gets, the pixels it sees and what reaches the document. The fixture builds a small
 * picture and points the plug-in record at filter_main, and Run sets up the image and calls the
 * host. The filter and the tests share the global script: a test sets its inputs before Run and
 * reads what the filter recorded afterwards, so it has to be reset between runs. Within a run the
 * filter asks for one band of rows at a time and inverts each band when it is handed over. The
 * last test needs no document and checks the filter case and layout helpers directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "platform/core/MacMemory.h"
#include "platform/ui/MacWindows.h"
#include "plugins/host/PSFilterRunner.h"
#include "plugins/host/PSPluginCalls.h"

namespace {

constexpr int kRows = 6, kColumns = 5;

// Every pixel differs, and no channel overflows its byte: the largest red is 4 * 40 = 160 and the
// largest green 5 * 30 = 150. The top byte stays zero, which Inverted relies on.
UInt32 original(int x, int y) { return UInt32(x * 40) << 16 | UInt32(y * 30) << 8 | 9; }

// What the in-process filter does and saw.
struct Script {
    std::vector<int16_t> selectors;
    int16_t band = 2;              // rows a request
    int32_t input_rate = 1 << 16;  // 16.16
    // At -1 it matches none of the selectors, so no call fails.
    int16_t fail_at = -1;          // a selector answered with the failure
    int16_t failure = 0;
    int16_t planes_seen = 0, in_planes = 0, out_planes = 0;
    int16_t in_column_bytes = 0;
    Handle parameters_seen = nullptr;
    int16_t next_top = 0;
    std::vector<uint8_t> first_input;  // the first input strip's first row, as seen
    WindowRef palette = nullptr;       // its visibility at every selector: s shown, h hidden
    std::string palette_seen;
} script;

// Moves next_top on by one band per call. With six rows and a band of two it asks for rows 0-2,
// 2-4 and 4-6, and the fourth call sets empty rectangles, which tell the host that there is
// nothing more to do.
void request(PSFilterRecord& b) {
    const int16_t top = script.next_top, bottom = int16_t(std::min<int>(top + script.band, kRows));
    if (top >= kRows) {
        b.in_rect = b.out_rect = {0, 0, 0, 0};
        return;
    }
    // The whole part of the 16.16 rate; a rate below 1 would make it zero and the divisions below
    // would fail. The input rectangle is in sampled coordinates and the output one in document
    // coordinates: at rate 2 the first band reads {0, 0, 1, 2} and writes {0, 0, 2, 5}.
    const int16_t d = int16_t(script.input_rate >> 16);
    b.in_rect = {int16_t(top / d), 0, int16_t(bottom / d), int16_t(kColumns / d)};
    b.out_rect = {top, 0, bottom, kColumns};
    b.in_lo_plane = b.out_lo_plane = 0;
    b.in_hi_plane = int16_t(b.planes - 1);
    b.out_hi_plane = 2;
    b.input_rate = script.input_rate;
    script.next_top = bottom;
}

// Writes the inverse of the input's red, green and blue into the output, where the two match.
void invert(PSFilterRecord& b) {
    // Samples are addressed by the row, column and plane steps the host put in the block, so
    // interleaved and planar strips both work.
    const uint8_t* in = static_cast<const uint8_t*>(b.in_data);
    uint8_t* out = static_cast<uint8_t*>(b.out_data);
    // Kept from the first strip only, and before the rate check, so that sampled input is recorded
    // too.
    if (script.first_input.empty())
        script.first_input.assign(in, in + (b.in_rect.right - b.in_rect.left) * b.in_column_bytes);
    // At any other rate the two rectangles differ in size and one index cannot serve both, so the
    // output is left as it was handed over.
    if (script.input_rate != 1 << 16) return;
    for (int y = 0; y < b.out_rect.bottom - b.out_rect.top; ++y)
        for (int x = 0; x < b.out_rect.right - b.out_rect.left; ++x)
            for (int p = 0; p < 3; ++p)
                out[y * b.out_row_bytes + x * b.out_column_bytes + p * b.out_plane_bytes] =
                    uint8_t(~in[y * b.in_row_bytes + x * b.in_column_bytes + p * b.in_plane_bytes]);
}

void filter_main(int16_t selector, void* block, intptr_t*, int16_t* result) {
    PSFilterRecord& b = *static_cast<PSFilterRecord*>(block);
    // Recorded before the failure is answered, so a failing selector still shows up in the list.
    script.selectors.push_back(selector);
    if (script.palette) script.palette_seen += IsWindowVisible(script.palette) ? 's' : 'h';
    *result = selector == script.fail_at ? script.failure : 0;
    if (*result) return;
    switch (selector) {
        case kPSFilterParameters:
            script.parameters_seen = b.parameters;
            break;
        case kPSFilterStart:
            script.planes_seen = b.planes;
            script.parameters_seen = b.parameters;
            request(b);
            break;
        case kPSFilterContinue:
            script.in_planes = int16_t(b.in_hi_plane - b.in_lo_plane + 1);
            script.in_column_bytes = int16_t(b.in_column_bytes);
            // Must come before request, which replaces the rectangles that describe the strip now
            // in hand.
            invert(b);
            request(b);
            break;
        default:
            break;
    }
}

class PSFilterRun : public ::testing::Test {
protected:
    void SetUp() override {
        // The script is global and would otherwise carry over the selectors and settings of the
        // previous test.
        script = Script{};
        doc = make_picture(kRows, kColumns, TKVStringUTF8("filtered"), 0, false);
        ASSERT_NE(doc, nullptr);
        for (int y = 0; y < kRows; ++y)
            for (int x = 0; x < kColumns; ++x) {
                UInt32 v = original(x, y);
                RIP_pb_put(doc->pd, short(y), short(x), 1, &v);
            }
        record.valid = 1;
        record.resource_file = 1;
        record.has_fragment = 1;
        record.connection = this;
        record.main_entry = filter_main;
    }
    void TearDown() override {
        // The record goes with the test: the progress display is no longer its.
        ReleaseOwnershipOfProgressMeter(&record);
        // Goes before the document, since the state the image was built from points into doc->pd.
        // The check covers tests that have already destroyed and blanked info.
        if (info.destructor) info.destructor(&info);
        if (doc) dispose_picture(doc);
    }
    // A null handle makes the host ask for parameters first; a recorded one makes it start at
    // prepare. Returns the host's result, 0 for success.
    int32_t Run(Handle recorded = nullptr) {
        state.source = state.target = &doc->pd;
        FilterStrips_FromImage__ConstructoR(info, state);
        EXPECT_EQ(info.last_call_before_plugin(&info), 0);
        return ExecutePSFilterPlugin(&record, &info, &under_mask, recorded);
    }
    UInt32 Get(int x, int y) {
        UInt32 v = 0;
        RIP_pb_get(doc->pd, short(y), short(x), 1, &v);
        return v;
    }
    // Flips the three colour bytes and leaves the top one: the pixel at 0, 0 goes from 0x000009 to
    // 0xFFFFF6.
    bool Inverted(bool expected) {
        for (int y = 0; y < kRows; ++y)
            for (int x = 0; x < kColumns; ++x)
                if (Get(x, y) != (expected ? original(x, y) ^ 0x00FFFFFFu : original(x, y)))
                    return false;
        return true;
    }
    canvas* doc = nullptr;
    sPluginInfo record;
    sImageInfo info;
    sAppStruct state;
    // Starts true so that a false value after a run shows that the host wrote it.
    bool under_mask = true;
};

TEST_F(PSFilterRun, SelectorsInOrderAndEveryStripWrittenBack) {
    EXPECT_EQ(Run(), 0);
    // Parameters, prepare, start, three bands (the last request written back before finish).
    EXPECT_EQ(script.selectors, (std::vector<int16_t>{1, 2, 3, 4, 4, 4, 5}));
    EXPECT_TRUE(Inverted(true));
    EXPECT_EQ(script.planes_seen, 3);
    EXPECT_FALSE(under_mask);
    const PSFilterRecord& b = ps_filter_block();
    EXPECT_EQ(b.host_signature, GetHostSig());
    EXPECT_EQ(b.filter_rect.bottom, kRows);
    EXPECT_EQ(b.filter_rect.right, kColumns);
    EXPECT_EQ(b.background[0], 0xFFFF);
    EXPECT_EQ(b.monitor[0], 0x1CCCC);
}

TEST_F(PSFilterRun, FailuresEndTheRunAndFinishFollowsAStart) {
    struct Case {
        int16_t fail_at, failure;
        std::vector<int16_t> selectors;
        int32_t result;
    };
    // A negative failure comes back with its sign dropped, -128 as 128, and a positive one
    // unchanged. Finish (5) is sent only when start had succeeded: a failing continue gets it, a
    // failing start does not.
    const Case cases[] = {
        {kPSFilterParameters, -128, {1}, 128},
        {kPSFilterPrepare, 7, {1, 2}, 7},
        {kPSFilterStart, -128, {1, 2, 3}, 128},
        {kPSFilterContinue, 9, {1, 2, 3, 4, 5}, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fail_at);
        script = Script{};
        script.fail_at = c.fail_at;
        script.failure = c.failure;
        info = sImageInfo{};
        state = sAppStruct{};
        EXPECT_EQ(Run(), c.result);
        EXPECT_EQ(script.selectors, c.selectors);
        if (info.destructor) info.destructor(&info);
        // Blanked after destruction so that TearDown does not call the destructor a second time.
        info = sImageInfo{};
    }
}

// The floating windows are out of the way from prepare to the end of the run, and those that
// were shown come back whatever its result; a hidden one and a document window stay as they
// were.
TEST_F(PSFilterRun, FloatingWindowsAreHiddenFromPrepareToTheEndOfTheRun) {
    const Rect bounds{40, 40, 120, 200};
    WindowRef palette = nullptr, closed = nullptr, document = nullptr;
    ASSERT_EQ(
        CreateNewWindow(kFloatingWindowClass, kWindowStandardFloatingAttributes, &bounds, &palette),
        noErr);
    ASSERT_EQ(
        CreateNewWindow(kFloatingWindowClass, kWindowStandardFloatingAttributes, &bounds, &closed),
        noErr);
    ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &bounds, &document), noErr);
    // New windows start hidden, so closed, which is never shown, is the hidden floating window of
    // this test.
    ShowWindow(palette);
    ShowWindow(document);
    struct Case {
        int16_t fail_at, failure;
        bool played_back;
        const char* seen;  // at parameters, prepare, start, the continues and finish
    };
    // Parameters is the one call made with the palette still showing, hence the leading s.
    // Playback skips that call, which leaves six letters instead of seven.
    const Case cases[] = {
        {-1, 0, false, "shhhhhh"},
        {-1, 0, true, "hhhhhh"},
        {kPSFilterParameters, -128, false, "s"},
        {kPSFilterPrepare, 7, false, "sh"},
        {kPSFilterStart, -128, false, "shh"},
        {kPSFilterContinue, 9, false, "shhhh"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seen);
        script = Script{};
        script.fail_at = c.fail_at;
        script.failure = c.failure;
        script.palette = palette;
        info = sImageInfo{};
        state = sAppStruct{};
        Handle recorded = c.played_back ? NewHandle(4) : nullptr;
        Run(recorded);
        EXPECT_EQ(script.palette_seen, c.seen);
        EXPECT_TRUE(IsWindowVisible(palette));
        EXPECT_FALSE(IsWindowVisible(closed));
        EXPECT_TRUE(IsWindowVisible(document));
        if (info.destructor) info.destructor(&info);
        info = sImageInfo{};
        if (recorded) DisposeHandle(recorded);
        // The record still holds the recorded handle after a run, so it is cleared once the handle
        // is disposed of, before the next case uses the record.
        record.parameters = nullptr;
    }
    DisposeWindow(palette);
    DisposeWindow(closed);
    DisposeWindow(document);
}

TEST_F(PSFilterRun, PlaybackHandsOverTheRecordedParameters) {
    Handle recorded = NewHandle(4);
    EXPECT_EQ(Run(recorded), 0);
    EXPECT_EQ(script.selectors.front(), kPSFilterPrepare);
    EXPECT_EQ(script.parameters_seen, recorded);
    EXPECT_EQ(record.parameters, recorded);
    DisposeHandle(recorded);
    record.parameters = nullptr;
}

TEST(PSFilterCases, CasesAndTheirPlaneLayouts) {
    struct Case {
        bool layer, protect, mask;
        int16_t filter_case, planes, in_layer, out_layer;
    };
    const Case cases[] = {
        {false, false, false, 1, 3, 0, 0}, {false, false, true, 2, 3, 0, 0},
        {true, false, false, 4, 4, 3, 3},  {true, false, true, 5, 4, 3, 3},
        {true, true, false, 6, 3, 3, 0},   {true, true, true, 7, 3, 3, 0},
    };
    sPluginInfo record;
    // Marks every case from 1 up as supported, so the table below is tested without any fallback
    // to another case.
    for (int c = 1; c < kPSFilterCases; ++c) record.filter_cases[0][c] = 1;
    sImageInfo image;
    image.host.width = 10;
    image.host.height = 8;
    image.area = {1, 2, 5, 6};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter_case);
        EXPECT_EQ(Get_FilterCase(c.layer, c.protect, c.mask), c.filter_case);
        PSFilterRecord b{};
        set_layer_info(b, image, &record, c.filter_case, false);
        EXPECT_EQ(b.planes, c.planes);
        EXPECT_EQ(b.in_layer_planes, c.in_layer);
        EXPECT_EQ(b.out_layer_planes, c.out_layer);
        // Only cases 5 and 7 take the rectangle from image.area. Case 2 also has a mask but still
        // covers the whole 10 by 8 image.
        const bool area = c.filter_case == 5 || c.filter_case == 7;
        EXPECT_EQ(b.filter_rect.top, area ? 1 : 0);
        EXPECT_EQ(b.filter_rect.right, area ? 6 : 10);
    }
    // A plug-in that cannot filter case 4 is offered case 6's layout.
    record.filter_cases[0][4] = 0;
    PSFilterRecord b{};
    set_layer_info(b, image, &record, 4, false);
    EXPECT_EQ(b.planes, 3);
    EXPECT_EQ(b.out_layer_planes, 0);
    // The high byte is copied into the low one, whatever the low one held.
    EXPECT_EQ(fixcolor(0x12FF), 0x1212);
}

// A filter sampling its input at half the rate reads a section twice as large and is handed
// it halved in both directions.
TEST_F(PSFilterRun, AnInputRateOfTwoHalvesTheInput) {
    script.input_rate = 2 << 16;
    // An even band keeps the division in request exact; a band of one row would give 1 / 2 = 0 and
    // an empty first input.
    script.band = 2;
    EXPECT_EQ(Run(), 0);
    // The first request's input: row 0 of two columns, each the mean of two source pixels of
    // source row 0.
    ASSERT_EQ(script.first_input.size(), 2u * 3u);
    // Red for columns 0 and 1 is 0 and 40, giving 20, and for columns 2 and 3 it is 80 and 120,
    // giving 100. The fifth source column is dropped by 5 / 2 = 2.
    for (int x = 0; x < 2; ++x) {
        const UInt32 a = original(2 * x, 0), c = original(2 * x + 1, 0);
        EXPECT_EQ(script.first_input[size_t(3 * x)], ((a >> 16 & 255) + (c >> 16 & 255)) / 2);
        EXPECT_EQ(script.first_input[size_t(3 * x + 1)], ((a >> 8 & 255) + (c >> 8 & 255)) / 2);
    }
    // The filter wrote nothing at this rate, so the strips written back must leave the document
    // unchanged.
    EXPECT_TRUE(Inverted(false));
}

}  // namespace
