// Pyramids of halved levels: their sizes and rounded means, the repeated last column and row,
// sampling within and between levels, shared counts, and reference layers that render from the
// level close to the size shown.
#include <gtest/gtest.h>

#include <vector>

#include "document/DocumentFixture.h"
#include "editing/resample/MipServices.h"
#include "editing/resample/PictureSampling.h"
#include "editing/transform/Pyramid.h"
#include "editing/transform/ReferenceLayers.h"

namespace {

constexpr SInt32 kOne = 65536;

class Pyramids : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        InstallMipServices();
        DocumentServices s{};
        install_transform_document_services(s);
        install_document_services(&s);
        doc = Current(64, 64, 0x00FFFFFF);
    }
    void TearDown() override {
        dispose_picture(doc);
        RemoveMipServices();
        DocumentTest::TearDown();
    }
    layer* Picture(short w, short h, UInt32 (*at)(int, int)) {
        layer* l = make_picture_scrap(h, w, 0);
        l->bounds = Rect{0, 0, h, w};
        l->use_count = 1;  // the test's own count, given back by dispose_picture_scrap
        std::vector<UInt32> row(static_cast<size_t>(w));
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) row[size_t(x)] = at(x, y);
            RIP_pb_put(l->pd, short(y), 0, w, row.data());
        }
        return l;
    }
    canvas* doc = nullptr;
};

UInt32 White(int, int) { return 0xFFFFFFFFu; }
UInt32 Ramp(int x, int y) { return UInt32((x + 2 * y) & 0xFF) * 0x01010101u; }

TEST_F(Pyramids, LevelsHalveWithRoundedMeansUntilASideIsSmall) {
    struct Case {
        short w, h;
        std::vector<std::pair<short, short>> levels;  // width, height
    } cases[] = {
        {120, 120, {{120, 120}}},
        {1, 121, {{1, 121}, {1, 61}}},
        {250, 241, {{250, 241}, {125, 121}, {63, 61}}},
    };
    for (const Case& c : cases) {
        layer* src = Picture(c.w, c.h, White);
        const short count_before = src->use_count;
        pyramid* p = multi_res_image(src);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->reference_count, 1);
        EXPECT_EQ(p->levels[0], src);
        EXPECT_EQ(src->use_count, count_before + 1);
        ASSERT_EQ(p->level_count, short(c.levels.size())) << c.w << "x" << c.h;
        for (size_t k = 0; k < c.levels.size(); ++k) {
            picture* l = p->levels[k];
            EXPECT_EQ(l->width, c.levels[k].first);
            EXPECT_EQ(l->height, c.levels[k].second);
            EXPECT_EQ(p->descriptors[k].width, l->width);
            EXPECT_EQ(p->descriptors[k].tiles_across, (l->width + 239) / 240);
            EXPECT_EQ(p->descriptors[k].first_tile, -1);
            // White stays white on every level, its last column and row included.
            UInt32 v = 0;
            RIP_pb_get(l->pd, short(l->height - 1), short(l->width - 1), 1, &v);
            EXPECT_EQ(v, 0xFFFFFFFFu) << k;
        }
        dispose_pyramid(p);
        EXPECT_EQ(src->use_count, count_before);
        dispose_picture_scrap(src);
    }

    // Each channel is (a + b + c + d + 2) / 4; an odd last column and row repeat themselves.
    layer* src = Picture(243, 3, Ramp);
    pyramid* p = multi_res_image(src);
    ASSERT_EQ(p->level_count, 3);  // 243 × 3, 122 × 2, 61 × 1
    UInt32 v = 0;
    RIP_pb_get(p->levels[1]->pd, 0, 1, 1, &v);  // x 2, 3 of rows 0, 1: (2 + 3 + 4 + 5 + 2) / 4
    EXPECT_EQ(v, 4u * 0x01010101u);
    RIP_pb_get(p->levels[1]->pd, 1, 121, 1, &v);  // x 242 twice, of row 2 twice
    EXPECT_EQ(v, UInt32((242 + 4) & 0xFF) * 0x01010101u);
    dispose_pyramid(p);
    dispose_picture_scrap(src);
}

// The building shows its progress under its own title: three quarters of the display for the
// first halving, a quarter of that for the next, row pair by row pair.
struct Shown {
    short list = 0, item = 0;
    bool started = false, done = false;
    std::vector<float> fractions;
} gShown;

TEST_F(Pyramids, BuildingShowsItsProgress) {
    DocumentServices s = document_services();
    s.get_index_string = [](unsigned char* out, short list, short item) {
        gShown.list = list;
        gShown.item = item;
        out[0] = 0;
    };
    s.wk_start = [](const unsigned char*) { gShown.started = true; };
    s.wk_fraction = [](float f) {
        EXPECT_TRUE(gShown.started && !gShown.done);
        gShown.fractions.push_back(f);
        return false;
    };
    s.wk_done = [] { gShown.done = true; };
    install_document_services(&s);
    gShown = Shown{};
    layer* src = Picture(250, 241, White);
    pyramid* p = multi_res_image(src);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->level_count, 3);
    EXPECT_EQ(gShown.list, 464);
    EXPECT_EQ(gShown.item, 1);
    EXPECT_TRUE(gShown.done);
    ASSERT_EQ(gShown.fractions.size(), 121u + 61u);  // rows 0, 2, … of 241 rows, then of 121
    EXPECT_FLOAT_EQ(gShown.fractions[0], 0.0f);
    EXPECT_FLOAT_EQ(gShown.fractions[120], 0.75f * 240 / 241);
    EXPECT_FLOAT_EQ(gShown.fractions[121], 0.75f);
    EXPECT_FLOAT_EQ(gShown.fractions.back(), 0.75f + 0.1875f * 120 / 121);
    dispose_pyramid(p);
    dispose_picture_scrap(src);
}

TEST_F(Pyramids, SamplesWithinAndBetweenLevels) {
    layer* src = Picture(250, 250, Ramp);
    pyramid* p = multi_res_image(src);
    ASSERT_EQ(p->level_count, 3);
    const SInt32 x = 40 * kOne, y = 20 * kOne;
    const UInt32 level0 = pb_get_tmap_alpha(p->levels[0], x + 0x8000, y + 0x8000);
    const UInt32 level1 = pb_get_tmap_alpha(p->levels[1], (x >> 1) + 0x8000, (y >> 1) + 0x8000);
    EXPECT_EQ(pyr_get_tmap(p, x, y, 0), level0);
    EXPECT_EQ(pyr_get_tmap(p, x, y, -5 * kOne), level0);
    EXPECT_EQ(pyr_get_tmap(p, x, y, kOne), level1);
    EXPECT_EQ(pyr_get_tmap(p, x, y, 2 * kOne), pyr_get_tmap(p, x, y, 9 * kOne + 77));
    // Half way between levels 0 and 1, each channel lies between the two.
    const UInt32 half = pyr_get_tmap(p, x, y, kOne / 2);
    for (int s = 0; s < 32; s += 8) {
        const int a = int((level0 >> s) & 0xFF), b = int((level1 >> s) & 0xFF);
        EXPECT_NEAR(int((half >> s) & 0xFF), (a + b) / 2.0, 1.0) << s;
    }
    EXPECT_EQ(pyr_get_tmap(nullptr, x, y, 0), 0u);
    dispose_pyramid(p);
    dispose_picture_scrap(src);
}

ref_trans Scaled(SInt32 scale) {
    ref_trans t{};
    t.v[kRefForwardsXX] = t.v[kRefForwardsYY] = scale;
    compute_backwards(t);
    return t;
}

TEST_F(Pyramids, AReferenceLayerRendersFromTheLevelNearItsSize) {
    struct Case {
        short side;
        SInt32 scale;
        int level;
    } cases[] = {
        {250, kOne / 4, 1},  // the search stops at level 2 and steps back
        {250, kOne / 2, 0},
        {250, 3 * kOne / 10, 1},
        {200, kOne / 4, 0},  // two levels: level 1 is never used
        {100, kOne / 8, 0},  // one level
    };
    for (const Case& c : cases) {
        layer* src = Picture(c.side, c.side, Ramp);
        ref_trans t = Scaled(c.scale);
        pyramid* p = multi_res_image(src);
        ASSERT_NE(p, nullptr);
        ref_trans working = t;
        EXPECT_EQ(pyramid_level_for(*p, working), c.level) << c.side << " " << c.scale;
        dispose_pyramid(p);

        layer* l = create_reference(src, nullptr, t, false, true);
        ASSERT_NE(l, nullptr);
        ASSERT_EQ(l->ref_kind, kRefPyramid);
        EXPECT_EQ(l->ref_picture, nullptr);
        // The same pixels as a layer rendered straight from that level with the level's
        // transform.
        picture* level = l->ref_pyramid->levels[c.level];
        layer* d = create_reference(level, nullptr, working, false, false);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->bounds.right, l->bounds.right);
        for (short quality : {kRenderNearest, kRenderInterpolated}) {
            ref_render_quality(*l) = ref_render_quality(*d) = quality;
            ASSERT_TRUE(render_reference(l));
            ASSERT_TRUE(render_reference(d));
            int differ = 0;
            for (short y = 0; y < l->bounds.bottom; ++y)
                for (short x = 0; x < l->bounds.right; ++x)
                    differ += Get(l->pd, y - l->origin_v, x - l->origin_h) !=
                              Get(d->pd, y - d->origin_v, x - d->origin_h);
            EXPECT_EQ(differ, 0) << c.side << " " << c.scale << " " << quality;
        }
        dispose_cruiser(d);
        // The layer's count on the pyramid is its last: the pyramid and its levels go with it.
        dispose_cruiser(l);
        dispose_picture_scrap(src);
    }
}

TEST_F(Pyramids, LayersSharingAPyramidFreeItOnce) {
    layer* src = Picture(250, 250, White);
    pyramid* p = multi_res_image(src);
    layer* a = create_reference(nullptr, p, Scaled(kOne / 4), false, false);
    layer* b = create_reference(nullptr, p, Scaled(kOne / 3), false, false);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(p->reference_count, 3);
    dispose_pyramid(p);  // the maker's own count
    dispose_cruiser(a);
    EXPECT_EQ(p->reference_count, 1);
    EXPECT_EQ(p->levels[0], src);
    // Rendering still reads the levels.
    EXPECT_TRUE(render_reference(b));
    dispose_cruiser(b);
    dispose_picture_scrap(src);
}

}  // namespace
