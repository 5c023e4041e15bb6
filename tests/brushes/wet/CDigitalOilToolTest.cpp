// The digital oil tool: creation, its oil parameters, the bristle profiles, loading paint from
// the colour, a clone source, the mixer or the last stroke, and picking paint up from a layer.
#include <cmath>
#include <vector>

#include "brushes/wet/CDigitalOilTool.h"
#include "brushes/library/ComputedBrushControls.h"
#include "tests/brushes/computed/ComputedFixture.h"

namespace {

class OilTool : public ComputedDocument {
protected:
    void SetUp() override {
        ComputedDocument::SetUp();
        BrushDefinition& b = host.bdef;
        b.dab_type = 26;
        b.radius = 10;
        b.oil_load = 0.5f;
        b.oil_wetness = 0.5f;
        b.oil_viscosity = 0.5f;
        b.oil_blend = 0.5f;
        b.oil_bristling = 0;
        b.oil_clumpiness = 0.25f;
        b.oil_trailoff = 1;
        b.oil_profile = 11;
        b.grain = 1;
        b.depth = 1;
        host.fore_rgb_color = 0x00336699;
        CBrushInit();
        tool = static_cast<CDigitalOilTool*>(host.fBrushes[21]);
        ASSERT_NE(tool, nullptr);
        rendered_brush_update();
        tool->SetUpStroke(lay, doc, nullptr);
    }
    void fill(UInt32 colour, short top, short bottom, short left, short right) {
        std::vector<UInt32> row(size_t(right - left), colour);
        for (short r = top; r < bottom; ++r) RIP_pb_put(lay->pd, r, left, short(right - left), row.data());
    }
    CDigitalOilTool* tool = nullptr;
};

TEST_F(OilTool, ItIsMadeForItsOwnTypeAndReadsTheOilSettings) {
    EXPECT_EQ(host.fBrushGlobals->current, tool);
    EXPECT_EQ(CDigitalOilTool::Create(20, host.fBrushGlobals), nullptr);
    EXPECT_EQ(tool->fLoadAmount, 510000);
    EXPECT_EQ(tool->fWetnessAmount, 500000);
    EXPECT_FLOAT_EQ(tool->fViscosityAmount, 5000);
    EXPECT_FLOAT_EQ(tool->fTrailOffAmount, 255000);
    // Blend 0.5 lies on the line 7b - 1.25 = 2.25, scaled by viscosity and wetness (both 0.5).
    EXPECT_FLOAT_EQ(tool->fBlendAmount, 2.25f * 0.5f);
    EXPECT_FLOAT_EQ(tool->fDiameter, 20);
    EXPECT_TRUE(tool->fQuadOverlapCheck);
    struct Case {
        float radius;
        UInt32 bristles;
    };
    for (const Case& c : {Case{10, 100}, {49, 100}, {60, 132}, {750, 1650}, {2000, 1650}}) {
        host.bdef.radius = c.radius;
        tool->DoSetUp();
        EXPECT_EQ(tool->fProfileSize, c.bristles) << c.radius;
    }
    host.bdef.oil_load = 0;
    tool->SetupOilParams();
    EXPECT_EQ(tool->fLoadAmount, 0);
    EXPECT_FLOAT_EQ(tool->fTrailOffAmount, 250000);
    EXPECT_FLOAT_EQ(CDigitalOilTool::GetTiltFactor(0.3f), 1.0f);
    EXPECT_FLOAT_EQ(CDigitalOilTool::GetTiltFactor(float(M_PI / 2)), 2.0f);
    tool->fNoiseOffset = 5;
    EXPECT_EQ(tool->ShiftNoise(-10), 0);
    EXPECT_EQ(tool->ShiftNoise(10), 15);
    tool->fFirstDabPending = false;
    EXPECT_FLOAT_EQ(tool->GetProtectedRadius(10, 20), 10.3f);
    EXPECT_FLOAT_EQ(tool->GetProtectedRadius(10, 5), 9.7f);
    EXPECT_FLOAT_EQ(tool->GetProtectedRadius(10, 10.2f), 10.2f);
    tool->fFirstDabPending = true;
    EXPECT_FLOAT_EQ(tool->GetProtectedRadius(10, 20), 20);
}

TEST_F(OilTool, TheBristleRowHasItsEdgesProfileNoiseAndFallOff) {
    // 100 bristles: the sides decay 0.7, 0.44, 0.284 ... up to bristle 30, then 0.05.
    EXPECT_FLOAT_EQ(tool->edgeWeight[0], 0.7f);
    EXPECT_NEAR(tool->edgeWeight[1], 0.44f, 1e-6);
    EXPECT_NEAR(tool->edgeWeight[2], 0.284f, 1e-6);
    EXPECT_NEAR(tool->edgeWeight[99], 0.7f, 1e-6);
    EXPECT_NEAR(tool->edgeWeight[30], 0.05f + 0.65f * std::pow(0.6f, 30.0f), 1e-5);
    for (int i = 31; i <= 68; ++i) EXPECT_FLOAT_EQ(tool->edgeWeight[i], 0.05f) << i;
    // A flat profile without bristling carries no noise.
    for (int i = 0; i < 100; ++i) {
        EXPECT_FLOAT_EQ(tool->profileHeight[i], 1.0f) << i;
        EXPECT_FLOAT_EQ(tool->bristleNoise[i], 1.0f) << i;
    }
    EXPECT_NEAR(tool->edgeFalloff[0], Gauss(1), 1e-6);
    EXPECT_EQ(tool->edgeFalloff[0], tool->edgeFalloff[99]);
    EXPECT_NEAR(tool->edgeFalloff[9], Gauss(0.1f), 1e-6);
    EXPECT_FLOAT_EQ(tool->edgeFalloff[50], 1.0f);
    // Shapes: rounded rises from 0.35 at the sides; the wedge rises across the whole width.
    host.bdef.oil_profile = 1;
    tool->SetupToolProfiles();
    EXPECT_FLOAT_EQ(tool->profileHeight[0], 0.35f);
    EXPECT_FLOAT_EQ(tool->profileHeight[99], 0.35f);
    EXPECT_GT(tool->profileHeight[49], 0.95f);
    host.bdef.oil_profile = 13;
    tool->SetupToolProfiles();
    EXPECT_FLOAT_EQ(tool->profileHeight[0], 0.35f);
    EXPECT_LT(tool->profileHeight[10], tool->profileHeight[90]);
    // Bristling adds streaks; the heights stay within 0..1.
    host.bdef.oil_bristling = 1;
    tool->SetupOilParams();
    tool->SetupToolProfiles();
    bool varied = false;
    for (int i = 0; i < 100; ++i) {
        EXPECT_LE(tool->bristleNoise[i], 1.0f);
        EXPECT_GE(tool->profileHeight[i], 0.0f);
        varied |= tool->bristleNoise[i] < 0.999f;
    }
    EXPECT_TRUE(varied);
}

bool gMixerLoaded = false;
bool mixer_wells(UInt32* a, UInt32* b, bool& flip) {
    if (!gMixerLoaded) return false;
    for (int i = 0; i < 100; ++i) a[i] = b[i] = 0xFF000000u | UInt32(i);
    flip = true;
    return true;
}

TEST_F(OilTool, TheBrushLoadsFromTheColourTheMixerOrTheSource) {
    tool->LoadBrush(nullptr);
    for (int i : {0, 50, 99}) {
        EXPECT_EQ(tool->bristleColor[i], 0xFF336699u);
        EXPECT_EQ(tool->bristleAmount[i], 510000);
        EXPECT_EQ(tool->bristleColorBefore[i], 0xFF336699u);
    }
    // From the mixer's wells when they are charged, with its side flip.
    glbFunc.GetMixerBrushWells = mixer_wells;
    gMixerLoaded = true;
    tool->LoadBrush(nullptr);
    EXPECT_EQ(tool->bristleColor[7], 0xFF000007u);
    EXPECT_TRUE(tool->fSideFlip);
    // A large brush spreads the 100 wells over its bristles.
    host.bdef.radius = 100;
    tool->DoSetUp();
    ASSERT_EQ(tool->fProfileSize, 220u);
    tool->LoadBrush(nullptr);
    EXPECT_EQ(tool->bristleColor[0], 0xFF000000u);
    EXPECT_EQ(tool->bristleColor[3], 0xFF000001u);
    EXPECT_EQ(tool->bristleColor[219], 0xFF000049u);
    gMixerLoaded = false;
    glbFunc.GetMixerBrushWells = nullptr;
    // A dry brush carries nothing.
    host.bdef.oil_load = 0;
    tool->SetupOilParams();
    tool->LoadBrush(nullptr);
    EXPECT_EQ(tool->bristleColor[5], 0u);
    EXPECT_EQ(tool->bristleAmount[5], 0);
    // From the clone source, across the brush at the pen's bearing.
    host.bdef.oil_load = 0.5f;
    host.bdef.radius = 10;
    host.bdef.clone_sample = 1;
    tool->DoSetUp();
    int page = 0;
    host.clone_source = reinterpret_cast<picture*>(&page);
    host.sampled_pixel = 0x00102030;
    const CColorMixTabletPoint at{100, 100, 1, 0, 0};
    tool->LoadBrush(&at);
    EXPECT_EQ(tool->bristleColor[0], 0xFF102030u);
    EXPECT_EQ(tool->bristleColor[98], 0xFF102030u);
    ASSERT_FALSE(host.loads.empty());
    EXPECT_EQ(host.loads.back().radius, 1);
    host.clone_source = nullptr;
}

TEST_F(OilTool, EdgesPickUpTheCanvasAndADryBrushSmearsIt) {
    fill(0x00C00000, 0, 300, 0, 500);  // an opaque red layer
    tool->LoadBrush(nullptr);
    const UInt32 before = tool->bristleColor[50];
    tool->SampleCanvasPaint({100, 100, 1, 0, 0}, {100, 140, 1, 0, 0});
    const UInt32 after = tool->bristleColor[50];
    EXPECT_EQ(tool->bristleColorBefore[50], before);
    EXPECT_GT((after >> 16) & 0xFF, (before >> 16) & 0xFF);  // towards the red
    EXPECT_LT(after & 0xFF, before & 0xFF);
    EXPECT_NE(after, 0xFFC00000u);  // only part of the way
    // Short edges change nothing but the before tables.
    tool->SampleCanvasPaint({100, 100, 1, 0, 0}, {100, 100, 1, 0, 0});
    EXPECT_EQ(tool->bristleColor[50], after);
    // A dry brush takes the canvas colour as it meets it.
    host.bdef.oil_load = 0;
    tool->SetupOilParams();
    tool->LoadBrush(nullptr);
    tool->SampleCanvasPaint({200, 50, 1, 0, 0}, {200, 90, 1, 0, 0});
    EXPECT_EQ(tool->bristleColor[10] & 0x00FFFFFF, 0x00C00000u);
    EXPECT_GT(tool->bristleAmount[10], 0);
    // Smoothing the amounts across neighbours.
    std::fill(tool->bristleAmount, tool->bristleAmount + 100, 0);
    tool->bristleAmount[50] = 400;
    tool->FilterWells();
    EXPECT_EQ(tool->bristleAmount[49], 100);
    EXPECT_EQ(tool->bristleAmount[50], 200);
    EXPECT_EQ(tool->bristleAmount[51], 100);
}

UInt32* gHanded = nullptr;
bool gHandedFlip = false;
void take_wells(UInt32* wells, bool flip) {
    gHanded = wells;
    gHandedFlip = flip;
}

TEST_F(OilTool, DirtyModeKeepsTheColoursForTheNextStrokeAndHandsThemToTheMixer) {
    host.bdef.oil_dirty_mode = 1;
    glbFunc.CopyToMixerBrushWells = take_wells;
    tool->SetUpStroke(lay, doc, nullptr);
    CRect changed;
    tool->EndStroke(changed);  // a click: the brush loaded with the colour, laid down, kept
    EXPECT_TRUE(tool->fDirtyHeld);
    EXPECT_EQ(gHanded, tool->bristleColor);  // 100 bristles go as they are
    host.fBrushGlobals->color.Put(0x00FFFFFF);
    tool->SetUpStroke(lay, doc, nullptr);
    tool->LoadBrush(nullptr);
    EXPECT_EQ(tool->bristleColor[3], tool->dirtyColor[3]);
    EXPECT_EQ(tool->bristleColor[3] & 0x00FFFFFF, 0x00336699u);  // not the new white
    tool->DoSetUp();  // a new set-up forgets them
    EXPECT_FALSE(tool->fDirtyHeld);
    glbFunc.CopyToMixerBrushWells = nullptr;
}

// A stroke that ends through an end procedure of its own never reaches EndStroke: the next
// stroke's start forgets what it left, its quads above all (the overlap check would skip the new
// stroke's pixels under them).
TEST_F(OilTool, AStrokeStartForgetsWhatAStrokeWithoutItsEndLeft) {
    struct Case {
        const char* left;
        void (*leave)(CDigitalOilTool&);
        bool (*forgotten)(const CDigitalOilTool&);
    };
    const Case cases[] = {
        {"its quads", [](CDigitalOilTool& t) { t.fQuads.Push(CRenderedQuad{}); },
         [](const CDigitalOilTool& t) { return t.fQuads[0] == nullptr; }},
        {"its edge history", [](CDigitalOilTool& t) { t.fHistoryFilled = true; },
         [](const CDigitalOilTool& t) { return !t.fHistoryFilled; }},
        {"its dabs", [](CDigitalOilTool& t) { t.fDabCount = 7, t.fFirstDabPending = false; },
         [](const CDigitalOilTool& t) { return t.fDabCount == 0 && t.fFirstDabPending; }},
    };
    for (const Case& c : cases) {
        c.leave(*tool);
        tool->SetUpStroke(lay, doc, nullptr);
        EXPECT_TRUE(c.forgotten(*tool)) << c.left;
    }
}

TEST(OilPixels, AlphaBlendsOfStraightColours) {
    EXPECT_EQ(gPixelAlphaBlend(0x00123456, 0xFFABCDEF), 0xFFABCDEFu);
    EXPECT_EQ(gPixelAlphaBlend(0xFF123456, 0x80ABCDEF), 0xFF123456u);
    EXPECT_EQ(gPixelAlphaBlend(0x80123456, 0x00ABCDEF), 0x80123456u);
    const UInt32 half = gPixelAlphaBlend(0x80FF0000, 0xFF0000FF);
    EXPECT_EQ(half >> 24, 0xFFu);
    EXPECT_NEAR(double((half >> 16) & 0xFF), 128, 1);
    EXPECT_NEAR(double(half & 0xFF), 127, 1);
    const UInt32 both = gPixelAlphaBlend(0x80FF0000, 0x80000000);
    EXPECT_NEAR(double(both >> 24), 191, 1);
    EXPECT_NEAR(double((both >> 16) & 0xFF), 170, 2);
    EXPECT_EQ(gPixelBlend(0x80FF0000, 0x7F0000FF) >> 24, 0x7Fu);
    EXPECT_EQ(ToggleAlpha(0x12345678), 0xED345678u);
    const RealPixel p = GetRealPixel(0x80FF4000);
    EXPECT_FLOAT_EQ(p.alpha, 128);
    EXPECT_FLOAT_EQ(p.green, 64);
}

}  // namespace
