/*
 * Scales the selected layers by two percentages, or warps the current image layer or the selected
 * shapes onto four given corners. The script handlers turn these settings from text to token and
 * back, and call perform_scale or perform_distort on playback. An image is resampled into a new
 * layer that replace_layer swaps for the old one; shapes have their points moved in place by
 * callbacks that read file-wide variables, set just before the walk. In a distortion,
 * calculate_quad must run first: points and paths use its forward map, pixels and masks its
 * inverse.
 */
#include "editing/transform/ScaleDistort.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <new>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Threads/WorkerTeam.h"
#include "LumivarRIPLib/Source/Tiles/TileGeometry.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/layers/CruiserIterator.h"
#include "document/layers/Grouping.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoChanges.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoStore.h"
#include "editing/resample/PictureSampling.h"
#include "editing/resample/ResampleKernels.h"
#include "editing/selection/Frisket.h"
#include "editing/selection/PathTransforms.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/selection/SelectionState.h"
#include "editing/shapes/ShapeGeometry.h"
#include "editing/transform/Distortion.h"
#include "editing/transform/GroupQueries.h"
#include "editing/transform/PlaceImage.h"
#include "editing/transform/ResizeImage.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/playback/PlaybackTransforms.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/ScriptTokens.h"
#include "scripts/tokens/TokenWriter.h"

namespace {

constexpr short kTooLargeAlert = 20, kResampleAlert = 11, kMemoryAlert = 249;
constexpr short kMessagesList = 1, kDistortTitle = 155, kScaleTitle = 189;
constexpr short kCornerLabel = 74, kRectLabel = 82, kOversampledLabel = 86, kXScaleLabel = 252,
                kYScaleLabel = 253;
constexpr short kLayerTool = 2;
constexpr SInt32 kScaleLength = 16, kDistortLength = 418;
// Just under 32768, so that a coordinate within it survives to_fixed unclamped: 32767.99998 x
// 65536 + 0.5 truncates to 2,147,483,647, the largest SInt32.
constexpr double kLargestFixed = 32767.99998;

const DocumentServices& dsvc() { return document_services(); }

void stop_alert(short n) {
    if (dsvc().stop_alert) dsvc().stop_alert(n);
}

// A point mapped far off (or not at all, by a degenerate map) stays at the edge of 16.16.
SInt32 to_fixed(double v) {
    // Adding 0.5 before truncating rounds a positive value to the nearest 1/65536; 1.5 gives
    // 98304.
    const double f = std::trunc(v * 65536.0 + 0.5);
    // NaN is answered first because std::clamp would pass it through, and converting it to an
    // integer is undefined. Infinities are caught by the clamp and end at one of its limits.
    return std::isnan(f) ? 0 : SInt32(std::clamp(f, -2147483648.0, 2147483647.0));
}

// A null pointer counts as no image, so callers may test a layer they have not checked.
bool is_image(const cruiser* c) {
    return c && (c->kind == kCruiserPicture || c->kind == kCruiserWatercolor);
}

void start_progress(short title) {
    unsigned char text[256] = {0};
    if (dsvc().get_index_string) dsvc().get_index_string(text, kMessagesList, title);
    if (dsvc().wk_start) dsvc().wk_start(text);
}
void end_progress() {
    if (dsvc().wk_done) dsvc().wk_done();
}

void redraw(canvas* doc) {
    doc->Invalidate();
    if (dsvc().invalidate_view) dsvc().invalidate_view(doc, nullptr);
}

// The selected layers as the selection walk gives them, gathered first: the commands replace them.
std::vector<cruiser*> gathered;
// The lambda captures nothing, so it hands its finds over through the file-wide vector. Callers
// get a copy, which stays as it is when layers are replaced or the walk is made again.
std::vector<cruiser*> selected_layers() {
    gathered.clear();
    for_all_selected_floaters([](cruiser* c) { gathered.push_back(c); });
    return gathered;
}

// Copies the pointers out of the group's ring, since scale_cruiser relinks the members while it
// goes through them. The result is empty for anything but a group, and for a group whose ring was
// not set up or has no members.
std::vector<cruiser*> members(cruiser* c) {
    std::vector<cruiser*> out;
    auto* g = dynamic_cast<cruiser_group*>(c);
    if (!g || !g->children.next) return out;
    for (queue* q = g->children.next; q != &g->children; q = q->next)
        out.push_back(cruiser::FromLink(q));
    return out;
}

// The new layer takes the old one's place, name, mask modes and compositing; undo puts the old
// one back.
void replace_layer(canvas* doc, layer* old, layer* made) {
    // Noted before anything is relinked: one branch below clears doc->floating_picture, after
    // which the comparison could not tell that the old layer was the current one.
    const bool current = doc->floating_picture == old;
    // The new layer is linked beside the old one while the old one still holds its place in the
    // list; once the old one is gone there is no neighbour left to show where the new one belongs.
    insqueue(&old->link, &made->link);
    add_undo_insert(made, doc, doc);
    if (old->use_count < 1) old->use_count = 1;
    if (!add_undo_delete(old, nullptr)) {
        remqueue(&old->link);
        old->link = {nullptr, nullptr};
        if (current) doc->floating_picture = nullptr;
        dispose_cruiser(old);
    }
    made->name = old->name;
    made->nest_level = old->nest_level;
    made->selected = old->selected;
    const bool own_mask = old->layer_flags[kLayerOwnMaskUsed] != 0;
    const bool has_paths = old->friskets.next && !emptyqueue(&old->friskets);
    // The flag ends up 0 in a single case: the old layer had paths and was not using its own mask.
    // A layer with neither gets 1.
    made->layer_flags[kLayerOwnMaskUsed] = own_mask || !has_paths ? 1 : 0;
    made->layer_flags[kLayerOwnMaskInverted] = old->layer_flags[kLayerOwnMaskInverted];
    made->opacity = old->opacity;
    made->feather_set = old->feather_set;
    made->feather = old->feather;
    made->composite_method = old->composite_method;
    made->composite_depth = old->composite_depth;
    // Hidden and locked are added to the flags the new layer already has; the old layer's other
    // flag bits are not carried over.
    made->flags |= old->flags & (kCruiserHidden | kCruiserLocked);
    made->SetCacheDirty(true);
    // Done last, when the new layer has its name, mask modes and compositing.
    if (current) set_floating_picture(doc, made);
}

// ---- scale

struct scale_job {
    // a applies across and b down; 150 percent is 1.5. The centre below is x, then y, in 16.16.
    double a = 1, b = 1;  // ratios
    SInt32 centre[2] = {0, 0};
};

// Where a layer of bounds r ends up: its size from the ratios, its middle scaled about the
// centre, in whole pixels. Worked wide so that no factor wraps.
struct placed {
    long top, left, bottom, right;
};
// Grows the layer about its own middle first, then shifts it so that the middle lands where
// scaling about the centre puts it. Take a layer from 100 to 200, doubled about 50, with
// resized_side giving 200: it grows to 50..250 around 150, its middle belongs at 50 + 100 x 2 =
// 250, so it moves by 100 and ends at 150..350.
placed place_scaled(const Rect& r, const scale_job& s) {
    const long w = r.right - r.left, h = r.bottom - r.top;
    const long nw = resized_side(short(w), s.a), nh = resized_side(short(h), s.b);
    placed p{r.top - (nh - h) / 2, r.left - (nw - w) / 2, 0, 0};
    p.right = p.left + nw;
    p.bottom = p.top + nh;
    // The sum of two edges times 32768 is their middle in 16.16, which keeps the half pixel of an
    // odd size exact.
    const double cx = (double(r.left) + r.right) * 32768.0,
                 cy = (double(r.top) + r.bottom) * 32768.0;
    const double tx = s.centre[0] + std::trunc((cx - s.centre[0]) / 65536.0 * s.a * 65536.0 + 0.5);
    const double ty = s.centre[1] + std::trunc((cy - s.centre[1]) / 65536.0 * s.b * 65536.0 + 0.5);
    // Half a pixel is added before the floor, so the shift is the nearest whole number of pixels.
    // The layer's edges thus stay on pixel boundaries whatever the ratios are.
    const double dx = std::floor((tx - (double(p.left) + p.right) * 32768.0 + 32768.0) / 65536.0);
    const double dy = std::floor((ty - (double(p.top) + p.bottom) * 32768.0 + 32768.0) / 65536.0);
    // Limits the shift so that its conversion to long is defined. A layer of allowed size moved by
    // a million pixels still lies outside the range fits_short accepts, so scale_fits refuses it
    // rather than placing it wrongly.
    const long mx = long(std::clamp(dx, -1e6, 1e6)), my = long(std::clamp(dy, -1e6, 1e6));
    return {p.top + my, p.left + mx, p.bottom + my, p.right + mx};
}

// The range is the same on both sides of zero, and a value that passes can be narrowed to short
// for a Rect without loss.
bool fits_short(long v) { return v >= -kLargestSide && v <= kLargestSide; }

// Has to be asked before scale_picture, which narrows the same placement to short without looking
// again. A group passes when its members do, at whatever depth. Kinds that are not images pass
// because scale_cruiser leaves them alone.
bool scale_fits(cruiser* c, const scale_job& s) {
    if (c->kind == kCruiserGroup) {
        for (cruiser* m : members(c))
            if (!scale_fits(m, s)) return false;
        return true;
    }
    if (!is_image(c)) return true;
    const placed p = place_scaled(c->bounds, s);
    return p.right - p.left >= 1 && p.bottom - p.top >= 1 && p.right - p.left <= kLargestSide &&
           p.bottom - p.top <= kLargestSide && fits_short(p.top) && fits_short(p.left) &&
           fits_short(p.bottom) && fits_short(p.right);
}

// Resamples one plane by handing resizepic a reader and a writer with a context each: in says
// where getscan finds the source rows, out where putscan stores the new ones and how far to move
// the progress display. Anything but kResizeDone counts as failure.
bool resample_into(picture_database& from, short top, short left, short h, short w,
                   picture_database& to, short to_top, short to_left, short nh, short nw,
                   bool colour, float base, float step) {
    resize_vars in, out;
    in.database = from;
    in.top = top;
    in.left = left;
    in.height = h;
    in.width = w;
    out.database = to;
    out.top = to_top;
    out.left = to_left;
    out.height = nh;
    out.width = nw;
    out.progress_base = base;
    out.progress_step = step;
    // Colour is named explicitly, while the other planes go by the type of their own database. The
    // value range also comes from the source plane.
    const tile_data_type kind = colour ? tile_data_type(kResizeColour) : from->GetType();
    return resizepic(true, h, w, nh, nw, getscan, &in, putscan, &out, false, kind,
                     from->GetMinVal(), from->GetMaxVal()) == kResizeDone;
}

// A new layer holding l's planes resampled by the ratios at the place worked out for it; null
// after an alert.
layer* scale_picture(canvas* doc, layer* l, const scale_job& s) {
    // The same placement that scale_fits accepted, so the narrowing to short in the next lines
    // loses nothing.
    const placed p = place_scaled(l->bounds, s);
    const Rect r{short(p.top), short(p.left), short(p.bottom), short(p.right)};
    const short w = short(l->bounds.right - l->bounds.left),
                h = short(l->bounds.bottom - l->bounds.top);
    const short nw = short(r.right - r.left), nh = short(r.bottom - r.top);
    layer* made = make_floating_picture(doc, &r, 0xFF000000u);
    // The two arrays run in step: entry i of the first is resampled into entry i of the second.
    // Entry 0 is the colour plane, which make_floating_picture has already made; the loop below
    // creates the others, modelled on the source's planes and just where the source has them.
    picture_database* planes[] = {&l->pd, &l->dd, &l->wd, &l->fd, &l->td};
    picture_database* into[] = {made ? &made->pd : nullptr, made ? &made->dd : nullptr,
                                made ? &made->wd : nullptr, made ? &made->fd : nullptr,
                                made ? &made->td : nullptr};
    bool ok = made != nullptr;
    int count = 0;
    for (int i = 0; i < 5 && ok; ++i) {
        if (!planes[i]->valid()) continue;
        ++count;
        if (i > 0) {
            picture_database::new_database(*into[i], made, made->width, made->height, *planes[i]);
            ok = into[i]->valid();
        }
    }
    if (!ok) {
        // The new layer has not been put in the document's list at this point, so disposing of it
        // undoes everything done so far.
        if (made) dispose_cruiser(made);
        stop_alert(kMemoryAlert);
        return nullptr;
    }
    // The origin is what must be added to a database column or row to get the document's. With
    // data_left at 8 and the layer at 100 it is 92, and column 8 shows at 100.
    made->origin_h = short(r.left - made->data_left);
    made->origin_v = short(r.top - made->data_top);
    start_progress(kScaleTitle);
    // The share of the whole job that one new row stands for. With two planes and 100 rows it is
    // 0.005, and the second plane starts from a base of 0.5, so the display runs once from 0 to 1
    // over both.
    const float step = 1.0f / float(count) / float(nh);
    int k = 0;
    for (int i = 0; i < 5 && ok; ++i) {
        if (!planes[i]->valid()) continue;
        ok = resample_into(*planes[i], l->data_top, l->data_left, h, w, *into[i], made->data_top,
                           made->data_left, nh, nw, i == 0, float(k++) / float(count), step);
    }
    end_progress();
    // A single failed plane spoils the layer, since its planes must agree in size. The progress
    // display is closed before the alert goes up.
    if (!ok) {
        dispose_cruiser(made);
        stop_alert(kResampleAlert);
        return nullptr;
    }
    if (l->digital_wet && dsvc().make_digital_wet) dsvc().make_digital_wet(made);
    made->kind = l->kind;
    made->bounds = r;
    made->mask_rect = r;
    // The paths scale about the layer's middle, which moves to the new layer's.
    if (l->friskets.next && !emptyqueue(&l->friskets) &&
        copy_frisket_queue(&made->friskets, &l->friskets)) {
        // Middles in 16.16 again, held in long. The paths are scaled about the old middle and
        // moved to the new one in the same call, so they follow the whole-pixel rounding done in
        // place_scaled.
        long from[2] = {(long(l->bounds.left) + l->bounds.right) * 32768L,
                        (long(l->bounds.top) + l->bounds.bottom) * 32768L};
        long to[2] = {(long(r.left) + r.right) * 32768L, (long(r.top) + r.bottom) * 32768L};
        scale_frisket_queue(&made->friskets, from, to_fixed(s.a), to_fixed(s.b), to);
    }
    // The layer mask keeps its place relative to the layer, scaled with it.
    if (l->mask && copy_layer_mask(l, made, doc->bounds) && made->mask) {
        // A mask that cannot be resampled does not fail the scaling: it is dropped, where that
        // service is installed, and the layer goes on without it.
        if (made->mask->Resample(float(s.a), float(s.b))) {
            made->mask->origin_rect = r;
            layer_mask_cover_oversize(made, doc->bounds, true);
        } else if (dsvc().dispose_layer_mask) {
            dsvc().dispose_layer_mask(made);
        }
    }
    normalize_layer_border(made);
    return made;
}

// Walks down through groups and replaces the image layers it meets; true when at least one was
// replaced. The group itself stays, with its bounds recorded for undo before they change and
// worked out again from the new members afterwards.
bool scale_cruiser(canvas* doc, cruiser* c, const scale_job& s) {
    if (c->kind == kCruiserGroup) {
        add_undo_group_bounds(static_cast<cruiser_group*>(c));
        bool any = false;
        // The call stands before the || so that it is made for every member; the other way round,
        // the first success would skip the rest.
        for (cruiser* m : members(c)) any = scale_cruiser(doc, m, s) || any;
        compute_group_rect(c);
        return any;
    }
    auto* l = dynamic_cast<layer*>(c);
    // The layer that is the document itself is left out, like anything that is not an image.
    if (!l || !is_image(c) || l->is_document) return false;
    layer* made = scale_picture(doc, l, s);
    if (!made) return false;
    replace_layer(doc, l, made);
    return true;
}

// Shapes scale about the common centre in 16.16.
SInt32 shape_centre[2], shape_factor[2];
// The product is taken in double, since two 16.16 numbers multiplied together do not fit 32 bits.
// With the centre at 10, a factor of 2 and a point at 15: 327680 x 131072 / 65536 = 655360, plus
// the centre's 655360, gives 1310720, which is 20.
void scale_shape_point(void*, BPoint* p) {
    p->x = SInt32(std::trunc(double(p->x - shape_centre[0]) * shape_factor[0] / 65536.0)) +
           shape_centre[0];
    p->y = SInt32(std::trunc(double(p->y - shape_centre[1]) * shape_factor[1] / 65536.0)) +
           shape_centre[1];
}

// Applies proc to the points of the shapes at or below c and passes over other kinds without a
// word. proc gets a null context, so whatever it needs must be in the file-wide variables before
// this is called.
void transform_shapes(cruiser* c, void (*proc)(void*, BPoint*)) {
    if (c->kind == kCruiserGroup) {
        add_undo_group_bounds(static_cast<cruiser_group*>(c));
        for (cruiser* m : members(c)) transform_shapes(m, proc);
        compute_group_rect(c);
    } else if (c->kind == kCruiserShape) {
        // The points are recorded for undo before proc overwrites them, since this edit is made in
        // place. The cache is marked dirty afterwards because the drawn form no longer matches.
        add_shape_data_swap(static_cast<shape*>(c));
        transform_shape(c, proc, nullptr);
        c->SetCacheDirty(true);
    }
}

// Decides between the two ways of working: points moved in place for these, resampling for images.
bool shapes_only(cruiser* c) {
    return c && (c->kind == kCruiserShape || is_group_of_all_shapes(c));
}

// ---- distort

const quad* mapped_quad = nullptr;
double reference[4];  // left, top, width and height of what the shapes' points are taken from

// Brings a document point to 0..1 across the reference rectangle, then sends it through the
// forward map. With a left of 100 and a width of 200, x = 150 becomes 0.25. The width and height
// must not be 0.
void distort_point(double x, double y, double* ox, double* oy) {
    quad_forward(*mapped_quad, (x - reference[0]) / reference[2], (y - reference[1]) / reference[3],
                 ox, oy);
}
void distort_shape_point(void*, BPoint* p) {
    double x = 0, y = 0;
    distort_point(p->x / 65536.0, p->y / 65536.0, &x, &y);
    p->x = to_fixed(x);
    p->y = to_fixed(y);
}
// The same as distort_shape_point for paths, whose points are a pair of longs, x first, instead of
// a BPoint.
void distort_path_point(long* point) {
    double x = 0, y = 0;
    distort_point(point[0] / 65536.0, point[1] / 65536.0, &x, &y);
    point[0] = to_fixed(x);
    point[1] = to_fixed(y);
}

// The members stand in the order of quad::inverse, so inverse_of can fill them straight down: the
// coefficients of x, then those of y, then the constants. Changing the order here or in
// calculate_quad alone would mix up the map without a compile error.
struct inverse_map {
    double A, D, G, B, E, H, C, F, I;
    // The source position, in its pixels from its bounds' corner, of document point (x, y);
    // false outside a w x h source or where the map is not defined.
    bool at(double x, double y, double w, double h, long* u, long* v) const {
        const double wh = G * x + H * y + I;
        const double su = (A * x + B * y + C) / wh, sv = (D * x + E * y + F) / wh;
        // A zero divisor gives an infinity or NaN here, which is how points on the map's horizon,
        // and degenerate corners, come to count as outside.
        if (!std::isfinite(su) || !std::isfinite(sv)) return false;
        const double fu = std::trunc(su * 65536.0 + 0.5), fv = std::trunc(sv * 65536.0 + 0.5);
        // The limits are tested after rounding, in 16.16, so that an accepted position is below w
        // and h even after it was rounded up. A position a fraction of 1/65536 below 0 rounds to 0
        // and counts as inside.
        if (fu < 0 || fv < 0 || fu >= w * 65536.0 || fv >= h * 65536.0) return false;
        *u = long(fu);
        *v = long(fv);
        return true;
    }
};

// The members are filled by position, without names; see the order noted at inverse_map.
inverse_map inverse_of(const quad& q) {
    return {q.inverse[0], q.inverse[1], q.inverse[2], q.inverse[3], q.inverse[4],
            q.inverse[5], q.inverse[6], q.inverse[7], q.inverse[8]};
}

// How many pixels of a row are mapped, and sampled, at a time.
constexpr int kRun = 256;

// The source positions of points (left + x + 0.5 + shift, dy), x from x0 below x0 + count, as
// inverse_map::at gives them; inside[i] 0 where it gives false. A shift of 0 takes the pixel
// centres themselves.
void map_run_base(const inverse_map& m, int left, double dy, int x0, int count, double w, double h,
                  SInt32* u, SInt32* v, UInt8* inside, double shift) {
    // a and b are cleared for each point because at leaves them alone when it answers false.
    // Outside points therefore come out as 0, 0, which the wide form matches.
    for (int i = 0; i < count; ++i) {
        long a = 0, b = 0;
        inside[i] = m.at(left + x0 + i + 0.5 + shift, dy, w, h, &a, &b);
        u[i] = SInt32(a);  // below w and h in 16.16, so in 32 bits
        v[i] = SInt32(b);
    }
}
#if defined(__x86_64__)
// The same, four at a time: the same operations in the same order on the same doubles (no
// fused multiply-add), so the same bits; the rest as map_run_base.
[[gnu::target("avx2")]] void map_run_wide(const inverse_map& m, int left, double dy, int x0,
                                          int count, double w, double h, SInt32* u, SInt32* v,
                                          UInt8* inside, double shift) {
    const __m256d A = _mm256_set1_pd(m.A), D = _mm256_set1_pd(m.D), G = _mm256_set1_pd(m.G);
    // The row's share of each sum is the same for the whole run and is multiplied out once. It is
    // the same product the plain form makes at every point, so this does not change the result.
    const __m256d Bdy = _mm256_set1_pd(m.B * dy), Edy = _mm256_set1_pd(m.E * dy),
                  Hdy = _mm256_set1_pd(m.H * dy);
    const __m256d C = _mm256_set1_pd(m.C), F = _mm256_set1_pd(m.F), I = _mm256_set1_pd(m.I);
    const __m256d half = _mm256_set1_pd(0.5), offset = _mm256_set1_pd(shift),
                  one = _mm256_set1_pd(65536.0), zero = _mm256_setzero_pd(),
                  far_u = _mm256_set1_pd(w * 65536.0), far_v = _mm256_set1_pd(h * 65536.0),
                  inf = _mm256_set1_pd(std::numeric_limits<double>::infinity()),
                  magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFF));
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const int at = left + x0 + i;
        // The whole column is added up as an integer, then 0.5, then the shift, in the order
        // map_run_base adds them; another order could round differently once shift is not 0.
        const __m256d dx = _mm256_add_pd(
            _mm256_add_pd(_mm256_cvtepi32_pd(_mm_setr_epi32(at, at + 1, at + 2, at + 3)), half),
            offset);
        const __m256d wh = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(G, dx), Hdy), I);
        const __m256d su =
            _mm256_div_pd(_mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(A, dx), Bdy), C), wh);
        const __m256d sv =
            _mm256_div_pd(_mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(D, dx), Edy), F), wh);
        // Clearing the sign bit gives the absolute value, and the ordered comparison with infinity
        // is false for NaN as well as for infinities. Both coordinates must pass, as with isfinite
        // in the plain form.
        const __m256d finite =
            _mm256_and_pd(_mm256_cmp_pd(_mm256_and_pd(su, magnitude), inf, _CMP_LT_OQ),
                          _mm256_cmp_pd(_mm256_and_pd(sv, magnitude), inf, _CMP_LT_OQ));
        const __m256d fu = _mm256_round_pd(_mm256_add_pd(_mm256_mul_pd(su, one), half),
                                           _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
        const __m256d fv = _mm256_round_pd(_mm256_add_pd(_mm256_mul_pd(sv, one), half),
                                           _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
        // Gathers the tests of inverse_map::at into one mask per point, all ones for inside.
        __m256d in = _mm256_and_pd(finite, _mm256_cmp_pd(fu, zero, _CMP_GE_OQ));
        in = _mm256_and_pd(in, _mm256_cmp_pd(fv, zero, _CMP_GE_OQ));
        in = _mm256_and_pd(in, _mm256_cmp_pd(fu, far_u, _CMP_LT_OQ));
        in = _mm256_and_pd(in, _mm256_cmp_pd(fv, far_v, _CMP_LT_OQ));
        // The mask is applied before the conversion, so an outside value, perhaps too large for 32
        // bits, becomes 0 as in the plain form.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(u + i),
                         _mm256_cvttpd_epi32(_mm256_and_pd(in, fu)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(v + i),
                         _mm256_cvttpd_epi32(_mm256_and_pd(in, fv)));
        // One bit per point, the lowest for the first: 5 means that points 0 and 2 are inside, and
        // is stored as 1, 0, 1, 0.
        const int bits = _mm256_movemask_pd(in);
        for (int k = 0; k < 4; ++k) inside[i + k] = UInt8((bits >> k) & 1);
    }
    // Clean upper register halves before the plain code: left dirty, they slow every later
    // non-vector instruction of the thread, the peers' too.
    _mm256_zeroupper();
    // The 0 to 3 points left over go through the plain form, starting where the blocks ended. A
    // run of 30 takes 28 in blocks and 2 here.
    map_run_base(m, left, dy, x0 + i, count - i, w, h, u + i, v + i, inside + i, shift);
}
#endif
using MapRun = void (*)(const inverse_map&, int, double, int, int, double, double, SInt32*, SInt32*,
                        UInt8*, double);
// Chosen on the first call and kept, since the processor does not change. map_run_wide may be run
// just where AVX2 is present, so callers go through this function and do not name it themselves.
MapRun map_run() {
#if defined(__x86_64__)
    static const MapRun chosen = __builtin_cpu_supports("avx2") ? map_run_wide : map_run_base;
    return chosen;
#else
    return map_run_base;
#endif
}

// One row of one sample a pixel: the bicubic value at each pixel centre's source position, or
// outside where the map leaves the source. The positions are worked out and go to the sampler
// in runs, which read their squares a block at a time and give the values the one-position
// sampler gives.
void one_sample_row(const inverse_map& m, picture* source, bool depth, short left, double dy,
                    short width, double w, double h, long ox, long oy, UInt32 outside,
                    UInt32* row) {
    // The inside points are packed together for the sampler: xs and ys hold their positions and at
    // the pixel each belongs to. If the second of four pixels is outside, at holds 0, 2, 3 and the
    // sampler sees three points.
    constexpr PictureLayerType kColour = 0, kDepth = 2;
    SInt32 us[kRun], vs[kRun], xs[kRun], ys[kRun];
    UInt8 inside[kRun];
    UInt32 got[kRun];
    short at[kRun];
    const MapRun map = map_run();
    for (int x0 = 0; x0 < width; x0 += kRun) {
        const int count = std::min(kRun, width - x0);
        map(m, left, dy, x0, count, w, h, us, vs, inside, 0.0);
        int n = 0;
        for (int i = 0; i < count; ++i) {
            const short x = short(x0 + i);
            if (!inside[i]) {
                row[x] = outside;
                continue;
            }
            // The map counts from the corner of the source's bounds, the sampler from its
            // database; ox and oy are the step between them. They are long, so the sum does not
            // wrap.
            const long su = us[i] + ox, sv = vs[i] + oy;
            // The run sampler takes 32-bit positions. A point beyond them is sampled alone,
            // through the form that takes long positions.
            if (su < INT32_MIN || su > INT32_MAX || sv < INT32_MIN || sv > INT32_MAX) {
                row[x] = depth ? pb_get_tmap_dd(source, su, sv)
                               : pb_get_cubic_tmap_alpha(source, su, sv);
                continue;
            }
            xs[n] = SInt32(su);
            ys[n] = SInt32(sv);
            at[n++] = x;
        }
        if (!n) continue;
        pb_get_cubic_tmap_run(source, depth ? kDepth : kColour, n, xs, ys, got);
        // Puts the sampled values back at their own pixels. The ones outside were filled in the
        // loop above.
        for (int i = 0; i < n; ++i) row[at[i]] = got[i];
    }
}

// One row of nine samples a pixel, at a third of a pixel about its centre, each pixel their
// rounded mean. The positions go to the samplers in runs, the bilinear one for colour and the
// bicubic one for depth, which give the values of their one-position forms.
void oversampled_row(const inverse_map& m, picture* source, bool depth, short left, double dy,
                     short width, double w, double h, long ox, long oy, UInt32 outside,
                     UInt32* row) {
    constexpr PictureLayerType kDepth = 2;
    // 256 / 9 is 28, so a run takes 252 of the 256 places and a pixel's nine samples are not split
    // between two runs.
    constexpr int kPixels = kRun / 9;
    SInt32 xs[kRun], ys[kRun];
    UInt32 samples[kRun], got[kRun];
    short at[kRun];
    for (int x0 = 0; x0 < width; x0 += kPixels) {
        const int count = std::min(kPixels, width - x0);
        int n = 0;
        for (int k = 0; k < count; ++k) {
            // Pixel centres, so that corners on the source's own give it back unchanged.
            const double dx = left + (x0 + k) + 0.5;
            for (int j = -1; j <= 1; ++j)
                for (int i = -1; i <= 1; ++i) {
                    // Nine places per pixel, row by row. Pixel 2 with j = 0 and i = 1 has place 18
                    // + 3 + 1 + 1 = 23; place 4 of each nine is the pixel's centre.
                    const int slot = 9 * k + 3 * (j + 1) + i + 1;
                    long u = 0, v = 0;
                    if (!m.at(dx + i / 3.0, dy + j / 3.0, w, h, &u, &v)) {
                        // An outside sample still counts among the nine with the plane's constant
                        // value, so a pixel on the edge blends towards it in steps of a ninth.
                        samples[slot] = outside;
                        continue;
                    }
                    const long su = u + ox, sv = v + oy;
                    if (su < INT32_MIN || su > INT32_MAX || sv < INT32_MIN || sv > INT32_MAX) {
                        samples[slot] = depth ? pb_get_tmap_dd(source, su, sv)
                                              : pb_get_tmap_alpha(source, su, sv);
                        continue;
                    }
                    xs[n] = SInt32(su);
                    ys[n] = SInt32(sv);
                    at[n++] = short(slot);
                }
        }
        if (n) {
            if (depth)
                pb_get_cubic_tmap_run(source, kDepth, n, xs, ys, got);
            else
                pb_get_tmap_alpha_run(source, n, xs, ys, got);
            for (int i = 0; i < n; ++i) samples[at[i]] = got[i];
        }
        for (int k = 0; k < count; ++k) {
            const UInt32* s = samples + 9 * k;
            if (depth) {
                // Nine 32-bit depths can add up to more than 32 bits hold; a double keeps the sum
                // exact.
                double depth_sum = 0;
                for (int i = 0; i < 9; ++i) depth_sum += double(s[i]);
                row[x0 + k] = UInt32(std::trunc((depth_sum + 4) * (1.0 / 9.0)));
            } else {
                UInt32 sum[4] = {0, 0, 0, 0}, px = 0;
                for (int i = 0; i < 9; ++i)
                    for (int b = 0; b < 4; ++b) sum[b] += (s[i] >> (8 * b)) & 0xFF;
                // Adding 4 before dividing by 9 rounds to the nearest: a sum of 13 gives 1 and 14
                // gives 2. The largest sum, 9 x 255 = 2295, gives 255, so no channel spills into
                // the next.
                for (int b = 0; b < 4; ++b) px |= ((sum[b] + 4) / 9) << (8 * b);
                row[x0 + k] = px;
            }
        }
    }
}

// The oversampled colour plane of made on a team, a tile's part of the layer at a time handed
// out as workers come free and written straight into the tile, held once for it, in place of a
// row put that pins every tile it crosses under the tile store's locks. Every pixel is worked
// out by itself, so any number of workers gives the same values. False, with nothing written,
// where the source cannot be held for the team. A stop asked for at a progress report leaves
// the pieces not yet begun unwritten and sets stopped.
bool oversampled_colour_plane(const inverse_map& m, layer* source, layer* made, double w, double h,
                              long ox, long oy, int threads, bool& stopped) {
    const Rect r = made->bounds;
    const short width = short(r.right - r.left), height = short(r.bottom - r.top);
    // Inside positions lie from 0 below w and h in 16.16: with the offsets they must lie from 0
    // below 2^31.
    if (ox < 0 || oy < 0 || double(ox) + w * 65536.0 > INT32_MAX ||
        double(oy) + h * 65536.0 > INT32_MAX)
        return false;
    const HeldColourPlane held(source);
    if (!held.usable()) return false;
    // Given to pixels the map takes outside the source, as in the row-by-row form.
    const UInt32 outside = source->pd->GetConstValue();
    IPictureDatabase* out = made->pd;
    // Listed by letter here, while inverse_map keeps its members in another order.
    const ProjectiveMap map{m.A, m.B, m.C, m.D, m.E, m.F, m.G, m.H, m.I};
    // The layer's pixels in its database, and the tiles' parts of them.
    const int top = made->data_top, left = made->data_left;
    // The tiles the layer touches, counted from the first. If a tile were 128 wide, a left of 100
    // and a width of 60 would cover columns 100 to 159, in tiles 0 and 1, so cols would be 2. An
    // empty layer gives no pieces and the loop below does nothing.
    const int col0 = left / kTileSize, row0 = top / kTileSize;
    const int cols = width > 0 ? (left + width - 1) / kTileSize - col0 + 1 : 0;
    const int pieces = height > 0 ? cols * ((top + height - 1) / kTileSize - row0 + 1) : 0;
    int team = threads > 0 ? threads : WorkerTeam();
    // Called from inside another team, this runs on one worker and starts no team of its own.
    if (omp_in_parallel()) team = 1;
    // More workers than pieces would have nothing to do, and the count must be at least 1 even
    // without pieces.
    team = std::max(1, std::min<int>(team, std::max(pieces, 1)));
    // Each worker's scratch, made before the team starts so that a shortage ends nothing midway.
    std::vector<std::vector<UInt32>> rows, windows;
    try {
        rows.assign(size_t(team), std::vector<UInt32>(size_t(kTileSize)));
        windows.assign(size_t(team), std::vector<UInt32>());
    } catch (const std::bad_alloc&) {
        return false;
    }
    // next starts at 1 because worker 0 takes piece 0 without asking; starting at 0 would have it
    // done twice.
    std::atomic<int> done{0}, next{1};
    std::atomic<bool> stop{false};
    const WorkerTeamHold team_hold(team);
#pragma omp parallel num_threads(team)
    {
        std::vector<UInt32>& row = rows[size_t(omp_get_thread_num())];
        std::vector<UInt32>& window = windows[size_t(omp_get_thread_num())];
        // The first worker, which reports, takes the first piece; then each takes the next as
        // it comes free, so that one held up holds up no other.
        for (int k = omp_get_thread_num() == 0 ? 0 : next.fetch_add(1); k < pieces;
             k = next.fetch_add(1)) {
            // Looked at before a piece is begun, so a piece under way is finished and its tile
            // released.
            if (stop.load(std::memory_order_relaxed)) break;
            // Pieces are numbered along the tile rows: with 3 columns, piece 4 is the second tile
            // of the second row.
            const int tc = col0 + k % cols, tr = row0 + k / cols;
            // Clips the tile to the layer, in database columns and rows, so neighbouring pixels in
            // a shared tile are left as they are.
            const int x0 = std::max(left, tc * kTileSize),
                      x1 = std::min(left + width, (tc + 1) * kTileSize);
            const int y0 = std::max(top, tr * kTileSize),
                      y1 = std::min(top + height, (tr + 1) * kTileSize);
            // A tile the layer covers whole is not filled first.
            const bool whole = x1 - x0 == kTileSize && y1 - y0 == kTileSize;
            // When the tile cannot be held, t is null and the rows are made in this worker's
            // scratch and put one by one; the values are the same.
            ITile* t = out->HoldTile(tc, tr, true, whole);
            for (int y = y0; y < y1; ++y) {
                UInt32* to =
                    t ? t->RGetData() + (y - tr * kTileSize) * kTileSize + (x0 - tc * kTileSize)
                      : row.data();
                // Turns database columns and rows back into document positions, which the map
                // expects, and takes the row through its pixel centres.
                held.mean_of_nine(map, r.left + (x0 - left), r.top + (y - top) + 0.5, x1 - x0, w, h,
                                  SInt32(ox), SInt32(oy), outside, to, window);
                if (!t) out->pb_put(short(y), short(x0), short(x1 - x0), row.data());
            }
            if (t) t->Unpin();
            const int pieces_done = done.fetch_add(1, std::memory_order_relaxed) + 1;
            // Just the first worker talks to the progress service, with a count that includes the
            // pieces of the others. The service's answer sets stop for the whole team.
            if (omp_get_thread_num() == 0 && dsvc().wk_fraction &&
                dsvc().wk_fraction(float(pieces_done) / float(pieces)))
                stop = true;
        }
    }
    // The return value is true after a stop too; the caller has to read stopped. False would make
    // it draw the plane again by rows.
    stopped = stop;
    return true;
}

// Fills made (its place already set) from source through the inverse map, colour then depth.
// False when a stop was asked for at a progress report, made then part written.
bool compute_quad(const quad& q, layer* source, layer* made, bool oversampled, int threads,
                  std::vector<UInt32>& row) {
    const inverse_map m = inverse_of(q);
    const double w = source->bounds.right - source->bounds.left,
                 h = source->bounds.bottom - source->bounds.top;
    // The source's corner in its database, in 16.16, to be added to the positions the map gives.
    const long ox = long(source->data_left) << 16, oy = long(source->data_top) << 16;
    const Rect r = made->bounds;
    const short width = short(r.right - r.left), height = short(r.bottom - r.top);
    const auto fill_row = oversampled ? oversampled_row : one_sample_row;
    start_progress(kDistortTitle);
    bool stopped = false;
    for (int plane = 0; plane < 2 && !stopped; ++plane) {
        const bool depth = plane == 1;
        // made has a depth plane just when distort_image gave it one, which it does when the
        // source has one, so the source's may be read freely below.
        if (depth && !made->dd.valid()) break;
        // On success the colour plane is finished, or stopped, and the loop's condition sees
        // which. When the team form declines, the rows below make the plane instead.
        if (!depth && oversampled &&
            oversampled_colour_plane(m, source, made, w, h, ox, oy, threads, stopped))
            continue;
        picture_database& out = depth ? made->dd : made->pd;
        const UInt32 outside = depth ? source->dd->GetConstValue() : source->pd->GetConstValue();
        for (short y = 0; y < height && !stopped; ++y) {
            // row must hold at least width values; distort_image sizes it from the same bounds.
            // The 0.5 puts the map at the middle of the pixel row.
            fill_row(m, source, depth, r.left, r.top + y + 0.5, width, w, h, ox, oy, outside,
                     row.data());
            RIP_pb_put(out, short(made->data_top + y), made->data_left, width, row.data());
            // The fraction starts again from 0 for the depth plane. A true answer ends both loops
            // after the row just written.
            stopped = dsvc().wk_fraction && dsvc().wk_fraction(float(y + 1) / float(height));
        }
    }
    end_progress();
    return !stopped;
}

// The layer mask goes through the same map, each value the nearest of the old mask's.
void distort_mask(const quad& q, layer* source, layer* made) {
    layer_mask* from = source->mask;
    if (!from || !from->pixels.valid()) return;
    const Rect r = made->bounds;
    std::vector<UInt8> row;
    try {
        row.resize(size_t(r.right - r.left));
    } catch (const std::bad_alloc&) {
        return;
    }
    if (!initialize_layer_mask(made, r, r, from->outside_value)) return;
    const inverse_map m = inverse_of(q);
    const double w = source->bounds.right - source->bounds.left, h = source->bounds.bottom - source->bounds.top;
    SInt32 us[kRun], vs[kRun];
    UInt8 inside[kRun];
    const MapRun map = map_run();
    const int width = r.right - r.left;
    for (short y = 0; y < r.bottom - r.top; ++y) {
        for (int x0 = 0; x0 < width; x0 += kRun) {
            const int count = std::min(kRun, width - x0);
            map(m, r.left, r.top + y + 0.5, x0, count, w, h, us, vs, inside, 0.0);
            for (int i = 0; i < count; ++i) {
                UInt8 value = from->outside_value;
                // Dropping the low 16 bits gives the source pixel that holds the position: 25.25
                // reads pixel 25. Mask values are not blended. Outside positions keep the old
                // mask's outside value.
                if (inside[i])
                    from->GetRow(short(source->bounds.top + (vs[i] >> 16)),
                                 short(source->bounds.left + (us[i] >> 16)), 1, &value);
                row[size_t(x0 + i)] = value;
            }
        }
        // The new mask is addressed from its own corner, so row y and column 0 need no layer
        // offset.
        RIP_pb_put_mask_packed(made->mask->pixels, y, 0, short(row.size()), row.data());
    }
    made->mask->enabled = from->enabled;
}

bool distort_image(canvas* doc, layer* source, quad& q, bool oversampled, int threads) {
    // Starting values far beyond any 16.16 number, so the first corner replaces them.
    double lo[2] = {1e9, 1e9}, hi[2] = {-1e9, -1e9};
    for (const auto& c : q.corner)
        for (int k = 0; k < 2; ++k) {
            // Passing each corner through to_fixed turns NaN into 0 and holds huge values at the
            // edge of 16.16, where the size test below refuses them.
            const double v = to_fixed(c[k]) / 65536.0;
            lo[k] = std::min(lo[k], v);
            hi[k] = std::max(hi[k], v);
        }
    // A pixel of margin on each side of the corners. If they run from 10.2 to 20.6 across, the
    // layer runs from 9 to 22, and the warped edge has room to blend.
    const double edges[4] = {std::floor(lo[1]) - 1, std::floor(lo[0]) - 1, std::ceil(hi[1]) + 1,
                             std::ceil(hi[0]) + 1};
    for (double e : edges)
        if (!(e >= -kLargestSide && e <= kLargestSide)) {
            stop_alert(kTooLargeAlert);
            return false;
        }
    const Rect r{short(edges[0]), short(edges[1]), short(edges[2]), short(edges[3])};
    std::vector<UInt32> row;
    layer* made = nullptr;
    try {
        row.resize(size_t(r.right - r.left));
        made = make_floating_picture(doc, &r, source->pd->GetConstValue());
    } catch (const std::bad_alloc&) {
        made = nullptr;
    }
    // The colour plane came with the layer; a depth plane is added just when the source has one.
    // If that fails, the layer is given up, so that depth is not lost silently.
    if (made && source->dd.valid()) {
        picture_database::new_database(made->dd, made, made->width, made->height, source->dd);
        if (!made->dd.valid()) {
            dispose_cruiser(made);
            made = nullptr;
        }
    }
    if (!made) {
        stop_alert(kMemoryAlert);
        return false;
    }
    if (place_services().set_tool) place_services().set_tool(kLayerTool);
    made->bounds = r;
    made->origin_h = short(r.left - made->data_left);
    made->origin_v = short(r.top - made->data_top);
    const double w = source->bounds.right - source->bounds.left,
                 h = source->bounds.bottom - source->bounds.top;
    // Works the coefficients out from the corners and the source's size, replacing whatever the
    // caller's quad held. The paths and compute_quad below both depend on it.
    calculate_quad(q, w, h);
    // The paths go through the same map.
    if (source->friskets.next && !emptyqueue(&source->friskets) &&
        copy_frisket_queue(&made->friskets, &source->friskets)) {
        mapped_quad = &q;
        reference[0] = source->bounds.left;
        reference[1] = source->bounds.top;
        reference[2] = w;
        reference[3] = h;
        // The copies are changed, not the source's paths, so a stop further down leaves the old
        // layer untouched. Each path's bounds are worked out again once its points have moved.
        for (queue* p = made->friskets.next; p != &made->friskets; p = p->next) {
            process_frisket(frisket_of(p), distort_path_point);
            AdjustFrisketBounds(frisket_of(p));
        }
    }
    made->feather_set = source->feather_set;
    made->feather = source->feather;
    made->mask_rect = r;
    if (!compute_quad(q, source, made, oversampled, threads, row)) {
        // Stopped: the layer and the document as they were.
        dispose_cruiser(made);
        // No alert here: the user asked for the stop.
        return false;
    }
    distort_mask(q, source, made);
    // The layer is replaced whether or not an undo step could be opened; the difference is whether
    // there is one to close.
    if (init_operations_undo(kDistortToken, doc)) {
        replace_layer(doc, source, made);
        done_with_undo();
    } else {
        replace_layer(doc, source, made);
    }
    recompute_mask_bounds(made, false);
    normalize_layer_border(made);
    return true;
}

bool distort_shapes(canvas* doc, cruiser* current, quad& q) {
    const std::vector<cruiser*> layers = selected_layers();
    // Starts from the current layer and grows over the selection, so the current layer counts even
    // if the walk did not give it.
    Rect u = current->bounds;
    for (cruiser* c : layers) {
        u.top = std::min(u.top, c->bounds.top);
        u.left = std::min(u.left, c->bounds.left);
        u.bottom = std::max(u.bottom, c->bounds.bottom);
        u.right = std::max(u.right, c->bounds.right);
    }
    // distort_point divides by this width and height, so an empty union is refused before an undo
    // step is opened.
    if (u.right <= u.left || u.bottom <= u.top) return false;
    // The size given here enters just the inverse coefficients, which shapes do not use. The
    // forward ones come from the corners alone.
    calculate_quad(q, current->bounds.right - current->bounds.left,
                   current->bounds.bottom - current->bounds.top);
    mapped_quad = &q;
    // The union is what is mapped onto the corners, so several shapes keep their arrangement. In a
    // union from 0 to 200, a point at x = 100 gets u = 0.5 whichever shape it belongs to.
    reference[0] = u.left;
    reference[1] = u.top;
    reference[2] = u.right - u.left;
    reference[3] = u.bottom - u.top;
    const bool undo = init_operations_undo(kDistortToken, doc);
    for (cruiser* c : layers) transform_shapes(c, distort_shape_point);
    if (undo) done_with_undo();
    return true;
}

// ---- tokens

bool finite_fixed(double v) {
    return std::isfinite(v) && v >= -kLargestFixed && v <= kLargestFixed;
}

struct distort_token {
    quad q;
    SInt16 rect[4] = {0, 0, 0, 0};  // top, left, bottom, right
    SInt16 oversampled = 0;
};

// The order is a format shared with read_distort: a long, 33 reals, four shorts and the flag. A
// change here must be made there and in the kScriptListElements walk of proc_distort too. A null
// channel is what rec_distort passes.
void write_distort(session_channel* c, const distort_token& t) {
    const token_writer w{c};
    w.header(kDistortToken, kDistortLength);
    w.s32(0);
    for (const auto& p : t.q.corner) w.real(p[0]), w.real(p[1]);
    for (const auto& p : t.q.middle) w.real(p[0]), w.real(p[1]);
    for (double v : t.q.forward) w.real(v);
    for (double v : t.q.inverse) w.real(v);
    for (SInt16 v : t.rect) w.s16(v);
    w.s16(t.oversampled);
}

// Every field checked: the corners and middles finite within 16.16, the source's rectangle a
// rectangle, the flag 0 or 1. The coefficients are worked out again, never taken from the token.
bool read_distort(session_channel* c, const token_header* h, distort_token& t) {
    if (!h || h->length != kDistortLength) return token_has_data(nullptr, 0);
    SInt32 place = 0;
    if (session_get_bytes(c, reinterpret_cast<char*>(&place), 4, kElementLongs)) return false;
    // Eight numbers for the corners, eight for the middles, eight forward and nine inverse
    // coefficients make 33. The last 17 are read to get past them and then dropped.
    double values[33];
    for (double& v : values)
        if (session_get_bytes(c, reinterpret_cast<char*>(&v), 8, kElementExtended)) return false;
    for (SInt16& v : t.rect)
        if (session_get_bytes(c, reinterpret_cast<char*>(&v), 2, kElementShorts)) return false;
    if (session_get_bytes(c, reinterpret_cast<char*>(&t.oversampled), 2, kElementShorts))
        return false;
    for (int i = 0; i < 16; ++i)
        if (!finite_fixed(values[i])) return token_has_data(nullptr, 0);
    // The corners take values 0 to 7 and the middles 8 to 15, in x, y pairs; corner 2 is values 4
    // and 5, and middle 2 is values 12 and 13.
    for (int i = 0; i < 4; ++i) {
        t.q.corner[i][0] = values[2 * i];
        t.q.corner[i][1] = values[2 * i + 1];
        t.q.middle[i][0] = values[8 + 2 * i];
        t.q.middle[i][1] = values[9 + 2 * i];
    }
    const bool sound = t.rect[0] < t.rect[2] && t.rect[1] < t.rect[3] &&
                       t.rect[0] >= -kLargestSide && t.rect[1] >= -kLargestSide &&
                       (t.oversampled == 0 || t.oversampled == 1);
    return sound ? true : token_has_data(nullptr, 0);
}

const char* const kCornerNames[8] = {"p0X", "p0Y", "p1X", "p1Y", "p2X", "p2Y", "p3X", "p3Y"};
const char* const kMiddleNames[8] = {"p01X", "p01Y", "p12X", "p12Y",
                                     "p23X", "p23Y", "p30X", "p30Y"};

// Takes the names in their fixed order, two to a point: name 5, p2Y, goes to points[2][1].
// Something left over on the line is an error.
bool read_points(char** text, const char* const names[8], double (*points)[2]) {
    for (int i = 0; i < 8; ++i)
        if (!kw_real_in(text, names[i], &points[i / 2][i % 2], -kLargestFixed, kLargestFixed))
            return false;
    return assure_eol(text);
}

void scale_token(session_channel* c, float x, float y) {
    const token_writer w{c};
    w.header(kScaleSelectionToken, kScaleLength);
    w.put(&x, 4, kElementLongs);
    w.put(&y, 4, kElementLongs);
}

// The finite test and the limits stand in one place, used both for tokens read from a script and
// for direct calls to perform_scale.
bool percent_sound(float v) {
    return std::isfinite(v) && v >= float(kSmallestScalePercent) &&
           v <= float(kLargestScalePercent);
}

// The lengths and the two values are checked before they are used; x and y may already be
// overwritten when the answer is false.
bool read_scale(session_channel* c, const token_header* h, float* x, float* y) {
    if (!h || h->length != kScaleLength) return token_has_data(nullptr, 0);
    if (session_get_bytes(c, reinterpret_cast<char*>(x), 4, kElementLongs) ||
        session_get_bytes(c, reinterpret_cast<char*>(y), 4, kElementLongs))
        return false;
    return percent_sound(*x) && percent_sound(*y) ? true : token_has_data(nullptr, 0);
}

void after_play() {
    if (place_services().layers_changed) place_services().layers_changed();
    if (selection_services().menu_update) selection_services().menu_update();
}

}  // namespace

// Finds the map from the unit square to the corners, taken round as (0,0), (1,0), (1,1), (0,1).
// Take (0,0), (100,0), (75,100), (25,100): sx = -50 and sy = 0, d = -5000, a13 = 0, a23 = 1, a11 =
// 100, a21 = 50, a12 = 0, a22 = 200. Point (1,1) then has divisor 2 and lands on 150 / 2 = 75 and
// 200 / 2 = 100, the third corner.
void calculate_quad(quad& q, double w, double h) {
    const double x0 = q.corner[0][0], y0 = q.corner[0][1], x1 = q.corner[1][0], y1 = q.corner[1][1];
    const double x2 = q.corner[2][0], y2 = q.corner[2][1], x3 = q.corner[3][0], y3 = q.corner[3][1];
    const double sx = x0 - x1 + x2 - x3, sy = y0 - y1 + y2 - y3;
    double a11, a12, a13 = 0, a21, a22, a23 = 0;
    // Both sums are 0 for a parallelogram; the map then has no perspective, a13 and a23 stay 0 and
    // the divisor is 1 everywhere.
    if (sx == 0 && sy == 0) {
        a11 = x1 - x0;
        a21 = x2 - x1;
        a12 = y1 - y0;
        a22 = y2 - y1;
    } else {
        const double dx1 = x1 - x2, dx2 = x3 - x2, dy1 = y1 - y2, dy2 = y3 - y2;
        // d is 0 when the two sides meeting at corner 2 lie in one line. The coefficients are then
        // not finite, which inverse_map::at answers with false and to_fixed with an edge value or
        // 0.
        const double d = dx1 * dy2 - dy1 * dx2;
        a13 = (dy2 * sx - dx2 * sy) / d;
        a23 = (dx1 * sy - dy1 * sx) / d;
        a11 = x1 - x0 + a13 * x1;
        a21 = x3 - x0 + a23 * x3;
        a12 = y1 - y0 + a13 * y1;
        a22 = y3 - y0 + a23 * y3;
    }
    const double a31 = x0, a32 = y0;
    const double f[8] = {a11, a12, a13, a21, a22, a23, a31, a32};
    std::copy(f, f + 8, q.forward);
    // The inverse matrix without its division by the determinant, which would cancel when
    // inverse_map::at divides by wh. The factors w and h make it answer in source pixels instead
    // of 0..1.
    const double inv[9] = {
        (a22 - a23 * a32) * w,       (a13 * a32 - a12) * h,       a12 * a23 - a22 * a13,
        (a23 * a31 - a21) * w,       (a11 - a13 * a31) * h,       a21 * a13 - a11 * a23,
        (a21 * a32 - a22 * a31) * w, (a12 * a31 - a11 * a32) * h, a11 * a22 - a21 * a12};
    std::copy(inv, inv + 9, q.inverse);
}

// u and v are fractions of the source's width and height. The divisor is not tested for 0, so the
// result may be infinite or NaN; the point callbacks rely on to_fixed for that.
void quad_forward(const quad& q, double u, double v, double* x, double* y) {
    const double* a = q.forward;
    const double w = a[2] * u + a[5] * v + 1;
    *x = (a[0] * u + a[3] * v + a[6]) / w;
    *y = (a[1] * u + a[4] * v + a[7]) / w;
}

// Needs the forward coefficients, so calculate_quad comes first. Under perspective the middle of a
// side is not halfway between its corners: for the trapezoid worked out at calculate_quad, (1,
// 0.5) lands at about (83.3, 66.7), not (87.5, 50).
void calculate_quad_midpoints(quad& q) {
    const double at[4][2] = {{0.5, 0}, {1, 0.5}, {0.5, 1}, {0, 0.5}};
    for (int i = 0; i < 4; ++i)
        quad_forward(q, at[i][0], at[i][1], &q.middle[i][0], &q.middle[i][1]);
}

bool perform_scale(float x_percent, float y_percent) {
    canvas* doc = canvas::main_buffer;
    cruiser* current = doc ? static_cast<cruiser*>(doc->floating_picture) : nullptr;
    if (!current || !percent_sound(x_percent) || !percent_sound(y_percent)) return false;
    scale_job s;
    s.a = x_percent / 100.0;
    s.b = y_percent / 100.0;
    const std::vector<cruiser*> layers = selected_layers();
    bool done = false;
    // The current layer decides how the whole selection is treated. With shapes, the other kinds
    // are passed over; if it is neither shapes nor images, nothing happens and the answer is
    // false.
    if (shapes_only(current)) {
        // Shapes turn about the average of the selected items' middles, in 16.16; middles at 10
        // and 30 give 20. A shape's fixed_bounds are in 16.16 already and are halved, while a
        // group's are whole pixels, hence the 32768.
        double sum[2] = {0, 0};
        int n = 0;
        for (cruiser* c : layers) {
            if (c->kind == kCruiserShape) {
                const Bounds& b = static_cast<shape*>(c)->fixed_bounds;
                sum[0] += (double(b.min_x) + b.max_x) / 2;
                sum[1] += (double(b.min_y) + b.max_y) / 2;
            } else if (c->kind == kCruiserGroup) {
                sum[0] += (double(c->bounds.left) + c->bounds.right) * 32768.0;
                sum[1] += (double(c->bounds.top) + c->bounds.bottom) * 32768.0;
            } else {
                continue;
            }
            ++n;
        }
        if (n == 0) return false;
        shape_centre[0] = SInt32(std::trunc(sum[0] / n + 0.5));
        shape_centre[1] = SInt32(std::trunc(sum[1] / n + 0.5));
        shape_factor[0] = to_fixed(s.a);
        shape_factor[1] = to_fixed(s.b);
        const bool undo = init_operations_undo(kScaleSelectionToken, doc);
        for (cruiser* c : layers) transform_shapes(c, scale_shape_point);
        if (undo) done_with_undo();
        done = true;
    } else if (is_image(current) || is_group_of_all_real_pictures(current)) {
        const Rect& b = current->bounds;
        // Images scale about the middle of the current layer, not of the selection. Even two edges
        // at 32,767 give 65534 x 32768 = 2,147,418,112, which still fits SInt32.
        s.centre[0] = SInt32((long(b.left) + b.right) * 32768L);
        s.centre[1] = SInt32((long(b.top) + b.bottom) * 32768L);
        // Every new side is checked before the first plane is made.
        for (cruiser* c : layers)
            if (!scale_fits(c, s)) {
                stop_alert(kTooLargeAlert);
                return false;
            }
        if (place_services().set_tool) place_services().set_tool(kLayerTool);
        const bool undo = init_operations_undo(kScaleSelectionToken, doc);
        // The call comes before the || so that a first success does not skip the remaining layers.
        // A layer that fails shows its alert and the others are still scaled.
        for (cruiser* c : layers) done = scale_cruiser(doc, c, s) || done;
        if (undo) done_with_undo();
    }
    if (!done) return false;
    doc->changed = true;
    redraw(doc);
    if (selection_services().menu_update) selection_services().menu_update();
    return true;
}

bool perform_distort(quad& q, bool oversampled, int threads) {
    canvas* doc = canvas::main_buffer;
    cruiser* current = doc ? static_cast<cruiser*>(doc->floating_picture) : nullptr;
    if (!current) return false;
    bool done = false;
    // The document's own layer fails this test and is not a shape either, so it is left as it is.
    if (auto* l = dynamic_cast<layer*>(current); l && is_image(current) && !l->is_document)
        done = distort_image(doc, l, q, oversampled, threads);
    else if (shapes_only(current))
        done = distort_shapes(doc, current, q);
    if (!done) return false;
    doc->changed = true;
    redraw(doc);
    if (selection_services().menu_update) selection_services().menu_update();
    return true;
}

void rec_scale_selection(float x_percent, float y_percent) {
    scale_token(nullptr, x_percent, y_percent);
}

// source must be the bounds from before the distortion: playback measures the corners against them
// when it moves them to another layer.
void rec_distort(const quad& q, const Rect& source, bool oversampled) {
    distort_token t;
    t.q = q;
    t.rect[0] = source.top;
    t.rect[1] = source.left;
    t.rect[2] = source.bottom;
    t.rect[3] = source.right;
    t.oversampled = oversampled ? 1 : 0;
    write_distort(nullptr, t);
}

// One handler for the life of the command: it registers itself, parses text, prints a token, plays
// it and lists its fields for editing. Modes it does not know are answered with true.
bool proc_scale_selection(short mode, session_channel* c, token_header* h, char** text, bool) {
    float x = 100, y = 100;
    switch (mode) {
        case kScriptRegister:
            register_keyword("scale_selection", proc_scale_selection);
            register_token(kScaleSelectionToken, proc_scale_selection,
                           kTokenNeedsDocument | kTokenNeedsSelectionOrLayer);
            return true;
        case kScriptTextToToken: {
            double dx = 100, dy = 100;
            if (!text ||
                !kw_double(text, "xfactor", &dx, kSmallestScalePercent, kLargestScalePercent) ||
                !kw_double(text, "yfactor", &dy, kSmallestScalePercent, kLargestScalePercent) ||
                !assure_eol(text))
                return false;
            if (!std::isfinite(dx) || !std::isfinite(dy)) {
                set_script_text_error(kTextBadValue);
                return false;
            }
            scale_token(c, float(dx), float(dy));
            return true;
        }
        case kScriptTokenToText: {
            if (!read_scale(c, h, &x, &y)) return false;
            char line[80];
            std::snprintf(line, sizeof line, "scale_selection xfactor %7.2f yfactor %7.2f\n",
                          double(x), double(y));
            script_output(line);
            return true;
        }
        case kScriptPlay:
            if (!read_scale(c, h, &x, &y)) return false;
            // Recorded just when something was scaled. Playback goes on either way, since the
            // answer below is true.
            if (perform_scale(x, y)) rec_scale_selection(x, y);
            after_play();
            return true;
        case kScriptListElements:
            if (!h) return false;
            // The offset is taken before the value is stepped over, so that the slider is tied to
            // its own four bytes. Reading into null moves past them.
            add_sl_slider_float(kXScaleLabel, get_session_offset(c), 0.01f, 1000.0f, 0.01f, 0);
            if (session_get_bytes(c, nullptr, 4, kElementLongs)) return false;
            add_sl_slider_float(kYScaleLabel, get_session_offset(c), 0.01f, 1000.0f, 0.01f, 0);
            return session_get_bytes(c, nullptr, 4, kElementLongs) == 0;
        default:
            return true;
    }
}

bool proc_distort(short mode, session_channel* c, token_header* h, char** text, bool) {
    distort_token t;
    switch (mode) {
        case kScriptRegister:
            register_keyword("distort", proc_distort);
            register_token(kDistortToken, proc_distort, kTokenNeedsDocument | kTokenNeedsSelectionOrLayer);
            return true;
        case kScriptTextToToken: {
            char line[258];
            if (!text || !kw_short_in(text, "top", &t.rect[0], -kLargestSide, kLargestSide) ||
                !kw_short_in(text, "left", &t.rect[1], -kLargestSide, kLargestSide) ||
                !kw_short_in(text, "bottom", &t.rect[2], -kLargestSide, kLargestSide) ||
                !kw_short_in(text, "right", &t.rect[3], -kLargestSide, kLargestSide))
                return false;
            t.oversampled = kw_optional(text, "oversampled") ? 1 : 0;
            // The command takes three lines of text: the rectangle and flag, then quad1 with the
            // corners, then quad2 with the middles. The coefficients have no place in the text.
            if (!assure_eol(text) || !continuation_line(text, line, "quad1") ||
                !read_points(text, kCornerNames, t.q.corner) ||
                !continuation_line(text, line, "quad2") ||
                !read_points(text, kMiddleNames, t.q.middle))
                return false;
            write_distort(c, t);
            return true;
        }
        case kScriptTokenToText: {
            if (!read_distort(c, h, t)) return false;
            char out[400];
            std::snprintf(out, sizeof out, "distort top %d left %d bottom %d right %d%s\n",
                          t.rect[0], t.rect[1], t.rect[2], t.rect[3],
                          t.oversampled ? " oversampled" : "");
            script_output(out);
            for (int line = 0; line < 2; ++line) {
                const double(*p)[2] = line == 0 ? t.q.corner : t.q.middle;
                const char* const* n = line == 0 ? kCornerNames : kMiddleNames;
                std::snprintf(
                    out, sizeof out,
                    "%s %s %8.3f %s %8.3f %s %8.3f %s %8.3f %s %8.3f %s %8.3f %s %8.3f %s %8.3f\n",
                    line == 0 ? "quad1" : "quad2", n[0], p[0][0], n[1], p[0][1], n[2], p[1][0],
                    n[3], p[1][1], n[4], p[2][0], n[5], p[2][1], n[6], p[3][0], n[7], p[3][1]);
                script_output(out);
            }
            return true;
        }
        case kScriptPlay: {
            if (!read_distort(c, h, t)) return false;
            // When playback maps positions, the source rectangle and the corners go through it
            // together, so the difference taken below stays meaningful. The middles are left out
            // because they are worked out again.
            if (const playback_state* s = mapping_of(text)) {
                Rect r{t.rect[0], t.rect[1], t.rect[2], t.rect[3]};
                xform_Rect(s, &r);
                t.rect[0] = r.top;
                t.rect[1] = r.left;
                t.rect[2] = r.bottom;
                t.rect[3] = r.right;
                for (auto& p : t.q.corner) xform_double_pnt(s, p);
            }
            canvas* doc = canvas::main_buffer;
            cruiser* current = doc ? static_cast<cruiser*>(doc->floating_picture) : nullptr;
            // Without a current layer there is nothing to distort, and the script goes on.
            if (!current) return true;
            // The corners keep their place relative to the layer, wherever it now lies.
            const float dx = float(current->bounds.left - t.rect[1]),
                        dy = float(current->bounds.top - t.rect[0]);
            for (auto& p : t.q.corner) {
                p[0] += dx;
                p[1] += dy;
                // The corners were within 16.16 when read, but the mapping and the shift may have
                // pushed them out. The step is then passed over without an error.
                if (!finite_fixed(p[0]) || !finite_fixed(p[1])) return true;
            }
            calculate_quad(t.q, current->bounds.right - current->bounds.left,
                           current->bounds.bottom - current->bounds.top);
            calculate_quad_midpoints(t.q);
            // Copied now because perform_distort may replace the current layer, after which its
            // bounds can no longer be asked for.
            const Rect source = current->bounds;
            if (perform_distort(t.q, t.oversampled != 0))
                rec_distort(t.q, source, t.oversampled != 0);
            after_play();
            return true;
        }
        case kScriptListElements:
            if (!h) return false;
            if (session_get_bytes(c, nullptr, 4, kElementLongs)) return false;
            // Steps through the token in the order write_distort laid it down. The eight corner
            // numbers are offered for editing; the middles and coefficients are just stepped over,
            // as playing works them out again from the corners.
            for (short i = 0; i < 33; ++i) {
                if (i < 8)
                    add_sl_double(short(kCornerLabel + i), get_session_offset(c), -kLargestFixed,
                                  kLargestFixed);
                if (session_get_bytes(c, nullptr, 8, kElementExtended)) return false;
            }
            for (short i = 0; i < 4; ++i) {
                add_sl_short(short(kRectLabel + i), get_session_offset(c), -kLargestSide,
                             kLargestSide);
                if (session_get_bytes(c, nullptr, 2, kElementShorts)) return false;
            }
            add_sl_check_box(kOversampledLabel, get_session_offset(c));
            return session_get_bytes(c, nullptr, 2, kElementShorts) == 0;
        default:
            return true;
    }
}

void install_scale_and_distort() {
    // Static, so the array outlives the call, whether or not add_script_handlers keeps the
    // pointer.
    static const script_handler handlers[] = {proc_scale_selection, proc_distort};
    add_script_handlers(handlers, 2);
}
