#include "tests/checks/DocumentPreviewsCheck.h"

#include <cstdio>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "app/hosts/TonalDialogsHost.h"
#include "document/canvas/Canvas.h"
#include "effects/frame/EffectFrame.h"
#include "palettes/classic/LegacySlider.h"
#include "platform/events/CarbonEvents.h"
#include "platform/ui/Dialogs.h"
#include "tests/checks/CheckSupport.h"
#include "tests/support/platform/ScreenTesting.h"

namespace {

constexpr const char* kName = "document previews";

// The dialogs driven, each from the Effects menu; its first slider is dragged.
struct Previewed {
    const char* name;
    std::vector<std::string> path;
};
const Previewed kDialogs[] = {
    {"Brightness/Contrast", {"Tonal Control", "Brightness/Contrast..."}},
    {"Sharpen", {"Focus", "Sharpen"}},
    {"Adjust Colors", {"Tonal Control", "Adjust Colors"}},
    {"Glass Distortion", {"Focus", "Glass Distortion"}},
};
constexpr int kDialogCount = int(sizeof kDialogs / sizeof kDialogs[0]);

enum { kNew, kPaint, kImpasto, kFirstDialog, kStepCount = kFirstDialog + kDialogCount };
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "bands of colour with hard edges were painted",
    "a Broad Impasto stroke was painted over them",
    "Brightness/Contrast: its slider dragged and held moved the document's shown pixels; Cancel put them back",
    "Sharpen: its slider dragged and held moved the document's shown pixels; Cancel put them back",
    "Adjust Colors: its slider dragged and held moved the document's shown pixels; Cancel put them back",
    "Glass Distortion: its slider dragged and held moved the document's shown pixels; Cancel put them back",
};

// The document's points read on the screen: a grid over the picture.
constexpr int kGrid = 40;

struct Check : CheckProgress {
    CheckDialogDriver driver;
    bool seen = false;        // the dialog came
    bool released = false;    // the drag's button let go
    std::vector<UInt32> own;  // the document's pixels before the dialog
    // The grid as the screen showed it before the dialog, as the dialog opened, with the
    // slider held, and after Cancel; 0xFFFFFFFF where the window did not show the point.
    std::vector<UInt32> before, opened, held, after;
};
Check* gCheck = nullptr;

void fail(const std::string& why) { check_fail(*gCheck, kName, why); }

std::vector<UInt32> pixels(canvas* doc) {
    std::vector<UInt32> out(size_t(doc->width) * size_t(doc->height));
    for (short y = 0; y < doc->height; ++y)
        RIP_pb_get(doc->pd, y, 0, doc->width, out.data() + size_t(y) * size_t(doc->width));
    return out;
}

// The grid as the screen shows it now, nothing repainted for the look.
std::vector<UInt32> shown_grid(canvas* doc) {
    std::vector<UInt32> out;
    ScreenPixels screen;
    if (!doc || !GrabScreenAsPutOut(&screen)) return out;
    for (int gy = 1; gy < kGrid; ++gy)
        for (int gx = 1; gx < kGrid; ++gx)
            out.push_back(check_unhidden_pixel(screen, doc, doc->width * gx / kGrid, doc->height * gy / kGrid));
    return out;
}

// Points the two grids both show that differ by more than a rounding.
int moved(const std::vector<UInt32>& a, const std::vector<UInt32>& b, int* compared) {
    int n = 0;
    *compared = 0;
    for (size_t k = 0; k < a.size() && k < b.size(); ++k) {
        if (a[k] == 0xFFFFFFFFu || b[k] == 0xFFFFFFFFu) continue;
        ++*compared;
        n += !check_near(a[k], b[k], 2);
    }
    return n;
}

DialogRef open_dialog() {
    if (DialogRef t = tonal_dialog()) return t;
    return effect_dialog();
}

// From inside the dialog's modal loop, a stage every 16 ticks: the grid read as it opened, the
// first slider pressed and dragged, the grid read with the button still down, the release,
// Cancel.
void stage(DialogRef d, int n) {
    Check& c = *gCheck;
    canvas* doc = check_document();
    c.seen = true;
    switch (n) {
        case 0:
            c.opened = shown_grid(doc);
            return;
        case 1: {
            const slider* s = check_first_dialog_slider(d);
            if (!s) {
                fail("the dialog has no slider");
                c.released = true;
                return;
            }
            // From the thumb a third of the track toward its farther end.
            const Point from = check_slider_point(d, s, s->value_ptr ? *s->value_ptr : s->min_value);
            const short third = short(s->track_length / 3);
            const short dh = short(s->indicator_pos < s->track_length / 2 ? third : -third);
            InjectMouse(kEventMouseDown, from.h, from.v);
            for (int i = 1; i <= 4; ++i) InjectMouse(kEventMouseDragged, short(from.h + dh * i / 4), from.v);
            return;
        }
        case 2: {
            // The button is still down: what the document shows now, the slider's tracking
            // running.
            c.held = shown_grid(doc);
            GrabScreenToPNG(c.folder + "/held" + std::to_string(c.step) + ".png");
            Point at{0, 0};
            GetGlobalMouse(&at);
            InjectMouse(kEventMouseUp, at.h, at.v);
            c.released = true;
            return;
        }
        case 3:
            check_click(check_dialog_item_centre(d, 2));
            return;
        default:
            return;
    }
}

void start_dialog(canvas* doc, const Previewed& p) {
    Check& c = *gCheck;
    c.own = pixels(doc);
    c.before = shown_grid(doc);
    c.opened.clear();
    c.held.clear();
    c.after.clear();
    c.seen = c.released = false;
    c.driver.dialog = open_dialog;
    c.driver.stage = stage;
    c.driver.stuck = [] { fail("the dialog's stages did not finish"); };
    check_start_driving(c.driver, c.answers);
    if (!check_pick_menu_by_input(c.answers, "Effects", p.path)) fail("no Effects menu in the menu bar");
}

void paint(canvas* doc) {
    std::vector<UInt32> row(size_t(doc->width));
    for (short y = 0; y < doc->height; ++y) {
        for (short x = 0; x < doc->width; ++x) {
            // Mid colours, so that a change either way shows, in bands whose edges are hard.
            const bool band = ((x / 20 + y / 14) & 1) != 0;
            row[size_t(x)] = band ? 0x00B05A3Cu : 0x00406C98u;
        }
        RIP_pb_put(doc->pd, y, 0, doc->width, row.data());
    }
    doc->Invalidate();
}

void run(canvas* doc, int step) {
    Check& c = *gCheck;
    if (step == kNew) {
        check_pick(c, kName, "File", "New...");
    } else if (step == kPaint) {
        paint(doc);
    } else if (step == kImpasto) {
        check_choose(c, kName, "Impasto", "Broad Impasto");
        check_pen_line(doc, doc->width / 8, doc->height / 3, doc->width * 7 / 8, doc->height * 2 / 3);
    } else {
        start_dialog(doc, kDialogs[step - kFirstDialog]);
    }
}

std::string unseen(canvas* doc, int step, const std::string& png) {
    Check& c = *gCheck;
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    if (step >= kFirstDialog) {
        const Previewed& p = kDialogs[step - kFirstDialog];
        check_stop_driving(c.driver);
        c.after = shown_grid(doc);
        int compared = 0;
        const int from_before = moved(c.before, c.held, &compared);
        int compared_open = 0;
        const int from_open = moved(c.opened, c.held, &compared_open);
        int compared_after = 0;
        const int left = moved(c.before, c.after, &compared_after);
        char text[300];
        std::snprintf(text, sizeof text,
                      "%s: with the slider held the document showed %d of %d points changed, %d of them since "
                      "the dialog opened; after Cancel %d of %d points differ from before",
                      p.name, from_before, compared, from_open, left, compared_after);
        check_say(std::string(kName) + " check: " + text);
        need(c.seen && c.released, "the dialog was not driven");
        // A distortion of flat bands moves the points near their edges only.
        need(compared > 100 && from_before * 20 > compared, "the document did not show the effect while the slider was held");
        need(from_open > 0, "the document did not follow the slider");
        // The brush's ghost may stand over a point or two.
        need(compared_after > 100 && left * 100 <= compared_after, "Cancel left the shown pixels changed");
        need(pixels(doc) == c.own, "Cancel left the document's pixels changed");
    } else if (step == kImpasto) {
        need(doc->impasto_on, "the impasto is not shown");
    }
    GrabScreenToPNG(png);
    return out;
}

void finish() {
    check_stop_driving(gCheck->driver);
    check_finish(*gCheck, kName);
}

const CheckSteps kSteps{"document-previews", kSaid, kStepCount, run, unseen, finish};

void at_wait(const EventRecord&) {
    if (open_dialog()) return;
    check_steps_wait(*gCheck, kSteps);
}

}  // namespace

void start_document_previews_check(const std::string& folder) {
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

bool document_previews_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
