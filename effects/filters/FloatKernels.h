// Filters over a rectangle of a float plane (a picture database whose words hold floats,
// usually a luminance plane): a blur of any radius from dyadic binomial passes, a high-pass
// around 0.5 built on it, a Laplacian edge map and a one-pass hysteresis threshold. One
// instance serves one effect run; every operation reads and writes inside the rectangle only,
// which must lie inside the databases. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "LumivarRIPLib/Source/PictureDatabaseHandle.h"
#include "effects/filters/PictureOps.h"

constexpr float kMaxLuminanceValue = 1.0f;

// The kernels' values, shared by the database form and flat planes so that both give the same
// bits: [1 2 1] / 4 of a value and its neighbours at the pass's spacing; the scaled Laplacian of
// a 3 x 3 neighbourhood (row by row, the centre at 4) mapped into 0 ... 1; the one-pass
// hysteresis of the centre.
inline float binomial_of(float before, float at, float after) {
    return (before + 2.0f * at + after) * 0.25f;
}
inline float edge_of(const float* n, float scale) {
    float v = (8.0f * n[4] - (n[0] + n[1] + n[2] + n[3] + n[5] + n[6] + n[7] + n[8])) * scale;
    // Adding 0 leaves every value above 0.62 as it is; no branch lets the rows go in vector registers.
    v += v <= 0.62f ? 1.0f : 0.0f;
    return v < 0.0f ? 0.0f : (v > kMaxLuminanceValue ? kMaxLuminanceValue : v);
}
inline float hysteresis_of(const float* n, float high, float low) {
    // Without branches, so that rows clean in vector registers.
    const bool clean = (n[4] > high) & (n[0] > low) & (n[1] > low) & (n[2] > low) & (n[3] > low) &
                       (n[5] > low) & (n[6] > low) & (n[7] > low) & (n[8] > low);
    return clean ? 1.0f : n[4];
}

class CFloatDatabase {
public:
    CFloatDatabase() = default;
    ~CFloatDatabase();
    CFloatDatabase(const CFloatDatabase&) = delete;
    CFloatDatabase& operator=(const CFloatDatabase&) = delete;

    // Takes the planes and the rectangle and makes the two line buffers; false, with no
    // buffer, when they cannot be had.
    bool Init(picture_database source, picture_database work, const Rect* r);
    // Blurs source in place; work holds the passes' intermediate plane.
    void Soften(picture_database source, picture_database work, const Rect* r, float radius,
                FracProc progress);
    // source := copy + amount * (0.5 - blur), copy receiving the unfiltered values.
    void Highpass(picture_database source, picture_database work, picture_database copy,
                  const Rect* r, float radius, float amount, FracProc progress);
    // The plane replaced by its scaled Laplacian mapped into 0 ... 1 (flat areas white).
    void EdgeDetect(picture_database db, const Rect* r, float scale, FracProc progress);
    // 1.0 for every value above high whose eight neighbours all lie above low.
    void HysteresisThreshold(picture_database db, const Rect* r, float high, float low,
                             FracProc progress);
    static SInt16 SoftenSidebearing(float radius);

    // One column pass into work and one row pass back, [1 2 1] / 4 at spacing s.
    void SoftenConvolution(long spacing, FracProc progress);
    // The same, the row result blended into the source by fraction.
    void InterpolatedSoftenConvolution(long spacing, float fraction, FracProc progress);

private:
    void FreeBuffers();
    bool Blur(float radius);
    void Convolution(long spacing, float fraction, bool interpolated, FracProc progress);
    // The three-row scheme of the edge map and the threshold: out from the rows above, at and
    // below (edges repeated).
    template <class Cell>
    void Neighbourhoods(picture_database db, const Rect* r, FracProc progress, Cell cell);

    float* a_ = nullptr;
    float* b_ = nullptr;
    picture_database source_;
    picture_database work_;
    short top_ = 0, left_ = 0, bottom_ = 0, right_ = 0;
};

// A rectangle's values as a flat float plane of w x h, row after row: the kernels above without
// a tile's lookup for every row and column.
struct FloatPlanes {
    long w = 0, h = 0;
    float* row(float* plane, long y) const { return plane + y * w; }
};
// The rows of a plane of w x h made one at a time, top to bottom, as they are asked for, each
// from rows of the stage before: a chain of them keeps only the rows still to be read in the
// caches, where whole planes between the passes would go out to memory and back. A ring holds
// the last 2 x reach + 2 rows, so that a reader reach rows away may ask for the row below
// first, then the others.
class RowStage {
public:
    using Make = std::function<void(long y, float* out)>;
    // False when the ring cannot be had.
    bool start(long w, long h, long reach, Make make);
    // Row y (0 <= y < h), made after every row above it.
    const float* get(long y) {
        for (; made_ <= y; ++made_) make_(made_, slot(made_));
        return slot(y);
    }

private:
    float* slot(long y) { return rows_.get() + (y % cap_) * w_; }
    std::unique_ptr<float[]> rows_;
    long w_ = 0, cap_ = 1, made_ = 0;
    Make make_;
};

// CFloatDatabase::Soften of the rows input(y) gives (0 <= y < h, asked for top to bottom), as
// row stages: each level's row from its column's three values at the level's spacing, then
// along the row, the last blended in by the plan's fraction; the same values.
class SoftenRows {
public:
    // reach: how far from a row its reader reads. False when the rows cannot be had.
    bool start(long w, long h, float radius, std::function<const float*(long)> input, long reach);
    // The softened row y; the input's own without a plan.
    const float* get(long y) { return levels_.empty() ? input_(y) : levels_.back().get(y); }

private:
    std::function<const float*(long)> input_;
    std::vector<RowStage> levels_;
    std::unique_ptr<float[]> column_;
};

// CFloatDatabase::Soften over a flat plane in place, value for value. False when its rows
// cannot be had. Ends early once a run's stop was asked for.
bool soften_plane(const FloatPlanes& g, float* source, float radius, FracProc progress);
