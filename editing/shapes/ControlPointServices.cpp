/*
 * Finds, visits, selects and redraws control points by recursing through groups, shapes and the
 * member lists inside compound shapes. The scan adds what it finds to the global cp_scan, while
 * the visitors hand each selected anchor to callbacks. Selecting or deselecting rewrites the flags
 * of a shape's points and then has the shape redrawn through inval_shape_with_wings. A layer's own
 * selected field is a separate mark, which cpss_proc brings in line with the points, so it has to
 * run after them to see a change.
 */
#include "editing/shapes/ControlPointServices.h"

#include <algorithm>
#include <cmath>

#include "core/KVRect.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "editing/shapes/ShapePoints.h"

cp_scan_result cp_scan{};

namespace {

constexpr SInt32 kAnySelected = kCPSelected | kCPSegmentSelected;
// One more than cp_scan has slots, so a count of 5 means more than four without walking the
// remaining points.
constexpr short kScanLimit = 5;
constexpr short kWingMargin = 4;  // window pixels around the handles

template <typename F>
void forEachMember(const queue& list, F f) {
    // The next link is read before f runs, so f may unlink or dispose of the current member. A
    // null next, as in a list that was never linked up, ends the walk like an empty list.
    for (queue* q = list.next; q && q != &list;) {
        queue* next = q->next;
        f(cruiser::FromLink(q));
        q = next;
    }
}

void setAll(shape* s, bool select) {
    if (control_point* cp = shape_points(s)) {
        const bool locked = lock_shape(s);
        for (short i = 0; i < s->count; ++i) {
            // Both marks go first, so selecting the anchors also drops any segment selection.
            cp[i].flags &= ~kAnySelected;
            if (select) cp[i].flags |= kCPSelected;
        }
        // The loop stops short of the record at index count, so the closing record is brought up
        // to date here, while the block is still locked.
        refresh_closing_record(s);
        unlock_shape(s, locked);
    }
    forEachMember(s->members, [&](cruiser* m) { setAll(static_cast<shape*>(m), select); });
    inval_shape_with_wings(s);
}

void setAllIn(cruiser* c, bool select) {
    if (!c) return;
    if (c->kind == kCruiserShape) {
        setAll(static_cast<shape*>(c), select);
    } else if (c->kind == kCruiserGroup) {
        forEachMember(static_cast<cruiser_group*>(c)->children, [&](cruiser* m) { setAllIn(m, select); });
    }
}

}  // namespace

void control_point_shape_scan(shape* s) {
    if (!s) return;
    if (const control_point* cp = shape_points(s))
        for (short i = 0; i < s->count && cp_scan.count < kScanLimit; ++i) {
            if (!(cp[i].flags & kCPSelected)) continue;
            // A fifth selected anchor is counted but not stored, which keeps the index within the
            // four slots.
            if (cp_scan.count < 4) cp_scan.slots[cp_scan.count] = {s, i};
            ++cp_scan.count;
        }
    forEachMember(s->members, [](cruiser* m) { control_point_shape_scan(static_cast<shape*>(m)); });
}

void control_point_scan(cruiser_group* group) {
    if (!canvas::main_buffer) {
        const DocumentServices& d = document_services();
        if (d.show_message) d.show_message(L"ShapeSel: Big Problem!", TKVStringUTF8(""));
        return;
    }
    if (!group) return;
    forEachMember(group->children, [](cruiser* c) {
        if (c->kind == kCruiserGroup) control_point_scan(static_cast<cruiser_group*>(c));
        else if (c->kind == kCruiserShape) control_point_shape_scan(static_cast<shape*>(c));
    });
}

void for_all_selected_cpts_shape(shape* s, cp_point_proc point, cp_shape_proc shape_proc) {
    if (!s) return;
    bool any = false;
    if (const control_point* cp = shape_points(s))
        for (short i = 0; i < s->count && !any; ++i) any = (cp[i].flags & kCPSelected) != 0;
    if (any) {
        if (shape_proc) shape_proc(s, true);
        // The callback may add or remove points: the count and the block are read again.
        for (short i = 0; i < s->count; ++i) {
            const control_point* cp = shape_points(s);
            if (cp && (cp[i].flags & kCPSelected) && point) point(s, i);
        }
        // This call pairs with the one before the loop even if point has meanwhile cleared the
        // selection.
        if (shape_proc) shape_proc(s, false);
    }
    forEachMember(s->members,
                  [&](cruiser* m) { for_all_selected_cpts_shape(static_cast<shape*>(m), point, shape_proc); });
}

void for_all_selected_cpts(cruiser_group* group, cp_point_proc point, cp_shape_proc shape_proc) {
    if (!group) return;
    forEachMember(group->children, [&](cruiser* c) {
        if (c->kind == kCruiserGroup) for_all_selected_cpts(static_cast<cruiser_group*>(c), point, shape_proc);
        else if (c->kind == kCruiserShape) for_all_selected_cpts_shape(static_cast<shape*>(c), point, shape_proc);
    });
}

void select_all_control_points_in(cruiser* c) { setAllIn(c, true); }
void deselect_all_control_points_in(cruiser* c) { setAllIn(c, false); }

bool any_selected_cpts_in(const shape* s) {
    if (!s) return false;
    if (const control_point* cp = shape_points(s))
        for (short i = 0; i < s->count; ++i)
            if (cp[i].flags & kAnySelected) return true;
    for (queue* q = s->members.next; q && q != &s->members; q = q->next)
        if (any_selected_cpts_in(member_shape(q))) return true;
    return false;
}

bool any_selected_cpts_in_group(const cruiser_group* g) {
    if (!g) return false;
    for (queue* q = g->children.next; q && q != &g->children; q = q->next) {
        const cruiser* c = cruiser::FromLink(q);
        if (c->kind == kCruiserShape && any_selected_cpts_in(static_cast<const shape*>(c))) return true;
        if (c->kind == kCruiserGroup && any_selected_cpts_in_group(static_cast<const cruiser_group*>(c)))
            return true;
    }
    return false;
}

short cpss_proc(cruiser_group*, cruiser* c, short, short, long, bool* changed) {
    if (!c) return 0;
    bool now = false;
    if (c->kind == kCruiserShape) now = any_selected_cpts_in(static_cast<shape*>(c));
    else if (c->kind == kCruiserGroup) now = any_selected_cpts_in_group(static_cast<cruiser_group*>(c));
    // The field is compared as a truth value. changed is raised but not lowered here, so one flag
    // can gather the result over many layers if the caller clears it first.
    if ((c->selected != 0) != now) {
        c->selected = now ? 1 : 0;
        if (changed) *changed = true;
    }
    return 0;
}

void inval_shape_with_wings(shape* s) {
    canvas* doc = canvas::main_buffer;
    if (!doc || !s) return;
    s->SetCacheDirty(true);
    const DocumentServices& d = document_services();
    if (d.dirty_thumbnail) d.dirty_thumbnail(s);
    Bounds b, wings;
    b = s->fixed_bounds;
    shape_wing_rect(s, &wings);
    add_bounds_to_bounds(&wings, &b);
    // Inverted bounds enclose nothing to redraw; the cache and thumbnail have already been marked
    // by then.
    if (b.max_x < b.min_x || b.max_y < b.min_y) return;
    // 16.16 edges are rounded outwards so that partly covered pixels are included: 1.5 (98304)
    // becomes 1 as a minimum and 2 as a maximum.
    const auto floorPx = [](SInt32 v) { return SInt32(std::floor(v / 65536.0)); };
    const auto ceilPx = [](SInt32 v) { return SInt32(std::ceil(v / 65536.0)); };
    // The margin is in window pixels: in picture pixels it is as wide as they are on screen.
    const double scale = doc->view_scale > 0 ? doc->view_scale / 65536.0 : 1.0;
    // At a view_scale of 0x20000 the scale is 2 and the margin 4 / 2 = 2; at 0x8000 it is 4 / 0.5
    // = 8.
    const SInt32 m = SInt32(std::ceil(kWingMargin / scale));
    const TKVRect window{floorPx(b.min_x) - m, floorPx(b.min_y) - m, ceilPx(b.max_x) + m,
                         ceilPx(b.max_y) + m};
    if (d.invalidate_view) d.invalidate_view(doc, &window);
    // Rect holds 16-bit edges, so a coordinate such as 40000 is held at 32767 instead of wrapping
    // to a negative value.
    auto clip = [](SInt32 v) { return short(std::clamp<SInt32>(v, -32768, 32767)); };
    Rect back{clip(floorPx(b.min_y)), clip(floorPx(b.min_x)), clip(ceilPx(b.max_y)), clip(ceilPx(b.max_x))};
    if (d.inval_back) d.inval_back(doc, nullptr, &back, true, true);
}
