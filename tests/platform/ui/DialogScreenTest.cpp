// A dialog over a document window, as the screen window shows it.
#include <string>

#include "SourceTree.h"
#include "platform/events/EventTestSupport.h"
#include "platform/resources/Resources.h"
#include "platform/system/PlatformApp.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ProgramResources.h"
#include "tests/support/platform/ScreenTesting.h"
#include "tests/support/platform/TempFolder.h"
#include "tests/support/platform/TestApplication.h"
#include "tests/support/platform/WindowTesting.h"
#include "platform/ui/Dialogs.h"

namespace {

constexpr UInt32 kRed = 0xD02020;

TEST(DialogScreen, AModalDialogShowsOverADocumentWindow) {
    ASSERT_TRUE(StartTestApplication());
    WMResetForTests();
    TestResetEvents();
    InitWindows();
    TestSetTickCount(1000);
    ASSERT_NE(OpenProgramResourcesForTest(ProgramResourcesPath()), kResFileNotOpened);
    const Rect docBounds{40, 20, 500, 700};
    WindowRef doc = nullptr;
    ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, kWindowStandardDocumentAttributes, &docBounds, &doc),
              noErr);
    // The document is painted straight into its window's pixels before it is shown. The mask
    // clears the flag bits kept at the top of rowBytes, leaving the true distance between rows.
    PixMap* pm = *GetPortPixMap(GetWindowPort(doc));
    for (int v = 0; v < docBounds.bottom - docBounds.top; ++v) {
        auto* row = reinterpret_cast<UInt32*>(pm->baseAddr + v * (pm->rowBytes & 0x3FFF));
        std::fill(row, row + (docBounds.right - docBounds.left), kRed);
    }
    ShowWindow(doc);
    // 'DLOG' 300 lies at 60, 60, 190, 420: over the document.
    DialogRef d = GetNewDialog(300, nullptr, reinterpret_cast<WindowRef>(-1));
    ASSERT_NE(d, nullptr);
    EventRecord e;
    // Handles events until none are left, so both windows are up to date before the screen is
    // grabbed. The document is no dialog and gets only the empty update pair, which keeps its red
    // pixels.
    while (GetNextEvent(everyEvent, &e))
        if (e.what == updateEvt) {
            WindowRef w = reinterpret_cast<WindowRef>(e.message);
            BeginUpdate(w);
            if (DialogRef dd = GetDialogFromWindow(w)) DrawDialog(dd);
            EndUpdate(w);
        }
    ScreenPixels shot;
    ASSERT_TRUE(GrabScreen(&shot));
    TestTempFolder folder;
    EXPECT_TRUE(WritePixelsPNG(shot, folder / "dialog.png"));
    Rect content;
    GetWindowBounds(GetDialogWindow(d), kWindowContentRgn, &content);
    EXPECT_EQ(shot.at(content.left + 5, content.bottom - 5), 0xFFFFFFu);  // the dialog's white
    // Column 600, row 400 is inside the document at 40, 20, 500, 700 but right of and below the
    // dialog.
    EXPECT_EQ(shot.at(600, 400), kRed);                                   // the document beside it
    // The OK button's frame is drawn where item 1 lies (95, 270, 115, 350 in the dialog).
    bool ink = false;
    // Row 105 runs through the middle of the button, so it crosses the frame's sides.
    for (int h = content.left + 270; h < content.left + 350; ++h)
        ink |= shot.at(h, content.top + 105) != 0xFFFFFFu;
    EXPECT_TRUE(ink);
    DialogAnswerer answerer;
    // Installed only after the screen has been grabbed; it answers the modal call below.
    answerer.PressButton(AskKind::Dialog, 2);
    DialogItemIndex hit = 0;
    ModalDialog(nullptr, &hit);
    EXPECT_EQ(hit, 2);
    DisposeDialog(d);
    DisposeWindow(doc);
    // Undoes the setup, the fixed tick count included, so that later tests start from a clean
    // state with the real clock.
    CloseAllResFiles();
    WMResetForTests();
    PlatformEndApplication();
    TestResetEvents();
    TestUseRealClock();
}

}  // namespace
