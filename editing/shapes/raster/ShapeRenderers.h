// The fixed-point renderers: a shape's fill or stroke, an oval, a rectangle, a quadrilateral or
// a hollow rectangle, given in 16.16 and mapped by a transform into target pixels, rasterised by
// the scan converter and composited into a 32-bit picture, a 16-bit picture, an 8-bit mask or
// the alpha byte of a 32-bit picture. Every one draws only inside the clip (target pixels) and
// the target, through a sub-slice of the area it covers; none reports an error.
#pragma once

#include "LumivarRIPLib/Source/Untiled/CMask8.h"
#include "LumivarRIPLib/Source/Untiled/CPicture.h"
#include "LumivarRIPLib/Source/Untiled/CPicture16.h"
#include "core/geometry/FixedGeometry.h"
#include "editing/shapes/raster/CScanConverter.h"
#include "editing/shapes/raster/CShape.h"

// The fill, under the shape's rule, in its fill colour and opacity.
void RenderShapeIntoPicture(CScanConverterBase* converter, CShape* shape, short method,
                            const CAffine2D* transform, CPicture* picture, const CRect* clip);
void RenderShapeIntoPicture16(CScanConverterBase* converter, CShape* shape, short method,
                              const CAffine2D* transform, CPicture16* picture, const CRect* clip);
// At full opacity whatever the shape's.
void RenderShapeIntoMask8(CScanConverterBase* converter, CShape* shape,
                          const CAffine2D* transform, CMask8* mask, const CRect* clip);
// The stroke, in the stroke colour and opacity.
void RenderStrokedShapeIntoPicture(CScanConverterBase* converter, CShape* shape, short method,
                                   const CAffine2D* transform, CPicture* picture,
                                   const CRect* clip);
void RenderStrokedShapeIntoPicture16(CScanConverterBase* converter, CShape* shape, short method,
                                     const CAffine2D* transform, CPicture16* picture,
                                     const CRect* clip);
// Inside the shape the fill colour shows where the shadow mask (placed by its rectangle in
// target pixels) is set, and the fill moved toward the shadow colour where it is not.
void RenderInsideShadow8ShapeIntoPicture(CScanConverterBase* converter, CShape* shape,
                                         short method, const CAffine2D* transform,
                                         CPicture* picture, const CRect* clip, CMask8* shadowMask,
                                         const CRect* shadowRect, CPixel shadowColor,
                                         Fixed shadowOpacity, short maskMethod);
// An oval or a rectangle fills the axis-aligned box of the mapped bounds (inscribed, for the
// oval).
void RenderOvalIntoPicture(CScanConverterBase* converter, const CBounds* bounds, CPixel colour,
                           Fixed opacity, short method, const CAffine2D* transform,
                           CPicture* picture, const CRect* clip);
void RenderRectIntoPicture(CScanConverterBase* converter, const CBounds* bounds, CPixel colour,
                           Fixed opacity, short method, const CAffine2D* transform,
                           CPicture* picture, const CRect* clip);
// bounds contains the four points; the polygon p0 p1 p2 p3 is filled under the non-zero rule.
void RenderQuadrilateralIntoPicture(CScanConverterBase* converter, const CBounds* bounds,
                                    const CFixedPoint2* p0, const CFixedPoint2* p1,
                                    const CFixedPoint2* p2, const CFixedPoint2* p3,
                                    CPixel colour, Fixed opacity, short method,
                                    const CAffine2D* transform, CPicture* picture,
                                    const CRect* clip);
// A closed polygon of 3 to 64 points, the last joined to the first, under the non-zero rule;
// bounds contains the points.
void RenderPolygonIntoPicture(CScanConverterBase* converter, const CBounds* bounds, const CFixedPoint2* points,
                              int count, CPixel colour, Fixed opacity, short method, const CAffine2D* transform,
                              CPicture* picture, const CRect* clip);
void RenderQuadrilateralIntoMask32(CScanConverterBase* converter, const CBounds* bounds,
                                   const CFixedPoint2* p0, const CFixedPoint2* p1,
                                   const CFixedPoint2* p2, const CFixedPoint2* p3, Fixed opacity,
                                   const CAffine2D* transform, CPicture* picture,
                                   const CRect* clip);
void RenderQuadrilateralIntoMask8(CScanConverterBase* converter, const CBounds* bounds,
                                  const CFixedPoint2* p0, const CFixedPoint2* p1,
                                  const CFixedPoint2* p2, const CFixedPoint2* p3, Fixed opacity,
                                  const CAffine2D* transform, CMask8* mask, const CRect* clip);
// Four bands of thickness tx (sides) and ty (top and bottom) inside bounds, each mapped by
// frame and then by transform; the bands do not overlap.
void RenderHollowRectIntoPicture(CScanConverterBase* converter, const CBounds* bounds,
                                 const CAffine2D* frame, Fixed tx, Fixed ty, CPixel colour,
                                 Fixed opacity, short method, const CAffine2D* transform,
                                 CPicture* picture, const CRect* clip);

// The edges of a shape and its children, mapped and moved so that clip's top-left is (0, 0).
void ShapeSegments(CScanConverterBase* converter, CBezierEvaluator* evaluator, CShape* shape,
                   const CAffine2D* transform, const CRect* clip);

// Coverage (16.16) moves mask bytes toward 255 by the room left, weighted by the opacity;
// the 32-bit form works on 255 - the alpha byte and leaves the colours.
void composite_mask8(Fixed opacity, UInt8* mask, const Fixed* coverage, long count);
void composite_mask32(Fixed opacity, CPixel* row, const Fixed* coverage, long count);
UInt8 mixmask8(UInt8 m, SInt32 e);
