// Movie files: frames written as MP4 and WebM that ffprobe reads with their count and size and
// that come back within the codec's error, through the frame stack as well; headers claiming
// more than a document or a frame stack holds refused before any frame; cut files refused or
// kept up to their break.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "RunCommand.h"
#include "SourceTree.h"
#include "core/KVStringUTF8.h"
#include "document/DocumentFixture.h"
#include "fileio/movies/FrameStackFile.h"
#include "fileio/movies/MovieFiles.h"
#include "fileio/movies/MovieLibraries.h"
#include "fileio/movies/VideoCapture.h"
#include "tests/support/platform/MappedLibraries.h"
#include "tests/support/platform/TempFolder.h"

namespace {

// Whether the movie libraries are mapped into this process, which links the program's code as
// the program does.
bool MovieLibrariesMapped() { return LibraryMapped("/libavformat.so"); }

// Taken before any test runs: what linking the program's code loads at start.
const bool kMovieLibrariesMappedAtStart = MovieLibrariesMapped();

// Frame k: a gradient whose bright square moves with k, so frames differ from each other.
std::vector<UInt32> Frame(int k, int h, int w) {
    std::vector<UInt32> px(size_t(h) * size_t(w));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool square = x >= 4 + 3 * k && x < 12 + 3 * k && y >= 4 && y < 12;
            const UInt32 r = square ? 240 : UInt32(x * 200 / w), g = square ? 230 : UInt32(y * 200 / h),
                         b = square ? 20 : 90;
            px[size_t(y) * size_t(w) + size_t(x)] = 0xFF000000u | r << 16 | g << 8 | b;
        }
    return px;
}

// The mean difference of the colour channels, 0 to 255.
double MeanError(const std::vector<UInt32>& a, const std::vector<UInt32>& b) {
    if (a.size() != b.size() || a.empty()) return 255;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i)
        for (int shift : {16, 8, 0})
            sum += std::abs(int((a[i] >> shift) & 255) - int((b[i] >> shift) & 255));
    return sum / double(a.size() * 3);
}

class MovieFiles : public ::testing::Test {
protected:
    std::string At(const std::string& name) const { return tmp / name; }
    bool Write(const std::string& path, int frames, int h, int w, MovieOptions o) {
        MovieWriter writer;
        if (!writer.open(path, short(h), short(w), o)) return false;
        codec = writer.codec();
        for (int k = 0; k < frames; ++k)
            if (!writer.add_frame(Frame(k, h, w).data())) return false;
        return writer.finish();
    }
    static std::string Probe(const std::string& path) {
        return run_command("/usr/bin/ffprobe -v error -select_streams v:0 -count_frames -show_entries "
                           "stream=codec_name,width,height,nb_read_frames -of csv=p=0 " + path);
    }
    std::string codec;
    TestTempFolder tmp;
};

TEST_F(MovieFiles, FramesWrittenAsMP4AndWebMAreReadBackByFfprobeAndByTheReader) {
    struct Case {
        MovieKind kind;
        const char* name;
        int h, w;
        std::vector<std::string> codecs;  // the best first, the fallback after
    } cases[] = {
        {MovieKind::MP4, "even.mp4", 48, 64, {"h264", "mpeg4"}},
        {MovieKind::MP4, "odd.mp4", 25, 37, {"h264", "mpeg4"}},
        {MovieKind::WebM, "even.webm", 48, 64, {"vp9", "vp8"}},
        {MovieKind::WebM, "odd.webm", 25, 37, {"vp9", "vp8"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = At(c.name);
        MovieOptions o;
        o.kind = c.kind;
        o.frames_per_second = 12.5;
        o.quality = 90;
        ASSERT_TRUE(Write(path, 6, c.h, c.w, o));
        EXPECT_EQ(codec, c.codecs[0]) << "the better codec is present on this system";
        EXPECT_EQ(Probe(path), codec + "," + std::to_string(c.w) + "," + std::to_string(c.h) + ",6\n");
        EXPECT_EQ(run_command("/usr/bin/ffprobe -v error -select_streams v:0 -show_entries "
                              "stream=avg_frame_rate -of csv=p=0 " + path),
                  "25/2\n");
        std::ifstream in(path, std::ios::binary);
        MovieReader reader;
        ASSERT_TRUE(reader.open(in));
        EXPECT_EQ(reader.info().width, c.w);
        EXPECT_EQ(reader.info().height, c.h);
        EXPECT_NEAR(reader.info().frames_per_second, 12.5, 0.01);
        std::vector<UInt32> px;
        int k = 0;
        for (; reader.next_frame(px); ++k) {
            ASSERT_LT(k, 6);
            EXPECT_LT(MeanError(px, Frame(k, c.h, c.w)), 8.0) << "frame " << k;
            for (UInt32 p : px) ASSERT_EQ(p >> 24, 0xFFu);
        }
        EXPECT_EQ(k, 6);
        EXPECT_EQ(reader.error(), MovieError::None);
    }
}

TEST_F(MovieFiles, QualitySaysHowCloseTheFramesComeBack) {
    for (MovieKind kind : {MovieKind::MP4, MovieKind::WebM}) {
        SCOPED_TRACE(kind == MovieKind::MP4 ? "mp4" : "webm");
        double error[2] = {};
        long bytes[2] = {};
        for (int i = 0; i < 2; ++i) {
            MovieOptions o;
            o.kind = kind;
            o.quality = i == 0 ? 5 : 95;
            const std::string path = At(std::string("q") + char('0' + i) + (kind == MovieKind::MP4 ? ".mp4" : ".webm"));
            ASSERT_TRUE(Write(path, 4, 64, 96, o));
            std::ifstream in(path, std::ios::binary | std::ios::ate);
            bytes[i] = long(in.tellg());
            in.seekg(0);
            MovieReader reader;
            ASSERT_TRUE(reader.open(in));
            std::vector<UInt32> px;
            ASSERT_TRUE(reader.next_frame(px));
            error[i] = MeanError(px, Frame(0, 64, 96));
        }
        EXPECT_LT(error[1], error[0]);
        EXPECT_LT(bytes[0], bytes[1]);
    }
}

TEST_F(MovieFiles, HeadersClaimingMoreThanAStackHoldsAreRefusedBeforeAnyFrame) {
    MovieOptions o;
    ASSERT_TRUE(Write(At("small.mp4"), 3, 16, 16, o));
    const std::string script = SourceTreePath("tests/fileio/movies/movie_claims.py");
    ASSERT_EQ(run_command("/usr/bin/python3 -I " + script + " huge-webm " + At("huge.webm")), "");
    ASSERT_EQ(run_command("/usr/bin/python3 -I " + script + " many-mp4 " + At("small.mp4") + " " +
                          At("many.mp4")),
              "");
    ASSERT_EQ(run_command("/usr/bin/python3 -I " + script + " huge-mp4 " + At("small.mp4") + " " +
                          At("huge.mp4")),
              "");
    struct Case {
        const char* name;
        MovieError error;
    } cases[] = {{"huge.webm", MovieError::TooLarge},
                 {"many.mp4", MovieError::TooLarge},
                 {"huge.mp4", MovieError::TooLarge}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ifstream in(At(c.name), std::ios::binary);
        MovieReader reader;
        EXPECT_FALSE(reader.open(in));
        EXPECT_EQ(reader.error(), c.error);
        std::vector<UInt32> px;
        EXPECT_FALSE(reader.next_frame(px));
        EXPECT_TRUE(px.empty());
    }
    // The unpatched file still opens: the refusals are the claims'.
    std::ifstream in(At("small.mp4"), std::ios::binary);
    MovieReader reader;
    EXPECT_TRUE(reader.open(in));
}

TEST_F(MovieFiles, WhatIsNoMovieOrIsCutIsRefusedOrKeptUpToItsBreak) {
    std::istringstream text("not a movie at all, only words");
    MovieReader words;
    EXPECT_FALSE(words.open(text));
    EXPECT_EQ(words.error(), MovieError::NotAMovie);
    std::istringstream empty("");
    MovieReader nothing;
    EXPECT_FALSE(nothing.open(empty));
    MovieOptions o;
    o.kind = MovieKind::WebM;
    ASSERT_TRUE(Write(At("whole.webm"), 8, 32, 32, o));
    std::ifstream whole(At("whole.webm"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
    // Cut to its first bytes: no frame comes; cut in its frames: the first frames still do.
    for (size_t keep : {size_t(40), bytes.size() * 2 / 3}) {
        SCOPED_TRACE(keep);
        std::istringstream cut(bytes.substr(0, keep));
        MovieReader reader;
        std::vector<UInt32> px;
        int frames = 0;
        if (reader.open(cut))
            while (reader.next_frame(px)) ++frames;
        EXPECT_LT(frames, 8);
        if (keep > 40) {
            EXPECT_GT(frames, 0);
        }
    }
}

TEST_F(MovieFiles, AMovieBecomesAFrameStackAndAFrameStackAMovie) {
    MovieOptions o;
    o.frames_per_second = 10;
    o.quality = 90;
    ASSERT_TRUE(Write(At("in.mp4"), 5, 40, 48, o));
    std::ifstream in(At("in.mp4"), std::ios::binary);
    long frames = 0;
    ASSERT_EQ(import_movie(in, TKVStringUTF8(At("in.frm").c_str()), &frames), MovieError::None);
    EXPECT_EQ(frames, 5);
    multiframe_file* stack = open_multiframe_file(TKVStringUTF8(At("in.frm").c_str()), false, 1, 0);
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->header.frame_count, 5);
    EXPECT_EQ(stack->header.height, 40);
    EXPECT_EQ(stack->header.width, 48);
    // The stack keeps the movie's rate past its header; its frames lie after it.
    EXPECT_EQ(stack->header.rate, 10 << 16);
    EXPECT_EQ(stack->header.header_size, kFrameStackHeaderSize + kFrameStackRateSize);
    // The file ends after its last frame, and the disk room had ahead of the frames is given
    // back: it holds no more than its length and a block.
    struct stat st {};
    ASSERT_EQ(stat(At("in.frm").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, stack->frame_offset(5));
    EXPECT_LE(SInt64(st.st_blocks) * 512, SInt64(st.st_size) + st.st_blksize);
    std::vector<UInt32> px;
    for (SInt32 k = 0; k < 5; ++k) {
        ASSERT_TRUE(load_pixels_from_file(stack, k, px));
        EXPECT_LT(MeanError(px, Frame(k, 40, 48)), 8.0) << k;
    }
    for (MovieKind kind : {MovieKind::MP4, MovieKind::WebM}) {
        o.kind = kind;
        const std::string out = At(kind == MovieKind::MP4 ? "out.mp4" : "out.webm");
        ASSERT_EQ(export_frame_stack(stack, out, o), MovieError::None);
        EXPECT_NE(Probe(out).find(",48,40,5\n"), std::string::npos) << Probe(out);
    }
    close_multiframe_file(stack);
    delete stack;
    // A stop asked by the progress leaves no frame stack behind.
    std::ifstream again(At("in.mp4"), std::ios::binary);
    EXPECT_EQ(import_movie(again, TKVStringUTF8(At("stopped.frm").c_str()), &frames,
                           [](void*, long done, long) { return done < 2; }),
              MovieError::Stopped);
    std::ifstream gone(At("stopped.frm"));
    EXPECT_FALSE(gone.good());
}

// A movie of more frames than a frame stack holds is refused whole, the same whether its
// container says how many (MP4) or not (WebM): never opened cut short. One of just as many
// frames as a stack holds opens whole. (The most is lowered here to the movies' eight frames.)
TEST_F(MovieFiles, AMovieOfMoreFramesThanAStackHoldsIsRefusedWhetherItsContainerCountsOrNot) {
    for (MovieKind kind : {MovieKind::WebM, MovieKind::MP4}) {
        const bool webm = kind == MovieKind::WebM;
        SCOPED_TRACE(webm ? "WebM" : "MP4");
        MovieOptions o;
        o.kind = kind;
        const std::string movie = At(webm ? "eight.webm" : "eight.mp4");
        ASSERT_TRUE(Write(movie, 8, 16, 16, o));
        for (const long most : {7L, 8L}) {
            SCOPED_TRACE(most);
            const std::string stack =
                At("eight" + std::to_string(most) + (webm ? "w" : "m") + ".frm");
            std::ifstream in(movie, std::ios::binary);
            long frames = -1;
            const MovieError e =
                import_movie(in, TKVStringUTF8(stack.c_str()), &frames, nullptr, nullptr, most);
            EXPECT_EQ(e, most == 8 ? MovieError::None : MovieError::TooLarge);
            EXPECT_EQ(frames, most == 8 ? 8 : 0);
            EXPECT_EQ(std::filesystem::exists(stack), most == 8);
        }
        // The reader gives the frames a stack holds, then says the movie is too large.
        std::ifstream in(movie, std::ios::binary);
        MovieReader reader(5);
        if (webm) {
            ASSERT_TRUE(reader.open(in));
            std::vector<UInt32> px;
            int given = 0;
            while (reader.next_frame(px)) ++given;
            EXPECT_EQ(given, 5);
        } else {
            EXPECT_FALSE(reader.open(in));  // refused from the header's count
        }
        EXPECT_EQ(reader.error(), MovieError::TooLarge);
    }
}

// A movie saved over one already there is written beside it: a write the disk cannot take
// (files limited to a few thousand bytes) and one stopped half-way leave the old movie byte for
// byte, and nothing beside it.
TEST_F(MovieFiles, AWriteThatFailsOrStopsLeavesTheOldMovieWhole) {
    MovieOptions o;
    o.quality = 100;
    ASSERT_TRUE(Write(At("old.mp4"), 3, 16, 16, o));
    const auto bytes = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::string old = bytes(At("old.mp4"));
    ASSERT_FALSE(old.empty());
    // Noise, which no codec makes small.
    std::vector<UInt32> noise(size_t(96) * 128);
    UInt32 seed = 7;
    for (UInt32& p : noise) p = 0xFF000000u | ((seed = seed * 1664525u + 1013904223u) >> 8);
    for (bool full : {true, false}) {
        SCOPED_TRACE(full ? "full disk" : "stopped");
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        if (full) {
            signal(SIGXFSZ, SIG_IGN);
            rlimit small = saved;
            small.rlim_cur = 3000;
            setrlimit(RLIMIT_FSIZE, &small);
        }
        bool finished = false;
        {
            MovieWriter writer;
            if (writer.open(At("old.mp4"), 96, 128, o)) {
                for (int k = 0; k < 6; ++k) writer.add_frame(noise.data());
                if (full) finished = writer.finish();
            }
        }
        if (full) {
            setrlimit(RLIMIT_FSIZE, &saved);
            signal(SIGXFSZ, SIG_DFL);
        }
        EXPECT_FALSE(finished);
        EXPECT_EQ(bytes(At("old.mp4")), old);
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(tmp.path()))
            names.push_back(e.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"old.mp4"});
    }
}

class VideoCapture : public DocumentTest {
protected:
    void TearDown() override {
        if (grabbed) dispose_picture(grabbed);
        DocumentTest::TearDown();
    }
    static canvas* Make(short h, short w) { return make_picture(h, w, "", 0xFFFFFFFF, false); }
    canvas* grabbed = nullptr;
    TestTempFolder tmp;
};

TEST_F(VideoCapture, AFrameOfTheSourceBecomesANewDocumentsPixels) {
    // A movie fed through the capture's frame path in place of a device.
    MovieWriter writer;
    MovieOptions o;
    o.quality = 95;
    ASSERT_TRUE(writer.open(tmp / "camera.mp4", 30, 44, o));
    for (int k = 0; k < 3; ++k) ASSERT_TRUE(writer.add_frame(Frame(k, 30, 44).data()));
    ASSERT_TRUE(writer.finish());
    std::unique_ptr<VideoSource> source = open_movie_source(tmp / "camera.mp4");
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->height(), 30);
    EXPECT_EQ(source->width(), 44);
    grabbed = grab_video_frame(*source, Make);
    ASSERT_NE(grabbed, nullptr);
    ASSERT_EQ(grabbed->height, 30);
    ASSERT_EQ(grabbed->width, 44);
    std::vector<UInt32> px(30 * 44);
    for (short y = 0; y < 30; ++y) RIP_pb_get(grabbed->pd, y, 0, 44, px.data() + size_t(y) * 44);
    EXPECT_LT(MeanError(px, Frame(0, 30, 44)), 8.0);
    // Without a document to put it in, nothing is grabbed.
    EXPECT_EQ(grab_video_frame(*source, [](short, short) -> canvas* { return nullptr; }), nullptr);
    EXPECT_EQ(open_movie_source(tmp / "missing.mp4"), nullptr);
}

TEST_F(VideoCapture, WithoutACaptureDeviceNoneIsFound) {
    // Names of devices that are no devices: a plain file and a folder.
    std::ofstream(tmp / "video0") << "not a device";
    std::filesystem::create_directories(tmp / "video1");
    EXPECT_TRUE(find_video_devices(tmp.path()).empty());
    EXPECT_TRUE(find_video_devices(tmp / "no-such-folder").empty());
    std::string why;
    EXPECT_EQ(open_video_device(tmp / "video0", &why), nullptr);
    EXPECT_FALSE(why.empty());
}

TEST(MovieLibraries, AreNotLoadedWithTheProgramButByTheFirstMovieAndThenOnce) {
    EXPECT_FALSE(kMovieLibrariesMappedAtStart);
    const MovieLibraries* before = movie_libraries_if_open();
    // The first movie asked for opens them, whatever the file turns out to be.
    std::istringstream words("not a movie at all");
    MovieReader reader;
    EXPECT_FALSE(reader.open(words));
    EXPECT_EQ(reader.error(), MovieError::NotAMovie);
    const MovieLibraries* opened = movie_libraries_if_open();
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(MovieLibrariesMapped());
    // Once: every later call has the same entries, and an earlier open had them too.
    EXPECT_EQ(movie_libraries(), opened);
    if (before) {
        EXPECT_EQ(before, opened);
    }
    EXPECT_NE(opened->avformat_open_input, nullptr);
    EXPECT_NE(opened->sws_scale, nullptr);
}

TEST(MovieFileNames, TheKindsOfMovieAreKnownByTheirExtension) {
    for (const char* yes : {"a.mp4", "b.WEBM", "dir.x/c.mov", "d.m4v", "e.mkv", "f.avi"})
        EXPECT_TRUE(is_movie_file_name(yes)) << yes;
    for (const char* no : {"a.png", "mp4", "dir.mp4/file", "b.mp4.frm", ""})
        EXPECT_FALSE(is_movie_file_name(no)) << no;
}

}  // namespace
