// A pick in the gradient selector until what shows it is drawn again: the pick makes the cell's
// gradient current (read from the library, checked, its working state and the fill source set,
// the palettes told), then the 64 x 64 square, the 194 x 12 strip and the fill-source preview
// are computed, as the palettes redraw them. The frame the user waits on is the peer: 16.7 ms.
//   BM_GradientPick/2    a two-colour list
//   BM_GradientPick/24   a 24-point gradient of cubic segments through hue
// ours_over_frame: the time of one pick and redraw over 16.7 ms.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "bench/BenchTiming.h"
#include "editing/fill/FillState.h"
#include "materials/FillPreview.h"
#include "materials/GradSelector.h"
#include "materials/Gradient.h"
#include "materials/GradientLibrary.h"
#include "materials/LibraryKinds.h"
#include "palettes/classic/DropDownList.h"
#include "platform/core/MacMemory.h"
#include "platform/files/Files.h"
#include "platform/resources/ResourceFork.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/TempFolder.h"

namespace {

constexpr double kFrameSeconds = 1.0 / 60;

Handle two_colours() {
    Handle h = NewHandleClear(32 + 8);
    auto* r = reinterpret_cast<RampRecord*>(*h);
    r->kind = kRampColorList;
    r->count = 2;
    r->spirality = 0x10000;
    auto* c = reinterpret_cast<UInt32*>(r + 1);
    c[0] = 0x00204080;
    c[1] = 0x00F0E0A0;
    return h;
}

Handle points(int n) {
    Handle h = NewHandleClear(Size(24 * n + 24));
    auto* r = reinterpret_cast<RampRecord*>(*h);
    r->kind = kRampPointGradient;
    r->count = SInt16(n);
    r->type = kRampSpiral;
    r->spirality = 0x20000;
    auto* p = reinterpret_cast<RampPoint*>(r + 1);
    for (int i = 0; i < n; ++i)
        p[i] = RampPoint{0, 0, SInt32(SInt64(i) * 65536 / (n - 1)), UInt32(i * 0x0A1733) & 0x00FFFFFF, 65536};
    auto* s = reinterpret_cast<RampInterp*>(p + n);
    for (int i = 0; i + 1 < n; ++i) s[i] = RampInterp{0, UInt16(2 + i % 2), 0};
    return h;
}

// A library of the two gradients in a temporary folder, open as the current one.
std::string make_library(const TestTempFolder& tmp) {
    const std::string path = tmp / "Bench Gradients";
    FSSpec spec{};
    std::snprintf(spec.parentPath, sizeof spec.parentPath, "%s", tmp.path().c_str());
    spec.name[0] = 15;
    std::memcpy(spec.name + 1, "Bench Gradients", 15);
    FSpCreateResFile(&spec, kGradientCreator, kGradientLibraryType, 0);
    FSRef ref;
    FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr);
    const ResFileRefNum saved = CurResFile();
    const ResFileRefNum f = FSOpenResFile(&ref, fsRdWrPerm);
    UseResFile(f);
    const unsigned char two[] = {3, 'T', 'w', 'o'}, many[] = {4, 'M', 'a', 'n', 'y'};
    Handle a = two_colours(), b = points(24);
    AddResource(a, kGradientResourceType, 1, two);
    WriteResource(a);
    AddResource(b, kGradientResourceType, 2, many);
    WriteResource(b);
    CloseResFile(f);
    UseResFile(saved);
    return path;
}

void BM_GradientPick(benchmark::State& state) {
    TestTempFolder tmp;
    static const LibraryServices services{};
    install_library_services(&services);
    if (!open_ramp_file(make_library(tmp))) {
        state.SkipWithError("no library");
        return;
    }
    build_ramp_icons();
    update_grad_selector();
    CGradSelector* s = CGradSelector::getInstance();
    const unsigned long wanted = state.range(0) == 2 ? 0 : 1, other = 1 - wanted;
    Handle square = NewPictureBlock(64, 64), strip = NewPictureBlock(12, 194), preview = NewPictureBlock(20, 24);
    double ours = 0;
    for (auto _ : state) {
        // Away and back, so that every pick is a change.
        s->SelectByIndex(other);
        s->OnSelectionChanged();
        ours += seconds([&] {
            s->SelectByIndex(wanted);
            s->OnSelectionChanged();
            compute_grad_square(square, nullptr, 2, false);
            compute_linear_grad(strip, nullptr, 2, false);
            bool changed = false;
            compute_fill_with(preview, nullptr, 2, &changed);
        });
        benchmark::DoNotOptimize(*square);
    }
    const double n = double(state.iterations());
    state.counters["ours_ns"] = ours / n * 1e9;
    state.counters["ours_over_frame"] = ours / n / kFrameSeconds;
    DisposeHandle(square);
    DisposeHandle(strip);
    DisposeHandle(preview);
    CGradSelector::finalize();
    close_ramp_file();
    reset_gradient();
    install_library_services(nullptr);
}
BENCHMARK(BM_GradientPick)->Arg(2)->Arg(24)->Unit(benchmark::kMicrosecond);

}  // namespace
