// The draw point processor: which points of a run reach stroke drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "brushes/library/CurrentBrush.h"
#include "tools/stroke/DrawPointProcessor.h"

namespace {

using Vexlo::Lumivar::Tools::DrawPointProcessor;

// Both sink callbacks append copies here, so the size tells how many points have been drawn so far
// and the order is the drawing order. Held points do not show up until the processor lets them go.
std::vector<BrushSavePnt> gDrawn;

// Coordinates become 16.16 fixed point, rounded to nearest, so at(1, 0) has h = 65536. Time, tilt
// and the other pen values stay 0, which leaves position and pressure as the only things that vary
// between points.
BrushSavePnt at(double x, double y, SInt32 pressure = 0x8000) {
    return {
        SInt32(std::lround(x * 65536)), SInt32(std::lround(y * 65536)), 0, pressure, 0, 0, 0, 0};
}

class Processor : public ::testing::Test {
protected:
    void SetUp() override {
        static const DrawPointProcessor::Sink sink{[](BrushSavePnt* p) { gDrawn.push_back(*p); },
                                                   [](BrushSavePnt* p) { gDrawn.push_back(*p); }};
        DrawPointProcessor::SetSink(&sink);
        // The processor is one instance shared by all tests, so a run left held by an earlier one
        // has to be dropped before the first point is queued.
        DrawPointProcessor::Instance().Clear();
        gDrawn.clear();
        bdef.radius = 10;
        bdef.boost = 100;
    }
    void TearDown() override {
        DrawPointProcessor::Instance().Clear();
        DrawPointProcessor::SetSink(nullptr);
        bdef = BrushDefinition();
    }
    DrawPointProcessor& P() { return DrawPointProcessor::Instance(); }
};

TEST_F(Processor, AStraightSteadyRunDrawsOnlyItsEnds) {
    P().QueueFirst(at(0, 0));
    // Equal steps of (5, 2) keep direction and pressure constant, so all ten points are held and
    // only the last, (50, 20), is drawn by DrawRemaining.
    for (int i = 1; i <= 10; ++i) P().QueueNext(at(5.0 * i, 2.0 * i));
    ASSERT_EQ(gDrawn.size(), 1u);
    P().DrawRemaining();
    ASSERT_EQ(gDrawn.size(), 2u);
    EXPECT_EQ(gDrawn[1].h, at(50, 20).h);
    EXPECT_FALSE(P().IsHolding());
}

TEST_F(Processor, WithoutBoostAnyMovementEndsTheRun) {
    bdef.boost = 0;
    P().QueueFirst(at(0, 0));
    P().QueueNext(at(0, 0));  // a repeat of the start is held
    EXPECT_EQ(gDrawn.size(), 1u);
    P().QueueNext(at(1, 0));  // the held point is drawn, the moved one held
    ASSERT_EQ(gDrawn.size(), 2u);
    EXPECT_EQ(gDrawn[1].h, 0);
    EXPECT_TRUE(P().IsHolding());
}

TEST_F(Processor, BendsAndPenChangesEndTheRunAtTheirLimits) {
    struct Case {
        double degrees;
        SInt32 pressure;
        bool closes;
    };
    // With radius 10 and boost 100, the cases bracket each limit: a bend closes the run somewhere
    // between 1.8 and 2.0 degrees, and a pressure rise somewhere between 1 and 3 percent.
    const Case cases[] = {
        {2.0, 0x8000, true},
        {1.8, 0x8000, false},
        {0.0, 0x8000 * 103 / 100, true},
        {0.0, 0x8000 * 101 / 100, false},
    };
    for (const Case& c : cases) {
        gDrawn.clear();
        P().QueueFirst(at(0, 0));
        P().QueueNext(at(10, 0));
        P().QueueNext(at(20, 0));
        const double a = c.degrees * M_PI / 180.0;
        P().QueueNext(at(20 + 10 * std::cos(a), 10 * std::sin(a), c.pressure));
        // Two drawn points are the first one and the held (20, 0), pushed out by the point that
        // broke the run; one means the run is still open.
        EXPECT_EQ(gDrawn.size(), c.closes ? 2u : 1u) << c.degrees << " " << c.pressure;
        P().Clear();
    }
    // A pressure of 0 admits only 0 after it.
    gDrawn.clear();
    P().QueueFirst(at(0, 0, 0));
    P().QueueNext(at(10, 0, 0));
    P().QueueNext(at(20, 0, 1));
    EXPECT_EQ(gDrawn.size(), 2u);
}

TEST_F(Processor, AClearedRunIsNeverDrawn) {
    P().QueueFirst(at(0, 0));
    P().QueueNext(at(10, 0));
    P().Clear();
    P().DrawRemaining();
    EXPECT_EQ(gDrawn.size(), 1u);
    // A new stroke closes a run left over from the last one by drawing it first.
    P().QueueNext(at(20, 0));
    P().QueueFirst(at(100, 100));
    ASSERT_EQ(gDrawn.size(), 3u);
    EXPECT_EQ(gDrawn[1].h, at(20, 0).h);
    EXPECT_EQ(gDrawn[2].h, at(100, 100).h);
}

}  // namespace
