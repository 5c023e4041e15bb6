// Sine and cosine from two tables without interpolation, and one link of a bristle chain: a
// segment length, three rotation angles with their rest values, a stiffness and the segment's
// end point. Transforms are 4 x 4 in row-vector form (translation in the last row); a chain
// composes child transforms on the left.
#pragma once

class CFastTrigLUT {
public:
    static constexpr int kSize = 65535;
    static constexpr double kPeriod = 6.28318530717959;

    CFastTrigLUT() { InitTRIGLUT(); }
    void InitTRIGLUT();
    // A non-finite angle reads entry 0, and an index that rounds up to the table size wraps to 0.
    double cosLUT(double x) const { return fCos[Index(x)]; }
    double sinLUT(double x) const { return fSin[Index(x)]; }

private:
    int Index(double x) const;
    double fScale = kSize / kPeriod;
    double fCos[kSize];
    double fSin[kSize];
};

// The one table, built at its first use: a deformable stroke, not the program's start.
const CFastTrigLUT& FastTrig();

class CJoint {
public:
    void Initialize(double length, double a1, double a2, double a3, double stiffness);
    // M = T(length along z) · Rx(a1) · Ry(a2) · Rz(a3), from the tables unless exact: the
    // optimiser's finite differences are far finer than the tables' step and need exact values.
    static void GetTransfo(double m[4][4], double length, double a1, double a2, double a3,
                           bool exact = false);
    static void MultTransfo(double a[4][4], const double b[4][4]);  // a = a · b
    // The previous position takes the current one; the current is base + m's translation.
    void Update(const double* base, const double m[4][4]);
    static double Norm(int n, const double* v);
    // Places a chain of count joints from the root frame down: each joint's frame is its own
    // transform times its parent's, its position base carried by that frame.
    static void UpdateChain(CJoint* joints, int count, const double root[4][4], const double* base);

    // The root of a bristle chain at (x, y) from the head's centre: a blade strip is set across
    // the knife, any other bristle stands straight up from its place.
    void InitializeRoot(double x, double y, bool knife);
    // Joint i of n of a chain laid out from (x, y): its segment length, shorter toward the tip
    // (and across a blade of diagonal d), and its first angle.
    static double ChainSegment(int i, int n, double length, double x, double d, bool knife);
    static double ChainFirstAngle(int i, double x, double fanAngle, bool knife);

    double fPosition[4] = {0, 0, 0, 1};
    double fPrevious[4] = {0, 0, 0, 1};
    double fLength = 0;
    double fAngles[3] = {0, 0, 0};
    double fRestAngles[3] = {0, 0, 0};
    double fStiffness = 0;
};
