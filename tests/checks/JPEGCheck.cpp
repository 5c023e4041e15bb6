/*
 * Drives the program through making, painting, saving and reopening a JPEG, and judges the result
 * on the screen and with outside tools. The shared step runner, called at each main-loop wait,
 * uses run() to start a step and unseen() to collect what that step failed to show. While the
 * options dialog's modal loop runs, a timer calls drive(), which moves through its own stages and
 * leaves its complaints in the shared Check for unseen() to report. The steps depend on their
 * order: paint() records the composite, size and link that the later steps compare with, and the
 * file tests and the reopening need the JPEG that Save As wrote.
 */
#include "tests/checks/JPEGCheck.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "color/management/CMDocument.h"
#include "color/management/CMSettings.h"
#include "document/canvas/Canvas.h"
#include "document/compositing/Composite.h"
#include "document/layers/Cruiser.h"
#include "document/layers/LayerURLs.h"
#include "document/pictures/PictureMaker.h"
#include "fileio/formats/jpeg/JPEGFormat.h"
#include "fileio/formats/jpeg/JPEGOptions.h"
#include "palettes/classic/LegacySlider.h"
#include "platform/events/CarbonEvents.h"
#include "platform/events/Events.h"
#include "platform/qd/QDRects.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MacWindows.h"
#include "tests/checks/CheckSupport.h"

namespace {

// The order is the running order, and kSaid below must follow it. kFiles has no case in run(): its
// work is all in unseen(). kStepCount is also the step number that stands for a finished run.
enum { kNew, kPaint, kSaveAs, kFiles, kOpen, kNative, kStepCount };
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "the document is painted, at 150 pixels per inch, with a profile to embed and a layer whose web address is active",
    "File > Save As as JPEG opened the options dialog in the screen window, its preview showing the compressed "
    "picture; the image maps were turned on by clicks and an injected drag of the quality slider made the preview "
    "follow; OK saved",
    "ImageMagick, Pillow, djpeg and exiftool read the file with the document's size, resolution and profile, and the "
    "image maps beside it list the layer's area, the HTML one valid",
    "File > Open read a copy of the file back with its size, resolution and pixels",
    "File > Save As in the native format wrote a JPEG preview that djpeg reads",
};

// Holds an ampersand on purpose: the NCSA and CERN maps must carry it as it is, while the HTML map
// must write it as &amp;.
constexpr const char* kURL = "https://example.com/a?b=1&c=2";

// What drive() finds while the dialog is up, kept until unseen() handles the Save As step. The
// grab has meaning only when grabbed is true.
struct Phase {
    std::string unseen;
    ScreenPixels grab;
    bool grabbed = false;
};

// State shared by the step functions and the timer callback, which reach it through gCheck.
struct Check : CheckProgress {
    Phase dialog;
    // fires counts every timer call. stage is 0 until the first preview is checked, 1 after the
    // map boxes are clicked, 2 after the drag, 3 after the click on OK, and 4 once drive() has
    // stopped. wait counts the calls spent settling within a stage and is set back to 0 when
    // stages 1 and 2 begin.
    int fires = 0, stage = 0, wait = 0;
    // The preview's rebuild count before any injected click: the check boxes must leave it
    // unchanged and the drag must change it.
    int rebuilds_before = 0;
    std::vector<UInt32> first_preview;  // on the screen, before the drag
    std::vector<UInt32> original;       // the document's composite
    // The painted document's size, kept because later steps compare it with files and with another
    // open document.
    short width = 0, height = 0;
    std::string jpeg, copy, native;
    bool abort = false;
    EventLoopTimerRef timer = nullptr;
};
Check* gCheck = nullptr;

// Ends nothing by itself: it clears passed and says why, and the caller decides whether to go on.
void fail(const std::string& why) {
    gCheck->passed = false;
    check_say("jpeg check: " + why);
}

// Runs a shell command and returns its output. The error redirection is appended to the end, so in
// a pipeline it covers only the last command. When popen fails the result is empty and status
// keeps the caller's value.
std::string run_command(const std::string& command, int* status = nullptr) {
    std::string out;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    // This is the wait status as pclose gives it, so 0 means a normal exit with code 0; for a
    // pipeline it is that of the last command.
    const int s = pclose(p);
    if (status) *status = s;
    return out;
}

std::string shell_quoted(const std::string& path) { return "'" + path + "'"; }

// A file that cannot be opened gives an empty string, so the searches made in it later find
// nothing and are reported as missing content.
std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Fills the new document, gives it what the JPEG must carry (resolution, profile, a linked layer),
// then records the composite as the reference for the preview and the reopened copy.
void paint(canvas* doc) {
    std::vector<UInt32> row(size_t(doc->width));
    for (short y = 0; y < doc->height; ++y) {
        for (short x = 0; x < doc->width; ++x) {
            // Gradients with sharp checks in them: the compression shows at their edges.
            const bool check = ((x / 8) + (y / 8)) % 2 == 0;
            // Red grows to the right and blue downwards, while green jumps between 230 and 20
            // every 8 pixels. At x=0, y=0 the sum 0+0 is even and green is 230; at x=8, y=0 it is
            // 1 and green is 20.
            row[size_t(x)] = 0xFF000000u | UInt32((x * 255) / doc->width) << 16 |
                             UInt32(check ? 230 : 20) << 8 | UInt32((y * 255) / doc->height);
        }
        RIP_pb_put(doc->pd, y, 0, doc->width, row.data());
    }
    doc->resolution = 150;
    if (CMDocument* cm = doc->getCMDoc()) {
        cm->setProfile(getDefaultRGBProfilePath());
        cm->embedProfile() = true;
    }
    // A Rect is top, left, bottom, right, so this area runs from (30,20) to (130,80). The image
    // map tests in unseen() have these numbers written out, so change them together.
    const Rect r{20, 30, 80, 130};
    layer* l = make_floating_picture(doc, &r, 0x00FFFF00);
    if (!l) {
        fail("no layer");
        return;
    }
    l->bounds = r;
    // The origin makes up for where the layer's data begins, so that origin plus data_left is 30
    // and origin plus data_top is 20.
    l->origin_h = short(r.left - l->data_left);
    l->origin_v = short(r.top - l->data_top);
    l->opacity = 0xFFFF;
    l->layer_flags[kLayerOwnMaskUsed] = 1;
    // The ampersand in the name tests the escaping of the HTML map's alt text.
    l->name = TKVStringUTF8("Sky & sea");
    set_cruiser_url(l, TKVStringUTF8(kURL));
    l->flags |= kCruiserURLActive | kCruiserMapRectangle;
    doc->AppendChild(l);
    doc->Invalidate();
    gCheck->width = doc->width;
    gCheck->height = doc->height;
    // Taken only after the layer is appended, so the reference includes it, as the flattened JPEG
    // does.
    gCheck->original.assign(size_t(doc->width) * size_t(doc->height), 0);
    composite_start();
    for (short y = 0; y < doc->height; ++y)
        pb_get_composited(doc, y, 0, doc->width, gCheck->original.data() + size_t(y) * size_t(doc->width), false,
                          false, false);
}

// Turns a point in the dialog's coordinates into a screen point, which injected clicks and grabbed
// pixels need. LocalToGlobal works in the current port, so the dialog's port is set for the call
// and the former one is put back.
Point dialog_global(DialogRef d, short h, short v) {
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPortDialogPort(d);
    Point p{v, h};
    LocalToGlobal(&p);
    SetPort(saved);
    return p;
}

// Where a click on the item is aimed, in screen coordinates.
Point item_centre(DialogRef d, short item) {
    DialogItemType type = 0;
    Handle h = nullptr;
    Rect box{0, 0, 0, 0};
    GetDialogItem(d, item, &type, &h, &box);
    return dialog_global(d, short((box.left + box.right) / 2), short((box.top + box.bottom) / 2));
}

// A missing control counts as off, so a wrong item number shows up as a failed check.
bool box_on(DialogRef d, short item) {
    ControlRef c = nullptr;
    return GetDialogItemAsControl(d, item, &c) == noErr && c && GetControlValue(c) != 0;
}

// The preview as the screen shows it, and how many of its pixels are not what the decoded
// document gives there.
std::vector<UInt32> shown_preview(const ScreenPixels& s, DialogRef d, int* misses) {
    // Source is in the document's coordinates and destination in the dialog's. Pixels are paired
    // one to one from the two top left corners, with the size taken from source. Without a decoded
    // document, misses is -1, which also fails a test for 0.
    Rect source, destination;
    PreviewCtrl.PreviewRects(source, destination);
    const int w = source.right - source.left, h = source.bottom - source.top;
    std::vector<UInt32> out(size_t(w > 0 ? w : 0) * size_t(h > 0 ? h : 0));
    canvas* decoded = PreviewCtrl.decoded();
    *misses = decoded ? 0 : -1;
    std::vector<UInt32> line(size_t(w > 0 ? w : 0));
    for (int y = 0; y < h; ++y) {
        if (decoded) RIP_pb_get(decoded->pd, short(source.top + y), source.left, short(w), line.data());
        for (int x = 0; x < w; ++x) {
            const Point g = dialog_global(d, short(destination.left + x), short(destination.top + y));
            // The top byte is dropped so that only colour is compared. A point off the screen
            // reads as black rather than outside the grab.
            const UInt32 on = g.h >= 0 && g.v >= 0 && g.h < s.width && g.v < s.height ? s.at(g.h, g.v) & 0xFFFFFF : 0;
            out[size_t(y) * size_t(w) + size_t(x)] = on;
            if (decoded && !check_near(on, line[size_t(x)], 4)) ++*misses;
        }
    }
    return out;
}

// How far a shown preview is from the document, on average over every channel.
double distance(const std::vector<UInt32>& shown) {
    // The rectangles are asked for anew, so the shown pixels must come from the same part of the
    // document as the preview shows now. drive() relies on this when it measures the first preview
    // again after the drag.
    Rect source, destination;
    PreviewCtrl.PreviewRects(source, destination);
    const int w = source.right - source.left;
    double total = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
        // Unwinds the row-by-row index: with w = 100, i = 250 is column 50 of row 2. An empty
        // preview never enters the loop, so there is no division by a zero width.
        const int x = source.left + int(i % size_t(w)), y = source.top + int(i / size_t(w));
        const UInt32 a = shown[i], b = gCheck->original[size_t(y) * size_t(gCheck->width) + size_t(x)];
        for (int k : {0, 8, 16}) total += std::abs(int((a >> k) & 0xFF) - int((b >> k) & 0xFF));
    }
    // Three channels per pixel, so the result lies between 0 and 255 whatever the preview's size.
    return shown.empty() ? 0 : total / (3.0 * double(shown.size()));
}

std::string text_of(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
}

// The options dialog, driven from a timer while its modal loop runs.
void drive(EventLoopTimerRef, void*) {
    // Each call does at most one stage and returns, because injected input is handled only once
    // the dialog's loop runs again. The effect of a stage's clicks is therefore checked in the
    // next stage.
    Check& c = *gCheck;
    DialogRef d = jpeg_options_dialog();
    // At 0.05 s a call, 3000 calls are about 150 s, counted even while no dialog is open. Cancel
    // is clicked so that the modal loop can end, and stage 4 keeps this from happening twice.
    // Stage 3 counts as unfinished too, since the timer is removed when Save As is judged.
    if (++c.fires > 3000) {
        if (c.stage < 4) fail("the dialog's stages did not finish (stage " + std::to_string(c.stage) + ")");
        if (d && c.stage < 4) {
            const Point cancel = item_centre(d, kJPEGCancel);
            InjectMouse(kEventMouseDown, cancel.h, cancel.v);
            InjectMouse(kEventMouseUp, cancel.h, cancel.v);
        }
        c.stage = 4;
        return;
    }
    if (!d) return;
    Phase& p = c.dialog;
    switch (c.stage) {
        case 0: {  // the dialog with its first preview
            // The wait counts only calls that find a decoded preview, so the grab is made on the
            // fifth of them, giving the screen time to show it.
            if (!PreviewCtrl.decoded() || ++c.wait < 5) return;
            WindowRef w = GetDialogWindow(d);
            check_need(p.unseen, FrontWindow() == w && IsWindowVisible(w), "the dialog is not the front window");
            check_need(p.unseen, box_on(d, 5), "the button of quality 0.65 is not selected");
            ScreenPixels s;
            if (!GrabScreen(&s)) {
                check_need(p.unseen, false, "no screen grab");
                c.stage = 4;
                return;
            }
            WritePixelsPNG(s, c.folder + "/jpeg-dialog-before.png");
            int misses = 0;
            c.first_preview = shown_preview(s, d, &misses);
            check_say("jpeg check: before the drag the preview is " + text_of(distance(c.first_preview)) +
                      " from the document, " + std::to_string(misses) + " pixels not the decoded picture");
            check_need(p.unseen, misses == 0 && !c.first_preview.empty(),
                       std::to_string(misses) + " preview pixels on the screen are not the decoded picture");
            // Must be read before the clicks below are injected, as stages 1 and 2 both compare
            // with it.
            c.rebuilds_before = PreviewCtrl.rebuilds();
            for (short item : {kJPEGNCSAMap, kJPEGCERNMap, kJPEGClientSideMap}) {
                const Point at = item_centre(d, item);
                InjectMouse(kEventMouseDown, at.h, at.v);
                InjectMouse(kEventMouseUp, at.h, at.v);
            }
            c.stage = 1;
            c.wait = 0;
            return;
        }
        case 1: {  // the maps on, the preview not rebuilt for them; then the drag
            if (++c.wait < 5) return;
            for (short item : {kJPEGNCSAMap, kJPEGCERNMap, kJPEGClientSideMap})
                check_need(p.unseen, box_on(d, item), "image map box " + std::to_string(item) + " is not on");
            // The maps do not alter the compressed picture, so turning them on must not cost a new
            // preview.
            check_need(p.unseen, PreviewCtrl.rebuilds() == c.rebuilds_before, "a check box rebuilt the preview");
            const slider* s = jpeg_options_slider(kJPEGQualitySlider);
            if (!s) {
                check_need(p.unseen, false, "no quality slider");
                c.stage = 4;
                return;
            }
            // The indicator and bar rectangles are in the dialog's coordinates; dialog_global()
            // makes them screen points for the drag.
            const Rect& ind = s->indicator_rect;
            const Point from = dialog_global(d, short((ind.left + ind.right) / 2), short((ind.top + ind.bottom) / 2));
            const Point to = dialog_global(d, short(s->bar_rect.left), short((ind.top + ind.bottom) / 2));
            InjectMouse(kEventMouseDown, from.h, from.v);
            // The drag goes half way, then 10 pixels past the bar's left end, to reach the lowest
            // value. With the indicator at 300 and the bar's left at 100, the mouse moves to 200
            // and then to 90, and is released there.
            InjectMouse(kEventMouseDragged, short((from.h + to.h) / 2), from.v);
            InjectMouse(kEventMouseDragged, short(to.h - 10), to.v);
            InjectMouse(kEventMouseUp, short(to.h - 10), to.v);
            c.stage = 2;
            c.wait = 0;
            return;
        }
        case 2: {  // the preview followed
            // Waits for a rebuild since stage 0, and only then counts the settling calls, so that
            // the grab does not show the old preview.
            if (PreviewCtrl.rebuilds() == c.rebuilds_before || !PreviewCtrl.decoded() || ++c.wait < 5) return;
            check_need(p.unseen, PreviewCtrl.quality() < 0.05f,
                       "the slider's quality is " + text_of(PreviewCtrl.quality()) + ", not near 0");
            check_need(p.unseen, box_on(d, 6), "the lowest quality's button is not selected after the drag");
            // Kept instead of written here: unseen() knows the path for the step's picture and
            // writes it after the dialog has closed.
            p.grabbed = GrabScreen(&p.grab);
            if (!p.grabbed) {
                check_need(p.unseen, false, "no screen grab");
            } else {
                int misses = 0;
                const std::vector<UInt32> after = shown_preview(p.grab, d, &misses);
                const double before_d = distance(c.first_preview), after_d = distance(after);
                check_say("jpeg check: after the drag the preview is " + text_of(after_d) + " from the document (" +
                          text_of(before_d) + " before), " + std::to_string(misses) +
                          " pixels not the decoded picture");
                check_need(p.unseen, misses == 0, std::to_string(misses) + " preview pixels are not the new picture");
                // Both limits must be passed. From a distance of 6 the new one must exceed 9; from
                // 0.4 the ratio would ask for only 0.6, so the second limit raises it to 1.4.
                check_need(p.unseen, after_d > before_d * 1.5 && after_d > before_d + 1,
                           "the preview did not show the lower quality");
            }
            // OK is clicked even after failed checks, so that the dialog closes and the run goes
            // on; the complaints wait in p.unseen.
            const Point ok = item_centre(d, kJPEGOK);
            InjectMouse(kEventMouseDown, ok.h, ok.v);
            InjectMouse(kEventMouseUp, ok.h, ok.v);
            c.stage = 3;
            return;
        }
        default: return;
    }
}

// Reads the document's own pixels without compositing layers, which suits a JPEG opened as a flat
// picture.
std::vector<UInt32> read_back(canvas* doc) {
    std::vector<UInt32> out(size_t(doc->width) * size_t(doc->height));
    for (short y = 0; y < doc->height; ++y)
        RIP_pb_get(doc->pd, y, 0, doc->width, out.data() + size_t(y) * size_t(doc->width));
    return out;
}

// Only starts a step; whether it worked is judged by unseen().
void run(canvas* doc, int step) {
    Check& c = *gCheck;
    switch (step) {
        case kNew: check_pick_menu(c.answers, "File", "New..."); break;
        case kPaint: paint(doc); break;
        case kSaveAs:
            c.jpeg = c.folder + "/picture.jpg";
            // An older file is removed first, so that finding one afterwards proves this save
            // wrote it.
            std::filesystem::remove(c.jpeg);
            check_pick_menu(c.answers, "File", "Save As...");
            c.answers->SaveAs(c.jpeg);
            // The layered document is flattened into the picture: confirmed.
            c.answers->PressButton(AskKind::Alert, 1);
            c.answers->AnswerByInput();
            // First fires after 0.05 s and then repeats until unseen() removes it. The timer is
            // kept in the Check for that purpose.
            InstallEventLoopTimer(GetMainEventLoop(), 0.05, 0.05, NewEventLoopTimerUPP(drive), nullptr, &c.timer);
            break;
        case kOpen: {
            // The copy's different name is how unseen() tells the reopened document from the
            // painted one.
            c.copy = c.folder + "/copy.jpg";
            // With an error code the copy does not throw; the check of the open document comes
            // later.
            std::error_code ec;
            std::filesystem::copy_file(c.jpeg, c.copy, std::filesystem::copy_options::overwrite_existing, ec);
            check_pick_menu(c.answers, "File", "Open...");
            c.answers->OpenFiles({c.copy});
            break;
        }
        case kNative:
            c.native = c.folder + "/copy.rif";
            std::filesystem::remove(c.native);
            check_pick_menu(c.answers, "File", "Save As...");
            c.answers->SaveAs(c.native);
            break;
        default: break;
    }
}

// Says the text of each alert met so far, and turns textless alerts and failed answers into
// complaints in out.
void said_alerts(std::string& out) {
    if (!gCheck->answers) return;
    for (const Asked& a : gCheck->answers->asked()) {
        if (a.kind != AskKind::Alert) continue;
        std::string text;
        for (const std::string& l : a.lines) text += (text.empty() ? "" : " / ") + l;
        check_say("jpeg check: the alert said: " + text);
        check_need(out, !text.empty(), "an alert showed no text");
    }
    for (const std::string& f : gCheck->answers->failures()) check_need(out, false, "answered: " + f);
}

// Collects the complaints about a step in out and writes its picture to png. Cases that return
// have dealt with their picture themselves; those that break get the grab at the end.
std::string unseen(canvas* doc, int step, const std::string& png) {
    Check& c = *gCheck;
    std::string out;
    switch (step) {
        case kPaint: break;
        case kSaveAs: {
            // Removed before anything is judged, so that drive() cannot run during the later
            // steps.
            if (c.timer) RemoveEventLoopTimer(c.timer);
            c.timer = nullptr;
            check_need(out, c.stage >= 3, "the dialog never got to its OK");
            if (!c.dialog.unseen.empty()) check_need(out, false, c.dialog.unseen);
            said_alerts(out);
            // The dialog is gone by now, so the picture is the one grabbed during stage 2 rather
            // than a new grab.
            if (c.dialog.grabbed) WritePixelsPNG(c.dialog.grab, png);
            check_need(out, std::filesystem::exists(c.jpeg), "no file " + c.jpeg);
            check_need(out, quality_float < 0.05f, "the quality chosen was not kept");
            return out;
        }
        case kFiles: {
            const std::string w = std::to_string(c.width), h = std::to_string(c.height);
            const std::string im = run_command("/usr/bin/identify -units PixelsPerInch -format '%w %h %x' " + shell_quoted(c.jpeg));
            check_say("jpeg check: ImageMagick: " + im);
            // Finding the text at position 0 makes this a test of how the output starts: a 640 by
            // 480 document must give "640 480 150".
            check_need(out, im.rfind(w + " " + h + " 150", 0) == 0, "ImageMagick read " + im);
            const std::string pil = run_command(
                "/usr/bin/python3 -c \"import sys; from PIL import Image; im = Image.open(sys.argv[1]); im.load(); "
                "print(im.size[0], im.size[1], int(round(im.info['dpi'][0])), len(im.info.get('icc_profile') or b''))\" " +
                shell_quoted(c.jpeg));
            check_say("jpeg check: Pillow: " + pil);
            // Asked with no buffer, for the length alone. Pillow must find an embedded profile of
            // exactly this many bytes, and 0 fails.
            const size_t profile = doc && doc->getCMDoc() ? doc->getCMDoc()->getProfileContent(nullptr, 0) : 0;
            check_need(out, pil.rfind(w + " " + h + " 150 " + std::to_string(profile), 0) == 0 && profile > 0,
                       "Pillow read " + pil);
            int status = -1;
            // A binary PNM begins with "P6" and then a line with the width and height, so 20 bytes
            // and two lines are enough to see the size.
            const std::string dj = run_command("djpeg -pnm " + shell_quoted(c.jpeg) + " | head -c 20 | head -n 2", &status);
            check_need(out, dj.find(w + " " + h) != std::string::npos, "djpeg read " + dj);
            const std::string ex = run_command("exiftool -s -s -s -ImageWidth -ImageHeight -XResolution "
                                               "-ResolutionUnit -ProfileDescription " + shell_quoted(c.jpeg));
            check_say("jpeg check: exiftool: " + ex);
            std::istringstream lines(ex);
            std::string l1, l2, l3, l4, l5;
            // With -s three times exiftool prints bare values, one a line in the order asked for;
            // a tag it leaves out would move the later ones up.
            std::getline(lines, l1), std::getline(lines, l2), std::getline(lines, l3), std::getline(lines, l4),
                std::getline(lines, l5);
            check_need(out, l1 == w && l2 == h && l3 == "150" && l4 == "inches" && !l5.empty(),
                       "exiftool read " + ex);
            // The maps' names are added to the whole file name, extension included, as in
            // picture.jpg.NCSA.map.
            const std::string ncsa = file_bytes(c.jpeg + ".NCSA.map"), cern = file_bytes(c.jpeg + ".CERN.map");
            const std::string html = file_bytes(c.jpeg + ".CS.htm");
            check_need(out, ncsa.find(std::string("rect ") + kURL + " 30,20 130,80") != std::string::npos,
                       "the NCSA map lacks the layer's area");
            check_need(out, cern.find(std::string("rectangle (30,20) (130,80) ") + kURL) != std::string::npos,
                       "the CERN map lacks the layer's area");
            // The ampersands of both the address and the layer's name must be escaped here, and
            // the corners are written as left, top, right, bottom.
            check_need(out, html.find("<area shape=\"rect\" href=\"https://example.com/a?b=1&amp;c=2\" "
                                      "coords=\"30,20,130,80\" alt=\"Sky &amp; sea\">") != std::string::npos,
                       "the HTML map lacks the layer's area");
            const std::string tidy = run_command("tidy -q -e " + shell_quoted(c.jpeg + ".CS.htm"), &status);
            check_say("jpeg check: tidy said " + std::string(tidy.empty() ? "nothing" : tidy));
            // tidy exits with 0 only when it has neither warnings nor errors, so a mere warning
            // fails the check.
            check_need(out, status == 0, "the HTML map is not valid: " + tidy);
            GrabScreenToPNG(png);
            return out;
        }
        case kOpen: {
            check_need(out, doc && std::string(doc->getFileName().StrGet()) == "copy.jpg", "the copy is not open");
            if (!doc || std::string(doc->getFileName().StrGet()) != "copy.jpg") break;
            check_need(out, doc->width == c.width && doc->height == c.height, "the copy's size is not the document's");
            // A small range, as the resolution may not come back as exactly 150 after being stored
            // and converted.
            check_need(out, doc->resolution > 149.9f && doc->resolution < 150.1f,
                       "the copy's resolution is " + text_of(doc->resolution));
            check_need(out, doc->getCMDoc() && doc->getCMDoc()->getProfileContent(nullptr, 0) > 0,
                       "the copy has no profile");
            // Saved at the lowest quality: near the document on average, not pixel for pixel.
            const std::vector<UInt32> back = read_back(doc);
            double total = 0;
            for (size_t i = 0; i < back.size() && i < c.original.size(); ++i)
                for (int k : {0, 8, 16}) total += std::abs(int((back[i] >> k) & 0xFF) - int((c.original[i] >> k) & 0xFF));
            // An empty picture gets 999, which fails the limit of 40 below.
            const double mean = back.empty() ? 999 : total / (3.0 * double(back.size()));
            check_say("jpeg check: the copy is " + text_of(mean) + " from the document on average");
            check_need(out, mean < 40, "the copy's pixels are not the document's");
            said_alerts(out);
            GrabScreenToPNG(png);
            return out;
        }
        case kNative: {
            const std::string data = file_bytes(c.native);
            check_need(out, !data.empty(), "no native file");
            // Looks for the first JPEG start marker in the file and the first end marker after it.
            // If there is no start, end takes the same "not found" value and the second search is
            // skipped.
            const size_t start = data.find("\xFF\xD8\xFF");
            const size_t end = start == std::string::npos ? start : data.find("\xFF\xD9", start);
            check_need(out, end != std::string::npos, "no JPEG preview in the native file");
            if (end != std::string::npos) {
                const std::string preview = c.folder + "/native-preview.jpg";
                // The end marker's two bytes are included: start 100 and end 5000 give 4902 bytes.
                // The unnamed stream closes at the end of the statement, so the file is complete
                // before djpeg reads it.
                std::ofstream(preview, std::ios::binary) << data.substr(start, end + 2 - start);
                int status = -1;
                const std::string dj = run_command("djpeg -pnm " + shell_quoted(preview) + " | head -c 20 | head -n 2", &status);
                // The search starts at 3 to pass the line break after "P6": for "P6", then "512
                // 384", it stops at the end of the second line.
                check_say("jpeg check: djpeg read the native file's preview: " + dj.substr(0, dj.find('\n', 3)));
                // The longer side is 512.
                const std::string longer = c.width >= c.height ? "512 " : " 512";
                // The space is part of the match: "512 " finds a width and " 512" a height.
                check_need(out, dj.rfind("P6", 0) == 0 && dj.find(longer) != std::string::npos,
                           "djpeg did not read the preview: " + dj);
            }
            GrabScreenToPNG(png);
            return out;
        }
        default: break;
    }
    GrabScreenToPNG(png);
    return out;
}

void finish() { check_finish(*gCheck, "jpeg"); }

const CheckSteps kSteps{"jpeg", kSaid, kStepCount, run, unseen, finish, kNew};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

// The Check is static because the wait and timer callbacks use it after this returns. gCheck is
// set before check_begin() is given at_wait, which dereferences it.
void start_jpeg_check(const std::string& folder) {
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

// False before the check starts. Reaching kStepCount is required as well, so a run that stopped
// early without a complaint does not pass.
bool jpeg_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
