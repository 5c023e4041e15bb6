// The adapters through which a deformable stroke drives a simulated brush head and reads its
// tips back: one for dab brushes (one spine, the dab moves to its tip) and one for bristle
// brushes (five spines, each bristle moves to its interpolated tip, splays, and touches the paper
// as far as its tip is low; pressure ramps in over the first points).
#pragma once

#include "brushes/engine/BrushEngineTypes.h"
#include "core/CRect.h"

class CDeformableMedia;
struct TBristlePoint;
struct TSpeckleDef;

// The approximate convex hull of integer points over strips of h; the hull's point count.
int nearHull_2D(const Point* points, int count, int strips, Point* hull);
float isLeft(Point p0, Point p1, Point p2);

class CDeformableBrush {
public:
    CDeformableBrush() = default;
    virtual ~CDeformableBrush();
    CDeformableBrush(const CDeformableBrush&) = delete;
    CDeformableBrush& operator=(const CDeformableBrush&) = delete;

    void TerminateDeformableMedia();

    bool initialized() const { return fSpineCount > 0; }
    SInt32 points() const { return fPointCount; }
    SInt32 delayPoints() const { return fDelayPoints; }
    const CDeformableMedia* media() const { return fMedia; }

    // A simulation position (document pixels, y up) on the screen (y up), with the view's zoom
    // and rotation; (0, 0), 1 and 0 without a drawing document.
    static void ConvertPositionToGlobalPosition(const double* position, double* global,
                                                double& zoom, double& rotation);
    static void GetProjection(double m[4][4], double x, double y, double z, double angleX,
                              double angleY, double angleZ);
    static void MultTransfo(double a[4][4], const double b[4][4]);

    // Whether the heads made from now on show themselves in the ghost window by the pen, bent
    // by the stroke's own pen points (pressure, tilt, bearing, rotation). Off unless asked for.
    static void SetHeadShown(bool shown);
    static bool HeadShown();

protected:
    // Whether the head made for these values can stay (it never stays when it shows a ghost).
    bool KeepsMedia(SInt32 dabType, SInt32 oilProfile, double fanness, double roundness,
                    double profile, double length, double rigidity, double friction,
                    double heightBase) const;
    // The counts and heights of the head, and a new head, with its ghost when heads are shown.
    void InitializeHead(SInt32 spines, double heightBase, SInt32 bristleCount,
                        const TBristlePoint* bristles, SInt32 dabType, SInt32 oilProfile,
                        double fanness, double roundness, double profile, double length,
                        double rigidity, double friction);
    // The simulated height of a pen pressure: 0 for a knife.
    double Height(double pressure) const;

    SInt32 fSpineCount = 0;
    SInt32 fJointsPerSpine = 0;
    double fHeightBase = 0;
    double fHeightRange = 0;
    CDeformableMedia* fMedia = nullptr;  // owned
    BrushTrackingState* fFirstState = nullptr;  // owned, with its own point
    SInt32 fPointCount = 0;
    SInt32 fDelayMinimum = 10;
    SInt32 fDelayMaximum = 50;
    SInt32 fDelayPoints = 0;
};

class CDeformableBitmapBrush : public CDeformableBrush {
public:
    CDeformableBitmapBrush() = default;
    ~CDeformableBitmapBrush() override;
    void InitializeDeformableMedia(SInt32 dabType, SInt32 oilProfile, double fanness,
                                   double roundness, double profile, double length,
                                   double rigidity, double friction, double heightMin);
    // With a state: the head follows the point and the point moves to the tip; with none the
    // head relaxes.
    void UpdateDeformableMedia(BrushTrackingState* state, bool first);
    void TerminateDeformableMedia();

private:
    double* fSpineTips = nullptr;  // owned, four values a spine
};

class CDeformableBristleBrush : public CDeformableBrush {
public:
    CDeformableBristleBrush() = default;
    ~CDeformableBristleBrush() override;

    virtual void PaintFirstPoint(BrushTrackingState* previous, BrushTrackingState* current) = 0;
    virtual void PaintNextPoint(BrushTrackingState* previous, BrushTrackingState* current,
                                bool sampleOnly, CRect& changed) = 0;
    // Before the next-point painting of a click: a bristle that has not moved would paint a line
    // of no length, which is nothing.
    virtual void BeforeClickDab() {}

    void InitializeDeformableMedia(TSpeckleDef& speckles, SInt32 dabType, SInt32 oilProfile,
                                   double fanness, double roundness, double profile,
                                   double length, double rigidity, double friction,
                                   double heightMin);
    void DeformableMediaFirstPoint(TSpeckleDef& speckles, BrushTrackingState* state);
    void DeformableMediaNextPoint(TSpeckleDef& speckles, BrushTrackingState* previous,
                                  BrushTrackingState* current, bool sampleOnly, CRect& changed);
    void DeformableMediaEndStroke(TSpeckleDef& speckles, CRect& changed);
    // The stroke's first state kept for its end, and the points painted after it counted, for a
    // bristle brush without a head: a stroke of one click paints its dab there at its end.
    void PlainFirstPoint(BrushTrackingState* state);
    void PlainNextPoint() { ++fPointCount; }
    void PlainEndStroke(CRect& changed);
    void UpdateDeformableMedia(TSpeckleDef& speckles, BrushTrackingState* state, bool first);
    void TerminateDeformableMedia();
    void SetGhostConvexHull(TSpeckleDef& speckles);

private:
    SInt32 fBristleCount = 0;
    double* fBristleTips = nullptr;      // owned, four values a bristle
    double* fBristleProfiles = nullptr;  // owned, one a bristle
    double fCentreX = 0, fCentreY = 0;
    double fSplay = 0;

public:
    double splay() const { return fSplay; }
};
