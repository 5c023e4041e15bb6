/*
 * Creates documents and layers, fits a layer's planes to the canvas, measures and fills their
 * pixels, and resets a document. A layer pixel is addressed in data coordinates; adding origin_h
 * and origin_v gives its canvas position, and a layer's bounds are kept in canvas coordinates.
 * Planes consist of 240-pixel tiles, so content is searched first by tile and then by pixel, and
 * resizing adds or drops whole tiles. Makers return null on failure and dispose of what they
 * allocated, while a layer passed in stays the caller's.
 */
#include "document/pictures/PictureMaker.h"

#include <algorithm>
#include <fstream>
#include <new>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/DocumentServices.h"
#include "document/undo/UndoStore.h"
#include "editing/selection/ClipBoxes.h"
#include "platform/core/MacMemory.h"

namespace {

const DocumentServices& svc() { return document_services(); }

void set_cursor(int id) {
    if (svc().set_cursor) svc().set_cursor(id);
}

constexpr int kTile = 240;

bool side_ok(short s) { return s >= 1 && s <= kMaxPictureSide; }

// The document's first mask entry, named from the string lists, selected.
void make_first_mask(canvas* c) {
    unsigned char name[256] = {0};
    if (svc().get_index_string) svc().get_index_string(name, 400, 22);
    if (!svc().new_mask) return;
    mask_entry* m = svc().new_mask(c, c, 0, name, nullptr);
    if (m && svc().select_mask) svc().select_mask(c, m);
}

Rect clamp_to_data(Rect r, const picture* p) {
    r.top = std::max<short>(r.top, 0);
    r.left = std::max<short>(r.left, 0);
    r.bottom = std::min(r.bottom, p->height);
    r.right = std::min(r.right, p->width);
    return r;
}

Rect union_rect(const Rect& a, const Rect& b) {
    return {std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom),
            std::max(a.right, b.right)};
}

bool rect_equal(const Rect& a, const Rect& b) {
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

bool plane_has(const picture_database& db) { return db.valid(); }

}  // namespace

canvas* make_picture(short height, short width, const TKVStringUTF8& path, UInt32 fill,
                     bool busy_cursor) {
    return make_picture_givendb(height, width, path, picture_database(), fill, busy_cursor);
}

// A valid db becomes the canvas's plane as it stands, and fill then has no effect. Its size is not
// compared with height and width here, so the caller must pass matching ones.
canvas* make_picture_givendb(short height, short width, const TKVStringUTF8& path,
                             picture_database db, UInt32 fill, bool busy_cursor) {
    if (!side_ok(height) || !side_ok(width)) return nullptr;
    if (busy_cursor) set_cursor(4);
    canvas* c = new (std::nothrow) canvas;
    // Every failure from here on goes through this, so the half-built canvas is disposed of and
    // the cursor reset, even if busy_cursor was false. On success the cursor is left as it is.
    auto fail = [&c]() -> canvas* {
        dispose_picture(c);
        set_cursor(-1);
        return nullptr;
    };
    if (!c) return fail();
    c->window = nullptr;
    c->height = height;
    c->width = width;
    c->bounds = {0, 0, height, width};
    c->next_mask_number = 1;
    if (!db.valid()) {
        picture_database::new_database(c->pd, c, width, height, fill, 0, false, 0, 0);
        if (!c->pd.valid()) return fail();
    } else {
        c->pd = db;
        c->pd.owner = c;
    }
    c->is_document = 1;
    c->zoom_log = 0;
    c->brush_lab_canvas = 0;
    c->brush_lab_handler = nullptr;
    c->window_anchor = CFixedPoint2(200L << 16, 200L << 16);
    c->view_rect = {100, 100, 300, 300};
    // 16.16 fixed point: the anchor is the middle of the picture, 150 for a width of 301, and
    // 0x10000 is a scale of 1. Angle, scale and the identity matrix are in place before
    // BuildTransforms runs.
    c->picture_anchor = CFixedPoint2(long(width / 2) << 16, long(height / 2) << 16);
    c->view_angle = 0;
    c->view_scale = 0x10000;
    c->view_matrix[0] = 0x10000;
    c->view_matrix[1] = c->view_matrix[2] = 0;
    c->view_matrix[3] = 0x10000;
    c->BuildTransforms();

    c->setFullPathPOSIX(path);
    c->name = c->getFileName();

    c->selected = 1;
    c->floating_picture = nullptr;
    c->mask_used = c->mask_inverted = 0;
    c->save_option = 0;
    c->is_frame_stack = 0;
    c->doc_composite_method = c->doc_composite_depth = 0;
    c->resolution = 72.0f;
    c->format_option_1 = 256;
    c->format_option_2 = 7;
    const short unit = svc().preferred_document_unit ? svc().preferred_document_unit() : 0;
    c->width_unit = c->height_unit = unit;
    c->resolution_unit_2 = 1;

    c->ruler_info = new (std::nothrow) ruler_info_record;
    c->guide_info = new (std::nothrow) guide_info_record;
    if (!c->ruler_info || !c->guide_info) return fail();
    initqueue(&c->guide_info->horizontal);
    initqueue(&c->guide_info->vertical);

    c->marquee_edges = {nullptr, nullptr};
    if (svc().init_edges) svc().init_edges(c);
    make_first_mask(c);
    if (svc().create_thumbnail_container) c->thumbnails = svc().create_thumbnail_container();
    c->frisket_backup_record = nullptr;
    c->edit_area = nullptr;
    return c;
}

layer* make_picture_scrap(short height, short width, UInt32 fill) {
    if (height < 1 || width < 1) return nullptr;
    layer* l = new (std::nothrow) layer;
    // A new scrap shows fully: one stored as a library item, and placed from it, keeps that.
    if (l) l->opacity = 0xFFFF;
    // A failed allocation is handled too, as the overload returns null for a null layer. The
    // overload does not free its layer on failure, so that is done here.
    if (make_picture_scrap(l, height, width, fill)) return l;
    dispose_picture_scrap(l);
    return nullptr;
}

void set_plain_picture_layer(layer* l) {
    if (!l) return;
    l->kind = kCruiserPicture;
    l->layer_flags[kLayerOwnMaskUsed] = 1;
    l->layer_flags[kLayerOwnMaskInverted] = 0;
    l->opacity = 0xFFFF;
    l->feather = 0;
    l->feather_set = 0;
    l->composite_method = 0;
    l->composite_depth = 0;
    l->data_left = l->data_top = 0;
    l->origin_h = l->origin_v = 0;
    l->bounds = {0, 0, l->height, l->width};
    // Only a queue not yet set up is initialised; doing it to one in use would lose its entries.
    if (!l->friskets.next) initqueue(&l->friskets);
}

layer* convert_PICT_to_floater(PicHandle pict) {
    Rect frame;
    // The frame is tested first, so a picture too small for a layer is turned away before its
    // pixels are produced. The layer later takes the rows and columns that PixelsOfPicture
    // reports, not the frame's.
    if (!GetPictureFrame(pict, &frame) || long(frame.bottom) - frame.top < kSmallestPictureLayerSide ||
        long(frame.right) - frame.left < kSmallestPictureLayerSide)
        return nullptr;
    std::vector<UInt32> pixels;
    short rows = 0, columns = 0;
    if (!PixelsOfPicture(pict, kMaxPictureSide, kLargestPictureLayerPixels, 0x00FFFFFF, pixels, &rows,
                         &columns))
        return nullptr;
    layer* l = make_picture_scrap(rows, columns, 0xFF000000u);
    if (!l) return nullptr;
    // The high byte is the layer's transparency: every pixel is opaque.
    for (short y = 0; y < rows; ++y) RIP_pb_put(l->pd, y, 0, columns, pixels.data() + size_t(y) * size_t(columns));
    set_plain_picture_layer(l);
    return l;
}

// Fills in a layer that the caller owns: on failure it is not freed, though its size may already
// be set. Opacity and kind are not touched.
layer* make_picture_scrap(layer* l, short height, short width, UInt32 fill) {
    if (height < 1 || width < 1) return nullptr;
    if (!l) {
        set_cursor(4);
        set_cursor(-1);
        return nullptr;
    }
    set_cursor(4);
    l->height = height;
    l->width = width;
    l->is_document = 0;
    picture_database::new_database(l->pd, l, width, height, fill, 0, false, 0, 0);
    if (!l->pd.valid()) {
        // A plane that cannot be had is no scrap.
        set_cursor(-1);
        return nullptr;
    }
    l->width_unit = l->height_unit = 2;
    l->resolution_unit_2 = 1;
    l->resolution = 72.0f;
    set_cursor(-1);
    return l;
}

layer* make_floating_picture(canvas* c, const Rect* r, UInt32 fill) {
    if (!c) return make_picture_scrap(short(r->bottom - r->top), short(r->right - r->left), fill);
    const int m = kFloatingMargin;
    // The plane spans the canvas and r together, with the margin m on each side. Canvas rows 0 to
    // 1000 and r rows 200 to 300 give -m to 1000 + m.
    const int top = std::min(r->top - m, c->bounds.top - m);
    const int left = std::min(r->left - m, c->bounds.left - m);
    const int bottom = std::max(r->bottom + m, c->bounds.bottom + m);
    const int right = std::max(r->right + m, c->bounds.right + m);
    // The margins may take a large document past what a plane can address.
    if (bottom - top > 0x7FFF - kTile || right - left > 0x7FFF - kTile) return nullptr;
    if (AllocationRefused("floating picture")) return nullptr;
    layer* l = make_picture_scrap(short(bottom - top), short(right - left), fill);
    if (!l) return nullptr;
    // The corner of r in data coordinates, for a canvas starting at 0. For r->left = 30 the plane
    // begins at -m, so r starts at column 30 + m; for -30 it begins at -30 - m, so r starts at m.
    l->data_left = short(std::max<int>(r->left, 0) + m);
    l->data_top = short(std::max<int>(r->top, 0) + m);
    l->is_floating = 1;
    // The size now counts whole tiles, spare pixels included: four tile rows make 960. The border
    // code later changes it in the same steps.
    l->height = short(l->pd->GetYTiles() * kTile);
    l->width = short(l->pd->GetXTiles() * kTile);
    return l;
}

layer* make_clear_layer(canvas* c, const Rect& r) {
    layer* l = make_floating_picture(c, &r, 0xFF000000);
    if (!l) return nullptr;
    l->bounds = r;
    // Chosen so that data_left + origin_h is r.left again. For r.left = 30 the origin is 30 - (30
    // + m) = -m.
    l->origin_h = short(r.left - l->data_left);
    l->origin_v = short(r.top - l->data_top);
    l->layer_flags[kLayerOwnMaskUsed] = 1;
    l->mask_rect = r;
    return l;
}

layer* create_layer_from_canvas(canvas* c) {
    if (!c || !c->pd.valid()) return nullptr;
    std::vector<UInt32> row;
    try {
        row.resize(size_t(c->width));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    layer* l = make_picture_scrap(c->height, c->width, c->pd->GetConstValue());
    if (!l) return nullptr;
    for (short y = 0; y < c->height; ++y) {
        RIP_pb_get(c->pd, y, 0, c->width, row.data());
        RIP_pb_put(l->pd, y, 0, c->width, row.data());
    }
    l->bounds = Rect{0, 0, c->height, c->width};
    l->resolution = c->resolution;
    l->layer_flags[kLayerOwnMaskUsed] = 0;
    return l;
}

void normalize_layer_border(layer* l) {
    if (canvas* c = canvas::main_buffer) normalize_orphan_layer_border(l, c->height, c->width);
}

// Aims at an overhang past each canvas edge of at least the margin and less than one tile more, by
// adding or removing whole tiles. Removal stops at tiles with content, so painted pixels are not
// cut off. Picture layers with a positive ref_kind keep their planes.
void normalize_orphan_layer_border(layer* l, int canvas_height, int canvas_width) {
    if (!l || !l->is_floating || !l->pd.valid()) return;
    if (l->kind != kCruiserPicture && l->kind != kCruiserWatercolor && l->kind != kCruiserLiquidInk)
        return;
    if (l->kind == kCruiserPicture && l->ref_kind > 0) return;

    l->data_left = short(l->bounds.left - l->origin_h);
    l->data_top = short(l->bounds.top - l->origin_v);

    const int rows = l->pd->GetYTiles(), cols = l->pd->GetXTiles();
    int t, lf, b, rt;
    int empty[4];  // top, left, bottom, right
    // empty counts the tile rows or columns without content at each edge. With 5 rows and content
    // in rows 1 to 2 it is 1 at the top and 5 - 1 - 2 = 2 at the bottom. A layer without content
    // may lose all but one from a side.
    if (find_layer_tile_bounds(l, t, lf, b, rt)) {
        empty[0] = t;
        empty[1] = lf;
        empty[2] = rows - 1 - b;
        empty[3] = cols - 1 - rt;
    } else {
        empty[0] = empty[2] = rows - 1;
        empty[1] = empty[3] = cols - 1;
    }
    // How far the data reaches past each canvas edge, in pixels; negative when it ends inside. An
    // origin_v of -290 means 290 rows above the canvas.
    const int overhang[4] = {-l->origin_v, -l->origin_h, l->origin_v + l->height - canvas_height,
                             l->origin_h + l->width - canvas_width};
    int change[4];
    for (int i = 0; i < 4; ++i) {
        const int m = overhang[i];
        // An overhang of -200 adds (289 + 200) / 240 = 2 tiles and becomes 280. One that exceeds
        // the margin by 500 gives up 2 tiles, or only 1 if just one is empty.
        if (m < kFloatingMargin)
            change[i] = (289 - m) / kTile;
        else if (m < kFloatingMargin + kTile)
            change[i] = 0;
        else
            change[i] = -std::min((m - kFloatingMargin) / kTile, empty[i]);
    }
    if (!change[0] && !change[1] && !change[2] && !change[3]) return;
    // A plane cannot grow past what its 16-bit sizes address.
    if (long(rows + change[0] + change[2]) * kTile > 0x7FFF ||
        long(cols + change[1] + change[3]) * kTile > 0x7FFF)
        return;
    // The colour plane goes first: if it cannot be resized, the layer's size, origin and other
    // planes stay as they are. The others then get the same change, because tile positions are
    // compared across planes.
    if (!RIP_resize_database(l->pd, short(change[0]), short(change[1]), short(change[2]),
                             short(change[3])))
        return;
    for (picture_database* db : {&l->wd, &l->fd, &l->td, &l->dd})
        if (db->valid())
            RIP_resize_database(*db, short(change[0]), short(change[1]), short(change[2]),
                                short(change[3]));
    l->height = short(l->height + kTile * (change[0] + change[2]));
    l->width = short(l->width + kTile * (change[1] + change[3]));
    // Tiles added at the top or left push existing pixels to higher data coordinates, so the
    // origin moves back by as much. With one column added, data column 10 at origin -10 becomes
    // column 250 at origin -250, still canvas column 0. Changes at the bottom or right move
    // nothing.
    if (change[0] || change[1]) {
        const short dh = short(kTile * change[1]), dv = short(kTile * change[0]);
        l->origin_h = short(l->origin_h - dh);
        l->origin_v = short(l->origin_v - dv);
        l->data_left = short(l->data_left + dh);
        l->data_top = short(l->data_top + dv);
        // The frisket queue takes the shift in 16.16 fixed point, horizontal first; the
        // annotations take whole pixels.
        long offset[2] = {long(dh) << 16, long(dv) << 16};
        if (svc().translate_frisket_queue) svc().translate_frisket_queue(&l->friskets, offset);
        translate_annotations(l->annotations, dh, dv);
        if (l->mask_rect.bottom > l->mask_rect.top && l->mask_rect.right > l->mask_rect.left) {
            l->mask_rect.top = short(l->mask_rect.top + dv);
            l->mask_rect.bottom = short(l->mask_rect.bottom + dv);
            l->mask_rect.left = short(l->mask_rect.left + dh);
            l->mask_rect.right = short(l->mask_rect.right + dh);
        }
    }
    // bounds in data coordinates lie within the data.
    Rect d{short(l->bounds.top - l->origin_v), short(l->bounds.left - l->origin_h),
           short(l->bounds.bottom - l->origin_v), short(l->bounds.right - l->origin_h)};
    d = clamp_to_data(d, l);
    l->bounds = {short(d.top + l->origin_v), short(d.left + l->origin_h),
                 short(d.bottom + l->origin_v), short(d.right + l->origin_h)};
}

// Gives tile indices with both ends included. The colour plane is judged by its high byte alone,
// the others by all bits. If the colour plane has content, dd and fd can only widen the result; if
// it has none, fd is asked only when there is no dd.
bool find_layer_tile_bounds(picture* p, int& top, int& left, int& bottom, int& right) {
    if (!p) return false;
    if (p->pd.valid() &&
        p->pd->FindDatabaseTileBounds(top, left, bottom, right, long(0xFF000000))) {
        for (picture_database* db : {&p->dd, &p->fd}) {
            int t, l, b, r;
            if (db->valid() && (*db)->FindDatabaseTileBounds(t, l, b, r, -1L)) {
                top = std::min(top, t);
                left = std::min(left, l);
                bottom = std::max(bottom, b);
                right = std::max(right, r);
            }
        }
        return true;
    }
    picture_database& other = p->dd.valid() ? p->dd : p->fd;
    if (!other.valid()) return false;
    return other->FindDatabaseTileBounds(top, left, bottom, right, -1L);
}

// rect is both the area to search and the result, and keeps its value on false. Content is a pixel
// that differs from the plane's constant value in the bits of mask. Bottom and right are
// exclusive: content in rows 10 to 19 and columns 5 to 7 gives 10, 5, 20, 8.
bool find_database_bounds(picture_database db, Rect& rect, long mask) {
    if (!db.valid()) return false;
    // Only the plane's own pixels are searched; reads beyond it would give nothing to compare.
    Rect r{std::max<short>(rect.top, 0), std::max<short>(rect.left, 0),
           short(std::min<int>(rect.bottom, db->GetYTiles() * kTile)),
           short(std::min<int>(rect.right, db->GetXTiles() * kTile))};
    if (r.bottom <= r.top || r.right <= r.left) return false;
    const UInt32 m = UInt32(mask);
    const UInt32 constant = db->GetConstValue() & m;
    const int rows = r.bottom - r.top, cols = r.right - r.left;
    std::vector<UInt32> scratch(size_t(std::max(rows, cols)));
    auto row_has = [&](int y) {
        RIP_pb_get(db, short(y), r.left, short(cols), scratch.data());
        for (int i = 0; i < cols; ++i)
            if ((scratch[size_t(i)] & m) != constant) return true;
        return false;
    };
    int first = r.top;
    while (first < r.bottom && !row_has(first)) ++first;
    if (first == r.bottom) return false;
    int last = r.bottom - 1;
    while (last > first && !row_has(last)) --last;
    const int n = last - first + 1;
    auto column_has = [&](int x) {
        RIP_pb_get_column(db, short(first), short(x), short(n), scratch.data());
        for (int i = 0; i < n; ++i)
            if ((scratch[size_t(i)] & m) != constant) return true;
        return false;
    };
    int lcol = r.left;
    while (lcol < r.right && !column_has(lcol)) ++lcol;
    int rcol = r.right - 1;
    while (rcol > lcol && !column_has(rcol)) --rcol;
    rect = {short(first), short(lcol), short(last + 1), short(rcol + 1)};
    return true;
}

// Measures the layer's content and stores it as bounds, using the canvas area when nothing is
// found. The mask cover service runs before measuring unless keep_mask is set, and again once the
// new bounds are stored; the second result is returned. Floating picture layers with a positive
// ref_kind are not measured and return that value.
short recompute_mask_bounds(layer* l, bool keep_mask) {
    if (!l) return 0;
    if (l->kind != kCruiserPicture && l->kind != kCruiserWatercolor && l->kind != kCruiserLiquidInk)
        return 0;
    if (l->is_document) return 0;
    if (l->kind == kCruiserPicture && l->is_floating && l->ref_kind > 0) return l->ref_kind;
    canvas* doc = canvas::main_buffer;
    auto cover = [&]() -> short {
        if (!doc || !svc().layer_mask_cover_oversize) return 0;
        return svc().layer_mask_cover_oversize(l, doc->bounds, false);
    };
    if (!keep_mask) cover();

    Rect area{0, 0, 0, 0};
    bool found = false;
    int t, lf, b, rt;
    if (find_layer_tile_bounds(l, t, lf, b, rt)) {
        const Rect tiles{short(t * kTile), short(lf * kTile), short((b + 1) * kTile),
                         short((rt + 1) * kTile)};
        area = tiles;
        if (find_database_bounds(l->pd, area, long(0xFF000000))) {
            found = true;
            for (picture_database* db : {&l->dd, &l->fd}) {
                // find_database_bounds shrinks the rectangle it is given, so each plane starts
                // again from the full tile area.
                Rect extra = tiles;
                if (db->valid() && find_database_bounds(*db, extra, -1L))
                    area = union_rect(area, extra);
            }
        } else if (plane_has(l->dd) || plane_has(l->fd)) {
            area = tiles;
            found = true;
            for (picture_database* db : {&l->dd, &l->fd})
                if (db->valid() && !find_database_bounds(*db, area, -1L)) {
                    found = false;
                    break;
                }
        }
    }
    if (!found) {
        // Canvas coordinates minus the origin are data coordinates, and the clamp keeps them
        // within the plane. Without a document the layer's own size is used.
        const Rect canvas_bounds = doc ? doc->bounds : Rect{0, 0, l->height, l->width};
        area = clamp_to_data(
            {short(canvas_bounds.top - l->origin_v), short(canvas_bounds.left - l->origin_h),
             short(canvas_bounds.bottom - l->origin_v), short(canvas_bounds.right - l->origin_h)},
            l);
    }
    const Rect old = l->bounds;
    l->bounds = {short(area.top + l->origin_v), short(area.left + l->origin_h),
                 short(area.bottom + l->origin_v), short(area.right + l->origin_h)};
    if (!rect_equal(old, l->bounds) && svc().marquee_display_on && svc().marquee_display_on()) {
        Rect both = union_rect(old, l->bounds);
        inval_picture_rect(doc, &both);
    }
    const short result = cover();
    l->layer_flags[kLayerBoundsPending] = 0;
    return result;
}

void cover_layer_content(picture* p, const Rect& area) {
    auto* l = dynamic_cast<layer*>(p);
    if (!l || area.top >= area.bottom || area.left >= area.right) return;
    // area is in data coordinates, so the bounds are shifted by the origin before comparing.
    // Content already inside them needs no new search of the planes.
    const Rect& b = l->bounds;
    if (area.top >= b.top - l->origin_v && area.left >= b.left - l->origin_h &&
        area.bottom <= b.bottom - l->origin_v && area.right <= b.right - l->origin_h)
        return;
    recompute_mask_bounds(l, false);
}

void inval_picture_rect(canvas* c, Rect* r) {
    if (c && svc().inval_back) svc().inval_back(c, nullptr, r, true, true);
}

void fill_picture_rect(picture* p, const Rect* rect, UInt32 color, bool whole_pixel,
                       bool show_progress) {
    if (!p || !rect || !p->pd.valid()) return;
    // Only the plane's own tiles are written.
    Rect r = *rect;
    r.top = std::max<short>(r.top, 0);
    r.left = std::max<short>(r.left, 0);
    r.bottom = short(std::min<int>(r.bottom, p->pd->GetYTiles() * kTile));
    r.right = short(std::min<int>(r.right, p->pd->GetXTiles() * kTile));
    if (r.bottom <= r.top || r.right <= r.left) return;
    const short n = short(r.right - r.left);
    // Obtained before the progress display starts, so that the early return cannot leave it open.
    std::vector<UInt32> row;
    try {
        row.resize(size_t(n));
    } catch (const std::bad_alloc&) {
        return;
    }
    set_cursor(4);
    if (show_progress && svc().wk_start) {
        unsigned char title[256] = {0};
        if (svc().get_index_string) svc().get_index_string(title, 1, 47);
        svc().wk_start(title);
    }
    auto put_const = [&](picture_database& db, short y, UInt32 v) {
        if (!db.valid()) return;
        std::fill(row.begin(), row.end(), v);
        RIP_pb_put(db, y, r.left, n, row.data());
    };
    const int rows = r.bottom - r.top;
    for (short y = r.top; y < r.bottom; ++y) {
        // row is filled again for each y because put_const overwrites it. Unless whole_pixel is
        // set, the high byte survives: 0x80112233 filled with 0x00FF0000 becomes 0x80FF0000.
        if (whole_pixel) {
            std::fill(row.begin(), row.end(), color);
        } else {
            RIP_pb_get(p->pd, y, r.left, n, row.data());
            for (UInt32& v : row) v = (v & 0xFF000000u) | (color & 0x00FFFFFFu);
        }
        RIP_pb_put(p->pd, y, r.left, n, row.data());
        // The companion planes are reset to values that depend on the layer's kind, or their old
        // content would remain with the new colour. Planes the picture does not have are skipped.
        if (p->kind == kCruiserWatercolor) {
            put_const(p->dd, y, 0);
            put_const(p->fd, y, 0);
            put_const(p->wd, y, 0);
        } else if (p->kind == kCruiserLiquidInk) {
            put_const(p->dd, y, 0xBF000000u);  // -0.5 as a float
            put_const(p->wd, y, 0xFF000000u);
        } else {
            if (p->dd.valid()) put_const(p->dd, y, p->dd->GetConstValue());
            put_const(p->fd, y, 0);
        }
        if (show_progress && svc().wk_fraction)
            svc().wk_fraction(float(y - r.top + 1) / float(rows));
    }
    if (show_progress && svc().wk_done) svc().wk_done();
}

// Bits set in mask come from the source, the others stay as in the target: with 0x00FFFFFF,
// 0x11AABBCC over 0x80000000 gives 0x80AABBCC. A full mask saves reading the target.
void blit_pd(const Rect* src, int dst_left, int dst_top, UInt32 mask, picture* from, picture* to) {
    if (!src || !from || !to || !from->pd.valid() || !to->pd.valid()) return;
    int sx = src->left, sy = src->top, w = src->right - src->left, h = src->bottom - src->top;
    int dx = dst_left, dy = dst_top;
    clip_boxes(&sx, &sy, &w, &h, &dx, &dy, from->width, from->height, to->width, to->height);
    if (w <= 0 || h <= 0) return;
    std::vector<UInt32> a, b;
    try {
        a.resize(size_t(w));
        b.resize(size_t(w));
    } catch (const std::bad_alloc&) {
        return;
    }
    // Within one plane, a copy moving down onto itself runs from the last row up. With sy = 0, dy
    // = 3 and h = 10, going down would overwrite row 3 before it is read. Sideways overlap does no
    // harm, because a whole row is held in a.
    const bool up =
        from->pd.get() == to->pd.get() && dy > sy && dy < sy + h && dx < sx + w && sx < dx + w;
    for (int i = 0; i < h; ++i) {
        const int k = up ? h - 1 - i : i;
        RIP_pb_get(from->pd, short(sy + k), short(sx), short(w), a.data());
        if (mask != 0xFFFFFFFFu) {
            RIP_pb_get(to->pd, short(dy + k), short(dx), short(w), b.data());
            for (int j = 0; j < w; ++j)
                a[size_t(j)] = (a[size_t(j)] & mask) | (b[size_t(j)] & ~mask);
        }
        RIP_pb_put(to->pd, short(dy + k), short(dx), short(w), a.data());
    }
}

// Resets the main canvas in place. Without full and at the same size only the undo and redo queues
// are emptied. Pixels are not refilled here: with full at the same size the plane stays as it is.
// Null means no canvas, or no new plane.
canvas* revert_picture(short height, short width, bool full) {
    canvas* c = canvas::main_buffer;
    if (!c) return nullptr;
    // Undo records point to layers through target_layer, so they go before the layers do.
    dispose_undo_queue(&c->undo_queue);
    dispose_undo_queue(&c->redo_queue);
    const bool resized = width != c->width || height != c->height;
    if (full || resized) {
        c->selection_flags[kSelMarqueeTraced] = 0;
        if (svc().free_frisket_queue) svc().free_frisket_queue(&c->friskets);
        c->annotations.clear();
        // The background becomes the current layer.
        c->floating_picture = nullptr;
        c->mask_used = c->mask_inverted = 0;
        cruiser::active_cruiser = c;
        // Each child is unlinked before it is disposed of, so the queue does not lead to a dead
        // item. The current and active layer were moved to the background above for the same
        // reason.
        while (!emptyqueue(&c->children)) {
            queue* q = c->children.next;
            remqueue(q);
            cruiser::FromLink(q)->Dispose();
        }
        if (svc().dispose_mask_params) svc().dispose_mask_params(c);
        if (svc().cleanup_edges) svc().cleanup_edges(c);
        if (svc().do_selection_none) svc().do_selection_none(c);
        if (svc().cleanup_edges) svc().cleanup_edges(c);
    }
    if (resized) {
        set_cursor(4);
        // The new plane is built aside and replaces c->pd only once it is valid, so a failure
        // keeps the old pixels and size, though layers and undo records are already gone. A side
        // out of range takes the same path as a plane that cannot be had.
        picture_database plane;
        if (side_ok(height) && side_ok(width))
            picture_database::new_database(plane, c, width, height, c->pd);
        if (!plane.valid()) {
            set_cursor(-1);
            if (svc().stop_alert) svc().stop_alert(kRevertFailedAlert);
            return nullptr;
        }
        c->pd = plane;
        RIP_database_new_picture(c->pd);
        if (c->dd.valid()) {
            c->dd.release();
            if (svc().create_impasto_db) svc().create_impasto_db(c);
        }
        c->height = height;
        c->width = width;
        c->bounds = {0, 0, height, width};
        if (svc().zoom_window) svc().zoom_window(c, c->view_scale);
    }
    if (full || resized) {
        c->next_mask_number = 1;
        // The old entries and channels are freed, not only forgotten.
        if (svc().free_mask_list) svc().free_mask_list(c);
        if (svc().dispose_mask_params) svc().dispose_mask_params(c);
        initqueue(&c->mask_list);
        initqueue(&c->masks);
        c->selected_mask = nullptr;
        c->marquee_edges = {nullptr, nullptr};
        if (svc().init_edges) svc().init_edges(c);
        make_first_mask(c);
    }
    return c;
}

bool picture::dump_to_text_file(const std::string& path, const std::string& title, bool append,
                                bool detail) {
    std::ofstream out(path, append ? std::ios::app : std::ios::trunc);
    if (!out) return false;
    out << title << '\n';
    const std::pair<const char*, picture_database*> planes[] = {
        {"pd", &pd}, {"fd", &fd}, {"wd", &wd}, {"dd", &dd}, {"td", &td}};
    for (const auto& [label, db] : planes) {
        if (!db->valid()) continue;
        out << label << '\n' << (*db)->GetDataAsText(width, height, detail) << '\n';
    }
    // One failed write so far makes the result false. Text still buffered is flushed later, when
    // out is destroyed.
    return bool(out);
}
