#include <gtest/gtest.h>

#include <vector>

#include "platform/qd/QDPorts.h"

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
        SetPixMapBounds(pm, reinterpret_cast<Ptr>(px), 4, 4, 16 | 0x8000);
    }
    ~Source() { DisposePixMap(pm); }
    UInt32 px[16];
    PixMapHandle pm;
};

TEST(QDPorts, CopyBitsCopiesPixelsIntoTheRectangleOnly) {
    World world(Rect{0, 0, 8, 8});
    Source src;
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
    CopyBits(*src.pm, world.map(), &s, &d, srcCopy, nullptr);
    EXPECT_EQ(GetPixel32(world.map(), 0, 0), 10u);
    EXPECT_EQ(GetPixel32(world.map(), 2, 2), 0u);
    // The current port's clip limits drawing into its own map.
    SetPort(world.w);
    Rect clip{0, 0, 1, 4};
    ClipRect(&clip);
    Rect all{0, 0, 4, 4};
    CopyBits(*src.pm, world.map(), &s, &all, srcCopy, nullptr);
    EXPECT_EQ(GetPixel32(world.map(), 3, 0), 3u);
    EXPECT_EQ(GetPixel32(world.map(), 3, 1), 0u);
    SetPort(nullptr);
}

TEST(QDPorts, CopyBitsScalesByNearestPixelAndHonoursAMask) {
    World world(Rect{0, 0, 8, 8});
    Source src;
    Rect s{0, 0, 4, 4}, d{0, 0, 8, 8};
    RgnHandle mask = NewRgn();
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
    EXPECT_EQ(w, nullptr);
    World world(Rect{0, 0, 4, 4});
    EXPECT_TRUE(QDIsPortBuffered(world.w));
    RgnHandle part = NewRgn();
    SetRectRgn(part, 0, 0, 2, 2);
    QDFlushPortBuffer(world.w, part);
    EXPECT_EQ(RegionArea(world.w->flushed), 4);
    DisposeRgn(part);
    DisposeGWorld(nullptr);
}

}  // namespace
