// The round aperture by hand-worked windows, weights, loading and integration; Depth of Field
// and Zoom Blur run on a document with undo, their tokens and text lines, the scales and
// sample counts of the streaks, and the runs that must fail whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoServices.h"
#include "document/undo/UndoStore.h"
#include "editing/fill/FeatherMask.h"
#include "editing/resample/MipServices.h"
#include "editing/selection/SelectionRecords.h"
#include "effects/focus/Aperture.h"
#include "effects/focus/DepthOfField.h"
#include "effects/focus/FocusRows.h"
#include "effects/focus/ZoomBlur.h"
#include "effects/frame/EffectFrame.h"
#include "tests/support/platform/MemoryTesting.h"
#include "scripts/ScriptTestSupport.h"
#include "tests/effects/EffectLayers.h"

namespace {

char gEditArea;
constexpr long kOne = 0x10000;

class FocusBlurs : public ScriptLibraryFile {
protected:
    void SetUp() override {
        ScriptLibraryFile::SetUp();
        TestSetPhysicalMemorySize(256L << 20);
        ITileManager::finalize();
        ASSERT_TRUE(ITileManager::instance()->init_tiles());
        ITileManager::instance()->SetPhysicalMemoryUsage(20);
        DocumentServices s{};
        install_selection_document_services(s);
        install_document_services(&s);
        install_channel_undo_services();
        EffectServices e;
        e.stop_alert = [](short, short) -> short { return 1; };
        install_effect_services(&e);
        InstallMipServices();
        doc = make_picture(H, W, "", 0xFFFFFFFF, false);
        ASSERT_NE(doc, nullptr);
        doc->edit_area = reinterpret_cast<LmvrEditArea*>(&gEditArea);
        doc->view_rect = {0, 0, H, W};
        canvas::main_buffer = doc;
        clear_script_handlers();
        install_depth_of_field();
        install_zoomblur();
        ASSERT_TRUE(initialize_scripts());
        ASSERT_TRUE(init_parsing());
        dof_max_radius = 20.0, dof_min_radius = 1.0, dof_using = kDofLuminance;
        zoomblur_amount = 0.1, zoomblur_zoom_in = false;
        zoomblur_cen[0] = zoomblur_cen[1] = kZoomCentreUnset;
        Flat(0x00FFFFFF);
    }
    void TearDown() override {
        aborted = false;
        TestResetAllocationFailures();
        dispose_undo_queue(&doc->undo_queue);
        dispose_undo_queue(&doc->redo_queue);
        install_effect_services(nullptr);
        RemoveMipServices();
        clear_script_handlers();
        terminate_script_tables();
        canvas::main_buffer = nullptr;
        doc->edit_area = nullptr;
        dispose_picture(doc);
        install_document_services(nullptr);
        ITileManager::instance()->cleanupTiles();
        ITileManager::finalize();
        TestSetPhysicalMemorySize(-1);
        ScriptLibraryFile::TearDown();
    }
    UInt32 Get(int x, int y) {
        UInt32 v = 0;
        RIP_pb_get(doc->pd, short(y), short(x), 1, &v);
        return v;
    }
    void Put(int x, int y, UInt32 v) { RIP_pb_put(doc->pd, short(y), short(x), 1, &v); }
    void Flat(UInt32 v) {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) Put(x, y, v);
    }
    std::vector<UInt32> Pixels() {
        std::vector<UInt32> out;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) out.push_back(Get(x, y));
        return out;
    }
    static std::vector<UInt8> Recorded(void (*rec)()) {
        session_channel* c = Recording();
        rec();
        std::vector<UInt8> out = written_bytes(c);
        token_end(c);
        session_free(c);
        return out;
    }
    static constexpr int H = 30, W = 40;
    canvas* doc = nullptr;
};

long weight_sum(const CAperture& a) {
    long s = 0;
    for (long i = 0; i < (a.bottom - a.top) * long(a.right - a.left); ++i) s += a.Weights()[i];
    return s;
}

}  // namespace

TEST(Aperture, WindowsAndWeightsByHand) {
    struct Case {
        long radius;
        short top, bottom;
        int nonzero;  // weights other than 0
    } cases[] = {
        {0x6666, 0, 1, 1},    // 0.4: one pixel
        {kOne, -1, 2, 1},     // 1.0: the edge centres and corners lie on the radius
        {0x18000, -1, 2, 9},  // 1.5: all eight neighbours
        {2 * kOne, -2, 3, 9},   // 2.0: the four at distance 2 lie on the radius
        {20 * kOne, -20, 21, -1},
    };
    for (const Case& c : cases) {
        CAperture a(c.radius);
        EXPECT_EQ(a.GetMemoryRequired(), 0L + 4 * (c.bottom - c.top) * (c.bottom - c.top));
        ASSERT_TRUE(a.Compute()) << c.radius;
        EXPECT_EQ(a.top, c.top);
        EXPECT_EQ(a.left, c.top);
        EXPECT_EQ(a.bottom, c.bottom);
        EXPECT_EQ(a.right, c.bottom);
        int nonzero = 0;
        for (long i = 0; i < (a.bottom - a.top) * long(a.right - a.left); ++i) nonzero += a.Weights()[i] != 0;
        if (c.nonzero >= 0) {
            EXPECT_EQ(nonzero, c.nonzero) << c.radius;
        }
        EXPECT_NEAR(weight_sum(a), kOne, nonzero) << c.radius;
    }
    CAperture one(0x6666);
    ASSERT_TRUE(one.Compute());
    EXPECT_EQ(one.Weights()[0], 0x10000);
    // 1.5: the centre weighs most, the corners (d = 0.94) least.
    CAperture r15(0x18000);
    ASSERT_TRUE(r15.Compute());
    EXPECT_GT(r15.Weights()[4], r15.Weights()[1]);
    EXPECT_GT(r15.Weights()[1], r15.Weights()[0]);
    EXPECT_GT(r15.Weights()[0], 0);
}

TEST(Aperture, IntegratesEachModeByHand) {
    CAperture a(0x18000);
    ASSERT_TRUE(a.Compute());
    const SInt32* w = a.Weights();
    std::vector<UInt32> win(9);
    // Plain: the weighted mean of each colour, the mask byte 0.
    for (int i = 0; i < 9; ++i) win[size_t(i)] = 0x7F000000u | UInt32(i * 20) << 16 | 0x00FF00u | UInt32(i == 4 ? 255 : 0);
    SInt64 red = 0;
    for (int i = 0; i < 9; ++i) red += SInt64(w[i]) * (i * 20);
    const UInt32 plain = a.Integrate(win.data(), false, false, false, false);
    EXPECT_EQ(plain >> 24, 0u);
    EXPECT_EQ(plain >> 16 & 0xFF, UInt32((red + 0x8000) >> 16));
    EXPECT_EQ(plain >> 8 & 0xFF, 0xFFu);
    EXPECT_EQ(plain & 0xFF, UInt32((SInt64(w[4]) * 255 + 0x8000) >> 16));
    // Channel: the low byte alone; transparency: the mask byte alone.
    EXPECT_EQ(a.Integrate(win.data(), false, false, true, false), UInt32((SInt64(w[4]) * 255 + 0x8000) >> 16));
    EXPECT_EQ(a.Integrate(win.data(), false, false, false, true), 0x7F000000u);
    // Coverage: every pixel transparent (mask byte 255, alpha sense clear) gives transparent black.
    std::vector<UInt32> clear(9, 0xFF123456u);
    EXPECT_EQ(a.Integrate(clear.data(), true, false, false, false), 0xFF000000u);
    // Half covered everywhere: the colour kept, the coverage about half, never a negative sum.
    std::vector<UInt32> half(9, 0x80C08040u);
    const UInt32 got = a.Integrate(half.data(), true, false, false, false);
    EXPECT_EQ(got & 0x00FFFFFFu, 0x00C08040u);
    EXPECT_NEAR(double(got >> 24), 128.0, 1.0);
    // Alpha sense: the same byte read as opacity.
    EXPECT_EQ(a.Integrate(clear.data(), true, true, false, false) & 0x00FFFFFFu, 0x00123456u);
    // Only the covered centre counts: its colour whole.
    std::vector<UInt32> centre(9, 0xFF000000u);
    centre[4] = 0x00AABBCCu;
    EXPECT_EQ(a.Integrate(centre.data(), true, false, false, false) & 0x00FFFFFFu, 0x00AABBCCu);
}

// Runs of windows summed weight by weight across the run give each window's own plain sum,
// bit for bit: the plain form is IntegrateAt over the same pixels, one window at a time.
TEST(Aperture, ColourRunsSumAsEachWindowAlone) {
    struct Case {
        long radius;
        long count;  // windows in the run: whole vector blocks and ragged tails
    } cases[] = {{0x18000, 37}, {2 * kOne, 16}, {0x54CCD, 600}, {20 * kOne, 1029}, {0x25999A, 91}};
    UInt32 state = 12345;
    for (const Case& c : cases) {
        CAperture a(c.radius);
        ASSERT_TRUE(a.Compute()) << c.radius;
        const long side = a.right - a.left, stride = c.count + side + 3;
        std::vector<UInt32> px(size_t(stride * side));
        // Bytes at both ends of their range most, where a lost carry or sign would show.
        for (UInt32& p : px) {
            state = state * 1664525u + 1013904223u;
            p = (state >> 8) & 1 ? 0xFFFFFFFFu : state;
        }
        std::vector<UInt16> planes(3 * px.size());
        for (size_t i = 0; i < px.size(); ++i)
            for (int k = 0; k < 3; ++k)
                planes[k * px.size() + i] = UInt16(px[i] >> (16 - 8 * k) & 0xFF);
        const UInt16* from[3] = {planes.data(), planes.data() + px.size(),
                                 planes.data() + 2 * px.size()};
        std::vector<UInt16> gathered(size_t(c.count));
        std::vector<UInt32> sums(3 * size_t(c.count)), out(size_t(c.count));
        ASSERT_TRUE(
            a.IntegrateColourRun(from, stride, c.count, gathered.data(), sums.data(), out.data()));
        for (long x = 0; x < c.count; ++x)
            ASSERT_EQ(
                out[size_t(x)],
                a.IntegrateAt(px.data() + x, stride, false, false, false, false) & 0x00FFFFFFu)
                << c.radius << " at " << x;
    }
    // A weight of a whole 16.16 one does not fit the 16-bit sums: the run is refused.
    CAperture one(0x6666);
    ASSERT_TRUE(one.Compute());
    const UInt16 plane[4] = {1, 2, 3, 4};
    const UInt16* from[3] = {plane, plane, plane};
    UInt16 gathered[4];
    UInt32 sums[12], out[4] = {7, 7, 7, 7};
    EXPECT_FALSE(one.IntegrateColourRun(from, 4, 4, gathered, sums, out));
    EXPECT_EQ(out[0], 7u);
}

TEST_F(FocusBlurs, LoadingRepeatsEdgesAsTransparentAndPatternsWrap) {
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) Put(x, y, UInt32(y) << 8 | UInt32(x));
    CAperture a(2 * kOne);
    std::vector<UInt32> win(25);
    a.Load(doc, nullptr, 0, 0, win.data());
    // Rows above repeat row 0; columns left repeat column 0, transparent.
    EXPECT_EQ(win[0], 0xFF000000u);
    EXPECT_EQ(win[2], 0x00000000u);
    EXPECT_EQ(win[4], 0x00000002u);
    EXPECT_EQ(win[24], 0x00000202u);
    a.Load(doc, nullptr, short(H - 1), short(W - 1), win.data());
    EXPECT_EQ(win[24], 0xFF000000u | UInt32(H - 1) << 8 | UInt32(W - 1));
    doc->pattern_flag = 1;
    a.Load(doc, nullptr, 0, 0, win.data());
    EXPECT_EQ(win[0], UInt32(H - 2) << 8 | UInt32(W - 2));
    doc->pattern_flag = 0;
}

TEST_F(FocusBlurs, DepthOfFieldBlursByDepthAndPlaysBackItsToken) {
    // A black dot on white: under "none" every pixel takes the minimum radius.
    Put(20, 15, 0x00000000u);
    const std::vector<UInt32> before = Pixels();
    dof_using = kDofNone;
    dof_min_radius = 1.0;  // only the centre weighs
    dof_max_radius = 6.0;
    EXPECT_EQ(RecordedTokens([] { do_depth_of_field(1); }), std::vector<short>{kDepthOfFieldToken});
    EXPECT_EQ(Pixels(), before);
    undo(false);
    dof_min_radius = 2.0;
    do_depth_of_field(1);
    EXPECT_GT(Get(20, 15) & 0xFF, 0u);
    EXPECT_LT(Get(21, 15) & 0xFF, 255u);
    EXPECT_EQ(Get(23, 15) & 0xFF, 255u) << "past the radius nothing changes";
    const std::vector<UInt32> blurred = Pixels();
    undo(false);
    EXPECT_EQ(Pixels(), before);
    // Luminance: the white around takes the minimum radius (1.0, unchanged), the dot itself
    // nearly the maximum, so it is spread thin only where it lies.
    dof_using = kDofLuminance;
    dof_min_radius = 1.0, dof_max_radius = 3.0;
    do_depth_of_field(1);
    EXPECT_GT(Get(20, 15) & 0xFF, 150u);
    EXPECT_EQ(Get(21, 15), 0x00FFFFFFu);
    undo(false);
    // The token and its text, played back from other settings to the same pixels.
    dof_using = kDofNone, dof_min_radius = 2.0, dof_max_radius = 6.0;
    const std::vector<UInt8> token = Recorded(rec_depth_of_field);
    ASSERT_EQ(token.size(), 18u);
    EXPECT_EQ(ToText(token), "variable_blur_concentration maximum    6.000 minimum    2.000 using 1\n");
    EXPECT_EQ(ToToken("variable_blur_concentration maximum 6 minimum 2 using 1"), token);
    dof_using = kDofLuminance, dof_min_radius = 9.0;
    ASSERT_TRUE(Run(token, kScriptPlay));
    EXPECT_EQ(Pixels(), blurred);
    undo(false);
}

TEST_F(FocusBlurs, ATokenOutsideTheDialogsRangesIsRefused) {
    const std::vector<UInt8> good = ToToken("variable_blur_concentration maximum 6 minimum 2 using 1");
    ASSERT_EQ(good.size(), 18u);
    struct Case {
        int at;
        UInt8 value;
    } cases[] = {
        {8, 0x10},   // a maximum of 4096 pixels
        {12, 0x80},  // a negative minimum
        {17, 5},     // the separator as the source
        {16, 0x7F},  // a channel entry far past any list
    };
    for (const Case& c : cases) {
        std::vector<UInt8> bad = good;
        bad[size_t(c.at)] = c.value;
        const std::vector<UInt32> before = Pixels();
        EXPECT_FALSE(Run(bad, kScriptPlay)) << c.at;
        EXPECT_EQ(Pixels(), before);
    }
    const std::vector<UInt8> zoom = ToToken("zoom_blur amount 0.5 in 1 cen_x 10 cen_y 10");
    ASSERT_EQ(zoom.size(), 30u);
    zoomblur_amount = 5.0;  // an amount far above 1
    const std::vector<UInt8> huge = Recorded(rec_zoomblur);
    EXPECT_FALSE(Run(huge, kScriptPlay));
    // A centre in text is held to what 16.16 holds.
    const std::vector<UInt8> far = ToToken("zoom_blur amount 0.5 in 1 cen_x 99999 cen_y -99999");
    ASSERT_EQ(far.size(), 30u);
    EXPECT_EQ(std::vector<UInt8>(far.begin() + 22, far.begin() + 30),
              (std::vector<UInt8>{0x7F, 0xFF, 0, 0, 0x80, 0x01, 0, 0}));
}

TEST_F(FocusBlurs, ARunWithoutMemoryOrStoppedFailsWhole) {
    Put(20, 15, 0x00000000u);
    const std::vector<UInt32> before = Pixels();
    dof_using = kDofNone, dof_min_radius = 3.0;
    // The weights of one aperture, the staging plane, a stop during the progress.
    for (int phase = 0; phase < 3; ++phase) {
        DocumentServices stopping{};
        install_selection_document_services(stopping);
        stopping.wk_fraction = [](float) { return true; };
        if (phase == 0)
            TestSetAllocationFailure("aperture weights", 100);
        else if (phase == 1)
            TestSetAllocationFailure("focus staging");
        else install_document_services(&stopping);
        void (*const runs[2])() = {[] { do_depth_of_field(1); }, [] { do_zoomblur(1); }};
        // Zoom Blur has no apertures to fail.
        for (int k = 0; k < (phase == 0 ? 1 : 2); ++k) {
            EXPECT_TRUE(RecordedTokens(runs[k]).empty()) << phase << k;
            EXPECT_EQ(Pixels(), before) << phase << k;
            EXPECT_EQ(newest_entry(&doc->undo_queue), nullptr) << phase << k;
        }
        TestResetAllocationFailures();
        DocumentServices plain{};
        install_selection_document_services(plain);
        install_document_services(&plain);
        aborted = false;
    }
}

TEST(ZoomBlurSteps, ScalesSamplesAndOutsetsByHand) {
    struct Case {
        double amount;
        bool in;
        long s0, s1;
    } cases[] = {
        {0, false, kOne, kOne}, {0, true, kOne, kOne},       {1, true, 0, kOne},
        {0.5, true, 0x8000, kOne}, {0.5, false, kOne, 2 * kOne}, {0.95, false, kOne, 0xA0000},
    };
    for (const Case& c : cases) {
        long s0 = -1, s1 = -1;
        zoomblur_scales(c.amount, c.in, &s0, &s1);
        EXPECT_EQ(s0, c.s0) << c.amount << c.in;
        EXPECT_EQ(s1, c.s1) << c.amount << c.in;
    }
    const long centre[2] = {10 * kOne, 10 * kOne};
    long a[2], b[2];
    compute_wing_points(20 * kOne, 10 * kOne, centre, 0x8000, 2 * kOne, a, b);
    EXPECT_EQ(a[0], 15 * kOne);
    EXPECT_EQ(b[0], 30 * kOne);
    EXPECT_EQ(a[1], 10 * kOne);
    EXPECT_EQ(zoomblur_samples(a, a), 2);
    EXPECT_EQ(zoomblur_samples(a, b), 15);
    const long far[2] = {1000 * kOne, 0};
    EXPECT_EQ(zoomblur_samples(a, far), 120);
    // Zoom in by half from (5, 5): the streaks of the corners (0, 0) and (9, 9) start from
    // twice as far out; zoom in at full amount reaches the whole picture.
    const Rect r{0, 0, 10, 10};
    const SInt32 c[2] = {SInt32(5 * kOne), SInt32(5 * kOne)};
    short o[4] = {-1, -1, -1, -1};
    zoomblur_outsets(r, 0.5, true, c, o);
    EXPECT_EQ(o[0], 5);
    EXPECT_EQ(o[1], 5);
    EXPECT_EQ(o[2], 3);
    EXPECT_EQ(o[3], 3);
    zoomblur_outsets(r, 1.0, true, c, o);
    EXPECT_EQ(o[0], 32000);
    EXPECT_EQ(o[3], 32000);
}

TEST_F(FocusBlurs, ZoomBlurStreaksFromTheCentreAndPlaysBackItsToken) {
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) Put(x, y, (x / 3) % 2 ? 0x00FFFFFFu : 0x00000000u);
    const std::vector<UInt32> before = Pixels();
    zoomblur_amount = 0.5, zoomblur_zoom_in = true;
    zoomblur_cen[0] = 0, zoomblur_cen[1] = SInt32(15 * kOne);
    EXPECT_EQ(RecordedTokens([] { do_zoomblur(1); }), std::vector<short>{kZoomBlurToken});
    // Far from the centre the stripes are averaged grey; at the centre they stay sharp.
    const UInt32 far = Get(36, 15) & 0xFF;
    EXPECT_GT(far, 60u);
    EXPECT_LT(far, 200u);
    EXPECT_EQ(Get(1, 15) & 0xFF, before[size_t(15 * W + 1)] & 0xFF);
    const std::vector<UInt32> blurred = Pixels();
    undo(false);
    EXPECT_EQ(Pixels(), before);
    const std::vector<UInt8> token = Recorded(rec_zoomblur);
    ASSERT_EQ(token.size(), 30u);
    zoomblur_cen[0] = SInt32(100 * kOne), zoomblur_cen[1] = SInt32(50 * kOne);
    EXPECT_EQ(ToText(Recorded(rec_zoomblur)), "zoom_blur amount  0.50000 in 1 cen_x 100.0000 cen_y 50.0000\n");
    zoomblur_amount = 0.9, zoomblur_zoom_in = false;
    ASSERT_TRUE(Run(token, kScriptPlay));
    EXPECT_EQ(zoomblur_cen[0], 0);
    EXPECT_EQ(Pixels(), blurred);
    undo(false);
}

TEST_F(FocusBlurs, ALayerWithTransparencyGrowsWhereTheBlursSpread) {
    const Rect whole{0, 0, H, W};
    layer* l = make_floating_picture(doc, &whole, 0xFF000000u);
    ASSERT_NE(l, nullptr);
    l->origin_h = short(-l->data_left);
    l->origin_v = short(-l->data_top);
    l->opacity = 0xFFFF;
    l->layer_flags[kLayerOwnMaskUsed] = true;
    doc->AppendChild(l);
    doc->floating_picture = l;
    // An opaque 8 x 8 block in the middle of the document, transparent around it.
    const std::vector<UInt32> block(8, 0x003060C0u);
    for (short y = 11; y < 19; ++y) RIP_pb_put(l->pd, short(y + l->data_top), short(l->data_left + 16), 8, block.data());
    recompute_mask_bounds(l, false);
    const Rect b = l->bounds;
    ASSERT_EQ(b.right - b.left, 8);
    struct Case {
        bool zoom;
        double amount;
        bool in;
        short grows;  // at least this much on every side
    } cases[] = {
        {true, 0.5, true, 2},    // zoom in: pixels out to twice the block's reach sample it
        {false, 0, false, 3},    // Depth of Field at radius 4 everywhere
    };
    for (const Case& c : cases) {
        if (c.zoom) {
            zoomblur_amount = c.amount, zoomblur_zoom_in = c.in;
            zoomblur_cen[0] = SInt32(20 * kOne), zoomblur_cen[1] = SInt32(15 * kOne);
            do_zoomblur(1);
        } else {
            dof_using = kDofNone, dof_min_radius = dof_max_radius = 4.0;
            do_depth_of_field(1);
        }
        const Rect g = l->bounds;
        EXPECT_LE(g.left, b.left - c.grows) << c.zoom;
        EXPECT_GE(g.right, b.right + c.grows) << c.zoom;
        EXPECT_LE(g.top, b.top - c.grows) << c.zoom;
        EXPECT_GE(g.bottom, b.bottom + c.grows) << c.zoom;
        EXPECT_EQ(Get(2, 2), 0x00FFFFFFu) << "the canvas stays";
        undo(false);
        recompute_mask_bounds(l, false);
        EXPECT_EQ(l->bounds.left, b.left);
    }
    doc->floating_picture = nullptr;
    remqueue(&l->link);
    l->Dispose();
}

TEST_F(FocusBlurs, ASelectedChannelIsBlurredInItsOwnPlaneAndTheColoursStay) {
    mask_entry entry;
    user_mask* channel = select_half_and_half_channel(doc, entry, H, W);
    ASSERT_NE(channel, nullptr);
    const std::vector<UInt32> before = Pixels();
    auto value = [&](short x) {
        UInt8 v = 0;
        get_mask_span_packed(channel, 10, x, 1, &v);
        return int(v);
    };
    for (int effect = 0; effect < 2; ++effect) {
        if (effect == 0) {
            dof_using = kDofNone, dof_min_radius = dof_max_radius = 3.0;
            do_depth_of_field(1);
        } else {
            // Streaks along the row through the centre, out from its left end.
            zoomblur_amount = 0.5, zoomblur_zoom_in = false;
            zoomblur_cen[0] = 0, zoomblur_cen[1] = SInt32(10 * kOne);
            do_zoomblur(1);
        }
        EXPECT_EQ(Pixels(), before) << "the colours stay, effect " << effect;
        EXPECT_EQ(value(2), 40) << effect;
        EXPECT_GT(value(W / 2 - 1), 40) << "the dark side takes from the light, effect " << effect;
        EXPECT_EQ(value(W - 2), 200) << effect;
        undo(false);
        EXPECT_EQ(value(W / 2 - 1), 40) << effect;
    }
    doc->selected_mask = nullptr;
}

// Zoom Blur reads a channel as finely as it reads colours (1/16 of a step): columns of 0 and 1
// streaked along the centre's row sample half-way between columns, 0.5 each time, which
// averages to 1 where a reader of whole steps would see 0.
TEST_F(FocusBlurs, ZoomBlurReadsAChannelAsFinelyAsColours) {
    user_mask* channel = new_user_mask(doc, doc, nullptr);
    ASSERT_NE(channel, nullptr);
    for (short y = 0; y < H; ++y)
        for (short x = 0; x < W; ++x) {
            const UInt8 v = UInt8(x % 2);
            RIP_pb_put_mask_packed(channel->pixels, y, x, 1, &v);
        }
    mask_entry entry;
    entry.kind = kMaskCanvasChannel;
    entry.mask = channel;
    doc->selected_mask = &entry;
    // Out from (0, 10) by half: pixel (x, 10) streaks from x to 2x in x whole steps.
    zoomblur_amount = 0.5, zoomblur_zoom_in = false;
    zoomblur_cen[0] = 0, zoomblur_cen[1] = SInt32(10 * kOne);
    do_zoomblur(1);
    for (short x : {4, 9, 10, 15}) {
        UInt8 v = 0;
        get_mask_span_packed(channel, 10, x, 1, &v);
        EXPECT_EQ(int(v), 1) << x;
    }
    undo(false);
    doc->selected_mask = nullptr;
}
