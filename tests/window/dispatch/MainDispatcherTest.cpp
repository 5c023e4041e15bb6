/*
 * Sends null, mouse, key, update, activation and suspend events to MainDispatcher and checks both
 * what it hands on and what it writes back into the caller's IdleStateParams. IdleDispatch calls
 * Dispatch directly on a fixed clock with two dirty tiles. Dispatching shows windows whose objects
 * are Recorders, and either queues input and takes it through Next or builds the event by hand.
 * What reaches the objects and services goes into globals and static logs that are emptied before
 * use, so a test can compare a whole log, order included. The tests of modal dialogs go through
 * process_modal_event instead of Dispatch.
 */
#include <gtest/gtest.h>

#include <vector>

#include "LumivarRIPLib/Source/PicDB/IPictureDatabase.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "platform/core/Ticks.h"
#include "platform/events/EventInput.h"
#include "platform/system/Sound.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/EventTesting.h"
#include "scripts/playback/Playback.h"
#include "scripts/registry/ScriptRegistry.h"
#include "tests/brushes/wet/WaterColorFixture.h"
#include "platform/ui/MenuTracking.h"
#include "tests/platform/events/EventTestSupport.h"
#include "tests/platform/ui/MenuBarSample.h"
#include "window/dispatch/MainDispatcher.h"
#include "window/document/ViewFixture.h"

namespace {

// Alert ids in the order they were raised, filled by the stop_alert service below and emptied in
// IdleDispatch::SetUp.
std::vector<short> gAlerts;

void InstallAlerts() {
    DocumentServices d{};
    d.stop_alert = [](short id) -> short {
        gAlerts.push_back(id);
        return 1;
    };
    install_document_services(&d);
}

// Stamped with the current tick and placed at the global origin; a test that cares about the
// pointer fills in where afterwards.
EventRecord Null() { return EventRecord{nullEvent, 0, TickCount(), {0, 0}, 0}; }

// Gives a test two dirty tiles, a clock that stands still and a record of the alerts, so that the
// effect of one idle pass can be counted exactly.
class IdleDispatch : public ::testing::Test {
protected:
    void SetUp() override {
        gAlerts.clear();
        InstallAlerts();
        // With the clock held at 1000, differences in ticks are exact. The value also exceeds the
        // longest pause used here, 500, so TickCount() - sinceBusy stays above zero.
        TestSetTickCount(1000);
        tiles = ITileManager::instance();
        ASSERT_TRUE(tiles->init_tiles());
        db = new IPictureDatabase();
        ASSERT_TRUE(db->new_database(480, 240, 0, 0, 0, 0));
        // Writing a byte into each loaded tile leaves both dirty, the count of 2 from which the
        // tests start.
        for (int c = 0; c < 2; ++c) db->load_tile(short(c), 0, true, false)->RGetData()[c] = 1;
        ASSERT_TRUE(tiles->open_temp_file(false));
    }
    void TearDown() override {
        // The database goes before the tile manager it was built on, the reverse of SetUp. The two
        // error flags are cleared as well, since some tests leave one of them set.
        db->dispose_database();
        tiles->SetDiskError(false);
        tiles->SetTempFileOverflow(false);
        ITileManager::finalize();
        install_dispatcher_services(nullptr);
        install_document_services(nullptr);
        TestUseRealClock();
    }
    // A null event at the tick count now, lastBusy ticks after the last busy event.
    short Idle(IdleStateParams& idle, UInt32 sinceBusy) {
        // Changes nothing but lastEventTime, so a wait that the test put into waitStart and
        // waitLength still counts. The dispatcher's answers in sleep and idle can be read from the
        // same object afterwards.
        idle.lastEventTime = TickCount() - sinceBusy;
        return MainDispatcher::instance().Dispatch(Null(), &idle, false);
    }
    // Looks at the two tiles written in SetUp; a tile written ahead shows as the count falling by
    // one.
    int DirtyTiles() {
        int n = 0;
        for (int c = 0; c < 2; ++c) n += db->GetTileControl(c)->GetTile()->GetFlag(ITile::kDirty);
        return n;
    }

    ITileManager* tiles = nullptr;
    IPictureDatabase* db = nullptr;
};

// Read through the prefs_flags service at the time of the call, so a test can change it without
// installing the services again.
UInt8 gPrefsFlags = 0;

}  // namespace

// The pause must be longer than 150 ticks: at 150 nothing happens, at 151 the pass counts as idle.
// From then on the dirty tiles go 2, 1, 0 over two passes, and the third finds nothing to write
// and asks for the full sleep of 30 again.
TEST_F(IdleDispatch, WritesOneTileAheadPerNullEventOnlyAfterTheUserPaused) {
    IdleStateParams idle;
    Idle(idle, 150);  // not more than 150 ticks: too soon
    EXPECT_EQ(DirtyTiles(), 2);
    EXPECT_FALSE(idle.idle);
    EXPECT_EQ(idle.sleep, 30u);

    DispatcherServices s;
    s.prefs_flags = [] { return gPrefsFlags; };
    install_dispatcher_services(&s);
    // Forbidding write-ahead stops the tile writing alone: the pass still counts as idle and still
    // does its housekeeping.
    gPrefsFlags = kPrefsNoWriteAhead;
    tiles->SetTempFileOverflow(true);
    Idle(idle, 151);
    EXPECT_TRUE(idle.idle);
    EXPECT_EQ(DirtyTiles(), 2);
    // Housekeeping still reports the full paging file.
    EXPECT_EQ(gAlerts, std::vector<short>{kAlertTempFileOverflow});

    gPrefsFlags = 0;
    Idle(idle, 151);
    EXPECT_EQ(DirtyTiles(), 1);
    EXPECT_EQ(idle.sleep, 0u);  // more may follow at once
    Idle(idle, 152);
    EXPECT_EQ(DirtyTiles(), 0);
    Idle(idle, 153);
    EXPECT_EQ(idle.sleep, 30u);
}

// Ten ticks after a busy event is too soon for housekeeping, which separates the two flags: the
// disk error is reported and cleared, while the overflow flag stays set for a later pass.
TEST_F(IdleDispatch, DiskErrorsOnAnyIdlePassOverflowOnlyInHousekeeping) {
    IdleStateParams idle;
    tiles->SetDiskError(true);
    tiles->SetTempFileOverflow(true);
    Idle(idle, 10);
    EXPECT_EQ(gAlerts, std::vector<short>{kAlertDiskError});
    EXPECT_FALSE(tiles->GetDiskError());
    EXPECT_TRUE(tiles->GetTempFileOverflow());
    // The first report cleared the flag, so a second pass raises no second alert.
    Idle(idle, 10);
    EXPECT_EQ(gAlerts.size(), 1u);
    // Busy events leave the flags for the next idle pass, and clear the idle state.
    tiles->SetDiskError(true);
    MainDispatcher::instance().Dispatch(EventRecord{mouseUp, 0, TickCount(), {0, 0}, 0}, &idle,
                                        false);
    // The mouse-up did not report the error; it set sleep to 0 and lastEventTime to now, so the
    // pause is counted afresh from this event.
    EXPECT_TRUE(tiles->GetDiskError());
    EXPECT_EQ(idle.sleep, 0u);
    EXPECT_EQ(idle.lastEventTime, TickCount());
    // Without idle parameters there is no housekeeping, but the disk error is still reported.
    MainDispatcher::instance().Dispatch(Null(), nullptr, false);
    EXPECT_EQ(gAlerts, (std::vector<short>{kAlertDiskError, kAlertDiskError}));
}

// The wait began at tick 990 for 30 ticks and it is now 1000, so 20 remain: Dispatch returns 1 and
// puts 20 into sleep. The pause of 500 ticks would otherwise allow writing ahead, yet both tiles
// stay dirty.
TEST_F(IdleDispatch, ANullEventBeforeTheAskedSleepRanOutWaitsForTheRest) {
    IdleStateParams idle;
    idle.waitStart = TickCount() - 10;
    idle.waitLength = 30;
    tiles->SetDiskError(true);
    EXPECT_EQ(Idle(idle, 500), 1);
    EXPECT_EQ(idle.sleep, 20u);
    EXPECT_TRUE(tiles->GetDiskError());  // nothing else was done
    EXPECT_EQ(DirtyTiles(), 2);
    // Exactly 30 ticks have now gone by, which counts as the whole wait, so the pass runs and
    // returns 0.
    idle.waitStart = TickCount() - 30;
    EXPECT_EQ(Idle(idle, 500), 0);
    EXPECT_FALSE(tiles->GetDiskError());
}

namespace {
using IdleWaterColor = WaterColorTest;
}  // namespace

// The alias lists this test under its own suite name while it uses the set-up of WaterColorTest.
// One null event must be enough to lower the water at the wet pixel; by how much is left open.
TEST_F(IdleWaterColor, ANullEventStepsTheCurrentWatercolourLayer) {
    water_color_layer* l = DocWithLayer(100, 100);
    SetWater(l, 60, 60, 1.0f);
    // The rectangle covers just the pixel that was given water, its bottom and right edges being
    // exclusive.
    l->wake(Rect{60, 60, 61, 61});
    ASSERT_TRUE(init_floating_undo(canvas::main_buffer, l, false, 1, nullptr));
    IdleStateParams idle;
    MainDispatcher::instance().Dispatch(Null(), &idle, false);
    EXPECT_LT(Water(l, 60, 60), 1.0f);
}

namespace {

// What reached the window objects and the services.
struct Seen {
    std::vector<std::string> calls;
    std::vector<long> picks;
    std::vector<EventRecord> keys;
};
// Global because the services and the Recorders both write to it; Dispatching::SetUp replaces it
// with an empty one.
Seen gSeen;

// Takes the place of a window's object and logs each call as text. The low 16 bits of its own
// address end the entry, so the entries of two windows can be told apart.
class Recorder : public EditObject {
public:
    explicit Recorder(canvas* c) : EditObject(c) {}
    void update_event(EventRecord*) override { Note("update"); }
    void activate_event(EventRecord* e) override {
        // Activation and deactivation arrive as the same kind of event; the activeFlag bit in
        // modifiers decides which it is.
        Note(e->modifiers & activeFlag ? "activate" : "deactivate");
    }
    void mouse_down_event(EventRecord* e) override {
        Note("down " + std::to_string(e->where.h) + "," + std::to_string(e->where.v));
    }
    void mouse_up_event(EventRecord*) override { Note("up"); }
    void track_cursor(EventRecord*) override { Note("cursor"); }
    void Note(const std::string& what) {
        // An object whose address ends in 0x1A40 logs its release as "up 6720". Of has to build
        // the same number, or the comparisons fail.
        gSeen.calls.push_back(what + " " + std::to_string(reinterpret_cast<uintptr_t>(this) & 0xFFFF));
    }
};

// Keeps idle and last from one Next to the next, as a main loop would, so a test can follow how
// one event changes the wait for the following one.
class Dispatching : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        TestResetEvents();
        gSeen = Seen{};
        DispatcherServices s;
        s.do_menu = [](long pick, short) -> long {
            gSeen.picks.push_back(pick);
            return 0;
        };
        s.edit_key = [](const EventRecord& e) { gSeen.keys.push_back(e); };
        install_dispatcher_services(&s);
        // Starts above zero so that a test can see a busy event bring it down to 0; Next also uses
        // it as its first wait.
        idle.sleep = 30;
    }
    void TearDown() override {
        install_dispatcher_services(nullptr);
        // The busy mark of the edit window lies outside the fixture. Clearing it here covers a
        // test that stopped at a failed ASSERT before it could do so itself.
        set_edit_null_active(false);
        session_finished();
        ClearMenuBar();
        TestResetEvents();
        ViewTest::TearDown();
    }
    // Shows a document in a window whose object records what reaches it.
    Shown& ShowRecorded(short left, short top) {
        Shown& s = Show(200, 100, left, top);
        // The window lets go of its first object before that is deleted, so it does not hold a
        // dangling pointer while the Recorder is made.
        attach_object(s.window, nullptr);
        delete s.object;
        s.object = new Recorder(s.doc);
        attach_object(s.window, s.object);
        // Showing the window leaves activation and update events pending; without this they would
        // turn up in the test's log.
        Settle();
        return s;
    }
    std::string Of(const Shown& s) {
        return std::to_string(reinterpret_cast<uintptr_t>(s.object) & 0xFFFF);
    }
    // Hands on what is pending (activation, updates) and forgets what it did.
    void Settle() {
        EventRecord e;
        // Ends when a wait of no length finds nothing. An update must therefore be drawn when it
        // is handed on: while the edit window is busy it would stay pending and this loop would
        // not end. Passing no idle state leaves idle as it was.
        while (WaitNextEvent(everyEvent, &e, 0, nullptr))
            MainDispatcher::instance().Dispatch(e, nullptr, false);
        // Forgets the calls alone; picks and keys stay, so counts of them may run on across a
        // Settle.
        gSeen.calls.clear();
    }
    // Waits for the next event as the main loop does and hands it on.
    short Next() {
        EventRecord e;
        // The start and length of the wait are noted before waiting, which lets Dispatch tell
        // whether a null event came before the asked time was up.
        idle.waitStart = TickCount();
        idle.waitLength = idle.sleep;
        WaitNextEvent(everyEvent, &e, idle.sleep, nullptr);
        last = e;
        return MainDispatcher::instance().Dispatch(e, &idle, false);
    }
    // Global coordinates, horizontal first, the reverse of Point and of the where in an
    // EventRecord.
    static void Mouse(UInt32 kind, short h, short v, UInt32 mods = 0) {
        FeedMouse(kind, h, v, mods);
    }
    // Feeds the key press alone, with no release after it, so one Next uses it up.
    static void Key(UInt8 code, UInt8 ch, UInt32 mods) {
        KeyInput k;
        k.kind = kEventRawKeyDown;
        k.keyCode = code;
        k.charCode = ch;
        k.modifiers = mods;
        InputKey(k);
    }

    IdleStateParams idle;
    EventRecord last{};
};

}  // namespace

TEST_F(Dispatching, AClickInTheMenuBarRunsThePickedItem) {
    const SampleMenus menus = InsertFileAndEditMenus();
    Rect title;
    ASSERT_TRUE(GetMenuTitleBounds(menus.edit, &title));
    // Has to exist before Next, since the menu is tracked and the item picked within that one
    // Dispatch.
    DialogAnswerer answers;
    answers.PickMenuItem("Edit", {"Cut"});
    Mouse(kEventMouseDown, short(title.left + 2), short(title.top + 2), cmdKey);
    Mouse(kEventMouseUp, short(title.left + 2), short(title.top + 2), cmdKey);
    Next();
    EXPECT_EQ(last.what, mouseDown);
    EXPECT_EQ(gSeen.picks, std::vector<long>{MenuPickCode(129, 2)});
    EXPECT_TRUE(answers.failures().empty());
    EXPECT_EQ(idle.sleep, 0u);  // a busy event: the idle pass follows at once
}

// The window stands at 100, 50, so a press at 130, 80 arrives as 30, 30 in its own coordinates.
// The release goes to the object that took the press, which the dispatcher has to remember in
// between.
TEST_F(Dispatching, PressesAndReleasesReachTheObjectOfTheWindow) {
    Shown& a = ShowRecorded(100, 50);
    Mouse(kEventMouseDown, 130, 80);
    Mouse(kEventMouseUp, 131, 81);
    Next();
    Next();
    EXPECT_EQ(gSeen.calls, (std::vector<std::string>{"down 30,30 " + Of(a), "up " + Of(a)}));
    // A press on the desktop clears the object of the last press: its release goes nowhere.
    gSeen.calls.clear();
    Mouse(kEventMouseDown, 1000, 900);
    Mouse(kEventMouseUp, 1000, 900);
    Next();
    Next();
    EXPECT_TRUE(gSeen.calls.empty());
    // An object that goes away is not sent the release of its press.
    Mouse(kEventMouseDown, 130, 80);
    Next();
    // Taking the object off between press and release must make the dispatcher forget it, or the
    // release would go to an object no longer in use.
    attach_object(a.window, nullptr);
    Mouse(kEventMouseUp, 130, 80);
    Next();
    EXPECT_EQ(gSeen.calls, std::vector<std::string>{"down 30,30 " + Of(a)});
    // Put back so that the fixture finds the window as ShowRecorded left it.
    attach_object(a.window, a.object);
}

TEST_F(Dispatching, UpdatesAreDrawnBetweenBeginAndEndOrWaitWhileTheEditWindowIsBusy) {
    Shown& a = ShowRecorded(100, 50);
    // Empties the update region first, so the small rectangle is the only thing left to draw.
    Validate(a.window);
    Rect r{10, 10, 20, 20};
    InvalWindowRect(a.window, &r);
    set_edit_null_active(true);
    Next();
    EXPECT_EQ(last.what, updateEvt);
    EXPECT_TRUE(gSeen.calls.empty());
    EXPECT_EQ(idle.sleep, 30u);  // handled as an idle pass
    set_edit_null_active(false);
    // The same update is delivered again because the busy pass left its region alone.
    Next();
    EXPECT_EQ(last.what, updateEvt);
    EXPECT_EQ(gSeen.calls, std::vector<std::string>{"update " + Of(a)});
    RgnHandle left = NewRgn();
    // The Recorder draws nothing, so an empty region here shows that the dispatcher itself
    // brackets the call with begin and end.
    GetWindowRegion(a.window, kWindowUpdateRgn, left);
    EXPECT_TRUE(EmptyRgn(left));
    DisposeRgn(left);
}

TEST_F(Dispatching, ActivationMakesTheWindowsDocumentTheCurrentOne) {
    Shown& a = ShowRecorded(100, 50);
    Shown& b = ShowRecorded(300, 100);
    // The message of an activation event carries the window's address. The events are built by
    // hand so that the order, b and then a, is certain.
    EventRecord e{activateEvt, UInt64(reinterpret_cast<uintptr_t>(b.window)), TickCount(),
                  {0, 0}, activeFlag};
    MainDispatcher::instance().Dispatch(e, &idle, false);
    EXPECT_EQ(LmvrEditArea::GetCurrent(), b.area);
    EXPECT_EQ(canvas::main_buffer, b.doc);
    e.message = UInt64(reinterpret_cast<uintptr_t>(a.window));
    MainDispatcher::instance().Dispatch(e, &idle, false);
    EXPECT_EQ(LmvrEditArea::GetCurrent(), a.area);
    EXPECT_EQ(canvas::main_buffer, a.doc);
    EXPECT_EQ(gSeen.calls,
              (std::vector<std::string>{"activate " + Of(b), "activate " + Of(a)}));
    canvas::main_buffer = nullptr;
}

TEST_F(Dispatching, KeysGoToTheDocumentsUnlessTheEditWindowOrAPlaybackHasThem) {
    Key(0x2D, 'n', cmdKey);
    Next();
    ASSERT_EQ(gSeen.keys.size(), 1u);
    // The message holds the key code above the character: 0x2D and 'n' (0x6E) give 0x2D6E.
    EXPECT_EQ(gSeen.keys[0].message, 0x2Du << 8 | 'n');
    EXPECT_TRUE(gSeen.keys[0].modifiers & cmdKey);
    set_edit_null_active(true);
    Key(0x2D, 'n', 0);
    Next();
    EXPECT_EQ(gSeen.keys.size(), 1u);
    set_edit_null_active(false);

    playback_state state;
    // A step that always succeeds keeps the playback going, so it can end here only by the abort.
    state.step = [](playback_state*) { return true; };
    playback_start(&state);
    const long beeps = SysBeepCount();
    Key(0x00, 'a', 0);
    Next();
    // An ordinary key during playback is answered with a beep; the playback goes on and the
    // documents do not see the key.
    EXPECT_EQ(SysBeepCount(), beeps + 1);
    EXPECT_TRUE(full_playback);
    Key(0x2F, '.', cmdKey);
    Next();
    // The abort unwinds the whole chain, which clears the mark with it.
    EXPECT_FALSE(aborted);
    EXPECT_FALSE(full_playback);
    // The playback state is a local of this test, so the chain must not point at it once the test
    // returns.
    EXPECT_EQ(global_pbs, nullptr);
    EXPECT_EQ(gSeen.keys.size(), 1u);
}

// The step returns true for 1 and 2 and false for 3, which ends the playback; the last two of the
// five null events therefore play nothing.
TEST_F(Dispatching, PlaybackPlaysOneStepPerIdlePassUntilAStepFails) {
    static int steps;
    steps = 0;
    playback_state state;
    state.step = [](playback_state*) { return ++steps < 3; };
    playback_start(&state);
    idle.sleep = 0;
    for (int i = 0; i < 5; ++i) MainDispatcher::instance().Dispatch(Null(), &idle, false);
    EXPECT_EQ(steps, 3);
    EXPECT_FALSE(full_playback);
}

TEST_F(Dispatching, TheCursorTrackingShortensTheIdleSleep) {
    Shown& a = ShowRecorded(100, 50);
    LmvrEditArea::SetCurrent(a.area);
    Mouse(kEventMouseMoved, 150, 90);
    EventRecord e = Null();
    // Null() puts the pointer at the origin, so the position fed above has to be copied into the
    // event.
    GetGlobalMouse(&e.where);
    EXPECT_EQ(MainDispatcher::instance().Dispatch(e, &idle, false), 0);
    EXPECT_EQ(idle.sleep, UInt32(kSleepOverDocument));
    EXPECT_EQ(gSeen.calls, std::vector<std::string>{"cursor " + Of(a)});
    EXPECT_EQ(cursor_point.h, 150);
    e.where = Point{900, 1000};
    MainDispatcher::instance().Dispatch(e, &idle, false);
    EXPECT_EQ(idle.sleep, 30u);  // at rest: the idle pass's own sleep
    // In the background no cursor is tracked.
    active_layer = 0;
    gSeen.calls.clear();
    e.where = Point{90, 150};
    MainDispatcher::instance().Dispatch(e, &idle, false);
    EXPECT_TRUE(gSeen.calls.empty());
    // Tells the application it is in front again; the flag is global and would carry over into
    // later tests.
    active_layer = 1;
}

// One call draws both windows and a second finds nothing left, so an update is not repeated while
// the mouse is being tracked.
TEST_F(Dispatching, PendingUpdatesDuringTrackingDrawEachWindowOnce) {
    Shown& a = ShowRecorded(100, 50);
    Shown& b = ShowRecorded(400, 300);
    Rect r{0, 0, 10, 10};
    InvalWindowRect(a.window, &r);
    InvalWindowRect(b.window, &r);
    EXPECT_FALSE(MainDispatcher::HandleOldUpdateEvents());
    EXPECT_EQ(gSeen.calls.size(), 2u);
    EXPECT_FALSE(MainDispatcher::HandleOldUpdateEvents());
    EXPECT_EQ(gSeen.calls.size(), 2u);
}

namespace {
// One log for the palette and activation services together, so their order relative to each other
// can be checked.
std::vector<std::string> gPalettes;
bool gScrapWrites = false;
}  // namespace

TEST_F(Dispatching, SuspendHidesThePalettesAndDeactivatesTheDocumentsUnlessTheClipboardIsWritten) {
    Shown& a = ShowRecorded(100, 50);
    LmvrEditArea::SetCurrent(a.area);
    // Starts from the services already installed, so that the menu and key records of SetUp go on
    // working.
    DispatcherServices s = dispatcher_services();
    s.show_palettes = [](bool) { gPalettes.push_back("shown"); };
    s.hide_palettes = [](bool) { gPalettes.push_back("hidden"); };
    s.activate_document_window = [](LmvrEditArea*, bool on) {
        gPalettes.push_back(on ? "active" : "inactive");
    };
    s.private_scrap_write = [] { return true; };
    // False lets the suspend go through; true means the clipboard was written and the suspend is
    // dropped, leaving active_layer set.
    s.write_mac_scrap = [] { return gScrapWrites; };
    install_dispatcher_services(&s);
    gPalettes.clear();
    auto os = [&](UInt64 message) {
        // The top byte of the message says that this is a suspend or resume event and resumeFlag
        // tells the two apart, so a message of 0 suspends.
        EventRecord e{osEvt, (UInt64(suspendResumeMessage) << 24) | message, TickCount(), {0, 0},
                      0};
        MainDispatcher::instance().Dispatch(e, &idle, false);
    };
    os(0);  // suspend
    EXPECT_FALSE(active_layer);
    os(resumeFlag);
    EXPECT_TRUE(active_layer);
    EXPECT_EQ(gPalettes,
              (std::vector<std::string>{"hidden", "inactive", "shown", "active"}));
    // A private clipboard written on the way out keeps everything as it was.
    gPalettes.clear();
    gScrapWrites = true;
    os(0);
    EXPECT_TRUE(active_layer);
    EXPECT_TRUE(gPalettes.empty());
    gScrapWrites = false;
}

// Two updates follow one change, but the three categories appear once: the first update clears the
// main-loop mark and the second finds nothing to do. The updates settled while the window was
// shown come before the change and add none.
TEST_F(Dispatching, AChangedDocumentRefreshesTheThumbnailListsOnceAtTheNextUpdate) {
    static std::vector<short> categories;
    categories.clear();
    DocumentServices d{};
    d.update_void_dispatcher = [](short c, bool) { categories.push_back(c); };
    install_document_services(&d);
    Shown& a = ShowRecorded(100, 50);
    // The thumbnail cache's rule, which lies above the dispatcher, reduced to its main-loop part.
    CChangesBool::on_set = [] { CChangesBool::m_MainLoopChange = true; };
    a.doc->changed = true;
    // The hook is shared by all documents, so it is removed as soon as the one change has been
    // made.
    CChangesBool::on_set = nullptr;
    Rect r{0, 0, 5, 5};
    InvalWindowRect(a.window, &r);
    Next();
    InvalWindowRect(a.window, &r);
    Next();
    EXPECT_EQ(categories, (std::vector<short>{192, 222, 355}));
    EXPECT_FALSE(CChangesBool::m_MainLoopChange);
}

TEST_F(Dispatching, DuringAModalDialogOnlyTheLaterItemsOfTheFirstMenuRun) {
    const SampleMenus sample = InsertFileAndEditMenus();
    MenuRef first = InsertSampleMenu(1, "App", "About;Preferences");
    ShowRecorded(100, 50);
    // Picks one item through a press handed straight to the modal handler, with a fresh answerer
    // each time. The handler returns true for refused items as well, so only the beep count and
    // the picks tell the outcomes apart.
    auto press_menu = [&](MenuRef menu, const char* title, const char* item) {
        Rect t;
        ASSERT_TRUE(GetMenuTitleBounds(menu, &t));
        DialogAnswerer answers;
        answers.PickMenuItem(title, {item});
        EventRecord e{mouseDown, 0, TickCount(), {short(t.top + 2), short(t.left + 2)}, 0};
        EXPECT_TRUE(process_modal_event(&e, nullptr, false, nullptr));
    };
    const long beeps = SysBeepCount();
    press_menu(first, "App", "About");  // the first item of the first menu: refused
    EXPECT_EQ(SysBeepCount(), beeps + 1);
    EXPECT_TRUE(gSeen.picks.empty());
    press_menu(first, "App", "Preferences");
    EXPECT_EQ(gSeen.picks, std::vector<long>{MenuPickCode(1, 2)});
    press_menu(sample.edit, "Edit", "Cut");  // any other menu: refused
    EXPECT_EQ(SysBeepCount(), beeps + 2);
    EXPECT_EQ(gSeen.picks.size(), 1u);
    // A press in a document window is ignored without a sound.
    EventRecord e{mouseDown, 0, TickCount(), {80, 130}, 0};
    // The point is 130 across and 80 down, inside the recorded window.
    EXPECT_TRUE(process_modal_event(&e, nullptr, false, nullptr));
    EXPECT_EQ(SysBeepCount(), beeps + 2);
    EXPECT_TRUE(gSeen.calls.empty());
}

// The position comes from the event itself, vertical first, and falls in the recorded window.
// Returning 0 with no idle state shows that the tracking does not depend on one.
TEST_F(Dispatching, AMouseMovedEventWithoutIdleParametersTracksTheCursorOnly) {
    Shown& a = ShowRecorded(100, 50);
    EventRecord e{osEvt, UInt64(mouseMovedMessage) << 24, TickCount(), {80, 130}, 0};
    EXPECT_EQ(MainDispatcher::instance().Dispatch(e, nullptr, false), 0);
    EXPECT_EQ(gSeen.calls, std::vector<std::string>{"cursor " + Of(a)});
    // With idle parameters and a wait that was asked, the idle pass sleeps its own time: the
    // pointer is over no current document.
    gSeen.calls.clear();
    LmvrEditArea::SetCurrent(nullptr);
    idle.waitLength = 30;
    MainDispatcher::instance().Dispatch(e, &idle, false);
    EXPECT_EQ(idle.sleep, 30u);
    // The object under the pointer is still told of the move even though no document is current.
    EXPECT_EQ(gSeen.calls.size(), 1u);
}

namespace {
// Counts the keys it is offered and answers each with take: 1 keeps the key, 0 declines it.
struct KeyTaker : SelectorDelegate {
    short take = 1;
    int keys = 0;
    void update_event(EventRecord*) override {}
    void mouse_down_event(EventRecord*) override {}
    short key_down_event(EventRecord*) override {
        ++keys;
        return take;
    }
    void update_tooltip(EventRecord*) override {}
    void activate_event(EventRecord*) override {}
};
}  // namespace

// taker.keys counts what the pop-up was offered and gSeen.keys what went on to the documents;
// comparing the two after each press shows who got the key.
TEST_F(Dispatching, TheSelectorPopUpIsOfferedKeysFirstWhileItIsUp) {
    const Rect r{300, 300, 400, 500};
    WindowRef w = nullptr;
    ASSERT_EQ(CreateNewWindow(kFloatingWindowClass, 0, &r, &w), noErr);
    SelectorWindowObject selector;
    KeyTaker taker;
    selector.delegate = &taker;
    attach_object(w, &selector);
    ShowWindow(w);
    Settle();
    Key(0x00, 'a', 0);
    Next();
    EXPECT_EQ(taker.keys, 1);
    EXPECT_TRUE(gSeen.keys.empty());
    taker.take = 0;  // declined: the documents get it
    Key(0x00, 'a', 0);
    Next();
    EXPECT_EQ(gSeen.keys.size(), 1u);
    HideWindow(w);  // hidden: it is not asked
    Key(0x00, 'a', 0);
    Next();
    EXPECT_EQ(taker.keys, 2);
    EXPECT_EQ(gSeen.keys.size(), 2u);
    // An Escape it declines takes it down and reaches nothing else; the next key goes on.
    ShowWindow(w);
    Settle();
    // take is still 0, so the pop-up declines the Escape. It is hidden all the same, and the
    // documents' count stays at 2.
    Key(0x35, 0x1B, 0);
    Next();
    EXPECT_EQ(taker.keys, 3);
    EXPECT_FALSE(IsWindowVisible(w));
    EXPECT_EQ(gSeen.keys.size(), 2u);
    Key(0x00, 'a', 0);
    Next();
    EXPECT_EQ(taker.keys, 3);
    EXPECT_EQ(gSeen.keys.size(), 3u);
    // The selector and its delegate are locals, so the window is parted from them before it is
    // disposed of.
    attach_object(w, nullptr);
    DisposeWindow(w);
}

// The log ends with three entries for five events: once shown is false, neither null event reaches
// the preview, wherever the pointer is.
TEST_F(Dispatching, DuringAModalDialogItsPreviewTakesItsClicksAndNullEventsWhileItIsShown) {
    static std::vector<std::string> seen;
    static bool shown;
    seen.clear();
    shown = true;
    DispatcherServices s = dispatcher_services();
    s.preview_shown = [] { return shown; };
    s.preview_mouse_down = [](EventRecord*) { seen.push_back("down"); };
    s.preview_null_event = [](EventRecord*) { seen.push_back("null"); };
    s.preview_idle = [] { seen.push_back("idle"); };
    install_dispatcher_services(&s);
    ShowRecorded(100, 50);
    const Rect bounds{300, 400, 400, 560};
    DialogRef dialog = NewDialogWithItems(&bounds, "Effect", movableDBoxProc,
                                          {{{10, 10, 60, 90}, userItem, "", 0}}, true);
    ASSERT_NE(dialog, nullptr);
    // Points are vertical first. 330, 430 lies 30 down and 30 across from the dialog's corner and
    // so within its user item, while 80, 130 lies in the document window.
    auto hand = [&](EventKind what, Point where) {
        EventRecord e{what, 0, TickCount(), where, 0};
        EXPECT_TRUE(process_modal_event(&e, dialog, false, nullptr));
    };
    hand(nullEvent, {330, 430});   // over the dialog
    hand(nullEvent, {80, 130});    // over the document: the preview goes on rendering
    hand(mouseDown, {330, 430});
    shown = false;
    hand(nullEvent, {330, 430});
    hand(nullEvent, {80, 130});
    EXPECT_EQ(seen, (std::vector<std::string>{"null", "idle", "down"}));
    DisposeDialog(dialog);
}
