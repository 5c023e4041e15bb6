/*
 * Rasterises tapered segments into the one current target, a preview buffer or a coverage mask. A
 * start call sets the target; render_line then draws a segment's first cap and stores the rest,
 * which render_line_end draws, and end_line_rendering clears both. The cap and body routines clip
 * a box, walk it through each_row and pass each pixel's relative depth to cover, which keeps the
 * larger coverage. The profile table outlives a rendering and shapes mask coverage only.
 */
#include "effects/generative/TaperedLines.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "LumivarRIPLib/Source/ColorConversions.h"
#include "LumivarRIPLib/Source/RIPCalls.h"

namespace {

// The default value has no rows or columns, so clip_box rejects every box while no rendering is
// active. The pixel buffer and the mask belong to the caller and must last until the rendering
// ends; only the row buffer is owned here.
struct Target {
    short rows = 0, cols = 0;
    bool preview = false;
    UInt32* pixels = nullptr;  // the preview buffer
    UInt32 colour = 0;
    IPictureDatabase* mask = nullptr;
    std::unique_ptr<UInt32[]> line;  // one row span of the mask
};
Target gTarget;

std::unique_ptr<UInt8[]> gProfile;
// -1 matches no profile kind, so the first request is never mistaken for a table already built.
short gProfileKind = -1;

// What render_line leaves for render_line_end; dir is the unit vector from p1 towards p2.
struct Pending {
    bool waiting = false;
    FixedPoint p1, p2, dir;
    SInt32 hw1 = 0, hw2 = 0;
};
Pending gPending;

constexpr double kFix = 65536.0;

// Out-of-range doubles would be undefined as integers; the box arithmetic wraps at 16 bits.
short to_short(double v) {
    if (!(v == v)) return 0;
    v = std::clamp(v, -2147483648.0, 2147483647.0);
    return short(SInt32(v));
}

// The floor of half a pixel keeps hairlines visible and the divisions by the radius defined.
double radius_of(SInt32 hw, bool hard) {
    double r = hw / kFix;
    if (hard) r += 0.5;
    return std::max(r, 0.5);
}

// Sets one pixel's coverage from its depth b (1 in the middle, 0 at the edge) and the local
// radius w; the larger coverage stays.
inline void cover(UInt32& px, double b, double w, bool hard) {
    bool full = false;
    // b * w is the distance from the edge in pixels, so a hard edge is full from one pixel inwards
    // and ramps only across the outermost one. With w = 4, b = 0.5 is full, while b = 0.125
    // becomes 0.5.
    if (hard) {
        if (b >= 1 / w)
            full = true;
        else
            b *= w;
    }
    const UInt32 had = px >> 24;
    if (gTarget.preview) {
        if (full) {
            px = 0xFF000000u | (gTarget.colour & 0x00FFFFFFu);
            return;
        }
        const int v = dround(b * 255);
        // The colour is mixed afresh from white, not from the pixel's present colour, so overlaps
        // cannot build up. The factor 257 widens 0..255 to the full 16 bits: 255 * 257 = 65535.
        if (v > int(had))
            px = UInt32(v) << 24 |
                 (mix_colors(0x00FFFFFFu, gTarget.colour, UInt16(v * 257)) & 0x00FFFFFFu);
        return;
    }
    int v = 255;
    if (!full) {
        v = gProfile ? gProfile[size_t(std::clamp<int>(dround(b * 4096), 0, 4096))]
                     : dround(b * 255);
    }
    // Only the top byte changes; whatever the mask holds in the low 24 bits is kept.
    if (v > int(had)) px = (px & 0x00FFFFFFu) | UInt32(v) << 24;
}

// A clipped box of rows [top, bottom) and columns [left, right).
bool clip_box(double top, double left, double bottom, double right, Rect* box) {
    // Floor and ceiling widen the box to whole pixels, and the early test drops boxes wholly
    // outside before clamping.
    const short t = dfloor(top), l = dfloor(left), b = dceiling(bottom), r = dceiling(right);
    if (b <= 0 || r <= 0 || t >= gTarget.rows || l >= gTarget.cols) return false;
    box->top = std::max<short>(t, 0);
    box->left = std::max<short>(l, 0);
    box->bottom = std::min<short>(b, gTarget.rows);
    box->right = std::min<short>(r, gTarget.cols);
    return box->bottom > box->top && box->right > box->left;
}

// Hands each row of the box to visit(row, pixels of columns left..right-1), read and written
// through the row buffer for the mask target.
template <class Visit>
void each_row(const Rect& box, Visit visit) {
    // The box must come from clip_box: its width then fits the row buffer, which holds one full
    // target row.
    const short width = short(box.right - box.left);
    for (short r = box.top; r < box.bottom; ++r) {
        if (gTarget.preview) {
            visit(r, gTarget.pixels + size_t(r) * size_t(gTarget.cols) + box.left);
        } else {
            UInt32* line = gTarget.line.get();
            RIP_pb_get(gTarget.mask, r, box.left, width, line);
            visit(r, line);
            RIP_pb_put(gTarget.mask, r, box.left, width, line);
        }
    }
}

void unite(Rect* into, const Rect& r, bool had) {
    if (!had) {
        *into = r;
        return;
    }
    into->top = std::min(into->top, r.top);
    into->left = std::min(into->left, r.left);
    into->bottom = std::max(into->bottom, r.bottom);
    into->right = std::max(into->right, r.right);
}

}  // namespace

// A coverage of 127.5 becomes 127, and -2.5 becomes -2.
short dround(double v) {
    // Halves go toward zero.
    return to_short(v >= 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5));
}
short dfloor(double v) { return to_short(std::floor(v)); }
short dceiling(double v) { return to_short(std::ceil(v)); }

bool start_preview_line_rendering(UInt32* buffer, short rows, short cols, UInt32 colour) {
    // Assigning a fresh Target also frees the row buffer of an earlier mask rendering.
    gTarget = Target{};
    gTarget.preview = true;
    gTarget.pixels = buffer;
    gTarget.rows = std::max<short>(rows, 0);
    gTarget.cols = std::max<short>(cols, 0);
    gTarget.colour = colour;
    std::fill(buffer, buffer + size_t(gTarget.rows) * size_t(gTarget.cols), 0x00FFFFFFu);
    gPending.waiting = false;
    return true;
}

bool start_picture_line_rendering(IPictureDatabase* mask, short rows, short cols,
                                  short profile_kind) {
    gTarget = Target{};
    gTarget.mask = mask;
    gTarget.rows = std::max<short>(rows, 0);
    gTarget.cols = std::max<short>(cols, 0);
    gTarget.line.reset(new (std::nothrow) UInt32[size_t(std::max<short>(gTarget.cols, 1))]);
    gPending.waiting = false;
    // On failure the target is left empty, so later cap and body calls are clipped away instead of
    // reaching a null pointer.
    if (!gTarget.line || !mask) {
        gTarget = Target{};
        return false;
    }
    compute_profile_table(profile_kind);
    return true;
}

void end_line_rendering() {
    gTarget = Target{};
    gPending.waiting = false;
}

void compute_profile_table(short kind) {
    if (kind < 1 || kind > 6) return;
    // Without a table, cover falls back to linear coverage.
    if (kind == 3 || kind > 4) {
        gProfile.reset();
        gProfileKind = kind;
        return;
    }
    if (gProfile && gProfileKind == kind) return;
    if (!gProfile) {
        gProfile.reset(new (std::nothrow) UInt8[4097]);
        // A failed allocation is not reported; drawing goes on with linear coverage.
        if (!gProfile) return;
    }
    // The 4097 entries let 16 * i run from 0 to 65536, so depth 1 has an entry of its own. In the
    // middle, i = 2048, kind 1 gives 64, kind 2 gives 128 and kind 4 gives 191.
    for (SInt64 i = 0; i <= 4096; ++i) {
        const SInt64 X = 16 * i;
        SInt64 e = 0;
        if (kind == 1) {
            const SInt64 s = X * X / 65536;
            e = (s * 255 + 0x8000) >> 16;
        } else if (kind == 2) {
            const SInt64 s = X * X / 65536, t = s * X / 65536;
            e = ((3 * s - 2 * t) * 255 + 0x8000) >> 16;
        } else {
            const SInt64 Y = 65536 - 16 * i, s = Y * Y / 65536;
            e = (0xFF8000 - s * 255) >> 16;
        }
        gProfile[size_t(i)] = UInt8(std::clamp<SInt64>(e, 0, 255));
    }
    gProfileKind = kind;
}

int profile_entry(int i) { return gProfile ? gProfile[size_t(std::clamp(i, 0, 4096))] : -1; }

bool render_half_circle(FixedPoint centre, SInt32 hw, FixedPoint direction, Rect* out, bool hard) {
    const double cx = centre.x / kFix, cy = centre.y / kFix, r = radius_of(hw, hard);
    const double dx = direction.x / kFix, dy = direction.y / kFix;
    // The box starts from the ends of the flat side, at right angles to the direction, and then
    // grows by the full radius only on the sides the cap faces.
    double left = std::min({cx, cx + r * dy, cx - r * dy}),
           right = std::max({cx, cx + r * dy, cx - r * dy});
    double top = std::min({cy, cy + r * dx, cy - r * dx}),
           bottom = std::max({cy, cy + r * dx, cy - r * dx});
    if (dx > 0)
        right = std::max(right, cx + r);
    else
        left = std::min(left, cx - r);
    if (dy > 0)
        bottom = std::max(bottom, cy + r);
    else
        top = std::min(top, cy - r);
    Rect box;
    if (!clip_box(top, left, bottom, right, &box)) return false;
    const double inv_r2 = 1 / (r * r);
    each_row(box, [&](short row, UInt32* px) {
        const double ox = box.left - cx, oy = row - cy;
        double s = dx * ox + dy * oy;
        double d2 = ox * ox + oy * oy, step = 2 * ox + 1;  // (c - cx)² and its change per column
        for (short c = box.left; c < box.right; ++c, ++px) {
            const double q = d2 * inv_r2;
            // s is the projection on the direction, so s >= 0 keeps the facing half. Comparing
            // squares first spares the square root for pixels outside the disc.
            if (s >= 0 && q < 1) cover(*px, 1 - std::sqrt(q), r, hard);
            s += dx;
            // Squares are updated by differences: from ox = -2, d2 runs 4, 1, 0 as step runs -3,
            // -1, 1.
            d2 += step;
            step += 2;
        }
    });
    if (out) *out = box;
    return true;
}

bool render_line_interior(FixedPoint p1, FixedPoint p2, FixedPoint dir1, FixedPoint dir2,
                          SInt32 hw1, SInt32 hw2, Rect* out, bool hard) {
    const double x1 = p1.x / kFix, y1 = p1.y / kFix, x2 = p2.x / kFix, y2 = p2.y / kFix;
    const double r1 = radius_of(hw1, hard), r2 = radius_of(hw2, hard);
    Rect box;
    if (!clip_box(std::min(y1 - r1, y2 - r2), std::min(x1 - r1, x2 - r2),
                  std::max(y1 + r1, y2 + r2), std::max(x1 + r1, x2 + r2), &box))
        return false;
    const double S = x2 - x1, U = y2 - y1, L2 = S * S + U * U, L = std::sqrt(L2);
    // With coinciding ends only the box is reported, since the code below divides by the length.
    if (L2 == 0) {
        if (out) *out = box;
        return true;
    }
    const double t1x = dir1.x / kFix, t1y = dir1.y / kFix, t2x = dir2.x / kFix, t2y = dir2.y / kFix;
    // along is a dot product with the unnormalised segment and runs from 0 to L2, so dividing by
    // L2 takes w from r1 to r2. From (0,0) to (10,0) with radii 4 and 2, column 5 has along = 50
    // and w = 3; one row off the axis the depth is 2/3.
    const double taper = (r2 - r1) / L2;
    each_row(box, [&](short row, UInt32* px) {
        const double X = box.left - x1, Y = row - y1, X2 = box.left - x2, Y2 = row - y2;
        // Each term is linear in the column, so it steps by a constant.
        double along = X * S + Y * U, along2 = X2 * S + Y2 * U;
        double across = (Y * S - X * U) / L;
        double e1 = t1x * X + t1y * Y, e2 = t2x * X2 + t2y * Y2;
        const double d_across = -U / L;
        for (short c = box.left; c < box.right; ++c, ++px) {
            // The first two tests keep the pixel between the ends; e1 and e2 cut the ends along
            // dir1 and dir2, which may differ from the segment's own direction.
            if (along >= 0 && along2 <= 0 && e1 >= 0 && e2 <= 0) {
                const double w = r1 + along * taper, d = std::fabs(across);
                if (d < w) cover(*px, 1 - d / w, w, hard);
            }
            along += S;
            along2 += S;
            across += d_across;
            e1 += t1x;
            e2 += t2x;
        }
    });
    if (out) *out = box;
    return true;
}

bool render_line(FixedPoint p1, FixedPoint p2, SInt32 hw1, SInt32 hw2, Rect* out, bool hard) {
    // Starting a new segment drops one still pending, so its body and end cap would never be
    // drawn.
    gPending.waiting = false;
    if (p1.x == p2.x && p1.y == p2.y) return false;
    // Widening to double before subtracting keeps far-apart points from overflowing 32 bits.
    const double sx = (double(p2.x) - p1.x) / kFix, sy = (double(p2.y) - p1.y) / kFix;
    const double len = std::sqrt(sx * sx + sy * sy);
    const double ux = sx / len, uy = sy / len;
    const FixedPoint u{SInt32(std::trunc(ux * kFix + 0.5)), SInt32(std::trunc(uy * kFix + 0.5))};
    const bool drew = render_half_circle(p1, hw1, FixedPoint{-u.x, -u.y}, out, hard);
    // Stored even when the cap missed the target, because the body or the far cap may still reach
    // it.
    gPending = {true, p1, p2, u, hw1, hw2};
    return drew;
}

bool render_line_end(Rect* out, bool hard) {
    if (!gPending.waiting) return false;
    gPending.waiting = false;
    const Pending& s = gPending;
    Rect body{}, cap{};
    const bool a = render_line_interior(s.p1, s.p2, s.dir, s.dir, s.hw1, s.hw2, &body, hard);
    const bool b = render_half_circle(s.p2, s.hw2, s.dir, &cap, hard);
    // The body's box spans the full radius around p1, so it also takes in the start cap drawn
    // earlier.
    if (out && a) *out = body;
    if (out && b) unite(out, cap, a);
    return a || b;
}

// Uses the same bounds as render_line_interior but touches neither pixels nor the pending segment,
// so it can be called without disturbing a segment in progress.
bool render_line_rect(FixedPoint p1, FixedPoint p2, SInt32 hw1, SInt32 hw2, Rect* out, bool hard) {
    const double x1 = p1.x / kFix, y1 = p1.y / kFix, x2 = p2.x / kFix, y2 = p2.y / kFix;
    const double r1 = radius_of(hw1, hard), r2 = radius_of(hw2, hard);
    const short top = dfloor(std::min(y1 - r1, y2 - r2)),
                bottom = dceiling(std::max(y1 + r1, y2 + r2));
    const short left = dfloor(std::min(x1 - r1, x2 - r2)),
                right = dceiling(std::max(x1 + r1, x2 + r2));
    if (bottom <= 0 || right <= 0 || top >= gTarget.rows || left >= gTarget.cols) return false;
    if (out) {
        out->top = std::max<short>(top, 0);
        out->left = std::max<short>(left, 0);
        out->bottom = std::min<short>(bottom, gTarget.rows);
        out->right = std::min<short>(right, gTarget.cols);
    }
    return true;
}
