// The working state of the current gradient kept aside and put back: what drawing a gradient
// other than the current one (a selector preview, an icon) needs, so that the current
// gradient, the fill source, the brushes and a recording never see the gradient drawn.
#pragma once

#include "materials/Gradient.h"

class KeptRampState {
public:
    KeptRampState();
    ~KeptRampState();
    KeptRampState(const KeptRampState&) = delete;
    KeptRampState& operator=(const KeptRampState&) = delete;

private:
    Handle record_ = nullptr;
    Str63 name_{0};
    SInt16 type_ = 0, fill_with_ = 0, npoints_ = 0;
    SInt32 angle_ = 0, spirality_ = 0;
    RampPoint points_[kRampMaxPoints]{};
    RampInterp interps_[kRampMaxPoints]{};
};
