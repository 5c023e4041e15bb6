/*
 * Walks the running program through a fixed list of steps from the main loop's waits and judges
 * each by the document and the screen. run_action notes the state before a step and sets its
 * action going; unseen later compares the state with those notes and returns the complaints. The
 * step and dialog callbacks take no context of their own, so they share one Check through gCheck,
 * which the start function sets first. The attributes dialog is worked in stages by drive, whose
 * findings wait in Check until unseen judges them.
 */
#include "tests/checks/NewLayerKindsCheck.h"

#include <string>
#include <vector>

#include "commands/table/CommandParams.h"
#include "commands/table/CommandTable.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "editing/shapes/ShapeDefaults.h"
#include "platform/events/EventInput.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MacWindows.h"
#include "tests/checks/CheckSupport.h"

namespace {

// The values are both the run order and the index into kSaid, so a new step needs its line there
// at the same place. Each undo step takes away the layer made by the step just before it.
enum {
    kNew,
    kImage,
    kImageUndo,
    kWater,
    kWaterUndo,
    kInk,
    kInkUndo,
    kLayer,
    kStoppedTurn,
    kRectTool,
    kRectDrag,
    kAttributes,
    kStepCount
};
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "Layers > New Layer made an image layer",
    "one Edit > Undo took the image layer away",
    "Layers > New Watercolor Layer made a watercolour layer",
    "one Edit > Undo took the watercolour layer away",
    "Layers > New Liquid Ink Layer made a liquid-ink layer",
    "one Edit > Undo took the liquid-ink layer away",
    "Layers > New Layer made a layer to turn",
    "Layers > Transform > Rotate by 30 degrees, stopped by Escape, left the layer as it was",
    "the rectangle shape tool is current",
    "a drag made a selected rectangle with butt caps",
    "Shapes > Set Shape Attributes showed the caps, joins and fill rules as pictures, the chosen "
    "ones framed in red; a click on the square cap's picture framed it, and OK gave the rectangle "
    "square caps",
};

// The dialog's option pictures: the caps from 27, the joins from 30, the fill rules from 33.
constexpr short kFirstPicture = 27, kPictures = 8, kSquareCap = 29, kOK = 1;
constexpr UInt32 kRed = 0xFF0000, kPictureInk = 0x282828;
constexpr UInt8 kEscapeKey = 0x35;
constexpr short kLeft = 60, kTop = 50, kRight = 160, kBottom = 120;

struct Check : CheckProgress {
    CheckDialogDriver driver;
    // Counted before the action, so a made layer must show as this plus one and an undone one as
    // this minus one.
    int layers_before = 0;
    // The top layer before a turn or a drag: the turn must leave this very layer, the drag must
    // put another above it.
    cruiser* top_before = nullptr;
    // Per picture: drawn (dark pixels inside) and framed in red, before and after the click.
    std::vector<bool> drawn, framed, framed_after;
    bool dialog_seen = false;
    Rect bounds_before{0, 0, 0, 0};
};
Check* gCheck = nullptr;

int layer_count(canvas* doc) { return doc ? countqueue(&doc->children) : 0; }
// The head's previous link leads to the last child, which is the top layer. The empty test has to
// come first, since in an empty queue that link belongs to no layer.
cruiser* top_layer(canvas* doc) {
    return !doc || emptyqueue(&doc->children) ? nullptr : cruiser::FromLink(doc->children.previous);
}
// Null unless the top layer is a shape that was not there before the drag; the kind test is what
// makes the static_cast right.
shape* the_rectangle(canvas* doc) {
    cruiser* c = top_layer(doc);
    return c && c != gCheck->top_before && c->kind == kCruiserShape ? static_cast<shape*>(c)
                                                                    : nullptr;
}

// The shape attributes dialog once it shows in front.
DialogRef modal_dialog() {
    WindowRef w = FrontNonFloatingWindow();
    DialogRef d = w && IsWindowVisible(w) ? GetDialogFromWindow(w) : nullptr;
    // Item numbers start at 1, so a dialog that reaches the last picture has at least 27 + 8 - 1 =
    // 34 items; one with fewer is passed over.
    return d && CountDITL(d) >= kFirstPicture + kPictures - 1 ? d : nullptr;
}

// What the screen shows of each option picture: whether its inside holds the picture's ink and
// whether its edge is red.
void look_at_pictures(DialogRef d, std::vector<bool>& drawn, std::vector<bool>& framed,
                      const std::string& png) {
    ScreenPixels s;
    // A failed grab leaves the vectors as they were. On the first look that is empty, which unseen
    // counts as 0 pictures drawn.
    if (!GrabScreen(&s)) return;
    WritePixelsPNG(s, png);
    drawn.assign(kPictures, false);
    framed.assign(kPictures, false);
    for (short i = 0; i < kPictures; ++i) {
        const Rect box = check_dialog_item_box(d, short(kFirstPicture + i));
        auto at = [&](int h, int v) {
            return h >= 0 && v >= 0 && h < s.width && v < s.height ? s.at(h, v) & 0xFFFFFF : 0u;
        };
        // Both side edges must be red five pixels below the top; right - 1 is the last column
        // inside, as a Rect's right edge lies outside it.
        framed[i] = check_near(at(box.left, box.top + 5), kRed, 24) &&
                    check_near(at(box.right - 1, box.top + 5), kRed, 24);
        // Starts two pixels in, so the frame itself is not searched. One matching pixel is enough,
        // and no further row is read after it.
        for (int v = box.top + 2; v < box.bottom - 2 && !drawn[i]; ++v)
            for (int h = box.left + 2; h < box.right - 2; ++h)
                if (check_near(at(h, v), kPictureInk, 30) || check_near(at(h, v), 0x285AAA, 30))
                    drawn[i] = true;
    }
}

// Stage 1 looks before the click, 2 clicks the square cap, 4 looks again and 5 clicks OK. Nothing
// is done at stage 3, which leaves a stage between the click and the second look. Both looks write
// c.drawn, so unseen counts the later one, while the framed results are kept apart for comparison.
void drive(DialogRef d, int stage) {
    Check& c = *gCheck;
    c.dialog_seen = true;
    if (stage == 1) look_at_pictures(d, c.drawn, c.framed, c.folder + "/shape-attributes.png");
    if (stage == 2) check_click(check_dialog_item_centre(d, kSquareCap));
    if (stage == 4)
        look_at_pictures(d, c.drawn, c.framed_after, c.folder + "/shape-attributes-square.png");
    if (stage == 5) check_click(check_dialog_item_centre(d, kOK));
}

void run_action(canvas* doc, int step) {
    Check& c = *gCheck;
    c.layers_before = layer_count(doc);
    switch (step) {
        case kNew:
            check_pick_menu(c.answers, "File", std::string("New..."));
            break;
        case kImage:
        case kLayer:
            check_pick_menu(c.answers, "Layers", std::string("New Layer"));
            break;
        case kStoppedTurn:
            c.top_before = top_layer(doc);
            c.bounds_before = c.top_before ? c.top_before->bounds : Rect{0, 0, 0, 0};
            check_pick_menu(c.answers, "Layers",
                            std::vector<std::string>{"Transform", "Rotate..."});
            c.answers->Then(TypedAnswer({{3, "30"}}, 1));
            // Waiting in the queue when the turn first asks whether to stop.
            check_key(kEscapeKey, 0x1B);
            break;
        case kWater:
            check_pick_menu(c.answers, "Layers", std::string("New Watercolor Layer"));
            break;
        case kInk:
            check_pick_menu(c.answers, "Layers", std::string("New Liquid Ink Layer"));
            break;
        case kImageUndo:
        case kWaterUndo:
        case kInkUndo:
            check_pick_menu(c.answers, "Edit", check_undo_item());
            break;
        case kRectTool:
            execute_command("Toolbox|Rectangular_Shape", CMDParams(0, 0, true));
            break;
        case kRectDrag: {
            if (shape_defaults) {
                // Fixes what the new shape starts with. The caps begin as 0, butt, so the frames
                // seen first are known in advance and the click on the square cap has something to
                // change.
                shape_defaults->flags |= kShapeStroked | kShapeFilled;
                shape_defaults->stroke_width = 8 << 16;
                shape_defaults->join_cap = 0;
            }
            c.top_before = top_layer(doc);
            const Point a = check_global_point(doc, kLeft, kTop),
                        b = check_global_point(doc, kRight, kBottom);
            InjectMouse(kEventMouseDown, a.h, a.v);
            InjectMouse(kEventMouseDragged, short((a.h + b.h) / 2), short((a.v + b.v) / 2));
            InjectMouse(kEventMouseDragged, b.h, b.v);
            InjectMouse(kEventMouseUp, b.h, b.v);
            break;
        }
        case kAttributes:
            // The driver is set up and started before the menu pick, so it is already watching
            // when the dialog comes up.
            c.driver.dialog = modal_dialog;
            c.driver.stage = drive;
            c.driver.stuck = [] {
                check_fail(*gCheck, "new layer kinds",
                           "the shape attributes dialog's stages did not finish");
            };
            check_start_driving(c.driver, c.answers);
            if (!check_pick_menu_by_input(c.answers, "Shapes", {"Set Shape Attributes"}))
                check_fail(c, "new layer kinds", "no Shapes menu");
            break;
        default:
            break;
    }
}

std::string unseen(canvas* doc, int step, const std::string& png) {
    Check& c = *gCheck;
    if (step != kAttributes) GrabScreenToPNG(png);
    std::string out;
    const cruiser* top = top_layer(doc);
    auto made = [&](short kind, const char* what) {
        check_need(out, layer_count(doc) == c.layers_before + 1, "no layer was added");
        check_need(out, top && top->kind == kind, std::string("the top layer is no ") + what);
        check_need(out, doc && doc->floating_picture == top, "the new layer is not current");
    };
    switch (step) {
        case kImage:
            made(kCruiserPicture, "image layer");
            break;
        case kWater:
            made(kCruiserWatercolor, "watercolour layer");
            break;
        case kInk:
            made(kCruiserLiquidInk, "liquid-ink layer");
            break;
        case kLayer:
            made(kCruiserPicture, "image layer");
            break;
        case kStoppedTurn: {
            const Rect b = top ? top->bounds : Rect{0, 0, 0, 0};
            check_need(out, top && top == c.top_before, "the layer was replaced");
            check_need(out,
                       b.left == c.bounds_before.left && b.top == c.bounds_before.top &&
                           b.right == c.bounds_before.right && b.bottom == c.bounds_before.bottom,
                       "the layer's bounds changed");
            check_need(out, layer_count(doc) == c.layers_before, "the layers changed");
            // Read as well as the bounds, so a turn that was recorded as done is caught even if
            // the bounds came out equal.
            check_need(out, check_undo_item() != "Undo Rotate", "the Edit menu offers Undo Rotate");
            break;
        }
        case kImageUndo:
        case kWaterUndo:
        case kInkUndo:
            check_need(out, layer_count(doc) == c.layers_before - 1, "the layer is still there");
            break;
        case kRectDrag: {
            shape* s = the_rectangle(doc);
            check_need(out, s && s->selected, "no selected rectangle");
            // The low four bits of join_cap hold the cap, 0 for butt and 2 for square; the mask
            // keeps the other bits out of the comparison.
            check_need(out, s && (s->join_cap & 0xF) == 0,
                       "the rectangle's caps are not butt caps");
            break;
        }
        case kAttributes: {
            check_stop_driving(c.driver);
            shape* s = the_rectangle(doc);
            check_need(out, c.dialog_seen, "the dialog did not show");
            int drawn = 0;
            for (bool b : c.drawn) drawn += b;
            check_need(out, drawn == kPictures,
                       "the screen showed " + std::to_string(drawn) + " of the 8 pictures");
            // Butt caps, miter joins and non-zero winding are chosen.
            const std::vector<bool> chosen{true, false, false, true, false, false, true, false};
            check_need(out, c.framed == chosen,
                       "the chosen options' pictures were not the framed ones");
            // The index is the item number less 27, so the square cap is 29 - 27 = 2. Only the
            // caps' frame may move; the joins and fill rules must stay as they were.
            std::vector<bool> after = chosen;
            after[0] = false;
            after[2] = true;
            check_need(out, c.framed_after == after,
                       "the square cap's picture was not framed after its click");
            check_need(out, s && (s->join_cap & 0xF) == 2, "the rectangle's caps are not square");
            break;
        }
        default:
            break;
    }
    return out;
}

void finish() { check_finish(*gCheck, "new layer kinds"); }

const CheckSteps kSteps{"new layer kinds", kSaid, kStepCount, run_action, unseen, finish};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_new_layer_kinds_check(const std::string& folder) {
    // Static, so the Check outlives this call and gCheck stays valid for the waits that come
    // later.
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

bool new_layer_kinds_check_passed() {
    // The step is tested too, so a run that ended before its last step does not count as passed,
    // nor does one never started.
    return gCheck && gCheck->passed && gCheck->step == kStepCount;
}
