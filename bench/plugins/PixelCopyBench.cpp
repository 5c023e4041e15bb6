// The plug-in pixel copier on a 4000 x 3000 picture: interleaved 8-bit RGB into the host's
// 32-bit pixels (transparency, red, green, blue in memory, transparency filled) and back,
// against the peer library converting the same formats with its source operator. Single
// thread; ours and the peer timed in turn in every iteration.
//   BM_PixelCopy/0   RGB into the host's pixels
//   BM_PixelCopy/1   the host's pixels into RGB
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "bench/OursOverPeer.h"
#include "plugins/host/PSPixelCopy.h"

#ifdef LUMIVAR_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

constexpr int kWidth = 4000, kHeight = 3000;

sEntireImageInfo rgb(std::vector<uint8_t>& bytes) {
    sEntireImageInfo i;
    i.mode = 3;
    i.depth = 8;
    i.planes = 3;
    i.bits_per_pixel = 24;
    i.column_bytes = 3;
    i.plane_bytes = 1;
    i.row_bytes = kWidth * 3;
    i.width = kWidth;
    i.height = kHeight;
    Set_colorCodes_To_RGBA(i);
    i.data = bytes.data();
    i.data_bytes = int64_t(bytes.size());
    return i;
}

sEntireImageInfo host(std::vector<uint8_t>& bytes) {
    sEntireImageInfo i;
    reset_host_strip(i);
    i.row_bytes = kWidth * 4;
    i.width = kWidth;
    i.height = kHeight;
    i.fill = 0xFF;
    i.data = bytes.data();
    i.data_bytes = int64_t(bytes.size());
    return i;
}

void BM_PixelCopy(benchmark::State& state) {
    const bool back = state.range(0) == 1;
    std::vector<uint8_t> three(size_t(kWidth) * kHeight * 3), four(size_t(kWidth) * kHeight * 4);
    for (size_t i = 0; i < three.size(); ++i) three[i] = uint8_t(i * 7 + i / 4093);
    for (size_t i = 0; i < four.size(); ++i) four[i] = uint8_t(i * 5 + i / 4091);
    std::vector<uint8_t> peer_three = three, peer_four = four;
    sEntireImageInfo from_rgb = rgb(three), to_host = host(four);
    sPlanesList planes;
    planes.count = back ? 3 : 4;
    for (int16_t c = 0; c < planes.count; ++c) planes.codes[c] = c;
    const sSectionInfo whole{0, 0, kHeight, kWidth};
#ifdef LUMIVAR_HAVE_PIXMAN
    // Memory order red, green, blue, and transparency, red, green, blue, on a little-endian
    // machine.
    pixman_image_t* p3 = pixman_image_create_bits(
        PIXMAN_b8g8r8, kWidth, kHeight, reinterpret_cast<uint32_t*>(peer_three.data()), kWidth * 3);
    pixman_image_t* p4 =
        pixman_image_create_bits(PIXMAN_b8g8r8a8, kWidth, kHeight,
                                 reinterpret_cast<uint32_t*>(peer_four.data()), kWidth * 4);
#endif
    double ours = 0, peer = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        const int32_t err = back ? CopyPixelsRect(to_host, whole, from_rgb, whole, planes)
                                 : CopyPixelsRect(from_rgb, whole, to_host, whole, planes);
        benchmark::DoNotOptimize(err);
        benchmark::ClobberMemory();
        auto t1 = std::chrono::steady_clock::now();
#ifdef LUMIVAR_HAVE_PIXMAN
        if (back)
            pixman_image_composite32(PIXMAN_OP_SRC, p4, nullptr, p3, 0, 0, 0, 0, 0, 0, kWidth,
                                     kHeight);
        else
            pixman_image_composite32(PIXMAN_OP_SRC, p3, nullptr, p4, 0, 0, 0, 0, 0, 0, kWidth,
                                     kHeight);
        benchmark::ClobberMemory();
#endif
        auto t2 = std::chrono::steady_clock::now();
        ours += std::chrono::duration<double, std::nano>(t1 - t0).count();
        peer += std::chrono::duration<double, std::nano>(t2 - t1).count();
    }
#ifdef LUMIVAR_HAVE_PIXMAN
    pixman_image_unref(p3);
    pixman_image_unref(p4);
#endif
    report_ours_over_peer(state, ours, peer);
}
BENCHMARK(BM_PixelCopy)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
