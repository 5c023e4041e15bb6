/*
 * Paints a pen stroke a few pixels beside a straight path and measures on the canvas which of the
 * two rows the paint lies on. The start function passes at_wait to check_begin, and each wait
 * hands the shared progress record and the step table to check_steps_wait. The table pairs
 * run_action, which performs a step, with unseen, which collects what is missing after it. The
 * steps must run in order, since the stroke needs the document, path, variant and switch that the
 * earlier ones set up.
 */
#include "tests/checks/SnapToShapeCheck.h"

#include <cmath>
#include <string>

#include "brushes/controls/ColorVariability.h"
#include "commands/table/CommandTable.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "editing/shapes/ShapePoints.h"
#include "editing/shapes/ShapeWalker.h"
#include "tests/support/platform/ScreenTesting.h"
#include "tests/checks/CheckSupport.h"
#include "window/document/EditArea.h"

namespace {

// The pen's span, 110 to 250, lies inside the path's, 60 to 300, so there is path above the whole
// stroke to snap to.
constexpr int kPathY = 100, kPathLeft = 60, kPathRight = 300;  // the path, picture pixels
constexpr int kPenY = 104, kPenLeft = 110, kPenRight = 250;    // the pen, 4 pixels below it
constexpr short kBrushPage = 4;                                 // the property bar's page of the brush

// These values index kSaid, so both lists must keep the same order; kStepCount also marks a run
// that got to its end.
enum { kNew, kShape, kBrush, kSnap, kStroke, kStepCount };
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "a shape layer holds a straight path across the document",
    "the brush tool with a shipped opaque variant is current",
    "the property bar's Snap to Path switch turned snapping strokes to paths on",
    "a pen stroke 4 pixels off the path painted on the path",
};

struct Check : CheckProgress {
    // Set by the brush step's action and read by unseen, which has no other sign that the variant
    // was found.
    bool chosen = false;
};
Check* gCheck = nullptr;

// Builds an open, stroked shape of two points and appends it to the document's layers. When an
// allocation fails nothing is appended, and the shape step's test then finds no layer.
void add_path(canvas* doc) {
    shape* s = allocate_shape(kShapeDrawn, 0);
    if (!s || allocate_shape_points(s, 2) != 0) return;
    control_point* cp = shape_points(s);
    for (short i = 0; i < 2; ++i) {
        // Coordinates are 16.16 fixed point: column 60 is stored as 60 << 16, or 3932160.
        const BPoint a{SInt32(i ? kPathRight : kPathLeft) << 16, SInt32(kPathY) << 16};
        cp[i].anchor = cp[i].c1 = a;
        cp[i].flags = kCPCorner | (i == 0 ? kCPCurve : 0);
    }
    // The first segment is flagged as a curve, but its handles sit on the anchors, all on row 100,
    // so it runs straight.
    cp[0].c2 = cp[1].anchor;
    refresh_closing_record(s);
    s->flags = kShapeOpen | kShapeStroked;
    s->stroke_color = 0x00C0C0C0;
    s->stroke_width = 4 << 16;
    s->stroke_opacity = s->fill_opacity = 0xFFFF;
    s->flatness = 1;
    s->name = TKVStringUTF8("Path");
    shape_bounds(s);
    doc->AppendChild(s);
    if (doc->edit_area) doc->edit_area->Invalidate();
}

// Averages the rows of column x that are not white, from row 60 to 143, a range that takes in both
// path and pen. Paint on rows 98 to 102 sums to 500 over 5 rows and gives 100. With no paint the
// count is 0 and the result -1.
int painted_rows_centre(canvas* doc, int x, int* count) {
    int sum = 0, n = 0;
    for (int y = kPathY - 40; y < kPenY + 40; ++y)
        if ((check_canvas_pixel(doc, x, y) & 0x00FFFFFF) != 0x00FFFFFF) {
            sum += y;
            ++n;
        }
    *count = n;
    return n ? int(std::lround(double(sum) / n)) : -1;
}

void run_action(canvas* doc, int step) {
    switch (step) {
        case kNew: check_pick(*gCheck, "snap to shape", "File", "New..."); break;
        case kShape: add_path(doc); break;
        case kBrush:
            execute_command("Toolbox|Brush", CMDParams(0, 0, true));
            gCheck->chosen = check_choose_shipped_variant("Basics", "Flat Overwrite");
            break;
        case kSnap:
            // The button flips the setting, so it is clicked only while snapping is off.
            if (!get_toggle_to_path()) check_click_bar_button(kBrushPage, "Snap to Path");
            break;
        case kStroke: check_pen_stroke(doc, kPenLeft, kPenRight, kPenY); break;
        default: break;
    }
}

std::string unseen(canvas* doc, int step, const std::string& png) {
    ScreenPixels screen;
    if (GrabScreen(&screen)) WritePixelsPNG(screen, png);
    std::string out;
    switch (step) {
        case kShape: check_need(out, doc->children.next != &doc->children, "the document has no layer"); break;
        case kBrush: check_need(out, gCheck->chosen, "the variant was not chosen"); break;
        case kSnap: check_need(out, get_toggle_to_path(), "snapping to paths is off"); break;
        case kStroke: {
            // Three columns well inside the stroke, clear of its ends. Paint left under the pen
            // would be centred on row 104, 4 off the path and beyond the 1 row allowed. The n == 0
            // case keeps an empty column from being reported twice.
            for (int x : {140, 180, 220}) {
                int n = 0;
                const int centre = painted_rows_centre(doc, x, &n);
                check_need(out, n > 0, "nothing painted at x " + std::to_string(x));
                check_need(out, n == 0 || std::abs(centre - kPathY) <= 1,
                           "the paint at x " + std::to_string(x) + " is centred on row " + std::to_string(centre) +
                               ", not on the path's row " + std::to_string(kPathY));
            }
            break;
        }
        default: break;
    }
    return out;
}

void finish() { check_finish(*gCheck, "snap to shape"); }

const CheckSteps kSteps{"snap-to-shape", kSaid, kStepCount, run_action, unseen, finish};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_snap_to_shape_check(const std::string& folder) {
    // Static, because at_wait goes on using the record through gCheck after this function has
    // returned.
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

// False before a start, and also for a run that has not reached its last step, even if nothing has
// failed so far.
bool snap_to_shape_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
