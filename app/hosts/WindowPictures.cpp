/*
 * Makes bitmap contexts and faded copies of images, and wraps a window in a small heap object that
 * callers hold as a plain pointer. Show, hide and picture all reach the window through held, so
 * they do nothing once the window is gone. Showing and picturing share order_front, which draws
 * the window before its content is copied.
 */
#include "app/hosts/WindowPictures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

CGContextRef CreateBitmapContext(long width, long height, unsigned char** buffer) {
    // Cleared before the checks, so every refusal below leaves the caller with a null buffer.
    if (buffer) *buffer = nullptr;
    // Up to 16384 pixels a side: far beyond any window, and the byte count stays in range.
    if (!buffer || width <= 0 || height <= 0 || width > 16384 || height > 16384) return nullptr;
    auto* bytes = static_cast<unsigned char*>(std::calloc(size_t(width) * size_t(height), 4));
    if (!bytes) return nullptr;
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    CGContextRef c = CGBitmapContextCreate(bytes, size_t(width), size_t(height), 8,
                                           size_t(width) * 4, space, kCGImageAlphaPremultipliedLast);
    CGColorSpaceRelease(space);
    if (!c) {
        std::free(bytes);
        return nullptr;
    }
    *buffer = bytes;
    return c;
}

CGImageRef CreateWithPremultipliedAlpha(CGImage* image, float opacity) {
    if (!image) return nullptr;
    const size_t w = CGImageGetWidth(image), h = CGImageGetHeight(image);
    // clamp would let a NaN through, so it is taken as fully opaque instead.
    const float k = std::isnan(opacity) ? 1.0f : std::clamp(opacity, 0.0f, 1.0f);
    std::vector<UInt32> px(w * h);
    for (size_t y = 0; y < h; ++y)
        for (size_t x = 0; x < w; ++x) {
            const UInt32 argb = CGImageGetPixelARGB(image, x, y);
            // With opacity 0.5, pixel 0x80FF0000 gives a = 128/255 × 0.5 ≈ 0.251, so alpha and red
            // both become 64: colour is scaled by the combined alpha, not by the opacity alone.
            const float a = float(argb >> 24) / 255.0f * k;
            auto channel = [&](int shift) {
                return UInt32(std::lround(float((argb >> shift) & 0xFF) * a));
            };
            px[y * w + x] = UInt32(std::lround(a * 255.0f)) << 24 | channel(16) << 16 |
                            channel(8) << 8 | channel(0);
        }
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    CGDataProviderRef data = CGDataProviderCreateWithData(nullptr, px.data(), px.size() * 4, nullptr);
    CGImageRef out = CGImageCreate(w, h, 8, 32, w * 4, space,
                                   kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little,
                                   data, nullptr, false, kCGRenderingIntentDefault);
    CGDataProviderRelease(data);
    CGColorSpaceRelease(space);
    return out;
}

namespace {
struct HeldWindow {
    WindowRef window;
};

// The holder does not keep its window alive, so validity is tested at each use.
WindowRef held(void* object) {
    auto* h = static_cast<HeldWindow*>(object);
    return h && IsValidWindowPtr(h->window) ? h->window : nullptr;
}

void order_front(WindowRef w) {
    ShowWindow(w);
    BringToFront(w);
    DrawWindowNow(w);
}
}  // namespace

void* NSWindowAttach(WindowRef window) {
    return IsValidWindowPtr(window) ? new HeldWindow{window} : nullptr;
}

void NSWindowShow(void* object) {
    if (WindowRef w = held(object)) order_front(w);
}

void NSWindowHide(void* object) {
    if (WindowRef w = held(object)) HideWindow(w);
}

CGImageRef NSWindowGetCGImageRef(void* object) {
    WindowRef w = held(object);
    if (!w) return nullptr;
    order_front(w);
    return CreateWindowContentImage(w);
}

// Frees the holder only; the window itself is neither hidden nor disposed of.
void NSWindowRelease(void* object) { delete static_cast<HeldWindow*>(object); }
