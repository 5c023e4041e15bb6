// The two pictures a native file keeps beside a document: a thumbnail of at most 120 pixels on
// its longer side, and a JPEG image of the composite. The thumbnail is drawn tile by tile from
// the composited document, every f-th row and pixel of each 240 × 240 tile, f a divisor of 240,
// so that each tile maps to a whole block of the reduced image and no filtering is needed.
#pragma once

#include <sstream>

#include "platform/core/MacTypes.h"
#include "platform/qd/QDPorts.h"

class canvas;

constexpr short kThumbnailSide = 120;
constexpr short kJPEGPreviewSide = 512;
// The preview's quality and smoothing.
constexpr float kJPEGPreviewQuality = 0.55f;

// The divisors of 240, ascending.
extern const short kTileFactors[18];

// The smallest divisor of 240 that is at least 1 / scale (16.16); 1 from a scale of 1.0 up.
short getTileFactor(long scale);
// The thumbnail size for the factor of scale: height and width rounded up to multiples of it,
// then divided; scale becomes the exact 1 / f.
void adjustBoundsByScale(short height, short width, short& rows, short& columns, long& scale);
// One 240 × 240 tile sampled every f-th row and pixel into (240 / f)² pixels.
void sample_tile(const UInt32* tile, UInt32* out, short f);

// The thumbnail of a document of h × w: at most 120 on the longer side, then adjusted to the
// tile factor of its scale (h, w > 0).
void thumbnail_size(short h, short w, short& rows, short& columns, long& scale);
// A thumbnail picture: its rectangle {0, 0, rows, columns} as four int16, then rows × columns
// pixel words, all in memory order (the 'RETP' record as the program holds it). Null when
// memory is short or the document is empty.
Handle createThumbnail(canvas* doc);
// Draws the document reduced by the factor of scale into the pixel map within target: centred
// when target starts at (0, 0), else at its top-left. The mask byte of what it drew is
// cleared. Nothing is drawn when its row buffer cannot be had. Always 0.
short draw_thumbnail(canvas* doc, const Rect* target, PixMap** destination, long scale);

// An in-memory byte buffer that the JPEG preview is written into.
class mystringbuf : public std::stringbuf {
public:
    mystringbuf() : std::stringbuf(std::ios::in | std::ios::out | std::ios::binary) {}
    const char* buffer() const { return pbase(); }
    long size() const { return long(pptr() - pbase()); }
};

// The JPEG image of the composite, 512 pixels on its longer side (in the default RGB profile
// when the document embeds its own), at quality and smoothing 55, into out; false when it was not
// made (the file then goes without one).
bool createJPEGPreview(canvas* doc, mystringbuf& out);
