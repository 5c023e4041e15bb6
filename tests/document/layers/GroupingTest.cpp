// Collapsing a group into one image layer: what is carried into it (depth), which groups may be
// collapsed, the objects a collapse counts and reports, its failures, and the merged
// transparency of several layers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/compositing/TestLayers.h"
#include "document/layers/Grouping.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoStore.h"
#include "platform/frameworks/ZoziruvaLighting.h"

namespace {

struct Seen {
    static inline std::vector<std::pair<short, short>> strings;
    static inline std::vector<std::string> titles;
    static inline std::vector<float> fractions;
    static inline std::vector<bool> held_while_reported;
    static inline int done = 0;
    static inline bool held = false;
    static inline std::vector<int> protected_while_made;
    static inline TextLook look;
};

bool make_depth(picture* p) {
    picture_database::new_database(p->dd, p, p->width, p->height, Zoziruva::kFlatHeight, 0, false, 0, 0);
    if (canvas::main_buffer && !emptyqueue(&canvas::main_buffer->undo_queue))
        Seen::protected_while_made.push_back(newest_entry(&canvas::main_buffer->undo_queue)->is_protected);
    return p->dd.valid();
}

class Collapse : public CompositeDocumentTest {
protected:
    void SetUp() override {
        CompositeDocumentTest::SetUp();
        max_undo_vector = kUndoPoolSize;
        init_undo_vector();
        Seen::strings.clear();
        Seen::titles.clear();
        Seen::fractions.clear();
        Seen::held_while_reported.clear();
        Seen::protected_while_made.clear();
        Seen::done = 0;
        Seen::held = false;
        Seen::look = TextLook{};
        InstallRecorder();
        DocumentServices s = document_services();
        s.create_impasto_db = make_depth;
        s.get_index_string = [](unsigned char* out, short list, short index) {
            Seen::strings.emplace_back(list, index);
            const std::string text = "list " + std::to_string(list) + " item " + std::to_string(index);
            out[0] = UInt8(text.size());
            std::copy(text.begin(), text.end(), out + 1);
        };
        s.wk_start = [](const unsigned char* title) {
            Seen::titles.emplace_back(reinterpret_cast<const char*>(title + 1), title[0]);
        };
        s.wk_fraction = [](float f) {
            Seen::fractions.push_back(f);
            Seen::held_while_reported.push_back(Seen::held);
            return false;
        };
        s.wk_done = [] { ++Seen::done; };
        s.set_block_abort = [](bool on) {
            const bool was = Seen::held;
            Seen::held = on;
            return was;
        };
        install_document_services(&s);
        CompositeServices cs{};
        cs.text_look = [](const CText*, TextLook* look) { *look = Seen::look; };
        install_composite_services(&cs);
        doc = make_picture(20, 20, "", 0x00FFFFFF, false);
        canvas::main_buffer = doc;
    }
    void TearDown() override {
        for (text_cruiser* t : texts) t->text = nullptr;
        if (doc) dispose_undo_queue(&doc->undo_queue);
        dispose_undo_vector();
        max_undo_vector = 5;
        CompositeDocumentTest::TearDown();
    }
    cruiser_group* Group(cruiser_group* into) {
        cruiser_group* g = make_empty_cruiser_group(nullptr, TKVStringUTF8("Group 1"));
        into->AppendChild(g);
        return g;
    }
    std::vector<cruiser*> Stack() {
        std::vector<cruiser*> out;
        for (queue* q = doc->children.next; q != &doc->children; q = q->next) out.push_back(cruiser::FromLink(q));
        return out;
    }
    static UInt32 At(picture* p, picture_database& db, short row, short column) {
        return Get(db, row - p->origin_v, column - p->origin_h);
    }
    std::vector<text_cruiser*> texts;
};

// An impasto member's depth is in the collapsed layer, added to a flat plane as the compositor
// adds a layer's heights, and the layer adds its heights to what lies below it.
TEST_F(Collapse, TheMembersDepthIsCarriedIntoTheCollapsedLayer) {
    ASSERT_TRUE(make_depth(doc));
    cruiser_group* g = Group(doc);
    layer* paint = add_test_layer(g, 0x00804020, 0, 0xFFFF, Rect{2, 2, 8, 8});
    ASSERT_TRUE(make_depth(paint));
    constexpr UInt32 kRaised = 0x0C0000u;
    Put(paint->dd, 3, 3, kRaised);  // document pixel (5, 5)
    layer* one = collapse_group(g);
    ASSERT_NE(one, nullptr);
    ASSERT_TRUE(one->dd.valid()) << "the collapsed layer has no depth plane";
    EXPECT_EQ(one->composite_depth, Zoziruva::kDepthAdd);
    UInt32 expected = Zoziruva::kFlatHeight;
    const UInt32 raised = kRaised, colour = 0x00804020u;
    Zoziruva::depth_composite_add(&expected, &raised, &colour, 0x78000, 1);
    ASSERT_NE(expected, Zoziruva::kFlatHeight);
    EXPECT_EQ(At(one, one->dd, 5, 5), expected);
    EXPECT_EQ(At(one, one->pd, 5, 5), 0x00804020u);
}

// Played back, or reached through Convert to Layer, the collapse itself refuses a group that
// holds a watercolour layer at any depth: nothing changes.
TEST_F(Collapse, AGroupHoldingAWatercolourLayerAtAnyDepthStays) {
    for (int depth : {0, 2}) {
        SCOPED_TRACE(depth);
        cruiser_group* g = Group(doc);
        cruiser_group* inner = g;
        for (int i = 0; i < depth; ++i) inner = Group(inner);
        add_test_layer(g, 0x00FF0000, 0, 0xFFFF, Rect{1, 1, 4, 4});
        layer* wet = add_test_layer(inner, 0x000000FF, 0, 0xFFFF, Rect{2, 2, 5, 5});
        wet->kind = kCruiserWatercolor;
        set_floating_picture(doc, g);
        EXPECT_FALSE(collapsable_group(g));
        EXPECT_EQ(collapse_group(g), nullptr);
        EXPECT_EQ(Stack().back(), g);
        EXPECT_EQ(wet->link.next != nullptr, true);
        // Without the watercolour layer the same group collapses.
        wet->kind = kCruiserPicture;
        EXPECT_TRUE(collapsable_group(g));
        layer* one = collapse_group(g);
        ASSERT_NE(one, nullptr);
        EXPECT_EQ(Stack().back(), one);
    }
}

struct Member {
    const char* what;
    short kind;
    UInt32 flags;       // a shape's fill and stroke, or kCruiserHidden
    short count;        // a shape's points
    Fixed stroke_width;
    float opacity;      // a text's
    signed char shadow_method;
    float shadow_opacity;
    SInt32 objects;
};

// The objects a collapse lays, the count its progress goes to.
TEST_F(Collapse, EachMemberCountsTheObjectsItIsLaidAs) {
    const Member cases[] = {
        {"image layer", kCruiserPicture, 0, 0, 0, 0, 0, 0, 1},
        {"hidden image layer", kCruiserPicture, kCruiserHidden, 0, 0, 0, 0, 0, 0},
        {"filled shape", kCruiserShape, kShapeFilled, 4, 0x20000, 0, 0, 0, 1},
        {"filled and stroked shape", kCruiserShape, kShapeFilled | kShapeStroked, 4, 0x20000, 0, 0, 0, 2},
        {"shape of one point", kCruiserShape, kShapeFilled | kShapeStroked, 1, 0x20000, 0, 0, 0, 0},
        {"stroke of no width", kCruiserShape, kShapeStroked, 4, 0, 0, 0, 0, 0},
        {"text", kCruiserText, 0, 0, 0, 1, 0, 0, 1},
        {"text with a shadow", kCruiserText, 0, 0, 0, 1, 1, 0.5f, 2},
        {"clear text with a shadow", kCruiserText, 0, 0, 0, 0, 1, 0.5f, 1},
        {"text with a clear shadow", kCruiserText, 0, 0, 0, 1, 1, 0, 1},
    };
    for (const Member& m : cases) {
        SCOPED_TRACE(m.what);
        cruiser_group* g = Group(doc);
        cruiser* c = nullptr;
        if (m.kind == kCruiserPicture) {
            c = add_test_layer(g, 0, 0, 0xFFFF, Rect{1, 1, 3, 3});
            c->flags |= m.flags;
        } else if (m.kind == kCruiserShape) {
            auto* s = new shape;
            s->flags = m.flags;
            s->count = m.count;
            s->stroke_width = m.stroke_width;
            s->bounds = Rect{1, 1, 3, 3};
            g->AppendChild(c = s);
        } else {
            auto* t = new text_cruiser;
            t->kind = kCruiserText;
            t->text = reinterpret_cast<CText*>(&Seen::look);  // read through text_look only
            texts.push_back(t);
            t->bounds = Rect{1, 1, 3, 3};
            g->AppendChild(c = t);
            Seen::look.opacity = m.opacity;
            Seen::look.shadow_method = m.shadow_method;
            Seen::look.shadow_opacity = m.shadow_opacity;
        }
        EXPECT_EQ(collapsed_group_rect(g), m.objects);
        // One level down, beside an image layer: the counts add.
        cruiser_group* outer = Group(doc);
        remqueue(&g->link);
        outer->AppendChild(g);
        add_test_layer(outer, 0, 0, 0xFFFF, Rect{4, 4, 6, 6});
        EXPECT_EQ(collapsed_group_rect(outer), m.objects + 1);
        EXPECT_EQ(outer->bounds.left, 1);
        EXPECT_EQ(outer->bounds.right, 6);
    }
}

// A collapse redraws each shape it takes with its handles' reach; the flattening that the
// cached renderings and the drop shadow use leaves the screen and the caches alone.
TEST_F(Collapse, ACollapseRedrawsItsShapesWithTheirHandles) {
    static std::vector<shape*> redrawn;
    redrawn.clear();
    CompositeServices cs = composite_services();
    cs.inval_shape_with_wings = [](shape* sh) { redrawn.push_back(sh); };
    install_composite_services(&cs);
    for (const bool collapse : {false, true}) {
        SCOPED_TRACE(collapse ? "collapse" : "flatten");
        redrawn.clear();
        cruiser_group* g = Group(doc);
        add_test_layer(g, 0, 0, 0xFFFF, Rect{1, 1, 3, 3});
        auto* sh = new shape;
        sh->flags = kShapeFilled;
        sh->count = 4;
        sh->bounds = Rect{2, 2, 6, 6};
        g->AppendChild(sh);
        layer* made = collapse ? collapse_group(g) : flatten_group(g);
        EXPECT_EQ(redrawn, collapse ? std::vector<shape*>{sh} : std::vector<shape*>{});
        if (!collapse && made) dispose_picture_scrap(made);
    }
}

// A collapse shows its progress titled by its string, one report an object, and may not be
// cancelled halfway.
TEST_F(Collapse, ACollapseReportsItsProgressWithoutTakingACancel) {
    cruiser_group* g = Group(doc);
    add_test_layer(g, 0x00FF0000, 0, 0xFFFF, Rect{1, 1, 4, 4});
    add_test_layer(g, 0x0000FF00, 0, 0xFFFF, Rect{2, 2, 6, 6});
    ASSERT_NE(collapse_group(g), nullptr);
    ASSERT_EQ(Seen::titles.size(), 1u);
    EXPECT_EQ(Seen::titles[0], "list 1 item 479");
    EXPECT_EQ(Seen::fractions, (std::vector<float>{0.5f, 1.0f}));
    EXPECT_EQ(Seen::held_while_reported, (std::vector<bool>{true, true}));
    EXPECT_FALSE(Seen::held);
    EXPECT_EQ(Seen::done, 1);
    EXPECT_EQ(collapse_n_objects, 2);
}

// A picture that cannot be made: the collapse says so once and changes nothing; the flatten
// says nothing, its callers (the drop shadow, a shape's conversion) having their own message.
TEST_F(Collapse, APictureTooLargeToMakeIsReportedOnceByTheCollapseOnly) {
    cruiser_group* g = Group(doc);
    layer* wide = add_test_layer(g, 0x00FF0000, 0, 0xFFFF, Rect{1, 1, 4, 4});
    wide->bounds = Rect{1, -20000, 4, 20000};
    EXPECT_EQ(flatten_group(g), nullptr);
    EXPECT_TRUE(calls.alerts.empty());
    EXPECT_EQ(collapse_group(g), nullptr);
    EXPECT_EQ(calls.alerts, (std::vector<short>{11}));
    EXPECT_EQ(Stack().back(), g);
    EXPECT_TRUE(emptyqueue(&doc->undo_queue));
}

// The record a caller is filling when it flattens a group is not reclaimed for the picture's
// memory, and is left as it was.
TEST_F(Collapse, TheNewestRecordIsProtectedWhileTheFlattenedPictureIsMade) {
    ASSERT_TRUE(make_depth(doc));
    cruiser_group* g = Group(doc);
    add_test_layer(g, 0x00FF0000, 0, 0xFFFF, Rect{1, 1, 4, 4});
    ASSERT_TRUE(init_other_undo(doc, kUndoNothing, 1, false));
    Seen::protected_while_made.clear();
    layer* flat = flatten_group(g);
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(Seen::protected_while_made, (std::vector<int>{1}));
    EXPECT_EQ(newest_entry(&doc->undo_queue)->is_protected, 0);
    dispose_picture_scrap(flat);
}

// A text's rasters are made only when the tile store can make room for them; otherwise the
// text is left out of the collapsed layer with the memory alert, and the rest is collapsed.
TEST_F(Collapse, ATextIsLeftOutWithTheMemoryAlertWhenNoRoomCanBeMade) {
    static int rasterised;
    CompositeServices cs = composite_services();
    cs.rasterize_text_into_layers = [](CText*, layer** body, layer** shadow, bool* below) {
        ++rasterised;
        *body = make_test_layer(0x000000FF, 0, 0xFFFF, Rect{1, 1, 3, 3});
        *shadow = nullptr;
        *below = true;
        return true;
    };
    install_composite_services(&cs);
    struct Case {
        const char* what;
        int percent;  // of the machine's memory the tile store may take
        int rasterised;
        std::vector<short> alerts;
    } const cases[] = {
        {"room", 20, 1, {}},
        {"no room", 1, 0, {11}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rasterised = 0;
        calls.alerts.clear();
        pool->SetPhysicalMemoryUsage(c.percent);
        cruiser_group* g = Group(doc);
        add_test_layer(g, 0x00FF0000, 0, 0xFFFF, Rect{4, 4, 6, 6});
        auto* t = new text_cruiser;
        t->text = reinterpret_cast<CText*>(&Seen::look);  // read through the services only
        texts.push_back(t);
        t->bounds = Rect{1, 1, 3, 3};
        g->AppendChild(t);
        layer* one = collapse_group(g);
        pool->SetPhysicalMemoryUsage(20);
        ASSERT_NE(one, nullptr);
        EXPECT_EQ(rasterised, c.rasterised);
        EXPECT_EQ(calls.alerts, c.alerts);
        EXPECT_EQ(At(one, one->pd, 5, 5), 0x00FF0000u);
        EXPECT_EQ(At(one, one->pd, 2, 2) >> 24, c.rasterised ? 0u : 0xFFu);
    }
}

// Several layers' transparency merged as they are laid: two half-covering layers cover three
// quarters where they meet, each its half alone, over all of their rectangles.
TEST_F(Collapse, MergedTransparencyLaysEachLayerOverTheOnesBefore) {
    layer* a = make_test_layer(0x80FF0000, 0, 0xFFFF, Rect{2, 2, 8, 8});
    layer* b = make_test_layer(0x800000FF, 0, 0xFFFF, Rect{5, 5, 12, 12});
    EXPECT_EQ(merge_alpha_channels(doc, {}), nullptr);
    layer* m = merge_alpha_channels(doc, {a, b});
    ASSERT_NE(m, nullptr);
    const UInt32 both = 255 - (At(m, m->pd, 6, 6) >> 24);
    EXPECT_NEAR(double(both), 191.0, 2.0);
    EXPECT_EQ(At(m, m->pd, 3, 3) >> 24, 0x80u);
    EXPECT_NEAR(double(At(m, m->pd, 10, 10) >> 24), 128.0, 1.0);
    EXPECT_EQ(At(m, m->pd, 0, 0) >> 24, 0xFFu);
    EXPECT_EQ(At(m, m->pd, 1, 11) >> 24, 0xFFu);
    for (picture* p : {static_cast<picture*>(m), static_cast<picture*>(a), static_cast<picture*>(b)})
        dispose_picture_scrap(p);
}

}  // namespace
