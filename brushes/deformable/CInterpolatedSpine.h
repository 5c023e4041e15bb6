// The visible bristles of a deformable head: each gets a joint chain laid out once from its
// place in the footprint and its profile length, whose joint positions are afterwards blended
// from the simulated spines with fixed weights from the weights grid, its tip spread about the
// centre spine.
#pragma once

#include <cstddef>

#include "brushes/deformable/CJoint.h"
#include "brushes/deformable/CSqp.h"

struct TBristlePoint;
class CSpine;

// The profile curve that shortens bristles across the footprint: r from the centre (0) to the
// rim (1), amount how much the curve applies.
double GetSpineNormalizedLength(long profile, double amount, double r, double extra = 0);

class CInterpolatedSpine : public CJoint {
public:
    CInterpolatedSpine() = default;
    virtual ~CInterpolatedSpine();
    CInterpolatedSpine(const CInterpolatedSpine&) = delete;
    CInterpolatedSpine& operator=(const CInterpolatedSpine&) = delete;

    void Initialize(double d, double x, double y, int n, double length, double profileLength,
                    double fanAngle, long dabType);
    void Update();
    void UpdateJoints();
    void Display(const double* origin, double scale) const;

    int JointCount() const { return fJointCount; }
    CJoint& Joint(int i) { return fJoints[i]; }
    const CJoint& Joint(int i) const { return fJoints[i]; }
    double ProfileLength() const { return fProfileLength; }
    double X() const { return fX; }
    double Y() const { return fY; }

private:
    double fRootFrame[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    double fTotalLength = 0;
    double fProfileLength = 0;
    double fX = 0, fY = 0;
    int fJointCount = 0;
    CJoint* fJoints = nullptr;  // owned
    long fDabType = 5;
};

class CInterpolatedSpineTips : public CSqp {
public:
    CInterpolatedSpineTips() = default;
    ~CInterpolatedSpineTips() override;
    CInterpolatedSpineTips(const CInterpolatedSpineTips&) = delete;
    CInterpolatedSpineTips& operator=(const CInterpolatedSpineTips&) = delete;

    void Initialize(int count, const TBristlePoint* bristles, double d, double length,
                    double fanOut, double roundness, double profileAmount, int simulatedCount,
                    int jointCount, CSpine* spines, long dabType, long profileCode);
    void Update(int simulatedCount, const CSpine* spines, double spread);
    void ObjectiveFunction(double& f, double* c, const double* w) override;

    int Count() const { return fCount; }
    CInterpolatedSpine& Spine(int i) { return fSpines[i]; }
    const CInterpolatedSpine& Spine(int i) const { return fSpines[i]; }
    const double* Weights(int i) const { return fWeights + std::size_t(i) * fSimulatedCount; }

private:
    int fCount = 0;
    CInterpolatedSpine* fSpines = nullptr;  // owned
    double* fWeights = nullptr;             // owned
    int fSimulatedCount = 0;
    CSpine* fSimulated = nullptr;
    double fTarget[4] = {0, 0, 0, 1};
    long fDabType = 5;
    long fProfileCode = 1;
};
