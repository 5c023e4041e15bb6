// The slicer layer's own pixels: the grid as dashed lines over a transparent layer (white dashes
// on a line's coordinate, black ones beside it), groups shown as one cell by hiding the lines
// inside them, and the feedback runs and rectangles drawn by exclusive-or so that drawing them
// again takes them away. Everything goes to the layer's result picture through the picture suite.
#pragma once

#include <cstdint>

#include "plugins/builtin/ImageSlicer/SliceModel.h"

namespace ImageSlicer {

constexpr uint32_t kClearPixel = 0xFF000000u;
constexpr uint32_t kWhiteDash = 0x00FFFFFFu;
constexpr uint32_t kBlackDash = 0x00000000u;
constexpr uint32_t kDashGap = 0xADADADADu;
constexpr uint32_t kGroupInside = 0xFFFFFFFFu;
constexpr uint32_t kFeedbackMask = 0xFFFF0000u;

// Rectangles with exclusive bottom and right; '!MEM' when no pixel buffer can be had, nothing
// drawn then.
AIErr FillFloater(InstanceData& d, void* layer, const Rect& r);
AIErr ClearFloater(InstanceData& d, void* layer, const Rect& r);
// Inclusive.
AIErr DrawFullRect(InstanceData& d, const Rect& r);
// Dashed runs: the pattern follows the layer coordinate along the run.
void PutRowDashed(InstanceData& d, int16_t row, int16_t column, int16_t count, uint32_t* buffer,
                  uint32_t word);
void PutColDashed(InstanceData& d, int16_t row, int16_t column, int16_t count, uint32_t* buffer,
                  uint32_t word);
// Runs exclusive-ored with the mask.
void PutRow(InstanceData& d, int16_t row, int16_t column, int16_t count, uint32_t* buffer,
            uint32_t mask);
void PutCol(InstanceData& d, int16_t row, int16_t column, int16_t count, uint32_t* buffer,
            uint32_t mask);
// The outline of an inclusive rectangle exclusive-ored, then its edges redrawn.
AIErr DrawRectangle(InstanceData& d, const Rect& r, uint32_t mask);

}  // namespace ImageSlicer
