// The class-based dialog handler: a dialog derived from it with a slider and its edit field on
// one tab and a text on another runs its own modal loop on injected input (typing into the
// field moves the slider's value in percent, a click on the other tab shows its items and
// hides the first tab's, OK accepts) or on the answerer's script; the edit field's numbers,
// the tools' double click and the radio set's selection messages.
#include "palettes/classic/DialogHandler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "SourceTree.h"
#include "platform/events/EventTestSupport.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ProgramResources.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Menus.h"

namespace {

const unsigned char* P(const char* text) {
    static unsigned char b[4][256];
    static int next = 0;
    unsigned char* out = b[next++ % 4];
    out[0] = UInt8(std::strlen(text));
    std::memcpy(out + 1, text, out[0]);
    return out;
}

UInt32 WindowPixel(WindowRef w, short h, short v) {
    SetPortWindowPort(w);
    RGBColor c;
    GetCPixel(h, v, &c);
    return UInt32(c.red >> 8) << 16 | UInt32(c.green >> 8) << 8 | UInt32(c.blue >> 8);
}

// The program's tab pictures: the selected look's ends are 6 wide, the other's 5, all 18 high.
constexpr short kTabPictures = 12200;

class KitDialog : public CDialogHandler {
public:
    explicit KitDialog(short pictures = 0) : CDialogHandler(3101, nullptr, nullptr, nullptr), tabs(this) {
        if (!dialog()) return;
        RegisterSlider(3, 4, &size, 0.0, 1.0, "Size", 0.01);
        auto id = [&](short n) { return short(pictures ? pictures + n : 0); };
        tabs.Init(id(0), id(1), id(2), id(3), id(4), id(5), id(6));
        tabs.AddTab(3, 5);
        tabs.AddTab(7, 8);
        RegisterFrame(10);
    }
    short OnDeactivate(EventRecord* e) override {
        if (e->what == updateEvt) {
            BeginUpdate(reinterpret_cast<WindowRef>(e->message));
            EndUpdate(reinterpret_cast<WindowRef>(e->message));
        }
        return 0;
    }
    void OnEventEditWindow(EventRecord*, Point) override {}
    void NullEventEditWindow(EventRecord*, Point) override {}
    bool OnOk() override { return ++oks > refusals; }
    void OnCancel() override { cancelled = true; }
    void GetMessage(OSType m, short item, void*) override { messages.push_back({m, item}); }
    void SetParameter(short, double v) override { value = v; }
    double GetParameter(short) override { return value; }

    CSlider size;
    CTabGroup tabs;
    double value = 0.5;
    int oks = 0, refusals = 0;
    bool cancelled = false;
    std::vector<std::pair<OSType, short>> messages;
};

class DialogKit : public EventsFixture {
protected:
    void SetUp() override {
        EventsFixture::SetUp();
        ASSERT_NE(OpenProgramResourcesForTest(ProgramResourcesPath()), kResFileNotOpened);
    }
    void TearDown() override {
        CloseAllResFiles();
        EventsFixture::TearDown();
    }
    static void Key(UInt8 ch) { FeedKey(0, ch); }
    static Point Global(CDialogHandler& d, short item, short dh = 0) {
        const Rect r = d.ItemRect(item);
        const Rect c = ContentOf(GetDialogWindow(d.dialog()));
        return Point{short(c.top + (r.top + r.bottom) / 2), short(c.left + (r.left + r.right) / 2 + dh)};
    }
    static void ClickAt(Point p) {
        FeedMouse(kEventMouseDown, p.h, p.v);
        FeedMouse(kEventMouseUp, p.h, p.v);
    }
};

TEST_F(DialogKit, TypingSetsTheSliderInPercentAndAnotherTabShowsItsItems) {
    KitDialog d;
    ASSERT_NE(d.dialog(), nullptr);
    unsigned char text[256];
    d.GetText(4, text);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "50.0");
    EXPECT_EQ(d.size.value, 0x8000);
    const Rect textAt = d.ItemRect(7);
    EXPECT_GE(textAt.left, 0x2000);  // the second tab's items start hidden
    // The field (the dialog's only one, so the focus), all its text replaced by 12.5; then the
    // second tab; then OK.
    d.SelectText(4);
    for (char ch : std::string("12.5")) Key(UInt8(ch));
    const auto& second = d.tabs.tabs()[1];
    ClickAt(Global(d, 5, short(-160 + second.offset + second.width / 2)));
    ClickAt(Global(d, 1));
    DialogAnswerer answers;
    answers.AnswerByInput();
    EXPECT_TRUE(d.DoModal(false));
    EXPECT_TRUE(answers.failures().empty());
    EXPECT_DOUBLE_EQ(d.value, 0.125);
    EXPECT_EQ(d.size.value, 0x2000);
    EXPECT_EQ(d.tabs.GetSelected(), 8);
    EXPECT_GE(d.ItemRect(3).left, 0x2000);
    EXPECT_LT(d.ItemRect(7).left, 0x2000);
    // Moved with its strip onto the first tab's.
    EXPECT_EQ(d.ItemRect(8).top, 20);
    EXPECT_EQ(d.ItemRect(7).top, 260 - 200);
    int tabMessages = 0;
    for (const auto& [m, item] : d.messages) tabMessages += m == 'chtb';
    EXPECT_EQ(tabMessages, 1);
}

TEST_F(DialogKit, TheScriptAcceptsOnlyWhenOkAgreesAndCancelCallsOnCancel) {
    {
        KitDialog d;
        d.refusals = 1;  // the first OK is refused: the dialog stays
        DialogAnswerer answers;
        answers.Then(TypedAnswer({{4, "25"}}, 1, {4, 1}));
        EXPECT_TRUE(d.DoModal(true));
        EXPECT_EQ(d.oks, 2);
        EXPECT_TRUE(answers.failures().empty());
    }
    {
        KitDialog d;
        d.DisableOk();
        DialogAnswerer answers;
        answers.Then(TypedAnswer({}, 2, {1}));
        EXPECT_FALSE(d.DoModal(true));
        EXPECT_EQ(d.oks, 0);  // accepting while OK is off keeps the dialog
        EXPECT_TRUE(d.cancelled);
    }
}

// Return accepts only while the dialog lets it; otherwise it is a key like any other and the
// dialog goes on, where Enter still accepts and Escape cancels.
TEST_F(DialogKit, ReturnAcceptsOnlyWhenAllowedAndEnterAlways) {
    struct Case {
        bool returnAccepts;
        std::vector<UInt8> keys;
        bool accepted;
    } cases[] = {{true, {'\r'}, true}, {false, {'\r', 0x1B}, false}, {false, {'\r', 3}, true}};
    for (const Case& c : cases) {
        KitDialog d;
        ASSERT_NE(d.dialog(), nullptr);
        d.return_accepts = c.returnAccepts;
        for (UInt8 k : c.keys) Key(k);
        DialogAnswerer answers;
        answers.AnswerByInput();
        EXPECT_EQ(d.DoModal(false), c.accepted) << c.returnAccepts << " " << c.keys.size();
        EXPECT_TRUE(answers.failures().empty());
        EXPECT_EQ(d.oks, c.accepted ? 1 : 0);
        EXPECT_EQ(d.cancelled, !c.accepted);
    }
}

// The strip's tabs come from their pictures: their height and ends set the tabs' sizes, the
// selected tab stands 2 pixels higher with its lighter face, and its name is drawn over it.
TEST_F(DialogKit, TabsAreDrawnFromTheirPicturesAtTheirSizes) {
    KitDialog d(kTabPictures);
    ASSERT_NE(d.dialog(), nullptr);
    EXPECT_EQ(d.tabs.tab_height, 18);
    const auto& tabs = d.tabs.tabs();
    ASSERT_EQ(tabs.size(), 2u);
    const Rect strip = d.ItemRect(5);
    // The spare width is shared out: together the tabs fill the strip.
    EXPECT_EQ(tabs[0].offset, 0);
    EXPECT_EQ(tabs[1].offset, tabs[0].width);
    EXPECT_EQ(tabs[0].width + tabs[1].width, strip.right - strip.left);
    WindowRef w = GetDialogWindow(d.dialog());
    ShowWindow(w);
    d.HandleItem(5);
    const short top = short(strip.bottom - 18);
    const short second = short(strip.left + tabs[1].offset);
    struct Case {
        const char* what;
        short h, v;
        UInt32 colour;
    } cases[] = {
        {"the selected tab's top edge", short(strip.left + 4), top, 0x404040},
        {"the selected tab's face", short(strip.left + 3), short(strip.bottom - 3), 0xF2F2F2},
        {"the other tab's top edge, 2 lower", short(second + 4), short(top + 2), 0x404040},
        {"the other tab's face", short(second + 2), short(strip.bottom - 4), 0xD6D6D6},
        {"the other tab's foot", short(second + 2), short(strip.bottom - 1), 0x404040},
    };
    for (const Case& c : cases) EXPECT_EQ(WindowPixel(w, c.h, c.v), c.colour) << c.what;
    // The selected name is drawn in black somewhere over the middle of its tab.
    bool inked = false;
    for (short x = short(strip.left + 6); x < strip.left + tabs[0].width - 6 && !inked; ++x)
        for (short y = short(top + 4); y < strip.bottom - 2 && !inked; ++y) inked = WindowPixel(w, x, y) == 0;
    EXPECT_TRUE(inked);
    // A click on the other tab selects it: the looks swap.
    EventRecord e{};
    e.what = mouseDown;
    Point at{short(strip.bottom - 5), short(second + tabs[1].width / 2)};
    SetPortDialogPort(d.dialog());
    LocalToGlobal(&at);
    e.where = at;
    d.OnEvent(5, &e);
    EXPECT_EQ(d.tabs.GetSelected(), 8);
    d.HandleItem(8);
    EXPECT_EQ(WindowPixel(w, short(strip.left + 2), short(strip.bottom - 4)), 0xD6D6D6u);
}

// MoveControl takes the item's rectangle, its control and a slider's own rectangles along.
TEST_F(DialogKit, MovingAnItemMovesItsControlAndItsSlider) {
    KitDialog d;
    ASSERT_NE(d.dialog(), nullptr);
    const Rect button = d.ItemRect(1), sliderItem = d.ItemRect(3);
    const Rect bar = d.size.legacy->bar_rect, indicator = d.size.legacy->indicator_rect;
    d.MoveControl(1, Point{5, -7});
    d.MoveControl(3, Point{-4, 9});
    EXPECT_EQ(d.ItemRect(1).top, button.top + 5);
    EXPECT_EQ(d.ItemRect(1).left, button.left - 7);
    ControlRef c = nullptr;
    ASSERT_EQ(GetDialogItemAsControl(d.dialog(), 1, &c), noErr);
    Rect bounds{0, 0, 0, 0};
    GetControlBounds(c, &bounds);
    EXPECT_EQ(bounds.top, button.top + 5);
    EXPECT_EQ(bounds.left, button.left - 7);
    EXPECT_EQ(d.ItemRect(3).left, sliderItem.left + 9);
    EXPECT_EQ(d.size.legacy->bar_rect.top, bar.top - 4);
    EXPECT_EQ(d.size.legacy->bar_rect.left, bar.left + 9);
    EXPECT_EQ(d.size.legacy->indicator_rect.left, indicator.left + 9);
}

// A pop-up in a handler's dialog: its chain is kept apart from the handler in the window's
// reference constant, so the pop-up draws through the chain and the handler is found after.
TEST_F(DialogKit, APopupKeepsItsChainBesideTheHandler) {
    Popup popup;  // outlives the dialog, whose end removes it from the chain
    MenuRef menu = NewMenu(MenuID(12200), P("Kinds"));
    for (const char* item : {"Chalk", "Charcoal", "Pastel"}) AppendMenu(menu, P(item));
    {
        KitDialog d;
        ASSERT_NE(d.dialog(), nullptr);
        WindowRef w = GetDialogWindow(d.dialog());
        const long self = long(reinterpret_cast<intptr_t>(&d));
        short value = 2;
        EXPECT_EQ(popup.Install(CurResFile(), &d, 0, 10, -1, -1, menu, &value, nullptr, false, false), 3);
        EXPECT_TRUE(popup.installed);
        EXPECT_EQ(GetWRefCon(w), self);
        d.StdRefCon();
        EXPECT_EQ(GetWRefCon(w), long(reinterpret_cast<intptr_t>(&popup.record)));  // the chain's head
        d.CustRefCon();
        EXPECT_EQ(GetWRefCon(w), self);
        // The item's procedure draws the pop-up's box through the chain and leaves the handler.
        ShowWindow(w);
        const Rect r = d.ItemRect(10);
        const UInt32 before = WindowPixel(w, short(r.right - 9), short((r.top + r.bottom) / 2));
        DialogItemType type = 0;
        Handle h = nullptr;
        Rect box;
        GetDialogItem(d.dialog(), 10, &type, &h, &box);
        ASSERT_NE(h, nullptr);
        SetPortDialogPort(d.dialog());
        reinterpret_cast<UserItemUPP>(h)(d.dialog(), 10);
        EXPECT_EQ(GetWRefCon(w), self);
        int changed = 0;
        for (short x = r.left; x < r.right; ++x)
            changed += WindowPixel(w, x, short((r.top + r.bottom) / 2)) != before;
        EXPECT_GT(changed, 0);
        popup.Empty();
        EXPECT_EQ(popup.count, 0);
        EXPECT_EQ(CountMenuItems(menu), 0);
        popup.Clear();
        EXPECT_FALSE(popup.installed);
        EXPECT_EQ(popup.record.menu_id, -1);
    }
    // A menu the caller made stays the caller's, inserted as a submenu by the pop-up.
    DeleteMenu(MenuID(12200));
    DisposeMenu(menu);
}

TEST(DialogKitText, EditFieldNumbers) {
    struct Case {
        const char* text;
        bool percentage, valid;
        double value;
    } cases[] = {
        {"12.5", true, true, 0.125}, {"  -3 ", false, true, -3.0}, {"0.25", false, true, 0.25},
        {"1.2.3", false, false, 0}, {".5", false, false, 0},     {"", false, false, 0},
        {"4x", false, false, 0},     {"7 8", false, false, 0},    {"\t9\t", false, true, 9.0},
    };
    for (const Case& c : cases) {
        double v = -1;
        EXPECT_EQ(CDialogHandler::ParseEditValue(P(c.text), c.percentage, v), c.valid) << c.text;
        if (c.valid) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
    }
}

TEST_F(DialogKit, AnInvalidFieldChangesNothingAndIsRewrittenWhenTheFocusMoves) {
    KitDialog d;
    d.SetText(4, P("1.2.3"));
    d.UpdateFromEditSlider(4, false);
    EXPECT_DOUBLE_EQ(d.value, 0.5);
    EventRecord e{};
    e.what = mouseDown;
    d.OnEvent(4, &e);
    d.OnEvent(5, &e);  // another item: the field is committed and rewritten
    unsigned char text[256];
    d.GetText(4, text);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "50.0");
    long n = 0;
    d.SetText(4, P(" -42 "));
    EXPECT_TRUE(d.GetLong(4, n));
    EXPECT_EQ(n, -42);
    d.SetText(4, P("4.2"));
    EXPECT_FALSE(d.GetLong(4, n));
    EXPECT_EQ(n, 0);
}

// A disabled slider does not follow a press, yet the press still brings the dialog's value and
// the edit field to the slider's value.
TEST_F(DialogKit, ADisabledSliderIgnoresAPressButItsFieldAndValueFollowIt) {
    KitDialog d;
    ASSERT_NE(d.dialog(), nullptr);
    ASSERT_NE(d.size.legacy, nullptr);
    d.size.legacy->disabled = 1;
    d.size.value = 0x4000;  // set by the dialog, the parameter not told yet
    const Rect bar = d.size.legacy->bar_rect;
    Point near_end{short((bar.top + bar.bottom) / 2), short(bar.right - 2)};
    SetPortDialogPort(d.dialog());
    LocalToGlobal(&near_end);
    FeedMouse(kEventMouseUp, near_end.h, near_end.v);  // ends a press that would be tracked
    EventRecord e{};
    e.what = mouseDown;
    e.where = near_end;
    d.OnEvent(3, &e);
    EXPECT_EQ(d.size.value, 0x4000);
    EXPECT_DOUBLE_EQ(d.value, 0.25);
    unsigned char text[256];
    d.GetText(4, text);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "25.0");
}

TEST_F(DialogKit, ASecondClickOnAToolIsADoubleClickAndARadioSetSendsOneMessage) {
    KitDialog d;
    CRadioSetDialog set(&d);
    d.RegisterTool(7, 0);
    d.RegisterTool(9, 0);
    set.RegisterTool(7);
    set.RegisterTool(9);
    EventRecord e{};
    e.what = mouseDown;
    d.OnEvent(7, &e);
    EXPECT_EQ(set.GetSelected(), 7);
    d.OnEvent(7, &e);  // within the double-click time: 'dbck', no new selection message
    d.OnEvent(7, &e);  // a third click starts a new pair: already selected, nothing
    TestSetTickCount(TickCount() + GetDblTime() + 1);
    d.OnEvent(9, &e);
    std::vector<OSType> kinds;
    for (const auto& [m, item] : d.messages) kinds.push_back(m);
    EXPECT_EQ(kinds, (std::vector<OSType>{'chrd', 'dbck', 'chrd'}));
    EXPECT_EQ(set.GetSelected(), 9);
}

}  // namespace

namespace {

std::vector<DialogItemIndex> g_drawn;

DialogItemType KindOf(DialogRef d, short item) {
    DialogItemType type = 0;
    Handle h = nullptr;
    Rect r;
    GetDialogItem(d, item, &type, &h, &r);
    return type;
}

// A click on a disabled item reaches no handler; enabled again, it does. An item given a
// procedure of the caller's is drawn by it; the handle of a control item is its control.
TEST_F(DialogKit, ADisabledItemTakesNoClickAndAnItemMayBeDrawnByTheCallersProcedure) {
    KitDialog d;
    ASSERT_NE(d.dialog(), nullptr);
    const auto& second = d.tabs.tabs()[1];
    const Point tab = Global(d, 5, short(-160 + second.offset + second.width / 2));
    struct Round {
        bool disabled;
        short selected;
    } rounds[] = {{true, 5}, {false, 8}};
    for (const Round& r : rounds) {
        if (r.disabled) d.DisableDItem(5);
        else d.EnableDItem(5);
        EXPECT_EQ((KindOf(d.dialog(), 5) & itemDisable) != 0, r.disabled);
        EXPECT_EQ(KindOf(d.dialog(), 5) & 0x7F, userItem);  // the kind itself kept
        ClickAt(tab);
        ClickAt(Global(d, 1));
        DialogAnswerer answers;
        answers.AnswerByInput();
        EXPECT_TRUE(d.DoModal(false));
        EXPECT_TRUE(answers.failures().empty());
        EXPECT_EQ(d.tabs.GetSelected(), r.selected) << r.disabled;
    }

    g_drawn.clear();
    d.AddHandler(10, [](DialogRef, DialogItemIndex item) { g_drawn.push_back(item); });
    DrawDialog(d.dialog());
    EXPECT_EQ(g_drawn, std::vector<DialogItemIndex>{10});

    ControlRef ok = nullptr;
    ASSERT_EQ(GetDialogItemAsControl(d.dialog(), 1, &ok), noErr);
    EXPECT_EQ(d.GetHandle(1), reinterpret_cast<Handle>(ok));
    DialogItemType type = 0;
    Handle field = nullptr;
    Rect box;
    GetDialogItem(d.dialog(), 4, &type, &field, &box);
    EXPECT_NE(field, nullptr);
    EXPECT_EQ(d.GetHandle(4), field);
}

TEST_F(DialogKit, AWindowsPlaceIsItsContentOriginAndTheRestoredPlaceTheDefault) {
    KitDialog d;
    ASSERT_NE(d.dialog(), nullptr);
    WindowRef w = GetDialogWindow(d.dialog());
    MoveWindow(w, 123, 77, false);
    short h = 0, v = 0;
    save_window_location(w, h, v);
    EXPECT_EQ(h, 123);
    EXPECT_EQ(v, 77);
    restore_window_location(40, 50, h, v, true);
    EXPECT_EQ(h, 40);
    EXPECT_EQ(v, 50);
}

}  // namespace
