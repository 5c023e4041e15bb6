// Grid Paper painted into a document: the grid's colours over the pixels with their mask bytes
// kept, undone whole, and its script text and token.
#include "effects/generative/GridPaper.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoStore.h"
#include "effects/frame/EffectFrame.h"
#include "painting-aids/grids/GridRendering.h"
#include "tests/support/platform/MemoryTesting.h"
#include "scripts/ScriptTestSupport.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptTextInput.h"

namespace {

// Runs Grid Paper on a flat grey 40 by 30 document, both by calling do_grid_paper and by playing
// its script token, and checks pixels, undo entries, recorded tokens and script list entries. The
// effect takes its settings from the global grid_paper_definition, which the fixture saves, sets
// to known values and restores. A stub stands in for the options dialog and talks to the tests
// through gOptionsAnswer and gOptionsAsked. The script text spans two lines, so the tests that
// parse it open a stream holding the second line before they pass the first to ToToken.
char gEditArea;
// SetUp resets the count below but not this answer, so a test that reaches the dialog sets it
// first.
bool gOptionsAnswer = false;
int gOptionsAsked = 0;

// Fixture with a single flat colour, so that a painted pixel's expected value depends on the grid
// alone and not on its place in the picture.
class GridPaper : public ScriptLibraryFile {
protected:
    void SetUp() override {
        ScriptLibraryFile::SetUp();
        TestSetPhysicalMemorySize(256L << 20);
        ITileManager::finalize();
        ASSERT_TRUE(ITileManager::instance()->init_tiles());
        ITileManager::instance()->SetPhysicalMemoryUsage(20);
        DocumentServices s{};
        install_document_services(&s);
        EffectServices e;
        install_effect_services(&e);
        // The top byte is 0xFF while both grid colours below have 0 there. A line pixel that reads
        // 0xFFFF0000 after painting therefore shows that the colour was replaced and the mask byte
        // was not.
        doc = make_picture(H, W, "", 0xFF808080, false);
        ASSERT_NE(doc, nullptr);
        doc->edit_area = reinterpret_cast<LmvrEditArea*>(&gEditArea);
        doc->view_rect = {0, 0, H, W};
        canvas::main_buffer = doc;
        clear_script_handlers();
        install_grid_paper();
        ASSERT_TRUE(initialize_scripts());
        ASSERT_TRUE(init_parsing());
        // The definition is program-wide state, so the copy is taken before any field is changed
        // and TearDown puts it back for later tests.
        saved = grid_paper_definition;
        grid_paper_definition.spacing_x = grid_paper_definition.spacing_y = 10;
        grid_paper_definition.line_color = 0x00FF0000;
        grid_paper_definition.background_color = 0x000000FF;
        gOptionsAsked = 0;
        // Leaves the definition it is handed untouched, so an accepted dialog paints with the
        // settings made above.
        set_grid_paper_options_dialog([](grid_def*) {
            ++gOptionsAsked;
            return gOptionsAnswer;
        });
    }
    void TearDown() override {
        set_grid_paper_options_dialog(nullptr);
        grid_paper_definition = saved;
        aborted = false;
        // The queues are emptied while the picture and the tiles still exist; the tile manager
        // goes only after the picture has been disposed of.
        dispose_undo_queue(&doc->undo_queue);
        dispose_undo_queue(&doc->redo_queue);
        install_effect_services(nullptr);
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
    // Row first, then column, in the picture call, although the parameters here are x and y.
    UInt32 Get(int x, int y) {
        UInt32 v = 0;
        RIP_pb_get(doc->pd, short(y), short(x), 1, &v);
        return v;
    }
    // Whole pixels, mask bytes included, so comparing two of these lists also catches a change in
    // the top byte alone.
    std::vector<UInt32> Pixels() {
        std::vector<UInt32> out;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) out.push_back(Get(x, y));
        return out;
    }
    static constexpr int H = 30, W = 40;
    canvas* doc = nullptr;
    grid_def saved;
};

}  // namespace

TEST_F(GridPaper, PaintsTheGridKeepingTheMaskBytesAndUndoesWhole) {
    const std::vector<UInt32> before = Pixels();
    // The list must hold exactly this one token: a run that recorded nothing, or recorded twice,
    // fails here.
    EXPECT_EQ(RecordedTokens([] { do_grid_paper(true); }), std::vector<short>{kGridPaperToken});
    EXPECT_EQ(gOptionsAsked, 0);  // a script's run asks nothing
    EXPECT_EQ(Get(9, 5), 0xFFFF0000u);   // the line at x 10 covers column 9
    EXPECT_EQ(Get(5, 5), 0xFF0000FFu);   // the cells take the background
    EXPECT_EQ(Get(5, 19), 0xFFFF0000u);  // and the line at y 20 row 19
    EXPECT_TRUE(doc->changed);
    // Fatal on purpose, since the next line reads a field of the newest entry and needs one to be
    // there.
    ASSERT_FALSE(emptyqueue(&doc->undo_queue));
    EXPECT_EQ(newest_entry(&doc->undo_queue)->name_token, kGridPaperToken);
    undo(false);
    EXPECT_EQ(Pixels(), before);
}

TEST_F(GridPaper, TheOptionsDialogComesFirstAndItsCancelChangesNothing) {
    const std::vector<UInt32> before = Pixels();
    gOptionsAnswer = false;
    // A cancelled run must also leave no token in the recording, or playing the script back would
    // paint a grid the user had declined.
    EXPECT_TRUE(RecordedTokens([] { do_grid_paper(false); }).empty());
    EXPECT_EQ(gOptionsAsked, 1);
    EXPECT_EQ(Pixels(), before);
    EXPECT_TRUE(emptyqueue(&doc->undo_queue));
    gOptionsAnswer = true;
    do_grid_paper(false);
    EXPECT_EQ(Get(9, 5), 0xFFFF0000u);
}

TEST_F(GridPaper, ItsScriptTextReadsBackAndItsTokenPlays) {
    // ToToken below is given the first line only; the parser takes this one from the stream, where
    // the carriage return ends it.
    const char* second = "grid_paper2 color red 1 green 2 blue 3 background_color red 250 green 251 blue 252\r";
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, "%s", second);
    // Opened over a writable copy, with strlen leaving the terminating zero out of what can be
    // read.
    std::FILE* stream = fmemopen(buffer, std::strlen(buffer), "r");
    init_scriptin_stream(stream);
    const std::vector<UInt8> t = ToToken(
        "grid_paper kind 2 offset x 3.5 y -4 spacing x 8 y 9 thickness 2 units x 1 y 1 thickness 1 transparent");
    // From here on no second line can be read, which the first refusal further down relies on.
    term_scriptin_stream();
    std::fclose(stream);
    // Eight bytes come before the values, then five floats of 4, two colours of 4 and five short
    // values of 2: 8 + 20 + 8 + 10 = 46.
    ASSERT_EQ(t.size(), 46u);
    // This byte carries the token's length and has to agree with the vector's size.
    EXPECT_EQ(t[7], 46);
    EXPECT_EQ(ToText(t),
              "grid_paper kind 2 offset x    3.500 y   -4.000 spacing x    8.000 y    9.000 thickness    2.000 "
              "units x 1 y 1 thickness 1 transparent\n"
              "grid_paper2 color red 1 green 2 blue 3 background_color red 250 green 251 blue 252\n");
    // Without its second line, or with a value out of range, the text is refused.
    EXPECT_TRUE(ToToken("grid_paper kind 2 offset x 0 y 0 spacing x 8 y 9 thickness 2 units x 1 y 1 thickness 1")
                    .empty());
    EXPECT_TRUE(ToToken("grid_paper kind 11 offset x 0 y 0 spacing x 8 y 9 thickness 2 units x 1 y 1 thickness 1")
                    .empty());
    // Played, the token sets the definition and paints; one cut short is refused unplayed.
    ASSERT_TRUE(Run(t, kScriptPlay));
    EXPECT_EQ(grid_paper_definition.kind, 2);
    // Red 1, green 2 and blue 3 are packed with red highest and the top byte 0.
    EXPECT_EQ(grid_paper_definition.line_color, 0x00010203u);
    EXPECT_EQ(grid_paper_definition.transparent_background, 1);
    EXPECT_EQ(newest_entry(&doc->undo_queue)->name_token, kGridPaperToken);
    // Takes off the last two bytes, which hold the transparent flag at offset 44.
    std::vector<UInt8> cut(t.begin(), t.end() - 2);
    // The stated length is lowered to match the 44 bytes left, so the refusal has to come from the
    // token being too short for its command, not from a length that disagrees with the data.
    cut[7] = 44;
    // Differs from the 2 in the token, so a refused token that had still stored its values would
    // show.
    grid_paper_definition.kind = 1;
    EXPECT_FALSE(Run(cut, kScriptPlay));
    EXPECT_EQ(grid_paper_definition.kind, 1);
}

namespace {
// Filled by a lambda without captures, hence at namespace scope; each element is copied as it is
// reported.
std::vector<script_list_element> gElements;
}  // namespace

// In the script list each value is an entry at its place in the token: the five lengths, the two
// colours, the kind and three units as pop-ups, and the transparent flag.
TEST_F(GridPaper, ItsListEntriesFollowTheTokensValues) {
    const char* second = "grid_paper2 color red 1 green 2 blue 3 background_color red 4 green 5 blue 6\r";
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, "%s", second);
    std::FILE* stream = fmemopen(buffer, std::strlen(buffer), "r");
    init_scriptin_stream(stream);
    const std::vector<UInt8> t =
        ToToken("grid_paper kind 2 offset x 1 y 2 spacing x 8 y 9 thickness 2 units x 1 y 2 thickness 3");
    term_scriptin_stream();
    std::fclose(stream);
    // The text leaves out transparent, yet the length is the same as with it: the flag keeps its
    // two bytes when off.
    ASSERT_EQ(t.size(), 46u);
    gElements.clear();
    sl_elt_proc = [](script_list_element* e, short) { gElements.push_back(*e); };
    // These are globals too, so they are set here, not left as an earlier test had them.
    sl_index = 0;
    display_element[0] = 1;
    const bool listed = Run(t, kScriptListElements);
    // Counted before the cut token runs, because that run reports into the same vector and could
    // add to it.
    const size_t whole = gElements.size();
    std::vector<UInt8> cut(t.begin(), t.end() - 2);
    cut[7] = 44;
    const bool cut_listed = Run(cut, kScriptListElements);
    // Taken out before the first ASSERT, which would leave the test on failure with the callback
    // still installed.
    sl_elt_proc = nullptr;
    ASSERT_TRUE(listed);
    EXPECT_FALSE(cut_listed) << "a token cut short is refused";
    ASSERT_EQ(whole, 12u);
    struct Entry {
        long offset;
        short type;
        long length;
    };
    // Floats (13), colours (15), pop-ups (4) and the check box (2), by their byte offsets.
    const Entry expected[] = {{8, 13, 4},  {12, 13, 4}, {16, 13, 4}, {20, 13, 4}, {24, 13, 4}, {28, 15, 4},
                              {32, 15, 4}, {36, 4, 2},  {38, 4, 2},  {40, 4, 2},  {42, 4, 2},  {44, 2, 2}};
    for (size_t i = 0; i < 12; ++i) {
        // Only the low 16 bits are compared with the place in the token. The expected places run
        // from 8 to 44 without a gap, and the last entry ends at 46, the token's length.
        EXPECT_EQ(gElements[i].offset & 0xFFFF, expected[i].offset) << i;
        EXPECT_EQ(gElements[i].type, expected[i].type) << i;
        EXPECT_EQ(gElements[i].length, expected[i].length) << i;
    }
    // The pop-ups name their menus: the kind's, then the three units'.
    EXPECT_EQ(gElements[7].item, 120);
    // Entries 8 and 10 lie at offsets 38 and 42, the first and third of the units.
    EXPECT_EQ(gElements[8].item, 117);
    EXPECT_EQ(gElements[10].item, 119);
}
