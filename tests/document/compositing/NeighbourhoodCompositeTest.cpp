/*
 * Checks the 2 × 2 blocks of composited pixels that pb_get_tmap_comp_neighborhood_below_floater
 * hands back. The fixture installs a table of services in which reading a picture's own block and
 * rasterizing a shape are simple functions, so the tests know what goes into the stack. The first
 * test compares blocks with rows from pb_get_composited_below_floater; the others check fixed
 * colours and a call count. A test that changes the table installs it again before its next
 * composite.
 */
#include <algorithm>
#include <vector>

#include "document/compositing/CombineSetup.h"
#include "document/compositing/TestLayers.h"

namespace {

// The 2 × 2 block from the pixel holding (x, y), clamped to the picture; zeros without a plane.
void fake_neighbourhood(picture* p, short plane, long x, long y, UInt32* top, UInt32* bottom,
                        unsigned short* fx, unsigned short* fy, FixRect*, long) {
    // Plane 0 is the picture's pd; any other number reads fd, which the wet paint test fills for
    // the canvas and its layer.
    picture_database& db = plane == 0 ? p->pd : p->fd;
    const long w = p->width, h = p->height;
    const long x0 = std::clamp(x >> 16, 0L, w - 1), y0 = std::clamp(y >> 16, 0L, h - 1);
    // x and y are 16.16 fixed point, so x0 is the whole part. At the last column x1 stays on x0:
    // with w = 7 and x0 = 6, min(7, 6) gives 6, and both columns of the block hold the same pixel.
    const long x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
    UInt32 px[4] = {0, 0, 0, 0};
    if (db.valid()) {
        const long xs[4] = {x0, x1, x0, x1}, ys[4] = {y0, y0, y1, y1};
        // The row goes before the column. px fills as top left, top right, bottom left, bottom
        // right, which the split below relies on.
        for (int i = 0; i < 4; ++i) RIP_pb_get(db, short(ys[i]), short(xs[i]), 1, px + i);
    }
    top[0] = px[0], top[1] = px[1], bottom[0] = px[2], bottom[1] = px[3];
    // The 16-bit fraction is halved to 15 bits, so 0x4000 becomes 0x2000. A caller that passes
    // null gets no fraction.
    if (fx) *fx = (unsigned short)((x & 0xFFFF) >> 1);
    if (fy) *fy = (unsigned short)((y & 0xFFFF) >> 1);
}

struct Rasterizer {
    static inline int calls = 0;
    static inline UInt32 colour = 0;
    // Makes an opaque layer of one colour at the shape's own place and size, and reports no stroke
    // raster. calls counts the runs, which shows whether a raster was reused.
    static bool make(shape* s, layer** fill, layer** stroke) {
        ++calls;
        *fill = make_picture_scrap(short(s->bounds.bottom - s->bounds.top),
                                   short(s->bounds.right - s->bounds.left), colour);
        (*fill)->bounds = s->bounds;
        (*fill)->origin_h = s->bounds.left;
        (*fill)->origin_v = s->bounds.top;
        (*fill)->opacity = 0xFFFF;
        (*fill)->layer_flags[kLayerOwnMaskUsed] = 1;
        *stroke = nullptr;
        return true;
    }
};

class NeighbourhoodComposite : public CompositeDocumentTest {
protected:
    void SetUp() override {
        CompositeDocumentTest::SetUp();
        services.pb_get_tmap_neighborhood = fake_neighbourhood;
        services.rasterize_shape_into_floaters = Rasterizer::make;
        install_composite_services(&services);
        // calls is static and outlives a test, so it starts from zero here; colour is left for the
        // test to set.
        Rasterizer::calls = 0;
    }
    // The neighbourhood at (x + 1/4, y + 1/8) against the rows below floater.
    void ExpectBlockOfRows(short x, short y, cruiser* floater) {
        // x + 1 and y + 1 must lie inside the document, since the rows are indexed at x + 1 and
        // row y + 1 is fetched.
        UInt32 top[2], bottom[2];
        unsigned short fx = 0, fy = 0;
        pb_get_tmap_comp_neighborhood_below_floater(doc, floater, long(x) * 65536 + 0x4000,
                                                    long(y) * 65536 + 0x2000, top, bottom, &fx,
                                                    &fy);
        std::vector<UInt32> r0(size_t(doc->width)), r1(size_t(doc->width));
        pb_get_composited_below_floater(doc, floater, y, 0, doc->width, r0.data());
        pb_get_composited_below_floater(doc, floater, short(y + 1), 0, doc->width, r1.data());
        EXPECT_EQ(top[0], r0[size_t(x)]) << x << "," << y;
        EXPECT_EQ(top[1], r0[size_t(x + 1)]) << x << "," << y;
        EXPECT_EQ(bottom[0], r1[size_t(x)]) << x << "," << y;
        EXPECT_EQ(bottom[1], r1[size_t(x + 1)]) << x << "," << y;
        EXPECT_EQ(fx, 0x2000);
        EXPECT_EQ(fy, 0x1000);
    }
    CompositeServices services{};
};

TEST_F(NeighbourhoodComposite, TheBlockIsTheRowsPixelsBelowTheFloater) {
    doc = make_picture(6, 7, "/tmp/neighbourhood.lmv", 0x00FF0080, false);
    add_test_layer(doc, 0x00C04020, 4, 0xFFFF, Rect{0, 0, 6, 7});
    layer* screen = add_test_layer(doc, 0x00306090, 12, 0x8000, Rect{1, 2, 4, 5});
    // One pixel becomes partly transparent. The layer starts at row 1, column 2, so its pixel (1,
    // 1) is the document's (3, 2): bottom[1] of the first block below and top[0] of the third.
    Put(screen->pd, 1, 1, 0x80306090);
    layer* floater = add_test_layer(doc, 0x00000000, 0, 0xFFFF, Rect{0, 0, 6, 7});
    ExpectBlockOfRows(2, 1, floater);  // inside the screen layer
    ExpectBlockOfRows(0, 4, floater);  // outside it
    ExpectBlockOfRows(3, 2, nullptr);  // the whole stack
    // The canvas's mask view: the grey of its transparency bytes, under the layers.
    doc->mask_shown = 1;
    // Transparency byte 0x40 gives the grey 0x404040; the next pixel keeps byte 0 from the canvas
    // colour and gives black.
    Put(doc->pd, 0, 0, 0x40FFFFFF);
    UInt32 top[2], bottom[2];
    // Below the screen layer: the first layer multiplies the grey.
    pb_get_tmap_comp_neighborhood_below_floater(doc, screen, 0, 0, top, bottom, nullptr, nullptr);
    EXPECT_EQ(top[1] & 0xFFFFFF, 0u);  // multiply of black
    // The expected colour comes from the combine procedure itself, so its rounding matches. The
    // setup must come first, as it selects the procedure for method 4 at full opacity; the result
    // is left in d.
    UInt32 d = 0x00404040, s = 0x00C04020;
    RIP_float_combine_setup(0xFFFF, false, 4, true, false, false, false, false);
    IRIP::GetFloatCombineProc()(&d, &s, 1);
    EXPECT_EQ(top[0], d);
}

TEST_F(NeighbourhoodComposite, ShapesGetTheirRastersOnceAndOldOnesAreReplaced) {
    doc = make_picture(4, 4, "/tmp/neighbourhood.lmv", 0x00102030, false);
    auto* s = new shape;
    s->bounds = Rect{0, 0, 4, 4};
    s->flags |= kShapeFilled;
    doc->AppendChild(s);
    Rasterizer::colour = 0x00ABCDEF;
    UInt32 top[2], bottom[2];
    // 0x10000 is pixel 1 with no fraction, so the block covers pixels 1 and 2 each way, inside the
    // 4 × 4 shape. The composite itself makes the missing raster and leaves it in fill_raster.
    pb_get_tmap_comp_neighborhood_below_floater(doc, nullptr, 0x10000, 0x10000, top, bottom,
                                                nullptr, nullptr);
    EXPECT_EQ(top[0], 0x00ABCDEFu);
    EXPECT_EQ(bottom[1], 0x00ABCDEFu);
    ASSERT_NE(s->fill_raster, nullptr);
    pb_get_tmap_comp_neighborhood_below_floater(doc, nullptr, 0x10000, 0x10000, top, bottom,
                                                nullptr, nullptr);
    EXPECT_EQ(Rasterizer::calls, 1);  // kept on the shape
    // A stroked shape missing its stroke raster is made again; the old fill goes.
    s->flags |= kShapeStroked;
    s->stroke_width = 0x10000;
    // A new colour tells the rebuilt raster from the kept one.
    Rasterizer::colour = 0x00111111;
    pb_get_tmap_comp_neighborhood_below_floater(doc, nullptr, 0x10000, 0x10000, top, bottom,
                                                nullptr, nullptr);
    EXPECT_EQ(Rasterizer::calls, 2);
    EXPECT_EQ(top[0], 0x00111111u);
    // Without a way to make rasters, the shape is left out.
    dispose_picture_scrap(s->fill_raster);
    // The shape stays in the document until TearDown, so it must not keep a pointer to the
    // disposed raster.
    s->fill_raster = nullptr;
    services.rasterize_shape_into_floaters = nullptr;
    install_composite_services(&services);
    pb_get_tmap_comp_neighborhood_below_floater(doc, nullptr, 0x10000, 0x10000, top, bottom,
                                                nullptr, nullptr);
    EXPECT_EQ(top[0], 0x00102030u);
}

TEST_F(NeighbourhoodComposite, WetPaintGoesOnInItsFormButNotUnderTheMaskView) {
    doc = make_picture(2, 2, "/tmp/neighbourhood.lmv", 0x00000000, false);
    layer* l = add_test_layer(doc, 0x00000000, 0, 0xFFFF, Rect{0, 0, 2, 2});
    picture_database::new_database(doc->fd, doc, 2, 2, 0x00000005, 0, false, 0, 0);
    picture_database::new_database(l->fd, l, 2, 2, 0x00000007, 0, false, 0, 0);
    // digital_wet only has to be non-null here: the function below ignores the pointer and works
    // on the wet values alone.
    static int marker = 0;
    doc->digital_wet = l->digital_wet = reinterpret_cast<DigitalWet*>(&marker);
    services.apply_wet_paint = [](DigitalWet*, UInt32* colour, const UInt32* wet, short count,
                                  short, bool layer_form) {
        for (short i = 0; i < count; ++i) colour[i] += wet[i] + (layer_form ? 0x100 : 0);
    };
    install_composite_services(&services);
    UInt32 top[2], bottom[2];
    pb_get_tmap_comp_neighborhood_below_floater(doc, nullptr, 0, 0, top, bottom, nullptr, nullptr);
    // The layer's 0, plus 7 from its fd, plus 0x100 for the layer form; the opaque layer hides the
    // canvas and its 5.
    EXPECT_EQ(top[0], 0x00000107u);  // the layer, wet in its layer form
    l->opacity = 0;
    pb_get_tmap_comp_neighborhood_below_floater(doc, nullptr, 0, 0, top, bottom, nullptr, nullptr);
    EXPECT_EQ(bottom[1], 0x00000005u);  // the canvas, wet in the document's form
    doc->mask_shown = 1;
    pb_get_tmap_comp_neighborhood_below_floater(doc, nullptr, 0, 0, top, bottom, nullptr, nullptr);
    // The transparency byte is 0, so the grey is black, and the canvas's wet 5 is not added to it.
    EXPECT_EQ(bottom[1], 0u);
    // The pointer leads to a plain int, so it has to be gone before TearDown disposes the document
    // and its layer.
    doc->digital_wet = l->digital_wet = nullptr;
}

}  // namespace
