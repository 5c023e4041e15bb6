// The watercolour simulation's step: a deposit pass over the wet part of the layer, then a
// diffusion pass in which every wet pixel moves a share of its water, with its dye, to the
// neighbour that wins on water difference, grain, wind and chance.
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/wet/DyePixel.h"
#include "brushes/wet/PaperGrain.h"
#include "brushes/wet/RandomBuffer.h"
#include "brushes/wet/WaterColorLayer.h"
#include "core/FixedMath.h"
#include "document/DocumentServices.h"
#include "scripts/tokens/ScriptTokens.h"

namespace {

constexpr short kDiffuseToken = 324;

// The ring of a 5 x 5 square, counter-clockwise from the right, y upwards.
constexpr int kRing[16][2] = {{2, 0},  {2, 1},  {2, 2},  {1, 2},   {0, 2},   {-1, 2},
                              {-2, 2}, {-2, 1}, {-2, 0}, {-2, -1}, {-2, -2}, {-1, -2},
                              {0, -2}, {1, -2}, {2, -2}, {2, -1}};
// The small step's neighbours in the order they are weighed.
constexpr int kSmallOrder[8] = {4, 0, 12, 8, 6, 2, 14, 10};

struct Vec {
    float x, y;
};
Vec dirvec(int k) {
    if (k < 0 || k > 15) return {0.0f, 0.0f};
    const float x = float(kRing[k][0]), y = float(kRing[k][1]);
    const float len = std::sqrt(x * x + y * y);
    return {x / len, y / len};
}
// Positive when c lies counter-clockwise of a by less than half a turn; the wind table uses the
// sign to test whether a direction lies between two others.
float cross(Vec a, Vec c) { return a.x * c.y - a.y * c.x; }
float angle(Vec v) {
    float a = std::atan2(v.y, v.x);
    if (a < 0) a += float(2 * M_PI);
    return a;
}

// The weights are kept with the three settings they were built from, so that a step with unchanged
// wind can use them again.
struct WindTable {
    float weight[16] = {};
    bool ready = false;
    float direction = 0, amount = 0;
    bool accurate = false;
} wind;

// Row buffers of the diffusion pass: copies of the dye and water rows as the step found them,
// and the live rows that it changes and writes back.
short rwbuffersize = 0;
UInt32* rdbuf[5] = {};
UInt32* wdbuf[5] = {};
float* rwbuf[5] = {};
float* wwbuf[5] = {};

// Works on a half-made set too, since deleting a null pointer does nothing; the pointers are then
// cleared so that a second call frees nothing twice.
void free_diffusion_buffers() {
    for (int i = 0; i < 5; ++i) {
        delete[] rdbuf[i];
        delete[] wdbuf[i];
        delete[] rwbuf[i];
        delete[] wwbuf[i];
        rdbuf[i] = wdbuf[i] = nullptr;
        rwbuf[i] = wwbuf[i] = nullptr;
    }
    rwbuffersize = 0;
}

// Scores one neighbour. The same random number decides whether the wind bonus is given and is
// added as noise. With a water difference of 5, a grain difference of 20, a capillary factor of
// 0.5, a wind weight of 0.75, a wind amount of 0.5 and r = 0.3, the score is 5 + 10 + 20 + 0.3 =
// 35.3.
float value(float waterDiff, int grainDiff, int k, const WaterColorSettings& s) {
    const float r = RandomBuffer::Next();
    float v = waterDiff + float(grainDiff) * s.capillary_factor;
    const float w = wind.weight[k];
    v += (w > 0 && w > r) ? 40.0f * s.wind_amount : 0.0f;
    return v + r;
}

// Moves a share of the centre's water, with the same share of its dye as the step found it,
// to the neighbour.
void diffuse(UInt32 Dc, float Wc, UInt32& centre, float& centreWater, float Wn, UInt32& neighbour,
             float& neighbourWater, float amount) {
    // The neighbour can win on grain, wind or chance while holding as much water as the centre or
    // more; nothing flows then, so water never runs from the drier pixel to the wetter one.
    const float moved = (Wc - Wn) * amount;
    if (!(moved > 0)) return;
    if (centre != 0 || neighbour != 0) {
        // The fraction is taken as 16.16 fixed point of the water the step found. With Wc = 100,
        // Wn = 50 and an amount of 0.5, 25 units of water move, f is 0.25 (16384) and a dye amount
        // of 400 gives up 100.
        const SInt64 f = DoubleToFixed(moved / Wc);
        const SInt32 sc = SInt32((f * SInt64((Dc >> 20) & 0x3FF)) >> 16);
        const SInt32 sm = SInt32((f * SInt64((Dc >> 10) & 0x3FF)) >> 16);
        const SInt32 sy = SInt32((f * SInt64(Dc & 0x3FF)) >> 16);
        // The shares come from the dye as found, but are applied to the live pixels, which may
        // already have gained dye from other pixels in this pass.
        dyePixel c{centre}, n{neighbour};
        // A centre amount may not go below zero.
        c.StoreLimitLo(std::max<SInt32>(SInt32(c.GetCyan()) - sc, 0),
                       std::max<SInt32>(SInt32(c.GetMagenta()) - sm, 0),
                       std::max<SInt32>(SInt32(c.GetYellow()) - sy, 0));
        n.StoreLimitHi(SInt32(n.GetCyan()) + sc, SInt32(n.GetMagenta()) + sm,
                       SInt32(n.GetYellow()) + sy);
        centre = c.Get();
        neighbour = n.Get();
    }
    centreWater -= moved;
    neighbourWater += moved;
}

// A rectangle wholly outside the plane comes back with its edges crossed, so callers test the
// result with empty() before using it.
Rect clip(const Rect& a, short height, short width) {
    return Rect{std::max<short>(a.top, 0), std::max<short>(a.left, 0),
                std::min<short>(a.bottom, height), std::min<short>(a.right, width)};
}
bool empty(const Rect& r) { return r.bottom <= r.top || r.right <= r.left; }

}  // namespace

// Splits the wind between the two ring directions on either side of it, in proportion to the
// angle; the other weights stay 0. In accurate mode only even directions take part, the ones the
// small step weighs: a wind at 22.5 degrees lies midway between directions 0 and 2 and gives each
// 0.5.
const float* water_color_layer::use_directional_diffusion_tables(const WaterColorSettings& s) {
    if (wind.ready && wind.direction == s.wind_direction && wind.amount == s.wind_amount &&
        wind.accurate == s.diffuse_accurate)
        return wind.weight;
    std::fill(std::begin(wind.weight), std::end(wind.weight), 0.0f);
    const float theta = std::isfinite(s.wind_direction)
                            ? float(std::fmod(double(s.wind_direction), 2 * M_PI))
                            : 0.0f;
    // Held to one turn so that the split between the two bracketing directions stays in 0..1.
    const float t = theta < 0 ? theta + float(2 * M_PI) : theta;
    const Vec w{std::cos(t), std::sin(t)};
    const int step = s.diffuse_accurate ? 2 : 1;
    // These start values name the last pair, which wraps round to direction 0, so a pair is set
    // even if rounding makes every test in the loop fail.
    int b = 16 - step, n = 0;
    for (int k = 0; k < 16; k += step) {
        const int next = (k + step) % 16;
        if (cross(w, dirvec(next)) >= -0.00001f && cross(dirvec(k), w) >= -0.00001f) {
            b = k;
            n = next;
            break;
        }
    }
    const float a1 = angle(dirvec(b));
    float a2 = angle(dirvec(n));
    // For the pair that wraps, direction 0 has angle 0 and must count as a full turn, or the width
    // a2 - a1 would be negative.
    if (a1 > a2) a2 += float(2 * M_PI);
    float tt = t;
    if (tt < a1 - 0.001f) tt += float(2 * M_PI);
    // The ring's directions are not evenly spaced (0, about 26.6, 45 degrees and so on), so the
    // split divides by the real angle between the pair.
    const float wb = std::clamp(1.0f - (tt - a1) / (a2 - a1), 0.0f, 1.0f);
    wind.weight[b] = wb;
    wind.weight[n] = 1.0f - wb;
    wind.direction = s.wind_direction;
    wind.amount = s.wind_amount;
    wind.accurate = s.diffuse_accurate;
    wind.ready = true;
    return wind.weight;
}

// Makes sure each row buffer holds n entries. The buffers only grow and are shared by all layers;
// growing discards their contents, so call this before a pass loads any row. On failure everything
// is freed, the user is alerted and the result is false.
bool water_color_layer::use_diffusion_buffers(short n) {
    if (n <= rwbuffersize && rdbuf[0]) return true;
    free_diffusion_buffers();
    if (n < 1) n = 1;
    bool ok = true;
    for (int i = 0; i < 5 && ok; ++i) {
        rdbuf[i] = new (std::nothrow) UInt32[size_t(n)];
        wdbuf[i] = new (std::nothrow) UInt32[size_t(n)];
        rwbuf[i] = new (std::nothrow) float[size_t(n)];
        wwbuf[i] = new (std::nothrow) float[size_t(n)];
        ok = rdbuf[i] && wdbuf[i] && rwbuf[i] && wwbuf[i];
    }
    if (!ok) {
        free_diffusion_buffers();
        out_of_memory_alert();
        return false;
    }
    rwbuffersize = n;
    return true;
}

// Runs one step, deposit before diffusion, so only water that outlasts evaporation flows. When the
// deposit dries the last pixel it sets idle, the diffusion returns at once, and this call still
// reports true with the area where dye settled; the next call returns false.
bool water_color_layer::suspension_loop(Rect* changed) {
    if (idle) {
        if (changed) *changed = Rect{0, 0, 0, 0};
        return false;
    }
    rec_token(kDiffuseToken);
    // Kept because the deposit may shrink active_rect, while pixels in the old area have changed
    // and must be reported.
    const Rect before = active_rect;
    deposit_step();
    if (current_water_color_settings().diffuse_accurate)
        diffuse_step_small();
    else
        diffuse_step();
    Rect r = before;
    if (!idle)
        r = Rect{std::min(r.top, active_rect.top), std::min(r.left, active_rect.left),
                 std::max(r.bottom, active_rect.bottom), std::max(r.right, active_rect.right)};
    if (changed) *changed = r;
    draw_icon();
    return true;
}

// For each wet pixel, lifts dye from the paper, evaporates water and settles dye back, then
// shrinks active_rect to the pixels still wet. Dry pixels keep their dye where it is.
void water_color_layer::deposit_step() {
    const WaterColorSettings s = current_water_color_settings();
    const Rect a = clip(active_rect, height, width);
    if (empty(a)) {
        idle = 1;
        return;
    }
    // The undo tiles must be saved before the first write to these planes, or undo would bring
    // back changed pixels.
    touch_rect_tiles(a, kSusDyePlane);
    touch_rect_tiles(a, kPaperDyePlane);
    touch_rect_tiles(a, kWaterPlane);
    const short n = short(a.right - a.left);
    if (!use_scans(n)) return;
    const PaperGrain grain = PaperGrain::Current();
    const float T = s.evaporation_threshold;
    int top = 0x7FFF, left = 0x7FFF, bottom = -1, right = -1;
    for (short y = a.top; y < a.bottom; ++y) {
        sus_water_get(y, a.left, n, sus_water_scan);
        bool wet_row = false;
        for (short i = 0; i < n && !wet_row; ++i) wet_row = sus_water_scan[i] > 0;
        if (!wet_row) continue;
        paper_dye_get(y, a.left, n, paper_dye_scan);
        sus_dye_get(y, a.left, n, sus_dye_scan);
        GrainLineIter g(grain, y, a.left);
        for (short i = 0; i < n; ++i, ++g) {
            float W = sus_water_scan[i];
            // Also keeps the division by W below from meeting zero.
            if (!(W > 0)) continue;
            const dyePixel paper{paper_dye_scan[i]}, sus{sus_dye_scan[i]};
            SInt32 p[3] = {SInt32(paper.GetCyan()), SInt32(paper.GetMagenta()),
                           SInt32(paper.GetYellow())};
            SInt32 q[3] = {SInt32(sus.GetCyan()), SInt32(sus.GetMagenta()),
                           SInt32(sus.GetYellow())};
            bool moved = false;
            if (s.pickup > 0) {
                for (int d = 0; d < 3; ++d) {
                    // Rounds down, so small amounts may stay put: with a pickup of 0.25, 300 gives
                    // 75 but 3 gives nothing.
                    const SInt32 share = SInt32(float(p[d]) * s.pickup);
                    p[d] -= share;
                    q[d] += share;
                    moved |= share != 0;
                }
            }
            float E, settle;
            // Below the threshold the pixel dries completely and all its dye settles. Otherwise,
            // with T = 10, W = 50 and a dry rate of 0.25, E is 20 and the settling share is 0.4.
            if (T > W) {
                E = W;
                settle = 1.0f;
            } else {
                E = T + (W - T) * s.dry_rate;
                settle = std::clamp(E / W, 0.0f, 1.0f);
                // Grain scales only a partial share: byte 255 leaves it about whole, and byte 0
                // with a soak-in of 0.5 halves it. A full share is left alone, so a pixel that
                // dries out keeps no dye suspended.
                if (settle < 1.0f)
                    settle *= (float(*g) * 0.0039216f - 1.0f) * s.grain_soak_in + 1.0f;
            }
            if (settle > 0) {
                for (int d = 0; d < 3; ++d) {
                    const SInt32 share = SInt32(float(q[d]) * settle);
                    q[d] -= share;
                    p[d] += share;
                    moved |= share != 0;
                }
            }
            if (moved) {
                // The limit of 1023 applies only here, after both moves, so dye that was lifted
                // and settled again within the step isn't cut off on the way.
                paper_dye_scan[i] = water_color_dye(p[0], p[1], p[2]);
                sus_dye_scan[i] = water_color_dye(q[0], q[1], q[2]);
            }
            W -= E;
            sus_water_scan[i] = W;
            if (W > 0) {
                top = std::min<int>(top, y);
                bottom = std::max<int>(bottom, y + 1);
                left = std::min<int>(left, a.left + i);
                right = std::max<int>(right, a.left + i + 1);
            }
        }
        paper_dye_put(y, a.left, n, paper_dye_scan);
        sus_dye_put(y, a.left, n, sus_dye_scan);
        sus_water_put(y, a.left, n, sus_water_scan);
    }
    // No pixel kept any water, so the simulation stops until wake() is called.
    if (bottom < 0) {
        idle = 1;
        return;
    }
    active_rect = Rect{short(top), short(left), short(bottom), short(right)};
}

void water_color_layer::diffuse_step() { diffuse_pass<2>(); }
void water_color_layer::diffuse_step_small() { diffuse_pass<1>(); }

// Moves water and dye with a sliding window of 2R + 1 rows. Choices and shares are read from
// copies of the rows as found, while changes gather in the live rows, so the scan order doesn't
// carry water further than R pixels in one pass. R = 2 weighs the sixteen ring pixels, R = 1 the
// eight touching ones.
template <int R>
void water_color_layer::diffuse_pass() {
    if (idle) return;
    const WaterColorSettings s = current_water_color_settings();
    const Rect a = clip(active_rect, height, width);
    if (empty(a)) return;
    // Water can land up to R pixels outside the active part, so the undo tiles are saved for the
    // widened area.
    const Rect work =
        clip(Rect{short(a.top - R), short(a.left - R), short(a.bottom + R), short(a.right + R)},
             height, width);
    touch_rect_tiles(work, kSusDyePlane);
    touch_rect_tiles(work, kWaterPlane);
    if (!use_diffusion_buffers(short(width + 2 * R))) return;
    use_directional_diffusion_tables(s);

    constexpr int kRows = 2 * R + 1;
    const short x0 = short(a.left - R);  // plane column of buffer entry 0
    const short span = short(a.right - a.left + 2 * R);
    const int first = a.top - R;  // plane row of the window's first row
    // Gives each row in the window its own slot and reuses the slot of the row that has left. With
    // a.top = 10 and R = 2, rows 8 to 12 fill slots 0 to 4, and row 13 takes slot 0 from row 8.
    auto slot = [&](int row) { return (row - first) % kRows; };

    // Grain bytes of the buffer's columns and of each window row.
    const PaperGrain grain = PaperGrain::Current();
    int grain_col0 = 0, grain_row0 = 0;
    if (!grain.flat()) {
        grain_col0 = (x0 + grain.x_offset) % grain.cols;
        if (grain_col0 < 0) grain_col0 = 0;
        grain_row0 = (first + grain.y_offset) % grain.rows;
        if (grain_row0 < 0) grain_row0 = grain.rows - 1;
    }
    std::vector<UInt8> row_grain[kRows];
    // With flat grain these bytes are never replaced, so each grain difference is 0 and grain has
    // no say.
    for (auto& g : row_grain) g.assign(size_t(span), 255);
    auto grain_of_row = [&](int row, int s_) {
        if (grain.flat()) return;
        const UInt8* src =
            grain.body + size_t((grain_row0 + (row - first)) % grain.rows) * size_t(grain.stride);
        int c = grain_col0;
        for (int i = 0; i < span; ++i) {
            row_grain[s_][size_t(i)] = src[c];
            if (++c >= grain.cols) c = 0;
        }
    };
    // The plane still holds this row as the step found it, because only rows that have left the
    // window above are written back during the scan.
    auto load = [&](int row) {
        const int k = slot(row);
        if (row >= 0 && row < height) {
            sus_dye_get(short(row), x0, span, rdbuf[k]);
            sus_water_get(short(row), x0, span, rwbuf[k]);
        } else {
            // Rows beyond the plane hold no water and no dye.
            std::fill(rdbuf[k], rdbuf[k] + span, 0u);
            std::fill(rwbuf[k], rwbuf[k] + span, 0.0f);
        }
        std::copy(rdbuf[k], rdbuf[k] + span, wdbuf[k]);
        std::copy(rwbuf[k], rwbuf[k] + span, wwbuf[k]);
        grain_of_row(row, k);
    };
    // The put methods clip to the plane, so water and dye that moved past its edge are dropped
    // here.
    auto flush = [&](int row) {
        const int k = slot(row);
        sus_dye_put(short(row), x0, span, wdbuf[k]);
        sus_water_put(short(row), x0, span, wwbuf[k]);
    };

    for (int row = first; row < a.top + R; ++row) load(row);
    for (int y = a.top; y < a.bottom; ++y) {
        // This row can no longer be a neighbour of any coming centre. It must be written before
        // the load, which overwrites its slot.
        if (y - R - 1 >= first) flush(y - R - 1);
        load(y + R);
        const int c = slot(y);
        // The window's rows by their offset from the centre row, y upwards: dy = R - index.
        const float* copies[kRows];
        const UInt8* grains[kRows];
        UInt32* live_dye[kRows];
        float* live_water[kRows];
        for (int d = 0; d < kRows; ++d) {
            const int k = slot(y + d - R);
            copies[d] = rwbuf[k];
            grains[d] = row_grain[k].data();
            live_dye[d] = wdbuf[k];
            live_water[d] = wwbuf[k];
        }
        const UInt8* gc = row_grain[c].data();
        // Covers the columns of the active part; the margin of R entries on each side keeps i + dx
        // inside the buffers.
        for (int i = R; i < span - R; ++i) {
            const float Wc = rwbuf[c][i];
            if (!(Wc > 0)) continue;
            const int centre_grain = gc[i];
            // The first direction is the best until a later one is strictly larger.
            float best = -INFINITY;
            int brow = R, bi = i;
            auto weigh = [&](int k, int dx, int dy) {
                const int d = R - dy, j = i + dx;
                const float v = value(Wc - copies[d][j], int(grains[d][j]) - centre_grain, k, s);
                const bool better = v > best;
                best = better ? v : best;
                brow = better ? d : brow;
                bi = better ? j : bi;
            };
            if constexpr (R == 2) {
                for (int k = 0; k < 16; ++k) weigh(k, kRing[k][0], kRing[k][1]);
            } else {
                for (int k : kSmallOrder) weigh(k, kRing[k][0] / 2, kRing[k][1] / 2);
            }
            diffuse(rdbuf[c][i], Wc, wdbuf[c][i], wwbuf[c][i], copies[brow][bi], live_dye[brow][bi],
                    live_water[brow][bi], s.diffusion_amount);
        }
    }
    // The rows still in the window after the last centre exist only in the buffers and have yet to
    // be written.
    for (int row = std::max(first, a.bottom - 1 - R); row <= a.bottom - 1 + R; ++row) flush(row);

    // Grows by R on each side to take in the pixels water may have reached; the next deposit trims
    // it to those really wet.
    active_rect =
        clip(Rect{short(a.top - R), short(a.left - R), short(a.bottom + R), short(a.right + R)},
             height, width);
}

template void water_color_layer::diffuse_pass<1>();
template void water_color_layer::diffuse_pass<2>();
