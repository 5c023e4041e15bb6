#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "core/fonts/FontList.h"
#include "editing/shapes/raster/CFont.h"
#include "editing/shapes/raster/CScanConverter.h"
#include "platform/fonts/PlatformFonts.h"
#include "editing/shapes/RenderPng.h"
#include "tests/support/platform/ScreenTesting.h"

namespace {

constexpr Fixed kOne = 65536;

CScanConverter* Converter() {
    static CScanConverter* c = CScanConverter::Create();
    return c;
}

// A list of its own per test, so that budgets and counts start afresh.
struct Fonts {
    Fonts() : list(TFontList::GetFontList(), Converter()) {
        MakeSharedBezierEvaluator();
        sans = list.LoadFont("DejaVu Sans");
        if (sans && sans->Name() != "DejaVu Sans") sans = nullptr;
    }
    CFontList list;
    CFont* sans = nullptr;
};

CPixel Colour(UInt32 v) {
    CPixel p;
    p.Put(v);
    return p;
}

struct Canvas {
    Canvas(long h, long w) : whole(0, 0, SInt32(h), SInt32(w)), picture(&whole) {
        picture.Fill(Colour(0x00FFFFFF));
    }
    // The coverage drawn in black over white.
    int Ink(long x, long y) const {
        if (x < 0 || y < 0 || x >= picture.Width() || y >= picture.Height()) return 0;
        return 255 - int(picture.RowPointer(short(y))[x].Get() & 0xFF);
    }
    CRect whole;
    CPicture picture;
};

long Bitmaps(CFont* f) {
    long references, sizes, loaded, caches, bitmaps, bytes;
    f->Status(references, sizes, loaded, caches, bitmaps, bytes);
    return bitmaps;
}

void Save(const std::string& name, const CPicture& p) { SaveRender(name, p); }

// A closed square path from (x0, y0) to (x1, y1) in ems, clockwise or not.
CShape* Square(double x0, double y0, double x1, double y1, bool clockwise) {
    auto* s = new CShape;
    auto p = [](double x, double y) { return CFixedPoint2(long(x * kOne), long(y * kOne)); };
    s->AddStart();
    s->AddMoveTo(p(x0, y0));
    if (clockwise) {
        s->AddLineTo(p(x1, y0)), s->AddLineTo(p(x1, y1)), s->AddLineTo(p(x0, y1));
    } else {
        s->AddLineTo(p(x0, y1)), s->AddLineTo(p(x1, y1)), s->AddLineTo(p(x1, y0));
    }
    s->AddEnd();
    return s;
}

// Glyphs drawn from the cache, upright and in place, against the platform renderer's own
// anti-aliased bitmap of the same unhinted outline at the same size on whole-pixel pens. The
// two differ only in how each measures and rounds a pixel's area: at most 20 of 255 levels in
// any pixel, under 4 on average over the glyph's box and 2% in the whole glyph's ink.
TEST(GlyphCache, GlyphsMatchThePlatformRenderingUprightAndInPlace) {
    Fonts fonts;
    ASSERT_NE(fonts.sans, nullptr) << "DejaVu Sans is installed";
    const PlatformFontFace* face = PlatformFaceForStyle(PlatformFamilyNumber("DejaVu Sans"), 0);
    ASSERT_NE(face, nullptr);
    std::unique_ptr<PlatformFont> reference = PlatformFont::Open(face->path, face->faceIndex);
    ASSERT_NE(reference, nullptr);

    Canvas all(40, 200);
    CFixedPoint2 row(4 * kOne, 30 * kOne);
    for (UInt32 code :
         {UInt32('g'), UInt32('A'), 0xE9u, 0x20ACu, 0x416u, UInt32('e'), UInt32('8')}) {
        for (Fixed size : {12 * kOne, 24 * kOne}) {
            Canvas c(60, 60);
            CFixedPoint2 pen(20 * kOne, 40 * kOne);
            fonts.sans->CachedDrawCharacter(&c.picture, code, size, pen, Colour(0), kOne, 0,
                                            nullptr);
            PlatformGlyphBitmap want;
            ASSERT_TRUE(reference->Render(code, float(size / kOne), want)) << code;
            TCharacterMetrics m;
            fonts.sans->GetMetrics(code, m);
            EXPECT_NEAR(double(pen.x - 20 * kOne) / kOne, want.advance, 0.01) << code;
            int worst = 0;
            long sum = 0, inkOurs = 0, inkTheirs = 0;
            for (long y = 0; y < 60; ++y)
                for (long x = 0; x < 60; ++x) {
                    const long bx = x - 20 - want.left, by = y - (40 - want.top);
                    const int theirs = bx >= 0 && by >= 0 && bx < want.width && by < want.rows
                                           ? want.coverage[size_t(by * want.width + bx)]
                                           : 0;
                    const int ours = c.Ink(x, y);
                    worst = std::max(worst, std::abs(ours - theirs));
                    sum += std::abs(ours - theirs);
                    inkOurs += ours, inkTheirs += theirs;
                }
            EXPECT_GT(inkOurs, 255 * 4) << code;
            EXPECT_LE(worst, 20) << code << " at " << size / kOne;
            EXPECT_LT(double(sum) / std::max(1, want.width * want.rows), 4.0) << code;
            EXPECT_NEAR(double(inkOurs), double(inkTheirs), inkTheirs * 0.02) << code;
        }
        fonts.sans->CachedDrawCharacter(&all.picture, code, 24 * kOne, row, Colour(0), kOne, 0,
                                        nullptr);
    }
    Save("glyph-cache-row", all.picture);

    // Accented letters and other scripts have their own glyphs, not a fallback's.
    CBounds e, acute;
    fonts.sans->GetBounds('e', e);
    fonts.sans->GetBounds(0xE9, acute);
    EXPECT_LT(acute.top, e.top) << "the accent stands above the letter (y down)";
    EXPECT_EQ(acute.bottom, e.bottom);
    EXPECT_FALSE(fonts.sans->EmptyCharacter(0x416));
    EXPECT_TRUE(fonts.sans->EmptyCharacter(0x20));
}

TEST(GlyphCache, ContoursNestWhateverOrderTheyArriveIn) {
    Fonts fonts;
    ASSERT_NE(fonts.sans, nullptr);
    // The font's 'o': one outer contour clockwise with its hole counter-clockwise.
    CQueue* o = fonts.sans->BeginUsingShapes('o');
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(o->Count(), 1);
    CShape* outer = ShapeOf(o->Begin());
    EXPECT_EQ(outer->BoundaryOrientation(), 0);
    ASSERT_EQ(outer->children.Count(), 1);
    EXPECT_EQ(ShapeOf(outer->children.Begin())->BoundaryOrientation(), 1);
    EXPECT_EQ(outer->glyphMark, 1);

    // Island first, then its hole, then the outer contour, all given the same way round.
    CQueue list;
    QueueInsert(&list, Square(0.4, 0.4, 0.6, 0.6, false), 0);
    QueueInsert(&list, Square(0.2, 0.2, 0.8, 0.8, false), 0);
    QueueInsert(&list, Square(0, 0, 1, 1, false), 0);
    ASSERT_EQ(list.Count(), 1);
    CShape* top = ShapeOf(list.Begin());
    EXPECT_EQ(top->bounds.right, kOne);
    EXPECT_EQ(top->BoundaryOrientation(), 0);
    ASSERT_EQ(top->children.Count(), 1);
    CShape* hole = ShapeOf(top->children.Begin());
    EXPECT_EQ(hole->BoundaryOrientation(), 1);
    ASSERT_EQ(hole->children.Count(), 1);
    EXPECT_EQ(ShapeOf(hole->children.Begin())->BoundaryOrientation(), 0);
    delete top;
}

TEST(GlyphCache, SmallSizesGetSubPixelPhasesAndLargeOnesOne) {
    Fonts fonts;
    ASSERT_NE(fonts.sans, nullptr);
    CFont* f = fonts.sans;
    long offset = -1;
    CCachedBitmap* a =
        f->GetCharacterBitmap('n', 12 * kOne, CFixedPoint2(long(5.30 * kOne), 0), offset);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(offset, 5);
    EXPECT_EQ(a->phase, 1);
    CCachedBitmap* b =
        f->GetCharacterBitmap('n', 12 * kOne, CFixedPoint2(long(5.55 * kOne), 0), offset);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->phase, 2);
    EXPECT_EQ(Bitmaps(f), 2);
    EXPECT_EQ(f->GetCharacterBitmap('n', 12 * kOne, CFixedPoint2(long(6.30 * kOne), 0), offset), a);
    EXPECT_EQ(offset, 6);
    // A negative pen rounds its whole pixel down: -0.80 is -1 and a quarter.
    EXPECT_EQ(f->GetCharacterBitmap('n', 12 * kOne, CFixedPoint2(long(-0.80 * kOne), 0), offset),
              a);
    EXPECT_EQ(offset, -1);

    for (double x : {5.30, 5.55, 5.9})
        EXPECT_EQ(
            f->GetCharacterBitmap('n', 24 * kOne, CFixedPoint2(long(x * kOne), 0), offset)->phase,
            0);
    EXPECT_EQ(Bitmaps(f), 3) << "one for 24 pixels, whatever the fraction";

    // A space advances by its advance times the size and draws nothing.
    Canvas c(20, 40);
    CFixedPoint2 pen(2 * kOne, 15 * kOne);
    f->CachedDrawCharacter(&c.picture, ' ', 12 * kOne, pen, Colour(0), kOne, 0, nullptr);
    TCharacterMetrics m;
    f->GetMetrics(' ', m);
    EXPECT_EQ(pen.x, 2 * kOne + ZFixMul(m.advanceX, 12 * kOne));
    for (long y = 0; y < 20; ++y)
        for (long x = 0; x < 40; ++x) ASSERT_EQ(c.Ink(x, y), 0);
    // The clip keeps a glyph to its rectangle.
    const CRect clip(0, 0, 20, 6);
    CFixedPoint2 at(2 * kOne, 15 * kOne);
    f->CachedDrawCharacter(&c.picture, 'M', 12 * kOne, at, Colour(0), kOne, 0, &clip);
    long inside = 0;
    for (long y = 0; y < 20; ++y)
        for (long x = 0; x < 40; ++x) {
            if (x >= 6) {
                ASSERT_EQ(c.Ink(x, y), 0);
            }
            inside += c.Ink(x, y);
        }
    EXPECT_GT(inside, 255);
}

TEST(GlyphCache, AFullFontReusesItsOldestBlockThatIsLargeEnough) {
    Fonts fonts;
    ASSERT_NE(fonts.sans, nullptr);
    CFont* f = fonts.sans;
    // '.' at eight phases of many small sizes fills the budget with small blocks.
    CCachedBitmap* first = nullptr;
    long made = 0;
    for (Fixed size = 4 * kOne; made < CFont::kBitmapBudget; size += kOne / 64)
        for (short phase = 0; phase < 8 && made < CFont::kBitmapBudget; ++phase, ++made) {
            long offset;
            CCachedBitmap* b =
                f->GetCharacterBitmap('.', size, CFixedPoint2(phase * kOne / 8, 0), offset);
            ASSERT_NE(b, nullptr);
            if (!first) first = b;
        }
    EXPECT_EQ(Bitmaps(f), CFont::kBitmapBudget);
    CScaledBitmapCache* firstOwner = first->owner;
    ASSERT_NE(firstOwner, nullptr);
    EXPECT_EQ(firstOwner->bitmaps[0], first);

    // A glyph that fits the oldest block takes it over: its old slot is cleared.
    long offset;
    CCachedBitmap* reused = f->GetCharacterBitmap(',', 4 * kOne, CFixedPoint2(0, 0), offset);
    EXPECT_EQ(reused, first);
    EXPECT_EQ(firstOwner->bitmaps[0], nullptr);
    EXPECT_EQ(Bitmaps(f), CFont::kBitmapBudget);
    // The glyph that lost it is rebuilt on its next use.
    CCachedBitmap* again = f->GetCharacterBitmap('.', 4 * kOne, CFixedPoint2(0, 0), offset);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(firstOwner->bitmaps[0], again);
    EXPECT_EQ(Bitmaps(f), CFont::kBitmapBudget);
    // A glyph larger than every block frees the oldest and allocates.
    CCachedBitmap* big = f->GetCharacterBitmap('W', 60 * kOne, CFixedPoint2(0, 0), offset);
    ASSERT_NE(big, nullptr);
    EXPECT_GE(big->capacity, big->Width() * big->Height());
    EXPECT_EQ(Bitmaps(f), CFont::kBitmapBudget);
}

TEST(GlyphCache, SizeUsesKeepBitmapsUntilTheLastUserGoes) {
    Fonts fonts;
    ASSERT_NE(fonts.sans, nullptr);
    CFont* f = fonts.sans;
    EXPECT_EQ(f->AddRef(12 * kOne), 1);
    EXPECT_EQ(f->AddRef(12 * kOne), 2);
    long offset;
    f->GetCharacterBitmap('a', 12 * kOne, CFixedPoint2(0, 0), offset);
    f->GetCharacterBitmap(0x416, 12 * kOne, CFixedPoint2(0, 0), offset);
    f->GetCharacterBitmap('a', 14 * kOne, CFixedPoint2(0, 0), offset);
    EXPECT_EQ(Bitmaps(f), 3);
    f->Release(12 * kOne);
    EXPECT_EQ(Bitmaps(f), 3);
    EXPECT_EQ(f->Release(12 * kOne), 0);
    EXPECT_EQ(Bitmaps(f), 1) << "every element's bitmaps of that size go, the other size stays";
    EXPECT_EQ(f->Release(12 * kOne), 0);
    // A font in a list outlives its counts: the list still holds it.
    EXPECT_EQ(f->AddRef(), 1);
    EXPECT_EQ(f->Release(), 0);
    EXPECT_EQ(fonts.list.LoadFont("DejaVu Sans"), f);
}

TEST(GlyphCache, TheListFindsFontsByNameIgnoringCaseOrGivesTheDefault) {
    Fonts fonts;
    ASSERT_NE(fonts.sans, nullptr);
    const long count = fonts.list.Count();
    EXPECT_EQ(fonts.list.LoadFont("dejavu sans"), fonts.sans);
    CFont* unknown = fonts.list.LoadFont("No Such Face At All");
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(fonts.list.LoadFont("No Such Face At All"), unknown);
    EXPECT_LE(fonts.list.Count(), count + 1);
    EXPECT_EQ(fonts.list.GetFont(nullptr), nullptr);
    EXPECT_EQ(fonts.list.GetFont(fonts.sans->PlatformFont()), fonts.sans);

    CFontList all(TFontList::GetFontList(), Converter());
    all.AddAllOutlineFonts();
    ASSERT_GT(all.Count(), 0);
    std::string previous;
    for (CQueue* q = all.Fonts().Begin(); q != all.Fonts().End(); q = q->next) {
        TKVDynamicString s;
        static_cast<CFont*>(q)->PlatformFont()->GetDisplayName(s);
        EXPECT_LE(previous, std::string(s));
        previous = std::string(s);
    }
    // Pair kerning comes in ems from the platform font's points.
    EXPECT_LT(fonts.sans->GetKerningOffset('A', 'V'), 0);
    EXPECT_EQ(fonts.sans->GetKerningOffset('A', 0x10000), 0);
}

}  // namespace
