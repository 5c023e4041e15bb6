// Dropping, picking, moving, duplicating and deleting layer objects, and the housekeeping of the
// selection, on a small document with a view.
#include "editing/selection/DropFloaters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "document/compositing/CompositeServices.h"
#include "document/canvas/Canvas.h"
#include "brushes/wet/DigitalWet.h"
#include "document/layers/Duplicate.h"
#include "document/layers/Grouping.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoServices.h"
#include "document/undo/UndoStore.h"
#include "editing/selection/FloaterMoves.h"
#include "editing/selection/FloaterPicking.h"
#include "editing/selection/Housekeeping.h"
#include "editing/selection/SelectionCommands.h"
#include "editing/selection/SelectionPalette.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/selection/SelectionState.h"
#include "editing/shapes/SelectionPaths.h"
#include "tests/support/platform/MemoryTesting.h"
#include "scripts/ScriptTestSupport.h"
#include "scripts/ScriptTokenTesting.h"
#include "scripts/playback/Playback.h"

namespace {

char gEditArea;
constexpr UInt32 kPaper = 0x00FFFFFF;

class Layers : public ScriptLibraryFile {
protected:
    void SetUp() override {
        ScriptLibraryFile::SetUp();
        TestSetPhysicalMemorySize(256L << 20);
        ITileManager::finalize();
        ASSERT_TRUE(ITileManager::instance()->init_tiles());
        ITileManager::instance()->SetPhysicalMemoryUsage(20);
        DocumentServices s{};
        install_selection_document_services(s);
        install_document_services(&s);
        CompositeServices cs{};
        install_selection_composite_services(cs);
        install_composite_services(&cs);
        UndoServices u = undo_services();
        u.translate_floater = add_delta_group;
        install_undo_services(&u);
        doc = make_picture(30, 40, "", kPaper, false);
        ASSERT_NE(doc, nullptr);
        doc->edit_area = reinterpret_cast<LmvrEditArea*>(&gEditArea);
        doc->view_rect = {0, 0, 30, 40};
        canvas::main_buffer = doc;
        clear_script_handlers();
        install_drop_floaters();
        install_floater_moves();
        install_housekeeping();
        ASSERT_TRUE(initialize_scripts());
        ASSERT_TRUE(init_parsing());
    }
    void TearDown() override {
        clear_script_handlers();
        terminate_script_tables();
        canvas::main_buffer = nullptr;
        doc->edit_area = nullptr;
        delete_all_friskets(doc);
        dispose_picture(doc);
        install_composite_services(nullptr);
        install_document_services(nullptr);
        ITileManager::instance()->cleanupTiles();
        ITileManager::finalize();
        TestSetPhysicalMemorySize(-1);
        ScriptLibraryFile::TearDown();
    }
    // An opaque image layer of one colour over r, linked at the top.
    layer* Layer(const Rect& r, UInt32 colour) {
        layer* l = make_floating_picture(doc, &r, 0xFF000000);
        l->bounds = r;
        l->origin_h = short(r.left - l->data_left);
        l->origin_v = short(r.top - l->data_top);
        l->opacity = 0xFFFF;
        l->layer_flags[kLayerOwnMaskUsed] = 1;  // its transparency counts
        for (short y = r.top; y < r.bottom; ++y)
            for (short x = r.left; x < r.right; ++x) Put(l, y, x, colour & 0x00FFFFFF);
        doc->AppendChild(l);
        return l;
    }
    // The same, held by another layer as its floating selection.
    layer* HeldBy(layer* holder, const Rect& r, UInt32 colour) {
        layer* l = Layer(r, colour);
        remqueue(&l->link);
        holder->AppendChild(l);
        return l;
    }
    void Put(picture* p, short y, short x, UInt32 v) {
        RIP_pb_put(p->pd, short(y - p->origin_v), short(x - p->origin_h), 1, &v);
    }
    UInt32 At(picture* p, short y, short x) {
        UInt32 v = 0;
        RIP_pb_get(p->pd, short(y - p->origin_v), short(x - p->origin_h), 1, &v);
        return v;
    }
    UInt32 Colour(short y, short x) { return At(doc, y, x) & 0x00FFFFFF; }
    std::vector<cruiser*> Stack() {
        std::vector<cruiser*> v;
        for (queue* q = doc->children.next; q != &doc->children; q = q->next) v.push_back(cruiser::FromLink(q));
        return v;
    }
    canvas* doc = nullptr;
};

TEST_F(Layers, DropAllCompositesEveryLayerWithItsMaskAndUndoPutsThemBackInOrder) {
    layer* red = Layer({2, 2, 10, 10}, 0xFF0000);
    layer* green = Layer({5, 5, 15, 15}, 0x00FF00);
    layer* hidden = Layer({20, 20, 25, 25}, 0x0000FF);
    hidden->flags |= kCruiserHidden;
    // The green layer's mask hides its right half.
    ASSERT_TRUE(initialize_layer_mask(green, green->bounds, green->bounds, 255));
    const Rect full = green->mask->GetFullRect();
    for (short y = 5; y < 15; ++y)
        for (short x = 10; x < 15; ++x) {
            const UInt8 v = 0;
            RIP_pb_put_mask_packed(green->mask->pixels, short(y - full.top), short(x - full.left), 1, &v);
        }
    set_floating_picture(doc, green);
    drop_all(doc, true);
    EXPECT_TRUE(Stack().empty());
    EXPECT_EQ(doc->floating_picture, nullptr);
    EXPECT_EQ(Colour(3, 3), 0xFF0000u);
    // Green over red where its mask reveals it (a revealing byte of 255 still lets 1/256 through,
    // as the display composites it).
    EXPECT_LE(Colour(7, 7) >> 16, 2u);
    EXPECT_GE((Colour(7, 7) >> 8) & 0xFF, 0xFDu);
    EXPECT_EQ(Colour(7, 12), kPaper);      // masked away
    EXPECT_EQ(Colour(22, 22), kPaper);     // the hidden layer paints nothing
    undo(false);
    EXPECT_EQ((Stack()), (std::vector<cruiser*>{red, green, hidden}));
    EXPECT_EQ(doc->floating_picture, green);
    EXPECT_EQ(Colour(3, 3), kPaper);
    EXPECT_EQ(Colour(7, 7), kPaper);
}

// The text's rasters as the text engine would give them: a grey shadow below a black body.
struct TextRasters {
    static inline canvas* doc = nullptr;
    static layer* Raster(const Rect& r, UInt32 colour) {
        layer* l = make_floating_picture(doc, &r, 0xFF000000);
        l->bounds = r;
        l->origin_h = short(r.left - l->data_left);
        l->origin_v = short(r.top - l->data_top);
        l->opacity = 0xFFFF;
        l->layer_flags[kLayerOwnMaskUsed] = 1;
        for (short y = r.top; y < r.bottom; ++y)
            for (short x = r.left; x < r.right; ++x) {
                const UInt32 v = colour & 0x00FFFFFF;
                RIP_pb_put(l->pd, short(y - l->origin_v), short(x - l->origin_h), 1, &v);
            }
        return l;
    }
    static bool Rasterize(CText*, layer** body, layer** shadow, bool* below) {
        *shadow = Raster({4, 4, 12, 12}, 0x808080);
        *body = Raster({2, 2, 10, 10}, 0x000000);
        *below = true;
        return true;
    }
};

TEST_F(Layers, DropImprintsATextLayerBodyOverShadowThroughItsMask) {
    TextRasters::doc = doc;
    CompositeServices cs = composite_services();
    cs.rasterize_text_into_layers = TextRasters::Rasterize;
    install_composite_services(&cs);
    auto* t = new text_cruiser;
    char engine = 0;  // stands for the text; the fake rasteriser does not read it
    t->text = reinterpret_cast<CText*>(&engine);
    t->bounds = {2, 2, 12, 12};
    doc->AppendChild(t);
    // The text's mask hides its bottom rows.
    ASSERT_TRUE(initialize_layer_mask(t, t->bounds, t->bounds, 255));
    const Rect full = t->mask->GetFullRect();
    for (short y = 10; y < 12; ++y)
        for (short x = 2; x < 12; ++x) {
            const UInt8 v = 0;
            RIP_pb_put_mask_packed(t->mask->pixels, short(y - full.top), short(x - full.left), 1, &v);
        }
    set_floating_picture(doc, t);
    drop(doc, true);
    EXPECT_TRUE(Stack().empty());
    EXPECT_LE(Colour(3, 3), 0x020202u);          // the body alone
    EXPECT_LE(Colour(8, 8), 0x020202u);          // the body laid over the shadow
    EXPECT_NEAR(double(Colour(9, 11) & 0xFF), 0x80, 2);  // the shadow alone
    EXPECT_EQ(Colour(11, 11), kPaper);           // masked away
    undo(false);
    EXPECT_EQ((Stack()), (std::vector<cruiser*>{t}));
    EXPECT_EQ(Colour(3, 3), kPaper);
    t->text = nullptr;
}

TEST_F(Layers, CollapsingAGroupBurnsInItsMembersLayerMasks) {
    layer* red = Layer({2, 2, 10, 10}, 0xFF0000);
    layer* green = Layer({5, 5, 15, 15}, 0x00FF00);
    ASSERT_TRUE(initialize_layer_mask(green, green->bounds, green->bounds, 255));
    const Rect full = green->mask->GetFullRect();
    for (short y = 5; y < 15; ++y)
        for (short x = 10; x < 15; ++x) {
            const UInt8 v = 0;
            RIP_pb_put_mask_packed(green->mask->pixels, short(y - full.top), short(x - full.left), 1, &v);
        }
    cruiser_group* g = make_empty_cruiser_group(nullptr, TKVStringUTF8("g"));
    for (layer* l : {red, green}) {
        remqueue(&l->link);
        g->AppendChild(l);
    }
    doc->AppendChild(g);
    layer* one = collapse_group(g);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(At(one, 3, 3) & 0x00FFFFFF, 0xFF0000u);
    EXPECT_GE((At(one, 7, 7) >> 8) & 0xFF, 0xFDu);  // green where its mask reveals it
    EXPECT_EQ(At(one, 12, 12) >> 24, 0xFFu);        // masked away: nothing there
    EXPECT_EQ(At(one, 7, 12) >> 24, 0xFFu);
    undo(false);
    EXPECT_EQ((Stack()), (std::vector<cruiser*>{g}));
}

TEST_F(Layers, DropTakesOnlyTheSelectedLayers) {
    layer* a = Layer({0, 0, 4, 4}, 0x112233);
    layer* b = Layer({10, 10, 14, 14}, 0x445566);
    layer* c = Layer({20, 20, 24, 24}, 0x778899);
    set_floating_picture(doc, a);
    c->selected = 1;
    drop(doc, true);
    EXPECT_EQ((Stack()), (std::vector<cruiser*>{b}));
    EXPECT_EQ(Colour(1, 1), 0x112233u);
    EXPECT_EQ(Colour(11, 11), kPaper);
    EXPECT_EQ(Colour(21, 21), 0x778899u);
    undo(false);
    EXPECT_EQ((Stack()), (std::vector<cruiser*>{a, b, c}));
    EXPECT_EQ(Colour(1, 1), kPaper);
}

// With drop-with-mask on, what a drop leaves covered becomes the selection and the drawing mode
// turns to inside it, recorded after the drop so that a script plays it back.
bool gStoreMask = false;
class DropWithMask : public Layers {
protected:
    void SetUp() override {
        Layers::SetUp();
        // Nothing selected before: every mask byte 255.
        for (short y = 0; y < doc->height; ++y)
            for (short x = 0; x < doc->width; ++x) Put(doc, y, x, 0xFF000000u | kPaper);
        SelectionServices s = selection_services();
        s.drop_store_mask = [] { return gStoreMask; };
        install_selection_services(&s);
        gStoreMask = true;
    }
    void TearDown() override {
        gStoreMask = false;
        install_selection_services(nullptr);
        Layers::TearDown();
    }
    // Drop, recording; then the mask selects the points covered and no other of `points`.
    void DropAndExpectSelected(const std::vector<Point>& covered, const std::vector<Point>& others) {
        EXPECT_EQ(RecordedTokens([this] { drop(doc, true); }), std::vector<short>{kFrisketDrawModeToken});
        EXPECT_EQ(get_pencil_value(), 2);
        EXPECT_EQ(doc->selection_flags[kSelMaskWithoutPaths], 1);
        for (Point p : covered) EXPECT_EQ(At(doc, p.v, p.h) >> 24, 0u) << p.h << "," << p.v;
        for (Point p : others) EXPECT_EQ(At(doc, p.v, p.h) >> 24, 0xFFu) << p.h << "," << p.v;
    }
};

TEST_F(DropWithMask, TheLayersDroppedBecomeTheSelection) {
    layer* a = Layer({0, 0, 4, 4}, 0x112233);
    layer* b = Layer({10, 10, 14, 14}, 0x445566);
    set_floating_picture(doc, a);
    b->selected = 1;
    DropAndExpectSelected({{1, 1}, {12, 12}}, {{6, 6}});
    EXPECT_TRUE(Stack().empty());
    EXPECT_EQ(Colour(12, 12), 0x445566u);
}

// A floating selection merged into the layer that holds it: its area becomes the selection,
// and one undo takes back both the merge and the selection.
TEST_F(DropWithMask, AFloatingSelectionMergedIntoItsLayerBecomesTheSelection) {
    layer* holder = Layer({0, 0, 10, 10}, 0x112233);
    set_floating_picture(doc, holder);
    set_floating_picture(doc, HeldBy(holder, {2, 3, 5, 6}, 0x445566));
    // Points are (v, h): the floating selection covers rows 2 to 4, columns 3 to 5.
    DropAndExpectSelected({{2, 3}, {4, 5}}, {{1, 1}, {2, 2}, {8, 8}, {20, 20}});
    EXPECT_EQ((Stack()), (std::vector<cruiser*>{holder}));
    EXPECT_FALSE(holder->HasChildren());
    EXPECT_NEAR(int((At(holder, 3, 4) >> 8) & 0xFF), 0x55, 1);
    undo(false);
    EXPECT_EQ(At(holder, 3, 4), 0x112233u);
    EXPECT_TRUE(holder->HasChildren());
    EXPECT_EQ(At(doc, 3, 4) >> 24, 0xFFu);
    EXPECT_FALSE(is_selection(doc, nullptr));
}

TEST_F(Layers, DropWithoutUndoFreesTheLayers) {
    Layer({0, 0, 4, 4}, 0x112233);
    Layer({1, 1, 5, 5}, 0x445566);
    drop_all(doc, false);
    EXPECT_TRUE(Stack().empty());
    EXPECT_EQ(Colour(4, 4), 0x445566u);
}

TEST_F(Layers, ALayerHoldingAFloatingSelectionDropsAndMovesWithIt) {
    layer* holder = Layer({0, 0, 10, 10}, 0x112233);
    layer* inner = HeldBy(holder, {2, 2, 4, 4}, 0x445566);
    set_floating_picture(doc, holder);
    // The floating selection moves once, with its layer.
    move_selected_floaters(doc, 5, 0, false);
    EXPECT_EQ(holder->bounds.left, 5);
    EXPECT_EQ(inner->bounds.left, 7);
    drop_all(doc, false);
    EXPECT_TRUE(Stack().empty());
    EXPECT_EQ(Colour(2, 7), 0x445566u);
    EXPECT_EQ(Colour(1, 6), 0x112233u);
}

TEST_F(Layers, HitTestHonoursVisibilityLocksOpacityAndTransparency) {
    layer* under = Layer({0, 0, 20, 20}, 0x101010);
    layer* over = Layer({0, 0, 20, 20}, 0x202020);
    const Point p{5, 5};
    const long f[2] = {5L << 16, 5L << 16};
    bool on_text = false;
    cruiser_group* group = nullptr;
    struct Case {
        const char* what;
        void (*change)(layer* over);
        bool over_hit;
    } cases[] = {
        {"the top layer", [](layer*) {}, true},
        {"hidden", [](layer* o) { o->flags |= kCruiserHidden; }, false},
        {"locked", [](layer* o) { o->flags |= kCruiserLocked; }, false},
        {"opacity 0", [](layer* o) { o->opacity = 0; }, false},
        {"transparent there", [](layer* o) {
             o->layer_flags[kLayerOwnMaskUsed] = 1;
             const UInt32 clear = 0xFF000000;
             RIP_pb_put(o->pd, short(5 - o->origin_v), short(5 - o->origin_h), 1, &clear);
         }, false},
    };
    for (const Case& c : cases) {
        layer* fresh = Layer({0, 0, 20, 20}, 0x303030);
        c.change(fresh);
        cruiser* hit = floater_hit_test(doc, p, f, on_text, group);
        EXPECT_EQ(hit == fresh, c.over_hit) << c.what;
        if (!c.over_hit) {
            EXPECT_EQ(hit, over) << c.what;
        }
        remqueue(&fresh->link);
        fresh->link = {nullptr, nullptr};
        dispose_picture_scrap(fresh);
    }
    // Without auto-select the current layer answers where no other layer shows; a press on
    // another layer's pixels picks that one.
    set_floating_picture(doc, under);
    const long away[2] = {25L << 16, 25L << 16};
    EXPECT_EQ(floater_hit_test(doc, Point{25, 25}, away, on_text, group), under);
    EXPECT_EQ(floater_hit_test(doc, p, f, on_text, group), over);
}

TEST_F(Layers, RubberBandPicksWhatItTouchesAndShiftToggles) {
    layer* a = Layer({0, 0, 5, 5}, 0x111111);
    layer* b = Layer({10, 10, 15, 15}, 0x222222);
    layer* c = Layer({20, 20, 25, 25}, 0x333333);
    const long touching[4] = {5L << 16, 5L << 16, 10L << 16, 10L << 16};  // corners of a and b
    pick_floaters_within(doc, doc, touching, false);
    EXPECT_TRUE(a->selected && b->selected);
    EXPECT_FALSE(c->selected);
    EXPECT_EQ(doc->floating_picture, a);
    const long over_b[4] = {11L << 16, 11L << 16, 30L << 16, 30L << 16};
    pick_floaters_within(doc, doc, over_b, true);
    EXPECT_TRUE(a->selected);
    EXPECT_FALSE(b->selected);
    EXPECT_TRUE(c->selected);
    deselect_floater(doc, false);
    EXPECT_FALSE(a->selected || b->selected || c->selected);
    EXPECT_EQ(doc->floating_picture, nullptr);
    // A band that picks records the pick and shows the current layer in the Layers list; one
    // that picks nothing records nothing.
    static int scrolled;
    scrolled = 0;
    const SelectionServices kept = selection_services();
    SelectionServices s = kept;
    s.flo_accomodate = [](canvas*) { return ++scrolled > 0; };
    install_selection_services(&s);
    EXPECT_EQ(RecordedTokens([&] { pick_floaters_within(doc, doc, touching, false); }),
              std::vector<short>{kItemSelectionPathToken});
    EXPECT_EQ(scrolled, 1);
    deselect_floater(doc, false);
    const long empty_place[4] = {40L << 16, 40L << 16, 45L << 16, 45L << 16};
    EXPECT_TRUE(RecordedTokens([&] { pick_floaters_within(doc, doc, empty_place, false); }).empty());
    EXPECT_EQ(scrolled, 1);
    install_selection_services(&kept);
}

TEST_F(Layers, MovesDuplicatesAndDeletesWithUndo) {
    layer* a = Layer({0, 0, 5, 5}, 0x111111);
    layer* b = Layer({10, 10, 15, 15}, 0x222222);
    set_floating_picture(doc, a);
    b->selected = 1;
    move_selected_floaters(doc, 3, -2, false);
    EXPECT_EQ(a->bounds.left, 3);
    EXPECT_EQ(a->bounds.top, -2);
    EXPECT_EQ(b->bounds.left, 13);
    EXPECT_EQ(At(a, 0, 3) & 0x00FFFFFF, 0x111111u);  // the pixels travel with it
    undo(false);
    EXPECT_EQ(a->bounds.left, 0);
    EXPECT_EQ(b->bounds.top, 10);
    // The copy stands just above its source, selected and current in its place.
    b->selected = 0;
    set_floating_picture(doc, a);
    ASSERT_EQ(duplicate_selected_floater(), 1);
    std::vector<cruiser*> stack = Stack();
    ASSERT_EQ(stack.size(), 3u);
    EXPECT_EQ(stack[0], a);
    EXPECT_EQ(stack[2], b);
    EXPECT_EQ(doc->floating_picture, stack[1]);
    EXPECT_FALSE(a->selected);
    EXPECT_EQ(At(static_cast<picture*>(stack[1]), 2, 2) & 0x00FFFFFF, 0x111111u);
    undo(false);
    EXPECT_EQ((Stack()), (std::vector<cruiser*>{a, b}));
    // Deleting the current layer makes the one below it current; undo brings it back.
    set_floating_picture(doc, b);
    delete_selected_floaters();
    EXPECT_EQ((Stack()), (std::vector<cruiser*>{a}));
    EXPECT_EQ(doc->floating_picture, a);
    undo(false);
    EXPECT_EQ((Stack()), (std::vector<cruiser*>{a, b}));
}

// A layer that cloning reads from gives up being the clone source when it is deleted.
picture* gCloneSource = nullptr;
TEST_F(Layers, DeletingTheCloneSourcesLayerResetsTheCloneSource) {
    layer* a = Layer({0, 0, 5, 5}, 0x111111);
    layer* b = Layer({10, 10, 15, 15}, 0x222222);
    SelectionServices s;
    s.clone_source = [] { return gCloneSource; };
    s.reset_clone_source = [] { gCloneSource = nullptr; };
    install_selection_services(&s);
    gCloneSource = b;
    set_floating_picture(doc, a);
    delete_selected_floaters();
    EXPECT_EQ(gCloneSource, b) << "another layer's deletion leaves it";
    set_floating_picture(doc, b);
    delete_selected_floaters();
    EXPECT_EQ(gCloneSource, nullptr);
    install_selection_services(nullptr);
}

std::vector<Rect> gCornerReadout;

// The corner readout shows the selected layers' bounds together, follows a move through the
// layer list's refresh, and is left alone while no layer is current.
TEST_F(Layers, TheCornerReadoutShowsTheSelectedLayersTogether) {
    layer* a = Layer({0, 0, 5, 5}, 0x111111);
    layer* b = Layer({10, 12, 15, 16}, 0x222222);
    SelectionServices s;
    s.update_floater_rect_info = [](const Rect& r, bool) { gCornerReadout.push_back(r); };
    install_selection_services(&s);
    auto shown = [] { return gCornerReadout.empty() ? Rect{-1, -1, -1, -1} : gCornerReadout.back(); };
    auto same = [](const Rect& r, const Rect& e) {
        return r.top == e.top && r.left == e.left && r.bottom == e.bottom && r.right == e.right;
    };
    gCornerReadout.clear();
    set_floating_picture(doc, nullptr);
    update_layer_corner_info(false);
    EXPECT_TRUE(gCornerReadout.empty()) << "no current layer";
    a->selected = b->selected = 1;
    set_floating_picture(doc, a);
    update_layer_corner_info(false);
    EXPECT_TRUE(same(shown(), Rect{0, 0, 15, 16}));
    b->selected = 0;
    update_layer_corner_info(false);
    EXPECT_TRUE(same(shown(), Rect{0, 0, 5, 5}));
    move_selected_floaters(doc, 2, 3, false);
    EXPECT_TRUE(same(shown(), Rect{3, 2, 8, 7})) << "the move shows where the layer went";
    install_selection_services(nullptr);
}

std::map<short, short> gPlaceTold;

// A place typed into the layer adjuster's fields moves the selected layers together so that
// what they cover starts there, as one step that undoes; the fields follow every corner readout.
TEST_F(Layers, ThePlaceFieldsMoveTheSelectedLayersTogether) {
    layer* a = Layer({4, 6, 9, 11}, 0x111111);
    layer* b = Layer({10, 12, 15, 16}, 0x222222);
    SelectionServices s;
    s.update_short_dispatcher = [](short c, short v) { gPlaceTold[c] = v; };
    install_selection_services(&s);
    a->selected = b->selected = 1;
    set_floating_picture(doc, a);
    update_layer_corner_info(false);
    EXPECT_EQ(*floater_place_field(false), 6 << 16);
    EXPECT_EQ(*floater_place_field(true), 4 << 16);
    struct Case {
        bool top;
        double typed;
        short left, top_edge;  // where layer a then starts
    };
    const Case cases[] = {
        {false, 20, 20, 4},                  // the left edge of both to 20: a moves by 14
        {true, 0.6, 20, 1},                  // whole pixels
        {true, -3, 20, -3},                  // above the document is a place too
        {false, 1e9, 32767 - 10, -3},        // held where the rectangles can still hold it
        {false, -32000, 32757 - 32768, -3},  // one move carries a short's worth at most
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(move_selected_floaters_to(doc, c.top, long(c.typed * 65536))) << c.typed;
        EXPECT_EQ(a->bounds.left, c.left) << c.typed;
        EXPECT_EQ(a->bounds.top, c.top_edge) << c.typed;
        EXPECT_EQ(b->bounds.left - a->bounds.left, 6) << "the layers keep their places to each other";
        EXPECT_EQ(*floater_place_field(false), long(c.left) << 16);
        EXPECT_EQ(gPlaceTold[191], c.left);
        EXPECT_EQ(gPlaceTold[198], c.top_edge);
    }
    undo(false);
    EXPECT_EQ(a->bounds.left, 32767 - 10) << "the last move undone alone";
    a->selected = b->selected = 0;
    set_floating_picture(doc, nullptr);
    EXPECT_FALSE(move_selected_floaters_to(doc, false, 0)) << "nothing selected";
    EXPECT_FALSE(move_selected_floaters_to(nullptr, false, 0));
    install_selection_services(nullptr);
}

picture* gWetLayer = nullptr;

TEST_F(Layers, TheCornerReadoutTakesInAnImageLayersWetPaint) {
    layer* a = Layer({4, 4, 8, 8}, 0x111111);
    layer* b = Layer({10, 12, 15, 16}, 0x222222);
    gWetLayer = a;
    SelectionServices s;
    s.update_floater_rect_info = [](const Rect& r, bool) { gCornerReadout.push_back(r); };
    // The wet paint has spread beyond the layer's bounds, up and to the left.
    s.wet_rect = [](picture* p, Rect* out) {
        if (p != gWetLayer) return false;
        *out = {1, 2, 6, 7};
        return true;
    };
    install_selection_services(&s);
    gCornerReadout.clear();
    a->selected = b->selected = 1;
    set_floating_picture(doc, a);
    update_layer_corner_info(false);
    ASSERT_FALSE(gCornerReadout.empty());
    const Rect r = gCornerReadout.back();
    EXPECT_EQ((std::vector<int>{r.top, r.left, r.bottom, r.right}), (std::vector<int>{1, 2, 15, 16}));
    // Widened for the reckoning only.
    EXPECT_EQ((std::vector<int>{a->bounds.top, a->bounds.left, a->bounds.bottom, a->bounds.right}),
              (std::vector<int>{4, 4, 8, 8}));
    install_selection_services(nullptr);
    gWetLayer = nullptr;
}

TEST_F(Layers, TheWindowRectangleOfALayerCoversItsCornersAndItsHandles) {
    // Picture (0, 0) shown at window (100, 50), one and a half times larger.
    const CFixedPoint2 picture_anchor(0, 0), window_anchor(100 << 16, 50 << 16);
    const Fixed identity[4] = {0x10000, 0, 0, 0x10000};
    doc->transforms.Init(&picture_anchor, &window_anchor, 0x18000, identity);
    layer* l = Layer({10, 12, 15, 16}, 0x111111);
    cruiser_group* g = make_empty_cruiser_group(nullptr, TKVStringUTF8("g"));
    ASSERT_NE(g, nullptr);
    g->bounds = l->bounds;
    doc->AppendChild(g);
    auto rect = [](cruiser* c) {
        const Rect r = floating_selection_inval_rect(c);
        return std::vector<int>{r.top, r.left, r.bottom, r.right};
    };
    // Rows 65 to 72.5, columns 118 to 124: the half pixel rounds out, then 2 more each side; a
    // group's handles take 4.
    EXPECT_EQ(rect(l), (std::vector<int>{63, 116, 75, 126}));
    EXPECT_EQ(rect(g), (std::vector<int>{61, 114, 77, 128}));
    add_floater_rects_first = true;
    add_floater_rects(l);
    add_floater_rects(g);
    EXPECT_FALSE(add_floater_rects_first);
    EXPECT_EQ((std::vector<int>{afr_w_rect.top, afr_w_rect.left, afr_w_rect.bottom, afr_w_rect.right}),
              (std::vector<int>{61, 114, 77, 128}));
    EXPECT_EQ((std::vector<int>{afr_p_rect.top, afr_p_rect.left, afr_p_rect.bottom, afr_p_rect.right}),
              (std::vector<int>{10, 12, 15, 16}));
}

TEST_F(Layers, TranslatingTheMaskShiftsOnlyTopBytes) {
    for (short x = 0; x < 40; ++x) Put(doc, 0, x, UInt32(x) << 24 | 0x123456);
    translate_selection(doc, 3, 0);
    for (short x = 0; x < 3; ++x) EXPECT_EQ(At(doc, 0, x), 0xFF123456u) << x;
    EXPECT_EQ(At(doc, 0, 10), UInt32(7) << 24 | 0x123456u);
    translate_selection(doc, 0, 2);
    EXPECT_EQ(At(doc, 2, 10) >> 24, 7u);
    EXPECT_EQ(At(doc, 2, 10) & 0x00FFFFFF, kPaper);  // the row's own colour stays
    EXPECT_EQ(At(doc, 0, 10), 0xFF123456u);
}

TEST_F(Layers, InvertingTwiceRestoresEveryMaskByte) {
    ASSERT_TRUE(make_rect_selection(doc, Rect{2, 2, 8, 8}, 0, false));
    std::vector<UInt32> before;
    for (short y = 0; y < 30; ++y)
        for (short x = 0; x < 40; ++x) before.push_back(At(doc, y, x));
    invert_selection(true, true);
    EXPECT_EQ(doc->selection_state, 0);
    EXPECT_LT(At(doc, 20, 20) >> 24, 128u);
    EXPECT_GT(At(doc, 4, 4) >> 24, 127u);
    invert_selection(true, false);
    std::vector<UInt32> after;
    for (short y = 0; y < 30; ++y)
        for (short x = 0; x < 40; ++x) after.push_back(At(doc, y, x));
    EXPECT_EQ(after, before);
}

TEST_F(Layers, FindsLayersByNameAndSteps) {
    layer* a = Layer({0, 0, 5, 5}, 0x111111);
    layer* b = Layer({0, 0, 5, 5}, 0x222222);
    a->name = TKVStringUTF8("Sky");
    b->name = TKVStringUTF8("Sky");
    const unsigned char sky[] = "\3Sky";
    EXPECT_EQ(find_floater_with_name(sky), b);
    b->flags |= kCruiserLocked;
    EXPECT_EQ(find_floater_with_name(sky), a);
    set_floating_picture(doc, a);
    EXPECT_EQ(find_prev_floater(a, nullptr), b);
    EXPECT_EQ(find_next_floater(a, nullptr), nullptr);
    EXPECT_EQ(find_prev_floater(b, nullptr), nullptr);  // only the current layer answers
}

TEST_F(Layers, ScriptTokensAreCheckedFieldByField) {
    EXPECT_EQ(round_trip_script_line(proc_float_delta_move, kFloatMoveToken, "float_move_delta x 3 y -4"),
              "float_move_delta x 3 y -4\n");
    EXPECT_EQ(round_trip_script_line(proc_float_delta_move, kFloatMoveToken, "float_move_delta x 3"),
              "(refused)");
    EXPECT_EQ(round_trip_script_line(proc_drop_selection, kDropSelectionToken, "drop_floating_selection masked"),
              "drop_floating_selection masked\n");
    EXPECT_EQ(round_trip_script_line(proc_drop_selection, kDropSelectionToken, "drop_floating_selection"),
              "drop_floating_selection\n");
    EXPECT_EQ(round_trip_script_line(proc_drop_selection, kDropSelectionToken, "drop_floating_selection twice"),
              "(refused)");
    // The bare invert token: any data refuses it.
    token_header bare{kInvertSelectionToken, 0, 10};
    EXPECT_FALSE(proc_invert_selection(kScriptPlay, nullptr, &bare, nullptr, false));
    for (short length : {8, 11, 14, 20}) {
        token_header h{kFloatMoveToken, 0, length};
        EXPECT_FALSE(proc_float_delta_move(kScriptPlay, nullptr, &h, nullptr, false)) << length;
    }
    token_header h{kDropSelectionToken, 0, 12};
    EXPECT_FALSE(proc_drop_selection(kScriptTokenToText, nullptr, &h, nullptr, false));
}

// A played move follows the mapping's scale while the mapping is on, and is the recorded one
// while it is off.
TEST_F(Layers, APlayedMoveFollowsTheMappedScale) {
    layer* a = Layer({0, 0, 5, 5}, 0x111111);
    set_floating_picture(doc, a);
    playback_state s{};
    s.mapping_active = true;
    s.scale_x = 2 << 16;
    s.scale_y = 0x8000;
    ASSERT_TRUE(play_script_line(proc_float_delta_move, kFloatMoveToken, "float_move_delta x 3 y -4", &s));
    EXPECT_EQ(a->bounds.left, 6);
    EXPECT_EQ(a->bounds.top, -2);
    s.mapping_active = false;
    ASSERT_TRUE(play_script_line(proc_float_delta_move, kFloatMoveToken, "float_move_delta x 3 y -4", &s));
    EXPECT_EQ(a->bounds.left, 9);
    EXPECT_EQ(a->bounds.top, -6);
}

// A copy's annotations point at the copied pixels, wherever its planes hold them.
// Cancelling the progress of a duplicate takes back the copies made before it, whole: no copy
// and no undo step are left.
TEST_F(Layers, ACancelledDuplicateTakesBackTheCopiesAlreadyMade) {
    layer* a = Layer({0, 0, 5, 5}, 0x111111);
    layer* b = Layer({10, 10, 15, 15}, 0x222222);
    set_floating_picture(doc, a);
    b->selected = 1;
    static int displays;
    displays = 0;
    const DocumentServices kept = document_services();
    DocumentServices s = kept;
    s.wk_start = [](const unsigned char*) { ++displays; };
    // The user cancels while the second layer is copied.
    s.wk_fraction = [](float) { return displays >= 2 && (aborted = true); };
    install_document_services(&s);
    const long steps = countqueue(&doc->undo_queue);
    duplicate_selected_floater();
    install_document_services(&kept);
    const bool cancelled = aborted;
    aborted = false;
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(displays, 2);
    EXPECT_EQ((Stack()), (std::vector<cruiser*>{a, b}));
    EXPECT_EQ(countqueue(&doc->undo_queue), steps);
}

// A copy of a layer with wet paint has a wet-paint state of its own, so its paint goes on drying.
TEST_F(Layers, ADuplicatedWetLayerHasItsOwnWetPaint) {
    layer* a = Layer({0, 0, 5, 5}, 0x111111);
    set_floating_picture(doc, a);
    const DocumentServices kept = document_services();
    DocumentServices s = kept;
    s.make_digital_wet = [](picture* p) {
        p->digital_wet = new DigitalWet(p, 153, false);
        return true;
    };
    install_document_services(&s);
    a->digital_wet = new DigitalWet(a, 153, false);
    ASSERT_EQ(duplicate_selected_floater(), 1);
    install_document_services(&kept);
    const std::vector<cruiser*> stack = Stack();
    ASSERT_EQ(stack.size(), 2u);
    auto* copy = static_cast<layer*>(stack[1]);
    EXPECT_NE(copy->digital_wet, nullptr);
    EXPECT_NE(copy->digital_wet, a->digital_wet);
    for (layer* l : {a, copy}) {
        delete l->digital_wet;
        l->digital_wet = nullptr;
    }
}

TEST_F(Layers, DuplicateCopiesTheAnnotationsOverTheSamePixels) {
    layer* a = Layer({2, 3, 12, 13}, 0x222222);
    Annotation n;
    n.src_v = SInt16(4 - a->origin_v), n.src_h = SInt16(5 - a->origin_h);
    n.dst_v = SInt16(9 - a->origin_v), n.dst_h = SInt16(30 - a->origin_h);
    set_annotation_label(n, "Grey");
    a->annotations.push_back(n);
    const Rect where{20, 30, 30, 40};
    for (const Rect* at : {static_cast<const Rect*>(nullptr), &where}) {
        cruiser* copy = duplicate_cruiser(a, at);
        ASSERT_NE(copy, nullptr);
        auto* c = static_cast<layer*>(copy);
        ASSERT_EQ(c->annotations.size(), 1u);
        const Annotation& m = c->annotations[0];
        // The same place within the layer's pixels as the original's.
        EXPECT_EQ(m.src_h - (c->bounds.left - c->origin_h), n.src_h - (a->bounds.left - a->origin_h));
        EXPECT_EQ(m.dst_v - (c->bounds.top - c->origin_v), n.dst_v - (a->bounds.top - a->origin_v));
        EXPECT_STREQ(m.label, "Grey");
        dispose_cruiser(copy);
    }
    EXPECT_EQ(a->annotations.size(), 1u);
}

TEST_F(Layers, DuplicateCopiesGroupsWithTheirMembers) {
    layer* a = Layer({0, 0, 5, 5}, 0x111111);
    remqueue(&a->link);
    cruiser_group* g = make_empty_cruiser_group(&a->bounds, TKVStringUTF8("Group"));
    ASSERT_NE(g, nullptr);
    g->AppendChild(a);
    doc->AppendChild(g);
    cruiser* copy = duplicate_cruiser(g, &g->bounds);
    ASSERT_NE(copy, nullptr);
    auto* cg = static_cast<cruiser_group*>(copy);
    ASSERT_TRUE(cg->HasChildren());
    auto* member = static_cast<layer*>(cruiser::FromLink(cg->children.next));
    EXPECT_NE(member, a);
    EXPECT_EQ(member->bounds.left, a->bounds.left);
    EXPECT_EQ(At(member, 2, 2) & 0x00FFFFFF, 0x111111u);
    EXPECT_EQ(std::string(copy->name), "Group");
    dispose_cruiser(copy);
}

}  // namespace
