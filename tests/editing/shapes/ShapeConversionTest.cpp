#include <gtest/gtest.h>

#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoServices.h"
#include "document/undo/UndoStore.h"
#include "editing/selection/FloaterPicking.h"
#include "editing/selection/Frisket.h"
#include "editing/selection/FrisketRender.h"
#include "editing/selection/SelectionCommands.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/selection/SelectionState.h"
#include "editing/shapes/ShapeGeometry.h"
#include "editing/shapes/ShapeMaker.h"
#include "editing/shapes/ShapeScriptDocument.h"
#include "editing/shapes/ShapeWalker.h"
#include "tests/support/platform/MemoryTesting.h"
#include "editing/shapes/SelectionPaths.h"
#include "editing/shapes/ShapeBlend.h"
#include "scripts/ScriptTestSupport.h"
#include "scripts/ScriptTokenTesting.h"
#include "scripts/text/ScriptTextInput.h"

namespace {

using namespace shape_maker;

// A current document of 40 x 30 with a view: a selected closed square, a selected open path, a
// selected group holding a closed triangle, and an unselected closed square.
class ShapesToSelections : public ShapeScriptDocument {
protected:
    ShapesToSelections() : ShapeScriptDocument(30, 40) {}
    void Populate() override {
        square = Add(Polygon({{2, 2}, {12, 2}, {12, 12}, {2, 12}}), true);
        open = Add(Polygon({{20, 2}, {30, 2}, {30, 12}}, true), true);
        group = make_empty_cruiser_group(nullptr, TKVStringUTF8());
        group->kind = kCruiserGroup;
        group->selected = 1;
        doc->AppendChild(group);
        triangle = Polygon({{5, 20}, {15, 20}, {10, 28}});
        group->AppendChild(triangle);
        other = Add(Polygon({{30, 20}, {38, 20}, {38, 28}, {30, 28}}), false);
        doc->floating_picture = square;
    }
    void InstallScripts() override { install_shape_geometry_scripts(); }
    static bool Listed(queue* list, cruiser* c) {
        for (queue* q = list->next; q && q != list; q = q->next)
            if (cruiser::FromLink(q) == c) return true;
        return false;
    }
    UInt8 Mask(short x, short y) {
        UInt32 v = 0;
        RIP_pb_get(doc->pd, y, x, 1, &v);
        return UInt8(v >> 24);
    }
    long Paths() {
        long n = 0;
        for (queue* q = doc->friskets.next; q && q != &doc->friskets; q = q->next) ++n;
        return n;
    }
    shape *square = nullptr, *open = nullptr, *triangle = nullptr, *other = nullptr;
    cruiser_group* group = nullptr;
};

TEST_F(ShapesToSelections, SelectedClosedShapesBecomePathsAndOpenOnesAreReportedOnce) {
    EXPECT_TRUE(convert_shapes_to_selections_legal());
    session_channel* c = Recording();
    convert_shapes_to_selections();
    const std::vector<UInt8> bytes = written_bytes(c);
    token_end(c);
    session_free(c);
    ASSERT_GE(bytes.size(), 8u);
    EXPECT_EQ(bytes[0] << 8 | bytes[1], kConvertToSelectionToken);
    EXPECT_EQ(Paths(), 2) << "the square and the grouped triangle";
    EXPECT_FALSE(Listed(&doc->children, square));
    EXPECT_FALSE(Listed(&group->children, triangle));
    EXPECT_TRUE(Listed(&doc->children, open));
    EXPECT_TRUE(Listed(&doc->children, other));
    EXPECT_EQ(alerts(), std::vector<short>{kOpenShapesNotConvertedAlert});
    EXPECT_TRUE(doc->selection_flags[kSelSelectionActive]);
    EXPECT_EQ(doc->floating_picture, nullptr);
    // Nothing closed is selected any more.
    EXPECT_FALSE(convert_shapes_to_selections_legal());
}

TEST_F(ShapesToSelections, TheCommandNeedsACurrentLayerAndAClosedSelectedShape) {
    doc->floating_picture = nullptr;
    EXPECT_FALSE(convert_shapes_to_selections_legal());
    doc->floating_picture = open;
    square->selected = 0;
    group->selected = 0;
    EXPECT_FALSE(convert_shapes_to_selections_legal());
    group->selected = 1;
    EXPECT_TRUE(convert_shapes_to_selections_legal()) << "a closed shape inside a selected group";
}

TEST_F(ShapesToSelections, TheScriptCommandIsItsKeywordAlone) {
    const std::vector<UInt8> token = ToToken("convert_to_selection");
    ASSERT_EQ(token.size(), 8u);
    EXPECT_EQ(token[0] << 8 | token[1], kConvertToSelectionToken);
    EXPECT_EQ(ToText(token), "convert_to_selection\n");
    EXPECT_TRUE(ToToken("convert_to_selection 3").empty()) << "nothing may follow the keyword";
    EXPECT_TRUE(Run(token, kScriptPlay));
    EXPECT_EQ(Paths(), 2);
}

// The new paths replace the selection; one undo brings back the old path and every converted
// shape in its own list, and redo converts them again.
TEST_F(ShapesToSelections, TheConversionReplacesTheSelectionAndComesBackWithUndo) {
    ASSERT_TRUE(make_rect_selection(doc, Rect{20, 20, 28, 28}, 0, false));
    ASSERT_EQ(Paths(), 1);
    convert_sel_proc();
    EXPECT_EQ(Paths(), 2) << "the old path is gone";
    EXPECT_EQ(doc->selection_state, 0);
    EXPECT_TRUE(doc->selection_flags[kSelMarqueeShown]);
    undo(false);
    EXPECT_EQ(Paths(), 1);
    EXPECT_TRUE(Listed(&doc->children, square));
    EXPECT_TRUE(Listed(&group->children, triangle));
    EXPECT_EQ(doc->floating_picture, square) << "the current layer it was";
    redo();
    EXPECT_EQ(Paths(), 2);
    EXPECT_FALSE(Listed(&doc->children, square));
    EXPECT_FALSE(Listed(&group->children, triangle));
}

// A pixel selection, which has no paths to keep, is replaced by the conversion and comes back,
// mask bytes and all, with the one undo that brings back the shapes.
TEST_F(ShapesToSelections, AReplacedPixelSelectionComesBackWithUndo) {
    for (short y = 0; y < 30; ++y)
        for (short x = 0; x < 40; ++x) {
            const bool in = y >= 20 && y < 25 && x >= 30 && x < 36;
            UInt32 v = 0x00FFFFFF | UInt32(!in ? 255 : x == 30 ? 0x80 : 0) << 24;
            RIP_pb_put(doc->pd, y, x, 1, &v);
        }
    doc->selection_flags[kSelMaskWithoutPaths] = 1;
    doc->selection_flags[kSelSelectionActive] = 1;
    doc->mask_rect = {20, 30, 25, 36};
    convert_sel_proc();
    ASSERT_EQ(Paths(), 2);
    EXPECT_EQ(Mask(33, 22), 255) << "the pixel selection is replaced";
    EXPECT_EQ(Mask(5, 5), 0);
    undo(false);
    EXPECT_EQ(Paths(), 0);
    EXPECT_TRUE(Listed(&doc->children, square));
    EXPECT_EQ(Mask(33, 22), 0);
    EXPECT_EQ(Mask(30, 22), 0x80);
    EXPECT_EQ(Mask(5, 5), 255);
    EXPECT_EQ(doc->selection_flags[kSelMaskWithoutPaths], 1);
    EXPECT_EQ(doc->selection_flags[kSelSelectionActive], 1);
    EXPECT_EQ(newest_entry(&doc->undo_queue), nullptr) << "one step undid both records";
    redo();
    EXPECT_EQ(Paths(), 2);
    EXPECT_EQ(Mask(33, 22), 255);
    EXPECT_EQ(Mask(5, 5), 0);
}

// The first selection of a document undone leaves no selected pixel behind its flag.
TEST_F(ShapesToSelections, UndoingTheFirstSelectionClearsItsMask) {
    ASSERT_TRUE(make_rect_selection(doc, Rect{5, 6, 15, 20}, 0, true));
    ASSERT_EQ(Mask(10, 10), 0);
    undo(false);
    EXPECT_EQ(Paths(), 0);
    EXPECT_EQ(doc->selection_flags[kSelSelectionActive], 0);
    EXPECT_EQ(Mask(10, 10), 255);
    EXPECT_EQ(Mask(6, 5), 255);
    redo();
    EXPECT_EQ(Paths(), 1);
    EXPECT_EQ(Mask(10, 10), 0);
}

// Values typed into the selection tools' rectangle fields make that rectangle the selection, as
// one step that undoes; the fields show the rectangle then selected.
TEST_F(ShapesToSelections, TheRectangleFieldsMakeTheirRectangleTheSelection) {
    struct Case {
        RectField field;
        double typed;
        short left, top, width, height;
    };
    // Without a selection the whole document is the rectangle that changes.
    const Case cases[] = {
        {kRectFieldWidth, 10, 0, 0, 10, 30},
        {kRectFieldLeft, 6.4, 6, 0, 10, 30},
        {kRectFieldHeight, 8, 6, 0, 10, 8},
        {kRectFieldTop, 100, 6, 29, 10, 1},  // held inside the document
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(set_selection_rect_field(doc, c.field, long(c.typed * 65536))) << c.typed;
        EXPECT_EQ(*selection_rect_field(kRectFieldLeft), long(c.left) << 16) << c.typed;
        EXPECT_EQ(*selection_rect_field(kRectFieldTop), long(c.top) << 16) << c.typed;
        EXPECT_EQ(*selection_rect_field(kRectFieldWidth), long(c.width) << 16) << c.typed;
        EXPECT_EQ(*selection_rect_field(kRectFieldHeight), long(c.height) << 16) << c.typed;
        // Inside the rectangle the mask is selected (0), just outside it is not.
        EXPECT_EQ(Mask(c.left, c.top), 0) << c.typed;
        EXPECT_EQ(Mask(short(c.left + c.width - 1), short(c.top + c.height - 1)), 0) << c.typed;
        EXPECT_EQ(Mask(short(c.left + c.width), c.top), 255) << c.typed;
    }
    undo(false);
    EXPECT_EQ(Mask(6, 5), 0) << "the last rectangle undone alone";
    EXPECT_FALSE(set_selection_rect_field(doc, kRectFieldCount, 0));
    EXPECT_FALSE(set_selection_rect_field(nullptr, kRectFieldLeft, 0));
}

// The selection-path tokens write their size and text, play back to the selection they name
// (all_cpts selecting every point of the selected shapes), and refuse a path that does not fit.
TEST_F(ShapesToSelections, SelectionPathTokensWriteTheirTextAndPlayBack) {
    const auto record = [](const std::string& path, short token, bool all) {
        session_channel* w = token_start(0, 1);
        handle_rec_selection_path(w, path, token, all);
        token_end(w);
        const short id = w->first_id;
        session_free(w);
        return id;
    };
    const short item = record("(2*(0),3)~", kItemSelectionPathToken, true);
    EXPECT_EQ(replay_script_token(proc_item_selection_path, kItemSelectionPathToken, item, kScriptTokenToText),
              "item_selection_path all_cpts size 10\n  string_data  (2*(0),3)~\n");
    EXPECT_NE(replay_script_token(proc_item_selection_path, kItemSelectionPathToken, item, kScriptPlay), "(failed)");
    EXPECT_FALSE(square->selected);
    EXPECT_TRUE(triangle->selected && other->selected);
    EXPECT_EQ(doc->floating_picture, triangle);
    EXPECT_EQ(create_full_selection_path(doc), "(2*(0{all+}),3{all+})~");

    const short bad = record("(9)~", kFullSelectionPathToken, false);
    EXPECT_EQ(replay_script_token(proc_full_selection_path, kFullSelectionPathToken, bad, kScriptTokenToText),
              "full_selection_path size 4\n  string_data  (9)~\n");
    EXPECT_EQ(replay_script_token(proc_full_selection_path, kFullSelectionPathToken, bad, kScriptPlay), "(failed)");
    EXPECT_EQ(alerts(), std::vector<short>{kPathStructureAlert});
}

// The blend line reads back with its six settings; a value out of its range is refused.
TEST_F(ShapesToSelections, TheBlendLineReadsBackAndRefusesValuesOutOfRange) {
    EXPECT_EQ(round_trip_script_line(proc_tween, kBlendToken,
                                     "blend perspective 2 count 5 ramp_kind 2 color_space 3 arc_length 0 align_starts 1"),
              "blend perspective  2.00000 count 5 ramp_kind 2 color_space 3 arc_length 0 align_starts 1\n");
    for (const char* bad : {"blend perspective 0 count 5 ramp_kind 2 color_space 3 arc_length 0 align_starts 1",
                            "blend perspective 1 count 101 ramp_kind 2 color_space 3 arc_length 0 align_starts 1",
                            "blend perspective 1 count 5 ramp_kind 5 color_space 3 arc_length 0 align_starts 1",
                            "blend perspective 1 count 5 ramp_kind 2 color_space 0 arc_length 2 align_starts 1"})
        EXPECT_EQ(round_trip_script_line(proc_tween, kBlendToken, bad), "(refused)") << bad;
}

}  // namespace
