// The two blurs of the untiled buffers, written once for every pixel format: a motion blur of
// symmetric two-sample passes and a defocus of separable [1 2 1] / 4 passes, each with a step
// that doubles from pass to pass. A format says how a pixel splits into channels and what a
// tap beyond the edge counts.
#pragma once

#include <cstring>

#include "LumivarRIPLib/Source/CPixel.h"
#include "platform/core/MacTypes.h"

// A block of pixels seen through the address of row 0 and the row increment in pixels, which
// is negative for a bottom-up buffer and 0 when every row is the same memory.
template <class Pixel>
struct TPixelPlane {
    Pixel* row0;
    long inc;
    long width;
    long height;

    Pixel* Row(long y) const { return row0 + y * inc; }
    Pixel& At(long x, long y) const { return row0[y * inc + x]; }
};

template <class Pixel>
void CopyPlane(const TPixelPlane<Pixel>& from, const TPixelPlane<Pixel>& to) {
    for (long y = 0; y < from.height; ++y)
        std::memmove(to.Row(y), from.Row(y), size_t(from.width) * sizeof(Pixel));
}

// log2(value / 65536) in 16.16 as k whole passes and a blend weight f for the last one.
struct BlurSplit {
    int k;
    long f;
};
// False when the blur changes nothing: a value of 0 or less, one under a pixel (no pass has a
// step), or one of 32768 pixels or more (steps beyond 16 bits).
bool SplitBlurLength(long value, BlurSplit& split);
// cos and sin of angle (16.16 radians, single precision) in 16.16.
void BlurDirection(long angle, Fixed& cx, Fixed& sy);
short DefocusSidebearingFor(long radius);
void MotionBlurSidebearingFor(long length, long angle, short* horizontal, short* vertical);

inline long FloorMul16(long value, long weight) { return (value * weight) >> 16; }

// 8-bit coverage: missing taps count 0 and the two samples are summed.
struct Mask8BlurFormat {
    using Pixel = UInt8;
    static constexpr int kChannels = 1;
    static constexpr bool kClampSamples = false;
    static void Split(Pixel p, long* c) { c[0] = p; }
    static Pixel Join(const long* c) { return UInt8(c[0]); }
    static void Missing(long* c) { c[0] = 0; }
    static void MarkEdge(long*) {}
    static long Pass(long p, long sum) { return (sum + 2 * p) >> 2; }
};

// 32-bit pixels: channel 0 is the mask byte (a transparency), then red, green and blue. Taps
// beyond the edge are fully transparent.
struct Picture32BlurFormat {
    using Pixel = CPixel;
    static constexpr int kChannels = 4;
    static constexpr bool kClampSamples = true;
    static void Split(Pixel p, long* c) {
        c[0] = p.Mask();
        c[1] = p.Red();
        c[2] = p.Green();
        c[3] = p.Blue();
    }
    static Pixel Join(const long* c) {
        Pixel p;
        p.Put(UInt8(c[0]), UInt8(c[1]), UInt8(c[2]), UInt8(c[3]));
        return p;
    }
    static void Missing(long* c) {
        c[0] = 255;
        c[1] = c[2] = c[3] = 0;
    }
    static void MarkEdge(long* c) { c[0] = 255; }
    static long Pass(long p, long sum) { return (p + (sum >> 1)) >> 1; }
};

// 1-5-5-5 pixels as four numbers: alpha 0 or 1 (1 covered), then the 5-bit colours. Taps
// beyond the edge are uncovered.
struct Picture16BlurFormat {
    using Pixel = Pixel16;
    static constexpr int kChannels = 4;
    static constexpr bool kClampSamples = true;
    static void Split(Pixel p, long* c) {
        c[0] = p.Alpha();
        c[1] = p.Red();
        c[2] = p.Green();
        c[3] = p.Blue();
    }
    static Pixel Join(const long* c) {
        Pixel p;
        p.Init(UInt16(c[0] & 1), UInt16(c[1] & 31), UInt16(c[2] & 31), UInt16(c[3] & 31));
        return p;
    }
    static void Missing(long* c) { c[0] = c[1] = c[2] = c[3] = 0; }
    static void MarkEdge(long* c) { c[0] = 0; }
    static long Pass(long p, long sum) { return (p + (sum >> 1)) >> 1; }
};

// The four taps of one bilinear sample whose top-left tap is (tx, ty): top-left, right of it,
// below it, below right. Returns whether the sample had to be clamped in x and in y.
template <class Format>
void GatherSample(const TPixelPlane<typename Format::Pixel>& src, long tx, long ty,
                  long taps[4][Format::kChannels], bool& clampedX, bool& clampedY) {
    constexpr int n = Format::kChannels;
    const long w = src.width, h = src.height;
    clampedX = clampedY = false;
    if constexpr (!Format::kClampSamples) {
        if (tx < 0 || ty < 0 || tx >= w || ty >= h) {
            for (int t = 0; t < 4; ++t)
                for (int i = 0; i < n; ++i) taps[t][i] = 0;
            return;
        }
    } else {
        const long cx = tx < 0 ? 0 : tx >= w ? w - 1 : tx;
        const long cy = ty < 0 ? 0 : ty >= h ? h - 1 : ty;
        clampedX = cx != tx;
        clampedY = cy != ty;
        tx = cx;
        ty = cy;
    }
    for (int t = 0; t < 4; ++t) {
        long px = tx + (t & 1), py = ty + (t >> 1);
        const bool beyond = px >= w || py >= h;
        if (beyond && !Format::kClampSamples) {
            Format::Missing(taps[t]);
            continue;
        }
        if (px >= w) px = w - 1;
        if (py >= h) py = h - 1;
        Format::Split(src.At(px, py), taps[t]);
        if (beyond || clampedX || clampedY) Format::MarkEdge(taps[t]);
    }
}

// One motion-blur pass with the 16.16 offset (dx, dy), from src into dst; the weighted pass
// blends each result into the pixel by f / 65536.
template <class Format>
void MotionBlurPass(const TPixelPlane<typename Format::Pixel>& src,
                    const TPixelPlane<typename Format::Pixel>& dst, long dx, long dy, bool weighted,
                    long f) {
    constexpr int n = Format::kChannels;
    if (dx == 0 && dy == 0) {
        CopyPlane(src, dst);
        return;
    }
    const long ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
    const long xi = ax >> 16, xf = ax & 0xFFFF, yi = ay >> 16, yf = ay & 0xFFFF;
    for (long y = 0; y < src.height; ++y) {
        for (long x = 0; x < src.width; ++x) {
            const long sax = dx >= 0 ? x + xi : x - xi - 1;
            const long sbx = dx >= 0 ? x - xi - 1 : x + xi;
            const long say = dy >= 0 ? y + yi : y - yi - 1;
            const long sby = dy >= 0 ? y - yi - 1 : y + yi;
            long gx = dx >= 0 ? xf : 65536 - xf;
            long gy = dy >= 0 ? yf : 65536 - yf;
            long a[4][n], b[4][n];
            bool clampedX, clampedY, unusedX, unusedY;
            GatherSample<Format>(src, sax, say, a, clampedX, clampedY);
            GatherSample<Format>(src, sbx, sby, b, unusedX, unusedY);
            if (clampedX) gx = 0;
            if (clampedY) gy = 0;
            long p[n], out[n];
            Format::Split(src.At(x, y), p);
            for (int i = 0; i < n; ++i) {
                const long P = a[0][i] + b[3][i], Q = a[2][i] + b[1][i];
                const long R = a[1][i] + b[2][i], T = a[3][i] + b[0][i];
                const long left = P + FloorMul16(Q - P, gy);
                const long right = R + FloorMul16(T - R, gy);
                const long sum = left + FloorMul16(right - left, gx);
                const long v = Format::Pass(p[i], sum);
                out[i] = weighted ? p[i] + FloorMul16(v - p[i], f) : v;
            }
            dst.At(x, y) = Format::Join(out);
        }
    }
}

// One defocus pass of step d: vertically from the buffer into the scratch, then horizontally
// back; the weighted pass blends the horizontal result into the buffer by f / 65536.
template <class Format>
void DefocusPass(const TPixelPlane<typename Format::Pixel>& buffer,
                 const TPixelPlane<typename Format::Pixel>& scratch, long d, bool weighted,
                 long f) {
    constexpr int n = Format::kChannels;
    long t1[n], c[n], t2[n], out[n];
    const auto filter = [&]() {
        for (int i = 0; i < n; ++i) out[i] = (t1[i] + 2 * c[i] + t2[i]) >> 2;
    };
    for (long y = 0; y < buffer.height; ++y) {
        for (long x = 0; x < buffer.width; ++x) {
            if (y - d >= 0)
                Format::Split(buffer.At(x, y - d), t1);
            else
                Format::Missing(t1);
            if (y + d < buffer.height)
                Format::Split(buffer.At(x, y + d), t2);
            else
                Format::Missing(t2);
            Format::Split(buffer.At(x, y), c);
            filter();
            scratch.At(x, y) = Format::Join(out);
        }
    }
    for (long y = 0; y < buffer.height; ++y) {
        for (long x = 0; x < buffer.width; ++x) {
            if (x - d >= 0)
                Format::Split(scratch.At(x - d, y), t1);
            else
                Format::Missing(t1);
            if (x + d < buffer.width)
                Format::Split(scratch.At(x + d, y), t2);
            else
                Format::Missing(t2);
            Format::Split(scratch.At(x, y), c);
            filter();
            if (weighted) {
                long m[n];
                Format::Split(buffer.At(x, y), m);
                for (int i = 0; i < n; ++i) out[i] = m[i] + FloorMul16(out[i] - m[i], f);
            }
            buffer.At(x, y) = Format::Join(out);
        }
    }
}
