/*
 * Draws one 20-unit square through a placement and checks the pixels, masks and bounds that come
 * out. SquarePlacement supplies the drawing callbacks, and the base class decides whether to draw
 * sharp through RenderBody and RenderShadow or to blur through coverage masks. The callbacks end
 * in Draw or MaskOver, or hand the square straight to the mask renderer, and they all use the same
 * shape and the shared scan converter. Placed ties the object to its curve, and Canvas is a white
 * picture to read pixels back from. CRect takes top, left, bottom, right, while Canvas::At takes x
 * before y.
 */
#include "editing/text/ObjectPlacement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "editing/shapes/RenderPng.h"
#include "editing/shapes/raster/CScanConverter.h"
#include "editing/shapes/raster/CShape.h"
#include "editing/text/DTRenderers.h"

namespace {

constexpr UInt32 kBody = 0x00C02010;

// Creates the global converter on first use and leaves it in place, so later callers get the same
// one.
CScanConverterBase* Converter() {
    if (!the_scan_converter) the_scan_converter = CScanConverter::Create();
    return the_scan_converter;
}

CPixel Pixel(UInt32 v) {
    CPixel p;
    p.Put(v);
    return p;
}

// A placed square from (10, 10) to (30, 30) in object space, drawn through the placement.
class SquarePlacement : public CObjectPlacement {
public:
    explicit SquarePlacement(DTCurveTransformation& curve) : CObjectPlacement(nullptr, Pixel(kBody), curve) {
        shape.Init();
        EXPECT_TRUE(shape.AllocatePoints(4));
        const Vector2D at[4] = {{10, 10}, {30, 10}, {30, 30}, {10, 30}};
        // Each record holds an anchor and two control points; putting these on the edge's own ends
        // keeps the edge straight. The modulo leads the last edge back to the first corner.
        for (int i = 0; i < 4; ++i) shape.points[i] = TShapePoint{0x00010000, at[i], at[i], at[(i + 1) % 4]};
        // The record after the last corner repeats the first and is not included in count, which
        // stays 4.
        shape.points[4] = shape.points[0];
        shape.count = 4;
        shape.flags &= ~UInt32(kDTShapeOpen);
        shape.ComputeBounds();
    }
    ~SquarePlacement() override { FreeMasks(); }

    // The rectangle serves directly as the clip in the mask's own coordinates, so the view is not
    // shifted here as it is in MaskOver.
    bool RenderIntoMask(const Vector2D& offset, CMask8* mask, const CRect& rect,
                        const DTAffine2D& view) override {
        const DTFullTransform full(this, offset, Vector2D(0, 0));
        return DTRenderShapeIntoMask(Converter(), &shape, &full, &view, mask, &rect);
    }
    bool RenderShadow(CPicture* picture, const CRect& rect, const DTAffine2D& view, bool, bool) override {
        return Draw(picture, rect, view, fShadowOffset, fShadowColor, fShadowOpacity, fShadowMethod);
    }
    void RenderShadowMask(CMask8* mask, const CRect& rect, const DTAffine2D& view) override {
        MaskOver(mask, rect, view, fShadowOffset);
    }
    bool RenderBody(CPicture* picture, const CRect& rect, const DTAffine2D& view, bool, bool) override {
        // Counts direct draws only. A blurred body comes through a mask and leaves this unchanged,
        // which is how the tests tell the two routes apart.
        ++bodies;
        return Draw(picture, rect, view, Vector2D(0, 0), fColor, fOpacity, fMethod);
    }
    void RenderBodyMask(CMask8* mask, const CRect& rect, const DTAffine2D& view) override {
        MaskOver(mask, rect, view, Vector2D(0, 0));
    }
    void OneDatabasePixel(float& dx, float& dy) const override { dx = dy = 1; }
    void GetBoundsNoBlur(DTBounds& out) override { TransformBounds(shape.bounds, out, Vector2D(0, 0)); }

    DTShape shape;
    int bodies = 0;

private:
    bool Draw(CPicture* picture, const CRect& rect, const DTAffine2D& view, const Vector2D& offset,
              const CPixel& colour, float opacity, short method) {
        const DTFullTransform full(this, offset, Vector2D(0, 0));
        // Body and shadow share one shape, so colour and opacity must be set before every draw;
        // otherwise the previous caller's values would remain.
        shape.fillColor = colour;
        shape.fillOpacity = opacity;
        return DTRenderShapeIntoPicture(Converter(), &shape, method, &full, &view, picture, &rect,
                                        false, false);
    }
    // Into a mask that covers rect.
    void MaskOver(CMask8* mask, const CRect& rect, const DTAffine2D& view, const Vector2D& offset) {
        const DTFullTransform full(this, offset, Vector2D(0, 0));
        DTAffine2D local = view;
        // Moves the rectangle's corner to the mask's pixel (0, 0). Under an identity view with
        // rect.left at 10, the square's left edge lands in column 0.
        local.Translate(Vector2D(float(-rect.left), float(-rect.top)));
        const CRect clip(0, 0, rect.bottom - rect.top, rect.right - rect.left);
        DTRenderShapeIntoMask(Converter(), &shape, &full, &local, mask, &clip);
    }
};

struct Canvas {
    explicit Canvas(long side = 60) : whole(0, 0, SInt32(side), SInt32(side)), picture(&whole) {
        picture.Fill(Pixel(0x00FFFFFF));
        identity.InitIdent();
    }
    UInt32 At(long x, long y) const { return picture.RowPointer(short(y))[x].Get() & 0xFFFFFF; }
    // Declared before picture because the picture is constructed from its address.
    CRect whole;
    CPicture picture;
    DTAffine2D identity;
};

struct Placed {
    Placed() : object(curve) { MakeSharedBezierEvaluator(); }
    // The object is constructed with this curve, so the curve has to come first; it is then also
    // destroyed last.
    DTCurveTransformation curve;
    SquarePlacement object;
};

TEST(ObjectPlacement, ASharpShadowSitsFourUnitsRightAndBelowTheBody) {
    Placed p;
    p.object.fShadowOn = p.object.fShadowFirstKind = true;
    p.object.ResetShadow();
    Canvas c;
    ASSERT_TRUE(p.object.RenderIntoPicture(&c.picture, c.whole, c.identity, true));
    EXPECT_EQ(c.At(20, 20), kBody);
    // The shadow covers 14 to 34 both ways and the body 10 to 30, so (32, 32) is shadow alone.
    // (32, 12) lies above the shadow and (12, 32) to its left.
    EXPECT_EQ(c.At(32, 32), 0x000000u) << "black shadow at full opacity";
    EXPECT_EQ(c.At(32, 12), 0xFFFFFFu);
    EXPECT_EQ(c.At(12, 32), 0xFFFFFFu);
    EXPECT_EQ(p.object.bodies, 1);
    SaveRender("placement-sharp-shadow", c.picture);

    // The bounds follow the placement: moved, and bent by a curve path on a 4 × 4 grid.
    p.object.SetPosition(Vector2D(5, -2));
    p.object.TransformUpdate();
    // The square's own left and top are both 10: 10 + 5 = 15 and 10 − 2 = 8.
    EXPECT_EQ(p.object.fBounds.left, 15);
    EXPECT_EQ(p.object.fBounds.top, 8);
    p.curve.SetCurveMode(3);
    DTBounds bent;
    p.object.TransformBounds(p.object.shape.bounds, bent, Vector2D(0, 0));
    // y grows downwards, and the unbent top would be 8, so the arch raises it by more than 18
    // units.
    EXPECT_LT(bent.top, -10) << "the default arch lifts the square";
}

// A focus of 18 under a view of scale 2 blurs 36 pixels wide; the mask grows by the blur's
// margin, follows whole-pixel moves, and goes when the focus is set back to 0.
TEST(ObjectPlacement, BlurredBodiesCompositeThroughMasksKeptWhileTheirSizeHolds) {
    Placed p;
    p.object.SetFocus(18);
    // The focus is stored as a fraction of 36 units: 18 / 36 = 0.5.
    EXPECT_FLOAT_EQ(p.object.fFocus, 0.5f);
    Canvas c(200);
    DTAffine2D twice;
    twice.Init(2.0f, 0.0f, 0.0f, 2.0f, 20.0f, 20.0f);
    ASSERT_TRUE(p.object.RenderIntoPicture(&c.picture, c.whole, twice, true));
    // Blur widths are passed in 16.16 fixed point: 18 units × scale 2 = 36 pixels.
    const short margin = CMask8::DefocusSidebearing(36 << 16);
    EXPECT_EQ(margin, 46);
    ASSERT_NE(p.object.fBodyMask, nullptr);
    // The view maps 10 to 2 × 10 + 20 = 40 and 30 to 80, so the mask runs from −6 to 126. It
    // starts left of the canvas, so it is not cut to the destination.
    EXPECT_EQ(p.object.fBodyMaskRect.left, 40 - margin);
    EXPECT_EQ(p.object.fBodyMaskRect.bottom, 80 + margin);
    EXPECT_EQ(p.object.bodies, 0);
    EXPECT_NE(c.At(60, 60), 0xFFFFFFu);
    EXPECT_NE(c.At(84, 60), 0xFFFFFFu) << "blurred beyond the edge at 80";
    EXPECT_EQ(c.At(60, 150), 0xFFFFFFu);
    SaveRender("placement-blurred-body", c.picture);
    const CMask8* kept = p.object.fBodyMask;
    Canvas again(200);
    p.object.RenderIntoPicture(&again.picture, again.whole, twice, true);
    EXPECT_EQ(p.object.fBodyMask, kept) << "the same size: reused";

    const CRect before = p.object.fBodyMaskRect;
    p.object.Translate(Vector2D(3, -2));
    // The rectangle moves by 3 and −2 exactly, although the view scales by 2.
    EXPECT_EQ(p.object.fBodyMaskRect.left, before.left + 3);
    EXPECT_EQ(p.object.fBodyMaskRect.top, before.top - 2);
    p.object.Translate(Vector2D(0.5f, 0));
    EXPECT_EQ(p.object.fBodyMaskRect.left, before.left + 3);

    // A destination that misses the object empties the cache and draws nothing.
    Canvas miss(200);
    ASSERT_TRUE(p.object.RenderIntoPicture(&miss.picture, CRect(150, 150, 200, 200), twice, true));
    EXPECT_EQ(p.object.fBodyMask, nullptr);
    EXPECT_EQ(miss.At(170, 170), 0xFFFFFFu);

    // Builds the mask again, so that setting the focus to 0 has one to release.
    p.object.RenderIntoPicture(&miss.picture, miss.whole, twice, true);
    EXPECT_NE(p.object.fBodyMask, nullptr);
    p.object.SetFocus(0);
    EXPECT_EQ(p.object.fBodyMask, nullptr);
    Canvas sharp(200);
    p.object.RenderIntoPicture(&sharp.picture, sharp.whole, twice, true);
    EXPECT_EQ(p.object.bodies, 1);
    // The right edge lies no further than 20 + 2 × (30 + 3.5) = 87, so column 88 must stay white
    // without blur.
    EXPECT_EQ(sharp.At(88, 60), 0xFFFFFFu);
}

// A motion blur along x widens the mask sideways only; the shadow's blur is its own.
TEST(ObjectPlacement, MotionBlurredShadowsAndLayers) {
    Placed p;
    p.object.fShadowOn = p.object.fShadowFirstKind = true;
    p.object.ResetShadow();
    p.object.SetShadowMBAmount(36 * 0.25f);
    p.object.SetShadowOpacity(0.5f);
    Canvas c(80);
    ASSERT_TRUE(p.object.RenderIntoPicture(&c.picture, c.whole, c.identity, true));
    short h = 0, v = 0;
    CMask8::MotionBlurSidebearing(9 << 16, 0, &h, &v);
    ASSERT_NE(p.object.fShadowMask, nullptr);
    // The shadow's unblurred left and top are 10 + 4 = 14; the blur's margins go outside that.
    EXPECT_EQ(p.object.fShadowMaskRect.left, 14 - h);
    EXPECT_EQ(p.object.fShadowMaskRect.top, 14 - v);
    EXPECT_GT(h, v);
    EXPECT_EQ(c.At(20, 20), kBody);
    // Black at half opacity over white gives about 128. Near the shadow's right edge at 34 the
    // blur thins it, hence the wide range.
    const UInt32 grey = c.At(32, 20) & 0xFF;
    EXPECT_GT(grey, 100u) << "half opacity";
    EXPECT_LT(grey, 200u);
    SaveRender("placement-motion-shadow", c.picture);

    // Into layers: the blurred shadow's coverage as transparency, the sharp body drawn.
    Canvas layer(80), body(80);
    // The top byte holds transparency: 255 is empty and 0 fully covered.
    layer.picture.Fill(Pixel(0xFFFFFFFF));
    p.object.RenderShadowIntoLayer(layer.picture, layer.whole, layer.identity);
    // The centre is expected almost opaque although the shadow's opacity is 0.5, so the layer
    // receives coverage without that opacity.
    EXPECT_LT(layer.picture.RowPointer(24)[24].Get() >> 24, 20u) << "nearly covered";
    EXPECT_GT(layer.picture.RowPointer(24)[(14 - h) + 1].Get() >> 24, 240u) << "the blur's margin";
    EXPECT_EQ(layer.picture.RowPointer(70)[70].Get() >> 24, 255u);
    EXPECT_EQ(layer.At(24, 24), 0xFFFFFFu) << "colours stay";
    p.object.RenderBodyIntoLayer(body.picture, body.whole, body.identity);
    EXPECT_EQ(body.At(20, 20), kBody);
}

TEST(ObjectPlacement, InsideShadowsClipToTheBody) {
    // With no offset and no blur only a faint rim is left: (b (255 − b) + 127) / 255.
    CRect r(0, 0, 1, 4);
    CMask8 body(&r), shadow(&r);
    const UInt8 values[4] = {0, 255, 128, 30};
    for (int i = 0; i < 4; ++i) body.RowPointer(0)[i] = shadow.RowPointer(0)[i] = values[i];
    CObjectPlacement::ClipInsideShadowMask(&body, r, &shadow, r);
    // Worked values: 0 and 255 give 0, 128 gives (128 × 127 + 127) / 255 = 64, and 30 gives 26.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(shadow.RowPointer(0)[i], (values[i] * (255 - values[i]) + 127) / 255) << i;
    // The body is now said to lie in row 5, columns 5 to 8, which does not meet the shadow's row
    // 0.
    CObjectPlacement::ClipInsideShadowMask(&body, CRect(5, 5, 6, 9), &shadow, r);
    EXPECT_EQ(shadow.RowPointer(0)[1], 0) << "apart: nothing";

    // Blurred body with an inside shadow: tinted where the displaced body does not fall.
    Placed p;
    p.object.fShadowOn = true;
    // With the first kind off, ResetShadow chooses the inside shadow, so the flags must be set
    // before it is called.
    p.object.fShadowFirstKind = false;
    p.object.ResetShadow();
    EXPECT_TRUE(p.object.fInsideShadow);
    p.object.SetFocus(1);
    p.object.SetShadowColor(Pixel(0x000000));
    Canvas c;
    ASSERT_TRUE(p.object.RenderIntoPicture(&c.picture, c.whole, c.identity, true));
    // The body starts at 10 and its displaced copy at 14, so x = 12 falls in the band between
    // them, while (22, 22) is inside both.
    EXPECT_EQ(c.At(12, 20), 0x000000u) << "the shadow's colour inside the body's left band";
    EXPECT_NE(c.At(22, 22), 0x000000u);
    SaveRender("placement-inside-shadow", c.picture);

    // Into two masks: the inside shadow is part of the body.
    CRect whole(0, 0, 60, 60);
    CMask8 b(&whole), s(&whole);
    // Starts as the opposite of the expected answer, so the check passes only if the call writes
    // it.
    bool separate = true;
    ASSERT_TRUE(p.object.RenderIntoMask8s(&b, &s, whole, c.identity, separate));
    EXPECT_FALSE(separate);
    EXPECT_GT(b.RowPointer(20)[20], 200);
    EXPECT_GT(s.RowPointer(20)[11], 100) << "the inside shadow's band";
    EXPECT_EQ(s.RowPointer(25)[25], 0);
}

TEST(ObjectPlacement, SharpMasksAndTheOriginMarker) {
    Placed p;
    p.object.fShadowOn = p.object.fShadowFirstKind = true;
    p.object.ResetShadow();
    CRect whole(0, 0, 60, 60);
    CMask8 b(&whole), s(&whole);
    DTAffine2D id;
    id.InitIdent();
    bool separate = false;
    p.object.TransformUpdate();  // as the owner does after every change
    ASSERT_TRUE(p.object.RenderIntoMask8s(&b, &s, whole, id, separate));
    EXPECT_TRUE(separate);
    EXPECT_EQ(b.RowPointer(20)[20], 255);
    EXPECT_EQ(b.RowPointer(32)[32], 0);
    // (32, 32) is outside the body but inside the shadow, which shows that each mask gets only its
    // own part.
    EXPECT_EQ(s.RowPointer(32)[32], 255);
    EXPECT_EQ(p.object.fBodyMask, nullptr) << "sharp ones are drawn directly";

    DTBounds o;
    p.object.OriginBounds(&o);
    // The marker reaches 3 units from the origin, which is still at (0, 0).
    EXPECT_FLOAT_EQ(o.left, -3);
    EXPECT_FLOAT_EQ(o.bottom, 3);
    DTBounds grown{0, 0, 10, 10};
    p.object.SetMBAmount(36);
    p.object.DefocusAndTranslate(grown, false);
    EXPECT_LT(grown.left, 0);
    // Both sides began at 0, so a smaller left means the blur widened the box more sideways than
    // upwards.
    EXPECT_GT(grown.top, grown.left) << "a horizontal motion blur";
}

}  // namespace
