#include "effects/mosaic/Subdivision.h"

#include <cmath>

#include "effects/mosaic/VlrTable.h"

namespace {

// Walks that do not converge (rounding on near-degenerate sites) end here.
constexpr long kLocateSteps = 1000000;
constexpr long kSwapRounds = 1000000;
constexpr int kConnections = 100;

void unlink_quad(Subdivision* s, _QuadEdge* q) {
    if (q->previous)
        q->previous->next = q->next;
    else
        s->head = q->next;
    if (q->next)
        q->next->previous = q->previous;
    else
        s->tail = q->previous;
}

void free_quad(Subdivision* s, _QuadEdge* q) {
    unlink_quad(s, q);
    vlrfree(s->table, q);
}

}  // namespace

_Edge* MakeEdge(Subdivision* s) {
    auto* q = static_cast<_QuadEdge*>(vlralloc(s->table, sizeof(_QuadEdge)));
    if (!q) return nullptr;
    // Each half's number and a clear mark, then its ring: halves 0 and 2 alone, 1 and 3 together.
    for (int i = 0; i < 4; ++i) q->e[i].link = uintptr_t(i);
    q->origin[0] = q->origin[1] = {0, 0};
    SetOnext(&q->e[0], &q->e[0]);
    SetOnext(&q->e[2], &q->e[2]);
    SetOnext(&q->e[1], &q->e[3]);
    SetOnext(&q->e[3], &q->e[1]);
    // Appended, so walks in list order meet edges in the order they were made.
    q->next = nullptr;
    q->previous = s->tail;
    if (s->tail)
        s->tail->next = q;
    else
        s->head = q;
    s->tail = q;
    return &q->e[0];
}

void Splice(_Edge* a, _Edge* b) {
    _Edge* alpha = Rot(Onext(a));
    _Edge* beta = Rot(Onext(b));
    _Edge* t1 = Onext(b);
    _Edge* t2 = Onext(a);
    _Edge* t3 = Onext(beta);
    _Edge* t4 = Onext(alpha);
    SetOnext(a, t1);
    SetOnext(b, t2);
    SetOnext(alpha, t3);
    SetOnext(beta, t4);
}

void EndPoints(_Edge* e, SubPoint o, SubPoint d) {
    OriginOf(e) = o;
    OriginOf(Sym(e)) = d;
}

_Edge* Connect(Subdivision* s, _Edge* a, _Edge* b) {
    _Edge* e = MakeEdge(s);
    if (!e) return nullptr;
    Splice(e, Lnext(a));
    Splice(Sym(e), b);
    EndPoints(e, Dest(a), Org(b));
    return e;
}

void Swap(_Edge* e) {
    _Edge* a = Oprev(e);
    _Edge* b = Oprev(Sym(e));
    Splice(e, a);
    Splice(Sym(e), b);
    Splice(e, Lnext(a));
    Splice(Sym(e), Lnext(b));
    EndPoints(e, Dest(a), Dest(b));
}

void DeleteEdge(Subdivision* s, _Edge* e) {
    Splice(e, Oprev(e));
    Splice(Sym(e), Oprev(Sym(e)));
    free_quad(s, QuadOf(e));
}

Subdivision* init_subdivision(vlr_tab* table, SubPoint a, SubPoint b, SubPoint c) {
    auto* s = static_cast<Subdivision*>(vlralloc(table, sizeof(Subdivision)));
    if (!s) return nullptr;
    s->table = table;
    s->head = s->tail = nullptr;
    s->starting = nullptr;
    _Edge* ea = MakeEdge(s);
    _Edge* eb = ea ? MakeEdge(s) : nullptr;
    _Edge* ec = eb ? MakeEdge(s) : nullptr;
    if (!ec) {
        // A triangle with a missing side would be walked off its end: give everything back.
        while (s->head) free_quad(s, s->head);
        vlrfree(table, s);
        return nullptr;
    }
    EndPoints(ea, a, b);
    Splice(Sym(ea), eb);
    EndPoints(eb, b, c);
    Splice(Sym(eb), ec);
    EndPoints(ec, c, a);
    Splice(Sym(ec), ea);
    s->starting = ea;
    return s;
}

bool InCircle(SubPoint a, SubPoint b, SubPoint c, SubPoint d) {
    return (a.x * a.x + a.y * a.y) * TriArea(b, c, d) - (b.x * b.x + b.y * b.y) * TriArea(a, c, d) +
               (c.x * c.x + c.y * c.y) * TriArea(a, b, d) -
               (d.x * d.x + d.y * d.y) * TriArea(a, b, c) >
           0;
}

bool OnEdge(SubPoint p, _Edge* e) {
    SubPoint o = Org(e), q = Dest(e);
    double t1 = std::hypot(p.x - o.x, p.y - o.y);
    double t2 = std::hypot(p.x - q.x, p.y - q.y);
    if (t1 < kSubdivisionTolerance || t2 < kSubdivisionTolerance) return true;
    double t3 = std::hypot(o.x - q.x, o.y - q.y);
    if (t1 > t3 || t2 > t3) return false;
    double la = (q.y - o.y) / t3, lb = -(q.x - o.x) / t3;
    double lc = -(la * o.x + lb * o.y);
    return std::fabs(la * p.x + lb * p.y + lc) < kSubdivisionTolerance;
}

_Edge* Locate(Subdivision* s, SubPoint p) {
    _Edge* e = s->starting;
    for (long steps = 0; steps <= kLocateSteps; ++steps) {
        if (points_close(p, Org(e)) || points_close(p, Dest(e))) return e;
        if (RightOf(p, e)) {
            e = Sym(e);
        } else if (RightOf(p, Onext(e))) {
            if (RightOf(p, Dprev(e))) return e;
            e = Dprev(e);
        } else {
            e = Onext(e);
        }
    }
    return nullptr;
}

bool InsertSite(Subdivision* s, SubPoint p) {
    _Edge* e = Locate(s, p);
    if (!e || points_close(p, Org(e)) || points_close(p, Dest(e))) return false;
    // The walk stops at an edge of the triangle holding p, not always one that ends at the
    // vertex p is close to: the third corner is a vertex of that triangle too.
    if (points_close(p, Dest(Lnext(e)))) return false;
    // Reserve the memory of the four edges an insertion may need before changing anything, so a
    // failure for want of memory leaves the triangulation as it was; the connections that follow
    // are cut from the holes the three given back leave.
    _Edge* made[4] = {};
    for (auto& m : made) {
        m = MakeEdge(s);
        if (!m) {
            for (_Edge* f : made)
                if (f) free_quad(s, QuadOf(f));
            return false;
        }
    }
    _Edge* base = made[3];
    for (int i = 0; i < 3; ++i) free_quad(s, QuadOf(made[i]));
    if (OnEdge(p, e)) {
        e = Oprev(e);
        DeleteEdge(s, Onext(e));
    }
    EndPoints(base, Org(e), p);
    Splice(base, e);
    s->starting = base;
    for (int connections = 1;; ++connections) {
        base = Connect(s, e, Sym(base));
        if (!base) return false;
        e = Oprev(base);
        if (connections >= kConnections) return false;
        if (Lnext(e) == s->starting) break;
    }
    for (long rounds = 0; rounds < kSwapRounds; ++rounds) {
        _Edge* t = Oprev(e);
        if (RightOf(Dest(t), e) && InCircle(Org(e), Dest(t), Dest(e), p)) {
            Swap(e);
            e = Oprev(e);
        } else if (Onext(e) == s->starting) {
            return true;
        } else {
            e = Lprev(Onext(e));
        }
    }
    return false;
}

SubPoint circumcenter(SubPoint a, SubPoint b, SubPoint c) {
    double A = std::hypot(b.x - c.x, b.y - c.y);
    double B = std::hypot(a.x - c.x, a.y - c.y);
    double C = std::hypot(a.x - b.x, a.y - b.y);
    SubPoint u{(c.x - a.x) / B, (c.y - a.y) / B};
    SubPoint v{(b.x - a.x) / C, (b.y - a.y) / C};
    double R = A / (2 * (u.x * v.y - v.x * u.y));
    // With a right angle at c the radicand is 0; rounding may take it below.
    double radicand = R * R - C * C / 4;
    double offset = radicand > 0 ? std::sqrt(radicand) : 0;
    if (((b.x - c.x) / A) * u.x + ((b.y - c.y) / A) * u.y > 0) offset = -offset;
    return {(a.x + b.x) / 2 + offset * v.y, (a.y + b.y) / 2 - offset * v.x};
}

SubPoint gravitycenter(SubPoint a, SubPoint b, SubPoint c) {
    return {(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3};
}

void clear_visited(Subdivision* s) {
    for (_QuadEdge* q = s->head; q; q = q->next)
        for (auto& h : q->e) SetVisited(&h, false);
}

namespace {

bool left_triangle_ccw(_Edge* h) { return ccw(Org(h), Org(Lnext(h)), Org(Lnext(Lnext(h)))); }

}  // namespace

std::vector<SubdivisionPiece> subdivision_pieces(Subdivision* s, short kind) {
    std::vector<SubdivisionPiece> pieces;
    clear_visited(s);
    for (_QuadEdge* q = s->head; q; q = q->next) {
        for (int half : {0, 2}) {
            _Edge* e = &q->e[half];
            if (Visited(e)) continue;
            if (kind == 1) {
                if (!left_triangle_ccw(e)) continue;
                _Edge* e1 = Lnext(e);
                _Edge* e2 = Lnext(e1);
                SetVisited(e, true);
                SetVisited(e1, true);
                SetVisited(e2, true);
                pieces.push_back(
                    {{Org(e), Org(e1), Org(e2)}, gravitycenter(Org(e), Org(e1), Org(e2)), true});
                continue;
            }
            SubdivisionPiece cell{{}, Org(e), false};
            _Edge* h = e;
            do {
                SetVisited(h, true);
                if (!left_triangle_ccw(h)) break;
                SubPoint a = Org(h), b = Org(Lnext(h)), c = Org(Lprev(h));
                cell.corners.push_back(kind == 2 ? circumcenter(a, b, c) : gravitycenter(a, b, c));
                h = Onext(h);
                cell.closed = h == e;
            } while (!cell.closed);
            pieces.push_back(std::move(cell));
        }
    }
    return pieces;
}
