// The menu bar on the screen window under the offscreen platform.
#include "platform/events/EventTestSupport.h"
#include "platform/system/PlatformApp.h"
#include "platform/testing/Answerer.h"
#include "platform/testing/ScreenTesting.h"
#include "platform/testing/TestApplication.h"
#include "platform/testing/WindowTesting.h"
#include "platform/ui/MenuTracking.h"
#include "platform/ui/Menus.h"
#include "tests/platform/ui/MenuBarSample.h"

namespace {

TEST(MenuBarOnScreen, AClickOnATitleShownInTheStripPicksFromItsMenu) {
    ASSERT_TRUE(StartTestApplication());
    WMResetForTests();
    TestResetEvents();
    InitWindows();
    const auto [file, edit] = InsertFileAndEditMenus("Edit Texts");
    InitMenus();
    DrawMenuBar();

    Rect f{}, e{};
    ASSERT_TRUE(GetMenuTitleBounds(file, &f));
    ASSERT_TRUE(GetMenuTitleBounds(edit, &e));
    EXPECT_LE(f.right, e.left);
    EXPECT_GE(e.top, 0);
    EXPECT_LE(e.bottom, GetMBarHeight());

    DialogAnswerer answers;
    answers.PickMenuItem("Edit Texts", {"Cut"});
    ASSERT_TRUE(InjectMouse(kEventMouseDown, short(e.left + 4), short((e.top + e.bottom) / 2)));
    ASSERT_TRUE(InjectMouse(kEventMouseUp, short(e.left + 4), short((e.top + e.bottom) / 2)));
    EventRecord r{};
    ASSERT_TRUE(WaitNextEvent(mDownMask, &r, 0, nullptr));
    WindowRef w = nullptr;
    ASSERT_EQ(FindWindow(r.where, &w), inMenuBar);
    EXPECT_EQ(MenuSelect(r.where), MenuPickCode(129, 2));
    EXPECT_TRUE(answers.failures().empty());

    ClearMenuBar();
    WMResetForTests();
    PlatformEndApplication();
    TestResetEvents();
    Rect after{};
    EXPECT_FALSE(GetMenuTitleBounds(file, &after));  // gone with the list
}

}  // namespace
