/*
 * Checks the drawing helpers by painting into a small off-screen port and reading single pixels
 * back, and checks the outline drag by queueing mouse input before the call. Several calls pass a
 * null port, which draws into the current one, so each fixture makes its own world current first.
 * Picture blocks are handles with a rectangle in front of 32-bit pixels, and their size has to
 * match that rectangle before they are used.
 */
#include "palettes/panels/PaletteUtilities.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/core/MacMemory.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDRegions.h"

namespace {

// A 40 x 30 off-screen port, white, made current.
class PortTest : public ::testing::Test {
protected:
    void SetUp() override {
        const Rect r{0, 0, 30, 40};
        ASSERT_EQ(NewGWorld(&world, 32, &r), noErr);
        saved = CurrentPort();
        SetPort(world);
        // The erase below paints in the background colour, so the colours are put back to normal
        // first to get a white page.
        NormalizeQDColors();
        EraseRect(&r);
    }
    void TearDown() override {
        // The earlier port is made current again before the world goes, so the current port is
        // never a disposed one.
        SetPort(saved);
        DisposeGWorld(world);
    }
    // Takes h before v, the reverse of Rect and Point. The mask drops the top byte, so only the
    // colour is compared.
    UInt32 At(short h, short v) { return GetPixel32(*GetGWorldPixMap(world), h, v) & 0xFFFFFF; }
    // A picture block in host order.
    static Handle Block(Rect r, const std::vector<UInt32>& pixels) {
        // Eight bytes of rectangle, then four for each pixel: four pixels make 24 bytes. The count
        // is not checked against the rectangle, which lets a test build a block that is too short.
        // The caller disposes of the handle.
        Handle h = NewHandle(Size(8 + 4 * pixels.size()));
        std::memcpy(*h, &r, 8);
        if (!pixels.empty()) std::memcpy(*h + 8, pixels.data(), 4 * pixels.size());
        return h;
    }
    GWorldPtr world = nullptr;
    GrafPtr saved = nullptr;
};

TEST_F(PortTest, PaintRectFillsOnlyTheClippedPartOfTheRectangle) {
    const Rect clip{0, 0, 30, 20};
    ClipRect(&clip);
    // Covers h 10 to 29 and v 5 to 14, but the clip ends at h = 20, so the last pixel painted is
    // (19, 14).
    PaintRect(nullptr, Rect{5, 10, 15, 30}, 0x336699, false);
    EXPECT_EQ(At(10, 5), 0x336699u);
    EXPECT_EQ(At(19, 14), 0x336699u);
    EXPECT_EQ(At(20, 10), 0xFFFFFFu);  // outside the clip
    EXPECT_EQ(At(9, 10), 0xFFFFFFu);   // left of the rectangle
    EXPECT_EQ(At(10, 15), 0xFFFFFFu);  // below it
    EXPECT_EQ(At(10, 4), 0xFFFFFFu);   // above it

    // The gloss is lighter at the top and the colour itself at the bottom.
    const Rect all{0, 0, 30, 40};
    ClipRect(&all);
    PaintRect(world, Rect{0, 0, 20, 10}, 0x000080, true);
    EXPECT_GT(At(5, 0) & 0xFF, At(5, 19) & 0xFF);
    // The colour has no red at all, so red at the top can only come from the gloss lightening it
    // towards white.
    EXPECT_GT(At(5, 0) >> 16, 0x60u);
    EXPECT_LT(At(5, 19) >> 16, 0x10u);
}

TEST_F(PortTest, AlphaBlitShowsPixelsThroughTheirMaskAndDimsToHalf) {
    // The mask is inverted: 0 shows the pixel fully and 255 hides it. Dimming therefore raises 0
    // to 128 and leaves 255 as it is.
    EXPECT_EQ(blit_mask_value(0, true), 128);
    EXPECT_EQ(blit_mask_value(255, true), 255);
    EXPECT_EQ(blit_mask_value(77, false), 77);
    // Opaque red, clear green, opaque blue, half-masked black.
    Handle h = Block(Rect{0, 0, 2, 2}, {0x00FF0000, 0xFF00FF00, 0x000000FF, 0x80000000});
    AlphaBlit(nullptr, h, Rect{4, 6, 6, 8}, Rect{0, 0, 30, 40}, false);
    EXPECT_EQ(At(6, 4), 0xFF0000u);
    EXPECT_EQ(At(7, 4), 0xFFFFFFu);
    EXPECT_EQ(At(6, 5), 0x0000FFu);
    // Black with mask 0x80 lets about half of the white page through; the tolerance allows for
    // rounding.
    EXPECT_NEAR(int(At(7, 5) & 0xFF), 0x80, 2);
    AlphaBlit(nullptr, h, Rect{10, 6, 12, 8}, Rect{0, 0, 30, 40}, true);
    EXPECT_NEAR(int(At(6, 10) & 0xFF), 0x7F, 2);  // red at half strength over white
    // Red and white both have full red, so dimming shows only in the other two channels.
    EXPECT_EQ(At(6, 10) >> 16, 0xFFu);
    // A destination outside the clip draws nothing.
    AlphaBlit(nullptr, h, Rect{20, 20, 22, 22}, Rect{0, 0, 10, 10}, false);
    EXPECT_EQ(At(20, 20), 0xFFFFFFu);
    DisposeHandle(h);
}

TEST_F(PortTest, ABlockShorterThanItsRectangleIsNeitherSwappedNorDrawn) {
    // Claims 4 x 4 pixels but holds two.
    Handle h = Block(Rect{0, 0, 4, 4}, {0x00FF0000, 0x00FF0000});
    EXPECT_FALSE(PictureBlockHolds(h));
    // The block holds 8 + 8 = 16 bytes where 4 x 4 pixels need 72. The copy shows that a refused
    // swap changes no byte.
    std::vector<UInt8> before(*h, *h + GetHandleSize(h));
    ByteSwapPIKT(h, false);
    EXPECT_EQ(std::vector<UInt8>(*h, *h + GetHandleSize(h)), before);
    AlphaBlit(nullptr, h, Rect{0, 0, 4, 4}, Rect{0, 0, 30, 40}, false);
    EXPECT_EQ(At(0, 0), 0xFFFFFFu);
    DisposeHandle(h);

    // A whole block swaps to file order and back: big-endian rectangle, pixels byte-reversed.
    Handle whole = Block(Rect{1, 2, 2, 4}, {0x11223344, 0x55667788});
    EXPECT_TRUE(PictureBlockHolds(whole));
    ByteSwapPIKT(whole, false);
    const auto* b = reinterpret_cast<const UInt8*>(*whole);
    EXPECT_EQ(b[0], 0);
    EXPECT_EQ(b[1], 1);
    EXPECT_EQ(b[8], 0x11);
    EXPECT_EQ(b[11], 0x44);
    // The flag gives the direction: false goes to file order, true comes back.
    ByteSwapPIKT(whole, true);
    Rect r;
    std::memcpy(&r, *whole, 8);
    EXPECT_EQ(r.right, 4);
    UInt32 p;
    // Offset 12 is the second pixel, which shows that the swap runs past the first one.
    std::memcpy(&p, *whole + 12, 4);
    EXPECT_EQ(p, 0x55667788u);
    DisposeHandle(whole);
}

TEST_F(PortTest, TextIsTruncatedToItsBoxAndEmptyTextDrawsNothing) {
    const unsigned char empty[] = {0};
    EXPECT_EQ(MeasureQDText(empty, kLabelThemeFont).h, 0);
    EXPECT_EQ(DrawQDText(nullptr, Rect{0, 0, 20, 40}, kLabelThemeFont, 0, false).h, 0);
    const char* long_name = "A rather long variant name";
    unsigned char text[64];
    text[0] = UInt8(std::strlen(long_name));
    std::memcpy(text + 1, long_name, text[0]);
    // Makes sure the name really is wider than the 40-pixel box; otherwise the check on the drawn
    // width would prove nothing.
    EXPECT_GT(MeasureQDText(text, kLabelThemeFont).h, 40);
    const Point drawn = DrawQDText(text, Rect{0, 0, 30, 40}, kLabelThemeFont, 0, UInt32(0));
    EXPECT_LE(drawn.h, 40);
    EXPECT_GT(drawn.h, 0);
    bool inked = false;
    for (short v = 0; v < 30; ++v)
        for (short x = 0; x < 40; ++x) inked = inked || At(x, v) != 0xFFFFFFu;
    EXPECT_TRUE(inked);
}

TEST_F(PortTest, VariantLabelDrawsBothNamesAboveAndBelowItsLine) {
    CVariantLabel* label = CVariantLabel::getInstance();
    EXPECT_EQ(label, CVariantLabel::getInstance());
    const unsigned char brush[] = {5, 'O', 'i', 'l', 's', ' '};
    const unsigned char variant[] = {3, 'F', 'a', 't'};
    label->SetBrushDisplayName(brush);
    label->SetVariantDisplayName(variant);
    // A null name is ignored and the earlier one stays.
    label->SetVariantDisplayName(nullptr);
    EXPECT_EQ(label->VariantDisplayName()[0], 3);
    label->OnDraw(nullptr, Rect{0, 0, 30, 40}, true);
    // The line lies at half the height, 30 / 2 = 15, and reaches both edges in black.
    EXPECT_EQ(At(0, 15), 0u);
    EXPECT_EQ(At(39, 15), 0u);
    bool upper = false, lower = false;
    for (short x = 0; x < 40; ++x) {
        // Both scans leave out row 15, so the line itself cannot pass for text.
        for (short v = 0; v < 15; ++v) upper = upper || At(x, v) != 0xFFFFFFu;
        for (short v = 16; v < 30; ++v) lower = lower || At(x, v) != 0xFFFFFFu;
    }
    EXPECT_TRUE(upper);
    EXPECT_TRUE(lower);
    // The label is one shared instance, so it is dropped here to keep these names out of later
    // tests.
    CVariantLabel::finalize();
}

}  // namespace

#include "platform/events/EventTestSupport.h"

namespace {

class DragRectTest : public EventsFixture {
protected:
    void SetUp() override {
        EventsFixture::SetUp();
        const Rect r{0, 0, 300, 300};
        ASSERT_EQ(NewGWorld(&world, 32, &r), noErr);
        SetPort(world);
    }
    void TearDown() override {
        SetPort(nullptr);
        DisposeGWorld(world);
        EventsFixture::TearDown();
    }
    GWorldPtr world = nullptr;
};

int g_follows = 0;

// Nothing until the pointer leaves the slop; then where the outline is dropped decides.
TEST_F(DragRectTest, AnOutlineIsDraggedOnlyOnceThePointerLeavesTheSlop) {
    // The outline spans 100 to 132 both ways and the slop is 10. A release at h = 128 has moved
    // 12, enough to start a drag but still inside, giving 1; at h = 140 it is outside, giving 2.
    // The offset is the release less the start, so v = 10 gives -106.
    const Rect outline{100, 100, 132, 132};
    const Point start{116, 116};
    struct Case {
        Point release;
        short result;
        Point offset;
    } cases[] = {
        {{116, 116}, 0, {0, 0}},    // released where pressed
        {{120, 121}, 0, {0, 0}},    // within the slop
        {{116, 140}, 2, {0, 24}},   // dropped away from the outline
        {{116, 128}, 1, {0, 12}},   // out of the slop, back inside the outline
        {{10, 116}, 1, {-106, 0}},  // on the menu bar
    };
    for (const Case& c : cases) {
        g_follows = 0;
        // Both events are queued before the call, so its tracking runs to the release without a
        // real pointer.
        FeedMouse(kEventMouseDragged, c.release.h, c.release.v, 0);
        FeedMouse(kEventMouseUp, c.release.h, c.release.v, 0);
        // Starts at a value that no case expects, so a zero offset proves that the call wrote it
        // even when no drag began.
        Point moved{99, 99};
        EXPECT_EQ(DoDragDropRect(outline, start, short(10), &moved, [] { ++g_follows; }), c.result)
            << c.release.h << "," << c.release.v;
        EXPECT_EQ(moved.v, c.offset.v) << c.release.h << "," << c.release.v;
        EXPECT_EQ(moved.h, c.offset.h) << c.release.h << "," << c.release.v;
        // The callback runs only once a drag has started, so a press that stays within the slop
        // must leave the count at 0.
        EXPECT_EQ(g_follows > 0, c.result != 0) << c.release.h << "," << c.release.v;
        // Puts the pointer back at the start so the next case does not begin where this one ended.
        FeedMouse(kEventMouseMoved, start.h, start.v, 0);
    }
}

}  // namespace
