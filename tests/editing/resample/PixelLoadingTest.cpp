// Single-pixel reads and writes: the wrapped write, the plug-in, undo and wet reads, the
// document blended layer by layer (all of it, below a layer, a group alone, over the paper), the
// five-point means and the dye pick-up through its tables.
#include <gtest/gtest.h>

#include <vector>

#include "document/compositing/CombineSetup.h"
#include "document/compositing/TestLayers.h"
#include "document/undo/UndoFixture.h"
#include "editing/resample/DocumentPictureAccess.h"
#include "editing/resample/MipServices.h"
#include "editing/fill/TransparencyMask.h"
#include "editing/resample/PixelLoading.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/shapes/ShapeMaker.h"

namespace {

class PixelLoading : public UndoTest {
protected:
    void SetUp() override {
        UndoTest::SetUp();
        InstallMipServices();
        ASSERT_TRUE(composite_init());
    }
    void TearDown() override {
        for (layer* l : made) dispose_picture_scrap(l);
        install_composite_services(nullptr);
        RemoveMipServices();
        UndoTest::TearDown();
    }
    layer* Scrap(short w, short h, UInt32 fill) {
        layer* l = make_picture_scrap(h, w, fill);
        made.push_back(l);
        return l;
    }
    std::vector<layer*> made;
};

TEST_F(PixelLoading, WritesGoToTheNearestEdgeOrTheWrappedPixel) {
    layer* p = Scrap(8, 6, 0);
    save_pixel(p, 20, -3, 0x11);  // clamped to (7, 0)
    EXPECT_EQ(Get(p->pd, 0, 7), 0x11u);
    p->pattern_flag = 1;
    p->pattern_type = 1;
    save_pixel(p, 9, 7, 0x22);  // wraps to (1, 1)
    EXPECT_EQ(Get(p->pd, 1, 1), 0x22u);
    // A plane the picture lacks, an unknown plane or no picture: nothing is written.
    save_pixel_layer(p, 3, 1, 1, 0x33);
    save_pixel_layer(p, 9, 1, 1, 0x33);
    save_pixel_layer(nullptr, 0, 1, 1, 0x33);
    EXPECT_EQ(Get(p->pd, 1, 1), 0x22u);
}

TEST_F(PixelLoading, PluginUndoAndWetReads) {
    layer* p = Scrap(8, 8, 0x00102030);
    picture_database::new_database(p->fd, p, 8, 8, 0, 1, false, 0, 0);
    // A stored wet 0 is "no paint" to the brushes, and 0 to a plug-in.
    EXPECT_EQ(load_pixel_layer(p, 3, 2, 2), 0xFFFFFFFFu);
    EXPECT_EQ(load_pixel_layer_plugin(p, 3, 2, 2), 0u);
    EXPECT_EQ(load_pixel_layer_plugin(p, 0, 2, 2), 0x00102030u);
    // A plug-in reads what is stored: a stored all-ones wet pixel is not taken for "no paint".
    Put(p->fd, 3, 3, 0xFFFFFFFF);
    EXPECT_EQ(load_pixel_layer_plugin(p, 3, 3, 3), 0xFFFFFFFFu);

    // Wet paint is applied only where the picture carries it, in the layer form for a layer.
    CompositeServices services{};
    services.apply_wet_paint = [](DigitalWet*, UInt32* colour, const UInt32* wet, short count,
                                  short fringe, bool layer_form) {
        for (short i = 0; i < count; ++i)
            colour[i] ^= wet[i] + UInt32(fringe) + (layer_form ? 0x100u : 0u);
    };
    services.wet_fringe = [] { return short(1); };
    install_composite_services(&services);
    Put(p->fd, 2, 2, 0x4);
    EXPECT_EQ(load_pixel_wet_combined(p, 2, 2), 0x00102030u);  // dry: no wet paint record
    p->digital_wet = reinterpret_cast<DigitalWet*>(p);
    EXPECT_EQ(load_pixel_wet_combined(p, 2, 2), 0x00102030u ^ 0x105u);
    p->digital_wet = nullptr;

    // The undo copy clamps to the canvas; without a record it reads 0.
    canvas* doc = Doc(10, 10, 0x55);
    EXPECT_EQ(load_pixel_undo(doc, 3, 3), 0u);
    Rect r{0, 0, 10, 10};
    save_for_undo(doc, &r, 1);
    touch_tile(doc->pd, 0, 0, true);
    Put(doc->pd, 9, 0, 0x66);
    EXPECT_EQ(load_pixel_undo(doc, -5, 40), 0x55u);
    EXPECT_EQ(load_pixel(doc, -5, 40), 0x66u);
    done_with_undo();
}

TEST_F(PixelLoading, TheDocumentIsBlendedLayerByLayer) {
    canvas* doc = Doc(20, 20, 0x12345678);
    // Without layer objects the canvas pixel is returned as stored.
    EXPECT_EQ(load_pixel_composited(doc, 3, 3), 0x12345678u);
    layer* top = add_test_layer(doc, 0x00204080, 0, 0xFFFF, Rect{5, 5, 15, 15});
    EXPECT_EQ(load_pixel_composited(doc, 8, 8), 0x00204080u);
    EXPECT_EQ(load_pixel_composited(doc, 3, 3), 0x00345678u);   // bits 24-31 clear
    EXPECT_EQ(load_pixel_composited(doc, 15, 8), 0x00345678u);  // right edge excluded
    EXPECT_EQ(load_pixel_composited_below_floater(doc, top, 8, 8), 0x00345678u);
    top->flags |= kCruiserHidden;
    EXPECT_EQ(load_pixel_composited(doc, 8, 8), 0x00345678u);
    top->flags &= ~kCruiserHidden;
    // Half opacity blends half way.
    top->opacity = 0x8000;
    const UInt32 half = load_pixel_composited(doc, 8, 8);
    EXPECT_NEAR(double((half >> 16) & 0xFF), (0x20 + 0x34) / 2.0, 1.5);
    top->opacity = 0xFFFF;

    // Over the paper: the layer's pixel where it is opaque, the paper where it is clear.
    doc->paper_color = 0x00FF0000;
    EXPECT_EQ(load_pixel_with_paper(doc, top, 3, 3), 0x00204080u);
    Put(top->pd, 3, 3, 0xFF000000);
    EXPECT_EQ(load_pixel_with_paper(doc, top, 3, 3), 0x00FF0000u);

    // A text layer draws into the pixel in the full read and is skipped below a layer.
    CompositeServices services{};
    services.render_text = [](CText*, UInt32* dest, short rows, short columns, short, short,
                              const Rect&, bool) {
        if (rows == 1 && columns == 1) *dest = 0x00ABCDEF;
    };
    install_composite_services(&services);
    auto* text = new text_cruiser;
    text->kind = kCruiserText;
    text->bounds = Rect{0, 0, 4, 4};
    text->text = reinterpret_cast<CText*>(text);
    doc->AppendChild(text);
    EXPECT_EQ(load_pixel_composited(doc, 1, 1), 0x00ABCDEFu);
    EXPECT_EQ(load_pixel_composited_below_floater(doc, nullptr, 1, 1), 0x00345678u);
    text->text = nullptr;

    // A shape without rasters gives its fill where the point is inside it.
    shape* s = shape_maker::Polygon({{16, 0}, {16, 4}, {20, 4}, {20, 0}});
    s->bounds = Rect{0, 16, 4, 20};
    s->flags |= kShapeFilled;
    s->fill_color = 0x00010203;
    s->fill_opacity = 0xFFFF;
    doc->AppendChild(s);
    EXPECT_EQ(load_pixel_composited(doc, 17, 1), 0x00010203u);
    s->fill_opacity = 0;
    EXPECT_EQ(load_pixel_composited(doc, 17, 1), 0x00345678u);
}

TEST_F(PixelLoading, AGroupIsReadAloneOverWhite) {
    auto* group = new cruiser_group;
    group->kind = kCruiserGroup;
    EXPECT_EQ(load_pixel_composited_group(group, 0, 0), 0xFFFFFFFFu);
    // Positions are relative to the group's offset.
    group->origin_h = 10;
    group->origin_v = 20;
    add_test_layer(group, 0x00112233, 0, 0xFFFF, Rect{20, 10, 25, 15});
    EXPECT_EQ(load_pixel_composited_group(group, 2, 2), 0x00112233u);
    EXPECT_EQ(load_pixel_composited_group(group, 6, 2), 0x00FFFFFFu);
    dispose_cruiser(group);
}

TEST_F(PixelLoading, FivePointMeansFollowTheRadius) {
    layer* p = Scrap(9, 9, 0);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x) Put(p->pd, y, x, UInt32(x * 10 + y) | 0x7F000000u);
    struct Case {
        SInt32 radius;
        int d;  // -1: the single read
    } cases[] = {{0x16666, -1}, {0x18000, 1}, {0x30000, 2}, {0x40000, 2}};
    for (const Case& c : cases) {
        const UInt32 got = load_averaged_pixel(p, 4, 4, c.radius);
        if (c.d < 0) {
            EXPECT_EQ(got, 0x7F000000u | 44u);
            continue;
        }
        // Blue is x·10 + y: the cross around (4, 4) sums to 5 · 44.
        EXPECT_EQ(got, (5 * 44 + 3) / 5u) << c.radius;
    }
    // Five of 255 stay 255; a sum of 2 rounds to 1.
    layer* q = Scrap(5, 5, 0x00FFFF00);
    Put(q->pd, 2, 1, 0x00FFFF02);
    EXPECT_EQ(load_averaged_pixel(q, 2, 2, 0x18000), 0x00FFFF01u);
    // Depth: the low 16 bits, truncated.
    picture_database::new_database(q->dd, q, 5, 5, 0, 1, false, 0, 0);
    Put(q->dd, 2, 2, 0xABCD0004);
    EXPECT_EQ(load_averaged_pixel_depth(q, 2, 2, 0x18000), 0u);
    Put(q->dd, 2, 3, 0x00000001);
    EXPECT_EQ(load_averaged_pixel_depth(q, 2, 2, 0x18000), 1u);
    EXPECT_EQ(load_averaged_pixel_depth(q, 2, 2, 0x10000), 0xABCD0004u);
    // The composited document averages the same way.
    canvas* doc = Doc(5, 5, 0x00FFFFFF);
    add_test_layer(doc, 0x00000005, 0, 0xFFFF, Rect{2, 2, 3, 3});
    EXPECT_EQ(load_averaged_pixel_composited(doc, 2, 2, 0x18000), 0x00CCCCCDu);
}

class DyePickUp : public PixelLoading {
protected:
    void SetUp() override {
        PixelLoading::SetUp();
        for (int c = 0; c < 256; ++c) absorption[c] = short(255 - c);
        for (int i = 0; i < 300; ++i) density[i] = UInt8(i / 2);
        st.absorption = absorption;
        st.density = density;
        st.density_length = 300;
    }
    short absorption[256];
    unsigned char density[300];
    DyePickup st;
};

TEST_F(DyePickUp, ASingleSampleFollowsTheStrokeSettings) {
    canvas* doc = Doc(10, 10, 0x00FFFFFF);
    layer* l = add_test_layer(doc, 0x00102030, 0, 0xFFFF, Rect{0, 0, 10, 10});
    st.drawing_buffer = doc;
    // Another picture, or another plane: the plain value.
    EXPECT_EQ(load_median_dye_pixel(st, l, 0, 1, 1, 0x10000), 0x00102030u);
    st.drawing_picture = l;
    // Decoded when asked: a transparency-mask pixel gives its colour over white.
    Put(l->pd, 1, 1, 0x80102030);
    st.mask_decode = true;
    short t, r, g, b;
    trans_mask_decode(0x80102030, t, r, g, b);
    EXPECT_EQ(load_median_dye_pixel(st, l, 0, 1, 1, 0x10000),
              (UInt32(r) << 16) | (UInt32(g) << 8) | UInt32(b));
    // Picking up: an opaque pixel as it is; one with transparency over the canvas below.
    st.pick_up = true;
    Put(l->pd, 2, 2, 0x00405060);
    EXPECT_EQ(load_median_dye_pixel(st, l, 0, 2, 2, 0x10000), 0x00405060u);
    Put(l->pd, 3, 3, 0xFF405060);
    EXPECT_EQ(load_median_dye_pixel(st, l, 0, 3, 3, 0x10000), 0x00FFFFFFu);

    // A selected channel is read as grey, alone or through the tables.
    user_mask channel;
    ASSERT_TRUE(new_mask_plane(channel.pixels, 10, 10, 0x40404040));
    mask_entry entry;
    entry.kind = kMaskCanvasChannel;
    entry.mask = &channel;
    st.drawing_mask = &entry;
    EXPECT_EQ(load_median_dye_pixel(st, l, 0, 3, 3, 0x10000), 0x00404040u);
    EXPECT_EQ(load_median_dye_pixel(st, l, 0, 3, 3, 0x20000), density[255 - 0x40] * 0x10101u);
}

TEST_F(DyePickUp, SamplesAreMeanedThroughTheTablesAndOnlyShownOnesCount) {
    canvas* doc = Doc(10, 10, 0);  // every canvas pixel hidden by the image mask
    layer* l = add_test_layer(doc, 0x00102030, 0, 0xFFFF, Rect{0, 0, 10, 10});
    st.drawing_buffer = doc;
    // Five samples of one colour: D[(5·A + 3) / 5] = D[A].
    EXPECT_EQ(load_median_dye_pixel(st, l, 0, 4, 4, 0x18000),
              (UInt32(density[255 - 0x10]) << 16) | (UInt32(density[255 - 0x20]) << 8) |
                  density[255 - 0x30]);
    // With the image mask protecting, only shown samples count, the centre last of all: alone
    // it gives D[A + 1].
    st.drawing_picture = l;
    doc->mask_used = 1;
    const UInt32 alone = (UInt32(density[255 - 0x10 + 1]) << 16) |
                         (UInt32(density[255 - 0x20 + 1]) << 8) | density[255 - 0x30 + 1];
    EXPECT_EQ(load_median_dye_pixel(st, l, 0, 4, 4, 0x18000), alone);
    // One shown sample counts alone, the hidden centre then left out; with the centre shown
    // too, two: (A + A' + 1) / 2.
    Put(doc->pd, 4, 5, 0xFF000000);
    Put(l->pd, 4, 5, 0x00000000);
    EXPECT_EQ(load_median_dye_pixel(st, l, 0, 4, 4, 0x18000) >> 16, density[255 + 1]);
    Put(doc->pd, 4, 4, 0xFF000000);
    EXPECT_EQ(load_median_dye_pixel(st, l, 0, 4, 4, 0x18000) >> 16,
              density[(255 - 0x10 + 255 + 1) / 2]);
    // The table index stays inside a short density table.
    st.density_length = 100;
    doc->mask_used = 0;
    EXPECT_EQ(load_median_dye_pixel(st, l, 0, 4, 4, 0x18000) >> 16, density[99]);
}

}  // namespace
