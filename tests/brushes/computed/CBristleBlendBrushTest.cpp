// The blending bristle brush: strokes through the engine into a document layer that carry a
// painted band's colour past it, hold a zero radius and a far jump within bounds, and leave the
// bristle colours in the mixer's wells in dirty mode.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "brushes/BrushAttributes.h"
#include "brushes/computed/CBristleBlendBrush.h"
#include "brushes/engine/BrushExpressions.h"
#include "brushes/engine/StrokeEntries.h"
#include "brushes/library/ComputedBrushControls.h"
#include "tests/SourceTree.h"
#include "tests/brushes/computed/ComputedFixture.h"

namespace {

constexpr UInt32 kInk = 0x00203070;
constexpr UInt32 kBand = 0x00E01010;

picture* gLayer = nullptr;
UInt32 layer_pixel(picture*, SInt16 h, SInt16 v) {
    UInt32 p = 0x00FFFFFF;
    if (gLayer && h >= 0 && v >= 0 && h < gLayer->width && v < gLayer->height)
        RIP_pb_get(gLayer->pd, v, h, 1, &p);
    return p;
}

std::vector<UInt32> gWells;
void keep_wells(UInt32* colours) { gWells.assign(colours, colours + 100 * 100); }

class BlendingBristles : public ComputedDocument {
protected:
    void SetUp() override {
        ComputedDocument::SetUp();
        host.use_application_resources();
        gLayer = lay;
        glbFunc.load_pixel = layer_pixel;
        glbFunc.CopyTo2DMixerBrushWells = keep_wells;
        BrushDefinition& b = host.bdef;
        b.radius = 8.0f;
        b.min_radius_fraction = 1.0f;
        b.feature_size = 1.0f;
        b.opacity = 1.0f;
        b.damping = 0;
        b.jitter = 0;
        b.oil_load = 1.0f;
        b.oil_blend = 1.0f;
        b.oil_bristling = 0;
        b.oil_clumpiness = 0;
        b.oil_wetness = 0.5f;
        b.oil_viscosity = 0.5f;
        b.oil_trailoff = 0.5f;
        b.bristle_random_size = b.bristle_random_volume = 0;
        b.radius_animator = b.angle_animator = b.opacity_animator = kAnimatorNone;
        b.jitter_animator = b.bleed_animator = b.resat_animator = b.depth_animator = kAnimatorNone;
        host.fore_rgb_color = kInk;
        host.paper_color = kWhite;
        CBrushInit();
    }
    void TearDown() override {
        glbFunc.load_pixel = nullptr;
        glbFunc.CopyTo2DMixerBrushWells = nullptr;
        gLayer = nullptr;
        gWells.clear();
        ComputedDocument::TearDown();
    }
    CBristleBlendBrush* choose(SInt32 dab_type) {
        host.bdef.dab_type = dab_type;
        rendered_brush_update();
        return dynamic_cast<CBristleBlendBrush*>(host.fBrushGlobals->current);
    }
    // Each stroke starts from the same random state, whatever the tests before left the
    // generator at, so that two strokes differ only by what they cross.
    void stroke(double from, double to, double v, double step) {
        host.fBrushGlobals->random->SetSeed(1234);
        std::vector<BrushSavePnt> path;
        for (double h = from; h <= to; h += step)
            path.push_back({SInt32(h * 65536), SInt32(v * 65536), 0, 0x10000, 0, 0, 0, 0});
        StrokeParams params{};
        StructuredCloneParams clone{};
        run_stroke(path, params, clone);
    }
    void band() {
        std::vector<UInt32> row(20, kBand);
        for (short r = 120; r < 180; ++r) RIP_pb_put(lay->pd, r, 200, 20, row.data());
    }
    // The variant the library maker makes from its table's line into host.bdef: the base
    // variant's file with the line's changes; false when the line or a change does not read.
    bool table_variant(const std::string& category, const std::string& name) {
        std::ifstream table(SourceTreePath("resources/brushes/library-variants.txt"));
        auto trim = [](const std::string& t) {
            const size_t a = t.find_first_not_of(" \t"), b = t.find_last_not_of(" \t\r");
            return a == std::string::npos ? std::string() : t.substr(a, b - a + 1);
        };
        auto cells = [&](const std::string& t, char by) {
            std::vector<std::string> out;
            std::stringstream in(t);
            for (std::string part; std::getline(in, part, by);) out.push_back(trim(part));
            return out;
        };
        for (std::string line; std::getline(table, line);) {
            const std::vector<std::string> c = cells(line, '|');
            if (c.size() != 4 || c[0] != category || c[1] != name) continue;
            const size_t slash = c[2].find('/');
            std::ifstream in(SourceTreePath("resources/brushes/Lumivar Brushes/" + c[2] + ".xml"));
            if (slash == std::string::npos || !host.bdef.open_from_XML(in, c[2].substr(slash + 1).c_str()))
                return false;
            for (const std::string& change : cells(c[3], ';')) {
                const size_t eq = change.find('=');
                short number = -1;
                if (eq == std::string::npos || !brush_attribute_number(trim(change.substr(0, eq)), number) ||
                    !host.bdef.set_attribute(number, trim(change.substr(eq + 1)).c_str()))
                    return false;
            }
            return true;
        }
        return false;
    }
    // The mean red less blue of the painted pixels of a column span.
    double redness(short col, short top, short bottom) {
        double sum = 0;
        int n = 0;
        for (short r = top; r < bottom; ++r) {
            const UInt32 p = rgb(r, col);
            if (p == kWhite) continue;
            sum += double((p >> 16) & 0xFF) - double(p & 0xFF);
            ++n;
        }
        return n ? sum / n : -1000;
    }
};

TEST_F(BlendingBristles, ServesTheBlendCamelHairAndFlat) {
    EXPECT_NE(choose(24), nullptr);
    EXPECT_NE(choose(25), nullptr);
}

TEST_F(BlendingBristles, AStrokeAcrossAPaintedBandCarriesItsColourPastIt) {
    ASSERT_NE(choose(24), nullptr);
    band();
    stroke(100, 330, 150, 2);  // crosses the band
    stroke(100, 330, 60, 2);   // over white only
    // Past the band the bristles still hold its red; the same place on the white-only stroke
    // does not.
    EXPECT_GT(redness(235, 140, 160), redness(235, 50, 70) + 10);
    EXPECT_GT(redness(300, 140, 160), redness(300, 50, 70));
    // Before the band both strokes carry the same paint, within a few levels.
    EXPECT_NEAR(redness(150, 140, 160), redness(150, 50, 70), 5);
    EXPECT_EQ(rgb(150, 360), kWhite);
    keep_png(lay->pd, "blend-across-band");
}

// The shipped Round and Flat Blenders (the library maker's, from its table) carry no paint of
// their own: dragged from bare paper across a band of paint, their bristles take up the paint
// they meet and move it on past the band, and carry no channel of paper through it. The paper
// is no paint to take up, and a bristle blends with the paint that lay under it before its own
// line covered that place, not with the colour it has just laid.
TEST_F(BlendingBristles, TheShippedBlendersFromThePaperMoveTheBandsPaintAndCutNoPaperThrough) {
    constexpr UInt32 kBlue = 0x002040C0;
    constexpr short kFrom = 200, kTo = 260;
    for (const char* name : {"Round Blender", "Flat Blender"}) {
        SCOPED_TRACE(name);
        std::vector<UInt32> row(kWidth);
        for (int col = 0; col < kWidth; ++col) row[col] = col >= kFrom && col < kTo ? kBlue : kWhite;
        for (short r = 0; r < kHeight; ++r) RIP_pb_put(lay->pd, r, 0, kWidth, row.data());
        ASSERT_TRUE(table_variant("Blenders", name));
        rendered_brush_update();
        ASSERT_NE(dynamic_cast<CBristleBlendBrush*>(host.fBrushGlobals->current), nullptr);
        stroke(100, 340, 150, 4);
        keep_png(lay->pd, (std::string("shipped ") + name + " across a band").c_str());
        int wiped = 0, moved = 0;
        for (short r = 140; r <= 160; ++r) {
            for (short col = kFrom + 30; col < kTo; ++col) wiped += ((rgb(r, col) >> 16) & 0xFF) > 0x90;
            for (short col = kTo; col < kTo + 20; ++col) moved += ((rgb(r, col) >> 16) & 0xFF) < 0xE0;
        }
        EXPECT_EQ(wiped, 0) << "pixels of the band's far half nearer the paper than its paint";
        EXPECT_GT(moved, 20) << "pixels past the band that took its paint";
    }
}

TEST_F(BlendingBristles, TheFirstStrokeDoesNotHangOnTheRandomStateTheBrushWasMadeIn) {
    // The bristles of a brush just chosen are drawn at its first stroke, from the stroke's own
    // random state, not from whatever state the generator was in when the brush was chosen.
    std::vector<UInt32> painted[2];
    const SInt32 before[2] = {7, 424242};
    for (int run = 0; run < 2; ++run) {
        std::vector<UInt32> white(kWidth, kWhite);
        for (short r = 0; r < kHeight; ++r) RIP_pb_put(lay->pd, r, 0, kWidth, white.data());
        host.fBrushGlobals->random->SetSeed(before[run]);
        ASSERT_NE(choose(24), nullptr);
        stroke(100, 330, 150, 2);
        for (short r = 135; r < 166; ++r)
            for (short col = 90; col < 340; ++col) painted[run].push_back(rgb(r, col));
    }
    EXPECT_TRUE(painted[0] == painted[1]);
    EXPECT_NE(rgb(150, 200), kWhite);
}

TEST_F(BlendingBristles, AZeroRadiusAndAFarJumpStayWithinBounds) {
    host.bdef.radius = 0;
    ASSERT_NE(choose(24), nullptr);
    stroke(20, 480, 150, 460);  // one step of 460 pixels
    // Painted from its start on, until the bristles have laid their load on the bare paper.
    int painted = 0;
    for (short col = 20; col < 480; ++col) painted += rgb(150, col) != kWhite;
    EXPECT_GT(painted, 10);
}

TEST_F(BlendingBristles, DirtyModeLeavesTheBristleColoursInTheMixerWells) {
    ASSERT_NE(choose(24), nullptr);
    stroke(100, 200, 150, 2);
    EXPECT_TRUE(gWells.empty());
    host.bdef.oil_dirty_mode = 1;
    band();
    stroke(190, 214, 150, 2);  // ends on the band
    ASSERT_EQ(gWells.size(), 10000u);
    // The bristles that crossed the band hold its red: redder than the ink they started with.
    int reddish = 0;
    for (UInt32 c : gWells) reddish += ((c >> 16) & 0xFF) > 0x20 + 0x30;
    EXPECT_GT(reddish, 1000);
}

}  // namespace
