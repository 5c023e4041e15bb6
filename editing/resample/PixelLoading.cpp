/*
 * Reads or writes one pixel at a time and builds the colour seen at a position by blending upward
 * from a base pixel. The compositing readers start from the canvas, the paper or white, and pass
 * each contribution through pixel_combine or pixel_combine_shape, which set up the blend before
 * the combine routine runs. The averaging readers repeat a single read at the five points of a
 * cross whose arm comes from cross_arm. load_median_dye_pixel joins both: it samples the cross, if
 * asked over the colours beneath, and averages absorption values instead of channel values.
 */
#include "editing/resample/PixelLoading.h"

#include <algorithm>

#include "LumivarRIPLib/Source/IRIP.h"
#include "LumivarRIPLib/Source/PicDB/ITileControl.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITile.h"
#include "LumivarRIPLib/Source/Tiles/TileGeometry.h"
#include "core/KVUtils.h"
#include "document/canvas/Canvas.h"
#include "document/compositing/CombineSetup.h"
#include "document/compositing/CompositeServices.h"
#include "document/layers/CruiserIterator.h"
#include "document/undo/UndoStore.h"
#include "editing/fill/TransparencyMask.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/shapes/ShapeOutline.h"

namespace {

// Keeps red, green and blue and clears bits 24–31; it also serves as white where there is no
// canvas to give a paper colour.
constexpr UInt32 kColour = 0x00FFFFFF;
constexpr PictureLayerType kWetPlane = 3, kDepthPlane = 2;

// The bottom and right edges are outside, so two rectangles sharing an edge never both hold a
// pixel.
bool contains(const Rect& b, long x, long y) {
    return b.top <= y && y < b.bottom && b.left <= x && x < b.right;
}

// A shape without rasters: its fill or stroke colour where the hit test at the 16.16 point
// holds, blended (or, inside a group read alone, laid as it is).
void shape_colour(shape* s, long x, long y, bool stroke, bool blend, UInt32& acc) {
    const bool on = stroke ? (s->flags & kShapeStroked) && s->stroke_opacity != 0
                           : (s->flags & kShapeFilled) && s->fill_opacity != 0;
    if (!on) return;
    // Pixel 3 becomes 0x30000; the product fits SInt32 only for coordinates from −32768 to 32767.
    const BPoint p{SInt32(x * 65536), SInt32(y * 65536)};
    if (!(stroke ? pt_in_outline(p, s) : pt_in_shape(p, s))) return;
    UInt32 colour = stroke ? s->stroke_color : s->fill_color;
    if (blend)
        pixel_combine_shape(s, &acc, &colour, stroke);
    else
        acc = colour;
}

// A raster of a shape, at the document point less its own offset.
void raster_over(layer* r, long x, long y, UInt32& acc) {
    if (!r) return;
    UInt32 v = load_pixel(r, SInt16(x - r->origin_h), SInt16(y - r->origin_v));
    pixel_combine(r, &acc, &v);
}

// A shape's fill, then its stroke: each from its raster at (x, y) when it has one, else its
// colour where the hit test at (hx, hy) holds.
void shape_over(shape* s, long x, long y, long hx, long hy, bool blend, UInt32& acc) {
    s->ReleaseStaleRasters();
    for (bool stroke : {false, true}) {
        // A group read passes canvas coordinates for the raster and group-relative ones for the
        // hit test, hence the two points. A raster is blended even when blend is false.
        if (layer* r = stroke ? s->stroke_raster : s->fill_raster)
            raster_over(r, x, y, acc);
        else
            shape_colour(s, hx, hy, stroke, blend, acc);
    }
}

// A text layer drawn into the one pixel that is the accumulated pixel.
void text_into(text_cruiser* t, long x, long y, UInt32& acc) {
    const CompositeServices& s = composite_services();
    if (!t->text || !s.render_text) return;
    // acc is handed over as an image of one by one pixel, with y before x.
    s.render_text(t->text, &acc, 1, 1, short(y), short(x), Rect{0, 0, 1, 1}, false);
}

// Blends the layer objects of list at (x, y) over acc, bottom up, until stop.
void combine_stack(queue* list, cruiser* stop, long x, long y, bool text, UInt32& acc) {
    CruiserIterator it(list, false, true);
    while (cruiser* item = it.next_item()) {
        // Tested before the hidden and bounds checks, so a hidden stop still ends the walk. With a
        // null stop, or one that is not in the list, the whole list is blended.
        if (item == stop) break;
        if (item->IsHidden() || !contains(item->bounds, x, y)) continue;
        switch (item->kind) {
            case kCruiserGroup:
                break;
            case kCruiserShape:
                shape_over(static_cast<shape*>(item), x, y, x, y, true, acc);
                break;
            case kCruiserText:
                if (text) text_into(static_cast<text_cruiser*>(item), x, y, acc);
                break;
            default:
                if (auto* l = dynamic_cast<layer*>(item)) {
                    const long lx = std::max(0L, x - l->origin_h), ly = y - l->origin_v;
                    UInt32 v = load_pixel_wet_combined(l, SInt16(lx), SInt16(ly));
                    pixel_combine(l, &acc, &v);
                }
                break;
        }
    }
}

// The halved radius rounded to whole pixels, or -1 below 1.5 pixels.
int cross_arm(SInt32 radius) {
    // A radius of 3.0 is 0x30000; halved and with 0x8000 added it is 0x20000, so the arm is 2. The
    // smallest radius let through, 1.5, gives 1, so an arm is never 0.
    if (radius < 0x18000) return -1;
    return ((radius / 2) + 0x8000) >> 16;
}

// Reads at (x, y), (x − d, y), (x + d, y), (x, y − d) and (x, y + d).
template <typename Read>
void five(SInt16 x, SInt16 y, int d, UInt32 out[5], Read read) {
    const int at[5][2] = {{0, 0}, {-d, 0}, {d, 0}, {0, -d}, {0, d}};
    for (int i = 0; i < 5; ++i) out[i] = read(SInt16(x + at[i][0]), SInt16(y + at[i][1]));
}

// Sums each 8-bit channel on its own, so nothing carries from one into the next, and leaves bits
// 24–31 zero. The single read for a short radius keeps whatever those bits hold.
template <typename Read>
UInt32 colour_mean(SInt16 x, SInt16 y, SInt32 radius, Read read) {
    const int d = cross_arm(radius);
    if (d < 0) return read(x, y);
    UInt32 s[5];
    five(x, y, d, s, read);
    UInt32 out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        UInt32 sum = 0;
        for (UInt32 v : s) sum += (v >> shift) & 0xFF;
        // A remainder of two or more rounds up: a sum of 11 gives 2, a sum of 12 gives 3.
        out |= ((sum + 3) / 5) << shift;
    }
    return out;
}

}  // namespace

void save_pixel_layer(picture* p, PictureLayerType plane, SInt16 x, SInt16 y, UInt32 value) {
    IPictureDatabase* db = picture_plane(p, plane);
    if (!db || !db->IsValid() || p->width <= 0 || p->height <= 0) return;
    wrap_coord(p, x, y);
    // Checked after wrapping, so a position that is still outside the picture writes nothing.
    if (x < 0 || y < 0 || x >= p->width || y >= p->height) return;
    RIP_pb_put(db, y, x, 1, &value);
}

void save_pixel(picture* p, SInt16 x, SInt16 y, UInt32 value) { save_pixel_layer(p, 0, x, y, value); }

UInt32 load_pixel_undo(canvas* c, SInt16 x, SInt16 y) {
    undo_stack_entry* e = c && c->undo_queue.next ? newest_entry(&c->undo_queue) : nullptr;
    // The size test also keeps the clamps below valid, whose upper bound would otherwise fall
    // under 0.
    if (!e || !e->ud.valid() || c->width < 1 || c->height < 1) return 0;
    x = std::clamp<SInt16>(x, 0, SInt16(c->width - 1));
    y = std::clamp<SInt16>(y, 0, SInt16(c->height - 1));
    e->ud->complete_partial_tiles();
    // Straight from its tile, as the saved picture's bilinear samples are read: a team's
    // workers then take none of the tile store's sections for a pixel that stays in memory.
    IPictureDatabase* db = e->ud;
    const int col = x / kTileSize, row = y / kTileSize;
    if (col < db->RGetXTiles() && row < db->RGetYTiles()) {
        ITileControl* tc = db->RGetTileControl(col + row * db->RGetXTiles());
        // A constant tile is answered from its one value, with no pixel data loaded.
        if (tc->IsConstant()) return tc->GetConstValue();
        if (ITile* t = db->GetLoadTile(short(col), short(row), false, nullptr))
            return t->GetData()[(y % kTileSize) * kTileSize + x % kTileSize];
    }
    // Reached when the tile is outside the grid or could not be had; the ordinary store read
    // answers then.
    UInt32 v = 0;
    RIP_pb_get(e->ud, y, x, 1, &v);
    return v;
}

UInt32 load_pixel_wet_combined(picture* p, SInt16 x, SInt16 y) {
    UInt32 v = load_pixel(p, x, y);
    const CompositeServices& s = composite_services();
    if (!p || !p->digital_wet || !p->fd.valid() || !s.apply_wet_paint) return v;
    const UInt32 w = load_pixel_layer(p, kWetPlane, x, y);
    const short fringe = s.wet_fringe ? s.wet_fringe() : 0;
    s.apply_wet_paint(p->digital_wet, &v, &w, 1, fringe, !p->is_document);
    return v;
}

void pixel_combine(layer* l, UInt32* accumulated, UInt32* pixel) {
    if (!l) return;
    // The combine routine receives only the two pixels and a count, so the layer's settings reach
    // it through this setup, which has to come first on each call.
    float_combine_setup(l, false);
    IRIP::GetFloatCombineProc()(accumulated, pixel, 1);
}

void pixel_combine_shape(shape* s, UInt32* accumulated, UInt32* pixel, bool stroke) {
    if (!s) return;
    float_combine_setup_shapes(s, stroke);
    IRIP::GetFloatCombineProc()(accumulated, pixel, 1);
}

// x and y are the layer's own coordinates: unlike in raster_over, its offset is not subtracted. An
// object that is not a layer yields the bare paper colour.
UInt32 load_pixel_with_paper(canvas* c, cruiser* object, SInt16 x, SInt16 y) {
    UInt32 acc = c ? c->paper_color : kColour;
    auto* l = dynamic_cast<layer*>(object);
    if (!l) return acc & kColour;
    UInt32 v = load_pixel(l, x, y);
    pixel_combine(l, &acc, &v);
    return acc & kColour;
}

UInt32 load_pixel_composited(canvas* c, SInt16 x, SInt16 y) {
    if (!c) return 0;
    UInt32 acc = load_pixel_wet_combined(c, x, y);
    if (!c->HasChildren()) return acc;
    combine_stack(&c->children, nullptr, x, y, true, acc);
    return acc & kColour;
}

UInt32 load_pixel_composited_below_floater(canvas* c, cruiser* object, SInt16 x, SInt16 y) {
    if (!c) return 0;
    // The canvas read and the bounds tests in combine_stack must both see the wrapped position, or
    // they would describe different places.
    wrap_coord(c, x, y);
    UInt32 acc = load_pixel_wet_combined(c, x, y);
    if (c->children.next) combine_stack(&c->children, object, x, y, false, acc);
    return acc & kColour;
}

UInt32 load_pixel_composited_group(cruiser* group, SInt16 x, SInt16 y) {
    // An empty group returns this with its top byte still 0xFF. A group whose members are all
    // hidden or elsewhere gives 0x00FFFFFF, so the two can be told apart.
    UInt32 acc = 0xFFFFFFFFu;
    auto* g = dynamic_cast<cruiser_group*>(group);
    if (!g || !g->children.next || !g->HasChildren()) return acc;
    // Member bounds and offsets are compared in canvas positions, so the group's offset is added
    // back: x = 5 in a group at 100 tests column 105.
    const long gx = long(x) + g->origin_h, gy = long(y) + g->origin_v;
    CruiserIterator it(&g->children, false, true);
    while (cruiser* item = it.next_item()) {
        if (item->IsHidden() || !contains(item->bounds, gx, gy)) continue;
        if (item->kind == kCruiserGroup || item->kind == kCruiserText) continue;
        if (item->kind == kCruiserShape) {
            shape_over(static_cast<shape*>(item), gx, gy, x, y, false, acc);
            continue;
        }
        if (auto* l = dynamic_cast<layer*>(item)) {
            UInt32 v = load_pixel(l, SInt16(gx - l->origin_h), SInt16(gy - l->origin_v));
            pixel_combine(l, &acc, &v);
        }
    }
    return acc & kColour;
}

UInt32 load_averaged_pixel(picture* p, SInt16 x, SInt16 y, SInt32 radius) {
    return colour_mean(x, y, radius, [p](SInt16 h, SInt16 v) { return load_pixel(p, h, v); });
}

UInt32 load_averaged_pixel_composited(canvas* c, SInt16 x, SInt16 y, SInt32 radius) {
    return colour_mean(x, y, radius,
                       [c](SInt16 h, SInt16 v) { return load_pixel_composited(c, h, v); });
}

UInt32 load_averaged_pixel_depth(picture* p, SInt16 x, SInt16 y, SInt32 radius) {
    auto read = [p](SInt16 h, SInt16 v) { return load_pixel_layer(p, kDepthPlane, h, v); };
    const int d = cross_arm(radius);
    if (d < 0) return read(x, y);
    UInt32 s[5];
    five(x, y, d, s, read);
    UInt32 sum = 0;
    // Five 16-bit values sum to at most 327675. The division drops the remainder, so a sum of 14
    // gives 2.
    for (UInt32 v : s) sum += v & 0xFFFF;
    return sum / 5;
}

namespace {

// Needs both a mask and one of three kinds of entry; the dye pick-up then samples that mask in
// place of the picture's pixels.
bool mask_selected(const DyePickup& st) {
    const mask_entry* m = st.drawing_mask;
    return m && m->mask &&
           (m->kind == kMaskCanvasChannel || m->kind == kMaskLayerChannel ||
            m->kind == kMaskLayerMask);
}

// t is decoded but not returned, and each component is cut to its low byte before packing.
UInt32 decoded(UInt32 v) {
    short t = 0, r = 0, g = 0, b = 0;
    trans_mask_decode(v, t, r, g, b);
    return (UInt32(r & 0xFF) << 16) | (UInt32(g & 0xFF) << 8) | UInt32(b & 0xFF);
}

// The colour below the picture at canvas (cx, cy) with the picture's pixel v blended over it.
UInt32 over_underlying(const DyePickup& st, picture* p, UInt32 v, long cx, long cy) {
    // p is the stop, so the walk ends just beneath it.
    UInt32 acc = load_pixel_composited_below_floater(st.drawing_buffer, p, SInt16(cx), SInt16(cy));
    if (auto* l = dynamic_cast<layer*>(p))
        pixel_combine(l, &acc, &v);
    else
        acc = v;
    return acc & kColour;
}

// One channel value through the absorption table, and a mean back through the density table,
// its index held inside the table.
int absorb(const DyePickup& st, UInt32 c) { return st.absorption[c & 0xFF]; }
// density_length must be at least 1 or the clamp's bounds cross; load_median_dye_pixel checks this
// before it samples.
UInt32 densify(const DyePickup& st, long mean) {
    return st.density[std::clamp(mean, 0L, long(st.density_length) - 1)];
}

}  // namespace

UInt32 load_median_dye_pixel(const DyePickup& st, picture* p, PictureLayerType plane, SInt16 x,
                             SInt16 y, SInt32 radius) {
    if (!p) return 0;
    const bool drawing = p == st.drawing_picture;
    const bool decode = drawing && st.mask_decode;
    const bool masked = mask_selected(st);
    user_mask* um = masked ? st.drawing_mask->mask : nullptr;
    const long cx = long(x) + p->origin_h, cy = long(y) + p->origin_v;
    const int d = cross_arm(radius);

    if (d < 0) {
        // The multiplication copies one mask byte into all three channels: 0x80 becomes 0x808080.
        if (masked) return UInt32(load_pixel_mask(p, um, x, y)) * 0x10101u;
        if (plane != 0 || !drawing) return load_pixel_layer(p, plane, x, y);
        const UInt32 v = load_pixel(p, x, y);
        if (!st.pick_up) return st.mask_decode ? decoded(v) : v;
        // A pixel with a top byte of 0 is returned as stored; any other is blended over what lies
        // below the picture.
        if ((v >> 24) == 0) return v;
        return over_underlying(st, p, v, cx, cy);
    }
    if (!st.absorption || !st.density || st.density_length <= 0)
        return load_averaged_pixel(p, x, y, radius);

    canvas* doc = st.drawing_buffer;
    const bool protect = drawing && doc && doc->mask_used;
    // The top byte that marks a canvas pixel as excluded: 0 normally, 255 when the mask is
    // inverted.
    const UInt32 hidden = doc && doc->mask_inverted ? 255 : 0;
    const bool is_canvas = doc && p == doc;
    // The centre last: it counts also when no other sample did.
    const int at[5][2] = {{-d, 0}, {d, 0}, {0, -d}, {0, d}, {0, 0}};
    long sum[3] = {0, 0, 0};
    long n = 0;
    for (int i = 0; i < 5; ++i) {
        const SInt16 sx = SInt16(x + at[i][0]), sy = SInt16(y + at[i][1]);
        const long scx = cx + at[i][0], scy = cy + at[i][1];
        UInt32 sample = 0, test = 0;
        bool grey = false;
        if (masked) {
            sample = load_pixel_mask(p, um, sx, sy);
            grey = true;
            test = protect ? load_pixel(doc, sx, sy) : 0;
        } else if (is_canvas) {
            // The canvas pixel carries its own mask byte, so one read serves as both sample and
            // test.
            sample = test = load_pixel_layer(p, plane, sx, sy);
        } else {
            sample = load_pixel_layer(p, plane, sx, sy);
            if (!st.pick_up) {
                if (decode) sample = decoded(sample);
            } else if ((sample >> 24) != 0) {
                sample = over_underlying(st, p, sample, scx, scy);
            }
            test = protect ? load_pixel(doc, SInt16(scx), SInt16(scy)) : 0;
        }
        // An excluded sample is skipped, except the centre when the other four were skipped too,
        // so n is at least 1 at the division below.
        if (protect && (test >> 24) == hidden && !(i == 4 && n == 0)) continue;
        // Shifts of 16, 8 and 0 pick red, green and blue; a grey sample feeds its one byte to all
        // three sums.
        for (int c = 0; c < 3; ++c)
            sum[c] += absorb(st, grey ? sample : sample >> (16 - 8 * c));
        ++n;
    }
    long mean[3];
    // Three samples summing to 10 give (10 + 2) / 3 = 4. With n = 5 both forms agree; without
    // protect nothing is skipped, so the divisor is fixed.
    for (int c = 0; c < 3; ++c) mean[c] = protect ? (sum[c] + (n + 1) / 2) / n : (sum[c] + 3) / 5;
    if (masked) return densify(st, mean[0]) * 0x10101u;
    return (densify(st, mean[0]) << 16) | (densify(st, mean[1]) << 8) | densify(st, mean[2]);
}
