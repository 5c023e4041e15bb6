/*
 * Exercises the memory manager's pointers, handles and grow zone, reading MemError after a call to
 * see how it ended. A pointer keeps its address when resized, while a handle's block may move, so
 * the tests reach it through *h each time. The memory limit and the grow zone outlive a single
 * call, so each test that sets one resets it before it ends.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/core/MacErrors.h"
#include "platform/core/MacMemory.h"
#include "tests/support/platform/MemoryTesting.h"

namespace {

// Caps memory at `extra` bytes above what is allocated now, so blocks already held don't upset the
// sums. Resetting in the destructor also covers an ASSERT that returns early.
struct LimitGuard {
    explicit LimitGuard(Size extra) { TestSetMemoryLimit(TestAllocatedBytes() + extra); }
    ~LimitGuard() { TestSetMemoryLimit(-1); }
};

TEST(MacMemory, PointerSizesAreExactlyWhatWasAsked) {
    for (Size n : {0L, 1L, 3L, 17L, 4097L, 1000000L}) {
        Ptr p = NewPtr(n);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(MemError(), noErr);
        EXPECT_EQ(GetPtrSize(p), n);
        DisposePtr(p);
        EXPECT_EQ(MemError(), noErr);
    }
    Ptr z = NewPtrClear(64);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(z[i], 0);
    DisposePtr(z);
}

TEST(MacMemory, PointersNeverMoveWhenResized) {
    Ptr p = NewPtr(100);
    SetPtrSize(p, 40);
    EXPECT_EQ(MemError(), noErr);
    EXPECT_EQ(GetPtrSize(p), 40);
    SetPtrSize(p, 100);  // back within the block as allocated
    EXPECT_EQ(MemError(), noErr);
    // Shrinking to 40 kept the room for 100, so growing back worked; 101 goes beyond it, and the
    // refusal leaves the size alone.
    SetPtrSize(p, 101);
    EXPECT_EQ(MemError(), memFullErr);
    EXPECT_EQ(GetPtrSize(p), 100);
    DisposePtr(p);
}

TEST(MacMemory, HandlesKeepContentsAcrossResizeAndRecoverFromMasterPointer) {
    Handle h = NewHandle(8);
    ASSERT_NE(h, nullptr);
    std::memcpy(*h, "abcdefgh", 8);
    SetHandleSize(h, 100000);
    ASSERT_EQ(MemError(), noErr);
    EXPECT_EQ(GetHandleSize(h), 100000);
    EXPECT_EQ(std::memcmp(*h, "abcdefgh", 8), 0);
    EXPECT_EQ(RecoverHandle(*h), h);
    SetHandleSize(h, 3);
    EXPECT_EQ(GetHandleSize(h), 3);
    DisposeHandle(h);
    EXPECT_EQ(MemError(), noErr);
}

TEST(MacMemory, LockedHandleCannotMove) {
    Handle h = NewHandle(16);
    HLock(h);
    EXPECT_EQ(HGetState(h) & 0x80, 0x80);
    Ptr before = *h;
    // Growing 16 bytes to 1 MiB would need a move, which the lock forbids.
    SetHandleSize(h, 1 << 20);
    EXPECT_EQ(MemError(), memFullErr);
    EXPECT_EQ(*h, before);
    EmptyHandle(h);
    EXPECT_EQ(MemError(), memLockedErr);
    HUnlock(h);
    SetHandleSize(h, 1 << 20);
    EXPECT_EQ(MemError(), noErr);
    DisposeHandle(h);
}

TEST(MacMemory, StateBitsRoundTrip) {
    Handle h = NewHandle(4);
    // 0x80 is the lock bit, 0x40 purgeable and 0x20 resource; the three calls below each clear
    // one, taking 0xE0 to 0.
    HSetState(h, SInt8(0x80 | 0x40 | 0x20));
    EXPECT_EQ(UInt8(HGetState(h)), 0xE0);
    HUnlock(h);
    HNoPurge(h);
    HClrRBit(h);
    EXPECT_EQ(HGetState(h), 0);
    DisposeHandle(h);
}

TEST(MacMemory, EmptyAndPurgedHandles) {
    Handle e = NewEmptyHandle();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(*e, nullptr);
    EXPECT_EQ(GetHandleSize(e), 0);
    ReallocateHandle(e, 10);
    ASSERT_NE(*e, nullptr);
    EXPECT_EQ(GetHandleSize(e), 10);

    Handle kept = NewHandle(10);
    HPurge(e);
    // Only the block marked purgeable goes. The emptied handle itself remains and still has to be
    // disposed.
    PurgeMem(1);
    EXPECT_EQ(*e, nullptr);
    EXPECT_NE(*kept, nullptr);
    DisposeHandle(e);
    DisposeHandle(kept);
}

TEST(MacMemory, CopiesBetweenPointersAndHandles) {
    Handle h = nullptr;
    ASSERT_EQ(PtrToHand("hello", &h, 5), noErr);
    ASSERT_EQ(PtrAndHand(" world", h, 6), noErr);
    EXPECT_EQ(std::string(*h, size_t(GetHandleSize(h))), "hello world");
    // HandToHand replaces the handle in the variable it is given, so it gets a second variable and
    // h stays reachable.
    Handle copy = h;
    ASSERT_EQ(HandToHand(&copy), noErr);
    EXPECT_NE(copy, h);
    // Source and destination are the same block here, and it may move as it grows from 11 to 22
    // bytes.
    ASSERT_EQ(HandAndHand(h, h), noErr);
    EXPECT_EQ(std::string(*h, size_t(GetHandleSize(h))), "hello worldhello world");
    ASSERT_EQ(HandAndHand(h, copy), noErr);
    EXPECT_EQ(GetHandleSize(copy), 11 + 22);
    DisposeHandle(h);
    DisposeHandle(copy);
}

TEST(MacMemory, BadBlocksAreRefusedNotFreed) {
    alignas(16) char stack[64] = {};
    DisposePtr(stack + 32);
    EXPECT_EQ(MemError(), memWZErr);
    EXPECT_EQ(GetPtrSize(stack + 32), 0);
    DisposeHandle(nullptr);
    EXPECT_EQ(MemError(), nilHandleErr);
    Ptr p = NewPtr(8);
    EXPECT_EQ(RecoverHandle(p), nullptr);  // a pointer is not a handle's block
    DisposePtr(p);
}

long gFreedCalls = 0;
Handle gReserve = nullptr;
// Releases the reserve once and reports its size; with nothing left it returns 0. Clearing
// gReserve keeps a later call from disposing the same handle twice.
long freeReserve(Size) {
    ++gFreedCalls;
    if (!gReserve) return 0;
    Size n = GetHandleSize(gReserve);
    DisposeHandle(gReserve);
    gReserve = nullptr;
    return long(n);
}

TEST(MacMemory, GrowZoneIsAskedBeforeFailing) {
    // The reserve leaves 50000 of the 150000 bytes, so p needs it released. q would bring the
    // total to 200000 and fails even after a second call to the grow zone.
    LimitGuard limit(150000);
    gReserve = NewHandle(100000);
    ASSERT_NE(gReserve, nullptr);
    SetGrowZone(NewGrowZoneUPP(freeReserve));
    gFreedCalls = 0;

    Ptr p = NewPtr(100000);  // fits only once the reserve is released
    EXPECT_NE(p, nullptr);
    EXPECT_EQ(gFreedCalls, 1);
    Ptr q = NewPtr(100000);  // nothing left to release
    EXPECT_EQ(q, nullptr);
    EXPECT_EQ(MemError(), memFullErr);
    EXPECT_EQ(gFreedCalls, 2);

    SetGrowZone(nullptr);
    DisposePtr(p);
}

TEST(MacMemory, FreeMemFollowsTheLimit) {
    LimitGuard limit(5000);
    EXPECT_EQ(FreeMem(), 5000);
    Ptr p = NewPtr(2000);
    EXPECT_EQ(FreeMem(), 3000);
    // Only the requested bytes count against the limit: 5000 - 2000 leaves 3000, and 3001 is one
    // too many.
    EXPECT_EQ(NewHandle(3001), nullptr);
    EXPECT_EQ(MemError(), memFullErr);
    OSErr err = noErr;
    EXPECT_EQ(TempNewHandle(3001, &err), nullptr);
    EXPECT_EQ(err, memFullErr);
    DisposePtr(p);
    EXPECT_EQ(FreeMem(), 5000);
}

TEST(MacMemory, NegativeSizesAreRefused) {
    EXPECT_EQ(NewPtr(-1), nullptr);
    EXPECT_EQ(NewHandle(-1), nullptr);
    Handle h = NewHandle(1);
    SetHandleSize(h, -5);
    EXPECT_EQ(MemError(), paramErr);
    EXPECT_EQ(GetHandleSize(h), 1);
    DisposeHandle(h);
}

}  // namespace

namespace {

long gClaims = 0;
// Returns a larger positive number each time, as if memory had been freed, so an allocator that
// retried on every such answer would never stop.
long claimsProgressButFreesNothing(Size) { return ++gClaims; }

TEST(MacMemory, GrowZoneThatFreesNothingCannotLoopForever) {
    LimitGuard limit(1000);
    SetGrowZone(claimsProgressButFreesNothing);
    gClaims = 0;
    EXPECT_EQ(NewPtr(5000), nullptr);
    EXPECT_EQ(MemError(), memFullErr);
    EXPECT_GT(gClaims, 0);
    EXPECT_LE(gClaims, 16);
    SetGrowZone(nullptr);
}

}  // namespace

namespace {

Ptr gHeldEmptyBlock = nullptr;

TEST(MacMemory, ZeroByteBlocksAreRealBlocks) {
    // Held in a global: the leak checker must find it reachable at exit. A repeated run lets
    // go of the one it held before.
    if (gHeldEmptyBlock) DisposePtr(gHeldEmptyBlock);
    gHeldEmptyBlock = NewPtr(0);
    ASSERT_NE(gHeldEmptyBlock, nullptr);
    EXPECT_EQ(GetPtrSize(gHeldEmptyBlock), 0);
    Ptr other = NewPtr(0);
    EXPECT_NE(other, gHeldEmptyBlock);
    DisposePtr(other);
}

}  // namespace
