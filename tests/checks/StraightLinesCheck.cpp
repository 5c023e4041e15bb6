/*
 * Walks the running program through five steps to show that a straight-line segment ends where the
 * mouse is released, not where it was pressed. check_begin is handed at_wait, which passes the
 * step table kSteps to check_steps_wait; run holds a step's actions and unseen its judgement. Both
 * reach the progress through gCheck, so that pointer has to be set before the first wait.
 */
#include "tests/checks/StraightLinesCheck.h"

#include <string>

#include "commands/table/CommandTable.h"
#include "document/canvas/Canvas.h"
#include "platform/events/CarbonEvents.h"
#include "tests/support/platform/ScreenTesting.h"
#include "tests/checks/CheckSupport.h"
#include "tools/brush/StraightLineStrokes.h"

namespace {

// Picture pixels: the first click, the second press and where it is released.
constexpr int kStartX = 60, kStartY = 100, kPressX = 200, kPressY = 40, kEndX = 300, kEndY = 100;

enum { kNew, kBrush, kStyle, kOrigin, kSegment, kStepCount };
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "the brush tool with a shipped opaque variant is current",
    "the brush draws straight-line strokes",
    "a first click set the segment's origin",
    "a second press dragged before its release painted the segment from the origin to the release",
};

CheckProgress* gCheck = nullptr;
bool gChosen = false;

// Looks at five pixels in a column, y - 2 to y + 2, so that a line lying a pixel or two off still
// counts. Anything but white is paint; the top byte is masked off.
bool painted(canvas* doc, int x, int y) {
    for (int dy = -2; dy <= 2; ++dy)
        if ((check_canvas_pixel(doc, x, y + dy) & 0x00FFFFFF) != 0x00FFFFFF) return true;
    return false;
}

void run(canvas* doc, int step) {
    switch (step) {
        case kNew: check_pick(*gCheck, "straight lines", "File", "New..."); break;
        case kBrush:
            execute_command("Toolbox|Brush", CMDParams(0, 0, true));
            gChosen = check_choose_shipped_variant("Basics", "Flat Overwrite");
            break;
        case kStyle: Vexlo::Lumivar::Tools::external_set_draw_style_brush(true); break;
        case kOrigin: check_click(check_global_point(doc, kStartX, kStartY)); break;
        case kSegment: {
            const Point press = check_global_point(doc, kPressX, kPressY), end = check_global_point(doc, kEndX, kEndY);
            InjectMouse(kEventMouseDown, press.h, press.v);
            // The last of the six drags lands on the release point itself, as i = 6 adds the whole
            // difference. The pointer has thus left the press before the button goes up.
            for (int i = 1; i <= 6; ++i)
                InjectMouse(kEventMouseDragged, short(press.h + (end.h - press.h) * i / 6),
                            short(press.v + (end.v - press.v) * i / 6));
            InjectMouse(kEventMouseUp, end.h, end.v);
            break;
        }
        default: break;
    }
}

std::string unseen(canvas* doc, int step, const std::string& png) {
    ScreenPixels screen;
    if (GrabScreen(&screen)) WritePixelsPNG(screen, png);
    std::string out;
    switch (step) {
        case kBrush: check_need(out, gChosen, "the variant was not chosen"); break;
        case kStyle:
            check_need(out, Vexlo::Lumivar::Tools::get_draw_style_brush_value() == 1, "the draw style is freehand");
            break;
        case kSegment: {
            // The two midpoints tell the outcomes apart: (180, 100) lies on the line to the
            // release, (130, 70) on the line to the press, 30 rows higher and out of reach of
            // painted's five rows.
            const int midX = (kStartX + kEndX) / 2, midY = (kStartY + kEndY) / 2;
            const int pressMidX = (kStartX + kPressX) / 2, pressMidY = (kStartY + kPressY) / 2;
            check_say(std::string("  the line to the release is ") + (painted(doc, midX, midY) ? "" : "not ") +
                      "painted, the line to the press " + (painted(doc, pressMidX, pressMidY) ? "" : "not ") + "painted");
            check_need(out, painted(doc, midX, midY), "nothing painted between the origin and the release");
            check_need(out, !painted(doc, pressMidX, pressMidY), "a segment painted to the press");
            break;
        }
        default: break;
    }
    return out;
}

void finish() {
    // Puts the draw style back to freehand, which kStyle had switched.
    Vexlo::Lumivar::Tools::external_set_draw_style_brush(false);
    check_finish(*gCheck, "straight lines");
}

const CheckSteps kSteps{"straight-lines", kSaid, kStepCount, run, unseen, finish};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_straight_lines_check(const std::string& folder) {
    static CheckProgress check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

bool straight_lines_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
