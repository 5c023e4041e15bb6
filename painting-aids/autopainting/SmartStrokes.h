// Smart strokes: strokes grown over a smoothed luminance map of the clone source from a fixed
// set of seed points, each step one pixel along the local edge, painted with the current brush
// in clone colour. With the smart-stroke settings on every pass of the selected style is
// painted with its own brush, colour, radius and lengths; without them one endless pass runs
// until the user stops it.
#pragma once

#include <vector>

#include "brushes/engine/BrushEngineTypes.h"
#include "platform/core/MacTypes.h"

namespace autopainting {

constexpr int kSmartStrokePoints = 1200;

// What smart strokes ask of the program above, installed at start-up. Null entries: no row is
// read, nothing is painted, no colour changes, nothing cancels.
struct SmartStrokeServices {
    // The clone source's composited row of the document (through the clone map).
    void (*source_row)(short row, short left, short count, UInt32* out) = nullptr;
    // The built stroke painted every step-th point (first and last always); false when it
    // painted nothing or was aborted.
    bool (*paint)(const BrushSavePnt* points, int count, int step) = nullptr;
    // The drawing buffer can be set up.
    bool (*drawing_buffer)() = nullptr;
    void (*stop_alert)(short number) = nullptr;
    bool (*cancelled)() = nullptr;
    UInt32 (*colour)() = nullptr;
    void (*set_colour)(UInt32 colour) = nullptr;
    bool (*has_clone_source)() = nullptr;
    // The current document's width and height; false without one.
    bool (*document_size)(int* width, int* height) = nullptr;
    // The seed resource's bytes; empty gives the built-in seeds.
    std::vector<UInt8> (*seeds)() = nullptr;
    // Smoothing's progress (0..1): false when the user aborted.
    bool (*progress)(double fraction) = nullptr;
};
void install_smart_stroke_services(const SmartStrokeServices& services);

struct SeedPoint {
    double x, y;
};
// The seed resource: a 16-bit big-endian count, then 12-byte entries (x, y as 32-bit fractions
// of 2^32, 4 bytes unread). Entries past the bytes given are not read.
std::vector<SeedPoint> unpack_seeds(const UInt8* bytes, size_t size);
// A well-spread built-in set in that format.
std::vector<UInt8> default_seed_resource();

// The disc of a smoothing radius: each row's half width.
std::vector<int> low_pass_disc(float smoothing);
// Four passes of the disc average over the top bytes of a width × height map, edges replicated.
// False when cancelled (the map is left as it got).
bool low_pass(std::vector<UInt8>& lum, int width, int height, float smoothing, bool (*progress)(double));

class CSmartStrokes {
public:
    CSmartStrokes();
    int DoSmartStrokes(bool smartSettings, int);
    int DoSmartStrokesLevel(int loops, bool detailLimit, short gradientThreshold, double details, double radius,
                            double average, double minimum, double maximum, double random, double sampling,
                            bool progress, double& progressSum, double progressStep, bool& aborted);
    void SetBrushRadius(double r);
    int DoStrokes(int loops, bool detailLimit, short gradientThreshold, double details, double radius, double average,
                  double minimum, double maximum, double random, double sampling, bool progress, double& progressSum,
                  double progressStep, bool& aborted);
    bool LoadGradient(double x, double y, double& a, double& b, short distance, short threshold);
    bool AddPointToStroke(double x, double y, long pressure, long tilt, long bearing, long rotation, long wheel);
    bool AddOffsetPointToStroke(double dx, double dy);
    bool DoStroke(int step);
    bool LowPass(float smoothing);
    // The map's luminance with edges replicated.
    UInt8 lum(int row, int column) const;

    // For tests and the benchmark: the map set directly.
    void set_map(std::vector<UInt8> map, int columns, int rows);
    int point_count() const { return count; }
    const BrushSavePnt* stroke_points() const { return points.data(); }
    void set_seeds(std::vector<SeedPoint> s) { seeds = std::move(s); loaded = !seeds.empty(); }
    int seed_count() const { return int(seeds.size()); }

private:
    bool loaded = false;
    int count = 0;
    std::vector<SeedPoint> seeds;
    std::vector<BrushSavePnt> points;
    std::vector<UInt8> map;
    int rows = 0, columns = 0;
};

}  // namespace autopainting
