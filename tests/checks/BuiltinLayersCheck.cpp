/*
 * Walks the running program through a fixed series of steps on dynamic layers: making them from
 * the menu, working their dialogs with injected input, and comparing pixels, records and undo
 * names, down to saving and reopening the document. The shared step runner gets two functions, run
 * to start a step and unseen to gather what did not come out as expected. While a plug-in's dialog
 * holds the program in its own loop, the timer callback drive does the work in stages. All of them
 * share one Check object through gCheck, which must be set before any other function here is
 * called. Steps build on the layers left by earlier ones, so their order matters.
 */
#include "tests/checks/BuiltinLayersCheck.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "commands/menus/MenuBars.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/layers/CruiserIterator.h"
#include "palettes/classic/LegacySlider.h"
#include "palettes/classic/UpdateTable.h"
#include "palettes/panels/LayerList.h"
#include "palettes/panels/LayerTraversal.h"
#include "palettes/panels/LayersSection.h"
#include "platform/core/MacMemory.h"
#include "platform/core/Ticks.h"
#include "platform/events/CarbonEvents.h"
#include "platform/events/KeyCodes.h"
#include "platform/qd/Cursors.h"
#include "platform/qd/QDPorts.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "tests/support/platform/TickClock.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/Menus.h"
#include "plugins/host/PluginModules.h"
#include "tests/checks/CheckSupport.h"
#include "tests/checks/SectionCheckSupport.h"
#include "tools/selector/ToolSelection.h"
#include "tools/selector/ToolSelector.h"

namespace {

// The order is a dependency, not just a list. The steps that keep a layer fix its place among the
// dynamic layers: Brightness and Contrast is 0, Equalize 1, Glass 2, Posterize 3, Kaleidoscope 4.
// Later steps use these indexes and expect these counts, so a step that adds or drops a layer
// changes the numbers in the steps after it.
enum {
    kNew,
    kPaint,
    kMenu,
    kBrighten,
    kEqualizeCancel,
    kOptions,
    kBeneath,
    kEqualizeKeep,
    kGlass,
    kGlassCancel,
    kPosterize,
    kKaleidoscope,
    kKaleidoscopeSize,
    kIcons,
    kIconsScrolled,
    kSave,
    kClose,
    kReopen,
    kStepCount
};
// Indexed by the step numbers above, one sentence for each in the same order. The array takes its
// size from kStepCount, so a forgotten sentence still compiles and leaves a null pointer at the
// end.
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "the document is painted in a grey ramp",
    "Layers > Dynamic Plugins lists the built-in layers",
    "Brightness and Contrast picked: its dialog, a drag brightening the preview as it goes, OK",
    "Equalize picked and cancelled left the document as it was",
    "Layers > Options reopened the Brightness and Contrast dialog with its values, then Cancel",
    "a stroke painted beneath the layer was rendered again by it",
    "Equalize picked again and kept with OK",
    "Glass Distortion picked: its dialog, a scale drag changing the preview, OK",
    "Layers > Options on the glass layer, a scale drag, then Cancel",
    "Posterize picked: its dialog, a typed level count changing the preview, OK, the tool as it was and the "
    "undo step named",
    "Kaleidoscope picked: its size dialog, a typed side, OK",
    "Canvas > Canvas Size on the Kaleidoscope layer showed its alert and changed nothing",
    "the Layers palette's top rows show their dynamic layers' icons",
    "scrolled down, the Layers palette shows each dynamic layer's own icon",
    "File > Save As saved the document natively",
    "File > Close closed it",
    "File > Open brought every layer back with its record",
};

// The dialog's stages, driven by a timer of the event loop while the plug-in's own loop waits.
enum class Plan { None, Brighten, Cancel, Reopen, Keep, Glass, GlassCancel, Posterize, Kaleidoscope };

// Everything that has to survive from run, through the timer's calls, to unseen. The step, the
// answers, the folder and the result come from CheckProgress.
struct Check : CheckProgress {
    // What the current step failed to show. run empties it, need adds to it from either the timer
    // or the final look, and the function of the same name returns it.
    std::string unseen;
    Plan plan = Plan::None;
    // stage 0 waits for the dialog and acts on it, stage 1 looks at the effect and closes it, and
    // stage 2 has nothing left to do. fires counts timer calls and is set back when a new wait
    // begins.
    int stage = 0, fires = 0;
    // The probe pixel before the input, once read from the layer itself and once from the screen,
    // so that rendering and display can be told apart.
    UInt32 layer_before = 0, shown_before = 0;
    short tool_before = -1;
    Point released_at{0, 0};  // where the held drag is to be released (h 0: not held)
    std::vector<std::vector<UInt8>> records;  // the layers' records before saving
    // Count of layers of all kinds, taken by run before the step acts.
    size_t layers_before = 0;
    std::string undo_before;
    // Holds the document's height in bottom and its width in right.
    Rect size_before{0, 0, 0, 0};
    // The Brightness and Contrast record before Options is opened; cancelling must leave these
    // bytes unchanged.
    std::vector<UInt8> bc_record;
    Fixed reopened_value = 0;
    // Set by drive once it has found the dialog. end_plan reports a failure if it is still false,
    // which catches a menu command that opened nothing.
    bool dialog_seen = false;
    std::vector<UInt32> glass_first;  // the glass layer's block as made, with the remembered settings
    // The checkerboard as the glass layer showed it just before the drag.
    std::vector<UInt32> block_before;
    size_t block_changed = 0;
    std::string side_shown;
    // Each dynamic layer's icon cell as the palette showed it.
    std::vector<std::vector<UInt32>> icons;
};
Check* gCheck = nullptr;
EventLoopTimerRef g_timer = nullptr;
// The probe is in document coordinates, near the top left, where paint_ramp leaves the plain ramp
// as long as three quarters of the height lies below row 30.
constexpr int kProbeX = 30, kProbeY = 30;

void need(bool ok, const std::string& what) { check_need(gCheck->unseen, ok, what); }

// Lists the dynamic layers in the iterator's order, in which the checks expect the newest last.
// The pointers still belong to the document and a cancelled dialog can take a layer away, so
// callers ask for a new list instead of keeping one between steps. A null document gives an empty
// list.
std::vector<cruiser_plugin*> plugin_layers(canvas* doc) {
    std::vector<cruiser_plugin*> out;
    if (!doc) return out;
    CruiserIterator it(&doc->children, false, true);
    while (cruiser* c = it.next_item())
        if (c->kind == kCruiserPlugin)
            if (auto* p = dynamic_cast<cruiser_plugin*>(c)) out.push_back(p);
    return out;
}

// Counts layers of every kind, not just dynamic ones, so that Cancel can be shown to have left
// nothing else behind either.
size_t layer_count(canvas* doc) {
    size_t n = 0;
    if (!doc) return 0;
    CruiserIterator it(&doc->children, false, true);
    while (it.next_item()) ++n;
    return n;
}

// Copies the bytes out of the handle, because a handle's block can move or change size and the
// copy is compared much later. A layer without data gives an empty vector, which then fails the
// size checks.
std::vector<UInt8> record_of(const cruiser_plugin* p) {
    if (!p || !p->plugin_data || !*p->plugin_data) return {};
    const auto* b = reinterpret_cast<const UInt8*>(*p->plugin_data);
    return std::vector<UInt8>(b, b + GetHandleSize(p->plugin_data));
}

// Reads four bytes, highest first, whatever the machine's own order: 00 01 62 D0 gives 0x000162D0,
// which is 90832. A record too short for the read gives 0, so callers must pick tests that 0 does
// not pass or check the size as well.
Fixed be32(const std::vector<UInt8>& r, size_t at) {
    return r.size() < at + 4 ? 0 : Fixed((UInt32(r[at]) << 24) | (UInt32(r[at + 1]) << 16) | (UInt32(r[at + 2]) << 8) | r[at + 3]);
}

// Takes document coordinates and subtracts the layer's origin: with origin_h at 100, document x
// 130 is the layer's column 30. The row goes to RIP_pb_get before the column. Something that is
// not a layer, or has no valid pixels, reads as 0.
UInt32 layer_pixel(cruiser* c, int x, int y) {
    auto* l = dynamic_cast<layer*>(c);
    UInt32 p = 0;
    if (l && l->pd.valid()) RIP_pb_get(l->pd, short(y - l->origin_v), short(x - l->origin_h), 1, &p);
    return p;
}

// A grey ramp across the document, so that the tone layers have tones to change, and in the bottom
// quarter's left third a checkerboard of 2-pixel cells, which glass shows displaced.
void paint_ramp(canvas* doc) {
    // One row buffer serves the whole height, being filled anew for each row before it is written.
    std::vector<UInt32> row(size_t(doc->width));
    for (short y = 0; y < doc->height; ++y) {
        for (short x = 0; x < doc->width; ++x) {
            // The grey rises from 40 at the left to just under 200 at the right: in a document 640
            // wide, x 320 gives 40 + 80 = 120 and x 639 gives 199. Staying clear of black and
            // white leaves room for a layer to brighten or darken it.
            UInt32 g = UInt32(40 + x * 160 / std::max<short>(doc->width, 1));
            // Halving x and y makes the cells two pixels wide and high. Columns 0 and 1 of rows 0
            // and 1 would give an even sum and 40, columns 2 and 3 an odd sum and 200.
            if (y >= doc->height * 3 / 4 && x < doc->width / 3) g = ((x / 2 + y / 2) & 1) ? 200 : 40;
            row[size_t(x)] = 0xFF000000u | (g << 16) | (g << 8) | g;
        }
        RIP_pb_put(doc->pd, y, 0, doc->width, row.data());
    }
    // The pixels were written straight into the buffer, so the view has to be told. The service is
    // a pointer that may not be set, hence the test.
    if (document_services().invalidate_view) document_services().invalidate_view(doc, nullptr);
}

// Declared ahead because hold_slider_drag uses it before its definition.
Point dialog_global(DialogRef d, short h, short v);

// The layer's pixels over a block of the checkerboard.
std::vector<UInt32> checker_block(cruiser* c, canvas* doc) {
    std::vector<UInt32> out;
    // Starts eight pixels inside the checkerboard, so that its outer edge does not count. In a
    // document 480 high this is row 368, and the block is 32 by 24, or 768 pixels; it gets shorter
    // if the document ends first.
    const int top = doc->height * 3 / 4 + 8;
    for (int y = top; y < top + 24 && y < doc->height; ++y)
        for (int x = 8; x < 40; ++x) out.push_back(layer_pixel(c, x, y));
    return out;
}

// Counts pixels whose colour differs, leaving out the top byte. Blocks of different length can
// never count as equal, since the longer length is added to begin with: an empty block against one
// of 768 gives 768.
size_t differing(const std::vector<UInt32>& a, const std::vector<UInt32>& b) {
    size_t n = a.size() == b.size() ? 0 : std::max(a.size(), b.size());
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) n += (a[i] & 0xFFFFFF) != (b[i] & 0xFFFFFF);
    return n;
}

// The bits are copied into the float instead of converted as a number: bytes 3F C0 00 00 become
// 1.5. A record that is too short reads as 0.0, which none of the scale tests accept.
float be_float(const std::vector<UInt8>& r, size_t at) {
    const UInt32 v = UInt32(be32(r, at));
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

// A layer's pixel at a place of its own.
UInt32 own_pixel(cruiser* c, int column, int row) {
    auto* l = dynamic_cast<layer*>(c);
    UInt32 p = 0;
    // No origin is subtracted here, unlike in layer_pixel, so the mirror test can count from the
    // layer's own corner.
    if (l && l->pd.valid()) RIP_pb_get(l->pd, short(row), short(column), 1, &p);
    return p;
}

// Accepts the characters 0 to 9 and nothing else, because each one is used as an index into the
// table. The table is needed since the virtual key codes of the digits do not follow one another
// in order.
void type_digits(const char* digits) {
    static constexpr UInt8 kDigitKeys[10] = {kVK_ANSI_0, kVK_ANSI_1, kVK_ANSI_2, kVK_ANSI_3, kVK_ANSI_4,
                                             kVK_ANSI_5, kVK_ANSI_6, kVK_ANSI_7, kVK_ANSI_8, kVK_ANSI_9};
    for (const char* c = digits; *c; ++c) check_key(kDigitKeys[*c - '0'], UInt32(*c));
}

// Drags a slider's thumb right by 60 pixels, injected.
// A drag of the slider's indicator by 60 pixels with the button still held; where it is to be
// released.
Point hold_slider_drag(DialogRef d, slider* s) {
    // Starts in the middle of the indicator so that the press takes hold of it and not of the
    // track.
    const Rect& i = s->indicator_rect;
    const Point from = dialog_global(d, short((i.left + i.right) / 2), short((i.top + i.bottom) / 2));
    InjectMouse(kEventMouseDown, from.h, from.v);
    // Six moves of 10 pixels each, so the slider sees a gradual drag and not a single jump.
    for (int k = 1; k <= 6; ++k) InjectMouse(kEventMouseDragged, short(from.h + 10 * k), from.v);
    // Point lists v before h. The caller must keep this in released_at and inject the mouse-up
    // there later, or the button stays down.
    return Point{from.v, short(from.h + 60)};
}

// Gives null when no window is in front, when it is hidden, or when it is not a dialog. The caller
// treats this as not ready yet.
DialogRef front_dialog() {
    WindowRef w = FrontWindow();
    return w && IsWindowVisible(w) ? GetDialogFromWindow(w) : nullptr;
}

// Walks the ring of all sliders, whose head is a plain queue entry and not a slider, and keeps
// those in this dialog's window. The cast relies on the links lying at the start of each slider.
// The order of the ring matters to callers: the glass scale is taken from the front and the
// brightness from the back.
std::vector<slider*> dialog_sliders(DialogRef d) {
    std::vector<slider*> out;
    if (!d || !sliders) return out;
    for (queue* q = sliders->next; q && q != sliders; q = q->next) {
        auto* s = reinterpret_cast<slider*>(q);
        if (s->window == GetDialogWindow(d)) out.push_back(s);
    }
    return out;
}

// LocalToGlobal works on the current port, so the dialog's port is set for the call. The old port
// is put back because this runs from a timer in the midst of other code that expects its own port.
Point dialog_global(DialogRef d, short h, short v) {
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPortDialogPort(d);
    Point p{v, h};
    LocalToGlobal(&p);
    SetPort(saved);
    return p;
}

// Clicks the middle of the item's box. Item numbers are those of the particular dialog: 1 is OK in
// the dialogs here, while Cancel is 2, 6, 10 or 11 depending on the plug-in.
void click_item(DialogRef d, short item) {
    const Rect r = check_dialog_item_box(d, item);
    check_click(Point{short((r.top + r.bottom) / 2), short((r.left + r.right) / 2)});
}

// Takes a screenshot for the caller to read pixels from and keeps it as a PNG in the check's
// folder. If the screen can't be read, no file is written.
void grab(const std::string& name, ScreenPixels* screen) {
    if (GrabScreen(screen)) WritePixelsPNG(*screen, gCheck->folder + "/" + name + ".png");
}

std::string dialog_texts(DialogRef d) {
    std::string out;
    for (const std::string& s : DescribeDialogItems(d)) out += s + " | ";
    return out;
}

// The 14 by 14 pixels of each dynamic layer's kind picture in the Layers palette's rows on the
// screen, top row first; empty for a layer without a shown row.
std::vector<std::vector<UInt32>> kind_icons_shown(const ScreenPixels& screen,
                                                  const std::vector<cruiser_plugin*>& layers) {
    // One cell for each layer given, in the same order, so an entry's index is the layer's index
    // and an empty cell means that its row was not seen.
    std::vector<std::vector<UInt32>> out(layers.size());
    palette_obj* list = get_qdraw_rect_object(192);
    if (!list) return out;
    CFloThumbList rows;
    // The last row and column of the list's rectangle are left out before the row positions are
    // worked out.
    const Rect drawn{list->rect.top, list->rect.left, short(list->rect.bottom - 1),
                     short(list->rect.right - 1)};
    for (short row = 0; row < rows.GetDisplayableItemCount(); ++row) {
        const short index = rows.GetFloatingPictureIndex(row);
        cruiser* c = index < 0 ? nullptr : get_indexed_floating_picture(index);
        const auto at = std::find(layers.begin(), layers.end(), c);
        // Rows of ordinary layers, and rows with no layer, are passed over.
        if (at == layers.end()) continue;
        const Rect r = CFloThumbList::kind_picture_rect(rows.row_rect(row, drawn));
        // A picture cut off at the top or bottom would give pixels from outside the list, so the
        // row counts as not shown.
        if (r.top < drawn.top || r.bottom > drawn.bottom) continue;
        const Point corner = check_section_point(kLayersSection, r.left, r.top);
        std::vector<UInt32>& cell = out[size_t(at - layers.begin())];
        for (short v = 0; v < 14; ++v)
            for (short h = 0; h < 14; ++h) {
                const int x = corner.h + h, y = corner.v + v;
                // Places off the screen are stored as 0, so a cell that was read has all 196
                // values and two cells can be compared directly.
                cell.push_back(x < screen.width && y < screen.height ? screen.at(x, y) & 0xFFFFFF
                                                                     : 0);
            }
    }
    return out;
}

// Called by the timer about 30 times a second for as long as a plan is active. A return without a
// change of stage means waiting for the next call, and it must not block, because the dialog needs
// the event loop to react to the input injected here. The next call reads the dialog, the layers
// and the document afresh.
void drive(EventLoopTimerRef, void*) {
    Check& c = *gCheck;
    canvas* doc = check_document();
    // At two ticks a call, 2000 calls are about 67 seconds. The limit also covers the wait after
    // the last click, since stage 2 keeps counting until end_plan removes the timer.
    if (++c.fires > 2000 || !doc) {
        need(false, "the dialog's stages did not finish (stage " + std::to_string(c.stage) + ")");
        // The Cancel item for each kind of dialog. Without this click the plug-in's loop would go
        // on and the program would never get back to the check.
        const short cancel = c.plan == Plan::Brighten || c.plan == Plan::Reopen             ? 6
                             : c.plan == Plan::Posterize || c.plan == Plan::Kaleidoscope ? 2
                             : c.plan == Plan::Glass || c.plan == Plan::GlassCancel      ? 11
                                                                                        : 10;
        if (DialogRef d = front_dialog()) click_item(d, cancel);
        // Far below zero, so that with a document open the failure is not reported again on the
        // following calls.
        c.fires = -100000;
        return;
    }
    DialogRef d = front_dialog();
    ScreenPixels screen;
    switch (c.stage) {
        case 0: {
            // These two dialogs take a typed number, so they are recognised without waiting for
            // sliders.
            const bool typed = c.plan == Plan::Posterize || c.plan == Plan::Kaleidoscope;
            // A dialog window can be in front before its sliders exist. Waiting for them, and for
            // at least three calls, keeps input from going to a half-built dialog.
            if (!d || (!typed && dialog_sliders(d).empty()) || c.fires < 3) return;
            // Depends on the order of Plan: Glass, GlassCancel, Posterize and Kaleidoscope come
            // last and in this order. The list of screenshot names below is indexed the same way,
            // Posterize being 2 places after Glass.
            if (c.plan >= Plan::Glass) {
                const std::vector<cruiser_plugin*> layers = plugin_layers(doc);
                static const char* const kShots[] = {"builtin-glass-dialog", "builtin-glass-options",
                                                     "builtin-posterize-dialog", "builtin-kaleidoscope-dialog"};
                grab(kShots[int(c.plan) - int(Plan::Glass)], &screen);
                check_say(std::string("the dialog shows: ") + dialog_texts(d));
                c.dialog_seen = true;
                cruiser* l = layers.empty() ? nullptr : layers.back();
                if (c.plan != Plan::Kaleidoscope) {
                    // The newest layer (or, for Options, the glass layer) under the dialog.
                    if (c.plan == Plan::GlassCancel && layers.size() >= 3) l = layers[2];
                    // Read before any input is sent, so that the difference found in stage 1 comes
                    // from the drag alone.
                    c.block_before = l ? checker_block(l, doc) : std::vector<UInt32>{};
                    // Kept for the later step that cancels Options and must arrive at exactly
                    // these pixels again.
                    if (c.plan == Plan::Glass) c.glass_first = c.block_before;
                }
                if (c.plan == Plan::Posterize) {
                    // Halfway across, the ramp is about 120 whatever the width, and a quarter of
                    // the way down is well above the checkerboard. A middle grey like this moves
                    // when the number of levels changes.
                    c.layer_before = l ? layer_pixel(l, doc->width / 2, doc->height / 4) : 0;
                    type_digits("3");
                    check_say("the level count 3 was typed");
                } else if (c.plan == Plan::Kaleidoscope) {
                    type_digits("120");
                    check_say("the side 120 was typed");
                } else {
                    const std::vector<slider*> s = dialog_sliders(d);
                    need(s.size() == 3, "the glass dialog has not three sliders");
                    // The button stays down: the preview must change before it is released.
                    if (!s.empty()) c.released_at = hold_slider_drag(d, s.front());
                    check_say(
                        "a drag of the scale slider by 60 pixels was injected, the button held");
                }
                // Stage 1 counts its calls from the moment the input was sent.
                ++c.stage;
                c.fires = 0;
                return;
            }
            c.dialog_seen = true;
            const std::vector<cruiser_plugin*> layers = plugin_layers(doc);
            const char* name = c.plan == Plan::Brighten ? "builtin-bc-dialog"
                               : c.plan == Plan::Reopen ? "builtin-bc-options"
                                                        : "builtin-equalize-dialog";
            grab(name, &screen);
            check_say(std::string("the dialog shows: ") + dialog_texts(d));
            need(!layers.empty(), "no dynamic layer under the dialog");
            if (!layers.empty()) c.layer_before = layer_pixel(layers.back(), kProbeX, kProbeY);
            // Read from the screenshot just taken, before the drag, as the value the preview has
            // to rise above.
            c.shown_before = check_shown_pixel(screen, doc, kProbeX, kProbeY, 0);
            if (c.plan == Plan::Brighten) {
                const std::vector<slider*> s = dialog_sliders(d);
                need(s.size() == 2, "the dialog has not two sliders");
                slider* brightness = s.back();
                // The button stays down: the preview must show before it is released.
                c.released_at = hold_slider_drag(d, brightness);
                check_say(
                    "a drag of the brightness slider by 60 pixels was injected, the button held");
            } else if (c.plan == Plan::Reopen) {
                const std::vector<slider*> s = dialog_sliders(d);
                // Reads the number the slider stands for, not its position on the screen. With any
                // other number of sliders it stays 0, and unseen then finds that it does not match
                // the record.
                c.reopened_value = s.size() == 2 && s.back()->value_ptr ? *s.back()->value_ptr : 0;
                // Item 6 is Cancel. Stage 1 has nothing to do for this plan; the results are
                // judged in unseen.
                click_item(d, 6);
            } else if (c.plan == Plan::Keep) {
                // Over the histogram the dialog shows its cross-hair.
                const Rect h = check_dialog_item_box(d, 3);
                // Moves the mouse without pressing, since the cursor is what stage 1 looks at.
                InjectMouse(kEventMouseMoved, short((h.left + h.right) / 2),
                            short((h.top + h.bottom) / 2));
                check_say("the mouse was moved over the histogram");
            } else {
                click_item(d, c.plan == Plan::Cancel ? 10 : 1);
            }
            if (c.plan == Plan::Brighten) {
                // The dialog's picture is drawn in its item.
                const Rect r = check_dialog_item_box(d, 5);
                int inked = 0;
                for (short v = r.top; v < r.bottom; ++v)
                    for (short h = r.left; h < r.right; ++h)
                        inked += h < screen.width && v < screen.height &&
                                 (screen.at(h, v) & 0xFF) < 0x80;
                check_say("the dialog's picture has " + std::to_string(inked) + " dark pixels");
                need(inked >= 8, "the Brightness and Contrast dialog's picture is not drawn");
            }
            ++c.stage;
            c.fires = 0;
            return;
        }
        case 1: {
            if (c.plan >= Plan::Glass) {
                // Fifteen calls are about half a second, time for the dialog to take in the keys
                // or the drag and to render its preview.
                if (c.fires < 15) return;
                const std::vector<cruiser_plugin*> layers = plugin_layers(doc);
                cruiser* l = layers.empty() ? nullptr : layers.back();
                // Options works on the glass layer at index 2, which need not be the newest one.
                if (c.plan == Plan::GlassCancel && layers.size() >= 3) l = layers[2];
                if (c.plan == Plan::Posterize) {
                    grab("builtin-posterize-typed", &screen);
                    const UInt32 after = l ? layer_pixel(l, doc->width / 2, doc->height / 4) : 0;
                    check_say("the posterized layer at the probe went from " + check_hex(c.layer_before) + " to " +
                              check_hex(after));
                    need(after != c.layer_before, "typing 3 did not change the posterize preview");
                    if (d) click_item(d, 1);
                } else if (c.plan == Plan::Kaleidoscope) {
                    // Reads the text back from the field, which shows that the keys reached it.
                    // The size of the layer itself is checked after OK.
                    c.side_shown = d ? GetDialogItemString(d, 7) : "";
                    check_say("the size dialog shows the side " + c.side_shown);
                    need(c.side_shown == "120", "the typed side is not shown");
                    if (d) click_item(d, 1);
                } else {
                    grab(c.plan == Plan::Glass ? "builtin-glass-dragged" : "builtin-glass-options-dragged", &screen);
                    c.block_changed = l ? differing(c.block_before, checker_block(l, doc)) : 0;
                    check_say("with the button held the scale drag changed " +
                              std::to_string(c.block_changed) +
                              " pixels of the glass preview over the checkerboard");
                    need(c.block_changed > 0,
                         "the scale drag did not change the glass preview before the button was "
                         "released");
                    // The slider is still following the button, so the button has to go up before
                    // the click on OK or Cancel is sent.
                    InjectMouse(kEventMouseUp, c.released_at.h, c.released_at.v);
                    c.released_at = Point{0, 0};
                    // Item 1 keeps the new layer; item 11 is Cancel in the Options case.
                    if (d) click_item(d, c.plan == Plan::Glass ? 1 : 11);
                }
                ++c.stage;
                return;
            }
            if (c.plan == Plan::Keep) {
                const bool cross = CurrentCursorImage().standard == crossCursor;
                // The cursor changes when the dialog handles the move, so it is polled for up to
                // 60 calls, about two seconds, before its absence counts as a failure.
                if (!cross && c.fires < 60) return;
                check_say(std::string("over the histogram the cursor is ") +
                          (cross ? "the cross-hair" : "not the cross-hair"));
                need(cross, "the Equalize dialog shows no cross-hair over its histogram");
                if (d) click_item(d, 1);
                ++c.stage;
                return;
            }
            // The plans for Cancel and Reopen have already clicked their button in stage 0 and
            // just wait for end_plan.
            if (c.plan != Plan::Brighten) return;
            // Brightness and Contrast passes through stage 1 twice: first with the button held, to
            // see the live preview, then after the release, to see the final state.
            if (c.released_at.h) {
                // While the slider follows the held button, the document shows each step.
                const UInt32 shown =
                    GrabScreen(&screen) ? check_shown_pixel(screen, doc, kProbeX, kProbeY, 0) : 0;
                // Asks for a rise of more than 8 levels, so that a rounding difference does not
                // pass for a brighter preview: from 47, the screen has to reach 56.
                const bool brighter = (shown & 0xFF) > (c.shown_before & 0xFF) + 8;
                if (!brighter && c.fires < 60) return;
                WritePixelsPNG(screen, gCheck->folder + "/builtin-bc-held.png");
                const std::vector<cruiser_plugin*> layers = plugin_layers(doc);
                const UInt32 layer =
                    layers.empty() ? 0 : layer_pixel(layers.back(), kProbeX, kProbeY);
                check_say("with the button held the layer at the probe went from " +
                          check_hex(c.layer_before) + " to " + check_hex(layer) +
                          ", the screen from " + check_hex(c.shown_before) + " to " +
                          check_hex(shown));
                need(brighter,
                     "the drag did not preview on the document before the button was released");
                InjectMouse(kEventMouseUp, c.released_at.h, c.released_at.v);
                c.released_at = Point{0, 0};
                // Starts the count again, so the 15 calls waited below are counted from the
                // release. With released_at cleared, the next call goes past this block.
                c.fires = 0;
                return;
            }
            if (c.fires < 15) return;
            grab("builtin-bc-dragged", &screen);
            const std::vector<cruiser_plugin*> layers = plugin_layers(doc);
            const UInt32 after = layers.empty() ? 0 : layer_pixel(layers.back(), kProbeX, kProbeY);
            const UInt32 shown = check_shown_pixel(screen, doc, kProbeX, kProbeY, 0);
            check_say("the layer at the probe went from " + check_hex(c.layer_before) + " to " + check_hex(after) +
                      "; the screen from " + check_hex(c.shown_before) + " to " + check_hex(shown));
            // Layer and screen are tested separately: the first fails if the plug-in did not
            // render, the second if its result was not drawn behind the dialog.
            need((after & 0xFF) > (c.layer_before & 0xFF) + 8, "the drag did not brighten the layer's preview");
            need((shown & 0xFF) > (c.shown_before & 0xFF) + 8, "the brighter preview does not show behind the dialog");
            if (d) click_item(d, 1);
            ++c.stage;
            return;
        }
        default: return;
    }
}

// Has to come before the menu command. The command may not return until the dialog is closed, and
// the timer is what closes it.
void start_plan(Plan plan) {
    gCheck->plan = plan;
    gCheck->stage = 0;
    gCheck->fires = 0;
    gCheck->dialog_seen = false;
    // Sets the test clock to the present tick; end_plan goes back to the real one, so the two must
    // stay paired.
    TestSetTickCount(TickCount());
    InstallEventLoopTimer(GetMainEventLoop(), 2.0 / 60, 2.0 / 60, NewEventLoopTimerUPP(drive), nullptr, &g_timer);
}

// Called at the start of unseen for each step, also for those without a dialog, so it has to do no
// harm when no timer was installed and no plan is set.
void end_plan() {
    if (g_timer) RemoveEventLoopTimer(g_timer);
    g_timer = nullptr;
    TestUseRealClock();
    if (gCheck->plan != Plan::None) need(gCheck->dialog_seen, "the layer's dialog never showed");
    gCheck->plan = Plan::None;
}

// Chooses a command in the Layers menu by the titles along its path, and fails the whole check if
// that can't be done.
void pick(const std::vector<std::string>& path) {
    if (!check_pick_menu(gCheck->answers, "Layers", path)) check_fail(*gCheck, "built-in layers", "no Layers menu");
}

// Starts a step and leaves the judging to unseen. Whatever has to be compared later must be stored
// before the command is given, because the command may change it at once. The document may still
// be null at the first step, which layer_count allows for.
void run(canvas* doc, int step) {
    gCheck->unseen.clear();
    gCheck->layers_before = layer_count(doc);
    switch (step) {
        case kNew:
            if (!check_pick_menu(gCheck->answers, "File", "New...")) check_fail(*gCheck, "built-in layers", "no File menu");
            break;
        case kPaint: paint_ramp(doc); break;
        case kBrighten:
            start_plan(Plan::Brighten);
            pick({"Dynamic Plugins", "Brightness and Contrast"});
            break;
        case kEqualizeCancel:
            start_plan(Plan::Cancel);
            pick({"Dynamic Plugins", "Equalize"});
            break;
        case kOptions: {
            const std::vector<cruiser_plugin*> layers = plugin_layers(doc);
            // Taken before the dialog opens, so the bytes are those of the layer as it was kept
            // with OK.
            gCheck->bc_record = layers.empty() ? std::vector<UInt8>{} : record_of(layers[0]);
            start_plan(Plan::Reopen);
            pick({"Options"});
            break;
        }
        case kBeneath: {
            const std::vector<cruiser_plugin*> layers = plugin_layers(doc);
            // The probe at a third of the width lies on the stroke, which runs from a quarter to a
            // half: in a document 600 wide, 200 lies between 150 and 300.
            gCheck->layer_before = layers.empty() ? 0 : layer_pixel(layers[0], doc->width / 3, doc->height / 2);
            // With no layer current the stroke goes onto the canvas under the dynamic layer, which
            // is what should make the layer render again.
            set_floating_picture(doc, nullptr);
            set_tool(1);
            check_pen_stroke(doc, doc->width / 4, doc->width / 2, doc->height / 2);
            break;
        }
        case kEqualizeKeep:
            start_plan(Plan::Keep);
            pick({"Dynamic Plugins", "Equalize"});
            break;
        case kGlass:
            // No layer current: the glass is made over the whole document, not from a layer.
            set_floating_picture(doc, nullptr);
            start_plan(Plan::Glass);
            pick({"Dynamic Plugins", "Glass Distortion"});
            break;
        case kGlassCancel: {
            const std::vector<cruiser_plugin*> layers = plugin_layers(doc);
            // Options acts on the current layer, so the glass layer is made current first.
            if (layers.size() >= 3) set_floating_picture(doc, layers[2]);
            start_plan(Plan::GlassCancel);
            pick({"Options"});
            break;
        }
        case kPosterize:
            set_floating_picture(doc, nullptr);
            // The brush, as a painter would have it; the new layer must leave it current.
            set_tool(1);
            // Read after set_tool, so it holds the tool as the selector itself reports it and can
            // be compared with a second reading.
            gCheck->tool_before = Vexlo::Lumivar::Tools::CToolSelector::CurrentTool();
            start_plan(Plan::Posterize);
            pick({"Dynamic Plugins", "Posterize"});
            break;
        case kKaleidoscope:
            set_floating_picture(doc, nullptr);
            start_plan(Plan::Kaleidoscope);
            pick({"Dynamic Plugins", "Kaleidoscope"});
            break;
        case kKaleidoscopeSize: {
            const std::vector<cruiser_plugin*> layers = plugin_layers(doc);
            if (!layers.empty()) set_floating_picture(doc, layers.back());
            // The Edit menu's undo text before the command; the refused resize must leave it the
            // same.
            gCheck->undo_before = check_undo_item();
            gCheck->size_before = {0, 0, doc->height, doc->width};
            if (!check_pick_menu(gCheck->answers, "Canvas", std::string("Canvas Size")))
                check_fail(*gCheck, "built-in layers", "no Canvas menu");
            gCheck->answers->PressButton(AskKind::Alert, 1);
            break;
        }
        case kIcons:
            set_floating_picture(doc, nullptr);
            check_open_section(gCheck->answers, kLayersSection, "Show Layers");
            // Starts from the top row, so that this step and the scrolled one after it see
            // different parts of the list.
            doc->first_visible_row = 0;
            update_void_dispatcher(192, false);
            break;
        case kIconsScrolled:
            // The rows the palette's height left out come into view.
            doc->first_visible_row =
                short(std::max(0, CFloThumbList().GetDisplayableItemCount() - 2));
            update_void_dispatcher(192, false);
            break;
        case kSave: {
            gCheck->records.clear();
            // Stored in list order, which the reopened document has to reproduce.
            for (cruiser_plugin* p : plugin_layers(doc)) gCheck->records.push_back(record_of(p));
            const std::string saved = gCheck->folder + "/builtin-layers.rif";
            // Removes the file of an earlier run, so that a save that failed can't be covered up
            // by an old file that opens well.
            std::remove(saved.c_str());
            if (!check_pick_menu(gCheck->answers, "File", "Save As...")) check_fail(*gCheck, "built-in layers", "no File menu");
            gCheck->answers->SaveAs(saved);
            break;
        }
        case kClose: check_pick_menu(gCheck->answers, "File", "Close"); break;
        case kReopen:
            check_pick_menu(gCheck->answers, "File", "Open...");
            gCheck->answers->OpenFiles({gCheck->folder + "/builtin-layers.rif"});
            break;
        default: break;
    }
}

// Judges the step after it has run and returns the unmet expectations as text. The timer goes
// first, so that drive can't act on a later dialog. The screenshot taken here is also the one the
// icon steps read.
std::string unseen(canvas* doc, int step, const std::string& png) {
    end_plan();
    ScreenPixels screen;
    if (GrabScreen(&screen)) WritePixelsPNG(screen, png);
    std::string& out = gCheck->unseen;
    if (gCheck->answers)
        for (const std::string& f : gCheck->answers->failures()) need(false, f);
    const std::vector<cruiser_plugin*> layers = plugin_layers(doc);
    switch (step) {
        case kMenu: {
            MenuRef menu = GetMenuInfo("MenuLayers|Dynamic_Plugins").menu;
            std::string shown;
            bool bc = false, eq = false;
            // Menu items are numbered from 1, and a menu that was not found skips the loop and
            // fails the test below.
            for (UInt16 i = 1; menu && i <= CountMenuItems(menu); ++i) {
                Str255 label;
                GetMenuItemText(menu, i, label);
                // The label is a Pascal string: its length is in the first byte and the text
                // starts at the second.
                const std::string text(reinterpret_cast<const char*>(label + 1), label[0]);
                shown += (shown.empty() ? "" : ", ") + text;
                bc = bc || text == "Brightness and Contrast";
                eq = eq || text == "Equalize";
            }
            check_say("Layers > Dynamic Plugins shows: " + shown);
            need(bc && eq, "the menu does not list both built-in layers");
            break;
        }
        case kBrighten: {
            need(layers.size() == 1, std::to_string(layers.size()) + " dynamic layers after OK, not 1");
            const std::vector<UInt8> r = layers.empty() ? std::vector<UInt8>{} : record_of(layers[0]);
            need(r.size() == 12, "the layer's record is not 12 bytes");
            const Fixed b = be32(r, 0);
            check_say("OK kept the layer; its record holds brightness " + std::to_string(b) + " (big-endian bytes " +
                      check_hex(UInt32(b)) + ")");
            // The brightness is the first four bytes of the record. A drag to the right has to
            // give more than zero, and a record that is too short reads as 0 and fails here too.
            need(b > 0 && b <= 90832, "the stored brightness is not the dragged one");
            break;
        }
        case kEqualizeCancel:
            need(layers.size() == 1, "Cancel left " + std::to_string(layers.size()) + " dynamic layers, not 1");
            // The count of dynamic layers alone would miss another kind of layer left behind, so
            // the count of all layers has to match too.
            need(layer_count(doc) == gCheck->layers_before, "Cancel changed the document's layers");
            if (layers.size() == 1) check_say("Cancel on the new Equalize layer left the document as it was");
            break;
        case kOptions: {
            const std::vector<UInt8> now = layers.empty() ? std::vector<UInt8>{} : record_of(layers[0]);
            check_say("Options showed brightness " + std::to_string(gCheck->reopened_value));
            // The slider must show the number stored in the record, which proves that the dialog
            // was filled from the layer and not from defaults.
            need(gCheck->reopened_value == be32(gCheck->bc_record, 0), "Options did not reopen with the layer's values");
            need(now == gCheck->bc_record, "Cancel in Options changed the layer's record");
            if (gCheck->reopened_value == be32(gCheck->bc_record, 0)) check_say("Options reopened it with its values");
            break;
        }
        case kBeneath: {
            const UInt32 after = layers.empty() ? 0 : layer_pixel(layers[0], doc->width / 3, doc->height / 2);
            check_say("the layer over the stroke went from " + check_hex(gCheck->layer_before) + " to " + check_hex(after));
            need(after != gCheck->layer_before, "the layer was not rendered again over the stroke");
            if (after != gCheck->layer_before) check_say("painting beneath rendered the layer again");
            break;
        }
        case kEqualizeKeep:
            need(layers.size() == 2, std::to_string(layers.size()) + " dynamic layers, not 2");
            need(layers.size() == 2 && record_of(layers[1]).size() == 16, "the Equalize record is not 16 bytes");
            break;
        case kGlass: {
            need(layers.size() == 3, std::to_string(layers.size()) + " dynamic layers, not 3");
            const std::vector<UInt8> r = layers.size() == 3 ? record_of(layers[2]) : std::vector<UInt8>{};
            need(r.size() == 32, "the glass record is not 32 bytes");
            const float scale = be_float(r, 4);
            check_say("OK kept the glass layer; its record holds scale " + std::to_string(scale) + ", base flag " +
                      std::to_string(r.empty() ? -1 : r[0]));
            // The glass layer starts at scale 1.5, so a drag to the right has to end above it. The
            // scale is a float at byte 4 of the record.
            need(scale > 1.5f && scale <= 16.0f, "the stored scale is not the dragged one");
            break;
        }
        case kGlassCancel: {
            const std::vector<UInt8> r = layers.size() >= 3 ? record_of(layers[2]) : std::vector<UInt8>{};
            const float scale = be_float(r, 4);
            // Counts a missing layer as one differing pixel, so that the comparison can't pass
            // without a layer.
            const size_t off = layers.size() >= 3 ? differing(gCheck->glass_first, checker_block(layers[2], doc)) : 1;
            check_say("after Cancel the glass record holds scale " + std::to_string(scale) + "; " +
                      std::to_string(off) + " pixels differ from the layer as made with those settings");
            // Unlike Brightness and Contrast, whose Cancel must keep the record, the glass layer
            // is expected to return to scale 1.5 with a zero at byte 20, not to the scale kept
            // with OK two steps' work earlier.
            need(scale == 1.5f && r.size() == 32 && be32(r, 20) == 0, "Cancel did not give the remembered settings");
            need(off == 0, "the pixels after Cancel are not rendered from the record");
            // This Cancel does change the layer, so an undo step naming Glass is expected.
            need(check_undo_item().find("Glass") != std::string::npos, "Cancel left no undo step: " + check_undo_item());
            if (scale == 1.5f && off == 0)
                check_say("Cancel gave the glass layer the remembered settings, rendered from them, with the undo "
                          "step " + check_undo_item());
            break;
        }
        case kPosterize: {
            need(layers.size() == 4, std::to_string(layers.size()) + " dynamic layers, not 4");
            const std::vector<UInt8> r = layers.size() == 4 ? record_of(layers[3]) : std::vector<UInt8>{};
            // The level count takes two bytes, high byte first, so 3 levels are stored as 00 03.
            need(r.size() == 2 && r[0] == 0 && r[1] == 3, "the posterize record does not hold 3 levels");
            if (r.size() == 2 && r[1] == 3) check_say("OK kept the Posterize layer with 3 levels");
            const short tool = Vexlo::Lumivar::Tools::CToolSelector::CurrentTool();
            check_say("the tool was " + std::to_string(gCheck->tool_before) + " and is " + std::to_string(tool) +
                      "; Edit reads \"" + check_undo_item() + "\"");
            need(tool == gCheck->tool_before, "the tool changed");
            need(check_undo_item() == "Undo New Dynamic Layer", "the undo step is not named");
            break;
        }
        case kKaleidoscope: {
            need(layers.size() == 5, std::to_string(layers.size()) + " dynamic layers, not 5");
            cruiser_plugin* k = layers.size() == 5 ? layers[4] : nullptr;
            const int w = k ? k->bounds.right - k->bounds.left : 0, h = k ? k->bounds.bottom - k->bounds.top : 0;
            // Samples one quarter of the tile, every 7th column and every 5th row, against its
            // partners over the diagonal, from left to right and from top to bottom. Columns pair
            // as a and 119 - a, so 7 goes with 112. Rows pair as b and 120 - b, so 5 goes with
            // 115, and row 0 has no partner because 120 is outside the tile.
            bool mirrored = k && w == 120 && h == 120;
            for (int a = 0; mirrored && a < 60; a += 7)
                for (int b = 0; mirrored && b < 60; b += 5)
                    mirrored = (own_pixel(k, a, b) == own_pixel(k, b, a)) && own_pixel(k, a, b) == own_pixel(k, 119 - a, b) &&
                               (b == 0 || own_pixel(k, a, b) == own_pixel(k, a, 120 - b));
            check_say("the kaleidoscope layer is " + std::to_string(w) + " by " + std::to_string(h));
            need(mirrored, "the kaleidoscope layer is not a 120-pixel eight-fold mirror");
            if (mirrored) check_say("the kaleidoscope layer mirrors its tile eight ways");
            break;
        }
        case kKaleidoscopeSize: {
            std::string said;
            for (const Asked& a : gCheck->answers->asked())
                if (a.kind == AskKind::Alert)
                    for (const std::string& line : a.lines) said += line + " ";
            check_say("the alert said: " + said);
            // Tests for a part of the alert's wording; the rest of the text is only logged.
            need(said.find("sets its own size") != std::string::npos,
                 "the Kaleidoscope layer's alert did not show");
            cruiser_plugin* k = layers.size() == 5 ? layers[4] : nullptr;
            // The size was stored in a Rect, with the width in right and the height in bottom.
            need(doc->width == gCheck->size_before.right &&
                     doc->height == gCheck->size_before.bottom,
                 "the document changed size");
            need(k && k->bounds.right - k->bounds.left == 120 &&
                     k->bounds.bottom - k->bounds.top == 120,
                 "the kaleidoscope layer changed size");
            need(check_undo_item() == gCheck->undo_before,
                 "an undo step was left: " + check_undo_item());
            break;
        }
        case kIcons:
        case kIconsScrolled: {
            const std::vector<std::vector<UInt32>> now = kind_icons_shown(screen, layers);
            std::vector<std::vector<UInt32>>& icons = gCheck->icons;
            // Filled over two steps, since the palette may be too low to show all rows at once.
            icons.resize(layers.size());
            size_t shown = 0, inked = 0;
            for (size_t k = 0; k < now.size(); ++k) {
                // Keeps the first sight of each icon, so the scrolled view adds the missing ones
                // and does not replace those already found.
                if (icons[k].empty()) icons[k] = now[k];
                shown += !now[k].empty();
                // Counts an icon as drawn when at least eight of its 196 pixels are below
                // 0x808080.
                inked += std::count_if(now[k].begin(), now[k].end(),
                                       [](UInt32 p) { return p < 0x808080; }) >= 8;
            }
            check_say("the Layers palette shows " + std::to_string(shown) +
                      " dynamic layers' icons, " + std::to_string(inked) + " of them drawn");
            need(shown > 0 && inked == shown, "an icon cell is blank");
            // With the list at its top some icons may be out of view, so the test that they all
            // differ waits for the scrolled step.
            if (step == kIcons) break;
            // Puts the list back to its top, so the steps that follow find the palette unscrolled.
            doc->first_visible_row = 0;
            update_void_dispatcher(192, false);
            bool distinct = std::none_of(icons.begin(), icons.end(),
                                         [](const auto& cell) { return cell.empty(); });
            // Compares each pair once, ten pairs for five layers. One pair with the same pixels is
            // enough to fail.
            for (size_t a = 0; a < icons.size(); ++a)
                for (size_t b = a + 1; b < icons.size(); ++b)
                    distinct = distinct && icons[a] != icons[b];
            need(icons.size() == 5, std::to_string(icons.size()) + " dynamic layers, not 5");
            need(
                distinct,
                "a dynamic layer's icon is not shown, or two of different kinds show the same one");
            if (distinct)
                check_say("each of the " + std::to_string(icons.size()) +
                          " kinds shows an icon of its own");
            break;
        }
        case kReopen: {
            need(layers.size() == gCheck->records.size(),
                 std::to_string(layers.size()) + " dynamic layers after opening, not " + std::to_string(gCheck->records.size()));
            bool same = layers.size() == gCheck->records.size();
            // The loop runs only if the counts agree, which keeps the index inside both lists.
            for (size_t i = 0; same && i < layers.size(); ++i) same = record_of(layers[i]) == gCheck->records[i];
            need(same, "the layers' records did not come back byte for byte");
            if (same) check_say("all " + std::to_string(layers.size()) + " layers came back with their records");
            cruiser_plugin* k = layers.size() == 5 ? layers[4] : nullptr;
            // The bounds are not part of the compared records, so the size is checked separately.
            need(k && k->bounds.right - k->bounds.left == 120 && k->bounds.bottom - k->bounds.top == 120,
                 "the kaleidoscope layer did not come back at its side");
            break;
        }
        default: break;
    }
    return out;
}

void finish() { check_finish(*gCheck, "built-in layers"); }

// Ties the sentences, the two step functions and the ending together for the shared step runner.
const CheckSteps kSteps{"builtin-layers", kSaid, kStepCount, run, unseen, finish, kReopen};

// Given to check_begin as its callback, it passes control to the step runner, which in turn calls
// run and unseen.
void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

// Points the plug-in host at the plug-in folder inside the given installation, so the layers
// listed and made are the ones found there.
void prepare_builtin_layers_check(const std::string& installation) {
    set_plugin_folder_for_checks(installation + "/" + kPluginFolderName);
}

void start_builtin_layers_check(const std::string& folder) {
    // Static because gCheck, the timer and the wait callback go on using it after this function
    // has returned. gCheck is set before check_begin, since the callback given there follows the
    // pointer at once.
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

// False if the check was never started, and also if it stopped part of the way: the step number
// has to have gone past the last step.
bool builtin_layers_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
