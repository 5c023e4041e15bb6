#include "app/files/FileCommands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/files/DocumentScripts.h"
#include "app/files/FileScriptCommands.h"
#include "core/KVStringUTF8.h"
#include "document/canvas/Canvas.h"
#include "fileio/documents/ExtraFormats.h"
#include "fileio/formats/EPSSettings.h"
#include "scripts/sessions/RecordingSession.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "tests/app/files/NewPictureSettings.h"
#include "tests/scripts/ScriptTestSupport.h"
#include "SourceTree.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/ProgramResources.h"

namespace {

TEST(IterativeSave, NextNamesOfASeries) {
    struct Case {
        const char* name;
        const char* next;
        bool numbered;
    } cases[] = {
        {"Sketch.jpg", "Sketch_001.jpg", false},
        {"Sketch_041.jpg", "Sketch_042.jpg", true},
        {"Sketch_998.rif", "Sketch_999.rif", true},
        {"Sketch_999.rif", "", true},
        {"v_12.png", "v_12_001.png", false},
        {"_007", "_007_001", false},
        {"a.b_009.tif", "a.b_010.tif", true},
        {"Sketch_0x1.png", "Sketch_0x1_001.png", false},
    };
    for (const Case& c : cases) {
        bool numbered = !c.numbered;
        EXPECT_EQ(next_iteration_name(c.name, &numbered), c.next) << c.name;
        EXPECT_EQ(numbered, c.numbered) << c.name;
    }
    EXPECT_EQ(next_iteration_name(std::string(100, 'x') + ".png", nullptr),
              std::string(100, 'x') + "_001.png");
    EXPECT_EQ(next_iteration_name(std::string(101, 'x') + ".png", nullptr), "");
    EXPECT_EQ(next_iteration_name(std::string(101, 'x') + "_004.png", nullptr), "");
    EXPECT_TRUE(isDigitAt(TKVStringUTF8("a7"), 1));
    EXPECT_FALSE(isDigitAt(TKVStringUTF8("a7"), 0));
    EXPECT_FALSE(isDigitAt(TKVStringUTF8("a7"), 2));
}

// What the fake services below were asked.
struct Calls {
    std::vector<new_picture_request> made;
    std::vector<std::string> written;  // full paths, "?" first when the dialog was asked for
    std::vector<short> alerts;
    std::vector<std::string> recent;
    std::vector<std::string> removed;
    std::vector<std::string> left;  // old files whose entries were told the document left them
    std::string save_as_name;  // the name the Save dialog is given, none: the document's own
    bool dialog_ok = true;
    bool write_ok = true;
    bool save_as_writes = true;
    short alert_answer = 1;
    std::vector<std::string> existing;
    std::vector<std::unique_ptr<canvas>> docs;
    std::string untitled = "Untitled-1";
    SInt16 type = 0;
    bool uncompressed = false;
    std::vector<std::string> opened;  // the paths asked for; an empty one for the dialog
    std::vector<bool> answer_reused;   // for each, whether the paths question was to be answered again
    std::vector<std::string> readable;  // what opening finds
    std::vector<std::string> closed;
    std::vector<short> stops;
};
Calls* gCalls = nullptr;

canvas* fake_new_file(const new_picture_request& r, const TKVStringUTF8* name) {
    gCalls->made.push_back(r);
    if (r.width < 1 || r.height < 1) return nullptr;
    gCalls->docs.push_back(std::make_unique<canvas>());
    canvas* doc = gCalls->docs.back().get();
    // Unnamed, as the document maker does: the next number.
    doc->setFileName(name && name->Length()
                         ? *name
                         : TKVStringUTF8(("Untitled-" + std::to_string(gCalls->docs.size())).c_str()));
    canvas::main_buffer = doc;
    return doc;
}

FileCommandServices fake_services() {
    FileCommandServices s{};
    s.new_file = fake_new_file;
    s.new_frame_output = [](SInt16, const new_picture_request& r) { return fake_new_file(r, nullptr); };
    s.new_picture_size = [](TKVStringUTF8& name) {
        name = TKVStringUTF8(gCalls->untitled);
        return gCalls->dialog_ok;
    };
    s.write_file = [](canvas* doc, bool ask, bool, bool) {
        if (ask && !gCalls->save_as_writes) return false;
        if (ask && !gCalls->save_as_name.empty()) doc->setFileName(TKVStringUTF8(gCalls->save_as_name));
        gCalls->written.push_back(std::string(ask ? "?" : "") + doc->getFullPathPOSIX().StrGet());
        return gCalls->write_ok;
    };
    s.file_exists = [](const std::string& path) {
        for (const std::string& e : gCalls->existing)
            if (e == path) return true;
        return false;
    };
    s.caution_alert = [](short alert) {
        gCalls->alerts.push_back(alert);
        return gCalls->alert_answer;
    };
    s.add_to_recent_documents = [](const TKVStringUTF8& path, const TKVStringUTF8&,
                                   const TKVStringUTF8&) {
        gCalls->recent.push_back(path.StrGet());
    };
    s.remove_iterations_from_recent_documents = [](const TKVStringUTF8& prefix) {
        gCalls->removed.push_back(prefix.StrGet());
    };
    s.recent_document_left = [](const TKVStringUTF8& old_path) {
        gCalls->left.push_back(old_path.StrGet());
    };
    s.open_document = [](const TKVStringUTF8* path, bool, const TKVStringUTF8*, const TKVStringUTF8*,
                         bool) {
        const std::string p = path ? path->StrGet() : "";
        gCalls->opened.push_back(p);
        gCalls->answer_reused.push_back(reusing_paths_answer);
        for (const std::string& r : gCalls->readable)
            if (r == p || (p.empty() && !r.empty())) {
                gCalls->docs.push_back(std::make_unique<canvas>());
                canvas* doc = gCalls->docs.back().get();
                doc->setFullPathPOSIX(TKVStringUTF8(r));
                canvas::main_buffer = doc;
                return;
            }
    };
    s.close_document = [](bool ask) {
        gCalls->closed.push_back(ask ? "asked" : "not asked");
        canvas::main_buffer = nullptr;
        return true;
    };
    s.stop_alert = [](short alert) {
        gCalls->stops.push_back(alert);
        return short(1);
    };
    s.set_save_format = [](canvas*, SInt16 type, bool uncompressed) {
        gCalls->type = type;
        gCalls->uncompressed = uncompressed;
    };
    return s;
}

// Script tables with the file commands, a recording channel for what they record, fake
// document services and settings put back afterwards.
class FileCommands : public ScriptLibraryFile {
protected:
    void SetUp() override {
        ScriptLibraryFile::SetUp();
        gCalls = &calls;
        const FileCommandServices s = fake_services();
        install_file_command_services(&s);
        clear_script_handlers();
        install_file_scripts();
        install_document_scripts();
        ASSERT_TRUE(initialize_scripts());
        ASSERT_TRUE(init_parsing());
        recording = Recording();
    }
    void TearDown() override {
        canvas::main_buffer = nullptr;
        install_file_command_services(nullptr);
        clear_script_handlers();
        terminate_script_tables();
        gCalls = nullptr;
        ScriptLibraryFile::TearDown();
    }
    std::vector<UInt8> Recorded() { return written_bytes(recording); }
    canvas* SavedDocument(const char* folder, const char* name) {
        calls.docs.push_back(std::make_unique<canvas>());
        canvas* doc = calls.docs.back().get();
        doc->setPathPOSIX(TKVStringUTF8(folder));
        doc->setFileName(TKVStringUTF8(name));
        doc->changed = true;
        canvas::main_buffer = doc;
        return doc;
    }

    KeepNewPictureSettings settings;
    Calls calls;
    session_channel* recording = nullptr;
};

UInt16 be16(const std::vector<UInt8>& b, size_t at) { return UInt16(b[at] << 8 | b[at + 1]); }
UInt32 be32(const std::vector<UInt8>& b, size_t at) {
    return UInt32(b[at]) << 24 | UInt32(b[at + 1]) << 16 | UInt32(b[at + 2]) << 8 | b[at + 3];
}

TEST_F(FileCommands, NewTakesTheDialogsSettingsAndRecordsNew3) {
    new_picture_width = 640;
    new_picture_height = 480;
    new_picture_paper_color = 0x00336699;
    do_file_new(0);
    ASSERT_EQ(calls.made.size(), 1u);
    EXPECT_EQ(calls.made[0].width, 640);
    EXPECT_EQ(calls.made[0].height, 480);
    EXPECT_EQ(calls.made[0].paper_color, 0x00336699u);
    EXPECT_EQ(calls.made[0].kind, 0);
    EXPECT_EQ(std::string(canvas::main_buffer->getFileName().StrGet()), "Untitled-1");
    const std::vector<UInt8> b = Recorded();
    ASSERT_EQ(b.size(), 38u + 12u);  // "Untitled-1": 11 bytes, padded to 12
    EXPECT_EQ(be16(b, 0), kNewFile3Token);
    EXPECT_EQ(be32(b, 4), 50u);
    EXPECT_EQ(be32(b, 30), 0x00336699u);
    EXPECT_EQ(b[38], 10);
    EXPECT_EQ(ToText(b),
              "new_3 \"Untitled-1\" width 640 height 480 resolution 72 width_unit 2 "
              "height_unit 2 resolution_unit 1 paper_color red 51 green 102 blue 153 movie 0 "
              "frames 1\n");
}

TEST_F(FileCommands, ACancelledNewMakesNothingAndTheBrushCreatorsDocumentIsNotRecorded) {
    calls.dialog_ok = false;
    do_file_new(0);
    EXPECT_TRUE(calls.made.empty());
    do_file_new(1);
    ASSERT_EQ(calls.made.size(), 1u);
    EXPECT_EQ(calls.made[0].width, 369 - 15);
    EXPECT_EQ(calls.made[0].height, 513 - 15);
    EXPECT_EQ(calls.made[0].dpu, 72.0);
    EXPECT_EQ(calls.made[0].paper_color, 0xFFFFFFFFu);
    EXPECT_EQ(calls.made[0].kind, 1);
    EXPECT_EQ(calls.made[0].width_unit, 1);
    EXPECT_TRUE(Recorded().empty());
}

TEST_F(FileCommands, NewScriptLinesBecomeTokensAndTextAgain) {
    const std::vector<UInt8> t = ToToken(
        "new width 640 height 480 resolution 72 width_unit 1 height_unit 1 resolution_unit 1 "
        "paper_color red 255 green 255 blue 255");
    ASSERT_EQ(t.size(), 34u);
    EXPECT_EQ(be16(t, 0), kNewFileToken);
    EXPECT_EQ(be32(t, 4), 34u);
    EXPECT_EQ(be16(t, 8), 640);
    EXPECT_EQ(be32(t, 30), 0x00FFFFFFu);
    EXPECT_EQ(ToText(t),
              "new width 640 height 480 resolution 72 width_unit 1 height_unit 1 "
              "resolution_unit 1 paper_color red 255 green 255 blue 255\n");
    // Values out of range, missing keywords and trailing words fail the line.
    for (const char* bad :
         {"new width 0 height 480 resolution 72 width_unit 1 height_unit 1 resolution_unit 1 "
          "paper_color red 255 green 255 blue 255",
          "new width 64 height 48 resolution 72 width_unit 8 height_unit 1 resolution_unit 1 "
          "paper_color red 255 green 255 blue 255",
          "new width 64 height 48 resolution 72 width_unit 1 height_unit 1 resolution_unit 1 "
          "red 255 green 255 blue 255",
          "new width 64 height 48 resolution 72 width_unit 1 height_unit 1 resolution_unit 1 "
          "paper_color red 256 green 255 blue 255",
          "new width 64 height 48 resolution 0.5 width_unit 1 height_unit 1 resolution_unit 1 "
          "paper_color red 2 green 255 blue 255",
          "new width 64 height 48 resolution 72 width_unit 1 height_unit 1 resolution_unit 1 "
          "paper_color red 2 green 255 blue 255 more"})
        EXPECT_TRUE(ToToken(bad).empty()) << bad;
}

TEST_F(FileCommands, New3NamesArePaddedAndItsRangesAreThoseOfNew) {
    const std::string tail =
        " width 64 height 48 resolution 150 width_unit 1 height_unit 1 resolution_unit 1 "
        "paper_color red 1 green 2 blue 3 movie 0 frames 1";
    for (const char* name : {"\"abcde\"", "\"abcd\""}) {
        const std::vector<UInt8> t = ToToken(std::string("new_3 ") + name + tail);
        ASSERT_EQ(t.size(), 44u) << name;
        EXPECT_EQ(be32(t, 4), 44u);
        EXPECT_EQ(be32(t, 30), 0x00010203u);
    }
    EXPECT_EQ(ToText(ToToken("new_3 \"abcde\"" + tail)),
              "new_3 \"abcde\" width 64 height 48 resolution 150 width_unit 1 height_unit 1 "
              "resolution_unit 1 paper_color red 1 green 2 blue 3 movie 0 frames 1\n");
    // A component above 255 would run into its neighbour; a size of 0 makes no picture.
    EXPECT_TRUE(ToToken("new_3 \"a\" width 64 height 48 resolution 150 width_unit 1 height_unit 1 "
                        "resolution_unit 1 paper_color red 1 green 256 blue 3 movie 0 frames 1")
                    .empty());
    EXPECT_TRUE(ToToken("new_3 \"a\" width 0 height 48 resolution 150 width_unit 1 height_unit 1 "
                        "resolution_unit 1 paper_color red 1 green 2 blue 3 movie 0 frames 1")
                    .empty());
    EXPECT_TRUE(ToToken("new_3 \"a\" width 1 height 48 resolution 150 width_unit 1 height_unit 1 "
                        "resolution_unit 1 paper_color red 1 green 2 blue 3 movie 2 frames 1")
                    .empty());
}

TEST_F(FileCommands, PlayedNewCommandsMakeTheirDocumentsAndRecordNew3) {
    ASSERT_NE(OpenProgramResourcesForTest(ProgramResourcesPath()), kResFileNotOpened);
    const std::vector<UInt8> t = ToToken(
        "new width 300 height 200 resolution 150 width_unit 1 height_unit 1 resolution_unit 1 "
        "paper_color red 0 green 128 blue 255");
    ASSERT_TRUE(Run(t, kScriptPlay));
    ASSERT_EQ(calls.made.size(), 1u);
    EXPECT_EQ(calls.made[0].width, 300);
    EXPECT_EQ(calls.made[0].dpu, 150.0);
    EXPECT_EQ(calls.made[0].paper_color, 0x000080FFu);
    EXPECT_EQ(new_picture_width, 300);
    EXPECT_EQ(be16(Recorded(), 0), kNewFile3Token);
    // A played new names nothing: its document has the program's numbered untitled name.
    EXPECT_EQ(std::string(canvas::main_buffer->getFileName().StrGet()), "Untitled-1");

    const std::vector<UInt8> named = ToToken(
        "new_3 \"Study\" width 90 height 80 resolution 72 width_unit 1 height_unit 1 "
        "resolution_unit 1 paper_color red 0 green 0 blue 0 movie 0 frames 1");
    ASSERT_TRUE(Run(named, kScriptPlay));
    ASSERT_EQ(calls.made.size(), 2u);
    // The recorded name is not taken again: two windows never share a title.
    EXPECT_EQ(std::string(canvas::main_buffer->getFileName().StrGet()), "Untitled-2");
    // Recorded again under the name it has, after the first recording of the played new.
    const std::vector<UInt8> b = Recorded();
    const size_t second = be32(b, 4);
    ASSERT_GT(b.size(), second + 40);
    EXPECT_EQ(be16(b, second), kNewFile3Token);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[second + 39]), b[second + 38]), "Untitled-2");
    CloseAllResFiles();
}

TEST_F(FileCommands, APlayedNewThatMakesNothingLeavesTheOpenDocumentsNamesAlone) {
    canvas* open = SavedDocument("/tmp/", "Open.png");
    // A size of 0 in a stored token reaches the document maker, which refuses it.
    std::vector<UInt8> t = ToToken(
        "new_3 \"Other\" width 90 height 80 resolution 72 width_unit 1 height_unit 1 "
        "resolution_unit 1 paper_color red 0 green 0 blue 0 movie 0 frames 1");
    t[8] = t[9] = 0;
    EXPECT_TRUE(Run(t, kScriptPlay));
    EXPECT_EQ(calls.made.size(), 1u);
    EXPECT_EQ(canvas::main_buffer, open);
    EXPECT_EQ(std::string(open->getFileName().StrGet()), "Open.png");
    EXPECT_TRUE(Recorded().empty());
}

TEST_F(FileCommands, ShortAndOverlongTokensAreRefusedOrBounded) {
    std::vector<UInt8> t = ToToken(
        "new width 300 height 200 resolution 150 width_unit 1 height_unit 1 resolution_unit 1 "
        "paper_color red 0 green 128 blue 255");
    t.resize(20);
    t[7] = 20;
    EXPECT_FALSE(Run(t, kScriptPlay));
    EXPECT_FALSE(Run(t, kScriptTokenToText));
    EXPECT_TRUE(calls.made.empty());
    // A name field that claims more characters than the token holds.
    std::vector<UInt8> n = ToToken(
        "new_3 \"ab\" width 9 height 8 resolution 72 width_unit 1 height_unit 1 "
        "resolution_unit 1 paper_color red 0 green 0 blue 0 movie 0 frames 1");
    n[38] = 200;
    EXPECT_EQ(ToText(n).substr(0, 11), "new_3 \"ab\" ");
}

TEST_F(FileCommands, SaveAsEpsConvertsAndPlaysAndNeverReplacesWithoutAsking) {
    const std::vector<UInt8> t =
        ToToken("save_as_eps \"/tmp/out/a.eps\" type 10 flags 3 flags2 5 spot_type 2");
    ASSERT_EQ(t.size(), 16u + 16u);
    EXPECT_EQ(be16(t, 0), kSaveAsEpsToken);
    EXPECT_EQ(ToText(t), "save_as_eps \"/tmp/out/a.eps\" type 10 flags 3 flags2 5 spot_type 2\n");
    EXPECT_TRUE(ToToken("save_as_eps \"/a\" type 10 flags 3 flags2 5").empty());

    canvas* doc = SavedDocument("/tmp/", "Open.png");
    ASSERT_TRUE(Run(t, kScriptPlay));
    ASSERT_EQ(calls.written.size(), 1u);
    EXPECT_EQ(calls.written[0], "/tmp/out/a.eps");
    EXPECT_EQ(calls.type, 10);
    EXPECT_TRUE(calls.uncompressed);
    EXPECT_FALSE(doc->changed);
    EXPECT_TRUE(eps_hex_data);
    EXPECT_FALSE(eps_no_dotgain);
    EXPECT_TRUE(eps_no_angles);
    EXPECT_EQ(eps_spot_type, 2);
    EXPECT_TRUE(eps_do_dialog);
    EXPECT_TRUE(calls.alerts.empty());

    // The file is there now: the user is asked, and item 2 keeps it.
    calls.existing = {"/tmp/out/a.eps"};
    calls.alert_answer = 2;
    doc->changed = true;
    ASSERT_TRUE(Run(t, kScriptPlay));
    EXPECT_EQ(calls.alerts, std::vector<short>{146});
    EXPECT_EQ(calls.written.size(), 1u);
    EXPECT_TRUE(doc->changed);
    calls.alert_answer = 1;
    ASSERT_TRUE(Run(t, kScriptPlay));
    EXPECT_EQ(calls.written.size(), 2u);
    set_eps_flags(0x30);
    eps_spot_type = 1;
}

TEST_F(FileCommands, SaveWritesClearsTheChangesAndKeepsTheRecentEntryEvenWhenItFails) {
    canvas* doc = SavedDocument("/tmp/f/", "Pic.png");
    calls.existing = {"/tmp/f/Pic.png"};
    do_file_save(true, true, true);
    EXPECT_EQ(calls.written, std::vector<std::string>{"/tmp/f/Pic.png"});
    EXPECT_FALSE(doc->changed);
    EXPECT_EQ(calls.recent, std::vector<std::string>{"/tmp/f/Pic.png"});
    // Gone from the disk: the name is asked for; a failed write keeps the changes.
    calls.existing.clear();
    calls.write_ok = false;
    doc->changed = true;
    do_file_save(true, true, true);
    EXPECT_EQ(calls.written.back(), "?/tmp/f/Pic.png");
    EXPECT_TRUE(doc->changed);
    EXPECT_EQ(calls.recent.size(), 2u);
}

TEST_F(FileCommands, IterativeSaveWritesTheNextNameOrAsksWhenItIsTaken) {
    canvas* doc = SavedDocument("/tmp/f/", "Sketch_041.jpg");
    doc->changed = false;
    do_iterative_save();
    EXPECT_TRUE(calls.written.empty());  // nothing changed, nothing saved

    doc->changed = true;
    do_iterative_save();
    EXPECT_EQ(calls.written, std::vector<std::string>{"/tmp/f/Sketch_042.jpg"});
    EXPECT_EQ(calls.removed, std::vector<std::string>{"/tmp/f/Sketch"});

    // The next one is on disk: item 2 opens Save As, and cancelling it gives the name back.
    calls.written.clear();
    calls.existing = {"/tmp/f/Sketch_043.jpg"};
    calls.alert_answer = 2;
    calls.save_as_writes = false;
    doc->changed = true;
    do_iterative_save();
    EXPECT_EQ(calls.alerts, std::vector<short>{146});
    EXPECT_TRUE(calls.written.empty());
    EXPECT_EQ(std::string(doc->getFileName().StrGet()), "Sketch_042.jpg");
    // Answered 1, it is replaced.
    calls.alert_answer = 1;
    do_iterative_save();
    EXPECT_EQ(calls.written, std::vector<std::string>{"/tmp/f/Sketch_043.jpg"});

    // A first save of a series adds the new name to the recent documents; a document that was
    // never saved goes to Save As.
    canvas* fresh = SavedDocument("/tmp/f/", "Plain.png");
    calls.recent.clear();
    do_iterative_save();
    EXPECT_EQ(std::string(fresh->getFileName().StrGet()), "Plain_001.png");
    EXPECT_EQ(calls.recent.size(), 2u);
    SavedDocument("", "Untitled");
    calls.save_as_writes = true;
    calls.written.clear();
    do_iterative_save();
    EXPECT_EQ(calls.written, std::vector<std::string>{"?Untitled"});
}

// A document written under another file stands for that file alone: its old file's entry is
// told, so that the next start does not reopen the old file beside the new one.
TEST_F(FileCommands, SavedUnderAnotherNameTheOldFileIsNoLongerOpen) {
    canvas* doc = SavedDocument("/tmp/f/", "band.png");
    calls.save_as_name = "band.psd";
    do_file_save_as();
    EXPECT_EQ(calls.recent, std::vector<std::string>{"/tmp/f/band.psd"});
    EXPECT_EQ(calls.left, std::vector<std::string>{"/tmp/f/band.png"});
    // The same name again, a failed write and a document that had no file tell nothing.
    calls.left.clear();
    calls.save_as_name.clear();
    do_file_save_as();
    calls.save_as_name = "other.psd";
    calls.write_ok = false;
    do_file_save_as();
    calls.write_ok = true;
    calls.save_as_name = "first.png";
    SavedDocument("", "Untitled-1");
    do_file_save_as();
    EXPECT_TRUE(calls.left.empty());
    // A first numbered save leaves the unnumbered file.
    calls.save_as_name.clear();
    SavedDocument("/tmp/f/", "Plain.png");
    do_iterative_save();
    EXPECT_EQ(calls.left, std::vector<std::string>{"/tmp/f/Plain.png"});
    (void)doc;
}

}  // namespace

namespace {

TEST_F(FileCommands, RevertAsksFirstAndReadsTheFileAgainOnlyWhenItIsThere) {
    static std::vector<std::string> steps;
    steps.clear();
    FileCommandServices s = file_command_services();
    s.reset_tool = [] { steps.push_back("tool"); };
    s.empty_document = [](canvas*) { steps.push_back("empty"); };
    s.read_file_again = [](canvas* doc) {
        steps.push_back("read");
        has_selection = true;
        doc->changed = false;
        return true;
    };
    install_file_command_services(&s);
    canvas* doc = SavedDocument("/tmp/f/", "Pic.png");
    doc->selection_state = 1;
    calls.alert_answer = 2;
    do_file_revert(false);
    EXPECT_EQ(calls.alerts, std::vector<short>{34});
    EXPECT_TRUE(steps.empty());
    // Confirmed, but the file is gone: the document is left as it is.
    calls.alert_answer = 1;
    do_file_revert(false);
    EXPECT_TRUE(steps.empty());
    EXPECT_TRUE(doc->changed);

    calls.existing = {"/tmp/f/Pic.png"};
    do_file_revert(true);
    EXPECT_EQ(calls.alerts.size(), 2u);
    EXPECT_EQ(steps, (std::vector<std::string>{"tool", "empty", "read"}));
    EXPECT_FALSE(doc->changed);
    // The file's selection is a shown mask; selection_state stays the Boolean undo exchanges.
    EXPECT_EQ(doc->selection_state, 0);
    EXPECT_EQ(doc->selection_flags[kSelMaskWithoutPaths], 1);
    EXPECT_EQ(doc->selection_flags[kSelSelectionActive], 1);
    const std::vector<UInt8> b = Recorded();
    ASSERT_EQ(b.size(), 8u);
    EXPECT_EQ(be16(b, 0), 230);
    has_selection = false;
}

}  // namespace

namespace {

std::vector<script_list_element> gFileElements;

TEST_F(FileCommands, ListElementsFollowTheFieldsOfEachToken) {
    gFileElements.clear();
    sl_elt_proc = [](script_list_element* e, short) { gFileElements.push_back(*e); };
    sl_index = 0;
    display_element[0] = 1;
    ASSERT_TRUE(Run(ToToken("new_3 \"abcde\" width 64 height 48 resolution 150 width_unit 1 "
                            "height_unit 1 resolution_unit 1 paper_color red 1 green 2 blue 3 "
                            "movie 0 frames 1"),
                    kScriptListElements));
    ASSERT_TRUE(Run(ToToken("save_as_eps \"/a.eps\" type 10 flags 3 flags2 5 spot_type 2"),
                    kScriptListElements));
    sl_elt_proc = nullptr;
    // new_3: width, height, resolution, three units, colour, movie, frames, name; then the
    // path, type, flags, EPS flags and spot type of save_as_eps.
    ASSERT_EQ(gFileElements.size(), 10u + 5u);
    const long offsets[] = {8, 10, 12, 24, 26, 28, 30, 34, 36, 38, 8, 16, 18, 20, 22};
    // Positions within the stored chunk; the high half numbers the chunk.
    for (size_t i = 0; i < 15; ++i) EXPECT_EQ(gFileElements[i].offset & 0xFFFF, offsets[i]) << i;
    EXPECT_EQ(gFileElements[9].length, 6);
}

}  // namespace

namespace {

// A movie frame's Save stores the frame; Save As asks how to save the movie and runs that way.
struct MovieCalls {
    std::vector<std::string> done;
    SInt16 answer = 0;
    bool ok = true;
} gMovie;

TEST_F(FileCommands, MovieFramesSaveIntoTheirFrameStackAndSaveAsAsksHow) {
    SavedDocument("/tmp/", "frame.rif");
    FileCommandServices s = file_command_services();
    s.doing_frame_stack = [] { return true; };
    s.save_current_frame = [] {
        gMovie.done.push_back("frame");
        return true;
    };
    s.save_movie_dialog = [](SInt16* choice) {
        gMovie.done.push_back("dialog " + std::to_string(*choice));
        *choice = gMovie.answer;
        return gMovie.ok;
    };
    s.frame_stack_to_movie = [](SInt16 rate) { gMovie.done.push_back("movie " + std::to_string(rate)); };
    s.save_numbered_files = [] { gMovie.done.push_back("numbered"); };
    s.create_animation = [] { gMovie.done.push_back("animation"); };
    s.movie_full_path = [] { return TKVStringUTF8("/tmp/movie.frm"); };
    s.movie_file_name = [] { return TKVStringUTF8("movie.frm"); };
    install_file_command_services(&s);
    gMovie = {};
    do_file_save(true, true, true);
    EXPECT_EQ(gMovie.done, (std::vector<std::string>{"frame"}));
    EXPECT_EQ(calls.recent, (std::vector<std::string>{"/tmp/movie.frm"}));
    EXPECT_TRUE(calls.written.empty());
    // Save As starts from the remembered choice (a movie at first) and remembers the new one.
    gMovie = {};
    gMovie.answer = 2;
    do_file_save_as();
    gMovie.answer = 1;
    do_file_save_as();
    EXPECT_EQ(gMovie.done, (std::vector<std::string>{"dialog 1", "frame", "numbered", "dialog 2",
                                                    "frame", "movie 30"}));
    // Cancelled, nothing is stored; the frame stack itself is written through the Save As
    // dialog and enters the recent documents.
    gMovie = {};
    gMovie.ok = false;
    do_file_save_as();
    EXPECT_EQ(gMovie.done, (std::vector<std::string>{"dialog 1"}));
    gMovie = {};
    calls.recent.clear();
    do_file_save_as();
    EXPECT_EQ(calls.written.size(), 1u);
    EXPECT_EQ(calls.recent, (std::vector<std::string>{"/tmp/movie.frm"}));
    save_movie_type = 1;
}

}  // namespace

namespace {

// A line read by its keyword's handler with the keyword's alternate flag, as script text does.
std::vector<UInt8> ToTokenAsKeyword(const std::string& line) {
    session_channel* c = token_start(0, 1);
    std::string text = line + "\r";
    char* p = text.data();
    char word[64];
    std::vector<UInt8> out;
    bool alternate = false;
    if (getid(&p, word, false)) {
        script_handler h = script_keyword_handler(word, &alternate);
        if (h && h(kScriptTextToToken, c, nullptr, &p, alternate)) out = written_bytes(c);
    }
    clear_script_text_error();
    token_end(c);
    session_free(c);
    return out;
}

TEST_F(FileCommands, SaveAsRecordsTheScriptPathAndPlaysAsASaveOfThatTypeAndOptions) {
    // 19 characters: odd, so the string takes 20 bytes.
    ASSERT_TRUE(rec_save_as("Disk/Pictures/a.rif", 1, 3));
    std::vector<UInt8> b = Recorded();
    ASSERT_EQ(b.size(), 32u);
    EXPECT_EQ(be16(b, 0), kSaveAsToken);
    EXPECT_EQ(be32(b, 4), 32u);
    EXPECT_EQ(b[8], 19);
    EXPECT_EQ(std::string(b.begin() + 9, b.begin() + 28), "Disk:Pictures:a.rif");
    EXPECT_EQ(be16(b, 28), 1);
    EXPECT_EQ(be16(b, 30), 3);
    EXPECT_EQ(ToText(b), "save_as \"Disk:Pictures:a.rif\" type 1 flags 3\n");
    // An even length gets a zero byte: 14 characters take 16.
    const std::vector<UInt8> t = ToToken("save_as \":tmp:out:a.tif\" type 2 flags 2");
    ASSERT_EQ(t.size(), 8u + 16u + 4u);
    EXPECT_EQ(t[8 + 15], 0);
    EXPECT_TRUE(ToToken("save_as \":a\" type 2").empty());
    EXPECT_TRUE(ToToken("save_as \":a\" type 2 flags 0 more").empty());

    canvas* doc = SavedDocument("/tmp/", "Open.png");
    ASSERT_TRUE(Run(t, kScriptPlay));
    ASSERT_EQ(calls.written.size(), 1u);
    EXPECT_EQ(calls.written[0], "/tmp/out/a.tif");
    EXPECT_EQ(std::string(doc->getFileName().StrGet()), "a.tif");
    EXPECT_EQ(calls.type, 2);
    EXPECT_TRUE(calls.uncompressed);
    EXPECT_FALSE(doc->changed);
}

// The formats a provider lists now, in the order set.
class ListedFormats : public ExtraFormatProvider {
public:
    std::vector<ExtraFormat> listed;
    std::vector<ExtraFormat> formats() const override { return listed; }
    bool open(size_t, const std::string&, canvas**, bool) override { return false; }
    short save(size_t, canvas*, const std::string&, bool) override { return 1; }
};

// A Save As in an extra format is recorded with the format's name and code, and plays back as a
// save in that format wherever the provider lists it then; one no longer listed saves in none.
TEST_F(FileCommands, ASaveAsInAnExtraFormatPlaysInThatFormatWhateverItsPlace) {
    ListedFormats provider;
    const ExtraFormat raw{"PS Test Raw", {"lrw"}, true, true, 0x4C525731};
    const ExtraFormat other{"PS Test Raw Two", {"lr2"}, true, true, 0x4C525732};
    provider.listed = {raw};
    install_extra_format_provider(&provider);
    ASSERT_TRUE(rec_save_as("/tmp/out/a.lrw", kFirstExtraSaveType, 0));
    const std::vector<UInt8> b = Recorded();
    const std::string text =
        "save_as \":tmp:out:a.lrw\" type 100 flags 0 format \"PS Test Raw\" code \"LRW1\"\n";
    EXPECT_EQ(ToText(b), text);
    EXPECT_EQ(ToToken(text.substr(0, text.size() - 1)), b);
    EXPECT_TRUE(
        ToToken("save_as \":a\" type 100 flags 0 format \"PS Test Raw\" code \"LRW\"").empty());
    EXPECT_TRUE(ToToken("save_as \":a\" type 100 flags 0 format \"PS Test Raw\"").empty());

    provider.listed = {other, raw};
    SavedDocument("/tmp/", "Open.png");
    ASSERT_TRUE(Run(b, kScriptPlay));
    ASSERT_EQ(calls.written.size(), 1u);
    EXPECT_EQ(calls.written[0], "/tmp/out/a.lrw");
    EXPECT_EQ(calls.type, kFirstExtraSaveType + 1);

    provider.listed = {other};
    calls.written.clear();
    ASSERT_TRUE(Run(b, kScriptPlay));
    EXPECT_EQ(calls.type, -1);
    install_extra_format_provider(nullptr);
}

// A played save whose file cannot be written stops the script: what follows may rely on it.
TEST_F(FileCommands, APlayedSaveThatCannotWriteStopsTheScript) {
    calls.write_ok = false;
    for (const char* line :
         {"save", "save_as \":tmp:out:a.tif\" type 2 flags 0",
          "save_as_eps \"/tmp/out/a.eps\" type 10 flags 0 flags2 0 spot_type 0"}) {
        SavedDocument("/tmp/", "Open.png");
        aborted = false;
        EXPECT_FALSE(Run(ToToken(line), kScriptPlay)) << line;
        EXPECT_TRUE(aborted) << line;
    }
    aborted = false;
    calls.write_ok = true;
    SavedDocument("/tmp/", "Open.png");
    EXPECT_TRUE(Run(ToToken("save"), kScriptPlay));
    EXPECT_FALSE(aborted);
}

TEST_F(FileCommands, OpenCarriesTheConvertPathsAnswerAndIsRecordedAgainWhenPlayed) {
    const std::vector<UInt8> plain = ToTokenAsKeyword("open \":tmp:x.rif\"");
    ASSERT_EQ(plain.size(), 8u + 2u + 12u);
    EXPECT_EQ(be16(plain, 0), kOpenToken);
    EXPECT_EQ(be16(plain, 2), 1);  // the value is always carried
    EXPECT_EQ(be16(plain, 8), 0);
    EXPECT_EQ(ToText(plain), "lumivar5_open convert_paths 0 \":tmp:x.rif\"\n");
    const std::vector<UInt8> two = ToTokenAsKeyword("lumivar5_open convert_paths 2 \":tmp:x.rif\"");
    ASSERT_EQ(two.size(), plain.size());
    EXPECT_EQ(be16(two, 8), 2);
    EXPECT_TRUE(ToTokenAsKeyword("lumivar5_open convert_paths 3 \":tmp:x.rif\"").empty());
    EXPECT_TRUE(ToTokenAsKeyword("lumivar5_open \":tmp:x.rif\"").empty());
    // An older token without the flag holds the path alone.
    std::vector<UInt8> old = {0, 55, 0, 0, 0, 0, 0, 12, 3, ':', 'a', 'b'};
    EXPECT_EQ(ToText(old), "lumivar5_open convert_paths 0 \":ab\"\n");

    calls.readable = {"/tmp/x.rif"};
    ASSERT_TRUE(Run(two, kScriptPlay));
    EXPECT_EQ(calls.opened, (std::vector<std::string>{"/tmp/x.rif"}));
    // The file's readers give the recorded answer instead of asking, for that open only.
    EXPECT_EQ(calls.answer_reused, std::vector<bool>{true});
    EXPECT_FALSE(reusing_paths_answer);
    EXPECT_EQ(convert_paths_reply, 2);
    EXPECT_EQ(Recorded(), two);
    // A file that is not there fails the playback (the opening said why).
    EXPECT_FALSE(Run(ToTokenAsKeyword("open \":tmp:gone.rif\""), kScriptPlay));
    convert_paths_reply = 0;
}

TEST_F(FileCommands, SaveCloseAndRevertAreTheirKeywordAlone) {
    for (const auto& [line, token] : {std::pair<const char*, short>{"save", kSaveToken},
                                      {"close", kCloseToken},
                                      {"revert", kRevertDocumentToken}}) {
        const std::vector<UInt8> t = ToToken(line);
        ASSERT_EQ(t.size(), 8u) << line;
        EXPECT_EQ(be16(t, 0), token);
        EXPECT_EQ(ToText(t), std::string(line) + "\n");
    }
    EXPECT_TRUE(ToToken("close now").empty());
    EXPECT_TRUE(ToToken("revert 1").empty());
    EXPECT_EQ(script_token_entry(kOpenToken)->requirements, 0x201);
    EXPECT_EQ(script_token_entry(kOpenToken)->kind_flags & 1, 1);
    EXPECT_EQ(script_token_entry(56)->kind_flags & 1, 1);
    for (short t : {kSaveToken, kSaveAsToken, kCloseToken, kRevertDocumentToken})
        EXPECT_EQ(script_token_entry(t)->requirements, 2) << t;

    // Played: Save writes in place, Close asks about changes.
    SavedDocument("/tmp/", "pic.rif");
    ASSERT_TRUE(Run(ToToken("save"), kScriptPlay));
    EXPECT_EQ(calls.written, (std::vector<std::string>{"/tmp/pic.rif"}));
    ASSERT_TRUE(Run(ToToken("close"), kScriptPlay));
    EXPECT_EQ(calls.closed, (std::vector<std::string>{"asked"}));
}

TEST_F(FileCommands, TheUsersSaveRevertAndCloseAreRecorded) {
    SavedDocument("/tmp/", "pic.rif");
    calls.existing = {"/tmp/pic.rif"};
    EXPECT_EQ(RecordedTokens([] { do_file_save(true, true, true); }),
              (std::vector<short>{kSaveToken}));
    // A save that had to ask for a name is not a save in place.
    canvas* untitled = SavedDocument("", "Untitled-1");
    EXPECT_TRUE(RecordedTokens([] { do_file_save(true, false, true); }).empty());
    untitled->changed = false;
    canvas::main_buffer = nullptr;

    const size_t before = Recorded().size();
    rec_close(true, "pic.rif");
    std::vector<UInt8> b = Recorded();
    b.erase(b.begin(), b.begin() + long(before));
    ASSERT_EQ(b.size(), 8u + 8u + 8u);
    EXPECT_EQ(be16(b, 0), kCloseNameToken);
    EXPECT_EQ(b[8], 7);
    EXPECT_EQ(std::string(b.begin() + 9, b.begin() + 16), "pic.rif");
    EXPECT_EQ(be16(b, 16), kCloseToken);
}

// A path cut to fit would name another file: it is refused, and said while the user records.
TEST_F(FileCommands, APathLongerThanAScriptHoldsIsNeverRecordedCut) {
    const std::string longest = "/" + std::string(254, 'p');
    const std::string over = longest + "q";
    full_recording = true;
    EXPECT_FALSE(rec_save_as(over, 1, 0));
    EXPECT_FALSE(rec_open(over));
    full_recording = false;
    EXPECT_FALSE(rec_open(over));
    EXPECT_TRUE(Recorded().empty());
    EXPECT_EQ(calls.stops, (std::vector<short>{kPathTooLongAlert, kPathTooLongAlert}));
    ASSERT_TRUE(rec_open(longest));
    EXPECT_EQ(Recorded().size(), 8u + 2u + 256u);
    // A length byte past the token's end is refused, not read into the next token.
    std::vector<UInt8> t = ToToken("save_as \":a\" type 1 flags 0");
    ASSERT_EQ(t.size(), 8u + 4u + 4u);
    t[8] = 200;
    EXPECT_FALSE(Run(t, kScriptPlay));
    EXPECT_EQ(ToText(t), "(failed)");
    EXPECT_TRUE(calls.written.empty());
}

}  // namespace
