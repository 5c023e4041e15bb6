/*
 * Checks the user-interface function tables that plug-ins acquire by name from the host, and how
 * modal events from a plug-in's dialog reach the program's own windows. The base fixture replaces
 * the host services with recorders, so a suite call travels through the host and ends as a line in
 * the shared record, which the test then compares in order. A derived fixture adds a menu, a
 * document window and a palette, and feeds hand-made events to the modal processing. Both fixtures
 * change global state, so teardown has to undo it before the next test runs.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/menus/MenuState.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoStore.h"
#include "platform/core/Ticks.h"
#include "platform/system/Sound.h"
#include "tests/support/platform/ProgramResources.h"
#include "platform/ui/MacWindows.h"
#include "plugins/host/PluginHost.h"
#include "plugins/host/Suites.h"
#include "plugins/host/UserSuites.h"
#include "tests/support/plugins/PluginTesting.h"
#include "tests/SourceTree.h"
#include "tests/platform/ui/MenuBarSample.h"
#include "window/dispatch/MainDispatcher.h"
#include "window/objects/WindowObjects.h"

namespace {

std::string text(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }
// Builds a length byte followed by the characters, without a terminator: "ignored" becomes 7 and
// then seven bytes. One byte holds the length, so only strings of up to 255 characters keep their
// true size.
std::vector<unsigned char> pascal(const std::string& s) {
    std::vector<unsigned char> p(s.size() + 1);
    p[0] = static_cast<unsigned char>(s.size());
    std::copy(s.begin(), s.end(), p.begin() + 1);
    return p;
}

// Progress, notices and window events share one list, so their relative order can be checked; menu
// picks are kept apart as raw numbers.
struct Seen {
    std::vector<std::string> calls;
    std::vector<long> picks;
};
// The recorder of the running test. The service lambdas capture nothing and palette objects hold
// no link to the fixture, so both reach the record through this pointer, which must be set before
// either is called.
Seen* g = nullptr;

class UserSuites : public ::testing::Test {
protected:
    // Clears the registered rows and the suites' state before acquiring anything, so that nothing
    // from an earlier test carries over. A failed ASSERT here makes googletest skip the test body,
    // which is why the tests use the three suite pointers without checking them.
    void SetUp() override {
        file = OpenProgramResourcesForTest(ProgramResourcesPath());
        ASSERT_NE(file, kResFileNotOpened);
        forget_suite_rows_for_tests();
        reset_user_suites_for_tests();
        g = &seen;
        plugin_host_services& s = plugin_services();
        s.start_progress = [](const unsigned char* title) { g->calls.push_back("start " + text(title)); };
        s.progress_fraction = [](uint16_t f, bool) {
            g->calls.push_back("step " + std::to_string(f));
            return true;
        };
        s.end_progress = [] { g->calls.push_back("done"); };
        // Answers yes only while the newest entry is "abort", so a test plays a user's cancel by
        // pushing that word, and any later call withdraws it.
        s.test_abort = [] { return !g->calls.empty() && g->calls.back() == "abort"; };
        s.note_alert = [](int32_t, const std::string& t) { g->calls.push_back("notice " + t); };
        s.index_string = [](short list, short index) {
            // Zeroed first, so the length byte reads 0 and the result is empty if no string is
            // written. GetIndString searches the open resource files, hence the file opened at the
            // start of SetUp.
            Str255 t = {};
            GetIndString(t, list, index);
            return std::string(reinterpret_cast<const char*>(t + 1), t[0]);
        };
        const void* suite = nullptr;
        ASSERT_EQ(zvtAcquireSuite("AI User Suite", 2, &suite), kNoErr);
        user = static_cast<const AIUserSuite*>(suite);
        ASSERT_EQ(zvtAcquireSuite("AI Mac User Suite", 3, &suite), kNoErr);
        mac = static_cast<const AIMacUserSuite*>(suite);
        ASSERT_EQ(zvtAcquireSuite("AI ZVT User Suite", 1, &suite), kNoErr);
        zvt = static_cast<const ZVTUserSuite*>(suite);
    }
    void TearDown() override {
        reset_user_suites_for_tests();
        // The recording services go before g is cleared, since every one of them that records
        // dereferences it.
        plugin_services() = plugin_host_services{};
        g = nullptr;
        CloseResFile(file);
        forget_suite_rows_for_tests();
    }
    ResFileRefNum file = kResFileNotOpened;
    Seen seen;
    const AIUserSuite* user = nullptr;
    const AIMacUserSuite* mac = nullptr;
    const ZVTUserSuite* zvt = nullptr;
};

TEST_F(UserSuites, ProgressOpensFirstThenShowsOnlyAdvancesOfMoreThanTwoSteps) {
    EXPECT_EQ(user->UpdateProgress(10, 100), kNoErr);
    ASSERT_EQ(seen.calls.size(), 1u);
    EXPECT_EQ(seen.calls[0], "start Plug-in at work");
    // 11 of 100 on a 16-bit scale is 7208, far enough from the start to be shown. The repeated
    // call makes no advance and the total of 0 gives no fraction, so neither adds an entry.
    user->UpdateProgress(11, 100);
    user->UpdateProgress(11, 100);
    user->UpdateProgress(1, 0);
    EXPECT_EQ(seen.calls, (std::vector<std::string>{seen.calls[0], "step 7208"}));
    EXPECT_EQ(user_progress_step(), 7208);
    EXPECT_EQ(user->CloseProgress(), kNoErr);
    // A second close still succeeds but must not end the display again: the record stays at start,
    // one step and one "done".
    EXPECT_EQ(user->CloseProgress(), kNoErr);
    EXPECT_EQ(seen.calls.back(), "done");
    EXPECT_EQ(seen.calls.size(), 3u);
    EXPECT_EQ(user->Cancel(), 0);
    seen.calls.push_back("abort");
    EXPECT_EQ(user->Cancel(), 1);
    EXPECT_EQ(user->SetProgressText(pascal("ignored").data()), kNoErr);
}

// A 16.16 fixed-point value, with the text expected without and with its unit.
struct Conversion {
    int32_t value;
    const char* fixed, *units;
};

TEST_F(UserSuites, NumbersRoundToTheNearestWholeForText) {
    // 12.5 gives 13, while -1.5 gives -1 because halves go towards positive infinity, not away
    // from zero. INT32_MAX is just under 32768 and rounds up to it, a result that no longer fits
    // 16.16, so the rounding must not wrap to a negative number.
    const Conversion cases[] = {{12 << 16 | 0x8000, "13", "13 pt"},  // halves round up
                                {-(1 << 16 | 0x8000), "-1", "-1 pt"},
                                {0, "0", "0 pt"},
                                {INT32_MAX, "32768", "32768 pt"},
                                {INT32_MIN, "-32768", "-32768 pt"}};
    for (const Conversion& c : cases) {
        unsigned char out[256] = {};
        user->FixedToString(c.value, 3, out);
        EXPECT_EQ(text(out), c.fixed) << c.value;
        // The precision has no effect on the text: no decimals appear for 2 either.
        for (int16_t precision : {0, 2}) {
            unsigned char iu[256] = {};
            user->IUFixedToString(c.value, precision, iu);
            EXPECT_EQ(text(iu), c.fixed) << "precision " << precision;
        }
        user->IUFixedToStringUnits(c.value, out);
        EXPECT_EQ(text(out), c.units);
    }
}

struct Parse {
    const char* text;
    int32_t value;
};

TEST_F(UserSuites, TextGivesItsLeadingWholeNumber) {
    // Reading stops at the first character that cannot continue the number, so "12.5" loses its
    // fraction and "5-3" gives 5. Numbers out of range are held at the ends of the whole part,
    // 32767 and -32768, instead of wrapping.
    const Parse cases[] = {{"-7 abc", -7 << 16}, {"abc", 0}, {"12.5", 12 << 16}, {"+40pt", 40 << 16},
                           {"", 0}, {"-", 0}, {"5-3", 5 << 16}, {"99999999999", 0x7FFF << 16},
                           {"-99999999999", int32_t(0x80000000u)}};
    for (const Parse& c : cases) {
        const std::vector<unsigned char> p = pascal(c.text);
        for (auto convert : {user->StringToFixed, user->IUStringToFixed, user->IUStringUnitsToFixed}) {
            // Starts at a value no case expects, so text without digits passes only if the
            // conversion really writes 0.
            int32_t out = 123;
            EXPECT_EQ(convert(p.data(), &out), kNoErr);
            EXPECT_EQ(out, c.value) << c.text;
        }
    }
    int32_t out = 5;
    user->StringToFixed(nullptr, &out);
    EXPECT_EQ(out, 0);
}

TEST_F(UserSuites, UnitNamesAndTheUnsupportedOperations) {
    const char* const names[] = {" pt", " point", " points"};
    for (int16_t u = 0; u < 3; ++u) {
        unsigned char out[256] = {};
        user->GetUnitsString(u, out);
        EXPECT_EQ(text(out), names[u]);
    }
    unsigned char kept[4] = {2, 'o', 'k', 0};
    // An index past the last name reports success yet leaves the caller's buffer as it was.
    EXPECT_EQ(user->GetUnitsString(3, kept), kNoErr);
    EXPECT_EQ(text(kept), "ok");
    // Each call returns the error, but the three together leave a single notice; the other
    // operation then adds its own, which makes two.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(mac->PreviewColorSwatch(nullptr, nullptr, nullptr), kNotImplementedErr);
    EXPECT_EQ(mac->SetOutputPreviewMode(1), kNotImplementedErr);
    ASSERT_EQ(seen.calls.size(), 2u);
    EXPECT_NE(seen.calls[0].find("zvtPreviewColorSwatch"), std::string::npos);
    EXPECT_NE(seen.calls[1].find("zvtSetOutputPreviewMode"), std::string::npos);
}

TEST_F(UserSuites, TheModalMenuStateRecordsTheUndoLimitsOfTheDocument) {
    canvas* doc = make_picture(20, 20, TKVStringUTF8(""), 0x00FFFFFF, false);
    ASSERT_NE(doc, nullptr);
    canvas* saved = canvas::main_buffer;
    // The undo limits are taken from the current document, so the new picture stands in as the
    // main buffer. The old pointer is put back before the picture is disposed of, or the global
    // would be left dangling.
    canvas::main_buffer = doc;
    EXPECT_EQ(zvt->EnterModalMenuState(1), kNoErr);
    EXPECT_TRUE(in_modal_menu_state);
    EXPECT_EQ(undo_plugin_limit, newest_entry(&doc->undo_queue));
    EXPECT_EQ(zvt->ExitModalMenuState(), kNoErr);
    EXPECT_FALSE(in_modal_menu_state);
    EXPECT_EQ(undo_plugin_limit, nullptr);
    EXPECT_EQ(redo_plugin_limit, nullptr);
    canvas::main_buffer = saved;
    dispose_picture(doc);
}

// A program window of a kind that takes clicks from a plug-in's dialog.
struct Palette : WindowObject {
    Palette() : WindowObject(kWindowKindBits) {}
    void update_event(EventRecord*) override { g->calls.push_back("palette drawn"); }
    void mouse_down_event(EventRecord* e) override {
        // Notes the modal flag as it stands during the click, because the flag is already back to
        // 0 when the test can look at it.
        g->calls.push_back("palette click " + std::to_string(e->where.h) + "," + std::to_string(e->where.v) +
                           (in_moveable_modal ? " in modal" : ""));
    }
};

class ModalEvents : public UserSuites {
protected:
    void SetUp() override {
        // The base goes first: it sets g, which the menu recorder and the palette use.
        UserSuites::SetUp();
        saved = dispatcher_services();
        DispatcherServices s = saved;
        s.do_menu = [](long pick, short) {
            g->picks.push_back(pick);
            return 0L;
        };
        install_dispatcher_services(&s);
        InsertSampleMenu(1, "App", "About/A;Preferences/P;Third/T");
        // Rectangles run top, left, bottom, right and points v, h. The palette starts at h 500,
        // beyond the document's right edge at 400, so a test point falls in one window only.
        const Rect doc_bounds{100, 100, 300, 400}, palette_bounds{100, 500, 200, 600};
        ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &doc_bounds, &document), noErr);
        ASSERT_EQ(CreateNewWindow(kFloatingWindowClass, 0, &palette_bounds, &palette_window), noErr);
        attach_object(document, &document_object);
        attach_object(palette_window, &palette);
        ShowWindow(document);
        ShowWindow(palette_window);
    }
    void TearDown() override {
        // The objects are members of the fixture and not owned by the windows, so they are
        // detached before the windows go. The base teardown comes last because it clears g.
        attach_object(document, nullptr);
        attach_object(palette_window, nullptr);
        DisposeWindow(document);
        DisposeWindow(palette_window);
        ClearMenuBar();
        install_dispatcher_services(&saved);
        UserSuites::TearDown();
    }
    // Sends one event through the modal processing with no dialog and returns its answer. The
    // change count starts at -1, so the check for 0 proves that the call wrote it.
    uint8_t process(EventKind what, UInt64 message, Point where, EventModifiers modifiers, int16_t* item) {
        EventRecord e{what, message, TickCount(), where, modifiers};
        int32_t changed = -1;
        const uint8_t handled = zvt->ProcessModalEvent(&e, nullptr, item, &changed);
        EXPECT_EQ(changed, 0);
        return handled;
    }
    DispatcherServices saved;
    WindowRef document = nullptr, palette_window = nullptr;
    EditWindowObject document_object{nullptr};
    Palette palette;
};

TEST_F(ModalEvents, CommandKeysRunLaterItemsOfTheFirstMenuAndReportThem) {
    int16_t item = 0;
    const long beeps = SysBeepCount();
    EXPECT_EQ(process(keyDown, 'T', {0, 0}, cmdKey, &item), 1);
    EXPECT_EQ(item, 3);
    // A pick holds the menu number in the high 16 bits and the item in the low 16: menu 1, item 3
    // is 65539.
    EXPECT_EQ(seen.picks, std::vector<long>{(1L << 16) | 3});
    EXPECT_EQ(SysBeepCount(), beeps);
    // Its first item is refused but reported; Command-Backspace and plain keys beep.
    process(keyDown, 'A', {0, 0}, cmdKey, &item);
    EXPECT_EQ(item, 1);
    process(keyDown, 8, {0, 0}, cmdKey, &item);
    EXPECT_EQ(item, -1);
    process(keyDown, 'x', {0, 0}, 0, &item);
    EXPECT_EQ(item, -1);
    // An auto-key with Command does nothing at all.
    process(autoKey, 'T', {0, 0}, cmdKey, &item);
    EXPECT_EQ(item, -1);
    EXPECT_EQ(seen.picks.size(), 1u);
    // Command-A, Command-Backspace and the plain x give one beep each; the accepted Command-T and
    // the auto-key give none.
    EXPECT_EQ(SysBeepCount(), beeps + 3);
}

TEST_F(ModalEvents, ClicksReachPalettesButDocumentWindowsBeep) {
    int16_t item = 0;
    const long beeps = SysBeepCount();
    process(mouseDown, 0, {150, 520}, 0, &item);
    // The palette sees window coordinates: the global point v 150, h 520 less its corner at 100,
    // 500 leaves h 20, v 50.
    EXPECT_EQ(seen.calls, std::vector<std::string>{"palette click 20,50 in modal"});
    EXPECT_EQ(in_moveable_modal, 0);
    // The pressed object is remembered until the mouse button comes up, and the mouseUp below
    // clears it.
    EXPECT_EQ(mouse_up_object, &palette);
    process(mouseUp, 0, {150, 520}, 0, &item);
    EXPECT_EQ(mouse_up_object, nullptr);
    process(mouseDown, 0, {200, 200}, 0, &item);
    EXPECT_EQ(SysBeepCount(), beeps + 1);
    // The filter lets no program window take a click.
    EventRecord e{mouseDown, 0, TickCount(), {150, 520}, 0};
    // The filter answers 1, so the click counts as handled although it only beeps; the record
    // still holds just the first click.
    EXPECT_EQ(mac->ModalFilterProc(nullptr, &e, &item), 1);
    EXPECT_EQ(SysBeepCount(), beeps + 2);
    EXPECT_EQ(seen.calls.size(), 1u);
}

TEST_F(ModalEvents, UpdatesOfOtherWindowsAreDrawnThroughTheirObjects) {
    int16_t item = 0;
    // An update event carries its window in the message field, as a pointer turned into an
    // integer.
    process(updateEvt, UInt64(reinterpret_cast<uintptr_t>(palette_window)), {0, 0}, 0, &item);
    EXPECT_EQ(seen.calls, std::vector<std::string>{"palette drawn"});
    EventRecord e{updateEvt, UInt64(reinterpret_cast<uintptr_t>(palette_window)), TickCount(), {0, 0}, 0};
    EXPECT_EQ(mac->ProcessAppUpdate(&e), 1);
    EXPECT_EQ(seen.calls.size(), 2u);
    // A window without an object is not the program's.
    const Rect bounds{400, 400, 450, 450};
    WindowRef bare = nullptr;
    ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &bounds, &bare), noErr);
    EventRecord b{updateEvt, UInt64(reinterpret_cast<uintptr_t>(bare)), TickCount(), {0, 0}, 0};
    // The answer 0 tells the caller that the update was not handled here.
    EXPECT_EQ(mac->ProcessAppUpdate(&b), 0);
    DisposeWindow(bare);
}

}  // namespace
