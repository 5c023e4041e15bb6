#include "effects/mosaic/VlrTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effects/generative/Mosaic.h"

namespace {

std::vector<std::string> g_reports;

class VlrTable : public ::testing::Test {
protected:
    void SetUp() override {
        g_reports.clear();
        set_vlr_error_report([](const char* t) { g_reports.push_back(t); });
        table = init_vlrtab(1000, 8);
        ASSERT_NE(table, nullptr);
    }
    void TearDown() override {
        term_vlrtab(table);
        set_vlr_error_report(nullptr);
    }
    std::vector<vlr_hole_view> Holes(int chunk = 0) { return vlr_layout(table)[size_t(chunk)]; }
    long Offset(void* r) { return vlr_record_offset(table, r, nullptr); }
    vlr_tab* table = nullptr;
};

using H = std::vector<vlr_hole_view>;

TEST_F(VlrTable, RecordsAreCutFromTheFrontOfTheFirstFittingHole) {
    // Requests rounded to 8 plus the 16-byte header.
    void* a = vlralloc(table, 10);  // 16 + 16
    void* b = vlralloc(table, 1);   // 8 + 16
    void* c = vlralloc(table, 0);   // 16
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(Offset(a), 0);
    EXPECT_EQ(Offset(b), 32);
    EXPECT_EQ(Offset(c), 56);
    EXPECT_EQ(Holes(), (H{{72, 928}}));
    EXPECT_EQ(vlralloc(table, -1), nullptr);
    EXPECT_TRUE(g_reports.empty());
}

TEST_F(VlrTable, FreesMergeWithTheirNeighboursInEveryOrder) {
    struct Case {
        const char* name;
        std::vector<int> frees;  // of records 0..3, 32 bytes each, laid from offset 0
        H holes;
    };
    const Case cases[] = {
        {"last before the tail hole grows it downward", {3}, {{96, 904}}},
        {"first alone makes a new first hole", {0}, {{0, 32}, {128, 872}}},
        {"after a hole extends it", {0, 1}, {{0, 64}, {128, 872}}},
        {"between two holes merges all three", {0, 2, 1}, {{0, 96}, {128, 872}}},
        {"a record between a hole and the tail joins them", {2, 3}, {{64, 936}}},
        {"everything back gives one hole", {1, 3, 0, 2}, {{0, 1000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        term_vlrtab(table);
        table = init_vlrtab(1000, 8);
        void* r[4];
        for (void*& p : r) p = vlralloc(table, 16);
        for (int i : c.frees) vlrfree(table, r[i]);
        EXPECT_EQ(Holes(), c.holes);
        EXPECT_EQ(vlr_layout(table).size(), 1u);
    }
}

TEST_F(VlrTable, AHoleIsNeverUsedWholeAndAFullChunkAddsAnother) {
    void* a = vlralloc(table, 960);  // 976 of 1000: leaves 24
    ASSERT_NE(a, nullptr);
    // 8 + 16 = 24 would empty the hole: the request goes to a new chunk.
    void* b = vlralloc(table, 8);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(vlr_layout(table).size(), 2u);
    EXPECT_EQ(Holes(0), (H{{976, 24}}));
    EXPECT_EQ(Holes(1), (H{{24, 976}}));
    vlr_set_chunks_allowed(table, 0);
    EXPECT_NE(vlralloc(table, 900), nullptr);  // still room in the second chunk
    EXPECT_EQ(vlralloc(table, 900), nullptr);  // none anywhere, none may be added
    EXPECT_TRUE(g_reports.empty());
}

TEST_F(VlrTable, RequestsTooBigForAChunkAndForeignRecordsAreReported) {
    vlr_tab* m = init_vlrtab(kMosaicChunkSize, kMosaicHoleSlots);
    ASSERT_NE(m, nullptr);
    // Rounded size plus header not below the chunk size fails; just below it is served whole
    // from a new chunk.
    EXPECT_EQ(vlralloc(m, 59977), nullptr);
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_EQ(g_reports[0], "Corrupt hole size in VLRALLOC");
    void* small = vlralloc(m, 100);
    void* big = vlralloc(m, 59976);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(vlr_layout(m).size(), 2u);
    vlrfree(table, big);  // not this table's
    ASSERT_EQ(g_reports.size(), 2u);
    EXPECT_EQ(g_reports[1], "Bad Table Address in VLRFREE");
    vlrfree(m, big);
    vlrfree(m, small);
    term_vlrtab(m);
}

TEST_F(VlrTable, WithoutFreeDescriptorsFreedSpaceStaysUnusable) {
    term_vlrtab(table);
    table = init_vlrtab(1000, 2);  // the first hole and one more
    void* r[5];
    for (void*& p : r) p = vlralloc(table, 16);
    vlrfree(table, r[0]);  // takes the second descriptor
    vlrfree(table, r[2]);  // none left: lost until the table goes
    EXPECT_EQ(Holes(), (H{{0, 32}, {160, 840}}));
    vlrfree(table, r[1]);  // extends the first hole, no descriptor needed
    EXPECT_EQ(Holes(), (H{{0, 64}, {160, 840}}));
}

}  // namespace
