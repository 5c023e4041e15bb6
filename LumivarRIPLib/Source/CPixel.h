// The two pixel values passed between buffers, kernels and effects: the 32-bit colour word with
// its transparency byte and the 1-5-5-5 16-bit pixel.
#pragma once

#include "platform/core/MacTypes.h"

// 1-5-5-5: bit 15 alpha (1 covered), red in 10-14, green in 5-9, blue in 0-4.
struct Pixel16 {
    UInt16 value;

    UInt16 Get() const { return value; }
    void Put(unsigned short v) { value = v; }

    UInt16 Alpha() const { return UInt16(value >> 15); }
    UInt16 Red() const { return UInt16((value >> 10) & 0x1F); }
    UInt16 Green() const { return UInt16((value >> 5) & 0x1F); }
    UInt16 Blue() const { return UInt16(value & 0x1F); }

    void SetAlpha(unsigned short a) { value = UInt16((value & 0x7FFF) | ((a & 1) << 15)); }
    // Colours must be 0-31: they are shifted into place as given.
    void SetRed(unsigned short r) { value = UInt16((value & ~(0x1F << 10)) | (r << 10)); }
    void SetGreen(unsigned short g) { value = UInt16((value & ~(0x1F << 5)) | (g << 5)); }
    void SetBlue(unsigned short b) { value = UInt16((value & ~0x1F) | b); }

    void Init(unsigned short alpha, unsigned short red, unsigned short green, unsigned short blue) {
        value = UInt16((alpha & 1) * 32768 + red * 1024 + green * 32 + blue);
    }
};

// Mask byte in 24-31 (a transparency in colour pixels: 0 opaque), red 16-23, green 8-15, blue
// 0-7; not premultiplied.
struct CPixel {
    UInt32 value;

    UInt32 Get() const { return value; }
    UInt32* GetP() { return &value; }
    void Put(UInt32 v) { value = v; }
    void Put(unsigned char mask, unsigned char red, unsigned char green, unsigned char blue) {
        value = (UInt32(mask) << 24) | (UInt32(red) << 16) | (UInt32(green) << 8) | blue;
    }
    void Init(short mask, short red, short green, short blue) {
        Put(UInt8(mask), UInt8(red), UInt8(green), UInt8(blue));
    }

    UInt8 Mask() const { return UInt8(value >> 24); }
    UInt8 Red() const { return UInt8(value >> 16); }
    UInt8 Green() const { return UInt8(value >> 8); }
    UInt8 Blue() const { return UInt8(value); }

    bool Equal(CPixel other) const { return value == other.value; }
    bool ColorEqual(CPixel other) const { return ((value ^ other.value) & 0x00FFFFFF) == 0; }

    Pixel16 Pix16() const {
        Pixel16 p;
        p.value = UInt16(((value >> 16) & 0x8000) | ((value >> 9) & 0x7C00) |
                         ((value >> 6) & 0x03E0) | ((value >> 3) & 0x001F));
        return p;
    }
};

// Floating-point forms of the packed hue-saturation-lightness conversion: hue in 24-31 (blue 0,
// red 85, green 171), saturation 16-23, lightness 8-15, the pixel's mask byte in 0-7.
UInt32 RGBToHSV(CPixel p);
UInt32 hsv2rgb(CPixel p);
