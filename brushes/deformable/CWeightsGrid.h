// The weights with which an interpolated bristle blends the five simulated spines, by its place
// in the footprint: a fixed 20 x 20 grid over [-1, 1]², five weights a point, read bilinearly.
// Each point's weights solve a small constrained least-energy problem; the solved table is the
// program's static data, and Initialize with Serialize rebuild its text.
#pragma once

#include "brushes/deformable/CSqp.h"

class CWeightsGrid : public CSqp {
public:
    static constexpr int kControlPoints = 5;
    static constexpr int kHalfResolution = 10;
    static constexpr int kSide = 2 * kHalfResolution;

    CWeightsGrid() { InitSpines(); }
    void InitSpines();
    void ObjectiveFunction(double& f, double* c, const double* w) override;
    void FastInitialize() {}  // the table is already in the static data
    void Initialize();        // recomputes the table
    // Writes the table as a nested initialiser list; false when the file cannot be written.
    bool Serialize(const char* path = "weightsgrid.txt") const;
    // x, y in units of the brush radius.
    static void GetWeights(double x, double y, double* w);

    static double m_dWeights[kSide][kSide][kControlPoints];

private:
    double fTarget[4] = {0, 0, 0, 1};
    double fControl[kControlPoints][4] = {};
};

extern CWeightsGrid glbDeformableMedia;
