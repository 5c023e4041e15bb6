// Pen tilt to the hard-media blend weight: near 0 below the current brush's transition band,
// near 1 above it, a smooth logistic step between. Answers from a 91-entry table rebuilt
// whenever the brush's transition points move.
#pragma once

namespace Vexlo::Lumivar::Tools {

class CTiltMapper {
public:
    CTiltMapper();
    virtual ~CTiltMapper();
    CTiltMapper(const CTiltMapper&) = delete;
    CTiltMapper& operator=(const CTiltMapper&) = delete;

    void UpdateTiltLUT();
    // One tilt fraction mapped through the brush's transition points (which it records).
    double MapTiltToTransitionPoints(double tilt);
    // The table's entry for a tilt fraction (clamped), the table rebuilt first when the
    // brush's transition points moved by more than 0.00001.
    double GetMappedTilt(double tilt);

    int size() const { return lutSize; }
    double entry(int i) const { return lut && i >= 0 && i < lutSize ? lut[i] : 0.0; }

private:
    int lutSize = 91;
    double lastStart = -1;
    double lastFinish = -1;
    double* lut = nullptr;
};

extern CTiltMapper g_TiltMapper;

// The engine's host entry for hard media.
double GetMappedTiltHelper(double tilt);

}  // namespace Vexlo::Lumivar::Tools
