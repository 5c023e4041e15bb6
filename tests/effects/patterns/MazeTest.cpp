// Maze on a document: the blocks in their colours over the target's mask bytes, the strips it
// does not cover, one undo step, a stop, the seed's pixels from the settings and from a script,
// and its script text.
#include "effects/patterns/Maze.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoServices.h"
#include "document/undo/UndoStore.h"
#include "editing/fill/FeatherMask.h"
#include "editing/selection/SelectionRecords.h"
#include "effects/frame/EffectFrame.h"
#include "effects/patterns/MazeBuilder.h"
#include "tests/support/platform/MemoryTesting.h"
#include "scripts/ScriptTestSupport.h"

namespace {

// Only the address of this byte is used, as a non-null edit area for the document. TearDown sets
// the pointer back to null before the picture is disposed of.
char gEditArea;
std::vector<short> gAlerts;
// Counts the progress calls from zero, so the default stop value of -1 never matches.
int gRows = 0;
int gStopAt = -1;

class MazeEffect : public ScriptLibraryFile {
protected:
    void SetUp() override {
        ScriptLibraryFile::SetUp();
        // The memory size is fixed at 256 MB before the tile manager is made anew, so the tests do
        // not depend on the machine's own memory or on tiles left by another test.
        TestSetPhysicalMemorySize(256L << 20);
        ITileManager::finalize();
        ASSERT_TRUE(ITileManager::instance()->init_tiles());
        ITileManager::instance()->SetPhysicalMemoryUsage(20);
        gAlerts.clear();
        gRows = 0;
        gStopAt = -1;
        DocumentServices s{};
        install_selection_document_services(s);
        // The count is compared before it goes up, so a stop value of 10 answers true on the
        // eleventh call. That holds for this one call; later ones answer true only while aborted
        // is set.
        s.wk_fraction = [](float) { return gRows++ == gStopAt || aborted; };
        s.stop_alert = [](short n) -> short {
            gAlerts.push_back(n);
            return 1;
        };
        install_document_services(&s);
        install_channel_undo_services();
        doc = make_picture(H, W, "", 0xFFFFFFFF, false);
        ASSERT_NE(doc, nullptr);
        doc->edit_area = reinterpret_cast<LmvrEditArea*>(&gEditArea);
        doc->view_rect = {0, 0, H, W};
        canvas::main_buffer = doc;
        clear_script_handlers();
        install_maze();
        ASSERT_TRUE(initialize_scripts());
        ASSERT_TRUE(init_parsing());
        // The settings are global and tests change them, so each test starts from the defaults
        // with a known thickness and colours. Wall, passage, background and the red of the
        // solution all differ, so a pixel shows which of them was drawn.
        maze_settings = MazeSettings{};
        maze_settings.thickness = 3;
        maze_settings.wall = 0x102030;
        maze_settings.passage = 0xE0D0C0;
        // The mask byte runs from 0 to 101 and differs between neighbours, so a drawing that
        // overwrites or shifts it is noticed.
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) Put(x, y, UInt32(x + y) << 24 | 0x5A5A5A);
    }
    void TearDown() override {
        aborted = false;
        // The queues are emptied while the undo services, the picture and the tile manager still
        // stand; those go afterwards, and the base fixture last.
        dispose_undo_queue(&doc->undo_queue);
        dispose_undo_queue(&doc->redo_queue);
        install_undo_services(nullptr);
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
    // The calls take the row before the column, while Get and Put take x first.
    UInt32 Get(int x, int y) {
        UInt32 v = 0;
        RIP_pb_get(doc->pd, short(y), short(x), 1, &v);
        return v;
    }
    void Put(int x, int y, UInt32 v) { RIP_pb_put(doc->pd, short(y), short(x), 1, &v); }
    // Whole pixels are kept, mask bytes included, so comparing two snapshots also covers the masks
    // and the uncovered strips.
    std::vector<UInt32> Pixels() {
        std::vector<UInt32> out;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) out.push_back(Get(x, y));
        return out;
    }
    // 62 x 41 at thickness 3: 10 x 7 wall points covering 57 x 39, strips of 5 and 2 left.
    static constexpr int H = 41, W = 62;
    canvas* doc = nullptr;
};

}  // namespace

TEST_F(MazeEffect, DrawsTheSeedsMazeInBlocksOverTheMaskBytesAndUndoesWhole) {
    const std::vector<UInt32> before = Pixels();
    maze_settings.seed = 321;
    maze_settings.solution = true;
    EXPECT_EQ(RecordedTokens([] { create_maze(true); }), std::vector<short>{kMazeToken});
    Maze m;
    // The expected maze is built separately from the same seed. Ten points take 2 * 10 - 1 = 19
    // blocks, 57 pixels, and seven take 13 blocks, 39 pixels.
    ASSERT_EQ(m.build(10, 7, 321, nullptr), MazeEnd::Done);
    ASSERT_EQ(m.solve(), MazeEnd::Done);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const UInt32 was = before[size_t(y) * W + size_t(x)], now = Get(x, y);
            ASSERT_EQ(now >> 24, was >> 24) << x << "," << y;
            // Columns 57 to 61 and rows 39 and 40 have no block, so the whole pixel must be as it
            // was.
            if (x >= 57 || y >= 39) {
                ASSERT_EQ(now, was) << x << "," << y;
                continue;
            }
            const int r = y / 3, c = x / 3;
            // The solution is tested before the wall and the passage because its positions are
            // passages too. Pixel (10, 4) belongs to block row 1, column 3.
            const UInt32 want = m.on_path(r, c) ? 0xFF0000u : m.wall(r, c) ? 0x102030u : 0xE0D0C0u;
            ASSERT_EQ(now & 0xFFFFFF, want) << x << "," << y;
        }
    ASSERT_NE(newest_entry(&doc->undo_queue), nullptr);
    EXPECT_EQ(newest_entry(&doc->undo_queue)->name_token, kMazeToken);
    undo(false);
    EXPECT_EQ(Pixels(), before);
}

// The walls' building and their drawing each show a progress display under its own title.
TEST_F(MazeEffect, BuildingAndDrawingEachShowTheirProgress) {
    static std::vector<std::string> shown;
    shown.clear();
    // Starting from a copy of the installed services keeps the fixture's other callbacks; only the
    // title lookup and the progress calls are replaced.
    DocumentServices s = document_services();
    s.get_index_string = [](unsigned char* out, short list, short index) {
        const std::string text = std::to_string(list) + "/" + std::to_string(index);
        // Titles are Pascal strings, a length byte and then the text with no terminator: "1/398"
        // is stored as 5 and five characters. The start callback reads the length back the same
        // way.
        out[0] = UInt8(text.size());
        std::memcpy(out + 1, text.data(), text.size());
    };
    s.wk_start = [](const unsigned char* title) { shown.push_back(std::string(reinterpret_cast<const char*>(title + 1), title[0])); };
    s.wk_fraction = [](float f) {
        // A run of reports is folded into one entry, so the expected list does not depend on how
        // many there are.
        if (!shown.empty() && shown.back() != "told") shown.push_back("told");
        // A fraction outside 0 to 1 answers stop.
        return f < 0 || f > 1;
    };
    install_document_services(&s);
    maze_settings.seed = 77;
    maze_settings.thickness = 1;  // enough wall points for the building to report
    create_maze(true);
    EXPECT_EQ(shown, (std::vector<std::string>{"1/398", "told", "1/399", "told"}));
}

TEST_F(MazeEffect, AStoppedMazeRollsBackAndRecordsNothing) {
    const std::vector<UInt32> before = Pixels();
    // The rollback has to remove rows already drawn, so the stop comes on the eleventh progress
    // call and not on the first.
    gStopAt = 10;
    EXPECT_TRUE(RecordedTokens([] { create_maze(true); }).empty());
    EXPECT_EQ(Pixels(), before);
    EXPECT_EQ(newest_entry(&doc->undo_queue), nullptr);
}

TEST_F(MazeEffect, ATargetTooSmallForTwoPointsEachWayIsRefused) {
    maze_settings.thickness = 32;  // 62 / 32 = 1 block across: one wall point
    const std::vector<UInt32> before = Pixels();
    EXPECT_TRUE(RecordedTokens([] { create_maze(true); }).empty());
    EXPECT_EQ(gAlerts, std::vector<short>{kMazeTooSmallAlert});
    EXPECT_EQ(Pixels(), before);
}

TEST_F(MazeEffect, ItsScriptTextReadsBackAndItsTokenPlaysTheSamePixels) {
    // The second case shows which values are clamped: patterned 7 becomes 1, patnum 9 becomes 2,
    // and colours -1 and 300 become 0 and 255, while thickness 900 stays in the text. The refused
    // lines lack the second colour or carry an extra word.
    struct Case {
        const char* line;
        const char* text;  // null: refused
    } cases[] = {
        {"maze patterned 1 patnum 2 show_solution 1 seed -45 thickness 2 red1 1 green1 2 blue1 3 red2 250 green2 "
         "251 blue2 252",
         "maze patterned 1 patnum 2 show_solution 1 seed -45 thickness 2 red1 1 green1 2 blue1 3 red2 250 green2 "
         "251 blue2 252\n"},
        {"maze patterned 7 patnum 9 show_solution 3 seed 0 thickness 900 red1 -1 green1 300 blue1 3 red2 0 green2 0 "
         "blue2 0",
         "maze patterned 1 patnum 2 show_solution 1 seed 0 thickness 900 red1 0 green1 255 blue1 3 red2 0 green2 0 "
         "blue2 0\n"},
        {"maze patterned 0 patnum 0 show_solution 0 seed 5 thickness 2 red1 1 green1 2 blue1 3", nullptr},
        {"maze patterned 0 patnum 0 show_solution 0 seed 5 thickness 2 red1 1 green1 2 blue1 3 red2 1 green2 2 "
         "blue2 3 more",
         nullptr},
    };
    for (const Case& c : cases) {
        const std::vector<UInt8> t = ToToken(c.line);
        if (!c.text) {
            EXPECT_TRUE(t.empty()) << c.line;
            continue;
        }
        ASSERT_FALSE(t.empty()) << c.line;
        EXPECT_EQ(ToText(t), c.text) << c.line;
    }
    // The dialog's settings and the script of the same seed give the same pixels.
    const std::vector<UInt32> before = Pixels();
    maze_settings.seed = 77;
    maze_settings.solution = true;
    maze_settings.patterned = true;
    maze_settings.pattern = 1;
    session_channel* rec = Recording();
    create_maze(true);
    // The bytes are held in a vector of their own before the recording is ended and freed.
    const std::vector<UInt8> token = written_bytes(rec);
    token_end(rec);
    session_free(rec);
    const std::vector<UInt32> drawn = Pixels();
    // Without this check, a maze that drew nothing would make the later comparison pass by itself.
    ASSERT_NE(drawn, before);
    undo(false);
    // With the picture undone and the settings back at their defaults, the seed, pattern and
    // colours can come only from the token.
    maze_settings = MazeSettings{};
    ASSERT_TRUE(Run(token, kScriptPlay));
    EXPECT_EQ(Pixels(), drawn);
    // A seed the generator never leaves and a thickness beyond the dialog's still draw.
    undo(false);
    ASSERT_TRUE(Run(ToToken("maze patterned 0 patnum 0 show_solution 1 seed 0 thickness 0 red1 0 green1 0 blue1 0 "
                            "red2 255 green2 255 blue2 255"),
                    kScriptPlay));
    // Thickness 0 is raised to the least value, and the raised value is what remains in the
    // settings after the script has played.
    EXPECT_EQ(maze_settings.thickness, kMazeLeastThickness);
    EXPECT_NE(Pixels(), before);
    EXPECT_TRUE(gAlerts.empty());
}
