/*
 * Poses the simulated spines of a brush or knife head and lets the interpolated bristles follow
 * them. Initialize comes first: it sizes the head, builds the spines and then the tips, which keep
 * a pointer into the spine array. Each pen sample then goes through Update, which settles the
 * pose, places ferrule and handle, moves the spines, blends the tips from them and last redraws
 * the ghost. The getters read the positions left by the latest pass. The ghost window is one
 * global shared by the heads that show it, so its pointer is tested before use.
 */
#include "brushes/deformable/CDeformableMedia.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "brushes/deformable/CMacGhostWindow.h"

namespace {

// One pose value toward its target, the short way round the 0/1 seam.
double approach_periodic(double current, double target, double rate) {
    // Values half a turn or more apart are nearer across the seam, so the target first moves by a
    // whole turn. From 0.9 to 0.1 at rate 0.1 the target becomes 1.1 and the result 0.92; without
    // the shift it would run back to 0.82.
    if (std::fabs(target - current) >= 0.5) target += current <= target ? -1 : 1;
    double v = current + (target - current) * rate;
    // Brings a result that crossed the seam back into 0..1: from 0.02 to 0.9 at rate 0.5 the
    // target is -0.1, the step lands on -0.04 and 0.96 is returned.
    if (v > 1) v -= 1;
    if (v < 0) v += 1;
    return v;
}

// A screen coordinate or size as a whole number; a value beyond any screen is held at 32767.
int ScreenInt(double v) { return std::isfinite(v) ? int(std::clamp(v, -32767.0, 32767.0)) : 0; }

}  // namespace

CDeformableMedia::CDeformableMedia(bool showGhost) : fShowGhost(showGhost) {
    if (showGhost && !g_pGhostWindow) g_pGhostWindow = new CMacGhostWindow;
}

CDeformableMedia::~CDeformableMedia() {
    // The window goes with the first ghost-showing head to be destroyed. Clearing the global lets
    // the tests in any other head skip the drawing.
    if (fShowGhost && g_pGhostWindow) {
        g_pGhostWindow->Terminate();
        delete g_pGhostWindow;
        g_pGhostWindow = nullptr;
    }
    delete[] fSpines;
    delete fTips;
}

void CDeformableMedia::Initialize(void*, void*, int bristleCount, const TBristlePoint* bristles,
                                  double radius, double fanOut, double roundness,
                                  double profileAmount, double lengthFactor, double rigidity,
                                  double friction, int spineCount, int jointCount, long dabType,
                                  long profileCode) {
    fFanOut = fanOut;
    fRoundness = roundness;
    fProfileAmount = profileAmount;
    fLengthFactor = lengthFactor;
    fRigidity = rigidity;
    fFriction = friction;
    fDabType = dabType;
    fProfileCode = profileCode;
    fBristleLength = lengthFactor * radius;
    // The tips and Display divide the root of 2 out again: a radius of 10 is stored as about 14.14
    // and read back as 10. The simulated spines use the larger value, so four of them on the ring
    // form a square that just encloses the bristle disc.
    fDiagonal = radius * 1.4142135623730951;
    fLength = fAngles[0] = fAngles[1] = fAngles[2] = 0;
    fPosition[0] = fPosition[1] = fPosition[2] = 0;
    // The count is cleared with the array because both builders return early when asked for no
    // spines, and the loops that follow must not walk freed memory.
    delete[] fSpines;
    fSpines = nullptr;
    fSpineCount = 0;
    if (IsKnifeDabType(dabType))
        InitializePaletteKnife(fDiagonal, fBristleLength, spineCount, jointCount);
    else
        InitializeBristleBrush(fDiagonal, fBristleLength, spineCount, jointCount);
    UpdateSpines(false);
    delete fTips;
    // Built after the spines, since the tips store fSpines and its count; whoever replaces the
    // spine array must replace the tips too.
    fTips = new CInterpolatedSpineTips;
    fTips->Initialize(bristleCount, bristles, fDiagonal, fBristleLength, fanOut, roundness,
                      profileAmount, fSpineCount, jointCount, fSpines, dabType, profileCode);
    if (fShowGhost && g_pGhostWindow) g_pGhostWindow->Initialize(ScreenInt(fBristleLength * 2 + fDiagonal));
}

// With optimize off the spines stand upright whatever fAngles holds, which is the rest state for
// Initialize and Reset; with it on they take the current pose.
void CDeformableMedia::UpdateSpines(bool optimize) {
    double m[4][4];
    GetTransfo(m, 0, optimize ? fAngles[0] : 0, optimize ? fAngles[1] : 0,
               optimize ? fAngles[2] : 0);
    for (int i = 0; i < fSpineCount; ++i) fSpines[i].Update(fPosition, m, optimize);
}

// Puts n - 1 spines on a ring of radius d and the last at the centre. For n = 5 the step is a
// quarter turn and the roots are (0, d), (-d, 0), (0, -d), (d, 0) and (0, 0). The centre must stay
// last: the spread of the tips and GetCenterSpinePos take the last spine for it.
void CDeformableMedia::InitializeBristleBrush(double d, double l, int n, int j) {
    if (n <= 0) return;
    fSpines = new CSpine[size_t(n)];
    fSpineCount = n;
    // A fan-out of 0 gives the ring the centre's angle of pi/2; a fan-out of 1 brings it down to
    // 0.
    const double fan = (1 - fFanOut) * M_PI * 0.5;
    const double step = n > 1 ? 2 * M_PI / (n - 1) : 0;
    for (int k = 0; k + 1 < n; ++k) {
        const double theta = (k + 1) * step;
        fSpines[k].Initialize(d, d * std::cos(theta), d * std::sin(theta), j, l,
                              GetSpineNormalizedLength(fProfileCode, fProfileAmount, 1.0), fan,
                              fRigidity, fFriction, fDabType);
    }
    fSpines[n - 1].Initialize(d, 0, 0, j, l,
                              GetSpineNormalizedLength(fProfileCode, fProfileAmount, 0),
                              M_PI / 2, fRigidity, fFriction, fDabType);
}

void CDeformableMedia::InitializePaletteKnife(double d, double l, int n, int j) {
    if (n <= 0) return;
    fSpines = new CSpine[size_t(n)];
    fSpineCount = n;
    for (int k = 0; k < n; ++k) {
        // A one-strip blade sits at its left end, where a blade of several begins.
        const double x = n > 1 ? -d + k * 2 * d / (n - 1) : -d;
        // u runs from -1 at the left end to 1 at the right. Truncated, it gives the end strips the
        // profile length at r = 1 and the strips between them that at r = 0. The fan angle changes
        // evenly instead: a fan-out of 0.5 takes it from 0.75 pi to 0.25 pi.
        const double u = d != 0 ? x / d : 0;
        fSpines[k].Initialize(d, x, 0, j, l,
                              GetSpineNormalizedLength(fProfileCode, fProfileAmount,
                                                       std::fabs(std::trunc(u))),
                              M_PI / 2 - fFanOut * (M_PI / 2) * u, fRigidity, fFriction, fDabType);
    }
}

void CDeformableMedia::GetTransfo(double m[4][4], double length, double bearing, double tilt,
                                  double rotation) const {
    // The added quarter turn makes bearing 0 tilt about y alone: phi is pi/2, alpha 0 and beta
    // tilt * pi/2. At bearing 0.25 phi is pi, so alpha is -tilt * pi/2 and beta 0.
    const double phi = 2 * M_PI * bearing + M_PI / 2;
    const double alpha = FastTrig().cosLUT(phi) * (M_PI / 2) * tilt;
    const double beta = FastTrig().sinLUT(phi) * (M_PI / 2) * tilt;
    const double gamma = 2 * M_PI * rotation;
    // Tz(L) · Rz(γ) · Rx(α) · Ry(β): the joint transform of (γ about z) composed in this order.
    double rz[4][4], rx[4][4], ry[4][4];
    CJoint::GetTransfo(rz, length, 0, 0, gamma);
    CJoint::GetTransfo(rx, 0, alpha, 0, 0);
    CJoint::GetTransfo(ry, 0, 0, beta, 0);
    CJoint::MultTransfo(rz, rx);
    CJoint::MultTransfo(rz, ry);
    std::memcpy(m, rz, sizeof rz);
}

void CDeformableMedia::Update(const double* screenPoint, double* position, double bearing,
                              double tilt, double rotation, double displayScale, double spread,
                              bool draw, bool jump) {
    if (jump) {
        fAngles[0] = bearing;
        fAngles[1] = tilt;
        fAngles[2] = rotation;
    } else {
        // The share of the remaining gap closed by one call: a boost of 0 gives 0.01, a boost of 1
        // gives 0.1.
        const double rate = DeformableBoost() * 0.09 + 0.01;
        fAngles[0] = approach_periodic(fAngles[0], bearing, rate);
        // Tilt runs from upright to lying flat and has no seam: it eases straight to its target.
        fAngles[1] += (tilt - fAngles[1]) * rate;
        fAngles[2] = approach_periodic(fAngles[2], rotation, rate);
    }
    const bool knife = IsKnifeDabType(fDabType);
    double m[4][4];
    if (knife) {
        GetTransfo(m, 0, fAngles[0], fAngles[1], fAngles[2]);
        // A trial pass finds how far the first joints would sink below the paper at z = 0, and the
        // caller's z rises by that much: a lowest joint at -3 adds 3. Starting from 0 means the
        // blade is never lowered. This must precede the copy into fPosition, from which the spines
        // are placed again.
        double lowest = 0;
        for (int i = 0; i < fSpineCount; ++i) {
            fSpines[i].Update(position, m, false);
            if (fSpines[i].JointCount() > 0)
                lowest = std::min(lowest, fSpines[i].Joint(0).fPosition[2]);
        }
        position[2] -= lowest;
    }
    std::memcpy(fPrevious, fPosition, sizeof fPrevious);
    std::memcpy(fPosition, position, sizeof fPosition);
    std::memcpy(fPreviousFerrule, fFerrule, sizeof fFerrule);
    std::memcpy(fPreviousHandle, fHandle, sizeof fHandle);
    GetTransfo(m, 0.5 * fBristleLength, fAngles[0], fAngles[1], fAngles[2]);
    // Row 3 of the matrix is its translation, here half a bristle length along the tilted axis.
    for (int c = 0; c < 3; ++c) fFerrule[c] = m[3][c] + position[c];
    double t[4][4];
    if (knife) {
        // A knife handle is cranked: 1.5 bristle lengths more, turned by pi/4, are composed onto
        // the ferrule's frame. A brush handle runs straight for 2.0, the same total.
        CJoint::GetTransfo(t, 1.5 * fBristleLength, M_PI / 4, 0, 0);
        CJoint::MultTransfo(t, m);
    } else {
        GetTransfo(t, 2.0 * fBristleLength, fAngles[0], fAngles[1], fAngles[2]);
    }
    for (int c = 0; c < 3; ++c) fHandle[c] = t[3][c] + position[c];
    // The spines move before the tips, which are weighted sums of the joints left by this pass.
    UpdateSpines(true);
    if (fTips) fTips->Update(fSpineCount, fSpines, spread);
    if (fShowGhost && g_pGhostWindow) {
        // The window is cleared and moved even when draw is false, so it then follows the pen
        // empty.
        g_pGhostWindow->Clear();
        if (draw) Display(fPosition, displayScale);
        g_pGhostWindow->Update(ScreenInt(screenPoint[0] - fBristleLength),
                               ScreenInt(-screenPoint[1] - fBristleLength));
    }
}

// Returns the pose to zero and restarts the spines' counters. The interpolated tips are not
// recomputed here; they keep their last places until the next Update.
void CDeformableMedia::Reset() {
    fLength = fAngles[0] = fAngles[1] = fAngles[2] = 0;
    fPosition[0] = fPosition[1] = fPosition[2] = 0;
    UpdateSpines(false);
    for (int i = 0; i < fSpineCount; ++i) fSpines[i].ResetCounter();
}

void CDeformableMedia::Display(const double* origin, double scale) const {
    if (!g_pGhostWindow) return;
    // A lone spine is drawn 64 times, shifted around a circle of the head's radius in steps of
    // pi/32, to show the whole dab.
    if (fSpineCount == 1) {
        for (int k = 0; k < 64; ++k) {
            const double theta = k * M_PI / 32;
            const double o[4] = {origin[0] + fDiagonal / std::sqrt(2.0) * std::cos(theta),
                                 origin[1] + fDiagonal / std::sqrt(2.0) * std::sin(theta),
                                 origin[2], 1};
            fSpines[0].Display(o, scale, false);
        }
    } else if (fTips) {
        for (int i = 0; i < fTips->Count(); ++i) fTips->Spine(i).Display(origin, scale);
    }
    const double d[3] = {fHandle[0] - fPosition[0], fHandle[1] - fPosition[1],
                         fHandle[2] - fPosition[2]};
    const bool knife = IsKnifeDabType(fDabType), flat = IsFlatDabType(fDabType);
    const auto at = [&](double x, double y) {
        return CGPointMake(float((x - origin[0]) * scale), float((y - origin[1]) * scale));
    };
    if (!knife && fBristleLength != 0) {
        const double w = scale * fDiagonal;
        // Foreshortens the ferrule by the handle's rise: upright, d[2] is two bristle lengths and
        // h equals w; at one bristle length h is half of w.
        double h = fDiagonal * d[2] / (2 * fBristleLength) * scale;
        if (!flat) h *= fRoundness;
        const double planar = std::sqrt(d[0] * d[0] + d[1] * d[1]);
        double a = 0;
        if (planar != 0) {
            if (flat) {
                a = 2 * M_PI * fAngles[2];
            } else {
                // Both forms equal acos(-d[0] / planar); the y test then picks the sign, so a is
                // the direction opposite the handle. A handle toward +y gives -pi/2, which the
                // quarter turn below makes 0.
                const double c = fHandle[0] > fPosition[0] ? std::acos(-d[0] / planar)
                                                           : M_PI - std::acos(d[0] / planar);
                a = fHandle[1] <= fPosition[1] ? c : -c;
            }
        }
        a += M_PI / 2;
        g_pGhostWindow->DrawFerule(float(fPosition[0] - origin[0] - w / 2),
                                   float(fPosition[1] - origin[1] - h / 2), float(d[0] * 0.1),
                                   float(d[1] * 0.1), float(w), float(h), float(a));
    }
    if (knife) {
        g_pGhostWindow->DrawHandle(at(fPosition[0], fPosition[1]), at(fFerrule[0], fFerrule[1]));
        g_pGhostWindow->DrawHandle(at(fFerrule[0], fFerrule[1]), at(fHandle[0], fHandle[1]));
    } else {
        g_pGhostWindow->DrawHandle(at(fPosition[0] + 0.1 * d[0], fPosition[1] + 0.1 * d[1]),
                                   at(fHandle[0], fHandle[1]));
    }
    for (int i = 0; i < fSpineCount; ++i) fSpines[i].Display(origin, scale, true);
}

// The last joint is the tip; a spine without joints answers with its root. The caller supplies
// four doubles and an index below SpineCount().
void CDeformableMedia::GetSpineTipPos(int i, double* out) const {
    const CSpine& s = fSpines[i];
    const CJoint& tip = s.JointCount() > 0 ? s.Joint(s.JointCount() - 1) : s;
    std::memcpy(out, tip.fPosition, 4 * sizeof(double));
}

// Needs the tips built by Initialize and an index below TipCount().
void CDeformableMedia::GetInterpolatedSpineTipPos(int i, double* out) const {
    const CInterpolatedSpine& s = fTips->Spine(i);
    const CJoint& tip = s.JointCount() > 0 ? s.Joint(s.JointCount() - 1) : s;
    std::memcpy(out, tip.fPosition, 4 * sizeof(double));
}

double CDeformableMedia::GetInterpolatedSpineProfile(int i) const {
    return fTips->Spine(i).ProfileLength();
}

// Gives the last spine's tip with both signs turned, so a tip at (3, -2) yields (-3, 2).
void CDeformableMedia::GetCenterSpinePos(double& x, double& y) const {
    x = y = 0;
    if (fSpineCount <= 0) return;
    double p[4];
    GetSpineTipPos(fSpineCount - 1, p);
    x = -p[0];
    y = -p[1];
}

void CDeformableMedia::GetCenterSpineTrans(double& x, double& y) const {
    x = y = 0;
    if (!fTips || fTips->Count() == 0 || fSpineCount <= 0) return;
    // The last simulated spine decides which joint counts as the tip, and bristles lacking that
    // joint are left out of both sum and count. Tips averaging (12, 5) under a head at (10, 5)
    // give (2, 0).
    const int m = fSpines[fSpineCount - 1].JointCount() - 1;
    double sx = 0, sy = 0;
    int n = 0;
    for (int i = 0; i < fTips->Count(); ++i) {
        const CInterpolatedSpine& s = fTips->Spine(i);
        if (m < 0 || m >= s.JointCount()) continue;
        sx += s.Joint(m).fPosition[0];
        sy += s.Joint(m).fPosition[1];
        ++n;
    }
    if (n == 0) return;
    x = sx / n - fPosition[0];
    y = sy / n - fPosition[1];
}
