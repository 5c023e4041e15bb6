/*
 * Checks the text of the heap report for pools that the tests register themselves, so their layout
 * is known from the first item. Report captures the whole text and PoolSection cuts out one pool's
 * part, which is then matched against exact marks and figures. The marks show items in address
 * order, X for one in use and an underscore for a free one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/KVHeapReport.h"

namespace {

std::string Report() {
    TKVstrstream s;
    KVReportMemoryAllocation(s);
    unsigned long n = s.pcount();
    // str() hands the stream's buffer to the caller, which frees it with KVfree; the length comes
    // from pcount, so the text needs no terminator.
    char* text = s.str();
    std::string out(text, n);
    KVfree(text);
    return out;
}

// The report's part for one pool, up to the next pool's listing.
std::string PoolSection(const std::string& report, SInt16 index) {
    // The newline keeps pool 5 from matching pool 50.
    std::string head = "Pool: " + std::to_string(index) + "\n";
    size_t at = report.find(head);
    if (at == std::string::npos) return "";
    size_t next = report.find("Pool: ", at + head.size());
    return report.substr(at, next == std::string::npos ? std::string::npos : next - at);
}

TEST(HeapReport, MapsItemsInUseAndFreeWithUsage) {
    SInt16 pool = KVRegisterMemoryPool(24);  // 583 items of 24 bytes in a block
    void* a = KVmallocUsingPool(pool, 0);
    void* b = KVmallocUsingPool(pool, 0);
    void* c = KVmallocUsingPool(pool, 0);
    KVfree(b);
    // Two items of 24 bytes are in use out of 583: 48 of 13992 bytes, which is 0% as a whole
    // number. The 580 items behind c are the free end, 99%.
    std::string section = PoolSection(Report(), pool);
    std::string marks = "X_X" + std::string(97, '_');
    // rfind with position 0 only tests whether the section starts with this text.
    EXPECT_EQ(
        section.rfind(
            "Pool: " + std::to_string(pool) + "\n\t\tSub blocks: \n\t\t\t" + marks + "\n\t\t\t", 0),
        0u)
        << section;
    EXPECT_NE(section.find("\n\t\tUsage: 0%\n"), std::string::npos);
    EXPECT_NE(section.find("Data Size:    24\nUsage:        0%\nUsable mem:   13992 bytes\n"
                           "Used mem:     48 bytes\nFree at ends: 99%\nBlocks Size:  16384\n\n\n"),
              std::string::npos)
        << section;
    KVfree(a);
    KVfree(c);
    // The first block of a pool stays when its last item goes.
    std::string n = std::to_string(pool);
    EXPECT_EQ(
        PoolSection(Report(), pool)
            .rfind("Pool: " + n + "\nSummary for pool: " + n + "\nUNUSED BLOCKS in pool:1\n\n", 0),
        0u);
}

TEST(HeapReport, FullBlocksBreakTheirMarksIntoLinesOfAHundred) {
    // The 32 bytes of block header plus 123 strides of 132 make 16268; one more stride would pass
    // 16384.
    SInt16 pool = KVRegisterMemoryPool(128);  // 123 items of 128 bytes in a block
    std::vector<void*> items;
    for (int i = 0; i < 123; ++i) items.push_back(KVmallocUsingPool(pool, 0));
    std::string section = PoolSection(Report(), pool);
    EXPECT_NE(section.find("\t\t\t" + std::string(100, 'X') + "\n\t\t\t" + std::string(23, 'X') +
                           "\n\t\tUsage: 100%\n"),
              std::string::npos)
        << section;
    EXPECT_NE(section.find("Free at ends: 0%"), std::string::npos);
    std::string report = Report();
    EXPECT_NE(
        report.find("\n\n\n" + std::string(90, '*') + "\nGlobal summary\nUsable mem in KVMemMgr: "),
        std::string::npos);
    EXPECT_NE(report.find("KVMemMgrBlock count:    "), std::string::npos);
    for (void* p : items) KVfree(p);
    countstream none;
    DumpBigBlocks(none);
    EXPECT_EQ(none.count(), 0u);
}

}  // namespace
