// The forward distortion of the transform tool: the source rectangle is cut into square cells
// and every document pixel whose integer position lies inside a cell's image under the outline
// takes that cell's first source pixel. Edge parameters are perspective-corrected with the edge
// lengths as the depth cue. The one routine here that runs on several threads.
//
// The routine works on picture databases and plain geometry so that it needs nothing above the
// raster library; the transform preview fills a DistortJob from its pictures.
#pragma once

#include <vector>

#include "platform/core/MacTypes.h"

class IPictureDatabase;

struct CDoubleLine;

struct CDoublePoint {
    double x = 0;
    double y = 0;
    // This point becomes the intersection; false (point unchanged) for nearly parallel lines.
    bool LinesIntersect(const CDoubleLine& l1, const CDoubleLine& l2);
};

// The implicit line a·x + b·y + c = 0, not normalised.
struct CDoubleLine {
    double a = 0;
    double b = 0;
    double c = 0;
    bool invalid = true;
    void GetThruFloatPoints(const CDoublePoint& p1, const CDoublePoint& p2);
    // An invalid line becomes the parallel to a valid other through p; true when repaired.
    bool FixInvalid(const CDoubleLine& other, const CDoublePoint& p);
    double At(double x, double y) const { return a * x + b * y + c; }
};

// Where a normalised parameter t lands between opposite edges of lengths a (at 0) and b (at 1).
double PerspectifyNormalizedCoordinate(double a, double b, double t);
// Integer bounding box of four points, with an eighth of a pixel of slack past the first.
void GetBoundingBoxOf4FloatPoints(SInt32* bottom, SInt32* top, SInt32* left, SInt32* right,
                                  const CDoublePoint& p0, const CDoublePoint& p1,
                                  const CDoublePoint& p2, const CDoublePoint& p3);
// *p becomes p over q (top bytes are transparencies).
void AlphaBlend(UInt32* p, UInt32 q);

// Trigonometry quantised through the toolbox's fixed-point routines.
double distort_cos(double x);
double distort_sin(double x);
double distort_atan2(double a, double b);

// A plane the distortion reads or writes: document (or source-local) position (x, y) lives at
// database row y + row, column x + column; positions outside height x width are not touched.
struct DistortPlane {
    IPictureDatabase* db = nullptr;
    int row = 0;
    int column = 0;
    int height = 0;
    int width = 0;
};

// The cells' source and mask pixels (a cell takes its first pixel), kept by the caller from one
// run to the next while the source and mask stay as they are: a drag's frames all read the same
// ones. A run fills it when it was filled for another cell size or rectangle; the caller
// forgets it when the source or mask changes.
struct DistortCells {
    long cell_size = 0, width = 0, height = 0;
    std::vector<UInt32> source, mask;  // a row of cells' pixels a band
    void Forget() {
        cell_size = width = height = 0;
        source = {};
        mask = {};
    }
};

struct DistortJob {
    // The outline, corner 0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left.
    CDoublePoint corners[4];
    // Whether the outline folds (the handles' convexity test); folded ones run on one thread.
    bool convoluted = false;
    // The source copy's bounds in document pixels, top, left, bottom, right.
    Rect bounds{0, 0, 0, 0};
    // The lifted pixels and the canvas pixels under them; source-local (column, row) is read at
    // (row + row offset, column + column offset) of each.
    DistortPlane source;
    DistortPlane mask;
    // Where the caller keeps the cells' pixels between runs; null: each run reads them.
    DistortCells* cells = nullptr;
    // Depth sample of the source at 16.16 (x, y) database position; null: the source has none.
    UInt32 (*sample_depth)(void* context, long x, long y) = nullptr;
    void* depth_context = nullptr;
    // Depth-combine method for a layer target, chosen once before any worker starts.
    short depth_method = 0;
    long cell_size = 1;
    // A commit at cells of one pixel, and a zoomed-out preview, may be found pixel by pixel (the
    // same pixels as the cell loop, quicker); false keeps them in the cell loop, for comparing
    // the two.
    bool by_pixel = true;
    bool has_selection = false;
    bool target_is_canvas = false;

    // Preview path (no target): the preview picture and its depth plane. Zoomed out (cells of
    // S > 1 pixels) a view-scale preview holds one pixel per block: the S x S block of the
    // document from (x, y), multiples of S, is the pixel (x / S, y / S) of both planes.
    DistortPlane preview;
    DistortPlane preview_depth;
    bool preview_at_view_scale = false;
    // A view-scale preview's positions (rows top to bottom - 1, columns left to right - 1) that
    // take preview_clear_value before anything is drawn, by the workers that then draw them.
    Rect preview_clear{0, 0, 0, 0};
    UInt32 preview_clear_value = 0;

    // Final path: the target's colour and depth, the canvas's colour (selection mask), the
    // canvas size that limits writes, and the pixels that lay under the outline before.
    DistortPlane target;
    DistortPlane target_depth;
    DistortPlane canvas_colour;
    int canvas_height = 0;
    int canvas_width = 0;
    DistortPlane destination;
    DistortPlane destination_depth;
};

// Renders the whole source onto the outline. threads 0 takes the team WorkerTeam gives; inside
// another parallel region, with one thread or for a folded outline the work runs on the calling
// thread.
// The pixels are the same whatever the number of threads.
void ApplyDistort(const DistortJob& job, int threads = 0);
