#include "commands/handlers/BrushSizeCommands.h"

#include <gtest/gtest.h>

#include <vector>

#include "brushes/controls/BrushControls.h"
#include "brushes/library/CurrentBrush.h"
#include "commands/legacy/LegacyOperations.h"
#include "platform/core/Ticks.h"
#include "platform/events/Events.h"
#include "tests/support/platform/EventTesting.h"
#include "tests/support/platform/TickClock.h"
#include "tools/substitution/BrushSubstitution.h"

namespace {

int gBuilds = 0;
std::vector<float> gBuiltRadii;

// The dab is always out of date, so every build test that is allowed to build does.
class BrushSizeKeys : public ::testing::Test {
protected:
    void SetUp() override {
        TestResetEvents();
        TestSetTickCount(1000);
        gBuilds = 0;
        gBuiltRadii.clear();
        saved_ = bdef;
        bdef.radius = 10.0f;
        hooks_.pdef_modified = [] { return true; };
        hooks_.build_brush = [](const std::vector<UInt8>&, bool) -> short {
            ++gBuilds;
            gBuiltRadii.push_back(bdef.radius);
            return 0;
        };
        install_brush_install_hooks(&hooks_);
    }
    void TearDown() override {
        Wait(60);
        install_brush_install_hooks(nullptr);
        bdef = saved_;
        TestResetEvents();
        TestUseRealClock();
    }
    // The main loop's wait: timers fire while the stopped clock moves on.
    static void Wait(UInt32 ticks) {
        EventRecord e;
        WaitNextEvent(everyEvent, &e, ticks, nullptr);
    }
    static void Press(float delta) { g_theBrushSizeCMDHelper.ChangeBrushRadiusDelayed(delta); }

    BrushDefinition saved_;
    BrushInstallHooks hooks_;
};

// The size controls keep the radius as its logarithm: it comes back to within the exponential's
// precision.
constexpr float kRadiusSlack = 2e-6f * 750;

TEST_F(BrushSizeKeys, EachPressResizesAtOnceAndTheDabIsBuiltOnceAQuarterSecondAfterTheLast) {
    Press(1);
    EXPECT_NEAR(bdef.radius, 11.0f, kRadiusSlack);
    EXPECT_FALSE(get_build_brush_enabled());
    Wait(10);
    Press(1);
    EXPECT_NEAR(bdef.radius, 12.0f, kRadiusSlack);
    Wait(10);
    Press(-10);
    EXPECT_NEAR(bdef.radius, 2.0f, kRadiusSlack);
    // Each press restarts the wait: 14 ticks after the last, nothing is built yet.
    Wait(14);
    EXPECT_EQ(gBuilds, 0);
    EXPECT_TRUE(g_theBrushSizeCMDHelper.TimerPending());
    EXPECT_EQ(standard_build_test(false), 1);
    Wait(1);
    ASSERT_EQ(gBuiltRadii.size(), 1u);
    EXPECT_NEAR(gBuiltRadii[0], 2.0f, kRadiusSlack);
    EXPECT_TRUE(get_build_brush_enabled());
    EXPECT_FALSE(g_theBrushSizeCMDHelper.TimerPending());
    Wait(60);
    EXPECT_EQ(gBuilds, 1);
    // A later press starts a new wait and a new build.
    Press(10);
    Wait(15);
    ASSERT_EQ(gBuiltRadii.size(), 2u);
    EXPECT_NEAR(gBuiltRadii[1], 12.0f, kRadiusSlack);
}

TEST_F(BrushSizeKeys, TheRadiusStaysWithinOneAnd750Pixels) {
    struct Case {
        float from, delta, to;
    };
    for (const Case& c : {Case{749.5f, 10, 750}, Case{750, 1, 750}, Case{3, -10, 1},
                          Case{1, -1, 1}, Case{0.5f, 0, 1}, Case{4.25f, 0.5f, 4.75f}}) {
        bdef.radius = c.from;
        g_theBrushSizeCMDHelper.ChangeBrushRadiusBy(c.delta);
        EXPECT_NEAR(bdef.radius, c.to, kRadiusSlack) << c.from << " + " << c.delta;
    }
    // Without a pending press the change is built at once.
    EXPECT_EQ(gBuilds, 6);
}

// While a tool lends its own brush (the eraser's, the dodge's), the keys resize that brush and
// the chosen variant keeps its size; each press tells the Brush Creator.
TEST_F(BrushSizeKeys, TheBrushInEffectIsResizedAndTheBrushCreatorTold) {
    using Vexlo::Lumivar::Tools::BrushSubstitution;
    static int told = 0;
    told = 0;
    install_operation("BLBrushController::currentBrushChanged", +[] { ++told; });
    const BrushControlHooks saved_hooks = brush_control_hooks();
    BrushControlHooks hooks = saved_hooks;
    hooks.substitute_brush = [] { return BrushSubstitution::instance()->getSubstitution(); };
    install_brush_control_hooks(&hooks);
    struct Case {
        bool lent;
        float delta, variant, lent_radius;
    };
    for (const Case& c : {Case{false, 1, 11, 30}, Case{true, 1, 10, 31}, Case{true, -10, 10, 20}}) {
        BrushDefinition lent;
        lent.radius = 30.0f;
        bdef.radius = 10.0f;
        told = 0;
        if (c.lent) BrushSubstitution::instance()->setSubstitution(&lent);
        g_theBrushSizeCMDHelper.ChangeBrushRadiusBy(c.delta);
        BrushSubstitution::instance()->stopSubstitution();
        EXPECT_NEAR(bdef.radius, c.variant, kRadiusSlack) << "lent " << c.lent << " + " << c.delta;
        EXPECT_NEAR(lent.radius, c.lent_radius, kRadiusSlack) << "lent " << c.lent << " + " << c.delta;
        EXPECT_EQ(told, 1);
    }
    install_brush_control_hooks(&saved_hooks);
    legacy_operations::clear();
}

}  // namespace
