// The edge layers' render: the derived sizes of a record, the outline map of the shape (the
// boundary between pixels that are not fully transparent and those that are) and its walk, the
// rough stamped band of Burn and Tear with their blends, and the distance, rim-and-cliff profile,
// smoothing and lighting of Bevel Edge. The layer is reached through edge_io, which the plug-in
// fills from the host's suites and the tests from plain arrays. Main thread only: one render at
// a time.
#pragma once

#include <cstdint>
#include <vector>

#include "plugins/builtin/BurnAndTear/EdgeRecord.h"

namespace edge_layers {

typedef int32_t edge_err;
constexpr edge_err kEdgeNoErr = 0;
edge_err edge_code(const char (&s)[5]);

// Pixels are 32-bit words: transparency in bits 24 to 31 (255 fully transparent), then red,
// green and blue.
struct edge_io {
    virtual ~edge_io() = default;
    // The base picture's size; rows of the work area beyond it read as fully transparent.
    virtual void base_size(int* rows, int* cols) = 0;
    // One row of a work area of rows x cols over which the base picture lies centred.
    virtual edge_err read_base_row(int row, int rows, int cols, uint32_t* out) = 0;
    virtual edge_err write_result_row(int row, int cols, const uint32_t* in) = 0;
    virtual edge_err paper(int rows, int cols, uint8_t* out) = 0;
    virtual void pattern_size(int* rows, int* cols) = 0;
    virtual edge_err pattern(int rows, int cols, uint32_t* out) = 0;
    // The layer's size now, and its growing by the four margins.
    virtual edge_err layer_size(int* rows, int* cols) = 0;
    virtual edge_err set_size(int top, int left, int bottom, int right) = 0;
    virtual void redraw(int rows, int cols) = 0;
    virtual void memory_prep(int64_t) {}
    virtual void out_of_memory() {}
    virtual void busy(bool) {}
};

// Sine and cosine of whole degrees 0 to 360, as the render builds them.
struct trig_tables {
    float sinD[361], cosD[361];
    trig_tables();
    static int angle(int degrees) { return ((degrees % 360) + 360) % 360; }
    float sin_of(int degrees) const { return sinD[angle(degrees)]; }
    float cos_of(int degrees) const { return cosD[angle(degrees)]; }
};
const trig_tables& trig();

// What a record means in pixels and floats.
struct edge_params {
    int kind = 0, rows = 0, cols = 0, size = 1;
    float imarginPixels = 0, invIMargin = 0, omarginPixels = 0;
    float jaggedness = 0, intensity = 0, overhang = 0, transition = 0, height = 0, scatter = 0;
    float windWeakness = 1, directionFloat = 0;
    int directionShort = 0, iangle = 0, mangle = 0, oangle = 0, langle = 0, smoothRadius = 0;
    float lightR = 0, lightG = 0, lightB = 0;
    float edgerCore = 1, invEdgerRadius = 1, minimumRadius = 0;
    int edgerRadius = 0, edgerSpan = 1;
    int pRows = 0, pCols = 0, vRows = 0, vCols = 0, patternRows = 2, patternCols = 2;
    // Bevel Edge.
    float overhangD = 0, coneRadius = 1, lightX = 0, lightY = 0, lightZ = 1, scatter10 = 0, shine = 0;
    float cliffR1 = 0, cliffR2 = 0, cliffR3 = 0, rimR0 = 0, rimR2 = 0, reflection = 0;
};

// The derived parameters of a record whose rows and columns are kept within the base picture.
// Values are brought into the ranges a render can take first.
edge_params prepare_params(const edge_record& r, int base_rows, int base_cols, int pattern_rows, int pattern_cols);
float bevel_height_of_r(const edge_params& p, float r);
float hypotenuse_float(float x, float y);
// The tent filter of a line, radius a, ends extended; in place.
void smooth_convolve(float* v, int n, int a, std::vector<float>& scratch);
void smooth_array(float* v, int n, int radius, std::vector<float>& scratch);

// The outline map of pixels `inside` (pCols x pRows), one entry per corner.
std::vector<uint8_t> outline_map(const std::vector<uint8_t>& inside, int pRows, int pCols);
// The length of the outline from a start marker heading east, clearing its start markers.
long count_and_mark_contour(std::vector<uint8_t>& map, int vRows, int vCols, int x, int y);
void follow_contour(const std::vector<uint8_t>& map, int vCols, long steps, int* dir, int* x, int* y);
// The lengths of the outlines found (the outer one alone, or every one up to 1000).
std::vector<long> contour_lengths(const std::vector<uint8_t>& inside, int pRows, int pCols, bool every);

// A point of an outline and the corner it was found at.
struct outline_point {
    float qx, qy;
    int ox, oy;
};
// Lowers every corner's squared distance (vRows x vCols, row by row) to that of the nearest point
// whose corner lies within cone of it across and down.
void lower_distances(const std::vector<outline_point>& points, int cone, int vRows, int vCols, std::vector<float>& vz);

// Renders the record into the layer: 0, 'CANT' (too small a layer) or an error of the io.
edge_err do_edge_effect(const edge_record& r, edge_io& io);
// The base picture over the work area into the result.
void copy_base_to_result(const edge_record& r, edge_io& io);

}  // namespace edge_layers
