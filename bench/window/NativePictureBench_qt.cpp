// Loading a folder of one interface picture at seven sizes and taking the size that fits a
// width of 40, through the program's picture against QImage on the same files: each reader
// decodes every file to learn its size, then keeps the one that fits.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QImage>

#include <memory>
#include <string>
#include <vector>

#include "core/KVStringUTF8.h"
#include "tests/support/platform/TempFolder.h"
#include "window/picture/NativePicture.h"

namespace {

const std::string& sizes_folder() {
    // A folder of the run's own for both families, removed at the run's end.
    static const TestTempFolder made;
    static const std::string folder = [] {
        const std::string dir = made.path();
        for (int side : {16, 24, 32, 48, 64, 128, 256}) {
            std::vector<unsigned char> px(size_t(side) * side * 4);
            for (size_t i = 0; i < px.size(); ++i) px[i] = (unsigned char)((i * 7) ^ (i >> 5));
            std::unique_ptr<NativePicture> p(
                NativePicture::Load(px.data(), int(px.size()), side, side, side, true, false));
            if (p) p->SaveToPNG(TKVStringUTF8((dir + "/icon-" + std::to_string(side) + ".png").c_str()));
        }
        return dir;
    }();
    return folder;
}

void BM_FolderThroughNativePicture(benchmark::State& state) {
    const TKVStringUTF8 folder(sizes_folder().c_str());
    for (auto _ : state) {
        std::unique_ptr<NativePicture> p(NativePicture::Load(folder, 40, true));
        benchmark::DoNotOptimize(p.get());
        if (!p || p->getWidth() != 48) state.SkipWithError("wrong size");
    }
}
BENCHMARK(BM_FolderThroughNativePicture);

void BM_FolderThroughQImage(benchmark::State& state) {
    const QDir dir(QString::fromStdString(sizes_folder()));
    for (auto _ : state) {
        QImage best;
        for (const QString& name : dir.entryList(QDir::Files)) {
            QImage image(dir.filePath(name));
            if (image.isNull() || image.width() < 40) continue;
            if (best.isNull() || image.width() < best.width()) best = image;
        }
        benchmark::DoNotOptimize(best.bits());
        if (best.width() != 48) state.SkipWithError("wrong size");
    }
}
BENCHMARK(BM_FolderThroughQImage);

}  // namespace
