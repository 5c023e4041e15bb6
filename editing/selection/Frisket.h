// Selection paths: closed polygons of 16.16 picture points with optional Bézier control points,
// holes (or, in a group, members), a feather radius, an opacity and a name; the operations on
// one path and on path lists, and the traversals of a picture's path tree.
//
// Main thread only: the traversals keep their counters and where they stopped in process-wide
// state, so a visitor must not start another traversal.
#pragma once

#include "core/KVUtils.h"
#include "core/Queue.h"
#include "platform/core/MacTypes.h"

class canvas;
class picture;

// One Bézier control point: segment i runs from anchor i through c1 and c2 of record i to
// anchor i + 1 (anchor 0 after the last). The first seven words of a shape's control point.
struct cpt {
    SInt32 fl;
    SInt32 x, y;
    SInt32 c1x, c1y;
    SInt32 c2x, c2y;
};
static_assert(sizeof(cpt) == 28);

// Bits of frisket::flags.
enum : UInt16 {
    kFrisketLocked = 0x0001,          // a walk over the points is under way
    kFrisketSelected = 0x0002,        // selected in the path tools
    kFrisketInverted = 0x0004,        // takes its inside out of what the paths before it made
    kFrisketControlPoints = 0x0008,   // the curve is current and the polygon stale
    kFrisketKept0200 = 0x0200,        // no meaning; kept through packing
    kFrisketNoHit = 0x0400,           // the point test always answers outside
    kFrisketWinding = 0x0800,         // non-zero winding; clear: even-odd
    kFrisketRepresentative = 0x1000,  // only stands for the mask; never rendered
    kFrisketRendered = 0x2000,        // part of the rendered selection mask
    kFrisketCptsLocked = 0x4000,      // the control points are being walked
    kFrisketBezierClosed = 0x8000,    // the last control point joins back to the first
};

constexpr int kFrisketNameLength = 63;
constexpr UInt16 kFrisketNoOpacity = 0xFFFF;
// Flatness of the curve routines: a quarter pixel.
constexpr Fixed kFrisketFlatness = 0x4000;

struct frisket {
    queue link{nullptr, nullptr};  // first: the owning list's links are the path's
    UInt16 flags = 0;
    SInt16 point_count = 0;
    Handle points = nullptr;  // point_count + 1 BPoints, the last repeating the first; none in a group
    queue holes{nullptr, nullptr};          // holes, or a group's members
    queue intersections{nullptr, nullptr};  // always empty here; freed with the path
    Bounds bounds{0x7FFFFFFF, 0x7FFFFFFF, -0x7FFFFFFF, -0x7FFFFFFF};
    SInt16 grouplevel = 0;
    SInt16 cpt_count = 0;
    Handle cpts = nullptr;  // cpt_count control points, or null
    SInt32 feather_radius = 0;
    UInt16 opacity = kFrisketNoOpacity;  // kept, never read by rendering
    UInt8 group = 0;
    UInt8 open = 0;  // an open group's members are visited one by one
    unsigned char name[kFrisketNameLength + 1] = {0};
    UInt16 shape_kind = 0;  // 101 rectangle, 102 oval: the rasteriser's fast interior
};

// The path of a list link (the link is the record's first field).
inline frisket* frisket_of(queue* q) { return reinterpret_cast<frisket*>(q); }
inline BPoint* frisket_points(const frisket* f) {
    return f->points ? reinterpret_cast<BPoint*>(*f->points) : nullptr;
}
inline cpt* frisket_cpts(const frisket* f) {
    return f->cpts ? reinterpret_cast<cpt*>(*f->cpts) : nullptr;
}

// A new record with empty lists and no points (an 8-byte point handle), or null.
frisket* new_frisket();
// A new path through the n points (closed by a copy of the first), bounds computed; null when
// memory runs out or n is below 1.
frisket* make_polygon_frisket(const BPoint* pts, short n);
// A new empty group, or null.
frisket* new_frisket_group();
// Appends the child to the parent's holes (members).
void add_frisket_hole(frisket* parent, frisket* child);

// Deep copy; null when memory runs out. The copy carries no lock and no intersections.
frisket* copyfrisket(const frisket* f);
// Frees the path, its handles, its holes and its intersections; it must be out of its list.
void freefrisket(frisket* f);
// Recomputes the bounds of the path and its holes; true when they are empty.
bool frisket_bounds(frisket* f);
bool pt_in_frisket(const long* point, const frisket* f);
// -1, 0 or +1: how the edge a-b crosses the ray from p towards +x.
short findcrossing(const long* p, const long* a, const long* b);

void lock_frisket(frisket* f);
void unlock_frisket(frisket* f);
// Locks when not locked already: true when it did.
bool temp_lock_frisket(frisket* f);
void temp_unlock_frisket(frisket* f, short did_lock);

// Orientation 0: clockwise on screen (y down); 1: counter-clockwise. Holes get the other one.
void orient_frisket(frisket* f, short orientation);
short pts_ort(const frisket* f);
void rev_pts(frisket* f);

// The polygon rebuilt from the control points, for the path and its holes; false when memory
// runs out (the path keeps its polygon and its control_points bit).
bool bezier_to_frisket(frisket* f);
// Whether the closed curve holds the point (its holes taken out).
bool point_inside_bezier(const long* point, const frisket* f);
// The box of every anchor and handle of the curve; an open curve leaves out its last segment's
// handles. Empty bounds when there are no control points.
void bezier_frisket_bounds(const frisket* f, Bounds* bounds);
// Every segment of the curve flattened (the closing one too when closed), each pair of
// consecutive points given to the visitor with its index within the segment.
typedef void (*bezier_segment_visitor)(const long* a, const long* b, short j, void* data);
void bezier_segments(const frisket* f, bezier_segment_visitor visitor, void* data);

// Path lists.
void free_frisket_queue(queue* paths);
// Replaces what `to` holds by copies of `from`'s paths, in order; false (and `to` empty) when
// a copy fails.
bool copy_frisket_queue(queue* to, queue* from);
// Initialises `to` and appends copies of the paths of `from` that have something rendered.
bool copy_rendered_frisket_queue(queue* to, queue* from);
bool are_rendered_friskets_in(const frisket* f);
void frisket_bounds_queue(queue* paths, bool groups_only);
// The first path, front to back, that holds the point: groups are searched through their
// members; other paths count only when rendered.
frisket* pt_in_frisket_queue(const long* point, queue* paths);
void lock_frisket_queue(queue* paths);
void unlock_frisket_queue(queue* paths);
bool temp_lock_frisket_queue(queue* paths);
void temp_unlock_frisket_queue(queue* paths, short did_lock);

// Moves the rendered paths of the list by offset (16.16 x, y), groups member by member with
// their bounds following; unrendered paths stay (defined with the point walker).
void translate_frisket_queue(queue* paths, long offset[2]);

// Traversals of a picture's path tree, last entry to first; a visitor answering 0 stops.
typedef short (*frisket_visitor)(frisket* f, short index, short depth);
void fri_list_traverse_init();
// Descends only into open groups.
void fri_list_traverse(picture* p, frisket_visitor visitor, short depth);
short fri_list_traverse_term();
// After a stop inside a group: the top-level group the traversal had descended through.
frisket* fri_list_traverse_outermost_fri();
void fri_list_trav_2_init();
// Descends into every group; depth 1 at top level.
void fri_list_trav_2(picture* p, frisket_visitor visitor);

short number_of_friskets();
frisket* fri_outermost_enclosing_group(frisket* f);
void fri_derender_all_friskets(picture* p);
void fri_deselect_all_friskets();
// The selection palette's feather value: that of the first selected path, else 0.
extern Fixed frisket_palette_feather;
// Called with the new value when a selected path gives it.
extern void (*announce_frisket_feather)(Fixed radius);
void reset_feather();
// With no paths and no pixel selection left, the drawing mode goes off and the marquee hides.
void redo_fri_list(canvas* c);
void delete_all_representatives(picture* p);
