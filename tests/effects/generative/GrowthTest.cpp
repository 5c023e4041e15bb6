// Growth: the derived lengths, the deviation, tree shapes with no randomness, estimates against
// drawings, the preview's fixed tree, compositing through a selection, and the trees of one
// dialog run kept or taken back together.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/CRandom.h"
#include "effects/generative/GenerativeDocument.h"
#include "editing/selection/SelectionCommands.h"
#include "effects/generative/Growth.h"
#include "effects/generative/TaperedLines.h"
#include "platform/qd/QDRects.h"
#include "tests/support/platform/Answerer.h"

namespace {

struct Settings {
    Settings()
        : kept{maxlevel,
               nbranch[0],
               total_size,
               ringdist_ratio,
               halfwidth_ratio,
               halfwidth_fraction,
               angle_allotment_deviation_amount,
               fork_angle,
               angle_ratio,
               fractal_branches,
               hard_edges} {}
    ~Settings() {
        maxlevel = kept.levels;
        nbranch[0] = kept.branches;
        total_size = kept.size;
        ringdist_ratio = kept.ring;
        halfwidth_ratio = kept.width;
        halfwidth_fraction = kept.fraction;
        angle_allotment_deviation_amount = kept.random;
        fork_angle = kept.fork;
        angle_ratio = kept.fork_ratio;
        fractal_branches = kept.fractal;
        hard_edges = kept.hard;
        compute_dependents();
    }
    struct {
        short levels, branches;
        SInt32 size, ring, width, fraction, random, fork, fork_ratio;
        bool fractal, hard;
    } kept;
};

TEST(GrowthSettings, BranchLengthsAddUpToTheRadius) {
    Settings keep;
    struct Case {
        short levels;
        SInt32 ratio;
        double first;  // level-0 length for a radius of 70
    };
    const Case cases[] = {{1, 0x8000, 70}, {3, 0x8000, 40}, {2, 0x10000, 35}, {4, 0, 70}};
    for (const Case& k : cases) {
        maxlevel = k.levels;
        ringdist_ratio = k.ratio;
        total_size = 70 << 16;
        halfwidth_fraction = 0x1000;
        compute_dependents();
        EXPECT_NEAR(initial_ringdist / 65536.0, k.first, 1e-3) << k.levels;
        EXPECT_EQ(initial_halfwidth, SInt32(70 << 16) / 16);
    }
}

TEST(GrowthSettings, DeviationStaysInItsBandAndIsAHalfWithoutRandomness) {
    Settings keep;
    angle_allotment_deviation_amount = 0;
    EXPECT_EQ(growth_deviation(), 0x8000);
    angle_allotment_deviation_amount = 0x8000;
    for (int i = 0; i < 200; ++i) {
        const SInt32 d = growth_deviation();
        EXPECT_GE(d, 0x4000);
        EXPECT_LT(d, 0xC000);
    }
}

// A tree of the settings drawn into a preview-sized buffer from centre (50, 50).
struct Canvas100 {
    std::vector<UInt32> px = std::vector<UInt32>(100 * 100);
    Rect drawn{0, 0, 0, 0};
    bool any = false;
    explicit Canvas100(SInt32 size) {
        total_size = size << 16;
        compute_dependents();
        start_preview_line_rendering(px.data(), 100, 100, 0);
        any = grow_tree(FixedPoint{50 << 16, 50 << 16}, false, false, &drawn);
        end_line_rendering();
    }
    UInt32 coverage(int x, int y) const { return px[size_t(y) * 100 + size_t(x)] >> 24; }
};

TEST(GrowthTrees, WithoutRandomnessBranchesSitInTheMiddleOfTheirShares) {
    Settings keep;
    angle_allotment_deviation_amount = 0;
    hard_edges = true;
    halfwidth_fraction = 0x0800;  // a half width of 40/32
    halfwidth_ratio = 0x10000;
    nbranch[0] = 4;
    maxlevel = 1;
    const double r = 40 / std::sqrt(2.0);
    // Radial: four main branches at 45°, 135°, ... of their quarter turns.
    fractal_branches = false;
    {
        Canvas100 c(40);
        ASSERT_TRUE(c.any);
        EXPECT_EQ(c.coverage(50 + int(std::lround(r * 0.6)), 50 + int(std::lround(r * 0.6))), 255u);
        EXPECT_EQ(c.coverage(50 + 30, 50), 0u) << "nothing along the axis";
    }
    // Fork style, two levels: each main branch splits at ± half the spread.
    fractal_branches = true;
    maxlevel = 2;
    ringdist_ratio = 0x10000;
    fork_angle = 102944;  // π/2 in 16.16
    nbranch[0] = 1;
    {
        Canvas100 c(40);  // one main branch at half its turn (along -x) for 20, then ±45° for 20
        const double e = 20 + 20 / std::sqrt(2.0) * 0.7, f = 20 / std::sqrt(2.0) * 0.7;
        EXPECT_EQ(c.coverage(50 - 10, 50), 255u);
        EXPECT_EQ(c.coverage(50 - int(std::lround(e)), 50 + int(std::lround(f))), 255u);
        EXPECT_EQ(c.coverage(50 - int(std::lround(e)), 50 - int(std::lround(f))), 255u);
        EXPECT_EQ(c.coverage(50 - 35, 50), 0u) << "the fork leaves the axis";
        EXPECT_EQ(c.coverage(50 + 10, 50), 0u);
    }
    maxlevel = 0;
    EXPECT_FALSE(Canvas100(40).any);
}

TEST(GrowthTrees, TheEstimateDrawsTheSameRandomValuesAndBoundsTheTree) {
    Settings keep;
    for (bool fork : {true, false}) {
        fractal_branches = fork;
        total_size = 45 << 16;
        compute_dependents();
        std::vector<UInt32> px(100 * 100);
        start_preview_line_rendering(px.data(), 100, 100, 0);
        set_rnd_seed(777);
        Rect estimate{}, drawn{};
        ASSERT_TRUE(grow_tree(FixedPoint{50 << 16, 50 << 16}, true, false, &estimate));
        const SInt32 after_estimate = seed;
        set_rnd_seed(777);
        ASSERT_TRUE(grow_tree(FixedPoint{50 << 16, 50 << 16}, false, false, &drawn));
        EXPECT_EQ(seed, after_estimate) << "the same number of random values";
        end_line_rendering();
        EXPECT_TRUE(EqualRect(&estimate, &drawn));
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                if (px[size_t(y) * 100 + size_t(x)] >> 24) {
                    ASSERT_TRUE(x >= estimate.left && x < estimate.right && y >= estimate.top &&
                                y < estimate.bottom)
                        << x << "," << y;
                }
    }
}

TEST(GrowthTrees, ThePreviewShowsOneTreeForTheSettingsAndLeavesTheGenerator) {
    Settings keep;
    std::vector<UInt32> a(80 * 60), b(80 * 60);
    set_rnd_seed(12345);
    total_size = 99 << 16;
    growth_preview(a.data(), 80, 60, 0x123456);
    EXPECT_EQ(seed, 12345);
    EXPECT_EQ(total_size, 99 << 16);
    rnd();
    growth_preview(b.data(), 80, 60, 0x123456);
    EXPECT_EQ(a, b);
    int covered = 0;
    for (UInt32 v : a) covered += (v >> 24) != 0;
    EXPECT_GT(covered, 0);
}

bool gDrawingBuffer = true;

class Growth : public GenerativeDocument {
protected:
    void InstallScripts() override {}
    void SetUp() override {
        GenerativeDocument::SetUp();
        // Sliders that are there and never dragged.
        EffectServices e = effect_services();
        e.slider_make = [](DialogRef, short, short, short, const short*, int, long, long, SInt32*,
                           long, bool, void (*)()) -> void* {
            static char slider;
            return &slider;
        };
        gDrawingBuffer = true;
        e.set_drawing_buffer = [] { return gDrawingBuffer; };
        install_effect_services(&e);
        // The trees' edges are the brush's profile, which is none here: the linear edge, not
        // the table an earlier test's lines left.
        compute_profile_table(3);
    }
    Settings keep;
};

TEST_F(Growth, TreesOfOneRunAreOneUndoStepOrAreTakenBackTogether) {
    const std::vector<UInt32> before = Pixels();
    for (bool keep_them : {false, true}) {
        SCOPED_TRACE(keep_them ? "OK" : "Cancel");
        any_growth_yet = false;
        ASSERT_TRUE(render_tree(doc, doc, Point{20, 15}, 12 << 16));
        const std::vector<UInt32> one = Pixels();
        EXPECT_NE(one, before);
        ASSERT_TRUE(render_tree(doc, doc, Point{20, 45}, 12 << 16));
        EXPECT_NE(Pixels(), one) << "a second tree";
        EXPECT_TRUE(doc->changed);
        // The tree shows in the current colour.
        bool coloured = false;
        for (UInt32 v : Pixels()) coloured |= (v & 0x00FFFFFF) == kCurrentColour;
        EXPECT_TRUE(coloured);
        end_growth(keep_them);
        if (!keep_them) {
            EXPECT_EQ(Pixels(), before);
            continue;
        }
        ASSERT_FALSE(emptyqueue(&doc->undo_queue));
        EXPECT_EQ(newest_entry(&doc->undo_queue)->name_token, kGrowthUndoToken);
        undo(false);
        EXPECT_EQ(Pixels(), before);
    }
    EXPECT_TRUE(gAlerts.empty());
}

TEST_F(Growth, ATreeWhollyOutsideDrawsNothingAndOneAtTheEdgeIsClipped) {
    const std::vector<UInt32> before = Pixels();
    any_growth_yet = false;
    EXPECT_FALSE(render_tree(doc, doc, Point{-300, -300}, 20 << 16));
    EXPECT_EQ(Pixels(), before);
    ASSERT_TRUE(render_tree(doc, doc, Point{short(H - 2), short(W - 2)}, 30 << 16));
    EXPECT_NE(Pixels(), before);
    end_growth(false);
    EXPECT_EQ(Pixels(), before);
}

TEST_F(Growth, TheDialogsCheckBoxesStayChangedAfterCancelAndNoTreeLeavesNoStep) {
    for (short button : {2, 1}) {
        SCOPED_TRACE(button == 1 ? "OK" : "Cancel");
        const bool hard = hard_edges, fork = fractal_branches;
        const std::vector<UInt32> before = Pixels();
        {
            DialogAnswerer answers;
            answers.Then(TypedAnswer({}, button, {12, 13}));
            do_growth(0);
            for (const std::string& f : answers.failures()) ADD_FAILURE() << f;
        }
        EXPECT_EQ(hard_edges, !hard);
        EXPECT_EQ(fractal_branches, !fork);
        EXPECT_EQ(Pixels(), before);
        EXPECT_TRUE(emptyqueue(&doc->undo_queue));
        EXPECT_FALSE(any_growth_yet);
        EXPECT_TRUE(gAlerts.empty());
    }
}

struct SliderMade {
    short item, label;
    long min, max, step;
    bool percent;
    bool operator==(const SliderMade&) const = default;
};
std::vector<SliderMade> gSlidersMade;

// The dialog's sliders: each item's setting range, arrow step, label and readout.
TEST_F(Growth, TheDialogsSlidersHaveTheirRangesStepsAndLabels) {
    EffectServices e = effect_services();
    e.slider_make = [](DialogRef, short item, short, short label, const short*, int, long min, long max,
                       SInt32*, long step, bool percent, void (*)()) -> void* {
        gSlidersMade.push_back({item, label, min, max, step, percent});
        static char slider;
        return &slider;
    };
    install_effect_services(&e);
    gSlidersMade.clear();
    {
        DialogAnswerer answers;
        answers.Then(TypedAnswer({}, 2));
        do_growth(0);
        for (const std::string& f : answers.failures()) ADD_FAILURE() << f;
    }
    const std::vector<SliderMade> want{
        {4, 105, 0, 0x18000, 655, true},        {5, 106, 0, 0x18000, 655, true},
        {6, 107, 0, 0x10000, 655, true},        {7, 108, 65, 21845, 65, true},
        {8, 109, 0x10000, 0x140000, 0x10000, false}, {9, 110, 0x10000, 0xB0000, 0x10000, false},
        {10, 111, 0, 205888, 0x10000, false},   {11, 112, 0, 0x18000, 0x10000, true},
    };
    ASSERT_EQ(gSlidersMade.size(), want.size());
    for (size_t k = 0; k < want.size(); ++k) EXPECT_TRUE(gSlidersMade[k] == want[k]) << "item " << want[k].item;
}

TEST_F(Growth, TheMaskCompositesThroughTheSelectionWithoutOverflow) {
    // Coverage 255 in column 10; document selection bytes 0 (selected) in rows < 20, 255 below.
    picture_database mask;
    picture_database::new_database(mask, doc, W, H, 0x00000000, 0, false, 0, 0);
    ASSERT_TRUE(mask.valid());
    for (short y = 0; y < H; ++y) {
        const UInt32 m = 0xFF000000u;
        RIP_pb_put(mask, y, 10, 1, &m);
        Put(10, y, (Get(10, y) & 0x00FFFFFF) | (y < 20 ? 0u : 0xFF000000u));
    }
    composite_temp_mask_to_image(doc, doc, mask, Rect{0, 0, H, W}, 0x00FF0000, false,
                                 Rect{0, 0, H, W});
    // Full coverage and a fully selected pixel: the colour, all but a rounding away.
    const UInt32 top = Get(10, 5) & 0x00FFFFFF;
    EXPECT_GE(int(top >> 16), 0xFE);
    EXPECT_LE(int(top & 0xFF), 1);
    EXPECT_EQ(Get(10, 30) & 0x00FFFFFF, UInt32(10 * 5) << 16 | UInt32(30 * 6) << 8 | 0x5A)
        << "not selected";
    EXPECT_EQ(Get(10, 5) >> 24, 0u) << "the top byte is kept";
    RIP_dispose_database(mask);
}

}  // namespace

// A layer that takes no drawing (a locked one) grows no tree: the drawing-buffer alert, and the
// picture and undo list as they were.
TEST_F(Growth, ALayerThatTakesNoDrawingGrowsNothingAndSaysSo) {
    const std::vector<UInt32> before = Pixels();
    any_growth_yet = false;
    gDrawingBuffer = false;
    EXPECT_FALSE(render_tree(doc, doc, Point{20, 15}, 12 << 16));
    gDrawingBuffer = true;
    EXPECT_EQ(Pixels(), before);
    EXPECT_TRUE(emptyqueue(&doc->undo_queue));
    ASSERT_EQ(gAlerts.size(), 1u);
    EXPECT_EQ(gAlerts[0], 606);
}

// The drag's length gives the tree's size: none for a click without a drag, the drag in
// document pixels up to 750.
TEST(GrowthSize, AClickGrowsNothingAndADragAtMost750Pixels) {
    struct Case {
        double d;
        SInt32 one_pixel, size;
    } cases[] = {
        {0, 0x10000, 0},           {10, 0x10000, 10 << 16},   {10, 0x20000, 20 << 16},
        {12.5, 0x8000, 0x64000},   {749, 0x10000, 749 << 16}, {751, 0x10000, 750 << 16},
        {400, 0x40000, 750 << 16},
    };
    for (const Case& c : cases)
        EXPECT_EQ(growth_total_size(c.d, c.one_pixel), c.size) << c.d << " " << c.one_pixel;
}

// On a layer whose pixels begin past a margin in its own plane the tree lies where it lies on
// the document: the same seed grows the same tree at the same place.
TEST_F(Growth, OnALayerWithADataOffsetTheTreeLiesWhereItLiesOnTheDocument) {
    const std::vector<UInt32> before = Pixels();
    any_growth_yet = false;
    set_rnd_seed(4321);
    ASSERT_TRUE(render_tree(doc, doc, Point{20, 30}, 12 << 16));
    const std::vector<UInt32> on_document = Pixels();
    end_growth(false);
    ASSERT_EQ(Pixels(), before);
    layer* l = AddLayer();
    ASSERT_NE(l, nullptr);
    ASSERT_TRUE(l->data_left != 0 || l->data_top != 0);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // Opaque, as the document's pixels are.
            const UInt32 v = before[size_t(y * W + x)] & 0x00FFFFFFu;
            RIP_pb_put(l->pd, short(l->data_top + y), short(l->data_left + x), 1, &v);
        }
    any_growth_yet = false;
    set_rnd_seed(4321);
    // The document point (30, 20) in the layer's own pixels.
    ASSERT_TRUE(
        render_tree(doc, l, Point{short(20 - l->origin_v), short(30 - l->origin_h)}, 12 << 16));
    int differ = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            UInt32 v = 0;
            RIP_pb_get(l->pd, short(l->data_top + y), short(l->data_left + x), 1, &v);
            differ += (v & 0x00FFFFFF) != (on_document[size_t(y * W + x)] & 0x00FFFFFF);
        }
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(Pixels(), before) << "the document's own picture stays";
    end_growth(false);
    doc->floating_picture = nullptr;
}

// Trees grown on a small layer within a selection larger than it reach past the layer's
// bounds: the bounds cover them once drawn, Undo takes them back with the bounds, and Redo
// finds the bounds they were given.
TEST_F(Growth, TreesPastASmallLayersBoundsAreCoveredByThem) {
    const Rect area{14, 12, 26, 30};
    layer* l = add_coloured_clear_layer(doc, area);
    ASSERT_NE(l, nullptr);
    ASSERT_TRUE(make_new_rect_selection(doc, Rect{4, 4, 36, 44}, false));
    const std::vector<UInt32> before = plane_of(l);
    any_growth_yet = false;
    set_rnd_seed(4321);
    for (const Point at : {Point{20, 21}, Point{30, 36}})
        ASSERT_TRUE(render_tree(doc, l, Point{short(at.v - l->origin_v), short(at.h - l->origin_h)}, 12 << 16));
    end_growth(true);
    const std::vector<UInt32> after = plane_of(l);
    const PlaneChange change = plane_change(l, before, after, area, H, W);
    EXPECT_GT(change.outside, 0) << "the trees reach past the layer";
    EXPECT_EQ(change.past_document, 0);
    EXPECT_EQ(change.past_bounds, 0) << "drawn outside the bounds";
    const Rect grown = l->bounds;
    undo(false);
    EXPECT_EQ(plane_of(l), before);
    EXPECT_TRUE(EqualRect(&l->bounds, &area));
    redo();
    EXPECT_EQ(plane_of(l), after);
    EXPECT_TRUE(EqualRect(&l->bounds, &grown));
    do_selection_none(doc);
    doc->floating_picture = nullptr;
    remqueue(&l->link);
    l->Dispose();
}
