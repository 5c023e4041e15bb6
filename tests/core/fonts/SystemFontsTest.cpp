/*
 * Runs the font list and its fonts against the installed DejaVu faces: names, styles and lookups
 * first, then metrics, kerning and glyph outlines. Face finds a face in the shared list by its two
 * names; the metric and outline tests then make a font of their own from it with TKVFont::Create,
 * change that one and release it. The fixture shuts the list down after each test, so a pointer
 * from Face must not be kept beyond the test body.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "FontTestSupport.h"
#include "core/fonts/FontList.h"
#include "core/fonts/GlyphOutline.h"
#include "core/fonts/MacFonts.h"
#include "core/fonts/TypeManager.h"
#include "platform/fonts/PlatformFonts.h"

namespace {

// The setup installs DejaVu, so these faces are known.
class SystemFontsTest : public ::testing::Test {
protected:
    void TearDown() override { TFontList::ShutDown(); }

    // Both names must match exactly, case included. The first match in list order is returned, or
    // nullptr, so callers assert before using it. The tests do not release the result, unlike a
    // font from Create.
    TKVFont* Face(const char* display, const char* style) {
        TFontList* list = TFontList::GetFontList();
        for (UInt32 i = 0; i < list->CountFonts(); ++i) {
            TKVFont* f = list->At(long(i));
            TKVDynamicString d, s;
            f->GetDisplayName(d);
            f->GetStyleName(s);
            if (std::string(d) == display && std::string(s) == style) return f;
        }
        return nullptr;
    }
};

TEST_F(SystemFontsTest, TheListHoldsTheInstalledFacesInOrder) {
    TFontList* list = TFontList::GetFontList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(TFontList::GetFontList(), list);  // built once
    EXPECT_FALSE(TFontList::ATMInstalled());
    EXPECT_TRUE(TFontList::TrueTypeInstalled());
    ASSERT_GT(list->CountFonts(), 10u);
    // Neighbours fail only when the later name sorts before the earlier one, so equal display
    // names pass: the faces of one family share theirs.
    for (UInt32 i = 1; i < list->CountFonts(); ++i) {
        TKVDynamicString a, b;
        list->At(long(i - 1))->GetDisplayName(a);
        list->At(long(i))->GetDisplayName(b);
        EXPECT_FALSE(b < a) << std::string(a) << " / " << std::string(b);
    }

    TKVFont* book = Face("DejaVu Sans", "Book");
    ASSERT_NE(book, nullptr);
    TKVDynamicString s;
    book->GetName(s);
    EXPECT_EQ(std::string(s), "DejaVu Sans");
    book->GetPostscriptName(s);
    EXPECT_EQ(std::string(s), "DejaVuSans");
    EXPECT_EQ(book->GetFontStyle(), 0u);  // the plain face: full name is the family name
    EXPECT_EQ(book->GetFontType(), kKVFontQuadratic);
    EXPECT_EQ(book->GetFontImp(), kKVFontImpATSUI);
    EXPECT_EQ(book->GetFontNum(), PlatformFamilyNumber("DejaVu Sans"));

    TKVFont* bold = Face("DejaVu Sans", "Bold");
    ASSERT_NE(bold, nullptr);
    EXPECT_EQ(bold->GetFontStyle(), kKVStyleBold);
    EXPECT_EQ(bold->GetWeight(), 700u);
    TKVFont* light = Face("DejaVu Sans", "ExtraLight");
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->GetFontStyle(), kKVStyleOtherFace);  // another face without style bits
    TKVFont* condensed = Face("DejaVu Sans", "Condensed Bold Oblique");
    ASSERT_NE(condensed, nullptr);
    EXPECT_EQ(condensed->GetFontStyle(), kKVStyleBold | kKVStyleItalic | kKVStyleCondensed);

    // Lookups by name find plain faces; the default font is one of the system family.
    TKVFont* found = nullptr;
    EXPECT_GT(list->FindFont(TKVDynamicString("dejavu sans"), found), 0);
    EXPECT_EQ(found, book);
    ASSERT_NE(list->DefaultFont(), nullptr);
    EXPECT_EQ(list->DefaultFont()->GetFontNum(), GetSysFont());
    IKVFont* system = nullptr;
    EXPECT_GT(list->GetSystemFont(&system), 0);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->GetFontNum(), GetSysFont());
    // GetSystemFont hands out a reference that the caller gives back, while the result of
    // DefaultFont above is used without a Release.
    system->Release();
}

TEST_F(SystemFontsTest, MetricsAndKerning) {
    TKVFont* book = Face("DejaVu Sans", "Book");
    ASSERT_NE(book, nullptr);
    TKVFont* f = nullptr;
    TKVFont::Create(*book, &f);
    // The em of DejaVu Sans is 2048 units, so at this size the metrics read as plain font units.
    f->SetSize(2048);
    KVFontInfo info;
    ASSERT_EQ(f->GetFontInfo(info), kKVNoErr);
    EXPECT_EQ(info.ascent, 1901);
    EXPECT_EQ(info.descent, 483);
    EXPECT_EQ(info.widest, 3838);
    EXPECT_EQ(info.leading, 0);
    f->SetSize(12);
    ASSERT_EQ(KVGetFontInfo(f, info), kKVNoErr);
    EXPECT_EQ(info.ascent, 11);  // 928 at 1000, scaled: 11.6 truncated
    EXPECT_EQ(info.descent, 3);  // 236 at 1000: 3.3

    f->SetSize(72);
    // The pair is kerned by -131 font units: 72 * -131 / 2048 is about -4.61 points.
    EXPECT_NEAR(f->FindKerning('A', 'V'), 72 * -131 / 2048.0, 1e-4);
    EXPECT_EQ(f->FindKerning(0, 0), 0.0f);
    f->Release();
}

TEST_F(SystemFontsTest, OutlinesOfAKnownGlyph) {
    TKVFont* book = Face("DejaVu Sans", "Book");
    ASSERT_NE(book, nullptr);
    TKVFont* f = nullptr;
    TKVFont::Create(*book, &f);
    f->SetSize(2048);  // one font unit to the point
    OutlineLog log;
    TKVCharacterMetrics m;
    ASSERT_EQ(f->BuildOutline('L', OutlineLog::Move, OutlineLog::Line, OutlineLog::Quad,
                              OutlineLog::Cubic, OutlineLog::Close, m, &log),
              kKVNoErr);
    // With y pointing down, the top of the L is at -1493 and its foot at 0. The last edge is
    // logged as a line back to the starting point before Z.
    EXPECT_EQ(log.calls,
              (std::vector<std::string>{"M201,-1493 f", "L403,-1493", "L403,-170", "L1130,-170",
                                        "L1130,0", "L201,0", "L201,-1493", "Z"}));
    EXPECT_EQ(m.advanceX, 1141);
    EXPECT_EQ(m.sideBearing, 201);
    EXPECT_EQ(m.advanceY, 0);
    EXPECT_EQ(f->fMoveTo, nullptr);  // the callbacks are taken down again

    OutlineLog o;
    f->SetSize(12);
    // The BuildOutline overload below takes no callbacks and draws through the ones set here, so
    // this call has to come first.
    f->SetCallBacks(OutlineLog::Move, OutlineLog::Line, OutlineLog::Quad, OutlineLog::Cubic,
                    OutlineLog::Close);
    ASSERT_EQ(f->BuildOutline('O', m, &o), kKVNoErr);
    EXPECT_EQ(o.Count('M'), 2);
    EXPECT_EQ(o.Count('Z'), 2);
    EXPECT_GT(o.Count('Q'), 4);
    EXPECT_EQ(o.Count('C'), 0);
    EXPECT_NEAR(m.advanceX, 12 * 1612 / 2048.0, 0.01);

    EXPECT_EQ(f->BuildOutline(0xFFFF, m, &o), kKVErrFontOutline);  // no glyph
    // The failing cases keep changing the same font. The implementation goes back to ATSUI before
    // the family number becomes -3, so the last error comes from the number and not from the
    // implementation.
    f->SetFontImp(kKVFontImpTrueType);
    EXPECT_EQ(f->BuildOutline('L', m, &o), kKVErrFontOutline);
    f->SetFontImp(kKVFontImpATM);
    f->SetFontType(kKVFontCubic);
    EXPECT_EQ(f->BuildOutline('L', m, &o), kKVErrFontOutline);  // no Type Manager
    f->SetFontImp(kKVFontImpATSUI);
    f->SetFontNum(-3);
    EXPECT_EQ(f->BuildOutline('L', m, &o), kKVErrFontFaceMissing);
    f->Release();
}

}  // namespace
