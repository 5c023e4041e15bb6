/*
 * Draws a one-pixel-thick antialiased segment into a 32-bit picture, blending over the pixels
 * already there. LineTo cuts the segment to the clip in float, then steps along its longer axis in
 * 16.16, finding at each step the span the line covers across that axis. That span becomes up to
 * three coverages from 0 to 256, which are scaled by opacity, adjusted at the segment's two ends
 * and passed to cmix. Consecutive segments must be drawn in path order, each from the previous end
 * point, because the start and end pixels are weighted differently.
 */
#include "editing/text/CAALine.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr SInt64 kOne = 65536;

SInt64 To16(double v) { return SInt64(std::floor(v * 65536.0 + 0.5)); }
SInt64 Floor16(SInt64 v) { return v >> 16; }            // whole pixels
SInt64 Ceil16(SInt64 v) { return (v + 0xFFFF) >> 16; }  // whole pixels

// Cohen–Sutherland against the box, the two parameters moved with their points.
struct ClipPoint {
    float x, y, t;
};

// The comparisons are strict, so a point lying on a bound counts as inside; Clip needs this to
// finish once it has moved a point there.
int Code(const ClipPoint& p, float l, float t, float r, float b) {
    int c = 0;
    if (p.x > r) c |= 1;
    if (p.x < l) c |= 2;
    if (p.y > b) c |= 8;
    if (p.y < t) c |= 4;
    return c;
}

bool Clip(ClipPoint& a, ClipPoint& b, float l, float t, float r, float bottom) {
    int ca = Code(a, l, t, r, bottom), cb = Code(b, l, t, r, bottom);
    for (int round = 0; round < 8; ++round) {
        if (!(ca | cb)) return true;
        // A shared bit puts both ends beyond the same side, so nothing can cross the box.
        if (ca & cb) return false;
        ClipPoint& p = ca ? a : b;
        const ClipPoint& q = ca ? b : a;
        const int c = ca ? ca : cb;
        // Onto the first bound crossed, in the order left, right, bottom, top.
        auto onto_x = [&](float x) {
            if (q.x != p.x) {
                const float f = (x - p.x) / (q.x - p.x);
                p.y += (q.y - p.y) * f;
                p.t += (q.t - p.t) * f;
            }
            // Assigned exactly rather than interpolated, so rounding cannot leave the point
            // outside this bound.
            p.x = x;
        };
        auto onto_y = [&](float y) {
            if (q.y != p.y) {
                const float f = (y - p.y) / (q.y - p.y);
                p.x += (q.x - p.x) * f;
                p.t += (q.t - p.t) * f;
            }
            p.y = y;
        };
        if (c & 2) onto_x(l);
        else if (c & 1) onto_x(r);
        else if (c & 8) onto_y(bottom);
        else onto_y(t);
        (ca ? ca : cb) = Code(p, l, t, r, bottom);
    }
    return !(ca | cb);
}

}  // namespace

UInt32 CAALine::cmix(UInt32 colour, UInt32 pixel, long c) {
    // Multiplying by 257 stretches 0..255 to 0..65535. From 255 upward the result is exactly the
    // colour: 0 toward 255 gives (255 * 65535 + 32768) >> 16 = 255.
    const SInt64 d = c >= 256 ? 65535 : SInt64(c) * 257;
    // The picture's alpha byte is kept; only the three lower bytes are mixed.
    UInt32 out = pixel & 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        const SInt64 p = (pixel >> shift) & 0xFF, k = (colour >> shift) & 0xFF;
        // An arithmetic shift rounds a negative difference down, as it does a positive one.
        const SInt64 v = p + (((k - p) * d + 32768) >> 16);
        out |= UInt32(v & 0xFF) << shift;
    }
    return out;
}

void CAALine::LineTo(float x0, float y0, float x1, float y1, float opacity, unsigned long colour) {
    // Written as a negation so that a NaN opacity is rejected too.
    if (!fPicture || !fClip || !(opacity > 0)) return;
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return;
    if (x0 == x1 && y0 == y1) return;
    // Never beyond the picture itself, whatever the clip says.
    const SInt64 clipL = std::max<SInt64>(fClip->left, 0), clipT = std::max<SInt64>(fClip->top, 0);
    const SInt64 clipR = std::min<SInt64>(fClip->right, fPicture->Width());
    const SInt64 clipB = std::min<SInt64>(fClip->bottom, fPicture->Height());
    if (clipR <= clipL || clipB <= clipT) return;
    ClipPoint a{x0, y0, 0}, b{x1, y1, 1};
    // The two-pixel margin keeps a line whose centre runs just outside the clip but whose width
    // reaches into it.
    if (!Clip(a, b, float(fClip->left - 2), float(fClip->top - 2), float(fClip->right + 2),
              float(fClip->bottom + 2)))
        return;

    // Major axis: y for a mostly vertical segment (rows), x for a mostly horizontal one
    // (columns). The minor coordinate moves to the pixel centres' line.
    const bool columns = std::fabs(a.x - b.x) > std::fabs(a.y - b.y);
    float ma0 = columns ? a.x : a.y, mi0 = columns ? a.y : a.x;
    float ma1 = columns ? b.x : b.y, mi1 = columns ? b.y : b.x;
    float t0 = a.t, t1 = b.t;
    mi0 += 0.5f, mi1 += 0.5f;
    if (ma1 < ma0) std::swap(ma0, ma1), std::swap(mi0, mi1), std::swap(t0, t1);
    // Also guards the divisions by dMajor below.
    if (!(ma1 > ma0)) return;
    const bool forward = t1 > t0;
    const SInt64 majorLo = columns ? clipL : clipT, majorHi = columns ? clipR : clipB;
    const SInt64 minorLo = columns ? clipT : clipL, minorHi = columns ? clipB : clipR;

    const double dMajor = double(ma1) - ma0, dMinor = double(mi1) - mi0;
    double hw = 0.5;
    // Half the thickness measured along the minor axis, so a slanted line stays one pixel thick
    // across its own direction: 0.5 when level, about 0.707 at 45 degrees.
    if (mi0 != mi1) hw = std::max(0.5, 0.5 * std::sqrt(dMajor * dMajor + dMinor * dMinor) / dMajor);
    const SInt64 A0 = To16(ma0), A1 = To16(ma1), B0 = To16(mi0);
    const SInt64 slope = To16(dMinor / dMajor), HW = To16(hw);
    const SInt64 firstRow = Floor16(A0), lastRow = Ceil16(A1) - 1;
    // Only the loop range is clamped. firstRow and lastRow keep the segment's own ends, so a row
    // cut by the clip gets no end weighting.
    const SInt64 from = std::max(majorLo, firstRow), to = std::min(majorHi, lastRow + 1);
    if (to <= from) return;

    auto centre = [&](SInt64 row) { return B0 + ((slope * ((row << 16) - A0)) >> 16); };
    // Whether any pixel of the rows falls outside the clip across the line.
    const SInt64 m0 = centre(from), m1 = centre(to - 1);
    const SInt64 lo = Floor16(std::min(m0, m1) - HW), hi = Ceil16(std::max(m0, m1) + HW);
    if (hi <= minorLo || lo >= minorHi) return;
    const bool test = lo < minorLo || hi > minorHi;

    const SInt64 gFirst = (((firstRow + 1) << 16) - A0) >> 8;  // 1/256 of the first row below y0
    // For a segment from 2.25 to 5.5 the rows are 2 to 5, gFirst is 192 and gLast is 128.
    const SInt64 gLast = (A1 - ((lastRow + 1) << 16) + kOne) >> 8;
    const long op = long(opacity);
    const bool scaled = opacity <= 65536.0f;
    const UInt32 col = UInt32(colour);

    for (SInt64 row = from; row < to; ++row) {
        const SInt64 m = centre(row);
        const SInt64 left = m - HW, right = m + HW;
        const SInt64 first = Floor16(left), count = Ceil16(right) - first;
        // Shifting by 9 gives the covered part of the edge pixel in 1/128, so doubling it below
        // makes a full pixel 256.
        const SInt64 fL = (((first + 1) << 16) - left) >> 9;
        const SInt64 fR = (right - (Ceil16(right) << 16) + kOne) >> 9;
        SInt64 c[3] = {0, 0, 0};
        if (count <= 1) {
            c[0] = 2 * fL;
        } else if (count == 2) {
            c[0] = 2 * fL, c[1] = 2 * fR;
        } else {
            c[0] = fL, c[1] = std::min<SInt64>(255, (right - left) >> 8), c[2] = fR;
        }
        const int n = int(std::min<SInt64>(count, 3));
        for (int i = 0; i < n; ++i) {
            // Opacity goes in before the end weighting, because join works from the coverage
            // really composited.
            if (scaled) c[i] = (c[i] * op) >> 16;
            // The ends: the start joins a previous segment's end pixel without darkening it
            // twice; the other end keeps only its part of the row.
            auto join = [&](SInt64 g) {
                // Assumes the previous segment left c * (256 - g) / 256 here and picks the
                // coverage that brings the total back to c. With c = 128 and g = 128, l is 192, k
                // is 170 and c becomes 85; over the earlier 64 that gives about 128, where a plain
                // half would fall short.
                const SInt64 l = 256 - c[i] * (256 - g) / 256;
                // l reaches 0 when c is 256 and g is 0, which would otherwise divide by zero.
                const SInt64 k = l == 0 ? 256 : g * (65536 / l) / 256;
                c[i] = c[i] * k / 256;
            };
            auto part = [&](SInt64 g) { c[i] = c[i] * g / 256; };
            if (row == firstRow) forward ? join(gFirst) : part(gFirst);
            if (row == lastRow) forward ? part(gLast) : join(gLast);
        }
        for (int i = 0; i < n; ++i) {
            const SInt64 minor = first + i;
            if (test && (minor < minorLo || minor >= minorHi)) continue;
            const short x = short(columns ? row : minor), y = short(columns ? minor : row);
            CPixel& p = fPicture->RowPointer(y)[x];
            p.Put(cmix(col, p.Get(), long(c[i])));
        }
    }
}
