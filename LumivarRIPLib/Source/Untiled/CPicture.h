// An untiled buffer of 32-bit pixels in ordinary memory, for brush previews, text and shape
// rendering, selectors and palettes: made for a rectangle (owning its memory) or laid over a
// pixel map, a tile or a part of a larger picture, then filled, drawn, blurred, sampled and
// composited row by row.
#pragma once

#include "LumivarRIPLib/Source/CPixel.h"
#include "LumivarRIPLib/Source/Untiled/CMask8.h"
#include "LumivarRIPLib/Source/Untiled/UntiledBuffer.h"
#include "LumivarRIPLib/Source/Untiled/UntiledGradation.h"
#include "core/geometry/FixedGeometry.h"

class CPicture : public TUntiledBuffer<CPixel, 32, 4> {
public:
    CPicture() = default;
    // 4 × width × height bytes, not cleared; owning. Invalid when the memory cannot be had or a
    // side is negative or beyond 32767.
    explicit CPicture(CRect* r) : TUntiledBuffer(r) {}
    explicit CPicture(TKVPixelBucket* b) : TUntiledBuffer(b) {}
    void Init(short height, short width, CPixel* pixels) { BuildOver(height, width, pixels); }

    CPixel* RowPointer(short row) const { return Row(row); }
    short RowIncrement() const { return short(RowInc32()); }
    // Unchecked coordinates; 0 from an invalid picture.
    CPixel GetPixelDirect(short x, short y) const;
    CPixel GetPixel(float x, float y) const;

    void SubSlice(CRect* frame, CRect* sub, CPicture* out) { SubSliceInto(frame, sub, out); }
    void Copy(CPicture* dest) { CopyInto(dest); }
    bool Overlap(CPicture* other) { return OverlapsWith(other); }
    void PatternFetch(short row, short column, short count, CPixel* dst) {
        PatternFetchInto(row, column, count, dst);
    }
    void MirrorPatternFetch(short row, short column, short count, CPixel* dst) {
        MirrorPatternFetchInto(row, column, count, dst);
    }

    void Fill(CPixel colour);
    void FillMask(short value);
    void Invert();
    void Overlay(CPixel colour, long opacity);
    void FrontToBackOverlay(CPixel colour, long opacity);
    void OverlayGradation(CPixel colour, short direction, double weak, double strong, short kind);
    // A gradation spanning span laid over this picture, which covers area.
    void OverlayGradation(CPixel colour, short direction, double weak, double strong, short kind,
                          CRect& area, CRect& span);
    static double InterpolationFunction(short kind, double t) { return GradationShape(kind, t); }

    void ExtractMask(CMask8* mask) const;
    // Source-over through the mask (over the mask's size) with a flat colour, or with source's
    // colours (over this picture's size).
    void CollapseShadow(CMask8* mask, long opacity, CPixel colour);
    void CollapseProc(CPicture* source, CMask8* mask, long opacity);

    // This picture composited into dest, which is at least as large.
    void Composite32(CPicture* dest, short method, long opacity) const;
    void Composite8(CMask8* mask, CPicture* dest, short method, long opacity) const;
    void Composite32FlatColor(CPicture* dest, short method, long opacity, CPixel colour) const;
    void FrontToBackComposite32(CPicture* dest, short method, long opacity) const;
    void FrontToBackComposite8(CMask8* mask, CPicture* dest, short method, long opacity) const;

    // Bilinear samples; coordinates must lie in the picture. The fixed-point forms repeat the
    // last column and row, the floating-point form wraps to the first.
    CPixel GetPixelInterpolated(CFixedPoint2& p) const;
    CPixel QuickGetPixelInterpolated(CFixedPoint2& p) const;
    CPixel GetPixelInterpolated(float x, float y) const;

    void MotionBlur(long length, long angle) { MotionBlurWith<Picture32BlurFormat>(length, angle); }
    void Defocus(long radius) { DefocusWith<Picture32BlurFormat>(radius); }
    static void MotionBlurSidebearing(long length, long angle, short* horizontal, short* vertical) {
        MotionBlurSidebearingFor(length, angle, horizontal, vertical);
    }
    static short DefocusSidebearing(long radius) { return DefocusSidebearingFor(radius); }

private:
    template <class Sample>
    CPixel FixedSample(const CFixedPoint2& p, Sample sample) const;
};

// a moved toward b by weight / 65536 (rounded), opaque.
CPixel mix_colors(CPixel a, CPixel b, unsigned short weight);
// Bilinear mixes of four pixel words with 8-bit fractions: exact, and coarse (6-bit channels,
// quarter-pixel weights).
UInt32 InterpolatePixels(unsigned long topLeft, unsigned long topRight, unsigned long bottomLeft,
                         unsigned long bottomRight, unsigned long fx, unsigned long fy);
UInt32 QuickInterpolatePixels(unsigned long topLeft, unsigned long topRight,
                              unsigned long bottomLeft, unsigned long bottomRight, unsigned long fx,
                              unsigned long fy);
