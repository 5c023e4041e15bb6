// GIF files of frame stacks: a still GIF writes the current frame alone and leaves the stack as
// it was, an animation writes every frame through its dialog with the delay and looping typed
// there and comes back to the frame it started on, and a frame that cannot be committed fails
// the export with its alert and no file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "SourceTree.h"
#include "fileio/formats/FormatFixture.h"
#include "fileio/formats/gif/GIFColorTables.h"
#include "fileio/formats/gif/GIFFormat.h"
#include "fileio/formats/gif/GIFOptions.h"
#include "fileio/movies/FrameStackFile.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ProgramResources.h"

namespace {

// At the centres of the quantiser's cells, so that the palette holds them exactly.
constexpr UInt32 kColours[3] = {0xE42424, 0x24C444, 0x2444E4};
std::string g_path;
std::string g_offered;  // the name the save dialog was offered
std::vector<short> g_stack_alerts;  // the frame stack's own

class GIFFrameStacks : public FormatTest {
protected:
    void SetUp() override {
        FormatTest::SetUp();
        ASSERT_NE(OpenProgramResourcesForTest(ProgramResourcesPath()), kResFileNotOpened);
        FrameStackFileServices f{};
        f.stop_alert = [](short id) { g_stack_alerts.push_back(id); };
        g_stack_alerts.clear();
        install_frame_stack_file_services(&f);
        movie_auto_drop = false;
        doc = Keep(make_picture(kH, kW, TKVStringUTF8(At("frames.gif").c_str()), 0xFFFFFFFF, false));
        const std::string movie = At("frames.fs");
        ASSERT_TRUE(make_multiframe_file(TKVStringUTF8(movie.c_str()), kH, kW, kDepth32, 0, false));
        file = open_multiframe_file(TKVStringUTF8(movie.c_str()), false, 1, 0);
        ASSERT_TRUE(file);
        for (SInt32 i = 0; i < 3; ++i) {
            Fill(kColours[i]);
            ASSERT_TRUE(store_frame_to_file(file, i, doc) && increment_number_of_frames(file));
        }
        file->document = doc;
        doc->frame_stack = file;
        doc->is_frame_stack = 1;
        frame_chan = file;
        canvas::main_buffer = doc;
        file->current_frame = 1;
        ASSERT_TRUE(load_frame_from_file(file, 1, doc));
        GIFFormatServices g{};
        g.ask_path = [](const std::string& name, const std::string&) {
            g_offered = name;
            return g_path;
        };
        install_gif_format_services(&g);
    }
    void TearDown() override {
        install_gif_format_services(nullptr);
        set_GIF_options(6, false, false, false, true, true);
        frameDelay = 0;
        doc->frame_stack = nullptr;
        canvas::main_buffer = nullptr;
        close_multiframe_file(file);
        free_sheets(file);
        delete file;
        frame_chan = nullptr;
        movie_auto_drop = true;
        install_frame_stack_file_services(nullptr);
        CloseAllResFiles();
        FormatTest::TearDown();
    }
    void Fill(UInt32 rgb) {
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) Put(doc->pd, y, x, rgb | 0xFF000000u);
    }
    std::string Frames(const std::string& path) {
        return Run("/usr/bin/python3 -c \"import sys; from PIL import Image, ImageSequence; im = Image.open(sys.argv[1]); "
                   "print(im.n_frames, im.info.get('loop'), [(f.info.get('duration'), '%02X%02X%02X' % "
                   "f.convert('RGB').getpixel((1, 1))) for f in ImageSequence.Iterator(im)])\" " + path + " 2>&1");
    }

    static constexpr short kH = 6, kW = 8;
    canvas* doc = nullptr;
    multiframe_file* file = nullptr;
};

TEST_F(GIFFrameStacks, AStillGIFHoldsTheCurrentFrameAloneAndTheStackStaysAsItWas) {
    set_GIF_options(2, false, false, false, true, true);
    ASSERT_EQ(create_GIF(doc, false, TKVStringUTF8("frames.gif")), kGIFSaved);
    EXPECT_EQ(Frames(At("frames.gif")), "1 None [(None, '24C444')]\n");
    EXPECT_EQ(file->current_frame, 1);
    EXPECT_EQ(Pixels(doc).front() & 0xFFFFFF, kColours[1]);
    EXPECT_EQ(file->header.frame_count, 3);
}

TEST_F(GIFFrameStacks, AnAnimationHoldsEveryFrameWithTheDialogsDelayAndLoopsAndComesBack) {
    g_path = At("anim.gif");
    DialogAnswerer answers;
    answers.Then(TypedAnswer({{kGIFDelay, "12"}, {kGIFLoopCount, "3"}}, kGIFOK, {kGIFLoop}));
    ASSERT_EQ(create_GIF_animation(), kGIFSaved);
    for (const std::string& f : answers.failures()) ADD_FAILURE() << f;
    EXPECT_EQ(Frames(g_path), "3 3 [(120, 'E42424'), (120, '24C444'), (120, '2444E4')]\n");
    const std::string bytes = Bytes(g_path);
    EXPECT_EQ(bytes.substr(0, 6), "GIF89a");
    EXPECT_NE(bytes.find(std::string("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x03\x00\x00", 19)), std::string::npos);
    EXPECT_EQ(file->current_frame, 1);
    EXPECT_EQ(Pixels(doc).front() & 0xFFFFFF, kColours[1]);
    EXPECT_EQ(file->header.frame_count, 3);
    // The document keeps its own name.
    EXPECT_EQ(std::string(doc->getFileName().StrGet()), "frames.gif");
}

// The file is offered under the document's name as a GIF, never a name without its extension.
TEST_F(GIFFrameStacks, TheAnimationIsOfferedUnderTheDocumentsNameAsAGIF) {
    const struct {
        const char* document;
        const char* offered;
    } cases[] = {{"frames.gif", "frames.gif"}, {"clip.frm", "clip.gif"}, {"Movie 1", "Movie 1.gif"}};
    for (const auto& c : cases) {
        doc->setFileName(TKVStringUTF8(c.document));
        g_offered.clear();
        g_path.clear();  // cancelled once the name is offered
        EXPECT_EQ(create_GIF_animation(), kGIFCancelled) << c.document;
        EXPECT_EQ(g_offered, c.offered) << c.document;
    }
    doc->setFileName(TKVStringUTF8("frames.gif"));
}

TEST_F(GIFFrameStacks, AFrameThatCannotBeCommittedFailsTheAnimationWithItsAlert) {
    g_path = At("failed.gif");
    DialogAnswerer answers;
    answers.Then(TypedAnswer({}, kGIFOK));
    file->current_frame = file->header.frame_count + 5;
    calls.alerts.clear();
    EXPECT_EQ(create_GIF_animation(), kGIFFailed);
    EXPECT_EQ(Alerts(), std::vector<short>{kFrameWriteAlert});
    EXPECT_TRUE(g_stack_alerts.empty());
    EXPECT_FALSE(std::filesystem::exists(g_path));
    file->current_frame = 1;
}

}  // namespace
