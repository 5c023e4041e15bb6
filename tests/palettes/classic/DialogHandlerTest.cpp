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
#include "platform/testing/Answerer.h"
#include "platform/testing/ProgramResources.h"
#include "platform/ui/Dialogs.h"

namespace {

const unsigned char* P(const char* text) {
    static unsigned char b[4][256];
    static int next = 0;
    unsigned char* out = b[next++ % 4];
    out[0] = UInt8(std::strlen(text));
    std::memcpy(out + 1, text, out[0]);
    return out;
}

class KitDialog : public CDialogHandler {
public:
    KitDialog() : CDialogHandler(3101, nullptr, nullptr, nullptr), tabs(this) {
        if (!dialog()) return;
        RegisterSlider(3, 4, &size, 0.0, 1.0, "Size", 0.01);
        tabs.Init(0, 0, 0, 0, 0, 0, 0);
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
    static void Key(UInt8 ch) {
        KeyInput k;
        k.kind = kEventRawKeyDown;
        k.charCode = ch;
        k.unicode = ch;
        InputKey(k);
        k.kind = kEventRawKeyUp;
        InputKey(k);
    }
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
        if (c.valid) EXPECT_DOUBLE_EQ(v, c.value) << c.text;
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
