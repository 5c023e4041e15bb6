#include "editing/shapes/ShapeRaster.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/ColorConversions.h"
#include "LumivarRIPLib/Source/Composite/CompositeWeights.h"
#include "LumivarRIPLib/Source/Composite/ScanComposite.h"
#include "LumivarRIPLib/Source/IRIP.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITile.h"
#include "LumivarRIPLib/Source/Tiles/TileGeometry.h"
#include "document/canvas/Canvas.h"
#include "document/compositing/CombineSetup.h"
#include "document/compositing/CompositeServices.h"
#include "document/layers/Grouping.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoChanges.h"
#include "editing/shapes/ControlPointServices.h"
#include "editing/shapes/ShapeOutline.h"
#include "editing/shapes/ShapePoints.h"
#include "editing/shapes/ShapeSelection.h"
#include "editing/shapes/ShapeWalker.h"
#include "editing/shapes/raster/CScanConverter.h"
#include "editing/shapes/raster/CoverageCache.h"
#include "platform/qd/QDRects.h"

namespace {

constexpr Fixed kOne = 0x10000;

UInt32* sr_linebuf = nullptr;

struct SpanContext {
    UInt32* pixels;  // the destination's first pixel
    long row_pixels;  // from one row to the next
    long origin_column, origin_row;  // of the first pixel, in the caller's buffer
    UInt32 colour;
    bool replace, mask_only;
    UInt32* row_buffer;
    long filled;  // row buffer pixels already holding the colour
    short method;
    Fixed opacity;
};

UInt32 coverage_byte(Fixed v) {
    // Coverage may stray a little outside 0 ... 1.
    v = std::clamp<Fixed>(v, 0, kOne);
    return UInt32(255 - (v >> 8)) & 0xFF;
}

void span_piece(SpanContext* k, long row, long column, long count, Fixed* coverage) {
    UInt32* dst = k->pixels + row * k->row_pixels + column;
    if (k->mask_only) {
        for (long i = 0; i < count; ++i) {
            const Fixed v = coverage[i];
            const UInt32 t = v >= kOne ? 0 : std::min(dst[i] >> 24, coverage_byte(v));
            dst[i] = (t << 24) | (dst[i] & 0x00FFFFFF);
        }
    } else if (k->replace) {
        for (long i = 0; i < count; ++i) {
            const Fixed v = coverage[i];
            dst[i] = v >= kOne ? k->colour : (coverage_byte(v) << 24) | (k->colour & 0x00FFFFFF);
        }
    } else if (k->method == 0) {
        // The normal method leaves a pixel without coverage as it is and, at full opacity,
        // writes the colour over a fully covered one: only the pixels between are mixed.
        const CPixel c{k->colour};
        const bool opaque = k->opacity == kOne;
        for (long i = 0; i < count;) {
            const Fixed v = coverage[i];
            if (v <= 0) {
                ++i;
            } else if (opaque && v == kOne) {
                dst[i++] = k->colour;
            } else {
                long j = i + 1;
                while (j < count && coverage[j] > 0 && !(opaque && coverage[j] == kOne)) ++j;
                composite_flat_color(0, k->opacity, reinterpret_cast<CPixel*>(dst + i), c,
                                     coverage + i, short(j - i));
                i = j;
            }
        }
    } else if (k->method == 8) {
        const CPixel c{k->colour};
        composite_flat_color(k->method, k->opacity, reinterpret_cast<CPixel*>(dst), c, coverage,
                             short(count));
    } else {
        UInt32* buf = k->row_buffer;
        // The colour is written only as far as the longest span so far.
        for (long i = k->filled; i < count; ++i) buf[i] = k->colour;
        k->filled = std::max(k->filled, count);
        for (long i = 0; i < count; ++i) {
            const Fixed v = std::clamp<Fixed>(coverage[i], 0, kOne);
            const Fixed e = Fixed((SInt64(v) * k->opacity) >> 16);
            const UInt32 t = e >= kOne ? 0 : UInt32(255 - (e >> 8)) & 0xFF;
            buf[i] = (t << 24) | (buf[i] & 0x00FFFFFF);
        }
        IRIP::SetCombineCoordinates(int(k->origin_column + column), int(k->origin_row + row));
        IRIP::GetFloatCombineProc()(dst, buf, short(count));
    }
}

// Spans wider than the line buffer are composited in strips of its width.
void rsscanproc(void* context, long row, long column, long count, Fixed* coverage) {
    auto* k = static_cast<SpanContext*>(context);
    while (count > 0) {
        const long n = std::min<long>(count, kShapeLineBufferPixels);
        span_piece(k, row, column, n, coverage);
        column += n;
        coverage += n;
        count -= n;
    }
}

// A replayed run of the normal method, which draws each pixel by its own coverage alone and
// leaves uncovered ones as they are: a run of one coverage is the colour written (at full
// opacity and coverage) or one mix toward it (below full opacity).
void normal_run(void* context, long row, long column, long count, const Fixed* coverage,
                Fixed value) {
    auto* k = static_cast<SpanContext*>(context);
    if (coverage) {
        // Only read there.
        rsscanproc(k, row, column, count, const_cast<Fixed*>(coverage));
        return;
    }
    if (value <= 0 || k->opacity == 0) return;
    UInt32* dst = k->pixels + row * k->row_pixels + column;
    if (k->opacity != kOne) {
        mix_row(reinterpret_cast<CPixel*>(dst), int(count), CPixel{k->colour},
                rip_scan::FixedWeight(value, k->opacity));
    } else if (value >= kOne) {
        std::fill(dst, dst + count, k->colour);
    } else {
        static std::vector<Fixed> same;
        same.assign(size_t(count), value);
        rsscanproc(k, row, column, count, same.data());
    }
}

CFixedPoint2 mapped(const COffsetAffine2D& t, const BPoint& p) {
    CFixedPoint2 q(p.x, p.y);
    t.Transform(q);
    return q;
}

void edge(const CFixedPoint2& a, const CFixedPoint2& b) {
    the_scan_converter->AddEdge(long(a.x), long(a.y), long(b.x), long(b.y));
}

bool same(const BPoint& a, const BPoint& b) { return a.x == b.x && a.y == b.y; }

void own_segments(shape* s, const COffsetAffine2D& t, long height) {
    const control_point* cp = shape_points(s);
    if (!cp || s->count <= 0) return;
    const bool open = s->flags & kShapeOpen;
    const short n = short(open ? s->count - 1 : s->count);
    for (short i = 0; i < n; ++i) {
        const control_point& p = cp[i];
        const control_point& q = cp[i + 1];
        const CFixedPoint2 a = mapped(t, p.anchor), d = mapped(t, q.anchor);
        const bool straight = (same(p.c1, p.anchor) || same(p.c1, q.anchor)) &&
                              (same(p.c2, p.anchor) || same(p.c2, q.anchor));
        if (straight) {
            edge(a, d);
            continue;
        }
        const CFixedPoint2 b = mapped(t, p.c1), c = mapped(t, p.c2);
        CBounds box;
        box.Nullify();
        for (const CFixedPoint2& x : {a, b, c, d}) box.AddPoint(x);
        CRect r;
        box.ConvertToRect(r);
        if (r.top >= height || r.bottom < 0) continue;
        bezeval({a.x, a.y}, {b.x, b.y}, {c.x, c.y}, {d.x, d.y}, 0x4000);
        const BPoint* pts = reinterpret_cast<const BPoint*>(bezarray);
        for (short j = 1; j < bezcount; ++j)
            the_scan_converter->AddEdge(long(pts[j - 1].x), long(pts[j - 1].y), long(pts[j].x),
                                        long(pts[j].y));
    }
    if (open) edge(mapped(t, cp[s->count - 1].anchor), mapped(t, cp[0].anchor));
}

void all_segments(shape* s, const COffsetAffine2D& t, long height) {
    const bool locked = lock_shape(s);
    own_segments(s, t, height);
    unlock_shape(s, locked);
    for (queue* q = s->members.next; q && q != &s->members; q = q->next)
        all_segments(member_shape(q), t, height);
}

// The converter is exact for outer contours running clockwise on screen: the edges of a fill
// running the other way go in reversed, which keeps its members' directions relative to it.
class ReversedEdges : public CScanConverterBase {
public:
    explicit ReversedEdges(CScanConverterBase* to) : to_(to) {}
    bool StartRender(bool non_zero, long width, long height) override {
        return to_->StartRender(non_zero, width, height);
    }
    bool AddEdge(long x0, long y0, long x1, long y1) override { return to_->AddEdge(x1, y1, x0, y0); }
    bool AddEdge(float x0, float y0, float x1, float y1) override {
        return to_->AddEdge(x1, y1, x0, y0);
    }
    bool Render(void* context, ScanSpanProc span) override { return to_->Render(context, span); }

private:
    CScanConverterBase* to_;
};

// The window redraws the same shapes at the same view again and again: their coverage is kept
// and replayed until the shape or the view changes, which its key then no longer matches.
CCoverageCache& screen_coverage() {
    static CCoverageCache cache;
    return cache;
}

// What the edges of the shape and its members are made from: every point record, the flags
// (open, fill rule) and what the stroke outline reads.
void key_shape(CCoverageCache::Key& key, shape* s, bool stroke) {
    const bool locked = lock_shape(s);
    const control_point* cp = shape_points(s);
    const short n = cp && s->count > 0 ? s->count : 0;
    key.push_back(UInt32(s->flags));
    key.push_back(UInt32(UInt16(n)));
    if (stroke) {
        key.push_back(UInt32(s->stroke_width));
        key.push_back(UInt32(s->miter_limit));
        key.push_back(s->join_cap);
    }
    // The closing record too: the last segment of a closed path runs to it.
    for (short i = 0; n > 0 && i <= n; ++i) {
        const control_point& p = cp[i];
        for (SInt32 v : {p.flags, p.anchor.x, p.anchor.y, p.c1.x, p.c1.y, p.c2.x, p.c2.y})
            key.push_back(UInt32(v));
    }
    unlock_shape(s, locked);
    UInt32 members = 0;
    for (queue* q = s->members.next; q && q != &s->members; q = q->next) ++members;
    key.push_back(members);
    for (queue* q = s->members.next; q && q != &s->members; q = q->next)
        key_shape(key, member_shape(q), stroke);
}

// The shape drawn through t into the buffer, clipped to clip (buffer pixels). With a cache, a
// render kept under the same key is replayed instead of converted.
void render_through(shape* s, const COffsetAffine2D& t, UInt32* pixels, short width,
                    short height, const Rect& clip, bool stroke, bool replace, bool mask_only,
                    CCoverageCache* cache = nullptr) {
    if (!s || !pixels || width <= 0 || height <= 0 || s->fill_opacity == 0) return;
    if (!sr_linebuf || !the_scan_converter || !init_bez()) return;
    const Bounds& fb = s->fixed_bounds;
    CBounds b;
    b.left = fb.min_x;
    b.top = fb.min_y;
    b.right = fb.max_x;
    b.bottom = fb.max_y;
    if (b.Null()) return;
    t.TransformBounds(&b);
    CRect r;
    b.ConvertToRect(r);
    const CRect target(std::max<SInt32>(clip.top, 0), std::max<SInt32>(clip.left, 0),
                       std::min<SInt32>(clip.bottom, height), std::min<SInt32>(clip.right, width));
    if (r.bottom <= r.top || r.right <= r.left || r.Outside(target)) return;
    r.Intersect(target);
    if (r.bottom <= r.top || r.right <= r.left) return;
    const bool non_zero = stroke || !(s->flags & kShapeEvenOdd);
    // The transform may mirror the picture, turning the outline's direction on screen.
    const bool mirrored = SInt64(t.m00) * t.m11 - SInt64(t.m01) * t.m10 < 0;
    // The stroke outline's rings come out the right way whatever the outline's direction.
    const bool reverse = !stroke && (shape_orientation(s) == 1) != mirrored;
    // Both outlines are made through t moved so that the target's top-left is (0, 0).
    COffsetAffine2D moved = t;
    moved.Translate(CFixedVector2(-SInt64(r.left) * 65536, -SInt64(r.top) * 65536));
    CCoverageCache::Key key;
    if (cache) {
        long a00, a10, a01, a11, dx, dy, sx, sy;
        moved.Fetch(&a00, &a10, &a01, &a11, &dx, &dy, &sx, &sy);
        key = {UInt32(stroke), UInt32(non_zero), UInt32(reverse), UInt32(r.right - r.left),
               UInt32(r.bottom - r.top), UInt32(a00), UInt32(a10), UInt32(a01), UInt32(a11),
               UInt32(dx), UInt32(dy), UInt32(sx), UInt32(sy)};
        key_shape(key, s, stroke);
    }
    const UInt16 opacity = stroke ? s->stroke_opacity : s->fill_opacity;
    SpanContext k{pixels + long(r.top) * width + r.left,
                  width,
                  r.left,
                  r.top,
                  stroke ? s->stroke_color : s->fill_color,
                  replace,
                  mask_only,
                  sr_linebuf,
                  0,
                  short(stroke ? (s->flags >> 26) & 0x3F : (s->flags >> 20) & 0x3F),
                  opacity == 0xFFFF ? kOne : Fixed(opacity)};
    if (cache) {
        float_combine_setup_shapes(s, stroke);
        if (k.method == 0 && !replace && !mask_only ? cache->ReplayRuns(key, &k, normal_run)
                                                    : cache->Replay(key, &k, rsscanproc))
            return;
    }
    if (!the_scan_converter->StartRender(non_zero, r.right - r.left, r.bottom - r.top)) return;
    CScanConverterBase* const converter = the_scan_converter;
    ReversedEdges reversed(converter);
    if (reverse) the_scan_converter = &reversed;
    if (stroke) OutlineSegments(s, t, r);
    else all_segments(s, moved, r.bottom - r.top);
    the_scan_converter = converter;
    if (cache) {
        cache->Render(*converter, std::move(key), &k, rsscanproc);
        return;
    }
    float_combine_setup_shapes(s, stroke);
    converter->Render(&k, rsscanproc);
}

// The compositor's form: dest holds rows × columns pixels whose first is document point (top,
// left); clip is relative to that point. The depth plane takes no shape.
void composite_render_shape(shape* s, UInt32* dest, short rows, short columns, short top,
                            short left, const Rect& clip, bool stroke, bool depth) {
    if (depth) return;
    const Rect area{short(clip.top + top), short(clip.left + left), short(clip.bottom + top),
                    short(clip.right + left)};
    render_shape(s, area, 1, dest, columns, rows, clip, stroke, false, false);
}

}  // namespace

bool init_render_shape() {
    if (!the_scan_converter) the_scan_converter = CScanConverter::Create();
    if (!sr_linebuf) sr_linebuf = new (std::nothrow) UInt32[kShapeLineBufferPixels];
    return sr_linebuf && the_scan_converter;
}

void term_render_shape() {
    forget_screen_coverage();
    delete[] sr_linebuf;
    sr_linebuf = nullptr;
}

void render_shape(shape* s, const Rect& area, short reduction, UInt32* pixels, short width,
                  short height, const Rect& destination, bool stroke, bool replace,
                  bool mask_only) {
    if (reduction < 1) return;
    const long scale = kOne / reduction;
    COffsetAffine2D t;
    t.Init(scale, 0, 0, scale,
           long(destination.left) * 65536 - long(area.left) * 65536 / reduction,
           long(destination.top) * 65536 - long(area.top) * 65536 / reduction, 0, 0);
    render_through(s, t, pixels, width, height, destination, stroke, replace, mask_only);
}

void screen_render_shape(shape* s, const COffsetAffine2D& transform, UInt32* pixels,
                         short width, short height, const Rect& destination, bool stroke) {
    COffsetAffine2D t = transform;
    t.Translate(CFixedVector2(SInt32(destination.left) * 65536, SInt32(destination.top) * 65536));
    render_through(s, t, pixels, width, height, destination, stroke, false, false,
                   &screen_coverage());
}

void forget_screen_coverage() { screen_coverage().Clear(); }

void ShapeSegments(shape* s, const COffsetAffine2D& transform, const CRect& target) {
    if (!s || !the_scan_converter || !init_bez()) return;
    COffsetAffine2D t = transform;
    t.Translate(CFixedVector2(-SInt64(target.left) * 65536, -SInt64(target.top) * 65536));
    all_segments(s, t, long(target.bottom) - target.top);
}

void tile_render_shape(shape* s, layer* l, bool stroke) {
    if (!s || !l || !l->pd.valid()) return;
    const Rect own{short(l->bounds.top - l->origin_v), short(l->bounds.left - l->origin_h),
                   short(l->bounds.bottom - l->origin_v), short(l->bounds.right - l->origin_h)};
    const UInt32 clear = 0xFF000000 | ((stroke ? s->stroke_color : s->fill_color) & 0x00FFFFFF);
    if (own.bottom > own.top && own.right > own.left) {
        for (int tr = own.top / kTileSize; tr <= (own.bottom - 1) / kTileSize; ++tr) {
            for (int tc = own.left / kTileSize; tc <= (own.right - 1) / kTileSize; ++tc) {
                const Rect tile{short(tr * kTileSize), short(tc * kTileSize),
                                short((tr + 1) * kTileSize), short((tc + 1) * kTileSize)};
                Rect meet;
                if (!SectRect(&tile, &own, &meet)) continue;
                ITile* tl = l->pd->HoldTile(tc, tr, true);
                if (!tl) return;
                UInt32* px = tl->GetData();
                std::fill(px, px + kTileSize * kTileSize, clear);
                const Rect area{short(meet.top + l->origin_v), short(meet.left + l->origin_h),
                                short(meet.bottom + l->origin_v), short(meet.right + l->origin_h)};
                const Rect inside{short(meet.top - tile.top), short(meet.left - tile.left),
                                  short(meet.bottom - tile.top), short(meet.right - tile.left)};
                render_shape(s, area, 1, px, kTileSize, kTileSize, inside, stroke, true, false);
                tl->Unpin();
            }
        }
    }
    l->selected = 0;
    l->name = s->name;
    l->opacity = stroke ? s->stroke_opacity : s->fill_opacity;
    l->layer_flags[kLayerFresh] = 1;
    // The top bytes written above are the layer's transparency: without its own mask the
    // colour would cover the layer's whole rectangle.
    l->layer_flags[kLayerOwnMaskUsed] = 1;
    l->layer_flags[kLayerOwnMaskInverted] = 0;
}

namespace {

// A layer's paths are in its own coordinates.
void move_paths(layer* l) {
    if (!l->friskets.next) return;
    long offset[2] = {-long(l->origin_h) * 65536, -long(l->origin_v) * 65536};
    translate_frisket_queue(&l->friskets, offset);
}

}  // namespace

bool rasterize_shape_into_floaters(shape* s, layer** fill, layer** stroke) {
    if (fill) *fill = nullptr;
    if (stroke) *stroke = nullptr;
    if (!s || !fill || !stroke) return false;
    const bool filled = s->flags & kShapeFilled;
    const bool stroked = (s->flags & kShapeStroked) && s->stroke_width > 0;
    if ((!filled && !stroked) || s->count == 1) return false;
    shape_bounds(s);
    const Rect r = s->bounds;
    if (r.bottom <= r.top || r.right <= r.left) return false;
    canvas* c = canvas::main_buffer;
    auto make = [&](bool for_stroke) -> layer* {
        layer* l = make_floating_picture(c, &r, 0xFF000000);
        if (!l) return nullptr;
        l->bounds = r;
        l->origin_h = short(r.left - l->data_left);
        l->origin_v = short(r.top - l->data_top);
        if (!for_stroke) orient_shape(s, 1);
        tile_render_shape(s, l, for_stroke);
        l->composite_method = short(for_stroke ? (s->flags >> 26) & 0x3F : (s->flags >> 20) & 0x3F);
        if (frisket* f = shape_to_frisket(s, for_stroke)) {
            if (!l->friskets.next) initqueue(&l->friskets);
            insqueue(l->friskets.previous, &f->link);
        }
        return l;
    };
    if (filled) {
        *fill = make(false);
        if (*fill) move_paths(*fill);
        if (!*fill) return false;
    }
    if (stroked) {
        *stroke = make(true);
        if (*stroke) move_paths(*stroke);
        if (!*stroke) return false;
    }
    return true;
}

namespace {

// The fill and the stroke above it laid into one layer through a group of their own, which
// goes with them; null when memory runs out.
layer* merged_layer(layer* fill, layer* stroke) {
    cruiser_group* g = make_empty_cruiser_group(nullptr, TKVStringUTF8());
    if (!g) return nullptr;
    insqueue(g->children.previous, &fill->link);
    insqueue(g->children.previous, &stroke->link);
    layer* merged = flatten_group(g);
    remqueue(&fill->link);
    remqueue(&stroke->link);
    dispose_cruiser(g);
    return merged;
}

}  // namespace

bool shape_to_floater(shape* s) {
    canvas* c = canvas::main_buffer;
    if (!s || !c || !s->link.next) return false;
    const bool filled = s->flags & kShapeFilled;
    const bool stroked = (s->flags & kShapeStroked) && s->stroke_width > 0;
    if ((!filled && !stroked) || s->count <= 1) return false;
    inval_shape_with_wings(s);
    layer *fill = nullptr, *stroke = nullptr;
    const bool made = rasterize_shape_into_floaters(s, &fill, &stroke);
    layer* result = made ? (fill && stroke ? merged_layer(fill, stroke) : fill ? fill : stroke) : nullptr;
    if (fill && stroke)
        for (layer* l : {fill, stroke}) dispose_picture_scrap(l);
    if (!result) {
        if (!made)
            for (layer* l : {fill, stroke})
                if (l) dispose_picture_scrap(l);
        return false;
    }
    layer_mask* mask = s->mask;
    s->mask = nullptr;
    // The shape's rendering through its mask is of no use to the shape kept for undo.
    s->DestroyLMCache();
    const bool was_selected = s->selected;
    result->name = s->name;
    insqueue(&s->link, &result->link);
    add_undo_insert(result, c, c);
    Rect area = result->bounds;
    inval_picture_rect(c, &area);
    if (!add_undo_delete(s, nullptr)) {
        remqueue(&s->link);
        dispose_cruiser(s);
    }
    result->mask = mask;
    result->SetCacheDirty(true);
    if (was_selected) {
        result->selected = 1;
        set_floating_picture(c, result);
    }
    return true;
}

void install_shape_composite_services(CompositeServices& s) {
    s.render_shape = composite_render_shape;
    s.rasterize_shape_into_floaters = rasterize_shape_into_floaters;
    s.inval_shape_with_wings = inval_shape_with_wings;
    s.screen_render_shape = [](shape* sh, const COffsetAffine2D& t, UInt32* band, short rows,
                               short columns, const Rect& clip, bool stroke) {
        screen_render_shape(sh, t, band, columns, rows, clip, stroke);
    };
}
