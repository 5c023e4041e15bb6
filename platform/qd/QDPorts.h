// Ports and pixel maps of the drawing toolbox. Every port draws into a 32-bit pixel map in
// plain memory (colour in the low 24 bits, red in bits 16 to 23); a window's port is one of
// these, and the window system side only shows it. Off-screen worlds are ports that own their
// pixels.
#pragma once

#include "platform/core/MacErrors.h"
#include "platform/core/MacTypes.h"
#include "platform/qd/QDRegions.h"

// A map of 32-bit pixels (colour in the low 24 bits), of 8-bit grey levels (0 black, 255
// white) or of 1-bit pixels (1 black, leftmost pixel in the high bit of each byte); pixelSize
// tells which. rowBytes may carry flag bits above 0x3FFF, as callers mask.
// A colour table of up to 256 entries (ctSize is the last index).
struct ColorSpec {
    short value;
    RGBColor rgb;
};
struct ColorTable {
    SInt32 ctSeed = 0;
    short ctFlags = 0;
    short ctSize = -1;
    ColorSpec ctTable[256]{};
};
typedef ColorTable* CTabPtr;
typedef CTabPtr* CTabHandle;

// The fields after pixelSize describe the map to code that makes maps itself; drawing reads
// only pixelSize.
struct PixMap {
    Ptr baseAddr = nullptr;
    SInt32 rowBytes = 0;
    Rect bounds{0, 0, 0, 0};
    short pixelSize = 32;
    short pixelType = 16;  // 0 indexed, 16 direct
    short cmpCount = 3;
    short cmpSize = 8;
    OSType pixelFormat = 0;
    CTabHandle pmTable = nullptr;
};
typedef PixMap* PixMapPtr;
typedef PixMapPtr* PixMapHandle;
typedef PixMap BitMap;

constexpr SInt32 kPixMapRowBytesMask = 0x3FFF;

// Eight rows of eight pixels, leftmost in the high bit; a 1 bit is drawn in the foreground
// colour. Patterns line up with the pixel map's own origin.
struct Pattern {
    UInt8 pat[8];
};
typedef Pattern* PatPtr;
typedef PatPtr* PatHandle;

// Transfer modes. The source modes take the pixels of a map or the ink of text, the pattern
// modes the bits of a pattern. On 32-bit pixels black is the ink: srcOr keeps the darker of
// source and destination, srcXor inverts the destination under black and leaves it under
// white (so that drawing twice restores it), srcBic whitens it under black. A 1 bit of a 1-bit
// map or pattern is ink in the foreground colour, a 0 bit background (copy modes) or nothing.
// transparent leaves the destination where the source is the background colour. The
// arithmetic modes work channel by channel; every other mode copies.
enum : short {
    srcCopy = 0,
    srcOr = 1,
    srcXor = 2,
    srcBic = 3,
    notSrcCopy = 4,
    notSrcOr = 5,
    notSrcXor = 6,
    notSrcBic = 7,
    patCopy = 8,
    patOr = 9,
    patXor = 10,
    patBic = 11,
    notPatCopy = 12,
    notPatOr = 13,
    notPatXor = 14,
    notPatBic = 15,
    blend = 32,
    addPin = 33,
    addOver = 34,
    subPin = 35,
    transparent = 36,
    addMax = 37,
    subOver = 38,
    adMin = 39,
    hilite = 50,
    ditherCopy = 64,
};

// Text styles (bits of txFace).
typedef UInt8 Style;  // as the Menu Manager declares it too
enum : Style { normal = 0, bold = 1, italic = 2, underline = 4, outline = 8, shadow = 16,
               condense = 32, extend = 64 };

struct GrafPort {
    PixMapHandle portPixMap = nullptr;
    Rect portRect{0, 0, 0, 0};
    RgnHandle visRgn = nullptr;
    RgnHandle clipRgn = nullptr;
    bool buffered = true;
    RgnHandle flushed = nullptr;  // what has been flushed to the screen since it was last shown
    bool owns_pixels = false;
    // The top byte of each pixel is alpha and the colour premultiplied by it (an overlay
    // window's port); other ports are opaque whatever their top bytes hold.
    bool alpha = false;
    // Drawing state (QDDrawing.h, QDText.h). The pen hangs below and right of pnLoc.
    Point pnLoc{0, 0};
    Point pnSize{1, 1};
    short pnMode = patCopy;
    Pattern pnPat{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
    Pattern bkPat{{0, 0, 0, 0, 0, 0, 0, 0}};
    Pattern fillPat{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
    short pnVis = 0;  // below 0 the pen draws nothing
    RGBColor rgbFgColor{0, 0, 0};
    RGBColor rgbBkColor{0xFFFF, 0xFFFF, 0xFFFF};
    short txFont = 0;  // 0 the system font, 1 the application font
    Style txFace = normal;
    short txMode = srcOr;
    short txSize = 0;  // 0 the default size, 12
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
// Installed by the screen: told of every flush, so that what was drawn is shown at once rather
// than at the screen's next frame. Null: nobody is told.
void SetPortFlushedHook(void (*hook)());

// A 1-bit map header over caller memory.
void InitBitMap(BitMap* bm, Ptr base, SInt32 rowBytes, const Rect* bounds);

// Copies src_rect of src into dst_rect of dst with a transfer mode, scaling by nearest pixel
// when the sizes differ. Rectangles are in each map's own bounds coordinates. Only pixels
// inside both maps' bounds, inside mask (when given) and, when dst is the current port's map,
// inside that port's clip and visible regions are written. 1-bit sources take the current
// port's foreground and background colours (black and white without a port).
void CopyBits(const BitMap* src, const BitMap* dst, const Rect* src_rect, const Rect* dst_rect,
              short mode, RgnHandle mask);
// CopyBits in srcCopy through a mask map: where the mask is black the source is copied, where
// it is white the destination stays, grey levels (and 32-bit colour masks, channel by channel)
// blend. mask_rect is scaled onto the source rectangle the same way.
void CopyMask(const BitMap* src, const BitMap* mask, const BitMap* dst, const Rect* src_rect,
              const Rect* mask_rect, const Rect* dst_rect);
// CopyMask with a transfer mode and a mask region.
void CopyDeepMask(const BitMap* src, const BitMap* mask, const BitMap* dst, const Rect* src_rect,
                  const Rect* mask_rect, const Rect* dst_rect, short mode, RgnHandle mask_rgn);

// The 32-bit pixel at (h, v) of a map, in its bounds coordinates; 0 outside. A 1-bit map
// answers 0 for a set bit (black) and 0xFFFFFF for a clear one, a grey map the grey colour.
UInt32 GetPixel32(const PixMap* pm, short h, short v);
