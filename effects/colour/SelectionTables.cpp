/*
 * Turns a centre colour and six widths into three 4096-entry weight tables, then weighs a pixel by
 * looking up its hue, saturation and value and multiplying the three results. Both front ends,
 * scc_changeproc and scm_changeproc, convert their 16.16 widths to 12-bit steps and fill the same
 * global tables, so the last call decides what scc_weight sees. The tables must be allocated
 * first: without them filling does nothing and weights are 0.
 */
#include "effects/colour/SelectionTables.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "LumivarRIPLib/Source/ColorConversions.h"
#include "platform/core/FixMath.h"

SInt32* hue_mul_table = nullptr;
SInt32* sat_mul_table = nullptr;
SInt32* val_mul_table = nullptr;

UInt32 scc_color = 0;
SInt32 local_hfeather = 0, local_hedge = 0, local_sfeather = 0, local_sedge = 0, local_vfeather = 0, local_vedge = 0;
UInt32 scm_color = 0;
SInt32 scm_hfeather = 0, scm_hedge = 0, scm_sfeather = 0, scm_sedge = 0, scm_vfeather = 0, scm_vedge = 0;

namespace {

constexpr int kSteps = 4096;

void free_table(SInt32*& t) {
    delete[] t;
    t = nullptr;
}

// One component's table: d is the signed distance of entry i from the centre.
void fill_table(SInt32* table, int centre, short feather, short edge, bool wraps) {
    const short outer = short(feather + edge), inner = short(feather - edge);
    for (int i = 0; i < kSteps; ++i) {
        int d = i - centre;
        if (wraps) {
            // Brings the hue distance into -2047 ... 2048 so that the range runs through the ends
            // of the table: with centre 4000, entry 10 has d = -3990, which becomes 106.
            d = ((d % kSteps) + kSteps) % kSteps;
            if (d > 2048) d -= kSteps;
        }
        const short sd = short(d);
        const short ad = short(std::abs(int(sd)));
        if (sd > outer || sd < -outer) {
            table[i] = 0;
        } else if (-inner < sd && sd < inner) {
            table[i] = 65536;
        } else if (edge == 0) {
            // The border is the one distance F: it belongs to the range.
            table[i] = 65536;
        } else {
            // Position across the soft border, 0 at the inner edge and 1.0 at the outer. With
            // feather 1000 and edge 500, distance 1000 gives 500/1000, so t = 32768 and the weight
            // is 16384 - 49152 + 65536 = 32768, one half.
            table[i] = feather_function(FixRatio(short(ad - inner), short(2 * edge)));
        }
    }
}

}  // namespace

bool alloc_scc_tables() {
    // Drops earlier tables first, so a repeated call does not leak. The new entries hold no values
    // until calc_scc_tables runs.
    dispose_scc_tables();
    hue_mul_table = new (std::nothrow) SInt32[kSteps];
    sat_mul_table = new (std::nothrow) SInt32[kSteps];
    val_mul_table = new (std::nothrow) SInt32[kSteps];
    if (hue_mul_table && sat_mul_table && val_mul_table) return true;
    dispose_scc_tables();
    return false;
}

void dispose_scc_tables() {
    free_table(hue_mul_table);
    free_table(sat_mul_table);
    free_table(val_mul_table);
}

SInt32 feather_function(SInt32 t) {
    const double t2 = std::trunc(double(t) * double(t) / 65536.0);
    const double t3 = std::trunc(double(t) * t2 / 65536.0);
    return SInt32(2.0 * t3 - 3.0 * t2 + 65536.0);
}

void calc_scc_tables(UInt32 colour, short hue_feather, short hue_edge, short sat_feather, short sat_edge,
                     short val_feather, short val_edge) {
    if (!hue_mul_table || !sat_mul_table || !val_mul_table) return;
    short hsv[3] = {0, 0, 0};
    rgb2hsv2(colour & 0x00FFFFFFu, hsv);
    fill_table(hue_mul_table, hsv[0], hue_feather, hue_edge, true);
    fill_table(sat_mul_table, hsv[1], sat_feather, sat_edge, false);
    fill_table(val_mul_table, hsv[2], val_feather, val_edge, false);
}

short scc_feather_steps(SInt32 feather) {
    // Widths come from sliders and tokens held to 0 ... 2; anything else is held there too.
    const SInt64 f = std::clamp<SInt64>(feather, 0, 0x20000);
    // A feather of 0.2 (13107) becomes 818 steps.
    return short((f * 4095) >> 16);
}

short scc_edge_steps(SInt32 feather, SInt32 edge) {
    const double f = double(std::clamp<SInt32>(feather, 0, 0x20000));
    const double e = double(std::clamp<SInt32>(edge, 0, 0x10000));
    // The edge is a fraction of the feather, so they are multiplied before scaling: 13107 and 6554
    // give 1310, then 81 steps.
    const SInt64 product = SInt64(std::trunc(e * f / 65536.0));
    return short((product * 4095) >> 16);
}

SInt32 scc_weight(int h, int s, int v) {
    if (!hue_mul_table || !sat_mul_table || !val_mul_table) return 0;
    h = std::clamp(h, 0, kSteps - 1), s = std::clamp(s, 0, kSteps - 1), v = std::clamp(v, 0, kSteps - 1);
    // The weights are 0 ... 65536, so the truncated products are exact in 64-bit integers.
    const SInt64 hs = (SInt64(hue_mul_table[h]) * sat_mul_table[s]) >> 16;
    const SInt64 w = (hs * val_mul_table[v]) >> 16;
    // Three full weights give 65536, one more than the UInt16 that callers blend with can hold.
    return SInt32(std::min<SInt64>(w, 65535));
}

SInt32 scc_pixel_weight(UInt32 pixel) {
    short hsv[3] = {0, 0, 0};
    rgb2hsv2(pixel, hsv);
    return scc_weight(hsv[0], hsv[1], hsv[2]);
}

void scc_changeproc() {
    calc_scc_tables(scc_color, scc_feather_steps(local_hfeather), scc_edge_steps(local_hfeather, local_hedge),
                    scc_feather_steps(local_sfeather), scc_edge_steps(local_sfeather, local_sedge),
                    scc_feather_steps(local_vfeather), scc_edge_steps(local_vfeather, local_vedge));
}

void scm_changeproc() {
    calc_scc_tables(scm_color, scc_feather_steps(scm_hfeather), scc_edge_steps(scm_hfeather, scm_hedge),
                    scc_feather_steps(scm_sfeather), scc_edge_steps(scm_sfeather, scm_sedge),
                    scc_feather_steps(scm_vfeather), scc_edge_steps(scm_vfeather, scm_vedge));
}
