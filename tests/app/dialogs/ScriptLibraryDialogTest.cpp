#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "SourceTree.h"
#include "app/dialogs/ScriptLibraryDialog.h"
#include "app/hosts/ScriptShellServices.h"
#include "app/workspace/PreferenceRecords.h"
#include "commands/legacy/LegacyOperations.h"
#include "commands/menus/MenuState.h"
#include "palettes/commands/CustomPalCommands.h"
#include "palettes/panels/ScriptSelector.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ProgramResources.h"
#include "tests/support/platform/TempFolder.h"
#include "tests/support/platform/WindowTesting.h"
#include "platform/ui/WindowsInternal.h"
#include "scripts/ScriptServices.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/files/ScriptFile.h"
#include "scripts/library/ScriptLibrary.h"
#include "scripts/palette/ScriptControls.h"
#include "scripts/playback/Playback.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/sessions/RecordingSession.h"

namespace {

// A script file library holding the scripts the test records.
class LibraryDialog : public ::testing::Test {
protected:
    void SetUp() override {
        WMResetForTests();
        SetScreenSize(1024, 768, 22);
        ASSERT_NE(OpenProgramResourcesForTest(ProgramResourcesPath()), kResFileNotOpened);
        install_script_shell_services();
        ASSERT_TRUE(initialize_scripts());
        ASSERT_TRUE(open_session_file((tmp / "Scripts").c_str(), true));
        record_state = true;
    }
    void TearDown() override {
        // The session options as the program starts with them.
        save_frames_on_playback = false;
        frame_time_delta = 60;
        record_state = true;
        terminate_scripts();
        clear_script_handlers();
        terminate_script_tables();
        install_script_services(nullptr);
        CloseAllResFiles();
        WMResetForTests();
    }
    short Script(const std::string& name) {
        session_channel* c = token_start(1, 1);
        rec_token_direct(c, 132);
        token_end(c);
        const short slot = c->slot;
        Str255 p;
        p[0] = UInt8(name.size());
        std::memcpy(p + 1, name.data(), name.size());
        set_script_name(c->file, slot, p);
        sync_script_file_header(c->file, false);
        session_free(c);
        return slot;
    }
    // A script text file of one line in the temporary folder; empty when it cannot be written.
    std::string TextScript(const std::string& name) {
        const std::string path = tmp / name;
        std::FILE* f = std::fopen(path.c_str(), "w");
        if (!f) return {};
        std::fputs("is_lumivar_3\n", f);
        std::fclose(f);
        return path;
    }
    // Item 5 of the library dialog with the file picked, then the dialog cancelled.
    static void ChooseLibrary(const std::string& path) {
        DialogAnswerer answers;
        answers.PressButton(AskKind::Dialog, 5).SaveAs(path).PressButton(AskKind::Dialog, 2);
        EXPECT_EQ(slib_dialog(-1, -1), -1);
        EXPECT_TRUE(answers.failures().empty()) << answers.failures()[0];
    }
    static std::vector<std::string> Names() {
        std::vector<std::string> out;
        for (const library_entry& e : library_entries("(background)")) out.push_back(e.name);
        return out;
    }
    TestTempFolder tmp;
};

TEST_F(LibraryDialog, PlayGivesTheChosenScriptDeleteRemovesItAndCancelGivesNone) {
    const short zoo = Script("Zoo");
    const short brush = Script("Brush");
    set_current_library_script(zoo);
    {
        DialogAnswerer answers;
        answers.PressButton(AskKind::Dialog, 1);
        EXPECT_EQ(slib_dialog(-1, -1), zoo);
        EXPECT_TRUE(answers.failures().empty());
    }
    {
        // Delete the chosen script, then cancel: the list is built afresh in the same dialog.
        set_current_library_script(brush);
        DialogAnswerer answers;
        answers.PressButton(AskKind::Dialog, 3).PressButton(AskKind::Dialog, 2);
        EXPECT_EQ(slib_dialog(-1, -1), -1);
        EXPECT_EQ(Names(), std::vector<std::string>{"Zoo"});
        EXPECT_EQ(current_library_script(), -1);
    }
    {
        // Nothing chosen: play gives nothing and the dialog stays until cancelled.
        DialogAnswerer answers;
        answers.PressButton(AskKind::Dialog, 1).PressButton(AskKind::Dialog, 2);
        EXPECT_EQ(slib_dialog(-1, -1), -1);
    }
}

// However the dialog ends, the scripts menu and list are built again from the library it leaves.
TEST_F(LibraryDialog, EndingTheDialogRebuildsTheScriptsMenuAndList) {
    static int rebuilt = 0;
    rebuilt = 0;
    ScriptControlServices controls{};
    controls.redo_scripts = [] { ++rebuilt; };
    install_script_control_services(&controls);
    const short zoo = Script("Zoo");
    set_current_library_script(zoo);
    for (short button : {1, 2}) {
        SCOPED_TRACE(button);
        DialogAnswerer answers;
        answers.PressButton(AskKind::Dialog, button);
        slib_dialog(-1, -1);
    }
    EXPECT_EQ(rebuilt, 2);
    install_script_control_services(nullptr);
}

TEST_F(LibraryDialog, InformationShowsTheNameTheTimeTheArtistAndTheSize) {
    session_channel* c = token_start(1, 1);
    rec_script_version_number_direct(c, 11);
    rec_artist_name(c);
    rec_start_time(c);
    token_end(c);
    const unsigned char name[] = {6, 'S', 'k', 'e', 't', 'c', 'h'};
    set_script_name(c->file, c->slot, name);
    session_free(c);
    unsigned char artist[256];
    script_artist_name(artist);
    DialogAnswerer answers;
    answers.PressButton(AskKind::Dialog, 1);
    get_session_info(name);
    ASSERT_EQ(answers.asked().size(), 1u);
    std::string shown;
    for (const std::string& l : answers.asked()[0].lines) shown += l + "\n";
    EXPECT_NE(shown.find("\"Sketch\""), std::string::npos) << shown;
    EXPECT_NE(shown.find(std::string(reinterpret_cast<char*>(artist + 1), artist[0])), std::string::npos);
    EXPECT_NE(shown.find(std::to_string(library_script_size(find_library_entry("Sketch", "").id))),
              std::string::npos);
    // A script without an artist or a start time shows nothing.
    Script("Bare");
    DialogAnswerer none;
    const unsigned char bare[] = {4, 'B', 'a', 'r', 'e'};
    get_session_info(bare);
    EXPECT_TRUE(none.asked().empty());
}

TEST_F(LibraryDialog, TheOptionsRefuseAnIntervalOutsideOneToAThousand) {
    for (const char* bad : {"0", "1001", "x"}) {
        SCOPED_TRACE(bad);
        DialogAnswerer answers;
        answers.Then(TypedAnswer({{5, bad}}, 1))
            .PressButton(AskKind::Alert, 1)
            .PressButton(AskKind::Dialog, 2);
        session_options();
        ASSERT_GE(answers.asked().size(), 2u);
        EXPECT_EQ(answers.asked()[1].title, "stop alert 13");
        EXPECT_EQ(frame_time_delta, 60);
    }
    DialogAnswerer answers;
    answers.Then(TypedAnswer({{5, "10"}}, 1, {3, 4}));
    session_options();
    EXPECT_EQ(frame_time_delta, 60);
    EXPECT_FALSE(record_state);
    EXPECT_TRUE(save_frames_on_playback);
    answers.Then(TypedAnswer({{5, "25"}}, 1, {3}));
    session_options();
    EXPECT_EQ(frame_time_delta, 150);
    EXPECT_TRUE(record_state);
}

// The box that makes recordings carry their library items: shown as it stands, kept in the
// settings on OK, left as it was on Cancel.
TEST_F(LibraryDialog, TheOptionsKeepWhetherRecordingsCarryTheirItems) {
    script_fully_self_contained = false;
    prefs.scripts_carry_items = 0;
    DialogAnswerer answers;
    answers.Then(TypedAnswer({{5, "10"}}, 2, {7}));
    session_options();
    EXPECT_FALSE(script_fully_self_contained);
    answers.Then(TypedAnswer({{5, "10"}}, 1, {7}));
    session_options();
    EXPECT_TRUE(script_fully_self_contained);
    EXPECT_EQ(prefs.scripts_carry_items, 1);
    answers.Then(TypedAnswer({{5, "10"}}, 1, {7}));
    session_options();
    EXPECT_FALSE(script_fully_self_contained);
    EXPECT_EQ(prefs.scripts_carry_items, 0);
}

TEST_F(LibraryDialog, AnImportedScriptIsNamedAndGetsABlankThumbnail) {
    const std::string text = TextScript("Wash.txt");
    ASSERT_FALSE(text.empty());
    DialogAnswerer answers;
    answers.PressButton(AskKind::Dialog, 8)
        .OpenFiles({text})
        .Then(TypedAnswer({{3, "Washed"}}, 1))
        .PressButton(AskKind::Dialog, 2);
    EXPECT_EQ(slib_dialog(-1, -1), -1);
    EXPECT_TRUE(answers.failures().empty()) << answers.failures()[0];
    const short slot = find_library_entry("Washed", "").id;
    ASSERT_GE(slot, 0);
    script_thumbnail t{};
    ASSERT_TRUE(load_script_thumbnail(GetSessionScriptFile(), slot, &t));
    EXPECT_EQ(t.bottom, 64);
    EXPECT_EQ(t.right, 64);
    for (UInt32 p : t.pixels) ASSERT_EQ(p, 0x00FFFFFFu);
}

// Cancelling the name of an imported script ends the library dialog with nothing chosen and
// makes no script; choosing no text file goes back to the dialog.
TEST_F(LibraryDialog, CancellingTheImportedNameEndsTheDialogAndChoosingNoFileReturnsToIt) {
    const std::string text = TextScript("Wash.txt");
    ASSERT_FALSE(text.empty());
    {
        DialogAnswerer answers;
        answers.PressButton(AskKind::Dialog, 8).OpenFiles({text}).PressButton(AskKind::Dialog, 2);
        EXPECT_EQ(slib_dialog(-1, -1), -1);
        EXPECT_TRUE(answers.failures().empty()) << answers.failures()[0];
        EXPECT_EQ(answers.asked().size(), 3u);
        EXPECT_TRUE(Names().empty());
    }
    {
        DialogAnswerer answers;
        answers.PressButton(AskKind::Dialog, 8).Cancel(AskKind::GetFile).PressButton(AskKind::Dialog, 2);
        EXPECT_EQ(slib_dialog(-1, -1), -1);
        EXPECT_TRUE(answers.failures().empty()) << answers.failures()[0];
        EXPECT_EQ(answers.asked().size(), 3u);
    }
}

// The other library file picked in the dialog opens by its type: a resource file as a resource
// library, a new (short) script file made an empty script file first.
TEST_F(LibraryDialog, AnotherLibraryOpensAsAResourceFileOrAsAScriptFileByItsType) {
    const std::string rsrc = tmp / "Old Scripts";
    FSSpec spec{};
    std::snprintf(spec.parentPath, sizeof spec.parentPath, "%s", tmp.path().c_str());
    spec.name[0] = UInt8(std::strlen("Old Scripts"));
    std::memcpy(spec.name + 1, "Old Scripts", spec.name[0]);
    ASSERT_EQ(FSpCreateResFile(&spec, 'DED1', 'RSRC', 0), noErr);
    ChooseLibrary(rsrc);
    EXPECT_EQ(session_storage_type, 0);
    EXPECT_NE(GetSessionRsrcid(), -1);
    EXPECT_EQ(GetSessionScriptFile(), nullptr);
    EXPECT_TRUE(Names().empty());

    const std::string fresh = tmp / "New Scripts";
    {
        std::FILE* f = std::fopen(fresh.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("not yet a script file", f);
        std::fclose(f);
        FSRef ref;
        ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(fresh.c_str()), &ref, nullptr), noErr);
        FSCatalogInfo info{};
        reinterpret_cast<FileInfo*>(&info.finderInfo)->fileType = 'L4SD';
        reinterpret_cast<FileInfo*>(&info.finderInfo)->fileCreator = 'DED1';
        ASSERT_EQ(FSSetCatalogInfo(&ref, kFSCatInfoFinderInfo, &info), noErr);
    }
    ChooseLibrary(fresh);
    EXPECT_EQ(session_storage_type, 1);
    EXPECT_EQ(GetSessionRsrcid(), -1);
    ASSERT_NE(GetSessionScriptFile(), nullptr);
    Script("Kept");
    EXPECT_EQ(Names(), std::vector<std::string>{"Kept"});
}

// Open Script Library, and the Scripts section's Library button, go straight to choosing the
// library's file: the chosen file becomes the library.
TEST_F(LibraryDialog, OpenScriptLibraryChoosesTheLibrarysFile) {
    install_script_commands();
    ScriptControlServices controls{};
    controls.choose_library = choose_script_library;
    install_script_control_services(&controls);
    const std::string other = tmp / "Other Scripts";
    {
        DialogAnswerer answers;
        answers.SaveAs(other);
        ASSERT_TRUE(call_operation("sessions_library_btn_proc"));
        EXPECT_TRUE(answers.failures().empty()) << answers.failures()[0];
        ASSERT_EQ(answers.asked().size(), 1u);
        EXPECT_EQ(answers.asked()[0].kind, AskKind::PutFile);
    }
    EXPECT_EQ(session_storage_type, 1);
    EXPECT_TRUE(std::filesystem::exists(other));
    install_script_control_services(nullptr);
}

// A script the user plays runs with the menus disabled, and they come back when the playback
// ends; the scripts palette shows it playing, whatever pause was left from before.
TEST_F(LibraryDialog, APlayedScriptHoldsTheMenusUntilItsPlaybackEnds) {
    install_script_commands();
    static std::map<short, bool> shown;
    shown.clear();
    ScriptControlServices controls{};
    controls.update_bool = [](short category, bool value, bool) { shown[category] = value; };
    install_script_control_services(&controls);
    struct Uninstall {
        ~Uninstall() {
            play_paused = false;
            install_script_control_services(nullptr);
        }
    } uninstall;
    play_paused = true;
    const short chosen = Script("Chosen");
    set_current_library_script(chosen);
    {
        DialogAnswerer answers;
        answers.PressButton(AskKind::Dialog, 1);
        ASSERT_TRUE(call_operation("do_playback_script"));
        EXPECT_TRUE(answers.failures().empty());
    }
    ASSERT_NE(global_pbs, nullptr);
    EXPECT_EQ(global_pbs->channel->slot, chosen);
    EXPECT_TRUE(in_modal_menu_state);
    EXPECT_FALSE(play_paused);
    EXPECT_TRUE(shown[kScriptPlayingCategory]);
    while (playback_step(global_pbs, false)) {
    }
    playback_stop(true);
    session_finished();
    EXPECT_EQ(global_pbs, nullptr);
    EXPECT_FALSE(in_modal_menu_state);
}

// A custom palette's script button names its library: when another is open, the button's
// library is opened as its file's type says (a script file here) and its script plays.
TEST_F(LibraryDialog, AScriptButtonOpensItsScriptFileLibraryAndPlaysItsScript) {
    static std::string folder;
    folder = tmp.path();
    Vexlo::Lumivar::Commands::install_library_folders([] { return folder; }, [] { return folder; });
    install_script_selector_operations();
    install_script_commands();
    struct Uninstall {
        ~Uninstall() {
            play_paused = false;
            Vexlo::Lumivar::Commands::install_library_folders(nullptr, nullptr);
        }
    } uninstall;
    ASSERT_TRUE(open_session_file((tmp / "Other Scripts").c_str(), true));
    const short kept = Script("Kept");
    ASSERT_TRUE(open_session_file((tmp / "Scripts").c_str(), true));
    play_paused = true;
    Vexlo::Lumivar::Commands::CCmdDoScript("Other Scripts", "Kept", "Kept").Execute();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(GetSessionFileName() + 1), GetSessionFileName()[0]),
              "Other Scripts");
    EXPECT_EQ(session_storage_type, 1);
    ASSERT_NE(global_pbs, nullptr);
    EXPECT_EQ(global_pbs->channel->slot, kept);
    while (playback_step(global_pbs, false)) {
    }
    playback_stop(true);
    session_finished();
    EXPECT_EQ(global_pbs, nullptr);
    // A button whose library is not there makes none, says so and keeps the library open.
    {
        DialogAnswerer answers;
        answers.PressButton(AskKind::Alert, 1);
        Vexlo::Lumivar::Commands::CCmdDoScript("Gone Scripts", "Kept", "Kept").Execute();
        ASSERT_EQ(answers.asked().size(), 1u);
        EXPECT_EQ(answers.asked()[0].title, "stop alert 174");
    }
    EXPECT_FALSE(std::filesystem::exists(tmp / "Gone Scripts"));
    EXPECT_EQ(session_storage_type, 1);
    if (global_pbs) {
        playback_stop(true);
        session_finished();
    }
    // A library that keeps its scripts as resources opens as one.
    FSSpec spec{};
    std::snprintf(spec.parentPath, sizeof spec.parentPath, "%s", tmp.path().c_str());
    spec.name[0] = UInt8(std::strlen("Old Scripts"));
    std::memcpy(spec.name + 1, "Old Scripts", spec.name[0]);
    ASSERT_EQ(FSpCreateResFile(&spec, 'DED1', 'FSSE', 0), noErr);
    Vexlo::Lumivar::Commands::CCmdDoScript("Old Scripts", "Kept", "Kept").Execute();
    EXPECT_EQ(session_storage_type, 0);
    EXPECT_NE(GetSessionRsrcid(), -1);
    EXPECT_EQ(global_pbs, nullptr);
}

}  // namespace
