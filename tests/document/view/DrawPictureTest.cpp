#include <omp.h>

#include <algorithm>
#include <vector>

#include "LumivarRIPLib/Source/IRIP.h"
#include "LumivarRIPLib/Source/TileToView.h"
#include "document/DocumentFixture.h"
#include "document/compositing/Composite.h"
#include "document/compositing/CompositeServices.h"
#include "document/compositing/TestLayers.h"
#include "document/compositing/ViewScalePixels.h"
#include "document/pictures/DisplayBuffers.h"
#include "document/view/DrawPicture.h"
#include "document/view/Rasterize.h"
#include "platform/frameworks/ZoziruvaLighting.h"

namespace {

// A document shown in an off-screen window port, the window drawn and read back.
class DrawPicture : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        ASSERT_TRUE(composite_init());
        current_draw = this;
        window_background_color = 0x00777777;
    }
    void TearDown() override {
        install_composite_services(nullptr);
        deinitializeDisplayCode();  // the borrowed tiles go back before the pool does
        DisposeGWorld(world);
        if (doc) {
            delete doc->impasto_map;
            doc->impasto_map = nullptr;
            dispose_picture(doc);
        }
        if (other) dispose_picture(other);
        current_draw = nullptr;
        DocumentTest::TearDown();
    }
    void Make(short h, short w, UInt32 fill) {
        doc = make_picture(h, w, "/tmp/draw.lmv", fill, false);
        doc->edit_area = reinterpret_cast<LmvrEditArea*>(&area_token);
    }
    // The view: scale and matrix, picture point (0, 0) at the window's top-left, into a window
    // of wh × ww.
    void View(Fixed scale, const Fixed matrix[4], short wh, short ww,
              CFixedPoint2 window_anchor = {0, 0}) {
        const CFixedPoint2 p{0, 0};
        doc->view_scale = scale;
        doc->transforms.Init(&p, &window_anchor, scale, matrix);
        doc->image_rect = Rect{0, 0, wh, ww};
        doc->view_rect = doc->image_rect;
        DisposeGWorld(world);
        world = nullptr;
        ASSERT_EQ(NewGWorld(&world, 32, &doc->image_rect), noErr);
        Install();
    }
    void Install() {
        services.edit_area_canvas = [](const LmvrEditArea&) { return current_draw->doc; };
        services.window_port = [](canvas*) { return current_draw->world; };
        install_composite_services(&services);
    }
    layer* AddLayer(UInt32 colour, short method, UInt16 opacity, Rect bounds) {
        return add_test_layer(doc, colour, method, opacity, bounds);
    }
    UInt32 Port(int h, int v) {
        return GetPixel32(*GetGWorldPixMap(world), short(h), short(v)) & 0xFFFFFF;
    }
    // Every window pixel against the composited document at the pixel its view maps to.
    int Mismatches() {
        int bad = 0;
        std::vector<UInt32> row(size_t(doc->width));
        int cached = -1;
        for (int v = doc->image_rect.top; v < doc->image_rect.bottom; ++v)
            for (int h = doc->image_rect.left; h < doc->image_rect.right; ++h) {
                const Point wp{short(v), short(h)};
                CFixedPoint2 f;
                doc->transforms.window_point_to_picture_fixed(&wp, &f);
                const int px = f.x >> 16, py = f.y >> 16;
                UInt32 expected = window_background_color & 0xFFFFFF;
                if (px >= 0 && py >= 0 && px < doc->width && py < doc->height) {
                    if (py != cached) {
                        pb_get_composited(doc, short(py), 0, doc->width, row.data(), false, false,
                                          false);
                        cached = py;
                    }
                    expected = row[size_t(px)] & 0xFFFFFF;
                }
                if (Port(h, v) != expected && bad++ < 5)
                    ADD_FAILURE() << "window (" << h << ", " << v << "): " << std::hex << Port(h, v)
                                  << " not " << expected;
            }
        return bad;
    }
    void Stack() {
        AddLayer(0x00C08040, 4, 0x8000, Rect{5, 10, 40, 260});
        layer* top = AddLayer(0x00204060, 0, 0xFFFF, Rect{20, 200, 55, 290});
        for (short x = 0; x < 90; x += 3) Put(top->pd, 4, x, 0xFF000000);  // clear pixels
        Put(top->pd, 6, 7, 0x80FF0000);                                    // half clear
    }

public:
    static constexpr Fixed kIdentity[4] = {0x10000, 0, 0, 0x10000};
    canvas* doc = nullptr;
    canvas* other = nullptr;
    GWorldPtr world = nullptr;
    CompositeServices services{};
    char area_token = 0;
    inline static DrawPicture* current_draw = nullptr;
};

TEST_F(DrawPicture, TheDrawnWindowShowsTheCompositedDocument) {
    Make(60, 300, 0x00102030);
    Stack();
    View(0x10000, kIdentity, 70, 320);
    EXPECT_FALSE(draw_picture(doc, nullptr, nullptr));
    EXPECT_EQ(Mismatches(), 0);
    EXPECT_EQ(Port(310, 10), 0x777777u);  // beyond the picture: the window colour
}

// With the active layer's own mask shown and selected in the channel list, only that layer is
// drawn, and as its mask: a mask that hides everything shows black where the layer lies, one
// that shows everything the paper; the canvas around it stays as it is.
TEST_F(DrawPicture, TheSelectedLayerMaskIsShownInPlaceOfItsLayer) {
    Make(60, 300, 0x00FFFFFF);
    layer* l = AddLayer(0x00204060, 0, 0xFFFF, Rect{10, 20, 50, 200});
    static std::vector<UInt8> apply;
    static layer* shown;
    shown = l;
    // A stand-in: the display only asks whether the layer has a mask.
    l->mask = reinterpret_cast<layer_mask*>(&area_token);
    cruiser* const active = cruiser::active_cruiser;
    cruiser::active_cruiser = l;
    View(0x10000, kIdentity, 70, 320);
    services.is_layer_mask_visible = [](canvas*) { return true; };
    services.visible_user_mask = [](canvas*) -> IPictureDatabase* { return shown->pd; };
    services.layer_mask_selected = [](cruiser* c, canvas*) { return c == shown; };
    services.layer_mask_apply_tile = [](cruiser*, short, short) -> const UInt8* { return apply.data(); };
    Install();
    for (const auto& [value, seen] : {std::pair<UInt8, UInt32>{0, 0x000000}, {255, 0xFFFFFF}}) {
        apply.assign(size_t(960) * 240, value);
        EXPECT_FALSE(draw_picture(doc, nullptr, nullptr));
        EXPECT_EQ(Port(100, 30), seen) << int(value);
        EXPECT_EQ(Port(250, 5), 0xFFFFFFu) << int(value);  // the canvas beside the layer
    }
    // Not selected: the layer is drawn with its own colour again.
    services.layer_mask_selected = [](cruiser*, canvas*) { return false; };
    services.is_layer_mask_visible = [](canvas*) { return false; };
    Install();
    EXPECT_FALSE(draw_picture(doc, nullptr, nullptr));
    EXPECT_EQ(Port(100, 30), 0x204060u);
    l->mask = nullptr;
    cruiser::active_cruiser = active;
}

// A layer mask shown and selected in the channel list whose values reach past its layer: a
// redraw of part of the picture draws the whole picture; otherwise just the part.
TEST_F(DrawPicture, ASelectedLayerMaskPastItsLayerRedrawsTheWholePicture) {
    Make(60, 300, 0x00FFFFFF);
    layer* l = AddLayer(0x00204060, 0, 0xFFFF, Rect{10, 20, 50, 200});
    l->mask = reinterpret_cast<layer_mask*>(&area_token);  // a stand-in: only asked for
    cruiser* const active = cruiser::active_cruiser;
    cruiser::active_cruiser = doc->floating_picture = l;
    static bool selected;
    static Rect mask_rect;
    struct Case {
        const char* what;
        bool selected;
        Rect mask;
        bool whole;
    } cases[] = {{"past the layer", true, {0, 0, 60, 300}, true},
                 {"the layer's own bounds", true, {10, 20, 50, 200}, false},
                 {"not selected", false, {0, 0, 60, 300}, false}};
    for (const Case& c : cases) {
        selected = c.selected;
        mask_rect = c.mask;
        View(0x10000, kIdentity, 60, 300);
        services.layer_mask_selected = [](cruiser*, canvas*) { return selected; };
        services.layer_mask_full_rect = [](cruiser*) { return mask_rect; };
        Install();
        Rect part{12, 22, 14, 24};
        draw_picture(doc, &part, nullptr);
        EXPECT_EQ(Port(23, 13), 0x204060u) << c.what;
        EXPECT_EQ(Port(250, 55), c.whole ? 0xFFFFFFu : 0u) << c.what;
    }
    // Another document's layer, however its mask lies, is not this document's to widen for.
    doc->floating_picture = nullptr;
    selected = true;
    mask_rect = Rect{0, 0, 60, 300};
    View(0x10000, kIdentity, 60, 300);
    Rect part{12, 22, 14, 24};
    draw_picture(doc, &part, nullptr);
    EXPECT_EQ(Port(250, 55), 0u) << "another document's layer";
    l->mask = nullptr;
    cruiser::active_cruiser = active;
}

// While the grid overlay reaches past the picture (a perspective grid's horizon), every redraw
// draws the whole view, the surround beside the picture too; otherwise a redraw of part of the
// picture draws its window rectangle, and a whole one the picture's part of the view.
TEST_F(DrawPicture, AGridPastThePictureRedrawsTheWholeView) {
    Make(60, 300, 0x00102030);
    static bool fills;
    // The grid stand-in: every band it is given, painted green.
    services.render_grid = [](const LmvrEditArea&, UInt32* band, const Rect& r) {
        std::fill(band, band + SInt64(r.bottom - r.top) * (r.right - r.left), 0x0000FF00u);
    };
    services.grid_fills_view = [] { return fills; };
    Rect part{20, 100, 30, 120};
    struct Case {
        const char* what;
        bool fills;
        Rect* picture_rect;
        bool surround, outside_part;  // drawn beside the picture; in it, outside the part
    } cases[] = {{"horizon, part", true, &part, true, true},
                 {"horizon, whole", true, nullptr, true, true},
                 {"no horizon, part", false, &part, false, false},
                 {"no horizon, whole", false, nullptr, false, true}};
    for (const Case& c : cases) {
        fills = c.fills;
        View(0x10000, kIdentity, 100, 400);
        doc->image_rect = Rect{0, 0, 60, 300};
        Rect r = part;
        draw_picture(doc, c.picture_rect ? &r : nullptr, nullptr);
        EXPECT_EQ(Port(110, 25), 0x00FF00u) << c.what;
        EXPECT_EQ(Port(350, 80), c.surround ? 0x00FF00u : 0u) << c.what;
        EXPECT_EQ(Port(5, 5), c.outside_part ? 0x00FF00u : 0u) << c.what;
    }
}

// The clone marker is drawn over the source's window by exclusive-or: a redraw of the window,
// in part or whole, takes it off before and puts it back after, so that it is still seen and
// taking it away again leaves the picture. Another document's redraw leaves it alone.
TEST_F(DrawPicture, TheCloneMarkerComesOffAndBackAroundARedraw) {
    Make(60, 300, 0x00102030);
    other = make_picture(60, 300, "/tmp/other.lmv", 0x00405060, false);
    View(0x10000, kIdentity, 60, 300);
    static bool on;
    static picture* source;
    on = false;
    services.clone_source = []() -> picture* { return source; };
    services.clone_marker_onscreen = [] { return on; };
    // A small cross around window (40, 20).
    services.redraw_clone_marker = [] {
        PixMap& pm = **GetGWorldPixMap(current_draw->world);
        for (auto [h, v] : {std::pair{38, 20}, {39, 20}, {40, 20}, {41, 20}, {42, 20}, {40, 18},
                            {40, 19}, {40, 21}, {40, 22}}) {
            auto* row = reinterpret_cast<UInt32*>(pm.baseAddr +
                                                  SInt64(v) * (pm.rowBytes & kPixMapRowBytesMask));
            row[h] ^= 0x00FFFFFF;
        }
    };
    Install();
    draw_picture(doc, nullptr, nullptr);
    source = doc;
    services.redraw_clone_marker();
    on = true;
    const UInt32 marked = Port(40, 22);
    ASSERT_NE(marked, 0x102030u);
    Rect part{18, 36, 24, 44};
    for (Rect* r : {&part, static_cast<Rect*>(nullptr)}) {
        Rect drawn = part;
        draw_picture(doc, r ? &drawn : nullptr, nullptr);
        EXPECT_EQ(Port(40, 22), marked) << (r ? "part" : "whole");
        EXPECT_EQ(Port(42, 20), marked) << (r ? "part" : "whole");
    }
    services.redraw_clone_marker();
    on = false;
    EXPECT_EQ(Port(40, 22), 0x102030u);
    EXPECT_EQ(Port(42, 20), 0x102030u);
    // The marker in the source's window stays as it is while another document is drawn.
    source = other;
    on = true;
    static int marker_drawn;
    marker_drawn = 0;
    services.redraw_clone_marker = [] { ++marker_drawn; };
    Install();
    draw_picture(doc, nullptr, nullptr);
    EXPECT_EQ(marker_drawn, 0);
}

// A selected text layer's selection is drawn over all the band shows (an opaque layer above it
// and the grid) while a tool that edits texts or their paths is current, at its place in a later
// band too; not for another tool, nor for a text not selected or hidden.
TEST_F(DrawPicture, TheTextSelectionIsDrawnOverTheBand) {
    Make(400, 1000, 0x00102030);  // 1,000 pixels across: bands of 262 rows
    auto* text = new text_cruiser;
    text->bounds = Rect{300, 500, 340, 600};
    text->text = reinterpret_cast<CText*>(&area_token);  // a stand-in, only passed on
    doc->AppendChild(text);
    AddLayer(0x00204060, 0, 0xFFFF, Rect{0, 0, 400, 1000});
    services.render_grid = [](const LmvrEditArea&, UInt32* band, const Rect& r) {
        std::fill(band, band + SInt64(r.bottom - r.top) * (r.right - r.left), 0x0000FF00u);
    };
    // The selection stand-in marks the band pixel of the text's picture point (510, 310).
    services.screen_render_text_selection = [](CText*, const COffsetAffine2D& to_band,
                                               UInt32* band, short rows, short columns,
                                               const Rect& clip) {
        CFixedPoint2 p{510 << 16, 310 << 16};
        to_band.Transform(p);
        const int h = p.x >> 16, v = p.y >> 16;
        if (v >= clip.top && v < clip.bottom && h >= clip.left && h < clip.right && v < rows)
            band[SInt64(v) * columns + h] = 0x00FF0000u;
    };
    static short tool;
    DocumentServices ds{};
    ds.current_tool = [] { return tool; };
    install_document_services(&ds);
    struct Case {
        const char* what;
        short tool;
        bool selected, hidden, shown;
    } cases[] = {{"text tool", 15, true, false, true},
                 {"direct selection", 16, true, false, true},
                 {"add point", 18, true, false, true},
                 {"remove point", 19, true, false, true},
                 {"brush", 1, true, false, false},
                 {"layer adjuster", 2, true, false, false},
                 {"not selected", 15, false, false, false},
                 {"hidden", 15, true, true, false}};
    for (const Case& c : cases) {
        tool = c.tool;
        text->selected = c.selected ? 1 : 0;
        text->flags = c.hidden ? (text->flags | kCruiserHidden) : (text->flags & ~kCruiserHidden);
        View(0x10000, kIdentity, 400, 1000, CFixedPoint2{-(7 << 16), 0});  // scrolled 7 left
        draw_picture(doc, nullptr, nullptr);
        EXPECT_EQ(Port(503, 310), c.shown ? 0xFF0000u : 0x00FF00u) << c.what;
        EXPECT_EQ(Port(503, 300), 0x00FF00u) << c.what;
    }
    text->text = nullptr;
}

TEST_F(DrawPicture, ZoomedAndRotatedViewsSampleTheNearestPixel) {
    Make(60, 300, 0x00102030);
    Stack();
    View(0x20000, kIdentity, 130, 200);
    draw_picture(doc, nullptr, nullptr);
    EXPECT_EQ(Mismatches(), 0);
    // A quarter turn: picture x runs down the window, picture y to the left.
    const Fixed quarter[4] = {0, -0x10000, 0x10000, 0};
    View(0x10000, quarter, 310, 70, CFixedPoint2{60 << 16, 0});
    draw_picture(doc, nullptr, nullptr);
    EXPECT_EQ(Mismatches(), 0);
}

TEST_F(DrawPicture, WideWindowsAreDrawnInBandsWithoutGapOrOverlap) {
    Make(200, 2000, 0x00102030);
    AddLayer(0x00FF0000, 12, 0xC000, Rect{0, 0, 200, 2000});
    layer* l = AddLayer(0x0000FF00, 17, 0xFFFF, Rect{128, 0, 135, 2000});  // across the seam
    Put(l->pd, 3, 5, 0xFF000000);
    View(0x10000, kIdentity, 200, 2000);
    draw_picture(doc, nullptr, nullptr);
    EXPECT_EQ(Mismatches(), 0);
    EXPECT_EQ(RegionArea(world->flushed), 200L * 2000);
}

TEST_F(DrawPicture, ARefreshRectangleDrawsOnlyItsWindowArea) {
    Make(60, 300, 0x00102030);
    View(0x10000, kIdentity, 60, 300);
    Rect r{10, 10, 20, 30};
    draw_picture(doc, &r, nullptr);
    EXPECT_EQ(Port(15, 15), 0x102030u);
    EXPECT_EQ(Port(40, 15), 0u);
    Rect outside{100, 400, 120, 420};
    EXPECT_FALSE(draw_picture(doc, &outside, nullptr));
}

TEST_F(DrawPicture, HiddenCanvasShowsTheCheckerboardUnderItsLayers) {
    Make(40, 40, 0x00102030);
    doc->flags |= kCruiserHidden;
    View(0x10000, kIdentity, 40, 40);
    draw_picture(doc, nullptr, nullptr);
    EXPECT_EQ(Port(0, 0), 0xCCCCCCu);
    EXPECT_EQ(Port(8, 0), 0xFFFFFFu);
    EXPECT_EQ(Port(8, 8), 0xCCCCCCu);
}

TEST_F(DrawPicture, ZoomingOutWithSmoothDisplayAveragesBlocks) {
    Make(240, 240, 0);
    std::vector<UInt32> row(240);
    for (int x = 0; x < 240; ++x) row[size_t(x)] = (x & 1) ? 0x00FEFEFE : 0;
    for (short y = 0; y < 240; ++y) RIP_pb_put(doc->pd, y, 0, 240, row.data());
    View(0x8000, kIdentity, 120, 120);
    draw_picture(doc, nullptr, nullptr);
    EXPECT_EQ(Port(10, 10), 0u);  // nearest pixel: an even column
    services.smooth_display = [] { return true; };
    Install();
    draw_picture(doc, nullptr, nullptr);
    EXPECT_EQ(Port(10, 10), 0x7F7F7Fu);
    EXPECT_EQ(Port(119, 119), 0x7F7F7Fu);
}

TEST_F(DrawPicture, InterruptedDrawingCopiesNothingAndRecordsTheMissedTiles) {
    Make(60, 300, 0x00102030);
    View(0x10000, kIdentity, 60, 300);
    DocumentServices ds{};
    ds.event_avail = [](UInt16, EventRecord* e) {
        *e = EventRecord{};
        e->what = mouseDown;
        return true;
    };
    install_document_services(&ds);
    RgnHandle update = NewRgn();
    EXPECT_TRUE(draw_picture(doc, nullptr, update));
    EXPECT_EQ(Port(5, 5), 0u);
    Rect b;
    GetRegionBounds(update, &b);
    EXPECT_EQ(RegionArea(update), 60L * 300);
    DisposeRgn(update);
}

// Runs of plain layers are combined tile block by tile block; between them a dissolve layer,
// layers off the tile grid, a hidden one and constant tiles, clear or coloured. Several bands,
// scrolled by whole pixels, by half a pixel and zoomed: each window pixel is the composite.
TEST_F(DrawPicture, LayerStacksShowTheirCompositeInEveryView) {
    Make(500, 700, 0x00102030);
    UInt32 seed = 7;
    scatter(doc->pd, Rect{0, 0, 500, 700}, seed);
    layer* normal = AddLayer(0xFF000000, 0, 0xFFFF, Rect{0, 0, 500, 700});
    scatter(normal->pd, Rect{0, 0, 240, 700}, seed);  // the lower tiles stay clear constants
    scatter(normal->pd, Rect{240, 0, 500, 230}, seed);
    layer* inverted = AddLayer(0xFF000000, 0, 0x8000, Rect{240, 240, 500, 700});
    inverted->layer_flags[kLayerOwnMaskInverted] = 1;
    scatter(inverted->pd, Rect{0, 0, 260, 460}, seed);
    layer* unmasked = AddLayer(0x00C08040, 4, 0xC000, Rect{0, 0, 500, 700});
    unmasked->layer_flags[kLayerOwnMaskUsed] = 0;
    scatter(unmasked->pd, Rect{100, 300, 140, 650}, seed);
    layer* off_grid = AddLayer(0xFF000000, 12, 0xFFFF, Rect{5, 13, 300, 400});
    scatter(off_grid->pd, Rect{0, 0, 295, 387}, seed);
    AddLayer(0x00FF00FF, 0, 0xFFFF, Rect{0, 0, 500, 700})->flags |= kCruiserHidden;
    for (short method : {13, 0}) {
        layer* l = AddLayer(0xFF000000, method, method ? 0xFFFF : 0x4000, Rect{0, 0, 500, 700});
        scatter(l->pd, Rect{0, 0, 500, 700}, seed);
    }
    struct Case {
        Fixed scale;
        const Fixed* matrix;
        CFixedPoint2 anchor;
    } cases[] = {{0x10000, kIdentity, {0, 0}},
                 {0x10000, kIdentity, {-(37 << 16), 11 << 16}},
                 {0x10000, kIdentity, {-(37 << 16) + 0x8000, 11 << 16}},
                 {0x20000, kIdentity, {-(100 << 16), 0}}};
    for (const Case& c : cases) {
        View(c.scale, c.matrix, 480, 720, c.anchor);
        draw_picture(doc, nullptr, nullptr);
        EXPECT_EQ(Mismatches(), 0) << c.scale << " " << c.anchor.x;
    }
    // A redraw of a small rectangle crossing tile corners draws just its window rectangle,
    // which takes in the pixels past its bottom and right.
    View(0x10000, kIdentity, 480, 720);
    Rect r{230, 225, 262, 257};
    draw_picture(doc, &r, nullptr);
    std::vector<UInt32> row(700);
    for (int y = 0; y < 480; ++y) {
        pb_get_composited(doc, short(y), 0, 700, row.data(), false, false, false);
        for (int x = 0; x < 700; ++x) {
            const bool inside = y >= r.top && y <= r.bottom && x >= r.left && x <= r.right;
            if (Port(x, y) != (inside ? row[size_t(x)] & 0xFFFFFF : 0u)) {
                ADD_FAILURE() << "(" << x << ", " << y << "): " << std::hex << Port(x, y) << " "
                              << row[size_t(x)];
                return;
            }
        }
    }
}

// A window large enough to share its tile blocks among the thread team, and rectangles too small
// for it across tile seams, show the composite of every blend family the pass draws at a given
// opacity: at full and part opacity, through each own-mask mode, over layers starting a tile in
// and tiles left constant; the team's window is also the one a single thread draws.
TEST_F(DrawPicture, TheTeamDrawsEveryBlendFamilyAsOneThreadDoes) {
    constexpr short kH = 530, kW = 750;
    Make(kH, kW, 0x00102030);
    UInt32 seed = 23;
    scatter(doc->pd, Rect{0, 0, kH, kW}, seed);
    int i = 0;
    for (short method : {0, 3, 4, 12, 13, 14, 15, 17, 18, 19})
        for (UInt16 opacity : {0xFFFF, 0xA000, 0x4000}) {
            const Rect bounds = i % 4 == 3 ? Rect{240, 240, kH, kW} : Rect{0, 0, kH, kW};
            layer* l = AddLayer(0xFF000000, method, opacity, bounds);
            l->layer_flags[kLayerOwnMaskUsed] = i % 3 != 2;
            l->layer_flags[kLayerOwnMaskInverted] = i % 3 == 1;
            const short h = short(bounds.bottom - bounds.top),
                        w = short(bounds.right - bounds.left);
            scatter(l->pd, Rect{0, 0, i % 5 == 4 ? short(200) : h, w}, seed);
            ++i;
        }
    auto window = [&] {
        std::vector<UInt32> out;
        for (int v = 0; v < 520; ++v)
            for (int h = 0; h < 740; ++h) out.push_back(Port(h, v));
        return out;
    };
    const int threads = omp_get_max_threads();
    for (CFixedPoint2 anchor : {CFixedPoint2{0, 0}, CFixedPoint2{-(37 << 16), 11 << 16}}) {
        View(0x10000, kIdentity, 520, 740, anchor);
        draw_picture(doc, nullptr, nullptr);
        EXPECT_EQ(Mismatches(), 0) << anchor.x;
        const std::vector<UInt32> team = window();
        omp_set_num_threads(1);
        View(0x10000, kIdentity, 520, 740, anchor);
        draw_picture(doc, nullptr, nullptr);
        omp_set_num_threads(threads);
        EXPECT_TRUE(window() == team) << "one thread draws another window " << anchor.x;
    }
    std::vector<UInt32> row(kW);
    for (Rect r : {Rect{230, 225, 262, 257}, Rect{1, 470, 35, 490}, Rect{470, 0, 519, 90}}) {
        View(0x10000, kIdentity, 520, 740);
        draw_picture(doc, &r, nullptr);
        for (int y = 0; y < 520; ++y) {
            pb_get_composited(doc, short(y), 0, kW, row.data(), false, false, false);
            for (int x = 0; x < 740; ++x) {
                const bool inside = y >= r.top && y <= r.bottom && x >= r.left && x <= r.right;
                if (Port(x, y) != (inside ? row[size_t(x)] & 0xFFFFFF : 0u)) {
                    ADD_FAILURE() << "(" << x << ", " << y << ") of " << r.left << ", " << r.top
                                  << ": " << std::hex << Port(x, y) << " " << row[size_t(x)];
                    return;
                }
            }
        }
    }
}

// The picture's own pixels are drawn with the first run of plain layers, or on their own before
// a layer of another kind comes first; a pool too small to hold a block's tiles at once draws
// the layers as their tiles come. Each window pixel is the composite, also past the picture.
TEST_F(DrawPicture, ThePicturesOwnPixelsStartTheFirstRunOfPlainLayers) {
    struct Case {
        const char* name;
        short first_method;  // -1: no layer before the plain ones
        int plain_layers;
        int pool_percent;
    } cases[] = {{"plain layers first", -1, 4, 20},
                 {"a dissolve layer first", 9, 4, 20},
                 {"no layers", -1, 0, 20},
                 {"more tiles than the pool holds", -1, 10, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (doc) dispose_picture(doc);
        doc = nullptr;
        UsePool(c.pool_percent);
        Make(300, 500, 0x00102030);
        UInt32 seed = 3;
        scatter(doc->pd, Rect{0, 0, 300, 500}, seed);
        if (c.first_method >= 0)
            scatter(AddLayer(0xFF000000, c.first_method, 0x8000, Rect{0, 0, 300, 500})->pd,
                    Rect{0, 0, 300, 500}, seed);
        for (int i = 0; i < c.plain_layers; ++i) {
            layer* l = AddLayer(0xFF000000, 0, i % 2 ? 0xFFFF : 0x9000, Rect{0, 0, 300, 500});
            l->layer_flags[kLayerOwnMaskInverted] = i % 3 == 1;
            scatter(l->pd, Rect{0, short(i * 20), 300, 500}, seed);
        }
        for (CFixedPoint2 anchor : {CFixedPoint2{0, 0}, CFixedPoint2{-(37 << 16), 11 << 16}}) {
            View(0x10000, kIdentity, 320, 480, anchor);
            draw_picture(doc, nullptr, nullptr);
            EXPECT_EQ(Mismatches(), 0) << anchor.x;
        }
        Rect r{230, 225, 262, 257};
        draw_picture(doc, &r, nullptr);
        EXPECT_EQ(Mismatches(), 0) << "redrawn rectangle";
        deinitializeDisplayCode();
    }
}

// Which pixels a dissolve layer takes belongs to the picture: the window shows the pixels the
// composite gives whatever the scroll, the band a row falls in, the zoom or a turn.
TEST_F(DrawPicture, DissolveLayersShowTheCompositesPatternInEveryView) {
    Make(500, 700, 0x00102030);
    UInt32 seed = 11;
    scatter(doc->pd, Rect{0, 0, 500, 700}, seed);
    layer* whole = AddLayer(0xFF000000, 9, 0x8000, Rect{0, 0, 500, 700});
    scatter(whole->pd, Rect{0, 0, 500, 700}, seed);
    layer* off_grid = AddLayer(0xFF000000, 9, 0xC000, Rect{5, 13, 480, 690});
    scatter(off_grid->pd, Rect{0, 0, 475, 677}, seed);
    const Fixed quarter[4] = {0, -0x10000, 0x10000, 0};
    struct Case {
        Fixed scale;
        const Fixed* matrix;
        CFixedPoint2 anchor;
        short wh, ww;  // 480 × 720 takes two bands, the second from window row 364
    } cases[] = {{0x10000, kIdentity, {0, 0}, 360, 600},
                 {0x10000, kIdentity, {-(37 << 16), 11 << 16}, 360, 600},
                 {0x10000, kIdentity, {-(37 << 16) + 0x8000, -(9 << 16)}, 360, 600},
                 {0x10000, kIdentity, {-(20 << 16), -(30 << 16)}, 480, 720},
                 {0x20000, kIdentity, {-(100 << 16), -(3 << 16)}, 480, 720},
                 {0x10000, quarter, {500 << 16, -(40 << 16)}, 100, 140}};
    for (const Case& c : cases) {
        View(c.scale, c.matrix, c.wh, c.ww, c.anchor);
        draw_picture(doc, nullptr, nullptr);
        EXPECT_EQ(Mismatches(), 0) << c.scale << " " << c.anchor.x << " " << c.anchor.y;
    }
}

// An interruption after the first tiles: the band they were drawn in is never shown, so the
// missed region holds them too.
TEST_F(DrawPicture, AnInterruptedBandIsMissedWhole) {
    Make(500, 700, 0x00102030);
    View(0x10000, kIdentity, 500, 700);
    static int asked = 0;
    asked = 0;
    DocumentServices ds{};
    ds.event_avail = [](UInt16, EventRecord* e) {
        *e = EventRecord{};
        e->what = mouseDown;
        return ++asked > 2;
    };
    install_document_services(&ds);
    RgnHandle update = NewRgn();
    EXPECT_TRUE(draw_picture(doc, nullptr, update));
    EXPECT_EQ(RegionArea(update), 500L * 700);
    DisposeRgn(update);
}

TEST_F(DrawPicture, TracingPaperAtHalfOpacityHalvesEachByte) {
    Make(30, 30, 0x00FF8001);
    other = make_picture(30, 30, "/tmp/trace.lmv", 0x00FF4003, false);
    View(0x10000, kIdentity, 30, 30);
    services.clone_tracing = [] { return true; };
    services.clone_source = []() -> picture* { return current_draw->other; };
    Install();
    draw_picture(doc, nullptr, nullptr);
    EXPECT_EQ(Port(3, 3), 0xFE6001u);  // 127 + 127, 64 + 32, 0 + 1
    services.tracing_paper_opacity = [] { return 0.25f; };
    Install();
    draw_picture(doc, nullptr, nullptr);
    EXPECT_EQ(Port(3, 3), 0xFF7002u);  // 0.75 a + 0.25 b + 0.5, truncated: 255, 112, 2
}

TEST_F(DrawPicture, ImpastoShadesSlopesAndLeavesFlatPaint) {
    Make(40, 40, 0x00808080);
    picture_database::new_database(doc->dd, doc, 40, 40, Zoziruva::kNoDepth, 0, false, 0, 0);
    doc->impasto_on = 1;
    doc->impasto_map = new emap_impasto;
    Put(doc->dd, 10, 11, Zoziruva::kNoDepth + 16384);
    Put(doc->dd, 10, 12, Zoziruva::kNoDepth + 32768);
    View(0x10000, kIdentity, 40, 40);
    draw_picture(doc, nullptr, nullptr);
    EXPECT_EQ(Port(30, 30), 0x808080u);
    EXPECT_LT(Port(11, 11) & 0xFF, 0x80u);  // faces away from the light
    composite_start();
    EXPECT_EQ(Mismatches(), 0);  // the span compositor lights the same way
}

// The window shows a stack over impasto relief as the flattened document does, whatever is
// saved from it: an opaque layer over the relief hides it (no light on it), a half-clear one lets
// it through, a layer with its own depth raises its part, and a hidden one changes nothing; in
// the plain view and zoomed in.
TEST_F(DrawPicture, ImpastoUnderALayerStackShowsAsTheFlattenedDocument) {
    Make(80, 120, 0x00808080);
    picture_database::new_database(doc->dd, doc, 120, 80, Zoziruva::kNoDepth, 0, false, 0, 0);
    doc->impasto_on = 1;
    doc->impasto_map = new emap_impasto;
    // Ridges down every fourth column and across every seventh row.
    for (short y = 0; y < 80; ++y)
        for (short x = 0; x < 120; ++x)
            if (x % 4 == 0 || y % 7 == 0) Put(doc->dd, y, x, Zoziruva::kNoDepth + UInt32(4096 + 97 * ((x + y) % 37)));
    AddLayer(0x00204060, 0, 0xFFFF, Rect{5, 10, 40, 50});  // opaque, no depth of its own
    layer* clear = AddLayer(0x80C08040, 0, 0xFFFF, Rect{30, 40, 70, 90});
    layer* raised = AddLayer(0x00406020, 0, 0xFFFF, Rect{50, 70, 78, 118});
    picture_database::new_database(raised->dd, raised, raised->width, raised->height, Zoziruva::kNoDepth, 0,
                                   false, 0, 0);
    raised->composite_depth = Zoziruva::kDepthCovered;
    for (short y = 55; y < 65; ++y)
        for (short x = 75; x < 100; ++x)
            Put(raised->dd, short(y - raised->origin_v), short(x - raised->origin_h), Zoziruva::kNoDepth + 8192);
    AddLayer(0x00FF00FF, 0, 0xFFFF, Rect{0, 0, 80, 120})->flags |= kCruiserHidden;
    ASSERT_NE(clear, nullptr);
    for (Fixed scale : {Fixed(0x10000), Fixed(0x20000)}) {
        View(scale, kIdentity, 80, 120);
        draw_picture(doc, nullptr, nullptr);
        composite_start();
        EXPECT_EQ(Mismatches(), 0) << "at scale " << scale;
    }
}

TEST_F(DrawPicture, RunsWiderThanTheDefaultRowBufferAreCombinedWhole) {
    // At 16 times a tile's row covers 2,048 window pixels, past the four rows of 480 the row
    // buffer was sized for.
    Make(60, 240, 0x00102030);
    AddLayer(0x00C08040, 12, 0xC000, Rect{0, 0, 60, 240});
    View(0x100000, kIdentity, 32, 2048);
    draw_picture(doc, nullptr, nullptr);
    EXPECT_EQ(Mismatches(), 0);
}

TEST_F(DrawPicture, ZoomedOutImpastoShadesFromItsOwnWorkAreaUnfiltered) {
    Make(240, 240, 0x00808080);
    picture_database::new_database(doc->dd, doc, 240, 240, Zoziruva::kNoDepth, 0, false, 0, 0);
    doc->impasto_on = 1;
    doc->impasto_map = new emap_impasto;
    for (short x = 0; x < 240; ++x) Put(doc->dd, 100, x, Zoziruva::kNoDepth + 2048);
    services.smooth_display = [] { return true; };
    View(0x8000, kIdentity, 120, 120);
    draw_picture(doc, nullptr, nullptr);
    EXPECT_EQ(Port(60, 10), 0x808080u);
    EXPECT_NE(Port(60, 50), 0x808080u);  // the ridge, row 100 of the picture
}

TEST_F(DrawPicture, GhostInformationSwitchesTheOverlay) {
    Make(10, 10, 0);
    View(0x10000, kIdentity, 10, 10);
    static int overlays = 0;
    overlays = 0;
    services.draw_tool_overlay = [](const LmvrEditArea&) { ++overlays; };
    Install();
    draw_ghosts(doc);
    create_ghost_info(doc);
    draw_ghosts(doc);
    static_cast<SInt32*>(doc->ghost_info)[2] = 0;
    draw_ghosts(doc);
    EXPECT_EQ(overlays, 2);
    destroy_ghost_info(doc);
    EXPECT_EQ(doc->ghost_info, nullptr);
    destroy_ghost_info(nullptr);
}

TEST(Rasterize, ExtentsSkipWhatFallsOutsideTheBlock) {
    UInt32 row[10];
    UInt32* first;
    short count, kind;
    SInt32 x, y;
    // Starts 2.5 pixels left of the block, one pixel per step, block 0..4.
    DetermineRotatedPixelExtents(row, row + 10, -0x28000, 0, 0x10000, 0, 0, 0, 0x10000, 0x40000,
                                 first, count, x, y, kind);
    EXPECT_EQ(first, row + 3);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(x, 0x8000);
    EXPECT_EQ(kind, 1);
    DetermineRotatedPixelExtents(row, row + 10, 0x50000, 0, 0x10000, 0, 0, 0, 0x10000, 0x40000,
                                 first, count, x, y, kind);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(first, row);
}

// A mask block combined through a dissolve selection takes the pattern at the block's own
// positions, not at the window's.
TEST(Rasterize, MaskBlocksCombineAtTheirSourcePositions) {
    UInt32 seed = 5;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    std::vector<UInt8> mask(40 * 40);
    for (UInt8& m : mask) m = UInt8(next() >> 24);
    const Rect band_rect{45, 0, 70, 100}, dest{50, 60, 60, 80};
    std::vector<UInt32> band(25 * 100);
    for (UInt32& p : band) p = next();
    std::vector<UInt32> expected = band, scratch(100);
    COffsetAffine2D w2s;
    w2s.Init(0x10000, 0, 0, 0x10000, 0, 0, 0, 0);
    const SInt32 origin[2] = {203 << 16, 102 << 16};
    const Rect block{100, 200, 140, 240};  // document rows 100-139, columns 200-239
    IRIP::float_combine_setup(0x8000, false, 9, false, false, false, false, false);
    RasterizeMaskTile(7, w2s, dest, origin, mask.data(), block, 40, Rect{0, 0, 40, 40}, band.data(),
                      band_rect, scratch.data(), 0, 0);
    for (int j = 0; j < 10; ++j) {
        for (int i = 0; i < 20; ++i)
            scratch[size_t(i)] = mask[size_t((2 + j) * 40 + 3 + i)] * 0x01010101u;
        IRIP::SetCombineCoordinates(203, 102 + j);
        IRIP::GetFloatCombineProc()(expected.data() + (5 + j) * 100 + 60, scratch.data(), 20);
    }
    IRIP::float_combine_setup(0xFFFF, false, 0, false, false, false, false, false);
    EXPECT_EQ(band, expected);
}

TEST_F(DrawPicture, ZoomOutFiltersReduceTilesAndTheirGeometry) {
    const UInt32 clear[4] = {0xFF000000, 0xFF112233, 0xFF000000, 0xFF445566};
    EXPECT_EQ(a2x2(clear, 2, false), 0xFFFFFFFFu);
    const UInt32 mixed[4] = {0x00FF0000, 0xFF00FF00, 0x000000FF, 0xFF000000};
    EXPECT_EQ(a2x2(mixed, 2, false), 0x7F7F007Fu);
    EXPECT_EQ(a2x2(mixed, 2, true), 0x7F3F3F3Fu);
    std::vector<UInt32> tile(240 * 240, 0x00102030);
    UInt8* mask = nullptr;
    SampleGeometry g{};
    g.zoom = 0xCCCC;  // 80 %: the largest zoom whose inverse reaches 1.25
    g.stride = 240;
    g.dx_dx = g.dy_dy = 0x14000;
    g.max_x = g.max_y = 240 << 16;
    UInt32* out = adjust_tb(tile.data(), mask, g, true);
    ASSERT_NE(out, tile.data()) << "no reduction";
    EXPECT_EQ(g.stride, 192);
    EXPECT_EQ(g.dx_dx, 0x10000);
    EXPECT_EQ(g.dy_dy, 0x10000);
    EXPECT_EQ(g.max_x, 192 << 16);
    EXPECT_EQ(out[191 * 192 + 191], 0x00102030u);
    for (auto [zoom, box] : {std::pair{0x4000, 4}, {0x2000, 8}, {0xCCC, 16}}) {
        SampleGeometry z{};
        z.zoom = zoom;
        z.stride = 240;
        z.max_x = 240 << 16;
        EXPECT_NE(adjust_tb(tile.data(), mask, z, true), tile.data()) << zoom;
        EXPECT_EQ(z.stride, 240 / box) << zoom;
    }
    CBufferGuard::aguard.DestroyBuffers();
}

// A layer shown from blocks at the view's scale draws the window, and composites, as the layer
// whose pixels are those blocks spread over the positions: zoomed out by the blocks' side and by
// others, scrolled off the blocks' grid, turned, through a blending method, with and without
// smooth display.
TEST_F(DrawPicture, ALayerShownFromBlocksDrawsAsItsSpreadPixels) {
    struct Case {
        const char* what;
        int shift;
        Fixed scale;
        bool turned;
        CFixedPoint2 anchor;
        bool smooth;
    };
    const Case cases[] = {
        {"blocks of 4 at 25 %", 2, 0x4000, false, {0, 0}, false},
        {"blocks of 4 at 25 %, scrolled", 2, 0x4000, false, {-(3 << 16) - 0x6000, -(1 << 16)}, false},
        {"blocks of 2 at 50 %, smooth", 1, 0x8000, false, {-(5 << 16), -(2 << 16)}, true},
        {"blocks of 4 at 25 %, smooth", 2, 0x4000, false, {0, 0}, true},
        {"blocks of 4 at 33 %, smooth", 2, 0x5555, false, {-(1 << 16), 0}, true},
        {"blocks of 8 at 12.5 %, turned", 3, 0x2000, true, {63 << 16, 0}, false},
    };
    constexpr short kH = 500, kW = 1000;
    Make(kH, kW, 0x00102030);
    layer* l = AddLayer(0, 4, 0xC000, Rect{0, 0, kH, kW});
    const Fixed quarter[4] = {0, -0x10000, 0x10000, 0};
    for (const Case& c : cases) {
        const int side = 1 << c.shift;
        const short bh = short((kH + side - 1) >> c.shift), bw = short((kW + side - 1) >> c.shift);
        auto block = [](int bx, int by) {
            const UInt32 top = (bx + by) % 5 == 0 ? 0xFFu : bx % 3 == 0 ? 0x80u : 0u;
            return top << 24 | UInt32((by * 7) & 0xFF) << 16 | UInt32((bx * 5) & 0xFF) << 8 |
                   UInt32((bx * 37 + by * 11) & 0xFF);
        };
        auto* blocks = new IPictureDatabase();
        ASSERT_TRUE(blocks->new_database(bw, bh, 0xFF000000u, 0, 0, 0));
        std::vector<UInt32> row(kW);
        for (short y = 0; y < bh; ++y) {
            for (short x = 0; x < bw; ++x) row[size_t(x)] = block(x, y);
            blocks->pb_put(y, 0, bw, row.data());
        }
        for (short y = 0; y < kH; ++y) {
            for (short x = 0; x < kW; ++x) row[size_t(x)] = block(x >> c.shift, y >> c.shift);
            RIP_pb_put(l->pd, y, 0, kW, row.data());
        }
        services.smooth_display = c.smooth ? +[] { return true; } : nullptr;
        const short wh = 130, ww = c.turned ? 70 : 260;
        View(c.scale, c.turned ? quarter : kIdentity, wh, ww, c.anchor);
        auto window = [&] {
            draw_picture(doc, nullptr, nullptr);
            std::vector<UInt32> px;
            for (short v = 0; v < wh; ++v)
                for (short h = 0; h < ww; ++h) px.push_back(Port(h, v));
            return px;
        };
        const std::vector<UInt32> spread = window();
        // The composite readers take the blocks too, along rows and down columns.
        auto composited = [&] {
            std::vector<UInt32> px(size_t(kW) * 3 + kH), part(kW);
            for (int i = 0; i < 3; ++i) {
                pb_get_composited(doc, short(i * 166 + 3), 0, kW, part.data(), false, false, false);
                std::copy(part.begin(), part.end(), px.begin() + i * kW);
            }
            pb_get_column_composited(doc, 0, 997, kH, px.data() + 3 * kW, false);
            return px;
        };
        const std::vector<UInt32> spreadRead = composited();
        // The layer's own pixels are not what is shown while the blocks are.
        row.assign(kW, 0x00FF00FFu);
        for (short y = 0; y < kH; ++y) RIP_pb_put(l->pd, y, 0, kW, row.data());
        set_view_scale_pixels(l, blocks, c.shift);
        const std::vector<UInt32> shown = window();
        const std::vector<UInt32> read = composited();
        set_view_scale_pixels(l, nullptr, 0);
        EXPECT_TRUE(shown == spread) << c.what;
        EXPECT_TRUE(read == spreadRead) << c.what << ": composited";
        EXPECT_LT(std::count(spread.begin(), spread.end(), spread[size_t(wh / 2) * ww + 20]),
                  long(spread.size() / 4))
            << c.what << ": the window shows the blocks' colours";
        EXPECT_NE(window(), spread) << c.what << ": the layer's own pixels show again";
        blocks->dispose_database();
    }
    services.smooth_display = nullptr;
    Install();
}

}  // namespace

namespace {
bool gTablesOn = false;
}

// While a tonal effect previews through the transfer tables, its target (the active layer, or
// the picture itself when none is active) is still drawn in the one pass with the layers around
// it, and the window shows what the target's pixels taken through the tables would composite to.
TEST_F(DrawPicture, TheTransferTablesPreviewKeepsTheOnePass) {
    constexpr short kH = 300, kW = 500;
    Make(kH, kW, 0x00102030);
    UInt32 seed = 11;
    scatter(doc->pd, Rect{0, 0, 300, 500}, seed);
    layer* below = AddLayer(0xFF000000, 0, 0x9000, Rect{0, 0, 300, 500});
    scatter(below->pd, Rect{0, 0, 300, 500}, seed);
    layer* target = AddLayer(0xFF000000, 0, 0xC000, Rect{0, 0, 300, 500});
    scatter(target->pd, Rect{0, 0, 300, 500}, seed);
    layer* above = AddLayer(0xFF000000, 0, 0x7000, Rect{0, 0, 300, 500});
    scatter(above->pd, Rect{0, 240, 300, 500}, seed);
    ASSERT_TRUE(RIP_setup_transfer_tables());
    for (int i = 0; i < 256; ++i) {
        transfer_table_red[i] = UInt8(255 - i);
        transfer_table_green[i] = UInt8(i / 2);
        transfer_table_blue[i] = UInt8(std::min(255, i * 3));
    }
    services.unity_transfer = [] { return !gTablesOn; };
    View(0x10000, kIdentity, 320, 480);
    auto window = [&] {
        draw_picture(doc, nullptr, nullptr);
        std::vector<UInt32> out;
        for (int v = 0; v < 320; ++v)
            for (int h = 0; h < 480; ++h) out.push_back(Port(h, v));
        return out;
    };
    auto through = [](picture_database& db, short h, short w) {
        std::vector<UInt32> row(static_cast<size_t>(w));
        for (short y = 0; y < h; ++y) {
            RIP_pb_get(db, y, 0, w, row.data());
            for (UInt32& p : row) p = through_transfer(p);
            RIP_pb_put(db, y, 0, w, row.data());
        }
    };
    struct Case {
        const char* name;
        cruiser* active;
        picture* shown;  // whose pixels the tables change
    } cases[] = {{"an active layer", target, target}, {"no active layer", nullptr, doc}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cruiser::active_cruiser = c.active;
        gTablesOn = false;
        const long before = display_rows_in_passes();
        window();
        const long plain_rows = display_rows_in_passes() - before;
        // What the tables should show: the target's own pixels through them, drawn plainly.
        std::vector<UInt32> kept(size_t(kW) * size_t(kH));
        for (short y = 0; y < kH; ++y)
            RIP_pb_get(c.shown->pd, y, 0, kW, kept.data() + size_t(y) * size_t(kW));
        through(c.shown->pd, kH, kW);
        const std::vector<UInt32> wanted = window();
        for (short y = 0; y < kH; ++y)
            RIP_pb_put(c.shown->pd, y, 0, kW, kept.data() + size_t(y) * size_t(kW));
        gTablesOn = true;
        const long at = display_rows_in_passes();
        const std::vector<UInt32> shown = window();
        EXPECT_EQ(display_rows_in_passes() - at, plain_rows) << "the pass left out its target";
        EXPECT_TRUE(shown == wanted) << "the window differs from the target through the tables";
    }
    cruiser::active_cruiser = nullptr;
    gTablesOn = false;
    for (int i = 0; i < 256; ++i) transfer_table_red[i] = transfer_table_green[i] = transfer_table_blue[i] = UInt8(i);
}
