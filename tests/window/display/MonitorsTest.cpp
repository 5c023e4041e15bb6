#include <gtest/gtest.h>

#include "tests/support/platform/WindowTesting.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/WindowsInternal.h"
#include "window/display/Monitors.h"
#include "window/objects/WindowObjects.h"

namespace {

class MonitorsTest : public ::testing::Test {
protected:
    void SetUp() override { WMResetForTests(); }
    void TearDown() override { WMResetForTests(); }
};

TEST_F(MonitorsTest, RectanglesFitOntoTheirMonitor) {
    SetScreenSize(1280, 1024, 22);
    Monitors& m = Monitors::instance();
    m.recalculate();
    ASSERT_EQ(m.getNumber(), 1u);
    EXPECT_EQ(m.getRect(0).right, 1280);
    EXPECT_EQ(m.findBestMonitor(Rect{5000, 5000, 5100, 5100}).right, 1280);  // none overlaps
    Rect r{100, 1200, 200, 1400};
    EXPECT_TRUE(m.fitRectToScreen(r));
    EXPECT_EQ(r.right, 1280);
    EXPECT_EQ(r.left, 1080);
    Rect big{-10, -10, 2000, 100};  // larger than the monitor: aligned with its bottom
    EXPECT_TRUE(m.fitRectToScreen(big));
    EXPECT_EQ(big.bottom, 1024);
    EXPECT_EQ(big.left, 0);
    Rect inside{30, 10, 40, 20};
    EXPECT_FALSE(m.fitRectToScreen(inside));
    EXPECT_FLOAT_EQ(m.getDPI(0), 96.0f);
    EXPECT_NEAR(m.getBaseUnit(), 17.6f, 1e-4);
    SetScreenSize(1000, 700, 20);
    m.recalculate();
    EXPECT_FLOAT_EQ(m.getDPI(0), 72.0f);
    SetScreenSize(1680, 1050, 20);
    m.recalculate();
    EXPECT_FLOAT_EQ(m.getDPI(0), 120.0f);
    EXPECT_NEAR(m.getBaseUnit(), 17.6f, 1e-4);  // computed once
}

// Layout lengths in millimetres or inches need a resolution even where no screen is recorded
// to estimate one from: they get the usual 96, never the smallest estimate.
TEST_F(MonitorsTest, AResolutionWithoutAScreenToEstimateFromIs96) {
    Monitors::finalize();
    EXPECT_FLOAT_EQ(Monitors::instance().getDPI(0), 96.0f);
    SetScreenSize(1000, 700, 20);
    Monitors& m = Monitors::instance();
    m.recalculate();
    ASSERT_EQ(m.getNumber(), 1u);
    EXPECT_FLOAT_EQ(m.getDPI(0), 72.0f);
    EXPECT_FLOAT_EQ(m.getDPI(3), 96.0f);
}

TEST_F(MonitorsTest, TheMonitorIsTheDesktopBelowTheMenuBar) {
    SetScreenSize(1280, 1024, 22);
    Monitors& m = Monitors::instance();
    m.recalculate();
    const Rect r = m.getRect(0);
    EXPECT_EQ(r.top, 22);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.bottom, 1024);
    EXPECT_EQ(r.right, 1280);
    const Rect whole = m.getMain(true), main = m.getMain(false);
    EXPECT_EQ(whole.top, 22);
    EXPECT_EQ(main.bottom, 1024);
    EXPECT_EQ(dragLimitRect.top, 22);
    EXPECT_EQ(dragLimitRect.right, 1280);
    float h = 0, v = 0;
    EXPECT_FALSE(Monitors::queryDPI(&h, &v));
    EXPECT_FLOAT_EQ(m.estimateDPI(0), 96.0f);
}

TEST_F(MonitorsTest, RectanglesAreMovedBackOntoTheDesktop) {
    SetScreenSize(1024, 768, 20);
    Monitors& m = Monitors::instance();
    m.recalculate();
    struct Case {
        Rect in;
        bool whole, moved;
        Rect out;
    } cases[] = {
        // Half off the right edge: moved left by the hidden width only when all must show.
        {{100, 900, 200, 1100}, true, true, {100, 824, 200, 1024}},
        {{100, 900, 200, 1100}, false, false, {100, 900, 200, 1100}},
        // Wholly below the desktop: up until its bottom meets the desktop's.
        {{900, 100, 1000, 300}, true, true, {668, 100, 768, 300}},
        {{900, 100, 1000, 300}, false, true, {668, 100, 768, 300}},
        // Under the menu bar: down by the hidden height.
        {{10, 100, 110, 300}, true, true, {20, 100, 120, 300}},
        // Off the bottom-right corner: both ways to the desktop's edges.
        {{700, 900, 800, 1100}, true, true, {668, 824, 768, 1024}},
        {{200, 200, 300, 300}, true, false, {200, 200, 300, 300}},
    };
    for (const Case& c : cases) {
        Rect r = c.in;
        EXPECT_EQ(m.ensureVisible(r, c.whole), c.moved) << c.in.left << "," << c.in.top;
        EXPECT_EQ(r.top, c.out.top) << c.in.left << "," << c.in.top;
        EXPECT_EQ(r.left, c.out.left) << c.in.left << "," << c.in.top;
        EXPECT_EQ(r.bottom, c.out.bottom) << c.in.left << "," << c.in.top;
        EXPECT_EQ(r.right, c.out.right) << c.in.left << "," << c.in.top;
    }
}

}  // namespace
