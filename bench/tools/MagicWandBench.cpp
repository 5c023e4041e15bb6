// The magic wand against a peer, one thread, ours and the peer timed in seven alternate rounds
// so that a shared machine's load falls on both alike. The picture is a 4000 x 3000
// photograph-like field: a noisy smooth colour over the left half and a different one over the
// right. Arguments: the tolerance in percent of the full range (10 or 40) and whether the wand
// keeps to the region connected to the click (1) or takes every matching pixel (0).
//   BM_WandInTurn  the road from the click to the selection made, the mask ready: the colour
//                  cube built from the sample, the last selection cleared, the search and the
//                  selection bytes written (wand_select), against OpenCV's floodFill
//                  (4-connected, fixed range, mask only, its mask cleared first) for the
//                  connected case and inRange for the other, at the same per-channel range. The
//                  marching ants' outline traced round the new selection is left off the clock
//                  (run between the rounds): the peer traces none.
// Counters: ours_ns and peer_ns (medians of a whole run), their spreads, ours_over_peer and
// peer_over_ours (above 1: ours is faster).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "bench/AlternateRounds.h"
#include "bench/SmokeRun.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "editing/fill/SeedFill.h"
#include "editing/selection/SelectionRecords.h"
#include "tools/wand/MagicWand.h"

#ifdef LUMIVAR_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

using namespace Vexlo::Lumivar::Tools;

constexpr short kW = 4000, kH = 3000;
constexpr int kSeedX = 100, kSeedY = 1500;

UInt32 PixelAt(int x, int y) {
    const UInt32 noise = UInt32((x * 7 + y * 13) % 11);
    const UInt32 base = x < kW / 2 ? 0x00506070u : 0x00D0B030u;
    return base + noise * 0x010101u + UInt32((y / 200) % 4) * 0x020000u;
}

struct Scene {
    Scene() {
        ITileManager::finalize();
        ITileManager::instance()->init_tiles();
        ITileManager::instance()->SetPhysicalMemoryUsage(80);
        install_selection_document_services(services);
        install_document_services(&services);
        doc = make_picture(kH, kW, "", 0x00FFFFFF, false);
        canvas::main_buffer = doc;
        std::vector<UInt32> row(kW);
        for (short y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                const UInt32 v = PixelAt(x, y);
                row[size_t(x)] = 0xFF000000u | v;
#ifdef LUMIVAR_HAVE_OPENCV
                image.at<cv::Vec3b>(y, x) = cv::Vec3b(UInt8(v), UInt8(v >> 8), UInt8(v >> 16));
#endif
            }
            RIP_pb_put(doc->pd, y, 0, kW, row.data());
        }
        wand_init();
        reset_wand_internals();
        wand_color_in_set = c_in_set;
        wand_cell_table = wand_cells;
        wand_limit_rect = nullptr;
        wand_mask_value = [](UInt32 colour) {
            UInt32 p = colour;
            map_cube_to_mask(&p);
            return UInt8(p >> 24);
        };
        set_wand_color_feather(0);
        set_wand_antialias(false);
#ifdef LUMIVAR_HAVE_OPENCV
        cv::setNumThreads(1);
#endif
    }
    ~Scene() {
        wand_color_in_set = nullptr;
        wand_cell_table = nullptr;
        wand_mask_value = nullptr;
        reset_wand_internals();
        pb_buffer = nullptr;
        pb_picture = nullptr;
        canvas::main_buffer = nullptr;
        dispose_picture(doc);
        install_document_services(nullptr);
    }
    DocumentServices services{};
    canvas* doc = nullptr;
#ifdef LUMIVAR_HAVE_OPENCV
    cv::Mat image = cv::Mat(kH, kW, CV_8UC3);
    cv::Mat mask = cv::Mat(kH + 2, kW + 2, CV_8UC1);
    cv::Mat found = cv::Mat(kH, kW, CV_8UC1);
#endif
};

void BM_WandInTurn(benchmark::State& state) {
    Scene s;
    const int tolerance = int(state.range(0)) * 255 / 100;
    const bool contiguous = state.range(1) != 0;
    set_wand_tolerance(long(tolerance) << 16);
    set_wand_contiguous(contiguous);
    bool made = false;
    Rect changed{0, 0, 0, 0};
    const auto ours = [&] {
        std::memset(sample_cube->data, 0, size_t(sample_cube->data_length));
        map_cube_valid = false;
        seed_point = Point{kSeedY, kSeedX};
        pb_buffer = s.doc;
        pb_picture = s.doc;
        add_point_to_sample(s.doc, kSeedX, kSeedY);
        seed_fill_done = true;
        wand_sel_style = 0;
        made = wand_select(false, &changed);
        benchmark::DoNotOptimize(fill_totrect);
        benchmark::ClobberMemory();
    };
    // The outline traced and the undo closed, off the clock.
    const auto show = [&] {
        if (made) wand_show_selection(nullptr, changed);
    };
    const auto peer = [&] {
#ifdef LUMIVAR_HAVE_OPENCV
        // The wand's range per channel: the tolerance either side of the sampled colour.
        const cv::Scalar d(tolerance, tolerance, tolerance);
        if (contiguous) {
            s.mask.setTo(0);
            cv::floodFill(s.image, s.mask, cv::Point(kSeedX, kSeedY), cv::Scalar(), nullptr, d, d,
                          4 | cv::FLOODFILL_FIXED_RANGE | cv::FLOODFILL_MASK_ONLY | (255 << 8));
        } else {
            const cv::Vec3b seed = s.image.at<cv::Vec3b>(kSeedY, kSeedX);
            const cv::Scalar c(seed[0], seed[1], seed[2]);
            cv::inRange(s.image, c - d, c + d, s.found);
        }
        benchmark::ClobberMemory();
#endif
    };
    alternate_rounds_between(state, ours, peer, show, 7);
}
BENCHMARK(BM_WandInTurn)
    ->Args({10, 1})
    ->Args({40, 1})
    ->Args({10, 0})
    ->Args({40, 0})
    ->Iterations(SmokeIterations(1))
    ->Unit(benchmark::kMillisecond);

}  // namespace
