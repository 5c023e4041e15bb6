/*
 * Changes a document view's scale, rotation and centre, and turns wheel movement into zooming,
 * brush sizing, opacity or layer steps. A view change writes the canvas's fields first, then calls
 * set_view_transform, and only then moves scroll bars, notifies or draws. zoom_window is the full
 * path with slider, window size, menus and title, while the magnifier's steps and the rotate drag
 * redraw at once so that the page follows the hand. Work outside goes through the g_zoom table,
 * whose entries are tested before use, so an unset one is skipped. A brush resize spans several
 * calls: HandleMouseWheel gathers it in globals and CompleteBrushResizeWheel commits it.
 */
#include "window/document/Zoom.h"

#include <algorithm>
#include <cmath>

#include "document/canvas/Canvas.h"
#include "document/view/DrawPicture.h"
#include "platform/core/Ticks.h"
#include "platform/events/Events.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "scripts/tokens/ScriptTokens.h"
#include "window/document/EditArea.h"
#include "window/document/SavePortHelper.h"

// An index into convert_zoom's table, which is the step plus 7: index 7 is 100 %.
short zoom_index = 11;
bool gInBrushResizeScroll = false;
// The sum of wheel movement since the resize began, in window pixels; brush_size_from_wheel
// converts it.
SInt32 gRadiusChange = 0;
// The circle now on screen, in window coordinates; an empty rectangle means that none is drawn.
Rect gCircleR{0, 0, 0, 0};
Point gCircleCentre{0, 0};
bool mag_xor_on_screen = false;
Point start_mag_loc{0, 0};
Point last_mag_loc{0, 0};
Rect mag_xor_rect{0, 0, 0, 0};
// The view's angle in radians, 16.16, as shared through rotation_stuffer.
Fixed fRotationAngle = 0;

namespace {

ZoomServices g_zoom;

constexpr double kTwoPi = 2.0 * M_PI;
constexpr short kBrushSizeParameter = 105;
constexpr int kMagnifyCursor = 2;
constexpr int kRotateCursor = 140;
// Update categories of the palette objects.
constexpr short kViewChanged = 23, kZoomItem = 348, kLayerOpacity = 195, kViewRotation = 96;
// How often a held magnifier or a rotate drag is reported while the pointer rests.
constexpr double kTrackingReport = 1.0 / 60.0;

Fixed fixed_of(double v) { return Fixed(std::trunc(v * 65536.0 + 0.5)); }


void set_cursor(int id) {
    if (g_zoom.set_cursor) g_zoom.set_cursor(id);
}

void notify_view_changed(LmvrEditArea& area) {
    if (g_zoom.update_void) g_zoom.update_void(kViewChanged);
    if (g_zoom.invalidate_ghost) g_zoom.invalidate_ghost(area);
}

// The zoom slider holds the base-10 logarithm of the scale; without one the scale stands.
Fixed through_slider(LmvrEditArea& area, Fixed scale, bool notify) {
    // The slider may hold something other than what it was given, so the scale is worked out again
    // from the held value and the two agree. Zero or less has no logarithm and passes through. For
    // example 200 % (0x20000) is sent as 19728, which is 0.30103 in 16.16.
    if (!g_zoom.set_scale_slider || scale <= 0) return scale;
    const Fixed value = fixed_of(std::log10(double(scale) / 65536.0));
    Fixed held = value;
    if (!g_zoom.set_scale_slider(area, value, notify, &held)) return scale;
    area.GetCanvas()->zoom_log = held;
    return fixed_of(std::pow(10.0, double(held) / 65536.0));
}

// Moves the slider but leaves the scale alone, so a magnifier step keeps the exact scale it chose.
// The scale must be above zero for the logarithm.
void set_slider_only(LmvrEditArea& area, Fixed scale) {
    Fixed held = 0;
    const Fixed value = fixed_of(std::log10(double(scale) / 65536.0));
    if (g_zoom.set_scale_slider && g_zoom.set_scale_slider(area, value, true, &held))
        area.GetCanvas()->zoom_log = held;
}

void move_scroll_bars(LmvrEditArea& area) {
    if (g_zoom.update_scroll_bars) g_zoom.update_scroll_bars(area);
}

void redraw(LmvrEditArea& area) {
    SavePortHelper port(area.GetWindow());
    // The order matters: the picture goes over the grey surround, and the extras over the picture.
    area.draw_gray_area();
    draw_picture(area.GetCanvas(), nullptr, nullptr);
    area.DrawExtras();
}

// The picture point p (16.16) is brought back under the window point w (16.16) after the
// scale changed.
void keep_under(LmvrEditArea& area, const long p[2], const long w[2]) {
    canvas& c = *area.GetCanvas();
    // The transforms must be rebuilt first so that w is read at the new scale. If p.x was 100 and
    // the same window point now reads 80, the anchor moves by 20 and 100 is back under the
    // pointer.
    c.BuildTransforms();
    long now[2];
    area.window_fixed_to_picture_fixed(w, now);
    c.picture_anchor.x += Fixed(p[0] - now[0]);
    c.picture_anchor.y += Fixed(p[1] - now[1]);
}

// One magnifier step about a window point: the scale, the slider, the view, the bars, the
// picture and the title.
void step_about(LmvrEditArea& area, Fixed scale, Point where, Point moved) {
    canvas& c = *area.GetCanvas();
    const long w[2] = {long(where.h) * 65536, long(where.v) * 65536};
    long p[2];
    // Read before view_scale changes; afterwards the old picture point could no longer be found
    // from w.
    area.window_fixed_to_picture_fixed(w, p);
    c.view_scale = scale;
    keep_under(area, p, w);
    if (moved.h || moved.v) {
        // Negated because the view centre moves against the hand: dragging right shows more of
        // what lies to the left. keep_under has rebuilt the transforms, so the vector is converted
        // at the new scale.
        const long d[2] = {-long(moved.h) * 65536, -long(moved.v) * 65536};
        long pd[2];
        area.window_fixed_to_picture_fixed_vector(d, pd);
        c.picture_anchor.x += Fixed(pd[0]);
        c.picture_anchor.y += Fixed(pd[1]);
    }
    set_slider_only(area, scale);
    area.set_view_transform();
    move_scroll_bars(area);
    redraw(area);
    area.UpdateWindowTitle();
}

// 0..2π; within 0.03π of a whole turn is no turn; Shift snaps to quarter turns.
double snapped_angle(double a, bool quarter) {
    // One turn either way is enough: two atan2 results differ by at most 2π, and to that the
    // caller adds a view angle of 0 to 2π.
    if (a < 0) a += kTwoPi;
    if (a >= kTwoPi) a -= kTwoPi;
    // About 5.4 degrees on either side of upright, which makes it easy to return to no rotation.
    const double near = 0.03 * M_PI;
    if (a < near || a > kTwoPi - near) a = 0;
    // Each quarter takes the 45 degrees on either side of it, so 50 degrees becomes 90 and 320
    // becomes 0.
    if (quarter) {
        if (a < M_PI / 4 || a > 7 * M_PI / 4)
            a = 0;
        else if (a < 3 * M_PI / 4)
            a = M_PI / 2;
        else if (a < 5 * M_PI / 4)
            a = M_PI;
        else
            a = 3 * M_PI / 2;
    }
    return a;
}

Fixed away_from_zero(double v) {
    // Rounds by magnitude, so a sine and its negative stay exact opposites: -1.0 becomes -65536.5
    // and is cut to -65536.
    return Fixed(std::trunc(65536.0 * v + (v < 0 ? -0.5 : 0.5)));
}

double brush_size_from_wheel(LmvrEditArea& area) {
    const double p = double(area.one_pixel()) / 65536.0;
    const double base = g_zoom.brush_size ? g_zoom.brush_size() : 1.0;
    // With one_pixel() at 0.5, a sum of 10 adds 5 to the present size. The size is limited here
    // but the sum is not, so wheel movement past a limit has to be wound back before the size
    // changes again.
    double r = gRadiusChange * p + base;
    if (r >= 750) r = 749.9;
    if (r < 1) r = 1;
    return r;
}

// The next pointer report of a drag, also while the pointer rests; false at the release.
bool next_report(GrafPtr port, Point* where) {
    MouseTrackingResult result = 0;
    // The timeout makes this return about sixty times a second even without movement, which keeps
    // a held magnifier stepping. A cancelled drag ends like a release.
    TrackMouseLocationWithOptions(port, 0, kTrackingReport, where, nullptr, &result);
    return result != kMouseTrackingMouseUp && result != kMouseTrackingUserCancelled;
}

// Exclusive-or: a second call with the same gCircleR erases the circle, so erase before changing
// the rectangle.
void frame_circle_xor() {
    PenNormal();
    Pattern grey;
    PenPat(GetQDGlobalsGray(&grey));
    PenMode(patXor);
    FrameOval(&gCircleR);
    PenNormal();
}

}  // namespace

void install_zoom_services(const ZoomServices* services) {
    // Null puts back an empty table, which turns the services off.
    g_zoom = services ? *services : ZoomServices{};
}
const ZoomServices& zoom_services() { return g_zoom; }

Fixed convert_zoom(short step) {
    // Numerators and denominators, with step 0 at entry 7. Step -7 is 1/20, step -2 is 2/3 (43690
    // in 16.16) and step 9 is 16/1. A step outside the table gives 100 %.
    static constexpr int n[17] = {1, 1, 1, 1, 1, 2, 3, 1, 3, 2, 4, 5, 6, 8, 10, 12, 16};
    static constexpr int d[17] = {20, 10, 4, 3, 2, 3, 4, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1};
    if (step < -7 || step > 9) return 0x10000;
    return Fixed((SInt64(65536) * n[step + 7]) / d[step + 7]);
}

void zoom_window(long scale, LmvrEditArea* area, bool notify, const DocPoint* centre) {
    if (!area || !area->GetCanvas()) return;
    canvas& c = *area->GetCanvas();
    SavePortHelper port(area->GetWindow());
    // The centre is in whole picture pixels and becomes the 16.16 anchor; without one the view
    // keeps its present centre.
    if (centre) c.picture_anchor = CFixedPoint2(Fixed(centre->x * 65536), Fixed(centre->y * 65536));
    Fixed s = through_slider(*area, Fixed(scale), notify);
    // The logarithm's round trip misses 50 % by a few units.
    if (s >= 0x8001 && s <= 0x800F) s = 0x8000;
    c.view_scale = s;
    // The window is resized with the new scale already stored, and the transform is set afterwards
    // so that it is made for the resized window.
    if (g_zoom.resize_window) g_zoom.resize_window(*area);
    area->set_view_transform();
    move_scroll_bars(*area);
    notify_view_changed(*area);
    if (g_zoom.reset_standard_state) g_zoom.reset_standard_state(*area);
    update_zoom_menus();
    area->UpdateWindowTitle();
    if (g_zoom.redo_windows_menu) g_zoom.redo_windows_menu();
    if (g_zoom.menu_update) g_zoom.menu_update();
}

void update_zoom_menus() {
    LmvrEditArea* area = LmvrEditArea::GetCurrent();
    if (!area || !area->GetCanvas()) {
        zoom_index = 11;
        return;
    }
    const double s = double(area->GetCanvas()->view_scale) / 65536.0;
    for (short i = -7; i <= 9; ++i) {
        // The tolerance takes up rounding in 16.16 and lies far below 0.05, the smallest gap
        // between two entries. A scale that matches none leaves zoom_index at its last value.
        if (std::fabs(s - double(convert_zoom(i)) / 65536.0) < 0.0005) {
            zoom_index = short(i + 7);
            if (g_zoom.update_short) g_zoom.update_short(kZoomItem, zoom_index);
            break;
        }
    }
    SetPortWindowPort(area->GetWindow());
}

// Stores the choice only; zoom_respond_proc applies it to the current document.
void set_zoom_factor(short index) { zoom_index = index; }

void zoom_respond_proc() {
    LmvrEditArea* area = LmvrEditArea::GetCurrent();
    if (!area || !area->GetCanvas()) return;
    const Fixed s = convert_zoom(short(zoom_index - 7));
    // Choosing the scale already shown does nothing, which avoids a needless resize and redraw.
    if (s != area->GetCanvas()->view_scale) zoom_window(s, area, false, nullptr);
}

// Turns the index, counted from 0, into an item counted from 1: 100 % at index 7 is item 8.
short stuff_zoom_menu() { return short(zoom_index + 1); }

void center_window(LmvrEditArea* area) {
    if (!area || !area->GetCanvas()) return;
    canvas& c = *area->GetCanvas();
    // Multiplying by 32768 gives half the size in 16.16: a width of 800 puts the anchor at 400.0.
    c.picture_anchor =
        CFixedPoint2(Fixed(SInt32(c.width) * 32768), Fixed(SInt32(c.height) * 32768));
    area->set_view_transform();
    move_scroll_bars(*area);
    notify_view_changed(*area);
}

// ---- the wheel -----------------------------------------------------------------------------

void HandleMouseWheel(Point globalPoint, unsigned long modifiers, long delta) {
    LmvrEditArea* area = LmvrEditArea::GetCurrent();
    if (!area || !area->GetCanvas()) return;
    // The view and the layers must not change under a tool in the middle of its action.
    if (g_zoom.tool_active && g_zoom.tool_active()) return;
    canvas* doc = area->GetCanvas();
    const bool brushing = g_zoom.tool_is_brushing && g_zoom.tool_is_brushing();
    // Compared exactly: Caps Lock or any further key gives the zoom.
    switch (modifiers & (cmdKey | shiftKey | alphaLock | optionKey | controlKey)) {
        case cmdKey | optionKey:
            // This break leaves the switch, not the function, so with a tool that does not brush
            // the wheel zooms instead.
            if (!brushing) break;
            {
                SavePortHelper port(area->GetWindow());
                // The first movement fixes the circle's centre for the whole resize and starts the
                // sum at zero; later movements change only the radius, even if the pointer has
                // wandered.
                if (!gInBrushResizeScroll) {
                    if (g_zoom.erase_tool_ghost) g_zoom.erase_tool_ghost(area);
                    set_cursor(kMagnifyCursor);
                    Point local = globalPoint;
                    GlobalToLocal(&local);
                    gCircleCentre = local;
                    gRadiusChange = 0;
                    gInBrushResizeScroll = true;
                    gCircleR = {0, 0, 0, 0};
                }
                gRadiusChange += SInt32(delta);
                const double r = brush_size_from_wheel(*area);
                const double p = double(area->one_pixel()) / 65536.0;
                const short R = p > 0 ? short(std::trunc(r / p)) : 0;
                // The old circle must go before gCircleR is overwritten, or it would stay on
                // screen.
                if (gCircleR.bottom > gCircleR.top) frame_circle_xor();
                const Point c = gCircleCentre;
                // Right and bottom are exclusive, hence the extra 1: a radius of 10 about 100 runs
                // from 90 to 111, an odd width with the centre in the middle.
                gCircleR = {short(c.v - R), short(c.h - R), short(c.v + R + 1), short(c.h + R + 1)};
                frame_circle_xor();
            }
            return;
        case shiftKey: {
            if (!g_zoom.first_layer || !g_zoom.first_layer(doc)) return;
            cruiser* selected = g_zoom.selected_layer ? g_zoom.selected_layer(doc) : nullptr;
            cruiser* target = nullptr;
            // Past the last layer in this direction the target is null and is passed on as such;
            // in the other direction the selection stays where it is at the end. With nothing
            // selected, a positive delta starts at the first layer.
            if (delta < 0) {
                if (!selected) return;
                target = g_zoom.next_layer ? g_zoom.next_layer(doc, selected) : nullptr;
            } else if (selected) {
                target = g_zoom.previous_layer ? g_zoom.previous_layer(doc, selected) : nullptr;
                if (!target) return;
            } else {
                target = g_zoom.first_layer(doc);
            }
            if (g_zoom.make_layer_current) g_zoom.make_layer_current(doc, target);
            if (g_zoom.menu_update) g_zoom.menu_update();
            return;
        }
        case cmdKey: {
            Fixed opacity = 0;
            if (!g_zoom.layer_opacity || !g_zoom.layer_opacity(doc, &opacity)) return;
            // One hundredth for each unit of delta: 0.50 with a delta of 3 becomes 0.53.
            const double v = std::clamp(opacity / 65536.0 + double(delta) * 0.01, 0.0, 1.0);
            const Fixed value = fixed_of(v);
            if (g_zoom.set_layer_opacity) g_zoom.set_layer_opacity(doc, value);
            if (g_zoom.update_fixed) g_zoom.update_fixed(kLayerOpacity, value, false);
            return;
        }
        case cmdKey | shiftKey | optionKey:
            if (!brushing) break;
            if (g_zoom.brush_opacity && g_zoom.set_brush_opacity)
                g_zoom.set_brush_opacity(
                    fixed_of(std::clamp(g_zoom.brush_opacity() + double(delta) * 0.01, 0.0, 1.0)));
            return;
        default:
            break;
    }
    SInt32 scale = doc->view_scale;
    if (delta > 0) {
        // Each unit is one step of 10/9, cut to a whole number, and the loop stops at the limit
        // however large delta is. Up and down are not exact inverses: 65536 goes to 72817 and back
        // to 65535.
        for (long i = 0; i < delta && scale < kLargestScale; ++i)
            scale = SInt32((SInt64(scale) * 10) / 9);
        scale = std::min<SInt32>(scale, kLargestScale);
    } else if (delta < 0) {
        for (long i = 0; i < -delta; ++i)
            if (scale > kSmallestScale) scale = SInt32((SInt64(scale) * 9) / 10);
        scale = std::max<SInt32>(scale, kSmallestScale);
    }
    zoom_window(scale, area, false, nullptr);
}

// Ends a resize that HandleMouseWheel began, and should follow one, since gRadiusChange keeps its
// sum until the next resize starts.
void CompleteBrushResizeWheel() {
    LmvrEditArea* area = LmvrEditArea::GetCurrent();
    if (area && area->GetCanvas()) {
        SavePortHelper port(area->GetWindow());
        if (gCircleR.bottom > gCircleR.top) frame_circle_xor();
        const double r = brush_size_from_wheel(*area);
        if (g_zoom.set_brush_size) g_zoom.set_brush_size(fixed_of(r));
        // The size is read back so that the script records what the brush really holds, not what
        // was asked for.
        const double now = g_zoom.brush_size ? g_zoom.brush_size() : r;
        rec_long_parameter_change(kBrushSizeParameter, long(fixed_of(now)));
        if (g_zoom.rebuild_dab) g_zoom.rebuild_dab();
    }
    // Cleared even without a document, so that the next wheel movement starts a new resize.
    gCircleR = {0, 0, 0, 0};
    gInBrushResizeScroll = false;
}

// ---- the magnifier -------------------------------------------------------------------------

void clip_image_area(const LmvrEditArea& area, Rect* out) {
    *out = area.GetCanvas()->image_rect;
    // Keeps the marquee out of the two ruler bands, 15 pixels along the top and the left.
    if (g_zoom.rulers_shown && g_zoom.rulers_shown(area)) {
        out->top = std::max<short>(out->top, 15);
        out->left = std::max<short>(out->left, 15);
    }
}

void xor_mag_page(LmvrEditArea& area) {
    SetPortWindowPort(area.GetWindow());
    Rect clip;
    clip_image_area(area, &clip);
    ClipRect(&clip);
    PenNormal();
    PenMode(patXor);
    FrameRect(&mag_xor_rect);
    PenNormal();
    // Calls come in pairs, one to draw and one to erase, with mag_xor_rect unchanged between them;
    // the flag tells which comes next.
    mag_xor_on_screen = !mag_xor_on_screen;
    Rect whole;
    GetWindowPortBounds(area.GetWindow(), &whole);
    // The clip is opened to the whole window again, otherwise later drawing would be cut to the
    // image area.
    ClipRect(&whole);
}

// One press ends in one of three ways. Moving more than 3 pixels within 20 ticks (a third of a
// second) starts a marquee, holding on longer zooms step by step, and a release before either
// gives a single step. Once chosen, marquee or held zoom lasts until the release.
void mag_tool_hit(const DocEvent& event, bool zoomIn) {
    LmvrEditArea* area = event.GetArea();
    if (!area || !area->GetCanvas()) return;
    SavePortHelper port(area->GetWindow());
    canvas& c = *area->GetCanvas();
    GrafPtr windowPort = GetWindowPort(area->GetWindow());
    const Point click = event.winPoint;
    start_mag_loc = last_mag_loc = click;
    mag_xor_on_screen = false;
    // No marquee of an earlier drag is taken for this one's.
    mag_xor_rect = {click.v, click.h, click.v, click.h};
    const UInt32 t0 = TickCount();
    bool marquee = false, held = false;
    Point previous = click;
    const bool lab = c.brush_lab_canvas != 0;
    for (;;) {
        Point where;
        if (!next_report(windowPort, &where)) break;
        bool drew = false;
        if (marquee) {
            // A resting pointer is skipped, which spares the marquee from flickering.
            if (where.h == last_mag_loc.h && where.v == last_mag_loc.v) continue;
            last_mag_loc = where;
            if (mag_xor_on_screen) xor_mag_page(*area);
            // Sorted so that a drag in any direction gives a proper rectangle, with 1 added
            // because right and bottom are exclusive: from 50 back to 40 gives 40 to 51.
            mag_xor_rect = {std::min(start_mag_loc.v, last_mag_loc.v),
                            std::min(start_mag_loc.h, last_mag_loc.h),
                            short(std::max(start_mag_loc.v, last_mag_loc.v) + 1),
                            short(std::max(start_mag_loc.h, last_mag_loc.h) + 1)};
            xor_mag_page(*area);
            drew = true;
        } else if (!held && TickCount() - t0 < 20) {
            if (std::abs(where.h - click.h) > 3 || std::abs(where.v - click.v) > 3) {
                set_cursor(kMagnifyCursor);
                marquee = true;
            }
        } else {
            held = true;
            // At the limit the loop goes on waiting for the release without drawing.
            if (zoomIn ? c.view_scale >= kLargestScale : c.view_scale <= kSmallestScale) continue;
            Fixed s = area->GetNewScaleFactor(zoomIn);
            s = zoomIn ? std::min(s, kLargestScale) : std::max(s, kSmallestScale);
            // The movement since the last step, so the page follows the pointer while it zooms.
            const Point moved{short(where.v - previous.v), short(where.h - previous.h)};
            step_about(*area, s, where, moved);
            previous = where;
            drew = true;
        }
        if (drew) {
            QDFlushPortBuffer(windowPort, nullptr);
            notify_view_changed(*area);
        }
    }
    if (marquee) {
        if (mag_xor_on_screen) xor_mag_page(*area);
        const Rect& m = mag_xor_rect;
        // Too small to be meant as a marquee, and ignored only when both sides are short; a long
        // thin one still counts.
        if (m.right - m.left < 15 && m.bottom - m.top < 15) return;
        Point a, b;
        const Point ca{m.top, m.left}, cb{m.bottom, m.right};
        area->window_point_to_picture_point(&ca, &a);
        area->window_point_to_picture_point(&cb, &b);
        // In a turned view the converted corners can change sides, so they are sorted again.
        const SInt32 left = std::min(a.h, b.h), right = std::max(a.h, b.h);
        const SInt32 top = std::min(a.v, b.v), bottom = std::max(a.v, b.v);
        const float w = float(std::max<SInt32>(1, right - left));
        const float h = float(std::max<SInt32>(1, bottom - top));
        const Rect& I = c.image_rect;
        const float aw = float(I.right - I.left), ah = float(I.bottom - I.top);
        // The smaller ratio makes the whole marquee fit, up to 1600 %. An 800 x 600 image area and
        // a 200 x 100 marquee give ratios of 4 and 6, so the scale is 4.
        const float scale = std::min({ah / h, aw / w, 16.0f});
        const DocPoint centre(left + (right - left) / 2, top + (bottom - top) / 2);
        zoom_window(Fixed(std::trunc(double(scale) * 65536.0 + 0.5)), area, true, &centre);
        return;
    }
    // The held zoom has already made its steps, so the release adds none.
    if (held) return;
    Fixed s;
    if (zoomIn) {
        if (c.view_scale >= kLargestScale) return;
        // For a canvas with brush_lab_canvas set, a click is limited to 800 % here and 25 % below,
        // in place of the general limits.
        s = std::min(area->GetNewScaleFactor(true), lab ? Fixed(0x80000) : kLargestScale);
    } else {
        if (c.view_scale <= kSmallestScale) return;
        s = std::max(area->GetNewScaleFactor(false), lab ? Fixed(0x4000) : kSmallestScale);
    }
    step_about(*area, s, click, Point{0, 0});
    update_zoom_menus();
    notify_view_changed(*area);
}

// ---- rotation ------------------------------------------------------------------------------

void set_view_rotation(LmvrEditArea& area, Fixed angle) {
    // The angle and the matrix must change together, so set the rotation through here and call
    // set_view_transform afterwards. A quarter turn gives 0, 65536, -65536, 0.
    canvas& c = *area.GetCanvas();
    const double a = double(angle) / 65536.0;
    c.view_angle = angle;
    c.view_matrix[0] = away_from_zero(std::cos(a));
    c.view_matrix[1] = away_from_zero(std::sin(a));
    c.view_matrix[2] = away_from_zero(-std::sin(a));
    c.view_matrix[3] = away_from_zero(std::cos(a));
}

void rotate_page_hit(const DocEvent& event) {
    LmvrEditArea* area = event.GetArea();
    if (!area || !area->GetCanvas()) return;
    SavePortHelper port(area->GetWindow());
    canvas& c = *area->GetCanvas();
    GrafPtr windowPort = GetWindowPort(area->GetWindow());
    set_cursor(kRotateCursor);
    long down[2];
    event.docPoint.convert2fixed(down);
    // The angle is measured about the view centre; on it there is none.
    if (down[0] == c.picture_anchor.x && down[1] == c.picture_anchor.y) return;
    const double a0 = std::atan2(double(down[1] - c.picture_anchor.y) / 65536.0,
                                 double(down[0] - c.picture_anchor.x) / 65536.0);
    // Shift is read once, at the press; pressing or letting go of it during the drag changes
    // nothing.
    const bool quarter = (event.modifiers & shiftKey) != 0;
    const Point click = event.winPoint;
    const UInt32 t0 = TickCount();
    Point last = click;
    for (;;) {
        Point where;
        const bool held = next_report(windowPort, &where);
        last = where;
        if (!held) break;
        long p[2];
        area->window_point_to_picture_fixed(&where, p);
        const double a = std::atan2(double(p[1] - c.picture_anchor.y) / 65536.0,
                                    double(p[0] - c.picture_anchor.x) / 65536.0);
        if (a == a0) continue;
        // The pointer is read through the view as already turned, so a0 - a is just the turn still
        // missing and is added to the present angle. With a0 at 0.5, a reading of 0.3 and a view
        // angle of 1.0, the new angle is 1.2.
        const double angle = snapped_angle((a0 - a) + double(c.view_angle) / 65536.0, quarter);
        set_view_rotation(*area, fixed_of(angle));
        area->set_view_transform();
        move_scroll_bars(*area);
        rot_angle_update_proc(true);
        redraw(*area);
        SetPortWindowPort(area->GetWindow());
        QDFlushPortBuffer(windowPort, nullptr);
    }
    // A short click straightens the page.
    if (std::abs(last.h - click.h) < 3 && std::abs(last.v - click.v) < 3 &&
        TickCount() - t0 < 30 && c.view_angle != 0) {
        // Short means under 3 pixels of travel and under 30 ticks, half a second.
        set_view_rotation(*area, 0);
        c.view_matrix[0] = c.view_matrix[3] = 0x10000;
        c.view_matrix[1] = c.view_matrix[2] = 0;
        area->set_view_transform();
        c.Invalidate();
        rot_angle_update_proc(false);
        SetPortWindowPort(area->GetWindow());
    }
}

void rotate_canvas(double radians) {
    LmvrEditArea* area = LmvrEditArea::GetCurrent();
    if (!area || !area->GetCanvas()) return;
    set_view_rotation(*area, fixed_of(radians));
    area->set_view_transform();
    rot_angle_update_proc(true);
}

// A value written through this pointer takes effect when rotation_changeproc runs;
// rot_angle_update_proc overwrites it with the view's own angle.
Fixed* rotation_stuffer() { return &fRotationAngle; }

void rotation_changeproc() { rotate_canvas(double(fRotationAngle) / 65536.0); }

void rot_angle_update_proc(bool notify) {
    LmvrEditArea* area = LmvrEditArea::GetCurrent();
    if (!area || !area->GetCanvas()) {
        if (g_zoom.update_short) g_zoom.update_short(kViewRotation, 0);
        return;
    }
    double angle = double(area->GetCanvas()->view_angle) / 65536.0;
    // Only the reported value is brought into 0 to 2π, the canvas keeps its own: -0.5 is reported
    // as about 5.78.
    if (angle < 0) angle += kTwoPi;
    if (angle > kTwoPi) angle -= kTwoPi;
    fRotationAngle = fixed_of(angle);
    if (g_zoom.update_fixed) g_zoom.update_fixed(kViewRotation, fRotationAngle, notify);
}
