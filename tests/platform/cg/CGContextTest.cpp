/*
 * Draws small shapes, pictures, gradients and shadows, then reads single pixels back and compares
 * them with values worked out by hand. Most drawing goes through a bitmap helper whose memory the
 * context writes to directly, so results can be read without any copy. Drawing coordinates have y
 * upwards from the bottom, while pixels are read with y downwards from the top: in a bitmap of
 * height h, user row y is device row h - 1 - y. Antialiasing is off there, so that shape edges on
 * whole pixels give exact colours. One test draws into a port instead, and some examine images or
 * geometry alone.
 */
#include <gtest/gtest.h>
#include <QBuffer>
#include <QImage>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/cg/CGContext.h"
#include "platform/qd/QDDrawing.h"
#include "tests/platform/qd/QDTestPort.h"

namespace {

// A 10 × 10 context over 32-bit words 0xxxRRGGBB, white.
struct Bitmap {
    // The size defaults to 10 × 10, and every word starts as opaque white, so an untouched pixel
    // reads 0xFFFFFF. The context is given the address of the words, which must be filled in
    // before it is made.
    explicit Bitmap(int w = 10, int h = 10) : width(w), words(size_t(w * h), 0xFFFFFFFFu) {
        space = CGColorSpaceCreateDeviceRGB();
        // A row is w words of four bytes with no padding, which is what at() relies on when it
        // multiplies y by the width. Little-endian words with the spare byte first make the colour
        // readable as 0xRRGGBB.
        c = CGBitmapContextCreate(words.data(), size_t(w), size_t(h), 8, size_t(w) * 4, space,
                                  kCGImageAlphaNoneSkipFirst | kCGBitmapByteOrder32Little);
        EXPECT_NE(c, nullptr);
        // With antialiasing on, pixels along curved or uneven edges would hold blends, and exact
        // comparisons would fail.
        CGContextSetShouldAntialias(c, false);
    }
    // The context goes before the words it draws into: members are destroyed only after this body
    // has run.
    ~Bitmap() {
        CGContextRelease(c);
        CGColorSpaceRelease(space);
    }
    // Device pixel (x right, y down from the top row).
    UInt32 at(int x, int y) const { return words[size_t(y * width + x)] & 0xFFFFFF; }
    int width;
    // The context's own drawing memory. It must not be resized while the context lives, since that
    // could move it.
    std::vector<UInt32> words;
    CGColorSpaceRef space;
    CGContextRef c;
};

// Compares red, green and blue separately, each within the tolerance, and ignores the top byte.
// Used where blending or sampling rounds the result.
bool Near(UInt32 a, UInt32 b, int tolerance = 3) {
    for (int shift = 0; shift <= 16; shift += 8)
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
    return true;
}

TEST(CGContext, UserSpaceStartsBottomLeftAndTransformsApply) {
    Bitmap b;
    CGContextSetRGBFillColor(b.c, 1, 0, 0, 1);
    // User rows 0 to 4 are device rows 9 to 5, so (4, 5) is the square's top right pixel and (4,
    // 4) lies just above it.
    CGContextFillRect(b.c, CGRectMake(0, 0, 5, 5));
    EXPECT_EQ(b.at(0, 9), 0xFF0000u);
    EXPECT_EQ(b.at(4, 5), 0xFF0000u);
    EXPECT_EQ(b.at(4, 4), 0xFFFFFFu);
    EXPECT_EQ(b.at(5, 9), 0xFFFFFFu);
    CGContextSaveGState(b.c);
    // The later scale applies to points first: the corner (1, 1) becomes (3, 3) and then (9, 9).
    // In the other order the translation would be tripled too, and the square would fall outside
    // the bitmap.
    CGContextTranslateCTM(b.c, 6, 6);
    CGContextScaleCTM(b.c, 3, 3);
    CGContextSetRGBFillColor(b.c, 0, 0, 1, 1);
    CGContextFillRect(b.c, CGRectMake(0, 0, 1, 1));
    CGContextRestoreGState(b.c);
    EXPECT_EQ(b.at(6, 3), 0x0000FFu);  // user (6..9, 6..9) is device rows 1..3
    EXPECT_EQ(b.at(8, 1), 0x0000FFu);
    EXPECT_EQ(b.at(8, 0), 0xFFFFFFu);
    EXPECT_EQ(b.at(5, 2), 0xFFFFFFu);
    // Restored: red again, and the transform is gone.
    CGContextFillRect(b.c, CGRectMake(9, 9, 1, 1));
    EXPECT_EQ(b.at(9, 0), 0xFF0000u);
    // The transform goes all the way to device pixels, so even the untouched one turns y over:
    // user y becomes 10 - y.
    const CGAffineTransform ctm = CGContextGetCTM(b.c);
    EXPECT_EQ(ctm.d, -1);
    EXPECT_EQ(ctm.ty, 10);
}

TEST(CGContext, PathsFillByWindingOrEvenOddAndStroke) {
    Bitmap b;
    CGContextSetRGBFillColor(b.c, 0, 0, 0, 1);
    // A point in the inner rectangle is enclosed twice. Two is even, so the even-odd rule leaves a
    // hole; the winding number is two, not zero, so the plain fill below covers it.
    CGContextAddRect(b.c, CGRectMake(1, 1, 8, 8));
    CGContextAddRect(b.c, CGRectMake(3, 3, 4, 4));
    CGContextEOFillPath(b.c);
    EXPECT_EQ(b.at(1, 1), 0u);
    EXPECT_EQ(b.at(5, 5), 0xFFFFFFu);  // the hole
    EXPECT_TRUE(CGContextIsPathEmpty(b.c));
    // Filling used up the path, so both rectangles have to be added again.
    CGContextAddRect(b.c, CGRectMake(1, 1, 8, 8));
    CGContextAddRect(b.c, CGRectMake(3, 3, 4, 4));
    CGContextFillPath(b.c);
    EXPECT_EQ(b.at(5, 5), 0u);

    Bitmap s;
    CGContextSetRGBStrokeColor(s.c, 0, 0, 0, 1);
    CGContextSetLineWidth(s.c, 2);
    CGContextMoveToPoint(s.c, 0, 5);
    CGContextAddLineToPoint(s.c, 10, 5);
    CGContextStrokePath(s.c);
    EXPECT_EQ(s.at(5, 4), 0u);  // user y 4..6 is device rows 4 and 5
    EXPECT_EQ(s.at(5, 5), 0u);
    EXPECT_EQ(s.at(5, 3), 0xFFFFFFu);
    EXPECT_EQ(s.at(5, 6), 0xFFFFFFu);
    // Line widths are in user space.
    Bitmap w;
    CGContextScaleCTM(w.c, 1, 2);
    CGContextSetLineWidth(w.c, 2);
    // The line's middle is at user y 2.5, device 5, and its width of 2 is doubled by the scale to
    // 4, which covers device rows 3 to 6. No stroke colour is set: the count relies on the default
    // black.
    CGContextStrokeLineSegments(w.c, std::vector<CGPoint>{{0, 2.5}, {10, 2.5}}.data(), 2);
    int dark = 0;
    for (int y = 0; y < 10; ++y) dark += w.at(5, y) == 0;
    EXPECT_EQ(dark, 4);
}

TEST(CGContext, ArcsEllipsesAndClips) {
    Bitmap b(20, 20);
    CGContextSetRGBFillColor(b.c, 0, 0, 0, 1);
    CGContextAddArc(b.c, 10, 10, 8, 0, M_PI / 2, 0);  // a quarter, anticlockwise from +x
    // Going through the centre makes a pie slice. Closing straight from the arc's end would leave
    // only the sliver beyond the chord x + y = 28, and the pixel checked below, centred at (13.5,
    // 13.5), would stay white.
    CGContextAddLineToPoint(b.c, 10, 10);
    CGContextClosePath(b.c);
    CGContextFillPath(b.c);
    EXPECT_EQ(b.at(13, 6), 0u);          // upper right in user space is device top right
    EXPECT_EQ(b.at(6, 6), 0xFFFFFFu);
    EXPECT_EQ(b.at(13, 13), 0xFFFFFFu);
    Bitmap e(20, 20);
    CGContextClipToRect(e.c, CGRectMake(0, 0, 10, 20));
    CGContextSetRGBFillColor(e.c, 0, 1, 0, 1);
    // The circle has its centre at (10, 10) and radius 8. Pixel (3, 3) has its centre 6.5 away on
    // both axes, about 9.2 in all, so it stays white though it is inside the bounding square.
    CGContextFillEllipseInRect(e.c, CGRectMake(2, 2, 16, 16));
    EXPECT_EQ(e.at(5, 10), 0x00FF00u);
    EXPECT_EQ(e.at(15, 10), 0xFFFFFFu);  // clipped away
    EXPECT_EQ(e.at(3, 3), 0xFFFFFFu);    // outside the ellipse
    const CGRect clip = CGContextGetClipBoundingBox(e.c);
    EXPECT_EQ(clip.size.width, 10);
    CGMutablePathRef p = CGPathCreateMutable();
    CGPathAddEllipseInRect(p, nullptr, CGRectMake(0, 0, 10, 10));
    EXPECT_TRUE(CGPathContainsPoint(p, nullptr, CGPointMake(5, 5), false));
    // The corner of the bounding box is about 6.4 from the centre, beyond the radius of 5: the
    // test is against the curve, not its box.
    EXPECT_FALSE(CGPathContainsPoint(p, nullptr, CGPointMake(0.5, 0.5), false));
    CGPathRelease(p);
}

TEST(CGContext, PortContextsDrawIntoThePortWithinItsClip) {
    QDTestPort port(10, 10);
    // A Rect is top, left, bottom, right, so this lets rows 0 to 7 be drawn.
    Rect clip{0, 0, 8, 10};
    ClipRect(&clip);
    CGContextRef c = nullptr;
    ASSERT_EQ(QDBeginFlippedCGContext(port.world, &c), noErr);
    CGContextSetShouldAntialias(c, false);
    CGContextSetRGBFillColor(c, 0, 0, 0, 1);
    CGContextFillRect(c, CGRectMake(0, 0, 10, 2));  // y down: the top two rows
    // Ending the context clears the caller's pointer as well, which lets the same variable take
    // the next context.
    QDEndCGContext(port.world, &c);
    EXPECT_EQ(c, nullptr);
    ASSERT_EQ(QDBeginCGContext(port.world, &c), noErr);
    // Antialiasing and colour belong to a context, so the second one has to be told again.
    CGContextSetShouldAntialias(c, false);
    CGContextSetRGBFillColor(c, 0, 0, 0, 1);
    // Rows 7 to 9 are asked for and the clip ends after row 7, so a single row appears in the
    // picture below.
    CGContextFillRect(c, CGRectMake(0, 0, 10, 3));  // y up: the bottom three rows, clipped
    QDEndCGContext(port.world, &c);
    EXPECT_EQ(port.picture(),
              "##########\n"
              "##########\n"
              "..........\n"
              "..........\n"
              "..........\n"
              "..........\n"
              "..........\n"
              "##########\n"
              "..........\n"
              "..........\n");
}

TEST(CGContext, ImagesKeepTheirTopRowAtTheTopOfTheRectangle) {
    // Two rows of RGBA bytes: red on top, blue below.
    const UInt8 rgba[] = {255, 0, 0, 255, 0, 0, 255, 255};
    // No release callback is given: the bytes belong to the test and must outlive the provider.
    CGDataProviderRef provider = CGDataProviderCreateWithData(nullptr, rgba, sizeof rgba, nullptr);
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    CGImageRef image = CGImageCreate(1, 2, 8, 32, 4, space, kCGImageAlphaLast, provider, nullptr,
                                     false, kCGRenderingIntentDefault);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(CGImageGetPixelARGB(image, 0, 0), 0xFFFF0000u);
    // Three rows of four bytes would need 12, and the provider has 8.
    EXPECT_EQ(CGImageCreate(1, 3, 8, 32, 4, space, kCGImageAlphaLast, provider, nullptr, false,
                            kCGRenderingIntentDefault),
              nullptr);  // more rows than the data holds
    Bitmap b;
    // Smoothing would mix red and blue when two rows are stretched over ten.
    CGContextSetInterpolationQuality(b.c, kCGInterpolationNone);
    CGContextDrawImage(b.c, CGRectMake(0, 0, 10, 10), image);
    EXPECT_EQ(b.at(5, 0), 0xFF0000u);
    EXPECT_EQ(b.at(5, 9), 0x0000FFu);
    // Copies and parts.
    CGImageRef copy = CGImageCreateCopy(image);
    // A part's rectangle is in the picture's own pixels, counted from its top row, so y = 1 picks
    // the blue row.
    CGImageRef bottom = CGImageCreateWithImageInRect(image, CGRectMake(0, 1, 1, 1));
    EXPECT_EQ(CGImageGetHeight(bottom), 1u);
    EXPECT_EQ(CGImageGetPixelARGB(bottom, 0, 0), 0xFF0000FFu);
    // A rectangle wholly outside the picture gives no image rather than an empty one.
    EXPECT_EQ(CGImageCreateWithImageInRect(image, CGRectMake(5, 5, 1, 1)), nullptr);
    CGImageRef snapshot = CGBitmapContextCreateImage(b.c);
    // The bitmap has no alpha of its own, yet its snapshot must report opaque pixels.
    EXPECT_EQ(CGImageGetPixelARGB(snapshot, 5, 0), 0xFFFF0000u);
    for (CGImageRef i : {image, copy, bottom, snapshot}) CGImageRelease(i);
    CGDataProviderRelease(provider);
    CGColorSpaceRelease(space);
}

TEST(CGContext, PngPicturesAreDecoded) {
    // A 2 × 1 PNG: red, blue.
    static const UInt8 png[] = {
        0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
        0x44, 0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
        0x00, 0xF4, 0x22, 0x7F, 0x8A, 0x00, 0x00, 0x00, 0x0E, 0x49, 0x44, 0x41, 0x54, 0x78,
        0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0x00, 0x42, 0xFF, 0x01, 0x0F, 0xF9, 0x03, 0xFD, 0x85,
        0x11, 0x99, 0x76, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60,
        0x82};
    CGDataProviderRef provider = CGDataProviderCreateWithData(nullptr, png, sizeof png, nullptr);
    CGImageRef image =
        CGImageCreateWithPNGDataProvider(provider, nullptr, false, kCGRenderingIntentDefault);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(CGImageGetWidth(image), 2u);
    EXPECT_EQ(CGImageGetPixelARGB(image, 1, 0), 0xFF0000FFu);
    CGImageRelease(image);
    CGDataProviderRelease(provider);
    // Begins after the eight-byte signature that opens every PNG, so the decoder has to refuse it.
    CGDataProviderRef junk = CGDataProviderCreateWithData(nullptr, png + 8, 20, nullptr);
    EXPECT_EQ(CGImageCreateWithPNGDataProvider(junk, nullptr, false, kCGRenderingIntentDefault),
              nullptr);
    CGDataProviderRelease(junk);
}

// Every kind of PNG decodes to the pixels the toolkit's own reader gives, whether libpng reads
// it (up to 8 bits a sample) or the toolkit's reader still does (16 bits).
TEST(CGContext, PNGPicturesOfEveryKindDecodeToTheToolkitReadersPixels) {
    // Seven pixels across do not fill a byte at one bit each, so the end of each row is tested
    // too. The formulas give the channels different patterns, and alpha wraps: at (6, 4) it is 284
    // & 255 = 28.
    QImage argb(7, 5, QImage::Format_ARGB32);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            argb.setPixel(x, y, qRgba(x * 37, y * 51, (x * y * 13) & 255, (x * 40 + y * 11) & 255));
    QImage indexed = argb.convertToFormat(QImage::Format_Indexed8);
    // The palette came from a conversion; two of its entries are given partial and zero alpha so
    // that the file has to carry transparency.
    indexed.setColor(0, qRgba(10, 20, 30, 0));
    indexed.setColor(1, qRgba(200, 100, 50, 128));
    struct Kind {
        const char* name;
        QImage image;
    } kinds[] = {
        {"opaque RGB", argb.convertToFormat(QImage::Format_RGB32)},
        {"RGBA", argb},
        {"palette with transparency", indexed},
        {"grey", argb.convertToFormat(QImage::Format_Grayscale8)},
        {"one bit", argb.convertToFormat(QImage::Format_Mono)},
        {"16-bit grey", argb.convertToFormat(QImage::Format_Grayscale16)},
        {"16-bit RGBA", argb.convertToFormat(QImage::Format_RGBA64)},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        QByteArray bytes;
        QBuffer out(&bytes);
        out.open(QIODevice::WriteOnly);
        ASSERT_TRUE(k.image.save(&out, "PNG"));
        // Premultiplied pixels lose some colour to rounding under partial alpha, and all of it at
        // alpha 0. The expected picture goes through that form too, so that the comparison below
        // can demand equal values.
        const QImage want = QImage::fromData(bytes, "PNG").convertToFormat(QImage::Format_ARGB32_Premultiplied);
        ASSERT_FALSE(want.isNull());
        // The provider is given the byte array's own memory, so it is released before the array
        // goes out of scope at the end of the round.
        CGDataProviderRef provider =
            CGDataProviderCreateWithData(nullptr, bytes.constData(), size_t(bytes.size()), nullptr);
        CGImageRef image =
            CGImageCreateWithPNGDataProvider(provider, nullptr, false, kCGRenderingIntentDefault);
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(CGImageGetWidth(image), size_t(want.width()));
        ASSERT_EQ(CGImageGetHeight(image), size_t(want.height()));
        for (int y = 0; y < want.height(); ++y)
            for (int x = 0; x < want.width(); ++x)
                ASSERT_EQ(CGImageGetPixelARGB(image, size_t(x), size_t(y)), want.pixelColor(x, y).rgba())
                    << x << "," << y;
        CGImageRelease(image);
        CGDataProviderRelease(provider);
    }
}

TEST(CGContext, GradientsStopAtTheirEndsUnlessExtended) {
    Bitmap b(20, 4);
    const CGFloat colours[] = {0, 0, 0, 1, 1, 1, 1, 1};
    // Two colours of four components each, black and then white. Without a list of locations they
    // lie at the two ends.
    CGGradientRef g = CGGradientCreateWithColorComponents(b.space, colours, nullptr, 2);
    CGContextSetRGBFillColor(b.c, 1, 0, 0, 1);
    CGContextFillRect(b.c, CGRectMake(0, 0, 20, 4));
    CGContextDrawLinearGradient(b.c, g, CGPointMake(5, 0), CGPointMake(15, 0), 0);
    EXPECT_EQ(b.at(2, 1), 0xFF0000u);
    EXPECT_EQ(b.at(18, 1), 0xFF0000u);
    // Pixels are sampled near their centres: column 5 is at 5.5, a twentieth of the way, about
    // 0x0D, and column 10 is at 10.5, about 0x8C. The tolerances allow for that.
    EXPECT_TRUE(Near(b.at(5, 1), 0x060606, 12));
    EXPECT_TRUE(Near(b.at(10, 1), 0x808080, 16));
    CGContextDrawLinearGradient(b.c, g, CGPointMake(5, 0), CGPointMake(15, 0),
                                kCGGradientDrawsBeforeStartLocation | kCGGradientDrawsAfterEndLocation);
    EXPECT_EQ(b.at(2, 1), 0x000000u);
    EXPECT_EQ(b.at(18, 1), 0xFFFFFFu);
    // An odd size puts the centre 10.5 in the middle of pixel 10. The corner pixel is about 14
    // away, well beyond the radius of 8.
    Bitmap r(21, 21);
    CGContextSetRGBFillColor(r.c, 1, 0, 0, 1);
    CGContextFillRect(r.c, CGRectMake(0, 0, 21, 21));
    CGContextDrawRadialGradient(r.c, g, CGPointMake(10.5, 10.5), 0, CGPointMake(10.5, 10.5), 8, 0);
    EXPECT_TRUE(Near(r.at(10, 10), 0x000000, 40));
    EXPECT_EQ(r.at(0, 0), 0xFF0000u);  // outside the end circle
    CGGradientRelease(g);
}

// Global because the release callback is a plain function; the test using it sets it to 0 first.
int gReleased = 0;

// One input and four outputs, as the function's creation below declares: an opaque grey as light
// as the position along the axis.
void Ramp(void*, const CGFloat* in, CGFloat* out) {
    out[0] = out[1] = out[2] = in[0];
    out[3] = 1;
}

// Adds the number its argument points to instead of counting calls, so the total also shows that
// the right pointer was handed back.
void Released(void* info) { gReleased += *static_cast<int*>(info); }

TEST(CGContext, ShadingsSampleTheirFunctionAndReleaseIt) {
    int weight = 1;
    gReleased = 0;
    const CGFunctionCallbacks callbacks{0, Ramp, Released};
    CGFunctionRef f = CGFunctionCreate(&weight, 1, nullptr, 4, nullptr, &callbacks);
    Bitmap b(20, 2);
    CGShadingRef s = CGShadingCreateAxial(b.space, CGPointMake(0, 0), CGPointMake(20, 0), f, true,
                                          true);
    // Gives up the test's own reference. The shading must keep the function alive, since it is
    // still to be sampled when drawn.
    CGFunctionRelease(f);
    EXPECT_EQ(gReleased, 0);  // the shading holds it
    CGContextDrawShading(b.c, s);
    // Column 1 is sampled at 1.5 of 20, about 0x13, and column 18 at 18.5, about 0xEC; the limits
    // leave some room on either side.
    EXPECT_LT(b.at(1, 0) & 0xFF, 0x20u);
    EXPECT_GT(b.at(18, 0) & 0xFF, 0xD0u);
    CGShadingRelease(s);
    // The shading held the last reference, so the callback has run exactly once by now.
    EXPECT_EQ(gReleased, 1);
}

TEST(CGContext, AlphaBlendModesAndClearing) {
    Bitmap b;
    CGContextSetRGBFillColor(b.c, 0, 0, 0, 1);
    CGContextFillRect(b.c, CGRectMake(0, 0, 10, 10));
    CGContextSetAlpha(b.c, 0.5);
    CGContextSetRGBFillColor(b.c, 1, 1, 1, 1);
    CGContextFillRect(b.c, CGRectMake(0, 0, 5, 10));
    // Half of white over black: the context's alpha multiplies that of the colour.
    EXPECT_TRUE(Near(b.at(1, 1), 0x808080));
    CGContextSetAlpha(b.c, 1);
    CGContextSetBlendMode(b.c, kCGBlendModeCopy);
    CGContextSetRGBFillColor(b.c, 0, 0, 1, 0.0);
    // A context with alpha keeps what copy writes, transparent included.
    std::vector<UInt32> argb(4, 0xFFFFFFFFu);
    CGContextRef a = CGBitmapContextCreate(argb.data(), 2, 2, 8, 8, b.space,
                                           kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little);
    // Clears the left column only. In a context with alpha that means zero in all four channels,
    // and the word beside it stays as it was.
    CGContextClearRect(a, CGRectMake(0, 0, 1, 2));
    EXPECT_EQ(argb[0], 0u);
    EXPECT_EQ(argb[1], 0xFFFFFFFFu);
    CGContextRelease(a);
    // Refused although the row size is right for it: two pixels of four 16-bit samples take 16
    // bytes.
    EXPECT_EQ(CGBitmapContextCreate(nullptr, 2, 2, 16, 16, b.space, kCGImageAlphaLast), nullptr);
}

TEST(CGGeometry, TransformsAndRectangles) {
    // The first transform applies first: (1, 1) is scaled to (2, 3) and then moved to (3, 4). The
    // other order would give (4, 6).
    const CGAffineTransform t = CGAffineTransformConcat(CGAffineTransformMakeScale(2, 3),
                                                        CGAffineTransformMakeTranslation(1, 1));
    const CGPoint p = CGPointApplyAffineTransform(CGPointMake(1, 1), t);
    EXPECT_EQ(p.x, 3);
    EXPECT_EQ(p.y, 4);
    const CGPoint back = CGPointApplyAffineTransform(p, CGAffineTransformInvert(t));
    EXPECT_NEAR(back.x, 1, 1e-12);
    EXPECT_NEAR(back.y, 1, 1e-12);
    const CGPoint r = CGPointApplyAffineTransform(CGPointMake(1, 0),
                                                  CGAffineTransformMakeRotation(M_PI / 2));
    EXPECT_NEAR(r.x, 0, 1e-12);
    EXPECT_NEAR(r.y, 1, 1e-12);
    const CGRect in = CGRectInset(CGRectMake(0, 0, 10, 4), 1, 1);
    EXPECT_EQ(in.size.width, 8);
    // The rectangle is 8 by 2; taking 3 from every side leaves a height of -4, which must count as
    // empty and not as a rectangle turned over.
    EXPECT_TRUE(CGRectIsEmpty(CGRectInset(in, 3, 3)));
    // Negative sizes extend left and down from the corner, so the same area starts at (3, 3).
    EXPECT_TRUE(CGRectEqualToRect(CGRectStandardize(CGRectMake(5, 5, -2, -2)),
                                  CGRectMake(3, 3, 2, 2)));
    EXPECT_EQ(CGRectGetMaxX(CGRectUnion(in, CGRectMake(20, 0, 1, 1))), 21);
}

// Shadows: a hard shadow lands where the offset puts it (y up in device pixels, whatever the
// transform), at the colour's alpha over white, under the shape; a blurred one spreads a
// Gaussian of half the blur, so that its edge holds half the shadow.
TEST(CGContext, ShadowsFallBelowWhatIsDrawnWhereTheOffsetAndBlurPutThem) {
    Bitmap b(20, 20);
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    const CGFloat black_half[] = {0, 0, 0, 0.5};
    CGColorRef shade = CGColorCreate(space, black_half);
    CGContextSaveGState(b.c);
    CGContextScaleCTM(b.c, 2, 2);  // the offset is not scaled
    // Three right and two down, in device pixels. If the scale applied, the shadow would reach
    // columns 10 to 15 and rows 14 to 19, and pixel (13, 17), checked below, would be dark.
    CGContextSetShadowWithColor(b.c, CGSizeMake(3, -2), 0, shade);
    CGContextSetRGBFillColor(b.c, 1, 0, 0, 1);
    CGContextFillRect(b.c, CGRectMake(2, 2, 3, 3));  // device columns 4-9, rows 10-15
    CGContextRestoreGState(b.c);
    EXPECT_EQ(b.at(4, 10), 0xFF0000u);
    EXPECT_EQ(b.at(9, 15), 0xFF0000u);
    // The shadow: columns 7-12, rows 12-17, white half covered by black.
    EXPECT_TRUE(Near(b.at(12, 17), 0x7F7F7F, 1)) << std::hex << b.at(12, 17);
    EXPECT_TRUE(Near(b.at(10, 12), 0x7F7F7F, 1));
    EXPECT_EQ(b.at(13, 17), 0xFFFFFFu);
    EXPECT_EQ(b.at(12, 18), 0xFFFFFFu);
    EXPECT_EQ(b.at(6, 16), 0xFFFFFFu);
    // The state restored draws without one.
    CGContextFillRect(b.c, CGRectMake(15, 15, 2, 2));
    EXPECT_EQ(b.at(17, 2), 0xFFFFFFu);
    EXPECT_EQ(b.at(16, 6), 0xFFFFFFu);

    Bitmap wide(60, 20);
    CGContextSetShadowWithColor(wide.c, CGSizeMake(0, 0), 4, shade);
    CGContextSetRGBFillColor(wide.c, 0, 0, 1, 1);
    // The bar fills the whole height, so at row 10 its ends are ten pixels, five deviations, away
    // and only the sideways fall of the shadow matters.
    CGContextFillRect(wide.c, CGRectMake(20, 0, 20, 20));
    EXPECT_EQ(wide.at(30, 10), 0x0000FFu);
    // Beside the edge the shadow holds its integral from there outwards: for a Gaussian of
    // deviation 2, 0.5 × (1 - Φ((x + 0.5) / 2)) at x whole pixels away.
    auto expected = [](int away) {
        // The normal distribution written with erfc. Next to the edge, z is 0.25 and phi about
        // 0.599, so the shadow's alpha is about 0.2 and the grey 204. The multiplication copies
        // that byte into all three channels.
        const double phi = 0.5 * std::erfc(-(away + 0.5) / (2 * std::sqrt(2.0)));
        const double a = 0.5 * (1 - phi);
        return UInt32(std::lround(255 * (1 - a))) * 0x010101u;
    };
    for (int away : {0, 1, 3})
        EXPECT_TRUE(Near(wide.at(19 - away, 10), expected(away), 3))
            << away << ": " << std::hex << wide.at(19 - away, 10) << " vs " << expected(away);
    // Over seven deviations from the edge, where nothing of the shadow is left after rounding.
    EXPECT_EQ(wide.at(5, 10), 0xFFFFFFu);
    CGColorRelease(shade);
    CGColorSpaceRelease(space);
}

// A picture keeps the pixels it was made of, even when its memory or its context changes after.
TEST(CGContext, ImagesOwnTheirPixels) {
    std::vector<UInt32> px(4, 0xFF00FF00u);
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    CGDataProviderRef data = CGDataProviderCreateWithData(nullptr, px.data(), 16, nullptr);
    CGImageRef image = CGImageCreate(2, 2, 8, 32, 8, space,
                                     kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little,
                                     data, nullptr, false, kCGRenderingIntentDefault);
    CGDataProviderRelease(data);
    // The provider has been released and the memory now holds red; the image must still give the
    // green it was made from.
    std::fill(px.begin(), px.end(), 0xFFFF0000u);
    EXPECT_EQ(CGImageGetPixelARGB(image, 0, 0), 0xFF00FF00u);
    CGImageRelease(image);
    // Without memory from the caller the context makes its own, so the snapshot is the way its
    // pixels are read here.
    CGContextRef c = CGBitmapContextCreate(
        nullptr, 2, 2, 8, 8, space, kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little);
    CGContextSetRGBFillColor(c, 0, 0, 1, 1);
    CGContextFillRect(c, CGRectMake(0, 0, 2, 2));
    CGImageRef shot = CGBitmapContextCreateImage(c);
    // Drawn after the snapshot, over the same pixels: the picture taken before must stay blue.
    CGContextSetRGBFillColor(c, 1, 0, 0, 1);
    CGContextFillRect(c, CGRectMake(0, 0, 2, 2));
    EXPECT_EQ(CGImageGetPixelARGB(shot, 1, 1), 0xFF0000FFu);
    CGImageRelease(shot);
    CGContextRelease(c);
    CGColorSpaceRelease(space);
}

}  // namespace
