// The smart blur: the picture's luminance smoothed by curvature flow, each level line of the
// brightness moved toward a straighter shape while every pixel keeps its colour; and the small
// raster routines the colour matching shares with it: the luminance conversions, the two
// gradient operators and the write-back of a result into a picture.
//
// Working rasters are picture databases of the picture's full size; only the area is processed.
// Luminance, gradients and curvature are 32-bit floats kept bit for bit in the 32-bit cells.
// Each routine works row by row and reports the fraction of its rows done to `progress`.
#pragma once

#include <cstdint>

#include "platform/core/MacTypes.h"

class IPictureDatabase;
class picture;

namespace underpainting {

using RowProgress = void (*)(float fraction);
// Where a preview's rows go in place of the picture: one row of count pixels at a time.
using PreviewRows = void (*)(const UInt32* row, short count);

// Y = 65.481 r + 128.553 g + 24.966 b with r, g, b the channels scaled to 0..1.
bool ConvertRGB2Y(IPictureDatabase* source, IPictureDatabase* destination, const Rect& area,
                  RowProgress progress = nullptr);
// (next - previous) / 2 inside the area, the one-sided difference at its edges, 0 across an area
// one pixel wide (high). GradientX may write into its source; GradientY needs its own.
bool GradientX(IPictureDatabase* source, IPictureDatabase* destination, const Rect& area,
               RowProgress progress = nullptr);
bool GradientY(IPictureDatabase* source, IPictureDatabase* destination, const Rect& area,
               RowProgress progress = nullptr);
// Pixels rebuilt from the float luminance and the colour of the source's pixels, written over
// the luminance; the top byte is the source's.
bool ConvertYCbCr2RGB(IPictureDatabase* colour, IPictureDatabase* luminance, const Rect& area,
                      RowProgress progress = nullptr);
// The result's rows of the area into the picture's colour plane (or to preview when given), the
// picture's own mask values kept when keep_mask.
bool CopyResult(IPictureDatabase* result, picture* p, PreviewRows preview, const Rect& area,
                bool keep_mask, RowProgress progress = nullptr);

// The iteration count and time step of an amount: n = max(4, ceil(32 a)), dt = 32 a / n.
int smart_blur_iterations(float amount);
float smart_blur_step(float amount);
// One flow step over the float luminance y in place, with gx, gy and dy as working planes.
bool smart_blur_iteration(IPictureDatabase* y, IPictureDatabase* gx, IPictureDatabase* gy, IPictureDatabase* dy,
                          const Rect& area, float dt);
// Smooths the picture's colour plane over the area. False, with the picture untouched, when a
// working plane or row cannot be had (or the area is empty or the amount not positive).
bool SmartBlur(picture* p, const Rect& area, bool keep_mask, PreviewRows preview, bool with_progress,
               float amount);

}  // namespace underpainting
