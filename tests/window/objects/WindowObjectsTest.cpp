/*
 * Checks how window objects are tied to windows, listed, and reached from menus and dialogs.
 * Attaching an object links it to its window and puts it in one list shared by all objects;
 * detaching or destroying it undoes both. The objects live on the test's stack, so tests detach
 * them before their windows or menus are disposed of or the test ends. The window manager is reset
 * around each test.
 */
#include <gtest/gtest.h>

#include "tests/support/platform/WindowTesting.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/Menus.h"
#include "platform/ui/WindowsInternal.h"
#include "window/objects/WindowObjects.h"

namespace {

class WindowObjects : public ::testing::Test {
protected:
    void SetUp() override {
        WMResetForTests();
        SetScreenSize(1024, 768, 20);
    }
    void TearDown() override { WMResetForTests(); }
    static WindowRef Window(WindowClass c = kFloatingWindowClass) {
        const Rect r{100, 100, 200, 300};
        // The window starts invisible. A failed creation is only reported, because ASSERT macros
        // cannot be used in a function that returns a value, and the caller then gets null.
        WindowRef w = nullptr;
        EXPECT_EQ(CreateNewWindow(c, kWindowStandardFloatingAttributes, &r, &w), noErr);
        return w;
    }
};

TEST_F(WindowObjects, KindsCarryTheBitsTheyAreBuiltOn) {
    WindoidObject windoid;
    EXPECT_TRUE(member(&windoid, kWindowObjectWindoid));
    EXPECT_TRUE(member(&windoid, kWindowObjectMenuWindow));
    EXPECT_TRUE(member(&windoid, kWindowObjectWindow));
    EXPECT_FALSE(member(&windoid, kWindowObjectEditWindow));
    EditWindowObject edit(nullptr);
    EXPECT_TRUE(member(&edit, kWindowObjectEditWindow));
    // An edit window does not carry the plain window bit that a windoid has, so a check for
    // kWindowObjectWindow passes over document windows.
    EXPECT_FALSE(member(&edit, kWindowObjectWindow));
    SelectorWindowObject selector;
    EXPECT_TRUE(member(&selector, kWindowObjectSelector | kWindowObjectWindow));
    EXPECT_FALSE(member(&selector, kWindowObjectMenuWindow));
    EXPECT_FALSE(member(nullptr, kWindowObjectWindow));
}

TEST_F(WindowObjects, APopUpItemIsRedrawnByItsWindoidsOwnRecord) {
    const Rect bounds{300, 400, 400, 560};
    DialogRef d = NewDialogWithItems(&bounds, "Pop", movableDBoxProc,
                                     {{{10, 10, 30, 90}, userItem, "", 0}, {{40, 10, 60, 90}, userItem, "", 0}}, true);
    ASSERT_NE(d, nullptr);
    WindoidObject o;
    attach_object(GetDialogWindow(d), &o);
    // Static, so that the lambda can count without a capture; the counts are cleared because they
    // outlive one run of the test. Items 1 and 2 index the array directly and slot 0 is unused.
    static int drawn[3] = {0, 0, 0};
    drawn[1] = drawn[2] = 0;
    auto count = [](WindoidObject::PopUp& p) { ++drawn[p.item]; };
    // Shares item 1 with the last record but has a null dialog. It must not be drawn for d, nor
    // when the update itself is asked for with a null dialog, so the count for item 1 stays at
    // one.
    o.popups.push_back({nullptr, 1, count});  // another dialog's
    o.popups.push_back({d, 2, count});
    o.popups.push_back({d, 1, count});
    popup_windoid_update(d, 1);
    popup_windoid_update(d, 2);
    popup_windoid_update(d, 3);  // no such pop-up
    popup_windoid_update(nullptr, 1);
    EXPECT_EQ(drawn[1], 1);
    EXPECT_EQ(drawn[2], 1);
    attach_object(GetDialogWindow(d), nullptr);
    popup_windoid_update(d, 1);  // a window without object
    EXPECT_EQ(drawn[1], 1);
    DisposeDialog(d);
}

TEST_F(WindowObjects, OnlyTheWindowsOwnObjectIsFound) {
    WindowRef a = Window(), b = Window();
    EXPECT_EQ(find_object(nullptr), nullptr);
    // An arbitrary reference constant must not be taken for an object.
    SetWRefCon(a, 100);
    EXPECT_EQ(find_object(a), nullptr);
    WindoidObject o;
    attach_object(a, &o);
    EXPECT_EQ(find_object(a), &o);
    EXPECT_EQ(GetWRefCon(a), 100);  // the window's own reference constant stays
    EXPECT_TRUE(is_windoid(a));
    EXPECT_FALSE(is_windoid(b));
    // Even the address of a real object in b's reference constant finds nothing, since that object
    // belongs to window a.
    SetWRefCon(b, long(reinterpret_cast<intptr_t>(&o)));
    EXPECT_EQ(find_object(b), nullptr);
    attach_object(a, nullptr);
    EXPECT_EQ(find_object(a), nullptr);
    EXPECT_EQ(o.window(), nullptr);
}

TEST_F(WindowObjects, TheWindowMenuItemHidesAndShowsAMenuWindow) {
    WindowRef w = Window();
    // Menu strings are Pascal strings: the first byte is the length, 4 for "Test" and 3 for "One".
    MenuRef menu = NewMenu(200, reinterpret_cast<const unsigned char*>("\x04Test"));
    AppendMenu(menu, reinterpret_cast<const unsigned char*>("\x03One"));
    MenuWindowObject o;
    attach_object(w, &o);
    o.menu_item = 1;
    o.menu = menu;
    // window_menu toggles the window and answers its new state, 1 for shown and 0 for hidden.
    EXPECT_EQ(o.window_menu(), 1);
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_TRUE(o.shown);
    CheckMenuItem(menu, 1, true);
    EXPECT_EQ(o.window_menu(), 0);
    EXPECT_FALSE(IsWindowVisible(w));
    EXPECT_FALSE(o.shown);
    // Starts at a value other than noMark, so the check passes only if GetItemMark really reports
    // that hiding removed the check mark.
    CharParameter mark = 1;
    GetItemMark(menu, 1, &mark);
    EXPECT_EQ(mark, noMark);
    EXPECT_EQ(o.window_menu(), 1);
    attach_object(w, nullptr);
    DisposeMenu(menu);
}

TEST_F(WindowObjects, TheListKeepsDocumentWindowsTogetherNewestFirst) {
    WindowRef p = Window(), d1 = Window(kDocumentWindowClass), d2 = Window(kDocumentWindowClass);
    WindoidObject palette;
    EditWindowObject first(nullptr), second(nullptr);
    attach_object(d1, &first);
    attach_object(p, &palette);
    attach_object(d2, &second);
    // Attached in the order first, palette, second, yet listed as second, first, palette: plain
    // newest-first order would have put the palette between the two documents.
    EXPECT_EQ(first_window_object(), &second);
    EXPECT_EQ(second.next(), &first);
    EXPECT_EQ(first.next(), &palette);
    move_object_to_front(&palette);
    EXPECT_EQ(first_window_object(), &palette);
    EXPECT_EQ(palette.next(), &second);
    // Without document windows that have edit areas, the last windoid met is the palette.
    EXPECT_EQ(last_windoid(), p);
    // Detaching must also clear this global, or it would go on pointing at an object no longer in
    // use.
    mouse_up_object = &palette;
    attach_object(p, nullptr);
    EXPECT_EQ(mouse_up_object, nullptr);
    EXPECT_EQ(first_window_object(), &second);
    {
        // Here nothing detaches the object by hand: its destructor has to unlink it from both the
        // window and the list.
        WindoidObject gone;
        attach_object(p, &gone);
    }
    EXPECT_EQ(find_object(p), nullptr);
    EXPECT_EQ(first.next(), nullptr);
    attach_object(d1, nullptr);
    attach_object(d2, nullptr);
    EXPECT_EQ(first_window_object(), nullptr);
}

}  // namespace
