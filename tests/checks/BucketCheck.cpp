/*
 * Tries the paint bucket on a painted ring: a plain click, a dragged limit, fills inside and
 * outside a selection, a channel and a layer, most of them followed by an undo. From the main
 * loop's waits, check_steps_wait gets the step table; run_action sends the mouse, key or menu
 * input and unseen reads the pixels back from the canvas, layer, channel and screen. The pixels
 * stored before the first click are what the later fills and undos are compared with, until the
 * layer step stores new ones. A fill therefore has to be undone before the next one starts.
 */
#include "tests/checks/BucketCheck.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "app/startup/AppleEventHandlers.h"
#include "app/hosts/BrushEngineHost.h"
#include "tests/checks/CheckSupport.h"
#include "app/startup/MainLoop.h"
#include "commands/legacy/LegacyOperations.h"
#include "commands/table/CommandTable.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "editing/fill/PaintBucket.h"
#include "editing/selection/SelectionCommands.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/selection/SelectionState.h"
#include "platform/ae/AppleEvents.h"
#include "platform/core/Ticks.h"
#include "platform/events/EventInput.h"
#include "platform/events/KeyCodes.h"
#include "platform/system/Processes.h"
#include "tests/support/platform/Answerer.h"
#include "platform/tablet/TabletEvents.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/MenuTracking.h"
#include "platform/ui/Menus.h"
#include "tools/selector/ToolSelector.h"
#include "window/document/EditArea.h"

namespace {

// Words with red, green and blue in the low three bytes. The fill has no red and much green
// (0xC0), which is how it is recognised on the screen.
constexpr UInt32 kPaper = 0x00FFFFFF, kRing = 0x00202080, kFill = 0x0000C040;
constexpr UInt32 kCelRing = 0x00A02020;  // the layer's ring, told apart from the canvas's on screen
constexpr int kInset = 12;  // the ring's distance from the picture's edge
constexpr int kDrag = 10;   // picture pixels the limit drag goes right and down
constexpr int kHalfSide = 20;  // the rectangular selection reaches this far from the middle

// A value is also the place of the step's sentence in kSaid. The canvas and layer fills are
// followed by opening the Edit menu and then by the undo; a fill put in without its undo would
// spoil the stored pixels for the steps after it.
enum {
    kNew, kPaint, kTool, kClick, kOpen, kUndo, kDragClick, kOpenAgain, kUndoDrag,
    kSelectAll, kSelectedClick, kOpenThird, kUndoSelected, kRectSelect, kOutsideClick, kOpenOutside,
    kUndoOutside, kSelectAllAgain, kChannelClick, kLayer, kCelClick,
    kOpenFourth, kUndoCel, kStepCount
};
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "the canvas is painted with a ring and shown",
    "the paint bucket is the current tool",
    "a click inside the ring filled the region inside it with the current colour",
    "the Edit menu names the paint bucket",
    "Edit > Undo: every pixel of the canvas is back",
    "a dragged click filled only within its limit",
    "the Edit menu names the paint bucket",
    "Edit > Undo: every pixel is back again",
    "Select > All selected the canvas",
    "a click inside the rectangular selection filled all of it, the ring too",
    "the Edit menu names the paint bucket",
    "Edit > Undo: every pixel is back once more",
    "the rectangular selection tool's key and a drag selected a rectangle about the middle",
    ("the paint bucket's key and a click outside the rectangle filled the whole canvas outside it, "
     "the ring too, and left the rectangle as it was"),
    "the Edit menu names the paint bucket",
    "Edit > Undo: every pixel is back after the fill outside",
    "Select > All selected the canvas again",
    "with a new channel selected, a click fills the channel within the selection, not the pixels",
    "a transparent layer with a ring on it is current and the bucket fills cels",
    "a cel click filled the layer's transparent inside of its ring, opaque, and left the canvas",
    "the Edit menu names the paint bucket",
    "Edit > Undo: the layer's inside is transparent again",
};

// The state that outlives a step. planes and centre_shown are set at the first click and again at
// the cel click, and the undo steps in between rely on the first pair staying as it was.
struct Check : CheckProgress {
    std::vector<UInt32> planes;  // the painted canvas's colours
    UInt32 centre_shown = 0;     // the screen at the click before the fill
    user_mask* channel = nullptr;
    layer* cel = nullptr;
    std::vector<UInt32> cel_planes;  // the layer's pixels before the cel click
};
Check* gCheck = nullptr;

void (&say)(const std::string&) = check_say;
// Clears passed and logs the reason, but does not leave the step, so callers that cannot go on
// break out themselves.
void fail(const std::string& why) {
    gCheck->passed = false;
    say("bucket check: " + why);
}


void pick(const std::string& title, const std::string& item) {
    if (!check_pick_menu(gCheck->answers, title, item))
        fail("no menu \"" + title + "\" in the menu bar");
}

// A second name for the shared function, bound by reference; no call of it is made here.
std::string (&undo_item)() = check_undo_item;

Point (&global)(canvas*, int, int) = check_global_point;

int centre_x(canvas* doc) { return doc->width / 2; }
int centre_y(canvas* doc) { return doc->height / 2; }

// Gives the colour the screen shows at a picture position and writes the whole grab to a file on
// the way. 0xFFFFFFFF stands for no answer, when the grab fails or the point is off the screen. No
// real colour can equal it, as those are masked to 24 bits.
UInt32 shown_at(canvas* doc, int x, int y, const std::string& png) {
    ScreenPixels screen;
    if (!GrabScreen(&screen)) return 0xFFFFFFFFu;
    WritePixelsPNG(screen, png);
    const Point w = global(doc, x, y);
    if (w.h < 0 || w.v < 0 || w.h >= screen.width || w.v >= screen.height) return 0xFFFFFFFFu;
    return screen.at(w.h, w.v) & 0x00FFFFFF;
}

std::vector<UInt32> canvas_pixels(canvas* doc) {
    std::vector<UInt32> v(size_t(doc->width) * size_t(doc->height));
    for (short y = 0; y < doc->height; ++y)
        RIP_pb_get(doc->pd, y, 0, doc->width, v.data() + size_t(y) * size_t(doc->width));
    // The top byte is dropped, so canvas comparisons are about colour alone; layer_pixels keeps
    // it, because on the layer it is the transparency.
    for (UInt32& p : v) p &= 0x00FFFFFF;
    return v;
}

bool on_ring(canvas* doc, int x, int y) {
    // The ring is one pixel wide and equally far from all edges. For a width of 100, r is 100 - 1
    // - 12 = 87, so its sides are columns 12 and 87, each with 12 columns outside it.
    const int r = doc->width - 1 - kInset, b = doc->height - 1 - kInset;
    const bool inside_outer = x >= kInset && x <= r && y >= kInset && y <= b;
    return inside_outer && (x == kInset || x == r || y == kInset || y == b);
}
// Strictly inside, without the ring's own pixels: columns 13 to 86 for a width of 100.
bool inside_ring(canvas* doc, int x, int y) {
    return x > kInset && x < doc->width - 1 - kInset && y > kInset && y < doc->height - 1 - kInset;
}

void paint(canvas* doc) {
    std::vector<UInt32> row(size_t(doc->width));
    for (short y = 0; y < doc->height; ++y) {
        // The row is read first so that the top byte of each pixel can be put back unchanged; the
        // colour alone is replaced.
        RIP_pb_get(doc->pd, y, 0, doc->width, row.data());
        for (int x = 0; x < doc->width; ++x)
            row[size_t(x)] = (row[size_t(x)] & 0xFF000000u) | (on_ring(doc, x, y) ? kRing : kPaper);
        RIP_pb_put(doc->pd, y, 0, doc->width, row.data());
    }
    // The pixels were put straight into the canvas's buffer, so the view has to be told to draw
    // them. The service is a hook that may be unset, hence the test.
    if (document_services().invalidate_view) document_services().invalidate_view(doc, nullptr);
}

// Where the canvas differs from the fill where filled(x, y) says and the painting elsewhere;
// empty when it does not. The ring next to the region may take part of the fill, since the
// bucket anti-aliases its edge.
std::string misfilled(canvas* doc, bool (*filled)(canvas*, int, int)) {
    const std::vector<UInt32> now = canvas_pixels(doc);
    for (int y = 0; y < doc->height; ++y)
        for (int x = 0; x < doc->width; ++x) {
            // Pixels lie row by row in both buffers: with a width of 100, the pixel (5, 2) is at 2
            // * 100 + 5 = 205.
            const size_t i = size_t(y) * size_t(doc->width) + size_t(x);
            if (on_ring(doc, x, y)) continue;
            const UInt32 want = filled(doc, x, y) ? kFill : gCheck->planes[i];
            if (now[i] == want) continue;
            char text[96];
            std::snprintf(text, sizeof text, "(%d, %d) is %06X, not %06X", x, y, unsigned(now[i]),
                          unsigned(want));
            // Stops at the first wrong pixel, as one position with both colours is enough for the
            // log.
            return text;
        }
    return {};
}

// The layer's pixels over the document, row by row in document coordinates.
std::vector<UInt32> layer_pixels(canvas* doc, layer* l) {
    std::vector<UInt32> v(size_t(doc->width) * size_t(doc->height));
    // A document position becomes a layer position by taking off the origin: with an origin_v of
    // -8, document row 0 is read from layer row 8.
    for (short y = 0; y < doc->height; ++y)
        RIP_pb_get(l->pd, short(y - l->origin_v), short(-l->origin_h), doc->width,
                   v.data() + size_t(y) * size_t(doc->width));
    return v;
}

// A transparent layer over the whole document, with the canvas's ring painted on it opaque,
// made the current layer.
layer* make_cel(canvas* doc) {
    // Rect runs top, left, bottom, right, which is why the height comes before the width.
    const Rect whole{0, 0, doc->height, doc->width};
    layer* l = make_floating_picture(doc, &whole, 0xFF000000u);
    if (!l) return nullptr;
    doc->AppendChild(l);
    l->bounds = whole;
    l->opacity = 0xFFFF;
    l->layer_flags[kLayerOwnMaskUsed] = 1;  // its top bytes are its transparency
    // Puts document column 0 at the layer's data_left, and the next line does the same for rows.
    // Writing and reading the layer both depend on these origins, so they have to be set before
    // the ring is put in.
    l->origin_h = short(-l->data_left);
    l->origin_v = short(-l->data_top);
    std::vector<UInt32> row(size_t(doc->width));
    for (short y = 0; y < doc->height; ++y) {
        // In the layer's words a top byte of FF is transparent and 00 is opaque. The ring colour
        // has 00 there, and the rest of the layer stays clear.
        for (int x = 0; x < doc->width; ++x)
            row[size_t(x)] = on_ring(doc, x, y) ? kCelRing : 0xFF000000u;
        RIP_pb_put(l->pd, short(y - l->origin_v), short(-l->origin_h), doc->width, row.data());
    }
    // The bucket fills the current layer, so this has to come before the cel click; unseen
    // confirms it through the document's floating_picture.
    set_active_cruiser(l);
    if (document_services().init_flo_list) document_services().init_flo_list();
    if (document_services().invalidate_view) document_services().invalidate_view(doc, nullptr);
    return l;
}

// Sends the press and the release as a pair, so the key is not left down for the clicks that
// follow.
void key(UInt8 code, UInt32 character) {
    InjectKey(code, character, 0, true);
    InjectKey(code, character, 0, false);
}

// Outside the rectangular selection, which is the selection's bounds.
bool outside_selection(canvas* doc, int x, int y) {
    // Right and bottom are the first column and row past the selection, so a pixel at r.right
    // already counts as outside.
    const Rect& r = doc->mask_rect;
    return x < r.left || x >= r.right || y < r.top || y >= r.bottom;
}

// The first pixel of now that is not the fill where filled(x, y) says, nor its word in before
// elsewhere, with both words in that many hex digits; empty when there is none.
std::string first_difference(canvas* doc, const std::vector<UInt32>& now, const std::vector<UInt32>& before,
                             bool (*filled)(canvas*, int, int), int digits) {
    for (int y = 0; y < doc->height; ++y)
        for (int x = 0; x < doc->width; ++x) {
            const size_t i = size_t(y) * size_t(doc->width) + size_t(x);
            const UInt32 want = filled(doc, x, y) ? kFill : before[i];
            if (now[i] == want) continue;
            char text[96];
            std::snprintf(text, sizeof text, "(%d, %d) is %0*X, not %0*X", x, y, digits, unsigned(now[i]), digits,
                          unsigned(want));
            return text;
        }
    return {};
}

bool within_drag(canvas* doc, int x, int y) {
    // The limit reaches as far to the left and up as the drag went right and down. With the middle
    // at 100 and a drag of 10, columns 90 to 109 are filled; in a small picture the ring bounds it
    // further.
    const int cx = centre_x(doc), cy = centre_y(doc);
    return x >= cx - kDrag && x < cx + kDrag && y >= cy - kDrag && y < cy + kDrag &&
           inside_ring(doc, x, y);
}

void finish() { check_finish("bucket", gCheck->passed, gCheck->answers); }

void run_action(canvas* doc, int step) {
    switch (step) {
        case kNew: pick("File", "New..."); break;
        case kPaint:
            paint(doc);
            // The fill colour is set before any click, and the back colour is passed through as it
            // was.
            set_brush_colors(kFill, brush_back_color());
            break;
        case kTool: execute_command("Toolbox|Paint_Bucket", CMDParams(0, 0, true)); break;
        case kClick: {
            // Taken after the painting and before any fill. Stored later, it would hold the fill
            // itself, and the undo steps would have nothing true to compare with.
            gCheck->planes = canvas_pixels(doc);
            gCheck->centre_shown =
                shown_at(doc, centre_x(doc), centre_y(doc), gCheck->folder + "/bucket-before.png");
            const Point w = global(doc, centre_x(doc), centre_y(doc));
            InjectMouse(kEventMouseDown, w.h, w.v);
            InjectMouse(kEventMouseUp, w.h, w.v);
            break;
        }
        case kDragClick: {
            const Point a = global(doc, centre_x(doc), centre_y(doc));
            const Point b = global(doc, centre_x(doc) + kDrag, centre_y(doc) + kDrag);
            InjectMouse(kEventMouseDown, a.h, a.v);
            // Goes through a halfway point, so that the program sees a press, a movement and a
            // release instead of a jump to the end.
            InjectMouse(kEventMouseDragged, short((a.h + b.h) / 2), short((a.v + b.v) / 2));
            InjectMouse(kEventMouseDragged, b.h, b.v);
            InjectMouse(kEventMouseUp, b.h, b.v);
            break;
        }
        case kSelectAll:
        case kSelectAllAgain: pick("Select", "All"); break;
        case kRectSelect: {
            // A drag inside a selection would take hold of it: none first.
            do_selection_none(doc);
            // This takes the bucket's place as the current tool, which is why the next click step
            // has to press its own key first.
            key(kVK_ANSI_R, 'r');
            const Point a = global(doc, centre_x(doc) - kHalfSide, centre_y(doc) - kHalfSide);
            const Point b = global(doc, centre_x(doc) + kHalfSide, centre_y(doc) + kHalfSide);
            InjectMouse(kEventMouseDown, a.h, a.v);
            InjectMouse(kEventMouseDragged, short((a.h + b.h) / 2), short((a.v + b.v) / 2));
            InjectMouse(kEventMouseDragged, b.h, b.v);
            InjectMouse(kEventMouseUp, b.h, b.v);
            break;
        }
        case kOutsideClick: {
            // Brings the bucket back after the selection tool; without it the click would go to
            // that tool. unseen tests the current tool again.
            key(kVK_ANSI_K, 'k');
            // Inside the ring, well outside the rectangle.
            const Point w = global(doc, kInset + 6, kInset + 6);
            InjectMouse(kEventMouseDown, w.h, w.v);
            InjectMouse(kEventMouseUp, w.h, w.v);
            break;
        }
        case kChannelClick: {
            gCheck->channel = new_user_mask(doc, doc, nullptr);
            // The channel needs both the mask and an entry for it in the document's list. If the
            // first is null the second is not tried, and one test covers both failures.
            mask_entry* e = gCheck->channel ? new_mask(doc, doc, kMaskCanvasChannel, nullptr,
                                                       gCheck->channel)
                                            : nullptr;
            if (!e) {
                fail("no channel could be made");
                break;
            }
            // With the entry selected, the click's fill goes into the channel; the canvas is
            // expected to stay untouched.
            select_mask(doc, e);
            const Point w = global(doc, centre_x(doc), centre_y(doc));
            InjectMouse(kEventMouseDown, w.h, w.v);
            InjectMouse(kEventMouseUp, w.h, w.v);
            break;
        }
        case kLayer:
            // Takes the channel out of selection first, as fills would otherwise still be aimed at
            // it and not at the layer.
            select_mask(doc, nullptr);
            gCheck->cel = make_cel(doc);
            if (!gCheck->cel) fail("no layer could be made");
            // The "What To Fill" option as its palette control sets it.
            call_operation("external_set_what_to_fill", short(1));
            break;
        case kCelClick:
        case kSelectedClick: {
            // The cel click stores new references because the layer now lies over the canvas and
            // changes what the screen shows. The other step sharing this click keeps the old ones,
            // which its undo is measured against.
            if (step == kCelClick) {
                gCheck->planes = canvas_pixels(doc);
                gCheck->cel_planes = layer_pixels(doc, gCheck->cel);
                gCheck->centre_shown = shown_at(doc, centre_x(doc), centre_y(doc),
                                                gCheck->folder + "/bucket-cel-before.png");
            }
            const Point w = global(doc, centre_x(doc), centre_y(doc));
            InjectMouse(kEventMouseDown, w.h, w.v);
            InjectMouse(kEventMouseUp, w.h, w.v);
            break;
        }
        case kOpen:
        case kOpenAgain:
        case kOpenThird:
        case kOpenOutside:
        case kOpenFourth:
            // Opened once, the menu's Undo item names the newest record.
            pick("Edit", "");
            break;
        // Left for the undo steps. The item is looked up by the name it has at that moment, which
        // is why the menu is opened in the step before.
        default: pick("Edit", undo_item()); break;
    }
}

std::string unseen(canvas* doc, int step, const std::string& png) {
    std::string out;
    auto need = [&](bool ok, const char* what) {
        if (!ok) out += std::string(out.empty() ? "" : ", ") + what;
    };
    switch (step) {
        case kPaint:
            // One pixel is enough here: the ring's top left corner, at (12, 12).
            need(canvas_pixels(doc)[size_t(kInset) * size_t(doc->width) + size_t(kInset)] == kRing,
                 "the ring is not painted");
            break;
        case kTool:
            need(Vexlo::Lumivar::Tools::CToolSelector::CurrentTool() == 30,
                 "another tool is current");
            break;
        case kClick: {
            const std::string wrong = misfilled(doc, inside_ring);
            need(wrong.empty(), ("the canvas is not filled inside the ring alone: " + wrong).c_str());
            const UInt32 shown = shown_at(doc, centre_x(doc), centre_y(doc), png);
            // The failed grab has to be excluded by name, since 0xFFFFFFFF also differs from the
            // stored colour and would otherwise pass as a change.
            need(shown != gCheck->centre_shown && shown != 0xFFFFFFFFu,
                 "the screen does not show the fill");
            // Green has to exceed red by more than 64, which leaves room for the display's own
            // colour conversion. The fill gives 192 against 0; the white paper gives 255 against
            // 255 and fails.
            need(((shown >> 8) & 0xFF) > ((shown >> 16) & 0xFF) + 64,
                 "the screen at the click is not the fill's green");
            break;
        }
        case kOpen:
        case kOpenAgain:
        case kOpenThird:
        case kOpenOutside:
        // A bare "Undo" means that the menu names no step, so the fill left no record to take
        // back.
        case kOpenFourth: need(undo_item() != "Undo", "the Undo item names no step"); break;
        case kRectSelect: {
            bool rect = false;
            need(is_selection(doc, &rect) && rect, "no rectangular selection");
            const Rect& r = doc->mask_rect;
            // The drag spans 40 picture pixels, but a width of 20 is accepted. What the next step
            // needs is that the rectangle lies strictly inside the ring, so that its click at 18,
            // 18 is outside the selection and inside the ring.
            need(r.left > kInset && r.top > kInset && r.right < doc->width - kInset &&
                     r.bottom < doc->height - kInset && r.right - r.left >= kHalfSide,
                 "the selection is not the dragged rectangle inside the ring");
            break;
        }
        case kOutsideClick: {
            need(Vexlo::Lumivar::Tools::CToolSelector::CurrentTool() == 30, "the paint bucket is not current");
            const std::string wrong =
                first_difference(doc, canvas_pixels(doc), gCheck->planes, outside_selection, 6);
            need(wrong.empty(), ("the fill outside the rectangle is wrong: " + wrong).c_str());
            const UInt32 shown = shown_at(doc, kInset + 6, kInset + 6, png);
            need(((shown >> 8) & 0xFF) > ((shown >> 16) & 0xFF) + 64, "the screen at the click is not the fill's green");
            // The middle of the picture lies in the rectangle, so the screen there has to look as
            // it did before the first fill.
            need(shown_at(doc, centre_x(doc), centre_y(doc), png) == gCheck->centre_shown,
                 "the screen inside the rectangle changed");
            break;
        }
        case kLayer:
            need(gCheck->cel && doc->floating_picture == gCheck->cel, "the layer is not current");
            need(layer_to_fill == 1, "the bucket does not fill cels");
            break;
        case kCelClick: {
            // A layer that could not be made was already reported in the step before; its null
            // pointer must not be read here.
            if (!gCheck->cel) break;
            need(canvas_pixels(doc) == gCheck->planes, "the canvas's pixels changed");
            const std::string wrong =
                first_difference(doc, layer_pixels(doc, gCheck->cel), gCheck->cel_planes, inside_ring, 8);
            need(wrong.empty(), ("the layer is not filled inside its ring alone: " + wrong).c_str());
            const UInt32 shown = shown_at(doc, centre_x(doc), centre_y(doc), png);
            need(((shown >> 8) & 0xFF) > ((shown >> 16) & 0xFF) + 64,
                 "the screen at the click is not the fill's green");
            break;
        }
        case kUndoCel:
            if (!gCheck->cel) break;
            need(layer_pixels(doc, gCheck->cel) == gCheck->cel_planes, "the layer's pixels differ");
            // The canvas is tested too, since an undo that put the layer's pixels back into the
            // wrong place could still leave the layer looking right.
            need(canvas_pixels(doc) == gCheck->planes, "the canvas's pixels changed");
            need(doc->floating_picture == gCheck->cel, "the layer is not current");
            need(shown_at(doc, centre_x(doc), centre_y(doc), png) == gCheck->centre_shown,
                 "the screen shows another picture");
            break;
        case kUndo:
        case kUndoDrag:
        case kUndoSelected:
        case kUndoOutside:
            need(canvas_pixels(doc) == gCheck->planes, "the canvas's pixels differ");
            need(shown_at(doc, centre_x(doc), centre_y(doc), png) == gCheck->centre_shown,
                 "the screen shows another picture");
            break;
        case kSelectAll:
        case kSelectAllAgain:
            need(doc->selection_flags[kSelSelectionActive] != 0, "no selection");
            break;
        case kChannelClick: {
            need(canvas_pixels(doc) == gCheck->planes, "the canvas's pixels changed");
            // Green's luminance, the value the fill gives the channel.
            const UInt32 want = UInt32((30 * 0x00 + 59 * 0xC0 + 11 * 0x40 + 50) / 100);
            // With the fill's 0xC0 of green and 0x40 of blue, the sum is 0 + 11328 + 704 + 50 =
            // 12082, so the wanted value is 120; the 50 rounds to nearest. A channel that was
            // never made starts as a failure.
            bool all = gCheck->channel != nullptr;
            // Looks at one pixel in five each way, 1 in 25, and stops at the first wrong one. The
            // ring needs no exception, as the channel is filled over the whole selection.
            for (short y = 0; all && y < doc->height; y += 5)
                for (short x = 0; all && x < doc->width; x += 5) {
                    UInt32 v = 0;
                    get_mask_span(gCheck->channel, y, x, 1, &v, 3);
                    // The mask's value comes back in the top byte of the word.
                    all = (v >> 24) == want;
                }
            need(all, "the channel does not hold the fill's luminance");
            break;
        }
        case kSelectedClick: {
            const std::vector<UInt32> now = canvas_pixels(doc);
            // The whole canvas is selected in this step, so the ring has to be gone as well; hence
            // the plain comparison without misfilled, which would pass over it.
            need(std::all_of(now.begin(), now.end(), [](UInt32 v) { return v == kFill; }),
                 "the selection is not filled whole");
            break;
        }
        case kDragClick: {
            const std::string wrong = misfilled(doc, within_drag);
            need(wrong.empty(), ("the fill is not bounded by the dragged limit: " + wrong).c_str());
            break;
        }
        default: break;
    }
    return out;
}

// The name, sentences and count belong to the same enum as the two functions, so a step added
// there has to be answered in each of them.
const CheckSteps kSteps{"bucket", kSaid, kStepCount, run_action, unseen, finish};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_bucket_check(const std::string& folder) {
    // Static, because the later waits reach it through gCheck after this function has returned.
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

// Tells a check that was never asked for from one that failed, since the function below answers
// false to both.
bool bucket_check_started() { return gCheck != nullptr; }
// Needs the last step to be reached, so a run that broke off without a failure does not count as
// passed.
bool bucket_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
