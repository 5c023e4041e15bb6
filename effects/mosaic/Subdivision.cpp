#include "effects/mosaic/Subdivision.h"

#include <cmath>
#include <cstring>

#include "effects/mosaic/VlrTable.h"

namespace {

// Walks that do not converge (rounding on near-degenerate sites) end here.
constexpr long kLocateSteps = 1000000;
constexpr long kSwapRounds = 1000000;
constexpr int kConnections = 100;

// The first page table starts with this room and doubles until full; the later ones are made
// full.
constexpr uint32_t kFirstPageRoom = 16;

// A page cut for one kind of record, and the page table it needs when the one it goes in is
// full or not yet made; both given back unless kept.
struct PageCut {
    void* raw = nullptr;
    void** table = nullptr;
    uint32_t room = 0;
};

// The next page after count of them, the first table's room first_room.
bool cut_page(vlr_tab* t, uint32_t count, uint32_t first_room, long bytes, PageCut* cut) {
    if (count >= kSubPageTables * kSubPagesPerTable) return false;
    const bool in_first = count < kSubPagesPerTable;
    if (in_first ? count == first_room : count % kSubPagesPerTable == 0) {
        cut->room = !in_first ? kSubPagesPerTable : first_room ? 2 * first_room : kFirstPageRoom;
        cut->table = static_cast<void**>(vlralloc(t, long(cut->room) * long(sizeof(void*))));
        if (!cut->table) return false;
    }
    // A record starts 8-aligned: cut enough over to start the page on a cache line.
    cut->raw = vlralloc(t, bytes + kSubPageAlignment - kVlrRecordAlignment);
    if (!cut->raw) {
        vlrfree(t, cut->table);
        cut->table = nullptr;
        return false;
    }
    return true;
}

void give_back(vlr_tab* t, PageCut* cut) {
    vlrfree(t, cut->raw);
    vlrfree(t, cut->table);
}

template <typename Page>
void keep(vlr_tab* t, const PageCut& cut, Page** tables[], uint32_t* count, uint32_t* first_room) {
    if (cut.table) {
        const uint32_t k = *count >> kSubPageTableShift;
        if (k == 0) {
            // The first table grown: the pages so far moved over.
            if (*count) std::memcpy(cut.table, tables[0], *count * sizeof(void*));
            vlrfree(t, tables[0]);
            *first_room = cut.room;
        }
        tables[k] = reinterpret_cast<Page**>(cut.table);
    }
    const auto at = reinterpret_cast<uintptr_t>(cut.raw);
    const uintptr_t aligned = (at + kSubPageAlignment - 1) & ~uintptr_t(kSubPageAlignment - 1);
    tables[*count >> kSubPageTableShift][*count & (kSubPagesPerTable - 1)] =
        reinterpret_cast<Page*>(aligned);
    ++*count;
}

// Room for up to a page of edges and of vertices more without cutting anything further from
// the table: the pages and page tables they need, all of them or, when one can't be had,
// none (the table as it was).
bool reserve(Subdivision* s, uint32_t edges, uint32_t vertices) {
    const uint64_t edge_room =
        uint64_t(s->edge_page_count) * kSubEdgesPerPage - s->slots + s->free_count;
    const uint64_t vertex_room = uint64_t(s->vertex_page_count) * kSubVerticesPerPage - s->vertices;
    const bool more_edges = edges > edge_room, more_vertices = vertices > vertex_room;
    if (!more_edges && !more_vertices) return true;
    PageCut edge_cut, vertex_cut;
    if (more_edges && !cut_page(s->table, s->edge_page_count, s->first_edge_table_room,
                                long(kSubEdgesPerPage * sizeof(SubEdge)), &edge_cut))
        return false;
    if (more_vertices && !cut_page(s->table, s->vertex_page_count, s->first_vertex_table_room,
                                   long(kSubVerticesPerPage * sizeof(SubPoint)), &vertex_cut)) {
        give_back(s->table, &edge_cut);
        return false;
    }
    if (more_edges)
        keep(s->table, edge_cut, s->edge_tables, &s->edge_page_count, &s->first_edge_table_room);
    if (more_vertices)
        keep(s->table, vertex_cut, s->vertex_tables, &s->vertex_page_count,
             &s->first_vertex_table_room);
    return true;
}

// A vertex for p; its page reserved.
uint32_t add_vertex(Subdivision* s, SubPoint p) {
    const uint32_t v = s->vertices++;
    VertexAt(s, v) = p;
    return v;
}

void unlink_edge(Subdivision* s, uint32_t slot) {
    SubEdge& q = EdgeAt(s, slot << 2);
    if (q.list_previous != kNoSlot)
        EdgeAt(s, q.list_previous << 2).list_next = q.list_next;
    else
        s->head = q.list_next;
    if (q.list_next != kNoSlot)
        EdgeAt(s, q.list_next << 2).list_previous = q.list_previous;
    else
        s->tail = q.list_previous;
}

}  // namespace

SubHalf MakeEdge(Subdivision* s) {
    if (!reserve(s, 1, 0)) return kNoHalf;
    // A given-back slot first, the newest, so an insertion's edges sit near each other.
    uint32_t slot;
    if (s->free_count) {
        slot = s->free_slots;
        s->free_slots = EdgeAt(s, slot << 2).list_next;
        --s->free_count;
    } else {
        slot = s->slots++;
    }
    const SubHalf e = slot << 2;
    SubEdge& q = EdgeAt(s, e);
    // Each half's ring with a clear mark: halves 0 and 2 alone, 1 and 3 together.
    q.next[0] = e;
    q.next[1] = e + 3;
    q.next[2] = e + 2;
    q.next[3] = e + 1;
    q.origin[0] = q.origin[1] = 0;
    // Appended, so walks in list order meet edges in the order they were made.
    q.list_next = kNoSlot;
    q.list_previous = s->tail;
    if (s->tail != kNoSlot)
        EdgeAt(s, s->tail << 2).list_next = slot;
    else
        s->head = slot;
    s->tail = slot;
    return e;
}

void Splice(Subdivision* s, SubHalf a, SubHalf b) {
    const SubHalf alpha = Rot(Onext(s, a));
    const SubHalf beta = Rot(Onext(s, b));
    const SubHalf t1 = Onext(s, b);
    const SubHalf t2 = Onext(s, a);
    const SubHalf t3 = Onext(s, beta);
    const SubHalf t4 = Onext(s, alpha);
    SetOnext(s, a, t1);
    SetOnext(s, b, t2);
    SetOnext(s, alpha, t3);
    SetOnext(s, beta, t4);
}

void EndPoints(Subdivision* s, SubHalf e, uint32_t o, uint32_t d) {
    EdgeAt(s, e).origin[(e >> 1) & 1u] = o;
    EdgeAt(s, e).origin[((e >> 1) & 1u) ^ 1u] = d;
}

SubHalf Connect(Subdivision* s, SubHalf a, SubHalf b) {
    const SubHalf e = MakeEdge(s);
    if (e == kNoHalf) return kNoHalf;
    Splice(s, e, Lnext(s, a));
    Splice(s, Sym(e), b);
    EndPoints(s, e, OrgVertex(s, Sym(a)), OrgVertex(s, b));
    return e;
}

void Swap(Subdivision* s, SubHalf e) {
    const SubHalf a = Oprev(s, e);
    const SubHalf b = Oprev(s, Sym(e));
    Splice(s, e, a);
    Splice(s, Sym(e), b);
    Splice(s, e, Lnext(s, a));
    Splice(s, Sym(e), Lnext(s, b));
    EndPoints(s, e, OrgVertex(s, Sym(a)), OrgVertex(s, Sym(b)));
}

void DeleteEdge(Subdivision* s, SubHalf e) {
    Splice(s, e, Oprev(s, e));
    Splice(s, Sym(e), Oprev(s, Sym(e)));
    const uint32_t slot = e >> 2;
    unlink_edge(s, slot);
    EdgeAt(s, e).list_next = s->free_slots;
    s->free_slots = slot;
    ++s->free_count;
}

Subdivision* init_subdivision(vlr_tab* table, SubPoint a, SubPoint b, SubPoint c) {
    auto* s = static_cast<Subdivision*>(vlralloc(table, sizeof(Subdivision)));
    if (!s) return nullptr;
    *s = Subdivision{};
    s->table = table;
    s->starting = kNoHalf;
    s->head = s->tail = s->free_slots = kNoSlot;
    // A triangle with a missing side would be walked off its end: its pages first, or nothing.
    if (!reserve(s, 3, 3)) {
        vlrfree(table, s);
        return nullptr;
    }
    const uint32_t va = add_vertex(s, a), vb = add_vertex(s, b), vc = add_vertex(s, c);
    const SubHalf ea = MakeEdge(s);
    const SubHalf eb = MakeEdge(s);
    const SubHalf ec = MakeEdge(s);
    EndPoints(s, ea, va, vb);
    Splice(s, Sym(ea), eb);
    EndPoints(s, eb, vb, vc);
    Splice(s, Sym(eb), ec);
    EndPoints(s, ec, vc, va);
    Splice(s, Sym(ec), ea);
    s->starting = ea;
    return s;
}

bool InCircle(SubPoint a, SubPoint b, SubPoint c, SubPoint d) {
    return (a.x * a.x + a.y * a.y) * TriArea(b, c, d) - (b.x * b.x + b.y * b.y) * TriArea(a, c, d) +
               (c.x * c.x + c.y * c.y) * TriArea(a, b, d) -
               (d.x * d.x + d.y * d.y) * TriArea(a, b, c) >
           0;
}

bool OnEdge(const Subdivision* s, SubPoint p, SubHalf e) {
    SubPoint o = Org(s, e), q = Dest(s, e);
    double t1 = std::hypot(p.x - o.x, p.y - o.y);
    double t2 = std::hypot(p.x - q.x, p.y - q.y);
    if (t1 < kSubdivisionTolerance || t2 < kSubdivisionTolerance) return true;
    double t3 = std::hypot(o.x - q.x, o.y - q.y);
    if (t1 > t3 || t2 > t3) return false;
    double la = (q.y - o.y) / t3, lb = -(q.x - o.x) / t3;
    double lc = -(la * o.x + lb * o.y);
    return std::fabs(la * p.x + lb * p.y + lc) < kSubdivisionTolerance;
}

namespace {

// How a walk reaches edges and points: through the directory, or, while the subdivision fits
// its first page tables (about 1.4 million sites), through those alone, whose addresses the
// walk then keeps in registers instead of loading a table's at every step.
struct Directory {
    const Subdivision* s;
    const SubEdge& edge(SubHalf e) const { return EdgeAt(s, e); }
    const SubPoint& point(uint32_t v) const { return VertexAt(s, v); }
};
struct FirstTables {
    SubEdge* const* edges;
    SubPoint* const* points;
    const SubEdge& edge(SubHalf e) const {
        return edges[e >> (2 + kSubEdgePageShift)][(e >> 2) & (kSubEdgesPerPage - 1)];
    }
    const SubPoint& point(uint32_t v) const {
        return points[v >> kSubVertexPageShift][v & (kSubVerticesPerPage - 1)];
    }
};

template <typename Tables>
SubHalf walk(const Tables& t, SubHalf e, SubPoint p) {
    auto org = [&t](SubHalf h) { return t.point(t.edge(h).origin[(h >> 1) & 1u]); };
    auto onext = [&t](SubHalf h) { return t.edge(h).next[h & 3u] & kSubHalfMask; };
    auto right_of = [&](SubHalf h) { return ccw(p, org(Sym(h)), org(h)); };
    for (long steps = 0; steps <= kLocateSteps; ++steps) {
        if (points_close(p, org(e)) || points_close(p, org(Sym(e)))) return e;
        if (right_of(e)) {
            e = Sym(e);
        } else if (right_of(onext(e))) {
            const SubHalf dprev = invRot(onext(invRot(e)));
            if (right_of(dprev)) return e;
            e = dprev;
        } else {
            e = onext(e);
        }
    }
    return kNoHalf;
}

}  // namespace

SubHalf Locate(const Subdivision* s, SubPoint p) {
    if (s->edge_page_count <= kSubPagesPerTable && s->vertex_page_count <= kSubPagesPerTable)
        return walk(FirstTables{s->edge_tables[0], s->vertex_tables[0]}, s->starting, p);
    return walk(Directory{s}, s->starting, p);
}

bool InsertSite(Subdivision* s, SubPoint p) {
    SubHalf e = Locate(s, p);
    if (e == kNoHalf || points_close(p, Org(s, e)) || points_close(p, Dest(s, e))) return false;
    // The walk stops at an edge of the triangle holding p, not always one that ends at the
    // vertex p is close to: the third corner is a vertex of that triangle too.
    if (points_close(p, Dest(s, Lnext(s, e)))) return false;
    // Room for the four edges an insertion may need and for its vertex before changing
    // anything, so a failure for want of memory leaves the triangulation as it was; the base
    // edge and the connections that follow are then made without cutting more.
    if (!reserve(s, 4, 1)) return false;
    SubHalf base = MakeEdge(s);
    const uint32_t site = add_vertex(s, p);
    if (OnEdge(s, p, e)) {
        e = Oprev(s, e);
        DeleteEdge(s, Onext(s, e));
    }
    EndPoints(s, base, OrgVertex(s, e), site);
    Splice(s, base, e);
    s->starting = base;
    for (int connections = 1;; ++connections) {
        base = Connect(s, e, Sym(base));
        if (base == kNoHalf) return false;
        e = Oprev(s, base);
        if (connections >= kConnections) return false;
        if (Lnext(s, e) == s->starting) break;
    }
    for (long rounds = 0; rounds < kSwapRounds; ++rounds) {
        const SubHalf t = Oprev(s, e);
        if (RightOf(s, Dest(s, t), e) && InCircle(Org(s, e), Dest(s, t), Dest(s, e), p)) {
            Swap(s, e);
            e = Oprev(s, e);
        } else if (Onext(s, e) == s->starting) {
            return true;
        } else {
            e = Lprev(s, Onext(s, e));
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
    for (SubHalf q = FirstEdge(s); q != kNoHalf; q = NextEdge(s, q))
        for (SubHalf h = q; h < q + 4; ++h) SetVisited(s, h, false);
}

namespace {

bool left_triangle_ccw(const Subdivision* s, SubHalf h) {
    return ccw(Org(s, h), Org(s, Lnext(s, h)), Org(s, Lnext(s, Lnext(s, h))));
}

}  // namespace

std::vector<SubdivisionPiece> subdivision_pieces(Subdivision* s, short kind) {
    std::vector<SubdivisionPiece> pieces;
    clear_visited(s);
    for (SubHalf q = FirstEdge(s); q != kNoHalf; q = NextEdge(s, q)) {
        for (SubHalf e : {q, Sym(q)}) {
            if (Visited(s, e)) continue;
            if (kind == 1) {
                if (!left_triangle_ccw(s, e)) continue;
                const SubHalf e1 = Lnext(s, e);
                const SubHalf e2 = Lnext(s, e1);
                SetVisited(s, e, true);
                SetVisited(s, e1, true);
                SetVisited(s, e2, true);
                const SubPoint a = Org(s, e), b = Org(s, e1), c = Org(s, e2);
                pieces.push_back({{a, b, c}, gravitycenter(a, b, c), true});
                continue;
            }
            SubdivisionPiece cell{{}, Org(s, e), false};
            SubHalf h = e;
            do {
                SetVisited(s, h, true);
                if (!left_triangle_ccw(s, h)) break;
                SubPoint a = Org(s, h), b = Org(s, Lnext(s, h)), c = Org(s, Lprev(s, h));
                cell.corners.push_back(kind == 2 ? circumcenter(a, b, c) : gravitycenter(a, b, c));
                h = Onext(s, h);
                cell.closed = h == e;
            } while (!cell.closed);
            pieces.push_back(std::move(cell));
        }
    }
    return pieces;
}
