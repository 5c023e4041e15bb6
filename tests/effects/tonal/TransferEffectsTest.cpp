/*
 * Tests the 256-entry transfer tables at two levels. The first fixture sets the global sliders,
 * markers and curves by hand, calls the function that builds a table from them and inspects the
 * entries. The second runs script tokens on a small document and compares its pixels with the same
 * tables applied by the test. Tables, markers and the unity flag are globals shared by the tests,
 * so the fixtures put them back, and a played effect has to leave the tables at identity. Later
 * tests cover stopped and failed plays, selected channels, worker teams and the text form of the
 * curves.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/TileToView.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "SourceTree.h"
#include "core/FixedMath.h"
#include "core/ToneTables.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoServices.h"
#include "document/undo/UndoStore.h"
#include "editing/fill/FeatherMask.h"
#include "editing/selection/SelectionRecords.h"
#include "effects/frame/EffectFrame.h"
#include "effects/tonal/BrightnessContrast.h"
#include "effects/tonal/CorrectColors.h"
#include "effects/tonal/CorrectionCurves.h"
#include "effects/tonal/Equalize.h"
#include "effects/tonal/TransferTables.h"
#include "platform/core/ComputeLimits.h"
#include "tests/support/platform/MemoryTesting.h"
#include "scripts/ScriptTestSupport.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"

namespace {

// Reads the tables as one run of 1024 bytes that begins at transfer_table_red, so which = 3 covers
// bytes 768 to 1023. This holds only while the four tables lie back to back in memory.
std::vector<UInt8> Table(int which) { return {transfer_table_red + which * 256, transfer_table_red + which * 256 + 256}; }

bool Identity(const UInt8* t) {
    for (int i = 0; i < 256; ++i)
        if (t[i] != i) return false;
    return true;
}

class TransferTableMath : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(setup_transfer_tables());
        reset_transfer_tables();
    }
    void TearDown() override {
        bc_brightness = bc_contrast = 0;
        reset_transfer_tables();
        // The tests point curves at cc_rec variables on their own stack, which are gone by now.
        // Clearing the pointers keeps the next test from reaching them; the loop needs the
        // reference to change the array itself.
        for (cc_rec*& c : curves) c = nullptr;
        marker1 = 0;
        marker2 = 255;
        gammaval = 0;
        gammawidth = 178;
    }
};

TEST_F(TransferTableMath, BrightnessContrastTablesKeepTheEndsAndFollowTheCurve) {
    // Fixed holds 65536 for 1.0, so 90832 is about 1.386 and 655 about 0.01.
    struct Case {
        Fixed brightness, contrast;
        int level, expected;  // one entry the case pins (-1: none)
    } cases[] = {{0, 0, -1, -1}, {90832, 0, 1, 64}, {0, 90832, 3, 0}, {0, 90832, 252, 255}, {-90832, 0, -1, -1},
                 {655, -655, -1, -1}, {0, -90832, 128, 128}};
    for (const Case& c : cases) {
        bc_brightness = c.brightness;
        bc_contrast = c.contrast;
        // Takes no arguments: it builds the tables from the two globals set just before it.
        cw_changeproc();
        const std::string what = std::to_string(c.brightness) + "/" + std::to_string(c.contrast);
        // The flag has to be false at 655/-655 too, although those tables stay within one level of
        // identity.
        EXPECT_EQ(unity_transfer, c.brightness == 0 && c.contrast == 0) << what;
        EXPECT_EQ(transfer_table_red[0], 0) << what;
        EXPECT_EQ(transfer_table_red[255], 255) << what;
        for (int t = 1; t < 4; ++t) EXPECT_EQ(Table(t), Table(0)) << what << ": the four tables are equal";
        if (c.level >= 0) {
            EXPECT_EQ(transfer_table_red[c.level], c.expected) << what;
        }
    }
    // A contrast of +1.386 clips the ends; a few hundredths stay within a level of identity.
    bc_brightness = 0;
    bc_contrast = 90832;
    cw_changeproc();
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(transfer_table_red[i], 0) << i;
    for (int i = 250; i <= 254; ++i) EXPECT_EQ(transfer_table_red[i], 255) << i;
    bc_brightness = 655;
    bc_contrast = -655;
    cw_changeproc();
    for (int i = 0; i < 256; ++i) EXPECT_LE(std::abs(transfer_table_red[i] - i), 1) << i;
    reset_to_unity();
    EXPECT_TRUE(unity_transfer);
    EXPECT_TRUE(Identity(transfer_table_red) && Identity(transfer_table_alpha));
}

TEST_F(TransferTableMath, RowsPassTheColourBytesOrTheMaskByteThroughTheirTables) {
    for (int i = 0; i < 256; ++i) {
        transfer_table_red[i] = UInt8(255 - i);
        transfer_table_green[i] = UInt8(i / 2);
        transfer_table_blue[i] = UInt8(i | 1);
        transfer_table_alpha[i] = UInt8(i ^ 0x0F);
    }
    // Each table changes its byte differently, so a swapped channel shows. In the first word 0x22
    // becomes 0xDD in red, 0x33 halves to 0x19 in green and 0x44 gains its low bit in blue.
    const UInt32 src[2] = {0x11223344u, 0xA0B0C0D0u};
    UInt32 dst[2] = {0, 0};
    transfer_pixels(src, dst, 2);
    EXPECT_EQ(dst[0], 0x11DD1945u);
    EXPECT_EQ(dst[1], 0xA04F60D1u);
    // dst still holds the words of the previous call, so the expected 0x1E223344 shows that the
    // colours are copied from src and not left as they were; only the top byte goes through its
    // table, 0x11 ^ 0x0F = 0x1E.
    transfer_mask(src, dst, 2);
    EXPECT_EQ(dst[0], 0x1E223344u);
    EXPECT_EQ(dst[1], 0xAFB0C0D0u);
}

TEST_F(TransferTableMath, CurveGeneratorsAndTheirComposition) {
    cc_rec r, g, b, m;
    // The order of this array is the order of curves: red, green, blue, then the master.
    cc_rec* four[4] = {&r, &g, &b, &m};
    std::copy(four, four + 4, curves);
    for (cc_rec* c : four) set_unit_curve(c);
    // Brightness and contrast at 50: exact identity in both curves.
    set_bc_curve(&m);
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(m.level_curve[i], i);
        // fine_curve holds the same curve as a Fixed fraction of full scale, so level 255 is
        // 65536, while level_curve holds whole levels.
        ASSERT_EQ(m.fine_curve[i], ZFixRatio(SInt16(i), 255));
    }
    // A drag at level 0 with radius 128: levels 0..128 only, full at 0, nothing at 128.
    moving_radius = 128;
    // The three calls belong together: distort_curve is given only the new value, so the curve and
    // the level being dragged come from this call, and end_moving_curve closes the drag.
    save_moving_curve(kCurveRed, &r, 0);
    distort_curve(ZFixRatio(100, 255));
    EXPECT_EQ(r.level_curve[0], 100);
    EXPECT_EQ(r.level_curve[128], 128);
    EXPECT_GT(r.level_curve[64], 64);
    for (int i = 129; i < 256; ++i) ASSERT_EQ(r.level_curve[i], i);
    end_moving_curve();
    // Handles all 0: the identity; +100 at 255 limits every value above 1 to 1.
    set_unit_curve(&r);
    advanced_update(kCurveRed);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(r.level_curve[i], i);
    // Handle 4 is the one that sits at level 255.
    r.handle_offset[4] = 100;
    advanced_update(kCurveRed);
    EXPECT_EQ(r.level_curve[255], 255);
    EXPECT_EQ(r.fine_curve[255], 65536);
    EXPECT_GT(r.level_curve[200], 200);
    // The master inverted over an identity red curve: an inverted red table; alpha the master.
    set_unit_curve(&r);
    for (int i = 0; i < 256; ++i) m.level_curve[i] = SInt16(255 - i);
    // This entry tells the order of the two curves. Green first gives 20 and the inverted master
    // then 235; the master first would give 245, which green leaves at 245.
    g.level_curve[10] = 20;
    comp_screen_transfer();
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(transfer_table_red[i], 255 - i);
        ASSERT_EQ(transfer_table_alpha[i], 255 - i);
    }
    EXPECT_EQ(transfer_table_green[10], 255 - 20) << "a colour curve acts before the master";
    test_unity_transfer();
    EXPECT_FALSE(unity_transfer);
    // The pencil: a line between two points, endpoints in either order.
    set_unit_curve(&b);
    // The line climbs 200 levels over 50 entries, 4 for each, so entry 75 holds 25 * 4 = 100. Both
    // end points are written, and entry 101 just past the line keeps its own value.
    cc_pencil_line(&b, 100, 200, 50, 0);
    EXPECT_EQ(b.level_curve[50], 0);
    EXPECT_EQ(b.level_curve[75], 100);
    EXPECT_EQ(b.level_curve[100], 200);
    EXPECT_EQ(b.level_curve[101], 101);
    // Cleared by hand so that the two checks below depend only on the spots. The pencil line
    // stopped at entry 50, so entry 3 still holds 3.
    freehandchanged = false;
    freehandspot(&b, 3, 3);
    EXPECT_FALSE(freehandchanged) << "a spot already there changes nothing";
    freehandspot(&b, 3, 250);
    EXPECT_TRUE(freehandchanged);
    EXPECT_EQ(b.level_curve[3], 250);
}

TEST_F(TransferTableMath, RampsFromTheBlackAndWhitePoints) {
    cc_rec r, g, b, m;
    cc_rec* four[4] = {&r, &g, &b, &m};
    std::copy(four, four + 4, curves);
    for (cc_rec* c : four) set_unit_curve(c);
    // The points are colours and only the red byte counts for the checked curve. From 0x40 to 0xC0
    // red runs over levels 64 to 192, so 128 is halfway and gives 128, and 30 lies below black.
    // Equal points make a step at that level: with 0x64, 99 gives 0 and 100 gives 255.
    struct Case {
        UInt32 black, white;
        int level, red;  // a red level and what it becomes
    } cases[] = {{0, 0xFFFFFF, 77, 77}, {0x646464, 0x646464, 99, 0}, {0x646464, 0x646464, 100, 255},
                 {0xFFFFFF, 0xFFFFFF, 200, 0}, {0x400000, 0xC00000, 128, 128}, {0x400000, 0xC00000, 30, 0}};
    for (const Case& c : cases) {
        // The ramps are written into the curves, so each case starts again from identity.
        for (cc_rec* k : four) set_unit_curve(k);
        black_point = c.black;
        white_point = c.white;
        draw_black_white_points();
        EXPECT_EQ(r.level_curve[c.level], c.red) << std::hex << c.black << "/" << c.white << std::dec << " at " << c.level;
    }
    // TearDown does not touch the two points, so the test puts them back itself.
    black_point = 0;
    white_point = 0xFFFFFF;
}

TEST_F(TransferTableMath, EqualizeTablesAndTheirHostileValues) {
    // Defaults with the slider's middle on a 178-pixel track: within a level of identity.
    marker1 = 0;
    marker2 = 255;
    gammawidth = 178;
    gammaval = 89;
    UInt8 t[256];
    // The table is made from the marker and gamma globals, which is why each block below sets them
    // before calling.
    compute_equalize_table(t);
    for (int i = 0; i < 256; ++i) ASSERT_LE(std::abs(t[i] - i), 1) << i;
    // Gamma at its ends: very bright and very dark.
    gammaval = 0;
    compute_equalize_table(t);
    EXPECT_GT(t[20], 150);
    gammaval = 178;
    compute_equalize_table(t);
    EXPECT_LT(t[200], 20);
    // Black 0 and white 1: every level above 0 gives 255.
    marker1 = 0;
    marker2 = 1;
    compute_equalize_table(t);
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[1], 255);
    EXPECT_EQ(t[128], 255);
    // Black at or above white: a threshold at the white point.
    marker1 = 200;
    marker2 = 100;
    compute_equalize_table(t);
    EXPECT_EQ(t[99], 0);
    EXPECT_EQ(t[100], 255);
    // Played values out of every range: the table is still made, within the 256 entries; a width
    // of 1 divides by nothing.
    struct Hostile {
        SInt16 b, w, g, gw;
    } hostile[] = {{-1000, 1255, 300, 1}, {1000, -5, -300, 0}, {10, 1200, 30000, -7}, {-32768, 32767, 32767, 32767}};
    for (const Hostile& h : hostile) {
        // The 1024 bytes after the table are filled with 0xEE, so a write past entry 255 is found
        // by the loop below.
        UInt8 guarded[256 + 1024];
        std::memset(guarded, 0xEE, sizeof guarded);
        marker1 = h.b;
        marker2 = h.w;
        gammaval = h.g;
        gammawidth = h.gw;
        compute_equalize_table(guarded);
        for (size_t i = 256; i < sizeof guarded; ++i) ASSERT_EQ(guarded[i], 0xEE) << "written past the table at " << i;
        // The call corrects the globals themselves and not only its own copies, so later readers
        // find them in range too.
        EXPECT_TRUE(marker1 >= 0 && marker1 <= 255 && marker2 >= 0 && marker2 <= 255);
        EXPECT_TRUE(gammawidth >= kGammaWidthMin && gammawidth <= kGammaWidthMax);
    }
}

// A 40 x 30 current document (no window) with undo and the effects' scripts.
class TransferEffects : public ScriptLibraryFile {
protected:
    // Each step builds on the earlier ones: the tile manager is started afresh before the picture
    // is made, and the handlers are cleared and installed again before the script tables are set
    // up from them.
    void SetUp() override {
        ScriptLibraryFile::SetUp();
        TestSetPhysicalMemorySize(256L << 20);
        ITileManager::finalize();
        ASSERT_TRUE(ITileManager::instance()->init_tiles());
        ASSERT_TRUE(setup_transfer_tables());
        reset_transfer_tables();
        doc = make_picture(H, W, "", 0xFFFFFFFF, false);
        ASSERT_NE(doc, nullptr);
        canvas::main_buffer = doc;
        clear_script_handlers();
        install_transfer_effects();
        ASSERT_TRUE(initialize_scripts());
        ASSERT_TRUE(init_parsing());
        // Every channel stays within its byte: red reaches 39 * 6 = 234, green 29 * 8 = 232 and
        // blue 39 + 29 = 68. The channels differ, so a mixed-up table shows in the pixels.
        Fill([](int x, int y) { return UInt32(x * 6) << 16 | UInt32(y * 8) << 8 | UInt32(x + y); });
    }
    // The undo queues are members of the document and have to be emptied before it is disposed of.
    // The picture in turn goes before the tile manager is shut down.
    void TearDown() override {
        aborted = false;
        reset_transfer_tables();
        dispose_undo_queue(&doc->undo_queue);
        dispose_undo_queue(&doc->redo_queue);
        clear_script_handlers();
        terminate_script_tables();
        canvas::main_buffer = nullptr;
        dispose_picture(doc);
        ITileManager::instance()->cleanupTiles();
        ITileManager::finalize();
        TestSetPhysicalMemorySize(-1);
        ScriptLibraryFile::TearDown();
    }
    template <class F>
    void Fill(F f) {
        for (short y = 0; y < H; ++y)
            for (short x = 0; x < W; ++x) {
                UInt32 v = 0xFF000000u | f(x, y);
                RIP_pb_put(doc->pd, y, x, 1, &v);
            }
    }
    // The pixels come back row by row, so pixel (x, y) is at y * W + x.
    std::vector<UInt32> Pixels() {
        std::vector<UInt32> out(size_t(W) * H);
        for (short y = 0; y < H; ++y) RIP_pb_get(doc->pd, y, 0, W, out.data() + size_t(y) * W);
        return out;
    }
    // The pixels through the tables as they are now.
    std::vector<UInt32> Transferred(std::vector<UInt32> p) {
        // Source and destination are the same buffer; p was taken by value, so the caller's pixels
        // stay as they were.
        transfer_pixels(p.data(), p.data(), long(p.size()));
        return p;
    }
    static constexpr short H = 30, W = 40;
    canvas* doc = nullptr;
};

TEST_F(TransferEffects, APlayedBrightnessContrastAppliesItsTablesRecordsAndEndsAtIdentity) {
    const std::vector<UInt8> t = ToToken("brightness_contrast brightness 0.5 contrast -0.25");
    ASSERT_EQ(t.size(), 16u);
    // Each number is stored as n × 65536 + 0.5 truncated toward zero: -0.25 becomes -16383.
    EXPECT_EQ(ToText(t), "brightness_contrast brightness 0.50000 contrast -0.24998\n");
    const std::vector<UInt32> before = Pixels();
    // The expected pixels come from the same globals and table builder, using the values the token
    // really stores: 0.5 is 32768 and -0.25 is -16383. The tables then go back to identity, so the
    // play has to build its own.
    bc_brightness = 32768;
    bc_contrast = -16383;
    cw_changeproc();
    const std::vector<UInt32> expected = Transferred(before);
    reset_to_unity();
    EXPECT_EQ(RecordedTokens([&] { EXPECT_TRUE(Run(t, kScriptPlay)); }), std::vector<short>{kBrightnessContrastToken});
    EXPECT_EQ(Pixels(), expected);
    EXPECT_NE(Pixels(), before);
    EXPECT_TRUE(unity_transfer);
    EXPECT_TRUE(Identity(transfer_table_red) && Identity(transfer_table_blue));
    ASSERT_FALSE(emptyqueue(&doc->undo_queue));
    EXPECT_EQ(newest_entry(&doc->undo_queue)->name_token, kBrightnessContrastToken);
    undo(false);
    EXPECT_EQ(Pixels(), before);
    // Refused lines: a keyword missing, text after the values.
    EXPECT_TRUE(ToToken("brightness_contrast brightness 0.5").empty());
    EXPECT_TRUE(ToToken("brightness_contrast brightness 0.5 contrast 0 more").empty());
}

TEST_F(TransferEffects, TheSilentBrightnessContrastLeavesNoUndoAndNoToken) {
    const std::vector<UInt32> before = Pixels();
    // The recorder returns the tokens written while its function runs, so an empty list means that
    // this call recorded none.
    EXPECT_TRUE(RecordedTokens([] { do_brightness_contrast(80, 50); }).empty());
    EXPECT_TRUE(emptyqueue(&doc->undo_queue));
    EXPECT_TRUE(unity_transfer) << "the display is not affected";
    const std::vector<UInt32> now = Pixels();
    int brighter = 0;
    // The mask 0xFF00 picks the green byte. More than 600 of the 1200 pixels have to gain green;
    // the rest are free, since pixels already at an end of the range need not move.
    for (size_t i = 0; i < now.size(); ++i) brighter += (now[i] & 0xFF00) > (before[i] & 0xFF00);
    EXPECT_GT(brighter, int(now.size()) / 2);
}

TEST_F(TransferEffects, TheHistogramSetsTheMarkersAndEqualizePlaysItsToken) {
    // With a single grey the points still end up one level apart and within 0 to 255: grey 100
    // gives 99 and 100, grey 0 gives 0 and 1, and grey 255 gives 254 and 255.
    struct Case {
        UInt32 grey;
        SInt16 black, white;
    } cases[] = {{0x646464, 99, 100}, {0, 0, 1}, {0xFFFFFF, 254, 255}};
    // The bins are a global that may already exist; they are allocated, zeroed, only when no
    // earlier code has done so.
    popularity = popularity ? popularity : new UInt32[256]();
    const Rect all{0, 0, H, W};
    for (const Case& c : cases) {
        Fill([&](int, int) { return c.grey; });
        ASSERT_TRUE(compute_histogram(doc, all));
        EXPECT_EQ(popularity[c.grey & 0xFF], UInt32(W * H));
        EXPECT_EQ(marker1, c.black) << std::hex << c.grey;
        EXPECT_EQ(marker2, c.white) << std::hex << c.grey;
    }
    // Fewer than 100 pixels: the points are the lowest and highest levels present.
    Fill([](int x, int y) { return x < 2 && y < 2 ? 0x101010 : 0x808080; });
    // The rectangle is 5 rows by 10 columns, 50 pixels. Four of them hold 0x10, enough to set the
    // black point here.
    ASSERT_TRUE(compute_histogram(doc, Rect{0, 0, 5, 10}));
    EXPECT_EQ(marker1, 0x10);
    EXPECT_EQ(marker2, 0x80);

    // The grey reaches 40 + 117 + 29 = 186, so multiplying by 0x010101 repeats it in three bytes
    // without a carry.
    Fill([](int x, int y) { return UInt32(40 + x * 3 + y) * 0x010101u; });
    const std::vector<UInt8> t = ToToken("equalize black_point 40 white_point 200 gamma 89 gamma_width 178");
    ASSERT_EQ(t.size(), 18u);
    EXPECT_EQ(ToText(t), "equalize black_point 40 white_point 200 gamma 89 gamma_width 178\n");
    // Reading the text already limits the numbers: -4 becomes 0, 900 becomes 255 and the width 9
    // becomes 50, while gamma 5 is kept.
    EXPECT_EQ(ToText(ToToken("equalize black_point -4 white_point 900 gamma 5 gamma_width 9 entire_image")),
              "equalize black_point 0 white_point 255 gamma 5 gamma_width 50 entire_image\n");
    const std::vector<UInt32> before = Pixels();
    EXPECT_EQ(RecordedTokens([&] { EXPECT_TRUE(Run(t, kScriptPlay)); }), std::vector<short>{kEqualizeToken});
    UInt8 table[256];
    // The table is rebuilt from the globals after the play, so this relies on the play leaving the
    // token's 40, 200, 89 and 178 in them. The histogram above had left 16 and 128 as markers.
    compute_equalize_table(table);
    const std::vector<UInt32> now = Pixels();
    for (size_t i = 0; i < now.size(); ++i) ASSERT_EQ(now[i] & 0xFF, table[before[i] & 0xFF]) << i;
    EXPECT_TRUE(unity_transfer);
    // A token whose markers and width lie far outside their ranges plays within them.
    std::vector<UInt8> hostile = t;
    // After the 8-byte header come five big-endian 16-bit words: 0, -32768, 32767, 32767 and 1.
    const UInt8 wild[10] = {0, 0, 0x80, 0x00, 0x7F, 0xFF, 0x7F, 0xFF, 0x00, 0x01};
    std::memcpy(hostile.data() + 8, wild, 10);
    EXPECT_TRUE(Run(hostile, kScriptPlay));
    EXPECT_TRUE(marker1 >= 0 && marker2 <= 255 && gammawidth >= kGammaWidthMin);
}

TEST_F(TransferEffects, AStoppedOrFailedPlayPutsThePixelsBackRecordsNothingAndEndsAtIdentity) {
    std::vector<UInt8> cc = ToToken("brightness_contrast brightness 0 contrast 0");
    cc.assign(8 + 1024, 0);
    // The first two bytes are the token number, 220, and the last two the whole length: 0x0408 =
    // 1032, the header of 8 and four tables of 256.
    const UInt8 header[8] = {0, 220, 0, 0, 0, 0, 0x04, 0x08};
    std::copy(header, header + 8, cc.begin());
    for (int i = 0; i < 1024; ++i) cc[size_t(8 + i)] = UInt8(255 - i % 256);
    const std::vector<std::vector<UInt8>> tokens = {
        ToToken("brightness_contrast brightness 0.5 contrast 0.5"),
        ToToken("equalize black_point 40 white_point 200 gamma 20 gamma_width 178"), cc};
    const std::vector<UInt32> before = Pixels();
    // The counters are static because the service hooks are lambdas that capture nothing and so
    // cannot reach ordinary local variables.
    static int reports = 0;
    DocumentServices s{};
    // Returns true from the sixth report on, which asks the effect to stop after some of its work
    // is done.
    s.wk_fraction = [](float) { return ++reports > 5; };  // stop part way
    // The first round stops each play through the progress hook; the second makes the allocation
    // named "effect rows" fail. Both have to end in the same state: old pixels, no undo entry, no
    // token and identity tables.
    for (bool no_buffers : {false, true}) {
        install_document_services(&s);
        EffectServices e;
        static int alerts = 0;
        alerts = 0;
        e.stop_alert = [](short, short) -> short { return short(++alerts); };
        install_effect_services(&e);
        if (no_buffers) TestSetAllocationFailure("effect rows");
        for (const std::vector<UInt8>& t : tokens) {
            reports = 0;
            const short token = short(t[0] << 8 | t[1]);
            EXPECT_TRUE(RecordedTokens([&] { Run(t, kScriptPlay); }).empty()) << token << " " << no_buffers;
            // Without row buffers the play fails early, so the count of reports is checked only in
            // the first round.
            if (!no_buffers) {
                EXPECT_GT(reports, 5) << token << ": the rows began and were stopped";
            }
            EXPECT_EQ(Pixels(), before) << token << " " << no_buffers;
            EXPECT_TRUE(emptyqueue(&doc->undo_queue)) << token << " " << no_buffers;
            EXPECT_TRUE(unity_transfer) << token << " " << no_buffers;
            EXPECT_TRUE(Identity(transfer_table_red) && Identity(transfer_table_alpha)) << token << " " << no_buffers;
            // The flag has to be down again after the play, or it would carry over to the next
            // token.
            EXPECT_FALSE(aborted) << token << " " << no_buffers;
        }
        // One alert for each of the three tokens.
        if (no_buffers) {
            EXPECT_EQ(alerts, 3) << "the memory alert each time";
        }
        TestResetAllocationFailures();
        install_effect_services(nullptr);
        install_document_services(nullptr);
    }
}

TEST_F(TransferEffects, ASelectedChannelPassesThroughTheBlueTableAndTheColoursStay) {
    install_channel_undo_services();
    user_mask* channel = new_user_mask(doc, doc, nullptr);
    ASSERT_NE(channel, nullptr);
    for (short y = 0; y < H; ++y)
        for (short x = 0; x < W; ++x) {
            // The value reaches 39 * 5 + 29 = 224, so it fits the byte without wrapping.
            const UInt8 v = UInt8(x * 5 + y);
            RIP_pb_put_mask_packed(channel->pixels, y, x, 1, &v);
        }
    mask_entry entry;
    entry.kind = kMaskCanvasChannel;
    entry.mask = channel;
    // entry lives on this test's stack, so the pointer is cleared before the test ends.
    doc->selected_mask = &entry;
    // The red and green tables inverted, the blue one a threshold at 100.
    std::vector<UInt8> t(8 + 1024);
    const UInt8 header[8] = {0, 220, 0, 0, 0, 0, 0x04, 0x08};
    std::copy(header, header + 8, t.begin());
    for (int i = 0; i < 256; ++i) {
        // The tables differ so that a wrong choice shows: a channel value of 170 becomes 255
        // through the blue table, but 85 through red or green and 170 through alpha.
        t[size_t(8 + i)] = t[size_t(8 + 256 + i)] = UInt8(255 - i);
        t[size_t(8 + 512 + i)] = i < 100 ? 0 : 255;
        t[size_t(8 + 768 + i)] = UInt8(i);
    }
    const std::vector<UInt32> before = Pixels();
    EXPECT_EQ(RecordedTokens([&] { EXPECT_TRUE(Run(t, kScriptPlay)); }), std::vector<short>{kCorrectColorsToken});
    EXPECT_EQ(Pixels(), before) << "the colours stay";
    for (short y = 0; y < H; y += 3)
        for (short x = 0; x < W; x += 7) {
            UInt8 v = 0;
            get_mask_span_packed(channel, y, x, 1, &v);
            ASSERT_EQ(v, UInt8(x * 5 + y) < 100 ? 0 : 255) << x << "," << y;
        }
    undo(false);
    UInt8 v = 0;
    // This byte was 30 * 5 + 20 = 170 and the threshold made it 255, so reading 170 proves that
    // undo restored it.
    get_mask_span_packed(channel, 20, 30, 1, &v);
    EXPECT_EQ(v, UInt8(30 * 5 + 20)) << "undo puts the channel back";
    doc->selected_mask = nullptr;
    install_undo_services(nullptr);
    // This fixture installs no selection services, so disposing the document would not free it.
    delete_user_mask(doc, channel);
}

// Passes go a tile's part at a time on a team: the counts, every pixel and what undo puts back
// are those of the plain rules on one worker and the same on any team, over sizes that end
// inside a tile, a rectangle that starts and ends inside tiles, and a stop part way.
TEST_F(TransferEffects, PassesOnAnyTeamGiveTheOneWorkerCountsPixelsAndUndo) {
    struct Size {
        short height, width;
    } sizes[] = {{481, 250}, {241, 7}, {720, 481}, {239, 1000}, {962, 243}};
    popularity = popularity ? popularity : new UInt32[256]();
    canvas* kept = canvas::main_buffer;
    // An ASSERT that fails returns from the test at once. The destructor still resets the team,
    // the services and main_buffer on that path.
    struct Ends {
        canvas* kept;
        ~Ends() {
            SetTeamSize(0);
            install_document_services(nullptr);
            canvas::main_buffer = kept;
        }
    } ends{kept};
    // A rule whose words depend on their place, so that a run given to the wrong column or row,
    // missed or given twice, shows.
    EffectRule placed;
    // The factor is odd, so no two words map to the same result. The widths stay below 4099, so v
    // * 4099 + column is a different amount for each pixel of a picture.
    placed.banded = true;
    placed.apply_at = [](const void*, UInt32* row, long n, short v, short h) {
        for (long i = 0; i < n; ++i)
            row[i] = row[i] * 2654435761u + UInt32(v) * 4099u + UInt32(h + i);
    };
    for (const Size& size : sizes) {
        canvas* big = make_picture(size.height, size.width, "", 0xFFFFFFFF, false);
        ASSERT_NE(big, nullptr);
        canvas::main_buffer = big;
        for (short y = 0; y < size.height; ++y) {
            std::vector<UInt32> row(size_t(size.width));
            for (short x = 0; x < size.width; ++x)
                row[size_t(x)] =
                    0xFF000000u | ((UInt32(x * 7 + y * 3) * 2654435761u) >> 8 & 0x3F7F9F);
            RIP_pb_put(big->pd, y, 0, size.width, row.data());
        }
        auto pixels = [&] {
            std::vector<UInt32> out(size_t(size.width) * size.height);
            for (short y = 0; y < size.height; ++y)
                RIP_pb_get(big->pd, y, 0, size.width, out.data() + size_t(y) * size_t(size.width));
            return out;
        };
        const std::vector<UInt32> before = pixels();
        const Rect whole{0, 0, size.height, size.width};
        // The limits by std::min keep the corner inside small pictures, and bottom and right are
        // exclusive. For 241 x 7 this is rows 17 to 235 and columns 3 and 4.
        const Rect inner{short(std::min(17, size.height - 1)), short(std::min(3, size.width - 1)),
                         short(size.height - 5), short(size.width - 2)};
        std::vector<UInt32> counts, equalized, placed_rows;
        SInt16 black = 0, white = 0;
        // One worker has to come first: its results are checked against the plain rules and then
        // serve as the reference for the larger teams.
        for (int workers : {1, 2, 3, 5}) {
            const std::string at = std::to_string(size.height) + " x " +
                                   std::to_string(size.width) + " on " + std::to_string(workers);
            SetTeamSize(workers);
            // The histogram also sets the two markers that the equalization below uses, so it has
            // to run first. Equal counts for each team also show that the bins start from zero on
            // every call.
            ASSERT_TRUE(compute_histogram(big, whole)) << at;
            const std::vector<UInt32> c(popularity, popularity + 256);
            ASSERT_TRUE(apply_equalization(true)) << at;
            const std::vector<UInt32> e = pixels();
            ASSERT_FALSE(emptyqueue(&big->undo_queue)) << at;
            undo(false);
            EXPECT_EQ(pixels(), before) << at << ": undo";
            // The undone step has moved to the redo queue; it is dropped so that steps do not pile
            // up from one team to the next.
            dispose_undo_queue(&big->redo_queue);
            ASSERT_EQ(effect_rows(big, inner, false, false, 0, placed), RowsEnd::Done) << at;
            const std::vector<UInt32> p = pixels();
            // The rows changed by the placed rule are written back directly, so the next team
            // starts from the same picture.
            big->pd->pb_put_rect(&whole, before.data());
            if (workers == 1) {
                counts = c, equalized = e, placed_rows = p, black = marker1, white = marker2;
                // One worker against the plain rules, pixel by pixel.
                std::vector<UInt32> bins(256, 0), table_pixels = before, placed_pixels = before;
                UInt8 table[256];
                // The markers are still those of the histogram, so this is the table the
                // equalization used.
                compute_equalize_table(table);
                for (size_t i = 0; i < before.size(); ++i) {
                    const UInt32 v = before[i];
                    ++bins[size_t(luminance_bin(v))];
                    table_pixels[i] = (v & 0xFF000000u) | UInt32(table[(v >> 16) & 0xFF]) << 16 |
                                      UInt32(table[(v >> 8) & 0xFF]) << 8 | table[v & 0xFF];
                    // The index is turned back into row and column, since the placed rule applies
                    // only inside the inner rectangle and depends on both.
                    const int y = int(i / size_t(size.width)), x = int(i % size_t(size.width));
                    if (y >= inner.top && y < inner.bottom && x >= inner.left && x < inner.right)
                        placed_pixels[i] = v * 2654435761u + UInt32(y) * 4099u + UInt32(x);
                }
                EXPECT_EQ(c, bins) << at;
                EXPECT_EQ(e, table_pixels) << at;
                EXPECT_EQ(p, placed_pixels) << at;
                EXPECT_NE(e, before) << at;
                continue;
            }
            EXPECT_EQ(c, counts) << at;
            EXPECT_EQ(marker1, black) << at;
            EXPECT_EQ(marker2, white) << at;
            EXPECT_EQ(e, equalized) << at;
            EXPECT_EQ(p, placed_rows) << at;
        }
        // Stopped part way on a team: every row back, nothing kept to undo.
        static int reports = 0;
        reports = 0;
        DocumentServices s{};
        s.wk_fraction = [](float) { return ++reports > 3; };
        install_document_services(&s);
        SetTeamSize(3);
        marker1 = 10;
        marker2 = 200;
        EXPECT_FALSE(apply_equalization(true));
        // Stopping takes a fourth report, so this shows that the pass had begun and was ended by
        // the hook.
        EXPECT_GT(reports, 3);
        EXPECT_EQ(pixels(), before) << size.height << " x " << size.width << ": stopped";
        EXPECT_TRUE(emptyqueue(&big->undo_queue));
        install_document_services(nullptr);
        // Lowered by hand so that the stop does not reach the next size.
        aborted = false;
        SetTeamSize(0);
        dispose_undo_queue(&big->undo_queue);
        dispose_undo_queue(&big->redo_queue);
        dispose_picture(big);
    }
    // Until here main_buffer points at the last picture of the loop, which has been disposed of.
    canvas::main_buffer = kept;
}

// The text form of Correct Colors read from a stream, as an imported script is.
class CorrectColorsText : public TransferEffects {
protected:
    // Runs the text reader by itself and returns the token bytes, or nothing when it refuses. The
    // lines are copied to the member text because the stream reads from that buffer until it is
    // closed.
    std::vector<UInt8> Read(const std::string& lines) {
        text = lines;
        FILE* f = fmemopen(text.data(), text.size(), "r");
        init_scriptin_stream(f);
        session_channel* c = token_start(0, 1);
        std::string line = "correct_colors\r";
        // The word correct_colors has 14 letters, so p points at the return that ends the line and
        // the curves have to come from the stream.
        char* p = line.data() + 14;
        std::vector<UInt8> out;
        if (proc_color_correction(kScriptTextToToken, c, nullptr, &p, false)) out = written_bytes(c);
        // The error code is copied before the call that clears it, so a test can look at it after
        // Read returns.
        error = err_code;
        clear_script_text_error();
        token_end(c);
        session_free(c);
        term_scriptin_stream();
        std::fclose(f);
        return out;
    }
    // Writes count bytes as hex_data lines of per_line bytes each; the last line may be shorter.
    // Spaced bytes are in lower case and packed ones in upper case, so both spellings get read.
    static std::string Curve(int count, int per_line, bool spaced, UInt8 (*value)(int)) {
        std::string out;
        for (int at = 0; at < count; at += per_line) {
            out += "  hex_data  ";
            for (int i = at; i < at + per_line && i < count; ++i) {
                char b[4];
                std::snprintf(b, sizeof b, spaced ? "%02x " : "%02X", value(i));
                out += b;
            }
            out += "\n";
        }
        return out;
    }
    std::string text;
    short error = 0;
};

TEST_F(CorrectColorsText, CurvesOf256BytesReadAndAnyMoreIsRefused) {
    auto inverted = [](int i) { return UInt8(255 - i); };
    auto same = [](int i) { return UInt8(i); };
    const std::string four = Curve(256, 32, false, inverted) + Curve(256, 64, true, same) + Curve(256, 32, false, same) +
                             Curve(256, 32, false, same);
    const std::vector<UInt8> t = Read(four);
    // 8 header bytes and four tables of 256. Red starts at byte 8 and green at 8 + 256.
    ASSERT_EQ(t.size(), 1032u);
    EXPECT_EQ(t[8], 255);
    EXPECT_EQ(t[8 + 255], 0);
    EXPECT_EQ(t[8 + 256 + 7], 7) << "bytes spaced apart read as well";
    // Printed back: eight lines of 32 bytes a table.
    const std::string printed = ToText(t);
    // A match at position 0 means that the text begins with this line.
    EXPECT_EQ(printed.rfind("correct_colors\n", 0), 0u);
    EXPECT_NE(printed.find("  hex_data  FFFEFD"), std::string::npos);
    // A line that carries the curve past 256 bytes, or a byte not of two hex digits, fails with
    // error 22; so does a curve cut short by the end of the script.
    const std::string over = Curve(250, 50, false, same) + "  hex_data  000102030405060708\n" + Curve(256, 32, false, same) +
                             Curve(256, 32, false, same) + Curve(256, 32, false, same);
    // Five lines of 50 bytes make 250, and the next line adds 9, which takes the curve to 259.
    EXPECT_TRUE(Read(over).empty());
    EXPECT_EQ(error, kTextBadHexData);
    EXPECT_TRUE(Read("  hex_data  0G\n").empty());
    EXPECT_EQ(error, kTextBadHexData);
    // Only one of the four curves is there when the text ends.
    EXPECT_TRUE(Read(Curve(256, 32, false, same)).empty());
    // Played: the tables reach the pixels, the token is recorded again and the tables end at identity.
    const std::vector<UInt32> before = Pixels();
    EXPECT_EQ(RecordedTokens([&] { EXPECT_TRUE(Run(t, kScriptPlay)); }), std::vector<short>{kCorrectColorsToken});
    const std::vector<UInt32> now = Pixels();
    for (size_t i = 0; i < now.size(); ++i) {
        // Only the red curve is inverted. The others are identities, so green and blue have to
        // come through unchanged.
        ASSERT_EQ((now[i] >> 16) & 0xFF, 255 - ((before[i] >> 16) & 0xFF)) << i;
        ASSERT_EQ(now[i] & 0xFFFF, before[i] & 0xFFFF) << i;
    }
    EXPECT_TRUE(unity_transfer);
    EXPECT_TRUE(Identity(transfer_table_red));
}

}  // namespace
