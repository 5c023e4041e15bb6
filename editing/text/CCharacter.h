// One character of a text object's layout: its code, its glyph as filled outlines in placement
// space (outer contours, holes as their children, oriented for the scan converter), its side
// bearing and advance as 16.16 values through the glyph transform, its colour, its position on
// the baseline and the cached bounds of its glyph after the placement and the curve path. A line
// break (code 13) has no glyph and no width. Glyph points come from the platform font in its
// points, y down. Main thread only: the glyph matrix is process-wide.
#pragma once

#include <vector>

#include "LumivarRIPLib/Source/CPixel.h"
#include "LumivarRIPLib/Source/Untiled/CMask8.h"
#include "LumivarRIPLib/Source/Untiled/CPicture.h"
#include "core/CRect.h"
#include "editing/text/DTGeometry.h"
#include "editing/text/DTShape.h"

class CFont;
class canvas;
class cruiser_group;
class CObjectPlacement;
class CTextPlacement;

class CCharacter {
public:
    explicit CCharacter(CObjectPlacement* placement) : fPlacement(placement) {}
    ~CCharacter() { Dispose(); }
    CCharacter(const CCharacter&) = delete;
    CCharacter& operator=(const CCharacter&) = delete;

    // Position at the placement's pen.
    void Init(CTextPlacement* p, long code, CFont* font, const CPixel& colour);
    // Builds the glyph of code through transform (placement units per em and the position);
    // false, metrics unchanged, when the font reports an error.
    bool GetCharacter(UInt32 code, const DTAffine2D* transform, CFont* font);
    void Dispose();
    // The glyph built by the last GetCharacter from the same code, transform and font is still
    // as it was built (neither moved since nor let go): building it again would make the same
    // contours and metrics.
    bool BuiltWith(UInt32 code, const DTAffine2D* transform, const CFont* font) const;

    long Code() const { return fCode; }
    void SetCharPoint(const Vector2D& p) { fPosition = p; fBoundsValid = false; }
    void GetCharPoint(Vector2D& p) const { p = fPosition; }
    const Vector2D& Position() const { return fPosition; }
    CFont* GetFont() const { return fFont; }
    void SetFont(CFont* f) { fFont = f; }
    float GetWidth() const { return float(fAdvance[0]) / 65536.0f; }
    Vector2D GetMiddlePoint() const { return {fPosition.x + GetWidth() * 0.5f, fPosition.y}; }
    void SetColor(const CPixel& c);
    void SetOpacity(float o);
    // False as soon as a shape refuses, earlier shapes already moved.
    bool Translate(const Vector2D& v);
    void InvalidateBounds() { fBoundsValid = false; }
    DTBounds BoundsAfterCurveTransform();
    void GetCharacterTextAndShadowBounds(DTBounds& out);
    void GetCharacterTextBounds(DTBounds& out);
    void GetCharacterShadowBounds(DTBounds& out);
    // The box of every anchor and control point, in placement space.
    void PlacementBounds(DTBounds& out) const;
    // A document point in the glyph.
    bool PtInCharacter(const Vector2D& point);

    bool RenderIntoPicture(CPicture* picture, const CRect& clip, const DTAffine2D& view,
                           short method, bool layer, bool special);
    bool RenderIntoPictureShadow(CPicture* picture, const CRect& clip, const DTAffine2D& view,
                                 const CPixel& colour, float opacity, short method, bool layer,
                                 bool special);
    bool RenderInsideShadowIntoPicture(CPicture* picture, const CRect& clip,
                                       const DTAffine2D& view, short method, CMask8* mask,
                                       CRect* maskRect, const CPixel& shadowColour,
                                       float shadowOpacity, short shadowMethod);
    bool RenderIntoMask(const Vector2D& offset, CMask8* mask, const CRect& clip,
                        const DTAffine2D& view);
    bool RenderIntoMaskShadow(CMask8* mask, const CRect& clip, const DTAffine2D& view);

    // One shape layer a contour (holes inside it), mapped into the document and named after
    // the character, linked at the top of group's children; the composite method goes into
    // each contour's flags. The shadow's with its offset, colour and opacity.
    void GenerateShapesBody(canvas* doc, cruiser_group* group, short method);
    void GenerateShapesShadow(canvas* doc, cruiser_group* group, short method,
                              const CPixel& colour, float opacity);

    const std::vector<DTShape*>& Shapes() const { return fShapes; }

private:
    void GenerateShapes(canvas* doc, cruiser_group* group, short method, bool shadow,
                        const CPixel* colour, float opacity);

    long fCode = 0;
    std::vector<DTShape*> fShapes;  // owned
    SInt32 fSideBearing[2] = {0, 0};
    SInt32 fAdvance[2] = {0, 0};
    CObjectPlacement* fPlacement;
    CFont* fFont = nullptr;
    CPixel fColor{0};
    Vector2D fPosition{0, 0};
    DTBounds fBounds{1, 1, 0, 0};
    bool fBoundsValid = false;
    // What the glyph was built from, while it stays as built.
    bool fBuilt = false;
    UInt32 fBuiltCode = 0;
    const CFont* fBuiltFont = nullptr;
    float fBuiltSize = 0;
    float fBuiltMatrix[6] = {0, 0, 0, 0, 0, 0};
};
