// The magic wand: its colour cube and mask values, the byte-row routines, and the tool taking
// clicks in a live document window with its script commands.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "document/undo/UndoPerform.h"
#include "editing/fill/SeedFill.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/selection/SelectionState.h"
#include "scripts/ScriptTestSupport.h"
#include "scripts/ScriptTokenTesting.h"
#include "tools/cursor/CCursor.h"
#include "tools/selector/ToolSelector.h"
#include "tools/wand/MagicWand.h"
#include "tools/wand/WandTool.h"
#include "window/display/LiveEditAreaFixture.h"
#include "window/document/DocumentCreation.h"
#include "window/document/EditWindow.h"

namespace {

using namespace Vexlo::Lumivar::Tools;

// The settings back at their start, and one colour sampled into a fresh cube.
class WandCube : public ::testing::Test {
protected:
    void SetUp() override {
        wand_init();
        reset_wand_internals();
        set_wand_tolerance(32 << 16);
        set_wand_color_feather(0);
        wand_sel_style = 0;
    }
    void TearDown() override {
        set_wand_tolerance(32 << 16);
        set_wand_color_feather(0);
        wand_sel_style = 0;
    }
    static void Sample(UInt32 colour) {
        std::memset(sample_cube->data, 0, size_t(sample_cube->data_length));
        sample_cube->data[cube_cell(colour) >> 3] |= UInt8(0x80 >> (cube_cell(colour) & 7));
        map_cube_valid = false;
    }
    static UInt8 Mask(UInt32 colour) {
        UInt32 p = colour;
        map_cube_to_mask(&p);
        EXPECT_EQ(p & 0xFFFFFF, colour & 0xFFFFFF);
        return UInt8(p >> 24);
    }
};

TEST_F(WandCube, ToleranceWidensRedAndGreenByAQuarterAndBlueByAnEighthOfItsLevels) {
    struct Case {
        long tolerance;
        UInt32 sampled, asked;
        bool in;
    } cases[] = {
        // Tolerance below 4 bleeds nothing: only the sampled cell.
        {3, 0x808080, 0x838387, true},
        {3, 0x808080, 0x848080, false},
        {3, 0x808080, 0x808088, false},
        // 32: 8 cells of red and green (32 levels), 4 cells of blue (32 levels).
        {32, 0x808080, 0xA08080, true},
        {32, 0x808080, 0xA48080, false},
        {32, 0x808080, 0x80A080, true},
        {32, 0x808080, 0x80A480, false},
        {32, 0x808080, 0x8080A7, true},
        {32, 0x808080, 0x8080A8, false},
        {32, 0x808080, 0x806080, true},
        // Red wraps round: a sampled red of 254 takes in reds near 0; green and blue do not.
        {32, 0xFE8080, 0x108080, true},
        {32, 0xFE8080, 0x208080, false},
        {32, 0x80FE80, 0x801080, false},
    };
    for (const Case& c : cases) {
        set_wand_tolerance(c.tolerance << 16);
        Sample(c.sampled);
        EXPECT_EQ(c_in_set(c.asked), c.in) << std::hex << c.sampled << " " << c.asked << " at " << c.tolerance;
    }
}

// The cube's table of cells, as the fill module's searches read it, answers as c_in_set does
// for every colour, at tolerances that bleed nothing, some cells and across the red wrap.
TEST_F(WandCube, TheTableOfCellsAnswersAsTheSet) {
    EXPECT_EQ(wand_cells(nullptr).cells, nullptr);  // not its function: no table
    std::mt19937 random(5);
    for (long tolerance : {3L, 32L, 90L}) {
        set_wand_tolerance(tolerance << 16);
        Sample(0xFE4080);
        const WandCellTable t = wand_cells(c_in_set);
        ASSERT_NE(t.cells, nullptr);
        for (int i = 0; i < 200000; ++i) {
            const UInt32 c = random() & 0xFFFFFF;
            UInt32 n = 0;
            for (int b = 0; b < 3; ++b) n += ((c >> (8 * b) & 0xFF) >> t.shift[b]) << t.place[b];
            ASSERT_LT(n, t.count);
            ASSERT_EQ(t.cells[n] != 0, c_in_set(c)) << std::hex << c << " at " << tolerance;
        }
    }
}

TEST_F(WandCube, FeatherSoftensTheMaskAndSubtractWritesTheCubeValueItself) {
    set_wand_tolerance(0);
    Sample(0x404040);
    // Hard without feather: the sampled cell selected, its neighbour not in the set.
    EXPECT_EQ(Mask(0x404040), 0);
    EXPECT_FALSE(c_in_set(0x444040));
    set_wand_color_feather(200 << 16);
    Sample(0x404040);
    EXPECT_TRUE(c_in_set(0x444040));
    const UInt8 near = Mask(0x444040), far = Mask(0x4C4040);
    EXPECT_GT(near, 0);
    EXPECT_GT(far, near);
    EXPECT_LT(far, 255);
    // Between cells the value is interpolated: half a cell further is in between.
    const UInt8 between = Mask(0x464040);
    EXPECT_GE(between, near);
    EXPECT_LE(between, Mask(0x484040));
    wand_sel_style = 2;
    EXPECT_EQ(Mask(0x404040), 255);
    EXPECT_EQ(Mask(0x444040), 255 - near);
}

TEST_F(WandCube, TheLastBlueInterpolatesAgainstItselfAndTheLastRedAgainstRedZero) {
    set_wand_tolerance(0);
    set_wand_color_feather(200 << 16);
    Sample(0x0000F8);
    // Blue 255 lies in the last value cell: no wrap to blue 0 pulls it down.
    EXPECT_EQ(Mask(0x0000FF), Mask(0x0000F8));
    Sample(0x000000);
    // Red 255 (fraction 3/4 of the way to the next hue cell) leans toward red 0.
    EXPECT_LT(Mask(0xFF0000), Mask(0xFC0000));
}

TEST(WandBytes, RowsAreOredAndedAndShiftedMostSignificantBitFirst) {
    unsigned char a[3] = {0xF0, 0x0F, 0x81}, b[3] = {0x3C, 0x3C, 0x01};
    OR_bytes(a, b, 3);
    EXPECT_EQ(std::vector<int>(b, b + 3), (std::vector<int>{0xFC, 0x3F, 0x81}));
    AND_bytes(a, b, 3);
    EXPECT_EQ(std::vector<int>(b, b + 3), (std::vector<int>{0xF0, 0x0F, 0x81}));
    struct Case {
        int k;
        std::vector<int> out;
    } cases[] = {
        {0, {0x80, 0x01, 0x00}},
        {1, {0x40, 0x00, 0x80}},
        {-1, {0x00, 0x02, 0x00}},
        {8, {0x00, 0x80, 0x01}},
        {-8, {0x01, 0x00, 0x00}},
        {25, {0x40, 0x00, 0x80}},  // modulo the row's 24 bits
    };
    for (const Case& c : cases) {
        unsigned char row[3] = {0x80, 0x01, 0x00}, tmp[3];
        bit_shift_row(row, row, tmp, 3, c.k);
        EXPECT_EQ(std::vector<int>(row, row + 3), c.out) << c.k;
    }
}

constexpr UInt32 kRed = 0x00C02020, kBlue = 0x002040C0;

// A 120 x 80 white document: a red block (10..49), a blue one (60..79 by 50..69) and a second
// red block apart from the first (90..109 by 10..29); the wand current and a script library to
// record into.
class WandTool : public LiveEditArea {
protected:
    void SetUp() override {
        LiveEditArea::SetUp();
        DocumentServices d = document_services();
        install_selection_document_services(d);
        install_document_services(&d);
        install_collecting_script_services();
        path = tmp / "Scripts.rsrc";
        FSSpec spec{};
        std::snprintf(spec.parentPath, sizeof spec.parentPath, "%s", tmp.path().c_str());
        spec.name[0] = UInt8(std::strlen("Scripts.rsrc"));
        std::memcpy(spec.name + 1, "Scripts.rsrc", spec.name[0]);
        ASSERT_EQ(FSpCreateResFile(&spec, 'DED1', 'RSRC', 0), noErr);
        FSRef ref;
        ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr), noErr);
        library = FSOpenResFile(&ref, fsRdWrPerm);
        ASSERT_NE(library, kResFileNotOpened);
        SetSessionRsrcid(library);
        initqueue(&session_channels);
        broadcasting_suspended = false;
        clear_script_handlers();
        install_magic_wand();
        ASSERT_TRUE(initialize_scripts());
        install_tool_edit_window_services();
        set_wand_tolerance(32 << 16);
        set_wand_color_feather(0);
        set_wand_antialias(false);
        set_wand_contiguous(true);
        SetWandSelectionMode(2);
        Open(120, 80);
        for (short y = 0; y < 80; ++y)
            for (short x = 0; x < 120; ++x) {
                const bool red = (x >= 10 && x < 50 && y >= 10 && y < 50) || (x >= 90 && x < 110 && y >= 10 && y < 30);
                const bool blue = x >= 60 && x < 80 && y >= 50 && y < 70;
                const UInt32 v = 0xFF000000u | (red ? kRed : blue ? kBlue : 0x00FFFFFF);
                RIP_pb_put(doc->pd, y, x, 1, &v);
            }
        CToolSelector::Instance().SetNewTool(1);
        ASSERT_EQ(CToolSelector::Instance().SetNewTool(kMagicWandTool), kMagicWandTool);
    }
    void TearDown() override {
        CToolSelector::Instance().SetNewTool(1);
        CToolSelector::RegisterToolClass(kMagicWandTool, nullptr);
        wand_color_in_set = nullptr;
        wand_limit_rect = nullptr;
        wand_mask_value = nullptr;
        set_wand_antialias(true);
        reset_wand_internals();
        install_edit_window_services(nullptr);
        clear_script_handlers();
        terminate_script_tables();
        kill_all_sessions();
        LiveEditArea::TearDown();
        CloseAllResFiles();
        SetSessionRsrcid(-1);
        install_script_services(nullptr);
    }
    Point Global(short x, short y) {
        Point p{y, x}, w{0, 0};
        area->picture_point_to_window_point(&p, &w);
        return Point{short(w.v + kTop), short(w.h + kLeft)};
    }
    void Click(short x, short y, UInt32 mods = 0) {
        const Point p = Global(x, y);
        Mouse(kEventMouseDown, p.h, p.v, mods);
        Mouse(kEventMouseUp, p.h, p.v, mods);
        Settle();
    }
    void Drag(short x0, short y0, short x1, short y1, UInt32 mods) {
        const Point a = Global(x0, y0), b = Global(x1, y1);
        Mouse(kEventMouseDown, a.h, a.v, mods);
        Mouse(kEventMouseDragged, b.h, b.v, mods);
        Mouse(kEventMouseUp, b.h, b.v, mods);
        Settle();
    }
    bool Selected(short x, short y) {
        UInt32 v = 0;
        RIP_pb_get(doc->pd, y, x, 1, &v);
        return (v >> 24) < 128;
    }
    template <class F>
    std::vector<short> Recorded(F f, std::vector<UInt8>* bytes = nullptr) {
        session_channel* c = token_start(0, 1);
        c->flags |= kChannelReceivesBroadcast;
        f();
        const std::vector<UInt8> b = written_bytes(c);
        token_end(c);
        session_free(c);
        std::vector<short> out;
        for (size_t at = 0; at + 8 <= b.size();) {
            out.push_back(short(b[at] << 8 | b[at + 1]));
            const SInt32 length = SInt32(b[at + 4]) << 24 | b[at + 5] << 16 | b[at + 6] << 8 | b[at + 7];
            if (length < 8) break;
            at += size_t(length);
        }
        if (bytes) *bytes = b;
        return out;
    }
    // A stream starts with the version token, which marks it as one of this program's.
    static session_channel* Stream() {
        session_channel* w = token_start(0, 1);
        static const UInt8 kVersion[8] = {1, 7, 0, 0, 0, 0, 0, 8};
        token_put_inner(w, reinterpret_cast<const char*>(kVersion), 8, kElementBytes);
        return w;
    }
    static short End(session_channel* w) {
        token_end(w);
        const short id = w->first_id;
        session_free(w);
        return id;
    }
    // The token after the version token of stream id through its handler in mode; false when
    // it refused. Text it wrote goes to *text.
    static bool Run(short id, short mode, std::string* text = nullptr) {
        session_channel* r = session_init(0, id, 1, nullptr);
        if (!r) return false;
        token_header h{};
        bool ok = !session_get_bytes(r, reinterpret_cast<char*>(&h), 8, kElementHeader) &&
                  !session_get_bytes(r, reinterpret_cast<char*>(&h), 8, kElementHeader);
        char out[512] = {};
        if (text) ochan = fmemopen(out, sizeof out, "w");
        if (ok) {
            script_handler handler = script_handler_for(&h);
            ok = handler && handler(mode, r, &h, nullptr, false);
        }
        if (text) {
            std::fclose(ochan);
            ochan = nullptr;
            *text = out;
        }
        session_term(r);
        session_free(r);
        return ok;
    }
    // The token of bytes from `from` stored as a script and played.
    static bool Play(const std::vector<UInt8>& bytes, size_t from, size_t count) {
        session_channel* w = Stream();
        token_put_inner(w, reinterpret_cast<const char*>(bytes.data() + from), short(count), kElementBytes);
        return Run(End(w), kScriptPlay);
    }
    // A line of script text through its handler into a token and back; "(refused)" when the
    // handler does not take it.
    static std::string RoundTrip(script_handler handler, const std::string& line) {
        session_channel* w = Stream();
        std::string text = line + "\r";
        char* p = text.data();
        char word[64];
        const bool read = getid(&p, word, false) && handler(kScriptTextToToken, w, nullptr, &p, false);
        const short id = End(w);
        if (!read) {
            clear_script_text_error();
            return "(refused)";
        }
        std::string out;
        return Run(id, kScriptTokenToText, &out) ? out : "(failed)";
    }
    static std::vector<UInt8> DownToken(SInt32 h, SInt32 v) {
        std::vector<UInt8> t = {1, 11, 0, 0, 0, 0, 0, 16};
        for (SInt32 n : {h, v})
            for (int s = 24; s >= 0; s -= 8) t.push_back(UInt8(UInt32(n) >> s));
        return t;
    }
    TestTempFolder tmp;
    std::string path;
    ResFileRefNum library = kResFileNotOpened;
};

TEST_F(WandTool, AClickSelectsTheConnectedColourAndRecordsItsOptionsAndSeed) {
    std::vector<UInt8> bytes;
    const std::vector<short> tokens = Recorded([&] { Click(20, 20); }, &bytes);
    EXPECT_EQ(tokens, (std::vector<short>{kWandOptionsToken, kWandDownToken}));
    EXPECT_TRUE(Selected(20, 20));
    EXPECT_TRUE(Selected(49, 49));
    EXPECT_FALSE(Selected(50, 20));
    EXPECT_FALSE(Selected(95, 15));  // the same red, not connected
    EXPECT_FALSE(Selected(70, 60));
    EXPECT_TRUE(is_selection(doc, nullptr));
    EXPECT_TRUE(doc->selection_flags[kSelMarqueeShown]);
    undo(false);
    EXPECT_FALSE(Selected(20, 20));
    // Not contiguous: every pixel of the colour.
    set_wand_contiguous(false);
    Click(20, 20);
    EXPECT_TRUE(Selected(95, 15));
    EXPECT_FALSE(Selected(70, 60));
    // Command + Shift forces the connected search for one click.
    undo(false);
    Click(20, 20, 0x0300);
    EXPECT_FALSE(Selected(95, 15));
    EXPECT_TRUE(Selected(20, 20));
    EXPECT_FALSE(wand_contiguous);
}

TEST_F(WandTool, ShiftAddsOptionSubtractsAndEachIsUndoneAlone) {
    set_wand_antialias(true);
    Click(20, 20);
    Click(70, 60, 0x0200);
    EXPECT_TRUE(Selected(20, 20));
    EXPECT_TRUE(Selected(70, 60));
    Click(20, 20, 0x0800);
    EXPECT_FALSE(Selected(20, 20));
    EXPECT_TRUE(Selected(70, 60));
    undo(false);
    EXPECT_TRUE(Selected(20, 20));
    EXPECT_TRUE(Selected(70, 60));
    // Caps Lock changes nothing: a plain click outside the selection replaces it.
    Click(95, 15, 0x0400);
    EXPECT_FALSE(Selected(20, 20));
    EXPECT_FALSE(Selected(70, 60));
    EXPECT_TRUE(Selected(95, 15));
}

TEST_F(WandTool, AShiftOptionDragLimitsTheWandAndASmallOneDoesNot) {
    Click(20, 20);
    Drag(12, 12, 40, 40, 0x0A00);
    EXPECT_TRUE(wand_rt_limited);
    EXPECT_TRUE(Selected(20, 20));
    EXPECT_TRUE(Selected(39, 39));
    EXPECT_FALSE(Selected(45, 45));
    EXPECT_FALSE(Selected(11, 11));
    EXPECT_FALSE(wand_limit_drag().drawn);
    EXPECT_GE(wand_limit_drag().frames_drawn, 2);
    Drag(12, 12, 20, 20, 0x0A00);
    EXPECT_FALSE(wand_rt_limited);
    EXPECT_TRUE(Selected(45, 45));
}

TEST_F(WandTool, ARecordedSeedReplaysANegativeOneFailsAndOneBeyondThePictureDoesNothing) {
    std::vector<UInt8> bytes;
    Recorded([&] { Click(70, 60); }, &bytes);
    ASSERT_EQ(bytes.size(), 36u);
    Click(20, 20);
    ASSERT_FALSE(Selected(70, 60));
    EXPECT_TRUE(Play(bytes, 0, 20));
    EXPECT_TRUE(Play(bytes, 20, 16));
    EXPECT_TRUE(Selected(70, 60));
    EXPECT_FALSE(Selected(20, 20));
    struct Seed {
        int h, v;
        bool plays;
    };
    for (const Seed& seed : {Seed{-1, 5, false}, Seed{5, -3, false}, Seed{120, 5, true}, Seed{5, 80, true}}) {
        const std::vector<UInt8> t = DownToken(seed.h, seed.v);
        EXPECT_EQ(Play(t, 0, t.size()), seed.plays) << seed.h << " " << seed.v;
        EXPECT_TRUE(Selected(70, 60));
    }
}

TEST_F(WandTool, TheWandFindsItsRegionAfterAChannelFill) {
    // What a fill into a channel leaves behind.
    fill_to_user_mask = true;
    Click(20, 20);
    EXPECT_TRUE(Selected(20, 20));
    EXPECT_FALSE(fill_to_user_mask);
}

TEST_F(WandTool, AntiAliasingSoftensOnlyTheEdge) {
    set_wand_antialias(true);
    Click(20, 20);
    UInt32 inner = 0, edge = 0, out = 0;
    RIP_pb_get(doc->pd, 30, 30, 1, &inner);
    RIP_pb_get(doc->pd, 30, 49, 1, &edge);
    RIP_pb_get(doc->pd, 30, 55, 1, &out);
    EXPECT_EQ(inner >> 24, 0u);
    EXPECT_GT(edge >> 24, 0u);
    EXPECT_LT(edge >> 24, 255u);
    EXPECT_EQ(out >> 24, 255u);
}

TEST_F(WandTool, OptionsReadAndWriteTheirTextForm) {
    ASSERT_TRUE(init_parsing());
    EXPECT_EQ(RoundTrip(proc_magic_wand_options, "magic_wand_options tolerance 32 feather 0 antialias 3 sel_style 0"),
              "magic_wand_options tolerance 32 feather 0 antialias 3 sel_style 0\n");
    EXPECT_EQ(RoundTrip(proc_magic_wand_options, "magic_wand_options tolerance 256 feather 0 antialias 3 sel_style 0"),
              "magic_wand_options tolerance 255 feather 0 antialias 3 sel_style 0\n");
    EXPECT_EQ(RoundTrip(proc_magic_wand_options, "magic_wand_options tolerance 3"), "(refused)");
    EXPECT_EQ(RoundTrip(proc_magic_wand_down, "magic_wand_down h 12 v 34"), "magic_wand_down h 12 v 34\n");
    EXPECT_EQ(RoundTrip(proc_magic_wand_down, "magic_wand_down h -1 v 34"), "magic_wand_down h 0 v 34\n");
    // Played, the options line sets all four settings.
    set_wand_antialias(false);
    set_wand_contiguous(false);
    session_channel* w = Stream();
    std::string text = "tolerance 40 feather 8 antialias 3 sel_style 1\r";
    char* p = text.data();
    ASSERT_TRUE(proc_magic_wand_options(kScriptTextToToken, w, nullptr, &p, false));
    EXPECT_TRUE(Run(End(w), kScriptPlay));
    EXPECT_EQ(wand_tolerance, 40 << 16);
    EXPECT_EQ(wand_feather, 8 << 16);
    EXPECT_TRUE(wand_antialias);
    EXPECT_TRUE(wand_contiguous);
    EXPECT_EQ(wand_sel_style, 1);
    EXPECT_EQ(hue_bleed, 10);
    EXPECT_EQ(hue_decay, 247);
}

}  // namespace
