/*
 * Checks pixel copies between maps, with their clipping, scaling, transfer modes and masks, and
 * the creation and flushing of off-screen worlds. World is a bare destination whose pixels start
 * at zero, while QDTestPort is a white one that is already current, so the mode and mask tests can
 * paint, erase and read it back. Source and TwoPixels hold their pixels inside themselves and
 * their maps only point there, so they must stay alive through each copy.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "tests/platform/qd/QDTestPort.h"

namespace {

struct World {
    explicit World(Rect r) { EXPECT_EQ(NewGWorld(&w, 32, &r), noErr); }
    ~World() { DisposeGWorld(w); }
    GWorldPtr w = nullptr;
    const PixMap* map() const { return *GetGWorldPixMap(w); }
};

// A 4 x 4 pixel map over caller memory whose pixel (h, v) is v * 4 + h.
struct Source {
    Source() : pm(NewPixMap()) {
        for (int i = 0; i < 16; ++i) px[i] = UInt32(i);
        // A row is 4 pixels of 4 bytes, or 16 bytes; the top bit is QuickDraw's mark for a pixel
        // map and not part of the length.
        SetPixMapBounds(pm, reinterpret_cast<Ptr>(px), 4, 4, 16 | 0x8000);
    }
    ~Source() { DisposePixMap(pm); }
    UInt32 px[16];
    PixMapHandle pm;
};

TEST(QDPorts, CopyBitsCopiesPixelsIntoTheRectangleOnly) {
    World world(Rect{0, 0, 8, 8});
    Source src;
    // The destination is rows 2 to 5 and columns 3 to 6. Pixel (4, 3) takes source (1, 1), which
    // is 5, and (6, 5) takes source (3, 3), which is 15. Pixel (7, 5) is one column too far right,
    // and (2, 6) is outside on the left and below.
    Rect s{0, 0, 4, 4}, d{2, 3, 6, 7};
    CopyBits(*src.pm, world.map(), &s, &d, ditherCopy, nullptr);
    EXPECT_EQ(GetPixel32(world.map(), 3, 2), 0u);
    EXPECT_EQ(GetPixel32(world.map(), 4, 3), 5u);
    EXPECT_EQ(GetPixel32(world.map(), 6, 5), 15u);
    EXPECT_EQ(GetPixel32(world.map(), 7, 5), 0u);
    EXPECT_EQ(GetPixel32(world.map(), 2, 6), 0u);
}

TEST(QDPorts, CopyBitsNeverWritesOutsideTheDestinationOrTheCurrentClip) {
    World world(Rect{0, 0, 4, 4});
    Source src;
    // Partly outside the destination: only the inside is written, nothing past the memory.
    Rect s{0, 0, 4, 4}, d{-2, -2, 2, 2};
    // Destination (0, 0) lies two rows and two columns into the source, so it receives 2 * 4 + 2 =
    // 10.
    CopyBits(*src.pm, world.map(), &s, &d, srcCopy, nullptr);
    EXPECT_EQ(GetPixel32(world.map(), 0, 0), 10u);
    EXPECT_EQ(GetPixel32(world.map(), 2, 2), 0u);
    // The current port's clip limits drawing into its own map.
    SetPort(world.w);
    // Leaves only row 0 open. Without the clip, (3, 1) would receive source value 7.
    Rect clip{0, 0, 1, 4};
    ClipRect(&clip);
    Rect all{0, 0, 4, 4};
    CopyBits(*src.pm, world.map(), &s, &all, srcCopy, nullptr);
    EXPECT_EQ(GetPixel32(world.map(), 3, 0), 3u);
    EXPECT_EQ(GetPixel32(world.map(), 3, 1), 0u);
    // The current port is dropped before world disposes it at the end of the scope.
    SetPort(nullptr);
}

TEST(QDPorts, CopyBitsScalesByNearestPixelAndHonoursAMask) {
    World world(Rect{0, 0, 8, 8});
    Source src;
    Rect s{0, 0, 4, 4}, d{0, 0, 8, 8};
    RgnHandle mask = NewRgn();
    // The mask is in destination coordinates and opens rows 0 to 3. Pixel (2, 5) would otherwise
    // come from source (1, 2), value 9, so its 0 is the mask's doing.
    SetRectRgn(mask, 0, 0, 8, 4);
    CopyBits(*src.pm, world.map(), &s, &d, srcCopy, mask);
    DisposeRgn(mask);
    EXPECT_EQ(GetPixel32(world.map(), 7, 3), 7u);  // source (3, 1)
    EXPECT_EQ(GetPixel32(world.map(), 1, 1), 0u + 0u);
    EXPECT_EQ(GetPixel32(world.map(), 2, 2), 5u);
    EXPECT_EQ(GetPixel32(world.map(), 2, 5), 0u);  // masked out
}

TEST(QDPorts, WorldsRefuseOtherDepthsAndFlushesAreRecorded) {
    GWorldPtr w = nullptr;
    Rect r{0, 0, 2, 2};
    EXPECT_EQ(NewGWorld(&w, 16, &r), paramErr);
    // A refused request leaves the pointer null, so there is nothing to dispose.
    EXPECT_EQ(w, nullptr);
    World world(Rect{0, 0, 4, 4});
    EXPECT_TRUE(QDIsPortBuffered(world.w));
    RgnHandle part = NewRgn();
    SetRectRgn(part, 0, 0, 2, 2);
    QDFlushPortBuffer(world.w, part);
    // The port keeps the flushed region, here 2 x 2 pixels, which makes the area 4.
    EXPECT_EQ(RegionArea(world.w->flushed), 4);
    DisposeRgn(part);
    DisposeGWorld(nullptr);
}

// A two-pixel row: black then white as 32-bit pixels, and as one byte of 1-bit pixels.
struct TwoPixels {
    TwoPixels() {
        pm = NewPixMap();
        SetPixMapBounds(pm, reinterpret_cast<Ptr>(px), 1, 2, 8);
        Rect b{0, 0, 1, 8};
        InitBitMap(&bits, reinterpret_cast<Ptr>(&byte), 1, &b);
    }
    ~TwoPixels() { DisposePixMap(pm); }
    UInt32 px[2] = {0x000000, 0xFFFFFF};
    // The highest bit is the leftmost pixel, so 0x80 is one set bit followed by clear ones and
    // matches px over the two columns that are copied.
    UInt8 byte = 0x80;
    PixMapHandle pm;
    BitMap bits;
};

TEST(QDPorts, CopyBitsModesOverColourFromColourAndFromBits) {
    // The expected values are what a red destination pixel becomes. Under srcXor, black inverts
    // 0xFF0000 to 0x00FFFF and white leaves it; under srcBic, black gives white and white leaves
    // red.
    struct Case {
        short mode;
        UInt32 from_black, from_white;
    };
    // The same answers for a black pixel and a set bit, a white pixel and a clear bit.
    const Case cases[] = {
        {srcCopy, 0x000000, 0xFFFFFF},   {srcOr, 0x000000, 0xFF0000},
        {srcXor, 0x00FFFF, 0xFF0000},    {srcBic, 0xFFFFFF, 0xFF0000},
        {notSrcCopy, 0xFFFFFF, 0x000000}, {notSrcXor, 0xFF0000, 0x00FFFF},
        {transparent, 0x000000, 0xFF0000}, {ditherCopy, 0x000000, 0xFFFFFF},
    };
    for (bool from_bits : {false, true}) {
        for (const Case& c : cases) {
            // Each case gets a new port, because modes such as srcXor depend on what the
            // destination already holds.
            QDTestPort port(2, 1);
            const RGBColor red{0xFFFF, 0, 0};
            RGBForeColor(&red);
            Rect all{0, 0, 1, 2};
            PaintRect(&all);
            // Red was only for the background. QuickDraw draws set source bits in the foreground
            // colour, and the table expects them black.
            ForeColor(blackColor);
            TwoPixels src;
            CopyBits(from_bits ? &src.bits : *src.pm, port.map(), &all, &all, c.mode, nullptr);
            EXPECT_EQ(port.at(0, 0), c.from_black) << c.mode << (from_bits ? " bits" : "");
            EXPECT_EQ(port.at(1, 0), c.from_white) << c.mode << (from_bits ? " bits" : "");
        }
    }
}

TEST(QDPorts, ExclusiveOrOfAnOutlinePictureTwiceRestoresTheScreen) {
    QDTestPort port(6, 6);
    for (short v = 0; v < 6; ++v)
        for (short h = 0; h < 6; ++h) {
            // The colour varies with column and row, so a pixel restored in the wrong place would
            // show. The largest value, 5 * 9000 = 45,000, fits 16 bits.
            RGBColor c{UInt16(h * 9000), UInt16(v * 9000), 0x1234};
            SetCPixel(h, v, &c);
        }
    const std::vector<UInt32> before = port.pixels();
    UInt32 ghost[9] = {0xFFFFFF, 0, 0xFFFFFF, 0, 0xFFFFFF, 0, 0xFFFFFF, 0, 0xFFFFFF};
    PixMapHandle pm = NewPixMap();
    SetPixMapBounds(pm, reinterpret_cast<Ptr>(ghost), 3, 3, 12);
    // The destination starts at row 1, column 2, so ghost[0], white, lands on (2, 1) and ghost[1],
    // black, on (3, 1).
    Rect s{0, 0, 3, 3}, d{1, 2, 4, 5};
    CopyBits(*pm, port.map(), &s, &d, srcXor, nullptr);
    EXPECT_EQ(port.at(3, 1), before[1 * 6 + 3] ^ 0xFFFFFF);  // black ghost pixel inverts
    EXPECT_EQ(port.at(2, 1), before[1 * 6 + 2]);             // white leaves it
    CopyBits(*pm, port.map(), &s, &d, srcXor, nullptr);
    // pixels() keeps the top byte that at() masks off, so that byte must also come back unchanged.
    EXPECT_EQ(port.pixels(), before);
    DisposePixMap(pm);
}

TEST(QDPorts, BitMapsBicThenXorDrawStripesOverAnOutline) {
    QDTestPort port(8, 1);
    const RGBColor grey{0x8080, 0x8080, 0x8080};
    RGBForeColor(&grey);
    Rect all{0, 0, 1, 8};
    PaintRect(&all);
    ForeColor(blackColor);
    // 0xF0 covers columns 0 to 3 and 0xA0 sets columns 0 and 2. The srcBic copy turns the left
    // four pixels white, then srcXor inverts columns 0 and 2 to black. The order matters:
    // inverting the grey directly would give 0x7F7F7F, which is not black. The right half has
    // clear bits in both maps and stays grey.
    UInt8 outline = 0xF0, stripes = 0xA0;
    BitMap mask, strip;
    InitBitMap(&mask, reinterpret_cast<Ptr>(&outline), 1, &all);
    InitBitMap(&strip, reinterpret_cast<Ptr>(&stripes), 1, &all);
    CopyBits(&mask, port.map(), &all, &all, srcBic, nullptr);
    CopyBits(&strip, port.map(), &all, &all, srcXor, nullptr);
    EXPECT_EQ(port.picture(), "#.#.????\n");
    // Into a 1-bit destination the modes work on the bits.
    UInt8 dst = 0x0F;
    BitMap out;
    InitBitMap(&out, reinterpret_cast<Ptr>(&dst), 1, &all);
    // 0x0F ^ 0xA0 gives 0xAF, and the srcBic copy below then clears the high bits: 0xAF & ~0xF0 =
    // 0x0F. Read as pixels, a set bit is black and a clear one white.
    CopyBits(&strip, &out, &all, &all, srcXor, nullptr);
    EXPECT_EQ(dst, 0xAF);
    CopyBits(&mask, &out, &all, &all, srcBic, nullptr);
    EXPECT_EQ(dst, 0x0F);
    EXPECT_EQ(GetPixel32(&out, 4, 0), 0u);
    EXPECT_EQ(GetPixel32(&out, 0, 0), 0xFFFFFFu);
}

TEST(QDPorts, MasksCopyWhereBlackAndBlendWhereGrey) {
    QDTestPort port(4, 1);
    UInt32 black[4] = {0, 0, 0, 0};
    PixMapHandle src = NewPixMap();
    SetPixMapBounds(src, reinterpret_cast<Ptr>(black), 1, 4, 16);
    Rect all{0, 0, 1, 4};
    UInt8 bits = 0xA0;
    BitMap mask;
    InitBitMap(&mask, reinterpret_cast<Ptr>(&bits), 1, &all);
    CopyMask(*src, &mask, port.map(), &all, &all, &all);
    EXPECT_EQ(port.picture(), "#.#.\n");
    // Back to white, so a pixel the second mask leaves alone reads as 0xFFFFFF.
    EraseRect(&all);
    // One byte per pixel: 0 takes the source and 255 keeps the destination. Between them the white
    // destination weighs grey / 255, so 128 over black gives 255 * 128 / 255 = 0x80. The last
    // grey, 64, falls outside only3 and changes nothing.
    UInt8 greys[4] = {0, 128, 255, 64};
    PixMapHandle deep = NewPixMap();
    SetPixMapBounds(deep, reinterpret_cast<Ptr>(greys), 1, 4, 4);
    (*deep)->pixelSize = 8;
    RgnHandle only3 = NewRgn();
    SetRectRgn(only3, 0, 0, 3, 1);
    CopyDeepMask(*src, *deep, port.map(), &all, &all, &all, srcCopy, only3);
    EXPECT_EQ(port.at(0, 0), 0x000000u);
    EXPECT_EQ(port.at(1, 0), 0x808080u);
    EXPECT_EQ(port.at(2, 0), 0xFFFFFFu);
    EXPECT_EQ(port.at(3, 0), 0xFFFFFFu);  // outside the mask region
    DisposeRgn(only3);
    DisposePixMap(deep);
    DisposePixMap(src);
}

}  // namespace
