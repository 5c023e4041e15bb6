// The rake against values worked by hand: the ring's angles, which bristles touch and where
// they stand beside a straight stroke, the ring's turn, the soft bristle edge, a lift on a
// jump, and the bristle count, contact angle and tick times that have no sound value.
#include <vector>

#include "brushes/engine/ClassicBristles.h"
#include "brushes/engine/MethodTable.h"
#include "brushes/engine/StrokeEntries.h"
#include "brushes/engine/pen/PenConstruction.h"
#include "tests/brushes/engine/EngineTestHost.h"

namespace {

constexpr SInt32 kPx = 65536;

class Rake : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        BrushDefinition& b = host.bdef;
        b.stroke_type = 2;
        b.njitter = 4;
        b.radius = 10.0f;
        b.bristle_scale = 1.0f;
        b.contact_angle = 102944 / 65536.0f;  // a quarter turn as the rake counts it
        b.turn = 0.0f;
        b.pressure_radius = false;
        b.grain = 1.0f;
        b.opacity = 1.0f;
        b.resat = 1.0f;
        b.behavior_flags = 0;
        params.direc = &host.stroke_direc;
        ASSERT_TRUE(init_bristles());
    }
    void stroke(std::vector<std::pair<double, double>> points, SInt32 pressure = kPx,
                SInt32 ticks_apart = 1) {
        std::vector<BrushSavePnt> path;
        SInt32 t = 100;
        for (auto [h, v] : points) {
            path.push_back({SInt32(h * kPx), SInt32(v * kPx), t, pressure, 0, 0, 0, 0});
            t += ticks_apart;
        }
        run_stroke(path, params, clone);
    }
    std::vector<int> touching() {
        std::vector<int> out;
        for (int i = 0; i < bristle_count(); ++i)
            if (GetBristles()[i].cur.touching) out.push_back(i);
        return out;
    }
    StrokeParams params{};
    StructuredCloneParams clone{};
};

TEST_F(Rake, TheRingStandsAtEqualAnglesAndHoldsThirtyBristles) {
    struct Case {
        SInt16 njitter, count;
        std::vector<float> angles;
    } cases[] = {
        {4, 4, {0, 102944, 205888, 308832}},
        // int(1/3 x 2^30) = 357913941, x 411776 / 2^30 = 137258.67
        {3, 3, {0, 137258, 274517}},
        {0, 1, {0}},
        {-3, 1, {0}},
        {45, 30, {}},
    };
    for (const Case& c : cases) {
        host.bdef.njitter = c.njitter;
        make_bristles();
        EXPECT_EQ(bristle_count(), c.count) << c.njitter;
        for (size_t i = 0; i < c.angles.size(); ++i)
            EXPECT_EQ(GetBristles()[i].ring_angle, c.angles[i]) << c.njitter << " " << i;
        // Every bristle is on the ring, and the ring has no head.
        const queue* start = &GetBristles()[0].link;
        int n = 1;
        for (const queue* q = start->next; q != start && n <= 30; q = q->next) ++n;
        EXPECT_EQ(n, c.count) << c.njitter;
    }
}

// Along +h with a quarter-turn contact angle, the bristles at 0, 1/4 and 3/4 of the ring touch
// and the one at 1/2 does not; each stands across the stroke at its angle x bristle-scale x
// radius: 102944 x 10 = 1029440, about 15.7 pixels.
TEST_F(Rake, AStraightStrokePlacesTheTouchingBristlesAcrossIt) {
    stroke({{100, 100}, {120, 100}});
    EXPECT_EQ(touching(), (std::vector<int>{0, 1, 3}));
    const bristle* b = GetBristles();
    for (int i : {0, 1, 3}) EXPECT_EQ(b[i].cur.pnt.h, 120 * kPx) << i;
    EXPECT_EQ(b[0].cur.pnt.v, 100 * kPx);
    EXPECT_EQ(b[1].cur.pnt.v, 100 * kPx + 1029440);
    EXPECT_EQ(b[3].cur.pnt.v, 100 * kPx - 1029440);
    EXPECT_EQ(b[0].cur.grain, kPx);
    EXPECT_EQ(b[1].cur.opacity, kPx);
    EXPECT_EQ(b[2].cur.opacity, 0);
    EXPECT_EQ(GetCurrentDirection(), 0);
    // Without a turn the same bristles touch when the stroke bends.
    stroke({{100, 100}, {140, 100}, {140, 140}});
    EXPECT_EQ(touching(), (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(GetCurrentDirection(), 0);
}

// A cloning rake takes every bristle's colour from the source point its place maps to, as the
// stroke's first colour is taken, so an offset clone paints its own source.
TEST_F(Rake, ACloningRakeReadsTheSourceThroughTheCloneMapping) {
    host.bdef.clone_sample = true;
    host.clone_source = reinterpret_cast<picture*>(&host);
    host.source_is_canvas = true;
    host.shorts[16] = 1;  // one control point: the source lies at an offset
    host.shorts[7] = 30;
    host.shorts[8] = -5;
    stroke({{100, 100}, {120, 100}});
    int bristle_reads = 0;
    for (const auto& load : host.loads) {
        if (load.plane != -4) continue;
        ++bristle_reads;
        EXPECT_GE(load.h, 130) << load.h;
        EXPECT_LE(load.h, 150) << load.h;
        EXPECT_GE(load.v, 78) << load.v;
        EXPECT_LE(load.v, 111) << load.v;
    }
    EXPECT_GT(bristle_reads, 0);
}

// Turning fully with the stroke, a quarter turn down brings the bristles at 0, 1/4 and 1/2
// into contact, the one at 1/4 now in the middle.
TEST_F(Rake, TheRingTurnsWithTheStroke) {
    host.bdef.turn = 1.0f;
    stroke({{100, 100}, {140, 100}, {140, 140}});
    EXPECT_EQ(GetCurrentDirection(), 102944);
    EXPECT_EQ(touching(), (std::vector<int>{0, 1, 2}));
    const bristle* b = GetBristles();
    EXPECT_EQ(b[1].cur.pnt.h, 140 * kPx);
    EXPECT_EQ(b[1].cur.pnt.v, 140 * kPx);
}

TEST_F(Rake, ASoftEdgeFadesTheBristlesAtTheEdgeOfContact) {
    host.bdef.behavior_flags = 0x20;
    stroke({{100, 100}, {120, 100}});
    const bristle* b = GetBristles();
    EXPECT_EQ(b[0].cur.opacity, kPx);
    EXPECT_EQ(b[0].cur.grain, kPx);
    // cos(102944 / 65536) is all but 0.
    EXPECT_LE(std::abs(b[1].cur.opacity), 2);
    EXPECT_LE(std::abs(b[3].cur.grain), 2);
}

TEST_F(Rake, ABristleThatJumpsFurtherThanTwiceThePenLifts) {
    stroke({{100, 100}, {102, 100}});
    EXPECT_EQ(touching(), (std::vector<int>{0}));
    EXPECT_EQ(GetBristles()[1].cur.grain, 0);
}

// A narrow contact angle scales the bristles' angles by 102944 / 39322 x 2^30 = 2811028898, more
// than a 32-bit integer holds: of twelve bristles the middle one and its two neighbours touch,
// at 34314 x 2.618 = 89833 within a quarter turn, and stand back at their own angles x 10.
TEST_F(Rake, ANarrowContactAngleTouchesOnlyTheMiddleBristles) {
    host.bdef.njitter = 12;
    host.bdef.contact_angle = 0.6f;
    stroke({{100, 100}, {120, 100}});
    EXPECT_EQ(touching(), (std::vector<int>{0, 1, 11}));
    EXPECT_EQ(GetBristles()[1].cur.pnt.v, 100 * kPx + 343130);
    EXPECT_EQ(GetBristles()[11].cur.pnt.v, 100 * kPx - 343140);
}

// No contact angle, or none left once the pressure scales it: no bristle reaches the paper.
TEST_F(Rake, NoContactAngleTouchesNothing) {
    struct Case {
        float contact;
        bool spread;
        SInt32 pressure;
    } cases[] = {{0.0f, false, kPx}, {0.0f, true, kPx}, {1.5f, false, 0}};
    for (const Case& c : cases) {
        host.bdef.contact_angle = c.contact;
        host.bdef.pressure_radius = c.spread;
        stroke({{100, 100}, {120, 100}, {140, 100}}, c.pressure);
        EXPECT_TRUE(touching().empty()) << c.contact << " " << c.spread;
    }
}

// The speed along a bristle is its path length per tick: two samples in the same tick count as
// one tick apart.
TEST_F(Rake, ABristlesSpeedIsItsPathPerTick) {
    for (SInt32 apart : {0, 1, 2}) {
        stroke({{100, 100}, {120, 100}}, kPx, apart);
        EXPECT_EQ(GetBristles()[0].cur.velocity, 20 * kPx / (apart ? apart : 1)) << apart;
    }
}

}  // namespace
