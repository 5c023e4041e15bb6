/*
 * Moves one bristle with the head and bends it against the paper. Update places the chain rigidly,
 * then Optimize may solve for new joint angles and the chain is placed again. The solver works on
 * a flat vector of angles, and ObjectiveFunction turns each trial vector into an energy and one
 * height constraint per joint. Initialize must run first, since it allocates the joints and the
 * vector.
 */
#include "brushes/deformable/CSpine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "brushes/BrushDefinition.h"
#include "brushes/deformable/CMacGhostWindow.h"
#include "brushes/engine/BrushEngineBoundary.h"

bool IsKnifeDabType(long t) { return t == 7 || t == 16 || t == 21; }
bool IsFlatDabType(long t) { return t == 6 || t == 15 || t == 20 || t == 25; }

double DeformableBoost() { return glbLumivar.bdef ? glbLumivar.bdef->boost : 0.0; }
double DeformableRadius() { return glbLumivar.bdef ? glbLumivar.bdef->radius : 1.0; }

CSpine::~CSpine() {
    Terminate();
    delete[] fJoints;
    delete[] fVariables;
}

void CSpine::Initialize(double R, double x, double y, int n, double length, double lengthFactor,
                        double fanAngle, double rigidity, double friction, long dabType) {
    fDabType = dabType;
    InitializeRoot(x, y, Knife());
    fTotalLength = length;
    fLengthFactor = lengthFactor;
    delete[] fJoints;
    delete[] fVariables;
    fJointCount = std::max(0, n);
    fJoints = new CJoint[size_t(fJointCount)];
    fVariables = new double[2 * size_t(fJointCount)]();
    for (int i = 0; i < fJointCount; ++i) {
        // This equals 10 · (n - i) / n · 5^(-rigidity · i). The first joint gets 10 whatever the
        // rigidity; with four joints and rigidity 1 the second gets 7.5 / 5 = 1.5.
        const double stiffness = 10.0 * (fJointCount - i) *
                                 std::pow(5.0, rigidity * (fJointCount - i)) /
                                 (fJointCount * std::pow(5.0, rigidity * fJointCount));
        fJoints[i].Initialize(ChainSegment(i, fJointCount, length, x, R, Knife()),
                              ChainFirstAngle(i, x, fanAngle, Knife()), 0, 0, stiffness);
    }
    fFriction = (friction + 0.25) * 0.05;
    CSqp::Initialize(2 * fJointCount, 0, fJointCount, 20, 0.0001);
    const double rho = DeformableRadius(), boost = DeformableBoost();
    // Boost blends from the long interval at 0 to the short one at 1: radius 50 and boost 0.5 give
    // 50 + (10 - 50) · 0.5 = 30.
    const double interval =
        std::trunc(std::max(25.0, rho) + (std::max(5.0, rho / 5) - std::max(25.0, rho)) * boost);
    // A variant's boost or radius out of range solves on every update rather than never.
    fSolveInterval = std::isfinite(interval) ? int(std::clamp(interval, 0.0, 1.0e6)) : 0;
    fUpdateCounter = 0;
}

// anchor must point to four doubles, as the whole of fAnchor is copied.
void CSpine::Update(const double* anchor, const double m[4][4], bool optimize) {
    std::memcpy(fAnchor, anchor, sizeof fAnchor);
    std::memcpy(fBrushFrame, m, sizeof fBrushFrame);
    GetTransfo(fRootFrame, fLength, fAngles[0], fAngles[1], fAngles[2]);
    MultTransfo(fRootFrame, fBrushFrame);
    CJoint::Update(fAnchor, fRootFrame);
    UpdateJoints();
    if (optimize) {
        Optimize();
        // The solver's trials overwrite the joint positions and a solve changes the angles, so the
        // chain is placed again from the angles kept.
        UpdateJoints();
    }
}

void CSpine::UpdateJoints() { CJoint::UpdateChain(fJoints, fJointCount, fRootFrame, fAnchor); }

// For three joints the vector holds the first angles of joints 0, 1, 2, then the third angle of
// joint 0 and the second angles of joints 1 and 2. A knife fills only the first n entries, without
// the first angles. Optimize, SpineConstraints and SpringEnergy rely on this same order.
void CSpine::LoadVariables() {
    const int n = fJointCount;
    for (int i = 0; i < n; ++i) {
        if (Knife()) {
            fVariables[i] = i == 0 ? fJoints[0].fAngles[2] : fJoints[i].fAngles[1];
        } else {
            fVariables[i] = fJoints[i].fAngles[0];
            fVariables[n + i] = i == 0 ? fJoints[0].fAngles[2] : fJoints[i].fAngles[1];
        }
    }
}

void CSpine::Optimize() {
    const int n = fJointCount;
    if (n <= 0) return;
    const double maxDelta = (DeformableBoost() + 1) * M_PI / 32;
    LoadVariables();
    if (fUpdateCounter == 0) {
        double* u = fVariables;
        // When Sqp returns false the angles stay as they were.
        if (Sqp(u)) {
            const auto approach = [&](double& v, double target) {
                target = std::fmod(target, 6.283185307179586);
                const double d = target - v;
                // The step is damped more as the gap grows. At boost 0 maxDelta is about 0.098: a
                // gap of 0.049 is half closed, while one of 0.5 closes by only a tenth.
                v += d * std::max(0.1, 1 - std::fabs(d) / maxDelta);
            };
            for (int i = 0; i < n; ++i) {
                CJoint& j = fJoints[i];
                if (Knife()) {
                    approach(i == 0 ? j.fAngles[2] : j.fAngles[1], u[i]);
                } else {
                    approach(j.fAngles[0], u[i]);
                    approach(i == 0 ? j.fAngles[2] : j.fAngles[1], u[n + i]);
                }
            }
        }
    }
    // The counter runs from 0 to the interval inclusive, so an interval of 30 means one solve in
    // 31 calls.
    fUpdateCounter = fUpdateCounter == fSolveInterval ? 0 : fUpdateCounter + 1;
}

// Rebuilds the chain from the trial angles without touching fAngles, but does write fPosition,
// which FrictionEnergy then reads.
void CSpine::SpineConstraints(const double* x, double* c) {
    const int n = fJointCount;
    double f[4][4];
    std::memcpy(f, fRootFrame, sizeof f);
    for (int i = 0; i < n; ++i) {
        CJoint& j = fJoints[i];
        double a1 = j.fAngles[0], a2 = j.fAngles[1], a3 = j.fAngles[2];
        if (Knife()) {
            if (i == 0)
                a3 = x[0];
            else
                a2 = x[i];
        } else {
            a1 = x[i];
            if (i == 0)
                a3 = x[n];
            else
                a2 = x[n + i];
        }
        double t[4][4];
        GetTransfo(t, j.fLength, a1, a2, a3, true);
        MultTransfo(t, f);
        // Negated height: a joint 0.5 above the paper gives -0.5, one below it a positive value.
        c[i] = -(t[3][2] + fAnchor[2]);
        for (int k = 0; k < 3; ++k) j.fPosition[k] = fAnchor[k] + t[3][k];
        std::memcpy(f, t, sizeof f);
    }
}

void CSpine::SpringEnergy(const double* x, double& e) const {
    const int n = fJointCount;
    e = 0;
    for (int i = 0; i < n; ++i) {
        const CJoint& j = fJoints[i];
        const double rest2 = i == 0 ? j.fRestAngles[2] : j.fRestAngles[1];
        double beta;
        if (Knife()) {
            beta = x[i] - rest2;
        } else {
            // The product of cosines merges two bends at right angles into one: 0.3 and 0.4 give
            // about 0.495.
            const double c = std::cos(x[i] - j.fRestAngles[0]) * std::cos(x[n + i] - rest2);
            beta = std::acos(std::clamp(c, -1.0, 1.0));
        }
        e += 0.5 * j.fStiffness * beta * beta;
    }
}

// The slide comes from the trial positions, but the bend comes from the stored angles, which stay
// fixed during a solve. The trig table's coarse steps therefore do not disturb the solver's
// differences.
void CSpine::FrictionEnergy(const double*, double& e) const {
    e = 0;
    if (fJointCount < 2) return;
    double b = 0;
    for (int l = 1; l < fJointCount; ++l) {
        const CJoint& j = fJoints[l];
        double bend;
        if (Knife()) {
            bend = (j.fAngles[1] - j.fRestAngles[1]) / M_PI;
        } else {
            const double c = FastTrig().cosLUT(j.fAngles[0] - j.fRestAngles[0]) *
                             FastTrig().cosLUT(j.fAngles[1] - j.fRestAngles[1]);
            bend = std::acos(std::clamp(c, -1.0, 1.0)) / M_PI;
        }
        // Added before the contact test, so a joint off the paper still contributes its bend to
        // the friction of joints further down.
        b += bend * j.fStiffness;
        // Contact is judged by the height before this move, not by the trial position.
        if (j.fPrevious[2] >= 0.01) continue;
        const double du[3] = {j.fPosition[0] - j.fPrevious[0], j.fPosition[1] - j.fPrevious[1],
                              j.fPosition[2] - j.fPrevious[2]};
        const double u = Norm(3, du);
        const CJoint& up = fJoints[l - 1];
        double v[3] = {up.fPrevious[0] - j.fPrevious[0], up.fPrevious[1] - j.fPrevious[1],
                       up.fPrevious[2] - j.fPrevious[2]};
        const double vLength = Norm(3, v);
        double k = 0;
        if (vLength > 0.001) {
            for (double& c : v) c /= vLength;
            // k is the cosine between the link, pointing toward the root, and the head's z axis. A
            // link along that axis gives k = 1 and no friction.
            k = v[0] * fBrushFrame[2][0] + v[1] * fBrushFrame[2][1] + v[2] * fBrushFrame[2][2];
        }
        e += (1 - k) * fFriction * std::sqrt(v[0] * v[0] + v[1] * v[1]) * b * u;
    }
}

void CSpine::SpineEnergy(const double* x, double& e) {
    double spring = 0, friction = 0;
    SpringEnergy(x, spring);
    FrictionEnergy(x, friction);
    e = spring + friction;
}

void CSpine::ObjectiveFunction(double& f, double* c, const double* x) {
    // Must come before SpineEnergy, whose friction term needs the positions of this same trial.
    SpineConstraints(x, c);
    SpineEnergy(x, f);
}

void CSpine::Display(const double* origin, double scale, bool red) const {
    if (!g_pGhostWindow) return;
    const auto at = [&](const CJoint& j) {
        return CGPointMake(float((j.fPosition[0] - origin[0]) * scale),
                           float((j.fPosition[1] - origin[1]) * scale));
    };
    // The polyline starts at the spine's own joint, the root, so the first segment joins it to
    // joint 0.
    CGPoint a = at(*this);
    for (int i = 0; i < fJointCount; ++i) {
        const CGPoint b = at(fJoints[i]);
        if (red)
            g_pGhostWindow->DrawRedLine(a, b);
        else
            g_pGhostWindow->DrawBristle(a, b);
        a = b;
    }
}
