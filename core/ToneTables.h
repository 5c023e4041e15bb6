// The 256-entry tone tables that the brightness-and-contrast and equalize adjustments share,
// header-only so that the plug-in modules, which link nothing of the program, build the same
// tables as the effects do. Fixed values are 16.16.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/FixedMath.h"

// The brightness-and-contrast curve's derived values: e^contrast, e^-brightness and their product.
struct bc_curve_terms {
    Fixed con = 65536, bri = 65536, bricon = 65536;
};
inline bc_curve_terms bc_terms(Fixed brightness, Fixed contrast) {
    bc_curve_terms t;
    t.con = FixExp(contrast);
    t.bri = FixExp(-brightness);
    t.bricon = truncInt(double(t.bri) * double(t.con) / 65536.0);
    return t;
}

// The curve at x (0 to 1.0): brightness a gamma, contrast a symmetric steepening about 0.5.
inline Fixed bc_curve(Fixed x, const bc_curve_terms& t) {
    const Fixed b = FixedPower(x, t.bri);
    // The same value as below, written so that it stays precise where the gamma leaves little.
    if (x > 0 && b < 2000 && t.bri > 65536)
        return truncInt(double(FixedPower(2 << 16, t.con - 65536)) * double(FixedPower(x, t.bricon)) / 65536.0);
    if (b < 32768) return FixedPower(2 * b, t.con) / 2;
    return 65536 - FixedPower((2 << 16) - 2 * b, t.con) / 2;
}

// The table of the curve; the identity when both parameters are 0. Entries 0 and 255 stay put.
inline void bc_fill_table(uint8_t* table, Fixed brightness, Fixed contrast) {
    if (brightness == 0 && contrast == 0) {
        for (int i = 0; i < 256; ++i) table[i] = uint8_t(i);
        return;
    }
    const bc_curve_terms t = bc_terms(brightness, contrast);
    table[0] = 0;
    table[255] = 255;
    for (int i = 1; i < 255; ++i) {
        const int64_t f = int64_t(bc_curve(257 * i, t)) * 255;
        const int64_t v = (int64_t(int32_t(f)) + 32768) >> 16;
        table[i] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
    }
}

// The equalize table: 0 up to the black point, 255 from the white point, and between them a
// power curve that brings the level at the gamma thumb's place (position of width) to one half.
// False, with the identity, for points outside 0 to 255, black not below white or a track
// shorter than 2 pixels; a position off the track is taken at its nearer end.
inline bool equalize_fill_table(uint8_t* table, int black, int white, int position, int width) {
    if (black < 0 || white > 255 || black >= white || width < 2) {
        for (int i = 0; i < 256; ++i) table[i] = uint8_t(i);
        return false;
    }
    position = std::clamp(position, 0, width);
    const int n = white - black - 1;
    double e = 1.0;
    if (n > 0) {
        const int gw = width - 1;
        const int q = (position * n + gw / 2) / gw;
        // The midpoint stays strictly between the points, so the exponent is finite and positive.
        const int m = std::clamp(black + q, black + 1, white - 1);
        e = -1.0 / std::log2(double(m - black) / double(white - black));
    }
    for (int i = 0; i <= black; ++i) table[i] = 0;
    for (int i = black + 1; i < white; ++i) {
        const double v = std::pow(double(i - black) / double(white - black), e) * 255.0 + 0.5;
        table[i] = uint8_t(std::clamp(v, 0.0, 255.0));
    }
    for (int i = white; i < 256; ++i) table[i] = 255;
    return true;
}

// The posterize table of n levels a channel: q = n * i / 256, then q * 255 / (n - 1), both
// truncated. Counts below 2 posterize with 2 levels; no entry passes 255 for any count.
inline void posterize_fill_table(uint8_t* table, int levels) {
    levels = std::clamp(levels, 2, 1 << 20);
    for (int i = 0; i < 256; ++i) {
        const int q = (i * levels) / 256;
        table[i] = uint8_t((q * 255) / (levels - 1));
    }
}

// The histogram bin of a pixel 0xTTRRGGBB: its luminance.
inline int luminance_bin(uint32_t p) {
    return int((((p >> 16) & 0xFF) * 30 + ((p >> 8) & 0xFF) * 59 + (p & 0xFF) * 11 + 50) / 100);
}

// luminance_bin of pixels counted run by run. The division by 100 is a multiply and shift,
// exact for every sum below 43,690 (the sums stay below 25,551), so the bins of a run are worked
// out in lanes; the counting goes to four tables in turn, so that a run of one bin does not wait
// on one counter. Many short runs (a row's pieces in its tiles) cost no more than one long one.
class LuminanceCounter {
public:
    void Add(const uint32_t* pixels, int n) {
        constexpr int kRun = 512;
        uint8_t bins[kRun];
        for (int start = 0; start < n; start += kRun) {
            const int m = std::min(kRun, n - start);
            const uint32_t* p = pixels + start;
            // In 16-bit lanes: every sum fits, and the product's high half shifted by 3 is the
            // same as the whole product shifted by 19.
            for (int i = 0; i < m; ++i) {
                const uint32_t v = p[i];
                const uint16_t sum =
                    uint16_t(uint16_t((v >> 16) & 0xFF) * 30 + uint16_t((v >> 8) & 0xFF) * 59 +
                             uint16_t(v & 0xFF) * 11 + 50);
                bins[i] = uint8_t(uint16_t((uint32_t(sum) * 5243u) >> 16) >> 3);
            }
            int i = 0;
            for (; i + 4 <= m; i += 4) {
                ++tables_[0][bins[i]];
                ++tables_[1][bins[i + 1]];
                ++tables_[2][bins[i + 2]];
                ++tables_[3][bins[i + 3]];
            }
            for (; i < m; ++i) ++tables_[0][bins[i]];
        }
    }
    // The counts so far added to counts (256 entries).
    void AddTo(uint32_t* counts) const {
        for (int b = 0; b < 256; ++b)
            counts[b] += tables_[0][b] + tables_[1][b] + tables_[2][b] + tables_[3][b];
    }

private:
    uint32_t tables_[4][256] = {};
};

// luminance_bin of each of n pixels counted into counts (256 entries).
inline void count_luminance_bins(const uint32_t* pixels, int n, uint32_t* counts) {
    LuminanceCounter c;
    c.Add(pixels, n);
    c.AddTo(counts);
}

// Black and white points that clip a hundredth of the counted pixels at each end; each stays as
// given when its running sum never exceeds the hundredth. Equal points are parted by one, and
// points still not in order become 0 and 255.
inline void propose_equalize_points(const uint32_t* counts, int* black, int* white) {
    uint64_t total = 0;
    for (int i = 0; i < 256; ++i) total += counts[i];
    const uint64_t clip = total / 100;
    uint64_t sum = 0;
    for (int i = 0; i < 256; ++i)
        if ((sum += counts[i]) > clip) {
            *black = i;
            break;
        }
    sum = 0;
    for (int i = 255; i >= 0; --i)
        if ((sum += counts[i]) > clip) {
            *white = i;
            break;
        }
    if (*black == *white) {
        if (*black > 0)
            --*black;
        else
            ++*white;
    }
    if (*black >= *white) {
        *black = 0;
        *white = 255;
    }
}
