/*
 * Checks that the grain repeats every kGeneratedGrainSize samples along both axes, varies enough
 * to look like paper, and accepts a zero-length request with a null buffer.
 */
#include <gtest/gtest.h>

#include <set>

#include "materials/GeneratedGrain.h"

namespace {

TEST(GeneratedGrain, ARepeatingPaperWithTexture) {
    UInt8 a[300], b[300];
    grain_get(5, 0, 300, a);
    grain_get(5 + kGeneratedGrainSize, -kGeneratedGrainSize, 300, b);
    std::set<int> values;
    for (int i = 0; i < 300; ++i) {
        EXPECT_EQ(a[i], b[i]) << i;
        values.insert(a[i]);
    }
    for (int i = 0; i < 44; ++i) EXPECT_EQ(a[i], a[i + kGeneratedGrainSize]);
    EXPECT_GT(values.size(), 40u);
    grain_get(0, 0, 0, nullptr);  // nothing asked, nothing written
}

}  // namespace
