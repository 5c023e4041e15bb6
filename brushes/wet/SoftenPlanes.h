// Planes over caller-owned buffers that blur in place: floats (the ink height) and pixels of four
// 8-bit channels (the ink colour). A soften is a cascade of [1 2 1] / 4 passes whose tap
// distance doubles each time, so it costs about log2 of the radius in passes; the last pass is
// blended in by the fractional part of that logarithm.
#pragma once

#include "platform/core/MacTypes.h"

template <class T>
class CSoftenPlane {
public:
    CSoftenPlane() = default;
    ~CSoftenPlane() {
        if (owns) delete[] values;
    }
    CSoftenPlane(const CSoftenPlane&) = delete;
    CSoftenPlane& operator=(const CSoftenPlane&) = delete;

    void Init(short h, short w, T* v, T* s) {
        owns = 0;
        height = h;
        width = w;
        values = v;
        scratch = s;
    }
    short Width() const { return width; }
    short Height() const { return height; }
    short RowIncrement() const { return width; }
    T* RowPointer(short row) const { return values + long(row) * width; }

    void Soften(float radius);
    // One pass with taps step apart, through other (a plane of the same size).
    void SoftenConvolution(CSoftenPlane& other, long step);
    // The same pass, each value moved only fraction of the way to its convolved value.
    void InterpolatedSoftenConvolution(CSoftenPlane& other, long step, float fraction);

private:
    template <class Blend>
    void Pass(CSoftenPlane& other, long step, Blend blend);

    UInt8 owns = 0;
    short height = 0;
    short width = 0;
    T* values = nullptr;
    T* scratch = nullptr;
};

using CPix = UInt32;
using CFloatLayer = CSoftenPlane<float>;
using CPixelLayer = CSoftenPlane<CPix>;

extern template class CSoftenPlane<float>;
extern template class CSoftenPlane<CPix>;
