/*
 * Draws textured quads and triangles into a picture's tiles, calling a caller-supplied procedure
 * for the pixels covered. Render turns a quad into a bilinear patch, OutputWarp splits it until it
 * is nearly flat, and the resulting triangles go to PictureRasterizeTriangles, which walks the
 * touched tiles once per wrap-around copy. In a tile, a triangle is cut into rows and
 * StripeBilinear steps along them, interpolating texture coordinates. SetContext and SetPixelProc
 * must come first, since without a target or a procedure nothing is drawn. The quad, range, depth
 * and leaf list are shared state during Render, and the clip, tile origin and plane pointers are
 * replaced for each tile, so one object can't run two draws at once.
 */
#include "brushes/computed/CBilinearWarp.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "LumivarRIPLib/Source/Untiled/CMask8.h"
#include "LumivarRIPLib/Source/Untiled/CPicture.h"
#include "brushes/computed/CAntiAliasedLine.h"
#include "brushes/computed/CBrush.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/output/TileWalker.h"

namespace {

// A point between a and b that is a itself at 0, b itself at 1, and a wherever a equals b, so
// that quads sharing an edge cut it at bit-identical points and leave no seam between them.
float along(float a, float b, float t) {
    // The two halves mirror each other, so an edge walked from the other end gives the same point:
    // along(2, 10, 0.25) is 2 + 8 * 0.25 = 4, and along(10, 2, 0.75) is 2 + 8 * 0.25 = 4.
    if (t == 0.5f) return (a + b) * 0.5f;
    return t < 0.5f ? a + (b - a) * t : b - (b - a) * (1 - t);
}

CPoint2D along(const CPoint2D& a, const CPoint2D& b, float t) {
    return {along(a.x, b.x, t), along(a.y, b.y, t)};
}

// The patch point at (s, t): along the edges 0-1 and 3-2 by s, then between them by t.
CPoint2D patch_point(const CPoint2D c[4], float s, float t) {
    // On a border of the patch the result depends on that border's two corners alone; at s = 1,
    // for example, it is just the cut between corners 1 and 2. Neighbouring quads can therefore
    // differ elsewhere and still meet.
    return along(along(c[0], c[1], s), along(c[3], c[2], s), t);
}

// The x of an edge at row y, taken from its upper end so that every triangle sharing the
// edge finds the same column; a flat edge counts as one row high.
struct Edge {
    float x, y, dx, u, du, v, dv;
    // Point a must be the upper end. Replacing a zero height by 1 keeps the slopes finite for flat
    // edges, which are built even though no row uses them.
    Edge(const CPoint2D& a, const CPoint2D& ta, const CPoint2D& b, const CPoint2D& tb) {
        float h = b.y - a.y;
        if (h == 0) h = 1;
        x = a.x;
        y = a.y;
        dx = (b.x - a.x) / h;
        u = ta.x;
        du = (tb.x - ta.x) / h;
        v = ta.y;
        dv = (tb.y - ta.y) / h;
    }
    // Computed from the end point, not accumulated row by row, so starting at a clipped row adds
    // no drift. An edge from (10, 2) to (18, 6) has dx = 2 and gives 12 at row 3.
    float X(float row) const { return x + (row - y) * dx; }
    float U(float row) const { return u + (row - y) * du; }
    float V(float row) const { return v + (row - y) * dv; }
};

// What the tile walk hands the tile procedure: the triangles at the current copy.
struct TriangleRequest {
    CBilinearWarpZoziruva* renderer;
    std::vector<TBilinearTriangle> triangles;
    canvas* doc;
};

// A triangle's pixel bounds: floor of the least, ceiling of the greatest; false when a float
// there is no longer a column.
bool triangle_bounds(const TBilinearTriangle& t, CRect& r) {
    const CPoint2D* d = t.d;
    const float x0 = std::min({d[0].x, d[1].x, d[2].x}), x1 = std::max({d[0].x, d[1].x, d[2].x});
    const float y0 = std::min({d[0].y, d[1].y, d[2].y}), y1 = std::max({d[0].y, d[1].y, d[2].y});
    // The limit keeps the bounds within SInt16, to which they are narrowed for the tile walk. It
    // is written as a negated "less than" so that a NaN arriving here is refused as well.
    if (!(std::fabs(x0) < 30000 && std::fabs(x1) < 30000 && std::fabs(y0) < 30000 &&
          std::fabs(y1) < 30000))
        return false;
    r = CRect(SInt32(std::floor(y0)), SInt32(std::floor(x0)), SInt32(std::ceil(y1)),
              SInt32(std::ceil(x1)));
    return true;
}

}  // namespace

// The tolerance is compared with the twist lengths in OutputWarp, strictly: at 0 even a
// parallelogram is split down to the maximum depth.
void CBilinearWarpZoziruva::SetContext(picture* target, canvas* doc, mask_entry* mask,
                                       float tolerance) {
    fTarget = target;
    fCanvas = doc;
    fMask = mask;
    fTolerance = tolerance;
}

// proc32 receives whole 32-bit pixels; proc8 serves both 8-bit masks and the mask byte of 32-bit
// pixels. A null procedure means its kind of target is left undrawn.
void CBilinearWarpZoziruva::SetPixelProc(void* owner, BilinearPixelProc proc32,
                                         BilinearPixelProc8 proc8) {
    fOwner = owner;
    fProc32 = proc32;
    fProc8 = proc8;
}

// Corners run around the quad. The patch is origin + s * edgeU + t * edgeV + s * t * twist, and
// the twist is zero for a parallelogram. Corners (0,0), (8,0), (10,10), (0,8) give edges (8,0) and
// (0,8) and twist (2,2), which lead back to (10,10) at s = t = 1.
void CBilinearWarpZoziruva::Render(CPoint2D destination[4], CPoint2D texture[4],
                                   CRect& changed) {
    changed.Nullify();
    TBilinearWarp w;
    const CPoint2D* d = destination;
    const CPoint2D* t = texture;
    w.origin = d[0];
    w.edgeU = d[1] - d[0];
    w.edgeV = d[3] - d[0];
    w.twist = CVector2D(d[2].x - d[3].x + d[0].x - d[1].x, d[2].y - d[3].y + d[0].y - d[1].y);
    w.twistLength = w.twist.Length();
    w.textureOrigin = t[0];
    w.textureEdgeU = t[1] - t[0];
    w.textureEdgeV = t[3] - t[0];
    w.textureTwist =
        CVector2D(t[2].x - t[3].x + t[0].x - t[1].x, t[2].y - t[3].y + t[0].y - t[1].y);
    w.textureTwistLength = w.textureTwist.Length();
    for (int i = 0; i < 4; ++i) {
        fQuad.d[i] = d[i];
        fQuad.t[i] = t[i];
    }
    fRange = {0, 0, 1};
    fDepth = 0;
    fLeaves.clear();
    OutputWarp(&w, changed);
    // The leaves are drawn in one call because that call resets the changed rectangle; drawing
    // them one by one would keep only the last one's bounds.
    PictureRasterizeTriangles(fLeaves.data(), fLeaves.size(), changed);
    fLeaves.clear();
}

// A split divides both twists by four, so a twist of 8 with a tolerance of 1 goes 8, 2, 0.5 and
// stops after two splits with 16 leaves, if the texture twist is also small enough. The depth
// limit ends the recursion when the tolerance can't be met.
void CBilinearWarpZoziruva::OutputWarp(TBilinearWarp* w, CRect& changed) {
    ++fDepth;
    const bool leaf = fDepth > kMaximumDepth ||
                      (fTolerance > w->twistLength && fTolerance > w->textureTwistLength);
    // A local copy is needed because the recursive calls overwrite fRange.
    const PatchRange range = fRange;
    if (leaf) {
        // The corners are taken from the whole quad, not summed from the halved terms.
        const float s0 = range.s, t0 = range.t, s1 = range.s + range.size,
                    t1 = range.t + range.size;
        const QuadCorners& q = fQuad;
        const CPoint2D a = patch_point(q.d, s0, t0), b = patch_point(q.d, s1, t0),
                       c = patch_point(q.d, s1, t1), e = patch_point(q.d, s0, t1);
        const CPoint2D ta = patch_point(q.t, s0, t0), tb = patch_point(q.t, s1, t0),
                       tc = patch_point(q.t, s1, t1), te = patch_point(q.t, s0, t1);
        // Both triangles use the same b and e for their common diagonal, so they meet without a
        // gap.
        fLeaves.push_back({{a, b, e}, {ta, tb, te}});
        fLeaves.push_back({{e, b, c}, {te, tb, tc}});
    } else {
        const CVector2D h = w->edgeU * 0.5f, k = w->edgeV * 0.5f, q = w->twist * 0.25f;
        const CVector2D th = w->textureEdgeU * 0.5f, tk = w->textureEdgeV * 0.5f,
                        tq = w->textureTwist * 0.25f;
        const float half = range.size * 0.5f;
        // Replacing s and t by half steps halves the edges and quarters the twist; a quarter that
        // starts halfway along one side also gains q on the opposite edge. With edgeV (0,8) and
        // twist (2,2), the quarter at s = 1/2 has edgeV (0,4) + (0.5,0.5) = (0.5,4.5).
        const struct {
            CVector2D at, eu, ev, tat, teu, tev;
            float ds, dt;
        } quarters[4] = {
            {CVector2D(0, 0), h, k, CVector2D(0, 0), th, tk, 0, 0},
            {h, h, k + q, th, th, tk + tq, half, 0},
            {k, h + q, k, tk, th + tq, tk, 0, half},
            {h + k + q, h + q, k + q, th + tk + tq, th + tq, tk + tq, half, half},
        };
        for (const auto& part : quarters) {
            TBilinearWarp p;
            p.origin = w->origin + part.at;
            p.edgeU = part.eu;
            p.edgeV = part.ev;
            p.twist = q;
            p.twistLength = w->twistLength * 0.25f;
            p.textureOrigin = w->textureOrigin + part.tat;
            p.textureEdgeU = part.teu;
            p.textureEdgeV = part.tev;
            p.textureTwist = tq;
            p.textureTwistLength = w->textureTwistLength * 0.25f;
            fRange = {range.s + part.ds, range.t + part.dt, half};
            OutputWarp(&p, changed);
        }
        fRange = range;
    }
    --fDepth;
}

// Texture points pair with destination points by index. The mapping is linear over the triangle,
// with no subdivision.
void CBilinearWarpZoziruva::RenderTriangle(CPoint2D d0, CPoint2D d1, CPoint2D d2, CPoint2D t0,
                                           CPoint2D t1, CPoint2D t2, CRect& changed) {
    TBilinearTriangle triangle{{d0, d1, d2}, {t0, t1, t2}};
    PictureRasterizeTriangle(&triangle, changed);
}

void CBilinearWarpZoziruva::RenderTriangles(const std::vector<TBilinearTriangle>& triangles,
                                            CRect& changed) {
    PictureRasterizeTriangles(triangles.data(), triangles.size(), changed);
}

void CBilinearWarpZoziruva::PictureRasterizeTriangle(TBilinearTriangle* triangle,
                                                     CRect& changed) {
    PictureRasterizeTriangles(triangle, 1, changed);
}

// The changed rectangle is the union of the triangles' bounds over all copies and isn't clipped to
// the picture. It stays null when there is no target, no triangle, or the size can't be read.
void CBilinearWarpZoziruva::PictureRasterizeTriangles(const TBilinearTriangle* triangles,
                                                      size_t count, CRect& changed) {
    changed.Nullify();
    if (!fTarget || count == 0) return;
    SInt16 rows = 0, columns = 0;
    if (glbFunc.zvtGetPictureSize(fTarget, &rows, &columns) != 0) return;
    TriangleRequest request{this, {}, fCanvas};
    // The wrap-around steps move the points, so they work on a copy and the caller's triangles
    // stay put.
    std::vector<TBilinearTriangle> moved(triangles, triangles + count);
    picture* geometry = reinterpret_cast<picture*>(fCanvas);
    const SInt16 mode = computed_plane_mode(fTarget, false);
    // Every copy of every triangle steps through the same aliases.
    for (SInt16 alias = 0;;) {
        CRect all;
        all.Nullify();
        request.triangles.clear();
        for (const TBilinearTriangle& t : moved) {
            CRect r;
            if (!triangle_bounds(t, r)) continue;
            // Bottom and right are exclusive, so at least 1 is needed to reach row or column 0.
            if (r.bottom >= 1 && r.right >= 1 && r.top < rows && r.left < columns) {
                all.Add(r);
                request.triangles.push_back(t);
            }
        }
        if (!all.Null()) {
            changed.Add(all);
            Rect rect{SInt16(all.top), SInt16(all.left), SInt16(all.bottom), SInt16(all.right)};
            contextinfo context{fTarget, mode, &rect, pBSR, &request};
            for_all_tiles_touching_rect(&context, RasterizeTriangleTileProc);
        }
        const SInt16 at = alias;
        bool more = true;
        // Triangles left out of this pass are moved too, since a later copy may land on the
        // picture.
        for (TBilinearTriangle& t : moved)
            for (CPoint2D& p : t.d) {
                // Each point starts from the same alias value; passing alias itself would let one
                // point's step advance the next point's.
                SInt16 step = at;
                more = CBrush::NextWrapAroundAlias(step, p.x, p.y, geometry);
                alias = step;
            }
        if (!more) break;
    }
}

void CBilinearWarpZoziruva::RasterizeTriangleTileProc(contextinfo* context, tileinfo* tile) {
    TriangleRequest& request = *static_cast<TriangleRequest*>(context->pen);
    // The lambda captures nothing, as it must convert to a plain function pointer; its state
    // travels through data.
    draw_computed_tile(context, tile, request.doc, &request, [](void* data, ComputedTileTarget& g) {
        TriangleRequest& q = *static_cast<TriangleRequest*>(data);
        CBilinearWarpZoziruva& w = *q.renderer;
        if (g.bytes)
            w.SetLowLevelContext(g.bytes);
        else
            w.SetLowLevelContext(g.primary, g.maskInTopByte);
        // This must follow SetLowLevelContext, which sets the clip to the whole plane.
        w.fClip = g.clip;
        w.fTileOrigin = CPoint(g.h_org, g.v_org);
        // The tile's offsets carry its origin; the pixel procedures take the layer's alone.
        const SInt16 offsetX = g.selection ? SInt16(g.offsetX - g.h_org) : 0;
        const SInt16 offsetY = g.selection ? SInt16(g.offsetY - g.v_org) : 0;
        const CRect area(g.v_org + w.fClip.top, g.h_org + w.fClip.left, g.v_org + w.fClip.bottom,
                         g.h_org + w.fClip.right);
        for (const TBilinearTriangle& t : q.triangles) {
            CRect r;
            // A quick rejection in picture coordinates. Triangles that merely touch the area pass,
            // and the row and column clipping then drops them.
            if (!triangle_bounds(t, r) || r.right < area.left || r.left > area.right ||
                r.bottom < area.top || r.top > area.bottom)
                continue;
            // Shifted as a copy, because the request's triangles are used again for the next tile.
            TBilinearTriangle local = t;
            for (CPoint2D& p : local.d) {
                p.x -= g.h_org;
                p.y -= g.v_org;
            }
            w.RasterizeTriangle(&local, offsetX, offsetY, g.selection);
        }
        w.fPixels = nullptr;
        w.fBytes = nullptr;
    });
}

// The 32-bit and 8-bit targets exclude each other, so setting one clears the other. A null target
// leaves the old clip in place.
void CBilinearWarpZoziruva::SetLowLevelContext(CPicture* target, bool writeMaskByte) {
    fPixels = target;
    fWriteMaskByte = writeMaskByte;
    fBytes = nullptr;
    if (target) fClip = CRect(0, 0, SInt32(target->Height()), SInt32(target->Width()));
}

void CBilinearWarpZoziruva::SetLowLevelContext(CMask8* target) {
    fPixels = nullptr;
    fWriteMaskByte = false;
    fBytes = target;
    if (target) fClip = CRect(0, 0, SInt32(target->Height()), SInt32(target->Width()));
}

// Takes target coordinates. Rows run from the ceiling of the top to the ceiling of the bottom,
// exclusive, so triangles stacked on a shared edge don't draw a row twice. Heights 1.2, 3.0 and
// 5.5 cover rows 2 to 5, with row 2 on the upper short edge and the rest on the lower.
void CBilinearWarpZoziruva::RasterizeTriangle(TBilinearTriangle* triangle, SInt16 offsetX,
                                              SInt16 offsetY, picture* canvasPicture) {
    int order[3] = {0, 1, 2};
    const CPoint2D* d = triangle->d;
    std::sort(order, order + 3, [&](int a, int b) { return d[a].y < d[b].y; });
    const CPoint2D &a = d[order[0]], &b = d[order[1]], &c = d[order[2]];
    const CPoint2D &ta = triangle->t[order[0]], &tb = triangle->t[order[1]],
                   &tc = triangle->t[order[2]];
    const float top = std::ceil(a.y), middle = std::ceil(b.y), bottom = std::ceil(c.y);
    if (top >= float(fClip.bottom) || top == bottom) return;
    // The sign tells on which side of the long edge the middle point lies: a (0,0), b (-5,5), c
    // (0,10) gives -50, so b is on the left. Zero means the points are in line and there is
    // nothing to fill.
    const float cross = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (cross == 0) return;
    const bool middleLeft = cross < 0;
    const Edge longEdge(a, ta, c, tc), upper(a, ta, b, tb), lower(b, tb, c, tc);
    TBilinearStripeState stripe{};
    stripe.originX = SInt16(fTileOrigin.x);
    stripe.originY = SInt16(fTileOrigin.y);
    stripe.offsetX = offsetX;
    stripe.offsetY = offsetY;
    stripe.canvasPicture = canvasPicture;
    const float first = std::max(top, float(fClip.top)), last = std::min(bottom, float(fClip.bottom));
    for (float y = first; y < last; ++y) {
        const Edge& shortEdge = y < middle ? upper : lower;
        const Edge& left = middleLeft ? shortEdge : longEdge;
        const Edge& right = middleLeft ? longEdge : shortEdge;
        stripe.y = SInt16(y);
        stripe.leftX = left.X(y);
        stripe.rightX = right.X(y);
        stripe.leftU = left.U(y);
        stripe.rightU = right.U(y);
        stripe.leftV = left.V(y);
        stripe.rightV = right.V(y);
        StripeBilinear(triangle, &stripe);
    }
}

void CBilinearWarpZoziruva::StripeBilinear(TBilinearTriangle*, TBilinearStripeState* s) {
    // Same rule as for rows: left edge 2.3 and right edge 5.0 cover columns 3 and 4, and a
    // neighbour starting at 5.0 takes column 5.
    const SInt32 from = std::max(fClip.left, SInt32(std::ceil(s->leftX)));
    const SInt32 to = std::min(fClip.right, SInt32(std::ceil(s->rightX)));
    if (from >= to) return;
    float width = s->rightX - s->leftX;
    if (width == 0) width = 1;
    const float du = (s->rightU - s->leftU) / width, dv = (s->rightV - s->leftV) / width;
    const SInt16 y = s->y;
    const SInt16 py = SInt16(s->originY + y);
    for (SInt32 x = from; x < to; ++x) {
        // Measured from the exact edge, not from the first drawn column, so clipping doesn't shift
        // the texture.
        const float dx = float(x) - s->leftX;
        const float u = s->leftU + dx * du, v = s->leftV + dx * dv;
        const SInt16 px = SInt16(s->originX + x);
        if (fBytes) {
            if (fProc8)
                fProc8(fOwner, &fBytes->RowPointer(y)[x], u, v, px, py, s->offsetX, s->offsetY,
                       s->canvasPicture);
        } else if (fPixels) {
            // The cast comes before adding x, so that x counts pixels and not bytes.
            UInt32* pixel = reinterpret_cast<UInt32*>(fPixels->RowPointer(y)) + x;
            if (fWriteMaskByte) {
                if (fProc8)
                    fProc8(fOwner, reinterpret_cast<UInt8*>(pixel) + 3, u, v, px, py, s->offsetX,
                           s->offsetY, s->canvasPicture);
            } else if (fProc32) {
                fProc32(fOwner, pixel, u, v, px, py, s->offsetX, s->offsetY, s->canvasPicture);
            }
        }
    }
}
