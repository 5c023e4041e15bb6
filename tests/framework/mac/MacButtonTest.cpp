#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/KVStringUTF8.h"
#include "framework/items/ItemFactory.h"
#include "framework/mac/MacButton.h"
#include "framework/mac/MacPalette.h"
#include "framework/mac/TextMetrics.h"
#include "platform/ui/Appearance.h"
#include "platform/events/EventTestSupport.h"
#include "tests/support/platform/TempFolder.h"
#include "platform/ui/Controls.h"
#include "tests/framework/FrameworkTestServices.h"
#include "tests/framework/mac/TestPictures.h"

using namespace Vexlo::Lumivar::Framework;

namespace {

// Every event of the buttons it is registered with, in order, as letters: c click, d double
// click, h click-and-hold, g drag.
struct Heard : EventResponder {
    Heard() : EventResponder("mac-button-test") {}
    void onClick(const IEventSender*, const IEventArguments*) override { said += 'c'; }
    void onDoubleClick(const IEventSender*, const IEventArguments*) override { said += 'd'; }
    void onClickAndHold(const IEventSender*, const IEventArguments*) override { said += 'h'; }
    void onDrag(const IEventSender*, const IEventArguments*) override { said += 'g'; }
    std::string said;
};

// A free palette at (100, 50) of 300 x 120 on a screen whose top-left is (0, 0): iconic, push,
// bevel and thumbnail buttons, and a coloured pane.
const char kLayout[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<lumivar-ui>
  <palette x="100" y="50" width="300" height="120" caption="Buttons" visible="true">
    <button x="10" y="10" width="60" height="40" image-button-type="iconic no-background"
            hold-time="500" interval-time="100"/>
    <button x="80" y="10" width="60" height="40" image-button-type="iconic no-background"
            behaviour="drag-drop"/>
    <button x="150" y="10" width="80" height="30" image-button-type="pushbutton" caption="Push"/>
    <button x="240" y="10" width="40" height="40" image-file="red.png"/>
    <button x="10" y="60" width="40" height="40" image-button-type="iconic no-background"/>
    <button x="80" y="60" width="40" height="40" image-button-type="iconic no-background"
            mac-bg-color="0000FF"/>
  </palette>
</lumivar-ui>
)";

class MacButtons : public EventsFixture {
protected:
    void SetUp() override {
        EventsFixture::SetUp();
        FrameworkServices s = framework_services();
        TestPictures::add(s);
        s.main_screen = [](bool) { return ::Rect{0, 0, 768, 1024}; };
        install_framework_services(&s);
        FrameworkTestServices::layoutFolder = folder_.path();
        const std::string path = folder_ / "Buttons.xml";
        FILE* f = std::fopen(path.c_str(), "w");
        std::fputs(kLayout, f);
        std::fclose(f);
        ASSERT_TRUE(ItemFactory::instance()->load(TKVStringUTF8(path), true));
        palette = dynamic_cast<Mac::Palette*>(ItemFactory::instance()->roots().front());
        ASSERT_TRUE(palette);
        for (IFrameworkObject* child : palette->getChildren()) {
            auto* b = dynamic_cast<Mac::Button*>(child);
            ASSERT_TRUE(b);
            buttons.push_back(b);
            b->clickEvent()->registerForEvent(&heard);
            b->doubleClickEvent()->registerForEvent(&heard);
            b->clickAndHoldEvent()->registerForEvent(&heard);
            b->dragEvent()->registerForEvent(&heard);
        }
        ASSERT_EQ(buttons.size(), 6u);
        Pump();
    }
    void TearDown() override {
        ItemFactory::finalize();
        EventsFixture::TearDown();
    }
    // Runs every input and update waiting.
    static void Pump() {
        EventRecord e;
        while (GetNextEvent(everyEvent, &e)) {
        }
    }
    // A point of the palette's content as a global one.
    static ::Point At(short h, short v) { return ::Point{short(50 + v), short(100 + h)}; }
    static void Press(::Point p, UInt32 kind) {
        Mouse(kind, p.h, p.v);
        Pump();
    }
    UInt32 PixelAt(short h, short v) const {
        CGImageRef image = CreateWindowContentImage(palette->getWindowRef());
        const UInt32 pixel = CGImageGetPixelARGB(image, size_t(h), size_t(v)) & 0xFFFFFF;
        CGImageRelease(image);
        return pixel;
    }

    FrameworkTestServices services_;
    TestTempFolder folder_;
    Heard heard;
    Mac::Palette* palette = nullptr;
    std::vector<Mac::Button*> buttons;
};

bool Near(UInt32 pixel, UInt32 rgb) {
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int((pixel >> shift) & 0xFF) - int((rgb >> shift) & 0xFF)) > 2) return false;
    return true;
}

}  // namespace

TEST_F(MacButtons, StylesMakeTheirControlsInThePaletteWindow) {
    WindowRef w = palette->getWindowRef();
    ASSERT_TRUE(w);
    for (Mac::Button* b : buttons) {
        ASSERT_TRUE(b->getControlRef());
        EXPECT_EQ(GetControlOwner(b->getControlRef()), w);
        EXPECT_EQ(GetControlReference(b->getControlRef()), long(reinterpret_cast<intptr_t>(b)));
    }
    const ::Rect& first = buttons[0]->getControlRect();
    EXPECT_EQ(first.left, 10);
    EXPECT_EQ(first.top, 10);
    EXPECT_EQ(first.right, 70);
    EXPECT_EQ(first.bottom, 50);
    // Iconic panes track the mouse over their rectangle; push and bevel buttons need not.
    EXPECT_TRUE(buttons[0]->getTrackingRegion());
    EXPECT_FALSE(buttons[2]->getTrackingRegion());
    EXPECT_EQ(buttons[2]->getStyle(), Button::kPushButton);
    EXPECT_EQ(buttons[3]->getStyle(), Button::kBevelWithPicture);
    // The pane with a background colour paints it: the low byte is red.
    EXPECT_EQ(PixelAt(100, 80), 0xFF0000u);
    // A pane with nothing to draw leaves the window's background as it is.
    EXPECT_EQ(PixelAt(30, 80), PixelAt(5, 105));
}

TEST_F(MacButtons, PushAndBevelButtonsClickOnAReleaseOverThem) {
    Click(At(190, 25));
    Pump();
    EXPECT_EQ(heard.said, "c");
    Click(At(260, 30));
    Pump();
    EXPECT_EQ(heard.said, "cc");
    // Pressed on the push button, released beside it: no click.
    Click(At(190, 25), {At(190, 100)});
    Pump();
    EXPECT_EQ(heard.said, "cc");
}

TEST_F(MacButtons, ABevelButtonLetsItsPictureGo) {
    Mac::Button* bevel = buttons[3];
    Pump();
    EXPECT_EQ(PixelAt(260, 30), 0xFF0000u);
    // The picture gone, the control draws without it.
    bevel->setPicture(nullptr);
    Pump();
    EXPECT_NE(PixelAt(260, 30), 0xFF0000u);
}

TEST_F(MacButtons, HoldingFiresAtTheHoldTimeThenAtTheIntervalAndTheReleaseIsNoClick) {
    Press(At(30, 30), kEventMouseDown);
    EXPECT_TRUE(buttons[0]->isHoldTimerRunning());
    Delay(29, nullptr);  // 500 ms is 30 ticks
    EXPECT_EQ(heard.said, "");
    Delay(1, nullptr);
    EXPECT_EQ(heard.said, "h");
    Delay(5, nullptr);  // 100 ms is 6 ticks
    EXPECT_EQ(heard.said, "h");
    Delay(1, nullptr);
    EXPECT_EQ(heard.said, "hh");
    Delay(6, nullptr);
    EXPECT_EQ(heard.said, "hhh");
    Press(At(30, 30), kEventMouseUp);
    EXPECT_EQ(heard.said, "hhh");
    EXPECT_FALSE(buttons[0]->isHoldTimerRunning());
    Delay(60, nullptr);
    EXPECT_EQ(heard.said, "hhh");
    // A quick press and release of the same button is a click again.
    Delay(60, nullptr);
    Click(At(30, 30));
    Pump();
    EXPECT_EQ(heard.said, "hhhc");
}

TEST_F(MacButtons, ADragStartsTenPixelsFromThePressAndNotBefore) {
    Press(At(100, 30), kEventMouseDown);
    Press(At(109, 30), kEventMouseDragged);
    Press(At(100, 21), kEventMouseDragged);
    EXPECT_EQ(heard.said, "");
    Press(At(100, 40), kEventMouseDragged);
    EXPECT_EQ(heard.said, "g");
    Press(At(120, 45), kEventMouseDragged);
    Press(At(100, 30), kEventMouseUp);
    // One drag, and its release is no click.
    EXPECT_EQ(heard.said, "g");
    // A button that does not drag takes the same moves as a click.
    Delay(60, nullptr);
    Click(At(30, 30), {At(40, 30), At(30, 30)});
    Pump();
    EXPECT_EQ(heard.said, "gc");
}

TEST_F(MacButtons, ASecondQuickPressIsADoubleClickAndItsReleaseAClick) {
    Click(At(30, 80));
    Pump();
    EXPECT_EQ(heard.said, "c");
    Click(At(31, 80));
    Pump();
    EXPECT_EQ(heard.said, "cdc");
    // Long after, a press is single again.
    Delay(GetDblTime() + 1, nullptr);
    Click(At(30, 80));
    Pump();
    EXPECT_EQ(heard.said, "cdcc");
}

TEST_F(MacButtons, ThumbnailsShowTheOverAndDownOutlines) {
    Mac::Button* thumb = buttons[4];
    NativePicture* red = load_picture(L"red.png", 0);
    thumb->setupImageListThumbnail();
    thumb->setPicture(red);
    free_picture(red);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(thumb->getOutline(i));
    Pump();
    // The top edge's middle, and the middle of the pane.
    const short h = 30, top = 60, middle = 80;
    const UInt32 up = PixelAt(h, top);
    EXPECT_EQ(PixelAt(h, middle), 0xFF0000u);
    EXPECT_FALSE(Near(up, 0xEE9A00));
    Mouse(kEventMouseMoved, At(h, middle).h, At(h, middle).v);
    Pump();
    EXPECT_EQ(thumb->getState(), Button::kStateOver);
    EXPECT_TRUE(Near(PixelAt(h, top), 0xEE9A00)) << std::hex << PixelAt(h, top);
    Press(At(h, middle), kEventMouseDown);
    EXPECT_EQ(thumb->getState(), Button::kStatePushed);
    EXPECT_TRUE(Near(PixelAt(h, top), 0x6CA6CD)) << std::hex << PixelAt(h, top);
    Press(At(h, middle), kEventMouseUp);
    // A thumbnail stays chosen: leaving keeps the down outline.
    Mouse(kEventMouseMoved, At(200, 100).h, At(200, 100).v);
    Pump();
    EXPECT_EQ(thumb->getState(), Button::kStateDown);
    EXPECT_TRUE(Near(PixelAt(h, top), 0x6CA6CD));
    EXPECT_EQ(PixelAt(h, middle), 0xFF0000u);
    // Chosen no longer, it shows the up outline again.
    thumb->setToggleState(false);
    Pump();
    EXPECT_EQ(PixelAt(h, top), up);
}

TEST_F(MacButtons, AHiddenWindowIsNotInvalidatedAndHidingStopsTheTimer) {
    Press(At(30, 30), kEventMouseDown);
    EXPECT_TRUE(buttons[0]->isHoldTimerRunning());
    buttons[0]->hide();
    EXPECT_FALSE(buttons[0]->isHoldTimerRunning());
    EXPECT_FALSE(IsControlVisible(buttons[0]->getControlRef()));
    Delay(60, nullptr);
    EXPECT_EQ(heard.said, "");
    HideWindow(palette->getWindowRef());
    ::Rect all;
    ValidWindowRect(palette->getWindowRef(), GetWindowPortBounds(palette->getWindowRef(), &all));
    RgnHandle update = NewRgn();
    buttons[5]->invalidate();
    GetWindowRegion(palette->getWindowRef(), kWindowUpdateRgn, update);
    EXPECT_TRUE(EmptyRgn(update));
    DisposeRgn(update);
}

TEST_F(MacButtons, CaptionsAreMeasuredWithTheNormalHeightBeside) {
    SInt32 normal = 0;
    GetThemeMetric(kThemeMetricPushButtonHeight, &normal);
    ASSERT_GT(normal, 0);
    Mac::Button* push = buttons[2];
    const Vexlo::Lumivar::Framework::Size size = push->measureCaption();
    EXPECT_EQ(size.height, normal);
    EXPECT_GT(size.width, normal);
    EXPECT_EQ(size.width - normal, Mac::TextMetrics::measureString(L"Push").width);
    EXPECT_EQ(push->getDefaultNormalWidth(), long(3.5 * normal));
    push->setTextAlignment(TextAlignment::kFit);
    EXPECT_GE(push->measureCaption().width, long(3.5 * normal));
}
