#include "tools/shapes/QuickCurve.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/layers/CruiserIterator.h"
#include "document/undo/UndoChanges.h"
#include "document/undo/UndoOpen.h"
#include "editing/selection/FloatSelection.h"
#include "editing/selection/FloaterPicking.h"
#include "editing/selection/PathEntry.h"
#include "editing/selection/SelectionCommands.h"
#include "editing/selection/SelectionState.h"
#include "editing/shapes/ControlPointServices.h"
#include "editing/shapes/PackedShape.h"
#include "editing/shapes/PathPicking.h"
#include "editing/shapes/ShapeCreation.h"
#include "editing/shapes/ShapePoints.h"
#include "editing/shapes/ShapeSelection.h"
#include "editing/shapes/ShapeWalker.h"
#include "platform/core/MacMemory.h"
#include "platform/core/Ticks.h"
#include "platform/events/Events.h"
#include "platform/qd/QDPorts.h"
#include "platform/ui/MacWindows.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/ScriptTokens.h"
#include "scripts/tokens/TokenWriter.h"
#include "tools/cursor/CCursor.h"
#include "tools/selector/ToolSelector.h"
#include "tools/shapes/CurveDrawing.h"
#include "tools/shapes/CurveFit.h"
#include "tools/shapes/PenTool.h"
#include "tools/shapes/PointSelection.h"
#include "tools/shapes/ShapeDrag.h"
#include "tools/shapes/ShapeTokens.h"
#include "tools/selector/ToolSelection.h"
#include "window/document/EditArea.h"

namespace Vexlo::Lumivar::Tools {

namespace {

constexpr short kDeselectToken = 30, kLassoToken = 234, kPolygonToken = 345;
constexpr short kQuickCurveJoinUndo = 186, kQuickCurveNewUndo = 187;
constexpr long kBendLimit = 5L << 16;  // a sample this far off its neighbours' line keeps its place

short g_style = 0;
bool g_capturing = false;
Point g_last{0, 0};  // the last point taken, whole window pixels
UInt32 g_last_time = 0;
int g_points = 0;
// The kept samples not yet in the path, 16.16 window points: the one before the newest and the
// newest, which goes in, smoothed, once its successor comes.
long g_before[2] = {0, 0}, g_pending[2] = {0, 0};
bool g_has_pending = false;
// The lasso's outline follows the pointer as drawn: every sample kept as it came, joined by
// straight edges. The quick curve smooths and fits its samples instead.
bool g_follow = false;

void window_fixed(Point p, long out[2]) {
    out[0] = long(p.h) << 16;
    out[1] = long(p.v) << 16;
}

// Whether a sample at p is taken: it moved more than a pixel and some time passed, more than
// three pixels, or a pixel in straight-edge mode.
bool keep(Point p, UInt32 now, bool straight) {
    const long dx = p.h - g_last.h, dy = p.v - g_last.v, d2 = dx * dx + dy * dy;
    return (d2 > 1 && now - g_last_time > 2) || d2 > 9 || ((straight || g_follow) && d2 > 1);
}

// The point of the outline last shown in the Info palette, the quick curve's own.
BPoint qc_dig_point{0, 0};

// The outline's newest point, in picture coordinates, shown in the Info palette.
void show_newest_point() {
    if (!entry_frisket || !entry_frisket->points || entry_frisket->point_count < 1) return;
    put_info_point(qc_dig_point, frisket_points(entry_frisket)[entry_frisket->point_count - 1]);
}

void end_capture() {
    frisket_end_entry();
    g_capturing = false;
    g_has_pending = false;
    g_points = 0;
    CCursor::set_cursor(-1);
}

// The pending sample goes into the path, moved to the mean of it and its neighbours (next the
// newest) unless the stroke bends sharply there or draws straight edges.
void flush_pending(canvas* c, const long* next, bool straight, bool line) {
    long m[2] = {g_pending[0], g_pending[1]};
    if (next && !straight && !g_follow) {
        const double ux0 = double(next[0] - g_before[0]), uy0 = double(next[1] - g_before[1]);
        const double length = std::sqrt(ux0 * ux0 + uy0 * uy0);
        // Coinciding neighbours give no line to measure from: the sample stays.
        if (length > 0) {
            const double ux = ux0 / length, uy = uy0 / length;
            const double off = ux * double(m[1] - g_before[1]) - uy * double(m[0] - g_before[0]);
            if (std::abs(off) < double(kBendLimit)) {
                m[0] = (g_before[0] + 2 * m[0] + next[0]) >> 2;
                m[1] = (g_before[1] + 2 * m[1] + next[1]) >> 2;
            }
        }
    }
    frisket_next_point_pressure(c, m, 0x10000, line);
    show_newest_point();
    g_before[0] = g_pending[0];
    g_before[1] = g_pending[1];
    g_has_pending = false;
}

// The last point's segment made a straight line back to the first point.
void close_outline(shape* s) {
    control_point* cp = shape_points(s);
    if (!cp || s->count < 2) return;
    control_point& last = cp[s->count - 1];
    last.c1 = last.anchor;
    last.c2 = cp[0].anchor;
    last.flags = (last.flags & ~kCPSegmentKind) | kCPCurve;
    s->flags &= ~UInt32(kShapeOpen);
    refresh_closing_record(s);
}

// The entry path's points, thinned, in picture pixels.
std::vector<FitPoint> thinned() {
    if (!entry_frisket || !entry_frisket->points) return {};
    return thin_points(frisket_points(entry_frisket), frisket_lines_ptr, std::max<long>(0, entry_frisket->point_count));
}

// The open shape whose one selected point is an end, found when the stroke starts: a stroke
// begun there extends it.
struct Attach {
    shape* s = nullptr;
    bool at_start = false;
    BPoint end{0, 0};
} g_attach;
int g_scanned = 0;  // selected control points when the stroke started

void scan_attach(canvas* c) {
    g_attach = {};
    cp_scan.count = 0;
    control_point_scan(c);
    g_scanned = cp_scan.count;
    if (cp_scan.count != 1) return;
    shape* s = cp_scan.slots[0].s;
    const short i = cp_scan.slots[0].index;
    if (!s || !(s->flags & kShapeOpen) || s->count < 1 || (i != 0 && i != s->count - 1)) return;
    g_attach = {s, i == 0, shape_points(s)[i].anchor};
}

// Whatever was selected goes: the floating layer, the selection, the selected points. It is
// part of the curve's own step, recorded by the curve's token alone.
void drop_selections(canvas* c, bool selection_tool) {
    const bool broadcasting = temp_suspend_broadcasting();
    if (!selection_tool) deselect_floater(c, false);
    do_selection_none(c);
    temp_resume_broadcasting(broadcasting);
    if (g_scanned > 0) clear_all_selected_bits(c);
}

// The stroke's shape s made the end of the existing open shape e (its first point over e's
// selected end); false, nothing changed, when the points cannot grow.
bool join(canvas* c, shape* s, shape* e) {
    const short old_n = e->count, new_n = s->count;
    if (old_n < 1 || new_n < 1 || long(old_n) + new_n - 1 > 32000) return false;
    // The selection the stroke removes comes back with undo.
    if (init_operations_undo(kQuickCurveJoinUndo, c)) {
        add_shape_data_swap(e);
        save_frisket_undo(c);
    }
    inval_shape_with_wings(e);
    if (g_attach.at_start) reverse_edges(e);
    if (resize_shape_points(e, short(old_n + new_n - 1)) != 0) {
        if (g_attach.at_start) reverse_edges(e);
        out_of_memory_alert();
        return false;
    }
    drop_selections(c, false);
    const bool locked = lock_shape(e);
    control_point* to = shape_points(e);
    const control_point* from = shape_points(s);
    std::copy(from, from + new_n, to + old_n - 1);
    short n = e->count;
    to[n - 1].flags |= kCPSelected;
    if (n > 2 && shape_pt_in_hotspot(c, to[0].anchor, to[n - 1].anchor)) {
        to[n - 2].flags |= kCPSelected;
        n = short(n - 1);
        e->count = n;
        e->flags &= ~UInt32(kShapeOpen);
        resize_shape_points(e, n);  // shrinking keeps the records
    }
    refresh_closing_record(e);
    unlock_shape(e, locked);
    shape_bounds(e);
    dispose_cruiser(s);
    inval_shape_with_wings(e);
    return true;
}

// The stroke's shape entered as a new layer, or joined to the shape whose end it starts on.
shape* attach(canvas* c, shape* s) {
    shape* e = g_attach.s;
    const control_point* cp = shape_points(s);
    shape* result = s;
    if ((s->flags & kShapeOpen) && e && cp && shape_pt_in_hotspot(c, g_attach.end, cp[0].anchor) && join(c, s, e)) {
        result = e;
    } else {
        if (init_operations_undo(kQuickCurveNewUndo, c)) {
            add_undo_insert(s, c, c);
            save_frisket_undo(c);
        }
        c->AppendChild(s);
        drop_selections(c, false);
        apply_shape_prefs(s, kPrefsFillOpen, kPrefsStrokeOpen);
        shape_points(s)[s->count - 1].flags |= kCPSelected;
        refresh_closing_record(s);
        shape_bounds(s);
    }
    c->changed = true;
    if (!(result->flags & kShapeOpen)) {
        apply_shape_prefs(result, kPrefsFillClosed, kPrefsStrokeClosed);
        shape_bounds(result);
    }
    result->selected = 1;
    set_floating_picture(c, result);
    inval_shape_with_wings(result);
    shape_layers_changed();
    return result;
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
    const short tool = CToolSelector::CurrentTool();
    g_follow = tool == 6 || tool == 7;
    long w[2];
    g_last = Point(event.winPoint);
    g_last_time = TickCount();
    window_fixed(g_last, w);
    frisket_first_point_pressure(c, w, 0x10000, false);
    show_newest_point();
    g_before[0] = w[0];
    g_before[1] = w[1];
    g_has_pending = false;
    g_points = 1;
    g_capturing = true;
    return true;
}

DocPoint quick_curve_down_collect(const DocEvent& event, bool& straight) {
    canvas* c = event.canvas_;
    if (c && CToolSelector::CurrentTool() == kQuickCurveTool) scan_attach(c);
    int taken = 0;
    auto offer = [&](Point p) {
        const UInt32 now = TickCount();
        if (!g_capturing || !keep(p, now, straight)) return;
        long w[2];
        window_fixed(p, w);
        if (g_has_pending) flush_pending(c, w, straight, straight && taken < 3);
        g_pending[0] = w[0];
        g_pending[1] = w[1];
        g_has_pending = true;
        if (straight) flush_pending(c, nullptr, true, taken < 3);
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
    if (g_has_pending) flush_pending(c, nullptr, true, true);
    const short tool = CToolSelector::CurrentTool();
    const bool selecting = tool == 6 || tool == 7;
    if (entry_frisket) {
        const Bounds& b = entry_frisket->bounds;
        const long box[4] = {b.min_x, b.min_y, b.max_x, b.max_y};
        inval_bounds(c, box);
    }
    const long least = open_only ? 3 : 4;
    shape* s = entry_frisket && entry_frisket->point_count >= least
                   ? points_to_shape(c, thinned(), open_only, selecting)
                   : nullptr;
    if (!s) {
        if (is_floating(c) && !selecting) deselect_floater(c, false);
        if (is_selection(c, nullptr)) {
            save_frisket_only_undo(c, kDeselectToken);
            do_selection_none(c);
        }
        if (!selecting && g_scanned > 0) clear_all_selected_bits(c);
        end_capture();
        return;
    }
    if (!selecting) {
        rec_quick_curve_data(s);
        attach(c, s);
        end_capture();
        return;
    }
    // A selection is closed whatever the stroke did.
    if (s->flags & kShapeOpen) close_outline(s);
    save_frisket_only_undo(c, tool == 7 ? kPolygonToken : kLassoToken);
    set_marquee_state(c, false);
    // Part of the step the outline's own token records: no deselection of its own.
    const bool broadcasting = temp_suspend_broadcasting();
    do_selection_none(c);
    temp_resume_broadcasting(broadcasting);
    shape_to_selection(c, s, g_style, false, true, frisket_palette_feather);
    external_set_pencil(2);
    set_marquee_state(c, true);
    if (selection_services().menu_update) selection_services().menu_update();
    end_capture();
}

void quick_curve_down_cancel() { end_capture(); }

namespace {

constexpr long kPiece = 32000;  // bytes a channel takes at once
constexpr long kMostData = 100000000;

void write_data(session_channel* channel, const std::vector<char>& bytes) {
    const token_writer w{channel};
    w.header(kQuickCurveDataToken, SInt32(12 + bytes.size()));
    w.s32(SInt32(bytes.size()));
    for (size_t at = 0; at < bytes.size(); at += size_t(kPiece))
        w.put(bytes.data() + at, short(std::min<size_t>(size_t(kPiece), bytes.size() - at)), kElementBytes);
}

// The token's packed block, its size checked against the token's length first.
bool read_data(session_channel* channel, const token_header* h, std::vector<char>& bytes) {
    SInt32 size = 0;
    if (!channel || !h || !token_has_data(h, 4) ||
        session_get_bytes(channel, reinterpret_cast<char*>(&size), 4, kElementLongs) != 0)
        return false;
    if (size < 0 || size > kMostData || !token_has_data(h, 4 + size)) return false;
    try {
        bytes.resize(size_t(size));
    } catch (const std::bad_alloc&) {
        out_of_memory_alert();
        return false;
    }
    for (long at = 0; at < size; at += kPiece) {
        const short n = short(std::min<long>(kPiece, size - at));
        if (session_get_bytes(channel, bytes.data() + at, n, kElementBytes) != 0) return false;
    }
    return true;
}

// The played shape entered or joined as a stroke's would be.
bool play_data(const std::vector<char>& bytes) {
    canvas* c = canvas::main_buffer;
    if (!c || bytes.empty()) return false;
    Handle h = NewHandle(Size(bytes.size()));
    if (!h) {
        out_of_memory_alert();
        return false;
    }
    std::memcpy(*h, bytes.data(), bytes.size());
    queue list;
    list.next = list.previous = &list;
    const bool ok = unpack_shapes(h, &list, nullptr);
    DisposeHandle(h);
    shape* s = emptyqueue(&list) ? nullptr : member_shape(list.next);
    // One shape is what the token carries; anything else is refused whole.
    if (!ok || !s || s->kind != kCruiserShape || s->count < 1 || list.next->next != &list) {
        while (!emptyqueue(&list)) {
            cruiser* l = cruiser::FromLink(list.next);
            remqueue(&l->link);
            dispose_cruiser(l);
        }
        return false;
    }
    remqueue(&s->link);
    rec_quick_curve_data(s);
    scan_attach(c);
    attach(c, s);
    return true;
}

}  // namespace

void rec_quick_curve_data(shape* s) {
    Handle h = s ? pack_shapes(s, 1) : nullptr;
    if (!h) return;
    const std::vector<char> bytes(*h, *h + GetHandleSize(h));
    DisposeHandle(h);
    write_data(nullptr, bytes);
}

bool proc_quick_curve_data(short mode, session_channel* channel, token_header* header, char** text, bool) {
    std::vector<char> bytes;
    switch (mode) {
        case kScriptRegister:
            register_keyword("quick_curve_data", proc_quick_curve_data);
            register_token(kQuickCurveDataToken, proc_quick_curve_data, kTokenNeedsDocument);
            register_token_flags(kQuickCurveDataToken, 2);
            return true;
        case kScriptTextToToken: {
            long size = 0;
            if (!text || !kw_long(text, "size", &size, 1, 0) || !assure_eol(text)) return false;
            if (size < 0 || size > kMostData) {
                set_script_text_error(kTextBadValue);
                return false;
            }
            // Room for the block is made before it is read: the tiles give back what they can.
            RIP_memory_prep(UInt64(size));
            std::string data;
            try {
                data.reserve(size_t(size));
            } catch (const std::bad_alloc&) {
                out_of_memory_alert();
                return false;
            }
            if (size > 0 && !read_hex_data(data, size)) return false;
            write_data(channel, std::vector<char>(data.begin(), data.end()));
            return true;
        }
        case kScriptTokenToText: {
            if (!read_data(channel, header, bytes)) return false;
            std::string shown = "quick_curve_data size " + std::to_string(bytes.size()) + "\n";
            static const char kHex[] = "0123456789ABCDEF";
            for (size_t at = 0; at < bytes.size(); at += 64) {
                shown += "  hex_data  ";
                for (size_t i = at; i < bytes.size() && i < at + 64; ++i) {
                    shown += kHex[(UInt8(bytes[i]) >> 4) & 15];
                    shown += kHex[UInt8(bytes[i]) & 15];
                }
                shown += "\n";
            }
            script_output(shown.c_str());
            return true;
        }
        case kScriptPlay:
            return read_data(channel, header, bytes) && play_data(bytes);
        default:
            return true;
    }
}

namespace {

void close_curve_proc(cruiser* layer) {
    if (!layer || layer->kind != kCruiserShape) return;
    auto* s = static_cast<shape*>(layer);
    canvas* c = canvas::main_buffer;
    if (!(s->flags & kShapeOpen) || s->count < 2 || !shape_points(s)) return;
    if (init_operations_undo(kQuickCurveCloseToken, c)) add_shape_data_swap(s);
    inval_shape_with_wings(s);
    close_outline(s);
    apply_shape_prefs(s, kPrefsFillClosed, kPrefsStrokeClosed);
    shape_bounds(s);
    if (c) c->changed = true;
    rec_bare_token(kQuickCurveCloseToken);
    inval_shape_with_wings(s);
}

}  // namespace

namespace {

// The document's one selected anchor moved to the point to(shape, index) names.
void step_selected_point(short (*to)(const shape* s, short i)) {
    canvas* c = canvas::main_buffer;
    if (!c) return;
    cp_scan.count = 0;
    control_point_scan(c);
    if (cp_scan.count != 1) return;
    shape* s = cp_scan.slots[0].s;
    const short i = cp_scan.slots[0].index;
    const bool locked = s ? lock_shape(s) : false;
    control_point* cp = s ? shape_points(s) : nullptr;
    const short j = cp ? to(s, i) : i;
    if (cp && j != i && j >= 0 && j < s->count) {
        cp[i].flags &= ~kCPSelected;
        cp[j].flags |= kCPSelected;
        refresh_closing_record(s);
        inval_shape_with_wings(s);
    }
    if (s) unlock_shape(s, locked);
}

}  // namespace

void quick_curve_prev_point() {
    step_selected_point([](const shape*, short i) { return short(i > 0 ? i - 1 : 0); });
}
void quick_curve_next_point() {
    step_selected_point([](const shape* s, short i) { return short(i + 1 < s->count ? i + 1 : i); });
}
void quick_curve_start_point() {
    step_selected_point([](const shape*, short) { return short(0); });
}
void quick_curve_end_point() {
    step_selected_point([](const shape* s, short) { return short(s->count - 1); });
}

void quick_curve_close() {
    if (!canvas::main_buffer) return;
    for_all_selected_shapes(close_curve_proc);
    if (selection_services().menu_update) selection_services().menu_update();
}

bool proc_quick_curve_close(short mode, session_channel* channel, token_header*, char** text, bool) {
    return keyword_script_command(mode, channel, text, "quick_curve_close", kQuickCurveCloseToken, quick_curve_close,
                                  proc_quick_curve_close);
}

void CShapesQuickCurveTool::OnMouseDown(const DocEvent& event) {
    CTool::OnMouseDown(event);
    if ((event.modifiers & kToolModifierMask & cmdKey) != 0) {
        if (tool_services().shapes_pointer_down) tool_services().shapes_pointer_down(event);
    } else if (!DropperDownIfOptionKey(event)) {
        set_selstyle(0);
        if (quick_curve_down_start(event)) {
            bool straight = false;
            quick_curve_down_collect(event, straight);
            quick_curve_down_finalize(event, false);
        }
    }
    CTool::OnMouseUp(event);
}

void CShapesQuickCurveTool::OnTrackCursor(const DocEvent& event) {
    if (!event.canvas_) return;
    set_shapes_cursor(event.canvas_, shape_tool_picture_point(event.canvas_, event.winPoint, false));
}

void register_quick_curve_tool() {
    CToolSelector::RegisterToolClass(kQuickCurveTool,
                                     [] { return static_cast<CTool*>(new (std::nothrow) CShapesQuickCurveTool); });
    static const script_handler handlers[] = {proc_quick_curve_data, proc_quick_curve_close};
    add_script_handlers(handlers, 2);
}

}  // namespace Vexlo::Lumivar::Tools
