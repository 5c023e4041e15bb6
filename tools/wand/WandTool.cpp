/*
 * Turns mouse events into wand actions: a press is sorted by modifier keys or the selection mode
 * into a new, adding or subtracting fill, a layer adjustment, or a drag that limits the wand to a
 * rectangle. That drag spans three handlers, which share g_drag and the wand's limit rectangle:
 * the press sets the anchor, moves redraw the frame, and the release decides whether the limit
 * counts and runs the fill. The installers at the end connect the wand's colour tests to the fill
 * module and register the script handlers and the tool.
 */
#include "tools/wand/WandTool.h"

#include <algorithm>
#include <new>

#include "document/canvas/Canvas.h"
#include "editing/selection/SelectionCommands.h"
#include "editing/selection/SelectionState.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDRects.h"
#include "editing/fill/SeedFill.h"
#include "platform/ui/MacWindows.h"
#include "tools/cursor/CCursor.h"
#include "tools/selector/ToolSelector.h"
#include "tools/wand/MagicWand.h"
#include "window/document/DocumentCreation.h"
#include "window/document/EditArea.h"

namespace Vexlo::Lumivar::Tools {

namespace {

constexpr int kCrossCursor = 2, kAddCursor = 158, kSubtractCursor = 159, kWandCursor = 139;
constexpr int kLimitSlack = 15;  // window pixels a drag must pass to limit the wand

WandLimitDrag g_drag;

void cursor(int id) { CCursor::set_cursor(id); }

void refresh_clipboard_state() {
    // The clipboard commands follow whether something is selected now.
    if (selection_services().update_cut_copy_paste_state) selection_services().update_cut_copy_paste_state();
}

bool is_layer_target(const picture* target, const canvas* c) {
    return target && target != static_cast<const picture*>(c);
}

// Converts a document point to the target's own coordinates. With a layer origin of h 100, v 50,
// the document point h 120, v 80 becomes h 20, v 30; when the target is the canvas itself the
// point is unchanged.
Point in_target(const canvas* c, const picture* target, Point p) {
    if (is_layer_target(target, c)) {
        p.h = SInt16(p.h - target->origin_h);
        p.v = SInt16(p.v - target->origin_v);
    }
    return p;
}

// Drawing the same rectangle twice in XOR mode restores the pixels, so this both shows and erases
// the frame. The caller's port is put back afterwards, and frames_drawn counts erasures as well as
// drawings.
void xor_frame(const DocEvent& event, const Rect& r) {
    if (!event.window) return;
    GrafPtr saved;
    GetPort(&saved);
    SetPortWindowPort(event.window);
    PenNormal();
    PenMode(patXor);
    FrameRect(&r);
    PenMode(patCopy);
    QDFlushPortBuffer(GetWindowPort(event.window), nullptr);
    SetPort(saved);
    ++g_drag.frames_drawn;
}

// Must run before window_rect is replaced, since only the rectangle last drawn can cancel itself.
// The drawn flag stops a second erase from painting the frame again.
void erase_frame(const DocEvent& event) {
    if (!g_drag.drawn) return;
    xor_frame(event, g_drag.window_rect);
    g_drag.drawn = false;
}

bool in_selection(const DocEvent& event) {
    return in_a_selection(event.canvas_, Point(event.docPoint), nullptr);
}

}  // namespace

const WandLimitDrag& wand_limit_drag() { return g_drag; }

// Held modifiers win over the selection mode, and must match exactly: Shift with Command matches
// no case and falls through to the mode. There mode 2 gives 0 (new), 1 gives 1 (add) and 0 gives 2
// (subtract).
short wand_code(const DocEvent& event) {
    const UInt32 k = event.modifiers & kToolModifierMask;
    if (k == kShiftKey) return 1;
    if (k == kOptionKey) return 2;
    if (k == kCommandKey || k == (kCommandKey | kOptionKey)) return 3;
    if (k == (kShiftKey | kOptionKey)) return 4;
    return short(2 - GetWandSelectionMode());
}

void CMagicWandTool::OnMouseDown(const DocEvent& event) {
    actionActive = false;
    const short code = wand_code(event);
    if (code == 3) {
        AdjustLayer(event);
        return;
    }
    // Reached only when the press is not a layer adjustment, which returns above without the base
    // class's handling.
    CTool::OnMouseDown(event);
    switch (code) {
        case 1:
        case 2:
            if (get_picture_or_tell(event.canvas_)) magic_wand_mouse_down(event, code, true);
            break;
        case 4: {
            canvas* c = event.canvas_;
            picture* target = c ? get_picture_or_tell(c) : nullptr;
            if (target) {
                // Each limiting drag starts from fresh state, with an empty rectangle at the
                // anchor; no fill runs until the button is released.
                g_drag = WandLimitDrag{};
                g_drag.anchor = in_target(c, target, Point(event.docPoint));
                wand_rt_limit = Rect{g_drag.anchor.v, g_drag.anchor.h, g_drag.anchor.v, g_drag.anchor.h};
                cursor(kCrossCursor);
            }
            actionActive = true;
            break;
        }
        default:
            // A plain press inside a selection goes to moving its paths instead of sampling; add
            // and subtract presses sample even there.
            if (in_selection(event)) {
                if (AdjustPaths(event)) actionActive = true;
            } else if (get_picture_or_tell(event.canvas_)) {
                magic_wand_mouse_down(event, 0, true);
            }
            break;
    }
    refresh_clipboard_state();
}

void CMagicWandTool::OnMouseMove(const DocEvent& event) {
    if (PathDragMove(event)) return;
    if (!actionActive || !event.area) return;
    canvas* c = event.canvas_;
    picture* target = c ? get_picture(c) : nullptr;
    if (!target) return;
    const Point p = in_target(c, target, Point(event.docPoint));
    const Point& a = g_drag.anchor;
    wand_rt_limit = Rect{std::min(a.v, p.v), std::min(a.h, p.h), std::max(a.v, p.v), std::max(a.h, p.h)};
    // The limit stays in target coordinates; this copy is shifted back to the document's for
    // conversion to window pixels.
    Rect shown = wand_rt_limit;
    if (is_layer_target(target, c)) OffsetRect(&shown, target->origin_h, target->origin_v);
    Rect w{0, 0, 0, 0};
    event.area->picture_rect_to_window_rect(&shown, &w);
    erase_frame(event);
    if (w.top < w.bottom && w.left < w.right) {
        g_drag.window_rect = w;
        xor_frame(event, w);
        g_drag.drawn = true;
    }
}

void CMagicWandTool::OnMouseUp(const DocEvent& event) {
    // A path drag also sets actionActive, so its release is taken first and never reaches the wand
    // fill below.
    if (PathDragUp(event)) {
        actionActive = false;
        CTool::OnMouseUp(event);
        return;
    }
    if (actionActive && event.canvas_) {
        actionActive = false;
        erase_frame(event);
        canvas* c = event.canvas_;
        picture* target = get_picture(c);
        if (target) {
            const Rect& w = g_drag.window_rect;
            // Measured in window pixels, so the zoom doesn't change how far the hand must move.
            // Either side is enough: 16 by 3 limits the wand, 15 by 15 does not, and the rectangle
            // then becomes the whole target.
            wand_rt_limited = w.right - w.left > kLimitSlack || w.bottom - w.top > kLimitSlack;
            if (!wand_rt_limited) wand_rt_limit = Rect{0, 0, target->height, target->width};
            Rect& r = wand_rt_limit;
            // Clips the limit to the target: in a picture 200 wide, left -10 and right 250 become
            // 0 and 200.
            r = Rect{std::max<SInt16>(r.top, 0), std::max<SInt16>(r.left, 0), std::min(r.bottom, target->height),
                     std::min(r.right, target->width)};
            // The wand runs from the anchor, with the last sample.
            DocEvent from(event);
            // The anchor is held in target coordinates but the event carries document ones, so the
            // layer origin taken off at the press is added back.
            Point a = g_drag.anchor;
            if (is_layer_target(target, c)) {
                a.h = SInt16(a.h + target->origin_h);
                a.v = SInt16(a.v + target->origin_v);
            }
            from.docPoint = DocPoint(a.h, a.v);
            magic_wand_mouse_down(from, 0, false);
        }
        g_drag.window_rect = Rect{0, 0, 0, 0};
    }
    actionActive = false;
    CTool::OnMouseUp(event);
}

void CMagicWandTool::OnTrackCursor(const DocEvent& event) {
    if (tool_services().frisket_hotspots) tool_services().frisket_hotspots(false);
    // Uses the same code as the press, so the cursor foretells what a click would do; code 4
    // shares the default cursors.
    switch (wand_code(event)) {
        case 1: cursor(kAddCursor); break;
        case 2: cursor(kSubtractCursor); break;
        case 3: TrackFloaterAdjuster(event); break;
        default:
            if (in_selection(event))
                TrackPathAdjuster(event);
            else
                cursor(kWandCursor);
            break;
    }
}

bool CMagicWandTool::ChangePaletteState() {
    CTool::ChangePaletteState();
    if (canvas* c = canvas::main_buffer) {
        do_selection_none(c);
        c->selection_state = 0;
    }
    reset_wand_internals();
    update_wand_info();
    return true;
}

void CMagicWandTool::BeginTool(short) {
    reset_wand_internals();
    update_wand_info();
}

void register_magic_wand_tool() {
    CToolSelector::RegisterToolClass(kMagicWandTool, [] {
        // A failed allocation yields null rather than an exception.
        return static_cast<CTool*>(new (std::nothrow) CMagicWandTool);
    });
}

void install_magic_wand() {
    install_wand_searches();
    // Static, so the array outlives this call.
    static const script_handler handlers[] = {proc_magic_wand_down, proc_magic_wand_options};
    add_script_handlers(handlers, 2);
    register_magic_wand_tool();
}

void install_wand_searches() {
    wand_init();
    reset_wand_internals();
    wand_color_in_set = c_in_set;
    wand_cell_table = wand_cells;
    wand_limit_rect = [](Rect* limit) {
        // False means no limit, and the caller's rectangle is left untouched.
        if (!wand_rt_limited) return false;
        *limit = wand_rt_limit;
        return true;
    };
    // map_cube_to_mask rewrites the pixel in place, so it gets a copy; the selection byte is then
    // taken from the top eight bits, 0x80FFFFFF giving 128.
    wand_mask_value = [](UInt32 colour) {
        UInt32 p = colour;
        map_cube_to_mask(&p);
        return UInt8(p >> 24);
    };
}

}  // namespace Vexlo::Lumivar::Tools
