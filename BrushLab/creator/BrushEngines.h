// Brush variants made from others through the attribute enumerator alone: the transposer blends
// two variants at a fraction, the randomizer varies one. Everything the enumerator does not
// count (dab type, method, stroke type, name, colours, ...) comes from the first or base variant.
#pragma once

#include "brushes/BrushDefinition.h"
#include "core/CRandom.h"

class TransposerEngine {
public:
    // Neither variant is owned; both must outlive the engine.
    TransposerEngine(BrushDefinition& first, BrushDefinition& second) : mFirst(first), mSecond(second) {}
    // out = the blend at t (not limited; every blended value is held to its attribute's range).
    // Categories and flags switch to the second variant's value from t = 0.5 on. Up to four
    // passes, since a write can make other attributes mutable.
    void DoTranspose(float t, BrushDefinition& out);

private:
    BrushDefinition& mFirst;
    BrushDefinition& mSecond;
};

class RandomizerEngine {
public:
    // A count of 0 draws 5..16 changes, an amount of 0 draws 0.1..0.5 of each range, once for
    // every variation this engine makes.
    RandomizerEngine(const BrushDefinition& base, int count, float amount);
    void DoRandomize(BrushDefinition& out);
    int count() const { return mCount; }
    float amount() const { return mAmount; }
    // Shared by every randomizer engine; its sequence runs on across engines.
    static CRandom& sRand();

private:
    const BrushDefinition& mBase;
    int mCount;
    float mAmount;
};
