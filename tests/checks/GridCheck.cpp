/*
 * Drives the canvas grids of the running program and judges them by counting the marks that lines
 * laid over the picture meet on the screen. In turn it goes through the kinds of grid, a zoomed
 * and a turned view, the perspective grid and its tool, snapping, a click delegate and the grid
 * paper effect with its undo. check_steps_wait gets run and unseen through kSteps: run acts and
 * unseen reads the result. Steps inherit the view, the tool and global_grid_definition from those
 * before them, so their order matters; finish hides the grid and resets the definition.
 */
#include "tests/checks/GridCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include "commands/menus/MenuUpdate.h"
#include "commands/table/CommandParams.h"
#include "commands/table/CommandTable.h"
#include "document/canvas/Canvas.h"
#include "painting-aids/grids/GridDefinition.h"
#include "painting-aids/grids/GridRendering.h"
#include "painting-aids/grids/GridSnapping.h"
#include "platform/events/CarbonEvents.h"
#include "platform/events/EventInput.h"
#include "platform/events/KeyCodes.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/MacWindows.h"
#include "tests/checks/CheckSupport.h"
#include "tools/brush/StraightLineStrokes.h"
#include "tools/selector/ToolSelector.h"
#include "tools/view/PerspectiveGridTool.h"
#include "window/document/DocEvent.h"
#include "window/document/EditArea.h"
#include "window/document/EventDelegate.h"
#include "window/document/Zoom.h"

namespace {

using Vexlo::Lumivar::Tools::CToolSelector;
using Vexlo::Lumivar::Tools::got_segment_origin;
using Vexlo::Lumivar::Tools::rubberorg;
using Vexlo::Lumivar::Tools::segmented_strokes;

// Steps rely on what earlier ones left: kTurned looks at the view kZoomed enlarged, kDragPoint
// needs the perspective grid and its tool, kSnapped switches back to the lines, and kDelegate
// first ends the line kSnapped began.
enum {
    kNew, kGrid, kVertical, kHorizontal, kDots, kZoomed, kTurned, kPerspective, kDragPoint,
    kSnapped, kDelegate, kPaper, kUndoPaper, kStepCount
};
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "Canvas > Grid > Show Grid drew the grid's lines over the document",
    "the grid of vertical lines is drawn",
    "the grid of horizontal lines is drawn",
    "the grid of dots is drawn",
    "Window > Zoom In drew the grid larger",
    "the grid follows the view turned by 30 degrees",
    "Canvas > Perspective Grids > Show Grid drew the perspective grid with its tool current",
    "the perspective tool dragged the grid's vanishing point",
    "a straight line started with snapping on has its origin on a grid point",
    "a test dialog's delegate got the document click and no stroke started",
    "Effects > Esoterica > Grid Paper through its Grid Options dialog (a unit and the line colour chosen there) painted the grid into the canvas",
    "Edit > Undo took the grid paper away",
};

// Stands both for the blank paper and for screen points that lie outside the grab.
constexpr UInt32 kWhite = 0x00FFFFFF;
// Grid spacing in picture pixels. It is a float so that the divisions in shown_cell keep their
// fraction for floor.
constexpr float kSpacing = 12;

struct Check : CheckProgress {
    SInt16 dragged_h = 0;  // the dragged point's across before
    // Canvas samples from just before the press that the delegate should receive.
    std::vector<UInt32> before;
};
Check* gCheck = nullptr;

// Kept outside the delegate, so the clicks do not depend on its lifetime. Cleared before the press
// in kDelegate and read in its unseen.
std::vector<DocPoint> gDelegateClicks;

// A dialog's click handler as a modal effect would install it.
class NotingDelegate : public IEventDelegate {
public:
    // Notes the picture position and does nothing else, so a mark on the canvas could not come
    // from here.
    void doMouseDown(const DocEvent& e) override {
        gDelegateClicks.push_back(e.docPoint);
    }
};
// Owned by the kDelegate step: run creates it, unseen deletes it and sets it back to null.
NotingDelegate* gDelegate = nullptr;

void pick(const std::string& title, const std::vector<std::string>& path) {
    // A missing menu fails the whole check at once with its title. The answerer is passed on
    // because a menu pick may need answers, and kPaper adds its own to it afterwards.
    if (!check_pick_menu(gCheck->answers, title, path))
        check_fail(*gCheck, "grid", "no menu \"" + title + "\" in the menu bar");
}

void command(const char* name) { execute_command(name, CMDParams(0, 0, true)); }

// The global screen point of a 16.16 picture point.
Point global_of(canvas* doc, double x, double y) {
    // LocalToGlobal works in the current port, so the document's window has to be made current
    // first; otherwise the result would be offset by another window's position.
    SetPortWindowPort(doc->window);
    // Across comes first, then down, in 16.16: 29.2 becomes 1913651. This keeps fractions of a
    // pixel, which matter in a zoomed or turned view.
    const long p[2] = {long(std::lround(x * 65536)), long(std::lround(y * 65536))};
    Point w{0, 0};
    doc->edit_area->picture_fixed_to_window_point(p, &w);
    LocalToGlobal(&w);
    return w;
}

UInt32 shown_at(const ScreenPixels& s, Point g) {
    // A point off the grab reads as white and so counts as no grid. A view partly off the screen
    // lowers the counts and does not cause a read outside the pixels.
    if (g.h < 0 || g.v < 0 || g.h >= s.width || g.v >= s.height) return kWhite;
    return s.at(g.h, g.v) & 0x00FFFFFF;
}

// Runs of grid-coloured screen pixels met along a picture line, sampled every eighth of a pixel.
int runs_along(const ScreenPixels& s, canvas* doc, double x0, double y0, double x1, double y1) {
    // A line of 120 picture pixels gives 960 steps and 961 samples, close enough together that
    // thin lines are not stepped over even when the view is enlarged.
    const int n = int(std::hypot(x1 - x0, y1 - y0) * 8);
    int runs = 0;
    bool in = false;
    for (int i = 0; i <= n; ++i) {
        const double f = double(i) / n;
        const UInt32 p = shown_at(s, global_of(doc, x0 + (x1 - x0) * f, y0 + (y1 - y0) * f));
        // Any colour far enough from white counts, not just the grid's own, so the line has to run
        // over blank paper.
        const bool marked = !check_near(p, kWhite, 24);
        // Counts where a mark begins, so a line several samples wide counts once: white, mark,
        // mark, white, mark gives 2.
        if (marked && !in) ++runs;
        in = marked;
    }
    return runs;
}

// A cell's middle near the middle of what the view shows, in picture pixels.
void shown_cell(canvas* doc, double* x, double* y) {
    const Rect& v = doc->view_rect;
    // A Point holds the vertical value first. The middle of the view is used so that the lines
    // measured around it lie within what is shown.
    Point w{short((v.top + v.bottom) / 2), short((v.left + v.right) / 2)}, p{0, 0};
    doc->edit_area->window_point_to_picture_point(&w, &p);
    *x = std::floor(p.h / kSpacing) * kSpacing + kSpacing / 2;
    *y = std::floor(p.v / kSpacing) * kSpacing + kSpacing / 2;
}

// The kind is written straight into the shared definition, without the dialog, so the view has to
// be invalidated for the new grid to appear.
void redraw_kind(canvas* doc, SInt16 kind) {
    global_grid_definition.kind = kind;
    doc->edit_area->Invalidate();
}

// Takes every seventh pixel of every seventh row: a document of 100 by 50 gives 15 * 8 = 120
// samples. Two results are equal when their sizes and all samples agree.
std::vector<UInt32> pixels(canvas* doc) {
    std::vector<UInt32> out;
    for (int y = 0; y < doc->height; y += 7)
        for (int x = 0; x < doc->width; x += 7) out.push_back(check_canvas_pixel(doc, x, y));
    return out;
}

void run(canvas* doc, int step) {
    switch (step) {
        case kNew:
            // Starts from the default definition, so settings left by earlier use of the program
            // cannot change the counts.
            global_grid_definition = grid_def{};
            pick("File", {"New..."});
            break;
        case kGrid:
            // Set before the menu shows the grid, so its first drawing already has the spacing
            // that the counts are worked out from and a colour far from white.
            global_grid_definition.spacing_x = global_grid_definition.spacing_y = kSpacing;
            global_grid_definition.line_color = 0x00C00000;
            pick("Canvas", {"Grid", "Show Grid"});
            break;
        // The other kinds as the Grid Options dialog leaves them.
        case kVertical: redraw_kind(doc, 2); break;
        case kHorizontal: redraw_kind(doc, 3); break;
        case kDots: redraw_kind(doc, 4); break;
        case kZoomed:
            // Returns from the dots to lines in both directions, which kZoomed and kTurned count
            // again.
            global_grid_definition.kind = 1;
            pick("Window", {"Zoom In"});
            break;
        case kTurned: rotate_canvas(M_PI / 6); break;
        case kPerspective: {
            // The whole picture in view, so the grid's points can be reached.
            rotate_canvas(0);
            const Rect& v = doc->view_rect;
            // The smaller ratio makes both sides fit, and 0.9 leaves a margin. A view of 600 by
            // 400 on a document of 800 by 500 gives min(0.75, 0.8) * 0.9 = 0.675. Small documents
            // stop at 1.0 and are not enlarged.
            const double fit = std::min(double(v.right - v.left) / doc->width,
                                        double(v.bottom - v.top) / doc->height) * 0.9;
            zoom_window(long(std::min(fit, 1.0) * 65536), doc->edit_area, true, nullptr);
            center_window(doc->edit_area);
            pick("Canvas", {"Perspective Grids", "Show Grid"});
            break;
        }
        case kDragPoint: {
            const grid_def& g = global_grid_definition;
            // Saved before the drag, since the tool moves the point in this same definition. Here
            // point1_b is the position across and point1_a the one down.
            gCheck->dragged_h = g.point1_b;
            const Point from = global_of(doc, g.point1_b, g.point1_a),
                        to = global_of(doc, g.point1_b + 30, g.point1_a);
            InjectMouse(kEventMouseDown, from.h, from.v);
            // Moves in six equal parts, the last at the target: from 300 to 327 across they are
            // 304, 309, 313, 318, 322 and 327. The row stays the same because the view is no
            // longer turned.
            for (int i = 1; i <= 6; ++i)
                InjectMouse(kEventMouseDragged, short(from.h + (to.h - from.h) * i / 6), from.v);
            InjectMouse(kEventMouseUp, to.h, to.v);
            break;
        }
        case kSnapped: {
            pick("Canvas", {"Grid", "Show Grid"});  // back from the perspective grid to the lines
            grid_snapping = true;
            command("Toolbox|Brush_Line");
            // The click is nearest to (24, 36): 29.2 lies 5.2 past 24, and 31.3 lies 4.7 short of
            // 36. One coordinate goes down and the other up, so plain truncation would not give
            // this result.
            check_click(global_of(doc, 29.2, 31.3));
            break;
        }
        case kDelegate: {
            InjectKey(kVK_Return, kReturnCharCode, 0, true);  // the line sequence ended
            InjectKey(kVK_Return, kReturnCharCode, 0, false);
            // Gives the Return key time to be handled before the tool changes, so the brush does
            // not take over in the middle of a line sequence.
            check_run_ticks(2);
            command("Toolbox|Brush");
            // Sampled after the line has ended and before the press, so a difference can only come
            // from the drag below.
            gCheck->before = pixels(doc);
            gDelegateClicks.clear();
            // Stays on until unseen has deleted the delegate, and is switched off there so that
            // the next step can use the menus.
            modal_menu_state(true);
            gDelegate = new NotingDelegate;
            gDelegate->Init(doc->edit_area, nullptr);
            // With the brush current this drag would paint a stroke if the document handled it. It
            // contains a single press, so the delegate should note one click.
            const Point a = global_of(doc, 60, 60), b = global_of(doc, 160, 90);
            InjectMouse(kEventMouseDown, a.h, a.v);
            InjectMouse(kEventMouseDragged, short((a.h + b.h) / 2), short((a.v + b.v) / 2));
            InjectMouse(kEventMouseDragged, b.h, b.v);
            InjectMouse(kEventMouseUp, b.h, b.v);
            break;
        }
        case kPaper:
            grid_paper_definition.spacing_x = grid_paper_definition.spacing_y = 12;
            // Deliberately not the colour picked in the dialog: 0x008000 on the canvas later shows
            // that the picker's answer was used.
            grid_paper_definition.line_color = 0x00000080;
            pick("Effects", {"Esoterica", "Grid Paper"});
            // The horizontal spacing's unit made inches (its 12 pixels kept), the line colour
            // picked from its swatch.
            if (gCheck->answers)
                gCheck->answers->Then(TypedAnswer({}, 1, {7, 10})).PickPopUpItem({"inches"}).PickColor(0x008000);
            break;
        // The item's title names what would be undone, so it is asked for at this moment and not
        // written out here.
        case kUndoPaper: pick("Edit", {check_undo_item()}); break;
        default: break;
    }
}

std::string unseen(canvas* doc, int step, const std::string& png) {
    ScreenPixels screen;
    const bool grabbed = GrabScreen(&screen);
    if (grabbed) WritePixelsPNG(screen, png);
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    need(grabbed, "no screen grab");
    if (gCheck->answers)
        for (const std::string& f : gCheck->answers->failures()) need(false, f);
    const grid_def& g = global_grid_definition;
    // Along a row between horizontal lines the vertical lines are crossed, and the other way.
    double cx = 0, cy = 0;
    // Worked out anew for each step, because zooming, turning and centring change which cell is in
    // the middle.
    shown_cell(doc, &cx, &cy);
    // The line is 120 pixels long, ten spacings, and begins and ends in the middle of a cell, so
    // it meets ten vertical lines: for cx = 102 it runs from 42 to 162. The same ten hold when the
    // view is zoomed or turned, as the samples are placed in the picture.
    auto across = [&] { return runs_along(screen, doc, cx - 60, cy, cx + 60, cy); };
    auto down = [&] { return runs_along(screen, doc, cx, cy - 60, cx, cy + 60); };
    auto say_runs = [&](int a, int d) {
        check_say("  grid lines met: " + std::to_string(a) + " across, " + std::to_string(d) + " down");
    };
    switch (step) {
        case kGrid:
        case kZoomed:
        case kTurned: {
            const int a = across(), d = down();
            say_runs(a, d);
            need(grid_tracing && !g.perspective_shown, "the grid is not shown");
            need(a == 10, "the vertical lines");
            need(d == 10, "the horizontal lines");
            // The middle of a cell must be almost white, with a slack of 8, so a tint over the
            // whole view would not pass as a grid.
            need(check_near(shown_at(screen, global_of(doc, cx, cy)), kWhite, 8), "the cells clear");
            // 0x10000 is a scale of 1 in 16.16.
            if (step == kZoomed) need(doc->view_scale > 0x10000, "the view zoomed in");
            if (step == kTurned) need(doc->view_angle != 0, "the view turned");
            break;
        }
        case kVertical:
        case kHorizontal: {
            const int a = across(), d = down();
            say_runs(a, d);
            // The line down runs midway between two vertical lines and so meets none of them; a
            // single mark there means that the other set is drawn too.
            need(a == (step == kVertical ? 10 : 0), "the vertical lines alone");
            need(d == (step == kHorizontal ? 10 : 0), "the horizontal lines alone");
            break;
        }
        case kDots: {
            int dots = 0;
            // The left side of the cell, half a pixel in, where a column of dots stands. For cx =
            // cy = 102 the ten samples lie at 96.5 across and from 48.2 to 156.2 down.
            const double x = cx - kSpacing / 2 + 0.5;
            for (int i = -5; i < 5; ++i)
                dots += !check_near(shown_at(screen, global_of(doc, x, cy + kSpacing / 2 + i * kSpacing + 0.2)),
                                    kWhite, 24);
            const int a = across();
            check_say("  dots met down a column: " + std::to_string(dots) + ", marks between rows: " +
                      std::to_string(a));
            // Two of the ten may be missed, because a dot is small and the sample falls on a whole
            // screen pixel.
            need(dots >= 8, "the dots");
            need(a == 0, "nothing between the dots");
            break;
        }
        case kPerspective: {
            need(grid_tracing && g.perspective_shown, "the perspective grid is not shown");
            need(CToolSelector::CurrentTool() == Vexlo::Lumivar::Tools::kPerspectiveGridTool,
                 "the perspective tool is not current");
            // The division comes first, as in the expected placing: a height of 410 gives 3 * 102
            // = 306, while 3 * 410 / 4 would give 307.
            need(g.point2_a == 3 * (doc->height / 4) && g.point2_b == 3 * (doc->width / 4),
                 "the points placed at the quarters");
            // Down the middle between horizon and wall the ground's rows are crossed.
            const int rows = runs_along(screen, doc, doc->width / 2 + 0.5, g.point1_a + 2,
                                        doc->width / 2 + 0.5, g.point2_a - 2);
            check_say("  ground rows met between the horizon and the wall: " + std::to_string(rows));
            need(rows >= 3, "the ground lines");
            break;
        }
        case kDragPoint: {
            const int moved = g.point1_b - gCheck->dragged_h;
            check_say("  the vanishing point moved by " + std::to_string(moved) + " pixels across");
            // The drag was 30 picture pixels; the 3 either way allow for rounding to whole screen
            // pixels in a reduced view.
            need(moved >= 27 && moved <= 33, "the vanishing point dragged");
            break;
        }
        case kSnapped: {
            need(segmented_strokes && got_segment_origin, "the straight-line origin");
            // Dividing by 65536 is exact in a double, so the origin can be compared with == below.
            const double x = rubberorg.x / 65536.0, y = rubberorg.y / 65536.0;
            char line[120];
            std::snprintf(line, sizeof line, "  the line's origin for a click at (29.2, 31.3): (%.2f, %.2f)", x, y);
            check_say(line);
            need(x == 24 && y == 36, "the origin on the grid point (24, 36)");
            break;
        }
        case kDelegate: {
            // Compared with the samples run took after the line sequence ended; equality means
            // that the brush left no mark at them.
            const bool unchanged = pixels(doc) == gCheck->before;
            check_say("  clicks the delegate got: " + std::to_string(gDelegateClicks.size()) +
                      (gDelegateClicks.empty() ? "" : ", the first at " +
                       std::to_string(gDelegateClicks.front().x) + "," + std::to_string(gDelegateClicks.front().y)));
            // The press's screen pixel, taken back into the picture at 90 %.
            need(gDelegateClicks.size() == 1 && std::abs(gDelegateClicks.front().x - 60) <= 2 &&
                     std::abs(gDelegateClicks.front().y - 60) <= 2,
                 "the press at (60, 60) given to the delegate");
            need(unchanged, "the canvas untouched");
            // Deleted before the slot is looked at: the need below is that the edit area no longer
            // holds the delegate once it is gone.
            delete gDelegate;
            gDelegate = nullptr;
            need(!doc->edit_area->modalDelegate(), "the delegate's slot cleared");
            modal_menu_state(false);
            break;
        }
        case kPaper: {
            if (gCheck->answers) {
                // Goes through what the answerer was asked, and holds dialogs and colour pickers
                // to different needs.
                for (const Asked& a : gCheck->answers->asked())
                    if (a.kind == AskKind::Dialog) {
                        std::string shown;
                        for (const std::string& l : a.lines) shown += (shown.empty() ? "" : " | ") + l;
                        check_say("  the dialog \"" + a.title + "\" showed: " + shown);
                        need(a.title == "Grid Options", "the Grid Options dialog");
                        need(shown.find("Horizontal spacing:") != std::string::npos &&
                                 shown.find("edit text \"12\"") != std::string::npos,
                             "the spacing in the dialog");
                    } else if (a.kind == AskKind::ColorPicker) {
                        check_say("  the colour picker asked: \"" + a.title + "\"");
                        need(a.title == "Choose the grid's line colour", "the line swatch's colour picker");
                    }
            }
            // With a spacing of 12 the first cell ends at column 11, where a line is expected. Row
            // 30 and column 30 are 2 * 12 + 6, the middle of a cell, so no line crosses there.
            const UInt32 line = check_canvas_pixel(doc, 11, 30) & 0x00FFFFFF,
                         cell = check_canvas_pixel(doc, 30, 30) & 0x00FFFFFF;
            check_say("  the canvas at a line " + check_hex(line) + ", in a cell " + check_hex(cell) +
                      "; the Edit menu offers \"" + check_undo_item() + "\"");
            // Read from the canvas and not from the screen, so the colour is compared exactly,
            // without a slack.
            need(line == 0x008000, "the grid's line colour on the canvas");
            need(cell == kWhite, "the background in the cells");
            need(check_undo_item() == "Undo Grid Paper", "the undo item of the grid paper");
            check_say("  the grid paper's horizontal spacing " + std::to_string(grid_paper_definition.spacing_x) +
                      " pixels in unit " + std::to_string(grid_paper_definition.spacing_x_unit));
            // Choosing inches changes the unit alone: the stored spacing stays 12 pixels, a value
            // a float holds exactly.
            need(grid_paper_definition.spacing_x_unit == 2 && grid_paper_definition.spacing_x == 12.0f,
                 "the spacing kept in pixels with inches as its unit");
            break;
        }
        case kUndoPaper:
            // The same pixel that held the line colour one step earlier.
            need((check_canvas_pixel(doc, 11, 30) & 0x00FFFFFF) == kWhite, "the paper white again");
            break;
        default: break;
    }
    return out;
}

void finish() {
    // Hides the grid and restores the default definition before the check ends, so its spacing and
    // perspective settings do not stay behind.
    grid_tracing = false;
    global_grid_definition = grid_def{};
    check_finish(*gCheck, "grid");
}

const CheckSteps kSteps{"grid", kSaid, kStepCount, run, unseen, finish};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_grid_check(const std::string& folder) {
    // One Check for the life of the program, since the waits that use it come after this function
    // returns.
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

// Needs the last step reached as well as no failure; the null test covers a call before the check
// was started.
bool grid_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
