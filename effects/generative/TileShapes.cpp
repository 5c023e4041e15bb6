/*
 * Builds a small line drawing for a tile shape and repeats it over a packed bit map. A builder
 * yields points, segments and two lattice vectors in units of one side. The fill scales and turns
 * these, then hands flood_fill a callback that visits lattice cells outward from the map's centre
 * and draws each accepted copy through bit_line and bit_plot. The callback and the plotting read
 * their map and tiling from file-level variables, so only one drawing can be under way at a time.
 * Thickening the lines is a separate step on the finished map.
 */
#include "effects/generative/TileShapes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_set>

#include "editing/fill/FloodFill.h"
#include "editing/fill/SeedFill.h"
#include "editing/fill/BitRows.h"

VShape* create_vshape(int points, int segments) {
    if (points < 0 || segments < 0) return nullptr;
    VShape* s = new (std::nothrow) VShape;
    if (!s) return nullptr;
    if (points > 0) s->points = new (std::nothrow) DPoint[size_t(points)]();
    if (segments > 0) s->segments = new (std::nothrow) Seg[size_t(segments)]();
    // A count of 0 leaves its array null on purpose, so null means failure only when the count is
    // positive. destroy_vshape can take the half-built shape because it reads the two pointers,
    // which start as null, and not the counts.
    if ((points > 0 && !s->points) || (segments > 0 && !s->segments)) {
        destroy_vshape(s);
        return nullptr;
    }
    s->point_count = points;
    s->segment_count = segments;
    return s;
}

void destroy_vshape(VShape* shape) {
    if (!shape) return;
    delete[] shape->points;
    delete[] shape->segments;
    delete shape;
}

void fill_seg(Seg* s, int from, int to) {
    s->from = from;
    s->to = to;
}

// The vector from q to p: the second argument is the one subtracted.
void dpoint_diff(const DPoint* p, const DPoint* q, DPoint* out) { *out = {p->x - q->x, p->y - q->y}; }

void dpoint_mid(const DPoint* p, const DPoint* q, DPoint* out) { *out = {(p->x + q->x) * 0.5, (p->y + q->y) * 0.5}; }

// The sine is subtracted because y grows downward: from (0, 0) with r 1, -90 degrees gives (0, 1),
// one unit down the screen.
void dpoint_polar(const DPoint* p, DPoint* out, double r, double degrees) {
    const double t = degrees * M_PI / 180.0;
    *out = {p->x + r * std::cos(t), p->y - r * std::sin(t)};
}

// The input is copied first, so out may be the same point as in.
void lxf_dpoint(const double* m, const DPoint* in, DPoint* out) {
    const DPoint p = *in;
    *out = {m[0] * p.x + m[2] * p.y + m[4], m[1] * p.x + m[3] * p.y + m[5]};
}

void lxf_lxf(const double* first, const double* second, double* out) {
    const double* f = first;
    const double* s = second;
    // Worked out in a local array because out may be one of the inputs, as when the fill turns its
    // own transform in place. The last pair sends first's translation through second before adding
    // second's own.
    const double r[6] = {s[0] * f[0] + s[2] * f[1],        s[1] * f[0] + s[3] * f[1],
                         s[0] * f[2] + s[2] * f[3],        s[1] * f[2] + s[3] * f[3],
                         s[0] * f[4] + s[2] * f[5] + s[4], s[1] * f[4] + s[3] * f[5] + s[5]};
    std::copy(r, r + 6, out);
}

// Touches only the diagonal, so it is a true scaling only while m[1] and m[2] are 0. The fill
// therefore calls it on the identity, before the rotation is joined on.
void lxf_scale(double* m, double sx, double sy) {
    m[0] *= sx;
    m[3] *= sy;
}

// A positive angle turns (1, 0) towards positive y: 90 degrees gives (0, 1). On the screen that is
// clockwise, the opposite sense to dpoint_polar.
void lxf_build_rotate(double* m, double degrees) {
    const double t = degrees * M_PI / 180.0;
    const double c = std::cos(t), s = std::sin(t);
    m[0] = c;
    m[1] = s;
    m[2] = -s;
    m[3] = c;
    m[4] = m[5] = 0;
}

namespace {

// A closed walk over the first n points: k to k + 1, and the last back to the first.
void close_polygon(VShape* s, int n) {
    for (int k = 0; k < n; ++k) fill_seg(&s->segments[k], k, (k + 1) % n);
}

// One cell is a twelve-sided polygon with unit sides (points 0 to 11) plus two edges of each of
// three squares standing on it (points 12 to 17). The squares' outer edges are not drawn here, as
// they are sides of the neighbouring copies' polygons. With split, six more points and three more
// segments are added.
VShape* twelve_six_four(bool split) {
    VShape* s = create_vshape(split ? 24 : 18, split ? 21 : 18);
    if (!s) return nullptr;
    DPoint* p = s->points;
    // Each side turns 30 degrees further clockwise than the one before. Only eleven steps are
    // needed, since close_polygon joins point 11 back to point 0.
    for (int k = 1; k <= 11; ++k) dpoint_polar(&p[k - 1], &p[k], 1, -30.0 * (k - 1));
    // Each pair leaves both ends of one side at a right angle to it: side 1-2 runs at -30 degrees,
    // so its square goes out at 60.
    dpoint_polar(&p[1], &p[12], 1, 60);
    dpoint_polar(&p[2], &p[13], 1, 60);
    dpoint_polar(&p[3], &p[14], 1, 0);
    dpoint_polar(&p[4], &p[15], 1, 0);
    dpoint_polar(&p[5], &p[16], 1, -60);
    dpoint_polar(&p[6], &p[17], 1, -60);
    close_polygon(s, 12);
    for (int k = 0; k < 6; ++k) fill_seg(&s->segments[12 + k], 1 + k, 12 + k);
    if (split) {
        // The midpoints of every other side, joined across: three diameters.
        const int sides[6][2] = {{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}, {11, 0}};
        for (int k = 0; k < 6; ++k) dpoint_mid(&p[sides[k][0]], &p[sides[k][1]], &p[18 + k]);
        // Entries k and k + 3 of the list are opposite sides, such as 1-2 and 7-8, hence the
        // partner at 21 + k.
        for (int k = 0; k < 3; ++k) fill_seg(&s->segments[18 + k], 18 + k, 21 + k);
    }
    // Point 14 is where the right-hand neighbour has its point 10, so their difference is exactly
    // one lattice step, about 4.73 sides. In the same way point 12 is point 8 of the copy at -b.
    dpoint_diff(&p[14], &p[10], &s->a);
    dpoint_diff(&p[8], &p[12], &s->b);
    s->base_size = 1;
    return s;
}

}  // namespace

VShape* build_vshape(TileShape shape) {
    VShape* s = nullptr;
    switch (shape) {
        case TileShape::Square:
            // Two sides are enough, because the neighbours' copies supply the other two. Point 0
            // stays at the origin that create_vshape zero-filled.
            if (!(s = create_vshape(3, 2))) return nullptr;
            s->points[1] = {1, 0};
            s->points[2] = {1, 1};
            fill_seg(&s->segments[0], 0, 1);
            fill_seg(&s->segments[1], 1, 2);
            s->a = {1, 0};
            s->b = {0, 1};
            s->base_size = 1;
            return s;
        case TileShape::Hexagon: {
            if (!(s = create_vshape(4, 3))) return nullptr;
            DPoint* p = s->points;
            dpoint_polar(&p[0], &p[1], 1, -30);
            dpoint_polar(&p[1], &p[2], 1, -90);
            dpoint_polar(&p[2], &p[3], 1, -150);
            // Three of the six sides, left as an open chain; the copies around the cell close the
            // hexagon. Drawing all six would only draw each line twice.
            for (int k = 0; k < 3; ++k) fill_seg(&s->segments[k], k, k + 1);
            s->a = {2 * (p[1].x - p[0].x), 0};
            dpoint_diff(&p[2], &p[0], &s->b);
            s->base_size = 2;
            return s;
        }
        case TileShape::Triangle: {
            if (!(s = create_vshape(3, 3))) return nullptr;
            DPoint* p = s->points;
            dpoint_polar(&p[0], &p[1], 1, 0);
            dpoint_polar(&p[1], &p[2], 1, -120);
            // These three edges also bound the inverted triangles between the copies, which
            // therefore need no segments of their own.
            close_polygon(s, 3);
            s->a = {1, 0};
            dpoint_diff(&p[2], &p[0], &s->b);
            s->base_size = 3;
            return s;
        }
        case TileShape::Cross: {
            static const DPoint kCross[12] = {{0, 0}, {1, 0}, {1, 1},  {2, 1},  {2, 2},  {1, 2},
                                              {1, 3}, {0, 3}, {0, 2}, {-1, 2}, {-1, 1}, {0, 1}};
            if (!(s = create_vshape(12, 12))) return nullptr;
            std::copy(kCross, kCross + 12, s->points);
            close_polygon(s, 12);
            // The cell's area is 3 * 3 + 1 * 1 = 10, twice the cross's 5. The gaps between the
            // drawn crosses are crosses too, outlined by their neighbours, so each edge is drawn
            // once.
            s->a = {3, 1};
            s->b = {-1, 3};
            s->base_size = 1;
            return s;
        }
        case TileShape::Twelve: return twelve_six_four(false);
        case TileShape::TwelveSplit: return twelve_six_four(true);
    }
    return nullptr;
}

// --- Drawing into the bit map

namespace {

UInt8* gMap = nullptr;
int gRowBytes = 0, gWidth = 0, gHeight = 0;

// The drawing of one tiling: the shape's transformed points, their box and the lattice.
struct Tiling {
    const VShape* shape = nullptr;
    const DPoint* points = nullptr;
    double min_x = 0, min_y = 0, extent_x = 0, extent_y = 0;
    double lattice[6] = {0, 0, 0, 0, 0, 0};
    double step = 0;  // the two lattice vectors' lengths together, in pixels
    std::unordered_set<long long> drawn;
};
// Set only while flood_fill runs: the callback receives just i and j and finds everything else
// through this pointer.
Tiling* gTiling = nullptr;

// Symmetric about zero: 2.5 gives 3 and -2.5 gives -3.
int round_half_away(double v) { return int(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5)); }

void draw_vshape_at(double x, double y) {
    const Tiling& t = *gTiling;
    for (SInt32 k = 0; k < t.shape->segment_count; ++k) {
        const Seg& s = t.shape->segments[k];
        // A segment naming a point outside the array is skipped rather than read.
        if (s.from < 0 || s.to < 0 || s.from >= t.shape->point_count || s.to >= t.shape->point_count) continue;
        const DPoint& p = t.points[s.from];
        const DPoint& q = t.points[s.to];
        bit_line(round_half_away(p.x + x), round_half_away(p.y + y), round_half_away(q.x + x),
                 round_half_away(q.y + y));
    }
}

// Whether a copy's pixel box, grown by margin on every side, meets the map.
bool box_meets(const Tiling& t, const DPoint& o, double margin) {
    const double left = std::floor(t.min_x + o.x) - margin, top = std::floor(t.min_y + o.y) - margin;
    const double right = std::ceil(t.min_x + o.x + t.extent_x) + margin;
    const double bottom = std::ceil(t.min_y + o.y + t.extent_y) + margin;
    return left < gWidth && right > 0 && top < gHeight && bottom > 0;
}

// The walk takes a cell whose box comes within one lattice step of the map, so that the cells
// whose copies touch a map narrower than a cell stay joined; it draws the copy only when its box
// (a pixel wider each way, for the rounding of its ends) meets the map. Each cell is taken once.
int vector_fill_visit(int i, int j) {
    Tiling& t = *gTiling;
    // i fills the upper 32 bits and j, taken as unsigned, the lower 32, so no two cells share a
    // key: (1, -1) gives 0x1FFFFFFFF.
    const long long key = (static_cast<long long>(i) << 32) ^ static_cast<long long>(static_cast<unsigned>(j));
    if (t.drawn.count(key)) return 0;
    DPoint cell{double(i), double(j)}, o;
    lxf_dpoint(t.lattice, &cell, &o);
    if (!box_meets(t, o, t.step)) return 0;
    t.drawn.insert(key);
    // The extra pixel matters at the border: a copy whose right end is at -0.4 has its box end at
    // 0, which alone would not meet the map, yet that end rounds to column 0.
    if (box_meets(t, o, 1)) draw_vshape_at(o.x, o.y);
    return 1;
}

}  // namespace

void set_bit_drawing_area(UInt8* map, int row_bytes, int width, int height) {
    init_bit_drawing(map, row_bytes);
    gMap = map;
    gRowBytes = row_bytes;
    gWidth = width;
    gHeight = height;
}

void bit_plot(int x, int y) {
    // Clipping happens here, pixel by pixel, so bit_line may be given ends that lie outside the
    // map.
    if (!gMap || x < 0 || y < 0 || x >= gWidth || y >= gHeight) return;
    ct_set_bit(gMap + size_t(y) * size_t(gRowBytes), x);
}

void bit_line(int x1, int y1, int x2, int y2) {
    const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
    const int sx = x2 > x1 ? 1 : -1, sy = y2 > y1 ? 1 : -1;
    const bool steep = dx < dy;
    const int major = steep ? dy : dx, minor = steep ? dx : dy;
    // The sign of e decides whether a step along the longer axis also moves the shorter one. From
    // (0, 0) to (3, 1) it runs -1, 1, -3, plotting (1, 0), (2, 1) and (3, 1) after the start. A
    // zero counts as a move, so a line drawn from its other end can pass through different pixels.
    int e = 2 * minor - major;
    int x = x1, y = y1;
    bit_plot(x, y);
    for (int n = 0; n < major; ++n) {
        if (e < 0) {
            e += 2 * minor;
        } else {
            e += 2 * minor - 2 * major;
            if (steep) x += sx;
            else y += sy;
        }
        if (steep) y += sy;
        else x += sx;
        bit_plot(x, y);
    }
}

void fill_bitset_with_vector_pattern(const VShape* shape, UInt8* map, int row_bytes, int width, int height,
                                     double scale, double angle) {
    if (!shape || !map || width <= 0 || height <= 0) return;
    set_bit_drawing_area(map, row_bytes, width, height);
    double t[6] = {1, 0, 0, 1, 0, 0}, rotate[6];
    const double s = scale + shape->base_size;
    lxf_scale(t, s, s);
    lxf_build_rotate(rotate, angle);
    lxf_lxf(t, rotate, t);
    Tiling tiling;
    tiling.shape = shape;
    // The lattice vectors written as a transform, so that cell (i, j) maps to i * a + j * b, then
    // scaled and turned exactly as the points are.
    const double basis[6] = {shape->a.x, shape->a.y, shape->b.x, shape->b.y, 0, 0};
    lxf_lxf(basis, t, tiling.lattice);
    tiling.step = std::hypot(tiling.lattice[0], tiling.lattice[1]) + std::hypot(tiling.lattice[2], tiling.lattice[3]);
    // Integer halves put the origin of cell (0, 0) on a whole pixel. The offset belongs to the
    // lattice alone; the points stay relative to their copy's origin.
    tiling.lattice[4] += width / 2;
    tiling.lattice[5] += height / 2;
    std::unique_ptr<DPoint[]> points(shape->point_count > 0 ? new (std::nothrow) DPoint[size_t(shape->point_count)]
                                                            : nullptr);
    // A shape without points ends here as well, leaving the map unchanged.
    if (!points) return;
    double min_x = 100000, min_y = 100000, max_x = -100000, max_y = -100000;
    for (SInt32 k = 0; k < shape->point_count; ++k) {
        lxf_dpoint(t, &shape->points[k], &points[k]);
        min_x = std::min(min_x, points[k].x);
        min_y = std::min(min_y, points[k].y);
        max_x = std::max(max_x, points[k].x);
        max_y = std::max(max_y, points[k].y);
    }
    tiling.points = points.get();
    tiling.min_x = min_x;
    tiling.min_y = min_y;
    tiling.extent_x = max_x - min_x;
    tiling.extent_y = max_y - min_y;
    gTiling = &tiling;
    flood_fill(0, 0, vector_fill_visit, nullptr);
    gTiling = nullptr;
}

bool grow_bit_image_square(UInt8* map, int rows, int row_bytes, int thickness) {
    if (!map || thickness < 2 || rows <= 0 || row_bytes <= 0) return true;
    // The reach before and after each bit: thickness 3 gives 1 and 1, thickness 4 gives 1 and 2.
    const int lo = (thickness - 1) / 2, hi = thickness / 2;
    std::unique_ptr<UInt8[]> copy(new (std::nothrow) UInt8[size_t(row_bytes)]);
    std::unique_ptr<UInt8[]> shifted(new (std::nothrow) UInt8[size_t(row_bytes)]);
    std::unique_ptr<UInt8[]> tmp(new (std::nothrow) UInt8[size_t(row_bytes)]);
    std::unique_ptr<UInt8[]> column(new (std::nothrow) UInt8[size_t(rows)]);
    // All the work rows are obtained before the map is touched, which is what lets a failure leave
    // it unchanged.
    if (!copy || !shifted || !tmp || !column) return false;
    for (int r = 0; r < rows; ++r) {
        UInt8* row = map + size_t(r) * size_t(row_bytes);
        // Shifts are taken from a copy of the row, so bits just added are not spread again.
        std::memcpy(copy.get(), row, size_t(row_bytes));
        for (int k = -lo; k <= hi; ++k) {
            if (k == 0) continue;
            bit_shift_row(copy.get(), shifted.get(), tmp.get(), row_bytes, k);
            OR_bytes(shifted.get(), row, row_bytes);
        }
    }
    // The second pass spreads the already widened rows vertically, completing the square: at
    // thickness 3 one bit becomes 3 across, then 3 x 3. It works on a byte column, eight pixels at
    // once, and from a saved column, since otherwise a bit would run on to the last row.
    for (int c = 0; c < row_bytes; ++c) {
        for (int r = 0; r < rows; ++r) column[size_t(r)] = map[size_t(r) * size_t(row_bytes) + size_t(c)];
        for (int r = 0; r < rows; ++r) {
            const UInt8 v = column[size_t(r)];
            if (!v) continue;
            // Starting at -r at the earliest keeps r + k from falling below row 0.
            for (int k = std::max(-lo, -r); k <= hi && r + k < rows; ++k)
                if (k != 0) map[size_t(r + k) * size_t(row_bytes) + size_t(c)] |= v;
        }
    }
    return true;
}
