/*
 * Checks the arithmetic of the interface pictures, from blends, fills and patterns to the text
 * form, resizing and soft shadows, mostly against values worked out by hand. A pixel is a 32-bit
 * word whose top byte is transparency, 0 for opaque and 0xFF for clear, above three colour bytes.
 * Intensities are 16.16 fixed point, so 0x10000 is the whole and 0x8000 a half. Pic owns a picture
 * handle and gives access to its pixels, while 8-bit masks and patterns are disposed by hand.
 * Rectangles are written top, left, bottom, right.
 */
#include "palettes/classic/InterfacePictures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

#include "platform/core/MacMemory.h"

namespace {

// A picture of one colour, disposed at the end of the test.
struct Pic {
    // Height comes first here, and h means height; in at() below, h is the horizontal position and
    // comes first.
    Pic(short h, short w, UInt32 colour) : handle(make_new_pic(h, w)) {
        const Rect all{0, 0, h, w};
        fill_pic_rect(handle, &all, colour);
    }
    // Takes over a handle made elsewhere, so the caller must not dispose it too.
    explicit Pic(pic_handle h) : handle(h) {}
    ~Pic() { dispose_pic(handle); }
    UInt32 at(short h, short v) const { return pic_pixels(handle)[v * pic_width(handle) + h]; }
    UInt32& at(short h, short v) { return pic_pixels(handle)[v * pic_width(handle) + h]; }
    pic_handle handle;
};

const Rect kOne{0, 0, 1, 1};

// In the masked blends the weight is the complement of the source's top byte: 0x80 leaves 127,
// which times 257 and halved becomes a 15-bit fraction. The unmasked rule ignores that byte and
// weighs by the intensity alone.
TEST(InterfacePictures, TheBlendsFollowTheirWeightsAndRounding) {
    struct Case {
        const char* what;
        UInt32 source, destination, expected;
        int rule;  // 0 masked, 1 ghosted masked, 2 ghosted unmasked
        Fixed intensity;
    } cases[] = {
        {"opaque source copies its word", 0x00123456, 0x00FFFFFF, 0x00123456, 0, 0},
        {"clear source leaves the destination", 0xFF123456, 0x7F654321, 0x7F654321, 0, 0},
        // weight (127 × 257) / 2 = 16319: 255 × 16319 / 32768 = 126.99 rounds to 127
        {"half-clear source", 0x800000FF, 0x00000000, 0x0000007F, 0, 0},
        {"ghosted clear source leaves", 0xFF123456, 0x00654321, 0x00654321, 1, 0x10000},
        // weight 32767 × 0x8000 >> 16 = 16383: (200 - 100) × 16383 / 32768 + ½ floors to 50
        {"ghosted opaque at a half", 0x00C8C8C8, 0x00646464, 0x00969696, 1, 0x8000},
        // weight 16384: 100 + ½ + ½ gives 101 going up; 101 - ½ + ½ stays 101 going down
        {"unmasked half rounds half up", 0x00650000, 0x00640000, 0x00650000, 2, 0x8000},
        {"unmasked half going down", 0x00006400, 0x00006500, 0x00006500, 2, 0x8000},
        {"unmasked whole copies with transparency 0", 0xFF123456, 0x80FFFFFF, 0x00123456, 2, 0x10000},
    };
    for (const Case& c : cases) {
        Pic s(1, 1, c.source), d(1, 1, c.destination);
        if (c.rule == 0) masked_pic_to_pic_general(s.handle, &kOne, d.handle, &kOne);
        if (c.rule == 1) ghosted_masked_pic_to_pic_general(s.handle, &kOne, d.handle, &kOne, c.intensity);
        if (c.rule == 2) ghosted_unmasked_pic_to_pic_general(s.handle, &kOne, d.handle, &kOne, c.intensity);
        EXPECT_EQ(d.at(0, 0), c.expected) << c.what;
    }
}

// In a shadow mask 0 is full shadow and 255 none. A darkened pixel comes out with transparency 0,
// while one under 255 keeps its whole word, here the 0x80 included.
TEST(InterfacePictures, AShadowMaskDarkensByItsByteAndTheIntensity) {
    pic_handle mask = make_new_pic8(1, 3);
    pic8_pixels(mask)[0] = 0;
    pic8_pixels(mask)[1] = 255;
    pic8_pixels(mask)[2] = 128;
    Pic d(1, 3, 0x80C8C8C8);
    const Rect all{0, 0, 1, 3};
    shadow_to_pic_general(mask, &all, d.handle, &all, 0x10000);
    EXPECT_EQ(d.at(0, 0), 0u);
    EXPECT_EQ(d.at(1, 0), 0x80C8C8C8u);
    // u = 32767 - 16319 = 16448: (200 × 16448 + 0x4000) >> 15 = 100
    EXPECT_EQ(d.at(2, 0), 0x00646464u);
    dispose_pic(mask);
}

TEST(InterfacePictures, TheGeneralFamilyRefusesRectanglesOutsideOrOfOtherSizes) {
    Pic s(2, 2, 0x00111111), d(2, 2, 0x00222222);
    const Rect outside{1, 1, 3, 3}, wider{0, 0, 1, 2};
    unmasked_pic_to_pic_general(s.handle, &outside, d.handle, &kOne);
    unmasked_pic_to_pic_general(s.handle, &kOne, d.handle, &outside);
    unmasked_pic_to_pic_general(s.handle, &wider, d.handle, &kOne);
    // The rectangle does overlap pixel (1, 1), yet that pixel must stay as it was: a rectangle
    // reaching outside is refused whole, not clipped.
    fill_pic_rect(d.handle, &outside, 0x00333333);
    for (short v = 0; v < 2; ++v)
        for (short h = 0; h < 2; ++h) EXPECT_EQ(d.at(h, v), 0x00222222u);
    const Rect corner{1, 1, 2, 2};
    unmasked_pic_to_pic_general(s.handle, &kOne, d.handle, &corner);
    EXPECT_EQ(d.at(1, 1), 0x00111111u);
}

TEST(InterfacePictures, FillsBlendFloorAndTilesWrapNegativeOffsets) {
    // 0x31 + floor(0.5 × (0 - 0x31)) = 24; 0x20 + floor(0.5 × (255 - 0x20)) = 143.
    Pic d(1, 1, 0x10203140);
    // Flooring takes -24.5 to -25, so red falls from 49 to 24, where truncation would give 25.
    // Blue already equals the fill's 0x40, and the destination's transparency byte 0x10 is kept.
    transparent_fill_pic_rect(d.handle, &kOne, 0x00FF0040, 0x8000);
    EXPECT_EQ(d.at(0, 0), 0x108F1840u);

    Pic pattern(2, 3, 0);
    // Each pattern word names its own place, row in the high digit and column in the low one: 0x12
    // is row 1, column 2. The 0xFF on top would show if transparency were copied.
    for (short v = 0; v < 2; ++v)
        for (short h = 0; h < 3; ++h) pattern.at(h, v) = 0xFF000000u | UInt32(v * 16 + h);
    Pic tiled(2, 4, 0x7F000000);
    fill_pic_with_pic_pattern(tiled.handle, -1, 3, pattern.handle);
    // h = -1 starts at the pattern's last column; v = 3 at its second row. The destination keeps
    // its transparency byte.
    EXPECT_EQ(tiled.at(0, 0), 0x7F000012u);
    EXPECT_EQ(tiled.at(1, 0), 0x7F000010u);
    EXPECT_EQ(tiled.at(3, 0), 0x7F000012u);
    EXPECT_EQ(tiled.at(0, 1), 0x7F000002u);

    pic_handle grey = make_new_pic8(1, 2);
    pic8_pixels(grey)[1] = 0x40;
    // Column 0 starts at the pattern's column 1, whose byte 0x40 is repeated in all three colours;
    // column 1 wraps to the pattern's first byte.
    fill_pic_with_pic8_pattern(tiled.handle, 1, 0, grey);
    EXPECT_EQ(tiled.at(0, 0), 0x7F404040u);
    EXPECT_EQ(tiled.at(1, 0), 0x7F000000u);
    dispose_pic(grey);

    Pic masked(1, 2, 0);
    // A transparency of just 1 in the mask turns the pixel beneath white; a 0 leaves it alone.
    masked.at(1, 0) = 0x01000000;
    Pic under(1, 2, 0x00123456);
    const Rect row{0, 0, 1, 2};
    remove_mask_from_pic(masked.handle, &row, under.handle, &row);
    EXPECT_EQ(under.at(0, 0), 0x00123456u);
    EXPECT_EQ(under.at(1, 0), 0x00FFFFFFu);
}

TEST(InterfacePictures, TheTextFormWritesAndReadsBackAPicture) {
    Pic p(2, 3, 0);
    for (short i = 0; i < 6; ++i) pic_pixels(p.handle)[i] = 0xFF000000u + UInt32(i * 0x10);
    std::ostringstream out;
    serialize_pic(p.handle, out);
    // After the heading come the handle's size, 8 + 6 × 4 = 32, then top, bottom, left and right,
    // then the pixels in hexadecimal. Lines end in a carriage return.
    EXPECT_EQ(out.str(), "Has Icon\r32\r0\r2\r0\r3\rff000000 ff000010 ff000020 ff000030 ff000040 ff000050\r");
    // Text follows the picture to show that the reader takes the last line's return and stops
    // there, leaving the stream ready for whatever comes next.
    std::istringstream in(out.str() + "next");
    Pic back(deserialize_pic(in));
    ASSERT_NE(back.handle, nullptr);
    ASSERT_EQ(GetHandleSize(back.handle), 32);
    EXPECT_EQ(std::memcmp(*back.handle, *p.handle, 32), 0);
    std::string rest;
    std::getline(in, rest);
    EXPECT_EQ(rest, "next");

    // Ten pixels fill a line, so the eleventh starts another. Words are written without leading
    // zeros, 0xA as a single letter.
    Pic eleven(1, 11, 0xA);
    std::ostringstream lines;
    serialize_pic(eleven.handle, lines);
    EXPECT_NE(lines.str().find("a a a a a a a a a a\ra\r"), std::string::npos);

    std::ostringstream none;
    serialize_pic(nullptr, none);
    EXPECT_EQ(none.str(), "No Icon\r");
    std::istringstream noneIn(none.str());
    // A null result stands both for a stored "No Icon" and for a refused text, as in the next
    // test.
    EXPECT_EQ(deserialize_pic(noneIn), nullptr);
}

TEST(InterfacePictures, TheTextReaderRefusesNumbersThatDoNotDescribeAPicture) {
    // Where possible the other numbers agree, so that one rule alone refuses the text: 8 + 10000 ×
    // 10000 × 4 is indeed 400000008, and a top of 1 with a bottom of 3 still gives the height 2
    // that 32 bytes need.
    const char* hostile[] = {
        "Has Icon\r40\r0\r2\r0\r3\r0 0 0 0 0 0\r",         // size larger than the rectangle
        "Has Icon\r32\r1\r3\r0\r3\r0 0 0 0 0 0\r",         // top not 0
        "Has Icon\r8\r0\r-2\r0\r3\r",                      // negative height
        "Has Icon\r400000008\r0\r10000\r0\r10000\r0\r",   // sides too large
        "Has Icon\r0\r0\r0\r0\r0\r",                       // no size
        "Has Icon\r32\r0\r2\r0\r3\r0 0 0\r",               // pixels missing
        "Has Icon\r12\r0\r1\r0\r1\rzz\r",                  // not hexadecimal
    };
    for (const char* text : hostile) {
        std::istringstream in(text);
        EXPECT_EQ(deserialize_pic(in), nullptr) << text;
    }
}

TEST(InterfacePictures, TheScratchPictureIsSingleUseAndBounded) {
    // The in-use flag is global, so this test needs every earlier user to have released the
    // scratch picture.
    ASSERT_FALSE(quick_pic_in_use);
    EXPECT_EQ(quick_make_new_pic(300, 300), nullptr);
    EXPECT_FALSE(quick_pic_in_use);
    pic_handle a = quick_make_new_pic(10, 20);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(pic_height(a), 10);
    EXPECT_EQ(pic_width(a), 20);
    EXPECT_EQ(quick_make_new_pic(1, 1), nullptr);
    dispose_quick_pic();
    // The same handle comes back after a release, so a pointer kept past dispose_quick_pic would
    // see the next user's pixels.
    EXPECT_EQ(quick_make_new_pic(1, 1), a);
    dispose_quick_pic();
}

TEST(InterfacePictures, ResizingKeepsTheSameSizeAndAFlatColour) {
    Pic p(4, 6, 0x00336699);
    // An unchanged size returns the handle itself, not a copy; wrapping this result in a second
    // Pic would dispose it twice.
    EXPECT_EQ(resize_pic(p.handle, 4, 6), p.handle);
    for (auto [h, w] : {std::pair<short, short>{2, 3}, {9, 13}}) {
        Pic r(resize_pic(p.handle, h, w));
        ASSERT_NE(r.handle, nullptr);
        EXPECT_EQ(pic_height(r.handle), h);
        EXPECT_EQ(pic_width(r.handle), w);
        for (short v = 0; v < h; ++v)
            for (short x = 0; x < w; ++x) ASSERT_EQ(r.at(x, v), 0x00336699u) << h << " " << x << "," << v;
    }
}

TEST(InterfacePictures, TheShadowKernelFallsSmoothlyFromOneToNothing) {
    // The values fit 4096 × (1 - 3t² + 2t³) with t = index / 512: at 128, t is ¼ and 4096 ×
    // 0.84375 = 3456. Entries equally far from the middle add up to 4096, such as 3920 and 176.
    const SInt16* k = compute_shadow_kernal_table();
    ASSERT_NE(k, nullptr);
    const int at[] = {0, 64, 128, 192, 256, 320, 384, 448, 511};
    const int expected[] = {4096, 3920, 3456, 2800, 2048, 1296, 640, 176, 0};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(k[at[i]], expected[i]) << at[i];
    EXPECT_EQ(compute_shadow_kernal_table(), k);
}

// A white picture covering the window's (0, 0) to (40, 40).
TEST(InterfacePictures, AnOutsideShadowFallsOffOverItsSoftnessAroundAFullInterior) {
    Pic p(40, 40, 0xFFFFFFFF);
    const Rect update{0, 0, 40, 40}, r{5, 5, 25, 25};
    // Half the softness of 6 lies outside the moved rectangle and half inside, which makes the
    // fading bands 6 pixels deep. The last argument chooses lightening instead of darkening.
    render_outside_shadow(&r, 3, 3, 6, 0x8000, p.handle, &update, false);
    // The shadow's rectangle is (5, 5, 25, 25) moved by 3 and grown by 3: (5, 5) to (31, 31).
    EXPECT_EQ(p.at(4, 10), 0xFFFFFFFFu);
    EXPECT_EQ(p.at(31, 10), 0xFFFFFFFFu);
    EXPECT_EQ(p.at(10, 31), 0xFFFFFFFFu);
    // The central 14 × 14, (11, 11) to (25, 25), at the full intensity: 255 × 0x8000 >> 16.
    EXPECT_EQ(p.at(11, 11), 0x007F7F7Fu);
    EXPECT_EQ(p.at(24, 24), 0x007F7F7Fu);
    // The top band: from its inner row (kernel 4014, factor 2089) outward (row 7: 2559, 2817).
    EXPECT_EQ(p.at(15, 10), 0x00828282u);
    // The third row out from the interior: 4096 - (2559 × 0x8000 >> 16) = 2817, and 255 × 2817 >>
    // 12 = 175, which is 0xAF.
    EXPECT_EQ(p.at(15, 8), 0x00AFAFAFu);
    // The top-left corner: the outer pixel nearly untouched, the inner one deepest.
    EXPECT_EQ(p.at(5, 5), 0x00FEFEFEu);
    EXPECT_EQ(p.at(10, 10), 0x00848484u);

    // Drawn into a part of the window only, the same pixels come out there.
    Pic part(10, 12, 0xFFFFFFFF);
    // The update rectangle says which part of the window the picture holds: its pixel (0, 0) is
    // the window's column 3, row 6.
    const Rect piece{6, 3, 16, 15};
    render_outside_shadow(&r, 3, 3, 6, 0x8000, part.handle, &piece, false);
    for (short v = 0; v < 10; ++v)
        for (short h = 0; h < 12; ++h)
            ASSERT_EQ(part.at(h, v), p.at(short(h + 3), short(v + 6))) << h << "," << v;

    Rect touched;
    get_outside_shadow_rect(&r, 3, 3, 6, &touched);
    EXPECT_EQ(touched.left, 5);
    EXPECT_EQ(touched.right, 31);
}

TEST(InterfacePictures, LighteningWorksOnTheComplementAndEmphasisHasBothRims) {
    Pic p(40, 40, 0);
    const Rect update{0, 0, 40, 40}, r{10, 10, 30, 30};
    // Without an offset the shadow's rectangle is (7, 7) to (33, 33), so the top band is rows 7 to
    // 12. Black's complement, 255, is darkened to 130 and then complemented back.
    render_outside_shadow(&r, 0, 0, 6, 0x8000, p.handle, &update, true);
    // The top band's inner row: 255 - (255 × 2089 >> 12) = 125.
    EXPECT_EQ(p.at(20, 12), 0x007D7D7Du);
    // The middle grey leaves room both ways: the rim past the lower right corner must get lighter
    // and the one before the upper left darker.
    Pic e(40, 40, 0x00808080);
    render_outside_emphasis(&r, 2, 2, 4, 0x8000, e.handle, &update);
    EXPECT_GT(e.at(31, 31) & 0xFF, 0x80u);
    EXPECT_LT(e.at(8, 8) & 0xFF, 0x80u);
}

TEST(InterfacePictures, InnerAndEdgeShadowsAndTheirDegenerateCases) {
    Pic p(20, 20, 0x00FFFFFF);
    const Rect update{0, 0, 20, 20}, r{2, 2, 18, 18};
    // The fall runs inward from the edge over 6 rows, 2 to 7. The edge row takes the same factor,
    // 2089, as the innermost row of the outside shadow, hence 0x82 again.
    render_inside_shadow(&r, 6, 0x8000, p.handle, &update, false);
    EXPECT_EQ(p.at(10, 2), 0x00828282u);  // first row of the top band
    EXPECT_EQ(p.at(10, 8), 0x00FFFFFFu);  // below the band
    EXPECT_LT(p.at(2, 2), 0x00828282u);   // the corner gets both bands
    EXPECT_EQ(p.at(10, 10), 0x00FFFFFFu);

    // Nothing for no softness, no depth or an empty rectangle.
    Pic q(20, 20, 0x00FFFFFF);
    // Top equals bottom, so the rectangle has width but no height. The intensity is full where
    // softness or rectangle is nothing, so anything drawn would show.
    const Rect empty{5, 5, 5, 9};
    render_outside_shadow(&r, 1, 1, 0, 0x10000, q.handle, &update, false);
    render_inside_shadow(&r, 0, 0x10000, q.handle, &update, false);
    render_outside_shadow(&empty, 1, 1, 4, 0x10000, q.handle, &update, false);
    render_left_shadow(&empty, 0x10000, q.handle, &update);
    for (short v = 0; v < 20; ++v)
        for (short h = 0; h < 20; ++h) ASSERT_EQ(q.at(h, v), 0x00FFFFFFu);

    // A fall-off wider than the table reads only inside it.
    Pic wide(1, 600, 0x00FFFFFF);
    const Rect line{0, 0, 1, 600};
    // The fall-off spans the rectangle's whole width, so 600 columns have to be scaled onto the
    // table: nearly black at column 0, untouched at 599.
    render_left_shadow(&line, 0x10000, wide.handle, &line);
    EXPECT_LT(wide.at(0, 0), 0x00101010u);
    EXPECT_EQ(wide.at(599, 0), 0x00FFFFFFu);
    // The same rectangle is one row high, so here the fall-off is a single row deep.
    render_top_shadow(&line, 0x10000, wide.handle, &line);
}

}  // namespace
