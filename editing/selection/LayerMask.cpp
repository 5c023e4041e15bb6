// Layer-mask placement and geometry: a mask keeps its own rectangle, follows its layer's moves
// and size changes, grows by whole tiles, flips and resamples.
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/canvas/Canvas.h"
#include "document/compositing/CompositeServices.h"
#include "editing/resample/ResampleKernels.h"
#include "editing/selection/SelectionRecords.h"
#include "platform/core/MacMemory.h"

namespace {

// Its thumbnails show the old values or the old place.
void mask_changed(const layer_mask* m) {
    if (document_services().dirty_thumbnail) document_services().dirty_thumbnail(m);
}

}  // namespace

bool new_mask_plane(picture_database& out, long width, long height, UInt32 constant) {
    // Sizes are in mask values, four of which pack into one 32-bit pixel: 241 values need (241 +
    // 3) / 4 = 61 pixels. The range test comes first because the sizes are narrowed to short.
    if (width < 1 || width > 32767 || height < 1 || height > 32767) return false;
    picture_database::new_database(out, nullptr, short((width + 3) / 4), short(height), constant,
                                   0, false, 0, 0);
    return out.valid();
}

namespace {

short width_of(const Rect& r) { return short(r.right - r.left); }
short height_of(const Rect& r) { return short(r.bottom - r.top); }
bool same(const Rect& a, const Rect& b) {
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}
Rect unite(const Rect& a, const Rect& b) {
    return {std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom),
            std::max(a.right, b.right)};
}
// A plane side the tile store can address, in values.
bool side_ok(long values) { return values >= 1 && values <= 32767; }

bool new_plane(picture_database& out, long width, long height, UInt32 constant) {
    return new_mask_plane(out, width, height, constant);
}

// Copies rows x width values of from (at its origin) into to at (row, column).
bool copy_values(picture_database& from, picture_database& to, short rows, short width,
                 short row, short column) {
    std::vector<UInt8> buffer;
    try {
        // The buffer is the one thing that can fail here, and it is obtained before the first
        // write, so a false return means the target is unchanged.
        buffer.resize(size_t(std::max<short>(width, 1)));
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (short r = 0; r < rows; ++r) {
        RIP_pb_get_mask_packed(from, r, 0, width, buffer.data(), false);
        RIP_pb_put_mask_packed(to, short(row + r), column, width, buffer.data());
    }
    return true;
}

// Tiles needed to cover a distance: with 240 to a tile, 1 and 240 give 1 and 241 gives 2. A
// distance of zero or less gives 0, which is why the growing code does not shrink a side.
long ceil_div(long a, long b) { return a <= 0 ? 0 : (a + b - 1) / b; }

// The layer's cached rendering is freed, not only forgotten: it is owned.
void drop_cached_rendering(cruiser* c) {
    c->DestroyLMCache();
    c->SetCacheDirty(true);
}

// One buffer shared by all masks: a tile returned by GetApplyTile is overwritten by the next call,
// so use or copy it before asking for another.
UInt8 apply_cache[kMaskTileRows * kMaskTileValues];

}  // namespace

// mask_rect is stored relative to the top left corner of origin_rect, and adding that corner gives
// document coordinates. With origin_rect.top at 10 and mask_rect.top at -5, the mask starts at row
// 5.
Rect layer_mask::GetFullRect() const {
    Rect f = mask_rect;
    layer_mask_trans_rect(f, origin_rect.top, origin_rect.left, true);
    return f;
}

// The reverse view: the layer's rectangle measured from the plane's own corner. A layer at row 10
// under a mask starting at row 5 gives a top of 5.
Rect layer_mask::GetUpdateRect() const {
    const Rect f = GetFullRect();
    Rect r = origin_rect;
    layer_mask_trans_rect(r, f.top, f.left, false);
    return r;
}

void layer_mask_trans_rect(Rect& r, short dv, short dh, bool add) {
    const int s = add ? 1 : -1;
    r.top = short(r.top + s * dv);
    r.bottom = short(r.bottom + s * dv);
    r.left = short(r.left + s * dh);
    r.right = short(r.right + s * dh);
}

bool initialize_layer_mask(cruiser* c, const Rect& r1, const Rect& r2, UInt8 fill) {
    if (!c) return false;
    drop_cached_rendering(c);
    c->mask_shown = c->mask_view = c->mask_view_aux = 0;
    // A layer that already has a mask keeps it and the answer is false, though its cached
    // rendering and view flags have been reset by then. Callers that want a new mask must dispose
    // of the old one first.
    if (c->mask) return false;
    const Rect u = unite(r1, r2);
    if (AllocationRefused("layer mask")) return false;
    auto* m = new (std::nothrow) layer_mask;
    if (!m) return false;
    // The multiplication repeats the fill in the four packed values of a pixel: 0x80 becomes
    // 0x80808080.
    if (!new_plane(m->pixels, width_of(u), height_of(u), UInt32(fill) * 0x01010101u)) {
        delete m;
        return false;
    }
    // The link points at itself, a ring of one.
    m->link = {&m->link, &m->link};
    m->color = 0xFFFF0000u;
    m->enabled = 1;
    m->outside_value = fill;
    m->view_masked = 1;
    m->visible = 0;
    m->opacity = 0x8000;
    m->origin_rect = c->bounds;
    m->mask_rect = u;
    // The union is in document coordinates and has to be made relative to the bounds just stored
    // in origin_rect, or GetFullRect would add the corner twice.
    layer_mask_trans_rect(m->mask_rect, c->bounds.top, c->bounds.left, false);
    c->mask = m;
    return true;
}

// Grows the plane in place by whole tiles on the sides where wanted reaches beyond current. On
// success wanted becomes the rectangle really covered, which can be larger than asked; on failure
// it is left as it was.
bool layer_mask_update_pixel_database_size(layer_mask* m, Rect& wanted, const Rect& current) {
    if (!m || !m->pixels.valid()) return false;
    const long top = ceil_div(current.top - wanted.top, kMaskTileRows);
    const long bottom = ceil_div(wanted.bottom - current.bottom, kMaskTileRows);
    const long left = ceil_div(current.left - wanted.left, kMaskTileValues);
    const long right = ceil_div(wanted.right - current.right, kMaskTileValues);
    const long rows = long(m->pixels->GetYTiles()) + top + bottom;
    const long columns = long(m->pixels->GetXTiles()) + left + right;
    if (!side_ok(rows * kMaskTileRows) || !side_ok(columns * kMaskTileValues)) return false;
    // With 240 rows to a tile, a bottom of 300 that should reach 310 needs one more tile and ends
    // at 540.
    const Rect grown{short(current.top - kMaskTileRows * top),
                     short(current.left - kMaskTileValues * left),
                     short(current.bottom + kMaskTileRows * bottom),
                     short(current.right + kMaskTileValues * right)};
    if (!RIP_resize_database(m->pixels, short(top), short(left), short(bottom), short(right)))
        return false;
    wanted = grown;
    mask_changed(m);
    return true;
}

// Builds a new plane and copies the old values to their offset in it, where the sibling function
// resizes the existing one. The union's left and top stay exact and the rounding up to whole tiles
// goes to the right and bottom.
bool layer_mask_update_pixel_database_size_to_the_left(layer_mask* m, Rect& wanted,
                                                       const Rect& current) {
    if (!m || !m->pixels.valid()) return false;
    Rect u = unite(wanted, current);
    const long w = ceil_div(width_of(u), kMaskTileValues) * kMaskTileValues;
    const long h = ceil_div(height_of(u), kMaskTileRows) * kMaskTileRows;
    // Tested in long, before the edges are narrowed to short.
    if (u.left + w > 32767 || u.top + h > 32767) return false;
    u.right = short(u.left + w);
    u.bottom = short(u.top + h);
    picture_database grown;
    if (!new_plane(grown, w, h, m->pixels->GetConstValue()) ||
        !copy_values(m->pixels, grown, height_of(current), width_of(current),
                     short(current.top - u.top), short(current.left - u.left))) {
        wanted = current;
        return false;
    }
    // The old plane is replaced after the copy has succeeded; until then the mask still holds its
    // old values.
    m->pixels = grown;
    wanted = u;
    mask_changed(m);
    return true;
}

// Brings the mask in line with the layer's present bounds, using origin_rect as the bounds it last
// saw. A pure move carries the mask along and extends it over rect; a size change leaves it at its
// place in the document and extends it over the new bounds. Failures return before mask_rect and
// origin_rect are written, so the placement still fits the plane.
bool layer_mask_cover_oversize(cruiser* c, const Rect& rect, bool force) {
    if (!c || !c->mask || !c->mask->pixels.valid()) return false;
    layer_mask* m = c->mask;
    const Rect o = m->origin_rect, now = c->bounds;
    if (!force && same(o, now)) return true;
    const Rect f = m->GetFullRect();
    const short dh = short(now.left - o.left), dv = short(now.top - o.top);
    // Right and bottom must shift by the same amounts as left and top. From (0, 0, 100, 100) to
    // (10, 20, 110, 120), as top, left, bottom, right, dv is 10 and dh is 20 on both edges, so it
    // is a move.
    const bool moved = now.right - o.right == dh && now.bottom - o.bottom == dv;
    Rect wanted;
    if (moved) {
        Rect shifted = f;
        layer_mask_trans_rect(shifted, dv, dh, true);
        const Rect u = unite(shifted, rect);
        // A union equal to the shifted rectangle means rect is already covered, and the plane can
        // stay as it is.
        if (!same(u, shifted)) {
            picture_database grown;
            if (!new_plane(grown, width_of(u), height_of(u), m->pixels->GetConstValue()) ||
                !copy_values(m->pixels, grown, height_of(f), width_of(f),
                             short(shifted.top - u.top), short(shifted.left - u.left)))
                return false;
            m->pixels = grown;
        }
        c->SetCacheDirty(true);
        wanted = u;
    } else {
        wanted = unite(now, f);
        if (!same(wanted, f)) {
            const bool ok = wanted.left < f.left
                                ? layer_mask_update_pixel_database_size_to_the_left(m, wanted, f)
                                : layer_mask_update_pixel_database_size(m, wanted, f);
            if (!ok) return false;
        }
    }
    // mask_rect is rebuilt against the new bounds, so it must change together with origin_rect;
    // updating one alone would displace the mask.
    m->mask_rect = wanted;
    layer_mask_trans_rect(m->mask_rect, now.top, now.left, false);
    m->origin_rect = now;
    return true;
}

// Takes the document position of the tile's corner. The buffer is first filled with outside_value,
// then the part that overlaps the plane is copied over it.
const UInt8* layer_mask::GetApplyTile(short row, short column) const {
    std::fill(std::begin(apply_cache), std::end(apply_cache), outside_value);
    if (!pixels.valid()) return apply_cache;
    const Rect f = GetFullRect();
    const int dr = row - f.top, dc = column - f.left;
    const int first = std::max(dr, 0), last = std::min(dr + kMaskTileRows, int(height_of(f)));
    const int c0 = std::max(dc, 0);
    const int count = std::min(kMaskTileValues - (c0 - dc),
                               std::min(dc + kMaskTileValues, int(width_of(f))) - c0);
    if (count > 0 && first < last)
        for (int i = first; i < last; ++i)
            RIP_pb_get_mask_packed(pixels, short(i), short(c0), short(count),
                                   apply_cache + size_t(i - dr) * kMaskTileValues + (c0 - dc),
                                   false);
    return apply_cache;
}

void layer_mask::GetRow(short row, short left, short n, UInt8* values) const {
    if (n <= 0) return;
    std::fill(values, values + n, outside_value);
    const Rect f = GetFullRect();
    if (!pixels.valid() || row < f.top || row >= f.bottom) return;
    // Clips the run to the mask: left 0 and n 10 against columns 4 to 8 reads four values and
    // stores them from values + 4; the others keep outside_value.
    const int c0 = std::max<int>(left, f.left), c1 = std::min<int>(left + n, f.right);
    if (c0 < c1)
        RIP_pb_get_mask_packed(pixels, short(row - f.top), short(c0 - f.left), short(c1 - c0),
                               values + (c0 - left), false);
}

// Mirrors the mask about a document row. The new plane is made symmetrical about the axis, twice
// the longer distance from it to an edge, so it holds the mirrored values and the old area alike.
// origin_rect is not touched.
bool layer_mask::FlipVertical(short axis) {
    if (!pixels.valid()) return false;
    const Rect f = GetFullRect();
    const long h = height_of(f), w = width_of(f), d = axis - f.top;
    // For h = 100 and d = 70 the longer part lies above: h2 is 140, row 0 goes to 139, row 99 to
    // 40, and the top stays. For d = 30, h2 is again 140, but row 0 goes to 99 and the top moves
    // up by 40.
    const bool above = h - d < d;
    const long h2 = above ? 2 * d : 2 * (h - d);
    picture_database flipped;
    if (!new_plane(flipped, w, h2, pixels->GetConstValue())) return false;
    std::vector<UInt8> row;
    try {
        row.resize(size_t(w));
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (long i = 0; i < h; ++i) {
        const long to = above ? h2 - 1 - i : h - 1 - i;
        RIP_pb_get_mask_packed(pixels, short(i), 0, short(w), row.data(), false);
        RIP_pb_put_mask_packed(flipped, short(to), 0, short(w), row.data());
    }
    pixels = flipped;
    // The top has to be moved first, as the bottom is computed from it.
    if (!above) mask_rect.top = short(mask_rect.top + h - h2);
    mask_rect.bottom = short(mask_rect.top + h2);
    mask_changed(this);
    return true;
}

// Works as FlipVertical does, with columns: the plane becomes symmetrical about the axis and its
// left edge moves when the longer part lies to the right.
bool layer_mask::FlipHorizontal(short axis) {
    if (!pixels.valid()) return false;
    const Rect f = GetFullRect();
    const long h = height_of(f), w = width_of(f), d = axis - f.left;
    const bool left_of_axis = w - d < d;
    const long w2 = left_of_axis ? 2 * d : 2 * (w - d);
    picture_database flipped;
    if (!new_plane(flipped, w2, h, pixels->GetConstValue())) return false;
    std::vector<UInt8> row, out;
    try {
        row.resize(size_t(w));
        out.resize(size_t(w2));
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (long i = 0; i < h; ++i) {
        RIP_pb_get_mask_packed(pixels, short(i), 0, short(w), row.data(), false);
        std::fill(out.begin(), out.end(), UInt8(255));
        // With w = 100, an axis at d = 70 sends column 0 to 139, and one at d = 30 sends it to 99.
        for (long j = 0; j < w; ++j) out[size_t(left_of_axis ? w2 - 1 - j : w - 1 - j)] = row[size_t(j)];
        RIP_pb_put_mask_packed(flipped, short(i), 0, short(w2), out.data());
    }
    pixels = flipped;
    if (!left_of_axis) mask_rect.left = short(mask_rect.left + w - w2);
    mask_rect.right = short(mask_rect.left + w2);
    mask_changed(this);
    return true;
}

bool layer_mask::Resample(float sx, float sy) {
    // Written as a negated comparison so that NaN is refused along with zero and negative factors.
    if (!pixels.valid() || !(sx > 0) || !(sy > 0)) return false;
    const Rect f = GetFullRect();
    const long w = width_of(f), h = height_of(f);
    const long w2 = long(std::floor(float(w) * sx + 0.5f));
    const long h2 = long(std::floor(float(h) * sy + 0.5f));
    picture_database resampled;
    // A size that rounds to 0 is refused here, by the range test in new_mask_plane.
    if (!new_plane(resampled, w2, h2, pixels->GetConstValue())) return false;
    resize_vars from, to;
    from.database = pixels;
    from.width = short(w);
    from.height = short(h);
    to.database = resampled;
    to.width = short(w2);
    to.height = short(h2);
    // The result goes to a separate plane, so anything but kResizeDone leaves the mask's values
    // and rectangles as they were.
    if (resizepic(true, h, w, h2, w2, getmaskscan, &from, putmaskscan, &to, false, kResizeMask, 0,
                  255) != kResizeDone)
        return false;
    pixels = resampled;
    scale(sx, sy);
    mask_changed(this);
    return true;
}

void layer_mask::scale(float sx, float sy) {
    // Halves round upwards, for negative edges too: -5 scaled by 0.5 is -2.5 and becomes -2.
    auto by = [](short v, float s) { return short(std::floor(float(v) * s + 0.5f)); };
    for (Rect* r : {&origin_rect, &mask_rect}) {
        r->left = by(r->left, sx);
        r->right = by(r->right, sx);
        r->top = by(r->top, sy);
        r->bottom = by(r->bottom, sy);
    }
}

namespace {

// The origin that editing coordinates are measured from: the mask's corner while a layer mask is
// the selected mask and the layer has one, otherwise the layer's own. A null layer stands for the
// document's floating picture, and without one the answer is 0.
short org(cruiser* c, bool x) {
    canvas* doc = canvas::main_buffer;
    if (!c) c = doc ? static_cast<cruiser*>(doc->floating_picture) : nullptr;
    if (!c) return 0;
    const mask_entry* e = doc ? doc->selected_mask : nullptr;
    if (e && e->kind == kMaskLayerMask && c->mask) {
        const Rect f = c->mask->GetFullRect();
        return x ? f.left : f.top;
    }
    return x ? c->origin_h : c->origin_v;
}

}  // namespace

short GetOrgX(cruiser* c) { return org(c, true); }
short GetOrgY(cruiser* c) { return org(c, false); }

bool copy_layer_mask(cruiser* from, cruiser* to, const Rect& rect) {
    if (!from || !to || !from->mask) return false;
    // Covers copying a layer onto itself, where the disposal below would destroy the source.
    if (from->mask == to->mask) return true;
    dispose_layer_mask(to);
    drop_cached_rendering(to);
    const layer_mask* s = from->mask;
    const Rect f = s->GetFullRect();
    // The new plane spans both the source mask and rect, so values outside the source start at its
    // outside_value. If this fails, the target is left without a mask, its old one being gone
    // already.
    if (!initialize_layer_mask(to, f, rect, s->outside_value)) return false;
    layer_mask* d = to->mask;
    // Taken while origin_rect still holds the target's bounds; it is needed again once origin_rect
    // has been replaced.
    const Rect g = d->GetFullRect();
    picture_database source = s->pixels;
    if (!copy_values(source, d->pixels, height_of(f), width_of(f), short(f.top - g.top),
                     short(f.left - g.left))) {
        dispose_layer_mask(to);
        return false;
    }
    d->enabled = s->enabled;
    d->outside_value = s->outside_value;
    // The copied values lie at f's place in the new plane, which starts at g.
    d->origin_rect = s->origin_rect;
    d->mask_rect = g;
    layer_mask_trans_rect(d->mask_rect, d->origin_rect.top, d->origin_rect.left, false);
    return true;
}

void install_selection_composite_services(CompositeServices& s) {
    s.layer_mask_enabled = [](cruiser* c) { return c && c->mask && c->mask->enabled != 0; };
    s.layer_mask_plane = [](cruiser* c) -> IPictureDatabase* {
        // The pointer is borrowed and the mask keeps its plane; flipping, resampling or growing
        // the mask can replace it, so it should not be kept across those calls.
        return c && c->mask && c->mask->pixels.valid() ? c->mask->pixels.get() : nullptr;
    };
    s.layer_mask_full_rect = [](cruiser* c) {
        return c && c->mask ? c->mask->GetFullRect() : Rect{0, 0, 0, 0};
    };
    s.layer_mask_row = [](cruiser* c, short row, short left, short n, UInt8* values) {
        // A false answer means values was not written, so a disabled mask leaves the caller's row
        // alone.
        if (!c || !c->mask || !c->mask->enabled || !values) return false;
        c->mask->GetRow(row, left, n, values);
        return true;
    };
    // Tile (h, v) of the layer's colour plane, 240 pixels a side, in document coordinates.
    s.layer_mask_apply_tile = [](cruiser* c, short h, short v) -> const UInt8* {
        if (!c || !c->mask) return nullptr;
        // The vertical index gives the row and comes first in the call. Tile h = 2 of a layer
        // whose origin_h is -30 starts at column 2 * 240 - 30 = 450.
        return c->mask->GetApplyTile(short(v * kMaskTileRows + c->origin_v),
                                     short(h * kMaskTileRows + c->origin_h));
    };
    s.visible_user_mask = [](canvas* c) -> IPictureDatabase* {
        user_mask* m = get_visible_user_mask(c);
        return m && m->pixels.valid() ? m->pixels.get() : nullptr;
    };
    s.is_layer_mask_visible = [](canvas* c) { return is_layer_mask_visible(c); };
    s.layer_mask_selected = [](cruiser* l, canvas* c) {
        return l && l->mask && l->mask->visible && layer_mask::IsLayerMaskSelected(l, c);
    };
    // The document's own shown channels: their planes lie over the document value for pixel.
    s.for_each_visible_channel = [](canvas* c, void (*visit)(IPictureDatabase*, UInt32, UInt16, void*),
                                    void* context) {
        if (!c || !visit || !c->masks.next) return;
        // The ring ends where it meets its own head. The next link is read after visit returns, so
        // the callback must not free the channel it is given.
        for (queue* q = c->masks.next; q != &c->masks; q = q->next) {
            auto* m = reinterpret_cast<user_mask*>(q);
            if (m->visible && m->pixels.valid()) visit(m->pixels.get(), m->color, m->opacity, context);
        }
    };
}
