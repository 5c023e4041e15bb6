#include "fileio/formats/IntegerRoot.h"

#include <cmath>

SInt32 isqrt(SInt32 value) {
    if (value <= 0) return 0;
    // An estimate, then one Newton step and a last correction by one either way.
    SInt64 r = SInt64(std::sqrt(double(value)));
    r = (r + value / (r ? r : 1)) / 2;
    while (r * r > value) --r;
    while ((r + 1) * (r + 1) <= value) ++r;
    return SInt32(r);
}
