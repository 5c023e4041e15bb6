// What the untiled 8-bit mask and the 32-bit and 16-bit pictures share: a pixel bucket plus
// whether the buffer owns its pixel memory, construction for a rectangle or over memory that
// someone else owns, views of sub-rectangles, copies and repeating pattern fetches.
//
// A buffer whose memory could not be had, or whose size does not fit the 16-bit coordinates
// the operations take, is left invalid; every operation on an invalid buffer does nothing.
#pragma once

#include <cstdint>
#include <cstring>

#include "LumivarRIPLib/Source/Untiled/PixelBucket.h"
#include "LumivarRIPLib/Source/Untiled/UntiledBlur.h"
#include "core/CRect.h"
#include "core/SMMemory.h"

// Non-negative remainder.
inline long WrapIndex(long v, long n) {
    const long r = v % n;
    return r < 0 ? r + n : r;
}

constexpr long kLargestUntiledSide = 32767;

template <class Pixel, long kDepth, long kPlanes>
class TUntiledBuffer : public TKVPixelBucket {
public:
    TUntiledBuffer(const TUntiledBuffer&) = delete;
    TUntiledBuffer& operator=(const TUntiledBuffer&) = delete;
    ~TUntiledBuffer() { Release(); }

    bool OwnsPixels() const { return fOwnsPixels; }
    bool HasPixels() const { return IsValid() && BaseAddress() != nullptr; }

    Pixel* Row(long row) const {
        if (!HasPixels()) return nullptr;
        if constexpr (sizeof(Pixel) == 4) return reinterpret_cast<Pixel*>(RowPtr32(row));
        if constexpr (sizeof(Pixel) == 2) return reinterpret_cast<Pixel*>(RowPtr16(row));
        return reinterpret_cast<Pixel*>(RowPtr(row));
    }
    long UnitIncrement() const {
        if constexpr (sizeof(Pixel) == 4) return RowInc32();
        if constexpr (sizeof(Pixel) == 2) return RowInc16();
        return RowInc();
    }
    TPixelPlane<Pixel> Plane() const { return {Row(0), UnitIncrement(), Width(), Height()}; }

    template <class F>
    void ForEachRow(F f) const {
        if (!HasPixels()) return;
        for (long y = 0; y < Height(); ++y) f(Row(y), y);
    }

protected:
    TUntiledBuffer() = default;
    explicit TUntiledBuffer(const CRect* r) { Allocate(r); }
    // A view of b's memory; refused (invalid) when its size or row increment does not fit the
    // 16 bits the operations address it with.
    explicit TUntiledBuffer(const TKVPixelBucket* b) : TKVPixelBucket(b) {
        const long inc = UnitIncrement();
        if (Width() > kLargestUntiledSide || Height() > kLargestUntiledSide ||
            inc > kLargestUntiledSide || inc < -kLargestUntiledSide)
            Release();
    }

    // Sizes beyond 16 bits are refused rather than cut: the buffer stays invalid.
    void Allocate(const CRect* r) {
        if (!r) return;
        const long w = long(r->right) - r->left, h = long(r->bottom) - r->top;
        if (w < 0 || h < 0 || w > kLargestUntiledSide || h > kLargestUntiledSide) return;
        char* memory = SMmalloc(w * h * long(sizeof(Pixel)));
        if (!memory) return;
        BuildCore(reinterpret_cast<unsigned char*>(memory), w * long(sizeof(Pixel)), w, h, kDepth,
                  kPlanes, true, 0);
        fOwnsPixels = true;
    }

    void BuildOver(long height, long width, Pixel* pixels) {
        Release();
        if (!pixels || height < 0 || width < 0) return;
        BuildCore(reinterpret_cast<unsigned char*>(pixels), width * long(sizeof(Pixel)), width,
                  height, kDepth, kPlanes, true, 0);
    }

    // Gives back owned memory; the buffer is invalid afterwards.
    void Release() {
        if (IsValid() && fOwnsPixels && BaseAddress())
            SMmfree(reinterpret_cast<char*>(BaseAddress()));
        SetBaseAddress(nullptr);
        Invalidate();
        fOwnsPixels = false;
    }

    // out becomes a view of sub (in frame's coordinates). A view that would reach outside this
    // buffer is refused, and a buffer cannot be re-pointed into its own memory while it owns it.
    void SubSliceInto(const CRect* frame, const CRect* sub, TUntiledBuffer* out) const {
        if (!out || (out == this && fOwnsPixels)) return;
        const bool ok = HasPixels() && frame && sub;
        const long l = ok ? long(sub->left) - frame->left : 0;
        const long t = ok ? long(sub->top) - frame->top : 0;
        const long r = ok ? long(sub->right) - frame->left : 0;
        const long b = ok ? long(sub->bottom) - frame->top : 0;
        unsigned char* const base = BaseAddress();
        const long rowBytes = RowBytes(), height = Height();
        const long depth = Depth(), planes = Planes();
        const bool up = RightSideUp();
        const bool inside =
            ok && l >= 0 && t >= 0 && l <= r && t <= b && r <= Width() && b <= height;
        out->Release();
        if (!inside) return;
        const long firstRow = up ? t : height - b;
        out->BuildCore(base + l * long(sizeof(Pixel)) + firstRow * rowBytes, rowBytes, r - l, b - t,
                       depth, planes, up, 0);
    }

    // Both buffers are taken to be this one's size.
    void CopyInto(TUntiledBuffer* dest) const {
        if (!HasPixels() || !dest || !dest->HasPixels()) return;
        const size_t bytes = size_t(Width()) * sizeof(Pixel);
        if (OverlapsWith(dest) && BaseAddress() < dest->BaseAddress()) {
            for (long y = Height() - 1; y >= 0; --y) std::memmove(dest->Row(y), Row(y), bytes);
        } else {
            for (long y = 0; y < Height(); ++y) std::memmove(dest->Row(y), Row(y), bytes);
        }
    }

    bool OverlapsWith(const TUntiledBuffer* other) const {
        if (!HasPixels() || !other || !other->HasPixels()) return false;
        if (RowInc() != other->RowInc()) return false;
        if (Width() == 0 || Height() == 0 || other->Width() == 0 || other->Height() == 0)
            return false;  // no bytes to share
        const auto start = [](const TUntiledBuffer* m) {
            return reinterpret_cast<uintptr_t>(m->Row(0));
        };
        const auto end = [](const TUntiledBuffer* m) {
            return reinterpret_cast<uintptr_t>(m->Row(SInt16(m->Height() - 1)) + m->Width());
        };
        return start(other) < end(this) && start(this) < end(other);
    }

    // The buffer repeated as a tile in both directions.
    void PatternFetchInto(short row, short column, short count, Pixel* dst) const {
        if (!HasPixels() || !dst || count <= 0 || Width() <= 0 || Height() <= 0) return;
        const long w = Width();
        const Pixel* src = Row(WrapIndex(row, Height()));
        const long c = WrapIndex(column, w);
        long left = count;
        long n = w - c < left ? w - c : left;
        std::memmove(dst, src + c, size_t(n) * sizeof(Pixel));
        dst += n;
        left -= n;
        while (left > 0) {
            n = left < w ? left : w;
            std::memmove(dst, src, size_t(n) * sizeof(Pixel));
            dst += n;
            left -= n;
        }
    }

    // As PatternFetchInto with every other repetition mirrored in both directions.
    void MirrorPatternFetchInto(short row, short column, short count, Pixel* dst) const {
        if (!HasPixels() || !dst || count <= 0 || Width() <= 0 || Height() <= 0) return;
        const long w = Width(), h = Height();
        const long l = WrapIndex(row, h);
        const Pixel* src = Row(((long(row) - l) / h) % 2 == 0 ? l : h - 1 - l);
        const long m = WrapIndex(column, w);
        bool forward = ((long(column) - m) / w) % 2 == 0;
        long at = forward ? m : w - 1 - m;
        for (long left = count; left > 0;) {
            if (forward) {
                const long n = w - at < left ? w - at : left;
                std::memmove(dst, src + at, size_t(n) * sizeof(Pixel));
                dst += n;
                left -= n;
                at = w - 1;
            } else {
                const long n = at + 1 < left ? at + 1 : left;
                for (long i = 0; i < n; ++i) *dst++ = src[at - i];
                left -= n;
                at = 0;
            }
            forward = !forward;
        }
    }

    // Motion blur exchanges memory with its scratch buffer only where both own memory laid out
    // the same way; any other buffer gets each pass copied back instead.
    bool CanExchangeMemory() const {
        return fOwnsPixels && RightSideUp() && Stride() == Depth() &&
               RowBytes() == Width() * long(sizeof(Pixel));
    }
    void ExchangeMemory(TUntiledBuffer& other) {
        unsigned char* mine = BaseAddress();
        SetBaseAddress(other.BaseAddress());
        other.SetBaseAddress(mine);
    }

    // Both blurs split log2 of the length or radius into whole passes of doubling step and one
    // blended pass. The scratch buffer is as large as this one; without it nothing changes.
    template <class Format>
    void MotionBlurWith(long length, long angle) {
        BlurSplit split;
        if (!HasPixels() || !SplitBlurLength(length, split)) return;
        CRect frame(0, 0, SInt32(Height()), SInt32(Width()));
        TUntiledBuffer scratch(&frame);
        if (!scratch.HasPixels()) return;
        Fixed cx, sy;
        BlurDirection(angle, cx, sy);
        const bool exchange = CanExchangeMemory();
        for (int i = 0; i <= split.k; ++i) {
            const long step = 1L << i;
            MotionBlurPass<Format>(Plane(), scratch.Plane(), step * cx, step * sy, i == split.k,
                                   split.f);
            if (exchange)
                ExchangeMemory(scratch);
            else
                CopyPlane(scratch.Plane(), Plane());
        }
    }

    template <class Format>
    void DefocusWith(long radius) {
        BlurSplit split;
        if (!HasPixels() || !SplitBlurLength(radius, split)) return;
        CRect frame(0, 0, SInt32(Height()), SInt32(Width()));
        TUntiledBuffer scratch(&frame);
        if (!scratch.HasPixels()) return;
        for (int i = 0; i <= split.k; ++i)
            DefocusPass<Format>(Plane(), scratch.Plane(), 1L << i, i == split.k, split.f);
    }

    bool fOwnsPixels = false;
};
