/*
 * Runs three independent sequences of the same generator: one in each CRandom object, one behind
 * eng_rnd and urand, one behind rnd and FixRand. The two process-wide ones seed themselves from
 * the tick count on the first draw, unless a seed was set before; setting one leaves the other
 * untouched.
 */
#include "core/CRandom.h"

#include <cstdint>

#include "core/VectorClones.h"
#include "platform/core/Ticks.h"

namespace {

constexpr SInt32 kFallbackSeed = 19088743;        // 0x1234567
constexpr float kScale = 4.656612873077393e-10f;  // 2^-31

// The tick count can turn negative as a signed number, or be zero. Zero has to be replaced: one
// step from it gives 2,147,483,647, and every later step gives that same value again.
SInt32 positiveTickSeed() {
    const SInt32 t = SInt32(TickCount());
    return t <= 0 ? kFallbackSeed : t;
}

SInt32 eng_seed = 0;
bool eng_started = false;
float randfactor = 0;

}  // namespace

SInt32 seed = 0;
bool random_going = false;

CRandom::CRandom() : fSeed(positiveTickSeed()), fJitterPos(0), fScale(kScale) { FillJitter(); }

void CRandom::Reset(int s) {
    fSeed = s;
    FillJitter();
    fJitterPos = 0;
}

void CRandom::SetSeed(SInt32 s) { fSeed = s <= 0 ? kFallbackSeed : s; }

SInt32 CRandom::Random() { return fSeed = MinStdStep(fSeed); }

float CRandom::URandom() { return float(Random()) * fScale; }

// Draws 191 values mapped to about -1/3 … 1/3, so construction and Reset leave the seed 191 steps
// further on. fScale must be set before this runs.
void CRandom::FillJitter() {
    for (float& j : fJitter) j = float(double(URandom()) * 0.6666667 - 0.3333333);
    fJitterPos = 0;
}

SInt32 eng_rnd() {
    if (!eng_started) {
        eng_seed = positiveTickSeed();
        randfactor = kScale;
        eng_started = true;
    }
    return eng_seed = MinStdStep(eng_seed);
}

float urand() {
    eng_rnd();
    return float(eng_seed) * randfactor;
}

void set_eng_seed(SInt32 s) {
    eng_seed = s;
    randfactor = kScale;
    eng_started = true;
}

SInt32 eng_state() {
    if (!eng_started) set_eng_seed(positiveTickSeed());
    return eng_seed;
}

LUMIVAR_AVX2_CLONES
SInt32 MinStdSteps(SInt32 s, SInt32* out, int count) {
    constexpr SInt32 kModulus = 2147483647;
    if (count <= 0) return s;
    // The folded form below matches MinStdStep just for states in 1 … m - 1, so other seeds go
    // step by step.
    if (s < 1 || s >= kModulus || count <= 8) {
        for (int i = 0; i < count; ++i) out[i] = s = MinStdStep(s);
        return s;
    }
    for (int i = 0; i < 8; ++i) out[i] = s = MinStdStep(s);
    // Each from the one eight before by 16807^8 mod m, in 64 bits folded at bit 31 (2^31 is 1
    // modulo m): a product of two numbers below m is never a multiple of it, so every value is
    // the one in 1 … m - 1 that Schrage's form gives.
    constexpr uint64_t kM = 2147483647, kEightSteps = 1457850878;
    for (int i = 8; i < count; ++i) {
        uint64_t t = uint64_t(UInt32(out[i - 8])) * kEightSteps;
        t = (t & kM) + (t >> 31);
        // The first fold leaves less than 2^32, the second at most 2^31, so one subtraction of m
        // is enough.
        t = (t & kM) + (t >> 31);
        out[i] = SInt32(t >= kM ? t - kM : t);
    }
    return out[count - 1];
}

SInt32 start_rnd() {
    if (!random_going) {
        seed = SInt32(TickCount());
        if (seed == 0) seed = kFallbackSeed;
        random_going = true;
    }
    return seed;
}

void set_rnd_seed(SInt32 s) {
    seed = s;
    random_going = true;
}

SInt32 rnd() {
    start_rnd();
    return seed = MinStdStep(seed);
}

UInt16 FixRand() {
    rnd();
    return UInt16((UInt32(seed) >> 15) & 0xFFFF);
}

// The double modulo brings negative counts into 0 … 15: n = -1 becomes 15, a rotation right by
// one.
SInt16 rotate(unsigned short v, short n) {
    const int k = ((n % 16) + 16) % 16;
    if (k == 0) return SInt16(v);
    return SInt16(UInt16((v << k) | (v >> (16 - k))));
}
