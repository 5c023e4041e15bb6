/*
 * Draws and edits one curve through injected mouse events, and judges it by the shape's control
 * points and by pixels on the screen. kSteps gives run_action and unseen to the shared step
 * runner; the first acts, the second tests and stores the points after the drawing, the corner and
 * the drag. These stored lists are then used in reverse, as each undo must bring back the one
 * before. The last list is also what the recording must produce in the second document. All places
 * are worked out from the document's size, so the two functions agree on where to click and where
 * to look.
 */
#include "tests/checks/PenCheck.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tests/checks/CheckSupport.h"
#include "app/workspace/PreferenceRecords.h"
#include "commands/table/CommandParams.h"
#include "commands/table/CommandTable.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "editing/shapes/SelectionPaths.h"
#include "editing/shapes/ShapeDefaults.h"
#include "editing/shapes/ShapePoints.h"
#include "platform/events/Events.h"
#include "tests/support/platform/ScreenTesting.h"
#include "tools/cursor/CCursor.h"
#include "tools/selector/ToolSelector.h"
#include "tools/shapes/CurveDrawing.h"
#include "tools/shapes/PenTool.h"
#include "tools/shapes/PointSelection.h"
#include "tools/shapes/VertexEditing.h"
#include "window/document/EditArea.h"

namespace {

// Compared exactly with a screen pixel in kDraw, so it should differ from the paper and from the
// marker colours.
constexpr UInt32 kFillColour = 0x40A050;

// The undo steps mirror the actions in reverse order, so an action added before kOpen needs its
// undo step at the matching place, and a sentence in kSaid.
enum {
    kNew, kPenChosen, kDraw, kCornerChosen, kCorner, kSelectionChosen, kDrag, kOpen,
    kUndoDrag, kUndoCorner, kUndoClose, kUndoThird, kUndoSecond, kNewForPlay, kPlay, kStepCount
};
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "the pen tool is the current tool",
    ("three clicks and drags and a click on the first anchor drew a closed three-anchor curve, "
     "shown filled with its selected anchor and the closing handle"),
    "the corner tool is the current tool",
    "a click on the closing handle made its anchor a corner",
    "the shape selection tool is the current tool",
    "a drag of the second anchor moved it with its handles",
    "the Edit menu names the drag",
    "Edit > Undo put the dragged anchor back",
    "Edit > Undo made the corner smooth again",
    "Edit > Undo opened the curve again",
    "Edit > Undo took the third anchor away",
    "Edit > Undo took the second anchor away",
    "File > New made a second document",
    "the recording played back to the same control points in it",
};

// top_before is the top layer before drawing, by which drawn_shape knows the new shape. first is
// kept so that finish can reach the first document once the second is in front.
struct Check : CheckProgress {
    CheckRecording recording;
    cruiser* top_before = nullptr;
    std::vector<control_point> drawn, cornered, dragged;  // the points after each action
    int played = 0, failed = 0;
    canvas* first = nullptr;  // the document drawn in
};
Check* gCheck = nullptr;

void fail(const std::string& why) {
    gCheck->passed = false;
    check_say("pen check: " + why);
}

void pick(const std::string& title, const std::string& item) {
    if (!check_pick_menu(gCheck->answers, title, item)) fail("no menu \"" + title + "\" in the menu bar");
}

// The shorter side is the measure for both directions, so the curve fits wide and tall documents
// alike.
int side(canvas* doc) { return std::min<int>(doc->width, doc->height); }
// The anchors: A at the top left, then B below right, then C at the top right, so that the
// outline already runs as closed shapes are oriented.
void anchor_at(canvas* doc, int k, int* x, int* y) {
    // k runs from 0 to 2. With a shorter side of 500, A is (100,100), B is (200,300) and C is
    // (300,100). The examples below use these numbers.
    const int s = side(doc);
    static const double at[3][2] = {{0.2, 0.2}, {0.4, 0.6}, {0.6, 0.2}};
    *x = int(at[k][0] * s);
    *y = int(at[k][1] * s);
}

void inject(UInt32 kind, canvas* doc, int x, int y) {
    const Point g = check_global_point(doc, x, y);
    InjectMouse(kind, g.h, g.v);
}

// With equal ends this is a plain click, with no dragged event at all. Otherwise a halfway point
// comes first, so the tool sees the mouse move in two steps: from (200,300) to (250,300) it passes
// (225,300).
void press(canvas* doc, int x, int y, int to_x, int to_y) {
    inject(kEventMouseDown, doc, x, y);
    if (to_x != x || to_y != y) {
        inject(kEventMouseDragged, doc, (x + to_x) / 2, (y + to_y) / 2);
        inject(kEventMouseDragged, doc, to_x, to_y);
    }
    inject(kEventMouseUp, doc, to_x, to_y);
}

// The last child in the queue is the topmost layer. An empty queue holds no link that FromLink
// could turn into a layer, so it is tested first.
cruiser* top_layer(canvas* doc) {
    return !doc || emptyqueue(&doc->children) ? nullptr : cruiser::FromLink(doc->children.previous);
}
// Gives a shape only if it is on top and was not there before the drawing. The kind is tested
// before the cast, because other layers are not shapes.
shape* drawn_shape(canvas* doc) {
    cruiser* c = top_layer(doc);
    return c && c != gCheck->top_before && c->kind == kCruiserShape ? static_cast<shape*>(c) : nullptr;
}

// Returns a copy, so that later edits don't alter the stored lists. The selection flags are
// cleared because they say what is picked, not how the curve runs; an undo or a playback may leave
// another selection on the same curve.
std::vector<control_point> points(canvas* doc) {
    shape* s = drawn_shape(doc);
    const control_point* cp = s ? shape_points(s) : nullptr;
    if (!cp) return {};
    std::vector<control_point> out(cp, cp + s->count);
    for (auto& p : out) p.flags &= ~(kCPSelected | kCPSegmentSelected | kCPAffected);
    return out;
}

// Exact comparison of the fixed-point values and the remaining flags, with no tolerance. The sizes
// are compared first so that the index stays within both lists.
bool same_points(const std::vector<control_point>& a, const std::vector<control_point>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].flags != b[i].flags || a[i].anchor.x != b[i].anchor.x || a[i].anchor.y != b[i].anchor.y ||
            a[i].c1.x != b[i].c1.x || a[i].c1.y != b[i].c1.y || a[i].c2.x != b[i].c2.x || a[i].c2.y != b[i].c2.y)
            return false;
    return true;
}

// Coordinates are 16.16 fixed point, so dividing by 65536 gives pixels: 0x00648000 prints as
// 100.50.
std::string describe(const std::vector<control_point>& v) {
    std::string out;
    char text[160];
    for (const control_point& p : v) {
        std::snprintf(text, sizeof text, " [%08X (%.2f,%.2f) (%.2f,%.2f) (%.2f,%.2f)]", unsigned(p.flags),
                      p.anchor.x / 65536.0, p.anchor.y / 65536.0, p.c1.x / 65536.0, p.c1.y / 65536.0,
                      p.c2.x / 65536.0, p.c2.y / 65536.0);
        out += text;
    }
    return out;
}

// Makes a new screen grab at each call and saves it if a path is given; some steps call it at
// (0,0) just for the picture. The failure value has its top byte set, and so can't equal a colour,
// which is masked to 24 bits.
UInt32 shown_at(canvas* doc, int x, int y, const std::string& png) {
    ScreenPixels screen;
    if (!GrabScreen(&screen)) return 0xFFFFFFFFu;
    if (!png.empty()) WritePixelsPNG(screen, png);
    const Point w = check_global_point(doc, x, y);
    if (w.h < 0 || w.v < 0 || w.h >= screen.width || w.v >= screen.height) return 0xFFFFFFFFu;
    return screen.at(w.h, w.v) & 0x00FFFFFF;
}

// Counts matches in a 7 x 7 square, so 49 at most. This lets a marker be found although its exact
// pixels are not known. Each of the 49 points costs a screen grab.
int colour_around(canvas* doc, int x, int y, UInt32 colour) {
    int n = 0;
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx) n += shown_at(doc, x + dx, y + dy, "") == colour;
    return n;
}

void finish() {
    check_end_recording(gCheck->recording, true);
    // The first document, drawn in, is left as the second is: not to be saved.
    if (gCheck->first) gCheck->first->changed = false;
    check_finish(*gCheck, "pen");
}

// Picks the tokens for playback: the edits to points and curves pass, and every other token is
// turned down.
bool shape_token(short token) {
    return token == kPenPointToken || token == kCornerClickToken || token == kControlPointMoveToken ||
           token == kControlPointScanToken || token == kFullSelectionPathToken || token == kWingChangeToken ||
           token == kCurveMoveToken;
}

// Without a document only kNew can act, since the positions below need the document's size.
void run_action(canvas* doc, int step) {
    if (!doc) {
        if (step == kNew) pick("File", "New...");
        return;
    }
    int ax, ay, bx, by, cx, cy;
    anchor_at(doc, 0, &ax, &ay);
    anchor_at(doc, 1, &bx, &by);
    anchor_at(doc, 2, &cx, &cy);
    const int s = side(doc);
    switch (step) {
        case kNew: pick("File", "New..."); break;
        // Fill switch and colour have to be set before kDraw, as unseen expects the new curve to
        // be filled with them.
        case kPenChosen:
            // Closed curves filled, as the preferences can ask.
            shapes_preferences.switches |= kPrefsFillClosed;
            if (shape_defaults) shape_defaults->fill_color = kFillColour;
            execute_command("Toolbox|Pen", CMDParams(0, 0, true));
            break;
        case kDraw:
            // Taken before the first press; afterwards the new shape itself would be the top layer
            // and drawn_shape would find nothing.
            gCheck->top_before = top_layer(doc);
            // Started before the first press, so that the recording holds the whole curve.
            if (!check_start_recording(gCheck->recording, gCheck->folder)) fail("no recording could be started");
            press(doc, ax, ay, ax, ay);
            press(doc, bx, by, bx + s / 10, by);
            press(doc, cx, cy, cx, cy);
            // Pressed one pixel beside A, so closing the curve does not depend on hitting the
            // anchor exactly. The drag ends at (50,150), and the opposite handle, mirrored about
            // A, lands at (150,50), where kCorner clicks.
            press(doc, ax + 1, ay, ax - s / 10, ay + s / 10);  // closes, pulling the closing handle
            break;
        case kCornerChosen: execute_command("Toolbox|Convert_Point", CMDParams(0, 0, true)); break;
        case kCorner: {
            // The closing segment's incoming handle: the mirror of the closing drag about A.
            press(doc, ax + s / 10, ay - s / 10, ax + s / 10, ay - s / 10);
            break;
        }
        case kSelectionChosen: execute_command("Toolbox|Shape_Selection", CMDParams(0, 0, true)); break;
        case kDrag:
            // Moves B by a twentieth of the side, from (200,300) to (225,325).
            press(doc, bx, by, bx + s / 20, by + s / 20);
            break;
        case kOpen:
            // Ended before the undo steps, so the recording stops at the dragged state that kPlay
            // compares with.
            check_end_recording(gCheck->recording, false);
            pick("Edit", "");
            break;
        case kUndoDrag:
        case kUndoCorner:
        case kUndoClose:
        case kUndoThird:
        // The item's title is asked for afresh at each step, because it changes with the action to
        // be undone.
        case kUndoSecond: pick("Edit", check_undo_item()); break;
        case kNewForPlay:
            gCheck->first = doc;
            pick("File", "New...");
            break;
        case kPlay:
            // drawn_shape must now measure against the second document's top layer, not the first
            // one's.
            gCheck->top_before = top_layer(doc);
            gCheck->played = gCheck->failed = 0;
            check_play_recording(gCheck->recording, shape_token, [](short, bool ok) {
                ++(ok ? gCheck->played : gCheck->failed);
            });
            break;
        default: break;
    }
}

// The texts given to need say what is wrong, and several add the shape's points, so a failure can
// be understood from the log.
std::string unseen(canvas* doc, int step, const std::string& png) {
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    using Vexlo::Lumivar::Tools::CToolSelector;
    if (!doc) return out;
    int ax, ay, bx, by, cx, cy;
    anchor_at(doc, 0, &ax, &ay);
    anchor_at(doc, 1, &bx, &by);
    anchor_at(doc, 2, &cx, &cy);
    const int s = side(doc);
    shape* sh = drawn_shape(doc);
    const control_point* cp = sh ? shape_points(sh) : nullptr;
    // Compares whole pixels: the shift drops the fraction, so 200.75 counts as 200. The count is
    // compared first, which keeps cp[i] inside the shape's points.
    auto anchors_at = [&](std::initializer_list<std::pair<int, int>> want) {
        if (!cp || sh->count != short(want.size())) return false;
        int i = 0;
        for (const auto& [x, y] : want) {
            if (cp[i].anchor.x >> 16 != x || cp[i].anchor.y >> 16 != y) return false;
            ++i;
        }
        return true;
    };
    const std::string shape_is = sh ? describe(points(doc)) : " no shape";
    switch (step) {
        case kPenChosen:
            need(CToolSelector::CurrentTool() == kPenTool, "another tool is current");
            // find_cursor giving back the number asked for is taken as proof that the cursor has
            // an image.
            for (int cursor : {kPenCursor, kPenCloseCursor, kPenContinueCursor, kQuickCurveCursor, kQuickCurveEndCursor})
                need(Vexlo::Lumivar::CCursor::find_cursor(cursor) == cursor,
                     "cursor " + std::to_string(cursor) + " has no image");
            break;
        case kDraw: {
            need(anchors_at({{ax, ay}, {bx, by}, {cx, cy}}), "the anchors are not A, B, C:" + shape_is);
            need(sh && !(sh->flags & kShapeOpen), "the curve is not closed");
            need(sh && (sh->flags & kShapeFilled), "the closed curve is not filled");
            // The mean of the three anchors, (200,166) in the example, lies well inside the curve.
            // This call also saves the step's picture.
            const UInt32 middle = shown_at(doc, (ax + bx + cx) / 3, (ay + by + cy) / 3, png);
            char seen[80];
            std::snprintf(seen, sizeof seen, "the middle is not shown filled (%06X)", unsigned(middle));
            need(middle == kFillColour, seen);
            need(colour_around(doc, ax, ay, 0xFF0000) >= 9, "the selected first anchor is not shown");
            need(colour_around(doc, ax + s / 10, ay - s / 10, 0x6060FF) >= 9, "the closing handle is not shown");
            need(colour_around(doc, cx, cy, 0x6060FF) >= 8, "the last anchor's marker is not shown");
            // Must be the state before the corner is made, as kUndoCorner expects exactly this
            // list.
            gCheck->drawn = points(doc);
            break;
        }
        case kCornerChosen:
            need(CToolSelector::CurrentTool() == kCornerTool,
                 "tool " + std::to_string(CToolSelector::CurrentTool()) + " is current");
            break;
        case kCorner:
            need(cp && (cp[0].flags & kCPCorner), "the first anchor is not a corner:" + shape_is);
            // The corner tool may change only the anchor whose handle was clicked, so the other
            // two are tested as well.
            need(cp && !(cp[1].flags & kCPCorner) && !(cp[2].flags & kCPCorner), "another anchor became a corner");
            shown_at(doc, 0, 0, png);
            gCheck->cornered = points(doc);
            break;
        case kSelectionChosen: need(CToolSelector::CurrentTool() == kShapeSelectionTool, "another tool is current"); break;
        case kDrag:
            need(anchors_at({{ax, ay}, {bx + s / 20, by + s / 20}, {cx, cy}}), "the second anchor did not move:" + shape_is);
            // The handle was pulled out by s / 10 when B was drawn and must move along by s / 20:
            // 200 + 50 + 25 = 275.
            need(cp && (cp[1].c1.x >> 16) == bx + s / 10 + s / 20, "its handle did not follow");
            shown_at(doc, 0, 0, png);
            gCheck->dragged = points(doc);
            break;
        case kOpen:
            need(check_undo_item().find("Control Handle") != std::string::npos,
                 "the Undo item is \"" + check_undo_item() + "\"");
            break;
        case kUndoDrag:
            need(same_points(points(doc), gCheck->cornered),
                 "the anchor is not back (" + check_undo_item() + "):" + shape_is);
            break;
        case kUndoCorner: need(same_points(points(doc), gCheck->drawn), "the corner is still there:" + shape_is); break;
        // Undoing the close must keep the three anchors and only open the curve; the next undo
        // takes an anchor away.
        case kUndoClose: need(sh && (sh->flags & kShapeOpen) && sh->count == 3, "the curve is not open with three anchors"); break;
        case kUndoThird: need(sh && sh->count == 2, "the curve has not two anchors:" + shape_is); break;
        case kUndoSecond:
            need(sh && sh->count == 1, "the curve has not one anchor:" + shape_is);
            shown_at(doc, 0, 0, png);
            break;
        case kNewForPlay: need(doc != gCheck->first, "no second document"); break;
        case kPlay:
            need(gCheck->failed == 0, std::to_string(gCheck->failed) + " tokens failed");
            // A lower limit, so a playback in which hardly any token ran can't pass on the lack of
            // failures alone.
            need(gCheck->played >= 7, "only " + std::to_string(gCheck->played) + " tokens played");
            need(same_points(points(doc), gCheck->dragged),
                 "the played points differ:" + shape_is + " against" + describe(gCheck->dragged));
            shown_at(doc, 0, 0, png);
            break;
        default: break;
    }
    return out;
}

const CheckSteps kSteps{"pen", kSaid, kStepCount, run_action, unseen, finish};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_pen_check(const std::string& folder) {
    // Static, as the waits go on using it through gCheck after the return; gCheck is set before
    // at_wait can be called.
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

// Stays true after the run has ended, so it tells only that the check was asked for.
bool pen_check_started() { return gCheck != nullptr; }
bool pen_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
