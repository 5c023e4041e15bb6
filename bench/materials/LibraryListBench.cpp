// Building and drawing the item list of a 500-item gradient library, each item with its 30 x 30
// icon: ours reads the names from the resource file, lays out the grid and draws every cell
// (grey cell, frame, icon copied into its box, the name shortened and drawn beneath), against
// QPainter drawing the same 500 icons scaled into the same boxes, framed and named, on a
// QImage of the same size. ours_over_peer: ours' time over the peer's, timed in turn each round.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchTiming.h"
#include "bench/OursOverPeer.h"
#include "materials/LibraryList.h"
#include "platform/core/MacMemory.h"
#include "platform/files/Files.h"
#include "platform/resources/ResourceFork.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/TempFolder.h"
#include "tests/support/platform/TestApplication.h"
#include "platform/ui/MacWindows.h"

namespace {

// The row count is kItems / kColumns in whole numbers, 500 / 25 = 20, so kItems must stay a
// multiple of kColumns or the last items fall outside the area.
constexpr int kItems = 500, kColumns = 25;
constexpr OSType kRamp = FOUR_CHAR_CODE("FSRA"), kIcon = FOUR_CHAR_CODE("FSRI");

// Builds 3608 bytes: four 16-bit rectangle sides, then 900 pixels of 32 bits in host byte order.
// Adding i to the colour makes each pixel differ from its neighbour.
std::vector<UInt8> icon_block(UInt32 colour) {
    std::vector<UInt8> b(8 + 30 * 30 * 4);
    const SInt16 r[4] = {0, 0, 30, 30};
    std::memcpy(b.data(), r, 8);
    for (int i = 0; i < 900; ++i) {
        const UInt32 c = colour + UInt32(i);
        std::memcpy(b.data() + 8 + 4 * i, &c, 4);
    }
    return b;
}

// Adds to the current resource file, so the library must have been opened first. The name goes in
// behind a single length byte and may not exceed 255 bytes.
void add(OSType type, short id, const std::string& name, const std::vector<UInt8>& bytes) {
    Handle h = NewHandle(Size(bytes.size()));
    std::memcpy(*h, bytes.data(), bytes.size());
    Str255 n;
    n[0] = UInt8(name.size());
    std::memcpy(n + 1, name.data(), name.size());
    AddResource(h, type, id, n);
    WriteAndDetachResource(h);
    DisposeHandle(h);
}

std::string item_name(int i) { return "Gradient number " + std::to_string(i); }

void BM_LibraryList500(benchmark::State& state) {
    // The peer's text needs the application's fonts.
    static const bool ready = [] {
        // The final 0 keeps a platform already set in the environment. This has to precede the
        // application's start, when Qt reads the variable.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return StartTestApplication();
    }();
    if (!ready) {
        state.SkipWithError("no application");
        return;
    }
    TestTempFolder tmp;
    const std::string path = tmp / "bench.gradients";
    Str255 full;
    full[0] = UInt8(path.size());
    std::memcpy(full + 1, path.data(), path.size());
    FSSpec spec{};
    FSMakeFSSpec(0, 0, full, &spec);
    // The file has to exist before FSPathMakeRef can make a reference to it.
    FSpCreateResFile(&spec, FOUR_CHAR_CODE("DED1"), FOUR_CHAR_CODE("FSGZ"), 0);
    FSRef ref;
    FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr);
    const short file = FSOpenResFile(&ref, fsRdWrPerm);
    std::vector<std::vector<UInt8>> icons;
    for (int i = 0; i < kItems; ++i) {
        // The factor runs from 1 to 7, so base colours repeat every seven items, from 0x102030 to
        // 0x70E150.
        icons.push_back(icon_block(0x102030u * UInt32(i % 7 + 1)));
        // Both records of an item share an id and a name: item 0 has id 1, item 499 has id 500.
        add(kRamp, short(i + 1), item_name(i), std::vector<UInt8>(40, UInt8(i)));
        add(kIcon, short(i + 1), item_name(i), icons.back());
    }
    UpdateResFile(file);
    const short rows = kItems / kColumns;
    const Rect area{0, 0, short(rows * kBrowserCellHeight), short(kColumns * kLibraryCellWidth)};
    WindowRef window = nullptr;
    const Rect bounds{0, 0, short(area.bottom + 1), short(area.right + 16)};
    CreateNewWindow(kDocumentWindowClass, 0, &bounds, &window);
    QImage canvas(area.right, area.bottom, QImage::Format_RGB32);
    std::vector<QImage> peer_icons;
    // QImage wraps this memory without copying it, so icons must outlive peer_icons and stay
    // unchanged. The 8 skips the rectangle, and 120 is the row stride, 30 pixels of 4 bytes.
    for (const auto& b : icons)
        peer_icons.emplace_back(reinterpret_cast<const uchar*>(b.data() + 8), 30, 30, 120,
                                QImage::Format_RGB32);
    QFont font;
    font.setPixelSize(9);
    const LibrarySource source = library_source(kGradientLibrary, file, nullptr);
    double ours = 0, peer = 0;
    ListHandle list = nullptr;
    for (auto _ : state) {
        ours += nanoseconds([&] {
            SetPortWindowPort(window);
            // The handle from one round is passed into the next, null the first time, and the last
            // one is disposed after the loop.
            list = build_library_list(window, list, source, area, LibraryListUse::Browser);
            LUpdate(nullptr, list);
        });
        peer += nanoseconds([&] {
            QPainter p(&canvas);
            p.setFont(font);
            for (int i = 0; i < kItems; ++i) {
                // Item 137 is in column 12, row 5, so its cell starts at x = 480, y = 275. The
                // canvas is sized from the library's cell constants, so these literals must agree
                // with them.
                const int x = (i % kColumns) * 40, y = (i / kColumns) * 55;
                p.fillRect(x, y, 40, 55, QColor(0xC0, 0xC0, 0xC0));
                p.setPen(Qt::black);
                // A one-pixel pen outlines one pixel more than the given size, so 39 x 54 frames
                // the full 40 x 55 cell.
                p.drawRect(x, y, 39, 54);
                p.drawImage(QRect(x + 5, y + 5, 30, 30), peer_icons[size_t(i)]);
                const QString name = QString::fromStdString(item_name(i));
                // The y given is the text's baseline, 12 pixels below the icon's bottom edge at y
                // + 35.
                p.drawText(x + 2, y + 47, p.fontMetrics().elidedText(name, Qt::ElideRight, 33));
            }
        });
        benchmark::DoNotOptimize(canvas.constBits());
    }
    report_ours_over_peer(state, ours, peer);
    // The list goes before the window it was built in, and the file closes last.
    if (list) LDispose(list);
    DisposeWindow(window);
    CloseResFile(file);
}
// With no fixed iteration count, the library may call the function several times, repeating the
// untimed setup; only the application's start is kept between calls.
BENCHMARK(BM_LibraryList500)->Unit(benchmark::kMillisecond);

}  // namespace
