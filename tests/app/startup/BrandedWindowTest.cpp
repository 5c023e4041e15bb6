/*
 * Checks the splash screen from its layout file through to the pixels in its port and on the
 * screen. A test points the contents manager at the shipped resources, for a splash with a
 * picture, or at a folder the fixture writes, for a layout alone. ShowSplash then makes the
 * current splash, set_splash_screen_info writes its lines, CloseSplash hides it and DisposeSplash
 * frees it. The current splash, the window manager and the contents folders outlive a test, so the
 * fixture sets them up and clears them around it. The blending test paints a plain buffer of
 * pixels through a small subclass instead.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "SourceTree.h"
#include "app/contents/ContentsManager.h"
#include "app/resources/LocalizedResources.h"
#include "app/startup/BrandedWindow.h"
#include "framework/strings/StringTable.h"
#include "platform/events/Events.h"
#include "platform/qd/PNGImages.h"
#include "platform/system/PlatformApp.h"
#include "tests/support/platform/ScreenTesting.h"
#include "tests/support/platform/TempFolder.h"
#include "tests/support/platform/TestApplication.h"
#include "tests/support/platform/WindowTesting.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/WindowsInternal.h"

namespace {

class BrandedWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here skips the test body, but TearDown still runs, so the calls there
        // must cope with a set-up that stopped at this line.
        ASSERT_TRUE(StartTestApplication());
        WMResetForTests();
        InitWindows();
        // The centring test relies on this width: half of 1024 is the 512 it expects.
        SetScreenSize(1024, 768, 22);
        install_localized_resources();
        ContentsManager::GetInstance().SetUserFolder(tmp_ / "user");
    }
    void TearDown() override {
        // The splash goes first, while the window manager still knows its window; the reset below
        // would otherwise come before the window is disposed. It also clears up after a test that
        // stopped at a failed ASSERT.
        DisposeSplash();
        ContentsManager::GetInstance().SetInstallFolder("");
        ContentsManager::GetInstance().SetUserFolder("");
        WMResetForTests();
        PlatformEndApplication();
    }
    // An installation folder whose splash folder holds only this layout.
    void LayoutOnly(const std::string& xml) {
        // mkdir makes one level at a time, so the folders are made from the outside in. The
        // install folder is set last, once the layout file is closed and can be read in full.
        const std::string folder = tmp_ / "install/Splash Screen/Default";
        ::mkdir((tmp_ / "install").c_str(), 0700);
        ::mkdir((tmp_ / "install/Splash Screen").c_str(), 0700);
        ::mkdir(folder.c_str(), 0700);
        FILE* f = std::fopen((folder + "/splash.layout").c_str(), "w");
        std::fputs(xml.c_str(), f);
        std::fclose(f);
        ContentsManager::GetInstance().SetInstallFolder(tmp_ / "install");
    }
    // googletest builds a new fixture object for each test, so the user and install folders of one
    // test are not those of another.
    TestTempFolder tmp_;
};

// What the window's port holds in the line's box, row by row.
std::vector<UInt32> port_pixels(const CBrandedWindow& window, const TextItem& item) {
    // Reads the port and not the screen, so no event calls are needed first. The right and bottom
    // edges are left out: a box of 100 by 30 gives 3000 values.
    const PixMap* pm = *GetPortPixMap(GetWindowPort(window.window()));
    std::vector<UInt32> out;
    for (int v = item.top; v < item.bottom; ++v)
        for (int h = item.left; h < item.right; ++h)
            out.push_back(GetPixel32(pm, short(h), short(v)));
    return out;
}

}  // namespace

TEST_F(BrandedWindow, TheSplashScreenShowsItsPictureAndLinesCentredUntilItIsDisposed) {
    ContentsManager::GetInstance().SetInstallFolder(SourceTreePath("resources"));
    ASSERT_TRUE(ShowSplash());
    CSplashScreen* splash = CurrentSplash();
    ASSERT_NE(splash, nullptr);
    ASSERT_NE(splash->picture(), nullptr);
    Rect content;
    GetWindowBounds(splash->window(), kWindowContentRgn, &content);
    EXPECT_EQ(content.right - content.left, splash->picture()->width);
    EXPECT_EQ(content.bottom - content.top, splash->picture()->height);
    // The halving drops a fraction when the sum of the edges is odd, hence the tolerance of one
    // pixel.
    EXPECT_NEAR((content.left + content.right) / 2, 512, 1);
    EXPECT_TRUE(IsWindowVisible(splash->window()));
    EXPECT_EQ(splash->item(CBrandedWindow::kVersion).text, CBrandedWindow::BuildVersionString());
    EXPECT_EQ(splash->item(CBrandedWindow::kCopyright).text,
              Vexlo::Lumivar::Framework::String::Table::instance().getString(L"Branding", L"Copyright"));
    EXPECT_EQ(splash->item(CBrandedWindow::kCopyright).left, 30);  // from the layout
    // An empty message leaves its line.
    set_splash_screen_info(L"Starting", L"");
    // With the first argument empty here and the second empty in the call before, both lines must
    // end up with their own text.
    set_splash_screen_info(L"", L"Brushes");
    EXPECT_EQ(splash->item(CBrandedWindow::kMajorMessage).text, L"Starting");
    EXPECT_EQ(splash->item(CBrandedWindow::kMinorMessage).text, L"Brushes");
    // The screen shows the picture where nothing is written over it, and ink in the lines.
    EventRecord event;
    // The checks below read the screen and not the port, so the event loop gets a few turns before
    // the grab.
    for (int i = 0; i < 3; ++i) GetNextEvent(everyEvent, &event);
    ScreenPixels shot;
    ASSERT_TRUE(GrabScreen(&shot));
    WritePixelsPNG(shot, tmp_ / "splash.png");
    // The index is row 5, column 5 of the picture, the same point as the offset from the content's
    // corner. The mask drops the coverage byte, leaving the colour to compare.
    EXPECT_EQ(shot.at(content.left + 5, content.top + 5),
              splash->picture()->pixels[5 * splash->picture()->width + 5] & 0xFFFFFF);
    const TextItem& major = splash->item(CBrandedWindow::kMajorMessage);
    std::set<UInt32> colours;
    for (int v = major.top; v < major.bottom; ++v)
        for (int h = major.left; h < major.right; ++h)
            colours.insert(shot.at(content.left + h, content.top + v));
    // This shows that the box is not flat, and says nothing of which words are in it; the
    // comparisons of written and blank pixels below settle that.
    EXPECT_GT(colours.size(), 2u);
    // Each message draws the window again from its picture: a line written over leaves
    // nothing of the words before it.
    auto line_pixels = [&](const TextItem& item) { return port_pixels(*splash, item); };
    const std::vector<UInt32> written = line_pixels(major);
    // A space is needed to blank the line, because an empty message would leave "Starting" in
    // place.
    set_splash_screen_info(L" ", L"");
    const std::vector<UInt32> blank = line_pixels(major);
    EXPECT_NE(blank, written);
    set_splash_screen_info(L"Starting", L"");
    // Equality with the first writing shows that nothing builds up: smooth edges drawn twice over
    // the same ink would come out darker.
    EXPECT_EQ(line_pixels(major), written);
    set_splash_screen_info(L" ", L"");
    EXPECT_EQ(line_pixels(major), blank);
    // The window reference is copied out first, since the splash object must not be used once it
    // is disposed.
    WindowRef window = splash->window();
    DisposeSplash();
    EXPECT_EQ(CurrentSplash(), nullptr);
    EXPECT_FALSE(IsValidWindowPtr(window));
    DisposeSplash();  // nothing when there is none
}

// A splash screen closed leaves the screen at once and is freed by the next disposal.
TEST_F(BrandedWindow, AClosedSplashScreenLeavesTheScreenAtOnceAndIsFreedWhenDisposed) {
    ContentsManager::GetInstance().SetInstallFolder(SourceTreePath("resources"));
    ASSERT_TRUE(ShowSplash());
    // Kept here because CurrentSplash gives null after the close, while the window itself lives on
    // until the disposal.
    WindowRef window = CurrentSplash()->window();
    Rect content;
    GetWindowBounds(window, kWindowContentRgn, &content);
    // Point takes the vertical coordinate first.
    const Point middle = {short((content.top + content.bottom) / 2),
                          short((content.left + content.right) / 2)};
    EventRecord event;
    auto shown_at_middle = [&] {
        for (int i = 0; i < 3; ++i) GetNextEvent(everyEvent, &event);
        ScreenPixels shot;
        // EXPECT and not ASSERT: a failed ASSERT returns without a value, which does not compile
        // in a lambda that returns a pixel.
        EXPECT_TRUE(GrabScreen(&shot));
        return shot.at(middle.h, middle.v);
    };
    const UInt32 with_splash = shown_at_middle();
    CloseSplash();
    EXPECT_EQ(CurrentSplash(), nullptr);
    // Between the close and the disposal the window is hidden but still valid, so closing must not
    // free it.
    EXPECT_TRUE(IsValidWindowPtr(window));
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_NE(shown_at_middle(), with_splash);
    // Start-up code may still report progress after the close; with no current splash the call
    // must simply return.
    set_splash_screen_info(L"nobody", L"shows this");
    CloseSplash();  // nothing when none shows
    DisposeSplash();
    EXPECT_FALSE(IsValidWindowPtr(window));
}

TEST_F(BrandedWindow, WithoutItsPictureTheSplashScreenDoesNotShowAndIsGone) {
    // The folder has a layout but no splash.png, so the missing picture alone makes ShowSplash
    // fail.
    LayoutOnly("<layout/>");
    EXPECT_FALSE(ShowSplash());
    EXPECT_EQ(CurrentSplash(), nullptr);
    set_splash_screen_info(L"nobody", L"shows this");
}

TEST_F(BrandedWindow, TheLayoutChoosesItsElementsByPlatformAndPlacesTheLines) {
    LayoutOnly(R"(<splash>
      <major-message platform="win"><layout x="1" y="2" width="3" height="4"/></major-message>
      <major-message><font size="18" face="No Such Face"/><color red="255" green="1" blue="2" alpha="300"/>
        <layout x="10" y="20" width="100" height="30"/></major-message>
      <minor-message platform="mac"><layout x="5" y="6" width="7" height="8"/></minor-message>
      <minor-message platform="mac"><layout x="50" y="60" width="70" height="80"/></minor-message>
      <gloryshots platform="mac">
        <source x="1.5" y="2" width="100" height="50"/>
        <destination order="1" index="3" x="10" y="20" width="30.5" height="40"/>
        <destination order="7" index="9" x="1" y="1" width="1" height="1"/>
      </gloryshots>
    </splash>)");
    // Built directly and not through ShowSplash, which gives no splash without a picture. Init is
    // what reads the layout.
    CSplashScreen splash;
    splash.Init();
    const TextItem& major = splash.item(CBrandedWindow::kMajorMessage);
    // The element for "win" is passed over and the one naming no platform is taken. Its x, y,
    // width and height become edges: 10 + 100 = 110 and 20 + 30 = 50.
    EXPECT_EQ((std::vector<int>{major.left, major.top, major.right, major.bottom}),
              (std::vector<int>{10, 20, 110, 50}));
    EXPECT_FLOAT_EQ(major.size, 18.0f);
    EXPECT_EQ(major.face, "No Such Face");
    // Alpha 300 is 0x12C, which keeps 0x2C; red, green and blue follow as FF, 01 and 02.
    EXPECT_EQ(major.color, 0x2CFF0102u);  // the low 8 bits of each
    const TextItem& minor = splash.item(CBrandedWindow::kMinorMessage);
    // Both minor-message elements match the platform, and the first one wins over the one at 50.
    EXPECT_EQ(minor.left, 5);
    // No copyright element: its line stays empty and as it started.
    EXPECT_TRUE(splash.item(CBrandedWindow::kCopyright).text.empty());
    EXPECT_EQ(splash.item(CBrandedWindow::kCopyright).top, 365);
    const CSplashScreen::Thumbnails& t = splash.thumbnails();
    EXPECT_FLOAT_EQ(t.source.x, 1.5f);
    // The order attribute picks the slot and index is the value stored there, so order 1 with
    // index 3 fills slot 1.
    EXPECT_EQ(t.indices[1], 3);
    EXPECT_FLOAT_EQ(t.destinations[1].width, 30.5f);
    // The opening numbered 7 does not exist.
    EXPECT_EQ(t.indices[0], 0);
    EXPECT_EQ(t.indices[3], 0);
    EXPECT_FALSE(splash.DoDialog(true));  // no picture
}

TEST_F(BrandedWindow, SamplesAreTheFourNamedAtFirstOrFourDifferentAtRandom) {
    // The orders map to indices 2, 0, 3, 1. This is not its own inverse: reading the mapping
    // backwards would give b, d, a, c in place of c, a, d, b.
    LayoutOnly(R"(<s><gloryshots platform="mac">
      <destination order="0" index="2"/><destination order="1" index="0"/>
      <destination order="2" index="3"/><destination order="3" index="1"/></gloryshots></s>)");
    CSplashScreen splash;
    splash.Init();
    const std::vector<std::string> four = {"a.jpg", "b.jpg", "c.jpg", "d.jpg"};
    std::vector<std::string> chosen;
    ASSERT_TRUE(splash.GetInitialImages(four, chosen));
    EXPECT_EQ(chosen, (std::vector<std::string>{"c.jpg", "a.jpg", "d.jpg", "b.jpg"}));
    EXPECT_FALSE(splash.GetInitialImages({"a.jpg", "b.jpg", "c.jpg"}, chosen));
    CSplashScreen::GetRandomImages(four, chosen);
    // The random order cannot be foreseen, so a sorted copy is compared; a name chosen twice would
    // leave another out and fail.
    std::vector<std::string> sorted = chosen;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, four);
    // The output still holds four names from the call before, so this also shows that too short a
    // list clears it.
    CSplashScreen::GetRandomImages({"a.jpg", "b.jpg", "c.jpg"}, chosen);
    EXPECT_TRUE(chosen.empty());
    // Until the user folder holds the settings the program has not run for this user.
    EXPECT_TRUE(CSplashScreen::IsFirstLaunch());
}

namespace {

// A branded window of the picture alone, to paint what lies under its lines.
class PictureOnly : public CBrandedWindow {
public:
    // Fills the base class's own picture_, so the base's drawing code runs unchanged with no file
    // read.
    explicit PictureOnly(PNGImage picture) {
        picture_ = std::make_unique<PNGImage>(std::move(picture));
    }
    bool DoDialog(bool) override { return false; }
    std::string GetString(file_name_id) override { return std::string(); }
};

}  // namespace

TEST_F(BrandedWindow, ThePictureGoesOverWhatLiesBeneathByItsCoverageAsThePlainBlendGives) {
    // Every coverage, over colours and coverages beneath that differ from pixel to pixel.
    PNGImage picture;
    // The column is the coverage, 0 to 255, and the three rows pair it with different colours, 768
    // pixels in all.
    picture.width = 256;
    picture.height = 3;
    std::vector<UInt32> beneath;
    for (int row = 0; row < picture.height; ++row)
        for (UInt32 a = 0; a < 256; ++a) {
            const UInt32 rgb = (a * 2654435761u >> 8) & 0xFFFFFF;
            // The row's pattern reaches 0xA2A2A2 at most, so it stays in the low 24 bits and
            // leaves the coverage alone.
            picture.pixels.push_back(a << 24 | (rgb ^ UInt32(row) * 0x515151u));
            beneath.push_back((a * 40503u + UInt32(row) * 977u) * 2246822519u);
        }
    std::vector<UInt32> painted = beneath;
    // Painting changes the buffer in place, so a copy is painted and the original kept to work out
    // the expected values.
    PictureOnly(picture).DrawWindowBackground(painted);
    for (size_t i = 0; i < beneath.size(); ++i) {
        const UInt32 src = picture.pixels[i], dst = beneath[i], a = src >> 24;
        UInt32 want = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
            const UInt32 s = (src >> shift) & 0xFF, d = (dst >> shift) & 0xFF;
            // Adding 127 before dividing rounds to the nearest value. With s = 200, d = 100 and a
            // = 128 the sum is 25600 + 12700 + 127 = 38427, which gives 150. Coverage 0 gives back
            // d and 255 gives s.
            want |= std::min<UInt32>(255, (s * a + d * (255 - a) + 127) / 255) << shift;
        }
        // Coverage adds up instead of blending: 128 over 64 gives 128 + (64 * 127 + 127) / 255 =
        // 160.
        want |= std::min<UInt32>(255, a + ((dst >> 24) * (255 - a) + 127) / 255) << 24;
        ASSERT_EQ(painted[i], want) << "pixel " << i << ", coverage " << a;
    }
}

TEST_F(BrandedWindow, TheSplashScreenGivenItsFirstLineShowsItInItsFirstDrawing) {
    ContentsManager::GetInstance().SetInstallFolder(SourceTreePath("resources"));
    // Looks up the current splash at each call, because the test disposes one and shows another
    // between calls.
    auto major_line = [] {
        return port_pixels(*CurrentSplash(), CurrentSplash()->item(CBrandedWindow::kMajorMessage));
    };
    ASSERT_TRUE(ShowSplash());
    const std::vector<UInt32> blank = major_line();
    set_splash_screen_info(L"Starting", L"");
    const std::vector<UInt32> written = major_line();
    DisposeSplash();
    ASSERT_TRUE(ShowSplash(L"Starting"));
    EXPECT_EQ(CurrentSplash()->item(CBrandedWindow::kMajorMessage).text, L"Starting");
    // No message is set after this second ShowSplash, so the words can have come only from the
    // line passed to it.
    EXPECT_EQ(major_line(), written);
    EXPECT_NE(major_line(), blank);
}

// A splash picture read ahead is the one the splash screen shows when its picture is still found
// where it was read from; found elsewhere by then, or read ahead for a splash screen that did not
// show, it is not used.
TEST_F(BrandedWindow, TheSplashPictureReadAheadIsShownOnlyWhenStillFoundWhereItWasRead) {
    const std::string shipped = SourceTreePath("resources");
    PNGImage shipped_picture;
    ASSERT_TRUE(ReadPNGImage(shipped + "/Splash Screen/Default/splash.png", &shipped_picture));
    // Another installation, whose picture is 40 x 30 of one colour.
    LayoutOnly("<layout/>");
    std::vector<UInt8> png;
    ASSERT_TRUE(EncodePNG(
        40, 30, false, [](int, UInt32* row) { std::fill(row, row + 40, 0xFF336699u); }, png));
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // case reads it.
    std::ofstream(tmp_ / "install/Splash Screen/Default/splash.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    const std::string other = tmp_ / "install";
    struct Case {
        const char* what;
        std::string read_from, shown_from;
        bool dispose_between;
        int width;
    };
    const Case cases[] = {
        {"read ahead from the same place", shipped, shipped, false, shipped_picture.width},
        {"the installation moved after the read", shipped, other, false, 40},
        {"the other installation read ahead", other, other, false, 40},
        {"the installation moved back after the read", other, shipped, false,
         shipped_picture.width},
        {"disposed before showing", other, shipped, true, shipped_picture.width},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ContentsManager::GetInstance().SetInstallFolder(c.read_from);
        ReadSplashPictureAhead();
        // Disposal must drop a picture read ahead even though no splash was shown.
        if (c.dispose_between) DisposeSplash();
        ContentsManager::GetInstance().SetInstallFolder(c.shown_from);
        ASSERT_TRUE(ShowSplash());
        const PNGImage* shown = CurrentSplash()->picture();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->width, c.width);
        // A width of 40 marks the one-colour picture; comparing the pixels as well rules out a
        // right size with wrong contents.
        if (c.width == 40)
            EXPECT_EQ(shown->pixels, std::vector<UInt32>(40 * 30, 0xFF336699u));
        else
            EXPECT_EQ(shown->pixels, shipped_picture.pixels);
        // Leaves neither a splash nor a picture read ahead for the next case.
        DisposeSplash();
    }
}
