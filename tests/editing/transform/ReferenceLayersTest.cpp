// Reference layers: the transform's point mapping and inverse, the bounds of a transformed
// source, and the layer's pixels rendered from its source in both qualities.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "document/DocumentFixture.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoStore.h"
#include "editing/resample/DocumentPictureAccess.h"
#include "editing/selection/Frisket.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/transform/GroupQueries.h"
#include "editing/transform/PlaceImage.h"
#include "editing/transform/ReferenceLayers.h"
#include "editing/transform/TransformServices.h"

namespace {

constexpr long kOne = 65536;

ref_trans Transform(SInt32 sx, SInt32 sy, SInt32 xx, SInt32 xy, SInt32 yx, SInt32 yy, SInt32 dx,
                    SInt32 dy) {
    ref_trans t{};
    t.v[kRefSourceX] = sx;
    t.v[kRefSourceY] = sy;
    t.v[kRefForwardsXX] = xx;
    t.v[kRefForwardsXY] = xy;
    t.v[kRefForwardsYX] = yx;
    t.v[kRefForwardsYY] = yy;
    t.v[kRefDestX] = dx;
    t.v[kRefDestY] = dy;
    compute_backwards(t);
    return t;
}

TEST(ReferenceTransform, PointsMapForwardTruncatingEachProductAndBackAgain) {
    struct Case {
        const char* what;
        ref_trans t;
        long x, y, X, Y;
    } cases[] = {
        {"identity between origins", Transform(10 * kOne, 20 * kOne, kOne, 0, 0, kOne, 110 * kOne, 5 * kOne),
         12 * kOne + kOne / 2, 21 * kOne, 112 * kOne + kOne / 2, 6 * kOne},
        {"scaled 200 % by 50 %", Transform(0, 0, 2 * kOne, 0, 0, kOne / 2, 100 * kOne, 200 * kOne),
         3 * kOne, 8 * kOne, 106 * kOne, 204 * kOne},
        {"sheared", Transform(0, 0, kOne, kOne / 2, -kOne / 4, kOne, 0, 0), 4 * kOne, 8 * kOne,
         8 * kOne, 7 * kOne},
        // 1.5 times one unit is 1, and times minus one unit is −1: toward zero, not down.
        {"truncated toward zero", Transform(0, 0, 3 * kOne / 2, 0, 0, 3 * kOne / 2, 0, 0), 1, -1, 1, -1},
        // Beyond what 16.16 holds, for the bounds to refuse.
        {"far out", Transform(0, 0, 10 * kOne, 0, 0, 10 * kOne, 0, 0), 4000 * kOne, 0, 40000 * kOne, 0},
    };
    for (const Case& c : cases) {
        long p[2] = {c.x, c.y};
        reference_to_instance(c.t, p);
        EXPECT_EQ(p[0], c.X) << c.what;
        EXPECT_EQ(p[1], c.Y) << c.what;
        // The backward matrix is truncated too: back within a few 1/65536 of a pixel, and a
        // 1/4096 part of the distance.
        instance_to_reference(c.t, p);
        EXPECT_NEAR(double(p[0]), double(c.x), 8.0 + std::abs(double(c.x)) / 4096) << c.what;
        EXPECT_NEAR(double(p[1]), double(c.y), 8.0 + std::abs(double(c.y)) / 4096) << c.what;
    }
}

TEST(ReferenceTransform, TheInverseIsKeptForASingularMatrixAndBoundsRoundOutwards) {
    ref_trans t = Transform(0, 0, 2 * kOne, 0, 0, kOne / 2, 0, 0);
    EXPECT_EQ(t.v[kRefBackwardsXX], kOne / 2);
    EXPECT_EQ(t.v[kRefBackwardsYY], 2 * kOne);
    t.v[kRefForwardsXX] = 0;
    compute_backwards(t);
    EXPECT_EQ(t.v[kRefBackwardsXX], kOne / 2);
    EXPECT_EQ(t.v[kRefBackwardsYY], 2 * kOne);
    // So is it for an inverse that 16.16 cannot hold (1 / (1/65536) of 30,000 pixels).
    t.v[kRefForwardsXX] = 1;
    t.v[kRefForwardsYY] = 30000 * kOne;
    compute_backwards(t);
    EXPECT_EQ(t.v[kRefBackwardsXX], kOne / 2);
    EXPECT_EQ(t.v[kRefBackwardsYY], 2 * kOne);

    // 3 × 3 pixels at 150 % landing at (0.25, −0.5): x 0.25 to 4.75, y −0.5 to 4.
    const ref_trans s = Transform(0, 0, 3 * kOne / 2, 0, 0, 3 * kOne / 2, kOne / 4, -kOne / 2);
    long e[4];
    ref_extents(Rect{0, 0, 3, 3}, s, e);
    EXPECT_EQ(e[0], kOne / 4);
    EXPECT_EQ(e[1], -kOne / 2);
    EXPECT_EQ(e[2], 4 * kOne + 3 * kOne / 4);
    EXPECT_EQ(e[3], 4 * kOne);
    const Rect b = bounds_from_extents(e);
    EXPECT_EQ(b.top, -1);
    EXPECT_EQ(b.left, 0);
    EXPECT_EQ(b.bottom, 4);
    EXPECT_EQ(b.right, 5);
}

class ReferenceRender : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        DocumentServices s{};
        s.free_frisket_queue = free_frisket_queue;
        install_document_services(&s);
        InstallMipServices();
        doc = Current(40, 40, 0x00FFFFFF);
        ASSERT_NE(doc, nullptr);
        source = make_picture_scrap(3, 4, 0xFF000000);
        ASSERT_NE(source, nullptr);
        source->bounds = Rect{0, 0, 3, 4};
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) Put(source->pd, y, x, Source(x, y));
    }
    void TearDown() override {
        dispose_cruiser(l);
        dispose_picture(doc);
        RIP_SetPictureAccess(nullptr);
        DocumentTest::TearDown();
    }
    static UInt32 Source(int x, int y) { return UInt32(0x00101010 * (y * 4 + x + 1)); }
    // The layer's pixel at a document position.
    UInt32 At(int x, int y) { return Get(l->pd, y - l->origin_v, x - l->origin_h); }

    canvas* doc = nullptr;
    layer* source = nullptr;
    layer* l = nullptr;
};

TEST_F(ReferenceRender, TheIdentityReproducesTheSourceInBothQualities) {
    l = create_reference(source, nullptr, Transform(0, 0, kOne, 0, 0, kOne, 5 * kOne, 6 * kOne),
                         false, false);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->ref_kind, kRefPicture);
    EXPECT_EQ(l->ref_picture, source);
    EXPECT_TRUE(l->is_floating);
    EXPECT_EQ(l->layer_flags[kLayerOwnMaskUsed], 1);
    EXPECT_EQ(l->bounds.top, 6);
    EXPECT_EQ(l->bounds.left, 5);
    EXPECT_EQ(l->bounds.bottom, 9);
    EXPECT_EQ(l->bounds.right, 9);
    for (short quality : {kRenderNearest, kRenderInterpolated}) {
        ref_render_quality(*l) = quality;
        ASSERT_TRUE(render_reference(l));
        // Interpolated, the last column and row blend toward the one before by 1/65536 of a
        // pixel, which the sampler's fractions round down by a unit per direction.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) {
                const bool edge = quality == kRenderInterpolated && (x == 3 || y == 2);
                const UInt32 want = Source(x, y) - (edge ? 0x010101u * ((x == 3) + (y == 2)) : 0);
                EXPECT_EQ(At(5 + x, 6 + y), want) << quality << " " << x << "," << y;
            }
        // Beside the source the layer stays clear.
        EXPECT_EQ(At(4, 6), 0xFF000000u);
        EXPECT_EQ(At(9, 8), 0xFF000000u);
    }
    ref_render_quality(*l) = 7;
    EXPECT_FALSE(render_reference(l));
}

TEST_F(ReferenceRender, NearestRoundsToTheNearestSourcePixelAndPastTheEdgeIsClear) {
    // At 200 % the position of column c is c / 2, rounded: 0, 1, 1, 2, 2, 3, 3 and then 4,
    // which lies outside: less than half a pixel inside the edge rounds past it.
    l = create_reference(source, nullptr, Transform(0, 0, 2 * kOne, 0, 0, 2 * kOne, 0, 0), false,
                         false);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->bounds.right, 8);
    EXPECT_EQ(l->bounds.bottom, 6);
    const int columns[] = {0, 1, 1, 2, 2, 3, 3};
    for (int c = 0; c < 7; ++c) EXPECT_EQ(At(c, 0), Source(columns[c], 0)) << c;
    EXPECT_EQ(At(7, 0), 0xFF000000u);

    // Interpolated, the start moves half a source pixel: even columns sample whole source
    // pixels, and the last column's position is exactly the source's width, outside.
    ref_render_quality(*l) = kRenderInterpolated;
    ASSERT_TRUE(render_reference(l));
    for (int c = 0; c < 6; c += 2) EXPECT_EQ(At(c, 0), Source(c / 2, 0)) << c;
    EXPECT_EQ(At(6, 0), Source(3, 0) - 0x010101u);  // the last column, blended by 1/65536
    EXPECT_EQ(At(7, 0), 0xFF000000u);
    EXPECT_EQ(At(0, 5), 0xFF000000u);
}

// A row that keeps one source row is read as one run: mirrored, every column still takes the
// pixel the per-pixel rule gives it, and a sample past the edge stays clear.
TEST_F(ReferenceRender, AMirroredNearestRowTakesEachColumnsOwnPixel) {
    l = create_reference(source, nullptr, Transform(0, 0, -kOne, 0, 0, 2 * kOne, 10 * kOne, 0), false, false);
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(l->bounds.left, 6);
    ASSERT_EQ(l->bounds.right, 10);
    std::vector<UInt32> got, want;
    for (int y = 0; y < 6; ++y)
        for (int x = 6; x < 10; ++x) {
            got.push_back(At(x, y));
            // Source column 10 - x and row y / 2, each rounded to the nearest.
            const int sx = 10 - x, sy = (y + 1) / 2;
            want.push_back(sx < 4 && sy < 3 ? Source(sx, sy) : 0xFF000000u);
        }
    EXPECT_EQ(got, want);
}

TEST_F(ReferenceRender, ANewTransformGivesNewBoundsAndPixels) {
    l = create_reference(source, nullptr, Transform(0, 0, kOne, 0, 0, kOne, 0, 0), false, false);
    ASSERT_NE(l, nullptr);
    l->ref_transform = Transform(0, 0, kOne, 0, 0, kOne, 20 * kOne, 30 * kOne);
    redo_reference(l);
    EXPECT_EQ(l->bounds.top, 30);
    EXPECT_EQ(l->bounds.left, 20);
    EXPECT_EQ(l->bounds.bottom, 33);
    EXPECT_EQ(l->bounds.right, 24);
    EXPECT_EQ(At(23, 32), Source(3, 2));
    EXPECT_EQ(At(0, 0), 0xFF000000u);
    // A layer that is no reference layer renders nothing.
    layer* plain = make_picture_scrap(2, 2, 0);
    EXPECT_FALSE(render_reference(plain));
    dispose_picture_scrap(plain);
}

// The inverse comes from the exact products: at 1 % and less the reference layer still renders
// from the right matrix (truncated products made it 9 % too large at 1 %).
TEST(ReferenceTransform, TheInverseOfASmallScaleIsExact) {
    for (SInt32 f : {655, 328, 66}) {
        const ref_trans t = Transform(0, 0, f, 0, 0, f, 0, 0);
        const double exact = 65536.0 * 65536.0 / f;
        EXPECT_NEAR(t.v[kRefBackwardsXX], exact, 1.0) << f;
        EXPECT_NEAR(t.v[kRefBackwardsYY], exact, 1.0) << f;
    }
}

// The readable form and back: scales, angle and slant survive within a few units, and the
// origins are left alone.
TEST(ReferenceTransform, TheReadableFormRoundTrips) {
    struct Case {
        SInt32 h, v, angle, slant;
    } cases[] = {
        {kOne, kOne, 0, 0},
        {2 * kOne, kOne / 2, 34315 /* 0.5236: 30° */, 0},
        {3 * kOne / 4, 5 * kOne / 4, -100000, 20000},
        {kOne / 100, kOne / 100, 150000, -30000},
        {4 * kOne, 3 * kOne, 200000, 50000},
    };
    for (const Case& c : cases) {
        standard_xform in;
        in.h_scale = c.h;
        in.v_scale = c.v;
        in.angle = c.angle;
        in.slant = c.slant;
        ref_trans t = Transform(7 * kOne, 8 * kOne, kOne, 0, 0, kOne, 9 * kOne, 10 * kOne);
        ASSERT_TRUE(standard_xform_to_transform(in, t));
        EXPECT_EQ(t.v[kRefSourceX], 7 * kOne);
        EXPECT_EQ(t.v[kRefDestY], 10 * kOne);
        standard_xform out;
        transform_to_standard_xform(t, out);
        const double scale_slack = 4.0 + (c.h + c.v) / 20000.0;
        EXPECT_NEAR(out.h_scale, c.h, scale_slack) << c.h << " " << c.angle;
        EXPECT_NEAR(out.v_scale, c.v, scale_slack) << c.v << " " << c.angle;
        EXPECT_NEAR(out.angle, c.angle, c.h < kOne / 10 ? 400 : 40) << c.angle;
        EXPECT_NEAR(out.slant, c.slant, c.h < kOne / 10 ? 400 : 40) << c.slant;
    }
    // A pure turn by 30°: the x axis goes to (cos, sin) and reads back as −30°.
    standard_xform turned;
    transform_to_standard_xform(Transform(0, 0, 56756, -32768, 32768, 56756, 0, 0), turned);
    EXPECT_NEAR(turned.angle, -34315, 40);
    EXPECT_NEAR(turned.h_scale, kOne, 4);
    EXPECT_NEAR(turned.v_scale, kOne, 4);
    EXPECT_NEAR(turned.slant, 0, 40);
    // A slant at right angles has no matrix: the transform stays.
    standard_xform flat;
    flat.slant = 102944;
    ref_trans t = Transform(0, 0, kOne, 0, 0, kOne, 0, 0);
    EXPECT_FALSE(standard_xform_to_transform(flat, t));
    EXPECT_EQ(t.v[kRefForwardsXX], kOne);
}

TEST_F(ReferenceRender, TheOutlinePathIsTheTransformedSourceOrTheSourcesOwnPaths) {
    // Doubled and moved to (10, 20): the 4 × 3 source's outline runs 10 … 18 by 20 … 26.
    l = create_reference(source, nullptr, Transform(0, 0, 2 * kOne, 0, 0, 2 * kOne, 10 * kOne, 20 * kOne),
                         false, false);
    ASSERT_NE(l, nullptr);
    compute_reference_frisket(l);
    ASSERT_EQ(countqueue(&l->friskets), 1);
    frisket* f = frisket_of(l->friskets.next);
    EXPECT_EQ(f->point_count, 4);
    EXPECT_EQ(f->flags, 0x2002);
    const BPoint* p = frisket_points(f);
    const long want[5][2] = {{10, 20}, {18, 20}, {18, 26}, {10, 26}, {10, 20}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(p[i].x, (want[i][0] - l->origin_h) * kOne) << i;
        EXPECT_EQ(p[i].y, (want[i][1] - l->origin_v) * kOne) << i;
    }
    EXPECT_EQ(f->bounds.max_x, (18 - l->origin_h) * kOne);

    // Retaining the mask of a source without paths leaves the layer without any.
    ref_retain_mask(*l) = 1;
    compute_reference_frisket(l);
    EXPECT_TRUE(emptyqueue(&l->friskets));
    // The source's own path is carried through the transform.
    const BPoint tri[3] = {{0, 0}, {kOne, 0}, {0, kOne}};
    frisket* own = make_polygon_frisket(tri, 3);
    ASSERT_NE(own, nullptr);
    if (!source->friskets.next) initqueue(&source->friskets);
    insqueue(source->friskets.previous, &own->link);
    compute_reference_frisket(l);
    ASSERT_EQ(countqueue(&l->friskets), 1);
    const BPoint* q = frisket_points(frisket_of(l->friskets.next));
    EXPECT_EQ(q[1].x, (12 - l->origin_h) * kOne);
    EXPECT_EQ(q[2].y, (22 - l->origin_v) * kOne);
}

TEST(GroupQueries, SearchAndJudgeMembersAtAnyDepth) {
    auto make = [](short kind) {
        auto* c = new cruiser_group;
        c->kind = kind;
        return c;
    };
    cruiser_group* empty = make(kCruiserGroup);
    EXPECT_TRUE(is_group_of_all_shapes(empty));
    EXPECT_FALSE(group_has_shapes(empty));
    // A shape inside the second of two subgroups.
    cruiser_group* g = make(kCruiserGroup);
    cruiser_group* first = make(kCruiserGroup);
    cruiser_group* second = make(kCruiserGroup);
    first->AppendChild(make(kCruiserPicture));
    second->AppendChild(make(kCruiserShape));
    g->AppendChild(first);
    g->AppendChild(second);
    EXPECT_TRUE(group_has_shapes(g));
    EXPECT_TRUE(group_has_real_pictures(g));
    EXPECT_FALSE(group_has_pfloaters(g));
    EXPECT_FALSE(group_has_lock(g));
    EXPECT_FALSE(is_group_of_all_shapes(g));
    EXPECT_TRUE(is_group_of_all_shapes(second));
    EXPECT_TRUE(is_group_of_all_real_pictures(first));
    cruiser_group* plugins = make(kCruiserGroup);
    plugins->AppendChild(make(kCruiserPlugin));
    EXPECT_TRUE(is_group_of_all_pfloaters(plugins));
    cruiser::FromLink(plugins->children.next)->flags |= kCruiserLocked;
    EXPECT_TRUE(group_has_lock(plugins));
    // A layer that is no group answers false to all.
    cruiser* shape = cruiser::FromLink(second->children.next);
    EXPECT_FALSE(is_group_of_all_shapes(shape));
    EXPECT_FALSE(group_has_shapes(shape));
    for (cruiser* c : {static_cast<cruiser*>(empty), static_cast<cruiser*>(g),
                       static_cast<cruiser*>(plugins)})
        dispose_cruiser(c);
}

// Free transform and commit, with undo: the layer mask is owned by one layer at a time, and the
// layers and the undo steps can go in any order.
class FreeTransform : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        InstallRecorder();
        // A picture's mask entries and paths go with it.
        InstallTransformDocumentServices();
        InstallMipServices();
        doc = Current(30, 30, 0x00FFFFFF);
        const Rect at{4, 3, 9, 11};
        old = make_floating_picture(doc, &at, 0xFF000000);
        ASSERT_NE(old, nullptr);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 8; ++x)
                Put(old->pd, 4 + y - old->origin_v, 3 + x - old->origin_h,
                    UInt32(0x00010203 * (x + 8 * y + 1)));
        old->mask = new layer_mask;
        mask = old->mask;
        doc->AppendChild(old);
        set_active_cruiser(old);
    }
    void TearDown() override {
        if (doc) dispose_picture(doc);
        RIP_SetPictureAccess(nullptr);
        DocumentTest::TearDown();
    }
    layer* Top() { return dynamic_cast<layer*>(cruiser::FromLink(doc->children.previous)); }
    UInt32 At(layer* l, int x, int y) { return Get(l->pd, y - l->origin_v, x - l->origin_h); }

    canvas* doc = nullptr;
    layer* old = nullptr;
    layer_mask* mask = nullptr;
};

TEST_F(FreeTransform, TheLayerBecomesAReferenceAndBackWithUndo) {
    ASSERT_TRUE(floater_to_reference());
    layer* ref = Top();
    ASSERT_NE(ref, old);
    EXPECT_EQ(ref->ref_kind, kRefPicture);
    EXPECT_EQ(ref->ref_picture, old);
    EXPECT_EQ(doc->floating_picture, ref);
    // Pixel for pixel the layer it was.
    for (int y = 4; y < 9; ++y)
        for (int x = 3; x < 11; ++x) EXPECT_EQ(At(ref, x, y), At(old, x, y)) << x << "," << y;
    EXPECT_EQ(ref->mask, mask);
    EXPECT_EQ(old->mask, nullptr);
    EXPECT_FALSE(floater_to_reference());  // already a reference layer

    undo(false);
    EXPECT_EQ(Top(), old);
    EXPECT_EQ(old->mask, mask);
    EXPECT_EQ(ref->mask, nullptr);
    redo();
    EXPECT_EQ(Top(), ref);
    EXPECT_EQ(ref->mask, mask);

    // Doubled, then committed: an ordinary layer rendered interpolated, undone back to the
    // reference layer.
    ref->ref_transform.v[kRefForwardsXX] = ref->ref_transform.v[kRefForwardsYY] = 2 * kOne;
    compute_backwards(ref->ref_transform);
    redo_reference(ref);
    ASSERT_TRUE(reference_to_floater(ref));
    layer* done = Top();
    ASSERT_NE(done, ref);
    EXPECT_EQ(done->ref_kind, kRefNone);
    EXPECT_EQ(done->bounds.right - done->bounds.left, 16);
    EXPECT_EQ(ref_render_quality(*ref), kRenderNearest);
    EXPECT_EQ(At(done, 3, 4), At(old, 3, 4));
    EXPECT_FALSE(reference_to_floater(done));
    EXPECT_EQ(done->mask, mask);
    EXPECT_EQ(ref->mask, nullptr);
    undo(false);
    EXPECT_EQ(Top(), ref);
    EXPECT_EQ(ref->ref_kind, kRefPicture);
    EXPECT_EQ(ref->mask, mask);
    EXPECT_EQ(done->mask, nullptr);
    redo();
    EXPECT_EQ(done->mask, mask);
}

TEST_F(FreeTransform, LayersAndUndoStepsGoInAnyOrder) {
    for (int order = 0; order < 3; ++order) {
        if (!doc) SetUp();
        ASSERT_TRUE(floater_to_reference());
        if (order == 1) undo(false);
        if (order == 2) {
            undo(false);
            redo();
        }
        // The undo steps go first (order 0), or with the document, the mask freed once.
        if (order == 0) dispose_undo_queue(&doc->undo_queue);
        dispose_picture(doc);
        doc = nullptr;
        canvas::main_buffer = nullptr;
        DocumentTest::TearDown();
    }
    DocumentTest::SetUp();
}

// Wet paint on the layer is dried first, the user asked: declining leaves the layer as it was,
// with nothing to undo.
bool gDryAnswer = false;
layer* gDried = nullptr;

TEST_F(FreeTransform, WetPaintIsDriedFirstOrNothingHappens) {
    PlaceServices s{};
    s.dry_wet_paint = [](layer* l) {
        gDried = l;
        return gDryAnswer;
    };
    install_place_services(&s);
    for (bool answer : {false, true}) {
        SCOPED_TRACE(answer);
        gDryAnswer = answer;
        gDried = nullptr;
        EXPECT_EQ(floater_to_reference(), answer);
        EXPECT_EQ(gDried, old);
        EXPECT_EQ(Top() != old, answer);
        EXPECT_EQ(newest_entry(&doc->undo_queue) != nullptr, answer);
    }
    install_place_services(nullptr);
}

}  // namespace
