#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "document/layers/Cruiser.h"
#include "editing/shapes/ShapePoints.h"
#include "editing/shapes/raster/ShapeRenderers.h"
#include "editing/shapes/raster/COutline.h"
#include "editing/text/DTOutline.h"
#include "editing/text/DTRenderers.h"
#include "editing/text/DTShape.h"
#include "editing/shapes/RenderPng.h"
#include "tests/support/platform/ScreenTesting.h"

namespace {

constexpr UInt32 kCurve = 0x00010000;

// A closed polygon: every segment a cubic with its handles on its ends, as outlines are built.
DTShape* Polygon(const std::vector<std::pair<float, float>>& at, bool close = true) {
    auto* s = new DTShape;
    s->Init();
    const short n = short(at.size());
    EXPECT_TRUE(s->AllocatePoints(n));
    for (short i = 0; i < n; ++i) {
        const Vector2D p(at[i].first, at[i].second);
        const Vector2D q(at[(i + 1) % n].first, at[(i + 1) % n].second);
        s->points[i] = TShapePoint{kCurve, p, p, q};
    }
    s->points[n] = s->points[0];
    s->count = n;
    if (close) s->flags &= ~UInt32(kDTShapeOpen);
    s->ComputeBounds();
    return s;
}

std::vector<std::pair<float, float>> Square(float x0, float y0, float x1, float y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};  // clockwise on a y-down picture
}

// A square ring with an island in its hole, oriented.
DTShape* RingWithIsland() {
    DTShape* s = Polygon(Square(4.5f, 4.5f, 35.5f, 35.5f));
    DTShape* hole = Polygon(Square(12, 12, 28, 28));
    hole->children.AddElem(Polygon(Square(17, 17, 23, 23)));
    s->children.AddElem(hole);
    EXPECT_TRUE(s->Orient(0));
    s->ComputeBounds();
    s->fillColor.Put(0x00C02010);
    return s;
}

// Rotates a quarter turn about the base point.
class QuarterTurn : public DTPlacementMapping {
public:
    void MapPoint(const Vector2D& in, const Vector2D& base, Vector2D& out) const override {
        out = Vector2D(base.x - (in.y - base.y), base.y + (in.x - base.x));
    }
};
// Bends horizontal lines into arcs.
class Bend : public DTPlacementMapping {
public:
    void MapPoint(const Vector2D& in, const Vector2D&, Vector2D& out) const override {
        out = Vector2D(in.x, in.y + 0.02f * (in.x - 20) * (in.x - 20));
    }
};

class CountingConverter : public CScanConverterBase {
public:
    bool StartRender(bool, long, long) override { return true; }
    bool AddEdge(long, long, long, long) override { return ++edges, true; }
    bool AddEdge(float, float, float, float) override { return ++edges, true; }
    bool Render(void*, ScanSpanProc) override { return true; }
    long edges = 0;
};

CScanConverter& Converter() {
    static CScanConverter* c = CScanConverter::Create();
    return *c;
}

struct Canvas {
    explicit Canvas(long side = 40) : whole(0, 0, SInt32(side), SInt32(side)), picture(&whole) {
        CPixel white;
        white.Put(0x00FFFFFF);
        picture.Fill(white);
        identity.InitIdent();
    }
    UInt32 At(long x, long y) const { return picture.RowPointer(short(y))[x].Get(); }
    CRect whole;
    CPicture picture;
    DTAffine2D identity;
};

void Save(const std::string& name, const CPicture& p) { SaveRender(name, p); }

TEST(FloatShape, TheFlattenerSplitsCurvesAndGivesChordsForStraightOrBrokenOnes) {
    ASSERT_TRUE(MakeSharedDTBezierEvaluator());
    short n;
    Vector2D* pts;
    const Vector2D p0(0, 0), p3(30, 0);
    dtbez->Evaluate(p0, p0, p3, p3, 0.25f);
    dtbez->GetBezier(&n, &pts);
    EXPECT_EQ(n, 2);
    dtbez->Evaluate(p0, p0, Vector2D(20, 20), p3, 0.25f);
    dtbez->GetBezier(&n, &pts);
    EXPECT_GE(n, 5);
    EXPECT_LE(n, 1 + 512);
    EXPECT_EQ(pts[n - 1], p3);
    // Points that are no number never reach the subdivision.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    dtbez->Evaluate(p0, Vector2D(nan, 3), Vector2D(20, 20), p3, 0.25f);
    dtbez->GetBezier(&n, &pts);
    EXPECT_EQ(n, 2);
    // Coinciding ends split as deep as the stack allows, and no deeper.
    dtbez->Evaluate(p0, Vector2D(10, 10), Vector2D(-10, 10), p0, 0.25f);
    dtbez->GetBezier(&n, &pts);
    EXPECT_LE(n, 1 + 512);
    EXPECT_GT(n, 5);
}

TEST(FloatShape, InsideTestsFollowHolesIslandsAndThePlacement) {
    DTShape* s = RingWithIsland();
    for (auto [x, y, inside] : {std::tuple{6.f, 6.f, 1},
                                {14.f, 20.f, 0},
                                {20.f, 20.f, 1},
                                {2.f, 20.f, 0},
                                {36.f, 36.f, 0}})
        EXPECT_EQ(s->PtInside(Vector2D(x, y)), inside) << x << "," << y;
    EXPECT_EQ(s->IsReversed(), 0);
    EXPECT_EQ(s->children[0]->IsReversed(), 1);
    EXPECT_EQ(s->children[0]->children[0]->IsReversed(), 0);

    // Placed a quarter turn about (20, 20) and moved 100 right: the tested point is mapped space.
    QuarterTurn turn;
    const DTFullTransform t(&turn, Vector2D(100, 0), Vector2D(20, 20));
    EXPECT_EQ(s->PtInsideTransformed(Vector2D(120, 20), &t), 1);
    EXPECT_EQ(s->PtInsideTransformed(Vector2D(120, 26), &t), 0);
    EXPECT_EQ(s->PtInsideTransformed(Vector2D(20, 20), &t), 0);
    delete s;
}

TEST(FloatShape, OrientationReversalBoundsAndTranslation) {
    // Counter-clockwise on screen, with a hole that runs the same way.
    DTShape* s = Polygon({{0, 0}, {0, 10}, {10, 10}, {10, 0}});
    s->children.AddElem(Polygon({{2, 2}, {2, 4}, {4, 4}, {4, 2}}));
    EXPECT_EQ(s->BoundaryOrientation(), 1);
    EXPECT_TRUE(s->Orient(0));
    EXPECT_EQ(s->BoundaryOrientation(), 0);
    EXPECT_EQ(s->children[0]->BoundaryOrientation(), 1);
    EXPECT_EQ(s->points[s->count].anchor, s->points[0].anchor);

    DTShape* open = Polygon({{0, 0}, {0, 10}, {10, 10}}, false);
    const TShapePoint before = open->points[1];
    EXPECT_TRUE(open->Orient(0));
    EXPECT_EQ(open->points[1].anchor, before.anchor);

    // Stroked 4 wide with round joins: 2 on every side; open with square caps: 3.
    s->flags |= kDTShapeStroked;
    s->strokeWidth = 4;
    s->capJoin = 0x10;
    EXPECT_TRUE(s->ComputeBounds());
    EXPECT_FLOAT_EQ(s->bounds.left, -2);
    EXPECT_FLOAT_EQ(s->bounds.bottom, 12);
    open->flags |= kDTShapeStroked;
    open->strokeWidth = 4;
    open->capJoin = 0x12;
    EXPECT_TRUE(open->ComputeBounds());
    EXPECT_FLOAT_EQ(open->bounds.left, -3);
    // Null bounds stay null; the points and the closing copy move.
    s->bounds.Nullify();
    const Vector2D first = s->points[0].anchor + Vector2D(5, -1);
    const float childX = s->children[0]->points[0].anchor.x + 5;
    EXPECT_TRUE(s->Translate(Vector2D(5, -1)));
    EXPECT_TRUE(s->bounds.Null());
    EXPECT_EQ(s->points[0].anchor, first);
    EXPECT_EQ(s->points[s->count].anchor, first);
    EXPECT_EQ(s->children[0]->points[0].anchor.x, childX);
    delete s;
    delete open;
}

TEST(FloatShape, ConversionMakesAShapeLayerThroughThePlacement) {
    DTShape* s = Polygon(Square(0, 0, 10, 10));
    s->children.AddElem(Polygon(Square(2, 2, 4, 4)));
    s->children.AddElem(Polygon(Square(6, 6, 8, 8)));
    s->fillOpacity = 1.0f;
    s->strokeOpacity = 0.5f;
    s->strokeWidth = 2.5f;
    s->fillColor.Put(0x00123456);
    s->flags |= 0x00300000;  // a fill method carried along
    QuarterTurn turn;
    const DTFullTransform t(&turn, Vector2D(100, 0), Vector2D(0, 0));
    shape* layer = s->ConvertToShape(nullptr, t);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->kind, kCruiserShape);
    EXPECT_EQ(layer->nest_level, 2);
    EXPECT_EQ(layer->shape_kind, kShapeFromText);
    EXPECT_EQ(layer->fill_opacity, 65535);
    EXPECT_EQ(layer->stroke_opacity, 32768);
    EXPECT_EQ(layer->stroke_width, 163840);
    EXPECT_EQ(layer->fill_color, 0x00123456u);
    EXPECT_EQ(layer->flags & 0x00300000u, 0x00300000u);
    ASSERT_EQ(layer->count, 4);
    const control_point* cp = shape_points(layer);
    // (10, 0) turned about the origin is (0, 10), then moved 100 right.
    EXPECT_EQ(cp[1].anchor.x, 100 << 16);
    EXPECT_EQ(cp[1].anchor.y, 10 << 16);
    EXPECT_EQ(cp[4].anchor.x, cp[0].anchor.x);
    EXPECT_EQ(layer->fixed_bounds.min_x, 90 << 16);
    // The placement's quarter turn leaves the outline clockwise; the children run against it.
    EXPECT_EQ(shape_orientation(layer), 0);
    EXPECT_EQ(shape_orientation(member_shape(layer->members.next)), 1);
    // The children stand in reverse order: B before A.
    queue* first = layer->members.next;
    ASSERT_NE(first, &layer->members);
    EXPECT_EQ(shape_points(member_shape(first))[0].anchor.y, 6 << 16);
    EXPECT_EQ(shape_points(member_shape(first->next))[0].anchor.y, 2 << 16);
    dispose_cruiser(layer);
    delete s;
}

TEST(FloatRenderers, AShapeDrawsAsTheFixedPointRendererDrawsIt) {
    DTShape* s = RingWithIsland();
    Canvas ours, theirs;
    ASSERT_TRUE(DTRenderShapeIntoPicture(&Converter(), s, 0, nullptr, &ours.identity, &ours.picture,
                                         &ours.whole, false, false));
    // The same ring as fixed-point contours.
    auto fixed = [](const DTShape* d) {
        auto* c = new CShape;
        c->AddStart();
        for (short i = 0; i < d->count; ++i) {
            const CFixedPoint2 p(long(d->points[i].anchor.x * 65536),
                                 long(d->points[i].anchor.y * 65536));
            i == 0 ? c->AddMoveTo(p) : c->AddLineTo(p);
        }
        c->AddEnd();
        return c;
    };
    CShape* ring = fixed(s);
    CShape* hole = fixed(s->children[0]);
    hole->children.PushBack(fixed(s->children[0]->children[0]));
    ring->children.PushBack(hole);
    ring->Orient(0);
    ring->ComputeBounds();
    ring->fillColor = s->fillColor;
    CAffine2D id;
    id.SetIdentity();
    MakeSharedBezierEvaluator();
    RenderShapeIntoPicture(&Converter(), ring, 0, &id, &theirs.picture, &theirs.whole);
    for (long y = 0; y < 40; ++y)
        for (long x = 0; x < 40; ++x) ASSERT_EQ(ours.At(x, y), theirs.At(x, y)) << x << "," << y;
    EXPECT_EQ(ours.At(20, 20) & 0xFFFFFF, 0xC02010u);
    EXPECT_EQ(ours.At(14, 20) & 0xFFFFFF, 0xFFFFFFu);
    Save("float-ring", ours.picture);

    // Turned about its centre by the placement, then scaled by the transform.
    QuarterTurn turn;
    const DTFullTransform t(&turn, Vector2D(0, 0), Vector2D(20, 20));
    Canvas turned(80);
    DTAffine2D twice;
    twice.Init(2.0f, 0.0f, 0.0f, 2.0f, 0.0f, 0.0f);
    ASSERT_TRUE(DTRenderShapeIntoPicture(&Converter(), s, 0, &t, &twice, &turned.picture,
                                         &turned.whole, false, false));
    EXPECT_EQ(turned.At(40, 40) & 0xFFFFFF, 0xC02010u);
    EXPECT_EQ(turned.At(12, 40) & 0xFFFFFF, 0xC02010u);
    EXPECT_EQ(turned.At(28, 40) & 0xFFFFFF, 0xFFFFFFu);
    Save("float-ring-turned", turned.picture);

    // A float opacity of exactly 0 draws nothing, and succeeds.
    Canvas none;
    s->fillOpacity = 0;
    EXPECT_TRUE(DTRenderShapeIntoPicture(&Converter(), s, 0, nullptr, &none.identity, &none.picture,
                                         &none.whole, false, false));
    EXPECT_EQ(none.At(20, 20), 0x00FFFFFFu);
    delete s;
    delete ring;
}

TEST(FloatRenderers, LayerSpecialMaskAndInsideShadowModes) {
    DTShape* s = RingWithIsland();
    // Layer mode writes 255 minus the coverage into alpha and keeps the colours.
    Canvas layer;
    ASSERT_TRUE(DTRenderShapeIntoPicture(&Converter(), s, 0, nullptr, &layer.identity,
                                         &layer.picture, &layer.whole, true, false));
    EXPECT_EQ(layer.At(6, 6), 0x00FFFFFFu);
    EXPECT_EQ(layer.At(4, 10) >> 24, 127u) << "half a pixel covered";
    EXPECT_EQ(layer.At(2, 2), 0x00FFFFFFu);
    // Special mode without layer mode draws as plain.
    Canvas plain, special;
    DTRenderShapeIntoPicture(&Converter(), s, 0, nullptr, &plain.identity, &plain.picture,
                             &plain.whole, false, false);
    DTRenderShapeIntoPicture(&Converter(), s, 0, nullptr, &special.identity, &special.picture,
                             &special.whole, false, true);
    for (long y = 0; y < 40; ++y)
        for (long x = 0; x < 40; ++x) ASSERT_EQ(plain.At(x, y), special.At(x, y));

    // A mask gets full coverage whatever the opacities, which are given back.
    s->fillOpacity = 0.3f;
    s->strokeOpacity = 0.6f;
    CRect whole(0, 0, 40, 40);
    CMask8 mask(&whole);
    mask.Fill(0);
    ASSERT_TRUE(DTRenderShapeIntoMask(&Converter(), s, nullptr, &plain.identity, &mask, &whole));
    EXPECT_EQ(mask.RowPointer(6)[6], 255);
    EXPECT_EQ(mask.RowPointer(20)[14], 0);
    EXPECT_FLOAT_EQ(s->fillOpacity, 0.3f);
    EXPECT_FLOAT_EQ(s->strokeOpacity, 0.6f);

    // Inside shadow without a mask: every covered pixel is the fill overlaid with the shadow.
    s->fillOpacity = 1.0f;
    Canvas shadow;
    CPixel black;
    black.Put(0);
    ASSERT_TRUE(DTRenderInsideShadowShapeIntoPicture(&Converter(), s, 0, nullptr, &shadow.identity,
                                                     &shadow.picture, &shadow.whole, nullptr,
                                                     nullptr, black, 0.5f, 0));
    const UInt32 v = shadow.At(6, 6) & 0xFFFFFF;
    EXPECT_NEAR(int(v >> 16), 0xC0 / 2, 2);
    EXPECT_NEAR(int((v >> 8) & 0xFF), 0x20 / 2, 2);
    EXPECT_EQ(shadow.At(14, 20) & 0xFFFFFF, 0xFFFFFFu);
    Save("float-ring-inside-shadow", shadow.picture);
    delete s;
}

// With a coverage cache every renderer draws the pixels it draws without one, the first time
// (converted) and again (replayed), under each placement and view; a view nudged by a fraction
// of a pixel is a render of its own. A shape whose edges fail fails through the cache too.
TEST(FloatRenderers, ACacheOfCoverageDrawsTheSamePixelsAsTheConverter) {
    DTShape* s = RingWithIsland();
    QuarterTurn turn;
    Bend bend;
    const DTFullTransform turned(&turn, Vector2D(0, 0), Vector2D(20, 20)),
        bent(&bend, Vector2D(0.25f, 0), Vector2D(0, 0));
    DTAffine2D id, scaled, nudged;
    id.InitIdent();
    scaled.Init(1.37f, 0.1f, -0.2f, 1.21f, 3.3f, 0.6f);
    nudged.Init(1.37f, 0.1f, -0.2f, 1.21f, 3.55f, 0.6f);
    CCoverageCache cache;
    CPixel black;
    black.Put(0);
    // 0 plain, 1 layer, 2 layer and special, 3 mask, 4 inside shadow.
    auto draw = [&](int mode, const DTFullTransform* full, const DTAffine2D& view,
                    CCoverageCache* c) {
        Canvas out(64);
        if (mode == 3) {
            CMask8 mask(&out.whole);
            mask.Fill(0);
            EXPECT_TRUE(DTRenderShapeIntoMask(&Converter(), s, full, &view, &mask, &out.whole, c));
            for (long y = 0; y < 64; ++y)
                for (long x = 0; x < 64; ++x)
                    out.picture.RowPointer(short(y))[x].Put(mask.RowPointer(short(y))[x]);
        } else if (mode == 4) {
            EXPECT_TRUE(DTRenderInsideShadowShapeIntoPicture(&Converter(), s, 0, full, &view,
                                                             &out.picture, &out.whole, nullptr,
                                                             nullptr, black, 0.5f, 0, c));
        } else {
            EXPECT_TRUE(DTRenderShapeIntoPicture(&Converter(), s, 0, full, &view, &out.picture,
                                                 &out.whole, mode >= 1, mode == 2, c));
        }
        std::vector<UInt32> px;
        for (long y = 0; y < 64; ++y)
            for (long x = 0; x < 64; ++x) px.push_back(out.At(x, y));
        return px;
    };
    size_t kept = 0;
    for (int mode = 0; mode < 5; ++mode)
        for (const DTFullTransform* full : {static_cast<const DTFullTransform*>(nullptr),
                                            &turned, &bent})
            for (const DTAffine2D* view : {&id, &scaled, &nudged}) {
                const std::vector<UInt32> want = draw(mode, full, *view, nullptr);
                EXPECT_EQ(draw(mode, full, *view, &cache), want) << "mode " << mode;
                EXPECT_EQ(draw(mode, full, *view, &cache), want) << "mode " << mode << " again";
                // The modes share the coverage of a placement and view.
                if (mode == 0) ++kept;
                EXPECT_EQ(cache.KeptRenders(), kept);
            }
    EXPECT_EQ(kept, 9u);
    delete s;

    Canvas c;
    DTShape* high = Polygon({{10, -20}, {30, 20}, {30, -20}}, false);
    for (int i = 0; i < 2; ++i)
        EXPECT_FALSE(DTRenderShapeIntoPicture(&Converter(), high, 0, nullptr, &c.identity,
                                              &c.picture, &c.whole, false, false, &cache));
    delete high;
}

TEST(FloatRenderers, EdgesOfOpenShapesAndBentSides) {
    // An open shape whose closing edge lies wholly above the area fails.
    Canvas c;
    DTShape* high = Polygon({{10, -20}, {30, 20}, {30, -20}}, false);
    EXPECT_FALSE(DTRenderShapeIntoPicture(&Converter(), high, 0, nullptr, &c.identity, &c.picture,
                                          &c.whole, false, false));
    delete high;

    // One edge per side under an affine placement; a bending one halves, and stops halving.
    CountingConverter count;
    DTAffine2D id;
    id.InitIdent();
    QuarterTurn turn;
    const DTFullTransform straight(&turn, Vector2D(0, 0), Vector2D(0, 0));
    AddTransformedLine(&count, Vector2D(0, 0), Vector2D(40, 0), &straight, &id);
    EXPECT_EQ(count.edges, 1);
    Bend bend;
    const DTFullTransform bent(&bend, Vector2D(0, 0), Vector2D(0, 0));
    count.edges = 0;
    AddTransformedLine(&count, Vector2D(0, 0), Vector2D(40, 0), &bent, &id);
    EXPECT_GT(count.edges, 4);
    EXPECT_LT(count.edges, 64);

    // The caret's quadrilateral and a text box's frame.
    Canvas quad;
    CPixel ink;
    ink.Put(0x00000080);
    const Vector2D p0(5, 5), p1(15, 5), p2(15, 35), p3(5, 35);
    DTBounds box{5, 5, 15, 35};
    DTRenderQuadrilateralIntoPicture(&Converter(), &box, &p0, &p1, &p2, &p3, ink, 1.0f, 0,
                                     &quad.identity, &quad.picture, &quad.whole);
    EXPECT_EQ(quad.At(10, 20) & 0xFFFFFF, 0x80u);
    EXPECT_EQ(quad.At(20, 20) & 0xFFFFFF, 0xFFFFFFu);
    DTBounds frame{20, 5, 38, 35};
    DTRenderHollowRectIntoPicture(&Converter(), &frame, nullptr, 2, 2, ink, 1.0f, 0, &quad.identity,
                                  &quad.picture, &quad.whole);
    EXPECT_EQ(quad.At(21, 20) & 0xFFFFFF, 0x80u);
    EXPECT_EQ(quad.At(29, 6) & 0xFFFFFF, 0x80u);
    EXPECT_EQ(quad.At(29, 20) & 0xFFFFFF, 0xFFFFFFu);
    const DTFullTransform bentFrame(&bend, Vector2D(0, 0), Vector2D(0, 0));
    DTBounds bar{2, 0, 38, 3};
    const Vector2D b0(2, 0), b1(38, 0), b2(38, 3), b3(2, 3);
    DTBounds mapped;
    bentFrame.TransformBounds(bar, mapped);
    DTRenderTransformedQuadrilateralIntoPicture(&Converter(), &bar, &b0, &b1, &b2, &b3, ink, 1.0f,
                                                0, &bentFrame, &quad.identity, &quad.picture,
                                                &quad.whole);
    Save("float-quadrilaterals", quad.picture);
}

TEST(FloatOutline, ArcsHaveTheirSegmentCounts) {
    for (auto [width, n] : {std::pair<float, short>{2, 8}, {20, 28}, {200, 88}, {1000, 100}, {0, 8}})
        EXPECT_EQ(DTOutline::ArcSegments(width / 2), n) << width;
}

// Black coverage over white of the outline's edges, through the one scan converter.
void StrokeSpan(void* context, long row, long x, long count, Fixed* coverage) {
    auto* p = static_cast<CPicture*>(context);
    for (long i = 0; i < count; ++i) {
        const long c = std::clamp<long>(coverage[i], 0, 65536);
        p->RowPointer(short(row))[x + i].Put(UInt32(255 - ((c * 255 + 32768) >> 16)) * 0x010101u);
    }
}

// The stroke of a closed polygon with miter and bevelled corners, and of open ones with round or
// bevelled joins and round or square caps, as the fixed-point outliner strokes them: within a
// level or two of 255 where the two number systems round apart; on round joins and caps the float
// outliner cuts its arcs into more chords (15 for a whole turn of radius 3 against 10), which
// moves their edges by up to a tenth of a pixel.
TEST(FloatOutline, StrokesMatchTheFixedPointOutliner) {
    MakeSharedBezierEvaluator();
    ASSERT_TRUE(MakeSharedDTBezierEvaluator());
    struct Case {
        std::vector<std::pair<float, float>> at;
        bool open;
        UInt8 capJoin;
        float width, miter;
        const char* name;
        int tolerance;
    };
    const Case cases[] = {
        {{{8, 8}, {50, 10}, {30, 26}, {52, 52}, {10, 48}}, false, 0x00, 4, 3, "float-stroke-miter", 2},
        {{{8, 30}, {20, 8}, {34, 50}, {52, 12}}, true, 0x11, 6, 4, "float-stroke-round", 32},
        {{{8, 30}, {24, 10}, {40, 46}, {54, 20}}, true, 0x22, 5, 4, "float-stroke-bevel-square", 2},
    };
    for (const Case& k : cases) {
        DTShape* s = Polygon(k.at, !k.open);
        if (k.open) s->flags |= kDTShapeOpen;
        s->capJoin = k.capJoin;
        s->strokeWidth = k.width;
        s->miterLimit = k.miter;
        Canvas ours(60), theirs(60);
        const CRect area(0, 0, 60, 60);
        ASSERT_TRUE(Converter().StartRender(true, 60, 60));
        DTOutline outline(&Converter(), dtbez, s, &ours.identity, &area);
        ASSERT_TRUE(outline.GenerateSegments());
        Converter().Render(&ours.picture, StrokeSpan);

        auto* c = new CShape;
        c->AddStart();
        for (short i = 0; i < s->count; ++i) {
            const CFixedPoint2 p(long(s->points[i].anchor.x * 65536), long(s->points[i].anchor.y * 65536));
            i == 0 ? c->AddMoveTo(p) : c->AddLineTo(p);
        }
        c->AddEnd();
        if (k.open) {
            c->flags |= kCShapeOpen;
            c->points[c->count - 1].flags &= ~0x000F0000u;  // no segment back to the start
        }
        c->flags |= kCShapeStroked;
        c->capJoin = k.capJoin;
        c->strokeWidth = Fixed(k.width * 65536);
        c->miterLimit = Fixed(k.miter * 65536);
        c->strokeColor.Put(0);
        c->strokeOpacity = 0x10000;
        c->ComputeBounds();
        CAffine2D id;
        id.SetIdentity();
        RenderStrokedShapeIntoPicture(&Converter(), c, 0, &id, &theirs.picture, &theirs.whole);
        long inked = 0, worst = 0, sum = 0;
        for (long y = 0; y < 60; ++y)
            for (long x = 0; x < 60; ++x) {
                const int a = int(ours.At(x, y) & 0xFF), b = int(theirs.At(x, y) & 0xFF);
                worst = std::max<long>(worst, std::abs(a - b));
                sum += std::abs(a - b);
                inked += a < 128;
            }
        EXPECT_LE(worst, k.tolerance) << k.name;
        EXPECT_LT(sum, 60 * 60 / 4) << k.name;
        EXPECT_GT(inked, 100) << k.name;
        Save(k.name, ours.picture);
        Save(std::string(k.name) + "-fixed", theirs.picture);
        delete c;
        delete s;
    }
}

// Only the own outline, nothing for one point, and the first refused edge ends the outline.
TEST(FloatOutline, ChildrenOnePointAndRefusedEdges) {
    ASSERT_TRUE(MakeSharedDTBezierEvaluator());
    DTAffine2D id;
    id.InitIdent();
    const CRect area(0, 0, 40, 40);
    CountingConverter counting;
    DTShape* ring = RingWithIsland();
    DTShape* alone = Polygon(Square(4.5f, 4.5f, 35.5f, 35.5f));
    alone->Orient(0);
    CountingConverter single;
    EXPECT_TRUE(DTOutline(&counting, dtbez, ring, &id, &area).GenerateSegments());
    EXPECT_TRUE(DTOutline(&single, dtbez, alone, &id, &area).GenerateSegments());
    EXPECT_EQ(counting.edges, single.edges);
    EXPECT_GT(single.edges, 0);

    DTShape* dot = Polygon({{5, 5}}, false);
    dot->flags |= kDTShapeOpen;
    CountingConverter none;
    EXPECT_TRUE(DTOutline(&none, dtbez, dot, &id, &area).GenerateSegments());
    EXPECT_EQ(none.edges, 0);

    // Part of the outline above the area: the real converter refuses that edge.
    DTShape* high = Polygon(Square(5, -30, 30, 20));
    high->strokeWidth = 2;
    ASSERT_TRUE(Converter().StartRender(true, 40, 40));
    EXPECT_FALSE(DTOutline(&Converter(), dtbez, high, &id, &area).GenerateSegments());
    Converter().Render(nullptr, [](void*, long, long, long, Fixed*) {});
    for (DTShape* s : {ring, alone, dot, high}) delete s;
}

}  // namespace
