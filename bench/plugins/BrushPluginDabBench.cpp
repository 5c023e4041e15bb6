// Dabs of the built-in Glow, Blur and Liquid brushes painted by our engine into a 4096 x 4096
// layer of varied pixels, each through the dab output as a stroke places it (Glow's runs through
// the engine's pen store and its vector procedure, Blur and Liquid through their own stores and
// the picture suite's rows, Liquid with a cubic read per covered pixel), against libmypaint
// 1.6's draw_dab of the same radius at the same centres on a fresh surface of its own (hardness
// 0.5, opacity 0.5), in the same process and one thread each. Radii 8, 32 and 128. The Liquid
// brush reads, interpolates and writes its pixels through the program's own picture suite over a
// document layer holding the same pixels.
//
// BM_CubicReadsVersusRemap: the program's picture suite's cubic read of a layer, as the liquid
// brushes sample, over a 1024 x 1024 area of the layer at positions displaced by a smooth field,
// a row's positions at a time through the run read ("ours_over_peer") and one position at a time
// ("one_at_a_time_over_peer"), against OpenCV's cv::remap with INTER_CUBIC given the same
// positions over the same pixels in one image.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <vector>

#if LUMIVAR_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "bench/OursOverPeer.h"
#include "bench/SmokeRun.h"
#include "bench/brushes/DabPath.h"
#include "bench/brushes/LayerHost.h"
#include "bench/brushes/PeerDabs.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/BrushSuite.h"
#include "brushes/engine/pen/PenConstruction.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "editing/resample/DocumentPictureAccess.h"
#include "editing/resample/ResampleKernels.h"
#include "plugins/builtin/GlowBrush/GlowVectors.h"
#include "plugins/builtin/LiquidBrush/LiquidStores.h"
#include "plugins/builtin/ReliefBrush/ReliefStores.h"
#include "plugins/builtin/brushframe/BrushFrame.h"
#include "plugins/host/PictureSuite.h"

namespace {

constexpr SInt16 kSide = 4096;
constexpr UInt32 kColour = 0x00C04020;

EngineTestHost& host() {
    EngineTestHost& h = layer_host(kSide);
    h.fore_rgb_color = kColour;
    return h;
}

// A document layer holding the benchmark layer's pixels, for the program's picture suite to read.
layer* twin() {
    static layer* l = [] {
        InstallMipServices();  // as start-up does, for the samplers
        init_cubic_tables();
        return make_picture_scrap(kSide, kSide, 0);
    }();
    return l;
}
const ZVTPictureSuite& program_pictures() { return *zvtPictureInit(); }

// The picture suite a store plug-in reads and writes through, over the engine's own host calls.
ZVTPictureSuite engine_pictures() {
    ZVTPictureSuite s{};
    s.TouchCanvas = []() -> AIErr {
        if (glbFunc.zvtTouchCanvas) glbFunc.zvtTouchCanvas();
        return kNoErr;
    };
    s.TouchRect = [](const PFloaterRect* r, void* pic, int16_t plane) -> AIErr {
        Rect rect{r->top, r->left, r->bottom, r->right};
        return glbFunc.zvtTouchRect ? glbFunc.zvtTouchRect(&rect, static_cast<picture*>(pic), plane) : kNoErr;
    };
    s.GetPictureSize = [](void* pic, int16_t* h, int16_t* w) -> AIErr {
        return glbFunc.zvtGetPictureSize(static_cast<picture*>(pic), h, w);
    };
    s.GetPictureRow = [](void* pic, ZVTPlaneType p, int16_t row, int16_t col, int16_t n, uint32_t* out) -> AIErr {
        return glbFunc.zvtGetPictureRow(static_cast<picture*>(pic), PictureLayerType(p), row, col, n, out);
    };
    // The benchmark's host writes no rows for the engine; its one layer is written directly.
    s.PutPictureRow = [](void*, ZVTPlaneType, int16_t row, int16_t col, int16_t n, const uint32_t* in) -> AIErr {
        RIP_pb_put(host().databases[0], row, col, n, in);
        return kNoErr;
    };
    s.GetPicturePixelInterp = [](void*, ZVTPlaneType p, uint32_t* out, int32_t h,
                                 int32_t v) -> AIErr {
        return program_pictures().GetPicturePixelInterp(twin(), p, out, h, v);
    };
    return s;
}

// The program's picture suite over the twin layer, for the liquid brush: its rows, its cubic
// reads and its run read.
ZVTPictureSuite twin_pictures() {
    ZVTPictureSuite s = engine_pictures();
    s.GetPictureRow = [](void*, ZVTPlaneType p, int16_t row, int16_t col, int16_t n,
                         uint32_t* out) -> AIErr {
        return program_pictures().GetPictureRow(twin(), p, row, col, n, out);
    };
    s.PutPictureRow = [](void*, ZVTPlaneType p, int16_t row, int16_t col, int16_t n,
                         const uint32_t* in) -> AIErr {
        return program_pictures().PutPictureRow(twin(), p, row, col, n, in);
    };
    s.GetPicturePixelsInterp = [](void*, ZVTPlaneType p, int16_t n, const int32_t* h,
                                  const int32_t* v, uint32_t* out) -> AIErr {
        return program_pictures().GetPicturePixelsInterp(twin(), p, n, h, v, out);
    };
    return s;
}
AIBlockSuite heap_blocks() {
    AIBlockSuite b{};
    b.AllocateBlock = [](int32_t size, void** out) -> AIErr {
        *out = std::malloc(size_t(size));
        return *out ? kNoErr : kOutOfMemoryErr;
    };
    b.DisposeBlock = [](void* block) -> AIErr {
        std::free(block);
        return kNoErr;
    };
    return b;
}


// Varied pixels, so that the blur has edges to soften.
void varied_layer() {
    std::vector<UInt32> row(kSide);
    for (SInt16 y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) row[size_t(x)] = (UInt32(x * 7 + y * 13) * 2654435761u) & 0x00FFFFFF;
        RIP_pb_put(host().databases[0], y, 0, kSide, row.data());
        RIP_pb_put(twin()->pd.get(), y, 0, kSide, row.data());
    }
}

enum bench_brush { kGlow, kBlur, kLiquid };

// The round brush of the radius with the plug-in's procedure in place of the method's.
void plugin_brush(double radius, bench_brush which) {
    static const ZVTPictureSuite pictures = engine_pictures(), liquid_pictures = twin_pictures();
    static const AIBlockSuite blocks = heap_blocks();
    static AIBrushSuite brushes{};
    BrushEngine_zvtBrushInit(&brushes);
    builtin_brush_frame::g.block = &blocks;
    builtin_brush_frame::g.brush = &brushes;
    builtin_brush_frame::g.picture = which == kLiquid ? &liquid_pictures : &pictures;
    builtin_brush_frame::brush_suite = &brushes;
    use_round_brush(host(), radius, kColour);
    build_brush(nullptr, nullptr);
    if (which == kGlow) {
        set_vector_proc(glow_brush::glow_vector, 1);
    } else if (which == kBlur) {
        builtin_brush_frame::allocate_rows(relief_brush::rows);
        set_store_proc(relief_brush::blur_store);
    } else {
        host().stroke_direc = 0x8000;  // the stroke moving at half a radian
        set_store_proc(liquid_brush::store_of(liquid_brush::kLiquid));
    }
}


void BM_PluginDabsVersusPeer(benchmark::State& state) {
    omp_set_num_threads(1);
    const double radius = double(state.range(0));
    const auto which = bench_brush(state.range(1));
    varied_layer();
    plugin_brush(radius, which);
    const std::vector<DabCentre> dabs = lissajous(radius <= 8 ? 8000 : radius <= 32 ? 2000 : 300);
    double ours = 0, theirs = 0, remapped = 0;
#if LUMIVAR_HAVE_OPENCV
    // For the Liquid brush, cv::remap with INTER_CUBIC over each dab's square (2 radii a side)
    // of the same pixels in one image, displaced by half the radius along the stroke.
    cv::setNumThreads(1);
    std::vector<UInt32> pixels;
    cv::Mat image, mx, my, moved;
    const int side = 2 * int(radius);
    if (which == kLiquid) {
        pixels.resize(size_t(kSide) * kSide);
        for (int y = 0; y < kSide; ++y)
            RIP_pb_get(host().databases[0], SInt16(y), 0, kSide, &pixels[size_t(y) * kSide]);
        image = cv::Mat(kSide, kSide, CV_8UC4, pixels.data());
        mx.create(side, side, CV_32F);
        my.create(side, side, CV_32F);
    }
#endif
    for (auto _ : state) {
        ours += paint_dabs(dabs);
#ifdef LUMIVAR_HAVE_MYPAINT
        theirs += paint_peer_dabs(kSide, dabs, radius);
#endif
#if LUMIVAR_HAVE_OPENCV
        if (which == kLiquid) {
            const auto t0 = std::chrono::steady_clock::now();
            const float ox = float(radius / 2 * std::cos(0.5)),
                        oy = float(radius / 2 * std::sin(0.5));
            for (const DabCentre& c : dabs) {
                const float left = float(std::floor(c.x)) - float(radius),
                            top = float(std::floor(c.y)) - float(radius);
                for (int y = 0; y < side; ++y)
                    for (int x = 0; x < side; ++x) {
                        mx.at<float>(y, x) = left + float(x) - ox;
                        my.at<float>(y, x) = top + float(y) - oy;
                    }
                cv::remap(image, moved, mx, my, cv::INTER_CUBIC, cv::BORDER_REPLICATE);
                benchmark::DoNotOptimize(moved.data);
            }
            remapped +=
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        }
#endif
    }
    if (which == kBlur) builtin_brush_frame::free_rows(relief_brush::rows);
    set_store_proc(nullptr);
    report_ours_over_peer(state, ours, theirs);
    if (remapped > 0) state.counters["ours_over_remap"] = ours / remapped;
    state.counters["dabs"] = double(dabs.size());
}

void BM_CubicReadsVersusRemap(benchmark::State& state) {
#if LUMIVAR_HAVE_OPENCV
    cv::setNumThreads(1);
    constexpr int kArea = 1024, kLeft = 1500, kTop = 1500;
    varied_layer();
    IPictureDatabase* layer = host().databases[0];
    const ZVTPictureSuite& suite = program_pictures();
    // The same layer pixels in one image for the peer, the area with a border of 64 around it.
    constexpr int kBorder = 64, kImage = kArea + 2 * kBorder;
    std::vector<UInt32> pixels(size_t(kImage) * kImage);
    for (int y = 0; y < kImage; ++y)
        RIP_pb_get(layer, SInt16(kTop - kBorder + y), SInt16(kLeft - kBorder), kImage, &pixels[size_t(y) * kImage]);
    const cv::Mat source(kImage, kImage, CV_8UC4, pixels.data());
    // A smooth displacement of up to 20 pixels, as a twirl or smear gives.
    std::vector<SInt32> sx(size_t(kArea) * kArea), sy(sx.size());
    cv::Mat mx(kArea, kArea, CV_32F), my(kArea, kArea, CV_32F), out;
    for (int y = 0; y < kArea; ++y)
        for (int x = 0; x < kArea; ++x) {
            const double dx = 20 * std::sin(y / 97.0), dy = 20 * std::cos(x / 131.0);
            const double px = kLeft + x + 0.5 + dx, py = kTop + y + 0.5 + dy;
            sx[size_t(y) * kArea + size_t(x)] = SInt32(px * 65536);
            sy[size_t(y) * kArea + size_t(x)] = SInt32(py * 65536);
            // Ours reads 16.16 places with pixel centres at + 1/2, remap at whole numbers.
            mx.at<float>(y, x) = float(px - 0.5 - (kLeft - kBorder));
            my.at<float>(y, x) = float(py - 0.5 - (kTop - kBorder));
        }
    std::vector<UInt32> row(kArea), single(kArea);
    double ours = 0, one_at_a_time = 0, theirs = 0;
    UInt32 sum = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int y = 0; y < kArea; ++y) {
            const size_t i = size_t(y) * kArea;
            suite.GetPicturePixelsInterp(twin(), 0, SInt16(kArea), &sx[i], &sy[i], row.data());
            sum += row[size_t(y) % kArea];
        }
        const auto t1 = std::chrono::steady_clock::now();
        for (int y = 0; y < kArea; ++y) {
            for (int x = 0; x < kArea; ++x) {
                const size_t i = size_t(y) * kArea + size_t(x);
                suite.GetPicturePixelInterp(twin(), 0, &single[size_t(x)], sx[i], sy[i]);
            }
            sum += single[size_t(y) % kArea];
        }
        const auto t2 = std::chrono::steady_clock::now();
        cv::remap(source, out, mx, my, cv::INTER_CUBIC, cv::BORDER_REPLICATE);
        const auto t3 = std::chrono::steady_clock::now();
        ours += std::chrono::duration<double>(t1 - t0).count();
        one_at_a_time += std::chrono::duration<double>(t2 - t1).count();
        theirs += std::chrono::duration<double>(t3 - t2).count();
    }
    state.counters["one_at_a_time_over_peer"] = theirs > 0 ? one_at_a_time / theirs : 0;
    benchmark::DoNotOptimize(sum);
    report_ours_over_peer(state, ours, theirs);
    state.counters["pixels"] = double(kArea) * kArea;
#else
    state.SkipWithError("built without OpenCV");
#endif
}

}  // namespace

// Arguments: the radius in pixels, then 0 for Glow, 1 for Blur and 2 for Liquid.
BENCHMARK(BM_PluginDabsVersusPeer)
    ->ArgsProduct({{8, 32, 128}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(SmokeIterations(3));

BENCHMARK(BM_CubicReadsVersusRemap)->Unit(benchmark::kMillisecond)->Iterations(SmokeIterations(3));
