/*
 * Picks layers by click, drags the selected ones and draws a rubber band round several.
 * layer_adjuster_down decides which of these a press starts and leaves it in g_band, g_shadow_drag
 * or g_move; the drag and release calls look at them in that order. While layers are dragged they
 * really move, by the difference between two steps. On release they first go back, and the whole
 * move is then made once, or becomes a copy into another document.
 */
#include "tools/selection/LayerPicking.h"

#include <algorithm>

#include "document/canvas/Canvas.h"
#include "document/layers/CruiserIterator.h"
#include "document/layers/LayerNames.h"
#include "editing/selection/Clipboard.h"
#include "editing/selection/FloatSelection.h"
#include "editing/selection/FloaterMoves.h"
#include "editing/selection/FloaterPicking.h"
#include "editing/selection/RectConstraint.h"
#include "editing/selection/SelectionCommands.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/selection/SelectionState.h"
#include "editing/text/CText.h"
#include "platform/core/Ticks.h"
#include "platform/dnd/DragOut.h"
#include "platform/events/Events.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/ui/MacWindows.h"
#include "tools/cursor/CCursor.h"
#include "tools/selector/Tool.h"
#include "window/document/EditArea.h"
#include "window/document/LayerCopy.h"
#include "window/rulers/Rulers.h"

namespace Vexlo::Lumivar::Tools {

namespace {

// anchor and point are 16.16 picture points. onscreen tells whether the band is drawn now and so
// must be drawn again before point changes.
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
    // The rectangle is rounded outwards to whole picture points: an edge from 1.5 to 2.25 becomes
    // 1 to 3.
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
    // Brings the band to the screen at once instead of leaving it in the window's buffer.
    QDFlushPortBuffer(GetWindowPort(e.window), nullptr);
    SetPort(saved);
    g_band.outline = w;
    ++g_band.drawn;
}

}  // namespace

const RubberBandState& rubber_band_state() { return g_band; }

namespace {

constexpr short kShapeSelectionTool = 34;
constexpr int kAdjusterCursor = 224, kCopyCursor = 402;
// A drag starts once the pointer has left this many window pixels around the press.
constexpr int kDragThreshold = 5;

// dx and dy are the offset already applied to the layers, so taking them away puts the layers
// back.
LayerDragState g_move;
// 0 means there is no earlier press that could make a double click.
UInt32 g_last_down_time = 0;
Point g_last_down_place{0, 0};
canvas* g_move_doc = nullptr;
// The press took a text layer's shadow: the drag moves the shadow alone.
bool g_shadow_drag = false;

Vector2D picture_vector(const DocEvent& e) {
    long f[2];
    fixed_point(e, f);
    return Vector2D(float(f[0] / 65536.0), float(f[1] / 65536.0));
}

void refresh_lists() {
    mask_list_reset();
    redo_flo_list();
}

// The document shown in the window under the global point, when it is another one than c.
canvas* other_document_at(canvas* c, Point global) {
    WindowRef w = nullptr;
    // Only the content part of a window counts, not its title bar or frame.
    if (FindWindow(global, &w) != inContent || !w) return nullptr;
    LmvrEditArea* area = LmvrEditArea::GetFromWindow(w);
    canvas* other = area ? area->GetCanvas() : nullptr;
    return other != c ? other : nullptr;
}

// The outline of the dragged layers shown in another document window under the pointer.
struct ShownOutline {
    bool shown = false;
    Point global{0, 0};
    Rect rect{0, 0, 0, 0};
};
ShownOutline g_outline;

void hide_outline(canvas* c) {
    if (!g_outline.shown) return;
    g_outline.shown = false;
    // The same point and rectangle as when it was drawn; other values would leave the old outline
    // and add a second one.
    xor_other_edit_win_rect(c, &g_outline.global, &g_outline.rect);
}

// Drawn again where the pointer is now (or taken away when it is over no other window).
void follow_outline(canvas* c, Point global) {
    // A still pointer keeps the outline as it is, which avoids flicker.
    if (g_outline.shown && g_outline.global.h == global.h && g_outline.global.v == global.v) return;
    hide_outline(c);
    Rect r;
    if (!other_document_at(c, global) || !selected_floaters_bounds(c, &r)) return;
    g_outline.global = global;
    g_outline.rect = r;
    // Marked as shown only if a window really took the drawing, so hide_outline never draws one
    // that was not there.
    g_outline.shown = xor_other_edit_win_rect(c, &g_outline.global, &g_outline.rect) != nullptr;
}

// The pointer has left the program: the move is given up, the layers back where they were, and
// the current layer's picture goes to the window system's drag, to another program or the
// desktop.
void drag_layer_out(canvas* c) {
    hide_outline(c);
    drag_selected_floaters(c, short(-g_move.dx), short(-g_move.dy));
    g_move.dx = g_move.dy = 0;
    // The move ends before the system's drag starts, so events that still come in do not shift the
    // layers again.
    g_move.active = false;
    g_move_doc = nullptr;
    auto* picture = dynamic_cast<layer*>(c->floating_picture);
    std::vector<UInt8> png;
    // A current layer that is not a picture, or one that cannot be encoded, is only put back;
    // nothing is handed out.
    if (!picture || !encode_scrap_png(picture, true, png)) return;
    g_move.dragged_out = DragPictureOut(png, std::string(picture->name));
}

}  // namespace

const LayerDragState& layer_drag_state() { return g_move; }

// Answers 1 when a band, a shadow drag or a layer drag follows, and 0 when the press is finished.
long layer_adjuster_down(const DocEvent& e, bool option, bool current_only, bool force_inside) {
    canvas* c = e.canvas_;
    g_move = LayerDragState{};
    g_move_doc = nullptr;
    g_shadow_drag = false;
    if (!c || !e.area) return 0;
    Point w = e.winPoint, p = w;
    e.area->window_point_to_picture_point(&w, &p);
    bool copied = false;
    // The first pass may turn the selection into a floating layer; the second then goes straight
    // on to pick it.
    for (int pass = 0; pass < 2; ++pass) {
        if (!current_only) CCursor::set_cursor(option ? kCopyCursor : kAdjusterCursor);
        const UInt32 now = TickCount();
        // Only the first pass looks for a double click, because the second would find this same
        // press as the earlier one. The reach is 4 pixels each way: after a press at 100, 96 to
        // 104 counts.
        if (pass == 0 && g_last_down_time && now - g_last_down_time <= GetDblTime() &&
            std::abs(w.h - g_last_down_place.h) <= 4 && std::abs(w.v - g_last_down_place.v) <= 4) {
            // Cleared so that a third quick click does not make another double click.
            g_last_down_time = 0;
            if (c->floating_picture && c->floating_picture->kind == kCruiserShape && selection_services().set_tool)
                selection_services().set_tool(kShapeSelectionTool);
            refresh_lists();
            return 0;
        }
        g_last_down_time = now;
        g_last_down_place = w;
        bool is_rect = false;
        const bool inside = force_inside || in_a_selection(c, p, &is_rect);
        if (pass > 0 || !inside) break;
        // A press inside the selection floats it and goes on with the new layer.
        cruiser* f = c->floating_picture;
        // The selection is cut from the current picture layer if there is one, else from the
        // canvas.
        cruiser* source = f && f->kind == kCruiserPicture ? f : c;
        deselect_floater(c, false);
        if (!float_selection(c, source, is_rect, option, true, true)) {
            refresh_lists();
            return 0;
        }
        do_selection_none(c);
        // With option the floated piece is already a copy; without this note the code below would
        // duplicate it again.
        copied = option;
    }
    long f[2];
    fixed_point(e, f);
    bool on_text = false;
    cruiser_group* group = nullptr;
    // With current_only the current layer is taken wherever the press fell.
    cruiser* hit = current_only ? (is_floating(c) ? c->floating_picture : nullptr)
                                : floater_hit_test(c, p, f, on_text, group);
    const bool toggle = (e.modifiers & kShiftKey) != 0;
    if (!hit) {
        // Shift keeps what is selected, so that the band can add to it or take from it.
        if (is_floating(c) && !toggle) deselect_floater(c, true);
        refresh_lists();
        g_band = RubberBandState{};
        g_band.toggle = toggle;
        g_band.active = true;
        g_band.anchor[0] = g_band.point[0] = f[0];
        g_band.anchor[1] = g_band.point[1] = f[1];
        return 1;
    }
    // A member of a closed group is picked with its group.
    cruiser* unit = group ? group : hit;
    // A lock on either the group or the member that was hit stops the press before the selection
    // changes.
    if ((unit->flags & kCruiserLocked) || (hit->flags & kCruiserLocked)) return 0;
    select_floater(c, unit, true, toggle, true);
    // A shift press can deselect the unit, and then there is nothing to drag.
    if (!unit->selected) {
        inval_floating_selection(c, unit);
        return 0;
    }
    if (option && !copied) {
        cruiser_group* holder = find_tightest_enclosing_group(c, unit);
        if (unit->kind == kCruiserPicture && holder && holder != c && holder->kind == kCruiserPicture) {
            // A floating selection leaves a copy of itself in its layer and is dragged on.
            drop_floater_on_layer(c, unit, true);
        } else if (duplicate_selected_floater()) {
            copied = true;
        }
    }
    if (!current_only) CCursor::set_cursor(kAdjusterCursor);
    refresh_lists();
    if (current_only) return 0;
    // A fresh copy is dragged whole, even when the press fell on its shadow.
    g_shadow_drag = !copied && unit->kind == kCruiserText &&
                    text_shadow_press(static_cast<text_cruiser*>(unit), picture_vector(e));
    if (g_shadow_drag) {
        g_move_doc = c;
        return 1;
    }
    g_move.active = true;
    g_move.copied = copied;
    g_move.press_window = e.winPoint;
    g_move.press_picture = p;
    // Kept from the press because the layer's own bounds move during the drag. Without a current
    // layer it is an empty rectangle at the press point.
    g_move.press_bounds = c->floating_picture ? c->floating_picture->bounds : Rect{p.v, p.h, p.v, p.h};
    g_move_doc = c;
    return 1;
}

void layer_adjuster_drag(const DocEvent& e) {
    if (g_band.active) {
        floaters_rt_select_drag(e);
        return;
    }
    canvas* c = g_move_doc;
    if (g_shadow_drag) {
        if (c && e.canvas_ == c && e.area) text_shadow_drag(picture_vector(e));
        return;
    }
    if (!g_move.active || !c || e.canvas_ != c || !e.area || !c->floating_picture) return;
    // Leaving the program counts only once a drag has begun.
    if (g_move.motion && PointIsOutsideProgram(e.globalPoint)) return drag_layer_out(c);
    follow_outline(c, e.globalPoint);
    const Point w = e.winPoint;
    if (!g_move.motion) {
        // After a press at 100, 95 to 105 still counts as a click and 106 starts the drag. Once
        // motion is set, small moves count too, even back inside this range.
        if (std::abs(w.h - g_move.press_window.h) <= kDragThreshold &&
            std::abs(w.v - g_move.press_window.v) <= kDragThreshold)
            return;
        g_move.motion = true;
    }
    Point ww = w, p = w;
    // The layer's edges, or the pointer, come onto a guide near them.
    const Rect& b = g_move.press_bounds;
    // The two offsets tell where in the layer the press fell, so its edges can be placed from the
    // pointer.
    snap_rect_to_guides(*e.area, &ww, b, short(g_move.press_picture.h - b.left),
                        short(g_move.press_picture.v - b.top));
    e.area->window_point_to_picture_point(&ww, &p);
    scissor(c, &p, screen_pixel_picture_width(c));
    // Measured from the press and not from the last event, so rounding and snapping do not add up
    // over the drag.
    const short dx = short(p.h - g_move.press_picture.h), dy = short(p.v - g_move.press_picture.v);
    if (dx == g_move.dx && dy == g_move.dy) return;
    // Layers move by the difference only: a total of 12 after 9 shifts them by 3.
    drag_selected_floaters(c, short(dx - g_move.dx), short(dy - g_move.dy));
    g_move.dx = dx;
    g_move.dy = dy;
    ++g_move.redraws;
    if (selection_services().update_floater_rect_info && c->floating_picture)
        selection_services().update_floater_rect_info(c->floating_picture->bounds, true);
}

void layer_adjuster_up(const DocEvent& e) {
    if (g_band.active) {
        floaters_rt_select_up(e);
        return;
    }
    canvas* c = g_move_doc;
    if (g_shadow_drag) {
        // Takes in the release point, which works only while g_shadow_drag and g_move_doc are
        // still set.
        layer_adjuster_drag(e);
        g_shadow_drag = false;
        g_move_doc = nullptr;
        text_shadow_release();
        if (selection_services().menu_update) selection_services().menu_update();
        return;
    }
    g_move_doc = nullptr;
    if (!g_move.active || !c) return;
    g_move.active = false;
    if (e.canvas_ == c) layer_adjuster_drag(e);
    hide_outline(c);
    const short dx = g_move.dx, dy = g_move.dy;
    // The objects go back to where they were; the move is then made once, as one step.
    drag_selected_floaters(c, short(-dx), short(-dy));
    g_move.dx = g_move.dy = 0;
    // A release over another document copies the layers there and leaves the originals where they
    // were before the drag.
    if (canvas* other = other_document_at(c, e.globalPoint)) {
        g_move.copied_to = other;
        copy_all_selected_floaters(c, other);
    } else if (dx || dy) {
        if (g_move.copied) {
            // The copies are new: undoing their duplication takes them away wherever they are.
            drag_selected_floaters(c, dx, dy);
            c->changed = true;
            // drag_selected_floaters is also used for every passing step, so the finished move is
            // recorded here.
            rec_float_delta_move(dx, dy);
        } else {
            move_selected_floaters(c, dx, dy, false);
        }
        // A Point holds the vertical part first, hence dy before dx.
        g_move.moved_by = Point{dy, dx};
    }
    refresh_lists();
    if (selection_services().menu_update) selection_services().menu_update();
    if (selection_services().undo_paste_enables) selection_services().undo_paste_enables();
}

void floaters_rt_select_drag(const DocEvent& e) {
    if (!g_band.active || !e.area) return;
    long f[2];
    fixed_point(e, f);
    if (f[0] == g_band.point[0] && f[1] == g_band.point[1]) return;
    if (g_band.onscreen) {
        // The old band is erased with its old point before the new one is stored.
        xor_band(e);
        g_band.onscreen = false;
    }
    g_band.point[0] = f[0];
    g_band.point[1] = f[1];
    // A band with no size is not drawn, and onscreen stays false to match.
    if (f[0] != g_band.anchor[0] || f[1] != g_band.anchor[1]) {
        xor_band(e);
        g_band.onscreen = true;
    }
}

void floaters_rt_select_up(const DocEvent& e) {
    if (!g_band.active) return;
    // Must run while active is still set, or the release point would be ignored.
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
    // toggle is the state of shift at the press, not at the release.
    pick_floaters_within(c, c, r, g_band.toggle);
}

}  // namespace Vexlo::Lumivar::Tools
