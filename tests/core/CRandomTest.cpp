/*
 * Checks the random number generator against known values, and its many-step and process-wide
 * forms against the single step. MinStdStep serves as the reference: a run from MinStdSteps,
 * eng_rnd and rnd must all agree with it. The process-wide generators keep their state between
 * calls, so their test relates each value to the one before instead of expecting fixed numbers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "core/CRandom.h"

namespace {

TEST(CRandom, MinimalStandardSequenceFromOne) {
    CRandom r;
    r.SetSeed(1);
    // Each value is the one before times 16807 modulo 2^31 - 1, so the second is 16807 squared.
    // The value returned is also the new state, as GetSeed shows.
    EXPECT_EQ(r.Random(), 16807);
    EXPECT_EQ(r.Random(), 282475249);
    EXPECT_EQ(r.Random(), 1622650073);
    EXPECT_EQ(r.GetSeed(), 1622650073);
}

// Many steps at once give the states one step after another gives, from every kind of state:
// the ends of the generator's range, states outside it (0, the modulus, negatives, which take
// the one-step form), and runs shorter and longer than the eight under way together.
TEST(MinStdSteps, GiveTheStatesOfOneStepAfterAnother) {
    const SInt32 starts[] = {1, 2,          16807, 127773, 2147483646,  1073741824, 19088743,
                             0, 2147483647, -1,    -16807, -2147483647, INT32_MIN};
    for (SInt32 start : starts)
        for (int count : {0, 1, 7, 8, 9, 16, 17, 100, 1000}) {
            // The extra slot holds a marker that must still be there afterwards, which catches a
            // run that writes one state too many.
            std::vector<SInt32> out(size_t(count) + 1, 12345);
            const SInt32 last = MinStdSteps(start, out.data(), count);
            SInt32 s = start;
            for (int i = 0; i < count; ++i) {
                s = MinStdStep(s);
                ASSERT_EQ(out[size_t(i)], s)
                    << "from " << start << ", step " << i + 1 << " of " << count;
            }
            // With a count of 0 no step is made and the start itself comes back.
            EXPECT_EQ(last, s) << "from " << start << ", " << count << " steps";
            EXPECT_EQ(out[size_t(count)], 12345) << "written past the end from " << start;
        }
}

TEST(CRandom, ResetRefillsTheJitterTableFromTheSeed) {
    CRandom r;
    r.Reset(12345);
    EXPECT_EQ(r.GetSeed(), 1575063081);  // 191 steps for the table
    EXPECT_EQ(r.fJitterPos, 0);
    EXPECT_FLOAT_EQ(r.fJitter[0], -0.26892226934432983f);
    EXPECT_FLOAT_EQ(r.fJitter[1], 0.22266314923763275f);
    EXPECT_FLOAT_EQ(r.fJitter[190], 0.15563064813613892f);
    EXPECT_EQ(r.Random(), 54285798);  // the 192nd value from 12345
    for (float j : r.fJitter) {
        EXPECT_GE(j, -1.0f / 3);
        EXPECT_LE(j, 1.0f / 3);
    }
}

TEST(CRandom, SetSeedReplacesNonPositiveAndKeepsTheTable) {
    CRandom r;
    r.Reset(12345);
    float before[CRandom::kJitterCount];
    std::copy(std::begin(r.fJitter), std::end(r.fJitter), before);
    // Zero and a negative seed both end in the same fixed positive state, while the table filled
    // by Reset stays as it was.
    for (SInt32 s : {0, -5}) {
        r.SetSeed(s);
        EXPECT_EQ(r.GetSeed(), 19088743);
    }
    EXPECT_TRUE(std::equal(std::begin(before), std::end(before), r.fJitter));
    CRandom fresh;
    EXPECT_GT(fresh.GetSeed(), 0);
}

// The range leaves out 0 and includes 1, so code that scales a value to an index of n items must
// allow for the result n.
TEST(CRandom, UniformValuesAreInHalfOpenUnitRange) {
    CRandom r;
    r.SetSeed(739806647);
    // Steps to 2,147,483,646, which rounds to 2^31 in single precision: exactly 1.
    EXPECT_EQ(r.URandom(), 1.0f);
    r.SetSeed(1);
    // The factor is 1 / 2^31, applied to the state after the step.
    EXPECT_FLOAT_EQ(r.URandom(), 16807 * 4.656612873e-10f);
    for (int i = 0; i < 1000; ++i) {
        const float u = r.URandom();
        EXPECT_GT(u, 0.0f);
        EXPECT_LE(u, 1.0f);
    }
}

TEST(ProcessGenerators, FollowTheSameStep) {
    const SInt32 a = eng_rnd();
    EXPECT_EQ(eng_rnd(), MinStdStep(a));
    const float u = urand();
    EXPECT_GT(u, 0.0f);
    EXPECT_LE(u, 1.0f);

    const SInt32 s = start_rnd();
    EXPECT_EQ(start_rnd(), s);  // no step
    const SInt32 n = rnd();
    EXPECT_EQ(n, MinStdStep(s));
    for (int i = 0; i < 1000; ++i) {
        // FixRand steps the generator first; start_rnd then reads that new state without stepping,
        // so bits 15 to 30 of it must equal the value returned.
        const UInt16 f = FixRand();
        EXPECT_EQ(f, UInt16((UInt32(start_rnd()) >> 15) & 0xFFFF));
    }
}

TEST(Rotate, SixteenBitRotation) {
    // The top bit comes back in at the bottom: 0x8001 becomes 0x0002 plus 1. Counts work modulo
    // 16, so 16 acts as 0 and -1 as 15.
    EXPECT_EQ(rotate(0x8001, 1), 3);
    EXPECT_EQ(rotate(0x1234, 16), 0x1234);
    EXPECT_EQ(rotate(0x1234, 0), 0x1234);
    EXPECT_EQ(rotate(0x1234, 4), 0x2341);
    EXPECT_EQ(rotate(0x0001, 15), SInt16(0x8000));
    EXPECT_EQ(rotate(0x0001, -1), SInt16(0x8000));
}

}  // namespace
