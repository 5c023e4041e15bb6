/*
 * Loads a palette with one button from a temporary layout, puts a badge on the button and checks
 * the badge's place, picture and clicks through real events and window pixels. The Boolean source
 * "badge-test-shown" ties the parts together: its value chooses the badge's picture and a click on
 * the badge flips it. Services must be installed before the layout loads, and events pumped after
 * a change before pixels are read. The last test builds badges without a host.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "core/KVStringUTF8.h"
#include "framework/controls/Badge.h"
#include "framework/items/ItemFactory.h"
#include "framework/mac/MacButton.h"
#include "framework/mac/MacPalette.h"
#include "platform/events/EventTestSupport.h"
#include "tests/support/platform/TempFolder.h"
#include "platform/ui/Controls.h"
#include "tests/framework/FrameworkTestServices.h"
#include "tests/framework/mac/TestPictures.h"

using namespace Vexlo::Lumivar::Framework;

namespace {

// Flips the badge's source on each click, as the visibility badge's responder does.
struct Flip : EventResponder {
    // The name given to the base is the one the badge's "event-responder:" text refers to.
    explicit Flip(DataSource<bool>* source) : EventResponder("badge-test-flip"), shown(source) {}
    void onClick(const IEventSender*, const IEventArguments*) override {
        ++clicks;
        *shown = !shown->getValue();
    }
    DataSource<bool>* shown;
    // Counted apart from the source, since two flips from one press would restore the value and go
    // unnoticed.
    int clicks = 0;
};

// Has no name to be found by, so SetUp registers it directly on the host's click event.
struct HostClicks : EventResponder {
    void onClick(const IEventSender*, const IEventArguments*) override { ++clicks; }
    int clicks = 0;
};

// The palette's origin (100, 50) and the button's span of 10 to 70 both ways are repeated as plain
// numbers in ClickAt and the tests, so they must change together.
const char kLayout[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<lumivar-ui>
  <palette x="100" y="50" width="200" height="100" caption="Badges" visible="true">
    <button x="10" y="10" width="60" height="60" image-button-type="iconic no-background"/>
  </palette>
</lumivar-ui>
)";

class Badges : public EventsFixture {
protected:
    // A fatal assertion here keeps the test body from running, which lets the tests use palette,
    // host and badge without checking them.
    void SetUp() override {
        EventsFixture::SetUp();
        FrameworkServices s = framework_services();
        TestPictures::add(s);
        s.main_screen = [](bool) { return ::Rect{0, 0, 768, 1024}; };
        install_framework_services(&s);
        // The layouts' folder has a colour in its name, as a random temporary name may: the
        // pictures follow their files' names, not their folders'.
        const std::string layouts = folder_ / "red";
        ASSERT_EQ(::mkdir(layouts.c_str(), 0700), 0);
        FrameworkTestServices::layoutFolder = layouts;
        const std::string path = layouts + "/Badges.xml";
        FILE* f = std::fopen(path.c_str(), "w");
        ASSERT_TRUE(f) << path;
        // The result is kept rather than asserted at once, so that the file is closed even when
        // writing fails.
        const bool written = std::fputs(kLayout, f) >= 0;
        ASSERT_TRUE(std::fclose(f) == 0 && written) << path;
        ASSERT_TRUE(ItemFactory::instance()->load(TKVStringUTF8(path), true));
        palette = dynamic_cast<Mac::Palette*>(ItemFactory::instance()->roots().front());
        ASSERT_TRUE(palette);
        host = dynamic_cast<Mac::Button*>(palette->getChildren().front());
        ASSERT_TRUE(host);
        host->clickEvent()->registerForEvent(&hostClicks);
        badge = host->addBadge(L"red.png", L"green.png", Button::kAlignTopRight, 40, 0,
                               "event-responder:badge-test-flip", "badge-test-shown", nullptr);
        ASSERT_TRUE(badge);
        // The badge is placed along with its host's bounds, and the pump that follows lets the
        // window draw before a test reads it.
        host->updateBounds();
        Pump();
    }
    void TearDown() override {
        // The items go while the source and responders they refer to still exist, as fixture
        // members are destroyed only after TearDown.
        ItemFactory::finalize();
        EventsFixture::TearDown();
    }
    static void Pump() {
        EventRecord e;
        while (GetNextEvent(everyEvent, &e)) {
        }
    }
    static void ClickAt(short h, short v) {
        // Takes window coordinates and adds the palette's origin; a Point holds v first.
        // ClickAt(67, 13) thus presses at v 63, h 167 on the screen.
        Click(::Point{short(50 + v), short(100 + h)});
        Pump();
    }
    // What a wrong pixel is to be read against: the picture the source chooses, its colour and
    // the file it came from, and the host's place in its window.
    std::string Described() const {
        NativePicture* chosen = badge->getPicture();
        CGImageRef image = TestPictures::image_of(chosen);
        const std::wstring& file =
            shown_.getValue() ? badge->getImagePathText() : badge->getAlternateImagePath();
        const ::Rect& r = host->getControlRect();
        WindowRef window = palette->getWindowRef();
        // A long path is cut off at the buffer's end by snprintf, which costs only the tail of the
        // message.
        char text[256];
        std::snprintf(text, sizeof text,
                      "shown %d, picture %p of colour %06X from %s; host at (%d, %d)-(%d, %d); "
                      "window %s, update %s",
                      int(shown_.getValue()), static_cast<void*>(chosen),
                      image ? unsigned(CGImageGetPixelARGB(image, 10, 10) & 0xFFFFFF) : 0u,
                      w_to_utf8(Object::getImagePath(file)).c_str(), r.left, r.top, r.right,
                      r.bottom, IsWindowVisible(window) ? "shown" : "hidden",
                      update_pending(window) ? "pending" : "drawn");
        return text;
    }
    UInt32 PixelAt(short h, short v) const {
        CGImageRef image = CreateWindowContentImage(palette->getWindowRef());
        // The mask drops alpha, so expected colours are written as plain RGB. The image is a copy
        // owned here and must be released after the read.
        const UInt32 pixel = CGImageGetPixelARGB(image, size_t(h), size_t(v)) & 0xFFFFFF;
        CGImageRelease(image);
        return pixel;
    }

    DataSource<bool> shown_{"badge-test-shown", true, false};
    Flip flip_{&shown_};
    HostClicks hostClicks;
    FrameworkTestServices services_;
    TestTempFolder folder_;
    // Set by SetUp from the loaded items; the tests never delete these three.
    Mac::Palette* palette = nullptr;
    Mac::Button* host = nullptr;
    Badge* badge = nullptr;
};

}  // namespace

TEST_F(Badges, LieOverTheirHostInItsCornerAndShowThePictureTheirSourceChooses) {
    // 40 % of the 60-pixel host, centred on it; hidden and out of the flow.
    EXPECT_EQ(badge->getObjectRect(), Vexlo::Lumivar::Framework::Rect(28, 28, 24, 24));
    EXPECT_FALSE(badge->getVisibility());
    EXPECT_FALSE(badge->isFlowable());
    ASSERT_TRUE(badge->getPicture());
    NativePicture* red = badge->getPicture();
    // The top-right corner of the host shows the badge's red picture.
    EXPECT_EQ(PixelAt(10 + 60 - 3, 10 + 3), 0xFF0000u) << Described();
    shown_ = false;
    // Without this the window would still hold the red drawing when the pixel is read.
    Pump();
    EXPECT_NE(badge->getPicture(), red) << Described();
    ASSERT_TRUE(badge->getPicture());
    EXPECT_EQ(PixelAt(10 + 60 - 3, 10 + 3), 0x00FF00u) << Described();
}

TEST_F(Badges, APressOnTheBadgeFiresItsResponderOnceAndNotTheHostsClick) {
    ClickAt(10 + 60 - 3, 10 + 3);
    EXPECT_EQ(flip_.clicks, 1);
    EXPECT_FALSE(shown_.getValue());
    EXPECT_EQ(hostClicks.clicks, 0);
    // Elsewhere on the host the host clicks.
    ClickAt(20, 60);
    // (20, 60) is inside the host but at its lower left, away from the badge.
    EXPECT_EQ(hostClicks.clicks, 1);
    EXPECT_EQ(flip_.clicks, 1);
    // Only the mouse down clicks a badge.
    badge->directDispatch(Button::kDirectUp);
    badge->directDispatch(Button::kDirectClick);
    EXPECT_EQ(flip_.clicks, 1);
}

TEST_F(Badges, KeepTheirSizeWithinRangeAndThePreviousPictureWithoutAnAlternate) {
    auto* other = new Badge(nullptr);
    other->create(L"red.png", L"", Button::kAlignRight, 100, 2, "", nullptr);
    // A size of 100 percent is not accepted and 20 is used instead, while the padding of 2 is
    // kept.
    EXPECT_EQ(other->getPercentWidth(), 20.0f);
    EXPECT_EQ(other->getPadding(), 2);
    other->bindDataSource("badge-test-shown");
    other->setBadgeImage(other->getPicture());
    // The qualified call reads the picture stored by setBadgeImage; the badge's own getPicture
    // chooses one from the source.
    const NativePicture* shownPicture = other->Button::getPicture();
    ASSERT_TRUE(shownPicture);
    shown_ = false;
    EXPECT_EQ(other->getPicture(), nullptr);
    // The source is now false and the alternate path empty, so this passes null, which must leave
    // the stored picture in place.
    other->setBadgeImage(other->getPicture());
    EXPECT_EQ(other->Button::getPicture(), shownPicture);
    delete other;

    auto* negative = new Badge(nullptr);
    negative->create(L"", L"", Button::kAlignRight, -5, 0, "", nullptr);
    EXPECT_EQ(negative->getPercentWidth(), 20.0f);
    // Without a Boolean source there is no picture.
    EXPECT_EQ(negative->getPicture(), nullptr);
    delete negative;
}
