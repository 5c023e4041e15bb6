/*
 * Sends Apple events to the test's own process and checks what the program's handlers do with
 * them, from launch and document opening to the welcome screen, scripts and quitting. The services
 * behind the handlers are replaced by stubs that write to one shared log, so a test compares that
 * log and a few global flags. An event is either run at once with its reply read back, or queued
 * and dispatched by the real main loop, which the fixture ends after a set number of waits.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/contents/ContentsManager.h"
#include "app/resources/ResourceFlippers.h"
#include "app/startup/AppleEventHandlers.h"
#include "app/startup/MainLoop.h"
#include "app/startup/QuitCheck.h"
#include "app/startup/StartUp.h"
#include "app/workspace/PreferenceRecords.h"
#include "fileio/open/FileOpener.h"
#include "platform/core/MacErrors.h"
#include "platform/resources/Resources.h"
#include "platform/system/PlatformApp.h"
#include "tests/support/platform/QuitRequests.h"
#include "tests/support/platform/TempFolder.h"
#include "tests/core/resources/KeepResourceFileRegistry.h"

namespace {

// What the stubs were asked to do, in order. It is global because the stubs capture nothing, and
// SetUp clears it before each test.
std::vector<std::string> gSeen;
// Makes the quit check's close_all_documents answer false, as when the user cancels.
bool gRefuseDocuments = false;

// Each stub adds one entry to gSeen, so both the calls and their order can be compared.
AppleEventServices Recording() {
    AppleEventServices s{};
    s.show_welcome_screen = [] { gSeen.push_back("welcome shown"); };
    s.close_welcome_screen = [] { gSeen.push_back("welcome closed"); };
    s.run_queued_action = [] { gSeen.push_back("queued action"); };
    s.set_show_welcome_at_start = [](bool show) {
        gSeen.push_back(show ? "welcome at start" : "no welcome at start");
    };
    s.close_all_documents = [](bool save) {
        gSeen.push_back(save ? "closed, offered to save" : "closed without saving");
        return true;
    };
    return s;
}

class AppleEventHandlers : public ::testing::Test {
protected:
    void SetUp() override {
        // Static, so that the argument count and strings outlive SetUp, for as long as the
        // application object may refer to them.
        static int argc = 1;
        static char name[] = "test";
        static char* argv[] = {name, nullptr};
        ASSERT_TRUE(PlatformStartApplication(argc, argv));
        InstallFlippers();
        // Settings go under a temporary folder, so a quit in a test doesn't touch the user's own.
        ContentsManager::GetInstance().SetUserFolder(user_ / "Lumivar");
        gSeen.clear();
        gRefuseDocuments = false;
        // These flags steer quitting and the welcome screen across the whole program, so a value
        // left by an earlier test would change the result of the next.
        gDoneLumivar = can_quit = were_done = 0;
        first_apple_event = 0;
        can_show_welcome_screen = 1;
        install_apple_event_services(Recording());
        QuitServices q{};
        // Quitting has its own close_all_documents, apart from the recording one. It adds nothing
        // to gSeen, so a quit leaves the log as it was.
        q.close_all_documents = [](bool) { return !gRefuseDocuments; };
        install_quit_services(q);
        // Nothing is opened. The call is written down with its print and launch flags and the
        // path, for example "open launch " followed by the path.
        install_document_file_opener([](const FSRef& file, bool print, bool launch, bool*) {
            char path[1024] = {};
            FSRefMakePath(&file, reinterpret_cast<UInt8*>(path), sizeof path);
            gSeen.push_back(std::string(print ? "print " : "open ") + (launch ? "launch " : "") +
                            path);
            return OSErr(noErr);
        });
        ASSERT_EQ(InstallAppleEventHandlers(), noErr);
        GetCurrentProcess(&self_);
    }
    void TearDown() override {
        // The handlers go first and the queue is emptied next, so that no event from this test can
        // reach services that are being taken away.
        RemoveAppleEventHandlers();
        AEFlushQueuedEvents();
        install_apple_event_services(AppleEventServices{});
        install_quit_services(QuitServices{});
        install_document_file_opener(nullptr);
        PlatformSetQuitRequestProc(nullptr);
        SetMainLoopWaitObserver(nullptr);
        gDoneLumivar = can_quit = were_done = 0;
        // A quit that went through holds what it could not keep for the program's end, which
        // a test never reaches: told here, as it would be then.
        tell_held_settings_not_kept();
        CloseAllResFiles();
        ContentsManager::GetInstance().SetUserFolder("");
        PlatformEndApplication();
    }
    // Sends the event and runs it at once; the handler's result and the reply's error number.
    OSErr Run(AEEventClass c, AEEventID id, DescType type = typeNull, const void* data = nullptr,
              Size size = 0, SInt32* errn = nullptr) {
        AEAddressDesc target;
        AECreateDesc(typeProcessSerialNumber, &self_, sizeof self_, &target);
        AppleEvent event, reply;
        AECreateAppleEvent(c, id, &target, kAutoGenerateReturnID, kAnyTransactionID, &event);
        AEDisposeDesc(&target);
        // With typeNull the event carries no direct parameter at all, which handlers treat
        // differently from one holding a value.
        if (type != typeNull) AEPutParamPtr(&event, keyDirectObject, type, data, size);
        AESend(&event, &reply, kAEWaitReply, kAENormalPriority, kNoTimeOut, nullptr, nullptr);
        // Starts at 0, which is noErr, and keeps that value if the reply carries no error number.
        SInt32 result = 0;
        AEGetParamPtr(&reply, keyErrorNumber, typeSInt32, nullptr, &result, sizeof result,
                      nullptr);
        if (errn) AEGetParamPtr(&reply, FOUR_CHAR_CODE("errn"), typeSInt32, nullptr, errn,
                                sizeof *errn, nullptr);
        AEDisposeDesc(&event);
        AEDisposeDesc(&reply);
        return OSErr(result);
    }
    // The events queued so far, dispatched by the main loop until it has waited `waits` times.
    void RunLoop(int waits) {
        // Static because the observer below captures nothing. It is set again on each call.
        static int left;
        left = waits;
        SetMainLoopWaitObserver([](const EventRecord&) {
            // The count meets 0 once, so the quit is tried a single time. A test that calls this
            // needs gRefuseDocuments to be false for the loop to end.
            if (--left == 0) {
                can_quit = 1;
                quit_check();
            }
        });
        main_loop(false);
        SetMainLoopWaitObserver(nullptr);
    }
    TestTempFolder user_;
    ProcessSerialNumber self_{};
    // A quit lets go of the whole registry.
    KeepResourceFileRegistry resource_files_;
};

}  // namespace

TEST_F(AppleEventHandlers, TheLaunchEventOpensTheCommandLineFilesThroughTheQueue) {
    const std::string a = user_ / "a.rif", b = user_ / "b.rif";
    // The files only have to exist, so they are created empty.
    std::fclose(std::fopen(a.c_str(), "w"));
    std::fclose(std::fopen(b.c_str(), "w"));
    const char* argv[] = {"Lumivar", a.c_str(), "--quit-after-start", b.c_str()};
    // The null name ends the table. The option listed here is left out of the documents to open.
    const LaunchOption flags[] = {{"--quit-after-start", 0}, {nullptr, 0}};
    ASSERT_EQ(AESendLaunchEvent(4, argv, flags), noErr);
    EXPECT_TRUE(gSeen.empty());  // not before the loop dispatches it
    RunLoop(3);
    // The two files arrive in command-line order, marked as opened at launch. The program's name
    // and the option don't appear.
    EXPECT_EQ(gSeen, (std::vector<std::string>{"open launch " + a, "open launch " + b}));
    EXPECT_TRUE(first_apple_event);
    // Opening documents at launch turns the welcome screen off.
    EXPECT_FALSE(can_show_welcome_screen);
}

TEST_F(AppleEventHandlers, OpeningAtLaunchHoldsBackTheFirstWelcomeEvent) {
    EXPECT_EQ(Run(kCoreEventClass, kAEOpenApplication), noErr);
    EXPECT_TRUE(first_apple_event);
    can_show_welcome_screen = 0;  // as documents opened at launch leave it
    // The first welcome event is used up by the held-back state without showing anything, and the
    // second one goes through.
    Run(kLumivarEventClass, kAEShowWelcome);
    EXPECT_TRUE(gSeen.empty());
    Run(kLumivarEventClass, kAEShowWelcome);
    EXPECT_EQ(gSeen, std::vector<std::string>{"welcome shown"});
}

TEST_F(AppleEventHandlers, TheQuitEventQuitsOrIsAnsweredWithUserCancelled) {
    gRefuseDocuments = true;
    SInt32 errn = 0;
    // A refusal shows up twice, in the handler's result and in the reply's error number, and the
    // program stays running.
    EXPECT_EQ(Run(kCoreEventClass, kAEQuitApplication, typeNull, nullptr, 0, &errn),
              userCanceledErr);
    EXPECT_EQ(errn, userCanceledErr);
    EXPECT_FALSE(gDoneLumivar);
    // The refused quit leaves nothing behind that would block a later one.
    gRefuseDocuments = false;
    EXPECT_EQ(Run(kCoreEventClass, kAEQuitApplication), noErr);
    EXPECT_TRUE(gDoneLumivar);
}

// A parameter the handler did not read is refused: a quit, an open-application event or a list
// of documents with one more parameter than the handler reads is answered -1715 and does nothing.
TEST_F(AppleEventHandlers, AParameterTheHandlerDidNotReadIsRefused) {
    const UInt32 extra = 7;
    // Run passes the extra value as the direct parameter, which neither of these two handlers
    // reads.
    EXPECT_EQ(Run(kCoreEventClass, kAEQuitApplication, typeUInt32, &extra, sizeof extra), errAEParamMissed);
    EXPECT_FALSE(gDoneLumivar);
    EXPECT_EQ(Run(kCoreEventClass, kAEOpenApplication, typeUInt32, &extra, sizeof extra), errAEParamMissed);
    // The documents are read; a second parameter is not.
    const std::string a = user_ / "a.rif";
    std::fclose(std::fopen(a.c_str(), "w"));
    FSRef file;
    ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(a.c_str()), &file, nullptr), noErr);
    AEDescList list;
    AECreateList(nullptr, 0, false, &list);
    // Index 0 adds the item at the end of the list.
    AEPutPtr(&list, 0, typeFSRef, &file, sizeof file);
    // The event is built by hand because Run has no room for a second parameter. The first pass
    // adds one and must open nothing, and the second, without it, opens the file.
    for (bool more : {true, false}) {
        AEAddressDesc target;
        AECreateDesc(typeProcessSerialNumber, &self_, sizeof self_, &target);
        AppleEvent event, reply;
        AECreateAppleEvent(kCoreEventClass, kAEOpenDocuments, &target, kAutoGenerateReturnID,
                           kAnyTransactionID, &event);
        AEDisposeDesc(&target);
        // The event gets a copy of the list, so one list serves both passes and is disposed of
        // after the loop.
        AEPutParamDesc(&event, keyDirectObject, &list);
        if (more) AEPutParamPtr(&event, FOUR_CHAR_CODE("xtra"), typeUInt32, &extra, sizeof extra);
        gSeen.clear();
        AESend(&event, &reply, kAEWaitReply, kAENormalPriority, kNoTimeOut, nullptr, nullptr);
        SInt32 result = 0;
        AEGetParamPtr(&reply, keyErrorNumber, typeSInt32, nullptr, &result, sizeof result, nullptr);
        EXPECT_EQ(result, more ? errAEParamMissed : noErr);
        EXPECT_EQ(gSeen.size(), more ? 0u : 1u);
        AEDisposeDesc(&event);
        AEDisposeDesc(&reply);
    }
    AEDisposeDesc(&list);
    // A quit with no extra parameter still goes through after the refusals above.
    EXPECT_EQ(Run(kCoreEventClass, kAEQuitApplication), noErr);
    EXPECT_TRUE(gDoneLumivar);
}

TEST_F(AppleEventHandlers, TheProgramsOwnEvents) {
    const UInt8 yes = 1;
    // Holds 1 in two bytes. Sent as a boolean of size 2, it fails the coercion and adds nothing to
    // the log.
    const UInt16 two = 1;
    // A true parameter also turns off the welcome screen for later starts, which gives two
    // entries. Without a parameter the screen is just closed.
    EXPECT_EQ(Run(kLumivarEventClass, kAEHideWelcome, typeBoolean, &yes, 1), noErr);
    EXPECT_EQ(Run(kLumivarEventClass, kAEHideWelcome), noErr);
    EXPECT_EQ(Run(kLumivarEventClass, kAEHideWelcome, typeBoolean, &two, 2), errAECoercionFail);
    EXPECT_EQ(Run(kLumivarEventClass, kAEQueuedAction), noErr);
    // The parameter has the opposite sense to the service's argument: without it the user is
    // offered to save, and true closes without saving.
    EXPECT_EQ(Run(kLumivarEventClass, kAECloseAllDocuments), noErr);
    EXPECT_EQ(Run(kLumivarEventClass, kAECloseAllDocuments, typeBoolean, &yes, 1), noErr);
    // A script of 1000 characters is accepted, and it calls none of the recording services.
    const std::string text(1000, 'x');
    EXPECT_EQ(Run(kAEMiscStandards, kAEDoScript, typeChar, text.data(), Size(text.size())),
              noErr);
    EXPECT_EQ(gSeen, (std::vector<std::string>{"no welcome at start", "welcome closed",
                                               "welcome closed", "queued action",
                                               "closed, offered to save",
                                               "closed without saving"}));
}

TEST_F(AppleEventHandlers, ClosingWithoutSavingIsRefusedFromAnyoneButTheProgram) {
    AEAddressDesc target;
    AECreateDesc(typeProcessSerialNumber, &self_, sizeof self_, &target);
    AppleEvent event, reply;
    AECreateAppleEvent(kLumivarEventClass, kAECloseAllDocuments, &target, kAutoGenerateReturnID,
                       kAnyTransactionID, &event);
    AEDisposeDesc(&target);
    const UInt8 yes = 1;
    AEPutParamPtr(&event, keyDirectObject, typeBoolean, &yes, 1);
    const SInt32 other = 1;  // another process
    // Replaces the sender's address in an event that would otherwise come from this process. The
    // same event from the program itself is accepted in the test above.
    AEPutAttributePtr(&event, keyOriginalAddressAttr, typeKernelProcessID, &other, sizeof other);
    AESend(&event, &reply, kAEWaitReply, kAENormalPriority, kNoTimeOut, nullptr, nullptr);
    AEDisposeDesc(&event);
    AEDisposeDesc(&reply);
    // The reply isn't compared. What counts is that no document was closed.
    EXPECT_TRUE(gSeen.empty());
}

TEST_F(AppleEventHandlers, AWindowCloseOrTheApplicationsQuitGoesThroughTheQuitCheck) {
    // Connects the platform's quit requests to the quit check. TearDown removes the connection
    // again.
    PlatformSetQuitRequestProc(application_should_terminate);
    // Both kinds of request must behave alike: false while the documents refuse to close, true and
    // done once they agree.
    for (int kind : {0, 1}) {
        SCOPED_TRACE(kind);
        gDoneLumivar = were_done = 0;
        gRefuseDocuments = true;
        EXPECT_FALSE(PlatformTestQuitRequest(kind));
        EXPECT_FALSE(gDoneLumivar);
        EXPECT_FALSE(can_quit);
        gRefuseDocuments = false;
        EXPECT_TRUE(PlatformTestQuitRequest(kind));
        EXPECT_TRUE(gDoneLumivar);
    }
}

TEST_F(AppleEventHandlers, TheWelcomeEventOfStartUpOpensTheScreenOnlyOnceTheLoopRuns) {
    const StartUpStep* welcome = nullptr;
    for (const StartUpStep& step : main_init2_steps())
        if (std::string(step.name) == "welcome event") welcome = &step;
    ASSERT_NE(welcome, nullptr);
    // Just the welcome step is run here, so gOurSN is filled in by hand beforehand.
    GetCurrentProcess(&gOurSN);
    for (UInt8 show : {UInt8(0), UInt8(1)}) {
        SCOPED_TRACE(int(show));
        gSeen.clear();
        // RunLoop ends a pass by quitting, so the flags must be cleared before the loop can run
        // for the next one.
        gDoneLumivar = were_done = 0;
        prefs.show_welcome = show;
        EXPECT_TRUE(welcome->run());
        // Running the step shows nothing yet, because the event waits in the queue until the loop
        // dispatches it.
        EXPECT_TRUE(gSeen.empty());
        RunLoop(2);
        // With the preference off, the loop runs just the same and the log stays empty.
        EXPECT_EQ(gSeen.size(), show ? 1u : 0u);
        if (show) {
            EXPECT_EQ(gSeen[0], "welcome shown");
        }
    }
}
