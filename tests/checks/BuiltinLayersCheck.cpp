#include "tests/checks/BuiltinLayersCheck.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/layers/CruiserIterator.h"
#include "palettes/classic/LegacySlider.h"
#include "commands/menus/MenuBars.h"
#include "platform/core/MacMemory.h"
#include "platform/core/Ticks.h"
#include "platform/events/CarbonEvents.h"
#include "platform/qd/QDPorts.h"
#include "platform/testing/Answerer.h"
#include "platform/testing/ScreenTesting.h"
#include "platform/testing/TickClock.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/Menus.h"
#include "plugins/host/PluginModules.h"
#include "tests/checks/CheckSupport.h"
#include "tools/selector/ToolSelection.h"

namespace {

enum {
    kNew, kPaint, kMenu, kBrighten, kEqualizeCancel, kOptions, kBeneath, kEqualizeKeep, kSave, kClose, kReopen,
    kStepCount
};
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "the document is painted in a grey ramp",
    "Layers > Dynamic Plugins lists the built-in layers",
    "Brightness and Contrast picked: its dialog, a brightness drag brightening the preview, OK",
    "Equalize picked and cancelled left the document as it was",
    "Layers > Options reopened the Brightness and Contrast dialog with its values, then Cancel",
    "a stroke painted beneath the layer was rendered again by it",
    "Equalize picked again and kept with OK",
    "File > Save As saved the document natively",
    "File > Close closed it",
    "File > Open brought both layers back with their records",
};

// The dialog's stages, driven by a timer of the event loop while the plug-in's own loop waits.
enum class Plan { None, Brighten, Cancel, Reopen, Keep };

struct Check : CheckProgress {
    std::string unseen;
    Plan plan = Plan::None;
    int stage = 0, fires = 0;
    UInt32 layer_before = 0, shown_before = 0;
    std::vector<std::vector<UInt8>> records;  // the layers' records before saving
    size_t layers_before = 0;
    std::vector<UInt8> bc_record;
    Fixed reopened_value = 0;
    bool dialog_seen = false;
};
Check* gCheck = nullptr;
EventLoopTimerRef g_timer = nullptr;
constexpr int kProbeX = 30, kProbeY = 30;

void need(bool ok, const std::string& what) { check_need(gCheck->unseen, ok, what); }

std::vector<cruiser_plugin*> plugin_layers(canvas* doc) {
    std::vector<cruiser_plugin*> out;
    if (!doc) return out;
    CruiserIterator it(&doc->children, false, true);
    while (cruiser* c = it.next_item())
        if (c->kind == kCruiserPlugin)
            if (auto* p = dynamic_cast<cruiser_plugin*>(c)) out.push_back(p);
    return out;
}

size_t layer_count(canvas* doc) {
    size_t n = 0;
    if (!doc) return 0;
    CruiserIterator it(&doc->children, false, true);
    while (it.next_item()) ++n;
    return n;
}

std::vector<UInt8> record_of(const cruiser_plugin* p) {
    if (!p || !p->plugin_data || !*p->plugin_data) return {};
    const auto* b = reinterpret_cast<const UInt8*>(*p->plugin_data);
    return std::vector<UInt8>(b, b + GetHandleSize(p->plugin_data));
}

Fixed be32(const std::vector<UInt8>& r, size_t at) {
    return r.size() < at + 4 ? 0 : Fixed((UInt32(r[at]) << 24) | (UInt32(r[at + 1]) << 16) | (UInt32(r[at + 2]) << 8) | r[at + 3]);
}

UInt32 layer_pixel(cruiser* c, int x, int y) {
    auto* l = dynamic_cast<layer*>(c);
    UInt32 p = 0;
    if (l && l->pd.valid()) RIP_pb_get(l->pd, short(y - l->origin_v), short(x - l->origin_h), 1, &p);
    return p;
}

// A grey ramp across the document, so that both layers have tones to change.
void paint_ramp(canvas* doc) {
    std::vector<UInt32> row(size_t(doc->width));
    for (short x = 0; x < doc->width; ++x) {
        const UInt32 g = UInt32(40 + x * 160 / std::max<short>(doc->width, 1));
        row[size_t(x)] = 0xFF000000u | (g << 16) | (g << 8) | g;
    }
    for (short y = 0; y < doc->height; ++y) RIP_pb_put(doc->pd, y, 0, doc->width, row.data());
    if (document_services().invalidate_view) document_services().invalidate_view(doc, nullptr);
}

DialogRef front_dialog() {
    WindowRef w = FrontWindow();
    return w && IsWindowVisible(w) ? GetDialogFromWindow(w) : nullptr;
}

std::vector<slider*> dialog_sliders(DialogRef d) {
    std::vector<slider*> out;
    if (!d || !sliders) return out;
    for (queue* q = sliders->next; q && q != sliders; q = q->next) {
        auto* s = reinterpret_cast<slider*>(q);
        if (s->window == GetDialogWindow(d)) out.push_back(s);
    }
    return out;
}

Point dialog_global(DialogRef d, short h, short v) {
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPortDialogPort(d);
    Point p{v, h};
    LocalToGlobal(&p);
    SetPort(saved);
    return p;
}

void click_item(DialogRef d, short item) {
    const Rect r = check_dialog_item_box(d, item);
    check_click(Point{short((r.top + r.bottom) / 2), short((r.left + r.right) / 2)});
}

void grab(const std::string& name, ScreenPixels* screen) {
    if (GrabScreen(screen)) WritePixelsPNG(*screen, gCheck->folder + "/" + name + ".png");
}

std::string dialog_texts(DialogRef d) {
    std::string out;
    for (const std::string& s : DescribeDialogItems(d)) out += s + " | ";
    return out;
}

void drive(EventLoopTimerRef, void*) {
    Check& c = *gCheck;
    canvas* doc = check_document();
    if (++c.fires > 2000 || !doc) {
        need(false, "the dialog's stages did not finish (stage " + std::to_string(c.stage) + ")");
        if (DialogRef d = front_dialog()) click_item(d, c.plan == Plan::Brighten || c.plan == Plan::Reopen ? 6 : 10);
        c.fires = -100000;
        return;
    }
    DialogRef d = front_dialog();
    ScreenPixels screen;
    switch (c.stage) {
        case 0: {
            if (!d || dialog_sliders(d).empty()) return;
            c.dialog_seen = true;
            const std::vector<cruiser_plugin*> layers = plugin_layers(doc);
            const char* name = c.plan == Plan::Brighten ? "builtin-bc-dialog"
                               : c.plan == Plan::Reopen ? "builtin-bc-options"
                                                        : "builtin-equalize-dialog";
            grab(name, &screen);
            check_say(std::string("the dialog shows: ") + dialog_texts(d));
            need(!layers.empty(), "no dynamic layer under the dialog");
            if (!layers.empty()) c.layer_before = layer_pixel(layers.back(), kProbeX, kProbeY);
            c.shown_before = check_shown_pixel(screen, doc, kProbeX, kProbeY, 0);
            if (c.plan == Plan::Brighten) {
                const std::vector<slider*> s = dialog_sliders(d);
                need(s.size() == 2, "the dialog has not two sliders");
                slider* brightness = s.back();
                const Rect& i = brightness->indicator_rect;
                const Point from = dialog_global(d, short((i.left + i.right) / 2), short((i.top + i.bottom) / 2));
                InjectMouse(kEventMouseDown, from.h, from.v);
                for (int k = 1; k <= 6; ++k) InjectMouse(kEventMouseDragged, short(from.h + 10 * k), from.v);
                InjectMouse(kEventMouseUp, short(from.h + 60), from.v);
                check_say("a drag of the brightness slider by 60 pixels was injected");
            } else if (c.plan == Plan::Reopen) {
                const std::vector<slider*> s = dialog_sliders(d);
                c.reopened_value = s.size() == 2 && s.back()->value_ptr ? *s.back()->value_ptr : 0;
                click_item(d, 6);
            } else {
                click_item(d, c.plan == Plan::Cancel ? 10 : 1);
            }
            ++c.stage;
            c.fires = 0;
            return;
        }
        case 1: {
            if (c.plan != Plan::Brighten) return;
            if (c.fires < 15) return;
            grab("builtin-bc-dragged", &screen);
            const std::vector<cruiser_plugin*> layers = plugin_layers(doc);
            const UInt32 after = layers.empty() ? 0 : layer_pixel(layers.back(), kProbeX, kProbeY);
            const UInt32 shown = check_shown_pixel(screen, doc, kProbeX, kProbeY, 0);
            check_say("the layer at the probe went from " + check_hex(c.layer_before) + " to " + check_hex(after) +
                      "; the screen from " + check_hex(c.shown_before) + " to " + check_hex(shown));
            need((after & 0xFF) > (c.layer_before & 0xFF) + 8, "the drag did not brighten the layer's preview");
            need((shown & 0xFF) > (c.shown_before & 0xFF) + 8, "the brighter preview does not show behind the dialog");
            if (d) click_item(d, 1);
            ++c.stage;
            return;
        }
        default: return;
    }
}

void start_plan(Plan plan) {
    gCheck->plan = plan;
    gCheck->stage = 0;
    gCheck->fires = 0;
    gCheck->dialog_seen = false;
    TestSetTickCount(TickCount());
    InstallEventLoopTimer(GetMainEventLoop(), 2.0 / 60, 2.0 / 60, NewEventLoopTimerUPP(drive), nullptr, &g_timer);
}

void end_plan() {
    if (g_timer) RemoveEventLoopTimer(g_timer);
    g_timer = nullptr;
    TestUseRealClock();
    if (gCheck->plan != Plan::None) need(gCheck->dialog_seen, "the layer's dialog never showed");
    gCheck->plan = Plan::None;
}

void pick(const std::vector<std::string>& path) {
    if (!check_pick_menu(gCheck->answers, "Layers", path)) check_fail(*gCheck, "built-in layers", "no Layers menu");
}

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
            gCheck->bc_record = layers.empty() ? std::vector<UInt8>{} : record_of(layers[0]);
            start_plan(Plan::Reopen);
            pick({"Options"});
            break;
        }
        case kBeneath: {
            const std::vector<cruiser_plugin*> layers = plugin_layers(doc);
            gCheck->layer_before = layers.empty() ? 0 : layer_pixel(layers[0], doc->width / 3, doc->height / 2);
            set_floating_picture(doc, nullptr);
            set_tool(1);
            check_pen_stroke(doc, doc->width / 4, doc->width / 2, doc->height / 2);
            break;
        }
        case kEqualizeKeep:
            start_plan(Plan::Keep);
            pick({"Dynamic Plugins", "Equalize"});
            break;
        case kSave: {
            gCheck->records.clear();
            for (cruiser_plugin* p : plugin_layers(doc)) gCheck->records.push_back(record_of(p));
            const std::string saved = gCheck->folder + "/builtin-layers.rif";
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
            for (UInt16 i = 1; menu && i <= CountMenuItems(menu); ++i) {
                Str255 label;
                GetMenuItemText(menu, i, label);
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
            need(b > 0 && b <= 90832, "the stored brightness is not the dragged one");
            break;
        }
        case kEqualizeCancel:
            need(layers.size() == 1, "Cancel left " + std::to_string(layers.size()) + " dynamic layers, not 1");
            need(layer_count(doc) == gCheck->layers_before, "Cancel changed the document's layers");
            if (layers.size() == 1) check_say("Cancel on the new Equalize layer left the document as it was");
            break;
        case kOptions: {
            const std::vector<UInt8> now = layers.empty() ? std::vector<UInt8>{} : record_of(layers[0]);
            check_say("Options showed brightness " + std::to_string(gCheck->reopened_value));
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
        case kReopen: {
            need(layers.size() == 2, std::to_string(layers.size()) + " dynamic layers after opening, not 2");
            bool same = layers.size() == gCheck->records.size();
            for (size_t i = 0; same && i < layers.size(); ++i) same = record_of(layers[i]) == gCheck->records[i];
            need(same, "the layers' records did not come back byte for byte");
            if (same) check_say("both layers came back with their records");
            break;
        }
        default: break;
    }
    return out;
}

void finish() { check_finish(*gCheck, "built-in layers"); }

const CheckSteps kSteps{"builtin-layers", kSaid, kStepCount, run, unseen, finish, kReopen};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void prepare_builtin_layers_check(const std::string& installation) {
    set_plugin_folder_for_checks(installation + "/" + kPluginFolderName);
}

void start_builtin_layers_check(const std::string& folder) {
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

bool builtin_layers_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
