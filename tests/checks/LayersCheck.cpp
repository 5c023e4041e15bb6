/*
 * Drives the running program through one of two fixed sequences of steps and judges each from the
 * program's state and from a grab of the screen. A step number goes first to run or palette_run,
 * which injects the clicks, menu picks or commands, and then to unseen or palette_unseen, which
 * return what was missing, empty when nothing was. CheckSteps tables tie these functions together,
 * and at_wait advances them from the main loop's waits. The steps share one Check through gCheck,
 * where earlier steps leave pointers, colours and stack texts that later ones compare with. The
 * order of the steps therefore matters: moving one can break those after it.
 */
#include "tests/checks/LayersCheck.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "tests/checks/CheckSupport.h"
#include "tests/checks/SectionCheckSupport.h"
#include "app/startup/MainLoop.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/shapes/ShapeDefaults.h"
#include "framework/data/DataSourceRegistry.h"
#include "palettes/classic/Buttons.h"
#include "palettes/classic/PaletteMenus.h"
#include "palettes/panels/LayerAttributes.h"
#include "commands/table/CommandTable.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "palettes/classic/PaletteModel.h"
#include "palettes/classic/PaletteWindows.h"
#include "palettes/classic/ScoreCardPalettes.h"
#include "palettes/classic/Sliders.h"
#include "palettes/classic/UpdateTable.h"
#include "palettes/panels/LayerList.h"
#include "tools/cursor/CCursor.h"
#include "palettes/panels/LayersSection.h"
#include "palettes/panels/ThumbListSettings.h"
#include "palettes/panels/LayerTraversal.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "scripts/playback/Playback.h"
#include "scripts/sessions/RecordingSession.h"

namespace {

// The values are the order in which the steps run, and they index kSaid. The three undo steps take
// back group, move down and move to top in the reverse of the order they were done, since each
// undo names the latest change.
enum { kNew, kLayers, kRecord, kToTop, kDownOne, kGroup, kStop, kUndoGroup, kUndoDown, kUndoTop,
       kSelect, kPlay, kPlayed, kStepCount };
// Matched to the steps by position. The array is sized by kStepCount, so a step added without its
// sentence still compiles but leaves a null pointer at the end and shifts the sentences after the
// gap.
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "three image layers and a group holding a fourth, the bottom one current",
    "the record command started a recording",
    "Layers > Move to Top moved the current layer to the top",
    "Layers > Move Down One Layer moved it one down",
    "Layers > Group put it into a group of its own",
    "the record command ended the recording",
    "Edit > Undo took the group away",
    "Edit > Undo moved the layer back up",
    "Edit > Undo put the first order back",
    "a press on the bottom layer's row of the layer list made it current again",
    "Play in the script library started the recording",
    "the played recording gave the commands' order again",
};
// Typed into the dialog that appears when the recording is ended in kStop.
const char* const kScript = "Stacking";

// The palette's own check: the same document shown in the layers palette, then its rows made
// large and scrolled by clicks on its scroll bar; then clicks on the top shown row's eye box,
// lock box and name.
enum { kShow = kLayers + 1, kLarge, kScrollDown, kScrollPage, kScrollUp, kEye, kLock, kPick, kSmall, kUpOne, kUpTwo,
       // The palette sequence shares kNew and kLayers with the first one and starts its own
       // numbers after them, so the values overlap: kShow and kRecord are both 2. A step number
       // therefore means something only together with the table it belongs to.
       kFootClear, kWheelDown, kWheelUp, kPartialRow, kSelectTop, kShiftMiddle, kEyeHide, kEyeShow, kCloseGroup, kOpenGroup, kOpacity, kComposite, kCaution, kUndoComposite,
       // kReplay has to follow both undo steps: it shows that the recording brings opacity and
       // method back from the undone state. The method it leaves, Multiply, is also what
       // kUndoMerge expects to return to.
       kUndoOpacity, kReplay, kMergeMode, kUndoMerge, kCommandOverRow, kTransparency, kMaskSwitch, kDrag, kUndoDrag, kOptions,
       // The fourth and third rows are masked before the top one, so that where the top layer is
       // hidden the bottom layer's red shows through instead of their unpainted pixels.
       kPickFourth, kFourthMaskOn, kPickThird, kThirdMaskOn, kPickTopAgain, kMaskInverted, kMaskOff, kMaskOn, kAllForFloat, kFloatTop, kFeather, kUndoFeather, kDeleteButton,
       kUndoDelete, kShapeTool, kShapeDrag, kFill, kStroke, kAutoSelect, kAdjusterPick, kControlsRecorded,
       kOpenFlat, kBackToLayered, kNewAgain, kLargeAgain, kPaletteStepCount };
// Same order as the palette steps, with the two shared sentences first.
const char* const kPaletteSaid[kPaletteStepCount] = {
    "File > New made a document",
    "three image layers and a group holding a fourth, the bottom one current",
    "the layers palette shows the Layers section, top row first",
    "the large thumbnail mode made the rows 102 pixels high",
    "a click on the scroll bar's down arrow scrolled the list one row",
    "a click below the scroll bar's thumb scrolled it a page of rows",
    "a click on the scroll bar's up arrow scrolled it back one row",
    "a click on the top shown row's eye box hid its layer",
    "a click on its lock box locked the layer",
    "a click on its name made the layer the selected and current one",
    "the small thumbnail mode made the rows 38 pixels high",
    "a click on the scroll bar's up arrow scrolled the list up a row",
    "another brought the first row to the top",
    "the buttons at the section's foot show where they are and no row is drawn over them",
    "the wheel over the list scrolled it down a row and left the document's zoom",
    "the wheel the other way scrolled it back to the first row",
    "a click on the row the list's foot cuts chose that row's layer",
    "a click on the top layer's name selected it alone",
    "a shift-click on the fourth row's name added its layer",
    "a press in the top eye box let go on the fourth row hid the four rows alike",
    "the same drag showed the four rows again",
    "a click on the group's mark closed it",
    "another opened it again",
    "a click in the middle of the opacity slider made the selected layers half opaque",
    "the composite pop-up's Multiply darkened the top layer over what lies under it",
    "the Layers header's caution icon, shown for the brush on a multiplied layer, told why when clicked",
    "Edit > Undo Composite Method gave the top layer its first method",
    "Edit > Undo Layer Opacity made the layers opaque again",
    "the recorded pop-up and slider played back gave the same pixels",
    "setting current-merge-mode to alg_screen screened the top layer",
    "Edit > Undo Composite Method took the screen back",
    "with command held over the top layer's name the pointer shows the load-transparency cursor",
    "a command-click on the top layer's name loaded its transparency as the selection",
    "a click on the top layer's mask thumbnail switched painting to its layer mask",
    "a drag of the top layer's row to the fourth row moved it down the stack",
    "Edit > Undo Move Layer put it back",
    "a double click on the fourth row's name opened the answered options, renaming and moving its layer",
    "a click on the fourth row's name selected its layer alone",
    "the masking pop-up's On hid that layer's unpainted pixels",
    "a click on the third row's name selected its layer alone",
    "the masking pop-up's On hid that layer's too, showing the bottom layer under the top one",
    "a click on the top layer's name selected it alone again",
    "the masking pop-up's Inverted showed the top layer only where its own mask hides it",
    "its Off showed the whole layer",
    "its On showed the layer through its own mask",
    "Select > All selected the canvas",
    "Select > Float lifted the top layer's pixels into a layer with a path",
    "a click in the middle of the feather slider feathered the floated layer's edges",
    "Edit > Undo gave the floated layer its sharp edges again",
    "the Delete button deleted the floated layer",
    "Edit > Undo brought it back",
    "the rectangle shape tool was chosen",
    "a drag made a filled rectangle shape",
    "a click on the Fill check box emptied the shape",
    "a click in the middle of the stroke slider gave it a wide stroke",
    "a click on the Auto Select check box switched layer auto-selection on",
    "a layer adjuster click beside the shape picked the layer under it",
    "the recording holds the mask choice, the five masking changes, feather, fill, stroke and auto-select",
    "File > Open of a flat picture showed its one row in the palette at once",
    "the layered document picked from the Window menu showed its rows again",
    "File > New showed the new document's one row",
    "the large thumbnail mode made the rows 102 pixels high again, for the next run",
};

// State carried from step to step, on top of the progress, folder and answerer that CheckProgress
// holds. The pointers to layers, shape and documents are borrowed: the program owns what they
// point to.
struct Check : CheckProgress {
    std::string first, moved;  // the stack before the commands and after them
    // The bottom layer made in kLayers, which the recorded stacking commands work on.
    cruiser* current = nullptr;
    layer* top = nullptr;
    UInt32 plain = 0, multiplied = 0, faded = 0;  // the top layer's shown colour at each stage
    // The stack's text just before the row is dragged. kDrag must differ from it and kUndoDrag
    // must match it.
    std::string dragged_from;
    // Runs from the opacity click to just before the first undo, is played in kReplay, and is let
    // go in kMaskSwitch before the second recording starts.
    CheckRecording recording;
    CheckRecording controls;  // of the attribute controls, from the mask choice on
    UInt32 under = 0;        // what the right of the picture shows, where the top layer is masked
    UInt32 sharp = 0;        // the floated layer's edge before it is feathered
    UInt32 filled = 0;       // the shape's middle while filled
    UInt32 beside = 0;       // just outside the shape's left edge, before it has a stroke
    std::string floated;     // the floated layer's name
    std::string with_float;  // the stack holding it
    // The shape that was current after the drag. The fill and stroke steps compare it by address
    // with the document's current item before reading it.
    shape* rectangle = nullptr;
    canvas* layered = nullptr;  // the document of the layers, once another is opened over it
    canvas* flat = nullptr;
    Fixed scale = 0;  // the document's zoom before the wheel
};
// Null until begin sets it. The step functions use it without a test, so they may run only after
// begin.
Check* gCheck = nullptr;

// Marks the whole check as failed but stops nothing: later steps still run. Returning void lets
// other void functions leave with "return fail(...)".
void fail(const std::string& why) {
    gCheck->passed = false;
    check_say("layers check: " + why);
}

// Picks a menu item by its visible title and text, so a renamed menu or item fails here.
void pick(const std::string& title, const std::string& item) {
    if (!check_pick_menu(gCheck->answers, title, item)) fail("no menu \"" + title + "\" in the menu bar");
}

// Replaces the answerer, dropping answers still waiting and the log of what was asked. That is why
// kCaution can compare the log with a single alert. A reference from an earlier call is dead after
// this one.
DialogAnswerer& fresh_answers() {
    gCheck->answers = std::make_unique<DialogAnswerer>();
    return *gCheck->answers;
}

// The stack as names in list order, a group's members in brackets after it.
std::string stack_of(cruiser_group* g) {
    // For the layers made below, the text is "Bottom, Middle, Group 1 [Inner], Top": the lowest
    // layer comes first, the opposite of the layer list's rows.
    std::string out;
    // The children form a ring whose head sits in the group itself, so the walk ends on coming
    // back to the head. The null test covers a ring that has not been linked.
    for (queue* q = g->children.next; q && q != &g->children; q = q->next) {
        cruiser* c = cruiser::FromLink(q);
        out += (out.empty() ? "" : ", ") + std::string(c->name);
        // The kind is what makes the downcast valid. Groups inside groups nest their brackets.
        if (c->kind == kCruiserGroup) out += " [" + stack_of(static_cast<cruiser_group*>(c)) + "]";
    }
    return out;
}

// Makes a layer the size of the document and puts it at the end of the group's children, which is
// the top of the stack. Its pixels start with a top byte of 255, where paint writes 0 for opaque.
// On failure it returns null with nothing added to the group.
layer* add_layer(cruiser_group* into, canvas* doc, const char* name) {
    Rect r{0, 0, doc->height, doc->width};
    layer* l = make_floating_picture(doc, &r, 0xFF000000);
    if (!l) return nullptr;
    // The origin is where the pixel data's own corner lies in the document. If data_left were 4,
    // origin_h would be -4, and paint would find document column 0 at data column 0 - (-4) = 4.
    l->origin_h = short(-l->data_left);
    l->origin_v = short(-l->data_top);
    l->bounds = r;
    // Full opacity, the value kUndoOpacity expects to find again.
    l->opacity = 0xFFFF;
    l->name = TKVStringUTF8(name);
    // Joined to the group last, once position, opacity and name are set.
    into->AppendChild(l);
    return l;
}

// Opaque colour over the layer's part r.
void paint(layer* l, const Rect& r, UInt32 colour) {
    // A rectangle with right before left would give a negative width, which as size_t would be a
    // huge length; the max turns it into an empty row. The mask clears the top byte, making the
    // colour opaque.
    std::vector<UInt32> row(size_t(std::max(0, r.right - r.left)), colour & 0x00FFFFFF);
    // One row of colour is written again for each line. Document coordinates become data
    // coordinates by taking the origin away.
    for (short v = r.top; v < r.bottom; ++v)
        RIP_pb_put(l->pd, short(v - l->origin_v), short(r.left - l->origin_h), short(row.size()), row.data());
}

// Builds the stack from the bottom up: a red bottom layer, two unpainted ones, the second inside a
// group, and a top layer with a blue left half. It stops with false at the first failure, leaving
// what was already added in the document.
bool make_layers(canvas* doc) {
    layer* bottom = add_layer(doc, doc, "Bottom");
    if (!bottom || !add_layer(doc, doc, "Middle")) return false;
    // Red over the whole picture. The inverted mask step recognises it by red being more than
    // twice green: 0xE0 is 224 and twice 0x40 is 128.
    paint(bottom, Rect{0, 0, doc->height, doc->width}, 0xE04020);
    cruiser_group* group = make_empty_cruiser_group(nullptr, TKVStringUTF8("Group 1"));
    if (!group) return false;
    // Open, so that Inner has a row. The list then reads Top, Group 1, Inner, Middle, Bottom and
    // the canvas, rows 0 to 5, and the row numbers in the palette steps count on that.
    group->group_open = 1;
    doc->AppendChild(group);
    if (!add_layer(group, doc, "Inner")) return false;
    layer* top = add_layer(doc, doc, "Top");
    if (!top) return false;
    // Blue on the left half alone. Points at column 20 sample the painted half and points at three
    // quarters of the width the unpainted one.
    paint(top, Rect{0, 0, doc->height, short(doc->width / 2)}, 0x2040E0);
    gCheck->top = top;
    // The bottom layer is made current in both ways the program keeps, so the stacking commands
    // that follow act on it.
    set_floating_picture(doc, bottom);
    set_active_cruiser(bottom);
    gCheck->current = bottom;
    // Made here rather than by the layer commands, the layers are announced to a shown layer
    // list as those commands announce theirs.
    update_void_dispatcher(192, false);
    return true;
}

// A press on the item's row of the layer list, top row first.
void press_row(canvas* doc, cruiser* item) {
    // Hands the press straight to the list's own hit method with a made-up area, so it works
    // without the palette being on the screen.
    CFloThumbList list;
    const short h = list.GetItemHeight();
    const Rect area{0, 0, short(h * (list.GetDisplayableItemCount() + 1)), 200};
    for (short row = 0; row < list.GetDisplayableItemCount(); ++row) {
        const short index = list.GetFloatingPictureIndex(row);
        // A negative index marks a row that stands for no layer, such as the canvas's.
        if (index < 0 || get_indexed_floating_picture(index) != item) continue;
        // The middle of the row, measured from the first shown one. With rows of 38 pixels and no
        // scrolling, row 4 gives 4 * 38 + 19 = 171.
        const short v = short((row - list.GetStartIndex()) * h + h / 2);
        list.OnHit(nullptr, area, Point{v, 100}, 0, 0);
        return;
    }
    fail("the layer has no row in the layer list");
    (void)doc;
}

// The layer list drawn into a picture of its own, written beside the grabs; the eye pictures
// must have drawn into the eye boxes of the rows.
std::string draw_list(const std::string& png) {
    // Returns the names of what did not draw, or an empty string. The list is drawn at full
    // length, so rows that the palette would have to scroll to are looked at too.
    CFloThumbList list;
    const short h = list.GetItemHeight(), rows = short(list.GetDisplayableItemCount());
    const Rect area{0, 0, short(h * rows + 1), 220};
    GWorldPtr world = nullptr;
    if (NewGWorld(&world, 32, &area) != noErr || !world) return "no picture for the layer list";
    GrafPtr saved = CurrentPort();
    // The port is put back right after drawing; otherwise later drawing would go on into a picture
    // that is about to be disposed of.
    SetPort(world);
    // Drawn at a height of its own, the list keeps the palette's.
    const short palette_height = gnFloListHeight;
    list.OnDraw(nullptr, area);
    gnFloListHeight = palette_height;
    SetPort(saved);
    // Points into the offscreen picture, so its pixels must be copied out before DisposeGWorld
    // below.
    const PixMap* pm = *GetGWorldPixMap(world);
    ScreenPixels shot;
    shot.width = area.right;
    shot.height = area.bottom;
    int eyes = 0, label = 0;
    for (short v = 0; v < area.bottom; ++v)
        for (short x = 0; x < area.right; ++x) {
            const UInt32 p = GetPixel32(pm, x, v) & 0xFFFFFF;
            shot.pixels.push_back(p);
            // Counts dark pixels in the eye column, leaving out 4 pixels at the top and bottom of
            // each row so that the lines between rows do not count. The packed colour is compared
            // as one number, so its red byte decides first.
            if (x >= 3 && x < 17 && (v % h) >= 4 && (v % h) < h - 4 && p < 0x606060) ++eyes;
            // The last row is the canvas's; dark pixels to the right of its thumbnail are taken as
            // its label.
            if (v >= h * (rows - 1) && x > 60 && x < 180 && p < 0x606060) ++label;
        }
    DisposeGWorld(world);
    WritePixelsPNG(shot, png);
    check_say("  the layer list's " + std::to_string(rows) + " rows drawn into " + png);
    // The eyes are judged by their total, 10 dark pixels a row on average: six rows need 60.
    std::string out = eyes >= rows * 10 ? "" : "the rows' eyes";
    if (label < 10) out += std::string(out.empty() ? "" : ", ") + "the canvas row's label";
    return out;
}

// The layers palette's list and scroll bar, and where its window's content starts on the screen.
struct Shown {
    // Null when the palette or its objects cannot be found; callers test it before using its
    // rectangle.
    palette_obj* list = nullptr;
    scroll_bar_object* bar = nullptr;
    // The objects' rectangles are relative to the window's content. Adding this gives the screen
    // position that the injected mouse events need.
    Point origin{0, 0};
};
// The Layers section where the section palettes hold it; null while they are not built, and the
// section shows as a page of the sections palette.
score_card_object* layers_card() { return CScoreCardMgr::GetAt(kLayersSection); }

// With a section card, visible is not enough: a card folded shut shows its header but no rows.
bool layers_shown() {
    score_card_object* card = layers_card();
    return card ? score_card_visible(card) && !card->closed : layers_section_visible();
}

// Looks everything up anew on each call, since the palette may be moved, resized or rebuilt
// between steps. It serves both layouts: a card among the section palettes, or a page of the
// sections palette.
Shown shown_palette() {
    Shown out;
    score_card_object* card = layers_card();
    palette* p = card ? card->owner : layers_section_palette();
    TQueue* objects = card ? &card->objects : p && p->current_state ? &p->current_state->objects : nullptr;
    // Leaves list and bar null and the origin at 0, 0.
    if (!p || !objects) return out;
    out.list = get_qdraw_rect_object(192);
    // Walks the ring of palette objects and picks out scroll bars by type. There is no break, so
    // with several the last one is kept.
    for (TQueue* e = objects->next; e != objects; e = e->next)
        if (auto* bar = dynamic_cast<scroll_bar_object*>(static_cast<palette_obj*>(e))) out.bar = bar;
    get_palette_location(p, out.origin);
    return out;
}

// A click on the palette's scroll bar at (h, v) of its bounds; v < 0 counts from its bottom.
void click_bar(short h, short v) {
    // The steps use v = 7 for the up arrow, -7 for the down arrow and -24 for the shaft just above
    // the down arrow, which scrolls by a page.
    Shown s = shown_palette();
    if (!s.bar || !s.bar->control) return fail("the layers palette has no scroll bar");
    const Rect& r = s.bar->rect;
    // Point takes v before h, here and in the other clicks.
    check_click(Point{short(s.origin.v + (v < 0 ? r.bottom + v : r.top + v)), short(s.origin.h + r.left + h)});
}

// A click on the list's top shown row at (h, v) of the row.
void click_row(short h, short v) {
    // h and v count from the list's top left corner, so whichever row is scrolled to the top is
    // hit.
    Shown s = shown_palette();
    if (!s.list) return fail("the layers palette has no layer list");
    const Rect& r = s.list->rect;
    check_click(Point{short(s.origin.v + r.top + v), short(s.origin.h + r.left + h)});
}

// The layer on the list's row (counted from 0).
cruiser* row_layer(short row) {
    // Counts from the document's first row, not the first shown one, so the two agree only while
    // the list is unscrolled. Null for a row without a layer.
    const short index = CFloThumbList().GetFloatingPictureIndex(row);
    return index < 0 ? nullptr : get_indexed_floating_picture(index);
}

// The layer on the list's top shown row.
cruiser* top_shown() {
    // The scroll position is itself a row number, so it goes straight into the row lookup.
    CFloThumbList list;
    const short index = list.GetFloatingPictureIndex(list.GetStartIndex());
    return index < 0 ? nullptr : get_indexed_floating_picture(index);
}

// The dark pixels the screen shows in the eye box of the list's shown row.
int eye_ink(const ScreenPixels& screen, const Shown& s, short row, short h) {
    const Rect& r = s.list->rect;
    int dark = 0;
    for (short v = short(r.top + 1 + row * h + 3); v < r.top + 1 + (row + 1) * h - 3; ++v)
        for (short x = short(r.left + 3); x < r.left + 19; ++x) {
            // Points off the screen are skipped, so a row outside the grab counts as having no
            // eye.
            const int gh = s.origin.h + x, gv = s.origin.v + v;
            if (gh >= 0 && gv >= 0 && gh < screen.width && gv < screen.height && (screen.at(gh, gv) & 0xFFFFFF) < 0x606060)
                ++dark;
        }
    return dark;
}

// What the screen shows of the palette's list: every row on it has its eye drawn, each row's
// label is its layer's name (the canvas's "Canvas"), and the rows past the document's last are
// empty.
std::string palette_shows(const ScreenPixels& screen) {
    // Returns the misses joined by commas, empty when the rows are as expected. An empty grab
    // counts as a miss in itself.
    if (screen.pixels.empty()) return "a screen grab";
    Shown s = shown_palette();
    if (!s.list) return "the layer list in the palette";
    CFloThumbList list;
    const Rect& r = s.list->rect;
    const short h = list.GetItemHeight();
    // Whole rows that fit once the list's two edge lines are taken off: a list 402 pixels high
    // holds 400 / 102 = 3 large rows. A row cut by the foot is left out.
    const short room = short((r.bottom - r.top - 2) / h);
    // Rows left from the scroll position on. With six rows scrolled to row 2, four remain, so a
    // room of 3 gives 3.
    const short rows = short(std::min<int>(room, list.GetDisplayableItemCount() - list.GetStartIndex()));
    std::string out, labels;
    // Past the last row the eye column must stay under 10 dark pixels, which catches rows left
    // behind from an earlier drawing.
    for (short row = rows; row < room; ++row)
        if (eye_ink(screen, s, row, h) >= 10) out += (out.empty() ? "" : ", ") + ("row " + std::to_string(row + 1) + " empty");
    for (short row = 0; row < rows; ++row) {
        const int dark = eye_ink(screen, s, row, h);
        if (dark < 10) out += (out.empty() ? "" : ", ") + ("the eye of row " + std::to_string(row + 1));
        // Filled as a Pascal string, its length in the first byte. Zeroing it makes an untouched
        // buffer read as an empty label.
        unsigned char text[64] = {0};
        const Point mid{short(r.top + row * h + h / 2), short(r.left + 60)};
        // The label is read through the tool tip of a point in the row. It goes into the log line
        // below; the result returned rests on the eyes.
        list.ToolTipText(r, mid, text);
        labels += (labels.empty() ? "" : ", ") + std::string(reinterpret_cast<char*>(text + 1), text[0]);
    }
    check_say("  the palette shows the rows " + labels + " from row " + std::to_string(list.GetStartIndex() + 1) +
              ", " + std::to_string(h) + " pixels high");
    return out;
}


// A flat picture of its own, written beside the grabs.
std::string flat_picture() {
    // Returns the path even when writing failed, with the check then already marked as failed.
    ScreenPixels p;
    p.width = 64;
    p.height = 48;
    p.pixels.assign(size_t(p.width * p.height), 0x3060C0);
    const std::string path = gCheck->folder + "/Flat.png";
    if (!WritePixelsPNG(p, path)) fail("no flat picture could be written");
    return path;
}

// Carries out one step of the first sequence, or one of the two shared steps of the palette
// sequence. Nothing is judged here beyond whether the action could be made.
void run(canvas* doc, int step) {
    switch (step) {
        case kNew: pick("File", "New..."); break;
        case kLayers:
            if (!make_layers(doc)) fail("the layers could not be made");
            // Taken before any stacking command, as the order that the last undo must bring back.
            gCheck->first = stack_of(doc);
            break;
        // The same command starts a recording here and ends it in kStop.
        case kRecord: execute_command("MenuScriptsPal|Record_Script", CMDParams{}); break;
        case kToTop: pick("Layers", "Move to Top"); break;
        case kDownOne: pick("Layers", "Move Down One Layer"); break;
        case kGroup: pick("Layers", "Group"); break;
        case kStop:
            // The answer is put in place before the command, because the command brings up the
            // dialog that asks for the script's name.
            fresh_answers().Then(TypedAnswer({{3, kScript}}, 1));
            execute_command("MenuScriptsPal|Record_Script", CMDParams{});
            break;
        // The Edit menu names what each undo takes back.
        case kUndoGroup: pick("Edit", "Undo Group"); break;
        case kUndoDown: pick("Edit", "Undo Move Down One Layer"); break;
        case kUndoTop: pick("Edit", "Undo Move to Top"); break;
        // The recorded commands act on the current layer, so the bottom one has to be current
        // again before they are played back.
        case kSelect: press_row(doc, gCheck->current); break;
        case kPlay:
            fresh_answers().PressButton(AskKind::Dialog, 1);
            execute_command("MenuScriptsPal|Playback_Script", CMDParams{});
            break;
        // kPlayed does nothing of its own; it judges the stack once the playback has ended.
        default: break;
    }
}

// Grabs the screen, logs the stack and returns what the step should have brought about but did
// not. The grab is for people to look at: the tests here read the program's state.
std::string unseen(canvas* doc, int step, const std::string& png) {
    ScreenPixels screen;
    if (GrabScreen(&screen)) WritePixelsPNG(screen, png);
    const std::string now = stack_of(doc);
    const std::string current = doc->floating_picture ? std::string(doc->floating_picture->name) : "none";
    check_say("  the stack: " + now + "; current: " + current);
    // The stack as the step before left it, which lets the move steps tell that something changed.
    // It outlives the call and is renewed at the end of each one.
    static std::string before;
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    switch (step) {
        case kLayers: {
            need(now == "Bottom, Middle, Group 1 [Inner], Top", "the four layers and the group");
            // Drops the four characters of ".png" to name a second picture beside the grab:
            // "a.png" gives "a-list.png".
            const std::string list = draw_list(png.substr(0, png.size() - 4) + "-list.png");
            need(list.empty(), list);
            break;
        }
        case kRecord: need(full_recording, "a recording"); break;
        case kToTop:
            // The text must end in ", Bottom", which is 8 characters. "Middle, Group 1 [Inner],
            // Top, Bottom" is 36 long and the match starts at 28 = 36 - 8.
            need(now != before && now.rfind(", Bottom") == now.size() - 8, "the layer at the top end");
            break;
        case kDownOne: need(now != before, "a move"); break;
        case kGroup:
            need(containing_group_of(gCheck->current) != nullptr, "the layer in a group");
            // The order after all three commands, which the playback has to reach again.
            gCheck->moved = now;
            break;
        case kStop: need(!full_recording, "the recording ended"); break;
        case kUndoTop: need(now == gCheck->first, "the first order"); break;
        case kSelect: need(doc->floating_picture == gCheck->current, "the bottom layer current"); break;
        // A short playback may be over before this is judged, so either a running one or its
        // finished result will do.
        case kPlay: need(global_pbs != nullptr || now == gCheck->moved, "a playback"); break;
        case kPlayed: need(global_pbs == nullptr && now == gCheck->moved, "the commands' order"); break;
        default: break;
    }
    before = now;
    return out;
}

Point mid(const Rect& r) { return Point{short((r.top + r.bottom) / 2), short((r.left + r.right) / 2)}; }

// With no palette found the origin is 0, 0 and the point comes back unchanged.
Point local_to_global(Point p) {
    const Shown s = shown_palette();
    return Point{short(s.origin.v + p.v), short(s.origin.h + p.h)};
}

// A click on the list's shown row k at h across it (and v down it, the row's middle when 0).
void click_row_at(short k, short h, UInt32 modifiers = 0, short v = 0) {
    // Row k counts from the first shown row. A v of 0 stands for the middle of the row, so the
    // row's very first line cannot be asked for.
    Shown s = shown_palette();
    if (!s.list) return fail("the layers palette has no layer list");
    const short rh = CFloThumbList().GetItemHeight();
    const Point at{short(s.origin.v + s.list->rect.top + k * rh + (v ? v : rh / 2)), short(s.origin.h + s.list->rect.left + h)};
    // Press and release carry the same modifiers, as if the key were held throughout the click.
    InjectMouse(kEventMouseDown, at.h, at.v, modifiers);
    InjectMouse(kEventMouseUp, at.h, at.v, modifiers);
}

// A press on shown row from at h, dragged to row to and let go there.
void drag_rows(short from, short to, short h) {
    // Injects a press, a move through the rows between and a release, so that the list's tracking
    // sees the pointer pass over them and not jump.
    Shown s = shown_palette();
    if (!s.list) return fail("the layers palette has no layer list");
    const short rh = CFloThumbList().GetItemHeight();
    const short x = short(s.origin.h + s.list->rect.left + h);
    auto y = [&](short k) { return short(s.origin.v + s.list->rect.top + k * rh + rh / 2); };
    InjectMouse(kEventMouseDown, x, y(from));
    // Moves to the lower edge of each row passed. From row 0 to 3 with 38-pixel rows, the pointer
    // goes from 19 to 38, 76 and 114, and then to 133, the middle of row 3.
    for (short k = from; k != to; k = short(k + (to > from ? 1 : -1))) InjectMouse(kEventMouseDragged, x, short(y(k) + rh / 2));
    InjectMouse(kEventMouseDragged, x, y(to));
    InjectMouse(kEventMouseUp, x, y(to));
}

// Finds the first object of the palette that has both the type T and the given name, in either
// palette layout. Null when the palette is not built or has no such object. The name is a Pascal
// string, hence the length byte and the offset of one.
template <typename T>
T* palette_object(const char* name) {
    score_card_object* card = layers_card();
    palette* p = card ? card->owner : layers_section_palette();
    TQueue* objects = card ? &card->objects : p && p->current_state ? &p->current_state->objects : nullptr;
    if (!objects) return nullptr;
    for (TQueue* e = objects->next; e != objects; e = e->next)
        if (auto* o = dynamic_cast<T*>(static_cast<palette_obj*>(e));
            o && std::string(reinterpret_cast<const char*>(o->name + 1), o->name[0]) == name)
            return o;
    return nullptr;
}
popup_object* composite_popup() { return palette_object<popup_object>("Composite"); }
slider_object* opacity_slider() { return palette_object<slider_object>("Opacity"); }


// The named pop-up of the palette, its item picked from the menu its click shows.
void pick_popup(const char* name, const char* item) {
    // The choice is put in place before the click, since the click opens the menu that asks for
    // it.
    fresh_answers().PickPopUpItem({item});
    if (popup_object* p = palette_object<popup_object>(name)) check_click(local_to_global(mid(p->record.item_rect)));
    else fail(std::string("the layers palette has no ") + name + " pop-up");
}

// A click in the middle of the named slider's bar.
void click_slider(const char* name) {
    // The bar's rectangle is kept in the slider's legacy part, so a slider without one cannot be
    // clicked and counts as missing.
    if (slider_object* o = palette_object<slider_object>(name); o && o->legacy)
        check_click(local_to_global(mid(o->legacy->bar_rect)));
    else
        fail(std::string("the layers palette has no ") + name + " slider");
}

void click_check_box(const char* name) {
    // Six pixels in from the left, which lands on the box and not on its label.
    if (auto* c = palette_object<check_box_object>(name))
        check_click(local_to_global(Point{short((c->rect.top + c->rect.bottom) / 2), short(c->rect.left + 6)}));
    else
        fail(std::string("the layers palette has no ") + name + " check box");
}

// The colour the document window shows at a picture point (white when off the screen).
UInt32 shown_at(canvas* doc, const ScreenPixels& screen, int x, int y) {
    return check_shown_pixel(screen, doc, x, y, 0xFFFFFF);
}

std::string hex(UInt32 v) {
    // At least six digits, more when the value needs them; it prints shape flags as well as
    // colours.
    char t[16];
    std::snprintf(t, sizeof t, "%06X", unsigned(v));
    return t;
}

UInt32 screen_at(const ScreenPixels& screen, Point at) {
    // A point off the screen reads as white. In kFootClear, which needs something other than
    // white, that makes the step fail.
    if (at.h < 0 || at.v < 0 || at.h >= screen.width || at.v >= screen.height) return 0xFFFFFF;
    return screen.at(at.h, at.v) & 0xFFFFFF;
}
// Shifts of 16, 8 and 0 give red, green and blue: channel(0xE04020, 8) is 0x40.
int channel(UInt32 c, int shift) { return int((c >> shift) & 0xFF); }
// A high darkest channel means close to white, and a low lightest one close to black; the mask
// thumbnail's test uses them that way.
int darkest(UInt32 c) { return std::min({channel(c, 16), channel(c, 8), channel(c, 0)}); }
int lightest(UInt32 c) { return std::max({channel(c, 16), channel(c, 8), channel(c, 0)}); }
// Two shown colours alike but for rounding.
bool near(UInt32 a, UInt32 b) {
    // Up to 6 apart in each channel still passes: 0x2040E0 and 0x2346DA differ by 3, 6 and 6 and
    // are alike, while a difference of 7 in one channel is enough to part them.
    for (int shift : {16, 8, 0})
        if (std::abs(channel(a, shift) - channel(b, shift)) > 6) return false;
    return true;
}

// A missing pop-up gives "nothing", which matches none of the expected texts and so fails the
// comparison.
std::string popup_text(const char* name) {
    popup_object* p = palette_object<popup_object>(name);
    if (!p) return "nothing";
    unsigned char text[256] = {0};
    p->GetString(text);
    return std::string(reinterpret_cast<char*>(text + 1), text[0]);
}
std::string slider_readout(const char* name) {
    slider_object* o = palette_object<slider_object>(name);
    return o ? o->readout(true) : std::string("nothing");
}
// A missing check box counts as off, the same as an unticked one.
bool check_box_on(const char* name) {
    auto* c = palette_object<check_box_object>(name);
    return c && c->GetBool();
}

// Carries out one step of the palette sequence, mostly through real mouse events so that the
// palette's own hit testing is what gets tried.
void palette_run(canvas* doc, int step) {
    switch (step) {
        case kShow: {
            // The section palettes show the Layers section by default: Show Layers brings it
            // back only if it is hidden, and its triangle opens it if it was left closed.
            score_card_object* card = layers_card();
            // Three states are told apart: hidden goes through the Window menu, shown but folded
            // gets a click on its triangle, and open needs nothing. Picking the menu item on a
            // shown palette might hide it.
            if (card ? !score_card_visible(card) : !layers_section_visible()) {
                pick("Window", "Show Layers");
            } else if (card && card->closed) {
                Point origin{0, 0};
                get_palette_location(card->owner, origin);
                const Rect t = card->triangle_rect();
                check_click(Point{short(origin.v + (t.top + t.bottom) / 2), short(origin.h + (t.left + t.right) / 2)});
            }
            break;
        }
        case kLarge:
        case kLargeAgain: execute_command("MenuLayers|Large_Thumbnail_Layer", CMDParams{}); break;
        case kScrollDown: click_bar(7, -7); break;
        // Far enough up to miss the down arrow, yet below the thumb.
        case kScrollPage: click_bar(7, -24); break;
        case kScrollUp: click_bar(7, 7); break;
        // Eight pixels in lies in the eye column that eye_ink reads.
        case kEye: click_row(8, short(CFloThumbList().GetItemHeight() / 2)); break;
        case kLock: {
            // The lock box: 16 pixels in from the row's right and bottom edges, 14 square.
            Shown s = shown_palette();
            // With a missing list the width is 0, and click_row then reports the list itself.
            const short width = s.list ? short(s.list->rect.right - s.list->rect.left) : 0;
            // The box reaches from 16 to 2 pixels from each edge, so 10 from the right and 9 from
            // the bottom lie near its middle.
            click_row(short(width - 10), short(CFloThumbList().GetItemHeight() - 9));
            break;
        }
        case kPick: click_row(60, short(CFloThumbList().GetItemHeight() / 2)); break;
        case kSmall: execute_command("MenuLayers|Small_Thumbnail_Layer", CMDParams{}); break;
        case kUpOne:
        case kUpTwo: click_bar(7, 7); break;
        case kFootClear: break;  // the screen as it is
        case kWheelDown:
        case kWheelUp: {
            Shown sh = shown_palette();
            if (!sh.list) return fail("the layers palette has no layer list");
            const Point at = local_to_global(mid(sh.list->rect));
            // Noted before the wheel turns, since a wheel event that reached the document would
            // change its zoom.
            gCheck->scale = doc->view_scale;
            // The pointer is brought over the list first, so the wheel acts where it points.
            InjectMouse(kEventMouseMoved, at.h, at.v);
            InjectWheel(at.h, at.v, step == kWheelDown ? -1 : 1);
            break;
        }
        // Row 4 is cut by the list's foot, so its middle may be out of sight; 5 pixels down is
        // still on the part that shows.
        case kPartialRow: click_row_at(4, 60, 0, 5); break;
        case kSelectTop: click_row_at(0, 60); break;
        // The modifier bit 0x200 is shift; the command key's is 0x100, used further down.
        case kShiftMiddle: click_row_at(3, 60, 0x200); break;
        case kEyeHide:
        // The first row pressed sets the state for the rows dragged over, and they are not flipped
        // one by one. Inner was already hidden by kEye and has to stay so in kEyeHide; kEyeShow
        // then brings it back for the masking steps.
        case kEyeShow: drag_rows(0, 3, 8); break;
        case kCloseGroup:
        case kOpenGroup: click_row_at(1, 30); break;
        case kComposite: {
            fresh_answers().PickPopUpItem({"Multiply"});
            if (popup_object* p = composite_popup()) check_click(local_to_global(mid(p->record.item_rect)));
            else fail("the layers palette has no composite pop-up");
            break;
        }
        case kCaution: {
            // The brush covers with the default compositing: on a multiplied layer its
            // section's header warns, and the icon says why.
            score_card_object* card = layers_card();
            // Prepared even when the icon is not there; palette_unseen reports the missing icon
            // and the missing alert.
            fresh_answers().PressButton(AskKind::Alert, 1);
            if (card && card->caution_shown()) {
                Point origin{0, 0};
                get_palette_location(card->owner, origin);
                const Rect c = card->caution_rect();
                check_click(Point{short(origin.v + (c.top + c.bottom) / 2), short(origin.h + (c.left + c.right) / 2)});
            }
            break;
        }
        case kOpacity:
            // Started before the click so that the recording holds both this change and the
            // composite method chosen in the next step.
            if (!check_start_recording(gCheck->recording, gCheck->folder)) fail("no recording could be started");
            if (slider_object* o = opacity_slider(); o && o->legacy)
                check_click(local_to_global(mid(o->legacy->bar_rect)));
            else fail("the layers palette has no opacity slider");
            break;
        case kUndoComposite:
            // Ended before the undo, so that the undo does not become part of what is played back.
            // The false leaves the recording for kReplay to use.
            check_end_recording(gCheck->recording, false);
            pick("Edit", "Undo Composite Method");
            break;
        case kUndoOpacity: pick("Edit", "Undo Layer Opacity"); break;
        case kReplay:
            // The first function picks out tokens 6 and 98 for playing; the second is told of each
            // result and fails the check for one that did not play.
            check_play_recording(gCheck->recording, [](short token) { return token == 6 || token == 98; },
                                 [](short token, bool played) {
                                     if (!played) fail("token " + std::to_string(token) + " did not play");
                                 });
            break;
        case kMergeMode:
            // The cast gives null both for a source that is not registered and for one holding
            // another type, so either ends in the same failure.
            if (auto* source = dynamic_cast<Vexlo::Lumivar::Framework::DataSource<std::wstring>*>(
                    Vexlo::Lumivar::Framework::DataSourceRegistry::instance()->find("current-merge-mode")))
                source->setValue(L"alg_screen");
            else
                fail("no \"current-merge-mode\" source");
            break;
        case kUndoMerge: pick("Edit", "Undo Composite Method"); break;
        case kCommandOverRow: {
            Shown s = shown_palette();
            if (!s.list) return fail("the layers palette has no layer list");
            const short rh = CFloThumbList().GetItemHeight();
            // A move with the command key held and no button down, since the cursor has to change
            // before any click.
            InjectMouse(kEventMouseMoved, short(s.origin.h + s.list->rect.left + 60),
                        short(s.origin.v + s.list->rect.top + rh / 2), 0x100);
            break;
        }
        case kTransparency: click_row_at(0, 60, 0x100); break;
        case kMaskSwitch: {
            layer* t = gCheck->top;
            // The mask is made directly, over the layer's whole bounds, so that the palette has a
            // mask thumbnail to click.
            if (!t || !initialize_layer_mask(t, t->bounds, t->bounds, 255)) {
                fail("the top layer's mask could not be made");
                break;
            }
            mask_list_reset();
            // The first recording has been played by now, so it is let go. The second starts
            // before the thumbnail is clicked, so that the mask choice is in it.
            check_end_recording(gCheck->recording, true);
            if (!check_start_recording(gCheck->controls, gCheck->folder)) fail("no recording could be started");
            const short h = CFloThumbList().GetItemHeight();
            // Measured in a row placed at 0, 0, which makes the result relative to the row's
            // corner, as click_row_at wants. The click goes 2 pixels inside the thumbnail.
            const Rect m = CFloThumbList().GetLayerMaskThumbnailRect(t, Rect{0, 0, h, 180});
            click_row_at(0, short(m.left + 2), 0, short(m.top + 2));
            break;
        }
        case kDrag:
            // Must be taken before the drag, while the old order still stands.
            gCheck->dragged_from = stack_of(doc);
            drag_rows(0, 3, 60);
            break;
        case kUndoDrag: pick("Edit", "Undo Move Layer"); break;
        case kOptions:
            // Typed into the options dialog: the new name, then 12 and 8, which kOptions looks for
            // as the layer's top and left. The two clicks on the same spot below make the double
            // click that opens it.
            fresh_answers().Then(TypedAnswer({{3, "Renamed"}, {4, "12"}, {5, "8"}}, 1));
            click_row_at(3, 60);
            click_row_at(3, 60);
            break;
        case kPickFourth: click_row_at(3, 150); break;
        case kPickThird: click_row_at(2, 150); break;
        case kPickTopAgain: click_row_at(0, 150); break;
        case kMaskOff: pick_popup("Masking", "Off"); break;
        case kMaskInverted: pick_popup("Masking", "Inverted"); break;
        // These three make the same choice in the same pop-up; which layer it changes depends on
        // the pick step before it.
        case kFourthMaskOn:
        case kThirdMaskOn:
        case kMaskOn: pick_popup("Masking", "On"); break;
        case kAllForFloat: pick("Select", "All"); break;
        case kFloatTop: pick("Select", "Float"); break;
        case kFeather: click_slider("Feather"); break;
        case kUndoFeather:
        // Asks for the undo item's present text instead of spelling it out.
        case kUndoDelete: pick("Edit", check_undo_item()); break;
        case kDeleteButton:
            if (auto* b = palette_object<mini_btn_object>("Delete")) check_click(local_to_global(mid(b->rect)));
            else fail("the layers palette has no Delete button");
            break;
        case kShapeTool:
            // Filled and stroked in colours of their own, unlike anything under the shape.
            if (shape_defaults) {
                shape_defaults->flags |= kShapeFilled | kShapeStroked;
                shape_defaults->fill_color = 0x30C030;
                shape_defaults->stroke_color = 0xE0E020;
            }
            execute_command("Toolbox|Rectangular_Shape", CMDParams(0, 0, true));
            break;
        case kShapeDrag: {
            // The shape covers the middle of the picture, from 0.3 to 0.7 of its width and height.
            // Later probes rely on this: the centre lies inside it and 5 pixels left of the 0.3
            // column lies just outside.
            const Point a = check_global_point(doc, check_column(doc, 0.3), check_row(doc, 0.3));
            const Point b = check_global_point(doc, check_column(doc, 0.7), check_row(doc, 0.7));
            check_drag(a, b);
            break;
        }
        case kFill: click_check_box("Fill"); break;
        case kStroke: click_slider("Stroke"); break;
        case kAutoSelect: click_check_box("Auto Select"); break;
        case kAdjusterPick:
            execute_command("Toolbox|Layer_Adjuster", CMDParams(0, 0, true));
            // A tenth of the width in and half way down: left of the shape, yet still in the left
            // half of the picture.
            check_click(check_global_point(doc, check_column(doc, 0.1), check_row(doc, 0.5)));
            break;
        // Ended but kept, because palette_unseen still has to read its tokens.
        case kControlsRecorded: check_end_recording(gCheck->controls, false); break;
        case kOpenFlat: {
            // Remembered before another document comes to the front, since doc will be a different
            // one in the following steps.
            gCheck->layered = doc;
            const std::string path = flat_picture();
            pick("File", "Open...");
            gCheck->answers->OpenFiles({path});
            break;
        }
        case kBackToLayered:
            // The flat picture is still in front here. Keeping it lets kNewAgain tell the new
            // document from it and lets finish clear its changed flag.
            gCheck->flat = doc;
            if (gCheck->layered) pick("Window", std::string(gCheck->layered->getFileName()));
            break;
        case kNewAgain: pick("File", "New..."); break;
        // Meant for kNew and kLayers. A palette step numbered 2 to 12 with no case above would
        // fall through to run and do that function's step of the same number, which is why even
        // kFootClear has an empty case.
        default: run(doc, step); break;
    }
}

// Judges a palette step, mixing the program's state with colours read from the screen grab. The
// two shared steps go to unseen, whose own numbers from kShow on mean something else.
std::string palette_unseen(canvas* doc, int step, const std::string& png) {
    if (step < kShow) return unseen(doc, step, png);
    ScreenPixels screen;
    if (GrabScreen(&screen)) WritePixelsPNG(screen, png);
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    // Steps after which the drawn rows are read back from the grab as well, at the end of the
    // function.
    const bool rows_read = step == kShow || step == kLarge || step == kScrollUp || step == kSmall ||
                           step == kOpenGroup || step == kOptions || step == kUndoDelete || step == kOpenFlat || step == kBackToLayered ||
                           step == kNewAgain;
    switch (step) {
        case kShow: {
            need(layers_shown(), "the layers palette's window");
            Str255 title{};
            if (score_card_object* card = layers_card())
                std::memcpy(title, card->name, std::min<size_t>(sizeof title, sizeof card->name));
            else if (palette* p = layers_section_palette())
                GetWTitle(p->window, title);
            need(std::string(reinterpret_cast<char*>(title + 1), title[0]) == "Layers", "the title \"Layers\"");
            break;
        }
        case kLarge:
        case kLargeAgain: need(CFloThumbList().GetItemHeight() == 102, "rows of 102 pixels"); break;
        case kScrollDown: need(doc->first_visible_row == 1, "the second row at the top"); break;
        // Down one row from 0 to 1, a page of two rows to 3, then up one to 2. The eye, lock and
        // name clicks that follow therefore land on the third row, Inner.
        case kScrollPage: need(doc->first_visible_row == 3, "the fourth row at the top"); break;
        case kScrollUp: need(doc->first_visible_row == 2, "the third row at the top"); break;
        case kEye: need(top_shown() && top_shown()->IsHidden(), "the top shown layer hidden"); break;
        case kLock: need(top_shown() && (top_shown()->flags & kCruiserLocked), "the top shown layer locked"); break;
        case kPick:
            need(top_shown() && top_shown()->selected && doc->floating_picture == top_shown(),
                 "the top shown layer selected and current");
            break;
        case kSmall: need(CFloThumbList().GetItemHeight() == 38, "rows of 38 pixels"); break;
        case kUpOne: need(doc->first_visible_row == 1, "the second row at the top"); break;
        case kUpTwo: need(doc->first_visible_row == 0, "the first row at the top"); break;
        case kFootClear: {
            // Between two of the foot's buttons the section's own ground shows, not a row's
            // white: the rows end at the list's foot, the buttons are drawn where they are.
            auto* a = palette_object<mini_btn_object>("Move to Bottom");
            auto* b = palette_object<mini_btn_object>("Group");
            Shown sh = shown_palette();
            need(a && b && sh.list, "the foot's buttons and the list");
            // The miss is already noted above; leaving here keeps the null pointers from being
            // used below.
            if (!a || !b || !sh.list) break;
            // Half way between the right edge of one button and the left edge of the next, where
            // neither button draws.
            const Point gap{short((a->rect.top + a->rect.bottom) / 2), short((a->rect.right + b->rect.left) / 2)};
            const UInt32 ground = screen_at(screen, local_to_global(gap));
            check_say("  between the foot's buttons the screen shows " + hex(ground) + "; the list ends at " +
                      std::to_string(sh.list->rect.bottom) + ", the buttons start at " + std::to_string(a->rect.top));
            need(ground != 0xFFFFFF, "no row drawn between the foot's buttons");
            need(a->rect.top >= sh.list->rect.bottom, "the buttons below the list");
            break;
        }
        case kWheelDown:
        case kWheelUp: {
            const short want = step == kWheelDown ? 1 : 0;
            need(doc->first_visible_row == want, want ? "the second row at the top" : "the first row at the top");
            need(doc->view_scale == gCheck->scale, "the document's zoom as it was");
            break;
        }
        case kPartialRow: {
            // The list is back at its first row after kWheelUp, so row 4 of the document is also
            // the fifth shown row: the bottom layer.
            cruiser* c = row_layer(4);
            need(c && c->selected && doc->floating_picture == c, "the fifth row's layer selected and current");
            break;
        }
        case kSelectTop: {
            cruiser* t = gCheck->top;
            short count = 0;
            floating_picture_selection(nullptr, &count, nullptr);
            need(t && t->selected && count == 1 && doc->floating_picture == t, "the top layer alone selected and current");
            // The undimmed blue, sampled in the painted half, against which the opacity step is
            // compared.
            gCheck->plain = shown_at(doc, screen, 20, 20);
            check_say("  the top layer shows " + hex(gCheck->plain));
            break;
        }
        case kShiftMiddle: {
            short count = 0;
            floating_picture_selection(nullptr, &count, nullptr);
            cruiser* m = CFloThumbList().GetFloatingPictureIndex(3) >= 0
                             ? get_indexed_floating_picture(CFloThumbList().GetFloatingPictureIndex(3))
                             : nullptr;
            need(count == 2 && m && m->selected && gCheck->top->selected, "the top and fourth rows selected");
            break;
        }
        case kEyeHide:
        case kEyeShow: {
            std::string states;
            bool uniform = true;
            // Top, Group 1, Inner and Middle. They must agree in state, so one row that the drag
            // missed is enough to fail.
            for (short k = 0; k < 4; ++k) {
                const short index = CFloThumbList().GetFloatingPictureIndex(k);
                cruiser* o = index >= 0 ? get_indexed_floating_picture(index) : nullptr;
                if (!o) continue;
                states += (states.empty() ? "" : ", ") + std::string(o->name) + (o->IsHidden() ? " hidden" : " shown");
                uniform = uniform && o->IsHidden() == (step == kEyeHide);
            }
            check_say("  the four rows: " + states);
            need(uniform, step == kEyeHide ? "the four rows hidden" : "the four rows shown");
            break;
        }
        case kCloseGroup:
        case kOpenGroup: {
            cruiser* g = containing_group_of(get_indexed_floating_picture(2));
            // The group stays on row 1 whether open or closed, since only the Top row lies above
            // it.
            const short index = CFloThumbList().GetFloatingPictureIndex(1);
            cruiser* group = index >= 0 ? get_indexed_floating_picture(index) : nullptr;
            need(group && group->kind == kCruiserGroup && bool(group->group_open) == (step == kOpenGroup),
                 step == kOpenGroup ? "the group open" : "the group closed");
            (void)g;
            break;
        }
        case kOpacity: {
            gCheck->faded = shown_at(doc, screen, 20, 20);
            const UInt16 o = gCheck->top->opacity;
            check_say("  the top layer's opacity " + std::to_string(o) + ", shown " + hex(gCheck->faded) +
                      "; the slider reads " + (opacity_slider() ? opacity_slider()->readout(true) : std::string("none")) +
                      "; " + check_undo_item());
            // Full opacity is 0xFFFF, so a click in the middle gives about 0x8000. The range from
            // 0x6000 to 0xA000 leaves room for where exactly the click falls on the bar.
            need(o > 0x6000 && o < 0xA000, "the top layer half opaque");
            need(gCheck->faded != gCheck->plain, "the top layer's pixels changed");
            break;
        }
        case kComposite:
            // Seen with half opacity and Multiply together, the state the playback has to
            // reproduce.
            gCheck->multiplied = shown_at(doc, screen, 20, 20);
            check_say("  the top layer's method " + std::to_string(gCheck->top->composite_method) + ", shown " +
                      hex(gCheck->multiplied) + "; " + check_undo_item());
            need(gCheck->top->composite_method == 11, "the top layer multiplied");
            need(gCheck->multiplied != gCheck->faded, "the top layer's pixels changed again");
            break;
        case kCaution: {
            score_card_object* card = layers_card();
            std::string asked;
            if (gCheck->answers)
                for (const Asked& a : gCheck->answers->asked()) asked += (asked.empty() ? "" : ", ") + a.title;
            check_say(std::string("  the caution icon ") + (card && card->caution_shown() ? "shows" : "does not show") +
                      "; a click on it asked " + (asked.empty() ? "nothing" : asked));
            need(card && card->caution_shown(), "the caution icon in the Layers header");
            // The titles asked are joined by commas, so a second question would make the text
            // differ and fail as well.
            need(asked == "note alert 226", "the caution's alert");
            break;
        }
        case kUndoComposite:
            check_say("  " + check_undo_item());
            need(gCheck->top->composite_method == 0, "the top layer's first method");
            break;
        case kUndoOpacity: {
            check_say("  the top layer's opacity " + std::to_string(gCheck->top->opacity));
            need(gCheck->top->opacity == 0xFFFF, "the top layer opaque");
            break;
        }
        case kReplay: {
            const UInt32 now = shown_at(doc, screen, 20, 20);
            check_say("  played back: method " + std::to_string(gCheck->top->composite_method) + ", opacity " +
                      std::to_string(gCheck->top->opacity) + ", shown " + hex(now));
            need(gCheck->top->composite_method == 11 && gCheck->top->opacity > 0x6000 && gCheck->top->opacity < 0xA000,
                 "the recorded method and opacity");
            // Compared exactly, without the tolerance of near: the same method and opacity over
            // the same layers have to give the same pixel.
            need(now == gCheck->multiplied, "the same pixels as before");
            break;
        }
        case kMergeMode: need(gCheck->top->composite_method == 12, "the top layer screened"); break;
        // Back to Multiply and not to the first method, because the playback left the layer
        // multiplied.
        case kUndoMerge: need(gCheck->top->composite_method == 11, "the top layer multiplied again"); break;
        case kCommandOverRow:
            need(Vexlo::Lumivar::CCursor::current() == 407, "the cursor asked is " + std::to_string(Vexlo::Lumivar::CCursor::current()) + ", not 407");
            need(Vexlo::Lumivar::CCursor::current_image() == 407, "the load-transparency cursor has no image");
            break;
        case kTransparency: {
            UInt32 inside = 0, outside = 0;
            RIP_pb_get(doc->pd, 20, 20, 1, &inside);
            RIP_pb_get(doc->pd, 20, short(doc->width - 20), 1, &outside);
            need((inside >> 24) == 0 && (outside >> 24) == 255, "the top layer's opaque half selected");
            break;
        }
        case kMaskSwitch: {
            need(layer_mask::IsLayerMaskSelected(gCheck->top, doc), "the top layer's mask chosen for painting");
            // On the screen: the mask's white thumbnail beside the layer's, its box inset (painting
            // goes to the mask), the layer's box raised.
            const Shown sh = shown_palette();
            if (!sh.list) break;
            const Rect& r = sh.list->rect;
            // The first row as drawn, inside the list's edge lines; the thumbnail rectangles are
            // then in the palette's own coordinates.
            const Rect row0{short(r.top + 1), short(r.left + 1), short(r.top + CFloThumbList().GetItemHeight()), short(r.right - 1)};
            const Rect t = CFloThumbList().GetLayerThumbnailRect(gCheck->top, row0);
            const Rect m = CFloThumbList().GetLayerMaskThumbnailRect(gCheck->top, row0);
            // One height for both box samples, taken at the left edges of the two thumbnails,
            // where their boxes are drawn.
            const short v = short((m.top + m.bottom) / 2);
            const UInt32 inside = screen_at(screen, local_to_global(mid(m)));
            const UInt32 mask_box = screen_at(screen, local_to_global(Point{v, m.left}));
            const UInt32 layer_box = screen_at(screen, local_to_global(Point{v, t.left}));
            check_say("  the mask thumbnail shows " + hex(inside) + ", its box " + hex(mask_box) + ", the layer's box " +
                      hex(layer_box));
            need(darkest(inside) >= 0xE0, "a white mask thumbnail");
            need(lightest(mask_box) < 0x20, "the mask thumbnail's inset box");
            // The layer's box has to be dark grey, from 0x30 to 0x5F, which sets it apart from the
            // mask's nearly black one below 0x20.
            need(lightest(layer_box) >= 0x30 && lightest(layer_box) < 0x60, "the layer thumbnail's raised box");
            break;
        }
        case kDrag:
            check_say("  dragged from: " + gCheck->dragged_from);
            need(stack_of(doc) != gCheck->dragged_from, "a new place for the top layer");
            break;
        case kUndoDrag: need(stack_of(doc) == gCheck->dragged_from, "the first place"); break;
        case kOptions: {
            const short index = CFloThumbList().GetFloatingPictureIndex(3);
            cruiser* m = index >= 0 ? get_indexed_floating_picture(index) : nullptr;
            if (m) check_say("  the fourth row: " + std::string(m->name) + " at " + std::to_string(m->bounds.top) + ", " +
                             std::to_string(m->bounds.left));
            // 12 and 8 are the numbers typed into the dialog in palette_run.
            need(m && std::string(m->name) == "Renamed" && m->bounds.top == 12 && m->bounds.left == 8,
                 "the fourth row's layer renamed and moved");
            need(gCheck->answers && gCheck->answers->failures().empty(), "the options dialog answered");
            break;
        }
        case kPickFourth:
        case kPickThird:
        case kPickTopAgain: {
            cruiser* want = step == kPickTopAgain ? static_cast<cruiser*>(gCheck->top) : row_layer(step == kPickThird ? 2 : 3);
            short count = 0;
            floating_picture_selection(nullptr, &count, nullptr);
            need(want && count == 1 && want->selected && doc->floating_picture == want, "that layer alone selected and current");
            check_say("  the picture shows " + hex(shown_at(doc, screen, 20, 20)) + " and " +
                      hex(shown_at(doc, screen, doc->width * 3 / 4, 20)) + "; the masking pop-up shows " + popup_text("Masking"));
            // No masking has been switched on yet for the layer just picked, so the pop-up must
            // have followed the selection and show Off.
            need(popup_text("Masking") == "Off", "the masking pop-up showing Off");
            break;
        }
        case kFourthMaskOn:
        case kThirdMaskOn:
        case kMaskOff:
        case kMaskInverted:
        case kMaskOn: {
            // Gives null for a group or when nothing is current; both are reported as a missing
            // image layer.
            auto* t = dynamic_cast<layer*>(doc->floating_picture);
            if (!t) {
                need(false, "a current image layer");
                break;
            }
            // One point in the half painted blue on the top layer, one in its unpainted half.
            const UInt32 left = shown_at(doc, screen, 20, 20), right = shown_at(doc, screen, doc->width * 3 / 4, 20);
            const std::string shown = popup_text("Masking");
            check_say("  " + std::string(t->name) + ": own mask " + std::to_string(t->layer_flags[kLayerOwnMaskUsed]) +
                      ", inverted " + std::to_string(t->layer_flags[kLayerOwnMaskInverted]) + "; shown " + hex(left) + " and " +
                      hex(right) + "; the pop-up shows " + shown + "; " + check_undo_item());
            // The numbers get_item_mask_value gives: 0 for Off, 1 for Inverted and 2 for On.
            const short mode = step == kMaskOff ? 0 : step == kMaskInverted ? 1 : 2;
            need(get_item_mask_value() == mode, "the layer's masking " + std::to_string(mode));
            need(shown == (step == kMaskOff ? "Off" : step == kMaskInverted ? "Inverted" : "On"), "the pop-up showing the choice");
            if (step == kFourthMaskOn) need(t == row_layer(3), "the fourth row's layer current");
            if (step == kThirdMaskOn) need(t == row_layer(2), "the third row's layer current");
            // Under the top layer the bottom one's red now shows wherever the top one is masked.
            if (step == kMaskInverted) {
                // Inverted runs before Off and On so that this red is known to them. Inverted must
                // show it on the left, Off on neither side, and On only on the right, where the
                // top layer has no paint.
                gCheck->under = left;
                need(channel(left, 16) > 2 * channel(left, 8) && !near(left, right), "the bottom layer's red on the left alone");
            }
            if (step == kMaskOff) need(!near(left, gCheck->under) && !near(right, gCheck->under), "the whole top layer");
            if (step == kMaskOn) need(!near(left, gCheck->under) && near(right, gCheck->under), "the painted half alone");
            break;
        }
        case kFloatTop: {
            cruiser* f = doc->floating_picture;
            auto* p = dynamic_cast<picture*>(f);
            // The floated item must be a new picture, not the top layer itself, and its frisket
            // queue must hold something: that is the path.
            need(f && f != gCheck->top && f->kind == kCruiserPicture && p && p->friskets.next && !emptyqueue(&p->friskets),
                 "a floated image layer with a path, current");
            if (f) gCheck->floated = std::string(f->name);
            // Taken with the floated layer in place, for the undo of its deletion to match.
            gCheck->with_float = stack_of(doc);
            // Two lines below the top of the picture at a quarter of its width: inside the blue
            // half but close to the layer's upper edge, where a feather fades it.
            gCheck->sharp = shown_at(doc, screen, doc->width / 4, 2);
            check_say("  floated: " + gCheck->floated + ", its edge shows " + hex(gCheck->sharp) + "; the feather slider reads " +
                      slider_readout("Feather"));
            break;
        }
        case kFeather:
        case kUndoFeather: {
            auto* p = dynamic_cast<picture*>(doc->floating_picture);
            const UInt32 edge = shown_at(doc, screen, doc->width / 4, 2);
            // The feather is a fixed point number with 16 bits of fraction, so dividing by 65536
            // gives pixels; 25 pixels are stored as 1638400.
            check_say("  the floated layer's feather " + std::to_string(p ? p->feather / 65536.0 : -1.0) + " pixels, its edge shows " +
                      hex(edge) + "; the slider reads " + slider_readout("Feather") + "; " + check_undo_item());
            if (step == kFeather) {
                // A click in the middle of the bar is expected to give about 25 pixels, and 20 to
                // 30 is accepted.
                need(p && p->feather >= 20 * 65536 && p->feather <= 30 * 65536, "a feather of about 25 pixels");
                need(!near(edge, gCheck->sharp), "the edge faded");
            } else {
                need(p && p->feather == 0 && slider_readout("Feather") == "0px", "no feather, shown on the slider");
                need(near(edge, gCheck->sharp), "the sharp edge again");
            }
            break;
        }
        case kDeleteButton:
            check_say("  the stack: " + stack_of(doc));
            need(stack_of(doc).find(gCheck->floated) == std::string::npos, "the floated layer gone");
            break;
        case kUndoDelete: need(stack_of(doc) == gCheck->with_float, "the floated layer back in its place"); break;
        case kShapeDrag: {
            auto* sh = dynamic_cast<shape*>(doc->floating_picture);
            need(sh && sh->kind == kCruiserShape && (sh->flags & kShapeFilled), "a filled shape, current");
            gCheck->rectangle = sh;
            gCheck->filled = shown_at(doc, screen, doc->width / 2, doc->height / 2);
            // Five pixels outside the shape's left edge before the stroke is widened. kStroke
            // needs this point to change colour, so the stroke must reach at least that far out.
            gCheck->beside = shown_at(doc, screen, check_column(doc, 0.3) - 5, doc->height / 2);
            check_say("  the shape's middle shows " + hex(gCheck->filled) + ", beside its edge " + hex(gCheck->beside) +
                      "; Fill " + (check_box_on("Fill") ? "on" : "off"));
            need(check_box_on("Fill"), "the Fill check box on");
            break;
        }
        case kFill:
        case kStroke: {
            shape* sh = gCheck->rectangle;
            // The address is compared before the shape is read, so a different current item ends
            // the step here.
            if (!sh || doc->floating_picture != sh) {
                need(false, "the shape current");
                break;
            }
            const UInt32 middle = shown_at(doc, screen, doc->width / 2, doc->height / 2);
            const UInt32 beside = shown_at(doc, screen, check_column(doc, 0.3) - 5, doc->height / 2);
            check_say("  the shape's flags " + hex(sh->flags) + ", stroke " + std::to_string(sh->stroke_width / 65536.0) +
                      " pixels; its middle shows " + hex(middle) + ", beside its edge " + hex(beside) +
                      "; the stroke slider reads " + slider_readout("Stroke") + "; " + check_undo_item());
            // Asked in both steps: widening the stroke must not fill the shape again.
            need(!(sh->flags & kShapeFilled) && !check_box_on("Fill"), "the shape and its check box unfilled");
            need(!near(middle, gCheck->filled), "the shape's middle emptied");
            if (step == kStroke) {
                need((sh->flags & kShapeStroked) && sh->stroke_width >= 20 * 65536 && sh->stroke_width <= 30 * 65536,
                     "a stroke of about 25 pixels");
                need(!near(beside, gCheck->beside), "the stroke beside the edge");
            }
            break;
        }
        case kAutoSelect:
            need(auto_select_layer_on() && check_box_on("Auto Select"), "auto-selection and its check box on");
            break;
        case kAdjusterPick: {
            const std::string now = doc->floating_picture ? std::string(doc->floating_picture->name) : "none";
            check_say("  picked: " + now);
            // The floated layer was brought back by kUndoDelete, and its name was noted when it
            // was made.
            need(now == gCheck->floated, "the floated layer under the click picked (the top layer is masked there)");
            break;
        }
        case kControlsRecorded: {
            std::string said;
            int masking = 0, mask_choice = 0, feather = 0, fill = 0, width = 0, auto_select = 0;
            for (const auto& [token, flags] : check_recorded_tokens(gCheck->controls)) {
                said += (said.empty() ? "" : " ") + std::to_string(token);
                // Adds one when both conditions hold. The five expected are On for the fourth and
                // third rows, then Inverted, Off and On for the top layer.
                masking += token == 99 && flags == 1;
                mask_choice += token == 282;
                feather += token == 97;
                fill += token == 210;
                width += token == 213;
                // Token 6 is counted only when the low byte of its flags is 126.
                auto_select += token == 6 && (flags & 0xFF) == 126;
            }
            // The tokens have been read, so the recording can now be let go.
            check_end_recording(gCheck->controls, true);
            check_say("  recorded tokens: " + said);
            need(mask_choice == 1, "one mask choice");
            need(masking == 5, "five masking changes");
            need(feather == 1 && fill == 1 && width == 1 && auto_select == 1, "the feather, fill, stroke and auto-select");
            break;
        }
        case kOpenFlat:
        case kNewAgain: {
            // In kOpenFlat the flat pointer is still null, so the first comparison decides; in
            // kNewAgain the new document must differ from both earlier ones.
            need(doc != gCheck->layered && doc != gCheck->flat, "another document in front");
            // The canvas's own row, with no layers above it.
            need(CFloThumbList().GetDisplayableItemCount() == 1, "the new document's one row");
            break;
        }
        case kBackToLayered: need(doc == gCheck->layered, "the layered document in front"); break;
        default: break;
    }
    // The three clicks on the top shown row log its state, so a failure can be read from the
    // output.
    if (step >= kEye && step <= kPick) {
        cruiser* c = top_shown();
        check_say(std::string("  the top shown row: ") + (c ? std::string(c->name) : "none") +
                  (c && c->IsHidden() ? ", hidden" : "") + (c && (c->flags & kCruiserLocked) ? ", locked" : "") +
                  (c && c->selected ? ", selected" : ""));
    }
    if (rows_read) {
        const std::string shows = palette_shows(screen);
        need(shows.empty(), shows);
    }
    return out;
}

// The first sequence leaves both pointers null, and the loop then does nothing.
void finish() {
    // The documents behind the front one end unchanged too, so that quitting asks nothing.
    for (canvas* c : {gCheck->layered, gCheck->flat})
        if (c) c->changed = false;
    check_finish(*gCheck, "layers");
}

// A step is judged once the playback it started has played to its end.
bool playing() { return global_pbs != nullptr; }
// The last two fields are given here alone: playing holds back the judging of a step while a
// playback runs, which kPlay and kPlayed need.
const CheckSteps kSteps{"layers", kSaid, kStepCount, run, unseen, finish, -1, playing};
const CheckSteps kPaletteSteps{"layers", kPaletteSaid, kPaletteStepCount, palette_run, palette_unseen, finish};
const CheckSteps* gSteps = &kSteps;

// Called for the main loop's waits, so the program handles the injected events between steps as it
// would a user's.
void at_wait(const EventRecord&) { check_steps_wait(*gCheck, *gSteps); }

void begin(const std::string& folder, const CheckSteps& steps) {
    // Static because at_wait goes on using it long after this function has returned. A second
    // start would find the first one's values still in it, so one run of the program is meant for
    // one check.
    static Check check;
    // Both pointers are set before at_wait is handed over, as it reads them without a test.
    gCheck = &check;
    gSteps = &steps;
    check_begin(check, folder, at_wait);
}

}  // namespace

void start_layers_check(const std::string& folder) { begin(folder, kSteps); }

void start_layers_palette_check(const std::string& folder) {
    static const char* const kModes[] = {"none", "small", "medium", "large"};
    // The thumbnail mode outlasts a run: the last palette step leaves the rows large. Logging it
    // at the start shows whether the mode was kept.
    const short mode = GetFloaterMenuMode();
    check_say("layers check: the layer list's thumbnails start " +
              std::string(mode >= 0 && mode <= 3 ? kModes[mode] : "unknown"));
    begin(folder, kPaletteSteps);
}

bool layers_check_started() { return gCheck != nullptr; }
// No failure is not enough: the last step must have been reached too, so a check that stopped half
// way does not count as passed.
bool layers_check_passed() { return gCheck && gCheck->passed && gCheck->step == gSteps->count; }
