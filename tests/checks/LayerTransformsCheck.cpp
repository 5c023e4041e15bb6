/*
 * Drives the running program through a fixed series of layer transforms and compares the pixels,
 * layer rectangles, recording and Undo wording that result with what the geometry predicts. At the
 * main loop's waits, at_wait hands the step table to the shared stepper, which gets run_action to
 * start a step and unseen to judge it. All state sits in one Check reached through gCheck, because
 * the callbacks carry no pointer to it. The steps depend on each other: the composite and
 * rectangle kept before the first turn serve every later step up to the replay, so each undo must
 * bring that state back. The shape and text steps then work in the same document.
 */
#include "tests/checks/LayerTransformsCheck.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/compositing/Composite.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/transform/Rotate.h"
#include "editing/transform/ScaleDistort.h"
#include "tests/support/platform/ScreenTesting.h"
#include "tests/checks/CheckSupport.h"
#include "commands/table/CommandParams.h"
#include "platform/core/MacMemory.h"
#include "commands/table/CommandTable.h"
#include "editing/shapes/ShapeDefaults.h"
#include "platform/events/KeyCodes.h"
#include "tests/support/platform/Answerer.h"
#include "tools/selector/ToolSelection.h"
#include "tools/selector/ToolSelector.h"

namespace {

constexpr UInt32 kBlue = 0x2040D0;
// The layer: columns 120 to 199, rows 60 to 99; its mask shows the left half only.
constexpr short kLeft = 120, kTop = 60, kWidth = 80, kHeight = 40;
constexpr int kAngle = 30;
constexpr double kPi = 3.14159265358979323846;
constexpr short kAdjusterTool = 2;

// The steps in the order they run. A step builds on the document its predecessors left, so moving
// one changes what the later ones measure. kStepCount must stay last: it sizes kSaid and marks a
// completed run.
enum {
    kNew,
    kLayer,
    kRotate,
    kRotateUndo,
    kScale,
    kScaleUndo,
    kDistort,
    kDistortUndo,
    kPlayed,
    kShapeDrag,
    kShapeRotate,
    kShapeUndo,
    kTextClick,
    kTextType,
    kTextArrows,
    kTextRotate,
    kStepCount
};
// Indexed by the step numbers above, so a new step needs its line at the same position.
// Neighbouring literals without a comma join into one line; a missing comma would shift the lines
// after it and leave a null pointer at the end.
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "the document has a blue layer whose layer mask hides its right half",
    "Layers > Transform > Rotate by 30 degrees turned the layer with its mask, the composite "
    "matching the turned original",
    "one Edit > Undo: the layer and its mask are as before the turn",
    "Layers > Transform > Scale by 150 and 50 percent scaled the layer about its middle, its mask "
    "with it",
    "one Edit > Undo: the layer is its old size",
    "Layers > Transform > Distort with the corners swapped left for right mirrored the layer and "
    "its mask",
    "one Edit > Undo: the layer is as before the distort",
    "the recording holds rotate, scale_selection and distort, and played it turns the layer again",
    "a drag with the rectangle shape tool made a filled rectangle shape",
    "Layers > Transform > Rotate by 30 degrees turned the shape's outline, one Undo Rotate step",
    "one Edit > Undo: the shape's outline is as before the turn",
    "a click with the text tool placed a text",
    "typing made a text layer",
    "three right arrow keys under the layer adjuster moved the text layer, its glyphs with it",
    "Layers > Transform > Rotate on the text layer asked, Yes made it an image layer and turned it, "
    "one Undo Rotate step",
};

struct Check : CheckProgress {
    // Set by keep_before at kRotate, kShapeRotate and kTextArrows. The scale, distort and replay
    // steps set nothing and still compare with the picture from kRotate.
    std::vector<UInt32> before;  // the composite before a command
    // The current layer's rectangle, taken together with the composite above. kDistort also builds
    // its typed corners from it, and turned_back takes the centre of the turn from it.
    Rect bounds{0, 0, 0, 0};
    std::vector<UInt8> outline;  // the shape's points before its turn
    // Measured once, at kTextArrows before the keys are sent, and used again by kTextRotate.
    Rect ink{0, 0, 0, 0};         // where the text's glyphs darken the composite
    CheckRecording recording;
};
Check* gCheck = nullptr;

// Picks an item under Layers. A missing menu marks the whole run as failed, but the step carries
// on and is still judged by its effect.
void pick(const std::vector<std::string>& path) {
    if (!check_pick_menu(gCheck->answers, "Layers", path)) {
        gCheck->passed = false;
        check_say("layer transforms check: no menu \"Layers\" in the menu bar");
    }
}

// Gives null when the floating picture is of another type as well as when there is none;
// kShapeDrag relies on this to tell a shape from an image layer.
layer* current(canvas* doc) { return doc ? dynamic_cast<layer*>(doc->floating_picture) : nullptr; }

// The composite the painter sees, row by row.
std::vector<UInt32> composite(canvas* doc) {
    std::vector<UInt32> v(size_t(doc->width) * size_t(doc->height));
    for (short y = 0; y < doc->height; ++y)
        pb_get_composited(doc, y, 0, doc->width, &v[size_t(y) * size_t(doc->width)], false, false,
                          true);
    // Drops the top byte, so that comparisons between composites, and with kBlue and the paper
    // colour, look at red, green and blue alone.
    for (UInt32& p : v) p &= 0x00FFFFFF;
    return v;
}

// Builds the layer directly instead of through menus. If the layer or its mask cannot be made,
// nothing is reported here; the kLayer step finds that no masked layer is there.
void add_masked_layer(canvas* doc) {
    const Rect r{kTop, kLeft, short(kTop + kHeight), short(kLeft + kWidth)};
    layer* l = make_floating_picture(doc, &r, 0xFF000000u);
    if (!l) return;
    // The origin is what to subtract from a document position to get a position in the layer's own
    // pixels. Document column 120 less origin_h gives data_left, the column where the layer's data
    // begins, and the writes to l->pd below use the same subtraction.
    l->origin_h = short(r.left - l->data_left);
    l->origin_v = short(r.top - l->data_top);
    l->bounds = r;
    l->opacity = 0xFFFF;
    // Drawn through its transparency, as the layers the painter makes are.
    l->layer_flags[kLayerOwnMaskUsed] = 1;
    doc->AppendChild(l);
    std::vector<UInt32> blue(size_t(kWidth), kBlue);
    for (short y = r.top; y < r.bottom; ++y)
        RIP_pb_put(l->pd, short(y - l->origin_v), short(r.left - l->origin_h), kWidth, blue.data());
    if (initialize_layer_mask(l, r, r, 0)) {
        // One mask row: 40 bytes of 255, which show the layer, then 40 of 0, which hide it.
        // Document columns 120 to 159 stay blue and 160 to 199 show the paper. The mask is written
        // from its own row 0 and column 0, not from the document position.
        std::vector<UInt8> half(size_t(kWidth), 0);
        std::fill(half.begin(), half.begin() + kWidth / 2, UInt8(255));
        for (short y = 0; y < kHeight; ++y)
            RIP_pb_put_mask_packed(l->mask->pixels, y, 0, kWidth, half.data());
        layer_mask_cover_oversize(l, doc->bounds, true);
    }
    l->selected = 1;
    set_floating_picture(doc, l);
    if (document_services().init_flo_list) document_services().init_flo_list();
    if (document_services().invalidate_view) document_services().invalidate_view(doc, nullptr);
}

std::string rect_text(const Rect& r) {
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ")-(" + std::to_string(r.right) + ", " +
           std::to_string(r.bottom) + ")";
}

// Dark means that the three channels add up to less than 384: a grey of 127 (381) is dark, one of
// 128 (384) is not. The layer's blue counts as dark too (32 + 64 + 208 = 304), so a search for
// glyphs has to stay clear of it.
bool dark(UInt32 p) { return ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 3 * 128; }

// The shape's control point records as they are stored.
std::vector<UInt8> outline_of(cruiser* c) {
    auto* s = dynamic_cast<shape*>(c);
    if (!s || !s->points || !*s->points || s->count <= 0) return {};
    const UInt8* p = reinterpret_cast<const UInt8*>(*s->points);
    return std::vector<UInt8>(p, p + GetHandleSize(s->points));
}

// Where the text goes: left of the blue layer, however it was turned, and above the shape.
constexpr short kTextX = 20, kTextRight = 110;
short text_top(canvas* doc) { return short(doc->height / 3 - 40); }
short text_baseline(canvas* doc) { return short(doc->height / 3); }

// The box of the composite's dark pixels about the text.
Rect dark_box(canvas* doc) {
    const std::vector<UInt32> v = composite(doc);
    // Starts inside out, so the first dark pixel sets all four sides. If none is found, left stays
    // greater than right, which kTextArrows tests before it trusts the box.
    Rect box{doc->height, doc->width, 0, 0};
    // The limits keep other dark things out. Turned by 30 degrees about column 160, the blue layer
    // reaches left to 160 - (40 cos 30 + 20 sin 30), about column 115, and the search ends at
    // column 109. The shape is drawn from two thirds of the height down, below the last row
    // searched. The document needs at least 120 rows, or text_top is negative.
    for (short y = text_top(doc); y < doc->height / 2; ++y)
        for (short x = 0; x < kTextRight; ++x) {
            const UInt32 p = v[size_t(y) * doc->width + x];
            if (!dark(p)) continue;
            box.top = std::min(box.top, y), box.left = std::min(box.left, x);
            // Bottom and right are one past the last dark pixel, as in the layer rectangles: a
            // single dark pixel at column 20 gives left 20 and right 21.
            box.bottom = std::max(box.bottom, short(y + 1)), box.right = std::max(box.right, short(x + 1));
        }
    return box;
}

void keep_before(canvas* doc) {
    gCheck->before = composite(doc);
    cruiser* c = doc ? doc->floating_picture : nullptr;
    gCheck->bounds = c ? c->bounds : Rect{0, 0, 0, 0};
}

// Starts a step's action; the outcome is judged separately in unseen. Whatever a step is to be
// compared with has to be kept here before its command is picked, since afterwards the old pixels
// are gone.
void run_action(canvas* doc, int step) {
    switch (step) {
        case kNew:
            check_pick_menu(gCheck->answers, "File", std::string("New..."));
            break;
        case kLayer:
            add_masked_layer(doc);
            break;
        case kRotate:
            keep_before(doc);
            // Recording begins before the menu pick, so that the rotate itself is in it. It runs
            // on through the scale and distort steps and is ended in kPlayed.
            if (!check_start_recording(gCheck->recording, gCheck->folder)) {
                gCheck->passed = false;
                check_say("layer transforms check: the recording could not be started");
            }
            pick({"Transform", "Rotate..."});
            gCheck->answers->Then(TypedAnswer({{3, std::to_string(kAngle)}}, 1));
            break;
        case kScale:
            pick({"Transform", "Scale..."});
            gCheck->answers->Then(TypedAnswer({{3, "150"}, {4, "50"}}, 1));
            break;
        case kDistort: {
            const Rect& b = gCheck->bounds;
            // Top left, top right, bottom right, bottom left: each takes its mirror's place.
            const int corners[8] = {b.right, b.top,    b.left,  b.top,
                                    b.left,  b.bottom, b.right, b.bottom};
            std::vector<std::pair<short, std::string>> typed;
            for (short i = 0; i < 8; ++i)
                typed.push_back({short(3 + i), std::to_string(corners[i])});
            pick({"Transform", "Distort..."});
            gCheck->answers->Then(TypedAnswer(typed, 1));
            break;
        }
        case kRotateUndo:
        case kScaleUndo:
        case kDistortUndo:
            check_pick_menu(gCheck->answers, "Edit", check_undo_item());
            break;
        case kPlayed: {
            // The recording is ended before it is played. Only the rotate is let through: the
            // three undos have restored the original layer, so a single turn must give the picture
            // that kRotate gave, while scale and distort on top would spoil the comparison.
            check_end_recording(gCheck->recording, false);
            check_play_recording(
                gCheck->recording, [](short token) { return token == kRotateLayersToken; },
                [](short, bool played) {
                    if (!played) {
                        gCheck->passed = false;
                        check_say("layer transforms check: the recorded rotate did not play");
                    }
                });
            break;
        }
        case kShapeDrag: {
            if (shape_defaults) shape_defaults->flags |= kShapeFilled;
            execute_command("Toolbox|Rectangular_Shape", CMDParams(0, 0, true));
            check_drag(doc, doc->width / 2, doc->height * 2 / 3, doc->width * 4 / 5, doc->height * 5 / 6);
            break;
        }
        case kShapeRotate:
            // The outline and composite are kept before the turn. kShapeUndo later compares the
            // restored points with this copy.
            gCheck->outline = outline_of(doc->floating_picture);
            keep_before(doc);
            pick({"Transform", "Rotate..."});
            gCheck->answers->Then(TypedAnswer({{3, std::to_string(kAngle)}}, 1));
            break;
        case kShapeUndo: check_pick_menu(gCheck->answers, "Edit", check_undo_item()); break;
        case kTextClick:
            execute_command("Toolbox|Text", CMDParams(0, 0, true));
            check_click(check_global_point(doc, kTextX, text_baseline(doc)));
            break;
        case kTextType:
            for (const char* c = "Hi"; *c; ++c) check_key(0, UInt32(UInt8(*c)));
            break;
        case kTextArrows:
            // The glyph box and layer rectangle are taken before the tool changes and the keys go
            // out, so the move is measured from the resting place. The adjuster must be current
            // first, as the arrows are meant to move the layer and not to reach the text tool.
            gCheck->ink = dark_box(doc);
            keep_before(doc);
            set_tool(kAdjusterTool);
            for (int i = 0; i < 3; ++i) check_key(kVK_RightArrow, kRightArrowCharCode);
            break;
        case kTextRotate:
            pick({"Transform", "Rotate..."});
            // A text layer brings up the question before the angle is asked for, so its answer is
            // lined up ahead of the typed one.
            gCheck->answers->PressButton(AskKind::Alert, 1);
            gCheck->answers->Then(TypedAnswer({{3, std::to_string(kAngle)}}, 1));
            break;
        default:
            break;
    }
}

// Where the turn takes a point: about the layer's middle, counter-clockwise on the screen.
void turned_back(double x, double y, double* sx, double* sy) {
    const Rect& b = gCheck->bounds;
    const double cx = (b.left + b.right) / 2.0, cy = (b.top + b.bottom) / 2.0;
    const double a = kAngle * kPi / 180.0, dx = x - cx, dy = y - cy;
    // The inverse of (dx cos a + dy sin a, -dx sin a + dy cos a).
    *sx = cx + dx * std::cos(a) - dy * std::sin(a);
    *sy = cy + dx * std::sin(a) + dy * std::cos(a);
}

// The turned composite against the original's: every pixel whose source lies at least two
// pixels from the layer's edges and from its mask's edge is the colour the source had there.
std::string turned_with_mask(canvas* doc) {
    std::string out;
    const std::vector<UInt32> now = composite(doc);
    const Rect& b = gCheck->bounds;
    const double middle = b.left + kWidth / 2.0;
    int compared = 0, wrong = 0, shown = 0, hidden = 0;
    std::string first;
    for (int y = 0; y < doc->height; ++y)
        for (int x = 0; x < doc->width; ++x) {
            double sx = 0, sy = 0;
            // Works from the pixel's centre, hence the halves.
            turned_back(x + 0.5, y + 0.5, &sx, &sy);
            auto away = [](double v, double edge) { return std::abs(v - edge) >= 2; };
            // Pixels near the layer's border or the mask's edge blend two colours after a turn and
            // have no single expected value. Each edge is treated as an endless line, so some
            // plain paper is left out too, which costs nothing.
            if (!away(sx, b.left) || !away(sx, b.right) || !away(sx, middle) || !away(sy, b.top) ||
                !away(sy, b.bottom))
                continue;
            // Rounds down rather than towards zero: a source at -0.3 becomes -1 and is skipped,
            // where a plain cast would make it column 0.
            const int ix = int(std::floor(sx)), iy = int(std::floor(sy));
            if (ix < 0 || iy < 0 || ix >= doc->width || iy >= doc->height) continue;
            const bool inside = sx > b.left && sx < b.right && sy > b.top && sy < b.bottom;
            // Counts the pixels from each half of the layer. The hidden half must show what lay
            // there before, so a mask left behind by the turn would show up as wrong pixels.
            shown += inside && sx < middle;
            hidden += inside && sx > middle;
            ++compared;
            const UInt32 is = now[size_t(y) * doc->width + x],
                         was = gCheck->before[size_t(iy) * doc->width + ix];
            if (!check_near(is, was, 2) && wrong++ == 0)
                first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") shows " +
                        check_hex(is) + ", not " + check_hex(was);
        }
    // The minimum counts keep a comparison that skipped nearly everything from passing. With two
    // pixels cut from each edge, each half keeps 36 by 36, about 1296 pixels, well over the 500
    // asked for.
    check_need(out, compared > 1000 && wrong == 0,
               "of " + std::to_string(compared) + " pixels compared " + std::to_string(wrong) +
                   " differ, the first " + first);
    check_need(out, shown > 500 && hidden > 500,
               "the turned layer's two halves were not both compared");
    layer* l = current(doc);
    check_need(out, l && l->mask != nullptr, "the turned layer has no layer mask");
    check_need(out, check_undo_item() == "Undo Rotate",
               "the Undo item is \"" + check_undo_item() + "\"");
    return out;
}

// Undo must give back the same pixels exactly, so there is no tolerance here, unlike in the turned
// comparison. Both the rectangle and the composite come from kRotate, so a leftover from any
// earlier step also shows.
std::string as_before(canvas* doc) {
    std::string out;
    layer* l = current(doc);
    const Rect& b = gCheck->bounds;
    check_need(out,
               l && l->bounds.left == b.left && l->bounds.top == b.top &&
                   l->bounds.right == b.right && l->bounds.bottom == b.bottom,
               "the layer is not in its old place");
    check_need(out, composite(doc) == gCheck->before, "the composite is not as it was");
    return out;
}

// Builds the whole composite for one pixel. That does for a few probes; code that reads many
// pixels should keep one composite and index it, as kTextArrows does.
UInt32 shown_at(canvas* doc, int x, int y) { return composite(doc)[size_t(y) * doc->width + x]; }

// Judges a step after its action and returns what is amiss, empty when nothing is. The screen is
// grabbed first and saved whatever the verdict, so a failing step leaves its picture too. Steps
// without a case, kNew and kTextClick, get the picture only. The document must exist, since its
// paper colour is read before the step is looked at.
std::string unseen(canvas* doc, int step, const std::string& png) {
    ScreenPixels screen;
    const bool grabbed = GrabScreen(&screen);
    if (grabbed) WritePixelsPNG(screen, png);
    std::string out;
    layer* l = current(doc);
    const UInt32 paper = doc->paper_color & 0xFFFFFF;
    const int my = kTop + kHeight / 2;
    switch (step) {
        case kLayer:
            check_need(out, l && l->mask, "no masked layer");
            check_need(out,
                       check_near(shown_at(doc, kLeft + 10, my), kBlue, 2) &&
                           check_near(shown_at(doc, kLeft + kWidth - 10, my), paper, 2),
                       "the composite does not show the left half alone");
            check_need(
                out,
                grabbed && check_near(check_shown_pixel(screen, doc, kLeft + 10, my, 0), kBlue, 8),
                "the screen does not show the layer's left half");
            break;
        case kRotate:
            out = turned_with_mask(doc);
            break;
        case kRotateUndo:
        case kScaleUndo:
        case kDistortUndo:
            out = as_before(doc);
            break;
        case kScale: {
            // The 80 by 40 layer becomes 120 by 20. Scaled about its middle it spans columns 100
            // to 219 and rows 70 to 89, so row 80 still crosses it. Column 110 must be blue and
            // 210 paper; an unscaled mask, showing only columns 120 to 159, would leave 110 as
            // paper.
            check_need(out,
                       l && l->bounds.right - l->bounds.left == kWidth * 3 / 2 &&
                           l->bounds.bottom - l->bounds.top == kHeight / 2,
                       "the layer is not 150 by 50 percent of its size");
            // Its left third shows, its right half is hidden: the mask scaled with it.
            const int left = l ? l->bounds.left : 0;
            check_need(out,
                       check_near(shown_at(doc, left + 10, my), kBlue, 2) &&
                           check_near(shown_at(doc, left + kWidth * 3 / 2 - 10, my), paper, 2),
                       "the scaled mask does not hide the scaled layer's right half");
            check_need(out, check_undo_item() == "Undo Scale Selection",
                       "the Undo item is \"" + check_undo_item() + "\"");
            break;
        }
        case kDistort:
            // A mirrored layer fills the same rectangle, so the place alone proves little. The
            // probes tell: column 130, blue before, must now be paper, and column 190 the reverse.
            check_need(out, l && l->bounds.left == kLeft && l->bounds.right == kLeft + kWidth,
                       "the layer does not keep its place");
            check_need(out,
                       check_near(shown_at(doc, kLeft + 10, my), paper, 2) &&
                           check_near(shown_at(doc, kLeft + kWidth - 10, my), kBlue, 2),
                       "the composite does not show the right half alone");
            check_need(
                out,
                grabbed && check_near(check_shown_pixel(screen, doc, kLeft + kWidth - 10, my, 0),
                                      kBlue, 8),
                "the screen does not show the mirrored half");
            check_need(out, check_undo_item() == "Undo Distort",
                       "the Undo item is \"" + check_undo_item() + "\"");
            break;
        case kPlayed: {
            // Other recorded commands are passed over, but these three must each appear once and
            // in the order they were run. Their having been undone must not take them out of the
            // recording.
            std::vector<short> tokens;
            for (auto [token, flags] : check_recorded_tokens(gCheck->recording))
                if (token == kRotateLayersToken || token == kScaleSelectionToken ||
                    token == kDistortToken)
                    tokens.push_back(token);
            check_need(out,
                       tokens == std::vector<short>{kRotateLayersToken, kScaleSelectionToken,
                                                    kDistortToken},
                       "the recording does not hold the three commands in order");
            // The pixels are compared only when the order was right, so a bad recording is
            // reported by itself.
            out += out.empty() ? turned_with_mask(doc) : "";
            break;
        }
        case kShapeDrag:
            check_need(out, l == nullptr && doc->floating_picture && doc->floating_picture->kind == kCruiserShape,
                       "no shape layer");
            break;
        case kShapeRotate: {
            cruiser* c = doc->floating_picture;
            const std::vector<UInt8> now = outline_of(c);
            const Rect& b = gCheck->bounds;
            check_say("  the shape's rectangle went from " + rect_text(b) + " to " +
                      (c ? rect_text(c->bounds) : std::string("none")));
            check_need(out, c && c->kind == kCruiserShape && !now.empty() && now.size() == gCheck->outline.size(),
                       "the shape is not the current layer");
            // A turned rectangle needs a larger upright box. In a 640 by 480 document the drag
            // gives about 192 by 80, and 30 degrees makes that about 206 by 165, so both sides
            // must grow by more than 4.
            check_need(out, c && c->bounds.right - c->bounds.left > b.right - b.left + 4 &&
                                c->bounds.bottom - c->bounds.top > b.bottom - b.top + 4,
                       "the shape's outline did not turn");
            check_need(out, check_undo_item() == "Undo Rotate", "the Undo item is \"" + check_undo_item() + "\"");
            break;
        }
        case kShapeUndo:
            check_need(out, outline_of(doc->floating_picture) == gCheck->outline, "the shape's outline is not as before");
            break;
        case kTextType:
            check_need(out, doc->floating_picture && doc->floating_picture->kind == kCruiserText, "no text layer");
            break;
        case kTextArrows: {
            const Rect now = dark_box(doc), was = gCheck->ink;
            cruiser* c = doc->floating_picture;
            check_say("  the glyphs' box went from " + rect_text(was) + " to " + rect_text(now) +
                      ", the layer's from " + rect_text(gCheck->bounds) + " to " +
                      (c ? rect_text(c->bounds) : std::string("none")));
            // The first test rejects an empty box, for which the others would mean nothing. Both
            // sides must move by exactly 3 and the rows stay put, so glyphs that were redrawn
            // larger or cut off fail as well.
            check_need(out, was.left < was.right && now.left == was.left + 3 && now.right == was.right + 3 &&
                                now.top == was.top && now.bottom == was.bottom,
                       "the glyphs did not move by the three pixels");
            check_need(out, c && c->kind == kCruiserText && c->bounds.left == gCheck->bounds.left + 3,
                       "the text layer did not move by the three pixels");
            // The screen shows the glyphs where the composite has them: the first dark pixel of
            // the moved glyphs' leftmost column.
            const std::vector<UInt32> v = composite(doc);
            int seen = -1;
            for (short y = now.top; y < now.bottom && seen < 0 && now.left < now.right; ++y)
                if (dark(v[size_t(y) * doc->width + now.left])) seen = y;
            check_need(out, grabbed && seen >= 0 && dark(check_shown_pixel(screen, doc, now.left, seen, 0)),
                       "the screen does not show the moved glyphs");
            break;
        }
        case kTextRotate: {
            const auto& asked = gCheck->answers->asked();
            bool question = false;
            for (const auto& a : asked) question = question || a.kind == AskKind::Alert;
            cruiser* c = doc->floating_picture;
            check_need(out, question, "no question whether to make the text an image layer");
            check_need(out, c && c->kind == kCruiserPicture, "no image layer in the text's place");
            const Rect now = dark_box(doc), was = gCheck->ink;
            check_say("  the glyphs' box went from " + rect_text(was) + " to " + rect_text(now));
            // The old box dates from before the arrow keys, but only heights are compared, so the
            // move of three columns does not matter.
            check_need(out, now.bottom - now.top > was.bottom - was.top + 4, "the glyphs did not turn");
            check_need(out, check_undo_item() == "Undo Rotate", "the Undo item is \"" + check_undo_item() + "\"");
            break;
        }
        default:
            break;
    }
    return out;
}

void finish() {
    check_end_recording(gCheck->recording, true);
    check_finish(*gCheck, "layer transforms");
}

const CheckSteps kSteps{"layer transforms", kSaid, kStepCount, run_action, unseen, finish};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_layer_transforms_check(const std::string& folder) {
    // Static, because at_wait goes on using it through gCheck long after this function has
    // returned. gCheck is set before check_begin is given the callback.
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

bool layer_transforms_check_passed() {
    // False before the check is started and while steps remain, so a run that stops early does not
    // count as passed even if no step failed.
    return gCheck && gCheck->passed && gCheck->step == kStepCount;
}
