// The 2D drawing subset: graphics contexts over pixel memory (bitmap contexts and the ports of
// the drawing toolbox), paths, colours, fills, strokes, clipping, transforms, images, gradients
// and shadings. User space has its origin at the bottom left with y up, as ever, except in a
// flipped context (what views draw in), whose origin is the top left with y down. Objects
// start with one reference; whoever creates or copies one releases it (CFRelease works too).
#pragma once

#include "platform/cg/CGGeometry.h"
#include "platform/qd/QDPorts.h"

typedef struct CGContext* CGContextRef;
typedef struct CGColorSpace* CGColorSpaceRef;
typedef struct CGColor* CGColorRef;
typedef struct CGPath* CGMutablePathRef;
typedef const struct CGPath* CGPathRef;
typedef struct CGImage* CGImageRef;
typedef struct CGDataProvider* CGDataProviderRef;
typedef struct CGGradient* CGGradientRef;
typedef struct CGFunction* CGFunctionRef;
typedef struct CGShading* CGShadingRef;

// ---- colour spaces and colours
CGColorSpaceRef CGColorSpaceCreateDeviceRGB();
CGColorSpaceRef CGColorSpaceCreateDeviceGray();
CGColorSpaceRef CGColorSpaceRetain(CGColorSpaceRef space);
void CGColorSpaceRelease(CGColorSpaceRef space);  // accepts null
size_t CGColorSpaceGetNumberOfComponents(CGColorSpaceRef space);

// components: the space's components, then alpha.
CGColorRef CGColorCreate(CGColorSpaceRef space, const CGFloat* components);
CGColorRef CGColorRetain(CGColorRef color);
void CGColorRelease(CGColorRef color);

// ---- bitmap contexts
typedef UInt32 CGBitmapInfo;
enum : CGBitmapInfo {
    kCGImageAlphaNone = 0,
    kCGImageAlphaPremultipliedLast = 1,   // bytes R G B A
    kCGImageAlphaPremultipliedFirst = 2,  // with kCGBitmapByteOrder32Little: the word 0xAARRGGBB
    kCGImageAlphaLast = 3,
    kCGImageAlphaFirst = 4,
    kCGImageAlphaNoneSkipLast = 5,   // bytes R G B x
    kCGImageAlphaNoneSkipFirst = 6,  // with kCGBitmapByteOrder32Little: the word 0xxxRRGGBB
    kCGImageAlphaOnly = 7,
    kCGBitmapAlphaInfoMask = 0x1F,
    kCGBitmapByteOrderDefault = 0,
    kCGBitmapByteOrder32Little = 2 << 12,
    kCGBitmapByteOrder32Big = 4 << 12,
    kCGBitmapByteOrder32Host = kCGBitmapByteOrder32Little,
    kCGBitmapByteOrderMask = 0x7000,
};

// A context over width × height pixels of data (its own zeroed memory when data is null).
// 8 bits per component only: 4 bytes per pixel in the RGB space in the four layouts noted
// above, 1 in the grey space (no alpha) or alpha only. Null for any other layout or a
// bytesPerRow too small.
CGContextRef CGBitmapContextCreate(void* data, size_t width, size_t height,
                                   size_t bitsPerComponent, size_t bytesPerRow,
                                   CGColorSpaceRef space, CGBitmapInfo info);
void* CGBitmapContextGetData(CGContextRef c);
size_t CGBitmapContextGetWidth(CGContextRef c);
size_t CGBitmapContextGetHeight(CGContextRef c);
size_t CGBitmapContextGetBytesPerRow(CGContextRef c);
// A picture of the context's pixels as they are now.
CGImageRef CGBitmapContextCreateImage(CGContextRef c);

// A context over a port's pixels, clipped to its clip and visible regions, with the origin at
// the bottom left of its port rectangle (QDBeginCGContext) or at its top left with y down
// (QDBeginFlippedCGContext, what views draw in). QDEndCGContext releases it and clears *c.
OSStatus QDBeginCGContext(CGrafPtr port, CGContextRef* c);
OSStatus QDBeginFlippedCGContext(CGrafPtr port, CGContextRef* c);
OSStatus QDEndCGContext(CGrafPtr port, CGContextRef* c);

CGContextRef CGContextRetain(CGContextRef c);
void CGContextRelease(CGContextRef c);
void CGContextFlush(CGContextRef c);
void CGContextSynchronize(CGContextRef c);

// ---- graphics state
void CGContextSaveGState(CGContextRef c);
void CGContextRestoreGState(CGContextRef c);
void CGContextTranslateCTM(CGContextRef c, CGFloat tx, CGFloat ty);
void CGContextScaleCTM(CGContextRef c, CGFloat sx, CGFloat sy);
void CGContextRotateCTM(CGContextRef c, CGFloat radians);
void CGContextConcatCTM(CGContextRef c, CGAffineTransform t);
// User space to device pixels (top left origin, y down).
CGAffineTransform CGContextGetCTM(CGContextRef c);

void CGContextSetRGBFillColor(CGContextRef c, CGFloat r, CGFloat g, CGFloat b, CGFloat a);
void CGContextSetRGBStrokeColor(CGContextRef c, CGFloat r, CGFloat g, CGFloat b, CGFloat a);
void CGContextSetGrayFillColor(CGContextRef c, CGFloat gray, CGFloat a);
void CGContextSetGrayStrokeColor(CGContextRef c, CGFloat gray, CGFloat a);
void CGContextSetFillColorWithColor(CGContextRef c, CGColorRef color);
void CGContextSetStrokeColorWithColor(CGContextRef c, CGColorRef color);
// Multiplies everything drawn.
void CGContextSetAlpha(CGContextRef c, CGFloat a);
// A shadow under everything filled, stroked or drawn from now on (saved with the state): the
// drawing's coverage blurred by a Gaussian of standard deviation blur / 2, moved by offset in
// device pixels with y up, whatever the transform, in the colour (none for null). Without a
// colour the shadow is black at a third.
void CGContextSetShadowWithColor(CGContextRef c, CGSize offset, CGFloat blur, CGColorRef color);
void CGContextSetShadow(CGContextRef c, CGSize offset, CGFloat blur);

enum CGLineCap { kCGLineCapButt, kCGLineCapRound, kCGLineCapSquare };
enum CGLineJoin { kCGLineJoinMiter, kCGLineJoinRound, kCGLineJoinBevel };
void CGContextSetLineWidth(CGContextRef c, CGFloat width);
void CGContextSetLineCap(CGContextRef c, CGLineCap cap);
void CGContextSetLineJoin(CGContextRef c, CGLineJoin join);
void CGContextSetMiterLimit(CGContextRef c, CGFloat limit);
// count 0 ends dashing.
void CGContextSetLineDash(CGContextRef c, CGFloat phase, const CGFloat* lengths, size_t count);

void CGContextSetShouldAntialias(CGContextRef c, bool on);
void CGContextSetAllowsAntialiasing(CGContextRef c, bool on);
enum CGInterpolationQuality {
    kCGInterpolationDefault = 0,
    kCGInterpolationNone = 1,
    kCGInterpolationLow = 2,
    kCGInterpolationHigh = 3,
    kCGInterpolationMedium = 4,
};
void CGContextSetInterpolationQuality(CGContextRef c, CGInterpolationQuality q);
enum CGBlendMode {
    kCGBlendModeNormal = 0,
    kCGBlendModeMultiply = 1,
    kCGBlendModeScreen = 2,
    kCGBlendModeOverlay = 3,
    kCGBlendModeDarken = 4,
    kCGBlendModeLighten = 5,
    kCGBlendModeClear = 16,
    kCGBlendModeCopy = 17,
    kCGBlendModeSourceIn = 18,
    kCGBlendModeSourceOut = 19,
    kCGBlendModeSourceAtop = 20,
    kCGBlendModeDestinationOver = 21,
    kCGBlendModeDestinationIn = 22,
    kCGBlendModeDestinationOut = 23,
    kCGBlendModeXOR = 25,
};
void CGContextSetBlendMode(CGContextRef c, CGBlendMode mode);

// ---- the current path (points are taken through the transform of the moment)
void CGContextBeginPath(CGContextRef c);
void CGContextMoveToPoint(CGContextRef c, CGFloat x, CGFloat y);
void CGContextAddLineToPoint(CGContextRef c, CGFloat x, CGFloat y);
void CGContextAddCurveToPoint(CGContextRef c, CGFloat c1x, CGFloat c1y, CGFloat c2x, CGFloat c2y,
                              CGFloat x, CGFloat y);
void CGContextAddQuadCurveToPoint(CGContextRef c, CGFloat cx, CGFloat cy, CGFloat x, CGFloat y);
void CGContextAddRect(CGContextRef c, CGRect r);
void CGContextAddEllipseInRect(CGContextRef c, CGRect r);
// Angles in radians from the x axis; clockwise 1 turns toward negative angles.
void CGContextAddArc(CGContextRef c, CGFloat x, CGFloat y, CGFloat radius, CGFloat startAngle,
                     CGFloat endAngle, int clockwise);
void CGContextAddArcToPoint(CGContextRef c, CGFloat x1, CGFloat y1, CGFloat x2, CGFloat y2,
                            CGFloat radius);
void CGContextAddPath(CGContextRef c, CGPathRef path);
void CGContextClosePath(CGContextRef c);
bool CGContextIsPathEmpty(CGContextRef c);
CGRect CGContextGetPathBoundingBox(CGContextRef c);

enum CGPathDrawingMode { kCGPathFill, kCGPathEOFill, kCGPathStroke, kCGPathFillStroke,
                         kCGPathEOFillStroke };
// Each of these ends the current path.
void CGContextDrawPath(CGContextRef c, CGPathDrawingMode mode);
void CGContextFillPath(CGContextRef c);
void CGContextEOFillPath(CGContextRef c);
void CGContextStrokePath(CGContextRef c);
void CGContextClip(CGContextRef c);
void CGContextEOClip(CGContextRef c);

void CGContextFillRect(CGContextRef c, CGRect r);
void CGContextFillRects(CGContextRef c, const CGRect* rects, size_t count);
void CGContextStrokeRect(CGContextRef c, CGRect r);
void CGContextStrokeRectWithWidth(CGContextRef c, CGRect r, CGFloat width);
// Makes the rectangle transparent (black in contexts without alpha).
void CGContextClearRect(CGContextRef c, CGRect r);
void CGContextFillEllipseInRect(CGContextRef c, CGRect r);
void CGContextStrokeEllipseInRect(CGContextRef c, CGRect r);
void CGContextStrokeLineSegments(CGContextRef c, const CGPoint* points, size_t count);
void CGContextClipToRect(CGContextRef c, CGRect r);
void CGContextClipToRects(CGContextRef c, const CGRect* rects, size_t count);
// The clip's bounds in user space.
CGRect CGContextGetClipBoundingBox(CGContextRef c);

// ---- paths as objects
CGMutablePathRef CGPathCreateMutable();
CGMutablePathRef CGPathCreateMutableCopy(CGPathRef path);
CGPathRef CGPathCreateCopy(CGPathRef path);
CGPathRef CGPathRetain(CGPathRef path);
void CGPathRelease(CGPathRef path);
// m, when given, transforms the points.
void CGPathMoveToPoint(CGMutablePathRef p, const CGAffineTransform* m, CGFloat x, CGFloat y);
void CGPathAddLineToPoint(CGMutablePathRef p, const CGAffineTransform* m, CGFloat x, CGFloat y);
void CGPathAddCurveToPoint(CGMutablePathRef p, const CGAffineTransform* m, CGFloat c1x,
                           CGFloat c1y, CGFloat c2x, CGFloat c2y, CGFloat x, CGFloat y);
void CGPathAddQuadCurveToPoint(CGMutablePathRef p, const CGAffineTransform* m, CGFloat cx,
                               CGFloat cy, CGFloat x, CGFloat y);
void CGPathAddRect(CGMutablePathRef p, const CGAffineTransform* m, CGRect r);
void CGPathAddEllipseInRect(CGMutablePathRef p, const CGAffineTransform* m, CGRect r);
void CGPathAddArc(CGMutablePathRef p, const CGAffineTransform* m, CGFloat x, CGFloat y,
                  CGFloat radius, CGFloat startAngle, CGFloat endAngle, bool clockwise);
void CGPathAddPath(CGMutablePathRef p, const CGAffineTransform* m, CGPathRef other);
void CGPathCloseSubpath(CGMutablePathRef p);
bool CGPathIsEmpty(CGPathRef p);
CGRect CGPathGetBoundingBox(CGPathRef p);
bool CGPathContainsPoint(CGPathRef p, const CGAffineTransform* m, CGPoint point, bool eoFill);

// ---- images
typedef void (*CGDataProviderReleaseDataCallback)(void* info, const void* data, size_t size);
// The provider lends data until it is released, then calls release (when given).
CGDataProviderRef CGDataProviderCreateWithData(void* info, const void* data, size_t size,
                                               CGDataProviderReleaseDataCallback release);
CGDataProviderRef CGDataProviderRetain(CGDataProviderRef provider);
void CGDataProviderRelease(CGDataProviderRef provider);

enum CGColorRenderingIntent { kCGRenderingIntentDefault = 0 };
// An image of the provider's pixels in one of the bitmap context layouts (copied at once).
// Null for other layouts or too little data.
CGImageRef CGImageCreate(size_t width, size_t height, size_t bitsPerComponent,
                         size_t bitsPerPixel, size_t bytesPerRow, CGColorSpaceRef space,
                         CGBitmapInfo info, CGDataProviderRef provider, const CGFloat* decode,
                         bool shouldInterpolate, CGColorRenderingIntent intent);
// Decodes PNG data; null when it is not a PNG picture.
CGImageRef CGImageCreateWithPNGDataProvider(CGDataProviderRef provider, const CGFloat* decode,
                                            bool shouldInterpolate,
                                            CGColorRenderingIntent intent);
// Decodes JPEG data; null when it is not a JPEG picture.
CGImageRef CGImageCreateWithJPEGDataProvider(CGDataProviderRef provider, const CGFloat* decode,
                                             bool shouldInterpolate,
                                             CGColorRenderingIntent intent);
CGImageRef CGImageCreateCopy(CGImageRef image);
// The part of the image inside r (pixels, top left origin); null when they share nothing.
CGImageRef CGImageCreateWithImageInRect(CGImageRef image, CGRect r);
CGImageRef CGImageRetain(CGImageRef image);
void CGImageRelease(CGImageRef image);
size_t CGImageGetWidth(CGImageRef image);
size_t CGImageGetHeight(CGImageRef image);
// The alpha and byte-order layout the image was created with (copies and parts keep it).
CGBitmapInfo CGImageGetBitmapInfo(CGImageRef image);
// The image's pixel at (x, y), top left origin, as 0xAARRGGBB not premultiplied (tests and
// pickers).
UInt32 CGImageGetPixelARGB(CGImageRef image, size_t x, size_t y);
// Draws the whole image scaled into r; its top row lies at r's maximum y.
void CGContextDrawImage(CGContextRef c, CGRect r, CGImageRef image);

// ---- gradients and shadings
typedef UInt32 CGGradientDrawingOptions;
enum : CGGradientDrawingOptions {
    kCGGradientDrawsBeforeStartLocation = 1,
    kCGGradientDrawsAfterEndLocation = 2,
};
// components: count colours of the space's components and alpha; locations 0 to 1 (evenly
// spread when null).
CGGradientRef CGGradientCreateWithColorComponents(CGColorSpaceRef space,
                                                  const CGFloat* components,
                                                  const CGFloat* locations, size_t count);
CGGradientRef CGGradientRetain(CGGradientRef g);
void CGGradientRelease(CGGradientRef g);
void CGContextDrawLinearGradient(CGContextRef c, CGGradientRef g, CGPoint start, CGPoint end,
                                 CGGradientDrawingOptions options);
void CGContextDrawRadialGradient(CGContextRef c, CGGradientRef g, CGPoint startCenter,
                                 CGFloat startRadius, CGPoint endCenter, CGFloat endRadius,
                                 CGGradientDrawingOptions options);

struct CGFunctionCallbacks {
    unsigned int version;
    void (*evaluate)(void* info, const CGFloat* in, CGFloat* out);
    void (*releaseInfo)(void* info);
};
// A function of one input (the domain, 0 to 1 when null) to rangeDimension outputs; its
// release callback runs when the function goes.
CGFunctionRef CGFunctionCreate(void* info, size_t domainDimension, const CGFloat* domain,
                               size_t rangeDimension, const CGFloat* range,
                               const CGFunctionCallbacks* callbacks);
CGFunctionRef CGFunctionRetain(CGFunctionRef f);
void CGFunctionRelease(CGFunctionRef f);
CGShadingRef CGShadingCreateAxial(CGColorSpaceRef space, CGPoint start, CGPoint end,
                                  CGFunctionRef function, bool extendStart, bool extendEnd);
CGShadingRef CGShadingCreateRadial(CGColorSpaceRef space, CGPoint start, CGFloat startRadius,
                                   CGPoint end, CGFloat endRadius, CGFunctionRef function,
                                   bool extendStart, bool extendEnd);
CGShadingRef CGShadingRetain(CGShadingRef s);
void CGShadingRelease(CGShadingRef s);
void CGContextDrawShading(CGContextRef c, CGShadingRef s);
