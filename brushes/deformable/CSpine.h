// One simulated bristle (or one strip of a knife blade): a chain of joints hanging from a root
// point on the head. Each head move carries it rigidly; every few updates the optimiser
// re-shapes it, its joint angles minimising a spring energy (bending from rest) plus a
// friction energy (joints on the paper resist sliding) with no joint below the paper.
#pragma once

#include "brushes/deformable/CJoint.h"
#include "brushes/deformable/CSqp.h"

// Palette-knife dab types: the head is a blade.
bool IsKnifeDabType(long dabType);
// Flat dab types: the footprint is a flat ellipse.
bool IsFlatDabType(long dabType);

// The variant's boost and radius, 0 and 1 when no variant is current.
double DeformableBoost();
double DeformableRadius();

class CSpine : public CJoint, private CSqp {
public:
    CSpine() = default;
    ~CSpine() override;
    CSpine(const CSpine&) = delete;
    CSpine& operator=(const CSpine&) = delete;

    void Initialize(double r, double x, double y, int n, double length, double lengthFactor,
                    double fanAngle, double rigidity, double friction, long dabType);
    void Update(const double* anchor, const double m[4][4], bool optimize);
    void ObjectiveFunction(double& f, double* c, const double* x) override;
    void SpineConstraints(const double* x, double* c);
    void SpineEnergy(const double* x, double& e);
    void SpringEnergy(const double* x, double& e) const;
    void FrictionEnergy(const double* x, double& e) const;
    void Optimize();
    void UpdateJoints();
    void Display(const double* origin, double scale, bool red) const;
    void ResetCounter() { fUpdateCounter = 0; }

    int JointCount() const { return fJointCount; }
    const CJoint& Joint(int i) const { return fJoints[i]; }
    CJoint& Joint(int i) { return fJoints[i]; }
    int SolveInterval() const { return fSolveInterval; }

private:
    bool Knife() const { return IsKnifeDabType(fDabType); }
    void LoadVariables();

    double fAnchor[4] = {0, 0, 0, 1};
    double fBrushFrame[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    double fRootFrame[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    double fTotalLength = 0;
    double fLengthFactor = 0;
    int fJointCount = 0;
    CJoint* fJoints = nullptr;     // owned
    double* fVariables = nullptr;  // owned, 2n
    double fFriction = 0;
    long fDabType = 5;
    int fUpdateCounter = 0;
    int fSolveInterval = 0;
};
