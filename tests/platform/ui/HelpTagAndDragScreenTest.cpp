// Screen grabs of a help tag and of a drag's image over a palette, with the drag's input
// injected through the screen window, and files dropped on it by other programs.
#include <cstdio>
#include <vector>

#include "platform/ae/AppleEvents.h"
#include "platform/dnd/Drag.h"
#include "tests/support/platform/TempFolder.h"
#include "platform/ui/HelpTags.h"
#include "tests/platform/ui/ScreenFixture.h"

namespace {

class HelpAndDragScreen : public ScreenFixture {
protected:
    // Drains pending update and activate events before a grab. BeginUpdate and EndUpdate validate
    // the window's update region; without them the same update event would be reported again and
    // the loop would not end.
    static void Settle() {
        EventRecord e;
        while (GetNextEvent(updateMask | activMask, &e))
            if (e.what == updateEvt) {
                BeginUpdate(reinterpret_cast<WindowRef>(e.message));
                EndUpdate(reinterpret_cast<WindowRef>(e.message));
            }
    }
    TestTempFolder folder;
};

constexpr UInt32 kPalette = 0x3050A0, kPaper = 0xFFFFE0;

TEST_F(HelpAndDragScreen, AHelpTagShowsOverAPaletteOnTheScreen) {
    WindowRef palette = FilledWindow(kFloatingWindowClass, Rect{100, 100, 300, 400}, kPalette);
    Settle();
    HMHelpContentRec help;
    help.absHotRect = Rect{120, 120, 140, 200};
    help.content[0].contentType = kHMCFStringContent;
    help.content[0].tagCFString =
        CFStringCreateWithCString(nullptr, "Brush size", kCFStringEncodingUTF8);
    ASSERT_EQ(HMDisplayTag(&help), noErr);
    // The test gives up its own reference before the grab, so help's string field must not be read
    // from here on.
    CFRelease(help.content[0].tagCFString);
    Rect tag;
    ASSERT_TRUE(HMShownTag(nullptr, &tag));
    PumpWindowSystem();
    ScreenPixels p;
    ASSERT_TRUE(GrabScreen(&p));
    // Two pixels in from the corner lies the tag's paper and three pixels left of it still the
    // palette, which ties the reported rectangle to what is on the screen.
    EXPECT_EQ(p.at(tag.left + 2, tag.top + 2), kPaper) << std::hex << p.at(tag.left + 2, tag.top + 2);
    EXPECT_EQ(p.at(tag.left - 3, tag.top + 2), kPalette);
    // The tag's text is drawn in it.
    int ink = 0;
    // Counts pixels whose low byte, blue, is under 0x60. Paper has 0xE0 there and the palette
    // 0xA0, so neither counts and dark text does. The outermost pixel on each side is left out, so
    // a frame cannot pass for text.
    for (short v = tag.top + 1; v < tag.bottom - 1; ++v)
        for (short h = tag.left + 1; h < tag.right - 1; ++h) ink += (p.at(h, v) & 0xFF) < 0x60;
    EXPECT_GT(ink, 10);
    EXPECT_TRUE(GrabScreenToPNG(folder / "help-tag.png"));
    HMHideTag();
    ASSERT_TRUE(GrabScreen(&p));
    EXPECT_EQ(p.at(tag.left + 2, tag.top + 2), kPalette);
    DisposeWindow(palette);
}

// Filled by the pane's handler through its data pointer, so it has to outlive the drag. The flag
// turns true only when both the image's rectangle and the screen's pixels were obtained.
struct Grab {
    Rect image{0, 0, 0, 0};
    ScreenPixels pixels;
    bool grabbed = false;
};

TEST_F(HelpAndDragScreen, ADragsImageFollowsTheMouseOverAPalette) {
    WindowRef palette = FilledWindow(kFloatingWindowClass, Rect{100, 100, 300, 400}, kPalette);
    Settle();
    // The target grabs the screen while the drag moves within it.
    const Rect r{0, 0, 200, 300};
    ControlRef pane = nullptr;
    CreateUserPaneControl(palette, &r, 0, &pane);
    // Tracking is turned on for the pane and for its window; the toolbox sends the pane its drag
    // events only with both.
    SetControlDragTrackingEnabled(pane, true);
    SetAutomaticControlDragTrackingEnabledForWindow(palette, true);
    Grab grab;
    const EventTypeSpec within{kEventClassControl, kEventControlDragWithin};
    InstallEventHandler(
        GetControlEventTarget(pane),
        [](EventHandlerCallRef, EventRef, void* data) -> OSStatus {
            auto* g = static_cast<Grab*>(data);
            // Keeps the first successful grab. If no image is shown yet the flag stays false, no
            // pixels are read, and the next move within the pane tries again.
            if (g->grabbed) return noErr;
            PumpWindowSystem();
            g->grabbed = DragImageShown(&g->image) && GrabScreen(&g->pixels);
            return noErr;
        },
        1, &within, &grab, nullptr);

    // A 20 × 20 red image centred on the mouse, drawn opaque.
    std::vector<UInt32> px(400, 0xFFE02020);
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    // The provider gets no release callback and reads px in place, so the vector must live until
    // the provider and the image are done with it. Each row is 20 × 4 = 80 bytes, the row length
    // given below.
    CGDataProviderRef data = CGDataProviderCreateWithData(nullptr, px.data(), px.size() * 4, nullptr);
    CGImageRef image = CGImageCreate(20, 20, 8, 32, 80, space,
                                     kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little,
                                     data, nullptr, false, kCGRenderingIntentDefault);
    DragRef drag = nullptr;
    NewDrag(&drag);
    AddDragItemFlavor(drag, 1, FOUR_CHAR_CODE("brus"), "b", 1, 0);
    // The offset runs from the mouse to the image's top left corner, so half the size, negated,
    // centres it.
    const HIPoint offset{-10, -10};
    ASSERT_EQ(SetDragImageWithCGImage(drag, image, &offset, kDragOpaqueTranslucency), noErr);
    CGImageRelease(image);
    // Turns the zoom-back animation off, since this drag ends without being accepted.
    ChangeDragBehaviors(drag, 0, kDragBehaviorZoomBackAnimation);

    // The press and then each move through the screen window's input, one at a time.
    ASSERT_TRUE(InjectMouse(kEventMouseDown, 60, 60));  // on the desktop
    // Static because the timer's callback captures nothing and so can convert to a plain function
    // pointer. It is assigned separately, as a static's initialiser would run only once.
    static std::vector<Point> steps;
    // A Point is vertical first: 200 down and 250 across, inside the palette's 100 to 300 by 100
    // to 400. The last entry repeats the place before it and becomes the release.
    steps = {Point{200, 250}, Point{210, 260}, Point{210, 260}};
    EventLoopTimerRef timer = nullptr;
    InstallEventLoopTimer(
        GetMainEventLoop(), 0.02, 0.02,
        [](EventLoopTimerRef, void*) {
            // The timer keeps firing every 0.02 seconds until it is removed, also after the last
            // step.
            if (steps.empty()) return;
            const Point p = steps.front();
            steps.erase(steps.begin());
            // Tested after the erase, so the step that empties the list is sent as mouse up and
            // the ones before it as drags.
            InjectMouse(steps.empty() ? kEventMouseUp : kEventMouseDragged, p.h, p.v);
        },
        nullptr, &timer);
    EventRecord down{mouseDown, 0, TickCount(), Point{60, 60}, 0};
    // The pane's one handler only watches moves and nothing receives the drop, hence this result.
    // The timer feeds the moves while the call runs.
    EXPECT_EQ(TrackDrag(drag, &down, nullptr), dragNotAcceptedErr);
    RemoveEventLoopTimer(timer);
    DisposeDrag(drag);
    CGDataProviderRelease(data);
    CGColorSpaceRelease(space);

    ASSERT_TRUE(grab.grabbed);
    // Entered at the first move, grabbed at the second: the image is there, less its offset.
    EXPECT_EQ(grab.image.left, 260 - 10);
    EXPECT_EQ(grab.image.top, 210 - 10);
    // Ten pixels in from the corner is the image's centre. Drawn opaque, the pixel 0xFFE02020
    // shows as 0xE02020 with nothing of the palette mixed in.
    const UInt32 inside = grab.pixels.at(grab.image.left + 10, grab.image.top + 10);
    EXPECT_EQ(inside, 0xE02020u) << std::hex << inside;
    EXPECT_EQ(grab.pixels.at(grab.image.left - 3, grab.image.top + 10), kPalette);
    EXPECT_TRUE(WritePixelsPNG(grab.pixels, folder / "drag-image.png"));
    EXPECT_FALSE(DragImageShown(nullptr));  // gone with the drag
    DisposeWindow(palette);
}

}  // namespace

namespace {

TEST_F(HelpAndDragScreen, ScreenWindowTakesDroppedLocalFilesOnlyAsAnOpenDocumentsEvent) {
    const std::string path = folder / "dropped.png";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // The file stays empty: a drop needs it to exist, not to hold a picture.
    std::fclose(f);
    // Empties the queue first, so that the counts below come from these drops alone.
    AEFlushQueuedEvents();
    // A web address and a path with no file behind it are both refused, and neither leaves an
    // event queued.
    EXPECT_FALSE(InjectFileDrop(300, 300, "http://example.com/a.png\n"));
    EXPECT_FALSE(InjectFileDrop(300, 300, "file:///no/such/file.png\n"));
    EXPECT_EQ(AECountQueuedEvents(), 0);
    // The line ends in a carriage return and a newline, as in a dropped URI list; the ending must
    // not become part of the file's name.
    EXPECT_TRUE(InjectFileDrop(300, 300, "file://" + path + "\r\n"));
    EXPECT_EQ(AECountQueuedEvents(), 1);
    AEFlushQueuedEvents();
}

}  // namespace
