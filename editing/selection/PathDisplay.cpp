/*
 * Shows, picks, selects and edits the selection paths of a document or layer. Hotspots and
 * marquees are drawn by inverting pixels, so the same drawing made twice disappears; code that
 * changes the selection must first erase the hotspots while the old selection still stands, and
 * draw them again afterwards. Path lists are circular queues whose groups keep members in holes,
 * and the walkers save the neighbouring link before visiting so that a visitor may remove its own
 * path. Several visitors are plain function pointers that get their context from file-level
 * variables, so those walks must not be nested within themselves.
 */
#include "editing/selection/PathDisplay.h"

#include <algorithm>

#include "core/geometry/FixedGeometry.h"
#include "document/canvas/Canvas.h"
#include "editing/selection/FrisketRender.h"
#include "editing/selection/PathEntry.h"
#include "editing/selection/PathScripts.h"
#include "editing/selection/SelectionPalette.h"
#include "editing/selection/SelectionState.h"
#include "platform/core/FixMath.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDRects.h"
#include "platform/ui/MacWindows.h"

// Whether the hotspots are on screen now. It must change together with the drawing, or the next
// toggle would show what it should erase.
bool frisket_hotspots_shown = false;
// Set by pickstart and read by selfrisket, so pickstart must run before the paths of a pick are
// selected.
bool pick_shift = false;
// 1 while an oval marquee is on screen, with its rectangle in old_marquee; 0 when there is none to
// erase.
short xor_state = 0;
Rect old_marquee{0, 0, 0, 0};

namespace {

const SelectionServices& svc() { return selection_services(); }
void menu_update() {
    if (svc().menu_update) svc().menu_update();
}
bool adjuster_current() { return svc().current_tool && svc().current_tool() == kPathAdjusterTool; }
// Tells a queue head with its links set from a zeroed one. An initialised queue can still be
// empty.
bool initialised(const queue& q) { return q.next && q.previous; }

template <class F>
void each(queue* list, F f) {
    if (!list || !list->next) return;
    // next is read before the call, so f may unlink and free the path it is given, but not the one
    // after it.
    for (queue* q = list->next; q != list;) {
        queue* next = q->next;
        f(frisket_of(q));
        q = next;
    }
}

// Takes picture coordinates in 16.16 fixed point.
Point window_point(canvas* c, long x, long y) {
    const CFixedPoint2 in(x, y);
    Point out{0, 0};
    c->_picture_fixed_to_window_point(&in, &out);
    return out;
}

// Draws in the document's window with the pen in exclusive-or, clipped to the image area.
template <class F>
void in_window(canvas* c, F draw) {
    // Without a window the draw callback does not run. The caller's port is put back, but the
    // window's clip is left wide open, not at what it was before.
    if (!c || !c->window) return;
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPortWindowPort(c->window);
    ClipRect(&c->image_rect);
    PenNormal();
    PenMode(patXor);
    draw();
    PenNormal();
    Rect whole{-32767, -32767, 32767, 32767};
    ClipRect(&whole);
    QDFlushPortBuffer(GetWindowPort(c->window), nullptr);
    SetPort(saved);
}

// Set by scan_rendered and not cleared there; any_selected_rendered resets it before each walk.
bool g_rendered_found = false;

void scan_rendered(frisket* f) {
    // A group counts through its members, a plain path by its own flag.
    if (f->group)
        each(&f->holes, scan_rendered);
    else if (f->flags & kFrisketRendered)
        g_rendered_found = true;
}

// Every plain path below the list, through groups, members and holes.
template <class F>
void each_plain(queue* list, F f) {
    // The visitor runs before the path's holes are walked, so it may change flags but must not
    // free the path.
    each(list, [&](frisket* p) {
        if (!p->group) f(p);
        each_plain(&p->holes, f);
    });
}

}  // namespace

// Walks from the last path to the first. With all set, the selection flags are ignored. Groups
// themselves reach the visitor only when closed, selected and wanted whole.
void trav_q(queue* paths, frisket_trav_proc visitor, bool all, bool whole_groups) {
    if (!paths || !paths->next || !visitor) return;
    for (queue* q = paths->previous; q != paths;) {
        queue* before = q->previous;
        frisket* f = frisket_of(q);
        const bool selected = all || (f->flags & kFrisketSelected);
        if (f->group) {
            // An unselected open group may still hold selected members, so it is entered; an
            // unselected closed group is skipped with everything in it.
            if (!selected) {
                if (f->open) trav_q(&f->holes, visitor, false, whole_groups);
            } else if (f->open) {
                // Members of an open group count by their own flags, while those of a selected
                // closed group, further down, are all taken as selected.
                trav_q(&f->holes, visitor, all, whole_groups);
            } else if (whole_groups) {
                visitor(f);
            } else {
                trav_q(&f->holes, visitor, true, whole_groups);
            }
        } else if (selected) {
            // A visitor may return a different path to pass the selection on to it. One that frees
            // f must return null, because f is written to here otherwise.
            if (frisket* other = visitor(f); other && other != f) {
                f->flags &= UInt16(~kFrisketSelected);
                other->flags |= kFrisketSelected;
            }
        }
        q = before;
    }
}

void trav_ss(frisket_trav_proc visitor, bool whole_groups) {
    if (canvas* c = canvas::main_buffer) trav_q(&c->friskets, visitor, false, whole_groups);
}

void invalidate_friskets() { trav_ss(xinval_frisket, false); }

// Corners and edge midpoints, starting at the top left and going down the left side first. For
// bounds 0..100 by 0..50 the midpoints lie at 50 and 25.
void frisket_hotspot_points(const Bounds& b, long out[8][2]) {
    const long l = b.min_x, t = b.min_y, r = b.max_x, bo = b.max_y;
    const long mx = (l + r) / 2, my = (t + bo) / 2;
    const long pts[8][2] = {{l, t}, {l, my}, {l, bo}, {mx, bo}, {r, bo}, {r, my}, {r, t}, {mx, t}};
    std::copy(&pts[0][0], &pts[0][0] + 16, &out[0][0]);
}

void draw_hotspot(canvas* c, Point p) {
    if (!c || !c->window) return;
    // Right and bottom are exclusive, so this is a square of five pixels centred on p: for p.h 100
    // it covers 98 to 102. InvertRect draws in the current port, which in_window must have set.
    const Rect r{short(p.v - 2), short(p.h - 2), short(p.v + 3), short(p.h + 3)};
    InvertRect(&r);
}

void hilite_point(canvas* c, const long* point) { draw_hotspot(c, window_point(c, point[0], point[1])); }

void hilite_frisket(canvas* c, const frisket* f) {
    long pts[8][2];
    frisket_hotspot_points(f->bounds, pts);
    for (const auto& p : pts) hilite_point(c, p);
}

namespace {
canvas* g_hf_area = nullptr;
}  // namespace

// Inverts the hotspots of the selected paths; a second call with the same selection and view
// erases them. A selected closed group gets one set of eight.
void toggle_frisket_hotspot_display(canvas* c) {
    // The visitor has to be a plain function without captures, so the canvas reaches it through
    // this variable, which is cleared afterwards.
    g_hf_area = c;
    in_window(c, [] {
        if (canvas* doc = g_hf_area; doc && initialised(doc->friskets))
            trav_q(&doc->friskets, [](frisket* f) -> frisket* {
                hilite_frisket(g_hf_area, f);
                return nullptr;
            }, false, true);
    });
    g_hf_area = nullptr;
}

void set_frisket_hotspot_display(canvas* c, bool show) {
    // Toggling when the state already matches would do the opposite of what was asked.
    if (show == frisket_hotspots_shown) return;
    toggle_frisket_hotspot_display(c);
    frisket_hotspots_shown = show;
}

// Returns true only if it hid them. The caller hands that result to restore_frisket_hotspots, so
// hotspots that were not showing are not turned on.
bool hide_frisket_hotspots(canvas* c) {
    if (!c || !frisket_hotspots_shown || !adjuster_current()) return false;
    set_frisket_hotspot_display(c, false);
    return true;
}

void restore_frisket_hotspots(canvas* c, bool hidden) {
    if (hidden) set_frisket_hotspot_display(c, true);
}

// The result is reversed: true means there is no rectangle, false that out was filled.
bool frisket_screen_rect(canvas* c, frisket* f, Rect* out) {
    if (!c || !f || !out) return true;
    // A curve path is shown through its polygon.
    if (frisket_bounds(f)) return true;
    const Bounds& b = f->bounds;
    // All four corners are mapped and their extremes taken, so the result also holds when the view
    // does not keep the box upright.
    const long xs[4] = {b.min_x, b.max_x, b.max_x, b.min_x}, ys[4] = {b.min_y, b.min_y, b.max_y, b.max_y};
    Rect r{32767, 32767, -32767, -32767};
    for (int i = 0; i < 4; ++i) {
        const Point p = window_point(c, xs[i], ys[i]);
        r.left = std::min(r.left, p.h);
        r.right = std::max(r.right, p.h);
        r.top = std::min(r.top, p.v);
        r.bottom = std::max(r.bottom, p.v);
    }
    // Makes right and bottom exclusive; the inset then adds five pixels all round, room enough for
    // the hotspots. Columns 10 to 50 become 5 to 56.
    ++r.right;
    ++r.bottom;
    InsetRect(&r, -5, -5);
    *out = r;
    return false;
}

void inval_frisket(frisket* f) {
    canvas* c = canvas::main_buffer;
    if (!c || !c->edit_area || !c->window) return;
    Rect r;
    if (!frisket_screen_rect(c, f, &r)) InvalWindowRect(c->window, &r);
}

// A visitor form of inval_frisket. Null tells trav_q to leave the selection as it is.
frisket* xinval_frisket(frisket* f) {
    inval_frisket(f);
    return nullptr;
}

void inval_unrendered_friskets(picture* p) {
    if (!p) return;
    each(&p->friskets, [](frisket* f) {
        if (!(f->flags & kFrisketRendered)) inval_frisket(f);
    });
}

frisket* addfrisket(frisket* f) {
    f->flags |= kFrisketSelected;
    return f;
}

frisket* rem_frisket_from_set(frisket* f) {
    f->flags &= UInt16(~kFrisketSelected);
    return f;
}

// With shift held a selected path is taken out of the selection; in the other cases the path is
// added.
frisket* selfrisket(frisket* f) {
    if (pick_shift && (f->flags & kFrisketSelected)) return rem_frisket_from_set(f);
    return addfrisket(f);
}

void pickstart(canvas* c, bool shift) {
    pick_shift = shift;
    // Shift keeps the present selection to add to or take from. Otherwise the hotspots are erased
    // before the deselection, since the toggle finds them through the selected paths.
    if (shift) return;
    set_frisket_hotspot_display(c, false);
    deselect_all_friskets();
    fri_reset(true);
}

void deselect_all_friskets() {
    fri_deselect_all_friskets();
    menu_update();
}

void select_all_friskets(canvas* c, picture* p) {
    // A null picture stands for the document itself. Hotspots and palette are touched only when
    // the picture is the main document.
    if (!p) p = c;
    if (!p) return;
    const bool current = p == canvas::main_buffer;
    const bool hotspots = current && adjuster_current();
    if (hotspots) set_frisket_hotspot_display(c, false);
    each(&p->friskets, [](frisket* f) { addfrisket(f); });
    if (!current) return;
    if (hotspots) set_frisket_hotspot_display(c, true);
    fri_reset(true);
    menu_update();
}

bool pick_frisket(canvas* c, const long* point) {
    if (!c || !initialised(c->friskets) || emptyqueue(&c->friskets)) return false;
    // The tolerance and the best match so far are passed by address from path to path. A hit on an
    // outline comes before the test for a point inside a path.
    long distance = 2 * long(c->_one_pixel());
    frisket* top = nullptr;
    frisket* path = nullptr;
    short index = 0;
    long fraction = 0;
    each(&c->friskets, [&](frisket* f) {
        pick_a_frisket(point, &distance, f, f, &top, &path, &index, &fraction);
    });
    if (top) {
        selfrisket(top);
        return true;
    }
    bool selected = false;
    if (frisket* inside = rt_pick_frisket(c, point, &selected)) {
        selfrisket(inside);
        return true;
    }
    return false;
}

namespace {
BPoint g_rpf_pt{0, 0};
frisket* g_rpf_frisket = nullptr;
}  // namespace

frisket* rt_pick_frisket(canvas* c, const long* point, bool* selected) {
    if (selected) *selected = false;
    if (!c || !initialised(c->friskets) || emptyqueue(&c->friskets)) return nullptr;
    // The visitor below takes no captures, so the point and the result go through these two
    // variables.
    g_rpf_pt = {SInt32(point[0]), SInt32(point[1])};
    g_rpf_frisket = nullptr;
    fri_list_traverse_init();
    fri_list_traverse(c, [](frisket* f, short, short) -> short {
        // Returning 1 goes on to the next path and 0 ends the walk at the first hit. An open group
        // is passed over because its members are tested themselves, and the cheap bounds test
        // comes before the exact one.
        if (f->group && f->open) return 1;
        const long p[2] = {g_rpf_pt.x, g_rpf_pt.y};
        if (!point_within_bounds(&g_rpf_pt, &f->bounds) || !pt_in_frisket(p, f)) return 1;
        g_rpf_frisket = f;
        return 0;
    }, 1);
    fri_list_traverse_term();
    if (g_rpf_frisket && selected) *selected = (g_rpf_frisket->flags & kFrisketSelected) != 0;
    return g_rpf_frisket;
}

namespace {
void pick_within(queue* list, const Bounds& b) {
    each(list, [&](frisket* f) {
        // Touching the rectangle is enough; a path need not lie inside it. A closed group is
        // picked as a whole, and with shift the paths already selected are dropped.
        if (f->group && f->open)
            pick_within(&f->holes, b);
        else if (!bounds_outside_bounds(&f->bounds, &b))
            selfrisket(f);
    });
}
}  // namespace

void pick_friskets_within(const Bounds& bounds) {
    if (canvas* c = canvas::main_buffer) pick_within(&c->friskets, bounds);
}

bool any_selected_rendered() {
    g_rendered_found = false;
    trav_ss([](frisket* f) -> frisket* {
        scan_rendered(f);
        return nullptr;
    }, false);
    return g_rendered_found;
}

void kill_set(canvas* c) {
    if (!c) return;
    // Hotspots and window areas are dealt with while the paths and their selection still exist, as
    // both are found through them.
    if (adjuster_current() && c->edit_area) set_frisket_hotspot_display(c, false);
    invalidate_friskets();
    // Asked before the deletion, because afterwards there is no selected path left to look at.
    const bool rendered = any_selected_rendered();
    if (initialised(c->friskets))
        trav_q(&c->friskets, [](frisket* f) -> frisket* {
            inval_frisket(f);
            rem_frisket_from_set(f);
            // Unlinked before it is freed, so the list does not keep a link to released memory.
            // Null is returned because f is gone.
            remqueue(&f->link);
            freefrisket(f);
            return nullptr;
        }, false, false);
    // Closed groups are emptied member by member above, so the groups left without members are
    // removed here.
    delete_null_groups(&c->friskets);
    deselect_all_friskets();
    rec_frisket_selection(true);
    // Paths that were not rendered had no part in the mask, so deleting them does not call for
    // this.
    if (rendered) change_friskets(c);
    // With the last path gone the path-drawing mode ends and the marquee hides.
    fri_reset(true);
    menu_update();
}

void delete_null_groups(queue* paths) {
    each(paths, [](frisket* f) {
        if (!f->group) return;
        // Inner groups are handled first, so a group that held nothing but empty groups is itself
        // found empty and removed.
        delete_null_groups(&f->holes);
        if (!f->holes.next || emptyqueue(&f->holes)) {
            remqueue(&f->link);
            freefrisket(f);
        }
    });
}

void copy_selected_friskets(queue* paths) {
    if (!paths || !paths->next) return;
    for (queue* q = paths->previous; q != paths;) {
        // Saved before cloning, because the clone is inserted just before f and would otherwise be
        // visited next.
        queue* before = q->previous;
        frisket* f = frisket_of(q);
        if (f->group && f->open)
            copy_selected_friskets(&f->holes);
        else if (f->flags & kFrisketSelected)
            clone_frisket(f);
        q = before;
    }
}

// Puts a copy just before f in the same list and deselects f. When no copy can be made, f keeps
// its selection and null is returned.
frisket* clone_frisket(frisket* f) {
    frisket* copy = f ? copyfrisket(f) : nullptr;
    if (!copy) return nullptr;
    f->flags &= UInt16(~kFrisketSelected);
    insqueue(f->link.previous, &copy->link);
    return copy;
}

void rerender_all_friskets(picture* p) {
    if (!p) return;
    each_plain(&p->friskets, [](frisket* f) {
        // Only flags change here, and just on plain paths; nothing is drawn into the mask.
        if (f->flags & kFrisketSelected) {
            f->flags &= UInt16(~kFrisketSelected);
            f->flags |= kFrisketRendered;
        }
    });
    menu_update();
}

void derender_all_friskets(picture* p) {
    if (!p) return;
    auto* doc = dynamic_cast<canvas*>(p);
    const bool document = doc && doc->is_document;
    // In a layer, rendered paths become selected ones; in a document they lose the rendered flag,
    // and fri_derender_all_friskets follows once all flags are cleared.
    const bool convert = !document;
    each_plain(&p->friskets, [&](frisket* f) {
        if (!(f->flags & kFrisketRendered)) return;
        f->flags &= UInt16(~kFrisketRendered);
        if (convert) f->flags |= kFrisketSelected;
    });
    if (document) fri_derender_all_friskets(p);
    menu_update();
}

// Gives a picture or watercolor layer a mask made of one path around its whole area. Returns false
// if the layer already uses its own mask or has paths.
bool force_floating_frisket(canvas* c, cruiser* object) {
    auto* l = dynamic_cast<layer*>(object);
    if (!c || !l || (l->kind != kCruiserPicture && l->kind != kCruiserWatercolor)) return false;
    if (l->layer_flags[kLayerOwnMaskUsed]) return false;
    if (initialised(l->friskets) && !emptyqueue(&l->friskets)) return false;
    Rect all{0, 0, l->height, l->width};
    clear_friskets(l, &all, false);
    l->selection_flags[kSelMarqueeTraced] = 0;
    l->selection_flags[kSelMaskWithoutPaths] = 0;
    // Path points are 16.16 fixed point, so a width of 200 becomes 200 << 16.
    const SInt32 w = SInt32(l->width) << 16, h = SInt32(l->height) << 16;
    const BPoint corners[4] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    frisket* f = make_polygon_frisket(corners, 4);
    if (!f) return false;
    f->flags = kFrisketSelected | kFrisketRendered;
    next_frisket_name(f->name);
    if (!initialised(l->friskets)) initqueue(&l->friskets);
    insqueue(l->friskets.previous, &f->link);
    // Rendered after the path has joined the list and before the mask is marked as used.
    render_frisket(l, f, false, &l->mask_rect);
    l->layer_flags[kLayerOwnMaskUsed] = 1;
    c->mask_used = 1;
    c->mask_inverted = 0;
    return true;
}

void xor_frisket(canvas* c, frisket* f, long dx, long dy) {
    if (!c || !f) return;
    // Outlines are drawn for rendered plain paths alone. A group draws nothing itself, but its
    // members are reached through holes at the end.
    if (!f->group && f->point_count > 0 && f->points && (f->flags & kFrisketRendered)) {
        in_window(c, [&] {
            // The points stay locked while p is in use; the result is handed back so that the
            // unlock matches what this call did.
            const bool did = temp_lock_frisket(f);
            const BPoint* p = frisket_points(f);
            Point last = window_point(c, p[0].x + dx, p[0].y + dy);
            MoveTo(last.h, last.v);
            // Runs to point_count inclusive, as the array has one more point that closes the
            // polygon.
            for (short i = 1; i <= f->point_count; ++i) {
                const Point w = window_point(c, p[i].x + dx, p[i].y + dy);
                const long ddx = w.h - last.h, ddy = w.v - last.v;
                // Steps under five pixels are skipped to thin the outline: 3 by 3 gives 18 and is
                // skipped, 3 by 4 gives 25 and is drawn. last stays put on a skip, so short steps
                // add up, and the closing point is drawn in any case.
                if (i != f->point_count && ddx * ddx + ddy * ddy < 25) continue;
                LineTo(w.h, w.v);
                last = w;
            }
            temp_unlock_frisket(f, did);
        });
    }
    each(&f->holes, [&](frisket* h) { xor_frisket(c, h, dx, dy); });
}

void xor_frisket_queue(canvas* c, queue* paths, long dx, long dy) {
    each(paths, [&](frisket* f) { xor_frisket(c, f, dx, dy); });
}

void xor_frisket_rect(canvas* c, const Rect* r, long dx, long dy) {
    if (!c || !r) return;
    // The offset is rounded to whole pixels: 0x18000, or 1.5, becomes 2.
    const short h = short((dx + 0x8000) >> 16), v = short((dy + 0x8000) >> 16);
    // The first corner is repeated to close the outline.
    const Point corners[5] = {{short(r->top + v), short(r->left + h)}, {short(r->top + v), short(r->right + h)},
                              {short(r->bottom + v), short(r->right + h)}, {short(r->bottom + v), short(r->left + h)},
                              {short(r->top + v), short(r->left + h)}};
    in_window(c, [&] {
        for (int i = 0; i < 5; ++i) {
            Point w;
            c->_picture_point_to_window_point(&corners[i], &w);
            i == 0 ? MoveTo(w.h, w.v) : LineTo(w.h, w.v);
        }
    });
}

namespace {
void draw_oval(canvas* c, const Rect& r) {
    const long one = c->_one_pixel();
    // One pixel is taken off the size before halving, so the curve stays within the right and
    // bottom edges.
    const long hw = ((long(r.right - r.left) << 16) - one) / 2, hh = ((long(r.bottom - r.top) << 16) - one) / 2;
    const long cx = (long(r.left) << 16) + hw, cy = (long(r.top) << 16) + hh;
    for (long k = 0; k <= 50; ++k) {
        // Fifty steps of 8235 make 411750, just short of a full turn in 16.16 radians (about
        // 411775), so the last point lands almost on the first.
        const Fixed a = Fixed(k * 8235);
        // FracCos and FracSin return values with 30 fraction bits; shifting by 14 leaves 16, so
        // 1.0 becomes 65536.
        const long cs = long(FracCos(a)) >> 14, sn = long(FracSin(a)) >> 14;
        const long x = cx + long(double(hw) * double(cs) / 65536.0), y = cy + long(double(hh) * double(sn) / 65536.0);
        const Point w = window_point(c, x, y);
        k == 0 ? MoveTo(w.h, w.v) : LineTo(w.h, w.v);
    }
}
}  // namespace

void oval_xor_marquee(canvas* c, const Rect* r, bool erase_only) {
    if (!c) return;
    in_window(c, [&] {
        // Drawing the remembered oval again removes it, which works only while the view is the
        // same as when it was drawn. It goes before the new one, whose rectangle then replaces it.
        // A null r or erase_only stops after erasing.
        if (xor_state == 1) {
            draw_oval(c, old_marquee);
            xor_state = 0;
        }
        if (!erase_only && r) {
            draw_oval(c, *r);
            old_marquee = *r;
            xor_state = 1;
        }
    });
}
