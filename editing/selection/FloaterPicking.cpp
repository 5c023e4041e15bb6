#include "editing/selection/FloaterPicking.h"

#include <algorithm>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/canvas/Canvas.h"
#include "document/layers/CruiserIterator.h"
#include "core/KVUtils.h"
#include "editing/selection/Frisket.h"
#include "editing/selection/PathDisplay.h"
#include "editing/selection/SelectionCommands.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/selection/SelectionState.h"
#include "editing/shapes/ControlPointServices.h"
#include "editing/shapes/PathPicking.h"
#include "editing/shapes/SelectionPaths.h"
#include "editing/shapes/ShapeOutline.h"
#include "editing/text/CText.h"

namespace {

const SelectionServices& svc() { return selection_services(); }

void menu_update() {
    if (svc().menu_update) svc().menu_update();
}

bool locked(const cruiser* o) { return (o->flags & kCruiserLocked) != 0; }

UInt8 top_byte(picture* p, short row, short column) {
    if (!p->pd.valid() || row < 0 || column < 0) return 255;
    UInt32 px = 0xFF000000u;
    RIP_pb_get(p->pd, row, column, 1, &px);
    return UInt8(px >> 24);
}

bool inside(const Rect& r, Point p) {
    return p.h >= r.left && p.h < r.right && p.v >= r.top && p.v < r.bottom;
}

bool shape_hit(canvas* c, shape* s, const BPoint& fp) {
    const bool filled = (s->flags & kShapeFilled) != 0, stroked = (s->flags & kShapeStroked) != 0;
    if (filled && s->fill_opacity != 0 && pt_in_shape(fp, s)) return true;
    if (stroked) return s->stroke_opacity != 0 && pt_in_outline(fp, s);
    if (filled) return false;
    if (!s->fill_opacity || !s->stroke_opacity) return false;
    // Neither filled nor stroked: its bare path is found within a pixel.
    return rt_pick_p_shape(s, fp, c->_at_least_one_pixel());
}

bool raster_hit(canvas* c, layer* l, Point p) {
    if (l->opacity == 0) return false;
    if (l->kind == kCruiserPlugin)
        return !l->layer_flags[kLayerOwnMaskUsed] ||
               top_byte(l, short(p.v - l->origin_v), short(p.h - l->origin_h)) != 255;
    if (l->mask_shown) return true;
    const bool uses_mask = l->layer_flags[kLayerOwnMaskUsed] != 0;
    const bool raster = l->kind == kCruiserPicture || l->kind == kCruiserWatercolor ||
                        l->kind == kCruiserLiquidInk;
    if (raster && !uses_mask) return true;
    if (uses_mask || (l->friskets.next && !emptyqueue(&l->friskets))) {
        UInt8 t = top_byte(l, short(p.v - l->origin_v), short(p.h - l->origin_h));
        if (l->layer_flags[kLayerOwnMaskInverted]) t = UInt8(255 - t);
        if (t == 255) return false;
    }
    if (!l->selection_flags[kSelDrawModeOn]) return true;
    UInt8 m = top_byte(c, p.v, p.h);
    if (!l->selection_flags[kSelDrawModeInside]) m = UInt8(255 - m);
    return m != 255;
}

}  // namespace

bool floater_shows_at(canvas* c, cruiser* o, Point p, const long fixed[2]) {
    if (!c || !o || !inside(o->bounds, p)) return false;
    const BPoint fp{SInt32(fixed[0]), SInt32(fixed[1])};
    switch (o->kind) {
        case kCruiserGroup: return false;
        case kCruiserShape: return shape_hit(c, static_cast<shape*>(o), fp);
        case kCruiserText: {
            // Its glyphs and its shadow, not the empty parts of its box.
            UInt8 glyphs = 0, shadow = 0;
            text_coverage_at(static_cast<text_cruiser*>(o), p, glyphs, shadow);
            return glyphs != 0 || shadow != 0;
        }
        default:
            if (auto* l = dynamic_cast<layer*>(o)) return raster_hit(c, l, p);
            return false;
    }
}

bool floater_pickable(cruiser* o, cruiser_group* closed) {
    return !o->IsHidden() && !locked(closed && closed != o ? closed : o) && o->kind != kCruiserGroup;
}

cruiser* floater_hit_test(canvas* c, Point p, const long fixed[2], bool& on_text,
                          cruiser_group*& group) {
    on_text = false;
    group = nullptr;
    if (!c) return nullptr;
    const bool auto_select = svc().auto_select_layer && svc().auto_select_layer();
    // Without auto-select a press where no layer shows keeps the current layer.
    cruiser* kept = is_floating(c) && !auto_select ? c->floating_picture : nullptr;
    CruiserIterator it(&c->children, true, false);
    for (cruiser* o = it.prev_item(); o; o = it.prev_item()) {
        cruiser_group* closed = it.find_enclosing_closed_group(nullptr);
        if (!floater_pickable(o, closed)) continue;
        if (!floater_shows_at(c, o, p, fixed)) continue;
        group = closed && closed != o ? closed : nullptr;
        return o;
    }
    return kept;
}

namespace {

cruiser* first_selected(cruiser_group* g) {
    CruiserIterator it(&g->children, true, true);
    for (cruiser* o = it.next_item(); o; o = it.next_item())
        if (o->selected) return o;
    return nullptr;
}

void reset_lists() {
    mask_list_reset();
    redo_flo_list();
}

}  // namespace

bool take_layer_masking(canvas* c, cruiser* f) {
    auto* l = dynamic_cast<layer*>(f);
    if (!c || !l || (f->kind != kCruiserPicture && f->kind != kCruiserWatercolor && f->kind != kCruiserLiquidInk))
        return false;
    c->mask_used = l->layer_flags[kLayerOwnMaskUsed];
    c->mask_inverted = l->layer_flags[kLayerOwnMaskInverted];
    return true;
}

void select_floater(canvas* c, cruiser* f, bool update_palettes, bool toggle, bool record) {
    if (!c) return;
    if (!are_floating_selections(c) && is_floating(c)) deselect_floater(c, false);
    if (f) {
        bool done = false;
        if (f->selected && toggle) {
            f->selected = 0;
            inval_floating_selection(c, f);
            if (cruiser* other = first_selected(c)) {
                set_floating_picture(c, other);
            } else {
                set_floating_picture(c, nullptr);
                menu_update();
                done = true;
            }
        } else {
            if (!take_layer_masking(c, f)) c->mask_used = c->mask_inverted = 0;
            if (!toggle && !f->selected && are_floating_selections(c)) deselect_all_floaters(c);
            set_floating_picture(c, f);
            inval_floating_selection(c, f);
            if (f->kind == kCruiserShape) do_selection_none(c);
        }
        if (!done) {
            menu_update();
            (void)update_palettes;
        }
    }
    reset_lists();
    // A script names the layers by their places, so it picks the same ones in another document.
    if (record) {
        rec_item_selection_path(false);
        if (svc().flo_accomodate) svc().flo_accomodate(c);
    }
}

void deselect_floater(canvas* c, bool record) {
    if (!c || !is_floating(c)) return;
    if (c->edit_area) inval_floating_selection(c, c);
    deselect_all_floaters(c);
    set_floating_picture(c, nullptr);
    if (svc().update_floater_rect_info) svc().update_floater_rect_info(Rect{0, 0, 0, 0}, false);
    redo_flo_list();
    if (record) rec_deselect(false);
}

bool are_floating_selections(cruiser_group* group) {
    if (!group) return false;
    for (queue* q = group->children.next; q && q != &group->children; q = q->next) {
        cruiser* o = cruiser::FromLink(q);
        if (o->kind == kCruiserGroup && o->group_open) {
            if (are_floating_selections(static_cast<cruiser_group*>(o))) return true;
            continue;
        }
        if (o->selected) return true;
        if (o->kind == kCruiserPicture && is_cruiser_container(o) &&
            are_floating_selections(static_cast<cruiser_group*>(o)))
            return true;
    }
    return false;
}

void deselect_all_floaters(cruiser_group* group) {
    if (!group) return;
    for (queue* q = group->children.next; q && q != &group->children; q = q->next) {
        cruiser* o = cruiser::FromLink(q);
        if (o->selected) {
            o->selected = 0;
            inval_floating_selection(canvas::main_buffer, o);
        }
        if (is_cruiser_container(o)) deselect_all_floaters(static_cast<cruiser_group*>(o));
    }
}

void pick_floaters_within(canvas* c, cruiser_group* group, const long r[4], bool toggle) {
    if (!c || !group) return;
    for (queue* q = group->children.next; q && q != &group->children; q = q->next) {
        cruiser* o = cruiser::FromLink(q);
        if (o->kind == kCruiserGroup && o->group_open) {
            pick_floaters_within(c, static_cast<cruiser_group*>(o), r, toggle);
            continue;
        }
        if (o->IsHidden() || locked(o)) continue;
        const Rect& b = o->bounds;
        const long left = long(b.left) << 16, top = long(b.top) << 16,
                   right = long(b.right) << 16, bottom = long(b.bottom) << 16;
        // Touching counts.
        if (left > r[2] || right < r[0] || top > r[3] || bottom < r[1]) continue;
        if (toggle) {
            o->selected = o->selected ? 0 : 1;
            o->selected ? select_all_control_points_in(o) : deselect_all_control_points_in(o);
        } else if (!o->selected) {
            o->selected = 1;
            select_all_control_points_in(o);
        } else {
            continue;
        }
        inval_floating_selection(c, o);
    }
    if (group == c) {
        if (cruiser* first = first_selected(c)) {
            // The first selected becomes current and the others stay selected; the pick is
            // recorded and the Layers list shows the current one.
            set_floating_picture(c, first);
            menu_update();
            rec_item_selection_path(false);
            if (svc().flo_accomodate) svc().flo_accomodate(c);
        } else {
            set_floating_picture(c, nullptr);
            menu_update();
        }
        reset_lists();
    }
}

short rt_corner_display_kind() {
    canvas* c = canvas::main_buffer;
    if (!c) return 0;
    if (c->selection_state) return 1;
    return are_rendered_friskets(c) && c->selection_flags[kSelSelectionActive] ? 2 : 0;
}

namespace {

Fixed g_selection_fields[kRectFieldCount] = {};

Rect shown_selection_rect() {
    canvas* c = canvas::main_buffer;
    switch (rt_corner_display_kind()) {
        case 1: return c->selection_rect;
        case 2: return c->mask_rect;
        default: return Rect{0, 0, 0, 0};
    }
}

}  // namespace

void update_rt_corner_info(bool flag) {
    const Rect r = shown_selection_rect();
    constexpr short kCategories[kRectFieldCount] = {296, 299, 300, 295};
    for (short f = 0; f < kRectFieldCount; ++f) {
        g_selection_fields[f] = rect_field_value(r, RectField(f));
        if (svc().update_short_dispatcher)
            svc().update_short_dispatcher(kCategories[f], short(g_selection_fields[f] >> 16));
    }
    if (svc().update_selection_rect_info) svc().update_selection_rect_info(r, flag);
    update_path_place_fields();
}

namespace {

Bounds g_paths_bounds;
Fixed g_path_fields[2] = {0, 0};

}  // namespace

bool selected_paths_bounds(Bounds* out) {
    null_bounds(&g_paths_bounds);
    trav_ss(
        [](frisket* f) -> frisket* {
            add_bounds_to_bounds(&f->bounds, &g_paths_bounds);
            return nullptr;
        },
        true);
    if (g_paths_bounds.min_x > g_paths_bounds.max_x || g_paths_bounds.min_y > g_paths_bounds.max_y)
        return false;
    if (out) *out = g_paths_bounds;
    return true;
}

Fixed* path_place_field(bool top) { return &g_path_fields[top ? 1 : 0]; }

void update_path_place_fields() {
    Bounds b;
    if (!selected_paths_bounds(&b)) b = Bounds{0, 0, 0, 0};
    g_path_fields[0] = Fixed(b.min_x);
    g_path_fields[1] = Fixed(b.min_y);
    if (!svc().update_fixed_dispatcher) return;
    svc().update_fixed_dispatcher(259, g_path_fields[0]);
    svc().update_fixed_dispatcher(264, g_path_fields[1]);
}

Fixed* selection_rect_field(RectField field) {
    return field >= 0 && field < kRectFieldCount ? &g_selection_fields[field] : nullptr;
}

bool set_selection_rect_field(canvas* c, RectField field, long value) {
    if (!c || c != canvas::main_buffer || field < 0 || field >= kRectFieldCount) return false;
    Rect r = shown_selection_rect();
    if (r.right <= r.left || r.bottom <= r.top) r = Rect{0, 0, c->height, c->width};
    if (!set_rect_field(r, field, value, c->width, c->height)) return false;
    if (!make_rect_selection(c, r, 0, true, frisket_palette_feather)) return false;
    update_rt_corner_info(true);
    return true;
}
