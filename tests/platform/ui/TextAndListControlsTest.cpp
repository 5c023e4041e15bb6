// Text, pop-up and list controls, keyboard focus, window modal loops and help tags, driven by
// input fed as the screen feeds it.
#include <string>
#include <vector>

#include "platform/events/EventTestSupport.h"
#include "platform/events/KeyCodes.h"
#include "platform/qd/QDDrawing.h"
#include "platform/ui/Appearance.h"
#include "tests/support/platform/Answerer.h"
#include "platform/ui/DataBrowser.h"
#include "platform/ui/HelpTags.h"
#include "platform/ui/HIView.h"

namespace {

class TextAndLists : public EventsFixture {
protected:
    // A document window with the standard handler, its content at (100, 100) global.
    WindowRef Make() {
        WindowRef w = Window(kDocumentWindowClass, Rect{100, 100, 400, 500},
                             kWindowStandardHandlerAttribute);
        SelectWindow(w);
        Settle();
        return w;
    }
    static void Settle() {
        EventRecord e;
        while (GetNextEvent(updateMask | activMask, &e))
            if (e.what == updateEvt) {
                BeginUpdate(reinterpret_cast<WindowRef>(e.message));
                EndUpdate(reinterpret_cast<WindowRef>(e.message));
            }
    }
    // A key typed and taken by the program's next wait.
    static void Type(UInt8 code, UInt8 ch, UInt32 mods = 0) {
        InputKey(KeyInput{kEventRawKeyDown, code, ch, ch, mods});
        InputKey(KeyInput{kEventRawKeyUp, code, ch, ch, mods});
        Drain();
    }
    static void Drain() {
        EventRecord e;
        while (GetNextEvent(everyEvent & ~(updateMask | activMask), &e)) {
        }
    }
    static std::string Text(ControlRef c) {
        CFStringRef s = nullptr;
        EXPECT_EQ(GetControlData(c, 0, kControlEditTextCFStringTag, sizeof s, &s, nullptr), noErr);
        std::string t = UTF8OfCFStringForTest(s);
        if (s) CFRelease(s);
        return t;
    }
    static std::string UTF8OfCFStringForTest(CFStringRef s) {
        char buf[256] = {};
        if (s) CFStringGetCString(s, buf, sizeof buf, kCFStringEncodingUTF8);
        return buf;
    }
    // A string the fixture releases at the end.
    CFStringRef CF(const char* s) {
        strings.push_back(CFStringCreateWithCString(nullptr, s, kCFStringEncodingUTF8));
        return strings.back();
    }
    void TearDown() override {
        EventsFixture::TearDown();
        for (CFStringRef s : strings) CFRelease(s);
    }
    std::vector<CFStringRef> strings;
};

// Digits only, as a numeric field's filter would.
ControlKeyFilterResult DigitsOnly(ControlRef, SInt16*, SInt16* ch, EventModifiers*) {
    if (*ch >= 32 && *ch < 127 && (*ch < '0' || *ch > '9')) return kControlKeyFilterBlockKey;
    return kControlKeyFilterPassKey;
}

struct FocusLog {
    std::vector<ControlPartCode> parts;
};
OSStatus LogFocus(EventHandlerCallRef, EventRef e, void* data) {
    ControlPartCode part = 99;
    GetEventParameter(e, kEventParamControlPart, typeControlPartCode, nullptr, sizeof part, nullptr,
                      &part);
    static_cast<FocusLog*>(data)->parts.push_back(part);
    return eventNotHandledErr;
}

TEST_F(TextAndLists, TypingIsFilteredAndTabMovesTheFocusBetweenFields) {
    WindowRef w = Make();
    const Rect r1{20, 20, 42, 120}, r2{60, 20, 82, 120}, r3{100, 20, 122, 120};
    ControlRef a = nullptr, b = nullptr, locked = nullptr;
    ASSERT_EQ(CreateEditUnicodeTextControl(w, &r1, CF("7"), false, nullptr, &a), noErr);
    ASSERT_EQ(CreateEditUnicodeTextControl(w, &r2, nullptr, false, nullptr, &b), noErr);
    ASSERT_EQ(CreateEditUnicodeTextControl(w, &r3, CF("fixed"), false, nullptr, &locked), noErr);
    ControlKeyFilterUPP filter = DigitsOnly;
    ASSERT_EQ(SetControlData(a, 0, kControlEditTextKeyFilterTag, sizeof filter, &filter), noErr);
    const Boolean yes = true;
    ASSERT_EQ(SetControlData(locked, 0, kControlEditTextLockedTag, sizeof yes, &yes), noErr);
    FocusLog la, lb;
    const EventTypeSpec focus{kEventClassControl, kEventControlSetFocusPart};
    InstallEventHandler(GetControlEventTarget(a), LogFocus, 1, &focus, &la, nullptr);
    InstallEventHandler(GetControlEventTarget(b), LogFocus, 1, &focus, &lb, nullptr);

    ASSERT_EQ(SetKeyboardFocus(w, a, kControlEditTextPart), noErr);
    const ControlEditTextSelectionRec end{1, 1};
    SetControlData(a, 0, kControlEditTextSelectionTag, sizeof end, &end);
    Type(kVK_ANSI_1, '1');
    Type(kVK_ANSI_A, 'a');  // blocked by the filter
    Type(0x13, '2');
    EXPECT_EQ(Text(a), "712");
    Type(kVK_Delete, 0x08);
    EXPECT_EQ(Text(a), "71");

    // Tab leaves the field for the next one; the locked field takes the focus but no typing.
    Type(kVK_Tab, '\t');
    ControlRef f = nullptr;
    GetKeyboardFocus(w, &f);
    EXPECT_EQ(f, b);
    Type(0x00, 'x');
    EXPECT_EQ(Text(b), "x");
    Type(kVK_Tab, '\t');
    GetKeyboardFocus(w, &f);
    EXPECT_EQ(f, locked);
    Type(0x00, 'y');
    EXPECT_EQ(Text(locked), "fixed");
    Type(kVK_Tab, '\t', shiftKey);
    GetKeyboardFocus(w, &f);
    EXPECT_EQ(f, b);
    EXPECT_EQ(la.parts, (std::vector<ControlPartCode>{kControlEditTextPart, kControlFocusNextPart}));
    EXPECT_EQ(lb.parts, (std::vector<ControlPartCode>{kControlFocusNextPart, kControlFocusNextPart,
                                                      kControlFocusPrevPart}));

    // A click in the first field takes the focus to it; clearing leaves none.
    Click(Point{130, 140});
    Drain();
    GetKeyboardFocus(w, &f);
    EXPECT_EQ(f, a);
    EXPECT_EQ(lb.parts.back(), kControlFocusNoPart);
    ClearKeyboardFocus(w);
    GetKeyboardFocus(w, &f);
    EXPECT_EQ(f, nullptr);
    // Static text takes no focus; a field's best height fits its font.
    ControlRef label = nullptr;
    CreateStaticTextControl(w, &r1, CF("label"), nullptr, &label);
    EXPECT_EQ(SetKeyboardFocus(w, label, kControlEditTextPart), errCouldNotFocus);
    Rect best;
    GetBestControlRect(a, &best, nullptr);
    EXPECT_GT(best.bottom - best.top, 12);
    EXPECT_LT(best.bottom - best.top, 30);
}

// A field's text is selected whole by a triple click and by Ctrl+A, and Shift+Home and
// Shift+End extend the selection to its ends, so that typing replaces what they took.
TEST_F(TextAndLists, TripleClickCtrlAAndShiftHomeOrEndSelectTheFieldsText) {
    WindowRef w = Make();
    const Rect r{20, 20, 42, 160};
    ControlRef a = nullptr;
    ASSERT_EQ(CreateEditUnicodeTextControl(w, &r, CF("11.25"), false, nullptr, &a), noErr);
    ControlKeyFilterUPP filter = DigitsOnly;
    ASSERT_EQ(SetControlData(a, 0, kControlEditTextKeyFilterTag, sizeof filter, &filter), noErr);
    const Point inside{130, 150};  // global: the window's content is at (100, 100)
    for (int i = 0; i < 3; ++i) Click(inside);
    Drain();
    Type(kVK_ANSI_1, '1');
    EXPECT_EQ(Text(a), "1");

    CFStringRef again = CF("11.25");
    ASSERT_EQ(SetControlData(a, 0, kControlEditTextCFStringTag, sizeof again, &again), noErr);
    Click(Point{130, 200});  // away from the clicks before: a caret, no selection
    Drain();
    Type(kVK_ANSI_A, 'a', cmdKey);  // select-all, not a letter the filter refuses
    Type(kVK_ANSI_2, '2');
    EXPECT_EQ(Text(a), "2");

    Type(kVK_ANSI_3, '3');
    Type(kVK_ANSI_4, '4');
    Type(kVK_Home, kHomeCharCode, shiftKey);
    Type(kVK_ANSI_5, '5');
    EXPECT_EQ(Text(a), "5");
    Type(kVK_ANSI_6, '6');
    Type(kVK_Home, kHomeCharCode);
    Type(kVK_End, kEndCharCode, shiftKey);
    Type(kVK_ANSI_7, '7');
    EXPECT_EQ(Text(a), "7");
}

// The rows of a window's port that have dark ink between two columns.
std::vector<int> InkRows(WindowRef w, const Rect& r) {
    std::vector<int> rows;
    const PixMap* pm = *GetPortPixMap(GetWindowPort(w));
    for (short v = r.top; v < r.bottom; ++v)
        for (short h = r.left; h < r.right; ++h)
            if ((GetPixel32(pm, h, v) & 0xFF) < 0x80) {
                rows.push_back(v);
                break;
            }
    return rows;
}

TEST_F(TextAndLists, StaticTextWrapsWhenMultiLineAndIsTruncatedOtherwise) {
    WindowRef w = Make();
    const char* words = "the quick brown fox jumps over the lazy dog again and again";
    const Rect box{20, 20, 120, 110};
    ControlRef t = nullptr;
    ASSERT_EQ(CreateStaticTextControl(w, &box, CF(words), nullptr, &t), noErr);
    const Boolean multi = true;
    const TruncCode none = -1;
    SetControlData(t, 0, kControlStaticTextIsMultilineTag, sizeof multi, &multi);
    SetControlData(t, 0, kControlStaticTextTruncTag, sizeof none, &none);
    Draw1Control(t);
    const std::vector<int> wrapped = InkRows(w, box);
    ASSERT_FALSE(wrapped.empty());
    EXPECT_GT(wrapped.back() - wrapped.front(), 40);  // several lines

    const Boolean single = false;
    const TruncCode end = truncEnd;
    SetControlData(t, 0, kControlStaticTextIsMultilineTag, sizeof single, &single);
    SetControlData(t, 0, kControlStaticTextTruncTag, sizeof end, &end);
    Draw1Control(t);
    const std::vector<int> one = InkRows(w, box);
    ASSERT_FALSE(one.empty());
    EXPECT_LT(one.back() - one.front(), 20);  // one line
    // The line reaches the box's right part (it is cut with an ellipsis), never past it.
    const std::vector<int> rightmost = InkRows(w, Rect{box.top, 95, box.bottom, 110});
    EXPECT_FALSE(rightmost.empty());
    EXPECT_TRUE(InkRows(w, Rect{box.top, 110, box.bottom, 200}).empty());

    // The text comes back as set, and a coloured font style colours it.
    CFStringRef back = nullptr;
    GetControlData(t, 0, kControlStaticTextCFStringTag, sizeof back, &back, nullptr);
    EXPECT_EQ(UTF8OfCFStringForTest(back), words);
    CFRelease(back);
    ControlFontStyleRec red{};
    red.flags = kControlUseForeColorMask;
    red.foreColor = RGBColor{0xFFFF, 0, 0};
    SetControlFontStyle(t, &red);
    Draw1Control(t);
    bool anyRed = false;
    const PixMap* pm = *GetPortPixMap(GetWindowPort(w));
    for (short h = box.left; h < box.right && !anyRed; ++h)
        for (short v = box.top; v < box.bottom && !anyRed; ++v)
            anyRed = (GetPixel32(pm, h, v) & 0xFFFFFF) == 0xFF0000;
    EXPECT_TRUE(anyRed);
}

TEST_F(TextAndLists, APopUpPickArrivesAsACommandAndTheOwnedMenuGoesWithTheControl) {
    WindowRef w = Make();
    const Rect r{20, 20, 40, 170};
    ControlRef p = nullptr;
    ASSERT_EQ(CreatePopupButtonControl(w, &r, nullptr, -12345, false, -1, 1, 0, &p), noErr);
    auto fill = [](std::vector<const char*> items) {
        MenuRef m = nullptr;
        CreateNewMenu(-1, kMenuAttrAutoDisable, &m);
        MenuCommand id = 0;
        for (const char* text : items) {
            CFStringRef s = CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8);
            AppendMenuItemTextWithCFString(m, s, 0, id++, nullptr);
            CFRelease(s);
        }
        return m;
    };
    MenuRef first = fill({"A", "B"}), second = fill({"One", "Two", "Three"});
    SetControlData(p, 0, kControlPopupButtonOwnedMenuRefTag, sizeof first, &first);
    // The first menu is disposed of as the second replaces it (the leak check sees it).
    SetControlData(p, 0, kControlPopupButtonOwnedMenuRefTag, sizeof second, &second);
    SetControlMaximum(p, 3);
    MenuRef now = nullptr;
    GetControlData(p, 0, kControlPopupButtonOwnedMenuRefTag, sizeof now, &now, nullptr);
    EXPECT_EQ(now, second);
    EXPECT_TRUE(IsMenuItemEnabled(second, 0));
    DisableMenuItem(second, 1);
    DisableMenuItem(second, 2);
    DisableMenuItem(second, 3);
    EXPECT_FALSE(IsMenuItemEnabled(second, 0));  // disabled with its items
    EnableMenuItem(second, 2);

    HICommand heard{};
    const EventTypeSpec cmd{kEventClassCommand, kEventCommandProcess};
    InstallEventHandler(
        GetControlEventTarget(p),
        [](EventHandlerCallRef, EventRef e, void* out) -> OSStatus {
            GetEventParameter(e, kEventParamDirectObject, typeHICommand, nullptr,
                              sizeof(HICommand), nullptr, out);
            return noErr;
        },
        1, &cmd, &heard, nullptr);
    DialogAnswerer answers;
    answers.PickPopUpItem({"Two"});
    Click(Point{130, 150});
    Drain();
    EXPECT_TRUE(answers.failures().empty());
    EXPECT_EQ(heard.attributes, kHICommandFromMenu);
    EXPECT_EQ(heard.menu.menuRef, second);
    EXPECT_EQ(heard.menu.menuItemIndex, 2);
    EXPECT_EQ(heard.commandID, 1u);
    EXPECT_EQ(GetControlValue(p), 2);
}

std::vector<short> Sides(const Rect& r) { return {r.top, r.left, r.bottom, r.right}; }

struct Rows {
    std::vector<DataBrowserItemID> drawn;
    Rect lastRect{0, 0, 0, 0};
    DataBrowserItemID tracked = 0;
    Rect trackedRect{0, 0, 0, 0};
    GrafPtr trackedPort = nullptr;
};
Rows* gRows = nullptr;

void DrawRow(ControlRef, DataBrowserItemID item, DataBrowserPropertyID, DataBrowserItemState,
             const Rect* r, SInt16, Boolean) {
    gRows->drawn.push_back(item);
    gRows->lastRect = *r;
    // Odd rows dark, so the port shows where each row went.
    const RGBColor dark{0x1000, 0x1000, 0x1000}, light{0xC000, 0xC000, 0xC000};
    RGBForeColor(item % 2 ? &dark : &light);
    PaintRect(r);
}

DataBrowserTrackingResult TrackRow(ControlRef, DataBrowserItemID item, DataBrowserPropertyID,
                                   const Rect* r, Point, EventModifiers) {
    gRows->tracked = item;
    gRows->trackedRect = *r;
    GetPort(&gRows->trackedPort);
    return kDataBrowserContentHit;
}

// A list of one 150-wide column of rows 20 high, drawn and tracked by DrawRow and TrackRow.
void ConfigureList(ControlRef list) {
    DataBrowserCustomCallbacks cb;
    InitDataBrowserCustomCallbacks(&cb);
    cb.drawItemCallback = DrawRow;
    cb.trackingCallback = TrackRow;
    SetDataBrowserCustomCallbacks(list, &cb);
    const Boolean noFrame = false;
    SetControlData(list, 0, kControlDataBrowserIncludesFrameAndFocusTag, sizeof noFrame, &noFrame);
    SetDataBrowserListViewHeaderBtnHeight(list, 0);
    DataBrowserListViewColumnDesc column{};
    column.propertyDesc = {27763, kDataBrowserCustomType, kDataBrowserListViewDefaultColumnFlags};
    column.headerBtnDesc.minimumWidth = column.headerBtnDesc.maximumWidth = 150;
    ASSERT_EQ(AddDataBrowserListViewColumn(list, &column, 0), noErr);
    SetDataBrowserTableViewGeometry(list, false, false);
    SetDataBrowserTableViewRowHeight(list, 20);
}

TEST_F(TextAndLists, AThousandRowListDrawsScrollsAndTracksTheClickedRow) {
    WindowRef w = Make();
    Rows rows;
    gRows = &rows;
    const Rect r{10, 10, 210, 160};  // 200 high: 10 rows of 20
    ControlRef list = nullptr;
    ASSERT_EQ(CreateDataBrowserControl(w, &r, kDataBrowserListView, &list), noErr);
    ConfigureList(list);
    std::vector<DataBrowserItemID> items(1000);
    for (UInt32 i = 0; i < items.size(); ++i) items[i] = i + 1;
    ASSERT_EQ(AddDataBrowserItems(list, kDataBrowserNoItem, 1000, items.data(), 0), noErr);
    SetDataBrowserHasScrollBars(list, false, true);
    UInt32 count = 0;
    GetDataBrowserItemCount(list, kDataBrowserNoItem, false, kDataBrowserItemNoState, &count);
    EXPECT_EQ(count, 1000u);

    rows.drawn.clear();
    Draw1Control(list);
    EXPECT_EQ(rows.drawn, (std::vector<DataBrowserItemID>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(Sides(rows.lastRect), Sides(Rect{190, 10, 210, 160}));

    // Scrolled to row 500 at the top; the scroll position stays within the rows' height.
    SetDataBrowserScrollPosition(list, 499 * 20, 0);
    rows.drawn.clear();
    Draw1Control(list);
    ASSERT_FALSE(rows.drawn.empty());
    EXPECT_EQ(rows.drawn.front(), 500u);
    SetDataBrowserScrollPosition(list, 1u << 30, 0);
    UInt32 top = 0;
    GetDataBrowserScrollPosition(list, &top, nullptr);
    EXPECT_EQ(top, 990u * 20);

    // A click in the row shown fifth tracks that row, its rectangle in the window's port.
    SetDataBrowserScrollPosition(list, 100 * 20, 0);
    Draw1Control(list);
    Click(Point{short(100 + 10 + 4 * 20 + 5), 150});
    Drain();
    EXPECT_EQ(rows.tracked, 105u);
    EXPECT_EQ(Sides(rows.trackedRect), Sides(Rect{90, 10, 110, 160}));
    EXPECT_EQ(rows.trackedPort, GetWindowPort(w));
    Rect cell;
    GetDataBrowserItemPartBounds(list, 105, 27763, 0, &cell);
    EXPECT_EQ(Sides(cell), Sides(Rect{90, 10, 110, 145}));  // what shows of it: the bar takes 15
    // A click in the bar below its thumb pages down; the list can be emptied.
    Click(Point{short(100 + 200), short(100 + 150)});
    Drain();
    GetDataBrowserScrollPosition(list, &top, nullptr);
    EXPECT_EQ(top, 110u * 20);
    // Two steps of the wheel towards the user scroll down six rows.
    MouseInput wheel;
    wheel.kind = kEventMouseWheelMoved;
    wheel.x = 150;
    wheel.y = 200;
    wheel.wheelDelta = -2;
    InputMouse(wheel);
    Drain();
    GetDataBrowserScrollPosition(list, &top, nullptr);
    EXPECT_EQ(top, 116u * 20);
    // Every row given the height it has draws nothing again; a new height draws what shows.
    rows.drawn.clear();
    for (DataBrowserItemID item : items)
        EXPECT_EQ(SetDataBrowserTableViewItemRowHeight(list, item, 20), noErr);
    EXPECT_TRUE(rows.drawn.empty()) << rows.drawn.size() << " rows drawn";
    ASSERT_EQ(SetDataBrowserTableViewItemRowHeight(list, 117, 30), noErr);
    ASSERT_FALSE(rows.drawn.empty());
    EXPECT_EQ(rows.drawn.front(), 117u);
    RemoveDataBrowserItems(list, kDataBrowserNoItem, 0, nullptr, 0);
    GetDataBrowserItemCount(list, kDataBrowserNoItem, false, kDataBrowserItemNoState, &count);
    EXPECT_EQ(count, 0u);
    gRows = nullptr;
}

// A tree: item 1 holds 2 and 3, and 3 holds 5; 4 is a plain row.
struct TreeLog {
    std::vector<std::string> told;
};
TreeLog* gTree = nullptr;
OSStatus TreeData(ControlRef, DataBrowserItemID item, DataBrowserPropertyID property, DataBrowserItemDataRef data,
                  Boolean) {
    if (property == kDataBrowserItemIsContainerProperty)
        return SetDataBrowserItemDataBooleanValue(data, item == 1 || item == 3);
    return noErr;
}
void TreeNotify(ControlRef c, DataBrowserItemID item, DataBrowserItemNotification message) {
    gTree->told.push_back(std::to_string(item) + (message == kDataBrowserContainerOpened   ? " opened"
                                                  : message == kDataBrowserContainerClosed ? " closed"
                                                                                           : " other"));
    if (message != kDataBrowserContainerOpened) return;
    const std::vector<DataBrowserItemID> children =
        item == 1 ? std::vector<DataBrowserItemID>{2, 3} : std::vector<DataBrowserItemID>{5};
    AddDataBrowserItems(c, item, UInt32(children.size()), children.data(), 0);
}

// A list changed while its window awaits its whole update is drawn by that update, not at each
// change first; once the window is drawn, a change draws the list at once again.
TEST_F(TextAndLists, AListChangedWhileItsWindowAwaitsItsWholeUpdateIsDrawnByThatUpdate) {
    WindowRef w = Make();
    Rows rows;
    gRows = &rows;
    const Rect r{10, 10, 210, 160};
    ControlRef list = nullptr;
    ASSERT_EQ(CreateDataBrowserControl(w, &r, kDataBrowserListView, &list), noErr);
    ConfigureList(list);
    Rect all;
    GetWindowPortBounds(w, &all);
    InvalWindowRect(w, &all);
    std::vector<DataBrowserItemID> items(20);
    for (UInt32 i = 0; i < items.size(); ++i) items[i] = i + 1;
    rows.drawn.clear();
    ASSERT_EQ(AddDataBrowserItems(list, kDataBrowserNoItem, 20, items.data(), 0), noErr);
    SetDataBrowserScrollPosition(list, 0, 0);
    EXPECT_TRUE(rows.drawn.empty()) << rows.drawn.size() << " rows drawn before the update";
    Settle();
    EXPECT_EQ(rows.drawn, (std::vector<DataBrowserItemID>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    rows.drawn.clear();
    SetDataBrowserScrollPosition(list, 5 * 20, 0);
    ASSERT_FALSE(rows.drawn.empty());
    EXPECT_EQ(rows.drawn.front(), 6u);
    gRows = nullptr;
}

TEST_F(TextAndLists, ContainerRowsOpenBelowThemselvesAndCloseWithEveryRowUnderThem) {
    WindowRef w = Make();
    TreeLog log;
    gTree = &log;
    const Rect r{10, 10, 210, 160};
    ControlRef list = nullptr;
    ASSERT_EQ(CreateDataBrowserControl(w, &r, kDataBrowserListView, &list), noErr);
    const Boolean noFrame = false;
    SetControlData(list, 0, kControlDataBrowserIncludesFrameAndFocusTag, sizeof noFrame, &noFrame);
    DataBrowserCallbacks cb;
    InitDataBrowserCallbacks(&cb);
    cb.itemDataCallback = TreeData;
    cb.itemNotificationCallback = TreeNotify;
    SetDataBrowserCallbacks(list, &cb);
    DataBrowserListViewColumnDesc column{};
    column.propertyDesc = {'name', kDataBrowserTextType, 0};
    column.headerBtnDesc.minimumWidth = 150;
    AddDataBrowserListViewColumn(list, &column, 0);
    SetDataBrowserListViewHeaderBtnHeight(list, 0);
    SetDataBrowserListViewDisclosureColumn(list, 'name', false);
    SetDataBrowserTableViewRowHeight(list, 20);
    const DataBrowserItemID top[] = {1, 4};
    ASSERT_EQ(AddDataBrowserItems(list, kDataBrowserNoItem, 2, top, 0), noErr);
    auto row_of = [&](DataBrowserItemID item) {
        Rect cell{0, 0, 0, 0};
        if (GetDataBrowserItemPartBounds(list, item, 'name', 0, &cell) != noErr) return -1;
        return (cell.top - 10) / 20;
    };
    // A press on the triangle of row 1 opens it: its children come right below it.
    Click(Point{short(100 + 10 + 10), short(100 + 10 + 5)});
    Drain();
    EXPECT_TRUE(IsDataBrowserContainerOpen(list, 1));
    EXPECT_EQ(std::vector<int>({row_of(1), row_of(2), row_of(3), row_of(4)}), std::vector<int>({0, 1, 2, 3}));
    // Item 3's triangle is one level in; its child goes below it, before item 4.
    Click(Point{short(100 + 10 + 2 * 20 + 10), short(100 + 10 + 14 + 5)});
    Drain();
    EXPECT_EQ(row_of(5), 3);
    EXPECT_EQ(row_of(4), 4);
    // A press on a row's text selects it; closing its container takes it away with the rest.
    Click(Point{short(100 + 10 + 3 * 20 + 10), short(100 + 10 + 100)});
    Drain();
    EXPECT_TRUE(IsDataBrowserItemSelected(list, 5));
    ASSERT_EQ(CloseDataBrowserContainer(list, 1), noErr);
    EXPECT_EQ(row_of(2), -1);
    EXPECT_EQ(row_of(5), -1);
    EXPECT_EQ(row_of(4), 1);
    EXPECT_FALSE(IsDataBrowserItemSelected(list, 5));
    EXPECT_FALSE(IsDataBrowserContainerOpen(list, 3));
    // A plain row does not open; an item not listed cannot be a container of rows.
    OpenDataBrowserContainer(list, 4);
    EXPECT_FALSE(IsDataBrowserContainerOpen(list, 4));
    const DataBrowserItemID orphan = 9;
    EXPECT_EQ(AddDataBrowserItems(list, 7, 1, &orphan, 0), errDataBrowserItemNotFound);
    ASSERT_EQ(OpenDataBrowserContainer(list, 1), noErr);
    const DataBrowserItemID doomed = 1;
    RemoveDataBrowserItems(list, kDataBrowserNoItem, 1, &doomed, 0);
    UInt32 count = 0;
    GetDataBrowserItemCount(list, kDataBrowserNoItem, false, kDataBrowserItemNoState, &count);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(log.told, (std::vector<std::string>{"1 opened", "3 opened", "5 other", "1 closed", "1 opened"}));
    gTree = nullptr;
}

struct Loop {
    WindowRef window = nullptr;
    std::vector<UInt32> commands;
};
OSStatus QuitOnCommand(EventHandlerCallRef, EventRef e, void* data) {
    auto* l = static_cast<Loop*>(data);
    HICommand c{};
    GetEventParameter(e, kEventParamDirectObject, typeHICommand, nullptr, sizeof c, nullptr, &c);
    l->commands.push_back(c.commandID);
    if (c.commandID != kHICommandOK && c.commandID != kHICommandCancel) return eventNotHandledErr;
    QuitAppModalLoopForWindow(l->window);
    return noErr;
}

TEST_F(TextAndLists, AWindowModalLoopEndsByItsDefaultAndCancelButtonsAndByTheAnswerer) {
    WindowRef other = Make();
    WindowRef w = Window(kMovableModalWindowClass, Rect{150, 150, 300, 400},
                         kWindowStandardHandlerAttribute);
    SelectWindow(w);
    Settle();
    const Rect ok{100, 150, 120, 230}, cancel{100, 60, 120, 140};
    ControlRef okb = nullptr, cancelb = nullptr;
    CreatePushButtonControl(w, &ok, CF("OK"), &okb);
    CreatePushButtonControl(w, &cancel, CF("Cancel"), &cancelb);
    SetControlCommandID(okb, kHICommandOK);
    SetControlCommandID(cancelb, kHICommandCancel);
    SetWindowDefaultButton(w, okb);
    SetWindowCancelButton(w, cancelb);
    Loop loop{w, {}};
    const EventTypeSpec cmd{kEventClassCommand, kEventCommandProcess};
    InstallEventHandler(GetWindowEventTarget(w), QuitOnCommand, 1, &cmd, &loop, nullptr);

    struct Case {
        UInt8 code, ch;
        UInt32 expected;
    };
    for (const Case& c : {Case{kVK_Return, '\r', kHICommandOK}, Case{0x4C, 0x03, kHICommandOK},
                          Case{kVK_Escape, 0x1B, kHICommandCancel}}) {
        loop.commands.clear();
        InputKey(KeyInput{kEventRawKeyDown, c.code, c.ch, c.ch, 0});
        EXPECT_EQ(RunAppModalLoopForWindow(w), noErr);
        EXPECT_EQ(loop.commands, std::vector<UInt32>{c.expected});
    }
    // A click on the Cancel button ends it too; one in the other window is refused.
    loop.commands.clear();
    Click(Point{350, 450});
    Click(Point{260, 250});
    EXPECT_EQ(RunAppModalLoopForWindow(w), noErr);
    EXPECT_EQ(loop.commands, std::vector<UInt32>{kHICommandCancel});
    EXPECT_EQ(FrontNonFloatingWindow(), w);
    (void)other;
    // With the clock stopped and nothing more to come, the loop does not wait for ever.
    EXPECT_EQ(RunAppModalLoopForWindow(w), eventLoopTimedOutErr);
    // Nor while a focused field's caret blinks.
    const Rect fr{20, 20, 42, 120};
    ControlRef field = nullptr;
    CreateEditUnicodeTextControl(w, &fr, nullptr, false, nullptr, &field);
    SetKeyboardFocus(w, field, kControlEditTextPart);
    EXPECT_EQ(RunAppModalLoopForWindow(w), eventLoopTimedOutErr);
    DisposeControl(field);

    // The answerer ends it as it ends a dialog: 1 the default button, 2 the cancel button.
    DialogAnswerer answers;
    answers.PressButton(AskKind::Dialog, 1).PressButton(AskKind::Dialog, 2);
    loop.commands.clear();
    EXPECT_EQ(RunAppModalLoopForWindow(w), noErr);
    EXPECT_EQ(RunAppModalLoopForWindow(w), noErr);
    EXPECT_EQ(loop.commands, (std::vector<UInt32>{kHICommandOK, kHICommandCancel}));
    EXPECT_TRUE(answers.failures().empty());
    ASSERT_EQ(answers.asked().size(), 2u);
    EXPECT_EQ(answers.asked()[0].lines, (std::vector<std::string>{"1 \"OK\"", "2 \"Cancel\""}));

    // Left to the input, the loop runs on the events injected: a click on OK ends it.
    answers.AnswerByInput();
    loop.commands.clear();
    Click(Point{260, 340});
    EXPECT_EQ(RunAppModalLoopForWindow(w), noErr);
    EXPECT_EQ(loop.commands, std::vector<UInt32>{kHICommandOK});
    EXPECT_TRUE(answers.failures().empty());
    EXPECT_EQ(answers.asked().size(), 3u);
    EXPECT_EQ(answers.pending(), 0u);
}

TEST_F(TextAndLists, AHelpTagShowsAfterTheDelayAndGoesWhenTheMouseLeaves) {
    WindowRef w = Make();
    const Rect r{20, 20, 40, 100};
    ControlRef b = nullptr;
    CreatePushButtonControl(w, &r, CF("Brush"), &b);
    HMHelpContentRec help;
    help.content[kHMMinimumContentIndex].contentType = kHMCFStringContent;
    help.content[kHMMinimumContentIndex].tagCFString = CF("Chooses the brush");
    help.content[kHMMaximumContentIndex].contentType = kHMNoContent;
    ASSERT_EQ(HMSetControlHelpContent(b, &help), noErr);
    // The control keeps its own reference to the text.
    HMSetTagDelay(500);

    EventRecord e;
    Mouse(kEventMouseMoved, 130, 125);
    WaitNextEvent(everyEvent, &e, 24, nullptr);  // 0.4 s
    EXPECT_FALSE(HMShownTag(nullptr, nullptr));
    WaitNextEvent(everyEvent, &e, 12, nullptr);  // 0.6 s
    std::string text;
    Rect tag;
    ASSERT_TRUE(HMShownTag(&text, &tag));
    EXPECT_EQ(text, "Chooses the brush");
    EXPECT_GE(tag.top, 140);  // below the button
    // Moving within the button keeps it; leaving the button takes it away.
    Mouse(kEventMouseMoved, 150, 130);
    EXPECT_TRUE(HMShownTag(nullptr, nullptr));
    Mouse(kEventMouseMoved, 300, 300);
    EXPECT_FALSE(HMShownTag(nullptr, nullptr));
    WaitNextEvent(everyEvent, &e, 60, nullptr);
    EXPECT_FALSE(HMShownTag(nullptr, nullptr));

    // A tag shown for a hot rectangle goes when the mouse leaves it; a disposed control's
    // tag never shows.
    help.content[0].tagCFString = CF("Here");
    help.absHotRect = Rect{290, 290, 310, 310};
    ASSERT_EQ(HMDisplayTag(&help), noErr);
    EXPECT_TRUE(HMShownTag(&text, nullptr));
    EXPECT_EQ(text, "Here");
    Mouse(kEventMouseMoved, 320, 300);
    EXPECT_FALSE(HMShownTag(nullptr, nullptr));
    Mouse(kEventMouseMoved, 130, 125);
    DisposeControl(b);
    WaitNextEvent(everyEvent, &e, 60, nullptr);
    EXPECT_FALSE(HMShownTag(nullptr, nullptr));
}

// A picture button is a pane that follows the mouse itself and answers no hit test: its help
// shows where it stands all the same.
TEST_F(TextAndLists, AHelpTagShowsOverAPaneThatAnswersNoHitTest) {
    WindowRef w = Make();
    const Rect r{20, 20, 56, 44};
    ControlRef pane = nullptr;
    ASSERT_EQ(CreateUserPaneControl(w, &r, 0, &pane), noErr);
    HMHelpContentRec help;
    help.content[kHMMinimumContentIndex].contentType = kHMCFStringContent;
    help.content[kHMMinimumContentIndex].tagCFString = CF("Open Brush Drawer");
    help.content[kHMMaximumContentIndex].contentType = kHMNoContent;
    ASSERT_EQ(HMSetControlHelpContent(pane, &help), noErr);
    HMSetTagDelay(500);
    ControlRef hit = nullptr;
    Mouse(kEventMouseMoved, 130, 125);
    FindControl(Point{30, 30}, w, &hit);
    EXPECT_EQ(hit, nullptr);  // no part of it is hit
    EventRecord e;
    WaitNextEvent(everyEvent, &e, 36, nullptr);
    std::string text;
    ASSERT_TRUE(HMShownTag(&text, nullptr));
    EXPECT_EQ(text, "Open Brush Drawer");
    // Hidden, it has no tag.
    Mouse(kEventMouseMoved, 300, 300);
    HideControl(pane);
    Mouse(kEventMouseMoved, 130, 125);
    WaitNextEvent(everyEvent, &e, 36, nullptr);
    EXPECT_FALSE(HMShownTag(nullptr, nullptr));
}

}  // namespace

namespace {

TEST_F(TextAndLists, AGroupBoxCarriesWhatIsEmbeddedInItAndASeparatorDrawsALine) {
    WindowRef w = Make();
    const Rect box{20, 20, 120, 220}, inside{50, 40, 70, 120}, line{150, 20, 151, 220};
    ControlRef group = nullptr, label = nullptr, sep = nullptr;
    ASSERT_EQ(CreateGroupBoxControl(w, &box, CF("Size"), true, &group), noErr);
    ASSERT_EQ(CreateStaticTextControl(w, &inside, CF("Radius"), nullptr, &label), noErr);
    ASSERT_EQ(EmbedControl(label, group), noErr);
    MoveControl(group, 30, 40);
    Rect moved;
    GetControlBounds(label, &moved);
    EXPECT_EQ(moved.left, 50);  // moved along with its box
    EXPECT_EQ(moved.top, 70);
    HideControl(group);
    ControlRef hit = nullptr;
    FindControl(Point{75, 60}, w, &hit);
    EXPECT_EQ(hit, nullptr);
    ShowControl(group);
    ASSERT_EQ(CreateSeparatorControl(w, &line, &sep), noErr);
    Draw1Control(sep);
    const PixMap* pm = *GetPortPixMap(GetWindowPort(w));
    EXPECT_NE(GetPixel32(pm, 100, 150) & 0xFFFFFF, 0xFFFFFFu);
    // A one-line label's best rectangle is its text's width and one line high.
    Rect best;
    GetBestControlRect(label, &best, nullptr);
    EXPECT_EQ(best.right - best.left, ThemeFontTextWidth(kThemeSystemFont, "Radius"));
    EXPECT_LT(best.bottom - best.top, 24);
    DisposeControl(group);  // and the label with it
    EXPECT_EQ(CountControls(w), 1);
    // With no field to move between, Tab is left to the program.
    InputKey(KeyInput{kEventRawKeyDown, kVK_Tab, '\t', '\t', 0});
    const EventRecord e = Next();
    EXPECT_EQ(e.what, keyDown);
    EXPECT_EQ(e.message & charCodeMask, UInt32('\t'));
}

}  // namespace

namespace {

TEST_F(TextAndLists, AFieldOfAPaletteTakesTheKeysUntilAClickElsewhere) {
    WindowRef doc = Make();
    WindowRef palette = Window(kFloatingWindowClass, Rect{100, 600, 200, 800},
                               kWindowStandardHandlerAttribute);
    const Rect r{20, 20, 42, 120};
    ControlRef field = nullptr;
    ASSERT_EQ(CreateEditUnicodeTextControl(palette, &r, nullptr, false, nullptr, &field), noErr);
    Click(Point{130, 650});  // into the field
    Drain();
    EXPECT_EQ(GetUserFocusWindow(), palette);
    Type(0x13, '2');
    EXPECT_EQ(Text(field), "2");
    // A click in the document gives the keys back to it.
    Click(Point{300, 300});
    Drain();
    EXPECT_EQ(GetUserFocusWindow(), doc);
    InputKey(KeyInput{kEventRawKeyDown, 0x13, '2', '2', 0});
    EXPECT_EQ(Next().what, keyDown);
    EXPECT_EQ(Text(field), "2");
}

}  // namespace
