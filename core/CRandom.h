// The program's random numbers: the generator object with its jitter table and the two
// process-wide generators, all on the minimal standard generator (16,807 mod 2^31 − 1).
#pragma once

#include "platform/core/MacTypes.h"

class IRandomInitializer {
public:
    virtual ~IRandomInitializer() = default;
    virtual void Reset(int seed) = 0;
};

// One step of the minimal standard generator; from 1 … 2,147,483,646 it stays in that range.
// Inline: loops that draw millions of numbers take it without a call.
inline SInt32 MinStdStep(SInt32 s) {
    // Schrage's form: no intermediate leaves 32 bits.
    const SInt32 hi = s / 127773, lo = s % 127773;
    SInt32 t = 16807 * lo - 2836 * hi;
    if (t <= 0) t += 2147483647;
    return t;
}

// count steps of the minimal standard generator from s: out[i] the state after i + 1 steps, the
// last returned (s itself for none); the values MinStdStep gives one after another. From
// 1 … 2,147,483,646 eight steps are under way at once.
SInt32 MinStdSteps(SInt32 s, SInt32* out, int count);

class CRandom : public IRandomInitializer {
public:
    static constexpr int kJitterCount = 191;

    SInt32 fSeed;
    SInt16 fJitterPos;  // kept for callers; nothing here reads it
    float fScale;       // 2^-31
    float fJitter[kJitterCount];

    // Seeded from the tick count.
    CRandom();
    // Takes the seed as given and refills the jitter table.
    void Reset(int seed) override;
    // A seed <= 0 becomes 19,088,743; the jitter table stays.
    void SetSeed(SInt32 s);
    SInt32 GetSeed() const { return fSeed; }
    SInt32 Random();
    // In (0, 1].
    float URandom();

private:
    void FillJitter();
};

// The process-wide seeded generator behind rnd: its state and whether it was seeded.
extern SInt32 seed;
extern bool random_going;

SInt32 eng_rnd();
float urand();
// Sets the state behind eng_rnd and urand (taken as given); the sequence goes on from it.
void set_eng_seed(SInt32 s);
// The state behind eng_rnd now (seeded from the tick count first if it was not going): what
// set_eng_seed takes to repeat the sequence from here.
SInt32 eng_state();
SInt32 start_rnd();
SInt32 rnd();
// Seeds the generator behind rnd and FixRand (taken as given).
void set_rnd_seed(SInt32 s);
// Bits 15 … 30 of a fresh value: a random 16.16 fraction below 1.0.
UInt16 FixRand();

// Rotates the 16 bits of v left by n mod 16 places.
SInt16 rotate(unsigned short v, short n);
