/*
 * Checks selection by colour at two levels. The table tests call the weight calculation directly,
 * with no document, and compare single entries and pixel weights with worked numbers. The fixture
 * tests turn a line of script text into a token, play it on a small two-colour picture, and then
 * look at the pixels, the channels, the recorded tokens and the undo queue. The blur and sharpen
 * commands go the same way and are compared with a direct call of the filter. Settings, services
 * and the main picture are globals, so the fixture sets them before a test and takes them down in
 * a fixed order.
 */
#include "effects/colour/SelectiveColour.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/ColorConversions.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "SourceTree.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoServices.h"
#include "document/undo/UndoStore.h"
#include "editing/fill/FeatherMask.h"
#include "editing/selection/MaskCommands.h"
#include "editing/selection/SelectionRecords.h"
#include "effects/colour/ColourEffects.h"
#include "effects/colour/SelectionTables.h"
#include "effects/colour/VariationSources.h"
#include "effects/filters/DiscFilter.h"
#include "effects/filters/FocusEffects.h"
#include "effects/frame/EffectFrame.h"
#include "tests/support/platform/MemoryTesting.h"
#include "tests/support/platform/ProgramResources.h"
#include "scripts/ScriptTestSupport.h"

namespace {

// Only the address of this byte is used: it gives the picture a non-null edit area. Nothing may
// read through it as a real edit area.
char gEditArea;
// Stays 0, which differs from the 224, 16, 16 written in the tokens, so a run that took the main
// colour instead of the token's would show.
UInt32 gMainColour = 0;

// --- The tables

struct TableCase {
    const char* what;
    UInt32 colour;
    SInt32 hf, he;  // hue feather and edge, 16.16
    // An index into the hue table, 0 to 4095, where 4096 steps make the full circle and distances
    // wrap.
    int hue;
    // The expected table entry, with 65536 as full weight; -1 asks only for something above zero.
    SInt32 weight;
};

// With feather 409 and edge 204 the border reaches 204 steps either side of distance 409. Hue 204
// is therefore still full, 409 is half and 614 is out. Hue 3892 lies 4096 - 3892 = 204 steps from
// hue 0 the other way round, so it is full too, while 3482 is 614 steps away and weighs nothing.
TEST(SelectionTables, HueWeightsFollowTheFullZoneTheBorderAndTheWrap) {
    ASSERT_TRUE(alloc_scc_tables());
    // Blue is hue 0 in the 12-bit model.
    const TableCase cases[] = {
        {"centre", 0x0000FF, 6554, 32768, 0, 65536},       {"inside the full zone", 0x0000FF, 6554, 32768, 204, 65536},
        {"wrapped round", 0x0000FF, 6554, 32768, 3892, 65536}, {"middle of the border", 0x0000FF, 6554, 32768, 409, 32768},
        {"outside", 0x0000FF, 6554, 32768, 614, 0},         {"far outside", 0x0000FF, 6554, 32768, 3482, 0},
        {"feather 1 excludes no hue", 0x0000FF, 65536, 0, 2048, 65536},
        {"feather 1, any edge", 0x0000FF, 65536, 65536, 2048, -1},
    };
    for (const TableCase& c : cases) {
        // Only the hue ranges vary here; the saturation and value pairs stay 0 because the hue
        // table alone is read. No hue is more than 2048 steps from the centre, so a feather of 1
        // reaches them all.
        calc_scc_tables(c.colour, scc_feather_steps(c.hf), scc_edge_steps(c.hf, c.he), 0, 0, 0, 0);
        if (c.weight < 0) EXPECT_GT(hue_mul_table[c.hue], 0) << c.what;
        else EXPECT_EQ(hue_mul_table[c.hue], c.weight) << c.what;
    }
    // 6554 / 65536 of 4096 steps is 409.6, cut to 409; an edge of one half then gives 204, also
    // cut down.
    EXPECT_EQ(scc_feather_steps(6554), 409);
    EXPECT_EQ(scc_edge_steps(6554, 32768), 204);
    dispose_scc_tables();
    // The null pointer is what a later test relies on to tell that a run has released its tables.
    EXPECT_EQ(hue_mul_table, nullptr);
}

TEST(SelectionTables, SaturationFullZoneEdgeZeroAndTheWeightOfAPixel) {
    ASSERT_TRUE(alloc_scc_tables());
    // A saturated centre with feather 1 and edge 0.5: every saturation from 2048 up is full.
    const short f = scc_feather_steps(65536), e = scc_edge_steps(65536, 32768);
    // After the colour come feather and edge pairs for hue, saturation and value, in that order.
    calc_scc_tables(0x0000FF, 409, 204, f, e, f, e);
    EXPECT_EQ(sat_mul_table[2048], 65536);
    EXPECT_EQ(sat_mul_table[0], 32768) << "grey lies half way across the border";
    EXPECT_EQ(scc_pixel_weight(0x0000FF), 65535) << "a full weight stops one short";
    // Hue, saturation and value must all accept a pixel: red is as saturated as the centre, yet
    // its hue weight of zero decides the result.
    EXPECT_EQ(scc_pixel_weight(0xFF0000), 0) << "red is outside blue's hues";
    // A value (lightness) far from the centre weighs nothing whatever its hue and saturation.
    calc_scc_tables(0x0000FF, 409, 204, f, e, 409, 0);
    // This is the centre's own hue at a quarter of its blue, so only the narrow value range of 409
    // steps can exclude it.
    EXPECT_EQ(scc_pixel_weight(0x000040), 0);
    // With an edge of 0 the one border distance belongs to the range.
    calc_scc_tables(0x0000FF, 409, 0, 0, 0, 0, 0);
    // A border of no width leaves no ramp, so full weight drops to zero between two neighbouring
    // steps, 409 and 410.
    EXPECT_EQ(hue_mul_table[409], 65536);
    EXPECT_EQ(hue_mul_table[410], 0);
    // The argument is the position across the border in 16.16, from the full side to the empty
    // side, and the weight falls as it grows.
    EXPECT_EQ(feather_function(0), 65536);
    EXPECT_EQ(feather_function(32768), 32768);
    EXPECT_EQ(feather_function(65536), 0);
    dispose_scc_tables();
}

// --- The effects on a document: a red left half and a cyan right half, opposite hues.

class SelectiveColour : public ScriptLibraryFile {
protected:
    // A line made into a token as a script's text is read: the keyword tells which of two
    // alternates it is.
    static std::vector<UInt8> Line(const std::string& line) {
        session_channel* c = token_start(0, 1);
        // The carriage return ends the line for the parser. Both getid and the handler advance p,
        // so the handler starts reading just after the keyword.
        std::string text = line + "\r";
        char* p = text.data();
        char word[64];
        std::vector<UInt8> out;
        if (getid(&p, word, false)) {
            bool alternate = false;
            script_handler h = script_keyword_handler(word, &alternate);
            // The bytes are kept only if the handler accepts the line; an unknown keyword or a
            // missing value gives an empty vector, which the tests take as a refusal.
            if (h && h(kScriptTextToToken, c, nullptr, &p, alternate)) out = written_bytes(c);
        }
        // A refused line must not leave its error behind for the next one parsed.
        clear_script_text_error();
        token_end(c);
        session_free(c);
        return out;
    }
    void SetUp() override {
        ScriptLibraryFile::SetUp();
        TestSetPhysicalMemorySize(256L << 20);
        // The old tile manager goes first, so that the new instance starts under the memory size
        // set just above.
        ITileManager::finalize();
        ASSERT_TRUE(ITileManager::instance()->init_tiles());
        ITileManager::instance()->SetPhysicalMemoryUsage(20);
        DocumentServices s{};
        install_selection_document_services(s);
        // A false answer lets a run continue. The test of a stopped run swaps in a function that
        // answers true.
        s.wk_fraction = [](float) { return false; };
        install_document_services(&s);
        install_channel_undo_services();
        install_mask_undo_services();
        // Reads back what the two installs above have set and adds to it; starting from an empty
        // structure would drop their entries.
        UndoServices u = undo_services();
        u.layers_changed = mask_list_reset;
        u.dispose_user_mask = dispose_user_mask;
        install_undo_services(&u);
        EffectServices e;
        install_effect_services(&e);
        VariationServices v;
        v.main_colour = [] { return gMainColour; };
        install_variation_services(&v);
        doc = make_picture(H, W, "", 0xFFFFFFFF, false);
        ASSERT_NE(doc, nullptr);
        doc->edit_area = reinterpret_cast<LmvrEditArea*>(&gEditArea);
        doc->view_rect = {0, 0, H, W};
        canvas::main_buffer = doc;
        clear_script_handlers();
        install_colour_effects();
        install_selective_colour();
        install_focus_effects();
        ASSERT_TRUE(initialize_scripts());
        ASSERT_TRUE(init_parsing());
        ASSERT_NE(OpenProgramResourcesForTest(ProgramResourcesPath()), kResFileNotOpened);
        // These settings are globals that a played token can change, so they are set afresh for
        // every test.
        selcc_hue = selcc_saturation = selcc_value = 0;
        selcc_hfeather = 0.2, selcc_hedge = 0.1, selcc_sfeather = 1, selcc_sedge = 0.5;
        selcc_vfeather = 1, selcc_vedge = 0.5, selcc_using = 1;
        selcm_hfeather = 0.2, selcm_hedge = 1, selcm_sfeather = selcm_sedge = selcm_vfeather = selcm_vedge = 1;
        selcm_inverted = false;
        // The mask byte starts at 0 on both halves. The colours meet at column 20, and the tests
        // sample columns 3 and 37, well away from the join.
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) Put(x, y, x < W / 2 ? 0x00E01010u : 0x0010E0E0u);
    }
    // The undo records go while the undo services are still installed, and the picture goes before
    // the document services and the tiles. The edit area is cleared before disposal because it
    // points at a plain byte.
    void TearDown() override {
        aborted = false;
        dispose_undo_queue(&doc->undo_queue);
        dispose_undo_queue(&doc->redo_queue);
        install_undo_services(nullptr);
        install_effect_services(nullptr);
        install_variation_services(nullptr);
        clear_script_handlers();
        terminate_script_tables();
        canvas::main_buffer = nullptr;
        doc->edit_area = nullptr;
        dispose_picture(doc);
        install_document_services(nullptr);
        ITileManager::instance()->cleanupTiles();
        ITileManager::finalize();
        TestSetPhysicalMemorySize(-1);
        ScriptLibraryFile::TearDown();
    }
    UInt32 Get(int x, int y) {
        UInt32 v = 0;
        RIP_pb_get(doc->pd, short(y), short(x), 1, &v);
        return v;
    }
    void Put(int x, int y, UInt32 v) { RIP_pb_put(doc->pd, short(y), short(x), 1, &v); }
    // Row by row, so pixel (x, y) is at y * W + x; the mask byte is included in comparisons.
    std::vector<UInt32> Pixels() {
        std::vector<UInt32> out;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) out.push_back(Get(x, y));
        return out;
    }
    static constexpr int H = 24, W = 40;
    canvas* doc = nullptr;
};

TEST_F(SelectiveColour, AHueTurnChangesOnlyTheColoursNearTheCentreAndUndoes) {
    const std::vector<UInt32> before = Pixels();
    const std::vector<UInt8> token =
        Line("adjust_selected_colors using 1 h 0.333 s 0 v 0 hf 0.2 he 0.1 sf 1 se 0.5 vf 1 ve 0.5 red 224 "
                "green 16 blue 16");
    ASSERT_FALSE(token.empty());
    EXPECT_EQ(RecordedTokens([&] { EXPECT_TRUE(Run(token, kScriptPlay)); }),
              std::vector<short>{kAdjustSelectedColorsToken});
    const UInt32 red = Get(3, 3), blue = Get(W - 3, 3);
    EXPECT_EQ(scc_color, 0x00E01010u) << "the token's colour, not the main colour";
    // A third of a turn moves red to green: the red byte falls from 0xE0 to near 0x10 and the
    // green byte rises the other way.
    EXPECT_LT(red >> 16 & 0xFF, 0x40u) << "red turned a third of the way round";
    EXPECT_GT(red >> 8 & 0xFF, 0xA0u);
    EXPECT_EQ(red >> 24, before[3 * W + 3] >> 24) << "the mask byte stays";
    EXPECT_EQ(blue, before[3 * W + W - 3]) << "cyan lies outside the hue range: unchanged";
    undo(false);
    EXPECT_EQ(Pixels(), before);
}

TEST_F(SelectiveColour, ColorSelectSelectsTheCentreColourAndInvertedTheRest) {
    struct Case {
        const char* line;
        UInt32 red_byte, blue_byte;
    } cases[] = {
        {"color_select hf 0.2 he 1 sf 1 se 1 vf 1 ve 1 red 224 green 16 blue 16 inv 0", 0, 255},
        {"color_select hf 0.2 he 1 sf 1 se 1 vf 1 ve 1 red 224 green 16 blue 16 inv 1", 255, 0},
    };
    const std::vector<UInt32> before = Pixels();
    for (const Case& c : cases) {
        EXPECT_EQ(RecordedTokens([&] { EXPECT_TRUE(Run(Line(c.line), kScriptPlay)); }),
                  std::vector<short>{kColorMaskToken})
            << c.line;
        EXPECT_EQ(Get(3, 3) >> 24, c.red_byte) << c.line;
        EXPECT_EQ(Get(W - 3, 3) >> 24, c.blue_byte) << c.line;
        EXPECT_EQ(Get(3, 3) & 0xFFFFFF, 0xE01010u) << "colours never change";
        EXPECT_EQ(hue_mul_table, nullptr) << "the tables live for one run";
        // Undoing inside the loop gives the inverted case the same starting pixels, mask bytes
        // included.
        undo(false);
        EXPECT_EQ(Pixels(), before) << c.line;
    }
}

// Unlike color_select, which writes the picture's own mask bytes, this command puts its result in
// a new channel and selects it.
TEST_F(SelectiveColour, ColorMaskAddsAChannelThatUndoTakesAway) {
    const short channels = num_masks(doc);
    EXPECT_TRUE(Run(Line("color_mask hf 0.2 he 1 sf 1 se 1 vf 1 ve 1 red 224 green 16 blue 16 inv 0"),
                    kScriptPlay));
    ASSERT_EQ(num_masks(doc), channels + 1);
    ASSERT_NE(doc->selected_mask, nullptr);
    user_mask* m = doc->selected_mask->mask;
    ASSERT_NE(m, nullptr);
    UInt32 v[2] = {0, 0};
    get_mask_span(m, 3, 3, 1, &v[0], 0);
    get_mask_span(m, 3, short(W - 3), 1, &v[1], 0);
    EXPECT_EQ(v[0] & 0xFF, 0u) << "the centre colour is unmasked";
    EXPECT_EQ(v[1] & 0xFF, 255u);
    undo(false);
    EXPECT_EQ(num_masks(doc), channels);
}

TEST_F(SelectiveColour, AStoppedColorMaskLeavesNoChannelAndTheRecordBeforeItStands) {
    do_hue_sat_val(0.25, 0, 0, true, false);  // an earlier change, kept for Undo
    ASSERT_FALSE(emptyqueue(&doc->undo_queue));
    const std::vector<UInt32> changed = Pixels();
    // Copies the installed services and changes one entry, so the rest of the document support
    // keeps working during the stopped run.
    DocumentServices s = document_services();
    s.wk_fraction = [](float) { return true; };
    install_document_services(&s);
    const short channels = num_masks(doc);
    aborted = false;
    // Stops are asked for by the progress report: this one answers at once.
    EXPECT_TRUE(RecordedTokens([&] {
                    Run(Line("color_mask hf 0.2 he 1 sf 1 se 1 vf 1 ve 1 red 224 green 16 blue 16 inv 0"),
                        kScriptPlay);
                }).empty());
    EXPECT_EQ(num_masks(doc), channels) << "no channel stays behind";
    // Abandoning the run must undo only its own work. Rolling back one record too many would take
    // away the hue change made at the start.
    EXPECT_EQ(Pixels(), changed) << "the earlier change was not rolled back";
    EXPECT_FALSE(emptyqueue(&doc->undo_queue));
}

// Goes from text to token and back, so the limits show in the printed numbers. They differ by
// command: a hue feather of 2.0 is held to 1 in color_select, while adjust_selected_colors allows
// up to 2.
TEST_F(SelectiveColour, ScriptTextHoldsValuesToTheirRanges) {
    struct Case {
        const char* line;
        const char* back;
    } cases[] = {
        {"color_select hf 2.0 he 1 sf 1 se 1 vf 1 ve 1 red 999 green 0 blue 3 inv 1",
         "color_select hf    1.00000 he    1.00000 sf    1.00000 se    1.00000 vf    1.00000 ve    1.00000 red 255 "
         "green 0 blue 3 inv 1\n"},
        {"color_mask hf 0.5 he 0 sf 0 se 0 vf 0 ve 0 red 1 green 2 blue 3 inv 0",
         "color_mask hf    0.50000 he    0.00000 sf    0.00000 se    0.00000 vf    0.00000 ve    0.00000 red 1 "
         "green 2 blue 3 inv 0\n"},
        {"adjust_selected_colors using 1 h 0.9 s -2 v 0 hf 3 he 0.1 sf 1 se 0.5 vf 1 ve 0.5 red 1 green 2 blue 3",
         "adjust_selected_colors using 1 h 0.500 s -1.400 v 0.000 hf 2.000 he 0.100 sf 1.000 se 0.500 vf 1.000 ve "
         "0.500 red 1 green 2 blue 3\n"},
        {"soften radius 0.05", "soften radius    0.09990\n"},
        {"soften radius 500", "soften radius  200.00000\n"},
        {"highpass radius 0.5", "highpass radius    1.00000\n"},
        {"sharpen radius 3 highlight 0 shadow 9", "sharpen radius    3.00000 highlight    0.00000 shadow    1.00000\n"},
        {"motion_blur radius 10 angle 3.14160 thinness 0.1",
         "motion_blur radius   10.00000 angle    3.14160 thinness    0.10000\n"},
        {"motion_blur radius 10 angle 1 thinness 0", "motion_blur radius   10.00000 angle    1.00000 thinness    0.00990\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(ToText(Line(c.line)), c.back) << c.line;
    // Values out of range are held, but missing ones refuse the whole line.
    EXPECT_TRUE(Line("color_mask hf 0.2").empty());
    EXPECT_TRUE(Line("motion_blur radius 10 angle").empty());
}

TEST_F(SelectiveColour, PlayedFocusTokensFilterAsTheDiscFilterDoes) {
    // Greys that step by 37 from column to column, modulo 256, leave no flat area, so each filter
    // has something to change.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) Put(x, y, 0xFF000000u | UInt32((x * 37 + y * 11) % 256) * 0x010101u);
    const std::vector<UInt32> before = Pixels();
    struct Case {
        const char* line;
        short kind;
        // The meaning of b and c depends on the kind: highlight and shadow for sharpen, angle and
        // thinness for motion blur, and 0 where unused.
        float radius, b, c;
        short token;
    } cases[] = {
        {"soften radius 3", kDiscSoften, 3, 0, 0, kFocusSoftenToken},
        {"highpass radius 2", kDiscHighpass, 2, 0, 0, kFocusHighpassToken},
        {"sharpen radius 3 highlight 0 shadow 1", kDiscSharpen, 3, 0, 1, kFocusSharpenToken},
        {"motion_blur radius 6 angle 0.785 thinness 0.1", kDiscMotionBlur, 6, 0.785f, 0.1f, kFocusMotionToken},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RecordedTokens([&] { EXPECT_TRUE(Run(Line(c.line), kScriptPlay)); }),
                  std::vector<short>{c.token})
            << c.line;
        const std::vector<UInt32> played = Pixels();
        EXPECT_NE(played, before) << c.line;
        undo(false);
        // Stops here on failure, since the direct call below is comparable only if it starts from
        // the same pixels.
        ASSERT_EQ(Pixels(), before) << c.line;
        const Rect all{0, 0, H, W};
        ASSERT_TRUE(apply_disc_filter(c.kind, doc, &all, c.radius, c.b, c.c, false, false)) << c.line;
        EXPECT_EQ(Pixels(), played) << c.line;
        // The direct call's result is overwritten by hand, so the next case does not depend on
        // that call having left an undo record.
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) Put(x, y, before[size_t(y * W + x)]);
    }
}

TEST_F(SelectiveColour, AMotionBlurTokenWithoutThinnessPlaysAtTheLeast) {
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) Put(x, y, 0xFF000000u | UInt32((x * 37 + y * 11) % 256) * 0x010101u);
    // A token written by hand: thinness 0 and then no number at all.
    for (float thinness : {0.0f, std::nanf("")}) {
        session_channel* c = token_start(0, 1);
        // The length 20 counts the 8 header bytes and three 4-byte numbers.
        const token_header h{kFocusMotionToken, 0, 20};
        token_put_inner(c, reinterpret_cast<const char*>(&h), 8, kElementHeader);
        const float v[3] = {5.0f, 0.5f, thinness};
        for (const float& f : v) token_put_inner(c, reinterpret_cast<const char*>(&f), 4, kElementFraction);
        const std::vector<UInt8> token = written_bytes(c);
        token_end(c);
        session_free(c);
        const std::vector<UInt32> before = Pixels();
        EXPECT_EQ(RecordedTokens([&] { EXPECT_TRUE(Run(token, kScriptPlay)); }),
                  std::vector<short>{kFocusMotionToken});
        // NaN compares false with everything, so a plain "less than the minimum" test would let it
        // through; both inputs must end at the minimum.
        EXPECT_FLOAT_EQ(motion_thinness, 0.0099f);
        EXPECT_NE(Pixels(), before) << "blurred along a thin ellipse, not refused";
        undo(false);
    }
}

}  // namespace
