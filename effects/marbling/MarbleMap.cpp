#include "effects/marbling/MarbleMap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "LumivarRIPLib/Source/Mip/PictureAccess.h"
#include "core/VectorClones.h"
#include "editing/resample/PictureSampling.h"
#include "platform/core/MacMemory.h"

namespace {

constexpr float kTwoPi = 6.2831855f;

// Sub-points gathered before they go through the passes together; a supersampled pixel takes
// at least two and at most 64.
constexpr long kSubPoints = 4096;

// Floor as the tables index: truncation to a 16-bit integer, one less when that exceeds the
// value. What is no number, or beyond 16 bits, is held to the range first.
long floor16(double v) {
    if (!(v == v)) return 0;
    v = std::clamp(v, -32767.0, 32767.0);
    long t = long(short(v));
    if (double(t) > v) --t;
    return t;
}

// floor16 of v held to 0 .. last, as the tables are read: below 0 (or no number) the first
// entry, truncation in between.
inline long table_index(double v, long last) {
    if (!(v >= 0)) return 0;
    return v >= double(last) ? last : long(v);
}

}  // namespace

bool prepare_passes(const std::vector<MarblePass>& passes, std::vector<PreparedPass>& out) {
    out.clear();
    for (const MarblePass& m : passes) {
        PreparedPass p;
        p.horizontal = m.horizontal;
        const float S = m.spacing;
        p.wavelength = m.wavelength / kTwoPi;
        p.spacing = 1.0f / S;
        p.waviness = m.waviness * S;
        p.pull = m.pull * S;
        p.offset = S - m.offset * S;
        p.phase = m.phase * kTwoPi;
        if (!AllocationRefused("marble tables")) {
            p.pull_table.reset(new (std::nothrow) double[kPullCells]);
            p.wave_table.reset(new (std::nothrow) double[kWaveCells]);
        }
        if (!p.pull_table || !p.wave_table) {
            out.clear();
            return false;
        }
        for (int j = 0; j < kPullCells; ++j) {
            const double x = 1.0 / 2048 + j / 1024.0;
            p.pull_table[j] = double(p.pull) * std::log(std::sin(M_PI * x));
        }
        // A wave of no length is flat (its table would be no number).
        for (int j = 0; j < kWaveCells; ++j)
            p.wave_table[j] =
                p.wavelength == 0
                    ? 0.0
                    : double(p.waviness) *
                          std::sin(j / 8192.0 / double(p.wavelength) - double(p.phase));
        out.push_back(std::move(p));
    }
    return true;
}

namespace {

// marble_func's step, inline so that a row's loop over its points keeps the pass at hand.
inline void marble_step(double a, double b, double* new_along, double* new_across,
                        const PreparedPass& p) {
    auto wave = [&](double at) { return p.wave_table[table_index(8192.0 * at, kWaveCells - 1)]; };
    // Inequality, so that a waviness that is no number takes the table too.
    const bool wavy = p.waviness != 0;
    const double g = wavy ? wave(a) : 0.0;
    const double u = (b - double(p.offset) - g) * double(p.spacing);
    const double f = u - double(floor16(u));
    double l = a + p.pull_table[table_index(1024.0 * f, kPullCells - 1)];
    // The soft edge: the drag approaches the edge it pulls from without reaching it.
    if (p.pull > 0 && l < 0.02)
        l = 0.02 / (2.0 - 50.0 * l);
    else if (!(p.pull > 0) && l > 0.98)
        l = 1.0 - 0.02 / (2.0 - 50.0 * (1.0 - l));
    // What is no number (a stored pass's tables can hold such) lands on the first edge.
    const double a2 = l == l ? std::clamp(l, 0.0, 1.0) : 0.0;
    double b2 = wavy ? b - g + wave(a2) : b;
    b2 = b2 == b2 ? std::clamp(b2, 0.0, 1.0) : 0.0;
    *new_along = a2;
    *new_across = b2;
}

typedef double MarbleLanes __attribute__((vector_size(32)));
typedef long long MarbleMask __attribute__((vector_size(32)));
typedef int MarbleIndices __attribute__((vector_size(16)));

// yes where m is set, else no: the bits chosen.
#define MARBLE_CHOOSE(m, yes, no) MarbleLanes((MarbleMask(yes) & (m)) | (MarbleMask(no) & ~(m)))

// out[i] = table[table_index(scale × v[i], last)] for each lane, the index held in the lanes:
// below 0 or no number 0, at last or beyond last, else truncated.
inline void look_up(const double* table, double scale, const MarbleLanes& v, long last,
                    MarbleLanes& out) {
    const MarbleLanes zero = {}, end = zero + double(last), at = scale * v;
    MarbleLanes held = MARBLE_CHOOSE(at >= zero, at, zero);
    held = MARBLE_CHOOSE(held >= end, end, held);
    // Whole numbers from 0 to last: truncated in the lanes at once.
    const MarbleIndices index = __builtin_convertvector(held, MarbleIndices);
    for (int i = 0; i < 4; ++i) out[i] = table[index[i]];
}

// marble_step for the n points (along[i], across[i]) in place, four at a time in vector lanes
// (the wider vector units taken where the processor has them): the same operations, each lane's
// choices made by masks, so every point gets marble_step's values.
LUMIVAR_AVX2_CLONES void marble_pass_row(double* along, double* across, long n,
                                         const PreparedPass& p) {
    const bool wavy = p.waviness != 0, pulls = p.pull > 0;
    const double offset = double(p.offset), spacing = double(p.spacing);
    const MarbleLanes zero = {}, one = zero + 1.0;
    long i = 0;
    for (; i + 4 <= n; i += 4) {
        MarbleLanes a, b;
        std::memcpy(&a, along + i, sizeof a);
        std::memcpy(&b, across + i, sizeof b);
        MarbleLanes g = zero;
        if (wavy) look_up(p.wave_table.get(), 8192.0, a, kWaveCells - 1, g);
        const MarbleLanes u = (b - offset - g) * spacing;
        // floor16: no number gives 0, else the floor of u held to 16 bits.
        MarbleLanes held = MARBLE_CHOOSE(u < -32767.0, zero - 32767.0, u);
        held = MARBLE_CHOOSE(held > 32767.0, zero + 32767.0, held);
        MarbleLanes whole;
        for (int k = 0; k < 4; ++k) whole[k] = std::floor(held[k]);
        whole = MARBLE_CHOOSE(u == u, whole, zero);
        const MarbleLanes f = u - whole;
        MarbleLanes pull;
        look_up(p.pull_table.get(), 1024.0, f, kPullCells - 1, pull);
        MarbleLanes l = a + pull;
        // The soft edge's division only when a lane lies past where it starts.
        const MarbleMask edge = pulls ? MarbleMask(l < 0.02) : MarbleMask(l > 0.98);
        if (edge[0] | edge[1] | edge[2] | edge[3]) {
            if (pulls)
                l = MARBLE_CHOOSE(edge, 0.02 / (2.0 - 50.0 * l), l);
            else
                l = MARBLE_CHOOSE(edge, 1.0 - 0.02 / (2.0 - 50.0 * (1.0 - l)), l);
        }
        MarbleLanes a2 = MARBLE_CHOOSE(l < zero, zero, MARBLE_CHOOSE(one < l, one, l));
        a2 = MARBLE_CHOOSE(l == l, a2, zero);
        MarbleLanes b2 = b;
        if (wavy) {
            MarbleLanes wave;
            look_up(p.wave_table.get(), 8192.0, a2, kWaveCells - 1, wave);
            b2 = b - g + wave;
        }
        b2 = MARBLE_CHOOSE(b2 == b2,
                           MARBLE_CHOOSE(b2 < zero, zero, MARBLE_CHOOSE(one < b2, one, b2)), zero);
        std::memcpy(along + i, &a2, sizeof a2);
        std::memcpy(across + i, &b2, sizeof b2);
    }
    for (; i < n; ++i) marble_step(along[i], across[i], &along[i], &across[i], p);
}

#undef MARBLE_CHOOSE

}  // namespace

void marble_func(double a, double b, double* new_along, double* new_across, const PreparedPass& p) {
    marble_step(a, b, new_along, new_across, p);
}

void marble_point(const std::vector<PreparedPass>& passes, double* x, double* y) {
    for (auto p = passes.rbegin(); p != passes.rend(); ++p) {
        if (p->horizontal)
            marble_func(*x, *y, x, y, *p);
        else
            marble_func(*y, *x, y, x, *p);
    }
}

MarbleSource marble_source(picture* p, long left, long top, long width, long height) {
    MarbleSource s;
    s.from = p;
    s.left = left;
    s.top = top;
    s.width = width;
    s.height = height;
    IPictureAccess* access = RIP_GetPictureAccess();
    if (p && access) {
        const PicturePattern pattern = access->Pattern(p);
        s.wraps = pattern.wrap && pattern.wrapMode >= 1 && pattern.wrapMode <= 3;
    }
    return s;
}

UInt32 MarbleSource::at(long x, long y) const {
    if (from) {
        if (!wraps) {
            x = std::clamp(x, 0L, width - 1);
            y = std::clamp(y, 0L, height - 1);
        }
        return load_pixel(from, SInt16(std::clamp(left + x, -32768L, 32767L)),
                          SInt16(std::clamp(top + y, -32768L, 32767L)));
    }
    x = std::clamp(x, 0L, width - 1);
    y = std::clamp(y, 0L, height - 1);
    return pixels[size_t(y) * size_t(width) + size_t(x)];
}

UInt32 MarbleSource::bilinear(long x, long y) const {
    if (from) {
        // Unless the picture repeats, the 2 x 2 block stays inside the rectangle.
        if (!wraps) {
            x = std::clamp(x, 0x8000L, (width - 1) * 0x10000L + 0x8000);
            y = std::clamp(y, 0x8000L, (height - 1) * 0x10000L + 0x8000);
        }
        return pb_get_tmap(from, x + left * 0x10000L, y + top * 0x10000L) & 0x00FFFFFFu;
    }
    // The 2 x 2 block around the point less half a pixel, kept inside the rectangle.
    x = std::clamp(x - 0x8000, 0L, (width - 1) * 0x10000L);
    y = std::clamp(y - 0x8000, 0L, (height - 1) * 0x10000L);
    const long cx = x >> 16, cy = y >> 16;
    const long nx = cx + 1 < width ? cx + 1 : cx;
    const UInt32* upper = pixels + size_t(cy) * size_t(width);
    const UInt32* lower = cy + 1 < height ? upper + width : upper;
    const UInt32 top[2] = {upper[cx], upper[nx]}, bottom[2] = {lower[cx], lower[nx]};
    return interpolate_neighborhood(top, bottom, UInt16((x & 0xFFFF) >> 1),
                                    UInt16((y & 0xFFFF) >> 1)) &
           0x00FFFFFFu;
}

void MarbleSource::bilinear_run(long count, long* x, long* y, UInt32* out) const {
    if (!from) {
        for (long i = 0; i < count; ++i) out[i] = bilinear(x[i], y[i]);
        return;
    }
    // As bilinear, the picture's plane looked up once.
    for (long i = 0; i < count; ++i) {
        if (!wraps) {
            x[i] = std::clamp(x[i], 0x8000L, (width - 1) * 0x10000L + 0x8000);
            y[i] = std::clamp(y[i], 0x8000L, (height - 1) * 0x10000L + 0x8000);
        }
        x[i] += left * 0x10000L;
        y[i] += top * 0x10000L;
    }
    pb_get_tmap_run(from, count, x, y, out);
    for (long i = 0; i < count; ++i) out[i] &= 0x00FFFFFFu;
}

MarbleRows::MarbleRows(const MarbleSource& source, const std::vector<PreparedPass>& passes,
                       short quality)
    : src_(source), passes_(passes), quality_(quality) {
    if (source.width <= 0 || source.height <= 0 || (!source.pixels && !source.from)) return;
    above_.reset(new (std::nothrow) double[size_t(source.width) * 2]);
    points_.reset(new (std::nothrow) double[size_t(source.width) * 2]);
    // A grid's sub-point offsets from its pixel's point, as fractions of the width (the first
    // eight rows, by grid size) and of the height (the last eight).
    for (int n = 1; n <= 8; ++n)
        for (int k = 0; k < n; ++k) {
            offsets_[n - 1][k] = (1.0 / (2 * n) - 0.5 + double(k) / n) / double(source.width);
            offsets_[8 + n - 1][k] = (1.0 / (2 * n) - 0.5 + double(k) / n) / double(source.height);
        }
    pending_.reset(new (std::nothrow) Pending[kSubPoints / 2]);
    sub_.reset(new (std::nothrow) double[kSubPoints * 2]);
    positions_.reset(new (std::nothrow) long[kSubPoints * 2]);
    samples_.reset(new (std::nothrow) UInt32[kSubPoints]);
    ok_ = above_ && points_ && pending_ && sub_ && positions_ && samples_;
}

namespace {

// The n points (xs[i], ys[i]) through every pass from the last to the first, each pass over
// all of them: every point takes marble_point's steps, and their chains of table reads overlap.
void marble_points(const std::vector<PreparedPass>& passes, double* xs, double* ys, long n) {
    for (auto p = passes.rbegin(); p != passes.rend(); ++p) {
        if (p->horizontal)
            marble_pass_row(xs, ys, n, *p);
        else
            marble_pass_row(ys, xs, n, *p);
    }
}

}  // namespace

// The waiting pixels' sub-points through the passes, each pixel the mean of its samples.
void MarbleRows::supersample_pending(UInt32* out) {
    double *xs = sub_.get(), *ys = xs + kSubPoints;
    marble_points(passes_, xs, ys, sub_count_);
    const double w = double(src_.width), h = double(src_.height);
    UInt32* samples = samples_.get();
    if (quality_ == 3) {
        for (long i = 0; i < sub_count_; ++i)
            samples[i] = src_.at(long(xs[i] * w), long(ys[i] * h));
    } else {
        long *px = positions_.get(), *py = px + kSubPoints;
        for (long i = 0; i < sub_count_; ++i) {
            const double sx = xs[i] * w, sy = ys[i] * h;
            px[i] = long(sx * 65536 + 0.5);
            py[i] = long(sy * 65536 + 0.5);
        }
        src_.bilinear_run(sub_count_, px, py, samples);
    }
    long at = 0;
    for (long j = 0; j < pending_count_; ++j) {
        const Pending& p = pending_[j];
        UInt16 red = 0, green = 0, blue = 0;
        const int n = p.nx * p.ny;
        for (int i = 0; i < n; ++i, ++at) {
            const UInt32 s = samples[at];
            red = UInt16(red + (s >> 16 & 0xFF));
            green = UInt16(green + (s >> 8 & 0xFF));
            blue = UInt16(blue + (s & 0xFF));
        }
        auto mean = [n](int sum) { return UInt32((sum + n / 2) / n); };
        out[p.x] = mean(red) << 16 | mean(green) << 8 | mean(blue);
    }
    pending_count_ = sub_count_ = 0;
}

// Row y's points through the passes into points_ (the xs, then the ys). Each position from its
// own index, not from a running sum, so that a point that stays where it is reads its own pixel;
// the row's points go through the passes together, each pass over the whole row: every point
// takes marble_point's steps, and the points' chains of table reads overlap.
void MarbleRows::row_points(long y) {
    const double w = double(src_.width), Y = double(y) / double(src_.height);
    double *xs = points_.get(), *ys = xs + src_.width;
    for (long x = 0; x < src_.width; ++x) {
        xs[x] = double(x) / w;
        ys[x] = Y;
    }
    marble_points(passes_, xs, ys, src_.width);
}

void MarbleRows::prime(long y) {
    if (!ok_) return;
    row_points(y);
    const double w = double(src_.width), h = double(src_.height);
    const double *xs = points_.get(), *ys = xs + src_.width;
    for (long x = 0; x < src_.width; ++x) {
        above_[2 * x] = xs[x] * w;
        above_[2 * x + 1] = ys[x] * h;
    }
    last_row_ = y;
}

void MarbleRows::row(long y, UInt32* out) {
    if (!ok_) return;
    const double w = double(src_.width), h = double(src_.height);
    const double Y = double(y) / h;
    row_points(y);
    const double *xs = points_.get(), *ys = xs + src_.width;
    double prev_x = 0, prev_y = 0;
    for (long x = 0; x < src_.width; ++x) {
        const double X = double(x) / w;
        const double sx = xs[x] * w, sy = ys[x] * h;
        UInt32 s;
        if (quality_ == 1) {
            s = src_.at(long(sx), long(sy));
        } else if (quality_ == 2) {
            s = src_.bilinear(long(sx * 65536 + 0.5), long(sy * 65536 + 0.5));
        } else {
            double dx = 0, dy = 0;
            if (x > 0) {
                dx = std::fabs(sx - prev_x);
                dy = std::fabs(sy - prev_y);
            }
            if (y > 0 && last_row_ == y - 1) {
                dx = std::max(dx, std::fabs(sx - above_[2 * x]));
                dy = std::max(dy, std::fabs(sy - above_[2 * x + 1]));
            }
            const int nx = int(std::clamp(std::trunc(dx), 1.0, 8.0));
            const int ny = int(std::clamp(std::trunc(dy), 1.0, 8.0));
            prev_x = sx;
            prev_y = sy;
            above_[2 * x] = sx;
            above_[2 * x + 1] = sy;
            if (nx < 2 && ny < 2) {
                s = src_.bilinear(long(sx * 65536 + 0.5), long(sy * 65536 + 0.5));
            } else {
                // The sub-points wait to go through the passes with the row's others.
                const int n = nx * ny;
                if (sub_count_ + n > kSubPoints) supersample_pending(out);
                pending_[pending_count_++] = {x, nx, ny};
                double *sub_x = sub_.get() + sub_count_, *sub_y = sub_x + kSubPoints;
                for (int i = 0; i < ny; ++i)
                    for (int k = 0; k < nx; ++k, ++sub_x, ++sub_y) {
                        *sub_x = X + offsets_[nx - 1][k];
                        *sub_y = Y + offsets_[8 + ny - 1][i];
                    }
                sub_count_ += n;
                continue;
            }
        }
        out[x] = s;
    }
    if (pending_count_ > 0) supersample_pending(out);
    last_row_ = y;
}
