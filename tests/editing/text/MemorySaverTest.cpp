// The allocation that retries once: only after something was released, never twice, and a
// failed resize gives the old block back; the savers asked newest first until one frees.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/KVMemory.h"
#include "editing/text/MemorySaver.h"

namespace {

// Allocations above the pooled sizes reach the system through the memory checker, which the
// fixture uses to refuse a number of them.
constexpr UInt32 kLarge = 64 * 1024;

struct Refusals {
    int left = 0;
    int asked = 0;
};

MemStatus refuse(void*, UInt32, void* priv) {
    auto* r = static_cast<Refusals*>(priv);
    ++r->asked;
    if (r->left <= 0) return kMemAccept;
    --r->left;
    return kMemReject;
}

struct Saver : CMemorySaver {
    explicit Saver(bool frees, std::vector<int>* log, int id) : frees_(frees), log_(log), id_(id) {}
    bool DisposeBlock() override {
        log_->push_back(id_);
        return frees_;
    }
    bool frees_;
    std::vector<int>* log_;
    int id_;
};

class MemorySaving : public ::testing::Test {
protected:
    void SetUp() override {
        saved_prep_ = DSMMemoryPrep;
        DSMMemoryPrep = [](UInt64) { return prep_answer_; };
        prep_answer_ = false;
        KVMemMgr::Instance();  // made before the checker watches
        SetMemChecker(refuse, &refusals_);
        KVSetTemporaryFallback(false);
    }
    void TearDown() override {
        KVSetTemporaryFallback(true);
        SetMemChecker(nullptr, nullptr);
        DSMMemoryPrep = saved_prep_;
    }
    void RefuseAttempts(int attempts) { refusals_.left = attempts; }

    Refusals refusals_;
    bool (*saved_prep_)(UInt64) = nullptr;
    inline static bool prep_answer_ = false;
};

TEST_F(MemorySaving, NothingReleasedMeansNoSecondAttempt) {
    RefuseAttempts(1);
    EXPECT_EQ(DSMmalloc(kLarge), nullptr);
    EXPECT_EQ(refusals_.left, 0);
    EXPECT_EQ(refusals_.asked, 1);
}

TEST_F(MemorySaving, ReleasedMemoryGivesExactlyOneRetry) {
    prep_answer_ = true;
    RefuseAttempts(1);
    void* p = DSMmalloc(kLarge);
    EXPECT_NE(p, nullptr);
    KVfree(p);
    refusals_ = {};
    RefuseAttempts(2);
    EXPECT_EQ(DSMmalloc(kLarge), nullptr);
    EXPECT_EQ(refusals_.asked, 2);
}

TEST_F(MemorySaving, AFailedResizeFreesTheOldBlock) {
    prep_answer_ = true;
    auto* block = static_cast<char*>(DSMmalloc(kLarge));
    ASSERT_NE(block, nullptr);
    std::memset(block, 7, kLarge);
    RefuseAttempts(1);
    auto* grown = static_cast<char*>(DSMrealloc(block, 2 * kLarge));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(grown[kLarge - 1], 7);
    RefuseAttempts(2);
    // The leak check of the run shows the old block released.
    EXPECT_EQ(DSMrealloc(grown, 4 * kLarge), nullptr);
}

TEST_F(MemorySaving, SaversAreAskedNewestFirstUntilOneFrees) {
    std::vector<int> log;
    EXPECT_FALSE(gMemorySaverManager.DisposeBlock());
    {
        Saver older(true, &log, 1);
        Saver newer(true, &log, 2);
        EXPECT_TRUE(DSMFreeMemory());
        EXPECT_EQ(log, std::vector<int>{2});
        newer.frees_ = false;
        log.clear();
        EXPECT_TRUE(gMemorySaverManager.DisposeBlock());
        EXPECT_EQ(log, (std::vector<int>{2, 1}));
        older.frees_ = false;
        EXPECT_FALSE(DSMFreeMemory());
        gMemorySaverManager.Unregister(&older);
        gMemorySaverManager.Unregister(&older);  // not in the list any more: nothing changes
        log.clear();
        gMemorySaverManager.DisposeBlock();
        EXPECT_EQ(log, std::vector<int>{2});
    }
    log.clear();
    EXPECT_FALSE(gMemorySaverManager.DisposeBlock());
    EXPECT_TRUE(log.empty());
}

TEST(MemorySaverStrings, PascalAndCStringsConvertBothWays) {
    char c[8];
    const unsigned char empty[1] = {0};
    ConvertPascalToCString(empty, c);
    EXPECT_STREQ(c, "");
    unsigned char p[8];
    ConvertCToPascalString("", p);
    EXPECT_EQ(p[0], 0);
    ConvertCToPascalString("abc", p);
    ConvertPascalToCString(p, c);
    EXPECT_STREQ(c, "abc");
    Rect r{1, 2, 3, 4};
    TranslateRect(&r, Point{10, 20});
    EXPECT_EQ(r.top, 11);
    EXPECT_EQ(r.left, 22);
    EXPECT_EQ(r.bottom, 13);
    EXPECT_EQ(r.right, 24);
}

}  // namespace
