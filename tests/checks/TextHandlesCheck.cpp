/*
 * Drags the handles, path and shadow of a text layer with injected mouse events and tests that
 * each drag makes the wanted change in one undo record, which Undo and Redo then take back and
 * restore. Before a drag, remember stores the text's settings, the undo count and the screen in
 * gCheck; unseen compares the new state with them. The session is recorded from the first click,
 * and at the end the recording is played into a second document, whose text must match the first.
 * Each step starts from the state the one before it left, so the order is fixed.
 */
#include "tests/checks/TextHandlesCheck.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/checks/CheckSupport.h"
#include "commands/table/CommandParams.h"
#include "commands/table/CommandTable.h"
#include "core/Queue.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/undo/UndoPerform.h"
#include "editing/text/CText.h"
#include "editing/text/TextScripts.h"
#include "editing/text/TextSettings.h"
#include "platform/events/EventInput.h"
#include "platform/events/Events.h"
#include "tests/support/platform/ScreenTesting.h"

namespace {

// Most drags come as three steps: the drag, its Undo and its Redo. The Redo matters for what
// follows too, as the next drag starts from the text it restores: the turn, for example, acts on
// the scaled text. kSaid must keep the same order.
enum { kNew, kTool, kClick, kType, kScale, kUndoScale, kRedoScale, kRotate, kUndoRotate, kRedoRotate,
       kSkew, kUndoSkew, kRedoSkew, kThrough, kCurve, kBend, kUndoBend, kRedoBend,
       kShadow, kAdjuster, kMoveShadow, kUndoShadow, kRedoShadow, kNewPlayed, kPlay, kStepCount };
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "the text tool is the current tool",
    "a click with it made a text layer",
    "the typed keys \"Ag\" were laid out and shown",
    "a drag of the bottom-right handle away from the text scaled it up in one undo step, shown larger",
    "Edit > Undo gave the size back",
    "Edit > Redo scaled it up again",
    "a Ctrl-drag of the top-right corner turned the text in one undo step, shown turned",
    "Edit > Undo turned it back",
    "Edit > Redo turned it again",
    "a Ctrl-drag of the right edge skewed the text in one undo step, shown slanted",
    "Edit > Undo took the slant back",
    "Edit > Redo slanted it again",
    "a drag of the bottom-right handle across the opposite corner, which would make the size "
    "negative, was passed over: the layer whole, its settings as before, no undo step, the text shown",
    "the text was set to follow its curve path, its path's points shown",
    "a drag of the path's end point bent the path in one undo step, the text shown along it",
    "Edit > Undo gave the path back",
    "Edit > Redo bent it again",
    "the text was given a shadow",
    "the layer adjuster is the current tool",
    "a drag of the shadow with it moved the shadow, not the text, in one undo step, shown moved",
    "Edit > Undo put the shadow back",
    "Edit > Redo moved it again",
    "File > New made a second document",
    "the recording of the clicks, typing and drags, played into it, made the same text layer, drawn "
    "the same",
};

// What a drag changes, to compare before, after, undone and redone.
struct Shape {
    float size = 0, angle = 0, slant = 0;
    double ratio = 0;
    Vector2D centre;
    Point end{0, 0}, shadow{0, 0};
    bool operator==(const Shape& o) const {
        // The comparison is exact, with no tolerance for the floating-point values, so Undo and
        // Redo must give back the very same numbers.
        return size == o.size && angle == o.angle && slant == o.slant && ratio == o.ratio &&
               centre.x == o.centre.x && centre.y == o.centre.y && end.h == o.end.h && end.v == o.end.v &&
               shadow.h == o.shadow.h && shadow.v == o.shadow.v;
    }
};

// before is taken ahead of a drag and after just ahead of its Undo, so Undo is measured against
// the one and Redo against the other. first keeps the first document at hand once a second one is
// current.
struct Check : CheckProgress {
    CheckRecording recording;
    Shape before, after;
    long undo_before = 0;
    std::vector<UInt32> shown_before;
    canvas* first = nullptr;
    int played = 0, failed = 0;
};
Check* gCheck = nullptr;

// Marks the check as failed but does not stop the action that called it.
void fail(const std::string& why) {
    gCheck->passed = false;
    check_say("text handles check: " + why);
}

CText* text(canvas* doc) {
    // The kind is tested before the cast, since floating_picture can be a layer of another kind.
    // Without a document or a text layer the result is null, which shape_of and handle_point
    // accept.
    cruiser* c = doc ? doc->floating_picture : nullptr;
    return c && c->kind == kCruiserText ? static_cast<text_cruiser*>(c)->text : nullptr;
}

Shape shape_of(CText* t) {
    Shape s;
    // Without a text the shape stays all zero.
    if (!t) return s;
    s.size = t->GetPointSize();
    s.angle = t->GetAngle();
    s.slant = t->GetSlant();
    s.ratio = t->GetRatio();
    t->GetCenter(s.centre);
    const auto& handles = t->curve.Handles();
    // The path's end is the handle numbered 1; if there is none, end stays at 0, 0.
    for (const DTHandle& h : handles)
        if (h.number == 1) s.end = h.position;
    Vector2D shade;
    t->GetShadowOffset(shade);
    // Point takes the vertical value first, hence y before x. The offset is rounded to whole
    // units, so a shadow shift of less than one unit may not show in a comparison.
    s.shadow = Point{short(std::lround(shade.y)), short(std::lround(shade.x))};
    return s;
}

std::string describe(const Shape& s) {
    char line[200];
    // The values are rounded for reading, so two shapes that print alike can still compare as
    // different.
    std::snprintf(line, sizeof line,
                  "size %.2f ratio %.3f angle %.3f slant %.3f origin (%.1f, %.1f) path end (%d, %d) shadow (%d, %d)",
                  s.size, s.ratio, s.angle, s.slant, s.centre.x, s.centre.y, s.end.h, s.end.v, s.shadow.h,
                  s.shadow.v);
    return line;
}

// The shown pixels over the document's upper half, and the grab written.
std::vector<UInt32> shown(canvas* doc, const std::string& png = "") {
    std::vector<UInt32> out;
    ScreenPixels screen;
    // A failed grab gives an empty list. changed_pixels and ink then count 0, so the steps that
    // ask for a minimum number of pixels fail rather than pass unseen.
    if (!GrabScreen(&screen)) return out;
    if (!png.empty()) WritePixelsPNG(screen, png);
    // Every second pixel of every second row is taken, so one sample stands for four pixels, and
    // the limit of 30 changed samples for about 120 pixels.
    for (int y = 0; y < doc->height / 2; y += 2)
        for (int x = 0; x < doc->width; x += 2) out.push_back(check_shown_pixel(screen, doc, x, y, 0));
    return out;
}
int changed_pixels(const std::vector<UInt32>& a, const std::vector<UInt32>& b) {
    int n = 0;
    // Samples are compared by position, so both lists must come from documents of the same size;
    // any surplus in the longer one is ignored.
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += !check_near(a[i], b[i], 8);
    return n;
}
int ink(const std::vector<UInt32>& a) {
    int n = 0;
    // Counts the samples that are clearly not white, which on a white page means the text.
    for (UInt32 p : a) n += !check_near(p, 0xFFFFFF, 16);
    return n;
}

// The global point of a handle of the text layer's rectangle (as the text tool numbers them).
Point handle_point(canvas* doc, int handle) {
    const CText* t = text(doc);
    const Rect r = t ? t->GetLayer()->bounds : Rect{0, 0, 0, 0};
    const int mh = (r.left + r.right) / 2, mv = (r.top + r.bottom) / 2;
    // The numbers run clockwise from the bottom-left corner. For a rectangle from 10, 20 to 50,
    // 40, handle 2 is at 10, 20, handle 4 at 50, 20, handle 5 at 50, 30 and handle 6 at 50, 40.
    const int xs[8] = {r.left, r.left, r.left, mh, r.right, r.right, r.right, mh};
    const int ys[8] = {r.bottom, mv, r.top, r.top, r.top, mv, r.bottom, r.bottom};
    return check_global_point(doc, xs[handle], ys[handle]);
}

// A drag of the mouse by steps, the modifiers held throughout.
void drag(Point from, Point to, UInt32 modifiers) {
    InjectMouse(kEventMouseDown, from.h, from.v, modifiers);
    // Ten equal moves, the last exactly at the end point: the scaling drag of 60 across and 30
    // down goes by 6 and 3 at a time. The button goes up at that same point.
    for (int i = 1; i <= 10; ++i)
        InjectMouse(kEventMouseDragged, short(from.h + (to.h - from.h) * i / 10),
                    short(from.v + (to.v - from.v) * i / 10), modifiers);
    InjectMouse(kEventMouseUp, to.h, to.v, modifiers);
}

void remember(canvas* doc) {
    // Call this before the drag's first event. It also moves the undo baseline, so records made by
    // earlier steps do not count towards the next drag.
    gCheck->before = shape_of(text(doc));
    gCheck->undo_before = countqueue(&doc->undo_queue);
    gCheck->shown_before = shown(doc);
}

// The text, shadow and path tokens; the Undo and Redo of each drag together change nothing.
bool played_token(short token) { return token >= kTextCreateToken && token <= kTextClearToken; }

void run_action(canvas* doc, int step) {
    switch (step) {
        case kNew:
            if (!check_pick_menu(gCheck->answers, "File", "New...")) fail("no File menu");
            break;
        case kTool:
            execute_command("Toolbox|Text", CMDParams(0, 0, true));
            // Recording starts once the document exists, so File > New is not part of what is
            // played later.
            if (!check_start_recording(gCheck->recording, gCheck->folder)) fail("no recording could be started");
            break;
        case kClick: check_click(check_global_point(doc, doc->width / 4, doc->height / 4)); break;
        case kType:
            check_key(0, 'A');
            check_key(0, 'g');
            break;
        case kScale: {
            remember(doc);
            // Handle 6 is the bottom-right corner. Points built by hand here list the vertical
            // value first, so this drag goes 30 down and 60 right.
            const Point from = handle_point(doc, 6);
            drag(from, Point{short(from.v + 30), short(from.h + 60)}, 0);
            break;
        }
        case kRotate: {
            remember(doc);
            const Point from = handle_point(doc, 4);
            // The same modifier serves turning and skewing; the handle makes the difference,
            // corner 4 here and the middle of the right edge, 5, for the skew.
            drag(from, Point{short(from.v - 50), short(from.h - 40)}, cmdKey);
            break;
        }
        case kSkew: {
            remember(doc);
            const Point from = handle_point(doc, 5);
            drag(from, Point{short(from.v - 30), from.h}, cmdKey);
            break;
        }
        case kThrough: {
            remember(doc);
            const Point from = handle_point(doc, 6), to = handle_point(doc, 2);
            // Ends 30 beyond the top-left corner both ways, so the dragged corner passes its
            // opposite and width and height would both change sign.
            drag(from, Point{short(to.v - 30), short(to.h - 30)}, 0);
            break;
        }
        case kCurve:
            // Only the screen is stored, because this step's test does not look at the undo count.
            // The remember call of the next drag takes a new baseline after the setting has
            // changed.
            gCheck->shown_before = shown(doc);
            set_text_curve_style(1);
            break;
        case kBend: {
            remember(doc);
            // The end point is in document coordinates and must be turned into a global one before
            // the mouse can be sent there.
            const Point end = shape_of(text(doc)).end;
            const Point from = check_global_point(doc, end.h, end.v);
            drag(from, Point{short(from.v + 60), short(from.h + 10)}, 0);
            break;
        }
        case kShadow:
            gCheck->shown_before = shown(doc);
            set_text_shadow_state(1);
            break;
        case kAdjuster: execute_command("Toolbox|Layer_Adjuster", CMDParams(0, 0, true)); break;
        case kMoveShadow: {
            remember(doc);
            CText* t = text(doc);
            DTBounds body, shade;
            // The start must hit the shadow and miss the body. With a body ending at 120.4 and a
            // shadow ending at 80.6, the drag starts at column 121 and row 79.
            if (t) t->GetTextDisplayBounds(body), t->GetShadowDisplayBounds(shade);
            // A point of the shadow right of and below the text's body.
            const Point from = check_global_point(doc, int(std::floor(body.right)) + 1, int(std::floor(shade.bottom)) - 1);
            drag(from, Point{short(from.v + 20), short(from.h + 24)}, 0);
            break;
        }
        case kUndoScale: case kUndoRotate: case kUndoSkew: case kUndoBend: case kUndoShadow:
            // The shape must be read before the menu is picked, while the drag's result is still
            // in place; the Redo step compares with it.
            gCheck->after = shape_of(text(doc));
            check_say("the Edit menu's first item reads \"" + check_undo_item() + "\"");
            check_pick_menu(gCheck->answers, "Edit", check_undo_item());
            break;
        case kRedoScale: case kRedoRotate: case kRedoSkew: case kRedoBend: case kRedoShadow:
            check_pick_menu(gCheck->answers, "Edit", check_redo_item());
            break;
        case kNewPlayed:
            // The first document is kept before File > New makes another one current, and the
            // recording ends before that too, so the new document is not in it.
            gCheck->first = doc;
            check_end_recording(gCheck->recording, false);
            check_pick_menu(gCheck->answers, "File", "New...");
            break;
        case kPlay:
            // played_token picks the tokens to play, and the callback counts successes and
            // failures for the test of this step.
            check_play_recording(
                gCheck->recording, played_token, [](short, bool ok) { ++(ok ? gCheck->played : gCheck->failed); });
            break;
        default: break;
    }
}

std::string unseen(canvas* doc, int step, const std::string& png) {
    // Collects what is missing; steps without a case below, such as kTool or kAdjuster, add
    // nothing to it.
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    CText* t = text(doc);
    const Shape now = shape_of(t);
    // A drag: one undo record, the wanted change and a changed screen.
    auto one_drag = [&](bool changed, const std::string& what) {
        // The difference must be exactly 1: 0 means that the drag was not recorded, and more means
        // that its moves were recorded separately and one Undo would take back only part of it.
        const long records = countqueue(&doc->undo_queue) - gCheck->undo_before;
        const std::vector<UInt32> px = shown(doc, png);
        check_say("now " + describe(now));
        need(records == 1, "the drag made " + std::to_string(records) + " undo records");
        need(changed, what);
        need(changed_pixels(px, gCheck->shown_before) > 30, "the screen shows no change");
    };
    switch (step) {
        case kType:
            need(t && t->GetText() == "Ag", "the text is \"" + (t ? t->GetText() : std::string()) + "\"");
            shown(doc, png);
            break;
        case kScale:
            // Asks for growth of over 30 percent: a size of 40 must end above 52.
            one_drag(now.size > gCheck->before.size * 1.3f, "the size did not grow from " + describe(gCheck->before));
            break;
        case kRotate:
            one_drag(std::fabs(now.angle - gCheck->before.angle) > 0.2f, "the angle did not change");
            break;
        case kSkew:
            one_drag(std::fabs(now.slant - gCheck->before.slant) > 0.1f, "the slant did not change");
            break;
        case kThrough: {
            const Rect r = t ? t->GetLayer()->bounds : Rect{0, 0, 0, 0};
            const std::vector<UInt32> px = shown(doc, png);
            check_say("now " + describe(now));
            // Dragging through the opposite corner could leave zero, infinite or NaN values, so
            // these are tested first and reported apart from a mere change of the settings.
            need(t && std::isfinite(now.size) && now.size != 0 && std::isfinite(now.ratio) &&
                     std::isfinite(now.angle) && std::isfinite(now.slant) && std::isfinite(now.centre.x) &&
                     std::isfinite(now.centre.y),
                 "the text's settings are broken: " + describe(now));
            need(r.right > r.left && r.bottom > r.top && r.right - r.left < 2000 && r.bottom - r.top < 2000,
                 "the layer's rectangle is broken");
            need(ink(px) > 20, "the text is not shown");
            // Here a drag must leave no trace, so the undo count has to be equal, not one higher
            // as in one_drag.
            need(now == gCheck->before && countqueue(&doc->undo_queue) == gCheck->undo_before,
                 "the text changed or an undo step was made");
            break;
        }
        case kCurve:
            need(t && t->GetCurveMode() == 1, "the text does not follow its path");
            need(changed_pixels(shown(doc, png), gCheck->shown_before) > 30, "the screen shows no change");
            break;
        case kBend:
            // The drag went 60 down; half of that is enough to count as bent.
            one_drag(now.end.v > gCheck->before.end.v + 30, "the path's end did not move down");
            break;
        case kShadow:
            need(t && t->GetShadowMethod() == 1, "the text has no shadow");
            need(changed_pixels(shown(doc, png), gCheck->shown_before) > 30, "the screen shows no change");
            break;
        case kMoveShadow:
            // The drag went 24 to the right and the shadow must follow by more than 10. The text's
            // centre must keep exactly the same horizontal position, or the body moved along.
            one_drag(now.shadow.h > gCheck->before.shadow.h + 10 && now.centre.x == gCheck->before.centre.x,
                     "the shadow did not move alone");
            break;
        case kUndoScale:
        case kUndoRotate:
        case kUndoSkew:
        case kUndoBend:
        case kUndoShadow:
            check_say("undone: " + describe(now));
            need(now == gCheck->before, "Undo did not give back " + describe(gCheck->before));
            shown(doc, png);
            break;
        case kRedoScale:
        case kRedoRotate:
        case kRedoSkew:
        case kRedoBend:
        case kRedoShadow:
            need(now == gCheck->after, "Redo did not give back " + describe(gCheck->after));
            shown(doc, png);
            break;
        case kPlay: {
            // doc is now the second document, so now describes the played text and a the one made
            // by hand.
            CText* first = text(gCheck->first);
            const Shape a = shape_of(first);
            check_say("played: " + describe(now));
            need(gCheck->failed == 0 && gCheck->played > 0,
                 std::to_string(gCheck->failed) + " of the recorded tokens failed");
            need(t && first && t->GetText() == first->GetText(), "the played text differs");
            // The tolerance is relative for large values and absolute below 1: a size of 100 may
            // differ by 0.1, an angle of 0.5 by 0.001. The path end and the shadow are whole
            // numbers and must match exactly.
            auto near = [](double x, double y) { return std::fabs(x - y) <= 1e-3 * std::max(1.0, std::fabs(x)); };
            need(near(a.size, now.size) && near(a.ratio, now.ratio) && near(a.angle, now.angle) &&
                     near(a.slant, now.slant) && a.end.h == now.end.h && a.end.v == now.end.v &&
                     a.shadow.h == now.shadow.h && a.shadow.v == now.shadow.v,
                 "the played text is " + describe(now) + ", the first " + describe(a));
            shown(doc, png);
            break;
        }
        default: break;
    }
    return out;
}

void finish() {
    check_end_recording(gCheck->recording, true);
    // first is still null if the check ends before kNewPlayed.
    if (gCheck->first) gCheck->first->changed = false;
    check_finish(*gCheck, "text handles");
}

const CheckSteps kSteps{"text-handles", kSaid, kStepCount, run_action, unseen, finish, -1};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_text_handles_check(const std::string& folder) {
    // Static, since the wait callback keeps using the object through gCheck after this call;
    // gCheck is set before check_begin receives the callback.
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

// Needs all steps done as well as no failure, so a check cut short does not count as passed.
bool text_handles_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
