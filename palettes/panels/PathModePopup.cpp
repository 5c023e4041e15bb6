/*
 * Shows a short-lived row of path mode pictures at the bottom of the edit area and follows the
 * mouse until the button is released. The popup's place is worked out in global coordinates and
 * kept on the desktop, the window is drawn once, and after that only the frames of the items
 * change. The item under the pointer at the end is handed to frisket_draw_select, with the
 * document window's port current again.
 */
#include "palettes/panels/PathModePopup.h"

#include <algorithm>

#include "editing/selection/SelectionPalette.h"
#include "editing/selection/SelectionState.h"
#include "palettes/classic/ClassicPalettes.h"
#include "palettes/panels/PaletteUtilities.h"
#include "platform/events/Events.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDRects.h"
#include "platform/qd/QDRegions.h"
#include "window/document/EditArea.h"

namespace {

constexpr short kTall = 54, kCompactTall = 20, kCompactLeft = 380;
constexpr UInt16 kGrey = 0x9000;

void fore(UInt16 level) {
    const RGBColor c{level, level, level};
    RGBForeColor(&c);
}

// The popup has two heights, so drawing asks the window for its own.
short height_of(WindowRef w) {
    Rect r{0, 0, 0, 0};
    GetWindowPortBounds(w, &r);
    return short(r.bottom - r.top);
}

void draw_popup(WindowRef w) {
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPortWindowPort(w);
    const short h = height_of(w);
    Rect whole{0, 0, h, kPathModeWidth};
    EraseRect(&whole);
    for (short i = 0; i < kPathModeItems; ++i) {
        // Each picture begins 2 pixels into its cell, leaving room for the separator on its left.
        const Rect cell{2, short(kPathModeCell * i + 2), short(h - 2), short(kPathModeCell * i + kPathModeCell)};
        DrawPikt(short(kPathModeFirstPicture + i), cell, cell, w);
    }
    fore(kGrey);
    const Rect bands[2] = {{0, 0, 2, kPathModeWidth}, {short(h - 2), 0, h, kPathModeWidth}};
    for (const Rect& b : bands) PaintRect(&b);
    for (short x : {0, 52, 104, 156}) {
        const Rect sep{0, x, h, short(x + 2)};
        PaintRect(&sep);
    }
    fore(0);
    SetPort(saved);
}

}  // namespace

Rect path_mode_popup_rect(WindowRef window, const Rect& view, bool compact) {
    const short tall = compact ? kCompactTall : kTall;
    const short left = short(view.left + (compact ? kCompactLeft : 0));
    // With the view's bottom at 400 the popup starts at 346, or at 380 when compact.
    Point tl{short(view.bottom - tall), left}, br{view.bottom, short(left + kPathModeWidth)};
    // The conversion works in the current port, so the window's port is set for it. Without a
    // window, view is taken as global already.
    if (window) {
        GrafPtr saved = nullptr;
        GetPort(&saved);
        SetPortWindowPort(window);
        LocalToGlobal(&tl);
        LocalToGlobal(&br);
        SetPort(saved);
    }
    Rect r{tl.v, tl.h, br.v, br.h};
    Rect desk{0, 0, 0, 0};
    GetRegionBounds(GetGrayRgn(), &desk);
    // Moved back by what sticks out, then kept below the menu bar and off the right edge.
    short dh = 0, dv = 0;
    // A right edge at 1040 on a desktop ending at 1000 gives dh −40.
    if (r.left < desk.left) dh = short(desk.left - r.left);
    else if (r.right > desk.right) dh = short(desk.right - r.right);
    if (r.top < desk.top) dv = short(desk.top - r.top);
    else if (r.bottom > desk.bottom) dv = short(desk.bottom - r.bottom);
    OffsetRect(&r, dh, dv);
    // The desktop may or may not include the menu bar's band.
    const short menu_bottom = std::max<short>(desk.top, GetMBarHeight());
    if (r.top < menu_bottom) OffsetRect(&r, 0, short(menu_bottom - r.top));
    if (r.right > desk.right) OffsetRect(&r, short(desk.right - r.right), 0);
    return r;
}

// The area must have a canvas; popup_frisket_change tests this before it calls.
Rect path_mode_popup_rect(const LmvrEditArea& area) {
    const canvas* c = area.GetCanvas();
    return path_mode_popup_rect(area.GetWindow(), c->view_rect, c->brush_lab_canvas != 0);
}

void frisket_popup_select(WindowRef w, short item, bool on) {
    if (!w || item < 0 || item >= kPathModeItems) return;
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPortWindowPort(w);
    const short h = height_of(w);
    fore(on ? 0 : kGrey);
    // The frame reaches 2 pixels past the cell, so neighbouring items share the separator between
    // them.
    const short l = short(kPathModeCell * item), r = short(kPathModeCell * item + kPathModeCell + 2);
    const Rect sides[4] = {{0, l, 2, r}, {short(h - 2), l, h, r}, {0, l, h, short(l + 2)}, {0, short(r - 2), h, r}};
    for (const Rect& s : sides) PaintRect(&s);
    fore(0);
    // The tracking loop follows directly, so the change is put on the screen at once.
    QDFlushPortBuffer(GetWindowPort(w), nullptr);
    SetPort(saved);
}

short track_path_mode_popup(const Rect& global) {
    Rect bounds = global;
    WindowRef w = create_popup_window(&bounds);
    if (!w) return -1;
    draw_popup(w);
    frisket_popup_select(w, 0, true);
    short lit = 0;
    bool first = true;
    for (;;) {
        Point where{0, 0};
        MouseTrackingResult result = 0;
        if (TrackMouseLocation(GetWindowPort(w), &where, &result) != noErr) break;
        if (result == kMouseTrackingMouseUp || result == kMouseTrackingUserCancelled) {
            // Released at once: the first item.
            if (first) lit = 0;
            break;
        }
        first = false;
        // Only the horizontal position counts, and it is clamped: a pointer beyond either end
        // keeps the nearest item lit.
        const short item = std::clamp<short>(short((where.h - 1) / kPathModeCell), 0, kPathModeItems - 1);
        if (item != lit) {
            // The old frame is greyed first; in the other order it would paint over the separator
            // it shares with a newly lit neighbour.
            frisket_popup_select(w, lit, false);
            frisket_popup_select(w, item, true);
            lit = item;
        }
    }
    DisposeWindow(w);
    return lit;
}

void popup_frisket_change() {
    LmvrEditArea* area = LmvrEditArea::GetCurrent();
    canvas* c = area ? area->GetCanvas() : nullptr;
    if (!c) return;
    const short item = track_path_mode_popup(path_mode_popup_rect(*area));
    // A negative item means that the popup window could not be made.
    if (item < 0) return;
    SetPortWindowPort(area->GetWindow());
    frisket_draw_select(item);
}
