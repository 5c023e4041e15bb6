/*
 * Draws burnt, torn or bevelled edges along the border between a picture's visible and fully
 * transparent pixels, reading and writing pixels through an edge_io. do_edge_effect turns the
 * record into edge_params, then has a renderer allocate, load and render, in that order. Shaping
 * follows outlines in a map of pixel corners: Burn and Tear press a stamp into a depth per pixel,
 * while Bevel Edge gathers points whose distances become a height per corner. A blend, or the
 * lighting, then recolours the pixels. Random numbers come from one seeded sequence, so the order
 * of the draws decides the shape.
 */
#include "plugins/builtin/BurnAndTear/EdgeEffect.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <tuple>

#include "core/CRandom.h"
#include "core/VectorClones.h"

namespace edge_layers {

// Packs four characters into 32 bits, the first in the highest byte, so "PARM" becomes 0x5041524D.
// The array has five places because a literal brings its closing zero. The casts through uint8_t
// keep a character above 127 from spreading its sign over the higher bytes.
edge_err edge_code(const char (&s)[5]) {
    return edge_err((uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) |
                    (uint32_t(uint8_t(s[2])) << 8) | uint32_t(uint8_t(s[3])));
}

trig_tables::trig_tables() {
    float s = 0.0f, c = 1.0f;
    // Sine and cosine of one degree. The angle-sum rules in the loop use them to turn (c, s) one
    // degree further at each pass.
    const float s1 = 0.0174524f, c1 = 0.9998477f;
    sinD[0] = 0.0f;
    cosD[0] = 1.0f;
    // The recurrence stops at 45 degrees, which leaves rounding errors few steps to build up in;
    // the rest of the circle is mirrored from these entries.
    for (int d = 1; d <= 45; ++d) {
        const float ns = s * c1 + c * s1, nc = c * c1 - s * s1;
        s = ns;
        c = nc;
        sinD[d] = s;
        cosD[d] = c;
    }
    // This loop and the next two read entries that earlier loops have finished, so their order
    // matters. Mirroring also makes the zeros exact: cosD[90] is copied from sinD[0], and
    // cosD[270] from cosD[90], which tan_of depends on.
    for (int d = 46; d <= 90; ++d) sinD[d] = cosD[90 - d], cosD[d] = sinD[90 - d];
    for (int d = 91; d <= 180; ++d) sinD[d] = sinD[180 - d], cosD[d] = -cosD[180 - d];
    for (int d = 181; d <= 360; ++d) sinD[d] = -sinD[360 - d], cosD[d] = cosD[360 - d];
}

// Built at first use and shared from then on; the language initialises a function's static once,
// even if several threads arrive together.
const trig_tables& trig() {
    static const trig_tables t;
    return t;
}

namespace {

// Ceiling on the outlines taken from one picture, so that a picture of countless specks still ends
// in bounded time.
constexpr int kMostOutlines = 1000;

// Rounds 16.16 fixed point to whole degrees, halves going up: 1.5 is 98304, plus 32768 is 131072,
// shifted gives 2, while -1.5 gives -1. The sum is made in 64 bits because adding the half could
// overflow near the largest int32_t.
int round_degrees(int32_t fixed) { return int((int64_t(fixed) + 32768) >> 16); }
// A NaN comes out as lo, because std::max returns its first argument unless the second compares
// greater. Values read as reals from the record therefore end up inside their range whatever their
// bits were.
float clampf(double v, double lo, double hi) { return float(std::min(hi, std::max(lo, v))); }
// A float made an integer without overflow (far corners of a branch).
int to_int(double v) { return int(std::max(-1.0e6, std::min(1.0e6, v))); }
// Where the table's cosine is exactly 0, as at 90 and 270 degrees, the answer is 0 and not an
// infinity, so the bevel coefficients built from it stay finite.
float tan_of(int a) {
    const trig_tables& t = trig();
    const float c = t.cos_of(a);
    return c == 0.0f ? 0.0f : t.sin_of(a) / c;
}

// The rough edge's own generator, started from the record's seed at every render so that the
// same record always draws the same edge: the minimal standard generator, 16 bits a draw.
struct edge_random {
    // Stays between 1 and 2147483646: the generator multiplies modulo 2147483647, so a state of 0
    // would repeat for ever.
    SInt32 state;
    explicit edge_random(int32_t seed) {
        // A remainder takes the sign of the seed, so the modulus is added and the remainder taken
        // again: a seed of -5 becomes 2147483642. A seed of 0 or 2147483647 gives 0 here, which
        // the next line replaces.
        const int64_t s = (int64_t(seed) % 2147483647 + 2147483647) % 2147483647;
        state = s == 0 ? 19088743 : SInt32(s);
    }
    // Drops the low 15 of the state's 31 bits, which leaves a whole number from 0 to 65535.
    double next16() {
        state = MinStdStep(state);
        return double((UInt32(state) >> 15) & 0xFFFF);
    }
    // Dividing by 65535 makes both ends reachable: a draw of 0 gives a, a draw of 65535 gives b.
    float random_float(float a, float b) {
        return float(double(a) + double(b - a) * next16() / 65535.0);
    }
    // Dividing by 65536 keeps the fraction below 1, so the result is 0 to n inclusive. With n at 0
    // the result is 0, but a draw is still used up and later values move on by one.
    long random_long(long n) { return long(next16() / 65536.0 * double(n + 1)); }
};

}  // namespace

// Divides by the larger side first, so that squaring cannot overflow, then finds the root of s = 1
// + r * r by Newton's method. For 3 and 4: r is 0.75, s is 1.5625, the first guess 1.28125 falls
// to 1.25, and 4 * 1.25 gives 5. Two zeros return early because r would be 0 / 0.
float hypotenuse_float(float x, float y) {
    const float a = std::fabs(x), b = std::fabs(y);
    if (a == 0.0f && b == 0.0f) return 0.0f;
    const float big = std::max(a, b), r = std::min(a, b) / big, s = r * r + 1.0f;
    // The mean of 1 and s is not below the root of s, so the guesses come down towards it.
    float e = 0.5f + 0.5f * s;
    for (int i = 0; i < 6; ++i) {
        const float next = (s / e + e) * 0.5f;
        // A guess that no longer falls has reached the limit of float precision, and the loop can
        // stop before its six rounds.
        if (!(next < e)) {
            e = next;
            break;
        }
        e = next;
    }
    return big * e;
}

// Turns the raw record into the numbers the renderer works with, clamped so that later code needs
// no range checks of its own. Lengths given as fractions are scaled by the longer side of the
// picture.
edge_params prepare_params(const edge_record& r, int base_rows, int base_cols, int pattern_rows, int pattern_cols) {
    const trig_tables& t = trig();
    edge_params p;
    p.kind = r.kind();
    // The geometry is the record's, kept within the picture it is drawn from: a record from a
    // file cannot ask for more.
    p.rows = std::min<int>(r.s16(kRows), base_rows);
    p.cols = std::min<int>(r.s16(kCols), base_cols);
    // At least 1 even for an empty or negative size, so that the margins below do not turn
    // negative; do_edge_effect turns such sizes away afterwards.
    p.size = std::max({p.rows, p.cols, 1});
    const bool bevel = p.kind == kBevel;
    // Margins within the dialog's ranges before they become radii and allocations.
    const float margin = clampf(r.real(kMargin), 0.0, 0.5);
    const float burn_margin = clampf(r.real(kBurnMargin), 0.0, 0.5);
    // A margin of 0.1 on a picture of 400 by 600 is 60 pixels, since size is the longer side.
    p.imarginPixels = margin * float(p.size);
    // With no margin the inverse is 0, so bevel_height_of_r is asked about r = 0 and the surface
    // comes out flat.
    p.invIMargin = p.imarginPixels > 0 ? 1.0f / p.imarginPixels : 0.0f;
    p.omarginPixels = burn_margin * float(p.size);
    p.jaggedness = clampf(r.real(kJaggedness), 0.0, 1.0);
    p.intensity = clampf(r.real(kStrength), 0.0, 2.0);
    // The share of the margin lying outside the outline. It is 0 for Burn and Tear, which keeps
    // their work area the size of the picture.
    p.overhang = bevel ? clampf(r.real(kOutsidePortion), 0.0, 1.0) : 0.0f;
    p.transition = clampf(r.real(kCliffPortion), 0.0, 1.0);
    p.height = clampf(r.real(kCliffHeight), -1.0, 1.0);
    p.scatter = clampf(r.real(kScatter), 0.0, 1.0);
    // Scales the random part of a branch's angle in fork_it: at full wind it is 0 and branches
    // point in the set direction.
    p.windWeakness = 1.0f - clampf(r.real(kWindStrength), 0.0, 1.0);
    p.directionShort = round_degrees(r.fixed(kDirection));
    p.directionFloat = float(p.directionShort);
    p.iangle = round_degrees(r.fixed(kRimSlope));
    p.mangle = round_degrees(r.fixed(kCliffWallSlope));
    p.oangle = round_degrees(r.fixed(kCliffBaseSlope));
    p.langle = round_degrees(r.fixed(kLightHeight));
    // At most half the margin in pixels, rounded to the nearest whole: a margin of 60 with
    // smoothing 0.5 gives 15.
    p.smoothRadius = int(p.imarginPixels * 0.5f * clampf(r.real(kSmoothing), 0.0, 1.0) + 0.5f);
    // The three 16-bit channels lie two bytes apart in the record and become fractions from 0 to
    // 1.
    p.lightR = r.u16(kLightColor) / 65535.0f;
    p.lightG = r.u16(kLightColor + 2) / 65535.0f;
    p.lightB = r.u16(kLightColor + 4) / 65535.0f;
    // Radius of the stamp's middle, where pixels are cut right away. It is at least 1, so that
    // stamp_ski_slope can divide by distances beyond it.
    p.edgerCore = std::max(1.0f, p.omarginPixels * p.intensity);
    p.edgerRadius = int16_t(int(p.edgerCore + p.imarginPixels));
    p.invEdgerRadius = p.edgerRadius > 0 ? 1.0f / float(p.edgerRadius) : 1.0f;
    // The floor that jagged_radius_mid puts under its radii; it grows with the intensity.
    p.minimumRadius = (p.edgerCore + p.imarginPixels) * 0.5f * p.intensity;
    // The stamp is square, with R cells on either side of a middle cell, so at least one cell
    // wide.
    p.edgerSpan = 2 * std::max(p.edgerRadius, 0) + 1;
    // The overhang is added on both sides: 400 rows with a margin of 60 and an overhang of 0.5
    // make 400 + 2 * 60 * 0.5 = 460.
    p.pRows = int(float(p.rows) + 2.0f * p.imarginPixels * p.overhang);
    p.pCols = int(float(p.cols) + 2.0f * p.imarginPixels * p.overhang);
    // Outlines and bevel heights live on pixel corners, and there is one more corner than pixels
    // in each direction.
    p.vRows = p.pRows + 1;
    p.vCols = p.pCols + 1;
    // No larger than the work area, but at least 2, so that pattern_pixel has two different
    // neighbours to mix.
    p.patternRows = std::max(2, std::min(pattern_rows, p.pRows));
    p.patternCols = std::max(2, std::min(pattern_cols, p.pCols));
    if (!bevel) return p;
    p.overhangD = p.overhang * p.imarginPixels;
    // How far a corner's distance matters: the wider of the parts outside and inside the outline,
    // plus one. A margin of 60 with an overhang of 0.25 has 15 outside and 45 inside, so the
    // radius is 46.
    p.coneRadius = std::max(p.overhangD, p.imarginPixels - p.overhangD) + 1.0f;
    const int delta = trig_tables::angle(p.directionShort), eps = trig_tables::angle(p.langle);
    // A unit vector towards the light: the direction turns it in the plane of the picture and the
    // light's height tips it out of that plane.
    p.lightX = t.cosD[delta] * t.cosD[eps];
    p.lightY = t.sinD[delta] * t.cosD[eps];
    p.lightZ = t.sinD[eps];
    // How fast the highlight fades away from the mirror direction: the less scatter, the larger
    // this factor and the smaller the spot.
    p.scatter10 = (1.0f - p.scatter) * 10.0f;
    p.shine = clampf(r.real(kShine), 0.0, 1.0);
    p.reflection = clampf(r.real(kReflection), 0.0, 1.0);
    const float tr = p.transition, h = p.height;
    p.cliffR1 = tan_of(p.oangle);
    // The cubic R1 r + R2 r^2 + R3 r^3 starts at height 0 with slope R1 and reaches height h at r
    // = tr with slope wall. With tr 0.5, h 1 and both slopes 0, R2 is 12 and R3 is -16, and at 0.5
    // that gives 3 - 2 = 1.
    if (tr > 0) {
        const float wall = tan_of(p.mangle);
        p.cliffR2 = (3.0f * h / tr - wall - 2.0f * p.cliffR1) / tr;
        p.cliffR3 = (wall + p.cliffR1 - 2.0f * h / tr) / (tr * tr);
    } else {
        p.cliffR1 = p.cliffR2 = p.cliffR3 = 0;
    }
    // The parabola from tr to 1 meets the cubic at height h with slope rim and levels off at r =
    // 1. With tr 0.5, h 1 and rim 1, rimR2 is -1 and rimR0 is 1.25, so the height at 0.5 is 1.25 -
    // 0.25 = 1. The division needs tr below 1.
    if (tr < 1.0f) {
        const float rim = tan_of(p.iangle);
        p.rimR2 = -0.5f * rim / (1.0f - tr);
        p.rimR0 = h + 0.5f * rim * (1.0f - tr);
    } else {
        p.rimR0 = h;
        p.rimR2 = 0;
    }
    return p;
}

// Height of the bevel's cross-section, as a fraction of the margin, at r, the distance from its
// outer foot as a fraction too. It is 0 up to the foot, follows the cubic and then the parabola,
// and stays at rimR0 from r = 1 on.
float bevel_height_of_r(const edge_params& p, float r) {
    if (r <= 0) return 0;
    if (r < p.transition) return ((p.cliffR3 * r + p.cliffR2) * r + p.cliffR1) * r;
    if (r < 1.0f) return p.rimR2 * (1.0f - r) * (1.0f - r) + p.rimR0;
    return p.rimR0;
}

// Replaces the line by its average under a tent of half-width a, with end values repeated beyond
// the ends. With a = 1 the weights are 1, 2, 1 over 4, so 0 0 4 0 0 becomes 0 1 2 1 0. The work
// does not grow with a, except for the padding.
void smooth_convolve(float* v, int n, int a, std::vector<float>& scratch) {
    if (a < 1 || n < 1) return;
    // Running sums over the line extended by its end values give the tent in one pass: with S1
    // the sums of the extended line and S2 the sums of S1, the tent at i is
    // S2[c + a + 2] - 2 S2[c + 1] + S2[c - a], c being i's place in the extended line.
    const int pad = a + 1, m = n + 2 * pad;
    // Doubles, because the result is a small difference between sums that grow along the whole
    // line, and floats would lose it.
    std::vector<double> s1(size_t(m) + 1, 0.0), s2(size_t(m) + 2, 0.0);
    for (int j = 0; j < m; ++j) s1[size_t(j) + 1] = s1[size_t(j)] + v[std::min(n - 1, std::max(0, j - pad))];
    for (int j = 0; j <= m; ++j) s2[size_t(j) + 1] = s2[size_t(j)] + s1[size_t(j)];
    scratch.resize(size_t(n));
    const double w = double(a + 1) * double(a + 1);
    for (int i = 0; i < n; ++i) {
        const size_t c = size_t(i + pad);
        scratch[size_t(i)] = float((s2[c + size_t(a) + 2] - 2.0 * s2[c + 1] + s2[c - size_t(a)]) / w);
    }
    std::copy(scratch.begin(), scratch.end(), v);
}

void smooth_array(float* v, int n, int radius, std::vector<float>& scratch) {
    if (radius <= 1) {
        smooth_convolve(v, n, radius, scratch);
        return;
    }
    // Two tents in a row come closer to a bell curve than one. Their variances add up, and 0.71 is
    // about one over the square root of 2, so the pair blurs about as widely as one tent of the
    // full radius: 10 becomes two passes of 7.
    const int a = radius * 71 / 100;
    smooth_convolve(v, n, a, scratch);
    smooth_convolve(v, n, a, scratch);
}

// Gives each pixel corner a code that tells a walk along the outline, with the inside on its left,
// what to do there. 0 is no outline; other codes are 248 or more, plus 2 for a left turn or 1 for
// a right turn. Adding 4 marks a corner the walk reaches heading right, where an outline may be
// picked up.
std::vector<uint8_t> outline_map(const std::vector<uint8_t>& inside, int pRows, int pCols) {
    const int vRows = pRows + 1, vCols = pCols + 1;
    std::vector<uint8_t> map(size_t(vRows) * size_t(vCols), 0);
    // Pixels beyond the picture count as outside, so an outline closes along the picture's sides.
    auto in = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < pCols && y < pRows && inside[size_t(y) * size_t(pCols) + size_t(x)];
    };
    for (int y = vRows - 1; y >= 0; --y)
        for (int x = vCols - 1; x >= 0; --x) {
            const bool nw = in(x - 1, y - 1), ne = in(x, y - 1), sw = in(x - 1, y), se = in(x, y);
            const int n = nw + ne + sw + se;
            if (n == 0 || n == 4) continue;
            // An inside pixel above an outside one, both to the left of the corner, means the walk
            // arrives here along a bottom edge heading right.
            const uint8_t base = nw && !sw ? 252 : 248;
            uint8_t e = base;
            // One inside pixel is an outward corner, so turn left; three are an inward corner, so
            // turn right. Two on a diagonal also turn right, which leads the walk onto the other
            // pixel and joins them into one shape. Two side by side go straight on.
            if (n == 1) e = uint8_t(base + 2);
            else if (n == 3) e = uint8_t(base + 1);
            else if (ne == sw) e = uint8_t(base + 1);
            map[size_t(y) * size_t(vCols) + size_t(x)] = e;
        }
    return map;
}

// Only lowers what vz holds, so the caller must fill it with a starting value first; corners out
// of reach of the points keep that value.
void lower_distances(const std::vector<outline_point>& points, int cone, int vRows, int vCols, std::vector<float>& vz) {
    // Every corner takes the least squared distance to the points whose own corner lies within
    // cone of it in both directions. The points are bucketed by their corners; a block of corners
    // visits the buckets its windows reach nearest first and stops at the first bucket that
    // cannot come closer than what the corner has. The values are those of lowering every
    // window's corners point by point.
    constexpr int B = 32;
    if (points.empty() || vRows < 1 || vCols < 1) return;
    const int nbx = (vCols + B - 1) / B, nby = (vRows + B - 1) / B;
    // Keeps two extents of its points: qx and qy bound their exact places, used for distances,
    // while ox and oy bound the whole corners they belong to, used for the window test.
    struct bucket {
        std::vector<uint32_t> members;
        float qx0 = 1e30f, qx1 = -1e30f, qy0 = 1e30f, qy1 = -1e30f;
        int ox0 = INT32_MAX, ox1 = INT32_MIN, oy0 = INT32_MAX, oy1 = INT32_MIN;
    };
    std::vector<bucket> cells(size_t(nbx) * size_t(nby));
    for (uint32_t i = 0; i < points.size(); ++i) {
        const outline_point& q = points[i];
        // Clamped, so that a point whose corner lies off the grid still goes into a bucket at the
        // border.
        const int bx = std::min(nbx - 1, std::max(0, q.ox / B)), by = std::min(nby - 1, std::max(0, q.oy / B));
        bucket& c = cells[size_t(by) * size_t(nbx) + size_t(bx)];
        c.members.push_back(i);
        c.qx0 = std::min(c.qx0, q.qx), c.qx1 = std::max(c.qx1, q.qx);
        c.qy0 = std::min(c.qy0, q.qy), c.qy1 = std::max(c.qy1, q.qy);
        c.ox0 = std::min(c.ox0, q.ox), c.ox1 = std::max(c.ox1, q.ox);
        c.oy0 = std::min(c.oy0, q.oy), c.oy1 = std::max(c.oy1, q.oy);
    }
    const auto gap = [](float v, float lo, float hi) { return v < lo ? lo - v : v > hi ? v - hi : 0.0f; };
    struct candidate {
        float bound;
        const bucket* cell;
    };
    std::vector<candidate> near;
    for (int by = 0; by < nby; ++by)
        for (int bx = 0; bx < nbx; ++bx) {
            const int X0 = bx * B, X1 = std::min(vCols, X0 + B) - 1, Y0 = by * B, Y1 = std::min(vRows, Y0 + B) - 1;
            near.clear();
            // Bucket columns that the windows of this block's corners can reach. For the first
            // block, corners 0 to 31, with a cone of 46: (31 + 46) / 32 = 2, so columns 0 to 2.
            const int cx0 = std::max(0, (X0 - cone) / B), cx1 = std::min(nbx - 1, (X1 + cone) / B);
            const int cy0 = std::max(0, (Y0 - cone) / B), cy1 = std::min(nby - 1, (Y1 + cone) / B);
            for (int cy = cy0; cy <= cy1; ++cy)
                for (int cx = cx0; cx <= cx1; ++cx) {
                    const bucket& c = cells[size_t(cy) * size_t(nbx) + size_t(cx)];
                    if (c.members.empty() || c.ox0 > X1 + cone || c.ox1 < X0 - cone || c.oy0 > Y1 + cone || c.oy1 < Y0 - cone)
                        continue;
                    // The nearest the block's corners can come to the bucket's points.
                    const float gx = std::max({0.0f, c.qx0 - float(X1), float(X0) - c.qx1});
                    const float gy = std::max({0.0f, c.qy0 - float(Y1), float(Y0) - c.qy1});
                    near.push_back(candidate{gx * gx + gy * gy, &c});
                }
            if (near.empty()) continue;
            std::sort(near.begin(), near.end(), [](const candidate& a, const candidate& b) { return a.bound < b.bound; });
            for (int vy = Y0; vy <= Y1; ++vy)
                for (int vx = X0; vx <= X1; ++vx) {
                    float& best = vz[size_t(vy) * size_t(vCols) + size_t(vx)];
                    for (const candidate& k : near) {
                        // The candidates are sorted by bound, so once one cannot improve this
                        // corner, neither can those after it.
                        if (k.bound >= best) break;
                        const bucket& c = *k.cell;
                        // The same test again from this one corner instead of the whole block: a
                        // tighter bound that saves going through the bucket's points.
                        const float gx = gap(float(vx), c.qx0, c.qx1), gy = gap(float(vy), c.qy0, c.qy1);
                        if (gx * gx + gy * gy >= best) continue;
                        // When the bucket's whole extent lies within the corner's window, its
                        // points need no window test one by one.
                        const bool whole = c.ox0 >= vx - cone && c.ox1 <= vx + cone && c.oy0 >= vy - cone && c.oy1 <= vy + cone;
                        for (uint32_t i : c.members) {
                            const outline_point& q = points[i];
                            if (!whole && (q.ox < vx - cone || q.ox > vx + cone || q.oy < vy - cone || q.oy > vy + cone)) continue;
                            const float dy2 = (float(vy) - q.qy) * (float(vy) - q.qy), dx = float(vx) - q.qx;
                            const float v = dx * dx + dy2;
                            if (v < best) best = v;
                        }
                    }
                }
        }
}

namespace {

// Headings 0 to 3 are right, up, left and down, with y growing downwards, so adding 1 to a heading
// is a left turn.
const int kStepX[4] = {1, 0, -1, 0}, kStepY[4] = {0, -1, 0, 1};

// Turns as the code at the present corner says, then moves one corner on, so afterwards d is the
// heading it arrived with. The marker bit is not looked at, so walks go the same way before and
// after count_and_mark_contour.
inline void one_step(const std::vector<uint8_t>& map, int vCols, int* d, int* x, int* y) {
    const uint8_t e = map[size_t(*y) * size_t(vCols) + size_t(*x)];
    if (e & 2) *d = (*d + 1) & 3;
    else if (e & 1) *d = (*d + 3) & 3;
    *x += kStepX[*d];
    *y += kStepY[*d];
}

}  // namespace

// Makes no bounds checks: it is meant for outlines that count_and_mark_contour has already walked
// to their end.
void follow_contour(const std::vector<uint8_t>& map, int vCols, long steps, int* dir, int* x, int* y) {
    for (long i = 0; i < steps; ++i) one_step(map, vCols, dir, x, y);
}

// Returns the length of the outline through a marked corner and clears its markers, so that a
// later search does not pick it up again. A single pixel, entered at its lower right corner, goes
// up, left, down and right and gives 4.
long count_and_mark_contour(std::vector<uint8_t>& map, int vRows, int vCols, int x, int y) {
    // The start corner is cleared before the first step, so that coming back to it ends the walk
    // instead of counting the outline twice.
    const auto at = [&](int cx, int cy) -> uint8_t& { return map[size_t(cy) * size_t(vCols) + size_t(cx)]; };
    at(x, y) = uint8_t(at(x, y) & ~4);
    int d = 0;
    // Ends a walk that does not close after as many steps as the map has corners. It then returns
    // 0, which shave_one_contour takes as nothing to do.
    const long bound = long(vRows) * long(vCols);
    for (long n = 1; n <= bound; ++n) {
        one_step(map, vCols, &d, &x, &y);
        if (x < 0 || y < 0 || x >= vCols || y >= vRows) return 0;
        // Markers belong to corners reached heading right, so other arrivals prove nothing: where
        // two pixels touch at a corner, the outline passes through it a second time with another
        // heading.
        if (d != 0) continue;
        uint8_t& e = at(x, y);
        // A marker already cleared on such an arrival means the walk is back at its start.
        if (!(e & 4)) return n;
        e = uint8_t(e & ~4);
    }
    return 0;
}

namespace {

// Scans from the last corner backwards. The first one with a code has outline neither below it nor
// to its right, so it is the lower right corner of a pixel. Its code is therefore 254, which
// carries the marker that a walk starts from.
bool find_exterior_contour(const std::vector<uint8_t>& map, int vRows, int vCols, int* x, int* y) {
    for (int cy = vRows - 1; cy >= 0; --cy)
        for (int cx = vCols - 1; cx >= 0; --cx)
            if (map[size_t(cy) * size_t(vCols) + size_t(cx)] >= 248) {
                *x = cx;
                *y = cy;
                return true;
            }
    return false;
}

// The next unused start marker at or before the position, scanning backwards in row order.
bool find_unvisited_contour(const std::vector<uint8_t>& map, long* position) {
    // Codes from 252 up carry the marker. The position stays on the corner found; the next search
    // may begin there again because the walk in between has cleared it.
    for (long i = *position; i >= 0; --i)
        if (map[size_t(i)] >= 252) {
            *position = i;
            return true;
        }
    return false;
}

// A press keeps at each pixel the larger of its depth and the stamp's value, a cut (any negative
// value) winning over every depth. While the presses run, depths and stamp values are held as
// keys that order the same way as whole numbers, so that a press is one maximum: a cut is the
// largest key, a positive value (+infinity too) its bits, which order as the values do, and 0, -0
// and NaN, which change no depth, the key 0. Depths start at 0, the key 0.
constexpr int32_t kCutKey = INT32_MAX;

// The cut key cannot clash with a depth: its bits are those of a NaN, while the largest positive
// value, infinity, has smaller bits.
inline int32_t press_key(float v) {
    if (v < 0) return kCutKey;
    if (!(v > 0)) return 0;
    int32_t k;
    std::memcpy(&k, &v, sizeof k);
    return k;
}

// Undoes press_key, with every cut coming back as -1 whatever negative value it was made from.
inline float depth_of_key(int32_t k) {
    if (k == kCutKey) return -1.0f;
    float v;
    std::memcpy(&v, &k, sizeof v);
    return v;
}

// Eight 32-bit whole numbers handled as one value, a compiler extension in which a comparison
// answers lane by lane.
typedef int32_t PressLanes __attribute__((vector_size(32)));

// The depth's storage holds a key while presses run, so it is copied as bytes; reading it as a
// float would be wrong, as a cut's bits are a NaN.
inline void press_cell(float* depth, int32_t key) {
    int32_t k;
    std::memcpy(&k, depth, sizeof k);
    k = std::max(k, key);
    std::memcpy(depth, &k, sizeof k);
}

// One row of a press, the depth keys at depth[k] against the keys stamp[k]. Built for the wider
// vector units too, chosen where the processor has them.
LUMIVAR_AVX2_CLONES void press_row(float* depth, const int32_t* stamp, long n) {
    long k = 0;
    // The last few cells, fewer than eight, are left to press_cell below, so nothing past n is
    // read or written.
    for (; k + 8 <= n; k += 8) {
        PressLanes zz, v;
        std::memcpy(&zz, depth + k, sizeof zz);
        std::memcpy(&v, stamp + k, sizeof v);
        zz = zz > v ? zz : v;
        std::memcpy(depth + k, &zz, sizeof zz);
    }
    for (; k < n; ++k) press_cell(depth + k, stamp[k]);
}

// out[k] = stamp[columns[k]], for a column map that never goes back; stamp[0..readable) may be
// read. Eight columns that lie within sixteen keys (a press's map steps by one or two) are taken
// from two loads by one shuffle.
LUMIVAR_AVX2_CLONES void gather_row(int32_t* out, const int32_t* stamp, const int* columns, long n,
                                    long readable) {
    long k = 0;
#if defined(__GNUC__) && !defined(__clang__)  // clang has no shuffle by a variable mask
    for (; k + 8 <= n; k += 8) {
        // The map never goes back, so the first of the eight columns is the smallest and the last
        // the largest. The two loads read sixteen keys from base on; if the columns reach further,
        // or the loads would pass the readable end, the eight are copied one at a time.
        const int base = columns[k];
        if (columns[k + 7] - base >= 16 || base + 16 > readable) {
            for (long j = k; j < k + 8; ++j) out[j] = stamp[columns[j]];
            continue;
        }
        PressLanes at, low, high;
        std::memcpy(&at, columns + k, sizeof at);
        std::memcpy(&low, stamp + base, sizeof low);
        std::memcpy(&high, stamp + base + 8, sizeof high);
        // Picks by offset from base: columns 3 3 4 5 5 6 7 7 become offsets 0 0 1 2 2 3 4 4, where
        // 0 to 7 select from low and 8 to 15 from high.
        const PressLanes v = __builtin_shuffle(low, high, at - base);
        std::memcpy(out + k, &v, sizeof v);
    }
#else
    (void)readable;
#endif
    for (; k < n; ++k) out[k] = stamp[columns[k]];
}

// The same as press_row through a column map: depth[k] against stamp[columns[k]], a block of
// keys gathered at a time.
void press_row_through(float* depth, const int32_t* stamp, const int* columns, long n,
                       long readable) {
    // Small enough for the stack and a multiple of eight, so full blocks leave nothing over for
    // the slower single-cell loops.
    constexpr long kBlock = 256;
    int32_t keys[kBlock];
    for (long k = 0; k < n; k += kBlock) {
        const long m = std::min(kBlock, n - k);
        // The map moves on by k but the stamp does not, because the columns in the map count from
        // the start of the stamp row.
        gather_row(keys, stamp, columns + k, m, readable);
        press_row(depth + k, keys, m);
    }
}

// The depths' keys made depths again.
void keys_to_depths(std::vector<float>& z) {
    // To be run once, after the last press and before code that reads z as depths.
    for (float& d : z) {
        int32_t k;
        std::memcpy(&k, &d, sizeof k);
        d = depth_of_key(k);
    }
}

// A press waiting for its turn: the centre and the radius.
struct pending_press {
    int x, y, r;
};

// One rendering, used once: allocate, then load, then render_loaded. It keeps references to the
// record and the edge_io, which must outlive it. Burn and Tear work in z and edger, Bevel Edge in
// vz and points, and both in pix and vmap.
struct renderer {
    const edge_record& rec;
    edge_params p;
    edge_io& io;
    const trig_tables& t = trig();
    // The top byte is transparency, 255 being fully clear and 0 solid; below it are three colour
    // bytes.
    std::vector<uint32_t> pix;
    std::vector<float> z;  // Burn and Tear: a depth per pixel
    std::vector<uint8_t> vmap;
    std::vector<float> vz;  // Bevel Edge: a value per corner
    std::vector<outline_point> points;  // Bevel Edge: the outlines' points
    std::vector<float> smooth;
    std::vector<int32_t> edger;  // the stamp's values as press keys
    std::vector<int> edger_first, edger_last, columns, rows;
    // column_from[t]: the first box column whose stamp column is t or more (the last entry one
    // past the stamp's last column).
    std::vector<int> column_from;
    // The outlines' presses, gathered while they are shaped and pressed after (batching).
    std::vector<pending_press> pending;
    // True only while shape_outlines runs for Burn and Tear; otherwise shave_vertex presses at
    // once.
    bool batching = false;
    std::vector<uint8_t> grain;
    std::vector<uint32_t> pat;
    bool bevel() const { return p.kind == kBevel; }
    // Tear needs the grain whatever the record's switch says, since blend_tear reads it for the
    // pixels it changes.
    bool reads_paper() const { return rec.b[kUsePaperGrain] || p.kind == kTear; }
    // Shared by all of the shaping. Adding, dropping or reordering a draw changes the rest of the
    // edge that a given seed gives.
    edge_random rng;
    float random_float(float a, float b) { return rng.random_float(a, b); }
    long random_long(long n) { return rng.random_long(n); }

    renderer(const edge_record& r, const edge_params& params, edge_io& i)
        : rec(r), p(params), io(i), rng(r.seed()) {}

    edge_err allocate() {
        const int64_t v = int64_t(p.vRows) * p.vCols, px = int64_t(p.pRows) * p.pCols;
        // An estimate of the bytes needed, summed in 64 bits and passed on with a tenth added
        // before the buffers are made.
        int64_t total = v + 4 * int64_t(p.pCols) * (p.pRows + 1);
        if (reads_paper()) total += px;
        if (bevel()) total += 4 * v + 4 * int64_t(std::max(p.vRows, p.vCols)) + 4 * int64_t(p.patternRows) * p.patternCols;
        else total += 4 * int64_t(p.edgerSpan) * p.edgerSpan;
        io.memory_prep(total * 11 / 10);
        try {
            pix.assign(size_t(px), 0);
            if (!bevel()) z.assign(size_t(px), 0.0f);
            vmap.assign(size_t(v), 0);
            if (bevel()) {
                vz.assign(size_t(v), 0.0f);
                smooth.reserve(size_t(std::max(p.vRows, p.vCols)));
            } else {
                edger.assign(size_t(p.edgerSpan) * size_t(p.edgerSpan), 0);
                column_from.assign(size_t(p.edgerSpan) + 1, 0);
            }
            if (reads_paper()) grain.assign(size_t(px), 0);
            // Left empty when nothing reflects; load and illuminate take an empty pat as a sign to
            // skip the pattern.
            if (bevel() && p.reflection > 0) pat.assign(size_t(p.patternRows) * size_t(p.patternCols), 0);
        } catch (const std::bad_alloc&) {
            // A failed allocation is reported to io and turned into an error code, so
            // do_edge_effect can still copy the picture through unchanged.
            io.out_of_memory();
            return edge_code("!MEM");
        }
        return kEdgeNoErr;
    }

    // Stops at the first non-zero error. At that point no result row has been written.
    edge_err load() {
        for (int y = 0; y < p.pRows; ++y)
            if (edge_err e = io.read_base_row(y, p.pRows, p.pCols, &pix[size_t(y) * size_t(p.pCols)])) return e;
        if (reads_paper())
            if (edge_err e = io.paper(p.pRows, p.pCols, grain.data())) return e;
        if (!pat.empty())
            if (edge_err e = io.pattern(p.patternRows, p.patternCols, pat.data())) return e;
        return kEdgeNoErr;
    }

    // Inside means not fully transparent, so a faint edge pixel counts. It reads pix as it is now,
    // so build_map and convert_d2_to_d must run before color_outer_bevel changes the
    // transparencies.
    bool inside(int x, int y) const {
        return x >= 0 && y >= 0 && x < p.pCols && y < p.pRows && (pix[size_t(y) * size_t(p.pCols) + size_t(x)] >> 24) != 255;
    }
    // How solid a pixel is, from 0 to 1, with 0 beyond the picture.
    float coverage(int x, int y) const {
        if (x < 0 || y < 0 || x >= p.pCols || y >= p.pRows) return 0.0f;
        return 1.0f - float(pix[size_t(y) * size_t(p.pCols) + size_t(x)] >> 24) / 255.0f;
    }

    void build_map() {
        std::vector<uint8_t> in(size_t(p.pRows) * size_t(p.pCols));
        for (int y = 0; y < p.pRows; ++y)
            for (int x = 0; x < p.pCols; ++x) in[size_t(y) * size_t(p.pCols) + size_t(x)] = inside(x, y);
        vmap = outline_map(in, p.pRows, p.pCols);
    }

    // ---- Burn and Tear ------------------------------------------------------------------------

    void stamp_ski_slope(float k) {
        const float I = p.imarginPixels, C = p.edgerCore, P = k * I, Q = I - P;
        // L is the depth where the two parts meet, chosen so that their slopes agree there. With I
        // = 10 and k = 0.7: P is 7, Q is 3 and L is 3 / 17, and both slopes are 2 / 17 a pixel.
        const float L = Q / (2.0f * I - Q), A = P > 0 ? (1.0f - L) / P : 0.0f, B = Q > 0 ? L / (Q * Q) : 0.0f;
        float wx = 0, wy = 0;
        const float wind = clampf(rec.real(kWindStrength), 0.0, 1.0);
        if (p.kind == kBurn && wind >= 0) {
            const int th = trig_tables::angle(p.directionShort);
            wx = wind * t.cosD[th];
            wy = wind * t.sinD[th];
        }
        const int R = p.edgerRadius, span = p.edgerSpan;
        for (int j = 0; j < span; ++j)
            for (int i = 0; i < span; ++i) {
                // The half puts the centre on the corner between cells R - 1 and R, to suit
                // presses, which are centred on pixel corners. It also means no cell is at
                // distance 0.
                const float x = float(i) + 0.5f - float(R), y = float(j) + 0.5f - float(R);
                const float d = hypotenuse_float(x, y), e = d - C;
                float v = 0;
                // A negative value marks a cut, which later removes or blackens the pixel however
                // deep its neighbours are.
                if (e <= 0 && C > 0) v = -1;
                else if (e >= I) v = 0;
                else {
                    // 1 plus the wind's pull along this cell's direction: up to 2 downwind, down
                    // to 0 upwind, and 1 with no wind. y is subtracted because rows grow downwards
                    // while angles turn upwards. Here d is above C, which is at least 1, so the
                    // division holds.
                    const float w = (x * wx - y * wy) / d + 1.0f;
                    // Draws the cell nearer to the core, which deepens it. The shift is w * w * e
                    // / 4 * (1 - e * e / (I * I)), so it vanishes at both ends of the slope. With
                    // I = 10 and e = 5 it is 0.9375 pixels for w = 1 and 3.75 for w = 2.
                    const float s = 1.0f - (w * w * e * 0.25f / d) * (1.0f - e * e / (I * I));
                    const float r = hypotenuse_float(x * s, y * s) - P - C;
                    // r is measured from where the two parts meet: at -P the line gives L + P * A
                    // = 1, at 0 both give L, and at Q the parabola reaches 0.
                    v = r <= 0 && P > 0 ? L - r * A : (r > 0 && r < Q) ? B * (Q - r) * (Q - r) : 0.0f;
                }
                edger[size_t(j) * size_t(span) + size_t(i)] = press_key(v);
            }
    }

    // The stamp for an edge with no margin to grade: a cut within the core and no change outside
    // it.
    void stamp_core_only() {
        const int R = p.edgerRadius, span = p.edgerSpan;
        for (int j = 0; j < span; ++j)
            for (int i = 0; i < span; ++i) {
                const float x = float(i) + 0.5f - float(R), y = float(j) + 0.5f - float(R);
                edger[size_t(j) * size_t(span) + size_t(i)] =
                    press_key(hypotenuse_float(x, y) - p.edgerCore <= 0 ? -1.0f : 0.0f);
            }
    }

    // Each stamp row's first and last cell whose key is not 0: a 0 changes no depth, so a press
    // visits only the cells between.
    void find_stamp_spans() {
        const int span = p.edgerSpan;
        // An empty row keeps a first cell larger than its last, which is how the presses know to
        // skip it.
        edger_first.assign(size_t(span), span);
        edger_last.assign(size_t(span), -1);
        for (int j = 0; j < span; ++j)
            for (int i = 0; i < span; ++i)
                if (edger[size_t(j) * size_t(span) + size_t(i)] != 0) {
                    edger_first[size_t(j)] = std::min(edger_first[size_t(j)], i);
                    edger_last[size_t(j)] = i;
                }
    }

    // Asks for one press of radius r centred on a corner. A radius of 0 still covers the four
    // pixels around the corner; a negative one is dropped.
    void shave_vertex(int x, int y, int r) {
        if (r < 0) return;
        if (batching) {
            try {
                pending.push_back({x, y, r});
                return;
            } catch (const std::bad_alloc&) {
                // No room to wait: pressed now, which comes to the same.
            }
        }
        press(x, y, r);
    }

    // The gathered presses, in an order of their own: a press keeps the larger depth or the cut,
    // whichever comes first, so any order leaves the same depths, and a press repeated changes
    // nothing. Presses of one radius whose boxes meet the picture's sides alike share their
    // column map: each stamp row resampled through it once, into a table, then pressed row by
    // row from there. The presses alone in their kind go through their own maps, a few together.
    void press_pending() {
        // The offsets left and right come out smaller when the picture's side cuts the box.
        // Sorting on them after r puts presses that can share a column map next to each other, in
        // order of their rows.
        struct keyed {
            int r, left, right, y, x;
            bool operator<(const keyed& o) const {
                return std::tie(r, left, right, y, x) < std::tie(o.r, o.left, o.right, o.y, o.x);
            }
            bool operator==(const keyed& o) const {
                return r == o.r && left == o.left && right == o.right && y == o.y && x == o.x;
            }
        };
        std::vector<keyed> all;
        std::vector<int32_t> table;
        std::vector<int> table_first, table_last, row_maps;
        std::vector<press_rows> boxes;
        std::vector<pending_press> alone;  // the presses alone in their kind
        try {
            all.reserve(pending.size());
            for (const pending_press& v : pending) {
                int xs, xe, ys, ye;
                if (press_box(v.x, v.y, v.r, &xs, &xe, &ys, &ye))
                    all.push_back({v.r, xs - v.x, xe - v.x, v.y, v.x});
            }
            table_first.assign(size_t(p.edgerSpan), 0);
            table_last.assign(size_t(p.edgerSpan), 0);
        } catch (const std::bad_alloc&) {
            // Without room for the lists the presses are made straight from pending, one at a
            // time, with the same result.
            for (const pending_press& v : pending) press(v.x, v.y, v.r);
            pending.clear();
            return;
        }
        pending.clear();
        std::sort(all.begin(), all.end());
        // Equal presses are neighbours after the sort, so unique removes the repeats.
        all.erase(std::unique(all.begin(), all.end()), all.end());
        const int span = p.edgerSpan;
        for (size_t i = 0, next = 0; i < all.size(); i = next) {
            const keyed& k = all[i];
            next = i + 1;
            while (next < all.size() && all[next].r == k.r && all[next].left == k.left &&
                   all[next].right == k.right)
                ++next;
            const int width = k.right - k.left + 1;
            bool tabled = next - i > 1;
            if (tabled) {
                try {
                    // Old contents may remain: a row is filled when first used, and table_first,
                    // reset to -1 below, tells which rows have been.
                    table.resize(size_t(span) * size_t(width));
                    group_row_maps(all.data() + i, next - i, &boxes, &row_maps);
                } catch (const std::bad_alloc&) {
                    tabled = false;
                }
            }
            if (next - i == 1) {
                try {
                    alone.push_back({k.x, k.y, k.r});
                } catch (const std::bad_alloc&) {
                    // press overwrites columns, rows and column_from, which does no harm here
                    // because each group builds its own maps afresh.
                    press(k.x, k.y, k.r);
                }
                continue;
            }
            if (!tabled) {
                for (size_t j = i; j < next; ++j) press(all[j].x, all[j].y, all[j].r);
                continue;
            }
            // One map serves the group because its presses agree in radius and in both offsets.
            // column_from must be rebuilt straight after columns, since stamp_run reads it.
            stamp_map(k.left, k.right, k.r, &columns);
            find_column_starts();
            std::fill(table_first.begin(), table_first.end(), -1);
            // The group's presses (in order of their rows) press a band of the picture's rows
            // each before the next band, so that the band's depths stay near the processor
            // while they are pressed again and again.
            constexpr int kBand = 16;
            const size_t count = next - i;
            // The boxes are in order of their rows, so their ends rise as well: lo can drop the
            // boxes that ended above the band, and the inner loop can stop at the first that
            // starts below it.
            for (size_t lo = 0, b = size_t(boxes[0].ys); lo < count; b += kBand) {
                const int b0 = int(b), b1 = b0 + kBand - 1;
                while (lo < count && boxes[lo].ye < b0) ++lo;
                for (size_t j = lo; j < count && boxes[j].ys <= b1; ++j) {
                    const press_rows& v = boxes[j];
                    const int* map = row_maps.data() + v.map;
                    for (int py = std::max(v.ys, b0), end = std::min(v.ye, b1); py <= end; ++py) {
                        const int sr = map[py - v.ys];
                        if (edger_first[size_t(sr)] > edger_last[size_t(sr)]) continue;
                        int32_t* cells = &table[size_t(sr) * size_t(width)];
                        if (table_first[size_t(sr)] < 0) {
                            stamp_run(sr, &table_first[size_t(sr)], &table_last[size_t(sr)]);
                            // The row is gathered over its run of non-zero cells only, and stored
                            // at the same box columns, so k0 and k1 index both the table and the
                            // picture.
                            const int c0 = table_first[size_t(sr)];
                            gather_row(cells + c0, stamp_row(sr), columns.data() + c0,
                                       long(table_last[size_t(sr)] - c0), stamp_readable(sr));
                        }
                        const int k0 = table_first[size_t(sr)], k1 = table_last[size_t(sr)];
                        float* depth = &z[size_t(py) * size_t(p.pCols) + size_t(v.xs)];
                        press_row(depth + k0, cells + k0, long(k1 - k0));
                    }
                }
            }
        }
        press_alone(alone);
    }

    // The presses alone in their kind, each through its own maps, a few at a time in order of
    // their rows, pressing the picture a band of rows at a time as a group does.
    void press_alone(std::vector<pending_press>& alone) {
        constexpr size_t kFew = 16;
        constexpr int kBand = 16;
        struct mapped {
            int xs, ys, ye;
            std::vector<int> columns, from, rows;
        };
        // Made once and reused for each batch, so the maps inside keep their storage from one
        // batch to the next.
        std::vector<mapped> few;
        try {
            few.resize(kFew);
        } catch (const std::bad_alloc&) {
            for (const pending_press& v : alone) press(v.x, v.y, v.r);
            return;
        }
        const auto top = [](const pending_press& v) { return v.y - v.r; };
        // Ordering by the top of the boxes puts presses near each other into the same batch, which
        // keeps the range of rows a batch covers short.
        std::sort(alone.begin(), alone.end(),
                  [&](const pending_press& a, const pending_press& b) { return top(a) < top(b); });
        for (size_t i = 0; i < alone.size(); i += kFew) {
            const size_t count = std::min(kFew, alone.size() - i);
            int first = INT32_MAX, last = INT32_MIN;
            for (size_t j = 0; j < count; ++j) {
                const pending_press& v = alone[i + j];
                mapped& m = few[j];
                int xe;
                // The result can be ignored: press_pending has already dropped the presses whose
                // boxes miss the picture.
                press_box(v.x, v.y, v.r, &m.xs, &xe, &m.ys, &m.ye);
                try {
                    stamp_map(m.xs - v.x, xe - v.x, v.r, &columns);
                    find_column_starts();
                    // Copies, because the shared columns and column_from are overwritten by the
                    // next press of the batch.
                    m.columns = columns;
                    m.from = column_from;
                    stamp_map(m.ys - v.y, m.ye - v.y, v.r, &m.rows);
                } catch (const std::bad_alloc&) {
                    press(v.x, v.y, v.r);
                    m.ye = m.ys - 1;  // nothing left of it to press
                    continue;
                }
                first = std::min(first, m.ys), last = std::max(last, m.ye);
            }
            // If no press of the batch got its maps, first is still above last and the loop does
            // not run.
            for (int b0 = first; b0 <= last; b0 += kBand)
                for (size_t j = 0; j < count; ++j) {
                    const mapped& m = few[j];
                    for (int py = std::max(m.ys, b0), end = std::min(m.ye, b0 + kBand - 1);
                         py <= end; ++py) {
                        const int sr = m.rows[size_t(py - m.ys)];
                        if (edger_first[size_t(sr)] > edger_last[size_t(sr)]) continue;
                        const int k0 = m.from[size_t(edger_first[size_t(sr)])];
                        const int k1 = m.from[size_t(edger_last[size_t(sr)] + 1)];
                        float* depth = &z[size_t(py) * size_t(p.pCols) + size_t(m.xs)];
                        press_row_through(depth + k0, stamp_row(sr), m.columns.data() + k0,
                                          long(k1 - k0), stamp_readable(sr));
                    }
                }
        }
    }

    // Where a press of a group meets the picture's rows, and where its row map starts in the
    // group's row maps.
    struct press_rows {
        // The map is kept as an offset, not a pointer, because the list of maps may move in memory
        // as it grows.
        int xs, ys, ye;
        size_t map;
    };

    // The boxes of count presses of one radius, in order of their rows, and their row maps, each
    // distinct map (a box cut short at the top or bottom has its own) made once.
    template <typename Press>
    void group_row_maps(const Press* group, size_t count, std::vector<press_rows>* out,
                        std::vector<int>* maps) {
        // Clears both lists but keeps their storage, as the caller passes the same ones for group
        // after group.
        out->clear();
        maps->clear();
        struct made {
            int from, to;
            size_t at;
        };
        std::vector<made> seen;
        for (size_t j = 0; j < count; ++j) {
            const Press& v = group[j];
            int xs, xe, ys, ye;
            press_box(v.x, v.y, v.r, &xs, &xe, &ys, &ye);
            const int from = ys - v.y, to = ye - v.y;
            size_t at = maps->size();
            bool found = false;
            // A box cut by neither the top nor the bottom has the same from and to as others of
            // its radius, so uncut presses end up sharing one map.
            for (const made& m : seen)
                if (m.from == from && m.to == to) at = m.at, found = true;
            if (!found) {
                stamp_map(from, to, v.r, &rows);
                maps->insert(maps->end(), rows.begin(), rows.end());
                seen.push_back({from, to, at});
            }
            out->push_back({xs, ys, ye, at});
        }
    }

    // Nearest-neighbour resampling by error terms: the stamp row (or column) of each box row (or
    // column) from..to around a press of radius r, the offsets from its centre.
    void stamp_map(int from, int to, int r, std::vector<int>* out) const {
        const int R = p.edgerRadius, span = p.edgerSpan;
        // Scales the box to the stamp. With R = 10 and r = 4 an uncut box runs from -5 to 4, s is
        // 9.5 / 4.5, e0 is 0 and e1 is 19.
        const float s = (float(R) - 0.5f) / (float(r) + 0.5f);
        const int e0 = int((float(from) + 0.5f) * s + float(R)),
                  e1 = int((float(to) + 0.5f) * s + float(R));
        // Whole steps and a remainder spread 19 over 9 moves: q = 2 and rem = 1, which gives 0 2 4
        // 6 8 11 13 15 17 19. n is at least 1 so that a box one cell wide does not divide by 0.
        const int n = std::max(1, to - from), q = (e1 - e0) / n, rem = (e1 - e0) % n;
        out->resize(size_t(to - from + 1));
        for (int k = 0, at = e0, err = n / 2; k <= to - from; ++k) {
            (*out)[size_t(k)] = std::min(std::max(at, 0), span - 1);
            at += q;
            err -= rem;
            if (err < 0) ++at, err += n;
        }
    }

    // The box a press of radius r at (x, y) covers, cut short at the picture's sides; false when
    // nothing of it is inside.
    bool press_box(int x, int y, int r, int* xs, int* xe, int* ys, int* ye) const {
        *xs = std::max(0, x - r - 1), *xe = std::min(x + r, p.pCols - 1);
        *ys = std::max(0, y - r - 1), *ye = std::min(y + r, p.pRows - 1);
        // The box is even in width because its centre is a corner: with r = 4 at x = 20 it covers
        // pixels 15 to 24, five on each side.
        return *xs <= *xe && *ys <= *ye;
    }

    const int32_t* stamp_row(int sr) const { return &edger[size_t(sr) * size_t(p.edgerSpan)]; }
    // The keys that may be read from stamp row sr on (the rows after it too).
    long stamp_readable(int sr) const {
        // Lets gather_row load a little past the end of a stamp row, into the rows that follow,
        // without leaving the stamp.
        return long(edger.size() - size_t(sr) * size_t(p.edgerSpan));
    }

    // column_from for the column map in columns (which never goes back).
    void find_column_starts() {
        // One pass is enough, as k has no need to go back when t rises. For the columns 0 2 4 6 8
        // 11 13 15 17 19, the entry for 3 is 2, the place of column 4, and the entry for 20 is 10,
        // one past the end.
        const int span = p.edgerSpan, n = int(columns.size());
        for (int t = 0, k = 0; t <= span; ++t) {
            while (k < n && columns[size_t(k)] < t) ++k;
            column_from[size_t(t)] = k;
        }
    }

    // The box columns k0..k1 (one past) whose stamp cells in stamp row sr may not be 0.
    void stamp_run(int sr, int* k0, int* k1) const {
        *k0 = column_from[size_t(edger_first[size_t(sr)])];
        *k1 = column_from[size_t(edger_last[size_t(sr)] + 1)];
    }

    // A single press at once through its own maps. press_pending and press_alone reach the same
    // depths by other routes, so a change to the rule for one must be made in all of them.
    void press(int x, int y, int r) {
        int xs, xe, ys, ye;
        if (!press_box(x, y, r, &xs, &xe, &ys, &ye)) return;
        stamp_map(xs - x, xe - x, r, &columns);
        find_column_starts();
        stamp_map(ys - y, ye - y, r, &rows);
        for (int py = ys; py <= ye; ++py) {
            const int sr = rows[size_t(py - ys)];
            if (edger_first[size_t(sr)] > edger_last[size_t(sr)]) continue;
            int k0, k1;
            stamp_run(sr, &k0, &k1);
            float* depth = &z[size_t(py) * size_t(p.pCols) + size_t(xs)];
            press_row_through(depth + k0, stamp_row(sr), columns.data() + k0, long(k1 - k0),
                              stamp_readable(sr));
        }
    }

    // Radius at the fraction tt of a stretch of length n between radii rA and rB. It may differ
    // from each end by at most jaggedness times the distance to that end, and keeps between the
    // minimum and the stamp's radius where the two limits allow.
    float jagged_radius_mid(float n, float tt, float rA, float rB) {
        const float J = p.jaggedness;
        const float lo = std::max({rA - tt * J * n, rB - (1 - tt) * J * n, p.minimumRadius});
        const float hi = std::min({rA + tt * J * n, rB + (1 - tt) * J * n, float(p.edgerRadius)});
        // Pushes towards the larger radius when the ends together are below the stamp's radius,
        // and towards the smaller when above, so radii drift back to the middle. With J 0.1, n
        // 100, tt 0.5, both ends 20 and a stamp radius of 40, the limits are 15 and 25 if
        // minimumRadius is below 15; a draw of 0.5 makes u 0.55 and the radius 20.5.
        float u = (random_float(-1, 2) + 3.0f * (1.0f - (rA + rB) * p.invEdgerRadius)) * J + 0.5f;
        u = std::min(1.0f, std::max(0.0f, u));
        return lo + (hi - lo) * u;
    }

    // Tries to start a branch at (xF, yF). On success it shortens len, thins rho and moves the
    // point to the branch's tip; on false they are left as they were, though a random number has
    // been used.
    bool fork_it(float xN, float yN, float* len, float* rho, float* xF, float* yF) {
        // The wind direction plus a random turn that shrinks as the wind grows. The extra 360.5
        // rounds to the nearest degree and helps keep the sum positive before it is cut to a whole
        // number.
        const int th = trig_tables::angle(to_int(p.windWeakness * random_float(-180, 180) + p.directionFloat + 360.5f));
        const float c = t.cosD[th], s = t.sinD[th];
        // (c, -s) is the branch's direction on the picture, so this refuses branches that do not
        // lean towards the normal, the inner side of the outline.
        if (xN * c - yN * s <= 0) return false;
        *len = p.jaggedness * random_float(0.5f, 1.0f) * *len;
        // The tip is thinner than the root by at most the branch's length, but not below 0.3 of
        // it. With rho 20 and len 5 the limits are both 15; with len 18 they are 6 and 10.
        const float lo = std::max(0.3f * *rho, *rho - *len), hi = std::max(0.5f * *rho, lo);
        *rho = random_float(lo, hi);
        *xF += *len * c;
        *yF -= *len * s;
        return true;
    }

    // Splits the branch at random points until the pieces are 3 pixels or shorter, pressing at the
    // end of each. The start A is not pressed here, as the outline or the piece before has covered
    // it. The first part is a recursive call and the second goes round the loop, which keeps the
    // recursion shallower.
    void shave_segment_interior(float len, float xA, float yA, float rA, float xB, float yB, float rB) {
        while (len > 3) {
            const float tt = random_float(0.25f, 0.75f);
            const float xM = xA + tt * (xB - xA), yM = yA + tt * (yB - yA);
            const float rM = jagged_radius_mid(len, tt, rA, rB);
            shave_segment_interior(tt * len, xA, yA, rA, xM, yM, rM);
            xA = xM, yA = yM, rA = rM;
            // tt is at most 0.75 and at least 0.25, so both parts are at least a quarter shorter
            // than the whole and the splitting ends.
            len *= 1 - tt;
        }
        if (rB > 0.25f) shave_vertex(to_int(xB + 0.5f), to_int(yB + 0.5f), int(rB));
    }

    // Walks n steps along the outline from (x, y), splitting the stretch at random and pressing at
    // the start of each piece with radii that wander between rA and rB. On return d, x and y stand
    // at the stretch's end, which is how the second half knows where to begin.
    float shave_segment_contour(float rA, float rB, long n, int* d, int* x, int* y) {
        const int x0 = *x, y0 = *y;
        if (rA > 0.5f) shave_vertex(x0, y0, int(rA + 0.5f));
        float rM = 0;
        int xm = x0, ym = y0;
        if (n < 5) {
            follow_contour(vmap, p.vCols, n, d, x, y);
        } else {
            const float tt = random_float(0.25f, 0.75f);
            // With n at least 5 and tt between 0.25 and 0.75 both halves get at least one step:
            // for n = 5, m is 1 to 4.
            const long m = long(tt * float(n) + 0.5f);
            rM = jagged_radius_mid(float(n), tt, rA, rB);
            shave_segment_contour(rA, rM, m, d, x, y);
            xm = *x, ym = *y;
            shave_segment_contour(rM, rB, n - m, d, x, y);
        }
        const float dx = float(*x - x0), dy = float(*y - y0);
        const float lambda = hypotenuse_float(dx, dy), div = lambda == 0 ? 1.0f : lambda;
        // The straight line from start to end turned a quarter to the left. The inside lies to the
        // left of the walk, so this points into the picture.
        const float xN = dy / div, yN = -dx / div;
        if (n >= 5 && lambda > 3) {
            // Branches grow from the split point, not the ends, and only where the stretch gets
            // somewhere: a chord of 3 pixels or less gives no dependable direction.
            float len = p.jaggedness * rM * p.intensity, rho = rM, xF = float(xm), yF = float(ym);
            if (fork_it(xN, yN, &len, &rho, &xF, &yF)) shave_segment_interior(len, float(xm), float(ym), rM, xF, yF, rho);
        }
        return lambda;
    }

    // ---- Bevel Edge --------------------------------------------------------------------------

    // The outline point of a corner reached heading d: partly transparent edge pixels move it
    // inwards and convex corners are rounded. Its distances are lowered later, all at once.
    void shave_vertex_simple(int d, int x, int y) {
        // Offsets from the corner to the inside pixel just passed on the walk's left; adding (cx,
        // cy) to it gives the one ahead.
        static const int kPX[4] = {-1, -1, 0, 0}, kPY[4] = {-1, 0, 0, -1};
        const int cx = kStepX[d], cy = kStepY[d], px = x + kPX[d], py = y + kPY[d];
        const uint8_t e = vmap[size_t(y) * size_t(p.vCols) + size_t(x)];
        float nx, ny, inset;
        // A left turn goes round a single pixel. The point moves along its diagonal by 1 -
        // sqrt(coverage / 2): about 0.29 each way for a solid pixel, and 0.5 at half coverage.
        if (e & 2) {
            nx = float(cy - cx), ny = float(-cy - cx);
            inset = 1.0f - std::sqrt(coverage(px, py) * 0.5f);
        } else if (e & 1) {
            // A right turn looks at the pixel ahead, the one in the notch of the inward corner. If
            // it is solid the inset is 0 and the point stays on the corner.
            nx = float(cx + cy), ny = float(cy - cx);
            inset = std::sqrt((1.0f - coverage(px + cx, py + cy)) * 0.5f);
        } else {
            nx = float(cy), ny = float(-cx);
            // On a straight run the point moves in by the mean transparency of the pixels behind
            // and ahead: two half-clear pixels move it by 0.5.
            inset = 1.0f - (coverage(px, py) + coverage(px + cx, py + cy)) * 0.5f;
        }
        points.push_back(outline_point{float(x) + inset * nx, float(y) + inset * ny, x, y});
    }

    // Turns squared distances into the distance from the bevel's outer foot. With 15 pixels
    // outside and a margin of 60, a corner 10 inside the outline gets 25, one 10 outside gets 5,
    // and one 50 inside is held at 60. Corners beyond the foot come out negative.
    void convert_d2_to_d() {
        for (int y = 0; y < p.vRows; ++y)
            for (int x = 0; x < p.vCols; ++x) {
                float& v = vz[size_t(y) * size_t(p.vCols) + size_t(x)];
                const float D = std::sqrt(v);
                // A corner is inside only if its four pixels are; the outline's own corners take
                // the other branch, with distances near 0.
                const bool in = inside(x - 1, y - 1) && inside(x, y - 1) && inside(x - 1, y) && inside(x, y);
                v = in ? std::min(p.overhangD + D, p.imarginPixels) : p.overhangD - D;
            }
    }

    float corner(int x, int y) const { return vz[size_t(y) * size_t(p.vCols) + size_t(x)]; }

    // Paints the part of the bevel that lies outside the picture's solid pixels. It must run while
    // vz still holds distances from the foot, before they are turned into heights.
    void color_outer_bevel() {
        if (p.overhangD <= 0) return;
        const float bev[3] = {rec.u16(kColor) / 65535.0f, rec.u16(kColor + 2) / 65535.0f, rec.u16(kColor + 4) / 65535.0f};
        for (int y = 0; y < p.pRows; ++y)
            for (int x = 0; x < p.pCols; ++x) {
                const float e = (corner(x, y) + corner(x + 1, y) + corner(x, y + 1) + corner(x + 1, y + 1)) * 0.25f;
                // Skips pixels beyond the foot and those on the flat top, leaving their colour and
                // transparency as they are.
                if (!(e > 0 && e < p.imarginPixels)) continue;
                uint32_t& px = pix[size_t(y) * size_t(p.pCols) + size_t(x)];
                // Over the first pixel from the foot h is the pixel's new solidity, which softens
                // the outer rim; from there on it is 1.
                const float h = std::min(e, 1.0f), tr = float(px >> 24) / 255.0f;
                float w_old, w_bev;
                // A clear pixel has no colour of its own to keep, so the bevel's is used alone. In
                // the last case the two mix by the old transparency: a quarter-clear pixel keeps
                // 0.75 of its colour and takes 0.25 of the bevel's.
                if ((px >> 24) == 255) w_old = 0, w_bev = 1;
                else if (h < 1) w_old = (h - p.overhang) / h, w_bev = std::max(0.0f, p.overhang / h);
                else w_old = 1 - tr, w_bev = tr;
                uint32_t out = uint32_t(int((1.0f - h) * 255.999f)) << 24;
                for (int c = 0; c < 3; ++c) {
                    const int shift = 16 - 8 * c;
                    const float old = float((px >> shift) & 0xFF) / 255.0f;
                    const int v = int((old * w_old + bev[c] * w_bev) * 255.999f);
                    out |= uint32_t(std::min(255, std::max(0, v))) << shift;
                }
                px = out;
            }
    }

    // Colour of the pattern at (u, v), mixed from the four pixels around the point, the pattern
    // repeating in both directions.
    void pattern_pixel(float u, float v, float out[3]) const {
        const auto split = [](float w, int n, int* i0, int* i1, float* f) {
            const float fl = std::floor(w);
            *f = w - fl;
            // The remainder of a negative number is negative, hence the added n: for w = -0.5 and
            // n = 8 the floor is -1, so i0 is 7, i1 is 0 and the fraction 0.5.
            int i = to_int(fl) % n;
            if (i < 0) i += n;
            *i0 = i;
            *i1 = (i + 1) % n;
        };
        int c0, c1, r0, r1;
        float fx, fy;
        split(u, p.patternCols, &c0, &c1, &fx);
        split(v, p.patternRows, &r0, &r1, &fy);
        const auto at = [&](int c, int r) { return pat[size_t(r) * size_t(p.patternCols) + size_t(c)]; };
        for (int k = 0; k < 3; ++k) {
            const int shift = 16 - 8 * k;
            const auto ch = [&](uint32_t q) { return float((q >> shift) & 0xFF) / 255.0f; };
            out[k] = (1 - fx) * (1 - fy) * ch(at(c0, r0)) + fx * (1 - fy) * ch(at(c1, r0)) + fx * fy * ch(at(c1, r1)) +
                     (1 - fx) * fy * ch(at(c0, r1));
        }
    }

    // Up to 1, x dims the lit colour; above 1 it fades the colour towards white. A lit colour of
    // 0.4 at x = 1.5 gives 0.4 + 0.6 * 0.5 = 0.7.
    static float calc_intensity(float x, float colour, float light) {
        colour *= light;
        return x <= 1 ? colour * x : colour + (1 - colour) * (x - 1);
    }

    // Lights each pixel that is not fully clear from the slope between its four corners, so vz
    // must hold heights in pixels, already smoothed.
    void illuminate() {
        const float light[3] = {p.lightR, p.lightG, p.lightB};
        for (int y = 0; y < p.pRows; ++y)
            for (int x = 0; x < p.pCols; ++x) {
                uint32_t& px = pix[size_t(y) * size_t(p.pCols) + size_t(x)];
                if ((px >> 24) == 255) continue;
                // Differences along the pixel's two diagonals. Their sum and difference, halved,
                // are the slopes along and across the picture; nz then scales the normal to length
                // 1. On a slope rising one pixel a column to the right, a and b are -1, nz is
                // 0.707 and nx is -0.707.
                const float a = corner(x, y + 1) - corner(x + 1, y), b = corner(x, y) - corner(x + 1, y + 1);
                const float nz = 1.0f / std::sqrt((a * a + b * b) * 0.5f + 1.0f);
                const float nx = (a + b) * nz * 0.5f, ny = (a - b) * nz * 0.5f;
                float c[3];
                for (int k = 0; k < 3; ++k) c[k] = float((px >> (16 - 8 * k)) & 0xFF) / 255.0f;
                if (p.reflection > 0 && !pat.empty()) {
                    float s[3];
                    // The way the surface faces picks the place in the pattern: -1 to 1 becomes 0
                    // to the pattern's size. ny is turned round because it points up while the
                    // pattern's rows go down.
                    pattern_pixel((nx + 1) * float(p.patternCols) * 0.5f, (1 - ny) * float(p.patternRows) * 0.5f, s);
                    for (int k = 0; k < 3; ++k) c[k] = s[k] * p.reflection + c[k] * (1 - p.reflection);
                }
                // The cosine of the angle between surface and light. At 0 or below the surface
                // faces away and gets neither diffuse light nor highlight.
                float i = p.lightX * nx + p.lightY * ny + p.lightZ * nz, diffuse = 0, highlight = 0;
                if (i > 0) {
                    i = std::min(i, 1.0f);
                    diffuse = p.intensity * i;
                    // The upward part of the light mirrored by the surface, 1 when it goes
                    // straight up to the viewer.
                    const float rz = std::min(1.0f, std::max(0.0f, 2 * i * nz - p.lightZ));
                    // With scatter 0.5, scatter10 is 5: at rz = 1 the highlight is full, and at rz
                    // = 0.9 den is 1, which halves it.
                    const float den = p.scatter + (1 - rz) * p.scatter10;
                    // No scatter and the mirror direction exactly: the full highlight, not 0 / 0.
                    highlight = den > 0 ? p.intensity * p.shine * p.scatter / den : p.intensity * p.shine;
                }
                uint32_t out = px & 0xFF000000u;
                for (int k = 0; k < 3; ++k) {
                    // The highlight takes the light's colour and not the surface's, hence the
                    // 1.0f. The sum is held at 1, and 255.999 maps 1 to 255 without overflowing
                    // the byte.
                    const float v = std::min(1.0f, calc_intensity(diffuse, c[k], light[k]) + calc_intensity(highlight, 1.0f, light[k]));
                    out |= uint32_t(std::max(0, int(v * 255.999f))) << (16 - 8 * k);
                }
                px = out;
            }
    }

    // Blurs rows first and then columns, which together make a blur in both directions.
    void smooth_vertices() {
        if (p.smoothRadius <= 0) return;
        std::vector<float> line;
        for (int y = 0; y < p.vRows; ++y) smooth_array(&vz[size_t(y) * size_t(p.vCols)], p.vCols, p.smoothRadius, smooth);
        // Columns are copied to a line and back because smooth_array needs its values next to each
        // other.
        line.resize(size_t(p.vRows));
        for (int x = 0; x < p.vCols; ++x) {
            for (int y = 0; y < p.vRows; ++y) line[size_t(y)] = vz[size_t(y) * size_t(p.vCols) + size_t(x)];
            smooth_array(line.data(), p.vRows, p.smoothRadius, smooth);
            for (int y = 0; y < p.vRows; ++y) vz[size_t(y) * size_t(p.vCols) + size_t(x)] = line[size_t(y)];
        }
    }

    // ---- shaping the outlines -----------------------------------------------------------------

    void shave_one_contour(int x, int y) {
        // The markers are cleared here even if the walk fails, at least at the start corner, so
        // the search in shape_outlines moves on.
        const long c = count_and_mark_contour(vmap, p.vRows, p.vCols, x, y);
        if (c <= 0) return;
        // The start corner is one reached heading right, so each walk from it begins with heading
        // 0.
        int d = 0;
        if (bevel()) {
            for (long i = 0; i < c; ++i) {
                one_step(vmap, p.vCols, &d, &x, &y);
                shave_vertex_simple(d, x, y);
            }
            return;
        }
        // Moves the start by 0 to c - 1 steps, so the place where the edge's two ends meet differs
        // from seed to seed. The walk that follows still goes once round in full.
        follow_contour(vmap, p.vCols, random_long(c - 1), &d, &x, &y);
        // Half the stamp's radius at both ends, the middle value that jagged_radius_mid draws
        // radii back to.
        const float r = float(p.edgerRadius) * 0.5f;
        shave_segment_contour(r, r, c, &d, &x, &y);
    }

    // Fills z or points from the outlines. For Burn and Tear it also leaves z as true depths,
    // which the blends expect.
    void shape() {
        // This switch shows the edge tool itself instead of an edge: one press, or one bevel
        // point, in the middle of the picture.
        if (rec.b[kPresentEdger]) {
            if (bevel()) {
                shave_vertex_simple(0, p.pCols / 2, p.pRows / 2);
                return;
            }
            shave_vertex(p.pCols / 2, p.pRows / 2, int(float(p.edgerRadius) * p.jaggedness + 0.5f));
            // The keys must become depths before dash writes plain values among them.
            keys_to_depths(z);
            const auto dash = [&](int px, int py, int pos) {
                if (px < 0 || py < 0 || px >= p.pCols || py >= p.pRows) return;
                // A dash pattern eight pixels long: two with no depth, two left alone, two cut,
                // two left alone.
                const int phase = (pos / 2) % 4;
                if (phase == 0) z[size_t(py) * size_t(p.pCols) + size_t(px)] = 0;
                if (phase == 2) z[size_t(py) * size_t(p.pCols) + size_t(px)] = -1;
            };
            for (int x = 0; x < p.pCols; ++x) dash(x, p.pRows / 2 - 1, x), dash(x, p.pRows / 2, x);
            for (int y = 0; y < p.pRows; ++y) dash(p.pCols / 2 - 1, y, y), dash(p.pCols / 2, y, y);
            return;
        }
        batching = !bevel();
        shape_outlines();
        batching = false;
        press_pending();
        if (!bevel()) keys_to_depths(z);
    }

    // Without interior edges just the outline found from the bottom of the picture is shaped;
    // otherwise outlines are taken in turn, holes and separate pieces included, up to the ceiling.
    void shape_outlines() {
        if (!rec.b[kInteriorEdges]) {
            int x, y;
            if (find_exterior_contour(vmap, p.vRows, p.vCols, &x, &y)) shave_one_contour(x, y);
            return;
        }
        long pos = long(p.vRows) * long(p.vCols) - 1;
        for (int n = 0; n < kMostOutlines; ++n) {
            if (!find_unvisited_contour(vmap, &pos)) return;
            shave_one_contour(int(pos % p.vCols), int(pos / p.vCols));
        }
    }

    // ---- blends -------------------------------------------------------------------------------

    float largest_z() const {
        // Cuts are negative and do not count, so 0 means that no pixel has a graded depth.
        float m = 0;
        for (float v : z) m = std::max(m, v);
        return m;
    }

    // Darkens the pixels by depth: from their own colour through the burn colour to black, and
    // then, from cut on, either cleared (with a burn margin) or solid black.
    void blend_burn() {
        const float zm = largest_z(), strength = p.intensity;
        const bool core = rec.fixed(kBurnMargin) > 0;
        // Without a burn margin a stronger effect lowers the limit: at strength 0 it is 0.9 of the
        // largest depth, at strength 1 it is 0.3.
        const float cut = core ? 0.9f * zm : 0.6f * (1.5f - strength) * zm, knee = 0.6f * cut;
        const float c[3] = {rec.u16(kColor) / 65535.0f, rec.u16(kColor + 2) / 65535.0f, rec.u16(kColor + 4) / 65535.0f};
        const bool grain_on = rec.b[kUsePaperGrain] != 0;
        for (size_t i = 0; i < pix.size(); ++i) {
            uint32_t& px = pix[i];
            float zz = z[i];
            if ((px >> 24) == 255 || zz == 0) continue;
            // Nothing graded (no positive depth): every pixel reached is burnt through.
            if (zm <= 0) {
                px = core ? (px | 0xFF000000u) : 0;
                continue;
            }
            // A cut counts as the deepest value, which lies past the limit.
            if (zz < 0) zz = zm;
            if (grain_on) {
                const float u = 1 - zz / zm;
                // 0.00392 is about 1 / 255. Low grain values deepen the burn by up to 2.5 times
                // where it is shallow, and not at all at the deepest point: at half depth with a
                // grain of 0 the factor is 1 + 1.5 * 0.25 = 1.375.
                zz *= (255 - grain[i]) * 0.00392f * 1.5f * u * u + 1;
            }
            if (zz >= cut) {
                px = core ? (px | 0xFF000000u) : 0;
                continue;
            }
            uint32_t out = px & 0xFF000000u;
            for (int k = 0; k < 3; ++k) {
                const int shift = 16 - 8 * k;
                // Falls from 1 to the burn colour at the knee, then to 0 at cut, without a jump:
                // for a colour of 0.4 the factor is 0.7 halfway to the knee and 0.4 on it. Getting
                // here means 0 < zz < cut, so neither division is by 0.
                const float f = zz < knee ? 1 - (1 - c[k]) * zz / knee : c[k] * (cut - zz) / (cut - knee);
                const int v = int(f * float((px >> shift) & 0xFF) + 0.5f);
                out |= uint32_t(std::min(255, std::max(0, v))) << shift;
            }
            px = out;
        }
    }

    // Thins the pixels by depth instead of darkening them, and clears those past 0.8 of the
    // largest depth. Where f passes the threshold the tear's colour replaces the pixel's own.
    void blend_tear() {
        const float zm = largest_z(), strength = p.intensity;
        const float cut = 0.8f * zm, k = zm > 0 ? strength / zm : 0.0f;
        const float threshold = rec.b[kTearColor] ? strength * 0.4f * cut : 1.0f;
        // The factor is about 1 / 256 and takes a 16-bit channel to a byte: 65535 gives 255.
        const uint32_t tear = (uint32_t(rec.u16(kColor) * 0.0039063) << 16) | (uint32_t(rec.u16(kColor + 2) * 0.0039063) << 8) |
                              uint32_t(rec.u16(kColor + 4) * 0.0039063);
        for (size_t i = 0; i < pix.size(); ++i) {
            uint32_t& px = pix[i];
            float zz = z[i];
            const uint32_t alpha = px >> 24;
            if (alpha == 255 || zz == 0) continue;
            if (zm <= 0) {
                px |= 0xFF000000u;
                continue;
            }
            if (zz < 0) zz = zm;
            // Low grain values deepen the tear, by at most a share equal to the strength, so the
            // paper's grain shows in the thinned edge.
            zz += (255 - grain[i]) * 0.00392f * strength * zz;
            if (zz > cut) {
                px |= 0xFF000000u;
                continue;
            }
            const float f = zz * k;
            // Moves the transparency towards 255 by the share f, in fixed point with 24 fraction
            // bits and half a unit added to round: alpha 0 and f = 0.5 give 127.5 + 0.5 = 128. The
            // result is then held within a byte.
            const int64_t word = int64_t(alpha) * (int64_t(1) << 24) + (int64_t(1) << 23) +
                                 int64_t(double(255 - alpha) * double(1 << 24) * double(f));
            const uint32_t nt = uint32_t(std::min<int64_t>(255, std::max<int64_t>(0, word >> 24)));
            px = (nt << 24) | (f > threshold ? tear : (px & 0xFFFFFFu));
        }
    }

    // Stops at the first row that fails, so rows above it may already be written and no redraw is
    // asked for.
    edge_err commit() {
        for (int y = 0; y < p.pRows; ++y)
            if (edge_err e = io.write_result_row(y, p.pCols, &pix[size_t(y) * size_t(p.pCols)])) return e;
        io.redraw(p.rows, p.cols);
        return kEdgeNoErr;
    }

    // The loaded pixels shaped, blended and written.
    edge_err render_loaded() {
        // Paired with busy(false) below; an error from commit is carried past that call, not
        // returned early.
        io.busy(true);
        build_map();
        if (bevel()) {
            // Filled with the square of a distance beyond the reach of the cone. Corners that no
            // point lowers then end up on the flat top inside, or below the foot outside.
            std::fill(vz.begin(), vz.end(), (p.coneRadius + 2) * (p.coneRadius + 2));
        } else if (rec.fixed(kMargin) > 0 && p.imarginPixels > 0) {
            stamp_ski_slope(p.kind == kBurn ? 0.7f : 1.0f);
        } else {
            stamp_core_only();
        }
        // Needs the finished stamp, and must come before shape, whose presses read the spans.
        if (!bevel()) find_stamp_spans();
        shape();
        if (bevel()) {
            // The order is fixed from here on: distances, then colouring by them, then heights in
            // their place, then smoothing, then lighting.
            lower_distances(points, int(p.coneRadius), p.vRows, p.vCols, vz);
            convert_d2_to_d();
            color_outer_bevel();
            // Scales the distance to a fraction of the margin, looks up the profile and scales
            // back to pixels, so that slopes are in pixels per pixel as the lighting expects.
            for (float& v : vz) v = bevel_height_of_r(p, v * p.invIMargin) * p.imarginPixels;
            smooth_vertices();
            illuminate();
        } else if (p.kind == kBurn) {
            blend_burn();
        } else {
            blend_tear();
        }
        const edge_err e = commit();
        io.busy(false);
        return e;
    }
};

}  // namespace

namespace {

edge_params params_for(const edge_record& r, edge_io& io) {
    int br = 0, bc = 0, pr = 2, pc = 2;
    io.base_size(&br, &bc);
    // The pattern's size is asked for only when a bevel reflects; otherwise 2 by 2 stands in, the
    // smallest that prepare_params allows.
    if (r.kind() == kBevel && r.fixed(kReflection) > 0) io.pattern_size(&pr, &pc);
    return prepare_params(r, br, bc, pr, pc);
}

}  // namespace

// The fallback when an effect cannot be drawn: passes the picture through row by row and gives up
// silently at the first row that fails, as the caller already has an error to return.
void copy_base_to_result(const edge_record& r, edge_io& io) {
    const edge_params p = params_for(r, io);
    // The same test as in do_edge_effect. A picture too small for the effect is copied at its own
    // size, with negative sizes taken as 0, and otherwise at the size of the work area.
    const bool sized = p.rows >= 1 && p.cols >= 1 && p.rows * p.cols >= 4;
    const int rows = sized ? p.pRows : std::max(0, p.rows), cols = sized ? p.pCols : std::max(0, p.cols);
    std::vector<uint32_t> row(size_t(std::max(cols, 0)));
    for (int y = 0; y < rows; ++y) {
        if (io.read_base_row(y, rows, cols, row.data())) return;
        if (io.write_result_row(y, cols, row.data())) return;
    }
}

edge_err do_edge_effect(const edge_record& r, edge_io& io) {
    // An unknown kind is turned away before io is touched, so nothing is copied in that case.
    if (r.kind() < kBurn || r.kind() > kBevel) return edge_code("PARM");
    edge_params p = params_for(r, io);
    if (p.rows < 1 || p.cols < 1 || p.rows * p.cols < 4) {
        copy_base_to_result(r, io);
        return edge_code("CANT");
    }
    if (p.kind == kBevel) {
        // The layer grows (or shrinks) to the work area, the odd pixel at the bottom and right,
        // centred on the picture it was made from.
        int height = 0, width = 0;
        if (io.layer_size(&height, &width) == kEdgeNoErr) {
            // The change in size is split between the sides: for 400 rows growing to 431, dR is
            // 31, top is 15 and the bottom gets 16. When the layer still has another size from an
            // earlier rendering, the second term takes off the border it already has, so top can
            // be negative.
            const int dR = p.pRows - height, dC = p.pCols - width;
            if (dR != 0 || dC != 0) {
                const int top = (p.pRows - p.rows) / 2 - (height - p.rows) / 2;
                const int left = (p.pCols - p.cols) / 2 - (width - p.cols) / 2;
                io.set_size(top, left, dR - top, dC - left);
            }
        }
    }
    renderer job(r, p, io);
    // Nothing has been read or written yet at this point, so the plain copy gives a complete
    // result.
    if (const edge_err e = job.allocate()) {
        copy_base_to_result(r, io);
        return e;
    }
    if (const edge_err e = job.load()) {
        copy_base_to_result(r, io);
        io.redraw(p.rows, p.cols);
        return e;
    }
    return job.render_loaded();
}

// The lengths of the outlines found as the renderer finds them, from a byte per pixel that is
// non-zero inside. One lone pixel gives a single 4; an outline whose walk does not close gives 0.
std::vector<long> contour_lengths(const std::vector<uint8_t>& inside, int pRows, int pCols, bool every) {
    std::vector<uint8_t> map = outline_map(inside, pRows, pCols);
    const int vRows = pRows + 1, vCols = pCols + 1;
    std::vector<long> out;
    if (!every) {
        int x, y;
        if (find_exterior_contour(map, vRows, vCols, &x, &y)) out.push_back(count_and_mark_contour(map, vRows, vCols, x, y));
        return out;
    }
    long pos = long(vRows) * vCols - 1;
    // Works on its own map, since counting clears the markers; pos carries on from the last
    // outline found.
    for (int n = 0; n < kMostOutlines && find_unvisited_contour(map, &pos); ++n)
        out.push_back(count_and_mark_contour(map, vRows, vCols, int(pos % vCols), int(pos / vCols)));
    return out;
}

}  // namespace edge_layers
