// Layer compositing by combine procedure against the peer library's matching operator on the
// same pixels, and a memcpy of the same bytes as the bandwidth limit. Single thread.
//   BM_Combine/<family>/<size>/<opacity %>   our procedure, one call per row
//   BM_Peer/<family>/<size>/<opacity %>      the peer's operator on premultiplied copies
//   BM_Memcpy/<size>                          the destination's bytes copied once
//   BM_ThreeStream/<size>                     read source, read destination, write destination:
//                                             the bound of every channel-wise family
//   BM_InTurn/<family>/<size>/<opacity %>     ours, the plain, 256-bit and 512-bit three-stream
//                                             kernels and (for normal) the peer timed in
//                                             turn in every iteration, so that a shared machine's
//                                             load falls on all of them alike: ratios of
//                                             throughput ours_over_three_stream,
//                                             ours_over_fast_three_stream,
//                                             ours_over_best_three_stream (the fastest of the
//                                             three kernels), ours_over_peer, and
//                                             each side's own nanoseconds per pixel (planes
//                                             only: a tile's sides would evict each other)
// A peer operator named "<family>~other" is not the same operator as ours (its results differ):
// its time is a neighbour's, not a like-for-like pairing.
// Sizes: 240 (one tile) and 4096 (a plane). Every pixel's coverage is drawn at random, so
// neither side profits from runs of opaque or transparent pixels.
#include <benchmark/benchmark.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/Blend/BlendWide.h"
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

unsigned short OpacityOf(int percent) { return percent == 100 ? 65535 : 32768; }

void UseTables() {
    HostInfoStorage::absorption_table = Zoziruva::getAbsorptionTable();
    HostInfoStorage::density_table = Zoziruva::getDensityTable();
}

// Our procedure over the plane, one call per row, as the compositing code calls it.
void CombineRows(const Family& family, int percent, PixelRow& dst, const PixelRow& src, int size) {
    const FloatCombineProc proc = percent == 100 ? family.full : family.part;
    CombineSelection::SetOpacity(OpacityOf(percent));
    for (int y = 0; y < size; ++y) {
        SetDissolvePosition(0, y);
        proc(dst.data() + size_t(y) * size, const_cast<UInt32*>(src.data()) + size_t(y) * size,
             short(size));
    }
}

// Each destination word from itself and the source word, the cheapest channel-wise step.
void ThreeStreamPass(PixelRow& dst, const PixelRow& src) {
    UInt32* __restrict d = dst.data();
    const UInt32* __restrict s = src.data();
    const size_t n = dst.size();
    for (size_t i = 0; i < n; ++i) d[i] = ((d[i] >> 1) & 0x7F7F7F7Fu) + ((s[i] >> 1) & 0x7F7F7F7Fu);
}

// The same step as fast as this processor streams: in 256-bit registers where it has them, one
// cache line of each row a step, both rows fetched as far ahead as our wide procedures fetch.
// On this kind of machine it beats the plain loop, so the bound is taken both ways.
#if defined(__x86_64__) && defined(__GNUC__)
constexpr int kAhead = rip_blend::wide::kFetchAheadBytes;

[[gnu::target("avx2"), gnu::always_inline]] inline __m256i HalfBytes(__m256i x) {
    return _mm256_and_si256(_mm256_srli_epi32(x, 1), _mm256_set1_epi32(0x7F7F7F7F));
}

[[gnu::target("avx2")]] void WideThreeStream(UInt32* d, const UInt32* s, size_t n) {
    for (size_t i = 0; i + 16 <= n; i += 16) {
        _mm_prefetch(reinterpret_cast<const char*>(d + i) + kAhead, _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(s + i) + kAhead, _MM_HINT_T0);
        auto* dv = reinterpret_cast<__m256i*>(d + i);
        auto* sv = reinterpret_cast<const __m256i*>(s + i);
        const __m256i first =
            _mm256_add_epi32(HalfBytes(_mm256_load_si256(dv)), HalfBytes(_mm256_load_si256(sv)));
        const __m256i second = _mm256_add_epi32(HalfBytes(_mm256_load_si256(dv + 1)),
                                                HalfBytes(_mm256_load_si256(sv + 1)));
        _mm256_store_si256(dv, first);
        _mm256_store_si256(dv + 1, second);
    }
}
const bool kHaveWide = __builtin_cpu_supports("avx2");

// The same in 512-bit registers, one cache line of each row a step. (g++ 12's own 512-bit
// intrinsics trip its uninitialised-value warning.)
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
[[gnu::target("avx512f")]] void WidestThreeStream(UInt32* d, const UInt32* s, size_t n) {
    const __m512i mask = _mm512_set1_epi32(0x7F7F7F7F);
    for (size_t i = 0; i + 16 <= n; i += 16) {
        _mm_prefetch(reinterpret_cast<const char*>(d + i) + kAhead, _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(s + i) + kAhead, _MM_HINT_T0);
        const __m512i a = _mm512_and_si512(_mm512_srli_epi32(_mm512_load_si512(d + i), 1), mask);
        const __m512i b = _mm512_and_si512(_mm512_srli_epi32(_mm512_load_si512(s + i), 1), mask);
        _mm512_store_si512(d + i, _mm512_add_epi32(a, b));
    }
}
#pragma GCC diagnostic pop
const bool kHaveWidest = __builtin_cpu_supports("avx512f");
#else
void WideThreeStream(UInt32*, const UInt32*, size_t) {}
void WidestThreeStream(UInt32*, const UInt32*, size_t) {}
const bool kHaveWide = false;
const bool kHaveWidest = false;
#endif

void FastThreeStreamPass(PixelRow& dst, const PixelRow& src) {
    if (kHaveWide)
        WideThreeStream(dst.data(), src.data(), dst.size());
    else
        ThreeStreamPass(dst, src);
}

void WidestThreeStreamPass(PixelRow& dst, const PixelRow& src) {
    if (kHaveWidest)
        WidestThreeStream(dst.data(), src.data(), dst.size());
    else
        FastThreeStreamPass(dst, src);
}

void BM_Combine(benchmark::State& state, const Family* family, int size, int percent) {
    Planes& p = PlanesOf(size);
    PixelRow dst = p.dst;
    UseTables();
    for (auto _ : state) {
        CombineRows(*family, percent, dst, p.src, size);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    SetCounters(state, size);
}

void BM_ThreeStream(benchmark::State& state, int size) {
    Planes& p = PlanesOf(size);
    PixelRow dst = p.dst;
    for (auto _ : state) {
        ThreeStreamPass(dst, p.src);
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

// The peer's planes and images for one family and opacity.
struct PeerPass {
    PixelRow src, dst;
    pixman_image_t *s = nullptr, *d = nullptr, *mask = nullptr;
    int op, size;
    PeerPass(const Family& family, int n, int percent) : op(family.peer_op), size(n) {
        Planes& p = PlanesOf(size);
        src = Premultiplied(p.src);
        dst.resize(p.dst.size());
        for (size_t i = 0; i < dst.size(); ++i) dst[i] = 0xFF000000u | p.dst[i];
        s = pixman_image_create_bits(PIXMAN_a8r8g8b8, size, size, src.data(), size * 4);
        d = pixman_image_create_bits(PIXMAN_x8r8g8b8, size, size, dst.data(), size * 4);
        if (percent != 100) {
            const pixman_color_t half = {0, 0, 0, 0x8000};
            mask = pixman_image_create_solid_fill(&half);
        }
    }
    PeerPass(const PeerPass&) = delete;
    PeerPass& operator=(const PeerPass&) = delete;
    ~PeerPass() {
        if (mask) pixman_image_unref(mask);
        pixman_image_unref(s);
        pixman_image_unref(d);
    }
    void operator()() {
        pixman_image_composite32(pixman_op_t(op), s, mask, d, 0, 0, 0, 0, 0, 0, size, size);
    }
};

void BM_Peer(benchmark::State& state, const Family* family, int size, int percent) {
    PeerPass peer(*family, size, percent);
    for (auto _ : state) {
        peer();
        benchmark::DoNotOptimize(peer.dst.data());
        benchmark::ClobberMemory();
    }
    SetCounters(state, size);
}
#endif

void BM_InTurn(benchmark::State& state, const Family* family, int size, int percent) {
    Planes& p = PlanesOf(size);
    PixelRow ours = p.dst, bound = p.dst;
    UseTables();
#ifdef LUMIVAR_HAVE_PIXMAN
    std::unique_ptr<PeerPass> peer;
    // Only OVER has the peer's vectorised path; its other operators are paired in BM_Peer.
    if (family->full == RIP_fc_max_mask_flat)
        peer = std::make_unique<PeerPass>(*family, size, percent);
#endif
    using Clock = std::chrono::steady_clock;
    double t_ours = 0, t_bound = 0, t_fast = 0, t_widest = 0, t_peer = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        CombineRows(*family, percent, ours, p.src, size);
        benchmark::DoNotOptimize(ours.data());
        benchmark::ClobberMemory();
        const auto t1 = Clock::now();
        ThreeStreamPass(bound, p.src);
        benchmark::DoNotOptimize(bound.data());
        benchmark::ClobberMemory();
        const auto t2 = Clock::now();
        FastThreeStreamPass(bound, p.src);
        benchmark::DoNotOptimize(bound.data());
        benchmark::ClobberMemory();
        const auto t3 = Clock::now();
        WidestThreeStreamPass(bound, p.src);
        benchmark::DoNotOptimize(bound.data());
        benchmark::ClobberMemory();
        const auto t3w = Clock::now();
#ifdef LUMIVAR_HAVE_PIXMAN
        if (peer) {
            (*peer)();
            benchmark::DoNotOptimize(peer->dst.data());
            benchmark::ClobberMemory();
        }
#endif
        const auto t4 = Clock::now();
        t_ours += std::chrono::duration<double>(t1 - t0).count();
        t_bound += std::chrono::duration<double>(t2 - t1).count();
        t_fast += std::chrono::duration<double>(t3 - t2).count();
        t_widest += std::chrono::duration<double>(t3w - t3).count();
        t_peer += std::chrono::duration<double>(t4 - t3w).count();
    }
    state.counters["ours_over_three_stream"] = t_bound / t_ours;
    state.counters["ours_over_fast_three_stream"] = t_fast / t_ours;
    // The bound: the fastest of the plain, 256-bit and 512-bit kernels on this machine.
    const double t_best = std::min({t_bound, t_fast, t_widest});
    state.counters["ours_over_best_three_stream"] = t_best / t_ours;
    const double per_px = 1e9 / (double(state.iterations()) * double(size) * size);
    state.counters["ours_ns_per_px"] = t_ours * per_px;
    state.counters["three_stream_ns_per_px"] = t_bound * per_px;
    state.counters["fast_three_stream_ns_per_px"] = t_fast * per_px;
    state.counters["widest_three_stream_ns_per_px"] = t_widest * per_px;
#ifdef LUMIVAR_HAVE_PIXMAN
    if (peer) {
        state.counters["ours_over_peer"] = t_peer / t_ours;
        // The most any kernel that streams the three rows could reach over the peer here.
        state.counters["fast_three_stream_over_peer"] = t_peer / t_best;
    }
#endif
}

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
                if (size > 240)
                    benchmark::RegisterBenchmark(("BM_InTurn/" + tail).c_str(), BM_InTurn, &f, size,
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
