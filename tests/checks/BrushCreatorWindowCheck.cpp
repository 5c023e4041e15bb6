#include "tests/checks/BrushCreatorWindowCheck.h"

#include <string>

#include "BrushLab/commands/BrushLabCommands.h"
#include "commands/table/CommandTable.h"
#include "document/canvas/Canvas.h"
#include "palettes/classic/PaletteToolTips.h"
#include "platform/testing/ScreenTesting.h"
#include "tests/checks/CheckSupport.h"

namespace {

namespace B = Vexlo::Lumivar::BrushLab;

enum { kOpen, kChecker, kStroke, kStepCount };
const char* const kSaid[kStepCount] = {
    "Window > Show Brush Creator opened the Brush Creator's scratch pad",
    "the checkerboard background shows on the scratch pad",
    "a pen stroke painted on the scratch pad with the brush",
};

CheckProgress* gCheck = nullptr;
long gPaintedBefore = 0;

// Pixels of the middle band that are neither of the checkerboard's two greys.
long painted(canvas* doc) {
    long n = 0;
    const int y0 = check_row(doc, 0.4), y1 = check_row(doc, 0.6);
    for (int y = y0; y <= y1; ++y)
        for (int x = check_column(doc, 0.2); x <= check_column(doc, 0.8); ++x) {
            const UInt32 p = check_canvas_pixel(doc, x, y);
            n += !check_near(p, B::kBLCheckerA, 6) && !check_near(p, B::kBLCheckerB, 6);
        }
    return n;
}

void run(canvas* doc, int step) {
    switch (step) {
        case kOpen: check_pick_menu(gCheck->answers, "Window", "Show Brush Creator"); break;
        case kChecker: execute_command("MenuFile|Checkerboard", CMDParams()); break;
        case kStroke:
            execute_command("Toolbox|Brush", CMDParams(0, 0, true));
            gPaintedBefore = doc ? painted(doc) : 0;
            if (doc) check_pen_stroke(doc, check_column(doc, 0.25), check_column(doc, 0.75), check_row(doc, 0.5));
            break;
        default: break;
    }
}

std::string unseen(canvas* doc, int step, const std::string& png) {
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    ScreenPixels s;
    const bool grabbed = GrabScreen(&s) && WritePixelsPNG(s, png);
    need(grabbed, "no screen grab");
    const bool pad = doc && doc->brush_lab_canvas;
    switch (step) {
        case kOpen:
            check_say(std::string("the current document is ") + (pad ? "the Brush Creator's scratch pad" : "not the scratch pad") +
                      (doc ? ", " + std::to_string(doc->width) + " x " + std::to_string(doc->height) : ""));
            need(pad, "no Brush Creator scratch pad came");
            break;
        case kChecker: {
            const UInt32 a = pad ? check_canvas_pixel(doc, 2, 2) : 0, b = pad ? check_canvas_pixel(doc, 13, 2) : 0;
            const UInt32 shown = pad ? check_shown_pixel(s, doc, 13, 2, 0x1000000) : 0x1000000;
            check_say("the pad holds " + check_hex(a) + " and " + check_hex(b) + "; the grab shows " + check_hex(shown));
            need(pad && check_near(a, B::kBLCheckerA, 2) && check_near(b, B::kBLCheckerB, 2), "the pad holds no checkerboard");
            need(check_near(shown, B::kBLCheckerB, 12), "the grab does not show the checkerboard");
            break;
        }
        case kStroke: {
            const long n = pad ? painted(doc) : 0;
            check_say("the stroke painted " + std::to_string(n - gPaintedBefore) + " pixels");
            need(n - gPaintedBefore > 50, "the stroke painted nothing on the pad");
            break;
        }
        default: break;
    }
    return out;
}

void finish() { check_finish("brush creator window", gCheck->passed, gCheck->answers); }

const CheckSteps kSteps{"brush-creator-window", kSaid, kStepCount, run, unseen, finish, kOpen};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_brush_creator_window_check(const std::string& folder) {
    static CheckProgress check;
    gCheck = &check;
    set_tool_tips_on(false);
    check_begin(check, folder, at_wait);
}

bool brush_creator_window_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
