// Separating a 4,000 x 3,000 picture into its four inks, one thread: the shipped "Standard"
// setting set up from the printer-settings file and colorconvert over the picture row by row, as
// the program converts, against Little CMS 2 through an in-memory device-link profile whose
// colour lookup table has the engine's own cube edge, filled by the engine at the table's grid
// points, its transform made with that same grid and run with cmsDoTransform over the same
// pixels. Both read 0x00RRGGBB words and write the same packed C M Y K bytes. The printable
// road adds the way back, the inks to the colour they print as (colorunconvert), against a
// reverse link of the same grid filled from the engine's prediction.
//   BM_SeparatePictureInTurn   RGB to inks, ours and the peer timed in turn
//   BM_PrintablePictureInTurn  RGB to inks to the printed RGB, the same
// Counters: ours_ns and peer_ns per pixel, ours_over_peer, grid (the cube's edge) and
// mean_difference (the peer's bytes against ours, in steps of 0 ... 255).
#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/resources/ResourceFlippers.h"
#include "bench/BenchTiming.h"
#include "bench/SmokeRun.h"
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
        // As stored, big-endian, as the engine reads it: loading made it native.
        std::vector<UInt8> stored(reinterpret_cast<const UInt8*>(*h), reinterpret_cast<const UInt8*>(*h) + GetHandleSize(h));
        flip_resource(false, 'FSMX', UInt32(stored.size()), stored.data());
        if (stored.size() >= 4) edge = (stored[2] << 8) | stored[3];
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

UInt8 byte_of(cmsUInt16Number v) { return UInt8((v * 255u + 32767u) / 65535u); }

// The engine's inks at a grid point of the peer's forward table.
int sample_inks(const cmsUInt16Number in[], cmsUInt16Number out[], void*) {
    const UInt32 rgb = UInt32(byte_of(in[0])) << 16 | UInt32(byte_of(in[1])) << 8 | byte_of(in[2]);
    UInt32 inks = 0;
    colorconvert(&rgb, &inks, 1);
    for (int k = 0; k < 4; ++k) out[k] = cmsUInt16Number(((inks >> (24 - 8 * k)) & 0xFF) * 257u);
    return 1;
}

// What the engine predicts the inks print as, at a grid point of the peer's reverse table.
int sample_print(const cmsUInt16Number in[], cmsUInt16Number out[], void*) {
    UInt32 w = UInt32(byte_of(in[0])) << 24 | UInt32(byte_of(in[1])) << 16 | UInt32(byte_of(in[2])) << 8 | byte_of(in[3]);
    colorunconvert(&w, &w, 1);
    for (int k = 0; k < 3; ++k) out[k] = cmsUInt16Number(((w >> (16 - 8 * k)) & 0xFF) * 257u);
    return 1;
}

// A device link with one lookup table of edge grid points a side, saved to and opened from
// memory.
cmsHPROFILE peer_link(int edge, cmsColorSpaceSignature from, cmsColorSpaceSignature to, int ins, int outs,
                      cmsSAMPLER16 sampler) {
    cmsHPROFILE link = cmsCreateProfilePlaceholder(nullptr);
    if (!link) return nullptr;
    // Version 2 takes a bare lookup table.
    cmsSetProfileVersion(link, 2.1);
    cmsSetDeviceClass(link, cmsSigLinkClass);
    cmsSetColorSpace(link, from);
    cmsSetPCS(link, to);
    cmsPipeline* lut = cmsPipelineAlloc(nullptr, cmsUInt32Number(ins), cmsUInt32Number(outs));
    cmsStage* clut = cmsStageAllocCLut16bit(nullptr, cmsUInt32Number(edge), cmsUInt32Number(ins), cmsUInt32Number(outs), nullptr);
    bool ok = lut && clut && cmsStageSampleCLut16bit(clut, sampler, nullptr, 0) &&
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

// The transform through such a link, made with the same grid, or null.
cmsHTRANSFORM peer_transform(int edge, cmsColorSpaceSignature from, cmsColorSpaceSignature to, int ins, int outs,
                             cmsSAMPLER16 sampler, cmsUInt32Number in_format, cmsUInt32Number out_format) {
    cmsHPROFILE link = peer_link(edge, from, to, ins, outs, sampler);
    if (!link) return nullptr;
    cmsHTRANSFORM t = cmsCreateTransform(link, in_format, nullptr, out_format, INTENT_PERCEPTUAL, cmsFLAGS_GRIDPOINTS(edge));
    cmsCloseProfile(link);
    return t;
}

// The shipped "Standard" setting set up, the forward transform and, for printable, the reverse.
struct Setup {
    int edge = 0;
    cmsHTRANSFORM forward = nullptr, reverse = nullptr;
    SeparationServices services;
    bool start(bool printable) {
        // The program's resources load native, as start-up installs their conversions; the
        // engine is handed them back in stored order, as the program's effects host does.
        InstallFlippers();
        services.stored_order = [](UInt32 type, void* data, size_t size) { flip_resource(false, type, UInt32(size), data); };
        services.open_settings = open_shipped_settings;
        services.close_settings = [](short f) { CloseResFile(f); };
        install_separation_services(&services);
        edge = shipped_edge();
        if (!edge || !separation_setup(reinterpret_cast<const unsigned char*>("\x08Standard"))) return false;
        forward = peer_transform(edge, cmsSigRgbData, cmsSigCmykData, 3, 4, sample_inks, TYPE_BGRA_8, TYPE_KYMC_8);
        if (printable)
            reverse = peer_transform(edge, cmsSigCmykData, cmsSigRgbData, 4, 3, sample_print, TYPE_KYMC_8, TYPE_BGRA_8);
        return forward && (reverse || !printable);
    }
    ~Setup() {
        if (forward) cmsDeleteTransform(forward);
        if (reverse) cmsDeleteTransform(reverse);
        separation_terminate();
        install_separation_services(nullptr);
    }
};

// The counters, and how far the peer's bytes lie from ours.
void report(benchmark::State& state, int edge, const std::vector<UInt32>& ours_out, const std::vector<UInt32>& peer_out,
            UInt32 bytes_mask, int bytes, double ours, double peer) {
    double difference = 0;
    for (size_t i = 0; i < ours_out.size(); ++i)
        for (int k = 0; k < 4; ++k)
            if ((bytes_mask >> (8 * k)) & 0xFF)
                difference += std::abs(int((ours_out[i] >> (8 * k)) & 0xFF) - int((peer_out[i] >> (8 * k)) & 0xFF));
    const double n = double(state.iterations()) * double(ours_out.size());
    state.counters["ours_ns"] = ours * 1e9 / n;
    state.counters["peer_ns"] = peer * 1e9 / n;
    state.counters["ours_over_peer"] = peer > 0 ? ours / peer : 0;
    state.counters["grid"] = edge;
    state.counters["mean_difference"] = difference / (double(bytes) * double(ours_out.size()));
}

void BM_SeparatePictureInTurn(benchmark::State& state) {
    Setup setup;
    if (!setup.start(false)) {
        state.SkipWithError("the shipped printer settings or the peer's transform do not set up");
        return;
    }
    const std::vector<UInt32> picture = scattered_picture();
    std::vector<UInt32> ours_out(picture.size()), peer_out(picture.size());
    double ours = 0, peer = 0;
    for (auto _ : state) {
        ours += seconds([&] {
            for (long y = 0; y < kH; ++y) colorconvert(picture.data() + y * kW, ours_out.data() + y * kW, kW);
        });
        peer += seconds([&] { cmsDoTransform(setup.forward, picture.data(), peer_out.data(), cmsUInt32Number(picture.size())); });
        benchmark::DoNotOptimize(ours_out.data());
        benchmark::DoNotOptimize(peer_out.data());
    }
    report(state, setup.edge, ours_out, peer_out, 0xFFFFFFFFu, 4, ours, peer);
}

// The printable colours: inks and back to what they print as, row by row as Printable Colors
// does, against the forward transform and a reverse link of the same grid filled from the
// engine's prediction.
void BM_PrintablePictureInTurn(benchmark::State& state) {
    Setup setup;
    if (!setup.start(true)) {
        state.SkipWithError("the shipped printer settings or the peer's transforms do not set up");
        return;
    }
    const std::vector<UInt32> picture = scattered_picture();
    std::vector<UInt32> inks(static_cast<size_t>(kW)), ours_out(picture.size()), peer_inks(picture.size()), peer_out(picture.size());
    double ours = 0, peer = 0;
    for (auto _ : state) {
        ours += seconds([&] {
            for (long y = 0; y < kH; ++y) {
                colorconvert(picture.data() + y * kW, inks.data(), kW);
                colorunconvert(inks.data(), ours_out.data() + y * kW, kW);
            }
        });
        peer += seconds([&] {
            cmsDoTransform(setup.forward, picture.data(), peer_inks.data(), cmsUInt32Number(picture.size()));
            cmsDoTransform(setup.reverse, peer_inks.data(), peer_out.data(), cmsUInt32Number(picture.size()));
        });
        benchmark::DoNotOptimize(ours_out.data());
        benchmark::DoNotOptimize(peer_out.data());
    }
    report(state, setup.edge, ours_out, peer_out, 0x00FFFFFFu, 3, ours, peer);
}

BENCHMARK(BM_SeparatePictureInTurn)->Unit(benchmark::kMillisecond)->Iterations(SmokeIterations(5));
BENCHMARK(BM_PrintablePictureInTurn)->Unit(benchmark::kMillisecond)->Iterations(SmokeIterations(3));

}  // namespace
