/*
 * Turns a press, its moves and its release into a rectangular or oval selection. sel_down,
 * sel_drag and sel_up share one g_state, so one drag runs at a time and the calls must come in
 * that order; an oval differs from a rectangle by a flag set at the press. While dragging, the
 * canvas's selection_rect holds the dragged rectangle, and the release puts the saved one back
 * before it builds or drops a selection. CSelRectTool decides from the modifiers and the selection
 * mode whether a press starts such a drag, goes to the layer adjuster or dropper, or drags
 * selection paths.
 */
#include "tools/selection/SelRectTool.h"

#include <algorithm>
#include <new>

#include "document/canvas/Canvas.h"
#include "document/undo/UndoOpen.h"
#include "editing/selection/FloatSelection.h"
#include "editing/selection/FloaterPicking.h"
#include "editing/selection/Marquee.h"
#include "editing/selection/PathDisplay.h"
#include "editing/selection/RectConstraint.h"
#include "editing/selection/SelectionCommands.h"
#include "editing/selection/SelectionState.h"
#include "editing/shapes/ShapeSelection.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/ui/MacWindows.h"
#include "tools/cursor/CCursor.h"
#include "tools/selector/ToolSelector.h"
#include "window/document/DocumentCreation.h"
#include "window/document/EditArea.h"
#include "window/rulers/Rulers.h"

namespace Vexlo::Lumivar::Tools {

namespace {

constexpr int kCrossCursor = 2, kAddCursor = 156, kSubtractCursor = 157, kDropperCursor = 204;
constexpr short kDeselectToken = 30, kOvalSelectToken = 239;
constexpr short kOvalShapeKind = 102, kOvalShapePoints = 4;
SelRectState g_state;
void (*g_observer)(const SelRectState&) = nullptr;

UInt32 masked(const DocEvent& e) { return e.modifiers & kToolModifierMask; }

void refresh_clipboard_state() {
    if (selection_services().update_cut_copy_paste_state) selection_services().update_cut_copy_paste_state();
}

// The pointer in picture pixels, snapped to the guides and ruler ticks while that is on.
Point picture_point(const DocEvent& event) { return snapped_picture_point(event); }

// A null canvas or a scale of zero or less counts as 1:1, which also keeps the division in
// rect_from away from zero.
Fixed zoom(const canvas* c) { return c && c->view_scale > 0 ? c->view_scale : 0x10000; }

short rounded_zoom(const canvas* c) { return short((zoom(c) + 0x8000) >> 16); }

// Whether the picture rectangle is wider or taller on the screen than max(4, zoom) pixels.
bool legal(const DocEvent& e, const Rect& r) {
    if (!e.area || r.right <= r.left || r.bottom <= r.top) return false;
    Rect w;
    e.area->picture_rect_to_window_rect(&r, &w);
    // A window rectangle of 5 by 1 pixels passes at 1:1 while 4 by 4 fails; at a zoom of 8 the
    // limit is 8.
    const int m = std::max<int>(4, rounded_zoom(e.canvas_));
    return w.bottom - w.top > m || w.right - w.left > m;
}

void frame(const DocEvent& event, const Rect& r, UInt16 phase) {
    Rect w;
    event.area->picture_rect_to_window_rect(&r, &w);
    Pattern pat;
    // The phase rotates the eight pattern rows, so framing a rectangle twice with the same phase
    // in exclusive-or mode cancels out.
    for (int y = 0; y < 8; ++y) pat.pat[y] = UInt8(initial_patterns[(y + phase) % 8]);
    PenPat(&pat);
    FrameRect(&w);
    g_state.outline = w;
    ++g_state.outlines_drawn;
}

// Both points are first held inside the canvas, short of the far edges by s, and the far sides are
// then pushed out by d. With s and d at 1 and a canvas 100 wide, a pointer at 140 becomes 99 and
// the right edge 100.
Rect rect_from(const DocEvent& event) {
    canvas* c = event.canvas_;
    const short s = screen_pixel_picture_width(c);
    auto clamp = [c, s](Point p) {
        p.h = short(std::clamp<int>(p.h, 0, std::max(0, c->width - s)));
        p.v = short(std::clamp<int>(p.v, 0, std::max(0, c->height - s)));
        return p;
    };
    const Point point = clamp(picture_point(event));
    Point anchor = clamp(g_state.anchor);
    Rect r;
    if (g_state.square) {
        constrain_rect(anchor, point, &r, Rect{0, 0, c->height, c->width}, s, 1.0, g_state.centred);
    } else {
        // The anchor becomes the corner opposite the pointer: with the anchor at 50 and the
        // pointer at 70 it moves to 30, and the side runs from 30 to 70 around 50. The min and max
        // below sort the corners whichever way the drag went.
        if (g_state.centred) anchor = {short(2 * anchor.v - point.v), short(2 * anchor.h - point.h)};
        r = {std::min(anchor.v, point.v), std::min(anchor.h, point.h), std::max(anchor.v, point.v),
             std::max(anchor.h, point.h)};
    }
    // The far edge takes in the pixel under the pointer.
    const short d = zoom(c) >= 0x10000 ? 1 : short((SInt64(65536) * 65536 / zoom(c) + 0x8000) >> 16);
    // At half size (0x8000) d is 2, as one screen pixel covers two picture pixels; at 1:1 or
    // larger it is 1. The clip to the bounds comes last because this step and a mirrored anchor
    // can reach past the canvas.
    r.bottom = short(r.bottom + d);
    r.right = short(r.right + d);
    const Rect& b = c->bounds;
    return {std::max(r.top, b.top), std::max(r.left, b.left), std::min(r.bottom, b.bottom),
            std::min(r.right, b.right)};
}

}  // namespace

const SelRectState& sel_rect_state() { return g_state; }
void set_sel_drag_observer(void (*observer)(const SelRectState&)) { g_observer = observer; }

// Drawing twice in exclusive-or mode restores the pixels, so the old outline is removed by framing
// old_marquee again with the phase it was drawn with. tick_org must therefore not change between
// two calls while an outline is shown; it steps on after the erase and wraps from 7 to 0.
void xor_marquee(const DocEvent& event, const Rect& r, bool erase_only) {
    if (!event.window || !event.area) return;
    GrafPtr saved;
    GetPort(&saved);
    SetPortWindowPort(event.window);
    PenNormal();
    PenMode(patXor);
    if (g_state.shown) {
        frame(event, g_state.old_marquee, tick_org);
        g_state.shown = false;
    }
    if (!erase_only) {
        tick_org = UInt16((tick_org + 1) % 8);
        frame(event, r, tick_org);
        g_state.old_marquee = r;
        g_state.shown = true;
    }
    PenNormal();
    // Shown now: the button is still down and nothing else brings the window up to date.
    QDFlushPortBuffer(GetWindowPort(event.window), nullptr);
    SetPort(saved);
}

void sel_down(const DocEvent& event, short style) {
    canvas* c = event.canvas_;
    // Carried over the reset, because an outline still on the screen can only be erased by drawing
    // that same rectangle again.
    const bool shown = g_state.shown;
    const Rect old = g_state.old_marquee;
    g_state = SelRectState{};
    g_state.shown = shown;
    g_state.old_marquee = old;
    if (!c) return;
    g_state.style = style;
    g_state.saved_effect = c->selection_rect;
    g_state.had_selection = is_selection(c, nullptr);
    const UInt32 k = masked(event) & (kShiftKey | kOptionKey | kControlKey | kCommandKey);
    if (g_state.had_selection && k == kShiftKey) {
        CCursor::set_cursor(kAddCursor);
        // Shift is already taken as "add", so the drag makes no square until a move has seen the
        // key up and a later one sees it down. Without a selection the flag stays true and Shift
        // squares from the first move.
        g_state.unconstrained = false;
    } else if (style == 2 && g_state.had_selection) {
        CCursor::set_cursor(kSubtractCursor);
    } else {
        CCursor::set_cursor(kCrossCursor);
    }
    // Option held at the press likewise leaves this false, so centring waits until the key has
    // been let go and pressed again.
    g_state.off_centre = (event.modifiers & kOptionKey) == 0;
    if (is_floating(c) && c->floating_picture->kind == kCruiserPicture) {
        auto* g = dynamic_cast<cruiser_group*>(c->floating_picture);
        // A failed cast or a group without children falls back to the floating picture itself.
        cruiser* f = g && g->HasChildren() ? cruiser::FromLink(g->children.previous) : c->floating_picture;
        drop_floater_on_layer(c, f, false);
    }
    g_state.anchor = picture_point(event);
    g_state.rect = {g_state.anchor.v, g_state.anchor.h, g_state.anchor.v, g_state.anchor.h};
}

void sel_drag(const DocEvent& event) {
    canvas* c = event.canvas_;
    if (!c) return;
    g_state.moved = true;
    if (event.modifiers & kShiftKey) {
        if (g_state.unconstrained) {
            g_state.unconstrained = false;
            g_state.square = true;
        }
    } else {
        g_state.unconstrained = true;
        g_state.square = false;
    }
    if (event.modifiers & kOptionKey) {
        if (g_state.off_centre) {
            g_state.off_centre = false;
            g_state.centred = true;
        }
    } else {
        g_state.off_centre = true;
        g_state.centred = false;
    }
    // The rectangle is worked out afresh from the anchor, so a key pressed or let go during the
    // drag takes effect with the next move.
    const Rect r = rect_from(event);
    const Rect& o = g_state.rect;
    const bool same = g_state.shown && r.top == o.top && r.left == o.left && r.bottom == o.bottom &&
                      r.right == o.right;
    g_state.rect = r;
    c->selection_rect = r;
    if (g_state.oval) {
        if (!same && legal(event, r)) oval_xor_marquee(c, &r, false);
        if (!legal(event, r)) oval_xor_marquee(c, nullptr, true);
        // oval_xor_marquee keeps its own record of the outline; it is copied here because the test
        // for an unchanged rectangle reads shown on the next move.
        g_state.shown = xor_state == 1;
    } else {
        if (!same && legal(event, r)) xor_marquee(event, r, false);
        // Shrunk below the limit, the outline is erased and shown turns false, so growing again
        // draws it even at the same rectangle.
        if (!legal(event, r) && g_state.shown) xor_marquee(event, r, true);
    }
    // The state reads 1 only while the corner info is updated, then gets its own value back, since
    // no selection has been made yet.
    const UInt8 rect_flag = c->selection_state;
    c->selection_state = 1;
    update_rt_corner_info(true);
    c->selection_state = rect_flag;
    if (g_observer) g_observer(g_state);
}

void sel_oval_down(const DocEvent& event, short style) {
    sel_down(event, style);
    // Set after sel_down, which resets g_state; sel_drag and sel_up branch on it from here on.
    g_state.oval = true;
}

namespace {

// The oval's release: a shape of the dragged rectangle made the selection in the drag's style,
// or, for a click or a drag too small to see, no selection.
void oval_up(const DocEvent& event) {
    canvas* c = event.canvas_;
    oval_xor_marquee(c, nullptr, true);
    g_state.shown = false;
    if (!c) return;
    // Put back first, so that the undo step below is saved with the selection's own rectangle in
    // place and not the dragged one.
    c->selection_rect = g_state.saved_effect;
    shape* s = g_state.moved && legal(event, g_state.rect)
                   ? make_shape(c, &g_state.rect, kOvalShapeKind, kOvalShapePoints, -1)
                   : nullptr;
    if (s) {
        save_frisket_only_undo(c, kOvalSelectToken);
        c->selection_rect = g_state.rect;
        set_marquee_state(c, false);
        do_selection_none(c);
        shape_to_selection(c, s, g_state.style, false, true, frisket_palette_feather);
        external_set_pencil(2);
        set_marquee_state(c, true);
        // A null shape stands for no move, a rectangle under the limit or no shape from
        // make_shape. An undo step is saved only if there was a selection to drop.
        last_marquee_ticks = 0;
    } else if (g_state.had_selection) {
        save_frisket_only_undo(c, kDeselectToken);
        do_selection_none(c);
    }
    update_rt_corner_info(false);
}

}  // namespace

void sel_up(const DocEvent& event) {
    if (g_state.oval) {
        oval_up(event);
        return;
    }
    canvas* c = event.canvas_;
    // With erase_only the rectangle passed is not used; old_marquee is what gets erased.
    xor_marquee(event, g_state.rect, true);
    if (!c) return;
    c->selection_rect = g_state.saved_effect;
    if (!g_state.moved) {
        update_rt_corner_info(false);
        return;
    }
    if (!legal(event, g_state.rect)) {
        if (g_state.had_selection) {
            save_frisket_only_undo(c, kDeselectToken);
            do_selection_none(c);
        }
    } else {
        last_marquee_ticks = 0;
        make_rect_selection(c, g_state.rect, g_state.style, true, frisket_palette_feather);
    }
    update_rt_corner_info(false);
}

// The code picks the way: 4 the layer adjuster, 5 the dropper, 3 or a replace (0) inside the
// selection a path drag, and otherwise a selection drag with the code as its style. dragging_
// turns true only in the last case, so sel_drag and sel_up do not run for a press that skipped
// sel_down.
void CSelRectTool::OnMouseDown(const DocEvent& event) {
    dragging_ = actionActive = false;
    const short code = selection_operation(event, GetSelectionMode());
    if (code == 4) {
        layerAdjust = true;
        AdjustLayer(event);
        return;
    }
    CTool::OnMouseDown(event);
    if (code == 5) {
        if (tool_services().dropper_down) tool_services().dropper_down(event, false);
        actionActive = true;
        return;
    }
    // A new selection pressed inside the selection drags its paths instead, as the selection
    // adjuster does without its hotspots.
    if (code == 3 || (code == 0 && in_a_selection(event.canvas_, Point(event.docPoint), nullptr))) {
        // If no path drag begins, both this and pathPress are false and the moves that follow do
        // nothing.
        actionActive = AdjustPaths(event);
        refresh_clipboard_state();
        return;
    }
    OnSelectionDown(event, code);
    dragging_ = actionActive = true;
    refresh_clipboard_state();
}

void CSelRectTool::OnSelectionDown(const DocEvent& event, short style) { sel_down(event, style); }

// Only the press differs from the rectangle tool; the inherited moves and release tell an oval by
// g_state.oval.
void CSelOvalTool::OnSelectionDown(const DocEvent& event, short style) { sel_oval_down(event, style); }

void CSelRectTool::OnMouseMove(const DocEvent& event) {
    if (PathDragMove(event)) return;
    if (dragging_) sel_drag(event);
}

void CSelRectTool::OnMouseUp(const DocEvent& event) {
    // A path drag claims the release before the selection drag can. Both ways call
    // CTool::OnMouseUp once, which brings back the floating windows that the press hid.
    if (PathDragUp(event)) {
        actionActive = false;
        CTool::OnMouseUp(event);
        return;
    }
    if (dragging_) sel_up(event);
    dragging_ = actionActive = false;
    CTool::OnMouseUp(event);
}

// Follows the same codes as OnMouseDown, so the cursor shows what a press at this place would do.
void CSelRectTool::OnTrackCursor(const DocEvent& event) {
    if (tool_services().frisket_hotspots) tool_services().frisket_hotspots(false);
    switch (selection_operation(event, GetSelectionMode())) {
        case 1: CCursor::set_cursor(kAddCursor); break;
        case 2: CCursor::set_cursor(kSubtractCursor); break;
        case 4:
            // TrackFloaterAdjuster clears the flag, so it has to be set on each call.
            layerAdjust = true;
            TrackFloaterAdjuster(event);
            break;
        case 5: CCursor::set_cursor(kDropperCursor); break;
        case 3: TrackPathAdjuster(event); break;
        default:
            if (in_a_selection(event.canvas_, Point(event.docPoint), nullptr))
                TrackPathAdjuster(event);
            else
                CCursor::set_cursor(kCrossCursor);
            break;
    }
}

void register_sel_rect_tool() {
    CToolSelector::RegisterToolClass(kSelRectTool, [] {
        return static_cast<CTool*>(new (std::nothrow) CSelRectTool);
    });
    CToolSelector::RegisterToolClass(kSelOvalTool, [] {
        return static_cast<CTool*>(new (std::nothrow) CSelOvalTool);
    });
}

}  // namespace Vexlo::Lumivar::Tools
