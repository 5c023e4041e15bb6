/*
 * Checks menus at three levels: building them and reading back their items, properties and
 * resources; matching keys through MenuKey and MenuEvent; and picking through MenuSelect and
 * PopUpMenuSelect, with a DialogAnswerer playing the user. The tests share one global menu list,
 * highlight and set of handlers, so the fixture clears the list and removes its handlers after
 * each test. A menu from Make belongs to the test, which has to dispose of it or hand it on, while
 * one from OnBar belongs to the list. The last test feeds clicks and keys through the event queue
 * instead of calling the menu functions directly.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/core/MacErrors.h"
#include "platform/core/MacMemory.h"
#include "platform/events/Events.h"
#include "platform/resources/Resources.h"
#include "platform/tablet/TabletEvents.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/PascalText.h"
#include "tests/support/platform/ProgramResources.h"
#include "tests/support/platform/TempFolder.h"
#include "platform/ui/MenuTracking.h"
#include "platform/ui/Menus.h"
#include "tests/platform/ui/MenuBarSample.h"
#include "tests/SourceTree.h"

namespace {

std::vector<UInt8> P(const std::string& s) { return pascal_bytes(s); }

// Reads the text the Pascal way: byte 0 is the length and no terminator follows, so the length has
// to be passed to the string.
std::string ItemText(MenuRef m, MenuItemIndex i) {
    Str255 t;
    GetMenuItemText(m, i, t);
    return std::string(reinterpret_cast<const char*>(t + 1), t[0]);
}

// Every test starts and ends with an empty menu list and no notification handler.
class Menus : public ::testing::Test {
protected:
    void TearDown() override {
        // The handlers' data points at locals of the test body, which are gone by now. Removing
        // the handlers keeps a later menu event from reaching them.
        for (auto& h : installed_) RemoveMenuEventHandler(h.first, h.second);
        ClearMenuBar();
        // Taking the redraw flag also clears it, so a redraw asked for by one test is not seen by
        // the next.
        TakeMenuBarRedraw();
    }
    // The caller owns the returned menu. With no items given the menu stays empty.
    MenuRef Make(MenuID id, const std::string& title, const std::string& items = "") {
        MenuRef m = NewMenu(id, P(title).data());
        if (!items.empty()) AppendMenu(m, P(items).data());
        return m;
    }
    // A menu on the menu bar, owned by the list.
    MenuRef OnBar(MenuID id, const std::string& title, const std::string& items,
                  MenuID before = 0) {
        MenuRef m = Make(id, title, items);
        InsertMenu(m, before);
        // After this the list holds the only reference. The returned menu is borrowed and valid
        // only until DeleteMenu or ClearMenuBar drops it, unless the test retains it.
        ReleaseMenu(m);
        return m;
    }
    void Install(MenuEventHandlerProcPtr proc, void* data) {
        // A failed assertion returns from this helper alone, before the pair is recorded, so
        // TearDown removes only handlers that were really installed.
        ASSERT_EQ(InstallMenuEventHandler(proc, data), noErr);
        installed_.push_back({proc, data});
    }
    std::vector<std::pair<MenuEventHandlerProcPtr, void*>> installed_;
};

TEST_F(Menus, MetacharactersMakeEveryKindOfItem) {
    // A semicolon parts the items. Within one, a slash gives the command key, an opening
    // parenthesis disables, an exclamation mark sets the mark, each < adds a style (bold 1,
    // underline 4) and ^ sets the icon. A lone hyphen is a separator, with or without the
    // parenthesis.
    MenuRef m = Make(5, "Edit", "Undo/Z;(Redo;-;Checked!\x12;Bold<B<U;Icon^3;(-;Plain");
    ASSERT_EQ(CountMenuItems(m), 8);
    struct Case {
        MenuItemIndex item;
        const char* text;
        bool enabled;
        bool separator;
        CharParameter cmd, mark;
        Style style;
        short icon;
    } cases[] = {
        {1, "Undo", true, false, 'Z', noMark, 0, 0},
        {2, "Redo", false, false, 0, noMark, 0, 0},
        {3, "-", false, true, 0, noMark, 0, 0},
        {4, "Checked", true, false, 0, checkMark, 0, 0},
        {5, "Bold", true, false, 0, noMark, 1 | 4, 0},
        {6, "Icon", true, false, 0, noMark, 0, 3},
        {7, "-", false, true, 0, noMark, 0, 0},
        {8, "Plain", true, false, 0, noMark, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        EXPECT_EQ(ItemText(m, c.item), c.text);
        EXPECT_EQ(bool(IsMenuItemEnabled(m, c.item)), c.enabled);
        MenuItemAttributes attrs = 0;
        EXPECT_EQ(GetMenuItemAttributes(m, c.item, &attrs), noErr);
        EXPECT_EQ(bool(attrs & kMenuItemAttrSeparator), c.separator);
        // Starts from values no item in the table has, so a getter that writes nothing fails the
        // comparison. The style and icon below do the same.
        CharParameter cmd = -1, mark = -1;
        GetItemCmd(m, c.item, &cmd);
        GetItemMark(m, c.item, &mark);
        EXPECT_EQ(cmd, c.cmd);
        EXPECT_EQ(mark, c.mark);
        Style style = 99;
        GetItemStyle(m, c.item, &style);
        EXPECT_EQ(style, c.style);
        short icon = -1;
        GetItemIcon(m, c.item, &icon);
        EXPECT_EQ(icon, c.icon);
    }
    DisposeMenu(m);
}

TEST_F(Menus, LiteralItemsInsertWhereAskedAndKeepTheirText) {
    MenuRef m = Make(5, "File");
    // This call does not read metacharacters: the parenthesis, slash, semicolon and hyphen stay
    // text, and one enabled item results.
    EXPECT_EQ(AppendMenuItemText(m, P("(Open/O;-").data()), noErr);
    // The number names the item to insert after, so 0 puts the new one first and moves the literal
    // item to 2.
    EXPECT_EQ(InsertMenuItemText(m, P("First").data(), 0), noErr);
    CFStringRef last = CFStringCreateWithCString(nullptr, "Über…", kCFStringEncodingUTF8);
    MenuItemIndex index = 0;
    // Appended behind two items, so the index comes back as 3.
    EXPECT_EQ(AppendMenuItemTextWithCFString(m, last, kMenuItemAttrDisabled, 'quit', &index),
              noErr);
    CFRelease(last);
    EXPECT_EQ(InsertMenuItemTextWithCFString(m, nullptr, 99, 0, 0),
              noErr);  // past the end: appended

    ASSERT_EQ(CountMenuItems(m), 4);
    EXPECT_EQ(index, 3);
    EXPECT_EQ(ItemText(m, 1), "First");
    EXPECT_EQ(ItemText(m, 2), "(Open/O;-");
    EXPECT_TRUE(IsMenuItemEnabled(m, 2));
    EXPECT_EQ(MenuItemTextOf(m, 3), "Über…");
    EXPECT_FALSE(IsMenuItemEnabled(m, 3));
    MenuCommand command = 0;
    EXPECT_EQ(GetMenuItemCommandID(m, 3, &command), noErr);
    EXPECT_EQ(command, MenuCommand('quit'));

    CFStringRef text = nullptr;
    ASSERT_EQ(CopyMenuItemTextAsCFString(m, 3, &text), noErr);
    char buffer[32];
    ASSERT_TRUE(CFStringGetCString(text, buffer, sizeof buffer, kCFStringEncodingUTF8));
    EXPECT_STREQ(buffer, "Über…");
    CFRelease(text);

    DeleteMenuItem(m, 1);
    EXPECT_EQ(ItemText(m, 1), "(Open/O;-");
    // Three items are left here. Asking for ten from item 2 removes the two that exist and still
    // succeeds; the same call below fails because item 2 itself is no longer there.
    EXPECT_EQ(DeleteMenuItems(m, 2, 10), noErr);
    EXPECT_EQ(CountMenuItems(m), 1);
    EXPECT_EQ(DeleteMenuItems(m, 2, 1), menuItemNotFoundErr);
    EXPECT_EQ(SetMenuItemTextWithCFString(m, 7, nullptr), menuItemNotFoundErr);
    DisposeMenu(m);
}

TEST_F(Menus, LongTextIsCutAtACharacterBoundaryForPascalReaders) {
    MenuRef m = Make(5, "T", "x");
    std::string longText(254, 'a');
    longText += "é";  // two bytes: the 255-byte cut would split it
    CFStringRef s = CFStringCreateWithCString(nullptr, longText.c_str(), kCFStringEncodingUTF8);
    SetMenuItemTextWithCFString(m, 1, s);
    CFRelease(s);
    // The text has 254 + 2 = 256 bytes, one more than a Str255 can hold. The é is dropped whole,
    // leaving 254 bytes, while the menu keeps the full text for other readers.
    EXPECT_EQ(ItemText(m, 1), std::string(254, 'a'));
    EXPECT_EQ(MenuItemTextOf(m, 1), longText);
    DisposeMenu(m);
}

TEST_F(Menus, TheWholeMenuAndEachItemAreEnabledApart) {
    MenuRef m = Make(5, "View", "A;B;C");
    DisableMenuItem(m, 2);
    // Item 0 stands for the menu as a whole. IsMenuItemEnabled tells an item's own state, while
    // MenuItemChoosable also needs the menu to be enabled.
    DisableMenuItem(m, 0);
    EXPECT_FALSE(IsMenuItemEnabled(m, 0));
    EXPECT_TRUE(IsMenuItemEnabled(m, 1));
    EXPECT_FALSE(MenuItemChoosable(m, 1));  // greyed with its menu
    EnableMenuItem(m, 0);
    EXPECT_TRUE(MenuItemChoosable(m, 1));
    EXPECT_FALSE(MenuItemChoosable(m, 2));  // kept its own state
    DisableAllMenuItems(m);
    EXPECT_FALSE(IsMenuItemEnabled(m, 3));
    // Enables item 2 as well, although it had been disabled on its own earlier.
    EnableAllMenuItems(m);
    EXPECT_TRUE(MenuItemChoosable(m, 2));
    // Hiding is a third condition: the item was enabled just before, yet it can no longer be
    // chosen.
    ChangeMenuItemAttributes(m, 3, kMenuItemAttrHidden, 0);
    EXPECT_FALSE(MenuItemChoosable(m, 3));
    CheckMenuItem(m, 1, true);
    CharParameter mark = 0;
    GetItemMark(m, 1, &mark);
    EXPECT_EQ(mark, checkMark);
    CheckMenuItem(m, 1, false);
    GetItemMark(m, 1, &mark);
    EXPECT_EQ(mark, noMark);
    // Out of range is ignored.
    EnableMenuItem(m, 9);
    // Item 9 does not exist; reading it gives false, so the call above had no effect.
    EXPECT_FALSE(IsMenuItemEnabled(m, 9));
    DisposeMenu(m);
}

TEST_F(Menus, ItemPropertiesAreKeptPerItemCreatorAndTag) {
    MenuRef m = Make(5, "Layers", "One;Two");
    int record = 0;
    const void* address = &record;
    // The stored bytes are the pointer itself, not the record it points to, so both the size and
    // the data argument are taken from the variable address.
    ASSERT_EQ(SetMenuItemProperty(m, 2, 'DED1', 'GUID', sizeof address, &address), noErr);
    UInt32 value = 7;
    // The same item and creator with another tag is a second property and leaves the first in
    // place.
    ASSERT_EQ(SetMenuItemProperty(m, 2, 'DED1', 'othr', 4, &value), noErr);

    const void* back = nullptr;
    UInt32 size = 99;
    EXPECT_EQ(GetMenuItemProperty(m, 2, 'DED1', 'GUID', sizeof back, &size, &back), noErr);
    EXPECT_EQ(size, sizeof address);
    EXPECT_EQ(back, address);

    // Not there: the size reads 0, which is what callers that ignore the result test.
    size = 99;
    EXPECT_EQ(GetMenuItemProperty(m, 1, 'DED1', 'GUID', 4, &size, &value), menuPropertyNotFoundErr);
    EXPECT_EQ(size, 0u);
    // A missing item and a missing property give different errors, but both set the size to 0.
    EXPECT_EQ(GetMenuItemProperty(m, 9, 'DED1', 'GUID', 4, &size, &value), menuItemNotFoundErr);
    EXPECT_EQ(size, 0u);

    // A small buffer gets what fits, and the stored size.
    UInt8 small[2] = {0, 0};
    UInt32 big = 0x01020304;
    SetMenuItemProperty(m, 1, 'test', 'big ', 4, &big);
    // Two of the four stored bytes are copied and the call still succeeds. A caller notices the
    // cut only by comparing the returned size, 4, with its buffer.
    EXPECT_EQ(GetMenuItemProperty(m, 1, 'test', 'big ', 2, &size, small), noErr);
    EXPECT_EQ(size, 4u);
    // Compared with the first byte in memory rather than a constant, so the check holds for either
    // byte order.
    EXPECT_EQ(small[0], reinterpret_cast<UInt8*>(&big)[0]);
    EXPECT_EQ(GetMenuItemPropertySize(m, 2, 'DED1', 'othr', &size), noErr);
    EXPECT_EQ(size, 4u);

    // Properties move with their item when items are inserted before it.
    InsertMenuItemText(m, P("Zero").data(), 0);
    // Two became item 3 when Zero was inserted, so its properties are now asked for under 3.
    EXPECT_EQ(GetMenuItemProperty(m, 3, 'DED1', 'GUID', sizeof back, &size, &back), noErr);
    EXPECT_EQ(back, address);
    EXPECT_EQ(RemoveMenuItemProperty(m, 3, 'DED1', 'GUID'), noErr);
    EXPECT_EQ(RemoveMenuItemProperty(m, 3, 'DED1', 'GUID'), menuPropertyNotFoundErr);
    // Removing one tag leaves the other property of the item alone.
    EXPECT_EQ(GetMenuItemPropertySize(m, 3, 'DED1', 'othr', &size), noErr);
    DisposeMenu(m);
}

TEST_F(Menus, SubmenusByIdInTheListOrAttached) {
    OnBar(100, "Main", "Effects;Attached;Plain");
    MenuRef sub = Make(300, "Effects", "Blur");  // an id beyond one byte
    // Puts the menu in the list without giving it a title in the bar, so it can be found by its
    // id.
    InsertMenu(sub, hierMenu);
    ReleaseMenu(sub);
    MenuRef main = GetMenuHandle(100);
    // The classic way: command character hMenuCmd and the submenu id as the mark.
    SetItemCmd(main, 1, hMenuCmd);
    // The mark carries the id 300, so it must not be narrowed to a byte on the way: 300 would turn
    // into 44.
    SetItemMark(main, 1, 300);
    MenuRef found = nullptr;
    EXPECT_EQ(GetMenuItemHierarchicalMenu(main, 1, &found), noErr);
    EXPECT_EQ(found, sub);
    MenuID id = 0;
    GetMenuItemHierarchicalID(main, 1, &id);
    EXPECT_EQ(id, 300);

    MenuRef attached = Make(400, "Attached", "Deep");
    // Attaches the menu itself instead of an id, so it is found without being in the list. The
    // item takes its own reference, which is why the test can dispose of its one.
    SetMenuItemHierarchicalMenu(main, 2, attached);
    DisposeMenu(attached);  // the item keeps it
    EXPECT_EQ(GetMenuItemHierarchicalMenu(main, 2, &found), noErr);
    EXPECT_EQ(found, attached);
    EXPECT_EQ(MenuItemTextOf(found, 1), "Deep");
    EXPECT_EQ(GetMenuHandle(400), nullptr);  // not in the list

    EXPECT_EQ(GetMenuItemHierarchicalMenu(main, 3, &found), noErr);
    EXPECT_EQ(found, nullptr);
    // An id no menu of the list has.
    SetMenuItemHierarchicalID(main, 3, 555);
    // An id without a menu is no error, just as for an item with no submenu. Callers have to test
    // the returned menu, not only the result.
    EXPECT_EQ(GetMenuItemHierarchicalMenu(main, 3, &found), noErr);
    EXPECT_EQ(found, nullptr);
}

TEST_F(Menus, TheMenuListKeepsOrderAndOneMenuPerId) {
    OnBar(1, "Apple", "About");
    OnBar(3, "Edit", "Undo");
    OnBar(2, "File", "Open", 3);   // before Edit
    OnBar(9, "Missing", "x", 77);  // before a menu that is not there: appended
    MenuRef twin = Make(3, "Twin", "x");
    // Menu 3 is taken by Edit, so the list takes no reference and Twin remains the test's to
    // dispose of.
    InsertMenu(twin, 0);  // an id already in the list: not inserted
    DisposeMenu(twin);

    ASSERT_EQ(CountMenuBarMenus(), 4);
    const char* titles[] = {"Apple", "File", "Edit", "Missing"};
    // Menus are counted from 1. The list grew from Apple, Edit to Apple, File, Edit, and then
    // Missing went to the end.
    for (UInt16 i = 1; i <= 4; ++i) EXPECT_EQ(MenuTitleText(GetIndMenuBarMenu(i)), titles[i - 1]);
    EXPECT_EQ(MenuTitleText(GetMenuHandle(3)), "Edit");

    DeleteMenu(2);
    EXPECT_EQ(GetMenuHandle(2), nullptr);
    EXPECT_EQ(CountMenuBarMenus(), 3);
    DeleteMenu(2);  // again: nothing

    // A menu the program still holds outlives its removal from the list.
    MenuRef held = GetMenuHandle(3);
    // Has to come before DeleteMenu: the list holds the only reference, and the menu would be gone
    // with it.
    RetainMenu(held);
    DeleteMenu(3);
    EXPECT_EQ(MenuTitleText(held), "Edit");
    EXPECT_FALSE(IsMenuInMenuBar(held));
    DisposeMenu(held);

    HiliteMenu(1);
    EXPECT_EQ(GetHilitedMenuID(), 1);
    // Clears a redraw left over from the changes above, so that the next true can only come from
    // InvalMenuBar.
    TakeMenuBarRedraw();
    InvalMenuBar();
    EXPECT_TRUE(TakeMenuBarRedraw());
    // The first take reset the flag.
    EXPECT_FALSE(TakeMenuBarRedraw());
    ClearMenuBar();
    EXPECT_EQ(CountMenuBarMenus(), 0);
    // Clearing the list also drops the highlight that was on menu 1.
    EXPECT_EQ(GetHilitedMenuID(), 0);
}

TEST_F(Menus, KeyEquivalentsMatchCharacterVirtualKeyAndModifiers) {
    MenuRef file = OnBar(10, "File", "Save/S;Save As;Close;Help;Ghost/G");
    // Save and Save As share the letter S and differ only in the Shift modifier, so a match has to
    // compare modifiers as well.
    SetItemCmd(file, 2, 's');
    SetMenuItemModifiers(file, 2, kMenuShiftModifier);
    SetMenuItemCommandKey(file, 3, true, 0x60);  // F5, no command key
    // This item wants its key without the command key, so F5 alone picks it and Command with F5
    // does not.
    SetMenuItemModifiers(file, 3, kMenuNoCommandModifier);
    // Function key glyphs follow each other from F1, so adding 4 gives F5, the 0x73 read back at
    // the end.
    SetMenuItemKeyGlyph(file, 3, kMenuF1Glyph + 4);
    SetItemCmd(file, 4, 'h');
    SetMenuItemModifiers(file, 4, kMenuControlModifier | kMenuOptionModifier);
    DisableMenuItem(file, 5);
    MenuRef edit = OnBar(11, "Edit", "More");
    MenuRef sub = Make(12, "More", "Deep/D");
    InsertMenu(sub, hierMenu);
    ReleaseMenu(sub);
    // Ties menu 12 to the Edit menu's item, through which the key search reaches Deep and finds
    // the title to highlight.
    SetMenuItemHierarchicalID(edit, 1, 12);

    // One key press and the pick it should give; 0 means no item matched or the matching one is
    // disabled.
    struct Case {
        const char* what;
        UInt8 ch, key;
        EventModifiers mods;
        long pick;
    } cases[] = {
        {"cmd-s", 's', 1, cmdKey, MenuPickCode(10, 1)},
        {"cmd-shift-S", 'S', 1, cmdKey | shiftKey, MenuPickCode(10, 2)},
        {"F5 alone", 0x10, 0x60, 0, MenuPickCode(10, 3)},
        {"cmd-F5", 0x10, 0x60, cmdKey, 0},
        {"cmd-ctrl-opt-h", 'h', 4, cmdKey | controlKey | optionKey, MenuPickCode(10, 4)},
        {"cmd-h", 'h', 4, cmdKey, 0},
        {"s without command", 's', 1, 0, 0},
        {"disabled item", 'g', 5, cmdKey, 0},
        {"in a submenu", 'd', 2, cmdKey, MenuPickCode(12, 1)},
        {"no such key", 'q', 12, cmdKey, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EventRecord e{};
        e.what = keyDown;
        // The character sits in the low byte and the key code in the next. For 's' (0x73) with key
        // code 1 the message is 0x0173.
        e.message = UInt32(c.ch) | (UInt32(c.key) << 8);
        e.modifiers = c.mods;
        EXPECT_EQ(long(MenuEvent(&e)), c.pick);
    }
    // MenuKey gets only a character, with no modifiers, so it finds Save and not the shifted Save
    // As.
    EXPECT_EQ(MenuKey('s'), MenuPickCode(10, 1));
    EXPECT_EQ(GetHilitedMenuID(), 10);
    EXPECT_EQ(MenuKey('d'), MenuPickCode(12, 1));
    EXPECT_EQ(GetHilitedMenuID(), 11);  // the bar title above the submenu
    // Disabling the menu as a whole takes its key equivalents away, although Save is itself still
    // enabled.
    DisableMenuItem(file, 0);
    EXPECT_EQ(MenuKey('s'), 0);

    SInt16 glyph = 0;
    GetMenuItemKeyGlyph(file, 3, &glyph);
    EXPECT_EQ(glyph, 0x73);
    UInt16 key = 0;
    GetMenuItemCommandKey(file, 3, true, &key);
    EXPECT_EQ(key, 0x60);
}

// What the Record handler saw, in order, as event kind and menu id. If disableFirstOf is set, the
// handler also disables that menu's first item, as a program updating its menus would.
struct Seen {
    std::vector<std::pair<UInt32, MenuID>> events;
    MenuRef disableFirstOf = nullptr;
};

OSStatus Record(UInt32 kind, MenuRef menu, void* data) {
    Seen* seen = static_cast<Seen*>(data);
    seen->events.push_back({kind, GetMenuID(menu)});
    if (menu == seen->disableFirstOf) DisableMenuItem(menu, 1);
    // Reports the event as not handled, so handlers installed earlier would still get their turn.
    return eventNotHandledErr;
}

// A menu holds a bounded number of items whoever fills it, so that every index and the count
// fit their width and a key lookup over the menu ends.
TEST_F(Menus, AMenuHoldsABoundedNumberOfItemsAndKeysAreStillFound) {
    MenuRef big = OnBar(20, "Big", "First/F");
    // The results are ignored on purpose, since inserting fails once the menu is full. New items
    // go in after item 1 and later, so First stays first.
    for (size_t i = 1; i < 70000; ++i) InsertMenuItemTextWithCFString(big, nullptr, MenuItemIndex(i), 0, 0);
    AppendMenu(big, P("More;Still").data());
    // AppendMenu is held to the same limit: its two extra items do not raise the count.
    EXPECT_EQ(size_t(CountMenuItems(big)), kMostMenuItems);
    // Had this insertion at the front succeeded, First would be item 2 and the last check would
    // fail.
    EXPECT_EQ(InsertMenuItemTextWithCFString(big, nullptr, 0, 0, 0), memFullErr);
    // A key with no match makes the search pass over the full menu, so it also shows that the
    // search ends.
    EXPECT_EQ(MenuKey('q'), 0);
    EXPECT_EQ(MenuKey('f'), MenuPickCode(20, 1));
}

TEST_F(Menus, KeysAreMatchedAfterTheMenusAreUpdated) {
    MenuRef file = OnBar(10, "File", "Save/S");
    Seen seen;
    seen.disableFirstOf = file;
    Install(Record, &seen);
    // The populate event is sent before matching. The handler disables Save there, so the key no
    // longer picks it.
    EXPECT_EQ(MenuKey('s'), 0);
    ASSERT_FALSE(seen.events.empty());
    EXPECT_EQ(seen.events[0], std::make_pair(UInt32(kEventMenuPopulate), MenuID(10)));
}

TEST_F(Menus, HandlersRunNewestFirstUntilOneHandlesTheEvent) {
    struct Log {
        std::vector<int> order;
    } log;
    // The lambdas capture nothing and so convert to plain handler pointers; the log reaches them
    // through the data argument.
    auto first = [](UInt32, MenuRef, void* d) -> OSStatus {
        static_cast<Log*>(d)->order.push_back(1);
        return noErr;
    };
    auto second = [](UInt32, MenuRef, void* d) -> OSStatus {
        static_cast<Log*>(d)->order.push_back(2);
        return noErr;
    };
    Install(first, &log);
    Install(second, &log);
    // The same procedure with the same data is refused a second time, so it cannot run twice for
    // one event.
    EXPECT_EQ(InstallMenuEventHandler(second, &log), eventHandlerAlreadyInstalledErr);
    MenuRef m = Make(1, "M", "x");
    SendMenuEvent(kEventMenuOpening, m);
    // The newer handler returned noErr, which counts as handled and ends the chain before the
    // older one.
    EXPECT_EQ(log.order, std::vector<int>({2}));
    DisposeMenu(m);
}

// Shortcuts are labelled as on Linux, the command key as Ctrl, whatever key or glyph they use.
TEST_F(Menus, ShortcutLabelsNameTheCommandKeyCtrl) {
    MenuRef m = Make(140, "Keys", "a;b;c;d;e;f");
    // A lower-case command character is shown as a capital, so this reads Ctrl+N.
    SetItemCmd(m, 1, 'n');
    SetItemCmd(m, 2, 'S');
    SetMenuItemModifiers(m, 2, kMenuShiftModifier | kMenuOptionModifier);
    SetMenuItemKeyGlyph(m, 3, kMenuTabRightGlyph);
    // Ctrl already stands for the command key, so the Control modifier is written Meta, and Option
    // above is written Alt.
    SetMenuItemModifiers(m, 3, kMenuControlModifier);
    SetMenuItemKeyGlyph(m, 4, kMenuF1Glyph + 4);
    SetMenuItemModifiers(m, 4, kMenuNoCommandModifier);
    SetMenuItemKeyGlyph(m, 5, kMenuPageDownGlyph);
    // The last item has neither key nor glyph, so its label is empty rather than a lone Ctrl.
    const std::vector<std::string> expected = {"Ctrl+N", "Ctrl+Alt+Shift+S", "Ctrl+Meta+Tab",
                                               "F5", "Ctrl+PgDown", ""};
    for (MenuItemIndex i = 1; i <= 6; ++i) EXPECT_EQ(MenuItemShortcutText(m, i), expected[i - 1]);
    ReleaseMenu(m);
}

TEST_F(Menus, MenuSelectShowsTheUpdatedMenuToTheAnswererAndReturnsThePick) {
    MenuRef file = OnBar(128, "File", "New/N;Open…/O;-;Recent;Quit/Q");
    MenuRef recent = Make(129, "Recent", "a.lmv;b.lmv");
    InsertMenu(recent, hierMenu);
    ReleaseMenu(recent);
    SetMenuItemHierarchicalID(file, 4, 129);
    Seen seen;
    seen.disableFirstOf = file;  // the update disables "New" as the menu opens
    Install(Record, &seen);

    DialogAnswerer answers;
    // The answers are used in order, one for each MenuSelect below. Further names in an answer go
    // down into submenus.
    answers.PickMenuItem("File", {"Open…"})
        .PickMenuItem("File", {"Recent", "b.lmv"})
        .PickMenuItem("File", {"New"})
        .Cancel(AskKind::MenuPick);
    // The point is 5 down and 20 across, on the File title. Open… is item 2, and the highlight
    // stays on after a successful pick.
    EXPECT_EQ(MenuSelect(Point{5, 20}), MenuPickCode(128, 2));
    EXPECT_EQ(GetHilitedMenuID(), 128);
    ASSERT_GE(seen.events.size(), 2u);
    // Populate comes before opening, which gives handlers the chance to change items before they
    // are shown.
    EXPECT_EQ(seen.events[0], std::make_pair(UInt32(kEventMenuPopulate), MenuID(128)));
    EXPECT_EQ(seen.events[1], std::make_pair(UInt32(kEventMenuOpening), MenuID(128)));
    ASSERT_EQ(answers.asked().size(), 1u);
    EXPECT_EQ(answers.asked()[0].title, "File");
    // The lines already show New as disabled, so they were made after the handler ran.
    EXPECT_EQ(answers.asked()[0].lines,
              std::vector<std::string>({"  New (disabled)  [Ctrl+N]", "  Open…  [Ctrl+O]", "-",
                                        "  Recent >", "  Quit  [Ctrl+Q]"}));

    // Emptied so that the last event checked below belongs to the second MenuSelect.
    seen.events.clear();
    // A pick in a submenu is reported with the submenu's id, 129, and its own item number, not
    // with File's.
    EXPECT_EQ(MenuSelect(Point{5, 20}), MenuPickCode(129, 2));
    EXPECT_EQ(seen.events.back(), std::make_pair(UInt32(kEventMenuOpening), MenuID(129)));
    EXPECT_EQ(MenuSelect(Point{5, 20}), 0);  // a greyed item chooses nothing
    // A pick of nothing also takes the highlight off the title.
    EXPECT_EQ(GetHilitedMenuID(), 0);
    EXPECT_EQ(MenuSelect(Point{5, 20}), 0);  // cancelled
    EXPECT_TRUE(answers.failures().empty());
    EXPECT_EQ(answers.pending(), 0u);
}

TEST_F(Menus, AQuestionWithoutAFittingAnswerFailsWithWhatWasShown) {
    OnBar(128, "File", "Open");
    DialogAnswerer answers;
    // None of the three fits a click on File: the first names an item it lacks, the second another
    // menu, the third another kind of question.
    answers.PickMenuItem("File", {"Save"}).PickMenuItem("Edit", {"Undo"}).OpenFiles({"/x"});
    const Point onFile{5, 20};
    EXPECT_EQ(MenuSelect(onFile), 0);
    EXPECT_EQ(MenuSelect(onFile), 0);
    EXPECT_EQ(MenuSelect(onFile), 0);  // the next answer is for an open dialog
    ASSERT_EQ(answers.failures().size(), 3u);
    EXPECT_NE(answers.failures()[0].find("no item \"Save\""), std::string::npos);
    EXPECT_NE(answers.failures()[0].find("Open"), std::string::npos);  // what the menu showed
    EXPECT_NE(answers.failures()[1].find("the answer is for the menu \"Edit\""), std::string::npos);
    EXPECT_NE(answers.failures()[2].find("open dialog"), std::string::npos);
    // The first two answers were used up although they did not fit. The one for the open dialog
    // stays queued for a question of its own kind.
    EXPECT_EQ(answers.pending(), 1u);
}

TEST_F(Menus, AClickOpensTheMenuWhoseTitleIsUnderIt) {
    OnBar(128, "File", "Open");
    OnBar(129, "Edit", "Undo");
    Rect file{}, edit{};
    ASSERT_TRUE(GetMenuTitleBounds(GetMenuHandle(128), &file));
    ASSERT_TRUE(GetMenuTitleBounds(GetMenuHandle(129), &edit));
    // The titles lie edge to edge, with no gap between them in which a click would open neither.
    EXPECT_EQ(file.right, edit.left);
    DialogAnswerer answers;
    answers.PickMenuItem("", {"Undo"});
    EXPECT_EQ(MenuSelect(Point{short(edit.top + 2), short(edit.left + 2)}), MenuPickCode(129, 1));
    EXPECT_EQ(answers.asked().back().title, "Edit");
    // Beside the titles nothing opens and nothing is asked.
    EXPECT_EQ(MenuSelect(Point{2, short(edit.right + 5)}), 0);
    // Two across is left of the first title, as the point before was right of the last.
    EXPECT_EQ(MenuSelect(Point{2, 2}), 0);
    EXPECT_EQ(answers.asked().size(), 1u);
    // The two clicks that missed leave Edit highlighted from the earlier pick; a miss does not
    // reset it.
    EXPECT_EQ(GetHilitedMenuID(), 129);  // until the dispatcher un-highlights it
}

TEST_F(Menus, PopUpMenusAreAnsweredForTheMenuShown) {
    MenuRef pop = Make(201, "Opacity", "10%;20%;30%");
    {
        // The answerer is the current one only while it exists, so the end of this block takes it
        // away for the checks that follow.
        DialogAnswerer answers;
        answers.PickPopUpItem({"20%"});
        EXPECT_EQ(PopUpMenuSelect(pop, 10, 10, 1), MenuPickCode(201, 2));
        // A pop-up has no title in the bar, so its pick highlights none.
        EXPECT_EQ(GetHilitedMenuID(), 0);
        EXPECT_TRUE(answers.failures().empty());
    }
    EXPECT_EQ(DialogAnswerer::Current(), nullptr);
    EXPECT_EQ(PopUpMenuSelect(pop, 10, 10, 1), 0);  // no answerer, no screen: nothing
    DisposeMenu(pop);
}

TEST_F(Menus, MenusComeFromTheProgramsResources) {
    ResFileRefNum program = OpenProgramResourcesForTest(ProgramResourcesPath());
    ASSERT_NE(program, kResFileNotOpened);
    MenuRef zoom = GetMenu(7);
    ASSERT_NE(zoom, nullptr);
    EXPECT_EQ(GetMenuID(zoom), 7);
    EXPECT_EQ(MenuTitleText(zoom), "Zoom");
    ASSERT_EQ(CountMenuItems(zoom), 17);
    EXPECT_EQ(MenuItemTextOf(zoom, 8), "100%");
    CharParameter mark = 0;
    GetItemMark(zoom, 8, &mark);
    EXPECT_EQ(mark, checkMark);
    EXPECT_TRUE(MenuItemChoosable(zoom, 17));
    DisposeMenu(zoom);
    // An id with no resource gives null rather than an empty menu.
    EXPECT_EQ(GetMenu(9999), nullptr);

    // Broken resources make no menu.
    TestTempFolder folder;
    FSSpec spec{};
    std::strcpy(spec.parentPath, folder.path().c_str());
    // The parent path is a C string but the name is a Pascal one: a length byte of 6 and six
    // characters, 7 bytes in all.
    std::memcpy(spec.name, "\x06m.rsrc", 7);
    ASSERT_EQ(FSpCreateResFile(&spec, 'LMVR', 'rsrc', 0), noErr);
    ResFileRefNum f = FSpOpenResFile(&spec, fsRdWrPerm);
    // The length is given because the header contains zero bytes, at the first of which a plain C
    // string would end.
    std::string header("\x00\x09\x00\x00\x00\x00\x00\x00\x00\x00\xFF\xFF\xFF\xFF", 14);
    struct Case {
        short id;
        std::string bytes;
    } cases[] = {
        {1, header.substr(0, 10)},                         // cut in the header
        {2, header + "\x09Zo"},                            // title longer than the data
        {3, header + "\x01Z" + "\x05It"},                  // item text past the end
        {4, header + "\x01Z" + "\x02It\x00\x00"},          // item fields cut short
        {5, header + "\x01Z" + "\x02It\x00\x00\x00\x00"},  // no end byte
        {6, header + "\x01Z" + [] {                     // more items than a menu holds
             std::string items;
             // The loop includes the limit itself, which makes one item more than a menu may hold.
             // The explicit length 6 keeps each item's zero bytes.
             for (size_t i = 0; i <= kMostMenuItems; ++i) items += std::string("\x01I\x00\x00\x00\x00", 6);
             return items + std::string(1, '\0');
         }()},
    };
    for (const Case& c : cases) {
        // AddResource hands the handle over to the resource file opened just before, so the test
        // does not dispose of it.
        Handle h = NewHandle(Size(c.bytes.size()));
        std::memcpy(*h, c.bytes.data(), c.bytes.size());
        AddResource(h, FOUR_CHAR_CODE("MENU"), c.id, nullptr);
    }
    for (const Case& c : cases) EXPECT_EQ(GetMenu(c.id), nullptr) << c.id;
    CloseResFile(f);
    CloseResFile(program);
}

}  // namespace

#include "platform/events/EventTestSupport.h"

namespace {

// The dispatcher's way: events from the screen's input, a press in the menu bar given to
// MenuSelect, a key-down to MenuEvent.
class MenusFromInput : public EventsFixture {
protected:
    void TearDown() override {
        // The menu list is not part of the events fixture, so it is cleared here, before the base
        // class takes down its own state.
        ClearMenuBar();
        EventsFixture::TearDown();
    }
};

TEST_F(MenusFromInput, ClicksInTheMenuBarAndCommandKeysPickItems) {
    const auto [file, edit] = InsertFileAndEditMenus();
    Rect title;
    ASSERT_TRUE(GetMenuTitleBounds(edit, &title));

    DialogAnswerer answers;
    answers.PickMenuItem("Edit", {"Cut"});
    // Five down and three across from the title's top left corner, vertical first as in every
    // Point.
    Click(Point{short(title.top + 5), short(title.left + 3)});
    EventRecord e = Next();
    ASSERT_EQ(e.what, mouseDown);
    WindowRef w = nullptr;
    // FindWindow tells that the press was in the menu bar; only then does its position go to
    // MenuSelect, which finds the title under it.
    ASSERT_EQ(FindWindow(e.where, &w), inMenuBar);
    EXPECT_EQ(MenuSelect(e.where), MenuPickCode(129, 2));
    EXPECT_TRUE(answers.failures().empty());

    KeyInput key;
    key.kind = kEventRawKeyDown;
    key.keyCode = 6;  // Z
    key.charCode = 'z';
    key.unicode = 'z';
    key.modifiers = cmdKey;
    InputKey(key);
    // Asks for key-downs alone, so anything the click left in the queue is passed over.
    e = Next(keyDownMask);
    ASSERT_EQ(e.what, keyDown);
    // The typed character is a lower-case z and matches the item's Z, item 1 of the Edit menu.
    EXPECT_EQ(long(MenuEvent(&e)), MenuPickCode(129, 1));
}

}  // namespace
