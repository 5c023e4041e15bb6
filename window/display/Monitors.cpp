/*
 * Keeps a list of screen rectangles and moves window rectangles so that they stay in reach. The
 * list starts empty: recalculate fills it, and getActive and ensureVisible do so on their way,
 * while the const methods work with what is there. ensureVisible tests against the desktop region,
 * fitRectToScreen against the single best monitor.
 */
#include "window/display/Monitors.h"

#include <algorithm>
#include <memory>

#include "platform/qd/QDRegions.h"
#include "platform/ui/MacWindows.h"
#include "window/document/EditArea.h"
#include "window/objects/WindowObjects.h"

namespace {

std::unique_ptr<Monitors>& singleton() {
    static std::unique_ptr<Monitors> m;
    return m;
}

// The area shared by a and b, computed as long because a product such as 1440 * 900 does not fit
// the 16 bits of a Rect's fields. Rectangles that are apart or merely touch give 0.
long overlap(const Rect& a, const Rect& b) {
    const long w = long(std::min(a.right, b.right)) - std::max(a.left, b.left);
    const long h = long(std::min(a.bottom, b.bottom)) - std::max(a.top, b.top);
    return w > 0 && h > 0 ? w * h : 0;
}

Rect offset(const Rect& r, int dh, int dv) {
    return Rect{short(r.top + dv), short(r.left + dh), short(r.bottom + dv), short(r.right + dh)};
}

Rect desktop_bounds() {
    Rect b{0, 0, 0, 0};
    GetRegionBounds(GetGrayRgn(), &b);
    return b;
}

}  // namespace

Monitors& Monitors::instance() {
    auto& m = singleton();
    if (!m) m.reset(new Monitors);
    return *m;
}

// References from an earlier instance() are dead after this; the next call makes a new object with
// an empty list.
void Monitors::finalize() { singleton().reset(); }

// Appends to the list, so recalculate clears it first.
void Monitors::find_monitor_rects() {
    // One screen: the main one, less the menu bar.
    Rect main{0, 0, 0, 0};
    GetAvailableWindowPositioningBounds(nullptr, &main);
    items_.push_back(main);
    main_region_ = main;
    main_index_ = 0;
}

void Monitors::recalculate() {
    items_.clear();
    find_monitor_rects();
    dragLimitRect = desktop_bounds();
}

void Monitors::ensure_items() {
    if (items_.empty()) recalculate();
}

Rect Monitors::getActive() {
    // The screen's size can change under the program (the screen window resized): read it.
    recalculate();
    if (LmvrEditArea* area = LmvrEditArea::GetCurrent()) {
        Rect s;
        if (GetWindowBounds(area->GetWindow(), kWindowStructureRgn, &s) == noErr)
            return findBestMonitor(s);
    }
    return items_.front();
}

Rect Monitors::getMain(bool whole) const {
    if (whole) return main_region_;
    return main_index_ < items_.size() ? items_[main_index_] : Rect{0, 0, 0, 0};
}

bool Monitors::ensureVisible(Rect& r, bool whole) {
    ensure_items();
    RgnHandle rect = NewRgn(), seen = NewRgn(), hidden = NewRgn();
    RectRgn(rect, &r);
    SectRgn(rect, GetGrayRgn(), seen);
    // With whole set, the part on the desktop must equal r; without it, any overlap is enough.
    const bool visible = whole ? EqualRgn(seen, rect) : !EmptyRgn(seen);
    int dh = 0, dv = 0;
    if (!visible) {
        // A hidden strip along one edge moves r by the strip's thickness. If r spans 0 to 100 and
        // the desktop starts at 22, the strip is 0 to 22 and dv is 22.
        DiffRgn(rect, seen, hidden);
        Rect h;
        GetRegionBounds(hidden, &h);
        if (h.top == r.top && h.bottom < r.bottom)
            dv = h.bottom - h.top;
        else if (h.top > r.top && h.bottom == r.bottom)
            dv = -(h.bottom - h.top);
        if (h.left == r.left && h.right < r.right)
            dh = h.right - h.left;
        else if (h.left > r.left && h.right == r.right)
            dh = -(h.right - h.left);
        // When r is entirely off the desktop, the hidden part equals r and no strip was found, so
        // r is moved by the desktop's edges. With a right edge at 1440, an r from 1500 to 1700
        // gets dh = -260 and lands at 1240 to 1440.
        if (dh == 0 && dv == 0) {
            const Rect d = desktop_bounds();
            if (r.top < d.top) dv = d.top - r.top;
            if (r.bottom > d.bottom) dv = d.bottom - r.bottom;
            if (r.left < d.left) dh = d.left - r.left;
            if (r.right > d.right) dh = d.right - r.right;
        }
        r = offset(r, dh, dv);
    }
    DisposeRgn(rect);
    DisposeRgn(seen);
    DisposeRgn(hidden);
    return !visible;
}

Rect Monitors::findBestMonitor(const Rect& r) const {
    if (items_.empty()) return Rect{0, 0, 0, 0};
    Rect best = items_.front();
    // Starting at 0 and asking for strictly more keeps the first monitor on a tie or when nothing
    // overlaps.
    long most = 0;
    for (const Rect& m : items_)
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
    r = offset(r, dh, dv);
    return true;
}

bool Monitors::queryDPI(float* horizontal, float* vertical) {
    (void)horizontal;
    (void)vertical;
    return false;
}

float Monitors::getDPI(size_t index) const {
    float h = 0, v = 0;
    if (queryDPI(&h, &v)) return std::max(h, v);
    return estimateDPI(index);
}

float Monitors::estimateDPI(size_t index) const {
    // No screen to estimate from: the resolution layouts are drawn for.
    if (index >= items_.size()) return 96.0f;
    // A width of exactly 1024 already gives 96, and one of exactly 1680 gives 120.
    const int width = items_[index].right - items_[index].left;
    // The user-interface scale factor of the screen here is 1.
    return width < 1024 ? 72.0f : width < 1680 ? 96.0f : 120.0f;
}

float Monitors::getBaseUnit() {
    // A value near 0 means not computed yet. A menu bar 20 high gives 16; a height of 0 is not
    // kept, and the next call reads it again.
    if (baseUnit_ <= 0.001f) baseUnit_ = 0.8f * float(GetMBarHeight());
    return baseUnit_;
}
