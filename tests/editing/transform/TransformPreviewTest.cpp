// The transform preview: lifting the pixels, showing them in a private picture above the
// target, and every way out of a pending transform, which commits or puts them back.
#include <gtest/gtest.h>

#include "document/DocumentFixture.h"
#include "document/compositing/TestLayers.h"
#include "document/layers/Cruiser.h"
#include "LumivarRIPLib/Source/Mip/MipResampling.h"
#include "editing/resample/DocumentPictureAccess.h"
#include "editing/resample/ResampleKernels.h"
#include "editing/transform/Distortion.h"
#include "editing/transform/TransformHandles.h"
#include "editing/transform/TransformPreview.h"

namespace {

constexpr Fixed kFull = 65536;

class TransformPreview : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        InstallMipServices();
        ASSERT_TRUE(init_cubic_tables());
        doc = Current(60, 80, 0x00C0C0C0u);
        ASSERT_TRUE(doc);
        doc->paper_color = 0x00FFFFFFu;
    }
    void TearDown() override {
        dispose_picture(doc);
        RIP_SetPictureAccess(nullptr);
        RIP_SetMipResampling(MipResampling{nullptr, nullptr, nullptr});
        picture::destroy_mip = nullptr;
        DocumentTest::TearDown();
    }
    // An opaque layer over the whole document, every pixel its own, made current.
    layer* PatternLayer() {
        layer* l = add_test_layer(doc, 0, 0, 0xFFFF, Rect{0, 0, 60, 80});
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 80; ++x) Put(l->pd, y, x, Value(x, y));
        doc->floating_picture = l;
        return l;
    }
    static UInt32 Value(int x, int y) { return UInt32(x * 3 + 1) | UInt32(y * 4 + 2) << 8; }
    int Children() { return countqueue(&doc->children); }

    canvas* doc = nullptr;
    const Rect bounds{10, 20, 30, 50};
};

TEST_F(TransformPreview, CancellingAndDestroyingPutTheLiftedPixelsBack) {
    layer* l = PatternLayer();
    const int before = Children();
    for (bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "cancelled");
        CHandles h;
        h.Init(bounds);
        {
            CPreview p(h);
            ASSERT_TRUE(p.Init(doc, kFull, bounds));
            EXPECT_TRUE(p.IsPending());
            EXPECT_EQ(Children(), before + 1) << "the preview is shown in the document";
            EXPECT_EQ(Get(l->pd, 15, 25), 0xFF000000u) << "lifted out of the layer";
            EXPECT_EQ(Get(l->pd, 9, 25), Value(25, 9)) << "outside the bounds untouched";
            EXPECT_EQ(Get(p.PreviewPicture()->pd, 15, 25), Value(25, 15));
            h.MoveTo(CHandles::CNode(45, 30));
            p.Draw();
            EXPECT_EQ(Get(p.PreviewPicture()->pd, 15 + 10, 25 + 10), Value(25, 15));
            EXPECT_EQ(Get(p.PreviewPicture()->pd, 12, 22), 0xFF000000u) << "the old place erased";
            if (!destroy) p.Cancel();
        }
        EXPECT_EQ(Children(), before);
        for (int y = 0; y < 60; y += 3)
            for (int x = 0; x < 80; x += 3) ASSERT_EQ(Get(l->pd, y, x), Value(x, y));
    }
}

TEST_F(TransformPreview, CommittingAMoveCarriesThePixelsWithoutSmoothing) {
    layer* l = PatternLayer();
    const int before = Children();
    CHandles h;
    h.Init(bounds);
    CPreview p(h);
    ASSERT_TRUE(p.Init(doc, kFull, bounds));
    h.MoveTo(CHandles::CNode(45, 30));  // 10 right and down
    p.Draw();
    p.Commit();
    EXPECT_FALSE(p.IsPending());
    EXPECT_EQ(Children(), before);
    for (int y = 10; y < 30; ++y)
        for (int x = 20; x < 50; ++x) {
            UInt32 want = Value(x, y);
            AlphaBlend(&want, 0xFF000000u);
            ASSERT_EQ(Get(l->pd, y + 10, x + 10), want) << x << ", " << y;
        }
    EXPECT_EQ(Get(l->pd, 12, 22), 0xFF000000u) << "the place left behind is cleared";
    EXPECT_EQ(Get(l->pd, 5, 5), Value(5, 5));

    // A scaled commit is smoothed: its inside stays opaque and close to the source's colours.
    const Rect area{30, 10, 50, 30};
    h.Init(area);
    ASSERT_TRUE(p.Init(doc, kFull, area));
    for (CHandles::CNode& c : h.corners) c.Scale(h.centre, CHandles::CNode(1.5, 1.5));
    p.NoteTransformed();
    p.Commit();
    const UInt32 mid = Get(l->pd, 40, 20);
    EXPECT_EQ(mid >> 24, 0u);
    EXPECT_NEAR(double(mid & 0xFF), double(Value(20, 40) & 0xFF), 6);
    EXPECT_NEAR(double((mid >> 8) & 0xFF), double((Value(20, 40) >> 8) & 0xFF), 8);
}

TEST_F(TransformPreview, DuplicateModeLeavesTheSourceAndTheZoomSetsTheCells) {
    layer* l = PatternLayer();
    CHandles h;
    h.Init(bounds);
    CPreview p(h);
    p.SetDuplicateMode(true);
    ASSERT_TRUE(p.Init(doc, kFull / 4, bounds));
    EXPECT_EQ(p.CellSize(), 4);
    EXPECT_EQ(Get(l->pd, 15, 25), Value(25, 15));
    p.Cancel();
    EXPECT_EQ(Get(l->pd, 15, 25), Value(25, 15));
    CPreview q(h);
    ASSERT_TRUE(q.Init(doc, kFull * 2, bounds));
    EXPECT_EQ(q.CellSize(), 1);
}

TEST_F(TransformPreview, TheCanvasComesBackUnselectedAndASelectionLimitsTheLifting) {
    // No layer: the document itself; cancelling gives its colours with the top byte 255.
    for (int x = 0; x < 80; ++x) Put(doc->pd, 15, x, Value(x, 15));
    CHandles h;
    h.Init(bounds);
    {
        CPreview p(h);
        ASSERT_TRUE(p.Init(doc, kFull, bounds));
        EXPECT_EQ(Get(doc->pd, 15, 25), doc->paper_color);
        p.Cancel();
    }
    EXPECT_EQ(Get(doc->pd, 15, 25), Value(25, 15) | 0xFF000000u);

    // A selection of the left half of the bounds: only that part of a layer is lifted.
    layer* l = PatternLayer();
    doc->selection_flags[kSelSelectionActive] = 1;
    doc->selection_flags[kSelMaskWithoutPaths] = 1;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x) Put(doc->pd, y, x, x < 35 ? 0x00808080u : 0xFF808080u);
    CPreview p(h);
    ASSERT_TRUE(p.Init(doc, kFull, bounds));
    EXPECT_EQ(Get(l->pd, 15, 25) >> 24, 255u) << "a selected pixel is cleared";
    EXPECT_EQ(Get(l->pd, 15, 40), Value(40, 15)) << "an unselected one stays";
    p.Cancel();
    EXPECT_EQ(Get(l->pd, 15, 25), Value(25, 15));
    doc->selection_flags[kSelSelectionActive] = 0;
}

TEST(TransformPreviewRows, ReadsOutsideADatabaseGiveZeros) {
    UInt32 buffer[4] = {1, 2, 3, 4};
    CPreview::getPixels(nullptr, -1, 0, 4, buffer);
    for (UInt32 v : buffer) EXPECT_EQ(v, 0u);
}

}  // namespace
