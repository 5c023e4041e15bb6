// Where a placed object (a text) goes and how it looks: its transform and the curve path it
// follows, which map points, shape points and bounds from object space into the document; its
// body and shadow (colour, opacity, composite method, defocus or motion blur), the shadow's kind
// and offset; and the compositing of body and shadow into a picture, a layer's transparency or
// two 8-bit masks. Blurred ones are first rendered into 8-bit masks, blurred there and
// composited through them, the masks kept while their size holds; sharp ones are drawn by the
// subclass. Blur amounts are kept as the given length ÷ 36. Main thread only.
#pragma once

#include "LumivarRIPLib/Source/Untiled/CMask8.h"
#include "LumivarRIPLib/Source/Untiled/CPicture.h"
#include "core/CRect.h"
#include "editing/text/DTCurve.h"
#include "editing/text/DTGeometry.h"
#include "editing/text/DTShape.h"

class CText;

class CObjectPlacement : public DTPlacementMapping {
public:
    CObjectPlacement(CText* text, const CPixel& colour, DTCurveTransformation& curve);
    // The masks are the subclass's to free (FreeMasks) when it is disposed of.
    ~CObjectPlacement() override = default;
    CObjectPlacement(const CObjectPlacement&) = delete;
    CObjectPlacement& operator=(const CObjectPlacement&) = delete;

    // What the subclass draws. The view maps document coordinates to the target's pixels.
    virtual bool RenderIntoMask(const Vector2D& offset, CMask8* mask, const CRect& rect,
                                const DTAffine2D& view) = 0;
    virtual bool RenderShadow(CPicture* picture, const CRect& rect, const DTAffine2D& view,
                              bool a, bool b) = 0;
    virtual void RenderShadowMask(CMask8* mask, const CRect& rect, const DTAffine2D& view) = 0;
    virtual bool RenderBody(CPicture* picture, const CRect& rect, const DTAffine2D& view, bool a,
                            bool b) = 0;
    virtual void RenderBodyMask(CMask8* mask, const CRect& rect, const DTAffine2D& view) = 0;
    // One document pixel in object space.
    virtual void OneDatabasePixel(float& dx, float& dy) const = 0;
    // The object's document bounds without blur.
    virtual void GetBoundsNoBlur(DTBounds& out) = 0;
    // The object moved or reshaped: cached character bounds are out of date.
    virtual void InvalidateCharacterBounds() {}

    // Object space to the document: the transform, then the curve path about the mapped base.
    void TransformPoint(const Vector2D& in, Vector2D& out, const Vector2D& base) const;
    void TransformShape(const TShapePoint& in, TShapePoint& out, const Vector2D& base) const;
    // The bounds of a 4 × 4 grid of mapped points, which follows the path's bending.
    void TransformBounds(const DTBounds& in, DTBounds& out, const Vector2D& base) const;
    void MapPoint(const Vector2D& in, const Vector2D& base, Vector2D& out) const override {
        TransformPoint(in, out, base);
    }
    // Grows the bounds by the body's or the shadow's blur margin.
    void DefocusOutsize(DTBounds* b, bool shadow) const;
    void DefocusAndTranslate(DTBounds& b, bool shadow) const;
    void GetCenter(Vector2D& out) const { fCurve->GetCenter(out); }
    void GetCenter(Point& out) const;
    void MoveBezier(const Vector2D& p);
    void MoveBezier(const Point& p) { MoveBezier(Vector2D(float(p.h), float(p.v))); }
    void OneScreenPixel(float* dx, float* dy) const;
    // Screen pixels to a document pixel in the text's window; 0 when it is shown in none.
    float WindowScale() const;
    // A cross seven screen pixels long and one wide round the origin.
    void OriginBounds(DTBounds* out) const;

    void SetFocus(float f);
    void SetMBAmount(float a);
    void SetShadowFocus(float f);
    void SetShadowMBAmount(float a);
    void SetMBAngle(float a) { fMBAngle = a; }
    void SetShadowMBAngle(float a) { fShadowMBAngle = a; }
    void SetShadowOpacity(float o) { fShadowOpacity = o; }
    void SetShadowColor(const CPixel& c) { fShadowColor = c; }
    void SetCompositeMethod(short m) { fMethod = m; }
    void SetShadowCompositeMethod(short m) { fShadowMethod = m; }
    void ResetShadow();
    void Invalidate() {}
    void GetShadowOffset(Vector2D& out) const { out = fShadowOffset; }
    void SetShadowOffset(const Vector2D& v) { TranslateShadow(v - fShadowOffset); }
    void TranslateShadow(const Vector2D& v);
    void Translate(const Vector2D& v);
    void SetPosition(const Vector2D& p);
    void TransformUpdate() { GetBoundsNoBlur(fBounds); }

    // Shadow, then body, into the picture, only inside rect.
    bool RenderIntoPicture(CPicture* picture, const CRect& rect, const DTAffine2D& view, bool flag);
    // The body or the shadow alone, for a layer of its own.
    void RenderBodyIntoLayer(CPicture& picture, const CRect& rect, const DTAffine2D& view);
    void RenderShadowIntoLayer(CPicture& picture, const CRect& rect, const DTAffine2D& view);
    // Body and shadow coverage into two masks covering rect; separate is false for an inside
    // shadow, which is part of the body.
    bool RenderIntoMask8s(CMask8* body, CMask8* shadow, const CRect& rect, const DTAffine2D& view,
                          bool& separate);

    // Mask steps, shared with the subclass. Rectangles are in the target's pixels.
    static void ClipInsideShadowMask(CMask8* body, const CRect& bodyRect, CMask8* shadow,
                                     const CRect& shadowRect);
    static void CopyInMask(CMask8* src, const CRect& srcRect, CMask8* dst, const CRect& dstRect);
    static void CompositeMask(CMask8* mask, const CRect& maskRect, CPicture* picture,
                              const CRect& pictureRect, const CPixel& colour, float opacity,
                              short method);
    static void CompositeInsideShadowMask(CMask8* body, const CRect& bodyRect, CPicture* picture,
                                          const CRect& pictureRect, const CPixel& colour,
                                          float opacity, short method, CMask8* shadow,
                                          const CRect& shadowRect, const CPixel& shadowColour,
                                          float shadowOpacity, short shadowMethod);
    static void StoreMaskAsAlpha(CMask8* mask, const CRect& maskRect, CPicture* picture,
                                 const CRect& pictureRect);
    void FreeMasks();

    // State, set directly by the owner where it says so.
    bool fShadowOn = false;      // a shadow is wanted
    bool fShadowFirstKind = false;  // behind the body; false with the switch on: inside
    DTMasterAffine2D fMaster;
    DTAffine2D fTransform;
    bool fBodyMaskClipped = false, fShadowMaskClipped = false;
    bool fInsideShadow = false, fShadowShown = false;
    CText* fText;
    CMask8* fBodyMask = nullptr;
    CMask8* fShadowMask = nullptr;
    CRect fBodyMaskRect, fShadowMaskRect, fDestRect;
    Vector2D fShadowOffset{4, 4};
    float fOpacity = 1, fFocus = 0, fMBAmount = 0, fMBAngle = 0;
    short fMethod = 0;
    float fShadowOpacity = 1, fShadowFocus = 0, fShadowMBAmount = 0, fShadowMBAngle = 0;
    short fShadowMethod = 0;
    CPixel fColor;
    CPixel fShadowColor;
    DTBounds fBounds{1, 1, 0, 0};
    DTCurveTransformation* fCurve;

private:
    bool BodyBlurred() const { return fFocus != 0 || fMBAmount != 0; }
    bool ShadowBlurred() const { return fShadowFocus != 0 || fShadowMBAmount != 0; }
    // A blurred (or, with sharp, an unblurred) mask of the body or the shadow into its cache;
    // false when it could not be had. extra widens the rectangle.
    bool PrepareMask(bool shadow, bool sharp, const CRect* extra);
    bool PrepareBlurredMask(CMask8*& cache, CRect& rectOut, const DTAffine2D& view,
                            bool& clippedOut, const Vector2D& offset, float amount, float angle,
                            bool motion, const CRect* extra);
    const DTAffine2D* fView = nullptr;  // the view of the render under way
};
