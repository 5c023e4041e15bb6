/*
 * Checks the singleton token source for repeatability, range and behaviour when memory runs out.
 * Tests reseed it with Reset and then draw through Tokens, which moves the shared position on, so
 * runs can be compared only if each starts from a Reset. The fixture finalizes the singleton after
 * each test.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "LumivarRIPLib/Source/RandomData.h"
#include "tests/support/platform/MemoryTesting.h"

namespace {

using RIP::RRandomData;

std::vector<SInt32> Tokens(int n) {
    std::vector<SInt32> out;
    for (int i = 0; i < n; ++i) out.push_back(RRandomData::instance()->get_airrand_token());
    return out;
}

class AirbrushRandom : public ::testing::Test {
protected:
    void TearDown() override {
        // Lifted first, so a test that ends early cannot leave later ones short of memory.
        TestSetMemoryLimit(-1);
        RRandomData::finalize();
    }
};

TEST_F(AirbrushRandom, ASeedGivesTheSameRingOfTokens) {
    RRandomData::instance()->Reset(4242);
    const std::vector<SInt32> first = Tokens(RRandomData::kTokenCount + 1);
    RRandomData::instance()->Reset(4242);
    EXPECT_EQ(Tokens(RRandomData::kTokenCount + 1), first);

    EXPECT_EQ(first.back(), first.front());  // the 192nd call wraps to the first token
    for (SInt32 t : first) {
        EXPECT_GE(t, 5461);
        EXPECT_LE(t, 27306);
    }
    EXPECT_GT(std::set<SInt32>(first.begin(), first.end()).size(), 100u);

    RRandomData::instance()->Reset(4243);
    // The repeated last token is left out, since unequal lengths alone would make the vectors
    // differ.
    EXPECT_NE(Tokens(RRandomData::kTokenCount),
              std::vector<SInt32>(first.begin(), first.end() - 1));
}

TEST_F(AirbrushRandom, SeedsThatWouldStopTheGeneratorUseTheDefault) {
    RRandomData::instance()->Reset(19088743);
    const std::vector<SInt32> standard = Tokens(RRandomData::kTokenCount);
    // All three are multiples of 2147483647.
    for (int seed : {0, 2147483647, -2147483647}) {
        RRandomData::instance()->Reset(seed);  // returns: the table fills
        EXPECT_EQ(Tokens(RRandomData::kTokenCount), standard) << seed;
    }
    EXPECT_GT(std::set<SInt32>(standard.begin(), standard.end()).size(), 100u);
}

TEST_F(AirbrushRandom, NoTableGivesAMiddleTokenRatherThanACrash) {
    RRandomData* data = RRandomData::instance();
    // Room for nothing once the old table is freed.
    TestSetMemoryLimit(TestAllocatedBytes() - Size(RRandomData::kTokenCount * sizeof(SInt32)));
    data->Reset(7);
    EXPECT_EQ(data->table, nullptr);
    // The middle of the token range: 5461 and 27306 average 16383.5.
    EXPECT_EQ(data->get_airrand_token(), 16384);
    TestSetMemoryLimit(-1);
    // With memory back, the table can be built without another Reset.
    EXPECT_TRUE(data->buildAirrand());
    EXPECT_GE(data->get_airrand_token(), 5461);
}

}  // namespace
