// The transform preview: lifting the pixels, showing them in a private picture above the
// target, and every way out of a pending transform, which commits or puts them back.
#include <gtest/gtest.h>

#include <omp.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "document/DocumentFixture.h"
#include "document/compositing/TestLayers.h"
#include "document/layers/Cruiser.h"
#include "LumivarRIPLib/Source/Mip/MipResampling.h"
#include "editing/resample/DocumentPictureAccess.h"
#include "editing/resample/ResampleKernels.h"
#include "editing/transform/Distortion.h"
#include "editing/transform/TransformHandles.h"
#include "editing/transform/TransformPreview.h"
#include "platform/frameworks/ZoziruvaLighting.h"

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
    // A transform of area scaled about its centre, its corners then moved by bend, committed;
    // in the tool's order (drawn, put back for the undo record, then committed) when asked.
    void CommitBent(const Rect& area, CHandles::CNode scale,
                    const std::function<void(CHandles::CNode*)>& bend, bool tool_order) {
        CHandles h;
        h.Init(area);
        CPreview p(h);
        ASSERT_TRUE(p.Init(doc, kFull, area));
        for (CHandles::CNode& c : h.corners) c.Scale(h.centre, scale);
        bend(h.corners);
        p.NoteTransformed();
        if (tool_order) {
            p.Draw();
            p.Erase(false);
            p.Restore(false);
        }
        p.Commit(tool_order);
    }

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

// Every pixel of a smoothed commit, hashed: a turned and scaled commit of a layer whose pixels
// are partly transparent, across the document's edge, without and with a selection, through
// the tool's own order (put back for the undo record, then committed).
TEST_F(TransformPreview, ASmoothedCommitsPixelsAreThoseItAlwaysMade) {
    const UInt64 expected[2] = {0x621d2ebbb06af139ull, 0xfdaf4f8cb7799a3cull};
    for (bool selected : {false, true}) {
        SCOPED_TRACE(selected ? "selected" : "whole");
        layer* l = PatternLayer();
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 80; ++x)
                if ((x * 7 + y * 3) % 5 == 0) Put(l->pd, y, x, Value(x, y) | UInt32((x * 13) & 0xFF) << 24);
        doc->selection_flags[kSelSelectionActive] = selected ? 1 : 0;
        doc->selection_flags[kSelMaskWithoutPaths] = selected ? 1 : 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 80; ++x)
                Put(doc->pd, y, x, !selected || (x + y) % 9 ? 0x00808080u : 0xFF808080u);
        CommitBent(Rect{5, 8, 52, 70}, CHandles::CNode(1.3, 0.8),
                   [](CHandles::CNode* c) { c[1].x += 9, c[2].y += 6; }, true);
        UInt64 hash = 0xcbf29ce484222325ull;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 80; ++x) hash = (hash ^ Get(l->pd, y, x)) * 0x100000001b3ull;
        EXPECT_EQ(hash, expected[selected]);
    }
    doc->selection_flags[kSelSelectionActive] = 0;
}

// The smoothing of a commit taller than two tile rows shares its rows among workers: what it
// makes is what one thread makes.
TEST_F(TransformPreview, ASmoothedCommitOnManyThreadsIsTheOneOnOne) {
    dispose_picture(doc);
    doc = Current(520, 300, 0x00C0C0C0u);
    doc->paper_color = 0x00FFFFFFu;
    const int threads = omp_get_max_threads();
    std::vector<UInt32> made[2];
    for (int k = 0; k < 2; ++k) {
        omp_set_num_threads(k == 0 ? 1 : std::max(threads, 4));
        layer* l = add_test_layer(doc, 0, 0, 0xFFFF, Rect{0, 0, 520, 300});
        UInt32 seed = 3;
        scatter(l->pd, Rect{0, 0, 520, 300}, seed);
        doc->floating_picture = l;
        CommitBent(Rect{20, 10, 500, 280}, CHandles::CNode(0.9, 1.05),
                   [](CHandles::CNode* c) { c[3].x += 7; }, false);
        for (int y = 0; y < 520; ++y)
            for (int x = 0; x < 300; ++x) made[k].push_back(Get(l->pd, y, x));
    }
    omp_set_num_threads(threads);
    EXPECT_EQ(made[0], made[1]);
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

// Zoomed out, a frame over several tile rows clears all that the frame before drew: after two
// outlines the view shows what one drawing of the second alone gives.
TEST_F(TransformPreview, AZoomedOutFrameLeavesNothingOfTheOneBefore) {
    dispose_picture(doc);
    doc = Current(600, 90, 0x00C0C0C0u);
    ASSERT_TRUE(doc);
    layer* l = add_test_layer(doc, 0, 0, 0xFFFF, Rect{0, 0, 600, 90});
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 90; ++x) Put(l->pd, y, x, Value(x, y % 60));
    doc->floating_picture = l;
    const Rect area{0, 0, 600, 90};
    auto shown = [&](const std::vector<CHandles::CNode>& second, bool first) {
        CHandles h;
        h.Init(area);
        CPreview p(h);
        EXPECT_TRUE(p.Init(doc, kFull / 4, area));
        EXPECT_FALSE(p.ViewScaleBlocks()) << "the lifted pixels show as they are until drawn";
        if (first) {
            // Enlarged down and right over every tile row, its far corner just past a block.
            h.corners[1] = CHandles::CNode(150, 4);
            h.corners[2] = CHandles::CNode(160.9, 680.9);
            h.corners[3] = CHandles::CNode(2, 650);
            p.Draw();
        }
        for (int i = 0; i < 4; ++i) h.corners[i] = second[size_t(i)];
        p.Draw();
        // What the view shows: the frame's blocks, one pixel for each 4 x 4 of the document;
        // the full-resolution picture is clear once they are drawn.
        std::vector<UInt32> px;
        IPictureDatabase* blocks = p.ViewScaleBlocks();
        EXPECT_TRUE(blocks);
        if (!blocks) return px;
        IPictureDatabase* db = p.PreviewPicture()->pd;
        std::vector<UInt32> row(200), quarter(50);
        for (short y = 0; y < 700; ++y) {
            db->pb_get(y, 0, 200, row.data());
            EXPECT_EQ(std::count(row.begin(), row.end(), 0xFF000000u), 200) << "row " << y;
            blocks->pb_get(short(y / 4), 0, 50, quarter.data());
            for (int x = 0; x < 200; ++x) px.push_back(quarter[size_t(x / 4)]);
        }
        p.Cancel();
        EXPECT_FALSE(p.ViewScaleBlocks());
        return px;
    };
    const std::vector<CHandles::CNode> moved = {{30, 20}, {100, 30}, {95, 400}, {25, 380}};
    const std::vector<UInt32> alone = shown(moved, false);
    EXPECT_TRUE(shown(moved, true) == alone);
    EXPECT_GT(std::count_if(alone.begin(), alone.end(), [](UInt32 v) { return v != 0xFF000000u; }), 5000);
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 90; ++x)
            ASSERT_EQ(Get(l->pd, y, x), Value(x, y % 60)) << "put back at " << x << ", " << y;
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

// A selection scaled down on a Canvas with impasto: the hole it leaves, and whatever the
// transform leaves unpainted in it, is at the flat height the Canvas's own depth plane starts at
// (a pit there lit a line along its top and right edges in the screen and the saved files),
// and the depth around the hole is as it was.
TEST_F(TransformPreview, ASelectionLiftedOffAnImpastoCanvasLeavesItsHoleFlat) {
    DocumentServices s{};
    s.create_impasto_db = [](picture* p) {
        picture_database::new_database(p->dd, p, p->width, p->height, Zoziruva::kFlatHeight, 0, false, 0, 0);
        return p->dd.valid();
    };
    install_document_services(&s);
    ASSERT_TRUE(s.create_impasto_db(doc));
    constexpr UInt32 kRaised = 0x0A0000u;
    for (int x = 0; x < 80; ++x) Put(doc->dd, 12, x, kRaised);
    doc->selection_flags[kSelSelectionActive] = 1;
    doc->selection_flags[kSelMaskWithoutPaths] = 1;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x) {
            const bool inside = y >= bounds.top && y < bounds.bottom && x >= bounds.left && x < bounds.right;
            Put(doc->pd, y, x, inside ? 0x00808080u : 0xFF808080u);
        }
    CommitBent(bounds, CHandles::CNode(0.5, 0.5), [](CHandles::CNode*) {}, true);
    doc->selection_flags[kSelSelectionActive] = 0;
    // The half-size picture lies in the middle quarter, with a pixel's slack for its edges.
    for (int y = bounds.top - 1; y <= bounds.bottom; ++y)
        for (int x = bounds.left - 1; x <= bounds.right; ++x) {
            const bool inside = y >= bounds.top && y < bounds.bottom && x >= bounds.left && x < bounds.right;
            if (inside && y >= 14 && y < 26 && x >= 26 && x < 44) continue;
            const UInt32 should = inside || y != 12 ? Zoziruva::kFlatHeight : kRaised;
            EXPECT_EQ(Get(doc->dd, y, x) & 0x00FFFFFFu, should) << x << ", " << y;
        }
}

TEST(TransformPreviewRows, ReadsOutsideADatabaseGiveZeros) {
    UInt32 buffer[4] = {1, 2, 3, 4};
    CPreview::getPixels(nullptr, -1, 0, 4, buffer);
    for (UInt32 v : buffer) EXPECT_EQ(v, 0u);
}

}  // namespace
