// The menu bar on the screen window under the offscreen platform.
#include <QApplication>
#include <QMenu>
#include <QStyle>
#include <QTimer>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/events/EventTestSupport.h"
#include "platform/system/PlatformApp.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "tests/support/platform/TestApplication.h"
#include "tests/support/platform/WindowTesting.h"
#include "platform/ui/MenuTracking.h"
#include "platform/ui/Menus.h"
#include "tests/platform/ui/MenuBarSample.h"

namespace {

// Takes one click through the whole path: injected at the screen, queued as an event, located by
// FindWindow, then given to MenuSelect, where the queued answer picks the item.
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
    // The titles may not overlap, or a click near their shared edge could belong to either; both
    // also have to fit the bar's height.
    EXPECT_LE(f.right, e.left);
    EXPECT_GE(e.top, 0);
    EXPECT_LE(e.bottom, GetMBarHeight());

    DialogAnswerer answers;
    answers.PickMenuItem("Edit Texts", {"Cut"});
    // InjectMouse takes the horizontal place first, unlike Point. The click lands 4 pixels into
    // the title, halfway down.
    ASSERT_TRUE(InjectMouse(kEventMouseDown, short(e.left + 4), short((e.top + e.bottom) / 2)));
    ASSERT_TRUE(InjectMouse(kEventMouseUp, short(e.left + 4), short((e.top + e.bottom) / 2)));
    EventRecord r{};
    ASSERT_TRUE(WaitNextEvent(mDownMask, &r, 0, nullptr));
    WindowRef w = nullptr;
    ASSERT_EQ(FindWindow(r.where, &w), inMenuBar);
    // Cut is the second item of menu 129.
    EXPECT_EQ(MenuSelect(r.where), MenuPickCode(129, 2));
    EXPECT_TRUE(answers.failures().empty());

    ClearMenuBar();
    WMResetForTests();
    PlatformEndApplication();
    TestResetEvents();
    Rect after{};
    EXPECT_FALSE(GetMenuTitleBounds(file, &after));  // gone with the list
}

// A menu taller than the screen scrolls, in one column within the screen's height, as the
// platform's menus do.
TEST(MenuBarOnScreen, AMenuTallerThanTheScreenScrollsInOneColumn) {
    ASSERT_TRUE(StartTestApplication());
    WMResetForTests();
    TestResetEvents();
    InitWindows();
    std::string items;
    for (int i = 1; i <= 90; ++i) items += (i > 1 ? ";Item " : "Item ") + std::to_string(i);
    MenuRef tall = InsertSampleMenu(130, "Window", items.c_str());
    InitMenus();
    DrawMenuBar();
    Rect title{};
    ASSERT_TRUE(GetMenuTitleBounds(tall, &title));
    static int scrolls = -1, height = 0, width = 0;
    // Set again on each run, as the static's initialiser works only once. A value of -1 after the
    // call means that no menu was seen.
    scrolls = -1;
    // MenuSelect does not return while the menu is open, so this timer fires inside it, measures
    // the popup and closes it, which lets the call return.
    QTimer::singleShot(200, [] {
        if (auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            scrolls = shown->style()->styleHint(QStyle::SH_Menu_Scrollable, nullptr, shown);
            height = shown->height();
            width = shown->width();
            shown->close();
        }
    });
    MenuSelect(Point{short((title.top + title.bottom) / 2), short(title.left + 4)});
    // Also proves that a menu appeared at all: height and width would stay 0 and pass their limits
    // without one.
    EXPECT_EQ(scrolls, 1);
    EXPECT_LE(height, 768);
    EXPECT_LT(width, 400) << "the items spilled into further columns";
    ClearMenuBar();
    WMResetForTests();
    PlatformEndApplication();
    TestResetEvents();
}

// The bar's titles follow the menu list, and show again after each change: a menu disabled or
// enabled, all at once as a modal screen's opening does, a title renamed, a menu added or
// taken out.
TEST(MenuBarOnScreen, TheTitlesFollowTheMenusEnablingAndNames) {
    ASSERT_TRUE(StartTestApplication());
    WMResetForTests();
    TestResetEvents();
    InitWindows();
    const SampleMenus menus = InsertFileAndEditMenus();
    MenuRef file = menus.file, edit = menus.edit;
    InitMenus();
    DrawMenuBar();
    // Builds a Pascal string, a length byte followed by the text, so a title can have at most 255
    // bytes.
    const auto rename = [](MenuRef menu, const char* title) {
        Str255 t;
        t[0] = static_cast<unsigned char>(std::strlen(title));
        std::memcpy(t + 1, title, t[0]);
        SetMenuTitle(menu, t);
    };
    // One change to the menus and the titles expected afterwards, in bar order; brackets mark a
    // disabled menu.
    struct Step {
        const char* what;
        std::function<void()> change;
        std::vector<std::string> shown;
    };
    // The steps build on each other, each starting from the state the one before left, so their
    // order matters. Item 0 in the enabling calls means the menu itself.
    const Step steps[] = {
        {"as inserted", [] {}, {"File", "Edit"}},
        {"one disabled", [&] { DisableMenuItem(edit, 0); }, {"File", "[Edit]"}},
        {"the other too", [&] { DisableMenuItem(file, 0); }, {"[File]", "[Edit]"}},
        {"both enabled at once",
         [&] {
             EnableMenuItem(file, 0);
             EnableMenuItem(edit, 0);
         },
         {"File", "Edit"}},
        {"renamed and disabled",
         [&] {
             rename(edit, "Change");
             DisableMenuItem(edit, 0);
         },
         {"File", "[Change]"}},
        {"a menu added", [] { InsertSampleMenu(130, "Window", "Tile"); }, {"File", "[Change]", "Window"}},
        {"one taken out and one enabled",
         [&] {
             // Menu 128 is File. The list held its last reference, so the file variable must not
             // be used after this step.
             DeleteMenu(128);
             EnableMenuItem(edit, 0);
         },
         {"Change", "Window"}},
        {"unchanged", [] {}, {"Change", "Window"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        // The titles are read only after the bar is drawn again, so each step checks what a redraw
        // shows.
        DrawMenuBar();
        EXPECT_EQ(ScreenMenuBarTitlesAndEnabling(), step.shown);
    }
    ClearMenuBar();
    WMResetForTests();
    PlatformEndApplication();
    TestResetEvents();
}

}  // namespace
