/*
 * Keeps the geometry of a document's view in its window and moves pixels already drawn when the
 * view scrolls. The state lives mostly in the canvas: from its anchors, scale and view_rect,
 * set_view_transform_canvas derives the raster frame, the visible part of it and the image_rect on
 * screen. move_window and anchor_moved note the old rectangle, rebuild that geometry, then have
 * scroll_shown either shift the pixels or invalidate the view. The coordinate methods pass through
 * to the canvas, converting between plain long pairs and its fixed-point types. A registry maps
 * windows to areas, and optional work goes through g_services, whose unset entries are skipped.
 */
#include "window/document/EditArea.h"
#include "window/document/EditWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "document/pictures/DisplayBuffers.h"
#include "document/pictures/PictureMaker.h"
#include "document/view/DrawPicture.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDRects.h"
#include "platform/qd/QDRegions.h"
#include "window/document/DocEvent.h"
#include "window/document/EventDelegate.h"
#include "window/document/SavePortHelper.h"
#include "window/document/Zoom.h"

// The 34 and 380 of the second row appear again as literals in compute_edit_rect; change them
// together or the picture is placed off its view.
const PadMargins PadArray[2] = {{0, 0, 0, 0}, {34, 380, 34, 9}};

namespace {

// The map is built on first use, so it doesn't depend on the order in which static objects are
// initialised.
std::map<WindowRef, LmvrEditArea*>& registry() {
    static std::map<WindowRef, LmvrEditArea*> areas;
    return areas;
}

EditAreaServices g_services;

// The shift is done in 64 bits so that it can't overflow a Fixed, and the division truncates:
// ratio(1, 3) is 21845.
Fixed ratio(int n, int d) { return Fixed((SInt64(n) << 16) / d); }

// Brings a 32-bit coordinate into the range of a Rect's shorts; without it a far edge would wrap
// round to the other side.
short clamp16(SInt32 v) { return short(std::clamp<SInt32>(v, -32767, 32767)); }

CFixedPoint2 fixed_of(const long* p) { return CFixedPoint2(Fixed(p[0]), Fixed(p[1])); }

void store(const CFixedPoint2& p, long* out) {
    out[0] = p.x;
    out[1] = p.y;
}


}  // namespace

void install_edit_area_services(const EditAreaServices* services) {
    g_services = services ? *services : EditAreaServices{};
}

// Ties area, window and document together and starts with the picture's middle at the view's
// middle, at full size and unturned. The document is held by pointer and must outlive the area,
// since the destructor reads it. A second area for the same window takes over the registry entry.
LmvrEditArea::LmvrEditArea(const TKVRect& bounds, canvas& doc, WindowRef window,
                           bool brushCreator)
    : LmvrView(bounds), doc_(&doc), window_(window) {
    registry()[window] = this;
    doc.edit_area = this;
    doc.window = window;
    doc.brush_lab_canvas = brushCreator ? 1 : 0;
    const PadMargins& p = GetPad();
    Rect port{0, 0, 0, 0};
    GetWindowPortBounds(window, &port);
    doc.view_rect = {short(port.top + p.top), short(port.left + p.left),
                     short(port.bottom - (p.bottom + kScrollBarBand)),
                     short(port.right - (p.right + kScrollBarBand))};
    const Rect& e = doc.view_rect;
    // The sum of two edges times 32768 is their midpoint in 16.16, with the half pixel kept: edges
    // 0 and 801 give 400.5.
    doc.window_anchor = CFixedPoint2(Fixed((e.left + e.right) * 32768),
                                     Fixed((e.top + e.bottom) * 32768));
    doc.picture_anchor =
        CFixedPoint2(Fixed(SInt32(doc.width) * 32768), Fixed(SInt32(doc.height) * 32768));
    // 0x10000 is 1.0 in 16.16, so the scale is 100% and the matrix below is the identity.
    doc.view_scale = 0x10000;
    doc.view_matrix[0] = 0x10000;
    doc.view_matrix[1] = 0;
    doc.view_matrix[2] = 0;
    doc.view_matrix[3] = 0x10000;
    set_view_transform_inval(false);
}

// Delegates that outlive the area lose their pointer to it. The registry entry, the current area
// and the document's link are cleared only while they still name this area, so one that has taken
// its place keeps them.
LmvrEditArea::~LmvrEditArea() {
    for (IEventDelegate* d : delegates_) d->area_ = nullptr;
    auto it = registry().find(window_);
    if (it != registry().end() && it->second == this) registry().erase(it);
    if (current_ == this) current_ = nullptr;
    if (doc_->edit_area == this) doc_->edit_area = nullptr;
    if (ghost_ && g_services.destroy_ghost) g_services.destroy_ghost(ghost_);
    ghost_ = nullptr;
}

void LmvrEditArea::dropBrushGhost() {
    if (ghost_ && g_services.destroy_ghost) g_services.destroy_ghost(ghost_);
    ghost_ = nullptr;
}

// The ghost is kept until the preferred kind changes, then destroyed and made anew. The result is
// null when no maker is installed, so callers must test it.
Vexlo::Lumivar::Tools::CBrushGhost* LmvrEditArea::getBrushGhost() {
    const UInt8 kind = g_services.ghost_kind_preferred ? g_services.ghost_kind_preferred() : 0;
    if (ghost_ && ghost_kind_ == kind) return ghost_;
    if (ghost_ && g_services.destroy_ghost) g_services.destroy_ghost(ghost_);
    ghost_ = g_services.make_ghost ? g_services.make_ghost(*this, kind) : nullptr;
    ghost_kind_ = kind;
    return ghost_;
}

// Works on the current area's ghost, whichever area that is, and does nothing if there is none.
void LmvrEditArea::invalidateBrushGhost() {
    if (current_ && current_->ghost_ && g_services.invalidate_ghost) g_services.invalidate_ghost(current_->ghost_);
}

void LmvrEditArea::setModalDelegate(IEventDelegate* delegate) { delegate_ = delegate; }

LmvrEditArea* LmvrEditArea::GetFromWindow(WindowRef window) {
    auto it = registry().find(window);
    return it == registry().end() ? nullptr : it->second;
}

// Right and bottom edges count as outside, so a point on the border of two adjoining windows
// belongs to one of them. If several contain the point, the first in the registry's key order is
// returned.
LmvrEditArea* LmvrEditArea::GetFromPoint(Point global) {
    for (auto& [window, area] : registry()) {
        Rect r;
        if (GetWindowBounds(window, kWindowContentRgn, &r) != noErr) continue;
        if (global.h >= r.left && global.h < r.right && global.v >= r.top && global.v < r.bottom)
            return area;
    }
    return nullptr;
}

// The fullest of three levels: set_view_transform_canvas only recomputes, set_view_transform_inval
// can also invalidate the area, and this one also reports the change for the marquee.
void LmvrEditArea::set_view_transform() {
    set_view_transform_inval(true);
    if (g_services.inval_marquee_bits) g_services.inval_marquee_bits(doc_);
}

void LmvrEditArea::set_view_transform_inval(bool invalidate) {
    set_view_transform_canvas();
    if (invalidate) Invalidate();
}

// The order of steps matters: the limits below need the raster_frame that compute_raster_rect
// sets, and compute_edit_rect needs the finished raster_visible. Call this after changing an
// anchor, the scale or view_rect, or the derived rectangles stay old.
void LmvrEditArea::set_view_transform_canvas() {
    canvas& c = *doc_;
    c.BuildTransforms();
    compute_raster_rect();
    long_point r;
    c._picture_fixed_to_raster_long(&c.picture_anchor, &r);
    const SInt32 h = c.view_rect.bottom - c.view_rect.top;
    const SInt32 w = c.view_rect.right - c.view_rect.left;
    long_rect& v = c.raster_visible;
    // Centres the visible part on the anchor without passing the frame's start: an anchor at 1000
    // in a view 600 high gives 700 to 1300.
    v.top = std::max<SInt32>(0, r.v - h / 2);
    v.left = std::max<SInt32>(0, r.h - w / 2);
    v.bottom = v.top + h;
    if (v.bottom > c.raster_frame.bottom) {
        // Past the frame's end the whole span slides back and keeps its height: with a frame
        // ending at 1200, 700 to 1300 becomes 600 to 1200.
        v.top -= v.bottom - c.raster_frame.bottom;
        v.bottom = c.raster_frame.bottom;
    }
    v.right = v.left + w;
    if (v.right > c.raster_frame.right) {
        v.left -= v.right - c.raster_frame.right;
        v.right = c.raster_frame.right;
    }
    compute_edit_rect();
    c._screen_bounding_rect(nullptr, &screen_rect_);
}

// The frame is the scrollable space: the picture's raster size plus a margin of four fifths of the
// view on both sides. A view 500 wide around a raster 1000 wide gives margins of 400 and a frame
// of 1800.
void LmvrEditArea::compute_raster_rect() {
    canvas& c = *doc_;
    c.raster_margin_h = ((c.view_rect.right - c.view_rect.left) * 4) / 5;
    c.raster_margin_v = ((c.view_rect.bottom - c.view_rect.top) * 4) / 5;
    // A provisional extent that stands while the bounds are asked for; the real frame replaces it
    // just below.
    c.raster_frame.bottom = 30000;
    c.raster_frame.right = 30000;
    long_rect b;
    c._raster_bounding_longrect(nullptr, &b);
    c.raster_frame = {0, 0, (b.bottom - b.top) + 2 * c.raster_margin_v,
                      (b.right - b.left) + 2 * c.raster_margin_h};
    // The number by which raster positions are divided to fit 16 bits: a frame of 50000 gives 2,
    // hence at most 25000, and one below 32767 gives 1. MoveViewport multiplies by it to get back
    // to raster pixels.
    c.raster_scroll_divisor =
        short(std::max(c.raster_frame.bottom, c.raster_frame.right) / 32767 + 1);
}

// Finds where the picture shows in the window: its raster bounds less the visible origin, cut to
// view_rect.
void LmvrEditArea::compute_edit_rect() {
    canvas& c = *doc_;
    long_rect b;
    c._raster_bounding_longrect(nullptr, &b);
    b.top -= c.raster_visible.top;
    b.bottom -= c.raster_visible.top;
    b.left -= c.raster_visible.left;
    b.right -= c.raster_visible.left;
    // Noted before the clamping, because afterwards a cut edge looks like a real one and the edge
    // adjustment below must leave it alone.
    const bool clamped_h = b.left <= -32767 || b.right >= 32767;
    const bool clamped_v = b.top <= -32767 || b.bottom >= 32767;
    Rect r{clamp16(b.top), clamp16(b.left), clamp16(b.bottom), clamp16(b.right)};
    if (c.brush_lab_canvas) {
        r.top = short(r.top + 34);
        r.bottom = short(r.bottom + 34);
        r.left = short(r.left + 380);
        r.right = short(r.right + 380);
    }
    const Rect& e = c.view_rect;
    Rect i{std::max(r.top, e.top), std::max(r.left, e.left), std::min(r.bottom, e.bottom),
           std::min(r.right, e.right)};
    // Four zeros mean that no part of the picture is in view; draw_gray_area tests for exactly
    // this.
    if (i.top >= i.bottom || i.left >= i.right) i = {0, 0, 0, 0};
    c.image_rect = i;
    if (c.view_scale >= 0x10000 || c.view_angle != 0) return;
    // At reduced zoom the last row and column reach exactly to the picture's edge.
    const Point last{short(c.height - 1), short(c.width - 1)};
    Point q;
    c._picture_point_to_window_point(&last, &q);
    // The edge is adjusted only if the last column lies strictly inside the visible part;
    // otherwise the right side is the view's limit, not the picture's. The point used is one
    // column past the last.
    if (!clamped_h && q.h > i.left && q.h < i.right) {
        const Point edge{short(c.height - 1), c.width};
        Point w;
        c._picture_point_to_window_point(&edge, &w);
        c.image_rect.right = w.h;
    }
    if (!clamped_v && q.v > i.top && q.v < i.bottom) {
        const Point edge{c.height, short(c.width - 1)};
        Point w;
        c._picture_point_to_window_point(&edge, &w);
        c.image_rect.bottom = w.v;
    }
}

void LmvrEditArea::window_point_to_picture_point(const Point* in, Point* out) const {
    doc_->_window_point_to_picture_point(in, out);
}
// The long pairs hold x first and then y, the reverse of a Point's v and h.
void LmvrEditArea::window_point_to_picture_fixed(const Point* in, long* out) const {
    CFixedPoint2 p;
    doc_->_window_point_to_picture_fixed(in, &p);
    store(p, out);
}
void LmvrEditArea::window_fixed_to_picture_fixed(const long* in, long* out) const {
    const CFixedPoint2 i = fixed_of(in);
    CFixedPoint2 p;
    doc_->_window_fixed_to_picture_fixed(&i, &p);
    store(p, out);
}
// Converts a distance rather than a position; move_window uses it to turn a scroll in window
// pixels into a change of the picture anchor.
void LmvrEditArea::window_fixed_to_picture_fixed_vector(const long* in, long* out) const {
    const CFixedVector2 i{Fixed(in[0]), Fixed(in[1])};
    CFixedVector2 v;
    doc_->_window_fixed_to_picture_fixed_vector(&i, &v);
    out[0] = v.x;
    out[1] = v.y;
}
void LmvrEditArea::window_rect_to_picture_rect(const Rect* in, Rect* out) const {
    doc_->_window_rect_to_picture_rect(in, out);
}
void LmvrEditArea::picture_point_to_window_point(const Point* in, Point* out) const {
    doc_->_picture_point_to_window_point(in, out);
}
void LmvrEditArea::picture_point_to_window_fixed(const Point* in, long* out) const {
    CFixedPoint2 p;
    doc_->_picture_point_to_window_fixed(in, &p);
    store(p, out);
}
void LmvrEditArea::picture_fixed_to_window_fixed(const long* in, long* out) const {
    const CFixedPoint2 i = fixed_of(in);
    CFixedPoint2 p;
    doc_->_picture_fixed_to_window_fixed(&i, &p);
    store(p, out);
}
void LmvrEditArea::picture_fixed_to_window_point(const long* in, Point* out) const {
    const CFixedPoint2 i = fixed_of(in);
    doc_->_picture_fixed_to_window_point(&i, out);
}
void LmvrEditArea::picture_rect_to_window_rect(const Rect* in, Rect* out) const {
    doc_->_picture_rect_to_window_rect(in, out);
}
// Writes eight values, so out must have room for them; they are copied one by one because a long
// may be wider than a Fixed.
void LmvrEditArea::picture_rect_to_window_rect4(const Rect* in, long* out) const {
    Fixed f[8];
    doc_->_picture_rect_to_window_rect4(in, f);
    std::copy(f, f + 8, out);
}
void LmvrEditArea::picture_fixed_to_raster_long(const long* in, long_point* out) const {
    const CFixedPoint2 i = fixed_of(in);
    doc_->_picture_fixed_to_raster_long(&i, out);
}
void LmvrEditArea::raster_bounding_longrect(const Rect* picture_rect, long_rect* out) const {
    doc_->_raster_bounding_longrect(picture_rect, out);
}
void LmvrEditArea::screen_bounding_rect(const Rect* picture_rect, Rect* out) const {
    doc_->_screen_bounding_rect(picture_rect, out);
}
void LmvrEditArea::picture_to_window_pair(short* a, short* b) const {
    doc_->_picture_to_window_pair(a, b);
}
Fixed LmvrEditArea::one_pixel() const { return doc_->_one_pixel(); }
Fixed LmvrEditArea::at_least_one_pixel() const { return doc_->_at_least_one_pixel(); }

// Filled on the first call. The factors must stay in ascending order, since GetNewScaleFactor
// takes the first match from either end as the nearest step.
const std::vector<Fixed>& LmvrEditArea::GetSnapToScaleFactors() {
    if (snap_factors_.empty())
        snap_factors_ = {ratio(1, 20), ratio(1, 10), ratio(1, 4), ratio(1, 3), ratio(1, 2),
                         ratio(2, 3),  ratio(3, 4),  0x10000,     ratio(3, 2), 0x20000,
                         0x40000,      0x50000,      0x60000,     0x80000,     0xA0000,
                         0xC0000,      0x100000};
    return snap_factors_;
}

// A scale within 8 units of a step counts as being on it, so a slightly rounded value doesn't
// stick: 21840 is taken for one third (21845), and zooming in goes on to one half. Beyond the last
// step the scale stays as it is, held between 1% and 1600%.
Fixed LmvrEditArea::GetNewScaleFactor(bool zoomIn) {
    const Fixed s = doc_->view_scale;
    const auto& f = GetSnapToScaleFactors();
    if (zoomIn) {
        auto it = std::find_if(f.begin(), f.end(), [&](Fixed v) { return v > s + 8; });
        return std::min<Fixed>(it == f.end() ? s : *it, 0x100000);
    }
    auto it = std::find_if(f.rbegin(), f.rend(), [&](Fixed v) { return v < s - 8; });
    return std::max<Fixed>(it == f.rend() ? s : *it, ratio(1, 100));
}

// Scrolls by raster pixels, with positive values moving the view right and down over the picture.
// The distance is first cut to the frame: with the visible bottom at 1150 and the frame's at 1200,
// a dy of 100 becomes 50. If nothing is left, nothing is touched.
void LmvrEditArea::move_window(long dx, long dy) {
    canvas& c = *doc_;
    const long_rect& v = c.raster_visible;
    if (v.top + dy < 0) dy = -v.top;
    if (v.left + dx < 0) dx = -v.left;
    if (v.bottom + dy > c.raster_frame.bottom) dy = c.raster_frame.bottom - v.bottom;
    if (v.right + dx > c.raster_frame.right) dx = c.raster_frame.right - v.right;
    if (dx == 0 && dy == 0) return;
    if (g_services.inval_marquee_bits) g_services.inval_marquee_bits(doc_);
    const long d[2] = {dx * 65536, dy * 65536};
    long pd[2];
    window_fixed_to_picture_fixed_vector(d, pd);
    c.picture_anchor.x += Fixed(pd[0]);
    c.picture_anchor.y += Fixed(pd[1]);
    // Must be read before the rebuild, which overwrites image_rect.
    const Rect old = scrolled_rect();
    set_view_transform_inval(false);
    scroll_shown(old, dx, dy);
}

// For callers that have already changed the picture's position but not rebuilt the transforms: the
// first readings rely on the old transforms still being in place.
void LmvrEditArea::anchor_moved() {
    canvas& c = *doc_;
    if (g_services.inval_marquee_bits) g_services.inval_marquee_bits(doc_);
    // Where the picture's corner is drawn before and after tells how far the pixels moved. At
    // full size unturned every window pixel shows a whole picture pixel, so any move is a whole
    // pixel shift; otherwise only a move by whole window pixels keeps what each pixel samples.
    const long corner[2] = {0, 0};
    long before[2], after[2];
    picture_fixed_to_window_fixed(corner, before);
    Point shown_before, shown_after;
    picture_fixed_to_window_point(corner, &shown_before);
    // A copy, so that a view rectangle changed by the rebuild can be told apart; in that case the
    // old pixels are not reused.
    const Rect old_view = c.view_rect;
    const Rect old = scrolled_rect();
    set_view_transform_inval(false);
    picture_fixed_to_window_fixed(corner, after);
    picture_fixed_to_window_point(corner, &shown_after);
    const bool full_size = (c.view_scale == 0 || c.view_scale == 0x10000) && c.view_angle == 0;
    // 65536 is one window pixel in 16.16: a shift of 0x20000 passes, while 0x18000, a pixel and a
    // half, does not.
    const bool whole_pixels =
        (before[0] - after[0]) % 65536 == 0 && (before[1] - after[1]) % 65536 == 0;
    // Before minus after gives the sign that move_window uses: a picture drawn 10 pixels further
    // left is a dx of 10.
    const long dx = shown_before.h - shown_after.h, dy = shown_before.v - shown_after.v;
    if (!EqualRect(&old_view, &c.view_rect) || !(full_size || whole_pixels))
        Invalidate();
    else if (dx != 0 || dy != 0)
        scroll_shown(old, dx, dy);
}

Rect LmvrEditArea::scrolled_rect() const {
    const bool whole = g_services.scroll_whole_edit_rect && g_services.scroll_whole_edit_rect(doc_);
    return whole ? doc_->view_rect : doc_->image_rect;
}

// Expects the geometry to be rebuilt already and old to be the rectangle from before. A shift as
// large as the view leaves no drawn pixel to reuse, so the whole view is invalidated instead.
void LmvrEditArea::scroll_shown(const Rect& old, long dx, long dy) {
    canvas& c = *doc_;
    const Rect& e = c.view_rect;
    if (std::labs(dy) < e.bottom - e.top && std::labs(dx) < e.right - e.left) {
        const Rect& n = c.image_rect;
        // Covers the picture's old and new places with one pixel to spare on all sides, so that
        // the part it leaves is scrolled over too.
        Rect u{short(std::min(old.top, n.top) - 1), short(std::min(old.left, n.left) - 1),
               short(std::max(old.bottom, n.bottom) + 1), short(std::max(old.right, n.right) + 1)};
        move_window_real(u, dx, dy);
        c._screen_bounding_rect(nullptr, &screen_rect_);
    } else {
        InvalWindowRect(window_, &e);
    }
}

// Shifts the drawn pixels by the opposite of the view's move and marks what that uncovers. The
// rectangle comes by value because the rulers may trim it.
void LmvrEditArea::move_window_real(Rect u, long dx, long dy) {
    SavePortHelper port(window_);
    // The rulers lie over the picture's top and left: they stay where they are, out of the
    // pixels that move, and are drawn again for the new scroll position.
    Rect clip;
    clip_image_area(*this, &clip);
    // The clip starts below or to the right of the picture's corner just when rulers cover it.
    const bool rulers = clip.top != doc_->image_rect.top || clip.left != doc_->image_rect.left;
    if (rulers) {
        u.top = std::max(u.top, clip.top);
        u.left = std::max(u.left, clip.left);
        const Rect& r = doc_->image_rect;
        const Rect bands[2] = {{r.top, r.left, clip.top, r.right}, {r.top, r.left, r.bottom, clip.left}};
        for (const Rect& b : bands) InvalWindowRect(window_, &b);
    }
    ClipRect(&clip);
    // Parts still waiting to be drawn move with the pixels.
    RgnHandle pending = NewRgn();
    // The update region comes in global coordinates, so the offset both makes it local and moves
    // it with the scroll: a part at global 500, with the content at 100 and a dx of 20, lands at
    // 380. Without this, the undrawn parts would be carried along and not repaired.
    GetWindowRegion(window_, kWindowUpdateRgn, pending);
    Rect content{0, 0, 0, 0};
    GetWindowBounds(window_, kWindowContentRgn, &content);
    OffsetRgn(pending, short(-content.left - dx), short(-content.top - dy));
    InvalWindowRgn(window_, pending);
    DisposeRgn(pending);
    RgnHandle uncovered = NewRgn();
    // The view's move to the right takes the pixels left, hence the minus signs; the region
    // returned is the strip that now needs drawing.
    ScrollRect(&u, short(-dx), short(-dy), uncovered);
    InvalWindowRgn(window_, uncovered);
    DisposeRgn(uncovered);
    // Opens the clip to the whole port again, so later drawing isn't held to the image area.
    Rect whole;
    GetWindowPortBounds(window_, &whole);
    ClipRect(&whole);
}

// The signs are reversed against move_window, and the distances are in scroll bar units: with a
// divisor of 2, a dx of 3 scrolls by -6 raster pixels. It draws at once instead of waiting for an
// update event.
void LmvrEditArea::MoveViewport(int dx, int dy) {
    const long step = doc_->raster_scroll_divisor;
    move_window(-dx * step, -dy * step);
    SavePortHelper port(window_);
    draw_gray_area();
    draw_picture(doc_, nullptr, nullptr);
    // The picture was drawn afresh over the scrolled pixels: what lies over it comes back too.
    draw_view_aids(*this);
}

void LmvrEditArea::DrawExtras() {
    if (g_services.draw_view_extras) g_services.draw_view_extras(*this);
}

void LmvrEditArea::draw_gray_area() {
    SavePortHelper port(window_);
    PenNormal();
    // The surround in the colour the preferences give the window's background.
    const UInt32 c = window_background_color;
    // Multiplying by 0x101 spreads 8 bits over 16, so 0x80 becomes 0x8080 and 0xFF reaches the
    // full 0xFFFF.
    const RGBColor surround{UInt16(((c >> 16) & 0xFF) * 0x101), UInt16(((c >> 8) & 0xFF) * 0x101),
                            UInt16((c & 0xFF) * 0x101)};
    RGBForeColor(&surround);
    const Rect E = doc_->view_rect;
    const Rect I = doc_->image_rect;
    // Empty strips are skipped, so the cases below needn't check whether the picture touches an
    // edge.
    auto paint = [](short top, short left, short bottom, short right) {
        if (top >= bottom || left >= right) return;
        const Rect r{top, left, bottom, right};
        PaintRect(&r);
    };
    // When the picture spans the view's full width, two strips are enough, and likewise for full
    // height in the next case. With no picture in view the whole view is painted.
    if (E.left == I.left && E.right == I.right) {
        paint(E.top, E.left, I.top, E.right);
        paint(I.bottom, E.left, E.bottom, E.right);
    } else if (E.top == I.top && E.bottom == I.bottom) {
        paint(E.top, E.left, E.bottom, I.left);
        paint(E.top, I.right, E.bottom, E.right);
    } else if (I.top == 0 && I.left == 0 && I.bottom == 0 && I.right == 0) {
        paint(E.top, E.left, E.bottom, E.right);
    } else {
        // The side strips take the full height and the other two only the picture's width, so no
        // corner is painted twice.
        paint(E.top, E.left, E.bottom, I.left);
        paint(E.top, I.right, E.bottom, E.right);
        paint(E.top, I.left, I.top, I.right);
        paint(I.bottom, I.left, E.bottom, I.right);
    }
    // Puts the foreground colour back to black for what is drawn next.
    ForeColor(blackColor);
}

void LmvrEditArea::Invalidate() {
    const Rect r{clamp16(bounds_.top), clamp16(bounds_.left), clamp16(bounds_.bottom),
                 clamp16(bounds_.right)};
    InvalWindowRect(window_, &r);
}

// Takes a picture rectangle, unlike InvalidateWindow below, which takes window coordinates.
void LmvrEditArea::Invalidate(const TKVRect& r) {
    Rect p{clamp16(r.top), clamp16(r.left), clamp16(r.bottom), clamp16(r.right)};
    inval_picture_rect(doc_, &p);
}

// Cuts the rectangle to the area's bounds and sends nothing if they don't overlap.
void LmvrEditArea::InvalidateWindow(const Rect& r) {
    Rect c{std::max<short>(r.top, clamp16(bounds_.top)), std::max<short>(r.left, clamp16(bounds_.left)),
           std::min<short>(r.bottom, clamp16(bounds_.bottom)),
           std::min<short>(r.right, clamp16(bounds_.right))};
    if (c.top < c.bottom && c.left < c.right) InvalWindowRect(window_, &c);
}

namespace {

// Each placeholder of the list replaced by its text in one pass, so that a name holding a
// placeholder is shown as it is.
std::string fill_template(const std::string& text,
                          std::initializer_list<std::pair<const char*, std::string>> fields) {
    std::string out;
    for (size_t at = 0; at < text.size();) {
        bool replaced = false;
        for (const auto& [key, value] : fields) {
            const size_t n = std::strlen(key);
            // Near the end of the text fewer characters are compared, so a cut-off placeholder
            // doesn't match and is copied as it is.
            if (text.compare(at, n, key) == 0) {
                out += value;
                at += n;
                replaced = true;
                break;
            }
        }
        if (!replaced) out += text[at++];
    }
    return out;
}

}  // namespace

// Builds one of two titles, a frame position for a frame stack or a name with the zoom for other
// documents. The wording comes from the title table, with a built-in text when the table gives
// none.
void LmvrEditArea::UpdateWindowTitle() {
    if (!doc_ || !window_) return;
    const auto from_table = [](short item) {
        return g_services.title_template ? std::string(g_services.title_template(item))
                                         : std::string();
    };
    TKVStringUTF8 stack_name;
    SInt32 frame = 0, frames = 0;
    std::string text;
    if (g_services.frame_stack_title &&
        g_services.frame_stack_title(doc_, stack_name, frame, frames)) {
        text = from_table(368);
        if (text.empty()) text = "%s: frame %d of %ld";
        // On the new-frame slot one past the last frame the count takes that frame in.
        const SInt32 shown_count = frame == frames ? frames + 1 : frames;
        text = fill_template(text, {{"%ld", std::to_string(shown_count)},
                                    {"%d", std::to_string(frame + 1)},
                                    {"%s", std::string(stack_name.StrGet())}});
    } else {
        text = from_table(369);
        if (text.empty()) text = "{name} @ {percent}";
        // The added 800 makes up for factors that were truncated: 5% is stored as 3276, which
        // alone comes to 4.9988 and would show as 4, but with the 800 comes to 5.01 and shows as
        // 5.
        const float percent =
            std::floor(float((double(doc_->view_scale) * 100 + 800) / 65536.0));
        char number[32];
        std::snprintf(number, sizeof number, "%g%%", double(percent));
        TKVStringUTF8 shortened = doc_->getFileName();
        std::string name;
        if (g_services.shorten_name) {
            g_services.shorten_name(shortened, 25);
            name = shortened.StrGet();
        } else {
            name = shortened.StrGet();
            // Without the shortening service, a name longer than 25 becomes its first 24 and an
            // ellipsis.
            if (name.size() > 25) name = name.substr(0, 24) + "\xE2\x80\xA6";
        }
        text = fill_template(text, {{"{percent}", number}, {"{name}", name}});
    }
    Str255 title;
    // A Str255 keeps its length in the first byte, so 255 is the most it can hold.
    const size_t n = std::min<size_t>(text.size(), 255);
    title[0] = UInt8(n);
    std::copy(text.begin(), text.begin() + long(n), title + 1);
    SetWTitle(window_, title);
}

// Returns false when the click was used to pick a colour, and true when it should be handled as an
// ordinary click, which includes clicks on the scroll bar bands or outside the window.
bool LmvrEditArea::ClickActivate(const DocEvent& e) {
    Rect r{0, 0, 0, 0};
    GetWindowPortBounds(window_, &r);
    r.right = short(r.right - kScrollBarBand);
    r.bottom = short(r.bottom - kScrollBarBand);
    const Point p = e.winPoint;
    if (p.h < r.left || p.h >= r.right || p.v < r.top || p.v >= r.bottom) return true;
    // Compared for equality below, so an extra modifier spoils the match: with tool 9, Option
    // picks but Option with Shift does not. Tool 29 picks whatever is held.
    const UInt32 k = e.modifiers & (cmdKey | shiftKey | optionKey | controlKey);
    const short tool = g_services.current_tool ? g_services.current_tool() : 0;
    bool pick = false, multi = false;
    switch (tool) {
        case 1:
            pick = k == optionKey && g_services.brush_picks_colour && g_services.brush_picks_colour();
            multi = pick && g_services.multi_color_loading && g_services.multi_color_loading();
            break;
        case 2: pick = k == (optionKey | shiftKey); break;
        case 9: pick = k == optionKey; break;
        case 13: case 14: case 15: case 30: pick = k == optionKey || k == cmdKey; break;
        case 29: pick = true; break;
        default: break;
    }
    if (!pick) return true;
    if (g_services.dropper_down) g_services.dropper_down(e, multi);
    return false;
}

// The ghost is erased before the menu opens, so that it isn't left on the picture under it. Brush
// lab canvases have no context menu.
void LmvrEditArea::ContextClick(const DocEvent& e) {
    if (doc_->brush_lab_canvas) return;
    EventRecord record{};
    e.Export(record, true);
    if (g_services.erase_ghost) g_services.erase_ghost(*this);
    if (g_services.tool_context_menu)
        g_services.tool_context_menu(record, g_services.current_tool ? g_services.current_tool() : 0);
}

void LmvrEditArea::OnActivate(bool active) {
    if (g_services.activate_settings) g_services.activate_settings(doc_, active);
    if (g_services.switch_clone_source) g_services.switch_clone_source(doc_, active);
}

// Applies to the areas of all registered windows, not just the current one.
void LmvrEditArea::EditAreasShowScrollBars(bool show) {
    if (!g_services.show_scroll_bars) return;
    for (auto& [window, area] : registry()) g_services.show_scroll_bars(*area, show);
}
