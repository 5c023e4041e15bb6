/*
 * Works on packed pixels one at a time, with no state carried from one to the next. Posterizing
 * looks channels up in a level table and negating flips bits. The video limiter first needs its
 * tables built for a standard; it then sums a pixel's luminance and two chroma parts from them,
 * measures the chroma with sqrt32, and darkens the pixel only if a limit is exceeded.
 */
#include "effects/tonal/ColorRules.h"

#include <array>
#include <cmath>

#include "core/FixedMath.h"
#include "core/ToneTables.h"
#include "platform/core/FixMath.h"

void compute_posterize_table(UInt8* table, short levels) { posterize_fill_table(table, levels); }

void posterize_row(const UInt8* table, UInt32* row, long count, bool mask_byte) {
    for (long i = 0; i < count; ++i) {
        const UInt32 p = row[i];
        row[i] = mask_byte ? (UInt32(table[p >> 24]) << 24) | (p & 0x00FFFFFFu)
                           : (p & 0xFF000000u) | UInt32(table[(p >> 16) & 0xFF]) << 16 |
                                 UInt32(table[(p >> 8) & 0xFF]) << 8 | table[p & 0xFF];
    }
}

void negate_row(UInt32* row, long count, bool mask_byte) {
    // Exclusive-or with all ones turns v into 255 - v, so a second pass restores the row.
    const UInt32 bits = mask_byte ? 0xFF000000u : 0x00FFFFFFu;
    for (long i = 0; i < count; ++i) row[i] ^= bits;
}

namespace {

struct Standard {
    double gamma, pedestal;
    double rows[9];
};
constexpr Standard kNTSC{2.2, 7.5, {0.2989, 0.5866, 0.1144, 0.5959, -0.2741, -0.3218, 0.2113, -0.5227, 0.3113}};
constexpr Standard kPAL{2.8, 0.0, {0.2989, 0.5866, 0.1144, -0.1473, -0.2891, 0.4364, 0.6149, -0.5145, -0.1004}};

// Entry t - 64 for each top byte t of a normalised argument: 16 √(t + ½) rounded down, six of
// them one more, as the encoder's limits were tuned with.
const std::array<UInt8, 192>& root_table() {
    static const std::array<UInt8, 192> table = [] {
        std::array<UInt8, 192> t{};
        for (int i = 0; i < 192; ++i) t[size_t(i)] = UInt8(std::floor(16.0 * std::sqrt(i + 64 + 0.5)));
        for (int up : {97, 102, 142, 145, 192, 199}) ++t[size_t(up - 64)];
        return t;
    }();
    return table;
}

}  // namespace

// Shifting left by two bits at a time halves the root's scale per shift and leaves a top byte of
// 64 to 255, which the table covers. For x = 2000000 there are 5 shifts, top byte 122, entry 177
// and guess 1416; the Newton step gives 1415. The guess is at least 1 even for x = 1, so the
// division holds.
SInt16 sqrt32(SInt32 x) {
    if (x <= 0) return 0;
    UInt32 n = UInt32(x);
    int shifts = 0;
    while ((n & 0xC0000000u) == 0) {
        n <<= 2;
        ++shifts;
    }
    const SInt64 guess = (SInt64(root_table()[(n >> 24) - 64]) * 256) >> shifts;
    // The square of a guess near 2^16 does not fit 32 bits: the step is worked in 64.
    return SInt16(guess - ((guess * guess - x) / 2) / guess);
}

void build_video_legal_tables(VideoLegalTables& tables, short system) {
    const Standard& s = system == kVideoPAL ? kPAL : kNTSC;
    tables.gamma = Fixed(65536.0 * s.gamma + 0.5);
    for (int v = 0; v < 256; ++v) {
        const double x = std::pow(v / 255.0, 1.0 / s.gamma) * 8192.0;
        for (int k = 0; k < 9; ++k) tables.t[k][v] = SInt16(SInt32(s.rows[k] * x));
    }
    // NTSC gives a chroma limit of 4428 and a composite limit of 9963; PAL gives 4096 and 9830.
    tables.chroma_limit = SInt16(SInt32(409600.0 / (100.0 - s.pedestal)));
    tables.chroma_limit2 = SInt32(tables.chroma_limit) * tables.chroma_limit;
    tables.composite_limit = SInt16(SInt32(8192.0 * (120.0 - s.pedestal) / (100.0 - s.pedestal)));
}

void enforce_video_legal_colors(const VideoLegalTables& tables, const UInt32* src, UInt32* dst,
                                long count) {
    const auto& t = tables.t;
    for (long i = 0; i < count; ++i) {
        const UInt32 p = src[i];
        const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        const SInt16 y = SInt16(t[0][r] + t[1][g] + t[2][b]);
        const SInt16 c1 = SInt16(t[3][r] + t[4][g] + t[5][b]);
        const SInt16 c2 = SInt16(t[6][r] + t[7][g] + t[8][b]);
        const SInt32 s = SInt32(c1) * c1 + SInt32(c2) * c2;
        const SInt32 headroom = SInt32(tables.composite_limit) - y;
        // Luminance stays below 8192 and so under either composite limit. The headroom is
        // therefore positive, and comparing squares gives the same answer as comparing roots,
        // which are then needed only for pixels over a limit.
        const SInt32 d = headroom * headroom;
        Fixed scale = 0;
        if (d < tables.chroma_limit2) {
            // The composite limit binds.
            if (s > d) {
                const SInt16 composite = SInt16(y + sqrt32(s));
                // The rounded root is tested again, so a scale is set only when it is a real
                // reduction; 0 means leave the pixel alone.
                if (composite > tables.composite_limit) scale = FixRatio(tables.composite_limit, composite);
            }
        } else if (s > tables.chroma_limit2) {
            const SInt16 c = sqrt32(s);
            if (c > tables.chroma_limit) scale = FixRatio(tables.chroma_limit, c);
        }
        if (!scale) {
            dst[i] = p;
            continue;
        }
        // The tables hold v to the power 1/gamma, so shrinking the signal by scale means
        // multiplying v by scale to the power gamma. NTSC yellow (255, 255, 0) has luminance 7253
        // and chroma 3668, a composite of 10921; scale is about 0.912, the factor about 0.817, and
        // 255 becomes 208.
        const SInt64 k = FixedPower(scale, tables.gamma);
        auto channel = [k](int v) { return UInt32((v * k + 32768) >> 16) & 0xFF; };
        dst[i] = (p & 0xFF000000u) | channel(r) << 16 | channel(g) << 8 | channel(b);
    }
}
