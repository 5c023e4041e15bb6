/*
 * Places windows on the active monitor or inside the drag limits, and answers small queries about
 * the mouse and stored window sizes. The moving functions measure the window's content area first,
 * and ignore a null window.
 */
#include "app/shell/DialogPlacement.h"

#include <algorithm>
#include <cstring>

#include "platform/core/MacMemory.h"
#include "platform/events/Events.h"
#include "platform/resources/Resources.h"
#include "window/display/Monitors.h"

Rect dragLimitRect = {0, 0, 0, 0};

namespace {
Rect drag_limits() {
    // An empty rectangle, as at start, means no limits are set, and the screen bounds stand in.
    if (dragLimitRect.bottom > dragLimitRect.top) return dragLimitRect;
    Rect r;
    GetScreenBounds(&r);
    return r;
}

void window_size(WindowRef window, short* width, short* height) {
    Rect r{0, 0, 0, 0};
    GetWindowBounds(window, kWindowContentRgn, &r);
    *width = short(r.right - r.left);
    *height = short(r.bottom - r.top);
}
}  // namespace

Point position_on_monitor(const Rect& monitor, short width, short height, short percent) {
    Point p;
    p.h = short(monitor.left + ((monitor.right - monitor.left) - width) / 2);
    // Multiplying before dividing keeps the precision: 33 percent of 600 free pixels is 19800 /
    // 100, or 198. The long holds the product.
    p.v = short(monitor.top + long(percent) * ((monitor.bottom - monitor.top) - height) / 100);
    return p;
}

void CenterWindow(WindowRef window) {
    if (!window) return;
    short w, h;
    window_size(window, &w, &h);
    const Point p = position_on_monitor(Monitors::instance().getActive(), w, h, 50);
    MoveWindow(window, p.h, p.v, true);
}

void SetWindowPositionClamped(WindowRef window, short h, short v) {
    if (!window) return;
    short w, ht;
    window_size(window, &w, &ht);
    const Rect limit = drag_limits();
    // The lower bound is applied last and so wins: a 1200-wide window with a right limit of 1000
    // gets -200 from min, then 0 from max.
    h = std::max<short>(0, std::min<short>(h, short(limit.right - w)));
    v = std::max<short>(GetMBarHeight(), std::min<short>(v, short(limit.bottom - ht)));
    MoveWindow(window, h, v, true);
}

void GetMouseScreenCoordinates(long& h, long& v) {
    Point p;
    GetGlobalMouse(&p);
    h = p.h;
    v = p.v;
}

void get_window_size(short id, short index, short* width, short* height) {
    *width = *height = 100;
    Handle h = GetResource(FOUR_CHAR_CODE("nrct"), id);
    if (!h) return;
    const Size size = GetHandleSize(h);
    // The list is in memory order (its flipper ran on loading). The count is the file's word:
    // the rectangle must lie within the resource as well.
    short count = 0;
    if (size >= 2) std::memcpy(&count, *h, 2);
    // Rectangle 2 needs 2 + 3 * 8 = 26 bytes, whatever the count says; otherwise the 100 by 100
    // set above stands.
    if (index >= 0 && index < count && 2 + Size(index + 1) * 8 <= size) {
        short r[4];
        std::memcpy(r, *h + 2 + Size(index) * 8, sizeof r);
        *height = short(r[2] - r[0]);
        *width = short(r[3] - r[1]);
    }
    ReleaseResource(h);
}
