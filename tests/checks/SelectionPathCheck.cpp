/*
 * Drives the running program through eleven steps of menu picks, commands and injected mouse
 * input, and compares the document's shape layers with what each step should have done. A step
 * table ties run_action, which performs a step, to unseen, which returns what is wrong as text;
 * the shared Check object carries outlines read in one step on to later ones. The drags are
 * recorded in a first document and played into a second, whose shapes must match those kept from
 * the first. Order matters: the dragged anchor is looked up in the outlines kept from the second
 * drag, and the played shapes are judged by those kept from the layer move.
 */
#include "tests/checks/SelectionPathCheck.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/checks/CheckSupport.h"
#include "commands/table/CommandParams.h"
#include "commands/table/CommandTable.h"
#include "core/Queue.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "editing/selection/FloaterMoves.h"
#include "editing/shapes/SelectionPaths.h"
#include "editing/shapes/ShapePoints.h"
#include "platform/events/Events.h"
#include "tests/support/platform/ScreenTesting.h"
#include "tools/selector/ToolSelector.h"

namespace {

// The layer move and the anchor drag, in document pixels.
constexpr int kMoveX = 30, kMoveY = 24, kDragX = -18, kDragY = -14;

// The values index kSaid, so a step added here needs its sentence at the same place there.
// kStepCount sizes that array and is also the step number that stands for a finished run.
enum {
    kNew, kRectTool, kFirst, kSecond, kSelectionTool, kPointDrag, kAdjuster, kDeselect, kLayerMove, kNewForPlay,
    kPlay, kStepCount
};
// The size is fixed by kStepCount, so an entry left out would leave a null pointer at the end
// instead of an error from the compiler.
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "the rectangle shape tool is the current tool",
    "a drag made a first rectangle shape",
    "a drag made a second rectangle shape, the current layer",
    "the shape selection tool is the current tool",
    "a drag of the first rectangle's top-left anchor moved that anchor alone",
    "the layer adjuster is the current tool",
    "Layers > Deselect left no layer selected, so that a press picks the layer under it",
    "a drag inside the second rectangle moved that layer alone, shown there",
    "File > New made a second document",
    "the recording played into it made the two rectangles with the same anchor dragged and the "
    "same layer moved, shown the same",
};

// A copy of a shape's points and bounds, not a pointer to the layer, so that it still holds the
// old geometry after a later step has changed the layer.
struct Outline {
    std::vector<control_point> points;
    Rect bounds{0, 0, 0, 0};
};

// The state that actions and checks share from step to step; the folder, the answerer, the passed
// flag and the step number come from CheckProgress.
struct Check : CheckProgress {
    // Started with the rectangle tool, ended just before the second document is made, and played
    // into that one.
    CheckRecording recording;
    std::vector<Outline> drawn, dragged, moved;  // both shapes, bottom first, after each action
    // It stays -1 until the point drag finds an anchor, and run_action fails the step if it is
    // still -1 then.
    int anchor = -1;                             // the first rectangle's dragged anchor
    int played = 0, failed = 0;
    std::string failed_tokens;
    std::vector<short> tokens;  // those played, in order
    UInt32 fill = 0;  // the second rectangle's fill colour
    // The document the recording was made in, kept to tell the second document from it and to
    // reset its changed flag at the end.
    canvas* first = nullptr;
};
// Null until the check is started. The functions below use it without a test, so they may run only
// after that.
Check* gCheck = nullptr;

// Notes the failure but does not stop the run; the caller has to leave the step itself where going
// on makes no sense.
void fail(const std::string& why) {
    gCheck->passed = false;
    check_say("selection path check: " + why);
}

void pick(const std::string& title, const std::string& item) {
    if (!check_pick_menu(gCheck->answers, title, item)) fail("no menu \"" + title + "\" in the menu bar");
}

// The document's shape layers, bottom first.
std::vector<shape*> shapes(canvas* doc) {
    std::vector<shape*> out;
    if (!doc) return out;
    // The children form a ring that closes on the head held in the document, so coming back to the
    // head ends the walk; a null link ends it too.
    for (queue* q = doc->children.next; q && q != &doc->children; q = q->next)
        if (cruiser* c = cruiser::FromLink(q); c->kind == kCruiserShape) out.push_back(static_cast<shape*>(c));
    return out;
}

// Takes a snapshot of the shape layers, bottom first. A shape without points still gets an entry
// with an empty point list, so the indices stay in step with those of shapes().
std::vector<Outline> outlines(canvas* doc) {
    std::vector<Outline> out;
    for (shape* s : shapes(doc)) {
        Outline o;
        const control_point* cp = shape_points(s);
        if (cp) o.points.assign(cp, cp + s->count);
        // Selection state is not geometry. Since same_point compares flags, leaving these bits in
        // would make a shape with a selected point differ from the same shape with none selected.
        for (auto& p : o.points) p.flags &= ~(kCPSelected | kCPSegmentSelected | kCPAffected);
        o.bounds = s->bounds;
        out.push_back(o);
    }
    return out;
}

bool same_point(const control_point& a, const control_point& b, int dx, int dy) {
    // Coordinates are 16.16 fixed point, 65536 to a pixel, so a dx of 30 is compared as 1966080.
    // The match is exact, and c1 and c2 have to shift by as much as the anchor.
    const SInt32 x = dx * 65536, y = dy * 65536;
    return a.flags == b.flags && a.anchor.x + x == b.anchor.x && a.anchor.y + y == b.anchor.y &&
           a.c1.x + x == b.c1.x && a.c1.y + y == b.c1.y && a.c2.x + x == b.c2.x && a.c2.y + y == b.c2.y;
}

// Whether b is a moved by (dx, dy), bounds and all.
bool moved_by(const Outline& a, const Outline& b, int dx, int dy) {
    // With dx and dy both 0 this is a test of equality, which is how the untouched shapes and the
    // played ones are judged.
    if (a.points.size() != b.points.size()) return false;
    for (size_t i = 0; i < a.points.size(); ++i)
        if (!same_point(a.points[i], b.points[i], dx, dy)) return false;
    // Bounds are in whole pixels, unlike the points, so the shift is added without scaling.
    return a.bounds.left + dx == b.bounds.left && a.bounds.top + dy == b.bounds.top &&
           a.bounds.right + dx == b.bounds.right && a.bounds.bottom + dy == b.bounds.bottom;
}

// Which of the outline's anchors moved, and whether by (dx, dy) with nothing else changed.
std::string anchor_change(const Outline& a, const Outline& b, int anchor, int dx, int dy) {
    // An empty result means the anchors are as wanted; otherwise the text names the first that is
    // not. The counts are compared first because the loop indexes both lists by the size of the
    // first.
    if (a.points.size() != b.points.size()) return "the point count changed";
    for (size_t i = 0; i < a.points.size(); ++i) {
        const bool want = int(i) == anchor;
        const control_point& p = a.points[i];
        const control_point& q = b.points[i];
        // The wanted anchor must shift by the exact drag: for -18 pixels that is -1179648 units.
        if (want && (q.anchor.x != p.anchor.x + dx * 65536 || q.anchor.y != p.anchor.y + dy * 65536))
            return "anchor " + std::to_string(i) + " did not move by the drag";
        if (!want && (q.anchor.x != p.anchor.x || q.anchor.y != p.anchor.y))
            return "anchor " + std::to_string(i) + " moved too";
    }
    return "";
}

// Text for the failure messages: each shape's bounds as top, left, bottom, right, then its anchors
// in pixels to one decimal.
std::string describe(const std::vector<Outline>& v) {
    std::string out;
    char text[96];
    for (const Outline& o : v) {
        std::snprintf(text, sizeof text, " [(%d %d %d %d)", o.bounds.top, o.bounds.left, o.bounds.bottom,
                      o.bounds.right);
        out += text;
        for (const control_point& p : o.points) {
            std::snprintf(text, sizeof text, " (%.1f,%.1f)", p.anchor.x / 65536.0, p.anchor.y / 65536.0);
            out += text;
        }
        out += "]";
    }
    return out;
}

// Mouse events are placed in global screen coordinates; converting here lets the callers work in
// document pixels.
void inject(UInt32 kind, canvas* doc, int x, int y) {
    const Point g = check_global_point(doc, x, y);
    InjectMouse(kind, g.h, g.v);
}

// A press, two moves and a release; a wait first, so that it is never taken as a double click.
void drag(canvas* doc, int x, int y, int to_x, int to_y) {
    check_run_ticks(GetDblTime() + 2);
    inject(kEventMouseDown, doc, x, y);
    // The first move stops halfway and the second at the end, so the tool has already been dragged
    // to the final place when the release comes there.
    inject(kEventMouseDragged, doc, (x + to_x) / 2, (y + to_y) / 2);
    inject(kEventMouseDragged, doc, to_x, to_y);
    inject(kEventMouseUp, doc, to_x, to_y);
}

// The rectangles' corners: the first left of the middle, the second right of it.
Rect rectangle(canvas* doc, int which) {
    // Sizes follow the document's, with division rounding down. In one of 400 by 300 the first
    // rectangle spans 80 to 140 across and the second 220 to 280, both 60 to 150 down; the gap
    // between them keeps a press in one clear of the other. Rect takes top, left, bottom, right.
    const int w = doc->width, h = doc->height;
    const int left = which == 0 ? w / 5 : w * 11 / 20;
    return Rect{short(h / 5), short(left), short(h / 2), short(left + w * 3 / 20)};
}

UInt32 shown(const ScreenPixels& screen, canvas* doc, int x, int y) { return check_shown_pixel(screen, doc, x, y, 0); }

void run_action(canvas* doc, int step) {
    // Without a document only the first step has anything to do, as it makes one; the later steps
    // all need its size or its layers.
    if (!doc) {
        if (step == kNew) pick("File", "New...");
        return;
    }
    switch (step) {
        case kNew: pick("File", "New..."); break;
        case kRectTool:
            execute_command("Toolbox|Rectangular_Shape", CMDParams(0, 0, true));
            // Started after the tool command but before the first drag, since the playback can
            // make the rectangles only if the recording holds both drags.
            if (!check_start_recording(gCheck->recording, gCheck->folder)) fail("no recording could be started");
            break;
        case kFirst:
        case kSecond: {
            const Rect r = rectangle(doc, step == kFirst ? 0 : 1);
            drag(doc, r.left, r.top, r.right, r.bottom);
            break;
        }
        case kSelectionTool: execute_command("Toolbox|Shape_Selection", CMDParams(0, 0, true)); break;
        case kPointDrag: {
            // The first rectangle's anchor nearest its top-left corner.
            const Rect r = rectangle(doc, 0);
            const std::vector<Outline>& o = gCheck->drawn;
            // Distances are squared and in whole pixels, and -1 means none is measured yet. An
            // anchor at (83, 61) against a corner at (80, 60) gives 9 + 1 = 10. The strict
            // comparison keeps the first of equally near anchors.
            long best = -1;
            // The test for empty protects o[0]: if no shapes were kept, the loop does not run and
            // the anchor stays at -1.
            for (size_t i = 0; !o.empty() && i < o[0].points.size(); ++i) {
                const long dx = (o[0].points[i].anchor.x >> 16) - r.left, dy = (o[0].points[i].anchor.y >> 16) - r.top;
                if (best < 0 || dx * dx + dy * dy < best) {
                    best = dx * dx + dy * dy;
                    gCheck->anchor = int(i);
                }
            }
            if (gCheck->anchor < 0) {
                fail("the first rectangle has no anchors");
                break;
            }
            const control_point& p = o[0].points[size_t(gCheck->anchor)];
            // Dropping the fraction puts the press less than a pixel from the anchor, and the drag
            // is still a whole number of pixels.
            const int x = p.anchor.x >> 16, y = p.anchor.y >> 16;
            drag(doc, x, y, x + kDragX, y + kDragY);
            break;
        }
        case kAdjuster: execute_command("Toolbox|Layer_Adjuster", CMDParams(0, 0, true)); break;
        case kDeselect: pick("Layers", "Deselect"); break;
        case kLayerMove: {
            const Rect r = rectangle(doc, 1);
            // The middle of the second rectangle as it was drawn still lies in it, because the
            // drag before this changed the first rectangle alone.
            const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
            drag(doc, x, y, x + kMoveX, y + kMoveY);
            break;
        }
        case kNewForPlay:
            gCheck->first = doc;
            // Ended before File > New is picked, so that making the second document is not part of
            // what is played into it.
            check_end_recording(gCheck->recording, false);
            pick("File", "New...");
            break;
        case kPlay:
            // The counters are reset before the play because the second function passed below
            // fills them token by token; unseen reads them to judge this step. A token is listed
            // whether or not it succeeded.
            gCheck->played = gCheck->failed = 0;
            gCheck->failed_tokens.clear();
            gCheck->tokens.clear();
            check_play_recording(
                gCheck->recording, [](short) { return true; },
                [](short token, bool ok) {
                    gCheck->tokens.push_back(token);
                    ++(ok ? gCheck->played : gCheck->failed);
                    if (!ok) gCheck->failed_tokens += " " + std::to_string(token);
                });
            break;
        default: break;
    }
}

// Judges the step after its action: an empty string means it did what it should, otherwise the
// text gathers the failures noted through need. It also keeps the outlines that later steps are
// compared with.
std::string unseen(canvas* doc, int step, const std::string& png) {
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    using Vexlo::Lumivar::Tools::CToolSelector;
    if (!doc) return out;
    ScreenPixels screen;
    if (!GrabScreen(&screen)) need(false, "no screen grab");
    else WritePixelsPNG(screen, png);
    const std::vector<Outline> now = outlines(doc);
    const std::string shapes_are = describe(now);
    switch (step) {
        case kRectTool: need(CToolSelector::CurrentTool() == 13, "another tool is current"); break;
        case kFirst:
        case kSecond: {
            const size_t want = step == kFirst ? 1 : 2;
            // The list is bottom first, so back() is the newest shape. The count is tested before
            // it, which keeps back() from being called on an empty list.
            need(now.size() == want && now.back().points.size() >= 4,
                 "the document holds not " + std::to_string(want) + " rectangles:" + shapes_are);
            const std::vector<shape*> s = shapes(doc);
            need(!s.empty() && doc->floating_picture == s.back(), "the new rectangle is not the current layer");
            // Kept for the point drag, which chooses its anchor from these outlines and is then
            // judged against them.
            if (step == kSecond) gCheck->drawn = now;
            break;
        }
        case kSelectionTool: need(CToolSelector::CurrentTool() == 16, "another tool is current"); break;
        case kPointDrag: {
            const std::vector<Outline>& was = gCheck->drawn;
            need(now.size() == 2 && was.size() == 2, "the document does not hold the two rectangles");
            // need notes a failure and goes on, so the counts have to be tested again before the
            // shapes are indexed.
            if (now.size() == 2 && was.size() == 2) {
                const std::string change = anchor_change(was[0], now[0], gCheck->anchor, kDragX, kDragY);
                need(change.empty(), "in the first rectangle " + change + ":" + shapes_are);
                need(moved_by(was[1], now[1], 0, 0), "the second rectangle changed:" + shapes_are);
            }
            // The layer move is judged against this reading, in which the first rectangle already
            // has its anchor moved.
            gCheck->dragged = now;
            break;
        }
        case kAdjuster: need(CToolSelector::CurrentTool() == 2, "another tool is current"); break;
        case kDeselect: {
            bool any = false;
            for (shape* s : shapes(doc)) any = any || s->selected;
            need(!any && !doc->floating_picture, "a layer is still selected");
            break;
        }
        case kLayerMove: {
            const std::vector<Outline>& was = gCheck->dragged;
            need(now.size() == 2 && was.size() == 2, "the document does not hold the two rectangles");
            if (now.size() == 2 && was.size() == 2) {
                need(moved_by(was[0], now[0], 0, 0), "the first rectangle moved too:" + shapes_are);
                need(moved_by(was[1], now[1], kMoveX, kMoveY),
                     "the second rectangle did not move by the drag:" + shapes_are);
                const Rect& b = now[1].bounds;
                const Rect old = rectangle(doc, 1);
                const std::vector<shape*> s = shapes(doc);
                // The fill is read from the layer, less its top byte, so the check does not depend
                // on which colour the rectangle was drawn in.
                gCheck->fill = s.size() == 2 ? s[1]->fill_color & 0xFFFFFF : 0;
                const UInt32 kFill = gCheck->fill;
                char line[160];
                const UInt32 inside = shown(screen, doc, (b.left + b.right) / 2, (b.top + b.bottom) / 2);
                // A pixel in the strip that the move uncovers: going 30 to the right frees the old
                // place's first 30 columns, and 15 in from the old left edge is the middle of
                // them.
                const UInt32 left_behind = shown(screen, doc, old.left + kMoveX / 2, (old.top + old.bottom) / 2);
                std::snprintf(line, sizeof line, "the moved rectangle is shown %06X, where it was %06X",
                              unsigned(inside), unsigned(left_behind));
                check_say(line);
                // A difference of up to 8 still counts as the fill. The uncovered pixel must lie
                // outside that, so the check needs a fill that differs clearly from the paper.
                need(check_near(inside, kFill, 8) && !check_near(left_behind, kFill, 8), line);
            }
            gCheck->moved = now;
            break;
        }
        case kNewForPlay: need(doc != gCheck->first && outlines(doc).empty(), "no new empty document"); break;
        case kPlay: {
            need(gCheck->failed == 0, std::to_string(gCheck->failed) + " tokens failed:" + gCheck->failed_tokens);
            std::string list;
            for (short t : gCheck->tokens) list += " " + std::to_string(t);
            check_say(std::to_string(gCheck->played) + " tokens played:" + list);
            // The point drag and the layer move each name what they act on by a selection path.
            auto count = [&](short token) { return std::count(gCheck->tokens.begin(), gCheck->tokens.end(), token); };
            // The two kinds of path token are added up, so one of each will do as well as two of
            // one kind; the layer move has to be there exactly once.
            need(count(kFullSelectionPathToken) + count(kItemSelectionPathToken) >= 2 && count(kFloatMoveToken) == 1,
                 "the recording holds not the selection paths and the layer move");
            const std::vector<Outline>& want = gCheck->moved;
            need(now.size() == 2 && want.size() == 2, "the played document holds not two rectangles:" + shapes_are);
            // Bounded by both lists, since a wrong count was only noted above.
            for (size_t i = 0; i < now.size() && i < want.size(); ++i)
                need(moved_by(want[i], now[i], 0, 0), "played rectangle " + std::to_string(i + 1) +
                                                          " differs:" + shapes_are + " against" + describe(want));
            // Shown the same as the first document: the fill over each rectangle's middle, the paper
            // where the second one was.
            if (now.size() == 2) {
                // The colour kept from the first document, not the played layer's own, so a
                // rectangle played in another colour fails.
                const UInt32 kFill = gCheck->fill;
                const Rect& b = now[1].bounds;
                // Worked out from this document's size, so it marks the old place only if both
                // documents are of the same size.
                const Rect old = rectangle(doc, 1);
                need(check_near(shown(screen, doc, (b.left + b.right) / 2, (b.top + b.bottom) / 2), kFill, 8),
                     "the played second rectangle is not shown where it was moved");
                need(!check_near(shown(screen, doc, old.left + kMoveX / 2, (old.top + old.bottom) / 2), kFill, 8),
                     "the played second rectangle is shown where it was before the move");
            }
            break;
        }
        default: break;
    }
    return out;
}

void finish() {
    check_end_recording(gCheck->recording, true);
    // The first document is no longer the current one here, so its changed flag is reset through
    // the kept pointer before the program quits.
    if (gCheck->first) gCheck->first->changed = false;
    check_finish(*gCheck, "selection path");
}

const CheckSteps kSteps{"selection-path", kSaid, kStepCount, run_action, unseen, finish};

// Runs at the main loop's waits, so the steps advance between the program's own events and not in
// a loop of their own.
void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_selection_path_check(const std::string& folder) {
    // Static because the wait handler goes on using the object after this function has returned.
    // gCheck is set before check_begin is given the handler, which dereferences it.
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

// False before a start and while steps remain: it asks both that no failure was noted and that the
// last step was passed.
bool selection_path_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
