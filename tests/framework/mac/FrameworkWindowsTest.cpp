/*
 * Loads small interface descriptions and checks the windows and controls that come of them:
 * flyouts in palettes, background windows, and the menus, which are made directly.
 * FrameworkWindows replaces a few framework services, so that the screen size, the current command
 * and the kept window state are all in the test's hands. A test calls Load, picks its objects out
 * of the item factory with Find, then changes a data source or sends a notification or event and
 * looks at the windows. Background windows are also painted into a bitmap, whose pixels show where
 * the margins end.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/KVStringUTF8.h"
#include "framework/controls/Menu.h"
#include "framework/data/DataSourceRegistry.h"
#include "framework/events/EventResponder.h"
#include "framework/items/ItemFactory.h"
#include "framework/mac/BackgroundWindow.h"
#include "framework/mac/MacButton.h"
#include "framework/mac/MacFlyout.h"
#include "framework/mac/MacMenu.h"
#include "framework/mac/MacPalette.h"
#include "framework/objects/PaletteProxy.h"
#include "framework/strings/StringTable.h"
#include "platform/ui/MacWindows.h"
#include "tests/framework/FrameworkTestServices.h"
#include "platform/events/EventTestSupport.h"
#include "tests/support/platform/TempFolder.h"

using namespace Vexlo::Lumivar::Framework;

namespace {

// The current command of the flyout's category, as the classic update table would set it.
DataSource<short>* gCurrent = nullptr;
// Takes the place of the stored preference: the services installed in SetUp read and write it, so
// a test can set it beforehand or see what a window stored.
UInt8 gKeptState = 1;

// Gives the flyout its listening end: whoever listens is registered with gCurrent, so an
// assignment to *gCurrent in a test is a change of tool.
struct CategoryProxy : IPaletteProxy {
    void setFunction(const std::string&) override {}
    void setType(ProxyType) override {}
    short getCategory() const override { return category; }
    void registerFrameworkObject(short c) override { category = c; }
    IDataSource* listenToDataSource(IDataListener* listener) override {
        gCurrent->registerForChangeNotifications(listener, true);
        return gCurrent;
    }
    IEventResponder* getResponder() override { return nullptr; }
    short category = -1;
};

class FrameworkWindows : public EventsFixture {
protected:
    void SetUp() override {
        EventsFixture::SetUp();
        current_ = std::make_unique<DataSource<short>>(short(0));
        gCurrent = current_.get();
        gKeptState = 1;
        // Starts from the services already installed and replaces only those named below, so the
        // others keep working.
        FrameworkServices s = framework_services();
        // The fields run top, left, bottom, right: the screen starts at 20 and is 1024 wide, which
        // the background window test reads back.
        s.main_screen = [](bool) { return ::Rect{20, 0, 768, 1024}; };
        s.make_palette_proxy = [](const std::string&, int) -> IPaletteProxy* {
            return new CategoryProxy;
        };
        s.background_window_state = [] { return gKeptState; };
        s.set_background_window_state = [](UInt8 state) { gKeptState = state; };
        install_framework_services(&s);
    }
    void TearDown() override {
        // The items go before the sources they may listen to. current_ is a member and outlives
        // this call, so gCurrent stays valid while the items are torn down.
        ItemFactory::finalize();
        DataSourceRegistry::instance()->finalize();
        EventsFixture::TearDown();
    }
    // Writes the body inside a root element to a file and loads that. Items of an earlier call
    // stay among the roots. A failed ASSERT leaves only this function and not the test, so the
    // tests check the pointers they find.
    void Load(const std::string& body) {
        const std::string path = folder_ / "Windows.xml";
        FILE* f = std::fopen(path.c_str(), "w");
        std::fprintf(f, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<lumivar-ui>%s</lumivar-ui>\n",
                     body.c_str());
        std::fclose(f);
        ASSERT_TRUE(ItemFactory::instance()->load(TKVStringUTF8(path), true));
    }
    // Looks at the roots and their direct children, no deeper, and gives the first match or null.
    // A flyout in a palette is found, but a button of the flyout's row would not be.
    template <typename T>
    T* Find() {
        for (IFrameworkObject* root : ItemFactory::instance()->roots()) {
            if (auto* t = dynamic_cast<T*>(root)) return t;
            for (IFrameworkObject* child : root->getChildren())
                if (auto* t = dynamic_cast<T*>(child)) return t;
        }
        return nullptr;
    }

    FrameworkTestServices services_;
    TestTempFolder folder_;
    std::unique_ptr<DataSource<short>> current_;
};

// The default counts from 0, so "1" stands for the second button, the one with command 6.
constexpr const char* kFlyoutPalette =
    R"(<palette x="10" y="30" width="200" height="60" flow="left-to-right">
         <flyout x="4" y="10" height="40" update-category="Colors" default="1">
           <button width="32" height="32" image-button-type="iconic" command-id="5"/>
           <button width="32" height="32" image-button-type="iconic" command-id="6"/>
           <button width="32" height="32" image-button-type="iconic" command-id="7"/>
         </flyout>
       </palette>)";

::Rect Bounds(WindowRef w, WindowRegionCode region) {
    ::Rect r{0, 0, 0, 0};
    GetWindowBounds(w, region, &r);
    return r;
}

}  // namespace

TEST_F(FrameworkWindows, AFlyoutSizesItsRowAndStartsWithItsDefaultButton) {
    Load(kFlyoutPalette);
    auto* flyout = Find<Mac::Flyout>();
    auto* palette = Find<Mac::Palette>();
    ASSERT_TRUE(flyout && palette);
    // Three 32 x 32 buttons: 3 x (32 + 3) + 6 by 32 + 6.
    EXPECT_EQ(flyout->getFlyoutWidth(), 111);
    EXPECT_EQ(flyout->getFlyoutHeight(), 38);
    auto* main = dynamic_cast<Mac::Button*>(flyout->getMainButton());
    ASSERT_TRUE(main);
    // The main button hangs from the palette and not from the flyout, so it stands in the
    // palette's window while the row has a window of its own.
    EXPECT_EQ(main->getParentPtr(), palette);
    EXPECT_EQ(main->getCommandID(), 6);
    EXPECT_EQ(main->getHoldTime(), 500);
    EXPECT_FALSE(flyout->isFlowable());
    // The row's window: a utility window, closed; opened, it stands over the palette one point
    // below the flyout's top (40 high, the row 38).
    WindowRef row = flyout->getWindowRef();
    ASSERT_TRUE(row);
    WindowClass cls = 0;
    GetWindowClass(row, &cls);
    EXPECT_EQ(cls, kUtilityWindowClass);
    EXPECT_FALSE(IsWindowVisible(row));
    EXPECT_FALSE(flyout->getVisibility());
    // Fires the hold event directly, so the test need not wait out the hold time.
    main->clickAndHoldEvent()->fireEvent(main);
    const ::Rect structure = Bounds(palette->getWindowRef(), kWindowStructureRgn);
    const ::Rect content = Bounds(row, kWindowContentRgn);
    EXPECT_EQ(content.left, structure.left + 4);
    // The flyout's y of 10 plus 1, half of the 2 points by which its height of 40 exceeds the
    // row's 38.
    EXPECT_EQ(content.top, structure.top + 11);
    EXPECT_EQ(content.right - content.left, 111);
    EXPECT_EQ(content.bottom - content.top, 38);
    // The row buttons live in the row's window.
    for (IFrameworkObject* child : flyout->getChildren())
        EXPECT_EQ(dynamic_cast<Mac::Button*>(child)->getWindowRef(), row);
}

TEST_F(FrameworkWindows, AHeldMainButtonTogglesTheRowAndAToolChangeFollowsAndCloses) {
    Load(kFlyoutPalette);
    auto* flyout = Find<Mac::Flyout>();
    ASSERT_TRUE(flyout);
    auto* main = flyout->getMainButton();
    WindowRef row = flyout->getWindowRef();
    main->clickAndHoldEvent()->fireEvent(main);
    EXPECT_TRUE(flyout->getVisibility());
    EXPECT_TRUE(IsWindowVisible(row));
    // Held again while open, it closes.
    main->clickAndHoldEvent()->fireEvent(main);
    EXPECT_FALSE(IsWindowVisible(row));

    // The current tool becomes the third row button's: the main button takes it and the row
    // closes; a tool no row button has leaves the main button and still closes the row.
    main->clickAndHoldEvent()->fireEvent(main);
    auto* shown = dynamic_cast<Mac::Button*>(main);
    ASSERT_TRUE(shown);
    // Kept to compare after the tool change: the button must alter this control and not make
    // another.
    ControlRef control = shown->getControlRef();
    *gCurrent = short(7);
    EXPECT_EQ(main->getCommandID(), 7);
    // Its look changes on the control it has, which no second one covers.
    EXPECT_EQ(shown->getControlRef(), control);
    UInt16 controls = 0;
    ControlRef root = nullptr;
    GetRootControl(shown->getWindowRef(), &root);
    CountSubControls(root, &controls);
    // One control only: the three row buttons belong to the row's window, so a second one here
    // would be a leftover of the main button's earlier look.
    EXPECT_EQ(controls, 1);
    EXPECT_FALSE(IsWindowVisible(row));
    // The last tool change closed the row, so it is opened again; otherwise the closing for an
    // unknown command could not be seen.
    main->clickAndHoldEvent()->fireEvent(main);
    *gCurrent = short(99);
    EXPECT_EQ(main->getCommandID(), 7);
    EXPECT_FALSE(IsWindowVisible(row));
    EXPECT_FALSE(flyout->getVisibility());
}

TEST_F(FrameworkWindows, APressOutsideTheOpenRowClosesItAndOneInsideDoesNot) {
    Load(kFlyoutPalette);
    auto* flyout = Find<Mac::Flyout>();
    ASSERT_TRUE(flyout);
    WindowRef row = flyout->getWindowRef();
    auto press = [&](short h, short v) {
        EventRef e = nullptr;
        CreateEvent(nullptr, kEventClassMouse, kEventMouseDown, 0, 0, &e);
        // A Point lists its vertical part first, the reverse of this function's parameters.
        const ::Point at{v, h};
        SetEventParameter(e, kEventParamMouseLocation, typeQDPoint, sizeof at, &at);
        // Sent to the application's target, as a press outside the row does not belong to the
        // row's window.
        SendEventToEventTarget(e, GetApplicationEventTarget());
        ReleaseEvent(e);
        EventRecord r;
        // A few turns of the event queue, so that whatever the press has queued is dealt with
        // before the caller looks at the window.
        for (int i = 0; i < 5; ++i) GetNextEvent(everyEvent, &r);
    };
    flyout->getMainButton()->clickAndHoldEvent()->fireEvent(flyout->getMainButton());
    const ::Rect content = Bounds(row, kWindowContentRgn);
    press(short(content.left + 5), short(content.top + 5));
    EXPECT_TRUE(IsWindowVisible(row));
    // 50 points beyond the bottom right corner, well clear of the row.
    press(short(content.right + 50), short(content.bottom + 50));
    EXPECT_FALSE(IsWindowVisible(row));
    EXPECT_FALSE(flyout->getVisibility());
}

namespace {

// The window's look drawn into a bitmap W x H; its pixels as ARGB, rows from the top.
struct Painted {
    std::vector<UInt32> pixels;
    int width = 0;
    // The pixels lie row after row, so the index is y times the width plus x. Both must be inside
    // the picture, as nothing checks them here.
    UInt32 at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

Painted paint(Mac::Background_Window* w, int width, int height) {
    Painted p;
    p.width = width;
    CGContextRef c = Mac::createBitmapContext(width, height);
    w->PaintInto(c, CGFloat(width), CGFloat(height));
    CGImageRef image = CGBitmapContextCreateImage(c);
    // Rows on the outside and columns within, the order that at() counts on.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) p.pixels.push_back(CGImageGetPixelARGB(image, size_t(x), size_t(y)));
    CGImageRelease(image);
    CGContextRelease(c);
    return p;
}

}  // namespace

TEST_F(FrameworkWindows, ABackgroundWindowFillsItsScreenFullAndOnlyTheMarginsFramed) {
    Load(R"(<background-window/>)");
    auto* w = Find<Mac::Background_Window>();
    ASSERT_TRUE(w && w->getWindowRef());
    const ::Rect content = Bounds(w->getWindowRef(), kWindowContentRgn);
    EXPECT_EQ(content.top, 20);
    EXPECT_EQ(content.right, 1024);
    EXPECT_FALSE(IsWindowVisible(w->getWindowRef()));
    // The window is made hidden and appears only with this notification. Its state of 1 agrees
    // with the kept state set in SetUp.
    ItemFactory::instance()->notify(Messages::kApplication_FinishedLoading);
    EXPECT_TRUE(IsWindowVisible(w->getWindowRef()));
    EXPECT_EQ(w->getState(), 1);
    // Without a colour: opaque white everywhere.
    const Painted full = paint(w, 300, 200);
    EXPECT_EQ(full.at(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(full.at(150, 100), 0xFFFFFFFFu);
    EXPECT_EQ(full.at(299, 199), 0xFFFFFFFFu);

    // Framed, with nothing docked: the clear area starts 11 pixels from the left edge and ends
    // 6 below the top, reaching the right edge and the bottom.
    DataSource<short> state("test-background", 1, false);
    Load(R"(<background-window color="ff336699" data-source="test-background"/>)");
    // Find would give the first window again, as the earlier load is still among the roots, so the
    // new one is searched for by hand.
    Mac::Background_Window* framed = nullptr;
    for (IFrameworkObject* root : ItemFactory::instance()->roots())
        if (auto* b = dynamic_cast<Mac::Background_Window*>(root); b && b != w) framed = b;
    ASSERT_TRUE(framed);
    // Setting the source to 0 turns the window to its framed look and also stores the state
    // through the service, which is how gKeptState becomes 0.
    state = short(0);
    EXPECT_EQ(gKeptState, 0);
    const Painted p = paint(framed, 300, 200);
    EXPECT_EQ(p.at(10, 100), 0xFF336699u);
    // The top byte is the alpha, and 0 means nothing was painted. Samples are taken on both sides
    // of an edge, here columns 10 and 12 around 11, and not on it.
    EXPECT_EQ(p.at(12, 100) >> 24, 0u);
    EXPECT_EQ(p.at(150, 5), 0xFF336699u);
    EXPECT_EQ(p.at(150, 7) >> 24, 0u);
    EXPECT_EQ(p.at(299, 100) >> 24, 0u);
    EXPECT_EQ(p.at(150, 199) >> 24, 0u);
    // Its rounded top corners stay coloured.
    EXPECT_EQ(p.at(12, 7), 0xFF336699u);
}

TEST_F(FrameworkWindows, ContainersDockedAtTheSidesWidenTheFramedMargins) {
    // Found by its name, and adds 20 to the right margin on top of the palette docked there.
    DataSource<long> docked("docked-palettes-width", 20, false);
    Load(R"(<palette dock="right" width="100" height="50"/>
            <palette dock="left" width="40" height="50"/>
            <background-window color="ff336699" data-source="test-background-2"/>)");
    // Made after the window that names it. The window still starts framed, following the kept
    // state of 0 and not the 1 held here.
    DataSource<short> state("test-background-2", 1, false);
    auto* w = Find<Mac::Background_Window>();
    ASSERT_TRUE(w);
    gKeptState = 0;
    ItemFactory::instance()->notify(Messages::kApplication_FinishedLoading);
    EXPECT_EQ(w->getState(), 0);
    const Painted p = paint(w, 400, 200);
    // Left: 4 + 7 + 40; right: 100 + 20.
    EXPECT_EQ(p.at(50, 100), 0xFF336699u);
    EXPECT_EQ(p.at(52, 100) >> 24, 0u);
    // The right margin of 120 starts at 400 - 120 = 280, so column 279 is still clear and 281 is
    // coloured.
    EXPECT_EQ(p.at(279, 100) >> 24, 0u);
    EXPECT_EQ(p.at(281, 100), 0xFF336699u);
}

TEST_F(FrameworkWindows, ABackgroundWindowMovesBetweenItsGroupAndTheFloatingOnesWithItsSource) {
    DataSource<short> state("test-background-3", 1, false);
    Load(R"(<background-window data-source="test-background-3" no-background-window="yes"/>)");
    auto* w = Find<Mac::Background_Window>();
    ASSERT_TRUE(w && w->getGroup());
    ItemFactory::instance()->notify(Messages::kApplication_FinishedLoading);
    // Framed at start whatever the preferences keep.
    EXPECT_EQ(w->getState(), 0);
    EXPECT_EQ(GetWindowGroup(w->getWindowRef()), GetWindowGroupOfClass(kFloatingWindowClass));
    // State 1 puts the window in its own group, which lies behind document windows; state 0 brings
    // it back among the floating ones, in front of them.
    state = short(1);
    EXPECT_EQ(GetWindowGroup(w->getWindowRef()), w->getGroup());
    EXPECT_EQ(gKeptState, 1);
    // Behind a document window.
    WindowRef document = Window(kDocumentWindowClass, ::Rect{100, 100, 300, 300}, 0);
    // GetWindowList gives the frontmost window, so this and the check after the next change show
    // the real stacking and not just the group.
    EXPECT_EQ(GetWindowList(), document);
    state = short(0);
    EXPECT_EQ(GetWindowGroup(w->getWindowRef()), GetWindowGroupOfClass(kFloatingWindowClass));
    EXPECT_EQ(GetWindowList(), w->getWindowRef());
    DisposeWindow(document);
}

TEST(FrameworkMenus, ShortcutKeysShowTheirModifiersAndGlyphs) {
    std::unique_ptr<Menu> menu(Menu::create(300, L"Tést"));
    ASSERT_TRUE(menu->getHandle());
    EXPECT_EQ(Menu::GetMenuTitleUnicode(menu->getHandle()), L"Tést");
    // A null menu gives an empty title and not a failure.
    EXPECT_EQ(Menu::GetMenuTitleUnicode(nullptr), L"");
    struct Case {
        unsigned long key;
        const char* shown;
    } const cases[] = {
        {kShortcutCommand | kShortcutShift | 'S', "Ctrl+Shift+S"},
        {kShortcutControl | 'k', "Meta+K"},
        {kShortcutCommand | 0x6010, "Ctrl+F5"},
        {kShortcutCommand | kShortcutOption | 0x7E1E, "Ctrl+Alt+Up"},
    };
    int item = 0;
    for (const Case& c : cases) {
        // insert takes the item to insert after, with 0 for the front, while updateShortcutKey
        // takes the item's own number from 1. The step between the two calls turns one into the
        // other.
        menu->insert(L"Ítem " + std::to_wstring(item), item);
        ++item;
        menu->updateShortcutKey(item, c.key);
        EXPECT_EQ(MenuItemShortcutText(menu->getHandle(), MenuItemIndex(item)), c.shown) << c.shown;
    }
    std::wstring text;
    Menu::GetMenuItemTextUnicode(menu->getHandle(), 1, text);
    EXPECT_EQ(text, L"Ítem 0");
    // Key 0 takes the key away and leaves the modifiers.
    menu->updateShortcutKey(1, 0);
    EXPECT_EQ(MenuItemShortcutText(menu->getHandle(), 1), "");
    UInt8 modifiers = 0;
    GetMenuItemModifiers(menu->getHandle(), 1, &modifiers);
    // Item 1 had Command and Shift. A menu item implies Command unless told otherwise, so Shift is
    // the only bit left to see.
    EXPECT_EQ(modifiers, kMenuShiftModifier);
    DisposeMenu(menu->getHandle());
}

TEST(FrameworkMenus, ItemsSeparatorsRecordsSubmenusAndKeyNames) {
    std::unique_ptr<Menu> menu(Menu::create(301, L"Items"));
    MenuRef m = menu->getHandle();
    menu->insert(L"One", 0);
    // The number is again the item to insert after, so the three calls give One, the separator and
    // Three.
    menu->insertSeparator(1);
    menu->insert(L"Three", 2);
    ASSERT_EQ(CountMenuItems(m), 3);
    MenuItemAttributes attributes = 0;
    GetMenuItemAttributes(m, 2, &attributes);
    EXPECT_TRUE(attributes & kMenuItemAttrSeparator);
    // One past the last appends with the text; inside, the new item takes the place asked for
    // and no text is written over.
    EXPECT_EQ(Menu::InsertMenuItemTextUnicode(m, L"Four", 4), noErr);
    // Here the number is the place the new item takes. With four items present, 3 moves "Three"
    // and "Four" one place down.
    EXPECT_EQ(Menu::InsertMenuItemTextUnicode(m, L"Between", 3), noErr);
    std::vector<std::wstring> texts;
    for (short i = 1; i <= short(CountMenuItems(m)); ++i) {
        std::wstring t;
        Menu::GetMenuItemTextUnicode(m, i, t);
        texts.push_back(t);
    }
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"One", L"-", L"Between", L"Three", L"Four"}));
    // The record's address, pointer-sized.
    ItemData* record = reinterpret_cast<ItemData*>(uintptr_t(0x123456789ABCull));
    // Takes the address of the pointer: the item keeps the pointer's value and not the record
    // behind it. The property is read back below under the same two tags.
    menu->setItemProperty(1, &record);
    ItemData* back = nullptr;
    UInt32 size = 0;
    EXPECT_EQ(GetMenuItemProperty(m, 1, FOUR_CHAR_CODE("DED1"), FOUR_CHAR_CODE("GUID"), sizeof back,
                                  &size, &back),
              noErr);
    EXPECT_EQ(size, sizeof(void*));
    EXPECT_EQ(back, record);
    // A submenu among the hierarchical menus, not in the menu bar.
    std::unique_ptr<Menu> sub(Menu::create(302, L"Sub"));
    // Has to come before the item is tied to its submenu, as the item names it only by its id and
    // the id is looked up in the menu list.
    Menu::addToMenuList(sub.get(), false);
    menu->setItemCmd(1, hMenuCmd);
    // With hMenuCmd as its command key, the item's mark holds the submenu's id and not a mark to
    // show.
    menu->setItemMark(1, 302);
    EXPECT_EQ(GetMenuHandle(302), sub->getHandle());
    EXPECT_FALSE(IsMenuInMenuBar(sub->getHandle()));
    MenuRef attached = nullptr;
    GetMenuItemHierarchicalMenu(m, 1, &attached);
    EXPECT_EQ(attached, sub->getHandle());
    EXPECT_EQ(menu->getMenuInfo().menu, m);
    EXPECT_EQ(menu->getMenuInfo().id, 301);
    // Taken out of the menu list before it is disposed of, so the list is not left with a dead
    // handle.
    DeleteMenu(302);
    DisposeMenu(sub->getHandle());
    DisposeMenu(m);

    // Key names: a special key's text of the "FunctionKeys" strings, a character upper-cased.
    String::Table::instance().setString(L"FunctionKeys", L"F1", L"Function 1");
    // The key's own name, F1, serves as the key into "FunctionKeys", and the text found there is
    // what the user sees.
    EXPECT_EQ(menu->expandKeyString(0x7A10), L"Function 1");
    EXPECT_EQ(menu->expandKeyString('a'), L"A");
    EXPECT_STREQ(Menu::specialKeyName(0x7D1F), "Down");
    // An unknown key gives an empty string and not null, so the result can be used without a
    // check.
    EXPECT_STREQ(Menu::specialKeyName(0x1234), "");
}
