/*
 * Exercises the sized-block allocator and the FullNew calls, which announce the bytes they need to
 * an installed procedure before allocating. PrepRecorder plays that procedure and logs each
 * request; the fixture installs it before a test and clears it, along with the heap limit,
 * afterwards. Limits are set relative to the bytes already allocated, so earlier allocations do
 * not matter.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/SMMemory.h"
#include "platform/core/MacMemory.h"
#include "tests/support/platform/MemoryTesting.h"

namespace {

// Records what the pool is asked to make room for; can raise the heap limit as if tiles were
// paged out.
struct PrepRecorder {
    static std::vector<UInt64> asked;
    static Size roomOnRetry;
    static bool Prep(UInt64 bytes) {
        asked.push_back(bytes);
        // Room appears only on the second request, so an allocation that succeeds must have asked
        // twice.
        if (roomOnRetry && asked.size() == 2)
            TestSetMemoryLimit(TestAllocatedBytes() + roomOnRetry);
        return true;
    }
};
std::vector<UInt64> PrepRecorder::asked;
Size PrepRecorder::roomOnRetry = 0;

class SMMemory : public ::testing::Test {
protected:
    void SetUp() override {
        PrepRecorder::asked.clear();
        PrepRecorder::roomOnRetry = 0;
        SetMemoryPrepProc(&PrepRecorder::Prep);
    }
    void TearDown() override {
        SetMemoryPrepProc(nullptr);
        TestSetMemoryLimit(-1);
    }
};

TEST_F(SMMemory, BlocksKnowTheirSizeAndAskForRoomFirst) {
    char* p = SMmalloc(100);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(SMgetsize(p), 100);
    // The request is four bytes larger than the block, while SMgetsize reports only the caller's
    // 100.
    EXPECT_EQ(PrepRecorder::asked, std::vector<UInt64>{104});
    EXPECT_EQ(SMmfree(p), 0);

    char* z = SMcalloc(64);
    ASSERT_NE(z, nullptr);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(z[i], 0);
    SMmfree(z);
}

TEST_F(SMMemory, ReallocKeepsWhatFits) {
    char* p = SMmalloc(100);
    for (int i = 0; i < 100; ++i) p[i] = char(i);
    char* smaller = SMrealloc(p, 50);
    ASSERT_NE(smaller, nullptr);
    EXPECT_EQ(SMgetsize(smaller), 50);
    for (int i = 0; i < 50; ++i) ASSERT_EQ(smaller[i], char(i));

    // A fresh pattern keeps bytes left over from the first block from passing as a correct copy.
    for (int i = 0; i < 50; ++i) smaller[i] = char(2 * i);
    char* bigger = SMrealloc(smaller, 200);
    ASSERT_NE(bigger, nullptr);
    EXPECT_EQ(SMgetsize(bigger), 200);
    for (int i = 0; i < 50; ++i) ASSERT_EQ(bigger[i], char(2 * i));
    SMmfree(bigger);
}

TEST_F(SMMemory, FailedReallocLeavesTheOldBlock) {
    char* p = SMmalloc(100);
    std::memset(p, 7, 100);
    TestSetMemoryLimit(TestAllocatedBytes() + 1000);
    // On failure the old block stays valid and still belongs to the caller, who has to free it.
    EXPECT_EQ(SMrealloc(p, 100000), nullptr);
    EXPECT_EQ(SMgetsize(p), 100);
    EXPECT_EQ(p[99], 7);
    SMmfree(p);
    EXPECT_EQ(SMmalloc(-1), nullptr);
}

TEST_F(SMMemory, FullNewPtrRetriesOnceWithMoreRoom) {
    TestSetMemoryLimit(TestAllocatedBytes() + 1000);
    PrepRecorder::roomOnRetry = 10000;  // the second request frees enough
    Ptr p = FullNewPtr(5000);
    ASSERT_NE(p, nullptr);
    // The retry asks for 128000 bytes more than the 5000 needed.
    EXPECT_EQ(PrepRecorder::asked, (std::vector<UInt64>{5000, 133000}));
    DisposePtr(p);

    // The log must be emptied, because Prep counts its entries to recognise the second request.
    PrepRecorder::asked.clear();
    PrepRecorder::roomOnRetry = 0;
    TestSetMemoryLimit(TestAllocatedBytes() + 1000);
    EXPECT_EQ(FullNewPtr(5000), nullptr);  // exactly two tries
    EXPECT_EQ(PrepRecorder::asked.size(), 2u);
}

TEST_F(SMMemory, FullNewHandleAsksOnceAndDoesNotRetry) {
    Handle h = FullNewHandle(300);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GetHandleSize(h), 300);
    DisposeHandle(h);
    TestSetMemoryLimit(TestAllocatedBytes() + 100);
    EXPECT_EQ(FullNewHandle(300), nullptr);
    // One entry comes from each call, so the failed one did not ask again.
    EXPECT_EQ(PrepRecorder::asked, (std::vector<UInt64>{300, 300}));
}

// This uses plain TEST because the fixture would install a procedure, and the suite needs its own
// name since gtest does not allow TEST and TEST_F to share one.
TEST(SMMemoryWithoutPool, AllocatesWithNoPreparationInstalled) {
    SetMemoryPrepProc(nullptr);
    char* p = SMmalloc(10);
    ASSERT_NE(p, nullptr);
    SMmfree(p);
}

}  // namespace
