// Random and degenerate pairs of tile outlines cut one by the other: star-shaped outlines on a
// coarse grid, so that edges run along each other, vertices coincide and one lies inside the
// other, and B as a copy, a shifted copy or a shrunk copy of A. Every call succeeds, every piece
// is closed, has more than two vertices and lies within A's bounds, and A and B come back as
// they were.
#include <cmath>
#include <cstdio>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "effects/generative/Mosaic.h"
#include "effects/mosaic/TileBoundary.h"
#include "effects/mosaic/TileSubtract.h"

namespace {

struct bytes {
    const uint8_t* p;
    size_t n, at = 0;
    int next() { return at < n ? p[at++] : 0; }
};

using points = std::vector<tb_point>;

// Up to 16 vertices at increasing angles round a centre; whole pixels, or quarters when fine.
points star(bytes& in, int cx, int cy, bool fine) {
    const int n = 3 + in.next() % 14;
    points out;
    for (int k = 0; k < n; ++k) {
        const double angle = (k + (in.next() % 100) / 100.0) * 2 * M_PI / n;
        const double r = 1 + in.next() % 24;
        const double unit = fine ? 4 : 1;
        const SInt32 x = SInt32(std::lround((cx + r * std::cos(angle)) * unit) * 65536 / SInt32(unit));
        const SInt32 y = SInt32(std::lround((cy + r * std::sin(angle)) * unit) * 65536 / SInt32(unit));
        if (!out.empty() && out.back().x == x && out.back().y == y) continue;
        out.push_back({x, y});
    }
    while (out.size() > 1 && out.front().x == out.back().x && out.front().y == out.back().y) out.pop_back();
    return out;
}

double cross(const tb_point& o, const tb_point& a, const tb_point& b) {
    return double(a.x - o.x) * double(b.y - o.y) - double(a.y - o.y) * double(b.x - o.x);
}

// Rounding to the grid can fold a star over itself; such outlines are not tiles.
bool simple(const points& p) {
    const size_t n = p.size();
    if (n < 3) return false;
    double area = 0;
    for (size_t i = 0; i < n; ++i) area += cross(p[0], p[i], p[(i + 1) % n]);
    if (area == 0) return false;
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j) {
            if (j == i + 1 || (i == 0 && j == n - 1)) continue;
            const tb_point &a = p[i], &b = p[(i + 1) % n], &c = p[j], &d = p[(j + 1) % n];
            const double d1 = cross(a, b, c), d2 = cross(a, b, d), d3 = cross(c, d, a), d4 = cross(c, d, b);
            if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return false;
            // Touching or overlapping non-neighbouring edges also make it no tile.
            auto on = [](const tb_point& s, const tb_point& e, const tb_point& q, double side) {
                return side == 0 && std::min(s.x, e.x) <= q.x && q.x <= std::max(s.x, e.x) && std::min(s.y, e.y) <= q.y &&
                       q.y <= std::max(s.y, e.y);
            };
            if (on(a, b, c, d1) || on(a, b, d, d2) || on(c, d, a, d3) || on(c, d, b, d4)) return false;
        }
    return true;
}

tile_boundary* outline(const points& p) {
    tile_boundary* o = alloc_tile_boundary(short(p.size()));
    if (!o) std::abort();
    for (size_t k = 0; k < p.size(); ++k) tb_points(o)[k] = p[k];
    tb_points(o)[p.size()] = p[0];
    orient_tile_boundary(o, 1);
    tile_boundary_bounds(o);
    return o;
}

bool same(const tile_boundary* o, const points& before) {
    for (size_t k = 0; k < before.size(); ++k)
        if (tb_points(o)[k].x != before[k].x || tb_points(o)[k].y != before[k].y) return false;
    return true;
}

points copy_of(const tile_boundary* o) { return points(tb_points(o), tb_points(o) + o->count + 1); }

void dump(const char* name, const tile_boundary* o) {
    std::fprintf(stderr, "%s:", name);
    for (long k = 0; k <= o->count; ++k) std::fprintf(stderr, " (%g, %g)", tb_points(o)[k].x / 65536.0, tb_points(o)[k].y / 65536.0);
    std::fprintf(stderr, "\n");
}

// The outlines and the pieces told before the crash, so that a finding can be read.
[[noreturn]] void fail(const char* why, const tile_boundary* a, const tile_boundary* b, queue* results) {
    std::fprintf(stderr, "tile_subtract: %s\n", why);
    dump("A", a);
    dump("B", b);
    if (results)
        for (queue* q = results->next; q != results; q = q->next) dump("piece", reinterpret_cast<const tile_boundary*>(q));
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = init_mosaic_allocation();
    if (!ready) return 0;
    bytes in{data, size};
    const int mode = in.next();
    const bool fine = mode & 1;
    const points pa = star(in, 32, 32, fine);
    points pb;
    switch ((mode >> 1) % 4) {
        case 0: pb = star(in, 32 + in.next() % 16 - 8, 32 + in.next() % 16 - 8, fine); break;
        case 1: pb = pa; break;
        case 2: {
            const SInt32 dx = (in.next() % 5 - 2) << 16, dy = (in.next() % 5 - 2) << 16;
            for (const tb_point& q : pa) pb.push_back({q.x + dx, q.y + dy});
            break;
        }
        default:
            // Shrunk toward the centre: inside A, or sharing the vertices that stay put.
            for (const tb_point& q : pa) {
                const SInt32 c = 32 << 16;
                const int keep = in.next() % 2;
                pb.push_back(keep ? q : tb_point{c + (q.x - c) / 2, c + (q.y - c) / 2});
            }
            break;
    }
    if (!simple(pa) || !simple(pb)) return 0;
    tile_boundary* a = outline(pa);
    tile_boundary* b = outline(pb);
    const points a_before = copy_of(a), b_before = copy_of(b);
    queue results;
    bool crossed = false;
    if (tile_subtract(a, b, &results, &crossed) != 1) fail("failed", a, b, nullptr);
    if (!same(a, a_before) || !same(b, b_before)) fail("an outline changed", a, b, &results);
    constexpr SInt32 slack = 2;  // crossing points rounded to 16.16
    for (queue* q = results.next; q != &results; q = q->next) {
        const tile_boundary* o = reinterpret_cast<const tile_boundary*>(q);
        if (o->count <= 2) fail("a piece of two vertices or fewer", a, b, &results);
        const tb_point* p = tb_points(o);
        if (p[o->count].x != p[0].x || p[o->count].y != p[0].y) fail("a piece not closed", a, b, &results);
        for (long k = 0; k <= o->count; ++k)
            if (p[k].x < a->left - slack || p[k].x > a->right + slack || p[k].y < a->top - slack || p[k].y > a->bottom + slack)
                fail("a piece outside A", a, b, &results);
    }
    free_tile_boundary_list(&results);
    free_tile_boundary(a);
    free_tile_boundary(b);
    return 0;
}
