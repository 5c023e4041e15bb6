#include "effects/mosaic/TileSubtract.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "effects/mosaic/MosaicRecords.h"
#include "effects/mosaic/TileBoundary.h"

namespace {

// One crossing as seen from one outline.
struct tb_irec {
    queue link;  // in its outline's crossing list
    SInt32 x, y;
    SInt32 position;  // along the edge, 16.16: 0 at its start, 65536 at its end
    SInt16 edge;
    tile_boundary* outline;
    SInt16 kind;  // 0..3; 1 and 3 start out visited
    bool visited;
    tb_irec* partner;
    // The position before rounding: crossings closer along an edge than 1/65536 of it keep
    // their true order, which the trace relies on.
    double exact;
};

tb_irec* rec(queue* q) { return reinterpret_cast<tb_irec*>(q); }

// The working state of one call.
struct work {
    tile_boundary* a = nullptr;
    tile_boundary* b = nullptr;
    queue* results = nullptr;
    bool found = false;
    queue list_a{}, list_b{};
    tb_irec* first_a = nullptr;  // the cycles once their heads are out of the ring
    tb_irec* first_b = nullptr;
};
work g;

constexpr double k16 = 65536.0;
constexpr long kPieceStep = 20;
constexpr UInt64 kPrepBytes = 60000;

struct dpoint {
    double x, y;
};
dpoint px(const tb_point& p) { return {p.x / k16, p.y / k16}; }

// Positive: X on the right-hand side of P→Q as seen on screen (y down).
double side(dpoint x, dpoint p, dpoint q) { return (x.y - p.y) * (q.x - p.x) - (x.x - p.x) * (q.y - p.y); }

SInt32 fixed(double v) { return SInt32(std::trunc(v * k16 + 0.5)); }

bool prep_memory() {
    if (RIP_pool() && !RIP_memory_prep(kPrepBytes)) {
        mosaic_alert(kMosaicMemoryAlert);
        return false;
    }
    return true;
}

// Ordered by edge, then position; equal keys stay in arrival order.
void tile_putpque(queue* head, tb_irec* r) {
    queue* q = head->next;
    for (; q != head; q = q->next) {
        const tb_irec* o = rec(q);
        if (o->edge > r->edge || (o->edge == r->edge && o->exact > r->exact)) break;
    }
    insqueue(q->previous, &r->link);
}

// Where along the edge U→V a point lies, measured on x, or on y for an upright edge.
double along(dpoint u, dpoint v, dpoint p) {
    if (u.x != v.x) return (p.x - u.x) / (v.x - u.x);
    if (u.y != v.y) return (p.y - u.y) / (v.y - u.y);
    return 0;
}

// The kind of the record on the own edge U→V crossed by the other outline's edge U'→V'.
short gzinta(dpoint u, dpoint v, dpoint u2, dpoint v2, double a, double b, double c, double d, dpoint w2) {
    if (a != 0 && b != 0) return c <= 0 ? 1 : 0;
    if (a != 0) {
        const double s = side(u, u2, w2), vv = side(w2, u2, v2);
        const double w = along(u, v, w2);
        if (c > 0) {
            if (s > 0) return vv > 0 ? 0 : 1;
            if (s < 0) return 0;
            return a < w ? 3 : 0;
        }
        if (s < 0) return vv > 0 ? 0 : 1;
        if (s > 0) return 1;
        return a > w ? 1 : 3;
    }
    if (b != 0) return d < 0 ? 0 : 1;
    const double r = side(w2, u2, v2), m = side(w2, u2, v), n = side(v, u2, v2);
    if (r < 0) return m < 0 && n < 0 ? 0 : 1;
    if (m < 0 || n < 0) return 0;
    return m == 0 ? 3 : 1;
}

tb_irec* new_rec() { return new (std::nothrow) tb_irec{}; }

// One crossing: a record on A's edge i and one on B's edge j, at point p.
bool add_pair(short i, short j, dpoint p, double pos_a, short kind_a, double pos_b, short kind_b) {
    tb_irec* ra = new_rec();
    tb_irec* rb = ra ? new_rec() : nullptr;
    if (!rb) {
        delete ra;
        mosaic_alert(kMosaicMemoryAlert);
        return false;
    }
    const SInt32 x = fixed(p.x), y = fixed(p.y);
    *ra = {{nullptr, nullptr}, x, y, fixed(pos_a), i, g.a, kind_a, false, rb, pos_a};
    *rb = {{nullptr, nullptr}, x, y, fixed(pos_b), j, g.b, kind_b, false, ra, pos_b};
    tile_putpque(&g.list_a, ra);
    tile_putpque(&g.list_b, rb);
    g.found = true;
    return true;
}

dpoint vertex_before(const tile_boundary* o, long k) { return px(tb_points(o)[k == 0 ? o->count - 1 : k - 1]); }

// A's edge i against B's edge j.
bool tile_add_int(short i, short j) {
    const tb_point* pa = tb_points(g.a);
    const tb_point* pb = tb_points(g.b);
    const dpoint u = px(pa[i]), v = px(pa[i + 1]), u2 = px(pb[j]), v2 = px(pb[j + 1]);
    // A point is no edge.
    if ((u.x == v.x && u.y == v.y) || (u2.x == v2.x && u2.y == v2.y)) return true;
    const double h = side(u, u2, v2), o = side(v, u2, v2);
    if ((h < 0 && o <= 0) || (h > 0 && o >= 0)) return true;
    const double t = side(u2, u, v), uu = side(v2, u, v);
    if ((t < 0 && uu <= 0) || (t > 0 && uu >= 0)) return true;
    if (!prep_memory()) return false;
    const dpoint w = vertex_before(g.a, i), w2 = vertex_before(g.b, j);
    if (!(h == 0 && o == 0) && t != uu) {
        const double a = h / (h - o), b = t / (t - uu);
        const dpoint p = {u.x + a * (v.x - u.x), u.y + a * (v.y - u.y)};
        return add_pair(i, j, p, a, gzinta(u, v, u2, v2, a, b, h, o, w2), b,
                        gzinta(u2, v2, u, v, b, a, t, uu, w));
    }
    // The edges lie along one line.
    const double p = along(u, v, u2), q = along(u, v, v2);
    if (p == q) return true;
    const double gpos = p / (p - q);
    const short k = side(w, u, v) <= 0 ? 1 : 0;
    if (p < 0) {
        if (q <= 0) return true;
        return add_pair(i, j, u, 0, 2, gpos, 2);
    }
    if (p >= 1) {
        if (q >= 0) return true;
        return add_pair(i, j, u, 0, 3, gpos, k);
    }
    if (q > p) return add_pair(i, j, u2, p, 2, 0, 2);
    // With p = 0, U' is U: the pair at U would record the same crossing twice, and the second
    // record would close the piece there before it ran back along A.
    if (q < 0 && p > 0 && !add_pair(i, j, u, 0, 3, gpos, k)) return false;
    return add_pair(i, j, u2, p, side(w2, u2, v2) <= 0 ? 1 : 0, 0, 3);
}

bool ranges_meet(SInt32 lo1, SInt32 hi1, SInt32 lo2, SInt32 hi2) { return lo1 <= hi2 && lo2 <= hi1; }

bool tile_findints() {
    const tile_boundary* a = g.a;
    const tile_boundary* b = g.b;
    if (a->left > b->right || b->left > a->right || a->top > b->bottom || a->bottom < b->top) return true;
    const tb_point* pa = tb_points(a);
    const tb_point* pb = tb_points(b);
    for (short i = 0; i < a->count; ++i) {
        const SInt32 l = std::min(pa[i].x, pa[i + 1].x), r = std::max(pa[i].x, pa[i + 1].x);
        const SInt32 t = std::min(pa[i].y, pa[i + 1].y), bo = std::max(pa[i].y, pa[i + 1].y);
        if (!ranges_meet(l, r, b->left, b->right) || !ranges_meet(t, bo, b->top, b->bottom)) continue;
        for (short j = 0; j < b->count; ++j) {
            if (!ranges_meet(l, r, std::min(pb[j].x, pb[j + 1].x), std::max(pb[j].x, pb[j + 1].x)) ||
                !ranges_meet(t, bo, std::min(pb[j].y, pb[j + 1].y), std::max(pb[j].y, pb[j + 1].y)))
                continue;
            if (!tile_add_int(i, j)) return false;
        }
    }
    return true;
}

// A finished piece: orientation 0, bounds, at the end of the results.
void output_tile_boundary(tile_boundary* o) {
    tb_points(o)[o->count] = tb_points(o)[0];
    orient_tile_boundary(o, 0);
    tile_boundary_bounds(o);
    insqueue(g.results->previous, &o->link);
}

// No crossing at all: A whole, A with B as a hole, B alone or nothing.
bool tile_outwhole() {
    const tb_point a0 = tb_points(g.a)[0], b0 = tb_points(g.b)[0];
    const bool a_in_b = pt_in_tile_boundary(a0.x, a0.y, g.b) != 0;
    const bool b_in_a = pt_in_tile_boundary(b0.x, b0.y, g.a) != 0;
    const tile_boundary* keep[2] = {nullptr, nullptr};
    if (!a_in_b) {
        keep[0] = g.a;
        if (b_in_a) keep[1] = g.b;
    } else if (b_in_a) {
        keep[0] = g.b;
    }
    for (const tile_boundary* o : keep) {
        if (!o) continue;
        tile_boundary* c = copy_tile_boundary(o);
        if (!c) {
            mosaic_alert(kMosaicMemoryAlert);
            return false;
        }
        output_tile_boundary(c);
    }
    return true;
}

// The head out of the ring; records of kinds 1 and 3 start visited.
tb_irec* tile_resolveuse(queue* head) {
    if (emptyqueue(head)) return nullptr;
    tb_irec* first = rec(head->next);
    remqueue(head);
    tb_irec* r = first;
    do {
        r->visited = r->kind == 1 || r->kind == 3;
        r = rec(r->link.next);
    } while (r != first);
    return first;
}

tb_irec* tile_nextstart(tb_irec* first) {
    if (!first) return nullptr;
    tb_irec* r = first;
    do {
        if (!r->visited) return r;
        r = rec(r->link.next);
    } while (r != first);
    return nullptr;
}

void tile_freeints(queue* head, tb_irec** first) {
    if (*first) {
        insqueue((*first)->link.previous, head);
        *first = nullptr;
    }
    while (!emptyqueue(head)) {
        queue* q = head->next;
        remqueue(q);
        delete rec(q);
    }
}

void release_all() {
    tile_freeints(&g.list_a, &g.first_a);
    tile_freeints(&g.list_b, &g.first_b);
}

// Appends one vertex, growing the piece by 20 when it is full; false when it cannot grow.
bool tile_add_intpoint(tile_boundary** piece, SInt32 x, SInt32 y) {
    tile_boundary* o = *piece;
    // The room is one record's worth of points, so a full piece is recognised by its capacity.
    if (o->count >= o->left) {
        const long want = long(o->left) + kPieceStep;
        tile_boundary* bigger = want <= kTileBoundaryMaxPoints ? alloc_tile_boundary(short(want)) : nullptr;
        if (!bigger) return false;
        for (long k = 0; k < o->count; ++k) tb_points(bigger)[k] = tb_points(o)[k];
        bigger->count = o->count;
        bigger->left = SInt32(want);
        free_tile_boundary(o);
        *piece = o = bigger;
    }
    tb_points(o)[o->count] = {x, y};
    ++o->count;
    tb_points(o)[o->count] = tb_points(o)[0];
    return true;
}

// From s along its outline to the next record e: the vertices after s's edge start up to e's.
bool tile_followarc(tile_boundary** piece, const tb_irec* s, const tb_irec* e) {
    const tile_boundary* o = s->outline;
    const tb_point* p = tb_points(o);
    const long n = o->count;
    const bool wraps = e->edge < s->edge || (e->edge == s->edge && (e->exact < s->exact || e == s));
    if (!wraps && e->edge == s->edge) return true;
    long k = s->edge + 1;
    const long last = e->edge + (wraps ? n : 0);
    for (; k < last; ++k)
        if (!tile_add_intpoint(piece, p[k % n].x, p[k % n].y)) return false;
    if (e->position > 0 && !tile_add_intpoint(piece, p[e->edge].x, p[e->edge].y)) return false;
    return true;
}

// Traces one piece from r, switching outlines at unvisited partners.
bool trace_piece(tile_boundary** piece, tb_irec* r) {
    for (;;) {
        tb_irec* s = r->partner;
        if (s->visited) {
            if (r->visited) return true;
            s = r;
        }
        if (!s->visited && !tile_add_intpoint(piece, s->x, s->y)) return false;
        s->visited = true;
        if (s->kind == 2) s->partner->visited = true;
        tb_irec* e = rec(s->link.next);
        if (!tile_followarc(piece, s, e)) return false;
        r = e;
    }
}

short finish(short result, bool* crossed) {
    reverse_tile_boundary(g.b);
    if (!result) {
        free_tile_boundary_list(g.results);
        *crossed = false;
    }
    g = work{};
    return result;
}

}  // namespace

void free_tile_boundary_list(queue* results) {
    if (!results->next) initqueue(results);
    while (!emptyqueue(results)) {
        queue* q = results->next;
        remqueue(q);
        free_tile_boundary(reinterpret_cast<tile_boundary*>(q));
    }
}

short tile_subtract(tile_boundary* a, tile_boundary* b, queue* results, bool* crossed) {
    initqueue(results);
    *crossed = false;
    if (!a || !b || a->count < 3 || b->count < 3) return 1;
    g = work{};
    g.a = a;
    g.b = b;
    g.results = results;
    reverse_tile_boundary(b);
    initqueue(&g.list_a);
    initqueue(&g.list_b);
    if (!tile_findints()) {
        release_all();
        return finish(0, crossed);
    }
    if (!g.found) return finish(tile_outwhole() ? 1 : 0, crossed);
    *crossed = true;
    g.first_a = tile_resolveuse(&g.list_a);
    g.first_b = tile_resolveuse(&g.list_b);
    for (;;) {
        tb_irec* start = tile_nextstart(g.first_a);
        if (!start) start = tile_nextstart(g.first_b);
        if (!start) break;
        tile_boundary* piece = nullptr;
        if (!RIP_pool() || RIP_memory_prep(kPrepBytes)) piece = alloc_tile_boundary(short(kPieceStep));
        if (!piece) {
            mosaic_alert(kMosaicMemoryAlert);
            release_all();
            return finish(0, crossed);
        }
        piece->count = 0;
        piece->left = SInt32(kPieceStep);  // the room, until the piece is finished
        // Growing replaces the record, so the piece joins the results only when finished.
        const bool traced = trace_piece(&piece, start);
        if (!traced) {
            free_tile_boundary(piece);
            mosaic_alert(kMosaicMemoryAlert);
            release_all();
            return finish(0, crossed);
        }
        if (piece->count > 2)
            output_tile_boundary(piece);
        else
            free_tile_boundary(piece);
    }
    release_all();
    return finish(1, crossed);
}
