/*
 * Tests the font object, the ordered list that holds fonts, the adapter that passes outlines on to
 * callbacks, and the choice of a default font from a resource. Fonts are counted references: a
 * maker returns one, the list keeps its own, and the tests release theirs after inserting. The
 * list sorts by display name and holds one face for each display name and style, so inserting may
 * add, replace or drop a face. The last tests put a preference list into a resource file and let
 * the list pick its default from it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "FontTestSupport.h"
#include "core/files/FileTestSupport.h"
#include "core/fonts/FontList.h"
#include "core/fonts/GlyphOutline.h"
#include "core/fonts/MacFonts.h"
#include "core/fonts/OutlineAdapter.h"
#include "core/fonts/PreferredFonts.h"
#include "core/resources/KVResourceFile.h"
#include "platform/core/ByteOrder.h"
#include "tests/support/platform/TempFolder.h"

namespace {

// Returns a new font whose one reference belongs to the caller. A null style asks for a name built
// from the style bits, which also marks the font as having a derived name; the list treats such
// fonts as second choice.
TKVFont* MakeFont(const char* name, const char* display, const char* style, KVFontType type,
                  UInt32 styleBits = 0) {
    TKVFont* f = nullptr;
    TKVFont::Create(&f);
    f->SetName(TKVDynamicString(name));
    f->SetDisplayName(TKVDynamicString(display));
    if (style) f->SetStyleName(TKVDynamicString(style));
    f->SetFontType(type);
    f->SetFontStyle(styleBits);
    // Has to follow SetFontStyle, since the name is read off the bits set there.
    if (!style) f->FillinStyleNameFromStyle();
    return f;
}

std::string Name(const TKVFont* f) {
    TKVDynamicString s;
    f->GetName(s);
    return s;
}

std::string StyleName(const TKVFont* f) {
    TKVDynamicString s;
    f->GetStyleName(s);
    return s;
}

TEST(KVFont, DefaultsCopiesAndStyleNames) {
    TKVFont* f = nullptr;
    TKVFont::Create(&f);
    EXPECT_EQ(f->GetFontType(), kKVFontTypeOther);
    EXPECT_EQ(f->GetFontImp(), kKVFontImpNone);
    EXPECT_EQ(f->GetFontStyle(), kKVStyleUnset);
    EXPECT_EQ(f->GetSize(), 72.0f);
    EXPECT_EQ(f->GetWeight(), 400u);

    // No bits set gives "Regular", and the call adds a mark to the style saying that the name was
    // made up from the bits.
    f->SetFontStyle(0);
    f->FillinStyleNameFromStyle();
    EXPECT_EQ(StyleName(f), "Regular");
    EXPECT_EQ(f->GetFontStyle(), kKVStyleNameDerived);
    // Setting the style replaces the whole value, the mark included. As a name is already present
    // the call keeps it, even though it no longer fits the bits.
    f->SetFontStyle(0x223);
    f->FillinStyleNameFromStyle();  // a style name is already there
    EXPECT_EQ(StyleName(f), "Regular");

    TKVFont* g = MakeFont("N", "D", nullptr, kKVFontCubic, 0x223);
    // Four bits are set in 0x223 and each contributes one word, in a fixed order that puts the
    // weight first and Italic last.
    EXPECT_EQ(StyleName(g), "Light Bold Condensed Italic");
    EXPECT_EQ(g->GetFontStyle(), 0x223u | kKVStyleNameDerived);
    g->SetPostscriptName(TKVDynamicString("PS"));
    g->SetFontNum(12);

    // A copy takes the definition but not the style or PostScript names.
    IKVFont* copy = f;  // the out-parameter's old reference is released
    // Clone gives back the reference it finds in copy, so one is added for it to take. Without
    // this it would use up the reference f still needs, and the Release at the end would touch a
    // freed font.
    f->AddRef();
    g->Clone(&copy);
    ASSERT_NE(copy, nullptr);
    TKVDynamicString s;
    copy->GetName(s);
    EXPECT_EQ(std::string(s), "N");
    copy->GetStyleName(s);
    EXPECT_EQ(std::string(s), "");
    copy->GetPostscriptName(s);
    EXPECT_EQ(std::string(s), "");
    EXPECT_EQ(copy->GetFontNum(), 12);
    // The style bits are copied whole, with the mark for a derived name, even though the copy's
    // style name is empty.
    EXPECT_EQ(copy->GetFontStyle(), g->GetFontStyle());
    copy->Release();
    g->Release();
    f->Release();
}

TEST(KVFont, StyleConversionsAndMatching) {
    // Outline and shadow have different bits in the two schemes and are translated. The other bits
    // of 0x67 mean the same in both and pass through, while 0x80 and 0x100 have no counterpart and
    // are dropped.
    EXPECT_EQ(MacStyle2KVFontStyle(0x08), kKVStyleOutline);
    EXPECT_EQ(MacStyle2KVFontStyle(0x10), kKVStyleShadow);
    EXPECT_EQ(MacStyle2KVFontStyle(0x67), 0x67u);
    EXPECT_EQ(MacStyle2KVFontStyle(short(0x180)), 0u);
    // Bold gives 0x01 and outline 0x08. Light has no Mac bit and vanishes, so a style does not
    // always survive the trip there and back.
    EXPECT_EQ(KVFontStyle2MacStyle(kKVStyleOutline | kKVStyleBold | kKVStyleLight), 0x09);
    // The score is the number of the eight low bits that agree: 0x03 against 0x01 differ in one
    // bit and score 7, 0x00 against 0xFF differ in all and score 0.
    EXPECT_EQ(GetMatchingScore(0x01, 0x01), 8);
    EXPECT_EQ(GetMatchingScore(0x03, 0x01), 7);
    EXPECT_EQ(GetMatchingScore(0x00, 0xFF), 0);
}

// Gives each test an empty list and releases it afterwards. A derived fixture that has its own
// TearDown must call this one, or the list leaks.
class FontListTest : public ::testing::Test {
protected:
    void TearDown() override { list->Release(); }
    // Hands a font to the list and gives up the caller's reference. The expected result is true
    // when the face takes a new place and false when it meets one of the same display name and
    // style, whether it then replaces that one or is dropped.
    void Insert(TKVFont* f, bool want = true) {
        EXPECT_EQ(list->InsertFontOrdered(f), want);
        f->Release();
    }
    TFontList* list = new TFontList();
};

// Faces arriving in any order end in display-name order, each face of a name and style once,
// a cubic outline in place of a quadratic one: equal names, names differing in case or
// accents, one family in several styles and outlines, at the front, in the middle and last.
TEST_F(FontListTest, FacesInAnyOrderEndOrderedOnceEachWithTheirCubicOutlines) {
    struct Face {
        const char* name;
        const char* display;
        const char* style;
        KVFontType type;
    };
    const Face faces[] = {
        {"Mid TT", "Mid", "Regular", kKVFontQuadratic}, {"Mid PS", "Mid", "Regular", kKVFontCubic},
        {"Mid Bold", "Mid", "Bold", kKVFontQuadratic},  {"mid", "mid", "Regular", kKVFontQuadratic},
        {"Méd", "Méd", "Regular", kKVFontQuadratic},    {"Alpha", "Alpha", "Regular", kKVFontCubic},
        {"Alpha 2", "Alpha", "Regular", kKVFontQuadratic}, {"Zeta", "Zeta", "Italic", kKVFontQuadratic},
        {"Zeta B", "Zeta", "Italic", kKVFontCubic},     {"Aa", "Aa", "Regular", kKVFontQuadratic},
        {"Zz", "Zz", "Regular", kKVFontQuadratic},      {"Mid Light", "Mid", "Light", kKVFontCubic},
        {"Beta", "Beta", "Regular", kKVFontQuadratic},  {"Beta 2", "Beta", "Regular", kKVFontQuadratic},
    };
    // The expected result is worked out without the list: insert keeps the first entry of a name
    // and style, and a later cubic face upgrades its type. The fourteen faces come down to ten.
    // Names such as Beta and Beta 2 are left out of the comparison, because which of two equal
    // faces stays depends on the order of arrival.
    std::map<std::pair<std::string, std::string>, KVFontType> want;
    for (const Face& f : faces) {
        auto [at, fresh] = want.insert({{f.display, f.style}, f.type});
        if (!fresh && f.type == kKVFontCubic) at->second = kKVFontCubic;
    }
    std::vector<size_t> order(std::size(faces));
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Runs 28 orders, two for each face. Each round rotates the order left by the last one, and
    // odd rounds also reverse it, so the orders are varied but the same on every run.
    for (size_t round = 0; round < 2 * order.size(); ++round) {
        std::rotate(order.begin(), order.begin() + long(round % order.size()), order.end());
        if (round % 2) std::reverse(order.begin(), order.end());
        TFontList* fonts = new TFontList();
        for (size_t i : order) {
            const Face& f = faces[i];
            TKVFont* font = MakeFont(f.name, f.display, f.style, f.type);
            fonts->InsertFontOrdered(font);
            font->Release();
        }
        std::map<std::pair<std::string, std::string>, KVFontType> got;
        for (UInt32 i = 0; i < fonts->CountFonts(); ++i) {
            TKVDynamicString display;
            fonts->At(long(i))->GetDisplayName(display);
            if (i > 0) {
                TKVDynamicString before;
                fonts->At(long(i - 1))->GetDisplayName(before);
                // Asks that no name sorts before its neighbour instead of a strict rise, as
                // several styles of one family stand side by side under equal names.
                EXPECT_FALSE(display < before) << round << ": " << std::string(display);
            }
            // insert reports false for a pair already seen. Without this check a duplicate in the
            // list would be swallowed by the map and the comparison below would still pass.
            const bool once =
                got.insert({{std::string(display), StyleName(fonts->At(long(i)))},
                            fonts->At(long(i))->GetFontType()})
                    .second;
            EXPECT_TRUE(once) << round << ": " << std::string(display);
        }
        EXPECT_EQ(got, want) << round;
        fonts->Release();
    }
}

// Faces come from the system family by family. Under one display name they keep the order
// they came in, and each is still checked against the faces of its name before it, whether the
// name came just before, earlier, or is a new one between two others.
TEST_F(FontListTest, FacesOfOneNameKeepTheirArrivalOrderAndMeetTheirDuplicates) {
    struct Face {
        const char* name;
        const char* display;
        const char* style;
        KVFontType type;
        bool inserted;
    };
    const Face faces[] = {
        {"Mid", "Mid", "Regular", kKVFontQuadratic, true},
        {"Mid Bold", "Mid", "Bold", kKVFontQuadratic, true},
        {"Mid Light", "Mid", "Light", kKVFontQuadratic, true},
        {"Mid PS", "Mid", "Regular", kKVFontCubic, false},  // replaces the first
        {"Mid Italic", "Mid", "Italic", kKVFontQuadratic, true},
        {"Alpha", "Alpha", "Regular", kKVFontQuadratic, true},
        {"Alpha Bold", "Alpha", "Bold", kKVFontQuadratic, true},
        {"Mid Black", "Mid", "Black", kKVFontQuadratic, true},
        {"Mid Bold 2", "Mid", "Bold", kKVFontQuadratic, false},
        {"Beta", "Beta", "Regular", kKVFontQuadratic, true},
        {"Mid Thin", "Mid", "Thin", kKVFontQuadratic, true},
        {"Alpha Light", "Alpha", "Light", kKVFontQuadratic, true},
    };
    for (const Face& f : faces) {
        SCOPED_TRACE(f.name);
        Insert(MakeFont(f.name, f.display, f.style, f.type), f.inserted);
    }
    // Twelve faces came in and two met their like, leaving ten. Mid PS stands where Mid stood,
    // ahead of Mid Bold: a replacement takes over the place instead of moving to the end of its
    // family. Mid Black arrived after the Alpha faces and still follows the earlier Mid ones.
    std::vector<std::string> names;
    for (UInt32 i = 0; i < list->CountFonts(); ++i) names.push_back(Name(list->At(long(i))));
    const std::vector<std::string> want = {"Alpha",     "Alpha Bold", "Alpha Light", "Beta",
                                           "Mid PS",    "Mid Bold",   "Mid Light",   "Mid Italic",
                                           "Mid Black", "Mid Thin"};
    EXPECT_EQ(names, want);
    // Mid PS is the one cubic face, and it is counted although it came in by replacement.
    EXPECT_EQ(list->CountType1(), 1);
}

TEST_F(FontListTest, KeepsDisplayNameOrderAndPrefersRealStyleNamesAndCubicOutlines) {
    Insert(MakeFont("Zeta", "Zeta", "Regular", kKVFontQuadratic));
    Insert(MakeFont("Alpha", "Alpha", "Regular", kKVFontQuadratic));
    Insert(MakeFont("Mid Bold", "Mid", nullptr, kKVFontQuadratic, kKVStyleBold));
    ASSERT_EQ(list->CountFonts(), 3u);
    EXPECT_EQ(Name(list->At(0)), "Alpha");
    EXPECT_EQ(Name(list->At(1)), "Mid Bold");
    EXPECT_EQ(Name(list->At(2)), "Zeta");
    // This counts the quadratic faces and CountType1 the cubic ones.
    EXPECT_EQ(list->CountType0(), 3);

    // The same face with its own style name replaces the one named from its bits.
    Insert(MakeFont("Mid Bold TT", "Mid", "Bold", kKVFontQuadratic, kKVStyleBold), false);
    EXPECT_EQ(Name(list->At(1)), "Mid Bold TT");
    // ... and a derived name never replaces a real one.
    Insert(MakeFont("Mid Other", "Mid", nullptr, kKVFontCubic, kKVStyleBold), false);
    // The newcomer is cubic and the face in place is quadratic, so this also shows that the rule
    // on style names is applied before the rule on outlines.
    EXPECT_EQ(Name(list->At(1)), "Mid Bold TT");
    // Between two of a kind a cubic face replaces a quadratic one, never the other way.
    Insert(MakeFont("Alpha PS", "Alpha", "Regular", kKVFontCubic), false);
    EXPECT_EQ(Name(list->At(0)), "Alpha PS");
    EXPECT_EQ(list->At(0)->GetFontType(), kKVFontCubic);
    Insert(MakeFont("Alpha TT", "Alpha", "Regular", kKVFontQuadratic), false);
    EXPECT_EQ(Name(list->At(0)), "Alpha PS");
    EXPECT_EQ(list->CountFonts(), 3u);
    // The cubic face took the place of a quadratic one, so one count falls from 3 to 2 as the
    // other rises to 1, and the total stays at 3.
    EXPECT_EQ(list->CountType0(), 2);
    EXPECT_EQ(list->CountType1(), 1);
    // Seven faces were offered. Just the three that took a new place count as inserted;
    // replacements and dropped faces do not.
    EXPECT_EQ(list->CountInserted(), 3);
}

TEST_F(FontListTest, LookupsByNameStyleAndNumber) {
    TKVFont* found = nullptr;
    EXPECT_EQ(list->FindFontNum(5, found), 0);  // empty list: 0 and the default font, none
    EXPECT_EQ(found, nullptr);

    TKVFont* plain = MakeFont("A_Font", "A_Font", "Regular", kKVFontQuadratic, 0);
    TKVFont* bold = MakeFont("B Font", "B Font", "Bold", kKVFontCubic, kKVStyleBold);
    plain->SetFontNum(7);
    bold->SetFontNum(9);
    Insert(plain);
    Insert(bold);
    // The second font is made the default so that a failed search, which hands out the default,
    // can be told from one that simply yields the first font.
    list->SetDefaultFont(list->At(1));

    // Case is ignored, and the result is a position counted from 1: A_Font at index 0 gives 1. A
    // failed search returns -1 and sets found to the default font, so a font in found does not by
    // itself mean a match.
    EXPECT_EQ(list->FindFont(TKVDynamicString("a_font"), found), 1);
    EXPECT_EQ(Name(found), "A_Font");
    EXPECT_EQ(list->FindFont(TKVDynamicString("_A_Font"), found), 1);   // a leading _ goes
    EXPECT_EQ(list->FindFont(TKVDynamicString("_B Font"), found), -1);  // style 0 only
    EXPECT_EQ(found, list->DefaultFont());
    // Type Other and an unset style act as wildcards. A definite type must agree, so asking for a
    // quadratic B Font fails because that face is cubic, and so must the fourth argument, where 3
    // finds nothing.
    EXPECT_EQ(
        list->FindFont(TKVDynamicString("B Font"), kKVFontTypeOther, kKVStyleUnset, 0, found, -1),
        2);
    EXPECT_EQ(
        list->FindFont(TKVDynamicString("B Font"), kKVFontTypeOther, kKVStyleBold, 0, found, -1),
        2);
    EXPECT_EQ(
        list->FindFont(TKVDynamicString("B Font"), kKVFontQuadratic, kKVStyleUnset, 0, found, -1),
        -1);
    EXPECT_EQ(
        list->FindFont(TKVDynamicString("B Font"), kKVFontTypeOther, kKVStyleUnset, 3, found, -1),
        -1);
    // The skipping of underscores is limited to a leading one; the one inside A_Font counts.
    EXPECT_EQ(list->FindFont(TKVDynamicString("AFont"), found), -1);

    // Unlike FindFont this returns an index counted from 0. A number that is not in the list also
    // gives 0, together with the default font, so a caller must look at the number of the found
    // font to know whether it matched.
    EXPECT_EQ(list->FindFontNum(9, found), 1);
    EXPECT_EQ(found->GetFontNum(), 9);
    EXPECT_EQ(list->FindFontNum(4, found), 0);
    EXPECT_EQ(found, list->DefaultFont());

    IKVFont* out = nullptr;
    // An index past the end hands out no font, so the pointer stays null and there is nothing to
    // release.
    list->GetFont(5, &out);
    EXPECT_EQ(out, nullptr);
    list->GetFont(0, &out);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->GetFontNum(), 7);
    list->FindFontByNum(9, &out);  // the earlier reference is given back first
    EXPECT_EQ(out->GetFontNum(), 9);
    out->Release();
}

TEST(OutlineAdapter, QuadraticContoursStartAtTheirFirstSegment) {
    OutlineLog log;
    OutlineAdapter a{OutlineLog::Move,  OutlineLog::Line,  OutlineLog::Quad,
                     OutlineLog::Cubic, OutlineLog::Close, &log,
                     kKVCurveQuadratic};
    // The calls are static and take the adapter as their last argument, in the way of C callbacks
    // with a context pointer; the adapter passes them on to the log's functions. The log records
    // just the end point of a curve, so the control point 3,4 does not appear.
    OutlineAdapter::Move(1, 2, &a);
    OutlineAdapter::Quad(3, 4, 5, 6, &a);
    OutlineAdapter::Line(7, 8, &a);
    OutlineAdapter::Line(1, 2, &a);
    OutlineAdapter::Close(&a);
    // The contour already returns to 1,2 with a line of its own. That line is passed on once and
    // Close adds no other. The move is logged with f here and with t by the cubic adapter below.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"M1,2 f", "Q5,6", "L7,8", "L1,2", "Z"}));
}

TEST(OutlineAdapter, CubicContoursCloseBackToTheirStart) {
    OutlineLog log;
    OutlineAdapter a{OutlineLog::Move,  OutlineLog::Line,  OutlineLog::Quad,
                     OutlineLog::Cubic, OutlineLog::Close, &log,
                     kKVCurveCubic};
    OutlineAdapter::Move(0, 0, &a);
    OutlineAdapter::Cubic(1, 1, 2, 2, 3, 0, &a);
    OutlineAdapter::Line(0, 0, &a);
    OutlineAdapter::Close(&a);  // ends where it began: no extra line
    OutlineAdapter::Move(10, 10, &a);
    OutlineAdapter::Line(20, 10, &a);
    OutlineAdapter::Close(&a);  // does not: a line back first
    // The second contour ends at 20,10 but began at 10,10, so a line nobody sent, L10,10, appears
    // before its Z. The first one shows a single L0,0, the line that was sent.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"M0,0 t", "C3,0", "L0,0", "Z", "M10,10 t",
                                                   "L20,10", "L10,10", "Z"}));
}

}  // namespace

namespace {

// A resource file holding string list 12001, current while the test runs.
class PreferredFontsTest : public FontListTest {
protected:
    void SetUp() override { TKVResourceFile::InitCurrentRessourceFile(); }
    // The file object goes first, while the resource machinery it belongs to is still up. The base
    // call then releases the list.
    void TearDown() override {
        file.reset();
        TKVResourceFile::ShutDown();
        FontListTest::TearDown();
    }
    // Builds the string list by hand: a 16-bit count with the high byte first, then each name
    // behind a single length byte. For Missing, Beta and Alpha that is 2 + 8 + 5 + 6 = 21 bytes. A
    // name must stay within 255 bytes to fit its length byte.
    void Prefer(const std::vector<std::string>& names) {
        std::string bytes(2, '\0');
        WriteBigEndian16(bytes.data(), UInt16(names.size()));
        for (const std::string& n : names) bytes += char(n.size()) + n;
        std::string path = tmp / "prefs.rsrc";
        ASSERT_EQ(TKVResourceFile::Create(FileAt(path), FOUR_CHAR_CODE("KVRE"),
                                          FOUR_CHAR_CODE("rsrc"), false),
                  kKVNoErr);
        file = std::make_unique<TKVResourceFile>(FileAt(path), true, false);
        auto* r = new TKVResource(nullptr, bytes.size(), kPreferredFontsListID,
                                  FOUR_CHAR_CODE("STR#"), TKVString255(""));
        // The resource is made with the full size first and its bytes are filled in before it is
        // added and the file is written out.
        std::memcpy(r->GetData(), bytes.data(), bytes.size());
        ASSERT_EQ(file->AddResource(r), kKVNoErr);
        r->ReleaseResource();
        ASSERT_EQ(file->UpdateResFile(nullptr), kKVNoErr);
    }
    TestTempFolder tmp;
    std::unique_ptr<TKVResourceFile> file;
};

TEST_F(PreferredFontsTest, TheFirstPreferredFontFoundBecomesTheDefault) {
    Insert(MakeFont("Alpha", "Alpha", "Regular", kKVFontQuadratic, 0));
    Insert(MakeFont("Beta", "Beta", "Regular", kKVFontQuadratic, 0));
    Prefer({"Missing", "Beta", "Alpha"});
    TKVString255 name;
    // Preferences are numbered from 1, so 1 is "Missing" and 4 lies beyond the three entries. The
    // name is returned whether or not the list has such a font.
    ASSERT_TRUE(PreferredDefaultFontName(1, name));
    EXPECT_EQ(std::string(name), "Missing");
    EXPECT_FALSE(PreferredDefaultFontName(4, name));
    // "Missing" is not in the list and is passed over. Beta is next and wins over Alpha, although
    // Alpha stands first in the list: the order of the preferences decides.
    list->ChooseDefaultFont();
    ASSERT_NE(list->DefaultFont(), nullptr);
    EXPECT_EQ(Name(list->DefaultFont()), "Beta");
}

TEST_F(PreferredFontsTest, WithoutPreferencesTheFirstFontServes) {
    Insert(MakeFont("Alpha", "Alpha", "Regular", kKVFontQuadratic, 0));
    Insert(MakeFont("Beta", "Beta", "Regular", kKVFontQuadratic, 0));
    TKVString255 name;
    // Prefer was not called, so there is no string list to read and even the first entry is
    // absent. The choice falls back to the font at index 0.
    EXPECT_FALSE(PreferredDefaultFontName(1, name));
    list->ChooseDefaultFont();
    ASSERT_NE(list->DefaultFont(), nullptr);
    EXPECT_EQ(Name(list->DefaultFont()), "Alpha");
}

}  // namespace
