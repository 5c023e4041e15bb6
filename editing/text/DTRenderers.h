// The floating-point renderers of text layers: a contour's fill, a quadrilateral or a hollow
// rectangle, mapped first by a placement (DTFullTransform) and then by an affine transform into
// target pixels, rasterised by the one scan converter and composited into a 32-bit picture or an
// 8-bit mask, only inside the clip and the target. Opacities are floats (1.0 full; exactly 0
// draws nothing). The shape members answer false when the converter cannot start, the evaluator
// cannot be had, the edges fail (a refused closing edge, a failing child) or a row buffer cannot
// be allocated, and true when there is nothing to draw.
#pragma once

#include "LumivarRIPLib/Source/Untiled/CMask8.h"
#include "LumivarRIPLib/Source/Untiled/CPicture.h"
#include "core/CRect.h"
#include "editing/shapes/raster/CScanConverter.h"
#include "editing/shapes/raster/CoverageCache.h"
#include "editing/text/DTShape.h"

// The shared converter.
CScanConverterBase* init_dtrender_shape();

// The shape members below replay a render the cache keeps, when given one, and keep those they
// convert.

// layerMode alone writes 255 minus the coverage into the alpha bytes and leaves the colours;
// with specialMode too the fill is composited with the alpha bytes read the other way round.
bool DTRenderShapeIntoPicture(CScanConverterBase* converter, DTShape* shape, short method,
                              const DTFullTransform* full, const DTAffine2D* transform,
                              CPicture* picture, const CRect* clip, bool layerMode,
                              bool specialMode, CCoverageCache* cache = nullptr);
// At full opacity whatever the shape's (which are left as they were).
bool DTRenderShapeIntoMask(CScanConverterBase* converter, DTShape* shape,
                           const DTFullTransform* full, const DTAffine2D* transform, CMask8* mask,
                           const CRect* clip, CCoverageCache* cache = nullptr);
// Inside the shape, the fill colour overlaid with the shadow colour by the shadow method, and the
// plain fill colour where the shadow mask (placed by its rectangle in target pixels) is set.
bool DTRenderInsideShadowShapeIntoPicture(CScanConverterBase* converter, DTShape* shape,
                                          short method, const DTFullTransform* full,
                                          const DTAffine2D* transform, CPicture* picture,
                                          const CRect* clip, CMask8* shadowMask,
                                          const CRect* shadowRect, CPixel shadowColor,
                                          float shadowOpacity, short shadowMethod,
                                          CCoverageCache* cache = nullptr);
// bounds contains the four points; the polygon p0 p1 p2 p3 under the non-zero rule.
void DTRenderQuadrilateralIntoPicture(CScanConverterBase* converter, const DTBounds* bounds,
                                      const Vector2D* p0, const Vector2D* p1, const Vector2D* p2,
                                      const Vector2D* p3, CPixel colour, float opacity,
                                      short method, const DTAffine2D* transform, CPicture* picture,
                                      const CRect* clip);
// The sides mapped through full as well, where they may bend.
void DTRenderTransformedQuadrilateralIntoPicture(
    CScanConverterBase* converter, const DTBounds* bounds, const Vector2D* p0, const Vector2D* p1,
    const Vector2D* p2, const Vector2D* p3, CPixel colour, float opacity, short method,
    const DTFullTransform* full, const DTAffine2D* transform, CPicture* picture, const CRect* clip);
// Four bands of thickness tx (sides) and ty (top and bottom) inside bounds, corners through full.
void DTRenderHollowRectIntoPicture(CScanConverterBase* converter, const DTBounds* bounds,
                                   const DTFullTransform* full, float tx, float ty, CPixel colour,
                                   float opacity, short method, const DTAffine2D* transform,
                                   CPicture* picture, const CRect* clip);

// The edges of a shape and its children, mapped and moved so that area's top-left is (0, 0).
bool DTShapeSegments(CScanConverterBase* converter, DTBezierEvaluator* evaluator, DTShape* shape,
                     const DTFullTransform* full, const DTAffine2D* transform, const CRect* area);
// A straight source segment, halved where its image under full bends by a quarter pixel or more,
// at most 16 halvings deep.
void AddTransformedLine(CScanConverterBase* converter, const Vector2D& a, const Vector2D& b,
                        const DTFullTransform* full, const DTAffine2D* transform);
