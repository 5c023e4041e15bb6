#include "scripts/palette/ScriptControls.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/core/ByteOrder.h"
#include "platform/core/MacMemory.h"
#include "scripts/ScriptTestSupport.h"
#include "scripts/files/ScriptFile.h"
#include "scripts/library/ScriptLibrary.h"
#include "scripts/list/ScriptList.h"
#include "scripts/playback/Playback.h"
#include "scripts/sessions/RecordingSession.h"

namespace {

std::map<short, bool> gShown;  // the last Boolean each category was given
bool gAccept;
int gModal;  // modal menu state entered less left
std::string gName;
int gClicks;
int gStrokesEnded;
UInt32 gDocumentPixel;  // the first pixel of the document's thumbnail
bool gDocument;  // a document is current
int gReloads;  // times the script selector reloaded
bool gReloadChoosesNone;  // the reloaded selector chooses no script

class ScriptControls : public ScriptLibraryFile {
protected:
    void SetUp() override {
        ScriptLibraryFile::SetUp();
        ASSERT_TRUE(initialize_scripts());
        OpenLibrary(true);
        gShown.clear();
        gAccept = true;
        gModal = 0;
        gName = "Wash";
        gClicks = 0;
        gStrokesEnded = 0;
        gDocumentPixel = 0x00123456;
        gDocument = false;
        gReloads = 0;
        gReloadChoosesNone = false;
        ScriptControlServices c{};
        c.accept_state_change = [] { return gAccept; };
        c.update_bool = [](short category, bool value, bool) { gShown[category] = value; };
        c.modal_menu_state = [](bool on) { gModal += on ? 1 : -1; };
        c.click_during_playback = [](EventRecord*) { return ++gClicks, true; };
        c.stroke_end_playback = [] { ++gStrokesEnded; };
        // The selector reloads and chooses a script again, as the palette's does.
        c.redo_scripts = [] {
            ++gReloads;
            if (gReloadChoosesNone) set_script(nullptr);
        };
        c.draw_document_thumbnail = [](UInt32* pixels) {
            pixels[0] = gDocumentPixel;
            return true;
        };
        install_script_control_services(&c);
        ScriptServices s = script_services();
        s.ask_script_name = [](unsigned char* n) {
            n[0] = UInt8(gName.size());
            std::memcpy(n + 1, gName.data(), gName.size());
            return true;
        };
        s.current_document = []() -> void* { return gDocument ? &gDocument : nullptr; };
        install_script_services(&s);
        // The chosen script is the process's: each test starts with none chosen.
        set_script(nullptr);
    }
    void TearDown() override {
        session_finished();
        current_script = -1;  // a paused playback opens its script in the list
        install_script_control_services(nullptr);
        terminate_scripts();
        while (!emptyqueue(&script_files))
            close_script_file(reinterpret_cast<scr_file*>(script_files.next));
        SetSessionScriptFile(nullptr);
        session_storage_type = 0;
        terminate_script_tables();
        ScriptLibraryFile::TearDown();
    }
    // The library's script file, made afresh or opened again as it was left.
    void OpenLibrary(bool create) {
        const std::string path = tmp / "Scripts";
        Str255 name;
        name[0] = UInt8(path.size());
        std::memcpy(name + 1, path.data(), path.size());
        FSSpec spec{};
        FSMakeFSSpec(0, 0, name, &spec);
        if (create) create_script_file(&spec);
        file = open_script_file(&spec, 3);
        ASSERT_NE(file, nullptr);
        SetSessionScriptFile(file);
        session_storage_type = 1;
    }
    // Records a named script of a few plain tokens with the record control and stop.
    void RecordScript(const std::string& name) {
        gName = name;
        session_record_changeproc(true);
        ASSERT_TRUE(full_recording);
        for (int i = 0; i < 3; ++i) rec_token(4);
        session_stop_changeproc(true);
        ASSERT_FALSE(full_recording);
    }
    // A Pascal string of the text, held until the next call.
    static const unsigned char* Pascal(const char* text) {
        static Str255 p;
        p[0] = UInt8(std::strlen(text));
        std::memcpy(p + 1, text, p[0]);
        return p;
    }
    static void Choose(const std::string& name) {
        unsigned char n[256];
        n[0] = UInt8(name.size());
        std::memcpy(n + 1, name.data(), name.size());
        set_script(n);
    }
    scr_file* file = nullptr;
};

TEST_F(ScriptControls, RecordingKeepsANamedScriptWithTheDocumentAsItsThumbnail) {
    RecordScript("Wash");
    EXPECT_FALSE(gShown[kScriptRecordingCategory]);
    const short slot = lookup_named_script(file, reinterpret_cast<const unsigned char*>("\x04Wash"));
    ASSERT_GE(slot, 0);
    script_thumbnail t{};
    ASSERT_TRUE(load_script_thumbnail(file, slot, &t));
    EXPECT_EQ(t.pixels[0], 0x00123456u);
    EXPECT_EQ(t.pixels[1], 0x00FFFFFFu);
    EXPECT_EQ(t.bottom, 64);
}

TEST_F(ScriptControls, PlayPauseStepAndStopMoveThroughTheirStates) {
    RecordScript("Wash");
    // Nothing chosen: play shows itself off and nothing starts.
    session_play_changeproc(true);
    EXPECT_FALSE(full_playback);
    EXPECT_FALSE(gShown[kScriptPlayingCategory]);
    // Pause without a playback shows itself off.
    gShown[kScriptPausedCategory] = true;
    session_pause_changeproc(true);
    EXPECT_FALSE(gShown[kScriptPausedCategory]);

    Choose("Wash");
    session_play_changeproc(true);
    EXPECT_TRUE(full_playback);
    EXPECT_TRUE(gShown[kScriptPlayingCategory]);
    EXPECT_EQ(gModal, 1);
    session_pause_changeproc(true);
    EXPECT_TRUE(play_paused);
    EXPECT_FALSE(full_playback);
    EXPECT_EQ(gModal, 0);
    // Pause off resumes.
    session_pause_changeproc(false);
    EXPECT_FALSE(play_paused);
    EXPECT_TRUE(full_playback);
    EXPECT_EQ(gModal, 1);
    // A single step runs on until its token, then pauses.
    session_single_step_changeproc(true);
    EXPECT_TRUE(single_stepping);
    ASSERT_TRUE(playback_step(global_pbs, false));
    session_exit_playback_single_step();
    EXPECT_TRUE(play_paused);
    EXPECT_FALSE(full_playback);
    EXPECT_TRUE(gShown[kScriptPausedCategory]);
    EXPECT_FALSE(gShown[kScriptSingleStepCategory]);
    // Stop ends it all.
    session_stop_changeproc(true);
    EXPECT_EQ(global_pbs, nullptr);
    EXPECT_FALSE(play_paused || full_playback || single_stepping);
    EXPECT_FALSE(gShown[kScriptPausedCategory]);
}

TEST_F(ScriptControls, StopDuringARecordingAndAPlaybackEndsOnlyTheRecording) {
    RecordScript("Wash");
    Choose("Wash");
    session_play_changeproc(true);
    ASSERT_TRUE(full_playback);
    gName = "Second";
    session_record_changeproc(true);
    ASSERT_TRUE(full_recording);
    session_stop_changeproc(true);
    EXPECT_FALSE(full_recording);
    EXPECT_TRUE(full_playback);
    EXPECT_NE(global_pbs, nullptr);
    // Choosing another script stops the playback first.
    Choose("Second");
    EXPECT_EQ(global_pbs, nullptr);
    EXPECT_FALSE(full_playback);
}

// Quitting, or switching the workspace, while a script draws a stroke ends the stroke before the
// playback goes; with no stroke drawn there is nothing to end.
TEST_F(ScriptControls, EndingTheScriptsEndsTheStrokeAPlayingScriptDraws) {
    RecordScript("Wash");
    for (const bool drawing : {true, false}) {
        SCOPED_TRACE(drawing);
        gStrokesEnded = 0;
        Choose("Wash");
        session_play_changeproc(true);
        ASSERT_NE(global_pbs, nullptr);
        global_pbs->stroke_playing = drawing;
        terminate_scripts();
        EXPECT_EQ(gStrokesEnded, drawing ? 1 : 0);
        EXPECT_EQ(global_pbs, nullptr);
        OpenLibrary(false);
    }
}

// A played script that shows no picture of its own (none, or the blank one) takes the document
// it left as its thumbnail when its playback stops; a picture of its own stays, and without a
// document nothing is drawn.
TEST_F(ScriptControls, StoppingAPlaybackGivesAScriptWithoutAPictureTheDocument) {
    enum Picture { kNone, kBlank, kOwn };
    const struct {
        const char* name;
        Picture picture;
        bool document;
        bool has_after;
        UInt32 first_pixel_after;
        int reloads;  // the selector reloads once for the picture it shows anew
    } cases[] = {
        {"None", kNone, true, true, 0x00654321, 1},
        {"Blank", kBlank, true, true, 0x00654321, 1},
        {"Own", kOwn, true, true, 0x00123456, 0},
        {"Blank without a document", kBlank, false, true, 0x00FFFFFF, 0},
        {"None without a document", kNone, false, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gDocumentPixel = 0x00123456;
        gName = c.name;
        short slot;
        if (c.picture == kOwn) {
            RecordScript(c.name);
            slot = lookup_named_script(file, Pascal(c.name));
        } else {
            session_channel* r = token_start(1, 1);
            ASSERT_NE(r, nullptr);
            rec_token_direct(r, 4);
            token_end(r);
            slot = r->slot;
            session_free(r);
            set_script_name(file, slot, Pascal(c.name));
            if (c.picture == kBlank) ASSERT_TRUE(save_blank_thumbnail(slot));
        }
        gDocument = c.document;
        gDocumentPixel = 0x00654321;
        Choose(c.name);
        session_play_changeproc(true);
        ASSERT_TRUE(full_playback);
        gReloads = 0;
        gReloadChoosesNone = true;  // which stops a playback still going
        session_stop_changeproc(true);
        gReloadChoosesNone = false;
        ASSERT_EQ(global_pbs, nullptr);
        EXPECT_EQ(gReloads, c.reloads);
        unsigned char name[256];
        bool has = false;
        get_script_info(file, slot, name, &has);
        EXPECT_EQ(has, c.has_after);
        script_thumbnail t{};
        if (has) {
            ASSERT_TRUE(load_script_thumbnail(file, slot, &t));
            EXPECT_EQ(t.pixels[0], c.first_pixel_after);
        }
    }
}

TEST_F(ScriptControls, ARefusingToolShowsTheControlOffAndChangesNothing) {
    RecordScript("Wash");
    Choose("Wash");
    gAccept = false;
    gShown[kScriptPlayingCategory] = true;
    session_play_changeproc(true);
    EXPECT_FALSE(full_playback);
    EXPECT_FALSE(gShown[kScriptPlayingCategory]);
    session_record_changeproc(true);
    EXPECT_FALSE(full_recording);
}

TEST_F(ScriptControls, ClicksDuringPlaybackGoToThePaletteWindows) {
    EventRecord e{};
    EXPECT_TRUE(session_mouse_event(&e));
    EXPECT_EQ(gClicks, 1);
    install_script_control_services(nullptr);
    EXPECT_FALSE(session_mouse_event(&e));
}

TEST(ScriptThumbnails, TheLongerSideFillsTheThumbnail) {
    EXPECT_EQ(thumbnail_scale(100, 400), (64 << 16) / 400);
    EXPECT_EQ(thumbnail_scale(400, 100), (64 << 16) / 400);
    EXPECT_EQ(thumbnail_scale(64, 64), 0x10000);
}

TEST(ScriptThumbnails, OldSixteenBitThumbnailsBecomeThirtyTwoBitOnes) {
    Handle old = NewHandle(8200);
    UInt8* p = reinterpret_cast<UInt8*>(*old);
    std::memset(p, 0, 8200);
    WriteBigEndian16(p + 4, 64);
    WriteBigEndian16(p + 6, 64);
    WriteBigEndian16(p + 8, 0x7C00);   // red 31
    WriteBigEndian16(p + 10, 0x0210);  // green 16, blue 16
    Handle out = convertSESP(old);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(GetHandleSize(out), 16392);
    const UInt8* q = reinterpret_cast<const UInt8*>(*out);
    EXPECT_EQ(ReadBigEndian16(q + 4), 64u);
    EXPECT_EQ(ReadBigEndian32(q + 8), 0x00FF0000u);
    EXPECT_EQ(ReadBigEndian32(q + 12), UInt32(132 << 8 | 132));
    EXPECT_EQ(ReadBigEndian32(q + 16), 0u);
    // One already in the 32-bit form comes back as it is.
    EXPECT_EQ(convertSESP(out), out);
    DisposeHandle(out);
    // A rectangle claiming more pixels than the bytes hold reads no further than they go.
    Handle lying = NewHandle(10);
    std::memset(*lying, 0, 10);
    WriteBigEndian16(reinterpret_cast<UInt8*>(*lying) + 4, 2);
    WriteBigEndian16(reinterpret_cast<UInt8*>(*lying) + 6, 2);
    Handle grown = convertSESP(lying);
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(GetHandleSize(grown), 24);
    DisposeHandle(grown);
}

}  // namespace
