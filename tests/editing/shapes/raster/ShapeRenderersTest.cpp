/*
 * Draws small shapes into 40 by 40 pixel targets and compares chosen pixels with values worked out
 * from the geometry. A test that renders takes fresh white pictures and an empty mask from
 * Targets, passes them with a shape, a transform and a clip to a renderer, and then reads pixels
 * back. The scan converter is the one thing shared between tests, so each render must leave it
 * usable for the next. Save also writes many of the results as PNG files, whose content is not
 * compared; the pixel checks alone decide whether the drawing is right. The last test skips shapes
 * and feeds coverage straight to the mask compositing functions.
 */
#include "editing/shapes/raster/ShapeRenderers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "editing/shapes/RenderPng.h"
#include "tests/support/platform/ScreenTesting.h"

namespace {

// Fixed values here are 16.16, so 65536 is one whole pixel, or full opacity where an opacity is
// expected, and 0x8000 is a half of either.
constexpr Fixed kOne = 65536;
constexpr long kSide = 40;

CFixedPoint2 Px(double x, double y) { return CFixedPoint2(long(x * kOne), long(y * kOne)); }

// The value is laid out as 0x00RRGGBB: 0x00C02010 reads back with a red of 0xC0.
CPixel Colour(UInt32 v) {
    CPixel p;
    p.Put(v);
    return p;
}

// The first point also goes in through AddLineTo, with no AddMoveTo before it. With close false
// the last point is not joined to the first, which the stroke test needs so that the line has two
// ends to cap. The caller owns the shape.
CShape* Polygon(const std::vector<std::pair<double, double>>& at, bool close = true) {
    auto* s = new CShape;
    s->AddStart();
    for (auto [x, y] : at) s->AddLineTo(Px(x, y));
    if (close) s->ClosePath();
    s->ComputeBounds();
    return s;
}

// A square from (4.5, 4.5) to (30.5, 30.5) with a square hole from 12 to 22, oriented.
CShape* Ring() {
    // The outline and its hole are built in the same turning direction. Orient(0) then gives the
    // hole the opposite one, so the windings cancel inside it and it stays open under the nonzero
    // rule. The half-pixel corners give edge pixels of partial coverage. Deleting the ring deletes
    // the hole with it.
    CShape* s = Polygon({{4.5, 4.5}, {30.5, 4.5}, {30.5, 30.5}, {4.5, 30.5}});
    s->children.PushBack(Polygon({{12, 12}, {22, 12}, {22, 22}, {12, 22}}));
    s->Orient(0);
    s->ComputeBounds();
    s->fillColor = Colour(0x00C02010);
    return s;
}

// The order of the members matters: the pictures and the mask are constructed from the address of
// whole, which must be initialised before them. White is 0x7FFF in the 16-bit picture, five set
// bits for each channel, so an untouched channel reads 0x1F there.
struct Targets {
    CRect whole{0, 0, kSide, kSide};
    CPicture picture{&whole};
    CPicture16 picture16{&whole};
    CMask8 mask{&whole};
    CAffine2D identity;
    Targets() {
        picture.Fill(Colour(0x00FFFFFF));
        Pixel16 white;
        white.Put(0x7FFF);
        picture16.Fill(white);
        mask.Fill(0);
        identity.SetIdentity();
    }
};

// Created on the first call and kept until the process ends, so nobody deletes it.
CScanConverter& Converter() {
    static CScanConverter* c = CScanConverter::Create();
    return *c;
}

// Writes what a test drew for a person to look at.
void Save(const std::string& name, int w, int h, UInt32 (*at)(const void*, int, int),
          const void* target) {
    // The pixel reader is a plain function pointer, so the lambdas passed in cannot capture, and
    // the target travels as an untyped pointer that each lambda casts back to its own type. Pixels
    // are appended row by row from the top.
    ScreenPixels out;
    out.width = w;
    out.height = h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) out.pixels.push_back(at(target, x, y));
    EXPECT_TRUE(WritePixelsPNG(out, RenderFolder() + "/" + name + ".png"));
}
void Save(const std::string& name, const CPicture& p) {
    Save(name, int(p.Width()), int(p.Height()),
         [](const void* t, int x, int y) {
             return static_cast<const CPicture*>(t)->RowPointer(short(y))[x].Get() & 0xFFFFFF;
         },
         &p);
}
void Save(const std::string& name, const CPicture16& p) {
    Save(name, int(p.Width()), int(p.Height()),
         [](const void* t, int x, int y) {
             // Five-bit channels move to the top of their bytes with the low three bits left zero,
             // so white, 0x1F, is saved as 0xF8 and looks slightly grey.
             const Pixel16 v = static_cast<const CPicture16*>(t)->RowPointer(short(y))[x];
             return UInt32(v.Red() << 19 | v.Green() << 11 | v.Blue() << 3);
         },
         &p);
}
void Save(const std::string& name, const CMask8& m) {
    Save(name, int(m.Width()), int(m.Height()),
         [](const void* t, int x, int y) {
             const UInt32 v = static_cast<const CMask8*>(t)->RowPointer(short(y))[x];
             return v << 16 | v << 8 | v;
         },
         &m);
}

UInt8 Red(const CPicture& p, int x, int y) { return p.RowPointer(short(y))[x].Red(); }

TEST(ShapeRenderers, AShapeFillsEachTargetWithItsHoleLeftOpen) {
    Targets t;
    CShape* ring = Ring();
    RenderShapeIntoPicture(&Converter(), ring, 0, &t.identity, &t.picture, &t.whole);
    EXPECT_EQ(Red(t.picture, 8, 8), 0xC0);
    EXPECT_EQ(Red(t.picture, 17, 17), 0xFF);  // the hole
    EXPECT_EQ(Red(t.picture, 2, 2), 0xFF);
    // The left edge at 4.5 covers half of pixel 4, so red lies midway between the fill and white:
    // (192 + 255) / 2 = 223.
    EXPECT_NEAR(Red(t.picture, 4, 10), (0xC0 + 0xFF) / 2, 2);  // half a pixel covered
    Save("shape-into-picture", t.picture);

    RenderShapeIntoPicture16(&Converter(), ring, 0, &t.identity, &t.picture16, &t.whole);
    EXPECT_EQ(t.picture16.RowPointer(8)[8].Red(), 0xC0 >> 3);
    EXPECT_EQ(t.picture16.RowPointer(17)[17].Red(), 0x1F);
    Save("shape-into-picture16", t.picture16);

    ring->fillOpacity = 0x8000;  // a mask is drawn at full opacity whatever the shape's
    RenderShapeIntoMask8(&Converter(), ring, &t.identity, &t.mask, &t.whole);
    EXPECT_EQ(t.mask.RowPointer(8)[8], 255);
    EXPECT_EQ(t.mask.RowPointer(17)[17], 0);
    EXPECT_NEAR(t.mask.RowPointer(10)[4], 128, 1);
    Save("shape-into-mask8", t.mask);
    delete ring;
}

TEST(ShapeRenderers, NothingIsDrawnOutsideTheClipOrForAnEmptyShape) {
    Targets t;
    CShape* ring = Ring();
    // CRect takes top, left, bottom, right, so this clip keeps columns 20 to 39. Column 8 stays
    // white although the ring covers it, and column 25 is filled.
    const CRect right(0, 20, kSide, kSide);
    RenderShapeIntoPicture(&Converter(), ring, 0, &t.identity, &t.picture, &right);
    EXPECT_EQ(Red(t.picture, 8, 8), 0xFF);
    EXPECT_EQ(Red(t.picture, 25, 8), 0xC0);
    // Moved far off, and empty.
    CAffine2D away = t.identity;
    // The shift is 20000 pixels, and its product with kOne, -1310720000, still fits in 32 bits; a
    // shift beyond 32767 pixels would not. This render and the empty shape share one picture,
    // which the loop at the end expects to be white throughout.
    away.Translate(CFixedVector2(-20000 * kOne, 0));
    CPicture blank(&t.whole);
    blank.Fill(Colour(0x00FFFFFF));
    RenderShapeIntoPicture(&Converter(), ring, 0, &away, &blank, &t.whole);
    CShape empty;
    RenderShapeIntoPicture(&Converter(), &empty, 0, &t.identity, &blank, &t.whole);
    // A clip larger than the target stays inside the target.
    const CRect huge(-100, -100, 1000, 1000);
    CAffine2D big;
    // Scales by 10 and shifts by -50, so the outline runs from 10 × 4.5 - 50 = -5 to 255 and the
    // hole starts at 10 × 12 - 50 = 70. The whole target therefore lies in the solid part of the
    // ring, and its first pixel must be full.
    big.Init(10 * kOne, 0, 0, 10 * kOne, -50 * kOne, -50 * kOne);
    RenderShapeIntoMask8(&Converter(), ring, &big, &t.mask, &huge);
    EXPECT_EQ(t.mask.RowPointer(0)[0], 255);
    for (long y = 0; y < kSide; ++y)
        for (long x = 0; x < kSide; ++x) ASSERT_EQ(Red(blank, int(x), int(y)), 0xFF);
    delete ring;
}

TEST(ShapeRenderers, AnOpenOutlineFillsLikeTheClosedOne) {
    Targets open, closed;
    CShape* a = Polygon({{2, 2}, {30, 2}, {2, 30}}, false);
    CShape* b = Polygon({{2, 2}, {30, 2}, {2, 30}}, true);
    a->flags |= kCShapeOpen;
    RenderShapeIntoMask8(&Converter(), a, &open.identity, &open.mask, &open.whole);
    RenderShapeIntoMask8(&Converter(), b, &closed.identity, &closed.mask, &closed.whole);
    for (long y = 0; y < kSide; ++y)
        for (long x = 0; x < kSide; ++x)
            ASSERT_EQ(open.mask.RowPointer(short(y))[x], closed.mask.RowPointer(short(y))[x]);
    // Two blank masks would also be equal, so this shows that something was drawn.
    EXPECT_EQ(open.mask.RowPointer(5)[5], 255);
    delete a;
    delete b;
}

TEST(ShapeRenderers, StrokesOfEachCapAndJoinAreFilled) {
    // The low four bits of capJoin choose the cap and the high four the join: 0x22 is a square cap
    // with a bevel join.
    const struct {
        const char* name;
        UInt8 capJoin;
    } kinds[] = {{"butt-miter", 0x00}, {"round-round", 0x11}, {"square-bevel", 0x22}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.name);
        Targets t;
        CShape* s = Polygon({{6, 30}, {20, 8}, {34, 30}}, false);
        s->flags |= kCShapeStroked | kCShapeOpen;
        s->strokeWidth = 6 * kOne;
        s->capJoin = k.capJoin;
        // At this apex the miter is about 1.9 times the stroke width, so a limit of 4 admits it.
        // Its tip lies some 5.6 pixels above the anchor at y 8, near 2.4, and so reaches row 3,
        // while a round join of radius 3 stops at y 5.
        s->miterLimit = 4 * kOne;
        s->strokeColor = Colour(0x00102080);
        s->ComputeBounds();
        RenderStrokedShapeIntoPicture(&Converter(), s, 0, &t.identity, &t.picture, &t.whole);
        RenderStrokedShapeIntoPicture16(&Converter(), s, 0, &t.identity, &t.picture16, &t.whole);
        EXPECT_EQ(Red(t.picture, 13, 19), 0x10);   // on the first leg
        EXPECT_EQ(Red(t.picture, 20, 25), 0xFF);   // inside the corner, off the stroke
        EXPECT_EQ(t.picture16.RowPointer(19)[27].Red(), 0x10 >> 3);
        // Past the first anchor only the square cap reaches; only the miter above the apex.
        EXPECT_EQ(Red(t.picture, 6, 33) != 0xFF, k.capJoin == 0x22);
        EXPECT_EQ(Red(t.picture, 20, 3) != 0xFF, k.capJoin == 0x00);
        Save(std::string("stroke-") + k.name, t.picture);
        Save(std::string("stroke16-") + k.name, t.picture16);
        delete s;
    }
}

TEST(ShapeRenderers, OvalsRectanglesAndQuadrilaterals) {
    Targets t;
    // CBounds takes left, top, right, bottom, with x first, unlike CRect.
    const CBounds box{Px(4, 4).x, Px(4, 4).y, Px(36, 20).x, Px(36, 20).y};
    RenderOvalIntoPicture(&Converter(), &box, Colour(0x00208020), kOne, 0, &t.identity,
                          &t.picture, &t.whole);
    EXPECT_EQ(Red(t.picture, 20, 12), 0x20);
    EXPECT_EQ(Red(t.picture, 5, 5), 0xFF);  // the corner of the box is outside the oval
    const CBounds low{Px(4, 24).x, Px(4, 24).y, Px(14.5, 36).x, Px(14.5, 36).y};
    RenderRectIntoPicture(&Converter(), &low, Colour(0x00000000), kOne, 0, &t.identity,
                          &t.picture, &t.whole);
    EXPECT_EQ(Red(t.picture, 5, 25), 0x00);
    EXPECT_NEAR(Red(t.picture, 14, 30), 0x80, 2);
    const CFixedPoint2 q[4] = {Px(20, 24), Px(36, 26), Px(34, 38), Px(22, 36)};
    const CBounds qb{Px(20, 24).x, Px(20, 24).y, Px(36, 38).x, Px(36, 38).y};
    RenderQuadrilateralIntoPicture(&Converter(), &qb, &q[0], &q[1], &q[2], &q[3],
                                   Colour(0x00802020), kOne, 0, &t.identity, &t.picture,
                                   &t.whole);
    EXPECT_EQ(Red(t.picture, 28, 31), 0x80);
    Save("oval-rect-quadrilateral", t.picture);

    // A 45° turn draws the oval inscribed in the box of the turned bounds.
    Targets r;
    const CBounds sq{Px(-8, -8).x, Px(-8, -8).y, Px(8, 8).x, Px(8, 8).y};
    CAffine2D turn;
    // 46341 is 65536 / √2 rounded, so this turns by 45° without scaling and moves the origin to
    // the middle of the target. A circle of radius 8 merely turned about its centre would leave
    // both pixels checked below white.
    turn.Init(46341, 46341, -46341, 46341, 20 * kOne, 20 * kOne);
    RenderOvalIntoPicture(&Converter(), &sq, Colour(0), kOne, 0, &turn, &r.picture, &r.whole);
    EXPECT_EQ(Red(r.picture, 20 - 10, 20), 0x00);  // radius 8 √2 ≈ 11.3
    EXPECT_EQ(Red(r.picture, 20, 20 + 10), 0x00);

    RenderQuadrilateralIntoMask8(&Converter(), &qb, &q[0], &q[1], &q[2], &q[3], 0x8000,
                                 &t.identity, &r.mask, &r.whole);
    EXPECT_EQ(r.mask.RowPointer(31)[28], 128);
    Save("quadrilateral-into-mask8", r.mask);
    CPicture clear(&r.whole);
    clear.Fill(Colour(0xFF000000));
    // A 32-bit mask counts down in its top byte: 0xFF is nothing and 0x00 is full. Full coverage
    // at full opacity therefore takes 0xFF000000 to 0.
    RenderQuadrilateralIntoMask32(&Converter(), &qb, &q[0], &q[1], &q[2], &q[3], kOne,
                                  &t.identity, &clear, &r.whole);
    EXPECT_EQ(clear.RowPointer(31)[28].Get(), 0x00000000u);
    EXPECT_EQ(clear.RowPointer(2)[2].Get(), 0xFF000000u);

    Targets h;
    const CBounds frame{Px(5, 5).x, Px(5, 5).y, Px(35, 35).x, Px(35, 35).y};
    // A pixel painted by two bands would be halved twice, from 255 to about 64 instead of 128. The
    // points (6, 6) and (33, 34) sit at corners, where the bands meet.
    RenderHollowRectIntoPicture(&Converter(), &frame, &h.identity, 4 * kOne, 2 * kOne,
                                Colour(0), 0x8000, 0, &h.identity, &h.picture, &h.whole);
    // Half opacity everywhere on the frame: no band overlaps another.
    for (auto [x, y] : {std::pair{6, 20}, {33, 20}, {20, 5}, {20, 34}, {6, 6}, {33, 34}})
        EXPECT_NEAR(Red(h.picture, x, y), 0x80, 2) << x << "," << y;
    EXPECT_EQ(Red(h.picture, 20, 20), 0xFF);
    Save("hollow-rectangle", h.picture);
}

TEST(ShapeRenderers, InsideShadowShowsTheFillWhereTheMaskIsSet) {
    Targets t;
    CShape* ring = Ring();
    const CPixel shadow = Colour(0x00000000);
    // The mask spans columns 0 to 19, so column 26 lies beyond its bounds and must count as unset.
    // There black at half opacity takes the fill from 192 to 96.
    CRect left(0, 0, kSide, 20);
    CMask8 set(&left);
    set.Fill(255);
    RenderInsideShadow8ShapeIntoPicture(&Converter(), ring, 0, &t.identity, &t.picture, &t.whole,
                                        &set, &left, shadow, 0x8000, 0);
    EXPECT_EQ(Red(t.picture, 8, 8), 0xC0);                // under the mask: the fill
    EXPECT_NEAR(Red(t.picture, 26, 8), 0xC0 / 2, 1);      // beyond it: the tint
    // The hole lies under the mask, yet it gets neither fill nor tint, because the shape does not
    // cover it.
    EXPECT_EQ(Red(t.picture, 17, 17), 0xFF);
    Save("inside-shadow", t.picture);
    delete ring;
}

TEST(ShapeRenderers, MaskCompositingAccumulatesTowardFull) {
    // The mask moves toward 255 by opacity times coverage of the distance left. From 128 with both
    // at a half, a quarter of 127 is added: 128 + 31.75 rounds to 160. Zero or negative coverage
    // leaves the value as it was.
    struct Case {
        Fixed opacity, coverage;
        UInt8 before, after;
    } cases[] = {
        {kOne, 0x8000, 0, 128},   {kOne, 0x8000, 255, 255}, {kOne, 0x10000, 7, 255},
        {kOne, 0, 9, 9},          {kOne, -5, 9, 9},         {0x8000, 0x10000, 0, 128},
        {0x8000, 0x8000, 128, 160}, {0, 0x10000, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.opacity << " " << c.coverage << " " << int(c.before));
        UInt8 m = c.before;
        composite_mask8(c.opacity, &m, &c.coverage, 1);
        EXPECT_EQ(m, c.after);
        // The same cases run on the 32-bit form with the mask value complemented in the top byte:
        // 128 becoming 160 is 127 becoming 95. The low 24 bits hold a pattern that must come
        // through unchanged.
        CPixel p = Colour((UInt32(255 - c.before) << 24) | 0x123456);
        composite_mask32(c.opacity, &p, &c.coverage, 1);
        EXPECT_EQ(p.Get(), (UInt32(255 - c.after) << 24) | 0x123456);
    }
}

}  // namespace
