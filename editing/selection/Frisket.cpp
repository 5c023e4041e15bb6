/*
 * Builds, copies, measures, hit-tests and frees selection paths kept as trees in circular queues.
 * A path's holes queue carries its cut-outs, or its members when it is a group, so the operations
 * recurse through that one queue. Curves live in cpts and polylines in points; flattenSegments
 * turns the former into straight pieces for hit testing, segment visits and conversion. List
 * traversals keep their count and stopping place in file-level state, so the order is init,
 * traverse, then read the result, and a visitor must not start another traversal on the same
 * state.
 */
#include "editing/selection/Frisket.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/canvas/Canvas.h"
#include "editing/selection/SelectionCommands.h"
#include "editing/selection/SelectionState.h"
#include "editing/shapes/ShapeWalker.h"
#include "platform/core/MacMemory.h"

namespace {

constexpr Size kRoomAsked = 60000;

// A handle of the size, retried once after the tile store was asked for room.
Handle newHandleRetrying(Size bytes) {
    Handle h = NewHandle(bytes);
    if (!h) {
        RIP_memory_prep(kRoomAsked);
        h = NewHandle(bytes);
    }
    return h;
}

void disposeHandle(Handle& h) {
    if (h) DisposeHandle(h);
    h = nullptr;
}

// A queue that was never initialised has a null next and counts as empty, just like one whose head
// points at itself.
bool hasItems(const queue& q) { return q.next && q.next != &q; }

// The next link is read before the callback runs, so f may unlink and free the path it is given;
// delete_all_representatives depends on this. It must not free the following one.
template <class F>
void forEach(queue* list, F f) {
    if (!list || !list->next) return;
    for (queue* q = list->next; q != list;) {
        queue* next = q->next;
        f(frisket_of(q));
        q = next;
    }
}

// Expects each entry to be a separate pointer block with the queue link at its very start, since
// the link's own address is what gets disposed.
void freeIntersections(queue* list) {
    if (!list->next) return;
    while (!emptyqueue(list)) {
        queue* q = list->next;
        remqueue(q);
        DisposePtr(reinterpret_cast<Ptr>(q));
    }
}

BPoint anchorOf(const cpt& c) { return {c.x, c.y}; }

// The flattened polyline of every segment, both ends of each included; the closing segment
// too when closed. False when the evaluator cannot be had.
template <class F>
bool flattenSegments(const frisket* f, bool closed, F segment) {
    // Both control points stored in a cpt shape the segment that leaves its anchor, so segment i
    // needs only c[i] and the anchor of the next. With 4 points, a closed path gives 4 segments,
    // the last running from c[3] back to c[0], and an open one gives 3. A single open point gives
    // none and still returns true.
    const cpt* c = frisket_cpts(f);
    const short k = c ? f->cpt_count : 0;
    if (k <= 0 || !init_bez()) return false;
    lock_bez();
    const short last = closed ? k : short(k - 1);
    for (short i = 0; i < last; ++i) {
        const cpt& a = c[i];
        const cpt& b = c[(i + 1) % k];
        bezeval(anchorOf(a), {a.c1x, a.c1y}, {a.c2x, a.c2y}, anchorOf(b), kFrisketFlatness);
        // The points lie in the evaluator's shared array, which the next bezeval fills again. The
        // callback must use or copy them before it returns and must not evaluate another curve.
        segment(reinterpret_cast<const BPoint*>(bezarray), bezcount);
    }
    unlock_bez();
    return true;
}

// Traversal state.
struct TraversalState {
    short count = 0;
    bool stopped = false;
    frisket* outermost = nullptr;
    picture* stop_picture = nullptr;
    frisket* stop_group = nullptr;
};
// The two walks have separate states: outer skips the members of closed groups, full enters every
// group. Count and stop persist from one traverse call to the next until the matching init clears
// them.
TraversalState outer, full;

// Walks a list last to first; false once the visitor stopped.
bool walk(TraversalState& st, queue* list, frisket_visitor visitor, short depth, bool every,
          frisket* top_group, frisket* parent, picture* p) {
    if (!list || !list->next) return true;
    for (queue* q = list->previous; q != list;) {
        // Taken before the visitor runs, so the visitor may unlink the path it is given.
        queue* previous = q->previous;
        frisket* f = frisket_of(q);
        f->grouplevel = depth;
        // The count rises before the visitor is asked, so a path that stops the walk is included
        // in it. A null visitor simply counts.
        const short index = st.count++;
        if (visitor && visitor(f, index, depth) == 0) {
            st.stopped = true;
            // top_group is the group at the top of the list, not the nearest one, and is null when
            // the walk stopped on a top-level path. The nearest group goes into stop_group, and
            // stop_picture is set only when there is none.
            st.outermost = top_group;
            st.stop_group = parent;
            st.stop_picture = parent ? nullptr : p;
            return false;
        }
        if (f->group && (every || f->open) &&
            !walk(st, &f->holes, visitor, short(depth + 1), every, top_group ? top_group : f, f,
                  p))
            return false;
        q = previous;
    }
    return true;
}

// Visitors are plain function pointers and can capture nothing, so the path looked for, or found,
// passes through here.
frisket* sought = nullptr;

}  // namespace

Fixed frisket_palette_feather = 0;
// May be null; reset_feather checks it before calling.
void (*announce_frisket_feather)(Fixed radius) = nullptr;

frisket* new_frisket() {
    auto* f = new (std::nothrow) frisket;
    if (!f) return nullptr;
    initqueue(&f->holes);
    initqueue(&f->intersections);
    // Room for one point, so a path that is not a group has a valid points handle even while its
    // count is 0.
    f->points = NewHandle(8);
    if (!f->points) {
        delete f;
        return nullptr;
    }
    return f;
}

frisket* make_polygon_frisket(const BPoint* pts, short n) {
    if (!pts || n < 1) return nullptr;
    frisket* f = new_frisket();
    if (!f) return nullptr;
    disposeHandle(f->points);
    // One point more than n: the first is repeated at the end, so loops over edges can read p[i +
    // 1] without wrapping. point_count leaves the repeat out, so a triangle has count 3 and 4
    // stored points.
    f->points = newHandleRetrying(Size(n + 1) * 8);
    if (!f->points) {
        freefrisket(f);
        return nullptr;
    }
    BPoint* p = frisket_points(f);
    std::memcpy(p, pts, size_t(n) * sizeof(BPoint));
    p[n] = p[0];
    f->point_count = n;
    frisket_bounds(f);
    return f;
}

// A group gets no points handle; its shape is that of the members later added to its holes queue.
frisket* new_frisket_group() {
    auto* f = new (std::nothrow) frisket;
    if (!f) return nullptr;
    initqueue(&f->holes);
    initqueue(&f->intersections);
    f->group = 1;
    return f;
}

// Appends at the tail and takes over the child, which freefrisket then frees with the parent. The
// child must not be in another queue at the time, as it has a single link.
void add_frisket_hole(frisket* parent, frisket* child) {
    insqueue(parent->holes.previous, &child->link);
}

// Deep copy of a path and everything in its holes queue, unlinked and unlocked; the intersections
// are left out. It returns null if any part cannot be allocated, after freeing what was already
// copied.
frisket* copyfrisket(const frisket* f) {
    if (!f) return nullptr;
    auto* c = new (std::nothrow) frisket(*f);
    if (!c) return nullptr;
    // The structure copy above duplicated the source's links and handles. They are cleared before
    // anything can fail, or freeing the copy would dispose memory the source still owns.
    c->link = {nullptr, nullptr};
    c->points = nullptr;
    c->cpts = nullptr;
    initqueue(&c->holes);
    initqueue(&c->intersections);
    c->flags &= UInt16(~kFrisketLocked);
    if (!f->group) {
        const Size point_bytes =
            f->point_count > 0 && f->points ? Size(f->point_count + 1) * 8 : 0;
        const Size cpt_bytes = f->cpt_count > 0 && f->cpts ? Size(f->cpt_count) * 28 : 0;
        // Room for both blocks is requested in one go before either is allocated.
        RIP_memory_prep(UInt64(point_bytes + cpt_bytes + kRoomAsked));
        if (!point_bytes) {
            c->point_count = 0;
            c->points = NewHandle(8);
        } else {
            c->points = newHandleRetrying(point_bytes);
            if (c->points) std::memcpy(*c->points, *f->points, size_t(point_bytes));
        }
        if (!c->points) {
            delete c;
            return nullptr;
        }
        if (!cpt_bytes) {
            c->cpt_count = 0;
        } else {
            c->cpts = newHandleRetrying(cpt_bytes);
            if (!c->cpts) {
                disposeHandle(c->points);
                delete c;
                return nullptr;
            }
            std::memcpy(*c->cpts, *f->cpts, size_t(cpt_bytes));
        }
    }
    for (queue* q = f->holes.next; q && q != &f->holes; q = q->next) {
        frisket* h = copyfrisket(frisket_of(q));
        if (!h) {
            freefrisket(c);
            return nullptr;
        }
        add_frisket_hole(c, h);
    }
    return c;
}

// Frees the whole tree but does not take f out of the queue it is in, so the caller must unlink it
// first, as the queue functions here do.
void freefrisket(frisket* f) {
    if (!f) return;
    if (f->holes.next) {
        while (!emptyqueue(&f->holes)) {
            queue* q = f->holes.next;
            remqueue(q);
            freefrisket(frisket_of(q));
        }
    }
    freeIntersections(&f->intersections);
    disposeHandle(f->points);
    disposeHandle(f->cpts);
    delete f;
}

// Recomputes the bounds of f and of everything below it, and returns true when they came out
// empty, not when it succeeded. Curves are measured by their control points, which enclose the
// curve, so the box can be larger than the drawn outline.
bool frisket_bounds(frisket* f) {
    null_bounds(&f->bounds);
    if (const BPoint* p = frisket_points(f); p && f->point_count > 0) {
        f->bounds = {p[0].x, p[0].y, p[0].x, p[0].y};
        for (short i = 1; i < f->point_count; ++i) add_point_to_bounds(&p[i], &f->bounds);
    }
    if (const cpt* c = frisket_cpts(f); c && f->cpt_count > 0) {
        const bool closed = f->flags & kFrisketBezierClosed;
        // In an open path the last point's controls would shape only the closing segment, which
        // does not exist, so just its anchor is added.
        const short n = closed ? f->cpt_count : short(f->cpt_count - 1);
        for (short i = 0; i < n; ++i) {
            const BPoint pts[3] = {anchorOf(c[i]), {c[i].c1x, c[i].c1y}, {c[i].c2x, c[i].c2y}};
            for (const BPoint& p : pts) add_point_to_bounds(&p, &f->bounds);
        }
        if (!closed) {
            const BPoint last = anchorOf(c[f->cpt_count - 1]);
            add_point_to_bounds(&last, &f->bounds);
        }
    }
    forEach(&f->holes, [&](frisket* h) {
        // An empty member's inverted bounds must not be merged into the parent's.
        if (!frisket_bounds(h)) add_bounds_to_bounds(&h->bounds, &f->bounds);
    });
    return f->bounds.min_x > f->bounds.max_x;
}

// Tells whether a ray from p towards larger x crosses edge a-b: 0 for no, otherwise 1 when b has
// the larger y and -1 when a has. Horizontal edges never count, nor does a point lying on the edge
// itself.
short findcrossing(const long* p, const long* a, const long* b) {
    if (a[1] == b[1]) return 0;
    const long* upper = a[1] > b[1] ? a : b;
    const long* lower = a[1] > b[1] ? b : a;
    const short sign = b[1] > a[1] ? 1 : -1;
    if ((a[0] < p[0] && b[0] < p[0]) || p[1] < lower[1] || p[1] > upper[1]) return 0;
    // The end with the smaller y is excluded and the one with the larger y included, so a ray
    // through a vertex shared by a rising and a following rising edge counts once, not twice.
    if (a[0] > p[0] && b[0] > p[0]) return p[1] == lower[1] ? 0 : sign;
    // Compares p with the edge's x at the height of p, without dividing. For a (0,0) and b (4,4)
    // in pixels, p (1,2) gives 12 - 8 > 0, so the edge lies to the right and 1 is returned; p
    // (3,2) gives 4 - 8, so 0. Doubles hold the products, which would not fit in 32 bits.
    const double d1 = double(p[0] - upper[0]) * double(lower[1] - upper[1]) / 65536.0;
    const double d2 = double(p[1] - upper[1]) * double(lower[0] - upper[0]) / 65536.0;
    if (static_cast<long long>(d1) - static_cast<long long>(d2) <= 0 || p[1] == lower[1]) return 0;
    return sign;
}

namespace {

short crossings(const long* point, const BPoint* a, const BPoint* b) {
    const long pa[2] = {a->x, a->y}, pb[2] = {b->x, b->y};
    const short c = findcrossing(point, pa, pb);
    return c < 0 ? short(-c) : c;
}

bool inAnyHole(const long* point, const frisket* f, bool (*test)(const long*, const frisket*)) {
    for (queue* q = f->holes.next; q && q != &f->holes; q = q->next)
        if (test(point, frisket_of(q))) return true;
    return false;
}

}  // namespace

// Even-odd test: an odd number of crossings is inside, unless a hole contains the point too. Holes
// are tested by the same function, so a hole within a hole is inside again. A group is hit when
// one of its members is.
bool pt_in_frisket(const long* point, const frisket* f) {
    if (f->flags & kFrisketNoHit) return false;
    if (f->group) {
        for (queue* q = f->holes.next; q && q != &f->holes; q = q->next)
            if (pt_in_frisket(point, frisket_of(q))) return true;
        return false;
    }
    const bool curve = f->flags & kFrisketControlPoints;
    // While the control-point flag is set the curve decides, not the polyline in points. With the
    // flag set but no curve present, nothing is hit.
    if (curve && frisket_cpts(f) && f->cpt_count > 0) return point_inside_bezier(point, f);
    const BPoint* p = frisket_points(f);
    if (!p || f->point_count <= 0 || curve) return false;
    UInt16 count = 0;
    for (short i = 0; i < f->point_count; ++i) count = UInt16(count + crossings(point, &p[i + 1], &p[i]));
    if (!(count & 1)) return false;
    return !inAnyHole(point, f, pt_in_frisket);
}

// Open curves contain nothing. The flattening is finished, and the evaluator released, before the
// holes are tested, since they fill the same shared array.
bool point_inside_bezier(const long* point, const frisket* f) {
    if (f->group) {
        for (queue* q = f->holes.next; q && q != &f->holes; q = q->next)
            if (point_inside_bezier(point, frisket_of(q))) return true;
        return false;
    }
    if (!(f->flags & kFrisketBezierClosed)) return false;
    unsigned count = 0;
    if (!flattenSegments(f, true, [&](const BPoint* pts, short n) {
            for (short i = 0; i + 1 < n; ++i) count += unsigned(crossings(point, &pts[i], &pts[i + 1]));
        }))
        return false;
    if (!(count & 1)) return false;
    return !inAnyHole(point, f, point_inside_bezier);
}

// Bounds of this path's own anchors and controls; holes are not included and f's stored bounds
// stay untouched. Without curve points b is left inverted, min above max.
void bezier_frisket_bounds(const frisket* f, Bounds* b) {
    *b = {0x7FFFFFFF, 0x7FFFFFFF, -0x7FFFFFFF, -0x7FFFFFFF};
    const cpt* c = frisket_cpts(f);
    if (!c || f->cpt_count <= 0) return;
    auto add = [&](SInt32 x, SInt32 y) {
        b->min_x = std::min(b->min_x, x);
        b->min_y = std::min(b->min_y, y);
        b->max_x = std::max(b->max_x, x);
        b->max_y = std::max(b->max_y, y);
    };
    const bool closed = f->flags & kFrisketBezierClosed;
    for (short i = 0; i < f->cpt_count; ++i) {
        add(c[i].x, c[i].y);
        if (closed || i + 1 < f->cpt_count) {
            add(c[i].c1x, c[i].c1y);
            add(c[i].c2x, c[i].c2y);
        }
    }
}

// The index handed to the visitor restarts at 0 for each curve segment; it does not number the
// pieces along the whole path.
void bezier_segments(const frisket* f, bezier_segment_visitor visitor, void* data) {
    if (!f || !visitor) return;
    flattenSegments(f, (f->flags & kFrisketBezierClosed) != 0, [&](const BPoint* pts, short n) {
        for (short j = 0; j + 1 < n; ++j) {
            const long a[2] = {pts[j].x, pts[j].y}, b[2] = {pts[j + 1].x, pts[j + 1].y};
            visitor(a, b, j, data);
        }
    });
}

// Replaces points with the flattened curve, for f and everything below it. The outline is always
// closed, even for an open curve. A failure in one path leaves that path's polyline as it was but
// does not stop the others, so false can mean a partly converted tree.
bool bezier_to_frisket(frisket* f) {
    bool ok = true;
    if (!f->group && frisket_cpts(f) && f->cpt_count > 0) {
        std::vector<BPoint> polyline;
        const bool made = flattenSegments(f, true, [&](const BPoint* pts, short n) {
            // Each segment's last point is dropped because the next segment starts with it. Two
            // segments of 5 points each give 8 points, and the first is then repeated as the
            // ninth.
            polyline.insert(polyline.end(), pts, pts + (n > 0 ? n - 1 : 0));
        });
        // A point count must fit its 16-bit field.
        if (!made || polyline.empty() || polyline.size() > 32766) {
            ok = false;
        } else {
            Handle h = newHandleRetrying(Size(polyline.size() + 1) * 8);
            if (!h) {
                ok = false;
            } else {
                polyline.push_back(polyline.front());
                std::memcpy(*h, polyline.data(), polyline.size() * sizeof(BPoint));
                // The old points go only once the new block is filled, so running out of memory
                // loses nothing.
                disposeHandle(f->points);
                f->points = h;
                f->point_count = short(polyline.size() - 1);
                // With the control-point flag cleared, pt_in_frisket uses the new polyline from
                // here on; the cpts stay in place.
                f->flags &= UInt16(~(kFrisketControlPoints | kFrisketRepresentative));
            }
        }
    }
    // The call stands before ok so that the remaining holes are still converted after a failure.
    forEach(&f->holes, [&](frisket* h) { ok = bezier_to_frisket(h) && ok; });
    return ok;
}

void lock_frisket(frisket* f) {
    f->flags |= kFrisketLocked;
    forEach(&f->holes, lock_frisket);
}

void unlock_frisket(frisket* f) {
    f->flags &= UInt16(~kFrisketLocked);
    forEach(&f->holes, unlock_frisket);
}

// Returns whether this call did the locking. Passing that to temp_unlock_frisket keeps a lock set
// by an outer caller in place.
bool temp_lock_frisket(frisket* f) {
    if (f->flags & kFrisketLocked) return false;
    lock_frisket(f);
    return true;
}

void temp_unlock_frisket(frisket* f, short did_lock) {
    if (did_lock) unlock_frisket(f);
}

// The sign of twice the area under the outline, summed edge by edge, gives the direction. The
// square (0,0), (10,0), (10,10), (0,10) sums to -200 and yields 0; the reverse order yields 1.
// Zero area or no points also yields 1. Heights are taken relative to the first point, which keeps
// the terms small far from the origin.
short pts_ort(const frisket* f) {
    const BPoint* p = frisket_points(f);
    if (!p || f->point_count <= 0) return 1;
    const double y0 = p[0].y;
    double sum = 0;
    for (short i = 0; i < f->point_count; ++i)
        sum += (double(p[i + 1].x) - p[i].x) / 65536.0 *
               ((p[i + 1].y - y0) / 65536.0 + (p[i].y - y0) / 65536.0);
    return sum < 0 ? 0 : 1;
}

void rev_pts(frisket* f) {
    BPoint* p = frisket_points(f);
    if (!p) return;
    // The repeated closing point takes part in the swap, so first and last stay equal. With 4
    // points, entries 0 and 4 and then 1 and 3 change places, and 2 stays.
    for (short i = 0; i < (f->point_count + 1) / 2; ++i) std::swap(p[i], p[f->point_count - i]);
}

// Each level down the holes queue gets the opposite direction, so a hole runs against its path and
// an island within the hole runs with it.
void orient_frisket(frisket* f, short orientation) {
    const bool locked = temp_lock_frisket(f);
    if (pts_ort(f) != orientation) rev_pts(f);
    forEach(&f->holes, [&](frisket* h) { orient_frisket(h, short(1 - orientation)); });
    temp_unlock_frisket(f, locked);
}

void free_frisket_queue(queue* paths) {
    if (!paths || !paths->next) return;
    while (!emptyqueue(paths)) {
        queue* q = paths->next;
        remqueue(q);
        freefrisket(frisket_of(q));
    }
}

// What to held before is freed first, so to and from must be different queues. If a copy fails, to
// is left empty.
bool copy_frisket_queue(queue* to, queue* from) {
    if (!to->next || !to->previous) initqueue(to);
    free_frisket_queue(to);
    if (!from || !from->next) return true;
    for (queue* q = from->next; q != from; q = q->next) {
        frisket* c = copyfrisket(frisket_of(q));
        if (!c) {
            free_frisket_queue(to);
            return false;
        }
        insqueue(to->previous, &c->link);
    }
    return true;
}

// Unlike copy_frisket_queue, this resets to without freeing its contents, so pass a new or empty
// queue. A group with one rendered member is copied whole, unrendered members included.
bool copy_rendered_frisket_queue(queue* to, queue* from) {
    initqueue(to);
    if (!from || !from->next) return true;
    for (queue* q = from->next; q != from; q = q->next) {
        if (!are_rendered_friskets_in(frisket_of(q))) continue;
        frisket* c = copyfrisket(frisket_of(q));
        if (!c) {
            free_frisket_queue(to);
            return false;
        }
        insqueue(to->previous, &c->link);
    }
    return true;
}

bool are_rendered_friskets_in(const frisket* f) {
    if (!f->group) return f->flags & kFrisketRendered;
    for (queue* q = f->holes.next; q && q != &f->holes; q = q->next)
        if (are_rendered_friskets_in(frisket_of(q))) return true;
    return false;
}

// groups_only skips plain paths at the top level only; a group's bounds are still rebuilt from all
// its members.
void frisket_bounds_queue(queue* paths, bool groups_only) {
    forEach(paths, [&](frisket* f) {
        if (!groups_only || f->group) frisket_bounds(f);
    });
}

// Searches first to last, the reverse of the traversals, and returns the path itself rather than
// the group around it. Paths that are not rendered are passed over.
frisket* pt_in_frisket_queue(const long* point, queue* paths) {
    if (!paths || !paths->next) return nullptr;
    for (queue* q = paths->next; q != paths; q = q->next) {
        frisket* f = frisket_of(q);
        if (f->group) {
            if (frisket* m = pt_in_frisket_queue(point, &f->holes)) return m;
        } else if ((f->flags & kFrisketRendered) && pt_in_frisket(point, f)) {
            return f;
        }
    }
    return nullptr;
}

void lock_frisket_queue(queue* paths) { forEach(paths, lock_frisket); }
void unlock_frisket_queue(queue* paths) { forEach(paths, unlock_frisket); }

bool temp_lock_frisket_queue(queue* paths) {
    bool last = false;
    forEach(paths, [&](frisket* f) { last = temp_lock_frisket(f); });
    return last;
}

void temp_unlock_frisket_queue(queue* paths, short did_lock) {
    forEach(paths, [&](frisket* f) { temp_unlock_frisket(f, did_lock); });
}

void fri_list_traverse_init() { outer = {}; }

// Does nothing once a visitor has stopped, until fri_list_traverse_init is called. Without an init
// in between, numbering continues from the previous call.
void fri_list_traverse(picture* p, frisket_visitor visitor, short depth) {
    if (!p || outer.stopped) return;
    walk(outer, &p->friskets, visitor, depth, false, nullptr, nullptr, p);
}

short fri_list_traverse_term() { return outer.count; }

frisket* fri_list_traverse_outermost_fri() { return outer.outermost; }

void fri_list_trav_2_init() { full = {}; }

void fri_list_trav_2(picture* p, frisket_visitor visitor) {
    if (!p || full.stopped) return;
    walk(full, &p->friskets, visitor, 1, true, nullptr, nullptr, p);
}

// A closed group counts as one; an open group counts as one plus its members.
short number_of_friskets() {
    if (!canvas::main_buffer) return 0;
    fri_list_traverse_init();
    fri_list_traverse(canvas::main_buffer, nullptr, 1);
    return fri_list_traverse_term();
}

// Returns null for a top-level path, and also for one inside a closed group, since this walk does
// not reach it.
frisket* fri_outermost_enclosing_group(frisket* f) {
    if (!canvas::main_buffer) return nullptr;
    sought = f;
    fri_list_traverse_init();
    fri_list_traverse(
        canvas::main_buffer, [](frisket* g, short, short) { return short(g == sought ? 0 : 1); },
        1);
    sought = nullptr;
    return fri_list_traverse_outermost_fri();
}

void fri_derender_all_friskets(picture* p) {
    auto clear = [](frisket* f, short, short) {
        f->flags &= UInt16(~kFrisketRendered);
        return short(1);
    };
    fri_list_traverse_init();
    fri_list_traverse(p, clear, 1);
    // The second walk enters closed groups as well, so members the first one passed by are cleared
    // too.
    fri_list_trav_2_init();
    fri_list_trav_2(p, clear);
}

void fri_deselect_all_friskets() {
    auto clear = [](frisket* f, short, short) {
        f->flags &= UInt16(~kFrisketSelected);
        return short(1);
    };
    fri_list_traverse_init();
    fri_list_traverse(canvas::main_buffer, clear, 1);
    fri_list_trav_2_init();
    fri_list_trav_2(canvas::main_buffer, clear);
}

// Takes the feather of the last selected path in the list, as the walk runs from the end; groups
// and members of closed groups are not considered. With none selected the value becomes 0 and no
// announcement is made.
void reset_feather() {
    frisket_palette_feather = 0;
    if (!canvas::main_buffer) return;
    sought = nullptr;
    fri_list_traverse_init();
    fri_list_traverse(
        canvas::main_buffer,
        [](frisket* f, short, short) {
            if (f->group || !(f->flags & kFrisketSelected)) return short(1);
            sought = f;
            return short(0);
        },
        1);
    if (!sought) return;
    frisket_palette_feather = sought->feather_radius;
    sought = nullptr;
    if (announce_frisket_feather) announce_frisket_feather(frisket_palette_feather);
}

// Switches the drawing mode and marquee off once the document has no paths left. It leaves them
// alone while paths remain or while the flag for a mask without paths is set.
void redo_fri_list(canvas* c) {
    if (!c || hasItems(c->friskets) || c->selection_flags[kSelMaskWithoutPaths]) return;
    // Through the mode's and the marquee's own switches, so the brushes, the palette's mode
    // buttons, the menu's check and the ants drawn on screen all follow.
    if (c == canvas::main_buffer) external_set_pencil(0);
    c->selection_flags[kSelDrawModeOn] = 0;
    c->selection_flags[kSelDrawModeInside] = 0;
    set_marquee_state(c, false);
}

namespace {

// Frees the representatives of a group's members at any depth.
void dropRepresentatives(queue* list) {
    forEach(list, [&](frisket* f) {
        if (f->flags & kFrisketRepresentative) {
            remqueue(&f->link);
            freefrisket(f);
        } else if (f->group) {
            dropRepresentatives(&f->holes);
        }
    });
}

}  // namespace

// Removes representatives throughout the picture's paths, then any top-level group with nothing
// left in it. A nested group stays even when emptied, and so keeps the group around it.
void delete_all_representatives(picture* p) {
    if (!p) return;
    forEach(&p->friskets, [&](frisket* f) {
        if (f->flags & kFrisketRepresentative) {
            remqueue(&f->link);
            freefrisket(f);
        } else if (f->group) {
            dropRepresentatives(&f->holes);
            if (!hasItems(f->holes)) {
                remqueue(&f->link);
                freefrisket(f);
            }
        }
    });
}
