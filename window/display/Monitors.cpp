#include "window/display/Monitors.h"

#include "platform/ui/MacWindows.h"

Monitors& Monitors::instance() {
    static Monitors m;
    return m;
}

void Monitors::recalculate() {
    Rect screen;
    GetScreenBounds(&screen);
    monitors_.assign(1, screen);
}

Rect Monitors::getActive() {
    recalculate();
    return monitors_.front();
}

bool Monitors::ensureVisible(Rect& r, bool) {
    const Rect m = getActive();
    const short h = r.right - r.left, v = r.bottom - r.top;
    short dh = 0, dv = 0;
    if (r.right > m.right) dh = short(m.right - r.right);
    if (r.left + dh < m.left) dh = short(m.left - r.left);
    if (r.bottom > m.bottom) dv = short(m.bottom - r.bottom);
    if (r.top + dv < m.top) dv = short(m.top - r.top);
    if (!dh && !dv) return false;
    r.left = short(r.left + dh);
    r.right = short(r.left + h);
    r.top = short(r.top + dv);
    r.bottom = short(r.top + v);
    return true;
}
