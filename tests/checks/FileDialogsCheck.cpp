/*
 * Works the Open and Save As dialogs with injected clicks, then records a script of file commands,
 * plays it back and tries Revert on a damaged file. Two state machines share the work. at_wait,
 * called from the main loop's waits, starts each action and lets a later step wait for its result;
 * open_step and save_step are called over and over while a dialog is up, read what it shows and
 * click. The two meet in gDialog: by_input resets it, the dialog's step function sets ended, and
 * at_wait goes on only then. gSecondRun cuts both dialogs down to a look at their starting folder.
 */
#include "tests/checks/FileDialogsCheck.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/startup/MainLoop.h"
#include "core/KVStringUTF8.h"
#include "document/canvas/Canvas.h"
#include "platform/core/Ticks.h"
#include "platform/events/CarbonEvents.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "tests/checks/CheckSupport.h"
#include "window/document/DocumentCreation.h"
#include "app/files/DocumentScripts.h"
#include "app/files/FileCommands.h"

namespace {

const char* const kName = "file dialogs";
CheckProgress gCheck;
// Set once at the start from the mark file, before any step runs.
bool gSecondRun = false;
// Set by finish. at_wait does nothing after it, and a run that stopped half-way does not count as
// passed without it.
bool gDone = false;

// Every path of the check hangs off this folder, so both runs need the same HOME for the second to
// find the mark and the picture.
std::string home() {
    const char* h = std::getenv("HOME");
    return h ? h : "/tmp";
}
std::string open_folder() { return home() + "/open-here"; }
// Lies inside the open folder, so that enter, which only goes down, can reach it from there as
// well as from further up.
std::string save_folder() { return open_folder() + "/save-here"; }
std::string picture() { return open_folder() + "/pic.jpg"; }
// Left by the first run for the second.
std::string first_run_mark() { return home() + "/file-dialogs-first-run"; }

void fail(const std::string& why) { check_fail(gCheck, kName, why); }

// Says the finding either way, with "not " before it when it failed. A failure is noted but ends
// nothing: a caller that cannot go on calls finish or give_up itself.
void expect(bool ok, const std::string& seen) {
    check_say(std::string(ok ? "" : "not ") + seen + ".");
    if (!ok) fail("not seen: " + seen);
}

std::string folder_of(const std::vector<FileDialogShownItem>& items) {
    // The empty text asks for the item whatever it reads, since its text is what is wanted. No
    // folder item gives an empty name.
    const FileDialogShownItem* f = check_file_dialog_item(items, "folder", "");
    return f ? f->text : std::string();
}

void click(const Rect& r) {
    const short h = short((r.left + r.right) / 2), v = short((r.top + r.bottom) / 2);
    InjectMouse(kEventMouseDown, h, v);
    InjectMouse(kEventMouseUp, h, v);
}

void double_click(const Rect& r) {
    const short h = short((r.left + r.right) / 2), v = short((r.top + r.bottom) / 2);
    // The first click is a plain one. The second press is injected as a double click outright, so
    // the result does not hang on the time between two separate presses.
    InjectMouse(kEventMouseDown, h, v);
    InjectMouse(kEventMouseUp, h, v);
    InjectDoubleClick(h, v);
    InjectMouse(kEventMouseUp, h, v);
}

// Presses the dialog's own button of that title; false when it shows none.
bool press(const std::vector<FileDialogShownItem>& items, const std::string& title) {
    // "dialog button" is the kind of the dialog's own buttons such as Open and Cancel; Browse, in
    // the program's area of the dialog, has the kind "button".
    const FileDialogShownItem* b = check_file_dialog_item(items, "dialog button", title);
    if (!b) return false;
    click(b->bounds);
    return true;
}

// The dialog driven by its steps; given up (cancelled) when it takes too long.
struct InDialog {
    // In open_step the order is 0, 10, 12, 11, 1, 2, 3: look, box ticked, pause, box unticked, go
    // to the folder, click the picture, read its lines. Without the box, 0 goes straight to 1.
    // save_step uses 0, 1, 2.
    int stage = 0;
    // Counts over the whole dialog, not for one stage, and is what the limit of 300 is held
    // against.
    int calls = 0;
    int waited = 0;  // calls in the stage so far, where that matters
    // Tells at_wait that the dialog needs no more input. The step functions also test it first, so
    // a late call clicks nothing.
    bool ended = false;
} gDialog;

// Notes the failure with all the dialog showed, so the log tells what was there in place of the
// awaited item. Returns false so that a step function can hand it straight on as its own result.
bool give_up(const std::vector<FileDialogShownItem>& items, const std::string& why) {
    fail(why);
    std::string seen;
    for (const FileDialogShownItem& i : items) seen += " [" + i.kind + " \"" + i.text + "\"]";
    check_say("the dialog showed" + seen);
    if (!press(items, "Cancel")) gDialog.ended = true;
    gDialog.ended = true;
    return false;
}

// Goes down into the folder: the entry on the way to it double-clicked; true once there.
bool enter(const std::vector<FileDialogShownItem>& items, const std::string& folder) {
    // Moves one level for each call and returns true only on a later call that finds the folder
    // already shown. With "/h" shown and "/h/open-here/save-here" wanted, rest is
    // "open-here/save-here" and the entry "open-here" is double-clicked; the next level follows
    // once the dialog shows "/h/open-here".
    const std::string now = folder_of(items);
    if (now == folder) return true;
    // The slash added to now keeps "/h/open" from passing as a parent of "/h/open-here".
    if (folder.compare(0, now.size() + 1, now + "/") == 0) {
        const std::string rest = folder.substr(now.size() + 1);
        Rect r;
        // An entry not listed yet gives no bounds, so nothing is clicked and the next call tries
        // again.
        if (ScreenFileDialogEntryBounds(rest.substr(0, rest.find('/')), &r)) double_click(r);
    }
    return false;
}

std::string texts(const std::vector<FileDialogShownItem>& items) {
    std::string all;
    for (const FileDialogShownItem& i : items)
        if (i.kind == "text" && !i.text.empty()) all += (all.empty() ? "" : "; ") + i.text;
    return all;
}

// One look at the dialog and at most one action. True asks to be called again; false means this
// dialog is done with.
bool open_step() {
    const std::vector<FileDialogShownItem> items = check_file_dialog_items();
    if (gDialog.ended) return false;
    // Counted before the test for an empty list, so a dialog that never appears runs into the
    // limit too.
    if (++gDialog.calls > 300) return give_up(items, "the Open dialog did not show what was awaited");
    if (items.empty()) return true;
    if (gSecondRun) {
        // The first run's last Open was of the copy, in the save folder.
        expect(folder_of(items) == save_folder(),
               "File > Open started in the folder chosen before the restart, " + folder_of(items));
        press(items, "Cancel");
        gDialog.ended = true;
        return false;
    }
    switch (gDialog.stage) {
        case 0: {
            const FileDialogShownItem* numbered = check_file_dialog_item(items, "check box", "Numbered Files");
            expect(numbered && check_file_dialog_item(items, "button", "Browse..."),
                   "File > Open shows its area with the Numbered Files box and the Browse button");
            // The empty text matches any toolkit pop-up, so this also demands that there is none
            // beside the area's own.
            expect(check_file_dialog_item(items, "pop-up", "All Readable Documents") &&
                       !check_file_dialog_item(items, "toolkit pop-up", ""),
                   "its one type pop-up reads All Readable Documents");
            // The missing box has been reported above; the stages that tick it are passed over and
            // the rest of the dialog is still tested.
            if (!numbered) {
                gDialog.stage = 1;
                return true;
            }
            click(numbered->bounds);
            gDialog.stage = 10;
            gDialog.waited = 0;
            return true;
        }
        case 10:
        case 11: {
            // Ticked, the box dims Browse and asks for the sequence's first file; unticked, both
            // come back as they were.
            const bool ticked = gDialog.stage == 10;
            const FileDialogShownItem* browse = check_file_dialog_item(items, "button", "Browse...");
            const FileDialogShownItem* prompt =
                check_file_dialog_item(items, "text", "Select the first file of the numbered sequence.");
            // Stage 10 wants Browse dimmed and the prompt there, stage 11 the opposite. With
            // ticked true, enabled must be false and prompt not null; with ticked false, enabled
            // must be true and prompt null.
            const bool shown = browse && browse->enabled != ticked && (prompt != nullptr) == ticked;
            // Gives the dialog up to 40 looks to change. After that the expectation below fails
            // and the stages still go on.
            if (!shown && ++gDialog.waited < 40) return true;
            expect(shown, ticked ? "Numbered Files ticked dims Browse and asks for the first file of the sequence"
                                 : "Numbered Files unticked gives Browse back and drops the prompt");
            if (ticked) GrabScreenToPNG(gCheck.folder + "/open-numbered.png");
            // Stage 12 clicks the box again and leads to 11, which comes back through this same
            // case with ticked false.
            gDialog.stage = ticked ? 12 : 1;
            gDialog.waited = 0;
            return true;
        }
        case 12: {
            // The second click waits past a double-click's time.
            if (++gDialog.waited < 20) return true;
            const FileDialogShownItem* numbered = check_file_dialog_item(items, "check box", "Numbered Files");
            if (!numbered) return give_up(items, "the Numbered Files box went away");
            click(numbered->bounds);
            gDialog.stage = 11;
            gDialog.waited = 0;
            return true;
        }
        case 1:
            // Several calls may pass here, one or more for each folder on the way down.
            if (!enter(items, open_folder())) return true;
            gDialog.stage = 2;
            return true;
        case 2: {
            Rect r;
            if (!ScreenFileDialogEntryBounds("pic.jpg", &r)) return true;
            // A single click only selects the picture, which makes the dialog show its lines; a
            // double click would open it before they were read.
            click(r);
            gDialog.stage = 3;
            return true;
        }
        case 3: {
            // The size line is the sign that the picture has been read; until it shows, the other
            // lines are not tested. The numbers are those at_wait wrote the JPEG with.
            if (!check_file_dialog_item(items, "text", "48 pixels high, 64 pixels wide")) return true;
            GrabScreenToPNG(gCheck.folder + "/open.png");
            check_say("the Open dialog's lines for the JPEG picture: " + texts(items));
            expect(check_file_dialog_item(items, "text", "JPEG picture"), "its kind line says JPEG picture");
            // 64 x 48 pixels at 4 bytes each are 12288 bytes, which is 12 K.
            expect(check_file_dialog_item(items, "text", "12 K in memory"), "its size line says 12 K in memory");
            expect(check_file_dialog_item(items, "text", "150 pixels per inch"),
                   "its resolution line says 150 pixels per inch");
            if (!press(items, "Open")) return give_up(items, "the Open dialog has no Open button");
            gDialog.ended = true;
            return false;
        }
        default:
            return false;
    }
}

// Keeps to the same rules as open_step: true to be called again, the count over all stages, and
// gDialog.ended set before the last return.
bool save_step() {
    const std::vector<FileDialogShownItem> items = check_file_dialog_items();
    if (gDialog.ended) return false;
    if (++gDialog.calls > 300) return give_up(items, "the Save dialog did not show what was awaited");
    if (items.empty()) return true;
    if (gSecondRun) {
        expect(folder_of(items) == save_folder(),
               "File > Save As started in the folder chosen before the restart, " + folder_of(items));
        press(items, "Cancel");
        gDialog.ended = true;
        return false;
    }
    // Null when the dialog shows no name field; both uses below allow for that.
    const FileDialogShownItem* name = check_file_dialog_item(items, "name", "");
    switch (gDialog.stage) {
        case 0: {
            if (!enter(items, save_folder())) return true;
            int boxes = 0;
            std::string titles;
            for (const FileDialogShownItem& i : items)
                if (i.kind == "check box") {
                    ++boxes;
                    titles += (titles.empty() ? "" : ", ") + i.text;
                }
            const FileDialogShownItem* popup = check_file_dialog_item(items, "pop-up", "");
            check_say("Save As shows the type pop-up at \"" + (popup ? popup->text : "") +
                      "\", the name \"" + (name ? name->text : "") + "\" and the boxes " + titles);
            expect(popup && boxes == 5 && !check_file_dialog_item(items, "toolkit pop-up", ""),
                   "Save As shows its one type pop-up and five boxes");
            // The embed box names the document's profile in the quotes of its label.
            const std::string open_quote = "Embed Profile \u201c", close_quote = "\u201d";
            // Sizes are in bytes, and each curly quote takes several in UTF-8. Asking for more
            // than both parts together means at least one byte of a name stands between the
            // quotes, and keeps the subtraction for the closing quote from going below zero.
            const bool named = std::any_of(items.begin(), items.end(), [&](const FileDialogShownItem& i) {
                return i.kind == "check box" && i.text.size() > open_quote.size() + close_quote.size() &&
                       i.text.compare(0, open_quote.size(), open_quote) == 0 &&
                       i.text.compare(i.text.size() - close_quote.size(), close_quote.size(), close_quote) == 0;
            });
            expect(named, "its embed box names the document's profile");
            GrabScreenToPNG(gCheck.folder + "/save.png");
            if (!popup) return give_up(items, "Save As shows no type pop-up");
            click(popup->bounds);
            gDialog.stage = 1;
            return true;
        }
        case 1: {
            // The entry exists only while the pop-up's list is open. waited goes up only on calls
            // that find it, so the 20 looks start when the list appears, not at the click that
            // opened it.
            const FileDialogShownItem* entry = check_file_dialog_item(items, "entry", "PNG picture");
            // A list that has just opened takes no release for a double-click's time.
            if (!entry || ++gDialog.waited < 20) return true;
            GrabScreenToPNG(gCheck.folder + "/save-types.png");
            click(entry->bounds);
            gDialog.stage = 2;
            return true;
        }
        case 2: {
            // The name changes some time after the pick, so this waits for the ending. The length
            // test comes first because substr would throw for a start before the text.
            if (!name || name->text.size() < 4 || name->text.substr(name->text.size() - 4) != ".png")
                return true;
            GrabScreenToPNG(gCheck.folder + "/save-png.png");
            expect(name->text == "pic.png",
                   "picking PNG picture made the name \"" + name->text + "\"");
            if (!press(items, "Save")) return give_up(items, "the Save dialog has no Save button");
            gDialog.ended = true;
            return false;
        }
        default:
            return false;
    }
}

// Clears gDialog first, so that ended left over from the last dialog cannot let at_wait go on at
// once. The answer is set after the menu pick but before control goes back to the main loop.
void by_input(const std::string& item, AskKind kind, bool (*step)()) {
    gDialog = InDialog{};
    if (!check_pick_menu(gCheck.answers, "File", item)) {
        fail("no File menu in the menu bar");
        return;
    }
    gCheck.answers->AnswerByInput(kind);
    RepeatFromWindowSystem(step, 40);
}

// Empty when no document is open, which matches no awaited name, so the steps simply keep waiting.
std::string document_name() {
    canvas* doc = check_document();
    return doc ? doc->getFileName().StrGet() : std::string();
}


std::string copy_file() { return save_folder() + "/copy.png"; }

// A file that cannot be read gives an empty string. Two missing files would therefore compare
// equal, and the playback test below also asks that the saved copy is not empty.
std::string bytes_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every pixel of the document, in order.
std::vector<UInt32> pixels_of(canvas* doc) {
    // With no document the loop's condition fails at once and the list stays empty.
    std::vector<UInt32> all;
    for (int y = 0; doc && y < doc->height; ++y)
        for (int x = 0; x < doc->width; ++x) all.push_back(check_canvas_pixel(doc, x, y));
    return all;
}

// Kept from the step that damages the file to the one that looks at the outcome. The document may
// be gone by then, so the pointer is looked up in buffers before it is followed.
canvas* gReverted = nullptr;
std::vector<UInt32> gBeforeRevert;
CheckRecording gRecording;
// The bytes of copy.png as the recorded Save left them; the played script has to produce the same.
std::string gSavedCopy;

// Chooses both what is listed from the recording and what is played, so other recorded tokens take
// no part.
bool document_token(short t) {
    return t == kOpenToken || t == kSaveAsToken || t == kSaveToken || t == kRevertDocumentToken ||
           t == kCloseToken || t == kCloseNameToken;
}

// The document counted as changed, its menus told, as an edit would leave it.
void mark_changed(canvas* doc) {
    // No pixel is touched. The flag gives Save and Revert a change to deal with, and its going
    // back to false is how the later steps see that the command ran.
    doc->changed = true;
    if (file_command_services().menu_update) file_command_services().menu_update();
}

void pick(const std::string& item) {
    if (!check_pick_menu(gCheck.answers, "File", item)) fail("no File menu in the menu bar");
}

void finish() {
    // Only a first run that passed leaves the mark. After a failed one the next start is a first
    // run again.
    if (!gSecondRun && gCheck.passed) std::ofstream(first_run_mark()) << "1\n";
    gDone = true;
    check_finish(gCheck, kName);
}

// Each step starts something and moves on; the next returns early at every wait until the result
// is there or its time is up.
void at_wait(const EventRecord&) {
    ++gCheck.waits;
    if (gDone) return;
    // Ticks come 60 to the second, so the limit of 600 in the steps below is about ten seconds.
    const UInt32 waited = TickCount() - gCheck.since;
    switch (gCheck.step) {
        case 0:
            if (!gSecondRun) {
                // With an error code the call does not throw; a folder that could not be made
                // shows up when the picture cannot be written into it.
                std::error_code ec;
                std::filesystem::create_directories(save_folder(), ec);
                // Width 64, height 48 and 150 pixels per inch are the values open_step looks for
                // in the dialog, so they must be changed together.
                if (!check_write_jpeg(picture(), 64, 48, 0x8060A0, 150)) {
                    fail("the JPEG picture could not be written");
                    finish();
                    return;
                }
            }
            by_input("Open...", AskKind::GetFile, open_step);
            check_next(gCheck);
            return;
        case 1:
            // The dialog has ended; the picture opens.
            if (!gDialog.ended) return;
            if (gSecondRun) {
                // Opened by a scripted answer, for Save As to have a document.
                check_pick_menu(gCheck.answers, "File", "Open...");
                gCheck.answers->OpenFiles({picture()});
            }
            check_next(gCheck);
            return;
        case 2:
            // Documents left open may come back at start-up: the one awaited is the picture.
            if (document_name() != "pic.jpg") {
                if (waited > 600) {
                    fail("the picture did not open");
                    finish();
                }
                return;
            }
            expect(document_name() == "pic.jpg", "the picture opened as \"" + document_name() + "\"");
            by_input("Save As...", AskKind::PutFile, save_step);
            check_next(gCheck);
            return;
        case 3:
            if (!gDialog.ended) return;
            if (gSecondRun) {
                finish();
                return;
            }
            // The dialog ends before the file is written, so the file itself is awaited.
            if (!std::filesystem::exists(save_folder() + "/pic.png")) {
                if (waited > 600) {
                    fail("Save wrote no pic.png");
                    finish();
                }
                return;
            }
            expect(document_name() == "pic.png", "Save wrote the PNG file, the document now \"" +
                                                     document_name() + "\"");
            // A script of open, save as, save, revert and close, recorded from the menu bar.
            if (!check_start_recording(gRecording, gCheck.folder)) {
                fail("no recording could be started");
                finish();
                return;
            }
            // The recording is already running here, so this Open becomes its first document
            // token. From now on the dialogs get scripted answers in place of clicks.
            pick("Open...");
            gCheck.answers->OpenFiles({picture()});
            check_next(gCheck);
            return;
        case 4:
            if (document_name() != "pic.jpg") {
                if (waited > 600) fail("the recorded Open opened nothing");
                if (waited > 600) finish();
                return;
            }
            pick("Save As...");
            gCheck.answers->SaveAs(copy_file());
            check_next(gCheck);
            return;
        case 5:
            if (document_name() != "copy.png") {
                if (waited > 600) fail("the recorded Save As wrote nothing");
                if (waited > 600) finish();
                return;
            }
            mark_changed(check_document());
            pick("Save");
            check_next(gCheck);
            return;
        case 6:
            // Runs on after ten seconds even if Save did not clear the flag; the byte comparison
            // after the playback is the real test.
            if (check_document()->changed && waited < 600) return;
            // Read before Revert is picked, while the file is just as Save wrote it.
            gSavedCopy = bytes_of(copy_file());
            mark_changed(check_document());
            pick("Revert");
            gCheck.answers->PressButton(AskKind::Alert, 1);
            check_next(gCheck);
            return;
        case 7:
            if (check_document()->changed && waited < 600) return;
            for (const std::string& f : gCheck.answers->failures()) fail(f);
            pick("Close");
            check_next(gCheck);
            return;
        case 8: {
            if (document_name() == "copy.png" && waited < 600) return;
            check_end_recording(gRecording, false);
            std::string tokens;
            for (const auto& [token, flags] : check_recorded_tokens(gRecording))
                if (document_token(token)) tokens += (tokens.empty() ? "" : " ") + std::to_string(token);
            check_say("recorded the document tokens " + tokens);
            for (const std::string& line : check_recorded_lines(gRecording, document_token))
                check_say("  " + line);
            std::error_code ec;
            // With the copy gone, only the played Save As can bring it back, so the comparison
            // below cannot pass on the old file.
            std::filesystem::remove(copy_file(), ec);
            gCheck.answers = std::make_unique<DialogAnswerer>();
            const size_t open_before = buffers.size();
            int played = 0;
            // The callback captures nothing, and a static can be reached without a capture. It
            // points at a local count, which is still alive because the tokens are played before
            // the call returns.
            static int* counted = nullptr;
            counted = &played;
            check_play_recording(gRecording, document_token, [](short, bool ok) {
                if (ok) ++*counted;
            });
            check_say("played " + std::to_string(played) + " document tokens");
            expect(!gSavedCopy.empty() && bytes_of(copy_file()) == gSavedCopy,
                   "the played script wrote copy.png again, byte for byte the same");
            // The script opens a document and closes it, so the number of open documents must come
            // out the same.
            expect(buffers.size() == open_before, "the played script closed what it opened");
            for (const std::string& f : gCheck.answers->failures()) fail(f);
            // Reverting to a damaged file: the document stays as it is.
            pick("Open...");
            // The copy is opened whole; the damage is done in the next step, once the document is
            // in memory.
            gCheck.answers->OpenFiles({copy_file()});
            check_next(gCheck);
            return;
        }
        case 9: {
            if (document_name() != "copy.png") {
                if (waited > 600) fail("copy.png did not open");
                if (waited > 600) finish();
                return;
            }
            gReverted = check_document();
            gBeforeRevert = pixels_of(gReverted);
            const std::string whole = bytes_of(copy_file());
            // 60 bytes hold the PNG signature (8), the header chunk (25) and 27 bytes more, so the
            // file starts as a PNG but breaks off early. The unnamed stream closes at the end of
            // the statement, so the short file is on disk before Revert is picked.
            std::ofstream(copy_file(), std::ios::binary | std::ios::trunc) << whole.substr(0, 60);
            mark_changed(gReverted);
            pick("Revert");
            // Two answers: one for the question whether to revert, one for the alert that tells of
            // the failure.
            gCheck.answers->PressButton(AskKind::Alert, 1).PressButton(AskKind::Alert, 1);
            check_next(gCheck);
            return;
        }
        case 10: {
            // Success here means that nothing changes, so there is no event to wait for; a second
            // is allowed to pass.
            if (waited < 60) return;
            const auto& asked = gCheck.answers->asked();
            std::string told;
            // Starts at 1 to leave out the first thing asked, the answer to Open.
            for (size_t i = 1; i < asked.size(); ++i)
                if (asked[i].kind == AskKind::Alert) told += " [" + DescribeAsked(asked[i]) + "]";
            check_say("reverting to the damaged copy told" + told);
            const bool kept = std::find(buffers.begin(), buffers.end(), gReverted) != buffers.end();
            // kept is tested first because the other two follow the pointer. The changed flag must
            // still be set: a revert that went through would have cleared it.
            expect(kept && pixels_of(gReverted) == gBeforeRevert && gReverted->changed,
                   "reverting to a damaged file changed nothing in the document");
            // Takes back the change that mark_changed only pretended, so none is left standing
            // when the program quits.
            if (kept) gReverted->changed = false;
            finish();
            return;
        }
        default:
            return;
    }
}

}  // namespace

void start_file_dialogs_check(const std::string& folder) {
    // Looked up before the first wait, since at_wait, open_step and save_step all branch on it.
    gSecondRun = std::filesystem::exists(first_run_mark());
    check_say(gSecondRun ? "the second run, after a restart." : "the first run.");
    check_begin(gCheck, folder, at_wait);
}

bool file_dialogs_check_passed() { return gDone && gCheck.passed; }
