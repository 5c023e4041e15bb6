#include "tests/checks/TextMoveCheck.h"

#include <algorithm>
#include <string>
#include <vector>

#include "tests/checks/CheckSupport.h"
#include "commands/table/CommandParams.h"
#include "commands/table/CommandTable.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "platform/events/EventInput.h"
#include "platform/events/Events.h"
#include "platform/events/KeyCodes.h"
#include "tests/support/platform/ScreenTesting.h"
#include "window/document/EditArea.h"

namespace {

enum { kNew, kTool, kClick, kType, kEnd, kAdjuster, kDrag, kArrows, kStepCount };
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "the text tool is the current tool",
    "a click with it made a text layer",
    "the typed keys \"Hello\" were laid out",
    "Escape ended the typing",
    "the layer adjuster is the current tool, the text's eight handle squares shown whole",
    "a drag of the text 100 pixels right moved it, its squares whole and nothing left where it was",
    "the Down arrow pressed eight times moved it 8 pixels down, its squares whole, none left behind",
};

struct Check : CheckProgress {
    Rect before{0, 0, 0, 0};
    // The drag's moves and the key presses still to come, one at each idle wait so that the
    // window is drawn between them as a hand's moves are.
    Point from{0, 0};
    int moves_left = 0, keys_left = 0;
};
Check* gCheck = nullptr;

void fail(const std::string& why) {
    gCheck->passed = false;
    check_say("text move check: " + why);
}

cruiser* text_layer(canvas* doc) {
    cruiser* c = doc ? doc->floating_picture : nullptr;
    return c && c->kind == kCruiserText ? c : nullptr;
}

Rect bounds_of(canvas* doc) {
    const cruiser* t = text_layer(doc);
    return t ? t->bounds : Rect{0, 0, 0, 0};
}

bool next_input();

void run_action(canvas* doc, int step) {
    switch (step) {
        case kNew:
            if (!check_pick_menu(gCheck->answers, "File", "New...")) fail("no File menu");
            break;
        case kTool: execute_command("Toolbox|Text", CMDParams(0, 0, true)); break;
        case kClick: check_click(check_global_point(doc, doc->width / 4, doc->height / 4)); break;
        case kType:
            for (const char* c = "Hello"; *c; ++c) check_key(0, UInt32(*c));
            break;
        case kEnd: check_key(kVK_Escape, 0x1B); break;
        case kAdjuster: execute_command("Toolbox|Layer_Adjuster", CMDParams(0, 0, true)); break;
        case kDrag: {
            gCheck->before = bounds_of(doc);
            const Rect& r = gCheck->before;
            // From the middle of the text, in steps of 5 pixels, as a hand drags.
            gCheck->from = check_global_point(doc, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
            InjectMouse(kEventMouseDown, gCheck->from.h, gCheck->from.v);
            gCheck->moves_left = 21;
            RepeatFromWindowSystem(next_input, 30);
            break;
        }
        case kArrows:
            gCheck->before = bounds_of(doc);
            gCheck->keys_left = 8;
            RepeatFromWindowSystem(next_input, 30);
            break;
        default: break;
    }
}

// The shown pixel at a window point of the document's window; white when off the screen.
UInt32 at_window(const ScreenPixels& screen, canvas* doc, Point w) {
    SetPortWindowPort(doc->window);
    LocalToGlobal(&w);
    if (w.h < 0 || w.v < 0 || w.h >= screen.width || w.v >= screen.height) return 0xFFFFFF;
    return screen.at(w.h, w.v) & 0xFFFFFF;
}

Point window_point(canvas* doc, int x, int y) {
    Point p{short(y), short(x)}, w{0, 0};
    doc->edit_area->picture_point_to_window_point(&p, &w);
    return w;
}

// The window points of a layer rectangle's corners and edges' middles.
std::vector<Point> handle_points(canvas* doc, const Rect& r) {
    const int mh = (r.left + r.right) / 2, mv = (r.top + r.bottom) / 2;
    const int xs[8] = {r.left, mh, r.right, r.right, r.right, mh, r.left, r.left};
    const int ys[8] = {r.top, r.top, r.top, mv, r.bottom, r.bottom, r.bottom, mv};
    std::vector<Point> out;
    for (int i = 0; i < 8; ++i) out.push_back(window_point(doc, xs[i], ys[i]));
    return out;
}

// What the window shows wrongly: a handle square not whole (7 by 7 pixels, centred on its
// point) at the layer's rectangle now, or anything but paper round where it was and not now.
std::string judged(canvas* doc, const std::string& png, bool moved) {
    std::string out;
    ScreenPixels screen;
    if (!GrabScreen(&screen)) return "no screen grab";
    WritePixelsPNG(screen, png);
    const Rect now = bounds_of(doc);
    int broken = 0;
    for (Point p : handle_points(doc, now))
        for (int dv = -3; dv <= 3; ++dv)
            for (int dh = -3; dh <= 3; ++dh)
                broken += check_near(at_window(screen, doc, Point{short(p.v + dv), short(p.h + dh)}), 0xFFFFFF, 64);
    check_need(out, broken == 0, std::to_string(broken) + " pixels of the handle squares show paper");
    if (!moved) return out;
    // Round the old rectangle, 8 pixels out, less the new rectangle and its squares' reach.
    const Point a = window_point(doc, gCheck->before.left, gCheck->before.top),
                b = window_point(doc, gCheck->before.right, gCheck->before.bottom),
                na = window_point(doc, now.left, now.top), nb = window_point(doc, now.right, now.bottom);
    int left = 0;
    for (int v = a.v - 8; v <= b.v + 8; ++v)
        for (int h = a.h - 8; h <= b.h + 8; ++h) {
            if (v >= na.v - 4 && v <= nb.v + 4 && h >= na.h - 4 && h <= nb.h + 4) continue;
            left += !check_near(at_window(screen, doc, Point{short(v), short(h)}), 0xFFFFFF, 16);
        }
    check_need(out, left == 0, std::to_string(left) + " pixels not paper are left where the text was");
    return out;
}

std::string unseen(canvas* doc, int step, const std::string& png) {
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    const Rect now = bounds_of(doc);
    switch (step) {
        case kClick: need(text_layer(doc) != nullptr, "no text layer is current"); break;
        case kAdjuster: out = judged(doc, png, false); break;
        case kDrag:
            need(now.left == gCheck->before.left + 100 && now.top == gCheck->before.top,
                 "the text's left and top are " + std::to_string(now.left) + ", " + std::to_string(now.top) +
                     ", from " + std::to_string(gCheck->before.left) + ", " + std::to_string(gCheck->before.top));
            if (const std::string j = judged(doc, png, true); !j.empty()) need(false, j);
            break;
        case kArrows:
            need(now.left == gCheck->before.left && now.top == gCheck->before.top + 8,
                 "the text's left and top are " + std::to_string(now.left) + ", " + std::to_string(now.top) +
                     ", from " + std::to_string(gCheck->before.left) + ", " + std::to_string(gCheck->before.top));
            if (const std::string j = judged(doc, png, true); !j.empty()) need(false, j);
            break;
        default: break;
    }
    return out;
}

void finish() { check_finish(*gCheck, "text move"); }

const CheckSteps kSteps{"text-move", kSaid, kStepCount, run_action, unseen, finish, -1};

// The next move of the drag (the release after the last) or the next key, from the window
// system's own event handling whichever loop of the program runs (the drag's tracking too), a
// hand's pace apart: the window is drawn between them as it is between a painter's moves.
bool next_input() {
    Check& c = *gCheck;
    if (c.moves_left) {
        // Twenty moves of 5 pixels, then the release where the last one came.
        const short h = short(c.from.h + 5 * std::min(20, 22 - c.moves_left));
        InjectMouse(--c.moves_left ? kEventMouseDragged : kEventMouseUp, h, c.from.v);
    } else if (c.keys_left) {
        --c.keys_left;
        check_key(kVK_DownArrow, kDownArrowCharCode);
    }
    return c.moves_left || c.keys_left;
}

// A step is judged once its moves and keys have all been given.
void at_wait(const EventRecord&) {
    if (!gCheck->moves_left && !gCheck->keys_left) check_steps_wait(*gCheck, kSteps);
}

}  // namespace

void start_text_move_check(const std::string& folder) {
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

bool text_move_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
