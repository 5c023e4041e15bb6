#include <gtest/gtest.h>

#include "platform/core/MacErrors.h"
#include "platform/core/Ticks.h"
#include "platform/system/Gestalt.h"

TEST(Gestalt, AnswersTheSelectorsCallersAsk) {
    long v = 0;
    ASSERT_EQ(Gestalt(gestaltPhysicalRAMSize, &v), noErr);
    EXPECT_GT(v, 64L * 1024 * 1024);
    ASSERT_EQ(Gestalt(gestaltSystemVersion, &v), noErr);
    EXPECT_GT(v, 0x102F);
    ASSERT_EQ(Gestalt(gestaltFSAttr, &v), noErr);
    EXPECT_TRUE(v & (1L << gestaltFSSupportsHFSPlusVols));
    EXPECT_EQ(Gestalt(FOUR_CHAR_CODE("zzzz"), &v), gestaltUndefSelectorErr);
    EXPECT_EQ(Gestalt(gestaltSystemVersion, nullptr), paramErr);
}

TEST(Ticks, CountIsPositiveAndMonotonic) {
    UInt32 a = TickCount();
    UInt32 b = TickCount();
    EXPECT_GT(a, 0u);
    EXPECT_GE(b, a);
}
