// The watercolour simulation's table of uniform random floats, filled from the engine
// generator, so that a step needs no generator call per direction and a replayed script,
// reseeded the same way, flows the same way.
#pragma once

#include "core/CRandom.h"

class RandomBuffer {
public:
    // Fills a table of count floats unless there is one.
    static void Init(int count);
    // The next float; at each wrap the first one comes twice.
    static float Next() {
        if (m_pCurr < m_pEnd) return *m_pCurr++;
        return wrap();
    }
    // Rebuilds the table from seed and starts at seed modulo its size; the engine generator is
    // left at seed.
    static void Reset(int seed);
    // Frees the table (tests and quitting).
    static void Free();

    static constexpr int kDefaultCount = 10000;

private:
    static float wrap();
    static float* m_pBuffer;
    static float* m_pEnd;
    static float* m_pCurr;
};

class WaterColorRandomBufferReseter : public IRandomInitializer {
public:
    void Reset(int seed) override { RandomBuffer::Reset(seed); }
    static WaterColorRandomBufferReseter instance;
};
