// A polyline of stroke points, each with its radius, opacity and colour, painted as one
// continuous texture-mapped ribbon. Each segment is two bilinear quads (the halves left and
// right of the centre line) with texture coordinates s along the segment and v across the
// ribbon (0 left edge, 0.5 centre, 1 right edge); joins are mitred inside a turn and rounded
// outside, and the ends are square. A segment is drawn one call late, once the join at its far
// end is known. The pixel writers turn (s, v) into the variant's profile, the opacity and a
// colour from the stroke's colours, the gradient or the pattern.
#pragma once

#include <memory>

#include "LumivarRIPLib/Source/CPixel.h"
#include "brushes/computed/CBilinearWarp.h"

// The whole geometric and interpolation state of a stroke, to draw a segment twice alike.
struct TMappedStrokeState {
    bool first;
    CPoint2D startCentre;
    float startRadius, startOpacity;
    CPixel startColour;
    float startPatternPosition;
    CPoint2D endCentre;
    float endRadius, endOpacity;
    CPixel endColour;
    float endPatternPosition;
    CVector2D direction;
    float length;
    float startJoinAngle;
    CPoint2D leftArcMiddle, leftArcEnd, leftStart;
    CPoint2D rightArcMiddle, rightArcEnd, rightStart;
    bool leftArc, rightArc;
    float startLevel, endLevel;
    bool useMip;
};

class CMappedStroke : private TMappedStrokeState {
public:
    // The colours come with each segment.
    static CMappedStroke* Create(picture* target, canvas* doc, mask_entry* mask);
    ~CMappedStroke();
    CMappedStroke(const CMappedStroke&) = delete;
    CMappedStroke& operator=(const CMappedStroke&) = delete;

    // Adds a segment, drawing the one before it; radii are in pixels, opacities 0..1.
    void RenderLine(const CPoint2D& p0, const CPoint2D& p1, float radius0, float radius1,
                    float opacity0, float opacity1, const CPixel& colour0, const CPixel& colour1,
                    CRect& changed);
    // Draws the pending segment with a square end; the next segment starts a new ribbon.
    void RenderLineEnd(CRect& changed);
    void SaveState(TMappedStrokeState& state) const { state = *this; }
    void RestoreState(const TMappedStrokeState& state) {
        static_cast<TMappedStrokeState&>(*this) = state;
    }
    void ComputeMipLevels(const CPoint2D destination[4], const CPoint2D texture[4]);
    // A fan about centre from start to end (texture tS to tE, the centre at tC) turning by
    // angle, with increasing angle (y down) or decreasing.
    void RenderCircularSection(const CPoint2D& centre, float radius, const CPoint2D& start,
                               const CPoint2D& end, const CPoint2D& tS, const CPoint2D& tE,
                               const CPoint2D& tC, float angle, bool increasing, CRect& changed);

    static void WritePixel(void* stroke, UInt32* pixel, float s, float v, SInt16 x, SInt16 y,
                           SInt16 offsetX, SInt16 offsetY, picture* canvasPicture);
    static void WritePixel8(void* stroke, UInt8* pixel, float s, float v, SInt16 x, SInt16 y,
                            SInt16 offsetX, SInt16 offsetY, picture* canvasPicture);

    // Triangles of one round join at most.
    static constexpr int kMaximumFanSteps = 100;
    bool Pending() const { return !first; }

private:
    CMappedStroke();
    // The far join of the pending segment: its angle, its rounded sides and its points.
    struct Joint {
        float angle = 0;
        bool leftArc = false, rightArc = false;
        CPoint2D leftMiddle{0, 0}, leftEnd{0, 0}, leftPoint{0, 0};
        CPoint2D rightMiddle{0, 0}, rightEnd{0, 0}, rightPoint{0, 0};
        CPoint2D previousLeftEnd{0, 0}, previousRightEnd{0, 0};
    };
    void RenderPending(const Joint& joint, float jointRadius, CRect& changed);
    // The pixel's coverage times its opacity (16.16) and its colour; false when it is not
    // painted.
    bool Shade(float s, float v, SInt32& opacity, UInt32& colour, UInt32& patternPixel) const;

    float fTolerance = 0.1f;
    SInt16 fSource = 0;  // the colour source of the segment being drawn
    std::unique_ptr<CBilinearWarpZoziruva> fRenderer;
};

struct BrushStateRec;
struct VectorBrushMessage;
// Raises or lowers the 32-bit depth pixels of a message's run by the brush state's depth.
void local_vp_pen(VectorBrushMessage* message, BrushStateRec* state);
