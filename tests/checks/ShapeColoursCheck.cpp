/*
 * Plays six steps of user input into the running program and judges them by the document's data,
 * the current tool and colours, and the pixels on the screen. check_begin gets at_wait, which
 * hands the kSteps table to check_steps_wait; run_action holds the input for a step and unseen
 * lists what is not as expected. They share one Check through gCheck. The steps build on one
 * another: the Alt-click needs the block, the selected rectangle and the add-point tool that the
 * steps before it set up.
 */
#include "tests/checks/ShapeColoursCheck.h"

#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "commands/table/CommandParams.h"
#include "commands/table/CommandTable.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "editing/shapes/ShapeDefaults.h"
#include "palettes/panels/CurrentColors.h"
#include "platform/events/EventInput.h"
#include "tests/support/platform/ScreenTesting.h"
#include "tests/checks/CheckSupport.h"
#include "tools/selector/ToolSelector.h"

namespace {

constexpr UInt32 kRed = 0xD02020, kGrey = 0x808080, kBlue = 0x2040D0;
// The blue block (columns and rows 20 to 59) and the rectangle dragged beside it.
constexpr short kBlock = 20, kSide = 40;
// In canvas pixels, 100 wide and 80 high. It starts at column 120, well right of the block's last
// column 59, so the Alt-click on the block does not land on it.
constexpr short kLeft = 120, kTop = 80, kRight = 220, kBottom = 160;
constexpr short kAddPointTool = 18;

// The values index kSaid and are the step numbers run_action and unseen switch on, so a new step
// needs its text at the same place in kSaid. kStepCount must stay last: it sizes the table and is
// the step value that counts as done.
enum { kNew, kRectTool, kRectDrag, kPointTool, kAltClick, kUndo, kStepCount };
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "the canvas has a blue block and the rectangle shape tool is current, stroking in red",
    "a drag made a selected rectangle stroked in red and filled in grey",
    "the add-point tool is current with the rectangle still selected",
    "an Alt-click on the blue block made blue the main colour, and the rectangle's stroke turned "
    "blue",
    "one Edit > Undo gave the rectangle's stroke its red back",
};

struct Check : CheckProgress {
    cruiser* top_before = nullptr;
};
Check* gCheck = nullptr;

// The child list is circular and its last entry is the top layer. In an empty list the previous
// link leads back to the list head, which is no layer, hence the test first.
cruiser* top_layer(canvas* doc) {
    return emptyqueue(&doc->children) ? nullptr : cruiser::FromLink(doc->children.previous);
}
// Null unless the top layer is a shape other than the one noted in top_before just before the
// drag, so an older layer is not taken for the result. The kind is tested before the cast.
shape* the_rectangle(canvas* doc) {
    cruiser* c = top_layer(doc);
    return c && c != gCheck->top_before && c->kind == kCruiserShape ? static_cast<shape*>(c)
                                                                    : nullptr;
}

void paint_block(canvas* doc) {
    std::vector<UInt32> row(static_cast<size_t>(kSide));
    for (short y = kBlock; y < kBlock + kSide; ++y) {
        RIP_pb_get(doc->pd, y, kBlock, kSide, row.data());
        // The pixel's top byte is kept and the lower three are replaced, which is why the row is
        // read first: 0xFFFFFFFF becomes 0xFF2040D0.
        for (UInt32& p : row) p = (p & 0xFF000000u) | kBlue;
        RIP_pb_put(doc->pd, y, kBlock, kSide, row.data());
    }
    // The pixels were written directly, so the view has to be told to redraw.
    if (document_services().invalidate_view) document_services().invalidate_view(doc, nullptr);
}

void run_action(canvas* doc, int step) {
    switch (step) {
        case kNew:
            check_pick_menu(gCheck->answers, "File", std::string("New..."));
            break;
        case kRectTool:
            paint_block(doc);
            set_fg_bg_colors(kRed, kGrey);
            execute_command("Toolbox|Rectangular_Shape", CMDParams(0, 0, true));
            break;
        case kRectDrag: {
            // Stroked as well as filled, in the two colours.
            if (shape_defaults) {
                // Set before the drag, so that the new shape takes them. The width is 16.16 fixed
                // point, 6 pixels: a stroke centred on the edge reaches 3 pixels inwards, which
                // covers the point edge_shown samples 2 pixels in.
                shape_defaults->flags |= kShapeStroked | kShapeFilled;
                shape_defaults->stroke_width = 6 << 16;
                shape_defaults->stroke_color = kRed;
                shape_defaults->fill_color = kGrey;
            }
            gCheck->top_before = top_layer(doc);
            const Point a = check_global_point(doc, kLeft, kTop),
                        b = check_global_point(doc, kRight, kBottom);
            InjectMouse(kEventMouseDown, a.h, a.v);
            InjectMouse(kEventMouseDragged, short((a.h + b.h) / 2), short((a.v + b.v) / 2));
            InjectMouse(kEventMouseDragged, b.h, b.v);
            InjectMouse(kEventMouseUp, b.h, b.v);
            break;
        }
        case kPointTool:
            execute_command("Toolbox|Add_Point", CMDParams(0, 0, true));
            break;
        case kAltClick: {
            // 20 + 40 / 2 gives column and row 40, the middle of the block.
            const Point at = check_global_point(doc, kBlock + kSide / 2, kBlock + kSide / 2);
            InjectMouse(kEventMouseDown, at.h, at.v, optionKey);
            InjectMouse(kEventMouseUp, at.h, at.v, optionKey);
            break;
        }
        case kUndo:
            check_pick_menu(gCheck->answers, "Edit", check_undo_item());
            break;
        default:
            break;
    }
}

// The colour the screen shows on the rectangle's left edge, halfway down, and in its middle.
// Two pixels in from the edge, clear of the selected shape's outline.
UInt32 edge_shown(const ScreenPixels& s, canvas* doc) {
    return check_shown_pixel(s, doc, kLeft + 2, (kTop + kBottom) / 2, 0);
}
UInt32 middle_shown(const ScreenPixels& s, canvas* doc) {
    return check_shown_pixel(s, doc, (kLeft + kRight) / 2, (kTop + kBottom) / 2, 0);
}

std::string unseen(canvas* doc, int step, const std::string& png) {
    ScreenPixels screen;
    const bool grabbed = GrabScreen(&screen);
    if (grabbed) WritePixelsPNG(screen, png);
    std::string out;
    shape* s = the_rectangle(doc);
    const short tool = Vexlo::Lumivar::Tools::CToolSelector::CurrentTool();
    switch (step) {
        case kRectTool:
            check_need(out, tool == 13, "another tool is current");
            check_need(out, (fore_rgb_color & 0xFFFFFF) == kRed, "the main colour is not red");
            break;
        case kRectDrag:
        // The undo is held to the same state as the finished drag. The main colour is not looked
        // at here.
        case kUndo:
            check_need(out, s && s->selected, "no selected rectangle");
            check_need(out, s && s->stroke_color == kRed && s->fill_color == kGrey,
                       "the rectangle is not stroked red and filled grey");
            check_need(
                out, grabbed && check_near(edge_shown(screen, doc), kRed, 8),
                "the screen shows " + check_hex(edge_shown(screen, doc)) + " on its edge, not red");
            break;
        case kPointTool:
            check_need(out, tool == kAddPointTool, "another tool is current");
            check_need(out, s && s->selected, "the rectangle is not selected");
            break;
        case kAltClick:
            check_need(out, (fore_rgb_color & 0xFFFFFF) == kBlue,
                       "the main colour is " + check_hex(fore_rgb_color));
            check_need(out, s && s->stroke_color == kBlue, "the rectangle's stroke is not blue");
            check_need(out, s && s->fill_color == kGrey, "the rectangle's fill changed");
            check_need(out, grabbed && check_near(edge_shown(screen, doc), kBlue, 8),
                       "the screen shows " + check_hex(edge_shown(screen, doc)) +
                           " on its edge, not blue");
            check_need(out, grabbed && check_near(middle_shown(screen, doc), kGrey, 8),
                       "the screen does not show the grey fill");
            break;
        default:
            break;
    }
    return out;
}

void finish() { check_finish(*gCheck, "shape colours"); }

const CheckSteps kSteps{"shape colours", kSaid, kStepCount, run_action, unseen, finish};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_shape_colours_check(const std::string& folder) {
    // Static, because at_wait goes on using it through gCheck after this function has returned.
    // gCheck is set before check_begin gets at_wait, which dereferences it.
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

bool shape_colours_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
