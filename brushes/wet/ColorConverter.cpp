/*
 * Fills the two lookup tables on first request and hands out null if either allocation failed, so
 * a caller has to test the pointer before using it.
 */
#include "brushes/wet/ColorConverter.h"

#include <algorithm>
#include <cmath>
#include <new>

SInt16* ColorConverter::m_atab = nullptr;
UInt8* ColorConverter::m_dtab = nullptr;

void ColorConverter::Initialize() {
    if (!m_atab) {
        m_atab = new (std::nothrow) SInt16[kChannelEntries];
        if (!m_atab) return;
        // A black channel holds the most a 10-bit dye can.
        m_atab[0] = 1023;
        // White gives 0 and 128 gives 102, which the other table turns back into 128; the 0.5
        // rounds to nearest. Zero is set apart because its logarithm is infinite.
        for (int v = 1; v < kChannelEntries; ++v)
            m_atab[v] = SInt16(-std::log10(v / 255.0) * 341.3333333333333 + 0.5);
    }
    if (m_dtab) return;
    m_dtab = new (std::nothrow) UInt8[kDensityEntries];
    if (!m_dtab) {
        // The two exist together or not at all.
        delete[] m_atab;
        m_atab = nullptr;
        return;
    }
    for (int d = 0; d < kDensityEntries; ++d) {
        const double c = 255.0 * std::pow(10.0, -d * 0.0029296875);
        m_dtab[d] = UInt8(std::min(255.0, std::max(0.0, c)) + 0.5);
    }
}

const SInt16* ColorConverter::GetRGB2CMYTable() {
    Initialize();
    return m_atab;
}

const UInt8* ColorConverter::GetCMY2RGBTable() {
    Initialize();
    return m_dtab;
}
