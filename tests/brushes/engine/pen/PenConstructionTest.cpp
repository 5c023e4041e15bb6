#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "LumivarRIPLib/Source/IRIP.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "brushes/controls/BrushControls.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/MethodTable.h"
#include "brushes/engine/pen/DabShapes.h"
#include "brushes/engine/pen/PenConstruction.h"
#include "brushes/engine/pen/PenRecords.h"
#include "brushes/library/CurrentBrush.h"
#include "core/KVStringUTF8.h"
#include "tests/SourceTree.h"
#include "tests/brushes/engine/EngineTestHost.h"

namespace {

class PenTable : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        IRIP::GetTileManager()->SetPhysicalMemoryUsage(50);
        saved_rip = rip;
        rip = RIP_instance();
        BrushDefinition& b = host.bdef;
        b.radius = 4.0f;
        b.min_radius_fraction = 1.0f;
        b.radius_log = 1.1f;
        b.delta_angle = 0.0f;
        b.min_angle = 0.0f;
        b.base_angle = 0.0f;
        b.min_x_squeeze = b.min_y_squeeze = b.max_x_squeeze = b.max_y_squeeze = 1.0f;
        b.squeeze_log = 1.1f;
        b.profile = kProfileLinear;
    }
    void TearDown() override {
        dispose_brush();
        rip = saved_rip;
        EngineTest::TearDown();
    }

    SInt64 dims(SInt16& r, SInt16& a, SInt16& s) {
        compute_brush_size(r, a, s);
        return SInt64(r) * a * s;
    }
    aa_pen* pen(int i) const { return host.pen_vector[i]; }

    IRIP* saved_rip = nullptr;
};

TEST_F(PenTable, OneRadiusOneAngleOneSqueezeIsOnePen) {
    ASSERT_EQ(build_brush(nullptr, nullptr), kBuildBrushDone);
    ASSERT_NE(host.pen_vector, nullptr);
    EXPECT_EQ(host.nvector(), 1);
    EXPECT_EQ(host.n_rad_steps(), 1);
    EXPECT_EQ(host.n_ang_steps(), 1);
    EXPECT_EQ(host.n_squeeze_steps(), 1);
    // Radius 4: 16 phases, each 2 x 4 + 4 = 12 pixels square around its hot spot.
    const aa_pen& p = *pen(0);
    EXPECT_EQ(p.radius, 4 << 16);
    EXPECT_EQ(p.phases, 4);
    for (int k = 0; k < 16; ++k) {
        const pen_header& d = **p.pens[k];
        EXPECT_EQ(d.nrows, 12);
        EXPECT_EQ(d.ncols, 12);
        EXPECT_EQ(d.org_v, 6);
        EXPECT_EQ(d.org_h, 6);
    }
    EXPECT_EQ(p.pens[16], nullptr);
    EXPECT_EQ(host.clone_buf_height(), 12);
    EXPECT_EQ(host.clone_buf_width(), 12);
    EXPECT_EQ(host.wellbuf_rect.top, -6);
    EXPECT_EQ(host.wellbuf_rect.right, 6);
    EXPECT_TRUE(host.built_bdef == host.bdef);
    EXPECT_EQ(host.brush_changes, 1);
    EXPECT_TRUE(host.alerts.empty());
    // The tile pool was asked for the table's bytes: the pointer table and 16 dabs of 152.
    ASSERT_EQ(host.memory_preps.size(), 1u);
    EXPECT_EQ(host.memory_preps[0], sizeof(aa_pen*) + 16 * (8 + 144));

    dispose_brush();
    EXPECT_EQ(host.pen_vector, nullptr);
    dispose_brush();  // no table: nothing more to do
}

TEST_F(PenTable, RadiusStepsStartAtOnePixelForSmallProducts) {
    host.bdef.radius = 1.5f;
    host.bdef.min_radius_fraction = 0.5f;
    ASSERT_EQ(build_brush(nullptr, nullptr), kBuildBrushDone);
    // ln 1.5 / ln 1.1 = 4.25: four steps up from 1.0 pixel, the last back at 1.5.
    ASSERT_EQ(host.n_rad_steps(), 5);
    EXPECT_EQ(pen(0)->radius, 0x10000);
    EXPECT_NEAR(pen(4)->radius / 65536.0, 1.5, 0.001);
    for (int r = 1; r < 5; ++r) EXPECT_GT(pen(r)->radius, pen(r - 1)->radius);
}

TEST_F(PenTable, AngleStepsAreAtLeastTwoDegrees) {
    SInt16 r, a, s;
    host.bdef.delta_angle = 0.1f;  // 6554 / 2288 = 2.86: three steps
    host.bdef.min_angle = 0.001f;
    dims(r, a, s);
    EXPECT_EQ(a, 4);
    host.bdef.min_angle = 0.0f;
    dims(r, a, s);
    EXPECT_EQ(a, 4);
    host.bdef.min_angle = 0.05f;  // 6554 / 3277 = 2
    dims(r, a, s);
    EXPECT_EQ(a, 3);
}

TEST_F(PenTable, SqueezeSteps) {
    SInt16 r, a, s;
    host.bdef.min_x_squeeze = host.bdef.max_x_squeeze = 0.5f;
    host.bdef.min_y_squeeze = host.bdef.max_y_squeeze = 0.5f;
    dims(r, a, s);
    EXPECT_EQ(s, 1);
    ASSERT_EQ(build_brush(nullptr, nullptr), kBuildBrushDone);
    EXPECT_EQ(pen(0)->radius, 2 << 16);  // squeezed: R x min(X, Y)

    host.bdef.min_x_squeeze = host.bdef.max_x_squeeze = 1.0f;
    host.bdef.min_y_squeeze = host.bdef.max_y_squeeze = 1.0f;
    ASSERT_EQ(build_brush(nullptr, nullptr), kBuildBrushDone);
    EXPECT_EQ(pen(0)->radius, 4 << 16);

    // A range too narrow to round to a step still gets two.
    host.bdef.min_x_squeeze = 0.99f;
    dims(r, a, s);
    EXPECT_EQ(s, 2);
    // ln 0.25 / ln 2 = -2: two steps below the maximum, three in all.
    host.bdef.min_x_squeeze = 0.25f;
    host.bdef.squeeze_log = 2.0f;
    dims(r, a, s);
    EXPECT_EQ(s, 3);
}

TEST_F(PenTable, PhasesFollowThePenSize) {
    struct Case {
        double radius;
        SInt16 phases;
    } cases[] = {{1.9, 8}, {2.0, 4}, {9.99, 4}, {10.0, 2}, {29.99, 2}, {30.0, 1}};
    for (const Case& c : cases) {
        host.bdef.radius = float(c.radius);
        ASSERT_EQ(build_brush(nullptr, nullptr), kBuildBrushDone);
        EXPECT_EQ(pen(0)->phases, c.phases) << c.radius;
        int made = 0;
        for (pen_header** d : pen(0)->pens) made += d != nullptr;
        EXPECT_EQ(made, c.phases * c.phases);
    }
    host.bdef.dab_type = kDabStaticBristle;
    host.bdef.radius = 40.0f;
    ASSERT_EQ(build_brush(nullptr, nullptr), kBuildBrushDone);
    EXPECT_EQ(pen(0)->phases, 4);
}

TEST_F(PenTable, PhaseDabsCarryTheSubPixelOffset) {
    host.bdef.radius = 1.0f;
    ASSERT_EQ(build_brush(nullptr, nullptr), kBuildBrushDone);
    const aa_pen& p = *pen(0);
    ASSERT_EQ(p.phases, 8);
    // Phase (0, 0) is centred on its hot spot's corner; phase (4, 0) half a pixel right of it.
    const pen_header& whole = **p.pens[0];
    const pen_header& half = **p.pens[4];
    EXPECT_EQ(pen_coverage(&whole)[whole.org_v * whole.ncols + whole.org_h], 255);
    EXPECT_NE(std::vector<UInt8>(pen_coverage(&whole), pen_coverage(&whole) + 36),
              std::vector<UInt8>(pen_coverage(&half), pen_coverage(&half) + 36));
}

TEST_F(PenTable, BackwardsMatrixOnlyWithSeveralAngles) {
    ASSERT_EQ(build_brush(nullptr, nullptr), kBuildBrushDone);
    for (Fixed m : pen(0)->backwards) EXPECT_EQ(m, 0);

    host.bdef.delta_angle = 1.0f;
    host.bdef.min_angle = 0.5f;
    ASSERT_EQ(build_brush(nullptr, nullptr), kBuildBrushDone);
    ASSERT_EQ(host.n_ang_steps(), 3);
    // The last angle, 1.0 radian: the pen-to-picture matrix of that step.
    const aa_pen& last = *pen(2);
    EXPECT_NEAR(last.backwards[0] / 65536.0, std::cos(1.0), 0.001);
    EXPECT_NEAR(last.backwards[2] / 65536.0, -std::sin(1.0), 0.001);
    EXPECT_EQ(last.backwards[0], pdef_backwards[0]);
}

TEST_F(PenTable, UnusableDimensionsAreRefusedAndKeepTheTable) {
    ASSERT_EQ(build_brush(nullptr, nullptr), kBuildBrushDone);
    aa_pen** table = host.pen_vector;
    struct Case {
        const char* what;
        void (*set)(BrushDefinition&);
    } cases[] = {
        {"radius-log 1",
         [](BrushDefinition& b) {
             b.min_radius_fraction = 0.5f;
             b.radius_log = 1.0f;
         }},
        {"radius-log below 1",
         [](BrushDefinition& b) {
             b.min_radius_fraction = 0.5f;
             b.radius_log = 0.5f;
         }},
        {"radius-log a hair above 1",
         [](BrushDefinition& b) {
             b.min_radius_fraction = 0.5f;
             b.radius_log = 1.000001f;
         }},
        {"squeeze-log 1",
         [](BrushDefinition& b) {
             b.min_x_squeeze = 0.5f;
             b.squeeze_log = 1.0f;
         }},
        // 694 radius steps times 98 angle steps: more pens than the table may hold.
        {"too many pens",
         [](BrushDefinition& b) {
             b.min_radius_fraction = 0.01f;
             b.radius_log = 1.002f;
             b.delta_angle = 3.4f;
             b.min_angle = 0.0349f;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.bdef = host.built_bdef;
        c.set(host.bdef);
        host.alerts.clear();
        EXPECT_EQ(build_brush(nullptr, nullptr), kBuildBrushNoMemory);
        EXPECT_EQ(host.alerts, std::vector<SInt16>{11});
        EXPECT_EQ(host.pen_vector, table);
        EXPECT_EQ(host.nvector(), 1);
    }
}

TEST_F(PenTable, OutOfRangeSettingsAreClamped) {
    SInt16 r, a, s;
    host.bdef.delta_angle = -1.0f;
    EXPECT_EQ(dims(r, a, s), 1);
    host.bdef.delta_angle = 0.0f;
    host.bdef.min_radius_fraction = 1.5f;
    EXPECT_EQ(dims(r, a, s), 1);
    ASSERT_EQ(build_brush(nullptr, nullptr), kBuildBrushDone);
    EXPECT_EQ(pen(0)->radius, 4 << 16);  // not 6: the fraction stops at 1
    // A tiny range below a radius under one pixel counts no steps backwards.
    host.bdef.radius = 0.5f;
    host.bdef.min_radius_fraction = 0.5f;
    EXPECT_EQ(dims(r, a, s), 1);
    ASSERT_EQ(build_brush(nullptr, nullptr), kBuildBrushDone);
}

TEST_F(PenTable, MemoryLimitIsEightyPercentOfThePool) {
    EXPECT_TRUE(pen_table_fits(800, 1000));
    EXPECT_FALSE(pen_table_fits(801, 1000));
    EXPECT_TRUE(pen_table_fits(8, 11));  // 80 % rounded down
    EXPECT_FALSE(pen_table_fits(9, 11));
    // No overflow on a large pool.
    const UInt64 huge = 0xFFFFFFFFFFFFFFFAull;  // ten times 0x1999999999999999
    EXPECT_TRUE(pen_table_fits(0xCCCCCCCCCCCCCCC8ull, huge));
    EXPECT_FALSE(pen_table_fits(0xCCCCCCCCCCCCCCC9ull, huge));
}

TEST_F(PenTable, BrushBeyondTheLimitKeepsTheOldTable) {
    ASSERT_EQ(build_brush(nullptr, nullptr), kBuildBrushDone);
    aa_pen** table = host.pen_vector;
    // The largest radius at 180 angles: far more than any tile pool (at most about 2 GB).
    host.bdef.radius = 50000.0f;
    host.bdef.delta_angle = 6.28f;
    host.bdef.min_angle = 0.0349f;
    SInt16 r, a, s;
    const UInt64 total = compute_brush_size(r, a, s);
    // Dabs of 2 x 16000 + 4 rows: the total is formed in 64 bits.
    EXPECT_GT(total, UInt64(a) * 32004 * 32004);
    EXPECT_FALSE(pen_table_fits(total, RIP_instance()->GetTotalMemForApp()));
    EXPECT_EQ(build_brush(nullptr, nullptr), kBuildBrushNoMemory);
    EXPECT_EQ(host.alerts, std::vector<SInt16>{11});
    EXPECT_EQ(host.pen_vector, table);

    // The tile pool refusing to make room keeps it as well.
    host.bdef = host.built_bdef;
    host.bdef.radius = 6.0f;
    host.memory_prep_answer = false;
    EXPECT_EQ(build_brush(nullptr, nullptr), kBuildBrushNoMemory);
    EXPECT_EQ(host.pen_vector, table);
}

TEST_F(PenTable, PenSizesAreSixtyFourBit) {
    // 16 static-bristle phases of the largest radius: over 2^32 bytes in one pen.
    host.bdef.dab_type = kDabStaticBristle;
    EXPECT_GT(compute_aa_pen_size(16000 << 16, 0, 4, 0x10000, 0x10000, 0x10000), 0x100000000ull);
    host.bdef.dab_type = kDabCircular;
    EXPECT_EQ(compute_pen_size(16000 << 16, 0, 0, 0, 0, 0x10000, 0x10000), 8 + 32004ull * 32004);
    EXPECT_EQ(compute_pen_size(10 << 16, 0, 0, 0, 0, 0x8000, 0x8000), 8 + 14ull * 14);
    host.bdef.dab_type = kDabSinglePixel;
    EXPECT_EQ(compute_pen_size(10 << 16, 0, 0, 0, 0, 0x10000, 0x10000), 9u);
    host.bdef.thinness = 0;
    EXPECT_EQ(compute_pen_size(10 << 16, 0, 0, 0, 0, 0x10000, 0x10000), 0u);
}

TEST_F(PenTable, FailedDabLeavesNoTable) {
    ASSERT_EQ(build_brush(nullptr, nullptr), kBuildBrushDone);
    host.bdef.thinness = 0.0f;
    EXPECT_EQ(build_brush(nullptr, nullptr), kBuildBrushNoMemory);
    EXPECT_EQ(host.pen_vector, nullptr);
    EXPECT_EQ(host.built_bdef.radius, 0.0f);
    EXPECT_EQ(host.built_bdef.min_radius_fraction, 0.0f);
}

TEST_F(PenTable, CancelledBuildLeavesNoTable) {
    host.bdef.delta_angle = 1.0f;
    host.bdef.min_angle = 0.5f;
    host.abort_at_report = 1;
    const TKVStringUTF8 title("Building brush");
    EXPECT_EQ(build_brush(nullptr, &title), kBuildBrushCancelled);
    EXPECT_EQ(host.pen_vector, nullptr);
    // The dimensions of the table that was not made go with it.
    EXPECT_EQ(host.nvector(), 0);
    EXPECT_EQ(host.n_ang_steps(), 1);
    EXPECT_EQ(host.built_bdef.radius, 0.0f);
    EXPECT_EQ(host.progress_starts, 1);
    EXPECT_EQ(host.progress_dones, 1);
    EXPECT_TRUE(host.alerts.empty());

    // Uncancelled, the progress runs over the three angles.
    host.abort_at_report = -1;
    host.progress.clear();
    EXPECT_EQ(build_brush(nullptr, &title), kBuildBrushDone);
    EXPECT_EQ(host.progress, (std::vector<UInt16>{0, 21845, 43690}));
    EXPECT_EQ(host.wait_cursors, 4);
    EXPECT_EQ(host.arrow_cursors, 2);
}

TEST_F(PenTable, CapturedDabMustBeThere) {
    host.bdef.dab_type = kDabCaptured;
    EXPECT_EQ(build_brush(nullptr, nullptr), kBuildBrushNoCapturedDab);
    EXPECT_EQ(host.captured_dab_reloads, 1);
    EXPECT_EQ(host.alerts, std::vector<SInt16>{292});
    EXPECT_EQ(host.brush_changes, 0);

    // A captured picture of 2 x 2 bytes spans the pen's unit square.
    UInt8 bytes[4] = {255, 255, 255, 255};
    UInt8* pic = bytes;
    host.penpic_nrows() = 2;
    host.penpic_ncols() = 2;
    ASSERT_EQ(build_brush(&pic, nullptr), kBuildBrushDone);
    const pen_header& d = **pen(0)->pens[0];
    EXPECT_EQ(pen_coverage(&d)[d.org_v * d.ncols + d.org_h], 255);
    EXPECT_EQ(pen_coverage(&d)[0], 0);  // outside the unit square
}

TEST_F(PenTable, ComputedAndHoseBrushesKeepTheTable) {
    ASSERT_EQ(build_brush(nullptr, nullptr), kBuildBrushDone);
    aa_pen** table = host.pen_vector;
    host.bdef.dab_type = 6;
    EXPECT_EQ(build_brush(nullptr, nullptr), kBuildBrushDone);
    EXPECT_EQ(host.pen_vector, table);
    EXPECT_TRUE(host.built_bdef == host.bdef);
    host.bdef.dab_type = 0;
    host.bdef.stroke_type = 3;
    EXPECT_EQ(build_brush(nullptr, nullptr), kBuildBrushDone);
    EXPECT_EQ(host.pen_vector, table);
}

// The current brush's dab is built again only when the controls find it modified: each change
// of method that builds other pens must be found, or the new variant paints with the pens of
// the one before it (a digital watercolour chosen after a plain variant of the same dab).
TEST_F(PenTable, AMethodThatBuildsOtherPensAsksForANewBuild) {
    auto coverage = [&] {
        std::vector<UInt8> bytes;
        for (int i = 0; i < host.nvector(); ++i)
            for (int k = 0; k < pen(i)->phases * pen(i)->phases; ++k) {
                const pen_header& d = **pen(i)->pens[k];
                bytes.insert(bytes.end(),
                             {UInt8(d.nrows), UInt8(d.ncols), UInt8(d.org_v), UInt8(d.org_h)});
                bytes.insert(bytes.end(), pen_coverage(&d), pen_coverage(&d) + d.nrows * d.ncols);
            }
        return bytes;
    };
    // A method of the same pens asks for none: building is what a painter waits for.
    const struct {
        SInt16 from, to;
        bool same_pens;
    } cases[] = {{2, 35, false}, {35, 2, false}, {35, 36, false}, {35, 38, false}, {2, 36, false},
                 {38, 39, true}, {35, 37, true}, {2, 3, true},    {3, 2, true}};
    for (const auto& c : cases) {
        host.bdef.pen_type = c.from;
        ASSERT_EQ(build_brush(nullptr, nullptr), kBuildBrushDone);
        const std::vector<UInt8> before = coverage();
        host.bdef.pen_type = c.to;
        bdef = host.bdef;  // the current brush, as the controls see it
        const bool modified = pdef_modified();
        ASSERT_EQ(build_brush(nullptr, nullptr), kBuildBrushDone);
        if (coverage() != before) {
            EXPECT_TRUE(modified) << c.from << " to " << c.to;
        }
        if (c.same_pens) {
            EXPECT_FALSE(modified) << c.from << " to " << c.to;
        }
    }
    bdef = BrushDefinition();
}

TEST_F(PenTable, SqueezeStaysAtLeastOnePixel) {
    SInt32 X = 0x1000, Y = 0x20000;
    fix_squeeze_for_small_radius(X, Y, 2 << 16);
    EXPECT_EQ(X, 0x8001);  // 65536 / 2.0 pixels + 1
    EXPECT_EQ(Y, 0x20000);
    X = 0;
    fix_squeeze_for_small_radius(X, Y, 1);  // the smallest radius does not wrap the factor
    EXPECT_GT(X, 0);
}

}  // namespace

namespace {

// What a painter gets on choosing any brush of the library that ships with the program: its
// dab table builds without an alert, its dabs cover pixels and it has a spacing to place them by.
TEST_F(PenTable, EveryShippedVariantBuilds) {
    const std::string library = SourceTreePath("resources/brushes/Lumivar Brushes");
    int variants = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(library)) {
        if (entry.path().extension() != ".xml") continue;
        const std::string name = entry.path().filename().string();
        std::ifstream in(entry.path());
        BrushDefinition& b = host.bdef;
        ASSERT_TRUE(b.open_from_XML(in, name.c_str())) << name;
        ++variants;
        EXPECT_GT(b.advance, 0.0f) << name;
        host.alerts.clear();
        EXPECT_EQ(build_brush(nullptr, nullptr), kBuildBrushDone) << name;
        EXPECT_TRUE(host.alerts.empty()) << name;
        // Its largest dab covers something (some profiles have no coverage on a round dab).
        if (host.pen_vector && host.nvector() > 0) {
            const aa_pen& largest = *pen(host.nvector() - 1);
            const pen_header& d = **largest.pens[0];
            const UInt8* bytes = pen_coverage(&d);
            EXPECT_TRUE(std::any_of(bytes, bytes + d.nrows * d.ncols, [](UInt8 v) { return v != 0; }))
                << name;
        }
        dispose_brush();
    }
    EXPECT_GT(variants, 0);
}

}  // namespace
