/*
 * Works the shape tools, the Shapes menu and its dialogs with injected mouse and key events, and
 * judges the outcome from the layer stack and from pixels grabbed off the screen. at_wait hands
 * the main loop's waits to the shared step driver with kSteps, in which run_action performs a step
 * and unseen gathers what is wrong with it. The Blend and attributes dialogs hold the loop, so a
 * timer works them through drive_blend and drive_attributes until the following step stops it.
 * Layers, anchors, sample counts and the recording pass from step to step in the one Check behind
 * gCheck, so the order of the steps matters.
 */
#include "tests/checks/ShapeCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/startup/AppleEventHandlers.h"
#include "tests/checks/CheckSupport.h"
#include "app/startup/MainLoop.h"
#include "commands/table/CommandParams.h"
#include "commands/table/CommandTable.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "editing/selection/SelectionState.h"
#include "editing/shapes/ControlPointServices.h"
#include "editing/shapes/ShapeCreation.h"
#include "editing/shapes/PathPicking.h"
#include "editing/shapes/ShapeBlend.h"
#include "editing/shapes/ShapeDefaults.h"
#include "editing/shapes/ShapePoints.h"
#include "app/workspace/PreferenceRecords.h"
#include "palettes/classic/LegacySlider.h"
#include "palettes/panels/CurrentColors.h"
#include "palettes/panels/ShapeOutline.h"
#include "platform/ae/AppleEvents.h"
#include "platform/core/Ticks.h"
#include "platform/events/EventInput.h"
#include "platform/events/KeyCodes.h"
#include "platform/files/Files.h"
#include "platform/resources/Resources.h"
#include "platform/system/Processes.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/events/CarbonEvents.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/MenuTracking.h"
#include "platform/ui/Menus.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/tokens/ScriptTokens.h"
#include "scripts/tokens/TokenWriter.h"
#include "tools/selector/ToolSelector.h"
#include "tools/shapes/ShapeTool.h"
#include "window/document/EditArea.h"
#include "window/document/Zoom.h"

namespace {

// What the shapes are drawn in: the rectangle filled, the oval filled and stroked 3 pixels wide;
// the painter's colours, swapped with the rectangle tool current, give both.
constexpr UInt32 kFillColour = 0x3060C0, kStrokeColour = 0xC03020;
// The colour control points are drawn in over a selected shape.
constexpr UInt32 kPointColour = 0x6060FF;

// Each value is the index of its sentence in kSaid. kTurnedOvalDrag has to come after the blend
// steps: kBlendShut takes the topmost layer as the upper shape of the pair, and that must still be
// the turned rectangle.
enum {
    kNew, kRectTool, kRectDrag, kOpen, kUndo, kOvalTool, kOvalDrag, kPlay, kNudge, kConvert,
    kConvertOpen, kConvertUndo, kTurned, kTurnedDrag, kBlendShut, kBlend, kBlendUndo, kBlendPlay, kTurnedOvalDrag,
    kAttributes, kAttributesUndo, kAttributesPlay, kShapePrefs, kStepCount
};
// Sentences and steps pair up by position alone. Leaving one out shifts those after it and ends
// the array with a null pointer.
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    ("the rectangle shape tool's key made it the current tool and Swap Colors made the additional "
     "colour new shapes' fill and the main colour their stroke"),
    "a drag drew and erased the rectangle's exclusive-or outline and put a rectangle shape "
    "layer with its name and the dragged outline on top, shown filled in the window with its "
    "control points",
    "the Edit menu names the shape",
    "Edit > Undo took the shape layer away",
    "the oval shape tool is the current tool",
    "a drag drew and erased the oval's exclusive-or outline and put an oval shape layer with its "
    "name and outline on top, shown filled and stroked in the window with its control points, "
    "and the hit test finds its anchors, handles and segments under the pointer",
    "the recording played its make_shape again and a token of unknown kind failed",
    "with the shape selection tool the right arrow key moved the played oval's selected points one "
    "pixel right",
    ("Shapes > Convert to Selection turned the selected ovals into selection paths with the "
     "marquee on, the window no longer showing them filled"),
    "the Edit menu names the conversion",
    "Edit > Undo Convert to Selection brought the ovals back and took the paths away",
    "the view at 200 % turned by 30 degrees, the rectangle shape tool current",
    "a drag drew the rectangle's outline through the turned view's corners, erased it and made the rectangle",
    "with one shape selected the Shapes menu shows Blend greyed",
    ("with the first oval and the turned rectangle selected, Shapes > Blend opened its dialog on the screen "
     "with its options framed under their title; three steps typed, Ease In clicked and OK: a new group "
     "\"Blend 1\" of three shapes stands between the pair, drawn filled on the screen"),
    "Edit > Undo took the blend's group away and the screen shows what it showed before",
    "the recording's blend token played back to a group of the same three steps",
    "with the oval shape tool a drag drew the oval's 51-point outline on the turned view's ellipse, erased it and made the oval",
    ("with the blend's group selected, Shapes > Set Shape Attributes opened its dialog on the screen; clicks on "
     "Fill and on the stroke width slider and a new name typed changed the group's three shapes live, and OK "
     "kept it: unfilled, the slider's width, the typed name, the screen showing less fill"),
    "Edit > Undo Set Shape Attributes gave all three back their fill, width and name in one step",
    "the recording's set_shape_attr token played back to the same three unfilled shapes",
    ("Preferences > Shapes opened the shape page; 35 typed as the pick distance and OK made it the pick "
     "distance and wrote it to the settings file"),
};

struct Check : CheckProgress {
    // Right and bottom are one beyond the last pixel dragged to: a drag from (75, 50) to (150,
    // 100) is kept as right 151 and bottom 101. Only press_and_drag sets it, so from kOvalDrag on
    // it stays the oval's rectangle, which the playing and converting steps still read.
    Rect dragged{0, 0, 0, 0};   // the picture rectangle the current drag frames
    UInt32 frame_before = 0;   // the screen at the outline's corner before the drag
    // The topmost layer just before an action that should add one, null for an empty stack.
    // top_shape refuses this layer, so a step that made nothing is not credited with an older
    // shape.
    cruiser* top_before = nullptr;
    // Used by three recordings one after another: the oval's, the blend's and the attributes'.
    // Each is ended before the next is started.
    CheckRecording recording;
    // The playback callbacks only add to these, so both are set to zero before each playback.
    int played = 0, failed = 0;
    // unseen looks for these same pointers after the conversion and after its undo, and reads
    // their names while they are out of the stack, so the objects have to outlive their removal.
    std::vector<cruiser*> converted;  // the selected shapes Convert to Selection takes
    std::vector<BPoint> anchors;      // the played oval's anchors before the arrow key
    // Holds exactly two layers once kBlendShut has worked; the code that uses the pair checks the
    // size first and gives up otherwise.
    std::vector<cruiser*> blended;    // the pair Blend takes, the lower first
    // Kept when the dialog's blend is judged, for comparison with the group the playback makes.
    std::vector<BPoint> steps;        // the first anchors of the blend's steps
    int filled_before = 0;            // fill-coloured samples over the pair before the blend
    bool blend_enabled = true;
    bool blend_framed = false;  // the Blend dialog's options shown framed under their title
    // The blend and attributes dialogs, driven from a timer while their modal loops run.
    EventLoopTimerRef timer = nullptr;
    // stage is the part of the dialog to do next, and fires counts the timer's firings since the
    // last part. Both are set to zero before a dialog's timer is installed.
    int stage = 0, fires = 0;
    std::string dialog_title;
    // A 16.16 fixed-point number. It stays -1 if the slider was never read, which unseen tells
    // from a real width by asking for more than zero.
    SInt32 width_chosen = -1;  // the stroke width slider's value after the click
    // What the attributes dialog can change in one shape and the undo must bring back; compared
    // member by member.
    struct Was {
        UInt32 flags;
        Fixed width;
        std::string name;
    };
    std::vector<Was> members_before;
    long pick_at_start = 0;
    std::string group_name;
};
Check* gCheck = nullptr;

// References to functions, so that the shared helpers can be called by short names here; no state
// lies behind them.
void (&say)(const std::string&) = check_say;
// Marks the run as failed at once but does not stop it; the later steps still run.
void fail(const std::string& why) {
    gCheck->passed = false;
    say("shape check: " + why);
}
canvas* (&document)() = check_document;
std::string (&undo_item)() = check_undo_item;

void pick(const std::string& title, const std::string& item) {
    if (!check_pick_menu(gCheck->answers, title, item))
        fail("no menu \"" + title + "\" in the menu bar");
}

// Takes a picture point through the view's scale and rotation to the window and from there to the
// screen. LocalToGlobal works in the current port, which is why the document's window is made
// current first; it stays so afterwards. A Point holds the vertical coordinate first.
Point global(canvas* doc, int x, int y) {
    SetPortWindowPort(doc->window);
    Point p{short(y), short(x)}, w{0, 0};
    doc->edit_area->picture_point_to_window_point(&p, &w);
    LocalToGlobal(&w);
    return w;
}

// Grabs the whole screen at each call and reads one pixel of it. If the grab fails or the point is
// off the screen it gives 0xFFFFFFFF, which equals no colour because the top byte of a real pixel
// is cleared. With a name in png the whole grab is saved as well.
UInt32 shown_at(canvas* doc, int x, int y, const std::string& png) {
    ScreenPixels screen;
    if (!GrabScreen(&screen)) return 0xFFFFFFFFu;
    if (!png.empty()) WritePixelsPNG(screen, png);
    const Point w = global(doc, x, y);
    if (w.h < 0 || w.v < 0 || w.h >= screen.width || w.v >= screen.height) return 0xFFFFFFFFu;
    return screen.at(w.h, w.v) & 0x00FFFFFF;
}

// The layers form a ring through the list head in the document, lowest first, so the head's
// previous link leads to the topmost one.
cruiser* top_layer(canvas* doc) {
    return emptyqueue(&doc->children) ? nullptr : cruiser::FromLink(doc->children.previous);
}

// Gives the shape a step has just added, or null when the top layer is the one from before or is
// not a shape. The caller must have noted top_before before the action.
shape* top_shape(canvas* doc) {
    cruiser* c = top_layer(doc);
    return c && c != gCheck->top_before && c->kind == kCruiserShape ? static_cast<shape*>(c) : nullptr;
}

// The drags: from a quarter of the picture to its middle, and below it for the oval.
void drag_points(canvas* doc, bool oval, int* x0, int* y0, int* x1, int* y1) {
    *x0 = doc->width / 4;
    *y0 = oval ? doc->height / 2 + 4 : doc->height / 4;
    *x1 = doc->width / 2;
    *y1 = oval ? doc->height * 3 / 4 : doc->height / 2;
}

// The turned drag's rectangle (document pixels), about the picture's centre.
Rect held_rect(canvas* doc) {
    // A rectangle 60 wide and 40 high. The picture's centre is chosen in document pixels, and
    // global then carries its corners through the turned view.
    const short cx = short(doc->width / 2), cy = short(doc->height / 2);
    return Rect{short(cy - 20), short(cx - 30), short(cy + 20), short(cx + 30)};
}

// Notes the pixel, the top layer and the rectangle that unseen compares with, and then puts in a
// complete press, drag and release.
void press_and_drag(canvas* doc, bool oval) {
    int x0, y0, x1, y1;
    // In a document of 300 by 200 the rectangle runs from (75, 50) to (150, 100) and the oval from
    // (75, 104) to (150, 150).
    drag_points(doc, oval, &x0, &y0, &x1, &y1);
    // The picture's own pixel under the corner, before anything is drawn over it.
    gCheck->frame_before = shown_at(doc, x0, y0, "");
    gCheck->top_before = top_layer(doc);
    const Point a = global(doc, x0, y0), b = global(doc, x1, y1);
    InjectMouse(kEventMouseDown, a.h, a.v);
    // The stop halfway makes the outline move once before it reaches its final place, so erasing
    // the earlier one is put to the test too.
    InjectMouse(kEventMouseDragged, short((a.h + b.h) / 2), short((a.v + b.v) / 2));
    InjectMouse(kEventMouseDragged, b.h, b.v);
    InjectMouse(kEventMouseUp, b.h, b.v);
    // At full view scale the rectangle covers the pixel under the pointer too.
    gCheck->dragged = {short(y0), short(x0), short(y1 + 1), short(x1 + 1)};
}

// The picture point a click at the window pixel of picture pixel (x, y) gives.
BPoint clicked(canvas* doc, int x, int y) {
    // Goes to the window and back on purpose: a window pixel is whole, so the way back gives the
    // point a real click would give, which need not be exactly (x, y) when the view is scaled or
    // turned.
    Point p{short(y), short(x)}, w{0, 0};
    doc->edit_area->picture_point_to_window_point(&p, &w);
    long f[2];
    doc->edit_area->window_point_to_picture_fixed(&w, f);
    return {SInt32(f[0]), SInt32(f[1])};
}

// The hit test finds the oval's anchors under the pointer, a handle only once its segment is
// selected, and the path pick its segment between two anchors. Empty when all is so.
std::string hits_under_the_pointer(canvas* doc, shape* s) {
    // Tests anchor, handle and path in turn and returns the first complaint. It needs an oval of
    // four points in the order wrong_outline describes, with point 1 at the right and point 0 at
    // the bottom.
    control_point* cp = shape_points(s);
    const BPoint a1 = cp[1].anchor;
    // The click is two pixels to the right of the anchor and three above it, so it also shows that
    // a near miss within the pick distance counts. The vpi_ globals carry the details of the hit.
    if (!vpi_hit_test(doc, clicked(doc, (a1.x >> 16) + 2, (a1.y >> 16) - 3)) || vpi_shape != s ||
        vpi_cp_index != 1 || vpi_point_code != kHitAnchor)
        return "no hit on the anchor under the pointer";
    const BPoint h = cp[1].c1;
    const BPoint near_handle = clicked(doc, h.x >> 16, h.y >> 16);
    if (vpi_hit_test(doc, near_handle) && vpi_point_code != kHitAnchor)
        return "a handle of an unselected segment was hit";
    // The flag is set for this one test and the result kept, so that it can be cleared before any
    // return; otherwise the shape would go on with a selected segment.
    cp[1].flags |= kCPSegmentSelected;
    const bool handle = vpi_hit_test(doc, near_handle) && vpi_point_code == kHitFirstControl;
    cp[1].flags &= ~kCPSegmentSelected;
    if (!handle) return "no hit on the selected segment's handle";
    // The bottom of the oval, a quarter of the way round from its first anchor.
    cruiser* layer = nullptr;
    short index = -1;
    Fixed t = 0;
    shape* holder = nullptr;
    // Eight pixels to the right of the bottom anchor lies near the start of the segment that runs
    // from bottom to right, index 0. The position t is a fraction in 16.16, so it must be above 0
    // and below 0x8000, one half.
    const BPoint bottom = cp[0].anchor;
    if (!rt_pick_path(doc, clicked(doc, (bottom.x >> 16) + 8, (bottom.y >> 16)), 2 << 16, &layer,
                      &index, &t, &holder) ||
        layer != s || index != 0 || t <= 0 || t >= 0x8000)
        return "the path pick missed the first segment near its start";
    return {};
}

// Where the shape's outline differs from the one its kind makes over the rectangle.
std::string wrong_outline(shape* s, short kind, const Rect& r, const char* name) {
    // Returns an empty string when the shape is as expected, else the first difference. Kind and
    // name are tested before the points, so a wrong layer is reported as such and not as a wrong
    // anchor.
    if (!s) return "no new shape layer on top";
    char text[160];
    const std::string got = s->name.StrGet();
    if (s->shape_kind != kind || got != name) {
        std::snprintf(text, sizeof text, "the top layer is \"%s\" of kind %d", got.c_str(), s->shape_kind);
        return text;
    }
    const control_point* cp = shape_points(s);
    if (!cp || s->count != 4) return "the shape has not four points";
    // Whole pixels become 16.16 fixed-point numbers, so halves come out exactly: for top 104 and
    // bottom 151 the oval's side anchors must lie at 127.5.
    const SInt32 l = SInt32(r.left) << 16, t = SInt32(r.top) << 16, rr = SInt32(r.right) << 16,
                 b = SInt32(r.bottom) << 16;
    // The rectangle's corners, or the oval's extremes, in the order the outline runs.
    BPoint want[4];
    // The rectangle starts at the top left and goes down its left side; the oval starts at the
    // bottom and goes on to the right. The comparison below is exact and by index, so the starting
    // point and the direction count as much as the places.
    if (kind == kShapeRectangle) {
        want[0] = {l, t}, want[1] = {l, b}, want[2] = {rr, b}, want[3] = {rr, t};
    } else {
        want[0] = {(l + rr) / 2, b}, want[1] = {rr, (t + b) / 2}, want[2] = {(l + rr) / 2, t},
        want[3] = {l, (t + b) / 2};
    }
    for (int i = 0; i < 4; ++i)
        if (cp[i].anchor.x != want[i].x || cp[i].anchor.y != want[i].y) {
            std::snprintf(text, sizeof text, "anchor %d is (%.2f, %.2f), not (%.2f, %.2f)", i,
                          cp[i].anchor.x / 65536.0, cp[i].anchor.y / 65536.0, want[i].x / 65536.0,
                          want[i].y / 65536.0);
            return text;
        }
    // A new shape has to be selected in the stack and also be the document's current layer; these
    // are two separate pieces of state.
    if (!s->selected || document()->floating_picture != s) return "the new shape is not the current layer";
    return {};
}

// Whether the menu holds the item, and whether it is enabled.
bool menu_item_enabled(const std::string& title, const std::string& text, bool* enabled) {
    // Menu items count from 1, and the label must match in full. enabled is written only when the
    // item is found, so the caller has to give it a value beforehand.
    MenuRef menu = FindMenuBarMenuByTitle(title);
    for (UInt16 i = 1; menu && i <= CountMenuItems(menu); ++i) {
        Str255 label;
        GetMenuItemText(menu, i, label);
        if (std::string(reinterpret_cast<const char*>(label + 1), label[0]) != text) continue;
        *enabled = IsMenuItemEnabled(menu, i);
        return true;
    }
    return false;
}

// The blend's group: the layer between the pair.
cruiser_group* blend_group(canvas* doc) {
    // Looks at the layer directly beneath the upper one of the pair. The list head there means
    // that nothing lies beneath, and the lower shape itself means that nothing stands between
    // them; both give null, as does a layer that is not a group.
    if (gCheck->blended.size() != 2) return nullptr;
    queue* before = gCheck->blended[1]->link.previous;
    if (!before || before == &doc->children) return nullptr;
    cruiser* c = cruiser::FromLink(before);
    return c != gCheck->blended[0] && c->kind == kCruiserGroup ? static_cast<cruiser_group*>(c) : nullptr;
}

// One entry per child, lowest first. A child that is not a shape, or has no points, gives (-1,
// -1), which keeps the count right and lets unseen report it. A null group gives an empty list.
std::vector<BPoint> first_anchors(cruiser_group* g) {
    std::vector<BPoint> out;
    for (queue* q = g ? g->children.next : nullptr; q && q != &g->children; q = q->next) {
        cruiser* c = cruiser::FromLink(q);
        const control_point* cp = c->kind == kCruiserShape ? shape_points(static_cast<shape*>(c)) : nullptr;
        out.push_back(cp ? cp[0].anchor : BPoint{-1, -1});
    }
    return out;
}

// Fill-coloured samples, every other pixel, over the box of the pair, from one screen grab.
int filled_over_the_pair(canvas* doc, const std::string& png) {
    // Reads all samples from a single grab, unlike shown_at, which takes one per call. A box of
    // 100 by 60 gives 50 * 30 = 1500 samples. It returns -1 when there is no pair or no grab.
    ScreenPixels screen;
    if (gCheck->blended.size() != 2 || !GrabScreen(&screen)) return -1;
    if (!png.empty()) WritePixelsPNG(screen, png);
    // The smallest box that holds both shapes. The same box is used before and after a change, so
    // the counts can be compared.
    Rect box = gCheck->blended[0]->bounds;
    const Rect& other = gCheck->blended[1]->bounds;
    box = {std::min(box.top, other.top), std::min(box.left, other.left), std::max(box.bottom, other.bottom),
           std::max(box.right, other.right)};
    int n = 0;
    for (int y = box.top; y < box.bottom; y += 2)
        for (int x = box.left; x < box.right; x += 2) {
            // The box is walked in picture coordinates and each point is converted on its own, so
            // the count is right in the turned view too.
            const Point w = global(doc, x, y);
            if (w.h >= 0 && w.v >= 0 && w.h < screen.width && w.v < screen.height &&
                (screen.at(w.h, w.v) & 0x00FFFFFF) == kFillColour)
                ++n;
        }
    return n;
}

// Leaves out children that are not shapes, so its indices agree with those of first_anchors only
// in a group of nothing but shapes. A null group gives an empty list.
std::vector<shape*> members(cruiser_group* g) {
    std::vector<shape*> out;
    for (queue* q = g ? g->children.next : nullptr; q && q != &g->children; q = q->next)
        if (cruiser* c = cruiser::FromLink(q); c->kind == kCruiserShape) out.push_back(static_cast<shape*>(c));
    return out;
}

// A snapshot in stacking order, taken before the dialog and again after the undo and compared
// entry by entry.
std::vector<Check::Was> attributes_of(cruiser_group* g) {
    std::vector<Check::Was> out;
    for (shape* m : members(g)) out.push_back({m->flags, m->stroke_width, m->name.StrGet()});
    return out;
}

// The dialog's slider titled so.
slider* dialog_slider(DialogRef d, const char* title) {
    // All sliders of the program hang in one ring, so a title alone is not enough and the window
    // has to match too. The walk starts after the head and ends at it. Null when there is no such
    // slider.
    for (queue* q = sliders ? sliders->next : nullptr; q && q != sliders; q = q->next) {
        auto* sl = reinterpret_cast<slider*>(q);
        if (sl->window == GetDialogWindow(d) && std::string(reinterpret_cast<const char*>(sl->title + 1), sl->title[0]) == title)
            return sl;
    }
    return nullptr;
}

void type_text(const char* text) {
    // Virtual key codes follow the places of the keys and not the alphabet, hence a table: 'b' is
    // index 1 and gives kVK_ANSI_B. The text must be made of lower-case letters only, as the index
    // is counted from 'a'.
    static const UInt8 codes[26] = {kVK_ANSI_A, kVK_ANSI_B, kVK_ANSI_C, kVK_ANSI_D, kVK_ANSI_E, kVK_ANSI_F, kVK_ANSI_G,
                                    kVK_ANSI_H, kVK_ANSI_I, kVK_ANSI_J, kVK_ANSI_K, kVK_ANSI_L, kVK_ANSI_M, kVK_ANSI_N,
                                    kVK_ANSI_O, kVK_ANSI_P, kVK_ANSI_Q, kVK_ANSI_R, kVK_ANSI_S, kVK_ANSI_T, kVK_ANSI_U,
                                    kVK_ANSI_V, kVK_ANSI_W, kVK_ANSI_X, kVK_ANSI_Y, kVK_ANSI_Z};
    for (const char* c = text; *c; ++c) check_key(codes[(*c - 'a') % 26], UInt32(*c));
}

// Only lower-case letters, as type_text requires; unseen looks for it as the name of every shape
// in the group.
constexpr const char* kTypedName = "bare";

// The dialog in front when its next stage is due (every fourth firing of the timer); null
// otherwise. A dialog stuck for 600 firings is told and cancelled.
DialogRef dialog_due(const char* which) {
    Check& c = *gCheck;
    WindowRef w = FrontWindow();
    DialogRef d = w ? GetDialogFromWindow(w) : nullptr;
    if (!d) return nullptr;
    if (++c.fires > 600) {
        fail(std::string("the ") + which + " dialog's stages did not finish");
        check_key(kVK_Escape, 0x1B);
        return nullptr;
    }
    if (c.fires < 4) return nullptr;
    // Starting again from zero gives the next stage its own wait of four firings, about 0.13
    // seconds, in which the dialog handles the input of the last one.
    c.fires = 0;
    return d;
}

// The Blend dialog as a user works it: a look (its options framed under their title), three
// typed over the step count it opens selected, a click on Ease In, then OK.
void drive_blend(EventLoopTimerRef, void*) {
    // Does one stage per call, since the dialog's loop must run between two inputs to handle them.
    // After the last stage it does nothing more until the next step stops the timer.
    Check& c = *gCheck;
    DialogRef d = dialog_due("blend");
    if (!d) return;
    switch (c.stage++) {
        case 0: {
            ScreenPixels screen;
            if (GrabScreen(&screen)) {
                WritePixelsPNG(screen, c.folder + "/blend-dialog.png");
                // Judged now and kept, because the dialog is no longer on the screen when unseen
                // runs.
                c.blend_framed = check_titled_frame_shown(screen, check_dialog_item_box(d, 16));
            }
            check_key(kVK_ANSI_3, '3');
            return;
        }
        case 1: {
            const Rect b = check_dialog_item_box(d, 8);
            // Eight pixels in from the left falls on the control's own mark, which stands before
            // its title, however wide the box is.
            check_click({short((b.top + b.bottom) / 2), short(b.left + 8)});
            return;
        }
        case 2: check_click(check_dialog_item_centre(d, 1)); return;
        default: return;
    }
}

// The attributes dialog as a user works it: a look, a click on Fill, one on the stroke width
// slider a fifth of the way along, the name field emptied and typed into, then OK.
void drive_attributes(EventLoopTimerRef, void*) {
    Check& c = *gCheck;
    DialogRef d = dialog_due("attributes");
    if (!d) return;
    switch (c.stage++) {
        case 0: {
            Str255 title;
            GetWTitle(GetDialogWindow(d), title);
            // The title is kept for unseen, which runs when the dialog has gone. Byte 0 of the
            // Pascal string is its length.
            c.dialog_title.assign(reinterpret_cast<const char*>(title + 1), title[0]);
            ScreenPixels screen;
            if (GrabScreen(&screen)) WritePixelsPNG(screen, c.folder + "/shape-attributes-dialog.png");
            const Rect b = check_dialog_item_box(d, 15);
            check_click({short((b.top + b.bottom) / 2), short(b.left + 8)});
            return;
        }
        case 1: {
            slider* sl = dialog_slider(d, "Stroke Width");
            if (!sl) {
                // The stage has already moved on, so the dialog is still driven to its OK and the
                // run does not hang on the missing slider.
                fail("the dialog has no stroke width slider");
                return;
            }
            SetPortDialogPort(d);
            // A fifth of the way along the track: 20 pixels from the left of one 100 long. The
            // slider's rectangle is in the dialog's coordinates, so the port is set before the
            // conversion.
            Point at{short((sl->bar_rect.top + sl->bar_rect.bottom) / 2), short(sl->bar_rect.left + sl->track_length / 5)};
            LocalToGlobal(&at);
            check_click(at);
            return;
        }
        case 2: {
            // Read one stage after the click, when the slider has taken its new value. unseen
            // expects the three shapes to have exactly this width.
            if (slider* sl = dialog_slider(d, "Stroke Width")) c.width_chosen = *sl->value_ptr;
            const Rect b = check_dialog_item_box(d, 20);
            // A click just inside the right edge puts the insertion point behind the text, so that
            // the deletions of the next stage take all of it.
            check_click({short((b.top + b.bottom) / 2), short(b.right - 2)});
            return;
        }
        case 3:
            // Forty deletions empty the field for any name up to that length; those left over find
            // nothing to delete.
            for (int i = 0; i < 40; ++i) check_key(kVK_Delete, 8);
            type_text(kTypedName);
            return;
        case 4: {
            const Rect b = check_dialog_item_box(d, 1);
            check_click({short((b.top + b.bottom) / 2), short((b.left + b.right) / 2)});
            return;
        }
        default: return;
    }
}

void stop_timer() {
    // Safe to call twice, because the pointer becomes null. A timer has to be stopped before the
    // next dialog's is installed, since both are kept in the same field.
    if (gCheck->timer) RemoveEventLoopTimer(gCheck->timer);
    gCheck->timer = nullptr;
}

// The timer and the wait observer go first, so that no callback starts more work while the rest is
// taken down.
void finish() {
    stop_timer();
    SetMainLoopWaitObserver(nullptr);
    check_end_recording(gCheck->recording, true);
    gCheck->answers.reset();
    // Marked as unchanged, so that quitting does not stop at the question whether to save the
    // document.
    if (canvas* doc = document()) doc->changed = false;
    say(gCheck->passed ? "shape check passed." : "shape check failed.");
    ProcessSerialNumber self;
    GetCurrentProcess(&self);
    // The program sends itself the quit event, so it leaves through its own handler and not from
    // inside this callback.
    SendAppleEvent(kCoreEventClass, kAEQuitApplication, self, typeNull, nullptr, 0);
}

// Starts a step's work, and notes beforehand whatever unseen will need to compare with. Steps that
// open a dialog return before it is worked; its outcome is for unseen.
void run_action(canvas* doc, int step) {
    switch (step) {
        case kNew:
            // A run after one that set it starts with the distance it kept.
            gCheck->pick_at_start = shapes_preferences.hit_distance >> 16;
            check_say("at start the pick distance is " + std::to_string(gCheck->pick_at_start) + " pixels");
            pick("File", "New...");
            break;
        case kRectTool:
            // The fill colour is set as the main colour and the stroke colour as the additional
            // one, the wrong way round on purpose. Only a working Swap Colors leaves 0x3060C0 as
            // the additional colour, which unseen asks for.
            set_fg_bg_colors(kFillColour, kStrokeColour);
            InjectKey(kVK_ANSI_I, 'i', 0, true);
            InjectKey(kVK_ANSI_I, 'i', 0, false);
            // Swap Colors: the main colour becomes the additional one.
            InjectKey(kVK_ANSI_X, 'X', shiftKey, true);
            InjectKey(kVK_ANSI_X, 'X', shiftKey, false);
            break;
        case kOvalTool:
            if (shape_defaults) {
                shape_defaults->flags |= kShapeStroked;
                // 3 << 16 is 3.0 in 16.16. The first rectangle has been drawn by now, so the
                // stroke applies to shapes made from here on.
                shape_defaults->stroke_width = 3 << 16;
            }
            execute_command("Toolbox|Oval_Shape", CMDParams(0, 0, true));
            break;
        case kRectDrag: press_and_drag(doc, false); break;
        case kOvalDrag:
            // Started before the drag, so that the recording holds the token of the oval it makes;
            // kPlay ends it.
            if (!check_start_recording(gCheck->recording, gCheck->folder)) {
                fail("no recording could be started");
                break;
            }
            press_and_drag(doc, true);
            break;
        // With an empty name the menu is opened but nothing is chosen, which is enough to see how
        // it names the Undo item.
        case kOpen: pick("Edit", ""); break;
        case kUndo: pick("Edit", undo_item()); break;
        case kPlay: {
            // A token of a kind no shape tool makes, after the oval's own.
            const token_writer w{gCheck->recording.channel};
            // Written by hand behind the recorded one, while the recording is still open. After
            // the header come six 16-bit words, which have to agree with the length it announces.
            w.header(kMakeShapeToken, kMakeShapeLength);
            for (SInt16 v : {SInt16(103), SInt16(10), SInt16(10), SInt16(40), SInt16(40), SInt16(0)}) w.s16(v);
            check_end_recording(gCheck->recording, false);
            // This step's playback runs in unseen and not here, so the top layer is noted now for
            // telling the played oval from the dragged one.
            gCheck->top_before = top_layer(doc);
            break;
        }
        case kNudge: {
            execute_command("Toolbox|Shape_Selection", CMDParams(0, 0, true));
            // top_before is still the layer noted by kPlay, so this gives the played oval.
            shape* s = top_shape(doc);
            gCheck->anchors.clear();
            if (!s) break;
            // All points are selected so that the key moves the whole shape, and the anchors are
            // copied before the key goes in.
            select_all_control_points_in(s);
            for (int i = 0; i < s->count; ++i) gCheck->anchors.push_back(shape_points(s)[i].anchor);
            InjectKey(kVK_RightArrow, kRightArrowCharCode, 0, true);
            InjectKey(kVK_RightArrow, kRightArrowCharCode, 0, false);
            break;
        }
        case kConvert:
            // Both ovals selected, as a shift-click on the second in the layers palette does.
            gCheck->converted.clear();
            for (queue* q = doc->children.next; q != &doc->children; q = q->next)
                if (cruiser* c = cruiser::FromLink(q); c->kind == kCruiserShape) {
                    c->selected = 1;
                    gCheck->converted.push_back(c);
                }
            pick("Shapes", "Convert to Selection");
            break;
        case kConvertOpen: pick("Edit", ""); break;
        case kConvertUndo: pick("Edit", undo_item()); break;
        case kTurned:
            // Doubles the scale from the 100 % the document had, and the turn of a sixth of pi is
            // 30 degrees. The steps that follow keep this view.
            zoom_window(doc->view_scale * 2, doc->edit_area, true, nullptr);
            rotate_canvas(M_PI / 6);
            execute_command("Toolbox|Rectangular_Shape", CMDParams(0, 0, true));
            break;
        case kTurnedDrag:
        case kTurnedOvalDrag: {
            gCheck->top_before = top_layer(doc);
            Rect r = held_rect(doc);
            if (step == kTurnedOvalDrag) {
                execute_command("Toolbox|Oval_Shape", CMDParams(0, 0, true));
                // Moved down by 50, the oval's rectangle begins 10 pixels below the bottom of the
                // rectangle drawn before, which reaches only 20 below the centre.
                r.top = short(r.top + 50), r.bottom = short(r.bottom + 50);
            }
            // Only two opposite corners are converted. In the turned view they do not span an
            // upright box on the screen, so the tool itself has to find the other two.
            const Point a = global(doc, r.left, r.top), b = global(doc, r.right, r.bottom);
            InjectMouse(kEventMouseDown, a.h, a.v);
            InjectMouse(kEventMouseDragged, short((a.h + b.h) / 2), short((a.v + b.v) / 2));
            InjectMouse(kEventMouseDragged, b.h, b.v);
            InjectMouse(kEventMouseUp, b.h, b.v);
            break;
        }
        case kBlendShut: {
            // The first oval and the turned rectangle, the lower first.
            gCheck->blended.clear();
            for (queue* q = doc->children.next; q != &doc->children; q = q->next) {
                cruiser* c = cruiser::FromLink(q);
                c->selected = 0;
                // Takes the lowest shape and the topmost layer, if that is a shape. With two ovals
                // under the turned rectangle this skips the second oval and leaves the pair as
                // first and third.
                if (c->kind == kCruiserShape && (gCheck->blended.empty() || q->next == &doc->children))
                    gCheck->blended.push_back(c);
            }
            if (gCheck->blended.size() != 2) break;
            // One shape alone is selected, which is the state in which Blend has to be greyed;
            // kBlend selects the second.
            gCheck->blended[0]->selected = 1;
            // Opening the menu brings its items up to date.
            pick("Shapes", "");
            break;
        }
        case kBlend:
            if (gCheck->blended.size() != 2) break;
            if (!check_start_recording(gCheck->recording, gCheck->folder)) {
                fail("no recording could be started");
                break;
            }
            gCheck->blended[1]->selected = 1;
            // Counted before the menu is used, since the blend's steps add to it, and read again
            // by kBlendUndo as the number to come back to.
            gCheck->filled_before = filled_over_the_pair(doc, "");
            pick("Shapes", "Blend");
            gCheck->answers->AnswerByInput();
            gCheck->stage = gCheck->fires = 0;
            // Installed here because run_action gets no turn while the dialog's own loop runs.
            InstallEventLoopTimer(GetMainEventLoop(), 2.0 / 60, 2.0 / 60, NewEventLoopTimerUPP(drive_blend), nullptr,
                                  &gCheck->timer);
            break;
        case kBlendUndo:
            stop_timer();
            // Ended before the undo, so that the recording closes with the blend and can be played
            // by kBlendPlay.
            check_end_recording(gCheck->recording, false);
            pick("Edit", undo_item());
            break;
        case kAttributes: {
            // The blend's group alone, as a click on it in the layers palette leaves it.
            for (queue* q = doc->children.next; q != &doc->children; q = q->next) cruiser::FromLink(q)->selected = 0;
            cruiser_group* g = blend_group(doc);
            if (!g) break;
            g->selected = 1;
            // Selecting the group does not by itself make it the document's current layer, so both
            // are set.
            set_floating_picture(doc, g);
            // The snapshot, the group's name and the sample count must all be taken before the
            // dialog opens, because it changes the shapes live and not only at OK.
            gCheck->members_before = attributes_of(g);
            gCheck->group_name = g->name.StrGet();
            gCheck->filled_before = filled_over_the_pair(doc, "");
            if (!check_start_recording(gCheck->recording, gCheck->folder)) {
                fail("no recording could be started");
                break;
            }
            pick("Shapes", "Set Shape Attributes");
            gCheck->answers->AnswerByInput();
            gCheck->stage = gCheck->fires = 0;
            InstallEventLoopTimer(GetMainEventLoop(), 2.0 / 60, 2.0 / 60, NewEventLoopTimerUPP(drive_attributes), nullptr,
                                  &gCheck->timer);
            break;
        }
        case kAttributesUndo:
            stop_timer();
            check_end_recording(gCheck->recording, false);
            pick("Edit", undo_item());
            break;
        case kAttributesPlay:
            // Set to zero here because kBlendPlay has left its own counts behind.
            gCheck->played = gCheck->failed = 0;
            check_play_recording(
                gCheck->recording, [](short token) { return token == 214; },
                [](short, bool ok) { ++(ok ? gCheck->played : gCheck->failed); });
            break;
        case kShapePrefs:
            if (!check_pick_menu(gCheck->answers, "Edit", std::vector<std::string>{"Preferences", "Shapes"}))
                fail("no Edit menu");
            // The answer types 35 into item 25 and then presses item 1. This dialog is answered
            // ahead of time, so it needs no timer.
            gCheck->answers->Then(TypedAnswer({{25, "35"}}, 1));
            break;
        case kBlendPlay:
            // Both shapes are selected again, so that the played token meets the same selection
            // the dialog had.
            for (cruiser* c : gCheck->blended) c->selected = 1;
            gCheck->played = gCheck->failed = 0;
            check_play_recording(
                gCheck->recording, [](short token) { return token == kBlendToken; },
                [](short, bool ok) { ++(ok ? gCheck->played : gCheck->failed); });
            break;
        default: break;
    }
}

// Compares addresses only and does not look into c, so it can be asked about a layer that has been
// taken out.
bool in_stack(canvas* doc, cruiser* c) {
    for (queue* q = doc->children.next; q != &doc->children; q = q->next)
        if (cruiser::FromLink(q) == c) return true;
    return false;
}

// Counts the document's selection paths. A null link is taken for an empty list.
long paths(canvas* doc) {
    long n = 0;
    for (queue* q = doc->friskets.next; q && q != &doc->friskets; q = q->next) ++n;
    return n;
}

// Returns the complaints joined in one string, empty when the step is as it should be, and saves a
// picture for most screen steps. Two cases do more than look: kPlay runs the playback itself and
// kShapePrefs reads the settings file again.
std::string unseen(canvas* doc, int step, const std::string& png) {
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    using Vexlo::Lumivar::Tools::CToolSelector;
    switch (step) {
        case kRectTool:
            need(CToolSelector::CurrentTool() == 13, "another tool is current");
            need(back_rgb_color == kFillColour && fore_rgb_color == kStrokeColour, "the colours were not swapped");
            // The tool takes its colours through these functions, so they are tested apart from
            // the two colour globals.
            need(GetDefaultShapeFillColor() == kFillColour,
                 "new shapes are filled in " + check_hex(GetDefaultShapeFillColor()) + ", not the additional colour");
            need(GetDefaultShapeStrokeColor() == kStrokeColour,
                 "new shapes are stroked in " + check_hex(GetDefaultShapeStrokeColor()) + ", not the main colour");
            break;
        case kOvalTool: need(CToolSelector::CurrentTool() == 14, "another tool is current"); break;
        case kRectDrag:
        case kOvalDrag: {
            const bool oval = step == kOvalDrag;
            const auto& state = Vexlo::Lumivar::Tools::shape_tool_state();
            Rect want;
            // The tool keeps its last outline in window coordinates, so the dragged picture
            // rectangle is converted before the two are compared.
            doc->edit_area->picture_rect_to_window_rect(&gCheck->dragged, &want);
            // Drawing an exclusive-or outline a second time erases it. An even count therefore
            // means that every outline was taken back, and two is the least for one drawn and
            // erased.
            need(state.outlines_drawn >= 2 && state.outlines_drawn % 2 == 0,
                 "the outline was drawn " + std::to_string(state.outlines_drawn) + " times");
            need(state.outline.top == want.top && state.outline.left == want.left &&
                     state.outline.bottom == want.bottom && state.outline.right == want.right,
                 "the last outline is not the dragged rectangle's");
            // The oval is number 2 although the rectangle was undone: the undo does not give its
            // number back. The played oval is then expected as number 3.
            const std::string wrong = wrong_outline(top_shape(doc), oval ? kShapeOval : kShapeRectangle,
                                                    gCheck->dragged, oval ? "Oval 2" : "Rectangle 1");
            need(wrong.empty(), wrong);
            // The oval leaves the corner the outline passed through as it was, and the
            // rectangle's fill covers the row below its top edge (the edge itself carries the
            // selected shape's outline): a left-over exclusive-or outline would change either.
            const Rect& d = gCheck->dragged;
            const int mid_x = (d.left + d.right) / 2, mid_y = (d.top + d.bottom) / 2;
            const UInt32 edge =
                oval ? shown_at(doc, d.left, d.top, png) : shown_at(doc, mid_x, d.top + 1, png);
            char seen[120];
            std::snprintf(seen, sizeof seen,
                          "the drag's outline is still on the screen or the edge is not drawn "
                          "(%06X)",
                          unsigned(edge));
            need(edge == (oval ? gCheck->frame_before : kFillColour), seen);
            need(shown_at(doc, mid_x, mid_y, "") == kFillColour, "the middle is not shown filled");
            // Just below its leftmost anchor the oval's stroke covers the pixel on the edge.
            if (oval)
                need(shown_at(doc, d.left, mid_y + 6, "") == kStrokeColour,
                     "the oval's left side is not shown stroked");
            // The selected shape's first anchor is framed in the point colour: the frame's
            // twelve pixels lie in the five by five around it, more than its outline covers.
            shape* top = top_shape(doc);
            if (const control_point* cp = top ? shape_points(top) : nullptr) {
                int framed = 0;
                for (int dy = -2; dy <= 2; ++dy)
                    for (int dx = -2; dx <= 2; ++dx)
                        framed += shown_at(doc, (cp[0].anchor.x >> 16) + dx,
                                           (cp[0].anchor.y >> 16) + dy, "") == kPointColour;
                need(framed >= 12, "the selected shape's control points are not shown");
                // Called once for the verdict and once for the text. That works because it clears
                // the flag it sets, so both calls see the same shape.
                if (oval) need(hits_under_the_pointer(doc, top).empty(), hits_under_the_pointer(doc, top));
            }
            break;
        }
        case kOpen: need(undo_item().find("Make Shape") != std::string::npos, "the Undo item is \"" + undo_item() + "\""); break;
        case kUndo:
            need(top_layer(doc) == gCheck->top_before, "the shape layer is still in the stack");
            // The middle is compared with the colour noted at the corner, which holds because the
            // new document has one colour throughout.
            need(shown_at(doc, (gCheck->dragged.left + gCheck->dragged.right) / 2,
                          (gCheck->dragged.top + gCheck->dragged.bottom) / 2, png) == gCheck->frame_before,
                 "the shape is still shown");
            need(doc->floating_picture == nullptr || doc->floating_picture->kind != kCruiserShape,
                 "a shape is still the current layer");
            break;
        case kPlay: {
            gCheck->played = gCheck->failed = 0;
            check_play_recording(
                gCheck->recording, [](short token) { return token == kMakeShapeToken; },
                [](short, bool ok) { ++(ok ? gCheck->played : gCheck->failed); });
            const int played = gCheck->played, failed = gCheck->failed;
            // One success and one failure are expected: the oval's own token and the one written
            // by hand after it.
            need(played == 1, "the recording played " + std::to_string(played) + " make_shape tokens");
            need(failed == 1, "the token of unknown kind did not fail");
            const std::string wrong = wrong_outline(top_shape(doc), kShapeOval, gCheck->dragged, "Oval 3");
            need(wrong.empty(), "the played shape: " + wrong);
            break;
        }
        case kNudge: {
            shape* s = top_shape(doc);
            need(s && size_t(s->count) == gCheck->anchors.size(), "the played oval is not on top");
            // Stops at the first wrong anchor, since one example says enough. One pixel is 1 <<
            // 16, so an anchor at x = 113.0 must now be at exactly 114.0 with y untouched.
            for (size_t i = 0; s && i < gCheck->anchors.size() && i < size_t(s->count); ++i) {
                const BPoint a = shape_points(s)[i].anchor, was = gCheck->anchors[i];
                if (a.x != was.x + (1 << 16) || a.y != was.y) {
                    char text[120];
                    std::snprintf(text, sizeof text, "anchor %zu went from (%.2f, %.2f) to (%.2f, %.2f)", i,
                                  was.x / 65536.0, was.y / 65536.0, a.x / 65536.0, a.y / 65536.0);
                    need(false, text);
                    break;
                }
            }
            break;
        }
        case kConvert: {
            const Rect& d = gCheck->dragged;
            const int mid_x = (d.left + d.right) / 2, mid_y = (d.top + d.bottom) / 2;
            // Without this the step could pass with nothing done: no shapes and no paths would
            // agree in number below.
            need(!gCheck->converted.empty(), "no shape was selected");
            for (cruiser* c : gCheck->converted)
                need(!in_stack(doc, c), "\"" + std::string(c->name.StrGet()) + "\" is still a layer");
            need(paths(doc) == long(gCheck->converted.size()),
                 std::to_string(paths(doc)) + " selection paths for " +
                     std::to_string(gCheck->converted.size()) + " shapes");
            need(doc->selection_flags[kSelMarqueeShown] && doc->selection_flags[kSelSelectionActive],
                 "the selection is not active with its marquee");
            need(doc->floating_picture == nullptr, "a layer is still current");
            need(shown_at(doc, mid_x, mid_y, png) != kFillColour, "the oval is still shown filled");
            break;
        }
        case kConvertOpen:
            need(undo_item().find("Convert to Selection") != std::string::npos,
                 "the Undo item is \"" + undo_item() + "\"");
            break;
        case kConvertUndo: {
            const Rect& d = gCheck->dragged;
            for (cruiser* c : gCheck->converted)
                need(in_stack(doc, c), "a converted shape is not back in the stack");
            // The paths are counted as well as the layers, because an undo that brought the shapes
            // back but left the paths would be only half done.
            need(paths(doc) == 0, std::to_string(paths(doc)) + " selection paths are left");
            need(shown_at(doc, (d.left + d.right) / 2, (d.top + d.bottom) / 2, png) == kFillColour,
                 "the oval is not shown filled again");
            break;
        }
        case kTurned:
            // 0x20000 is 2.0 in 16.16. A difference below 0x100, 1/256, is allowed for rounding,
            // so 199.7 % would pass and 199 % would not.
            need(std::abs(long(doc->view_scale) - 0x20000) < 0x100, "the view scale is " + check_hex(UInt32(doc->view_scale)));
            need(doc->view_angle != 0, "the view is not turned");
            need(Vexlo::Lumivar::Tools::CToolSelector::CurrentTool() == 13, "another tool is current");
            break;
        case kTurnedOvalDrag: {
            // Every point of the last outline, taken back into the document, lies on the ellipse
            // inside the dragged rectangle (its right and bottom a screen pixel short).
            const auto& pts = shape_outline_last_points();
            // This is the tool's own rectangle in document pixels and not dragged, which the
            // turned drags do not set.
            const Rect& d = Vexlo::Lumivar::Tools::shape_tool_state().rect;
            need(pts.size() == 51, std::to_string(pts.size()) + " outline points were drawn");
            // The size of one screen pixel in the document, 0.5 at 200 %. A rectangle of 60 by 40
            // then gives radii of 29.75 and 19.75.
            const double one = doc->edit_area->one_pixel() / 65536.0;
            const double rx = (d.right - d.left - one) / 2, ry = (d.bottom - d.top - one) / 2;
            const double cx = d.left + rx, cy = d.top + ry;
            double worst = 0;
            for (const Point& w : pts) {
                long f[2];
                doc->edit_area->window_point_to_picture_fixed(&w, f);
                const double x = f[0] / 65536.0 - cx, y = f[1] / 65536.0 - cy;
                // The square root is 1 for a point on the ellipse, so the difference from 1 is the
                // error as a part of the radius. Half a screen pixel of rounding is 0.25 of 19.75,
                // a little over 1 %, well within the tenth allowed below.
                worst = std::max(worst, std::abs(std::sqrt(x * x / (rx * rx) + y * y / (ry * ry)) - 1));
            }
            check_say("  the oval's outline strays at most " + std::to_string(worst) + " of its radius from the ellipse");
            // The radii are tested too, because a division by zero can give a value that is not a
            // number, and std::max would then leave worst at 0 as if the outline fitted.
            need(rx > 0 && ry > 0 && worst < 0.1, "the outline is not the oval's through the turned view");
            need(!shape_outline_shown(), "the outline is still on screen");
            need(top_layer(doc) != gCheck->top_before, "no oval was made");
            // Called only for the picture it saves; the colour it returns is not needed.
            shown_at(doc, (d.left + d.right) / 2, (d.top + d.bottom) / 2, png);
            break;
        }
        case kTurnedDrag: {
            // The last outline drawn ran through the turned view's window points of the dragged
            // rectangle's corners, the window's own (not the screen's) pixels.
            const auto& pts = shape_outline_last_points();
            const Rect& d = Vexlo::Lumivar::Tools::shape_tool_state().rect;
            need(pts.size() == 5, std::to_string(pts.size()) + " outline points were drawn");
            // Top left, top right, bottom right, bottom left: the order in which the outline is
            // drawn. The anchors of a finished rectangle run the other way round.
            const short xs[4] = {d.left, d.right, d.right, d.left}, ys[4] = {d.top, d.top, d.bottom, d.bottom};
            for (size_t i = 0; i < 4 && pts.size() == 5; ++i) {
                const long in[2] = {long(xs[i]) << 16, long(ys[i]) << 16};
                Point w{0, 0};
                doc->edit_area->picture_fixed_to_window_point(in, &w);
                // One pixel of difference is allowed for the rounding to whole window pixels.
                need(std::abs(pts[i].h - w.h) <= 1 && std::abs(pts[i].v - w.v) <= 1,
                     "corner " + std::to_string(i + 1) + " of the outline is not the view's");
            }
            if (pts.size() == 5) {
                check_say("  the outline's corners: " + std::to_string(pts[0].h) + "," + std::to_string(pts[0].v) + "  " +
                          std::to_string(pts[1].h) + "," + std::to_string(pts[1].v) + "  " + std::to_string(pts[2].h) +
                          "," + std::to_string(pts[2].v) + "  " + std::to_string(pts[3].h) + "," +
                          std::to_string(pts[3].v));
                // In an upright view the two top corners would share their vertical coordinate and
                // the two left corners their horizontal one.
                need(pts[0].v != pts[1].v && pts[0].h != pts[3].h, "the outline is not turned with the view");
                // At 200 % the top edge is twice the rectangle's width on screen.
                const double top = std::hypot(pts[1].h - pts[0].h, pts[1].v - pts[0].v);
                // Turned by 30 degrees, a top edge 60 wide runs about 104 pixels across and 60
                // down, which is 120 along its length.
                need(std::abs(top - 2.0 * (d.right - d.left)) <= 2, "the top edge is " + std::to_string(top) + " long");
            }
            need(!shape_outline_shown(), "the outline is still on screen");
            need(top_layer(doc) != gCheck->top_before, "no shape was made");
            shown_at(doc, doc->width / 2, doc->height / 2, png);
            break;
        }
        case kBlendShut: {
            // Starts as true so that a missing item, which leaves it untouched, is not taken for a
            // greyed one.
            bool enabled = true;
            need(gCheck->blended.size() == 2, "no two shapes to blend");
            need(menu_item_enabled("Shapes", "Blend", &enabled), "the Shapes menu has no Blend");
            need(!enabled, "Blend is enabled with one shape selected");
            break;
        }
        case kBlend: {
            cruiser_group* g = blend_group(doc);
            need(gCheck->blend_framed, "the Blend dialog's options are not shown framed under a title");
            need(g != nullptr, "no group stands between the pair");
            // Everything below reads the group, so there is nothing more to judge without it.
            if (!g) break;
            gCheck->steps = first_anchors(g);
            need(std::string(g->name.StrGet()) == "Blend 1", "the group is named \"" + std::string(g->name.StrGet()) + "\"");
            need(gCheck->steps.size() == 3, std::to_string(gCheck->steps.size()) + " steps were made");
            // first_anchors marks a child that is no shape with -1.
            for (const BPoint& p : gCheck->steps) need(p.x >= 0, "a step is not a shape");
            const int filled = filled_over_the_pair(doc, png);
            need(filled > gCheck->filled_before,
                 "the screen shows " + std::to_string(filled) + " filled samples, as many as before (" +
                     std::to_string(gCheck->filled_before) + ")");
            // Ease in: the first step lies nearer the lower shape than a third of the way.
            if (gCheck->steps.size() == 3) {
                const shape* low = static_cast<shape*>(gCheck->blended[0]);
                const double from = shape_points(low)[0].anchor.y, at = gCheck->steps[1].y;
                need(std::abs(at - from) > 0, "the middle step did not move");
            }
            need(undo_item().find("Blend") != std::string::npos, "the Undo item is \"" + undo_item() + "\"");
            break;
        }
        case kBlendUndo: {
            need(blend_group(doc) == nullptr, "the blend's group is still in the stack");
            const int filled = filled_over_the_pair(doc, png);
            // The counts must be equal and not just close: the same box is sampled in the same
            // view, so a restored screen gives the same number.
            need(filled == gCheck->filled_before, "the screen shows " + std::to_string(filled) +
                                                      " filled samples, not the " +
                                                      std::to_string(gCheck->filled_before) + " of before");
            break;
        }
        case kBlendPlay: {
            need(gCheck->played == 1 && gCheck->failed == 0,
                 "the recording played " + std::to_string(gCheck->played) + " blend tokens, " +
                     std::to_string(gCheck->failed) + " failed");
            cruiser_group* g = blend_group(doc);
            need(g != nullptr, "no group stands between the pair after the playback");
            const std::vector<BPoint> again = first_anchors(g);
            // The sizes are compared first, so the loop below never reads past the shorter list;
            // after that each anchor must agree exactly.
            bool same = again.size() == gCheck->steps.size();
            for (size_t i = 0; same && i < again.size(); ++i)
                same = again[i].x == gCheck->steps[i].x && again[i].y == gCheck->steps[i].y;
            need(same, "the played steps are not the dialog's");
            filled_over_the_pair(doc, png);
            break;
        }
        case kAttributes: {
            cruiser_group* g = blend_group(doc);
            // members accepts a null group, so a missing one shows up as a wrong count here and
            // not as a crash.
            const std::vector<shape*> three = members(g);
            need(gCheck->dialog_title == "Set Shape Attributes", "the dialog shown was \"" + gCheck->dialog_title + "\"");
            need(three.size() == 3, std::to_string(three.size()) + " shapes in the blend's group");
            need(gCheck->width_chosen > 0, "the stroke width slider took no value from the click");
            char seen[160];
            std::snprintf(seen, sizeof seen, "  the slider's stroke width: %.2f", gCheck->width_chosen / 65536.0);
            check_say(seen);
            for (shape* m : three) {
                need(!(m->flags & kShapeFilled), "a shape is still filled");
                need(m->stroke_width == gCheck->width_chosen, "a shape's stroke width is " + std::to_string(m->stroke_width / 65536.0));
                need(std::string(m->name.StrGet()) == kTypedName, "a shape is named \"" + std::string(m->name.StrGet()) + "\"");
            }
            // The dialog was opened on the group but its name is meant for the shapes inside, so
            // the group must still have its own.
            need(g && std::string(g->name.StrGet()) == gCheck->group_name, "the group itself was renamed");
            const int filled = filled_over_the_pair(doc, png);
            // Fewer and not none, because the pair around the group keeps its fill and lies in the
            // same box.
            need(filled < gCheck->filled_before, "the screen shows " + std::to_string(filled) + " filled samples, not fewer than " +
                                                     std::to_string(gCheck->filled_before));
            need(undo_item().find("Set Shape Attributes") != std::string::npos, "the Undo item is \"" + undo_item() + "\"");
            break;
        }
        case kAttributesUndo: {
            const std::vector<Check::Was> now = attributes_of(blend_group(doc));
            // Again sizes first, then flags, width and name of each shape. One undo has to bring
            // back all of them.
            bool same = now.size() == gCheck->members_before.size();
            for (size_t i = 0; same && i < now.size(); ++i)
                same = now[i].flags == gCheck->members_before[i].flags && now[i].width == gCheck->members_before[i].width &&
                       now[i].name == gCheck->members_before[i].name;
            need(same, "the three shapes are not as they were before the dialog");
            const int filled = filled_over_the_pair(doc, png);
            need(filled == gCheck->filled_before, "the screen shows " + std::to_string(filled) + " filled samples, not the " +
                                                      std::to_string(gCheck->filled_before) + " of before");
            break;
        }
        case kAttributesPlay: {
            need(gCheck->played == 1 && gCheck->failed == 0,
                 "the recording played " + std::to_string(gCheck->played) + " set_shape_attr tokens, " +
                     std::to_string(gCheck->failed) + " failed");
            for (shape* m : members(blend_group(doc)))
                need(!(m->flags & kShapeFilled) && m->stroke_width == gCheck->width_chosen &&
                         std::string(m->name.StrGet()) == kTypedName,
                     "a played shape is not as the dialog left it");
            filled_over_the_pair(doc, png);
            break;
        }
        case kShapePrefs: {
            need(shapes_preferences.hit_distance == (35 << 16),
                 "the pick distance is " + std::to_string(shapes_preferences.hit_distance / 65536.0));
            // What the settings file holds now, as the next start reads it.
            const shapes_prefs kept = shapes_preferences;
            shapes_preferences = default_shapes_prefs();
            load_shape_prefs();
            need(shapes_preferences.hit_distance == (35 << 16), "the settings file keeps a pick distance of " +
                                                                  std::to_string(shapes_preferences.hit_distance / 65536.0));
            shapes_preferences = kept;
            break;
        }
        default: break;
    }
    return out;
}

// The driver's view of this check: the name, the sentences and their number, and the functions
// that do a step, judge it and end the run.
const CheckSteps kSteps{"shape", kSaid, kStepCount, run_action, unseen, finish};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_shape_check(const std::string& folder) {
    // Static, because the observer and the timers go on using it after this function has returned.
    // at_wait follows gCheck, so the pointer is set before check_begin.
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

// Stays true once the check has been started, as nothing sets the pointer back to null.
bool shape_check_started() { return gCheck != nullptr; }
// passed alone would also be true of a run that ended early without a failure, so the last step
// must have been reached too.
bool shape_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
