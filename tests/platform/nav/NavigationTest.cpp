/*
 * Runs the open, save and choose-folder dialogs through NavDialogRun and checks what their
 * callbacks, replies and custom items report. A test makes files in the fixture's folder, creates
 * a dialog with an event procedure and a pointer to a small state struct, then queues answers in a
 * DialogAnswerer or sets up clicks on the screen before the run starts. The procedures record what
 * they see in that struct and steer the dialog through NavCustomControl on the record's context.
 * Once the run returns, the test compares the struct, the user action, the reply and the
 * answerer's log.
 */
#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/MacErrors.h"
#include "platform/core/MacMemory.h"
#include "platform/events/Events.h"
#include "platform/files/Files.h"
#include "platform/nav/Navigation.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDRects.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/DialogTemplates.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "tests/support/platform/TempFolder.h"
#include "tests/support/platform/ToolkitSettings.h"
#include "tests/support/platform/TestApplication.h"
#include "tests/support/platform/WindowTesting.h"

namespace {

// The caller owns the string and must CFRelease it. Dialog options do not take it over: the tests
// release theirs as soon as the dialog has been created.
CFStringRef CF(const char* s) {
    return CFStringCreateWithCString(nullptr, s, kCFStringEncodingUTF8);
}

// Gives an empty string for null, because the buffer starts zeroed. The reference is only read,
// never released, so the caller keeps whatever ownership it had.
std::string Text(CFStringRef s) {
    char buffer[1024] = {0};
    if (s) CFStringGetCString(s, buffer, sizeof buffer, kCFStringEncodingUTF8);
    return buffer;
}

std::vector<std::string> Selection(const NavReplyRecord& reply) {
    std::vector<std::string> paths;
    long count = 0;
    AECountItems(&reply.selection, &count);
    // Apple event lists count their items from 1, so the loop runs from 1 up to and including
    // count. A count that stays 0 gives an empty vector.
    for (long i = 1; i <= count; ++i) {
        FSRef ref;
        AEGetNthPtr(&reply.selection, i, typeFSRef, nullptr, nullptr, &ref, sizeof ref, nullptr);
        paths.push_back(ref.path);
    }
    return paths;
}

// The record that Events fills and obeys. Messages pile up over successive runs of one dialog, so
// a test that looks at positions in the list clears it first.
struct Calls {
    std::vector<NavEventCallbackMessage> messages;
    std::string setLocation;  // set at the start when not empty
    std::string editName;
    NavUserAction action = 0;
};

// Acts only at kNavCBStart, and there only for the fields the test has filled in; an empty
// setLocation or editName leaves the dialog's own folder or name alone. A failed ASSERT in here
// returns from this callback, not from the test that is running the dialog.
void Events(NavEventCallbackMessage message, NavCBRecPtr rec, void* data) {
    Calls* calls = static_cast<Calls*>(data);
    calls->messages.push_back(message);
    if (message == kNavCBStart && !calls->setLocation.empty()) {
        FSRef ref;
        ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(calls->setLocation.c_str()), &ref,
                                nullptr),
                  noErr);
        AEDesc desc;
        AECreateDesc(typeFSRef, &ref, sizeof ref, &desc);
        EXPECT_EQ(NavCustomControl(rec->context, kNavCtlSetLocation, &desc), noErr);
        // The descriptor belongs to this procedure, so it is disposed once the control call has
        // returned.
        AEDisposeDesc(&desc);
    }
    if (message == kNavCBStart && !calls->editName.empty()) {
        Str255 name;
        // A Str255 holds its length in byte 0 and its characters from byte 1, without a closing
        // zero. The name therefore has to fit in 255 bytes.
        name[0] = UInt8(calls->editName.size());
        std::memcpy(name + 1, calls->editName.data(), name[0]);
        NavCustomControl(rec->context, kNavCtlSetEditFileName, name);
    }
    if (message == kNavCBUserAction) calls->action = rec->userAction;
}

// Hides files whose name starts with "skip".
Boolean Filter(AEDesc* item, void*, void*, NavFilterModes) {
    FSRef ref;
    AEGetDescData(item, &ref, sizeof ref);
    // True keeps the item in the dialog. The slash ties the match to the start of a path
    // component, so "/tmp/skip.tif" is hidden and "/tmp/noskip.tif" is not.
    return std::strstr(ref.path, "/skip") == nullptr;
}

// GoogleTest builds a new fixture object for each test, so each one starts with its own folder_
// and finds no files left by another.
class Navigation : public ::testing::Test {
protected:
    // The dialogs remember their folders in the toolkit's settings, never the user's.
    void SetUp() override { KeepToolkitSettingsInTestFolder(); }
    // Writes a one-byte file and returns its full path. With a type of 0 the Finder information is
    // not touched, and the file is known by its name alone.
    std::string File(const std::string& name, OSType type = 0) {
        std::string path = folder_ / name;
        std::ofstream(path) << "x";
        if (type) {
            FSRef ref;
            FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr);
            // Zeroed first, so that writing the Finder information sets the type and leaves its
            // other fields at zero.
            FSCatalogInfo info{};
            info.finderInfo.fileType = type;
            FSSetCatalogInfo(&ref, kFSCatInfoFinderInfo, &info);
        }
        return path;
    }
    TestTempFolder folder_;
};

// One dialog is run five times, and each run takes the next queued answer: one that succeeds,
// three that must be refused, and a scripted cancel. The order of the queue is thus the order of
// the checks below.
TEST_F(Navigation, GetFileRunsThroughTheAnswererWithItsCallbacksAndTypes) {
    std::string tif = File("picture.tif");
    std::string png = File("picture.png");
    std::string skipped = File("skip.tif");
    NavDialogCreationOptions options;
    NavGetDefaultDialogCreationOptions(&options);
    options.optionFlags &= ~kNavAllowMultipleFiles;
    options.windowTitle = CF("Open Picture");
    // Two types, of which the answerer's files must be.
    struct {
        // NavTypeList ends in an array with room for one type. The second type is laid directly
        // behind it, and the count of 2 makes the dialog read on into `more`; the logged line
        // "types 'TIFF' 'JPEG'" shows that it did.
        NavTypeList list;
        OSType more;
    } types{{FOUR_CHAR_CODE("LMVR"), 0, 2, {FOUR_CHAR_CODE("TIFF")}}, FOUR_CHAR_CODE("JPEG")};
    // The dialog takes the list as a handle, a pointer to a pointer, so a plain variable holding
    // the address stands in for the master pointer.
    NavTypeListPtr listPtr = &types.list;
    Calls calls;
    calls.setLocation = folder_.path();
    NavDialogRef dialog = nullptr;
    ASSERT_EQ(NavCreateGetFileDialog(&options, &listPtr, Events, nullptr, Filter, &calls, &dialog),
              noErr);
    CFRelease(options.windowTitle);  // the dialog keeps its own

    DialogAnswerer answers;
    answers.OpenFiles({tif})
        .OpenFiles({png})
        .OpenFiles({skipped})
        .OpenFiles({tif, tif})
        .Cancel(AskKind::GetFile);
    ASSERT_EQ(NavDialogRun(dialog), noErr);
    EXPECT_EQ(NavDialogGetUserAction(dialog), kNavUserActionOpen);
    // The file chosen is selected first, as the user's click in the list would.
    EXPECT_EQ(calls.messages, std::vector<NavEventCallbackMessage>(
                                  {kNavCBCustomize, kNavCBStart, kNavCBSelectEntry, kNavCBAccept,
                                   kNavCBUserAction, kNavCBTerminate}));
    EXPECT_EQ(calls.action, kNavUserActionOpen);
    NavReplyRecord reply;
    ASSERT_EQ(NavDialogGetReply(dialog, &reply), noErr);
    EXPECT_TRUE(reply.validRecord);
    EXPECT_EQ(Selection(reply), std::vector<std::string>({tif}));
    NavDisposeReply(&reply);
    ASSERT_EQ(answers.asked().size(), 1u);
    EXPECT_EQ(answers.asked()[0].title, "Open Picture");
    EXPECT_EQ(answers.asked()[0].detail, "in " + folder_.path());
    EXPECT_EQ(answers.asked()[0].lines, std::vector<std::string>({"types 'TIFF' 'JPEG'"}));

    // A file of another type, one the filter hides, two files for a one-file dialog: the test
    // fails with what was asked, and the dialog is cancelled.
    for (int i = 0; i < 3; ++i) {
        // Without this the first run's six messages would still be in front, and index 2 below
        // would be its kNavCBSelectEntry.
        calls.messages.clear();
        ASSERT_EQ(NavDialogRun(dialog), noErr);
        EXPECT_EQ(NavDialogGetUserAction(dialog), kNavUserActionCancel);
        // Customize and start come first as in a good run. A refused answer selects nothing, so
        // cancel is already the third message.
        EXPECT_EQ(calls.messages[2], kNavCBCancel);
        ASSERT_EQ(NavDialogGetReply(dialog, &reply), noErr);
        EXPECT_FALSE(reply.validRecord);
        NavDisposeReply(&reply);
    }
    ASSERT_EQ(answers.failures().size(), 3u);
    EXPECT_NE(answers.failures()[0].find("picture.png\" is not a file the dialog shows"),
              std::string::npos);
    EXPECT_NE(answers.failures()[2].find("takes one file"), std::string::npos);
    // This run uses up the last queued answer, which is what leaves the next dialog without one.
    ASSERT_EQ(NavDialogRun(dialog), noErr);  // the scripted cancel: no failure
    EXPECT_EQ(NavDialogGetUserAction(dialog), kNavUserActionCancel);
    EXPECT_EQ(answers.failures().size(), 3u);
    NavDialogDispose(dialog);

    // Unscripted, it is cancelled and fails; it never waits.
    NavDialogRef again = nullptr;
    // Null options, types and procedures are all accepted: the dialog is created, runs and can be
    // disposed.
    NavCreateGetFileDialog(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &again);
    NavDialogRun(again);
    EXPECT_EQ(NavDialogGetUserAction(again), kNavUserActionCancel);
    EXPECT_EQ(answers.failures().size(), 4u);
    NavDialogDispose(again);
}

// An event procedure with a custom area: it asks for 400 by 30 when offered none, accepts the
// next offer, adds a text and a button at the start and cancels the dialog when the button is
// pressed.
struct Custom {
    std::vector<Rect> offered;
    Rect area{0, 0, 0, 0};
    int presses = 0;
    bool pressOutside = false;
    std::vector<std::string> selection;
};

// The state in `data` outlives one run, so offers and presses add up when a dialog is run again.
void CustomEvents(NavEventCallbackMessage message, NavCBRecPtr rec, void* data) {
    Custom* c = static_cast<Custom*>(data);
    switch (message) {
        case kNavCBCustomize:
            c->offered.push_back(rec->customRect);
            // Equal left and right edges mean that no area was offered. The first offer is
            // answered with left + 400 and top + 30; the next one already has a width, is left as
            // it is, and so counts as accepted.
            if (rec->customRect.right == rec->customRect.left) {
                rec->customRect.right = short(rec->customRect.left + 400);
                rec->customRect.bottom = short(rec->customRect.top + 30);
            }
            break;
        case kNavCBStart: {
            // By the start the size has been settled, so this is the area the dialog really gives,
            // not the one asked for.
            c->area = rec->customRect;
            // The rectangles are top, left, bottom, right and are measured within the custom area.
            // The list's order gives the numbers: the text is item 1 and the button item 2.
            const std::vector<UInt8> items = BuildItemList(
                {{{8, 10, 24, 200}, statText, "Or make a new file:", 0},
                 {{5, 220, 25, 300}, kButtonDialogItem, "New...", 0}});
            Handle h = NewHandle(Size(items.size()));
            std::memcpy(*h, items.data(), items.size());
            EXPECT_EQ(NavCustomControl(rec->context, kNavCtlAddControlList, h), noErr);
            // The handle remains the caller's. The items stay in the dialog after it is gone, as
            // the later calls on item 2 rely on.
            DisposeHandle(h);
            SInt16 first = 0;
            // The button is the second of the added items, so its number is first + 1. With first
            // at 1 that is the item 2 which the click case and the test name directly.
            NavCustomControl(rec->context, kNavCtlGetFirstControlID, &first);
            Rect box;
            ASSERT_EQ(NavGetCustomItemBounds(rec->context, SInt16(first + 1), &box), noErr);
            // Moves the button without resizing it. In an area with edges 0 and 400 the button at
            // 220 to 300 shifts by 400 - 300 = 100 and ends at 320 to 400, the position the test
            // expects in the log.
            OffsetRect(&box, short(rec->customRect.right - box.right), 0);  // to the right edge
            NavSetCustomItemBounds(rec->context, SInt16(first + 1), &box);
            break;
        }
        case kNavCBEvent: {
            // The event pointer is checked before use, and events other than a press of the mouse
            // are passed over, so one click counts once.
            if (!rec->eventData.event || rec->eventData.event->what != mouseDown) break;
            Rect box;
            NavGetCustomItemBounds(rec->context, 2, &box);
            // Both the place and the kind must fit. The top bit of a dialog item's type marks it
            // as disabled, so it is masked off and the button is recognised in either state.
            if (!PtInRect(rec->eventData.event->where, &box) ||
                (NavGetCustomItemType(rec->context, 2) & 0x7F) != kButtonDialogItem) {
                c->pressOutside = true;
                break;
            }
            ++c->presses;
            // Ends the run from inside the callback, so the user action afterwards is cancel
            // although no Cancel button was pressed.
            NavCustomControl(rec->context, kNavCtlCancel, nullptr);
            break;
        }
        default:
            break;
    }
}

// Runs one dialog three times: the button is pressed, then a file is chosen, then an item is named
// that does not exist.
TEST_F(Navigation, TheCustomAreaIsNegotiatedShowsItsItemsAndPassesTheirClicks) {
    const std::string picture = File("picture.tif");
    Custom custom;
    NavDialogRef dialog = nullptr;
    ASSERT_EQ(NavCreateGetFileDialog(nullptr, nullptr, CustomEvents, nullptr, nullptr, &custom,
                                     &dialog),
              noErr);
    DialogAnswerer answers;
    // The last member lists the custom items to press, here item 2, the button. The file answer
    // queued behind it is for the second run, since the press already ends the first.
    answers.Then(Answer{AskKind::GetFile, {}, {}, {}, 0, false, {}, {2}}).OpenFiles({picture});
    ASSERT_EQ(NavDialogRun(dialog), noErr);
    // Offered nothing, it asked for its size, which the dialog then offered and it took.
    ASSERT_EQ(custom.offered.size(), 2u);
    EXPECT_TRUE(EmptyRect(&custom.offered[0]));
    EXPECT_EQ(custom.offered[1].right - custom.offered[1].left, 400);
    EXPECT_EQ(custom.offered[1].bottom - custom.offered[1].top, 30);
    EXPECT_EQ(custom.area.right - custom.area.left, 400);
    // The button pressed ended the dialog as cancelled.
    EXPECT_EQ(custom.presses, 1);
    EXPECT_FALSE(custom.pressOutside);
    EXPECT_EQ(NavDialogGetUserAction(dialog), kNavUserActionCancel);
    ASSERT_EQ(answers.asked().size(), 1u);
    EXPECT_EQ(answers.asked()[0].lines,
              std::vector<std::string>({"custom 1 text \"Or make a new file:\" at 8 10 24 200",
                                        "custom 2 button \"New...\" at 5 320 25 400"}));
    EXPECT_EQ(answers.asked()[0].outcome, "ended by custom item 2");
    Rect moved;
    // The bounds can still be read after the run has ended, and they hold the place CustomEvents
    // moved the button to.
    ASSERT_EQ(NavGetCustomItemBounds(dialog, 2, &moved), noErr);
    EXPECT_EQ(moved.right, custom.area.right);

    // Next time no item is pressed: the file is chosen; the items are added afresh.
    ASSERT_EQ(NavDialogRun(dialog), noErr);
    EXPECT_EQ(NavDialogGetUserAction(dialog), kNavUserActionOpen);
    // The area as the choice left it follows what it showed before.
    ASSERT_EQ(answers.asked()[1].lines.size(), 4u);
    // The four lines are the two items as first shown and the same two again with "then " in
    // front, so index 2 is the text item of index 0.
    EXPECT_EQ(answers.asked()[1].lines[2], "then " + answers.asked()[1].lines[0]);
    EXPECT_TRUE(answers.failures().empty());

    // A press of an item that is not there fails the test and cancels.
    answers.Then(Answer{AskKind::GetFile, {}, {}, {}, 0, false, {}, {3}});
    ASSERT_EQ(NavDialogRun(dialog), noErr);
    EXPECT_EQ(NavDialogGetUserAction(dialog), kNavUserActionCancel);
    ASSERT_EQ(answers.failures().size(), 1u);
    EXPECT_NE(answers.failures()[0].find("custom item 3 cannot be pressed"), std::string::npos);
    NavDialogDispose(dialog);
}

// On the screen the custom area's button sits below the browser; pressing it reaches the event
// procedure, which ends the dialog.
TEST_F(Navigation, TheCustomAreasButtonIsPressedOnTheScreen) {
    ASSERT_TRUE(StartTestApplication());
    Custom custom;
    NavDialogRef dialog = nullptr;
    ASSERT_EQ(NavCreateGetFileDialog(nullptr, nullptr, CustomEvents, nullptr, nullptr, &custom,
                                     &dialog),
              noErr);
    bool pressed = false;
    // Has to be set up before the run, because NavDialogRun does not return until the dialog has
    // ended.
    PressFileDialogButtonWhenShown("New...", &pressed);
    ASSERT_EQ(NavDialogRun(dialog), noErr);
    EXPECT_TRUE(pressed);
    EXPECT_EQ(custom.presses, 1);
    EXPECT_FALSE(custom.pressOutside);
    EXPECT_EQ(NavDialogGetUserAction(dialog), kNavUserActionCancel);
    NavDialogDispose(dialog);
    PlatformEndApplication();
}

// A custom button whose press selects the file beside the folder the dialog shows and accepts:
// the dialog chooses that file. On the screen the file dialog steps aside while the press runs.
struct Picker {
    std::string location;  // what kNavCtlGetLocation gave during the press
    // Starts as true, so the on-screen check for false can pass only if a press really reached
    // PickerEvents.
    bool dialogShown = true;
};

// Asks for the area, adds its one button at the start, and answers a press by selecting a file and
// accepting. With a single item there is no need to compare the click with any bounds.
void PickerEvents(NavEventCallbackMessage message, NavCBRecPtr rec, void* data) {
    Picker* p = static_cast<Picker*>(data);
    if (message == kNavCBCustomize && rec->customRect.right == rec->customRect.left) {
        rec->customRect.right = short(rec->customRect.left + 200);
        rec->customRect.bottom = short(rec->customRect.top + 30);
        return;
    }
    if (message == kNavCBStart) {
        const std::vector<UInt8> items = BuildItemList({{{5, 10, 25, 90}, kButtonDialogItem, "Pick", 0}});
        Handle h = NewHandle(Size(items.size()));
        std::memcpy(*h, items.data(), items.size());
        NavCustomControl(rec->context, kNavCtlAddControlList, h);
        DisposeHandle(h);
        return;
    }
    if (message != kNavCBEvent || !rec->eventData.event || rec->eventData.event->what != mouseDown) return;
    std::vector<FileDialogShownItem> shown;
    // Asked during the press itself, since only then can the answer show that the dialog has
    // stepped aside.
    p->dialogShown = ScreenFileDialogItems(&shown);
    AEDesc where;
    FSRef ref;
    // Without a location there is no file to name. The procedure leaves the dialog running, and
    // the test sees an empty location.
    if (NavCustomControl(rec->context, kNavCtlGetLocation, &where) != noErr) return;
    AEGetDescData(&where, &ref, sizeof ref);
    AEDisposeDesc(&where);
    p->location = ref.path;
    // The location carries no slash at its end, so one is added. The file must already exist for
    // FSPathMakeRef to make a reference to it; the test creates it first.
    const std::string file = p->location + "/picked.tif";
    AEDescList list;
    AECreateList(nullptr, 0, false, &list);
    FSPathMakeRef(reinterpret_cast<const UInt8*>(file.c_str()), &ref, nullptr);
    // Index 0 appends to the list instead of replacing an item.
    AEPutPtr(&list, 0, typeFSRef, &ref, sizeof ref);
    // The selection must be in place before the accept below, because the accept chooses whatever
    // is selected at that moment.
    NavCustomControl(rec->context, kNavCtlSetSelection, &list);
    AEDisposeDesc(&list);
    NavCustomControl(rec->context, kNavCtlAccept, nullptr);
}

// The same steps run twice, first with a scripted press and then with a real one on the screen,
// and both must give the same location, action and reply.
TEST_F(Navigation, ACustomButtonsAcceptChoosesWhatItSelected) {
    const std::string picked = File("picked.tif");
    // Cuts off the name and its slash, so "/tmp/x/picked.tif" gives "/tmp/x", the form in which
    // PickerEvents reports the location.
    const std::string folder = picked.substr(0, picked.rfind('/'));
    for (bool on_screen : {false, true}) {
        SCOPED_TRACE(on_screen ? "on the screen" : "answered");
        if (on_screen) {
            ASSERT_TRUE(StartTestApplication());
        }
        Picker picker;
        NavDialogRef dialog = nullptr;
        ASSERT_EQ(NavCreateGetFileDialog(nullptr, nullptr, PickerEvents, nullptr, nullptr, &picker, &dialog),
                  noErr);
        FSRef ref;
        FSPathMakeRef(reinterpret_cast<const UInt8*>(folder.c_str()), &ref, nullptr);
        AEDesc where;
        AECreateDesc(typeFSRef, &ref, sizeof ref, &where);
        // The dialog reference serves as the context too, so the folder can be set before the run,
        // without an event procedure.
        NavCustomControl(dialog, kNavCtlSetLocation, &where);
        AEDisposeDesc(&where);
        DialogAnswerer answers;
        bool pressed = false;
        if (on_screen) {
            // Hands this dialog over to input on the screen, so the button press ends it and no
            // scripted answer does. The press is arranged here, ahead of the run that waits for
            // it.
            answers.AnswerByInput(AskKind::GetFile);
            PressFileDialogButtonWhenShown("Pick", &pressed);
        } else {
            // Item 1 is the Pick button, the only item PickerEvents adds.
            answers.Then(Answer{AskKind::GetFile, {}, {}, {}, 0, false, {}, {1}});
        }
        ASSERT_EQ(NavDialogRun(dialog), noErr);
        EXPECT_EQ(picker.location, folder);
        EXPECT_EQ(NavDialogGetUserAction(dialog), kNavUserActionOpen);
        NavReplyRecord reply;
        ASSERT_EQ(NavDialogGetReply(dialog, &reply), noErr);
        EXPECT_EQ(Selection(reply), std::vector<std::string>({picked}));
        NavDisposeReply(&reply);
        EXPECT_TRUE(answers.failures().empty());
        if (on_screen) {
            EXPECT_TRUE(pressed);
            EXPECT_FALSE(picker.dialogShown);
            PlatformEndApplication();
        }
        NavDialogDispose(dialog);
    }
}

// The selection is set and read back on a dialog that is not running, and it is still there when
// the run begins.
TEST_F(Navigation, TheSelectionSetFromACallbackIsShownAndReadBack) {
    const std::string a = File("a.tif"), b = File("b.tif");
    NavDialogRef dialog = nullptr;
    ASSERT_EQ(NavCreateGetFileDialog(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &dialog),
              noErr);
    AEDescList list;
    ASSERT_EQ(AECreateList(nullptr, 0, false, &list), noErr);
    for (const std::string& p : {a, b}) {
        FSRef ref;
        FSPathMakeRef(reinterpret_cast<const UInt8*>(p.c_str()), &ref, nullptr);
        AEPutPtr(&list, 0, typeFSRef, &ref, sizeof ref);
    }
    EXPECT_EQ(NavCustomControl(dialog, kNavCtlSetSelection, &list), noErr);
    AEDisposeDesc(&list);
    AEDescList back;
    // The list that comes back is the caller's and has to be disposed like the one that was passed
    // in.
    ASSERT_EQ(NavCustomControl(dialog, kNavCtlGetSelection, &back), noErr);
    long count = 0;
    AECountItems(&back, &count);
    EXPECT_EQ(count, 2);
    AEDisposeDesc(&back);
    // A missing list is refused with an error, and the two files selected before stay selected, as
    // the log of the run shows.
    EXPECT_NE(NavCustomControl(dialog, kNavCtlSetSelection, nullptr), noErr);

    DialogAnswerer answers;
    answers.OpenFiles({b});
    ASSERT_EQ(NavDialogRun(dialog), noErr);
    ASSERT_EQ(answers.asked().size(), 1u);
    // The line tells what was selected when the dialog came up, so it names both files although
    // the answer then opens only b.
    EXPECT_EQ(answers.asked()[0].lines, std::vector<std::string>({"selected " + a + " " + b}));
    NavDialogDispose(dialog);
}

// Three runs of one dialog take the three answers in order: a free name, a name already in use,
// and a path whose folder does not exist.
TEST_F(Navigation, PutFileGivesTheFolderAndTheNameAndTellsOfAReplacement) {
    std::string existing = File("old.png");
    NavDialogCreationOptions options;
    NavGetDefaultDialogCreationOptions(&options);
    options.preferenceKey = FOUR_CHAR_CODE("put1");  // remembers its folder apart
    options.saveFileName = CF("Untitled.png");
    options.message = CF("Save the picture as:");
    Calls calls;
    NavDialogRef dialog = nullptr;
    ASSERT_EQ(NavCreatePutFileDialog(&options, FOUR_CHAR_CODE("PNGf"), FOUR_CHAR_CODE("DED1"),
                                     Events, &calls, &dialog),
              noErr);
    CFRelease(options.saveFileName);
    CFRelease(options.message);
    EXPECT_EQ(Text(NavDialogGetSaveFileName(dialog)), "Untitled.png");

    DialogAnswerer answers;
    answers.SaveAs(folder_ / "new.png").SaveAs(existing).SaveAs(folder_ / "missing/x.png");
    ASSERT_EQ(NavDialogRun(dialog), noErr);
    EXPECT_EQ(NavDialogGetUserAction(dialog), kNavUserActionSaveAs);
    NavReplyRecord reply;
    ASSERT_EQ(NavDialogGetReply(dialog, &reply), noErr);
    // A save reply selects the folder, not the file. The name comes separately in saveFileName, so
    // the caller puts the two together.
    EXPECT_EQ(Selection(reply), std::vector<std::string>({folder_.path()}));
    EXPECT_EQ(Text(reply.saveFileName), "new.png");
    EXPECT_FALSE(reply.replacing);
    NavDisposeReply(&reply);
    // Nothing has been remembered yet under this key in the test's own settings, so the first run
    // starts in the home folder with the name from the options.
    EXPECT_EQ(answers.asked()[0].detail,
              "in " + std::string(getenv("HOME")) + ", named \"Untitled.png\"");
    EXPECT_EQ(answers.asked()[0].lines,
              std::vector<std::string>({"types 'PNGf'", "Save the picture as:"}));

    ASSERT_EQ(NavDialogRun(dialog), noErr);
    ASSERT_EQ(NavDialogGetReply(dialog, &reply), noErr);
    // old.png was written at the top of the test, so choosing it is a replacement. Choosing
    // new.png was not, as no such file exists.
    EXPECT_TRUE(reply.replacing);
    NavDisposeReply(&reply);
    // The folder it ended in is where it starts next time.
    EXPECT_EQ(answers.asked()[1].detail, "in " + folder_.path() + ", named \"new.png\"");

    ASSERT_EQ(NavDialogRun(dialog), noErr);
    EXPECT_EQ(NavDialogGetUserAction(dialog), kNavUserActionCancel);
    ASSERT_EQ(answers.failures().size(), 1u);
    EXPECT_NE(answers.failures()[0].find("not a name in an existing folder"), std::string::npos);
    NavDialogDispose(dialog);
}

TEST_F(Navigation, ChooseFolderAndNamesSetFromTheCallbacks) {
    std::string sub = folder_ / "sub";
    ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
    std::string file = File("file.txt");
    Calls calls;
    // Events moves the dialog there at the start, which is why the log says it was asked in the
    // subfolder.
    calls.setLocation = sub;
    NavDialogRef folderDialog = nullptr;
    ASSERT_EQ(NavCreateChooseFolderDialog(nullptr, Events, nullptr, &calls, &folderDialog), noErr);
    DialogAnswerer answers;
    // The second answer is a plain file, which a folder dialog must refuse; that run ends as
    // cancelled and adds one failure.
    answers.ChooseFolder(sub).ChooseFolder(file);
    NavDialogRun(folderDialog);
    EXPECT_EQ(NavDialogGetUserAction(folderDialog), kNavUserActionChoose);
    NavReplyRecord reply;
    NavDialogGetReply(folderDialog, &reply);
    EXPECT_EQ(Selection(reply), std::vector<std::string>({sub}));
    NavDisposeReply(&reply);
    EXPECT_EQ(answers.asked()[0].detail, "in " + sub);
    NavDialogRun(folderDialog);
    EXPECT_EQ(NavDialogGetUserAction(folderDialog), kNavUserActionCancel);
    EXPECT_EQ(answers.failures().size(), 1u);
    NavDialogDispose(folderDialog);

    Calls named;
    // setLocation stays empty here, so Events sets only the name.
    named.editName = "Chosen name.lmv";
    NavDialogRef put = nullptr;
    NavCreatePutFileDialog(nullptr, 0, 0, Events, &named, &put);
    answers.Cancel(AskKind::PutFile);
    NavDialogRun(put);
    // Two folder runs are already in this answerer's log, so the newest entry is the one to read.
    // The name set at the start appears although the dialog was cancelled.
    EXPECT_NE(answers.asked().back().detail.find("named \"Chosen name.lmv\""), std::string::npos);
    NavDialogDispose(put);
}

// The preview pane: a port of its own that the preview procedure draws the selected file into,
// shown when the dialog starts and told of by kNavCBAdjustPreview.
struct Previews {
    std::vector<std::string> items;  // "" for a call with nothing selected
    bool shownAtAdjust = false;
    UInt32 pixelAfterDraw = 0;
    WindowRef window = nullptr;
};

// Records whether the pane was showing at the moment of the message. Other messages are ignored,
// so shownAtAdjust stays false if this one is never sent.
void PreviewEvents(NavEventCallbackMessage message, NavCBRecPtr rec, void* data) {
    if (message != kNavCBAdjustPreview) return;
    Boolean showing = false;
    ASSERT_EQ(NavCustomControl(rec->context, kNavCtlIsPreviewShowing, &showing), noErr);
    static_cast<Previews*>(data)->shownAtAdjust = showing;
}

// Called with the item to preview, or with a null parameter when nothing is selected. Returns true
// only when it has drawn something.
Boolean DrawPreview(NavCBRecPtr rec, void* data) {
    Previews* p = static_cast<Previews*>(data);
    // Kept so that the test can check after the run that this window is no longer valid.
    p->window = rec->window;
    const AEDesc* item = static_cast<const AEDesc*>(rec->eventData.param);
    if (!item) {
        p->items.push_back("");
        return false;
    }
    FSRef ref{};
    EXPECT_EQ(AEGetDescData(item, &ref, sizeof ref), noErr);
    p->items.push_back(ref.path);
    // Drawing goes to the current port, so the pane's port must be made current before the colour
    // is set and the rectangle painted.
    SetPortWindowPort(rec->window);
    const RGBColor red{0xFFFF, 0, 0};
    RGBForeColor(&red);
    PaintRect(&rec->previewRect);
    // Read back here because the port is gone once the run ends. The mask drops the top byte, and
    // full red, 0xFFFF in a 16-bit channel, comes back as 0xFF0000.
    p->pixelAfterDraw = GetPixel32(*GetPortPixMap(GetWindowPort(rec->window)), 3, 3) & 0xFFFFFF;
    return true;
}

TEST_F(Navigation, ThePreviewPaneIsDrawnByTheProcedureForTheSelectedFile) {
    const std::string picture = File("picture.tif");
    Previews previews;
    NavDialogCreationOptions o;
    NavGetDefaultDialogCreationOptions(&o);
    NavDialogRef dialog = nullptr;
    ASSERT_EQ(NavCreateGetFileDialog(&o, nullptr, PreviewEvents, DrawPreview, nullptr, &previews,
                                     &dialog),
              noErr);
    DialogAnswerer answers;
    answers.OpenFiles({picture});
    ASSERT_EQ(NavDialogRun(dialog), noErr);
    EXPECT_TRUE(previews.shownAtAdjust);
    // Once at the start with nothing selected, once for the file chosen.
    EXPECT_EQ(previews.items, std::vector<std::string>({"", picture}));
    EXPECT_EQ(NavDialogPreviewCalls(dialog), 2);
    EXPECT_EQ(previews.pixelAfterDraw, 0xFF0000u);
    // The pane's port lives only while the dialog runs.
    EXPECT_EQ(NavDialogGetPreviewWindow(dialog), nullptr);
    EXPECT_FALSE(IsValidWindowPtr(previews.window));
    NavDialogDispose(dialog);

    // Without kNavAllowPreviews there is no pane and the procedure is never called.
    Previews none;
    // Clears this one flag and leaves the other defaults alone. The procedure is still passed in
    // below, so the flag alone decides whether there is a pane.
    o.optionFlags &= ~NavDialogOptionFlags(kNavAllowPreviews);
    ASSERT_EQ(NavCreateGetFileDialog(&o, nullptr, PreviewEvents, DrawPreview, nullptr, &none,
                                     &dialog),
              noErr);
    answers.OpenFiles({picture});
    ASSERT_EQ(NavDialogRun(dialog), noErr);
    EXPECT_TRUE(none.items.empty());
    EXPECT_FALSE(none.shownAtAdjust);
    NavDialogDispose(dialog);
    EXPECT_TRUE(answers.failures().empty());
}

}  // namespace

namespace {

// A save dialog with a pop-up of three entries in its custom area, shown at `start` (and one of
// no entries after it); what the pop-up held at the accept.
struct PopupRun {
    std::string folder;
    SInt16 start = 3;
    bool enabled = true;
    SInt16 item = 0, empty = 0;
    // Stays at -1 when the accept never comes, which no entry number can be mistaken for since
    // entries count from 1.
    SInt16 accepted = -1;
};

void PopupEvents(NavEventCallbackMessage message, NavCBRecPtr rec, void* data) {
    auto* p = static_cast<PopupRun*>(data);
    if (message == kNavCBCustomize && rec->customRect.right == rec->customRect.left) {
        rec->customRect.right = short(rec->customRect.left + 200);
        rec->customRect.bottom = short(rec->customRect.top + 30);
    } else if (message == kNavCBStart) {
        FSRef ref;
        AEDesc where;
        if (FSPathMakeRef(reinterpret_cast<const UInt8*>(p->folder.c_str()), &ref, nullptr) == noErr &&
            AECreateDesc(typeFSRef, &ref, sizeof ref, &where) == noErr) {
            NavCustomControl(rec->context, kNavCtlSetLocation, &where);
            AEDisposeDesc(&where);
        }
        const Rect box{5, 10, 25, 190}, below{30, 10, 50, 190};
        // The start value is passed on as it is, even outside the entries; the dialog brings it
        // into range, so 9 becomes 3 and 0 becomes 1.
        EXPECT_EQ(NavAddCustomPopup(rec->context, &box, {"None", "LZW", "ZIP"}, p->start, &p->item), noErr);
        EXPECT_EQ(NavAddCustomPopup(rec->context, &below, {}, 1, &p->empty), noErr);
        // The item's own value is handed back, so that only the enabled state changes.
        NavSetCustomItemState(rec->context, p->item, p->enabled, NavGetCustomItemValue(rec->context, p->item));
    } else if (message == kNavCBAccept) {
        p->accepted = NavGetCustomItemValue(rec->context, p->item);
    }
}

// The caller disposes the dialog. `run` goes to PopupEvents as its data and must outlive the
// dialog's run; it may be null only for a dialog that is never run, since the procedure uses it
// unchecked.
NavDialogRef PopupDialog(PopupRun* run) {
    NavDialogCreationOptions options;
    NavGetDefaultDialogCreationOptions(&options);
    options.saveFileName = CF("pic.tif");
    NavDialogRef dialog = nullptr;
    EXPECT_EQ(NavCreatePutFileDialog(&options, FOUR_CHAR_CODE("TIFF"), FOUR_CHAR_CODE("****"), PopupEvents,
                                     run, &dialog),
              noErr);
    CFRelease(options.saveFileName);
    return dialog;
}

}  // namespace

// A custom pop-up shows the entry of its value, kept within its entries, and takes the answer's
// pick while it is enabled; outside the dialog's run none can be added.
TEST_F(Navigation, ACustomPopupShowsItsEntryAndTakesAPick) {
    struct Case {
        SInt16 start;
        bool enabled;
        // Pairs of item number and entry, both counted from 1: {1, 2} picks LZW in the first
        // pop-up.
        std::vector<std::pair<short, short>> picks;
        SInt16 accepted;
        // `shown` is the state before any pick, so the first case shows (3) and yet accepts 2.
        // `outcome` is only the beginning of the logged text.
        std::string shown, outcome;
    } cases[] = {
        {3, true, {{1, 2}}, 2, "custom 1 pop-up \"None | LZW | ZIP\" (3) at 5 10 25 190", "chose "},
        {9, true, {}, 3, "custom 1 pop-up \"None | LZW | ZIP\" (3) at 5 10 25 190", "chose "},
        {0, true, {}, 1, "custom 1 pop-up \"None | LZW | ZIP\" (1) at 5 10 25 190", "chose "},
        {1, false, {{1, 2}}, -1, "custom 1 pop-up \"None | LZW | ZIP\" (1) (disabled) at 5 10 25 190",
         "unanswered: custom item 1 has no entry 2 to pick"},
        {1, true, {{1, 4}}, -1, "custom 1 pop-up \"None | LZW | ZIP\" (1) at 5 10 25 190",
         "unanswered: custom item 1 has no entry 4 to pick"},
        {1, true, {{2, 1}}, -1, "custom 1 pop-up \"None | LZW | ZIP\" (1) at 5 10 25 190",
         "unanswered: custom item 2 has no entry 1 to pick"},
    };
    for (const Case& c : cases) {
        PopupRun run;
        run.folder = folder_.path();
        run.start = c.start;
        run.enabled = c.enabled;
        NavDialogRef dialog = PopupDialog(&run);
        DialogAnswerer answers;
        answers.SaveAsType(-1, folder_.path(), c.picks);
        ASSERT_EQ(NavDialogRun(dialog), noErr);
        EXPECT_EQ(run.accepted, c.accepted) << c.shown;
        ASSERT_EQ(answers.asked().size(), 1u);
        const std::vector<std::string>& lines = answers.asked()[0].lines;
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.shown), lines.end()) << c.shown;
        // A pop-up without entries shows 0 although it was added with the value 1, as there is no
        // entry to bring it to. This is also why a pick in item 2 is refused.
        EXPECT_NE(std::find(lines.begin(), lines.end(), "custom 2 pop-up \"\" (0) at 30 10 50 190"), lines.end());
        EXPECT_EQ(answers.asked()[0].outcome.substr(0, c.outcome.size()), c.outcome);
        NavDialogDispose(dialog);
    }
    // This dialog is created and never run, so a null state is enough, and adding the pop-up has
    // to fail with paramErr.
    NavDialogRef idle = PopupDialog(nullptr);
    const Rect box{0, 0, 20, 100};
    SInt16 item = 0;
    EXPECT_EQ(NavAddCustomPopup(idle, &box, {"A"}, 1, &item), paramErr);
    NavDialogDispose(idle);
}

// On the screen the pop-up sits in the custom area at its entry; the user's pick through its list
// is the value the accept reads.
struct ScreenPick {
    int stage = 0, calls = 0, waited = 0;
} gScreenPick;

// Presses and releases at the middle of the rectangle: top 5, left 10, bottom 25, right 190 gives
// h = 100 and v = 15.
void ClickAt(const Rect& r) {
    const short h = short((r.left + r.right) / 2), v = short((r.top + r.bottom) / 2);
    InjectMouse(kEventMouseDown, h, v);
    InjectMouse(kEventMouseUp, h, v);
}

// Returns the first item matching both kind and text, or null. The pointer leads into `items`, so
// it holds only as long as that vector is neither changed nor destroyed.
const FileDialogShownItem* Shown(const std::vector<FileDialogShownItem>& items, const std::string& kind,
                                 const std::string& text) {
    for (const FileDialogShownItem& i : items)
        if (i.kind == kind && i.text == text) return &i;
    return nullptr;
}

// Called again and again while the dialog runs. It returns true to be called once more and false
// when it is done. Each call reads the screen afresh and takes at most one step, as a click shows
// its effect only in a later call.
bool PickLzwThenSave() {
    std::vector<FileDialogShownItem> items;
    if (++gScreenPick.calls > 300) {
        // Given up: cancelled, so the test fails on what was read instead of waiting.
        PressFileDialogButtonWhenShown("Cancel", nullptr);
        return false;
    }
    // The dialog is not up yet, so nothing can be clicked; the call still counts towards the limit
    // of 300.
    if (!ScreenFileDialogItems(&items)) return true;
    const FileDialogShownItem* save = Shown(items, "dialog button", "Save");
    switch (gScreenPick.stage) {
        case 0:
            // A pop-up's text is the entry it shows. The dialog starts at entry 3, so the item is
            // looked for as "ZIP" here and as "LZW" after the pick.
            if (const FileDialogShownItem* menu = Shown(items, "custom pop-up", "ZIP")) {
                ClickAt(menu->bounds);
                gScreenPick.stage = 1;
            }
            return true;
        case 1:
            // A list that has just opened takes no release for a double-click's time.
            if (const FileDialogShownItem* entry = Shown(items, "custom entry", "LZW");
                entry && ++gScreenPick.waited >= 20) {
                // The count rises only in calls that find the entry, because && stops before it
                // otherwise. The click therefore comes on the twentieth call that sees the open
                // list.
                ClickAt(entry->bounds);
                gScreenPick.stage = 2;
            }
            return true;
        default:
            // Save is held back until the pop-up itself shows LZW, so the accept cannot run ahead
            // of the pick.
            if (!Shown(items, "custom pop-up", "LZW") || !save) return true;
            ClickAt(save->bounds);
            return false;
    }
}

TEST_F(Navigation, ACustomPopupIsPickedOnTheScreen) {
    ASSERT_TRUE(StartTestApplication());
    WMResetForTests();
    InitWindows();
    PopupRun run;
    run.folder = folder_.path();
    NavDialogRef dialog = PopupDialog(&run);
    // Must come before the procedure is registered: stages or counts left in the global by an
    // earlier run would skip clicks or give up too soon.
    gScreenPick = ScreenPick{};
    RepeatFromWindowSystem(PickLzwThenSave);
    ASSERT_EQ(NavDialogRun(dialog), noErr);
    EXPECT_EQ(gScreenPick.stage, 2);
    // LZW is the second entry, and the pop-up started at 3, so a value of 2 can only come from the
    // pick.
    EXPECT_EQ(run.accepted, 2);
    EXPECT_EQ(NavDialogGetUserAction(dialog), kNavUserActionSaveAs);
    NavDialogDispose(dialog);
    PlatformEndApplication();
}
