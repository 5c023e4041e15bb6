/*
 * Finds a tool's icon in the toolbox palette and turns picks, clicks and strokes into injected
 * mouse events. Icon rectangles are relative to their window's content, so the content's global
 * corner is added before anything is injected, while document points go through
 * check_global_point. A flyout pick has two halves: the press is injected at once, and a timer
 * injects the release later at the point left in gButton. The main event loop must therefore run
 * between the two.
 */
#include "tests/checks/ToolboxCheckSupport.h"

#include <cmath>

#include "tests/checks/CheckSupport.h"

#include "palettes/classic/PaletteModel.h"
#include "palettes/classic/PaletteWindows.h"
#include "palettes/classic/RadioIcons.h"
#include "platform/events/CarbonEvents.h"
#include "platform/events/EventInput.h"
#include "platform/events/Events.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/MacWindows.h"
#include "window/display/Monitors.h"

namespace {

EventLoopTimerRef gTimer = nullptr;
Point gButton{0, 0};  // the flyout button the held press goes to

// The held press reaches its flyout: the pointer moves to the button and is let go there.
void release_on_button(EventLoopTimerRef, void*) {
    // Arriving from 3 pixels to the left makes the pointer really move onto the button before it
    // is let go.
    InjectMouse(kEventMouseDragged, short(gButton.h - 3), gButton.v);
    InjectMouse(kEventMouseDragged, gButton.h, gButton.v);
    InjectMouse(kEventMouseUp, gButton.h, gButton.v);
}

}  // namespace

rect_rb_icon_object* check_toolbox_icon(short tool) {
    palette* toolbox = CPaletteMgr::GetAt(1);
    if (!toolbox) return nullptr;
    TPaletteObjectIterator it;
    // The walk covers the toolbox's current state; the first radio icon with the tool's id wins
    // and other kinds of object are skipped.
    it.Init(toolbox, toolbox->current_state);
    palette_obj* o = nullptr;
    while (it.Next(o))
        if (auto* icon = dynamic_cast<rect_rb_icon_object*>(o); icon && icon->id == tool)
            return icon;
    return nullptr;
}

namespace {
// The icon's window content in global coordinates; false without the icon or its window.
bool icon_and_content(short tool, rect_rb_icon_object*& icon, Rect& content) {
    icon = check_toolbox_icon(tool);
    if (!icon || !icon->owner || !icon->owner->window) return false;
    GetWindowBounds(icon->owner->window, kWindowContentRgn, &content);
    return true;
}
}  // namespace

bool check_click_toolbox_icon(short tool) {
    rect_rb_icon_object* icon = nullptr;
    Rect content{0, 0, 0, 0};
    if (!icon_and_content(tool, icon, content)) return false;
    const short h = short(content.left + (icon->rect.left + icon->rect.right) / 2);
    const short v = short(content.top + (icon->rect.top + icon->rect.bottom) / 2);
    InjectMouse(kEventMouseDown, h, v);
    InjectMouse(kEventMouseUp, h, v);
    return true;
}

bool check_pick_from_flyout(short base, short index) {
    rect_rb_icon_object* icon = nullptr;
    Rect content{0, 0, 0, 0};
    if (!icon_and_content(base, icon, content)) return false;
    const short w = short(icon->rect.right - icon->rect.left),
                h = short(icon->rect.bottom - icon->rect.top);
    const short left = short(content.left + icon->rect.left),
                top = short(content.top + icon->rect.top);
    // The flyout's row starts 2 pixels before the icon, kept on the screen; neighbouring
    // buttons share a pixel.
    const short count = icon->stack ? icon->stack->member_count : short(1);
    // Rect order is top, left, bottom, right. With a 32 by 32 icon at left 100, top 50 and three
    // members, the row is 50, 100, 82, 194, and 48, 98, 84, 196 once widened.
    Rect row{top, left, short(top + h), short(left + w + (count - 1) * (w - 1))};
    InsetRect(&row, -2, -2);
    Monitors::instance().fitRectToScreen(row);
    // Measured from the row after fitting, so the target follows if the row was shifted.
    // Unshifted, index 1 of that example gives h = 98 + 2 + 31 + 16 = 147 and v = 48 + 2 + 16 =
    // 66.
    gButton = {short(row.top + 2 + h / 2), short(row.left + 2 + index * (w - 1) + w / 2)};
    // A release still pending from an earlier pick would read the new gButton, so it is cancelled
    // first.
    if (gTimer) RemoveEventLoopTimer(gTimer);
    gTimer = nullptr;
    InjectMouse(kEventMouseDown, short(left + w / 2), short(top + h / 2));
    // A zero interval makes the timer fire once. True is returned with the button still down, so
    // the caller has to wait before looking for the picked tool.
    InstallEventLoopTimer(GetMainEventLoop(), 1.0, 0, release_on_button, nullptr, &gTimer);
    return true;
}

void check_mouse_at(canvas* doc, UInt32 kind, double x, double y) {
    const Point g = check_global_point(doc, int(std::lround(x)), int(std::lround(y)));
    InjectMouse(kind, g.h, g.v);
}

void check_click_at(canvas* doc, double x, double y) {
    check_mouse_at(doc, kEventMouseDown, x, y);
    check_mouse_at(doc, kEventMouseUp, x, y);
}

void check_freehand_stroke(canvas* doc, const std::vector<std::pair<double, double>>& p) {
    if (p.empty()) return;
    // The drags are injected back to back; with coalescing on, they could be merged and the stroke
    // would lose samples.
    SetMouseCoalescingEnabled(false);
    check_mouse_at(doc, kEventMouseDown, p[0].first, p[0].second);
    // A single point skips this loop and becomes a press and release in one place.
    for (size_t i = 1; i < p.size(); ++i)
        check_mouse_at(doc, kEventMouseDragged, p[i].first, p[i].second);
    check_mouse_at(doc, kEventMouseUp, p.back().first, p.back().second);
}
