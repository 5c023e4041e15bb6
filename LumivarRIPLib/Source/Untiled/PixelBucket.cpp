/*
 * Turns a base address, a row length in bytes and a row direction into row addresses. BuildCore
 * stores the layout and BuildCache derives the increments from it, so the copying constructor
 * hands on the layout and has the rest worked out again. The row functions depend on those
 * increments being current.
 */
#include "LumivarRIPLib/Source/Untiled/PixelBucket.h"

TKVPixelBucket::TKVPixelBucket(const TKVPixelBucket* source) {
    if (!source || !source->fValid) return;
    fReserved = source->fReserved;
    BuildCore(source->fBase, source->fRowBytes, source->fWidth, source->fHeight, source->fDepth,
              source->fStride, source->fPlanes, source->fRightSideUp != 0, source->fType);
}

void TKVPixelBucket::BuildCore(unsigned char* base, long rowBytes, long width, long height,
                               long depth, long stride, long planes, bool rightSideUp,
                               PixelBucketType type) {
    fBase = base;
    fRowBytes = SInt32(rowBytes);
    fWidth = SInt32(width);
    fHeight = SInt32(height < 0 ? -height : height);
    fDepth = SInt32(depth);
    fStride = SInt32(stride);
    fPlanes = SInt32(planes);
    fRightSideUp = rightSideUp ? 1 : 0;
    fType = type;
    fValid = true;
    BuildCache();
}

void TKVPixelBucket::BuildCache() {
    if (!fValid) return;
    fPixelBytesPerRow = fPlanes * fWidth;
    fRowPadding = fRowBytes - fPixelBytesPerRow;
    // A stride of 0 makes all rows the same memory. Bottom-up rows step backwards: with 3 rows of
    // 8 bytes MemoryRow(0) is -2 and the increment -8, so the top row starts 16 bytes after the
    // base.
    fRowIncrement = fStride == 0 ? 0 : fRightSideUp ? fRowBytes : -fRowBytes;
    fRowSkip = fRowIncrement - fPixelBytesPerRow;
}

// A bucket without memory has no rows: null rather than an address computed from null.
unsigned char* TKVPixelBucket::RowPtr(long row) const {
    return fBase ? fBase + MemoryRow(row) * RowInc() : nullptr;
}
UInt16* TKVPixelBucket::RowPtr16(long row) const {
    return fBase ? reinterpret_cast<UInt16*>(fBase + MemoryRow(row) * RowInc16() * 2) : nullptr;
}
UInt32* TKVPixelBucket::RowPtr32(long row) const {
    return fBase ? reinterpret_cast<UInt32*>(fBase + MemoryRow(row) * RowInc32() * 4) : nullptr;
}
