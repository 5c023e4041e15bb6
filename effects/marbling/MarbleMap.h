// The marbling map: a rake of evenly spaced tines drawn through the picture, pass after pass,
// each dragging the paint along x or y, its tines straight or on a sine wave. The pixel work is
// an inverse map: every output point runs the passes backwards to where its paint stood before
// the run, and is sampled there from a copy of the pixels as they were. Each pass's pull profile
// and wave table are built once a run, so a pass costs two table reads per point.
#pragma once

#include <memory>
#include <vector>

#include "platform/core/MacTypes.h"

class picture;

// One rake pass, as the dialog edits it and a recipe stores it.
struct MarblePass {
    bool horizontal = true;    // the tines move along x (else along y)
    float waviness = 0.5f;     // the wave's height in tine spacings (0 to 10)
    float wavelength = 0.25f;  // one period as a fraction of the extent along the pull (0 to 1)
    float phase = 0;           // in periods (0 to 1)
    float spacing = 1.0f / 6;  // tine distance as a fraction of the extent across (1/256 to 1)
    float pull = 0.5f;         // drag strength; negative drags toward decreasing x or y (-10 to 10)
    float offset = 0;          // the tines' place across, as a fraction of the spacing (0 to 1)
    bool operator==(const MarblePass&) const = default;
};

constexpr int kPullCells = 1024, kWaveCells = 8192;

// A pass made ready for a run: its derived values and its two tables.
struct PreparedPass {
    bool horizontal = true;
    float wavelength = 0, spacing = 0, waviness = 0, pull = 0, offset = 0, phase = 0;
    std::unique_ptr<double[]> pull_table;  // kPullCells entries
    std::unique_ptr<double[]> wave_table;  // kWaveCells entries
};

// The passes prepared, in order; false when a table cannot be had (nothing is prepared then).
bool prepare_passes(const std::vector<MarblePass>& passes, std::vector<PreparedPass>& out);

// Where the paint at (along, across) of one pass's output stood before the pass; coordinates
// are fractions of the target rectangle (0 at its left or top edge, 1 at its right or bottom).
void marble_func(double along, double across, double* new_along, double* new_across,
                 const PreparedPass& p);
// (x, y) through every pass from the last to the first.
void marble_point(const std::vector<PreparedPass>& passes, double* x, double* y);

// The unchanged pixels the rows sample, and the readers of a 16.16 or whole-pixel position in
// them measured from the rectangle's top-left corner. Either packed pixels (the rectangle's,
// row after row), held inside the rectangle; or a picture presenting the unchanged pixels, the
// rectangle at (left, top) in it, read by the picture's own readers: held inside the
// rectangle, or wrapped around the picture when it repeats as a pattern.
struct MarbleSource {
    const UInt32* pixels = nullptr;
    long width = 0, height = 0;
    picture* from = nullptr;
    long left = 0, top = 0;
    bool wraps = false;                     // from repeats as a pattern (set by marble_source)
    UInt32 at(long x, long y) const;        // nearest: the pixel at whole (x, y)
    UInt32 bilinear(long x, long y) const;  // 16.16, pixel i covering [i, i + 1); top byte 0
    // bilinear at count positions into out (x and y may be changed).
    void bilinear_run(long count, long* x, long* y, UInt32* out) const;
};

// The source of a run reading rect's pixels of p (rect at (left, top), width by height).
MarbleSource marble_source(picture* p, long left, long top, long width, long height);

// The rows of one run in order. quality 1 nearest, 2 bilinear, 3 and 4 (any other value is 4)
// supersampled where neighbouring source points lie two pixels or more apart (3 with nearest
// samples, 4 with bilinear ones), at most 8 x 8.
class MarbleRows {
public:
    MarbleRows(const MarbleSource& source, const std::vector<PreparedPass>& passes, short quality);
    // False when the row buffers cannot be had.
    bool ready() const { return ok_; }
    // Row y (0 at the rectangle's top): width pixels into out. The finest qualities compare
    // each row's source points with the row above, so rows go in order: from 0, or from the
    // row above the first one wanted.
    void row(long y, UInt32* out);
    // Row y's source points alone, as the row below compares them: row(y + 1) then gives what
    // it gives after row(y), without row y's pixels being made.
    void prime(long y);
    // The row whose source points the next row compares with (-1 none yet).
    long last_row() const { return last_row_; }

private:
    void supersample_pending(UInt32* out);
    void row_points(long y);
    const MarbleSource& src_;
    const std::vector<PreparedPass>& passes_;
    short quality_;
    bool ok_ = false;
    std::unique_ptr<double[]> above_;  // the previous row's source points (x, y pairs)
    std::unique_ptr<double[]> points_;  // this row's, worked pass by pass (the xs, then the ys)
    long last_row_ = -1;               // the row whose points above_ holds
    // The supersampled pixels waiting for their sub-points: each pixel's column and grid (nx,
    // ny), and their sub-points in order (the xs, then the ys), taken through the passes together.
    struct Pending {
        long x;
        int nx, ny;
    };
    std::unique_ptr<Pending[]> pending_;
    std::unique_ptr<double[]> sub_;
    std::unique_ptr<long[]> positions_;  // the sub-points' 16.16 positions (the xs, then the ys)
    std::unique_ptr<UInt32[]> samples_;  // and their samples
    long pending_count_ = 0, sub_count_ = 0;
    double offsets_[16][8] = {};  // the sub-points' offsets (see the constructor)
};
