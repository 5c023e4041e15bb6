/*
 * Draws interface text and palettes into memory, then checks pen positions, pixels and call
 * counts. The text tests share one font through Sans, scale its unit metrics by hand and compare
 * the result with StrWidth and with the point DrawCStr moves. The palette tests put one counting
 * object in a real window and read the window back through At. The font list and quick_pic_in_use
 * are globals that outlive a test, so cache checks compare counts taken before and after a draw,
 * and the fixture resets the flag.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/FixedMath.h"
#include "palettes/classic/ObjectProcs.h"
#include "palettes/classic/PaletteDrawing.h"
#include "palettes/classic/PaletteObject.h"
#include "platform/qd/QDDrawing.h"
#include "platform/ui/MacWindows.h"

namespace {

// The advance is for a size of one, in 16.16 fixed point, so callers multiply it by the text size
// with ZFixMul.
Fixed Advance(CFont* f, UInt32 code) {
    TCharacterMetrics m;
    f->GetMetrics(code, m);
    return m.advanceX;
}

long CachedBitmaps(CFont* f) {
    long references, sizes, loaded, caches, bitmaps, bytes;
    f->Status(references, sizes, loaded, caches, bitmaps, bytes);
    return bitmaps;
}

// A font of another name counts as no font, so a test stops at its ASSERT instead of measuring a
// different face.
CFont* Sans() {
    init_object_procs();
    CFont* f = the_font_list ? the_font_list->LoadFont("DejaVu Sans") : nullptr;
    return f && f->Name() == "DejaVu Sans" ? f : nullptr;
}

struct Canvas {
    Canvas(short h, short w) : pixels(size_t(h) * w, 0x00FFFFFF) {
        // The picture is given a pointer into the vector, so pixels must not be resized while the
        // picture is in use.
        picture.Init(h, w, reinterpret_cast<CPixel*>(pixels.data()));
    }
    std::vector<UInt32> pixels;
    CPicture picture;
};

TEST(InterfaceText, TabsStopAtWholeTabWidthsFromTheStartAndLineEndsTakeNoRoom) {
    CFont* f = Sans();
    ASSERT_NE(f, nullptr);
    Canvas c(30, 120);
    const Fixed ten = 10 << 16;
    CFixedPoint2 at(7 << 16, 20 << 16);
    DrawCStr(&c.picture, f, "i\t", ten, at, 0, 0x10000, 0, false);
    // 2.5 × 10 points: the tab stops 25 pixels after the start.
    EXPECT_EQ(at.x, Fixed(32 << 16));
    // Both stops count from the start at 7: the first tab reaches 7 + 25 = 32 and the second 7 +
    // 50 = 57.
    CFixedPoint2 twice(7 << 16, 20 << 16);
    DrawCStr(&c.picture, f, "i\t\t", ten, twice, 0, 0x10000, 0, false);
    EXPECT_EQ(twice.x, Fixed(57 << 16));

    const Fixed a = ZFixMul(Advance(f, 'a'), ten), b = ZFixMul(Advance(f, 'b'), ten);
    CFixedPoint2 ends(0, 20 << 16);
    DrawCStr(&c.picture, f, "a\r\nb", ten, ends, 0, 0x10000, 0, false);
    // CR and LF neither add width nor send the pen back to the start, so only the two advances
    // remain.
    EXPECT_EQ(ends.x, a + b);
    EXPECT_EQ(StrWidth(f, "", ten), 0);
    EXPECT_EQ(StrWidth(nullptr, "ab", ten), 0);
}

TEST(InterfaceText, WidthsAddAdvancesAndPairKerning) {
    CFont* f = Sans();
    ASSERT_NE(f, nullptr);
    const Fixed size = 12 << 16;
    const Fixed kern = f->GetKerningOffset('A', 'V');
    // Each term is scaled by itself because the comparison is exact, and scaling the sum once
    // could differ in the lowest bits.
    const Fixed expected =
        ZFixMul(Advance(f, 'A'), size) + ZFixMul(kern, size) + ZFixMul(Advance(f, 'V'), size);
    EXPECT_EQ(StrWidth(f, "AV", size), expected);
    CFixedPoint2 at(0, 0);
    // With a null picture nothing is drawn but the pen still moves, so its travel from 0 must
    // equal StrWidth.
    DrawCStr(nullptr, f, "AV", size, at, 0, 0x10000, 0, false);
    EXPECT_EQ(at.x, expected);
    // A zero offset would let the sums above match even if kerning were ignored.
    EXPECT_NE(kern, 0) << "the face kerns this pair";
    // No kerning across a control character.
    EXPECT_EQ(StrWidth(f, "A\tV", size), ZFixMul(Advance(f, 'A'), size) +
                                             ZFixMul(Advance(f, '\t'), size) +
                                             ZFixMul(Advance(f, 'V'), size));
}

TEST(InterfaceText, TheGlyphCacheDrawsNearlyTheSamePixelsAndServesOnlySmallWholeSizes) {
    CFont* f = Sans();
    ASSERT_NE(f, nullptr);
    Canvas cached(30, 120), direct(30, 120);
    // The pen starts at x = 2.5 (0x28000), and both drawings begin from the same point.
    CFixedPoint2 p(0x28000, 20 << 16), q = p;
    const long before = CachedBitmaps(f);
    DrawCStr(&cached.picture, f, "Hog", 11 << 16, p, 0x00203040, 0x13000, 0, false);
    EXPECT_GT(CachedBitmaps(f), before);
    const char text[] = "Hog";
    for (int i = 0; i < 3; ++i) {
        // DrawCharacter sees one character at a time, so the pair kerning is added here, before
        // the second and third glyphs.
        if (i > 0) q.x += ZFixMul(f->GetKerningOffset(UInt32(text[i - 1]), UInt32(text[i])), 11 << 16);
        DrawCharacter(&direct.picture, f, UInt32(text[i]), 11 << 16, q, 0x00203040, 0x13000, 0, false);
    }
    // Quarter-pixel placing moves only the glyph images; the pen keeps its exact position.
    EXPECT_EQ(p.x, q.x);
    // The cache places glyphs at quarter pixels at this size, which moves an edge by at most an
    // eighth of a pixel.
    int worst = 0;
    for (size_t i = 0; i < cached.pixels.size(); ++i)
        for (int sh = 0; sh <= 16; sh += 8)
            worst = std::max(worst, std::abs(int((cached.pixels[i] >> sh) & 0xFF) -
                                             int((direct.pixels[i] >> sh) & 0xFF)));
    // Red runs from 0xFF down to 0x20, 223 levels, so an eighth of a pixel along an upright edge
    // is about 28 before the opacity of 1.1875 strengthens it.
    EXPECT_LE(worst, 48);
    long inked = 0;
    for (UInt32 v : cached.pixels) inked += v != 0x00FFFFFF;
    // Two blank canvases would also differ by nothing, so some ink is required.
    EXPECT_GT(inked, 20);

    const long now = CachedBitmaps(f);
    // Each case breaks one condition for the cache: size 20, size 10.5, a baseline at 10.5, then
    // vertical text. Q is not among the letters drawn earlier, so a cached draw would raise the
    // count.
    for (auto [size, y, vertical] : {std::tuple<Fixed, Fixed, bool>{20 << 16, 10 << 16, false},
                                     {0xA8000, 10 << 16, false},
                                     {10 << 16, 0xA8000, false},
                                     {10 << 16, 10 << 16, true}}) {
        CFixedPoint2 at(0, y);
        DrawCStr(&cached.picture, f, "Q", size, at, 0, 0x10000, 0, vertical);
        EXPECT_EQ(CachedBitmaps(f), now);
        if (vertical) {
            EXPECT_GT(at.y, y);
        }
    }
}

TEST(InterfaceText, OpacityAboveOneStrengthensOnlyPartlyCoveredPixels) {
    CFont* f = Sans();
    ASSERT_NE(f, nullptr);
    Canvas plain(30, 60), strong(30, 60);
    CFixedPoint2 a(2 << 16, 20 << 16), b = a;
    DrawCStr(&plain.picture, f, "O", 14 << 16, a, 0, 0x10000, 0, false);
    DrawCStr(&strong.picture, f, "O", 14 << 16, b, 0, 0x18000, 0, false);
    long darker = 0;
    for (size_t i = 0; i < plain.pixels.size(); ++i) {
        // Black on white makes the channels equal, so the low byte is enough, and a lower value
        // means more ink. At opacity 1.5, uncovered (0xFF) and fully covered (0) pixels must stay
        // as they were.
        const UInt32 p = plain.pixels[i] & 0xFF, s = strong.pixels[i] & 0xFF;
        ASSERT_LE(s, p);
        if (p == 0 || p == 0xFF) {
            EXPECT_EQ(s, p);
        }
        darker += s < p;
    }
    EXPECT_GT(darker, 0);
}

// An object that fills its rectangle in the offscreen pass and counts its window passes.
struct Patch : palette_obj {
    Patch(palette* p, const Rect& r, UInt32 c) : palette_obj(1, 99, 0, p, nullptr, &r, nullptr), colour(c) {}
    bool draw(char** pic, Rect* area, short pass) override {
        if (pass == kDrawOffscreen) {
            // Counts calls, not fills: it goes up before palette_fill_rect clips the rectangle to
            // the area.
            ++offscreen;
            return palette_fill_rect(pic, area, &rect, colour);
        }
        if (pass == kDrawWindow) ++window;
        return false;
    }
    UInt32 colour;
    int offscreen = 0, window = 0;
};

class PaletteWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // Rect runs top, left, bottom, right, so the content is 40 high and 60 wide; the patch
        // below covers rows 5 to 14 and columns 10 to 29.
        const Rect r{100, 100, 140, 160};
        ASSERT_EQ(CreateNewWindow(kFloatingWindowClass, kWindowNoAttributes, &r, &p.window), noErr);
        ShowWindow(p.window);
        patch = new Patch(&p, Rect{5, 10, 15, 30}, 0x00FF0000);
        p.objects.PushBack(patch);
    }
    void TearDown() override {
        // The patch leaves the queue before it is deleted, so p.objects never holds a freed
        // object.
        TQueue::Remove(patch);
        delete patch;
        DisposeWindow(p.window);
        quick_pic_in_use = false;
    }
    // Takes the horizontal coordinate first, unlike Rect, and keeps the high byte of each 16-bit
    // component, giving 0xRRGGBB to compare with.
    UInt32 At(short h, short v) {
        SetPortWindowPort(p.window);
        RGBColor c;
        GetCPixel(h, v, &c);
        return UInt32(c.red >> 8) << 16 | UInt32(c.green >> 8) << 8 | UInt32(c.blue >> 8);
    }
    palette p;
    Patch* patch = nullptr;
};

TEST_F(PaletteWindow, ObjectsComposeOffscreenOverTheBackgroundThenDrawInTheWindowPass) {
    ASSERT_TRUE(draw_palette(&p, nullptr, 0));
    EXPECT_EQ(patch->offscreen, 1);
    EXPECT_EQ(patch->window, 1);
    EXPECT_EQ(At(12, 7), 0xFF0000u);
    EXPECT_EQ(At(40, 30), 0xB9B9B9u);
    EXPECT_FALSE(quick_pic_in_use);

    // The frame only, or an area the object does not meet, leaves the object alone.
    EXPECT_TRUE(draw_palette(&p, nullptr, kDrawFrameOnly));
    // Rows 30 to 39 lie below the patch, whose last row is 14, so the window count stays at 1.
    const Rect corner{30, 40, 40, 60};
    EXPECT_TRUE(draw_palette(&p, &corner, 0));
    EXPECT_EQ(patch->window, 1);

    // A page named but missing, or a hidden window, draws nothing.
    p.current_state_number = 3;
    EXPECT_FALSE(draw_palette(&p, nullptr, 0));
    // Back to the state that drew before, so that the hidden window alone accounts for the next
    // refusal.
    p.current_state_number = 0;
    HideWindow(p.window);
    EXPECT_FALSE(draw_palette(&p, nullptr, 0));
}

// An object's at-once drawing of a window made and not drawn yet is left to the window's first
// update, which draws it whole; once drawn, the window's parts are drawn at once again, even while
// another part of it awaits an update.
TEST_F(PaletteWindow, AnAreaDrawnAtOnceInAWindowNotYetDrawnIsLeftToItsFirstUpdate) {
    set_interface_font(UI_font);
    // Update reports success although it draws nothing here; the offscreen count and the update
    // region show that the work was left pending.
    EXPECT_TRUE(patch->Update(true, patch->bounds));
    EXPECT_EQ(patch->offscreen, 0) << "drawn at once before the window's first update";
    RgnHandle pending = NewRgn();
    GetWindowRegion(p.window, kWindowUpdateRgn, pending);
    EXPECT_FALSE(EmptyRgn(pending)) << "the first update was taken away";

    BeginUpdate(p.window);
    ASSERT_TRUE(draw_palette(&p, nullptr, 0));
    EndUpdate(p.window);
    EXPECT_EQ(patch->offscreen, 1);
    EXPECT_EQ(At(12, 7), 0xFF0000u);

    // A new colour before each draw lets the pixel show that this draw, not an earlier one,
    // reached the window.
    patch->colour = 0x000000FF;
    EXPECT_TRUE(patch->Update(true, patch->bounds));
    EXPECT_EQ(patch->offscreen, 2);
    EXPECT_EQ(At(12, 7), 0x0000FFu);
    const Rect corner{30, 40, 40, 60};
    InvalWindowRect(p.window, &corner);
    patch->colour = 0x0000FF00;
    EXPECT_TRUE(patch->Update(true, patch->bounds));
    EXPECT_EQ(patch->offscreen, 3);
    EXPECT_EQ(At(12, 7), 0x00FF00u);
    // The corner does not touch the patch, so drawing the patch at once must leave the corner's
    // update pending.
    GetWindowRegion(p.window, kWindowUpdateRgn, pending);
    EXPECT_FALSE(EmptyRgn(pending));
    DisposeRgn(pending);
}

TEST_F(PaletteWindow, WithoutAScratchPictureTheAreaIsDrawnInPartsToTheSamePixels) {
    // Marks the scratch picture as taken, which makes draw_palette call the patch more than once.
    quick_pic_in_use = true;
    ASSERT_TRUE(draw_palette(&p, nullptr, 0));
    EXPECT_GT(patch->offscreen, 1);
    EXPECT_EQ(At(12, 7), 0xFF0000u);
    // Right and bottom edges are exclusive: (29, 14) is the patch's last pixel and (30, 14) is
    // already background. (59, 39) is the window's last pixel, so the parts must reach the far
    // corner.
    EXPECT_EQ(At(29, 14), 0xFF0000u);
    EXPECT_EQ(At(30, 14), 0xB9B9B9u);
    EXPECT_EQ(At(59, 39), 0xB9B9B9u);
}

TEST(PaletteDrawing, SmallRoutinesClipAndFillAsTheyShould) {
    pic_handle pic = make_new_pic(4, 4);
    background_fill(pic, 0, 0);
    // The picture's first pixel stands for (10, 10) of the update area. Clipping over to it leaves
    // rows 12 and 13 of column 10, which are picture rows 2 and 3 of column 0; the neighbours in
    // column 1 and row 1 keep the background.
    const Rect update{10, 10, 14, 14}, away{0, 0, 5, 5}, over{12, 8, 20, 11};
    EXPECT_FALSE(palette_fill_rect(pic, &update, &away, 0x00123456));
    EXPECT_TRUE(palette_fill_rect(pic, &update, &over, 0x00123456));
    EXPECT_EQ(pic_pixels(pic)[2 * 4 + 0], 0x00123456u);
    EXPECT_EQ(pic_pixels(pic)[2 * 4 + 1], 0xFFB9B9B9u);
    EXPECT_EQ(pic_pixels(pic)[1 * 4 + 0], 0xFFB9B9B9u);
    dispose_pic(pic);
}

TEST(PaletteDrawing, TheDialogFontsFallBackWithoutTheirStringLists) {
    EXPECT_EQ(get_label_font(), 3);
    EXPECT_EQ(get_label_font_size(), 9);
    EXPECT_EQ(get_numeric_font(), 4);
    EXPECT_EQ(get_numeric_font_size(), 9);
}

}  // namespace
