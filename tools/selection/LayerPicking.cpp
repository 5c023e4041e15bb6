#include "tools/selection/LayerPicking.h"

#include <algorithm>

#include "document/canvas/Canvas.h"
#include "editing/selection/FloaterPicking.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/ui/MacWindows.h"
#include "tools/selector/Tool.h"
#include "window/document/EditArea.h"

namespace Vexlo::Lumivar::Tools {

namespace {

RubberBandState g_band;

void fixed_point(const DocEvent& e, long out[2]) {
    Point w = e.winPoint;
    e.area->window_point_to_picture_fixed(&w, out);
}

// The band between anchor and point in exclusive-or: drawn twice it is gone.
void xor_band(const DocEvent& e) {
    if (!e.window || !e.area) return;
    const long l = std::min(g_band.anchor[0], g_band.point[0]), r = std::max(g_band.anchor[0], g_band.point[0]);
    const long t = std::min(g_band.anchor[1], g_band.point[1]), b = std::max(g_band.anchor[1], g_band.point[1]);
    const Rect pr{short(t >> 16), short(l >> 16), short((b + 0xFFFF) >> 16), short((r + 0xFFFF) >> 16)};
    Rect w;
    e.area->picture_rect_to_window_rect(&pr, &w);
    GrafPtr saved;
    GetPort(&saved);
    SetPortWindowPort(e.window);
    PenNormal();
    PenMode(patXor);
    FrameRect(&w);
    PenNormal();
    QDFlushPortBuffer(GetWindowPort(e.window), nullptr);
    SetPort(saved);
    g_band.outline = w;
    ++g_band.drawn;
}

}  // namespace

const RubberBandState& rubber_band_state() { return g_band; }

long layer_adjuster_down(const DocEvent& e, bool, bool, bool) {
    canvas* c = e.canvas_;
    if (!c || !e.area) return 0;
    Point w = e.winPoint, p = w;
    e.area->window_point_to_picture_point(&w, &p);
    long f[2];
    fixed_point(e, f);
    bool on_text = false;
    cruiser_group* group = nullptr;
    cruiser* hit = floater_hit_test(c, p, f, on_text, group);
    const bool toggle = (e.modifiers & kShiftKey) != 0;
    if (hit) {
        // A member of a closed group is picked with its group.
        select_floater(c, group ? group : hit, true, toggle, true);
        return 0;
    }
    g_band = RubberBandState{};
    g_band.toggle = toggle;
    g_band.active = true;
    g_band.anchor[0] = g_band.point[0] = f[0];
    g_band.anchor[1] = g_band.point[1] = f[1];
    return 1;
}

void floaters_rt_select_drag(const DocEvent& e) {
    if (!g_band.active || !e.area) return;
    long f[2];
    fixed_point(e, f);
    if (f[0] == g_band.point[0] && f[1] == g_band.point[1]) return;
    if (g_band.onscreen) {
        xor_band(e);
        g_band.onscreen = false;
    }
    g_band.point[0] = f[0];
    g_band.point[1] = f[1];
    if (f[0] != g_band.anchor[0] || f[1] != g_band.anchor[1]) {
        xor_band(e);
        g_band.onscreen = true;
    }
}

void floaters_rt_select_up(const DocEvent& e) {
    if (!g_band.active) return;
    floaters_rt_select_drag(e);
    g_band.active = false;
    if (g_band.onscreen) {
        xor_band(e);
        g_band.onscreen = false;
    }
    canvas* c = e.canvas_;
    if (!c || !e.area) return;
    const long r[4] = {std::min(g_band.anchor[0], g_band.point[0]), std::min(g_band.anchor[1], g_band.point[1]),
                       std::max(g_band.anchor[0], g_band.point[0]), std::max(g_band.anchor[1], g_band.point[1])};
    const long one = e.area->one_pixel();
    // Too small a band is a click on nothing.
    if (r[2] - r[0] < 3 * one && r[3] - r[1] < 3 * one) return;
    pick_floaters_within(c, c, r, g_band.toggle);
}

}  // namespace Vexlo::Lumivar::Tools
