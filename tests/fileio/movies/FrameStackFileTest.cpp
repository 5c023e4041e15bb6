/*
 * Runs the frame stack file format and its window moves against real files in a temporary folder.
 * One fixture makes a small document and opens a stack; a frame is appended by storing it at the
 * index equal to the frame count and then raising the count. The derived fixture adds three
 * sheets, ties stack and document together and steps through three painted frames, so that paint
 * travels from the document to the file and back. Stack, document and alert list are reached
 * through globals that outlive a test, which is why setting up and tearing down must undo each
 * other. The remaining tests check plain arithmetic: offsets, thumbnails, window place and frame
 * times.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "document/DocumentFixture.h"
#include "fileio/formats/Movies.h"
#include "fileio/movies/FrameStackFile.h"
#include "fileio/movies/FrameStackWindow.h"
#include "tests/support/platform/TempFolder.h"

namespace {

// Global because the lambda installed as the alert service captures nothing; it is cleared before
// each test of the fixture.
std::vector<short> g_alerts;

class FrameStacks : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        g_alerts.clear();
        FrameStackFileServices s{};
        s.stop_alert = [](short id) { g_alerts.push_back(id); };
        install_frame_stack_file_services(&s);
        // Switched off for the test and back on in TearDown, as it is a global that other tests
        // share.
        movie_auto_drop = false;
        doc = make_picture(kH, kW, "", 0xFFFFFFFF, false);
        ASSERT_NE(doc, nullptr);
    }
    void TearDown() override {
        // Tests that open no stack leave this null. The stack goes before the document it was used
        // with.
        if (file) {
            close_multiframe_file(file);
            free_sheets(file);
            delete file;
        }
        // The record was just deleted, so the global must not keep pointing at it.
        frame_chan = nullptr;
        movie_auto_drop = true;
        install_frame_stack_file_services(nullptr);
        dispose_picture(doc);
        DocumentTest::TearDown();
    }
    std::string Path() const { return tmp.path() + "/movie.fs"; }
    void Paint(UInt32 seed) {
        std::vector<UInt32> row(kW);
        for (short y = 0; y < kH; ++y) {
            // Paint changes pixels only. A test that wants a move to save them sets the document's
            // changed flag itself.
            for (short x = 0; x < kW; ++x) row[size_t(x)] = Pattern(seed, x, y);
            RIP_pb_put(doc->pd, y, 0, kW, row.data());
        }
    }
    static UInt32 Pattern(UInt32 seed, int x, int y) {
        // The pattern depends on seed, column and row, so frames with different seeds differ and a
        // misplaced pixel shows. Seed 1 at x = 2, y = 3 gives red 74 + 11 = 85, green 159 + 1 =
        // 160 and blue 5 + 7 = 12, which is 0xFF55A00C.
        return 0xFF000000u | UInt32((x * 37 + seed * 11) & 0xFF) << 16 | UInt32((y * 53 + seed) & 0xFF) << 8 |
               UInt32((x + y + seed * 7) & 0xFF);
    }
    std::vector<UInt32> Pixels(picture* p) const {
        std::vector<UInt32> v(size_t(kW) * kH);
        for (short y = 0; y < kH; ++y) RIP_pb_get(p->pd, y, 0, kW, v.data() + size_t(y) * kW);
        return v;
    }
    multiframe_file* Open(SInt16 depth, SInt32 frames = 0) {
        // Makes the file anew and then opens it. The member is overwritten, so a stack opened
        // earlier must be closed and deleted first, as the loop over the depths does.
        EXPECT_TRUE(make_multiframe_file(TKVStringUTF8(Path().c_str()), kH, kW, depth, frames, false));
        file = open_multiframe_file(TKVStringUTF8(Path().c_str()), false, 1, 0);
        return file;
    }
    std::string Bytes() const {
        // Reads through a stream of its own and so sees what has reached the file, not what a
        // record still holds.
        std::ifstream in(Path(), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Appends the document as the next frame, as leaving the new-frame slot does.
    bool Append() {
        // The order matters: the store is allowed at the index equal to the count, and the count
        // goes up only when the store worked.
        return store_frame_to_file(file, file->header.frame_count, doc) && increment_number_of_frames(file);
    }

    // The sides differ, so a swap of height and width shows in the header and in the pixels.
    static constexpr short kH = 7, kW = 9;
    TestTempFolder tmp;
    canvas* doc = nullptr;
    multiframe_file* file = nullptr;
};

TEST_F(FrameStacks, TheWrittenHeaderIsLittleEndianWithItsMarkerAndItsFrameSize) {
    ASSERT_TRUE(Open(kDepth16, 3));
    const std::string b = Bytes();
    // The header claims three frames, but making the file writes its 20 bytes only; no frame data
    // is laid down.
    ASSERT_EQ(b.size(), 20u);
    // In order: frame count, height, width, the FF FF marker, depth, header size and frame size.
    // The last is 7 × 9 × 2 = 126 bytes.
    const unsigned char want[20] = {3, 0, 0, 0, kH, 0, kW, 0, 0xFF, 0xFF, 2, 0, 20, 0, 0, 0, kH * kW * 2, 0, 0, 0};
    EXPECT_EQ(b, std::string(reinterpret_cast<const char*>(want), 20));
    EXPECT_EQ(file->header.frame_count, 3);
    short h = 0, w = 0;
    SInt32 n = 0;
    EXPECT_TRUE(read_movie_size(Path(), &h, &w, &n));
    EXPECT_EQ(h, kH);
    EXPECT_EQ(w, kW);
    EXPECT_EQ(n, 3);
}

TEST_F(FrameStacks, EveryDepthStoresAndLoadsAsItsTableSays) {
    struct Case {
        SInt16 depth;
        UInt32 in, out;
    } cases[] = {
        {kDepth32, 0x12345678, 0x12345678},
        {kDepth16, 0xFFFF0000, 0xFFFF0000},  // five 1 bits read back as 255
        {kDepth16, 0x00808080, 0x00848484},  // 16 of 31: (16 × 33) >> 2 = 132, no top bit
        {kDepth8Colour, 0xFF000000, 0xFF000000},  // black is stored as 255
        {kDepth8Colour, 0x00FFFFFF, 0xFFFFFFFF},  // white is index 0
        {kDepth8Colour, 0x00336699, 0xFF336699},
        {kDepth8Gray, 0xFF102030, 0x00202020},  // (16 + 32 + 48 + 1) / 3 = 32, top byte 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "depth " << c.depth << " pixel " << std::hex << c.in);
        // The previous case's stack must go before Open replaces the pointer.
        if (file) {
            close_multiframe_file(file);
            delete file;
        }
        ASSERT_TRUE(Open(c.depth));
        fill_picture(doc, c.in);
        ASSERT_TRUE(Append());
        // The document is overwritten with another colour, so the expected pixels can only come
        // from the load.
        fill_picture(doc, 0x01020304);
        ASSERT_TRUE(load_frame_from_file(file, 0, doc));
        EXPECT_EQ(Pixels(doc), std::vector<UInt32>(size_t(kW) * kH, c.out));
        // The file holds the header and one frame without padding: 20 + 63 × 2 = 146 bytes at 16
        // bits, 83 at the two 8-bit depths and 272 at 32 bits.
        EXPECT_EQ(Bytes().size(), size_t(20 + kH * kW * frame_bytes_per_pixel(c.depth)));
    }
}

TEST_F(FrameStacks, TheColourCubeNeverWrites215AndReadsIndicesAsLevels) {
    std::vector<UInt32> in;
    for (UInt32 v = 0; v < 256; v += 5) in.push_back(v << 16 | (255 - v) << 8 | (v * 7 & 0xFF));
    in.push_back(0);  // every level 5
    std::vector<UInt8> packed(in.size());
    pack_32_to_8(in.data(), packed.data(), long(in.size()));
    // Six levels for each colour give indices 0 to 215. The last one, black, is stored as 255
    // instead, so 215 must not turn up.
    for (UInt8 i : packed) EXPECT_TRUE(i <= 214 || i == 255) << int(i);
    EXPECT_EQ(packed.back(), 255);
    // The index is 36 × red level + 6 × green level + blue level, where level 0 is 255 and each
    // level is 51 darker. 214 = 5 × 36 + 5 × 6 + 4 therefore reads as red 0, green 0 and blue 255
    // - 4 × 51 = 0x33.
    const UInt8 indices[] = {0, 1, 6, 36, 214};
    UInt32 out[5];
    unpack_8_to_32(indices, out, 5);
    EXPECT_EQ(out[0], 0xFFFFFFFFu);
    EXPECT_EQ(out[1], 0xFFFFFFCCu);
    EXPECT_EQ(out[2], 0xFFFFCCFFu);
    EXPECT_EQ(out[3], 0xFFCCFFFFu);
    EXPECT_EQ(out[4], 0xFF000033u);
}

TEST_F(FrameStacks, ABigEndianFileIsSwappedInItsHeaderAndPixels) {
    // Two frames of depth 1 and a header of 24 bytes, all big-endian; the marker is 0.
    std::string b;
    auto be32 = [&](UInt32 v) { for (int i = 3; i >= 0; --i) b += char(v >> (8 * i)); };
    auto be16 = [&](UInt16 v) { b += char(v >> 8); b += char(v); };
    be32(2);
    be16(kH);
    be16(kW);
    be16(0);
    be16(1);
    // The header size decides where frame 0 starts. Here it is 24, so the four extra bytes below
    // must be skipped and not read as the first pixel.
    be32(24);
    be32(kH * kW * 4);
    be32(0xDEADBEEF);  // between the header and frame 0
    // The red byte tells the frames apart: 0x01 in frame 0 and 0x11 in frame 1, which is why frame
    // 1 reads back as 0xFF112233.
    for (int f = 0; f < 2; ++f)
        for (int i = 0; i < kH * kW; ++i) be32(0xFF000000u | UInt32(f * 0x10 + 1) << 16 | 0x2233);
    // The temporary stream is destroyed at the end of this statement, so the bytes are in the file
    // before it is opened.
    std::ofstream(Path(), std::ios::binary) << b;
    file = open_multiframe_file(TKVStringUTF8(Path().c_str()), false, 1, 0);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->big_endian);
    EXPECT_EQ(file->header.frame_count, 2);
    EXPECT_EQ(file->header.header_size, 24);
    ASSERT_TRUE(load_frame_from_file(file, 1, doc));
    EXPECT_EQ(Pixels(doc)[0], 0xFF112233u);
    // A frame written back goes big-endian too.
    fill_picture(doc, 0xFFA0B0C0);
    doc->changed = true;
    ASSERT_TRUE(store_frame_to_file(file, 0, doc));
    const std::string after = Bytes();
    // Frame 0 begins at byte 24, and its first pixel must have the high byte first, as the rest of
    // the file does.
    EXPECT_EQ(after.substr(24, 4), std::string("\xFF\xA0\xB0\xC0", 4));
}

TEST_F(FrameStacks, StoringReachesOnlyOnePastTheLastFrameAndLoadingOnlyStoredOnes) {
    ASSERT_TRUE(Open(kDepth32));
    Paint(1);
    EXPECT_FALSE(store_frame_to_file(file, -1, doc));
    // With no frames stored, index 0 is the slot for appending and index 1 would leave a hole.
    EXPECT_FALSE(store_frame_to_file(file, 1, doc));
    EXPECT_EQ(Bytes().size(), 20u) << "a refused store writes nothing";
    ASSERT_TRUE(Append());
    const std::vector<UInt32> painted = Pixels(doc);
    Paint(2);
    const std::vector<UInt32> second = Pixels(doc);
    EXPECT_FALSE(load_frame_from_file(file, 1, doc)) << "the new-frame slot has no data";
    // A refused load leaves the document's pixels as they were.
    EXPECT_EQ(Pixels(doc), second);
    ASSERT_TRUE(load_frame_from_file(file, 0, doc));
    EXPECT_EQ(Pixels(doc), painted);
    EXPECT_TRUE(g_alerts.empty());
}

TEST_F(FrameStacks, AHeaderThatDoesNotAddUpIsRefused) {
    // A right frame size for 32 bits is 7 × 9 × 4 = 252 bytes; the first two cases give 10 and
    // 256. In the last case size and height are both 0 and agree, so it is the lack of pixels that
    // is refused.
    struct Case {
        const char* what;
        SInt32 frames, header_size, frame_size;
        SInt16 height, width, depth;
    } cases[] = {
        {"a frame size smaller than its pixels", 1, 20, 10, kH, kW, 1},
        {"a frame size larger than its pixels", 1, 20, kH * kW * 4 + 4, kH, kW, 1},
        {"an unknown depth", 1, 20, kH * kW, kH, kW, 9},
        {"a negative frame count", -1, 20, kH * kW * 4, kH, kW, 1},
        {"a header shorter than its fields", 1, 8, kH * kW * 4, kH, kW, 1},
        {"no pixels", 1, 20, 0, 0, kW, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        multiframe_file_header h;
        h.frame_count = c.frames;
        h.height = c.height;
        h.width = c.width;
        h.depth = c.depth;
        h.header_size = c.header_size;
        h.frame_size = c.frame_size;
        UInt8 b[20];
        format_multiframe_header(h, false, b);
        // Only the header is written. Missing frame data is not what gets these files refused,
        // since a header claiming three frames opened without any in the first test.
        std::ofstream(Path(), std::ios::binary).write(reinterpret_cast<const char*>(b), 20);
        EXPECT_EQ(open_multiframe_file(TKVStringUTF8(Path().c_str()), false, 1, 0), nullptr);
        // The values of 5 show whether a refused read touches what the caller passed in.
        short height = 5, width = 5;
        SInt32 n = 5;
        EXPECT_FALSE(read_movie_size(Path(), &height, &width, &n));
        EXPECT_EQ(height, 5);
    }
}

TEST_F(FrameStacks, FrameOffsetsReachPastFourGigabytes) {
    multiframe_file f;
    f.header.header_size = 20;
    // One frame is 8294400 bytes, so frame 600 starts near 4.98 billion, past the 4294967295 that
    // 32 bits can hold. No file is needed, as the offset comes from the header alone.
    f.header.frame_size = 1920 * 1080 * 4;
    EXPECT_EQ(f.frame_offset(600), 20 + 600LL * 1920 * 1080 * 4);
    EXPECT_GT(f.frame_offset(600), 0xFFFFFFFFLL);
}

TEST_F(FrameStacks, ThumbnailsFitTheirBoxWithTheFramesProportions) {
    // The sizes fit a box 67 high and 89 wide, and fractions are dropped: 480 × 89 / 640 = 66.75
    // gives 66. A side that would come out as 0 is raised to 1, as for 1 × 1000.
    const struct {
        short h, w, th, tw;
    } cases[] = {{480, 640, 66, 89}, {640, 480, 67, 50}, {1, 1000, 1, 89}, {1000, 1, 67, 1}};
    for (const auto& c : cases) {
        short th = 0, tw = 0;
        frame_thumbnail_size(c.h, c.w, &th, &tw);
        EXPECT_EQ(th, c.th) << c.w << " x " << c.h;
        EXPECT_EQ(tw, c.tw) << c.w << " x " << c.h;
    }
}

TEST_F(FrameStacks, NeighbouringSheetsAreDarkenedForTracingAndMissingOnesProRatedWhite) {
    // Each colour byte is divided by the factor: 0xC0 / 4 = 0x30 and 0xC0 / 6 = 0x20. Factors 4
    // and 8 divide the top byte too (255 / 4 = 0x3F), while factor 6 leaves it 0.
    const struct {
        short factor;
        UInt32 in, out;
    } cases[] = {{1, 0xFFC08040, 0xFFC08040}, {4, 0xFFC08040, 0x3F302010}, {6, 0xFFC08040, 0x0020150A},
                 {8, 0xFFC08040, 0x1F181008}};
    for (const auto& c : cases) {
        fill_picture(doc, c.in);
        pro_rate_picture(doc, c.factor);
        EXPECT_EQ(Pixels(doc)[0], c.out) << "factor " << c.factor;
    }
    // Entry 3 equals white at factor 4, and entry 2 is white left at full strength.
    EXPECT_EQ(pro_rated_white[3], 0x3F3F3F3Fu);
    EXPECT_EQ(pro_rated_white[2], 0xFFFFFFFFu);
}

// A frame stack of three sheets on the document, three frames painted and stepped through.
class FrameStackMoves : public FrameStacks {
protected:
    void SetUp() override {
        // The base comes first, since it makes the document and installs the services used below.
        FrameStacks::SetUp();
        canvas::main_buffer = doc;
        doc->paper_color = 0x00FFFFFF;  // new frames take it with an opaque top byte
        ASSERT_TRUE(make_multiframe_file(TKVStringUTF8(Path().c_str()), kH, kW, kDepth32, 0, false));
        file = open_multiframe_file(TKVStringUTF8(Path().c_str()), true, 3, 2);
        ASSERT_NE(file, nullptr);
        // The sheets must be allocated before init_sheets ties them to the document.
        ASSERT_TRUE(alloc_sheets(file));
        init_sheets(file, doc);
        doc->frame_stack = file;
        frame_chan = file;
        file->clear_new_frames = true;
        // At the start of each round the stack stands on its new-frame slot. Painting, setting the
        // changed flag and moving on stores that slot as frame f, so the loop ends with three
        // frames on slot 3.
        for (UInt32 f = 0; f < 3; ++f) {
            Paint(f + 1);
            doc->changed = true;
            frames.push_back(Pixels(doc));
            ASSERT_TRUE(goto_frame(file, SInt32(f + 1), true));
        }
    }
    void TearDown() override {
        // The link is cut first, because the base deletes the stack while the document still
        // exists.
        doc->frame_stack = nullptr;
        FrameStacks::TearDown();
    }
    std::vector<std::vector<UInt32>> frames;
};

TEST_F(FrameStackMoves, SteppingOffTheNewFrameSlotAppendsAndPaintStaysWithItsFrame) {
    EXPECT_EQ(file->header.frame_count, 3);
    EXPECT_EQ(file->current_frame, 3);
    EXPECT_EQ(Pixels(doc), std::vector<UInt32>(size_t(kW) * kH, 0xFFFFFFFF)) << "a new frame is paper";
    // Back from the new-frame slot appends it and shows frame 3 (index 2).
    frame_page_down();
    EXPECT_EQ(file->header.frame_count, 4);
    EXPECT_EQ(file->current_frame, 2);
    EXPECT_EQ(Pixels(doc), frames[2]);
    // Paint on frame 2 (index 1), step away and back: the paint is there.
    frame_page_down();
    Paint(9);
    // Without this flag the move away would have no sign that the frame was painted.
    doc->changed = true;
    const std::vector<UInt32> painted = Pixels(doc);
    frame_page_up(true);
    EXPECT_EQ(Pixels(doc), frames[2]);
    frame_page_down();
    EXPECT_EQ(Pixels(doc), painted);
    // The sheets before the current one show the frames before it.
    frame_goto_end();
    EXPECT_EQ(file->current_frame, 3);
    // On frame 3 the two earlier sheets show frames 2 and 1, the nearer one in the higher sheet.
    EXPECT_EQ(Pixels(file->sheets[1].shows), frames[2]);
    EXPECT_EQ(Pixels(file->sheets[0].shows), painted);
    frame_goto_start();
    EXPECT_EQ(Pixels(doc), frames[0]);
    // Frame 0 has nothing before it, so its earlier sheet is filled with the darkened white.
    EXPECT_EQ(Pixels(file->sheets[0].shows), std::vector<UInt32>(size_t(kW) * kH, pro_rated_white[3]));
    frame_page_down();
    EXPECT_EQ(file->current_frame, 0) << "no move makes a frame below 0 current";
}

TEST_F(FrameStackMoves, PlaybackOfNoFramesOrOfUnreadableFramesReturnsAtOnce) {
    // A record without a document holds no frame to append: nothing to play.
    ASSERT_TRUE(set_frame_count(file, 0));
    file->current_frame = 0;
    file->document = nullptr;
    EXPECT_TRUE(frame_movie());
    EXPECT_EQ(file->header.frame_count, 0);
    // Frames the file does not hold cannot be shown: one pass, then playback ends, writing nothing.
    file->document = doc;
    ASSERT_TRUE(set_frame_count(file, 3));
    // The count says 3 while the file is cut back to its 20-byte header, so there are no frame
    // bytes to load.
    ASSERT_TRUE(SetEOF(file, 20));
    file->current_frame = 1;
    doc->changed = false;
    EXPECT_TRUE(frame_movie());
    EXPECT_EQ(file->current_frame, 1);
    EXPECT_EQ(Bytes().size(), 20u);
}

// The window's place comes from the kept interface data; a kept rectangle with no height is none.
TEST(FrameStackPlace, TheKeptRectanglesCornerOrFortyDownAndAHundredAcross) {
    // Only the height decides: the second rectangle has a width and still counts as none, while
    // the last one starts at 0, 0 and is a real place.
    struct Case {
        Rect kept;
        Point want;
        bool kept_place;
    } cases[] = {
        {{0, 0, 0, 0}, {40, 100}, false},
        {{5, 7, 5, 50}, {40, 100}, false},  // top equals bottom
        {{30, 60, 130, 160}, {30, 60}, true},
        {{0, 0, 100, 100}, {0, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kept.top << "," << c.kept.left << "," << c.kept.bottom);
        init_movies(&c.kept);
        EXPECT_EQ(frame_stack_position().v, c.want.v);
        EXPECT_EQ(frame_stack_position().h, c.want.h);
        EXPECT_EQ(frame_stack_position_kept(), c.kept_place);
    }
    // Passing null brings the default place back, so no kept place is left over for other tests.
    init_movies(nullptr);
    EXPECT_EQ(frame_stack_position().h, 100);
}

TEST(FramePacing, FramesAreDueAgainstTheStartOfThePass) {
    // A second has 60 ticks, so at 25 frames a second frame i is due at i × 2.4, rounded to the
    // nearest tick: 4.8 gives 5 and 9.6 gives 10. Counting from the start keeps rounding from
    // adding up; steps of 2 would put frame 4 at 8.
    const UInt32 want[] = {0, 2, 5, 7, 10};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(frame_due_ticks(i, 25), want[i]) << i;
    EXPECT_EQ(frame_due_ticks(40, 40), 60u);
}

}  // namespace
