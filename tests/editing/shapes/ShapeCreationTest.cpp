/*
 * Checks how a shape comes into being: the starting attributes in shape_defaults, their copying by
 * make_shape, the rectangle a drag frames, and the selection and undo entry left by
 * shape_tool_release. Further tests follow the notes kept about shapes a plug-in has changed, and
 * the script command with its refusal. Both fixtures rebuild the global shape_defaults before a
 * test and drop it afterwards, because tests write straight into it. Shapes that are never put
 * into a canvas are disposed of by the test that made them.
 */
#include "editing/shapes/ShapeCreation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "document/canvas/Canvas.h"
#include "document/layers/Grouping.h"
#include "document/undo/UndoChanges.h"
#include "document/undo/UndoFixture.h"
#include "document/undo/UndoPerform.h"
#include "editing/shapes/ShapeDefaults.h"
#include "editing/shapes/ShapePoints.h"
#include "editing/shapes/ShapeSelection.h"
#include "editing/shapes/ShapeScriptDocument.h"
#include "editing/shapes/ShapeWalker.h"
#include "scripts/ScriptTokenTesting.h"
#include "tests/support/platform/MemoryTesting.h"

namespace {

class ShapeCreation : public UndoTest {
protected:
    void SetUp() override {
        UndoTest::SetUp();
        DocumentServices s{};
        // Writes a length byte and then the text without a terminator: "Oval %d" gives out[0] = 7
        // and its characters in out[1] to out[7]. Lists other than 25 give length 0.
        s.get_index_string = [](unsigned char* out, short list, short item) {
            const char* text = list != 25 ? "" : item == 2 ? "Rectangle %d" : item == 3 ? "Oval %d" : "Shape %d";
            out[0] = UInt8(std::strlen(text));
            std::memcpy(out + 1, text, out[0]);
        };
        install_document_services(&s);
        // Dropped before it is built, so that no attribute written by an earlier test survives
        // into this one.
        clean_up_shape_defaults();
        init_shape_defaults();
        doc = Doc(240, 240, 0xFFFFFFFF);
        // Scales are 16.16 fixed point: 0x10000 is 100 %, one screen pixel to one picture pixel.
        doc->view_scale = 0x10000;
    }
    void TearDown() override {
        clean_up_shape_defaults();
        UndoTest::TearDown();
    }
    // The last link of the children queue is the topmost cruiser. The empty case is tested first,
    // since the queue head's own link belongs to no cruiser, and the kind is tested before the
    // cast. A null result therefore means either an empty canvas or something other than a shape
    // on top.
    shape* Top() {
        if (emptyqueue(&doc->children)) return nullptr;
        cruiser* c = cruiser::FromLink(doc->children.previous);
        return c->kind == kCruiserShape ? static_cast<shape*>(c) : nullptr;
    }
    canvas* doc = nullptr;
};

TEST_F(ShapeCreation, TheDefaultShapeHoldsTheStartingAttributes) {
    ASSERT_NE(shape_defaults, nullptr);
    EXPECT_EQ(shape_defaults->kind, kCruiserShape);
    EXPECT_EQ(shape_defaults->flags, UInt32(kShapeFilled));
    EXPECT_EQ(shape_defaults->shape_kind, kShapeDrawn);
    // High digit 1 is a round join, low digit 1 a round cap.
    EXPECT_EQ(shape_defaults->join_cap, 0x11);
    // 16.16 again: 3 pixels, and a miter limit of 7 below.
    EXPECT_EQ(shape_defaults->stroke_width, 0x30000);
    EXPECT_EQ(shape_defaults->miter_limit, 0x70000);
    EXPECT_EQ(shape_defaults->flatness, 1);
    EXPECT_EQ(shape_defaults->fill_opacity, 0xFFFF);
    EXPECT_EQ(shape_defaults->stroke_opacity, 0xFFFF);
}

TEST_F(ShapeCreation, ANewShapeCopiesTheDefaultsButNothingItOwns) {
    shape_defaults->flags = kShapeFilled | kShapeStroked | kShapeEvenOdd;
    shape_defaults->stroke_color = 0x123456;
    shape_defaults->reserved_word = 0xCAFE;
    // Rect lists top, left, bottom, right, so this one is 40 wide and 20 high.
    const Rect r{10, 20, 30, 60};
    // Given flags keep filled, stroked and even-odd from the defaults.
    shape* s = make_shape(doc, &r, kShapeRectangle, 4, kShapeOpen);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->flags, UInt32(kShapeOpen | kShapeFilled | kShapeStroked | kShapeEvenOdd));
    EXPECT_EQ(s->stroke_color, 0x123456u);
    EXPECT_EQ(s->reserved_word, 0xCAFEu);
    EXPECT_EQ(s->join_cap, 0x11);
    // The new shape needs points of its own; with a shared block, editing its outline would change
    // the defaults too.
    EXPECT_NE(s->points, shape_defaults->points);
    EXPECT_TRUE(emptyqueue(&s->members));
    EXPECT_EQ(std::string(s->name), "Rectangle 1");
    shape* t = make_shape(doc, &r, kShapeOval, 4, -1);
    EXPECT_EQ(std::string(t->name), "Oval 2");  // one counter for every kind
    // Flags of -1 mean the defaults' flags unchanged, so unlike s this shape is not open.
    EXPECT_EQ(t->flags, shape_defaults->flags);
    dispose_cruiser(s);
    dispose_cruiser(t);
}

TEST_F(ShapeCreation, TheToolsRectangleCoversWholeScreenPixels) {
    // A click frames a 1 x 1 rectangle, too small for a shape; a drag of one pixel to the right
    // frames 2 x 1, enough.
    Rect r = shape_tool_rect(doc, Point{50, 40}, Point{50, 40}, false);
    // Point holds the vertical coordinate first. The rectangle takes in the pixel under the
    // pointer as well as the anchor, so equal points still give a width of 1.
    EXPECT_EQ(r.right - r.left, 1);
    EXPECT_FALSE(shape_tool_release(doc, &r, kShapeRectangle));
    EXPECT_EQ(Top(), nullptr);
    r = shape_tool_rect(doc, Point{50, 40}, Point{50, 41}, false);
    EXPECT_EQ(r.right - r.left, 2);
    EXPECT_EQ(r.bottom - r.top, 1);
    // At 25 % a screen pixel is four picture pixels.
    doc->view_scale = 0x4000;
    r = shape_tool_rect(doc, Point{50, 40}, Point{60, 80}, false);
    // The pointer at 80 plus its four-pixel screen pixel gives 84; likewise 60 + 4 = 64 for the
    // bottom.
    EXPECT_EQ(r.right, 84);
    EXPECT_EQ(r.bottom, 64);
    // Back to 100 %, since the sums below count one pixel for the pointer.
    doc->view_scale = 0x10000;
    // Shift: a square from the anchor, in the direction of the drag, its side the shorter one
    // of the drag, held to the picture.
    r = shape_tool_rect(doc, Point{100, 200}, Point{130, 260}, true);
    EXPECT_EQ(r.left, 200);
    EXPECT_EQ(r.top, 100);
    EXPECT_EQ(r.right - 1, 230);  // 30 down, 60 across (40 to the picture's right edge)
    EXPECT_EQ(r.bottom - 1, 130);
    r = shape_tool_rect(doc, Point{100, 100}, Point{90, 70}, true);
    // Up 10 and left 30: the shorter side, 10, is taken from the anchor in both directions, so
    // left and top are both 100 - 10.
    EXPECT_EQ(r.left, 90);
    EXPECT_EQ(r.top, 90);
    // Points beyond the picture are held to it.
    r = shape_tool_rect(doc, Point{10, 10}, Point{-500, 900}, false);
    // A held point may lie one pixel outside the picture: the top stops at -1, and the right edge
    // at 241 plus the pointer's own pixel.
    EXPECT_EQ(r.top, -1);
    EXPECT_EQ(r.right, 242);
}

TEST_F(ShapeCreation, ADraggedShapeGoesOnTopWithUndo) {
    // A colour set only here, so that finding it in the new shape proves it came from the
    // defaults.
    shape_defaults->fill_color = 0x00AA00;
    const Rect r{10, 20, 50, 80};
    ASSERT_TRUE(shape_tool_release(doc, &r, kShapeRectangle));
    shape* s = Top();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->shape_kind, kShapeRectangle);
    EXPECT_EQ(s->count, 4);
    EXPECT_EQ(s->fill_color, 0x00AA00u);
    EXPECT_EQ(std::string(s->name), "Rectangle 1");
    EXPECT_TRUE(s->selected);
    // The new shape is also the canvas's current selection, not merely marked as selected.
    EXPECT_EQ(doc->floating_picture, s);
    EXPECT_TRUE(bool(doc->changed));
    EXPECT_EQ(shape_orientation(s), 1);
    const control_point* cp = shape_points(s);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(cp[i].flags & kCPCorner) << i;
    EXPECT_EQ(s->bounds.left, 20);
    EXPECT_EQ(s->bounds.bottom, 50);
    ASSERT_NE(Newest(doc), nullptr);
    EXPECT_EQ(Newest(doc)->name_token, kMakeShapeToken);
    undo(false);
    EXPECT_EQ(Top(), nullptr);
    redo();
    // Redo must bring back the very same object, so the pointer taken before the undo is compared,
    // not a copy's contents.
    EXPECT_EQ(Top(), s);
}

TEST_F(ShapeCreation, UndoExchangesAShapesOutlineAndAttributes) {
    const Rect r{0, 0, 20, 20};
    shape* s = make_shape(doc, &r, kShapeRectangle, 4, -1);
    doc->AppendChild(s);
    // Set before the record is opened, so undo has to return to 5 pixels and not to the default 3.
    s->stroke_width = 0x50000;
    ASSERT_TRUE(init_operations_undo(1, doc));
    // Both swaps are added ahead of the edits because they keep the state that undo gives back.
    // The first covers the control points, the second the attributes and the name.
    ASSERT_TRUE(add_shape_data_swap(s));
    ASSERT_TRUE(add_shape_attr_swap(s));
    // Point 2 is the corner at (20, 20); only its anchor moves.
    shape_points(s)[2].anchor.x = 99 << 16;
    s->stroke_width = 0x10000;
    s->name = TKVStringUTF8("changed");
    done_with_undo();
    undo(false);
    EXPECT_EQ(shape_points(s)[2].anchor.x, 20 << 16);
    EXPECT_EQ(s->stroke_width, 0x50000);
    EXPECT_EQ(std::string(s->name), "Rectangle 1");
    redo();
    EXPECT_EQ(shape_points(s)[2].anchor.x, 99 << 16);
    EXPECT_EQ(s->stroke_width, 0x10000);
}

TEST_F(ShapeCreation, TouchedArtSettlesOnceTwoShapesAreNoted) {
    const Rect r{0, 0, 20, 20};
    shape* a = make_shape(doc, &r, kShapeRectangle, 4, -1);
    shape* b = make_shape(doc, &r, kShapeRectangle, 4, -1);
    // Cleared so that a true value further down can come only from the settling, not from making
    // the shapes.
    doc->changed = false;
    plugin_touched_art(a, true, false, false, true);
    plugin_touched_art(a, false, true, false, true);  // the same entry
    plugin_touched_art(b, true, false, false, true);
    EXPECT_EQ(plugin_touched_count(), 2);
    EXPECT_FALSE(bool(doc->changed));
    // A third note settles the two first: a's bounds are computed again.
    a->fixed_bounds = {0, 0, 0, 0};
    // A null shape adds no entry of its own, so the count falls to 0 rather than 1.
    plugin_touched_art(nullptr, false, false, false, true);
    EXPECT_EQ(plugin_touched_count(), 0);
    // The zeroed bounds are back at the outline's 20 pixels, which proves they were computed and
    // not just kept.
    EXPECT_EQ(a->fixed_bounds.max_x, 20 << 16);
    EXPECT_TRUE(bool(doc->changed));
    // Without update_bounds a flush leaves the bounds alone.
    plugin_touched_art(a, true, false, false, false);
    a->fixed_bounds = {0, 0, 0, 0};
    // The fourth argument asks for the flush, so a single waiting entry is settled without the
    // table being full.
    plugin_touched_art(nullptr, false, false, true, false);
    EXPECT_EQ(a->fixed_bounds.max_x, 0);
    dispose_cruiser(a);
    dispose_cruiser(b);
}

// A plug-in that moves a shape lying in a group leaves the group's rectangle to the settling,
// which takes it from the members again.
TEST_F(ShapeCreation, SettlingTouchedArtGivesTheEnclosingGroupItsMembersRectangle) {
    const Rect r{0, 0, 20, 20};
    shape* s = make_shape(doc, &r, kShapeRectangle, 4, -1);
    ASSERT_NE(s, nullptr);
    cruiser_group* group = make_empty_cruiser_group(nullptr, TKVStringUTF8("G"));
    ASSERT_NE(group, nullptr);
    doc->AppendChild(group);
    group->AppendChild(s);
    // The shape's bounds come first, because the group's rectangle is built from its members'
    // bounds.
    shape_bounds(s);
    compute_group_rect(group);
    ASSERT_EQ(group->bounds.right, 20);
    // Runs to count inclusive: the record after the last point is the closing copy of the first,
    // and left behind it would pull the outline back to x = 0.
    for (short i = 0; i <= s->count; ++i) {
        control_point& p = shape_points(s)[i];
        p.anchor.x += 40 << 16;
        p.c1.x += 40 << 16;
        p.c2.x += 40 << 16;
    }
    plugin_touched_art(s, true, false, false, true);
    plugin_touched_art(nullptr, false, false, true, true);
    EXPECT_EQ(s->bounds.left, 40);
    EXPECT_EQ(group->bounds.left, s->bounds.left);
    EXPECT_EQ(group->bounds.right, s->bounds.right);
    // Settled without bounds the group keeps its rectangle.
    const Rect before = group->bounds;
    // The outline now starts at 50, yet the group must stay at 40.
    for (short i = 0; i <= s->count; ++i) shape_points(s)[i].anchor.x += 10 << 16;
    plugin_touched_art(s, true, false, false, false);
    plugin_touched_art(nullptr, false, false, true, false);
    EXPECT_EQ(group->bounds.left, before.left);
}

// The script command and the refusals a painter sees: a kind outside the tools' two is brought to
// the nearer one, and a shape that cannot be made is stop alert 249, nothing added.
class MakeShapeScript : public ShapeScriptDocument {
protected:
    MakeShapeScript() : ShapeScriptDocument(100, 100) {}
    void InstallScripts() override {
        // Static, so the table outlives this call should the handlers be used from it later.
        static const script_handler handlers[] = {proc_make_shape};
        add_script_handlers(handlers, 1);
        clean_up_shape_defaults();
        init_shape_defaults();
    }
    void TearDown() override {
        // The limit goes first, so that the clean-up below runs without it even if a test stopped
        // while it was set.
        TestSetMemoryLimit(-1);
        clean_up_shape_defaults();
        ShapeScriptDocument::TearDown();
    }
};

TEST_F(MakeShapeScript, AKindOutsideTheToolsTwoIsBroughtToTheNearer) {
    // Kinds are held to the range 101 to 102, so 100 and -5 become 101 and 103 becomes 102.
    const struct {
        int typed, kept;
    } cases[] = {{100, 101}, {101, 101}, {102, 102}, {103, 102}, {-5, 101}};
    for (const auto& c : cases) {
        const std::string line = "make_shape type " + std::to_string(c.typed) + " top 1 left 2 bottom 3 right 4 flags 0";
        // The line is read into parameters and written out again. Only the type may differ, apart
        // from the newline that writing adds.
        EXPECT_EQ(round_trip_script_line(proc_make_shape, kMakeShapeToken, line),
                  "make_shape type " + std::to_string(c.kept) + " top 1 left 2 bottom 3 right 4 flags 0\n")
            << c.typed;
    }
}

TEST_F(MakeShapeScript, AShapeThatCannotBeMadeIsItsAlertAndNothingElse) {
    // The limit equals what is already allocated, so the next allocation has no room.
    TestSetMemoryLimit(TestAllocatedBytes());
    const Rect r{10, 10, 40, 50};
    EXPECT_FALSE(create_shape(doc, r, kShapeRectangle));
    TestSetMemoryLimit(-1);
    EXPECT_EQ(alerts(), std::vector<short>{249});
    EXPECT_TRUE(emptyqueue(&doc->children));
    // A refused shape must leave no undo entry either, or undo would offer a step that did
    // nothing.
    EXPECT_EQ(newest_entry(&doc->undo_queue), nullptr);
}

}  // namespace
