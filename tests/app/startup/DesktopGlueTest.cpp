/*
 * Checks the small desktop helpers: gradient colours worked out from one colour, script calls that
 * refuse, the quit request and bitmaps redrawn in a chosen alpha layout. The quit test works
 * through global flags and installed callbacks, which must be set before the request and taken out
 * afterwards so that later tests do not meet them.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/startup/DesktopGlue.h"
#include "app/startup/MainLoop.h"
#include "app/startup/QuitCheck.h"
#include "platform/system/PlatformApp.h"
#include "tests/support/platform/QuitRequests.h"

namespace {

TEST(DesktopGlue, TheDropDownGradientsColoursComeFromOneColour) {
    // A red: lighter and less saturated at one end, a little darker and more saturated at the other.
    DropDownColours c = drop_down_gradient_colours(0.8, 0.2, 0.2);
    EXPECT_NEAR(c.light[0], 1.0, 1e-6);    // brightness 0.8 + 0.3, held at 1
    // Saturation starts as (0.8 - 0.2) / 0.8 = 0.75 and drops to 0.63, so green is 1.0 * (1 -
    // 0.63) = 0.37.
    EXPECT_NEAR(c.light[1], 1.0 - 0.63, 1e-6);  // saturation 0.75 - 0.12
    EXPECT_NEAR(c.dark[0], 0.755, 1e-6);    // brightness 0.8 - 0.045
    // Here saturation rises by 0.12 to 0.87, giving 0.755 * 0.13, about 0.098.
    EXPECT_NEAR(c.dark[1], 0.755 * (1 - 0.87), 1e-6);
    EXPECT_EQ(c.light[3], 1);
    EXPECT_EQ(c.dark[3], 1);
    // A grey (saturation 0.04 or less) stays grey at both ends.
    c = drop_down_gradient_colours(0.5, 0.49, 0.49);
    // Saturation is 0.01 / 0.5 = 0.02, under the limit; adding 0.12 as above would tint the grey.
    EXPECT_EQ(c.dark[0], c.dark[1]);
    EXPECT_EQ(c.dark[1], c.dark[2]);
    EXPECT_NEAR(c.dark[0], 0.455, 1e-6);
}

TEST(DesktopGlue, NoScriptRunsAndTheResultIsLeftAsItWas) {
    std::string result = "kept";
    EXPECT_EQ(SimpleRunAppleScript("return \"ab\"", &result), -50);
    EXPECT_EQ(result, "kept");
    // A null result pointer must be accepted, as there is nothing to write.
    EXPECT_EQ(LowRunAppleScript("", nullptr), -50);
    EXPECT_NE(InitializeAutoreleasePool(), nullptr);
}

TEST(DesktopGlue, ADesktopQuitDuringAMovieIsRefused) {
    // The other services stay null, so the refusal has to come before any of them is called.
    QuitServices q{};
    q.movie_playing = [] { return true; };
    install_quit_services(q);
    gDoneLumivar = were_done = can_quit = 0;
    EXPECT_EQ(ApplicationDelegate::applicationShouldTerminate(), 0);
    EXPECT_FALSE(can_quit);
    EXPECT_FALSE(gDoneLumivar);
    // The same answer reaches the window system's request once the application object is set up.
    initializeNSApplication();
    EXPECT_FALSE(PlatformTestQuitRequest(1));
    EXPECT_FALSE(gDoneLumivar);
    PlatformSetQuitRequestProc(nullptr);
    install_quit_services(QuitServices{});
}

}  // namespace

namespace {

// A 2 x 1 picture: opaque red, then clear.
CGImageRef two_pixels() {
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    CGContextRef c = CGBitmapContextCreate(nullptr, 2, 1, 8, 8, space, kCGImageAlphaPremultipliedLast);
    CGColorSpaceRelease(space);
    auto* px = static_cast<UInt8*>(CGBitmapContextGetData(c));
    // Sets the red and alpha bytes of the first pixel; full alpha makes the premultiplied red
    // plain 255.
    px[0] = 255, px[3] = 255;
    CGImageRef image = CGBitmapContextCreateImage(c);
    CGContextRelease(c);
    return image;
}

TEST(DesktopGlue, ImagesAndBitmapsAreRedrawnInTheirLayouts) {
    struct Case {
        UInt32 flags;
        CGBitmapInfo layout;
    } cases[] = {{0, kCGImageAlphaPremultipliedLast},
                 {kNSAlphaFirstBitmapFormat, kCGImageAlphaPremultipliedFirst},
                 {kNSAlphaNonpremultipliedBitmapFormat, kCGImageAlphaLast},
                 {kNSAlphaFirstBitmapFormat | kNSAlphaNonpremultipliedBitmapFormat, kCGImageAlphaFirst}};
    CGImageRef source = two_pixels();
    for (const Case& c : cases) {
        EXPECT_EQ(bitmap_alpha_layout(c.flags), c.layout) << c.flags;
        NSBitmapImageRep rep{source, c.flags};
        CGImageRef out = NSBitmapGetCGImageRef(&rep);
        ASSERT_NE(out, nullptr) << c.flags;
        EXPECT_EQ(CGImageGetWidth(out), 2u);
        EXPECT_EQ(CGImageGetHeight(out), 1u);
        // The caller owns the returned image, so it is released once per case, apart from the
        // source.
        CGImageRelease(out);
    }
    EXPECT_EQ(NSBitmapGetCGImageRef(nullptr), nullptr);
    CGImageRelease(source);
}

}  // namespace
