/*
 * Carries a two-dimensional well of paint, and a second one of depth heights, along a stroke, so
 * that each dab can drag what earlier dabs met. The wells are indexed around the dab's hot spot,
 * not in canvas positions, so they travel with the pen. The init functions fill them from the
 * canvas at the stroke's start. Before a dab, the preproc functions widen the filled part to the
 * dab's size, renew the paint or height, and fetch the canvas into a pickup buffer. Afterwards the
 * postproc functions blend that pickup into the well. Both wells share last_wellbuf_rect, which
 * must be up to date before the next preproc extends from it.
 */
#include "brushes/engine/PixelWells.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "LumivarRIPLib/Source/ColorConversions.h"
#include "LumivarRIPLib/Source/IRIP.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "brushes/BrushDefinition.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/BrushStateSetters.h"
#include "brushes/engine/CloneSampling.h"
#include "brushes/engine/output/CloneBuffers.h"
#include "brushes/engine/output/DepthHeights.h"
#include "brushes/engine/output/PaintWells.h"
#include "brushes/engine/output/TransparencyCoding.h"
#include "brushes/engine/pen/DabServices.h"
#include "brushes/engine/pen/PenRecords.h"
#include "platform/qd/QDRects.h"

// Part of the wells known to hold data, relative to the hot spot: the whole well after an init,
// the last dab's rectangle after a postproc.
Rect last_wellbuf_rect{0, 0, 0, 0};

namespace {

constexpr UInt32 kTwoDimensionalWell = 0x40, kMultiColorBrush = 0x200000;
constexpr SInt16 kCloningCategory = 5;
constexpr SInt16 kDabTooLargeAlert = 24, kNoMemoryAlert = 11;
constexpr UInt16 kDepthSubtract = 8;
constexpr SInt16 kPenLimit = 2;

// Place the colour well is loaded from instead of the stroke's start. It stays in force from
// stroke to stroke until check_expand_2d_well has to extend the well.
Point multicol_source{0, 0};
bool multicol_source_valid = false;
// Set by the depth init and cleared by the first depth preproc that reaches the picture. While it
// is set, last_depth_point does not belong to this stroke and must not be used for smoothing.
bool pixel_well_depth_new = false;
Point last_depth_point{0, 0};

// The row buffer of the clone fetches, grown to the widest dab seen.
UInt32* row_buffer = nullptr;
// Capacity in 32-bit words, not bytes.
SInt32 row_buffer_size = 0;

// The new block is obtained before the old one is freed, so a failure leaves the buffer and its
// size usable. Old contents are not carried over, so callers must fill the row afresh.
bool grow_row_buffer(SInt32 n) {
    if (n <= row_buffer_size) return true;
    UInt32* grown = new (std::nothrow) UInt32[size_t(n)];
    if (!grown) return false;
    delete[] row_buffer;
    row_buffer = grown;
    row_buffer_size = n;
    return true;
}

// Without the host's callback the category reads as 0, which is never taken for cloning.
SInt16 methods_category() { return glbFunc.get_methods_category ? glbFunc.get_methods_category() : 0; }
picture* drawing() { return glbLumivar.main_drawing_picture ? *glbLumivar.main_drawing_picture : nullptr; }
const Rect& well_rect() { return *glbLumivar.wellbuf_rect; }
SInt32 width_of(const Rect& r) { return r.right - r.left; }

// The dab's rectangle around its hot spot.
Rect dab_around_hot_spot(const pen_header* pen) {
    // Bottom and right are exclusive: a 5 by 5 dab with its origin at 2, 2 gives -2 to 3 on both
    // axes.
    return Rect{SInt16(-pen->org_v), SInt16(-pen->org_h), SInt16(pen->nrows - pen->org_v),
                SInt16(pen->ncols - pen->org_h)};
}

// A well's word at a position around the hot spot.
UInt32* well_at(UInt32* well, const Rect& wr, SInt32 v, SInt32 h) {
    // With a well from -4 to 4 on both axes, v = -1 and h = 2 give 3 * 8 + 6 = word 30. There is
    // no bounds check, so v and h must lie inside wr.
    return well + (v - wr.top) * width_of(wr) + (h - wr.left);
}

IPictureDatabase* plane(picture* pic, SInt16 n) {
    IPictureDatabase* db = glbFunc.get_picture_database ? glbFunc.get_picture_database(pic, n) : nullptr;
    return db && db->IsValid() ? db : nullptr;
}

// The canvas under the picture rectangle R into rows of `stride` words: rows past the picture's
// top and bottom repeat its first and last row, columns past its sides its first and last
// fetched pixel. depth: the depth plane, as stored. scratch holds one row of the layer's own
// pixels while they are composited over what lies below.
void canvas_fetch(const Rect& R, UInt32* out, SInt32 stride, UInt32* scratch, bool depth) {
    picture* pic = drawing();
    SInt16 H = 0, W = 0;
    if (!pic || glbFunc.zvtGetPictureSize(pic, &H, &W) != 0 || H <= 0 || W <= 0) return;
    // A rectangle wholly to the left or right of the picture has no fetched pixel to repeat, so
    // out is left untouched. One above or below it still goes on, because its rows are clamped.
    if (R.left >= W || R.right <= 0 || R.bottom <= R.top) return;
    IPictureDatabase* db = plane(pic, depth ? 2 : 0);
    if (!db) return;
    const SInt32 left = std::max<SInt32>(R.left, 0), right = std::min<SInt32>(R.right, W);
    const SInt32 n = right - left;
    const bool below = !depth && pBSR->pick_up_underlying && *glbLumivar.main_buffer &&
                       glbFunc.pb_get_composited_below_floater && scratch;
    const bool decode = !depth && pBSR->write_transparency && gTransparencyCoding;
    for (SInt32 y = R.top; y < R.bottom; ++y) {
        // In a picture 100 rows high, y = -2 reads row 0 and y = 103 reads row 99.
        const SInt32 row = std::clamp<SInt32>(y, 0, H - 1);
        UInt32* line = out + (y - R.top) * stride;
        UInt32* mid = line + (left - R.left);
        if (below) {
            cruiser* floater = reinterpret_cast<cruiser*>(pic);
            const SInt16 oh = glbFunc.GetOrgX ? glbFunc.GetOrgX(floater) : 0,
                         ov = glbFunc.GetOrgY ? glbFunc.GetOrgY(floater) : 0;
            // The layer's own row and column are shifted by its origin here, while the fetch from
            // its own plane below uses them unshifted.
            glbFunc.pb_get_composited_below_floater(*glbLumivar.main_buffer, floater,
                                                    SInt16(row + ov), SInt16(left + oh),
                                                    SInt16(n), mid);
            RIP_pb_get(db, SInt16(row), SInt16(left), SInt16(n), scratch);
            if (glbFunc.float_combine_setup && IRIP::GetFloatCombineProc()) {
                // The combine procedure is handed no position, so the row's start has to be set
                // before the call.
                IRIP::SetCombineCoordinates(int(left), int(row));
                IRIP::GetFloatCombineProc()(mid, scratch, SInt16(n));
            } else if (glbFunc.pixel_combine) {
                for (SInt32 k = 0; k < n; ++k)
                    glbFunc.pixel_combine(reinterpret_cast<layer*>(pic), &mid[k], &scratch[k]);
            }
        } else {
            RIP_pb_get(db, SInt16(row), SInt16(left), SInt16(n), mid);
            if (decode)
                for (SInt32 k = 0; k < n; ++k) {
                    short t, r, g, b;
                    gTransparencyCoding->decode(mid[k], t, r, g, b);
                    // Repacks the decoded parts with t in the top byte, then r, g and b, so the
                    // well holds one layout whatever the stored coding.
                    mid[k] = UInt32(UInt8(t)) << 24 | UInt32(UInt8(r)) << 16 | UInt32(UInt8(g)) << 8 |
                             UInt32(UInt8(b));
                }
        }
        // For R.left = -3, mid starts three words into the line and those three take the value of
        // mid[0]. The next fill does the same on the right, and both need at least one fetched
        // pixel.
        std::fill(line, mid, mid[0]);
        std::fill(mid + n, line + width_of(R), mid[n - 1]);
    }
}

// Extends the well where the dab has grown beyond the part known to hold paint, by repeating
// that part's edge columns and rows.
bool expand(pen_header* pen, UInt32* well, const Rect& wr, const Rect& L) {
    const Rect D = dab_around_hot_spot(pen);
    if (L.bottom <= L.top || L.right <= L.left) return false;
    bool filled = false;
    // Clipping to the well keeps a dab larger than the buffer from being written outside it.
    const SInt32 top = std::max(D.top, wr.top), bottom = std::min(D.bottom, wr.bottom);
    const SInt32 left = std::max(D.left, wr.left), right = std::min(D.right, wr.right);
    // Columns are filled before rows, so that the row copies below also fill the corners. Growing
    // from -2..2 to -3..3, rows -2 to 1 first gain columns -3 and 2, then row -3 copies the
    // widened row -2 and row 2 the widened row 1.
    for (SInt32 v = std::max<SInt32>(top, L.top); v < std::min<SInt32>(bottom, L.bottom); ++v) {
        for (SInt32 h = left; h < L.left; ++h, filled = true)
            *well_at(well, wr, v, h) = *well_at(well, wr, v, L.left);
        for (SInt32 h = L.right; h < right; ++h, filled = true)
            *well_at(well, wr, v, h) = *well_at(well, wr, v, L.right - 1);
    }
    // The clamp to zero keeps a negative width from becoming a huge unsigned byte count.
    const size_t bytes = size_t(std::max<SInt32>(right - left, 0)) * sizeof(UInt32);
    for (SInt32 v = top; v < L.top; ++v, filled = true)
        std::memcpy(well_at(well, wr, v, left), well_at(well, wr, L.top, left), bytes);
    for (SInt32 v = L.bottom; v < bottom; ++v, filled = true)
        std::memcpy(well_at(well, wr, v, left), well_at(well, wr, L.bottom - 1, left), bytes);
    return filled;
}

// A missing picture or a failed size query counts as outside, so callers drop the dab.
bool outside_drawing(const Rect& P) {
    SInt16 H = 0, W = 0;
    picture* pic = drawing();
    if (!pic || glbFunc.zvtGetPictureSize(pic, &H, &W) != 0) return true;
    return P.top >= H || P.bottom < 0 || P.left >= W || P.right < 0;
}

}  // namespace

// Both are asked for every dab: the brush's own fields first, so that a brush without the well
// is answered without asking the host.
bool use_pixel_well() {
    if (!glbLumivar.bdef) return false;
    const BrushDefinition& b = engine_bdef();
    return b.resat != 1.0f &&
           (methods_category() == kCloningCategory || (b.behavior_flags & kTwoDimensionalWell));
}

// With plow at 0 the postproc would blend nothing from the canvas into the well, so the depth well
// is not used.
bool use_pixel_well_depth() {
    if (!glbLumivar.bdef || engine_bdef().plow == 0) return false;
    picture* pic = drawing();
    return pic && glbFunc.depth_database_valid && glbFunc.depth_database_valid(pic);
}

bool use_multi_color_loading() {
    return methods_category() == kCloningCategory ||
           (glbLumivar.bdef && (engine_bdef().behavior_flags & kMultiColorBrush));
}

void multi_color_loading_setup(Point pt) {
    multicol_source = pt;
    multicol_source_valid = true;
}

Rect* GetWellBuffRect() { return glbLumivar.wellbuf_rect; }

// Shifts the well's hot-spot rectangle to pt on the canvas and fetches all of it, which is why
// last becomes the whole well and not a dab's rectangle.
void load_buffer_with_canvas_data(Point pt, UInt32* well, UInt32* scratch, const Rect* wr,
                                  Rect* last) {
    *last = *wr;
    Rect R = *wr;
    OffsetRect(&R, pt.h, pt.v);
    canvas_fetch(R, well, width_of(*wr), scratch, false);
}

void pixel_well_init(Point pt) {
    if (!wellbuf || !wellbuf2) return;
    if (use_multi_color_loading() && multicol_source_valid) pt = multicol_source;
    // The pickup buffer is lent as the row of scratch here; it holds nothing that is still needed
    // at a stroke's start.
    load_buffer_with_canvas_data(pt, reinterpret_cast<UInt32*>(wellbuf),
                                 reinterpret_cast<UInt32*>(wellbuf2), &well_rect(),
                                 &last_wellbuf_rect);
}

void pixel_well_depth_init(Point pt) {
    pixel_well_depth_new = true;
    last_wellbuf_rect = well_rect();
    if (!wellbuf_depth) return;
    Rect R = well_rect();
    OffsetRect(&R, pt.h, pt.v);
    // No scratch is needed, since depth is never composited over what lies below.
    canvas_fetch(R, reinterpret_cast<UInt32*>(wellbuf_depth), width_of(well_rect()), nullptr, true);
}

UInt32 stroke_wells_init(BrushSavePnt* pnt, UInt32 color, bool from_clone, bool map) {
    const UInt32 well = well_init(pnt, color, from_clone, map);
    // Saved positions are 16.16 fixed point: 0x000A8000, which is 10.5, becomes 10.
    const Point pt{SInt16(pnt->v >> 16), SInt16(pnt->h >> 16)};
    if (use_pixel_well()) pixel_well_init(pt);
    if (use_pixel_well_depth()) pixel_well_depth_init(pt);
    return well;
}

bool check_expand_2d_well(pen_header* pen, UInt32* well, const Rect* wr, const Rect* last) {
    const bool filled = expand(pen, well, *wr, *last);
    // Once edge paint has been repeated into the well, the separate loading point is given up and
    // the next init loads from the stroke's own point.
    if (filled) multicol_source_valid = false;
    return filled;
}

// Prepares one dab in three steps: it finds the source rectangle S, fetches the canvas under the
// dab into pickup if the brush bleeds, then mixes colour into the well. The colour is the current
// one, or when cloning the source's pixels. An early return leaves the well's paint as it was.
void buffer_preproc(Point pt, pen_header* pen, UInt32* well, UInt32* pickup, const Rect* wr) {
    const BrushDefinition& b = engine_bdef();
    Rect P;
    get_pen_rect(pen, pt, &P);
    if (outside_drawing(P)) return;
    const bool cloning = methods_category() == kCloningCategory;
    Rect S = P;
    SInt16 Sh = 0, Sw = 0;
    bool wraps = false;
    picture* source = drawing();
    if (cloning) {
        void* src = nullptr;
        SInt16 dh = 0, dv = 0;
        get_clone_info(&src, &dh, &dv, &wraps);
        source = static_cast<picture*>(src);
        if (!source || !clone_buf || !clone_composite_buf) return;
        if (glbFunc.zvtGetPictureSize(source, &Sh, &Sw) != 0) return;
        // With a warp procedure set, S stays on the dab and the clone offset is not applied here.
        if (!warpproc) OffsetRect(&S, dh, dv);
        picture* pic = drawing();
        if (pic != *glbLumivar.main_drawing_buffer && glbFunc.GetOrgX)
            OffsetRect(&S, glbFunc.GetOrgX(reinterpret_cast<cruiser*>(pic)),
                       glbFunc.GetOrgY(reinterpret_cast<cruiser*>(pic)));
    }
    const SInt32 sh = S.bottom - S.top, sw = S.right - S.left;
    SInt32 limit_h = wr->bottom - wr->top, limit_w = width_of(*wr);
    if (cloning) {
        limit_h = std::min<SInt32>(limit_h, *glbLumivar.clone_buf_height);
        limit_w = std::min<SInt32>(limit_w, *glbLumivar.clone_buf_width);
    }
    // This must come before the writes below, which trust the dab to fit the well and, when
    // cloning, the clone buffers too.
    if (sh > limit_h || sw > limit_w) {
        if (glbFunc.stop_alert) glbFunc.stop_alert(kDabTooLargeAlert);
        return;
    }
    const SInt32 W = width_of(*wr);
    // First word of the dab inside the well. Its rows lie W words apart, the well's width, not the
    // dab's.
    UInt32* org = well_at(well, *wr, -pen->org_v, -pen->org_h);
    UInt32* pick = well_at(pickup, *wr, -pen->org_v, -pen->org_h);
    clone_buf_org = org;
    if (!grow_row_buffer(sw)) {
        if (glbFunc.stop_alert) glbFunc.stop_alert(kNoMemoryAlert);
        return;
    }
    // Fetched at P, the painted place, even when cloning from elsewhere. The row buffer serves as
    // scratch and is refilled before the clone loop reads it.
    if (b.bleed > 0) canvas_fetch(P, pick, W, row_buffer, false);
    // Squaring makes low settings gentler: a resat of 0.5 mixes in 0.25 of the new colour. The
    // negated test below also stops on a value that is not a number.
    const float r2 = b.resat * b.resat;
    if (!(r2 > 0)) return;
    const SInt32 rows = P.bottom - P.top;
    if (!cloning) {
        clone_rect = P;
        for (SInt32 i = 0; i < rows; ++i)
            for (SInt32 k = 0; k < sw; ++k) {
                UInt32& w = org[i * W + k];
                w = mix_colors_float(w, pBSR->cur_color, r2);
            }
        return;
    }
    if (glbFunc.composite_start) glbFunc.composite_start();
    for (SInt32 i = 0; i < rows; ++i) {
        SInt32 v = S.top + i;
        if (wraps) {
            clone_get_composited(SInt16(v), S.left, SInt16(sw), row_buffer);
        } else {
            // Kept inside the source: rows and columns past its edges repeat its edge pixels.
            v = std::clamp<SInt32>(v, 0, Sh - 1);
            const SInt32 left = std::max<SInt32>(S.left, 0), right = std::min<SInt32>(S.right, Sw);
            // A row wholly beside the source has no edge pixel to repeat, so the well keeps its
            // paint there.
            if (right <= left) continue;
            UInt32* mid = row_buffer + (left - S.left);
            clone_get_composited(SInt16(v), SInt16(left), SInt16(right - left), mid);
            std::fill(row_buffer, mid, mid[0]);
            std::fill(mid + (right - left), row_buffer + sw, mid[right - left - 1]);
        }
        for (SInt32 k = 0; k < sw; ++k) {
            UInt32& w = org[i * W + k];
            w = mix_colors_float(w, row_buffer[k], r2);
        }
    }
}

void pixel_well_preproc(Point pt, pen_header* pen) {
    if (!pen || !wellbuf || !wellbuf2) return;
    clone_buf_org_width = SInt16(width_of(well_rect()));
    UInt32* well = reinterpret_cast<UInt32*>(wellbuf);
    // Must run before the mixing, which blends into whatever the well already holds at every
    // position of the dab.
    check_expand_2d_well(pen, well, &well_rect(), &last_wellbuf_rect);
    buffer_preproc(pt, pen, well, reinterpret_cast<UInt32*>(wellbuf2), &well_rect());
}

void buffer_postproc(pen_header* pen, UInt32* well, UInt32* pickup, const Rect* wr, Rect* last) {
    if (!well || !pickup) return;
    *last = dab_around_hot_spot(pen);
    const float bleed = engine_bdef().bleed;
    if (bleed == 0) return;
    // The blend covers the whole well, not just the dab's part.
    const SInt32 n = SInt32(wr->bottom - wr->top) * width_of(*wr);
    for (SInt32 k = 0; k < n; ++k) well[k] = mix_colors_float(well[k], pickup[k], bleed);
}

void pixel_well_postproc(Point, pen_header* pen) {
    if (!pen || !wellbuf || !wellbuf2) return;
    buffer_postproc(pen, reinterpret_cast<UInt32*>(wellbuf), reinterpret_cast<UInt32*>(wellbuf2),
                    &well_rect(), &last_wellbuf_rect);
}

void rangeit(int& value, int upper) { value = std::clamp(value, 0, upper); }

void process_depth_well_resat(UInt32* words, int, int, int count) {
    const SInt32 a = pBSR->depth >> 12;
    if (a <= 0) return;
    const BrushDefinition& b = engine_bdef();
    const bool limit = b.z_drawing_type == kPenLimit, dig = b.z_drawing_mask & kDepthSubtract;
    for (int k = 0; k < count; ++k) {
        const SInt32 h = depth_height(words[k]);
        SInt32 n;
        // Heights move toward 0x8000 from either side and stop there: with a = 16, both 0x7FF8 and
        // 0x8005 become 0x8000.
        if (limit)
            n = h <= 0x8000 ? std::min<SInt32>(h + a, 0x8000) : std::max<SInt32>(h - a, 0x8000);
        else
            n = std::clamp<SInt32>(dig ? h - a : h + a, 0, 0xFFFF);
        words[k] = with_depth_height(words[k], n);
    }
}

// Averages the heights met along the pen's last movement, starting one step from each position,
// and blends that average into the well. The path moves along one axis at a time, so it has |dh| +
// |dv| samples. For dh = 3 and dv = 1 these are, as row and column offsets, (0,1), (1,1), (1,2)
// and (1,3).
void process_depth_well_smoothing(UInt32* origin, int rows, int columns, int dv, int dh) {
    const float smoothing = engine_bdef().smoothing;
    if ((dv == 0 && dh == 0) || smoothing < 0.001f || rows <= 0 || columns <= 0) return;
    UInt32* scratch = reinterpret_cast<UInt32*>(wellbuf2_depth);
    if (!scratch) return;
    const int stride = width_of(well_rect());
    const int sh = (dh > 0) - (dh < 0), sv = (dv > 0) - (dv < 0);
    const int Dh = std::abs(dh), Dv = std::abs(dv), N = Dh + Dv;
    auto height = [&](int j, int i) { return depth_height(origin[j * stride + i]); };
    // Averages go to scratch first, so that no sample reads a height already smoothed. Scratch is
    // packed at columns words a row, unlike the well's stride.
    UInt32* out = scratch;
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i) {
            int r = j, c = i;
            SInt64 sum = 0;
            if (Dh >= Dv) {
                c += sh;
                // Steps past the dab's edge are held on it, so the edge heights are sampled again.
                rangeit(c, columns - 1);
                int err = Dv + std::min(-(Dh >> 1), -1);
                sum += height(r, c);
                for (int s = 1; s < N; ++s) {
                    if (err < 0) {
                        c += sh;
                        err += Dv;
                    } else {
                        r += sv;
                        err -= Dh;
                    }
                    rangeit(c, columns - 1);
                    rangeit(r, rows - 1);
                    sum += height(r, c);
                }
            } else {
                r += sv;
                rangeit(r, rows - 1);
                int err = Dh + std::min(-(Dv >> 1), -1);
                sum += height(r, c);
                for (int s = 1; s < N; ++s) {
                    if (err < 0) {
                        r += sv;
                        err += Dh;
                    } else {
                        c += sh;
                        err -= Dv;
                    }
                    rangeit(c, columns - 1);
                    rangeit(r, rows - 1);
                    sum += height(r, c);
                }
            }
            *out++ = UInt32(sum / N);
        }
    // Weight of the average in 1/65536 units, at half the smoothing setting: 1.0 gives 32768. The
    // cap keeps the other weight from going negative.
    const SInt64 t = std::min<SInt64>(SInt64(smoothing * 0.5 * 65536 + 0.5), 0xFFFF);
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i) {
            UInt32& w = origin[j * stride + i];
            const SInt64 h = depth_height(w), avg = scratch[j * columns + i];
            // The 0x8000 rounds to nearest: h = 1000, avg = 2000 and t = 32768 give 1500.
            w = with_depth_height(w, SInt32((h * (0xFFFF - t) + avg * t + 0x8000) >> 16));
        }
}

void pixel_well_depth_preproc(Point pt, pen_header* pen) {
    if (!pen || !wellbuf_depth || !wellbuf2_depth) return;
    const Rect& wr = well_rect();
    clone_buf_depth_org_width = SInt16(width_of(wr));
    UInt32* well = reinterpret_cast<UInt32*>(wellbuf_depth);
    expand(pen, well, wr, last_wellbuf_rect);
    Rect P;
    get_pen_rect(pen, pt, &P);
    if (outside_drawing(P)) return;
    clone_rect = P;
    UInt32* org = well_at(well, wr, -pen->org_v, -pen->org_h);
    clone_buf_depth_org = org;
    const int W = width_of(wr), rows = pen->nrows, cols = pen->ncols;
    for (int j = 0; j < rows; ++j) process_depth_well_resat(org + j * W, P.top + j, P.left, cols);
    // The stroke's first dab has no earlier point to take a direction from. Dabs outside the
    // picture return above, so the movement is measured from the last dab that reached it.
    if (pixel_well_depth_new)
        pixel_well_depth_new = false;
    else
        process_depth_well_smoothing(org, rows, cols, pt.v - last_depth_point.v,
                                     pt.h - last_depth_point.h);
    last_depth_point = pt;
    // Must follow the smoothing, which uses this same buffer as its scratch and would overwrite
    // the fetched heights.
    canvas_fetch(P, well_at(reinterpret_cast<UInt32*>(wellbuf2_depth), wr, -pen->org_v, -pen->org_h),
                 W, nullptr, true);
}

void pixel_well_depth_postproc(Point, pen_header* pen) {
    if (!pen) return;
    // Set before the buffer test, so the filled part is recorded even without depth buffers.
    last_wellbuf_rect = dab_around_hot_spot(pen);
    if (!wellbuf_depth || !wellbuf2_depth) return;
    // plow as a 16-bit fraction: 0.25 gives 16384, so a well height of 0 over a canvas height of
    // 40000 becomes 10000.
    const SInt64 k = std::min<SInt64>(SInt64(engine_bdef().plow * 65536.0 + 0.5), 0xFFFF);
    UInt32* well = reinterpret_cast<UInt32*>(wellbuf_depth);
    const UInt32* pick = reinterpret_cast<UInt32*>(wellbuf2_depth);
    const Rect& wr = well_rect();
    const SInt32 n = SInt32(wr.bottom - wr.top) * width_of(wr);
    for (SInt32 i = 0; i < n; ++i) {
        const SInt64 h = depth_height(well[i]), p = depth_height(pick[i]);
        well[i] = with_depth_height(well[i], SInt32((h * (0xFFFF - k) + p * k + 0x8000) >> 16));
    }
}
