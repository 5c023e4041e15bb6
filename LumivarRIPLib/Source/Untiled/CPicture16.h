// The 16-bit twin of the 32-bit picture: an untiled buffer of 1-5-5-5 pixels that shapes are
// rendered into and composited from.
#pragma once

#include "LumivarRIPLib/Source/CPixel.h"
#include "LumivarRIPLib/Source/Untiled/CMask8.h"
#include "LumivarRIPLib/Source/Untiled/UntiledBuffer.h"
#include "LumivarRIPLib/Source/Untiled/UntiledGradation.h"

class CPicture16 : public TUntiledBuffer<Pixel16, 16, 1> {
public:
    CPicture16() = default;
    // 2 × width × height bytes, not cleared; owning. Invalid when the memory cannot be had or a
    // side is negative or beyond 32767.
    explicit CPicture16(CRect* r) : TUntiledBuffer(r) {}
    explicit CPicture16(TKVPixelBucket* b) : TUntiledBuffer(b) {}

    Pixel16* RowPointer(short row) const { return Row(row); }
    short RowIncrement() const { return short(RowInc16()); }
    // Unchecked coordinates; 0 from an invalid picture.
    Pixel16 GetPixelDirect(short x, short y) const;
    Pixel16 GetPixel(float x, float y) const;

    void SubSlice(CRect* frame, CRect* sub, CPicture16* out) { SubSliceInto(frame, sub, out); }
    void Copy(CPicture16* dest) { CopyInto(dest); }
    bool Overlap(CPicture16* other) { return OverlapsWith(other); }
    void PatternFetch(short row, short column, short count, Pixel16* dst) {
        PatternFetchInto(row, column, count, dst);
    }
    void MirrorPatternFetch(short row, short column, short count, Pixel16* dst) {
        MirrorPatternFetchInto(row, column, count, dst);
    }

    void Fill(Pixel16 value);
    // Every alpha bit becomes bit 0 of value.
    void FillMask(short value);
    void Overlay(Pixel16 colour, long opacity);
    void OverlayGradation(Pixel16 colour, short direction, double weak, double strong, short kind);
    void OverlayGradation(Pixel16 colour, short direction, double weak, double strong, short kind,
                          CRect& area, CRect& span);
    static double InterpolationFunction(short kind, double t) { return GradationShape(kind, t); }

    // 255 where the alpha bit is set, else 0.
    void ExtractMask(CMask8* mask) const;
    void CollapseShadow(CMask8* mask, long opacity, Pixel16 colour);
    void CollapseProc(CPicture16* source, CMask8* mask, long opacity);

    void Composite16(CPicture16* dest, short method, long opacity) const;
    void Composite8(CMask8* mask, CPicture16* dest, short method, long opacity) const;
    void Composite16FlatColor(CPicture16* dest, short method, long opacity, Pixel16 colour) const;

    // Bilinear in all four fields, wrapping to the first column and row.
    Pixel16 GetPixelInterpolated(float x, float y) const;

    void MotionBlur(long length, long angle) { MotionBlurWith<Picture16BlurFormat>(length, angle); }
    void Defocus(long radius) { DefocusWith<Picture16BlurFormat>(radius); }
    static void MotionBlurSidebearing(long length, long angle, short* horizontal, short* vertical) {
        MotionBlurSidebearingFor(length, angle, horizontal, vertical);
    }
    static short DefocusSidebearing(long radius) { return DefocusSidebearingFor(radius); }
};

// a moved toward b by weight / 65536 (rounded) on the 5-bit colours; alpha 0.
Pixel16 mix_colors16(Pixel16 a, Pixel16 b, unsigned short weight);
