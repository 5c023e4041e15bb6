/*
 * Drives a document's rulers, guides and guide snapping with menu picks, injected mouse events and
 * dialog answers, and judges each step from the document's data, the screen's pixels or both.
 * run_action performs a step and unseen then collects what was missing, its string staying empty
 * while the needs hold. The steps build on one another: the vertical guide made early is what the
 * selection, shape and SnapRow steps snap to, and the later horizontal guide is edited, saved and
 * looked for again after reopening. gCheck carries what crosses from one step or function to
 * another, and row_of lets the two row tables share the numbering of the plain steps.
 */
#include "tests/checks/RulersCheck.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "commands/table/CommandParams.h"
#include "commands/table/CommandTable.h"
#include "document/canvas/Canvas.h"
#include "document/canvas/Guides.h"
#include "document/layers/Cruiser.h"
#include "editing/fill/SeedFill.h"
#include "editing/shapes/ShapePoints.h"
#include "editing/text/CText.h"
#include "palettes/classic/RadioIcons.h"
#include "platform/events/Events.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/MacWindows.h"
#include "tests/checks/CheckSupport.h"
#include "tools/brush/StraightLineStrokes.h"
#include "tools/selector/ToolSelector.h"
#include "window/document/EditArea.h"
#include "window/rulers/Rulers.h"

namespace {

// These ids serve twice: click_tool_icon compares them with the id of a toolbox icon, and unseen
// compares them with CurrentTool(). A row that has a command uses its id only for the second.
constexpr short kBrushTool = 1, kBucketTool = 30, kRectSelectionTool = 4, kRectShapeTool = 13, kLayerAdjusterTool = 2, kPathAdjusterTool = 10, kPenTool = 11, kTextTool = 15;
constexpr int kShapeTop = 140, kShapeBottom = 200;
constexpr int kGuideX = 120;  // picture x the guide is let go at
// kDragEndX is 120 - 3 = 117. No snapping test accepts an edge at 117, so a drag that ends where
// the pointer was let go, without being pulled to the guide, fails.
constexpr int kDragLeft = 80, kDragTop = 40, kDragEndX = kGuideX - 3, kDragBottom = 100;

// Further tools that snap, each made current from its icon (or by a command, for a style of
// it), then a drag (or a click, when from and to are the same, or two clicks) let go 3 pixels
// short of the guide; the document says where it ended.
struct SnapRow {
    // start_rulers_check puts this pointer into kSaid at the row's step.
    const char* said;
    short tool;
    // When this is set the icon is not clicked at all, but tool must still be the current tool
    // afterwards, since unseen tests it for every row.
    const char* command;  // what makes the tool current, nullptr for its icon
    bool select_all;  // Select > All first, so there is a selection to drag
    bool clicks;      // a click at from, then one at to
    Point from, to;   // picture points, v then h
    int (*ended)(canvas*);  // the picture x the tool's result ended at, INT_MIN for none
};

// The list of children is circular and its head is not a layer. A previous link that leads back to
// the head therefore means there are no layers, and must not be turned into a cruiser; otherwise
// it is the last child, taken as the top layer.
cruiser* top_layer(canvas* doc) {
    return doc->children.previous != &doc->children ? cruiser::FromLink(doc->children.previous) : nullptr;
}

// The least (or, for the last point, the latest) anchor x of the top layer's shape.
int shape_x(canvas* doc, bool last) {
    // The kind is tested before the cast because static_cast checks nothing itself. A missing
    // layer, another kind of layer or a shape without points all end as INT_MIN, which unseen
    // reports as a failure.
    cruiser* top = top_layer(doc);
    shape* s = top && top->kind == kCruiserShape ? static_cast<shape*>(top) : nullptr;
    const control_point* cp = s ? shape_points(s) : nullptr;
    if (!cp || s->count <= 0) return INT_MIN;
    // Anchors are 16.16 fixed point and the shift rounds down, so an anchor at 119.75 reads as
    // 119, still within the one pixel that unseen allows. The last point is the last in the array,
    // not the one furthest right.
    if (last) return int(cp[s->count - 1].anchor.x >> 16);
    SInt32 left = INT32_MAX;
    for (short i = 0; i < s->count; ++i) left = std::min(left, cp[i].anchor.x);
    return int(left >> 16);
}

int selection_left(canvas* doc) {
    // Looks along picture row 250 from column 110 to 130 for the first selected pixel. The row's
    // drag moves the selection right by 117, so an edge that did not snap is found at 117. A
    // selection that never moved already covers column 110, which is returned at once and fails as
    // well.
    for (int x = kGuideX - 10; x <= kGuideX + 10; ++x)
        if (check_selected_at(doc, x, 250)) return x;
    return INT_MIN;
}

// Where the new text's first baseline starts.
int text_origin(canvas* doc) {
    // The text is looked for in floating_picture, not at the top of the layer list as shape_x
    // does, so the new text layer has to be the document's floating picture when this is read.
    cruiser* t = doc->floating_picture;
    CText* text = t && t->kind == kCruiserText ? static_cast<text_cruiser*>(t)->text : nullptr;
    if (!text) return INT_MIN;
    Vector2D at;
    text->GetCenter(at);
    // Rounded to the nearest pixel, where the fixed-point readers above round down: 119.6 gives
    // 120 here.
    return int(std::lround(at.x));
}

// The limit the bucket's drag kept, picture pixels: its right edge.
int bucket_limit_right(canvas*) { return rt_limit.bottom > rt_limit.top ? int(rt_limit.right) : INT_MIN; }

// The straight-line sequence's last point, where the segment was painted to; none unless the
// segment's middle is painted.
int straight_line_end(canvas* doc) {
    using namespace Vexlo::Lumivar::Tools;
    // A remembered end point alone is not enough. The straight-line mode must be on, a segment
    // must have its origin, and the picture at (90, 380), halfway between the clicks at 60 and
    // about 120, must differ from white, so that a segment that was tracked but not painted is
    // reported as none.
    if (!segmented_strokes || !got_segment_origin || check_near(check_canvas_pixel(doc, 90, 380), 0xFFFFFF, 40))
        return INT_MIN;
    // rubberlast is 16.16 fixed point, so a last point stored as 7864320 is picture x 120.
    return int(std::lround(rubberlast.x / 65536.0));
}

// Played on a bare picture with nothing selected, so the bucket fills the picture itself within
// its limit rather than a selection or a layer.
const SnapRow kFirstRows[] = {
    {"the paint bucket's limit, dragged from its click to 3 pixels short of the guide, ended on it", kBucketTool,
     nullptr, false, false, {300, 60}, {330, kGuideX - 3}, bucket_limit_right},
    {"the brush's straight-line style painted a segment from its origin to a click 3 pixels short of the guide, "
     "and it ended on it",
     kBrushTool, "Toolbox|Brush_Line", false, true, {380, 60}, {380, kGuideX - 3}, straight_line_end},
};
constexpr int kFirstRowCount = int(sizeof kFirstRows / sizeof kFirstRows[0]);

// These play after kShape because the first row drags the shape that step made. It presses at x
// 81, just inside the left edge at 80, and lets go at 118, a move of 37 that brings the edge to
// 117, 3 short of the guide. The points are v then h, so {250, 200} is row 250, column 200.
const SnapRow kRows[] = {
    {"the layer adjuster dragged the shape layer, its left edge let go 3 pixels short of the guide, and it ended on it",
     kLayerAdjusterTool, nullptr, false, false, {170, kDragLeft + 1}, {170, kDragLeft + 1 + kGuideX - 3 - kDragLeft},
     [](canvas* d) { return shape_x(d, false); }},
    {"a pen point clicked 3 pixels short of the guide was put on it", kPenTool, nullptr, false, false, {260, kGuideX - 3},
     {260, kGuideX - 3}, [](canvas* d) { return shape_x(d, true); }},
    {"the path adjuster dragged Select > All's selection, its left edge let go 3 pixels short of the guide, and it "
     "ended on it",
     kPathAdjusterTool, nullptr, true, false, {250, 200}, {250, 200 + kGuideX - 3}, selection_left},
    {"a text tool click 3 pixels short of the guide put the new text layer's origin on it", kTextTool, nullptr, false,
     false, {300, kGuideX - 3}, {300, kGuideX - 3}, text_origin},
};
constexpr int kRowCount = int(sizeof kRows / sizeof kRows[0]);

// The row counts are part of the numbering: with two first rows and four later ones, kTool is 6,
// kRowFirst is 10 and kRemove is 14. A row added to a table moves the later steps along by itself,
// but kSaid must gain a nullptr at the same place. Without it, the words filled in at start would
// overwrite those of the step that follows.
enum { kNew, kShow, kGuide, kSnap, kFirstRow, kTool = kFirstRow + kFirstRowCount, kSelect, kShapeTool, kShape, kRowFirst, kRemove = kRowFirst + kRowCount, kHorizontal, kEdit, kSave, kClose, kOpen, kUnits, kStepCount };
const char* kSaid[kStepCount] = {
    "File > New made a document",
    "Canvas > Rulers > Show Rulers showed the rulers with ticks for inches at 100 %",
    "a drag across from the left ruler made a vertical guide, drawn over the picture",
    "Canvas > Guides > Snap to Guides turned snapping on",
    nullptr,  // the first rows' own words, filled in at start
    nullptr,
    "a click on the rectangle selection tool's icon made it the current tool",
    "a rectangle selection dragged to 3 pixels short of the guide ended on it",
    "a click on the rectangle shape tool's icon made it the current tool",
    "a rectangle shape dragged to 3 pixels short of the guide ended on it",
    nullptr,  // the rows' own words, filled in at start
    nullptr,
    nullptr,
    nullptr,
    "the guide's marker dragged off the picture removed the guide",
    "a drag down from the top ruler made a horizontal guide",
    "a double click on its marker opened Guide Options, whose new position moved it",
    "File > Save As saved the document",
    "File > Close closed it",
    "File > Open brought the rulers and the guide back",
    "Canvas > Rulers > Ruler Options showed the units dialog, whose pop-up set centimetres, and the rulers "
    "showed ticks for them",
};

// Step 5 gives kFirstRows[1] and step 11 gives kRows[1]. The two ranges do not touch, and nullptr
// sends run_action and unseen on to their own switches.
const SnapRow* row_of(int step) {
    if (step >= kFirstRow && step < kTool) return &kFirstRows[step - kFirstRow];
    if (step >= kRowFirst && step < kRemove) return &kRows[step - kRowFirst];
    return nullptr;
}

// The horizontal guide is let go low in the window, its marker clear of the palettes over the
// left ruler; edited, it moves to 1 inch (72 pixels at 72 dpi).
constexpr int kGuideWindowV = 480, kEditedY = 72;

struct Check : CheckProgress {
    // Set at kSave and given to the Open dialog at kOpen, so the steps must run in that order.
    std::string saved;
    int guide_y = 0;  // where the horizontal guide is let go, picture pixels
};
Check* gCheck = nullptr;

// A missing menu is reported here and nothing is returned, so callers go on without knowing.
// kSave, kOpen and kUnits add their dialog answers to gCheck->answers after this call.
void pick(const std::string& title, const std::vector<std::string>& path) {
    if (!check_pick_menu(gCheck->answers, title, path)) check_fail(*gCheck, "rulers", "no menu \"" + title + "\"");
}

// A window-local point of the document's window, global.
Point global_of(canvas* doc, Point local) {
    // Local points count from the corner of the window's content region. With content whose top is
    // at 60, a local v of 480 comes out as 540. The bounds are read afresh on each call, so a
    // moved window does not matter.
    Rect content{0, 0, 0, 0};
    GetWindowBounds(doc->window, kWindowContentRgn, &content);
    return Point{short(local.v + content.top), short(local.h + content.left)};
}

// Takes global points. The pointer passes through the middle, 98 for a drag from 80 to 117, and is
// already at b when the button goes up. InjectMouse wants h before v, the reverse of the order in
// which Point holds them.
void drag(Point a, Point b) {
    InjectMouse(kEventMouseDown, a.h, a.v, 0);
    InjectMouse(kEventMouseDragged, short((a.h + b.h) / 2), short((a.v + b.v) / 2), 0);
    InjectMouse(kEventMouseDragged, b.h, b.v, 0);
    InjectMouse(kEventMouseUp, b.h, b.v, 0);
}

// Searches the toolbox's objects in its current state and clicks the middle of the matching icon.
// True means only that the click was injected; whether the tool became current is judged later, in
// unseen.
bool click_tool_icon(short id) {
    palette* toolbox = CPaletteMgr::GetAt(1);
    if (!toolbox || !toolbox->window) return false;
    TPaletteObjectIterator it;
    it.Init(toolbox, toolbox->current_state);
    palette_obj* o = nullptr;
    while (it.Next(o)) {
        auto* icon = dynamic_cast<rect_rb_icon_object*>(o);
        // An icon that has the id but is not shown is passed over, so the search can still reach a
        // shown one with the same id further on.
        if (!icon || icon->id != id || !icon->shown()) continue;
        Rect content{0, 0, 0, 0};
        GetWindowBounds(toolbox->window, kWindowContentRgn, &content);
        // The icon's rect is local to the toolbox window: with edges at 10 and 34, the click goes
        // 22 to the right of the content's left edge.
        const short h = short(content.left + (icon->rect.left + icon->rect.right) / 2);
        const short v = short(content.top + (icon->rect.top + icon->rect.bottom) / 2);
        InjectMouse(kEventMouseDown, h, v);
        InjectMouse(kEventMouseUp, h, v);
        return true;
    }
    return false;
}

// The guide's window x, from the picture position.
short guide_h(canvas* doc, Fixed position) { return check_global_point(doc, int(position >> 16), 0).h; }

void run_action(canvas* doc, int step) {
    // At kOpen the document has been closed, so doc can be null and the rects keep their initial
    // values. The steps that read rr are played while a document is open.
    const RulerRects rr = doc && doc->edit_area ? ruler_rects(*doc->edit_area) : RulerRects{};
    if (const SnapRow* r = row_of(step)) {
        const SnapRow& row = *r;
        // The selection comes before the tool and the mouse, because the path adjuster row needs
        // something to drag.
        if (row.select_all) pick("Select", {"All"});
        if (row.command)
            execute_command(row.command, CMDParams(0, 0, true));
        else if (!click_tool_icon(row.tool))
            check_fail(*gCheck, "rulers", "the toolbox shows no icon for tool " + std::to_string(row.tool));
        // Row points hold v first, while check_global_point takes x and then y, which is why h is
        // passed first.
        const Point a = check_global_point(doc, row.from.h, row.from.v), b = check_global_point(doc, row.to.h, row.to.v);
        if (row.clicks) {
            // Each click is read to its release before the next, as a hand clicks.
            for (const Point& p : {a, b}) {
                InjectMouse(kEventMouseDown, p.h, p.v, 0);
                InjectMouse(kEventMouseUp, p.h, p.v, 0);
                check_run_ticks(2);
            }
        } else if (a.h == b.h && a.v == b.v) {
            // With from and to the same, no dragged event is sent, so the pen and text rows get a
            // plain press and release.
            InjectMouse(kEventMouseDown, a.h, a.v, 0);
            InjectMouse(kEventMouseUp, a.h, a.v, 0);
        } else {
            drag(a, b);
        }
        return;
    }
    switch (step) {
        case kNew: pick("File", {"New..."}); break;
        case kShow: pick("Canvas", {"Rulers", "Show Rulers"}); break;
        case kGuide: {
            // From low on the left ruler, clear of the palettes over its upper part.
            const Point to = check_global_point(doc, kGuideX, 80);
            const Point from =
                global_of(doc, Point{short(rr.vertical.bottom - 8), short(rr.vertical.left + 7)});
            drag(from, to);
            break;
        }
        case kSnap: pick("Canvas", {"Guides", "Snap to Guides"}); break;
        case kTool:
            if (!click_tool_icon(kRectSelectionTool)) check_fail(*gCheck, "rulers", "the toolbox shows no rectangle selection icon");
            break;
        case kSelect:
            drag(check_global_point(doc, kDragLeft, kDragTop), check_global_point(doc, kDragEndX, kDragBottom));
            break;
        case kShapeTool:
            if (!click_tool_icon(kRectShapeTool)) check_fail(*gCheck, "rulers", "the toolbox shows no rectangle shape icon");
            break;
        case kShape:
            drag(check_global_point(doc, kDragLeft, kShapeTop), check_global_point(doc, kDragEndX, kShapeBottom));
            break;
        case kRemove: {
            queue* list = guide_list(doc, true);
            // In an empty circular list, next leads back to the head, which is not a guide, so
            // this is tested before guide_of is used below.
            if (!list || emptyqueue(list)) break;
            // An earlier row left a selection whose edge lies on the guide: its marching ants
            // would read as the guide line still shown.
            pick("Select", {"None"});
            // A vertical guide's marker lies in the top ruler, so v comes from the ruler, 5 above
            // its lower edge, and h from the guide's own position. The 0 here is not used. The
            // drag ends at picture x -30, left of the picture.
            const Point marker = global_of(doc, Point{short(rr.horizontal.bottom - 5), 0});
            const short h = guide_h(doc, guide_of(list->next)->position);
            const Point off = check_global_point(doc, -30, 80);
            drag(Point{marker.v, h}, off);
            break;
        }
        case kHorizontal: {
            const Point local{kGuideWindowV, 200};
            Point p;
            // The point is chosen in the window, and the picture row under it depends on how the
            // view lies, so the row is worked out here and kept for unseen to compare with the
            // guide.
            doc->edit_area->window_point_to_picture_point(&local, &p);
            gCheck->guide_y = p.v;
            const Point to = global_of(doc, local);
            const Point from = global_of(doc, Point{short(rr.horizontal.top + 7), local.h});
            drag(from, to);
            break;
        }
        case kEdit: {
            queue* list = guide_list(doc, false);
            if (!list || emptyqueue(list)) break;
            const short v = check_global_point(doc, 0, int(guide_of(list->next)->position >> 16)).v;
            const Point marker{v, global_of(doc, Point{0, short(rr.vertical.right - 5)}).h};
            // A new answerer is in place before the clicks that open the dialog, and unseen later
            // reads from it what the dialog showed. The typed 1 counts as inches, the unit the
            // kShow step found on the rulers.
            gCheck->answers = std::make_unique<DialogAnswerer>();
            gCheck->answers->Then(TypedAnswer({{4, "1"}}, 1));
            // Two presses and releases at one point, with no ticks run between them, make the
            // double click. The clicks of a SnapRow do run ticks in between, and so stay single.
            for (int i = 0; i < 2; ++i) {
                InjectMouse(kEventMouseDown, marker.h, marker.v, 0);
                InjectMouse(kEventMouseUp, marker.h, marker.v, 0);
            }
            break;
        }
        case kSave:
            gCheck->saved = gCheck->folder + "/rulers.rif";
            // Clears away a rulers.rif from an earlier run, so that the file opened at kOpen is
            // the one saved now. The result is ignored, since it is no error for the file not to
            // exist.
            std::remove(gCheck->saved.c_str());
            pick("File", {"Save As..."});
            gCheck->answers->SaveAs(gCheck->saved);
            break;
        case kClose: pick("File", {"Close"}); break;
        case kOpen:
            pick("File", {"Open..."});
            gCheck->answers->OpenFiles({gCheck->saved});
            break;
        case kUnits:
            gCheck->answers = std::make_unique<DialogAnswerer>();
            pick("Canvas", {"Rulers", "Ruler Options"});
            gCheck->answers->Then(TypedAnswer({}, 1, {3})).PickPopUpItem({"Centimeters"});
            break;
        default: break;
    }
}

// All three channels must be below 90, so 0x505050 is dark, while pure blue, 0x0000FF, is not.
bool dark(UInt32 p) { return ((p >> 16) & 0xFF) < 90 && ((p >> 8) & 0xFF) < 90 && (p & 0xFF) < 90; }

std::string unseen(canvas* doc, int step, const std::string& png) {
    ScreenPixels screen;
    const bool grabbed = GrabScreen(&screen);
    if (grabbed) WritePixelsPNG(screen, png);
    std::string out;
    // Having no document is right only after kClose; at any other step it is itself the failure.
    // Returning here also lets everything below use doc without testing it.
    if (!doc) {
        check_need(out, step == kClose, "no document is open");
        return out;
    }
    auto shown_at = [&](Point g) { return grabbed && g.h >= 0 && g.v >= 0 && g.h < screen.width && g.v < screen.height ? screen.at(g.h, g.v) : 0u; };
    const RulerRects rr = doc->edit_area ? ruler_rects(*doc->edit_area) : RulerRects{};
    queue* vertical = guide_list(doc, true);
    if (const SnapRow* r = row_of(step)) {
        const SnapRow& row = *r;
        check_need(out, Vexlo::Lumivar::Tools::CToolSelector::CurrentTool() == row.tool, "another tool is current");
        const int x = row.ended(doc);
        check_say("  ended at picture x " + std::to_string(x));
        // INT_MIN is tested first because subtracting 120 from it would overflow an int. Columns
        // 119 to 121 pass, which leaves out 117, where a result that did not snap would lie.
        check_need(out, x != INT_MIN && std::abs(x - kGuideX) <= 1,
                   "it ended at x " + std::to_string(x) + ", not on the guide at " + std::to_string(kGuideX));
        return out;
    }
    switch (step) {
        case kShow: {
            check_need(out, doc->ruler_info && doc->ruler_info->shown, "the document's rulers are not shown");
            check_need(out, doc->ruler_info && doc->ruler_info->unit == kRulerInches, "the rulers do not measure inches");
            check_need(out, doc->view_scale == 0x10000, "the view is not at 100 %");
            // The tick places worked out below hold only for inches at 100 %, so the screen is not
            // read once one of these needs has failed.
            if (!out.empty()) break;
            // Inches at the document's resolution: majors across the ruler at 0, 1, 2 inches,
            // the half-inch tick only near the inner edge.
            const int inch = int(ruler_resolution(doc) + 0.5);
            // Two rows of the ruler tell the ticks apart: a major tick is dark in the upper one, 2
            // below the ruler's top edge, while a half-inch tick shows only in the lower one, 3
            // above its bottom edge.
            const short top = short(rr.horizontal.top + 2), bottom = short(rr.horizontal.bottom - 3);
            for (int k : {1, 2}) {
                // At 72 pixels to the inch these are picture columns 72 and 144.
                const short h = check_global_point(doc, k * inch, 0).h;
                const Point at = global_of(doc, Point{top, 0});
                check_need(out, dark(shown_at(Point{at.v, h})),
                           "the screen shows no major tick at " + std::to_string(k) + " inch");
            }
            // The corner box's picture: the origin's cross-hair above its middle.
            const Point cross = global_of(doc, Point{short(rr.corner.top + 3), short(rr.corner.left + 7)});
            check_need(out, check_near(shown_at(cross), 0x285AAA, 24),
                       "the corner box shows " + check_hex(shown_at(cross)) + ", not its picture's cross-hair");
            // At 72 pixels to the inch this is column 36, which must be dark in the lower row and
            // light in the upper one.
            const short half = check_global_point(doc, inch / 2, 0).h;
            check_need(out, dark(shown_at(Point{global_of(doc, Point{bottom, 0}).v, half})) &&
                                !dark(shown_at(Point{global_of(doc, Point{top, 0}).v, half})),
                       "the half-inch tick is not a short one");
            // A ruler that was dark all over would satisfy the major tick tests too, so a column 3
            // to the right of the half-inch tick has to be light.
            check_need(out, !dark(shown_at(Point{global_of(doc, Point{top, 0}).v, short(half + 3)})),
                       "the ruler's background is not light between ticks");
            break;
        }
        case kGuide: {
            check_need(out, vertical && countqueue(vertical) == 1, "there is not one vertical guide");
            check_need(out, emptyqueue(guide_list(doc, false)), "the drag made a horizontal guide");
            // Below, the list's first link is read as a guide, which holds only when the count
            // above was right.
            if (!out.empty()) break;
            const Fixed at = guide_of(vertical->next)->position;
            check_need(out, (at >> 16) == kGuideX, "the guide is at " + std::to_string(at >> 16));
            check_need(out, doc->guide_info->shown, "guides are not shown");
            // The drag was let go at row 80, so finding the line at row 250 shows that it runs on
            // down the picture. The pixel 4 columns to the right must be light, which tells a line
            // from a dark area.
            check_need(out, dark(check_shown_pixel(screen, doc, kGuideX, 250, 0xFFFFFF)),
                       "the screen shows no guide line");
            check_need(out, !dark(check_shown_pixel(screen, doc, kGuideX + 4, 250, 0)),
                       "the picture beside the guide is not light");
            break;
        }
        case kSnap: check_need(out, doc->guide_info->option != 0, "snapping to guides is off"); break;
        case kTool:
            check_need(out, Vexlo::Lumivar::Tools::CToolSelector::CurrentTool() == kRectSelectionTool,
                       "another tool is current");
            break;
        case kSelect: {
            // The pixel just inside the corner, (81, 41), must be selected, and (78, 70), 2
            // columns left of the start, must not be.
            check_need(out, check_selected_at(doc, kDragLeft + 1, kDragTop + 1) && !check_selected_at(doc, kDragLeft - 2, 70),
                       "the selection does not start where dragged");
            // The far edge takes in the pixel under the pointer: the guide's column at most.
            int right = kDragLeft;
            while (right < kGuideX + 10 && check_selected_at(doc, right, 70)) ++right;
            // The loop stops at the first column that is not selected: a selection of columns 80
            // to 119 gives 120, and one that takes in the guide's column gives 121. Without
            // snapping, a drag to 117 would give 117 or 118 and fail. The limit of 130 ends the
            // walk when the selection runs far past the guide.
            check_need(out, right == kGuideX || right == kGuideX + 1,
                       "the selection ends at column " + std::to_string(right) + ", not on the guide at " +
                           std::to_string(kGuideX));
            break;
        }
        case kShapeTool:
            check_need(out, Vexlo::Lumivar::Tools::CToolSelector::CurrentTool() == kRectShapeTool,
                       "another tool is current");
            break;
        case kShape: {
            cruiser* top = doc->children.previous != &doc->children ? cruiser::FromLink(doc->children.previous) : nullptr;
            shape* s = top && top->kind == kCruiserShape ? static_cast<shape*>(top) : nullptr;
            check_need(out, s != nullptr, "no shape layer was made");
            if (!s) break;
            // Each starts at the opposite extreme, so the first anchor replaces both. If there are
            // no points they stay as they are, -32768 and 32767 after the shift, and both tests
            // below fail.
            SInt32 right = INT32_MIN, left = INT32_MAX;
            const control_point* cp = shape_points(s);
            for (short i = 0; cp && i < s->count; ++i) {
                right = std::max(right, cp[i].anchor.x);
                left = std::min(left, cp[i].anchor.x);
            }
            check_need(out, std::abs((left >> 16) - kDragLeft) <= 1, "the shape does not start where dragged");
            check_need(out, (right >> 16) == kGuideX || (right >> 16) == kGuideX + 1,
                       "the shape's right edge is at " + std::to_string(right >> 16) + ", not on the guide at " +
                           std::to_string(kGuideX));
            break;
        }
        case kRemove:
            check_need(out, vertical && emptyqueue(vertical), "the guide is still there");
            // The same pixel that kGuide found dark, so the line must have gone from the screen as
            // well as from the list.
            check_need(out, !dark(check_shown_pixel(screen, doc, kGuideX, 250, 0)), "the screen still shows the guide line");
            break;
        case kHorizontal: {
            queue* h = guide_list(doc, false);
            // The count is tested before the first link is read as a guide. The row must be
            // exactly the one run_action noted.
            check_need(out, h && countqueue(h) == 1 && (guide_of(h->next)->position >> 16) == gCheck->guide_y,
                       "there is no horizontal guide where it was let go");
            // kRemove emptied this list, so a guide in it now would come from this drag.
            check_need(out, vertical && emptyqueue(vertical), "the drag made a vertical guide");
            check_need(out, dark(check_shown_pixel(screen, doc, 300, gCheck->guide_y, 0xFFFFFF)),
                       "the screen shows no guide line");
            break;
        }
        case kEdit: {
            queue* h = guide_list(doc, false);
            // The dialog's lines are joined with a bar after each, so a word looked for below
            // cannot be found by running the end of one line into the start of the next.
            std::string shown;
            if (gCheck->answers)
                for (const Asked& a : gCheck->answers->asked())
                    if (a.kind == AskKind::Dialog)
                        for (const std::string& l : a.lines) shown += l + "|";
            check_say("  the guide's dialog showed: " + shown);
            for (const char* word : {"Horizontal guide at:", "inches", "Locked", "Delete All Guides", "OK", "Cancel"})
                check_need(out, shown.find(word) != std::string::npos,
                           std::string("the dialog does not show \"") + word + "\"");
            check_need(out, h && countqueue(h) == 1 && (guide_of(h->next)->position >> 16) == kEditedY,
                       "the guide did not move to 1 inch");
            check_need(out, dark(check_shown_pixel(screen, doc, 300, kEditedY, 0xFFFFFF)),
                       "the screen shows no guide line at its new place");
            break;
        }
        case kSave: check_need(out, doc->getFileName().StrGet() == std::string("rulers.rif"), "the document is not saved as rulers.rif"); break;
        // A null document has already returned above, so reaching this case means that one is
        // still open.
        case kClose: check_need(out, false, "the document is still open"); break;
        case kOpen: {
            queue* h = guide_list(doc, false);
            check_need(out, doc->getFileName().StrGet() == std::string("rulers.rif"), "another document is current");
            check_need(out, doc->ruler_info && doc->ruler_info->shown, "the rulers are not shown");
            check_need(out, doc->guide_info && doc->guide_info->shown && doc->guide_info->option,
                       "guides are not shown with snapping on");
            // The row wanted is 72, where the dialog moved the guide, not guide_y, where it was
            // first let go.
            check_need(out, h && countqueue(h) == 1 && (guide_of(h->next)->position >> 16) == kEditedY,
                       "the horizontal guide did not come back");
            check_need(out, dark(check_shown_pixel(screen, doc, 300, kEditedY, 0xFFFFFF)), "the screen shows no guide line");
            const short inch = short(ruler_resolution(doc) + 0.5);
            const Point tick = global_of(doc, Point{short(rr.horizontal.top + 2), 0});
            check_need(out, dark(shown_at(Point{tick.v, check_global_point(doc, inch, 0).h})),
                       "the screen shows no ruler tick at 1 inch");
            break;
        }
        case kUnits: {
            std::string shown;
            for (const Asked& a : gCheck->answers->asked()) {
                // The pop-up is recorded apart from the dialog, and the words looked for include
                // the units to choose from, so both kinds are gathered, together with their
                // titles.
                if (a.kind != AskKind::Dialog && a.kind != AskKind::PopUpMenu) continue;
                shown += a.title + ":";
                for (const std::string& l : a.lines) shown += l + "|";
            }
            check_say("  the units dialog showed: " + shown);
            for (const char* word : {"Ruler Options", "Ruler Units:", "OK", "Cancel", "Pixels", "Inches", "Centimeters", "Points", "Picas"})
                check_need(out, shown.find(word) != std::string::npos,
                           std::string("the dialog does not show \"") + word + "\"");
            check_need(out, doc->ruler_info && doc->ruler_info->unit == kRulerCentimetres, "the rulers do not measure centimetres");
            if (!out.empty()) break;
            // Centimetres at the document's resolution: at 100 % the majors fall every 2 cm, none
            // at 1 inch.
            const double cm = ruler_resolution(doc) / 2.54;
            const short top = short(rr.horizontal.top + 2);
            const short tv = global_of(doc, Point{top, 0}).v;
            for (int k : {2, 4}) {
                const int x = int(k * cm + 0.5);
                // The column to the left counts too, because 56.69 may be drawn at 56 or 57
                // depending on how it is rounded.
                const bool seen = dark(shown_at(Point{tv, check_global_point(doc, x, 0).h})) ||
                                  dark(shown_at(Point{tv, short(check_global_point(doc, x, 0).h - 1)}));
                check_need(out, seen, "the screen shows no major tick at " + std::to_string(k) + " cm");
            }
            const short inch = short(ruler_resolution(doc) + 0.5);
            // At 72 dpi, 1 inch is column 72, between the majors at 57 and 113, so a dark pixel
            // there in the upper row would be left from the inch ruler.
            check_need(out, !dark(shown_at(Point{tv, check_global_point(doc, inch, 0).h})),
                       "the screen still shows a major tick at 1 inch");
            break;
        }
        default: break;
    }
    return out;
}

void finish() { check_finish(*gCheck, "rulers"); }

const CheckSteps kSteps{"rulers", kSaid, kStepCount, run_action, unseen, finish, kOpen};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_rulers_check(const std::string& folder) {
    // Static, because gCheck and the steps use it on later waits, after this function has
    // returned.
    static Check check;
    gCheck = &check;
    // kSaid is not const at its top level so that the rows' words can go into its nullptr places.
    // This is done before check_begin is given at_wait, so the table is complete when the first
    // step is played.
    for (int i = 0; i < kFirstRowCount; ++i) kSaid[kFirstRow + i] = kFirstRows[i].said;
    for (int i = 0; i < kRowCount; ++i) kSaid[kRowFirst + i] = kRows[i].said;
    check_begin(check, folder, at_wait);
}

// False before the check has started, and also while steps remain: passed counts only together
// with a step number that has reached the end.
bool rulers_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
