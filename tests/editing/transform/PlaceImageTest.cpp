// Placing: the scale an image starts at, its outline, the placement transform, and the image
// flattened into the reference layer's source with or without its mask as transparency.
#include <gtest/gtest.h>

#include "document/DocumentFixture.h"
#include "editing/resample/DocumentPictureAccess.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/transform/PlaceImage.h"
#include "editing/transform/TransformServices.h"
#include "editing/transform/Pyramid.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoStore.h"

namespace {

class PlaceImage : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        InstallRecorder();
        // A picture's mask entries and paths go with it.
        InstallTransformDocumentServices();
        PlaceServices place{};
        install_place_services(&place);
        InstallMipServices();
        // Shown at 100 %: the visible part is 200 × 200 window pixels, 180 of them 90 %.
        doc = Current(100, 100, 0x00FFFFFF);
        ASSERT_NE(doc, nullptr);
    }
    void TearDown() override {
        dispose_picture(doc);
        install_place_services(nullptr);
        RIP_SetPictureAccess(nullptr);
        DocumentTest::TearDown();
    }
    layer* Top() {
        return emptyqueue(&doc->children)
                   ? nullptr
                   : dynamic_cast<layer*>(cruiser::FromLink(doc->children.previous));
    }
    canvas* doc = nullptr;
};

TEST_F(PlaceImage, AnImageStartsShrunkToFitNinetyPercentOfTheVisiblePartNeverEnlarged) {
    struct Case {
        short width, height;
        Fixed scale;
    } cases[] = {
        {100, 50, 0x10000},
        {180, 180, 0x10000},   // exactly 90 %
        {360, 90, 0x8000},     // 180 / 360
        {200, 400, 29491},     // the height is the smaller ratio: 180 / 400
    };
    for (const Case& c : cases)
        EXPECT_EQ(initial_place_scale(*doc, c.width, c.height), c.scale)
            << c.width << " x " << c.height;
}

TEST_F(PlaceImage, TheOutlineAndTheTransformFollowTheScale) {
    // 101 × 51 at 50 %: 50.5 and 25.5 pixels round to 51 and 26; the halves truncate.
    const Rect t = place_template(*doc, 101, 51, 0x8000, 0x8000);
    EXPECT_EQ(t.top, -13);
    EXPECT_EQ(t.left, -25);
    EXPECT_EQ(t.bottom, 13);
    EXPECT_EQ(t.right, 26);

    ref_trans r;
    const Rect outline{-10, -20, 10, 20};
    build_place_transform(*doc, r, Point{200, 200}, 30000, 0x8000, outline);
    const Point corner{190, 180};
    CFixedPoint2 dest;
    doc->_window_point_to_picture_fixed(&corner, &dest);
    EXPECT_EQ(r.v[kRefDestX], dest.x);
    EXPECT_EQ(r.v[kRefDestY], dest.y);
    EXPECT_EQ(r.v[kRefSourceX], 0);
    EXPECT_EQ(r.v[kRefForwardsXX], 30000);
    EXPECT_EQ(r.v[kRefForwardsXY], 0);
    // The backward scale is 65536 / scale itself, not through the truncated determinant.
    EXPECT_EQ(r.v[kRefBackwardsXX], 143165);
    EXPECT_EQ(r.v[kRefBackwardsYY], 0x20000);
}

TEST_F(PlaceImage, TheImagesFirstMaskBecomesTheTransparencyOnlyWhenAskedFor) {
    struct Case {
        const char* what;
        bool has_mask, retain;
        UInt8 expected_top;  // the transparency byte of the placed pixel
    } cases[] = {
        {"mask retained", true, true, 0x80},
        {"mask not asked for", true, false, 0x00},
        {"asked for without a mask", false, true, 0x00},
    };
    for (const Case& c : cases) {
        canvas* image = make_picture(2, 4, "/tmp/a-picture-with-a-rather-long-file-name.png",
                                     0x00FFFFFF, false);
        ASSERT_NE(image, nullptr);
        for (int x = 0; x < 4; ++x) Put(image->pd, 0, x, 0x00112233);
        if (c.has_mask) {
            auto* m = new user_mask;
            picture_database::new_database(m->pixels, image, 4, 2, 0x80808080, 1, false, 0, 0);
            insqueue(image->masks.previous, &m->link);
        }
        const ref_trans t = [] {
            ref_trans r{};
            r.v[kRefForwardsXX] = r.v[kRefForwardsYY] = 0x10000;
            r.v[kRefBackwardsXX] = r.v[kRefBackwardsYY] = 0x10000;
            r.v[kRefDestX] = 5 << 16;
            r.v[kRefDestY] = 6 << 16;
            return r;
        }();
        const unsigned char path[] = {1, 'p'};
        ASSERT_TRUE(do_place(t, image, nullptr, c.retain, false, path)) << c.what;
        layer* l = Top();
        ASSERT_NE(l, nullptr) << c.what;
        EXPECT_EQ(ref_retain_mask(*l), c.has_mask && c.retain ? 1 : 0) << c.what;
        EXPECT_EQ(doc->floating_picture, l) << c.what;
        EXPECT_EQ(std::string(l->name.StrGet()), "a-picture-with-a-rather-long-fil") << c.what;
        const UInt32 p = Get(l->pd, 6 - l->origin_v, 5 - l->origin_h);
        EXPECT_EQ(p & 0xFFFFFF, 0x112233u) << c.what;
        EXPECT_EQ(UInt8(p >> 24), c.expected_top) << c.what;
        // Beside the picture the layer is clear.
        EXPECT_EQ(Get(l->pd, 6 - l->origin_v, 4 - l->origin_h), 0xFF000000u) << c.what;
    }
    // A layer too large to be made is the memory alert, with no layer and no undo step.
    const size_t steps = [this] {
        size_t n = 0;
        for (queue* q = doc->undo_queue.next; q && q != &doc->undo_queue; q = q->next) ++n;
        return n;
    }();
    layer* top = Top();
    canvas* wide = make_picture(1, 4000, "/tmp/wide.png", 0x00FFFFFF, false);
    ref_trans big{};
    big.v[kRefForwardsXX] = big.v[kRefForwardsYY] = 10 << 16;
    big.v[kRefBackwardsXX] = big.v[kRefBackwardsYY] = 0x10000 / 10;
    calls.alerts.clear();
    EXPECT_FALSE(do_place(big, wide, nullptr, false, false, nullptr));
    EXPECT_EQ(calls.alerts, std::vector<short>{11});
    EXPECT_EQ(Top(), top);
    size_t after = 0;
    for (queue* q = doc->undo_queue.next; q && q != &doc->undo_queue; q = q->next) ++after;
    EXPECT_EQ(after, steps);

    // Without a document nothing is placed, and the image goes.
    canvas* image = make_picture(2, 2, "/tmp/b.png", 0, false);
    canvas::main_buffer = nullptr;
    EXPECT_FALSE(do_place(ref_trans{}, image, nullptr, false, false, nullptr));
    canvas::main_buffer = doc;
}

TEST_F(PlaceImage, ARedrawOfTheDocumentWindowLeavesTheOutlineToBeDrawnAgain) {
    bool shown = true, done = false;
    Rect outline{10, 10, 30, 50};
    Point where{20, 30};
    PlaceImageReferenceEventDelegate delegate;
    delegate.Init(doc, nullptr, &shown, &outline, &where, &done);
    delegate.doUpdate();
    EXPECT_FALSE(shown);  // taken off before the redraw: the next null event draws it afresh
    // After a click the outline is off already and the flag says where the click placed.
    shown = true;
    delegate.doMouseDown(Point{25, 35});
    delegate.doUpdate();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(done);
}

TEST_F(PlaceImage, UndoTakesThePlacedLayerAwayAndLeavesTheCurrentLayerItsMask) {
    // A layer with its own layer mask is current when the picture is placed.
    layer* before = make_floating_picture(doc, &doc->bounds, 0xFF000000);
    ASSERT_NE(before, nullptr);
    layer_mask* mask = new layer_mask;
    before->mask = mask;
    doc->AppendChild(before);
    set_active_cruiser(before);
    canvas* image = make_picture(2, 4, "/tmp/p.png", 0x00FFFFFF, false);
    ref_trans t{};
    t.v[kRefForwardsXX] = t.v[kRefForwardsYY] = t.v[kRefBackwardsXX] = t.v[kRefBackwardsYY] = 0x10000;
    ASSERT_TRUE(do_place(t, image, nullptr, false, false, nullptr));
    layer* placed = Top();
    ASSERT_NE(placed, before);
    EXPECT_EQ(placed->mask, nullptr);
    ASSERT_FALSE(emptyqueue(&doc->undo_queue));
    undo(false);
    EXPECT_EQ(Top(), before);
    EXPECT_EQ(doc->floating_picture, before);
    EXPECT_EQ(before->mask, mask);
    redo();
    EXPECT_EQ(Top(), placed);
    EXPECT_EQ(before->mask, mask);
}

// With the pyramid box the placed layer renders from a pyramid of the image; shown at a quarter
// of its size it reads the first halved level.
TEST_F(PlaceImage, ThePyramidBoxBuildsAPyramidOfTheImage) {
    canvas* image = make_picture(300, 300, "/tmp/big.png", 0x00FFFFFF, false);
    ASSERT_NE(image, nullptr);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x) Put(image->pd, y, x, UInt32((x ^ y) & 0xFF) * 0x010101u);
    ref_trans t{};
    t.v[kRefForwardsXX] = t.v[kRefForwardsYY] = 0x4000;
    t.v[kRefBackwardsXX] = t.v[kRefBackwardsYY] = 0x40000;
    ASSERT_TRUE(do_place(t, image, nullptr, false, true, nullptr));
    layer* l = Top();
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(l->ref_kind, kRefPyramid);
    ASSERT_NE(l->ref_pyramid, nullptr);
    EXPECT_EQ(l->ref_pyramid->level_count, 3);  // 300, 150, 75
    EXPECT_EQ(l->bounds.right, 75);
    ref_trans working = t;
    EXPECT_EQ(pyramid_level_for(*l->ref_pyramid, working), 1);
    // Each shown pixel is the level-1 pixel under it: the mean of four image pixels.
    picture* level1 = l->ref_pyramid->levels[1];
    for (int x : {0, 10, 37, 74})
        EXPECT_EQ(Get(l->pd, 5 - l->origin_v, x - l->origin_h),
                  Get(level1->pd, 10, 2 * x))
            << x;
}

}  // namespace
