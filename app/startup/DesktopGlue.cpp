/*
 * Answers the shell's desktop calls with the program's own functions and the graphics layer. A
 * quit request reaches answer_quit, then the delegate, then application_should_terminate, once
 * initializeNSApplication has installed the first of them. Pictures and bitmaps both pass through
 * redrawn, which makes a new image in the alpha layout asked for. The button gradient takes one
 * colour through hue, saturation and brightness to two end colours, which mix blends for a
 * vertical shading.
 */
#include "app/startup/DesktopGlue.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "app/startup/MainLoop.h"
#include "app/startup/QuitCheck.h"
#include "platform/system/PlatformApp.h"
#include "platform/system/UserDefaults.h"
#include "window/picture/NativePicture.h"

namespace {

bool answer_quit() { return ApplicationDelegate::applicationShouldTerminate() == 1; }

// Hue in turns, saturation and brightness, all 0..1.
void to_hsb(const CGFloat rgb[3], CGFloat& h, CGFloat& s, CGFloat& b) {
    const CGFloat hi = std::max({rgb[0], rgb[1], rgb[2]}), lo = std::min({rgb[0], rgb[1], rgb[2]});
    const CGFloat d = hi - lo;
    b = hi;
    // Black has hi 0, so its saturation is set to 0 rather than divided out.
    s = hi > 0 ? d / hi : 0;
    // A grey has no hue; leaving here also keeps the divisions by d below away from zero.
    if (d <= 0) {
        h = 0;
        return;
    }
    // The largest channel places the hue in sixths of a turn: around 0 for red, 2 for green, 4 for
    // blue. For (0.2, 0.4, 0.8), d is 0.6 and h is 4 - 0.2 / 0.6 = 3.667, which the division by 6
    // makes 0.611.
    if (hi == rgb[0])
        h = (rgb[1] - rgb[2]) / d;
    else if (hi == rgb[1])
        h = 2 + (rgb[2] - rgb[0]) / d;
    else
        h = 4 + (rgb[0] - rgb[1]) / d;
    h /= 6;
    // Reds leaning towards blue come out negative: (1, 0, 0.5) gives -0.083, which wraps to 0.917.
    if (h < 0) h += 1;
}

// The inverse of to_hsb: the sector picks the table row and f is the position within it. Hue
// 0.611, saturation 0.75, brightness 0.8 gives sector 3, f 0.667, p 0.2, q 0.4, hence (0.2, 0.4,
// 0.8) again. Only three components are written; the caller sets alpha.
void from_hsb(CGFloat h, CGFloat s, CGFloat b, CGFloat out[3]) {
    const CGFloat f = h * 6 - std::floor(h * 6);
    // The remainder brings a hue of exactly 1 back to sector 0, the same red as hue 0.
    const int sector = int(std::floor(h * 6)) % 6;
    const CGFloat p = b * (1 - s), q = b * (1 - s * f), t = b * (1 - s * (1 - f));
    const CGFloat table[6][3] = {{b, t, p}, {q, b, p}, {p, b, t}, {p, q, b}, {t, p, b}, {b, p, q}};
    for (int i = 0; i < 3; ++i) out[i] = table[sector < 0 ? sector + 6 : sector][i];
}

struct Ends {
    CGFloat dark[4], light[4];
};

// The shading's colour at in[0]: 0 gives the dark end, 1 the light one, and alpha is blended like
// the colours.
void mix(void* info, const CGFloat* in, CGFloat* out) {
    const Ends* e = static_cast<const Ends*>(info);
    const CGFloat t = std::clamp<CGFloat>(in[0], 0, 1);
    for (int i = 0; i < 4; ++i) out[i] = (1 - t) * e->dark[i] + t * e->light[i];
}

void release_ends(void* info) { delete static_cast<Ends*>(info); }

}  // namespace

void initializeNSApplication() { PlatformSetQuitRequestProc(answer_quit); }
void terminateNSApplication() {}

void* InitializeAutoreleasePool() {
    // Static, so that the pointer handed out stays valid and is not null; each call returns the
    // same one.
    static int token;
    return &token;
}
void TerminateAutoreleasePool(void*) {}

int ApplicationDelegate::applicationShouldTerminate() { return application_should_terminate() ? 1 : 0; }
void ApplicationDelegate::applicationWillTerminate() { finalize_application(true); }

namespace {
// The image drawn whole, source over, into a new context of its size in that layout.
CGImageRef redrawn(CGImageRef image, CGBitmapInfo layout) {
    // The caller owns the image returned and must release it. Null comes back for no image, an
    // empty one, or a context that cannot be made.
    if (!image) return nullptr;
    const size_t w = CGImageGetWidth(image), h = CGImageGetHeight(image);
    if (!w || !h) return nullptr;
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    CGContextRef c = CGBitmapContextCreate(nullptr, w, h, 8, w * 4, space, layout);
    CGColorSpaceRelease(space);
    if (!c) return nullptr;
    CGContextDrawImage(c, CGRect{{0, 0}, {CGFloat(w), CGFloat(h)}}, image);
    CGImageRef out = CGBitmapContextCreateImage(c);
    CGContextRelease(c);
    return out;
}
}  // namespace

CGImageRef NSImageGetCGImageRef(const NativePicture* image) {
    return image ? redrawn(image->GetPicture(), kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Host) : nullptr;
}

CGBitmapInfo bitmap_alpha_layout(UInt32 flags) {
    const bool first = flags & kNSAlphaFirstBitmapFormat, straight = flags & kNSAlphaNonpremultipliedBitmapFormat;
    if (first && straight) return kCGImageAlphaFirst;
    if (straight) return kCGImageAlphaLast;
    return first ? kCGImageAlphaPremultipliedFirst : kCGImageAlphaPremultipliedLast;
}

CGImageRef NSBitmapGetCGImageRef(const NSBitmapImageRep* bitmap) {
    if (!bitmap || !bitmap->image) return nullptr;
    CGBitmapInfo layout = bitmap_alpha_layout(bitmap->formatFlags);
    // The graphics layer keeps premultiplied pixels only; the same byte order serves for the
    // unpremultiplied layouts, which the drawn image does not tell apart.
    if (layout == kCGImageAlphaFirst) layout = kCGImageAlphaPremultipliedFirst;
    if (layout == kCGImageAlphaLast) layout = kCGImageAlphaPremultipliedLast;
    // Only the alpha-first layout takes the host's 32-bit order; alpha last keeps the default
    // order. Flags 3 thus end as premultiplied first in host order, flags 2 as premultiplied last.
    if (layout == kCGImageAlphaPremultipliedFirst) layout |= kCGBitmapByteOrder32Host;
    return redrawn(bitmap->image, layout);
}

bool SetUserDefault(const char* key, bool value) { return key && SetUserDefaultBool(key, value); }
bool GetUserDefault(const char* key) { return key && GetUserDefaultBool(key); }

DropDownColours drop_down_gradient_colours(CGFloat red, CGFloat green, CGFloat blue) {
    const CGFloat rgb[3] = {std::clamp<CGFloat>(red, 0, 1), std::clamp<CGFloat>(green, 0, 1),
                            std::clamp<CGFloat>(blue, 0, 1)};
    CGFloat h, s, b;
    to_hsb(rgb, h, s, b);
    DropDownColours c{};
    // The light end is paler and brighter, the dark end stronger and slightly darker, each held
    // within 0..1. A grey of 0.5 gives a light grey of 0.8 and a dark one of 0.455.
    from_hsb(h, std::max<CGFloat>(s - 0.12, 0), std::min<CGFloat>(b + 0.3, 1), c.light);
    // At a saturation of 0.04 or less the dark end is a pure grey. A grey's hue is set to 0, which
    // is red, so adding 0.12 to its saturation would tint it.
    from_hsb(h, s > 0.04 ? std::min<CGFloat>(s + 0.12, 1) : 0, std::max<CGFloat>(b - 0.045, 0), c.dark);
    c.light[3] = c.dark[3] = 1;
    return c;
}

void DrawGradientInRect(CGContextRef context, CGFloat red, CGFloat green, CGFloat blue, CGRect rect) {
    if (!context) return;
    const DropDownColours c = drop_down_gradient_colours(red, green, blue);
    // On the heap because the function keeps the pointer as its info: release_ends frees it when
    // the function goes.
    Ends* ends = new (std::nothrow) Ends;
    if (!ends) return;
    std::copy(c.dark, c.dark + 4, ends->dark);
    std::copy(c.light, c.light + 4, ends->light);
    static const CGFloat domain[2] = {0, 1};
    static const CGFloat range[8] = {0, 1, 0, 1, 0, 1, 0, 1};
    static const CGFunctionCallbacks callbacks = {0, mix, release_ends};
    CGFunctionRef function = CGFunctionCreate(ends, 1, domain, 4, range, &callbacks);
    if (!function) {
        // No function took the colours over, so they are freed here.
        delete ends;
        return;
    }
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    // The axis runs from the rectangle's least y to its greatest. Colour is constant across a
    // vertical axis, so its x of 0 does not matter.
    const CGFloat top = rect.origin.y;
    CGShadingRef shading =
        CGShadingCreateAxial(space, CGPoint{0, top}, CGPoint{0, top + rect.size.height}, function, false, false);
    CGContextSaveGState(context);
    // The shading has no bounds to the left and right, so the clip confines it to the rectangle;
    // the saved state takes the clip away again afterwards.
    CGContextClipToRect(context, rect);
    if (shading) CGContextDrawShading(context, shading);
    CGContextRestoreGState(context);
    CGShadingRelease(shading);
    CGFunctionRelease(function);
    CGColorSpaceRelease(space);
}

long LowRunAppleScript(const char*, void*) { return -50; }
long SimpleRunAppleScript(const char* script, std::string*) { return LowRunAppleScript(script, nullptr); }
