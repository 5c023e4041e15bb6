#include "brushes/engine/CloneMapping.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/TileGeometry.h"
#include "brushes/BrushDefinition.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/MethodProcedures.h"
#include "brushes/engine/QuadMapping.h"

namespace {

enum : UInt8 {
    kCloneNoOffset = 0,
    kCloneNormal = 1,
    kCloneRotateScale = 2,
    kCloneScale = 3,
    kCloneRotate = 4,
    kCloneRotateMirror = 5,
    kCloneRotateScaleShear = 6,
    kCloneBilinear = 7,
    kClonePerspective = 8,
};
constexpr UInt8 kClone4PtTiling = 4;

double clone_lxf[6] = {1, 0, 0, 1, 0, 0};
double coef1[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
double coef2[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
int bilinear_ccw = 0;

double (*as_matrix(double* c))[3] { return reinterpret_cast<double (*)[3]>(c); }

SInt16 clone_max() { return glbLumivar.clone_max ? *glbLumivar.clone_max : 0; }
UInt8 clone_type() { return glbLumivar.bdef ? engine_bdef().clone_type : 0; }
bool clone_tiling() { return glbLumivar.bdef && (engine_bdef().clone_flags & kClone4PtTiling); }

void set_deltas(SInt16 h, SInt16 v) {
    *glbLumivar.clone_delta_h = h;
    *glbLumivar.clone_delta_v = v;
    *glbLumivar.master_clone_delta_h = h;
    *glbLumivar.master_clone_delta_v = v;
}

// The four-point maps of a double point; false when the type has none.
bool quad_map(const double in[2], double out[2], UInt8 type = clone_type()) {
    const bool wrap = clone_tiling();
    switch (type) {
        case kCloneBilinear:
            (wrap ? bilinear_quad_wrap_map : bilinear_quad_map)(coef1, coef2, in, out,
                                                                bilinear_ccw);
            break;
        case kClonePerspective:
            (wrap ? perspective_quad_wrap_map : perspective_quad_map)(
                as_matrix(coef1), as_matrix(coef2), in, out);
            break;
        default:
            out[0] = in[0];
            out[1] = in[1];
            return false;
    }
    // The quad maths leave an unmappable point alone; anything still not finite does too.
    if (!std::isfinite(out[0]) || !std::isfinite(out[1])) {
        out[0] = in[0];
        out[1] = in[1];
    }
    return true;
}

SInt16 to_short(double v) {
    if (!(v > -32768.0)) return std::isnan(v) ? 0 : -32768;
    if (v > 32767.0) return 32767;
    return SInt16(v);
}

SInt32 to_fixed(double v) {
    const double f = v * 65536.0 + 0.5;
    if (!(f > -2147483648.0)) return std::isnan(f) ? 0 : SInt32(-2147483647 - 1);
    if (f > 2147483647.0) return 2147483647;
    return SInt32(f);
}

struct SourceBounds {
    picture* pic = nullptr;
    SInt16 height = 0, width = 0;
    bool tiled = false;
};

bool source_bounds(SourceBounds& s) {
    s.pic = glbLumivar.clone_source ? *glbLumivar.clone_source : nullptr;
    if (!s.pic) return false;
    if (glbFunc.zvtGetPictureSize) glbFunc.zvtGetPictureSize(s.pic, &s.height, &s.width);
    SInt16 mode = 0, shift = 0;
    s.tiled = glbFunc.get_pattern && glbFunc.get_pattern(s.pic, &mode, &shift);
    return true;
}

// The source's colour plane read from its own tiles while a span runs: a 2 x 2 neighbourhood
// that lies inside an untiled source is taken from its tiles, as the host's neighbourhood reads
// it (the position less half a pixel, its fractions halved); one that reaches an edge or a
// pattern's wrap is left to the host. The tile a sample falls in and the three after it (to the
// right, below and both) stay held until the span moves on or ends, so that a neighbourhood
// across a seam costs no host call either: on many threads those calls each took the store's
// shared locks.
class SourceTiles {
public:
    explicit SourceTiles(const SourceBounds& s) {
        if (s.tiled || !s.pic || !glbFunc.get_picture_database) return;
        IPictureDatabase* db = glbFunc.get_picture_database(s.pic, 0);
        if (!db || !db->IsValid()) return;
        db_ = db;
        width_ = s.width;
        height_ = s.height;
    }
    ~SourceTiles() { release(); }
    SourceTiles(const SourceTiles&) = delete;
    SourceTiles& operator=(const SourceTiles&) = delete;

    bool take(SInt32 X, SInt32 Y, UInt32* upper, UInt32* lower, UInt16* fx, UInt16* fy) {
        if (!db_ || X < 0x8000 || Y < 0x8000) return false;
        const SInt32 x = X - 0x8000, y = Y - 0x8000, c = x >> 16, r = y >> 16;
        if (c + 1 >= width_ || r + 1 >= height_) return false;
        SInt32 ic = c - left_, ir = r - top_;
        if (UInt32(ic) >= UInt32(kTileSize) || UInt32(ir) >= UInt32(kTileSize)) {
            home(c / kTileSize, r / kTileSize);
            ic = c - left_;
            ir = r - top_;
        }
        if (ic + 1 < kTileSize && ir + 1 < kTileSize) {
            const Held* t = held(0, 0);
            if (!t) return false;
            if (t->data) {
                const UInt32* p = t->data + size_t(ir) * kTileSize + size_t(ic);
                upper[0] = p[0];
                upper[1] = p[1];
                lower[0] = p[kTileSize];
                lower[1] = p[kTileSize + 1];
            } else {
                upper[0] = upper[1] = lower[0] = lower[1] = t->constant;
            }
        } else {
            // Across a seam: each pixel from the tile it lies in.
            UInt32* rows[2] = {upper, lower};
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    const SInt32 cc = ic + dx, rr = ir + dy;
                    const int i = cc >= kTileSize, j = rr >= kTileSize;
                    const Held* t = held(i, j);
                    if (!t) return false;
                    rows[dy][dx] = t->data ? t->data[size_t(rr - j * kTileSize) * kTileSize +
                                                     size_t(cc - i * kTileSize)]
                                           : t->constant;
                }
        }
        *fx = UInt16((x & 0xFFFF) >> 1);
        *fy = UInt16((y & 0xFFFF) >> 1);
        return true;
    }

private:
    struct Held {
        ITile* tile = nullptr;
        const UInt32* data = nullptr;  // null: a constant tile
        UInt32 constant = 0;
        enum { kUnread, kReady, kMissing } state = kUnread;
    };

    void home(SInt32 tc, SInt32 tr) {
        release();
        tc_ = tc;
        tr_ = tr;
        left_ = tc * kTileSize;
        top_ = tr * kTileSize;
    }
    // The tile i to the right of and j below the home tile, held at its first use; null where
    // it cannot be had.
    const Held* held(int i, int j) {
        Held& h = tiles_[j][i];
        if (h.state == Held::kUnread) {
            h.state = Held::kMissing;
            const SInt32 tc = tc_ + i, tr = tr_ + j;
            if (tc < db_->GetXTiles() && tr < db_->GetYTiles()) {
                // A constant tile is read from its value, not made into pixels.
                const ITileControl* e = db_->GetTileControl(int(tr) * db_->GetXTiles() + int(tc));
                if (e->IsConstant()) {
                    h.constant = e->GetConstValue();
                    h.state = Held::kReady;
                } else if ((h.tile = db_->HoldTile(int(tc), int(tr), false))) {
                    h.data = h.tile->GetData();
                    h.state = Held::kReady;
                }
            }
        }
        return h.state == Held::kReady ? &h : nullptr;
    }
    void release() {
        for (auto& row : tiles_)
            for (Held& h : row) {
                if (h.tile) h.tile->Unpin();
                h = Held{};
            }
        // Far from any position, so that the next sample holds its own tile.
        left_ = top_ = -2 * kTileSize;
    }

    IPictureDatabase* db_ = nullptr;
    SInt32 width_ = 0, height_ = 0;
    SInt32 tc_ = 0, tr_ = 0;
    SInt32 left_ = -2 * kTileSize, top_ = -2 * kTileSize;  // the home tile's first pixel
    Held tiles_[2][2];
};

// The pixels of one span: the source's interpolated pixel where (X, Y) lies in it, else the
// destination's own with the outside mark. The host's entries are taken once for the span; a
// block's neighbourhoods are gathered first and blended in one host call where it has one.
class SpanSampler {
public:
    static constexpr int kBlock = 128;

    explicit SpanSampler(const SourceBounds& s)
        : s_(s), tiles_(s), fetch_(glbFunc.pb_get_tmap_neighborhood),
          blend_(glbFunc.interpolate_neighborhood), blend_run_(glbFunc.interpolate_neighborhoods) {}

    // At most kBlock positions.
    void operator()(const SInt32* X, const SInt32* Y, int n, UInt32* out) {
        if (!fetch_ || !blend_) {
            for (int i = 0; i < n; ++i) out[i] |= 0xFF000000u;
            return;
        }
        int m = 0;
        for (int i = 0; i < n; ++i) {
            const SInt32 x = X[i], y = Y[i];
            if (!s_.tiled && !(x >= 0 && y >= 0 && (x >> 16) < s_.width && (y >> 16) < s_.height)) {
                out[i] |= 0xFF000000u;
                continue;
            }
            UInt32* q = block_[m];
            if (!tiles_.take(x, y, q, q + 2, &fx_[m], &fy_[m]))
                fetch_(s_.pic, 0, x, y, q, q + 2, &fx_[m], &fy_[m], nullptr, 0);
            at_[m++] = i;
        }
        if (blend_run_) {
            blend_run_(block_[0], fx_, fy_, m, blended_);
            for (int j = 0; j < m; ++j) out[at_[j]] = blended_[j];
        } else {
            for (int j = 0; j < m; ++j) out[at_[j]] = blend_(block_[j], block_[j] + 2, fx_[j], fy_[j]);
        }
    }

private:
    const SourceBounds& s_;
    SourceTiles tiles_;
    decltype(glbFunc.pb_get_tmap_neighborhood) fetch_;
    decltype(glbFunc.interpolate_neighborhood) blend_;
    decltype(glbFunc.interpolate_neighborhoods) blend_run_;
    UInt32 block_[kBlock][4];
    UInt16 fx_[kBlock], fy_[kBlock];
    int at_[kBlock];
    UInt32 blended_[kBlock];
};

// map_3x3_norm_point with its tests made selections instead of branches, so that a block's
// positions are formed in vector lanes; the same operations in the same order, so the same bits.
inline void map_point_selecting(double x, double y, const double M[3][3], double& u, double& v) {
    const double X = x * M[0][0] + y * M[1][0] + M[2][0];
    const double Y = x * M[0][1] + y * M[1][1] + M[2][1];
    const double W = x * M[0][2] + y * M[1][2] + M[2][2];
    const bool divisible = std::fabs(W) > kQuadDivisorTolerance;
    const double d = divisible ? W : 1.0;
    const double a = X / d, b = Y / d;
    const bool keep = divisible && std::fabs(a) <= DBL_MAX && std::fabs(b) <= DBL_MAX;
    u = keep ? a : x;
    v = keep ? b : y;
}

// to_fixed of a finite value, without its branches.
inline SInt32 fixed_of_finite(double v) {
    const double f = v * 65536.0 + 0.5;
    const double c = f > 2147483647.0 ? 2147483647.0 : f > -2147483648.0 ? f : -2147483648.0;
    return SInt32(c);
}

// The 16.16 sources of the n pixels from column c0 of the row whose centre is at y: the map of
// perspective_quad_map, each pixel apart from the others so that they fill vector lanes.
[[gnu::always_inline]] inline void perspective_positions(const double A[3][3], const double B[3][3],
                                                         int c0, double y, int n, SInt32* X,
                                                         SInt32* Y) {
    for (int i = 0; i < n; ++i) {
        const double x = (c0 + i) + 0.5;
        double px, py, qx, qy;
        map_point_selecting(x, y, A, px, py);
        map_point_selecting(px, py, B, qx, qy);
        const bool finite = std::fabs(qx) <= DBL_MAX && std::fabs(qy) <= DBL_MAX;
        X[i] = fixed_of_finite(finite ? qx : x);
        Y[i] = fixed_of_finite(finite ? qy : y);
    }
}

using PositionsFn = void (*)(const double[3][3], const double[3][3], int, double, int, SInt32*,
                             SInt32*);
void positions_base(const double A[3][3], const double B[3][3], int c0, double y, int n,
                    SInt32* X, SInt32* Y) {
    perspective_positions(A, B, c0, y, n, X, Y);
}
#if defined(__x86_64__) && defined(__GNUC__)
// Four pixels a step in vector lanes where the processor has them: the divisions dominate. Each
// lane makes the base code's operations in its order, separate multiplies and adds and the
// same selections, so the positions are the same bits.
[[gnu::target("avx2")]] [[gnu::always_inline]] inline __m256d magnitude(__m256d v) {
    return _mm256_andnot_pd(_mm256_set1_pd(-0.0), v);
}
[[gnu::target("avx2")]] [[gnu::always_inline]] inline __m256d within_range(__m256d v) {
    return _mm256_cmp_pd(magnitude(v), _mm256_set1_pd(DBL_MAX), _CMP_LE_OQ);
}
[[gnu::target("avx2")]] [[gnu::always_inline]] inline void map_points_selecting(
    __m256d x, __m256d y, const double M[3][3], __m256d& u, __m256d& v) {
    const __m256d X = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(x, _mm256_set1_pd(M[0][0])),
                                                  _mm256_mul_pd(y, _mm256_set1_pd(M[1][0]))),
                                    _mm256_set1_pd(M[2][0]));
    const __m256d Y = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(x, _mm256_set1_pd(M[0][1])),
                                                  _mm256_mul_pd(y, _mm256_set1_pd(M[1][1]))),
                                    _mm256_set1_pd(M[2][1]));
    const __m256d W = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(x, _mm256_set1_pd(M[0][2])),
                                                  _mm256_mul_pd(y, _mm256_set1_pd(M[1][2]))),
                                    _mm256_set1_pd(M[2][2]));
    const __m256d divisible =
        _mm256_cmp_pd(magnitude(W), _mm256_set1_pd(kQuadDivisorTolerance), _CMP_GT_OQ);
    const __m256d d = _mm256_blendv_pd(_mm256_set1_pd(1.0), W, divisible);
    const __m256d a = _mm256_div_pd(X, d), b = _mm256_div_pd(Y, d);
    const __m256d keep = _mm256_and_pd(divisible, _mm256_and_pd(within_range(a), within_range(b)));
    u = _mm256_blendv_pd(x, a, keep);
    v = _mm256_blendv_pd(y, b, keep);
}
[[gnu::target("avx2")]] [[gnu::always_inline]] inline __m128i fixed_of_finite(__m256d v) {
    const __m256d f = _mm256_add_pd(_mm256_mul_pd(v, _mm256_set1_pd(65536.0)), _mm256_set1_pd(0.5));
    const __m256d high = _mm256_set1_pd(2147483647.0), low = _mm256_set1_pd(-2147483648.0);
    __m256d c = _mm256_blendv_pd(low, f, _mm256_cmp_pd(f, low, _CMP_GT_OQ));
    c = _mm256_blendv_pd(c, high, _mm256_cmp_pd(f, high, _CMP_GT_OQ));
    return _mm256_cvttpd_epi32(c);
}
[[gnu::target("avx2")]] void positions_wide(const double A[3][3], const double B[3][3], int c0,
                                            double y, int n, SInt32* X, SInt32* Y) {
    const __m256d row = _mm256_set1_pd(y);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i columns = _mm_add_epi32(_mm_set1_epi32(c0 + i), _mm_setr_epi32(0, 1, 2, 3));
        const __m256d x = _mm256_add_pd(_mm256_cvtepi32_pd(columns), _mm256_set1_pd(0.5));
        __m256d px, py, qx, qy;
        map_points_selecting(x, row, A, px, py);
        map_points_selecting(px, py, B, qx, qy);
        const __m256d finite = _mm256_and_pd(within_range(qx), within_range(qy));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(X + i),
                         fixed_of_finite(_mm256_blendv_pd(x, qx, finite)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(Y + i),
                         fixed_of_finite(_mm256_blendv_pd(row, qy, finite)));
    }
    perspective_positions(A, B, c0 + i, y, n - i, X + i, Y + i);
}
PositionsFn pick_positions() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? positions_wide : positions_base;
}
#else
PositionsFn pick_positions() { return positions_base; }
#endif

// The untiled perspective span: the map of perspective_quad_map with its matrices held and the
// row's terms formed once, the positions of a block of pixels made before any is sampled.
void perspective_span(const SourceBounds& s, SInt16 h, SInt16 v, SInt16 count, UInt32* out) {
    static const PositionsFn positions = pick_positions();
    double A[3][3], B[3][3];
    std::memcpy(A, coef1, sizeof A);
    std::memcpy(B, coef2, sizeof B);
    SpanSampler sample(s);
    constexpr int kBlock = SpanSampler::kBlock;
    SInt32 X[kBlock], Y[kBlock];
    const double y = v + 0.5;
    for (int k0 = 0; k0 < count; k0 += kBlock) {
        const int n = std::min<int>(kBlock, count - k0);
        positions(A, B, h + k0, y, n, X, Y);
        sample(X, Y, n, out + k0);
    }
}

// A span whose every pixel's source is found anew through the quad map.
void quad_span(UInt8 type, SInt16 h, SInt16 v, SInt16 count, UInt32* out) {
    SourceBounds s;
    if (!source_bounds(s)) return;
    if (type == kClonePerspective && !clone_tiling()) return perspective_span(s, h, v, count, out);
    SpanSampler sample(s);
    constexpr int kBlock = SpanSampler::kBlock;
    SInt32 X[kBlock], Y[kBlock];
    for (int k0 = 0; k0 < count; k0 += kBlock) {
        const int n = std::min<int>(kBlock, count - k0);
        for (int i = 0; i < n; ++i) {
            const double in[2] = {h + k0 + i + 0.5, v + 0.5};
            double p[2] = {in[0], in[1]};
            quad_map(in, p, type);
            X[i] = to_fixed(p[0]);
            Y[i] = to_fixed(p[1]);
        }
        sample(X, Y, n, out + k0);
    }
}

// Every warp copies the destination first, so pixels whose source is missing keep it.
void warp(VectorBrushMessage* m, void (*span)(SInt16, SInt16, SInt16, UInt32*)) {
    if (!m || m->count <= 0 || !m->clone || !m->dest) return;
    std::memmove(m->clone, m->dest, size_t(m->count) * sizeof(UInt32));
    span(m->x, m->y, m->count, m->clone);
}

}  // namespace

const double* clone_affine_coefficients() { return clone_lxf; }

void set_identity_mapping() {
    const SInt16 n = clone_max();
    if (n <= 1) {
        set_deltas(0, 0);
    } else if (n <= 3) {
        const double id[6] = {1, 0, 0, 1, 0, 0};
        std::memcpy(clone_lxf, id, sizeof clone_lxf);
    }
}

void refigure_clone_mapping() {
    const SInt16 cnt = *glbLumivar.clone_cnt, max = clone_max();
    if (*glbLumivar.clone_awaiting || cnt < max || (cnt == 0 && max == 0)) {
        set_identity_mapping();
        return;
    }
    const SInt16* oh = glbLumivar.clone_org_h;
    const SInt16* ov = glbLumivar.clone_org_v;
    const SInt16* dh = glbLumivar.clone_dest_h;
    const SInt16* dv = glbLumivar.clone_dest_v;
    const double D0x = dh[0], D0y = dv[0], D1x = dh[1], D1y = dv[1];
    const double S0x = oh[0], S0y = ov[0], S1x = oh[1], S1y = ov[1];
    const double ddx = D1x - D0x, ddy = D1y - D0y, sdx = S1x - S0x, sdy = S1y - S0y;
    double Ld = std::hypot(ddx, ddy), Ls = std::hypot(sdx, sdy);
    if (Ld < 0.01) Ld = 1.0;
    if (Ls < 0.01) Ls = 1.0;
    double M[3][3];
    bool affine = true;
    switch (clone_type()) {
        case kCloneNormal:
            set_deltas(SInt16(oh[0] - dh[0]), SInt16(ov[0] - dv[0]));
            affine = false;
            break;
        case kCloneRotateScale: {
            // The third points are formed in integers, as the control points are.
            const SInt16 d2h = SInt16(dh[0] + (dv[1] - dv[0])), d2v = SInt16(dv[0] - (dh[1] - dh[0]));
            const SInt16 s2h = SInt16(oh[0] + (ov[1] - ov[0])), s2v = SInt16(ov[0] - (oh[1] - oh[0]));
            find_affine_map(D0x, D0y, D1x, D1y, d2h, d2v, S0x, S0y, S1x, S1y, s2h, s2v, M);
            break;
        }
        case kCloneScale: {
            const double k = Ls / Ld;
            find_affine_map(D0x, D0y, D1x, D1y, D0x + ddy, D0y - ddx, S0x, S0y, S0x + ddx * k,
                            S0y + ddy * k, S0x + ddy * k, S0y - ddx * k, M);
            break;
        }
        case kCloneRotate: {
            const double k = Ld / Ls;
            find_affine_map(D0x, D0y, D1x, D1y, D0x + ddy, D0y - ddx, S0x, S0y, S0x + sdx * k,
                            S0y + sdy * k, S0x + sdy * k, S0y - sdx * k, M);
            break;
        }
        case kCloneRotateMirror: {
            const double ux = ddx / Ld, uy = ddy / Ld, sx = sdx / Ls, sy = sdy / Ls;
            // Opposite quarter turns on the two sides make the map a reflection.
            find_affine_map(D0x, D0y, D0x + ux, D0y + uy, D0x - uy, D0y + ux, S0x, S0y, S0x + sx,
                            S0y + sy, S0x + sy, S0y - sx, M);
            break;
        }
        case kCloneRotateScaleShear:
            find_affine_map(D0x, D0y, D1x, D1y, dh[2], dv[2], S0x, S0y, S1x, S1y, oh[2], ov[2], M);
            break;
        case kCloneBilinear:
            setup_bilinear_quad_mapping(glbLumivar.clone_dest, coef1);
            setup_bilinear_quad_mapping(glbLumivar.clone_src, coef2);
            bilinear_ccw = is_bilinear_ccw(glbLumivar.clone_dest);
            affine = false;
            break;
        case kClonePerspective:
            setup_perspective_quad_to_square_mapping(glbLumivar.clone_dest, as_matrix(coef1));
            setup_perspective_square_to_quad_mapping(glbLumivar.clone_src, as_matrix(coef2));
            affine = false;
            break;
        default:
            set_deltas(0, 0);
            affine = false;
            break;
    }
    if (affine && (max == 2 || max == 3)) {
        const double lxf[6] = {M[0][0], M[0][1], M[1][0], M[1][1], M[2][0], M[2][1]};
        std::memcpy(clone_lxf, lxf, sizeof clone_lxf);
    }
}

void map_clone_short_short(SInt16 h, SInt16 v, SInt16* src_h, SInt16* src_v) {
    const SInt16 n = clone_max();
    if (n <= 0) {
        *src_h = h;
        *src_v = v;
    } else if (n == 1) {
        *src_h = SInt16(h + *glbLumivar.clone_delta_h);
        *src_v = SInt16(v + *glbLumivar.clone_delta_v);
    } else if (n <= 3) {
        *src_h = lxf_x_short(h, v, clone_lxf);
        *src_v = lxf_y_short(h, v, clone_lxf);
    } else {
        const double in[2] = {double(h), double(v)};
        double out[2] = {in[0], in[1]};
        quad_map(in, out);
        *src_h = to_short(out[0]);
        *src_v = to_short(out[1]);
    }
}

void map_clone_short(SInt16 h, SInt16 v, Point* src) {
    map_clone_short_short(h, v, &src->h, &src->v);
}

void map_clone_point(Point* dest, Point* src) { map_clone_short_short(dest->h, dest->v, &src->h, &src->v); }

Point map_clone_point(Point pt) {
    Point out = pt;
    map_clone_short_short(pt.h, pt.v, &out.h, &out.v);
    return out;
}

void map_clone_fixed(const SInt32 dest[2], SInt32 src[2]) {
    const SInt16 n = clone_max();
    if (n <= 0) {
        src[0] = dest[0];
        src[1] = dest[1];
    } else if (n == 1) {
        src[0] = SInt32(UInt32(dest[0]) + (UInt32(SInt32(*glbLumivar.clone_delta_h)) << 16));
        src[1] = SInt32(UInt32(dest[1]) + (UInt32(SInt32(*glbLumivar.clone_delta_v)) << 16));
    } else if (n <= 3) {
        const SInt32 x = dest[0], y = dest[1];
        src[0] = lxf_x(x, y, clone_lxf);
        src[1] = lxf_y(x, y, clone_lxf);
    } else {
        const double in[2] = {dest[0] / 65536.0, dest[1] / 65536.0};
        double out[2] = {in[0], in[1]};
        if (!quad_map(in, out)) {
            src[0] = dest[0];
            src[1] = dest[1];
            return;
        }
        src[0] = to_fixed(out[0]);
        src[1] = to_fixed(out[1]);
    }
}

void get_affine_clone_span(SInt16 h, SInt16 v, SInt16 count, UInt32* out) {
    SourceBounds s;
    if (!source_bounds(s)) return;
    const double* l = clone_lxf;
    const double x = h + 0.5, y = v + 0.5;
    SInt32 X = to_fixed(l[0] * x + l[2] * y + l[4]), Y = to_fixed(l[1] * x + l[3] * y + l[5]);
    const SInt32 dX = to_fixed(l[0]), dY = to_fixed(l[1]);
    SpanSampler sample(s);
    constexpr int kBlock = SpanSampler::kBlock;
    SInt32 Xs[kBlock], Ys[kBlock];
    for (int k0 = 0; k0 < count; k0 += kBlock) {
        const int n = std::min<int>(kBlock, count - k0);
        for (int i = 0; i < n; ++i) {
            Xs[i] = X;
            Ys[i] = Y;
            // Positions far outside the picture wrap as the fixed-point steps always have;
            // they stay defined by stepping in unsigned arithmetic.
            X = SInt32(UInt32(X) + UInt32(dX));
            Y = SInt32(UInt32(Y) + UInt32(dY));
        }
        sample(Xs, Ys, n, out + k0);
    }
}

void get_bilinear_clone_span(SInt16 h, SInt16 v, SInt16 count, UInt32* out) {
    quad_span(kCloneBilinear, h, v, count, out);
}
void get_perspective_clone_span(SInt16 h, SInt16 v, SInt16 count, UInt32* out) {
    quad_span(kClonePerspective, h, v, count, out);
}

void affine_warpproc(VectorBrushMessage* m, BrushStateRec*) { warp(m, get_affine_clone_span); }
void bilinear_warpproc(VectorBrushMessage* m, BrushStateRec*) { warp(m, get_bilinear_clone_span); }
void perspective_warpproc(VectorBrushMessage* m, BrushStateRec*) {
    warp(m, get_perspective_clone_span);
}
