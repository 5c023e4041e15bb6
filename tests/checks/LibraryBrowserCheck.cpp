/*
 * Works the library browser from two callbacks that share gCheck and gDialog. at_wait, called from
 * the program's waits, takes gCheck.step from 0 to 2: it sets up the folder and picks the palette
 * menu's item, then tests the new empty library, then the looks library. In the meantime
 * browser_step, repeated by the window system, takes the open dialog through its own stages 0 to
 * 3. The two meet in gDialog.ended, which browser_step sets when it is through or gives up and
 * which step 1 of at_wait waits for. A failed expectation is noted and the run goes on, so that
 * one run tells as much as it can.
 */
#include "tests/checks/LibraryBrowserCheck.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/contents/ContentsManager.h"
#include "app/hosts/MaterialsHost.h"
#include "app/startup/MainLoop.h"
#include "app/workspace/FileDialogLocations.h"
#include "brushes/library/BrushLooks.h"
#include "commands/menus/MenuBars.h"
#include "commands/picks/MenuPicks.h"
#include "commands/table/CommandParams.h"
#include "commands/table/CommandTable.h"
#include "core/KVStringUTF8.h"
#include "materials/LibraryBrowser.h"
#include "materials/PaperTexture.h"
#include "platform/core/Ticks.h"
#include "platform/events/CarbonEvents.h"
#include "platform/files/Files.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/Menus.h"
#include "tests/checks/CheckSupport.h"

namespace {

const char* const kName = "library browser";
CheckProgress gCheck;
// Set by finish. After that at_wait still counts the waits but does nothing more; until then the
// check does not count as passed.
bool gDone = false;

// Without HOME the files go under /tmp.
std::string home() {
    const char* h = std::getenv("HOME");
    return h ? h : "/tmp";
}
std::string folder() { return home() + "/libraries"; }
std::string shipped_copy() { return folder() + "/Lumivar Papers.papers"; }
std::string typed_copy() { return folder() + "/Typed Paper"; }
std::string new_library_path() { return folder() + "/Empty.papers"; }
std::string looks_copy() { return folder() + "/Mine.looks"; }

void fail(const std::string& why) { check_fail(gCheck, kName, why); }

// Puts what was or was not seen into the report, and a failure also into gCheck. It returns
// nothing, so the caller goes on either way.
void expect(bool ok, const std::string& seen) {
    check_say(std::string(ok ? "" : "not ") + seen + ".");
    if (!ok) fail("not seen: " + seen);
}

// Gives a file a Finder type. FSPathMakeRef returns zero on success, so another value ends it
// here. info starts zeroed and its Finder part is written whole, so the other Finder fields, such
// as the creator, become zero.
bool set_type(const std::string& path, OSType type) {
    FSRef ref;
    if (FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr)) return false;
    FSCatalogInfo info{};
    info.finderInfo.fileType = type;
    return FSSetCatalogInfo(&ref, kFSCatInfoFinderInfo, &info) == noErr;
}

// The folder of mixed files: two paper libraries among others.
bool make_folder() {
    std::error_code ec;
    // The result is not tested here: the copy below sets ec anew, and a folder that could not be
    // made shows as a failed copy.
    std::filesystem::create_directories(folder(), ec);
    const std::string shipped = ContentsManager::GetInstance().GetInstallFolder() + "/" + kDefaultPaperLibrary;
    std::filesystem::copy_file(shipped, shipped_copy(), std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) return false;
    std::filesystem::copy_file(shipped, typed_copy(), std::filesystem::copy_options::overwrite_existing, ec);
    // The copy's name has no extension, so its Finder type is what marks it as a paper library.
    if (ec || !set_type(typed_copy(), FOUR_CHAR_CODE("FSPP"))) return false;
    std::ofstream(folder() + "/ramps.gradients") << "not papers";
    std::ofstream(folder() + "/notes.txt") << "notes";
    std::ofstream(folder() + "/picture.png") << "png";
    // The looks library is copied to a path of its own, so that step 2 can tell the opening by
    // GetBrushLooksFilePath turning into looks_copy().
    const std::string looks = GetBrushLooksFilePath();
    if (looks.empty()) return false;
    std::filesystem::copy_file(looks, looks_copy(), std::filesystem::copy_options::overwrite_existing, ec);
    return !ec;
}

std::string joined(const std::vector<std::string>& names) {
    std::string all;
    for (const std::string& n : names) all += (all.empty() ? "" : ", ") + n;
    return all;
}

// What the dialog on the screen shows now. The list is emptied on failure, so a caller needs to
// test for an empty list and nothing else.
std::vector<FileDialogShownItem> shown() {
    std::vector<FileDialogShownItem> items;
    if (!ScreenFileDialogItems(&items)) items.clear();
    return items;
}

// The first item of the kind with that text; an empty text takes the first of the kind whatever it
// says. The result points into items, so that list must outlive its use.
const FileDialogShownItem* find(const std::vector<FileDialogShownItem>& items,
                                const std::string& kind, const std::string& text) {
    for (const FileDialogShownItem& i : items)
        if (i.kind == kind && (text.empty() || i.text == text)) return &i;
    return nullptr;
}

// A press and a release in the middle of the box: left 100 and right 140 give h 120.
void click(const Rect& r) {
    const short h = short((r.left + r.right) / 2), v = short((r.top + r.bottom) / 2);
    InjectMouse(kEventMouseDown, h, v);
    InjectMouse(kEventMouseUp, h, v);
}

// Key codes of the arrow keys, and the characters they type.
constexpr UInt8 kDownKey = 0x7D, kUpKey = 0x7E;
constexpr UInt32 kDownChar = 0x1F, kUpChar = 0x1E;

// The progress of browser_step through the paper browser, put back to its start by at_wait before
// the menu is picked. opened holds the preview's count of opened libraries from before the first
// click.
struct InDialog {
    int stage = 0;
    int calls = 0;
    int opened = 0;
    bool ended = false;
} gDialog;

// Ends the dialog's part with a failure. What the dialog shows goes into the report first, then
// Cancel is clicked if it is there, so that the dialog does not stay open. It returns false so
// that browser_step can return its result and stop being repeated.
bool give_up(const std::string& why) {
    fail(why);
    const std::vector<FileDialogShownItem> items = shown();
    std::string seen;
    for (const FileDialogShownItem& i : items) seen += " [" + i.kind + " \"" + i.text + "\"]";
    check_say("the browser showed" + seen);
    const FileDialogShownItem* cancel = find(items, "dialog button", "Cancel");
    if (cancel) click(cancel->bounds);
    gDialog.ended = true;
    return false;
}

// A preview without names counts as not there yet, so this can wait for a library that holds
// papers but not for an empty one.
bool previewing(const std::string& path) {
    const LibraryBrowserPreview& p = library_browser_preview();
    return p.file == path && !p.names.empty();
}

void grab_preview(const std::string& file, const std::string& what) {
    GrabScreenToPNG(gCheck.folder + "/" + file);
    const LibraryBrowserPreview& p = library_browser_preview();
    check_say("the preview of " + what + " lists " + std::to_string(p.names.size()) +
              " papers: " + joined(p.names));
}

// Called over and over while the browser is open: true asks for another call, false ends the
// repeats. A stage whose awaited state has not come returns true without moving on, so the same
// stage is tried again at the next call.
bool browser_step() {
    if (gDialog.ended) return false;
    // The calls of all the stages count together; the 401st gives up.
    if (++gDialog.calls > 400) return give_up("the browser did not show what was awaited");
    const std::vector<FileDialogShownItem> items = shown();
    if (items.empty()) return true;
    switch (gDialog.stage) {
        case 0: {
            std::vector<std::string> entries;
            if (!ScreenFileDialogEntries(&entries) || entries.empty()) return true;
            const FileDialogShownItem* where = find(items, "folder", "");
            expect(where && where->text == folder(), "the browser starts in the folder remembered for papers");
            // Sorted because the expected list below is in alphabetical order, whatever order the
            // dialog uses.
            std::sort(entries.begin(), entries.end());
            check_say("the paper browser lists " + joined(entries));
            expect(entries == std::vector<std::string>({"Lumivar Papers.papers", "Typed Paper"}),
                   "it lists only the two paper libraries of the folder");
            expect(find(items, "button", "New Library...") && find(items, "button", "More Materials...") &&
                       find(items, "preview", ""),
                   "it shows its preview pane and the New Library and More Materials buttons");
            // Taken before the click, as the base for the count in stage 3.
            gDialog.opened = library_browser_preview().opened;
            Rect r;
            if (!ScreenFileDialogEntryBounds("Lumivar Papers.papers", &r)) return give_up("no entry to click");
            click(r);
            gDialog.stage = 1;
            return true;
        }
        case 1:
            if (!previewing(shipped_copy())) return true;
            grab_preview("preview-shipped.png", "the shipped paper library");
            expect(library_browser_preview().names.size() >= 2,
                   "the preview shows the shipped library's papers by name");
            check_key(kDownKey, kDownChar);
            gDialog.stage = 2;
            return true;
        case 2:
            if (!previewing(typed_copy())) return true;
            grab_preview("preview-down.png", "the library below, after the Down key");
            expect(true, "the Down key moved the selection and the preview followed");
            check_key(kUpKey, kUpChar);
            gDialog.stage = 3;
            return true;
        case 3: {
            if (!previewing(shipped_copy())) return true;
            grab_preview("preview-up.png", "the shipped library again, after the Up key");
            // One opening for the click, one for Down and one for Up: a count of 2 before the
            // click must be 5 here. A library opened twice for one move, or not at all, fails.
            expect(library_browser_preview().opened == gDialog.opened + 3,
                   "each move opened the library selected for its preview");
            const FileDialogShownItem* make = find(items, "button", "New Library...");
            if (!make) return give_up("no New Library button");
            click(make->bounds);
            // The part of browser_step ends with this click: the save dialog that follows gets its
            // path from SaveAs.
            gDialog.ended = true;
            return false;
        }
        default:
            return false;
    }
}

// The file name of the current paper library. grain_file_name is a Pascal string: its first byte
// is the length and the characters follow.
std::string grain_file() {
    return std::string(reinterpret_cast<const char*>(grain_file_name + 1), grain_file_name[0]);
}

void finish() {
    gDone = true;
    check_finish(gCheck, kName);
}

// Does at most one step per call. Steps 1 and 2 first wait for their result or for a time limit,
// counted in ticks of a sixtieth of a second, so a result that does not come fails its
// expectations and does not hold the check up for good.
void at_wait(const EventRecord&) {
    ++gCheck.waits;
    if (gDone) return;
    const UInt32 waited = TickCount() - gCheck.since;
    switch (gCheck.step) {
        case 0: {
            if (!make_folder()) {
                fail("the folder of libraries could not be made");
                finish();
                return;
            }
            // The remembered folder must be set before the browser opens, since stage 0 expects it
            // to start there.
            FileLocationMgr::GetDefaultFolder(1).set(std::wstring(TKVStringUTF8(folder().c_str())));
            gDialog = InDialog{};
            gCheck.answers = std::make_unique<DialogAnswerer>();
            // The script for what the menu pick will raise: the pop-up menu gets its item by name,
            // the open dialog is left to the input injected by browser_step, and the save dialog
            // gets the new library's path.
            gCheck.answers->PickPopUpItem({"Open Paper Library"});
            gCheck.answers->AnswerByInput(AskKind::GetFile);
            gCheck.answers->SaveAs(new_library_path());
            MenuRef menu = GetMenuInfo("MenuPalettes|Papers").menu;
            if (!menu) {
                fail("no Papers palette menu");
                finish();
                return;
            }
            // Both calls come before the pick: the dialog runs inside do_menu, so browser_step
            // must already be repeating, and a wait during the dialog must find step 1 and not
            // begin step 0 again.
            RepeatFromWindowSystem(browser_step, 40);
            check_next(gCheck);
            // The low half of the result is the item number, 0 when nothing was chosen. Step 1
            // then waits out its time limit.
            const long pick = PopUpMenuSelect(menu, 120, 120, 1);
            if ((pick & 0xFFFF) == 0) fail("the Papers palette menu picked nothing");
            else do_menu(pick, 0, nullptr);
            return;
        }
        case 1: {
            // 1200 ticks are 20 seconds.
            if (!gDialog.ended && waited < 1200) return;
            for (const std::string& f : gCheck.answers->failures()) fail(f);
            struct stat st;
            const bool made = stat(new_library_path().c_str(), &st) == 0;
            // -1 stands for a file that was not made or not opened, so neither can pass for a
            // library with 0 resource types.
            short types = -1;
            if (made) {
                FSRef ref;
                FSPathMakeRef(reinterpret_cast<const UInt8*>(new_library_path().c_str()), &ref, nullptr);
                // Opening a resource file makes it the current one, so the one current before is
                // kept and put back afterwards. Count1Types looks at the current file alone.
                const short saved = CurResFile();
                const short file = FSOpenResFile(&ref, fsRdPerm);
                if (file != kResFileNotOpened) {
                    UseResFile(file);
                    types = Count1Types();
                }
                UseResFile(saved);
            }
            expect(made && types == 0, "the New Library button made the empty library Empty.papers");
            expect(grain_file() == "Empty.papers", "the empty library is the current paper library");
            // The looks library through the same browser, answered by the check's script.
            gCheck.answers = std::make_unique<DialogAnswerer>();
            gCheck.answers->OpenFiles({looks_copy()});
            execute_command("MenuUnknown|OpenBrushLooksLibrary", CMDParams(0, 0, true));
            check_next(gCheck);
            return;
        }
        case 2: {
            // Waits up to 600 ticks, 10 seconds, for the looks path to change.
            if (GetBrushLooksFilePath() != looks_copy() && waited < 600) return;
            // The answerer was made anew for this dialog, so its first question is the looks
            // browser's and not one left from the paper browser.
            const auto& asked = gCheck.answers->asked();
            expect(!asked.empty() && asked[0].title == "Open a Brush Looks Library",
                   "Open Brush Looks Library asks through the library browser");
            check_say("the looks browser previewed " + std::to_string(library_browser_preview().names.size()) +
                      " looks of " + library_browser_preview().file);
            expect(library_browser_preview().file == looks_copy(), "it previewed the looks library chosen");
            expect(GetBrushLooksFilePath() == looks_copy(), "the chosen looks library is open");
            for (const std::string& f : gCheck.answers->failures()) fail(f);
            finish();
            return;
        }
        default:
            return;
    }
}

}  // namespace

void start_library_browser_check(const std::string& shots) { check_begin(gCheck, shots, at_wait); }

bool library_browser_check_passed() { return gDone && gCheck.passed; }
