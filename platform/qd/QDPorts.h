// Ports and pixel maps of the drawing toolbox. Every port draws into a 32-bit pixel map in
// plain memory (colour in the low 24 bits, red in bits 16 to 23); a window's port is one of
// these, and the window system side only shows it. Off-screen worlds are ports that own their
// pixels.
#pragma once

#include "platform/core/MacErrors.h"
#include "platform/core/MacTypes.h"
#include "platform/qd/QDRegions.h"

// Only 32-bit pixel maps exist. rowBytes may carry flag bits above 0x3FFF, as callers mask.
struct PixMap {
    Ptr baseAddr = nullptr;
    SInt32 rowBytes = 0;
    Rect bounds{0, 0, 0, 0};
    short pixelSize = 32;
};
typedef PixMap* PixMapPtr;
typedef PixMapPtr* PixMapHandle;
typedef PixMap BitMap;

constexpr SInt32 kPixMapRowBytesMask = 0x3FFF;

struct GrafPort {
    PixMapHandle portPixMap = nullptr;
    Rect portRect{0, 0, 0, 0};
    RgnHandle visRgn = nullptr;
    RgnHandle clipRgn = nullptr;
    bool buffered = true;
    RgnHandle flushed = nullptr;  // what has been flushed to the screen since it was last shown
    bool owns_pixels = false;
};
typedef GrafPort* GrafPtr;
typedef GrafPort* CGrafPtr;
typedef CGrafPtr GWorldPtr;

// A pixel map header without pixels; DisposePixMap frees only the header.
PixMapHandle NewPixMap();
void DisposePixMap(PixMapHandle pm);  // accepts null
// Points the header at rows × columns pixels of rowBytes each starting at base.
void SetPixMapBounds(PixMapHandle pm, Ptr base, short rows, short columns, SInt32 rowBytes);

// An off-screen port of the rectangle's size whose pixels are zeroed memory it owns; the
// rectangle's top-left is the port's origin. Only depth 32 (or 0) is accepted.
OSErr NewGWorld(GWorldPtr* world, short depth, const Rect* bounds);
void DisposeGWorld(GWorldPtr world);  // accepts null
PixMapHandle GetGWorldPixMap(GWorldPtr world);

void SetPort(GrafPtr port);
void GetPort(GrafPtr* port);
GrafPtr CurrentPort();

PixMapHandle GetPortPixMap(CGrafPtr port);
const BitMap* GetPortBitMapForCopyBits(CGrafPtr port);
Rect* GetPortBounds(CGrafPtr port, Rect* r);
RgnHandle GetPortVisibleRegion(CGrafPtr port, RgnHandle out);
void SetPortVisibleRegion(CGrafPtr port, RgnHandle rgn);
// The current port's clip region.
void SetClip(RgnHandle rgn);
void GetClip(RgnHandle out);
void ClipRect(const Rect* r);

Boolean QDIsPortBuffered(CGrafPtr port);
// Marks the region (or the whole port for null) as ready to be shown.
void QDFlushPortBuffer(CGrafPtr port, RgnHandle region);

// Transfer modes CopyBits honours; every other mode copies as srcCopy.
enum : short { srcCopy = 0, srcOr = 1, srcXor = 2, ditherCopy = 64 };

// Copies src_rect of src into dst_rect of dst, scaling by nearest pixel when the sizes
// differ. Rectangles are in each map's own bounds coordinates. Only pixels inside both maps'
// bounds, inside mask (when given) and, when dst is the current port's map, inside that port's
// clip and visible regions are written; srcXor exclusive-ors the colour.
void CopyBits(const BitMap* src, const BitMap* dst, const Rect* src_rect, const Rect* dst_rect,
              short mode, RgnHandle mask);

// The 32-bit pixel at (h, v) of a map, in its bounds coordinates; 0 outside.
UInt32 GetPixel32(const PixMap* pm, short h, short v);
