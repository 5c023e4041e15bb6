#include "core/KVRect.h"

#include <algorithm>
#include <cmath>

namespace {

// Coordinate sums wrap in 32 bits, as the rest of the library's integer arithmetic does.
inline SInt32 wrapAdd(SInt32 a, SInt32 b) { return SInt32(UInt32(a) + UInt32(b)); }
inline SInt32 wrapSub(SInt32 a, SInt32 b) { return SInt32(UInt32(a) - UInt32(b)); }
inline SInt32 half(SInt32 a, SInt32 b) { return wrapAdd(a, b) / 2; }

inline SInt32 toInt(double v) {
    return (v > -2147483649.0 && v < 2147483648.0) ? SInt32(v) : SInt32(0x80000000u);
}

}  // namespace

void TKVRect::SetEmpty() { left = top = right = bottom = 0; }

void TKVRect::SetInvalid() {
    left = top = 2147483647;
    right = bottom = -2147483647;
}

SInt32 TKVRect::GetArea() const {
    return SInt32(UInt32(wrapSub(bottom, top)) * UInt32(wrapSub(right, left)));
}

bool TKVRect::Equal(const TKVRect& r) const {
    return left == r.left && top == r.top && right == r.right && bottom == r.bottom;
}

bool TKVRect::EqualDimensions(const TKVRect& r) const {
    return wrapSub(right, left) == wrapSub(r.right, r.left) &&
           wrapSub(bottom, top) == wrapSub(r.bottom, r.top);
}

bool TKVRect::PtInside(const TKVPoint& p) const {
    return left <= p.x && p.x < right && top <= p.y && p.y < bottom;
}

TKVPoint TKVRect::PinPoint(const TKVPoint& p, TKVPoint& out) const {
    out = p;
    if (out.x < left) out.x = left;
    if (out.x > wrapSub(right, 1)) out.x = wrapSub(right, 1);
    if (out.y < top) out.y = top;
    if (out.y > wrapSub(bottom, 1)) out.y = wrapSub(bottom, 1);
    return out;
}

void TKVRect::PtToRect(const TKVPoint& a, const TKVPoint& b) {
    left = a.x < b.x ? a.x : b.x;
    right = a.x < b.x ? b.x : a.x;
    top = a.y < b.y ? a.y : b.y;
    bottom = a.y < b.y ? b.y : a.y;
}

bool TKVRect::RectInside(const TKVRect& o) const {
    if (Empty() || o.Empty()) return false;
    return o.top >= top && o.left >= left && o.bottom <= bottom && o.right <= right;
}

bool TKVRect::RectInRect(const TKVRect& o) const {
    return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
}

bool TKVRect::RectOverRect(const TKVRect& o) const { return RectInRect(o); }

bool TKVRect::Intersect(const TKVRect& o, bool emptyOnMiss) {
    if (!Empty()) {
        if (o.left > left) left = o.left;
        if (o.top > top) top = o.top;
        if (o.right < right) right = o.right;
        if (o.bottom < bottom) bottom = o.bottom;
        if (!Empty()) return true;
    }
    if (emptyOnMiss)
        SetEmpty();
    else
        SetInvalid();
    return false;
}

void TKVRect::Union(const TKVRect& o) {
    if (o.left < left) left = o.left;
    if (o.top < top) top = o.top;
    if (o.right > right) right = o.right;
    if (o.bottom > bottom) bottom = o.bottom;
}

void TKVRect::SafeUnion(const TKVRect& o) {
    if (Empty())
        *this = o;
    else if (!o.Empty())
        Union(o);
}

void TKVRect::UnionPt(const TKVPoint& p) {
    if (p.y < top) top = p.y;
    if (p.y > bottom) bottom = p.y;
    if (p.x < left) left = p.x;
    if (p.x > right) right = p.x;
}

void TKVRect::Inset(SInt32 dx, SInt32 dy) {
    left = wrapAdd(left, dx);
    top = wrapAdd(top, dy);
    right = wrapSub(right, dx);
    bottom = wrapSub(bottom, dy);
}

void TKVRect::Offset(SInt32 dx, SInt32 dy) {
    left = wrapAdd(left, dx);
    right = wrapAdd(right, dx);
    top = wrapAdd(top, dy);
    bottom = wrapAdd(bottom, dy);
}

TKVRect& TKVRect::operator+=(const TKVPoint& p) {
    Offset(p.x, p.y);
    return *this;
}

TKVRect& TKVRect::operator-=(const TKVPoint& p) {
    Offset(wrapSub(0, p.x), wrapSub(0, p.y));
    return *this;
}

TKVPoint TKVRect::GetCenter() const {
    // Arithmetic shifts: the centre rounds toward minus infinity.
    return {wrapAdd(left, right) >> 1, wrapAdd(top, bottom) >> 1};
}

TKVPoint TKVRect::TopCenter() const { return {half(left, right), top}; }
TKVPoint TKVRect::BottomCenter() const { return {half(left, right), bottom}; }
TKVPoint TKVRect::LeftCenter() const { return {left, half(top, bottom)}; }
TKVPoint TKVRect::RightCenter() const { return {right, half(top, bottom)}; }

void TKVRect::CenterInside(const TKVRect& o) {
    const SInt32 w = wrapSub(right, left), h = wrapSub(bottom, top);
    left = toInt((double(o.left) + double(o.right)) * 0.5 - w * 0.5);
    right = wrapAdd(left, w);
    bottom = toInt((double(o.top) + double(o.bottom)) * 0.5 + h * 0.5);
    top = wrapSub(bottom, h);
}

void TKVRect::Proportion(const TKVRect& o) {
    const double w = wrapSub(right, left), h = wrapSub(bottom, top);
    // An inside-out model counts as empty along that axis.
    const double ow = std::max(0.0, double(wrapSub(o.right, o.left)));
    const double oh = std::max(0.0, double(wrapSub(o.bottom, o.top)));
    if (!(ow > 0) && !(oh > 0)) return;  // a shapeless model gives no proportion
    // The tighter of the two axes decides, so the result fits whichever way either faces.
    double s = !(ow > 0) ? h / oh : !(oh > 0) ? w / ow : std::min(w / ow, h / oh);
    if (!(s > 0)) s = 0;  // no room: a point at the centre
    top = toInt((h - s * oh) * 0.5);
    left = toInt((w - s * ow) * 0.5);
    bottom = toInt(s * oh + top);
    right = toInt(s * ow + left);
}

void TKVRect::Scale(float f) {
    auto scale = [f](SInt32 v) { return toInt(std::floor(double(float(v) * f) + 0.5)); };
    left = scale(left);
    top = scale(top);
    right = scale(right);
    bottom = scale(bottom);
}
