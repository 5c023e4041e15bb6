/*
 * Plays a long session on layers made by the Burn, Tear and Bevel Edge dialogs and checks their
 * records and pixels after OK, Cancel, Undo, Redo, and a save and reopen. Control has two paths:
 * from the main loop's waits, run acts for a step and unseen judges it, while a timer calls drive
 * to work the open dialog stage by stage. start_plan and end_plan bracket that timer. What one
 * step samples into gCheck is what later steps compare with, so the order of the steps is part of
 * the test.
 */
#include "tests/checks/EdgeLayersCheck.h"

#include <fstream>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/layers/CruiserIterator.h"
#include "palettes/classic/LegacySlider.h"
#include "platform/core/MacMemory.h"
#include "platform/core/Ticks.h"
#include "platform/events/CarbonEvents.h"
#include "platform/qd/QDPorts.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "tests/support/platform/TickClock.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/Menus.h"
#include "commands/menus/MenuBars.h"
#include "plugins/host/PluginModules.h"
#include "tests/checks/CheckSupport.h"

namespace {

// The order matches kSaid and carries meaning: Burn, Tear and Bevel Edge are added as the first,
// second and third plugin layer, which unseen relies on.
enum {
    kNew, kPaint, kAll1, kFloat1, kBurn, kSaveBurn, kCloseBurn, kOpenBurn, kBurnAgain, kAll2, kFloat2, kTear, kAll3,
    kFloat3, kBevel, kCancel, kKeep, kUndo, kRedo, kAll4, kFloat4, kTearCancel, kStepCount
};
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "the document is painted in a ramp",
    "Select > All",
    "Select > Float floated it into a layer",
    "Burn picked: its dialog, four presses on Preview for the debug view and a fifth, OK",
    "File > Save As saved the document with the Burn layer natively",
    "File > Close closed it",
    "File > Open brought the Burn layer back with its record and its edge",
    "Layers > Options on the Burn layer, Preview off and on again to render it anew, OK",
    "Select > All",
    "Select > Float floated the paper into a layer",
    "Tear picked: its dialog, OK",
    "Select > All",
    "Select > Float floated the paper into a layer",
    "Bevel Edge picked: its dialog with the sphere, a drag of the highlight, Save as Default, OK",
    "Layers > Options on the bevel, a brightness drag, Cancel",
    "Layers > Options on the bevel, a brightness drag, OK",
    "Edit > Undo Bevel Edge",
    "Edit > Redo Bevel Edge",
    "Select > All",
    "Select > Float floated the paper into a layer",
    "Tear picked and its dialog cancelled",
};

// Names the script that drive follows in the open dialog. The integer value picks the screenshot
// name in kShots, so a new plan needs an entry at the same position there.
enum class Plan { None, Burn, Tear, Bevel, Cancel, Keep, TearCancel, BurnAgain };
// These are dialog item numbers, while the three constants below are positions in the list that
// dialog_sliders returns. The two kinds must not be mixed.
constexpr short kBevelCancel = 29, kBevelSave = 3, kLightingBox = 24, kPreviewItem = 4;
constexpr size_t kDirectionSlider = 8, kHeightSlider = 9, kBrightnessSlider = 10;

// Holds the state of the whole session. plan, stage, fires and dialog_seen start over with each
// dialog; the pixel and record samples outlive their step, since later steps use them as the
// expected result.
struct Check : CheckProgress {
    // Failures gathered by both drive and unseen for the current step; run empties it when the
    // next step begins.
    std::string unseen;
    Plan plan = Plan::None;
    int stage = 0, fires = 0;
    bool dialog_seen = false;
    std::vector<UInt32> before_drag, after_drag;
    std::vector<UInt8> record_before, record_after;
    // Shared by several plans: the Burn plan keeps a middle row here, the bevel options a whole
    // grid. Undo and Redo expect the grids left by the kKeep step.
    std::vector<UInt32> pixels_before, pixels_after;
    std::vector<UInt32> burn_grid;  // the Burn layer as first rendered
    std::vector<UInt8> burn_record;
    std::string burn_file;
    size_t preview_changed = 0;
    size_t layers_before = 0;
};
Check* gCheck = nullptr;
EventLoopTimerRef g_timer = nullptr;

void need(bool ok, const std::string& what) { check_need(gCheck->unseen, ok, what); }

// Collects the document's plugin layers in the iterator's order. newest and unseen take the last
// entry as the layer just made, so that order matters. A null document gives an empty list.
std::vector<cruiser_plugin*> plugin_layers(canvas* doc) {
    std::vector<cruiser_plugin*> out;
    if (!doc) return out;
    CruiserIterator it(&doc->children, false, true);
    while (cruiser* c = it.next_item())
        if (c->kind == kCruiserPlugin)
            if (auto* p = dynamic_cast<cruiser_plugin*>(c)) out.push_back(p);
    return out;
}

// Copies the bytes out of the handle, so a sample stays as it was when the layer's record changes
// later. A missing layer, handle or block gives an empty record.
std::vector<UInt8> record_of(const cruiser_plugin* p) {
    if (!p || !p->plugin_data || !*p->plugin_data) return {};
    const auto* b = reinterpret_cast<const UInt8*>(*p->plugin_data);
    return std::vector<UInt8>(b, b + GetHandleSize(p->plugin_data));
}

// Reads four bytes, high byte first, and gives 0 when the record is too short. Bytes 0, 120, 0, 0
// give 7864320, which is 120 in 16.16 fixed point.
Fixed be32(const std::vector<UInt8>& r, size_t at) {
    return r.size() < at + 4 ? 0 : Fixed((UInt32(r[at]) << 24) | (UInt32(r[at + 1]) << 16) | (UInt32(r[at + 2]) << 8) | r[at + 3]);
}

// The layer's own pixels on a grid every 5 pixels.
std::vector<UInt32> layer_grid(cruiser* c) {
    // Samples go row by row, so two grids of equally sized layers can be compared index by index.
    // A 240 by 160 layer gives 48 times 32, or 1536 samples; anything that is not a layer with
    // valid pixels gives none.
    std::vector<UInt32> out;
    auto* l = dynamic_cast<layer*>(c);
    if (!l || !l->pd.valid()) return out;
    for (short y = 0; y < l->height; y += 5)
        for (short x = 0; x < l->width; x += 5) {
            UInt32 p = 0;
            RIP_pb_get(l->pd, y, x, 1, &p);
            out.push_back(p);
        }
    return out;
}

// The layer's middle row, which the debug view's cross runs along, over its middle third (beyond
// the reach of the band, which each render rolls anew).
std::vector<UInt32> middle_row(cruiser* c) {
    std::vector<UInt32> out;
    auto* l = dynamic_cast<layer*>(c);
    if (!l || !l->pd.valid()) return out;
    // For a layer 240 pixels wide this reads 80 pixels, starting at x 80.
    out.resize(size_t(l->width / 3));
    RIP_pb_get(l->pd, short(l->height / 2), short(l->width / 3), short(out.size()), out.data());
    return out;
}

size_t differing(const std::vector<UInt32>& a, const std::vector<UInt32>& b) {
    // A difference in size counts as the longer length before the common part is compared, so 1536
    // against 1500 samples gives at least 1536. Two empty vectors count as equal.
    size_t n = a.size() == b.size() ? 0 : std::max(a.size(), b.size());
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) n += a[i] != b[i];
    return n;
}

// Looks only at the front window, so a dialog lying behind another window, or not yet visible,
// gives null and drive waits.
DialogRef front_dialog() {
    WindowRef w = FrontWindow();
    return w && IsWindowVisible(w) ? GetDialogFromWindow(w) : nullptr;
}

std::vector<slider*> dialog_sliders(DialogRef d) {
    std::vector<slider*> out;
    if (!d || !sliders) return out;
    // The slider list is a ring whose head is no slider, so the walk ends on coming back to it.
    // The cast relies on a slider beginning with its queue links. The ring's order decides what
    // the slider constants point at.
    for (queue* q = sliders->next; q && q != sliders; q = q->next) {
        auto* s = reinterpret_cast<slider*>(q);
        if (s->window == GetDialogWindow(d)) out.push_back(s);
    }
    return out;
}

Point dialog_global(DialogRef d, short h, short v) {
    GrafPtr saved = nullptr;
    GetPort(&saved);
    // LocalToGlobal works in the current port, so the dialog's port is set for the conversion and
    // the caller's is put back after it.
    SetPortDialogPort(d);
    Point p{v, h};
    LocalToGlobal(&p);
    SetPort(saved);
    return p;
}

void drag(Point from, Point to) {
    InjectMouse(kEventMouseDown, from.h, from.v);
    // Six moves lead from the press to the release point; a 60 pixel drag advances 10 pixels per
    // move and the sixth lands exactly on the end.
    for (int k = 1; k <= 6; ++k)
        InjectMouse(kEventMouseDragged, short(from.h + (to.h - from.h) * k / 6), short(from.v + (to.v - from.v) * k / 6));
    InjectMouse(kEventMouseUp, to.h, to.v);
}

void click_item(DialogRef d, short item) {
    const Rect r = check_dialog_item_box(d, item);
    check_click(Point{short((r.top + r.bottom) / 2), short((r.left + r.right) / 2)});
}

// A press on the item, then the next stage, its wait counted from now.
void press_and_go_on(Check& c, DialogRef d, short item) {
    // The centre of the item is clicked. Resetting fires matters because each stage compares it
    // with its own delay.
    click_item(d, item);
    ++c.stage;
    c.fires = 0;
}

void grab(const std::string& name) {
    ScreenPixels screen;
    if (GrabScreen(&screen)) WritePixelsPNG(screen, gCheck->folder + "/" + name + ".png");
}

std::string dialog_texts(DialogRef d) {
    std::string out;
    for (const std::string& s : DescribeDialogItems(d)) out += s + " | ";
    return out;
}

// Rounds a 16.16 value to the nearest whole number by adding half before the shift: 7864320 gives
// 120. The value -999 stands for a missing slider or value.
int whole(const slider* s) { return s && s->value_ptr ? int((*s->value_ptr + 32768) >> 16) : -999; }

cruiser_plugin* newest(canvas* doc) {
    const std::vector<cruiser_plugin*> layers = plugin_layers(doc);
    return layers.empty() ? nullptr : layers.back();
}

// Timer callback that works the open dialog. Each call counts in fires, and stage selects what to
// do next: 0 opens every plan, 1 and 2 serve the bevel, 3 and 4 the new Burn layer, 5 the reopened
// one. Failures go through need into the same text that unseen returns.
void drive(EventLoopTimerRef, void*) {
    Check& c = *gCheck;
    canvas* doc = check_document();
    DialogRef d = front_dialog();
    // At 30 calls a second the limit of 2000 is about 67 seconds without a change of stage.
    if (++c.fires > 2000 || !doc) {
        need(false, "the dialog's stages did not finish (stage " + std::to_string(c.stage) + ")");
        if (d) click_item(d, c.plan == Plan::Burn ? 16 : c.plan == Plan::Tear || c.plan == Plan::TearCancel ? 12 : kBevelCancel);
        // Far below zero, the count stays under the limit for another 102000 calls, and the test
        // for at least 3 fires below keeps drive idle.
        c.fires = -100000;
        return;
    }
    // Nothing is pressed until a dialog with sliders is in front and the stage has lasted three
    // calls.
    if (!d || dialog_sliders(d).empty() || c.fires < 3) return;
    const std::vector<slider*> s = dialog_sliders(d);
    switch (c.stage) {
        case 0: {
            // end_plan reports a failure if this was never set, which catches a menu pick that
            // opened no dialog.
            c.dialog_seen = true;
            static const char* const kShots[] = {"",
                                                 "edge-burn-dialog",
                                                 "edge-tear-dialog",
                                                 "edge-bevel-dialog",
                                                 "edge-bevel-options-cancel",
                                                 "edge-bevel-options-keep",
                                                 "edge-tear-cancel",
                                                 "edge-burn-options"};
            grab(kShots[int(c.plan)]);
            check_say(std::string("the dialog shows: ") + dialog_texts(d));
            cruiser_plugin* l = newest(doc);
            if (c.plan == Plan::Burn) {
                // Four presses on Preview in a row: off, on, off, on.
                check_say(std::to_string(s.size()) + " sliders in the dialog");
                // Both samples must be taken before the presses, since they show the band as first
                // rendered, to which stages 3 and 4 compare.
                c.pixels_before = middle_row(l);
                c.burn_grid = layer_grid(l);
                for (int k = 0; k < 4; ++k) click_item(d, kPreviewItem);
                // Goes straight to stage 3, because 1 and 2 belong to the bevel.
                c.stage = 3;
                c.fires = 0;
                return;
            }
            if (c.plan == Plan::BurnAgain) {
                // Off, then on again: the second press in a row renders the layer anew.
                for (int k = 0; k < 2; ++k) click_item(d, kPreviewItem);
                // Stage 5 compares with burn_grid, still held from the step that made the layer.
                c.stage = 5;
                c.fires = 0;
                return;
            }
            if (c.plan == Plan::Tear || c.plan == Plan::TearCancel) {
                check_say(std::to_string(s.size()) + " sliders in the dialog");
                // Item 1 is OK and item 12 is this dialog's Cancel.
                click_item(d, c.plan == Plan::Tear ? 1 : 12);
                // No case handles stage 9, so drive does nothing more until end_plan removes the
                // timer.
                c.stage = 9;
                return;
            }
            if (c.plan == Plan::Bevel) {
                // The slider constants are positions in the list, so they name the right sliders
                // only in this layout of 14.
                need(s.size() == 14, "the Bevel Edge dialog has not 14 sliders");
                if (s.size() != 14) return;
                const int opened = whole(s[kDirectionSlider]);
                check_say("the Bevel Edge dialog opened with light direction " + std::to_string(opened) + " and height " +
                          std::to_string(whole(s[kHeightSlider])));
                c.before_drag = layer_grid(l);
                // From the sphere's centre to a point up and to the right of it (down and to the
                // right when the light already came from there, a default saved before).
                const Rect box = check_dialog_item_box(d, kLightingBox);
                // With a sphere box 100 pixels wide the drag goes 20 pixels right and 20 up when
                // the light opened at 120, otherwise 20 right and 20 down.
                const short cx = short((box.left + box.right) / 2), cy = short((box.top + box.bottom) / 2);
                const short w = short(box.right - box.left), dy = short(opened == 120 ? -w / 5 : w / 5);
                drag(Point{cy, cx}, Point{short(cy + dy), short(cx + w / 5)});
                check_say("a drag of the highlight across the sphere was injected");
            } else {
                c.pixels_before = layer_grid(l);
                // Indexes the brightness slider only if the list is long enough. Its indicator is
                // in the dialog's coordinates, so the middle is converted to global ones before
                // the drag is injected.
                if (s.size() > kBrightnessSlider) {
                    const Rect& i = s[kBrightnessSlider]->indicator_rect;
                    const Point from = dialog_global(d, short((i.left + i.right) / 2), short((i.top + i.bottom) / 2));
                    drag(from, Point{from.v, short(from.h + 60)});
                }
                check_say("a drag of the brightness slider by 60 pixels was injected");
            }
            // The result is judged in stage 1, after the dialog has had time to handle the
            // injected events.
            ++c.stage;
            c.fires = 0;
            return;
        }
        case 1: {
            // Twenty calls are about two thirds of a second, time for the preview to follow the
            // drag.
            if (c.fires < 20) return;
            cruiser_plugin* l = newest(doc);
            if (c.plan == Plan::Bevel) {
                grab("edge-bevel-relit");
                // Kept for unseen, which checks that OK leaves the bevel exactly as the preview
                // showed it.
                c.after_drag = layer_grid(l);
                const size_t changed = differing(c.before_drag, c.after_drag);
                check_say("the drag set light direction " + std::to_string(whole(s[kDirectionSlider])) + " and height " +
                          std::to_string(whole(s[kHeightSlider])) + " and changed " + std::to_string(changed) +
                          " pixels of the bevel");
                need(changed > 0, "the drag did not relight the bevel");
                // The save button comes first and OK follows in stage 2 after ten more calls,
                // because OK ends the dialog.
                press_and_go_on(c, d, kBevelSave);
                return;
            }
            grab(c.plan == Plan::Cancel ? "edge-bevel-options-dragged" : "edge-bevel-options-kept");
            c.preview_changed = differing(c.pixels_before, layer_grid(l));
            check_say("the brightness drag changed " + std::to_string(c.preview_changed) + " pixels of the preview");
            need(c.preview_changed > 0, "the brightness drag did not change the preview");
            // The same drag ends differently: Cancel must bring the old record and pixels back,
            // while OK must keep the change for the Undo and Redo steps.
            click_item(d, c.plan == Plan::Cancel ? kBevelCancel : 1);
            c.stage = 9;
            return;
        }
        case 2:
            if (c.fires < 10) return;
            click_item(d, 1);
            c.stage = 9;
            return;
        case 3:
        case 4: {
            if (c.fires < 20) return;
            // Stage 3 wants this number large and stage 4 wants it zero: the debug view must
            // change the middle row and the next press must restore it.
            const size_t off = differing(c.pixels_before, middle_row(newest(doc)));
            if (c.stage == 3) {
                grab("edge-burn-debug-view");
                check_say("the fourth press on Preview showed the stamp's debug view: " + std::to_string(off) +
                          " pixels of the middle row changed");
                need(off > 20, "the debug view did not show");
                press_and_go_on(c, d, kPreviewItem);
                return;
            }
            // The middle row says nothing about the layer's rim, so the grid over the whole layer
            // is compared as well.
            const size_t edge = differing(c.burn_grid, layer_grid(newest(doc)));
            check_say("the fifth press rendered the band again: " + std::to_string(off) +
                      " pixels of the middle row and " + std::to_string(edge) +
                      " of the whole layer's grid differ");
            need(off == 0, "the band did not come back after the debug view");
            need(edge == 0, "the band rendered again is not the same rough edge");
            // Sampled just before OK; the reopened document and the second Burn dialog are both
            // held to this grid.
            c.burn_grid = layer_grid(newest(doc));
            click_item(d, 1);
            c.stage = 9;
            return;
        }
        case 5: {
            if (c.fires < 20) return;
            grab("edge-burn-rendered-again");
            const size_t edge = differing(c.burn_grid, layer_grid(newest(doc)));
            check_say("Preview off and on rendered the reopened Burn layer anew: " +
                      std::to_string(edge) + " pixels of its grid differ from its first render");
            need(edge == 0, "the reopened Burn layer rendered a different rough edge");
            click_item(d, 1);
            c.stage = 9;
            return;
        }
        default: return;
    }
}

// Call it before picking the menu item, so that the timer is already running when the dialog comes
// up. It starts at stage 0 with the test clock set to the present tick; end_plan goes back to the
// real clock.
void start_plan(Plan plan) {
    gCheck->plan = plan;
    gCheck->stage = 0;
    gCheck->fires = 0;
    gCheck->dialog_seen = false;
    TestSetTickCount(TickCount());
    InstallEventLoopTimer(GetMainEventLoop(), 2.0 / 60, 2.0 / 60, NewEventLoopTimerUPP(drive), nullptr, &g_timer);
}

// Called for every step, including those without a dialog: then the timer is null and the plan is
// None, so nothing is removed and no dialog is demanded.
void end_plan() {
    if (g_timer) RemoveEventLoopTimer(g_timer);
    g_timer = nullptr;
    TestUseRealClock();
    if (gCheck->plan != Plan::None) need(gCheck->dialog_seen, "the layer's dialog never showed");
    gCheck->plan = Plan::None;
}

void pick(const std::string& title, const std::vector<std::string>& path) {
    if (!check_pick_menu(gCheck->answers, title, path)) check_fail(*gCheck, "edge layers", "no " + title + " menu");
}

void paint(canvas* doc) {
    std::vector<UInt32> row(size_t(doc->width));
    for (short y = 0; y < doc->height; ++y) {
        for (short x = 0; x < doc->width; ++x) {
            // Red rises from left to right and green from top to bottom, over a fixed blue of 80.
            // At x 120, y 80 of a 240 by 160 document red is 135 and green 130. Both stay below
            // 256, so they never spill into the neighbouring channel.
            const UInt32 r = UInt32(60 + x * 150 / std::max<short>(doc->width, 1)), g = UInt32(80 + y * 100 / std::max<short>(doc->height, 1));
            row[size_t(x)] = 0xFF000000u | (r << 16) | (g << 8) | 0x50;
        }
        RIP_pb_put(doc->pd, y, 0, doc->width, row.data());
    }
    if (document_services().invalidate_view) document_services().invalidate_view(doc, nullptr);
}

void run(canvas* doc, int step) {
    // Must come before the step acts, since drive may add failures while the dialog is open,
    // before unseen is called.
    gCheck->unseen.clear();
    switch (step) {
        case kNew:
            check_offer_new_size(240, 160);
            pick("File", {"New..."});
            break;
        case kPaint: paint(doc); break;
        case kAll1:
        case kAll2:
        case kAll3:
        case kAll4:
            // As a click on the canvas in the Layers palette: no layer stays selected.
            for (cruiser_plugin* l : plugin_layers(doc)) l->selected = false;
            // With no floating picture left, Select > All and the following Float start from the
            // paper, not from the layer of the step before.
            set_floating_picture(doc, nullptr);
            pick("Select", {"All"});
            break;
        case kFloat1:
        case kFloat2:
        case kFloat3:
        case kFloat4: pick("Select", {"Float"}); break;
        case kTearCancel:
            // Counted before the new layer exists, so that Cancel can be held to the same number.
            gCheck->layers_before = plugin_layers(doc).size();
            start_plan(Plan::TearCancel);
            pick("Layers", {"Dynamic Plugins", "Tear"});
            break;
        case kBurn:
            start_plan(Plan::Burn);
            pick("Layers", {"Dynamic Plugins", "Burn"});
            break;
        case kSaveBurn: {
            // Taken before the save, as the record that the reopened file must hold byte for byte.
            gCheck->burn_record = record_of(newest(doc));
            // A name of this run's own: the document a run before saved may be open again,
            // reopened at start-up, and File > Open of its name would bring that one forward.
            for (int n = 1; gCheck->burn_file.empty() || std::ifstream(gCheck->burn_file).good(); ++n)
                gCheck->burn_file = gCheck->folder + "/edge-burn-" + std::to_string(n) + ".rif";
            pick("File", {"Save As..."});
            gCheck->answers->SaveAs(gCheck->burn_file);
            break;
        }
        case kCloseBurn:
            pick("File", {"Close"});
            break;
        case kOpenBurn:
            pick("File", {"Open..."});
            gCheck->answers->OpenFiles({gCheck->burn_file});
            break;
        case kBurnAgain: {
            cruiser_plugin* l = newest(doc);
            // Makes the layer the current one, so that Layers > Options opens its dialog.
            if (l) set_floating_picture(doc, l);
            start_plan(Plan::BurnAgain);
            pick("Layers", {"Options"});
            break;
        }
        case kTear:
            start_plan(Plan::Tear);
            pick("Layers", {"Dynamic Plugins", "Tear"});
            break;
        case kBevel:
            start_plan(Plan::Bevel);
            pick("Layers", {"Dynamic Plugins", "Bevel Edge"});
            break;
        case kCancel:
        case kKeep: {
            cruiser_plugin* l = newest(doc);
            // Sampled before the dialog opens. The kCancel step expects to end with exactly these
            // values, and after kKeep they are what Undo must bring back.
            gCheck->record_before = record_of(l);
            gCheck->pixels_before = layer_grid(l);
            if (l) set_floating_picture(doc, l);
            start_plan(step == kCancel ? Plan::Cancel : Plan::Keep);
            pick("Layers", {"Options"});
            break;
        }
        case kUndo: pick("Edit", {"Undo Bevel Edge"}); break;
        case kRedo: pick("Edit", {"Redo Bevel Edge"}); break;
        default: break;
    }
}

std::string kind_bytes(const std::vector<UInt8>& r) {
    if (r.size() < 8) return "none";
    std::string out;
    for (size_t i = 4; i < 8; ++i) out += (i > 4 ? " " : "") + std::to_string(r[i]);
    return out;
}

std::string unseen(canvas* doc, int step, const std::string& png) {
    // Stops the timer first, so drive presses nothing while the result is judged, and adds the
    // failure for a dialog that never showed.
    end_plan();
    ScreenPixels screen;
    if (GrabScreen(&screen)) WritePixelsPNG(screen, png);
    // A reference, not a copy: failures that drive noted during the step and those found below are
    // returned together.
    std::string& out = gCheck->unseen;
    if (gCheck->answers)
        for (const std::string& f : gCheck->answers->failures()) need(false, f);
    const std::vector<cruiser_plugin*> layers = plugin_layers(doc);
    cruiser_plugin* l = layers.empty() ? nullptr : layers.back();
    switch (step) {
        case kFloat1:
        case kFloat2:
        case kFloat3:
        case kFloat4:
            need(doc->floating_picture && doc->floating_picture->kind == kCruiserPicture, "no layer was floated");
            // Only reported, not judged: a dimmed entry in this list helps explain why a later
            // pick opened no dialog.
            if (MenuRef menu = GetMenuInfo("MenuLayers|Dynamic_Plugins").menu) {
                std::string shown;
                for (UInt16 i = 1; i <= CountMenuItems(menu); ++i) {
                    Str255 label;
                    GetMenuItemText(menu, i, label);
                    // A Str255 holds its length in byte 0 and its text from byte 1.
                    shown += std::string(reinterpret_cast<const char*>(label + 1), label[0]) +
                             (IsMenuItemEnabled(menu, i) ? "" : " (dimmed)") + ", ";
                }
                check_say("Layers > Dynamic Plugins shows: " + shown);
            }
            break;
        case kBurn:
        case kTear:
        case kBevel: {
            // Serves as the expected number of layers and as the kind byte in the record. Both are
            // 1 for Burn, 2 for Tear and 3 for Bevel Edge only because the steps add them in this
            // order.
            const size_t want = step == kBurn ? 1 : step == kTear ? 2 : 3;
            need(layers.size() == want, std::to_string(layers.size()) + " edge layers, not " + std::to_string(want));
            const std::vector<UInt8> r = record_of(l);
            need(r.size() == 116, "the record with its edge's seed is not 116 bytes");
            static const char* const kNames[] = {"", "Burn", "Tear", "Bevel Edge"};
            check_say(std::string("OK kept the ") + kNames[want] + " layer; its record's kind bytes are " + kind_bytes(r) + " and its margin word " +
                      std::to_string(be32(r, 28)));
            // The size is tested first so that the byte indexes are in range.
            need(r.size() == 116 && r[4] == want && r[5] == 0 && r[8] == 1,
                 "the record's kind or render flag is wrong");
            if (step == kBevel) {
                // The value 120 * 65536 is direction 120 in fixed point, the direction the drag
                // has to move away from.
                need(r.size() == 116 && be32(r, 52) != 120 * 65536,
                     "the dragged light is not in the record");
                need(differing(gCheck->after_drag, layer_grid(l)) == 0, "OK changed the relit bevel");
            }
            break;
        }
        case kOpenBurn: {
            // burn_grid dates from before the save, so this compares the file's pixels with those
            // the dialog last showed.
            const size_t off = differing(gCheck->burn_grid, layer_grid(l));
            check_say("the reopened document has " + std::to_string(layers.size()) +
                      " edge layer; its record is " +
                      (record_of(l) == gCheck->burn_record ? "the saved one" : "changed") +
                      " with seed " + std::to_string(be32(record_of(l), 112)) + ", and " +
                      std::to_string(off) + " pixels differ");
            std::string bytes;
            const std::vector<UInt8> now = record_of(l);
            // Lists the offsets of differing bytes for the log. An offset past the end of the
            // shorter record counts as different.
            for (size_t i = 0; i < std::max(now.size(), gCheck->burn_record.size()); ++i)
                if (i >= now.size() || i >= gCheck->burn_record.size() || now[i] != gCheck->burn_record[i])
                    bytes += " " + std::to_string(i);
            if (!bytes.empty()) check_say("the record's bytes that differ:" + bytes);
            need(layers.size() == 1, "the reopened document has not its Burn layer");
            need(record_of(l) == gCheck->burn_record,
                 "the reopened Burn layer's record is not the saved one");
            need(off == 0, "the reopened Burn layer's pixels are not the saved ones");
            break;
        }
        case kBurnAgain: {
            const std::vector<UInt8> r = record_of(l);
            // The seed is the last four bytes, 112 to 115, of the 116 byte record. be32 gives 0
            // for a short record, so the size is tested as well.
            need(r.size() == 116 && be32(r, 112) == be32(gCheck->burn_record, 112),
                 "OK changed the edge's seed");
            need(differing(gCheck->burn_grid, layer_grid(l)) == 0,
                 "OK left a different rough edge");
            break;
        }
        case kCancel: {
            const size_t off = differing(gCheck->pixels_before, layer_grid(l));
            check_say("after Cancel the record is " + std::string(record_of(l) == gCheck->record_before ? "unchanged" : "changed") +
                      " and " + std::to_string(off) + " pixels differ from before the options");
            need(record_of(l) == gCheck->record_before, "Cancel changed the record");
            need(off == 0, "Cancel did not restore the layer's pixels");
            if (off == 0 && record_of(l) == gCheck->record_before) check_say("Cancel restored the bevel");
            break;
        }
        case kKeep: {
            // Both samples are the state that Redo must restore, so they are taken here, before
            // Undo runs.
            gCheck->record_after = record_of(l);
            gCheck->pixels_after = layer_grid(l);
            need(gCheck->record_after != gCheck->record_before, "OK did not keep the new brightness");
            // The following steps pick "Undo Bevel Edge" and "Redo Bevel Edge" by name, so the
            // undo step has to carry this title.
            need(check_undo_item().find("Bevel Edge") != std::string::npos, "no undo step: " + check_undo_item());
            check_say("OK kept the brightness " + std::to_string(be32(gCheck->record_after, 48)) + " with the undo step " +
                      check_undo_item());
            break;
        }
        case kUndo:
        case kRedo: {
            const bool undo = step == kUndo;
            // Undo must return to the state from before the options dialog, Redo to the one after
            // its OK.
            const std::vector<UInt8>& want = undo ? gCheck->record_before : gCheck->record_after;
            const std::vector<UInt32>& pixels = undo ? gCheck->pixels_before : gCheck->pixels_after;
            const size_t off = differing(pixels, layer_grid(l));
            need(record_of(l) == want, std::string(undo ? "Undo" : "Redo") + " did not bring back its record");
            need(off == 0, std::string(undo ? "Undo" : "Redo") + " left " + std::to_string(off) + " pixels different");
            if (record_of(l) == want && off == 0)
                check_say(std::string(undo ? "Undo" : "Redo") + " brought back the record and the pixels of the bevel");
            break;
        }
        case kTearCancel: {
            // Making the Tear layer uses up the floated picture, so Cancel has to remove the new
            // layer and also give the picture back; each half is tested.
            const bool floated = doc->floating_picture && doc->floating_picture->kind == kCruiserPicture;
            need(layers.size() == gCheck->layers_before, "Cancel left a new Tear layer");
            need(floated, "Cancel did not give back the floated layer");
            if (layers.size() == gCheck->layers_before && floated)
                check_say("Cancel on the new Tear layer took it away and gave back the floated layer");
            break;
        }
        default: break;
    }
    return out;
}

void finish() { check_finish(*gCheck, "edge layers"); }

const CheckSteps kSteps{"edge-layers", kSaid, kStepCount, run, unseen, finish, kOpenBurn};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void prepare_edge_layers_check(const std::string& installation) {
    set_plugin_folder_for_checks(installation + "/" + kPluginFolderName);
}

void start_edge_layers_check(const std::string& folder) {
    // Static because the timer and the wait callback reach it through gCheck long after this
    // function has returned.
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

// False before the start, and also when the session stopped before its last step.
bool edge_layers_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
