/*
 * Drives canvas commands in the running program as a fixed sequence of steps and judges each by
 * the document's data, and many also by a grab of the screen. run_action starts a step through
 * menus, played command lines or injected input; unseen then returns an empty string, or a
 * comma-separated list of what did not hold. kSteps hands both to the shared step runner, which
 * at_wait calls. The steps share one document and the state behind gCheck, so each starts from
 * what the earlier ones left. The painted size and the traced path recorded early on are the base
 * for most later expected places, and the undo steps bring the document back to the flipped state
 * that the next edits start from.
 */
#include "tests/checks/CanvasEditsCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "tests/checks/CheckSupport.h"
#include "commands/table/CommandParams.h"
#include "commands/table/CommandTable.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "editing/selection/FloaterMoves.h"
#include "editing/selection/Frisket.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/selection/SelectionState.h"
#include "editing/transform/Rotate.h"
#include "palettes/panels/CurrentColors.h"
#include "platform/events/KeyCodes.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MacWindows.h"
#include "tools/selector/ToolSelector.h"

namespace {

// Colours are written without a top byte, because colour and layer_colour mask that byte off
// before anything is compared with these.
constexpr UInt32 kRed = 0xD02020, kBlue = 0x2040D0;
// The red block on the canvas (columns 120 to 159, rows 20 to 59), the blue layer (columns 180
// to 219, rows 20 to 59) and the oval dragged below them, clear of the palettes at the left.
constexpr short kTop = 20, kBottom = 60, kRedLeft = 120, kLayerLeft = 180, kSide = 40;
// The middle of this oval is (270, 170); the selection, path and outline tests all work from that
// point.
constexpr short kOvalTop = 150, kOvalLeft = 240, kOvalWidth = 60, kOvalHeight = 40;
constexpr short kPathAdjusterTool = 10;
constexpr UInt8 kChannelValue = 77;
// At a zoom other than 1:1 this is not the same number of picture pixels; the kPattern case in
// unseen converts it.
constexpr int kShift = 30;  // the space-bar drag, in screen pixels

// The order here is the order of the run and also the index into kSaid, so a new step needs its
// sentence at the same position. An edit placed between two others needs its undo step after it
// too, since the judges of later steps expect the flipped document at its painted size.
enum {
    kNew, kPaint, kOvalTool, kOval, kFeather, kTrace, kFlip, kRotate, kOpenEdit, kUndo, kCanvasSize,
    kSizeOpenEdit, kSizeUndo, kLayerSize, kLayerSizeUndo, kResize, kResizeUndo, kOversize, kQuarter, kQuarterUndo, kArbitrary, kArbitraryUndo, kPlayed, kPlayedUndo,
    kPattern, kExpand, kStepCount
};
// A whole number, because it is turned into text for both the dialog field and the command line;
// angle_turned converts it to radians.
constexpr int kAngle = 30;      // typed into Rotate Arbitrary and played as canvas_rotate
constexpr short kPastEdge = 25;  // how far the layer is moved past the right edge before Expand
// The margins typed into Canvas Size: top, left, bottom, right.
constexpr short kAddTop = 10, kAddLeft = 20, kAddBottom = 5, kAddRight = 30;
// Those played with the layer current (the menu's Canvas Size is the document's): it grows on
// its top and left alone.
constexpr short kLayerAddTop = 4, kLayerAddLeft = 6;
// The array is sized by kStepCount: one sentence too many does not compile, but one too few
// compiles and leaves a null pointer at the end.
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "the canvas has a red block, a blue layer and a channel",
    "the oval selection tool is the current tool",
    "a drag made an oval the selection",
    "Select > Feather softened the oval into a selection of pixels only",
    "Select > Transform Selection: the oval is a selection path, shown by the path adjuster",
    "Canvas > Rotate Canvas > Flip Canvas Horizontal mirrored the background, the layer, the path and the channel",
    "Canvas > Rotate Canvas > 180 turned the flipped document",
    "the Edit menu names the rotation",
    "one Edit > Undo: the document is flipped as before the rotation",
    "Canvas > Canvas Size added margins in the paper colour, the pixels, layer, path and channel kept in place",
    "the Edit menu names Canvas Size",
    "one Edit > Undo: the document is its old size, flipped as before",
    "a played canvas_size with the layer current grew the layer alone, its pixels kept in place",
    "one Edit > Undo: the layer is its old size",
    "Canvas > Resize showed its unit pop-ups, the document's size and memory, and halved the document with its layer",
    "one Edit > Undo: the document is its full size again, flipped as before",
    "Canvas Size with a margin past the largest size showed the alert and changed nothing",
    "Canvas > Rotate Canvas > 90° Counter-Clockwise turned the background, the layer, the path and the channel",
    "one Edit > Undo: the document is exactly as before the quarter turn",
    "Canvas > Rotate Canvas > Arbitrary by 30 degrees grew the canvas and turned the background, layer, path and channel",
    "one Edit > Undo: the document is exactly as before the turn by 30 degrees",
    "a played canvas_rotate 30 turned the document the same way",
    "one Edit > Undo: the document is exactly as before the played turn",
    "a space-bar drag on the pattern document shifted it with wrap-around",
    "Layers > Expand grew the canvas to hold the layer moved past its right edge",
};

// What a turn is measured against: the document as it was before it.
struct Before {
    // Row by row, so the pixel (x, y) is at y * width + x, with the width stored beside it and not
    // the document's present one.
    std::vector<UInt32> pixels;
    int width = 0, height = 0;
    // In whole document pixels, with right and bottom exclusive; all zeros when there was no
    // layer.
    Rect layer{0, 0, 0, 0};
    // In 16.16 fixed point, unlike the layer's bounds: 65536 is one pixel.
    Bounds path{0, 0, 0, 0};
};

// What the Resize dialog showed while the injected input ran it.
struct ResizeSeen {
    // Filled in stage by stage by drive_resize and read by unseen only after the dialog has done
    // its work, because the dialog's items can no longer be asked then.
    bool shown = false, boxes_drawn = false, popups_drawn = false;
    std::string current_title, new_title_before, new_title_after, start_width, start_unit, width, height;
    bool constrain_on = false;
};

// Two kinds of reference live here. width, height and path describe the document as painted and
// traced, before any flip, and are set once; before is taken anew by keep_before ahead of each
// turn, and kExpand overwrites its size and layer.
struct Check : CheckProgress {
    Before before;
    // The traced path before the flip, in 16.16 fixed point; mirrored works out from it where the
    // path should be now.
    Bounds path{0, 0, 0, 0};
    // The title of the Undo item as it read just before it was picked.
    std::string undo;
    int width = 0, height = 0;
    // The document's colours just before the space-bar drag, compared with the shifted ones in the
    // kPattern judge.
    std::vector<UInt32> before_shift;
    CheckDialogDriver driver;
    ResizeSeen resize;
};
// Null until start_canvas_edits_check sets it. Apart from canvas_edits_check_passed, the functions
// here use it without a test, so none of them may run earlier.
Check* gCheck = nullptr;

// The Resize dialog once it shows in front.
DialogRef resize_dialog() {
    // Palettes float, so they are passed over here. The item count of 25 is what tells the Resize
    // dialog from another dialog in front; adding or removing an item in it means changing this
    // number, or the driver never finds the dialog.
    WindowRef w = FrontNonFloatingWindow();
    DialogRef d = w && IsWindowVisible(w) ? GetDialogFromWindow(w) : nullptr;
    return d && CountDITL(d) == 25 ? d : nullptr;
}

// True as soon as one pixel in the rectangle is near black. Right and bottom are exclusive and the
// rectangle is clipped to the screen, so an empty one, or one wholly off the screen, gives false.
bool dark_in(const ScreenPixels& s, const Rect& r) {
    for (int v = std::max<int>(r.top, 0); v < std::min<int>(r.bottom, s.height); ++v)
        for (int h = std::max<int>(r.left, 0); h < std::min<int>(r.right, s.width); ++h)
            if (check_near(s.at(h, v) & 0xFFFFFF, 0x000000, 80)) return true;
    return false;
}

// The dialog as it opens is read and grabbed; the width's pop-up is clicked (its pick is
// answered: percent); 50 is typed into the width field, still selected, and the dialog grabbed
// again; then OK.
void drive_resize(DialogRef d, int stage) {
    // Input injected in one stage has its effect read in a later one: the digits typed in stage 3
    // are read in stage 4. Reading them in the same stage would come before the dialog had handled
    // the keys.
    ResizeSeen& r = gCheck->resize;
    r.shown = true;
    ScreenPixels screen;
    switch (stage) {
        case 1: {
            r.current_title = GetDialogItemString(d, 14);
            r.new_title_before = GetDialogItemString(d, 16);
            r.start_width = GetDialogItemString(d, 18);
            r.start_unit = GetDialogItemString(d, 19);
            ControlRef box = nullptr;
            // The control is used only if the call returned 0 and gave a handle; otherwise the box
            // counts as off and the judge reports it.
            r.constrain_on = GetDialogItemAsControl(d, 9, &box) == 0 && box && GetControlValue(box) != 0;
            if (GrabScreen(&screen)) {
                WritePixelsPNG(screen, gCheck->folder + "/resize-dialog.png");
                // The size box's left edge and the three pop-ups are drawn.
                const Rect b = check_dialog_item_box(d, 13);
                // A strip one pixel wide on the box's left edge, 10 pixels in from its top and
                // bottom, so only the vertical line itself can make it dark.
                r.boxes_drawn = dark_in(screen, Rect{short(b.top + 10), b.left, short(b.bottom - 10), short(b.left + 1)});
                r.popups_drawn = dark_in(screen, check_dialog_item_box(d, 4)) &&
                                 dark_in(screen, check_dialog_item_box(d, 6)) && dark_in(screen, check_dialog_item_box(d, 8));
            }
            break;
        }
        // The click opens the width's unit pop-up; the answer "percent" was already queued by the
        // kResize action.
        case 2: check_click(check_dialog_item_centre(d, 4)); break;
        case 3:
            check_key(kVK_ANSI_5, '5');
            check_key(kVK_ANSI_0, '0');
            break;
        // These values have to be read before the OK click of the next stage closes the dialog.
        case 4:
            r.width = GetDialogItemString(d, 3);
            r.height = GetDialogItemString(d, 5);
            r.new_title_after = GetDialogItemString(d, 16);
            if (GrabScreen(&screen)) WritePixelsPNG(screen, gCheck->folder + "/resize-dialog-typed.png");
            break;
        case 5: check_click(check_dialog_item_centre(d, 1)); break;
        default: break;
    }
}

// An absent menu marks the whole run as failed, and nothing in the steps sets passed back to true,
// but the step still goes on to be judged.
void pick(const std::string& title, const std::vector<std::string>& path) {
    if (!check_pick_menu(gCheck->answers, title, path)) {
        gCheck->passed = false;
        check_say("canvas edits check: no menu \"" + title + "\" in the menu bar");
    }
}

// Takes document coordinates and converts both ends to screen points before the first event. The
// halfway move makes the button-down travel in two parts, and the release falls exactly on the
// last dragged point.
void drag(canvas* doc, int ax, int ay, int bx, int by, UInt32 modifiers) {
    const Point a = check_global_point(doc, ax, ay), b = check_global_point(doc, bx, by);
    InjectMouse(kEventMouseDown, a.h, a.v, modifiers);
    InjectMouse(kEventMouseDragged, short((a.h + b.h) / 2), short((a.v + b.v) / 2), modifiers);
    InjectMouse(kEventMouseDragged, b.h, b.v, modifiers);
    InjectMouse(kEventMouseUp, b.h, b.v, modifiers);
}

// The first child of the document, or null when there is none or it is not a layer. The check adds
// one layer only, so the first is the one that paint made.
layer* the_layer(canvas* doc) {
    return emptyqueue(&doc->children) ? nullptr : dynamic_cast<layer*>(cruiser::FromLink(doc->children.next));
}
// The first mask in the list. The link is tested for null before the queue is asked whether it is
// empty, and the cast relies on the link standing at the very start of a user_mask.
user_mask* the_channel(canvas* doc) {
    return doc->masks.next && !emptyqueue(&doc->masks) ? reinterpret_cast<user_mask*>(doc->masks.next) : nullptr;
}
UInt32 colour(canvas* doc, int x, int y) { return check_canvas_pixel(doc, x, y) & 0x00FFFFFF; }
// Takes document coordinates and subtracts the layer's origin to get its buffer's own row and
// column. The layer must not be null, which is why callers test it first in the same condition.
UInt32 layer_colour(layer* l, int x, int y) {
    UInt32 v = 0;
    RIP_pb_get(l->pd, short(y - l->origin_v), short(x - l->origin_h), 1, &v);
    return v & 0x00FFFFFF;
}
// Gives 0 when there is no channel or its pixels are not valid, so a lost channel fails the
// comparison with kChannelValue instead of crashing.
int channel_value(canvas* doc, int x, int y) {
    user_mask* m = the_channel(doc);
    UInt8 v = 0;
    if (m && m->pixels.valid()) RIP_pb_get_mask_packed(m->pixels, short(y), short(x), 1, &v, false);
    return v;
}

// Writes straight into the pixel buffers, without a command. The document must be at least 220
// pixels wide and 60 high to hold the block and the layer.
void paint(canvas* doc) {
    std::vector<UInt32> row(size_t(doc->width));
    for (short y = kTop; y < kBottom; ++y) {
        RIP_pb_get(doc->pd, y, 0, doc->width, row.data());
        // Only the colour bits are replaced; the top byte of each pixel stays as it was read.
        for (int x = 0; x < kSide; ++x) row[size_t(kRedLeft + x)] = (row[size_t(kRedLeft + x)] & 0xFF000000u) | kRed;
        RIP_pb_put(doc->pd, y, 0, doc->width, row.data());
    }
    const Rect r{kTop, kLayerLeft, kBottom, short(kLayerLeft + kSide)};
    if (layer* l = make_floating_picture(doc, &r, 0xFF000000u)) {
        // The origin is set so that document column r.left falls on buffer column data_left. With
        // data_left 2, the origin is 180 - 2 = 178, and column 180 is read at 180 - 178 = 2, the
        // same subtraction layer_colour makes.
        l->origin_h = short(r.left - l->data_left);
        l->origin_v = short(r.top - l->data_top);
        l->bounds = r;
        l->opacity = 0xFFFF;
        doc->AppendChild(l);
        std::vector<UInt32> blue(size_t(kSide), kBlue);
        for (short y = r.top; y < r.bottom; ++y)
            RIP_pb_put(l->pd, short(y - l->origin_v), short(r.left - l->origin_h), kSide, blue.data());
    }
    // The channel gets one marked pixel, at the red block's top left corner. Being a single point,
    // it shows exactly where a flip or turn has taken it.
    if (user_mask* m = new_user_mask(doc, doc, nullptr)) {
        const UInt8 v = kChannelValue;
        RIP_pb_put_mask_packed(m->pixels, kTop, kRedLeft, 1, &v);
    }
    // Stored once and never updated by later steps: every mirrored position is worked out from
    // this size, even while the canvas is larger or smaller.
    gCheck->width = doc->width;
    gCheck->height = doc->height;
    // Both services are optional hooks, so each is tested before its call.
    if (document_services().init_flo_list) document_services().init_flo_list();
    if (document_services().invalidate_view) document_services().invalidate_view(doc, nullptr);
}

// The document's colours with its layer's over them, row by row.
std::vector<UInt32> pixels(canvas* doc) {
    std::vector<UInt32> v;
    for (int y = 0; y < doc->height; ++y)
        for (int x = 0; x < doc->width; ++x) v.push_back(colour(doc, x, y));
    return v;
}

// The first path of the selection, or null when the selection has none, as after Feather.
frisket* the_path(canvas* doc) {
    return doc->friskets.next && !emptyqueue(&doc->friskets) ? frisket_of(doc->friskets.next) : nullptr;
}

// Has to run before the command is started, since the judges compare the turned or undone document
// with what is stored here.
void keep_before(canvas* doc) {
    Before& b = gCheck->before;
    b.pixels = pixels(doc);
    b.width = doc->width;
    b.height = doc->height;
    layer* l = the_layer(doc);
    b.layer = l ? l->bounds : Rect{0, 0, 0, 0};
    frisket* f = the_path(doc);
    b.path = f ? f->bounds : Bounds{0, 0, 0, 0};
}

// The Undo item's title changes with the last edit, so it is read first and then used as the name
// to pick.
void undo_step() {
    gCheck->undo = check_undo_item();
    pick("Edit", {gCheck->undo});
}

// Only starts a step; its result is judged later in unseen. The kNew case does not touch doc, so
// it does not depend on a document being open.
void run_action(canvas* doc, int step) {
    switch (step) {
        case kNew: pick("File", {"New..."}); break;
        case kPaint: paint(doc); break;
        case kOvalTool: execute_command("Toolbox|Oval_Selection", CMDParams(0, 0, true)); break;
        case kOval: drag(doc, kOvalLeft, kOvalTop, kOvalLeft + kOvalWidth, kOvalTop + kOvalHeight, 0); break;
        case kFeather:
            pick("Select", {"Feather"});
            // Queued after the menu pick, so it is there for the dialog the pick opens: item 3
            // gets the text and item 1 is pressed.
            gCheck->answers->Then(TypedAnswer({{3, "2"}}, 1));
            break;
        case kTrace: pick("Select", {"Transform Selection"}); break;
        case kFlip: pick("Canvas", {"Rotate Canvas", "Flip Canvas Horizontal"}); break;
        case kRotate: pick("Canvas", {"Rotate Canvas", "180°"}); break;
        case kOpenEdit: pick("Edit", {""}); break;
        case kUndo:
            gCheck->undo = check_undo_item();
            pick("Edit", {gCheck->undo});
            break;
        case kCanvasSize:
            pick("Canvas", {"Canvas Size"});
            // The dialog's fields 5 to 8 take top, left, bottom and right in that order; the same
            // order holds for the 32767 typed into item 8 in kOversize, which is the right margin.
            gCheck->answers->Then(TypedAnswer({{5, std::to_string(kAddTop)}, {6, std::to_string(kAddLeft)},
                                               {7, std::to_string(kAddBottom)}, {8, std::to_string(kAddRight)}},
                                              1));
            break;
        case kSizeOpenEdit: pick("Edit", {""}); break;
        case kLayerSize:
            // The layer stays current through kLayerSizeUndo and is dropped at the start of
            // kResize, which is meant for the whole document.
            set_floating_picture(doc, the_layer(doc));
            if (!check_play_line(gCheck->folder, "canvas_size add_top " + std::to_string(kLayerAddTop) + " add_left " +
                                                     std::to_string(kLayerAddLeft) + " add_bottom 0 add_right 0")) {
                gCheck->passed = false;
                check_say("canvas edits check: the canvas_size line did not play");
            }
            break;
        case kResize:
            set_floating_picture(doc, nullptr);
            // Cleared so that the judge can only see what this run of the dialog showed.
            gCheck->resize = ResizeSeen{};
            gCheck->driver.dialog = resize_dialog;
            gCheck->driver.stage = drive_resize;
            gCheck->driver.stuck = [] { check_fail(*gCheck, "canvas edits", "the Resize dialog's stages did not finish"); };
            // The driver is set up and started before the menu is worked, so that it is already
            // waiting when the dialog appears.
            check_start_driving(gCheck->driver, gCheck->answers);
            if (!check_pick_menu_by_input(gCheck->answers, "Canvas", {"Resize"}))
                check_fail(*gCheck, "canvas edits", "no Canvas menu");
            // This answers the pop-up that stage 2 of drive_resize clicks open, not the Canvas
            // menu.
            gCheck->answers->PickPopUpItem({"percent"});
            break;
        case kLayerSizeUndo:
        case kResizeUndo: undo_step(); break;
        case kSizeUndo:
            gCheck->undo = check_undo_item();
            pick("Edit", {gCheck->undo});
            break;
        case kOversize:
            pick("Canvas", {"Canvas Size"});
            // 32767 is the largest signed 16-bit number, so adding it to any positive document
            // width goes past it. Button 1 then dismisses the alert this should bring up.
            gCheck->answers->Then(TypedAnswer({{8, "32767"}}, 1)).PressButton(AskKind::Alert, 1);
            break;
        case kQuarter:
            keep_before(doc);
            pick("Canvas", {"Rotate Canvas", "90° Counter-Clockwise"});
            break;
        case kArbitrary:
            keep_before(doc);
            pick("Canvas", {"Rotate Canvas", "Arbitrary..."});
            gCheck->answers->Then(TypedAnswer({{3, std::to_string(kAngle)}}, 1));
            break;
        case kPlayed:
            keep_before(doc);
            if (!check_play_line(gCheck->folder, "canvas_rotate " + std::to_string(kAngle))) {
                gCheck->passed = false;
                check_say("canvas edits check: the canvas_rotate line did not play");
            }
            break;
        case kQuarterUndo:
        case kArbitraryUndo:
        case kPlayedUndo: undo_step(); break;
        case kExpand:
            if (layer* l = the_layer(doc)) {
                // The shift takes the layer's right edge to 25 pixels past the canvas: with a
                // width of 500 and a right edge at 320 it is 500 - 320 + 25 = 205, and the edge
                // lands at 525.
                add_delta_group(l, short(doc->width - l->bounds.right + kPastEdge), 0);
                // Taken after the move but before Expand, because Expand should change the canvas
                // and leave the layer where the move put it.
                gCheck->before.layer = l->bounds;
                gCheck->before.width = doc->width;
                gCheck->before.height = doc->height;
            }
            pick("Layers", {"Expand"});
            break;
        case kPattern: {
            // The pattern state is set directly on the document; the wrap-around shift is then
            // tried on the same picture the other steps used.
            doc->pattern_flag = 1;
            doc->pattern_type = 1;
            gCheck->before_shift = pixels(doc);
            const Point a = check_global_point(doc, 100, 100);
            // The key goes down before the mouse and is not released in this function: the
            // kPattern judge in unseen sends the key-up, without which the bar would still be held
            // during kExpand.
            InjectKey(kVK_Space, ' ', shiftKey, true);
            InjectMouse(kEventMouseDown, a.h, a.v, shiftKey);
            InjectMouse(kEventMouseDragged, short(a.h + kShift / 2), a.v, shiftKey);
            InjectMouse(kEventMouseDragged, short(a.h + kShift), a.v, shiftKey);
            InjectMouse(kEventMouseUp, short(a.h + kShift), a.v, shiftKey);
            break;
        }
        default: break;
    }
}

// The screen's count of pixels unlike the paper along a picture row.
int marked(canvas* doc, const ScreenPixels& s, int x0, int x1, int y) {
    // Looks at one screen pixel for each picture pixel from x0 up to but not including x1. Points
    // off the screen are not counted, so tests for a full run of marks also require the row to be
    // on the screen.
    int n = 0;
    for (int x = x0; x < x1; ++x) {
        const Point w = check_global_point(doc, x, y);
        if (w.h < 0 || w.v < 0 || w.h >= s.width || w.v >= s.height) continue;
        if ((s.at(w.h, w.v) & 0xFFFFFF) != (doc->paper_color & 0xFFFFFF)) ++n;
    }
    return n;
}

// Mirrored across (mx) and down (my) from the painted document, then moved by (dx, dy).
std::string mirrored(canvas* doc, bool across, bool down, int dx = 0, int dy = 0) {
    std::string out;
    auto need = [&](bool ok, const char* what) {
        if (!ok) out += std::string(out.empty() ? "" : ", ") + what;
    };
    // With W = 500 and a flip across, the block's columns 120 to 159 become 379 to 340, and column
    // 160, just outside it, becomes 339. The sizes are the painted ones; dx and dy add any margin
    // put on the left and top since.
    const int W = gCheck->width, H = gCheck->height;
    auto X = [&](int x) { return (across ? W - 1 - x : x) + dx; };
    auto Y = [&](int y) { return (down ? H - 1 - y : y) + dy; };
    need(colour(doc, X(kRedLeft), Y(kTop)) == kRed && colour(doc, X(kRedLeft + kSide - 1), Y(kBottom - 1)) == kRed,
         "the red block is not where it should be");
    need(colour(doc, X(kRedLeft + kSide), Y(kTop)) != kRed, "the red block is wider");
    layer* l = the_layer(doc);
    // Edges mirror as W - x, not W - 1 - x as pixels do, and the old right edge becomes the new
    // left: 500 - 180 - 40 = 280.
    const short left = short((across ? W - kLayerLeft - kSide : kLayerLeft) + dx);
    const short top = short((down ? H - kBottom : kTop) + dy);
    need(l && l->bounds.left == left && l->bounds.top == top, "the layer is not in its mirrored place");
    need(l && layer_colour(l, left, top) == kBlue, "the layer's pixels are not blue");
    need(channel_value(doc, X(kRedLeft), Y(kTop)) == kChannelValue, "the channel is not mirrored");
    const Bounds& p = gCheck->path;
    frisket* f = doc->friskets.next && !emptyqueue(&doc->friskets) ? frisket_of(doc->friskets.next) : nullptr;
    if (f) {
        // The largest x becomes the smallest after a flip, so the expected minimum comes from
        // p.max_x. Sizes and margins are multiplied by 65536 to match the path's fixed point, and
        // less than one pixel of difference is allowed.
        const SInt32 min_x = (across ? SInt32(W) * 65536 - p.max_x : p.min_x) + SInt32(dx) * 65536;
        const SInt32 min_y = (down ? SInt32(H) * 65536 - p.max_y : p.min_y) + SInt32(dy) * 65536;
        need(std::abs(f->bounds.min_x - min_x) < 0x10000 && std::abs(f->bounds.min_y - min_y) < 0x10000,
             "the path is not mirrored");
    } else {
        need(false, "the path is gone");
    }
    return out;
}

// Where a point of the document before a turn by degrees lies after it (pixel centres).
void turned(double degrees, double x, double y, double* tx, double* ty) {
    // Works from the size in before, so keep_before must have run for the turn being judged.
    const Before& b = gCheck->before;
    const double a = degrees * 3.14159265358979323846 / 180.0;
    const ShearPlan p = plan_rotation(b.width, b.height, a);
    // The turn is taken about the centre of the old canvas and laid on the centre of the new one.
    // As y grows downwards, these signs turn counter-clockwise: at 30 degrees a point 100 to the
    // right of the centre goes to about 87 right and 50 up.
    const double dx = x - b.width / 2.0, dy = y - b.height / 2.0;
    *tx = p.w3 / 2.0 + dx * std::cos(a) + dy * std::sin(a);
    *ty = p.h2 / 2.0 - dx * std::sin(a) + dy * std::cos(a);
}

// The quarter turn counter-clockwise moves whole pixels: (x, y) goes to (y, width - 1 - x).
std::string quarter_turned(canvas* doc, const ScreenPixels& screen, bool grabbed) {
    std::string out;
    const Before& b = gCheck->before;
    check_need(out, doc->width == b.height && doc->height == b.width, "the document did not swap its sides");
    // The pixel loop below indexes by the swapped sides, so it must not run when they are wrong.
    if (!out.empty()) return out;
    const std::vector<UInt32> now = pixels(doc);
    bool same = now.size() == b.pixels.size();
    for (int y = 0; same && y < b.height; ++y)
        for (int x = 0; same && x < b.width; ++x)
            same = now[size_t(b.width - 1 - x) * size_t(doc->width) + size_t(y)] ==
                   b.pixels[size_t(y) * size_t(b.width) + size_t(x)];
    check_need(out, same, "the background is not turned a quarter counter-clockwise");
    layer* l = the_layer(doc);
    // For a canvas 500 wide, a flipped layer at columns 280 to 320 and rows 20 to 60 should have
    // left 20, top 500 - 320 = 180, right 60 and bottom 500 - 280 = 220.
    check_need(out, l && l->bounds.left == b.layer.top && l->bounds.top == b.width - b.layer.right &&
                        l->bounds.right == b.layer.bottom && l->bounds.bottom == b.width - b.layer.left,
               "the layer is not in its turned place");
    check_need(out, l && layer_colour(l, l->bounds.left, l->bounds.top) == kBlue, "the layer's pixels are not blue");
    const int cx = gCheck->width - 1 - kRedLeft, cy = kTop;  // the channel's mark, flipped before
    // At a width of 500 the flipped mark is at (379, 20), and the turn takes it to (20, 500 - 1 -
    // 379), which is (20, 120).
    check_need(out, channel_value(doc, cy, b.width - 1 - cx) == kChannelValue, "the channel is not turned");
    frisket* f = the_path(doc);
    check_need(out, f && std::abs(f->bounds.min_x - b.path.min_y) < 0x10000 &&
                        std::abs(f->bounds.min_y - (SInt32(b.width) * 65536 - b.path.max_x)) < 0x10000,
               "the path is not turned");
    // The red block on the screen at its turned place.
    const int red_x = kTop + kSide / 2, red_y = b.width - 1 - (gCheck->width - kRedLeft - kSide / 2);
    check_need(out, grabbed && marked(doc, screen, red_x - kSide / 2, red_x + kSide / 2, red_y) >= kSide - 1,
               "the screen does not show the red block at its turned place");
    check_need(out, check_undo_item() == "Undo Rotate Canvas", "the Undo item names another step");
    return out;
}

// A turn by kAngle: the canvas grown to the turned size with the background colour in its new
// corners, the red block, the layer, the path and the channel about their turned places.
std::string angle_turned(canvas* doc, const ScreenPixels& screen, bool grabbed) {
    std::string out;
    const Before& b = gCheck->before;
    const ShearPlan p = plan_rotation(b.width, b.height, kAngle * 3.14159265358979323846 / 180.0);
    check_need(out, doc->width == p.w3 && doc->height == p.h2 && doc->width > b.width,
               "the canvas is not the turned size");
    // A canvas of the wrong size would put every expected place below off, so only the size is
    // reported.
    if (!out.empty()) return out;
    check_need(out, colour(doc, 0, 0) == (back_rgb_color & 0xFFFFFF) &&
                        colour(doc, doc->width - 1, doc->height - 1) == (back_rgb_color & 0xFFFFFF),
               "the new corners are not in the background colour");
    double x = 0, y = 0;
    // The document was flipped before the turn, so the block's middle is taken from the right: 500
    // - 120 - 20 = 360 for a width of 500.
    turned(kAngle, gCheck->width - kRedLeft - kSide / 2.0, kTop + kSide / 2.0, &x, &y);
    check_need(out, colour(doc, int(x), int(y)) == kRed, "the red block's middle is not at its turned place");
    layer* l = the_layer(doc);
    double lx = 0, ly = 0;
    turned(kAngle, (b.layer.left + b.layer.right) / 2.0, (b.layer.top + b.layer.bottom) / 2.0, &lx, &ly);
    const int side = l ? l->bounds.right - l->bounds.left : 0;
    // A square of side 40 turned by 30 degrees needs a box of 40 * (cos 30 + sin 30), about 54.6,
    // hence the range 53 to 56. Changing kAngle or kSide means changing these two limits.
    check_need(out, l && std::abs((l->bounds.left + l->bounds.right) / 2.0 - lx) <= 1.5 &&
                        std::abs((l->bounds.top + l->bounds.bottom) / 2.0 - ly) <= 1.5 && side >= 53 && side <= 56,
               "the layer is not turned about its place");
    check_need(out, l && layer_colour(l, int(lx), int(ly)) == kBlue, "the layer's middle is not blue");
    // The turned layer's corners are clear: the screen shows the canvas through them.
    check_need(out, grabbed && l && marked(doc, screen, l->bounds.left, l->bounds.left + 4, l->bounds.top) == 0,
               "the screen does not show the canvas through the turned layer's corner");
    frisket* f = the_path(doc);
    double px = 0, py = 0;
    // Dividing by 131072, twice 65536, averages the two edges and converts from fixed point to
    // pixels in one step.
    turned(kAngle, (b.path.min_x + b.path.max_x) / 131072.0, (b.path.min_y + b.path.max_y) / 131072.0, &px, &py);
    check_need(out, f && std::abs((f->bounds.min_x + f->bounds.max_x) / 131072.0 - px) < 1.5 &&
                        std::abs((f->bounds.min_y + f->bounds.max_y) / 131072.0 - py) < 1.5,
               "the path is not turned");
    double mx = 0, my = 0;
    // The added 0.5 aims at the middle of the marked pixel, since turned works on continuous
    // coordinates.
    turned(kAngle, gCheck->width - 1 - kRedLeft + 0.5, kTop + 0.5, &mx, &my);
    int mark = 0;
    // After a turn by 30 degrees the single marked pixel need not land on one whole pixel or keep
    // its value, so any non-zero value in the 5 by 5 square around the expected place is accepted.
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) mark = std::max(mark, channel_value(doc, int(mx) + dx, int(my) + dy));
    check_need(out, mark > 0, "the channel's mark is not at its turned place");
    check_need(out, grabbed && marked(doc, screen, int(x) - 5, int(x) + 5, int(y)) == 10,
               "the screen does not show the red block at its turned place");
    check_need(out, check_undo_item() == "Undo Rotate Canvas", "the Undo item names another step");
    return out;
}

// After an undo: the document exactly as it was before the turn.
std::string as_before(canvas* doc) {
    // Compares exactly, with no tolerance: an undo has to restore the stored document, whereas
    // turning back by the opposite angle would leave resampled pixels.
    std::string out;
    const Before& b = gCheck->before;
    check_need(out, doc->width == b.width && doc->height == b.height, "the document is not its old size");
    // Pixels are compared only if the size matched, as out is still empty then; a wrong size is
    // reported along with them.
    check_need(out, out.empty() && pixels(doc) == b.pixels, "the pixels are not as they were");
    layer* l = the_layer(doc);
    check_need(out, l && l->bounds.left == b.layer.left && l->bounds.top == b.layer.top &&
                        l->bounds.right == b.layer.right && l->bounds.bottom == b.layer.bottom,
               "the layer is not in its old place");
    frisket* f = the_path(doc);
    check_need(out, f && f->bounds.min_x == b.path.min_x && f->bounds.min_y == b.path.min_y,
               "the path is not in its old place");
    return out;
}

// Not a pure test: kTrace records the path for later steps, kResize stops the dialog driver and
// kPattern releases the space bar. When the grab fails, the screen tests that require it report a
// failure, while the document tests still count.
std::string unseen(canvas* doc, int step, const std::string& png) {
    ScreenPixels screen;
    const bool grabbed = GrabScreen(&screen);
    if (grabbed) WritePixelsPNG(screen, png);
    std::string out;
    auto need = [&](bool ok, const char* what) {
        if (!ok) out += std::string(out.empty() ? "" : ", ") + what;
    };
    const int cx = kOvalLeft + kOvalWidth / 2, cy = kOvalTop + kOvalHeight / 2;
    switch (step) {
        case kPaint:
            need(the_layer(doc) && the_channel(doc), "no layer or channel");
            // Row 40 lies inside the layer's rows 20 to 59, and every one of its 40 columns must
            // differ from the paper.
            need(grabbed && marked(doc, screen, kLayerLeft, kLayerLeft + kSide, 40) == kSide,
                 "the screen does not show the layer");
            break;
        case kOvalTool:
            need(Vexlo::Lumivar::Tools::CToolSelector::CurrentTool() == 5, "another tool is current");
            break;
        case kOval:
            need(check_selected_at(doc, cx, cy), "the oval's middle is not selected");
            // This point is inside the oval's bounding box but outside the oval: it is 28 left and
            // 18 above the centre, and (28/30)² + (18/20)² is about 1.68, more than 1. A
            // rectangular selection would therefore fail here.
            need(!check_selected_at(doc, kOvalLeft + 2, kOvalTop + 2), "the oval's corner is selected");
            break;
        case kFeather:
            // Feather must leave no path, so that the path found in the next step can only have
            // been made by Transform Selection.
            need(emptyqueue(&doc->friskets), "the selection keeps its paths");
            need(check_selected_at(doc, cx, cy), "the oval's middle is not selected");
            break;
        case kTrace: {
            frisket* f = doc->friskets.next && !emptyqueue(&doc->friskets) ? frisket_of(doc->friskets.next) : nullptr;
            need(f != nullptr, "no path");
            // Kept here, before the first flip, because mirrored treats it as the unflipped
            // position.
            if (f) gCheck->path = f->bounds;
            need(f && std::abs((f->bounds.max_x - f->bounds.min_x) / 65536 - kOvalWidth) <= 2,
                 "the path is not as wide as the oval");
            need(Vexlo::Lumivar::Tools::CToolSelector::CurrentTool() == kPathAdjusterTool,
                 "the path adjuster is not the current tool");
            const long in[2] = {long(cx) * 65536, long(cy) * 65536};
            need(f && pt_in_frisket(in, f), "the path does not hold the oval's middle");
            // The outline drawn along the path's rows, nothing in its middle.
            int outline = 0, middle = 0;
            // The nine rows around the oval's middle cross its leftmost edge near column 240.
            // Without a grab the loop does not run, outline stays 0 and the test fails.
            for (int y = cy - 4; grabbed && y <= cy + 4; ++y) {
                outline += marked(doc, screen, kOvalLeft - 4, kOvalLeft + 4, y);
                middle += marked(doc, screen, cx - 4, cx + 4, y);
            }
            need(outline > 0 && middle == 0, "the screen shows no outline round the oval alone");
            break;
        }
        case kFlip: out = mirrored(doc, true, false); break;
        // The document was already flipped across; a half turn on top of that cancels the flip and
        // leaves it mirrored from top to bottom only.
        case kRotate: out = mirrored(doc, false, true); break;
        case kOpenEdit: need(check_undo_item() == "Undo Rotate Canvas", "the Undo item names another step"); break;
        case kUndo: out = mirrored(doc, true, false); break;
        case kCanvasSize: {
            // Only the left and top margins move the contents; the right and bottom ones just add
            // to the size, so 500 wide becomes 500 + 20 + 30 = 550 with everything shifted by 20.
            out = mirrored(doc, true, false, kAddLeft, kAddTop);
            const int W = gCheck->width + kAddLeft + kAddRight, H = gCheck->height + kAddTop + kAddBottom;
            need(doc->width == W && doc->height == H, "the document is not its new size");
            const UInt32 paper = doc->paper_color & 0xFFFFFF;
            // The third point is the last margin column, 19, on the block's first row, so a margin
            // one pixel too narrow can show up.
            need(colour(doc, 0, 0) == paper && colour(doc, W - 1, H - 1) == paper &&
                     colour(doc, kAddLeft - 1, kAddTop + kTop) == paper,
                 "the margins are not in the paper colour");
            // The red block (mirrored across) on the screen at its new place, the margin beside it
            // in the paper colour.
            const int red = gCheck->width - kRedLeft - kSide + kAddLeft, row = kTop + kAddTop + 5;
            need(grabbed && marked(doc, screen, red, red + kSide, row) >= kSide - 1,
                 "the screen does not show the red block at its new place");
            need(grabbed && marked(doc, screen, 0, kAddLeft - 1, row) == 0,
                 "the screen does not show the left margin in the paper colour");
            break;
        }
        case kSizeOpenEdit:
            need(check_undo_item() == "Undo Canvas Size", "the Undo item names another step");
            break;
        case kSizeUndo:
            out = mirrored(doc, true, false);
            need(doc->width == gCheck->width && doc->height == gCheck->height, "the document is not its old size");
            break;
        case kLayerSize: {
            need(doc->width == gCheck->width && doc->height == gCheck->height, "the document changed size");
            layer* l = the_layer(doc);
            const short left = short(gCheck->width - kLayerLeft - kSide);  // mirrored across
            // At a painted width of 500 the flipped layer starts at column 280, so its bounds
            // should be left 274 and top 16, with right 320 and bottom 60 unchanged.
            need(l && l->bounds.left == left - kLayerAddLeft && l->bounds.top == kTop - kLayerAddTop &&
                     l->bounds.right == left + kSide && l->bounds.bottom == kBottom,
                 "the layer did not grow on its top and left alone");
            need(l && layer_colour(l, left, kTop) == kBlue && layer_colour(l, left + kSide - 1, kBottom - 1) == kBlue,
                 "the layer's pixels moved");
            need(check_undo_item() == "Undo Canvas Size", "the Undo item names another step");
            break;
        }
        case kLayerSizeUndo: out = mirrored(doc, true, false); break;
        case kResize: {
            const int W = gCheck->width, H = gCheck->height;
            // One pixel either way is allowed, for the rounding of odd sizes and places.
            need(std::abs(doc->width - W / 2) <= 1 && std::abs(doc->height - H / 2) <= 1,
                 "the document is not half its size");
            layer* l = the_layer(doc);
            const int left = W - kLayerLeft - kSide;
            need(l && std::abs(l->bounds.left - left / 2) <= 1 && std::abs(l->bounds.top - kTop / 2) <= 1,
                 "the layer is not at half its place");
            check_stop_driving(gCheck->driver);
            const ResizeSeen& r = gCheck->resize;
            need(r.shown, "the dialog did not show");
            // Nothing has been typed when these were read, so the text after "New size: " must
            // equal the text after "Current size: ".
            need(r.current_title.rfind("Current size: ", 0) == 0 && r.new_title_before == "New size: " +
                     r.current_title.substr(std::string("Current size: ").size()),
                 "the dialog did not title its boxes with the memory sizes");
            need(r.start_width == std::to_string(W) && r.start_unit == "pixels",
                 "the dialog did not show the document's width and unit");
            need(r.constrain_on, "Constrain File Size was not on");
            need(r.boxes_drawn && r.popups_drawn, "the screen does not show the size box and the three pop-ups");
            // The height stays in pixels: half of them.
            need(r.width == "50" && r.height == std::to_string((H + 1) / 2),
                 "the typed width in percent did not take the height with it");
            need(r.new_title_after != r.new_title_before, "the new size's memory did not follow the typing");
            bool units = false;
            // Looks through the record of questions for the pop-up by its title; a line containing
            // "percent" is what counts.
            for (const Asked& a : gCheck->answers->asked())
                if (a.kind == AskKind::PopUpMenu && a.title == "Width unit")
                    for (const std::string& line : a.lines) units = units || line.find("percent") != std::string::npos;
            need(units, "the width's pop-up did not offer the seven units");
            need(check_undo_item() == "Undo Resize", "the Undo item names another step");
            break;
        }
        case kResizeUndo:
            out = mirrored(doc, true, false);
            need(doc->width == gCheck->width && doc->height == gCheck->height, "the document is not its full size");
            break;
        case kOversize: {
            out = mirrored(doc, true, false);
            need(doc->width == gCheck->width && doc->height == gCheck->height, "the document changed size");
            bool alerted = false;
            // The record is searched from its beginning, so an alert shown by an earlier step
            // would count as well.
            for (const Asked& a : gCheck->answers->asked()) alerted = alerted || a.kind == AskKind::Alert;
            need(alerted, "no alert was shown");
            break;
        }
        case kQuarter: out = quarter_turned(doc, screen, grabbed); break;
        case kArbitrary:
        // The played command must give the same result as the dialog, so both go through one judge
        // with the same tolerances.
        case kPlayed: out = angle_turned(doc, screen, grabbed); break;
        case kQuarterUndo:
        case kArbitraryUndo:
        case kPlayedUndo: out = as_before(doc); break;
        case kExpand: {
            const Before& b = gCheck->before;
            layer* l = the_layer(doc);
            // The new width must be exactly the moved layer's right edge, 25 more than before, and
            // the height must not change.
            need(doc->width == b.layer.right && doc->height == b.height, "the canvas did not grow to the layer");
            need(l && l->bounds.right == doc->width && l->bounds.left == b.layer.left, "the layer moved");
            need(check_undo_item() == "Undo Canvas Size", "the Undo item names another step");
            break;
        }
        case kPattern: {
            InjectKey(kVK_Space, ' ', shiftKey, false);  // held until the drag was seen
            // The drag's screen pixels are picture pixels at this zoom.
            const Point a = check_global_point(doc, 0, 0), b = check_global_point(doc, 100, 0);
            const int span = std::max(1, b.h - a.h);  // screen pixels over 100 picture pixels
            // Converts the drag to picture pixels, rounded to the nearest: at 1:1, span is 100 and
            // dx is 3050 / 100 = 30; at half size, span is 50 and dx is 3025 / 50 = 60.
            const int W = gCheck->width, dx = (kShift * 100 + span / 2) / span;
            const std::vector<UInt32> now = pixels(doc);
            bool shifted = !now.empty() && now.size() == gCheck->before_shift.size();
            // Samples every seventh row and fifth column. The remainder does the wrapping: with W
            // = 500 and dx = 30, column 480 is expected at 510 % 500 = 10.
            for (int y = 0; shifted && y < gCheck->height; y += 7)
                for (int x = 0; shifted && x < W; x += 5)
                    shifted = now[size_t(y) * size_t(W) + size_t((x + dx) % W)] ==
                              gCheck->before_shift[size_t(y) * size_t(W) + size_t(x)];
            need(shifted, "the pixels did not move with the drag, wrapping round");
            need(emptyqueue(&doc->friskets), "the paths are still there");
            break;
        }
        default: break;
    }
    return out;
}

void finish() { check_finish(*gCheck, "canvas edits"); }

const CheckSteps kSteps{"canvas edits", kSaid, kStepCount, run_action, unseen, finish};

// The event itself is not used; a wait is only the occasion to move the steps on.
void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

// The Check is static because gCheck and the wait callback go on using it after this function
// returns. gCheck is set before check_begin is given at_wait, which dereferences it.
void start_canvas_edits_check(const std::string& folder) {
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

// Also false before the start and while steps remain, so a run that stops halfway does not count
// as passed.
bool canvas_edits_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
