#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "SetUpFault.h"
#include "platform/core/ByteOrder.h"
#include "platform/files/Files.h"
#include "tests/support/platform/MemoryTesting.h"
#include "tests/support/platform/TickClock.h"
#include "tests/support/rip/TileTesting.h"
#include "scripts/ScriptTestSupport.h"
#include "scripts/files/ScriptFile.h"
#include "scripts/channels/ResourceChunks.h"
#include "scripts/library/ScriptLibrary.h"
#include "scripts/list/ScriptList.h"
#include "scripts/playback/Playback.h"
#include "scripts/sessions/RecordingSession.h"
#include "tests/SmallFileSystem.h"

namespace {

std::vector<std::string> gNames;  // the answers the naming dialog gives, in turn
int gInstructionPlays;
bool gDocument;
UInt16 gMissing;  // requirement bits the document does not meet
short gReplaceAnswer;  // the button pressed in the replace alert
int gAbortAt;  // the abort test that finds the user's command-period; -1 none

// The instruction token's own handler: counts plays, reads its string.
std::vector<int> gTilesAtPlay;  // the tile store's tiles as each instruction plays

bool counting_instruction(short mode, session_channel* c, token_header* h, char**, bool) {
    if (mode == kScriptRegister) {
        register_keyword("instruction_string", counting_instruction);
        register_token(81, counting_instruction, 0);
        return true;
    }
    if (mode != kScriptPlay) return true;
    unsigned char s[256];
    if (session_get_pstring(c, h, s)) return false;
    ++gInstructionPlays;
    gTilesAtPlay.push_back(RIP_pool()->get_n_tiles());
    return true;
}

// Saving frames: what the document and its frame stack were asked, in turn.
std::vector<std::string> gFrameCalls;
bool gChanged;
bool gFramesStart;

// A stand-in stroke point (token 334): paints, which changes the document, and takes a tick.
bool painting_point(short mode, session_channel* c, token_header* h, char**, bool) {
    if (mode == kScriptRegister) {
        register_keyword("test_paint", painting_point);
        register_token(334, painting_point, 0);
        return true;
    }
    if (mode != kScriptPlay) return true;
    unsigned char s[256];
    if (session_get_pstring(c, h, s)) return false;
    gFrameCalls.push_back("point");
    gChanged = true;
    TestAdvanceTicks(10);
    return true;
}

// A stand-in for a token that opens a document (token 55).
bool opening(short mode, session_channel* c, token_header* h, char**, bool) {
    if (mode == kScriptRegister) {
        register_keyword("test_open", opening);
        register_token(55, opening, 0);
        register_token_flags(55, 1);
        return true;
    }
    if (mode != kScriptPlay) return true;
    unsigned char s[256];
    if (session_get_pstring(c, h, s)) return false;
    gFrameCalls.push_back("open");
    return true;
}

class Sessions : public ScriptLibraryFile {
protected:
    void SetUp() override {
        ScriptLibraryFile::SetUp();
        const script_handler list[] = {counting_instruction, painting_point, opening};
        add_script_handlers(list, 3);
        ASSERT_TRUE(initialize_scripts());
        gNames.clear();
        gInstructionPlays = 0;
        gDocument = true;
        gMissing = 0;
        gReplaceAnswer = 2;
        current_script = -1;  // no script open in the list, whose name a recording could not take
        gAbortAt = -1;
        ScriptServices s = script_services();
        s.test_abort = [] {
            if (gAbortAt >= 0 && gAbortAt-- == 0) aborted = true;
            return aborted;
        };
        s.ask_script_name = [](unsigned char* name) {
            if (gNames.empty()) return false;
            const std::string n = gNames.front();
            gNames.erase(gNames.begin());
            name[0] = UInt8(n.size());
            std::memcpy(name + 1, n.data(), n.size());
            return true;
        };
        s.question_alert = [](short n) {
            gScriptAlerts.push_back(n);
            return gReplaceAnswer;
        };
        s.reference_rectangle = [](Rect* r) {
            *r = {10, 20, 110, 220};
            return gDocument;
        };
        s.current_document = []() -> void* { return gDocument ? &gDocument : nullptr; };
        s.meets_requirement = [](void*, UInt16 bit) { return !(gMissing & bit); };
        // The state as a variant token, the colours as the current one then the background.
        s.record_state = [](session_channel* c) { rec_token_direct(c, 4); };
        s.record_session_state = [](session_channel* c) {
            const token_header current{7, 1, 8}, background{7, 0, 8};
            token_put_inner(c, reinterpret_cast<const char*>(&current), 8, kElementHeader);
            token_put_inner(c, reinterpret_cast<const char*>(&background), 8, kElementHeader);
        };
        gFrameCalls.clear();
        gChanged = false;
        gFramesStart = true;
        s.document_changed = [](void*) { return gChanged; };
        s.start_frame_output = [] {
            gFrameCalls.push_back("start");
            return gFramesStart;
        };
        s.next_frame = [] {
            gFrameCalls.push_back("frame");
            gChanged = false;
            return true;
        };
        s.select_whole_frame = [] { gFrameCalls.push_back("select"); };
        s.start_painting_undo = [] { gFrameCalls.push_back("undo"); };
        s.finish_painting_undo = [] { gFrameCalls.push_back("close"); };
        install_script_services(&s);
        file_path = tmp / "Scripts";
        FSSpec spec{};
        Str255 name;
        name[0] = UInt8(file_path.size());
        std::memcpy(name + 1, file_path.data(), file_path.size());
        FSMakeFSSpec(0, 0, name, &spec);
        create_script_file(&spec);
        file = open_script_file(&spec, 3);
        ASSERT_NE(file, nullptr);
        SetSessionScriptFile(file);
        session_storage_type = 1;
    }
    void TearDown() override {
        terminate_scripts();
        while (!emptyqueue(&script_files))
            close_script_file(reinterpret_cast<scr_file*>(script_files.next));
        SetSessionScriptFile(nullptr);
        session_storage_type = 0;
        save_frames_on_playback = false;
        frame_time_delta = 60;
        TestUseRealClock();
        clear_script_handlers();
        terminate_script_tables();
        ScriptLibraryFile::TearDown();
    }
    // The token numbers of a stored script, in order.
    std::vector<short> Tokens(short slot) {
        std::vector<short> out;
        session_channel* r = session_init(1, slot, 1, nullptr);
        EXPECT_NE(r, nullptr);
        token_header h{};
        while (r && session_get_bytes(r, reinterpret_cast<char*>(&h), 8, kElementHeader) == 0) {
            out.push_back(h.token);
            if (!skip_token(r, &h)) break;
        }
        session_term(r);
        session_free(r);
        return out;
    }
    static void Token(short token, const char* text) {
        unsigned char s[256];
        s[0] = UInt8(std::strlen(text));
        std::memcpy(s + 1, text, s[0]);
        rec_pascal_string(token, s);
    }
    static void Instruction(const char* text) {
        unsigned char s[256];
        s[0] = UInt8(std::strlen(text));
        std::memcpy(s + 1, text, s[0]);
        rec_pascal_string(81, s);
    }
    // A full recording of `instructions` instruction tokens, named `name`; its slot (in a
    // resource library, the id of its first chunk).
    short RecordNamed(const char* name, int instructions) {
        EXPECT_TRUE(toggle_full_recording());
        const short slot = rec_chan->kind == 1 ? rec_chan->slot : rec_chan->first_id;
        for (int i = 0; i < instructions; ++i) Instruction("step");
        gNames = {name};
        EXPECT_TRUE(toggle_full_recording());
        return slot;
    }

    // A Pascal string of the text, held until the next call.
    static const unsigned char* Pascal(const char* text) {
        static Str255 s;
        s[0] = UInt8(std::strlen(text));
        std::memcpy(s + 1, text, s[0]);
        return s;
    }

    std::string file_path;
    scr_file* file = nullptr;
};

TEST_F(Sessions, AFullRecordingHasTheHeadTheOperationsAndTheTailAndTakesItsName) {
    const short slot = RecordNamed("Wash", 2);
    EXPECT_FALSE(full_recording);
    EXPECT_EQ(lookup_named_script(file, reinterpret_cast<const unsigned char*>("\x04Wash")), slot);
    const std::vector<short> tokens = Tokens(slot);
    // The version, artist, start, reference, seeds, state and the two colours lead.
    const std::vector<short> head = {263, 13, 11, 54, 105, 4, 7, 7, 81, 81, 12};
    EXPECT_EQ(tokens, head);

    // Without a document there is no reference rectangle; without the state, no seeds.
    gDocument = false;
    record_state = false;
    const short bare = RecordNamed("Bare", 0);
    record_state = true;
    EXPECT_EQ(Tokens(bare), (std::vector<short>{263, 13, 11, 12}));
}

TEST_F(Sessions, NamingRefusesLongAndTakenNamesAndCancellingDeletesTheRecording) {
    RecordNamed("Wash", 0);
    const short before = get_number_scripts(file);
    ASSERT_TRUE(toggle_full_recording());
    gNames = {std::string(32, 'x'), "Wash", std::string(31, 'y')};
    ASSERT_TRUE(toggle_full_recording());
    EXPECT_EQ(gScriptAlerts, (std::vector<short>{335, 83}));
    EXPECT_EQ(get_number_scripts(file), before + 1);

    ASSERT_TRUE(toggle_full_recording());
    gNames.clear();  // cancelled
    ASSERT_TRUE(toggle_full_recording());
    EXPECT_EQ(get_number_scripts(file), before + 1);

    // Replacing deletes the old script before the new one takes its name.
    const short old = lookup_named_script(file, reinterpret_cast<const unsigned char*>("\x04Wash"));
    gReplaceAnswer = 1;
    const short replaced = RecordNamed("Wash", 1);
    EXPECT_NE(replaced, old);
    EXPECT_EQ(lookup_named_script(file, reinterpret_cast<const unsigned char*>("\x04Wash")),
              replaced);
    EXPECT_EQ(get_number_scripts(file), before + 1);
}

// The script open in the script list keeps its slot: the library does not delete it, and a new
// recording cannot take its name (stop alert 583, then the name is asked again).
TEST_F(Sessions, TheScriptOpenInTheListIsNeitherDeletedNorReplaced) {
    const short listed = RecordNamed("Wash", 1);
    current_script = listed;
    struct Unlist {
        ~Unlist() { current_script = -1; }
    } unlist;
    EXPECT_FALSE(delete_library_script(listed));
    gReplaceAnswer = 1;  // even a replace answer would not take it
    ASSERT_TRUE(toggle_full_recording());
    const short renamed = rec_chan->slot;
    gNames = {"Wash", "Rinse"};
    ASSERT_TRUE(toggle_full_recording());
    EXPECT_EQ(gScriptAlerts, std::vector<short>{583});
    EXPECT_EQ(lookup_named_script(file, Pascal("Wash")), listed);
    EXPECT_EQ(lookup_named_script(file, Pascal("Rinse")), renamed);
}

// A full recording into a resource-file library is named like one into a script file: a taken
// name asks alert 83 (its first button replaces the old script, chunks and thumbnail), and the
// recording keeps a thumbnail beside its first chunk.
TEST_F(Sessions, AResourceLibrarysTakenNameAsksToReplaceAndTheRecordingKeepsAThumbnail) {
    session_storage_type = 0;
    SetSessionScriptFile(nullptr);
    const auto named = [this](const char* name) {
        return find_named_stream_chunk(library, 'RECS', Pascal(name));
    };
    const short first = RecordNamed("Wash", 1);
    ASSERT_EQ(named("Wash"), first);
    EXPECT_TRUE(stream_chunk_exists(library, 'SESP', first));

    ASSERT_TRUE(toggle_full_recording());
    const short second = rec_chan->first_id;
    gNames = {"Wash", "Rinse"};
    ASSERT_TRUE(toggle_full_recording());
    EXPECT_EQ(gScriptAlerts, std::vector<short>{83});
    EXPECT_EQ(named("Wash"), first);
    EXPECT_EQ(named("Rinse"), second);

    gScriptAlerts.clear();
    gReplaceAnswer = 1;
    const short third = RecordNamed("Wash", 1);
    EXPECT_EQ(gScriptAlerts, std::vector<short>{83});
    EXPECT_EQ(named("Wash"), third);
    EXPECT_FALSE(stream_chunk_exists(library, 'RECS', first));
    EXPECT_FALSE(stream_chunk_exists(library, 'SESP', first));
    EXPECT_TRUE(stream_chunk_exists(library, 'SESP', third));
}

TEST_F(Sessions, TheBackgroundRecordingIsNamedByTimeKeptAtQuitAndExpiresAfterItsDays) {
    start_always_recording();
    ASSERT_NE(always_chan, nullptr);
    const short slot = always_chan->slot;
    Instruction("seen");
    terminate_scripts();  // no name is asked, and the library closes
    EXPECT_EQ(always_chan, nullptr);
    EXPECT_EQ(GetSessionScriptFile(), nullptr);
    ASSERT_TRUE(open_session_file(file_path.c_str(), true));
    file = GetSessionScriptFile();
    dsf_script_header h{};
    ASSERT_TRUE(get_script_header(file, slot, &h));
    EXPECT_TRUE(h.flags & kScriptIsBackgroundSession);
    unsigned char name[256];
    DTR2name(h.timestamp, name);
    EXPECT_EQ(std::memcmp(h.name, name, name[0] + 1u), 0);
    EXPECT_EQ(Tokens(slot).back(), 12);
    const short named = RecordNamed("Kept", 0);

    delete_expired_sessions(0, h.timestamp + 86400);  // 0 days reads as 1: exactly a day stays
    EXPECT_TRUE(get_script_header(file, slot, &h) && h.timestamp);
    delete_expired_sessions(1, h.timestamp + 86401);
    EXPECT_EQ(get_script_timestamp(file, slot), 0u);
    EXPECT_NE(get_script_timestamp(file, named), 0u);
}

// A year of daily starts and quits with nothing done: each run's background recording expires a
// day on and the pages it held go to the runs after it, so the file stays a few recordings' size.
TEST_F(Sessions, AYearOfDailyBackgroundRecordingsReusesTheExpiredOnesPages) {
    const UInt32 first = script_file_now();
    const auto bytes = [&] {
        struct stat st {};
        EXPECT_EQ(stat(file_path.c_str(), &st), 0);
        return st.st_size;
    };
    off_t settled = 0;
    for (int day = 0; day < 365; ++day) {
        SCOPED_TRACE(day);
        // The program's start: expired recordings go, this run's starts; then it quits.
        const UInt32 now = first + UInt32(day) * 86400u + UInt32(day % 7) * 600u;
        delete_expired_sessions(1, now);
        start_always_recording();
        ASSERT_NE(always_chan, nullptr);
        const short slot = always_chan->slot;
        terminate_scripts();
        ASSERT_TRUE(open_session_file(file_path.c_str(), true));
        file = GetSessionScriptFile();
        // Made at this run's own time.
        dsf_script_header h{};
        ASSERT_TRUE(get_script_header(file, slot, &h));
        h.timestamp = now;
        ASSERT_TRUE(put_script_header(file, slot, &h));
        sync_script_file_header(file, false);
        int background = 0;
        for (short i = 0; i < get_number_scripts(file); ++i)
            background += (get_script_flags(file, get_scriptid_ind(file, i)) & kScriptIsBackgroundSession) != 0;
        ASSERT_LE(background, 3);
        if (day == 7) settled = bytes();
    }
    EXPECT_EQ(bytes(), settled);
    EXPECT_LE(settled, off_t(8) * kScriptPageSize);
}

TEST_F(Sessions, PlaybackPlaysEveryTokenAndPassesOverTokensWhoseNeedsAreNotMet) {
    const short slot = RecordNamed("Two", 3);
    ASSERT_TRUE(playback_session(slot, 1));
    EXPECT_EQ(gInstructionPlays, 3);
    EXPECT_EQ(global_pbs, nullptr);

    // Stepped one token at a time, as the event loop plays it.
    gInstructionPlays = 0;
    ASSERT_TRUE(playback_init(slot, 1));
    EXPECT_TRUE(full_playback);
    int steps = 0;
    while (playback_step(global_pbs, false)) ++steps;
    // The head of eight tokens (the state and the two colours among them), three instructions
    // and the tail.
    EXPECT_EQ(steps, 12);
    EXPECT_TRUE(playback_stop(true));
    EXPECT_FALSE(full_playback);
    EXPECT_EQ(gInstructionPlays, 3);

    // The reference token needs a document: without one playback is aborted with alert 173.
    gDocument = false;
    gScriptAlerts.clear();
    EXPECT_FALSE(playback_session(slot, 1));
    EXPECT_EQ(gScriptAlerts, (std::vector<short>{173}));
    EXPECT_FALSE(aborted);
}

// Before each token plays, the tile store pages out what its desired free memory and 300,000
// bytes more lack: one tile where only the 300,000 do not fit, all but one in the smallest pool.
TEST_F(Sessions, EachPlayedTokenHasTheTileStoresRoomAndMore) {
    const short slot = RecordNamed("Roomy", 1);
    struct Case {
        int percent;  // of the memory the pool may take: 29 tiles, or its smallest 8
        int kept;
    };
    TestSetPhysicalMemorySize(201326592L + 16777216L);  // 72 tiles' worth past the program's own
    for (const Case& c : {Case{41, 5}, Case{0, 1}}) {
        SCOPED_TRACE(c.percent);
        ITileManager* pool = TestFreshPoolInUse(c.percent, 6);
        ASSERT_NE(pool, nullptr);
        ASSERT_EQ(pool->get_n_tiles(), 6);
        if (c.percent > 0) {
            ASSERT_GE(pool->GetFreeMem(), UInt64(pool->GetDesiredFreeMem()));
            ASSERT_LT(pool->GetFreeMem(), UInt64(pool->GetDesiredFreeMem()) + 300000);
        }
        gTilesAtPlay.clear();
        ASSERT_TRUE(playback_session(slot, 1));
        EXPECT_EQ(gTilesAtPlay, std::vector<int>{c.kept});
    }
    ITileManager::finalize();
    TestSetPhysicalMemorySize(-1);
}

// A script played to its end in one call stops when the user asks between its tokens; the tokens
// before play, the rest do not, and the playback answers that it was cut short.
TEST_F(Sessions, PlayingToTheEndStopsWhenTheUserAsks) {
    const short slot = RecordNamed("Three", 3);
    // The head of eight tokens comes before the instructions.
    const struct {
        int abort_at;
        bool played_whole;
        int instructions;
    } cases[] = {{-1, true, 3}, {0, false, 0}, {9, false, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.abort_at);
        gInstructionPlays = 0;
        gAbortAt = c.abort_at;
        EXPECT_EQ(playback_session(slot, 1), c.played_whole);
        EXPECT_EQ(gInstructionPlays, c.instructions);
        EXPECT_EQ(global_pbs, nullptr);
        EXPECT_FALSE(aborted);
    }
}

// Played to its end in one call, a script draws the windows' waiting updates before each of its
// tokens; played a token an idle turn, it leaves them to the event loop, which draws them there.
TEST_F(Sessions, PlayingToTheEndDrawsTheWaitingUpdatesBeforeEachToken) {
    const short slot = RecordNamed("Drawn", 3);
    static std::vector<int> drawn_after;  // the instructions played at each drawing
    drawn_after.clear();
    ScriptServices s = script_services();
    s.draw_pending_updates = [] { drawn_after.push_back(gInstructionPlays); };
    install_script_services(&s);
    ASSERT_TRUE(playback_session(slot, 1));
    ASSERT_EQ(gInstructionPlays, 3);
    for (int played = 0; played <= 3; ++played)
        EXPECT_NE(std::find(drawn_after.begin(), drawn_after.end(), played), drawn_after.end())
            << "no drawing after " << played << " instructions";

    drawn_after.clear();
    ASSERT_TRUE(playback_init(slot, 1));
    while (playback_step(global_pbs, false)) {
    }
    playback_stop(true);
    EXPECT_EQ(gInstructionPlays, 6);
    EXPECT_TRUE(drawn_after.empty());
}

// While frames are saved, a changed document turns to a new frame once the interval has passed
// since the last one, and a stroke token goes on there under an undo record of its own.
TEST_F(Sessions, PlaybackSavingFramesTurnsToANewFrameAtTheInterval) {
    EXPECT_TRUE(toggle_full_recording());
    const short slot = rec_chan->slot;
    for (int i = 0; i < 6; ++i) Token(334, "dab");
    gNames = {"Frames"};
    EXPECT_TRUE(toggle_full_recording());

    struct Case {
        bool saving;
        SInt32 interval;
        std::vector<std::string> calls;
    };
    // Each point takes 10 ticks: with 25 ticks between frames, every third point starts one. The
    // tail after the last point turns a frame too, and the stop saves the last one. The record
    // open in mid-stroke is closed in its frame before each turn.
    const std::vector<Case> cases = {
        {false, 25, {"point", "point", "point", "point", "point", "point"}},
        {true, 25,
         {"start", "point", "point", "point", "close", "frame", "select", "undo", "point", "point",
          "point", "close", "frame", "select", "frame"}},
        // A frame is due at every token, but only a changed document turns to a new one.
        {true, 0,
         {"start", "point", "close", "frame", "select", "undo", "point", "close", "frame", "select",
          "undo", "point", "close", "frame", "select", "undo", "point", "close", "frame", "select",
          "undo", "point", "close", "frame", "select", "undo", "point", "close", "frame", "select",
          "frame"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interval);
        save_frames_on_playback = c.saving;
        frame_time_delta = c.interval;
        TestSetTickCount(1000);
        gFrameCalls.clear();
        gChanged = false;
        EXPECT_TRUE(playback_session(slot, 1));
        EXPECT_EQ(gFrameCalls, c.calls);
    }
}

// Frame saving needs a document and a frame stack to write into; and while it goes on, a token
// that opens another document ends the playback with alert 404.
TEST_F(Sessions, PlaybackSavingFramesRefusesWhatItCannotSave) {
    EXPECT_TRUE(toggle_full_recording());
    const short slot = rec_chan->slot;
    Token(334, "dab");
    Token(55, "other");
    Token(334, "dab");
    gNames = {"Opens"};
    EXPECT_TRUE(toggle_full_recording());
    save_frames_on_playback = true;

    gFramesStart = false;  // the frame stack could not be made
    EXPECT_FALSE(playback_init(slot, 1));
    EXPECT_EQ(global_pbs, nullptr);
    EXPECT_FALSE(full_playback);
    gFramesStart = true;

    gDocument = false;
    gFrameCalls.clear();
    EXPECT_FALSE(playback_init(slot, 1));
    EXPECT_EQ(gScriptAlerts, (std::vector<short>{173}));
    EXPECT_TRUE(gFrameCalls.empty());
    EXPECT_EQ(global_pbs, nullptr);
    gDocument = true;

    gScriptAlerts.clear();
    gFrameCalls.clear();
    EXPECT_FALSE(playback_session(slot, 1));
    EXPECT_EQ(gScriptAlerts, (std::vector<short>{404}));
    EXPECT_EQ(std::count(gFrameCalls.begin(), gFrameCalls.end(), "point"), 1);
    EXPECT_EQ(std::count(gFrameCalls.begin(), gFrameCalls.end(), "open"), 0);
    EXPECT_FALSE(aborted);

    // Without frame saving the same token plays.
    save_frames_on_playback = false;
    gFrameCalls.clear();
    EXPECT_TRUE(playback_session(slot, 1));
    EXPECT_EQ(gFrameCalls, (std::vector<std::string>{"point", "open", "point"}));
}

// A library in a folder that cannot be written (a read-only workspace) opens to be played, and
// nothing is said of it.
TEST_F(Sessions, ALibraryThatCanBeReadButNotWrittenOpens) {
    SmallFileSystem disk(tmp.path(), "size=1m");
    if (!disk.mounted()) SKIP_OR_FAIL_UNDER_CI(disk.why());
    const std::string kept = disk.path() + "/Scripts";
    ASSERT_TRUE(open_session_file(kept.c_str(), true));
    ASSERT_NE(GetSessionScriptFile(), nullptr);
    const short slot = RecordNamed("Kept", 2);
    terminate_scripts();
    while (!emptyqueue(&script_files))
        close_script_file(reinterpret_cast<scr_file*>(script_files.next));
    SetSessionScriptFile(nullptr);
    ASSERT_TRUE(disk.MakeReadOnly());
    gScriptAlerts.clear();
    ASSERT_TRUE(open_session_file(kept.c_str(), true));
    EXPECT_TRUE(gScriptAlerts.empty());
    ASSERT_NE(GetSessionScriptFile(), nullptr);
    file = GetSessionScriptFile();
    EXPECT_NE(get_script_timestamp(file, slot), 0u);
}

// A workspace deep in the home folder keeps its library past a classic name's 255 bytes.
TEST_F(Sessions, ALibraryDeepInItsFolderOpensAndKeepsItsScripts) {
    std::string folder = tmp.path();
    while (folder.size() < 300) {
        folder += "/a-workspace-folder-deep-down";
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    }
    const std::string deep = folder + "/Scripts";
    ASSERT_TRUE(open_session_file(deep.c_str(), true));
    file = GetSessionScriptFile();
    ASSERT_NE(file, nullptr);
    const short slot = RecordNamed("Deep", 2);
    terminate_scripts();
    while (!emptyqueue(&script_files))
        close_script_file(reinterpret_cast<scr_file*>(script_files.next));
    SetSessionScriptFile(nullptr);
    ASSERT_TRUE(open_session_file(deep.c_str(), true));
    file = GetSessionScriptFile();
    ASSERT_NE(file, nullptr);
    EXPECT_NE(get_script_timestamp(file, slot), 0u);
}

// A library file that exists but cannot be read is reported and left as it is.
TEST_F(Sessions, ALibraryThatCannotBeOpenedIsNeverReplaced) {
    const std::string damaged = tmp / "Damaged";
    {
        FILE* f = std::fopen(damaged.c_str(), "wb");
        std::fputs("not a script file", f);
        std::fclose(f);
    }
    EXPECT_FALSE(open_session_file(damaged.c_str(), true));
    EXPECT_EQ(gScriptAlerts, (std::vector<short>{174}));
    EXPECT_EQ(GetSessionScriptFile(), file);
    char text[32] = {};
    FILE* f = std::fopen(damaged.c_str(), "rb");
    std::fgets(text, sizeof text, f);
    std::fclose(f);
    EXPECT_STREQ(text, "not a script file");
}

// An empty library file, what a crash leaves of one made and not yet on the disk, is made again
// and nothing is said.
TEST_F(Sessions, AnEmptyLibraryIsMadeAgain) {
    const std::string empty = tmp / "Empty";
    std::fclose(std::fopen(empty.c_str(), "wb"));
    ASSERT_TRUE(open_session_file(empty.c_str(), true));
    EXPECT_TRUE(gScriptAlerts.empty());
    ASSERT_NE(GetSessionScriptFile(), nullptr);
    EXPECT_NE(get_script_timestamp(GetSessionScriptFile(), RecordNamed("Kept", 1)), 0u);
}

// Hostile and mistyped tokens end playback, changing nothing.
TEST_F(Sessions, PlaybackOfBadTokensEnds) {
    auto store = [&](std::vector<UInt8> bytes) {
        session_channel* c = token_start(1, 1);
        token_put_inner(c, reinterpret_cast<const char*>(bytes.data()), short(bytes.size()),
                        kElementBytes);
        const short slot = c->slot;
        token_end(c);
        session_free(c);
        return slot;
    };
    const std::vector<std::vector<UInt8>> cases = {
        {0, 5, 0, 200, 0, 0, 0, 12, 0, 0, 0, 1},          // parameter past the table
        {0, 6, 0, 7, 0, 0, 0, 10, 0, 1},                  // a long parameter as short
        {0, 81, 0, 0, 0x7f, 0xff, 0xff, 0xf0, 3, 'a', 'b'},  // a length past the stream
        {0x7f, 0xff, 0, 0, 0, 0, 0, 8},                   // a token past the table
        {0, 81, 0, 0, 0, 0, 0, 9},                        // an odd length
    };
    for (const auto& bytes : cases) {
        const short slot = store(bytes);
        gInstructionPlays = 0;
        ASSERT_TRUE(playback_init(slot, 1));
        EXPECT_FALSE(playback_step(global_pbs, false));
        playback_stop(true);
        EXPECT_EQ(gInstructionPlays, 0);
        EXPECT_EQ(global_pbs, nullptr);
    }
}

// A script whose bytes are damaged is refused where playing reaches the damage, once and with
// the alert about the script, never the reader's own text; playing it again (as a movie does
// frame after frame) fails again, so a caller playing it over and over stops at the first.
TEST_F(Sessions, ADamagedScriptIsRefusedOnceWithAnAlertAboutTheScript) {
    const std::vector<std::vector<UInt8>> damages = {
        {0, 81, 0, 0, 0, 0, 0, 9},                           // an odd length
        {0x7f, 0xff, 0, 0, 0, 0, 0, 8},                      // a token past the table
        {0, 81, 0, 0, 0x7f, 0xff, 0xff, 0xf0, 3, 'a', 'b'},  // a length past the stream
        {0, 81, 0, 0, 0, 0, 0, 4},                           // inside its own header
    };
    for (const auto& bytes : damages) {
        SCOPED_TRACE(int(bytes[7]));
        // Two instructions, then the damage.
        session_channel* c = token_start(1, 1);
        const short slot = c->slot;
        for (int i = 0; i < 2; ++i) {
            const UInt8 step[] = {0, 81, 0, 0, 0, 0, 0, 14, 5, 's', 't', 'e', 'p', 0};
            token_put_inner(c, reinterpret_cast<const char*>(step), short(sizeof step),
                            kElementBytes);
        }
        token_put_inner(c, reinterpret_cast<const char*>(bytes.data()), short(bytes.size()),
                        kElementBytes);
        token_end(c);
        session_free(c);
        gScriptAlerts.clear();
        gScriptMessages.clear();
        gInstructionPlays = 0;
        EXPECT_FALSE(playback_session(slot, 3));
        EXPECT_EQ(gInstructionPlays, 2);
        EXPECT_FALSE(playback_session(slot, 3));
        EXPECT_EQ(gScriptAlerts, (std::vector<short>{449, 449}));
        EXPECT_TRUE(gScriptMessages.empty()) << gScriptMessages.front();
        EXPECT_EQ(global_pbs, nullptr);
        EXPECT_FALSE(aborted);
    }
}

// A full recording stopped when the library's disk is full (files held to their size) says so
// once, asks no name and keeps no script; the library keeps the scripts it had.
TEST_F(Sessions, ARecordingTheDiskCannotTakeSaysSoOnceAndKeepsNothing) {
    const short kept = RecordNamed("Kept", 1);
    const short scripts = get_number_scripts(file);
    EXPECT_TRUE(toggle_full_recording());
    for (int i = 0; i < 3; ++i) Instruction("step");
    struct stat st {};
    ASSERT_EQ(stat(file_path.c_str(), &st), 0);
    signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit full = saved;
    full.rlim_cur = rlim_t(st.st_size);
    setrlimit(RLIMIT_FSIZE, &full);
    gNames = {"Lost"};
    gScriptAlerts.clear();
    EXPECT_TRUE(toggle_full_recording());
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, SIG_DFL);
    EXPECT_FALSE(full_recording);
    EXPECT_EQ(gScriptAlerts, std::vector<short>{kRecordingNotStoredAlert});
    EXPECT_EQ(gNames, std::vector<std::string>{"Lost"});  // never asked
    EXPECT_EQ(lookup_named_script(file, reinterpret_cast<const unsigned char*>("\x04Lost")), -1);
    EXPECT_EQ(get_number_scripts(file), scripts);
    EXPECT_EQ(lookup_named_script(file, reinterpret_cast<const unsigned char*>("\x04Kept")), kept);
}

}  // namespace
