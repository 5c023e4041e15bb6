/*
 * Turns the bucket's mouse events into fills: a press either fills at once or starts tracking, a
 * drag redraws a limit rectangle mirrored about the click, and the release fills inside that
 * limit. bucket_move and bucket_up depend on state that bucket_down leaves in bucketloc, rt_limit
 * and rt_limit_rect, so they run only after it has returned true, which CFillTool keeps in
 * actionActive. rt_limit and bucketloc are in pb_picture's pixels, while rt_limit_rect is in
 * window pixels for drawing and for measuring the drag. An interactive fill is recorded after it
 * is done: options first, click last, and the limit between them where there is one.
 */
#include "tools/fill/FillTool.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "editing/fill/BucketSettings.h"
#include "editing/fill/PaintBucket.h"
#include "editing/fill/SeedFill.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDRegions.h"
#include "tools/cursor/CCursor.h"
#include "tools/fill/BucketScripts.h"
#include "tools/selector/ToolSelector.h"
#include "tools/stroke/StrokeDrawing.h"
#include "window/document/EditArea.h"
#include "window/document/Zoom.h"
#include "window/rulers/Rulers.h"

namespace Vexlo::Lumivar::Tools {

Rect rt_limit_rect{0, 0, 0, 0};
bool rt_limit_onscreen = false;
bool rt_limit_yet = false;
Point bucketloc{0, 0};
UInt32 (*bucket_current_colour)() = nullptr;

namespace {

constexpr int kBucketCursor = 200, kLockedCursor = 160, kDropperCursor = 204, kCrossCursor = 2;
constexpr short kLockedLayerAlert = 606;
constexpr int kLimitSlack = 15;  // window pixels a drag must pass to set a limit

// Bits outside kToolModifierMask are dropped, so callers can compare the result with exact key
// combinations.
UInt32 masked(const DocEvent& e) { return e.modifiers & kToolModifierMask; }

// The event's window point in pb_picture's coordinates.
Point picture_point(const DocEvent& event) {
    Point p = snapped_picture_point(event);
    if (pb_picture && static_cast<picture*>(pb_buffer) != pb_picture) {
        // When pb_picture is not the buffer itself, its own origin is taken off: with origin_h 40,
        // a snapped h of 100 becomes 60.
        p.h = SInt16(p.h - pb_picture->origin_h);
        p.v = SInt16(p.v - pb_picture->origin_v);
    }
    return p;
}

void whole_picture_limit() {
    // Rect is top, left, bottom, right, so a picture 300 wide and 200 high gives {0, 0, 200, 300}.
    rt_limit = pb_picture ? Rect{0, 0, pb_picture->height, pb_picture->width} : Rect{0, 0, 0, 0};
}

// Frames r in exclusive-or mode, clipped to the edit area's image area (a limit reaching past
// the picture leaves the rulers and the desk alone), so a second frame takes it away.
void xor_frame(const DocEvent& event, const Rect& r) {
    if (!event.window) return;
    GrafPtr saved;
    GetPort(&saved);
    SetPortWindowPort(event.window);
    RgnHandle full = NewRgn();
    if (full) GetClip(full);
    if (event.area) {
        Rect image{0, 0, 0, 0};
        clip_image_area(*event.area, &image);
        ClipRect(&image);
    }
    PenNormal();
    PenMode(patXor);
    FrameRect(&r);
    // The pen mode belongs to the port, so it is reset or later drawing in this window would also
    // be XORed.
    PenNormal();
    if (full) {
        SetClip(full);
        DisposeRgn(full);
    }
    SetPort(saved);
}

// Draws the frame a second time at the stored rectangle, so it must run before rt_limit_rect
// changes.
void erase_limit_frame(const DocEvent& event) {
    if (!rt_limit_onscreen) return;
    xor_frame(event, rt_limit_rect);
    rt_limit_onscreen = false;
}

void prepare_colour() { fill_pix = bucket_current_colour ? bucket_current_colour() : 0; }

template <typename T>
CTool* make() {
    return new (std::nothrow) T;
}

}  // namespace

// True only for an unconverted, interactive colour-region or cel fill, which waits for the
// release; the other paths fill here or give up, and return false so that no drag is tracked.
bool bucket_down(const DocEvent& event, bool immediate) {
    canvas* doc = event.canvas_;
    bool converted = false;
    if (!doc || !choose_fill_mode(doc, immediate, &converted)) return false;
    prepare_colour();
    Point p;
    if (immediate) {
        // A played-back point is used directly as a point in pb_picture, with no snapping and no
        // origin shift.
        p = event.winPoint;
        if (!rt_limit_yet) whole_picture_limit();
    } else {
        whole_picture_limit();
        Point w = event.winPoint;
        if (event.area) snap_drag_point(*event.area, &w);
        // A 1 by 1 start rectangle stays within kLimitSlack, so a click without a drag ends in
        // bucket_up with the whole picture as its limit.
        rt_limit_rect = Rect{w.v, w.h, SInt16(w.v + 1), SInt16(w.h + 1)};
        p = picture_point(event);
    }
    const bool on_mask = fill_targets_mask(doc);
    if (what_to_fill == kFillColourRegion) {
        bucketloc = p;
        // Only the sampled position is clamped; p goes on to fillmain as it is. In a picture 300
        // wide, h = 305 samples column 299.
        const int x = std::clamp<int>(p.h, 0, pb_picture->width - 1);
        const int y = std::clamp<int>(p.v, 0, pb_picture->height - 1);
        UInt32 s = load_pixel(x, y);
        if (static_cast<picture*>(pb_buffer) != pb_picture) {
            // The top byte of the sampled pixel picks what is searched: from 250 up, the sample is
            // replaced by its visibility-mask value and the mask is searched. Below that, or when
            // transparency is preserved, both flags are cleared.
            if (fill_preserve_transparency && fill_preserve_transparency()) {
                fill_visible_layer = search_visibility_mask = false;
            } else if ((s >> 24) >= 250) {
                s = vis_mask_xlate(int(s >> 24));
                search_visibility_mask = true;
                fill_visible_layer = false;
            } else {
                fill_visible_layer = search_visibility_mask = false;
            }
        }
        // The top byte is left out of the comparison, so a lockout colour of 0x00FF0000 also stops
        // a click on 0x80FF0000. A fill into the mask skips this test.
        if (!on_mask && do_lockout && (s & 0xFFFFFF) == (lockout_pix & 0xFFFFFF)) return false;
    }
    if (immediate) {
        fillmain(p.h, p.v, true);
        rec_lumivar3_paintbucket_down(p);
        return false;
    }
    if ((what_to_fill == kFillColourRegion || what_to_fill == kFillCel) && !converted) {
        // Set again because a cel fill skips the sampling block that stores the click for colour
        // regions.
        bucketloc = p;
        CCursor::set_cursor(kCrossCursor);
        rt_limit_onscreen = false;
        return true;
    }
    if (converted) {
        // The committed layer is filled at once, over all of it.
        whole_picture_limit();
        fillmain(p.h, p.v, true);
        rec_lumivar5_paintbucket_options();
        // Written ahead of the click, because a scripted limit applies to the scripted click that
        // follows it.
        rec_limit_rect();
        rec_lumivar3_paintbucket_down(p);
        return false;
    }
    CCursor::set_cursor(kBucketCursor);
    fillmain(p.h, p.v, true);
    rec_lumivar5_paintbucket_options();
    rec_lumivar3_paintbucket_down(p);
    return false;
}

void bucket_move(const DocEvent& event) {
    if (!pb_picture) return;
    const Point p = picture_point(event);
    const Point c = bucketloc;
    // The point opposite the pointer is 2 * c - p: with the click at h = 100 and the pointer at
    // 130, the rectangle runs from 70 to 130. The min and max keep it ordered whichever way the
    // drag goes.
    Rect l{SInt16(std::min<int>(p.v, 2 * c.v - p.v)), SInt16(std::min<int>(p.h, 2 * c.h - p.h)),
           SInt16(std::max<int>(p.v, 2 * c.v - p.v)), SInt16(std::max<int>(p.h, 2 * c.h - p.h))};
    Point a{l.top, l.left}, b{l.bottom, l.right};
    if (static_cast<picture*>(pb_buffer) != pb_picture) {
        // The window conversion starts from document coordinates, so the origin that picture_point
        // took off is added back.
        a.h = SInt16(a.h + pb_picture->origin_h), a.v = SInt16(a.v + pb_picture->origin_v);
        b.h = SInt16(b.h + pb_picture->origin_h), b.v = SInt16(b.v + pb_picture->origin_v);
    }
    Point wa = a, wb = b;
    if (event.area) {
        event.area->picture_point_to_window_point(&a, &wa);
        event.area->picture_point_to_window_point(&b, &wb);
    }
    erase_limit_frame(event);
    // A pointer level with the click in either direction gives an empty rectangle: no frame is
    // drawn, and both limits keep their last values.
    if (l.top < l.bottom && l.left < l.right) {
        rt_limit_rect = Rect{wa.v, wa.h, wb.v, wb.h};
        rt_limit = l;
        xor_frame(event, rt_limit_rect);
        rt_limit_onscreen = true;
    }
}

void bucket_up(const DocEvent& event) {
    erase_limit_frame(event);
    if (!pb_picture) return;
    // Both sides must be within the slack for the drag to count as a click. The rectangle is twice
    // the pointer's distance, so 7 pixels away gives 14 and no limit, while 8 gives 16 and sets
    // one.
    if (rt_limit_rect.right - rt_limit_rect.left <= kLimitSlack &&
        rt_limit_rect.bottom - rt_limit_rect.top <= kLimitSlack)
        whole_picture_limit();
    // Mirroring can reach past the picture: a click at h = 10 dragged to 60 has its left side at
    // -40.
    rt_limit = clamped_limit(rt_limit);
    CCursor::set_cursor(kBucketCursor);
    fillmain(bucketloc.h, bucketloc.v, true);
    rec_lumivar5_paintbucket_options();
    rec_limit_rect();
    rec_lumivar3_paintbucket_down(bucketloc);
    // bucket_down may have turned this on for the sampled pixel; it must not carry over into a
    // later fill.
    search_visibility_mask = false;
}

void CFillTool::OnMouseDown(const DocEvent& event) {
    const UInt32 k = masked(event);
    if (k == kOptionKey) {
        DropperDownIfOptionKey(event);
        return;
    }
    // These combinations move the layer instead. Like the other early returns, this one leaves
    // actionActive alone, so the release starts no fill.
    if (k == kCommandKey || k == (kCommandKey | kShiftKey) || k == (kCommandKey | kOptionKey)) {
        layerAdjust = true;
        AdjustLayer(event);
        return;
    }
    if (IsLayerLocked()) {
        const auto& s = document_services();
        if (s.stop_message_alert) s.stop_message_alert(kLockedLayerAlert);
        return;
    }
    CTool::OnMouseDown(event);
    actionActive = bucket_down(event, event.fromPlayback);
}

void CFillTool::OnMouseMove(const DocEvent& event) {
    if (actionActive) bucket_move(event);
}

void CFillTool::OnMouseUp(const DocEvent& event) {
    if (actionActive) {
        actionActive = false;
        bucket_up(event);
    }
    CTool::OnMouseUp(event);
}

bool CFillTool::ChangePaletteState() {
    init_bucket_palette();
    return true;
}

void CFillTool::BeginTool(short) { init_bucket_palette(); }

void CFillTool::OnTrackCursor(const DocEvent& event) {
    const UInt32 k = masked(event);
    // Command alone, with Shift or with Option gets the adjuster, as in OnMouseDown; the three
    // keys together do not.
    if ((k & kCommandKey) && k != (kCommandKey | kShiftKey | kOptionKey)) {
        TrackFloaterAdjuster(event);
        return;
    }
    // Option is tested before the lock, in the same order as OnMouseDown, so the dropper also
    // shows over a locked layer.
    CCursor::set_cursor(k == kOptionKey ? kDropperCursor
                        : IsLayerLocked() ? kLockedCursor
                                          : kBucketCursor);
}

void register_fill_tool() { CToolSelector::RegisterToolClass(30, make<CFillTool>); }

}  // namespace Vexlo::Lumivar::Tools
