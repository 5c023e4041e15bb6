/*
 * Turns the events of a document window into tool actions, cursor changes and redraws. A press
 * goes to the tool, the space-bar shortcuts or the rulers, null events carry the drag on, and the
 * release ends it. Cursor tracking also enters the hand tool while the space bar is held, and a
 * later space-bar press relies on that. update_canvas paints the grey surround, the picture and
 * then the marks above it, which include layer indicators drawn by inverting pixels. Tools and
 * palettes are reached through callbacks in g_services, where an unset entry does nothing or
 * answers no.
 */
#include "window/document/EditWindow.h"

#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/view/DrawPicture.h"
#include "platform/events/Events.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDRegions.h"
#include "scripts/registry/ScriptRegistry.h"
#include "window/document/DocEvent.h"
#include "window/document/EditArea.h"
#include "window/frame/DocWindow.h"

// The pointer position last reported, in 16.16 fixed picture coordinates: horizontal first, then
// vertical.
long last_mouse_pt[2] = {0, 0};
// Cursor ids looked up by the painting-cursor index; set_painting_cursor keeps that index within 0
// to 8.
short paint_cursors[9] = {128, 213, 132, 130, 135, 129, 134, 131, 133};

namespace {

EditWindowServices g_services;

constexpr UInt8 kSpaceKey = 49;
constexpr short kCursorArrow = -1;
constexpr short kCursorGhost = 155;
constexpr short kCursorDropper = 204;
constexpr short kCursorZoomIn = 208, kCursorZoomOut = 209, kCursorRotate = 140;
// The four modifiers that count in the background dropper test; other bits, such as caps lock, are
// masked off before the comparison.
constexpr UInt32 kModifierMask = cmdKey | shiftKey | optionKey | controlKey;

void call(void (*f)()) {
    if (f) f();
}
bool ask(bool (*f)()) { return f && f(); }
void with(void (*f)(const DocEvent&), const DocEvent& e) {
    if (f) f(e);
}

short current_tool() { return g_services.current_tool ? g_services.current_tool() : 0; }

void cursor(int id) {
    if (g_services.set_cursor) g_services.set_cursor(id);
}

// Asks the keyboard itself, not the event. The key map is a bit array by key code: 49 >> 3 is byte
// 6 and 49 & 7 is bit 1.
bool space_down() {
    KeyMap keys;
    GetKeys(keys);
    const auto* bytes = reinterpret_cast<const UInt8*>(keys);
    return (bytes[kSpaceKey >> 3] >> (kSpaceKey & 7)) & 1;
}

bool brush_creator(const LmvrEditArea& area) {
    return area.GetCanvas() && area.GetCanvas()->brush_lab_canvas;
}

bool rulers_shown(const canvas* c) { return c && c->ruler_info && c->ruler_info->shown; }

// Left and top belong to the rectangle, right and bottom do not, so adjoining bands never both
// claim a point.
bool inside(const Rect& r, const WinPoint& p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// The window's modified mark follows the document's changed flag.
void mark_modified(const DocEvent& e) {
    if (e.area && !brush_creator(*e.area) && e.canvas_)
        SetWindowModified(e.window, bool(e.canvas_->changed));
}

}  // namespace

// The table is copied; null puts back the defaults, with the callbacks unset.
void install_edit_window_services(const EditWindowServices* services) {
    g_services = services ? *services : EditWindowServices{};
}

const EditWindowServices& edit_window_services() { return g_services; }

Rect edit_rectangle(const LmvrEditArea& area, bool forClicks) {
    Rect r{0, 0, 0, 0};
    GetWindowPortBounds(area.GetWindow(), &r);
    // Full-screen windows have neither scroll bars nor pads.
    const bool fullScreen = area.GetDocWindow() && area.GetDocWindow()->IsFullScreen();
    if (!fullScreen) {
        const PadMargins& pad = area.GetPad();
        r.bottom = short(r.bottom - pad.bottom - kScrollBarBand);
        r.right = short(r.right - pad.right - kScrollBarBand);
    }
    // Each shown ruler takes 15 pixels, so a port 800 wide with zero pads gives 15 to 785 across.
    // In full screen the rulers count for clicks alone: a press on them must reach the ruler code,
    // while cursor tracking uses the whole port.
    if (rulers_shown(area.GetCanvas()) && (forClicks || !fullScreen)) {
        r.top = short(r.top + kScrollBarBand);
        r.left = short(r.left + kScrollBarBand);
    }
    return r;
}

// Command is tested before Option, so Command with Option reaches the magnifier with its option
// flag set and not the page rotation. Once the space bar is down the press counts as handled, even
// when the service for it is unset.
bool HandleSpaceKey(const DocEvent& e) {
    if (!space_down()) return false;
    if (e.modifiers & cmdKey) {
        if (g_services.mag_tool_hit) g_services.mag_tool_hit(e, e.modifiers & optionKey);
    } else if (e.modifiers & optionKey) {
        with(g_services.rotate_page_hit, e);
    } else if ((e.modifiers & shiftKey) && e.canvas_ && e.canvas_->pattern_flag) {
        with(g_services.pattern_shift_down, e);
        call(g_services.tool_stop_action);
    } else {
        // The hand tool is current: cursor tracking entered it while the space bar was held.
        with(g_services.tool_mouse_down, e);
    }
    return true;
}

// The order matters: a press during an active tool is dropped, and one that closes the navigator
// does nothing else. A scale still being edited is committed before the point is tested or handed
// to a tool, so the tool works with the committed zoom.
void EDI__mouse_down_event(const DocEvent& e) {
    call(g_services.hide_selector_popup);
    if (ask(g_services.tool_active)) return;
    if (ask(g_services.navigator_open)) {
        call(g_services.close_navigator);
        return;
    }
    if (ask(g_services.palette_has_focus)) call(g_services.deactivate_obj_with_focus);
    call(g_services.commit_edit_window_scale);
    if (!e.area) return;
    const Rect r = edit_rectangle(*e.area, true);
    if (inside(r, e.winPoint)) {
        // While the text tool is current the space bar does not divert the press to zooming,
        // rotating or panning.
        if (current_tool() != kEditTextTool && HandleSpaceKey(e)) return;
        // Outside the edit rectangle but short of its right and bottom edges lies the ruler band,
        // for example x = 8 when the rectangle starts at 15. Presses on the scroll-bar bands or
        // the pads beyond those edges go to neither.
        with(g_services.tool_mouse_down, e);
    } else if (rulers_shown(e.canvas_) && e.winPoint.x < r.right && e.winPoint.y < r.bottom) {
        with(g_services.ruler_hit, e);
        call(g_services.menu_update);
    }
    mark_modified(e);
}

void EDI__mouse_up_event(const DocEvent& e) {
    // Asked before the tool sees the release, because handling the release may end the activity
    // being asked about.
    const bool wasActive = ask(g_services.tool_active);
    with(g_services.tool_mouse_up, e);
    if (wasActive) call(g_services.track_current_brush);
    if (ask(g_services.droppering)) {
        with(g_services.dropper_up, e);
    } else if (ask(g_services.frisket_adjusting) && e.area) {
        if (g_services.end_frisket_adjust) g_services.end_frisket_adjust(*e.area);
    }
    // Runs on each release, whether or not a tool was active when it came.
    call(g_services.tool_stop_action);
    mark_modified(e);
}

void EDI__null_event(const DocEvent& e) {
    with(g_services.tool_mouse_move, e);
    if (ask(g_services.droppering))
        with(g_services.dropper_move, e);
    else if (ask(g_services.frisket_adjusting))
        with(g_services.frisket_adjust_move, e);
}

// The counterpart of HandleSpaceKey, with the same order of modifiers. Holding the space bar
// without Command or Option enters the hand tool, which then receives the press; the first call
// after the bar is let go leaves it. True tells the caller that the cursor has been dealt with.
bool TrackSpaceKey(const DocEvent& e) {
    if (!space_down()) {
        call(g_services.leave_tool);
        return false;
    }
    if (e.modifiers & cmdKey) {
        cursor(e.modifiers & optionKey ? kCursorZoomOut : kCursorZoomIn);
    } else if (e.modifiers & optionKey) {
        cursor(kCursorRotate);
    } else if (g_services.enter_tool && g_services.enter_tool(kEditHandTool)) {
        with(g_services.tool_track_cursor, e);
    }
    return true;
}

void EDI__track_cursor(const DocEvent& e) {
    if (!e.area) return;
    if (!e.area->IsCurrent()) {
        // A background document window offers its colours to the dropper.
        Rect r{0, 0, 0, 0};
        GetWindowPortBounds(e.window, &r);
        r.right = short(r.right - kScrollBarBand);
        r.bottom = short(r.bottom - kScrollBarBand);
        const short tool = current_tool();
        // Option has to be the sole modifier: Option with Shift keeps the arrow for the brush and
        // the paint bucket, while the dropper tool ignores the modifiers here.
        const bool optionAlone = (e.modifiers & kModifierMask) == optionKey;
        const bool dropper = tool == kEditDropper ||
                             ((tool == kEditBrushTool || tool == kEditPaintBucket) && optionAlone);
        cursor(inside(r, e.winPoint) && dropper ? kCursorDropper : kCursorArrow);
        return;
    }
    // A current area in a window that is not highlighted leaves the cursor as it is.
    if (!IsWindowHilited(e.window)) return;
    const Rect r = edit_rectangle(*e.area, false);
    if (!inside(r, e.winPoint)) {
        cursor(kCursorArrow);
        if (g_services.erase_ghost_inval) g_services.erase_ghost_inval(e.area);
        return;
    }
    if (current_tool() != kEditTextTool && TrackSpaceKey(e)) return;
    const Point w = e.winPoint;
    long fixed[2];
    e.area->window_point_to_picture_fixed(&w, fixed);
    // The position is reported when it changed, which spares the info display needless updates
    // while the pointer rests. The tool still tracks the cursor each time.
    if (fixed[0] != last_mouse_pt[0] || fixed[1] != last_mouse_pt[1]) {
        last_mouse_pt[0] = fixed[0];
        last_mouse_pt[1] = fixed[1];
        // Adding 0x8000 rounds to the nearest pixel: 10.5 is 0xA8000, becomes 0xB0000 and shifts
        // down to 11. Point takes the vertical value first, hence index 1 before index 0.
        if (g_services.info_mouse_point)
            g_services.info_mouse_point(Point{SInt16((fixed[1] + 0x8000) >> 16),
                                              SInt16((fixed[0] + 0x8000) >> 16)});
        if (document_services().update_void_dispatcher)
            document_services().update_void_dispatcher(357, false);
    }
    with(g_services.tool_track_cursor, e);
    call(g_services.remove_tool_tip);
}

namespace {
int count_selected(cruiser_group* g);
}  // namespace

bool update_canvas(LmvrEditArea& area) {
    // The ghost is erased while the pixels beneath it are still the old ones, before the redraw
    // replaces them.
    if (area.IsCurrent() && g_services.erase_ghost) g_services.erase_ghost(&area);
    area.draw_gray_area();
    canvas* c = area.GetCanvas();
    if (ask(g_services.draw_abortable) && !full_playback) {
        RgnHandle missed = NewRgn();
        const bool interrupted = draw_picture(c, nullptr, missed);
        // What was not drawn is invalidated so that a later update finishes it; the region has to
        // be handed over before it is disposed. Returning false skips the marks, which would
        // otherwise be drawn over an unfinished picture. During full playback the abortable path
        // is not taken.
        if (interrupted) InvalWindowRgn(area.GetWindow(), missed);
        DisposeRgn(missed);
        if (interrupted) return false;
    } else {
        draw_picture(c, nullptr, nullptr);
    }
    draw_view_aids(area);
    if (!brush_creator(area) && c) SetWindowModified(area.GetWindow(), bool(c->changed));
    return true;
}

void draw_view_aids(LmvrEditArea& area) {
    canvas* c = area.GetCanvas();
    // Layer marks, control points and selection handles belong to the document in main_buffer. The
    // picture aids and the extras are drawn for any window.
    const bool current = c && c == canvas::main_buffer;
    if (current && current_tool() == kEditLayerAdjuster && count_selected(c) > 0)
        display_floater_selection_indicators(area, c);
    if (current && current_tool() == kEditLayerAdjuster && g_services.show_layer_handles)
        g_services.show_layer_handles(area);
    if (g_services.draw_picture_aids) g_services.draw_picture_aids(area);
    if (current) {
        if (ask(g_services.tool_shows_control_points) && g_services.redraw_control_points)
            g_services.redraw_control_points(area);
        if (current_tool() == kEditSelectionAdjuster && g_services.show_selection_handles)
            g_services.show_selection_handles(area);
    }
    area.DrawExtras();
}

namespace {

// Counts through nested groups, open or closed: a selected group holding two selected layers gives
// 3. The list is circular and ends on returning to the group's own link.
int count_selected(cruiser_group* g) {
    int n = 0;
    for (queue* q = g->children.next; q && q != &g->children; q = q->next) {
        cruiser* l = cruiser::FromLink(q);
        n += l->selected ? 1 : 0;
        if (auto* sub = dynamic_cast<cruiser_group*>(l)) n += count_selected(sub);
    }
    return n;
}

// Looks at direct children alone, so a nested group makes the answer false. An empty group also
// answers false and is marked like an ordinary item.
bool only_shapes(cruiser_group* g) {
    bool any = false;
    for (queue* q = g->children.next; q && q != &g->children; q = q->next) {
        if (cruiser::FromLink(q)->kind != kCruiserShape) return false;
        any = true;
    }
    return any;
}

// The window points of a picture rectangle's corners: top left, top right, bottom left, bottom
// right.
void corners(LmvrEditArea& area, const Rect& r, Point out[4]) {
    const Point in[4] = {{r.top, r.left}, {r.top, r.right}, {r.bottom, r.left}, {r.bottom, r.right}};
    // Each corner is converted by itself, because a rotated view does not keep the rectangle
    // upright.
    for (int i = 0; i < 4; ++i) area.picture_point_to_window_point(&in[i], &out[i]);
}

// Eight squares: the corners, then the middles of the top, bottom, left and right sides. A box
// from 10 to 30 across and 20 to 40 down has its top left moved to (9, 19), and its top middle
// falls at (9 + 30) / 2 = 19 across.
void handles(Point tl, Point tr, Point bl, Point br) {
    tl.h = short(tl.h - 1);
    tl.v = short(tl.v - 1);
    tr.v = short(tr.v - 1);
    bl.h = short(bl.h - 1);
    const Point at[8] = {tl,
                         tr,
                         bl,
                         br,
                         {tl.v, short((tl.h + tr.h) / 2)},
                         {bl.v, short((bl.h + br.h) / 2)},
                         {short((tl.v + bl.v) / 2), tl.h},
                         {short((tr.v + br.v) / 2), tr.h}};
    for (const Point& p : at) display_handle(p.h, p.v);
}

// An open group gets no mark of its own and its children are visited instead. A closed group is
// marked as one item and its children are passed over. A picture layer with children has both: the
// children first, then its own mark if it is selected and not hidden.
void indicators(LmvrEditArea& area, cruiser_group* group) {
    for (queue* q = group->children.next; q && q != &group->children; q = q->next) {
        cruiser* l = cruiser::FromLink(q);
        auto* sub = dynamic_cast<cruiser_group*>(l);
        if (l->kind == kCruiserGroup && l->group_open) {
            if (sub) indicators(area, sub);
            continue;
        }
        if (sub && l->kind == kCruiserPicture && sub->HasChildren())
            indicators(area, sub);
        if (!l->selected || l->IsHidden()) continue;
        // A closed group made up purely of shapes is treated as a shape, which decides both the
        // marquee switch that governs it and the style of its marks.
        const bool shapes = l->kind == kCruiserShape ||
                            (l->kind == kCruiserGroup && sub && only_shapes(sub));
        // The current text layer's squares are the layer handles' own (they scale and turn
        // it): inverted here as well, the two inversions would mix into a broken square.
        if (l->kind == kCruiserText && g_services.show_layer_handles && l == area.GetCanvas()->floating_picture &&
            !(l->flags & kCruiserLocked))
            continue;
        // Where the program draws layer handles, a shape's (turned with it, and kept to the
        // shape-marquee switch) are theirs: inverted here as well they would leave the screen.
        if (shapes ? g_services.show_layer_handles || !ask(g_services.shape_marquee_shown)
                   : !ask(g_services.item_marquee_shown))
            continue;
        Point c[4];
        corners(area, l->bounds, c);
        // The style is chosen anew for each layer.
        if (shapes || l->kind == kCruiserText)
            handles(c[0], c[1], c[2], c[3]);
        else
            display_boundingbox(c[0], c[1], c[2], c[3]);
    }
}

}  // namespace

void display_floater_selection_indicators(LmvrEditArea& area, cruiser_group* group) {
    // No marks are drawn while a layer is being moved.
    if (!group || ask(g_services.layer_moving)) return;
    GrafPtr saved;
    GetPort(&saved);
    SetPortWindowPort(area.GetWindow());
    PenNormal();
    // Inverting mode: drawing the same marks again over unchanged pixels takes them off. For the
    // same reason no pixel may be drawn twice in one pass. The pen is reset afterwards and the
    // caller's port put back.
    PenMode(patXor);
    indicators(area, group);
    PenNormal();
    SetPort(saved);
}

void display_handle(short h, short v) {
    // A 7 by 7 square centred on the point: for h = 100 it covers the pixels 97 to 103.
    const Rect r{short(v - 3), short(h - 3), short(v + 4), short(h + 4)};
    FrameRect(&r);
}

void display_boundingbox(Point tl, Point tr, Point bl, Point br) {
    auto stroke = [](short h0, short v0, short h1, short v1) {
        MoveTo(h0, v0);
        LineTo(h1, v1);
    };
    // Each corner: a horizontal and a vertical stroke, 2 pixels outside the bounds.
    stroke(short(tl.h + 5), short(tl.v - 2), short(tl.h - 2), short(tl.v - 2));
    // Starts at v - 1 because the horizontal stroke has already covered v - 2.
    stroke(short(tl.h - 2), short(tl.v - 1), short(tl.h - 2), short(tl.v + 5));
    stroke(short(tr.h - 6), short(tr.v - 2), short(tr.h + 1), short(tr.v - 2));
    stroke(short(tr.h + 1), short(tr.v - 1), short(tr.h + 1), short(tr.v + 5));
    stroke(short(bl.h + 5), short(bl.v + 1), short(bl.h - 2), short(bl.v + 1));
    stroke(short(bl.h - 2), short(bl.v), short(bl.h - 2), short(bl.v - 6));
    stroke(short(br.h - 6), short(br.v + 1), short(br.h + 1), short(br.v + 1));
    stroke(short(br.h + 1), short(br.v), short(br.h + 1), short(br.v - 6));
}

// Returns 0 for a miss or an empty rectangle, 1 to 8 clockwise from the top left corner (2 top, 3
// top right, 4 right and so on to 8 left), and 9 for the inside away from the edges.
short point_near_rect(LmvrEditArea& area, Point windowPoint, const Rect& pr, short tolerance) {
    if (pr.left == pr.right || pr.top == pr.bottom) return 0;
    long p[2];
    area.window_point_to_picture_fixed(&windowPoint, p);
    // The tolerance is in window pixels and is scaled to picture units, so the grab zone stays the
    // same size on screen at any zoom. With one_pixel at 1.0, a tolerance of 3 and a left edge at
    // 100, x from 97 up to but not including 103 is near the left. The 64-bit type keeps the
    // product and the sums below from overflowing.
    const SInt64 e = SInt64(tolerance) * area.one_pixel();
    const SInt64 x = p[0], y = p[1];
    const SInt64 left = SInt64(pr.left) << 16, right = SInt64(pr.right) << 16;
    const SInt64 top = SInt64(pr.top) << 16, bottom = SInt64(pr.bottom) << 16;
    if (x < left - e || x >= right + e || y < top - e || y >= bottom + e) return 0;
    const bool nearLeft = x < left + e, nearRight = x >= right - e;
    const bool nearTop = y < top + e, nearBottom = y >= bottom - e;
    // On a rectangle narrower than twice the tolerance both sides can be near; left then wins over
    // right, and top over bottom.
    if (nearLeft) return nearTop ? 1 : nearBottom ? 7 : 8;
    if (nearRight) return nearTop ? 3 : nearBottom ? 5 : 4;
    return nearTop ? 2 : nearBottom ? 6 : 9;
}

void set_painting_cursor() {
    SInt16* index = g_services.painting_cursor_index ? g_services.painting_cursor_index() : nullptr;
    // An index outside the table is reset to 0 through the pointer, so the owner's stored value is
    // corrected too, even when the ghost cursor is used.
    if (index && (*index < 0 || *index > 8)) *index = 0;
    if (ask(g_services.brush_ghost_preferred)) {
        cursor(kCursorGhost);
        return;
    }
    // With no index service the first entry, cursor 128, is used.
    const int id = paint_cursors[index ? *index : 0];
    const unsigned long tint = g_services.cursor_color ? g_services.cursor_color() : 0;
    if (g_services.set_color_cursor)
        g_services.set_color_cursor(id, tint);
    else
        cursor(id);
}
