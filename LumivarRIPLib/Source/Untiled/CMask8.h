// An untiled 8-bit coverage mask (255 full) in ordinary memory: made for a rectangle (it owns
// its memory then) or laid over memory it does not own, drawn into row by row, blurred,
// sampled and composited into pictures.
#pragma once

#include "LumivarRIPLib/Source/CPixel.h"
#include "LumivarRIPLib/Source/Untiled/UntiledBuffer.h"

class CPicture;

class CMask8 : public TUntiledBuffer<UInt8, 8, 1> {
public:
    CMask8() = default;
    // width × height bytes, not cleared; owning. Invalid when the memory cannot be had or a
    // side is negative or beyond 32767.
    explicit CMask8(CRect* r) : TUntiledBuffer(r) {}
    // A view of b's memory.
    explicit CMask8(TKVPixelBucket* b) : TUntiledBuffer(b) {}
    // A view of the caller's buffer (row bytes = width); invalid for a null buffer.
    void Init(short height, short width, unsigned char* buffer) {
        BuildOver(height, width, buffer);
    }

    unsigned char* RowPointer(short row) const { return Row(row); }
    short RowIncrement() const { return short(RowInc()); }

    void Fill(unsigned char v);
    void Copy(CMask8* dest) { CopyInto(dest); }
    bool Overlap(CMask8* other) { return OverlapsWith(other); }
    void SubSlice(CRect* frame, CRect* sub, CMask8* out) { SubSliceInto(frame, sub, out); }
    void PatternFetch(short row, short column, short count, unsigned char* dst) {
        PatternFetchInto(row, column, count, dst);
    }

    // 0 outside the mask.
    unsigned char GetMPixelDirect(short x, short y) const;
    unsigned char GetMPixel(float x, float y) const;
    unsigned char GetMPixelInterpolated(float x, float y) const;

    // The mask byte of each of p's pixels becomes 255 − the coverage; colours are kept.
    void InsertAlpha(CPicture* p) const;
    // Merges other's coverage into this mask over other's size.
    void UnionProc(CMask8* other);
    void Composite(CPicture* dest, CPixel colour, short method, long opacity) const;
    void FrontToBackComposite(CPicture* dest, CPixel colour, short method, long opacity) const;

    // Lengths, radii and angles are 16.16 (pixels and radians).
    void MotionBlur(long length, long angle) { MotionBlurWith<Mask8BlurFormat>(length, angle); }
    void Defocus(long radius) { DefocusWith<Mask8BlurFormat>(radius); }
    static void MotionBlurSidebearing(long length, long angle, short* horizontal, short* vertical) {
        MotionBlurSidebearingFor(length, angle, horizontal, vertical);
    }
    static short DefocusSidebearing(long radius) { return DefocusSidebearingFor(radius); }

private:
    bool Inside(float x, float y) const;
};
