// Stroke drawing: the picture a stroke paints into, the points the engine is given and the
// screen updates once a display frame while it paints.
#include <vector>

#include "brushes/library/CurrentBrush.h"
#include "brushes/wet/WaterColorLayer.h"
#include "document/DocumentFixture.h"
#include "document/compositing/TestLayers.h"
#include "document/layers/Cruiser.h"
#include "editing/selection/Frisket.h"
#include "tools/clone/ClonePoints.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "core/Queue.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoServices.h"
#include "platform/frameworks/ZoziruvaLighting.h"
#include "tests/support/platform/TickClock.h"
#include "tools/stroke/StrokeDrawing.h"
#include "tools/stroke/StrokeTokens.h"

namespace {

std::vector<BrushSavePnt> gEngine;
int gEnds = 0;
const StrokeEngine kRecording{
    [](BrushSavePnt* p, StrokeParams&, StructuredCloneParams&, bool) { gEngine.push_back(*p); },
    [](BrushSavePnt* p, StrokeParams&, StructuredCloneParams&, bool) { gEngine.push_back(*p); },
    [] { ++gEnds; }, [](BrushSavePnt*, UInt32 colour, bool, bool) { return colour; }};

class StrokeDrawing : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        InstallRecorder();
        TestSetTickCount(1000);
        doc = Current(100, 200, 0x00FFFFFF);
        doc->undo_off = 1;
        set_stroke_engine(&kRecording);
        gEngine.clear();
        gEnds = 0;
    }
    void TearDown() override {
        set_stroke_engine(nullptr);
        clear_drawing_buffer();
        dispose_picture(doc);
        TestUseRealClock();
        DocumentTest::TearDown();
    }
    static BrushSavePnt at(int x, int y) { return {x << 16, y << 16, 0, 0x10000, 0, 0, 0, 0}; }

    canvas* doc = nullptr;
};

TEST_F(StrokeDrawing, ALayerStrokeReachesTheEngineInTheLayersOwnCoordinates) {
    layer* l = add_test_layer(doc, 0x00FFFFFF, 0, 0xFFFF, Rect{20, 10, 80, 110});
    doc->floating_picture = l;
    ASSERT_EQ(get_drawing_buffer(), l);
    BrushSavePnt first = at(50, 40), next = at(60, 45);
    draw_first_point(&first);
    draw_next_point(&next);
    ASSERT_EQ(gEngine.size(), 2u);
    EXPECT_EQ(gEngine[0].h, 40 << 16);
    EXPECT_EQ(gEngine[0].v, 20 << 16);
    EXPECT_EQ(gEngine[1].h, 50 << 16);
    EXPECT_EQ(next.v, 25 << 16);  // the caller's point is left moved
    draw_end();
    draw_end();
    EXPECT_EQ(gEnds, 1);
    // A locked layer takes no stroke.
    l->flags |= kCruiserLocked;
    EXPECT_TRUE(IsLayerLocked());
    BrushSavePnt again = at(50, 40);
    draw_first_point(&again);
    EXPECT_EQ(gEngine.size(), 2u);
    EXPECT_FALSE(stroke_is_open());
    doc->floating_picture = nullptr;
}

TEST_F(StrokeDrawing, AFirstLiquidInkStrokeMakesItsLayerAndPaintsThere) {
    const SInt32 dab_type = bdef.dab_type;
    bdef.dab_type = 14;  // liquid-ink camel hair
    BrushSavePnt first = at(50, 40);
    draw_first_point(&first);
    cruiser* made = doc->floating_picture;
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->kind, kCruiserLiquidInk);
    ASSERT_EQ(gEngine.size(), 1u);
    EXPECT_EQ(gEngine[0].h, (50 + 50) << 16);  // the layer reaches 50 beyond the canvas
    draw_end();
    BrushSavePnt again = at(60, 40);
    draw_first_point(&again);
    EXPECT_EQ(doc->floating_picture, made);  // the layer is there: no second one
    draw_end();
    bdef.dab_type = dab_type;
    doc->floating_picture = nullptr;
}

TEST_F(StrokeDrawing, ADepthBrushStrokeRaisesItsReliefWhereItIsShown) {
    // Without a depth plane the engine lays only colour: the stroke's target gets one, and the
    // relief it raises is shown; a brush that paints no depth leaves both as they were.
    const UInt16 mask = bdef.z_drawing_mask;
    bdef.z_drawing_mask = 1;  // colour only
    BrushSavePnt first = at(10, 10);
    draw_first_point(&first);
    draw_end();
    EXPECT_FALSE(doc->dd.valid());
    EXPECT_EQ(doc->impasto_on, 0);
    bdef.z_drawing_mask = 3;  // colour and depth
    BrushSavePnt second = at(20, 10);
    draw_first_point(&second);
    draw_end();
    EXPECT_TRUE(doc->dd.valid());
    EXPECT_NE(doc->impasto_on, 0);
    // On a layer its own plane, and its depth takes part in the composite.
    layer* l = add_test_layer(doc, 0x00FFFFFF, 0, 0xFFFF, Rect{20, 10, 80, 110});
    doc->floating_picture = l;
    BrushSavePnt third = at(50, 40);
    draw_first_point(&third);
    draw_end();
    EXPECT_TRUE(l->dd.valid());
    EXPECT_EQ(l->composite_depth, 1);
    bdef.z_drawing_mask = mask;
    doc->floating_picture = nullptr;
    delete doc->impasto_map;  // the document's lighting is the test's to free
    doc->impasto_map = nullptr;
}

TEST_F(StrokeDrawing, TheScreenIsUpdatedOnceADisplayFrameForAllThatWasPainted) {
    BrushSavePnt first = at(10, 10);
    draw_first_point(&first);
    ASSERT_EQ(gEngine.size(), 1u);
    Rect a{5, 5, 15, 15}, b{40, 60, 50, 70};
    calls.invalidated.clear();
    // Within the frame the first point began: nothing shown yet, both rectangles kept.
    output_point_update(&a, 0, false);
    output_point_update(&b, 0, false);
    EXPECT_TRUE(calls.invalidated.empty());
    EXPECT_EQ(draw_extents_counter, 2);
    // One frame on (a tick is a 60 Hz frame): everything painted goes at the next dab.
    TestAdvanceTicks(1);
    output_point_update(&a, 0, false);
    ASSERT_EQ(calls.invalidated.size(), 1u);
    const Rect u = calls.invalidated[0];
    EXPECT_EQ(u.top, 5);
    EXPECT_EQ(u.left, 5);
    EXPECT_EQ(u.bottom, 50);
    EXPECT_EQ(u.right, 70);
    // Forced, at once; the rest of the stroke is drawn at its end.
    output_point_update(&b, 0, true);
    EXPECT_EQ(calls.invalidated.size(), 2u);
    output_point_update(&a, 0, false);
    draw_end();
    EXPECT_EQ(calls.invalidated.size(), 3u);
    EXPECT_EQ(stroke_extents.bottom, 50);
}

// Every stroke is kept as the last stroke without Record Stroke; replayed in pieces it paints
// each piece's points where they were painted, the first as a first point.
TEST_F(StrokeDrawing, TheLastStrokeIsKeptAndReplaysInPiecesWhereItWasPainted) {
    using namespace Vexlo::Lumivar::Tools;
    BrushSavePnt points[] = {at(10, 20), at(12, 21), at(14, 22), at(16, 23), at(18, 24)};
    draw_first_point(&points[0]);
    for (int i = 1; i < 5; ++i) draw_next_point(&points[i]);
    draw_end();
    ASSERT_EQ(nstroke, 5);
    gEngine.clear();
    ASSERT_TRUE(begin_stroke_pieces());
    EXPECT_TRUE(replay_stroke_piece(1, 4));
    EXPECT_FALSE(replay_stroke_piece(4, 4));
    end_stroke_pieces();
    ASSERT_EQ(gEngine.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(gEngine[size_t(i)].h, (12 + 2 * i) << 16);
        EXPECT_EQ(gEngine[size_t(i)].v, (21 + i) << 16);
    }
    // Centred again for the stroke commands that stamp it.
    EXPECT_EQ(stroke_array[2].h, 0);
    EXPECT_EQ(stroke_array[2].v, 0);
}

// A multi-stroke only saves its points while it is drawn; its end paints the saved stroke its
// count of times, each replay moved by its own offset within the jitter and all shown as one
// update, and empties the saved stroke.
TEST_F(StrokeDrawing, AMultiStrokeIsPaintedItsCountOfTimesAtItsEnd) {
    static std::vector<StrokeParams> params;
    params.clear();
    const StrokeEngine painting{
        [](BrushSavePnt* p, StrokeParams& s, StructuredCloneParams&, bool) {
            gEngine.push_back(*p);
            params.push_back(s);
            Rect r{short((p->v >> 16) - 2), short((p->h >> 16) - 2 + (s.px * 10 >> 16)),
                   short((p->v >> 16) + 2), short((p->h >> 16) + 2 + (s.px * 10 >> 16))};
            output_point_update(&r, 0, false);
        },
        [](BrushSavePnt* p, StrokeParams& s, StructuredCloneParams&, bool) {
            gEngine.push_back(*p);
            params.push_back(s);
        },
        [] { ++gEnds; }, [](BrushSavePnt*, UInt32 colour, bool, bool) { return colour; }};
    set_stroke_engine(&painting);
    const BrushDefinition saved = bdef;
    bdef.stroke_type = 1;
    bdef.njitter = 3;
    bdef.jitter = 2;
    bdef.clone_sample = 0;
    BrushSavePnt p[4] = {at(30, 10), at(40, 10), at(50, 12), at(60, 15)};
    draw_first_point(&p[0]);
    for (int i = 1; i < 4; ++i) draw_next_point(&p[i]);
    EXPECT_TRUE(gEngine.empty());
    calls.invalidated.clear();
    draw_end();
    bdef = saved;
    ASSERT_EQ(gEngine.size(), 12u);
    int moved = 0;
    for (int k = 0; k < 3; ++k) {
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(gEngine[size_t(k * 4 + i)].h, p[i].h);
            EXPECT_EQ(params[size_t(k * 4 + i)].px, params[size_t(k * 4)].px);
            EXPECT_TRUE(params[size_t(k * 4 + i)].replaying);
        }
        const SInt32 px = params[size_t(k * 4)].px, py = params[size_t(k * 4)].py;
        EXPECT_LE(SInt64(px) * px + SInt64(py) * py, SInt64(2 << 16) * (2 << 16) + (1 << 20));
        if (k > 0 && (px != params[0].px || py != params[0].py)) ++moved;
    }
    EXPECT_GT(moved, 0);
    EXPECT_EQ(stroke_px, 0);
    EXPECT_EQ(gEnds, 0);
    ASSERT_EQ(calls.invalidated.size(), 1u);
    const Rect u = calls.invalidated[0];
    for (int k = 0; k < 3; ++k) {
        const short h = short(30 + (params[size_t(k * 4)].px * 10 >> 16));
        EXPECT_LE(u.left, h - 2);
        EXPECT_GE(u.right, h + 2);
    }
    EXPECT_EQ(Vexlo::Lumivar::Tools::nstroke, 0);
}

// A cloning brush that copies its source's selection leaves the painted area selected: the
// document's paths give way to the painted mask; a layer without paths gets its mask as its
// selection, bounded by what was painted, and a layer's own paths stay. Other brushes leave the
// selection.
TEST_F(StrokeDrawing, ACloneThatCopiesTheSourceSelectionSelectsWhatItPainted) {
    struct Case {
        bool on_layer, cloning, with_path;
        Rect painted, bounds;  // drawing-picture pixels; the selection bounds after the stroke
        bool paths_left;
    };
    const Case cases[] = {
        {false, true, true, {10, 20, 30, 40}, {10, 20, 30, 40}, false},
        {false, true, false, {90, 190, 110, 210}, {90, 190, 100, 200}, false},
        {false, false, true, {10, 20, 30, 40}, {0, 0, 0, 0}, true},
        {true, true, false, {5, 5, 15, 25}, {5, 5, 15, 25}, false},
        {true, true, true, {5, 5, 15, 25}, {0, 0, 0, 0}, true},
    };
    static short category;
    const auto saved_category = glbFunc.get_methods_category;
    glbFunc.get_methods_category = [] { return category; };
    const BrushDefinition saved = bdef;
    bdef.clone_sample = 0;
    bdef.clone_flags = kCloneCopySourceSelection;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.on_layer << c.cloning << c.with_path);
        category = c.cloning ? 5 : 1;
        layer* l = c.on_layer ? add_test_layer(doc, 0x00FFFFFF, 0, 0xFFFF, Rect{20, 10, 80, 110}) : nullptr;
        doc->floating_picture = l;
        picture* target = l ? static_cast<picture*>(l) : doc;
        target->mask_rect = Rect{0, 0, 0, 0};
        target->selection_flags[kSelMaskWithoutPaths] = 0;
        if (!target->friskets.next) initqueue(&target->friskets);
        if (c.with_path) insqueue(&target->friskets, reinterpret_cast<queue*>(new_frisket()));
        BrushSavePnt p = at(20, 30);
        draw_first_point(&p);
        Rect r = c.painted;
        output_point_update(&r, 0, true);
        draw_end();
        EXPECT_EQ(!emptyqueue(&target->friskets), c.paths_left);
        EXPECT_EQ(target->mask_rect.top, c.bounds.top);
        EXPECT_EQ(target->mask_rect.left, c.bounds.left);
        EXPECT_EQ(target->mask_rect.bottom, c.bounds.bottom);
        EXPECT_EQ(target->mask_rect.right, c.bounds.right);
        EXPECT_EQ(target->selection_flags[kSelMaskWithoutPaths] != 0, c.cloning && !c.paths_left);
        free_frisket_queue(&target->friskets);
        initqueue(&target->friskets);
        doc->floating_picture = nullptr;
        clear_drawing_buffer();
    }
    // Undone, the stroke gives the document its paths and its selection bounds back.
    category = 5;
    const UndoServices saved_undo = undo_services();
    UndoServices copying = saved_undo;
    copying.copy_frisket_queue = copy_frisket_queue;
    install_undo_services(&copying);
    doc->undo_off = 0;
    doc->mask_rect = Rect{1, 2, 3, 4};
    insqueue(&doc->friskets, reinterpret_cast<queue*>(new_frisket()));
    BrushSavePnt p = at(20, 30);
    draw_first_point(&p);
    ASSERT_TRUE(start_undo_for_painting(1));
    Rect r{10, 20, 30, 40};
    output_point_update(&r, 0, true);
    draw_end();
    ASSERT_TRUE(emptyqueue(&doc->friskets));
    undo(false);
    EXPECT_FALSE(emptyqueue(&doc->friskets));
    EXPECT_EQ(doc->mask_rect.bottom, 3);
    EXPECT_EQ(doc->mask_rect.right, 4);
    free_frisket_queue(&doc->friskets);
    initqueue(&doc->friskets);
    doc->undo_off = 1;
    install_undo_services(&saved_undo);
    bdef = saved;
    glbFunc.get_methods_category = saved_category;
}

}  // namespace

namespace {

// Stands for a computed brush's marks on a watercolour layer: dye laid into its suspended plane
// at the point, the layer woken, the piece handed to the screen update.
water_color_layer* gDyed = nullptr;
void lay_dye(BrushSavePnt* p, StrokeParams&, StructuredCloneParams&, bool) {
    const short row = short(p->v >> 16), col = short(p->h >> 16);
    const UInt32 dye = water_color_dye(300, 300, 300);
    gDyed->sus_dye_put(row, col, 1, &dye);
    Rect r{row, col, short(row + 1), short(col + 1)};
    gDyed->wake(r);
    gDyed->stroke_laid_dye = 1;
    output_point_update(&r, 1, false);
}
const StrokeEngine kDyeing{lay_dye, lay_dye, [] {},
                           [](BrushSavePnt*, UInt32 colour, bool, bool) { return colour; }};
// Stands for a dry brush on it: paint in its result plane.
constexpr UInt32 kPainted = 0x00102030;
UInt32 gPaint = kPainted;
void lay_paint(BrushSavePnt* p, StrokeParams&, StructuredCloneParams&, bool) {
    const short row = short(p->v >> 16), col = short(p->h >> 16);
    gDyed->result_put(row, col, 1, &gPaint);
    Rect r{row, col, short(row + 1), short(col + 1)};
    output_point_update(&r, 1, false);
}
const StrokeEngine kPainting{lay_paint, lay_paint, [] {},
                             [](BrushSavePnt*, UInt32 colour, bool, bool) { return colour; }};

// Strokes of a brush that is not a watercolour one on a current watercolour layer.
class WatercolourLayerStrokes : public StrokeDrawing {
protected:
    void SetUp() override {
        StrokeDrawing::SetUp();
        gDyed = water_color_layer::Create(doc, false);
        ASSERT_NE(gDyed, nullptr);
        doc->floating_picture = gDyed;
        bdef.dab_type = 9;  // an airbrush: not a watercolour brush
        bdef.wet = 0;
    }
    void TearDown() override {
        gPaint = kPainted;
        bdef.dab_type = dab_type;
        bdef.wet = wet;
        doc->floating_picture = nullptr;
        gDyed = nullptr;
        StrokeDrawing::TearDown();
    }
    const SInt32 dab_type = bdef.dab_type;
    const UInt8 wet = bdef.wet;
};

TEST_F(WatercolourLayerStrokes, DyeThatADryBrushLaidInAWatercolourLayerShowsAtTheStrokesEnd) {
    set_stroke_engine(&kDyeing);
    BrushSavePnt first = at(50, 40);
    draw_first_point(&first);
    draw_end();
    UInt32 shown = 0;
    RIP_pb_get(gDyed->pd, short(40 + 50), short(50 + 50), 1, &shown);
    EXPECT_NE(shown & 0x00FFFFFF, 0x00FFFFFFu);
    // A dry brush's next stroke on the still wet layer paints the result plane, which the dye
    // does not then cover.
    set_stroke_engine(&kPainting);
    BrushSavePnt second = at(80, 60);
    draw_first_point(&second);
    draw_end();
    RIP_pb_get(gDyed->pd, short(60 + 50), short(80 + 50), 1, &shown);
    EXPECT_EQ(shown & 0x00FFFFFF, kPainted);
}

// A dry brush's paint on a watercolour layer, opaque or partly clear, stays as it showed over
// the paper when the layer is drawn again from its dye, as the water's flow draws it.
TEST_F(WatercolourLayerStrokes, ADryBrushsPaintOnAWatercolourLayerStaysWhenItsDyeIsDrawnAgain) {
    const struct {
        UInt32 paint, shown;  // shown: over white paper
        int x, y;
    } cases[] = {{kPainted, kPainted, 80, 60}, {0x80102030u, 0x00889098u, 90, 30}};
    set_stroke_engine(&kPainting);
    for (const auto& c : cases) {
        gPaint = c.paint;
        BrushSavePnt p = at(c.x, c.y);
        draw_first_point(&p);
        draw_end();
    }
    // Dye laid beside them, then the whole layer drawn from its dye.
    set_stroke_engine(&kDyeing);
    BrushSavePnt dyed = at(120, 45);
    draw_first_point(&dyed);
    draw_end();
    gDyed->draw_R(nullptr, false);
    for (const auto& c : cases) {
        UInt32 shown = 0;
        RIP_pb_get(gDyed->pd, short(c.y + 50), short(c.x + 50), 1, &shown);
        SCOPED_TRACE(c.paint);
        EXPECT_NE(shown, 0xFFFFFFFFu) << "the paint is gone";
        for (int shift : {16, 8, 0})
            EXPECT_NEAR(int((shown >> shift) & 0xFF), int((c.shown >> shift) & 0xFF), 3);
    }
}

}  // namespace
