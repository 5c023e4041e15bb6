/*
 * Draws the slicer's dashed grid and its exclusive-or feedback into the layer's result picture.
 * FillFloater runs in a fixed order: it fetches the picture, clears the area, dashes the lines,
 * then paints the group interiors over them. The run helpers and DrawRectangle take the picture
 * from d.resultPicture, so a fill or clear of the layer has to come first. Rows and columns
 * outside the layer are dropped and runs are clipped, so callers may pass coordinates that
 * overhang it.
 */
#include "plugins/builtin/ImageSlicer/GridDrawing.h"

#include <algorithm>
#include <memory>

namespace ImageSlicer {

namespace {

// Pairs RDmalloc with RDfree, so the early error returns below release their buffer too.
struct buffer_free {
    void operator()(uint32_t* p) const { RDfree(p); }
};
using pixel_buffer = std::unique_ptr<uint32_t, buffer_free>;
// Asks for at least one word, so a zero or negative count still requests 4 bytes. Callers test the
// result for null and return '!MEM'.
pixel_buffer pixels(int32_t count) {
    return pixel_buffer(static_cast<uint32_t*>(RDmalloc(UInt32(std::max<int32_t>(count, 1)) * 4u)));
}

// A run clipped to the layer: false when nothing of it lies inside.
bool clip(int32_t extent, int16_t& start, int16_t& count) {
    // The end is added in 32 bits, so a start near 32767 cannot wrap. With an extent of 100, start
    // -3 and count 10 become start 0 and count 7.
    int32_t a = std::max<int32_t>(start, 0), b = std::min<int32_t>(int32_t(start) + count, extent);
    if (a >= b) return false;
    start = int16_t(a);
    count = int16_t(b - a);
    return true;
}

void dash(uint32_t* buffer, int16_t start, int16_t count, uint32_t word) {
    std::fill(buffer, buffer + count, kDashGap);
    // After each coordinate divisible by 5 the loop skips two pixels, which keep the gap value. A
    // run from 0 writes 0, then 3 to 5, then 8 to 10, and leaves 1, 2, 6 and 7 as gaps.
    for (int32_t v = start; v < start + count; ++v) {
        buffer[v - start] = word;
        if (v % 5 == 0) v += 2;
    }
}

}  // namespace

void PutRowDashed(InstanceData& d, int16_t row, int16_t column, int16_t count, uint32_t* buffer,
                  uint32_t word) {
    // The clip changes the local copies of column and count, so buffer[0] is the first pixel
    // inside the layer and the buffer needs room for the clipped count only.
    if (row < 0 || row >= d.layerHeight || !clip(d.layerWidth, column, count)) return;
    dash(buffer, column, count, word);
    suites.picture->PutPictureRow(d.resultPicture, 0, row, column, count, buffer);
}

void PutColDashed(InstanceData& d, int16_t row, int16_t column, int16_t count, uint32_t* buffer,
                  uint32_t word) {
    if (column < 0 || column >= d.layerWidth || !clip(d.layerHeight, row, count)) return;
    dash(buffer, row, count, word);
    suites.picture->PutPictureColumn(d.resultPicture, 0, row, column, count, buffer);
}

void PutRow(InstanceData& d, int16_t row, int16_t column, int16_t count, uint32_t* buffer,
            uint32_t mask) {
    if (row < 0 || row >= d.layerHeight || !clip(d.layerWidth, column, count)) return;
    // The pixels are read back before the mask is applied, because only a second exclusive-or over
    // the same pixels restores them.
    suites.picture->GetPictureRow(d.resultPicture, 0, row, column, count, buffer);
    for (int32_t i = 0; i < count; ++i) buffer[i] ^= mask;
    suites.picture->PutPictureRow(d.resultPicture, 0, row, column, count, buffer);
}

void PutCol(InstanceData& d, int16_t row, int16_t column, int16_t count, uint32_t* buffer,
            uint32_t mask) {
    if (column < 0 || column >= d.layerWidth || !clip(d.layerHeight, row, count)) return;
    suites.picture->GetPictureColumn(d.resultPicture, 0, row, column, count, buffer);
    for (int32_t i = 0; i < count; ++i) buffer[i] ^= mask;
    suites.picture->PutPictureColumn(d.resultPicture, 0, row, column, count, buffer);
}

namespace {
// Bounds are exclusive and 32-bit. An area with nothing inside the layer succeeds without
// allocating; otherwise one prepared row is written once per line.
AIErr fill(InstanceData& d, int32_t top, int32_t left, int32_t bottom, int32_t right,
           uint32_t word) {
    top = std::max<int32_t>(top, 0);
    left = std::max<int32_t>(left, 0);
    bottom = std::min<int32_t>(bottom, d.layerHeight);
    right = std::min<int32_t>(right, d.layerWidth);
    if (top >= bottom || left >= right) return kNoErr;
    pixel_buffer row = pixels(right - left);
    if (!row) return kOutOfMemoryErr;
    std::fill(row.get(), row.get() + (right - left), word);
    for (int32_t v = top; v < bottom; ++v)
        suites.picture->PutPictureRow(d.resultPicture, 0, int16_t(v), int16_t(left),
                                      int16_t(right - left), row.get());
    return kNoErr;
}
}  // namespace

// Leaves d.resultPicture set to this layer's picture, which the later drawing calls rely on.
AIErr ClearFloater(InstanceData& d, void* layer, const Rect& r) {
    if (suites.picture) suites.picture->GetFloaterResultPicture(layer, &d.resultPicture);
    return fill(d, r.top, r.left, r.bottom, r.right, kClearPixel);
}

AIErr DrawFullRect(InstanceData& d, const Rect& r) {
    // The inclusive edges become exclusive ones in 32 bits, so an edge at 32767 does not wrap.
    return fill(d, r.top, r.left, int32_t(r.bottom) + 1, int32_t(r.right) + 1, kGroupInside);
}

AIErr FillFloater(InstanceData& d, void* layer, const Rect& r) {
    suites.picture->GetFloaterResultPicture(layer, &d.resultPicture);
    const int16_t width = int16_t(r.right - r.left), height = int16_t(r.bottom - r.top);
    // One buffer sized for the longer side serves both the horizontal and the vertical runs.
    pixel_buffer buffer = pixels(std::max(width, height));
    if (!buffer) return kOutOfMemoryErr;
    if (AIErr e = ClearFloater(d, layer, r)) return e;
    // A line is two pixels: white dashes on it, black ones above or left of it.
    for (int32_t n = 1; n < d.NbRows(); ++n) {
        const int16_t y = d.GetHorizontalPoint(n);
        // A line exactly at r.bottom still goes through, because its black run at y - 1 is the
        // last row of the exclusive rectangle. The columns treat r.right the same way.
        if (y < r.top || y > r.bottom) continue;
        PutRowDashed(d, y, r.left, width, buffer.get(), kWhiteDash);
        PutRowDashed(d, int16_t(y - 1), r.left, width, buffer.get(), kBlackDash);
    }
    for (int32_t n = 1; n < d.NbCols(); ++n) {
        const int16_t x = d.GetVerticalPoint(n);
        if (x < r.left || x > r.right) continue;
        PutColDashed(d, r.top, x, height, buffer.get(), kWhiteDash);
        PutColDashed(d, r.top, int16_t(x - 1), height, buffer.get(), kBlackDash);
    }
    // A group shows as one cell: its interior hides the lines through it.
    for (int32_t i = 1; i <= d.NbSlices(); ++i) {
        const SliceData* cell = d.GetSlice(i);
        // Cells that belong to another master are skipped, so a group is painted once, through the
        // cell that is its own master.
        if (cell->master != cell->sliceIndex) continue;
        Rect inside;
        d.GetSliceIntRect(int16_t(i), &inside);
        const Rect clipped{std::max(inside.top, r.top), std::max(inside.left, r.left),
                           std::min<int16_t>(inside.bottom, int16_t(r.bottom - 1)),
                           std::min<int16_t>(inside.right, int16_t(r.right - 1))};
        if (clipped.top <= clipped.bottom && clipped.left <= clipped.right)
            DrawFullRect(d, clipped);
    }
    return kNoErr;
}

AIErr DrawRectangle(InstanceData& d, const Rect& r, uint32_t mask) {
    // Both edges count: top 10 and bottom 14 give a height of 5.
    const int32_t width = int32_t(r.right) - r.left + 1, height = int32_t(r.bottom) - r.top + 1;
    if (width <= 0 || height <= 0) return kNoErr;
    pixel_buffer buffer = pixels(std::max(width, height));
    if (!buffer) return kOutOfMemoryErr;
    // A one-pixel-high or -wide rectangle has one edge there, not two that would cancel.
    PutRow(d, r.top, r.left, int16_t(width), buffer.get(), mask);
    if (r.bottom != r.top) PutRow(d, r.bottom, r.left, int16_t(width), buffer.get(), mask);
    // The two rows already hold the corners, so the columns run from top + 1 for height - 2
    // pixels. With top 10 and bottom 14 they cover 11 to 13; a corner drawn twice would cancel
    // itself.
    if (height > 2) {
        PutCol(d, int16_t(r.top + 1), r.left, int16_t(height - 2), buffer.get(), mask);
        if (r.right != r.left)
            PutCol(d, int16_t(r.top + 1), r.right, int16_t(height - 2), buffer.get(), mask);
    }
    // Only strips 10 pixels deep along the four edges are redrawn, since the interior has not
    // changed.
    if (suites.floater && suites.floater->Redraw) {
        const PFloaterRect strips[] = {{r.top, r.left, r.bottom, int16_t(r.left + 10)},
                                       {r.top, int16_t(r.right - 10), r.bottom, r.right},
                                       {r.top, r.left, int16_t(r.top + 10), r.right},
                                       {int16_t(r.bottom - 10), r.left, r.bottom, r.right}};
        for (const PFloaterRect& s : strips) suites.floater->Redraw(d.floater, &s);
    }
    return kNoErr;
}

}  // namespace ImageSlicer
