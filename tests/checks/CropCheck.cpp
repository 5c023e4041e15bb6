/*
 * Runs the crop, trim, align and crop ratio checks as one numbered row of steps. The table kSteps
 * gives run_action and unseen to the shared step runner, which at_wait calls: the first sends
 * mouse, menu or field input, the second looks at the document, the tool's state and a screen grab
 * to tell what is wrong. Both work on the one Check behind gCheck, which keeps the layers made,
 * the pixels before the crop and the rectangle cropped. The steps build on one another, so their
 * order matters: an undo follows its edit, and the rest needs the new document and its layers.
 */
#include "tests/checks/CropCheck.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "editing/selection/FloaterPicking.h"
#include "editing/transform/Crop.h"
#include "palettes/classic/PaletteModel.h"
#include "palettes/classic/RadioIcons.h"
#include "platform/events/Events.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/MacWindows.h"
#include "tests/checks/CheckSupport.h"
#include "tools/selector/ToolSelector.h"
#include "tools/transform/CropTool.h"

namespace {

// Each colour has a channel of 80 or more, so dark() does not take the check's own paint for
// outline: the red's first channel is 0xD0, 208.
constexpr UInt32 kRed = 0xD02020, kBlue = 0x2040D0, kGreen = 0x20A040, kYellow = 0xD0C020;
// The red block on the canvas, inside both crop rectangles.
constexpr short kRedLeft = 150, kRedTop = 140, kRedSide = 20;
// The first drag (document pixels) and the Shift drag, which starts below the first rectangle.
constexpr short kDragLeft = 130, kDragTop = 30, kDragRight = 250, kDragBottom = 110;
// The drag is 90 wide and 60 high, so without Shift it would give no square. With a side of 60 or
// of 90 from this corner the square covers the red block, which ends at 170 across and 160 down:
// 140 + 60 is 200 and 130 + 60 is 190.
constexpr short kSquareLeft = 140, kSquareTop = 130, kSquareRight = 230, kSquareBottom = 190;
// Three layers: the first's paint lies inside its rectangle, for Trim; all three are aligned.
struct Layer {
    // Document pixels in Rect's order of top, left, bottom, right, with bottom and right just
    // outside. The first layer's rect is 100 wide and 80 high, its paint 40 by 40 within it.
    Rect rect, paint;
    UInt32 colour;
};
// None of these touches the first crop drag, which ends at 250 across and 110 down: the first
// layer starts at 300 across, the others at 120 and 170 down.
const Layer kLayers[3] = {{{20, 300, 100, 400}, {30, 320, 70, 360}, kBlue},
                          {{120, 200, 160, 260}, {120, 200, 160, 260}, kGreen},
                          {{170, 250, 230, 290}, {170, 250, 230, 290}, kYellow}};

// These numbers index kSaid and choose the cases in run_action and unseen, so a new step needs its
// place in all three. kStepCount must stay last: it sizes kSaid and is what the step counter must
// reach for a pass.
enum { kNew, kPaint, kTool, kDrag, kSquare, kCrop, kUndo, kTrim, kTrimUndo, kAlign, kRatioWidth, kRatioUse, kRatioReset,
       kStepCount };
// The crop tool's page of the property bar.
constexpr short kCropPage = 17;
// In the enum's order. The size is fixed by kStepCount, so a sentence left out still compiles and
// leaves a null pointer at the end.
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "the canvas has a red block and three layers",
    "a click on the crop tool's icon in the toolbox made it the current tool",
    "a drag framed the crop rectangle, shown as an animated dashed outline",
    "a drag with Shift framed a square crop rectangle",
    "a click inside the rectangle cropped the document to it",
    "Edit > Undo Crop: the document is its old size with its old pixels",
    "Layers > Trim cut the layer to its paint",
    "Edit > Undo Trim: the layer has its old rectangle",
    "Layers > Align through its dialog put the three layers' left edges and centres in line",
    "the property bar's crop page shows the ratio 1.0 by 1.0, and 3 typed into its Width field made it 3.0 by 1.0",
    "a click on the page's Use Ratio switch keeps crop rectangles to the ratio",
    "the page's Reset put the ratio back to 1.0 by 1.0, unused",
};

struct Check : CheckProgress {
    // The document's colours just before the crop, which Undo Crop must bring back.
    std::vector<UInt32> before;
    int width = 0, height = 0;
    // The crop rectangle as it stood before the click, kept because a finished crop is expected to
    // empty it.
    Rect square{0, 0, 0, 0};
    // Filled by paint(), which also appends the layers to the document. An entry stays null if its
    // layer could not be made.
    layer* layers[3] = {nullptr, nullptr, nullptr};
};
Check* gCheck = nullptr;

// A menu that cannot be found fails the check but does not stop the step.
void pick(const std::string& title, const std::vector<std::string>& path) {
    if (!check_pick_menu(gCheck->answers, title, path)) {
        gCheck->passed = false;
        check_say("crop check: no menu \"" + title + "\" in the menu bar");
    }
}

// The ends are document pixels, turned into screen points before the first event. The pointer
// passes the midpoint before it reaches the end, and the modifiers go with all four events, as if
// the key were held throughout.
void drag(canvas* doc, int ax, int ay, int bx, int by, UInt32 modifiers) {
    const Point a = check_global_point(doc, ax, ay), b = check_global_point(doc, bx, by);
    InjectMouse(kEventMouseDown, a.h, a.v, modifiers);
    InjectMouse(kEventMouseDragged, short((a.h + b.h) / 2), short((a.v + b.v) / 2), modifiers);
    InjectMouse(kEventMouseDragged, b.h, b.v, modifiers);
    InjectMouse(kEventMouseUp, b.h, b.v, modifiers);
}

// The top byte is masked off so that a pixel compares with the plain constants: 0xFFD02020 becomes
// 0xD02020.
UInt32 colour(canvas* doc, int x, int y) { return check_canvas_pixel(doc, x, y) & 0x00FFFFFF; }
// x and y are document pixels; taking off the layer's origin gives the place in its own buffer. A
// null layer reads as 0, which is none of the check's colours.
UInt32 layer_colour(layer* l, int x, int y) {
    UInt32 v = 0;
    if (l) RIP_pb_get(l->pd, short(y - l->origin_v), short(x - l->origin_h), 1, &v);
    return v & 0x00FFFFFF;
}

// One value per pixel, row by row from the top, so two snapshots of the same size are equal only
// when each pixel is.
std::vector<UInt32> pixels(canvas* doc) {
    std::vector<UInt32> v;
    for (int y = 0; y < doc->height; ++y)
        for (int x = 0; x < doc->width; ++x) v.push_back(colour(doc, x, y));
    return v;
}

void paint(canvas* doc) {
    std::vector<UInt32> row(size_t(doc->width));
    for (short y = kRedTop; y < kRedTop + kRedSide; ++y) {
        // The row is read first because only the low three bytes change; the top byte goes back as
        // it was.
        RIP_pb_get(doc->pd, y, 0, doc->width, row.data());
        for (int x = kRedLeft; x < kRedLeft + kRedSide; ++x) row[size_t(x)] = (row[size_t(x)] & 0xFF000000u) | kRed;
        RIP_pb_put(doc->pd, y, 0, doc->width, row.data());
    }
    for (int i = 0; i < 3; ++i) {
        const Layer& k = kLayers[i];
        // A layer that cannot be made is skipped and the others are still tried; the step's
        // verdict then reports it.
        layer* l = make_floating_picture(doc, &k.rect, 0xFF000000u);
        if (!l) continue;
        // The origin is where the buffer's pixel (0, 0) falls in the document. With the
        // rectangle's left at 300 and a data_left of 2, origin_h is 298, so document column 320 is
        // buffer column 22.
        l->origin_h = short(k.rect.left - l->data_left);
        l->origin_v = short(k.rect.top - l->data_top);
        l->bounds = k.rect;
        l->opacity = 0xFFFF;
        l->layer_flags[kLayerOwnMaskUsed] = 1;  // its clear pixels show the canvas, as a new layer's do
        doc->AppendChild(l);
        const short w = short(k.paint.right - k.paint.left);
        std::vector<UInt32> paint(size_t(w), k.colour);
        for (short y = k.paint.top; y < k.paint.bottom; ++y)
            RIP_pb_put(l->pd, short(y - l->origin_v), short(k.paint.left - l->origin_h), w, paint.data());
        gCheck->layers[i] = l;
    }
    gCheck->width = doc->width;
    gCheck->height = doc->height;
    // Appending layers directly goes past the menu commands, so the layer list and the view are
    // refreshed here. Both services are pointers that may not be set.
    if (document_services().init_flo_list) document_services().init_flo_list();
    if (document_services().invalidate_view) document_services().invalidate_view(doc, nullptr);
}

// The crop tool's icon in the toolbox, clicked at its middle.
bool click_crop_icon() {
    palette* toolbox = CPaletteMgr::GetAt(1);
    if (!toolbox || !toolbox->window) return false;
    TPaletteObjectIterator it;
    it.Init(toolbox, toolbox->current_state);
    palette_obj* o = nullptr;
    while (it.Next(o)) {
        auto* icon = dynamic_cast<rect_rb_icon_object*>(o);
        // Passes over other kinds of object, other tools' icons and icons that are not shown.
        if (!icon || icon->id != Vexlo::Lumivar::Tools::kCropTool || !icon->shown()) continue;
        Rect content{0, 0, 0, 0};
        // The icon's rectangle is measured from the window's content but mouse events want screen
        // points. Content left 10 and an icon from 4 to 28 give 10 + 16 = 26.
        GetWindowBounds(toolbox->window, kWindowContentRgn, &content);
        const short h = short(content.left + (icon->rect.left + icon->rect.right) / 2);
        const short v = short(content.top + (icon->rect.top + icon->rect.bottom) / 2);
        InjectMouse(kEventMouseDown, h, v);
        InjectMouse(kEventMouseUp, h, v);
        return true;
    }
    return false;
}

// Both ends are included: (0, 0) selects one layer, (0, 2) all three. The old selection is cleared
// first, then select_floater takes the first layer and the rest are marked directly.
void select_layers(canvas* doc, int first, int last) {
    for (layer* l : gCheck->layers)
        if (l) l->selected = 0;
    if (gCheck->layers[first]) select_floater(doc, gCheck->layers[first], true, false, false);
    for (int i = first; i <= last; ++i)
        if (gCheck->layers[i]) gCheck->layers[i]->selected = 1;
}

// What the crop page's fields show, as "W by H".
std::string ratio_shown() {
    return check_bar_field_text(kCropPage, "Crop Ratio Width") + " by " +
           check_bar_field_text(kCropPage, "Crop Ratio Height");
}

// Sends the step's input and fails the check itself only where the input finds no target or the
// ratio page starts out wrong; the result is left to unseen(). kNew does not touch doc.
void run_action(canvas* doc, int step) {
    switch (step) {
        case kNew: pick("File", {"New..."}); break;
        case kPaint: paint(doc); break;
        case kTool:
            if (!click_crop_icon()) {
                gCheck->passed = false;
                check_say("crop check: the toolbox shows no crop tool icon");
            }
            break;
        case kDrag: drag(doc, kDragLeft, kDragTop, kDragRight, kDragBottom, 0); break;
        case kSquare: drag(doc, kSquareLeft, kSquareTop, kSquareRight, kSquareBottom, shiftKey); break;
        case kCrop: {
            // Pixels and rectangle are recorded before the click, since the crop changes both.
            gCheck->before = pixels(doc);
            const crop_info_record* r = crop_info_of(doc);
            if (r) gCheck->square = {r->top, r->left, r->bottom, r->right};
            // A square from 140 to 200 across and 130 to 190 down has its middle at (170, 160);
            // the click must fall inside the rectangle to crop.
            const Point p = check_global_point(doc, (gCheck->square.left + gCheck->square.right) / 2,
                                               (gCheck->square.top + gCheck->square.bottom) / 2);
            InjectMouse(kEventMouseDown, p.h, p.v);
            InjectMouse(kEventMouseUp, p.h, p.v);
            break;
        }
        case kUndo:
        // The item's text is asked for at the time because it names the edit, as in "Undo Crop".
        case kTrimUndo: pick("Edit", {check_undo_item()}); break;
        case kTrim:
            // Only the first layer has clear space around its paint, so it is the one where Trim
            // has something to cut.
            select_layers(doc, 0, 0);
            pick("Layers", {"Trim"});
            break;
        case kAlign:
            select_layers(doc, 0, 2);
            pick("Layers", {"Align"});
            // Left edges and vertical centres: the first radio button of the horizontal group
            // and the second of the vertical one, then OK.
            gCheck->answers->Then(TypedAnswer({}, 1, {3, 8}));
            break;
        case kRatioWidth: {
            palette* bar = CPaletteMgr::GetAt(3);
            // The page has to start at 1.0 by 1.0 for the change to mean something. A wrong start
            // is a failure, but the 3 is typed all the same.
            const std::string shown = ratio_shown();
            if (!bar || !bar->current_state || bar->current_state->number != kCropPage || shown != "1.0 by 1.0") {
                gCheck->passed = false;
                check_say("crop check: the property bar does not show the crop page's ratio 1.0 by 1.0 (it shows \"" +
                          shown + "\")");
            }
            if (!check_type_bar_field(kCropPage, "Crop Ratio Width", "3")) {
                gCheck->passed = false;
                check_say("crop check: the crop page has no Width field");
            }
            break;
        }
        case kRatioUse:
        case kRatioReset:
            if (!check_click_bar_button(kCropPage, step == kRatioUse ? "Use Ratio" : "Reset")) {
                gCheck->passed = false;
                check_say("crop check: the crop page has no switch or button to click");
            }
            break;
        default: break;
    }
}


// Along a document row from x0 to x1 on the screen: how many pixels are dark.
int dark(canvas* doc, const ScreenPixels& s, int x0, int x1, int y) {
    int n = 0;
    for (int x = x0; x < x1; ++x) {
        const Point w = check_global_point(doc, x, y);
        // Places that fall off the grabbed screen are skipped and count as not dark.
        if (w.h < 0 || w.v < 0 || w.h >= s.width || w.v >= s.height) continue;
        const UInt32 p = s.at(w.h, w.v);
        // All three channels must be under 80: 0x202020 counts, the blue 0x2040D0 does not, as its
        // last channel is 208.
        if (((p >> 16) & 0xFF) < 80 && ((p >> 8) & 0xFF) < 80 && (p & 0xFF) < 80) ++n;
    }
    return n;
}

// Two pixels either way: for 130, anything from 128 to 132 passes.
bool near(short a, int b) { return std::abs(a - b) <= 2; }

// Gives what is wrong, or an empty string when the step's result was seen. The screen is grabbed
// once, before the verdict, so the tests judge the same picture that is saved; if the grab fails,
// the tests that need the screen fail too.
std::string unseen(canvas* doc, int step, const std::string& png) {
    if (step == kDrag) check_run_ticks(12);  // the animation's next steps
    ScreenPixels screen;
    const bool grabbed = GrabScreen(&screen);
    if (grabbed) WritePixelsPNG(screen, png);
    std::string out;
    const crop_info_record* r = crop_info_of(doc);
    switch (step) {
        case kPaint:
            check_need(out, gCheck->layers[0] && gCheck->layers[1] && gCheck->layers[2], "no layers");
            // The layers reach 400 across and 230 down, and the later steps read pixels there.
            check_need(out, doc->width > 420 && doc->height > 240, "the document is too small for the check");
            break;
        case kTool:
            check_need(out, Vexlo::Lumivar::Tools::CToolSelector::CurrentTool() == Vexlo::Lumivar::Tools::kCropTool,
                       "another tool is current");
            break;
        case kDrag: {
            // The drag's last pixel belongs to the rectangle, so right and bottom are one more: a
            // drag to 250 gives 251.
            check_need(out, r && near(r->top, kDragTop) && near(r->left, kDragLeft) && near(r->bottom, kDragBottom + 1) &&
                                near(r->right, kDragRight + 1),
                       "the crop rectangle is not the one dragged");
            // The tests below read through r, which may be null if the first one failed, so the
            // step ends here.
            if (!out.empty()) break;
            check_need(out, r->shown != 0, "the outline is not shown");
            // Dashes along the top edge: some pixels dark, others not; none in the middle.
            const int edge = grabbed ? dark(doc, screen, r->left, r->right - 1, r->top) : 0;
            // From 130 to 251 the length is 120, so 25 to 95 dark pixels pass. A solid line would
            // give about 120 and no line about 0, and both fail.
            const int length = r->right - r->left - 1;
            check_need(out, edge > length / 5 && edge < length * 4 / 5,
                       "the screen shows no dashed outline along the rectangle's top (" + std::to_string(edge) +
                           " of " + std::to_string(length) + " dark)");
            // Five pixels are left off at either end to keep clear of the dashes down the sides.
            check_need(out, grabbed && dark(doc, screen, r->left + 5, r->right - 5, (r->top + r->bottom) / 2) == 0,
                       "the screen shows dark pixels inside the rectangle");
            check_need(out, Vexlo::Lumivar::Tools::crop_tool_state().animated > 0, "the outline was never animated");
            break;
        }
        case kSquare:
            // The least side of 11 keeps out an empty rectangle, whose sides are equal too.
            check_need(out, r && r->right - r->left == r->bottom - r->top && r->right - r->left > 10,
                       "the rectangle is not square");
            check_need(out, r && near(r->left, kSquareLeft) && near(r->top, kSquareTop), "the square does not start where dragged");
            break;
        case kCrop: {
            const Rect& q = gCheck->square;
            check_need(out, doc->width == q.right - q.left && doc->height == q.bottom - q.top,
                       "the document is not the size of the rectangle");
            // With the square's corner at (140, 130) the block begins at (10, 10). Its left
            // neighbour must not be red, which shows up a crop that is one pixel off.
            check_need(out, colour(doc, kRedLeft - q.left, kRedTop - q.top) == kRed &&
                                colour(doc, kRedLeft - q.left - 1, kRedTop - q.top) != kRed,
                       "the red block is not at its place in the cropped document");
            check_need(out, r && r->Empty(), "the crop rectangle was not cleared");
            check_need(out, grabbed && check_shown_pixel(screen, doc, kRedLeft - q.left + 2, kRedTop - q.top + 2, 0) == kRed,
                       "the screen does not show the red block in the cropped document");
            check_need(out, check_undo_item() == "Undo Crop", "the Undo item names another step");
            break;
        }
        case kUndo:
            check_need(out, doc->width == gCheck->width && doc->height == gCheck->height,
                       "the document is not its old size");
            // out is still empty only if the size was right, so a document of another size is not
            // compared pixel by pixel.
            check_need(out, out.empty() && pixels(doc) == gCheck->before, "the pixels are not as they were");
            check_need(out, grabbed && check_shown_pixel(screen, doc, kRedLeft + 2, kRedTop + 2, 0) == kRed,
                       "the screen does not show the red block in its old place");
            break;
        case kTrim: {
            layer* l = gCheck->layers[0];
            const Rect& p = kLayers[0].paint;
            check_need(out, l && l->bounds.top == p.top && l->bounds.left == p.left && l->bounds.bottom == p.bottom &&
                                l->bounds.right == p.right,
                       "the layer's rectangle is not its paint's");
            // The first and last pixels of the paint, (320, 30) and (359, 69), since right and
            // bottom lie just outside.
            check_need(out, layer_colour(l, p.left, p.top) == kBlue && layer_colour(l, p.right - 1, p.bottom - 1) == kBlue,
                       "the paint is not where it was");
            check_need(out, grabbed && check_shown_pixel(screen, doc, p.left + 2, p.top + 2, 0) == kBlue,
                       "the screen does not show the trimmed layer's paint");
            check_need(out, check_undo_item() == "Undo Trim", "the Undo item names another step");
            break;
        }
        case kTrimUndo: {
            layer* l = gCheck->layers[0];
            const Rect& k = kLayers[0].rect;
            check_need(out, l && l->bounds.top == k.top && l->bounds.left == k.left && l->bounds.bottom == k.bottom &&
                                l->bounds.right == k.right,
                       "the layer's rectangle is not its old one");
            check_need(out, layer_colour(l, kLayers[0].paint.left, kLayers[0].paint.top) == kBlue, "the paint moved");
            break;
        }
        case kAlign: {
            // The shared left edge is the smallest, 200, and the shared middle is that of the span
            // from 30 to 230, so each paint's top plus bottom should be 260. Comparing sums avoids
            // halves, and a difference of 1 passes.
            int left = 32767, top = 32767, bottom = -1;
            for (const Layer& k : kLayers) {
                left = std::min<int>(left, k.paint.left);
                top = std::min<int>(top, k.paint.top);
                bottom = std::max<int>(bottom, k.paint.bottom);
            }
            for (int i = 0; i < 3; ++i) {
                Rect p{0, 0, 0, 0};
                layer* l = gCheck->layers[i];
                // Measured on the paint, not the rectangle: the first layer's paint begins 20
                // pixels inside its rectangle, so lining up the rectangles at 200 would leave it
                // at 220 and fail.
                check_need(out, l && compute_minimum_picture_bounds(l, &p) && p.left == left &&
                                    std::abs(p.top + p.bottom - top - bottom) <= 1,
                           "layer " + std::to_string(i + 1) + "'s paint is not at the left edge and the middle");
            }
            // What the dialog showed.
            std::vector<std::string> lines;
            // If more than one dialog was asked, the last one's lines are kept.
            for (const Asked& a : gCheck->answers->asked())
                if (a.kind == AskKind::Dialog) lines = a.lines;
            std::string shown;
            for (const std::string& l : lines) shown += l + "|";
            for (const char* word : {"Horizontal:", "Vertical:", "Left", "Center", "Right", "Top", "Bottom", "None", "OK",
                                     "Cancel"})
                check_need(out, shown.find(word) != std::string::npos,
                           std::string("the dialog does not show \"") + word + "\" (it shows " + shown + ")");
            check_need(out, check_undo_item() == "Undo Align", "the Undo item names another step");
            break;
        }
        case kRatioWidth:
            // An exact comparison works because 3.0 and 1.0 have exact binary values.
            check_need(out, crop_settings().ratio_width == 3.0 && crop_settings().ratio_height == 1.0,
                       "the crop's ratio is not 3 by 1");
            check_need(out, ratio_shown() == "3.0 by 1.0", "the fields show " + ratio_shown());
            break;
        case kRatioUse:
            check_need(out, crop_settings().use_aspect_ratio, "the crop does not keep to its ratio");
            break;
        case kRatioReset:
            check_need(out, crop_settings().ratio_width == 1.0 && crop_settings().ratio_height == 1.0 &&
                                !crop_settings().use_aspect_ratio,
                       "the crop's settings are not back to 1 by 1, unused");
            check_need(out, ratio_shown() == "1.0 by 1.0", "the fields show " + ratio_shown());
            break;
        default: break;
    }
    return out;
}

void finish() { check_finish(*gCheck, "crop"); }

const CheckSteps kSteps{"crop", kSaid, kStepCount, run_action, unseen, finish};

// The event is not used; the wait only gives the steps their turn.
void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_crop_check(const std::string& folder) {
    // Static because at_wait goes on using it through gCheck after this function has returned.
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

// A check that was not started or stopped early gives false even if nothing failed.
bool crop_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
