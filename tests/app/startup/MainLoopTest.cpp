#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/contents/ContentsManager.h"
#include "app/resources/ResourceFiles.h"
#include "app/resources/ResourceFlippers.h"
#include "app/startup/MainLoop.h"
#include "app/startup/QuitCheck.h"
#include "app/startup/StartUp.h"
#include "app/workspace/PreferenceRecords.h"
#include "commands/table/CommandTable.h"
#include "core/KVStringUTF8.h"
#include "core/resources/KVResourceFile.h"
#include "document/undo/UndoStore.h"
#include "effects/generative/Mosaic.h"
#include "platform/core/MacMemory.h"
#include "platform/events/Events.h"
#include "platform/qd/QDRegions.h"
#include "platform/resources/Resources.h"
#include "tests/support/app/AppTesting.h"
#include "tests/support/platform/EventTesting.h"
#include "tests/support/platform/FileCalls.h"
#include "tests/support/platform/MemoryTesting.h"
#include "tests/support/platform/TempFolder.h"
#include "tests/support/platform/WindowTesting.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/WindowsInternal.h"
#include "tests/core/resources/KeepResourceFileRegistry.h"
#include "window/objects/WindowObjects.h"

namespace {

std::vector<std::string> gSteps;
bool gRefuseDocuments = false;
bool gRefuseColourSets = false;
bool gMoviePlays = false;
int gQuitAtWait = 0;  // the wait at which the observer asks to quit; 0 never

QuitServices Recording() {
    QuitServices s{};
    s.close_welcome_screen = [] { gSteps.push_back("welcome closed"); };
    s.movie_playing = [] { return gMoviePlays; };
    s.close_all_documents = [](bool save) {
        gSteps.push_back(save ? "documents closed, offered to save" : "documents closed");
        return !gRefuseDocuments;
    };
    s.confirm_colour_sets = [] {
        gSteps.push_back("colour sets");
        return !gRefuseColourSets;
    };
    s.save_before_quit_data = [] { gSteps.push_back("saved"); };
    s.save_auto_painting = [] { gSteps.push_back("auto-painting saved"); };
    s.shut_down = [] { gSteps.push_back("shut down"); };
    return s;
}

class QuitAndLoop : public ::testing::Test {
protected:
    void SetUp() override {
        InstallFlippers();
        ContentsManager::GetInstance().SetUserFolder(user_ / "Lumivar");
        gSteps.clear();
        gRefuseDocuments = gRefuseColourSets = gMoviePlays = false;
        gQuitAtWait = 0;
        gDoneLumivar = can_quit = were_done = 0;
        doing_mosaic = false;
        install_quit_services(Recording());
        saved_undo_levels_ = max_undo_vector;
    }
    void TearDown() override {
        install_quit_services(QuitServices{});
        SetMainLoopWaitObserver(nullptr);
        gDoneLumivar = can_quit = were_done = 0;
        // A quit that went through holds what it could not keep for the program's end, which
        // a test never reaches: told here, as it would be then.
        tell_held_settings_not_kept();
        doing_mosaic = false;
        max_undo_vector = saved_undo_levels_;
        CloseAllResFiles();
        ContentsManager::GetInstance().SetUserFolder("");
    }
    short saved_undo_levels_ = 0;
    // Whether the settings file holds the resource.
    bool Stored(ResType type, short id) {
        const std::string path = ContentsManager::GetInstance().GetLumivarSettingsPath();
        const short f = open_resource_file(TKVStringUTF8(path), fsRdPerm, true, false);
        if (f == -1) return false;
        const bool found = Get1Resource(type, id) != nullptr;
        CloseResFile(f);
        return found;
    }
    // The undo levels byte the settings file holds; -1 without one.
    int StoredUndoLevels() {
        const std::string path = ContentsManager::GetInstance().GetLumivarSettingsPath();
        const short f = open_resource_file(TKVStringUTF8(path), fsRdPerm, true, false);
        if (f == -1) return -1;
        int out = -1;
        if (Handle h = Get1Resource(kUndoMaxLevelType, 0); h && GetHandleSize(h) == 1)
            out = **reinterpret_cast<UInt8**>(h);
        CloseResFile(f);
        return out;
    }
    static std::string ReadBytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Put back in place, as another run would have left it.
    static void WriteBytes(const std::string& path, const std::string& bytes) {
        std::ofstream(path + ".put", std::ios::binary) << bytes;
        std::filesystem::rename(path + ".put", path);
    }
    TestTempFolder user_;
    // The quit lets go of the whole registry; the files of the test are let go with it.
    KeepResourceFileRegistry resource_files_;
};

}  // namespace

TEST_F(QuitAndLoop, AQuitOutsideTheGateIsRefusedWithoutAnything) {
    EXPECT_FALSE(quit_check());
    EXPECT_TRUE(gSteps.empty());
    EXPECT_FALSE(gDoneLumivar);
}

TEST_F(QuitAndLoop, AQuitRunsTheCheckAndTheShutDownInOrderOnce) {
    max_undo_vector = 7;
    can_quit = 1;
    ASSERT_TRUE(quit_check());
    EXPECT_EQ(gSteps, (std::vector<std::string>{"welcome closed",
                                                "documents closed, offered to save", "colour sets",
                                                "saved", "auto-painting saved", "shut down"}));
    EXPECT_TRUE(gDoneLumivar);
    EXPECT_TRUE(were_done);
    EXPECT_EQ(StoredUndoLevels(), 7);
    // A second request only sets the quit flag again.
    gSteps.clear();
    gDoneLumivar = 0;
    EXPECT_TRUE(quit_check());
    EXPECT_EQ(gSteps, std::vector<std::string>{"welcome closed"});
    EXPECT_TRUE(gDoneLumivar);
}

TEST_F(QuitAndLoop, RefusalsStopTheCheckWhereTheyComeAndLeaveTheProgramRunning) {
    struct Case {
        const char* name;
        void (*arrange)();
        std::vector<std::string> steps;
    };
    const Case cases[] = {
        {"movie", [] { gMoviePlays = true; }, {"welcome closed"}},
        {"mosaic", [] { doing_mosaic = true; }, {"welcome closed"}},
        {"documents", [] { gRefuseDocuments = true; },
         {"welcome closed", "documents closed, offered to save"}},
        {"colour sets", [] { gRefuseColourSets = true; },
         {"welcome closed", "documents closed, offered to save", "colour sets"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.arrange();
        can_quit = 1;
        EXPECT_FALSE(quit_check());
        EXPECT_EQ(gSteps, c.steps);
        EXPECT_FALSE(gDoneLumivar);
        EXPECT_FALSE(were_done);
        EXPECT_EQ(StoredUndoLevels(), -1);  // nothing saved
    }
}

TEST_F(QuitAndLoop, TheLoopWaitsUntilAQuitAtItsWaitAndOpensTheGateForIt) {
    const UInt32 before = MainLoopWaitCount();
    gQuitAtWait = 3;
    SetMainLoopWaitObserver([](const EventRecord&) {
        // Past the wait the gate is closed again: an event must open it itself.
        EXPECT_FALSE(can_quit);
        EXPECT_FALSE(quit_check());
        if (--gQuitAtWait == 0) {
            can_quit = 1;
            EXPECT_TRUE(quit_check());
        }
    });
    main_loop(false);
    EXPECT_EQ(MainLoopWaitCount() - before, 3u);
    EXPECT_TRUE(gDoneLumivar);
}

std::vector<std::string> gOrder;

TEST_F(QuitAndLoop, WorkForTheFirstInputRunsOnceInOrderAPieceAtEachIdleWaitAndAtOnceAfterIt) {
    // The first idle wait of the process is what the work waits for: the loop as a fresh process
    // finds it, whatever tests waited before.
    ResetMainLoopForTests();
    gOrder.clear();
    RunAfterFirstInput([] {
        gOrder.push_back("work a");
        // Work given by work runs after what was given before it.
        RunAfterFirstInput([] { gOrder.push_back("work c"); });
    });
    RunAfterFirstInput([] { gOrder.push_back("work b"); });
    // An event start-up sent itself is handled first: the work waits for the loop to fall idle.
    ASSERT_EQ(PostEvent(diskEvt, 0), noErr);
    gQuitAtWait = 5;
    // Nothing is shown until the loop first falls idle: the window system's pump waits for
    // start-up's own events to be handled, and the first frame goes to the screen whole.
    TestCountingPump pump;
    static std::vector<int> pumps;
    pumps.clear();
    SetMainLoopWaitObserver([](const EventRecord& event) {
        pumps.push_back(TestCountingPump::pumps());
        gOrder.push_back("wait " + std::to_string(MainLoopWaitCount()) +
                         (event.what == nullEvent ? " idle" : " event"));
        if (--gQuitAtWait == 0) {
            can_quit = 1;
            quit_check();
        }
    });
    main_loop(false);
    // One piece at each idle wait.
    EXPECT_EQ(gOrder, (std::vector<std::string>{"wait 1 event", "wait 2 idle", "work a",
                                                "wait 3 idle", "work b", "wait 4 idle", "work c",
                                                "wait 5 idle"}));
    ASSERT_EQ(pumps.size(), 5u);
    EXPECT_EQ(pumps[0], 0);
    EXPECT_GE(pumps[1], 1);
    gOrder.clear();
    RunAfterFirstInput([] { gOrder.push_back("work d"); });
    EXPECT_EQ(gOrder, std::vector<std::string>{"work d"});
}

namespace {
int gStepsLeft = 0;
// A piece in steps: done at its last.
bool count_down() {
    gOrder.push_back("step " + std::to_string(gStepsLeft));
    return --gStepsLeft == 0;
}
}  // namespace

// The painter's input that comes while start-up's work is left is handled before the rest of it,
// the work in steps takes its place in the order, and the waits do not sleep until all has run.
TEST_F(QuitAndLoop, AnInputQueuedWhileFirstInputWorkIsLeftIsHandledBeforeTheRestOfIt) {
    // The first idle wait of the process is what the work waits for.
    ResetMainLoopForTests();
    gOrder.clear();
    gStepsLeft = 2;
    RunAfterFirstInput([] {
        gOrder.push_back("work a");
        // The painter presses a key and clicks while the piece runs.
        ASSERT_EQ(PostEvent(keyDown, 0), noErr);
        ASSERT_EQ(PostEvent(mouseDown, 0), noErr);
    });
    RunAfterFirstInputInSteps(count_down);
    RunAfterFirstInput([] { gOrder.push_back("work b"); });
    // The loop ends after the wait whose idle pass runs the last piece.
    gQuitAtWait = 6;
    static std::vector<UInt32> sleeps;
    sleeps.clear();
    SetMainLoopWaitObserver([](const EventRecord& event) {
        if (!FirstInputWorkDone()) sleeps.push_back(idleParams.waitLength);
        const char* what = event.what == nullEvent   ? " idle"
                           : event.what == keyDown   ? " key"
                           : event.what == mouseDown ? " click"
                                                     : " event";
        gOrder.push_back("wait " + std::to_string(MainLoopWaitCount()) + what);
        if (--gQuitAtWait == 0) {
            can_quit = 1;
            quit_check();
        }
    });
    main_loop(false);
    EXPECT_EQ(gOrder, (std::vector<std::string>{"wait 1 idle", "work a", "wait 2 key",
                                                "wait 3 click", "wait 4 idle", "step 2",
                                                "wait 5 idle", "step 1", "wait 6 idle",
                                                "work b"}));
    EXPECT_TRUE(FirstInputWorkDone());
    EXPECT_EQ(sleeps, std::vector<UInt32>(6, 0u));
    // Given now, steps all run at once.
    gOrder.clear();
    gStepsLeft = 3;
    RunAfterFirstInputInSteps(count_down);
    EXPECT_EQ(gOrder, (std::vector<std::string>{"step 3", "step 2", "step 1"}));
}

TEST_F(QuitAndLoop, WithTheQuitFlagSetTheLoopWaitsForNothing) {
    const UInt32 before = MainLoopWaitCount();
    gDoneLumivar = 1;
    main_loop(true);
    EXPECT_EQ(MainLoopWaitCount(), before);
}

TEST_F(QuitAndLoop, TheQuitCommandAsksTheQuitCheck) {
    install_command_hooks(kQuitCommandHooks, kQuitCommandHookCount);
    gRefuseDocuments = true;
    execute_command(get_command_id("MenuFile|Quit"), CMDParams{});
    EXPECT_FALSE(gDoneLumivar);
    gRefuseDocuments = false;
    execute_command(get_command_id("MenuFile|Quit"), CMDParams{});
    EXPECT_TRUE(gDoneLumivar);
    remove_command_hooks();
}

TEST_F(QuitAndLoop, AnUndoLevelsRecordThatCannotBeWrittenLeavesTheOtherRecordsWritten) {
    install_contents_services();
    // The first allocation of the quit data fails, the undo levels' own; memory is there again
    // for everything after it.
    SetGrowZone([](Size) -> long {
        TestSetMemoryLimit(-1);
        return 0;
    });
    TestSetMemoryLimit(TestAllocatedBytes());
    write_quit_data();
    SetGrowZone(nullptr);
    TestSetMemoryLimit(-1);
    EXPECT_EQ(StoredUndoLevels(), -1);
    EXPECT_TRUE(Stored(kPrefsType, 2));
    EXPECT_TRUE(Stored(kPrefsLibsType, 2));
    EXPECT_TRUE(Stored(FOUR_CHAR_CODE("MRUB"), 1));
}

// The quit's settings, saved one by one within its write batch, replace the settings file once,
// with the bytes the same saves leave written one at a time. (Here the undo levels and a
// preference changed, saved before the brush's writer, which reads the file itself and so has
// what was left written first; nothing after it changes.)
TEST_F(QuitAndLoop, TheQuitsSavesReplaceTheSettingsFileOnceWithTheBytesOfSavesOneByOne) {
    install_contents_services();
    // As the renames name it, however the temporary folder was given.
    const std::string path =
        std::filesystem::path(ContentsManager::GetInstance().GetLumivarSettingsPath()).lexically_normal().string();
    write_quit_data();
    const std::string start = ReadBytes(path);
    const prefs_record kept = prefs;
    max_undo_vector = short(max_undo_vector % 32 + 1);
    prefs.session_days = SInt16(prefs.session_days + 1);
    FileCallRecorder calls;
    write_quit_data();
    const std::string oneByOne = ReadBytes(path);
    EXPECT_GT(calls.Count("rename", path), 1u);
    WriteBytes(path, start);
    calls.Clear();
    BeginResWriteBatch();
    write_quit_data();
    EXPECT_TRUE(EndResWriteBatch().empty());
    EXPECT_EQ(calls.Count("rename", path), 1u);
    EXPECT_EQ(ReadBytes(path), oneByOne);
    // Saved again with nothing changed, the file is left alone.
    calls.Clear();
    write_quit_data();
    EXPECT_EQ(calls.Count("rename", path), 0u);
    prefs = kept;
}

namespace {
// A window object that asks for a rectangle of its window.
class RegionObject : public WindowObject {
public:
    RegionObject(short answer, Rect r) : WindowObject(kWindowKindBits), answer(answer), rect(r) {}
    short cursor_region(Point, bool flag, RgnHandle region) override {
        ++asked;
        under = flag;
        RectRgn(region, &rect);
        return answer;
    }
    short answer;
    Rect rect;
    int asked = 0;
    bool under = false;
};
}  // namespace

TEST_F(QuitAndLoop, TheTrackingRegionIsTheScreenLessWhatTheWindowsWatch) {
    WMResetForTests();
    SetScreenSize(1024, 768, 22);
    tracking_rgn = NewRgn();
    outRgn = NewRgn();
    const Rect boundsA{100, 100, 300, 400}, boundsB{400, 500, 600, 900};
    WindowRef wa = nullptr, wb = nullptr;
    ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &boundsA, &wa), noErr);
    ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &boundsB, &wb), noErr);
    ShowWindow(wa);
    ShowWindow(wb);
    RegionObject a(1, Rect{0, 0, 50, 60}), b(0, Rect{0, 0, 10, 10});
    attach_object(wb, &b);
    attach_object(wa, &a);
    const Point inA{150, 150};  // v, h: in A's content
    set_tracking_region(inA);
    EXPECT_TRUE(a.under);
    EXPECT_FALSE(b.under);
    // A's rectangle, in global coordinates, is cut out of the screen.
    EXPECT_FALSE(PtInRgn(Point{short(boundsA.top + 10), short(boundsA.left + 10)}, tracking_rgn));
    EXPECT_TRUE(PtInRgn(Point{short(boundsA.top + 10), short(boundsA.left + 70)}, tracking_rgn));
    EXPECT_TRUE(PtInRgn(Point{5, 5}, tracking_rgn));  // the menu bar too
    // Nobody asking: the whole screen.
    a.answer = 0;
    set_tracking_region(inA);
    RgnHandle screen = NewRgn();
    Rect bounds;
    GetScreenBounds(&bounds);
    RectRgn(screen, &bounds);
    EXPECT_TRUE(EqualRgn(tracking_rgn, screen));
    // The first object that claims the whole region ends the walk.
    WindowObject* first = first_window_object();
    RegionObject& front = first == &a ? a : b;
    RegionObject& back = first == &a ? b : a;
    front.answer = kCursorRegionWhole;
    back.asked = 0;
    set_tracking_region(inA);
    EXPECT_EQ(back.asked, 0);
    Rect claimed;
    GetRegionBounds(tracking_rgn, &claimed);
    EXPECT_EQ(claimed.bottom - claimed.top, front.rect.bottom - front.rect.top);
    attach_object(wa, nullptr);
    attach_object(wb, nullptr);
    DisposeWindow(wa);
    DisposeWindow(wb);
    for (RgnHandle* r : {&tracking_rgn, &outRgn, &screen}) {
        DisposeRgn(*r);
        *r = nullptr;
    }
    WMResetForTests();
}
