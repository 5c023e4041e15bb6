// The descriptor of an untiled pixel buffer: where the pixels are and how rows are laid out.
// It never owns memory.
#pragma once

#include "platform/core/MacTypes.h"

typedef SInt32 PixelBucketType;  // every buffer built here is type 0

class TKVPixelBucket {
public:
    TKVPixelBucket() = default;
    // A second view of the same memory; invalid when source is null or invalid.
    explicit TKVPixelBucket(const TKVPixelBucket* source);

    void BuildCore(unsigned char* base, long rowBytes, long width, long height, long depth,
                   long stride, long planes, bool rightSideUp, PixelBucketType type);
    void BuildCore(unsigned char* base, long rowBytes, long width, long height, long depth,
                   long planes, bool rightSideUp, PixelBucketType type) {
        BuildCore(base, rowBytes, width, height, depth, depth, planes, rightSideUp, type);
    }
    void BuildCache();

    bool IsValid() const { return fValid; }
    unsigned char* BaseAddress() const { return fBase; }
    UInt16* BaseAddress16() const { return reinterpret_cast<UInt16*>(fBase); }
    UInt32* BaseAddress32() const { return reinterpret_cast<UInt32*>(fBase); }
    long RowBytes() const { return fRowBytes; }
    long Width() const { return fWidth; }
    long Height() const { return fHeight; }
    long Depth() const { return fDepth; }
    long Stride() const { return fStride; }
    long Planes() const { return fPlanes; }
    bool RightSideUp() const { return fRightSideUp != 0; }
    PixelBucketType Type() const { return fType; }
    long RowPadding() const { return fRowPadding; }
    long PixelBytesPerRow() const { return fPixelBytesPerRow; }
    long RowSkip() const { return fRowSkip; }

    long RowInc() const { return fRowIncrement; }
    long RowInc16() const { return fRowIncrement >> 1; }
    long RowInc32() const { return fRowIncrement >> 2; }
    // Row 0 is the top row whichever way the rows lie in memory.
    unsigned char* RowPtr(long row) const;
    UInt16* RowPtr16(long row) const;
    UInt32* RowPtr32(long row) const;

protected:
    void Invalidate() { fValid = false; }
    void SetBaseAddress(unsigned char* base) { fBase = base; }

private:
    long MemoryRow(long row) const { return fRightSideUp ? row : row + 1 - fHeight; }

    unsigned char* fBase = nullptr;
    SInt32 fRowBytes = 0;
    SInt32 fWidth = 0;
    SInt32 fHeight = 0;
    SInt32 fDepth = 0;
    SInt32 fStride = 0;
    SInt32 fPlanes = 0;
    SInt32 fRightSideUp = 0;
    SInt32 fRowPadding = 0;
    SInt32 fPixelBytesPerRow = 0;
    SInt32 fRowIncrement = 0;
    SInt32 fRowSkip = 0;
    PixelBucketType fType = 0;
    bool fValid = false;
    UInt32 fReserved = 0;
};
