/*
 * Builds dialog, alert and item list templates byte by byte, stores them as resources in a
 * temporary file, and runs the dialogs and alerts made from them or from code. User input comes in
 * two ways: as keys and clicks queued before the modal call, or as answers scripted in a
 * DialogAnswerer, which also records what was shown. The first fixture supplies the test
 * templates, the parameter texts and a reset alert stage, so its tests share one set of item
 * numbers. The second opens the program's own resources and checks that their texts are filled in
 * the same way.
 */
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "SourceTree.h"
#include "platform/core/MacMemory.h"
#include "platform/dnd/Scrap.h"
#include "platform/events/EventTestSupport.h"
#include "platform/events/KeyCodes.h"
#include "platform/qd/QDRects.h"
#include "platform/qd/QDText.h"
#include "platform/resources/Resources.h"
#include "platform/system/Sound.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ProgramResources.h"
#include "tests/support/platform/TempFolder.h"
#include "tests/support/platform/WindowTesting.h"
#include "platform/ui/DataBrowser.h"
#include "platform/ui/Dialogs.h"

namespace {

// Resource numbers are big-endian, so the high byte goes in first: 77 becomes 0x00, 0x4D. Going
// through UInt16 keeps the bit pattern of a negative number, so -1 becomes 0xFF, 0xFF.
void Put16(std::vector<UInt8>& b, int v) {
    b.push_back(UInt8(UInt16(v) >> 8));
    b.push_back(UInt8(v));
}
void PutRect(std::vector<UInt8>& b, Rect r) {
    Put16(b, r.top);
    Put16(b, r.left);
    Put16(b, r.bottom);
    Put16(b, r.right);
}

// Gives 21 fixed bytes and then the title, so "Hi" makes 23. An empty title still has its length
// byte, 0; a title may be at most 255 bytes long because that length is a single byte.
std::vector<UInt8> Dlog(Rect bounds, short procID, bool visible, short items, const std::string& title) {
    std::vector<UInt8> b;
    PutRect(b, bounds);
    Put16(b, procID);
    b.push_back(visible);
    // A pad byte, the go-away flag (off) and another pad byte: each flag fills only the high half
    // of a two-byte field.
    b.push_back(0);
    b.push_back(0);
    b.push_back(0);
    // The high half of the four-byte refCon; the low half follows.
    Put16(b, 0);
    Put16(b, 77);  // refCon 77
    Put16(b, items);
    b.push_back(UInt8(title.size()));
    b.insert(b.end(), title.begin(), title.end());
    return b;
}

// Twelve bytes in all: eight for the bounds, two for the item list's ID and two for the stages.
// The parsing test relies on this size when it offers 11 bytes and expects a refusal.
std::vector<UInt8> Alrt(Rect bounds, short items, UInt16 stages) {
    std::vector<UInt8> b;
    PutRect(b, bounds);
    Put16(b, items);
    Put16(b, stages);
    return b;
}

DialogItemTemplate ItemOf(short type, Rect r, const std::string& text = "") {
    DialogItemTemplate t;
    t.type = type;
    t.bounds = r;
    t.text = text;
    return t;
}

// The templates of these tests go into a resource file of their own.
void Keep(ResType type, short id, const std::vector<UInt8>& bytes) {
    // PtrToHand makes a new handle holding a copy of the bytes, and AddResource gives that handle
    // to the current resource file, so it is not disposed of here. A resource file must therefore
    // be open before this is called. A failed assertion leaves only this helper; the caller goes
    // on with the failure recorded.
    Handle h = nullptr;
    PtrToHand(bytes.data(), &h, long(bytes.size()));
    AddResource(h, type, id, nullptr);
    ASSERT_EQ(ResError(), noErr);
}

// The dialog has ID 200 and the alert ID 10, each with an item list of the same number. Nothing is
// stored under 999 or 11, which the tests use to ask for a template that does not exist.
class DialogManager : public EventsFixture {
protected:
    // The order matters: the event state comes first, then the file is created and opened so that
    // Keep has somewhere to add its resources. The alert stage is reset because it carries over
    // from one alert to the next, and would otherwise carry over between tests.
    void SetUp() override {
        EventsFixture::SetUp();
        FSSpec spec{};
        std::strcpy(spec.parentPath, folder.path().c_str());
        // A Pascal string: the length byte 9 and then nine characters, hence ten bytes copied and
        // no terminating zero.
        std::memcpy(spec.name, "\x09" "test.rsrc", 10);
        ASSERT_EQ(FSpCreateResFile(&spec, 'LMVR', 'rsrc', 0), noErr);
        ASSERT_NE(FSpOpenResFile(&spec, fsRdWrPerm), kResFileNotOpened);
        ResetAlertStage();
        // Items are numbered from 1 in the order listed, and the tests use these numbers: 1 OK, 2
        // Cancel, 3 the static text, 4 the edit field, 5 the check box. Inserting an item anywhere
        // but at the end renumbers those after it. Several tests also probe pixels worked out from
        // these boxes.
        const std::vector<DialogItemTemplate> items = {
            ItemOf(kButtonDialogItem, Rect{80, 200, 100, 260}, "OK"),
            ItemOf(kButtonDialogItem, Rect{80, 120, 100, 180}, "Cancel"),
            ItemOf(statText | itemDisable, Rect{10, 10, 40, 260}, "Save ^0 before ^1?"),
            ItemOf(editText, Rect{50, 10, 66, 120}, "12"),
            ItemOf(kCheckBoxDialogItem, Rect{50, 140, 66, 260}, "Again"),
        };
        Keep(FOUR_CHAR_CODE("DITL"), 200, BuildItemList(items));
        Keep(FOUR_CHAR_CODE("DLOG"), 200, Dlog(Rect{200, 300, 310, 580}, dBoxProc, true, 200, "Sizes"));
        const std::vector<DialogItemTemplate> alert = {
            ItemOf(kButtonDialogItem, Rect{60, 200, 80, 260}, "Save"),
            ItemOf(kButtonDialogItem, Rect{60, 120, 80, 180}, "Cancel"),
            ItemOf(kButtonDialogItem, Rect{60, 20, 80, 100}, "Don't Save"),
            ItemOf(statText | itemDisable, Rect{10, 60, 50, 260}, "Save changes to \"^0\"?"),
        };
        Keep(FOUR_CHAR_CODE("DITL"), 10, BuildItemList(alert));
        // Stage 1: default item 1, one beep; stage 2: default item 2, no beep.
        Keep(FOUR_CHAR_CODE("ALRT"), 10, Alrt(Rect{100, 100, 190, 380}, 10, 0x0081 | 0x0004 | 0x0040));
        // Sets ^0 to "Picture" and ^1 to "closing", so item 3 of the dialog reads "Save Picture
        // before closing?". The length byte is a separate literal because a hex escape takes in
        // the hex digits after it: the "c" of "closing" would become part of the number.
        ParamText(reinterpret_cast<ConstStr255Param>("\x07" "Picture"),
                  reinterpret_cast<ConstStr255Param>("\x07" "closing"), nullptr, nullptr);
    }
    void TearDown() override {
        CloseAllResFiles();
        EventsFixture::TearDown();
    }
    // As a member it is made before SetUp needs its path and lasts until after TearDown has closed
    // the resource file inside it.
    TestTempFolder folder;
    // Whether anything but white is drawn in r of the dialog's port.
    static bool Inked(DialogRef d, Rect r) {
        // Reads the port's pixels directly. The right and bottom edges of r are left out, as in
        // any QuickDraw rectangle, and the mask drops the top byte of the pixel so that only its
        // color counts.
        const PixMap* pm = *GetPortPixMap(GetDialogPort(d));
        for (short v = r.top; v < r.bottom; ++v)
            for (short h = r.left; h < r.right; ++h)
                if ((GetPixel32(pm, h, v) & 0xFFFFFF) != 0xFFFFFF) return true;
        return false;
    }
    // Queues a key press and its release; nothing acts on them until a modal call takes events.
    // The key code may stay 0 when a test goes by the character alone, while Return, Escape and
    // Command-C pass their real codes.
    static void Key(UInt8 ch, UInt8 code = 0, UInt32 mods = 0) {
        KeyInput k;
        k.kind = kEventRawKeyDown;
        k.charCode = ch;
        k.keyCode = code;
        k.unicode = ch;
        k.modifiers = mods;
        InputKey(k);
        k.kind = kEventRawKeyUp;
        InputKey(k);
    }
};

TEST_F(DialogManager, TemplatesAreReadAndBadOnesRefused) {
    const std::vector<UInt8> dlog = Dlog(Rect{1, 2, 3, 4}, movableDBoxProc, false, 9, "Hi");
    DialogTemplate d;
    ASSERT_TRUE(ParseDialogTemplate(dlog.data(), dlog.size(), d));
    EXPECT_EQ(d.bounds.right, 4);
    EXPECT_EQ(d.procID, movableDBoxProc);
    EXPECT_FALSE(d.visible);
    EXPECT_EQ(d.refCon, 77);
    EXPECT_EQ(d.itemsID, 9);
    EXPECT_EQ(d.title, "Hi");
    // 22 of the 23 bytes: the length byte still says 2, but only the "H" is there.
    EXPECT_FALSE(ParseDialogTemplate(dlog.data(), dlog.size() - 1, d));  // title cut short
    const std::vector<UInt8> alrt = Alrt(Rect{0, 0, 10, 10}, 5, 0x7777);
    AlertTemplate a;
    ASSERT_TRUE(ParseAlertTemplate(alrt.data(), alrt.size(), a));
    EXPECT_EQ(a.stages, 0x7777);
    EXPECT_FALSE(ParseAlertTemplate(alrt.data(), 11, a));
    std::vector<DialogItemTemplate> items = {ItemOf(kButtonDialogItem, Rect{1, 2, 3, 4}, "OK"),
                                             ItemOf(iconItem, Rect{5, 6, 7, 8})};
    items[1].resourceID = 128;
    std::vector<UInt8> ditl = BuildItemList(items);
    std::vector<DialogItemTemplate> back;
    ASSERT_TRUE(ParseItemList(ditl.data(), ditl.size(), back));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].text, "OK");
    EXPECT_EQ(back[1].resourceID, 128);
    // Cuts the list at each possible length, from nothing to one byte short, so the cut falls
    // inside the count, a box, a text and a resource ID in turn.
    for (size_t n = 0; n < ditl.size(); ++n)
        EXPECT_FALSE(ParseItemList(ditl.data(), n, back)) << n << " bytes";
    // The list opens with its item count less one. Two items give 0x0001, and changing the high
    // byte makes that 0x7F01, or 32514 items, so the parser has to check the count against the
    // bytes it was given.
    ditl[0] = 0x7F;  // a count the bytes cannot hold
    EXPECT_FALSE(ParseItemList(ditl.data(), ditl.size(), back));
}

TEST_F(DialogManager, ADialogFromItsTemplatesAnsweredAndRecorded) {
    // A window reference of -1 asks for the new window to be placed in front of the others.
    DialogRef d = GetNewDialog(200, nullptr, reinterpret_cast<WindowRef>(-1));
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(IsWindowVisible(GetDialogWindow(d)));
    EXPECT_EQ(GetWRefCon(GetDialogWindow(d)), 77);
    EXPECT_EQ(CountDITL(d), 5);
    EXPECT_EQ(GetDialogKeyboardFocusItem(d), 4);
    DialogAnswerer answerer;
    // The scripted answer types into item 4, clicks item 5 and then presses button 1. ModalDialog
    // gives back 5 on its first call and 1 on its second, so one answer spans the whole loop.
    Answer a;
    a.kind = AskKind::Dialog;
    a.itemTexts = {{4, "250"}};
    a.clicks = {5};
    a.button = 1;
    answerer.Then(a);
    std::vector<DialogItemIndex> hits;
    DialogItemIndex hit = 0;
    do {
        ModalDialog(nullptr, &hit);
        hits.push_back(hit);
        // A hit on a check box only reports the item; the caller has to flip its value, as a
        // program would do in its own loop.
        if (hit == 5) {
            ControlRef box;
            GetDialogItemAsControl(d, 5, &box);
            SetControlValue(box, !GetControlValue(box));
        }
    } while (hit != 1 && hit != 2);
    EXPECT_EQ(hits, (std::vector<DialogItemIndex>{5, 1}));
    EXPECT_EQ(GetDialogItemString(d, 4), "250");
    DialogItemType type;
    Handle h;
    Rect box;
    GetDialogItem(d, 4, &type, &h, &box);
    // Item 4 is read a second way, through its handle, to show that both calls see the same text.
    // The result is a Pascal string, so its length is in text[0] and its characters start at text
    // + 1.
    Str255 text;
    GetDialogItemText(h, text);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "250");
    // One question is recorded although ModalDialog was called twice. Its lines hold the dialog as
    // it was before the answer, so item 4 still shows "12" and not "250".
    ASSERT_EQ(answerer.asked().size(), 1u);
    const Asked& q = answerer.asked()[0];
    EXPECT_EQ(q.title, "Sizes");
    EXPECT_EQ(q.detail, "dialog 200");
    EXPECT_EQ(q.lines, (std::vector<std::string>{
                           "1 button \"OK\" (default)", "2 button \"Cancel\"",
                           "3 text \"Save Picture before closing?\" (disabled)",
                           "4 edit text \"12\"", "5 check box \"Again\""}));
    EXPECT_TRUE(answerer.failures().empty());
    DisposeDialog(d);
}

TEST_F(DialogManager, AnUnansweredDialogFailsWithWhatItShowed) {
    DialogRef d = GetNewDialog(200, nullptr, nullptr);
    // With nothing scripted, the answerer ends the dialog through its cancel item, so this line is
    // what makes the hit below come out as 2.
    SetDialogCancelItem(d, 2);
    DialogAnswerer answerer;
    DialogItemIndex hit = 0;
    ModalDialog(nullptr, &hit);
    EXPECT_EQ(hit, 2);
    ASSERT_EQ(answerer.failures().size(), 1u);
    EXPECT_NE(answerer.failures()[0].find("Save Picture before closing?"), std::string::npos);
    EXPECT_NE(answerer.failures()[0].find("no answer was scripted"), std::string::npos);
    DisposeDialog(d);
    EXPECT_EQ(GetNewDialog(999, nullptr, nullptr), nullptr);
}

// A modal filter: returning true ends the modal call with the item it has set, while false leaves
// the event to the dialog's usual handling.
Boolean DToThree(DialogRef, EventRecord* e, DialogItemIndex* item) {
    if (e->what == keyDown && (e->message & charCodeMask) == 'd') {
        *item = 3;
        return true;
    }
    return false;
}

// While a dialog is up, a window behind it that waits for an update is handed to the dialog's
// filter, which draws it: the document and palettes are not left undrawn until the dialog closes.
TEST_F(DialogManager, TheModalLoopHandsTheFilterTheUpdatesOfWindowsBehind) {
    // Static because the filter below is a lambda passed as a plain function pointer, which cannot
    // capture locals. The count is set back to 0 since a static keeps its value if the test is run
    // again in the same process.
    static WindowRef behind = nullptr;
    static int drawn = 0;
    drawn = 0;
    const Rect content{60, 40, 400, 600};
    ASSERT_EQ(
        CreateNewWindow(kDocumentWindowClass, kWindowStandardDocumentAttributes, &content, &behind),
        noErr);
    ShowWindow(behind);
    DialogRef d = GetNewDialog(200, nullptr, reinterpret_cast<WindowRef>(-1));
    Rect all;
    GetWindowPortBounds(behind, &all);
    // Done after the dialog is up, so that the whole of the window behind is waiting for an update
    // when the modal loop starts.
    InvalWindowRect(behind, &all);
    auto filter = [](DialogRef, EventRecord* e, DialogItemIndex* item) -> Boolean {
        if (e->what == updateEvt && reinterpret_cast<WindowRef>(e->message) == behind) {
            // This pair empties the window's update region. Without it the same update event would
            // keep coming back and the count would pass 1.
            BeginUpdate(behind);
            EndUpdate(behind);
            ++drawn;
            return false;
        }
        if (e->what == keyDown && (e->message & charCodeMask) == 'q') {
            *item = 1;
            return true;
        }
        return false;
    };
    // Queued first so that the loop has a way to end. A count of 1 afterwards shows that the
    // update reached the filter before this key ended the dialog.
    Key('q');
    DialogItemIndex hit = 0;
    ModalDialog(filter, &hit);
    EXPECT_EQ(hit, 1);
    EXPECT_EQ(drawn, 1);
    EXPECT_FALSE(update_pending(behind));
    DisposeDialog(d);
    DisposeWindow(behind);
}

// Each key handled by the field ends one modal call with hit 4, so every key is followed by its
// own call. The field goes from "12" to "4", "40", back to "4" with backspace, and then to "45".
// Return gives the default item 1 and Escape the cancel item 2 set here. The "d" gives 3 because
// the filter sees it before the field can type it.
TEST_F(DialogManager, TheModalLoopTypesChoosesByKeyAndAsksTheFilterFirst) {
    DialogRef d = GetNewDialog(200, nullptr, nullptr);
    SetDialogCancelItem(d, 2);
    DialogItemIndex hit = 0;
    // The edit item starts with all its text selected: typing replaces it.
    Key('4');
    ModalDialog(nullptr, &hit);
    EXPECT_EQ(hit, 4);
    Key('0');
    ModalDialog(nullptr, &hit);
    Key(0x08);  // backspace
    ModalDialog(nullptr, &hit);
    Key('5');
    ModalDialog(nullptr, &hit);
    EXPECT_EQ(GetDialogItemString(d, 4), "45");
    Key(0x0D, kVK_Return);
    ModalDialog(nullptr, &hit);
    EXPECT_EQ(hit, 1);
    Key(0x1B, kVK_Escape);
    ModalDialog(nullptr, &hit);
    EXPECT_EQ(hit, 2);
    Key('d');
    ModalDialog(DToThree, &hit);
    EXPECT_EQ(hit, 3);
    // A click on the check box is tracked and chosen.
    Rect content;
    GetWindowBounds(GetDialogWindow(d), kWindowContentRgn, &content);
    // 58 down and 150 across falls inside the check box at 50, 140, 66, 260; the content's corner
    // is added because clicks are given in global coordinates.
    Click(Point{short(content.top + 58), short(content.left + 150)});
    ModalDialog(nullptr, &hit);
    EXPECT_EQ(hit, 5);
    DisposeDialog(d);
}

TEST_F(DialogManager, DialogsDrawIntoTheirPorts) {
    DialogRef d = GetNewDialog(200, nullptr, nullptr);
    // The first checks run with no DrawDialog call, so they show that making a visible dialog also
    // draws it. OK lies at 80, 200, 100, 260, and its ring is looked for in a strip starting 4
    // pixels outside that box; the same strip around Cancel must be blank.
    auto inked = [d](Rect r) { return Inked(d, r); };
    EXPECT_TRUE(inked(Rect{10, 10, 40, 260}));   // the static text
    EXPECT_TRUE(inked(Rect{76, 196, 78, 264}));  // the default button's ring
    EXPECT_FALSE(inked(Rect{76, 116, 78, 184})); // none round the other button
    EXPECT_FALSE(inked(Rect{105, 0, 110, 280}));  // below the ring
    HideDialogItem(d, 3);
    Rect box;
    GetDialogItem(d, 3, nullptr, nullptr, &box);
    // Hiding an item moves its box far to the right, out of the window, and a left edge this large
    // is the sign of it. The box's old place can then be checked for leftover ink after a full
    // drawing.
    EXPECT_GE(box.left, 8192);
    DrawDialog(d);
    EXPECT_FALSE(inked(Rect{10, 10, 40, 260}));
    DisposeDialog(d);
}

// A list made on the dialog's window, no item of its own, shows with the dialog's first drawing
// and every full one after, not only once something redraws it.
TEST_F(DialogManager, AListMadeOnTheDialogsWindowIsDrawnWithTheDialog) {
    DialogRef d = GetNewDialog(200, nullptr, nullptr);
    // Lies above the static text, whose box starts at row 10, so ink in row 0 can come only from
    // the list. The list belongs to the window and goes away with the dialog.
    const Rect frame{0, 0, 8, 270};
    ControlRef list = nullptr;
    ASSERT_EQ(CreateDataBrowserControl(GetDialogWindow(d), &frame, kDataBrowserListView, &list),
              noErr);
    DrawDialog(d);
    EXPECT_TRUE(Inked(d, Rect{0, 0, 1, 270}));  // its frame's top edge
    DisposeDialog(d);
}

// A static text set to something else is drawn afresh, to nothing too: no letter of the text
// before stays (a mover's label emptied when a renamed item's selection goes).
TEST_F(DialogManager, AStaticTextSetEmptyLeavesNothingOfItsOldText) {
    DialogRef d = GetNewDialog(200, nullptr, nullptr);
    auto inked = [d](Rect r) { return Inked(d, r); };
    const Rect text{10, 10, 40, 260};
    SetDialogItemString(d, 3, "Old Name");
    // Checked before the text is emptied, so that the blank box below proves an erasure and not a
    // text that was never drawn.
    EXPECT_TRUE(inked(text));
    SetDialogItemString(d, 3, "");
    EXPECT_FALSE(inked(text));
    DisposeDialog(d);
}

// A field's frame and focus ring lie outside its box: hiding or showing it redraws them too,
// so a tab's field leaves no frame behind on the next tab.
TEST_F(DialogManager, HidingAFieldRedrawsItsFrameAndRing) {
    DialogRef d = GetNewDialog(200, nullptr, nullptr);
    WindowRef w = GetDialogWindow(d);
    RgnHandle update = NewRgn();
    Rect content;
    GetWindowBounds(w, kWindowContentRgn, &content);
    // Takes a point in the dialog's coordinates and asks for the update region anew each time,
    // since the handle holds only a copy from the last request.
    auto pending = [&](short v, short h) {  // the region is global
        GetWindowRegion(w, kWindowUpdateRgn, update);
        return PtInRgn(Point{short(content.top + v), short(content.left + h)}, update) != 0;
    };
    // Empties the update region left over from the dialog's creation, so that whatever is pending
    // later comes from hiding the field. The second pair does the same before it is shown again.
    BeginUpdate(w);
    EndUpdate(w);
    EXPECT_FALSE(pending(47, 60));
    HideDialogItem(d, 4);  // the field at 50, 10, 66, 120
    EXPECT_TRUE(pending(47, 60));
    // The field ends at 66, 120, so this point is 2 pixels below and 2 to the right of it, outside
    // the box but within the ring. The other points lie 3 pixels above it.
    EXPECT_TRUE(pending(68, 122));
    BeginUpdate(w);
    EndUpdate(w);
    ShowDialogItem(d, 4);
    EXPECT_TRUE(pending(47, 8));
    DisposeRgn(update);
    DisposeDialog(d);
}

// The stages make up 0xC5, with the first stage in the lowest four bits. There, 5 has its top bit
// clear for default item 1 and its low two bits give one beep; C has the top bit set for default
// item 2 and no beep. GetAlertStage counts from 0, so it reads 0, 1 and 2 after the three alerts,
// which share one count although their kinds differ.
TEST_F(DialogManager, AlertsClimbTheirStagesAndShowTheParameterTexts) {
    DialogAnswerer answerer;
    answerer.PressButton(AskKind::Alert, 3).PressButton(AskKind::Alert, 1).Cancel(AskKind::Alert);
    // The beep count runs on from whatever came before, so only the difference from this value is
    // tested.
    const long beeps = SysBeepCount();
    EXPECT_EQ(CautionAlert(10, nullptr), 3);
    EXPECT_EQ(SysBeepCount(), beeps + 1);
    EXPECT_EQ(GetAlertStage(), 0);
    ASSERT_EQ(answerer.asked().size(), 1u);
    EXPECT_EQ(answerer.asked()[0].title, "caution alert 10");
    EXPECT_EQ(answerer.asked()[0].lines[0], "1 button \"Save\" (default)");
    EXPECT_EQ(answerer.asked()[0].lines[3], "4 text \"Save changes to \"Picture\"?\" (disabled)");
    EXPECT_EQ(StopAlert(10, nullptr), 1);
    EXPECT_EQ(GetAlertStage(), 1);
    EXPECT_EQ(answerer.asked()[1].lines[1], "2 button \"Cancel\" (default)");
    EXPECT_EQ(SysBeepCount(), beeps + 1);
    EXPECT_EQ(NoteAlert(10, nullptr), 2);  // cancelled
    EXPECT_EQ(GetAlertStage(), 2);
    EXPECT_EQ(NoteAlert(11, nullptr), -1);  // no such template
    EXPECT_TRUE(answerer.failures().empty());
    EXPECT_EQ(answerer.pending(), 0u);
}

// Copy in an alert puts what it says on the clipboard, its parameter texts filled in; the alert
// stays until it is answered.
TEST_F(DialogManager, CopyInAnAlertTakesItsMessage) {
    // Emptied first, so that any text found afterwards must have come from the alert.
    ClearCurrentScrap();
    Key('c', kVK_ANSI_C, cmdKey);
    // Return is queued behind the copy. It gives 1 only if Command-C left the alert open, since it
    // is the default button of the first stage.
    Key(0x0D, kVK_Return);
    EXPECT_EQ(CautionAlert(10, nullptr), 1);
    ScrapRef scrap = nullptr;
    ASSERT_EQ(GetCurrentScrap(&scrap), noErr);
    Size size = 0;
    ASSERT_EQ(GetScrapFlavorSize(scrap, kScrapFlavorTypeText, &size), noErr);
    // The size is asked for first and the string made to fit, because the data call writes
    // straight into its buffer.
    std::string text(size_t(size), '\0');
    ASSERT_EQ(GetScrapFlavorData(scrap, kScrapFlavorTypeText, &size, text.data()), noErr);
    EXPECT_NE(text.find("Save changes to \"Picture\"?"), std::string::npos) << text;
    ClearCurrentScrap();
}

// An alert's own key filter, as the program's alerts install: "d" chooses item 3.
TEST_F(DialogManager, AlertsRunTheirFilterWithoutAnAnswerer) {
    Key('d');
    EXPECT_EQ(CautionAlert(10, DToThree), 3);
    // Without this the next alert would be at its second stage, where Return chooses item 2
    // instead of 1.
    ResetAlertStage();
    Key(0x0D, kVK_Return);
    EXPECT_EQ(CautionAlert(10, nullptr), 1);
}

// A standard alert made from code: its buttons by number whatever is shown, the absent ones
// hidden, Return for the default button and Escape for the cancel button.
TEST_F(DialogManager, StandardAlertsNumberTheirButtonsAndHideTheAbsentOnes) {
    CFStringRef message = CFStringCreateWithCString(nullptr, "Lumivar", kCFStringEncodingUTF8);
    CFStringRef detail =
        CFStringCreateWithCString(nullptr, "Commit the changes to ^0?", kCFStringEncodingUTF8);
    CFStringRef later = CFStringCreateWithCString(nullptr, "Later", kCFStringEncodingUTF8);
    AlertStdCFStringAlertParamRec p;
    ASSERT_EQ(GetStandardAlertDefaultParams(&p, kStdCFStringAlertVersionOne), noErr);
    p.cancelText = kAlertDefaultCancelText;
    p.otherText = later;
    p.cancelButton = kAlertStdAlertCancelButton;
    DialogRef alert = nullptr;
    ASSERT_EQ(CreateStandardAlert(kAlertNoteAlert, message, detail, &p, &alert), noErr);
    // Released before the alert is run, yet the third button must still read "Later": the alert
    // cannot depend on the caller's reference once it has been made.
    CFRelease(later);
    DialogAnswerer answerer;
    answerer.PressButton(AskKind::Alert, 3).PressButton(AskKind::Alert, 2);
    DialogItemIndex hit = 0;
    // Running a standard alert also disposes of it, which is why there is no DisposeDialog here
    // and the same variable is used again for the next one.
    ASSERT_EQ(RunStandardAlert(alert, nullptr, &hit), noErr);
    EXPECT_EQ(hit, 3);
    ASSERT_EQ(answerer.asked().size(), 1u);
    EXPECT_EQ(answerer.asked()[0].title, "standard note alert");
    const std::vector<std::string>& lines = answerer.asked()[0].lines;
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], "1 button \"OK\" (default)");
    EXPECT_EQ(lines[1], "2 button \"Cancel\"");
    EXPECT_EQ(lines[2], "3 button \"Later\"");
    EXPECT_EQ(lines[3], "4 text \"Lumivar\" (disabled)");
    EXPECT_EQ(lines[4], "5 text \"Commit the changes to ^0?\" (disabled)");  // as given

    // One button only: the others are hidden and cannot be pressed.
    AlertStdCFStringAlertParamRec one;
    // The defaults give only the OK button. The answer still waiting in the script presses 2,
    // which is hidden here, so it ends up as a failure naming that item.
    GetStandardAlertDefaultParams(&one, kStdCFStringAlertVersionOne);
    ASSERT_EQ(CreateStandardAlert(kAlertStopAlert, message, nullptr, &one, &alert), noErr);
    ASSERT_EQ(RunStandardAlert(alert, nullptr, &hit), noErr);
    EXPECT_EQ(answerer.asked()[1].title, "standard stop alert");
    EXPECT_NE(answerer.asked()[1].lines[1].find("(hidden)"), std::string::npos);
    ASSERT_EQ(answerer.failures().size(), 1u);
    EXPECT_NE(answerer.failures()[0].find("item 2 cannot be chosen"), std::string::npos);

    CFRelease(message);
    CFRelease(detail);
}

// A standard alert's text gets a box for every line it wraps into, its buttons below it: three
// words each wider than half the text column take three lines, though their widths together
// would fill two.
TEST_F(DialogManager, StandardAlertsGiveEveryWrappedLineRoomAboveTheButtons) {
    std::string word;
    // Grows the word until it is at least 190 pixels wide in the font that is also measured for
    // the line height, so the test does not depend on how wide an "m" is.
    while (QDTextWidthFor(0, 12, normal, reinterpret_cast<const UInt8*>(word.data()), long(word.size())) < 190)
        word += 'm';
    const std::string text = word + " " + word + " " + word;
    CFStringRef detail = CFStringCreateWithCString(nullptr, text.c_str(), kCFStringEncodingUTF8);
    AlertStdCFStringAlertParamRec p;
    GetStandardAlertDefaultParams(&p, kStdCFStringAlertVersionOne);
    DialogRef alert = nullptr;
    ASSERT_EQ(CreateStandardAlert(kAlertNoteAlert, nullptr, detail, &p, &alert), noErr);
    FontInfo fi;
    QDFontInfoFor(0, 12, normal, &fi);
    const int line = fi.ascent + fi.descent + fi.leading;
    DialogItemType type = 0;
    Handle h = nullptr;
    Rect box{}, ok{};
    // Item 5 is the explanatory text and item 1 the OK button. The text needs at least three line
    // heights, and the button may not start above the text's bottom edge.
    GetDialogItem(alert, 5, &type, &h, &box);
    GetDialogItem(alert, 1, &type, &h, &ok);
    EXPECT_GE(box.bottom - box.top, 3 * line);
    EXPECT_GE(ok.top, box.bottom);
    // This alert is never run, so nothing else disposes of it.
    DisposeDialog(alert);
    CFRelease(detail);
}

TEST_F(DialogManager, StandardAlertsAnswerReturnAndEscape) {
    AlertStdCFStringAlertParamRec p;
    GetStandardAlertDefaultParams(&p, kStdCFStringAlertVersionOne);
    p.cancelText = kAlertDefaultCancelText;
    // Naming the cancel button is what gives Escape an item to choose.
    p.cancelButton = kAlertStdAlertCancelButton;
    DialogRef alert = nullptr;
    DialogItemIndex hit = 0;
    ASSERT_EQ(CreateStandardAlert(kAlertCautionAlert, nullptr, nullptr, &p, &alert), noErr);
    Key(0x1B, kVK_Escape);
    ASSERT_EQ(RunStandardAlert(alert, nullptr, &hit), noErr);
    EXPECT_EQ(hit, kAlertStdAlertCancelButton);
    ASSERT_EQ(CreateStandardAlert(kAlertCautionAlert, nullptr, nullptr, &p, &alert), noErr);
    // A key that belongs to no button must be passed over: if it ended the alert, the Return
    // behind it would not decide the hit.
    Key('x');
    Key(0x0D, kVK_Return);
    ASSERT_EQ(RunStandardAlert(alert, nullptr, &hit), noErr);
    EXPECT_EQ(hit, kAlertStdAlertOKButton);
    EXPECT_EQ(CreateStandardAlert(kAlertCautionAlert, nullptr, nullptr, &p, nullptr), paramErr);
}

}  // namespace

namespace {

// The program's own compiled resources.
class ProgramDialogs : public EventsFixture {
protected:
    void SetUp() override {
        EventsFixture::SetUp();
        // From here on the IDs refer to the program's own templates: alert 10 is not the one built
        // for the other fixture, though it has the same number.
        ASSERT_NE(OpenProgramResourcesForTest(ProgramResourcesPath()), kResFileNotOpened);
        ResetAlertStage();
    }
    void TearDown() override {
        CloseAllResFiles();
        EventsFixture::TearDown();
    }
};

TEST_F(ProgramDialogs, TheProgramsDialogAndAlertsShowTheirParameterTexts) {
    ParamText(reinterpret_cast<ConstStr255Param>("\x0B" "Sketch.lmvr"),
              reinterpret_cast<ConstStr255Param>("\x01" "1"), reinterpret_cast<ConstStr255Param>("\x01" "2"),
              reinterpret_cast<ConstStr255Param>("\x01" "3"));
    DialogAnswerer answerer;
    answerer.PressButton(AskKind::Alert, 3).PressButton(AskKind::Alert, 1);
    Answer name;
    name.kind = AskKind::Dialog;
    name.itemTexts = {{4, "Blue ^0"}};
    name.button = 1;
    // Answers are matched by kind: the two for alerts go to the calls below in order, and this one
    // waits for the dialog. Its "^0" must come back unchanged although ^0 is set, as only template
    // texts are filled in.
    answerer.Then(name);
    EXPECT_EQ(CautionAlert(10, nullptr), 3);
    EXPECT_EQ(StopAlert(6, nullptr), 1);
    DialogRef d = GetNewDialog(300, nullptr, reinterpret_cast<WindowRef>(-1));
    ASSERT_NE(d, nullptr);
    DialogItemIndex hit = 0;
    ModalDialog(nullptr, &hit);
    EXPECT_EQ(hit, 1);
    EXPECT_EQ(GetDialogItemString(d, 4), "Blue ^0");  // typed text is never substituted
    DisposeDialog(d);
    ASSERT_EQ(answerer.asked().size(), 3u);
    EXPECT_EQ(answerer.asked()[0].title, "caution alert 10");
    EXPECT_EQ(answerer.asked()[0].lines[3],
              "4 text \"Save changes to \"Sketch.lmvr\" before closing?\" (disabled)");
    EXPECT_EQ(answerer.asked()[1].lines[1], "2 text \"Sketch.lmvr\"");
    EXPECT_EQ(answerer.asked()[2].title, "Name");
    EXPECT_TRUE(answerer.failures().empty());
}

}  // namespace
