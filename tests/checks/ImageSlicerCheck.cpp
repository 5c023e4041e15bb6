/*
 * Takes the Image Slicer plug-in through a document's life: made by its dialog, changed, undone,
 * redone, saved and reopened. run starts each step, and unseen looks at the result when the step
 * driver calls it. Because the slicer dialog runs a loop of its own, its clicks come from drive, a
 * timer callback that start_dialog installs before the menu is picked and end_dialog removes. Run,
 * timer and final look share the Check object, where drive leaves the titles, colours and counts
 * it saw for unseen to judge. The layer's packed grid record is the proof of what was kept.
 */
#include "tests/checks/ImageSlicerCheck.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/layers/CruiserIterator.h"
#include "platform/core/MacMemory.h"
#include "platform/core/Ticks.h"
#include "platform/events/CarbonEvents.h"
#include "platform/events/KeyCodes.h"
#include "platform/qd/QDPorts.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "tests/support/platform/TickClock.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MacWindows.h"
#include "plugins/host/PluginModules.h"
#include "platform/ui/Menus.h"
#include "tests/checks/CheckSupport.h"

namespace {

// The order matters beyond the indexing of kSaid: Undo and Redo work on the line added by
// kOptions, and kReopen reads the file written by kSave.
enum { kNew, kPaint, kSlice, kOptions, kUndo, kRedo, kSave, kClose, kReopen, kStepCount };
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "the document is painted in bands",
    "Image Slicer picked: its dialog, a vertical and a horizontal line clicked in, a slice named and linked, OK",
    "Layers > Options on the slicer layer: another vertical line clicked in, OK",
    "Edit > Undo took the new line back",
    "Edit > Redo brought it again",
    "File > Save As saved the document natively",
    "File > Close closed it",
    "File > Open brought the slicer layer back with its grid",
};

// The dialog's items the check drives.
enum : short { kOk = 1, kExportButton = 4, kToolRows = 5, kToolColumns = 6, kToolSelect = 8, kName = 19, kFileType = 21, kOptionsButton = 22, kLink = 23 };
// The GIF options' preview.
constexpr short kGifPreview = 3;
// The JPEG options: the lowest preset, the progressive box and the preview.
constexpr short kCancel = 2, kJpegHigh = 4, kJpegLow = 6, kJpegProgressive = 9, kJpegPreview = 11;
// The export dialog's choice of the page, and the first of its three titled boxes.
constexpr short kExportPage = 4, kExportFirstBox = 13;
// Where the lines go, in document pixels.
constexpr int kFirstColumn = 120, kFirstRow = 60, kSecondColumn = 200;
// These two texts are searched for later in the grid record, the exported file names and the page.
// type_text has key codes for their characters only, so another text may need new cases there.
const char* const kTypedName = "sky";
const char* const kTypedLink = "a.org/b";

struct Check : CheckProgress {
    // Problems gather here during the step, from the timer as well as from the final look, and are
    // returned together.
    std::string unseen;
    // options selects the shorter script for the second opening of the dialog; dialog_seen shows
    // whether the script began at all.
    bool options = false, dialog_seen = false;
    // stage is the next action of the script, fires the timer calls counted since the last one.
    int stage = 0, fires = 0;
    std::string shown, title, gif_title, jpeg_title, export_title;
    int export_boxes = 0;  // the export dialog's boxes the screen shows framed and titled
    size_t gif_colours = 0;
    bool jpeg_bands = false;
    std::vector<UInt8> record;  // the layer's packed grid before saving
};
Check* gCheck = nullptr;
// Not null exactly while a dialog script is installed.
EventLoopTimerRef g_timer = nullptr;

void need(bool ok, const std::string& what) { check_need(gCheck->unseen, ok, what); }

// Returns the first plug-in layer found, which is enough because this check makes just one. A null
// document gives null, so callers can pass on whatever they have.
cruiser_plugin* slicer_layer(canvas* doc) {
    if (!doc) return nullptr;
    CruiserIterator it(&doc->children, false, true);
    while (cruiser* c = it.next_item())
        if (c->kind == kCruiserPlugin)
            if (auto* p = dynamic_cast<cruiser_plugin*>(c)) return p;
    return nullptr;
}

// Copies the bytes out of the handle, since the record saved before closing must outlive the
// layer. A layer without data gives an empty vector.
std::vector<UInt8> record_of(const cruiser_plugin* p) {
    if (!p || !p->plugin_data || !*p->plugin_data) return {};
    const auto* b = reinterpret_cast<const UInt8*>(*p->plugin_data);
    return std::vector<UInt8>(b, b + GetHandleSize(p->plugin_data));
}

// Finds the bytes as one unbroken run at any offset, so the tests need not know how the record is
// laid out around them.
bool holds(const std::vector<UInt8>& r, const std::vector<UInt8>& bytes) {
    return std::search(r.begin(), r.end(), bytes.begin(), bytes.end()) != r.end();
}
bool holds(const std::vector<UInt8>& r, const std::string& text) { return holds(r, std::vector<UInt8>(text.begin(), text.end())); }

// Takes the column first, while RIP_pb_get takes the row first. Anything that cannot be read gives
// 0, which fails the white half of the line tests below.
UInt32 own_pixel(cruiser* c, int column, int row) {
    auto* l = dynamic_cast<layer*>(c);
    UInt32 p = 0;
    if (l && l->pd.valid()) RIP_pb_get(l->pd, short(row), short(column), 1, &p);
    return p;
}

// A line's white dashes on its coordinate and black ones beside it, at a dash place (10).
bool column_shown(cruiser* c, int x) {
    // For x = 120 the pixel at 120 must be white and the one at 119 black. The top byte is masked
    // off, so only colour counts. x must be at least 1.
    return (own_pixel(c, x, 10) & 0xFFFFFF) == 0xFFFFFF && (own_pixel(c, x - 1, 10) & 0xFFFFFF) == 0;
}
bool row_shown(cruiser* c, int y) {
    return (own_pixel(c, 10, y) & 0xFFFFFF) == 0xFFFFFF && (own_pixel(c, 10, y - 1) & 0xFFFFFF) == 0;
}

// Bands of colour down the document, so that the magnified view has something to show.
void paint_bands(canvas* doc) {
    std::vector<UInt32> row(size_t(doc->width));
    for (short y = 0; y < doc->height; ++y) {
        // Columns change every 20 pixels and rows every 25. At (10,12) the colour is 0xE0A040, at
        // (30,12) it is 0x3060C0, and at (30,30) the second row band turns that into 0x1040E0.
        for (short x = 0; x < doc->width; ++x)
            row[size_t(x)] = 0xFF000000u | (((x / 20) % 2 ? 0x3060C0u : 0xE0A040u) ^ ((y / 25) % 2 ? 0x202020u : 0u));
        RIP_pb_put(doc->pd, y, 0, doc->width, row.data());
    }
    // The rows were written straight into the document's pixels, so the view has to be told to
    // draw them.
    if (document_services().invalidate_view) document_services().invalidate_view(doc, nullptr);
}

// Null also when the front window is hidden or is a plain window, so drive can simply wait until a
// dialog is in front.
DialogRef front_dialog() {
    WindowRef w = FrontWindow();
    return w && IsWindowVisible(w) ? GetDialogFromWindow(w) : nullptr;
}

void click_item(DialogRef d, short item) {
    // The item's box is in global coordinates, as the injected click needs; the Point takes the
    // vertical value first.
    const Rect r = check_dialog_item_box(d, item);
    check_click(Point{short((r.top + r.bottom) / 2), short((r.left + r.right) / 2)});
}

void click_document(canvas* doc, int x, int y) { check_click(check_global_point(doc, x, y)); }

void type_text(const char* text) {
    for (const char* c = text; *c; ++c) {
        // The key code of A serves for the letter a and for characters without a case of their
        // own; the character itself is passed along separately.
        UInt8 code = kVK_ANSI_A;
        switch (*c) {
            case 's': code = kVK_ANSI_S; break;
            case 'k': code = kVK_ANSI_K; break;
            case 'y': code = kVK_ANSI_Y; break;
            case 'o': code = kVK_ANSI_O; break;
            case 'r': code = kVK_ANSI_R; break;
            case 'g': code = kVK_ANSI_G; break;
            case 'b': code = kVK_ANSI_B; break;
            case '.': code = kVK_ANSI_Period; break;
            case '/': code = kVK_ANSI_Slash; break;
            default: break;
        }
        check_key(code, UInt32(UInt8(*c)));
    }
}

// A field emptied and typed into.
void retype(DialogRef d, short item, const char* text) {
    click_item(d, item);
    // Key kVK_Delete with character 8 is a backspace, so it removes what stands before the caret.
    // The 24 presses remove at most 24 characters.
    for (int i = 0; i < 24; ++i) check_key(kVK_Delete, 8);
    type_text(text);
}

// The colours the screen shows inside a dialog's item (its box is global), sampled every 6
// pixels.
std::vector<UInt32> item_colours(const ScreenPixels& screen, DialogRef d, short item) {
    std::vector<UInt32> seen;
    const Rect box = check_dialog_item_box(d, item);
    // Starts and ends 4 pixels inside the box, so that the item's frame is not counted as a colour
    // of its picture.
    for (short y = short(box.top + 4); y < box.bottom - 4; y += 6)
        for (short x = short(box.left + 4); x < box.right - 4; x += 6) {
            const UInt32 v = screen.at(x, y) & 0xFFFFFF;
            if (std::find(seen.begin(), seen.end(), v) == seen.end()) seen.push_back(v);
        }
    return seen;
}

std::string window_title(DialogRef d) {
    Str255 title;
    GetWTitle(GetDialogWindow(d), title);
    return std::string(reinterpret_cast<const char*>(title + 1), title[0]);
}

// A failed grab is silent here, because these pictures are for the reader and not part of the
// verdict.
void grab(const std::string& name) {
    ScreenPixels screen;
    if (GrabScreen(&screen)) WritePixelsPNG(screen, gCheck->folder + "/" + name + ".png");
}

// The dialog's stages, driven by a timer of the event loop while the dialog's own loop waits.
void drive(EventLoopTimerRef, void*) {
    Check& c = *gCheck;
    canvas* doc = check_document();
    DialogRef d = front_dialog();
    // The count starts again with each stage, so this limit is for one stage and not for the whole
    // script.
    if (++c.fires > 3000 || !doc) {
        need(false, "the slicer dialog's stages did not finish (stage " + std::to_string(c.stage) + ")");
        // Clicks the front dialog's item 2 so that its loop can end and the program goes on to the
        // step's final look.
        if (d) click_item(d, 2);
        // Far below zero, so that with a document still open the script stays quiet and does not
        // report the same failure on every call.
        c.fires = -100000;
        return;
    }
    // Eight timer calls lie between two stages, giving the dialog time to take the last click and
    // redraw. Calls without a dialog in front still count towards the limit above.
    if (!d || c.fires < 8) return;
    c.fires = 0;
    const int column = c.options ? kSecondColumn : kFirstColumn;
    // The stage is advanced before its code runs, so a case that assigns c.stage itself overrides
    // the normal next step.
    switch (c.stage++) {
        case 0:
            c.dialog_seen = true;
            grab(c.options ? "slicer-options" : "slicer-dialog");
            {
                Str255 title;
                GetWTitle(GetDialogWindow(d), title);
                c.title = std::string(reinterpret_cast<const char*>(title + 1), title[0]);
            }
            c.shown = check_shown_texts(d);
            check_say("the slicer dialog \"" + c.title + "\" shows: " + c.shown);
            click_item(d, kToolColumns);
            return;
        case 1: click_document(doc, column, 100); return;
        case 2:
            // The second opening needs no horizontal line and no slice settings. Its stages run 0,
            // 1, 2, then 6, then 50, which falls to the default case and presses OK.
            if (c.options) {
                c.stage = 6;
                return;
            }
            click_item(d, kToolRows);
            return;
        // Only the vertical place matters for a horizontal line; it divides the document at row
        // 60.
        case 3: click_document(doc, 180, kFirstRow); return;
        case 4:
            grab("slicer-lines");
            check_say("after the clicks the dialog shows: " + check_shown_texts(d));
            click_item(d, kToolSelect);
            return;
        case 5:
            // The slice right of the vertical line and below the horizontal one.
            click_document(doc, kFirstColumn + 30, kFirstRow + 30);
            return;
        case 6:
            if (!c.options) {
                // These fields belong to the slice picked in the stage before, so the picking has
                // to come first.
                retype(d, kName, kTypedName);
                retype(d, kLink, kTypedLink);
                return;
            }
            c.stage = 50;
            return;
        case 7:
            // The new slice is a GIF slice: its options, left to the input again.
            gCheck->answers->AnswerByInput();
            // Opens a second dialog on top; from here front_dialog returns that one, and the next
            // stages act on it until its OK or Cancel.
            click_item(d, kOptionsButton);
            return;
        case 8: {
            const std::string t = window_title(d);
            grab("slicer-gif-options");
            // The preview shows the slice's bands: more than one colour inside its item.
            c.gif_title = t;
            ScreenPixels screen;
            // A failed grab gives 0 colours, which the final look reports as a preview without a
            // picture.
            c.gif_colours = GrabScreen(&screen) ? item_colours(screen, d, kGifPreview).size() : 0;
            check_say("the GIF options \"" + t + "\" show a preview of " + std::to_string(c.gif_colours) + " colours");
            click_item(d, kOk);
            return;
        }
        case 9:
            // The top left slice picked, then made a JPEG slice through the file-type pop-up.
            click_document(doc, 30, 30);
            return;
        case 10:
            // The choice is handed to the answerer before the click, because the click opens the
            // pop-up, which then waits for its answer.
            gCheck->answers->PickPopUpItem({"JPEG"});
            click_item(d, kFileType);
            return;
        case 11:
            gCheck->answers->AnswerByInput();
            click_item(d, kOptionsButton);
            return;
        case 12: {
            c.jpeg_title = window_title(d);
            grab("slicer-jpeg-options");
            // The preview shows the slice's two bands as the document window shows them, near
            // those colours: compression and the preview's own colour transform move them a little.
            ScreenPixels screen;
            const bool grabbed = GrabScreen(&screen);
            const std::vector<UInt32> seen = grabbed ? item_colours(screen, d, kJpegPreview) : std::vector<UInt32>{};
            // The two points lie in neighbouring bands of the picked slice. The reference colours
            // come from the screen and not from the painted values, so both sides of the
            // comparison have gone through the display.
            const UInt32 band_a = grabbed ? check_shown_pixel(screen, doc, 10, 12, 0) : 0;
            const UInt32 band_b = grabbed ? check_shown_pixel(screen, doc, 30, 12, 0) : 0;
            bool a = false, b = false;
            for (UInt32 v : seen) {
                a = a || check_near(v, band_a, 56);
                b = b || check_near(v, band_b, 56);
            }
            // The inequality rejects the case where both references read alike, as they do, both
            // being 0, when the grab failed.
            c.jpeg_bands = a && b && band_a != band_b;
            check_say("the document window shows the slice's bands as " + check_hex(band_a) + " and " + check_hex(band_b));
            check_say("the JPEG options \"" + c.jpeg_title + "\" show a preview of " + std::to_string(seen.size()) +
                      " colours" + (c.jpeg_bands ? ", the slice's two bands among them" : ""));
            click_item(d, kJpegLow);
            return;
        }
        case 13:
            click_item(d, kJpegProgressive);
            return;
        case 14:
            grab("slicer-jpeg-low");
            check_say("the JPEG options after Low and Progressive show: " + check_shown_texts(d));
            click_item(d, kOk);
            return;
        case 15:
            // Opened again, another preset chosen and cancelled: the slice keeps Low.
            gCheck->answers->AnswerByInput();
            // Cancel is proved only at the end, when the record still has to hold the low preset
            // although High was chosen here.
            click_item(d, kOptionsButton);
            return;
        case 16:
            click_item(d, kJpegHigh);
            return;
        case 17:
            click_item(d, kCancel);
            return;
        case 18:
            // The export dialog on the input: its boxes looked at, its page chosen in an empty
            // folder, then Export.
            gCheck->answers->AnswerByInput();
            click_item(d, kExportButton);
            return;
        case 19: {
            c.export_title = window_title(d);
            ScreenPixels screen;
            if (GrabScreen(&screen)) {
                WritePixelsPNG(screen, c.folder + "/slicer-export.png");
                // Adds one for each of the three consecutive box items that shows its frame and
                // title, so the wanted total is 3.
                for (short item : {kExportFirstBox, short(kExportFirstBox + 1), short(kExportFirstBox + 2)})
                    c.export_boxes += check_titled_frame_shown(screen, check_dialog_item_box(d, item));
            }
            // The folder is emptied first, so files of an earlier run cannot pass for this export.
            const std::string folder = c.folder + "/web";
            check_run_command("rm -rf '" + folder + "' && mkdir -p '" + folder + "'");
            // The answer for the save dialog is set before the click that brings that dialog up.
            c.answers->SaveAs(folder + "/page.html");
            click_item(d, kExportPage);
            return;
        }
        case 20: click_item(d, kOk); return;
        default:
            grab(c.options ? "slicer-options-line" : "slicer-named");
            check_say("before OK the dialog shows: " + check_shown_texts(d));
            click_item(d, kOk);
            // A timer call that still finds the dialog in front comes back to this case and
            // presses OK once more.
            c.stage = 100;
            return;
    }
}

// Must be called before the menu pick: the dialog's own loop holds the program until it is closed,
// and only a timer already installed can act in it.
void start_dialog(bool options) {
    gCheck->options = options;
    gCheck->stage = 0;
    gCheck->fires = 0;
    // Cleared so that the second dialog cannot be taken as seen on the strength of the first.
    gCheck->dialog_seen = false;
    // Holds the tick clock at the present count while the script runs; end_dialog gives the real
    // clock back.
    TestSetTickCount(TickCount());
    InstallEventLoopTimer(GetMainEventLoop(), 2.0 / 60, 2.0 / 60, NewEventLoopTimerUPP(drive), nullptr, &g_timer);
}

void end_dialog() {
    // unseen calls this after each step, and steps without a dialog have no timer, so they leave
    // here without a complaint.
    if (!g_timer) return;
    RemoveEventLoopTimer(g_timer);
    g_timer = nullptr;
    TestUseRealClock();
    need(gCheck->dialog_seen, "the slicer dialog never showed");
}

void pick(const std::string& title, const std::vector<std::string>& path) {
    if (!check_pick_menu_by_input(gCheck->answers, title, path)) check_fail(*gCheck, "image slicer", "no " + title + " menu");
}

void run(canvas* doc, int step) {
    // Cleared before the action and not in unseen, because the timer adds its findings between the
    // two.
    gCheck->unseen.clear();
    switch (step) {
        case kNew:
            // The size is offered before the menu pick that uses it. All later coordinates assume
            // this document of 320 by 240 pixels.
            check_offer_new_size(320, 240);
            if (!check_pick_menu(gCheck->answers, "File", "New...")) check_fail(*gCheck, "image slicer", "no File menu");
            break;
        case kPaint: paint_bands(doc); break;
        case kSlice:
            // No layer current: the slicer layer covers the whole document.
            set_floating_picture(doc, nullptr);
            start_dialog(false);
            pick("Layers", {"Dynamic Plugins", "Image Slicer"});
            break;
        case kOptions:
            // Options works on the current layer, so the slicer layer is made current first.
            set_floating_picture(doc, slicer_layer(doc));
            start_dialog(true);
            pick("Layers", {"Options"});
            break;
        case kUndo: check_pick_menu(gCheck->answers, "Edit", check_undo_item()); break;
        case kRedo: check_pick_menu(gCheck->answers, "Edit", check_redo_item()); break;
        case kSave: {
            // Taken before saving, as the original that the reopened layer's record is compared
            // with byte for byte.
            gCheck->record = record_of(slicer_layer(doc));
            const std::string saved = gCheck->folder + "/image-slicer.rif";
            // A file left by an earlier run is removed, so that the one opened later must have
            // been written by this step.
            std::remove(saved.c_str());
            if (!check_pick_menu(gCheck->answers, "File", "Save As...")) check_fail(*gCheck, "image slicer", "no File menu");
            gCheck->answers->SaveAs(saved);
            break;
        }
        case kClose: check_pick_menu(gCheck->answers, "File", "Close"); break;
        case kReopen:
            check_pick_menu(gCheck->answers, "File", "Open...");
            gCheck->answers->OpenFiles({gCheck->folder + "/image-slicer.rif"});
            break;
        default: break;
    }
}

std::string unseen(canvas* doc, int step, const std::string& png) {
    // Stops the timer first, so that no stage runs while the results are being judged, and adds a
    // note if the dialog did not show.
    end_dialog();
    ScreenPixels screen;
    if (GrabScreen(&screen)) WritePixelsPNG(screen, png);
    if (gCheck->answers)
        for (const std::string& f : gCheck->answers->failures()) need(false, f);
    // Null in the steps before the layer exists or after the document is closed, so each test
    // below has to allow for it.
    cruiser_plugin* l = slicer_layer(doc);
    const std::vector<UInt8> r = record_of(l);
    switch (step) {
        case kSlice: {
            need(l != nullptr, "no slicer layer after OK");
            need(gCheck->title == "Image Slicer", "the dialog's title is not shown");
            need(l && l->bounds.right - l->bounds.left == 320 && l->bounds.bottom - l->bounds.top == 240,
                 "the slicer layer does not cover the document");
            if (l)
                check_say("the layer at the lines: " + check_hex(own_pixel(l, kFirstColumn, 10)) + " " +
                          check_hex(own_pixel(l, kFirstColumn - 1, 10)) + " " + check_hex(own_pixel(l, 10, kFirstRow)) +
                          " " + check_hex(own_pixel(l, 10, kFirstRow - 1)) + " beside them " + check_hex(own_pixel(l, 30, 30)));
            const bool lines = l && column_shown(l, kFirstColumn) && row_shown(l, kFirstRow);
            need(lines, "the layer does not show the clicked lines dashed");
            if (lines) check_say("OK left the layer showing the vertical and horizontal lines dashed");
            // Both texts are looked for as plain bytes in the packed record, which shows that OK
            // stored them with the layer and not just in the dialog.
            const bool texts = holds(r, kTypedName) && holds(r, kTypedLink);
            need(texts, "the typed name and link are not in the layer's grid");
            if (texts) check_say("the slice keeps the typed name \"sky\" and link \"a.org/b\"");
            need(gCheck->gif_title == "Slice GIF Options", "the GIF options did not show");
            check_say("the export dialog \"" + gCheck->export_title + "\" shows " +
                      std::to_string(gCheck->export_boxes) + " titled boxes");
            need(gCheck->export_title == "Export Slices" && gCheck->export_boxes == 3,
                 "the export dialog does not show its three titled boxes");
            const std::string web = gCheck->folder + "/web";
            // The exported files are read by ImageMagick, a reader independent of the program. It
            // prints name, format, width and height for the GIF files, and format, size, interlace
            // and quality for the JPEG.
            const std::string read = check_run_command("cd '" + web + "' && /usr/bin/identify -format '%f %m %w %h\\n' *.gif");
            const std::string jpeg = check_run_command("cd '" + web + "' && /usr/bin/identify -format '%m %w %h %[interlace] %Q\\n' *.jpg");
            const std::string page = check_run_command("cat '" + web + "/page.html'");
            check_say("ImageMagick read the exported slices: " + read);
            check_say("ImageMagick read the JPEG slice: " + jpeg);
            // Lines at column 120 and row 60 cut 320 by 240 into slices of 120x60, 200x60, 120x180
            // and 200x180. The first became the JPEG, the last is the named one, and all but the
            // JPEG must be GIF files.
            for (const char* expected : {"sky.gif GIF 200 180", "200 60", "120 180"})
                need(read.find(expected) != std::string::npos, std::string("no exported slice ") + expected);
            // Progressive, and written at the low preset's quality.
            need(jpeg.rfind("JPEG 120 60 JPEG 25", 0) == 0, "the JPEG slice was not exported with its options: " + jpeg);
            need(gCheck->jpeg_title == "Slice JPEG Options", "the JPEG options did not show");
            need(gCheck->jpeg_bands, "the JPEG options' preview does not show the slice's colours");
            // The packed JPEG record: quality 0.25 and smoothing 0 as big-endian floats, progressive.
            const std::vector<UInt8> jpeg_record{0x3E, 0x80, 0, 0, 0, 0, 0, 0, 1};
            need(holds(r, jpeg_record), "the slice's JPEG options in the layer's grid are not quality 25% progressive (or Cancel changed them)");
            if (holds(r, jpeg_record)) check_say("the layer's grid keeps the JPEG slice at quality 25%, progressive");
            need(page.find("sky.gif") != std::string::npos && page.find("a.org/b") != std::string::npos,
                 "the exported page does not show the named and linked slice");
            if (page.find("sky.gif") != std::string::npos) check_say("the exported page places sky.gif with its link");
            // The picked slice spans several painted bands, so a preview with fewer than two
            // colours cannot be showing it.
            need(gCheck->gif_colours >= 2, "the GIF options' preview shows no picture");
            break;
        }
        case kOptions:
            // The column at 200 was added by the second dialog alone, so it tells the new grid
            // from the old one in this step and the two after it.
            need(l && column_shown(l, kSecondColumn), "Options did not add the second vertical line");
            need(check_undo_item().find("Image Slicer") != std::string::npos, "no undo step: " + check_undo_item());
            if (l && column_shown(l, kSecondColumn)) check_say("Options added a line with the undo step " + check_undo_item());
            break;
        case kUndo:
            // The first line must still be there too; otherwise a layer that had lost its whole
            // grid would pass as undone.
            need(l && !column_shown(l, kSecondColumn) && column_shown(l, kFirstColumn),
                 "Undo did not give back the grid before Options");
            if (l && !column_shown(l, kSecondColumn)) check_say("Undo restored the grid with one vertical line");
            break;
        case kRedo:
            need(l && column_shown(l, kSecondColumn), "Redo did not bring the second line back");
            if (l && column_shown(l, kSecondColumn)) check_say("Redo restored the grid with two vertical lines");
            break;
        case kReopen: {
            // The layer's clear pixels show the picture beneath, not black.
            const UInt32 under = check_canvas_pixel(doc, 30, 30) & 0xFFFFFF, shown = check_shown_pixel(screen, doc, 30, 30, 0);
            need(check_near(shown, under, 8), "the screen shows " + check_hex(shown) + " beside the lines, not the picture's " + check_hex(under));
            if (check_near(shown, under, 8)) check_say("the picture shows through the slicer layer beside its lines");
            if (l)
                check_say("the reopened layer at the lines: " + check_hex(own_pixel(l, kFirstColumn, 10)) + " " +
                          check_hex(own_pixel(l, kSecondColumn, 10)) + " " + check_hex(own_pixel(l, 10, kFirstRow)));
            // An empty record is refused, since two empty ones would compare equal if the layer's
            // data had been absent both times.
            const bool same = l && r == gCheck->record && !r.empty();
            need(same, "the slicer layer's grid did not come back byte for byte");
            need(l && column_shown(l, kFirstColumn) && column_shown(l, kSecondColumn) && row_shown(l, kFirstRow),
                 "the reopened layer does not show its grid");
            if (same) check_say("the slicer layer came back with its grid");
            break;
        }
        default: break;
    }
    return gCheck->unseen;
}

void finish() { check_finish(*gCheck, "image slicer"); }

const CheckSteps kSteps{"image-slicer", kSaid, kStepCount, run, unseen, finish, kReopen};

// The shared driver decides at each wait whether to start a step, look at it or finish.
void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void prepare_image_slicer_check(const std::string& installation) {
    // Points the plug-in host at the installation's own plug-in folder, from which the Image
    // Slicer command is to come.
    set_plugin_folder_for_checks(installation + "/" + kPluginFolderName);
}

void start_image_slicer_check(const std::string& folder) {
    // Static, because the wait observer and the dialog timer reach it through gCheck long after
    // this call has returned.
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

// False before the start and while steps remain, even if nothing has failed so far.
bool image_slicer_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
