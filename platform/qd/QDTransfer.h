// The pixel arithmetic of the transfer modes, shared by CopyBits, the shapes and the text of
// the drawing toolbox, and the walk over the pixels a port lets a drawing call write.
#pragma once

#include "platform/qd/QDPorts.h"

struct QDColours {
    UInt32 fg = 0x000000;
    UInt32 bg = 0xFFFFFF;
};

UInt32 QDColour24(const RGBColor& c);
RGBColor QDColour48(UInt32 rgb);
// The port's foreground and background colours; black and white without a port.
QDColours QDPortColours(GrafPtr port);

// One destination pixel under a mode: from a 1-bit source or pattern bit, and from a 32-bit
// source colour. The destination's top byte is kept except where a copy mode copies a whole
// 32-bit source pixel.
UInt32 QDTransferBit(short mode, UInt32 dst, bool ink, const QDColours& c);
UInt32 QDTransferPixel(short mode, UInt32 dst, UInt32 src, const QDColours& c);
// dst moved toward to by weight (0 to 255) in each colour channel.
UInt32 QDBlendPixel(UInt32 dst, UInt32 to, UInt32 weight_rgb);

// Where drawing into the port may write, in its local coordinates: the port's clip and visible
// regions within its pixel map's bounds, intersected with shape when given.
void QDPortDrawableRegion(GrafPtr port, RgnHandle shape, RgnHandle out);

inline UInt32* QDPixelRow(const PixMap* pm, int v) {
    return reinterpret_cast<UInt32*>(pm->baseAddr + SInt64(v - pm->bounds.top) *
                                                         (pm->rowBytes & kPixMapRowBytesMask));
}

// Calls f(h, v, pixel) for every 32-bit pixel of the port's map in the region (whose
// rectangles lie within the map).
template <class F>
void QDForEachPixel(const PixMap* pm, RgnHandle rgn, F&& f) {
    for (const Rect& r : (*rgn)->rects)
        for (int v = r.top; v < r.bottom; ++v) {
            UInt32* row = QDPixelRow(pm, v);
            for (int h = r.left; h < r.right; ++h) f(h, v, row[h - pm->bounds.left]);
        }
}
