/*
 * Makes the bitmap contexts that pictures are drawn into and runs the named filters over them. A
 * filter draws the image into a premultiplied context, changes the words in place and takes a new
 * image from the result, leaving the source alone. The glows take the opacity as a plane of
 * floats, widen and then blur it, and mix it under the picture.
 */
#include "window/picture/PictureContexts.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Rows are exactly width × 4 bytes with no padding, which the code that walks the pixels as one
// array relies on. CoreGraphics allocates the buffer and frees it with the context.
CGContextRef context_of(long width, long height, CGBitmapInfo info) {
    if (width <= 0 || height <= 0) return nullptr;
    CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
    CGContextRef c = CGBitmapContextCreate(nullptr, size_t(width), size_t(height), 8,
                                           size_t(width) * 4, rgb, info);
    CGColorSpaceRelease(rgb);
    return c;
}

// One pass of a running maximum (widen) or mean (blur) over a line of count values, stride
// apart, within radius.
void pass(std::vector<float>& v, long start, long count, long stride, long radius, bool widen) {
    // The line is copied first because results are written back over v, and later positions still
    // need the old values of earlier ones.
    std::vector<float> line(static_cast<size_t>(count));
    for (long i = 0; i < count; ++i) line[size_t(i)] = v[size_t(start + i * stride)];
    for (long i = 0; i < count; ++i) {
        float m = 0, sum = 0;
        const long from = std::max(0L, i - radius), to = std::min(count - 1, i + radius);
        for (long k = from; k <= to; ++k) {
            m = std::max(m, line[size_t(k)]);
            sum += line[size_t(k)];
        }
        // The mean divides by the full window even where it hangs over an end, so what lies
        // outside counts as zero: 1, 1, 1 at radius 1 becomes 2/3, 1, 2/3. The maximum turns 0, 0,
        // 1, 0, 0 into 0, 1, 1, 1, 0.
        v[size_t(start + i * stride)] = widen ? m : sum / float(2 * radius + 1);
    }
}

// Rows and then columns give the same result as a square window, with far fewer reads per pixel.
void both_ways(std::vector<float>& v, long w, long h, long radius, bool widen) {
    for (long y = 0; y < h; ++y) pass(v, y * w, w, 1, radius, widen);
    for (long x = 0; x < w; ++x) pass(v, x, h, w, radius, widen);
}

struct Colour {
    float r, g, b;
};

// The picture over a soft halo of its own outline in the colour.
void glow(uint32_t* px, long w, long h, float strength, Colour colour) {
    const long n = w * h;
    std::vector<float> halo(static_cast<size_t>(n));
    for (long i = 0; i < n; ++i) halo[size_t(i)] = float(px[i] >> 24) / 255.0f;
    // A picture of 48 × 32 gets a radius of 2; very small ones still get 1.
    const long radius = std::max(1L, std::min(w, h) / 12);
    both_ways(halo, w, h, radius, true);
    both_ways(halo, w, h, radius, false);
    for (long i = 0; i < n; ++i) {
        const float g = std::clamp(halo[size_t(i)] * strength, 0.0f, 1.0f);
        const uint32_t p = px[i];
        // The halo shows as far as the pixel is transparent: an opaque pixel stays as it was, and
        // a clear one takes the halo's full value.
        const float below = 1.0f - float(p >> 24) / 255.0f;
        auto mix = [&](int shift, float c) {
            const float v = float((p >> shift) & 0xFF) + c * g * below;
            // The cap keeps a component within its 8 bits, so it cannot spill into the next one
            // when the four are joined.
            return uint32_t(std::min(255.0f, v + 0.5f)) << shift;
        };
        px[i] = mix(24, 255.0f) | mix(16, colour.r) | mix(8, colour.g) | mix(0, colour.b);
    }
}

}  // namespace

CGContextRef CreateBitmapContext(long width, long height) {
    return context_of(width, height, kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Host);
}

CGContextRef CreateARGBBitmapContext(CGImageRef image, long* size) {
    // Set before the first return, so that a failure reports a size of 0.
    if (size) *size = 0;
    if (!image) return nullptr;
    const long w = long(CGImageGetWidth(image)), h = long(CGImageGetHeight(image));
    CGContextRef c = context_of(w, h, kCGImageAlphaNoneSkipLast);
    if (c && size) *size = w * h * 4;
    return c;
}

CGImageRef ApplyQuartzComposition(const char* name, float strength, CGImageRef image) {
    if (!name || !image) return nullptr;
    const bool disabled = std::strcmp(name, "Disabled") == 0;
    const bool selected = std::strcmp(name, "SelectedGlow") == 0;
    const bool hover = std::strcmp(name, "HoverGlow") == 0;
    if (!disabled && !selected && !hover) return nullptr;
    const long w = long(CGImageGetWidth(image)), h = long(CGImageGetHeight(image));
    CGContextRef c = CreateBitmapContext(w, h);
    if (!c) return nullptr;
    CGContextDrawImage(c, CGRectMake(0, 0, CGFloat(w), CGFloat(h)), image);
    auto* px = static_cast<uint32_t*>(CGBitmapContextGetData(c));
    if (disabled) {
        // Premultiplied: scaling every component scales the opacity.
        const float s = std::clamp(strength, 0.0f, 1.0f);
        auto* bytes = reinterpret_cast<unsigned char*>(px);
        // Rounds to the nearest value: at a strength of 0.5, 201 becomes 101.
        for (long i = 0; i < w * h * 4; ++i) bytes[i] = (unsigned char)(float(bytes[i]) * s + 0.5f);
    } else if (selected) {
        glow(px, w, h, strength, Colour{140, 200, 255});
    } else {
        glow(px, w, h, strength, Colour{255, 244, 224});
    }
    // The image keeps its own hold on the pixels, so the context can be released straight after.
    CGImageRef result = CGBitmapContextCreateImage(c);
    CGContextRelease(c);
    return result;
}
