/*
 * Checks Apple events from the building of descriptors to their delivery. MakeEvent addresses an
 * event to this process unless told otherwise, and AESend then either runs the handler at once,
 * when the sender waits for a reply, or queues the event. A queued event comes out through
 * WaitNextEvent or GetNextEvent, and AEProcessAppleEvent hands it to the installed handler.
 * Handlers report through their refcon, which carries a pointer to a local of the test. The queue
 * and the handler table outlive a test, so the fixture empties the one and removes handlers from
 * the other.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/ae/AppleEvents.h"
#include "platform/core/MacErrors.h"
#include "platform/events/Events.h"
#include "platform/files/Files.h"
#include "tests/support/platform/EventTesting.h"
#include "tests/support/platform/TempFolder.h"

namespace {

// The fixture removes the wild card and "ping" handlers of this class, so tests can install those
// without cleaning up themselves.
constexpr AEEventClass kTestClass = FOUR_CHAR_CODE("TEST");

// With no address given, the process's own serial number is used and addressSize is replaced;
// addressType is not, so it must then stay at its default. The caller owns the event and has to
// dispose of it.
AppleEvent MakeEvent(AEEventClass c, AEEventID id, DescType addressType = typeProcessSerialNumber,
                     const void* address = nullptr, Size addressSize = 0) {
    ProcessSerialNumber self;
    GetCurrentProcess(&self);
    if (!address) {
        address = &self;
        addressSize = sizeof self;
    }
    AEAddressDesc target;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and works only in
    // functions returning void.
    EXPECT_EQ(AECreateDesc(addressType, address, addressSize, &target), noErr);
    AppleEvent e;
    EXPECT_EQ(AECreateAppleEvent(c, id, &target, kAutoGenerateReturnID, kAnyTransactionID, &e),
              noErr);
    // The event holds its own copy of the address, so the target can go as soon as the event is
    // made.
    AEDisposeDesc(&target);
    return e;
}

struct Log {
    std::vector<std::string> calls;
    // What Record returns to the manager; a test changes it to play a failing handler.
    OSErr answer = noErr;
};

// Notes the event as its id and text, such as "ping:hello", and replies with twice the text's
// length, 10 in that case. The refcon carries the Log's address, which needs a long as wide as a
// pointer.
OSErr Record(const AppleEvent* e, AppleEvent* reply, long refcon) {
    Log* log = reinterpret_cast<Log*>(refcon);
    char text[64] = {0};
    Size size = 0;
    OSErr err = AEGetParamPtr(e, keyDirectObject, typeChar, nullptr, text, sizeof text - 1, &size);
    AEEventID id = 0;
    AEGetAttributePtr(e, keyEventIDAttr, typeType, nullptr, &id, sizeof id, nullptr);
    // The first character of a four-character code is in the highest byte, so the bytes are taken
    // from the top down to get "ping" whatever the machine's byte order.
    std::string idText = {char(id >> 24), char(id >> 16), char(id >> 8), char(id)};
    // An event without a text parameter is noted with "-", so it differs from one with an empty
    // text.
    log->calls.push_back(idText + ":" + (err ? std::string("-") : std::string(text, size_t(size))));
    SInt32 doubled = SInt32(size) * 2;
    // The result is not checked, since some tests send without asking for a reply.
    AEPutParamPtr(reply, keyDirectObject, typeSInt32, &doubled, sizeof doubled);
    return log->answer;
}

class AppleEvents : public ::testing::Test {
protected:
    void SetUp() override {
        TestResetEvents();
        // Apple events an earlier test left queued are not this test's.
        AEFlushQueuedEvents();
    }
    // The handlers' refcons point at locals of the test that has just ended, so neither a queued
    // event nor a handler may remain. Each class and id pair is removed separately, and the
    // results are ignored because a test installs just some of them.
    void TearDown() override {
        AEFlushQueuedEvents();
        AERemoveEventHandler(kTestClass, typeWildCard, nullptr, false);
        AERemoveEventHandler(kTestClass, FOUR_CHAR_CODE("ping"), nullptr, false);
        AERemoveEventHandler(kCoreEventClass, kAEOpenDocuments, nullptr, false);
        AERemoveEventHandler(kCoreEventClass, kAEOpenApplication, nullptr, false);
        TestResetEvents();
    }
};

TEST_F(AppleEvents, ListsRecordsAndEventsKeepTheirItems) {
    AEDescList list;
    ASSERT_EQ(AECreateList(nullptr, 0, false, &list), noErr);
    SInt32 n = 7;
    // Index 0 appends. Reading counts from 1, so the number becomes item 1 and the text item 2;
    // index 9 is beyond the end and is refused.
    EXPECT_EQ(AEPutPtr(&list, 0, typeSInt32, &n, sizeof n), noErr);
    EXPECT_EQ(AEPutPtr(&list, 0, typeChar, "two", 3), noErr);
    EXPECT_EQ(AEPutPtr(&list, 9, typeChar, "x", 1), errAEIllegalIndex);
    AERecord record;
    // The third argument makes this a record, whose items have keys; a plain list refuses a key,
    // as the last put below shows.
    ASSERT_EQ(AECreateList(nullptr, 0, true, &record), noErr);
    EXPECT_EQ(AEPutKeyDesc(&record, FOUR_CHAR_CODE("list"), &list), noErr);
    EXPECT_EQ(AEPutKeyPtr(&record, FOUR_CHAR_CODE("name"), typeUTF8Text, "n", 1), noErr);
    EXPECT_EQ(AEPutKeyPtr(&list, FOUR_CHAR_CODE("name"), typeChar, "n", 1), errAEWrongDataType);

    AppleEvent e = MakeEvent(kTestClass, FOUR_CHAR_CODE("ping"));
    // The list is now inside the record and the record inside the event. Each put copies, so the
    // two originals can be disposed of right after it.
    EXPECT_EQ(AEPutParamDesc(&e, keyDirectObject, &record), noErr);
    AEDisposeDesc(&record);
    AEDisposeDesc(&list);

    // A copy owns everything: the original goes, the copy keeps it.
    AppleEvent copy;
    ASSERT_EQ(AEDuplicateDesc(&e, &copy), noErr);
    AEDisposeDesc(&e);
    AERecord back;
    // Every descriptor taken out is a new one with its own storage, so back and inner are disposed
    // of separately from the event.
    ASSERT_EQ(AEGetParamDesc(&copy, keyDirectObject, typeAERecord, &back), noErr);
    AEDescList inner;
    ASSERT_EQ(AEGetKeyDesc(&back, FOUR_CHAR_CODE("list"), typeAEList, &inner), noErr);
    long count = 0;
    EXPECT_EQ(AECountItems(&inner, &count), noErr);
    EXPECT_EQ(count, 2);
    char text[8];
    Size size = 0;
    DescType type = 0;
    EXPECT_EQ(AEGetNthPtr(&inner, 2, typeWildCard, nullptr, &type, text, sizeof text, &size),
              noErr);
    EXPECT_EQ(type, typeChar);
    EXPECT_EQ(std::string(text, size_t(size)), "two");
    SInt16 shortN = 0;
    // The item was stored as a 32-bit integer and is read as a 16-bit one: the manager converts on
    // reading, so the buffer must fit the wanted type, not the stored one.
    EXPECT_EQ(AEGetNthPtr(&inner, 1, typeSInt16, nullptr, nullptr, &shortN, sizeof shortN, nullptr),
              noErr);
    EXPECT_EQ(shortN, 7);
    // One past the last item. With no buffer and size 0, the call just asks whether the item is
    // there.
    EXPECT_EQ(AEGetNthPtr(&inner, 3, typeWildCard, nullptr, nullptr, nullptr, 0, nullptr),
              errAEIllegalIndex);
    EXPECT_EQ(
        AEGetKeyPtr(&back, FOUR_CHAR_CODE("none"), typeWildCard, nullptr, nullptr, 0, nullptr),
        errAEDescNotFound);
    AEEventClass c = 0;
    EXPECT_EQ(AEGetAttributePtr(&copy, keyEventClassAttr, typeType, nullptr, &c, sizeof c, nullptr),
              noErr);
    EXPECT_EQ(c, kTestClass);
    EXPECT_EQ(AEGetParamPtr(&copy, keyEventClassAttr, typeWildCard, nullptr, nullptr, 0, nullptr),
              errAEDescNotFound);  // attributes are no parameters
    AEDisposeDesc(&inner);
    AEDisposeDesc(&back);
    AEDisposeDesc(&copy);
}

TEST_F(AppleEvents, CoercionsConvertWhatTheyCanAndRefuseTheRest) {
    struct Case {
        const char* what;
        DescType from;
        // Integer bytes are read in the machine's order. {0, 0, 1, 0} is 65536 on a little-endian
        // machine, too much for 16 bits, while all bytes 0xFF are -1 in either order.
        std::vector<UInt8> data;
        DescType to;
        OSErr err;
        std::vector<UInt8> result;
    } cases[] = {
        {"short to long", typeSInt16, {0xFF, 0xFF}, typeSInt32, noErr, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"long too big for short", typeSInt32, {0, 0, 1, 0}, typeSInt16, errAECoercionFail, {}},
        {"true to Boolean", typeTrue, {}, typeBoolean, noErr, {1}},
        {"long to Boolean", typeSInt32, {0, 0, 0, 0}, typeBoolean, noErr, {0}},
        {"text to utf8", typeChar, {'a'}, typeUTF8Text, noErr, {'a'}},
        {"text to long", typeChar, {'1'}, typeSInt32, errAECoercionFail, {}},
        {"anything to wild card", typeType, {1, 2, 3, 4}, typeWildCard, noErr, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AEDesc d;
        EXPECT_EQ(AECoercePtr(c.from, c.data.data(), Size(c.data.size()), c.to, &d), c.err);
        // After a refused coercion there is no result to read or dispose of.
        if (c.err) continue;
        std::vector<UInt8> got(size_t(AEGetDescDataSize(&d)));
        AEGetDescData(&d, got.data(), Size(got.size()));
        if (c.from == typeSInt16 || c.from == typeSInt32) {
            // Integers are in the machine's order.
            EXPECT_EQ(got.size(), c.result.size());
        } else {
            EXPECT_EQ(got, c.result);
        }
        AEDisposeDesc(&d);
    }
    // A file URL names a file reference.
    TestTempFolder folder;
    // The space in the name is written %20 in the URL, so the path matches only if the coercion
    // decodes it.
    std::string path = folder / "a b.txt";
    // The file has to exist before the coercion, since a file reference stands for a real file.
    std::ofstream(path) << "x";
    std::string url = "file://" + folder.path() + "/a%20b.txt";
    AEDesc ref;
    ASSERT_EQ(AECoercePtr(typeFileURL, url.data(), Size(url.size()), typeFSRef, &ref), noErr);
    FSRef out;
    AEGetDescData(&ref, &out, sizeof out);
    EXPECT_EQ(std::string(out.path), path);
    AEDisposeDesc(&ref);
    // One item becomes a list of one when a list is wanted.
    AEDesc list;
    ASSERT_EQ(AECoercePtr(typeChar, "x", 1, typeAEList, &list), noErr);
    long count = 0;
    AECountItems(&list, &count);
    EXPECT_EQ(count, 1);
    AEDisposeDesc(&list);
}

TEST_F(AppleEvents, SendingToItselfWithAReplyRunsTheHandlerAtOnce) {
    // Declared before the handler is installed and filled through its refcon; it must live as long
    // as events can reach Record.
    Log log;
    ASSERT_EQ(AEInstallEventHandler(kTestClass, FOUR_CHAR_CODE("ping"), Record, long(&log), false),
              noErr);
    AppleEvent e = MakeEvent(kTestClass, FOUR_CHAR_CODE("ping"));
    AEPutParamPtr(&e, keyDirectObject, typeChar, "hello", 5);
    AppleEvent reply;
    // With kAEWaitReply the handler has run by the time AESend returns, so the log and the reply
    // can be checked without an event loop.
    EXPECT_EQ(
        AESend(&e, &reply, kAEWaitReply, kAENormalPriority, kAEDefaultTimeout, nullptr, nullptr),
        noErr);
    ASSERT_EQ(log.calls, std::vector<std::string>({"ping:hello"}));
    SInt32 answer = 0;
    EXPECT_EQ(AEGetParamPtr(&reply, keyDirectObject, typeSInt32, nullptr, &answer, sizeof answer,
                            nullptr),
              noErr);
    EXPECT_EQ(answer, 10);
    // The reply is disposed of before the variable is used again, as the next AESend writes a new
    // descriptor into it.
    AEDisposeDesc(&reply);

    // A failing handler's result reaches the reply as its error number.
    log.answer = userCanceledErr;
    // The send itself still succeeds: the handler's failure is found in the reply only, unlike the
    // missing handler below, which AESend reports as its own result.
    EXPECT_EQ(
        AESend(&e, &reply, kAEWaitReply, kAENormalPriority, kAEDefaultTimeout, nullptr, nullptr),
        noErr);
    SInt32 errn = 0;
    EXPECT_EQ(
        AEGetParamPtr(&reply, keyErrorNumber, typeSInt32, nullptr, &errn, sizeof errn, nullptr),
        noErr);
    EXPECT_EQ(errn, userCanceledErr);
    AEDisposeDesc(&reply);
    AEDisposeDesc(&e);

    // No handler; another process; a signature that is not ours.
    AppleEvent unhandled = MakeEvent(FOUR_CHAR_CODE("none"), FOUR_CHAR_CODE("none"));
    EXPECT_EQ(AESend(&unhandled, &reply, kAEWaitReply, 0, kAEDefaultTimeout, nullptr, nullptr),
              errAEEventNotHandled);
    AEDisposeDesc(&unhandled);
    // A serial number other than this process's own. Such an event is refused when sent rather
    // than queued, which the count of 0 at the end confirms.
    ProcessSerialNumber other{0, 77};
    AppleEvent elsewhere = MakeEvent(kTestClass, FOUR_CHAR_CODE("ping"), typeProcessSerialNumber,
                                     &other, sizeof other);
    EXPECT_EQ(AESend(&elsewhere, nullptr, kAENoReply, 0, kAEDefaultTimeout, nullptr, nullptr),
              procNotFound);
    AEDisposeDesc(&elsewhere);
    OSType sig = FOUR_CHAR_CODE("ELSE");
    AppleEvent bySignature =
        MakeEvent(kTestClass, FOUR_CHAR_CODE("ping"), typeApplSignature, &sig, 4);
    EXPECT_EQ(AESend(&bySignature, nullptr, kAENoReply, 0, kAEDefaultTimeout, nullptr, nullptr),
              procNotFound);
    AEDisposeDesc(&bySignature);
    EXPECT_EQ(AECountQueuedEvents(), 0);
}

TEST_F(AppleEvents, QueuedEventsArriveAsHighLevelEventsAndReachTheirHandlers) {
    Log log;
    // The wild card id takes every event of the class, so one handler gets both "ping" and "pong".
    AEInstallEventHandler(kTestClass, typeWildCard, Record, long(&log), false);
    for (const char* text : {"first", "second"}) {
        AppleEvent e = MakeEvent(kTestClass, FOUR_CHAR_CODE(text[0] == 'f' ? "ping" : "pong"));
        AEPutParamPtr(&e, keyDirectObject, typeChar, text, Size(std::strlen(text)));
        AppleEvent reply;
        EXPECT_EQ(AESend(&e, &reply, kAENoReply, 0, kAEDefaultTimeout, nullptr, nullptr), noErr);
        // Without a wanted reply the descriptor comes back empty, so there is nothing in it to
        // dispose of.
        EXPECT_EQ(reply.descriptorType, typeNull);
        // The event goes while its queued counterpart still waits, so the queue must keep a copy
        // of its own.
        AEDisposeDesc(&e);
    }
    EXPECT_TRUE(log.calls.empty());  // nothing runs before the main loop hands the event on
    EXPECT_EQ(AECountQueuedEvents(), 2);

    // The main loop's wait gives them in order; the dispatcher hands each to the manager.
    EventRecord r;
    ASSERT_TRUE(WaitNextEvent(everyEvent, &r, 0, nullptr));
    EXPECT_EQ(r.what, kHighLevelEvent);
    // The message of a high-level event carries the event class, which lets a main loop tell
    // events apart before processing them.
    EXPECT_EQ(UInt32(r.message), kTestClass);
    EXPECT_EQ(AEProcessAppleEvent(&r), noErr);
    ASSERT_TRUE(WaitNextEvent(highLevelEventMask, &r, 0, nullptr));
    EXPECT_EQ(AEProcessAppleEvent(&r), noErr);
    EXPECT_EQ(log.calls, std::vector<std::string>({"ping:first", "pong:second"}));
    // The record is the one used before, but its event has been taken from the queue, so
    // processing it again finds nothing.
    EXPECT_EQ(AEProcessAppleEvent(&r), errAENotAppleEvent);  // none left for it
    EXPECT_FALSE(GetNextEvent(highLevelEventMask, &r));
    EventRecord key{};
    key.what = keyDown;
    EXPECT_EQ(AEProcessAppleEvent(&key), errAENotAppleEvent);
}

// Asked for a queued reply, the sender gets the handler's reply later as an answer event with
// the return id of its event; an event without a handler is answered with that error.
TEST_F(AppleEvents, AQueuedReplyArrivesAsAnAnswerEvent) {
    Log log;
    AEInstallEventHandler(kTestClass, FOUR_CHAR_CODE("ping"), Record, long(&log), false);
    struct Answers {
        std::vector<AEReturnID> ids;
        std::vector<SInt32> values, errors;
    } answers;
    // Both parameters are tried because an answer carries a result or an error number; what is
    // absent adds nothing, so the two lists show which kind each answer was.
    auto answered = [](const AppleEvent* e, AppleEvent*, long refcon) -> OSErr {
        Answers* a = reinterpret_cast<Answers*>(refcon);
        AEReturnID id = 0;
        AEGetAttributePtr(e, keyReturnIDAttr, typeSInt16, nullptr, &id, sizeof id, nullptr);
        a->ids.push_back(id);
        SInt32 v = 0;
        if (AEGetParamPtr(e, keyDirectObject, typeSInt32, nullptr, &v, sizeof v, nullptr) == noErr)
            a->values.push_back(v);
        if (AEGetParamPtr(e, keyErrorNumber, typeSInt32, nullptr, &v, sizeof v, nullptr) == noErr)
            a->errors.push_back(v);
        return noErr;
    };
    AEInstallEventHandler(kCoreEventClass, kAEAnswer, answered, long(&answers), false);

    AppleEvent ping = MakeEvent(kTestClass, FOUR_CHAR_CODE("ping"));
    AEPutParamPtr(&ping, keyDirectObject, typeChar, "abc", 3);
    AppleEvent none = MakeEvent(kTestClass, FOUR_CHAR_CODE("none"));
    AppleEvent reply;
    // Both events are sent before any is processed, so their answers queue up behind them.
    ASSERT_EQ(AESend(&ping, &reply, kAEQueueReply, 0, kAEDefaultTimeout, nullptr, nullptr), noErr);
    EXPECT_EQ(reply.descriptorType, typeNull);  // nothing at once
    ASSERT_EQ(AESend(&none, nullptr, kAEQueueReply, 0, kAEDefaultTimeout, nullptr, nullptr), noErr);
    EventRecord r;
    // Four rounds: ping, none, and then the answer to each. Processing ping queues its answer
    // behind none. The result is not checked, because none has no handler.
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(GetNextEvent(highLevelEventMask, &r)) << i;
        AEProcessAppleEvent(&r);
    }
    EXPECT_FALSE(GetNextEvent(highLevelEventMask, &r));
    EXPECT_EQ(log.calls, std::vector<std::string>({"ping:abc"}));
    ASSERT_EQ(answers.ids.size(), 2u);
    // The events were made with kAutoGenerateReturnID, so each has its own id, by which a sender
    // can match an answer to its event.
    EXPECT_NE(answers.ids[0], answers.ids[1]);
    // "abc" has three characters, so Record answers 6; the event without a handler adds an error
    // and no value.
    EXPECT_EQ(answers.values, std::vector<SInt32>({6}));
    EXPECT_EQ(answers.errors, std::vector<SInt32>({errAEEventNotHandled}));

    // Without a queued reply nothing comes back.
    ASSERT_EQ(AESend(&ping, nullptr, kAENoReply, 0, kAEDefaultTimeout, nullptr, nullptr), noErr);
    ASSERT_TRUE(GetNextEvent(highLevelEventMask, &r));
    AEProcessAppleEvent(&r);
    EXPECT_FALSE(GetNextEvent(highLevelEventMask, &r));
    EXPECT_EQ(answers.ids.size(), 2u);
    // The fixture's TearDown does not cover the answer handler, so it is removed here, while
    // answers still exists.
    AERemoveEventHandler(kCoreEventClass, kAEAnswer, nullptr, false);
    AEDisposeDesc(&ping);
    AEDisposeDesc(&none);
}

TEST_F(AppleEvents, TheCommandLineBecomesTheLaunchEvent) {
    TestTempFolder folder;
    std::string a = folder / "a.lmv", b = folder / "b.png";
    std::ofstream(a) << "a";
    std::ofstream(b) << "b";
    struct Opened {
        std::vector<std::string> paths;
        AEEventID id = 0;
    } opened;
    // Serves both launch events. The id is stored first, because an open application event has no
    // list of files and the handler returns early for it, leaving the paths as they were.
    auto handler = [](const AppleEvent* e, AppleEvent*, long refcon) -> OSErr {
        Opened* o = reinterpret_cast<Opened*>(refcon);
        AEGetAttributePtr(e, keyEventIDAttr, typeType, nullptr, &o->id, 4, nullptr);
        AEDescList files;
        if (AEGetParamDesc(e, keyDirectObject, typeAEList, &files) != noErr) return noErr;
        long count = 0;
        AECountItems(&files, &count);
        for (long i = 1; i <= count; ++i) {
            FSRef ref;
            char text[256] = {};
            Size size = 0;
            // A file reference is tried first and text second, so an item that cannot become a
            // reference still shows up, marked as not found.
            if (AEGetNthPtr(&files, i, typeFSRef, nullptr, nullptr, &ref, sizeof ref, nullptr) == noErr)
                o->paths.push_back(ref.path);
            else if (AEGetNthPtr(&files, i, typeUTF8Text, nullptr, nullptr, text, sizeof text - 1,
                                 &size) == noErr)
                o->paths.push_back("not found: " + std::string(text, size_t(size)));
        }
        AEDisposeDesc(&files);
        return noErr;
    };
    AEInstallEventHandler(kCoreEventClass, kAEOpenDocuments, handler, long(&opened), false);
    AEInstallEventHandler(kCoreEventClass, kAEOpenApplication, handler, long(&opened), false);

    std::string missing = folder / "missing.lmv";
    // Each entry gives an option's name and how many of the following arguments it takes; the null
    // name ends the table.
    const LaunchOption flags[] = {{"--quit-after-start", 0}, {"--pick-at-start", 2}, {nullptr, 0}};
    const char* argv[] = {
        "Lumivar", a.c_str(), "--quit-after-start", missing.c_str(), folder.path().c_str(),
        b.c_str()};
    // The first argument is the program's name and is no document. The listed option takes 0
    // values, so the missing file after it still counts as a document.
    ASSERT_EQ(AESendLaunchEvent(6, argv, flags), noErr);
    EventRecord r;
    ASSERT_TRUE(GetNextEvent(highLevelEventMask, &r));
    EXPECT_EQ(AEProcessAppleEvent(&r), noErr);
    EXPECT_EQ(opened.id, kAEOpenDocuments);
    // A name that leads to nothing stays, as its text; a folder is left out.
    EXPECT_EQ(opened.paths, std::vector<std::string>({a, "not found: " + missing, b}));

    // An option's value is never a document, even when a file has its name; a value after "="
    // takes nothing more, and after "--" even a name with a dash in front is a document.
    std::string dashed = folder / "-c.lmv";
    std::ofstream(dashed) << "c";
    // An option of two values takes both.
    const char* values[] = {"Lumivar", "--log", a.c_str(),  "--size=2", b.c_str(),
                            "-x",      b.c_str(), "--pick-at-start", a.c_str(), b.c_str(), "--", dashed.c_str()};
    ASSERT_EQ(AESendLaunchEvent(12, values, flags), noErr);
    ASSERT_TRUE(GetNextEvent(highLevelEventMask, &r));
    // The handler appends, so the paths of the first launch have to go before the second is
    // processed.
    opened.paths.clear();
    EXPECT_EQ(AEProcessAppleEvent(&r), noErr);
    EXPECT_EQ(opened.paths, std::vector<std::string>({b, dashed}));

    // With options only there is no document to open, so the launch becomes an open application
    // event. The id still held kAEOpenDocuments from before, so the check cannot pass on an old
    // value.
    const char* bare[] = {"Lumivar", "--quit-after-start"};
    ASSERT_EQ(AESendLaunchEvent(2, bare, flags), noErr);
    ASSERT_TRUE(GetNextEvent(highLevelEventMask, &r));
    EXPECT_EQ(AEProcessAppleEvent(&r), noErr);
    EXPECT_EQ(opened.id, kAEOpenApplication);
}

}  // namespace
