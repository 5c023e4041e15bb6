// The simulated brush head behind the deformable brushes: a few simulated spines that bend under
// their stiffness, the paper and friction, and one interpolated spine for every visible bristle.
// Document pixels with y up and z the height above the paper; pen angles as fractions of a turn
// (bearing, rotation) or of a quarter turn (tilt). It can draw itself into the brush ghost.
#pragma once

#include "brushes/deformable/CInterpolatedSpine.h"
#include "brushes/deformable/CJoint.h"
#include "brushes/deformable/CSpine.h"

struct TBristlePoint;

class CDeformableMedia : public CJoint {
public:
    explicit CDeformableMedia(bool showGhost);
    ~CDeformableMedia();
    CDeformableMedia(const CDeformableMedia&) = delete;
    CDeformableMedia& operator=(const CDeformableMedia&) = delete;

    void Initialize(void* engineContext, void* context2, int bristleCount,
                    const TBristlePoint* bristles, double radius, double fanOut, double roundness,
                    double profileAmount, double lengthFactor, double rigidity, double friction,
                    int spineCount, int jointCount, long dabType, long profileCode);
    // position: (x, y, z, w); a knife may raise its z in place. screenPoint places the ghost.
    void Update(const double* screenPoint, double* position, double bearing, double tilt,
                double rotation, double displayScale, double spread, bool draw, bool jump);
    void Reset();
    void Display(const double* origin, double scale) const;
    void GetTransfo(double m[4][4], double length, double bearing, double tilt,
                    double rotation) const;
    void GetSpineTipPos(int i, double* out) const;
    void GetInterpolatedSpineTipPos(int i, double* out) const;
    double GetInterpolatedSpineProfile(int i) const;
    void GetCenterSpinePos(double& x, double& y) const;
    void GetCenterSpineTrans(double& x, double& y) const;

    int SpineCount() const { return fSpineCount; }
    const CSpine& Spine(int i) const { return fSpines[i]; }
    int TipCount() const { return fTips ? fTips->Count() : 0; }
    double BristleLength() const { return fBristleLength; }
    double Diagonal() const { return fDiagonal; }
    long DabType() const { return fDabType; }
    long ProfileCode() const { return fProfileCode; }
    bool ShowsGhost() const { return fShowGhost; }
    const double* Position() const { return fPosition; }
    const double* PreviousPosition() const { return fPrevious; }
    const double* Pose() const { return &fLength; }  // length, bearing, tilt, rotation
    double FanOut() const { return fFanOut; }
    double Roundness() const { return fRoundness; }
    double ProfileAmount() const { return fProfileAmount; }
    double LengthFactor() const { return fLengthFactor; }
    double Rigidity() const { return fRigidity; }
    double Friction() const { return fFriction; }

private:
    void InitializeBristleBrush(double d, double l, int n, int j);
    void InitializePaletteKnife(double d, double l, int n, int j);
    void UpdateSpines(bool optimize);

    double fFerrule[4] = {0, 0, 0, 1};
    double fPreviousFerrule[4] = {0, 0, 0, 1};
    double fHandle[4] = {0, 0, 0, 1};
    double fPreviousHandle[4] = {0, 0, 0, 1};
    double fDiagonal = 0;
    double fBristleLength = 0;
    int fSpineCount = 0;
    CSpine* fSpines = nullptr;               // owned
    CInterpolatedSpineTips* fTips = nullptr;  // owned
    long fDabType = 5;
    long fProfileCode = 1;
    double fFanOut = 0, fRoundness = 0, fProfileAmount = 0, fLengthFactor = 0, fRigidity = 0,
           fFriction = 0;
    bool fShowGhost = false;
};
