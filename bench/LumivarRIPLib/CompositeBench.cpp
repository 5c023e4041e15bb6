// Layer compositing by combine procedure against the peer library's matching operator on the
// same pixels, and a memcpy of the same bytes as the bandwidth limit. Single thread.
//   BM_Combine/<family>/<size>/<opacity %>   our procedure, one call per row
//   BM_Peer/<family>/<size>/<opacity %>      the peer's operator on premultiplied copies
//   BM_Memcpy/<size>                          the destination's bytes copied once
//   BM_ThreeStream/<size>                     read source, read destination, write destination:
//                                             the bound of every channel-wise family
// A peer operator named "<family>~other" is not the same operator as ours (its results differ):
// its time is a neighbour's, not a like-for-like pairing.
// Sizes: 240 (one tile) and 4096 (a plane). Every pixel's coverage is drawn at random, so
// neither side profits from runs of opaque or transparent pixels.
#include <benchmark/benchmark.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/Blend/CombineSelection.h"
#include "LumivarRIPLib/Source/Blend/Dissolve.h"
#include "LumivarRIPLib/Source/Tiles/HostInfoStorage.h"
#include "platform/frameworks/ZoziruvaPigments.h"

#ifdef LUMIVAR_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

struct Family {
    const char* name;
    FloatCombineProc full, part;  // at opacity 65535 and 32768
    int peer_op;                  // the peer's operator, or -1 when it has none
    bool peer_differs = false;    // the peer's operator of that name gives other results
};

#ifdef LUMIVAR_HAVE_PIXMAN
#define PEER(op) int(PIXMAN_OP_##op)
#else
#define PEER(op) -1
#endif

const Family kFamilies[] = {
    {"normal", RIP_fc_max_mask_flat, RIP_fc_opacity_mask_flat, PEER(OVER)},
    {"multiply", RIP_fc_mul_mask_flat, RIP_fc_mul_mask_flat, PEER(MULTIPLY)},
    {"screen", RIP_fc_screen_mask_flat, RIP_fc_screen_mask_flat, PEER(SCREEN)},
    {"overlay", RIP_fc_overlay_mask_flat, RIP_fc_overlay_mask_flat, PEER(OVERLAY)},
    {"soft_light", RIP_fc_soft_light_mask_flat, RIP_fc_soft_light_mask_flat, PEER(SOFT_LIGHT),
     true},
    {"hard_light", RIP_fc_hard_light_mask_flat, RIP_fc_hard_light_mask_flat, PEER(HARD_LIGHT)},
    {"darken", RIP_fc_darken_mask_flat, RIP_fc_darken_mask_flat, PEER(DARKEN)},
    {"lighten", RIP_fc_lighten_mask_flat, RIP_fc_lighten_mask_flat, PEER(LIGHTEN)},
    {"difference", RIP_fc_difference_mask_flat, RIP_fc_difference_mask_flat, PEER(DIFFERENCE),
     true},
    {"hue", RIP_fc_hue_mask_flat, RIP_fc_hue_mask_flat, PEER(HSL_HUE), true},
    {"saturation", RIP_fc_saturation_mask_flat, RIP_fc_saturation_mask_flat, PEER(HSL_SATURATION),
     true},
    {"color", RIP_fc_color_mask_flat, RIP_fc_color_mask_flat, PEER(HSL_COLOR), true},
    {"luminosity", RIP_fc_luminosity_mask_flat, RIP_fc_luminosity_mask_flat, PEER(HSL_LUMINOSITY),
     true},
    {"dissolve", RIP_fc_dissolve_mask_flat, RIP_fc_dissolve_mask_flat, -1},
    {"dye", RIP_fc_dye_mask_flat, RIP_fc_dye_mask_flat, -1},
    {"gelcover", RIP_fc_gelcover_mask_flat, RIP_fc_gelcover_mask_flat, -1},
};

UInt32 NextRandom(UInt32& state) {
    state = state * 1664525u + 1013904223u;
    return state;
}

// 64-byte aligned pixel arrays, as the three-stream bound asks of every side.
template <class T>
struct Aligned64 {
    using value_type = T;
    Aligned64() = default;
    template <class U>
    Aligned64(const Aligned64<U>&) {}
    T* allocate(size_t n) {
        return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t(64)));
    }
    void deallocate(T* p, size_t) { ::operator delete(p, std::align_val_t(64)); }
    template <class U>
    bool operator==(const Aligned64<U>&) const {
        return true;
    }
};
using PixelRow = std::vector<UInt32, Aligned64<UInt32>>;

// Source words carry a transparency in the top byte; the destination is an opaque canvas.
struct Planes {
    int size;
    PixelRow src, dst;
    explicit Planes(int n) : size(n), src(size_t(n) * n), dst(size_t(n) * n) {
        UInt32 state = 12345;
        for (auto& w : src) w = NextRandom(state);
        for (auto& w : dst) w = NextRandom(state) & 0x00FFFFFFu;
    }
};

Planes& PlanesOf(int size) {
    static Planes tile(240), plane(4096);
    return size == 240 ? tile : plane;
}

void SetCounters(benchmark::State& state, int size) {
    const int64_t pixels = int64_t(size) * size;
    state.SetItemsProcessed(state.iterations() * pixels);
    state.SetBytesProcessed(state.iterations() * pixels * 4);
}

void BM_Combine(benchmark::State& state, const Family* family, int size, int percent) {
    Planes& p = PlanesOf(size);
    PixelRow dst = p.dst;
    const unsigned short op = percent == 100 ? 65535 : 32768;
    const FloatCombineProc proc = percent == 100 ? family->full : family->part;
    HostInfoStorage::absorption_table = Zoziruva::getAbsorptionTable();
    HostInfoStorage::density_table = Zoziruva::getDensityTable();
    for (auto _ : state) {
        CombineSelection::SetOpacity(op);
        for (int y = 0; y < size; ++y) {
            SetDissolvePosition(0, y);
            proc(dst.data() + size_t(y) * size, p.src.data() + size_t(y) * size, short(size));
        }
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    SetCounters(state, size);
}

// Each destination word from itself and the source word, the cheapest channel-wise step.
void BM_ThreeStream(benchmark::State& state, int size) {
    Planes& p = PlanesOf(size);
    PixelRow dst = p.dst;
    const size_t n = dst.size();
    for (auto _ : state) {
        UInt32* __restrict d = dst.data();
        const UInt32* __restrict s = p.src.data();
        for (size_t i = 0; i < n; ++i)
            d[i] = ((d[i] >> 1) & 0x7F7F7F7Fu) + ((s[i] >> 1) & 0x7F7F7F7Fu);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    SetCounters(state, size);
}

void BM_Memcpy(benchmark::State& state, int size) {
    Planes& p = PlanesOf(size);
    PixelRow dst = p.dst;
    for (auto _ : state) {
        std::memcpy(dst.data(), p.src.data(), dst.size() * sizeof(UInt32));
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    SetCounters(state, size);
}

#ifdef LUMIVAR_HAVE_PIXMAN
// The peer's premultiplied source: alpha = 255 - transparency, channels scaled by it.
PixelRow Premultiplied(const PixelRow& src) {
    PixelRow out(src.size());
    for (size_t i = 0; i < src.size(); ++i) {
        const uint32_t a = 255u - (src[i] >> 24);
        auto scale = [a](uint32_t c) { return (c * a + 127u) / 255u; };
        out[i] = (a << 24) | (scale((src[i] >> 16) & 0xFF) << 16) |
                 (scale((src[i] >> 8) & 0xFF) << 8) | scale(src[i] & 0xFF);
    }
    return out;
}

void BM_Peer(benchmark::State& state, const Family* family, int size, int percent) {
    Planes& p = PlanesOf(size);
    PixelRow src = Premultiplied(p.src);
    PixelRow dst(p.dst.size());
    for (size_t i = 0; i < dst.size(); ++i) dst[i] = 0xFF000000u | p.dst[i];
    pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8r8g8b8, size, size, src.data(), size * 4);
    pixman_image_t* d = pixman_image_create_bits(PIXMAN_x8r8g8b8, size, size, dst.data(), size * 4);
    pixman_image_t* mask = nullptr;
    if (percent != 100) {
        const pixman_color_t half = {0, 0, 0, 0x8000};
        mask = pixman_image_create_solid_fill(&half);
    }
    for (auto _ : state) {
        pixman_image_composite32(pixman_op_t(family->peer_op), s, mask, d, 0, 0, 0, 0, 0, 0, size,
                                 size);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    if (mask) pixman_image_unref(mask);
    pixman_image_unref(s);
    pixman_image_unref(d);
    SetCounters(state, size);
}
#endif

int Register() {
    for (int size : {240, 4096}) {
        benchmark::RegisterBenchmark(("BM_Memcpy/" + std::to_string(size)).c_str(), BM_Memcpy,
                                     size);
        benchmark::RegisterBenchmark(("BM_ThreeStream/" + std::to_string(size)).c_str(),
                                     BM_ThreeStream, size);
        for (const Family& f : kFamilies) {
            for (int percent : {100, 50}) {
                const std::string tail = std::string(f.name) + "/" + std::to_string(size) + "/" +
                                         std::to_string(percent);
                benchmark::RegisterBenchmark(("BM_Combine/" + tail).c_str(), BM_Combine, &f, size,
                                             percent);
#ifdef LUMIVAR_HAVE_PIXMAN
                if (f.peer_op >= 0) {
                    const std::string peer = std::string(f.name) +
                                             (f.peer_differs ? "~other" : "") + "/" +
                                             std::to_string(size) + "/" + std::to_string(percent);
                    benchmark::RegisterBenchmark(("BM_Peer/" + peer).c_str(), BM_Peer, &f, size,
                                                 percent);
                }
#endif
            }
        }
    }
    return 0;
}

const int kRegistered = Register();

}  // namespace
