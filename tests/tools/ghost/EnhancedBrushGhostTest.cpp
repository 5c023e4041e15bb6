/*
 * Checks the ring size, window life and redraw thresholds of the enhanced brush ghost without
 * opening a real window. The tests set the shared bdef, then drive a LoggedGhost whose overrides
 * record window creation, moves and disposal as text and count redraws. Expected logs therefore
 * check the order of calls as well as their number. Because the ghost reads bdef while it works,
 * the brush fields have to be set before the call that uses them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brushes/library/CurrentBrush.h"
#include "tools/ghost/EnhancedBrushGhost.h"

namespace {

using namespace Vexlo::Lumivar::Tools;

// The geometry and rules of the enhanced ghost with a logged stand-in for its window.
struct LoggedGhost : CEnhancedBrushGhost {
    std::vector<std::string> log;
    bool canCreate = true;
    LoggedGhost() : CEnhancedBrushGhost(nullptr) {}
    // The radii are initialised before the size is estimated, since the indicator length below is
    // computed from them. The log entry is written even when canCreate makes the call report
    // failure.
    bool createWindow() override {
        initRadius();
        long w = 0, h = 0;
        estimateWindowSize(w, h);
        windowW = int(w);
        windowH = int(h);
        log.push_back("create " + std::to_string(w));
        return canCreate;
    }
    void move(WinPoint p) override { log.push_back("move " + std::to_string(p.x) + "," + std::to_string(p.y)); }
    void redrawWindow() override { ++redrawCount; }
    // Logs first and then runs the base dispose, so the ghost's own state is still torn down as
    // usual.
    void dispose() override {
        log.push_back("dispose");
        CEnhancedBrushGhost::dispose();
    }
    // The 40 is a floor: a ring of 12.5 gives 2.2 × 12.5 = 27.5, so 40 is used, while a ring of
    // 32.5 gives 71.5.
    float getMaxIndicatorLength() override { return std::max(2.2f * std::max(radiusX, radiusY), 40.0f); }
    float getMarkerDiameter() override { return 6; }
};

struct EnhancedBrushGhostTest : ::testing::Test {
    // Copied when the fixture is constructed, before SetUp changes anything, so TearDown can put
    // back the brush that all tests share.
    BrushDefinition saved = bdef;
    void SetUp() override {
        bdef.dab_type = 0;
        bdef.stroke_type = 0;
        bdef.behavior_flags = 0;
        bdef.thinness = 1;
        bdef.base_angle = 0;
        // With each squeeze at 1, tilt leaves the ring's shape alone; a test that wants narrowing
        // lowers one of them.
        bdef.min_x_squeeze = bdef.min_y_squeeze = bdef.max_x_squeeze = bdef.max_y_squeeze = 1;
    }
    void TearDown() override { bdef = saved; }
};

TEST_F(EnhancedBrushGhostTest, TheRingAndWindowFollowTheBrushSize) {
    struct Case {
        float radius;
        float ring;
        int side;
    };
    // Small brushes take their size from the tilt bar's least length.
    for (const Case c : {Case{10, 12.5f, 92}, Case{30, 32.5f, 154}}) {
        bdef.radius = c.radius;
        LoggedGhost g;
        ASSERT_TRUE(g.draw(WinPoint(40, 50), false));
        EXPECT_FLOAT_EQ(g.ringRadiusX(), c.ring) << c.radius;
        EXPECT_FLOAT_EQ(g.ringRadiusY(), c.ring) << c.radius;
        EXPECT_EQ(g.windowWidth(), c.side) << c.radius;
        EXPECT_EQ(g.windowHeight(), c.side) << c.radius;
    }
    // Thinness flattens the ring vertically only.
    bdef.radius = 10;
    bdef.thinness = 0.5f;
    LoggedGhost g;
    g.updateRadius();
    EXPECT_FLOAT_EQ(g.ringRadiusX(), 12.5f);
    EXPECT_FLOAT_EQ(g.ringRadiusY(), 6);
}

// The hidden draw at 30,30 logs no move, yet the later visible draw at that same point does,
// because the window made after invalidate has not been placed. The new window also picks up the
// radius changed in between: 154 instead of 92.
TEST_F(EnhancedBrushGhostTest, DrawingMovesTheWindowAndInvalidateMakesANewOne) {
    bdef.radius = 10;
    LoggedGhost g;
    EXPECT_TRUE(g.draw(WinPoint(10, 10), false));
    EXPECT_TRUE(g.draw(WinPoint(10, 10), false));  // the same point: nothing
    EXPECT_TRUE(g.draw(WinPoint(10, 11), false));  // one coordinate differs: it moves
    EXPECT_EQ(g.log, (std::vector<std::string>{"create 92", "move 10,10", "move 10,11"}));
    // Hiding leaves the window where it is.
    g.log.clear();
    EXPECT_TRUE(g.draw(WinPoint(30, 30), true));
    EXPECT_FALSE(g.isGhostVisible());
    g.erase();
    EXPECT_TRUE(g.log.empty());
    g.invalidate();
    bdef.radius = 30;
    EXPECT_TRUE(g.draw(WinPoint(30, 30), false));
    EXPECT_EQ(g.log, (std::vector<std::string>{"dispose", "create 154", "move 30,30"}));
    // No window: no ghost, and the caller shows a painting cursor.
    g.invalidate();
    g.canCreate = false;
    EXPECT_FALSE(g.draw(WinPoint(31, 30), false));
}

TEST_F(EnhancedBrushGhostTest, PenValuesRedrawOnlyPastTheirSteps) {
    bdef.radius = 10;
    LoggedGhost g;
    CBrushGhost::GhostMetrics m;
    m.wheel = 0;
    g.setBrushMetrics(m);
    const int first = g.redraws();  // bearing and rotation 0 read as 360
    EXPECT_FLOAT_EQ(g.penBearing(), 360);
    // The steps run in sequence on one ghost, and each change is measured from the last value that
    // caused a redraw, not the last one reported. Tilt 2.0 is ignored, then 2.5 redraws because it
    // is 2.5 away from 0, though only 0.5 from the report before it.
    struct Step {
        float tilt, bearing, rotation;
        bool redraws;
    };
    // Tilt in steps above 2 degrees, bearing and rotation above 4.
    const Step steps[] = {{2.0f / 90, 0, 0, false},      {2.5f / 90, 0, 0, true},   {2.5f / 90, 4.0f / 360, 0, false},
                          {2.5f / 90, 5.0f / 360, 0, true}, {2.5f / 90, 5.0f / 360, 3.0f / 360, false},
                          {2.5f / 90, 5.0f / 360, 6.0f / 360, true}};
    int want = first;
    for (const Step& s : steps) {
        m.tilt = s.tilt;
        m.bearing = s.bearing;
        m.rotation = s.rotation;
        g.setBrushMetrics(m);
        want += s.redraws;
        EXPECT_EQ(g.redraws(), want) << s.tilt * 90 << " " << s.bearing * 360 << " " << s.rotation * 360;
    }
    EXPECT_NEAR(g.penTilt(), 2.5f, 1e-4);
    // Bearing and rotation run backwards from 360: a bearing of 5/360 reads as 360 - 5 = 355, and
    // a rotation of 6/360 as 354.
    EXPECT_NEAR(g.penBearing(), 355, 1e-3);
    EXPECT_NEAR(g.penRotation(), 354, 1e-3);
    // Barrel rotation turns the ring's nib; the marker shows only on a ring larger than itself.
    EXPECT_NEAR(g.getNibRotation(), 354, 1e-3);
    EXPECT_TRUE(g.shouldRotateNib(g.getNibRotation()));
    EXPECT_TRUE(g.shouldDisplayOrientation());
    g.updateRadius();
    EXPECT_TRUE(g.shouldDisplayMarker());
}

// Only min_y_squeeze is lowered, so the vertical radius shrinks while the horizontal one stays at
// 12.5. Full tilt lies well past the transition finish of 0.5, which brings the squeeze close to
// its minimum.
TEST_F(EnhancedBrushGhostTest, AHardMediaRingNarrowsAsThePenTilts) {
    bdef.radius = 10;
    bdef.min_y_squeeze = 0.2f;
    bdef.transition_start = 0;
    bdef.transition_finish = 0.5f;
    LoggedGhost g;
    g.updateRadius();
    const float upright = g.ringRadiusY();
    CBrushGhost::GhostMetrics m;
    m.tilt = 1;
    g.setBrushMetrics(m);
    EXPECT_LT(g.ringRadiusY(), upright * 0.5f);
    EXPECT_FLOAT_EQ(g.ringRadiusX(), 12.5f);
}

TEST_F(EnhancedBrushGhostTest, ARakesOffsetsAreKeptForAtMost31Bristles) {
    bdef.radius = 10;
    bdef.stroke_type = 2;
    bdef.njitter = 500;  // a hostile brush file's count
    bdef.contact_angle = 0;  // divides nothing
    bdef.bristle_scale = 1;
    LoggedGhost g;
    g.updateBristleOffsets(bdef);
    EXPECT_LE(g.bristleCount(), CEnhancedBrushGhost::kMaxBristleOffsets);
    // Starts at -1 so that the check for 0 or more proves the call wrote an index.
    int lo = -1;
    const int hi = g.extremeBristles(lo);
    EXPECT_GE(lo, 0);
    // The max allows index 0 when no bristles are kept.
    EXPECT_LT(hi, std::max(1, g.bristleCount()));
    // Asks for far more bristles than are stored; both extreme indices must still fall inside the
    // offset table.
    g.getBristlesAtExtremities(1000);
    EXPECT_LT(g.extremeBristles(lo), CEnhancedBrushGhost::kMaxBristleOffsets);
    EXPECT_LT(lo, CEnhancedBrushGhost::kMaxBristleOffsets);
    // The deformable engine's reports land in the ghost.
    g.SetFibrantGhost(3, 4, 0, nullptr, 0, 0);
    long w = 0, h = 0;
    g.estimateWindowSize(w, h);
    EXPECT_EQ(w, h);
    EXPECT_GE(w, 92);
}

}  // namespace
