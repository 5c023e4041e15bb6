// The few desktop services the shell calls by their own names: the application object and its
// delegate (what a desktop quit request is answered with), release pools (nothing to pool
// here), the user's Boolean defaults, the drop-down button's gradient, and the script runner,
// which has no scripting component to run on.
#pragma once

#include <string>

#include "platform/cg/CGContext.h"
#include "platform/cg/CGGeometry.h"

class NativePicture;

// Installs the delegate as the answerer of the window system's quit requests.
void initializeNSApplication();
void terminateNSApplication();
// Release pools: there is nothing to pool, so a pool is a token and releasing it does nothing.
void* InitializeAutoreleasePool();
void TerminateAutoreleasePool(void* pool);

struct ApplicationDelegate {
    // 1 to end now, 0 to cancel: through the quit check, can_quit left clear when refused (a
    // movie playing, a document the user would not close).
    static int applicationShouldTerminate();
    static void applicationWillTerminate();
};

// Windows held as objects and the named looks of pictures are the shell's window pictures
// (app/hosts/WindowPictures.h) and the pictures' own (window/picture/PictureContexts.h).

// A picture drawn whole into a new premultiplied image of its size; null for none.
CGImageRef NSImageGetCGImageRef(const NativePicture* image);
// A bitmap with its format flags: bit 0 alpha first, bit 1 alpha not premultiplied.
struct NSBitmapImageRep {
    CGImageRef image = nullptr;
    UInt32 formatFlags = 0;
};
constexpr UInt32 kNSAlphaFirstBitmapFormat = 1, kNSAlphaNonpremultipliedBitmapFormat = 2;
// The alpha layout the flags ask: neither premultiplied last; alpha first alone premultiplied
// first; not premultiplied alone alpha last; both alpha first.
CGBitmapInfo bitmap_alpha_layout(UInt32 formatFlags);
// The bitmap drawn into a context of its layout and made an image; null for none.
CGImageRef NSBitmapGetCGImageRef(const NSBitmapImageRep* bitmap);

// The user's Boolean defaults (the update checker's setting, the tables' "enable-key").
bool SetUserDefault(const char* key, bool value);
bool GetUserDefault(const char* key);

// The two colours of the drop-down button's vertical gradient, derived from one colour: the
// dark one at the rectangle's least y, the light one at its greatest.
struct DropDownColours {
    CGFloat light[4];
    CGFloat dark[4];
};
DropDownColours drop_down_gradient_colours(CGFloat red, CGFloat green, CGFloat blue);
void DrawGradientInRect(CGContextRef context, CGFloat red, CGFloat green, CGFloat blue, CGRect rect);

// There is no script component: both answer -50 (the component cannot be opened), run nothing
// and leave the result as it was.
long LowRunAppleScript(const char* script, void* result);
long SimpleRunAppleScript(const char* script, std::string* result);
