// The computed brush framework: the table and the current object, a stroke driven through the
// engine's entries, and the shared operations (tracking states, wells, mixes, lookups, aliases).
#include <cmath>
#include <set>

#include "brushes/computed/CAntiAliasedLine.h"
#include "brushes/computed/CBrush.h"
#include "brushes/computed/GradientLookup.h"
#include "brushes/engine/BrushExpressions.h"
#include "brushes/engine/StrokeEntries.h"
#include "brushes/library/ComputedBrushControls.h"
#include "core/CRandom.h"
#include "tests/brushes/computed/ComputedFixture.h"
#include "tests/brushes/computed/TestBrush.h"

namespace {

// Exercises the computed brush table through its global entry points: a test fills in the host's
// brush definition, calls an entry such as rendered_brush_update or NewBrushMix, and reads the
// result from the globals, a return value or a recording brush. CBrushInit must run first, since
// it builds the table and globals that the update then picks from. The host, its function pointers
// and override_depth are shared state, so tests put back what they hook. The closing test swaps
// its own brush into the table and sends a whole stroke through the engine to a document layer.
class ComputedBrushes : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        host.use_application_resources();
        CBrushInit();
    }
    CBrush** table() { return host.fBrushes; }
};

TEST_F(ComputedBrushes, TheTableHoldsOneObjectPerTypeAndTheDabTypePicksTheCurrentOne) {
    ASSERT_NE(table(), nullptr);
    ASSERT_NE(host.fBrushGlobals, nullptr);
    EXPECT_TRUE(host.fBrushGlobals->initialized);
    EXPECT_NE(host.fBrushGlobals->random, nullptr);
    EXPECT_EQ(host.fBrushGlobals->current, nullptr);
    for (int i = 0; i < kCBrushTypeCount; ++i) {
        ASSERT_NE(table()[i], nullptr) << i;
        EXPECT_EQ(table()[i]->Type(), i);
    }
    struct Case {
        SInt32 dab_type;
        int entry;
    };
    // The mapping is a lookup and not an offset: types 5, 6 and 14 onwards here sit at type minus
    // 5, but 7 to 13 do not (7 goes to 6, 9 to 2, 12 to 4).
    const Case cases[] = {{5, 0},   {6, 1},   {7, 6},   {8, 7},   {9, 2},   {10, 3},
                          {11, 8},  {12, 4},  {13, 5},  {14, 9},  {18, 13}, {22, 17},
                          {23, 18}, {24, 19}, {25, 20}, {26, 21}};
    host.fore_rgb_color = 0x00336699;
    for (const Case& c : cases) {
        host.bdef.dab_type = c.dab_type;
        rendered_brush_update();
        EXPECT_EQ(host.fBrushGlobals->current, table()[c.entry]) << c.dab_type;
    }
    EXPECT_EQ(host.fBrushGlobals->color.Get(), 0x00336699u);
    host.bdef.dab_type = 40;  // computed but unknown: keeps the current object
    rendered_brush_update();
    // Entry 21 is what the last case, dab type 26, left as current.
    EXPECT_EQ(host.fBrushGlobals->current, table()[21]);
    // With no current object to keep, the same unknown type falls back to entry 0.
    host.fBrushGlobals->current = nullptr;
    rendered_brush_update();
    EXPECT_EQ(host.fBrushGlobals->current, table()[0]);
    host.bdef.dab_type = 2;  // a dab brush changes nothing
    host.fBrushGlobals->current = nullptr;
    rendered_brush_update();
    EXPECT_EQ(host.fBrushGlobals->current, nullptr);

    EXPECT_TRUE(table()[1]->IsFlat() && table()[20]->IsFlat() && !table()[0]->IsFlat());
    EXPECT_TRUE(table()[12]->IsBristleSpray() && !table()[8]->IsBristleSpray());
    EXPECT_TRUE(table()[11]->IsLiquidInkBristleBrush() && !table()[13]->IsLiquidInkBristleBrush());
    set_new_brush_seed(1234);
    EXPECT_EQ(get_new_brush_seed(), 1234);
}

TEST_F(ComputedBrushes, ChoosingAndChangingAVariantSetsTheObjectUp) {
    struct Counting : TestBrush {
        using TestBrush::TestBrush;
        int setups = 0;
        void SetUp() override { ++setups; }
    };
    auto* counting = new Counting(19, host.fBrushGlobals);
    // The slot owns its object, so the old one is deleted before the pointer is overwritten; the
    // table then holds the counting brush.
    delete table()[19];
    table()[19] = counting;
    host.bdef.dab_type = 24;
    // Type 24 selects entry 19, and choosing the object also sets it up, hence the first count.
    rendered_brush_update();
    EXPECT_EQ(counting->setups, 1);
    set_up_new_brushes();
    EXPECT_EQ(counting->setups, 2);
    // Type 0 is not a computed brush, so a variant change no longer reaches the object chosen
    // earlier.
    host.bdef.dab_type = 0;
    set_up_new_brushes();
    EXPECT_EQ(counting->setups, 2);
}

TEST_F(ComputedBrushes, TrackingStatesBecomeFloatsWithBearingsOnTheView) {
    TestBrush brush;
    // Fields are 16.16 fixed point: 10 * 65536 + 32768 is 10.5 and 0x8000 is half pressure, whose
    // cube is the 0.125 expected in pressure3. A tilt of 1.0 is a quarter turn, while bearing and
    // rotation count whole turns, so 0x4000 becomes pi/2.
    BrushSavePnt p{10 * 65536 + 32768, 20 * 65536, 0, 0x8000, 0x10000, 0, 0x4000, 0x4000};
    BrushTrackingState s{&p, 0, 0, 0};
    int page = 0;
    // The int is no real canvas; the conversion may rely on the pointer being set but must not
    // read through it.
    host.main_buffer = reinterpret_cast<canvas*>(&page);
    CStrokeData d{};
    brush.ConvertTrackingState(&s, &d);
    EXPECT_FLOAT_EQ(d.x, 10.5f);
    EXPECT_FLOAT_EQ(d.y, 20.0f);
    EXPECT_FLOAT_EQ(d.pressure, 0.5f);
    EXPECT_FLOAT_EQ(d.pressure3, 0.125f);
    EXPECT_FLOAT_EQ(d.tilt, float(M_PI / 2));
    EXPECT_FLOAT_EQ(d.wheel, 0.25f);
    EXPECT_FLOAT_EQ(d.bearing, 0);
    EXPECT_FLOAT_EQ(d.rotation, float(M_PI / 2));
    // The view's angle is in 16.16 radians and is subtracted: bearing 0 wraps round to 3 pi/2. The
    // cast truncates 102943.7 to 102943, which leaves the rotation about 0.00001 above zero, so it
    // does not wrap to a full turn.
    host.canvas_rotation = SInt32(M_PI / 2 * 65536);  // a quarter turn
    brush.ConvertTrackingState(&s, &d);
    EXPECT_NEAR(d.bearing, 3 * M_PI / 2, 1e-4);
    EXPECT_NEAR(d.rotation, 0, 1e-4);
    CStrokeData untouched{1, 2, 3, 4, 5, 6, 7, 8};
    // A null state leaves the output as it was.
    brush.ConvertTrackingState(nullptr, &untouched);
    EXPECT_EQ(untouched.x, 1);
}

TEST_F(ComputedBrushes, TheRasterisersMixes) {
    struct Case {
        SInt8 mode;
        UInt32 src, dst;
        SInt32 amount;
        UInt32 expected;
    };
    // An amount of 0x10000 is whole and 0x8000 half; half of 0xFF is 127.5, which rounds up to
    // 0x80.
    const Case cases[] = {
        {1, 0x00FF8040, 0x7F000000, 0x10000, 0x7FFF8040},  // plain: src colour, dst alpha
        {1, 0x00FFFFFF, 0x00000000, 0x8000, 0x00808080},
        {2, 0x00FFFFFF, 0x00000000, 0x10000, 0x00000000},  // weighted by alpha 0: nothing
        {2, 0x00FFFFFF, 0xFF000000, 0x10000, 0xFFFFFFFF},
        {3, 0x00FFFFFF, 0x00000000, 0x10000, 0x00FFFFFF},  // weighted by the inverted alpha
        {1, 0x00000000, 0x00FFFFFF, 0, 0x00FFFFFF},
    };
    for (const Case& c : cases) {
        host.BSR.mask_mode = c.mode;
        EXPECT_EQ(NewBrushMix(c.src, c.dst, c.amount), c.expected) << int(c.mode) << " " << c.dst;
    }
    host.BSR.mask_mode = 1;
    // From here NewBrushMix treats its values as 16-bit depths instead of colours. The flag is
    // global, so it is cleared again before the mask mixes.
    override_depth = 1;
    host.BSR.depth_8_8 = 0x100;  // one level: 512 at full amount
    EXPECT_EQ(NewBrushMix(0, 0x8000, 0x10000), 0x8200u);
    EXPECT_EQ(NewBrushMix(0, 0xFFF0, 0x10000), 0xFFFFu);  // held to 16 bits
    EXPECT_EQ(NewBrushMix(0, 0x1234, 0), 0x1234u);
    // This bit turns raising into lowering: 0x100 less 0x200 would be negative and is held at 0.
    host.bdef.z_drawing_mask = 8;
    EXPECT_EQ(NewBrushMix(0, 0x100, 0x10000), 0u);
    host.bdef.dab_type = 5;  // bristles smooth towards the source depth first
    host.bdef.z_drawing_mask = 0;
    // Full smoothing first moves the depth all the way from 0x8000 to the source's 0x9000; the
    // usual 0x200 is then added.
    host.BSR.smoothing = 0x10000;
    host.BSR.smoothing_8_8 = 0x100;
    EXPECT_EQ(NewBrushMix(0x9000, 0x8000, 0x10000), 0x9200u);
    override_depth = 0;
    EXPECT_EQ(NewBrushMaskMix(255, 0, 0x8000), 128);
    EXPECT_EQ(NewBrushMaskMix(0, 255, 0x10000), 0);
}

TEST_F(ComputedBrushes, GradientAndColourVariability) {
    EXPECT_EQ(GradientLookup(0.5f), 0u);  // no ramp yet
    std::vector<UInt32> ramp(kGradientRampEntries);
    // Each entry holds its own index, so a lookup's result tells which entry was read. Position
    // 0.5 reads 0.5 * 4096 = 2048, and positions outside 0 to 1 are held at the ends.
    for (int i = 0; i < kGradientRampEntries; ++i) ramp[i] = UInt32(i);
    host.sample_ramp = ramp.data();
    EXPECT_EQ(GradientLookup(1.0f), 4096u);
    EXPECT_EQ(GradientLookup(2.0f), 4096u);
    EXPECT_EQ(GradientLookup(-0.5f), 0u);
    EXPECT_EQ(GradientLookup(0.5f), 2048u);
    // The ramp is a local vector, so the host must let go of it before the test returns.
    host.sample_ramp = nullptr;

    EXPECT_EQ(GetRandomColor(0x00112233), 0x00112233u);
    // Answering false to message 1 leaves variability on, so the colour is then passed in to be
    // changed: red 0x11 ^ 0xFF is 0xEE.
    host.colormodifyproc = [](SInt32 message, BrushTrackingState*, UInt32* color) {
        if (message == 2) return true;
        if (message == 1) return false;
        *color ^= 0x00FF0000;
        return true;
    };
    EXPECT_EQ(GetRandomColor(0x00112233), 0x00EE2233u);
    host.colormodifyproc = [](SInt32 message, BrushTrackingState*, UInt32*) {
        return message == 1;  // variability off
    };
    EXPECT_EQ(GetRandomColor(0x00112233), 0x00112233u);
    host.colormodifyproc = nullptr;
}

TEST_F(ComputedBrushes, ASeamlessPictureGivesEightNeighbouringCopies) {
    int page = 0;
    picture* pic = reinterpret_cast<picture*>(&page);
    host.picture_width = 100;
    host.picture_height = 50;
    const auto copies = [&](SInt16 mode, SInt16 shift) {
        host.pattern_on = true;
        host.pattern_mode = mode;
        host.pattern_shift = shift;
        std::set<std::pair<int, int>> seen;
        float x = 10, y = 20;
        SInt16 counter = 0;
        // Each call moves x and y on to the next copy, with the counter keeping the place; the
        // offsets are taken from the starting point (10, 20). They go into a set, so their order
        // does not matter.
        while (CBrush::NextWrapAroundAlias(counter, x, y, pic))
            seen.insert({int(x) - 10, int(y) - 20});
        return seen;
    };
    const std::set<std::pair<int, int>> plain = {{100, 0},  {100, 50},  {0, 50},  {-100, 50},
                                                 {-100, 0}, {-100, -50}, {0, -50}, {100, -50}};
    EXPECT_EQ(copies(1, 7), plain);
    // Mode 2 slides the row below by +7 and the row above by -7: (-100, 50) becomes (-93, 50).
    // Copies in the same row stay put.
    const std::set<std::pair<int, int>> rows = {{100, 0},  {107, 50},  {7, 50},  {-93, 50},
                                                {-100, 0}, {-107, -50}, {-7, -50}, {93, -50}};
    EXPECT_EQ(copies(2, 7), rows);
    // Mode 3 does the same to columns: the right one moves down by 7, so (100, -50) becomes (100,
    // -43).
    const std::set<std::pair<int, int>> columns = {{0, 50},   {100, 57},  {100, 7},  {100, -43},
                                                   {0, -50},  {-100, -57}, {-100, -7}, {-100, 43}};
    EXPECT_EQ(copies(3, 7), columns);
    EXPECT_TRUE(copies(4, 0).empty());
    host.pattern_on = false;
    float x = 1, y = 1;
    SInt16 counter = 0;
    EXPECT_FALSE(CBrush::NextWrapAroundAlias(counter, x, y, pic));
}

UInt32 gCubicSample = 0;

TEST_F(ComputedBrushes, TheWellStartsFromTheColourTheCanvasOrTheSource) {
    TestBrush brush;
    glbFunc.pb_get_cubic_tmap_alpha = [](picture*, SInt32, SInt32) { return gCubicSample; };
    gCubicSample = 0x00204060;
    BrushSavePnt p{5 << 16, 6 << 16, 0, 0x10000, 0, 0, 0, 0};
    // Resaturation weighs the brush colour against the canvas sample: 1 gives the brush's white, 0
    // the sample, and 0.5 a red near (0x20 + 0xFF) / 2 = 143.5.
    host.bdef.resat = 1.0f;
    EXPECT_EQ(brush.WellStrokeInitialize(&p, 0x00FFFFFF, false, false), 0x00FFFFFFu);
    host.bdef.resat = 0.0f;
    EXPECT_EQ(brush.WellStrokeInitialize(&p, 0x00FFFFFF, false, false), 0x00204060u);
    host.bdef.resat = 0.5f;
    const UInt32 half = brush.WellStrokeInitialize(&p, 0x00FFFFFF, false, false);
    EXPECT_NEAR(double((half >> 16) & 0xFF), (0x20 + 0xFF) / 2.0, 1.0);
    // From the source: with none there is nothing to read, so the brush keeps its colour.
    EXPECT_EQ(brush.WellStrokeInitialize(&p, 0x00ABCDEF, true, false), 0x00ABCDEFu);
    int page = 0;
    host.clone_source = reinterpret_cast<picture*>(&page);
    host.sampled_pixel = 0x00010203;
    EXPECT_EQ(brush.WellStrokeInitialize(&p, 0x00ABCDEF, true, false), 0x00010203u);
    // The source was read at the pen's own column, 5 << 16 in fixed point.
    EXPECT_EQ(host.loads.back().h, 5);
    host.clone_source = nullptr;
    EXPECT_FALSE(PatternAvailable());
    EXPECT_EQ(PatternLookup(0.5f, 0.5f), 0u);
    glbFunc.pb_get_cubic_tmap_alpha = nullptr;

    host.bdef.resat_animator = kAnimatorNone;
    EXPECT_EQ(brush.WellPreprocess(0x00FFFFFF, 0, 1.0f, nullptr), 0x00FFFFFFu);
    // The third argument is the share of the first colour: a quarter of 255 over 0 is 63.75.
    const UInt32 pre = brush.WellPreprocess(0x00FFFFFF, 0, 0.25f, nullptr);
    EXPECT_NEAR(double(pre & 0xFF), 64, 1.0);
    host.bdef.bleed = 0;
    EXPECT_EQ(brush.WellPostprocess(0x00112233, 0x00FFFFFF, nullptr), 0x00112233u);
    // Full bleed gives the second colour, where zero bleed kept the first.
    host.bdef.bleed = 1.0f;
    host.bdef.bleed_animator = kAnimatorNone;
    EXPECT_EQ(brush.WellPostprocess(0x00112233, 0x00FFFFFF, nullptr) & 0xFF, 0xFFu);
}

// A brush of the tests' own that draws every step as one anti-aliased segment.
struct LineBrush : TestBrush {
    using TestBrush::TestBrush;
    CAntiAliasedLine line;
    CRect stroke;
    int setups = 0, first_points = 0, steps = 0;
    void SetUpStroke(picture* target, canvas* doc, mask_entry* mask) override {
        ++setups;
        fPicture = target;
        fCanvas = doc;
        fMask = mask;
        CRect all(0, 0, 300, 500);
        line.SetContext(target, doc, mask, all);
        stroke.Nullify();
    }
    // The first call only marks the starting point, so there is no segment yet and Update receives
    // an empty rectangle. Later calls draw from the previous state to the current one and widen
    // the stroke's total, which EndStroke hands back.
    void PaintVector(BrushTrackingState* previous, BrushTrackingState* current, bool first, bool,
                     bool) override {
        CRect changed;
        changed.Nullify();
        if (first) {
            ++first_points;
        } else {
            ++steps;
            CStrokeData a, b;
            ConvertTrackingState(previous, &a);
            ConvertTrackingState(current, &b);
            line.PictureLineTo(a.x, a.y, a.pressure, CPixel{0x00802020}, b.x, b.y, b.pressure,
                               CPixel{0x00802020}, changed, false);
            stroke.Add(changed);
        }
        Update(changed, false);
    }
    void EndStroke(CRect& changed) override { changed = stroke; }
};

class ComputedStroke : public ComputedDocument {};

TEST_F(ComputedStroke, TheEngineDrivesTheCurrentObjectThroughAStroke) {
    // This fixture adds no set-up of its own, so the table is built here. The brush must be in
    // slot 0 before the update, which makes the slot's object current for dab type 5.
    CBrushInit();
    auto* brush = new LineBrush(0, host.fBrushGlobals);
    delete host.fBrushes[0];
    host.fBrushes[0] = brush;
    host.bdef.dab_type = 5;
    host.bdef.radius = 4.0f;
    host.bdef.boost = 1.0f;
    // At full opacity: the line's own opacity follows the pressure, which the stroke's cap
    // would hold at the variant's.
    host.bdef.opacity = 1.0f;
    rendered_brush_update();
    ASSERT_EQ(host.fBrushGlobals->current, brush);
    StrokeParams params{};
    StructuredCloneParams clone{};
    std::vector<BrushSavePnt> arc;
    // 41 points run from column 60 to 440, rising from row 150 to row 60 at the middle. Pressure
    // goes from a quarter at the ends to full, 0x4000 + 0xC000 = 0x10000, at the top.
    for (int i = 0; i <= 40; ++i) {
        const double a = i / 40.0 * M_PI;
        arc.push_back({SInt32((60 + 380 * i / 40.0) * 65536),
                       SInt32((150 - 90 * std::sin(a)) * 65536), 0,
                       SInt32(0x4000 + 0xC000 * std::sin(a)), 0, 0, 0, 0});
    }
    run_stroke(arc, params, clone);
    EXPECT_EQ(brush->setups, 1);
    EXPECT_EQ(brush->first_points, 1);
    // One of the 41 points opens the stroke, leaving 40 steps.
    EXPECT_EQ(brush->steps, 40);
    // Every step and the end were shown; the document was marked changed.
    ASSERT_FALSE(host.dab_rects.empty());
    // The last rectangle shown is the union that EndStroke returned, not that of the final step.
    const Rect& end = host.dab_rects.back();
    EXPECT_EQ(end.left, brush->stroke.left);
    EXPECT_EQ(end.bottom, brush->stroke.bottom);
    EXPECT_GE(host.canvas_touches, 40);
    // The arc is painted, darker where the pen pressed harder; beside it the layer is white.
    const UInt32 top = rgb(60, 250), side = rgb(149, 62);
    EXPECT_NE(top, kWhite);
    EXPECT_NE(side, kWhite);
    // Green falls from 0xFF on white paper towards the ink's 0x20, so a lower value means more
    // cover.
    EXPECT_LT((top >> 8) & 0xFF, (side >> 8) & 0xFF);
    EXPECT_EQ(rgb(100, 250), kWhite);
    keep_png(lay->pd, "computed-stroke");
    // An update with an unknown computed type keeps the current object, so the test's brush is not
    // left there.
    host.fBrushGlobals->current = nullptr;
}

}  // namespace
