/*
 * Checks the font layer against the installed DejaVu faces, from listing to outlines. Several
 * tests find a face by family and style, open its file by path and face index, and compare
 * metrics, tables or drawn contours. The two loading tests reset the list so that the next look-up
 * counts as a first one. The closing test asks for family numbers and metrics through the
 * Pascal-string calls.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/fonts/Fonts.h"
#include "platform/fonts/PlatformFonts.h"

namespace {

// The setup installs DejaVu, so its faces are known.
const PlatformFontFace* FindFace(const std::string& family, const std::string& style) {
    for (const PlatformFontFace& f : PlatformFontFaces())
        if (f.family == family && f.style == style) return &f;
    return nullptr;
}

// Takes down an outline as text, one entry for each callback: a letter for its kind and the end
// point, as in L403,-170. Control points of curves are left out. The sink's functions capture
// nothing, so the recorder reaches them as the void pointer passed to Outline.
struct Recorder {
    std::vector<std::string> calls;
    long stopAt = -1;
    long Note(std::string s) {
        calls.push_back(std::move(s));
        // Zero lets the outline go on. The call whose number equals stopAt returns 99; the default
        // of -1 matches no size, so nothing is stopped.
        return long(calls.size()) == stopAt ? 99 : 0;
    }
    static std::string P(float x, float y) {
        return std::to_string(int(x)) + "," + std::to_string(int(y));
    }
    static PlatformOutlineSink Sink() {
        return {[](float x, float y, void* d) { return R(d)->Note("M" + P(x, y)); },
                [](float x, float y, void* d) { return R(d)->Note("L" + P(x, y)); },
                [](float, float, float x, float y, void* d) { return R(d)->Note("Q" + P(x, y)); },
                [](float, float, float, float, float x, float y, void* d) {
                    return R(d)->Note("C" + P(x, y));
                },
                [](void* d) { return R(d)->Note("Z"); }};
    }
    static Recorder* R(void* d) { return static_cast<Recorder*>(d); }
};

// A start loads the font configuration on a thread while the toolkit starts; the first
// look-up waits for it and lists what a look-up without it lists (asked twice: the second
// start is a no-op, not a second thread).
TEST(PlatformFonts, AConfigurationLoadedMeanwhileListsTheSameFaces) {
    const auto listed = [] {
        std::vector<std::string> names;
        // Copied into strings, so the lists can still be compared after a reset.
        for (const PlatformFontFace& f : PlatformFontFaces()) names.push_back(f.path + "#" + f.style);
        return names;
    };
    PlatformLoadFontConfigurationMeanwhile();
    PlatformFontsReset();
    const std::vector<std::string> meanwhile = listed();
    const short system = GetSysFont();
    PlatformLoadFontConfigurationMeanwhile();
    PlatformFontsReset();
    EXPECT_EQ(listed(), meanwhile);
    EXPECT_EQ(GetSysFont(), system);
    EXPECT_FALSE(meanwhile.empty());
}

// Another library's thread waits only for the configuration loaded meanwhile: with no loading
// started it goes on at once, and beside a first look-up, which waits for the whole loading and
// listing, both go on.
TEST(PlatformFonts, AnotherThreadWaitsForTheConfigurationLoadedMeanwhile) {
    std::thread before([] { PlatformAwaitFontConfiguration(); });
    before.join();
    PlatformLoadFontConfigurationMeanwhile();
    PlatformFontsReset();
    // Which of the two threads waits first is left open; a deadlock between them would show as a
    // hang.
    std::thread beside([] { PlatformAwaitFontConfiguration(); });
    EXPECT_FALSE(PlatformFontFaces().empty());
    beside.join();
    PlatformAwaitFontConfiguration();
}

TEST(PlatformFonts, ListsTheInstalledFacesByFamily) {
    const PlatformFontFace* book = FindFace("DejaVu Sans", "Book");
    const PlatformFontFace* bold = FindFace("DejaVu Sans", "Bold");
    const PlatformFontFace* italic = FindFace("DejaVu Sans", "Oblique");
    ASSERT_NE(book, nullptr);
    ASSERT_NE(bold, nullptr);
    ASSERT_NE(italic, nullptr);
    EXPECT_EQ(book->fullName, "DejaVu Sans");
    EXPECT_EQ(book->postscriptName, "DejaVuSans");
    EXPECT_EQ(book->outline, kOutlineQuadratic);
    EXPECT_EQ(book->weight, 400);
    EXPECT_EQ(bold->weight, 700);
    EXPECT_TRUE(italic->italic);
    EXPECT_FALSE(book->italic);
    EXPECT_EQ(book->familyNumber, bold->familyNumber);
    EXPECT_EQ(PlatformFamilyNumber("dejavu sans"), book->familyNumber);
    EXPECT_EQ(PlatformFamilyName(book->familyNumber), "DejaVu Sans");
    EXPECT_NE(PlatformFamilyNumber("DejaVu Serif"), book->familyNumber);
    // 0 means no such family here, yet given to PlatformFamilyName it stands for the system font,
    // as checked below.
    EXPECT_EQ(PlatformFamilyNumber("No Such Family"), 0);
    EXPECT_EQ(PlatformFamilyName(-5), "");
    EXPECT_NE(GetSysFont(), 0);
    EXPECT_EQ(PlatformFamilyName(0), PlatformFamilyName(GetSysFont()));

    // Style 1 asks for bold and 2 for italic. The pointers must be those of the listed faces, not
    // merely faces with equal contents.
    EXPECT_EQ(PlatformFaceForStyle(book->familyNumber, 0), book);
    EXPECT_EQ(PlatformFaceForStyle(book->familyNumber, 1), bold);
    EXPECT_EQ(PlatformFaceForStyle(book->familyNumber, 2), italic);
    EXPECT_EQ(PlatformFaceForStyle(-5, 0), nullptr);
}

TEST(PlatformFonts, MetricsKerningAndTables) {
    const PlatformFontFace* book = FindFace("DejaVu Sans", "Book");
    ASSERT_NE(book, nullptr);
    auto font = PlatformFont::Open(book->path, book->faceIndex);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->UnitsPerEm(), 2048);
    // At 2048 points one unit is one point.
    PlatformFontInfo info = font->Metrics(2048);
    EXPECT_EQ(info.ascent, 1901);
    EXPECT_EQ(info.descent, 483);
    EXPECT_EQ(info.widMax, 3838);
    EXPECT_EQ(info.leading, 0);
    EXPECT_EQ(font->Metrics(12).ascent, 11);  // 11.14
    // Kerning comes back as a fraction of an em, not in points: -131 units of 2048 is about
    // -0.064.
    EXPECT_FLOAT_EQ(font->Kerning('A', 'V'), -131 / 2048.0f);
    EXPECT_EQ(font->Kerning(0x10FFFD, 'V'), 0.0f);  // no glyph, no kerning
    std::vector<UInt8> name;
    EXPECT_TRUE(font->Table(FOUR_CHAR_CODE("name"), name));
    EXPECT_GT(name.size(), 6u);
    // The buffer still holds the table read above, so finding it empty shows that a failed look-up
    // clears it.
    EXPECT_FALSE(font->Table(FOUR_CHAR_CODE("zzzz"), name));
    EXPECT_TRUE(name.empty());
    EXPECT_FALSE(PlatformFont::Open("/no/such/font.ttf", 0));
}

TEST(PlatformFonts, OutlinesCloseEveryContour) {
    const PlatformFontFace* book = FindFace("DejaVu Sans", "Book");
    ASSERT_NE(book, nullptr);
    auto font = PlatformFont::Open(book->path, book->faceIndex);
    ASSERT_TRUE(font);
    Recorder r;
    PlatformGlyphMetrics m;
    ASSERT_EQ(font->Outline('L', 2048, Recorder::Sink(), &r, m), 0);
    // y grows downwards from the baseline, so the top of the letter is at -1493 and its foot at 0.
    // Six corners give seven points, because the line back to the start is sent before the close.
    EXPECT_EQ(r.calls,
              (std::vector<std::string>{"M201,-1493", "L403,-1493", "L403,-170", "L1130,-170",
                                        "L1130,0", "L201,0", "L201,-1493", "Z"}));
    EXPECT_EQ(m.advanceX, 1141);
    EXPECT_EQ(m.sideBearing, 201);

    Recorder o;
    ASSERT_EQ(font->Outline('O', 12, Recorder::Sink(), &o, m), 0);
    int moves = 0, closes = 0, curves = 0;
    // The letter O has an outer and an inner contour, so two moves must be matched by two closes.
    for (const std::string& c : o.calls) {
        moves += c[0] == 'M';
        closes += c[0] == 'Z';
        curves += c[0] == 'Q';
    }
    EXPECT_EQ(moves, 2);
    EXPECT_EQ(closes, 2);
    EXPECT_GT(curves, 0);
    EXPECT_EQ(o.calls.back(), "Z");

    Recorder stop;
    // The third callback, L403,-170, returns 99; Outline hands that value back and makes no fourth
    // call.
    stop.stopAt = 3;
    EXPECT_EQ(font->Outline('L', 2048, Recorder::Sink(), &stop, m), 99);
    EXPECT_EQ(stop.calls.size(), 3u);
    EXPECT_EQ(font->Outline(0x10FFFD, 12, Recorder::Sink(), &stop, m), -1);
}

}  // namespace

namespace {

TEST(ToolboxFonts, FamilyNumbersNamesAndMetrics) {
    short n = 0;
    // The length byte 11 is a literal of its own because D and e are hex digits and would be read
    // as part of the escape.
    GetFNum(reinterpret_cast<ConstStr255Param>("\x0B"
                                               "DejaVu Sans"),
            &n);
    EXPECT_EQ(n, PlatformFamilyNumber("DejaVu Sans"));
    EXPECT_NE(n, 0);
    Str255 name;
    GetFontName(n, name);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "DejaVu Sans");
    // The buffer still holds the last name, so a zero length shows that an empty one was written.
    GetFontName(-3, name);
    EXPECT_EQ(name[0], 0);
    short none = 7;
    GetFNum(reinterpret_cast<ConstStr255Param>("\x04"
                                               "Nope"),
            &none);
    EXPECT_EQ(none, 0);

    FontInfo info;
    ASSERT_EQ(FetchFontInfo(n, 2048, 0, &info), noErr);
    EXPECT_EQ(info.ascent, 1901);
    EXPECT_EQ(info.descent, 483);
    ASSERT_EQ(FetchFontInfo(n, 2048, 1, &info), noErr);  // the bold face is wider
    EXPECT_GT(info.widMax, 0);
    EXPECT_EQ(FetchFontInfo(-3, 12, 0, &info), kFMInvalidFontFamilyErr);
}

}  // namespace
