/*
 * Builds, draws and exchanges layers whose pixels are a transformed view of a source picture or
 * pyramid. The transform's forward matrix gives the layer's extents and outline path, its backward
 * matrix the source position of a layer pixel, so whoever changes the forward entries must run
 * compute_backwards before rendering. create_reference sizes a layer and takes its hold on the
 * source, render_reference fills the pixels, and redo_reference replaces the surfaces after a
 * change of transform. floater_to_reference and reference_to_floater exchange an ordinary layer
 * for a reference layer and back within one undo step, handing the layer mask along.
 */
#include "editing/transform/ReferenceLayers.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "editing/resample/PictureSampling.h"
#include "editing/transform/Pyramid.h"
#include "core/FixedMath.h"
#include "document/layers/Duplicate.h"
#include "document/undo/UndoChanges.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoStore.h"
#include "editing/selection/Frisket.h"
#include "editing/selection/PathEntry.h"
#include "editing/selection/PathTransforms.h"
#include "editing/transform/PlaceImage.h"
#include "platform/core/FixMath.h"
#include "platform/system/Sound.h"
#include "scripts/tokens/TokenWriter.h"

namespace {

constexpr double kOne = 65536.0;
constexpr UInt32 kClear = 0xFF000000;

// A product of 16.16 values in double precision, scaled back and truncated toward zero. It is
// kept wide: a large source far out maps past what 16.16 holds, which the bounds then refuse.
long mul(double a, double b) { return long(a * b / kOne); }

// Multiplies the offset from the `from` point by a matrix stored row by row, then adds the `to`
// point. Both offsets are saved first because p is overwritten in place. The same routine serves
// both directions, with matrix and points exchanged.
void map(const SInt32* m, SInt32 from_x, SInt32 from_y, SInt32 to_x, SInt32 to_y, long* p) {
    const double dx = double(p[0] - from_x), dy = double(p[1] - from_y);
    p[0] = mul(m[0], dx) + mul(m[1], dy) + to_x;
    p[1] = mul(m[2], dx) + mul(m[3], dy) + to_y;
}

// A 16.16 value, when the number is one.
bool fixed_of(double v, SInt32& out) {
    // The limits are open by one unit because the cast truncates toward zero: 2147483647.9 still
    // becomes INT32_MAX. NaN fails the comparison and is refused.
    if (!(v > double(INT32_MIN) - 1.0 && v < double(INT32_MAX) + 1.0)) return false;
    out = SInt32(v);
    return true;
}

void set_cursor(int id) {
    if (document_services().set_cursor) document_services().set_cursor(id);
}

// The source picture: the picture itself, or level 0 of the pyramid.
picture* full_source(const layer& l) {
    if (l.ref_kind == kRefPicture) return l.ref_picture;
    if (l.ref_kind == kRefPyramid && l.ref_pyramid) return l.ref_pyramid->levels[0];
    return nullptr;
}

Rect source_rect(const layer& l) {
    picture* p = full_source(l);
    return p ? p->bounds : Rect{0, 0, 0, 0};
}

// The extents may reach past what a 16-bit rectangle holds.
bool fits(const long e[4]) {
    // The upper limit leaves room for bounds_from_extents, which adds 0xFFFF to round the far
    // edges up: the largest extent accepted rounds to exactly 32767.
    const long low = long(SHRT_MIN) << 16, high = long(SHRT_MAX) << 16;
    for (int i = 0; i < 4; ++i)
        if (e[i] < low || e[i] > high - 0xFFFF) return false;
    return true;
}

}  // namespace

// Picks the level to sample and converts the matrices in t to it. l1 and l2 are the column
// lengths, the canvas pixels that one source pixel spans along each axis. Levels are passed while
// both are below 1, then one is given back: with enough levels, 0.3 grows to 0.6 and 1.2 at k = 2,
// and the result is level 1 drawn at 0.6, so the level is reduced and not enlarged.
int pyramid_level_for(const pyramid& p, ref_trans& t) {
    SInt32* v = t.v;
    double l1 = std::hypot(double(v[kRefForwardsXX]), double(v[kRefForwardsYX])) / kOne;
    double l2 = std::hypot(double(v[kRefForwardsXY]), double(v[kRefForwardsYY])) / kOne;
    // Going one level down doubles the forward entries and halves the backward ones, since a level
    // pixel covers two pixels of the level above. The source and destination points stay in level
    // 0 units, so the changed t is good for steps between pixels but not for mapping positions.
    auto scale = [v](bool down) {
        for (int i = kRefForwardsXX; i <= kRefForwardsYY; ++i) v[i] = down ? v[i] >> 1 : v[i] * 2;
        for (int i = kRefBackwardsXX; i <= kRefBackwardsYY; ++i)
            v[i] = down ? v[i] * 2 : v[i] >> 1;
    };
    int k = 0;
    while (!(l1 >= 1.0 || l2 >= 1.0 || k >= p.level_count - 1)) {
        scale(false);
        l1 *= 2;
        l2 *= 2;
        ++k;
    }
    if (k > 0) {
        scale(true);
        --k;
    }
    return k;
}

void reference_to_instance(const ref_trans& t, long* p) {
    map(&t.v[kRefForwardsXX], t.v[kRefSourceX], t.v[kRefSourceY], t.v[kRefDestX], t.v[kRefDestY],
        p);
}

void instance_to_reference(const ref_trans& t, long* p) {
    map(&t.v[kRefBackwardsXX], t.v[kRefDestX], t.v[kRefDestY], t.v[kRefSourceX], t.v[kRefSourceY],
        p);
}

void ref_extents(const Rect& r, const ref_trans& t, long out[4]) {
    const long corners[4][2] = {{r.left, r.top}, {r.right, r.top}, {r.left, r.bottom},
                                {r.right, r.bottom}};
    // A rotated or skewed box can have its extremes at any corner, so all four are mapped; the
    // first one seeds the minima and maxima.
    for (int i = 0; i < 4; ++i) {
        long p[2] = {corners[i][0] * 65536L, corners[i][1] * 65536L};
        reference_to_instance(t, p);
        if (i == 0 || p[0] < out[0]) out[0] = p[0];
        if (i == 0 || p[1] < out[1]) out[1] = p[1];
        if (i == 0 || p[0] > out[2]) out[2] = p[0];
        if (i == 0 || p[1] > out[3]) out[3] = p[1];
    }
}

// Rounds the near edges down and the far edges up, so partly covered pixels are inside: 10.25 to
// 20.25 becomes 10 to 21. The extents must have passed fits, or the casts to short would lose
// bits.
Rect bounds_from_extents(const long e[4]) {
    return Rect{short(e[1] >> 16), short(e[0] >> 16), short((e[3] + 0xFFFF) >> 16),
                short((e[2] + 0xFFFF) >> 16)};
}

// Inverts the forward matrix into the backward entries. At 50 % both diagonal entries are 32768,
// det is 16384, and 32768 / 16384 * 65536 gives 131072, or 2.0. Where there is no usable inverse,
// the backward entries stay as they were.
void compute_backwards(ref_trans& t) {
    SInt32* v = t.v;
    // The products are kept exact: truncated, a matrix at 1 % (655 / 65536) would have a
    // determinant of 6 units instead of 6.55 and an inverse 9 % too large.
    const double det = (double(v[kRefForwardsXX]) * v[kRefForwardsYY] -
                        double(v[kRefForwardsXY]) * v[kRefForwardsYX]) /
                       kOne;
    if (det == 0) return;
    // An inverse too large for 16.16 is kept out like a singular one.
    SInt32 b[4];
    if (!fixed_of(v[kRefForwardsYY] / det * kOne, b[0]) ||
        !fixed_of(-(v[kRefForwardsXY] / det * kOne), b[1]) ||
        !fixed_of(-(v[kRefForwardsYX] / det * kOne), b[2]) ||
        !fixed_of(v[kRefForwardsXX] / det * kOne, b[3]))
        return;
    // Copied only after all four have passed, so the backward matrix is never half new.
    std::copy(b, b + 4, &v[kRefBackwardsXX]);
}

// The returns of null all come before the mask is moved or a count is taken, so a caller that gets
// null still has its source as it was.
layer* create_reference(picture* source, pyramid* pyr, const ref_trans& t, bool retain_mask,
                        bool build_pyramid) {
    picture* full = source ? source : pyr ? pyr->levels[0] : nullptr;
    if (!full) return nullptr;
    long e[4];
    ref_extents(full->bounds, t, e);
    if (!fits(e)) return nullptr;
    const Rect bounds = bounds_from_extents(e);
    layer* l = make_floating_picture(canvas::main_buffer, &bounds, kClear);
    if (!l) return nullptr;
    // The layer mask moves to the layer, so that one owner frees it.
    l->mask = full->mask;
    full->mask = nullptr;
    // Chosen so that a canvas position less the origin is a position in the layer's surface:
    // bounds.left maps to data_left. render_reference and the outline paths rely on this.
    l->origin_h = short(bounds.left - l->data_left);
    l->origin_v = short(bounds.top - l->data_top);
    l->bounds = bounds;
    l->ref_transform = t;
    // A pyramid that cannot be built is no failure: the layer falls back to the pyramid passed in,
    // or else to the plain picture. A built one arrives with its single count, which the layer
    // takes over, so none is added.
    pyramid* built = build_pyramid && source ? multi_res_image(source) : nullptr;
    if (built) {
        // The pyramid counts its level 0, the source.
        l->ref_kind = kRefPyramid;
        l->ref_pyramid = built;
    } else if (pyr) {
        // A layer of a pyramid holds a count on the pyramid alone, which frees its source.
        l->ref_kind = kRefPyramid;
        l->ref_pyramid = pyr;
        ++pyr->reference_count;
    } else {
        l->ref_kind = kRefPicture;
        l->ref_picture = source;
        ++source->use_count;
    }
    // The depth surface has to exist before rendering, which fills the depth plane only where both
    // layer and source have one.
    if (full->dd.valid() && document_services().create_impasto_db)
        document_services().create_impasto_db(l);
    // Retain mask and quality are set ahead of the first rendering, because render_reference
    // refuses a quality that is neither nearest nor interpolated.
    ref_retain_mask(*l) = retain_mask ? 1 : 0;
    ref_render_quality(*l) = kRenderNearest;
    l->layer_flags[kLayerOwnMaskUsed] = 1;
    render_reference(l);
    return l;
}

// Walks the layer row by row and asks the backward matrix where each pixel comes from, so the
// result has no holes at any scale or angle. True also for empty bounds, where there is nothing to
// draw; false when the source, its pixels or the row buffers are not to be had.
bool render_reference(layer* l) {
    if (!l || l->ref_kind == kRefNone) return false;
    set_cursor(4);
    // The destructor puts the cursor back on every way out, early returns included.
    struct Arrow {
        ~Arrow() { set_cursor(-1); }
    } arrow;
    const short quality = ref_render_quality(*l);
    if (!l->pd.valid()) return false;
    if (quality != kRenderNearest && quality != kRenderInterpolated) return false;
    // A copy, because pyramid_level_for rescales the matrices for the chosen level while the layer
    // must keep its transform for level 0.
    ref_trans t = l->ref_transform;
    picture* src = nullptr;
    int level = 0;
    if (l->ref_kind == kRefPicture) {
        src = l->ref_picture;
    } else if (l->ref_pyramid) {
        level = pyramid_level_for(*l->ref_pyramid, t);
        src = l->ref_pyramid->levels[level];
    }
    if (!src || !src->pd.valid()) return false;
    const Rect& b = l->bounds;
    const int count = b.right - b.left;
    if (count <= 0 || b.bottom <= b.top) return true;
    std::vector<UInt32> row, run;
    try {
        row.resize(size_t(count));
        run.resize(size_t(src->width > 0 ? src->width : 1));
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The start in level 0, less its offset, then carried down to the level: its steps are
    // already halved, and so is the start, so that a source origin that is not 0 still lands.
    long start[2] = {long(b.left) << 16, long(b.top) << 16};
    // Mapped with the layer's own transform and not with t, whose matrix may already belong to a
    // smaller level while its source point does not.
    instance_to_reference(l->ref_transform, start);
    picture* base = full_source(*l);
    start[0] -= long(base->origin_h) << 16;
    start[1] -= long(base->origin_v) << 16;
    start[0] >>= level;
    start[1] >>= level;
    // The interpolating samplers take positions measured to pixel centres, half a pixel on from
    // the corner positions used here; pyr_get_tmap adds the same half.
    if (quality == kRenderInterpolated) {
        start[0] += 0x8000;
        start[1] += 0x8000;
    }
    // The colour plane, then the depth plane where both have one, row by row.
    short y_row = b.top;
    const bool depth = l->dd.valid() && src->dd.valid();
    const long w = src->width, h = src->height;
    const long wf = w << 16, hf = h << 16;
    auto render_row = [&](long x0, long y0, bool depth_plane) {
        IPictureDatabase* db = depth_plane ? src->dd : src->pd;
        // Pixels that fall beside the source take the constant value of the plane being read, so
        // colour and depth each get their own.
        const UInt32 outside = db->GetConstValue();
        // With no YX term the source y does not change along a row, as in a layer that is only
        // scaled or moved.
        if (quality == kRenderNearest && t.v[kRefBackwardsYX] == 0) {
            // The row keeps one source row: the span it samples is read as one run, not a
            // pixel at a time, and each column takes the pixel the rule below gives it.
            const long py = (y0 + 0x8000) >> 16, step = t.v[kRefBackwardsXX];
            // The source position of the last column. Starting at 1.0 with a step of 2.0, four
            // columns end at 7.0; pixels 1 to 7 are read once and columns take 1, 3, 5 and 7 from
            // the run.
            const long last = x0 + step * long(count - 1);
            // A mirrored layer has a negative step, so either end may be the lower one. Clipping
            // to the source's width keeps the run within its buffer, which holds one source row.
            const long lo = std::max(0L, (std::min(x0, last) + 0x8000) >> 16);
            const long hi = std::min(w - 1, (std::max(x0, last) + 0x8000) >> 16);
            std::fill(row.begin(), row.end(), outside);
            // When the span lies wholly beside the source, lo exceeds hi and the row keeps its
            // outside value.
            if (y0 >= 0 && py < h && lo <= hi) {
                RIP_pb_get(db, short(py), short(lo), short(hi - lo + 1), run.data());
                for (int i = 0; i < count; ++i, x0 += step) {
                    const long px = (x0 + 0x8000) >> 16;
                    if (x0 >= 0 && px < w) row[size_t(i)] = run[size_t(px - lo)];
                }
            }
            RIP_pb_put(depth_plane ? l->dd : l->pd, short(y_row - l->origin_v), short(b.left - l->origin_h),
                       short(count), row.data());
            return;
        }
        // In a rotated or skewed layer each column may fall in another source row, so both
        // coordinates advance and are tested for every pixel.
        for (int i = 0; i < count; ++i) {
            UInt32 pixel = outside;
            if (quality == kRenderNearest) {
                const long px = (x0 + 0x8000) >> 16, py = (y0 + 0x8000) >> 16;
                if (x0 >= 0 && y0 >= 0 && px < w && py < h)
                    RIP_pb_get(db, short(py), short(px), 1, &pixel);
            } else if (x0 >= 0 && y0 >= 0 && x0 < wf && y0 < hf) {
                pixel = depth_plane ? pb_get_tmap_dd(src, x0, y0) : pb_get_tmap_alpha(src, x0, y0);
            }
            row[size_t(i)] = pixel;
            x0 += t.v[kRefBackwardsXX];
            y0 += t.v[kRefBackwardsYX];
        }
        RIP_pb_put(depth_plane ? l->dd : l->pd, short(y_row - l->origin_v),
                   short(b.left - l->origin_h), short(count), row.data());
    };
    // render_row gets the start by value, so its steps along the columns leave it alone. Colour
    // and depth thus sample the same positions, and the next row starts one XY, YY step further
    // on.
    for (y_row = b.top; y_row < b.bottom; ++y_row) {
        render_row(start[0], start[1], false);
        if (depth) render_row(start[0], start[1], true);
        start[0] += t.v[kRefBackwardsXY];
        start[1] += t.v[kRefBackwardsYY];
    }
    return true;
}

// Gives the layer new surfaces that fit its present transform, then draws them and the outline
// path again. The new surfaces, depth included, are made before the layer is touched: if one
// cannot be had or the extents are out of range, it beeps and the layer keeps its old pixels and
// bounds.
void redo_reference(layer* l) {
    if (!l || l->ref_kind == kRefNone) return;
    long e[4];
    ref_extents(source_rect(*l), l->ref_transform, e);
    layer* fresh = fits(e) ? [&] {
        const Rect b = bounds_from_extents(e);
        return make_floating_picture(canvas::main_buffer, &b, kClear);
    }() : nullptr;
    const bool depth = l->dd.valid();
    if (fresh && depth &&
        !(document_services().create_impasto_db && document_services().create_impasto_db(fresh))) {
        dispose_picture_scrap(fresh);
        fresh = nullptr;
    }
    if (!fresh) {
        SysBeep(1);
        return;
    }
    const Rect bounds = bounds_from_extents(e);
    std::swap(l->pd, fresh->pd);
    // The swap carries the owner pointers across with the surfaces, so each is set back to the
    // layer that now holds it.
    l->pd.owner = l;
    fresh->pd.owner = fresh;
    if (depth) {
        std::swap(l->dd, fresh->dd);
        l->dd.owner = l;
        fresh->dd.owner = fresh;
    }
    l->height = fresh->height;
    l->width = fresh->width;
    l->data_left = fresh->data_left;
    l->data_top = fresh->data_top;
    // After the swap this frees the old surfaces. The sizes and data offsets must be copied out of
    // it first.
    dispose_picture_scrap(fresh);
    l->origin_h = short(bounds.left - l->data_left);
    l->origin_v = short(bounds.top - l->data_top);
    l->bounds = bounds;
    render_reference(l);
    // Comes after the origin is set, since path points are stored relative to it.
    compute_reference_frisket(l);
}

// ---- the readable form

namespace {

constexpr double kFract = 1073741824.0;  // 2^30
constexpr Fixed kQuarterTurn = kFixedPiOver2;

// An angle brought into −π … π.
Fixed normal_angle(Fixed a) {
    while (a > kFixedPi) a -= kFixedTwoPi;
    while (a < -kFixedPi) a += kFixedTwoPi;
    return a;
}

}  // namespace

// Splits the forward matrix into angle, two scales and slant. The first column gives the angle and
// horizontal scale; the vertical scale is the part of the second column at right angles to the
// first, and the slant is how far that column leans from the right angle. Columns (2, 0) and (0.5,
// 1) give scales 2 and 1 and a slant of about -26.6 degrees.
void transform_to_standard_xform(const ref_trans& t, standard_xform& out) {
    const SInt32 xx = t.v[kRefForwardsXX], xy = t.v[kRefForwardsXY];
    const SInt32 yx = t.v[kRefForwardsYX], yy = t.v[kRefForwardsYY];
    const Fixed x_angle = FixATan2(xx, yx);
    out.angle = -x_angle;
    out.h_scale = FixedVectorLength(xx, yx);
    // With a first column of zero there is no direction to measure against, so the second column's
    // plain length is the vertical scale and the slant is zero.
    if (out.h_scale == 0) {
        out.v_scale = FixedVectorLength(xy, yy);
        out.slant = 0;
        return;
    }
    const double c = double(long(xx / double(out.h_scale) * kFract));
    const double sn = double(long(yx / double(out.h_scale) * kFract));
    out.v_scale = SInt32(long(xy * -sn / kFract) + long(yy * c / kFract));
    // Subtracting the angles can leave the range of one turn, so the result is brought back to it.
    out.slant = normal_angle(FixATan2(xy, yy) - x_angle - kQuarterTurn);
}

// The reverse of transform_to_standard_xform. It sets only the matrices and leaves the source and
// destination points alone; when it returns false, t has not been changed at all.
bool standard_xform_to_transform(const standard_xform& in, ref_trans& t) {
    const Fract cos_slant = FracCos(in.slant);
    if (cos_slant == 0) return false;
    const Fixed a = -in.angle;
    const Fixed b = in.slant + a + kQuarterTurn;
    SInt32* v = t.v;
    const SInt32 xx = SInt32(long(double(in.h_scale) * FracCos(a) / kFract));
    const SInt32 yx = SInt32(long(double(in.h_scale) * FracSin(a) / kFract));
    // The vertical scale is a height at right angles to the x axis, so the slanted column must be
    // longer by 1 / cos(slant). For scale 1 and a slant of -26.6 degrees the column points along
    // 63.4 degrees and comes back as (0.5, 1).
    const long across = long(double(in.v_scale) * FracCos(b) / kFract);
    const long down = long(double(in.v_scale) * FracSin(b) / kFract);
    // Near a right angle the y axis runs off what 16.16 holds: no such matrix.
    SInt32 xy = 0, yy = 0;
    if (!fixed_of(across / double(cos_slant) * kFract, xy) ||
        !fixed_of(down / double(cos_slant) * kFract, yy))
        return false;
    v[kRefForwardsXX] = xx;
    v[kRefForwardsYX] = yx;
    v[kRefForwardsXY] = xy;
    v[kRefForwardsYY] = yy;
    compute_backwards(t);
    return true;
}

// ---- outline paths

namespace {

// The transform and layer that tr_point maps with, for one outline transformation.
const ref_trans* g_path_transform = nullptr;
// process_frisket takes a plain function without a context argument, so the transform and layer
// reach tr_point through these two. They are set only during transform_frisket_queue, which
// therefore cannot be nested.
picture* g_path_layer = nullptr;

// Maps a path point from source to canvas coordinates, then makes it relative to the layer's
// origin.
void tr_point(long* point) {
    reference_to_instance(*g_path_transform, point);
    point[0] -= long(g_path_layer->origin_h) << 16;
    point[1] -= long(g_path_layer->origin_v) << 16;
}

void free_paths(picture* p) {
    // A queue that was never set up has a null link; it is made an empty ring before it is freed.
    if (!p->friskets.next) initqueue(&p->friskets);
    free_frisket_queue(&p->friskets);
}

}  // namespace

// Transforms the paths in place, so running it twice on one queue would apply the transform twice.
// The layer's origin must be up to date beforehand.
void transform_frisket_queue(picture* p, queue* paths, const ref_trans& t) {
    if (!p || !paths || !paths->next) return;
    g_path_transform = &t;
    g_path_layer = p;
    for (queue* q = paths->next; q != paths; q = q->next) {
        frisket* f = frisket_of(q);
        process_frisket(f, tr_point);
        // Bounds are taken again because they still describe the points before the move.
        frisket_bounds(f);
    }
    g_path_transform = nullptr;
    g_path_layer = nullptr;
}

// Replaces the layer's paths. With the mask retained and a plain picture as source, they are
// transformed copies of the source's paths, or none when the source has none; otherwise a single
// four-sided path follows the outline of the transformed picture.
void compute_reference_frisket(layer* l) {
    if (!l) return;
    free_paths(l);
    if (l->ref_kind == kRefNone) return;
    if (ref_retain_mask(*l) && l->ref_kind == kRefPicture && l->ref_picture) {
        picture* src = l->ref_picture;
        if (!src->friskets.next || emptyqueue(&src->friskets)) return;
        if (!copy_frisket_queue(&l->friskets, &src->friskets)) return;
        transform_frisket_queue(l, &l->friskets, l->ref_transform);
        return;
    }
    const picture* src = full_source(*l);
    if (!src) return;
    const long w = long(src->width) << 16, h = long(src->height) << 16;
    // Listed round the box, unlike the corners in ref_extents, because the polygon joins them in
    // this order and would otherwise cross itself.
    const long corners[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    BPoint pts[4];
    for (int i = 0; i < 4; ++i) {
        long p[2] = {corners[i][0], corners[i][1]};
        reference_to_instance(l->ref_transform, p);
        pts[i] = BPoint{SInt32(p[0] - (long(l->origin_h) << 16)),
                        SInt32(p[1] - (long(l->origin_v) << 16))};
    }
    frisket* f = make_polygon_frisket(pts, 4);
    if (!f) return;
    f->flags = kFrisketRendered | kFrisketSelected;
    next_frisket_name(f->name);
    // Inserting after the head's previous link puts the path at the end of the queue.
    insqueue(l->friskets.previous, &f->link);
}

// ---- free and commit transform

namespace {

void record_step(short token) {
    const token_writer w{nullptr};
    w.header(token, 0);
}

}  // namespace

void make_reference_current(canvas* doc, layer* l) {
    // The former selection is cleared first, so that when l already is the floating picture it
    // still ends up selected.
    if (doc->floating_picture) doc->floating_picture->selected = 0;
    l->selected = 1;
    set_active_cruiser(l);
    doc->mask_used = 1;
    doc->mask_inverted = 0;
    doc->changed = true;
    Rect area = l->bounds;
    inval_picture_rect(doc, &area);
}

// Replaces the current picture layer by a reference layer that uses it as its source. Refusals up
// to the opening of the undo step change no stack order and leave no step open; after that, every
// way out closes it with done_with_undo.
bool floater_to_reference() {
    canvas* doc = canvas::main_buffer;
    auto* old = doc ? dynamic_cast<layer*>(doc->floating_picture) : nullptr;
    if (!old || old->kind != kCruiserPicture || old->ref_kind != kRefNone || !old->link.next)
        return false;
    // The reference layer is rendered from the layer's pixels alone: wet paint left on it would
    // vanish from view, and from the pixels a commit gives.
    if (place_services().dry_wet_paint && !place_services().dry_wet_paint(old)) return false;
    if (!init_operations_undo(kFreeTransformToken, doc)) return false;
    // The undo step holds the old layer from here on, the stack no longer does.
    if (old->use_count < 1) old->use_count = 1;
    // Remembered while the layer is still linked: both the new layer and, on failure, the old one
    // are inserted after this neighbour.
    queue* below = old->link.previous;
    if (!add_undo_delete(old, nullptr)) {
        done_with_undo();
        return false;
    }
    old->selected = 0;
    recompute_mask_bounds(old, true);
    ref_trans t{};
    // Source and destination points are the same and the matrix is 1, so every point maps to
    // itself and the new layer first appears exactly where the old one was.
    t.v[kRefSourceX] = t.v[kRefDestX] = SInt32(old->bounds.left) << 16;
    t.v[kRefSourceY] = t.v[kRefDestY] = SInt32(old->bounds.top) << 16;
    t.v[kRefForwardsXX] = t.v[kRefForwardsYY] = 0x10000;
    compute_backwards(t);
    layer* l = create_reference(old, nullptr, t, old->layer_flags[kLayerOwnMaskUsed] != 0, false);
    if (!l) {
        // Nothing changed: the old layer goes back where it was.
        undo_stack_entry* e = newest_entry(&doc->undo_queue);
        // The deletion recorded a moment ago is the last entry of the step. It is taken out and
        // disposed of before the layer is linked again, or undo would put back a layer that is
        // already in the stack.
        if (e && e->swaps.next && !emptyqueue(&e->swaps)) {
            queue* q = e->swaps.previous;
            remqueue(q);
            dispose_undo_swap(e, reinterpret_cast<undo_swap*>(q));
        }
        insqueue(below, &old->link);
        done_with_undo();
        SysBeep(1);
        return false;
    }
    insqueue(below, &l->link);
    add_undo_insert(l, doc, doc);
    // create_reference knows only pixels, mask and geometry, so the name, compositing, opacity,
    // mask inversion and the hidden and locked flags are carried over here.
    l->name = old->name;
    l->composite_method = old->composite_method;
    l->composite_depth = old->composite_depth;
    l->opacity = old->opacity;
    l->layer_flags[kLayerOwnMaskInverted] = old->layer_flags[kLayerOwnMaskInverted];
    l->flags |= old->flags & (kCruiserHidden | kCruiserLocked);
    compute_reference_frisket(l);
    done_with_undo();
    make_reference_current(doc, l);
    record_step(kFreeTransformToken);
    if (place_services().set_tool) place_services().set_tool(2);
    if (place_services().layers_changed) place_services().layers_changed();
    return true;
}

// Commits a reference layer: a duplicate is rendered at the better quality and made an ordinary
// layer, while the reference layer itself goes to the undo step with its source still attached.
bool reference_to_floater(layer* l) {
    canvas* doc = canvas::main_buffer;
    if (!doc || !l || l->kind != kCruiserPicture || l->ref_kind == kRefNone || !l->link.next)
        return false;
    // Copied before the undo step opens, so a failure here has no step to close.
    auto* dup = dynamic_cast<layer*>(duplicate_cruiser(l, nullptr));
    if (!dup) {
        if (dup) dispose_cruiser(dup);
        return false;
    }
    if (!init_operations_undo(kCommitTransformToken, doc)) {
        dispose_cruiser(dup);
        return false;
    }
    // The layer mask moves to the committed layer (any copy of it goes), as it moved to the
    // reference layer: one owner, which undo exchanges.
    if (dup->mask && document_services().dispose_layer_mask)
        document_services().dispose_layer_mask(dup);
    // Only an empty slot is filled. If the duplicate still has a mask of its own, the reference
    // layer keeps its mask and no pointer is overwritten.
    if (!dup->mask) {
        dup->mask = l->mask;
        l->mask = nullptr;
    }
    // Needs the reference layer still in the stack, since the duplicate goes in right after it;
    // the deletion is recorded afterwards.
    insqueue(&l->link, &dup->link);
    add_undo_insert(dup, doc, doc);
    if (l->use_count < 1) l->use_count = 1;
    add_undo_delete(l, nullptr);
    // Set ahead of redo_reference, which renders with the quality stored on the layer. Reference
    // layers are made with nearest sampling; the committed pixels are interpolated.
    ref_render_quality(*dup) = kRenderInterpolated;
    redo_reference(dup);
    // The committed layer gives back its count on the source: its pixels are its own now.
    if (dup->ref_kind == kRefPicture && dup->ref_picture) dispose_picture(dup->ref_picture);
    if (dup->ref_kind == kRefPyramid && dup->ref_pyramid) dispose_pyramid(dup->ref_pyramid);
    // Cleared after the release so that it cannot happen twice; with the kind set to none,
    // render_reference and redo_reference pass the layer over.
    dup->ref_picture = nullptr;
    dup->ref_pyramid = nullptr;
    dup->ref_kind = kRefNone;
    // redo_reference gave the duplicate an outline path while it was still a reference layer; an
    // ordinary layer does not keep it.
    free_paths(dup);
    recompute_mask_bounds(dup, true);
    if (dup->mask && document_services().layer_mask_cover_oversize)
        document_services().layer_mask_cover_oversize(dup, doc->bounds, false);
    done_with_undo();
    make_reference_current(doc, dup);
    record_step(kCommitTransformToken);
    if (place_services().layers_changed) place_services().layers_changed();
    return true;
}
