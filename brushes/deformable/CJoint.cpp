/*
 * Looks up sines and cosines in a table and turns link lengths and angles into joint positions.
 * UpdateChain walks a chain from its root: GetTransfo builds one link's matrix, MultTransfo
 * applies the parent's frame, and Update reads the end point from the last row. The other
 * functions give a chain its starting layout.
 */
#include "brushes/deformable/CJoint.h"

#include <cmath>
#include <cstring>

const CFastTrigLUT& FastTrig() {
    static const CFastTrigLUT table;
    return table;
}

void CFastTrigLUT::InitTRIGLUT() {
    for (int i = 0; i < kSize; ++i) {
        fCos[i] = std::cos(i * kPeriod / kSize);
        fSin[i] = std::sin(i * kPeriod / kSize);
    }
}

// A negative angle is lifted by one period before scaling: -π/2 becomes 3π/2, three quarters of
// 65535, so entry 49151 after truncation.
int CFastTrigLUT::Index(double x) const {
    if (!std::isfinite(x)) return 0;
    // One fmod reduces as the repeated subtraction would, whatever the angle's size.
    x = std::fmod(x, kPeriod);
    if (x < 0) x += kPeriod;
    const int i = int(x * fScale);
    return i >= 0 && i < kSize ? i : 0;
}

void CJoint::Initialize(double length, double a1, double a2, double a3, double stiffness) {
    fLength = length;
    fAngles[0] = fRestAngles[0] = a1;
    fAngles[1] = fRestAngles[1] = a2;
    fAngles[2] = fRestAngles[2] = a3;
    fStiffness = stiffness;
}

void CJoint::GetTransfo(double m[4][4], double length, double a1, double a2, double a3,
                        bool exact) {
    const CFastTrigLUT& trig = FastTrig();
    const auto cs = [exact, &trig](double a, double& c, double& s) {
        c = exact ? std::cos(a) : trig.cosLUT(a);
        s = exact ? std::sin(a) : trig.sinLUT(a);
    };
    double c1, s1, c2, s2, c3, s3;
    cs(a1, c1, s1);
    cs(a2, c2, s2);
    cs(a3, c3, s3);
    // Rx · Ry · Rz written out, then the translation row T · (Rx Ry Rz) = row 2 of it × length.
    const double rx[3][3] = {{1, 0, 0}, {0, c1, s1}, {0, -s1, c1}};
    const double ry[3][3] = {{c2, 0, -s2}, {0, 1, 0}, {s2, 0, c2}};
    const double rz[3][3] = {{c3, s3, 0}, {-s3, c3, 0}, {0, 0, 1}};
    double xy[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            xy[i][j] = rx[i][0] * ry[0][j] + rx[i][1] * ry[1][j] + rx[i][2] * ry[2][j];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            m[i][j] = xy[i][0] * rz[0][j] + xy[i][1] * rz[1][j] + xy[i][2] * rz[2][j];
        m[i][3] = 0;
    }
    for (int j = 0; j < 3; ++j) m[3][j] = length * m[2][j];
    m[3][3] = 1;
}

void CJoint::UpdateChain(CJoint* joints, int count, const double root[4][4], const double* base) {
    double f[4][4];
    std::memcpy(f, root, sizeof f);
    for (int i = 0; i < count; ++i) {
        CJoint& j = joints[i];
        double t[4][4];
        GetTransfo(t, j.fLength, j.fAngles[0], j.fAngles[1], j.fAngles[2]);
        // f still holds the parent's frame here. The base stays out of the frames and is added
        // only in Update, so it is not counted again at each link.
        MultTransfo(t, f);
        j.Update(base, t);
        std::memcpy(f, t, sizeof f);
    }
}

void CJoint::MultTransfo(double a[4][4], const double b[4][4]) {
    // The product goes through r because a is both an operand and the result.
    double r[4][4];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j] + a[i][3] * b[3][j];
    std::memcpy(a, r, sizeof r);
}

void CJoint::Update(const double* base, const double m[4][4]) {
    for (int i = 0; i < 3; ++i) {
        fPrevious[i] = fPosition[i];
        fPosition[i] = base[i] + m[3][i];
    }
}

double CJoint::Norm(int n, const double* v) {
    double s = 0;
    for (int i = 0; i < n; ++i) s += v[i] * v[i];
    return std::sqrt(s);
}

void CJoint::InitializeRoot(double x, double y, bool knife) {
    const double r = std::sqrt(x * x + y * y);
    // Away from the knife, adding π for negative x puts the angle in the correct half plane: (-3,
    // 4) gives r = 5 and -0.927 + π = 2.214. The test for r = 0 avoids 0 / 0.
    if (knife)
        Initialize(x >= 0 ? r : -r, x >= 0 ? 3 * M_PI / 4 : M_PI / 4, M_PI / 4, -M_PI / 2, 0);
    else
        Initialize(r, M_PI / 2, 0, r == 0 ? 0 : std::atan(y / x) + (x < 0 ? M_PI : 0), 0);
}

double CJoint::ChainSegment(int i, int n, double length, double x, double d, bool knife) {
    // s is 1 + 2 + ... + n, so before the knife's scaling the segments add up to length: four
    // joints take 0.4, 0.3, 0.2 and 0.1 of it.
    const double s = n * (n + 1) / 2.0;
    double segment = length * (n - i) / s;
    if (knife && d != 0) segment *= 1 - std::fabs(std::trunc(x)) / d;
    return segment;
}

double CJoint::ChainFirstAngle(int i, double x, double fanAngle, bool knife) {
    if (i != 0) return 0;
    return knife ? (x >= 0 ? M_PI / 4 : 3 * M_PI / 4) : fanAngle;
}
