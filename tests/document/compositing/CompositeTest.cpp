#include <algorithm>
#include <string>
#include <vector>

#include "document/DocumentFixture.h"
#include "document/compositing/CombineSetup.h"
#include "document/compositing/Composite.h"
#include "document/compositing/CompositeServices.h"
#include "document/compositing/TestLayers.h"
#include "document/pictures/DisplayBuffers.h"
#include "platform/frameworks/ZoziruvaLighting.h"

namespace {

class Composite : public CompositeDocumentTest {
protected:
    // An opaque layer of one colour over the whole document, combined through its own mask.
    layer* AddLayer(UInt32 colour, short method, UInt16 opacity, Rect bounds = {0, 0, 0, 0}) {
        if (bounds.bottom == 0) bounds = Rect{0, 0, doc->height, doc->width};
        return add_test_layer(doc, colour, method, opacity, bounds);
    }
    std::vector<UInt32> Row(short row, short column, short count, bool keep = false,
                            bool opaque = false) {
        std::vector<UInt32> out(size_t(count), 0x12345678);
        pb_get_composited(doc, row, column, count, out.data(), false, keep, opaque);
        return out;
    }
};

TEST_F(Composite, EveryFamilyCombinesAsWorkedOutByHand) {
    // Destination (255, 0, 128) under source (192, 64, 32), full opacity, opaque source.
    struct Case {
        short method;
        UInt32 expected;
    } cases[] = {
        {0, 0xC04020},   // normal: the source
        {4, 0xBF0010},   // multiply: d * s >> 8
        {12, 0xFF4090},  // screen: 255 - (255 - d)(255 - s) / 255
        {13, 0xFF0020},  // overlay
        {15, 0xFF0020},  // hard light: overlay with the roles swapped
        {14, 0xFF0068},  // soft light: 128 - (96 * 128) / 510 in blue
        {17, 0xC00020},  // darken
        {18, 0xFF4080},  // lighten
        {19, 0x403F61},  // difference of the source scaled by 65535 / 65536
        {3, 0x00FF7F},   // reverse-out: the destination inverted
        {7, 0xFF0080},   // selects nothing new: the zero-opacity procedure stays
    };
    for (const Case& c : cases) {
        doc = make_picture(2, 6, "/tmp/composite.lmv", 0x00FF0080, false);
        RIP_float_combine_setup(0, false, 0, false, false, false, false, false);
        AddLayer(0x00C04020, c.method, 0xFFFF);
        const std::vector<UInt32> row = Row(1, 0, 6);
        for (UInt32 p : row) EXPECT_EQ(p, c.expected) << "method " << c.method;
        dispose_picture(doc);
        doc = nullptr;
    }
}

TEST_F(Composite, OpacityMixesAndZeroOpacityLeavesTheStackAlone) {
    doc = make_picture(1, 4, "/tmp/composite.lmv", 0x00FF0080, false);
    AddLayer(0x00C04020, 0, 0x8000);
    // 255 + ((-63 * 16384 + 16383) >> 15) = 223, and so on.
    EXPECT_EQ(Row(0, 0, 4)[2], 0x00DF2050u);
    AddLayer(0x00000000, 12, 0);
    EXPECT_EQ(Row(0, 0, 4)[2], 0x00DF2050u);
}

TEST_F(Composite, BaseOnlyAndHiddenCanvas) {
    doc = make_picture(2, 3, "/tmp/composite.lmv", 0x00102030, false);
    for (UInt32 p : Row(0, 0, 3)) EXPECT_EQ(p, 0xFF102030u);
    doc->flags |= kCruiserHidden;
    for (UInt32 p : Row(0, 0, 3)) EXPECT_EQ(p, 0xFFFFFFFFu);
    // Hidden canvas keeping transparency: the first layer is combined once over the clear
    // span, so the composite carries its coverage; at half opacity half of it.
    layer* l = AddLayer(0x40AABBCC, 0, 0xFFFF);
    for (UInt32 p : Row(0, 0, 3, true)) EXPECT_EQ(p, 0x40AABBCCu);
    l->opacity = 0x8000;
    for (UInt32 p : Row(0, 0, 3, true)) {
        EXPECT_NEAR(int(p >> 24), 255 - (255 - 0x40) / 2, 1);
        EXPECT_EQ(p & 0xFFFFFF, 0xAABBCCu);
    }
}

TEST_F(Composite, LayersAreClippedToTheirBoundsAndHiddenOnesSkipped) {
    doc = make_picture(6, 10, "/tmp/composite.lmv", 0x00000000, false);
    layer* l = AddLayer(0x00FFFFFF, 0, 0xFFFF, Rect{2, 3, 4, 7});
    std::vector<UInt32> r = Row(2, 0, 10);
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(r[x] & 0xFFFFFF, (x >= 3 && x < 7) ? 0xFFFFFFu : 0u) << x;
    for (UInt32 p : Row(4, 0, 10)) EXPECT_EQ(p & 0xFFFFFF, 0u);  // row == bottom
    r = Row(3, 5, 5);                                            // starts inside the layer
    EXPECT_EQ(r[0] & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(r[2] & 0xFFFFFF, 0u);
    l->flags |= kCruiserHidden;
    for (UInt32 p : Row(2, 0, 10)) EXPECT_EQ(p & 0xFFFFFF, 0u);
    // Transparent layer pixels leave the stack alone.
    l->flags &= ~kCruiserHidden;
    Put(l->pd, 0, 1, 0xFF00FF00);
    EXPECT_EQ(Row(2, 0, 10)[4] & 0xFFFFFF, 0u);
}

struct MaskFake {
    static inline IPictureDatabase* plane = nullptr;
};

TEST_F(Composite, LayerMaskBytesWeightTheLayer) {
    doc = make_picture(1, 4, "/tmp/composite.lmv", 0x00000000, false);
    layer* l = AddLayer(0x00FFFFFF, 0, 0xFFFF);
    Put(l->pd, 0, 3, 0xFF123456);  // already clear
    IPictureDatabase* m = Make(4, 1, 0, 1);
    const UInt8 bytes[4] = {0, 128, 255, 0};
    m->pb_put_mask_packed(0, 0, 4, bytes);
    MaskFake::plane = m;
    l->mask = reinterpret_cast<layer_mask*>(&MaskFake::plane);  // never dereferenced here
    CompositeServices s{};
    s.layer_mask_enabled = [](cruiser*) { return true; };
    s.layer_mask_plane = [](cruiser*) { return MaskFake::plane; };
    s.layer_mask_full_rect = [](cruiser*) { return Rect{0, 0, 1, 4}; };
    install_composite_services(&s);
    const std::vector<UInt32> r = Row(0, 0, 4);
    l->mask = nullptr;
    EXPECT_EQ(r[0] & 0xFFFFFF, 0u);  // mask 0: fully transparent
    // t = 255 - (128 * 255 >> 8) = 128: weight 257 * 127, so about half.
    EXPECT_EQ(r[1] & 0xFF, 127u);
    EXPECT_EQ(r[2] & 0xFF, 254u);  // t = 255 - (255 * 255 >> 8) = 1
    EXPECT_EQ(r[3] & 0xFFFFFF, 0u);
}

// A layer without its own-mask flag covers its whole rectangle with its pixels: its clear
// pixels and the half its layer mask hides show its colour, not the clear black beneath, also
// where the composite keeps transparency (a hidden canvas), as the first layer or over another.
TEST_F(Composite, ALayerWithoutItsOwnMaskShowsItsPixelsEverywhere) {
    struct Case {
        bool keep, under;  // transparency kept; a masked layer under it
    } cases[] = {{false, false}, {true, false}, {true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.keep ? "kept" : "flat") + (c.under ? " over a layer" : ""));
        doc = make_picture(1, 4, "/tmp/composite.lmv", 0x00000000, false);
        if (c.keep) doc->flags |= kCruiserHidden;
        if (c.under) Put(AddLayer(0xFF000000, 0, 0xFFFF)->pd, 0, 0, 0x00102030);
        layer* l = AddLayer(0x0000AA00, 0, 0xFFFF);
        l->layer_flags[kLayerOwnMaskUsed] = 0;
        Put(l->pd, 0, 1, 0xFF00AA00);  // clear
        Put(l->pd, 0, 3, 0x8000AA00);  // half clear
        IPictureDatabase* m = Make(4, 1, 0, 1);
        const UInt8 bytes[4] = {255, 255, 0, 0};  // the right half hidden
        m->pb_put_mask_packed(0, 0, 4, bytes);
        MaskFake::plane = m;
        l->mask = reinterpret_cast<layer_mask*>(&MaskFake::plane);  // never dereferenced here
        CompositeServices s{};
        s.layer_mask_enabled = [](cruiser*) { return true; };
        s.layer_mask_plane = [](cruiser*) { return MaskFake::plane; };
        s.layer_mask_full_rect = [](cruiser*) { return Rect{0, 0, 1, 4}; };
        install_composite_services(&s);
        const std::vector<UInt32> r = Row(0, 0, 4, c.keep);
        install_composite_services(nullptr);
        l->mask = nullptr;
        for (int x = 0; x < 4; ++x) {
            // Within one step in green: the alpha composite works in single precision.
            EXPECT_EQ(r[x] & 0xFF00FF, 0u) << x;
            EXPECT_NEAR(int((r[x] >> 8) & 0xFF), 0xAA, 1) << x;
            if (c.keep) {
                EXPECT_EQ(r[x] >> 24, 0u) << x;  // opaque
            }
        }
        dispose_picture(doc);
        doc = nullptr;
    }
}

TEST_F(Composite, ExtendedSpansFillOutsideWithTheWindowColour) {
    doc = make_picture(2, 5, "/tmp/composite.lmv", 0x00010203, false);
    window_background_color = 0x00ABCDEF;
    std::vector<UInt32> r(10);
    pb_get_composited_extended(doc, 0, -3, 10, r.data());
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(r[x], (x >= 3 && x < 8) ? 0xFF010203u : 0x00ABCDEFu) << x;
    pb_get_composited_extended(doc, 2, 0, 10, r.data());
    for (UInt32 p : r) EXPECT_EQ(p, 0x00ABCDEFu);
}

class LitComposite : public Composite {
protected:
    void Light(short h, short w) {
        doc = make_picture(h, w, "/tmp/composite.lmv", 0x00808080, false);
        picture_database::new_database(doc->dd, doc, w, h, Zoziruva::kNoDepth, 0, false, 0, 0);
        doc->impasto_on = 1;
        doc->impasto_map = new emap_impasto;
    }
    void TearDown() override {
        if (doc) {
            delete doc->impasto_map;
            doc->impasto_map = nullptr;
        }
        Composite::TearDown();
    }
};

TEST_F(LitComposite, ImpastoLightsSlopesAndRowZeroIsItsOwnRowAbove) {
    Light(3, 6);
    for (UInt32 p : Row(1, 0, 6)) EXPECT_EQ(p, 0xFF808080u);  // flat: unchanged
    Put(doc->dd, 0, 2, Zoziruva::kNoDepth + 16384);
    Put(doc->dd, 0, 3, Zoziruva::kNoDepth + 32768);
    composite_start();
    const std::vector<UInt32> r0 = Row(0, 0, 6);
    EXPECT_LT(r0[2] & 0xFF, 0x80u);
    // One pixel at a time gives the same as the whole span: the left neighbour is fetched.
    for (short x = 0; x < 6; ++x) {
        composite_start();
        EXPECT_EQ(Row(0, x, 1)[0], r0[size_t(x)]) << x;
    }
}

TEST_F(LitComposite, SpansLongerThanTheBuffersArePiecedNotOverrun) {
    Light(2, kMaxPictureSide);
    const short seam = kCompositeLitSpanMax;
    Put(doc->dd, 1, short(seam - 1), Zoziruva::kNoDepth + 1024);
    Put(doc->dd, 1, seam, Zoziruva::kNoDepth + 3072);
    const short count = 32000;  // past the document and past every buffer
    std::vector<UInt32> whole(static_cast<size_t>(count), 0);
    composite_start();
    pb_get_composited(doc, 1, 0, count, whole.data(), false, false, false);
    for (short x : {short(0), short(seam - 2), short(seam - 1), seam, short(seam + 1)}) {
        composite_start();
        EXPECT_EQ(Row(1, x, 1)[0], whole[size_t(x)]) << x;
    }
    std::vector<UInt32> depth(static_cast<size_t>(count));
    pb_get_depth_composited(doc, nullptr, 1, 0, count, depth.data());
    EXPECT_EQ(depth[size_t(seam)] & 0xFFFFFF, Zoziruva::kFlatHeight + 3072);
    std::vector<UInt32> lone(static_cast<size_t>(count));
    pb_get_layer_rendered(doc, doc, 1, 0, count, lone.data());
    EXPECT_EQ(lone[size_t(seam)] & 0xFFFFFF, whole[size_t(seam)] & 0xFFFFFF);
}

TEST_F(Composite, DepthOfTheStackFollowsEachLayersMethodAndCoverage) {
    doc = make_picture(1, 3, "/tmp/composite.lmv", 0, false);
    picture_database::new_database(doc->dd, doc, 3, 1, Zoziruva::kNoDepth + 10, 0, false, 0, 0);
    layer* l = AddLayer(0x00FFFFFF, 0, 0xFFFF);
    picture_database::new_database(l->dd, l, 3, 1, Zoziruva::kNoDepth + 5, 0, false, 0, 0);
    l->composite_depth = Zoziruva::kDepthAdd;
    Put(l->pd, 0, 2, 0xFF000000);  // clear
    std::vector<UInt32> d(3);
    pb_get_depth_composited(doc, nullptr, 0, 0, 3, d.data());
    EXPECT_EQ(d[0], Zoziruva::kNoDepth + 15);
    EXPECT_EQ(d[2], Zoziruva::kNoDepth + 15);  // raised to max(255, 255 - 255)
    l->composite_depth = 0;  // no depth: coverage drops to the layer's transparency
    pb_get_depth_composited(doc, nullptr, 0, 0, 3, d.data());
    EXPECT_EQ(d[0], 0x00080000u + 10);
    EXPECT_EQ(d[2] >> 24, 0xFFu);
    pb_get_depth_composited(doc, l, 0, 0, 3, d.data());  // stops below l
    EXPECT_EQ(d[0], Zoziruva::kNoDepth + 10);
}

TEST(CombineSetup, ShapeFlagsChooseFillAndStrokeMethods) {
    shape s;
    s.flags = (12u << 20) | (3u << 26);
    s.fill_opacity = 0xFFFF;
    s.stroke_opacity = 0xFFFF;
    UInt32 d = 0x00FF0080, src = 0x00C04020;
    float_combine_setup_shapes(&s, false);
    IRIP::GetFloatCombineProc()(&d, &src, 1);
    EXPECT_EQ(d, 0x00FF4090u);  // screen
    d = 0x00FF0080;
    float_combine_setup_shapes(&s, true);
    IRIP::GetFloatCombineProc()(&d, &src, 1);
    EXPECT_EQ(d, 0x0000FF7Fu);  // reverse-out
}

TEST(CombineSetup, FixedProceduresFollowTheirWeights) {
    RIP_float_combine_setup(0xFFFF, false, 0, true, false, false, false, false);
    UInt32 d = 0x11223344, s = 0x00AABBCC;
    fc_max_mask_flat(&d, &s, 1);
    EXPECT_EQ(d, 0x11AABBCCu);  // t = 0 copies the colour; the top byte stays
    s = 0xFF000000;
    fc_max_mask_flat(&d, &s, 1);
    EXPECT_EQ(d, 0x11AABBCCu);  // t = 255 leaves it
    // Canvas-mask weight: a destination top byte of 0 blocks the norm form entirely.
    d = 0x00000000;
    s = 0x00FFFFFF;
    fc_max_mask_norm(&d, &s, 1);
    EXPECT_EQ(d, 0u);
    fc_max_mask_inv(&d, &s, 1);
    EXPECT_EQ(d, 0x00FDFDFDu);  // weight 255 * 255: 0 + (255 * 32512 + 16383) >> 15
    // View mask without alpha mode shows the grey of the layer's transparency byte.
    layer l;
    l.opacity = 0xFFFF;
    l.mask_shown = 1;
    float_combine_setup(&l, false);
    d = 0;
    s = 0x80123456;
    IRIP::GetFloatCombineProc()(&d, &s, 1);
    EXPECT_EQ(d & 0xFFFFFF, 0x808080u);
}

}  // namespace

namespace {

TEST_F(Composite, BelowAFloaterStopsThereAndIgnoresLayerMasks) {
    doc = make_picture(2, 4, "/tmp/composite.lmv", 0x00FF0080, false);
    AddLayer(0x00C04020, 4, 0xFFFF);
    layer* floater = AddLayer(0x00000000, 0, 0xFFFF);
    AddLayer(0x00FFFFFF, 0, 0xFFFF);
    std::vector<UInt32> r(4);
    pb_get_composited_below_floater(doc, floater, 1, 0, 4, r.data());
    EXPECT_EQ(r[1], 0x00BF0010u);  // the multiply layer alone; the canvas keeps its top byte
    doc->flags |= kCruiserHidden;  // not consulted
    pb_get_composited_below_floater(doc, floater, 1, 0, 4, r.data());
    EXPECT_EQ(r[1], 0x00BF0010u);
    pb_get_composited_below_floater(doc, nullptr, 1, 0, 4, r.data());
    EXPECT_EQ(r[1] & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(Composite, BitmapsAreTheRowsOfTheVisibleStackWhateverTheCanvasSwitch) {
    doc = make_picture(4, 6, "/tmp/composite.lmv", 0x00FF0080, false);
    layer* l = AddLayer(0x00C04020, 12, 0xFFFF, Rect{1, 2, 3, 5});
    l->mask_shown = 1;  // a mask view is not what a bitmap shows
    std::vector<UInt32> bits(3 * 5, 0);
    pb_get_composited_bitmap(doc, bits.data(), 3, 5, Rect{0, 1, 3, 6});
    EXPECT_EQ(l->mask_shown, 1);
    EXPECT_EQ(bits[0] & 0xFFFFFF, 0xFF0080u);       // row 0, column 1: canvas
    EXPECT_EQ(bits[5 + 1] & 0xFFFFFF, 0xFF4090u);   // row 1, column 2: screened
    EXPECT_EQ(bits[10 + 4] & 0xFFFFFF, 0xFF0080u);  // row 2, column 5: beyond the layer
    doc->flags |= kCruiserHidden;
    pb_get_composited_bitmap(doc, bits.data(), 3, 5, Rect{0, 1, 3, 6});
    EXPECT_EQ(bits[0] & 0xFFFFFF, 0xFF0080u);
}

// A layer left clear in constant tiles composites as the same layer whose clear pixels are in
// real tiles, rows and columns, for the normal variants that skip it and the others alike.
TEST_F(Composite, ClearConstantTilesCompositeAsClearPixels) {
    // own: the layer's own mask used (1), used inverted (2) or not used (0), under which a
    // clear pixel does change what lies below.
    struct Case {
        short method;
        UInt16 opacity;
        UInt8 canvas_mask, inverted, own;
        bool keep;
    } cases[] = {{0, 0xFFFF, 0, 0, 1, false}, {0, 0x8000, 0, 0, 1, false},
                 {0, 0xFFFF, 1, 0, 1, false}, {0, 0x6000, 1, 1, 1, false},
                 {0, 0x8000, 0, 0, 1, true},  {4, 0xC000, 0, 0, 1, false},
                 {0, 0x8000, 0, 0, 2, false}, {0, 0xFFFF, 0, 0, 0, false}};
    auto make = [](const Case& c, bool real) {
        canvas* d = make_picture(300, 500, "/tmp/composite.lmv", 0, false);
        UInt32 seed = 5;
        std::vector<UInt32> row(500);
        for (short y = 0; y < 300; ++y) {
            for (UInt32& p : row) p = seed = seed * 1664525u + 1013904223u;
            RIP_pb_put(d->pd, y, 0, 500, row.data());
        }
        layer* l = add_test_layer(d, 0xFF000000, c.method, c.opacity, Rect{0, 0, 300, 500});
        l->selection_flags[kSelDrawModeOn] = c.canvas_mask;
        l->selection_flags[kSelDrawModeInside] = c.inverted;
        l->layer_flags[kLayerOwnMaskUsed] = c.own != 0;
        l->layer_flags[kLayerOwnMaskInverted] = c.own == 2;
        for (short y = 0; y < 300; ++y) {
            std::fill(row.begin(), row.end(), 0xFF000000u);
            if (y >= 250) std::fill(row.begin() + 400, row.end(), 0x40C08040u);  // painted
            // Written whole, every tile is real and holds the clear pixels the constants stand for.
            if (real)
                RIP_pb_put(l->pd, y, 0, 500, row.data());
            else if (y >= 250)
                RIP_pb_put(l->pd, y, 400, 100, row.data() + 400);
        }
        add_test_layer(d, 0x80204060, 12, 0xFFFF, Rect{0, 0, 300, 500});
        return d;
    };
    for (const Case& c : cases) {
        canvas* a = make(c, false);
        canvas* b = make(c, true);
        std::vector<UInt32> ra(500), rb(500);
        for (short y = 0; y < 300; y = short(y + 37)) {
            pb_get_composited(a, y, 0, 500, ra.data(), false, c.keep, false);
            pb_get_composited(b, y, 0, 500, rb.data(), false, c.keep, false);
            EXPECT_EQ(ra, rb) << c.method << " " << c.opacity << " " << int(c.own) << " row " << y;
        }
        for (short x = 0; x < 500; x = short(x + 53)) {
            pb_get_column_composited(a, 0, x, 300, ra.data(), false);
            pb_get_column_composited(b, 0, x, 300, rb.data(), false);
            EXPECT_EQ(ra, rb) << c.method << " " << c.opacity << " column " << x;
        }
        dispose_picture(a);
        dispose_picture(b);
    }
}

// A dissolve layer's pattern is keyed on its own pixels: with the layer and a shape's raster
// both off the document's origin, every entry shows the rows' pattern, and moving the layer
// moves its pattern with it.
TEST_F(Composite, DissolvePatternsAreTheLayersOwnInEveryEntryAndMoveWithIt) {
    constexpr short kH = 60, kW = 90;
    constexpr UInt32 kBase = 0x102030;
    doc = make_picture(kH, kW, "/tmp/composite.lmv", kBase, false);
    UInt32 seed = 3;
    layer* l = AddLayer(0xFF000000, 9, 0x8000, Rect{7, 11, 47, 81});
    scatter(l->pd, Rect{0, 0, 40, 70}, seed);
    auto* s = new shape;
    s->bounds = Rect{30, 3, 58, 40};
    s->flags |= kShapeFilled;
    s->KeepRasters(make_test_layer(0xFF000000, 9, 0xC000, s->bounds), nullptr);
    scatter(s->fill_raster->pd, Rect{0, 0, 28, 37}, seed);
    doc->AppendChild(s);
    using Grid = std::vector<std::vector<UInt32>>;
    auto rows = [&] {
        Grid g(kH, std::vector<UInt32>(kW));
        for (short r = 0; r < kH; ++r)
            pb_get_composited(doc, r, 0, kW, g[size_t(r)].data(), false, false, false);
        return g;
    };
    // Colours of the window of `got` at (top, left) that differ from `want` at (0, 0).
    auto differences = [](const Grid& want, const Grid& got, int top, int left, Rect r) {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                n += ((want[size_t(y)][size_t(x)] ^ got[size_t(y + top)][size_t(x + left)]) &
                      0xFFFFFF) != 0;
        return n;
    };
    const Rect whole{0, 0, kH, kW};
    const Grid main_rows = rows();
    int kept = 0;
    for (int y = 7; y < 47; ++y)
        for (int x = 11; x < 81; ++x) kept += (main_rows[size_t(y)][size_t(x)] & 0xFFFFFF) == kBase;
    EXPECT_GT(kept, 300);
    EXPECT_LT(kept, 2500);

    Grid columns(kH, std::vector<UInt32>(kW)), below(columns), bitmap(columns);
    std::vector<UInt32> line(kH);
    for (short x = 0; x < kW; ++x) {
        pb_get_column_composited(doc, 0, x, kH, line.data(), false);
        for (int y = 0; y < kH; ++y) columns[size_t(y)][size_t(x)] = line[size_t(y)];
    }
    std::vector<UInt32> bits(size_t(kH) * kW);
    pb_get_composited_bitmap(doc, bits.data(), kH, kW, whole);
    for (short y = 0; y < kH; ++y) {
        pb_get_composited_below_floater(doc, nullptr, y, 0, kW, below[size_t(y)].data());
        std::copy_n(bits.begin() + y * kW, kW, bitmap[size_t(y)].begin());
    }
    EXPECT_EQ(differences(main_rows, columns, 0, 0, whole), 0);
    EXPECT_EQ(differences(main_rows, below, 0, 0, whole), 0);
    EXPECT_EQ(differences(main_rows, bitmap, 0, 0, whole), 0);

    s->flags |= kCruiserHidden;
    const Grid alone = rows();
    l->bounds = Rect{16, 5, 56, 75};
    l->origin_v = 16;
    l->origin_h = 5;
    EXPECT_EQ(differences(alone, rows(), 9, -6, Rect{7, 11, 47, 81}), 0);
    dispose_picture_scrap(s->fill_raster);
    s->fill_raster = nullptr;
}

}  // namespace
