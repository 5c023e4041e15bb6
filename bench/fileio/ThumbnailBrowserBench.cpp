// The Open dialog's thumbnail browser over a folder of 200 native documents (400 × 300, with
// their previews): the folder's scan (each file's type settled and its size read, the names
// sorted) and then every cell's preview read, as the grid draws them, against reading the 200
// previews alone, the least any browser showing them does. Each is timed in turn in every
// iteration so that a shared machine's load falls on both alike. Counters:
//   ours_over_peer        the scan and the previews over the previews alone (lower is better)
//   scan_over_previews    the scan alone over the previews alone
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "app/hosts/DocumentWindowServices.h"
#include "app/resources/ResourceFlippers.h"
#include "bench/BenchTiming.h"
#include "bench/OursOverPeer.h"
#include "bench/fileio/LayeredDocument.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "fileio/documents/FileBrowser.h"
#include "fileio/native/NativeDocument.h"
#include "fileio/native/RiffCodec.h"
#include "platform/core/MacMemory.h"

namespace {

constexpr int kDocuments = 200;
constexpr short kWidth = 400, kRows = 300;

std::string name_of(int i) { return "picture " + std::to_string(1000 + (i * 7919) % 1000) + ".rif"; }

// The folder, written once.
std::string make_folder() {
    const std::string folder = (std::filesystem::temp_directory_path() / "bench-thumbnail-browser").string();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    std::filesystem::create_directories(folder, ec);
    canvas* doc = shaded_bench_document(folder + "/template.rif", kWidth, kRows);
    for (int i = 0; i < kDocuments; ++i) {
        std::ofstream out(folder + "/" + name_of(i), std::ios::binary);
        write_RIFF(&out, doc, true, true);
    }
    dispose_picture(doc);
    return folder;
}

}  // namespace

static void BM_ThumbnailBrowserScanAgainstPreviews(benchmark::State& state) {
    ITileManager::finalize();
    ITileManager::instance()->init_tiles();
    riff_init();
    install_document_file_kinds();
    // The records' byte order as the program keeps it: the previews are written and read through it.
    InstallFlippers();
    const std::string folder = make_folder();
    std::vector<std::string> names;
    for (int i = 0; i < kDocuments; ++i) names.push_back(name_of(i));
    double ours = 0, scan = 0, peer = 0;
    long previews = 0;
    for (auto _ : state) {
        BrowserEntries entries;
        const double listed = nanoseconds([&] { entries = scan_browser_folder(folder, false); });
        if (entries.count() != UInt32(kDocuments)) state.SkipWithError("the scan missed documents");
        scan += listed;
        ours += listed + nanoseconds([&] {
            for (UInt32 i = 0; i < entries.count(); ++i)
                if (Handle h = extract_browser_thumbnail(folder, entries.at(i).name)) {
                    ++previews;
                    DisposeHandle(h);
                }
        });
        peer += nanoseconds([&] {
            for (const std::string& n : names)
                if (Handle h = extract_browser_thumbnail(folder, n)) DisposeHandle(h);
        });
    }
    if (previews != long(kDocuments) * long(state.iterations())) state.SkipWithError("previews were missing");
    report_ours_over_peer(state, ours, peer);
    state.counters["scan_over_previews"] = peer > 0 ? scan / peer : 0;
    state.counters["previews_found"] = double(previews) / double(state.iterations());
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}
BENCHMARK(BM_ThumbnailBrowserScanAgainstPreviews)->Unit(benchmark::kMillisecond);
