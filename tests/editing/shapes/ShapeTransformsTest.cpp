/*
 * Checks scaling, skewing and rotation of selected shapes, driven as mouse drags, as played script
 * tokens and as script text. A fixture fills a document with a rectangle, a grouped triangle and
 * an unselected square, and the tests compare anchors in 16.16 fixed point before and after. A
 * drag runs Begin, then Step for each pointer, then End, and undo comes after End. Other tests
 * cover the reference transform, the handle positions and the duplicate transform, which is shared
 * state that its test saves and puts back.
 */
#include "editing/shapes/ShapeTransforms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "document/layers/Grouping.h"
#include "document/undo/UndoPerform.h"
#include "editing/shapes/ShapeMaker.h"
#include "editing/shapes/ShapeScriptDocument.h"
#include "editing/transform/ReferenceLayers.h"
#include "editing/transform/TransformScripts.h"
#include "platform/core/FixMath.h"
#include "platform/core/MacMemory.h"
#include "scripts/ScriptTokenTesting.h"
#include "scripts/TokenBytes.h"

namespace {

using namespace shape_maker;

// A current 100 x 100 document with undo: a selected rectangle 20 by 10 at (10, 10), a
// selected closed group holding a triangle whose corners reach (60, 50), and an unselected
// square. The selected shapes' box is (10, 10) to (60, 50).
class ShapeTransforms : public ShapeScriptDocument {
protected:
    ShapeTransforms() : ShapeScriptDocument(100, 100) {}
    // The triangle's bounds are computed before it joins the group, and compute_group_rect comes
    // after that, so the group's rectangle is made from a member whose bounds exist. Nothing here
    // marks the triangle as selected; the tests see it move through its selected group.
    void Populate() override {
        rect = Add(Polygon({{10, 10}, {30, 10}, {30, 20}, {10, 20}}), true);
        group = make_empty_cruiser_group(nullptr, TKVStringUTF8());
        group->kind = kCruiserGroup;
        group->selected = 1;
        doc->AppendChild(group);
        triangle = Polygon({{40, 40}, {60, 40}, {50, 50}});
        shape_bounds(triangle);
        group->AppendChild(triangle);
        compute_group_rect(group);
        other = Add(Polygon({{70, 70}, {80, 70}, {80, 80}, {70, 80}}), false);
        doc->floating_picture = rect;
    }
    void InstallScripts() override { install_shape_transform_scripts(); }
    // The loop includes index count, because the record after the last control point is the
    // closing copy of the first. The rectangle thus gives five anchors, and a transform that left
    // the closing copy behind would fail a comparison.
    static std::vector<BPoint> Anchors(shape* s) {
        std::vector<BPoint> out;
        for (short i = 0; i <= s->count; ++i) out.push_back(shape_points(s)[i].anchor);
        return out;
    }
    // Expected positions are in pixels, so the raw values are divided by 65536. The default
    // tolerance is a single 16.16 unit; callers pass a wider one where the matrix itself is
    // rounded.
    static bool Near(const BPoint& p, double x, double y, double within = 1.0 / 65536) {
        return std::fabs(p.x / 65536.0 - x) <= within && std::fabs(p.y / 65536.0 - y) <= within;
    }
    // Compares raw values with no tolerance, for claims that a drag or an undo gives back the very
    // same outline.
    static bool Same(const std::vector<BPoint>& a, const std::vector<BPoint>& b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i].x != b[i].x || a[i].y != b[i].y) return false;
        return true;
    }
    // A drag from press through the pointers, all in whole pixels.
    static void Drag(ShapeHandleDrag::Kind kind, short code, BPoint press, std::vector<BPoint> pointers,
                     bool shift = false) {
        // A failed ASSERT returns from Drag and not from the calling test, which goes on to its
        // own checks. Step's answers are not examined here; callers judge the drag by the outlines
        // it leaves.
        ShapeHandleDrag d;
        const SInt32 at[2] = {press.x, press.y};
        ASSERT_TRUE(d.Begin(kind, code, at, shift));
        for (const BPoint& p : pointers) {
            const SInt32 q[2] = {p.x, p.y};
            d.Step(q);
        }
        d.End();
    }
    shape *rect = nullptr, *triangle = nullptr, *other = nullptr;
    cruiser_group* group = nullptr;
};

// Each step maps from the copies taken at the press, so coming back to the press gives the
// outlines exactly; the group's rectangle follows its shape, undo and redo swap them all.
TEST_F(ShapeTransforms, AScaleDragMapsFromTheCopiesAndIsOneUndoStepWithTheGroupsBounds) {
    const std::vector<BPoint> rect0 = Anchors(rect), tri0 = Anchors(triangle), other0 = Anchors(other);
    const Rect group0 = group->bounds;
    {
        ShapeHandleDrag d;
        // Handle 6 is the bottom-right corner, so (10, 10) stays fixed. Going from (60, 50) to
        // (110, 90) gives 100 / 50 = 2 across and 80 / 40 = 2 down.
        const SInt32 press[2] = {60 * kOne, 50 * kOne};
        ASSERT_TRUE(d.Begin(ShapeHandleDrag::kAdjust, 6, press, false));
        // The second pointer has fractions of a pixel, so its factors are not round numbers. If
        // steps built on one another, its rounding would still show after the return to the press.
        const SInt32 far[2] = {110 * kOne, 90 * kOne}, odd[2] = {77 * kOne + 123, 61 * kOne + 4567};
        EXPECT_TRUE(d.Step(far));
        EXPECT_TRUE(d.Step(odd));
        EXPECT_TRUE(d.Step(press));
        EXPECT_TRUE(Same(Anchors(rect), rect0) && Same(Anchors(triangle), tri0)) << "back at the press: unchanged";
        EXPECT_TRUE(d.Step(far));
        EXPECT_TRUE(d.MappedHandles().empty()) << "the scale drag shows no handles";
        d.End();
    }
    // Twice as large about the top-left corner (10, 10).
    EXPECT_TRUE(Near(shape_points(rect)[2].anchor, 50, 30));
    // This corner starts at (60, 40), which is 50 and 30 from the fixed corner; doubled, that is
    // 100 and 60.
    EXPECT_TRUE(Near(shape_points(triangle)[1].anchor, 110, 70));
    EXPECT_TRUE(Near(shape_points(triangle)[3].anchor, 70, 70)) << "the closing copy";
    EXPECT_EQ(triangle->fixed_bounds.max_y, 90 * kOne);
    EXPECT_EQ(group->bounds.right, 110);
    EXPECT_TRUE(Same(Anchors(other), other0)) << "an unselected shape stays";
    // One undo takes back all four steps of the drag, and the group's rectangle with them.
    undo(false);
    EXPECT_TRUE(Same(Anchors(rect), rect0) && Same(Anchors(triangle), tri0));
    EXPECT_EQ(group->bounds.right, group0.right);
    EXPECT_EQ(group->bounds.bottom, group0.bottom);
    redo();
    EXPECT_TRUE(Near(shape_points(triangle)[1].anchor, 110, 70));
    EXPECT_EQ(group->bounds.right, 110);
}

// The rectangle's far corner (30, 20) after one scale step of each handle: the box is wider
// than high, so Shift gives the vertical factor the horizontal one's size.
TEST_F(ShapeTransforms, EachHandleScalesItsAxesAboutTheOppositeHandle) {
    struct Case {
        const char* what;
        short code;
        BPoint press, pointer;
        bool shift;
        double x, y;
    };
    // Each factor is the pointer's distance from the opposite handle over the press's. The first
    // row has 100 / 50 = 2 and 60 / 40 = 1.5, so (30, 20), lying 20 and 10 from (10, 10), goes to
    // (50, 25). In the mirror row x gives -50 / 50 = -1; y takes that size but keeps its own
    // positive sign, so it stays at 20. For the top edge y = 50 is fixed, and -80 / -40 = 2 sends
    // 20 to 50 - 60 = -10.
    const Case cases[] = {
        {"bottom-right corner", 6, Px(60, 50), Px(110, 70), false, 50, 25},
        {"bottom-right with Shift", 6, Px(60, 50), Px(110, 70), true, 50, 30},
        {"across the anchor with Shift mirrors", 6, Px(60, 50), Px(-40, 60), true, -10, 20},
        {"right edge: x only", 5, Px(60, 30), Px(110, 45), false, 50, 20},
        {"top edge about the bottom", 3, Px(35, 10), Px(35, -30), false, 30, -10},
        // The press on the anchor's column: x has no factor to give and stays at 1.
        {"top-right pressed on the anchor's column", 4, Px(10, 10), Px(30, -30), false, 30, -10},
    };
    for (const Case& c : cases) {
        const std::vector<BPoint> before = Anchors(rect);
        Drag(ShapeHandleDrag::kAdjust, c.code, c.press, {c.pointer}, c.shift);
        EXPECT_TRUE(Near(shape_points(rect)[2].anchor, c.x, c.y))
            << c.what << ": " << shape_points(rect)[2].anchor.x / 65536.0 << ", "
            << shape_points(rect)[2].anchor.y / 65536.0;
        // Undoing after each row gives the next one the same starting outlines.
        undo(false);
        EXPECT_TRUE(Same(Anchors(rect), before)) << c.what;
    }
}

// A skew from an edge handle adds to y in proportion to the distance from the opposite edge. Ten
// down over a width of 50 is a slope of 0.2, so (60, 40) goes down by 10 to 50, and (40, 40), 30
// from the left edge, by 6 to 46.
TEST_F(ShapeTransforms, AnEdgeSkewKeepsTheOppositeEdgeAndPassesOverASingularStep) {
    // The right edge 10 down: the left edge stays, the right edge follows.
    Drag(ShapeHandleDrag::kSkew, 5, Px(60, 30), {Px(60, 40)});
    EXPECT_TRUE(Near(shape_points(rect)[0].anchor, 10, 10));
    // A slope of 0.2 has no exact 16.16 form, so points away from the fixed edge need the wider
    // tolerance, while points on that edge do not move.
    EXPECT_TRUE(Near(shape_points(triangle)[1].anchor, 60, 50, 0.001));
    EXPECT_TRUE(Near(shape_points(triangle)[0].anchor, 40, 46, 0.001));
    undo(false);
    // The left edge 10 down: the right edge stays.
    Drag(ShapeHandleDrag::kSkew, 1, Px(10, 30), {Px(10, 40)});
    EXPECT_TRUE(Near(shape_points(rect)[0].anchor, 10, 20, 0.001));
    EXPECT_TRUE(Near(shape_points(triangle)[1].anchor, 60, 40));
    const std::vector<BPoint> skewed = Anchors(triangle);
    // The same matrix played about the same anchor repeats the drag exactly.
    undo(false);
    // -0.2 * 65536 is -13107.2, which truncates to -13107; rounding down would give -13108 and
    // break the exact comparison below. The third entry carries x into y: at x = 10, which is 50
    // left of the anchor, it adds about 10.
    const SInt32 m[4] = {kOne, 0, SInt32(std::trunc(-10.0 / 50 * kOne)), kOne};
    EXPECT_TRUE(do_shape_skews(m, 60 * kOne, 10 * kOne));
    EXPECT_TRUE(Same(Anchors(triangle), skewed));
    undo(false);
    // The right edge onto the left one would flatten the shapes: that step is passed over.
    ShapeHandleDrag d;
    // Both pointers keep y = 30, so the width alone changes: x = 40 shrinks it to 30 / 50 = 0.6,
    // and x = 10 to 0. The refused step must leave the outlines of the last accepted one in place.
    const SInt32 press[2] = {60 * kOne, 30 * kOne}, part[2] = {40 * kOne, 30 * kOne}, flat[2] = {10 * kOne, 30 * kOne};
    ASSERT_TRUE(d.Begin(ShapeHandleDrag::kSkew, 5, press, false));
    EXPECT_TRUE(d.Step(part));
    const std::vector<BPoint> last = Anchors(rect);
    EXPECT_FALSE(d.Step(flat));
    EXPECT_TRUE(Same(Anchors(rect), last));
    EXPECT_EQ(d.MappedHandles().size(), 16u) << "the handles of both copies through the skew";
    d.End();
    // The determinant is 0 * 1 - 0 * 0 = 0, so the direct call refuses this matrix as the drag
    // refuses its flat step.
    const SInt32 singular[4] = {0, 0, 0, kOne};
    EXPECT_FALSE(do_shape_skews(singular, 0, 0));
}

// The box's middle is (35, 30), so the press lies (25, -20) from it. With y growing downward, a
// clockwise quarter turn takes (x, y) to (-y, x), giving (20, 25) and thus the pointer (55, 55).
// The rectangle's first corner goes from (-25, -20) to (20, -25), which is (55, 5).
TEST_F(ShapeTransforms, ARotateDragTurnsAboutTheMiddleAndAFullTurnGivesThePointsBack) {
    const std::vector<BPoint> rect0 = Anchors(rect);
    // The top-right corner (60, 10) a quarter turn clockwise about (35, 30).
    {
        ShapeHandleDrag d;
        const SInt32 press[2] = {60 * kOne, 10 * kOne};
        ASSERT_TRUE(d.Begin(ShapeHandleDrag::kRotate, 4, press, false));
        const SInt32 centre[2] = {35 * kOne, 30 * kOne}, quarter[2] = {55 * kOne, 55 * kOne};
        EXPECT_FALSE(d.Step(centre)) << "the middle gives no angle";
        EXPECT_TRUE(d.Step(quarter));
        d.End();
    }
    EXPECT_TRUE(Near(shape_points(rect)[0].anchor, 55, 5, 0.01));
    undo(false);
    {
        ShapeHandleDrag d;
        const SInt32 press[2] = {60 * kOne, 10 * kOne};
        ASSERT_TRUE(d.Begin(ShapeHandleDrag::kRotate, 4, press, false));
        // Eleven pointers, 30 degrees apart, on the circle through the press. The last step then
        // uses the press itself and not a computed twelfth point, so its angle is exactly the
        // starting one.
        for (int i = 1; i < 12; ++i) {
            const double a = std::atan2(-20.0, 25.0) + 2 * M_PI * i / 12, r = std::hypot(25.0, 20.0);
            const SInt32 p[2] = {SInt32(std::lround((35 + r * std::cos(a)) * kOne)),
                                 SInt32(std::lround((30 + r * std::sin(a)) * kOne))};
            EXPECT_TRUE(d.Step(p));
        }
        EXPECT_EQ(d.MappedHandles().size(), 16u);
        // Round to the press: every point is where it was, whatever the steps between.
        EXPECT_TRUE(d.Step(press));
        d.End();
    }
    EXPECT_TRUE(Same(Anchors(rect), rect0));
}

// Text rounds half up and truncates toward zero; a value 32 bits cannot hold fails the line
// with a bad value instead of overflowing.
TEST_F(ShapeTransforms, ScriptLinesRoundAsRecordedAndValuesBeyondRangeFail) {
    // Text is turned into a token and back. For -1.0 the sum -65536 + 0.5 = -65535.5 truncates to
    // -65535, which prints as -0.99998, whereas 1.5 gives 98304.5 and truncates to the exact
    // 98304.
    EXPECT_EQ(round_trip_script_line(proc_shape_rots, kRotateShapesToken,
                                     "rotate_shapes matrix_xx 1.0 matrix_xy 0 matrix_yx 0 matrix_yy 1 anchor_x 1.5 "
                                     "anchor_y -1.0"),
              "rotate_shapes matrix_xx  1.00000 matrix_xy  0.00000 matrix_yx  0.00000 matrix_yy  1.00000 anchor_x  "
              "1.50000 anchor_y -0.99998\n");
    EXPECT_EQ(round_trip_script_line(proc_shape_skews, kSkewShapesToken,
                                     "skew_shapes matrix_xx 1 matrix_xy 0.5 matrix_yx 0 matrix_yy 1 anchor_x 2 "
                                     "anchor_y 3"),
              "skew_shapes matrix_xx  1.00000 matrix_xy  0.50000 matrix_yx  0.00000 matrix_yy  1.00000 anchor_x  "
              "2.00000 anchor_y  3.00000\n");
    EXPECT_EQ(round_trip_script_line(proc_adjust_shape_handles, kAdjustShapeHandlesToken,
                                     "adjust_shape_handles x_apply 1 y_apply 0 x_factor 2 y_factor 1 anchor_x 10 "
                                     "anchor_y 10"),
              "adjust_shape_handles x_apply 1 y_apply 0 x_factor  2.00000 y_factor  1.00000 anchor_x 10.00000 "
              "anchor_y 10.00000\n");
    struct Refused {
        script_handler handler;
        const char* line;
    };
    // Rotation matrix entries have 30 fraction bits, so a signed 32-bit word holds values just
    // under 2 at most, and 2.5 does not fit. The other two rows put 40000 into 16.16, whose whole
    // part ends at 32767.
    const Refused refused[] = {
        {proc_shape_rots, "rotate_shapes matrix_xx 2.5 matrix_xy 0 matrix_yx 0 matrix_yy 1 anchor_x 0 anchor_y 0"},
        {proc_shape_skews, "skew_shapes matrix_xx 1 matrix_xy 0 matrix_yx 0 matrix_yy 1 anchor_x 40000 anchor_y 0"},
        {proc_adjust_shape_handles,
         "adjust_shape_handles x_apply 1 y_apply 1 x_factor 40000 y_factor 1 anchor_x 0 anchor_y 0"},
    };
    for (const Refused& r : refused) {
        session_channel* w = token_start(0, 1);
        std::string text = std::string(r.line) + "\r";
        char* p = text.data();
        char word[64];
        ASSERT_TRUE(getid(&p, word, false));
        EXPECT_FALSE(r.handler(kScriptTextToToken, w, nullptr, &p, false)) << r.line;
        // The error code is read before it is cleared, and clearing it keeps one row's failure
        // from carrying over to the next.
        EXPECT_EQ(err_code, kTextBadValue) << r.line;
        clear_script_text_error();
        token_end(w);
        session_free(w);
    }
    // A line that stops before its remaining arguments is refused as well; the rest is not filled
    // in.
    EXPECT_EQ(round_trip_script_line(proc_shape_rots, kRotateShapesToken, "rotate_shapes matrix_xx 1 matrix_xy 0"),
              "(refused)");
}

// A token of another length, or an apply flag beyond 0 and 1, is refused before anything is
// played; a good token plays as one undo step.
TEST_F(ShapeTransforms, PlayedTokensAreCheckedAndPlayAsOneUndoStep) {
    const std::vector<BPoint> rect0 = Anchors(rect);
    // Builds a big-endian token: a 16-bit number, a 16-bit zero, a 32-bit length, then the
    // arguments. The length counts those 8 header bytes, so a scale token has 8 + 2 * 2 + 4 * 4 =
    // 28 and a rotation 8 + 6 * 4 = 32. The two apply flags are written for the scale token alone.
    auto bytes = [](std::vector<SInt32> words, short token, SInt32 length, SInt16 xa, SInt16 ya) {
        std::vector<UInt8> out;
        auto put16 = [&](SInt16 v) { out.push_back(UInt8(v >> 8)), out.push_back(UInt8(v)); };
        auto put32 = [&](SInt32 v) { put16(SInt16(v >> 16)), put16(SInt16(v)); };
        put16(token), put16(0), put32(length);
        if (token == kAdjustShapeHandlesToken) put16(xa), put16(ya);
        for (SInt32 w : words) put32(w);
        return out;
    };
    auto run = [](script_handler handler, const std::vector<UInt8>& b) { return run_token_bytes(handler, b, kScriptPlay); };
    const std::vector<SInt32> adjust{2 * kOne, kOne, 10 * kOne, 10 * kOne};
    // The first token claims 30 bytes instead of 28 and the second has an apply flag of 2. The
    // third is a rotation one word short: 8 + 5 * 4 = 28 agrees with its bytes but not with its
    // kind.
    EXPECT_FALSE(run(proc_adjust_shape_handles, bytes(adjust, kAdjustShapeHandlesToken, 30, 1, 0)));
    EXPECT_FALSE(run(proc_adjust_shape_handles, bytes(adjust, kAdjustShapeHandlesToken, 28, 2, 0)));
    EXPECT_FALSE(run(proc_shape_rots, bytes({fract1, 0, 0, fract1, 0}, kRotateShapesToken, 28, 0, 0)));
    EXPECT_TRUE(Same(Anchors(rect), rect0));
    EXPECT_TRUE(run(proc_adjust_shape_handles, bytes(adjust, kAdjustShapeHandlesToken, 28, 1, 0)));
    EXPECT_TRUE(Near(shape_points(rect)[2].anchor, 50, 20));
    // A quarter turn about (10, 10).
    EXPECT_TRUE(run(proc_shape_rots, bytes({0, fract1, -fract1, 0, 10 * kOne, 10 * kOne}, kRotateShapesToken, 32, 0, 0)));
    // The corner was already scaled to (50, 20). Its offset (40, 10) from the anchor turns into
    // (-10, 40), hence (0, 50), and the next undo takes back this turn but not the scaling.
    EXPECT_TRUE(Near(shape_points(rect)[2].anchor, 0, 50));
    undo(false);
    EXPECT_TRUE(Near(shape_points(rect)[2].anchor, 50, 20));
    undo(false);
    EXPECT_TRUE(Same(Anchors(rect), rect0));
}

// Points map to twice their position plus the destination: (60, 40) becomes (125, 77), and the
// lowest edge, 50, becomes 97. The cross terms stay zero from the initialiser, and
// compute_backwards runs once the forward and destination entries are set.
TEST_F(ShapeTransforms, TheReferenceTransformCarriesAGroupsShapesAndItsRectangle) {
    ref_trans t{};
    t.v[kRefForwardsXX] = t.v[kRefForwardsYY] = 2 * kOne;
    t.v[kRefDestX] = 5 * kOne;
    t.v[kRefDestY] = -3 * kOne;
    compute_backwards(t);
    transform_cruiser(group, t);
    EXPECT_TRUE(Near(shape_points(triangle)[1].anchor, 125, 77));
    EXPECT_TRUE(Near(shape_points(triangle)[3].anchor, 85, 77));
    EXPECT_EQ(triangle->fixed_bounds.max_y, 97 * kOne);
    EXPECT_EQ(group->bounds.right, 125);
    transform_cruiser(nullptr, t);
}

// Handles are numbered from the bottom-left (0) up the left side, along the top (3 is its middle)
// and down to the bottom-right (6), which matches the codes given to the drags. A picture layer
// gives false.
TEST_F(ShapeTransforms, HandlesSitOnAShapesBoundsAndAGroupsRectangle) {
    long h[8][2];
    ASSERT_TRUE(shape_handle_points(rect, h));
    EXPECT_EQ(h[0][0], 10 * kOne);
    EXPECT_EQ(h[0][1], 20 * kOne);
    EXPECT_EQ(h[3][0], 20 * kOne);
    EXPECT_EQ(h[6][0], 30 * kOne);
    ASSERT_TRUE(shape_handle_points(group, h));
    // The group's far sides are its last pixels.
    EXPECT_EQ(h[6][0], long(group->bounds.right - 1) * kOne);
    EXPECT_EQ(h[6][1], long(group->bounds.bottom - 1) * kOne);
    layer* l = make_picture_scrap(4, 4, 0);
    EXPECT_FALSE(shape_handle_points(l, h));
    dispose_picture_scrap(l);
}

// The line's scales and angles are held to their ranges as recorded; an offset that 16.16 cannot
// hold fails the line, and a slant at right angles leaves the transform as it was.
TEST_F(ShapeTransforms, TheDuplicateTransformIsSetFromItsLineWithinItsRanges) {
    // Copied by value, because duplicate_transform returns a reference to shared state that the
    // lines below change.
    const ref_trans start = duplicate_transform();
    EXPECT_EQ(start.v[kRefDestX], 100 * kOne);
    // A scale or slant out of range is brought to its limit and not refused: 20 becomes 10 and
    // -120 becomes -90.
    EXPECT_EQ(round_trip_script_line(proc_set_duplicate_transform, kSetDuplicateTransformToken,
                                     "set_duplicate_transform h_offset 10 v_offset -5 h_scale 20 v_scale 0.5 slant "
                                     "-120 angle 30"),
              "set_duplicate_transform h_offset 10.00 v_offset -5.00 h_scale   10.000 v_scale    0.500 slant -90.00 "
              "angle 30.00\n");
    EXPECT_EQ(round_trip_script_line(proc_set_duplicate_transform, kSetDuplicateTransformToken,
                                     "set_duplicate_transform h_offset 40000 v_offset 0 h_scale 1 v_scale 1 slant 0 "
                                     "angle 0"),
              "(refused)");
    EXPECT_FALSE(play_script_line(proc_set_duplicate_transform, kSetDuplicateTransformToken,
                                  "set_duplicate_transform h_offset 1 v_offset 2 h_scale 1 v_scale 1 slant 90 angle 0",
                                  nullptr));
    // Neither the two converted lines nor the refused play may have changed the transform up to
    // here.
    EXPECT_TRUE(std::equal(start.v, start.v + 12, duplicate_transform().v));
    EXPECT_TRUE(play_script_line(proc_set_duplicate_transform, kSetDuplicateTransformToken,
                                 "set_duplicate_transform h_offset 10 v_offset -5 h_scale 2 v_scale 0.5 slant 0 angle 30",
                                 nullptr));
    const ref_trans& d = duplicate_transform();
    EXPECT_EQ(d.v[kRefDestX], 10 * kOne);
    EXPECT_EQ(d.v[kRefDestY], -327679) << "half added, then truncated toward zero";
    standard_xform s;
    // Splits the matrix back into scales and an angle. The angle is in radians, hence the
    // conversion to degrees, and the tolerances allow for the rounding of the matrix entries.
    transform_to_standard_xform(d, s);
    EXPECT_NEAR(s.h_scale / 65536.0, 2, 0.001);
    EXPECT_NEAR(s.v_scale / 65536.0, 0.5, 0.001);
    EXPECT_NEAR(s.angle / 65536.0 * 180 / M_PI, 30, 0.01);
    // Puts the shared transform back for whatever runs next. The checks above are EXPECTs, so a
    // failing one does not keep this line from running.
    duplicate_transform() = start;
}

}  // namespace
