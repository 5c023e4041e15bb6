// The drop-down list selector and the colour-set reader against peers, one thread:
//   BM_DropDownOpenVersusQPainter/1  a 500-item list of 30 x 30 icons opened in list mode (the
//                                    list made in the selector window, the window placed and
//                                    shown, its visible cells drawn and flushed) and closed,
//                                    against QPainter::drawImage of all 500 icons into cells of
//                                    an image the window's size
//   BM_DropDownOpenVersusQPainter/2  the same opened in grid mode
//   BM_ColorSetReadVersusBytes       a 16,000-colour set's text read into a new set (parsed,
//                                    names substituted, the block built and made current)
//                                    against one pass over its bytes that finds each line and
//                                    sums what it holds
// The counter ratio is our time over the peer's (below 1: faster than the peer).
#include <benchmark/benchmark.h>

#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "bench/platform/ScreenSession.h"
#include "palettes/classic/DropDownList.h"
#include "palettes/panels/ColorSets.h"
#include "platform/core/MacMemory.h"
#include "window/display/Monitors.h"
#include "window/objects/WindowObjects.h"

namespace {

constexpr int kItems = 500, kIcon = 30;

double elapsed(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

UInt32 icon_pixel(int i, int x, int y) { return UInt32((i * 7 + x * 8) & 0xFF) << 16 | UInt32((y * 8) & 0xFF) << 8 | 0x40; }

class Items : public CDropDownListControl {
public:
    Items() : CDropDownListControl(0) {
        for (int i = 0; i < kItems; ++i) {
            auto* c = new CellInfo;
            const std::string key = "Item " + std::to_string(i);
            c->key[0] = UInt8(key.size());
            std::memcpy(c->key + 1, key.data(), key.size());
            c->icon = NewPictureBlock(kIcon, kIcon);
            auto* p = reinterpret_cast<UInt32*>(*c->icon + 8);
            for (int y = 0; y < kIcon; ++y)
                for (int x = 0; x < kIcon; ++x) p[y * kIcon + x] = icon_pixel(i, x, y);
            items_.push_back(c);
        }
        count_ = items_.size();
        selected_ = 0;
    }
    void close() { activate_event(nullptr); }
};

struct Selector {
    ScreenSession screen;
    WindowRef window = nullptr;
    SelectorWindowObject* object = new SelectorWindowObject;
    Selector() {
        Monitors::instance().recalculate();
        const Rect bounds{0, 0, 1, 1};
        CreateNewWindow(kModalWindowClass, kWindowNoAttributes, &bounds, &window);
        attach_object(window, object);
        glSelectorWindow = window;
        glpSelectorObject = object;
    }
    ~Selector() {
        attach_object(window, nullptr);
        glpSelectorObject = nullptr;
        glSelectorWindow = nullptr;
        delete object;
        DisposeWindow(window);
    }
};

void BM_DropDownOpenVersusQPainter(benchmark::State& state) {
    const long mode = state.range(0);
    Selector s;
    Items list;
    list.RedoList(mode);
    const Rect control{100, 100, 134, 134};
    // The peer's icons and the cells they go to: the same sizes as the list's.
    std::vector<QImage> icons;
    for (int i = 0; i < kItems; ++i) {
        QImage im(kIcon, kIcon, QImage::Format_RGB32);
        for (int y = 0; y < kIcon; ++y)
            for (int x = 0; x < kIcon; ++x) im.setPixel(x, y, icon_pixel(i, x, y));
        icons.push_back(im);
    }
    list.ShowListWindow(control);
    list.close();
    const int width = list.menu_rect().right + 5, height = list.view_rect().bottom + 5;
    const int cellW = list.cell_size().h, cellH = list.cell_size().v;
    const int columns = mode == 1 ? 1 : 5, side = cellH - 5;
    QImage target(width, height, QImage::Format_RGB32);
    double ours = 0, peer = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        list.ShowListWindow(control);
        list.close();
        ours += elapsed(t0);
        t0 = std::chrono::steady_clock::now();
        {
            QPainter p(&target);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            for (int i = 0; i < kItems; ++i) {
                const int row = i / columns, column = i % columns;
                const QRect cell(4 + column * cellW + 3, 4 + (row * cellH) % (height - cellH) + 3, side, side);
                p.drawImage(cell, icons[size_t(i)]);
            }
        }
        benchmark::DoNotOptimize(target.constBits());
        peer += elapsed(t0);
    }
    state.counters["ratio"] = peer > 0 ? ours / peer : 0;
}
BENCHMARK(BM_DropDownOpenVersusQPainter)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The text the writer makes for 16,000 colours with names.
std::string big_set_text() {
    std::string text = "ROWS 160\nCOLS 100\nWIDTH 8\nHEIGHT 8\nTEXTHEIGHT 0\nMODIFIED 0\nSPACING 1\n";
    char line[128];
    for (int i = 0; i < kMaxColorSetSwatches; ++i) {
        std::snprintf(line, sizeof line, "R: %03d, G:%03d, B:%03d HV:0.%02d, SV:0.00, VV:0.10 Colour %d\n", i % 256,
                      (i / 256) % 256, (i * 7) % 256, i % 100, i);
        text += line;
    }
    return text;
}

void BM_ColorSetReadVersusBytes(benchmark::State& state) {
    const std::string text = big_set_text();
    double ours = 0, peer = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        ParsedColorSet set;
        const ColorSetTextResult r = parse_color_set_text(text.data(), text.size(), &set);
        if (r.error != ColorSetTextError::None || !replace_color_set(set)) state.SkipWithError("the set was not read");
        ours += elapsed(t0);
        t0 = std::chrono::steady_clock::now();
        unsigned long lines = 0, sum = 0;
        const char* p = text.data();
        const char* end = p + text.size();
        while (p < end) {
            const char* eol = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
            if (!eol) eol = end;
            for (const char* q = p; q < eol; ++q) sum += UInt8(*q);
            ++lines;
            p = eol + 1;
        }
        benchmark::DoNotOptimize(lines);
        benchmark::DoNotOptimize(sum);
        peer += elapsed(t0);
    }
    clear_color_set();
    state.counters["ratio"] = peer > 0 ? ours / peer : 0;
}
BENCHMARK(BM_ColorSetReadVersusBytes)->Unit(benchmark::kMillisecond);

}  // namespace
