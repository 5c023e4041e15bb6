/*
 * Drives File > Open and the thumbnail browser with injected input and judges what the screen
 * shows. Two state machines share the work. at_wait, called from the main loop's waits, writes the
 * folder's files and picks the menu item, then hands over to open_step, a repeating poll that
 * works the dialogs stage by stage through gDialog. Once gDialog.ended is set, at_wait takes over
 * again and judges the document that opened. Misses are gathered in gCheck, and the result counts
 * only after finish has set gDone.
 */
#include "tests/checks/ThumbnailBrowserCheck.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "app/files/ThumbnailBrowser.h"
#include "core/KVStringUTF8.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "fileio/documents/FileBrowser.h"
#include "fileio/native/NativeDocument.h"
#include "platform/core/Ticks.h"
#include "platform/events/CarbonEvents.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Lists.h"
#include "platform/ui/MacWindows.h"
#include "tests/checks/CheckSupport.h"

namespace {

const char* const kName = "thumbnail browser";
CheckProgress gCheck;
// Set by finish alone, so a run that is still under way, or was never started, reads as not
// passed.
bool gDone = false;

// A test document: the name serves as file name, as grid entry and as the text looked for in the
// window title. The colour has 24 bits; write_document adds the opaque top byte.
struct Document {
    const char* name;
    UInt32 colour;
};
// In the order the grid shows them: a name beginning with a byte past 127 first, then upper
// case before lower case.
const Document kDocuments[] = {{"\xC3\xA9t\xC3\xA9.rif", 0xD03020},
                               {"Apple.rif", 0x30A040},
                               {"Zebra.rif", 0x3050D0},
                               {"apple.rif", 0xE0C020}};
// Sorts after the names in kDocuments, 'b' being past 'a', and so takes cell 4 of the grid, the
// index judge_grid uses for it.
const char* const kPicture = "b.jpg";
const size_t kOpened = 2;  // the document double-clicked

// Stage 1 of open_step compares this string with the folder text of the Open dialog, so the two
// must be spelled alike.
std::string folder() {
    const char* h = std::getenv("HOME");
    return std::string(h ? h : "/tmp") + "/browse-here";
}

void fail(const std::string& why) { check_fail(gCheck, kName, why); }

// A miss marks the check as failed but does not stop it, so one run can report several misses.
void expect(bool ok, const std::string& seen) {
    check_say(std::string(ok ? "" : "not ") + seen + ".");
    if (!ok) fail("not seen: " + seen);
}

// A 90 × 60 native document of one colour, written with its previews.
bool write_document(const Document& d) {
    const std::string path = folder() + "/" + d.name;
    // Height comes before width: 60 rows of 90 pixels. The colour 0xD03020 goes in as 0xFFD03020,
    // the same value the row buffer below repeats.
    canvas* doc = make_picture(60, 90, TKVStringUTF8(path.c_str()), 0xFF000000u | d.colour, false);
    if (!doc) return false;
    const std::vector<UInt32> row(90, 0xFF000000u | d.colour);
    for (short y = 0; y < 60; ++y) RIP_pb_put(doc->pd, y, 0, 90, row.data());
    std::ofstream out(path, std::ios::binary);
    const bool ok = write_RIFF(&out, doc, true, true) == 0 && out.good();
    dispose_picture(doc);
    return ok;
}

void click_at(short h, short v) {
    InjectMouse(kEventMouseDown, h, v);
    InjectMouse(kEventMouseUp, h, v);
}

void click(const Rect& r) { click_at(short((r.left + r.right) / 2), short((r.top + r.bottom) / 2)); }

// The Qt list's own double click on a folder entry goes down into it.
void double_click_entry(const Rect& r) {
    const short h = short((r.left + r.right) / 2), v = short((r.top + r.bottom) / 2);
    click_at(h, v);
    // The second press goes in as a double-click event instead of a mouse-down and still gets a
    // mouse-up of its own.
    InjectDoubleClick(h, v);
    InjectMouse(kEventMouseUp, h, v);
}

// The names the grid's cells hold, in reading order.
std::vector<std::string> grid_names(ListHandle list) {
    std::vector<std::string> names;
    for (short v = 0; v < LRowCount(list); ++v)
        for (short h = 0; h < LColumnCount(list); ++h) {
            char bytes[300];
            // LGetCell reads the buffer's size from length and writes the number of bytes copied
            // back into it, so it is set afresh for each cell. Cells without a name are left out
            // of the list.
            short length = sizeof bytes;
            LGetCell(bytes, &length, Cell{v, h}, list);
            const BrowserEntry e = BrowserEntries::unpack(bytes, size_t(length > 0 ? length : 0));
            if (!e.name.empty()) names.push_back(e.name);
        }
    return names;
}

// The global top left of the grid's cell of entry i.
Point cell_origin(size_t i) {
    const Rect grid = check_dialog_item_box(thumbnail_browser_dialog(), 3);
    const short columns = LColumnCount(thumbnail_browser_list());
    short w = 0, h = 0;
    get_browse_size(&w, &h);
    // Cells fill row by row: with 3 columns, entry 4 lies in row 4 / 3 = 1 and column 4 % 3 = 1.
    // The browser must be showing with at least one column, and scrolling is not taken into
    // account. Point takes v before h.
    return Point{short(grid.top + short(i / size_t(columns)) * h), short(grid.left + short(i % size_t(columns)) * w)};
}

// What open_step remembers between polls. The stages are 0 find Browse..., 1 enter the folder, 2
// press Browse..., 3 read the grid and double-click, 4 wait for the browser to close. calls runs
// over all stages, while waited is used by stages 1 and 3 in turn.
struct InDialog {
    int stage = 0;
    int calls = 0;
    int waited = 0;
    bool ended = false;
} gDialog;

// Returns false so that open_step can pass the result straight on and end its repeat.
bool give_up(const std::string& why) {
    fail(why);
    gDialog.ended = true;
    return false;
}

// Reads the grid once it has drawn: its names, the texts of the dialog and the previews' colours.
void judge_grid() {
    DialogRef d = thumbnail_browser_dialog();
    ListHandle list = thumbnail_browser_list();
    GrabScreenToPNG(gCheck.folder + "/grid.png");
    std::string items;
    for (const std::string& line : DescribeDialogItems(d)) items += (items.empty() ? "" : "; ") + line;
    check_say("the browser shows " + items);
    const std::vector<std::string> names = grid_names(list);
    std::string listed;
    for (const std::string& n : names) listed += (listed.empty() ? "" : ", ") + n;
    check_say("the grid of " + std::to_string(LColumnCount(list)) + " columns lists " + listed);
    std::vector<std::string> expected;
    for (const Document& doc : kDocuments) expected.push_back(doc.name);
    expected.push_back(kPicture);
    expect(names == expected, "the grid lists the folder's pictures by name byte by byte, the text file left out");
    bool sorted = true;
    for (size_t i = 1; i < names.size(); ++i) {
        const std::string& a = names[i - 1];
        const std::string& b = names[i];
        // Only the first differing byte decides. As a signed byte 0xC3 is -61 and comes before 'A'
        // at 65; compared unsigned, the accented name would belong last. A name that is just the
        // beginning of the next one leaves sorted as it was.
        for (size_t k = 0; k < a.size() && k < b.size(); ++k)
            if (a[k] != b[k]) {
                sorted = sorted && SInt8(a[k]) < SInt8(b[k]);
                break;
            }
    }
    expect(sorted, "each name sorts before the next by its bytes");
    ScreenPixels screen;
    int shown = 0;
    std::string colours;
    // Without a grab shown stays 0, and a cell off the screen is skipped uncounted; either way the
    // count of 4 expected at the end is missed.
    if (GrabScreen(&screen)) {
        for (size_t i = 0; i < sizeof kDocuments / sizeof kDocuments[0]; ++i) {
            const Point at = cell_origin(i);
            // The middle of the picture box, where a 90 × 60 preview lies.
            const int h = at.h + 3 + 60, v = at.v + 3 + 60;
            if (h < 0 || v < 0 || h >= screen.width || v >= screen.height) continue;
            const UInt32 seen = screen.at(h, v) & 0xFFFFFF;
            colours += (colours.empty() ? "" : ", ") + check_hex(seen);
            if (check_near(seen, kDocuments[i].colour, 12)) ++shown;
        }
        const Point jpeg = cell_origin(4);
        const UInt32 cell_grey = screen.at(jpeg.h + 10, jpeg.v + 100) & 0xFFFFFF;
        expect(cell_grey == 0xC0C0C0, "the JPEG picture's cell is grey without a preview, " + check_hex(cell_grey));
    }
    check_say("the previews' middles show " + colours);
    expect(shown == 4, "each native document's cell shows its preview in its colour");
}

// One poll of the dialogs: true asks for another, false ends the repeat. Stages 3 and 4 are
// handled before the Open dialog's items are read, since an empty item list returns early and
// would hold them up.
bool open_step() {
    if (gDialog.ended) return false;
    if (++gDialog.calls > 400) return give_up("the Open dialog and the browser did not show what was awaited");
    if (gDialog.stage == 3) {
        // The browser shows: once it has drawn, it is read and a document double-clicked.
        ListHandle list = thumbnail_browser_list();
        if (!list) return true;
        // Counts only polls that find the list, so the grid is read at the tenth and has had nine
        // in which to draw.
        if (++gDialog.waited < 10) return true;
        judge_grid();
        const Point at = cell_origin(kOpened);
        // Two plain clicks on one point inside the preview make up the double click here, unlike
        // the injected double-click event used in the Open dialog.
        click_at(short(at.h + 63), short(at.v + 60));
        click_at(short(at.h + 63), short(at.v + 60));
        gDialog.stage = 4;
        return true;
    }
    if (gDialog.stage == 4) {
        if (thumbnail_browser_dialog()) return true;
        gDialog.ended = true;
        return false;
    }
    const std::vector<FileDialogShownItem> items = check_file_dialog_items();
    if (items.empty()) return true;
    const FileDialogShownItem* location = check_file_dialog_item(items, "folder", "");
    const std::string now = location ? location->text : std::string();
    switch (gDialog.stage) {
        case 0: {
            const FileDialogShownItem* browse = check_file_dialog_item(items, "button", "Browse...");
            expect(browse && browse->enabled, "File > Open shows the Browse... button enabled");
            if (!browse || !browse->enabled) return give_up("no Browse... button to press");
            gDialog.stage = 1;
            return true;
        }
        case 1: {
            if (now == folder()) {
                gDialog.stage = 2;
                return true;
            }
            Rect r;
            // Goes down only from a folder above the wanted one: at /home/u with HOME the same,
            // the first 8 characters, "/home/u/", agree. waited counts polls that find the entry,
            // and the remainder is 1 at the 1st, 11th and 21st, which gives the dialog time to
            // change folder before another try. From elsewhere nothing is clicked and the limit of
            // 400 calls ends the wait.
            if (folder().compare(0, now.size() + 1, now + "/") == 0 &&
                ScreenFileDialogEntryBounds("browse-here", &r) && ++gDialog.waited % 10 == 1)
                double_click_entry(r);
            return true;
        }
        case 2: {
            GrabScreenToPNG(gCheck.folder + "/open.png");
            const FileDialogShownItem* browse = check_file_dialog_item(items, "button", "Browse...");
            if (!browse) return give_up("the Browse... button went");
            check_say("the Open dialog shows the folder " + now + "; Browse... is clicked");
            gDialog.stage = 3;
            // Stage 1 may have counted in waited already; stage 3 needs its drawing delay to start
            // from 0.
            gDialog.waited = 0;
            click(browse->bounds);
            return true;
        }
        default:
            return true;
    }
}

std::string document_name() {
    canvas* doc = check_document();
    return doc ? doc->getFileName().StrGet() : std::string();
}

void finish() {
    gDone = true;
    check_finish(gCheck, kName);
}

void at_wait(const EventRecord&) {
    ++gCheck.waits;
    if (gDone) return;
    const UInt32 waited = TickCount() - gCheck.since;
    switch (gCheck.step) {
        case 0: {
            std::error_code ec;
            std::filesystem::create_directories(folder(), ec);
            bool written = check_write_jpeg(folder() + "/" + kPicture, 64, 48, 0x8060A0, 72);
            // write_document stands to the left of &&, so the remaining documents are still
            // written after one has failed.
            for (const Document& d : kDocuments) written = write_document(d) && written;
            std::ofstream(folder() + "/notes.txt") << "not a picture\n";
            if (!written) {
                fail("the documents could not be written");
                finish();
                return;
            }
            gDialog = InDialog{};
            if (!check_pick_menu(gCheck.answers, "File", "Open...")) {
                fail("no File menu in the menu bar");
                finish();
                return;
            }
            gCheck.answers->AnswerByInput(AskKind::GetFile).AnswerByInput(AskKind::Dialog);
            RepeatFromWindowSystem(open_step, 40);
            check_next(gCheck);
            return;
        }
        case 1: {
            if (!gDialog.ended) return;
            if (document_name() != kDocuments[kOpened].name) {
                // The document may appear some waits after the browser has closed, so another name
                // is accepted for 900 ticks, about 15 seconds, before it counts as a failure.
                if (waited > 900) {
                    fail("the document double-clicked did not open; the document is \"" + document_name() + "\"");
                    finish();
                }
                return;
            }
            canvas* doc = check_document();
            Str255 title{};
            if (doc && doc->window) GetWTitle(doc->window, title);
            // A Pascal string: byte 0 is the length and the text begins at byte 1. With no window
            // the zeroed title gives an empty string.
            const std::string shown_title(reinterpret_cast<const char*>(title + 1), title[0]);
            GrabScreenToPNG(gCheck.folder + "/opened.png");
            expect(shown_title.find(kDocuments[kOpened].name) != std::string::npos,
                   "the double click opened " + std::string(kDocuments[kOpened].name) + " in the window \"" +
                       shown_title + "\"");
            const UInt32 pixel = doc ? check_canvas_pixel(doc, 45, 30) & 0xFFFFFF : 0;
            expect(pixel == kDocuments[kOpened].colour, "its picture is its colour, " + check_hex(pixel));
            for (const std::string& f : gCheck.answers->failures()) fail(f);
            finish();
            return;
        }
        default:
            return;
    }
}

}  // namespace

void start_thumbnail_browser_check(const std::string& shots) { check_begin(gCheck, shots, at_wait); }

bool thumbnail_browser_check_passed() { return gDone && gCheck.passed; }
