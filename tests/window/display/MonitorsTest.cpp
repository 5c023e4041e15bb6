#include <gtest/gtest.h>

#include "platform/ui/MacWindows.h"
#include "platform/ui/WindowsInternal.h"
#include "window/display/Monitors.h"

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
    Rect inside{10, 10, 20, 20};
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

}  // namespace
