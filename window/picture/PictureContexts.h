// Bitmap contexts for pictures and the named filters that make their variants.
#pragma once

#include "platform/cg/CGContext.h"

// A zeroed context of width × height premultiplied ARGB pixels in device RGB; null when empty.
CGContextRef CreateBitmapContext(long width, long height);
// A context the size of the image with red, green, blue and an ignored byte per pixel; the
// buffer's size in bytes goes to *size. Null for an empty image.
CGContextRef CreateARGBBitmapContext(CGImageRef image, long* size);
// "Disabled" multiplies the alpha by strength; "SelectedGlow" and "HoverGlow" lay a blurred,
// widened copy of the picture's outline, light blue or warm white, under it. A new image, or
// null for an unknown name or an empty image.
CGImageRef ApplyQuartzComposition(const char* name, float strength, CGImageRef image);
