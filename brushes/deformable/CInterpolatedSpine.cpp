/*
 * Lays out the visible bristles of a head and moves them as weighted blends of the few simulated
 * spines. CInterpolatedSpineTips::Initialize fits the bristle pattern to the dab's footprint,
 * gives each bristle a root, profile length and fan angle, and reserves a row of weights for it.
 * From then on its Update writes the joint positions directly, so a bristle's own chain transforms
 * serve only the rest pose. The simulated spines are borrowed and never freed here.
 */
#include "brushes/deformable/CInterpolatedSpine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "brushes/computed/BristleTypes.h"
#include "brushes/deformable/CMacGhostWindow.h"
#include "brushes/deformable/CSpine.h"
#include "brushes/deformable/CWeightsGrid.h"

// Length factor at distance r from the centre, with a as the strength of the profile. Codes 1 to 4
// and 8 rise from 1 - a at r = 1 to 1 at r = 0; for a = 0.5 and r = 0.5 they give 0.625, 0.75,
// 0.75, 0.875 and 1. Codes 9 and 10 are waves and can go negative.
double GetSpineNormalizedLength(long profile, double a, double r, double) {
    const double c = 1 - r, e = 1 - a;
    switch (profile) {
        case 1: return e + a * c * c;
        case 2: return e + a * (3 * c * c - 2 * c * c * c);
        case 3: return e + a * c;
        case 4: return e + a * (1 - r * r);
        case 8: return c < 0.25 ? e + a * (1 - (1 - c / 0.25) * (1 - c / 0.25)) : 1;
        case 9: return std::sin(10 * M_PI * c) * (e + a * c);
        case 10: return std::sin(10 * M_PI * c);
        default: return 1;
    }
}

CInterpolatedSpine::~CInterpolatedSpine() { delete[] fJoints; }

void CInterpolatedSpine::Initialize(double d, double x, double y, int n, double length,
                                    double profileLength, double fanAngle, long dabType) {
    fX = x;
    fY = y;
    fTotalLength = length;
    // Only stored for ProfileLength(): the joints below are built from the full length, so a short
    // profile does not shorten the chain itself.
    fProfileLength = profileLength;
    fDabType = dabType;
    const bool knife = IsKnifeDabType(dabType);
    InitializeRoot(x, y, knife);
    delete[] fJoints;
    fJointCount = std::max(0, n);
    fJoints = new CJoint[size_t(fJointCount)];
    for (int i = 0; i < fJointCount; ++i)
        fJoints[i].Initialize(ChainSegment(i, fJointCount, length, x, d, knife),
                              ChainFirstAngle(i, x, fanAngle, knife), 0, 0, 0);
}

void CInterpolatedSpine::Update() {
    static const double origin[4] = {0, 0, 0, 1};
    // The frame comes first because UpdateJoints reads it. The zero origin gives a rest pose
    // relative to the head.
    GetTransfo(fRootFrame, fLength, fAngles[0], fAngles[1], fAngles[2]);
    CJoint::Update(origin, fRootFrame);
    UpdateJoints();
}

void CInterpolatedSpine::UpdateJoints() {
    static const double origin[4] = {0, 0, 0, 1};
    CJoint::UpdateChain(fJoints, fJointCount, fRootFrame, origin);
}

void CInterpolatedSpine::Display(const double* origin, double scale) const {
    if (!g_pGhostWindow) return;
    const auto at = [&](const CJoint& j) {
        return CGPointMake(float((j.fPosition[0] - origin[0]) * scale),
                           float((j.fPosition[1] - origin[1]) * scale));
    };
    const bool knife = IsKnifeDabType(fDabType);
    CGPoint a = at(*this);
    for (int i = 0; i < fJointCount; ++i) {
        const CGPoint b = at(fJoints[i]);
        if (knife)
            g_pGhostWindow->DrawBlade(a, b);
        else
            g_pGhostWindow->DrawBristle(a, b);
        a = b;
    }
}

CInterpolatedSpineTips::~CInterpolatedSpineTips() {
    delete[] fSpines;
    delete[] fWeights;
}

void CInterpolatedSpineTips::Initialize(int count, const TBristlePoint* bristles, double d,
                                        double length, double fanOut, double roundness,
                                        double profileAmount, int simulatedCount, int jointCount,
                                        CSpine* spines, long dabType, long profileCode) {
    delete[] fSpines;
    delete[] fWeights;
    fCount = bristles ? std::max(0, count) : 0;
    fSimulatedCount = simulatedCount;
    fSimulated = spines;
    fDabType = dabType;
    fProfileCode = profileCode;
    fSpines = new CInterpolatedSpine[size_t(fCount)];
    // The trailing parentheses zero the weights. They stay zero unless the simulated count equals
    // kControlPoints, and the blends in Update then come out as zero.
    fWeights = new double[size_t(fCount) * size_t(std::max(0, simulatedCount))]();
    const double R = d / std::sqrt(2.0);
    const bool knife = IsKnifeDabType(dabType), flat = IsFlatDabType(dabType);
    for (int i = 0; i < fCount; ++i) {
        double x = bristles[i].offset_x;
        const double by = bristles[i].offset_y;
        double y;
        if (flat) {
            // A bristle at or beyond the rim is held just inside it, where the flat footprint
            // still has a height.
            const double limit = R * (1 - 1e-6);
            if (std::fabs(x) > limit) x = std::copysign(limit, x);
            const double u = R > 0 ? std::fabs(x) / R : 0;
            // Stretches the disc into a band of even height: a point on the circle at x = 0.6R, by
            // = 0.8R gets s = 0.3 / 0.8 = 0.375 and y = 0.3R, the same as at the middle.
            const double s = 0.3 / std::sqrt(1 - u * u);
            const double inner = (1 - 0.3 * roundness) * R;
            if (std::fabs(x) <= inner || roundness <= 0) {
                y = by * s;
            } else {
                // Rounds the band's ends: v goes from 0 to 1 over the last 0.3 * roundness * R,
                // and the height falls along a quarter ellipse to 1 - roundness of its value. The
                // test above keeps a roundness of 0 out of this division.
                const double v = std::min(1.0, (std::fabs(x) - inner) / (0.3 * roundness * R));
                y = by * s * ((1 - roundness) + std::sqrt(1 - v * v) * roundness);
            }
        } else {
            y = by * roundness;
        }
        double r;
        if (knife) {
            // A blade measures r from its left end at -R, so with y = 0 a bristle at x = 0 has r =
            // 1 and one at x = R has 2. The sign matters to the fan angle; the profile takes the
            // magnitude.
            const double m = std::sqrt((R + x) * (R + x) + y * y) / R;
            r = R + x < 0 ? -m : m;
        } else {
            r = std::sqrt(x * x + y * y) / R;
        }
        const double profile = GetSpineNormalizedLength(profileCode, profileAmount, std::fabs(r));
        const double fan = M_PI / 2 - r * fanOut * M_PI / 2;
        fSpines[i].Initialize(d, knife ? x + R : x, y, jointCount, length, profile, fan, dabType);
        fSpines[i].Update();
    }
    for (int i = 0; i < fCount && simulatedCount == CWeightsGrid::kControlPoints; ++i) {
        CWeightsGrid::GetWeights(fSpines[i].X() / R, fSpines[i].Y() / R,
                                 fWeights + size_t(i) * simulatedCount);
        if (fSpines[i].JointCount() > 0)
            std::memcpy(fTarget, fSpines[i].Joint(0).fPosition, sizeof fTarget);
    }
}

void CInterpolatedSpineTips::Update(int k, const CSpine* spines, double spread) {
    if (k <= 0 || !spines || fCount == 0) return;
    // A weight row holds fSimulatedCount values; a larger k would read into the next bristle's
    // row.
    k = std::min(k, fSimulatedCount);
    const int joints = spines[0].JointCount();
    for (int i = 0; i < fCount; ++i) {
        CInterpolatedSpine& s = fSpines[i];
        const double* w = Weights(i);
        for (int c = 0; c < 4; ++c) {
            double v = 0;
            for (int j = 0; j < k; ++j) v += w[j] * spines[j].fPosition[c];
            s.fPosition[c] = v;
        }
        for (int m = 0; m < joints && m < s.JointCount(); ++m)
            for (int c = 0; c < 4; ++c) {
                double v = 0;
                // Each joint is blended with the joint of the same index on the simulated spines:
                // weights 0.75 and 0.25 on x = 0 and x = 8 give 2.
                for (int j = 0; j < k; ++j) v += w[j] * spines[j].Joint(m).fPosition[c];
                s.Joint(m).fPosition[c] = v;
            }
    }
    const CSpine& centre = spines[k - 1];
    const int tip = centre.JointCount() - 1;
    if (tip < 0) return;
    const double cx = centre.Joint(tip).fPosition[0], cy = centre.Joint(tip).fPosition[1];
    for (int i = 0; i < fCount; ++i) {
        if (tip >= fSpines[i].JointCount()) continue;
        double* p = fSpines[i].Joint(tip).fPosition;
        // Scales only the tip's x and y about the last simulated spine's tip: with cx = 10 and
        // spread 2, a tip at 12 moves to 14. A spread of 1 changes nothing and 0 gathers the tips
        // on that point.
        p[0] = cx + (p[0] - cx) * spread;
        p[1] = cy + (p[1] - cy) * spread;
    }
}

// Scores a set of weights for fTarget: f adds squared weight times squared distance, so far spines
// cost more. c[0] is zero when the weights sum to 1, c[1] when the blend hits the target. For
// spines 1 and 3 away on opposite sides, weights 0.75 and 0.25 meet both and give f = 0.5625 +
// 0.5625 = 1.125.
void CInterpolatedSpineTips::ObjectiveFunction(double& f, double* c, const double* w) {
    f = 0;
    double sum = 0, blend[3] = {0, 0, 0};
    for (int k = 0; k < fSimulatedCount && fSimulated; ++k) {
        const double* p = fSimulated[k].JointCount() > 0 ? fSimulated[k].Joint(0).fPosition
                                                         : fSimulated[k].fPosition;
        double d2 = 0;
        for (int a = 0; a < 3; ++a) {
            d2 += (p[a] - fTarget[a]) * (p[a] - fTarget[a]);
            blend[a] += w[k] * p[a];
        }
        f += w[k] * w[k] * d2;
        sum += w[k];
    }
    c[0] = sum - 1;
    c[1] = 0;
    for (int a = 0; a < 3; ++a) c[1] += (blend[a] - fTarget[a]) * (blend[a] - fTarget[a]);
}
