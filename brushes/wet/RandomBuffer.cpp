/*
 * Fills, rewinds and frees one table of random floats shared by all callers; Next walks it and
 * falls into wrap at its end, or before it exists, when wrap builds it on demand.
 */
#include "brushes/wet/RandomBuffer.h"

#include <new>

float* RandomBuffer::m_pBuffer = nullptr;
float* RandomBuffer::m_pEnd = nullptr;
float* RandomBuffer::m_pCurr = nullptr;

WaterColorRandomBufferReseter WaterColorRandomBufferReseter::instance;

void RandomBuffer::Init(int count) {
    if (m_pBuffer || count < 1) return;
    m_pBuffer = new (std::nothrow) float[size_t(count)];
    if (!m_pBuffer) return;
    m_pEnd = m_pBuffer + count;
    for (float* p = m_pBuffer; p < m_pEnd; ++p) *p = urand();
    m_pCurr = m_pBuffer;
}

float RandomBuffer::wrap() {
    if (!m_pBuffer) {
        Init(kDefaultCount);
        if (!m_pBuffer) return 0.0f;
        return *m_pCurr++;
    }
    m_pCurr = m_pBuffer;
    return *m_pCurr;
}

void RandomBuffer::Reset(int seed) {
    const int count = m_pBuffer ? int(m_pEnd - m_pBuffer) : kDefaultCount;
    set_eng_seed(seed);
    // Init returns at once while a table exists, so the old one has to go first.
    Free();
    Init(count);
    if (m_pBuffer) {
        // A negative seed leaves a negative remainder: seed -3 with 10000 floats starts at 9997.
        int at = seed % count;
        if (at < 0) at += count;
        m_pCurr = m_pBuffer + at;
    }
    set_eng_seed(seed);
}

void RandomBuffer::Free() {
    delete[] m_pBuffer;
    m_pBuffer = m_pEnd = m_pCurr = nullptr;
}
