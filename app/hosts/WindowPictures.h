// What the framework's windows and drawings ask of the shell: bitmaps to draw into, pictures
// made see-through, and a window kept as an object that is shown, hidden and pictured whole
// (the brush drawer slides such a picture of its window).
#pragma once

#include "platform/cg/CGContext.h"
#include "platform/ui/MacWindows.h"

// A zero-filled buffer of width × height × 4 bytes (the caller frees it with free) and a
// context on it: RGB, 8 bits a component, premultiplied alpha last. Null (and no buffer) for a
// size that is not positive or too large.
CGContextRef CreateBitmapContext(long width, long height, unsigned char** buffer);
// A new picture of the image with every pixel's alpha and colour scaled by the opacity
// (0 to 1); the caller releases it. Null without an image.
CGImageRef CreateWithPremultipliedAlpha(CGImage* image, float opacity);

// A window held as an object of its own (owned by the caller, released with NSWindowRelease);
// null for no window. Show orders it front and draws it again; hide orders it out; the picture
// orders it front, draws it and gives its content as a new image (the caller releases it), null
// once the window is gone.
void* NSWindowAttach(WindowRef window);
void NSWindowShow(void* window);
void NSWindowHide(void* window);
CGImageRef NSWindowGetCGImageRef(void* window);
void NSWindowRelease(void* window);
