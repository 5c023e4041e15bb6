/*
 * Tests the fill, copy and move routines. The fills run in a guarded buffer, so a byte written
 * outside the target is caught as well as a wrong one inside it, and their offsets and counts put
 * targets off word boundaries and leave odd tails. Moves are compared, over the whole buffer, with
 * the same move made through separate storage.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/KVMemCopy.h"

namespace {

// No fill in these tests writes this value, so a stray write shows.
constexpr UInt8 kGuard = 0xCD;

// A guarded buffer: bytes outside [base + offset, base + offset + n) must stay kGuard.
struct Guarded {
    alignas(16) UInt8 buf[128];
    Guarded() { std::memset(buf, kGuard, sizeof buf); }
    // Starts 16 bytes into a 16-aligned array: the offset alone sets the misalignment, and there
    // are guard bytes in front of the target too.
    UInt8* at(size_t offset) { return buf + 16 + offset; }
    void expectUntouchedOutside(size_t offset, size_t n) const {
        for (size_t i = 0; i < sizeof buf; ++i) {
            if (i < 16 + offset || i >= 16 + offset + n) {
                EXPECT_EQ(buf[i], kGuard) << i;
            }
        }
    }
};

// Copying bytes gives a word with this memory order on either endianness.
UInt32 fromBytes(UInt8 a, UInt8 b, UInt8 c, UInt8 d) {
    const UInt8 v[4] = {a, b, c, d};
    UInt32 w;
    std::memcpy(&w, v, 4);
    return w;
}

TEST(KVMemFill, TailBytesTakeTheLowByte) {
    Guarded g;
    KVmemfill(fromBytes(0x44, 0x33, 0x22, 0x11), g.at(0), 6);
    // Six bytes are one whole word and two tail bytes, and both tail bytes repeat 0x44 instead of
    // going on with 0x33.
    const UInt8 want[6] = {0x44, 0x33, 0x22, 0x11, 0x44, 0x44};
    EXPECT_EQ(std::memcmp(g.at(0), want, 6), 0);
    g.expectUntouchedOutside(0, 6);
}

TEST(KVMemFill, Fill32AtAnyOffsetMatchesAlignedPattern) {
    const UInt32 v = fromBytes(1, 2, 3, 4);
    for (size_t offset : {0u, 1u, 2u, 3u}) {
        for (UInt32 count : {0u, 1u, 2u, 7u}) {
            Guarded g;
            KVmemfill32(v, g.at(offset), count);
            for (UInt32 i = 0; i < count * 4; ++i)
                EXPECT_EQ(g.at(offset)[i], UInt8(i % 4 + 1)) << offset << " " << count << " " << i;
            g.expectUntouchedOutside(offset, count * 4);
        }
    }
    alignas(4) UInt32 words[5];
    EXPECT_EQ(memfilll(0xDEADBEEF, words, 5), 5u);
    KVmemfill32align(7, words, 0);
    for (UInt32 w : words) EXPECT_EQ(w, 0xDEADBEEFu);
}

TEST(KVMemFill, Fill16AtOddAddressAndCountStaysInBounds) {
    const UInt16 v = 0x8F01;
    for (size_t offset : {0u, 1u, 2u, 3u}) {
        for (UInt32 count : {1u, 3u, 9u}) {
            Guarded g;
            KVmemfill16(v, g.at(offset), count);
            for (UInt32 i = 0; i < count; ++i) {
                UInt16 got;
                // The address may be odd, so the value is read by memcpy and not through a UInt16
                // pointer.
                std::memcpy(&got, g.at(offset) + 2 * i, 2);
                EXPECT_EQ(got, v) << offset << " " << count << " " << i;
            }
            g.expectUntouchedOutside(offset, count * 2);
        }
    }
}

TEST(KVMemFill, Fill8FillsEveryByte) {
    for (size_t offset : {0u, 1u, 3u}) {
        Guarded g;
        KVmemfill8(0xFF, g.at(offset), 23);
        for (int i = 0; i < 23; ++i) EXPECT_EQ(g.at(offset)[i], 0xFF);
        g.expectUntouchedOutside(offset, 23);
    }
}

TEST(KVMemCopy, CopiesWordsAndTail) {
    UInt8 src[11], dst[11] = {};
    for (int i = 0; i < 11; ++i) src[i] = UInt8(i + 1);
    KVmemcpy(dst, src, 11);
    EXPECT_EQ(std::memcmp(dst, src, 11), 0);
    UInt32 a[7] = {1, 2, 3, 4, 5, 6, 7}, b[7] = {};
    KVmemcpy_uint32(b, a, 7);
    EXPECT_EQ(std::memcmp(a, b, sizeof a), 0);
}

// Overlapping moves in both directions against a move through a separate buffer.
TEST(KVMemMove, AnyOverlapMatchesBufferedMove) {
    for (int shift : {1, 2, 3, 4, 5, 31, 32, 40}) {
        for (int dir : {-1, 1}) {
            for (UInt32 len : {0u, 1u, 7u, 45u}) {
                std::vector<UInt8> buf(160), want;
                // 7 is odd, so the 160 bytes all differ and a misplaced one cannot match by
                // chance.
                for (size_t i = 0; i < buf.size(); ++i) buf[i] = UInt8(i * 7 + 3);
                want = buf;
                // At 45 bytes all these shifts overlap, since the largest is 40. Targets start at
                // 10 at the lowest and end at 135 at the highest, inside the 160.
                const size_t src = 50, dst = size_t(50 + dir * shift);
                std::vector<UInt8> tmp(want.begin() + src, want.begin() + src + len);
                std::copy(tmp.begin(), tmp.end(), want.begin() + dst);
                KVmemmove(buf.data() + dst, buf.data() + src, len);
                EXPECT_EQ(buf, want) << "shift " << dir * shift << " len " << len;
            }
        }
    }
}

}  // namespace
