/*
 * Computes, writes out and reads a table of five blending weights per grid point. Initialize
 * solves one small problem per point through the inherited Sqp, passing the point to
 * ObjectiveFunction in fTarget; Serialize prints the result as text. GetWeights needs none of
 * that, since it interpolates the static table directly.
 */
#include "brushes/deformable/CWeightsGrid.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "brushes/computed/CBrush.h"

double CWeightsGrid::m_dWeights[kSide][kSide][kControlPoints] =
#include "resources/brushes/weightsgrid.txt"
    ;

CWeightsGrid glbDeformableMedia;

void InitDeformableMediaWeights() { glbDeformableMedia.FastInitialize(); }

void CWeightsGrid::InitSpines() {
    static const double p[kControlPoints][4] = {
        {-1, -1, 0, 1}, {-1, 1, 0, 1}, {1, 1, 0, 1}, {1, -1, 0, 1}, {0, 0, 0, 1}};
    std::copy(&p[0][0], &p[0][0] + kControlPoints * 4, &fControl[0][0]);
}

// Weight on a distant spine costs more, by squared distance. The two equalities ask that the
// weights sum to 1 and that the blended spines land on the target; squaring the miss folds three
// coordinates into one constraint. At the centre, weight 1 on the fifth spine alone gives cost 0
// and meets both.
void CWeightsGrid::ObjectiveFunction(double& f, double* c, const double* w) {
    f = 0;
    double sum = 0, blend[3] = {0, 0, 0};
    for (int k = 0; k < kControlPoints; ++k) {
        double d2 = 0;
        for (int a = 0; a < 3; ++a) {
            const double d = fControl[k][a] - fTarget[a];
            d2 += d * d;
            blend[a] += w[k] * fControl[k][a];
        }
        f += w[k] * w[k] * d2;
        sum += w[k];
    }
    c[0] = sum - 1;
    c[1] = 0;
    for (int a = 0; a < 3; ++a) c[1] += (blend[a] - fTarget[a]) * (blend[a] - fTarget[a]);
}

void CWeightsGrid::Initialize() {
    InitSpines();
    // Qualified because this class's own Initialize hides the base one.
    CSqp::Initialize(kControlPoints, 2, 0, 200, 0.01);
    for (int i = 0; i < kSide; ++i)
        for (int j = 0; j < kSide; ++j) {
            // Index 0 is -1, 10 is 0 and 19 is 0.9; the grid has no point at 1.
            fTarget[0] = double(i - kHalfResolution) / kHalfResolution;
            fTarget[1] = double(j - kHalfResolution) / kHalfResolution;
            fTarget[2] = 0;
            fTarget[3] = 1;
            double w[kControlPoints] = {};
            Sqp(w);
            std::copy(w, w + kControlPoints, m_dWeights[i][j]);
        }
    Terminate();
}

bool CWeightsGrid::Serialize(const char* path) const {
    FILE* f = std::fopen(path, "wt");
    if (!f) return false;
    std::fputs("{\n", f);
    for (int i = 0; i < kSide; ++i) {
        std::fputs("{ ", f);
        for (int j = 0; j < kSide; ++j) {
            std::fputs("{ ", f);
            for (int k = 0; k < kControlPoints; ++k)
                std::fprintf(f, k ? ", %3.8f" : "%3.8f", m_dWeights[i][j][k]);
            std::fputs(j + 1 < kSide ? "}, \n" : " }\n", f);
        }
        std::fputs(i + 1 < kSide ? "}, \n" : " }\n", f);
    }
    std::fputs("}", f);
    // Buffered text may reach the disk only on closing, so a late write error shows here.
    return std::fclose(f) == 0;
}

// Bilinear blend of four neighbouring points: x = 0.25 gives fx = 12.5, so rows 12 and 13 count
// half each.
void CWeightsGrid::GetWeights(double x, double y, double* w) {
    const int last = kSide - 1;
    const double fx = kHalfResolution * (x + 1), fy = kHalfResolution * (y + 1);
    // A non-finite place reads the centre cell rather than an index out of the table.
    const double flx = std::isfinite(fx) ? std::floor(fx) : kHalfResolution;
    const double fly = std::isfinite(fy) ? std::floor(fy) : kHalfResolution;
    // Clamped while still a double, because converting an out-of-range double to int is undefined.
    const int i0 = int(std::clamp(flx, 0.0, double(last)));
    const int j0 = int(std::clamp(fly, 0.0, double(last)));
    // At x = 1, fx is 20 and both rows become 19, so the factors add up to 1 on the same entry.
    const int i1 = std::clamp(i0 + 1, 0, last), j1 = std::clamp(j0 + 1, 0, last);
    const double tx = std::isfinite(fx) ? fx - i0 : 0, ty = std::isfinite(fy) ? fy - j0 : 0;
    for (int k = 0; k < kControlPoints; ++k)
        w[k] = (1 - tx) * (1 - ty) * m_dWeights[i0][j0][k] + tx * (1 - ty) * m_dWeights[i1][j0][k] +
               (1 - tx) * ty * m_dWeights[i0][j1][k] + tx * ty * m_dWeights[i1][j1][k];
}
