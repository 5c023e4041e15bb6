// Separating a 4,000 x 3,000 picture into its four inks, one thread: the shipped "Standard"
// setting set up from the printer-settings file and colorconvert over the picture row by row (as
// Printable Colors and the picture readers call it), against Little CMS 2 through an in-memory
// device-link profile whose colour lookup table has the engine's own cube edge, filled by the
// engine at the table's grid points, its transform made with that same grid and run with
// cmsDoTransform over the same pixels. Both read 0x00RRGGBB words and write the same packed
// C M Y K bytes; the peer's result is compared with ours.
//   BM_SeparatePictureInTurn  ours and the peer timed in turn
// Counters: ours_ns and peer_ns per pixel, ours_over_peer, grid (the cube's edge) and
// mean_ink_difference (peer against ours, in ink steps of 0 ... 255).
#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchTiming.h"
#include "effects/tonal/Separations.h"
#include "platform/core/MacMemory.h"
#include "platform/files/Files.h"
#include "platform/resources/Resources.h"

namespace {

constexpr long kW = 4000, kH = 3000;

short open_shipped_settings() {
    const std::string path = std::string(LUMIVAR_SOURCE_DIR) + "/resources/Lumivar Printer Settings";
    FSRef ref{};
    std::strncpy(ref.path, path.c_str(), sizeof ref.path - 1);
    return short(FSOpenResFile(&ref, fsRdPerm));
}

// The cube's edge, read from the matrix the setting names as the engine reads it.
int shipped_edge() {
    const short file = open_shipped_settings();
    if (file == -1) return 0;
    const short previous = CurResFile();
    UseResFile(file);
    int edge = 0;
    if (Handle h = Get1NamedResource('FSMX', reinterpret_cast<const unsigned char*>("\x0eStandard Press"))) {
        // As stored, big-endian, as the engine reads it.
        if (GetHandleSize(h) >= 4) edge = (reinterpret_cast<const UInt8*>(*h)[2] << 8) | reinterpret_cast<const UInt8*>(*h)[3];
        ReleaseResource(h);
    }
    UseResFile(previous);
    CloseResFile(file);
    return edge >= 2 && edge <= kSepMaxEdge ? edge : 0;
}

// A picture of scattered colours: few neighbours share one, so neither side's last-colour
// shortcut serves.
std::vector<UInt32> scattered_picture() {
    std::vector<UInt32> p(size_t(kW * kH));
    for (long y = 0; y < kH; ++y)
        for (long x = 0; x < kW; ++x) p[size_t(y * kW + x)] = (UInt32(x * 7 + y * 3) * 2654435761u) & 0x00FFFFFFu;
    return p;
}

// The engine's inks at a grid point of the peer's table.
int sample_engine(const cmsUInt16Number in[], cmsUInt16Number out[], void*) {
    const UInt32 rgb = UInt32((in[0] * 255u + 32767u) / 65535u) << 16 | UInt32((in[1] * 255u + 32767u) / 65535u) << 8 |
                       UInt32((in[2] * 255u + 32767u) / 65535u);
    UInt32 inks = 0;
    colorconvert(&rgb, &inks, 1);
    for (int k = 0; k < 4; ++k) out[k] = cmsUInt16Number(((inks >> (24 - 8 * k)) & 0xFF) * 257u);
    return 1;
}

// An RGB to CMYK device link with one lookup table of edge grid points a side, saved to and
// opened from memory.
cmsHPROFILE peer_profile(int edge) {
    cmsHPROFILE link = cmsCreateProfilePlaceholder(nullptr);
    if (!link) return nullptr;
    cmsSetProfileVersion(link, 2.1);
    cmsSetDeviceClass(link, cmsSigLinkClass);
    cmsSetColorSpace(link, cmsSigRgbData);
    cmsSetPCS(link, cmsSigCmykData);
    cmsPipeline* lut = cmsPipelineAlloc(nullptr, 3, 4);
    cmsStage* clut = cmsStageAllocCLut16bit(nullptr, cmsUInt32Number(edge), 3, 4, nullptr);
    bool ok = lut && clut && cmsStageSampleCLut16bit(clut, sample_engine, nullptr, 0) &&
              cmsPipelineInsertStage(lut, cmsAT_BEGIN, clut);
    if (!ok && clut) cmsStageFree(clut);
    ok = ok && cmsWriteTag(link, cmsSigAToB0Tag, lut);
    if (lut) cmsPipelineFree(lut);
    cmsUInt32Number size = 0;
    std::vector<unsigned char> bytes;
    if (ok && cmsSaveProfileToMem(link, nullptr, &size) && size) {
        bytes.resize(size);
        ok = cmsSaveProfileToMem(link, bytes.data(), &size);
    } else {
        ok = false;
    }
    cmsCloseProfile(link);
    return ok ? cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size())) : nullptr;
}

void BM_SeparatePictureInTurn(benchmark::State& state) {
    SeparationServices services;
    services.open_settings = open_shipped_settings;
    services.close_settings = [](short f) { CloseResFile(f); };
    install_separation_services(&services);
    const int edge = shipped_edge();
    if (!edge || !separation_setup(reinterpret_cast<const unsigned char*>("\x08Standard"))) {
        install_separation_services(nullptr);
        state.SkipWithError("the shipped printer settings do not set up");
        return;
    }
    cmsHPROFILE profile = peer_profile(edge);
    cmsHTRANSFORM transform = profile ? cmsCreateTransform(profile, TYPE_BGRA_8, nullptr, TYPE_KYMC_8, INTENT_PERCEPTUAL,
                                                           cmsFLAGS_GRIDPOINTS(edge))
                                      : nullptr;
    if (!transform) {
        if (profile) cmsCloseProfile(profile);
        separation_terminate();
        install_separation_services(nullptr);
        state.SkipWithError("no peer transform");
        return;
    }
    const std::vector<UInt32> picture = scattered_picture();
    std::vector<UInt32> ours_out(picture.size()), peer_out(picture.size());
    double ours = 0, peer = 0;
    for (auto _ : state) {
        ours += seconds([&] {
            for (long y = 0; y < kH; ++y) colorconvert(picture.data() + y * kW, ours_out.data() + y * kW, kW);
        });
        peer += seconds([&] { cmsDoTransform(transform, picture.data(), peer_out.data(), cmsUInt32Number(picture.size())); });
        benchmark::DoNotOptimize(ours_out.data());
        benchmark::DoNotOptimize(peer_out.data());
    }
    double difference = 0;
    for (size_t i = 0; i < picture.size(); ++i)
        for (int k = 0; k < 4; ++k)
            difference += std::abs(int((ours_out[i] >> (8 * k)) & 0xFF) - int((peer_out[i] >> (8 * k)) & 0xFF));
    const double n = double(state.iterations()) * double(picture.size());
    state.counters["ours_ns"] = ours * 1e9 / n;
    state.counters["peer_ns"] = peer * 1e9 / n;
    state.counters["ours_over_peer"] = peer > 0 ? ours / peer : 0;
    state.counters["grid"] = edge;
    state.counters["mean_ink_difference"] = difference / (4.0 * double(picture.size()));
    cmsDeleteTransform(transform);
    cmsCloseProfile(profile);
    separation_terminate();
    install_separation_services(nullptr);
}

BENCHMARK(BM_SeparatePictureInTurn)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
