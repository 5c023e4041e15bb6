// Making a 1024 x 1024 paper current with set_paper, at scale 1.0 and 2.0: the record fetched
// from an open library, resampled when scaled and built into the grain body, the road a painter
// waits on after a pick. The peer, timed in turn in every iteration, is the peer library's
// bilinear scaling of the same texels (an 8-bit image drawn through a scaling transform into one
// of the scaled size). ours_over_peer: 1 is as fast as the peer, above 1 slower.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchTiming.h"
#include "bench/OursOverPeer.h"
#include "bench/SmokeRun.h"
#include "materials/PaperLibrary.h"
#include "materials/PaperTexture.h"
#include "platform/core/MacMemory.h"
#include "platform/files/FileReplacement.h"
#include "platform/files/Files.h"
#include "platform/resources/ResourceFork.h"
#include "platform/resources/Resources.h"

#ifdef LUMIVAR_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

constexpr int kSide = 1024;
const unsigned char kName[] = "\x05" "Bench";

std::vector<UInt8> texels() {
    std::vector<UInt8> t(size_t(kSide) * kSide);
    UInt32 seed = 11;
    for (UInt8& v : t) v = UInt8((seed = seed * 1664525u + 1013904223u) >> 24);
    return t;
}

// A library in the temporary folder holding the one paper; its path, empty when it cannot be made.
std::string make_library(const std::vector<UInt8>& t) {
    const char* tmp = std::getenv("TMPDIR");
    const std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/lumivar-bench-papers-" + std::to_string(::getpid());
    const std::vector<UInt8> empty = ResForkEmptyFile();
    if (FSReplaceFileContents(path, empty.data(), empty.size()) != noErr) return std::string();
    FSRef ref{};
    FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr);
    const ResFileRefNum file = FSOpenResFile(&ref, fsRdWrPerm);
    if (file == kResFileNotOpened) return std::string();
    const ResFileRefNum saved = CurResFile();
    UseResFile(file);
    Handle r = NewHandleClear(kPaperHeaderSize + Size(t.size()));
    const SInt16 header[] = {2, SInt16(kSide), SInt16(kSide), 0, 1};
    std::memcpy(*r, header, sizeof header);
    const SInt32 resolution = 0x00480000, offset = kPaperHeaderSize;
    std::memcpy(*r + kPaperResolutionOffset, &resolution, 4);
    std::memcpy(*r + kPaperDataOffsetOffset, &offset, 4);
    std::memcpy(*r + kPaperHeaderSize, t.data(), t.size());
    AddResource(r, kPaperRecordType, 128, kName);
    WriteResource(r);
    ReleaseResource(r);
    UpdateResFile(file);
    CloseResFile(file);
    UseResFile(saved);
    return path;
}

void BM_SetPaper(benchmark::State& state) {
    const double scale = double(state.range(0)) / 100.0;
    std::vector<UInt8> t = texels();
    const std::string path = make_library(t);
    if (path.empty() || !open_paper_library(path)) {
        state.SkipWithError("the library cannot be made");
        return;
    }
    set_paper_scale(Fixed(scale * 65536));
    double ours = 0, peer = 0;
#ifdef LUMIVAR_HAVE_PIXMAN
    const int out_side = int(kSide * scale + 0.5);
    const int in_stride = kSide, out_stride = (out_side + 3) & ~3;
    std::vector<UInt8> out(size_t(out_stride) * out_side);
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8, kSide, kSide, reinterpret_cast<uint32_t*>(t.data()), in_stride);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8, out_side, out_side, reinterpret_cast<uint32_t*>(out.data()), out_stride);
    pixman_transform_t m;
    pixman_transform_init_scale(&m, pixman_double_to_fixed(1 / scale), pixman_double_to_fixed(1 / scale));
    pixman_image_set_transform(src, &m);
    pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    pixman_image_set_repeat(src, PIXMAN_REPEAT_NORMAL);
#endif
    for (auto _ : state) {
        ours += nanoseconds([&] { set_paper(kName); });
        benchmark::DoNotOptimize(grain_body);
#ifdef LUMIVAR_HAVE_PIXMAN
        peer += nanoseconds([&] { pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, out_side, out_side); });
        benchmark::DoNotOptimize(out.data());
#endif
    }
#ifdef LUMIVAR_HAVE_PIXMAN
    pixman_image_unref(dst);
    pixman_image_unref(src);
#endif
    report_ours_over_peer(state, ours, peer);
    state.counters["rows"] = grain_nrows;
    close_paper_library();
    reset_paper_texture();
    std::error_code e;
    std::filesystem::remove(path, e);
}
BENCHMARK(BM_SetPaper)
    ->ArgName("scale_percent")
    ->Arg(100)
    ->Arg(200)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(SmokeIterations(10));

}  // namespace
