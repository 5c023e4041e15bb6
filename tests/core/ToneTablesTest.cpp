#include <gtest/gtest.h>

#include <vector>

#include "core/ToneTables.h"

namespace {

std::vector<uint32_t> counted_one_by_one(const uint32_t* p, int n) {
    std::vector<uint32_t> counts(256, 0);
    for (int i = 0; i < n; ++i) ++counts[size_t(luminance_bin(p[i]))];
    return counts;
}

// The run counting gives the bins one pixel at a time gives, for every colour (the top byte
// ignored), in runs of odd lengths that end inside and at the edge of its inner blocks, and
// adds to counts already there.
TEST(ToneTables, LuminanceCountsAreThoseOfEachPixelsBin) {
    std::vector<uint32_t> every(size_t(1) << 24);
    for (uint32_t c = 0; c < every.size(); ++c) every[c] = c | ((c * 2654435761u) & 0xFF000000u);
    std::vector<uint32_t> ours(256, 0), theirs(256, 0);
    for (size_t at = 0; at < every.size(); at += 1021) {
        const int n = int(std::min<size_t>(1021, every.size() - at));
        count_luminance_bins(every.data() + at, n, ours.data());
        const std::vector<uint32_t> row = counted_one_by_one(every.data() + at, n);
        for (int b = 0; b < 256; ++b) theirs[size_t(b)] += row[size_t(b)];
    }
    EXPECT_EQ(ours, theirs);
    for (int n : {0, 1, 3, 5, 511, 512, 513, 1027}) {
        SCOPED_TRACE(n);
        std::vector<uint32_t> counts(256, 7);
        count_luminance_bins(every.data() + 0xFFFF00 - n, n, counts.data());
        std::vector<uint32_t> want = counted_one_by_one(every.data() + 0xFFFF00 - n, n);
        for (uint32_t& w : want) w += 7;
        EXPECT_EQ(counts, want);
    }
}

}  // namespace
