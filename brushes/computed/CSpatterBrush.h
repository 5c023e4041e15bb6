// The spatter brushes: a virtual nozzle above the paper fires random rays inside its cone along
// every stroke segment and marks where each ray lands with a soft particle, one pixel, a short
// streak pointing away from the nozzle, or a liquid-ink drop.
#pragma once

#include "brushes/computed/CBrush.h"

class CAntiAliasedLine;
class CMask8;
class CPicture;
struct contextinfo;

class CSpatterBrush : public CBrush {
public:
    static CSpatterBrush* Create(CBrushType type, CBrushGlobals* globals);
    using CBrush::CBrush;
    ~CSpatterBrush() override;

    void SetUp() override {}
    void SetUpStroke(picture* target, canvas* doc, mask_entry* mask) override;
    void PaintVector(BrushTrackingState* previous, BrushTrackingState* current, bool first,
                     bool sampleOnly, bool modifier) override;
    void EndStroke(CRect& changed) override;
    UInt32 GetColor() override { return fGlobals->color.Get(); }
    void SetColor(CPixel) override {}

    void RenderAirbrushLine(BrushTrackingState* previous, BrushTrackingState* current,
                            bool modifier, CRect& changed);
    // The streak's colour and opacity at a position along it (16.16, 0 at the landing point).
    static void GradientProc(void* data, SInt32 t, CPixel& colour, SInt32& opacity);

    // One particle of radius size at picture coordinates, at every wrap-around copy.
    void PictureRenderParticle(float x, float y, CPixel colour, float size, float opacity,
                               SInt16 falloff, CRect& changed);
    void PictureRenderPixel(float x, float y, CPixel colour, float opacity, CRect& changed);
    static void ParticleRect(picture* pic, float x, float y, float diameter, CRect& r);
    static void PixelRect(picture* pic, float x, float y, CRect& r);
    static void ParticleTileProc(contextinfo* context, tileinfo* tile);
    static void PixelTileProc(contextinfo* context, tileinfo* tile);
    // Target coordinates; offsets place the target's pixels in the selection picture.
    static void RenderParticle(CPicture* target, bool maskInTopByte, bool dye, bool water, float x,
                               float y, CPixel colour, float diameter, float opacity,
                               SInt16 falloff, CRect& changed, SInt16 offsetX, SInt16 offsetY,
                               picture* selection);
    static void RenderParticle(CMask8* target, float x, float y, CPixel colour, float diameter,
                               float opacity, SInt16 falloff, CRect& changed, SInt16 offsetX,
                               SInt16 offsetY, picture* selection);
    static void RenderPixel(CPicture* target, bool maskInTopByte, float x, float y, CPixel colour,
                            float opacity, CRect& changed, SInt16 offsetX, SInt16 offsetY,
                            picture* selection);
    static void RenderPixel(CMask8* target, float x, float y, CPixel colour, float opacity,
                            CRect& changed, SInt16 offsetX, SInt16 offsetY, picture* selection);

    // The streak's colour procedure data.
    struct StreakColour {
        SInt32 opacityScale = 0;  // 16.16
        CPixel second{0};         // the picture under the last streak, for bleeding
        CPixel colour{0};         // the last mark's colour
    };

private:
    CAntiAliasedLine* fLine = nullptr;  // owned, type 8 during a stroke
    StreakColour fStreak;
};
