/*
 * Drives the running program through a fixed run of quick-curve, scissors, point, undo, lasso and
 * playback steps, and compares the document's control points with what each step should leave. For
 * each step, run_action makes the input and unseen judges the result; kSteps hands both to the
 * shared stepping code, together with the messages in kSaid. The two sides share gCheck, which
 * keeps a picture of the shapes per step, so undo and playback steps are judged against pictures
 * taken earlier. The order is therefore fixed: a step may rely on the shapes, the current tool and
 * the selection left by those before it. The recording runs from the first loop to the Delete key
 * and is then played into two fresh documents.
 */
#include "tests/checks/QuickCurveCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/workspace/PreferenceRecords.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "editing/selection/Clipboard.h"
#include "editing/selection/Frisket.h"
#include "editing/shapes/SelectionPaths.h"
#include "editing/shapes/ShapeDefaults.h"
#include "editing/shapes/ShapePoints.h"
#include "platform/events/CarbonEvents.h"
#include "platform/events/EventInput.h"
#include "platform/events/Events.h"
#include "platform/events/KeyCodes.h"
#include "tests/support/platform/ScreenTesting.h"
#include "tests/checks/CheckSupport.h"
#include "tests/checks/ToolboxCheckSupport.h"
#include "tools/selector/ToolSelection.h"
#include "tools/selector/ToolSelector.h"
#include "tools/shapes/CurveDrawing.h"
#include "tools/shapes/PenTool.h"
#include "tools/shapes/PointSelection.h"
#include "tools/shapes/PointTools.h"
#include "tools/shapes/QuickCurve.h"
#include "tools/shapes/VertexEditing.h"

namespace {

using Vexlo::Lumivar::Tools::kQuickCurveCloseToken;
using Vexlo::Lumivar::Tools::kQuickCurveDataToken;

// Has nothing above its low 24 bits, so it can equal a pixel from shown_at, which masks off the
// top byte.
constexpr UInt32 kFillColour = 0x3070C0;
constexpr short kBrushToolId = 1;
constexpr double kPi = 3.14159265358979323846;

// The values index both kSaid and Check::at, so a new step needs its message at the same position
// in kSaid. The steps run from 0 to 32 and kStepCount is 33; reaching that number is what counts
// as having run them all. The undo steps mirror the editing steps in reverse order.
enum {
    kNew, kQuickPick, kLoop, kArc, kExtend, kScissorsPick, kCutLoop, kCutArc, kAddPick, kAdd, kRemovePick,
    kRemove, kAddAgainPick, kAddAgain, kClear, kPointPick, kPickAnchor, kDeleteKey, kUndoDelete, kUndoPick, kUndoClear,
    kUndoAddAgain, kUndoRemove, kUndoAdd, kUndoCutArc, kUndoCutLoop,
    kUndoExtend, kLassoPick, kLasso, kNewForPlay, kPlay, kNewForBrushPlay, kPlayUnderBrush, kStepCount
};
// Sized by kStepCount, so a message left out raises no compile error: the later ones slide up by
// one and the last entry becomes null.
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "a press held on the pen's icon opened its flyout and the quick-curve button made it the current tool",
    "an injected freehand loop became a closed Bezier curve, shown filled",
    "an open freehand stroke became an open curve with its last point selected",
    "a stroke begun on that end extended the same curve",
    "the scissors, picked from the shape selection tool's flyout, are the current tool",
    "a scissors click on the loop cut the closed curve open",
    "a scissors click inside the open curve cut it in two",
    "the add-point tool, picked from the flyout, is the current tool",
    "a click on a segment added an anchor there, selected",
    "the remove-point tool, picked from the flyout, is the current tool",
    "a click on an anchor removed it",
    "the add-point tool, picked again, is the current tool",
    "a click on a segment added another anchor, selected, shown",
    "Edit > Clear deleted the selected anchor, the path severed there, gone from the screen",
    "the shape selection tool, picked from the flyout, is the current tool",
    "a click on an anchor selected it alone",
    "the Delete key deleted the selected anchor, gone from the screen",
    "Edit > Undo put the deleted anchor back",
    "Edit > Undo took back the click on the anchor, the shapes as they were",
    "Edit > Undo put the cleared anchor back",
    "Edit > Undo took the other added anchor away",
    "Edit > Undo put the removed anchor back",
    "Edit > Undo took the added anchor away",
    "Edit > Undo joined the cut curve again",
    "Edit > Undo closed the loop again",
    "Edit > Undo took the extension away",
    "the lasso, picked from the selection tools' flyout, is the current tool",
    "a lasso loop's selection follows the loop drawn, within a pixel at its samples",
    "File > New made a second document",
    "the recording played back to the same control points in it",
    "File > New made a third document",
    "the recording, its tool changes left out, played under the brush to the same control points",
};

// Every shape's records (selection bits cleared) and whether it is open.
struct Outline {
    // Kept apart from the points because a cut can change it, and same compares it before looking
    // at any record.
    bool open;
    std::vector<control_point> points;
};
using Picture = std::vector<Outline>;

// State that outlives a single step. Pictures are stored by value, so they stay valid after the
// shapes they came from are edited, split or deleted.
struct Check : CheckProgress {
    CheckRecording recording;
    Picture at[kStepCount];
    // Tokens that succeeded and failed in the latest playback; both are zeroed before each of the
    // two plays.
    int played = 0, failed = 0;
    // The documents current just before the second and third File > New. They stay null until
    // those steps run, so finish tests them first.
    canvas* first = nullptr;
    canvas* second = nullptr;
    BPoint cleared{0, 0}, deleted{0, 0};  // the anchors Clear and the Delete key take away
    UInt32 shown_before = 0;             // the screen at the anchor while it is selected
};
// Null until the check is started, which is how the two query functions at the end tell that
// state. The wait handler and the playback lambdas have no other way to reach the state.
Check* gCheck = nullptr;

// Marks the whole run as failed but does not leave the step; a caller that must stop has to return
// itself, as the kPickAnchor case does.
void fail(const std::string& why) {
    gCheck->passed = false;
    check_say("quick-curve check: " + why);
}
void pick(const std::string& title, const std::string& item) {
    if (!check_pick_menu(gCheck->answers, title, item)) fail("no menu \"" + title + "\" in the menu bar");
}

void click(canvas* doc, double x, double y) { check_click_at(doc, x, y); }
void stroke(canvas* doc, const std::vector<std::pair<double, double>>& p) {
    check_freehand_stroke(doc, p);
}

// Positions are given as fractions of the shorter side, so the drawings keep their proportions and
// fit in both directions whatever the document's shape.
int side(canvas* doc) { return std::min<int>(doc->width, doc->height); }
// The loop: a circle about (0.3, 0.35) of the side, from its right round to it again.
std::vector<std::pair<double, double>> loop_points(canvas* doc, double cx, double cy, double r) {
    const int s = side(doc);
    std::vector<std::pair<double, double>> p;
    // 49 samples, 7.5 degrees apart. With a side of 400, centre (0.3, 0.35) and r 0.2, the loop
    // starts at (200, 140), passes (120, 220) at i = 12 and comes back to its start at i = 48.
    for (int i = 0; i <= 48; ++i) {
        const double a = 2 * kPi * i / 48;
        p.push_back({s * cx + s * r * std::cos(a), s * cy + s * r * std::sin(a)});
    }
    // The last sample lies one pixel right of the first instead of exactly on it, (201, 140) in
    // the example above. The lasso test leaves this sample out for that reason.
    p.back().first += 1;
    return p;
}
// The arc: a wave from (0.1, 0.8) to (0.5, 0.8) of the side; the extension runs on to 0.8.
std::vector<std::pair<double, double>> wave(canvas* doc, double from, double to) {
    const int s = side(doc);
    std::vector<std::pair<double, double>> p;
    for (int i = 0; i <= 30; ++i) {
        const double x = from + (to - from) * i / 30;
        // The phase depends on x, not on i, so two calls trace one continuous wave. From 0.1 to
        // 0.5 is one full period and ends at height 0.8; a call starting at 0.5 begins on that
        // very point, which lets the extension catch the arc's end. At x = 0.8 the sine is -1, so
        // the extension ends at 0.74 of the side.
        p.push_back({s * x, s * 0.8 + s * 0.06 * std::sin((x - 0.1) * 2 * kPi / 0.4)});
    }
    return p;
}

// Walks the ring of children, whose head sits in the canvas itself and marks the end. A null
// document gives an empty list. The order found here is the index used by nth and by every
// Picture.
std::vector<shape*> shapes(canvas* doc) {
    std::vector<shape*> out;
    for (queue* q = doc ? doc->children.next : nullptr; q && q != &doc->children; q = q->next)
        if (cruiser* c = cruiser::FromLink(q); c->kind == kCruiserShape) out.push_back(static_cast<shape*>(c));
    return out;
}
Picture picture_of(canvas* doc) {
    Picture out;
    for (shape* s : shapes(doc)) {
        // A shape without records still gets an empty outline, so the indexes in the picture go on
        // matching those of nth.
        const control_point* cp = shape_points(s);
        Outline o{(s->flags & kShapeOpen) != 0, cp ? std::vector<control_point>(cp, cp + s->count) : std::vector<control_point>{}};
        // Selection changes with clicks and undo while the path stays the same, so these bits must
        // go before pictures are compared. Tests about selection read the live records instead.
        for (auto& p : o.points) p.flags &= ~(kCPSelected | kCPSegmentSelected | kCPAffected);
        out.push_back(o);
    }
    return out;
}
// Exact equality, with no tolerance: shape order, remaining flags and all fixed-point coordinates
// must match. The size tests come first because the loops index b by a's sizes.
bool same(const Picture& a, const Picture& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].open != b[i].open || a[i].points.size() != b[i].points.size()) return false;
        for (size_t j = 0; j < a[i].points.size(); ++j) {
            const control_point &p = a[i].points[j], &q = b[i].points[j];
            if (p.flags != q.flags || p.anchor.x != q.anchor.x || p.anchor.y != q.anchor.y || p.c1.x != q.c1.x ||
                p.c1.y != q.c1.y || p.c2.x != q.c2.x || p.c2.y != q.c2.y)
                return false;
        }
    }
    return true;
}
// Gives text such as " [8 closed] [5 open]" for the failure messages, with shapes in picture
// order.
std::string describe(const Picture& p) {
    std::string out;
    for (const Outline& o : p) out += " [" + std::to_string(o.points.size()) + (o.open ? " open]" : " closed]");
    return out.empty() ? " no shapes" : out;
}
// Anchors with a handle off their anchor: the outline is curved there.
int curved(const Outline& o) {
    int n = 0;
    // Looks at the first handle only, so an anchor whose c2 alone is off it does not count.
    for (const control_point& p : o.points) n += (p.c1.x != p.anchor.x || p.c1.y != p.anchor.y) ? 1 : 0;
    return n;
}

int anchors(const Picture& p) {
    int n = 0;
    for (const Outline& o : p) n += int(o.points.size());
    return n;
}
// Compares raw fixed-point values, so an anchor moved by even a fraction of a pixel no longer
// counts as being there.
bool has_anchor_at(const Picture& p, const BPoint& at) {
    for (const Outline& o : p)
        for (const control_point& c : o.points)
            if (c.anchor.x == at.x && c.anchor.y == at.y) return true;
    return false;
}
// The selected anchors of the document's shapes.
std::vector<BPoint> selected_anchors(canvas* doc) {
    std::vector<BPoint> out;
    for (shape* s : shapes(doc)) {
        // Reads the live records, since picture_of clears the very bit wanted here. The null test
        // in the loop condition skips a shape without points.
        const control_point* cp = shape_points(s);
        for (short i = 0; cp && i < s->count; ++i)
            if (cp[i].flags & kCPSelected) out.push_back(cp[i].anchor);
    }
    return out;
}

// The point of segment i at t = 0.5, in whole picture pixels.
std::pair<double, double> middle_of(const shape* s, short i) {
    const control_point* cp = shape_points(s);
    const control_point &a = cp[i], &b = cp[i + 1];
    // The Bezier weights at t = 0.5 are 1, 3, 3 and 1 over 8; dividing by 65536 turns 16.16 fixed
    // point into pixels. Values of 0, 0, 100 and 100 pixels give (0 + 0 + 300 + 100) / 8 = 50.
    auto m = [](double p0, double p1, double p2, double p3) { return (p0 + 3 * p1 + 3 * p2 + p3) / 8 / 65536.0; };
    return {m(a.anchor.x, a.c1.x, a.c2.x, b.anchor.x), m(a.anchor.y, a.c1.y, a.c2.y, b.anchor.y)};
}
// The longest segment of the shape: a click there is far from its anchors.
short longest(const shape* s) {
    const control_point* cp = shape_points(s);
    // An open path with n anchors has n - 1 segments, a closed one n. For the closed path's last
    // segment the code reads record n, so the records must go on one past the count with the
    // closing anchor.
    const short segments = (s->flags & kShapeOpen) ? short(s->count - 1) : s->count;
    short best = 0;
    // Starting below zero lets the first segment win even when its length is 0. Length is the
    // straight distance between anchors, not along the curve, and a tie keeps the earlier segment.
    double length = -1;
    for (short i = 0; i < segments; ++i) {
        const double d = std::hypot(double(cp[i + 1].anchor.x - cp[i].anchor.x), double(cp[i + 1].anchor.y - cp[i].anchor.y));
        if (d > length) length = d, best = i;
    }
    return best;
}

// The tool picked from its stack's flyout in the toolbox.
void from_flyout(short base, short index) {
    if (!check_pick_from_flyout(base, index))
        fail("no toolbox icon for tool " + std::to_string(base));
}

// The shapes' own tokens, and the tool changes and Clear, which deletes points by the tool.
bool curve_token(short token) {
    // Chooses which recorded tokens a playback may run. Tool changes are let through because Clear
    // acts according to the tool; the brush playback filters them out again on top of this.
    return token == kClearToken || token == kNewToolToken || token == kQuickCurveDataToken || token == kQuickCurveCloseToken || token == kScissorsToken ||
           token == kAddPointToken || token == kRemovePointToken || token == kDeletePointsToken ||
           token == kControlPointScanToken || token == kControlPointMoveToken || token == kFullSelectionPathToken ||
           token == kWingChangeToken || token == kCurveMoveToken;
}

void finish() {
    check_end_recording(gCheck->recording, true);
    if (gCheck->first) gCheck->first->changed = false;
    if (gCheck->second) gCheck->second->changed = false;
    check_finish(*gCheck, "quick-curve");
}

// Looks the shape up afresh on each call, because cuts, deletions and undo change the list. An
// index past the end gives null.
shape* nth(canvas* doc, size_t i) {
    const std::vector<shape*> all = shapes(doc);
    return i < all.size() ? all[i] : nullptr;
}

// A click in the middle of the longest segment of shape i.
void click_longest(canvas* doc, size_t i) {
    // With no such shape nothing is clicked and nothing is reported here; the step's own test then
    // finds the anchor counts wrong.
    if (shape* s = nth(doc, i)) {
        const auto m = middle_of(s, longest(s));
        click(doc, m.first, m.second);
    }
}

void run_action(canvas* doc, int step) {
    // Without a document only File > New makes sense, so every other step does nothing.
    if (!doc) {
        if (step == kNew) pick("File", "New...");
        return;
    }
    const int s = side(doc);
    switch (step) {
        case kQuickPick: from_flyout(11, 1); break;
        case kLoop:
            // The fill is set up before the stroke because the step's test looks for the fill
            // colour in the middle of the finished loop.
            shapes_preferences.switches |= kPrefsFillClosed;
            if (shape_defaults) shape_defaults->fill_color = kFillColour;
            // Started after the quick-curve tool was picked and before the first stroke, so the
            // loop is in the recording and that pick is not.
            if (!check_start_recording(gCheck->recording, gCheck->folder)) fail("no recording could be started");
            stroke(doc, loop_points(doc, 0.3, 0.35, 0.2));
            break;
        case kArc: stroke(doc, wave(doc, 0.1, 0.5)); break;
        case kExtend: stroke(doc, wave(doc, 0.5, 0.8)); break;
        // Stack 16 holds the shape tools used here: index 0 is shape selection, 1 the scissors, 2
        // add-point and 3 remove-point, as the tool tests in unseen expect.
        case kScissorsPick: from_flyout(16, 1); break;
        case kCutLoop: click_longest(doc, 0); break;
        // Shape 0 is still the loop after it was cut open, so the arc is shape 1.
        case kCutArc: click_longest(doc, 1); break;
        case kAddPick: from_flyout(16, 2); break;
        case kAdd: click_longest(doc, 0); break;
        case kRemovePick: from_flyout(16, 3); break;
        case kRemove:
            // The loop is open by now and its first and last anchors are the cut ends. With more
            // than three anchors, index 2 can be neither of them.
            if (shape* loop = nth(doc, 0); loop && loop->count > 3) {
                const control_point& p = shape_points(loop)[2];
                click(doc, p.anchor.x / 65536.0, p.anchor.y / 65536.0);
            }
            break;
        case kAddAgainPick: from_flyout(16, 2); break;
        case kAddAgain: click_longest(doc, 0); break;
        case kClear: pick("Edit", "Clear"); break;
        case kPointPick: from_flyout(16, 0); break;
        case kPickAnchor: {
            // The middle anchor of the shape with the most: never an end, never a cut.
            shape* most = nullptr;
            for (shape* one : shapes(doc))
                if (!most || one->count > most->count) most = one;
            if (!most || most->count < 3) return fail("no shape with three anchors to pick one of");
            // Noted before the click, since both this step's test and the Delete key's test need
            // the position. With 9 anchors index 4 is taken, and with 3, the fewest allowed, index
            // 1.
            gCheck->deleted = shape_points(most)[most->count / 2].anchor;
            click(doc, gCheck->deleted.x / 65536.0, gCheck->deleted.y / 65536.0);
            break;
        }
        case kDeleteKey: check_key(kVK_ForwardDelete, 0x7F); break;
        // Each of these nine steps sends one Edit > Undo; what it should have taken back is
        // decided by the matching back_to in unseen.
        case kUndoDelete:
        case kUndoPick:
        case kUndoClear:
        case kUndoAddAgain:
        case kUndoRemove:
        case kUndoAdd:
        case kUndoCutArc:
        case kUndoCutLoop:
        case kUndoExtend: pick("Edit", check_undo_item()); break;
        case kLassoPick: from_flyout(4, 2); break;
        case kLasso: stroke(doc, loop_points(doc, 0.7, 0.35, 0.15)); break;
        case kNewForPlay:
            // Must be noted before File > New, because the next test tells the new document by its
            // differing from this one.
            gCheck->first = doc;
            pick("File", "New...");
            break;
        case kPlay:
            gCheck->played = gCheck->failed = 0;
            // The lambda captures nothing and counts through gCheck. Undo and the lasso came after
            // the recording had ended, so they are not played.
            check_play_recording(gCheck->recording, curve_token, [](short, bool ok) { ++(ok ? gCheck->played : gCheck->failed); });
            break;
        case kNewForBrushPlay:
            gCheck->second = doc;
            pick("File", "New...");
            break;
        case kPlayUnderBrush:
            // Clear plays under the tool it was recorded under, whatever tool is current.
            set_tool(kBrushToolId);
            gCheck->played = gCheck->failed = 0;
            check_play_recording(
                gCheck->recording, [](short token) { return token != kNewToolToken && curve_token(token); },
                [](short, bool ok) { ++(ok ? gCheck->played : gCheck->failed); });
            break;
        default: (void)s; break;
    }
}

UInt32 shown_at(canvas* doc, double x, double y, const std::string& png) {
    ScreenPixels screen;
    // All bits set cannot be mistaken for a colour, because a pixel that was read has its top byte
    // cleared.
    if (!GrabScreen(&screen)) return 0xFFFFFFFFu;
    // Written before the range test, so the picture is saved even when the point lies off the
    // screen. Callers that pass (0, 0) and ignore the result want only this grab.
    if (!png.empty()) WritePixelsPNG(screen, png);
    const Point w = check_global_point(doc, int(std::lround(x)), int(std::lround(y)));
    if (w.h < 0 || w.v < 0 || w.h >= screen.width || w.v >= screen.height) return 0xFFFFFFFFu;
    return screen.at(w.h, w.v) & 0x00FFFFFF;
}

std::string unseen(canvas* doc, int step, const std::string& png) {
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    using Vexlo::Lumivar::Tools::CToolSelector;
    if (!doc) return out;
    const int s = side(doc);
    const Picture now = picture_of(doc);
    // Stored before the step is judged, so later steps have a picture to compare with even if this
    // one fails.
    gCheck->at[step] = now;
    const std::string seen = describe(now);
    auto tool_is = [&](short tool) {
        need(CToolSelector::CurrentTool() == tool, "tool " + std::to_string(CToolSelector::CurrentTool()) +
                                                       " is current, not " + std::to_string(tool));
    };
    // Takes the step before the undone edit, not the edit itself: undoing the removal must give
    // the picture taken at kAdd. Tool picks in between take no undo of their own, so kUndoClear
    // goes straight back to kAddAgain.
    auto back_to = [&](int earlier) {
        need(same(now, gCheck->at[earlier]), "the shapes are" + seen + ", not as before:" + describe(gCheck->at[earlier]));
        shown_at(doc, 0, 0, png);
    };
    switch (step) {
        case kQuickPick: tool_is(Vexlo::Lumivar::Tools::kQuickCurveTool); break;
        case kLoop: {
            need(now.size() == 1 && !now[0].open, "no closed curve:" + seen);
            // The tests below index now[0], so they run only when there is exactly one shape.
            if (now.size() != 1) break;
            // The stroke has 49 samples, so the upper limit shows that a curve was fitted to them
            // and not an anchor set on each.
            need(now[0].points.size() >= 3 && now[0].points.size() <= 16,
                 std::to_string(now[0].points.size()) + " anchors");
            need(curved(now[0]) >= 3, "the loop's segments are not curved");
            need(nth(doc, 0) && (nth(doc, 0)->flags & kShapeFilled), "the loop is not filled");
            // This is the centre the loop was drawn about, a radius away from its outline, so only
            // the fill should show there.
            const UInt32 middle = shown_at(doc, s * 0.3, s * 0.35, png);
            need(middle == kFillColour, "the middle shows " + check_hex(middle) + ", not the fill");
            break;
        }
        case kArc: {
            need(now.size() == 2 && now[1].open, "no open second curve:" + seen);
            shape* arc = nth(doc, 1);
            // The extension depends on this end being selected. The flag is read from the shape
            // because the picture has it cleared.
            need(arc && arc->count >= 2 && (shape_points(arc)[arc->count - 1].flags & kCPSelected),
                 "its last point is not selected");
            shown_at(doc, 0, 0, png);
            break;
        }
        case kExtend: {
            need(now.size() == 2 && now[1].open, "the stroke made another shape:" + seen);
            if (now.size() == 2 && gCheck->at[kArc].size() == 2) {
                need(now[1].points.size() > gCheck->at[kArc][1].points.size(), "the curve did not grow:" + seen);
                const BPoint end = now[1].points.back().anchor;
                // Only x is compared, in whole pixels. With a side of 400 the end must lie less
                // than 3 pixels from 320.
                need(std::abs((end.x >> 16) - s * 0.8) < 3, "the curve does not end where the stroke did");
            }
            shown_at(doc, 0, 0, png);
            break;
        }
        case kScissorsPick: tool_is(kScissorsTool); break;
        case kCutLoop:
            // A cut in mid-segment adds one anchor, and opening the path there puts that anchor at
            // both ends: a closed loop of 8 becomes an open path of 10.
            need(now.size() == 2 && now[0].open && now[0].points.size() == gCheck->at[kExtend][0].points.size() + 2,
                 "the loop is not open with its cut anchor twice and one added:" + seen);
            shown_at(doc, 0, 0, png);
            break;
        case kCutArc:
            need(now.size() == 3 && now[1].open && now[2].open, "the curve is not in two:" + seen);
            if (now.size() == 3)
                need(now[1].points.back().anchor.x == now[2].points.front().anchor.x,
                     "the pieces do not meet at the cut");
            shown_at(doc, 0, 0, png);
            break;
        case kAddPick: tool_is(kAddPointTool); break;
        case kAdd:
            need(now.size() == 3 && now[0].points.size() == gCheck->at[kCutArc][0].points.size() + 1,
                 "no anchor was added:" + seen);
            shown_at(doc, 0, 0, png);
            break;
        case kRemovePick: tool_is(kRemovePointTool); break;
        case kRemove:
            need(now.size() == 3 && now[0].points.size() == gCheck->at[kAdd][0].points.size() - 1,
                 "no anchor was removed:" + seen);
            shown_at(doc, 0, 0, png);
            break;
        case kAddAgainPick: tool_is(kAddPointTool); break;
        case kAddAgain: {
            need(now.size() == 3 && now[0].points.size() == gCheck->at[kRemove][0].points.size() + 1,
                 "no anchor was added:" + seen);
            const std::vector<BPoint> picked = selected_anchors(doc);
            need(picked.size() == 1, std::to_string(picked.size()) + " anchors are selected, not the added one");
            if (picked.size() != 1) break;
            // Kept for the Clear step, which looks at this spot once the anchor is gone and can no
            // longer be asked for its position.
            gCheck->cleared = picked[0];
            gCheck->shown_before = shown_at(doc, picked[0].x / 65536.0, picked[0].y / 65536.0, png);
            break;
        }
        case kClear:
        case kDeleteKey: {
            // Both steps delete one inner anchor, so they share their tests and differ only in the
            // picture and the position to compare with.
            const int before = step == kClear ? kAddAgain : kPickAnchor;
            const BPoint gone = step == kClear ? gCheck->cleared : gCheck->deleted;
            // Removing an inner anchor splits its path: an open path of 9 becomes two with 8
            // between them, so the anchor total drops by one while the shape count rises by one.
            need(anchors(now) == anchors(gCheck->at[before]) - 1 && now.size() == gCheck->at[before].size() + 1,
                 "the selected anchor was not deleted with the path severed there:" + seen);
            need(!has_anchor_at(now, gone), "an anchor is still where the selected one was");
            need(selected_anchors(doc).empty(), "anchors are still selected");
            // Ended after the deletion and before the undos, so a playback should arrive at the
            // picture taken in this step.
            if (step == kDeleteKey) check_end_recording(gCheck->recording, false);
            const UInt32 at = shown_at(doc, gone.x / 65536.0, gone.y / 65536.0, png);
            // A spot clear of the drawings: the loop stays within 0.1 to 0.5 of the side across
            // and the wave runs below 0.7, so plain paper shows here for comparison.
            const UInt32 paper = shown_at(doc, s * 0.95, s * 0.05, "");
            need(at == paper, "the deleted anchor's place shows " + check_hex(at) + ", not the paper " + check_hex(paper));
            break;
        }
        case kPointPick: tool_is(kShapeSelectionTool); break;
        case kPickAnchor: {
            const std::vector<BPoint> picked = selected_anchors(doc);
            need(picked.size() == 1 && picked[0].x == gCheck->deleted.x && picked[0].y == gCheck->deleted.y,
                 std::to_string(picked.size()) + " anchors are selected, not the clicked one alone");
            gCheck->shown_before = shown_at(doc, gCheck->deleted.x / 65536.0, gCheck->deleted.y / 65536.0, png);
            break;
        }
        case kUndoDelete: back_to(kPickAnchor); break;
        case kUndoPick: back_to(kClear); break;
        case kUndoClear: back_to(kAddAgain); break;
        case kUndoAddAgain: back_to(kRemove); break;
        case kUndoRemove: back_to(kAdd); break;
        case kUndoAdd: back_to(kCutArc); break;
        case kUndoCutArc: back_to(kCutLoop); break;
        case kUndoCutLoop: back_to(kExtend); break;
        case kUndoExtend: back_to(kArc); break;
        case kLassoPick: tool_is(6); break;
        case kLasso: {
            // The ring's head marks its end, so a next pointer leading back to the head means
            // there is no selection path.
            const frisket* f = doc->friskets.next && doc->friskets.next != &doc->friskets ? frisket_of(doc->friskets.next) : nullptr;
            need(f != nullptr, "no selection path");
            need(check_selected_at(doc, int(s * 0.7), int(s * 0.35)), "the loop's middle is not selected");
            // Two pixels in from each sample drawn and two out: the outline neither cuts inside
            // the loop nor bulges out of it.
            int strays = 0;
            const std::vector<std::pair<double, double>> loop = loop_points(doc, 0.7, 0.35, 0.15);
            // Stops before the last sample, which loop_points moves one pixel off the circle.
            for (size_t i = 0; i + 1 < loop.size(); ++i) {
                const double dx = loop[i].first - s * 0.7, dy = loop[i].second - s * 0.35;
                const double r = std::sqrt(dx * dx + dy * dy);
                // So near the centre, a step of two pixels inwards would no longer probe the edge,
                // so such a sample is passed over.
                if (r <= 4) continue;
                auto at = [&](double by) {
                    return check_selected_at(doc, int(std::lround(loop[i].first + dx / r * by)),
                                             int(std::lround(loop[i].second + dy / r * by)));
                };
                // With a side of 400 the first sample is (340, 140): (338, 140) must be selected
                // and (342, 140) must not.
                if (!at(-2) || at(2)) ++strays;
            }
            need(strays == 0, std::to_string(strays) + " of the loop's samples lie more than a pixel off the selection's edge");
            shown_at(doc, 0, 0, png);
            break;
        }
        case kNewForPlay: need(doc != gCheck->first, "no second document"); break;
        case kNewForBrushPlay: need(doc != gCheck->first && doc != gCheck->second, "no third document"); break;
        case kPlayUnderBrush:
            // Shows that playing the shape tokens did not change the tool; the rest of the
            // judgement is the same as for the first playback.
            need(Vexlo::Lumivar::Tools::CToolSelector::CurrentTool() == kBrushToolId, "the brush still current");
            [[fallthrough]];
        case kPlay:
            need(gCheck->failed == 0, std::to_string(gCheck->failed) + " tokens failed");
            // No failures would also be reported if nothing had been played, so a minimum is asked
            // for as well.
            need(gCheck->played >= 7, "only " + std::to_string(gCheck->played) + " tokens played");
            need(same(now, gCheck->at[kDeleteKey]),
                 "the played shapes are" + seen + ", not" + describe(gCheck->at[kDeleteKey]));
            shown_at(doc, 0, 0, png);
            break;
        default: break;
    }
    return out;
}

const CheckSteps kSteps{"quick-curve", kSaid, kStepCount, run_action, unseen, finish};

// The event is not used; each call only gives the shared stepping code a turn with this check's
// state and steps.
void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_quick_curve_check(const std::string& folder) {
    // Static, so the state outlives this call: the wait handler goes on using it through gCheck.
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

bool quick_curve_check_started() { return gCheck != nullptr; }
// A run that has not started, or that stopped partway without a failure, does not count as passed.
bool quick_curve_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
