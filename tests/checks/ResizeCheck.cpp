/*
 * Drives the running program through a fixed list of steps that resize, scale and distort one
 * document, and judges the document after them. start_resize_check hooks at_wait into the
 * program's waits, and at_wait hands kSteps to the shared stepper; run_action carries out a step
 * and unseen returns what did not hold, an empty string meaning success. setup builds the content,
 * and the sizes and bounds kept in gCheck are the baseline that scaled_by multiplies by the
 * expected factor. The order of steps matters: a step that changes the document is followed by an
 * undo, so the next one starts from the set-up state again.
 */
#include "tests/checks/ResizeCheck.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "editing/selection/Frisket.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/shapes/ShapeSelection.h"
#include "editing/shapes/ShapeWalker.h"
#include "tests/support/platform/ScreenTesting.h"
#include "scripts/text/ScriptTextInput.h"
#include "tests/checks/CheckSupport.h"

namespace {

constexpr UInt32 kRed = 0xD02020, kBlue = 0x2040D0;
// The red block on the canvas, the blue layer (with its mask hiding its right half), the
// channel's square, the shape and the selection path, all in picture pixels.
constexpr short kRedLeft = 40, kRedTop = 20, kRedSide = 20;
// The layer covers columns 120 to 149 and rows 30 to 49. Its numbers are even so that halving is
// exact: 120, 30, 30 and 20 become 60, 15, 15 and 10, which scaled_by compares without tolerance.
// The played distort line and the rectangles given to layer_at repeat or derive from these
// numbers, so they must change together.
constexpr short kLayerLeft = 120, kLayerTop = 30, kLayerWidth = 30, kLayerHeight = 20;
constexpr short kChannelLeft = 40, kChannelTop = 80, kChannelSide = 10;
// Neither 0 nor 255, so a channel that came back emptied, filled or inverted does not pass.
constexpr UInt8 kChannelValue = 77;
// A Rect is top, left, bottom, right: the shape spans x 60 to 100 and y 100 to 130, and the path
// below x 160 to 200 and y 90 to 120. The new document must be large enough to hold both.
constexpr Rect kShapeRect{100, 60, 130, 100};
constexpr Rect kPathRect{90, 160, 120, 200};

// The played distort's corners for the layer: its bottom edge widened, a true perspective.
constexpr double kCorners[8] = {120, 30, 150, 30, 170, 70, 100, 70};

// These values index kSaid and select the cases in run_action and unseen, so a new step needs its
// text at the same position and a case in both functions. kTooLarge has no undo step because it
// must leave the document as it was.
enum { kNew, kSetup, kResize, kUndo, kTooLarge, kPlayed, kPlayedUndo, kScale, kScaleUndo, kDistort, kDistortUndo, kStepCount };
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "the document holds a red block, a blue layer with a layer mask, a channel, a shape and a path",
    "Canvas > Resize through its dialog doubled the document: planes, masks, path, shape and positions",
    "Edit > Undo brought the document back at its old size",
    "a played resize_image by 100 showed the too-large alert and changed nothing",
    "a played resize_image by 0.5 halved the document",
    "Edit > Undo brought the halved document back",
    "a played scale_selection by 200 % put a layer twice the size about the blue layer's middle, its mask scaled with it",
    "Edit > Undo brought the blue layer back at its size",
    "a played distort put a layer on the four corners, its mask mapped with it",
    "Edit > Undo brought the blue layer back undistorted",
};

struct Check : CheckProgress {
    short width = 0, height = 0;
    // Recorded by unseen at kSetup, before the steps that compare against it.
    Rect mask{0, 0, 0, 0};  // the layer mask's full rectangle
    Bounds path_bounds{0, 0, 0, 0};
};
// Null until start_resize_check runs. The step functions use it unchecked, which holds because
// at_wait is registered after it is set.
Check* gCheck = nullptr;

void fail(const std::string& why) { check_fail(*gCheck, "resize", why); }

// Walks the circular child list, whose head lies in the canvas itself, and stops at the first
// layer; a null next means a list not yet set up. Callers look the layer up again in every step
// instead of keeping a pointer across a resize or an undo.
layer* the_layer(canvas* doc) {
    for (queue* q = doc->children.next; q && q != &doc->children; q = q->next)
        if (auto* l = dynamic_cast<layer*>(cruiser::FromLink(q))) return l;
    return nullptr;
}
shape* the_shape(canvas* doc) {
    for (queue* q = doc->children.next; q && q != &doc->children; q = q->next)
        if (auto* s = dynamic_cast<shape*>(cruiser::FromLink(q))) return s;
    return nullptr;
}
frisket* the_path(canvas* doc) {
    return doc->friskets.next && !emptyqueue(&doc->friskets) ? frisket_of(doc->friskets.next) : nullptr;
}
// The document's own channel at a picture point.
int channel_value(canvas* doc, int x, int y) {
    // With no channel the answer is -1, which matches neither the expected value nor the 0
    // expected beside the square, so both tests report it.
    if (!doc->masks.next || emptyqueue(&doc->masks)) return -1;
    auto* m = reinterpret_cast<user_mask*>(doc->masks.next);
    UInt8 v = 0;
    if (m->pixels.valid()) RIP_pb_get_mask_packed(m->pixels, short(y), short(x), 1, &v, false);
    return v;
}
UInt32 colour(canvas* doc, int x, int y) { return check_canvas_pixel(doc, x, y) & 0x00FFFFFF; }
// Takes a document point and moves it into the layer's own pixels by subtracting the origin. The
// top byte is dropped, as in colour, so that the result compares directly with kBlue.
UInt32 layer_colour(layer* l, int x, int y) {
    UInt32 v = 0;
    RIP_pb_get(l->pd, short(y - l->origin_v), short(x - l->origin_h), 1, &v);
    return v & 0x00FFFFFF;
}

void setup(canvas* doc) {
    // The size must be taken before any resizing step, since later steps are measured against it.
    gCheck->width = doc->width;
    gCheck->height = doc->height;
    std::vector<UInt32> row(size_t(doc->width));
    for (short y = kRedTop; y < kRedTop + kRedSide; ++y) {
        RIP_pb_get(doc->pd, y, 0, doc->width, row.data());
        // Replaces the colour bits and keeps the top byte that the canvas pixel already had.
        for (int x = kRedLeft; x < kRedLeft + kRedSide; ++x) row[size_t(x)] = (row[size_t(x)] & 0xFF000000u) | kRed;
        RIP_pb_put(doc->pd, y, 0, doc->width, row.data());
    }
    const Rect r{kLayerTop, kLayerLeft, kLayerTop + kLayerHeight, kLayerLeft + kLayerWidth};
    if (layer* l = make_floating_picture(doc, &r, 0xFF000000u)) {
        // The origin is chosen so that document position minus origin gives the position in the
        // layer's pixels. If data_left were 2, origin_h would be 118 and document column 120 would
        // fall on pixel column 2.
        l->origin_h = short(r.left - l->data_left);
        l->origin_v = short(r.top - l->data_top);
        l->bounds = r;
        l->opacity = 0xFFFF;
        doc->AppendChild(l);
        std::vector<UInt32> blue(size_t(kLayerWidth), kBlue);
        for (short y = r.top; y < r.bottom; ++y)
            RIP_pb_put(l->pd, short(y - l->origin_v), short(r.left - l->origin_h), kLayerWidth, blue.data());
        // The mask starts at 255 over the whole layer, then its columns 15 to 29 are set to 0. In
        // the document the border between shown and hidden lies at x 135, which the probe points
        // of the later steps straddle.
        if (initialize_layer_mask(l, r, r, 255)) {
            std::vector<UInt8> hide(size_t(kLayerWidth / 2), 0);
            for (short y = 0; y < kLayerHeight; ++y)
                RIP_pb_put_mask_packed(l->mask->pixels, y, kLayerWidth / 2, short(hide.size()), hide.data());
        }
    }
    if (user_mask* m = new_user_mask(doc, doc, nullptr)) {
        std::vector<UInt8> v(size_t(kChannelSide), kChannelValue);
        for (short y = kChannelTop; y < kChannelTop + kChannelSide; ++y)
            RIP_pb_put_mask_packed(m->pixels, y, kChannelLeft, kChannelSide, v.data());
    }
    if (shape* s = make_shape(doc, &kShapeRect, kShapeRectangle, 4, -1)) {
        shape_bounds(s);
        doc->AppendChild(s);
    }
    // The selection path: a rectangle's outline taken as a path.
    if (shape* outline = make_shape(doc, &kPathRect, kShapeRectangle, 4, -1)) {
        // The list may not have been initialised yet; insqueue needs a valid previous link to add
        // the path at the end.
        if (!doc->friskets.next) initqueue(&doc->friskets);
        if (frisket* f = shape_to_frisket(outline, false)) insqueue(doc->friskets.previous, &f->link);
        // The outline was not appended to the document, so it is disposed of here once the path
        // has been made from it.
        outline->Dispose();
    }
    if (frisket* f = the_path(doc)) gCheck->path_bounds = f->bounds;
    if (document_services().init_flo_list) document_services().init_flo_list();
    if (document_services().invalidate_view) document_services().invalidate_view(doc, nullptr);
}

void fresh_answers() {
    // The old answerer is destroyed before the new one is built, so two do not exist at once.
    // Starting afresh also empties the list of questions asked, so alert_with cannot find an alert
    // from an earlier step.
    gCheck->answers.reset();
    gCheck->answers = std::make_unique<DialogAnswerer>();
}

// The distort's text: its first line played, the corners on the lines that follow it.
void play_distort() {
    char lines[400];
    std::snprintf(lines, sizeof lines,
                  "quad1 p0X %g p0Y %g p1X %g p1Y %g p2X %g p2Y %g p3X %g p3Y %g\n"
                  "quad2 p01X 0 p01Y 0 p12X 0 p12Y 0 p23X 0 p23Y 0 p30X 0 p30Y 0\n",
                  kCorners[0], kCorners[1], kCorners[2], kCorners[3], kCorners[4], kCorners[5], kCorners[6],
                  kCorners[7]);
    // The stream reads straight from the local buffer, so it has to be closed before this function
    // returns.
    FILE* f = fmemopen(lines, std::strlen(lines), "r");
    if (f) init_scriptin_stream(f);
    // The stream is installed before the line plays, because the distort reads its corners from
    // there, and is taken out again before it is closed. The rectangle in the line is the layer's
    // own: 30, 120, 50, 150.
    const bool played = f && check_play_line(gCheck->folder, "distort top 30 left 120 bottom 50 right 150");
    term_scriptin_stream();
    if (f) std::fclose(f);
    if (!played) fail("distort did not play");
}

void run_action(canvas* doc, int step) {
    switch (step) {
        case kNew: check_pick(*gCheck, "resize", "File", "New..."); break;
        case kSetup: setup(doc); break;
        case kResize:
            // The pick comes before the answer is queued, since this case uses gCheck->answers
            // without creating it.
            check_pick(*gCheck, "resize", "Canvas", "Resize");
            // Constrain File Size starts on: item 9 turns it off, then both sides are doubled (the
            // answerer sets the fields' texts, where a painter typing the width sees the height
            // follow).
            gCheck->answers->Then(TypedAnswer(
                {{3, std::to_string(2 * gCheck->width)}, {5, std::to_string(2 * gCheck->height)}}, 1, {9}));
            break;
        case kUndo:
        case kPlayedUndo: check_pick(*gCheck, "resize", "Edit", check_undo_item()); break;
        case kTooLarge:
            fresh_answers();
            // The button press is queued before the line plays, so that the alert finds its answer
            // waiting. At a scale of 100, a side of 328 pixels would become 32,800, above the
            // limit of 32,767 named in the alert. Whether the line played is not tested here;
            // unseen looks for the alert and an unchanged document instead.
            gCheck->answers->PressButton(AskKind::Alert, 1);
            check_play_line(gCheck->folder, "resize_image scale 100.0");
            break;
        case kPlayed:
            fresh_answers();
            if (!check_play_line(gCheck->folder, "resize_image scale 0.5")) fail("resize_image did not play");
            break;
        case kScale:
            // The played command works on the selection, so the layer is marked selected and made
            // the document's floating picture first. The later distort step does not select again
            // and goes on from the state left here and by the undo.
            if (layer* l = the_layer(doc)) {
                l->selected = 1;
                set_floating_picture(doc, l);
            }
            if (!check_play_line(gCheck->folder, "scale_selection xfactor 200 yfactor 200"))
                fail("scale_selection did not play");
            break;
        case kScaleUndo:
        case kDistortUndo: check_pick(*gCheck, "resize", "Edit", check_undo_item()); break;
        case kDistort: play_distort(); break;
        default: break;
    }
}

// What the blue layer at `want` did not show: its place, and its left part shown blue, the
// right hidden by its mask, at the document row given (and on the screen). The layer as set up
// does not use its transparency, so its mask is not looked for on the screen.
std::string layer_at(canvas* doc, const Rect& want, int row, int shown_x, int hidden_x, const ScreenPixels* screen,
                     bool masked_on_screen) {
    std::string out;
    layer* l = the_layer(doc);
    check_need(out, l != nullptr, "the layer is gone");
    // What follows reads through the layer, so a missing one ends the test with that single
    // message.
    if (!l) return out;
    auto near1 = [](int a, int b) { return std::abs(a - b) <= 1; };
    check_need(out, near1(l->bounds.left, want.left) && near1(l->bounds.top, want.top) &&
                        near1(l->bounds.right, want.right) && near1(l->bounds.bottom, want.bottom),
               "the layer is at " + std::to_string(l->bounds.left) + "," + std::to_string(l->bounds.top) + " to " +
                   std::to_string(l->bounds.right) + "," + std::to_string(l->bounds.bottom));
    // The pixels must be blue on the hidden side too: the mask has to stay separate and not be
    // worked into the layer's colours.
    check_need(out, check_near(layer_colour(l, shown_x, row), kBlue, 4) && check_near(layer_colour(l, hidden_x, row), kBlue, 4),
               "the layer's pixels are not blue");
    // Both start at the value that fails, so a layer without a mask is reported by the test below.
    UInt8 shown = 0, hidden = 255;
    if (l->mask) {
        l->mask->GetRow(short(row), short(shown_x), 1, &shown);
        l->mask->GetRow(short(row), short(hidden_x), 1, &hidden);
    }
    check_need(out, shown == 255 && hidden == 0,
               "the layer mask reads " + std::to_string(shown) + " and " + std::to_string(hidden));
    if (screen) {
        check_need(out, check_near(check_shown_pixel(*screen, doc, shown_x, row, 0), kBlue, 8),
                   "the screen does not show the layer's left part");
        // The tolerance is wide here so that a pixel still close to blue counts as shown, and the
        // hidden side must differ clearly.
        if (masked_on_screen)
            check_need(out, !check_near(check_shown_pixel(*screen, doc, hidden_x, row, 0), kBlue, 40),
                       "the screen shows the part the mask hides");
    }
    return out;
}

// Compares 16.16 fixed-point values, where 0x10000 is one whole pixel.
bool near(SInt32 a, SInt32 b) { return std::abs(a - b) <= 0x10000; }

// What the document at the factor (of its state after setting up) did not show.
std::string scaled_by(canvas* doc, int k_num, int k_den, const ScreenPixels* screen) {
    std::string out;
    // Multiplies before dividing, and the division truncates: at one half, 30 gives 15 and the
    // channel's middle, 45, gives 22.
    auto at = [&](int v) { return v * k_num / k_den; };
    check_need(out, doc->width == at(gCheck->width) && doc->height == at(gCheck->height),
               "the document is " + std::to_string(doc->width) + " x " + std::to_string(doc->height));
    const int rx = at(kRedLeft + kRedSide / 2), ry = at(kRedTop + kRedSide / 2);
    check_need(out, colour(doc, rx, ry) == kRed, "the red block's middle is " + check_hex(colour(doc, rx, ry)));
    // The two probes lie 2 pixels outside the scaled block, clear of any blending at its edges.
    // Doubled, the block covers 80 to 120 and the probes are at 122 and 78.
    check_need(out, colour(doc, at(kRedLeft + kRedSide) + 2, ry) != kRed, "the red block is too wide");
    check_need(out, colour(doc, at(kRedLeft) - 2, ry) != kRed, "the red block starts too early");
    if (screen)
        check_need(out, check_near(check_shown_pixel(*screen, doc, rx, ry, 0), kRed, 8),
                   "the screen does not show the red block at its new place");
    layer* l = the_layer(doc);
    check_need(out, l != nullptr, "the layer is gone");
    if (l) {
        check_need(out, l->bounds.left == at(kLayerLeft) && l->bounds.top == at(kLayerTop) &&
                            l->bounds.right - l->bounds.left == at(kLayerWidth) &&
                            l->bounds.bottom - l->bounds.top == at(kLayerHeight),
                   "the layer's place is " + std::to_string(l->bounds.left) + "," + std::to_string(l->bounds.top));
        check_need(out, layer_colour(l, at(kLayerLeft + 2), at(kLayerTop + 2)) == kBlue, "the layer's pixels are not blue");
        const layer_mask* m = l->mask;
        check_need(out, m != nullptr, "the layer mask is gone");
        if (m) {
            // The mask's rectangle is measured against the one recorded after setup, not against
            // the layer's constants, so it need not match the layer's bounds.
            const Rect f = m->GetFullRect(), o = gCheck->mask;
            check_need(out, f.left == at(o.left) && f.top == at(o.top) && f.right - f.left == at(o.right - o.left) &&
                                f.bottom - f.top == at(o.bottom - o.top),
                       "the layer mask covers " + std::to_string(f.right - f.left) + " x " +
                           std::to_string(f.bottom - f.top) + " at " + std::to_string(f.left));
            UInt8 shown = 0, hidden = 255;
            const short row = short(at(kLayerTop + kLayerHeight / 2));
            m->GetRow(row, short(at(kLayerLeft + 2)), 1, &shown);
            // Doubled, the probes are at x 244 and 296 with the mask's border at 270; halved, they
            // are at 61 and 74 with the border between 67 and 68.
            m->GetRow(row, short(at(kLayerLeft + kLayerWidth - 2)), 1, &hidden);
            check_need(out, shown == 255 && hidden == 0,
                       "the layer mask reads " + std::to_string(shown) + " and " + std::to_string(hidden));
        }
    }
    const int cx = at(kChannelLeft + kChannelSide / 2), cy = at(kChannelTop + kChannelSide / 2);
    const int inside = channel_value(doc, cx, cy), beside = channel_value(doc, at(kChannelLeft + kChannelSide) + 4, cy);
    check_need(out, inside == kChannelValue && beside == 0,
               "the channel reads " + std::to_string(inside) + " inside and " + std::to_string(beside) + " beside");
    if (shape* s = the_shape(doc)) {
        // Its middle scales with it; its stroke, and so its bounds' margin, keeps its width.
        const SInt32 mx = (s->fixed_bounds.min_x + s->fixed_bounds.max_x) / 2;
        const SInt32 my = (s->fixed_bounds.min_y + s->fixed_bounds.max_y) / 2;
        // The sum of two opposite sides times 32768 is their middle in 16.16 form: 60 plus 100
        // gives 80 pixels, and 160 pixels when doubled.
        check_need(out, near(mx, at(kShapeRect.left + kShapeRect.right) * 32768) &&
                            near(my, at(kShapeRect.top + kShapeRect.bottom) * 32768),
                   "the shape's middle is at " + std::to_string(mx / 65536) + "," + std::to_string(my / 65536));
    } else {
        check_need(out, false, "the shape is gone");
    }
    if (frisket* f = the_path(doc)) {
        const Bounds& b = gCheck->path_bounds;
        // One horizontal and one vertical side are enough to show scaling on both axes. Dividing
        // first keeps the intermediate value small, and the remainder lost is far below the
        // tolerance.
        check_need(out, near(f->bounds.min_x, b.min_x / k_den * k_num) && near(f->bounds.max_y, b.max_y / k_den * k_num),
                   "the path is not scaled");
    } else {
        check_need(out, false, "the path is gone");
    }
    return out;
}

// Searches the alerts met by the current answerer and gives false when there is none.
bool alert_with(const std::string& part) {
    if (!gCheck->answers) return false;
    for (const Asked& a : gCheck->answers->asked())
        if (a.kind == AskKind::Alert)
            for (const std::string& line : a.lines)
                if (line.find(part) != std::string::npos) return true;
    return false;
}

std::string unseen(canvas* doc, int step, const std::string& png) {
    ScreenPixels screen;
    const bool grabbed = GrabScreen(&screen);
    // The grab is saved whatever the step. If grabbing fails, the screen tests are left out and
    // the document tests still decide.
    if (grabbed) WritePixelsPNG(screen, png);
    std::string out;
    switch (step) {
        case kSetup:
            check_need(out, the_layer(doc) && the_layer(doc)->mask, "no layer with a layer mask");
            check_need(out, the_shape(doc) != nullptr, "no shape");
            check_need(out, the_path(doc) != nullptr, "no path");
            check_need(out, channel_value(doc, kChannelLeft, kChannelTop) == kChannelValue, "no channel");
            // This baseline must be stored here, since the following steps scale it to get the
            // mask rectangle they expect.
            if (layer* l = the_layer(doc); l && l->mask) gCheck->mask = l->mask->GetFullRect();
            break;
        case kResize: out = scaled_by(doc, 2, 1, grabbed ? &screen : nullptr); break;
        case kUndo: out = scaled_by(doc, 1, 1, nullptr); break;
        case kTooLarge:
            // Matches the number as the alert writes it, comma included, so a change to that
            // wording has to be made here as well.
            check_need(out, alert_with("32,767"), "no alert about the size");
            if (const std::string changed = scaled_by(doc, 1, 1, nullptr); !changed.empty())
                check_need(out, false, "the document changed: " + changed);
            break;
        case kPlayed: out = scaled_by(doc, 1, 2, nullptr); break;
        case kPlayedUndo: out = scaled_by(doc, 1, 1, nullptr); break;
        case kScale:
            // The layer's middle is at 135, 40. Twice its size is 60 by 40, giving x 105 to 165
            // and y 20 to 60; the mask's border stays at x 135, between the probes at 110 and 160.
            out = layer_at(doc, {20, 105, 60, 165}, 40, 110, 160, grabbed ? &screen : nullptr, true);
            break;
        case kScaleUndo:
        case kDistortUndo:
            out = layer_at(doc, {kLayerTop, kLayerLeft, kLayerTop + kLayerHeight, kLayerLeft + kLayerWidth}, 40, 125,
                           145, grabbed ? &screen : nullptr, false);
            break;
        case kDistort:
            // The bounds enclose the four corners: x 100 to 170, y 30 to 70. At row 60 the slanted
            // sides are at x 105 and 165, so the probes at 115 and 155 lie inside the shape, on
            // either side of the middle line at 135.
            out = layer_at(doc, {30, 100, 70, 170}, 60, 115, 155, grabbed ? &screen : nullptr, true);
            break;
        default: break;
    }
    return out;
}

void finish() { check_finish(*gCheck, "resize"); }

const CheckSteps kSteps{"resize", kSaid, kStepCount, run_action, unseen, finish};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_resize_check(const std::string& folder) {
    // Static, because at_wait goes on using it after this function has returned.
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

// Reaching the last step is required as well as the passed flag, so a run that stopped early or
// was not started gives false.
bool resize_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
