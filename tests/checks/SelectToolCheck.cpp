/*
 * Tests the selection tools and the layer adjuster by driving the running program with injected
 * mouse, key and menu input, one small step after another. start_select_tool_check sets gCheck and
 * hands at_wait to check_begin; at_wait then passes the progress and the kSteps table to
 * check_steps_wait. For a given step, run does the action and unseen returns what is wrong with
 * the result, an empty string meaning it was seen. The steps build on one another: later ones use
 * the blocks, layers and one-pixel nudge left by earlier ones, so neither their order nor their
 * coordinates can be changed alone.
 */
#include "tests/checks/SelectToolCheck.h"

#include <cstdio>
#include <memory>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "tests/checks/CheckSupport.h"
#include "commands/table/CommandParams.h"
#include "commands/table/CommandTable.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "editing/selection/Frisket.h"
#include "editing/selection/SelectionState.h"
#include "palettes/classic/PaletteModel.h"
#include "platform/events/EventInput.h"
#include "platform/events/KeyCodes.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/MacWindows.h"
#include "tools/selection/LayerPicking.h"
#include "tools/selection/SelRectTool.h"
#include "tools/selector/ToolSelector.h"
#include "window/document/DocumentCreation.h"
#include "window/document/EditArea.h"

namespace {

// Colours without a top byte: comparisons mask pixels with 0xFFFFFF first, and paint keeps
// whatever top byte the canvas had.
constexpr UInt32 kRed = 0xD02020, kBlue = 0x2040D0;
// The blocks: columns 120 to 159 and 180 to 219 of rows 20 to 59, clear of the palettes at the
// window's left.
constexpr short kTop = 20, kBottom = 60, kRedLeft = 120, kBlueLeft = 180, kSide = 40;
// The circle: a drag 40 right and 60 down with Shift makes it 41 pixels across, the shorter
// side of the drag deciding.
constexpr short kOvalTop = 150, kOvalLeft = 240;
// The selection tools' page of the property bar.
constexpr short kSelectionPage = 6;

// The order here is the order of the run, and the value is also the index into kSaid. A new step
// needs its sentence at the same place in kSaid and its cases in run and unseen; kStepCount must
// stay last because it sizes the table and marks the end.
enum {
    kNew, kPaint, kRectTool, kAddMode, kNewMode, kDragging, kReleased, kSquare, kSubtract, kInvert, kSelectNone,
    kSelectRed,
    kFloatRed, kCanvasTarget, kSelectBlue, kFloatBlue, kAdjuster, kDeselect, kClick, kDeselectAgain, kBand,
    kNudge, kDropAll, kOpenEdit, kUndo, kOvalTool, kOval, kOvalOpenEdit, kOvalUndo,
    kLayerTool, kLayerDeselect, kLayerDrag, kLayerOpenEdit, kLayerUndo, kCopyDeselect, kCopyDrag, kCopyUndo,
    kStepCount
};
// Sized by kStepCount, so a sentence too many does not compile, but one too few does: the
// sentences after the gap would belong to the wrong steps and the last entry would be null.
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "two blocks are painted",
    "the rectangle selection tool is the current tool",
    "clicks on Add and Anti-Alias of the property bar's selection page make drags add, not anti-aliased",
    "clicks on the page's New and Anti-Alias make drags make new anti-aliased selections again",
    "a drag showed its dashed rectangle while the button was down",
    "the release made the rectangle the selection and the ants run round it",
    "Shift pressed during a drag made the selection a square",
    "Option at the press subtracted a rectangle from the selection",
    "Select > Invert inverted every mask byte",
    "Select > None dropped the selection, so that a drag on the red block makes a new one",
    "a drag selected the red block",
    "Select > Float lifted it into a layer",
    "Layers > Deselect made the canvas the target again",
    "a drag selected the blue block",
    "Select > Float lifted it into a second layer",
    "the layer adjuster is the current tool",
    "Layers > Deselect left no layer selected",
    "a click on the red block picked its layer alone",
    "Layers > Deselect again",
    "a rubber band across both blocks picked both layers",
    "the right arrow key moved both layers one pixel right",
    "Layers > Drop All composited both layers into the background",
    "the Edit menu names the drop",
    "Edit > Undo brought both layers back and the background under them",
    "the oval selection tool is the current tool",
    "a drag with Shift pressed during it made a circle the selection and the ants run round it",
    "the Edit menu names the circle",
    "Edit > Undo took the circle away and its ants with it",
    "the layer adjuster is the current tool again",
    "Layers > Deselect before the drags",
    "a drag moved the red layer 40 pixels right, shown there on the screen",
    "the Edit menu names the layer move",
    "Edit > Undo put the red layer back",
    "Layers > Deselect before the copy",
    "an Option-drag moved a copy of the blue layer 40 pixels down and left the blue layer in place",
    "Edit > Undo took the copy away",
};

// Adds to the shared progress (folder, step, passed, answers) what one step must remember for a
// later one.
struct Check : CheckProgress {
    // The two floated layers, noted by the float steps and owned by the document. They are not
    // read between Drop All and its undo, and the steps after that rely on the undo bringing back
    // the same objects.
    cruiser* red = nullptr;
    cruiser* blue = nullptr;
    // What the screen showed while the button was down: the dragged rectangle, whether the
    // dashed outline was on, and how many pixels of its top edge were drawn.
    Rect during{0, 0, 0, 0};
    bool shown_during = false;
    // Stays -1 if no grab was made or it failed, which the test for more than 5 drawn pixels then
    // rejects.
    int dashed = -1;
    // The Undo item offered after the circle.
    std::string oval_undo;
};
// Null until the check is started, which is how select_tool_check_started knows.
Check* gCheck = nullptr;

// Records the failure without ending the run. Nothing here sets passed back to true, so one
// failure decides the result.
void fail(const std::string& why) {
    gCheck->passed = false;
    check_say("select tool check: " + why);
}

void pick(const std::string& title, const std::string& item) {
    if (!check_pick_menu(gCheck->answers, title, item)) fail("no menu \"" + title + "\" in the menu bar");
}

// References to the shared helpers, giving them short names without wrapper functions.
UInt32 (&canvas_at)(canvas*, int, int) = check_canvas_pixel;
bool (&selected_at)(canvas*, int, int) = check_selected_at;

// Puts the blocks straight into the canvas pixels, so the selection steps do not depend on a
// painting tool. The canvas must be at least 220 wide and 60 high, since the blue block ends at
// column 219 and row 59.
void paint(canvas* doc) {
    std::vector<UInt32> row(size_t(doc->width));
    for (short y = kTop; y < kBottom; ++y) {
        // The whole row is read, changed and put back, so pixels outside the two blocks keep their
        // values.
        RIP_pb_get(doc->pd, y, 0, doc->width, row.data());
        for (int x = 0; x < kSide; ++x) {
            // Keeps the top byte and replaces the other three: 0x00FFFFFF becomes 0x00D02020.
            row[size_t(kRedLeft + x)] = (row[size_t(kRedLeft + x)] & 0xFF000000u) | kRed;
            row[size_t(kBlueLeft + x)] = (row[size_t(kBlueLeft + x)] & 0xFF000000u) | kBlue;
        }
        RIP_pb_put(doc->pd, y, 0, doc->width, row.data());
    }
    // The rows were written behind the view's back, so it has to be told; the hook may be unset
    // and is tested first.
    if (document_services().invalidate_view) document_services().invalidate_view(doc, nullptr);
}

// A press at picture point a, drags to the middle and to b, and the release, the press and the
// rest each with their modifiers.
void drag(canvas* doc, int ax, int ay, int bx, int by, UInt32 press, UInt32 moving) {
    // Both ends are turned into screen points before the first event is injected, so all four
    // events use the same mapping.
    const Point a = check_global_point(doc, ax, ay), b = check_global_point(doc, bx, by);
    InjectMouse(kEventMouseDown, a.h, a.v, press);
    // A halfway move gives the tool a real drag with an intermediate rectangle rather than one
    // jump to the end.
    InjectMouse(kEventMouseDragged, short((a.h + b.h) / 2), short((a.v + b.v) / 2), moving);
    InjectMouse(kEventMouseDragged, b.h, b.v, moving);
    // The release carries the modifiers of the moves, so a Shift pressed during the drag is still
    // down when the selection is made.
    InjectMouse(kEventMouseUp, b.h, b.v, moving);
}

void click(canvas* doc, int x, int y) {
    const Point a = check_global_point(doc, x, y);
    InjectMouse(kEventMouseDown, a.h, a.v);
    InjectMouse(kEventMouseUp, a.h, a.v);
}

// The list is circular, so the entry before its head is the last one, taken here as the top layer.
// The empty test matters: the head of an empty list leads back to itself and is no cruiser.
cruiser* top(canvas* doc) {
    return emptyqueue(&doc->children) ? nullptr : cruiser::FromLink(doc->children.previous);
}

int layer_count(canvas* doc) { return int(countqueue(&doc->children)); }

// The screen over the picture point, and how many pixels of a line along a picture row differ
// from the paper there (the dashes and the ants draw over it).
struct Grab {
    ScreenPixels screen;
    bool ok = false;
    UInt32 colour(canvas* doc, int x, int y) const {
        const Point w = check_global_point(doc, x, y);
        // A value with its top byte set cannot equal a masked colour, so a point off the screen
        // never matches a block's colour.
        if (w.h < 0 || w.v < 0 || w.h >= screen.width || w.v >= screen.height) return 0xFFFFFFFF;
        return screen.at(w.h, w.v) & 0xFFFFFF;
    }
    // The end column x1 is not counted, and points off the screen are skipped. The row must lie on
    // bare paper, or the picture itself would be counted as dashes.
    int marked(canvas* doc, int x0, int x1, int y) const {
        int n = 0;
        for (int x = x0; x < x1; ++x) {
            const Point w = check_global_point(doc, x, y);
            if (w.h < 0 || w.v < 0 || w.h >= screen.width || w.v >= screen.height) continue;
            if ((screen.at(w.h, w.v) & 0xFFFFFF) != (doc->paper_color & 0xFFFFFF)) ++n;
        }
        return n;
    }
};

Grab grab(const std::string& png) {
    Grab g;
    g.ok = GrabScreen(&g.screen);
    if (g.ok) WritePixelsPNG(g.screen, png);
    return g;
}

// The drag's last move: the screen is grabbed with the button still down.
void while_dragging(const Vexlo::Lumivar::Tools::SelRectState& st) {
    canvas* doc = check_document();
    // Waits for the last move: the drag from column 130 to 190 is 61 wide at its end and passes,
    // while the halfway rectangle is about 31 wide and is left alone.
    if (!doc || st.rect.right - st.rect.left < 60) return;
    // Copied now, because the tool's state has moved on by the time unseen judges this step.
    gCheck->during = st.rect;
    gCheck->shown_during = st.shown;
    // What the drag drew reaches the screen as the window system's pump runs.
    PumpWindowSystem();
    const Grab g = grab(gCheck->folder + "/select tool dragging.png");
    // Row 100 is the rectangle's top edge. Columns 132 to 187 stay clear of its corners and give
    // 56 pixels to count.
    gCheck->dashed = g.ok ? g.marked(doc, 132, 188, 100) : -1;

    // The observer takes itself off once it has its grab, so the later drags cannot overwrite the
    // record. The early returns above leave it in place for the next move.
    Vexlo::Lumivar::Tools::set_sel_drag_observer(nullptr);
}

// Starts a step's action and does not judge it; the result is looked at in unseen. kNew does not
// touch doc, since it is the step that makes the document.
void run(canvas* doc, int step) {
    switch (step) {
        case kNew: pick("File", "New..."); break;
        case kPaint: paint(doc); break;
        case kRectTool: execute_command("Toolbox|Rectangular_Selection", CMDParams(0, 0, true)); break;
        case kAddMode:
        case kNewMode:
            // Anti-Alias is a switch, so the same click turns it off in kAddMode and on again in
            // kNewMode. The steps after these count on being back in New mode with anti-aliasing
            // on.
            if (!check_click_bar_button(kSelectionPage, step == kAddMode ? "Add" : "New") ||
                !check_click_bar_button(kSelectionPage, "Anti-Alias")) {
                gCheck->passed = false;
                check_say("select tool check: the property bar's selection page has no mode buttons");
            }
            break;
        case kDragging:
            // Set before the events are injected, so that it is there when the drag is handled.
            Vexlo::Lumivar::Tools::set_sel_drag_observer(while_dragging);
            drag(doc, 130, 100, 190, 140, 0, 0);
            break;
        // Shift comes with the moves and not with the press, unlike Option in the subtract step,
        // which is down from the start.
        case kSquare: drag(doc, 230, 100, 270, 120, 0, shiftKey); break;
        // Columns 235 to 245 and rows 105 to 115 lie inside the square, leaving a rim of it
        // selected for the next test.
        case kSubtract: drag(doc, 235, 105, 245, 115, optionKey, optionKey); break;
        case kReleased: break;  // the ants come with the main loop's frames
        case kInvert: pick("Select", "Invert"); break;
        // A drag pressed inside the selection would move it instead.
        case kSelectNone: pick("Select", "None"); break;
        // The drag takes in its end pixel, so it stops one short of the block's edge: 120 to 159
        // gives a selection from 120 to 160, exactly kSide wide.
        case kSelectRed: drag(doc, kRedLeft, kTop, kRedLeft + kSide - 1, kBottom - 1, 0, 0); break;
        case kSelectBlue: drag(doc, kBlueLeft, kTop, kBlueLeft + kSide - 1, kBottom - 1, 0, 0); break;
        case kFloatRed:
        case kFloatBlue: pick("Select", "Float"); break;
        case kAdjuster: execute_command("Toolbox|Layer_Adjuster", CMDParams(0, 0, true)); break;
        // One menu command serves five steps. The first of them comes between the two floats, so
        // that the red layer is no longer current when the blue block is selected on the canvas.
        case kCanvasTarget:
        case kDeselect:
        case kDeselectAgain:
        case kLayerDeselect:
        case kCopyDeselect: pick("Layers", "Deselect"); break;
        case kClick: click(doc, kRedLeft + 10, kTop + 10); break;
        // Starts on bare paper, outside both layers, and encloses columns 120 to 219 and rows 20
        // to 59, where the two blocks lie.
        case kBand: drag(doc, 108, 8, 230, 70, 0, 0); break;
        case kNudge:
            InjectKey(kVK_RightArrow, kRightArrowCharCode, 0, true);
            InjectKey(kVK_RightArrow, kRightArrowCharCode, 0, false);
            break;
        case kDropAll: pick("Layers", "Drop All"); break;
        case kOpenEdit:
        case kOvalOpenEdit: pick("Edit", ""); break;
        // The item's title changes with the last command, so it is read at the moment of the pick.
        case kUndo: pick("Edit", check_undo_item()); break;
        case kOvalUndo:
            gCheck->oval_undo = check_undo_item();
            pick("Edit", gCheck->oval_undo);
            break;
        case kOvalTool: execute_command("Toolbox|Oval_Selection", CMDParams(0, 0, true)); break;
        case kLayerTool: execute_command("Toolbox|Layer_Adjuster", CMDParams(0, 0, true)); break;
        // The nudge left the red layer at column 121, so this presses 10 pixels inside it, at 131,
        // and pulls it to 171: the layer should then start at 161.
        case kLayerDrag: drag(doc, kRedLeft + 11, 30, kRedLeft + 51, 30, 0, 0); break;
        case kLayerOpenEdit: pick("Edit", ""); break;
        case kLayerUndo:
        case kCopyUndo: pick("Edit", check_undo_item()); break;
        // Option is down from the press on, which makes the drag carry a copy. The move is
        // straight down, so the copy lands clear of the original.
        case kCopyDrag: drag(doc, kBlueLeft + 11, 30, kBlueLeft + 11, 70, optionKey, optionKey); break;
        case kOval:
            // The sides differ on purpose: with 40 across and 60 down, a circle 41 pixels wide
            // shows that Shift took the shorter side.
            drag(doc, kOvalLeft, kOvalTop, kOvalLeft + 40, kOvalTop + 60, 0, shiftKey);
            break;
        default: break;
    }
}

// Returns the complaints about a step, or an empty string once it shows what it should. It needs a
// document, and it grabs the screen on each call, so a failed grab counts against steps that look
// at the document alone too.
std::string unseen(canvas* doc, int step, const std::string& png) {
    std::string out;
    // Gathers into out and does not leave the function, so the conditions after a failed one are
    // still evaluated.
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    using namespace Vexlo::Lumivar::Tools;
    const Grab g = grab(png);
    need(g.ok, "no screen grab");
    const Rect& s = doc->selection_rect;
    char text[160];
    switch (step) {
        case kRectTool: {
            need(CToolSelector::CurrentTool() == kSelRectTool, "another tool is current");
            palette* bar = CPaletteMgr::GetAt(3);
            need(bar && bar->current_state && bar->current_state->number == kSelectionPage,
                 "the property bar shows another page than the selection tools'");
            // All three buttons are asked, since a page showing two modes at once would be wrong
            // even with New on.
            need(check_bar_button_on(kSelectionPage, "New") && !check_bar_button_on(kSelectionPage, "Add") &&
                     !check_bar_button_on(kSelectionPage, "Subtract"),
                 "the page's New is not the mode shown");
            break;
        }
        case kAddMode:
        case kNewMode: {
            const bool add = step == kAddMode;
            // The mode number is 1 for Add and 2 for New.
            need(GetSelectionMode() == (add ? 1 : 2), "the selection mode is " + std::to_string(GetSelectionMode()));
            need(check_bar_button_on(kSelectionPage, add ? "Add" : "New") &&
                     !check_bar_button_on(kSelectionPage, add ? "New" : "Add"),
                 "the page does not show the mode chosen");
            need(is_selection_antialiased() == !add, "the Anti-Alias switch did not turn anti-aliasing " +
                                                         std::string(add ? "off" : "on"));
            break;
        }
        // The button is up again by now, so this step is judged from what while_dragging recorded.
        case kDragging: {
            const Rect& d = gCheck->during;
            need(gCheck->shown_during, "no dashed rectangle was drawn during the drag");
            std::snprintf(text, sizeof text, "the dragged rectangle was (%d %d %d %d)", d.top, d.left,
                          d.bottom, d.right);
            // The end pixel belongs to the rectangle: rows 100 to 140 give a bottom of 141, and
            // columns 130 to 190 a right of 191.
            need(d.top == 100 && d.left == 130 && d.bottom == 141 && d.right == 191, text);
            // Dashes: some pixels of its top edge were drawn, some not.
            need(gCheck->dashed > 5 && gCheck->dashed < 50,
                 "the top edge was not dashed during the drag (" + std::to_string(gCheck->dashed) + ")");
            break;
        }
        case kReleased: {
            need(!sel_rect_state().shown, "the dashed rectangle is left on the screen");
            need(doc->selection_state && s.top == 100 && s.left == 130 && s.bottom == 141 && s.right == 191,
                 "the selection is not the dragged rectangle");
            // Column 140 is inside the rectangle and column 120 lies 10 pixels left of it, so a
            // mask that is selected everywhere fails as well.
            need(selected_at(doc, 140, 120) && !selected_at(doc, 120, 120), "the mask is not the rectangle");
            need(g.marked(doc, 132, 188, 100) > 5, "no ants on the selection's top edge");
            break;
        }
        case kSquare:
            std::snprintf(text, sizeof text, "the selection is (%d %d %d %d)", s.top, s.left, s.bottom, s.right);
            // Equal sides alone would also fit an empty selection, hence the test for more than
            // one pixel. The corner must stay where the drag was pressed.
            need(s.bottom - s.top == s.right - s.left && s.right - s.left > 1 && s.left == 230 && s.top == 100, text);
            // This point was inside the earlier rectangle, so it is still selected if the square
            // was added instead of replacing it.
            need(!selected_at(doc, 140, 120), "the square did not replace the selection");
            break;
        case kSubtract:
            need(!selected_at(doc, 240, 110), "the subtracted rectangle is still selected");
            need(selected_at(doc, 231, 101), "the rest of the square is no longer selected");
            break;
        case kInvert:
            // The hole and the rim of the subtract step change places, and a far corner that was
            // never selected now is.
            need(selected_at(doc, 240, 110) && !selected_at(doc, 231, 101) && selected_at(doc, 5, 5),
                 "the mask is not inverted");
            break;
        case kSelectNone: need(!is_selection(doc, nullptr), "a selection is left"); break;
        case kSelectRed:
        case kSelectBlue: {
            const short left = step == kSelectRed ? kRedLeft : kBlueLeft;
            need(s.top == kTop && s.left == left && s.bottom == kBottom && s.right == left + kSide,
                 "the block is not the selection");
            break;
        }
        case kFloatRed:
        case kFloatBlue:
            // The count must go from 0 to 1 and then to 2. The new layer is expected at the end of
            // the list, which is where top finds it.
            need(layer_count(doc) == (step == kFloatRed ? 1 : 2), "no new layer");
            (step == kFloatRed ? gCheck->red : gCheck->blue) = top(doc);
            // Column 125 or 185 of row 30 held the block's colour before, so paper there shows
            // that the pixels were lifted and not copied.
            need((canvas_at(doc, (step == kFloatRed ? kRedLeft : kBlueLeft) + 5, 30) & 0xFFFFFF) ==
                     (doc->paper_color & 0xFFFFFF),
                 "the canvas under the layer is not paper");
            break;
        case kAdjuster: need(CToolSelector::CurrentTool() == 2, "another tool is current"); break;
        case kCanvasTarget: need(!doc->floating_picture, "a layer is still current"); break;
        case kDeselect:
        case kDeselectAgain:
        case kLayerDeselect:
        case kCopyDeselect:
            need(!doc->floating_picture && gCheck->red && !gCheck->red->selected && gCheck->blue &&
                     !gCheck->blue->selected,
                 "a layer is still selected");
            break;
        case kClick:
            need(doc->floating_picture == gCheck->red && gCheck->red->selected && !gCheck->blue->selected,
                 "the red layer alone is not picked");
            break;
        case kBand:
            // The band should have been drawn more than once and be off the screen after the
            // release.
            need(rubber_band_state().drawn >= 2 && !rubber_band_state().onscreen,
                 "the rubber band was not drawn and erased");
            need(gCheck->red->selected && gCheck->blue->selected && doc->floating_picture,
                 "the two layers are not picked");
            break;
        case kNudge:
            std::snprintf(text, sizeof text, "the layers start at %d and %d", gCheck->red->bounds.left,
                          gCheck->blue->bounds.left);
            // The blocks started at 120 and 180, so one step right gives 121 and 181. Later steps
            // keep counting from these places.
            need(gCheck->red->bounds.left == kRedLeft + 1 && gCheck->blue->bounds.left == kBlueLeft + 1, text);
            break;
        case kDropAll:
            need(layer_count(doc) == 0, "layers are left");
            // After the nudge red fills columns 121 to 160 and blue 181 to 220. Red is tested at
            // its first column and blue at its last, 220, which was paper before the move.
            need((canvas_at(doc, kRedLeft + 1, 30) & 0xFFFFFF) == kRed &&
                     (canvas_at(doc, kBlueLeft + kSide, 30) & 0xFFFFFF) == kBlue,
                 "the background does not hold the moved blocks");
            // Column 120 was red before the float; colour there would mean the layer was dropped
            // at its old place.
            need((canvas_at(doc, kRedLeft, 30) & 0xFFFFFF) == (doc->paper_color & 0xFFFFFF),
                 "the column the red layer left is not paper");
            break;
        case kOpenEdit:
            need(check_undo_item() == "Undo Drop All", "the Undo item is \"" + check_undo_item() + "\"");
            break;
        case kUndo:
            need(layer_count(doc) == 2, "the layers are not back");
            need((canvas_at(doc, kRedLeft + 5, 30) & 0xFFFFFF) == (doc->paper_color & 0xFFFFFF),
                 "the background still holds the dropped pixels");
            break;
        case kOvalTool: need(CToolSelector::CurrentTool() == kSelOvalTool, "another tool is current"); break;
        case kOval:
            std::snprintf(text, sizeof text, "the selection is (%d %d %d %d)", s.top, s.left, s.bottom, s.right);
            need(s.top == kOvalTop && s.left == kOvalLeft && s.bottom == kOvalTop + 41 &&
                     s.right == kOvalLeft + 41,
                 text);
            // Measured from the corner (240, 150): 20 and 20 is the middle; 2 and 2 is inside the
            // bounds but about 25 pixels from the middle, beyond the radius of some 20; 50 across
            // is past the right edge.
            need(selected_at(doc, kOvalLeft + 20, kOvalTop + 20) && !selected_at(doc, kOvalLeft + 2, kOvalTop + 2) &&
                     !selected_at(doc, kOvalLeft + 50, kOvalTop + 20),
                 "the mask is not the circle");
            need(!sel_rect_state().shown, "the rubber oval is left on the screen");
            // Columns 254 to 266 lie around the middle of the circle, where it touches its top row
            // for about 9 pixels. So few may fall on a light part of the ants that one drawn pixel
            // is enough.
            need(g.marked(doc, kOvalLeft + 14, kOvalLeft + 27, kOvalTop) > 0, "no ants on the circle's top");
            break;
        case kOvalOpenEdit:
            need(check_undo_item() == "Undo Oval Selection", "the Undo item is \"" + check_undo_item() + "\"");
            break;
        case kOvalUndo:
            // The list head may still be unlinked, with a null next, so that is tested before
            // asking whether the list is empty.
            need(!is_selection(doc, nullptr) && (!doc->friskets.next || emptyqueue(&doc->friskets)), "a selection is left after the undo");
            need(g.marked(doc, kOvalLeft + 14, kOvalLeft + 27, kOvalTop) == 0, "ants are left on the circle's top");
            break;
        case kLayerTool: need(CToolSelector::CurrentTool() == 2, "another tool is current"); break;
        case kLayerDrag: {
            const short left = gCheck->red ? gCheck->red->bounds.left : 0;
            need(left == kRedLeft + 41, "the red layer starts at " + std::to_string(left));
            // Column 171 is inside the red layer's new place, 161 to 200, and left of the blue
            // layer at 181, which overlaps it. Column 125 was red before the move and must not be
            // now.
            need(g.ok && g.colour(doc, kRedLeft + 41 + 10, 30) == kRed && g.colour(doc, kRedLeft + 5, 30) != kRed,
                 "the screen does not show the red block at its new place");
            break;
        }
        case kLayerOpenEdit:
            need(check_undo_item() == "Undo Move Layer", "the Undo item is \"" + check_undo_item() + "\"");
            break;
        case kLayerUndo:
            // Back to 121 and not 120, because the undo takes back the drag and not the earlier
            // nudge.
            need(gCheck->red && gCheck->red->bounds.left == kRedLeft + 1, "the red layer is not back");
            break;
        case kCopyDrag:
            need(layer_count(doc) == 3, std::to_string(layer_count(doc)) + " layers");
            // Blue must still start at row 20 while the last layer in the list is another one,
            // starting at row 60.
            need(gCheck->blue && gCheck->blue->bounds.top == kTop && top(doc) != gCheck->blue &&
                     top(doc)->bounds.top == kTop + 40,
                 "the copy is not 40 pixels below the blue layer");
            // Column 200 lies in both. Row 65 is in the copy's rows 60 to 99, and row 25 in the
            // original's rows 20 to 59.
            need(g.ok && g.colour(doc, kBlueLeft + 20, kTop + 45) == kBlue && g.colour(doc, kBlueLeft + 20, kTop + 5) == kBlue,
                 "the screen does not show the blue block twice");
            break;
        case kCopyUndo:
            // The count alone would not tell which layer went; blue being the last in the list
            // again shows that it was the copy.
            need(layer_count(doc) == 2 && top(doc) == gCheck->blue, "the copy is still there");
            break;
        default: break;
    }
    return out;
}

void finish() { check_finish(*gCheck, "select tool"); }

// Filled by position: the name used in messages, the sentences, their number, then the action, the
// test and the ending.
const CheckSteps kSteps{"select tool", kSaid, kStepCount, run, unseen, finish};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_select_tool_check(const std::string& folder) {
    // Static, so the progress outlives this call and stays valid for at_wait and for the result
    // asked for at the end.
    static Check check;
    // Set before check_begin, because at_wait uses gCheck without testing it.
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

bool select_tool_check_started() { return gCheck != nullptr; }
// Reaching kStepCount is part of passing, so a run that stopped early without a recorded failure
// does not count.
bool select_tool_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
