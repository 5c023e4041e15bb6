// An incremental Delaunay triangulation kept as a quad-edge subdivision: every undirected edge
// is one record holding its four directed halves (the two primal halves carry the end points,
// the two dual halves only link the faces). A site is inserted by locating its triangle from the
// last inserted edge, joining it to the triangle's corners and swapping edges until every
// triangle's circumcircle is empty again. Coordinates are picture pixels with y growing
// downward; "counter-clockwise" means as seen on screen. Records live in a record table that
// the caller owns and discards whole. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/MacTypes.h"

struct vlr_tab;

struct SubPoint {
    double x, y;
};

// A half is a number: its edge's slot times four plus the half's own number 0..3, so Rot, Sym
// and invRot are arithmetic on it and a link is 32 bits.
using SubHalf = uint32_t;
constexpr SubHalf kNoHalf = 0xFFFFFFFFu;
constexpr uint32_t kNoSlot = 0xFFFFFFFFu;

// One undirected edge, 32 bytes, two to a cache line. Point location, most of an insertion's
// time, walks edges made at all times and so scattered over the pages; the smaller they are
// the more of them stay in the caches. The end points are vertex numbers: the sites' points sit
// in pages of their own, a sixth of the edges' memory.
struct SubEdge {
    uint32_t next[4];    // each half's Onext; bit 31 its visited mark
    uint32_t origin[2];  // the vertices of halves 0 and 2; the dual halves 1 and 3 carry none
    // The subdivision's list of edges as slots, kNoSlot at its ends; a given-back slot's
    // list_next chains the free slots.
    uint32_t list_next, list_previous;
};
static_assert(sizeof(SubEdge) == 32);

// Edges and vertices come in pages of 1,024 cut from the record table, 32 KB and 16 KB, found
// through page tables of 4,096 pages (the first doubled as it fills), records of the table too,
// that the subdivision holds in a directory: room for 2^29 of each, as many as halves have
// numbers.
constexpr int kSubEdgePageShift = 10;
constexpr int kSubVertexPageShift = 10;
constexpr uint32_t kSubEdgesPerPage = 1u << kSubEdgePageShift;
constexpr uint32_t kSubVerticesPerPage = 1u << kSubVertexPageShift;
constexpr int kSubPageTableShift = 12;
constexpr uint32_t kSubPagesPerTable = 1u << kSubPageTableShift;
constexpr uint32_t kSubPageTables = 128;
// Pages start on a cache line: each is cut this much larger.
constexpr long kSubPageAlignment = 64;

struct Subdivision {
    SubEdge** edge_tables[kSubPageTables];
    SubPoint** vertex_tables[kSubPageTables];
    SubHalf starting;     // first guess of point location: the last inserted site's edge
    uint32_t head, tail;  // the list of edges, kNoSlot when empty
    uint32_t free_slots;  // the chain of given-back slots, newest first
    uint32_t free_count;
    uint32_t slots;  // handed out from the pages so far, given back or not
    uint32_t vertices;
    uint32_t edge_page_count, first_edge_table_room;
    uint32_t vertex_page_count, first_vertex_table_room;
    vlr_tab* table;
};

constexpr uint32_t kSubHalfMask = 0x7FFFFFFFu;
constexpr uint32_t kSubVisitedBit = 0x80000000u;

inline SubEdge& EdgeAt(const Subdivision* s, SubHalf e) {
    const uint32_t slot = e >> 2, page = slot >> kSubEdgePageShift;
    return s->edge_tables[page >> kSubPageTableShift][page & (kSubPagesPerTable - 1)]
                         [slot & (kSubEdgesPerPage - 1)];
}
inline SubPoint& VertexAt(const Subdivision* s, uint32_t v) {
    const uint32_t page = v >> kSubVertexPageShift;
    return s->vertex_tables[page >> kSubPageTableShift][page & (kSubPagesPerTable - 1)]
                           [v & (kSubVerticesPerPage - 1)];
}
inline unsigned EdgeNum(SubHalf e) { return e & 3u; }
inline SubHalf Rot(SubHalf e) { return (e & ~3u) | ((e + 1) & 3u); }
inline SubHalf invRot(SubHalf e) { return (e & ~3u) | ((e + 3) & 3u); }
inline SubHalf Sym(SubHalf e) { return e ^ 2u; }
inline SubHalf Onext(const Subdivision* s, SubHalf e) {
    return EdgeAt(s, e).next[e & 3u] & kSubHalfMask;
}
inline void SetOnext(Subdivision* s, SubHalf e, SubHalf next) {
    uint32_t& link = EdgeAt(s, e).next[e & 3u];
    link = next | (link & kSubVisitedBit);
}
inline bool Visited(const Subdivision* s, SubHalf e) {
    return EdgeAt(s, e).next[e & 3u] & kSubVisitedBit;
}
inline void SetVisited(Subdivision* s, SubHalf e, bool v) {
    uint32_t& link = EdgeAt(s, e).next[e & 3u];
    link = (link & kSubHalfMask) | (v ? kSubVisitedBit : 0);
}
inline SubHalf Oprev(const Subdivision* s, SubHalf e) { return Rot(Onext(s, Rot(e))); }
inline SubHalf Dprev(const Subdivision* s, SubHalf e) { return invRot(Onext(s, invRot(e))); }
inline SubHalf Lnext(const Subdivision* s, SubHalf e) { return Rot(Onext(s, invRot(e))); }
inline SubHalf Lprev(const Subdivision* s, SubHalf e) { return Sym(Onext(s, e)); }
inline uint32_t OrgVertex(const Subdivision* s, SubHalf e) {
    return EdgeAt(s, e).origin[(e >> 1) & 1u];
}
inline SubPoint Org(const Subdivision* s, SubHalf e) { return VertexAt(s, OrgVertex(s, e)); }
inline SubPoint Dest(const Subdivision* s, SubHalf e) { return Org(s, Sym(e)); }

// The edges in list order, each as its half 0: FirstEdge, then NextEdge until kNoHalf.
inline SubHalf FirstEdge(const Subdivision* s) {
    return s->head == kNoSlot ? kNoHalf : s->head << 2;
}
inline SubHalf NextEdge(const Subdivision* s, SubHalf e) {
    const uint32_t next = EdgeAt(s, e).list_next;
    return next == kNoSlot ? kNoHalf : next << 2;
}

// Two points closer than this are one vertex.
constexpr double kSubdivisionTolerance = 1e-6;
inline bool points_close(SubPoint a, SubPoint b) {
    // Squared, so the point location's every step costs no square root.
    const double dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy < kSubdivisionTolerance * kSubdivisionTolerance;
}

// A subdivision holding the counter-clockwise triangle a, b, c, its records cut from table; null
// (and the table as it was) when the subdivision or the pages of its three edges and vertices
// can't be had.
Subdivision* init_subdivision(vlr_tab* table, SubPoint a, SubPoint b, SubPoint c);
// A new edge appended to the list, its half 0; kNoHalf when memory fails.
SubHalf MakeEdge(Subdivision* s);
void Splice(Subdivision* s, SubHalf a, SubHalf b);
// A new edge from Dest(a) to Org(b) sharing a's and b's left face; kNoHalf when memory fails.
SubHalf Connect(Subdivision* s, SubHalf a, SubHalf b);
void Swap(Subdivision* s, SubHalf e);
void DeleteEdge(Subdivision* s, SubHalf e);
// Org(e) becomes vertex o and Dest(e) vertex d.
void EndPoints(Subdivision* s, SubHalf e, uint32_t o, uint32_t d);

// A half whose origin or destination is p or whose left triangle holds p; kNoHalf when the
// walk does not end within its step limit.
SubHalf Locate(const Subdivision* s, SubPoint p);
// True when p became a vertex; false for a point already there (within the tolerance), when
// memory fails or when the insertion does not converge (the site is then not counted).
bool InsertSite(Subdivision* s, SubPoint p);

// Inline, so the walk of point location costs no calls; the arithmetic is the same wherever
// they are used.
inline double TriArea(SubPoint a, SubPoint b, SubPoint c) {
    // Sign reversed: y grows downward, so this is positive for a turn counter-clockwise on screen.
    return -((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
}
inline bool ccw(SubPoint a, SubPoint b, SubPoint c) { return TriArea(a, b, c) > 0; }
inline bool RightOf(const Subdivision* s, SubPoint p, SubHalf e) {
    return ccw(p, Dest(s, e), Org(s, e));
}
// True when d lies strictly inside the circle through a, b and c.
bool InCircle(SubPoint a, SubPoint b, SubPoint c, SubPoint d);
bool OnEdge(const Subdivision* s, SubPoint p, SubHalf e);
// The circumcentre of a counter-clockwise triangle; for a right or near-right angle at c the
// rounding that would make the centre's offset imaginary is taken as none.
SubPoint circumcenter(SubPoint a, SubPoint b, SubPoint c);
SubPoint gravitycenter(SubPoint a, SubPoint b, SubPoint c);

// Clears the visited marks of every half.
void clear_visited(Subdivision* s);

// The pieces the subdivision is cut into, in list order: kind 1 its counter-clockwise
// triangles, sampled at their centroids; kind 2 the cells around each site through the
// circumcentres of its triangles, kind 3 through their centroids, sampled at the site. A cell
// that meets a triangle not counter-clockwise (only the bounding corners have such cells) is
// open: its corners up to there, not closed.
struct SubdivisionPiece {
    std::vector<SubPoint> corners;
    SubPoint sample;
    bool closed;
};
std::vector<SubdivisionPiece> subdivision_pieces(Subdivision* s, short kind);
