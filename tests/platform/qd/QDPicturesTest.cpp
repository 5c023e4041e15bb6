/*
 * Records a pixel copy into a picture, draws it back, and then draws damaged and extended copies
 * of the same bytes. Record makes a World's port current, opens a picture, copies eight distinct
 * pixels and closes it; each test replays those bytes into another World and compares pixels with
 * the vector Record filled. The current port is shared state, so a World is made current before
 * drawing and the port is set to null before that World goes.
 */
#include "platform/qd/QDPictures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/core/ByteOrder.h"
#include "platform/core/MacMemory.h"

namespace {

struct World {
    explicit World(short rows, short columns) {
        // Rect fields run top, left, bottom, right, so rows come before columns here, while at
        // takes the column first.
        const Rect r{0, 0, rows, columns};
        EXPECT_EQ(NewGWorld(&port, 32, &r), noErr);
    }
    ~World() { DisposeGWorld(port); }
    const PixMap* map() const { return *GetGWorldPixMap(port); }
    // Drops the top byte so that results compare directly with the 24-bit values in pixels.
    UInt32 at(short h, short v) const { return GetPixel32(map(), h, v) & 0x00FFFFFF; }
    GWorldPtr port = nullptr;
};

// A picture of a 4 x 2 source of distinct pixels copied onto its frame.
PicHandle Record(std::vector<UInt32>& pixels) {
    pixels = {0x010203, 0x040506, 0x070809, 0x0A0B0C, 0x112233, 0x445566, 0x778899, 0xAABBCC};
    World world(2, 4);
    SetPort(world.port);
    const Rect frame{0, 0, 2, 4};
    PicHandle pic = OpenPicture(&frame);
    EXPECT_NE(pic, nullptr);
    EXPECT_EQ(OpenPicture(&frame), nullptr);  // one at a time
    PixMap from;
    from.baseAddr = reinterpret_cast<Ptr>(pixels.data());
    // Four pixels of four bytes each make a 16-byte row.
    from.rowBytes = 16;
    from.bounds = frame;
    CopyBits(&from, world.map(), &frame, &frame, srcCopy, nullptr);
    ClosePicture();
    // Cleared before world is destroyed on return, so the current port does not name a disposed
    // world. The caller has to kill the returned picture.
    SetPort(nullptr);
    return pic;
}

TEST(QDPictures, ARecordedPixelCopyDrawsItsPixelsScaledOntoTheDestination) {
    std::vector<UInt32> pixels;
    PicHandle pic = Record(pixels);
    ASSERT_NE(pic, nullptr);
    Rect frame{};
    ASSERT_TRUE(GetPictureFrame(pic, &frame));
    EXPECT_EQ(frame.bottom, 2);
    EXPECT_EQ(frame.right, 4);
    World same(2, 4);
    SetPort(same.port);
    DrawPicture(pic, &frame);
    for (short v = 0; v < 2; ++v)
        for (short h = 0; h < 4; ++h) EXPECT_EQ(same.at(h, v), pixels[size_t(v * 4 + h)]);
    // At twice the size, destination (7, 3) comes from source (3, 1), which is pixels[1 * 4 + 3].
    World twice(4, 8);
    SetPort(twice.port);
    const Rect big{0, 0, 4, 8};
    DrawPicture(pic, &big);
    EXPECT_EQ(twice.at(7, 3), pixels[7]);
    EXPECT_EQ(twice.at(0, 0), pixels[0]);
    SetPort(nullptr);
    KillPicture(pic);
}

// Every cut of a picture, and every byte of its opcodes changed, is read without stepping
// outside it; a picture cut inside its pixels draws none of them.
TEST(QDPictures, ADamagedPictureStopsWhereItCannotBeReadAndNeverReadsOutsideIt) {
    std::vector<UInt32> pixels;
    PicHandle pic = Record(pixels);
    ASSERT_NE(pic, nullptr);
    const Size size = GetHandleSize(reinterpret_cast<Handle>(pic));
    // The bytes are copied out while the handle still exists; KillPicture releases it next.
    const std::vector<UInt8> whole(*reinterpret_cast<Handle>(pic), *reinterpret_cast<Handle>(pic) + size);
    KillPicture(pic);
    World world(2, 4);
    SetPort(world.port);
    const Rect frame{0, 0, 2, 4};
    for (Size cut = 0; cut < size - 2; ++cut) {
        // The handle is exactly as long as the cut, so a read beyond the cut would leave its
        // block.
        Handle h = NewHandle(cut);
        std::memcpy(*h, whole.data(), size_t(cut));
        DrawPicture(reinterpret_cast<PicHandle>(h), &frame);
        DisposeHandle(h);
    }
    // Checked before the next loop, whose damaged pictures may still draw into this world. Source
    // pixel 0 is 0x010203, so drawing it would show here.
    EXPECT_EQ(world.at(0, 0), 0u);
    for (size_t at = 10; at < whole.size(); ++at) {
        std::vector<UInt8> bad = whole;
        // Flipping all eight bits guarantees a changed byte, one per copy. No pixel is compared
        // afterwards, since a picture with an altered colour byte can still draw.
        bad[at] ^= 0xFF;
        Handle h = NewHandle(Size(bad.size()));
        std::memcpy(*h, bad.data(), bad.size());
        DrawPicture(reinterpret_cast<PicHandle>(h), &frame);
        DisposeHandle(h);
    }
    SetPort(nullptr);
}

TEST(QDPictures, OpcodesWithoutPixelsAreSteppedOverAndUnknownOnesEndThePicture) {
    std::vector<UInt32> pixels;
    PicHandle pic = Record(pixels);
    ASSERT_NE(pic, nullptr);
    Handle h = reinterpret_cast<Handle>(pic);
    std::vector<UInt8> bytes(*h, *h + GetHandleSize(h));
    // A long comment and a foreground colour go in front of the pixels; an unknown opcode in
    // front of them keeps them from being drawn.
    const std::vector<UInt8> comment{0x00, 0xA1, 0x00, 0x64, 0x00, 0x02, 0xAB, 0xCD,
                                     0x00, 0x1A, 0, 0, 0, 0, 0, 0};
    std::vector<UInt8> with = bytes;
    // Byte 40 lies in front of the pixels. Both insertions, 16 bytes here and 2 below, are even in
    // length, so whatever follows keeps its even or odd position.
    with.insert(with.begin() + 10 + 4 + 26, comment.begin(), comment.end());
    World world(2, 4);
    SetPort(world.port);
    const Rect frame{0, 0, 2, 4};
    Handle w = NewHandle(Size(with.size()));
    std::memcpy(*w, with.data(), with.size());
    DrawPicture(reinterpret_cast<PicHandle>(w), &frame);
    EXPECT_EQ(world.at(3, 1), pixels[7]);
    DisposeHandle(w);
    World other(2, 4);
    SetPort(other.port);
    std::vector<UInt8> unknown = bytes;
    const std::vector<UInt8> op{0x00, 0x77};
    unknown.insert(unknown.begin() + 10 + 4 + 26, op.begin(), op.end());
    Handle u = NewHandle(Size(unknown.size()));
    std::memcpy(*u, unknown.data(), unknown.size());
    DrawPicture(reinterpret_cast<PicHandle>(u), &frame);
    // The recorded pixel here is 0xAABBCC, so 0 shows that drawing ended before reaching it.
    EXPECT_EQ(other.at(3, 1), 0u);
    DisposeHandle(u);
    SetPort(nullptr);
    KillPicture(pic);
}

}  // namespace
