#include <cstring>

#include "LumivarRIPLib/Source/TileStoreFixture.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "editing/selection/ClipBoxes.h"
#include "editing/selection/MaskRestore.h"
#include "editing/selection/SelectionRecords.h"

namespace {

class SelectionRecords : public TileStoreTest {
protected:
    void SetUp() override {
        TileStoreTest::SetUp();
        DocumentServices s{};
        install_selection_document_services(s);
        s.get_index_string = [](unsigned char* out, short list, short item) {
            const char* text = list == 400 && item == 22 ? "Transparency" : "";
            out[0] = UInt8(std::strlen(text));
            std::memcpy(out + 1, text, out[0]);
        };
        install_document_services(&s);
    }
    void TearDown() override {
        install_document_services(nullptr);
        TileStoreTest::TearDown();
    }
};

TEST_F(SelectionRecords, NewDocumentGetsItsFirstMaskSelected) {
    canvas* c = make_picture(20, 20, "", 0, false);
    ASSERT_NE(c->selected_mask, nullptr);
    EXPECT_EQ(c->selected_mask->type, kMaskTransparency);
    EXPECT_EQ(std::string(c->selected_mask->name), "Transparency");
    EXPECT_EQ(countqueue(&c->mask_list), 1);
    dispose_picture(c);  // the entry goes with the document (leak-checked)
}

TEST_F(SelectionRecords, DocumentRecordsGoWithTheDocument) {
    canvas* c = make_picture(20, 20, "", 0, false);
    const BPoint corner{1 << 16, 2 << 16};
    frisket* path = make_polygon_frisket(&corner, 1);
    insqueue(c->friskets.previous, &path->link);
    long offset[2] = {240L << 16, -(10L << 16)};
    translate_frisket_queue(&c->friskets, offset);
    EXPECT_EQ(frisket_points(path)[1].x, 241 << 16);
    EXPECT_EQ(frisket_points(path)[0].y, -(8 << 16));
    layer* l = make_picture_scrap(5, 5, 0);
    l->mask = new layer_mask;
    c->AppendChild(l);
    layer_mask_cover_oversize(l, Rect{-5, -5, 30, 30}, false);
    EXPECT_EQ(l->mask->full_rect.bottom, 30);
    dispose_picture(c);
}

TEST_F(SelectionRecords, RevertLeavesOneFreshMaskAndNoSelection) {
    canvas* c = make_picture(20, 20, "", 0, false);
    canvas::main_buffer = c;
    new_mask(c, c, kMaskChannel,
             reinterpret_cast<const unsigned char*>("\x05"
                                                    "Alpha"),
             nullptr);
    c->selection_flags[kSelDrawModeOn] = 1;
    c->selection_flags[kSelSelectionActive] = 1;
    c->selection_state = 1;
    ASSERT_EQ(revert_picture(20, 20, true), c);
    EXPECT_EQ(c->selection_flags[kSelSelectionActive], 0);
    EXPECT_EQ(countqueue(&c->mask_list), 1);
    EXPECT_EQ(c->selection_flags[kSelDrawModeOn], 0);
    canvas::main_buffer = nullptr;
    dispose_picture(c);
}

TEST(ClipBoxes, SourceAndDestinationShrinkAlike) {
    int sx = 0, sy = 0, w = 20, h = 10, dx = -5, dy = 95;
    clip_boxes(&sx, &sy, &w, &h, &dx, &dy, 100, 100, 100, 100);
    EXPECT_EQ(sx, 5);
    EXPECT_EQ(w, 15);
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(h, 5);
    int a = 0, b = 0, ww = 5, hh = 5, c = 200, d = 0;
    clip_boxes(&a, &b, &ww, &hh, &c, &d, 100, 100, 100, 100);
    EXPECT_EQ(ww, 0);
}

TEST(MaskRestore, MaskByteDecidesNewOrSaved) {
    UInt32 v[3] = {0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF};
    const UInt32 saved[3] = {0x00000000, 0xFF000000, 0x80000000};
    mask_restore(v, saved, 3);
    EXPECT_EQ(v[0], 0x00FFFFFFu);
    EXPECT_EQ(v[1], 0xFF000000u);
    EXPECT_EQ(v[2] >> 24, 0x80u);
    EXPECT_EQ(v[2] & 0xFF, 0x7Fu);
}

}  // namespace
