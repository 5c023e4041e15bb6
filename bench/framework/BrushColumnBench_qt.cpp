// The brush drawer's column after a stroke: the stroke's brush joins the recent brushes, their
// counter tells the column, which lays out its eight buttons again with their 30 x 30 previews
// and redraws its areas and buttons into the window; against QPainter drawing the same eight
// pictures into an image of the column's size, in the same run. The ratio is ours over the
// peer's.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <chrono>
#include <string>
#include <vector>

#include "bench/framework/WindowHost.h"
#include "bench/platform/ScreenSession.h"
#include "framework/controls/DrawerBrushes.h"
#include "framework/data/DataSourceNames.h"
#include "framework/mac/MacBrushMRU.h"
#include "platform/events/EventInput.h"

namespace {

using namespace Vexlo::Lumivar::Framework;

constexpr int kSide = 30, kButtons = 8;

// The recent brushes: a ring of previews, the newest first.
struct Recent {
    std::vector<std::vector<UInt32>> previews;
    size_t first = 0;
    DataSource<int>* counter = nullptr;
};
Recent gRecent;

void install_lists() {
    static DrawerBrushServices s;
    s.brush_record_size = 8;
    s.tracker_exists = [](int list) { return list == kRecentBrushes; };
    s.tracker_count = [](int list) { return list == kRecentBrushes ? (unsigned long)kButtons : 0ul; };
    s.tracker_picture = [](int, unsigned long i) -> const std::vector<UInt32>* {
        return &gRecent.previews[(gRecent.first + i - 1) % gRecent.previews.size()];
    };
    s.tracker_entry = [](int, unsigned long, DrawerDragData* data) {
        data->displayName[0] = 0;
        return true;
    };
    install_drawer_brush_services(&s);
    gRecent.previews.clear();
    for (int k = 0; k < kButtons + 1; ++k)
        gRecent.previews.emplace_back(size_t(kSide * kSide), 0xFF000000u | UInt32(0x102030 * (k + 1)));
}

std::chrono::steady_clock::duration gOurs{}, gPeer{};

void BM_BrushColumnAfterAStroke(benchmark::State& state) {
    ScreenSession screen;
    install_lists();
    DataSource<int> recent(DataSourceNames::kBrushTrackerDataSource, 0, false);
    DataSource<int> favorites(DataSourceNames::kBrushFavoritesDataSource, 0, false);
    gRecent.counter = &recent;
    {
        WindowHost host(screen.window, 200, 400);
        auto* column = new Mac::Brush_MRU(&host);
        Object::Attributes a{{"x", "20"}, {"y", "20"}, {"width", "40"}, {"height", "360"}};
        column->initializeAttributes(a);
        column->create();
        column->onParentSizeChanged();
        ScreenSession::Settle();
        // The peer: the same pictures drawn by QPainter into an image of the column's size.
        std::vector<QImage> pictures;
        for (const auto& p : gRecent.previews)
            pictures.emplace_back(reinterpret_cast<const uchar*>(p.data()), kSide, kSide, kSide * 4,
                                  QImage::Format_RGB32);
        QImage target(40, 360, QImage::Format_RGB32);
        for (auto _ : state) {
            const auto a0 = std::chrono::steady_clock::now();
            // The stroke's brush on top: every button shows another picture.
            gRecent.first = (gRecent.first + 1) % gRecent.previews.size();
            recent.setValue(recent.getValue() + 1);
            column->redraw();
            PumpWindowSystem();
            const auto a1 = std::chrono::steady_clock::now();
            {
                QPainter p(&target);
                p.fillRect(target.rect(), QColor(240, 240, 240));
                for (int k = 0; k < kButtons; ++k)
                    p.drawImage(QPoint(5, 10 + 35 * k),
                                pictures[(gRecent.first + size_t(k)) % pictures.size()]);
            }
            const auto a2 = std::chrono::steady_clock::now();
            gOurs += a1 - a0;
            gPeer += a2 - a1;
        }
        state.counters["ours / QPainter"] =
            gPeer.count() > 0 ? double(gOurs.count()) / double(gPeer.count()) : 0.0;
        gOurs = gPeer = {};
    }
    install_drawer_brush_services(nullptr);
}
BENCHMARK(BM_BrushColumnAfterAStroke)->Unit(benchmark::kMicrosecond);

}  // namespace
