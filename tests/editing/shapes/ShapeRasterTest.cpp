#include "editing/shapes/ShapeRaster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "LumivarRIPLib/Source/Tiles/TileGeometry.h"
#include "document/compositing/Composite.h"
#include "document/compositing/CompositeServices.h"
#include "document/compositing/TestLayers.h"
#include "document/undo/UndoChanges.h"
#include "document/undo/UndoFixture.h"
#include "document/undo/UndoPerform.h"
#include "editing/selection/FrisketRender.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/shapes/ShapeMaker.h"
#include "editing/shapes/ShapeSelection.h"
#include "editing/shapes/ShapeWalker.h"

namespace {

using namespace shape_maker;

constexpr UInt32 kColour = 0x00336699;

// A filled shape in kColour at full opacity, normal method, its bounds made.
shape* Filled(shape* s, UInt32 flags = 0) {
    s->flags |= kShapeFilled | flags;
    s->fill_color = kColour;
    s->fill_opacity = 0xFFFF;
    shape_bounds(s);
    return s;
}

shape* Stroked(shape* s, double width) {
    s->flags |= kShapeStroked;
    s->stroke_color = 0x00AA0000;
    s->stroke_opacity = 0xFFFF;
    s->fill_opacity = 0xFFFF;
    s->stroke_width = Fixed(width * 65536);
    s->miter_limit = 4 << 16;
    shape_bounds(s);
    return s;
}

class ShapeRaster : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(init_render_shape()); }
    struct Buffer {
        short w, h;
        std::vector<UInt32> px;
        Buffer(short width, short height, UInt32 fill) : w(width), h(height), px(size_t(width * height), fill) {}
        UInt32& at(int x, int y) { return px[size_t(y * w + x)]; }
        Rect all() const { return Rect{0, 0, h, w}; }
        UInt32 t(int x, int y) { return at(x, y) >> 24; }
    };
    static void Draw(shape* s, Buffer& b, bool stroke, bool replace, bool mask_only) {
        render_shape(s, b.all(), 1, b.px.data(), b.w, b.h, b.all(), stroke, replace, mask_only);
    }
};

// Transparency from the hand-worked share of each pixel a rectangle at quarter and half pixel
// offsets covers: 255 - (coverage × 65536 >> 8).
TEST_F(ShapeRaster, CoverageIsTheExactAreaInReplaceAndMaskOnlyModes) {
    shape* s = Filled(Polygon({{1.25, 1.5}, {4.75, 1.5}, {4.75, 3.5}, {1.25, 3.5}}));
    Buffer b(6, 5, 0x00FFFFFF);
    Draw(s, b, false, true, false);
    EXPECT_EQ(b.at(2, 2), kColour);       // wholly inside
    EXPECT_NEAR(b.t(1, 1), 159, 1);       // 0.75 × 0.5
    EXPECT_NEAR(b.t(2, 1), 127, 1);       // 1 × 0.5
    EXPECT_NEAR(b.t(1, 2), 63, 1);        // 0.75 × 1
    EXPECT_NEAR(b.t(4, 3), 159, 1);       // 0.75 × 0.5 at the far corner
    EXPECT_EQ(b.at(0, 0), 0x00FFFFFFu);  // beyond its bounds

    // Whole-pixel edges cover their pixels fully, the first row and column included.
    shape* whole = Filled(Polygon({{1, 1}, {1, 4}, {5, 4}, {5, 1}}));
    Buffer w(6, 5, 0x00FFFFFF);
    Draw(whole, w, false, true, false);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(w.at(x, y), x >= 1 && x < 5 && y >= 1 && y < 4 ? kColour : 0x00FFFFFFu) << x << "," << y;
    dispose_cruiser(whole);

    Buffer m(6, 5, 0xC8123456);  // transparency 200
    Draw(s, m, false, false, true);
    EXPECT_EQ(m.at(2, 2), 0x00123456u);  // full coverage clears it, colour kept
    EXPECT_NEAR(m.t(2, 1), 127, 1);
    EXPECT_NEAR(m.t(1, 1), 159, 1);
    EXPECT_EQ(m.at(0, 0), 0xC8123456u);  // lowered only
    dispose_cruiser(s);
}

// Every sub-path goes into one conversion: an inner square running the same way as the outer
// fills under the winding rule and is a hole under even-odd.
TEST_F(ShapeRaster, CompoundMembersFollowTheFillRule) {
    for (bool even_odd : {false, true}) {
        shape* s = WithMember(Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}),
                              Polygon({{3, 3}, {7, 3}, {7, 7}, {3, 7}}));
        Filled(s, even_odd ? kShapeEvenOdd : 0);
        Buffer b(10, 10, 0);
        Draw(s, b, false, true, false);
        EXPECT_EQ(b.t(1, 5), 0u) << even_odd;
        EXPECT_EQ(b.t(5, 5), even_odd ? 255u : 0u) << even_odd;
        dispose_cruiser(s);
    }
}

TEST_F(ShapeRaster, StrokesCoverTheirBandAndNothingIsDrawnAtFillOpacityZero) {
    shape* s = Stroked(Filled(Polygon({{2, 2}, {10, 2}, {10, 10}, {2, 10}})), 2);
    Buffer b(12, 12, 0xFF000000);
    Draw(s, b, true, true, false);
    EXPECT_EQ(b.at(1, 5), 0x00AA0000u);  // the band runs from 1 to 3
    EXPECT_EQ(b.at(2, 5), 0x00AA0000u);
    EXPECT_EQ(b.t(0, 5), 255u);
    EXPECT_EQ(b.t(3, 5), 255u);
    EXPECT_EQ(b.t(6, 6), 255u);
    EXPECT_EQ(b.at(1, 1), 0x00AA0000u);  // the mitred corner
    EXPECT_EQ(b.t(0, 0), 255u);

    // The same square running the other way round draws the same pixels, fill and stroke.
    shape* other = Stroked(Filled(Polygon({{2, 2}, {2, 10}, {10, 10}, {10, 2}})), 2);
    for (bool stroke : {false, true}) {
        Buffer one(12, 12, 0xFF000000), two(12, 12, 0xFF000000);
        Draw(s, one, stroke, true, false);
        Draw(other, two, stroke, true, false);
        EXPECT_EQ(one.px, two.px) << stroke;
    }
    dispose_cruiser(other);

    s->fill_opacity = 0;
    Buffer none(12, 12, 0x01020304);
    Draw(s, none, true, true, false);
    Draw(s, none, false, false, false);
    for (UInt32 p : none.px) ASSERT_EQ(p, 0x01020304u);
    dispose_cruiser(s);
}

// Curves are flattened to the converter: the oval's area matches pi r^2, and a band of rows
// drawn alone (the segments wholly outside it passed by) matches the same rows drawn whole.
TEST_F(ShapeRaster, CurvesFillTheirAreaAndBandsMatchTheWhole) {
    shape* s = Filled(Oval(20.3, 19.6, 15, 15));
    Buffer whole(40, 40, 0xFF000000);
    Draw(s, whole, false, true, false);
    double area = 0;
    for (UInt32 p : whole.px) area += (255 - (p >> 24)) / 255.0;
    EXPECT_NEAR(area, 3.14159265 * 225, 1.5);

    Buffer band(40, 40, 0xFF000000);
    const Rect rows{3, 0, 6, 40};
    render_shape(s, rows, 1, band.px.data(), 40, 40, rows, false, true, false);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(band.at(x, y), y >= 3 && y < 6 ? whole.at(x, y) : 0xFF000000u) << x << "," << y;
    dispose_cruiser(s);
}

// Spans wider than the line buffer composite in strips, through composite_flat_color (method
// 0) and through the float-combine procedure (screen, method 12).
TEST_F(ShapeRaster, ShapesWiderThanTheLineBufferRenderWhole) {
    for (UInt32 method : {0u, 12u}) {
        shape* s = Filled(Polygon({{0.5, 0}, {2999.5, 0}, {2999.5, 2}, {0.5, 2}}), method << 20);
        s->fill_color = 0x00FF0000;
        Buffer b(3000, 2, 0x00000000);
        Draw(s, b, false, false, false);
        for (int x : {1, 2047, 2048, 2100, 2998})
            EXPECT_EQ(b.at(x, 1), 0x00FF0000u) << method << " " << x;
        EXPECT_NEAR(double((b.at(2999, 0) >> 16) & 0xFF), 128, 2) << method;
        dispose_cruiser(s);
    }
}

TEST_F(ShapeRaster, TheWindowDrawsThroughItsTransformAndReductionScalesDown) {
    shape* s = Filled(Polygon({{1, 1}, {3, 1}, {3, 3}, {1, 3}}));
    COffsetAffine2D twice;
    twice.Init(2 << 16, 0, 0, 2 << 16, 0, 0, 0, 0);
    Buffer b(8, 8, 0x00FFFFFF);
    screen_render_shape(s, twice, b.px.data(), 8, 8, b.all(), false);
    EXPECT_EQ(b.at(2, 2), kColour);
    EXPECT_EQ(b.at(5, 5), kColour);
    EXPECT_EQ(b.at(1, 3), 0x00FFFFFFu);
    EXPECT_EQ(b.at(6, 3), 0x00FFFFFFu);

    Buffer half(4, 4, 0xFF000000);
    render_shape(s, Rect{0, 0, 8, 8}, 2, half.px.data(), 4, 4, half.all(), false, true, false);
    EXPECT_NEAR(half.t(0, 0), 191, 1);  // a quarter of the pixel
    EXPECT_EQ(half.t(2, 2), 255u);
    dispose_cruiser(s);
}

// The window replays a shape's kept coverage only while everything it was made from holds: each
// change below, made after the shape was drawn and kept, must draw what a fresh conversion
// draws, and differently from the drawing before it.
TEST_F(ShapeRaster, TheWindowsKeptCoverageGoesWithEveryChangeOfShapeOrView) {
    shape* s = WithMember(Stroked(Filled(Oval(20.3, 19.6, 14, 12)), 3),
                          Polygon({{14, 14}, {26, 14}, {26, 24}, {14, 24}}));
    // The window draws through the view moved by the clip's corner: the view moves back, so
    // that the clip lies inside the shape's bounds and the clipped area stays the same while
    // the stroke settings change.
    Rect clip{10, 10, 30, 32};
    COffsetAffine2D view;
    view.Init(0x10000, 0, 0, 0x10000, -10 << 16, -10 << 16, 0, 0);
    auto cp = [&](int i) -> control_point& { return shape_points(s)[i]; };
    auto draw = [&](bool fresh) {
        if (fresh) forget_screen_coverage();
        Buffer b(48, 48, 0x00FFFFFF);
        for (bool stroke : {false, true})
            screen_render_shape(s, view, b.px.data(), b.w, b.h, clip, stroke);
        return b.px;
    };
    const struct {
        const char* change;
        std::function<void()> make;
    } steps[] = {
        {"an anchor moved", [&] { cp(2).anchor.x += 6 << 16; }},
        {"a handle moved", [&] { cp(2).c1.x -= 5 << 16; }},
        {"the stroke width", [&] { s->stroke_width += 2 << 16; }},
        {"the miter limit", [&] { s->miter_limit = 1 << 16; }},
        {"the join", [&] { s->join_cap = 0x10; }},
        {"the fill rule", [&] { s->flags |= kShapeEvenOdd; }},
        {"the outline opened", [&] { s->flags |= kShapeOpen; }},
        {"a member's point", [&] { shape_points(member_shape(s->members.next))[2].anchor.x += 4 << 16; }},
        {"the view's scale", [&] { view.Init(0x14000, 0, 0, 0x14000, 0, 0, 0, 0); }},
        {"the view moved a part of a pixel", [&] { view.Translate(CFixedVector2(0x4000, 0x8000)); }},
        {"the view turned", [&] { view.Init(0xF000, 0x3000, -0x3000, 0xF000, 8 << 16, 0, 0, 0); }},
        {"the clip", [&] { clip = Rect{0, 0, 48, 48}; }},
    };
    std::vector<UInt32> before = draw(true);
    EXPECT_EQ(draw(false), before) << "replayed unchanged";
    for (const auto& step : steps) {
        step.make();
        shape_bounds(s);
        const std::vector<UInt32> kept = draw(false), fresh = draw(true);
        EXPECT_EQ(kept, fresh) << step.change;
        EXPECT_NE(fresh, before) << step.change;
        EXPECT_EQ(draw(false), fresh) << step.change << ", replayed";
        before = fresh;
    }
    dispose_cruiser(s);
}

class ShapeLayers : public CompositeDocumentTest {
protected:
    void SetUp() override {
        CompositeDocumentTest::SetUp();
        ASSERT_TRUE(init_render_shape());
        doc = Current(600, 600, 0x00FFFFFF);
    }
};

// A filled and stroked shape across the corner of four tiles becomes two layers holding the
// colour everywhere, visible only where the shape covers; the tiles away from it stay unmade.
TEST_F(ShapeLayers, FillAndStrokeBecomeLayersTileByTile) {
    shape* s = Stroked(Filled(Polygon({{180, 180}, {200, 180}, {200, 200}, {180, 200}})), 2);
    s->flags |= (5u << 20) | (7u << 26);
    s->name.FromCPtr("Shape 1");
    layer *fill = nullptr, *stroke = nullptr;
    ASSERT_TRUE(rasterize_shape_into_floaters(s, &fill, &stroke));
    ASSERT_NE(fill, nullptr);
    ASSERT_NE(stroke, nullptr);
    auto at = [](layer* l, int x, int y) { return Get(l->pd, y - l->origin_v, x - l->origin_h); };
    EXPECT_EQ(at(fill, 190, 190), kColour);
    EXPECT_EQ(at(fill, 181, 199), kColour);
    EXPECT_EQ(at(fill, 179, 190), 0xFF000000 | kColour);
    EXPECT_EQ(at(stroke, 179, 190), 0x00AA0000u);
    EXPECT_EQ(at(stroke, 190, 190) >> 24, 0xFFu);
    EXPECT_EQ(fill->composite_method, 5);
    EXPECT_EQ(stroke->composite_method, 7);
    EXPECT_EQ(std::string(fill->name), "Shape 1");
    EXPECT_EQ(fill->opacity, 0xFFFF);
    // The top bytes are the layers' transparency, so nothing shows outside the shape.
    EXPECT_EQ(fill->layer_flags[kLayerOwnMaskUsed], 1);
    EXPECT_EQ(stroke->layer_flags[kLayerOwnMaskUsed], 1);
    EXPECT_EQ(countqueue(&fill->friskets), 1);
    EXPECT_EQ(countqueue(&stroke->friskets), 1);
    // The layer's paths are in its own coordinates.
    const Bounds& pb = frisket_of(fill->friskets.next)->bounds;
    EXPECT_EQ(pb.min_x, (180 - fill->origin_h) << 16);
    EXPECT_EQ(pb.min_y, (180 - fill->origin_v) << 16);

    IPictureDatabase* db = fill->pd;
    const int across = db->GetXTiles();
    auto made = [&](int x, int y) {
        const int col = (x - fill->origin_h) / kTileSize, row = (y - fill->origin_v) / kTileSize;
        return !db->GetTileControl(row * across + col)->IsConstant();
    };
    EXPECT_TRUE(made(180, 180));
    EXPECT_TRUE(made(199, 199));
    EXPECT_FALSE(made(500, 500));
    EXPECT_FALSE(made(0, 500));
    for (layer* l : {fill, stroke}) {
        free_frisket_queue(&l->friskets);
        dispose_picture_scrap(l);
    }

    // Nothing to make: neither filled nor stroked with a width, or a single point.
    s->flags &= ~kShapeFilled;
    s->stroke_width = 0;
    EXPECT_FALSE(rasterize_shape_into_floaters(s, &fill, &stroke));
    EXPECT_EQ(fill, nullptr);
    EXPECT_EQ(stroke, nullptr);
    dispose_cruiser(s);
    shape* dot = Filled(Polygon({{5, 5}}));
    EXPECT_FALSE(rasterize_shape_into_floaters(dot, &fill, &stroke));
    dispose_cruiser(dot);
}

// Installed as the compositor's entries, a shape layer shows in composited reads.
TEST_F(ShapeLayers, CompositedReadsShowShapeLayers) {
    CompositeServices services{};
    install_shape_composite_services(services);
    install_composite_services(&services);
    shape* s = Stroked(Filled(Polygon({{10, 10}, {3000, 10}, {3000, 20}, {10, 20}})), 2);
    doc->AppendChild(s);
    std::vector<UInt32> row(600);
    pb_get_composited(doc, 15, 0, 600, row.data(), false, false, false);
    EXPECT_EQ(row[5] & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(row[9] & 0xFFFFFF, 0xAA0000u);  // the stroke
    EXPECT_EQ(row[300] & 0xFFFFFF, kColour);
    EXPECT_EQ(row[599] & 0xFFFFFF, kColour);
}

class ShapeConversions : public UndoTest {
protected:
    void SetUp() override {
        UndoTest::SetUp();
        // Layers free their selection paths through the selection's services.
        DocumentServices services{};
        install_selection_document_services(services);
        install_document_services(&services);
        ASSERT_TRUE(init_render_shape());
        doc = Doc(300, 300, 0x00FFFFFF);
    }
    void TearDown() override {
        if (doc->friskets.next) free_frisket_queue(&doc->friskets);
        UndoTest::TearDown();
    }
    cruiser* At(int i) {
        queue* q = doc->children.next;
        while (i-- > 0 && q != &doc->children) q = q->next;
        return q == &doc->children ? nullptr : cruiser::FromLink(q);
    }
    canvas* doc = nullptr;
};

// The shape gives way to one layer of its fill with its stroke laid above, named after it and
// in its place; undo brings the shape back.
TEST_F(ShapeConversions, AShapeBecomesOneImageLayerWithUndo) {
    layer* below = Layer(doc, 300, 300, 0xFF000000);
    shape* s = Stroked(Filled(Polygon({{40, 40}, {80, 40}, {80, 80}, {40, 80}})), 2);
    s->name = TKVStringUTF8("Outline");
    s->selected = 1;
    doc->AppendChild(s);
    layer* above = Layer(doc, 300, 300, 0xFF000000);
    ASSERT_NE(s->CreateLMCache(), nullptr);
    ASSERT_TRUE(init_operations_undo(1, doc));
    ASSERT_TRUE(shape_to_floater(s));
    done_with_undo();
    // The shape kept for undo holds no rendering of itself: the layer took its place.
    EXPECT_EQ(s->GetCachedPicture(), nullptr);
    ASSERT_EQ(countqueue(&doc->children), 3);
    EXPECT_EQ(At(0), below);
    auto* merged = static_cast<layer*>(At(1));
    EXPECT_EQ(At(2), above);
    ASSERT_EQ(merged->kind, kCruiserPicture);
    EXPECT_EQ(std::string(merged->name.StrGet()), "Outline");
    EXPECT_EQ(doc->floating_picture, merged);
    auto at = [&](int v, int h) { return Get(merged->pd, v - merged->origin_v, h - merged->origin_h); };
    EXPECT_EQ(at(60, 60), kColour);  // the fill inside
    // The stroke over the edge, laid above the fill (within the combine's rounding).
    for (int h : {39, 40}) {
        EXPECT_EQ(at(60, h) >> 24, 0u) << h;
        EXPECT_NEAR(int(at(60, h) >> 16 & 0xFF), 0xAA, 2) << h;
        EXPECT_LE(int(at(60, h) & 0xFFFF), 2) << h;
    }
    EXPECT_EQ(at(60, 41), kColour);
    EXPECT_EQ(at(60, 30) >> 24, 255u);  // clear outside
    EXPECT_EQ(countqueue(&doc->undo_queue), 1);
    undo(false);
    ASSERT_EQ(countqueue(&doc->children), 3);
    EXPECT_EQ(At(1), s);
    redo();
    EXPECT_EQ(countqueue(&doc->children), 3);
    EXPECT_EQ(At(1)->kind, kCruiserPicture);

    shape* bare = Polygon({{5, 5}, {9, 5}, {9, 9}});
    doc->AppendChild(bare);
    EXPECT_FALSE(shape_to_floater(bare));  // neither filled nor stroked
    EXPECT_EQ(countqueue(&doc->children), 4);
}

// A shape made the selection leaves the stack for undo to bring back.
TEST_F(ShapeConversions, AShapeTurnedIntoTheSelectionComesBackWithUndo) {
    shape* s = Filled(Polygon({{10, 10}, {30, 10}, {30, 30}, {10, 30}}));
    doc->AppendChild(s);
    ASSERT_TRUE(init_operations_undo(1, doc));
    ASSERT_TRUE(shape_to_selection(doc, s, 0, true, false));
    done_with_undo();
    EXPECT_EQ(countqueue(&doc->children), 0);
    EXPECT_EQ(Get(doc->pd, 20, 20) >> 24, 0u);  // selected
    undo(false);
    ASSERT_EQ(countqueue(&doc->children), 1);
    EXPECT_EQ(At(0), s);
}

TEST(ShapeFrisket, TheStrokeOutlineBecomesASelectionPath) {
    shape* s = Stroked(Polygon({{2, 2}, {10, 2}, {10, 10}, {2, 10}}), 2);
    frisket* f = shape_to_frisket(s, true);
    ASSERT_NE(f, nullptr);
    long inside_band[2] = {long(1.5 * 65536), long(5 * 65536)};
    long in_middle[2] = {long(6 * 65536), long(6 * 65536)};
    EXPECT_TRUE(pt_in_frisket(inside_band, f));
    EXPECT_FALSE(pt_in_frisket(in_middle, f));
    EXPECT_NEAR(f->bounds.min_x, 1 << 16, 2);
    freefrisket(f);
    dispose_cruiser(s);
}

}  // namespace
