#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "app/contents/ContentsManager.h"
#include "app/dialogs/Progress.h"
#include "app/hosts/DocumentShellServices.h"
#include "app/hosts/MoviesHost.h"
#include "document/DocumentServices.h"
#include "app/resources/ToolboxUtilities.h"
#include "SourceTree.h"
#include "platform/events/EventInput.h"
#include "platform/events/Events.h"
#include "platform/events/KeyCodes.h"
#include "platform/qd/QDPorts.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/EventTesting.h"
#include "tests/support/platform/ProgramResources.h"
#include "tests/support/platform/TickClock.h"
#include "platform/ui/MacWindows.h"
#include "tools/cursor/CCursor.h"

namespace {

using Vexlo::Lumivar::CCursor;

class Progress : public ::testing::Test {
protected:
    void SetUp() override {
        TestResetEvents();
        SetScreenSize(1280, 1024, 22);
        ASSERT_NE(OpenProgramResourcesForTest(ProgramResourcesPath()), kResFileNotOpened);
        TestSetTickCount(1000);
        wk_suppress_progress = false;
    }
    void TearDown() override {
        while (wk_depth() > 0) wk_done();
        wk_suppress_progress = false;
        block_abort = false;
        TestUseRealClock();
        CloseAllResFiles();
        TestResetEvents();
    }
    static const unsigned char* Title(const char* text) {
        static Str255 p;
        p[0] = UInt8(std::strlen(text));
        std::memcpy(p + 1, text, p[0]);
        return p;
    }
    static std::string Parameter3() {
        Str255 p;
        GetParamText(3, p);
        return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
    }
    // The bar's left edge in the program's progress window.
    static short BarLeft(DialogRef d) {
        Rect bar;
        GetDialogItem(d, 3, nullptr, nullptr, &bar);
        return bar.left;
    }
    static void PressEscape() {
        KeyInput k;
        k.kind = kEventRawKeyDown;
        k.charCode = 0x1B;
        k.keyCode = kVK_Escape;
        k.unicode = 0x1B;
        InputKey(k);
    }
};

TEST_F(Progress, AShortDeferredDisplayNeverShowsAWindow) {
    wk_start(Title("Filtering"));
    EXPECT_EQ(wk_depth(), 1);
    EXPECT_TRUE(wk_pending());
    EXPECT_EQ(Parameter3(), "Filtering");
    EXPECT_EQ(CCursor::current(), kBusyCursorFirst);
    TestAdvanceTicks(60);
    EXPECT_FALSE(wk_fraction(UInt16(0x4000), true));
    EXPECT_EQ(wk_window(), nullptr);
    wk_done();
    EXPECT_EQ(wk_depth(), 0);
    EXPECT_FALSE(wk_pending());

    // Three quarters done when the delay is over: too late for a window.
    wk_start(Title("Filtering"));
    TestAdvanceTicks(95);
    wk_fraction(UInt16(0xC000), true);
    EXPECT_EQ(wk_window(), nullptr);
    wk_done();

    // Below three quarters after the delay: the window appears.
    wk_start(Title("Filtering"));
    TestAdvanceTicks(91);
    wk_fraction(UInt16(0x4000), true);
    ASSERT_NE(wk_window(), nullptr);
    EXPECT_TRUE(IsWindowVisible(GetDialogWindow(wk_window())));
    EXPECT_EQ(wk_marker(), BarLeft(wk_window()) + ((0x4000 * 201) >> 16) + 5);
    wk_done();
    EXPECT_EQ(wk_window(), nullptr);
}

// A display with its own delay shows its window once that delay is over, even nearly done,
// and not before.
TEST_F(Progress, ADisplayWithItsOwnDelayShowsOnceItIsOver) {
    struct Case {
        UInt32 ticks;
        UInt16 fraction;
        bool window;
    } cases[] = {{30, 0x4000, false}, {31, 0x4000, true}, {31, 0xF000, true}, {10, 0x1000, false}};
    for (const Case& c : cases) {
        wk_start_after(Title("Rotating"), 30);
        EXPECT_TRUE(wk_pending());
        TestAdvanceTicks(c.ticks);
        wk_fraction(c.fraction, true);
        EXPECT_EQ(wk_window() != nullptr, c.window) << c.ticks << " " << c.fraction;
        wk_done();
        EXPECT_EQ(wk_depth(), 0);
    }
    // The next plain display keeps the usual delay.
    wk_start(Title("Filtering"));
    TestAdvanceTicks(60);
    wk_fraction(UInt16(0x4000), true);
    EXPECT_EQ(wk_window(), nullptr);
    wk_done();
}

TEST_F(Progress, TheMarkerMovesForwardOnlyAndSpansTheBar) {
    ContentsManager::GetInstance().SetInstallFolder(SourceTreePath("resources"));
    wk_start_heap(Title("Saving"), false);
    DialogRef d = wk_window();
    ASSERT_NE(d, nullptr);
    const short left = BarLeft(d);
    EXPECT_EQ(wk_marker(), left + 5);  // drawn at once, at the start of the bar
    wk_fraction(UInt16(0x8000), false);
    EXPECT_EQ(wk_marker(), left + 5 + 100);
    EXPECT_EQ(wk_last_fraction(), 0x8000);
    wk_fraction(UInt16(0x4000), false);  // never backwards
    EXPECT_EQ(wk_marker(), left + 5 + 100);
    EXPECT_EQ(wk_last_fraction(), 0x8000);
    wk_fraction(UInt16(0xFFFF), false);
    EXPECT_EQ(wk_marker(), left + 205);
    // The marker is drawn into the window: its tip just above the bar's bottom.
    Rect bar;
    GetDialogItem(d, 3, nullptr, nullptr, &bar);
    const PixMap* pm = *GetPortPixMap(GetDialogPort(d));
    EXPECT_EQ(GetPixel32(pm, short(left + 205), short(bar.bottom - 4)) & 0xFFFFFF, 0u);
    EXPECT_EQ(GetPixel32(pm, short(left + 105), short(bar.bottom - 4)) & 0xFFFFFF, 0xFFFFFFu);
    // The picture fills its item.
    Rect art;
    GetDialogItem(d, 2, nullptr, nullptr, &art);
    EXPECT_NE(GetPixel32(pm, short((art.left + art.right) / 2), short((art.top + art.bottom) / 2)) &
                  0xFFFFFF,
              0xFFFFFFu);
    wk_done();
    ContentsManager::GetInstance().SetInstallFolder("");

    // The float form: halves, and what lies outside 0 to 1.
    wk_start_heap(Title("Saving"), false);
    wk_fraction(0.5f, false);
    EXPECT_EQ(wk_last_fraction(), 0x8000);
    wk_fraction(7.0f, false);
    EXPECT_EQ(wk_last_fraction(), 0xFFFF);
    wk_done();
    wk_start_heap(Title("Saving"), false);
    wk_fraction(-3.0f, false);
    EXPECT_EQ(wk_last_fraction(), 0);
    wk_done();
    // A fraction that is no number (a count of none over none) reads as done.
    wk_start_heap(Title("Saving"), false);
    wk_fraction(std::numeric_limits<float>::quiet_NaN(), false);
    EXPECT_EQ(wk_last_fraction(), 0xFFFF);
    wk_done();
}

TEST_F(Progress, TheCancelKeysAreReportedOnlyWhereAllowed) {
    wk_start_heap(Title("Rendering"), false);
    PressEscape();
    EXPECT_TRUE(wk_fraction(UInt16(0x2000), true));
    EXPECT_EQ(wk_last_fraction(), 0);  // nothing drawn before the answer
    aborted = false;
    PressEscape();
    EXPECT_FALSE(wk_fraction(UInt16(0x2000), false));
    EXPECT_EQ(wk_last_fraction(), 0x2000);
    wk_done();
    // A new display forgets an earlier cancel.
    aborted = true;
    wk_start(Title("Rendering"));
    EXPECT_FALSE(wk_fraction(UInt16(0x100), true));
    wk_done();
    TestResetEvents();
}

TEST_F(Progress, ABlockedReportMovesOnButNeitherCancelsNorTakesTheKey) {
    wk_start_heap(Title("Writing"), false);
    aborted = false;
    PressEscape();
    block_abort = true;
    EXPECT_FALSE(wk_fraction(UInt16(0x2000), true));
    EXPECT_FALSE(wk_fraction(0.25f, true));
    EXPECT_FALSE(aborted);
    EXPECT_EQ(wk_last_fraction(), 0x4000);  // the display still moves
    block_abort = false;
    // The key waited in the queue for the first report that may take it.
    EXPECT_TRUE(wk_fraction(UInt16(0x5000), true));
    wk_done();
    aborted = false;
    TestResetEvents();
}

// Work that must not stop halfway (a file being written or read, a movie being written) moves
// the display on without taking a cancel: Escape waits in the queue and nothing is latched as
// stopped. The movie import may still be stopped.
TEST_F(Progress, ReportsOfWorkThatMustNotStopLeaveACancelWaiting) {
    DocumentServices shell{};
    install_shell_document_services(shell);
    ASSERT_NE(shell.wk_fraction_uncancelled, nullptr);
    static void (*uncancelled)(float) = nullptr;
    uncancelled = shell.wk_fraction_uncancelled;
    struct Case {
        const char* what;
        bool (*report)();  // true when the work goes on
        bool goes_on;
        UInt16 shown;  // the fraction the display then shows
    } const cases[] = {
        {"a picture file's rows",
         [] {
             uncancelled(0.25f);
             return true;
         },
         true, 0x4000},
        {"a movie's frames written", [] { return movie_progress_to_the_end(nullptr, 1, 4); }, true, 0x3FFF},
        {"a movie's frames read", [] { return movie_progress(nullptr, 1, 4); }, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wk_start_heap(Title("Writing"), false);
        aborted = false;
        PressEscape();
        EXPECT_EQ(c.report(), c.goes_on);
        EXPECT_EQ(wk_last_fraction(), c.shown);
        EXPECT_EQ(aborted, !c.goes_on);
        EventRecord waiting;
        EXPECT_EQ(EventAvail(keyDownMask, &waiting), c.goes_on);
        EXPECT_FALSE(block_abort);
        wk_done();
        aborted = false;
        TestResetEvents();
    }
}

TEST_F(Progress, TheBusyCursorTurnsEverySixTicks) {
    wk_start(Title("Busy"));
    TestAdvanceTicks(6);
    wk_fraction(UInt16(1), true);
    EXPECT_EQ(CCursor::current(), kBusyCursorFirst);
    for (int frame = 1; frame <= 8; ++frame) {
        TestAdvanceTicks(7);
        wk_fraction(UInt16(1), true);
        EXPECT_EQ(CCursor::current(), kBusyCursorFirst + frame % 8);
    }
    // Each frame has its image.
    EXPECT_EQ(CCursor::find_cursor(kBusyCursorFirst + 7), kBusyCursorFirst + 7);
    wk_done();
}

TEST_F(Progress, AnInnerDisplayGivesTheOuterOneBack) {
    wk_start_heap(Title("Outer"), false);
    DialogRef outer = wk_window();
    ASSERT_NE(outer, nullptr);
    wk_fraction(UInt16(0x3000), false);
    const short outerMarker = wk_marker();
    wk_start_heap(Title("Inner"), false);
    DialogRef inner = wk_window();
    ASSERT_NE(inner, nullptr);
    EXPECT_NE(inner, outer);
    EXPECT_TRUE(IsWindowVisible(GetDialogWindow(outer)));  // both on the screen
    EXPECT_EQ(wk_depth(), 2);
    EXPECT_EQ(Parameter3(), "Inner");
    wk_fraction(UInt16(0x9000), false);
    wk_done();
    EXPECT_EQ(wk_depth(), 1);
    EXPECT_EQ(wk_window(), outer);
    EXPECT_EQ(Parameter3(), "Outer");
    EXPECT_EQ(wk_last_fraction(), 0x3000);
    EXPECT_EQ(wk_marker(), outerMarker);
    wk_fraction(UInt16(0x6000), false);
    EXPECT_EQ(wk_marker(), BarLeft(outer) + ((0x6000 * 201) >> 16) + 5);
    wk_done();
    EXPECT_EQ(wk_depth(), 0);

    // Deeper than fifteen: the extra displays show nothing, and every finish balances a start.
    for (int i = 0; i < 20; ++i) wk_start(Title("Deep"));
    EXPECT_EQ(wk_depth(), 15);
    for (int i = 0; i < 20; ++i) wk_done();
    EXPECT_EQ(wk_depth(), 0);
}

TEST_F(Progress, WhileSuppressedNothingChanges) {
    wk_suppress_progress = true;
    wk_start_heap(Title("Hidden"), false);
    EXPECT_EQ(wk_depth(), 0);
    EXPECT_EQ(wk_window(), nullptr);
    PressEscape();
    EXPECT_FALSE(wk_fraction(UInt16(0x8000), true));
    wk_done();
    EXPECT_EQ(wk_depth(), 0);
    wk_suppress_progress = false;
    TestResetEvents();
}

}  // namespace
