// Thin anti-aliased straight lines, one pixel wide across their direction, in a flat colour
// straight into a 32-bit picture: the caret, the curve path's polygon and handles, the grids.
// Segments drawn one after another through a shared point form a polyline whose joint pixels are
// not darkened twice. Coordinates are floats in the picture's pixels (y down); the opacity is in
// 1/65536 (65536 full, more draws at full strength). This is not the brushes' line, whose
// coverage rules differ.
#pragma once

#include "LumivarRIPLib/Source/Untiled/CPicture.h"
#include "core/CRect.h"

class CAALine {
public:
    CAALine() = default;
    // The clip (right and bottom exclusive) is in the picture's pixels; neither is owned.
    void SetContext(CPicture* picture, CRect* clip) {
        fPicture = picture;
        fClip = clip;
    }
    // Nothing without a picture or a clip, at an opacity of 0 or less, for a single point, for
    // a coordinate that is no finite number, or outside the clip.
    void LineTo(float x0, float y0, float x1, float y1, float opacity, unsigned long colour);

    // The colour moved toward by c in 1/256 (256 or more: all the way), each channel rounded
    // down; the pixel's top byte stays.
    static UInt32 cmix(UInt32 colour, UInt32 pixel, long c);

private:
    CRect* fClip = nullptr;
    CPicture* fPicture = nullptr;
};
