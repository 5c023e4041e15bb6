// The mixer's colour and pad files: their exact forms, reading them back, and the files that
// must leave the swatches or the pad as they were.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/Untiled/CPicture.h"
#include "brushes/mixer/CColorMixCanvas.h"
#include "brushes/mixer/MixerFiles.h"

namespace {

namespace fs = std::filesystem;
using Swatches = CColorMixCanvas::SwatchColours;

// Gives a reference into the global pad, so a test can both set and check a pixel. No bounds are
// checked here, and the row is narrowed to short; the pad is 1600 by 1600, so both indices run
// from 0 to 1599.
UInt32& pad_pixel(int row, int column) {
    return reinterpret_cast<UInt32*>(g_ColorMixCanvas.Canvas()->RowPointer(short(row)))[column];
}

// Binary mode keeps the pixel bytes and line ends as they are on disk, which the size and byte
// comparisons depend on. A file that cannot be opened gives an empty string.
std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Builds a pad file in memory. The width and height are written as given and never checked against
// the number of pixels, so a case can claim a size its data does not have. Without a background
// the whole line is left out.
std::vector<UInt8> pad_file(long w, long h, const std::vector<UInt32>& pixels, const char* background = nullptr) {
    std::string head = "Mixer File Version: 1\nScale: 2.000000,  PanX: 0.250000, PanY: 0.750000\n";
    if (background) head += background;
    head += "Mixer Width: " + std::to_string(w) + ",  Mixer Height: " + std::to_string(h) +
            "\nMixer Image Binary data (AARRGGBB):\n";
    std::vector<UInt8> bytes(head.begin(), head.end());
    // The shifts write the highest byte first whatever the machine's byte order: 0x80070809
    // becomes 80 07 08 09.
    for (UInt32 v : pixels)
        for (int shift : {24, 16, 8, 0}) bytes.push_back(UInt8(v >> shift));
    return bytes;
}

// The pad, the swatches and the two flags are globals that outlive a test, so they are put back
// both before and after each one.
class MixerFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(g_ColorMixCanvas.SetupColorMixCanvas(), kMixerNoErr);
        g_ColorMixCanvas.SetParams(1.0f, {0.5f, 0.5f}, 0xFFFFFFFB, false);
        Swatches& s = CColorMixCanvas::GetSwatchColours();
        s.Reset();
        g_fLoadedPrefs = false;
        g_fSomethingChanged = false;
        // The process id keeps test programs running at the same time out of each other's folder.
        // Tests in one process share the name, so TearDown must remove the folder.
        folder = fs::temp_directory_path() / ("mixer-files-" + std::to_string(::getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override {
        g_ColorMixCanvas.DoMixerPaletteClear(false);
        g_ColorMixCanvas.SetParams(1.0f, {0.5f, 0.5f}, 0xFFFFFFFB, false);
        CColorMixCanvas::GetSwatchColours().Reset();
        g_fLoadedPrefs = false;
        g_fSomethingChanged = false;
        fs::remove_all(folder);
    }
    fs::path folder;
};

TEST_F(MixerFiles, TheColourFileHasItsExactFormAndReadsBack) {
    const fs::path path = folder / "colours";
    ASSERT_TRUE(save_mixer_colors_file(path.string()));
    const std::string text = read_text(path);
    // Searching backwards from position 0 can match only at the start, so this checks how the text
    // begins.
    EXPECT_EQ(text.rfind("Swatches: 42\nR: 224, G: 29, B: 45\nR: 241, G: 167, B: 16\n", 0), 0u);
    EXPECT_NE(text.find("\nR: 255, G: 255, B: 255\n"), std::string::npos);
    // One header line and 42 swatch lines, each ended by a newline, make 43.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 43);

    Swatches& s = CColorMixCanvas::GetSwatchColours();
    s.SetColour(UInt16(0), 0x123456u);
    s.SetColour(UInt16(41), 0x010203u);
    ASSERT_TRUE(save_mixer_colors_file(path.string()));
    // Without this reset the checks below would pass even if the load did nothing.
    s.Reset();
    ASSERT_TRUE(load_mixer_colors_file(path.string()));
    EXPECT_EQ(s.GetColour(0), 0x123456u);
    EXPECT_EQ(s.GetColour(41), 0x010203u);
}

TEST_F(MixerFiles, ColourLinesFewOutOfRangeOrTooMany) {
    Swatches& s = CColorMixCanvas::GetSwatchColours();
    // Taken before the load, to show that a swatch beyond the last good line keeps its colour.
    const UInt32 third = s.GetColour(2);
    // A line with a value outside 0 to 255 is skipped; the next good line takes its swatch.
    const std::string few = "Swatches: 2\nR: 1, G: 2, B: 3\nR: 256, G: 0, B: 0\nR: 0, G: -1, B: 0\nR: 4, G: 5, B: 6\n";
    EXPECT_EQ(read_mixer_colors(few.data(), few.size()), 2);
    EXPECT_EQ(s.GetColour(0), 0x010203u);
    EXPECT_EQ(s.GetColour(1), 0x040506u);
    EXPECT_EQ(s.GetColour(2), third);
    EXPECT_FALSE(g_fSomethingChanged);  // the first load is no change

    std::string many;
    // These lines have no "Swatches:" header and are still read.
    for (int i = 0; i < 50; ++i) many += "R: " + std::to_string(i) + ", G: 0, B: 0\n";
    g_fLoadedPrefs = true;
    EXPECT_EQ(read_mixer_colors(many.data(), many.size()), 42);
    // The last swatch comes from the line with i = 41, which is 0x29 in red. The eight lines after
    // it have no swatch to go to.
    EXPECT_EQ(s.GetColour(41), 0x290000u);
    EXPECT_TRUE(g_fSomethingChanged);  // a load after the first is written back at quit
}

TEST_F(MixerFiles, ThePadFileHasItsExactFormAndReadsBack) {
    pad_pixel(0, 0) = 0xFF112233;
    // The last row and column, so this pixel must be the last four bytes of the file.
    pad_pixel(1599, 1599) = 0x80445566;
    g_ColorMixCanvas.SetParams(2.0f, {0.25f, 1.0f}, 0xFF0A141E, false);
    const fs::path path = folder / "pad";
    ASSERT_TRUE(save_mixer_scratch_file(path.string()));
    const std::string text = read_text(path);
    // The head is compared byte for byte, so its spacing and punctuation are part of the form. The
    // background 0xFF0A141E is written as decimal 10, 20, 30, without its alpha.
    const std::string head =
        "Mixer File Version: 1\nScale: 2.000000,  PanX: 0.250000, PanY: 1.000000\n"
        "Mixer Background -  R: 10, G: 20, B, 30\nMixer Width: 1600,  Mixer Height: 1600\n"
        "Mixer Image Binary data (AARRGGBB):\n";
    // Four bytes a pixel. This stops the test on a mismatch, because the substr calls below rely
    // on the length.
    ASSERT_EQ(text.size(), head.size() + 1600u * 1600u * 4u);
    EXPECT_EQ(text.substr(0, head.size()), head);
    EXPECT_EQ(text.substr(head.size(), 4), std::string("\xFF\x11\x22\x33", 4));
    EXPECT_EQ(text.substr(text.size() - 4), std::string("\x80\x44\x55\x66", 4));

    g_ColorMixCanvas.DoMixerPaletteClear(false);
    g_ColorMixCanvas.SetParams(1.0f, {0.5f, 0.5f}, 0xFFFFFFFB, false);
    ASSERT_EQ(load_mixer_scratch_file(path.string()), MixerPadRead::kRead);
    EXPECT_EQ(pad_pixel(0, 0), 0xFF112233u);
    EXPECT_EQ(pad_pixel(1599, 1599), 0x80445566u);
    EXPECT_FLOAT_EQ(g_ColorMixCanvas.Scale(), 2.0f);
    EXPECT_FLOAT_EQ(g_ColorMixCanvas.Pan().Y(), 1.0f);
    EXPECT_EQ(g_ColorMixCanvas.CanvasColor(), 0xFF0A141Eu);
}

TEST_F(MixerFiles, ASmallerPadGoesTopLeftOfTheClearedPadOpaqueOnDefaultPaper) {
    // Lies outside the 2 by 2 image, so it shows whether the rest of the pad was cleared.
    pad_pixel(10, 10) = 0xFFABCDEF;
    const auto bytes = pad_file(2, 2, {0xFF010203, 0xFF040506, 0, 0x80070809});
    ASSERT_EQ(read_mixer_pad(bytes.data(), bytes.size(), false), MixerPadRead::kRead);
    // Pixels run row by row: the second value lands at row 0, column 1 and the fourth at row 1,
    // column 1, with its alpha of 0x80 kept.
    EXPECT_EQ(pad_pixel(0, 1), 0xFF040506u);
    EXPECT_EQ(pad_pixel(1, 1), 0x80070809u);
    EXPECT_EQ(pad_pixel(10, 10), 0u);
    EXPECT_EQ(g_ColorMixCanvas.CanvasColor(), 0xFFFFFFF0u);  // no background line: opaque paper
}

TEST_F(MixerFiles, PadFilesThatLeaveThePadAsItWas) {
    pad_pixel(3, 3) = 0xFF999999;
    // The sizes sit just past the limits: 1601 is one column too wide, and a 2 by 2 image needs 16
    // bytes where three pixels give 12.
    const struct {
        const char* what;
        std::vector<UInt8> bytes;
        MixerPadRead expected;
    } cases[] = {
        {"larger than the pad", pad_file(1601, 1, {}), MixerPadRead::kBadSize},
        {"no width", pad_file(0, 5, {}), MixerPadRead::kBadSize},
        {"negative height", pad_file(5, -2, {}), MixerPadRead::kBadSize},
        {"pixels short", pad_file(2, 2, {0xFF000000, 0xFF000000, 0xFF000000}), MixerPadRead::kTruncated},
        {"no header", std::vector<UInt8>{'x', '\n', 'y'}, MixerPadRead::kNothing},
    };
    // The pad is not reset between cases, so one that altered it would make the later ones fail
    // too.
    for (const auto& c : cases) {
        EXPECT_EQ(read_mixer_pad(c.bytes.data(), c.bytes.size(), false), c.expected) << c.what;
        EXPECT_EQ(pad_pixel(3, 3), 0xFF999999u) << c.what;
        // Files from pad_file ask for scale 2 ahead of the size line, so a scale still at 1 shows
        // that a refused file's settings are not applied either.
        EXPECT_FLOAT_EQ(g_ColorMixCanvas.Scale(), 1.0f) << c.what;
        EXPECT_FALSE(mixer_pad_read_error(c.expected).empty());
    }
    // A background out of range keeps the default; a zoom no command reaches keeps 1.
    std::string odd = "Scale: nan,  PanX: 7, PanY: 0.3\nMixer Background -  R: 300, G: 0, B, 0\n";
    // With no size line and no pixels the text still counts as read: usable settings are taken and
    // the pad's pixels stay.
    ASSERT_EQ(read_mixer_pad(reinterpret_cast<const UInt8*>(odd.data()), odd.size(), false), MixerPadRead::kRead);
    EXPECT_FLOAT_EQ(g_ColorMixCanvas.Scale(), 1.0f);
    // Each pan value is judged alone: 7 is refused and X stays at 0.5, while 0.3 is taken for Y.
    EXPECT_FLOAT_EQ(g_ColorMixCanvas.Pan().X(), 0.5f);
    EXPECT_FLOAT_EQ(g_ColorMixCanvas.Pan().Y(), 0.3f);
    EXPECT_EQ(g_ColorMixCanvas.CanvasColor(), 0xFFFFFFF0u);
    EXPECT_EQ(pad_pixel(3, 3), 0xFF999999u);
}

TEST_F(MixerFiles, QuitWritesOnlyChangesAndFirstUseReadsThemBack) {
    std::string failed;
    EXPECT_TRUE(ColorMixPersistData(folder.string(), &failed));
    EXPECT_FALSE(fs::exists(folder / kMixerPadFileName));  // nothing changed, nothing written

    // Set by hand, since pad_pixel writes straight to memory and cannot raise the flag.
    g_fSomethingChanged = true;
    CColorMixCanvas::GetSwatchColours().SetColour(UInt16(5), 0x0000FFu);
    pad_pixel(100, 200) = 0xFF00FF00;
    ASSERT_TRUE(ColorMixPersistData(folder.string(), &failed));
    EXPECT_FALSE(g_fSomethingChanged);
    // Only the files themselves are left: each was written beside and renamed over.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator{}), 2);

    // Puts the defaults back, so the values checked after the load can only have come from the
    // files.
    ResetColorMixer();
    EXPECT_EQ(pad_pixel(100, 200), 0u);
    EXPECT_EQ(CColorMixCanvas::GetSwatchColours().GetColour(5), 0x354F97u);
    load_mixer_files_at_first_use(folder.string(), "");
    EXPECT_TRUE(g_fLoadedPrefs);
    // The load replaced pixels and colours, yet as the first one it must not count as a change, or
    // the next quit would write the files again.
    EXPECT_FALSE(g_fSomethingChanged);
    EXPECT_EQ(pad_pixel(100, 200), 0xFF00FF00u);
    EXPECT_EQ(CColorMixCanvas::GetSwatchColours().GetColour(5), 0x0000FFu);
}

TEST_F(MixerFiles, AFailedWriteAtQuitIsToldAndTheMixerStaysChanged) {
    // Needed for the failure to show: with nothing changed, the call writes nothing and returns
    // true.
    g_fSomethingChanged = true;
    std::string failed;
    // The folder does not exist, so neither file can be written. Both names in the message show
    // that the first failure does not keep the second from being tried and reported.
    EXPECT_FALSE(ColorMixPersistData((folder / "not-there").string(), &failed));
    EXPECT_NE(failed.find(kMixerColorsFileName), std::string::npos);
    EXPECT_NE(failed.find(kMixerPadFileName), std::string::npos);
    // Were the flag cleared here, a later call would take the unsaved work as already written.
    EXPECT_TRUE(g_fSomethingChanged);
}

}  // namespace
