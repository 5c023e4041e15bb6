// Shapes for tests, in whole pixels: polygons of straight segments, open or closed, ovals of four
// cubic segments, and compound shapes from them.
#pragma once

#include <cmath>
#include <utility>
#include <vector>

#include "editing/shapes/ShapePoints.h"

namespace shape_maker {

constexpr SInt32 kOne = 65536;

inline BPoint Px(double x, double y) {
    return {SInt32(std::lround(x * kOne)), SInt32(std::lround(y * kOne))};
}

// Records from anchor to anchor; every segment is a curve but the last of an open outline.
inline shape* FromRecords(std::vector<control_point> records, bool open) {
    shape* s = allocate_shape(kShapeDrawn, 0);
    const short n = short(records.size());
    if (allocate_shape_points(s, n) != 0) return s;
    control_point* cp = shape_points(s);
    for (short i = 0; i < n; ++i) {
        cp[i] = records[size_t(i)];
        cp[i].flags |= kCPCurve;
    }
    if (open) {
        s->flags |= kShapeOpen;
        cp[n - 1].flags &= ~kCPSegmentKind;
    }
    refresh_closing_record(s);
    return s;
}

// Straight segments: each handle lies on its anchor, every anchor a corner.
inline shape* Polygon(const std::vector<std::pair<double, double>>& at, bool open = false) {
    std::vector<control_point> r;
    for (size_t i = 0; i < at.size(); ++i) {
        const auto& next = at[(i + 1) % at.size()];
        const BPoint a = Px(at[i].first, at[i].second);
        r.push_back({kCPCorner, a, a, Px(next.first, next.second), {0, 0, 0}});
    }
    return FromRecords(r, open);
}

// Anchors at the right, bottom, left and top of the ellipse, in that order.
inline shape* Oval(double cx, double cy, double rx, double ry) {
    const double k = 0.5523;
    const double ax[4] = {cx + rx, cx, cx - rx, cx}, ay[4] = {cy, cy + ry, cy, cy - ry};
    // The tangent at each anchor, in the direction of travel.
    const double tx[4] = {0, -rx, 0, rx}, ty[4] = {ry, 0, -ry, 0};
    std::vector<control_point> r;
    for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) % 4;
        r.push_back({0, Px(ax[i], ay[i]), Px(ax[i] + k * tx[i], ay[i] + k * ty[i]),
                     Px(ax[j] - k * tx[j], ay[j] - k * ty[j]), {0, 0, 0}});
    }
    return FromRecords(r, false);
}

inline shape* WithMember(shape* outer, shape* member) {
    insqueue(outer->members.previous, &member->link);
    return outer;
}

}  // namespace shape_maker
