/*
 * Tests the pooled memory manager from its block layout up to its handling of bad input and
 * exhausted memory. Requests up to 4096 bytes come from pools of fixed-size items, larger ones
 * from system blocks, and both carry a 4-byte header that the helpers here read directly. The
 * manager, its last error, its pool table and the memory limit are process-wide, so tests register
 * fresh pools, plant a known error before checking for a new one, and undo limits and checkers
 * through guards. Later parts cover the checker hook, simulated failures, the grow zone and
 * sanitizer poisoning.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "core/KVMemory.h"
#include "platform/core/MacMemory.h"
#include "tests/support/platform/MemoryTesting.h"

#if defined(__SANITIZE_ADDRESS__)
#define LUMIVAR_TEST_POOL_POISONING 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The feature test sits in its own #if because a compiler without __has_feature could not parse it
// in a combined condition.
#define LUMIVAR_TEST_POOL_POISONING 1
#endif
#endif

namespace {

KVMemMgrData* header(void* p) {
    return reinterpret_cast<KVMemMgrData*>(static_cast<UInt8*>(p) - 4);
}

// The header's offset is its distance from the start of its pool block, so this holds for pool
// items only; a system block stores 0 and would lead back to its own header.
KVMemMgrBlock* blockOf(void* p) {
    KVMemMgrData* h = header(p);
    return reinterpret_cast<KVMemMgrBlock*>(reinterpret_cast<UInt8*>(h) - h->offset);
}

// Marks the last error so a test can tell whether an operation wrote one.
void markLastError() {
    alignas(4) UInt8 fake[8] = {kKVMemSystemReleased, 0, 0, 0};
    KVfree(fake + 4);  // a released marker: sets 0x80010009 and touches nothing
    ASSERT_EQ(KVMemGetLastError(), kKVErrAlreadyReleased);
}

// A fresh pool of one item size, so a test sees its chain from the start.
SInt16 freshPool(SInt32 size) {
    // A registered pool stays in the table, so each call uses up one index for the rest of the
    // process.
    const SInt16 index = KVRegisterMemoryPool(size);
    EXPECT_GE(index, kKVMemFirstRegisteredPool);
    return index;
}

// Bytes held through the toolbox layer, once the manager itself exists.
Size allocatedNow() {
    // Creating the manager may allocate memory too; doing it first keeps that out of a
    // before-and-after difference.
    EXPECT_NE(KVMemMgr::Instance(), nullptr);
    return TestAllocatedBytes();
}

struct LimitGuard {
    // The limit is relative to what is held at this moment, so blocks allocated earlier do not eat
    // into extra.
    explicit LimitGuard(Size extra) { TestSetMemoryLimit(TestAllocatedBytes() + extra); }
    ~LimitGuard() { TestSetMemoryLimit(-1); }
};

TEST(KVMemory, SizeClassTable) {
    // Sizes rise by 4 up to 32, then in four equal steps per doubling: 40, 48, 56, 64, then 80,
    // 96, 112, 128. Zero entries are gaps that serve no request.
    const SInt16 want[50] = {0,   4,    8,    12,   16,   20,   24,   28,   32,   0,
                             0,   0,    40,   48,   56,   64,   80,   96,   112,  128,
                             160, 192,  224,  256,  320,  384,  448,  512,  640,  768,
                             896, 1024, 1280, 1536, 1792, 2048, 2560, 3072, 3584, 4096,
                             0,   0,    0,    0,    0,    0,    0,    0,    0,    0};
    KVMemMgr* mgr = KVMemMgr::Instance();
    ASSERT_NE(mgr, nullptr);
    for (SInt16 i = 0; i < 50; ++i) EXPECT_EQ(mgr->GetPoolSize(i), want[i]) << i;
    EXPECT_GE(mgr->GetPoolCount(), 50);
    // Every request size picks the smallest class that holds it.
    for (UInt32 n = 1; n <= 4096; ++n) {
        // 33 bytes, for example, give index 12 of size 40. The inner loop finds the same class by
        // a plain scan, where the zero gaps cannot match because n is at least 1.
        const SInt16 idx = KVMemPoolIndexFor(n);
        const SInt16 size = mgr->GetPoolSize(idx);
        ASSERT_GE(size, SInt32(n)) << n;
        for (SInt16 j = 1; j < 40; ++j)
            if (mgr->GetPoolSize(j) >= SInt32(n)) {
                ASSERT_EQ(mgr->GetPoolSize(j), size) << n;
                break;
            }
    }
    // The logarithm rounds up: 4096 gives 12 and 4097 gives 13.
    EXPECT_EQ(GetLog2(2), 1);
    EXPECT_EQ(GetLog2(3), 2);
    EXPECT_EQ(GetLog2(4096), 12);
    EXPECT_EQ(GetLog2(4097), 13);
    EXPECT_EQ(GetLog2(16385), 15);
}

TEST(KVMemory, SmallRequestsArePoolItemsAndLargeOnesSystemBlocks) {
    struct {
        UInt32 n;
        UInt8 pool;
        UInt32 usable;
    } cases[] = {{1, 1, 4}, {10, 3, 12}, {32, 8, 32}, {33, 12, 40}, {4096, 39, 4096}};
    for (auto& c : cases) {
        void* p = KVmalloc(c.n);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 4, 0u);
        EXPECT_EQ(header(p)->marker, kKVMemPoolItemUsed) << c.n;
        EXPECT_EQ(header(p)->poolIndex, c.pool) << c.n;
        EXPECT_EQ(KVMemGetMaxSize(p), c.usable) << c.n;
        // Writes the slack as well: a request for 10 bytes may use all 12 of its item.
        std::memset(p, 0xAB, c.usable);
        KVfree(p);
    }
    void* big = KVmalloc(4097);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(header(big)->marker, kKVMemSystemUsed);
    EXPECT_EQ(header(big)->poolIndex, 0);
    EXPECT_EQ(header(big)->offset, 0);
    EXPECT_EQ(GetPtrSize(reinterpret_cast<Ptr>(header(big))), 4101);
    EXPECT_EQ(KVMemGetMaxSize(big), 4097u);  // exactly what was asked
    KVfree(big);
}

TEST(KVMemory, ZeroSizeAndNullLeaveTheLastError) {
    // With a known error planted, a call that wrongly wrote or cleared the last error would show.
    markLastError();
    EXPECT_EQ(KVmalloc(0), nullptr);
    KVfree(nullptr);
    void* p = KVmalloc(8);
    KVfree(p);  // success does not clear it either
    EXPECT_EQ(KVMemGetLastError(), kKVErrAlreadyReleased);
}

TEST(KVMemory, ItemsPerPoolBlockFollowTheLayout) {
    struct {
        // A block has 32 bytes of header and a stride of size + 4, and the last item must end
        // before the block does. For size 4, 16352 / 8 gives 2044, but the last of those would end
        // exactly at the block's end, so 2043 fit.
        SInt32 size, items;
    } cases[] = {{4, 2043}, {32, 454},  {64, 240}, {128, 123}, {256, 62},
                 {512, 31}, {1024, 15}, {2048, 7}, {4096, 3}};
    for (auto& c : cases) {
        const SInt16 pool = freshPool(c.size);
        std::vector<void*> items;
        for (SInt32 i = 0; i < c.items; ++i) items.push_back(KVmallocUsingPool(pool, 0));
        KVMemMgrBlock* first = KVMemMgr::Instance()->GetFirstBlock(pool);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->GetBlockSize(), kKVMemBlockSize);
        EXPECT_EQ(first->GetPoolID(), UInt16(pool));
        EXPECT_EQ(first->GetFixedSize(), UInt16(c.size));
        EXPECT_EQ(first->GetNbrAlloc(), c.items) << c.size;
        // Offset 0 lies in the block's own header, so it can stand for an empty free list.
        EXPECT_EQ(first->GetFreeHead(), 0) << c.size;  // full
        for (SInt32 i = 0; i < c.items; ++i) {
            // Address order from offset 32 at a stride of size + 4.
            EXPECT_EQ(static_cast<UInt8*>(items[i]) - reinterpret_cast<UInt8*>(first),
                      36 + i * (c.size + 4));
            EXPECT_EQ(header(items[i])->offset, 32 + i * (c.size + 4));
        }
        const UInt8* lastEnd = static_cast<UInt8*>(items.back()) + c.size;
        EXPECT_LT(lastEnd, reinterpret_cast<UInt8*>(first) + kKVMemBlockSize);
        void* next = KVmallocUsingPool(pool, 0);
        EXPECT_EQ(blockOf(next), first->GetNextBlock()) << c.size;
        EXPECT_EQ(first->GetNextBlock()->GetPrevBlock(), first);
        EXPECT_EQ(KVMemMgr::Instance()->GetCurrentBlock(pool), first->GetNextBlock());
        EXPECT_EQ(KVMemMgr::Instance()->GetAllocRequests(pool), c.items + 1);
        KVfree(next);
        for (void* p : items) KVfree(p);
    }
}

TEST(KVMemory, EmptiedBlocksGoBackExceptTheFirstOfAChain) {
    const SInt16 pool = freshPool(1024);
    std::vector<void*> first;
    for (int i = 0; i < 15; ++i) first.push_back(KVmallocUsingPool(pool, 0));
    KVMemMgrBlock* head = KVMemMgr::Instance()->GetFirstBlock(pool);
    const Size before = allocatedNow();
    void* second = KVmallocUsingPool(pool, 0);
    ASSERT_NE(head->GetNextBlock(), nullptr);
    EXPECT_EQ(TestAllocatedBytes(), before + Size(kKVMemBlockSize));
    KVfree(second);
    EXPECT_EQ(head->GetNextBlock(), nullptr);
    EXPECT_EQ(TestAllocatedBytes(), before);
    // The block that is left is full, so the pool has no current block to serve from.
    EXPECT_EQ(KVMemMgr::Instance()->GetCurrentBlock(pool), nullptr);
    for (void* p : first) KVfree(p);
    EXPECT_EQ(KVMemMgr::Instance()->GetFirstBlock(pool), head);
    EXPECT_EQ(head->GetNbrAlloc(), 0);
    EXPECT_EQ(TestAllocatedBytes(), before);
    // The emptied first block serves again, most recently freed item first.
    EXPECT_EQ(KVmallocUsingPool(pool, 0), first.back());
}

TEST(KVMemory, SecondReleaseIsRefusedAndTheFreeListStaysIntact) {
    const SInt16 pool = freshPool(48);
    void* a = KVmallocUsingPool(pool, 0);
    void* b = KVmallocUsingPool(pool, 0);
    KVfree(a);
    const UInt16 head = blockOf(b)->GetFreeHead();
    KVfree(a);
    EXPECT_EQ(KVMemGetLastError(), kKVErrAlreadyReleased);
    // Linking the item in again would make the list point at itself, and the next two requests
    // would get the same address.
    EXPECT_EQ(blockOf(b)->GetFreeHead(), head);
    void* c = KVmallocUsingPool(pool, 0);
    void* d = KVmallocUsingPool(pool, 0);
    EXPECT_EQ(c, a);
    EXPECT_NE(d, a);
    for (void* p : {b, c, d}) KVfree(p);
}

TEST(KVMemory, UnknownMarkersFailCleanly) {
    alignas(4) UInt8 fake[64];
    // 0x55 is none of the known markers, and the fill also shows whether a refused call wrote into
    // the block.
    std::memset(fake, 0x55, sizeof fake);
    void* p = fake + 4;
    const Size before = allocatedNow();
    markLastError();
    KVfree(p);
    EXPECT_EQ(KVMemGetLastError(), kKVErrMemory);
    markLastError();
    EXPECT_EQ(KVrealloc(p, 5000), nullptr);  // no new block is left behind
    EXPECT_EQ(KVMemGetLastError(), kKVErrMemory);
    EXPECT_EQ(KVrealloc(p, 16), nullptr);
    EXPECT_EQ(KVMemGetMaxSize(p), 0u);
    EXPECT_EQ(TestAllocatedBytes(), before);
    for (UInt8 byte : fake) EXPECT_EQ(byte, 0x55);

    // A pool marker whose header does not lead to a pool block is refused the same way.
    fake[0] = kKVMemPoolItemUsed;
    // Only the marker and pool index look right; the offset keeps the 0x55 fill.
    fake[1] = 12;
    markLastError();
    KVfree(p);
    EXPECT_EQ(KVMemGetLastError(), kKVErrMemory);
    EXPECT_EQ(fake[0], kKVMemPoolItemUsed);

    // So is a released pool item given to KVrealloc.
    const SInt16 pool = freshPool(40);
    void* keep = KVmallocUsingPool(pool, 0);
    void* gone = KVmallocUsingPool(pool, 0);
    KVfree(gone);
    const SInt32 inUse = blockOf(keep)->GetNbrAlloc();
    const Size withPool = allocatedNow();
    EXPECT_EQ(KVrealloc(gone, 100), nullptr);
    EXPECT_EQ(KVMemGetLastError(), kKVErrMemory);
    EXPECT_EQ(blockOf(keep)->GetNbrAlloc(), inUse);
    EXPECT_EQ(TestAllocatedBytes(), withPool);
    KVfree(keep);
}

TEST(KVMemory, DamagedFreeListTakesTheBlockOutOfService) {
    const SInt16 pool = freshPool(56);
    void* a = KVmallocUsingPool(pool, 0);
    KVMemMgrBlock* first = blockOf(a);
    void* b = KVmallocUsingPool(pool, 0);
    KVfree(b);
    header(b)->marker = 0x00;  // the head of the free list is damaged
    EXPECT_FALSE(KVMemMgr::Instance()->CheckMemory());
    // The request still succeeds, from a new block, but the error is set. The damaged block gets
    // free head 0, like a full one, so it offers no more items.
    void* c = KVmallocUsingPool(pool, 0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(KVMemGetLastError(), kKVErrMemory);
    EXPECT_NE(blockOf(c), first);
    EXPECT_EQ(first->GetFreeHead(), 0);
    // Putting the marker back lets the manager-wide check pass again, here and in later tests.
    header(b)->marker = kKVMemPoolItemFree;
    EXPECT_TRUE(KVMemMgr::Instance()->CheckMemory());
    KVfree(c);
    KVfree(a);
}

TEST(KVMemory, ReallocationAlwaysMovesAndCopiesTheSmallerSize) {
    auto* p = static_cast<UInt8*>(KVmalloc(100));
    for (int i = 0; i < 100; ++i) p[i] = UInt8(i);
    auto* q = static_cast<UInt8*>(KVrealloc(p, 10));
    ASSERT_NE(q, nullptr);
    EXPECT_NE(q, p);
    EXPECT_EQ(header(q)->poolIndex, 3);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(q[i], i);
    auto* r = static_cast<UInt8*>(KVrealloc(q, 12));  // same class, still moves
    EXPECT_NE(r, q);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(r[i], i);
    auto* big = static_cast<UInt8*>(KVrealloc(r, 10000));
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(header(big)->marker, kKVMemSystemUsed);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(big[i], i);
    std::memset(big + 10, 7, 9990);
    // Shrinking from 10000 to 5000 keeps bytes 0 to 4999, so the last one still holds the 7
    // written above.
    auto* back = static_cast<UInt8*>(KVrealloc(big, 5000));
    EXPECT_EQ(back[4999], 7);
    EXPECT_EQ(KVMemGetMaxSize(back), 5000u);
    EXPECT_EQ(KVrealloc(back, 0), nullptr);  // releases

    void* fresh = KVrealloc(nullptr, 20);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(KVMemGetMaxSize(fresh), 20u);
    KVfree(fresh);
}

TEST(KVMemory, OutOfMemoryReportsTheLibraryCodeAndKeepsTheOldBlock) {
    auto* p = static_cast<UInt8*>(KVmalloc(5000));
    p[0] = 42;
    {
        LimitGuard limit(1000);
        EXPECT_EQ(KVmalloc(8000), nullptr);
        EXPECT_EQ(KVMemGetLastError(), kKVErrMemory);
        EXPECT_EQ(KVCheckAlloc(8000), nullptr);
        EXPECT_EQ(KVMemGetLastError(), kKVErrSystemMemory);
        EXPECT_EQ(KVrealloc(p, 9000), nullptr);
        EXPECT_EQ(KVMemGetLastError(), kKVErrMemory);
        EXPECT_EQ(p[0], 42);
        EXPECT_EQ(KVHighmalloc(100000), nullptr);
        EXPECT_EQ(KVMemGetLastError(), kKVErrMemory);
        // A pool needing a new block fails too.
        const SInt16 pool = freshPool(2048);
        // Registering the pool took no block; its first item needs one of 16384 bytes, far over
        // the 1000 left.
        EXPECT_EQ(KVmallocUsingPool(pool, 0), nullptr);
        EXPECT_EQ(KVMemGetLastError(), kKVErrMemory);
    }
    KVfree(p);
}

TEST(KVMemory, SizeArithmeticNeverWrapsIntoASmallBlock) {
    const Size before = allocatedNow();
    struct {
        // Cut to 32 bits, the products would be 0x10000, 0xFFFFFFFE and 2, so without an overflow
        // check the last request would get a tiny block.
        UInt32 count, size;
    } overflowing[] = {{0x10000, 0x10001}, {0xFFFFFFFF, 2}, {3, 0x55555556}};
    for (auto& c : overflowing) {
        markLastError();
        EXPECT_EQ(KVcalloc(c.count, c.size), nullptr) << c.count << " x " << c.size;
        EXPECT_EQ(KVMemGetLastError(), kKVErrMemory);
    }
    // Adding the 4-byte header would wrap these to 3 and 1. With 100 subtracted the header still
    // fits, but the 128 bytes for the alignment do not.
    for (UInt32 n : {0xFFFFFFFFu, 0xFFFFFFFDu}) {
        markLastError();
        EXPECT_EQ(KVmalloc(n), nullptr);
        EXPECT_EQ(KVMemGetLastError(), kKVErrMemory);
        markLastError();
        EXPECT_EQ(KVmallocAligned(n - 100, 6), nullptr);
        EXPECT_EQ(KVMemGetLastError(), kKVErrMemory);
    }
    EXPECT_EQ(TestAllocatedBytes(), before);

    auto* z = static_cast<UInt8*>(KVcalloc(300, 30));
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(KVMemGetMaxSize(z), 9000u);
    for (int i = 0; i < 9000; ++i) ASSERT_EQ(z[i], 0);
    KVfree(z);
    EXPECT_EQ(KVcalloc(0, 100), nullptr);
}

TEST(KVMemory, AlignedBlocks) {
    for (SInt16 shift = 0; shift <= 6; ++shift) {
        // Shift 0 means 2-byte alignment and shift 6 means 128.
        const uintptr_t a = uintptr_t(2) << shift;
        for (UInt32 size : {1u, 24u, 5000u}) {
            auto* p = static_cast<UInt8*>(KVmallocAligned(size, shift));
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % a, 0u) << shift;
            std::memset(p, 0x5A, size);
            // The aligned pointer may lie past the start of its allocation, so it goes back
            // through KVfreeAligned and not KVfree.
            KVfreeAligned(p);
        }
    }
    EXPECT_EQ(KVmallocAligned(16, 7), nullptr);  // the distance would not fit its byte
    EXPECT_EQ(KVMemGetLastError(), kKVErrParam);
    KVfreeAligned(nullptr);
}

// The table cannot be emptied again, so it is filled in a child process: the tests that follow
// in this one still register pools of their own.
void fillThePoolTable() {
    KVMemMgr* mgr = KVMemMgr::Instance();
    SInt16 index = 0;
    while (mgr->GetPoolCount() < kKVMemPoolIndices) {
        // Odd counts register a size of -3 and even ones 20000, so the table ends up with both
        // kinds of unusable pool; the negative size is stored as 0.
        index = KVRegisterMemoryPool(mgr->GetPoolCount() % 2 ? -3 : 20000);
        ASSERT_GE(index, kKVMemFirstRegisteredPool);
    }
    EXPECT_EQ(mgr->GetPoolSize(index), index % 2 ? 0 : 20000);
    markLastError();
    EXPECT_EQ(KVRegisterMemoryPool(16), -1);
    EXPECT_EQ(KVMemGetLastError(), kKVErrGeneric);
    EXPECT_EQ(mgr->GetPoolCount(), kKVMemPoolIndices);
    EXPECT_EQ(KVmallocUsingPool(-1, 0), nullptr);
    EXPECT_EQ(KVmallocUsingPool(kKVMemPoolIndices, 0), nullptr);
    // An item size larger than a block builds no block.
    SInt16 tooBig = kKVMemFirstRegisteredPool;
    while (mgr->GetPoolSize(tooBig) != 20000) ++tooBig;
    const Size before = allocatedNow();
    EXPECT_EQ(KVmallocUsingPool(tooBig, 0), nullptr);
    EXPECT_EQ(TestAllocatedBytes(), before);
}

TEST(KVMemory, PoolRegistrationFillsTheTable) {
    EXPECT_EXIT(
        {
            fillThePoolTable();
            std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

// ---------------------------------------------------------------------------------------------
// Diagnostics

struct CheckerScript {
    explicit CheckerScript(std::vector<MemStatus> a) : answers(std::move(a)) {}
    std::vector<MemStatus> answers;
    size_t calls = 0;
    std::vector<bool> sawBlock;
};

MemStatus scriptedChecker(void* block, UInt32, void* priv) {
    auto* s = static_cast<CheckerScript*>(priv);
    s->sawBlock.push_back(block != nullptr);
    // Answers are used in order, one per call; calls past the end of the list get kMemAccept.
    const MemStatus answer = s->calls < s->answers.size() ? s->answers[s->calls] : kMemAccept;
    ++s->calls;
    return answer;
}

struct CheckerGuard {
    explicit CheckerGuard(CheckerScript* s) {
        KVMemMgr::Instance();  // made before the checker watches
        // The hook holds the script's address, so tests declare the script before the guard, which
        // is then destroyed first and removes the hook.
        SetMemChecker(scriptedChecker, s);
    }
    ~CheckerGuard() { SetMemChecker(nullptr, nullptr); }
};

TEST(KVMemoryChecker, RetriesUpToFourTimesThenFallsBackToTemporaryMemory) {
    // The fourth answer ends the attempts even if it asks for another retry, and a reject ends
    // them at once. The allocation still succeeds in all four cases.
    struct {
        std::vector<MemStatus> answers;
        size_t calls;
    } cases[] = {
        {{kMemAccept}, 1},
        {{kMemRetry, kMemRetry, kMemRetry, kMemAccept}, 4},
        {{kMemRetry, kMemRetry, kMemRetry, kMemRetry}, 4},  // then temporary memory
        {{kMemReject}, 1},                                  // straight to temporary memory
    };
    for (auto& c : cases) {
        CheckerScript script(c.answers);
        {
            CheckerGuard guard(&script);
            KVMemCheckerProc proc;
            void* priv;
            GetMemChecker(proc, priv);
            EXPECT_EQ(proc, &scriptedChecker);
            EXPECT_EQ(priv, &script);
            auto* p = static_cast<UInt8*>(KVmalloc(6000));
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(script.calls, c.calls);
            for (bool saw : script.sawBlock) EXPECT_TRUE(saw);  // each attempt got a block
            EXPECT_EQ(KVMemGetMaxSize(p), 6000u);
            std::memset(p, 1, 6000);
            KVfree(p);  // temporary blocks go back too (the leak checker watches)
        }
    }
}

TEST(KVMemoryChecker, DisabledInsideAScope) {
    CheckerScript script({kMemReject});
    CheckerGuard guard(&script);
    {
        CWhileInMemCheckerDisable off;
        void* p = KVmalloc(7000);
        EXPECT_EQ(script.calls, 0u);
        KVfree(p);
        { CWhileInMemCheckerDisable nested; }
        // The inner scope has ended, yet the checker stays off because the outer one is still
        // open.
        KVfree(KVmalloc(7000));
        EXPECT_EQ(script.calls, 0u);
        // Clean ends the outer scope's effect early, so the next request reaches the checker and
        // uses up its one scripted reject.
        off.Clean();
        KVfree(KVmalloc(7000));
        EXPECT_EQ(script.calls, 1u);
    }
}

TEST(KVMemoryFaults, WindowDecidesHowManyRequestsFail) {
    // The call is a toggle: once turns simulated failures on, and calling it again turns them off.
    KVToggleMemFailure(0);  // on, with no failing values
    for (int i = 0; i < 200; ++i) {
        void* p = KVmalloc(16);
        ASSERT_NE(p, nullptr);
        KVfree(p);
    }
    KVToggleMemFailure(0);  // off
    KVToggleMemFailure(0xFFFFFFFFu);
    int failures = 0;
    for (int i = 0; i < 200; ++i) {
        void* p = KVmalloc(16);
        if (!p) {
            ++failures;
            EXPECT_EQ(KVMemGetLastError(), kKVErrMemory);
        }
        KVfree(p);
    }
    // One success is tolerated because even the widest window may leave a value that does not
    // fail.
    EXPECT_GE(failures, 199);
    // Left on, the failures would carry over into the tests that follow.
    KVToggleMemFailure(0xFFFFFFFFu);  // off again
    EXPECT_FALSE(MemFailure());
}

TEST(KVMemoryGrowZone, PurgesHandlesToMakeRoom) {
    // Static so that the lambda below can use them without a capture.
    static SInt32 purgeAnswer;
    static Size asked;
    purgeAnswer = 0;
    asked = 0;
    InitKVMemory([](Size needed, SInt32* out) {
        asked = needed;
        *out = purgeAnswer;
    });
    Handle purgeable = NewHandle(60000);
    ASSERT_NE(purgeable, nullptr);
    HPurge(purgeable);
    {
        // With 40000 bytes to spare, 50000 does not fit; purging the 60000-byte handle raises the
        // room to about 100000, enough for 50000 but not for the later 200000.
        LimitGuard limit(40000);
        // The client answers non-zero: nothing more is tried.
        purgeAnswer = 1;
        EXPECT_EQ(NewPtr(50000), nullptr);
        EXPECT_EQ(asked, 50000);
        EXPECT_NE(*purgeable, nullptr);
        // Otherwise purgeable handles are purged and the allocation goes ahead.
        purgeAnswer = 0;
        Ptr p = NewPtr(50000);
        EXPECT_NE(p, nullptr);
        EXPECT_EQ(*purgeable, nullptr);
        DisposePtr(p);
        // With nothing left to purge the procedure gives up.
        EXPECT_EQ(NewPtr(200000), nullptr);
    }
    SetGrowZone(nullptr);
    // A purge frees the handle's data but not the handle itself, which is still to be disposed.
    DisposeHandle(purgeable);
}

TEST(KVMemoryHelpers, HighBlocksPhysicalMemoryAndNoOps) {
    auto* p = static_cast<char*>(KVHighmalloc(3000));
    ASSERT_NE(p, nullptr);
    std::memset(p, 3, 3000);
    // The high block is the content of a handle with no header in front, so its size is exactly
    // 3000.
    Handle h = RecoverHandle(p);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GetHandleSize(h), 3000);
    EXPECT_EQ(HGetState(h) & 0x80, 0);  // unlocked
    KVHighfree(p);
    EXPECT_TRUE(KVIsPointerValid(nullptr));

    LimitGuard limit(100000);
    long a = 1000, b = 50000;
    EXPECT_TRUE(PreparePhysicalMemory(a, b));
    // A request that cannot be met comes back with both values set to the same size, within the
    // 100000 limit.
    long c = 10, d = 200000;
    EXPECT_FALSE(PreparePhysicalMemory(c, d));
    EXPECT_EQ(c, d);
    EXPECT_LE(c, 100000);
    InitKVMemorySMP();
    ChangeDibsMem(5);
    TerminateKVMemorySMP();
}

}  // namespace

#ifdef LUMIVAR_TEST_POOL_POISONING
namespace {

// The sanitizer sees inside the pools: what they have not handed out is poisoned, so faults in
// pooled blocks are reported as they would be in the system allocator's.
TEST(KVMemoryPoisoning, AReadAfterFreeOfAPooledBlockIsReported) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            auto* p = static_cast<volatile UInt8*>(KVmalloc(64));
            p[16] = 1;
            KVfree(const_cast<UInt8*>(p));
            std::printf("%d\n", p[16]);
        },
        "AddressSanitizer: use-after-poison");
}

TEST(KVMemoryPoisoning, AnOverflowIntoTheNextPoolItemIsReported) {
    // The threadsafe style runs this test again from the top in a new process, so the pool setup
    // before the death statement is repeated there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const SInt16 pool = freshPool(64);
    auto* a = static_cast<UInt8*>(KVmallocUsingPool(pool, 0));
    auto* b = static_cast<UInt8*>(KVmallocUsingPool(pool, 0));
    ASSERT_EQ(b, a + 64 + 4);  // the next item, past its header
    // Only b's body becomes poisoned. The header between the items is not, so the write below has
    // to run 16 bytes past it to be caught; it damages that header in the child process only.
    KVfree(b);
    EXPECT_DEATH(
        {
            volatile UInt8* over = a;
            for (int i = 0; i < 64 + 4 + 16; ++i) over[i] = 0xAB;
        },
        "AddressSanitizer: use-after-poison");
    // What is handed out again is usable again, and the headers were never poisoned.
    b = static_cast<UInt8*>(KVmallocUsingPool(pool, 0));
    std::memset(b, 0, 64);
    EXPECT_TRUE(KVMemMgr::Instance()->CheckMemory());
    KVfree(a);
    KVfree(b);
}

}  // namespace
#endif
