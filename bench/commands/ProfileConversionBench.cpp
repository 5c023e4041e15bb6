// Converting colours between profiles, one thread, ours and the engine timed in turn in every
// iteration.
//   BM_ConvertToProfileInTurn  Convert to Profile of a 4000 x 3000 document in a gamma-1.0 RGB
//                              profile into an sRGB profile file, as the menu command does it
//                              (the undo copy and the profile kept, every tile converted, the
//                              target taken), against one cmsDoTransform of the same pixels as one
//                              flat buffer
//   BM_CMYKRowsInTurn          a 4000 x 3000 CMYK image with its own profile taken into the
//                              document's sRGB profile as a reader does it (the source decided
//                              and the transform built, then each row converted), against one
//                              cmsDoTransform of the same bytes
// Counters: ours_ns and peer_ns (per iteration) and ours_over_peer, the ratio of the two times
// (below 1: ours is faster). Undo of the conversion, which puts the document back for the next
// iteration, is not timed.
#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "bench/OursOverPeer.h"
#include "bench/SmokeRun.h"
#include "bench/editing/BenchDocument.h"
#include "color/management/CMConvertFromCMYK.h"
#include "color/management/CMDocument.h"
#include "color/management/ColorProfiles.h"
#include "commands/handlers/ProfileConversion.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoStore.h"
#include "resources/profiles/CMYKProfile.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr short kW = 4000, kH = 3000;

std::vector<unsigned char> bytes_of(cmsHPROFILE h) {
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(h, nullptr, &size);
    std::vector<unsigned char> bytes(size);
    cmsSaveProfileToMem(h, bytes.data(), &size);
    cmsCloseProfile(h);
    return bytes;
}

std::vector<unsigned char> linear_rgb() {
    cmsToneCurve* curve = cmsBuildGamma(nullptr, 1.0);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}};
    cmsHPROFILE h = cmsCreateRGBProfile(cmsD50_xyY(), &primaries, curves);
    cmsFreeToneCurve(curve);
    return bytes_of(h);
}

// An sRGB profile as a file: the target a user picks has a path.
fs::path srgb_file() {
    const fs::path path = fs::temp_directory_path() / "lumivar-bench-srgb.icc";
    const std::vector<unsigned char> bytes = bytes_of(cmsCreate_sRGBProfile());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

// A CMYK press profile: each ink takes its share of the light away (r = (1 - c)(1 - k) and so
// on, through sRGB into Lab); back into ink, black only.
std::vector<unsigned char> press_cmyk() {
    cmsHPROFILE lab = cmsCreateLab2Profile(nullptr);
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM toLab =
        cmsCreateTransform(srgb, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_PERCEPTUAL, 0);
    cmsHPROFILE h = make_cmyk_output_profile(
        [](const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) -> cmsInt32Number {
            const double k = 1 - in[3] / 65535.0;
            const double rgb[3] = {(1 - in[0] / 65535.0) * k, (1 - in[1] / 65535.0) * k,
                                   (1 - in[2] / 65535.0) * k};
            cmsCIELab l;
            cmsDoTransform(static_cast<cmsHTRANSFORM>(cargo), rgb, &l, 1);
            cmsFloat2LabEncodedV2(out, &l);
            return 1;
        },
        [](const cmsUInt16Number in[], cmsUInt16Number out[], void*) -> cmsInt32Number {
            out[0] = out[1] = out[2] = 0;
            out[3] = cmsUInt16Number(0xFFFF - in[0]);
            return 1;
        },
        toLab, 17, 9, "Bench Press");
    cmsDeleteTransform(toLab);
    cmsCloseProfile(srgb);
    cmsCloseProfile(lab);
    return bytes_of(h);
}

UInt32 pixel_at(size_t i) { return 0xFF000000u | UInt32(i * 2654435761u >> 8); }

void BM_ConvertToProfileInTurn(benchmark::State& state) {
    canvas* doc = make_bench_document(kH, kW, [](DocumentServices& s) {
        s.create_cm_document = [] { return new CMDocument; };
        s.destroy_cm_document = [](CMDocument* cm) { delete cm; };
    });
    // The command's undo copy is part of what the user waits for.
    doc->undo_off = 0;
    max_undo_vector = 2;
    init_undo_vector();
    const std::vector<unsigned char> source = linear_rgb();
    doc->getCMDoc()->setProfile(source.data(), source.size());
    std::vector<UInt32> flat(size_t(kW) * kH), out(flat.size());
    for (size_t i = 0; i < flat.size(); ++i) flat[i] = pixel_at(i);
    for (short y = 0; y < kH; ++y) RIP_pb_put(doc->pd, y, 0, kW, flat.data() + size_t(y) * kW);
    const fs::path file = srgb_file();
    ICMProfile target;
    target.init(file.wstring());
    cmsHTRANSFORM peer = cmsCreateTransform(
        static_cast<cmsHPROFILE>(doc->getCMDoc()->getCurrentProfile().getHandle()), TYPE_BGRA_8,
        static_cast<cmsHPROFILE>(target.getHandle()), TYPE_BGRA_8, INTENT_PERCEPTUAL,
        cmsFLAGS_COPY_ALPHA);
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const bool converted =
            convert_document_to_profile(doc, target, kAppleCMM, INTENT_PERCEPTUAL, false);
        const auto t1 = Clock::now();
        if (!converted || !peer) {
            state.SkipWithError("no transform into the sRGB profile");
            break;
        }
        cmsDoTransform(peer, flat.data(), out.data(), cmsUInt32Number(flat.size()));
        const auto t2 = Clock::now();
        ours += std::chrono::duration<double>(t1 - t0).count();
        theirs += std::chrono::duration<double>(t2 - t1).count();
        benchmark::DoNotOptimize(out.data());
        state.PauseTiming();
        undo(true);
        state.ResumeTiming();
    }
    report_ours_over_peer(state, ours * 1e9, theirs * 1e9);
    cmsDeleteTransform(peer);
    canvas::main_buffer = nullptr;
    dispose_picture(doc);
    dispose_undo_vector();
    install_document_services(nullptr);
    fs::remove(file);
}
BENCHMARK(BM_ConvertToProfileInTurn)->Iterations(SmokeIterations(3))->Unit(benchmark::kMillisecond);

void BM_CMYKRowsInTurn(benchmark::State& state) {
    const std::vector<unsigned char> press = press_cmyk();
    const fs::path file = srgb_file();
    CMDocument document;
    document.setProfile(file.wstring());
    std::vector<uint32_t> cmyk(size_t(kW) * kH), rows(cmyk.size());
    for (size_t i = 0; i < cmyk.size(); ++i) cmyk[i] = UInt32(i * 2654435761u);
    cmsHPROFILE from = cmsOpenProfileFromMem(press.data(), cmsUInt32Number(press.size()));
    cmsHTRANSFORM peer = cmsCreateTransform(
        from, TYPE_KYMC_8, static_cast<cmsHPROFILE>(document.getCurrentProfile().getHandle()),
        TYPE_BGRA_8, INTENT_PERCEPTUAL, cmsFLAGS_COPY_ALPHA);
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        CMConvertFromCMYK reader(L"bench.tif");
        const bool prepared = reader.prepare(document, press.data(), press.size(), false, false);
        if (prepared)
            for (size_t y = 0; y < size_t(kH); ++y)
                reader.performConvert(cmyk.data() + y * kW, rows.data() + y * kW, uint16_t(kW));
        const auto t1 = Clock::now();
        if (!prepared || !peer) {
            state.SkipWithError("no transform from the CMYK profile");
            break;
        }
        cmsDoTransform(peer, cmyk.data(), rows.data(), cmsUInt32Number(cmyk.size()));
        const auto t2 = Clock::now();
        ours += std::chrono::duration<double>(t1 - t0).count();
        theirs += std::chrono::duration<double>(t2 - t1).count();
        benchmark::DoNotOptimize(rows.data());
    }
    report_ours_over_peer(state, ours * 1e9, theirs * 1e9);
    cmsDeleteTransform(peer);
    cmsCloseProfile(from);
    fs::remove(file);
}
BENCHMARK(BM_CMYKRowsInTurn)->Iterations(SmokeIterations(3))->Unit(benchmark::kMillisecond);

}  // namespace
