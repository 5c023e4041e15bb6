// Pictures for the framework's platform tests without the picture library: each is an image
// held by a record the framework only passes around; files named "red" and "green" load 20 x 20
// images of that colour, whatever folder they are in.
#pragma once

#include <string>

#include "framework/FrameworkServices.h"
#include "platform/cg/CGContext.h"

namespace TestPictures {

struct Held {
    CGImageRef image;
};

inline NativePicture* wrap(CGImageRef image) {
    if (!image) return nullptr;
    return reinterpret_cast<NativePicture*>(new Held{CGImageRetain(image)});
}
inline CGImageRef image_of(const NativePicture* p) {
    return p ? reinterpret_cast<const Held*>(p)->image : nullptr;
}

// A width x height image of one colour (0xRRGGBB, opaque).
inline CGImageRef solid(int width, int height, UInt32 rgb) {
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    CGContextRef c = CGBitmapContextCreate(nullptr, size_t(width), size_t(height), 8,
                                           size_t(width) * 4, space,
                                           kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Host);
    CGColorSpaceRelease(space);
    CGContextSetRGBFillColor(c, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                             (rgb & 0xFF) / 255.0, 1);
    CGContextFillRect(c, CGRectMake(0, 0, width, height));
    CGImageRef image = CGBitmapContextCreateImage(c);
    CGContextRelease(c);
    return image;
}

inline void add(Vexlo::Lumivar::Framework::FrameworkServices& s) {
    s.load_picture = [](const std::wstring& path, long) -> NativePicture* {
        // The file's name alone: a test's folder has a random name, which may hold "red".
        const std::wstring name = path.substr(path.rfind(L'/') + 1);
        const bool red = name.find(L"red") != std::wstring::npos;
        if (!red && name.find(L"green") == std::wstring::npos) return nullptr;
        CGImageRef image = solid(20, 20, red ? 0xFF0000 : 0x00FF00);
        NativePicture* p = wrap(image);
        CGImageRelease(image);
        return p;
    };
    s.copy_picture = [](const NativePicture* p) { return wrap(image_of(p)); };
    s.picture_variant = [](const NativePicture* p, Vexlo::Lumivar::Framework::PictureVariant,
                           float) { return wrap(image_of(p)); };
    s.free_picture = [](NativePicture* p) {
        auto* held = reinterpret_cast<Held*>(p);
        CGImageRelease(held->image);
        delete held;
    };
    s.set_picture_resolution = [](NativePicture*, long, bool) {};
    s.picture_size = [](const NativePicture* p, long* w, long* h) {
        *w = long(CGImageGetWidth(image_of(p)));
        *h = long(CGImageGetHeight(image_of(p)));
        return true;
    };
    s.picture_image = image_of;
    s.picture_from_image = wrap;
    s.crop_picture = [](const NativePicture* p, int w, int h) -> NativePicture* {
        CGImageRef image = image_of(p);
        const long iw = long(CGImageGetWidth(image)), ih = long(CGImageGetHeight(image));
        const long cw = std::min<long>(w, iw), ch = std::min<long>(h, ih);
        CGImageRef part =
            CGImageCreateWithImageInRect(image, CGRectMake((iw - cw) / 2, (ih - ch) / 2, cw, ch));
        NativePicture* made = wrap(part);
        CGImageRelease(part);
        return made;
    };
}

}  // namespace TestPictures
