#include "editing/fill/PaintBucket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "LumivarRIPLib/Source/Blend/BlendWide.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/TileStoreFixture.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoPerform.h"
#include "editing/fill/AreaFill.h"
#include "editing/fill/BucketSettings.h"
#include "editing/fill/FillState.h"
#include "editing/fill/SeedFill.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/selection/SelectionState.h"
#include "platform/system/Sound.h"

namespace {

// A 16 x 10 document: white, with a red ring around columns 4..11 of rows 2..7, and its
// selection byte 0x40 everywhere.
class Bucket : public TileStoreTest {
protected:
    void SetUp() override {
        UsePool(20);
        DocumentServices s{};
        install_selection_document_services(s);
        install_document_services(&s);
        doc = make_picture(10, 16, "", 0x40FFFFFF, false);
        ASSERT_NE(doc, nullptr);
        canvas::main_buffer = doc;
        for (short y = 2; y < 8; ++y)
            for (short x = 4; x < 12; ++x)
                if (y == 2 || y == 7 || x == 4 || x == 11) Put(doc, x, y, 0x40FF0000);
        fill_tolerance = 0;
        fill_feather = 0;
        fill_antialias = 0;
        layer_to_fill = 0;
        fill_pix = 0xFF00FF00;  // green; the top byte never counts
    }
    void TearDown() override {
        fill_with = 0;
        fill_clone_source = nullptr;
        fill_clone_get = nullptr;
        fill_gradient = FillGradientHooks{};
        // A channel fill leaves the fill aimed at the channel this test's document frees.
        fill_to_user_mask = false;
        fill_mds = nullptr;
        install_bucket_control_services(nullptr);
        reset_bucket_settings();
        canvas::main_buffer = nullptr;
        dispose_picture(doc);
        install_document_services(nullptr);
        pb_picture = nullptr;
        pb_buffer = nullptr;
        TileStoreTest::TearDown();
    }
    static void Put(picture* p, short x, short y, UInt32 v) { RIP_pb_put(p->pd, y, x, 1, &v); }
    static UInt32 At(picture* p, short x, short y) {
        UInt32 v = 0;
        RIP_pb_get(p->pd, y, x, 1, &v);
        return v;
    }
    std::vector<UInt32> Plane(picture* p) {
        std::vector<UInt32> v(size_t(p->width) * size_t(p->height));
        for (short y = 0; y < p->height; ++y)
            RIP_pb_get(p->pd, y, 0, p->width, v.data() + size_t(y) * size_t(p->width));
        return v;
    }
    void Click(int x, int y) {
        ASSERT_TRUE(choose_fill_mode(doc));
        rt_limit = Rect{0, 0, pb_picture->height, pb_picture->width};
        ASSERT_TRUE(fillmain(x, y, true));
    }
    canvas* doc = nullptr;
};

TEST_F(Bucket, AClickFillsTheRegionUnderItAndUndoBringsItBack) {
    const std::vector<UInt32> before = Plane(doc);
    Click(7, 4);
    EXPECT_EQ(what_to_fill, kFillColourRegion);
    for (short y = 0; y < 10; ++y)
        for (short x = 0; x < 16; ++x) {
            const bool in = y > 2 && y < 7 && x > 4 && x < 11;
            // The colour changes, the selection byte stays.
            EXPECT_EQ(At(doc, x, y), in ? 0x4000FF00u : before[size_t(y) * 16 + size_t(x)])
                << x << "," << y;
        }
    EXPECT_TRUE(bool(doc->changed));
    undo(false);
    EXPECT_EQ(Plane(doc), before);
}

// What follows the picture's pixels is told which points the fill reached, and that none
// beside the region or outside the picture was.
TEST_F(Bucket, TheFollowersAreToldWhichPointsWereFilled) {
    static std::vector<std::pair<Point, bool>> told;
    told.clear();
    fill_followers = [](picture* p, const Rect&, bool (*filled)(Point)) {
        EXPECT_EQ(p, pb_picture);
        for (Point q : {Point{4, 7}, Point{3, 5}, Point{6, 10}, Point{0, 0}, Point{2, 7}, Point{-1, 5}})
            told.push_back({q, filled(q)});
    };
    Click(7, 4);
    fill_followers = nullptr;
    ASSERT_EQ(told.size(), 6u);
    const bool expected[] = {true, true, true, false, false, false};
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(told[i].second, expected[i]) << told[i].first.h << "," << told[i].first.v;
}

TEST_F(Bucket, ALimitBoundsTheFillAndTheClickIsClampedToThePicture) {
    ASSERT_TRUE(choose_fill_mode(doc));
    rt_limit = Rect{-3, -3, 4, 3};  // clamped to the picture before the search
    ASSERT_TRUE(fillmain(-20, -20, true));
    for (short y = 0; y < 10; ++y)
        for (short x = 0; x < 16; ++x)
            EXPECT_EQ(At(doc, x, y) == 0x4000FF00u, y < 4 && x < 3) << x << "," << y;
}

TEST_F(Bucket, AntiAliasingCoversTheBorderByTheColourDifference) {
    // A grey step between white and the ring: within the tolerance it is filled, and the
    // ring next to the region gets the edge's partial cover.
    fill_tolerance = 60;
    fill_antialias = 1;
    Put(doc, 6, 4, 0x40C0C0C0);  // difference 63 from white: outside, enclosed
    Click(7, 5);
    EXPECT_EQ(At(doc, 8, 5), 0x4000FF00u);
    const UInt32 grey = At(doc, 6, 4);
    EXPECT_NE(grey, 0x40C0C0C0u);  // the dilated edge covers it partly
    EXPECT_GT((grey >> 8) & 0xFF, 0xC0u);
    EXPECT_LT((grey >> 16) & 0xFF, 0xC0u);
    EXPECT_EQ(grey >> 24, 0x40u);
}

// How a coverage conversion is set up: the tolerance, feather and anti-aliasing, and the
// rectangle of the found bits (none: the whole picture).
struct CoverSettings {
    SInt16 tolerance = 20, feather = 60, antialias = 1;
    Rect found{0, 0, 0, 0};
};

// Scattered blobs of bits over a noisy picture, a feather wide enough that edges and inner
// pixels cover differently: each pixel as the plain rule gives it, its eight neighbours looked
// at one by one (outside the picture counting as unset). One bit in unset_one_in is left unset;
// the grey noise spans noise steps above the seed.
void CheckCoverageConversion(canvas* doc, short kW, short kH, unsigned unset_one_in,
                             unsigned noise = 70, const CoverSettings& set = {}) {
    pb_buffer = doc;
    pb_picture = doc;
    fill_tolerance = set.tolerance;
    fill_feather = set.feather;
    fill_antialias = set.antialias;
    seed_pix = 0x808080;
    const Rect found = set.found.bottom > set.found.top ? set.found : Rect{0, 0, kH, kW};
    std::vector<UInt32> before(size_t(kW) * kH);
    unsigned state = 7;
    auto next = [&] { return state = state * 1103515245u + 12345u, (state >> 16) & 0x7FFF; };
    for (short y = 0; y < kH; ++y)
        for (short x = 0; x < kW; ++x) {
            const UInt32 v = 0x40000000u | (0x808080u + UInt32(next() % noise) * 0x010101u);
            RIP_pb_put(doc->pd, y, x, 1, &v);
            before[size_t(y) * kW + size_t(x)] = v;
        }
    rt_limit = Rect{0, 0, kH, kW};
    ASSERT_TRUE(zerobitset());
    fill_totrect = found;
    for (short y = found.top; y < found.bottom; ++y)
        for (short x = found.left; x < found.right; ++x)
            if (next() % unset_one_in != 0)
                sbit(fill_bitset + size_t(y) * size_t(fill_bitrowbytes), x);
    ASSERT_TRUE(feather_fillbitset());
    const Rect tr = fill_totrect;  // after the growth the conversion made
    auto bit = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < kW && y < kH &&
               tbit(fill_bitset + size_t(y) * size_t(fill_bitrowbytes), x);
    };
    const int T = fill_tolerance, F = fill_feather;
    int edges = 0, inner = 0;
    for (short y = 0; y < kH; ++y)
        for (short x = 0; x < kW; ++x) {
            const UInt32 o = before[size_t(y) * kW + size_t(x)];
            UInt32 want = o;
            // Only the found rectangle is converted.
            if (bit(x, y) && y >= tr.top && y < tr.bottom && x >= tr.left && x < tr.right) {
                const int D = weighted_rgb_diff(o, seed_pix);
                bool edge = y == tr.top || y == tr.bottom - 1 || x == tr.left || x == tr.right - 1;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if ((dx || dy) && !bit(x + dx, y + dy)) edge = true;
                edge = edge && set.antialias;
                int e;
                if (edge || D > T + F)
                    e = std::clamp(256 - (256 * (D - T)) / (256 - T), 0, 256);
                else
                    e = D <= T ? 256 : 256 - (256 * (D - T)) / F;
                (edge ? edges : inner) += D > T;
                if (e > 0) {
                    want = o & 0xFF000000u;
                    for (int shift = 0; shift <= 16; shift += 8) {
                        const int a = int((o >> shift) & 0xFF), b = int((fill_pix >> shift) & 0xFF);
                        want |= UInt32((e * b + (256 - e) * a) / 256) << shift;
                    }
                }
            }
            UInt32 got = 0;
            RIP_pb_get(doc->pd, y, x, 1, &got);
            EXPECT_EQ(got, want) << x << "," << y << " of " << kW << " x " << kH;
        }
    // Both kinds of partly covered pixel were met, where there are any.
    if (set.antialias && set.tolerance < 255) {
        EXPECT_GT(edges, 0);
    }
    if (set.feather > 0) {
        EXPECT_GT(inner, 0);
    }
    disposebitset();
}

TEST_F(Bucket, TheCoverageConversionTakesEdgesFromTheEightNeighbours) {
    CheckCoverageConversion(doc, 16, 10, 3);
}

// Wide regions with few holes, where whole groups of inner pixels are covered at once on the
// processor's wide units (and one by one on the common loop), on both paths.
TEST_F(Bucket, TheCoverageConversionOfWideRegionsIsTheSameOnEveryPath) {
    canvas::main_buffer = nullptr;
    dispose_picture(doc);
    doc = make_picture(14, 77, "", 0x40FFFFFF, false);
    ASSERT_NE(doc, nullptr);
    canvas::main_buffer = doc;
    const int taken = rip_blend::wide::gLevel;
    for (const int level : {0, taken})
        for (const unsigned holes : {40u, 400u}) {
            rip_blend::wide::gLevel = level;
            CheckCoverageConversion(doc, 77, 14, holes, 24);
        }
    rip_blend::wide::gLevel = taken;
}

// Pictures of odd sizes across tile seams, found bits over the whole picture or within a
// rectangle away from its sides (tiles without a found bit), with and without a feather and
// anti-aliasing: every pixel as the plain rule gives it, on the common loop and the wide units.
TEST_F(Bucket, TheCoverageConversionAcrossTileSeamsIsThePlainRulesOnEveryPath) {
    struct Case {
        short w, h;
        unsigned holes, noise;
        CoverSettings set;
    };
    const Case cases[] = {
        {487, 253, 300, 40, {32, 0, 1, {}}},                     // the default click
        {487, 253, 12, 70, {20, 60, 1, {}}},                     // many edges, a feather
        {251, 483, 500, 70, {20, 60, 0, {}}},                    // a feather without anti-aliasing
        {723, 250, 60, 50, {32, 0, 1, {3, 237, 247, 501}}},      // sides beside the seams
        {723, 250, 200, 50, {10, 30, 1, {239, 241, 250, 719}}},  // from the last row of a tile
        {481, 245, 90, 60, {255, 0, 1, {0, 5, 245, 476}}},       // the largest tolerance
        {481, 245, 90, 60, {0, 40, 1, {1, 1, 244, 480}}},        // none, the sides one in
        {481, 245, 90, 40, {32, 0, 1, {2, 2, 244, 480}}},        // the same, no feather
    };
    const int taken = rip_blend::wide::gLevel;
    for (const Case& c : cases) {
        canvas::main_buffer = nullptr;
        dispose_picture(doc);
        doc = make_picture(c.h, c.w, "", 0x40FFFFFF, false);
        ASSERT_NE(doc, nullptr);
        canvas::main_buffer = doc;
        for (const int level : {0, taken}) {
            SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " level " << level);
            rip_blend::wide::gLevel = level;
            CheckCoverageConversion(doc, c.w, c.h, c.holes, c.noise, c.set);
        }
    }
    rip_blend::wide::gLevel = taken;
}

// Without cover every found pixel inside the found rectangle takes the colour and keeps its
// selection byte, on pictures of odd sizes across tile seams, bits scattered or in long runs,
// on the common loop and the wide units.
TEST_F(Bucket, AFillWithoutCoverPaintsEveryFoundPixelAcrossTileSeams) {
    struct Case {
        short w, h;
        unsigned unset_one_in;
        Rect found;
    };
    const Case cases[] = {
        {487, 253, 3, {0, 0, 253, 487}},
        {487, 253, 500, {0, 0, 253, 487}},
        {723, 250, 40, {3, 237, 247, 501}},
        {481, 245, 2, {239, 1, 245, 480}},
    };
    fill_antialias = 0;
    fill_feather = 0;
    const int taken = rip_blend::wide::gLevel;
    unsigned state = 11;
    auto next = [&] { return state = state * 1103515245u + 12345u, (state >> 16) & 0x7FFF; };
    for (const Case& c : cases) {
        canvas::main_buffer = nullptr;
        dispose_picture(doc);
        doc = make_picture(c.h, c.w, "", 0x40FFFFFF, false);
        ASSERT_NE(doc, nullptr);
        canvas::main_buffer = doc;
        pb_buffer = doc;
        pb_picture = doc;
        for (const int level : {0, taken}) {
            SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " level " << level);
            rip_blend::wide::gLevel = level;
            std::vector<UInt32> before(size_t(c.w) * size_t(c.h));
            for (UInt32& v : before) v = UInt32(next()) << 17 ^ UInt32(next());
            for (short y = 0; y < c.h; ++y)
                RIP_pb_put(doc->pd, y, 0, c.w, before.data() + size_t(y) * size_t(c.w));
            rt_limit = Rect{0, 0, c.h, c.w};
            ASSERT_TRUE(zerobitset());
            fill_totrect = c.found;
            // Bits also outside the found rectangle, which stay unpainted.
            for (short y = 0; y < c.h; ++y)
                for (short x = 0; x < c.w; ++x)
                    if (next() % c.unset_one_in != 0)
                        sbit(fill_bitset + size_t(y) * size_t(fill_bitrowbytes), x);
            ASSERT_TRUE(fillbitset());
            const Rect& r = c.found;
            for (short y = 0; y < c.h; ++y)
                for (short x = 0; x < c.w; ++x) {
                    const UInt32 o = before[size_t(y) * size_t(c.w) + size_t(x)];
                    const bool in = y >= r.top && y < r.bottom && x >= r.left && x < r.right &&
                                    tbit(fill_bitset + size_t(y) * size_t(fill_bitrowbytes), x);
                    const UInt32 want = in ? (o & 0xFF000000u) | (fill_pix & 0xFFFFFF) : o;
                    ASSERT_EQ(At(doc, x, y), want) << x << "," << y;
                }
            disposebitset();
        }
    }
    rip_blend::wide::gLevel = taken;
}

// A grey line just outside the tolerance along one side of a white picture, or one pixel in
// from it: the anti-aliased rim the growth adds over the line is painted alike in both places,
// the picture's own side no different from any other.
TEST_F(Bucket, TheAntiAliasedRimIsPaintedAlongThePicturesSidesToo) {
    fill_tolerance = 20;
    fill_antialias = 1;
    const UInt32 grey = 0x40E0E0E0;  // difference 31 from white
    struct Side {
        const char* name;
        bool row;  // a row (else a column) at index, or one in from it
        short index, inward;
    };
    const Side sides[] = {{"top", true, 0, 1},
                          {"bottom", true, 9, -1},
                          {"left", false, 0, 1},
                          {"right", false, 15, -1}};
    for (const Side& side : sides) {
        UInt32 painted[2] = {0, 0};
        for (int in = 0; in < 2; ++in) {
            const short at = short(side.index + in * side.inward);
            canvas::main_buffer = nullptr;
            dispose_picture(doc);
            doc = make_picture(10, 16, "", 0x40FFFFFF, false);
            ASSERT_NE(doc, nullptr);
            canvas::main_buffer = doc;
            for (short i = 0; i < (side.row ? 16 : 10); ++i)
                side.row ? Put(doc, i, at, grey) : Put(doc, at, i, grey);
            Click(7, 5);
            painted[in] = side.row ? At(doc, 5, at) : At(doc, at, 5);
        }
        EXPECT_NE(painted[1], grey) << side.name;
        EXPECT_EQ(painted[0], painted[1]) << side.name;
    }
}

TEST_F(Bucket, OnALayerTheTransparentAreaIsFilledOpaque) {
    layer* l = make_picture_scrap(10, 16, 0xFF000000);
    ASSERT_NE(l, nullptr);
    l->bounds = {0, 0, 10, 16};
    doc->AppendChild(l);
    doc->floating_picture = l;
    for (short x = 0; x < 16; ++x) Put(l, x, 5, 0x00000080);  // an opaque line
    search_visibility_mask = true;
    fill_visible_layer = false;
    Click(3, 2);
    EXPECT_EQ(At(l, 3, 2), 0x0000FF00u);
    EXPECT_EQ(At(l, 3, 4), 0x0000FF00u);
    EXPECT_EQ(At(l, 3, 5), 0x00000080u);
    EXPECT_EQ(At(l, 3, 6), 0xFF000000u);
    EXPECT_EQ(At(doc, 3, 2), 0x40FFFFFFu);
    search_visibility_mask = false;
    undo(false);
    EXPECT_EQ(At(l, 3, 2), 0xFF000000u);
    doc->floating_picture = nullptr;
}

TEST_F(Bucket, ASelectedChannelIsFilledWithTheColoursLuminance) {
    user_mask* m = new_user_mask(doc, doc, nullptr);
    ASSERT_NE(m, nullptr);
    mask_entry* e = new_mask(doc, doc, kMaskCanvasChannel, nullptr, m);
    ASSERT_NE(e, nullptr);
    select_mask(doc, e);
    UInt32 v = 0x80000000u;
    for (short x = 0; x < 16; ++x) put_mask_span(m, 6, x, 1, &v, 3);  // a wall at row 6
    Click(2, 2);
    auto value = [&](short x, short y) {
        UInt32 w = 0;
        get_mask_span(m, y, x, 1, &w, 3);
        return w >> 24;
    };
    // Green's luminance: (59 x 255 + 50) / 100 = 150.
    EXPECT_EQ(value(2, 2), 150u);
    EXPECT_EQ(value(15, 5), 150u);
    EXPECT_EQ(value(2, 6), 0x80u);
    EXPECT_EQ(value(2, 8), 0u);
    EXPECT_EQ(At(doc, 2, 2), 0x40FFFFFFu);  // the pixels are left alone
    select_mask(doc, nullptr);
}

TEST_F(Bucket, AreaFillsMixAtAnOpacityOnTheDocumentAndOnALayer) {
    layer* l = make_picture_scrap(10, 16, 0xFF000000);
    ASSERT_NE(l, nullptr);
    l->bounds = {0, 0, 10, 16};
    doc->AppendChild(l);
    Put(doc, 0, 0, 0x33FF0000);
    Put(l, 0, 0, 0x00FF0000);
    fill_pix = 0x0000FF00;
    ASSERT_TRUE(fillselection(doc, Rect{0, 0, 1, 1}, 0.5, kBucketUndoToken));
    EXPECT_EQ(At(doc, 0, 0), 0x337F7F00u);  // the selection byte stays
    ASSERT_TRUE(fillselection(l, Rect{0, 0, 1, 2}, 0.5, kBucketUndoToken));
    EXPECT_EQ(At(l, 0, 0), 0x007F8000u);
    fill_pix = 0;
    Put(l, 1, 0, 0xFF000000);
    ASSERT_TRUE(fillselection(l, Rect{0, 1, 1, 2}, 0.5, kBucketUndoToken));
    EXPECT_EQ(At(l, 1, 0), 0x7F000000u);
    // A rectangle outside the picture fills nothing and succeeds.
    EXPECT_TRUE(fillselection(doc, Rect{20, 20, 30, 30}, 1.0, kBucketUndoToken));
}

TEST_F(Bucket, FillingThroughTheSelectionFollowsItsValues) {
    // Row 0: fully selected, half selected, not selected.
    Put(doc, 0, 0, 0x00FFFFFF);
    Put(doc, 1, 0, 0x80FFFFFF);
    Put(doc, 2, 0, 0xFFFFFFFF);
    fill_pix = 0x00000000;
    ASSERT_TRUE(fillfrisket(doc, Rect{0, 0, 1, 3}, false, 1.0, kBucketUndoToken));
    EXPECT_EQ(At(doc, 0, 0), 0x00000000u);
    const UInt32 half = At(doc, 1, 0);
    EXPECT_EQ(half >> 24, 0x80u);
    EXPECT_NEAR(double(half & 0xFF), 127.0, 2.0);
    EXPECT_EQ(At(doc, 2, 0), 0xFFFFFFFFu);
    // Inverted, only what is not selected is filled.
    fill_pix = 0x00FF0000;
    ASSERT_TRUE(fillfrisket(doc, Rect{0, 0, 1, 3}, true, 1.0, kBucketUndoToken));
    EXPECT_EQ(At(doc, 0, 0), 0x00000000u);
    EXPECT_EQ(At(doc, 2, 0), 0xFFFF0000u);
}

TEST_F(Bucket, OutsideARectangularHoleEverythingIsFilled) {
    pb_buffer = doc;
    pb_picture = doc;
    fill_totrect = Rect{0, 0, 10, 16};
    fill_pix = 0x00000000;
    ASSERT_TRUE(filloutsideselection(Rect{3, 5, 6, 9}));
    for (short y = 0; y < 10; ++y)
        for (short x = 0; x < 16; ++x) {
            const bool hole = y >= 3 && y < 6 && x >= 5 && x < 9;
            EXPECT_EQ((At(doc, x, y) & 0xFFFFFF) == 0, !hole) << x << "," << y;
        }
}

std::vector<std::pair<short, long>> gPushed;  // category and value the setters sent
std::vector<short> gAlerts;
picture* gClone = nullptr;

TEST_F(Bucket, TheSettersRoundTheirValuesAndTellTheirControls) {
    BucketControlServices c;
    c.push_fixed = [](short category, long v) { gPushed.push_back({category, v}); };
    c.push_short = [](short category, short v) { gPushed.push_back({category, v}); };
    c.push_bool = [](short category, bool v) { gPushed.push_back({category, v ? 1 : 0}); };
    c.notify = [](short category) { gPushed.push_back({category, -1}); };
    c.show_fill_source = [](bool colour, bool gradient) {
        gPushed.push_back({0, (colour ? 1 : 0) | (gradient ? 2 : 0)});
    };
    install_bucket_control_services(&c);
    gPushed.clear();
    set_bucket_color_feather(0x30000);
    set_bucket_tolerance(0x18000);  // 1.5 rounds up
    EXPECT_EQ(fill_tolerance, 2);
    EXPECT_EQ(fill_total_tolerance, 5);
    set_bucket_tolerance(0x17FFF);
    EXPECT_EQ(fill_tolerance, 1);
    EXPECT_EQ(slider_fill_tolerance, 0x17FFF);
    const std::vector<std::pair<short, long>> sliders = {
        {kBucketFeatherCategory, 0x30000}, {kBucketToleranceCategory, 0x18000},
        {kBucketToleranceCategory, 0x17FFF}};
    EXPECT_EQ(gPushed, sliders);
    // The palette shows whole values again.
    gPushed.clear();
    init_bucket_palette();
    const std::vector<std::pair<short, long>> shown = {{kBucketFeatherCategory, 0x30000},
                                                      {kBucketToleranceCategory, 0x10000},
                                                      {kBucketAntialiasCategory, 0}};
    EXPECT_EQ(gPushed, shown);
    gPushed.clear();
    external_set_fill_with(kFillWithGradient);
    const std::vector<std::pair<short, long>> source = {{0, 2},
                                                       {kFillWithSourceCategory, 1},
                                                       {kFillPreviewCategory, -1},
                                                       {kFillSelectorCategory, -1}};
    EXPECT_EQ(gPushed, source);
    set_mask_threshold(0x8000);
    EXPECT_EQ(match_luminance_min, 127);
    set_mask_threshold(0x10000);
    EXPECT_EQ(match_luminance_min, 255);
}

// The context menu's three items pick the colour, the gradient and the clone source; a pick
// outside them (the menu dismissed) changes nothing.
TEST_F(Bucket, TheContextMenusItemsPickTheFirstThreeSources) {
    for (const auto& [pick, source] : std::vector<std::pair<long, short>>{
             {(1505L << 16) | 2, kFillWithGradient}, {3, kFillWithClone}, {1, 0}}) {
        EXPECT_TRUE(CBucketContextMenu::Respond(pick));
        EXPECT_EQ(fill_with, source);
    }
    external_set_fill_with(kFillWithPaperColour);
    for (long none : {0L, 4L, 1505L << 16}) EXPECT_FALSE(CBucketContextMenu::Respond(none));
    EXPECT_EQ(fill_with, kFillWithPaperColour);
}

TEST_F(Bucket, ResetPaintBucketPutsEverySettingBackAndTellsItsControl) {
    BucketControlServices c;
    c.push_fixed = [](short category, long v) { gPushed.push_back({category, v}); };
    c.push_short = [](short category, short v) { gPushed.push_back({category, v}); };
    c.push_bool = [](short category, bool v) { gPushed.push_back({category, v ? 1 : 0}); };
    install_bucket_control_services(&c);
    external_set_fill_with(kFillWithGradient);
    external_set_what_to_fill(1);
    set_bucket_tolerance(200L << 16);
    set_bucket_color_feather(9L << 16);
    toggle_bucket_antialias(false);
    gPushed.clear();
    reset_paint_bucket();
    EXPECT_EQ(fill_with, 0);
    EXPECT_EQ(layer_to_fill, 0);
    EXPECT_EQ(fill_tolerance, 32);
    EXPECT_EQ(fill_feather, 0);
    EXPECT_EQ(fill_total_tolerance, 32);
    EXPECT_NE(fill_antialias, 0);
    const std::vector<std::pair<short, long>> pushed = {{kFillWithSourceCategory, 0},
                                                       {kWhatToFillCategory, 0},
                                                       {kBucketToleranceCategory, 32L << 16},
                                                       {kBucketFeatherCategory, 0},
                                                       {kBucketAntialiasCategory, 1}};
    EXPECT_EQ(gPushed, pushed);
}

TEST_F(Bucket, TheCloneSourceIsCopiedAndWithoutOneNothingIsFilled) {
    DocumentServices s = document_services();
    s.stop_message_alert = [](short n) {
        gAlerts.push_back(n);
        return short(1);
    };
    install_document_services(&s);
    gAlerts.clear();
    fill_with = kFillWithClone;
    const std::vector<UInt32> before = Plane(doc);
    ASSERT_TRUE(choose_fill_mode(doc));
    rt_limit = Rect{0, 0, 10, 16};
    EXPECT_FALSE(fillmain(7, 4, true));
    EXPECT_EQ(gAlerts, std::vector<short>{kNoCloneSourceAlert});
    EXPECT_EQ(Plane(doc), before);
    // A clone source narrower than the region: its pixels where it reaches, the colour beyond.
    gClone = make_picture(10, 8, "", 0x00000000, false);
    picture* clone = gClone;
    ASSERT_NE(clone, nullptr);
    for (short y = 0; y < 10; ++y)
        for (short x = 0; x < 8; ++x) Put(clone, x, y, UInt32(x * 16 + y));
    fill_clone_source = [] { return gClone; };
    Click(7, 4);
    EXPECT_EQ(At(doc, 5, 3), 0x40000000u | (5 * 16 + 3));
    EXPECT_EQ(At(doc, 7, 6), 0x40000000u | (7 * 16 + 6));
    EXPECT_EQ(At(doc, 9, 4), 0x4000FF00u);
    EXPECT_EQ(At(doc, 1, 1), 0x40FFFFFFu);  // outside the region
    dispose_picture(clone);
}

// Every click shows the busy cursor while it works and the normal one after, and a click that
// filled brings the menus up to date (its Undo among them); one that filled nothing does not.
std::vector<int> gCursors;
int gMenuUpdates = 0;

TEST_F(Bucket, AClickWorksUnderTheBusyCursorAndAFillUpdatesTheMenus) {
    struct Case {
        const char* what;
        SInt16 mode;
        SInt16 source;
        bool fills;
    } const cases[] = {
        {"colour region", kFillColourRegion, 0, true},
        {"whole picture", kFillWholePicture, 0, true},
        {"no clone source", kFillColourRegion, kFillWithClone, false},
    };
    DocumentServices s = document_services();
    s.set_cursor = [](int id) { gCursors.push_back(id); };
    s.stop_message_alert = [](short) { return short(1); };
    install_document_services(&s);
    SelectionServices saved = selection_services();
    SelectionServices sel = saved;
    sel.menu_update = [] { ++gMenuUpdates; };
    install_selection_services(&sel);
    for (const Case& c : cases) {
        gCursors.clear();
        gMenuUpdates = 0;
        fill_with = c.source;
        ASSERT_TRUE(choose_fill_mode(doc)) << c.what;
        what_to_fill = c.mode;
        rt_limit = Rect{0, 0, 10, 16};
        EXPECT_EQ(fillmain(7, 4, true), c.fills) << c.what;
        EXPECT_EQ(gCursors, (std::vector<int>{4, -1})) << c.what;
        EXPECT_EQ(gMenuUpdates, c.fills ? 1 : 0) << c.what;
    }
    install_selection_services(&saved);
}

// Through the clone mapping each destination pixel takes the source pixel the mapping names
// (here three columns to the left and one row up), wherever the source itself ends.
TEST_F(Bucket, TheCloneFillReadsThroughTheCloneMapping) {
    fill_with = kFillWithClone;
    gClone = make_picture(10, 8, "", 0x00000000, false);
    ASSERT_NE(gClone, nullptr);
    fill_clone_source = [] { return gClone; };
    fill_clone_get = [](SInt16 v, SInt16 h, SInt16 count, UInt32* dst) {
        for (SInt16 i = 0; i < count; ++i) dst[i] = 0xFF000000u | UInt32((h + i - 3) * 16 + (v - 1));
    };
    Click(7, 4);
    EXPECT_EQ(At(doc, 5, 3), 0x40000000u | (2 * 16 + 2));
    EXPECT_EQ(At(doc, 9, 4), 0x40000000u | (6 * 16 + 3)) << "the mapping, not the current colour";
    EXPECT_EQ(At(doc, 1, 1), 0x40FFFFFFu);  // outside the region
    fill_clone_get = nullptr;
    dispose_picture(gClone);
    gClone = nullptr;
}

int gWeaveStarts = 0, gWeaveEnds = 0;

// The weave source paints the weave's rows, started for the picture with its corner as the
// origin and ended after the fill; without a weave that starts it paints the paper colour.
TEST_F(Bucket, TheWeaveSourcePaintsTheWeaveBetweenItsStartAndEnd) {
    gWeaveStarts = gWeaveEnds = 0;
    fill_with = kFillWithWeave;
    fill_weave.start = [](const Rect& r) {
        ++gWeaveStarts;
        return r.top == 0 && r.left == 0 && r.bottom == 10 && r.right == 16;
    };
    fill_weave.get = [](SInt16 row, SInt16 column, SInt16 count, UInt32* out) {
        EXPECT_TRUE(fill_weave_running());
        for (SInt16 i = 0; i < count; ++i) out[i] = 0xAB000000u | UInt32((column + i) << 8 | row);
    };
    fill_weave.end = [] { ++gWeaveEnds; };
    Click(7, 4);
    EXPECT_EQ(gWeaveStarts, 1);
    EXPECT_EQ(gWeaveEnds, 1);
    EXPECT_FALSE(fill_weave_running());
    EXPECT_EQ(At(doc, 5, 3), 0x40000000u | (5 << 8 | 3));
    EXPECT_EQ(At(doc, 4, 4), 0x40FF0000u);  // the ring
    // A weave that does not start leaves the paper colour as the source.
    fill_weave.start = [](const Rect&) { return false; };
    doc->paper_color = 0x00123456;
    Click(1, 1);
    EXPECT_EQ(At(doc, 1, 1), 0x40123456u);
    EXPECT_EQ(gWeaveEnds, 1);
    fill_weave = FillWeaveHooks{};
}

int gFittedBits = 0;

TEST_F(Bucket, TheGradientIsFittedToTheFoundBitsAndPaintsThem) {
    fill_with = kFillWithGradient;
    fill_gradient.scan = [](UInt32* out, SInt16 x, SInt16 y, SInt16 n) {
        for (SInt16 i = 0; i < n; ++i) out[i] = 0xFF000000u | UInt32((x + i) << 8 | y);
    };
    // The bits handed to the fit are those the search found, counted over whole rows.
    fill_gradient.fit_bitset = [] {
        gFittedBits = 0;
        for (int y = totrect.top; y < totrect.bottom; ++y)
            for (int x = totrect.left; x < totrect.right; ++x)
                gFittedBits += tbit(bitset + size_t(y - totrect.top) * size_t(bitrowbytes), x);
    };
    Click(7, 4);
    EXPECT_EQ(gFittedBits, 6 * 4);
    EXPECT_EQ(At(doc, 5, 3), 0x40000000u | (5 << 8 | 3));
    EXPECT_EQ(At(doc, 10, 6), 0x40000000u | (10 << 8 | 6));
    EXPECT_EQ(At(doc, 4, 4), 0x40FF0000u);  // the ring
}

}  // namespace

namespace {

TEST_F(Bucket, TheOlderDecisionFillsThroughAPixelSelectionAndBeepsWithoutOne) {
    pb_buffer = doc;
    pb_picture = doc;
    what_to_fill = kFillThroughSelection;
    rt_limit = Rect{0, 0, 10, 16};
    const std::vector<UInt32> before = Plane(doc);
    const long beeps = SysBeepCount();
    EXPECT_FALSE(fillmain(1, 1, false));
    EXPECT_EQ(SysBeepCount(), beeps + 1);
    EXPECT_EQ(Plane(doc), before);
    // A pixel selection, painted inside: every pixel takes the colour as far as it is selected.
    doc->selection_flags[kSelMaskWithoutPaths] = 1;
    doc->selection_flags[kSelDrawModeInside] = 1;
    Put(doc, 0, 0, 0x00FFFFFF);
    Put(doc, 1, 0, 0xFFFFFFFF);
    ASSERT_TRUE(fillmain(1, 1, false));
    EXPECT_EQ(At(doc, 0, 0), 0x0000FF00u);
    EXPECT_EQ(At(doc, 1, 0), 0xFFFFFFFFu);
    doc->selection_flags[kSelMaskWithoutPaths] = 0;
    doc->selection_flags[kSelDrawModeInside] = 0;
}

}  // namespace

namespace {

std::vector<bool> gAsked;
bool gCommits = false;

TEST_F(Bucket, ALayerOfAnotherKindIsCommittedFirstAndAGroupIsNotFilled) {
    layer* l = make_picture_scrap(10, 16, 0xFF000000);
    ASSERT_NE(l, nullptr);
    l->bounds = {0, 0, 10, 16};
    doc->AppendChild(l);
    doc->floating_picture = l;
    l->kind = kCruiserGroup;
    EXPECT_FALSE(choose_fill_mode(doc));
    // A watercolour layer: without a way to commit it nothing is filled, nor when refused.
    l->kind = kCruiserWatercolor;
    bool converted = true;
    EXPECT_FALSE(choose_fill_mode(doc, false, &converted));
    EXPECT_FALSE(converted);
    gAsked.clear();
    fill_commit_layer = [](canvas* c, bool ask) {
        gAsked.push_back(ask);
        if (gCommits) c->floating_picture->kind = kCruiserPicture;  // stands for the image layer
        return gCommits;
    };
    gCommits = false;
    EXPECT_FALSE(choose_fill_mode(doc, false, &converted));
    gCommits = true;
    EXPECT_TRUE(choose_fill_mode(doc, true, &converted));
    EXPECT_TRUE(converted);
    EXPECT_EQ(pb_picture, static_cast<picture*>(l));
    EXPECT_EQ(gAsked, (std::vector<bool>{true, false}));
    fill_commit_layer = nullptr;
    doc->floating_picture = nullptr;
}

}  // namespace

namespace {

TEST_F(Bucket, TheWandsConverterWritesItsMaskValuesIntoTheSelectionAlone) {
    pb_buffer = doc;
    pb_picture = doc;
    wand_limit_rect = nullptr;
    wand_setup();
    EXPECT_EQ(match_type, kMatchWand);
    EXPECT_EQ(rt_limit.bottom, 10);
    EXPECT_EQ(rt_limit.right, 16);
    wand_limit_rect = [](Rect* r) {
        *r = Rect{1, 2, 3, 4};
        return true;
    };
    wand_setup();
    EXPECT_EQ(rt_limit.top, 1);
    EXPECT_EQ(rt_limit.right, 4);
    wand_limit_rect = nullptr;
    rt_limit = Rect{0, 0, 10, 16};
    ASSERT_TRUE(zerobitset());
    // Row 2 from the ring's corner into the white beyond it.
    for (int x = 3; x < 7; ++x) set(x, 2);
    fill_totrect = Rect{2, 3, 3, 7};
    wand_mask_value = [](UInt32 c) { return UInt8(c == 0xFF0000 ? 0 : 200); };
    EXPECT_TRUE(fillmaskbitset());
    disposebitset();
    wand_mask_value = nullptr;
    EXPECT_EQ(At(doc, 2, 2), 0x40FFFFFFu);  // not set
    EXPECT_EQ(At(doc, 3, 2), 0xC8FFFFFFu);
    EXPECT_EQ(At(doc, 4, 2), 0x00FF0000u);  // the ring
    EXPECT_EQ(At(doc, 6, 2), 0x00FF0000u);
    EXPECT_EQ(At(doc, 7, 2), 0x40FF0000u);
}

// Many colours, one again and again: every set pixel gets its own colour's value.
TEST_F(Bucket, TheWandsConverterGivesEveryColourItsOwnValue) {
    canvas::main_buffer = nullptr;
    dispose_picture(doc);
    constexpr short kW = 64, kH = 8;
    doc = make_picture(kH, kW, "", 0x40FFFFFF, false);
    ASSERT_NE(doc, nullptr);
    canvas::main_buffer = doc;
    pb_buffer = doc;
    pb_picture = doc;
    std::vector<UInt32> colours(size_t(kW) * kH);
    UInt32 state = 99;
    for (size_t i = 0; i < colours.size(); ++i) {
        // One colour again and again between random ones, hundreds of which share the places
        // the converter's answers are kept in.
        state = state * 1664525u + 1013904223u;
        const UInt32 c = i % 3 == 0 ? 0x123456u : state >> 8;
        colours[i] = 0x40000000u | c;
        Put(doc, short(i % kW), short(i / kW), colours[i]);
    }
    rt_limit = Rect{0, 0, kH, kW};
    ASSERT_TRUE(zerobitset());
    for (short y = 0; y < kH; ++y)
        for (short x = 1; x < kW; ++x) set(x, y);  // column 0 stays unset
    fill_totrect = Rect{0, 0, kH, kW};
    wand_mask_value = [](UInt32 c) { return UInt8(c ^ (c >> 9) ^ (c >> 17)); };
    EXPECT_TRUE(fillmaskbitset());
    disposebitset();
    for (short y = 0; y < kH; ++y)
        for (short x = 0; x < kW; ++x) {
            const UInt32 c = colours[size_t(y) * kW + size_t(x)];
            const UInt32 top = x == 0 ? 0x40u : UInt32(wand_mask_value(c & 0xFFFFFF));
            EXPECT_EQ(At(doc, x, y), (top << 24) | (c & 0xFFFFFF)) << x << "," << y;
        }
    wand_mask_value = nullptr;
}

}  // namespace
