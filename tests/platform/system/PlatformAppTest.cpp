#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QApplication>
#include <QImage>
#include <QMenuBar>
#include <QPixmap>
#include <QProxyStyle>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/platform/EnvironmentSetting.h"
#include "tests/support/platform/MappedLibraries.h"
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

// Under X the screen's pushes go through the connection rather than an image shared with the
// server, which made every push of a stroke wait for the server's answer first; a setting of the
// user's own stands.
TEST(PlatformApp, TheScreenSharesNoImageWithTheXServerUnlessTheUserSaysSo) {
    struct Case {
        const char* user;  // the user's setting, or none
        const char* kept;
    };
    for (const Case& c : {Case{nullptr, "1"}, Case{"0", "0"}}) {
        TestEnvironmentSetting setting("QT_XCB_NO_MITSHM", c.user ? c.user : "");
        if (!c.user) unsetenv("QT_XCB_NO_MITSHM");
        ASSERT_TRUE(StartTestApplication());
        const char* now = std::getenv("QT_XCB_NO_MITSHM");
        EXPECT_STREQ(now ? now : "(none)", c.kept) << (c.user ? c.user : "(none)");
        PlatformEndApplication();
    }
}

// Making a menu bar opens none of the toolkit's image-format plug-ins (its extension button's
// arrow is read from an image file only when first drawn), and the arrow drawn is the style's.
// Run in a fresh copy of this test program: its other tests may have opened the plug-ins.
TEST(PlatformApp, AMenuBarOpensNoImagePluginBeforeItsExtensionArrowIsDrawn) {
    const char* kFresh = "LUMIVAR_TEST_FRESH_PROCESS";
    if (!std::getenv(kFresh)) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string filter =
            std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
        std::string fresh = std::string(kFresh) + "=1";
        std::vector<char*> env;
        for (char** e = environ; *e; ++e) env.push_back(*e);
        env.push_back(fresh.data());
        env.push_back(nullptr);
        char exe[] = "/proc/self/exe";
        char* args[] = {exe, filter.data(), nullptr};
        pid_t child = 0;
        ASSERT_EQ(posix_spawn(&child, exe, nullptr, nullptr, args, env.data()), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the fresh run failed";
        return;
    }
    const char* kPlugins = "/imageformats/";
    ASSERT_FALSE(LibraryMapped(kPlugins)) << "opened before the test began";
    ASSERT_TRUE(StartTestApplication());
    {
        QMenuBar bar;
        EXPECT_FALSE(LibraryMapped(kPlugins)) << "opened by making the menu bar";
        auto* style = qobject_cast<QProxyStyle*>(QApplication::style());
        ASSERT_NE(style, nullptr);
        for (QStyle::StandardPixmap which : {QStyle::SP_ToolBarHorizontalExtensionButton,
                                             QStyle::SP_ToolBarVerticalExtensionButton}) {
            const QImage drawn = style->standardIcon(which).pixmap(16, 16).toImage();
            const QImage own = style->baseStyle()->standardIcon(which).pixmap(16, 16).toImage();
            EXPECT_FALSE(own.isNull()) << which;
            EXPECT_EQ(drawn, own) << which;
        }
    }
    PlatformEndApplication();
}
