/*
 * Lights pixels through a table indexed by surface normal, so the costly sums over the lights are
 * done once per change of settings and not per pixel. compute_map bakes lights, exposure, picture
 * and shine into the table; for each pixel lit_pixel then takes a normal from neighbouring depths,
 * looks it up, shades the colour and mixes the result in by coverage. Amount, scale, reflection
 * and environment are read at lighting time and need no rebuild. Depth combining is separate and
 * runs whichever method was last selected in a variable shared by all callers.
 */
#include "platform/frameworks/ZoziruvaLighting.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "platform/core/ByteOrder.h"

namespace {

// Stays in force until the next depth_combine_setup, so a caller has to select its method before
// combining rows.
short selected_depth_method = Zoziruva::kDepthNone;

SInt32 height(UInt32 p) { return SInt32(p & 0xFFFFFF); }

UInt32 with_height(UInt32 top_from, SInt64 h) {
    // Clamping in 64 bits keeps a sum that is too high or below zero from spilling into the
    // coverage byte.
    h = std::clamp<SInt64>(h, 0, 0xFFFFFF);
    return (top_from & 0xFF000000u) | UInt32(h);
}

void normalise(const float in[3], float out[3]) {
    const float len = std::sqrt(in[0] * in[0] + in[1] * in[1] + in[2] * in[2]);
    // A vector of no length becomes straight up (0, 0, 1), which avoids a division by zero.
    for (int i = 0; i < 3; ++i) out[i] = len > 0.0f ? in[i] / len : (i == 2 ? 1.0f : 0.0f);
}

// Copies bytes instead of casting the pointer, because record offsets such as 646 are not aligned
// for a four-byte value.
template <typename T>
T get_at(const packed_emap_impasto* p, int at) {
    T v;
    std::memcpy(&v, p->bytes + at, sizeof v);
    return v;
}
template <typename T>
void put_at(packed_emap_impasto* p, int at, T v) {
    std::memcpy(p->bytes + at, &v, sizeof v);
}
void swap16_at(packed_emap_impasto* p, int at) {
    put_at(p, at, EndianU16_Swap(get_at<UInt16>(p, at)));
}
void swap32_at(packed_emap_impasto* p, int at) {
    put_at(p, at, EndianU32_Swap(get_at<UInt32>(p, at)));
}

// Only depth rows supply neighbours, so writing dest in place does not affect the pixels that
// follow.
void light_row(CEmap* map, UInt32* dest, const UInt32* depth, const UInt32* prev, short count,
               bool covered_only) {
    for (int i = 0; i < count; ++i) {
        const UInt32 d = dest[i];
        if (covered_only && (d >> 24) == 0xFF) continue;
        dest[i] = Zoziruva::lit_pixel(map, d, depth[i], depth[i - 1], prev[i]);
    }
}

// 1.0 becomes 4096. The clamp matters from 8.0 on, which would be 32768 and no longer fit.
SInt16 to_4096(float v) { return SInt16(std::clamp(std::lround(v * 4096.0f), -32768L, 32767L)); }

}  // namespace

void swap_packed_emap_impasto(packed_emap_impasto* p) {
    for (int at : {0, 2, kEmapLightCountAt}) swap16_at(p, at);
    // All 20 slots are swapped whatever the light count says: 20 lights of 32 bytes from offset 6
    // end at 646, where the exposure starts. Each light is two 16-bit values followed by seven
    // 32-bit ones.
    for (int l = 0; l < CEmap::kMaxLights; ++l) {
        const int base = kEmapLightsAt + l * int(sizeof(illuminant));
        swap16_at(p, base);
        swap16_at(p, base + 2);
        for (int f = 4; f < 32; f += 4) swap32_at(p, base + f);
    }
    for (int at = kEmapExposureAt; at <= kEmapAfterExposureAt; at += 4) swap32_at(p, at);
    for (int at : {kEmapAmountAt, kEmapPictureAt, kEmapShineAt, kEmapReflectionAt}) swap16_at(p, at);
    swap32_at(p, 672);
}

CEmap::CEmap() {
    init_lightvec();
    // Within this constructor the call reaches CEmap's own version even for an emap_impasto, so a
    // failure here does not call out_of_memory; the map stays empty and get_emap answers as for a
    // flat surface.
    compute_map();
}

void CEmap::init_lightvec() {
    for (illuminant& l : lights) l = illuminant{0, 0, 0.0f, {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}};
    light_count = 1;
    light_capacity = kMaxLights;
    lights[0] = illuminant{0, 4, 1.0f, {0.4f, 0.6f, 0.0f}, {1.0f, 1.0f, 1.0f}};
    exposure = 1.0f;
}

// Builds into a local table and swaps it in at the end, so a failed allocation leaves the earlier
// map usable. Must be run again after a change to the lights, exposure, picture or shine.
bool CEmap::compute_map() {
    const int n = kMapSize, half = (n - 1) / 2;
    std::vector<emap_entry> built;
    try {
        built.resize(size_t(n) * size_t(n));
    } catch (const std::bad_alloc&) {
        return false;
    }
    struct Lit {
        float l[3], h[3], power, brightness, color[3];
    };
    Lit lit[kMaxLights];
    const int count = std::clamp<int>(light_count, 0, kMaxLights);
    // Collects what the lights give a level surface, per channel. The table stores light relative
    // to this, so adding lights does not by itself brighten flat paint.
    float flat[3] = {0.0f, 0.0f, 0.0f};
    for (int k = 0; k < count; ++k) {
        const illuminant& src = lights[k];
        Lit& d = lit[k];
        // The direction is stored relative to straight above the canvas.
        const float towards[3] = {src.direction[0], src.direction[1], 1.0f + src.direction[2]};
        normalise(towards, d.l);
        // The halfway direction between the light and a viewer straight overhead; a normal along
        // it shows the strongest highlight.
        const float h[3] = {d.l[0], d.l[1], d.l[2] + 1.0f};
        normalise(h, d.h);
        // Concentration 0 gives a power of 8, 4 gives 40, and 255 or more gives 2048.
        d.power = 8.0f + 8.0f * float(std::min<UInt16>(src.concentration, 255));
        d.brightness = src.brightness;
        for (int c = 0; c < 3; ++c) {
            d.color[c] = src.color[c];
            flat[c] += d.brightness * d.color[c] * std::max(d.l[2], 0.0f);
        }
    }
    const float pic = float(picture) / 4096.0f, shn = float(shine) / 4096.0f;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            float nx = float(i - half) / float(half), ny = float(j - half) / float(half);
            const float r2 = nx * nx + ny * ny;
            // Corners of the square grid lie outside the unit circle and are no real normals. They
            // are pulled to the rim, (1, 1) becoming about (0.71, 0.71), so that interpolation
            // near the rim still blends with sensible entries.
            if (r2 > 1.0f) {
                const float r = std::sqrt(r2);
                nx /= r;
                ny /= r;
            }
            const float nz = std::sqrt(std::max(0.0f, 1.0f - nx * nx - ny * ny));
            float lit_c[3] = {0.0f, 0.0f, 0.0f}, highlight = 0.0f;
            for (int k = 0; k < count; ++k) {
                const Lit& d = lit[k];
                const float ndl = std::max(0.0f, nx * d.l[0] + ny * d.l[1] + nz * d.l[2]);
                for (int c = 0; c < 3; ++c) lit_c[c] += d.brightness * d.color[c] * ndl;
                // Above the flat surface's own highlight, so flat paint gains none.
                const float nh = std::max(0.0f, nx * d.h[0] + ny * d.h[1] + nz * d.h[2]);
                highlight += d.brightness *
                             std::max(0.0f, std::pow(nh, d.power) - std::pow(d.h[2], d.power));
            }
            emap_entry& e = built[size_t(j) * size_t(n) + size_t(i)];
            e.v[0] = to_4096(shn * highlight);
            for (int c = 0; c < 3; ++c) {
                // A channel that no light reaches on the flat keeps ratio 1, avoiding a division
                // by zero. With exposure 1 and picture 1638, a ratio of 0.5 gives 1 - 0.4 × 0.5 =
                // 0.8, stored as 3277.
                const float ratio = flat[c] > 1e-6f ? lit_c[c] / flat[c] : 1.0f;
                e.v[1 + c] = to_4096(std::clamp(exposure * (1.0f + pic * (ratio - 1.0f)), 0.0f, 7.99f));
            }
        }
    map.swap(built);
    map_size = UInt16(n);
    return true;
}

// The table passed in must have map_size × map_size entries, since this object's own map_size sets
// the row stride.
void CEmap::get_emap(const emap_entry* from, const short normal[2], short out[4]) const {
    if (!from || map_size < 2) {
        const SInt16 flat = to_4096(exposure);
        out[0] = 0;
        out[1] = out[2] = out[3] = flat;
        return;
    }
    const int last = map_size - 1;
    auto place = [&](short v, int& i, float& t) {
        const float f = std::clamp((float(v) + 4096.0f) * float(last) / 8192.0f, 0.0f, float(last));
        // The cell index stops one short of the last entry so that the right and lower neighbours
        // exist. With 65 entries a normal of 0 gives cell 32 with fraction 0, and 4096 gives cell
        // 63 with fraction 1.
        i = std::min(int(f), last - 1);
        t = f - float(i);
    };
    int i, j;
    float tx, ty;
    place(normal[0], i, tx);
    place(normal[1], j, ty);
    const emap_entry* a = from + size_t(j) * map_size + size_t(i);
    const emap_entry* b = a + map_size;
    for (int c = 0; c < 4; ++c) {
        const float top = float(a[0].v[c]) + (float(a[1].v[c]) - float(a[0].v[c])) * tx;
        const float bottom = float(b[0].v[c]) + (float(b[1].v[c]) - float(b[0].v[c])) * tx;
        out[c] = short(std::lround(top + (bottom - top) * ty));
    }
}

bool CEmap::get_clone_color(long, long, short*) { return false; }

// Takes settings only; the map still shows the earlier lights until compute_map is run.
void CEmap::unpack_emap_impasto(const packed_emap_impasto* p) {
    if (!p) return;
    light_count = SInt16(std::clamp<int>(get_at<SInt16>(p, kEmapLightCountAt), 1, kMaxLights));
    std::memcpy(lights, p->bytes + kEmapLightsAt, sizeof lights);
    exposure = get_at<float>(p, kEmapExposureAt);
    for (int i = 0; i < 3; ++i) stored_floats[i] = get_at<float>(p, kEmapStoredFloatsAt + 4 * i);
    stored_after_exposure = get_at<float>(p, kEmapAfterExposureAt);
    amount = get_at<SInt16>(p, kEmapAmountAt);
    picture = get_at<SInt16>(p, kEmapPictureAt);
    shine = get_at<SInt16>(p, kEmapShineAt);
    reflection = get_at<SInt16>(p, kEmapReflectionAt);
}

// At amount 100 and the default scale, a left neighbour 65536 units higher is a slope of 1, so
// with no vertical difference x becomes 4096 / √2, stored as 2896.
void CEmap::compute_normals(UInt32 depth, UInt32 left, UInt32 above, short normal[2]) const {
    const float k = slope_factor();
    const float fx = float(height(left) - height(depth)) * k;
    const float fy = float(height(depth) - height(above)) * k;
    const float s = 1.0f / std::sqrt(fx * fx + 1.0f + fy * fy);
    normal[0] = short(std::clamp(int(fx * s * 4096.0f), -4095, 4095));
    normal[1] = short(std::clamp(int(fy * s * 4096.0f), -4095, 4095));
}

UInt32 CEmap::xrender_shade(const short normal[2], const void*, const short rgb16[3]) {
    short e[4];
    get_emap(map.empty() ? nullptr : map.data(), normal, e);
    const float nx = float(normal[0]) / 4096.0f, ny = float(normal[1]) / 4096.0f;
    const float nz = std::sqrt(std::max(0.0f, 1.0f - nx * nx - ny * ny));
    // Reflection mirrors the clone source (or the environment colour) on slopes only.
    const float refl = float(std::max<SInt16>(reflection, 0)) / 4096.0f * (1.0f - nz);
    short mirrored[3];
    // The source is asked only when something is reflected, and mirrored is read only if it
    // answered. Normals of -4096 to 4096 shift to coordinates of 0 to 8192.
    const bool cloned =
        refl > 0.0f && get_clone_color(long(normal[0]) + 4096, long(normal[1]) + 4096, mirrored);
    UInt32 out = 0;
    for (int c = 0; c < 3; ++c) {
        const float base = float(rgb16[c]) / 16.0f;
        const float env = cloned ? float(mirrored[c]) / 16.0f
                                 : float((environment >> (16 - 8 * c)) & 0xFF);
        // Channel 128 with factor 3277 and highlight 410 gives 102.4 + 25.5, rounded to 128.
        float v = base * float(e[1 + c]) / 4096.0f + 255.0f * float(e[0]) / 4096.0f;
        v = v + (env - v) * refl;
        const int iv = std::clamp(int(std::lround(v)), 0, 255);
        out |= UInt32(iv) << (16 - 8 * c);
    }
    return out;
}

UInt32 CEmap::render_shaded(const short normal[2], UInt32 colour) {
    // Channels are scaled to byte × 16 as xrender_shade expects; 255 becomes 4080, well within a
    // short.
    const short rgb[3] = {short(((colour >> 16) & 0xFF) * 16), short(((colour >> 8) & 0xFF) * 16),
                          short((colour & 0xFF) * 16)};
    return (colour & 0xFF000000u) | xrender_shade(normal, nullptr, rgb);
}

// Both callbacks are shared by every emap_impasto and may stay null: a failure then goes
// unreported except by the return value, and reflections use the environment colour.
void (*emap_impasto::out_of_memory)() = nullptr;
bool (*emap_impasto::clone_color)(long, long, short*) = nullptr;

bool emap_impasto::compute_map() {
    const bool ok = CEmap::compute_map();
    if (!ok && out_of_memory) out_of_memory();
    return ok;
}

bool emap_impasto::get_clone_color(long x, long y, short* rgb) {
    return clone_color && clone_color(x, y, rgb);
}

void emap_impasto::pack_emap_impasto(packed_emap_impasto* p) const {
    if (!p) return;
    // Clearing first gives bytes that belong to no setting a fixed value, so equal settings always
    // pack to equal records.
    std::memset(p->bytes, 0, sizeof p->bytes);
    put_at(p, kEmapLightCountAt, light_count);
    std::memcpy(p->bytes + kEmapLightsAt, lights, sizeof lights);
    put_at(p, kEmapExposureAt, exposure);
    for (int i = 0; i < 3; ++i) put_at(p, kEmapStoredFloatsAt + 4 * i, stored_floats[i]);
    put_at(p, kEmapAfterExposureAt, stored_after_exposure);
    put_at(p, kEmapAmountAt, amount);
    put_at(p, kEmapPictureAt, picture);
    put_at(p, kEmapShineAt, shine);
    put_at(p, kEmapReflectionAt, reflection);
}

SInt16 compute_emap_maximum(const emap_entry* map, UInt16 n) {
    if (!map) return 0;
    long most = 0;
    bool any = false;
    for (size_t i = 0; i < size_t(n) * size_t(n); ++i) {
        const emap_entry& e = map[i];
        for (int c = 1; c < 4; ++c) {
            // The highlight is added to every channel, so the brightest output is the sum, not the
            // factor alone. A brightest sum of 8192 gives a result of 2048.
            const long v = long(e.v[0]) + long(e.v[c]);
            if (!any || v > most) most = v;
            any = true;
        }
    }
    if (!any || most <= 0) return 256;
    return SInt16(std::max<long>(256, SInt16((1L << 24) / most)));
}

namespace Zoziruva {

UInt32 mix_by_coverage(UInt32 colour, UInt32 shaded, unsigned coverage) {
    if (coverage == 0) return colour;
    // Multiplying by 257 stretches 0..255 to 0..65535, and halving gives a weight in 1/32768.
    // Coverage 255 becomes 32767, and the rounding term below makes that reach the shaded value
    // exactly: 0 towards 255 yields 255.
    const int half = int((coverage * 257) >> 1);
    UInt32 out = colour & 0xFF000000u;
    for (int s = 0; s < 24; s += 8) {
        const int a = int((colour >> s) & 0xFF), b = int((shaded >> s) & 0xFF);
        out |= UInt32(a + (((b - a) * half + 16383) >> 15)) << s;
    }
    return out;
}

UInt32 lit_pixel(CEmap* map, UInt32 colour, UInt32 depth, UInt32 left, UInt32 above) {
    const unsigned w = depth >> 24;
    if (w == 0) return colour;
    short n[2];
    map->compute_normals(depth, left, above, n);
    return mix_by_coverage(colour, map->render_shaded(n, colour), w);
}

void apply_impasto(CEmap* map, UInt32* dest, const UInt32* depth, const UInt32* prev_depth,
                   short count) {
    if (!map || count <= 0) return;
    light_row(map, dest, depth, prev_depth, count, false);
}

void apply_impasto_alpha(CEmap* map, UInt32* dest, const UInt32* depth, const UInt32* prev_depth,
                         short count, bool is_document) {
    if (!map || count <= 0) return;
    // A document row takes the same path as apply_impasto; only a layer alone skips pixels whose
    // top byte is 255.
    light_row(map, dest, depth, prev_depth, count, !is_document);
}

void depth_composite_add(UInt32* dest, const UInt32* source, const UInt32*, SInt32, short count) {
    for (int i = 0; i < count; ++i)
        dest[i] = with_height(dest[i], SInt64(height(dest[i])) + height(source[i]) - kFlatHeight);
}

void depth_combine_setup(short method) {
    selected_depth_method =
        (method >= kDepthNone && method <= kDepthCovered) ? method : short(kDepthNone);
}

void call_depth_combine_proc(UInt32* dest, const UInt32* source, const UInt32* second, SInt32 scale,
                             short count) {
    const SInt64 gain = scale;  // 0x78000 is one
    for (int i = 0; i < count; ++i) {
        const SInt64 below = height(dest[i]);
        // Only the difference from flat is scaled, so flat paint stays flat at any gain; 0x3C000
        // halves the relief. The product can exceed 32 bits, hence the 64-bit types.
        const SInt64 delta = (SInt64(height(source[i])) - kFlatHeight) * gain / 0x78000;
        switch (selected_depth_method) {
            case kDepthAdd:
                dest[i] = with_height(dest[i], below + delta);
                break;
            case kDepthReplace:
                // Compares the height after scaling, and an equal height leaves dest as it is.
                if (kFlatHeight + delta > below)
                    dest[i] = with_height(dest[i], kFlatHeight + delta);
                break;
            case kDepthCovered: {
                // The colour row's top byte counts what is not covered: 255 adds nothing, while 55
                // gives a cover of 200, so a delta of 510 adds 400.
                const SInt64 cover = second ? 255 - SInt64(second[i] >> 24) : 255;
                dest[i] = with_height(dest[i], below + delta * cover / 255);
                break;
            }
            default:
                break;
        }
    }
}

}  // namespace Zoziruva
