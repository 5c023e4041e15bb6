// A seeded, stateless hash generator of 16-bit values on an integer lattice, with smooth value
// noise in one and two dimensions over 16.16 coordinates: the same seed and coordinate always
// give the same value.
#pragma once

#include "core/CRandom.h"

class gCRandom : public IRandomInitializer {
public:
    explicit gCRandom(unsigned long long seed = 0) { SetSeed(seed); }
    void SetSeed(unsigned long long seed) {
        fLow = UInt32(seed);
        fHigh = UInt32(seed >> 32);
    }
    void Reset(int n) override { SetSeed(static_cast<unsigned long long>(static_cast<long long>(n))); }

    UInt32 Rand(UInt32 x) const;
    UInt32 Rand(UInt32 x, UInt32 y) const;
    UInt32 Noise(UInt32 x) const;
    UInt32 SNoise(UInt32 x) const { return Noise(x); }
    UInt32 SNoise(SInt32 x, SInt32 y) const;

    static UInt32 Lerp(UInt32 a, UInt32 b, UInt32 t);
    static UInt32 Smooth(UInt32 t);
    static UInt32 SLerp(UInt32 a, UInt32 b, UInt32 t) { return Lerp(a, b, Smooth(t)); }

    UInt32 LowSeed() const { return fLow; }
    UInt32 HighSeed() const { return fHigh; }

private:
    UInt32 Hash(UInt32 x) const;
    UInt32 fLow = 0, fHigh = 0;
};
