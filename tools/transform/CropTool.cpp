/*
 * A crop gesture lives in two places: the document's crop_info_record holds the rectangle in
 * document pixels, and g_state holds the anchor, the zone and the state of the drawing. A press
 * finds the zone under the pointer and fixes the opposite corner as the anchor, moves rebuild the
 * rectangle from that anchor, and the release hands the outline over from XOR drawing to the timed
 * animation. A press inside the rectangle crops at once, with no drag after it. Presses, crops and
 * cancels all go through prepare, which drops the selection and supplies the record.
 */
#include "tools/transform/CropTool.h"

#include <algorithm>
#include <new>

#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "editing/selection/FloaterPicking.h"
#include "editing/selection/Marquee.h"
#include "editing/selection/RectConstraint.h"
#include "editing/selection/SelectionCommands.h"
#include "editing/selection/SelectionState.h"
#include "editing/transform/Crop.h"
#include "painting-aids/grids/GridSnapping.h"
#include "platform/core/Ticks.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/ui/MacWindows.h"
#include "tools/cursor/CCursor.h"
#include "tools/selector/ToolSelector.h"
#include "window/document/EditArea.h"
#include "window/document/EditWindow.h"
#include "window/document/Zoom.h"

namespace Vexlo::Lumivar::Tools {

namespace {

constexpr int kCropCursor = 2;
constexpr short kDropperCursor = 204, kScissorsCursor = 145, kCutCursor = 146;
constexpr UInt32 kBlinkTicks = 30;
constexpr short kTolerance = 4;
constexpr short kFrameStackAlert = 586;
constexpr UInt32 kAnimationTicks = 4;
// One state serves all documents, so it describes only the latest gesture.
CropToolState g_state;

UInt32 masked(const DocEvent& e) { return e.modifiers & kToolModifierMask; }

// Never returns zero or less, so drag_to can divide by it; 0x10000 is a scale of 1.
Fixed zoom(const canvas* c) { return c && c->view_scale > 0 ? c->view_scale : 0x10000; }

// The window rectangle of the crop rectangle, for drawing and invalidating.
void recompute_window_rect(LmvrEditArea& area, crop_info_record& r) {
    const Rect p{r.top, r.left, r.bottom, r.right};
    area.picture_rect_to_window_rect(&p, &r.window);
}

// Where the pointer lies on the crop rectangle: 0 away, 1 to 8 its corners and edges, 9 inside.
short crop_zone(LmvrEditArea& area, crop_info_record& r, Point window_point) {
    recompute_window_rect(area, r);
    return point_near_rect(area, window_point, Rect{r.top, r.left, r.bottom, r.right}, kTolerance);
}

// The pointer's document pixel: on the grid while it is traced and snapped to, else on the guides
// where they exist.
Point document_point(const DocEvent& event) {
    Point w = event.winPoint;
    if (event.canvas_ && grid_tracing && grid_snapping) {
        CFixedPoint2 at{0, 0};
        event.canvas_->SnapToGrid(&w, &at, nullptr);
        // The grid answers in 16.16 document units, rounded here to the nearest pixel; the guides
        // below work on the window point, which still has to be converted.
        return Point{short((at.y + 0x8000) >> 16), short((at.x + 0x8000) >> 16)};
    }
    snap_to_guides(event.canvas_, &w);
    Point p = w;
    if (event.area) event.area->window_point_to_picture_point(&w, &p);
    return p;
}

// Prepares a press, a crop or a cancel: the selection dropped, the layer deselected, the record
// made when missing. Null when nothing should happen.
crop_info_record* prepare(const DocEvent& event) {
    canvas* c = event.canvas_;
    if (!c || !event.area) return nullptr;
    // A frame stack's frames keep the stack's size.
    if (c->frame_stack || c->is_frame_stack) {
        if (document_services().stop_alert) document_services().stop_alert(kFrameStackAlert);
        return nullptr;
    }
    do_selection_none(c);
    deselect_floater(c, false);
    crop_info_record* r = crop_info_of(c);
    if (!r) r = create_crop_info(c);
    if (!r) return nullptr;
    CCursor::set_cursor(kCropCursor);
    return r;
}

void set_pattern(UInt16 phase) {
    Pattern pat;
    // Starts the pattern phase rows further down and wraps round: with phase 3, row 0 takes row 3
    // and row 5 takes row 0. Stepping the phase by one makes the dashes crawl.
    for (int y = 0; y < 8; ++y) pat.pat[y] = UInt8(initial_patterns[(y + phase) % 8]);
    PenPat(&pat);
}

// The outline through (left, top), (right - p, top), (right - p, bottom - p), (left, bottom - p),
// p one screen pixel in document units, clipped to the image area.
void frame_outline(LmvrEditArea& area, const Rect& r) {
    canvas* c = area.GetCanvas();
    // The record's right and bottom lie one past the last pixel, so those sides are drawn p
    // further in: with p of 1, columns 10 to 20 are outlined from 10 to 19. The shift by 16 turns
    // document pixels into 16.16.
    const long p = c ? long(screen_pixel_picture_width(c)) << 16 : 0x10000;
    const long corners[4][2] = {{long(r.left) << 16, long(r.top) << 16},
                                {(long(r.right) << 16) - p, long(r.top) << 16},
                                {(long(r.right) << 16) - p, (long(r.bottom) << 16) - p},
                                {long(r.left) << 16, (long(r.bottom) << 16) - p}};
    Point w[4];
    for (int i = 0; i < 4; ++i) area.picture_fixed_to_window_point(corners[i], &w[i]);
    Rect clip;
    clip_image_area(area, &clip);
    RgnHandle saved = NewRgn();
    GetClip(saved);
    ClipRect(&clip);
    MoveTo(w[0].h, w[0].v);
    for (int i = 1; i <= 4; ++i) LineTo(w[i % 4].h, w[i % 4].v);
    SetClip(saved);
    DisposeRgn(saved);
}

// Drawing in the area's window port, shown at once: the button may still be down.
template <class Draw>
void in_window(LmvrEditArea& area, Draw draw) {
    // Without a window draw is not run at all, so the flags and counters it would change keep
    // their values.
    WindowRef window = area.GetWindow();
    if (!window) return;
    GrafPtr saved;
    GetPort(&saved);
    SetPortWindowPort(window);
    PenNormal();
    draw();
    PenNormal();
    QDFlushPortBuffer(GetWindowPort(window), nullptr);
    SetPort(saved);
}

// The rectangle from the anchor to the pointer, held to the document, a square with Shift, the
// tool's ratio when it is on, else keeping a kept width or height.
void drag_to(const DocEvent& event, crop_info_record& r) {
    canvas* c = event.canvas_;
    Point anchor = g_state.anchor, point = document_point(event);
    scissor(c, &anchor, 0);
    scissor(c, &point, 0);
    const Rect limits{0, 0, c->height, c->width};
    Rect out;
    const CropSettings& s = crop_settings();
    // Shift wins over the tool's ratio, and both win over a kept width or height, which counts
    // only in the last branch.
    if (masked(event) & kShiftKey) {
        constrain_rect(anchor, point, &out, limits, 0, 1.0, false);
    } else if (s.use_aspect_ratio) {
        constrain_rect(anchor, point, &out, limits, 0, s.aspect_ratio, false);
    } else {
        // The 1 taken off here comes back as d below. At full size, an anchor at 10 with a kept
        // width of 100 puts the point at 109, and the right side ends at 110 again.
        if (g_state.keep_width) point.h = short(anchor.h + g_state.keep_width - 1);
        if (g_state.keep_height) point.v = short(anchor.v + g_state.keep_height - 1);
        out = {std::min(anchor.v, point.v), std::min(anchor.h, point.h), std::max(anchor.v, point.v),
               std::max(anchor.h, point.h)};
    }
    // The far sides take in the screen pixel under the pointer.
    const short d = zoom(c) >= 0x10000 ? 1 : short((SInt64(65536) * 65536 / zoom(c) + 0x8000) >> 16);
    out.bottom = short(std::min<int>(out.bottom + d, c->height));
    out.right = short(std::min<int>(out.right + d, c->width));
    out.top = std::max<short>(out.top, 0);
    out.left = std::max<short>(out.left, 0);
    // Compared before the record is overwritten. The outline is redrawn either way, but
    // tell_crop_rect runs only for a rectangle that differs.
    const bool changed = out.top != r.top || out.left != r.left || out.bottom != r.bottom || out.right != r.right;
    r.top = out.top;
    r.left = out.left;
    r.bottom = out.bottom;
    r.right = out.right;
    recompute_window_rect(*event.area, r);
    xor_crop_rect(*event.area, false);
    if (changed) tell_crop_rect(r);
}

}  // namespace

const CropToolState& crop_tool_state() { return g_state; }

// Drawing the same outline twice in XOR mode restores the pixels, so the old one is erased by
// repeating it, and a new one follows unless erase_only is set or there is no record.
void xor_crop_rect(LmvrEditArea& area, bool erase_only) {
    canvas* c = area.GetCanvas();
    crop_info_record* r = crop_info_of(c);
    in_window(area, [&] {
        PenMode(patXor);
        if (g_state.xor_shown) {
            // The erase must repeat the phase and rectangle of the drawing, so tick_org moves on
            // only after it and old_marquee keeps the rectangle drawn, whatever the record holds
            // by now.
            set_pattern(tick_org);
            frame_outline(area, g_state.old_marquee);
            g_state.xor_shown = false;
            ++g_state.xor_drawn;
        }
        if (!erase_only && r) {
            tick_org = UInt16((tick_org + 1) & 7);
            set_pattern(tick_org);
            g_state.old_marquee = {r->top, r->left, r->bottom, r->right};
            frame_outline(area, g_state.old_marquee);
            g_state.xor_shown = true;
            ++g_state.xor_drawn;
        }
    });
}

void animate_crop(LmvrEditArea* area) {
    crop_info_record* r = area ? crop_info_of(area->GetCanvas()) : nullptr;
    if (!r || r->Empty()) return;
    const UInt32 now = TickCount();
    // A last_ticks of 0 means draw without waiting. The unsigned difference stays right when the
    // tick count wraps.
    if (g_state.last_ticks && now - g_state.last_ticks < kAnimationTicks) return;
    g_state.last_ticks = now;
    tick_org = UInt16((tick_org + 1) & 7);
    recompute_window_rect(*area, *r);
    // Drawn with the normal pen, not XOR, so each pass simply paints over the last; taking the
    // outline away needs the window redrawn, as remove_crop_rect arranges.
    in_window(*area, [&] {
        set_pattern(tick_org);
        frame_outline(*area, Rect{r->top, r->left, r->bottom, r->right});
    });
    r->shown = 1;
    ++g_state.animated;
}

void remove_crop_rect(LmvrEditArea* area) {
    crop_info_record* r = area ? crop_info_of(area->GetCanvas()) : nullptr;
    if (!r || !r->shown || r->Empty()) return;
    r->shown = 0;
    recompute_window_rect(*area, *r);
    // Two window pixels are added on every side so that the redrawn area takes in the whole
    // outline.
    const Rect w{short(r->window.top - 2), short(r->window.left - 2), short(r->window.bottom + 2),
                 short(r->window.right + 2)};
    if (area->GetWindow()) InvalWindowRect(area->GetWindow(), &w);
    g_state.last_ticks = 0;  // shown again at once
}

void crop_tool_mouse_down(const DocEvent& event) {
    crop_info_record* r = prepare(event);
    if (!r) return;
    LmvrEditArea& area = *event.area;
    // Forgets an outline left from an earlier gesture; otherwise the first XOR of this one would
    // draw it instead of erasing it.
    g_state.xor_shown = false;
    // The zone is taken from the rectangle as it stood before the press, ahead of anything that
    // may reset it.
    const short zone = crop_zone(area, *r, event.winPoint);
    remove_crop_rect(&area);
    g_state.zone = zone;
    g_state.keep_width = g_state.keep_height = 0;
    g_state.last = event.winPoint;
    // The far sides are made inclusive, because an anchor names a pixel within the rectangle.
    const short top = r->top, left = r->left, bottom = short(r->bottom - 1), right = short(r->right - 1);
    auto anchor = [](short row, short column) { g_state.anchor = {row, column}; };
    // Zones run clockwise from the top left corner. Corners are odd and free both ways; edges are
    // even and keep the other dimension. For rows 20 to 70 and columns 10 to 110, zone 4, the
    // right edge, anchors at row 20, column 10 and keeps a height of 50, so only the right side
    // follows the pointer.
    switch (zone) {
        case 1: anchor(bottom, right); break;
        case 2: anchor(bottom, left), g_state.keep_width = short(r->right - r->left); break;
        case 3: anchor(bottom, left); break;
        case 4: anchor(top, left), g_state.keep_height = short(r->bottom - r->top); break;
        case 5: anchor(top, left); break;
        case 6: anchor(top, left), g_state.keep_width = short(r->right - r->left); break;
        case 7: anchor(top, right); break;
        case 8: anchor(top, right), g_state.keep_height = short(r->bottom - r->top); break;
        case 9:
            // The zone stays 9 after this, which stops the later drag and release from acting.
            apply_crop(event.canvas_);
            return;
        default:
            // Away from the rectangle a new one starts, anchored at the snapped document point.
            init_crop_tool();
            g_state.anchor = document_point(event);
            break;
    }
}

void crop_tool_drag(const DocEvent& event) {
    crop_info_record* r = crop_info_of(event.canvas_);
    if (!r || !event.area || g_state.zone == 9) return;
    const Point w = event.winPoint;
    if (w.h == g_state.last.h && w.v == g_state.last.v) {
        // Redrawn even though the pointer rests, so that the dashes keep moving while the button
        // is held.
        xor_crop_rect(*event.area, false);
        return;
    }
    g_state.last = w;
    drag_to(event, *r);
}

void crop_tool_up(const DocEvent& event) {
    if (!event.area || g_state.zone == 9) return;
    xor_crop_rect(*event.area, true);
    if (crop_info_record* r = crop_info_of(event.canvas_); r && !r->Empty()) {
        // The animation takes over at once, and the rectangle is drawn normally.
        g_state.last_ticks = 0;
        // Marked as shown because remove_crop_rect does nothing otherwise; its invalidation brings
        // the normal drawing back.
        r->shown = 1;
        remove_crop_rect(event.area);
    }
}

void crop(const DocEvent& event) {
    if (!prepare(event)) return;
    remove_crop_rect(event.area);
    apply_crop(event.canvas_);
}

void crop_tool_cancel(const DocEvent& event) {
    crop_info_record* r = prepare(event);
    if (!r) return;
    // Must precede init_crop_tool: the area to redraw is worked out from the rectangle still in
    // the record. The XOR erase can follow, since it uses old_marquee.
    remove_crop_rect(event.area);
    init_crop_tool();
    if (g_state.xor_shown) xor_crop_rect(*event.area, true);
}

void CCropTool::OnMouseDown(const DocEvent& event) {
    // Cleared first, so the layer adjustment and the dropper, which return early, leave no crop
    // drag running.
    dragging_ = actionActive = false;
    if (modifier_class(event) == ModifierClass::kAdjust) {
        layerAdjust = true;
        AdjustLayer(event);
        return;
    }
    CTool::OnMouseDown(event);
    if (DropperDownIfOptionKey(event)) return;
    crop_tool_mouse_down(event);
    // A press that cropped has zone 9 and starts no drag.
    dragging_ = actionActive = g_state.zone != 9;
}

void CCropTool::OnMouseMove(const DocEvent& event) {
    if (dragging_) crop_tool_drag(event);
}

void CCropTool::OnMouseUp(const DocEvent& event) {
    if (dragging_) crop_tool_up(event);
    dragging_ = actionActive = false;
    CTool::OnMouseUp(event);
}

void CCropTool::OnTrackCursor(const DocEvent& event) {
    const ModifierClass m = modifier_class(event);
    if (m == ModifierClass::kAdjust) {
        TrackFloaterAdjuster(event);
        return;
    }
    if (m == ModifierClass::kOption) {
        CCursor::set_cursor(kDropperCursor);
        return;
    }
    canvas* c = event.canvas_;
    crop_info_record* r = c && event.area ? crop_info_of(c) : nullptr;
    // Hovering alone can make the record, so the zone test below has one to work on before the
    // first press.
    if (c && event.area && !r) r = create_crop_info(c);
    if (!r) {
        CCursor::set_cursor(kCropCursor);
        return;
    }
    // Over an edge or corner the cursor shows which way it resizes; inside, the two cutting
    // cursors take turns about every half second: a click there crops.
    static constexpr short kZoneCursors[9] = {kCropCursor, 117, 119, 116, 118, 121, 119, 120, 118};
    // Zones 0 to 8 index the table directly, so its order must follow point_near_rect: the top and
    // bottom edges, 2 and 6, share cursor 119, and the sides, 4 and 8, share 118.
    const short zone = crop_zone(*event.area, *r, event.winPoint);
    if (zone >= 0 && zone <= 8) {
        CCursor::set_cursor(kZoneCursors[zone]);
        return;
    }
    if (zone != 9) return;
    const UInt32 now = TickCount();
    // Until more than 30 ticks have passed since the last switch, the cursor is left as it is.
    if (now - g_state.blink_ticks <= kBlinkTicks) return;
    CCursor::set_cursor(g_state.blink ? kCutCursor : kScissorsCursor);
    g_state.blink = !g_state.blink;
    g_state.blink_ticks = now;
}

void prepare_crop_page() {
    // With no main buffer there is no selection to drop, but the crop information is still
    // updated.
    if (canvas* c = canvas::main_buffer) {
        do_selection_none(c);
        c->selection_state = 0;  // the rectangle the selection tools made goes with it
    }
    update_crop_info();
}

bool CCropTool::ChangePaletteState() {
    CTool::ChangePaletteState();
    prepare_crop_page();
    return true;
}

void register_crop_tool() {
    // A failed allocation hands the selector a null tool instead of throwing.
    CToolSelector::RegisterToolClass(kCropTool, [] { return static_cast<CTool*>(new (std::nothrow) CCropTool); });
}

}  // namespace Vexlo::Lumivar::Tools
