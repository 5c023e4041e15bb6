/*
 * Runs the commands that restructure vector shapes (compound, release, average, join and
 * duplicate) on a small live document and checks the layer stack, the member queues and the point
 * records they leave. Most tests add polygons, select layers or single points, run a command, then
 * close the undo record with done_with_undo before undo and compare again. The commands also read
 * state outside the document: the axis flags, the preference switches, the shape defaults and the
 * duplicate transform. The fixture sets or restores these so that one test does not steer the
 * next. The last two tests drive the same commands as script text and as token bytes.
 */
#include "editing/shapes/ShapeStructure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "document/layers/Duplicate.h"
#include "document/layers/Grouping.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoStore.h"
#include "document/pictures/PictureMaker.h"
#include "editing/shapes/ControlPointServices.h"
#include "editing/shapes/PackedShape.h"
#include "editing/shapes/ShapeCreation.h"
#include "editing/shapes/ShapeDefaults.h"
#include "editing/shapes/ShapeMaker.h"
#include "editing/shapes/ShapeScriptDocument.h"
#include "editing/shapes/ShapeTransforms.h"
#include "editing/transform/TransformScripts.h"
#include "scripts/ScriptTokenTesting.h"
#include "scripts/TokenBytes.h"

namespace {

using namespace shape_maker;

// The installed preference service returns this when it is called, so a test can change the
// switches between two commands.
UInt32 g_switches = 0;

// A current 200 x 200 document with undo and the structure commands' scripts; shapes are added
// by each test.
class ShapeStructure : public ShapeScriptDocument {
protected:
    ShapeStructure() : ShapeScriptDocument(200, 200) {}
    void SetUp() override {
        // The base comes first because it makes the document and calls InstallScripts; the
        // services and defaults below build on that.
        ShapeScriptDocument::SetUp();
        ShapeServices s{};
        s.preference_switches = [] { return g_switches; };
        install_shape_services(&s);
        DuplicateServices d{};
        d.copy_vector = [](cruiser* c) -> cruiser* {
            // Layers of other kinds give null, so this service copies shapes alone.
            return c && c->kind == kCruiserShape ? copyshape(static_cast<shape*>(c)) : nullptr;
        };
        install_duplicate_services(&d);
        init_shape_defaults();
        // The axis flags are globals that average commands change, also when played from a token,
        // so they start from a known state in each test.
        av_x = av_y = true;
        g_switches = 0;
    }
    void TearDown() override {
        // Puts back the transform read when the fixture was constructed, since a test may set
        // another one.
        duplicate_transform() = initial_;
        install_shape_services(nullptr);
        install_duplicate_services(nullptr);
        ShapeScriptDocument::TearDown();
    }
    void InstallScripts() override { install_shape_structure_scripts(); }

    std::vector<cruiser*> Layers() const {
        std::vector<cruiser*> out;
        // The queue is circular with doc->children as its head, so the walk ends on coming back to
        // it. The order is that of the stack, and AppendChild adds at the end.
        for (queue* q = doc->children.next; q != &doc->children; q = q->next) out.push_back(cruiser::FromLink(q));
        return out;
    }
    static std::vector<shape*> Members(shape* s) {
        std::vector<shape*> out;
        for (queue* q = s->members.next; q != &s->members; q = q->next) out.push_back(member_shape(q));
        return out;
    }
    static void Select(shape* s, std::initializer_list<short> points) {
        for (short i : points) shape_points(s)[i].flags |= kCPSelected;
        // The record after the last point repeats the first one, so selecting point 0 directly
        // would leave that repeat out of step.
        refresh_closing_record(s);
    }
    static BPoint At(shape* s, short i) { return shape_points(s)[i].anchor; }
    // Compares the 16.16 values exactly, with no tolerance, so it suits whole-pixel moves but not
    // rotations.
    static bool Is(const BPoint& p, double x, double y) { return p.x == Px(x, y).x && p.y == Px(x, y).y; }

    const ref_trans initial_ = duplicate_transform();
};

// The inner shape is the one strictly smaller both ways (else the second), it becomes the
// outer's last member running the other way, and undo gives both back as layers.
TEST_F(ShapeStructure, MakeCompoundPutsTheSmallerInsideAndUndoGivesBothBack) {
    // Both squares run the same way, so the differing orientations checked below can only come
    // from make_compound reversing one of them.
    shape* big = Add(Polygon({{10, 10}, {110, 10}, {110, 110}, {10, 110}}), true);
    shape* small = Add(Polygon({{40, 40}, {70, 40}, {70, 70}, {40, 70}}), true);
    ASSERT_TRUE(make_compound_legal(doc));
    make_compound(doc);
    EXPECT_EQ(Layers(), std::vector<cruiser*>{big});
    EXPECT_EQ(Members(big), std::vector<shape*>{small});
    EXPECT_EQ(doc->floating_picture, big);
    EXPECT_NE(shape_orientation(big), shape_orientation(small)) << "the member is not a hole";
    EXPECT_TRUE(release_compound_legal(doc));
    EXPECT_FALSE(make_compound_legal(doc));
    // Closes the undo record; the undo that follows takes back the whole command as one step.
    done_with_undo();
    undo(false);
    EXPECT_EQ(Layers(), (std::vector<cruiser*>{big, small}));
    EXPECT_TRUE(Members(big).empty());
    redo();
    EXPECT_EQ(Members(big), std::vector<shape*>{small});

    // Two shapes of the same size: the second is the outer one.
    shape* a = Add(Polygon({{120, 120}, {150, 120}, {150, 150}, {120, 150}}), true);
    shape* b = Add(Polygon({{130, 130}, {160, 130}, {160, 160}, {130, 160}}), true);
    // big was added selected, and with it a and b would make three selected shapes, which the
    // command refuses.
    big->selected = 0;
    make_compound(doc);
    EXPECT_EQ(Members(b), std::vector<shape*>{a});
}

// Each step changes one condition, so a refusal can be put down to the count, the open outline or
// the layer's kind.
TEST_F(ShapeStructure, MakeCompoundNeedsExactlyTwoClosedShapes) {
    shape* one = Add(Polygon({{10, 10}, {50, 10}, {50, 50}}), true);
    EXPECT_FALSE(make_compound_legal(doc)) << "one shape";
    shape* open = Add(Polygon({{60, 10}, {90, 10}, {90, 50}}, true), true);
    EXPECT_FALSE(make_compound_legal(doc)) << "an open shape";
    // Closing the same shape is enough to make the pair legal, which shows that the open flag was
    // the reason for the refusal.
    open->flags &= ~kShapeOpen;
    EXPECT_TRUE(make_compound_legal(doc));
    Add(Polygon({{100, 10}, {130, 10}, {130, 50}}), true);
    EXPECT_FALSE(make_compound_legal(doc)) << "three shapes";
    cruiser* last = Layers().back();
    last->selected = 0;
    const Rect r{0, 0, 10, 10};
    layer* raster = make_floating_picture(doc, &r, 0xFF000000u);
    ASSERT_NE(raster, nullptr);
    raster->selected = 1;
    // Appended only if it is not in a queue yet; linking it a second time would corrupt the
    // children.
    if (!raster->link.next) doc->AppendChild(raster);
    // Leaves two selected layers, one shape and one raster, so the count is right and only the
    // kind can be refused.
    one->selected = 0;
    EXPECT_FALSE(make_compound_legal(doc)) << "a raster layer";
    // Called although the check said no: the command has to leave the shapes alone by itself.
    make_compound(doc);
    EXPECT_TRUE(Members(open).empty());
}

// The traversal of the compound's arguments gives every layer it meets its group depth, and a
// shape packed after it and read back keeps that depth.
TEST_F(ShapeStructure, TheArgumentTraversalGivesTheLayersItMeetsTheirGroupDepth) {
    shape* top = Add(Polygon({{10, 10}, {50, 10}, {50, 50}}), true);
    shape* inner = Add(Polygon({{60, 10}, {90, 10}, {90, 50}}), false);
    auto* group = new cruiser_group;
    group->kind = kCruiserGroup;
    group->group_open = 1;
    // A link can sit in one queue at a time, so the shape leaves the document before it enters the
    // group.
    remqueue(&inner->link);
    group->AppendChild(inner);
    doc->AppendChild(group);
    inner->selected = 1;
    // A wrong depth in advance, so that the values checked below must have been written by the
    // traversal and not left from creation.
    for (cruiser* c : {static_cast<cruiser*>(top), static_cast<cruiser*>(inner), static_cast<cruiser*>(group)})
        c->nest_level = 7;  // stale
    // The two selected shapes count as a pair although one is in the document and the other inside
    // the group.
    EXPECT_TRUE(make_compound_legal(doc));
    EXPECT_EQ(top->nest_level, 1);
    EXPECT_EQ(group->nest_level, 1);
    EXPECT_EQ(inner->nest_level, 2);
    // The buffer is sized by the shape's own packed size, so the writer and the size function have
    // to agree.
    std::vector<char> packed(size_t(externalized_shape_size(inner)));
    externalize_shape_tree(packed.data(), inner);
    const char* at = packed.data();
    long left = long(packed.size());
    shape* back = internalize_shape_tree(at, left);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->nest_level, 2);
    dispose_cruiser(back);
    // Takes the group apart by hand: the shape goes back to the document, which disposes of it at
    // teardown, and the group is unlinked before it is deleted so that no queue keeps a link into
    // freed memory.
    inner->selected = 0;
    remqueue(&inner->link);
    doc->AppendChild(inner);
    remqueue(&group->link);
    delete group;
}

// The members follow the compound in reverse order; undo puts them back inside.
TEST_F(ShapeStructure, ReleaseLeavesTheMembersAfterTheCompoundLastFirst) {
    shape* outer = Add(Polygon({{10, 10}, {190, 10}, {190, 190}, {10, 190}}), true);
    shape* m1 = Polygon({{20, 20}, {40, 20}, {40, 40}});
    shape* m2 = Polygon({{60, 20}, {80, 20}, {80, 40}});
    shape* m3 = Polygon({{100, 20}, {120, 20}, {120, 40}});
    for (shape* m : {m1, m2, m3}) WithMember(outer, m);
    // Add made the bounds before there were members, so they are made again with the members in
    // place.
    shape_bounds(outer);
    ASSERT_TRUE(release_compound_legal(doc));
    release_compound(doc);
    EXPECT_EQ(Layers(), (std::vector<cruiser*>{outer, m3, m2, m1}));
    EXPECT_TRUE(Members(outer).empty());
    EXPECT_EQ(m1->bounds.left, 20);
    EXPECT_FALSE(release_compound_legal(doc));
    done_with_undo();
    undo(false);
    EXPECT_EQ(Layers(), std::vector<cruiser*>{outer});
    // Undo restores the original member order, not the reversed order the layers had after the
    // release.
    EXPECT_EQ(Members(outer), (std::vector<shape*>{m1, m2, m3}));
}

// Every selected anchor is reached however many there are; x only leaves y and the handles.
TEST_F(ShapeStructure, AverageMovesEverySelectedAnchorOnTheChosenAxes) {
    shape* a = Add(Polygon({{10, 10}, {30, 20}, {50, 30}}, true), false);
    shape* b = Add(Polygon({{70, 40}, {90, 50}, {110, 60}}, true), false);
    Select(a, {0, 1, 2});
    Select(b, {0, 1});
    ASSERT_TRUE(average_legal(doc));
    // A copy, because do_average changes the point records in place.
    const std::vector<control_point> before(shape_points(a), shape_points(a) + 3);
    av_x = true, av_y = false;
    do_average(doc);
    // (10 + 30 + 50 + 70 + 90) / 5 = 50.
    for (short i = 0; i < 3; ++i) {
        EXPECT_EQ(At(a, i).x, 50 << 16) << i;
        EXPECT_EQ(At(a, i).y, before[size_t(i)].anchor.y) << i;
        EXPECT_EQ(shape_points(a)[i].c1.x, before[size_t(i)].c1.x) << "a handle moved";
    }
    // x goes from 70 to the mean 50, while y stays at 40 because that axis is off.
    EXPECT_TRUE(Is(At(b, 0), 50, 40));
    EXPECT_TRUE(Is(At(b, 2), 110, 60)) << "an unselected anchor moved";
    done_with_undo();
    undo(false);
    EXPECT_TRUE(Is(At(a, 0), 10, 10));
    EXPECT_TRUE(Is(At(b, 1), 90, 50));
    // Undo brought the anchors back; clearing these four leaves only point 0 of the first shape
    // selected, too few to average.
    shape_points(b)[0].flags &= ~kCPSelected;
    shape_points(b)[1].flags &= ~kCPSelected;
    shape_points(a)[1].flags &= ~kCPSelected;
    shape_points(a)[2].flags &= ~kCPSelected;
    EXPECT_FALSE(average_legal(doc)) << "one selected anchor";
}

// Ends that coincide become one point, others a straight segment; the surviving shape is the one
// met first, reversed when its first point was joined.
TEST_F(ShapeStructure, JoinAppendsTheSecondOutlineAndDeletesIt) {
    // first_end and second_end are the indexes of the point selected on each outline. Coinciding
    // ends merge, 3 + 2 - 1 = 4 points; ends apart keep both, 3 + 2 = 5. In the third case the
    // second outline is joined at its last point and so is appended backwards.
    struct Case {
        std::vector<std::pair<double, double>> second;
        short first_end, second_end;
        std::vector<std::pair<double, double>> joined;
    } cases[] = {
        {{{50, 10}, {50, 40}}, 2, 0, {{10, 10}, {30, 10}, {50, 10}, {50, 40}}},
        {{{60, 10}, {60, 40}}, 2, 0, {{10, 10}, {30, 10}, {50, 10}, {60, 10}, {60, 40}}},
        {{{60, 40}, {60, 10}}, 2, 1, {{10, 10}, {30, 10}, {50, 10}, {60, 10}, {60, 40}}},
        {{{10, 40}, {10, 10}}, 0, 1, {{50, 10}, {30, 10}, {10, 10}, {10, 40}}},
    };
    for (const Case& c : cases) {
        // Shapes from earlier cases stay in the document with points selected, and these would
        // count as further ends.
        for (cruiser* l : Layers()) deselect_all_control_points_in(l);
        // Counted per case because of those leftovers: the join must add one layer net, and its
        // undo must bring that to two.
        const size_t before = Layers().size();
        shape* s1 = Add(Polygon({{10, 10}, {30, 10}, {50, 10}}, true), false);
        shape* s2 = Add(Polygon(c.second, true), false);
        Select(s1, {c.first_end});
        Select(s2, {c.second_end});
        ASSERT_TRUE(join_legal(doc));
        join_cpts(doc);
        ASSERT_EQ(Layers().size(), before + 1);
        ASSERT_EQ(Layers().back(), s1);
        ASSERT_EQ(size_t(s1->count), c.joined.size());
        for (size_t i = 0; i < c.joined.size(); ++i)
            EXPECT_TRUE(Is(At(s1, short(i)), c.joined[i].first, c.joined[i].second)) << i;
        EXPECT_TRUE(s1->flags & kShapeOpen);
        // The last point of an open outline has no segment leaving it, so its segment kind is
        // cleared.
        EXPECT_EQ(shape_points(s1)[s1->count - 1].flags & kCPSegmentKind, 0);
        done_with_undo();
        undo(false);
        ASSERT_EQ(Layers().size(), before + 2);
        // The deleted shape returns to its own place, right after the survivor, and the survivor
        // is back to its three points.
        EXPECT_EQ(Layers()[before + 1], s2);
        EXPECT_EQ(s1->count, 3);
    }
}

// Joining the two ends of one outline closes it; the closing switches fill and stroke it with
// the default colours or clear them.
TEST_F(ShapeStructure, JoiningBothEndsClosesTheShapeByTheClosingSwitches) {
    shape_defaults->fill_color = 0x123456;
    shape_defaults->stroke_color = 0x654321;
    shape* s = Add(Polygon({{10, 10}, {50, 10}, {50, 50}}, true), false);
    // Stroked beforehand, so that the switch clearing the stroke makes a visible difference.
    s->flags |= kShapeStroked;
    Select(s, {0, 2});
    // With 4 the closed shape is filled in the default colour and loses its stroke; the second
    // half uses 8, which strokes it and clears the fill.
    g_switches = 4;
    join_cpts(doc);
    EXPECT_FALSE(s->flags & kShapeOpen);
    // The ends (10, 10) and (50, 50) lie apart, so no point is dropped. The last point gains a
    // closing segment whose c2 lies on the first anchor.
    EXPECT_EQ(s->count, 3);
    EXPECT_EQ(shape_points(s)[2].flags & kCPSegmentKind, kCPCurve);
    EXPECT_TRUE(Is(shape_points(s)[2].c2, 10, 10));
    EXPECT_TRUE(s->flags & kShapeFilled);
    EXPECT_EQ(s->fill_color, 0x123456u);
    EXPECT_FALSE(s->flags & kShapeStroked);

    // Ends on one point: the last becomes the first, one point fewer.
    shape* t = Add(Polygon({{100, 100}, {150, 100}, {150, 150}, {100, 100}}, true), false);
    Select(t, {0, 3});
    // The shape closed above still has selected points; they are cleared so that only the two ends
    // of the new outline are selected.
    shape_points(s)[0].flags &= ~kCPSelected;
    shape_points(s)[2].flags &= ~kCPSelected;
    g_switches = 8;
    join_cpts(doc);
    // Four points, the first and last both at (100, 100), become three.
    EXPECT_EQ(t->count, 3);
    EXPECT_TRUE(t->flags & kShapeStroked);
    EXPECT_EQ(t->stroke_color, 0x654321u);
    EXPECT_FALSE(t->flags & kShapeFilled);
    EXPECT_FALSE(join_legal(doc)) << "closed shapes have no ends";
}

// With the first duplicate transform a copy lands 100 pixels right and down; a turned transform
// turns it about its own middle. One undo step takes the copies away.
TEST_F(ShapeStructure, DuplicateMapsTheCopyByTheDuplicateTransform) {
    shape* s = Add(Polygon({{10, 10}, {50, 10}, {50, 30}, {10, 30}}), true);
    doc->floating_picture = s;
    duplicate(doc);
    std::vector<cruiser*> layers = Layers();
    ASSERT_EQ(layers.size(), 2u);
    auto* copy = static_cast<shape*>(layers[1]);
    // (10, 10) moved by 100 both ways gives (110, 110), and the opposite corner (50, 30) gives
    // (150, 130).
    EXPECT_TRUE(Is(At(copy, 0), 110, 110));
    EXPECT_TRUE(Is(At(copy, 2), 150, 130));
    // The copy takes over as the current layer and as the selection, so a further duplicate would
    // start from it.
    EXPECT_EQ(doc->floating_picture, copy);
    EXPECT_FALSE(s->selected);
    EXPECT_TRUE(copy->selected);
    done_with_undo();
    undo(false);
    EXPECT_EQ(Layers(), std::vector<cruiser*>{s});

    // Turned by 90 degrees at half size, no offset: about the middle (30, 20).
    ASSERT_TRUE(do_set_duplicate_transform(0, 0, 0x8000, 0x8000, 0, 90));
    // The first duplicate moved the selection and the current layer to the copy, so both are set
    // on the original again.
    s->selected = 1;
    doc->floating_picture = s;
    duplicate(doc);
    layers = Layers();
    ASSERT_EQ(layers.size(), 2u);
    copy = static_cast<shape*>(layers[1]);
    // The source is 40 by 20 about (30, 20). Half size makes it 20 by 10, and the quarter turn
    // swaps that to 10 by 20, so x runs from 25 to 35 and y from 10 to 30. The tolerance allows
    // for rounding in the rotation.
    const Bounds& b = copy->fixed_bounds;
    EXPECT_NEAR(b.min_x / 65536.0, 25, 0.01);
    EXPECT_NEAR(b.max_x / 65536.0, 35, 0.01);
    EXPECT_NEAR(b.min_y / 65536.0, 10, 0.01);
    EXPECT_NEAR(b.max_y / 65536.0, 30, 0.01);
}

// Each line is parsed into a token and written back as text, so the reader and the writer are
// checked against each other; a line the parser rejects comes back as "(refused)".
TEST_F(ShapeStructure, TheScriptFormsAreCheckedBothWays) {
    EXPECT_EQ(round_trip_script_line(proc_average, kAverageToken, "average_points x 1 y 0"),
              "average_points x 1 y 0\n");
    // In turn: a flag beyond 1, the axes in the wrong order, a missing axis and a stray word at
    // the end.
    for (const char* bad : {"average_points x 2 y 0", "average_points y 1 x 0", "average_points x 1",
                            "average_points x 1 y 1 z"})
        EXPECT_EQ(round_trip_script_line(proc_average, kAverageToken, bad), "(refused)") << bad;
    EXPECT_EQ(round_trip_script_line(proc_join, kJoinToken, "join"), "join\n");
    EXPECT_EQ(round_trip_script_line(proc_make_compound, kMakeCompoundToken, "make_compound_path"),
              "make_compound_path\n");
    EXPECT_EQ(round_trip_script_line(proc_release_compound, kReleaseCompoundToken, "release_compound_paths"),
              "release_compound_paths\n");
    EXPECT_EQ(round_trip_script_line(proc_duplicate, kDuplicateShapesToken, "duplicate_shapes"),
              "duplicate_shapes\n");
    EXPECT_EQ(round_trip_script_line(proc_join, kJoinToken, "join now"), "(refused)");
}

// A played average sets the axes it carries; a token of another length or a flag beyond 1 is
// refused before anything changes.
TEST_F(ShapeStructure, PlayedAveragesAreCheckedFieldByField) {
    shape* a = Add(Polygon({{10, 10}, {30, 50}}, true), false);
    Select(a, {0, 1});
    // Lays out 12 bytes, high byte first: the token number, a four-byte length and two 16-bit
    // flags. The length is a parameter so that it can disagree with the bytes really there.
    auto token = [](SInt32 length, SInt16 x, SInt16 y) {
        std::vector<UInt8> b = {0, kAverageToken, 0, 0, UInt8(length >> 24), UInt8(length >> 16), UInt8(length >> 8),
                                UInt8(length), UInt8(x >> 8), UInt8(x), UInt8(y >> 8), UInt8(y)};
        return b;
    };
    // Refused for an x of 2, a stated length of 10 and a y of -1; the anchor check after them
    // shows that nothing moved.
    EXPECT_FALSE(run_token_bytes(proc_average, token(12, 2, 0), kScriptPlay));
    EXPECT_FALSE(run_token_bytes(proc_average, token(10, 1, 0), kScriptPlay));
    EXPECT_FALSE(run_token_bytes(proc_average, token(12, 0, -1), kScriptPlay));
    EXPECT_TRUE(Is(At(a, 0), 10, 10));
    EXPECT_TRUE(run_token_bytes(proc_average, token(12, 0, 1), kScriptPlay));
    // SetUp left this flag true, so the played token, carrying x 0, must have cleared it.
    EXPECT_FALSE(av_x);
    // Only y is averaged, (10 + 50) / 2 = 30, and the x values 10 and 30 stay as they were.
    EXPECT_TRUE(Is(At(a, 0), 10, 30));
    EXPECT_TRUE(Is(At(a, 1), 30, 30));
}

}  // namespace
