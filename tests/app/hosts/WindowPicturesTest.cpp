/*
 * Checks the helpers that make bitmaps and fade images, then those that hold a window, show or
 * hide it and take its picture. The first test looks at raw bytes and single pixels; the second
 * draws through a view's own draw handler and goes on using the held window after the real one is
 * disposed.
 */
#include <cstdlib>

#include "app/hosts/WindowPictures.h"
#include "platform/events/EventTestSupport.h"
#include "platform/ui/HIView.h"

namespace {

class WindowPictures : public EventsFixture {};

TEST_F(WindowPictures, BitmapsAreClearRGBAAndPicturesFadeByTheOpacity) {
    unsigned char* bytes = nullptr;
    CGContextRef c = CreateBitmapContext(3, 2, &bytes);
    ASSERT_NE(c, nullptr);
    ASSERT_NE(bytes, nullptr);
    // 3 by 2 pixels of 4 bytes make 24, with no padding between rows.
    for (int i = 0; i < 24; ++i) EXPECT_EQ(bytes[i], 0);
    CGContextSetRGBFillColor(c, 1, 0.5, 0, 1);
    CGContextFillRect(c, CGRectMake(0, 0, 1, 1));  // the bottom-left pixel: the last row
    // The last row starts at byte 12, which is 1 row of 3 pixels of 4 bytes. Green 0.5 becomes
    // 127.5, rounded to 128.
    EXPECT_EQ(bytes[12], 255);
    EXPECT_EQ(bytes[13], 128);
    EXPECT_EQ(bytes[15], 255);  // alpha last
    CGImageRef image = CGBitmapContextCreateImage(c);
    CGImageRef faded = CreateWithPremultipliedAlpha(image, 0.5f);
    // Full alpha 255 at half opacity is 127.5, rounded to 128; the clear pixel beside it stays 0.
    EXPECT_EQ(CGImageGetPixelARGB(faded, 0, 1) >> 24, 128u);
    EXPECT_EQ(CGImageGetPixelARGB(faded, 1, 1), 0u);
    CGImageRelease(faded);
    CGImageRelease(image);
    CGContextRelease(c);
    // The pixels belong to the caller and outlive the context, so they are freed after it.
    std::free(bytes);
    EXPECT_EQ(CreateBitmapContext(0, 5, &bytes), nullptr);
    EXPECT_EQ(bytes, nullptr);
    // These sides would need 2^42 bytes, so the request must be refused.
    EXPECT_EQ(CreateBitmapContext(1L << 20, 1L << 20, &bytes), nullptr);
    EXPECT_EQ(CreateWithPremultipliedAlpha(nullptr, 1), nullptr);
}

TEST_F(WindowPictures, AHeldWindowShowsHidesAndIsPicturedAsItsViewsDrawIt) {
    WindowRef w = nullptr;
    // Rect runs top, left, bottom, right: 60 wide and 40 high.
    const Rect r{100, 100, 140, 160};
    ASSERT_EQ(CreateNewWindow(kOverlayWindowClass,
                              kWindowCompositingAttribute | kWindowStandardHandlerAttribute, &r, &w),
              noErr);
    HIObjectRef view = nullptr;
    HIObjectCreate(kHIViewClassID, nullptr, &view);
    HIViewAddSubview(HIViewGetRoot(w), view);
    const HIRect frame = CGRectMake(0, 0, 60, 40);
    HIViewSetFrame(view, &frame);
    const EventTypeSpec draw{kEventClassControl, kEventControlDraw};
    InstallEventHandler(
        GetControlEventTarget(view),
        [](EventHandlerCallRef, EventRef e, void*) -> OSStatus {
            CGContextRef cg = nullptr;
            GetEventParameter(e, kEventParamCGContextRef, typeCGContextRef, nullptr, sizeof cg,
                              nullptr, &cg);
            CGContextSetRGBFillColor(cg, 0, 1, 0, 1);
            // Fills only the left half, so the picture has green at x 10 and stays clear at x 50.
            CGContextFillRect(cg, CGRectMake(0, 0, 30, 40));
            return noErr;
        },
        1, &draw, nullptr, nullptr);
    void* held = NSWindowAttach(w);
    ASSERT_NE(held, nullptr);
    CGImageRef shot = NSWindowGetCGImageRef(held);  // shown and drawn first
    ASSERT_NE(shot, nullptr);
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_EQ(CGImageGetWidth(shot), 60u);
    EXPECT_EQ(CGImageGetPixelARGB(shot, 10, 10), 0xFF00FF00u);
    EXPECT_EQ(CGImageGetPixelARGB(shot, 50, 10) >> 24, 0u);
    CGImageRelease(shot);
    NSWindowHide(held);
    EXPECT_FALSE(IsWindowVisible(w));
    NSWindowShow(held);
    EXPECT_TRUE(IsWindowVisible(w));
    DisposeWindow(w);
    EXPECT_EQ(NSWindowGetCGImageRef(held), nullptr);
    NSWindowShow(held);  // the window gone, nothing happens
    // The held object outlives its window and still has to be released.
    NSWindowRelease(held);
    EXPECT_EQ(NSWindowAttach(nullptr), nullptr);
}

}  // namespace
