#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "color/chroma/ChromaRun.h"
#include "commands/menus/WindowMenu.h"
#include "document/DocumentFixture.h"
#include "fileio/formats/Movies.h"
#include "fileio/movies/FrameStackFile.h"
#include "fileio/movies/FrameStackWindow.h"
#include "fileio/movies/MovieCommands.h"
#include "fileio/movies/MovieFiles.h"
#include "platform/files/Files.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ProgramResources.h"
#include "tests/support/platform/TempFolder.h"
#include "tests/SourceTree.h"

namespace {

std::vector<short> g_alerts;
// The first and last point of each stroke piece, in the order painted.
std::vector<std::pair<int, int>> g_pieces;
int g_played = 0;
int g_play_fails_at = -1;  // the frame whose playback fails
// The document made by a command, kept so that a test can look at it and TearDown can dispose of
// it.
canvas* g_new = nullptr;

// Frame k of a stack holds k + 1 in its blue byte, so each frame tells which one it is.
UInt32 Tag(int k) { return 0xFF000000u | UInt32(k + 1); }

class MovieCommands : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        g_alerts.clear();
        g_pieces.clear();
        g_played = 0;
        g_play_fails_at = -1;
        g_new = nullptr;
        // The settings are global and hold the grain origin, which a stroke moves, so each test
        // starts from the defaults.
        movie_settings = MovieSettings{};
        FrameStackFileServices f{};
        f.stop_alert = [](short id) { g_alerts.push_back(id); };
        install_frame_stack_file_services(&f);
        MovieCommandServices m{};
        m.stop_alert = [](short id) { g_alerts.push_back(id); };
        m.stroke_points = [] { return 100; };
        m.stroke_begin = [] { return true; };
        // The piece is recorded before the fill, so the first one paints with the number 1. It
        // paints on the document of the current stack, and a frame shows the colour only if the
        // command moved there and stored it.
        m.stroke_piece = [](int from, int to) {
            g_pieces.push_back({from, to});
            // The piece marks the frame it painted.
            fill_picture(frame_chan->document, 0xFF00FF00u | UInt32(g_pieces.size()));
            return true;
        };
        m.play_script = [](short) {
            // A failing playback returns before it counts or paints, so the frame keeps what it
            // had.
            if (frame_chan->current_frame == g_play_fails_at) return false;
            ++g_played;
            fill_picture(frame_chan->document, 0xFFAA0000u | UInt32(frame_chan->current_frame));
            return true;
        };
        m.new_document = [](short h, short w, UInt32 fill, const std::string&) {
            g_new = make_picture(h, w, "", fill, false);
            return g_new;
        };
        install_movie_command_services(&m);
        movie_auto_drop = false;
        doc = make_picture(kH, kW, "", 0xFFFFFFFF, false);
        ASSERT_NE(doc, nullptr);
        doc->paper_color = 0xFFFFFFFF;
        canvas::main_buffer = doc;
    }
    void TearDown() override {
        // The stack goes while the document still exists, because Close also clears the document's
        // link to it.
        Close();
        install_movie_command_services(nullptr);
        install_frame_stack_file_services(nullptr);
        movie_auto_drop = true;
        canvas::main_buffer = nullptr;
        if (g_new) dispose_picture(g_new);
        dispose_picture(doc);
        DocumentTest::TearDown();
    }
    void Close() {
        // With nothing open this does nothing, so Make and TearDown can call it at any time.
        if (!file) return;
        close_multiframe_file(file);
        delete file;
        file = nullptr;
        // Both links to the deleted record are dropped with it.
        frame_chan = nullptr;
        doc->frame_stack = nullptr;
    }
    std::string Path(const char* name = "movie.fs") const { return tmp.path() + "/" + name; }
    // A stack of n frames tagged from `first`, opened as the current one on frame `current`.
    void Make(int n, SInt16 depth = kDepth32, int current = 0) {
        Close();
        // A failed ASSERT here leaves Make only; the test that called it goes on.
        ASSERT_TRUE(Write(Path(), n, 0, depth));
        file = open_multiframe_file(TKVStringUTF8(Path().c_str()), false, 1, 0);
        ASSERT_NE(file, nullptr);
        // Stack and document must point at each other before a frame is established, which then
        // shows in this document.
        file->document = doc;
        doc->frame_stack = file;
        frame_chan = file;
        establish_frame(file, current, false);
    }
    bool Write(const std::string& path, int n, int first, SInt16 depth = kDepth32, short h = kH) {
        if (!make_multiframe_file(TKVStringUTF8(path.c_str()), h, kW, depth, 0, false)) return false;
        // The file is written through a record of its own, so the stack under test is not touched
        // as long as the path differs.
        multiframe_file* f = open_multiframe_file(TKVStringUTF8(path.c_str()), false, 1, 0);
        if (!f) return false;
        canvas* p = make_picture(h, kW, "", 0xFFFFFFFF, false);
        bool ok = true;
        for (int k = 0; k < n && ok; ++k) {
            // Frame k gets the blue byte first + k + 1: with first = 10 the frames read 11, 12 and
            // so on.
            fill_picture(p, Tag(first + k));
            ok = store_frame_to_file(f, f->header.frame_count, p) && increment_number_of_frames(f);
        }
        // The loop ends at the first failure but still comes through here, so picture and record
        // are released either way.
        dispose_picture(p);
        close_multiframe_file(f);
        delete f;
        return ok;
    }
    // The tag of every stored frame (its blue byte), 0 for a blank frame.
    std::vector<int> Frames() {
        std::vector<int> tags;
        // Frames are loaded into a separate picture, so listing them does not disturb what the
        // document shows.
        canvas* p = make_picture(kH, kW, "", 0, false);
        for (SInt32 k = 0; k < file->header.frame_count; ++k) {
            if (!load_frame_from_file(file, k, p)) {
                // A frame that cannot be loaded is listed as -1, which no stored frame can give.
                tags.push_back(-1);
                continue;
            }
            UInt32 v = 0;
            RIP_pb_get(p->pd, 3, 4, 1, &v);
            // Test frames have one colour throughout, so one pixel is enough. White counts as
            // blank and gives 0; with another paper colour a blank frame gives that paper's blue
            // byte.
            tags.push_back((v & 0xFFFFFF) == 0xFFFFFF ? 0 : int(v & 0xFF));
        }
        dispose_picture(p);
        return tags;
    }
    UInt32 DocPixel() const {
        UInt32 v = 0;
        RIP_pb_get(doc->pd, 3, 4, 1, &v);
        return v;
    }
    SInt64 FileSize() const { return file_size(Path()); }
    static SInt64 file_size(const std::string& path) {
        struct stat st {};
        // The result -1 stands for a file that does not exist or cannot be looked up.
        return stat(path.c_str(), &st) == 0 ? SInt64(st.st_size) : -1;
    }

    static constexpr short kH = 6, kW = 8;
    TestTempFolder tmp;
    canvas* doc = nullptr;
    multiframe_file* file = nullptr;
};

TEST_F(MovieCommands, AddingBlankFramesMovesTheFramesAfterTheIndexAndKeepsTheCurrentIndex) {
    struct Case {
        SInt16 location;
        SInt32 typed, n;
        std::vector<int> want;
    } cases[] = {
        {0, 2, 2, {1, 0, 0, 2, 3, 4, 5}},  // before frame 2
        {1, 2, 1, {1, 2, 0, 3, 4, 5}},     // after frame 2
        {2, 0, 1, {0, 1, 2, 3, 4, 5}},     // at the start
        {3, 0, 2, {1, 2, 3, 4, 5, 0, 0}},  // at the end
        {1, 5, 3, {1, 2, 3, 4, 5, 0, 0, 0}},  // after the last frame is the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "location " << c.location << " frame " << c.typed);
        Make(5, kDepth32, 1);
        // The typed number counts from 1 and the index from 0: before frame 2 is index 1, after
        // frame 2 is index 2. The start and end choices ignore the number.
        ASSERT_TRUE(add_blank_frames(c.n, insertion_index(c.location, c.typed, 5)));
        EXPECT_EQ(Frames(), c.want);
        // The file must end exactly behind its last frame. At 32 bits a frame is 6 × 8 × 4 = 192
        // bytes, so 7 frames behind a 20-byte header make 1364.
        EXPECT_EQ(FileSize(), file->frame_offset(file->header.frame_count));
        // The index stays while the frames move, so the current frame may now be a blank one, as
        // in the first case.
        EXPECT_EQ(file->current_frame, 1);
        // The document shows what now lies at index 1.
        const int there = c.want[1];
        EXPECT_EQ(DocPixel() & 0xFFFFFF, there ? UInt32(there) : 0xFFFFFFu);
    }
}

TEST_F(MovieCommands, BlankFramesArePaperAtThirtyTwoBitsAndAllOnesAtTheOtherDepths) {
    struct Case {
        SInt16 depth;
        UInt8 byte;
    } cases[] = {{kDepth16, 255}, {kDepth8Colour, 255}, {kDepth8Gray, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "depth " << c.depth);
        Make(2, c.depth);
        ASSERT_TRUE(erase_frames(1, 1));
        // This fetches the stored bytes without unpacking them, so the check is on the file's own
        // form.
        ASSERT_TRUE(read_stored_frame(file, 1));
        EXPECT_EQ(file->frame_buffer, std::vector<UInt8>(file->frame_buffer.size(), c.byte));
    }
    Make(2, kDepth32);
    // The paper has a top byte of 0, yet blank frames are stored opaque, so the bytes expected
    // below end in 0xFF.
    doc->paper_color = 0x00123456;
    ASSERT_TRUE(erase_frames(0, 1));
    ASSERT_TRUE(read_stored_frame(file, 0));
    // Little-endian 0xFF123456.
    const UInt8 paper[4] = {0x56, 0x34, 0x12, 0xFF};
    for (size_t i = 0; i < file->frame_buffer.size(); ++i) ASSERT_EQ(file->frame_buffer[i], paper[i % 4]) << i;
    // The current frame was erased: the document shows the blank frame.
    EXPECT_EQ(DocPixel(), 0xFF123456u);
    // The erased frame is not white here, so it is listed by the paper's blue byte, 0x56.
    EXPECT_EQ(Frames(), (std::vector<int>{0x56, 2}));
}

TEST_F(MovieCommands, DeletingFramesKeepsTheFrameShownOrMovesToTheNextAndRefusesEmptyingTheStack) {
    // Deleting in front of the current frame lowers its index by the number deleted: 3 - 2 = 1
    // still shows tag 4. In the last case nothing follows the range, so the new last frame, index
    // 2, is shown.
    struct Case {
        int current;
        SInt32 first, n;
        std::vector<int> want;
        SInt32 now;
    } cases[] = {
        {3, 0, 2, {3, 4, 5}, 1},  // after the range: the same frame, two places down
        {0, 2, 2, {1, 2, 5}, 0},  // before it: unchanged
        {2, 1, 2, {1, 4, 5}, 1},  // inside: the first frame after the range
        {4, 3, 2, {1, 2, 3}, 2},  // inside at the end: the new last frame
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "on " << c.current << " delete " << c.first << "+" << c.n);
        Make(5, kDepth32, c.current);
        ASSERT_TRUE(delete_frames(c.first, c.n));
        EXPECT_EQ(Frames(), c.want);
        EXPECT_EQ(file->current_frame, c.now);
        EXPECT_EQ(DocPixel() & 0xFF, UInt32(c.want[size_t(c.now)]));
        EXPECT_EQ(FileSize(), file->frame_offset(SInt64(c.want.size())));
    }
    Make(3);
    g_alerts.clear();
    // Refused in turn: all three frames, a range running one past the end, and a negative start.
    EXPECT_FALSE(delete_frames(0, 3));
    EXPECT_FALSE(delete_frames(2, 2));
    EXPECT_FALSE(delete_frames(-1, 1));
    EXPECT_EQ(g_alerts, (std::vector<short>{kDeleteRangeAlert, kDeleteRangeAlert, kDeleteRangeAlert}));
    EXPECT_EQ(Frames(), (std::vector<int>{1, 2, 3}));
}

TEST_F(MovieCommands, InsertingAFrameStackCopiesItsFramesInWithoutOverwritingTheOldOnes) {
    // Here r is the number of old frames behind the insertion point and g the number coming in.
    // The r frames have to move up by g places. With r = 4 and g = 2, copying frame 1 to place 3
    // first would destroy frame 3 before it had moved.
    struct Case {
        int old_count, new_count;
        SInt32 index;
        std::vector<int> want;
    } cases[] = {
        {5, 2, 1, {1, 11, 12, 2, 3, 4, 5}},        // r = 4 ≥ g = 2
        {4, 5, 3, {1, 2, 3, 11, 12, 13, 14, 15, 4}},  // r = 1 < g = 5
        {2, 3, 2, {1, 2, 11, 12, 13}},            // at the end
        {2, 2, 0, {11, 12, 1, 2}},                // at the start, r = g
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.new_count << " into " << c.old_count << " at " << c.index);
        // The incoming frames are tagged from 11, so they cannot be taken for old ones.
        ASSERT_TRUE(Write(Path("other.fs"), c.new_count, 10));
        Make(c.old_count);
        ASSERT_TRUE(insert_movie(c.index, Path("other.fs")));
        EXPECT_EQ(Frames(), c.want);
        EXPECT_EQ(file->header.frame_count, SInt32(c.want.size()));
        EXPECT_EQ(FileSize(), file->frame_offset(SInt64(c.want.size())));
    }
}

TEST_F(MovieCommands, InsertingAMovieFileCopiesItsFramesInAndLeavesNoFileBehind) {
    MovieOptions o;
    o.frames_per_second = 10;
    o.quality = 90;
    MovieWriter w;
    ASSERT_TRUE(w.open(Path("clip.webm"), kH, kW, o));
    // The frames are plain grey, because compression may change values slightly. Only the count
    // and the two old frames on either side are compared afterwards.
    const std::vector<UInt32> grey(size_t(kH) * size_t(kW), 0xFF808080u);
    for (int k = 0; k < 3; ++k) ASSERT_TRUE(w.add_frame(grey.data()));
    // The movie must be finished before it is a file that can be inserted.
    ASSERT_TRUE(w.finish());
    Make(2);
    ASSERT_TRUE(insert_movie(1, Path("clip.webm")));
    EXPECT_EQ(file->header.frame_count, 5);
    const std::vector<int> frames = Frames();
    ASSERT_EQ(frames.size(), 5u);
    EXPECT_EQ(frames.front(), 1);
    EXPECT_EQ(frames.back(), 2);
    struct stat st;
    // While a movie is inserted, its frames may pass through a file of this name beside the stack;
    // a nonzero result from stat means that none is left.
    EXPECT_NE(stat((std::string(file->getFullPath().StrGet()) + ".inserting").c_str(), &st), 0);
    // A file that is neither a frame stack nor a movie changes nothing.
    {
        // The inner block closes the stream, so the text is in the file before the insert reads
        // it.
        std::ofstream junk(Path("junk.mp4"), std::ios::binary);
        junk << "not a movie";
    }
    EXPECT_FALSE(insert_movie(1, Path("junk.mp4")));
    EXPECT_EQ(file->header.frame_count, 5);
}

TEST_F(MovieCommands, AFrameStackThatDoesNotFitIsRefusedWithItsAlertAndNothingChanges) {
    Make(3);
    // One row too many is enough to be refused.
    ASSERT_TRUE(Write(Path("tall.fs"), 2, 10, kDepth32, short(kH + 1)));
    ASSERT_TRUE(Write(Path("grey.fs"), 2, 10, kDepth8Gray));
    struct Case {
        std::string path;
        short alert;
    } cases[] = {{Path("tall.fs"), kInsertSizeAlert},
                 {Path("grey.fs"), kInsertDepthAlert},
                 {Path(), kInsertSameAlert},
                 {Path("missing.fs"), 0}};
    for (const Case& c : cases) {
        g_alerts.clear();
        EXPECT_FALSE(insert_movie(1, c.path)) << c.path;
        EXPECT_EQ(g_alerts, c.alert ? std::vector<short>{c.alert} : std::vector<short>{}) << c.path;
        EXPECT_EQ(Frames(), (std::vector<int>{1, 2, 3}));
    }
    // Nothing refused stays open.
    EXPECT_TRUE(movies.empty());
}

TEST_F(MovieCommands, AnInsertThatFailsPartWayLeavesTheStackAsItWas) {
    // The inserted file claims more frames than it holds: its last frame cannot be read.
    struct Case {
        int old_count, new_count;
        SInt32 index;
    } cases[] = {{5, 2, 1}, {2, 4, 1}, {3, 2, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.new_count << " into " << c.old_count << " at " << c.index);
        ASSERT_TRUE(Write(Path("cut.fs"), c.new_count, 10));
        Make(c.old_count);
        const SInt64 whole = file_size(Path("cut.fs"));
        // Cuts off 96 bytes, half of the last 192-byte frame. The header still claims the full
        // count, so the insert starts and fails only when it reaches that frame.
        ASSERT_EQ(truncate(Path("cut.fs").c_str(), off_t(whole - kH * kW * 2)), 0);
        g_alerts.clear();
        EXPECT_FALSE(insert_movie(c.index, Path("cut.fs")));
        EXPECT_EQ(g_alerts, std::vector<short>{kFrameWriteAlert});
        std::vector<int> want;
        for (int k = 1; k <= c.old_count; ++k) want.push_back(k);
        EXPECT_EQ(Frames(), want);
        EXPECT_EQ(file->header.frame_count, SInt32(c.old_count));
        // The size has to return as well: room made for the new frames must not stay behind in the
        // file.
        EXPECT_EQ(FileSize(), file->frame_offset(c.old_count));
    }
}

TEST_F(MovieCommands, AScriptIsPlayedOnEveryFrameAndEachIsCommittedThenTheStartFrameComesBack) {
    Make(4, kDepth32, 2);
    ASSERT_TRUE(apply_session_to_movie(7));
    EXPECT_EQ(g_played, 4);
    canvas* p = make_picture(kH, kW, "", 0, false);
    for (SInt32 k = 0; k < 4; ++k) {
        ASSERT_TRUE(load_frame_from_file(file, k, p));
        UInt32 v = 0;
        RIP_pb_get(p->pd, 0, 0, 1, &v);
        // The script paints the index of the frame that was current, so this shows that each frame
        // was played on in its own turn and then stored.
        EXPECT_EQ(v, 0xFFAA0000u | UInt32(k)) << k;
    }
    dispose_picture(p);
    EXPECT_EQ(file->current_frame, 2);
    // A playback that fails ends the loop at its frame; the frames before it keep the script.
    Make(4, kDepth32, 3);
    g_played = 0;
    g_play_fails_at = 1;
    EXPECT_FALSE(apply_session_to_movie(7));
    EXPECT_EQ(g_played, 1);
    // The 0 is not a blank frame here: the script's colour 0xFFAA0000 has a blue byte of 0. Frame
    // 1, where the playback failed, keeps its tag 2.
    EXPECT_EQ(Frames(), (std::vector<int>{0, 2, 3, 4}));
    // The starting frame comes back after a failure too.
    EXPECT_EQ(file->current_frame, 3);
}

// ChromaScript on a movie: every frame from frame 0 gets the program and is saved, and the frame
// that was current comes back.
TEST_F(MovieCommands, AChromaScriptRunsOnEveryFrameFromTheFirst) {
    Make(3, kDepth32, 1);
    ChromaRunServices r;
    // The program's lines come from a prepared answer instead of a dialog.
    r.edit_line = chroma_answered_line;
    // Hands the per-frame callback and its context to the movie loop, which is the link under
    // test.
    r.every_frame = [](bool (*per_frame)(void*, canvas*, canvas*), void* context) {
        return apply_to_every_frame("", per_frame, context);
    };
    install_chroma_run_services(&r);
    // green = 1/2 + blue
    chroma_answer_next_line({make_element(17), make_element(7), make_element(6, 2048), make_element(8),
                             make_element(18)});
    chroma_script_movie();
    // Taken out before the local record goes out of scope.
    install_chroma_run_services(nullptr);
    // Tags 1 to 3 read 16, 32 and 48: 2064, 2080 and 2096 store as 128, 129 and 130.
    canvas* p = make_picture(kH, kW, "", 0, false);
    for (SInt32 k = 0; k < 3; ++k) {
        ASSERT_TRUE(load_frame_from_file(file, k, p));
        UInt32 v = 0;
        RIP_pb_get(p->pd, 2, 5, 1, &v);
        const UInt32 green[3] = {128, 129, 130};
        // Only the green byte may change; blue is read by the program and must stay as the tag.
        EXPECT_EQ(v, Tag(k) | green[k] << 8) << k;
    }
    dispose_picture(p);
    EXPECT_EQ(file->current_frame, 1);
}

TEST_F(MovieCommands, TheLastStrokeIsSpreadOverTheFramesInOverlappingPiecesEndingAtItsLastPoint) {
    double length = 0, step = 0;
    // The step is seven eighths of the length, so neighbours share an eighth. Ten pieces cover
    // length × (1 + 9 × 7/8) = 100 points, which gives 100 / 8.875 = 11.268 and a step of 9.859.
    stroke_pieces(100, 10, &length, &step);
    EXPECT_NEAR(length, 11.268, 0.001);
    EXPECT_NEAR(step, 9.859, 0.001);
    Make(10);
    ASSERT_TRUE(multiframe_play_stroke());
    // Fatal, because the first and last piece are read next.
    ASSERT_EQ(g_pieces.size(), 10u);
    EXPECT_EQ(g_pieces.front(), (std::pair<int, int>{0, 11}));
    // The last piece must end on the stroke's last point; rounding may not leave a point over.
    EXPECT_EQ(g_pieces.back().second, 100);
    for (size_t i = 1; i < g_pieces.size(); ++i) {
        EXPECT_LT(g_pieces[i].first, g_pieces[i - 1].second) << "piece " << i << " overlaps the one before";
        EXPECT_GT(g_pieces[i].first, g_pieces[i - 1].first);
    }
    // Every frame keeps the piece painted on it.
    canvas* p = make_picture(kH, kW, "", 0, false);
    for (SInt32 k = 0; k < 10; ++k) {
        ASSERT_TRUE(load_frame_from_file(file, k, p));
        UInt32 v = 0;
        RIP_pb_get(p->pd, 0, 0, 1, &v);
        EXPECT_EQ(v, 0xFF00FF00u | UInt32(k + 1)) << k;
    }
    dispose_picture(p);
    EXPECT_EQ(file->current_frame, 0);
}

TEST_F(MovieCommands, TheNozzleGridIsNearlySquareWithFewEmptyCells) {
    // A few empty cells are accepted for a squarer grid: 3 frames take 2 × 2, not 1 × 3. For 7
    // frames 2 × 4 wins over 3 × 3, as it leaves one cell empty and not two.
    struct Case {
        SInt32 frames, rows, columns;
    } cases[] = {{1, 1, 1}, {2, 1, 2}, {3, 2, 2}, {5, 2, 3}, {7, 2, 4}, {12, 3, 4}, {0, 0, 0}};
    for (const Case& c : cases) {
        // Starting from -1 shows that zeros are really written for a stack of no frames.
        SInt32 r = -1, col = -1;
        nozzle_grid(c.frames, &r, &col);
        EXPECT_EQ(r, c.rows) << c.frames;
        EXPECT_EQ(col, c.columns) << c.frames;
    }
}

TEST_F(MovieCommands, ANozzleHoldsEveryFrameInItsCellAndNamesItsCellsInItsNote) {
    Make(3);
    ASSERT_TRUE(movie_to_structured_clone());
    ASSERT_NE(g_new, nullptr);
    // Three frames take a grid of 2 × 2, so the document is 12 high and 16 wide.
    EXPECT_EQ(g_new->height, 2 * kH);
    EXPECT_EQ(g_new->width, 2 * kW);
    EXPECT_EQ(std::string(g_new->note.StrGet()), "image hose 3 items (height 6, width 8)");
    EXPECT_EQ(g_new->paper_color, 0xFFFFFFFFu);
    // One point inside each cell, a pixel in from its corner. The cells are filled row by row, and
    // the fourth, which has no frame, is opaque black although the paper is white.
    const struct {
        short y, x;
        UInt32 want;
    } cells[] = {{1, 1, Tag(0)}, {1, kW + 1, Tag(1)}, {kH + 1, 1, Tag(2)}, {kH + 1, kW + 1, 0xFF000000}};
    for (const auto& c : cells) {
        UInt32 v = 0;
        RIP_pb_get(g_new->pd, c.y, c.x, 1, &v);
        EXPECT_EQ(v, c.want) << c.y << "," << c.x;
    }
}

TEST_F(MovieCommands, ANozzleOfNoFramesOrOfTooManyLargeFramesIsRefused) {
    Make(0);
    EXPECT_FALSE(movie_to_structured_clone());
    EXPECT_EQ(g_alerts, (std::vector<short>{kNozzleEmptyAlert}));
    EXPECT_EQ(g_new, nullptr);
    // 3000 frames of 6 × 8 make a grid of 54 × 56 cells: within a document; a taller frame
    // would pass 16 bits.
    SInt32 rows = 0, cols = 0;
    nozzle_grid(3000, &rows, &cols);
    // 54 × 56 = 3024 cells hold the 3000 frames with 24 left over.
    EXPECT_GE(SInt64(rows) * cols, 3000);
    // Frames 700 high would need 54 × 700 = 37800 rows. The product is taken in 64 bits so that it
    // cannot overflow itself.
    EXPECT_GT(SInt64(rows) * 700, kMaxNozzleSide);
}

TEST_F(MovieCommands, TheGrainMovesByItsStepOrStaysAfterEachFrame) {
    movie_settings.frame_grain_motion_type = 2;
    movie_settings.grain_row_frame_advance = 2;
    movie_settings.grain_col_frame_advance = 3;
    Make(4);
    ASSERT_TRUE(multiframe_play_stroke());
    // Four frames move the origin four times: 4 × 2 = 8 rows and 4 × 3 = 12 columns.
    EXPECT_EQ(movie_settings.grain_frame_row_org, 8);
    EXPECT_EQ(movie_settings.grain_frame_col_org, 12);
    movie_settings.frame_grain_motion_type = 0;
    ASSERT_TRUE(multiframe_play_stroke());
    // With motion type 0 the origin is back at 0 and does not stay at the 8 of the run before.
    EXPECT_EQ(movie_settings.grain_frame_row_org, 0);
}

TEST_F(MovieCommands, TheDialogsTakeTheirNumbersCountingFromOneAndRefuseNumbersOutOfRange) {
    ASSERT_NE(OpenProgramResourcesForTest(ProgramResourcesPath()), kResFileNotOpened);
    struct Closing {
        // A destructor closes the resource files even when an ASSERT ends the test early.
        ~Closing() { CloseAllResFiles(); }
    } closing;
    Make(5, kDepth32, 2);
    DialogAnswerer answers;
    // Add Frames: 3 frames after frame 2; an out-of-range frame number first keeps it open.
    answers.Then(TypedAnswer({{3, "3"}, {8, "9"}}, 1, {5}));
    answers.Then(TypedAnswer({{8, "2"}}, 1));
    process_movie_menu(1);
    EXPECT_EQ(Frames(), (std::vector<int>{1, 2, 0, 0, 0, 3, 4, 5}));
    EXPECT_EQ(movie_settings.frame_location, 1);
    // The settings keep the frame counting from 0, so the typed 2 is held as 1.
    EXPECT_EQ(movie_settings.frame_no, 1);
    // Delete frames 3 to 5; a range running backwards is refused first.
    answers.Then(TypedAnswer({{3, "5"}, {4, "3"}}, 1));
    answers.Then(TypedAnswer({{3, "3"}, {4, "5"}}, 1));
    process_movie_menu(2);
    // The three frames deleted are the blank ones added above, which brings the first order back.
    EXPECT_EQ(Frames(), (std::vector<int>{1, 2, 3, 4, 5}));
    // Go to frame 4.
    answers.Then(TypedAnswer({{3, "4"}}, 1));
    process_movie_menu(4);
    EXPECT_EQ(file->current_frame, 3);
    EXPECT_EQ(DocPixel() & 0xFF, 4u);
    // Cancelled, nothing changes; items 5 and 8 and those past 12 do nothing.
    answers.Then(TypedAnswer({}, 2));
    process_movie_menu(3);
    process_movie_menu(5);
    process_movie_menu(13);
    EXPECT_EQ(Frames(), (std::vector<int>{1, 2, 3, 4, 5}));
    process_movie_menu(6);
    EXPECT_TRUE(file->clear_new_frames);
    EXPECT_TRUE(answers.failures().empty()) << answers.failures().front();
    // No answer may be left over: each prepared one belongs to a dialog that had to open.
    EXPECT_EQ(answers.pending(), 0u);
}

// The clone source is another frame stack of five frames (tagged 10 to 14), set at frame `at`,
// and the painted stack of `painted` frames is current on frame `current`.
class MovieCloneSource : public MovieCommands {
protected:
    void SetUp() override {
        MovieCommands::SetUp();
        src = make_picture(kH, kW, "", 0xFFFFFFFF, false);
        ASSERT_NE(src, nullptr);
    }
    void TearDown() override {
        // The clone globals are cleared before the stack they refer to is deleted.
        clone_movie = false;
        clone_movie_source = nullptr;
        if (source) {
            // The list holds a plain pointer, so the entry must go before the record does.
            std::erase(movies, source);
            close_multiframe_file(source);
            delete source;
        }
        dispose_picture(src);
        MovieCommands::TearDown();
    }
    void Set(SInt32 at, int painted, int current) {
        ASSERT_TRUE(Write(Path("source.fs"), 5, 10));
        source = open_multiframe_file(TKVStringUTF8(Path("source.fs").c_str()), false, 1, 0);
        ASSERT_NE(source, nullptr);
        source->document = src;
        src->frame_stack = source;
        movies.push_back(source);
        establish_frame(source, at, false);
        // Setting the clone source takes no arguments, so both globals point at the source for
        // that call. Afterwards the painted document becomes the main one again, and Make, which
        // has to come last, makes the painted stack current.
        frame_chan = source;
        canvas::main_buffer = src;
        set_movie_clone_source();
        canvas::main_buffer = doc;
        Make(painted, kDepth32, current);
    }
    // The source's current frame, checked against the frame its document shows.
    SInt32 SourceFrame() const {
        UInt32 v = 0;
        RIP_pb_get(src->pd, 3, 4, 1, &v);
        // The source's frames were written with first = 10, so index 0 has the blue byte 11.
        EXPECT_EQ(v & 0xFF, UInt32(11 + source->current_frame)) << "the source shows its frame";
        return source->current_frame;
    }
    canvas* src = nullptr;
    multiframe_file* source = nullptr;
};

// The first move fixes the offset between the two stacks, and every move after it takes the
// source to its matching frame, or says it has none.
TEST_F(MovieCloneSource, EveryMoveOfTheFrameStackTakesTheSourceAlong) {
    Set(2, 3, 0);
    // The steps run one after another on the same stacks, each starting where the last one ended.
    // The source follows at the painted index + 2, so painted frame 2 goes with source frame 4.
    // Painted frame 3 would need frame 5, but the source ends at 4: it stays on 2, and one alert
    // is given.
    struct Step {
        const char* move;
        void (*run)();
        SInt32 painted, source;
        bool alert;
    } steps[] = {
        {"step forward", [] { frame_page_up(true); }, 1, 3, false},  // offset 2 - 0 = 2
        {"go to end", [] { frame_goto_end(); }, 2, 4, false},
        {"step back", [] { frame_page_down(); }, 1, 3, false},
        {"go to start", [] { frame_goto_start(); }, 0, 2, false},
        {"new frame at the end", [] { frame_goto_new_frame_at_end(); }, 3, 2, true},  // no frame 5
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.move);
        g_alerts.clear();
        s.run();
        EXPECT_EQ(file->current_frame, s.painted);
        EXPECT_EQ(SourceFrame(), s.source);
        EXPECT_EQ(g_alerts, s.alert ? std::vector<short>{kMovieCloneFrameAlert} : std::vector<short>{});
    }
}

// Deleting frames is a move too: when it is the first, the offset is fixed from the frame the
// stack was on before.
TEST_F(MovieCloneSource, DeletingFramesFixesTheOffsetBeforeTheSourceFollows) {
    Set(3, 4, 2);  // offset 3 - 2 = 1
    ASSERT_TRUE(delete_frames(0, 1));
    EXPECT_EQ(file->current_frame, 1);
    // The painted stack is now on 1, so the source goes to 1 + 1 = 2. An offset fixed after the
    // deletion would be 3 - 1 = 2 and would leave the source on 3.
    EXPECT_EQ(SourceFrame(), 2);
    EXPECT_TRUE(g_alerts.empty());
}

TEST_F(MovieCommands, AMovieFileHasNoSizeToRead) {
    short h = 5, w = 6;
    long n = 7;
    // All three values must come back as they went in.
    read_QT_size(nullptr, &h, &w, &n);
    EXPECT_EQ(h, 5);
    EXPECT_EQ(w, 6);
    EXPECT_EQ(n, 7);
}

}  // namespace
