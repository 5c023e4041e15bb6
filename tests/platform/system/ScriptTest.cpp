/*
 * Checks that a request for a Japanese keyboard script leaves both the keyboard and system scripts
 * Roman.
 */
#include <gtest/gtest.h>

#include "platform/system/Script.h"

namespace {

TEST(Script, TheKeyboardStaysRomanWhateverIsAsked) {
    EXPECT_EQ(GetScriptManagerVariable(smKeyScript), smRoman);
    KeyScript(smJapanese);
    EXPECT_EQ(GetScriptManagerVariable(smKeyScript), smRoman);
    EXPECT_EQ(GetScriptManagerVariable(smSysScript), smRoman);
}

}  // namespace
