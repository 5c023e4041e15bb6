/*
 * Checks the mask plane that belongs to a layer: how it is made, follows moved or enlarged layer
 * bounds, flips, resamples and is copied to another layer. Values are read at document positions
 * and written through the plane's current full rectangle, so the same helpers work after the plane
 * has moved or been replaced. Moving a layer changes just its bounds; the mask catches up when it
 * is next made to cover the canvas.
 */
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/TileStoreFixture.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "editing/resample/ResampleKernels.h"
#include "editing/selection/SelectionRecords.h"

namespace {

class LayerMasks : public TileStoreTest {
protected:
    void SetUp() override {
        UsePool(20);
        DocumentServices s{};
        install_selection_document_services(s);
        install_document_services(&s);
        ASSERT_TRUE(init_cubic_tables());
        l = make_picture_scrap(20, 30, 0xFF000000);
    }
    void TearDown() override {
        // The scrap goes first, while the document services and the tile store it was made with
        // are still there.
        dispose_picture_scrap(l);
        install_document_services(nullptr);
        TileStoreTest::TearDown();
    }
    // The mask value at document (row, column), as compositing reads it.
    int At(short row, short column) {
        return l->mask->GetApplyTile(row, column)[0];
    }
    void Put(short row, short column, UInt8 v) {
        // The plane has its own coordinates, starting at the top-left of its full rectangle, which
        // may be negative. The position is not checked, so it must lie inside that rectangle.
        const Rect f = l->mask->GetFullRect();
        RIP_pb_put_mask_packed(l->mask->pixels, short(row - f.top), short(column - f.left), 1, &v);
    }
    void Move(short dv, short dh) {
        l->bounds = {short(l->bounds.top + dv), short(l->bounds.left + dh),
                     short(l->bounds.bottom + dv), short(l->bounds.right + dh)};
    }
    layer* l = nullptr;
    const Rect canvas_bounds{0, 0, 20, 30};
};

TEST_F(LayerMasks, FollowsMovesAndGrowsByWholeTiles) {
    l->bounds = canvas_bounds;
    // 200 serves both as the initial fill and as the value reported outside the plane.
    ASSERT_TRUE(initialize_layer_mask(l, l->bounds, canvas_bounds, 200));
    EXPECT_FALSE(initialize_layer_mask(l, l->bounds, canvas_bounds, 0));  // one mask a layer
    Put(5, 5, 7);
    EXPECT_EQ(At(5, 5), 7);
    EXPECT_EQ(At(-300, -300), 200);  // outside: the outside value

    // Moved off the canvas's top-left: the mask moves and grows to cover the canvas again.
    Move(10, 20);
    ASSERT_TRUE(layer_mask_cover_oversize(l, canvas_bounds, false));
    // The move by 10 rows and 20 columns takes the marked pixel from (5, 5) to (15, 25); the place
    // it left reads as the outside value.
    EXPECT_EQ(At(15, 25), 7);
    EXPECT_EQ(At(5, 5), 200);
    EXPECT_EQ(At(0, 0), 200);
    EXPECT_EQ(l->mask->origin_rect.top, 10);
    const Rect f = l->mask->GetFullRect();
    EXPECT_LE(f.top, 0);
    EXPECT_LE(f.left, 0);
    // Moved within what it covers: only the rectangles change.
    const Rect kept = l->mask->mask_rect;
    Move(-1, -1);
    // A 1 x 1 canvas is already covered, so nothing has to grow and the plane is kept.
    ASSERT_TRUE(layer_mask_cover_oversize(l, Rect{0, 0, 1, 1}, false));
    EXPECT_EQ(l->mask->mask_rect.top, kept.top);
    EXPECT_EQ(l->mask->origin_rect.top, 9);
    EXPECT_EQ(At(14, 24), 7);

    // Larger bounds: the mask stays and grows by whole tiles, to the right in place ...
    const Rect before = l->mask->GetFullRect();
    l->bounds.right = 1000;
    ASSERT_TRUE(layer_mask_cover_oversize(l, canvas_bounds, false));
    Rect g = l->mask->GetFullRect();
    EXPECT_EQ(g.left, before.left);
    EXPECT_EQ((g.right - before.right) % 960, 0);
    EXPECT_GE(g.right, 1000);
    EXPECT_EQ(At(14, 24), 7);
    // ... and to the left with a new plane of whole tiles.
    l->bounds.left = -400;
    ASSERT_TRUE(layer_mask_cover_oversize(l, canvas_bounds, false));
    g = l->mask->GetFullRect();
    EXPECT_LE(g.left, -400);
    EXPECT_EQ((g.right - g.left) % 960, 0);
    EXPECT_EQ((g.bottom - g.top) % 240, 0);
    // The marked pixel must survive the change to a new plane, and the columns gained on the left
    // read as the outside value.
    EXPECT_EQ(At(14, 24), 7);
    EXPECT_EQ(At(14, -390), 200);
}

TEST_F(LayerMasks, FlipsAboutAnAxis) {
    l->bounds = {0, 0, 100, 10};
    for (short axis : {70, 30}) {
        // A layer refuses a second mask, so the one from the previous round has to go first.
        dispose_layer_mask(l);
        ASSERT_TRUE(initialize_layer_mask(l, l->bounds, l->bounds, 50));
        Put(0, 0, 9);
        ASSERT_TRUE(l->mask->FlipVertical(axis));
        const Rect f = l->mask->GetFullRect();
        // Row r lands on 2 * axis - 1 - r, and the result covers old and mirrored rows together.
        // For axis 70, rows 0 to 99 mirror to 40 to 139, giving 0 to 140; for axis 30 they mirror
        // to -40 to 59, giving -40 to 100.
        EXPECT_EQ(f.top, axis == 70 ? 0 : -40) << axis;
        EXPECT_EQ(f.bottom, axis == 70 ? 140 : 100) << axis;
        EXPECT_EQ(At(short(2 * axis - 1), 0), 9) << axis;
    }
    dispose_layer_mask(l);
    ASSERT_TRUE(initialize_layer_mask(l, l->bounds, l->bounds, 50));
    Put(3, 0, 9);
    ASSERT_TRUE(l->mask->FlipHorizontal(7));
    const Rect f = l->mask->GetFullRect();
    EXPECT_EQ(f.left, 0);
    EXPECT_EQ(f.right, 14);
    // Column 0 lands on 2 * 7 - 1 = 13. Columns 0 to 3 would mirror from 10 to 13, which the old
    // mask did not have.
    EXPECT_EQ(At(3, 13), 9);
    EXPECT_EQ(At(3, 0), 255);  // the new columns of a horizontal flip are 255
    EXPECT_EQ(At(3, 4), 50);
}

TEST_F(LayerMasks, ResamplesAndCopies) {
    l->bounds = {0, 0, 100, 10};
    ASSERT_TRUE(initialize_layer_mask(l, l->bounds, l->bounds, 0));
    for (short y = 0; y < 100; ++y)
        for (short x = 5; x < 10; ++x) Put(y, x, 255);
    // The first factor is horizontal: 10 columns become 20 and 100 rows become 50. The step
    // between 0 and 255 moves from column 5 to 10, and the columns read below, 2 and 17, lie well
    // away from it.
    ASSERT_TRUE(l->mask->Resample(2.0f, 0.5f));
    const Rect f = l->mask->GetFullRect();
    EXPECT_EQ(f.right - f.left, 20);
    EXPECT_EQ(f.bottom - f.top, 50);
    EXPECT_EQ(l->mask->origin_rect.right, 20);
    EXPECT_EQ(l->mask->origin_rect.bottom, 50);
    EXPECT_EQ(At(25, 2), 0);
    EXPECT_EQ(At(25, 17), 255);

    layer* other = make_picture_scrap(10, 10, 0xFF000000);
    other->bounds = {0, 0, 10, 10};
    // The rectangle reaches beyond the 50 x 20 source mask, so positions such as (-3, -3) take the
    // source's outside value, 0.
    ASSERT_TRUE(copy_layer_mask(l, other, Rect{-5, -5, 60, 25}));
    EXPECT_EQ(other->mask->GetApplyTile(25, 17)[0], 255);
    EXPECT_EQ(other->mask->GetApplyTile(25, 2)[0], 0);
    EXPECT_EQ(other->mask->GetApplyTile(-3, -3)[0], 0);
    dispose_picture_scrap(other);
}

}  // namespace
