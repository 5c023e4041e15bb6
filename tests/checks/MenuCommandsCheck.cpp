/*
 * Picks menu commands, presses a key and drags the mouse in the running program, one step at a
 * time, and tests the document or the screen afterwards. The step table pairs run, which carries
 * out a step, with unseen, which grabs the screen and returns what is missing; at_wait hands that
 * table to the shared stepping code. The steps depend on their order: a hide leaves its grab in
 * gShown for the show that follows, and the drag leaves gShape and gDragged for the conversion and
 * the undo.
 */
#include "tests/checks/MenuCommandsCheck.h"

#include <algorithm>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "commands/menus/MenuBars.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "palettes/classic/PaletteModel.h"
#include "platform/events/CarbonEvents.h"
#include "platform/events/EventInput.h"
#include "platform/events/KeyCodes.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/Menus.h"
#include "tests/checks/CheckSupport.h"

namespace {

enum {
    kNew,
    kHideToolbox,
    kShowToolbox,
    kHideBar,
    kShowBar,
    kLayer,
    kSelectContent,
    kRectTool,
    kRectDrag,
    kConvert,
    kUndo,
    kStepCount
};
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "Window > Hide Toolbox took the toolbox off the screen",
    "Window > Show Toolbox brought it back where it was",
    "Window > Hide Property Bar took the property bar off the screen",
    "Window > Show Property Bar brought it back where it was",
    "Layers > New Layer made a layer, and a block is painted into it",
    "Select > Select Layer Content selected the block's pixels and nothing around them",
    "the rectangle shape tool's key made it the current tool",
    "a drag drew a rectangle shape layer",
    "Shapes > Convert to Layer made the shape an image layer of the same place",
    "Edit > Undo gave the shape back",
};

constexpr short kToolbox = 1, kPropertyBar = 3;
// The block painted into the new layer, in picture pixels.
constexpr int kTop = 20, kBottom = 60, kLeft = 20, kRight = 60;
// The top byte is zero, which leaves the painted pixels opaque; it holds a layer pixel's
// transparency.
constexpr UInt32 kBlue = 0x2040C0;

CheckProgress* gCheck = nullptr;
ScreenPixels gShown;        // the grab before a palette is hidden
// Kept as a bare pointer, since the undo step asks for this very object and not for one like it.
cruiser* gShape = nullptr;  // the shape the drag drew
Rect gDragged{0, 0, 0, 0};  // its picture rectangle

// The Window menu's item that ends with the palette's name ("Show Toolbox" or "Hide Toolbox").
std::string window_item(const std::string& name) {
    // Items count from 1 and their text is a Pascal string, with its length in label[0]. For
    // "Toolbox", the item "Hide Toolbox" has 12 characters, so the comparison starts at 12 - 7 = 5
    // and matches. The wording follows the palette's state, so it is read afresh at each use.
    MenuRef menu = GetMenuInfo("MenuWindow|Window").menu;
    for (UInt16 i = 1; menu && i <= CountMenuItems(menu); ++i) {
        Str255 label;
        GetMenuItemText(menu, i, label);
        const std::string text(reinterpret_cast<const char*>(label + 1), label[0]);
        if (text.size() > name.size() &&
            text.compare(text.size() - name.size(), name.size(), name) == 0)
            return text;
    }
    return "Show " + name;
}

void pick(const std::string& title, const std::string& item) {
    if (!check_pick_menu(gCheck->answers, title, item))
        check_say("menu commands check: no menu \"" + title + "\" in the menu bar");
}

palette* bar(short number) { return CPaletteMgr::GetAt(number); }

// Asks for the bounds even of a hidden window, so the hide step can look at the place the palette
// left.
Rect bounds_of(short number) {
    Rect r{0, 0, 0, 0};
    if (palette* p = bar(number); p && p->window)
        GetWindowBounds(p->window, kWindowStructureRgn, &r);
    return r;
}

bool shown(short number) {
    palette* p = bar(number);
    return p && p->window && IsWindowVisible(p->window);
}

// How many of the grab's pixels inside the palette's rectangle differ from the earlier grab's.
double changed_within(const ScreenPixels& now, const Rect& r) {
    // Only pixels inside the rectangle and both grabs count, so a palette hanging over the
    // screen's edge is judged by its visible part. With 2,000 of 10,000 pixels differing the
    // result is 0.2; with none counted it is 0.
    long differ = 0, all = 0;
    for (int v = std::max<int>(r.top, 0); v < std::min<int>(r.bottom, now.height); ++v)
        for (int h = std::max<int>(r.left, 0); h < std::min<int>(r.right, now.width); ++h) {
            if (v >= gShown.height || h >= gShown.width) continue;
            ++all;
            if (now.at(h, v) != gShown.at(h, v)) ++differ;
        }
    return all ? double(differ) / double(all) : 0.0;
}

// Fills rows and columns 20 to 59 of the picture, moved by the layer's origin into its own
// coordinates. The kind is tested before the cast, and without an image layer nothing is painted.
void paint_layer(canvas* doc) {
    cruiser* c = doc->floating_picture;
    auto* l = c && c->kind == kCruiserPicture ? static_cast<layer*>(c) : nullptr;
    if (!l) return;
    std::vector<UInt32> row(size_t(kRight - kLeft), kBlue);
    for (int y = kTop; y < kBottom; ++y)
        RIP_pb_put(l->pd, short(y - l->origin_v), short(kLeft - l->origin_h), short(row.size()),
                   row.data());
    // The pixels went straight into the layer, so its cache must be marked stale and the view
    // redrawn.
    l->SetCacheDirty(true);
    if (document_services().invalidate_view) document_services().invalidate_view(doc, nullptr);
}

// In an 800 by 600 document the drag runs from (400, 300) through a halfway point to (600, 450).
// The events take global points, while gDragged keeps picture coordinates in Rect's order of top,
// left, bottom, right.
void drag_rectangle(canvas* doc) {
    const int x0 = doc->width / 2, y0 = doc->height / 2, x1 = doc->width * 3 / 4,
              y1 = doc->height * 3 / 4;
    const Point a = check_global_point(doc, x0, y0), b = check_global_point(doc, x1, y1);
    InjectMouse(kEventMouseDown, a.h, a.v);
    InjectMouse(kEventMouseDragged, short((a.h + b.h) / 2), short((a.v + b.v) / 2));
    InjectMouse(kEventMouseDragged, b.h, b.v);
    InjectMouse(kEventMouseUp, b.h, b.v);
    gDragged = {short(y0), short(x0), short(y1), short(x1)};
}

// The children form a ring with the document's own link as its head, so the link before the head
// is the last child. A head that points back at itself means there are no layers.
cruiser* top_layer(canvas* doc) {
    return doc->children.previous != &doc->children ? cruiser::FromLink(doc->children.previous)
                                                    : nullptr;
}

void run(canvas* doc, int step) {
    switch (step) {
        case kNew:
            pick("File", "New...");
            break;
        case kHideToolbox:
        case kHideBar:
            // The screen with the palette, to compare the grabs after the hide and the show with.
            GrabScreen(&gShown);
            pick("Window", window_item(step == kHideToolbox ? "Toolbox" : "Property Bar"));
            break;
        case kShowToolbox:
            pick("Window", window_item("Toolbox"));
            break;
        case kShowBar:
            pick("Window", window_item("Property Bar"));
            break;
        case kLayer:
            pick("Layers", "New Layer");
            break;
        case kSelectContent:
            pick("Select", "Select Layer Content");
            break;
        case kRectTool:
            InjectKey(kVK_ANSI_I, 'i', 0, true);
            InjectKey(kVK_ANSI_I, 'i', 0, false);
            break;
        case kRectDrag:
            drag_rectangle(doc);
            break;
        case kConvert:
            pick("Shapes", "Convert to Layer");
            break;
        case kUndo:
            pick("Edit", check_undo_item());
            break;
        default:
            break;
    }
}

// Returns the step's missed expectations as text. The grab is written before the switch, so the
// kLayer picture dates from before paint_layer puts in the block.
std::string unseen(canvas* doc, int step, const std::string& png) {
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    ScreenPixels screen;
    const bool grabbed = GrabScreen(&screen);
    if (grabbed) WritePixelsPNG(screen, png);
    switch (step) {
        case kNew:
            // Both palettes must start out visible, or the Window items would read Show and the
            // hide steps would do the opposite.
            need(shown(kToolbox) && shown(kPropertyBar),
                 "the toolbox or the property bar is not shown at start");
            break;
        case kHideToolbox:
        case kHideBar: {
            const short number = step == kHideToolbox ? kToolbox : kPropertyBar;
            const double changed = changed_within(screen, bounds_of(number));
            check_say(std::string(step == kHideToolbox ? "the toolbox's" : "the property bar's") +
                      " place changed in " + std::to_string(int(changed * 100)) +
                      " % of its pixels; the menu now offers \"" +
                      window_item(step == kHideToolbox ? "Toolbox" : "Property Bar") + "\"");
            need(!shown(number), "the palette is still shown");
            // Over 30 % of the place must differ once the palette is gone and under 5 % once it is
            // back, both against the grab taken just before the hide.
            need(changed > 0.3, "its place on the screen still shows it");
            break;
        }
        case kShowToolbox:
        case kShowBar: {
            const short number = step == kShowToolbox ? kToolbox : kPropertyBar;
            const double changed = changed_within(screen, bounds_of(number));
            check_say(std::string("back, ") + std::to_string(int(changed * 100)) +
                      " % of its pixels differ from the first grab");
            need(shown(number), "the palette is not shown");
            need(changed < 0.05, "it does not look as it did");
            break;
        }
        case kLayer:
            need(doc->floating_picture && doc->floating_picture->kind == kCruiserPicture,
                 "no new image layer");
            paint_layer(doc);
            break;
        case kSelectContent: {
            const bool inside = check_selected_at(doc, (kLeft + kRight) / 2, (kTop + kBottom) / 2);
            // The block's middle is (40, 40) and this point is (80, 40), 20 pixels beyond the
            // block's right edge at 60.
            const bool outside = check_selected_at(doc, kRight + 20, (kTop + kBottom) / 2);
            check_say(std::string("the block's middle is ") + (inside ? "" : "not ") +
                      "selected, the pixels right of it " + (outside ? "are" : "are not"));
            need(inside && !outside, "the selection is not the layer's content");
            break;
        }
        case kRectDrag:
            gShape = top_layer(doc);
            need(gShape && gShape->kind == kCruiserShape, "no shape layer on top");
            // The shape is marked as selected ahead of the conversion step, whose menu command is
            // given no other target.
            if (gShape) gShape->selected = 1;
            break;
        case kConvert: {
            cruiser* top = top_layer(doc);
            const bool image = top && top != gShape && top->kind == kCruiserPicture;
            check_say(std::string("the top layer is ") +
                      (image ? "an image layer" : "not an image layer") +
                      (top ? " named \"" + std::string(top->name.StrGet()) + "\"" : ""));
            need(image, "the shape was not converted");
            if (image) {
                const Rect& b = top->bounds;
                // The image may be larger than the drag, but smaller by at most one pixel a side:
                // for a drag from 400 to 600, left may be 401 and right 599.
                need(b.left <= gDragged.left + 1 && b.right >= gDragged.right - 1 &&
                         b.top <= gDragged.top + 1 && b.bottom >= gDragged.bottom - 1,
                     "the image layer does not cover the shape's place");
            }
            break;
        }
        case kUndo: {
            cruiser* top = top_layer(doc);
            check_say(std::string("after undo the top layer is ") +
                      (top == gShape ? "the shape again" : "not the shape"));
            need(top == gShape && top && top->kind == kCruiserShape,
                 "undo did not give the shape back");
            break;
        }
        // kRectTool has no test of its own; the drag after it shows whether the tool was taken.
        default:
            break;
    }
    return out;
}

void finish() { check_finish(*gCheck, "menu commands"); }

const CheckSteps kSteps{"menu", kSaid, kStepCount, run, unseen, finish};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_menu_commands_check(const std::string& folder) {
    // Static, because the waits use it after this function has returned. gCheck is set before
    // check_begin, since at_wait dereferences it.
    static CheckProgress check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

// A run that stopped early does not pass, and before the start gCheck is null and the answer is
// false.
bool menu_commands_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
