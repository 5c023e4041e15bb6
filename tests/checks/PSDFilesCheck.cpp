/*
 * Drives the program through eight numbered steps and judges each by its effect on files, the
 * canvas and the screen. run() performs a step's action and unseen() returns what was missing
 * after it; kSteps hands both, with the sentences of kSaid, to the shared stepping code that
 * at_wait() calls. The two work on one Check object behind gCheck, which holds the folder, the
 * dialog answers and the canvas pixels remembered at kLayers for the comparison at kOpen. The
 * order matters, because later steps open files that earlier ones wrote.
 */
#include "tests/checks/PSDFilesCheck.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "core/KVStringUTF8.h"
#include "document/canvas/Canvas.h"
#include "document/layers/CruiserIterator.h"
#include "document/pictures/PictureMaker.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "tests/checks/CheckSupport.h"

namespace {

// The values index kSaid and are the cases of run() and unseen(), so a new step needs its sentence
// at the same position as well as its cases. kStepCount stays last: it sizes kSaid and is the step
// number that stands for a finished run.
enum { kNew, kLayers, kSave, kClose, kOpen, kSavePNG, kOpenPNG, kOpenCMYK, kStepCount };
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "colour stripes and three layers lie over the canvas, two in groups one inside the other",
    "File > Save As offered PSD and saved a PSD file whose groups psd-tools reads nested",
    "File > Close closed the document",
    "File > Open opened the PSD file with its layers",
    "File > Save As with the embed-profile box on saved an RGB PNG file that carries the profile",
    "File > Open opened the flat PNG file flat, without a layer",
    "File > Open opened a CMYK PSD file with its layer",
};

constexpr UInt32 kWhite = 0x00FFFFFF;
// None of the three is a colour stripe() gives, so a layer's pixel cannot be mistaken for the
// canvas under it.
constexpr UInt32 kBlock = 0x2060E0, kBar = 0xE02080, kDot = 0x30C030;
constexpr short kProfileBox = 5;

// psd-tools' listing of a file's layers: names, groups in brackets.
const char* const kPsdToolsListing =
    "import sys, psd_tools\n"
    "def walk(g):\n"
    "    return ','.join(l.name + ('[' + walk(l) + ']' if l.is_group() else '') for l in g)\n"
    "print(walk(psd_tools.PSDImage.open(sys.argv[1])))\n";
// psd-tools writes a 12 x 10 CMYK file of one layer "Ink" of magenta and yellow.
const char* const kPsdToolsCMYK =
    "import sys, psd_tools\n"
    "from PIL import Image\n"
    "from psd_tools.constants import ChannelID, Compression\n"
    "from psd_tools.psd import layer_and_mask as r\n"
    "n = 8 * 6\n"
    "planes = [(ChannelID.TRANSPARENCY_MASK, bytes([255]) * n), (ChannelID.CHANNEL_0, bytes([255]) * n),\n"
    "          (ChannelID.CHANNEL_1, bytes([55]) * n), (ChannelID.CHANNEL_2, bytes([0]) * n),\n"
    "          (ChannelID.CHANNEL_3, bytes([255]) * n)]\n"
    "psd = psd_tools.PSDImage.frompil(Image.new('CMYK', (12, 10), (0, 0, 0, 0)))._record\n"
    "rec = r.LayerRecord(top=2, left=3, bottom=8, right=11, name='Ink',\n"
    "                    channel_info=[r.ChannelInfo(i, len(d) + 2) for i, d in planes])\n"
    "data = r.ChannelDataList([r.ChannelData(Compression.RAW, d) for _, d in planes])\n"
    "psd.layer_and_mask_information.layer_info = r.LayerInfo(layer_count=1,\n"
    "    layer_records=r.LayerRecords([rec]), channel_image_data=r.ChannelImageData([data]))\n"
    "psd.write(open(sys.argv[1], 'wb'))\n";

// Runs a program text with python3 and returns what it printed, error messages included, so a
// failed import shows in the report. The text stands in single quotes for the shell, so a quote
// inside it is written as '\'': close, an escaped quote, open again. The 'CMYK' in kPsdToolsCMYK
// needs this.
std::string python(const char* program, const std::string& file) {
    std::string quoted;
    for (const char* p = program; *p; ++p) quoted += *p == '\'' ? std::string("'\\''") : std::string(1, *p);
    return check_run_command("/usr/bin/python3 -I -c '" + quoted + "' '" + file + "' 2>&1");
}

struct Check : CheckProgress {
    std::vector<UInt32> pixels;  // the canvas's as saved
};
// Null until start_psd_files_check() runs. The helpers below use it without a test, so they may
// run only after that.
Check* gCheck = nullptr;

void pick(const std::string& title, const std::string& item) {
    check_pick(*gCheck, "psd files", title, item);
}

// Cells 12 wide and 16 high, coloured by the sum of their column and row numbers. At x = 30, y =
// 20 that is 2 + 1 = 3, the fourth colour. Neighbouring cells differ both across and down, so an
// image read back a pixel off does not compare equal.
UInt32 stripe(int x, int y) {
    static const UInt32 colours[] = {0xC02020, 0x20A040, 0x2040C0, 0xE0C020};
    return colours[(x / 12 + y / 16) % 4];
}

std::string file(const char* name) { return gCheck->folder + "/" + name; }

// Makes a layer of one colour covering r and returns it unattached: the caller appends it to the
// document or a group. On null the caller leaves the layer out, and the listings in unseen() then
// miss it.
layer* solid(canvas* doc, const Rect& r, UInt32 colour, const char* name) {
    layer* l = make_floating_picture(doc, &r, 0xFF000000);
    if (!l) return nullptr;
    l->bounds = r;
    // The picture's data may begin inside its buffer, so the origin is set back by that much. If
    // data_left were 4 and r.left 100, the origin would be 96 and buffer column 4 would fall on
    // canvas column 100.
    l->origin_h = short(r.left - l->data_left);
    l->origin_v = short(r.top - l->data_top);
    l->opacity = 0xFFFF;
    l->name.FromCPtr(name);
    std::vector<UInt32> row(size_t(r.right - r.left), colour);
    for (short y = 0; y < r.bottom - r.top; ++y)
        RIP_pb_put(l->pd, short(l->data_top + y), l->data_left, short(row.size()), row.data());
    return l;
}

// Only acts; whether the step worked is judged in unseen(). The answers are given in the order in
// which the dialogs will ask. The document is used at kLayers alone, which needs the one kNew
// made.
void run(canvas* doc, int step) {
    switch (step) {
        case kNew:
            pick("File", "New...");
            break;
        case kLayers: {
            std::vector<UInt32> row(size_t(doc->width));
            for (short y = 0; y < doc->height; ++y) {
                for (int x = 0; x < doc->width; ++x) row[size_t(x)] = stripe(x, y) | 0xFF000000u;
                RIP_pb_put(doc->pd, y, 0, doc->width, row.data());
            }
            // A Rect is top, left, bottom, right: this one starts at column 100, row 60, and
            // layer_list() prints it as @100,60.
            if (layer* block = solid(doc, Rect{60, 100, 120, 180}, kBlock, "Block"))
                doc->AppendChild(block);
            // Each if guards its own part, so a layer that cannot be made does not stop the rest
            // from being built.
            if (cruiser_group* g = make_empty_cruiser_group(nullptr, TKVStringUTF8("Bars"))) {
                doc->AppendChild(g);
                if (layer* bar = solid(doc, Rect{140, 40, 160, 240}, kBar, "Bar")) g->AppendChild(bar);
                if (cruiser_group* inner = make_empty_cruiser_group(nullptr, TKVStringUTF8("Inner"))) {
                    g->AppendChild(inner);
                    if (layer* dot = solid(doc, Rect{20, 20, 40, 40}, kDot, "Dot")) inner->AppendChild(dot);
                }
            }
            // The pixels and layers were put in directly and not by a command, so the change mark
            // and the redraw are asked for here. unseen() looks for Block on the screen.
            doc->changed = true;
            doc->Invalidate();
            break;
        }
        case kSave:
            // A file left by an earlier run is removed first, so that what unseen() reads can only
            // come from this save.
            std::remove(file("layers.psd").c_str());
            pick("File", "Save As...");
            gCheck->answers->SaveAs(file("layers.psd"));
            break;
        case kClose:
            pick("File", "Close");
            break;
        case kOpen:
            pick("File", "Open...");
            gCheck->answers->OpenFiles({file("layers.psd")});
            break;
        case kSavePNG: {
            std::remove(file("flat.png").c_str());
            pick("File", "Save As...");
            // Built by hand because this answer has to click a box in the dialog besides giving
            // the path.
            Answer save;
            save.kind = AskKind::PutFile;
            save.paths = {file("flat.png")};
            save.clicks = {kProfileBox};
            gCheck->answers->Then(save);
            // The layers are flattened in the file, as the caution asks first.
            gCheck->answers->PressButton(AskKind::Alert, 1);
            break;
        }
        case kOpenPNG: {
            // A copy: the saved file is the open document's, which opening would bring forward.
            std::error_code ec;
            // With an error_code a failed copy does not throw out of the main loop's wait.
            std::filesystem::copy_file(file("flat.png"), file("flat-copy.png"),
                                       std::filesystem::copy_options::overwrite_existing, ec);
            pick("File", "Open...");
            gCheck->answers->OpenFiles({file("flat-copy.png")});
            break;
        }
        case kOpenCMYK:
            // The program prints nothing when it works, so text here tells why the file is
            // missing. It must have been written before File > Open asks for it.
            check_say("  psd-tools: " + python(kPsdToolsCMYK, file("cmyk.psd")));
            pick("File", "Open...");
            gCheck->answers->OpenFiles({file("cmyk.psd")});
            // The file names no profile: the CMYK question's defaults are taken.
            gCheck->answers->PressButton(AskKind::Dialog, 1);
            break;
        default:
            break;
    }
}

// Joins the lines of the dialogs of one kind asked so far, so that one find() searches them all.
// Empty when nothing was asked.
std::string asked_lines(AskKind kind) {
    std::string shown;
    if (gCheck->answers)
        for (const Asked& a : gCheck->answers->asked())
            if (a.kind == kind)
                for (const std::string& l : a.lines) shown += l + " | ";
    return shown;
}

// Pixel x, y lies at y * width + x. The top byte is cleared, so that only colours are compared
// after the round trip through the file.
std::vector<UInt32> canvas_pixels(canvas* doc) {
    std::vector<UInt32> out(size_t(doc->width) * size_t(doc->height));
    for (short y = 0; y < doc->height; ++y)
        RIP_pb_get(doc->pd, y, 0, doc->width, out.data() + size_t(y) * size_t(doc->width));
    for (UInt32& p : out) p &= 0x00FFFFFF;
    return out;
}

// Describes the layers in one string that can be compared whole: a group by its name, an image by
// name, left and top, as in "group Bars; Bar@40,140; ". An empty string means a flat document.
std::string layer_list(canvas* doc) {
    std::string out;
    CruiserIterator it(&doc->children, true, true);
    while (cruiser* c = it.next_item()) {
        char place[64];
        std::snprintf(place, sizeof place, "@%d,%d", c->bounds.left, c->bounds.top);
        out += std::string(c->kind == kCruiserGroup ? "group " : "") + c->name.StrGet() +
               (c->kind == kCruiserGroup ? "" : place) + "; ";
    }
    return out;
}

// Returns what is missing after a step, gathered by need(). The screen is grabbed and written
// before the step's own tests, so there is a picture to look at when they fail. doc is null when
// no document is open, as kClose wants it, so the tests guard against that.
std::string unseen(canvas* doc, int step, const std::string& png) {
    ScreenPixels screen;
    const bool grabbed = GrabScreen(&screen);
    if (grabbed) WritePixelsPNG(screen, png);
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    need(grabbed, "no screen grab");
    // A dialog that was not answered as planned counts against the step even when its result looks
    // right.
    if (gCheck->answers)
        for (const std::string& f : gCheck->answers->failures()) need(false, f);
    switch (step) {
        case kLayers:
            need(doc && check_shown_pixel(screen, doc, 140, 90, kWhite) == kBlock, "the block on the screen");
            if (doc) gCheck->pixels = canvas_pixels(doc);
            break;
        case kSave: {
            const std::string offered = asked_lines(AskKind::PutFile);
            check_say("  the Save dialog offered: " + offered);
            need(offered.find("8BPS") != std::string::npos || offered.find("PSD") != std::string::npos,
                 "the PSD kind offered");
            std::FILE* f = std::fopen(file("layers.psd").c_str(), "rb");
            char head[4] = {};
            // False for a missing file and for one shorter than four bytes. The head has no
            // closing zero, so the string below is made with its length.
            const bool read = f && std::fread(head, 1, 4, f) == 4;
            if (f) std::fclose(f);
            need(read && std::string(head, 4) == "8BPS", "a PSD file written");
            need(doc && std::string(doc->getFileName().StrGet()) == "layers.psd",
                 "the document named after it");
            const std::string listed = python(kPsdToolsListing, file("layers.psd"));
            check_say("  psd-tools read: " + listed);
            // psd-tools lists the flat canvas as a layer named Background, and print() adds the
            // newline. A Python error message differs from this text too, so it also fails here.
            need(listed == "Background,Block,Bars[Bar,Inner[Dot]]\n", "psd-tools reads the groups nested");
            break;
        }
        case kSavePNG: {
            need(doc && std::string(doc->getFileName().StrGet()) == "flat.png", "the document named flat.png");
            const std::string kind = check_run_command("/usr/bin/pngcheck -v '" + file("flat.png") + "' 2>&1");
            need(kind.find("24-bit RGB,") != std::string::npos, "an RGB PNG file: " + kind);
            const std::string profile =
                check_run_command("/usr/bin/exiftool -s -s -s -ProfileDescription '" + file("flat.png") + "' 2>&1");
            check_say("  exiftool read the profile: " + profile);
            // The missing first letter lets the search match both "Error" and "error".
            need(!profile.empty() && profile.find("rror") == std::string::npos, "exiftool finds the profile");
            break;
        }
        case kOpenPNG: {
            need(doc && std::string(doc->getFileName().StrGet()) == "flat-copy.png", "the document named after the file");
            if (!doc) break;
            need(!doc->IsHidden() && layer_list(doc).empty(), "the layers read: " + layer_list(doc));
            break;
        }
        case kOpenCMYK: {
            need(doc && std::string(doc->getFileName().StrGet()) == "cmyk.psd", "the document named after the file");
            if (!doc) break;
            const std::string layers = layer_list(doc);
            check_say("  the layers read: " + layers);
            // Left 3 and top 2 are what kPsdToolsCMYK gives its layer record.
            need(layers == "Ink@3,2; ", "the CMYK file's layer");
            break;
        }
        case kClose:
            need(doc == nullptr, "no document left");
            break;
        case kOpen: {
            need(doc && std::string(doc->getFileName().StrGet()) == "layers.psd",
                 "the document named after the file");
            if (!doc) break;
            const std::string layers = layer_list(doc);
            check_say("  the layers read: " + layers);
            need(layers == "Block@100,60; group Bars; Bar@40,140; group Inner; Dot@20,20; ",
                 "the layers, groups and places");
            need(canvas_pixels(doc) == gCheck->pixels, "the canvas's pixels");
            int shown = 0;
            // Columns 110 to 149 cross Block in row 90 and Bar in row 150, 80 places in all. 76
            // are enough, so four may show something else.
            for (int x = 0; x < 40; ++x) shown += check_shown_pixel(screen, doc, 110 + x, 90, kWhite) == kBlock;
            for (int x = 0; x < 40; ++x) shown += check_shown_pixel(screen, doc, 110 + x, 150, kWhite) == kBar;
            check_say("  " + std::to_string(shown) + " of 80 layer pixels looked at shown");
            need(shown >= 76, "the layers on the screen");
            break;
        }
        default:
            break;
    }
    return out;
}

void finish() { check_finish(*gCheck, "psd files"); }

const CheckSteps kSteps{"psd-files", kSaid, kStepCount, run, unseen, finish, kOpen};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

// The object is static because gCheck and the wait callback use it after this function has
// returned.
void start_psd_files_check(const std::string& folder) {
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

// The step is tested as well, so a run that stopped before its last step does not count as passed.
bool psd_files_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
