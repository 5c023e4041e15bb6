// Maps a texture quadrilateral onto a destination quadrilateral of the layer being painted,
// with bilinear correspondence between the two. The patch is cut into nearly affine pieces,
// each piece into two triangles, and every triangle is scan-converted tile by tile (saved for
// undo) at every seamless copy of the picture. The renderer knows nothing of colour: for each
// covered pixel it hands the owner's procedure the texture coordinates and the pixel.
#pragma once

#include <vector>

#include "brushes/computed/CPoint2D.h"
#include "brushes/engine/BrushEngineTypes.h"
#include "core/CRect.h"

class CPicture;
class CMask8;
struct contextinfo;
struct tileinfo;

// A quad: origin + s * edgeU + t * edgeV + s * t * twist for s, t in [0, 1], in both spaces.
struct TBilinearWarp {
    CPoint2D origin;
    CVector2D edgeU, edgeV, twist;
    float twistLength;
    CPoint2D textureOrigin;
    CVector2D textureEdgeU, textureEdgeV, textureTwist;
    float textureTwistLength;
};

// Three destination points, then the texture points that belong to them.
struct TBilinearTriangle {
    CPoint2D d[3];
    CPoint2D t[3];
};

// One scan line of a triangle, in tile coordinates.
struct TBilinearStripeState {
    SInt16 y;
    float leftX, rightX;
    float leftU, rightU;
    float leftV, rightV;
    SInt16 originX, originY;  // the tile's picture position
    SInt16 offsetX, offsetY;  // the layer's offset in the canvas
    picture* canvasPicture;
};

// x, y: the pixel's picture position; x + offsetX, y + offsetY its canvas position.
typedef void (*BilinearPixelProc)(void* owner, UInt32* pixel, float u, float v, SInt16 x,
                                  SInt16 y, SInt16 offsetX, SInt16 offsetY, picture* canvasPicture);
typedef void (*BilinearPixelProc8)(void* owner, UInt8* pixel, float u, float v, SInt16 x,
                                   SInt16 y, SInt16 offsetX, SInt16 offsetY,
                                   picture* canvasPicture);

class CBilinearWarpZoziruva {
public:
    CBilinearWarpZoziruva() = default;

    void SetContext(picture* target, canvas* doc, mask_entry* mask, float tolerance);
    void SetPixelProc(void* owner, BilinearPixelProc proc32, BilinearPixelProc8 proc8);

    // Corners in ring order: 2 is opposite 0. changed: the union of the triangles' bounds.
    void Render(CPoint2D destination[4], CPoint2D texture[4], CRect& changed);
    // One triangle, without subdivision.
    void RenderTriangle(CPoint2D d0, CPoint2D d1, CPoint2D d2, CPoint2D t0, CPoint2D t1,
                        CPoint2D t2, CRect& changed);
    // Triangles drawn together: the tiles under them are walked (and saved) once for all.
    void RenderTriangles(const std::vector<TBilinearTriangle>& triangles, CRect& changed);

    void OutputWarp(TBilinearWarp* warp, CRect& changed);
    void PictureRasterizeTriangle(TBilinearTriangle* triangle, CRect& changed);
    void PictureRasterizeTriangles(const TBilinearTriangle* triangles, size_t count,
                                   CRect& changed);
    static void RasterizeTriangleTileProc(contextinfo* context, tileinfo* tile);
    void SetLowLevelContext(CPicture* target, bool writeMaskByte);
    void SetLowLevelContext(CMask8* target);
    // Tile coordinates.
    void RasterizeTriangle(TBilinearTriangle* triangle, SInt16 offsetX, SInt16 offsetY,
                           picture* canvasPicture);
    void StripeBilinear(TBilinearTriangle* triangle, TBilinearStripeState* stripe);

    // Subdivision levels at most: a twisted quad ends in at most 4^6 pieces.
    static constexpr SInt16 kMaximumDepth = 6;
    SInt16 Depth() const { return fDepth; }

private:
    // The quad being rendered, whose corners every leaf takes its own from, and the part of it
    // (s and t from s, t to s + size, t + size) the subdivision is at.
    struct QuadCorners {
        CPoint2D d[4], t[4];
    };
    struct PatchRange {
        float s, t, size;
    };
    QuadCorners fQuad{};
    std::vector<TBilinearTriangle> fLeaves;  // the quad's pieces, drawn together
    PatchRange fRange{0, 0, 1};
    picture* fTarget = nullptr;
    canvas* fCanvas = nullptr;
    mask_entry* fMask = nullptr;
    CPicture* fPixels = nullptr;
    bool fWriteMaskByte = false;
    CMask8* fBytes = nullptr;
    CPoint fTileOrigin{0, 0};
    CRect fClip;
    float fTolerance = 0.1f;
    SInt16 fDepth = 0;
    BilinearPixelProc fProc32 = nullptr;
    BilinearPixelProc8 fProc8 = nullptr;
    void* fOwner = nullptr;
};
