/*
 * Ties brush plug-ins to the current variant, bdef, and runs the stroke loop that a plug-in can
 * drive with its own callbacks. update_plugin_brushes matches the variant's numbers against the
 * registered brushes and keeps the result in plugin_brush_pcp, which the option, save and load
 * calls act on, so it has to run after bdef changes and before them. track takes samples, drops
 * those too close to the last, smooths them in a four-point ring and passes them on one sample
 * late. The hooks installed at the end make a brush change resolve the plug-in first and hand it
 * its stored data afterwards.
 */
#include "plugins/host/PluginBrushes.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>

#include "brushes/BrushDefinition.h"
#include "brushes/controls/ControlRefresh.h"
#include "brushes/controls/MethodPopups.h"
#include "brushes/library/CurrentBrush.h"
#include "platform/events/Events.h"
#include "platform/ui/MacWindows.h"
#include "plugins/host/ArtSuites.h"
#include "plugins/host/HostState.h"
#include "plugins/host/PluginFloater.h"
#include "plugins/host/PluginHost.h"
#include "plugins/host/PluginMenus.h"
#include "tools/brush/BrushTool.h"
#include "tools/stroke/PointSpooler.h"
#include "tools/stroke/StrokeDrawing.h"

AI_plugin_instance* plugin_brush_pcp = nullptr;
bool plugin_floater_base_draw = false;

namespace plugin_brushes_state {
// Samples accepted in the current stroke, the first included; smoothing starts once there are
// three.
int npoints = 0;
bool stroke_any = false;
}  // namespace plugin_brushes_state
using namespace plugin_brushes_state;

namespace {

// A pen_type from 100 up or a stroke_type from 10 up means a plug-in brush; lower numbers are not
// looked up in the plug-in list.
constexpr short kFirstMethodBrush = 100, kFirstStrokeBrush = 10;
constexpr size_t kMostBrushData = kBrushPrivateDataSize;

AIBrushSuite* g_suite = nullptr;

// Stroke-loop state, one call of track at a time.
BrushSavePnt fifo[4];
int fifoptr = 0;
SInt32 lasttime = 0;
Point lastloc{0, 0};
// The spooler's samples are global; the stroke's window points are the document window's.
SInt32 spool_dh = 0, spool_dv = 0;

// The cast holds only while the queue link is the first thing in AI_plugin_instance.
AI_plugin_instance* instance_of(queue* q) { return reinterpret_cast<AI_plugin_instance*>(q); }

// The length bytes are compared first, so memcmp stays within both strings. Two empty strings
// match, a null one matches nothing.
bool same_identifier(const unsigned char* a, const unsigned char* b) {
    return a && b && a[0] == b[0] && std::memcmp(a + 1, b + 1, a[0]) == 0;
}

AI_plugin_instance* brush_numbered(int32_t kind_bit, short number) {
    need_plugins();
    for (queue* q = plugin_brushes.next; q != &plugin_brushes; q = q->next) {
        AI_plugin_instance* b = instance_of(q);
        // The kind bit is tested along with the number, so a stroke type is not mistaken for a
        // method that has the same number.
        if ((b->options & kind_bit) && b->brush_menu_number == number) return b;
    }
    return nullptr;
}

// A variant keeps its plug-in data whole: with this mark in its resource type, its data field is
// a length byte and that many bytes, zero bytes among them. Data of the field's whole 44 bytes,
// and variants written before the mark, hold the bytes alone, zero-padded: their data ends at
// the first zero byte.
constexpr OSType kWholeBrushData = FOUR_CHAR_CODE("PBDw");

// The length byte must not exceed the field's size, which plugin_brush_variant_save checks
// beforehand. Three bytes are stored as a 3 followed by the bytes, with the mark set; 44 bytes
// fill the field and leave no room for a length, so the mark is cleared.
void data_to_variant(BrushDefinition* v, const unsigned char* pascal) {
    std::memset(v->private_data, 0, sizeof v->private_data);
    if (pascal[0] < kBrushPrivateDataSize) {
        v->res_type = kWholeBrushData;
        v->private_data[0] = pascal[0];
        std::memcpy(v->private_data + 1, pascal + 1, pascal[0]);
    } else {
        v->res_type = 0;
        std::memcpy(v->private_data, pascal + 1, pascal[0]);
    }
}
// The variant's data as a Pascal string into out (45 bytes).
void variant_data(const BrushDefinition* v, unsigned char* out) {
    // A marked variant whose length byte is too large for the field is read as unmarked data, up
    // to the first zero byte.
    if (v->res_type == kWholeBrushData && v->private_data[0] < kBrushPrivateDataSize) {
        std::memcpy(out, v->private_data, size_t(v->private_data[0]) + 1);
        return;
    }
    size_t n = 0;
    while (n < kMostBrushData && v->private_data[n]) ++n;
    out[0] = UInt8(n);
    std::memcpy(out + 1, v->private_data, n);
}

}  // namespace

plugin_brush_services& brush_plugin_services() {
    static plugin_brush_services s;
    return s;
}

AIErr add_brush(void* plugin_ref, const AddBrushData* data) {
    if (!data) return kBadParameterErr;
    // The plug-in's strings are taken no further than their buffers.
    wchar_t name[128];
    std::wmemcpy(name, data->name, 127);
    name[127] = 0;
    unsigned char identifier[32];
    std::memcpy(identifier, data->identifier, sizeof identifier);
    // A larger length byte would make later readers run past the 32-byte buffer.
    if (identifier[0] > 31) identifier[0] = 31;
    add_AIplugin(gPluginID, gPluginType, kEntryBrush, nullptr, name, identifier, 7, 0, plugin_ref,
                 data->options);
    return kNoErr;
}

AIErr zvtSetBrushEnables(void*, int32_t) {
    plugin_not_implemented("SetBrushEnables");
    return kNoErr;
}

const AIBrushSuite* zvtBrushInit() {
    if (!g_suite) {
        // The braces zero the suite, so a slot that is set neither here nor by the engine stays
        // null.
        g_suite = new (std::nothrow) AIBrushSuite{};
        if (!g_suite) return nullptr;
        g_suite->add_brush = add_brush;
        g_suite->track = track;
        g_suite->zvtSetBrushEnables = zvtSetBrushEnables;
        BrushEngine_zvtBrushInit(g_suite);
    }
    return g_suite;
}

AI_plugin_instance* lookup_plugin_brush(const unsigned char* identifier) {
    need_plugins();
    for (queue* q = plugin_brushes.next; q != &plugin_brushes; q = q->next)
        if (same_identifier(instance_of(q)->identifier, identifier)) return instance_of(q);
    return nullptr;
}

bool plugin_brush_is_loaded(const unsigned char* identifier) { return lookup_plugin_brush(identifier) != nullptr; }

void update_plugin_brushes() {
    AI_plugin_instance* candidate = nullptr;
    // The method goes first: when pen_type is a plug-in number that no brush carries, the stroke
    // type is not tried and no brush becomes active.
    if (bdef.pen_type >= kFirstMethodBrush)
        candidate = brush_numbered(kBrushIsMethod, bdef.pen_type);
    else if (bdef.stroke_type >= kFirstStrokeBrush)
        candidate = brush_numbered(kBrushIsStrokeType, bdef.stroke_type);
    if (candidate != plugin_brush_pcp) {
        // The old plug-in is unlocked before the new one is locked, and plugin_brush_pcp names the
        // old one until both calls are done.
        if (plugin_brush_pcp) call_AIplugin(plugin_brush_pcp, ai_selector::kUnlock, nullptr);
        if (candidate) call_AIplugin(candidate, ai_selector::kLock, nullptr);
        plugin_brush_pcp = candidate;
    }
    // The brush controls' Options button opens the active brush's own options.
    control_refresh::enable(plugin_brush_has_options(), kPluginBrushOptionsCategory, false);
}

bool plugin_brush_is_used(const BrushDefinition* v) {
    return v && (v->pen_type >= kFirstMethodBrush || v->stroke_type >= kFirstStrokeBrush);
}

// Both tests are needed, because bdef can change before update_plugin_brushes has brought
// plugin_brush_pcp into line with it.
bool plugin_brush_is_active() { return plugin_brush_is_used(&bdef) && plugin_brush_pcp; }

bool plugin_brush_has_options() { return plugin_brush_pcp && (plugin_brush_pcp->options & kBrushHasOptions); }

bool plugin_brush_options() {
    if (!plugin_brush_pcp) return false;
    call_AIplugin(plugin_brush_pcp, ai_selector::kBrushOptions, nullptr);
    return true;
}

bool set_plugin_brush_by_identifier(const unsigned char* identifier) {
    AI_plugin_instance* b = lookup_plugin_brush(identifier);
    if (!b || !(b->options & kBrushIsMethod)) return false;
    bdef.pen_type = b->brush_menu_number;
    update_plugin_brushes();
    return true;
}

bool set_brush_type(const unsigned char* identifier, BrushDefinition* v) {
    AI_plugin_instance* b = lookup_plugin_brush(identifier);
    if (!b || !v) return false;
    // The number is replaced only where the variant already uses a plug-in of the brush's own
    // kind. With stroke_type 12 and a stroke-type brush now numbered 14, it becomes 14; a variant
    // with built-in numbers is left alone and the result is false.
    if (v->stroke_type > 9 && (b->options & kBrushIsStrokeType)) {
        v->stroke_type = b->brush_menu_number;
        return true;
    }
    if (v->pen_type >= kFirstMethodBrush && (b->options & kBrushIsMethod)) {
        v->pen_type = b->brush_menu_number;
        return true;
    }
    return false;
}

void plugin_brush_variant_save(BrushDefinition* v) {
    if (!v || !plugin_brush_is_active()) return;
    v->pen_control_flags |= kPenControlPluginBrush;
    // The flag and identifier are written even for a plug-in that keeps no data, since they are
    // what finds the brush again when its number has changed.
    std::memcpy(v->identifier, plugin_brush_pcp->identifier, size_t(plugin_brush_pcp->identifier[0]) + 1);
    if (!(plugin_brush_pcp->options & kBrushKeepsData)) return;
    PluginBrushDataMessage message{};
    call_AIplugin(plugin_brush_pcp, ai_selector::kBrushPack, &message);
    // A length beyond the field is not stored, and the variant's earlier data stays.
    if (message.data[0] <= kMostBrushData) data_to_variant(v, message.data);
}

void plugin_brush_variant_load(const BrushDefinition* v) {
    // Which plug-in gets the data depends on bdef and plugin_brush_pcp, not on v, so v's brush has
    // to be the active one.
    if (!v || !plugin_brush_is_active() || !(plugin_brush_pcp->options & kBrushKeepsData)) return;
    PluginBrushDataMessage message{};
    variant_data(v, message.data);
    call_AIplugin(plugin_brush_pcp, ai_selector::kBrushUnpack, &message);
}

namespace {

void hand_first(void* document, BrushSavePnt p, TrackFirstPointProc first) {
    // The point came by value, so the conversion to document coordinates changes this copy only;
    // the ring in track keeps window coordinates.
    if (auto to = brush_plugin_services().to_document) to(document, &p);
    if (first)
        first(&p, UInt16(stroke_modifiers));
    else
        draw_first_point(&p);
}

void hand_next(void* document, BrushSavePnt p, TrackNextPointProc next) {
    if (auto to = brush_plugin_services().to_document) to(document, &p);
    if (next)
        next(&p);
    else
        draw_next_point(&p);
}

// The middle of the three newest points, smoothed towards the chord through the other two.
void smooth_middle(const BrushSavePnt& a, BrushSavePnt& b, const BrushSavePnt& c) {
    const double dx = double(c.h - a.h), dy = double(c.v - a.v);
    const double length = std::sqrt(dx * dx + dy * dy);
    int64_t distance;
    if (length > 0) {
        const int64_t ux = int64_t(dx / length * 65536.0), uy = int64_t(dy / length * 65536.0);
        // The cross product with the unit chord is the middle point's distance from the chord in
        // 16.16. For a chord along h, ux is 65536 and uy is 0, so a middle point 3 pixels off
        // gives 196608, which is 3.0.
        distance = (ux * int64_t(b.v - a.v) - uy * int64_t(b.h - a.h)) / 65536;
    } else {
        // The chord has no direction: the middle point's distance from the two ends instead.
        const double ex = double(b.h - a.h), ey = double(b.v - a.v);
        distance = int64_t(std::sqrt(ex * ex + ey * ey));
    }
    auto average = [](SInt32 x, SInt32 y, SInt32 z) {
        // The weights are 1, 2 and 1 over 4, summed in 64 bits because four 16.16 coordinates can
        // overflow 32. With the ends at 0 and the middle at 3 pixels the result is 1.5.
        return SInt32((int64_t(x) + 2 * int64_t(y) + int64_t(z)) >> 2);
    };
    // 0x50000 is 5 pixels in 16.16. A middle point that far out keeps its place, so sharp corners
    // are not rounded off, while its time and pressure are averaged in either case.
    if (std::llabs(distance) < 0x50000) {
        b.h = average(a.h, b.h, c.h);
        b.v = average(a.v, b.v, c.v);
    }
    b.time = average(a.time, b.time, c.time);
    b.pressure = average(a.pressure, b.pressure, c.pressure);
}

bool spooled_sample(BrushSavePnt* p) {
    SInt32 x, y, pressure, time, tilt, bearing, wheel, rotation;
    if (!CSpooler::getInstance()->dragEvent(&x, &y, &pressure, &time, &tilt, &bearing, &wheel, &rotation))
        return false;
    *p = BrushSavePnt{x + spool_dh, y + spool_dv, time, pressure, tilt, bearing, wheel, rotation};
    return true;
}

}  // namespace

AIErr track(const void* event_data, void* document, TrackFirstPointProc first, TrackNextPointProc next,
            TrackEndProc end) {
    plugin_brush_services& s = brush_plugin_services();
    const auto* event = static_cast<const EventRecord*>(event_data);
    // This must come before the GlobalToLocal calls below, which work in the port it makes
    // current.
    if (!document || !s.enter_document || !s.enter_document(document)) return kNoDocumentErr;
    // The host's checks matter only when the host draws the first point itself, that is when no
    // first procedure was given.
    if (!first && s.host_brush_ready && !s.host_brush_ready()) return kUserStopErr;
    Point where = event ? event->where : Point{0, 0};
    const uint32_t when = event ? uint32_t(event->when) : 0;
    if (s.samples_down) {
        s.samples_down(where, when);
    } else {
        // The event's point is global and the spooler takes one of the port enter_document made
        // current, the document window's; its samples come back global and are moved likewise.
        Point origin{0, 0};
        // Converting the global origin yields the offset that turns global points into local ones.
        // For a window whose origin is at global h 100 it gives -100, so a sample at 130 becomes
        // 30.
        GlobalToLocal(&origin);
        spool_dh = SInt32(origin.h) * 65536;
        spool_dv = SInt32(origin.v) * 65536;
        GlobalToLocal(&where);
        CSpooler::getInstance()->mouseDown(where, when);
    }
    if (s.choose_procedures) s.choose_procedures();
    void* dynamic = s.painted_dynamic_layer ? s.painted_dynamic_layer() : nullptr;
    // Cleared before the stroke so that, after it, plugin_floater_locked tells whether this stroke
    // locked the layer.
    if (dynamic) {
        plugin_floater_base_draw = false;
        Vexlo::Lumivar::Tools::plugin_floater_locked = false;
    }
    auto go_on = [&] { return s.samples_go_on ? s.samples_go_on() : CSpooler::getInstance()->notDoneStroke(); };
    auto sample = [&](BrushSavePnt* p) { return s.next_sample ? s.next_sample(p) : spooled_sample(p); };

    BrushSavePnt p{};
    // With no sample waiting, the stroke starts at the event's own position and time, so there is
    // a first point even for a quick click.
    if (!sample(&p)) p = BrushSavePnt{SInt32(where.h) << 16, SInt32(where.v) << 16, SInt32(when), 0x10000, 0, 0, 0, 0};
    fifoptr = 0;
    fifo[0] = p;
    npoints = 1;
    lasttime = p.time;
    lastloc = Point{SInt16(p.h >> 16), SInt16(p.v >> 16)};
    // The stroke drawing's own, which the host's first point reads too.
    stroke_modifiers = event ? SInt16(event->modifiers) : 0;
    hand_first(document, p, first);
    stroke_any = true;

    while (go_on()) {
        if (!sample(&p)) continue;
        const int64_t dh = (p.h >> 16) - lastloc.h, dv = (p.v >> 16) - lastloc.v;
        // A sample less than 3 ticks after the last accepted one is dropped when it also moved too
        // little: 3 across and 0 down gives 9 and is dropped, 3 and 1 gives 10 and is kept. Time
        // and place are compared with the last accepted sample, so slow movement adds up until it
        // passes.
        if (int64_t(p.time) - lasttime < 3 && dh * dh + dv * dv < 10) continue;
        lasttime = p.time;
        lastloc = Point{SInt16(p.h >> 16), SInt16(p.v >> 16)};
        fifoptr = (fifoptr + 1) & 3;
        fifo[fifoptr] = p;
        ++npoints;
        if (npoints >= 3) {
            // Adding 3 or 2 under the mask steps back one or two places in the ring: with fifoptr
            // 0 these are slots 3 and 2. The middle point is smoothed in place, so the next round
            // uses the smoothed one as its oldest point.
            BrushSavePnt& b = fifo[(fifoptr + 3) & 3];
            smooth_middle(fifo[(fifoptr + 2) & 3], b, fifo[fifoptr]);
            hand_next(document, b, next);
        }
    }
    // The newest point has no successor to be smoothed with, so it is still unsent here and goes
    // out as it is. After a single sample this is the same point hand_first sent.
    if (stroke_any) hand_next(document, fifo[fifoptr], next);
    if (end)
        end();
    else
        draw_end();
    if (s.samples_up)
        s.samples_up();
    else
        CSpooler::getInstance()->mouseUp();
    if (Vexlo::Lumivar::Tools::plugin_floater_locked) {
        if (dynamic && s.unlock_dynamic_layer) s.unlock_dynamic_layer(dynamic);
        Vexlo::Lumivar::Tools::plugin_floater_locked = false;
    }
    return kNoErr;
}

namespace {

bool active_brush_identifier(const BrushDefinition&, unsigned char* identifier) {
    // The answer concerns bdef, whatever definition is passed in. A null identifier only asks
    // whether there is an active plug-in brush.
    update_plugin_brushes();
    if (!plugin_brush_pcp) return false;
    if (identifier) std::memcpy(identifier, plugin_brush_pcp->identifier, size_t(plugin_brush_pcp->identifier[0]) + 1);
    return true;
}

}  // namespace

void install_plugin_brush_hooks() {
    install_current_plugin_brush_query(active_brush_identifier);
    install_plugin_method_setter(set_plugin_brush_by_identifier, update_plugin_brushes);
    static BrushInstallHooks hooks;
    // Starts from the hooks already installed, so those not replaced here keep working.
    hooks = brush_install_hooks();
    hooks.plugin_brush_is_loaded = [](const BrushDefinition& b) { return plugin_brush_is_loaded(b.identifier); };
    hooks.plugin_brush_save = [](BrushDefinition& b) { plugin_brush_variant_save(&b); };
    // Static because the lambda, passed as a plain function pointer, cannot capture it.
    static void (*chained)(bool) = nullptr;
    chained = hooks.brush_changed;
    hooks.brush_changed = [](bool reset) {
        // The variant's brush numbers are this session's; its identifier names the brush.
        if ((bdef.pen_control_flags & kPenControlPluginBrush) && bdef.identifier[0])
            set_brush_type(bdef.identifier, &bdef);
        // The plug-in has to be resolved before the load, which sends the variant's data to
        // plugin_brush_pcp.
        update_plugin_brushes();
        plugin_brush_variant_load(&bdef);
        pf_variant_load(bdef);
        if (chained) chained(reset);
    };
    install_brush_install_hooks(&hooks);
}
