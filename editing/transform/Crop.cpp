/*
 * Keeps the crop tool's rectangle and ratio, and cuts or grows the planes of single layers for
 * Canvas Size and Trim. Each document owns one crop record, while the ratio settings and the
 * palette's fields are shared by all documents and reported through the installed services.
 * apply_crop turns the rectangle into margins and hands them to canvas_size. Trim finds the
 * smallest rectangle holding a layer's visible pixels and passes the difference to
 * do_canvas_size_on_floater, the routine Canvas Size uses for layers, so both leave the same kind
 * of undo data.
 */
#include "editing/transform/Crop.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Grouping.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoChanges.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoStore.h"
#include "editing/selection/Frisket.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/selection/SelectionState.h"

namespace {

// The settings hold the ratio's parts as doubles and the fields below hold them in 16.16; the two
// setters change both together.
CropSettings g_settings;
// The ratio's parts in 16.16, as the palette's fields read and write them.
Fixed g_width_field = 65536, g_height_field = 65536;
// A copy of the rectangle for the palette, refreshed by tell_crop_rect; the rectangle itself is in
// the document's record.
Fixed g_rect_fields[kRectFieldCount] = {};
CropServices g_services;
constexpr short kMemoryAlert = 11, kNoUndoAlert = 249;

void stop_alert(short n) {
    if (document_services().stop_alert) document_services().stop_alert(n);
}

void tell_short(short category, short value) {
    if (g_services.update_short) g_services.update_short(category, value);
}

void tell_rect(const Rect& r) {
    if (g_services.update_selection_rect_info) g_services.update_selection_rect_info(r);
}

// Adds a half before cutting off the fraction, so that a positive value goes to the nearest
// 1/65536: 1.5 becomes 98304.
Fixed to_fixed(double v) { return Fixed(std::trunc(v * 65536.0 + 0.5)); }

// The caller stores the new part first, since the ratio is worked out from the settings: 4 and 3
// give 1.333. A height of 0 gives 1.0 instead of a division by zero.
void ratio_changed(short category, double part) {
    g_settings.aspect_ratio =
        g_settings.ratio_height == 0 ? 1.0 : g_settings.ratio_width / g_settings.ratio_height;
    if (g_services.update_fixed) g_services.update_fixed(category, to_fixed(part));
}

}  // namespace

const CropSettings& crop_settings() { return g_settings; }

// Null puts back an empty set, after which the tell functions do nothing.
void install_crop_services(const CropServices* services) { g_services = services ? *services : CropServices{}; }

// Replaces a record the document already has, so the old one does not leak. When memory runs out
// the result is null and the document is left without a record.
crop_info_record* create_crop_info(canvas* doc) {
    if (!doc) return nullptr;
    destroy_crop_info(doc);
    auto* r = new (std::nothrow) crop_info_record;
    doc->crop_info = r;
    return r;
}

// The document owns its record. Clearing the pointer makes a second call harmless, and
// install_crop hands this function to the document services.
void destroy_crop_info(canvas* doc) {
    if (!doc || !doc->crop_info) return;
    delete static_cast<crop_info_record*>(doc->crop_info);
    doc->crop_info = nullptr;
}

crop_info_record* crop_info_of(canvas* doc) {
    return doc ? static_cast<crop_info_record*>(doc->crop_info) : nullptr;
}

// Empties the rectangle of the main buffer's record and reports the empty one. Without a record
// nothing is reported.
void init_crop_tool() {
    crop_info_record* r = crop_info_of(canvas::main_buffer);
    if (!r) return;
    r->top = r->left = r->bottom = r->right = 0;
    tell_rect(Rect{0, 0, 0, 0});
}

// Runs for the main buffer alone, because canvas_size takes no document and works on that one. In
// a document 100 wide, a rectangle from 10 to 70 gives left -10 and right -30, which leaves 60. An
// edge outside the document gives a positive margin. The rectangle is emptied afterwards, whether
// or not the size changed.
void apply_crop(canvas* doc) {
    crop_info_record* r = crop_info_of(doc);
    if (!r || doc != canvas::main_buffer) return;
    // An empty rectangle asks for a document of size zero, which Canvas Size refuses.
    if (!r->Empty())
        canvas_size(true, short(-r->top), short(-r->left), short(r->bottom - doc->height),
                    short(r->right - doc->width));
    init_crop_tool();
}

void set_crop_ratio_width(Fixed value) {
    g_settings.ratio_width = double(value) / 65536.0;
    g_width_field = value;
    ratio_changed(kCropRatioWidthCategory, g_settings.ratio_width);
}

void set_crop_ratio_height(Fixed value) {
    g_settings.ratio_height = double(value) / 65536.0;
    g_height_field = value;
    ratio_changed(kCropRatioHeightCategory, g_settings.ratio_height);
}

// The palette writes its 16.16 value through this pointer and then calls the matching changeproc,
// which passes the value through the setter so that the settings and the ratio follow.
Fixed* crop_ratio_width_field() { return &g_width_field; }
Fixed* crop_ratio_height_field() { return &g_height_field; }
void crop_ratio_width_changeproc() { set_crop_ratio_width(g_width_field); }
void crop_ratio_height_changeproc() { set_crop_ratio_height(g_height_field); }

void toggle_crop_aspect_ratio(bool on) {
    g_settings.use_aspect_ratio = on;
    if (g_services.update_bool) g_services.update_bool(kCropUseRatioCategory, on);
}

void tell_crop_rect(const crop_info_record& r) {
    // The fields are filled before the first service is called, so a service that reads them back
    // finds the new rectangle.
    for (short f = 0; f < kRectFieldCount; ++f)
        g_rect_fields[f] = rect_field_value(Rect{r.top, r.left, r.bottom, r.right}, RectField(f));
    tell_short(kCropWidthCategory, short(r.right - r.left));
    tell_short(kCropHeightCategory, short(r.bottom - r.top));
    tell_short(kCropLeftCategory, r.left);
    tell_short(kCropTopCategory, r.top);
    // The right and bottom edges are reported as 0 when the rectangle has no extent that way,
    // while left and top are reported as they stand.
    tell_short(kCropRightCategory, r.right > r.left ? r.right : 0);
    tell_short(kCropBottomCategory, r.bottom > r.top ? r.bottom : 0);
    tell_rect(Rect{r.top, r.left, r.bottom, r.right});
}

Fixed* crop_rect_field(RectField field) {
    return field >= 0 && field < kRectFieldCount ? &g_rect_fields[field] : nullptr;
}

// Typing a value may come before the tool has been used, so a missing record is made here. The
// edit is done on a plain Rect by set_rect_field, given the document's size, then copied back and
// reported.
bool set_crop_rect_field(RectField field, long value) {
    canvas* doc = canvas::main_buffer;
    if (!doc || field < 0 || field >= kRectFieldCount || doc->width < 1 || doc->height < 1) return false;
    crop_info_record* r = crop_info_of(doc);
    if (!r && !(r = create_crop_info(doc))) return false;
    // An empty rectangle first gets the document's far edges. After init_crop_tool, whose zeros
    // put top and left at 0, the edit therefore starts from the whole document.
    if (r->Empty()) r->bottom = doc->height, r->right = doc->width;
    Rect rect{r->top, r->left, r->bottom, r->right};
    set_rect_field(rect, field, value, doc->width, doc->height);
    r->top = rect.top, r->left = rect.left, r->bottom = rect.bottom, r->right = rect.right;
    tell_crop_rect(*r);
    return true;
}

// Sends the whole state to the palette again; the rectangle is included only when the main buffer
// has a record.
void update_crop_info() {
    if (g_services.update_fixed) {
        g_services.update_fixed(kCropRatioWidthCategory, to_fixed(g_settings.ratio_width));
        g_services.update_fixed(kCropRatioHeightCategory, to_fixed(g_settings.ratio_height));
    }
    if (g_services.update_bool) g_services.update_bool(kCropUseRatioCategory, g_settings.use_aspect_ratio);
    if (const crop_info_record* r = crop_info_of(canvas::main_buffer)) tell_crop_rect(*r);
}

namespace {

// Must run before l takes its new origin, because the shift is the old origin minus the new one.
// An origin going from 50 to 40 moves the annotations by +10, so they stay over the same pixels.
// The unshifted ones are kept first when there is an undo record.
void annotations_follow(picture* l, short origin_h, short origin_v, picture_data_swap* kept) {
    if (kept) kept->annotations_kept = l->annotations;
    translate_annotations(l->annotations, short(l->origin_h - origin_h), short(l->origin_v - origin_v));
}

}  // namespace

namespace {

// One picture's planes and channels at the size the margins give its rectangle, the surviving
// region in its place, the old ones kept in the command's record; false (with the memory alert)
// when they cannot be made. Every plane is made before any changes; a channel that cannot be
// made after them leaves the ones before it changed.
bool resize_picture_planes(canvas* doc, picture* l, const CanvasMargins& m, bool own_border) {
    if (!l->pd.valid()) return false;
    const Rect b = l->bounds;
    const long w = b.right - b.left, h = b.bottom - b.top;
    long nw = 0, nh = 0;
    // The bounds set the size here, not the planes, which may be larger. With the origin at 40 and
    // bounds.left at 50, x0 below is 10, so copying starts 10 columns into the plane.
    if (w < 1 || h < 1 || !canvas_size_result(w, h, m, &nw, &nh)) return false;
    // Where the layer's rectangle starts in its planes, and what of it survives where.
    const long x0 = b.left - l->origin_h, y0 = b.top - l->origin_v;
    const long sc = std::max(0L, -long(m.left)), dc = std::max(0L, long(m.left));
    const long sr = std::max(0L, -long(m.top)), dr = std::max(0L, long(m.top));
    const long columns = std::min(0L, long(m.left)) + w + std::min(0L, long(m.right));
    const long rows = std::min(0L, long(m.top)) + h + std::min(0L, long(m.bottom));
    picture_data_swap* s = new_picture_data_swap();
    std::vector<UInt32> row;
    try {
        row.resize(size_t(std::max(nw, w)));
    } catch (const std::bad_alloc&) {
        dispose_picture_data_swaps(s);
        s = nullptr;
    }
    if (!s) {
        stop_alert(kMemoryAlert);
        return false;
    }
    s->resized = 1;
    s->picture = l;
    // The two arrays match by index. The new planes are built straight into the swap record, so a
    // failure part way frees them by disposing of the record, and the picture is untouched.
    picture_database* planes[] = {&l->pd, &l->dd, &l->wd, &l->fd, &l->td};
    picture_database* made[] = {&s->color, &s->depth, &s->water, &s->wet, &s->marker};
    bool ok = true;
    for (int i = 0; i < 5 && ok; ++i) {
        if (!planes[i]->valid()) continue;
        ok = picture_database::new_database(*made[i], l, short(nw), short(nh), *planes[i]) && made[i]->valid();
        for (long y = 0; ok && columns > 0 && y < rows; ++y) {
            RIP_pb_get(*planes[i], short(y0 + sr + y), short(x0 + sc), short(columns), row.data());
            RIP_pb_put(*made[i], short(dr + y), short(dc), short(columns), row.data());
        }
    }
    if (!ok) {
        dispose_picture_data_swaps(s);
        stop_alert(kMemoryAlert);
        return false;
    }
    // From here the picture has the new planes and the record holds the old ones. Planes that were
    // invalid are invalid on both sides, so swapping them changes nothing.
    for (int i = 0; i < 5; ++i) std::swap(*planes[i], *made[i]);
    // The old geometry is saved before the fields are overwritten below, and the paths are copied
    // along with it.
    s->height = l->height;
    s->width = l->width;
    s->bounds = b;
    s->origin_h = l->origin_h;
    s->origin_v = l->origin_v;
    s->data_left = l->data_left;
    s->data_top = l->data_top;
    if (l->friskets.next && !emptyqueue(&l->friskets)) copy_frisket_queue(&s->friskets, &l->friskets);
    // With an undo entry, the record joins its list and lives on there. Without one it is disposed
    // of, old planes included, so s must not be used after this point.
    undo_stack_entry* e = doc->undo_queue.next ? newest_entry(&doc->undo_queue) : nullptr;
    if (e)
        insqueue(e->picture_swaps.previous, &s->link);
    else
        dispose_picture_data_swaps(s);
    // The undo exchanges the annotations as well: they are kept, and stay over their pixels as
    // the layer's origin moves.
    annotations_follow(l, short(b.left - m.left), short(b.top - m.top), e ? s : nullptr);
    l->width = short(nw);
    l->height = short(nh);
    // The new planes hold exactly the layer's rectangle, so the data offset goes to zero and the
    // origin becomes the rectangle's corner. Adding 10 on the left moves the origin 10 to the
    // left, which keeps the old pixels in place on the document.
    l->data_left = l->data_top = 0;
    l->origin_h = short(b.left - m.left);
    l->origin_v = short(b.top - m.top);
    l->bounds = {l->origin_v, l->origin_h, short(l->origin_v + nh), short(l->origin_h + nw)};
    l->SetCacheDirty(true);
    if (own_border)
        if (auto* lay = dynamic_cast<layer*>(l)) normalize_layer_border(lay);
    doc->changed = true;
    // Its channels, each under a record of its own, as the document's are.
    if (l->masks.next)
        for (queue* q = l->masks.next; q != &l->masks; q = q->next) {
            auto* c = reinterpret_cast<user_mask*>(q);
            if (!c->pixels.valid()) continue;
            picture_database fresh;
            // The offsets were worked out from the old bounds and origin, so they still fit the
            // channel's old plane although the picture's fields have changed.
            if (!canvas_size_mask_plane(doc, c->pixels, fresh, nw, nh, x0 + sc, y0 + sr, dc, dr, columns, rows,
                                        row)) {
                stop_alert(kMemoryAlert);
                return false;
            }
            picture_data_swap* k = e ? append_picture_swap(e, doc, false) : nullptr;
            if (k) k->channel = c;
            std::swap(c->pixels, fresh);
            if (k)
                std::swap(k->color, fresh);
            else
                RIP_dispose_database(fresh);
        }
    return true;
}

}  // namespace

bool do_canvas_size_on_floater(canvas* doc, picture* l, const CanvasMargins& m) {
    if (!doc || !l || !resize_picture_planes(doc, l, m, true)) return false;
    // A dynamic layer made from a picture works on that original, which takes the margins too.
    auto* plugin = l->kind == kCruiserPlugin ? dynamic_cast<cruiser_plugin*>(l) : nullptr;
    if (plugin && (plugin->plugin_flags & kPluginFromPicture) && plugin->plugin_picture &&
        plugin->plugin_picture->pd.valid())
        resize_picture_planes(doc, plugin->plugin_picture, m, false);
    return true;
}

namespace {

// A pixel is empty when its top byte is 0xFF, whatever its colour; 0xFE already counts as content.
bool clear(const UInt32* p, long n) {
    for (long i = 0; i < n; ++i)
        if ((p[i] >> 24) != 0xFF) return false;
    return true;
}

// An image layer that Trim may cut: raster pixels of its own, no reference source to follow and
// no layer mask that would be left out of place.
bool trimmable(picture* p) {
    auto* l = dynamic_cast<layer*>(p);
    return l && l->kind == kCruiserPicture && !l->is_document && l->ref_kind == 0 && !l->mask &&
           l->pd.valid() && l->bounds.bottom > l->bounds.top && l->bounds.right > l->bounds.left;
}

}  // namespace

// Closes in from all four sides to the outermost pixels that are not empty. The result is in the
// same coordinates as the picture's bounds, with right and bottom one past the last pixel, and out
// is left alone when the answer is false.
bool compute_minimum_picture_bounds(picture* p, Rect* out) {
    if (!p || !out || !p->pd.valid()) return false;
    const Rect b = p->bounds;
    const long w = b.right - b.left, h = b.bottom - b.top;
    if (w < 1 || h < 1) return false;
    const short x0 = short(b.left - p->origin_h), y0 = short(b.top - p->origin_v);
    std::vector<UInt32> buf;
    try {
        // Long enough for a whole row or a whole column, as both are read into it.
        buf.resize(size_t(std::max(w, h)));
    } catch (const std::bad_alloc&) {
        return false;
    }
    auto row_clear = [&](long y) {
        RIP_pb_get(p->pd, short(y0 + y), x0, short(w), buf.data());
        return clear(buf.data(), w);
    };
    long top = 0;
    while (top < h && row_clear(top)) ++top;
    // Once a row with content is known to exist, the three searches below must meet it, so they
    // need no limit of their own.
    if (top == h) return false;
    long bottom = h - 1;
    while (row_clear(bottom)) --bottom;
    const long rows = bottom - top + 1;
    // Columns are read over the rows from top to bottom only; the rows outside are known to be
    // empty.
    auto column_clear = [&](long x) {
        RIP_pb_get_column(p->pd, short(y0 + top), short(x0 + x), short(rows), buf.data());
        return clear(buf.data(), rows);
    };
    long left = 0;
    while (column_clear(left)) ++left;
    long right = w - 1;
    while (column_clear(right)) --right;
    *out = {short(b.top + top), short(b.left + left), short(b.top + bottom + 1), short(b.left + right + 1)};
    return true;
}

bool trim_item(canvas* doc, picture* p) {
    if (!doc || !p || !trimmable(p)) return false;
    Rect b = p->bounds;
    // The old area is marked before the trim, while the picture still has its full rectangle.
    inval_picture_rect(doc, &b);
    Rect r;
    if (!compute_minimum_picture_bounds(p, &r)) return false;  // wholly transparent: left as it is
    // The minimum lies inside the bounds, so no margin is positive. With bounds from 20 to 70 and
    // content from 25 to 51, top is -5 and bottom is -19, which leaves 26 rows.
    const CanvasMargins m{short(b.top - r.top), short(b.left - r.left), short(r.bottom - b.bottom),
                          short(r.right - b.right)};
    if (!m.top && !m.left && !m.bottom && !m.right) return false;
    return do_canvas_size_on_floater(doc, p, m);
}

// Goes down through nested groups and trims the pictures it finds; an object that is neither a
// group nor a picture gives false.
bool trim_proc(canvas* doc, cruiser* object) {
    if (!doc || !object) return false;
    if (object->kind == kCruiserGroup) {
        auto* g = dynamic_cast<cruiser_group*>(object);
        if (!g) return false;
        const bool current = doc->floating_picture == object;
        // Only the group that is the current layer is marked, before and after, since its
        // rectangle may shrink.
        if (current) inval_floating_selection(doc, object);
        bool any = false;
        std::vector<cruiser*> members;
        for (queue* q = g->children.next; q && q != &g->children; q = q->next) members.push_back(cruiser::FromLink(q));
        // The recursive call comes first in the ||, so members after the first trimmed one are
        // still visited.
        for (cruiser* c : members) any = trim_proc(doc, c) || any;
        compute_group_rect(object);
        if (current) inval_floating_selection(doc, object);
        return any;
    }
    return trim_item(doc, dynamic_cast<picture*>(object));
}

// Returns false when the command cannot start, and true once the undo step is opened, even if
// there was nothing to trim.
bool trim_btn_proc() {
    canvas* doc = canvas::main_buffer;
    // A shape has no pixels to trim.
    if (!doc || !doc->floating_picture || doc->floating_picture->kind == kCruiserShape) return false;
    // A record that cannot be opened stops the trim, except when undo is switched off.
    if (!init_other_undo(doc, kUndoWholeCanvas, kTrimToken, false) && !doc->undo_off) {
        stop_alert(kNoUndoAlert);
        return false;
    }
    const bool changed = trim_proc(doc, doc->floating_picture);
    done_with_undo();
    if (!changed) {
        undo(true);  // the record holds nothing
        return true;
    }
    inval_floating_selection(doc, doc->floating_picture);
    if (document_services().empty_thumbnails) document_services().empty_thumbnails(doc);
    if (selection_services().menu_update) selection_services().menu_update();
    return true;
}

void install_crop() {
    // Copies the present services and changes one entry, so what others installed is kept.
    DocumentServices d = document_services();
    d.destroy_crop_info = destroy_crop_info;
    install_document_services(&d);
}
