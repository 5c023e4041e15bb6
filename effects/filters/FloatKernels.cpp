/*
 * Softens planes of floats by [1 2 1] / 4 passes whose spacing doubles at each level, and runs 3
 * by 3 neighbourhood functions over a plane in place. CFloatDatabase takes each level over the
 * whole rectangle, columns from source to work, then rows from work back to source. SoftenRows
 * instead chains the levels, so that asking for an output row draws on a few rows kept at each
 * level. Both take their levels and last fraction from level_plan. Init has to succeed before Blur
 * or Convolution uses a_ and b_, and stages has to come before Blur, whose progress goes through
 * globals shared by every operation.
 */
#include "effects/filters/FloatKernels.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "core/VectorClones.h"
#include "effects/filters/LevelPlan.h"
#include "effects/frame/EffectFrame.h"
#include "platform/core/MacMemory.h"

namespace {

// The progress of an operation of several stages, seen by the caller as one run.
FracProc gFracProc = nullptr;
float gFactor = 1.0f;
float gOffset = 0.0f;

// Maps a stage's own 0 to 1 onto its share of the run: with 5 stages and gOffset at 0.4, a stage
// half done reports 0.2 * 0.5 + 0.4 = 0.5. Blur passes this function on even when the caller gave
// no progress, hence the test.
void fracproc2(float x) {
    if (gFracProc) gFracProc(gFactor * x + gOffset);
}

void stages(FracProc progress, int count) {
    gFracProc = progress;
    gFactor = 1.0f / float(count);
    gOffset = 0.0f;
}

// The database calls move 32-bit words; the float's bits travel in them unconverted.
UInt32* words(float* f) { return reinterpret_cast<UInt32*>(f); }

// [1 2 1] / 4 at spacing s over n values, the ends repeated. Inline in its callers, so that
// soften_row's wider build takes it too.
__attribute__((always_inline)) inline void binomial(const float* a, float* b, long n, long s) {
    // The clamped form, for values whose neighbour at s falls off an end. Since a is read up to s
    // behind j, b must not overlap it.
    const auto one = [&](long j) {
        b[j] = binomial_of(a[std::max(j - s, 0L)], a[j], a[std::min(j + s, n - 1)]);
    };
    // With n = 5 and s = 2, values 0 and 1 are clamped, 2 takes the plain loop, and 3 and 4 are
    // clamped again. When s reaches n the first loop does them all.
    long j = 0;
    for (; j < std::min(s, n); ++j) one(j);
    for (; j < n - s; ++j) b[j] = binomial_of(a[j - s], a[j], a[j + s]);
    for (; j < n; ++j) one(j);
}

// One level's row: the column's [1 2 1] / 4 of up, at and down into column, then along it at
// spacing s into out, the last level blended into at by the fraction. Built for the wider
// vector units too (the same operations in each).
LUMIVAR_AVX2_CLONES void soften_row(const float* up, const float* at, const float* down, long w,
                                    long s, bool last, float f, float* column, float* out) {
    for (long x = 0; x < w; ++x) column[x] = binomial_of(up[x], at[x], down[x]);
    binomial(column, out, w, s);
    if (last)
        for (long x = 0; x < w; ++x) out[x] = at[x] + (out[x] - at[x]) * f;
}

void memory_alert() {
    if (effect_services().stop_alert) effect_services().stop_alert(1, 11);
}

}  // namespace

CFloatDatabase::~CFloatDatabase() { FreeBuffers(); }

void CFloatDatabase::FreeBuffers() {
    delete[] a_;
    delete[] b_;
    a_ = b_ = nullptr;
}

bool CFloatDatabase::Init(picture_database source, picture_database work, const Rect* r) {
    FreeBuffers();
    source_ = source;
    work_ = work;
    if (!r) return false;
    top_ = r->top;
    left_ = r->left;
    bottom_ = r->bottom;
    right_ = r->right;
    // The same two buffers hold a column in one pass and a row in the next, so they take the
    // longer side: 300 floats for 300 by 200.
    const long n = std::max<long>(std::max<long>(right_ - left_, bottom_ - top_), 1);
    a_ = new (std::nothrow) float[size_t(n)];
    b_ = new (std::nothrow) float[size_t(n)];
    if (a_ && b_) return true;
    // Either both buffers exist or neither does, so one failed allocation gives back the other.
    FreeBuffers();
    return false;
}

SInt16 CFloatDatabase::SoftenSidebearing(float radius) { return soften_sidebearing(radius); }

void CFloatDatabase::SoftenConvolution(long s, FracProc progress) { Convolution(s, 1.0f, false, progress); }

void CFloatDatabase::InterpolatedSoftenConvolution(long s, float f, FracProc progress) {
    Convolution(s, f, true, progress);
}

void CFloatDatabase::Convolution(long s, float f, bool interpolated, FracProc progress) {
    const long w = right_ - left_, h = bottom_ - top_;
    long k = 0;
    // The column pass writes only to work, which leaves source holding this level's input for the
    // interpolated blend below.
    for (short c = left_; c < right_; ++c, ++k) {
        RIP_pb_get_column(source_, top_, c, short(h), words(a_));
        binomial(a_, b_, h, s);
        RIP_pb_put_column(work_, top_, c, short(h), words(b_));
        if (progress) progress(float(k) / float(w + h));
    }
    for (short r = top_; r < bottom_; ++r, ++k) {
        RIP_pb_get(work_, r, left_, short(w), words(a_));
        binomial(a_, b_, w, s);
        if (interpolated) {
            // The blend into the source by the fraction, which above 1 extrapolates.
            RIP_pb_get(source_, r, left_, short(w), words(a_));
            for (long j = 0; j < w; ++j) b_[j] = a_[j] + (b_[j] - a_[j]) * f;
        }
        // Only now is the source row overwritten; the blend above had to read it first.
        RIP_pb_put(source_, r, left_, short(w), words(b_));
        if (progress) progress(float(k) / float(w + h));
    }
}

// Needs Init and stages done for the same rectangle. With plan.levels = 2 it runs spacings 1 and 2
// in full, then 4 blended by the fraction. gOffset is left at the start of that last level, so a
// caller with more stages must advance it.
bool CFloatDatabase::Blur(float radius) {
    const LevelPlan plan = level_plan(right_ - left_, bottom_ - top_, radius);
    if (!plan.runs) return false;
    for (short i = 0; i < plan.levels; ++i) {
        SoftenConvolution(1L << i, fracproc2);
        gOffset += gFactor;
    }
    InterpolatedSoftenConvolution(1L << plan.levels, plan.fraction, fracproc2);
    return true;
}

void CFloatDatabase::Soften(picture_database source, picture_database work, const Rect* r, float radius,
                            FracProc progress) {
    if (!r || !source.valid() || !work.valid()) return;
    // The plan is looked at before Init, so a radius that runs no level allocates nothing and
    // leaves the source as it was.
    const LevelPlan plan = level_plan(r->right - r->left, r->bottom - r->top, radius);
    if (!plan.runs) return;
    if (!Init(source, work, r)) {
        memory_alert();
        return;
    }
    stages(progress, plan.levels + 1);
    Blur(radius);
}

void CFloatDatabase::Highpass(picture_database source, picture_database work, picture_database copy,
                              const Rect* r, float radius, float amount, FracProc progress) {
    if (!r || !source.valid() || !work.valid() || !copy.valid()) return;
    const LevelPlan plan = level_plan(r->right - r->left, r->bottom - r->top, radius);
    if (!plan.runs) return;
    if (!Init(source, work, r)) {
        memory_alert();
        return;
    }
    // One stage for the copy, levels + 1 for the blur and one for the combination: 2 levels make 5
    // stages.
    stages(progress, plan.levels + 3);
    const short w = short(right_ - left_), h = short(bottom_ - top_);
    for (short y = top_; y < bottom_; ++y) {
        RIP_pb_get(source_, y, left_, w, words(a_));
        RIP_pb_put(copy, y, left_, w, words(a_));
        fracproc2(float(y - top_) / float(h));
    }
    gOffset += gFactor;
    Blur(radius);
    gOffset += gFactor;
    for (short y = top_; y < bottom_; ++y) {
        RIP_pb_get(copy, y, left_, w, words(a_));
        RIP_pb_get(source_, y, left_, w, words(b_));
        // The softened value's distance from 0.5 is added to the original: 0.6 over a softened 0.4
        // at amount 1 gives 0.7.
        for (short j = 0; j < w; ++j) b_[j] = a_[j] + amount * (0.5f - b_[j]);
        RIP_pb_put(source_, y, left_, w, words(b_));
        fracproc2(float(y - top_) / float(h));
    }
}

// Calls cell with nine values, row by row with the centre at n[4], and stores its answer at the
// centre. Pixels past the rectangle repeat its edge. The rectangle must not be empty, since the
// first row is read unconditionally.
template <class Cell>
void CFloatDatabase::Neighbourhoods(picture_database db, const Rect* r, FracProc progress, Cell cell) {
    if (!Init(db, picture_database{}, r)) {
        memory_alert();
        return;
    }
    stages(progress, 1);
    const short w = short(right_ - left_), h = short(bottom_ - top_);
    std::unique_ptr<float[]> two(new (std::nothrow) float[size_t(w)]), three(new (std::nothrow) float[size_t(w)]);
    if (!two || !three) {
        memory_alert();
        return;
    }
    // Only these local pointers rotate; a_ itself keeps its allocation for FreeBuffers.
    float* above = a_;
    float* at = two.get();
    float* below = three.get();
    // Every output row comes from unfiltered rows, although it is written back in place.
    RIP_pb_get(db, top_, left_, w, words(at));
    std::copy(at, at + w, above);
    if (h > 1) RIP_pb_get(db, short(top_ + 1), left_, w, words(below));
    else std::copy(at, at + w, below);
    for (short i = 0; i < h; ++i) {
        for (short j = 0; j < w; ++j) {
            const short l = std::max<short>(short(j - 1), 0), rr = std::min<short>(short(j + 1), short(w - 1));
            const float n[9] = {above[l], above[j], above[rr], at[l], at[j], at[rr], below[l], below[j], below[rr]};
            b_[j] = cell(n);
        }
        RIP_pb_put(db, short(top_ + i), left_, w, words(b_));
        fracproc2(float(i) / float(w + h));
        // The two swaps move at to above and below to at, and leave the oldest buffer as below to
        // be refilled. Row i + 2 has not been written yet, so it is still unfiltered.
        std::swap(above, at);
        std::swap(at, below);
        if (i + 2 < h) RIP_pb_get(db, short(top_ + i + 2), left_, w, words(below));
        else std::copy(at, at + w, below);
    }
}

void CFloatDatabase::EdgeDetect(picture_database db, const Rect* r, float scale, FracProc progress) {
    if (!db.valid() || !r || scale == 0.0f || r->right <= r->left || r->bottom <= r->top) return;
    Neighbourhoods(db, r, progress, [scale](const float* n) { return edge_of(n, scale); });
}

void CFloatDatabase::HysteresisThreshold(picture_database db, const Rect* r, float high, float low,
                                         FracProc progress) {
    if (!db.valid() || !r || r->right <= r->left || r->bottom <= r->top) return;
    Neighbourhoods(db, r, progress,
                   [high, low](const float* n) { return hysteresis_of(n, high, low); });
}

bool RowStage::start(long w, long h, long reach, Make make) {
    // Room for the rows within reach on both sides of one row, and one more, but no more than the
    // plane has: reach 2 keeps 6 rows, or 4 when h is 4.
    w_ = std::max(w, 1L), cap_ = std::max(std::min(h, 2 * reach + 2), 1L), made_ = 0;
    make_ = std::move(make);
    rows_.reset(AllocationRefused("row stage") ? nullptr
                                               : new (std::nothrow) float[size_t(cap_ * w_)]);
    return rows_ != nullptr;
}

bool SoftenRows::start(long w, long h, float radius, std::function<const float*(long)> input,
                       long reach) {
    input_ = std::move(input);
    levels_.clear();
    const LevelPlan plan = level_plan(w, h, radius);
    // No levels is a success here, not a failure.
    if (!plan.runs) return true;
    column_.reset(new (std::nothrow) float[size_t(w)]);
    if (!column_) return false;
    levels_.resize(size_t(plan.levels) + 1);
    for (short i = 0; i <= plan.levels; ++i) {
        const long s = 1L << i;
        const bool last = i == plan.levels;
        const float f = plan.fraction;
        // Rows of the level before (or the input), which this level reads s rows away.
        const auto before = [this, i](long y) {
            return i == 0 ? input_(y) : levels_[size_t(i - 1)].get(y);
        };
        // The closure holds this, so the SoftenRows must stay where it is once started.
        const auto make = [this, before, s, last, f, w, h](long y, float* out) {
            const float* down = before(std::min(y + s, h - 1));
            const float* at = before(y);
            const float* up = before(std::max(y - s, 0L));
            // All levels share column_ as scratch. That works because the three rows above, which
            // may run earlier levels through it, are fetched before this level fills it.
            soften_row(up, at, down, w, s, last, f, column_.get(), out);
        };
        // The next level has spacing 2 * s and reads that far up and down; the last level keeps
        // what the caller's own reach asks for.
        if (!levels_[size_t(i)].start(w, h, last ? reach : 2 * s, make)) {
            levels_.clear();
            return false;
        }
    }
    return true;
}

// The softened rows go back into the plane a row behind: the first level reads each row
// until the one below it is made.
bool soften_plane(const FloatPlanes& g, float* source, float radius, FracProc progress) {
    SoftenRows soften;
    if (!soften.start(
            g.w, g.h, radius, [&](long y) { return g.row(source, y); }, 1))
        return false;
    const auto back = [&](long y) {
        const float* row = soften.get(y);
        std::copy(row, row + g.w, g.row(source, y));
    };
    for (long y = 0; y < g.h; ++y) {
        // Row y + 1 is made before row y is overwritten, because making it still reads source row
        // y.
        soften.get(std::min(y + 1, g.h - 1));
        back(y);
        if (progress) progress(float(y) / float(g.h));
        // A stop also answers true, with the rows so far already softened; false means only that
        // memory ran short. The caller tells a stop by aborted.
        if (progress && aborted) return true;
    }
    return true;
}
