#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "core/KVStringUTF8.h"
#include "framework/items/ItemFactory.h"
#include "framework/mac/MacColorWheel.h"
#include "framework/mac/MacPalette.h"
#include "platform/events/EventTestSupport.h"
#include "tests/support/platform/TempFolder.h"
#include "tests/framework/FrameworkTestServices.h"

using namespace Vexlo::Lumivar::Framework;

namespace {

// A wheel filling a free palette of 100 x 100 at (100, 50).
const char kLayout[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<lumivar-ui>
  <palette x="100" y="50" width="100" height="100" caption="Wheel" visible="true">
    <colorwheel data-source="wheel-test-colour" pen-red="255"/>
  </palette>
</lumivar-ui>
)";

UInt32 Hue(UInt32 c) { return c >> 24; }
UInt32 Saturation(UInt32 c) { return (c >> 16) & 0xFF; }
UInt32 Lightness(UInt32 c) { return (c >> 8) & 0xFF; }

class ColorWheels : public EventsFixture {
protected:
    void SetUp() override {
        EventsFixture::SetUp();
        FrameworkServices s = framework_services();
        s.main_screen = [](bool) { return ::Rect{0, 0, 768, 1024}; };
        // A conversion that shows each channel: hue in red, saturation in green, lightness in
        // blue.
        s.hsl_to_rgb = [](UInt32 c) { return c >> 8; };
        install_framework_services(&s);
        FrameworkTestServices::layoutFolder = folder_.path();
        const std::string path = folder_ / "Wheel.xml";
        FILE* f = std::fopen(path.c_str(), "w");
        std::fputs(kLayout, f);
        std::fclose(f);
        ASSERT_TRUE(ItemFactory::instance()->load(TKVStringUTF8(path), true));
        palette = dynamic_cast<Mac::Palette*>(ItemFactory::instance()->roots().front());
        ASSERT_TRUE(palette);
        wheel = dynamic_cast<Mac::ColorWheel*>(palette->getChildren().front());
        ASSERT_TRUE(wheel);
        Pump();
    }
    void TearDown() override {
        ItemFactory::finalize();
        EventsFixture::TearDown();
    }
    static void Pump() {
        EventRecord e;
        while (GetNextEvent(everyEvent, &e)) {
        }
    }

    // Hue 32, half saturation, lightness 100.
    DataSource<unsigned long> colour_{"wheel-test-colour", 0x20806400ul, false};
    FrameworkTestServices services_;
    TestTempFolder folder_;
    Mac::Palette* palette = nullptr;
    Mac::ColorWheel* wheel = nullptr;
};

}  // namespace

TEST_F(ColorWheels, ThePressesOnTheRingPickTheHueKeepingTheRest) {
    EXPECT_EQ(wheel->getOuterRadius(), 48);
    EXPECT_EQ(wheel->getInnerRadius(), 28);
    EXPECT_EQ(wheel->getCurrentColor(), 0x20806400u);
    struct Case {
        int x, y;
        UInt32 hue;
    };
    for (const Case& c : {Case{50, 95, 0}, Case{5, 50, 64}, Case{50, 5, 128}}) {
        EXPECT_TRUE(wheel->MouseDown(c.x, c.y));
        EXPECT_EQ(Hue(UInt32(colour_.getValue())), c.hue) << c.x << "," << c.y;
        EXPECT_EQ(Saturation(UInt32(colour_.getValue())), 0x80u);
        EXPECT_EQ(Lightness(UInt32(colour_.getValue())), 100u);
        wheel->MouseUp();
    }
    // On the ring's edges is off it, and the centre row below the triangle is off both.
    EXPECT_FALSE(wheel->MouseDown(50, 50 + 28));
    EXPECT_FALSE(wheel->MouseDown(50, 50 + 48));
    EXPECT_FALSE(wheel->MouseDrag(60, 60));

    // A hue drag follows the angle outside the ring and across the centre.
    EXPECT_TRUE(wheel->MouseDown(50, 95));
    EXPECT_TRUE(wheel->MouseDrag(0, 50));
    EXPECT_EQ(Hue(UInt32(colour_.getValue())), 64u);
    EXPECT_TRUE(wheel->MouseDrag(50, 49));
    EXPECT_EQ(Hue(UInt32(colour_.getValue())), 128u);
    EXPECT_TRUE(wheel->MouseUp());

    // A click in the window is moved up and left by the marker's radius.
    colour_ = 0x20806400ul;
    Click(::Point{short(50 + 97), short(100 + 52)});
    Pump();
    EXPECT_EQ(Hue(UInt32(colour_.getValue())), 0u);
    EXPECT_FALSE(wheel->isTracking());
}

TEST_F(ColorWheels, TheTrianglePicksSaturationAndLightnessAndClampsDrags) {
    const auto tip = wheel->getTip(), upper = wheel->getUpperLeft(), lower = wheel->getLowerLeft();
    EXPECT_FLOAT_EQ(tip.x, 76);
    EXPECT_FLOAT_EQ(tip.y, 50);
    EXPECT_EQ(wheel->GetTriangleHSVAtPosition(upper.x, upper.y), 0x2000FF00u);  // white
    EXPECT_EQ(wheel->GetTriangleHSVAtPosition(lower.x, lower.y), 0x20000000u);  // black
    EXPECT_EQ(wheel->GetTriangleHSVAtPosition(tip.x, tip.y), 0x20FF8000u);     // the hue
    // Rows of no width and points beyond the edges give bytes at the ends, not wrapped ones.
    double u = -1, v = -1;
    wheel->MapXYToTriangle(upper.x + 5, upper.y, u, v);
    EXPECT_EQ(u, 0);
    wheel->MapXYToTriangle(1000, 50, u, v);
    EXPECT_EQ(u, 1);
    EXPECT_EQ(Saturation(wheel->GetTriangleHSVAtPosition(1000, 50)), 255u);
    EXPECT_EQ(Lightness(wheel->GetTriangleHSVAtPosition(40, -1000)), 255u);
    EXPECT_EQ(Lightness(wheel->GetTriangleHSVAtPosition(40, 1000)), 0u);

    EXPECT_TRUE(wheel->MouseDown(50, 50));
    EXPECT_EQ(Hue(UInt32(colour_.getValue())), 0x20u);
    // Far right of the tip: the tip; above the triangle: onto its upper edge.
    EXPECT_TRUE(wheel->MouseDrag(200, 50));
    EXPECT_EQ(colour_.getValue(), 0x20FF8000ul);
    EXPECT_TRUE(wheel->MouseDrag(60, 0));
    const float edgeY = 50 - float((76 - 60) * std::tan(0.5235987755982988));
    EXPECT_EQ(UInt32(colour_.getValue()), wheel->GetTriangleHSVAtPosition(60, edgeY));
    wheel->MouseUp();
}

TEST_F(ColorWheels, RebuildsTheTriangleForANewHueAndEverythingForANewSize) {
    const int rings = wheel->getRingRenders(), triangles = wheel->getTriangleRenders();
    EXPECT_GE(rings, 1);
    colour_ = 0x20106400ul;  // saturation alone
    EXPECT_EQ(wheel->getTriangleRenders(), triangles);
    colour_ = 0x60106400ul;  // a new hue
    EXPECT_EQ(wheel->getTriangleRenders(), triangles + 1);
    EXPECT_EQ(wheel->getRingRenders(), rings);
    // A source of another type is not followed.
    DataSource<long> other{"wheel-test-other", 5, false};
    wheel->onSourceChanged(&other);
    EXPECT_EQ(wheel->getCurrentColor(), 0x60106400u);
    palette->moveAndSize(100, 50, 120, 120);
    wheel->onParentSizeChanged();
    EXPECT_EQ(wheel->getRingRenders(), rings + 1);
    EXPECT_EQ(wheel->getOuterRadius(), 58);
}

TEST_F(ColorWheels, ShowInTheirWindowAndFollowTheirSource) {
    auto pixel = [&](size_t x, size_t y) {
        CGImageRef image = CreateWindowContentImage(palette->getWindowRef());
        const UInt32 p = image ? CGImageGetPixelARGB(image, x, y) & 0xFFFFFF : 0;
        if (image) CGImageRelease(image);
        return p;
    };
    // The ring's left shows hue 64 at full saturation and half lightness, the triangle's left
    // the current hue, in the window's own coordinates (the marker's radius on from the
    // wheel's).
    const auto lower = wheel->getLowerLeft();
    const double x = lower.x + 4, y = wheel->getTip().y;
    const size_t atX = size_t(x) + 2, atY = size_t(y) + 2;
    const UInt32 ring = pixel(5 + 2, 50 + 2);
    EXPECT_NEAR(double(ring >> 16), 64, 3);
    EXPECT_EQ(ring & 0xFFFF, 0xFF80u);
    const UInt32 before = pixel(atX, atY);
    EXPECT_EQ(before >> 16, 0x20u);
    // A new hue in the source shows once the window is updated.
    colour_ = 0xA0806400ul;
    Pump();
    const UInt32 after = pixel(atX, atY);
    EXPECT_NE(after, before);
    EXPECT_EQ(after >> 16, 0xA0u);
}
