/*
 * Sets the four dialog parameter texts twice and reads them back; the second call passes null for
 * all but the second text, so only that one changes.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/ui/Dialogs.h"

namespace {
std::string text(short n) {
    Str255 out;
    GetParamText(n, out);
    return std::string(reinterpret_cast<const char*>(out + 1), out[0]);
}
}  // namespace

TEST(Dialogs, ParamTextKeepsWhatANullLeaves) {
    ParamText(reinterpret_cast<ConstStr255Param>("\x03"
                                                 "one"),
              reinterpret_cast<ConstStr255Param>("\x03"
                                                 "two"),
              reinterpret_cast<ConstStr255Param>("\x00"),
              reinterpret_cast<ConstStr255Param>("\x04"
                                                 "four"));
    ParamText(nullptr,
              reinterpret_cast<ConstStr255Param>("\x03"
                                                 "TWO"),
              nullptr, nullptr);
    EXPECT_EQ(text(0), "one");
    EXPECT_EQ(text(1), "TWO");
    EXPECT_EQ(text(2), "");
    EXPECT_EQ(text(3), "four");
    // Both numbers lie outside 0 to 3. The helper's buffer starts uninitialised, so the call has
    // to write a zero length byte even for these.
    EXPECT_EQ(text(4), "");
    EXPECT_EQ(text(-1), "");
}
