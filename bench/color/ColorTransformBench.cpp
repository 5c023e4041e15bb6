// Converting 32-bit pixels through a colour transform: ApplyTransform over a 240 x 240 tile and
// a 1920 x 1080 buffer, against the engine's own call on the same pixels (cmsDoTransform on one
// run of pixels) and a plain memcpy of the buffer. Each reports megapixels a second; their
// ratios are the cost of the row stride and of the conversion itself.
#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <cstring>
#include <vector>

#include "color/management/ColorProfiles.h"

namespace {

// A gamma-1.0 RGB profile into sRGB: every channel goes through its curves.
struct Profiles {
    ICMProfile from, to;
    Profiles() {
        cmsToneCurve* curve = cmsBuildGamma(nullptr, 1.0);
        cmsToneCurve* curves[3] = {curve, curve, curve};
        cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}};
        load(from, cmsCreateRGBProfile(cmsD50_xyY(), &primaries, curves));
        cmsFreeToneCurve(curve);
        load(to, cmsCreate_sRGBProfile());
    }
    static void load(ICMProfile& p, cmsHPROFILE h) {
        cmsUInt32Number size = 0;
        cmsSaveProfileToMem(h, nullptr, &size);
        std::vector<unsigned char> bytes(size);
        cmsSaveProfileToMem(h, bytes.data(), &size);
        cmsCloseProfile(h);
        p.init(bytes.data(), bytes.size());
    }
};

const Profiles& profiles() {
    static const Profiles p;
    return p;
}

std::vector<uint32_t> picture(size_t width, size_t height) {
    std::vector<uint32_t> pixels(width * height);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
    return pixels;
}

void report(benchmark::State& state, size_t pixels) {
    state.counters["Mpixels/s"] = benchmark::Counter(double(pixels) * double(state.iterations()) / 1e6,
                                                     benchmark::Counter::kIsRate);
}

void BM_ApplyTransform(benchmark::State& state) {
    const size_t w = size_t(state.range(0)), h = size_t(state.range(1));
    ICMTransform t;
    t.buildConvertTransform(profiles().from, profiles().to, kAppleCMM, 0);
    std::vector<uint32_t> pixels = picture(w, h);
    for (auto _ : state) {
        CMSManager::ApplyTransform(t, pixels.data(), uint32_t(w * 4), uint32_t(h));
        benchmark::DoNotOptimize(pixels.data());
    }
    report(state, w * h);
}
BENCHMARK(BM_ApplyTransform)->Args({240, 240})->Args({1920, 1080});

void BM_EngineDoTransform(benchmark::State& state) {
    const size_t w = size_t(state.range(0)), h = size_t(state.range(1));
    cmsHTRANSFORM t = cmsCreateTransform(static_cast<cmsHPROFILE>(profiles().from.getHandle()), TYPE_BGRA_8,
                                         static_cast<cmsHPROFILE>(profiles().to.getHandle()), TYPE_BGRA_8,
                                         INTENT_PERCEPTUAL, cmsFLAGS_COPY_ALPHA);
    std::vector<uint32_t> pixels = picture(w, h);
    for (auto _ : state) {
        cmsDoTransform(t, pixels.data(), pixels.data(), cmsUInt32Number(w * h));
        benchmark::DoNotOptimize(pixels.data());
    }
    cmsDeleteTransform(t);
    report(state, w * h);
}
BENCHMARK(BM_EngineDoTransform)->Args({240, 240})->Args({1920, 1080});

void BM_MemcpyPixels(benchmark::State& state) {
    const size_t w = size_t(state.range(0)), h = size_t(state.range(1));
    std::vector<uint32_t> pixels = picture(w, h), copy(w * h);
    for (auto _ : state) {
        std::memcpy(copy.data(), pixels.data(), w * h * 4);
        benchmark::DoNotOptimize(copy.data());
    }
    report(state, w * h);
}
BENCHMARK(BM_MemcpyPixels)->Args({240, 240})->Args({1920, 1080});

}  // namespace
