#include "tools/shapes/QuickCurve.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "document/canvas/Canvas.h"
#include "document/undo/UndoOpen.h"
#include "editing/selection/FloatSelection.h"
#include "editing/selection/PathEntry.h"
#include "editing/selection/SelectionCommands.h"
#include "editing/selection/SelectionState.h"
#include "editing/shapes/ShapePoints.h"
#include "editing/shapes/ShapeSelection.h"
#include "platform/core/Ticks.h"
#include "platform/events/Events.h"
#include "platform/qd/QDPorts.h"
#include "platform/ui/MacWindows.h"
#include "tools/cursor/CCursor.h"
#include "tools/selector/ToolSelector.h"
#include "window/document/EditArea.h"

namespace Vexlo::Lumivar::Tools {

namespace {

constexpr short kDeselectToken = 30, kLassoToken = 234, kPolygonToken = 345;
constexpr SInt32 kCornerCurve = 0x110000;
constexpr SInt32 kCoincident = 4096;  // 1/16 pixel

short g_style = 0;
bool g_capturing = false;
Point g_last{0, 0};  // the last point taken, whole window pixels
UInt32 g_last_time = 0;
int g_points = 0;

void window_fixed(Point p, long out[2]) {
    out[0] = long(p.h) << 16;
    out[1] = long(p.v) << 16;
}

// Whether a sample at p is taken: it moved more than a pixel and some time passed, more than
// three pixels, or a pixel in straight-edge mode.
bool keep(Point p, UInt32 now, bool straight) {
    const long dx = p.h - g_last.h, dy = p.v - g_last.v, d2 = dx * dx + dy * dy;
    return (d2 > 1 && now - g_last_time > 2) || d2 > 9 || (straight && d2 > 1);
}

void end_capture() {
    frisket_end_entry();
    g_capturing = false;
    g_points = 0;
    CCursor::set_cursor(-1);
}

// The entry path's points without those that repeat their successor within 1/16 pixel or lie
// on the line through their neighbours.
std::vector<BPoint> thinned() {
    std::vector<BPoint> p;
    if (!entry_frisket || !entry_frisket->points) return p;
    const BPoint* all = frisket_points(entry_frisket);
    p.assign(all, all + std::max<long>(0, entry_frisket->point_count));
    for (size_t i = 0; i + 1 < p.size();) {
        if (std::abs(p[i].x - p[i + 1].x) <= kCoincident && std::abs(p[i].y - p[i + 1].y) <= kCoincident)
            p.erase(p.begin() + long(i));
        else
            ++i;
    }
    for (size_t j = 0; p.size() > 2 && j + 2 < p.size();) {
        const double a = double(p[j + 1].x - p[j].x) * double(p[j + 2].y - p[j + 1].y) / 65536.0;
        const double b = double(p[j + 2].x - p[j + 1].x) * double(p[j + 1].y - p[j].y) / 65536.0;
        if (long(a) == long(b))
            p.erase(p.begin() + long(j + 1));
        else
            ++j;
    }
    return p;
}

// A closed shape of straight edges through the points.
shape* polygon_shape(canvas* c, const std::vector<BPoint>& p) {
    Bounds b{p[0].x, p[0].y, p[0].x, p[0].y};
    for (const BPoint& q : p) {
        b.min_x = std::min(b.min_x, q.x);
        b.min_y = std::min(b.min_y, q.y);
        b.max_x = std::max(b.max_x, q.x);
        b.max_y = std::max(b.max_y, q.y);
    }
    const Rect r{short(b.min_y >> 16), short(b.min_x >> 16), short((b.max_y + 0xFFFF) >> 16),
                 short((b.max_x + 0xFFFF) >> 16)};
    const short n = short(p.size());
    shape* s = make_shape(c, &r, kShapeDrawn, n, -1);
    if (!s) return nullptr;
    control_point* cp = shape_points(s);
    if (!cp) {
        dispose_cruiser(s);
        return nullptr;
    }
    for (short i = 0; i < n; ++i) {
        const BPoint& a = p[size_t(i)];
        const BPoint& z = p[size_t((i + 1) % n)];
        cp[i] = {kCornerCurve, a, a, z, {0, 0, 0}};
    }
    cp[n] = cp[0];
    s->flags &= ~UInt32(kShapeOpen);
    s->fixed_bounds = b;
    return s;
}

}  // namespace

short get_selstyle() { return g_style; }

short set_selstyle(short style) {
    if (style >= 0 && style <= 2) g_style = style;
    return style;
}

int quick_curve_point_count() { return g_capturing && entry_frisket ? int(entry_frisket->point_count) : 0; }

bool quick_curve_down_start(const DocEvent& event) {
    canvas* c = event.canvas_;
    if (!c || !frisket_init()) return false;
    if (is_floating(c) && c->floating_picture->kind == kCruiserPicture) {
        auto* g = dynamic_cast<cruiser_group*>(c->floating_picture);
        cruiser* f = g && g->HasChildren() ? cruiser::FromLink(g->children.previous) : c->floating_picture;
        drop_floater_on_layer(c, f, false);
    }
    entry_frisket_init();
    long w[2];
    g_last = Point(event.winPoint);
    g_last_time = TickCount();
    window_fixed(g_last, w);
    frisket_first_point_pressure(c, w, 0x10000, false);
    g_points = 1;
    g_capturing = true;
    return true;
}

DocPoint quick_curve_down_collect(const DocEvent& event, bool& straight) {
    canvas* c = event.canvas_;
    int taken = 0;
    auto offer = [&](Point p) {
        const UInt32 now = TickCount();
        if (!g_capturing || !keep(p, now, straight)) return;
        long w[2];
        window_fixed(p, w);
        frisket_next_point_pressure(c, w, 0x10000, straight && taken < 3);
        g_last = p;
        g_last_time = now;
        ++g_points;
        ++taken;
    };
    // A press after the first starts its piece where it is.
    offer(Point(event.winPoint));
    GrafPtr port = event.window ? GetWindowPort(event.window) : nullptr;
    for (;;) {
        Point where{0, 0};
        MouseTrackingResult result = kMouseTrackingMouseUp;
        if (TrackMouseLocation(port, &where, &result) != noErr || result == kMouseTrackingMouseUp ||
            result == kMouseTrackingUserCancelled)
            break;
        offer(where);
    }
    if (straight) frisket_last_point_mark_line();
    Point picture = g_last;
    if (event.area) {
        Point w = g_last;
        event.area->window_point_to_picture_point(&w, &picture);
    }
    return DocPoint(picture.h, picture.v);
}

void quick_curve_down_finalize(const DocEvent& event, bool open_only) {
    canvas* c = event.canvas_;
    if (!g_capturing || !c) {
        end_capture();
        return;
    }
    const std::vector<BPoint> p = thinned();
    if (entry_frisket) {
        const Bounds& b = entry_frisket->bounds;
        const long box[4] = {b.min_x, b.min_y, b.max_x, b.max_y};
        inval_bounds(c, box);
    }
    const long least = open_only ? 3 : 4;
    shape* s = entry_frisket->point_count >= least && p.size() >= 3 ? polygon_shape(c, p) : nullptr;
    if (!s) {
        if (is_selection(c, nullptr)) {
            save_frisket_only_undo(c, kDeselectToken);
            do_selection_none(c);
        }
        end_capture();
        return;
    }
    const short tool = CToolSelector::CurrentTool();
    save_frisket_only_undo(c, tool == 7 ? kPolygonToken : kLassoToken);
    set_marquee_state(c, false);
    do_selection_none(c);
    shape_to_selection(c, s, g_style, false, true, frisket_palette_feather);
    external_set_pencil(2);
    set_marquee_state(c, true);
    if (selection_services().menu_update) selection_services().menu_update();
    end_capture();
}

void quick_curve_down_cancel() { end_capture(); }

}  // namespace Vexlo::Lumivar::Tools
