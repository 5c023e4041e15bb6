/*
 * Checks the platform layer's system queries, its tick counter and its on/off settings kept in a
 * text file. The Gestalt tests ask for values through an out parameter and compare the returned
 * error code. The two settings tests share the one file at UserDefaultsPath(), so each writes its
 * own contents first and removes the file at the end.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/core/MacErrors.h"
#include "platform/core/Ticks.h"
#include "platform/system/Gestalt.h"
#include "platform/system/UserDefaults.h"
#include "tests/support/platform/MemoryTesting.h"

TEST(Gestalt, AnswersTheSelectorsCallersAsk) {
    long v = 0;
    ASSERT_EQ(Gestalt(gestaltPhysicalRAMSize, &v), noErr);
    EXPECT_GT(v, 64L * 1024 * 1024);
    ASSERT_EQ(Gestalt(gestaltSystemVersion, &v), noErr);
    EXPECT_GT(v, 0x102F);
    ASSERT_EQ(Gestalt(gestaltFSAttr, &v), noErr);
    // The constant is a bit number, not a mask, so it has to be shifted before the test.
    EXPECT_TRUE(v & (1L << gestaltFSSupportsHFSPlusVols));
    EXPECT_EQ(Gestalt(FOUR_CHAR_CODE("zzzz"), &v), gestaltUndefSelectorErr);
    EXPECT_EQ(Gestalt(gestaltSystemVersion, nullptr), paramErr);
}

TEST(Ticks, CountIsPositiveAndMonotonic) {
    UInt32 a = TickCount();
    UInt32 b = TickCount();
    EXPECT_GT(a, 0u);
    // Two calls in a row can fall within the same tick, so equal counts are allowed.
    EXPECT_GE(b, a);
}

TEST(Gestalt, InterfaceFilesNameTheSystemByVersion) {
    EXPECT_TRUE(InterfaceOSMatches("mac"));
    EXPECT_TRUE(InterfaceOSMatches("mac-leopard"));  // the usual answer is 10.5.8
    // One hex digit each for minor and fix version: 0x104B is 10.4.11, just below the 10.5 line.
    TestSetSystemVersion(0x104B);
    EXPECT_TRUE(InterfaceOSMatches("mac"));
    EXPECT_FALSE(InterfaceOSMatches("mac-leopard"));
    TestSetSystemVersion(-1);
    for (const char* other : {"", "win", "MAC", "mac-tiger"}) EXPECT_FALSE(InterfaceOSMatches(other));
    EXPECT_FALSE(InterfaceOSMatches(nullptr));
}

TEST(UserDefaults, ReadTheSettingsFileLineByLine) {
    EXPECT_FALSE(GetUserDefaultBool("Anything"));  // no file yet
    const std::string path = UserDefaultsPath();
    ASSERT_FALSE(path.empty());
    mkdir(path.substr(0, path.rfind('/')).c_str(), 0700);
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // first read.
    std::ofstream(path) << "On=true\nOff=false\nTwice=true\nTwice=false\nOdd=yes\n"
                           "Spaced=true \r\nPrefix=true\n";
    EXPECT_TRUE(GetUserDefaultBool("On"));
    EXPECT_TRUE(GetUserDefaultBool("Spaced"));
    // "Twice" ends on false, "Odd" holds a word other than true, and "Pre" is only the start of
    // the key "Prefix".
    for (const char* off : {"Off", "Twice", "Odd", "Pre", "Missing", ""})
        EXPECT_FALSE(GetUserDefaultBool(off)) << off;
    std::remove(path.c_str());
}

TEST(UserDefaults, WrittenValuesReadBackAndKeepTheOtherLines) {
    const std::string path = UserDefaultsPath();
    ASSERT_FALSE(path.empty());
    mkdir(path.substr(0, path.rfind('/')).c_str(), 0700);
    std::ofstream(path) << "Other=true\nCheck=true\n";
    EXPECT_TRUE(SetUserDefaultBool("Check", false));
    EXPECT_FALSE(GetUserDefaultBool("Check"));
    EXPECT_TRUE(GetUserDefaultBool("Other"));
    // This key has no line yet, and shows that a dot, a dash and a digit are accepted.
    EXPECT_TRUE(SetUserDefaultBool("New.key-1", true));
    EXPECT_TRUE(GetUserDefaultBool("New.key-1"));
    // A key that would write another line, or none, is refused and changes nothing.
    for (const char* bad : {"", "a\nOther=false", "a=b", "sp ace"})
        EXPECT_FALSE(SetUserDefaultBool(bad, true)) << bad;
    EXPECT_TRUE(GetUserDefaultBool("Other"));
    std::remove(path.c_str());
}
