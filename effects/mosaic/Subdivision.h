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
struct _QuadEdge;

struct SubPoint {
    double x, y;
};

// A half is one word: the address of the next half with the half's own number (bits 0-1) and
// its visited mark (bit 2) in the low bits an 8-byte-aligned address leaves free. With the
// primal halves' end points beside them an edge's record is 96 bytes with its allocator
// header, and the walk of point location, most of the insertion's time, reads 64 of them:
// it walks edges made at all times and so scattered over the table.
struct _Edge {
    uintptr_t link;
};

struct _QuadEdge {
    _Edge e[4];
    SubPoint origin[2];  // of halves 0 and 2; the dual halves 1 and 3 carry none
    _QuadEdge* next;     // the subdivision's list of edges, last as the walks never read it
    _QuadEdge* previous;
};

struct Subdivision {
    _Edge* starting;  // first guess of point location: the last inserted site's edge
    _QuadEdge* head;  // first of the list of edges, null when empty
    _QuadEdge* tail;  // its last
    vlr_tab* table;
};

inline unsigned EdgeNum(const _Edge* e) { return unsigned(e->link & 3); }
inline bool Visited(const _Edge* e) { return e->link & 4; }
inline void SetVisited(_Edge* e, bool v) { e->link = (e->link & ~uintptr_t(4)) | (v ? 4 : 0); }
inline void SetOnext(_Edge* e, _Edge* next) {
    e->link = reinterpret_cast<uintptr_t>(next) | (e->link & 7);
}
inline _QuadEdge* QuadOf(const _Edge* e) {
    const _Edge* first = e - EdgeNum(e);
    return reinterpret_cast<_QuadEdge*>(reinterpret_cast<char*>(const_cast<_Edge*>(first)) -
                                        offsetof(_QuadEdge, e));
}
inline _Edge* Rot(_Edge* e) { return e - EdgeNum(e) + ((EdgeNum(e) + 1) & 3); }
inline _Edge* invRot(_Edge* e) { return e - EdgeNum(e) + ((EdgeNum(e) + 3) & 3); }
inline _Edge* Sym(_Edge* e) { return e - EdgeNum(e) + ((EdgeNum(e) + 2) & 3); }
inline _Edge* Onext(_Edge* e) { return reinterpret_cast<_Edge*>(e->link & ~uintptr_t(7)); }
inline _Edge* Oprev(_Edge* e) { return Rot(Onext(Rot(e))); }
inline _Edge* Dprev(_Edge* e) { return invRot(Onext(invRot(e))); }
inline _Edge* Lnext(_Edge* e) { return Rot(Onext(invRot(e))); }
inline _Edge* Lprev(_Edge* e) { return Sym(Onext(e)); }
inline SubPoint& OriginOf(_Edge* e) { return QuadOf(e)->origin[EdgeNum(e) >> 1]; }
inline SubPoint Org(const _Edge* e) { return QuadOf(e)->origin[EdgeNum(e) >> 1]; }
inline SubPoint Dest(_Edge* e) { return QuadOf(e)->origin[(EdgeNum(e) >> 1) ^ 1]; }

// Two points closer than this are one vertex.
constexpr double kSubdivisionTolerance = 1e-6;
inline bool points_close(SubPoint a, SubPoint b) {
    // Squared, so the point location's every step costs no square root.
    const double dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy < kSubdivisionTolerance * kSubdivisionTolerance;
}

// A subdivision holding the counter-clockwise triangle a, b, c, its records cut from table; null
// (and the table as it was) when the subdivision or one of its three edges can't be had.
Subdivision* init_subdivision(vlr_tab* table, SubPoint a, SubPoint b, SubPoint c);
// A new edge appended to the list, its half 0; null when memory fails.
_Edge* MakeEdge(Subdivision* s);
void Splice(_Edge* a, _Edge* b);
// A new edge from Dest(a) to Org(b) sharing a's and b's left face; null when memory fails.
_Edge* Connect(Subdivision* s, _Edge* a, _Edge* b);
void Swap(_Edge* e);
void DeleteEdge(Subdivision* s, _Edge* e);
void EndPoints(_Edge* e, SubPoint o, SubPoint d);

// A half whose origin or destination is p or whose left triangle holds p; null when the walk
// does not end within its step limit.
_Edge* Locate(Subdivision* s, SubPoint p);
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
inline bool RightOf(SubPoint p, _Edge* e) { return ccw(p, Dest(e), Org(e)); }
// True when d lies strictly inside the circle through a, b and c.
bool InCircle(SubPoint a, SubPoint b, SubPoint c, SubPoint d);
bool OnEdge(SubPoint p, _Edge* e);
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
