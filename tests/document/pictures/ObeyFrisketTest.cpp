/*
 * Checks writing pixels through a document's selection, whose mask is the top byte of the canvas
 * pixels: 0 lets a write through, 255 blocks it and values between blend. The fixture paints one
 * mask pattern on a canvas, and the tests write rows or columns to that canvas or to a layer above
 * it, then read the plane back. Selection flags on the canvas decide whether the mask limits the
 * write, so they are set before the call under test. The scratch rows are global and are released
 * after each test.
 */
#include <vector>

#include "document/DocumentFixture.h"
#include "document/pictures/ObeyFrisket.h"
#include "document/undo/UndoOpen.h"

namespace {

// A 300 x 300 document whose left half is selected (mask byte 0), right half not (255), with
// a soft column at 150 (128).
class ThroughSelection : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        c = Current(300, 300, 0x00000000);
        std::vector<UInt32> row(300);
        // The shift binds tighter than the OR, so the mask byte lands on top of a blue of 0xAA.
        for (int x = 0; x < 300; ++x)
            row[size_t(x)] = (x < 150 ? 0x00u : x == 150 ? 0x80u : 0xFFu) << 24 | 0x000000AA;
        for (short y = 0; y < 300; ++y) RIP_pb_put(c->pd, y, 0, 300, row.data());
    }
    void TearDown() override {
        dispose_picture(c);
        // A size of 0 frees the shared scratch rows, so the next test starts without them.
        reallocate_ppof_buffer(0);
        DocumentTest::TearDown();
    }
    canvas* c = nullptr;
};

TEST_F(ThroughSelection, WithoutSelectionRowsAndColumnsKeepTheMaskByte) {
    std::vector<UInt32> v(4, 0xFF123456);
    pic_put_obey_frisket(c, 10, 148, 4, v.data(), nullptr);
    EXPECT_EQ(Get(c->pd, 10, 148), 0x00123456u);
    EXPECT_EQ(Get(c->pd, 10, 151), 0xFF123456u);
    // The incoming top byte 0x77 is dropped: column 151 keeps its own 0xFF and takes just the
    // three colour bytes.
    std::vector<UInt32> col(3, 0x77654321);
    pic_put_column_obey_frisket(c, 20, 151, 3, col.data(), nullptr);
    EXPECT_EQ(Get(c->pd, 21, 151), 0xFF654321u);
}

TEST_F(ThroughSelection, CanvasWritesOnlyWhereSelected) {
    c->selection_flags[kSelDrawModeOn] = 1;
    std::vector<UInt32> v(4, 0x00FFFFFF);
    pic_put_obey_frisket(c, 10, 148, 4, v.data(), nullptr);
    EXPECT_EQ(Get(c->pd, 10, 148), 0x00FFFFFFu);  // selected: the new colour
    EXPECT_EQ(Get(c->pd, 10, 151), 0xFF0000AAu);  // not selected: the old pixel
    const UInt32 soft = Get(c->pd, 10, 150);
    EXPECT_EQ(soft >> 24, 0x80u);
    // Half coverage puts blue between the old 0xAA and the new 0xFF. The open range leaves the
    // exact rounding free.
    EXPECT_GT(soft & 0xFF, 0xAAu);
    EXPECT_LT(soft & 0xFF, 0xFFu);
    // A saved row given by the caller is what comes back.
    std::vector<UInt32> saved(2, 0xFF010203), w(2, 0x00FFFFFF);
    // Columns 200 and 201 are unselected, so the result reveals where old pixels come from: the
    // saved row, not the 0xFF0000AA in the plane.
    pic_put_obey_frisket(c, 11, 200, 2, w.data(), saved.data());
    EXPECT_EQ(Get(c->pd, 11, 200), 0xFF010203u);
}

TEST_F(ThroughSelection, LayerReadsTheSelectionAtItsOffset) {
    c->selection_flags[kSelDrawModeOn] = 1;
    layer* l = make_picture_scrap(50, 50, 0x00000000);
    l->origin_h = 140;  // layer column 10 lies over canvas column 150
    l->origin_v = 30;
    c->AppendChild(l);
    std::vector<UInt32> v(20, 0x00FF0000);
    pic_put_obey_frisket(l, 5, 0, 20, v.data(), nullptr);
    // Layer column 9 lies over canvas column 149, the last selected one; column 11 lies over 151
    // and keeps its old zero.
    EXPECT_EQ(Get(l->pd, 5, 9), 0x00FF0000u);
    EXPECT_EQ(Get(l->pd, 5, 11), 0x00000000u);
    std::vector<UInt32> col(5, 0x00FF0000);
    pic_put_column_obey_frisket(l, 0, 12, 5, col.data(), nullptr);
    EXPECT_EQ(Get(l->pd, 2, 12), 0x00000000u);
    std::vector<UInt32> col2(5, 0x00FF0000);
    pic_put_column_obey_frisket(l, 0, 8, 5, col2.data(), nullptr);
    EXPECT_EQ(Get(l->pd, 2, 8), 0x00FF0000u);
}

TEST_F(ThroughSelection, ScratchRowsGrowOnDemand) {
    ASSERT_TRUE(reallocate_ppof_buffer(4));
    // Both scratch rows share one block, the second starting right after the first's 4 pixels. The
    // 300-pixel write below has to enlarge it.
    EXPECT_EQ(ppof_buf2, ppof_buf + 4);
    c->selection_flags[kSelDrawModeOn] = 1;
    std::vector<UInt32> v(300, 0x00FFFFFF);
    pic_put_obey_frisket(c, 0, 0, 300, v.data(), nullptr);
    EXPECT_GE(ppof_pixel_cnt, 300);
    EXPECT_EQ(Get(c->pd, 0, 0), 0x00FFFFFFu);
    EXPECT_EQ(Get(c->pd, 0, 299), 0xFF0000AAu);
    EXPECT_FALSE(reallocate_ppof_buffer(0));
    EXPECT_EQ(ppof_buf, nullptr);
}

TEST_F(ThroughSelection, MaskRowRestoredFromTheCanvasWhenTheSelectionLimitsMasks) {
    layer* l = make_picture_scrap(20, 20, 0);
    // Layer columns 0 to 9 lie over canvas columns 145 to 154, so index 0 is selected and index 9
    // is not.
    l->origin_h = 145;
    c->AppendChild(l);
    std::vector<UInt32> v(10, 0x11111111), saved(10, 0x22222222);
    ASSERT_TRUE(restore_frisket_mask(l, 0, 0, 10, v.data(), saved.data(), true));
    EXPECT_EQ(v[9] >> 24, 0x22u);  // the saved top byte weights it and stays
    c->selection_flags[kSelSelectionActive] = 1;
    std::vector<UInt32> a(10, 0x11111111);
    ASSERT_TRUE(restore_frisket_mask(l, 0, 0, 10, a.data(), saved.data(), true));
    EXPECT_EQ(a[0], 0x11111111u);  // selected: new kept, all four bytes
    EXPECT_EQ(a[9], 0x22222222u);  // not selected: saved
    EXPECT_FALSE(restore_frisket_mask(nullptr, 0, 0, 10, a.data(), saved.data(), true));
}

TEST_F(ThroughSelection, WrittenThroughTheSelectionAndReadBackFromTheUndoCopy) {
    c->selection_flags[kSelDrawModeOn] = 1;
    ASSERT_TRUE(init_undo(c, false, 1, nullptr));
    undo_stack_entry* entry = newest_entry(&c->undo_queue);
    ASSERT_TRUE(c->pd->TouchTile(entry->ud, 0, 0));  // saved before its first change

    std::vector<UInt32> v(300, 0x00FFFFFF), before(300), now(300);
    pic_put_obey_frisket(c, 7, 0, 300, v.data(), nullptr);
    // Reads the row as it stood before the change, while RIP_pb_get below reads the present one.
    // Column 299 is unselected and so is the same in both.
    pb_get_xundo(c, 7, 0, 300, before.data());
    RIP_pb_get(c->pd, 7, 0, 300, now.data());
    EXPECT_EQ(now[0], 0x00FFFFFFu);
    EXPECT_EQ(before[0], 0x000000AAu);
    EXPECT_EQ(before[299], 0xFF0000AAu);
    dispose_undo_queue(&c->undo_queue);
    EXPECT_TRUE(emptyqueue(&c->undo_queue));
    dispose_undo_vector();
}

}  // namespace
