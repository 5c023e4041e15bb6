#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/platform/EnvironmentSetting.h"
#include "tests/support/platform/TestApplication.h"

// The application object takes the user's locale for its texts, but numbers keep their one
// form: files and dialog texts written with a decimal point read back the same everywhere.
TEST(PlatformApp, NumbersKeepTheirDecimalPointUnderTheUsersLocale) {
    TestEnvironmentSetting locale("LC_ALL", "C.UTF-8");
    ASSERT_TRUE(StartTestApplication());
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C.UTF-8");  // the rest is the user's
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", 2.5);
    EXPECT_EQ(std::string(text), "2.5");
    EXPECT_DOUBLE_EQ(std::strtod("2.5", nullptr), 2.5);
    PlatformEndApplication();
}
