#include "window/display/Monitors.h"

#include <algorithm>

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

namespace {

long overlap(const Rect& a, const Rect& b) {
    const long w = long(std::min(a.right, b.right)) - std::max(a.left, b.left);
    const long h = long(std::min(a.bottom, b.bottom)) - std::max(a.top, b.top);
    return w > 0 && h > 0 ? w * h : 0;
}

}  // namespace

Rect Monitors::findBestMonitor(const Rect& r) const {
    if (monitors_.empty()) return Rect{0, 0, 0, 0};
    Rect best = monitors_.front();
    long most = 0;
    for (const Rect& m : monitors_)
        if (const long a = overlap(m, r); a > most) {
            most = a;
            best = m;
        }
    return best;
}

bool Monitors::fitRectToScreen(Rect& r) const {
    const Rect m = findBestMonitor(r);
    short dh = 0, dv = 0;
    if (r.right > m.right)
        dh = short(m.right - r.right);
    else if (r.left < m.left)
        dh = short(m.left - r.left);
    if (r.bottom > m.bottom)
        dv = short(m.bottom - r.bottom);
    else if (r.top < m.top)
        dv = short(m.top - r.top);
    if (!dh && !dv) return false;
    r = {short(r.top + dv), short(r.left + dh), short(r.bottom + dv), short(r.right + dh)};
    return true;
}

float Monitors::getDPI(size_t index) const {
    const int width = monitors_[index].right - monitors_[index].left;
    return width < 1024 ? 72.0f : width < 1680 ? 96.0f : 120.0f;
}

float Monitors::getBaseUnit() {
    if (baseUnit_ <= 0.001f) baseUnit_ = 0.8f * float(GetMBarHeight());
    return baseUnit_;
}
