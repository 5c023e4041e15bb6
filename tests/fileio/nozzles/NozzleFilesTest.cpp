/*
 * Checks the nozzle code from its arithmetic up to its scripts: the integer root, the description
 * text read and written, the grid checks, the sheet layout and the radius. The loading tests
 * replace file reading, the open dialog and the alerts with functions that write into a shared
 * Loads record, which the test then inspects. A loaded nozzle shows in the structured_clone
 * globals, which outlive a test, so teardown resets them. The script tests turn a line into a
 * token and back into text, then run it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "brushes/engine/ImageHoseState.h"
#include "document/DocumentFixture.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "fileio/documents/RememberedFolders.h"
#include "fileio/formats/IntegerRoot.h"
#include "fileio/nozzles/NozzleDescription.h"
#include "fileio/nozzles/NozzleFiles.h"
#include "scripts/ScriptTestSupport.h"

namespace {

TEST(IntegerRoot, RefinesATableEstimateByOneNewtonStep) {
    // Neither the floor nor the nearest root: each value runs up to the last n it gives.
    const struct {
        SInt32 from, to, root;
    } kRuns[] = {{1, 1, 1}, {2, 6, 2}, {7, 13, 3}, {14, 22, 4}, {23, 33, 5}, {34, 39, 6}};
    // 2 gives 2 though its floor is 1, and 13 gives 3 though 3.61 is nearer to 4, so a caller can
    // rely on neither rounding.
    for (const auto& run : kRuns)
        for (SInt32 n = run.from; n <= run.to; ++n) EXPECT_EQ(isqrt(n), run.root) << n;
    for (SInt32 n : {0, -1, -2147483647}) EXPECT_EQ(isqrt(n), 0) << n;
    // The estimate's table is 16 roots of the top byte and a half: one step leaves the root
    // exact or up to 2 above it.
    const struct {
        SInt32 n, root;
    } kWorked[] = {{2, 2}, {8, 3}, {65535, 256}, {1196833, 1095}, {1152, 34}};
    // The root of 1196833 is just under 1094, so its floor is 1093 and the answer, 1095, is the
    // full 2 above it.
    for (const auto& w : kWorked) EXPECT_EQ(isqrt(w.n), w.root) << w.n;
    for (SInt32 n : {1000, 65536, 1234567, 1073725438}) {
        const double below = std::floor(std::sqrt(double(n)));
        EXPECT_GE(isqrt(n), below) << n;
        EXPECT_LE(isqrt(n), below + 2) << n;
    }
}

TEST(NozzleDescription, ReadsAgainstThePictureSize) {
    // A picture 120 wide and 160 high: items 30 by 40 make 4 by 4 cells.
    const struct {
        const char* note;
        bool valid;
        // The rank and counts are compared for refused notes too, since they keep what was read
        // before the text went wrong. A fourth "by" fails with 2, 2, 2 already stored, while
        // "image_hose" fails before any count and leaves rank 1 and counts of 1.
        SInt16 rank, a, b, c;
        // Only whole items count as cells: 120 / 29 and 160 / 39 both come down to 4, and a width
        // of 7 gives 17 across. A case that names no grid expects 4 by 4.
        SInt16 cols = 4, rows = 4;
    } kCases[] = {
        {"image hose 4 by 3 items (height 40, width 30)", true, 2, 4, 3, 1},
        {"Image Hose 4 BY 3 Items (Height 40, Width 30)", true, 2, 4, 3, 1},
        {"  image\those 16 items(height 40,width 30)   ", true, 1, 16, 1, 1},
        {"image hose 2 by 2 by 4 items (height 40, width 30)", true, 3, 2, 2, 4},
        // Items that leave spare pixels at the edges still give whole cells.
        {"image hose 4 by 3 items (height 39, width 29)", true, 2, 4, 3, 1},
        {"image hose 4 items (height 40, width 7)", true, 1, 4, 1, 1, 17, 4},
        {"image hose 1001 items (height 1, width 1)", true, 1, 1001, 1, 1, 120, 160},
        {"image hose 6 by 3 items (height 40, width 30)", false, 2, 6, 3, 1},      // 18 > 16 cells
        {"image hose 4 items (height 40, width 30) more", false, 1, 4, 1, 1},      // a word after
        {"image hose 4 items (height 40, width 30) )", false, 1, 4, 1, 1},
        {"image hose 4 items (height 40, width 200)", false, 1, 4, 1, 1},          // no item a row
        {"image hose 4 items (height 0, width 0)", false, 1, 4, 1, 1},             // no division by 0
        {"image hose 4 items (height -40, width 30)", false, 1, 4, 1, 1},
        {"image hose 0 items (height 40, width 30)", false, 1, 0, 1, 1},
        {"image hose -4 by -3 items (height 40, width 30)", false, 2, -4, -3, 1},  // no negative counts
        {"image hose 2 by 2 by 2 by 2 items (height 40, width 30)", false, 3, 2, 2, 2},
        {"image hose 4 images (height 40, width 30)", false, 1, 4, 1, 1},
        {"image_hose 4 items (height 40, width 30)", false, 1, 1, 1, 1},
        {"", false, 1, 1, 1, 1},
        {"image hose", false, 1, 1, 1, 1},
    };
    for (const auto& k : kCases) {
        // The grid is new for each note, so counts left by one can't pass for those of the next.
        NozzleGrid g;
        EXPECT_EQ(read_nozzle_description(k.note, 120, 160, g), k.valid) << k.note;
        EXPECT_EQ(g.index_rank, k.rank) << k.note;
        EXPECT_EQ(g.rank_items[0], k.a) << k.note;
        EXPECT_EQ(g.rank_items[1], k.b) << k.note;
        EXPECT_EQ(g.rank_items[2], k.c) << k.note;
        // Columns and rows are compared only for an accepted note; a refused one promises nothing
        // about them.
        if (k.valid) {
            EXPECT_EQ(g.cols, k.cols) << k.note;
            EXPECT_EQ(g.rows, k.rows) << k.note;
        }
    }
    // Only the first 1,024 bytes of a note are read.
    NozzleGrid g;
    std::string padded = "image hose 4 items (height 40, width 30)";
    // The x is byte 1,025 here and goes unseen. In the next line it is byte 1,001, so it is read
    // as a word after the description and the note is refused.
    EXPECT_TRUE(read_nozzle_description(padded + std::string(1024 - padded.size(), ' ') + "x", 120, 160, g));
    EXPECT_FALSE(read_nozzle_description(padded + std::string(1000 - padded.size(), ' ') + "x", 120, 160, g));
}

TEST(NozzleDescription, WritesOneFormForEachRankCount) {
    NozzleGrid g;
    g.item_height = 40;
    g.item_width = 30;
    g.rank_items[0] = 4;
    g.rank_items[1] = 3;
    g.rank_items[2] = 2;
    const char* kForms[] = {"image hose 4 items (height 40, width 30)",
                            "image hose 4 by 3 items (height 40, width 30)",
                            "image hose 4 by 3 by 2 items (height 40, width 30)"};
    for (SInt16 rank = 1; rank <= 3; ++rank) {
        g.index_rank = rank;
        // All three counts stay set throughout, so the shorter forms show that only the first
        // index_rank of them are written.
        EXPECT_EQ(nozzle_description(g), kForms[rank - 1]);
        NozzleGrid back;
        // The largest form asks for 4 * 3 * 2 = 24 items, which fit in the 8 by 4 cells of a
        // picture 240 wide and 160 high.
        EXPECT_TRUE(read_nozzle_description(nozzle_description(g), 240, 160, back));  // 32 cells
        EXPECT_EQ(back.index_rank, rank);
    }
    // A rank outside 1 to 3 has no form, and the answer is an empty string, not a shortened
    // description.
    for (SInt16 rank : {0, 4}) {
        g.index_rank = rank;
        EXPECT_EQ(nozzle_description(g), "");
    }
}

TEST(NozzleDescription, TheGridDialogsChecksInOrder) {
    const struct {
        SInt16 w, h, rank, a, b, c;
        // 0 passes; 1 is an item size below 1, 2 a width that doesn't divide the picture's (120 /
        // 7), 3 a rank outside 1 to 3, 4 a count outside 1 to 1000, and 5 more items than cells (4
        // * 5 = 20 in 16). This is stricter than reading a note, which takes a width of 7 and 1001
        // items.
        int fault;
    } kCases[] = {
        {30, 40, 1, 16, 1, 1, 0}, {0, 40, 1, 1, 1, 1, 1},  {30, -1, 1, 1, 1, 1, 1},
        {7, 40, 1, 1, 1, 1, 2},   {30, 40, 0, 1, 1, 1, 3}, {30, 40, 4, 1, 1, 1, 3},
        {30, 40, 1, 1, 0, 1, 4},  {30, 40, 1, 1, 1, 1001, 4}, {30, 40, 1, 17, 1, 1, 5},
        {30, 40, 2, 4, 5, 1, 5},  {30, 40, 1, 4, 5, 1000, 0},  // unused ranks are only range-checked
    };
    for (const auto& k : kCases) {
        NozzleGrid g;
        g.item_width = k.w;
        g.item_height = k.h;
        g.index_rank = k.rank;
        g.rank_items[0] = k.a;
        g.rank_items[1] = k.b;
        g.rank_items[2] = k.c;
        EXPECT_EQ(nozzle_grid_fault(g, 120, 160), k.fault) << k.w << " " << k.h << " " << k.rank << " " << k.a;
    }
}

TEST(NozzleSheet, GridsForGroupsOfLayers) {
    // Rows by columns for 1 to 12 items.
    const SInt32 kGrids[12][2] = {{1, 1}, {2, 1}, {2, 2}, {2, 2}, {2, 3}, {2, 3},
                                  {2, 4}, {2, 4}, {3, 3}, {2, 5}, {3, 4}, {3, 4}};
    for (SInt32 n = 1; n <= 12; ++n) {
        SInt32 rows = 0, cols = 0;
        nozzle_sheet_grid(n, &rows, &cols);
        EXPECT_EQ(rows, kGrids[n - 1][0]) << n;
        EXPECT_EQ(cols, kGrids[n - 1][1]) << n;
        // Cells may be left over but never lacking: 7 items get 2 by 4, with one cell empty.
        EXPECT_GE(rows * cols, n);
    }
    // Both start at 9, so a call that left them alone for zero items would show as 81.
    SInt32 rows = 9, cols = 9;
    nozzle_sheet_grid(0, &rows, &cols);
    EXPECT_EQ(rows * cols, 0);
}

TEST(NozzleScale, RadiusFromThePercentOfTheMeanItemSize) {
    // The radius is half the mean side: (30 + 50) / 2 is 40, so 20 at 100 percent. The result is
    // held between 0.1 and 4000, which also takes care of zero and negative percents.
    EXPECT_DOUBLE_EQ(nozzle_scaled_radius(30, 50, 100), 20.0);
    EXPECT_DOUBLE_EQ(nozzle_scaled_radius(30, 50, 50), 10.0);
    EXPECT_DOUBLE_EQ(nozzle_scaled_radius(30, 50, 0), 0.1);
    EXPECT_DOUBLE_EQ(nozzle_scaled_radius(30, 50, -20), 0.1);
    EXPECT_DOUBLE_EQ(nozzle_scaled_radius(1000, 1000, 100000), 4000.0);
}

// ---- loading through the services

struct Loads {
    // Paths and prompts are kept in the order of the calls, so a test can tell both what was tried
    // and how often.
    std::vector<std::string> read, asked;
    std::vector<short> alerts;
    std::string chosen;  // what the open dialog answers
    // This fits the 8 high, 16 wide picture that read_image makes: one row of two cells. A test
    // that changes it changes the next picture read.
    std::string note = "image hose 2 items (height 8, width 8)";
};
// The service functions capture nothing, so they reach the running test's record through this
// pointer. It is set before they are installed and is null between tests.
Loads* g_loads = nullptr;

class NozzleLoading : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        loads = Loads{};
        g_loads = &loads;
        NozzleServices s;
        // Plays the part of the disk: a file name that starts with "missing" gives null, as if no
        // file were there, and other names give a small picture carrying the current note.
        s.read_image = [](const std::string& path, bool) -> canvas* {
            g_loads->read.push_back(path);
            // Only the file's own name tells: the folders' names may hold anything.
            if (std::filesystem::path(path).filename().string().rfind("missing", 0) == 0)
                return nullptr;
            canvas* doc = make_picture(8, 16, TKVStringUTF8(path.c_str()), 0x00FFFFFF, false);
            if (doc) doc->note = TKVStringUTF8(g_loads->note.c_str());
            return doc;
        };
        s.ask_path = [](const unsigned char* prompt, bool native_only) {
            // The prompt is a Pascal string, its length in the first byte and its text after it. "
            // native" is added when the dialog is limited to native files, so one comparison
            // covers both.
            g_loads->asked.push_back(std::string(reinterpret_cast<const char*>(prompt) + 1, prompt[0]) +
                                     (native_only ? " native" : ""));
            return g_loads->chosen;
        };
        s.stop_alert = [](short n) { g_loads->alerts.push_back(n); };
        s.text = [](short n) { return n == kNozzlePromptText ? std::string("Where is the nozzle?") : std::string(); };
        install_nozzle_services(&s);
        // A folder whose name holds "missing": only a missing nozzle's own name may stop it.
        *SavedSFState::GetInstance()->Folder(SavedSFState::kImageHose) = "/missing-nozzles";
    }
    void TearDown() override {
        // The nozzle is unloaded first, while the services and the record it may report to are
        // still in place. The remembered folder belongs to a shared instance and would otherwise
        // carry over into later tests.
        ResetSCloneGlobals();
        install_nozzle_services(nullptr);
        SavedSFState::GetInstance()->Folder(SavedSFState::kImageHose)->clear();
        g_loads = nullptr;
        DocumentTest::TearDown();
    }
    // Builds the Pascal string that playback takes; the length is one byte, so a name may have at
    // most 255 characters.
    static bool Play(const char* name) {
        unsigned char p[256];
        p[0] = UInt8(std::strlen(name));
        std::memcpy(p + 1, name, p[0]);
        return load_nozzle_playback(p);
    }
    Loads loads;
};

TEST_F(NozzleLoading, PlaybackLooksInTheRememberedFolderFirst) {
    EXPECT_TRUE(Play("leaves.rif"));
    EXPECT_EQ(loads.read, std::vector<std::string>{"/missing-nozzles/leaves.rif"});
    EXPECT_TRUE(loads.asked.empty());
    ASSERT_NE(structured_clone_source, nullptr);
    // The note's 8 by 8 items in a picture 16 wide and 8 high make two columns and one row.
    EXPECT_EQ(structured_clone_cols, 2);
    EXPECT_EQ(structured_clone_rows, 1);
    EXPECT_NE(structured_clone_buf, nullptr);
}

TEST_F(NozzleLoading, ANameThatLeavesTheFolderIsAskedFor) {
    loads.chosen = "/elsewhere/leaves.rif";
    // None of these is joined to the remembered folder, not even for a first try: the only path
    // read is the one chosen in the dialog.
    for (const char* name : {"../leaves.rif", "sub/leaves.rif", "/etc/leaves.rif"}) {
        loads.read.clear();
        loads.asked.clear();
        EXPECT_TRUE(Play(name)) << name;
        EXPECT_EQ(loads.read, std::vector<std::string>{"/elsewhere/leaves.rif"}) << name;
        EXPECT_EQ(loads.asked, std::vector<std::string>{"Where is the nozzle? native"}) << name;
    }
}

TEST_F(NozzleLoading, AFileNotThereIsAskedForAndACancelFailsWithItsAlert) {
    // An empty answer from the dialog means it was cancelled.
    loads.chosen = "";
    EXPECT_FALSE(Play("missing.rif"));
    EXPECT_EQ(loads.read, std::vector<std::string>{"/missing-nozzles/missing.rif"});
    EXPECT_EQ(loads.asked.size(), 1u);
    EXPECT_EQ(loads.alerts, std::vector<short>{kNozzleNotChosenAlert});
    EXPECT_EQ(structured_clone_source, nullptr);
}

TEST_F(NozzleLoading, AFileWithoutADescriptionFailsWithItsAlertAndLoadsNothing) {
    // The picture itself is read without trouble; only its note fails to parse, and no part of the
    // nozzle may stay set after that.
    loads.note = "a study of leaves";
    EXPECT_FALSE(Play("leaves.rif"));
    EXPECT_EQ(loads.alerts, std::vector<short>{kNozzleUndescribedAlert});
    EXPECT_EQ(structured_clone_source, nullptr);
    EXPECT_EQ(structured_clone_buf, nullptr);
}

TEST_F(NozzleLoading, UnloadingKeepsTheGridAndLeavesANozzleItDidNotReadAlone) {
    EXPECT_TRUE(Play("leaves.rif"));
    ResetSCloneGlobals();
    EXPECT_EQ(structured_clone_source, nullptr);
    EXPECT_EQ(structured_clone_buf, nullptr);
    // Item size and counts outlive the picture, so code that finds a nozzle size here can't take
    // it to mean that one is loaded.
    EXPECT_EQ(structured_clone_item_width, 8);
    EXPECT_EQ(structured_clone_rank_1_items, 2);
    // A nozzle set by other code (the library's, a test's) is never disposed of here.
    layer* own = make_picture_scrap(8, 16, 0);
    ASSERT_NE(own, nullptr);
    NozzleGeometry g;
    g.item_width = g.item_height = 8;
    g.rank_items[0] = 2;
    ASSERT_TRUE(set_image_hose_nozzle(own, g));
    // The pointer to the nozzle is dropped but the layer is not freed, so the test can still read
    // it and must dispose of it.
    ResetSCloneGlobals();
    EXPECT_EQ(structured_clone_source, nullptr);
    EXPECT_EQ(own->width, 16);  // still alive
    dispose_picture_scrap(own);
}

TEST_F(NozzleLoading, GroupsHoldingGroupsMakeNothing) {
    cruiser_group* outer = make_empty_cruiser_group(nullptr, TKVStringUTF8("outer"));
    cruiser_group* inner = make_empty_cruiser_group(nullptr, TKVStringUTF8("inner"));
    ASSERT_TRUE(outer && inner);
    outer->AppendChild(inner);
    group_to_structured_clone(outer);
    EXPECT_EQ(loads.alerts, std::vector<short>{kNestedGroupAlert});
    cruiser_group* empty = make_empty_cruiser_group(nullptr, TKVStringUTF8("empty"));
    loads.alerts.clear();
    // An empty group and a null one are passed over without an alert, unlike a nested one.
    group_to_structured_clone(empty);
    group_to_structured_clone(nullptr);
    EXPECT_TRUE(loads.alerts.empty());
    // The inner group is taken out of the outer one's list first, so that each of the two is
    // disposed of once, by its own call.
    remqueue(&inner->link);
    inner->Dispose();
    outer->Dispose();
    empty->Dispose();
}

// Three image layers of a group make a sheet of 2 by 2 cells of the largest trimmed size under
// the wait cursor: the top of the stack in the first cell, centred, the last cell empty, and the
// note counting the three.
TEST_F(NozzleLoading, AGroupsSheetIsMadeUnderTheWaitCursorWithItsDescription) {
    InstallRecorder();
    canvas* doc = Current(40, 40);
    ASSERT_NE(doc, nullptr);
    // These are static so that the new_document function, which captures nothing, can use them.
    // Statics keep their values from one run to the next, hence the resets below.
    static canvas* sheet = nullptr;
    static int cursor_while_made = 0;
    static const std::vector<int>* cursors = nullptr;
    sheet = nullptr;
    cursor_while_made = 0;
    cursors = &calls.cursors;
    NozzleServices s;
    s.new_document = [](short height, short width, UInt32 fill, const std::string&) {
        // Notes the last cursor set at the moment the sheet is made, since afterwards only the
        // final cursor would be seen.
        cursor_while_made = cursors->empty() ? 0 : cursors->back();
        sheet = make_picture(height, width, "", fill, false);
        return sheet;
    };
    install_nozzle_services(&s);
    cruiser_group* group = make_empty_cruiser_group(nullptr, TKVStringUTF8("Leaves"));
    ASSERT_NE(group, nullptr);
    // Width, height and colour, bottom of the stack first.
    const struct {
        short w, h;
        UInt32 colour;
    } kLayers[] = {{4, 2, 0x00FF0000}, {6, 3, 0x0000FF00}, {2, 5, 0x000000FF}};
    for (const auto& k : kLayers) {
        const Rect r{10, 10, short(10 + k.h), short(10 + k.w)};
        layer* l = make_floating_picture(doc, &r, 0xFF000000u);
        ASSERT_NE(l, nullptr);
        // With the origin at minus the data offsets, the pixels put at data_left + 10 and data_top
        // + 10 lie at 10, 10 in the document, the corner of the bounds.
        l->origin_h = short(-l->data_left);
        l->origin_v = short(-l->data_top);
        l->bounds = r;
        std::vector<UInt32> row(size_t(k.w), k.colour);
        for (short y = 0; y < k.h; ++y)
            RIP_pb_put(l->pd, short(l->data_top + 10 + y), short(l->data_left + 10), k.w, row.data());
        group->AppendChild(l);
    }
    group_to_structured_clone(group);
    // The group goes before the sheet is examined, so the sheet must hold pixels of its own.
    dispose_cruiser(group);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(cursor_while_made, 4);
    ASSERT_FALSE(calls.cursors.empty());
    EXPECT_EQ(calls.cursors.back(), -1);
    // The cell is 6 by 5, its width from the second layer and its height from the third, and two
    // cells each way make 12 by 10.
    EXPECT_EQ(sheet->width, 12);
    EXPECT_EQ(sheet->height, 10);
    EXPECT_EQ(std::string(sheet->note.StrGet()), "image hose 3 items (height 5, width 6)");
    EXPECT_TRUE(sheet->changed);
    auto at = [&](int x, int y) { return Get(sheet->pd, y, x) & 0x00FFFFFF; };
    // The spare width is 6 - 2 = 4, so the layer starts 2 in, and x = 1 is still empty.
    EXPECT_EQ(at(2, 0), kLayers[2].colour);   // the top layer, 2 x 5 centred in cell 0
    EXPECT_EQ(at(1, 0), 0u);
    // Cell 1 starts at x = 6, and the spare height of 5 - 3 = 2 puts the layer one row down.
    EXPECT_EQ(at(6, 1), kLayers[1].colour);   // the middle one fills cell 1 across
    // Cell 2 starts at y = 5; (6 - 4) / 2 is 1 across, and (5 - 2) / 2 rounds down to 1, giving
    // (1, 6).
    EXPECT_EQ(at(1, 6), kLayers[0].colour);   // the bottom one in cell 2, at (1, 6)
    EXPECT_EQ(at(9, 7), 0u);                  // cell 3 stays empty
    dispose_picture(sheet);
    sheet = nullptr;
    canvas::main_buffer = nullptr;
    dispose_picture(doc);
}

// ---- the script forms

class NozzleScripts : public ScriptLibraryFile {
protected:
    void SetUp() override {
        ScriptLibraryFile::SetUp();
        // Old handlers are cleared and the nozzle ones installed before the tables and the parser
        // are set up, so the tests meet a known set.
        clear_script_handlers();
        install_nozzle_scripts();
        ASSERT_TRUE(initialize_scripts());
        ASSERT_TRUE(init_parsing());
    }
    void TearDown() override {
        clear_script_handlers();
        terminate_script_tables();
        // Playing use_brush_grid sets this global, and it would stay set for later tests.
        structured_clone_grid = 0;
        ScriptLibraryFile::TearDown();
    }
};

TEST_F(NozzleScripts, TheLoadIsAnEvenPascalStringAndTheCheckBoxesPrintTheirState) {
    const token_table_entry* load = script_token_entry(kNozzleLoadToken);
    ASSERT_TRUE(load && load->handler);
    EXPECT_EQ(load->requirements, 513);
    // A name of even length gets one zero byte after it, so that the data length is even.
    const struct {
        const char* line;
        // The length byte counts too: "leaves.rif" takes 1 + 10 = 11 bytes and is padded to 12,
        // while "ivy" takes 4 and needs no padding. The length byte itself leaves the padding out.
        std::vector<UInt8> data;
    } kLoads[] = {{"load_nozzle \"leaves.rif\"", {10, 'l', 'e', 'a', 'v', 'e', 's', '.', 'r', 'i', 'f', 0}},
                  {"load_nozzle \"leaf.rif\"", {8, 'l', 'e', 'a', 'f', '.', 'r', 'i', 'f', 0}},
                  {"load_nozzle \"ivy\"", {3, 'i', 'v', 'y'}}};
    for (const auto& k : kLoads) {
        const std::vector<UInt8> token = ToToken(k.line);
        // Eight bytes come before the data, with the token's number in byte 1 and the whole length
        // in byte 7: 20 for "leaves.rif".
        ASSERT_EQ(token.size(), 8 + k.data.size()) << k.line;
        EXPECT_EQ(token[1], kNozzleLoadToken) << k.line;
        EXPECT_EQ(token[7], 8 + k.data.size()) << k.line;
        EXPECT_EQ(std::vector<UInt8>(token.begin() + 8, token.end()), k.data) << k.line;
        EXPECT_EQ(ToText(token), std::string(k.line) + "\n");
        EXPECT_TRUE(Run(token, kScriptListElements)) << k.line;
    }
    // Without quotes the name is not a string, and the line gives no token at all.
    EXPECT_TRUE(ToToken("load_nozzle leaves.rif").empty());
    for (const char* line : {"use_brush_grid checked", "use_brush_grid unchecked", "add_to_mask checked"}) {
        const std::vector<UInt8> token = ToToken(line);
        EXPECT_EQ(ToText(token), std::string(line) + "\n");
        EXPECT_TRUE(Run(token, kScriptListElements)) << line;
    }
    // Played, the grid box sets the hose; the mask box is read and changes nothing.
    ASSERT_TRUE(Run(ToToken("use_brush_grid checked"), kScriptPlay));
    EXPECT_EQ(structured_clone_grid, 1);
    ASSERT_TRUE(Run(ToToken("add_to_mask unchecked"), kScriptPlay));
    EXPECT_EQ(structured_clone_grid, 1);
}

}  // namespace
