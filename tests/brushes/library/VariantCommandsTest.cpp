/*
 * Runs the variant commands (save, copy, delete, restore, make default) on a small library on disk
 * and checks the files, alerts and current brush they leave. The user's files lie under the user
 * folder, apart from the installed ones, and a working copy has c_ before the variant's name.
 * Dialogs are answered by a DialogAnswerer script, caution alerts by caution_answer: 1 goes ahead,
 * 2 backs out. The last test instead calls the two dialog filters directly with hand-made events
 * and records what they pass to the program's hook.
 */
#include <signal.h>
#include <sys/resource.h>

#include <cmath>
#include <utility>
#include <vector>

#include "SourceTree.h"
#include "brushes/library/VariantCommands.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ProgramResources.h"
#include "tests/support/platform/WindowTesting.h"
#include "tests/brushes/library/BrushLibraryFixture.h"

namespace {

// A library of two categories: Pens with two installed variants, Oils with one; the program's
// dialogs answer from each test's script.
class VariantCommands : public BrushLibraryTest {
protected:
    void SetUp() override {
        BrushLibraryTest::SetUp();
        ASSERT_NE(OpenProgramResourcesForTest(ProgramResourcesPath()), kResFileNotOpened);
        PutIcon("Pens", 0);
        PutIcon("Oils", 0);
        // The third argument is the domain, 0 for installed and 3 for the user's; the fourth is
        // the radius, different for each variant so that a radius read back tells which file it
        // came from.
        PutVariant("Pens", "Ink", 0, 3);
        PutVariant("Pens", "Nib", 0, 5);
        PutVariant("Oils", "Flat", 0, 7);
        // Every test starts on Pens/Ink with radius 3, and the commands act on this current
        // variant.
        ASSERT_TRUE(goto_brush_by_key(PStr("Pens"), PStr("Ink")));
    }
    // Reverse order of SetUp: the resource files opened after the base fixture was set up are
    // closed before it goes.
    void TearDown() override {
        CloseAllResFiles();
        BrushLibraryTest::TearDown();
    }
    std::string UserFile(const std::string& relative) { return user / ("brushes/Lib/" + relative); }
    float SavedRadius(const std::string& category, const std::string& variant) {
        BrushDefinition d;
        // No variant here has radius -1, so a file that could not be read shows as -1 and not as
        // some default radius.
        d.radius = -1;
        open_library_variant_file(PStr("Lib"), PStr(category), PStr(variant), d, true);
        return std::round(d.radius);
    }
    std::string Variant() const { return P2S(CurrentBrushSelection::getVariantKey()); }
};

TEST_F(VariantCommands, TypedNamesBecomeFolderNamesOrAreRefused) {
    // The two rows of digits mark the length limit: 23 characters pass, 24 are refused. A slash is
    // turned into a dash, while a colon, a leading space or a trailing dot refuses the whole name.
    const struct {
        const char* typed;
        const char* name;  // null: refused
    } cases[] = {
        {"Soft Ink", "Soft Ink"}, {"a/b", "a-b"}, {"12345678901234567890123", "12345678901234567890123"},
        {"123456789012345678901234", nullptr}, {"", nullptr}, {" lead", nullptr}, {"end.", nullptr},
        {"..", nullptr}, {"a:b", nullptr},
    };
    for (const auto& c : cases) {
        Str255 name = {0};
        EXPECT_EQ(make_variant_name(c.typed, name), c.name != nullptr) << c.typed;
        if (c.name) {
            EXPECT_EQ(P2S(name), c.name);
        }
    }
}

TEST_F(VariantCommands, SaveVariantAsksTheNameAndWritesOnlyTheUsersFile) {
    // Differs from the saved 3, so finding 11 in the new file proves that the current settings
    // were written and not a copy of Ink's file.
    bdef.radius = 11;
    {
        DialogAnswerer answers;
        answers.Then(TypedAnswer({{3, "Wide/Ink"}}, 1));
        do_save_variant();
        // The streamed failures()[0] is evaluated only when the expectation fails, so it never
        // indexes an empty list.
        EXPECT_TRUE(answers.failures().empty()) << answers.failures()[0];
    }
    EXPECT_EQ(SavedRadius("Pens", "Wide-Ink"), 11);
    EXPECT_TRUE(Exists(UserFile("Pens/Wide-Ink.xml")));
    // Ink, Nib and the new Wide-Ink: the list takes in the new variant without being reloaded by
    // the test.
    EXPECT_EQ(get_variant_count(), 3);
    // A name too long is refused with its alert and the dialog stays for another.
    {
        DialogAnswerer answers;
        // 24 letters, one over the limit; the second answer can be used only if the dialog is
        // still up after the alert.
        answers.Then(TypedAnswer({{3, std::string(24, 'x')}}, 1))
            .Then(TypedAnswer({{3, "Short"}}, 1, {3}));
        do_save_variant();
        EXPECT_TRUE(answers.failures().empty()) << answers.failures()[0];
    }
    EXPECT_EQ(alerts, std::vector<short>{335});
    EXPECT_TRUE(Exists(UserFile("Pens/Short.xml")));
    EXPECT_FALSE(Exists(install / "brushes/Lib/Pens/Short.xml"));
}

TEST_F(VariantCommands, CopyingAnInstalledVariantMakesTheUsersFileInTheTargetAndAsksBeforeReplacing) {
    PutVariant("Oils", "Ink", 3, 99, "c_");  // a stale working copy in the target
    std::filesystem::remove(UserFile("Pens/c_Ink.xml"));  // the source has no working copy
    {
        DialogAnswerer answers;
        answers.Then(TypedAnswer({}, 1, {4})).PickPopUpItem({"Oils"});
        do_copy_variant();
        EXPECT_TRUE(answers.failures().empty()) << answers.failures()[0];
    }
    // 3 is the radius of the installed Pens/Ink, so neither the stale 99 nor an installed file in
    // Oils was the source.
    EXPECT_EQ(SavedRadius("Oils", "Ink"), 3);
    EXPECT_FALSE(Exists(UserFile("Oils/c_Ink.xml")));
    caution_answer = 2;
    bdef.radius = 20;
    // Gives the source a working copy with radius 20, so the next copy has a c_ file to take
    // along; the first one had none.
    update_brush_cache();
    copy_variant(PStr("Oils"));
    // One alert in all: the first copy met no Oils/Ink to replace and asked nothing, the second
    // found the one just made.
    EXPECT_EQ(alerts, std::vector<short>{28});
    EXPECT_FALSE(Exists(UserFile("Oils/c_Ink.xml")));
    caution_answer = 1;
    copy_variant(PStr("Oils"));
    EXPECT_TRUE(Exists(UserFile("Oils/c_Ink.xml")));
}

TEST_F(VariantCommands, DeletingRemovesOnlyTheUsersFilesAndInstallsTheFirst) {
    PutVariant("Pens", "Nib", 3, 8);
    PutVariant("Pens", "Nib", 3, 9, "c_");
    PutVariant("Pens", "Mine", 3, 4);
    // SetUp already had the lists read, before these files existed. Dropping the cache makes the
    // next goto list the folder again, so that Mine is counted beside Ink and Nib.
    SelectorDataCache::finalize();
    ASSERT_TRUE(goto_brush_by_key(PStr("Pens"), PStr("Nib")));
    ASSERT_EQ(get_variant_count(), 3);
    caution_answer = 2;
    EXPECT_FALSE(delete_current_variant(false));
    EXPECT_TRUE(Exists(UserFile("Pens/Nib.xml")));
    caution_answer = 1;
    EXPECT_TRUE(delete_current_variant(false));
    // One question for the declined deletion and one for the accepted.
    EXPECT_EQ(alerts, (std::vector<short>{31, 31}));
    EXPECT_FALSE(Exists(UserFile("Pens/Nib.xml")));
    EXPECT_FALSE(Exists(UserFile("Pens/c_Nib.xml")));
    EXPECT_TRUE(Exists(install / "brushes/Lib/Pens/Nib.xml"));
    // The installed one stays listed; the first variant is the brush now.
    EXPECT_EQ(get_variant_count(), 3);
    EXPECT_EQ(Variant(), "Ink");
    ASSERT_TRUE(goto_brush_by_key(PStr("Pens"), PStr("Mine")));
    EXPECT_TRUE(delete_current_variant(false));
    // Unlike Nib, Mine has no installed file behind it, so it leaves the list.
    EXPECT_EQ(get_variant_count(), 2);
    // The only variant of a category is never deleted.
    ASSERT_TRUE(goto_brush_by_key(PStr("Oils"), PStr("Flat")));
    // Clears the questions of the earlier deletions; the check below then shows that 559 comes
    // alone, without question 31.
    alerts.clear();
    do_delete_variant();
    EXPECT_EQ(alerts, std::vector<short>{559});
}

TEST_F(VariantCommands, RestoringAllRemovesEveryWorkingCopyAndReloadsTheSavedVersion) {
    PutVariant("Pens", "Ink", 3, 6, "c_");
    PutVariant("Pens", "Nib", 3, 6, "c_");
    PutVariant("Oils", "Flat", 3, 6, "c_");
    PutVariant("Oils", "Flat", 3, 8);
    caution_answer = 2;
    // With 0x800 the command reaches working copies in every category; with 0, further down, only
    // that of the current variant.
    remove_user_variant(0x800);
    EXPECT_TRUE(Exists(UserFile("Oils/c_Flat.xml")));
    caution_answer = 1;
    remove_user_variant(0x800);
    for (const char* f : {"Pens/c_Ink.xml", "Pens/c_Nib.xml", "Oils/c_Flat.xml"})
        EXPECT_FALSE(Exists(UserFile(f))) << f;
    // The user's saved file is not a working copy and has to survive.
    EXPECT_TRUE(Exists(UserFile("Oils/Flat.xml")));
    EXPECT_EQ(std::round(bdef.radius), 3);
    // One variant alone: only its working copy goes.
    bdef.radius = 30;
    // Writes the radius 30 out as Pens/c_Ink.xml, which the restore must remove, going back to 3;
    // the working copy of Nib is there to show that other variants are left alone.
    update_brush_cache();
    PutVariant("Pens", "Nib", 3, 6, "c_");
    remove_user_variant(0);
    EXPECT_FALSE(Exists(UserFile("Pens/c_Ink.xml")));
    EXPECT_TRUE(Exists(UserFile("Pens/c_Nib.xml")));
    EXPECT_EQ(std::round(bdef.radius), 3);
}

// Making the current settings the saved version: a write that fails half-way (the file size
// limit) leaves the saved version and the working copy as they were.
TEST_F(VariantCommands, AVariantWriteThatFailsHalfWayKeepsTheOldFiles) {
    // Three radii tell the states apart: 9 saved, 10 in the working copy, 15 in the current brush.
    PutVariant("Pens", "Ink", 3, 9);
    PutVariant("Pens", "Ink", 3, 10, "c_");
    const std::string base = Slurp(UserFile("Pens/Ink.xml"));
    const std::string cached = Slurp(UserFile("Pens/c_Ink.xml"));
    bdef.radius = 15;
    // By default SIGXFSZ ends the process when a write passes the limit; ignored, it lets the
    // write return an error that the command can handle.
    signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again afterwards.
    small.rlim_cur = 300;
    setrlimit(RLIMIT_FSIZE, &small);
    set_default_variant();
    // The limit holds for every file the process writes, so it is lifted before anything else is
    // done.
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(Slurp(UserFile("Pens/Ink.xml")), base);
    EXPECT_EQ(Slurp(UserFile("Pens/c_Ink.xml")), cached);
    // The same call without the limit goes through: 15 becomes the saved radius and the working
    // copy disappears.
    set_default_variant();
    EXPECT_EQ(SavedRadius("Pens", "Ink"), 15);
    EXPECT_FALSE(Exists(UserFile("Pens/c_Ink.xml")));
    EXPECT_EQ(alerts, (std::vector<short>{529, 529}));
}

}  // namespace

namespace {

// What the filters handed to the hook, in order. The window is kept only for update and activate
// events, whose message holds a window; for other kinds it is null.
std::vector<std::pair<EventKind, WindowRef>> gPassed;
// The hook's answer to the filter; false asks for the dialog to end.
bool gKeepOpen = true;

bool RecordModalEvent(EventRecord* e, DialogRef) {
    const bool windowEvent = e->what == updateEvt || e->what == activateEvt;
    gPassed.emplace_back(e->what, windowEvent ? reinterpret_cast<WindowRef>(e->message) : nullptr);
    if (e->what == updateEvt) {
        WindowRef w = reinterpret_cast<WindowRef>(e->message);
        // BeginUpdate empties the window's update region. Without the pair the window would stay
        // pending and its update would come back again and again.
        BeginUpdate(w);
        EndUpdate(w);
    }
    return gKeepOpen;
}

}  // namespace

// While a name or copy dialog is up, the document behind it is redrawn and the program sees the
// other windows' events; Escape cancels.
TEST_F(VariantCommands, TheDialogsFiltersPassOtherWindowsEventsOnAndEscapeCancels) {
    VariantCommandHooks hooks = variant_command_hooks();
    hooks.modal_event = RecordModalEvent;
    install_variant_command_hooks(&hooks);
    // The dialog comes from the resource file opened in SetUp; -1 puts it in front of all windows.
    DialogRef d = GetNewDialog(27, nullptr, reinterpret_cast<WindowRef>(-1));
    ASSERT_NE(d, nullptr);
    ShowWindow(GetDialogWindow(d));
    Rect own;
    GetWindowBounds(GetDialogWindow(d), kWindowContentRgn, &own);
    // Starts 40 below the dialog's content, so the two do not overlap and a press can land in this
    // window alone.
    Rect content{short(own.bottom + 40), own.left, short(own.bottom + 140), short(own.left + 200)};
    WindowRef behind = nullptr;
    ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, kWindowStandardDocumentAttributes, &content, &behind), noErr);
    ShowWindow(behind);
    SelectWindow(GetDialogWindow(d));
    EventRecord drain;
    // Showing the windows queued updates and activations. They are used up here so that the
    // filters meet only the events made below, and each update is answered, or the loop would keep
    // getting it.
    while (GetNextEvent(updateMask | activMask, &drain))
        if (drain.what == updateEvt) {
            BeginUpdate(reinterpret_cast<WindowRef>(drain.message));
            EndUpdate(reinterpret_cast<WindowRef>(drain.message));
        }
    const Point inside{short(content.top + 50), short(content.left + 100)};
    WindowRef found = nullptr;
    FindWindow(inside, &found);
    ASSERT_EQ(found, behind);

    auto event = [](EventKind what, UInt64 message = 0, Point where = {0, 0}) {
        EventRecord e{};
        e.what = what;
        e.message = message;
        e.where = where;
        return e;
    };
    const UInt64 behindMessage = UInt64(reinterpret_cast<uintptr_t>(behind));
    const UInt64 ownMessage = UInt64(reinterpret_cast<uintptr_t>(GetDialogWindow(d)));
    // A filter that returns true ends that round of the dialog with the item in hit: 2 for Escape
    // or when the hook says stop, 0 for another window's event that was passed on. The press in
    // the other window is where the filters differ: the name filter passes it on, the copy filter
    // leaves it alone.
    const struct {
        const char* what;
        bool copyDialog;
        EventRecord event;
        bool keepOpen;
        bool ends;
        DialogItemIndex hit;
        std::vector<EventKind> passed;
    } cases[] = {
        {"Escape", false, event(keyDown, 27), true, true, 2, {}},
        {"a letter", false, event(keyDown, 'a'), true, false, 0, {}},
        {"Escape in the copy dialog", true, event(keyDown, 27), true, true, 2, {}},
        {"the other window's update", false, event(updateEvt, behindMessage), true, true, 0, {updateEvt}},
        {"the other window's activation", true, event(activateEvt, behindMessage), true, true, 0, {activateEvt}},
        {"the dialog's own update", false, event(updateEvt, ownMessage), true, false, 0, {}},
        {"a null event", false, event(nullEvent), true, false, 0, {nullEvent}},
        {"a null event the program ends the dialog on", true, event(nullEvent), false, true, 2, {nullEvent}},
        {"a press in the other window", false, event(mouseDown, 0, inside), true, true, 0, {mouseDown}},
        {"a press in the other window, copy dialog", true, event(mouseDown, 0, inside), true, false, 0, {}},
    };
    for (const auto& c : cases) {
        gPassed.clear();
        gKeepOpen = c.keepOpen;
        EventRecord e = c.event;
        DialogItemIndex hit = 0;
        const bool ends = c.copyDialog ? variant_copy_filter(d, &e, &hit) : variant_name_filter(d, &e, &hit);
        EXPECT_EQ(ends, c.ends) << c.what;
        // The hit item has a meaning only when the filter returns true.
        if (ends) {
            EXPECT_EQ(hit, c.hit) << c.what;
        }
        std::vector<EventKind> passed;
        for (const auto& p : gPassed) passed.push_back(p.first);
        EXPECT_EQ(passed, c.passed) << c.what;
    }

    // The dialog's loop leaves updates waiting; a null event draws the window behind it.
    const Rect part{10, 10, 40, 60};
    // Leaves a real update pending, with no update event handed to the filter.
    InvalWindowRect(behind, &part);
    gPassed.clear();
    gKeepOpen = true;
    EventRecord idle = event(nullEvent);
    DialogItemIndex hit = 0;
    EXPECT_FALSE(variant_name_filter(d, &idle, &hit));
    // Stops the test before front() is called on an empty list.
    ASSERT_FALSE(gPassed.empty());
    // The filter was given a null event, yet the first thing passed on is an update for the other
    // window, so it looked for the pending update itself.
    EXPECT_EQ(gPassed.front(), std::make_pair(EventKind(updateEvt), behind));
    EXPECT_FALSE(update_pending(behind));

    DisposeWindow(behind);
    DisposeDialog(d);
    // The installed hooks outlive this test, so the recorder is taken out before another test runs
    // a dialog.
    hooks.modal_event = nullptr;
    install_variant_command_hooks(&hooks);
}
