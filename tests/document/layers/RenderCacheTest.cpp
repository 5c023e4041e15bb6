#include <vector>

#include "document/compositing/CombineSetup.h"
#include "document/compositing/Composite.h"
#include "document/compositing/TestLayers.h"
#include "document/layers/Grouping.h"
#include "document/layers/RenderCache.h"
#include "document/layers/TemporaryRasters.h"
#include "document/undo/UndoStore.h"
#include "platform/core/MacMemory.h"
#include "platform/qd/QDRects.h"

namespace {

// What the services above the document give these tests: layer masks read from one plane, and
// shapes rasterised as one opaque colour over their bounds (or failing).
struct Fakes {
    static inline IPictureDatabase* mask_plane = nullptr;
    static inline Rect mask_rect{0, 0, 0, 0};
    static inline int rasterised = 0;
    static inline bool fail = false;
    static inline TextLook look;
};

class RenderCache : public CompositeDocumentTest {
protected:
    void SetUp() override {
        CompositeDocumentTest::SetUp();
        InstallRecorder();
        Fakes::rasterised = 0;
        Fakes::fail = false;
        Fakes::look = TextLook{};
        CompositeServices s{};
        s.layer_mask_enabled = [](cruiser* c) { return c->mask != nullptr; };
        s.layer_mask_plane = [](cruiser*) { return Fakes::mask_plane; };
        s.layer_mask_full_rect = [](cruiser*) { return Fakes::mask_rect; };
        s.rasterize_shape_into_floaters = [](shape* sh, layer** fill, layer** stroke) {
            *fill = *stroke = nullptr;
            if (Fakes::fail) return false;
            ++Fakes::rasterised;
            *fill = make_test_layer(sh->fill_color, 0, 0xFFFF, sh->bounds);
            return true;
        };
        s.text_look = [](const CText*, TextLook* look) { *look = Fakes::look; };
        install_composite_services(&s);
    }
    void TearDown() override {
        Fakes::mask_plane = nullptr;
        CompositeDocumentTest::TearDown();
    }
    canvas* Doc(short h, short w) {
        doc = make_picture(h, w, "/tmp/cache.lmv", 0x00FFFFFF, false);
        canvas::main_buffer = doc;
        return doc;
    }
    cruiser_group* Group(cruiser_group* into) {
        cruiser_group* g = make_empty_cruiser_group(nullptr, TKVStringUTF8("Group 1"));
        g->group_open = 1;
        into->AppendChild(g);
        return g;
    }
    shape* Shape(cruiser_group* into, UInt32 colour, Rect bounds) {
        auto* s = new shape;
        s->flags = kShapeFilled;
        s->count = 4;
        s->fill_color = colour;
        s->fill_opacity = s->stroke_opacity = 0xFFFF;
        s->bounds = bounds;
        into->AppendChild(s);
        return s;
    }
    std::vector<UInt32> Row(short row) {
        std::vector<UInt32> out(size_t(doc->width));
        pb_get_composited(doc, row, 0, doc->width, out.data(), false, false, false);
        for (UInt32& p : out) p &= 0xFFFFFF;
        return out;
    }
    // A mask over rect whose columns from `from` on hide what it masks.
    void Mask(cruiser* c, Rect rect, short from) {
        IPictureDatabase* m = Make(short(rect.right - rect.left), short(rect.bottom - rect.top), 255, 1);
        std::vector<UInt8> bytes(size_t(rect.right - rect.left), 255);
        for (size_t i = size_t(from); i < bytes.size(); ++i) bytes[i] = 0;
        for (short y = 0; y < rect.bottom - rect.top; ++y) m->pb_put_mask_packed(y, 0, short(bytes.size()), bytes.data());
        Fakes::mask_plane = m;
        Fakes::mask_rect = rect;
        c->mask = reinterpret_cast<layer_mask*>(&Fakes::mask_plane);  // never dereferenced here
    }
};

TEST_F(RenderCache, AnImageLayerIsItsOwnRendering) {
    Doc(4, 4);
    layer* l = add_test_layer(doc, 0x00FF0000, 0, 0xFFFF, Rect{0, 0, 4, 4});
    EXPECT_EQ(l->CreateLMCache(), l);
    EXPECT_EQ(l->GetCachedPicture(), nullptr);
    EXPECT_TRUE(l->GetCacheDirty());
}

TEST_F(RenderCache, AGroupsRenderingHoldsItsMembersAndGoesStaleWithThem) {
    Doc(6, 10);
    cruiser_group* g = Group(doc);
    add_test_layer(g, 0x00FF0000, 0, 0xFFFF, Rect{1, 1, 5, 6});
    layer* top = add_test_layer(g, 0x000000FF, 0, 0xFFFF, Rect{1, 4, 5, 9});
    Shape(g, 0x0000FF00, Rect{2, 8, 3, 9});
    cruiser* made = g->CreateLMCache();
    ASSERT_NE(made, nullptr);
    picture* p = g->GetCachedPicture();
    ASSERT_EQ(made, p);
    EXPECT_FALSE(g->GetCacheDirty());
    EXPECT_EQ(p->bounds.left, 1);
    EXPECT_EQ(p->bounds.right, 9);
    // In the picture's own pixels: red, then blue over it, the shape's green, clear outside.
    auto at = [&](short row, short column) {
        return Get(p->pd, row - p->origin_v, column - p->origin_h);
    };
    EXPECT_EQ(at(2, 2), 0x00FF0000u);
    EXPECT_EQ(at(2, 5) & 0xFFFF00, 0u);
    EXPECT_GE(at(2, 5) & 0xFF, 0xFEu);  // the normal method's rounding
    EXPECT_EQ(at(2, 8), 0x0000FF00u);
    EXPECT_EQ(at(1, 8) & 0xFFFF00, 0u);
    EXPECT_EQ(at(0, 2) >> 24, 0xFFu);
    EXPECT_EQ(Fakes::rasterised, 1);

    // A member repainted: the group must be drawn afresh.
    top->SetCacheDirty(true);
    EXPECT_TRUE(g->GetCacheDirty());
    g->DestroyLMCache();
    EXPECT_EQ(g->GetCachedPicture(), nullptr);
    EXPECT_TRUE(g->GetCacheDirty());
}

// A stroke's screen updates into one member: the group's clean rendering is laid again only
// inside the painted areas (a mark put into it elsewhere stays), and then holds what a whole new
// rendering holds, for members of several methods and opacities with transparency, across the
// tiles' edges, with the group inside another; a rendering already dirty is made whole.
TEST_F(RenderCache, AStrokeIntoAMemberLaysTheGroupsRenderingAgainOnlyWherePainted) {
    Doc(300, 520);
    UInt32 seed = 7;
    cruiser_group* outer = Group(doc);
    cruiser_group* g = Group(outer);
    const struct {
        short method;
        UInt16 opacity;
        Rect bounds;
    } members[] = {
        {0, 0xFFFF, Rect{0, 0, 300, 520}},
        {12, 0x8000, Rect{10, 30, 280, 500}},
        {4, 0xFFFF, Rect{200, 200, 290, 300}},
        {17, 0xC000, Rect{5, 230, 260, 490}},
        {0, 0x6000, Rect{100, 0, 250, 260}},
    };
    std::vector<layer*> made;
    for (const auto& m : members) {
        made.push_back(add_test_layer(g, 0, m.method, m.opacity, m.bounds));
        const Rect& b = m.bounds;
        scatter(made.back()->pd, Rect{0, 0, short(b.bottom - b.top), short(b.right - b.left)}, seed);
    }
    layer* painted = made[1];
    auto whole = [&](picture* p) {
        std::vector<UInt32> px;
        std::vector<UInt32> row(size_t(p->bounds.right - p->bounds.left));
        for (short y = p->bounds.top; y < p->bounds.bottom; ++y) {
            RIP_pb_get(p->pd, short(y - p->origin_v), short(p->bounds.left - p->origin_h),
                       short(row.size()), row.data());
            px.insert(px.end(), row.begin(), row.end());
        }
        return px;
    };
    ASSERT_TRUE(masked_rendering(g));
    ASSERT_TRUE(masked_rendering(outer));
    // A mark put into the rendering where no dab lands; a whole new rendering would lose it.
    const UInt32 mark = 0x00ABCDEF;
    {
        picture* r = g->GetCachedPicture();
        RIP_pb_put(r->pd, short(150 - r->origin_v), short(450 - r->origin_h), 1, &mark);
    }
    // Dabs in the member's own pixels and, for the update, in the document's: the first two
    // drawn one by one, the last two before one drawing.
    const Rect dabs[] = {Rect{225, 220, 250, 260}, Rect{20, 40, 60, 90},
                         Rect{230, 460, 275, 495}, Rect{200, 400, 240, 430}};
    for (size_t i = 0; i < std::size(dabs); ++i) {
        Rect own = dabs[i];
        OffsetRect(&own, short(-painted->origin_h), short(-painted->origin_v));
        scatter(painted->pd, own, seed);
        set_cache_dirty_in(painted, dabs[i]);
        EXPECT_TRUE(painted->GetCacheDirty());
        EXPECT_FALSE(g->GetCacheDirty());
        if (i == 2) continue;
        picture* p = masked_rendering(g);
        ASSERT_TRUE(p);
        ASSERT_EQ(Get(p->pd, 150 - p->origin_v, 450 - p->origin_h), mark) << "laid again outside " << i;
        ASSERT_TRUE(masked_rendering(outer));
    }
    picture* p = g->GetCachedPicture();
    const std::vector<UInt32> partly = whole(p);
    const std::vector<UInt32> outer_partly = whole(outer->GetCachedPicture());
    const size_t marked = size_t(150 - p->bounds.top) * size_t(p->bounds.right - p->bounds.left) +
                          size_t(450 - p->bounds.left);
    for (cruiser* c : {static_cast<cruiser*>(g), static_cast<cruiser*>(outer)}) c->SetCacheDirty(true);
    std::vector<UInt32> afresh = whole(masked_rendering(g));
    ASSERT_EQ(afresh.size(), partly.size());
    EXPECT_NE(afresh[marked], mark);
    afresh[marked] = mark;
    EXPECT_EQ(partly, afresh);
    EXPECT_EQ(outer_partly, whole(masked_rendering(outer)));

    // Dirty already: the area is not kept, the rendering is made whole.
    g->SetCacheDirty(true);
    set_cache_dirty_in(painted, dabs[0]);
    EXPECT_TRUE(g->GetCacheDirty());
    masked_rendering(g);
    EXPECT_FALSE(g->GetCacheDirty());
}

TEST_F(RenderCache, AShapeThatCannotBeRasterisedIsLeftOutWithTheMemoryAlert) {
    Doc(4, 4);
    cruiser_group* g = Group(doc);
    add_test_layer(g, 0x00FF0000, 0, 0xFFFF, Rect{0, 0, 4, 4});
    Shape(g, 0x0000FF00, Rect{1, 1, 3, 3});
    Fakes::fail = true;
    ASSERT_NE(g->CreateLMCache(), nullptr);
    EXPECT_EQ(Get(g->GetCachedPicture()->pd, 1 - g->GetCachedPicture()->origin_v,
                  1 - g->GetCachedPicture()->origin_h),
              0x00FF0000u);
    EXPECT_EQ(calls.alerts, std::vector<short>{11});
}

TEST_F(RenderCache, AMaskedGroupIsCompositedWholeThroughItsMask) {
    Doc(2, 8);
    add_test_layer(doc, 0x00FF0000, 0, 0xFFFF, Rect{0, 0, 2, 8});
    cruiser_group* g = Group(doc);
    layer* blue = add_test_layer(g, 0x000000FF, 0, 0xFFFF, Rect{0, 0, 2, 8});
    // Without a mask the members lie over the red layer as they are.
    for (UInt32 p : Row(1)) EXPECT_EQ(p, 0x0000FFu);
    Mask(g, Rect{0, 0, 2, 8}, 4);
    const std::vector<UInt32> row = Row(1);
    for (size_t x = 0; x < 4; ++x) {
        // A full mask byte still lets 1 / 255 of what lies below through.
        EXPECT_LE(row[x] >> 16, 2u) << x;
        EXPECT_GE(row[x] & 0xFF, 0xFDu) << x;
    }
    for (size_t x = 4; x < 8; ++x) EXPECT_EQ(row[x], 0xFF0000u) << x;
    EXPECT_FALSE(g->GetCacheDirty());
    // Its member moved away from the first two columns: the rendering follows, clean or not.
    blue->bounds = Rect{0, 2, 2, 8};
    blue->origin_h = short(blue->origin_h + 2);
    const std::vector<UInt32> moved = Row(1);
    EXPECT_EQ(moved[0], 0xFF0000u);
    EXPECT_GE(moved[2] & 0xFF, 0xFDu);
    // Hidden, the group and its members leave the red layer alone.
    g->flags |= kCruiserHidden;
    for (queue* q = g->children.next; q != &g->children; q = q->next)
        cruiser::FromLink(q)->flags |= kCruiserHidden;
    for (UInt32 p : Row(0)) EXPECT_EQ(p, 0xFF0000u);
    g->DestroyLMCache();
    g->mask = nullptr;
}

TEST_F(RenderCache, CollapseScanRules) {
    struct Case {
        const char* what;
        UInt32 src, dst;
        bool own_mask, use_method, copy_onto_clear;
        UInt16 opacity;
        UInt32 want;
    } cases[] = {
        {"full cover onto clear copies the colour, opaque", 0x00123456, 0xFF000000, false, false, true,
         0xFFFF, 0x00123456},
        {"a fully clear source with its own mask adds nothing", 0xFF123456, 0x00ABCDEF, true, false, true,
         0xFFFF, 0x00ABCDEF},
        {"half cover over an opaque pixel blends halfway", 0x00FF0000, 0x000000FF, false, false, true,
         0x8000, 0x0080007F},
        {"a method onto clear pixels copies when asked", 0x00123456, 0xFF000000, false, true, true,
         0xFFFF, 0x00123456},
    };
    RIP_float_combine_setup(0xFFFF, false, 0, false, false, false, false, false);
    for (const Case& c : cases) {
        UInt32 d = c.dst;
        collapse_scan(&c.src, &d, 1, c.own_mask, false, c.opacity, c.use_method, c.copy_onto_clear);
        EXPECT_EQ(d, c.want) << c.what;
    }
}

// ---- temporary rasters

TEST_F(RenderCache, OnlyVectorsOverRasterPixelsOrSeeThroughAreMarked) {
    Doc(10, 10);
    shape* low = Shape(doc, 0x0000FF00, Rect{0, 0, 4, 4});
    shape* high = Shape(doc, 0x000000FF, Rect{2, 2, 6, 6});
    EXPECT_EQ(mark_cruisers_needing_rasterization(doc, false), 2);
    EXPECT_FALSE(high->flags & kCruiserNeedsRaster);
    EXPECT_EQ(rasterize_needed_shapes_temporary(doc), 0);
    EXPECT_EQ(Fakes::rasterised, 0);

    // An image layer moved under the upper shape: it needs pixels now, the lower one not.
    layer* l = make_test_layer(0x00FF0000, 0, 0xFFFF, Rect{5, 5, 8, 8});
    insqueue(&doc->children, &l->link);
    EXPECT_EQ(mark_cruisers_needing_rasterization(doc, false), 1);
    EXPECT_TRUE(high->flags & kCruiserNeedsRaster);
    EXPECT_FALSE(low->flags & kCruiserNeedsRaster);
    EXPECT_TRUE(l->flags & kCruiserNeedsRaster);

    // Partly opaque fill: the shape lets what is below through.
    low->fill_opacity = 0x8000;
    mark_cruisers_needing_rasterization(doc, false);
    EXPECT_TRUE(low->flags & kCruiserNeedsRaster);
}

TEST_F(RenderCache, TextIsMarkedForItsShadowAndBlur) {
    Doc(10, 10);
    auto* t = new text_cruiser;
    static char fake_text;
    t->text = reinterpret_cast<CText*>(&fake_text);  // read only through the fake look
    t->bounds = Rect{1, 1, 5, 5};
    doc->AppendChild(t);
    struct Case {
        const char* what;
        TextLook look;
        bool marked;
    } cases[] = {
        {"plain opaque text", TextLook{}, false},
        {"a shadow at half opacity", TextLook{1.0f, 0.5f, 0, 0, 2, 1, 2}, true},
        {"an opaque shadow behind the text", TextLook{1.0f, 1.0f, 0, 0, 2, 2, 2}, true},
        {"a blurred text", TextLook{1.0f, 0.0f, 3.0f, 0, 0, 0, 2}, true},
        {"text at 0.9 opacity", TextLook{0.9f, 0.0f, 0, 0, 2, 0, 2}, true},
    };
    for (const Case& c : cases) {
        Fakes::look = c.look;
        mark_cruisers_needing_rasterization(doc, false);
        EXPECT_EQ((t->flags & kCruiserNeedsRaster) != 0, c.marked) << c.what;
    }
    t->text = nullptr;
}

// A shape's rasters are of the shape as it was when they were made: once what it draws
// changes (colour, place, outline) no entry lays the old pixels, the below-floater
// neighbourhood makes them anew, and changes that draw nothing (hiding, locking) keep them.
TEST_F(RenderCache, RastersOfAShapeThatChangedAreNeverLaid) {
    Doc(10, 10);
    shape* a = Shape(doc, 0x0000FF00, Rect{0, 0, 4, 4});
    ASSERT_EQ(rasterize_all_shapes_temporary(doc, false), 1);
    std::vector<UInt32> column(10);
    auto column_at_1 = [&] {
        composite_start();
        pb_get_column_composited(doc, 0, 1, 10, column.data(), false);
        return column[1] & 0xFFFFFF;
    };
    EXPECT_EQ(column_at_1(), 0x00FF00u);
    a->fill_color = 0x000000FF;
    EXPECT_FALSE(a->RastersCurrent());
    EXPECT_NE(column_at_1(), 0x00FF00u);
    EXPECT_EQ(a->fill_raster, nullptr);
    EXPECT_NE(Row(1)[1], 0x00FF00u);
    UInt32 top[2] = {}, bottom[2] = {};
    pb_get_tmap_comp_neighborhood_below_floater(doc, nullptr, 1L << 16, 1L << 16, top, bottom,
                                                nullptr, nullptr, nullptr, 0);
    ASSERT_NE(a->fill_raster, nullptr);
    EXPECT_TRUE(a->RastersCurrent());
    a->flags |= kCruiserLocked | kShapeSelectionMark;
    EXPECT_TRUE(a->RastersCurrent());
    EXPECT_EQ(column_at_1(), 0x0000FFu);
    a->bounds = Rect{5, 5, 9, 9};
    EXPECT_FALSE(a->RastersCurrent());
    EXPECT_NE(column_at_1(), 0x0000FFu);
    a->bounds = Rect{0, 0, 4, 4};
    ASSERT_EQ(rasterize_all_shapes_temporary(doc, false), 1);
    a->points = NewHandleClear(Size(5 * 16));
    EXPECT_FALSE(a->RastersCurrent());  // a new outline
    DisposeHandle(a->points);
    a->points = nullptr;
}

TEST_F(RenderCache, ShapesGetRastersForAJobAndLetThemGo) {
    Doc(10, 10);
    shape* a = Shape(doc, 0x0000FF00, Rect{0, 0, 4, 4});
    shape* hidden = Shape(doc, 0x000000FF, Rect{0, 0, 4, 4});
    hidden->flags |= kCruiserHidden;
    shape* one_point = Shape(doc, 0x000000FF, Rect{0, 0, 4, 4});
    one_point->count = 1;
    EXPECT_EQ(rasterize_all_shapes_temporary(doc, false), 1);
    EXPECT_NE(a->fill_raster, nullptr);
    EXPECT_TRUE(a->flags & kCruiserNeedsRaster);
    EXPECT_EQ(hidden->fill_raster, nullptr);
    EXPECT_EQ(one_point->fill_raster, nullptr);
    // The compositor lays the raster in the shape's place.
    EXPECT_EQ(Row(1)[1], 0x00FF00u);
    EXPECT_EQ(rasterize_all_shapes_temporary(doc, true), 2);  // again: the old rasters replaced
    release_all_shapes_temporary(doc);
    EXPECT_EQ(a->fill_raster, nullptr);
    EXPECT_EQ(hidden->fill_raster, nullptr);
    // Failing shapes keep what they got; the alert comes once for the whole run.
    Fakes::fail = true;
    EXPECT_EQ(rasterize_all_shapes_temporary(doc, true), 0);
    EXPECT_EQ(calls.alerts, std::vector<short>{11});
    // Rasters still held when the document goes are freed with their shapes.
    Fakes::fail = false;
    EXPECT_EQ(rasterize_all_shapes_temporary(doc, false), 1);
}

TEST_F(RenderCache, TextTurnedIntoShapesForAJobLeavesNoUndoStep) {
    Doc(10, 10);
    init_undo_vector();
    auto* t = new text_cruiser;
    static char fake_text;
    t->text = reinterpret_cast<CText*>(&fake_text);
    doc->AppendChild(t);
    cruiser_group* g = make_empty_cruiser_group(nullptr, TKVStringUTF8("Text"));
    CompositeServices s = composite_services();
    s.generate_text_shapes = [](CText*, canvas*, cruiser_group* into) {
        auto* sh = new shape;
        into->AppendChild(sh);
    };
    install_composite_services(&s);
    const bool had_steps = newest_entry(&doc->undo_queue) != nullptr;
    convert_text_to_shapes_temporary(t, g);
    EXPECT_FALSE(emptyqueue(&g->children));
    EXPECT_EQ(newest_entry(&doc->undo_queue) != nullptr, had_steps);
    dispose_cruiser(g);
    t->text = nullptr;
    dispose_undo_queue(&doc->undo_queue);
    dispose_undo_vector();
}

}  // namespace
